/*
 * Turns the command line into one call of LayDown or LayDownForServer and prints the messages that
 * come back. Two choices are independent of each other: where the program comes from (copied or
 * linked) and where the register lives (file or server). The exit code is 0 when the folder is
 * ready, 1 when the setup failed and 2 when the command line was wrong, so a script can tell these
 * apart.
 */
#include "ProgramFolderSetup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

// tallowbrook-setup [--source DIR | --installed DIR] [--postgresql CONNINFO] FOLDER: lays down a program
// folder and creates its database, or uses the register on a PostgreSQL server. Runs without a display, so an
// installation can be scripted.
int main(int argc, char** argv) {
    // Must exist before the parser and applicationDirPath() below are used, as both rely on the
    // application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tallowbrook-setup"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Lays down a Tallowbrook program folder and creates its encrypted database. "
                       "An existing database is never overwritten."));
    parser.addHelpOption();
    const QCommandLineOption sourceOption(
        QStringLiteral("source"),
        QStringLiteral(
            "The staged program folder to copy the program from (default: the folder of this tool)."),
        QStringLiteral("DIR"));
    parser.addOption(sourceOption);
    const QCommandLineOption installedOption(
        QStringLiteral("installed"),
        QStringLiteral(
            "The program installed once for every user in DIR (the package's /usr/lib/tallowbrook): "
            "the folder gets no copy of the program, only links to DIR's pictures, help and "
            "notice, so that upgrading DIR upgrades every folder. The program is then started "
            "with the environment variable TALLOWBROOK_FOLDER naming the folder."),
        QStringLiteral("DIR"));
    parser.addOption(installedOption);
    const QCommandLineOption serverOption(
        QStringLiteral("postgresql"),
        QStringLiteral("Keep the register on this PostgreSQL server (a libpq connection setting, e.g. "
                       "\"host=db1 port=5432 dbname=register user=desk password=... sslmode=verify-full "
                       "sslrootcert=/etc/ssl/root.crt\"). Its tables are made where missing; a register "
                       "already there is used with its visits. Without a password in it, the password is "
                       "taken from the environment variable PGPASSWORD, which other users cannot read."),
        QStringLiteral("CONNINFO"));
    parser.addOption(serverOption);
    parser.addPositionalArgument(QStringLiteral("FOLDER"), QStringLiteral("The program folder to lay down."));
    // Handles --help and unknown options by itself: it prints its text and ends the process, so
    // the code below sees only options that were declared.
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    // No folder and several folders are both refused, so a path with an unquoted space is not laid
    // down under its first half.
    if (positional.size() != 1) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.helpText()));
        std::fprintf(stderr, "Name exactly one program folder.\n");
        return 2;
    }
    if (parser.isSet(sourceOption) && parser.isSet(installedOption)) {
        std::fprintf(stderr, "Give either --source or --installed, not both.\n");
        return 2;
    }
    const bool linked = parser.isSet(installedOption);
    const auto program = linked ? ProgramFolderSetup::Program::Linked : ProgramFolderSetup::Program::Copied;
    // Without either option the tool's own folder is the source, so starting it from a staged
    // folder copies that folder. If the target is that same folder, layDownFolder notices and
    // copies nothing.
    const QString source = linked                       ? parser.value(installedOption)
                           : parser.isSet(sourceOption) ? parser.value(sourceOption)
                                                        : QCoreApplication::applicationDirPath();

    QStringList messages;
    const bool ok = parser.isSet(serverOption)
                        ? ProgramFolderSetup::LayDownForServer(positional.first(), source,
                                                               parser.value(serverOption), &messages, program)
                        : ProgramFolderSetup::LayDown(positional.first(), source, &messages, program);
    // The messages also tell what was done before a failure. After a failure the whole list goes
    // to the error stream, which leaves standard output empty.
    for (const QString& message : messages)
        std::fprintf(ok ? stdout : stderr, "%s\n", qPrintable(message));
    if (!ok) {
        // The path is printed absolute and cleaned, so a relative argument shows which folder was
        // really meant.
        std::fprintf(stderr, "Setup of %s did not complete.\n",
                     qPrintable(QDir::cleanPath(QFileInfo(positional.first()).absoluteFilePath())));
        return 1;
    }
    return 0;
}
