/*
 * Exercises the settings file that holds the database password, in a real temporary folder: a
 * missing file reads as an empty password, a written one is read back, and a refused write gives
 * its reason through the error string.
 */
#include "core/InstallSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tb;

namespace {

TEST(InstallSettings, WritesOwnerOnlyAndNeverOverwrites) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(InstallSettings::databasePassword(dir.path()), ""); // missing setting
    QString error;
    ASSERT_TRUE(InstallSettings::writeNew(dir.path(), "ab1234", &error)) << error.toStdString();
    EXPECT_EQ(InstallSettings::databasePassword(dir.path()), "ab1234");

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("tallowbrook.ini")).constData(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving only the permissions to
    // compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_FALSE(InstallSettings::writeNew(dir.path(), "zz9999", &error));
    EXPECT_TRUE(error.contains("already exists"));
    EXPECT_EQ(InstallSettings::databasePassword(dir.path()), "ab1234");
}

TEST(InstallSettings, UnwritableFolderGivesAReason) {
    QString error;
    EXPECT_FALSE(InstallSettings::writeNew("/nonexistent/folder", "ab1234", &error));
    EXPECT_TRUE(error.contains("cannot be written"));
}

} // namespace
