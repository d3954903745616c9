#include "core/ProgramFolder.h"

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
        EXPECT_EQ(ProgramFolder::resolveIn(dir.path(), c.asked), dir.path() + "/" + c.found) << c.asked;
    }
}

TEST_F(ProgramFolderResolve, SetPathOverridesAndEmptyRestores) {
    ProgramFolder::setPath(dir.path());
    EXPECT_EQ(ProgramFolder::resolve("IMAGES\\lf-00.gif"), dir.path() + "/images/lf-00.gif");
    ProgramFolder::setPath(QString());
    EXPECT_NE(ProgramFolder::path(), dir.path());
}

} // namespace
