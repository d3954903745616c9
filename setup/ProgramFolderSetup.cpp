/*
 * Builds a program folder on disk and gives it its register, either an encrypted database file or
 * tables on a PostgreSQL server. LayDown and LayDownForServer share layDownFolder for the folders,
 * links and copied files, then part ways: the first goes on to CreateDatabase, the second probes
 * the server, makes its tables and writes the setting last. No state is kept between calls; what
 * exists on disk decides what a run does. A setting or database that is already there is left
 * alone, so a run can be repeated on a finished folder. Failures travel back as false plus a
 * message.
 */
#include "ProgramFolderSetup.h"

#include "VisitorSchema.h"

#include "core/InstallSettings.h"
#include "core/ProgramFolder.h"
#include "data/Connection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <libpq-fe.h>

#include <cerrno>
#include <sys/stat.h>

namespace ProgramFolderSetup {

namespace {

// The register's folder "mdb" is picked out by name in layDownFolder, which gives it the private
// mode. The names also listed in kMaterialFolders are skipped there for a linked program, because
// links stand in their place.
const QStringList kFolders = {QStringLiteral("bin"), QStringLiteral("mdb"), QStringLiteral("images"),
                              QStringLiteral("Help"), QStringLiteral("text")};
// The installation material copied with the program, folder by folder.
const QStringList kMaterialFolders = {QStringLiteral("images"), QStringLiteral("Help"),
                                      QStringLiteral("text")};

// Draws 32 characters independently from 62 letters and digits, which gives about 190 bits of
// randomness. CreateDatabase hands the same string to the setting and to the new database, so it
// must be drawn once per database and not again in between.
QString newPassword() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr int kLength = 32;
    QString password;
    password.reserve(kLength);
    // The system generator draws from the kernel's randomness; bounded() keeps every letter equally likely.
    QRandomGenerator* random = QRandomGenerator::system();
    // The array holds 63 bytes with its closing zero, so the bound is 62 and bounded() yields 0 to
    // 61. Without the "- 1" a zero character could end up in the password.
    for (int i = 0; i < kLength; ++i)
        password += QLatin1Char(alphabet[random->bounded(int(sizeof(alphabet) - 1))]);
    return password;
}

// Modes set explicitly, whatever the umask: nothing of the installation is writable by group or world
// (another user could replace the library or move the register away), and the register's folder is the
// owner's alone.
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kPrivateFolderMode = 0700;
// As a mask this is 022: clearing it turns 0775 into 0755 and 0664 into 0644, leaving read and
// execute bits as they were.
constexpr mode_t kNoSharedWrite = S_IWGRP | S_IWOTH;

// chmod is not filtered by the umask, unlike the mode given to mkdir, and it follows a symbolic
// link to its target. False means that the mode could not be set.
bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Makes `path` (and any missing folder above it, which get kFolderMode too) with `mode`. An existing
// folder is left as it is, unless `ours` (a folder of the installation itself): then it loses any group
// or world write, and the register's folder becomes the owner's alone.
bool makeFolder(const QString& path, mode_t mode, bool ours = false) {
    // An absolute path without "..", doubled or trailing slashes is needed for the step up to the
    // parent below: for "a/b/" the parent would otherwise come out as "a/b" itself.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    struct stat info {};
    // stat follows links, so a link to a folder counts as a folder here. A path that cannot be
    // examined falls through to the creating branch, where mkdir decides.
    if (::stat(QFile::encodeName(clean).constData(), &info) == 0) {
        if (!S_ISDIR(info.st_mode))
            return false;
        if (!ours)
            return true;
        // The register's folder gets exactly 0700. Another folder only loses bits: 0775 becomes
        // 0755, 02775 becomes 02755, and 0700 stays 0700 and is not widened to the mode asked for.
        const mode_t wanted =
            mode == kPrivateFolderMode ? kPrivateFolderMode : (info.st_mode & 07777 & ~kNoSharedWrite);
        // chmod is called only when the mode differs, so a folder that already fits passes even if
        // this user does not own it and could not change it.
        return (info.st_mode & 07777) == wanted || setMode(clean, wanted);
    }
    const QString parent = QFileInfo(clean).absolutePath();
    // Recursion makes the missing folders from the top down. It ends at the first existing folder,
    // or at the root, whose parent is itself. The parents are made without `ours`, so the folders
    // above that already exist keep their modes.
    if (parent != clean && !QFileInfo(parent).isDir() && !makeFolder(parent, kFolderMode))
        return false;
    // EEXIST is not a failure, since another process may have made the folder after the stat
    // above.
    if (::mkdir(QFile::encodeName(clean).constData(), mode) != 0 && errno != EEXIST)
        return false;
    // mkdir takes the umask's bits away, so under a umask of 077 a folder asked for as 0755 starts
    // as 0700. This second step gives it the mode that was asked for.
    return setMode(clean, mode);
}

QString databaseFile(const QString& programFolder) {
    return tb::ProgramFolder::resolveIn(programFolder, tb::ProgramFolder::databaseName());
}

QString settingFile(const QString& programFolder) {
    return tb::ProgramFolder::resolveIn(programFolder, tb::InstallSettings::fileName());
}

// Replaces `to` by a copy of `from` and clears group and world write on the result. `error` is
// written without a null check, so callers must pass a string; it is set only when the result is
// false.
bool copyFile(const QString& from, const QString& to, QString* error) {
    // QFile::copy refuses to overwrite, so an older copy has to go first. This is also why a file
    // must never be copied onto itself: the only copy would be removed here. layDownFolder
    // compares the two folders to prevent that.
    if (QFileInfo::exists(to) && !QFile::remove(to)) {
        *error = QStringLiteral("%1 cannot be replaced.").arg(to);
        return false;
    }
    QFile source(from);
    if (!source.copy(to)) { // keeps the permissions, so the programs stay executable
        *error = QStringLiteral("%1 cannot be copied to %2: %3").arg(from, to, source.errorString());
        return false;
    }
    struct stat info {};
    // The copy has the source's mode, so it is read back and only narrowed: a program staged as
    // 0775 ends as 0755 and can still be run.
    if (::stat(QFile::encodeName(to).constData(), &info) != 0 ||
        !setMode(to, info.st_mode & 07777 & ~kNoSharedWrite)) {
        *error = QStringLiteral("%1 cannot be made writable by its owner only.").arg(to);
        return false;
    }
    return true;
}

// The program files of a staged program folder: its regular files (never a setting, a log or a database
// of a test run there) and the installation material folders.
bool copyProgram(const QString& source, const QString& target, QStringList* messages) {
    const QDir from(source);
    int copied = 0;
    QString error;
    // Lists this one level only. Subfolders are not entered, so whatever lies in the staged mdb/
    // stays behind; the material folders are handled separately below.
    const QFileInfoList files = from.entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        // Compared without regard to case, so a setting or log spelled in other letters is left
        // out too. Copying a setting would make the new folder look as if it already had one, and
        // CreateDatabase would then refuse to go on.
        if (name.compare(tb::InstallSettings::fileName(), Qt::CaseInsensitive) == 0 ||
            name.endsWith(QLatin1String(".log"), Qt::CaseInsensitive))
            continue;
        if (!copyFile(file.absoluteFilePath(), QDir(target).filePath(name), &error)) {
            messages->append(error);
            return false;
        }
        ++copied;
    }
    // A material folder missing from the source is passed over without a message. Those present
    // are copied with their subfolders.
    for (const QString& folder : kMaterialFolders) {
        const QString sourceFolder = tb::ProgramFolder::resolveIn(source, folder);
        if (!QFileInfo(sourceFolder).isDir())
            continue;
        QDirIterator it(sourceFolder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // The path below the material folder is kept: "images/icons/a.png" in the source gives
            // the relative "icons/a.png" and lands in "images/icons/a.png" of the target.
            const QString relative = QDir(sourceFolder).relativeFilePath(file);
            const QString destination = QDir(target).filePath(folder + QLatin1Char('/') + relative);
            // With `ours` set, a subfolder left by an earlier copy loses its group and world write
            // as well.
            makeFolder(QFileInfo(destination).absolutePath(), kFolderMode, true);
            if (!copyFile(file, destination, &error)) {
                messages->append(error);
                return false;
            }
            ++copied;
        }
    }
    messages->append(QStringLiteral("Copied %1 program file(s) from %2.").arg(copied).arg(source));
    return true;
}

} // namespace

// Goes ahead only when neither the database nor its setting exists. The two belong together
// through the password, so if one is missing nothing is made in its place: a new password would
// not open the old database. The order is private folder, setting, database, tables. `message` may
// be null.
bool CreateDatabase(const QString& programFolder, QString* message) {
    auto say = [message](const QString& text) {
        if (message)
            *message = text;
    };
    const QString database = databaseFile(programFolder);
    const QString setting = settingFile(programFolder);
    const bool haveDatabase = QFileInfo::exists(database);
    const bool haveSetting = QFileInfo::exists(setting);
    // This is false although nothing went wrong, because nothing was created. LayDown tests for
    // the same case beforehand and reports it as success.
    if (haveDatabase && haveSetting) {
        say(QStringLiteral("Kept the existing database %1 and its setting %2; nothing was changed.")
                .arg(database, setting));
        return false;
    }
    if (haveDatabase) {
        say(QStringLiteral(
                "The database %1 exists but its setting %2 is missing. Nothing was changed: put the "
                "setting of that database back, or move the database away to create a new one.")
                .arg(database, QDir(programFolder).filePath(tb::InstallSettings::fileName())));
        return false;
    }
    if (haveSetting) {
        say(QStringLiteral(
                "The setting %1 exists but its database %2 is missing. Nothing was changed: put the "
                "database back, or move the setting away to create a new database.")
                .arg(setting, QDir(programFolder).filePath(tb::ProgramFolder::databaseName())));
        return false;
    }
    if (!QDir(programFolder).exists()) {
        say(QStringLiteral("The program folder %1 does not exist.").arg(programFolder));
        return false;
    }
    const QString file = QDir(programFolder).filePath(tb::ProgramFolder::databaseName());
    // The folder becomes the owner's alone before a database file is put in it.
    if (!makeFolder(QFileInfo(file).absolutePath(), kPrivateFolderMode, true)) {
        say(QStringLiteral("The folder %1 cannot be created.").arg(QFileInfo(file).absolutePath()));
        return false;
    }

    const QString password = newPassword();
    QString error;
    // The setting comes before the database, so there is no moment at which a database exists
    // whose password has been kept nowhere. A failure here returns without undo, as no database
    // has been made yet.
    if (!tb::InstallSettings::writeNew(programFolder, password, &error)) {
        say(error);
        return false;
    }
    // From here on a failure takes back what was made, so a second run starts from a clean folder.
    auto undo = [&](const QString& reason) {
        // Removing by path is right only because the checks above found neither file. Removing a
        // database that was never made merely returns false, so the same undo serves both failures
        // below. The mdb folder stays.
        QFile::remove(file);
        QFile::remove(QDir(programFolder).filePath(tb::InstallSettings::fileName()));
        say(reason);
        return false;
    };
    tb::DbError dbError;
    if (!tb::Connection::createDatabase(file, password, &dbError))
        return undo(dbError.description);

    QString reason;
    // A database without its tables is not left behind: if this step fails, both the file and the
    // setting are removed again.
    if (!VisitorSchema::Create(file, password, &reason))
        return undo(reason);
    say(QStringLiteral("Created the database %1 with a new password in %2.")
            .arg(file, QDir(programFolder).filePath(tb::InstallSettings::fileName())));
    return true;
}

namespace {

// Links images/, Help/ and text/ of `folder` to those of the installed program in `installed`. A folder or
// link already there is the user's and stays as it is.
bool linkMaterial(const QString& installed, const QString& folder, QStringList* messages) {
    // The link targets are built from an absolute path because a relative target would be looked
    // up from the folder holding the link, not from the current directory.
    const QString from = QDir::cleanPath(QDir(installed).absolutePath());
    QStringList linked;
    for (const QString& sub : kMaterialFolders) {
        const QString material = tb::ProgramFolder::resolveIn(from, sub);
        const QString existing = tb::ProgramFolder::resolveIn(folder, sub);
        // exists() follows links and is false for one whose target is gone, so isSymLink() is
        // asked as well. Without it, a dangling link would be taken for a free name and making the
        // new link would fail.
        if (QFileInfo(existing).isSymLink() || QFileInfo::exists(existing))
            continue;
        if (!QFile::link(material, QDir(folder).filePath(sub))) {
            messages->append(QStringLiteral("The link %1 to %2 cannot be made.")
                                 .arg(QDir(folder).filePath(sub), material));
            return false;
        }
        linked << sub;
    }
    if (!linked.isEmpty())
        messages->append(QStringLiteral("Linked %1 to the program installed in %2.")
                             .arg(linked.join(QStringLiteral(", ")), from));
    return true;
}

// The folders and the program files of a program folder, everything but the register and its setting.
bool layDownFolder(const QString& target, const QString& source, Program program, QString& folder,
                   QStringList* messages) {
    // An empty target must be caught before it is made absolute, since it would otherwise turn
    // into the current directory.
    if (target.isEmpty()) {
        messages->append(QStringLiteral("No program folder was given."));
        return false;
    }
    // `folder` is the caller's variable: from here on it holds the absolute path that LayDown and
    // LayDownForServer use for the setting and the register.
    folder = QDir::cleanPath(QDir(target).absolutePath());
    // makeFolder would refuse a file as well; the separate test gives the more exact message.
    if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir()) {
        messages->append(QStringLiteral("%1 is a file, not a folder.").arg(folder));
        return false;
    }
    if (!makeFolder(folder, kFolderMode)) {
        messages->append(QStringLiteral("The program folder %1 cannot be created.").arg(folder));
        return false;
    }
    if (program == Program::Linked) {
        // A linked program needs its source, as the links must point somewhere. For a copied
        // program an empty source is allowed and means that only the folders are made.
        if (source.isEmpty() || !QFileInfo(source).isDir()) {
            messages->append(
                QStringLiteral("The installed program's folder %1 cannot be found.").arg(source));
            return false;
        }
        if (!linkMaterial(source, folder, messages))
            return false;
    } else {
        // Copies written through such a link would land in the installed program, not in this folder.
        for (const QString& sub : kMaterialFolders) {
            // The link itself is examined, so one with a missing target is refused too. This comes
            // before the folder loop and the copying, while nothing has yet been written through
            // the link.
            const QFileInfo existing(tb::ProgramFolder::resolveIn(folder, sub));
            if (existing.isSymLink()) {
                messages->append(QStringLiteral("%1 is a link to %2, the pictures, help or notice of an "
                                                "installed program; lay a copy of the program down in "
                                                "another folder.")
                                     .arg(existing.filePath(), existing.symLinkTarget()));
                return false;
            }
        }
    }
    // For a linked program this leaves bin and mdb. The material names were dealt with by
    // linkMaterial, and tightening modes through such a link would change the installed program's
    // own folders.
    for (const QString& sub : kFolders) {
        if (program == Program::Linked && kMaterialFolders.contains(sub))
            continue;
        const QString existing = tb::ProgramFolder::resolveIn(folder, sub);
        const mode_t mode = sub == QLatin1String("mdb") ? kPrivateFolderMode : kFolderMode;
        // A folder that resolveIn finds is used under the path it returns; otherwise the folder is
        // made under the name in kFolders.
        if (!makeFolder(QFileInfo(existing).isDir() ? existing : QDir(folder).filePath(sub), mode, true)) {
            messages->append(
                QStringLiteral("The folder %1 cannot be created.").arg(QDir(folder).filePath(sub)));
            return false;
        }
    }

    if (program == Program::Copied && !source.isEmpty()) {
        // The canonical path has its links resolved and is empty when the folder does not exist.
        // Both sides of the comparison below are canonical, so the same folder reached by another
        // path is recognised, and copyFile does not delete the files it is about to read.
        const QString from = QFileInfo(source).canonicalFilePath();
        if (from.isEmpty() || !QFileInfo(from).isDir()) {
            messages->append(QStringLiteral("The program files folder %1 cannot be found.").arg(source));
            return false;
        }
        if (from == QFileInfo(folder).canonicalFilePath())
            messages->append(QStringLiteral("The program files are already in %1.").arg(folder));
        else if (!copyProgram(from, folder, messages))
            return false;
    }

    return true;
}

} // namespace

// Folders and program files are laid down first, even if a register exists, so a repeated run
// renews the program files and keeps the data. `messages` may be null; a local list then takes the
// texts.
bool LayDown(const QString& target, const QString& source, QStringList* messages, Program program) {
    QStringList ignored;
    if (!messages)
        messages = &ignored;
    QString folder;
    if (!layDownFolder(target, source, program, folder, messages))
        return false;
    // Only a complete pair counts as a finished installation. With just one of the two present,
    // CreateDatabase is still called, and it refuses with a message naming the missing half.
    const bool haveDatabase = QFileInfo::exists(databaseFile(folder));
    const bool haveSetting = QFileInfo::exists(settingFile(folder));
    if (haveDatabase && haveSetting) {
        messages->append(QStringLiteral("Kept the existing database %1.").arg(databaseFile(folder)));
        return true;
    }
    QString message;
    const bool created = CreateDatabase(folder, &message);
    messages->append(message);
    return created;
}

// Lets libpq split the text, sorts the values into a Server, then checks them. `server` is written
// only when every check has passed, so a caller's object is untouched on failure. A missing
// password is not an error here. `server` and `reason` may both be null.
bool ServerFromConnInfo(const QString& connInfo, tb::InstallSettings::Server* server, QString* reason) {
    auto fail = [reason](const QString& text) {
        if (reason)
            *reason = text;
        return false;
    };
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connInfo.toUtf8().constData(), &error);
    if (!options) {
        // The client library's words may quote a piece of the text given, which may hold the password.
        PQfreemem(error);
        return fail(QStringLiteral("The server's connection setting is not one the PostgreSQL client "
                                   "library reads: give it as key=value pairs (host=... port=... dbname=... "
                                   "user=... password=... sslmode=... sslrootcert=...) or as a "
                                   "postgresql:// address."));
    }
    tb::InstallSettings::Server found;
    QStringList unsupported;
    QString port, timeout;
    // The array ends at an entry with a null keyword. It lists the options libpq knows, and a null
    // value marks one the text did not give, so only options really given can be reported as
    // unsupported.
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val)
            continue;
        const QByteArray keyword(option->keyword);
        const QString value = QString::fromUtf8(option->val);
        if (keyword == "host")
            found.host = value;
        else if (keyword == "port")
            port = value;
        else if (keyword == "dbname")
            found.database = value;
        else if (keyword == "user")
            found.user = value;
        else if (keyword == "password")
            found.password = value;
        else if (keyword == "sslmode")
            found.sslMode = value;
        else if (keyword == "sslrootcert")
            found.sslRootCert = value;
        else if (keyword == "connect_timeout")
            timeout = value;
        else
            unsupported << QString::fromLatin1(keyword);
    }
    // The values were copied into QStrings above, so the array can be freed before the checks, and
    // the early returns below do not leak it.
    PQconninfoFree(options);
    // A password given in the environment, as the client library's own tools take it, stays out of the
    // command line, which other users of the machine can read while the setup runs.
    if (found.password.isEmpty())
        found.password = qEnvironmentVariable("PGPASSWORD");
    // Anything the setting cannot carry would be lost for every start of the program: refused now.
    if (!unsupported.isEmpty())
        return fail(QStringLiteral("The installation setting cannot keep %1; give only host, port, dbname, "
                                   "user, password, sslmode, sslrootcert and connect_timeout.")
                        .arg(unsupported.join(QStringLiteral(", "))));
    // Without a port in the text, `found.port` keeps its initial value, and the setting is written
    // from that.
    if (!port.isEmpty()) {
        bool ok = false;
        found.port = port.toInt(&ok);
        // "5433" passes, while "0", "70000" and a list such as "5432,5433" are refused; toInt
        // accepts the whole text or nothing.
        if (!ok || found.port <= 0 || found.port > 65535)
            return fail(QStringLiteral("The port %1 is not a port number.").arg(port));
    }
    if (!timeout.isEmpty()) {
        bool ok = false;
        found.connectTimeout = timeout.toInt(&ok);
        // Zero and negative values are refused along with text that is not a number.
        if (!ok || found.connectTimeout <= 0)
            return fail(QStringLiteral("The connection timeout %1 is not a number of seconds.").arg(timeout));
    }
    // The names are gathered first so that one message covers them together: "dbname=register"
    // alone is answered with "host, user".
    QStringList missing;
    if (found.host.isEmpty())
        missing << QStringLiteral("host");
    if (found.database.isEmpty())
        missing << QStringLiteral("dbname");
    if (found.user.isEmpty())
        missing << QStringLiteral("user");
    if (!missing.isEmpty())
        return fail(QStringLiteral("The server's connection setting must name %1.")
                        .arg(missing.join(QStringLiteral(", "))));
    if (server)
        *server = found;
    return true;
}

// The setting is written last, so a run that fails earlier leaves a folder without one and can
// simply be repeated. Making the tables again does no harm, because only missing ones are made.
bool LayDownForServer(const QString& target, const QString& source, const QString& connInfo,
                      QStringList* messages, Program program) {
    QStringList ignored;
    if (!messages)
        messages = &ignored;
    tb::InstallSettings::Server server;
    QString reason;
    // The text is checked before the disk is touched, so a mistyped connection setting leaves no
    // folder behind.
    if (!ServerFromConnInfo(connInfo, &server, &reason)) {
        messages->append(reason);
        return false;
    }
    QString folder;
    if (!layDownFolder(target, source, program, folder, messages))
        return false;
    // 5432 appears only in the messages when no port was given; `server` itself is not changed.
    const QString where = QStringLiteral("the database %1 on the server %2, port %3")
                              .arg(server.database, server.host)
                              .arg(server.port > 0 ? server.port : 5432);
    const QString setting = settingFile(folder);
    // A setting that already names a server makes a repeated run succeed without contacting it,
    // and the server given now is not compared with it. A setting that names a database file is a
    // conflict and ends the run.
    if (QFileInfo::exists(setting)) {
        // An installation's setting is never replaced: the register it names stays the one it uses.
        if (!tb::Connection(tb::Connection::installationString(folder)).hasFile()) {
            messages->append(
                QStringLiteral("Kept the existing setting %1; nothing was changed.").arg(setting));
            return true;
        }
        messages->append(QStringLiteral("The setting %1 exists and does not name a database server. Nothing "
                                        "was changed: move the setting away to use the server.")
                             .arg(setting));
        return false;
    }

    const QString connect = tb::Connection::serverConnectionString(server);
    tb::Connection probe(connect);
    // The state is taken before CreateOnServer runs, because afterwards the tables exist either
    // way and a register taken over could not be told from a new one. Only Unreachable stops here;
    // other states go on to the creating step.
    const tb::Connection::FileState state = probe.CheckFile(VisitorSchema::Tables());
    if (state == tb::Connection::FileState::Unreachable) {
        messages->append(QStringLiteral("The server of %1 cannot be reached: %2")
                             .arg(where, probe.lastError().description));
        return false;
    }
    // The tables, indexes and sequence are made only where they are missing, so a register that another
    // desk's setup made is taken over with its visits.
    const bool adopting = state == tb::Connection::FileState::Sound;
    if (!VisitorSchema::CreateOnServer(connect, &reason)) {
        messages->append(reason);
        return false;
    }
    QString error;
    // If this fails, the tables stay on the server and nothing is undone there, since they may
    // hold another desk's visits.
    if (!tb::InstallSettings::writeNewServer(folder, server, &error)) {
        messages->append(error);
        return false;
    }
    messages->append((adopting ? QStringLiteral("Uses the existing register in %1; its visits are kept.")
                               : QStringLiteral("Created the register's tables in %1."))
                         .arg(where));
    messages->append(QStringLiteral("Wrote the setting %1 for the server.").arg(setting));
    return true;
}

} // namespace ProgramFolderSetup
