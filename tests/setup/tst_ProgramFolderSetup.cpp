/*
 * Runs the setup of a program folder against temporary folders and inspects what is left on disk.
 * CreateDatabase is tested first on its own: it writes the setting with a generated password and
 * the encrypted database that this password opens, or refuses and leaves the folder alone. LayDown
 * is then tested through a fixture with a staged source and a target, both copying the program and
 * linking to an installed one, and both on a first and on repeated runs. The last test starts the
 * setup tool as a process and checks its exit codes and output. Within a test the runs build on
 * each other, so their order matters.
 */
#include "ProgramFolderSetup.h"
#include "core/InstallSettings.h"
#include "core/ProgramFolder.h"
#include "data/Connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Gives an empty array for a file that cannot be opened. Two missing files therefore compare
// equal, and tests that allow for a missing file also check whether it exists.
QByteArray digest(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Creates the parent folders as needed and overwrites an existing file. The function returns void
// because ASSERT_TRUE needs that; a failure there leaves only this function, and the calling test
// goes on. The extra permissions are added to those the file got on creation, not put in their
// place.
void writeFile(const QString& file, const QByteArray& bytes, QFileDevice::Permissions extra = {}) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (extra)
        f.setPermissions(f.permissions() | extra);
}

// Joins the database file and the password found in the same folder, so a non-null result proves
// that the setting and the database belong together. Gives null when the database does not open.
std::unique_ptr<tb::Connection> openInstalled(const QString& folder) {
    auto c = std::make_unique<tb::Connection>(tb::Connection::connectionString(
        tb::ProgramFolder::databaseFileIn(folder), tb::InstallSettings::databasePassword(folder)));
    if (!c->Open())
        return nullptr;
    return c;
}

TEST(CreateDatabase, MakesAnOwnerOnlySettingAndAnEmptyEncryptedDatabase) {
    QTemporaryDir dir;
    QString message;
    ASSERT_TRUE(ProgramFolderSetup::CreateDatabase(dir.path(), &message)) << message.toStdString();
    EXPECT_TRUE(message.contains("Created"));

    const QString password = tb::InstallSettings::databasePassword(dir.path());
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9]{32}$").match(password).hasMatch());
    // The message is meant for the user's screen, so the password must not appear in it.
    EXPECT_FALSE(message.contains(password));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("tallowbrook.ini")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto c = openInstalled(dir.path());
    ASSERT_TRUE(c);
    struct Case {
        const char* sql;
        int columns;
    };
    // The numbers are the columns of each table; a change of the schema has to be followed here.
    const Case tables[] = {{"SELECT * FROM tblVisitor;", 24}, {"SELECT * FROM tblConfig;", 11}};
    for (const Case& t : tables) {
        auto rs = c->Execute(t.sql);
        ASSERT_TRUE(rs) << t.sql;
        EXPECT_EQ(rs->fieldCount(), t.columns) << t.sql;
        // With no rows the record set stands before the first and after the last record at once,
        // so both being true means that the table is empty.
        EXPECT_TRUE(rs->Eof() && rs->Bof()) << t.sql;
    }
}

TEST(CreateDatabase, EachInstallationGetsItsOwnPassword) {
    QTemporaryDir a, b;
    ASSERT_TRUE(ProgramFolderSetup::CreateDatabase(a.path(), nullptr));
    ASSERT_TRUE(ProgramFolderSetup::CreateDatabase(b.path(), nullptr));
    EXPECT_NE(tb::InstallSettings::databasePassword(a.path()),
              tb::InstallSettings::databasePassword(b.path()));
    EXPECT_NE(digest(a.filePath("mdb/visits.mdb")).left(16), QByteArray()); // each file has its own salt
    // The first 16 bytes of both files are compared directly; equal bytes would mean that two
    // installations share a salt.
    QFile fa(a.filePath("mdb/visits.mdb")), fb(b.filePath("mdb/visits.mdb"));
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    EXPECT_NE(fa.read(16), fb.read(16));
}

// States which of the two files exists beforehand and a piece of text the refusal must contain.
// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique.
struct Refusal {
    const char* name;
    bool database;
    bool setting;
    const char* says;
};

class CreateDatabaseRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(CreateDatabaseRefuses, AndChangesNothing) {
    QTemporaryDir dir;
    const QString db = dir.filePath("mdb/visits.mdb");
    const QString ini = dir.filePath("tallowbrook.ini");
    if (GetParam().database)
        writeFile(db, "an existing database");
    if (GetParam().setting)
        writeFile(ini, "[Database]\nPassword=ab1234\n");
    // A file that is absent has an empty digest before and after, which would also hold if it
    // could not be read; the existence checks at the end settle that it was not created.
    const QByteArray dbBefore = digest(db), iniBefore = digest(ini);

    QString message;
    EXPECT_FALSE(ProgramFolderSetup::CreateDatabase(dir.path(), &message));
    EXPECT_TRUE(message.contains(GetParam().says)) << message.toStdString();
    // The comparison is case-sensitive, and the words may open a sentence or stand within one.
    EXPECT_TRUE(message.contains("Nothing was changed") || message.contains("nothing was changed"));
    EXPECT_EQ(digest(db), dbBefore);
    EXPECT_EQ(digest(ini), iniBefore);
    EXPECT_EQ(QFileInfo::exists(db), GetParam().database);
    EXPECT_EQ(QFileInfo::exists(ini), GetParam().setting);
}

INSTANTIATE_TEST_SUITE_P(Cases, CreateDatabaseRefuses,
                         ::testing::Values(Refusal{"Both", true, true, "Kept the existing database"},
                                           Refusal{"DatabaseOnly", true, false, "setting"},
                                           Refusal{"SettingOnly", false, true, "database"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CreateDatabase, FindsAnExistingDatabaseWhateverTheCase) {
    QTemporaryDir dir;
    // On a case-sensitive file system mdb/visits.mdb does not exist here, so a plain lookup would
    // miss this file and set up a second database beside it. The missing setting afterwards shows
    // that the setup stopped in time.
    writeFile(dir.filePath("MDB/Visits.MDB"), "kept");
    QString message;
    EXPECT_FALSE(ProgramFolderSetup::CreateDatabase(dir.path(), &message));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tallowbrook.ini")));
}

TEST(CreateDatabase, MissingFolderIsRefused) {
    QString message;
    EXPECT_FALSE(ProgramFolderSetup::CreateDatabase("/nonexistent/tallowbrook", &message));
    EXPECT_FALSE(message.isEmpty());
}

// Source stands for a staged program and target for the place to install to. Both are made anew
// for each test and removed with it, so tests cannot affect each other through them.
class LayDownTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(source.isValid() && target.isValid());
        // Made executable so that the tests can tell whether a copy keeps that permission.
        writeFile(source.filePath("tallowbrook"), "#!/bin/sh\n", QFileDevice::ExeOwner);
        writeFile(source.filePath("libvisitor.so"), "library");
        writeFile(source.filePath("images/lf-00.gif"), "GIF89a");
        writeFile(source.filePath("Help/Tallowbrook Help.chm"), "ITSF");
        writeFile(source.filePath("text/About.rtf"), "{\\rtf1}");
        // What a test run may have left in a staged folder is not program material.
        writeFile(source.filePath("tallowbrook.ini"), "[Database]\nPassword=ab1234\n");
        writeFile(source.filePath("error.log"), "old log");
        writeFile(source.filePath("mdb/visits.mdb"), "a developer's database");
    }
    // Lies below the temporary folder and does not exist at first, so LayDown has to make it.
    QString folder() const { return target.filePath("Tallowbrook"); }
    QTemporaryDir source, target;
};

TEST_F(LayDownTest, CopiesTheProgramAndCreatesTheDatabase) {
    QStringList messages;
    ASSERT_TRUE(ProgramFolderSetup::LayDown(folder(), source.path(), &messages))
        << messages.join("\n").toStdString();
    for (const char* sub : {"bin", "mdb", "images", "Help", "text"})
        EXPECT_TRUE(QFileInfo(QDir(folder()).filePath(sub)).isDir()) << sub;
    for (const char* file :
         {"tallowbrook", "libvisitor.so", "images/lf-00.gif", "Help/Tallowbrook Help.chm", "text/About.rtf"})
        EXPECT_EQ(digest(QDir(folder()).filePath(file)), digest(source.filePath(file))) << file;
    EXPECT_TRUE(QFileInfo(QDir(folder()).filePath("tallowbrook")).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath("error.log")));
    // The staged setting holds ab1234; any other password shows that it was not copied. That the
    // database then opens shows the staged mdb/visits.mdb, which is plain text, was not copied
    // either.
    EXPECT_NE(tb::InstallSettings::databasePassword(folder()), "ab1234");
    EXPECT_TRUE(openInstalled(folder()));
}

// Whatever the umask, nothing the setup makes is writable by group or world, and the register and its
// folder are the owner's alone.
TEST_F(LayDownTest, ModesAreExplicitEvenUnderUmask000) {
    // With the source itself writable by others, a copy that simply took over its mode would fail
    // the check below.
    writeFile(source.filePath("libvisitor.so"), "library", QFileDevice::WriteGroup | QFileDevice::WriteOther);
    const mode_t previous = ::umask(0);
    QStringList messages;
    // The result is kept and tested only after the umask is put back. The umask belongs to the
    // whole process and a failing ASSERT_TRUE returns at once, so the later tests would otherwise
    // run with a umask of 0.
    const bool laid = ProgramFolderSetup::LayDown(folder(), source.path(), &messages);
    ::umask(previous);
    ASSERT_TRUE(laid) << messages.join("\n").toStdString();
    // Uses EXPECT_EQ because ASSERT_EQ cannot stand in a lambda that returns a value. The mask
    // 07777 keeps the set-user, set-group and sticky bits, so a comparison with 0700 also demands
    // that these are clear.
    const auto modeOf = [this](const char* relative) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(QDir(folder()).filePath(relative)).constData(), &info), 0)
            << relative;
        return info.st_mode & 07777;
    };
    EXPECT_EQ(modeOf("mdb"), 0700u);
    EXPECT_EQ(modeOf("mdb/visits.mdb"), 0600u);
    EXPECT_EQ(modeOf("tallowbrook.ini"), 0600u);
    // 022 picks the write bits of group and others: 0755 & 022 is 0, while 0775 & 022 is 020 and
    // fails. The first path is the program folder itself.
    for (const char* path : {".", "bin", "images", "Help", "text", "tallowbrook", "libvisitor.so",
                             "images/lf-00.gif", "Help/Tallowbrook Help.chm", "text/About.rtf"})
        EXPECT_EQ(modeOf(path) & 022, 0u) << path << " is writable by others: " << std::oct << modeOf(path);
    EXPECT_TRUE(QFileInfo(QDir(folder()).filePath("tallowbrook")).isExecutable());

    // A second run mends folders of the installation that others were given write to.
    ASSERT_EQ(::chmod(QFile::encodeName(QDir(folder()).filePath("bin")).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(QDir(folder()).filePath("mdb")).constData(), 0777), 0);
    ASSERT_TRUE(ProgramFolderSetup::LayDown(folder(), source.path(), &messages));
    EXPECT_EQ(modeOf("bin"), 0755u);
    EXPECT_EQ(modeOf("mdb"), 0700u);
}

TEST_F(LayDownTest, ASecondRunKeepsTheDatabase) {
    QStringList messages;
    ASSERT_TRUE(ProgramFolderSetup::LayDown(folder(), source.path(), &messages));
    // Digest and password are compared together, since a new password with the old file, or the
    // reverse, would lock the user out of the register.
    const QByteArray db = digest(QDir(folder()).filePath("mdb/visits.mdb"));
    const QString password = tb::InstallSettings::databasePassword(folder());
    messages.clear();
    ASSERT_TRUE(ProgramFolderSetup::LayDown(folder(), source.path(), &messages));
    EXPECT_TRUE(messages.join("\n").contains("Kept the existing database"))
        << messages.join("\n").toStdString();
    EXPECT_EQ(digest(QDir(folder()).filePath("mdb/visits.mdb")), db);
    EXPECT_EQ(tb::InstallSettings::databasePassword(folder()), password);
}

TEST_F(LayDownTest, SourceAsTargetCopiesNothing) {
    QStringList messages;
    // An empty source lays down the folder without a program to copy. This run must come first,
    // because the next one names the folder as its own source and so needs it to exist.
    ASSERT_TRUE(ProgramFolderSetup::LayDown(folder(), QString(), &messages));
    // The added "/." spells the same folder differently, so comparing the two path texts would not
    // be enough to notice it.
    ASSERT_TRUE(ProgramFolderSetup::LayDown(folder(), folder() + "/.", &messages));
    EXPECT_TRUE(messages.join("\n").contains("already in")) << messages.join("\n").toStdString();
}

TEST_F(LayDownTest, RefusesWhatItCannotUse) {
    QStringList messages;
    writeFile(target.filePath("afile"), "x");
    // Three unusable arguments in turn: a target that is a file, a source that does not exist and
    // an empty target.
    EXPECT_FALSE(ProgramFolderSetup::LayDown(target.filePath("afile"), source.path(), &messages));
    EXPECT_FALSE(ProgramFolderSetup::LayDown(folder(), target.filePath("missing"), &messages));
    EXPECT_FALSE(ProgramFolderSetup::LayDown(QString(), source.path(), &messages));
    // A setting without its database is refused as well. Making a new database here would hide
    // that the one the setting belongs to is gone.
    writeFile(QDir(folder()).filePath("tallowbrook.ini"), "[Database]\nPassword=ab1234\n");
    messages.clear();
    EXPECT_FALSE(ProgramFolderSetup::LayDown(folder(), source.path(), &messages));
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath("mdb/visits.mdb")));
}

// A folder for a program installed once for every user: no copy of the program, links to its material,
// and the same register and setting as a folder of its own.
TEST_F(LayDownTest, ForAnInstalledProgramLinksItsMaterialAndCopiesNoProgram) {
    QStringList messages;
    ASSERT_TRUE(
        ProgramFolderSetup::LayDown(folder(), source.path(), &messages, ProgramFolderSetup::Program::Linked))
        << messages.join("\n").toStdString();
    for (const char* sub : {"images", "Help", "text"}) {
        // QFileInfo reports on the link itself here, so a copied folder would fail the first check
        // and a link to some other place the second.
        const QFileInfo link(QDir(folder()).filePath(sub));
        EXPECT_TRUE(link.isSymLink()) << sub;
        EXPECT_EQ(link.symLinkTarget(), source.filePath(sub)) << sub;
    }
    // The path has a backslash and a capital letter that the folder does not have; it must still
    // be found, through the link, in the source.
    EXPECT_EQ(digest(tb::ProgramFolder::resolveIn(folder(), "Images\\lf-00.gif")),
              digest(source.filePath("images/lf-00.gif")));
    for (const char* file : {"tallowbrook", "libvisitor.so", "error.log"})
        EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(file))) << file;
    EXPECT_TRUE(QFileInfo(QDir(folder()).filePath("bin")).isDir());
    EXPECT_NE(tb::InstallSettings::databasePassword(folder()), "ab1234");
    EXPECT_TRUE(openInstalled(folder()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(folder()).filePath("tallowbrook.ini")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// What is in the folder already is the user's: the register, and a folder of pictures put in place of a
// link, stay; a link left dangling by a removed installation stays too.
TEST_F(LayDownTest, ForAnInstalledProgramKeepsWhatTheFolderHolds) {
    QStringList messages;
    ASSERT_TRUE(
        ProgramFolderSetup::LayDown(folder(), source.path(), &messages, ProgramFolderSetup::Program::Linked));
    const QByteArray db = digest(QDir(folder()).filePath("mdb/visits.mdb"));
    // Removing a symbolic link leaves its target alone. The link has to go before the next line,
    // which would otherwise write through it into the source.
    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath("images")));
    writeFile(QDir(folder()).filePath("images/lf-00.gif"), "the user's own picture");
    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath("text")));
    // The target "gone" is never created, so this link dangles. QFileInfo::exists is false for
    // such a link, which is why the check at the end compares the link target instead.
    ASSERT_TRUE(QFile::link(target.filePath("gone"), QDir(folder()).filePath("text")));

    messages.clear();
    ASSERT_TRUE(
        ProgramFolderSetup::LayDown(folder(), source.path(), &messages, ProgramFolderSetup::Program::Linked))
        << messages.join("\n").toStdString();
    EXPECT_TRUE(messages.join("\n").contains("Kept the existing database"))
        << messages.join("\n").toStdString();
    EXPECT_EQ(digest(QDir(folder()).filePath("mdb/visits.mdb")), db);
    EXPECT_FALSE(QFileInfo(QDir(folder()).filePath("images")).isSymLink());
    EXPECT_EQ(digest(QDir(folder()).filePath("images/lf-00.gif")),
              QCryptographicHash::hash("the user's own picture", QCryptographicHash::Sha256));
    EXPECT_EQ(QFileInfo(QDir(folder()).filePath("text")).symLinkTarget(), target.filePath("gone"));
}

// A copy of the program laid into a folder made for an installed program would be written through its
// links into the installation itself.
TEST_F(LayDownTest, ACopyIntoAFolderLinkedToAnInstalledProgramIsRefused) {
    QStringList messages;
    ASSERT_TRUE(
        ProgramFolderSetup::LayDown(folder(), source.path(), &messages, ProgramFolderSetup::Program::Linked));
    // A second source with a different picture under the same name: had the copy gone through the
    // link, the first source would now hold "another picture" instead of GIF89a.
    QTemporaryDir staged;
    writeFile(staged.filePath("images/lf-00.gif"), "another picture");
    messages.clear();
    EXPECT_FALSE(ProgramFolderSetup::LayDown(folder(), staged.path(), &messages));
    EXPECT_TRUE(messages.join("\n").contains("is a link to")) << messages.join("\n").toStdString();
    EXPECT_EQ(digest(source.filePath("images/lf-00.gif")),
              QCryptographicHash::hash("GIF89a", QCryptographicHash::Sha256));
}

TEST_F(LayDownTest, TheToolReportsAndExitsAsExpected) {
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* says;
    };
    // The cases run in this order and share a target: Again finds the database that Fresh made.
    // The exit code is 0 for success, 1 when the setup refuses the folder or source, and 2 for
    // wrong arguments.
    const Case cases[] = {
        {"NoFolder", {}, 2, "exactly one"},
        {"Fresh", {"--source", source.path(), folder()}, 0, "Created the database"},
        {"Again", {"--source", source.path(), folder()}, 0, "Kept the existing database"},
        {"SettingWithoutDatabase", {"--source", source.path(), target.filePath("other")}, 1, "is missing"},
        {"Installed",
         {"--installed", source.path(), target.filePath("desk")},
         0,
         "Linked images, Help, text"},
        {"InstalledMissing",
         {"--installed", target.filePath("missing"), target.filePath("desk2")},
         1,
         "cannot be found"},
        {"SourceAndInstalled",
         {"--source", source.path(), "--installed", source.path(), folder()},
         2,
         "not both"},
    };
    // Gives the SettingWithoutDatabase case its setting; it must be there before the loop starts.
    writeFile(target.filePath("other/tallowbrook.ini"), "[Database]\nPassword=ab1234\n");
    for (const Case& k : cases) {
        QProcess tool;
        tool.start(TB_SETUP_EXE, k.arguments);
        ASSERT_TRUE(tool.waitForFinished(60000)) << k.name;
        // Both streams are joined, so the checks do not depend on which of them a message goes to.
        const QString output = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        EXPECT_EQ(tool.exitCode(), k.exitCode) << k.name << ": " << output.toStdString();
        EXPECT_TRUE(output.contains(k.says)) << k.name << ": " << output.toStdString();
        // The test for an empty password is needed because every string contains the empty one: in
        // the NoFolder case there is no setting yet, and the check would fail without it.
        EXPECT_FALSE(output.contains(tb::InstallSettings::databasePassword(folder())) &&
                     !tb::InstallSettings::databasePassword(folder()).isEmpty())
            << k.name;
    }
}

} // namespace
