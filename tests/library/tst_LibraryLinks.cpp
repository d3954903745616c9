#include "visit.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

#include <link.h>

namespace {

const QStringList kForbidden = {QStringLiteral("libQt6Widgets"), QStringLiteral("libQt6Gui")};

int collect(dl_phdr_info* info, size_t, void* data) {
    static_cast<QStringList*>(data)->append(QString::fromLocal8Bit(info->dlpi_name));
    return 0;
}

// This process links the library and no widget module itself: anything of Qt's GUI side loaded here
// came in through the library.
TEST(LibraryLinks, ProcessUsingTheLibraryLoadsNoGuiModule) {
    Visit visit; // the library is really in use, not just linked
    EXPECT_TRUE(visit.StripTic(QStringLiteral(" a ")) == QStringLiteral("a"));
    QStringList modules;
    dl_iterate_phdr(collect, &modules);
    bool sawVisitor = false;
    for (const QString& module : modules) {
        const QString name = QFileInfo(module).fileName();
        sawVisitor = sawVisitor || name.startsWith(QStringLiteral("libvisitor"));
        for (const QString& forbidden : kForbidden)
            EXPECT_FALSE(name.startsWith(forbidden)) << module.toStdString();
    }
    EXPECT_TRUE(sawVisitor);
}

// The library file's own dependencies, as the dynamic loader resolves them.
TEST(LibraryLinks, LibraryFileNeedsNoGuiModule) {
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    if (ldd.isEmpty())
        GTEST_SKIP() << "ldd is not installed";
    QProcess process;
    process.start(ldd, {QStringLiteral(VISITOR_FILE)});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("libQt6Core"))) << out.toStdString();
    for (const QString& forbidden : kForbidden)
        EXPECT_FALSE(out.contains(forbidden)) << out.toStdString();
}

} // namespace
