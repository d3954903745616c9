// Opens a register of the older key form and is killed at a chosen step of its rewrite, as a power cut
// or a kill would stop the program there.
//
//   migration_probe FILE STAGE     the password is read from standard input
#include "data/Connection.h"

#include <QCoreApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstring>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QByteArray stage = argv[2];
    QTextStream in(stdin);
    const QString password = in.readLine();
    tb::Connection::setMigrationHook([stage](const char* reached) {
        std::printf("%s\n", reached);
        std::fflush(stdout);
        if (stage == reached)
            std::raise(SIGKILL);
    });
    tb::Connection con(QStringLiteral("Data Source=") + file + QStringLiteral(";Database Password=") +
                       password + QStringLiteral(";"));
    const bool opened = con.Open();
    std::printf("%s\n", opened ? "opened" : qPrintable(con.lastError().description));
    return opened ? 0 : 1;
}
