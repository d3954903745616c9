#include "shell/RegisterCheck.h"

#include "core/Prompt.h"

namespace RegisterCheck {

namespace {

const QString kAgain = QStringLiteral(", then start Tallowbrook again.");
const QString kSettingTitle = QStringLiteral(" CRITICAL ERROR - INSTALLATION SETTING");
const QString kDatabaseTitle = QStringLiteral(" CRITICAL ERROR - DATABASE");

void show(const QString& what, const QString& todo, const QString& title) {
    tb::PromptOk(what + QStringLiteral("\r\n\r\n") + todo + kAgain, tb::PromptIcon::Critical, title);
}

} // namespace

bool Report(Visit::RegisterState state, bool unknownIsBroken) {
    using State = Visit::RegisterState;
    switch (state) {
    case State::Sound:
    case State::DatabaseMissing: // the start-up's own "Database Not Found." says this
        return true;
    case State::SettingMissing:
        show(QStringLiteral(
                 "The installation setting tallowbrook.ini is missing from the program folder, so the "
                 "database cannot be opened. The database itself is in place and has not been changed."),
             QStringLiteral("Restore tallowbrook.ini from a backup of this installation"), kSettingTitle);
        return false;
    case State::SettingUnreadable:
        show(QStringLiteral(
                 "The installation setting tallowbrook.ini cannot be read by this user: it belongs to "
                 "another user, or it is not a file."),
             QStringLiteral("Have the administrator give tallowbrook.ini to the user who runs Tallowbrook, "
                            "readable by that user only"),
             kSettingTitle);
        return false;
    case State::NoPassword:
        show(QStringLiteral(
                 "The installation setting tallowbrook.ini holds no database password, so the database "
                 "cannot be opened. The database itself has not been changed."),
             QStringLiteral("Restore tallowbrook.ini from a backup of this installation"), kSettingTitle);
        return false;
    case State::DatabaseNoAccess:
        show(QStringLiteral("The database mdb/visits.mdb cannot be opened by this user."),
             QStringLiteral("Have the administrator give the database to the user who runs Tallowbrook, "
                            "readable and writable by that user only"),
             kDatabaseTitle);
        return false;
    case State::NotOpenable:
        show(QStringLiteral(
                 "The database mdb/visits.mdb cannot be opened: the password in tallowbrook.ini does "
                 "not open it, or the file is not a Tallowbrook database. Nothing has been changed."),
             QStringLiteral(
                 "Restore tallowbrook.ini and mdb/visits.mdb together from a backup of this installation"),
             kDatabaseTitle);
        return false;
    case State::Damaged:
        show(QStringLiteral(
                 "The database mdb/visits.mdb is damaged: part of it cannot be read, so visits cannot "
                 "be stored safely. Nothing has been changed."),
             QStringLiteral("Restore mdb/visits.mdb from the latest backup of this installation"),
             kDatabaseTitle);
        return false;
    case State::Unknown:
        if (!unknownIsBroken)
            return true;
        show(QStringLiteral("The database mdb/visits.mdb cannot be read just now; another program may be "
                            "holding it."),
             QStringLiteral("Close the other program or wait a moment"), kDatabaseTitle);
        return false;
    }
    return true;
}

} // namespace RegisterCheck
