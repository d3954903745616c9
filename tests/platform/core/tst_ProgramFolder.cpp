/*
 * Checks how the program folder is chosen and how names with either slash and any letter case are
 * found inside it. One fixture lays out real files in a temporary folder, the other only a desk
 * folder to point at. The folder given to setPath, the environment variable and the working
 * directory all outlive a single test, so whatever a test changes must be put back before its
 * temporary folder goes.
 */
#include "core/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tb;

namespace {

class ProgramFolderResolve : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir root(dir.path());
        root.mkpath("images");
        root.mkpath("Help");
        root.mkpath("mdb");
        // Opening for writing creates an empty file but not its folder, so the mkpath calls have
        // to come first.
        for (const char* f : {"images/lf-00.gif", "Help/Tallowbrook Help.chm", "mdb/visits.mdb"}) {
            QFile file(root.filePath(f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    QTemporaryDir dir;
};

TEST_F(ProgramFolderResolve, FindsFilesWhateverTheCaseAndSlash) {
    struct Case {
        const char* asked;
        const char* found;
    };
    const Case cases[] = {
        {"Images\\lf-00.gif", "images/lf-00.gif"},
        {"images/LF-00.GIF", "images/lf-00.gif"},
        {"mdb\\Visits.mdb", "mdb/visits.mdb"},
        {"HELP\\tallowbrook help.CHM", "Help/Tallowbrook Help.chm"},
        {"Help/Tallowbrook Help.chm", "Help/Tallowbrook Help.chm"},
        // Nothing matches: the plain joined path, so a message can name the file looked for.
        {"images\\missing.gif", "images/missing.gif"},
        {"Nowhere\\file.txt", "Nowhere/file.txt"},
    };
    for (const Case& c : cases) {
        // The comparison is exact, so a match must come back in the spelling on disk, not the one
        // asked for.
        EXPECT_EQ(ProgramFolder::resolveIn(dir.path(), c.asked), dir.path() + "/" + c.found) << c.asked;
    }
}

TEST_F(ProgramFolderResolve, SetPathOverridesAndEmptyRestores) {
    ProgramFolder::setPath(dir.path());
    EXPECT_EQ(ProgramFolder::resolve("IMAGES\\lf-00.gif"), dir.path() + "/images/lf-00.gif");
    // An empty path drops the override, which would otherwise keep naming the temporary folder
    // after it is removed.
    ProgramFolder::setPath(QString());
    EXPECT_NE(ProgramFolder::path(), dir.path());
}

// The installed program is started with the user's folder in the environment; a folder laid down with a
// copy of the program is its executable's own.
class ProgramFolderNamed : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("desk/mdb"));
        previousCurrent = QDir::currentPath();
    }
    // Runs after a failed assertion too, and before dir is destroyed, so the process has left the
    // temporary folder by then.
    void TearDown() override {
        qunsetenv(ProgramFolder::kEnvironmentVariable);
        ProgramFolder::setPath(QString());
        QDir::setCurrent(previousCurrent);
    }
    QTemporaryDir dir;
    QString previousCurrent;
};

TEST_F(ProgramFolderNamed, TheEnvironmentNamesTheFolderUnlessATestSetsOne) {
    const QString desk = QDir(dir.path()).filePath("desk");
    // The detour through mdb must be folded away: desk/mdb/.. is expected back as plain desk.
    qputenv(ProgramFolder::kEnvironmentVariable, QFile::encodeName(desk + "/mdb/.."));
    EXPECT_EQ(ProgramFolder::path(), desk);
    EXPECT_EQ(ProgramFolder::databaseFile(), desk + "/mdb/visits.mdb");

    ProgramFolder::setPath(dir.path());
    EXPECT_EQ(ProgramFolder::path(), dir.path());
    ProgramFolder::setPath(QString());
    EXPECT_EQ(ProgramFolder::path(), desk);

    // The null entry stands for an unset variable; both cases must fall back to the executable's
    // folder.
    for (const char* unnamed : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        if (unnamed)
            qputenv(ProgramFolder::kEnvironmentVariable, unnamed);
        else
            qunsetenv(ProgramFolder::kEnvironmentVariable);
        EXPECT_EQ(ProgramFolder::path(), QCoreApplication::applicationDirPath())
            << (unnamed ? "empty" : "unset");
    }
}

// Start-up makes the program folder the working directory: a relative name must keep naming the folder
// it named before that.
TEST_F(ProgramFolderNamed, ARelativeNameStaysTheFolderItNamedWhenTheWorkingDirectoryMoves) {
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    qputenv(ProgramFolder::kEnvironmentVariable, "desk");
    const QString desk = QDir(dir.path()).filePath("desk");
    EXPECT_EQ(QDir(ProgramFolder::path()).canonicalPath(), QDir(desk).canonicalPath());
    ASSERT_TRUE(QDir::setCurrent(ProgramFolder::path()));
    // If the name were still read against the working directory, it would now mean desk/desk,
    // which does not exist, and its canonical path would be empty.
    EXPECT_EQ(QDir(ProgramFolder::path()).canonicalPath(), QDir(desk).canonicalPath());
}

} // namespace
