#pragma once

#include <QString>

namespace tb {

// The installation setting tallowbrook.ini in the program folder: [Database] Password=. Written once by
// the setup tool with a fresh random value and readable by the owner only.
class InstallSettings {
public:
    static QString fileName() { return QStringLiteral("tallowbrook.ini"); }

    // The database password of the installation in `programFolder`; empty when the setting is missing or
    // has no password.
    static QString databasePassword(const QString& programFolder);

    // What the setting in `programFolder` is like, so a broken installation can be told apart from the
    // others: there and holding a password, missing, not readable by this user, or without a password.
    enum class State { Good, Missing, Unreadable, NoPassword };
    static State state(const QString& programFolder);

    // Writes a new setting file with mode 0600. Never overwrites: false when the file exists or cannot be
    // written, with the reason in `error`.
    static bool writeNew(const QString& programFolder, const QString& password, QString* error);
};

} // namespace tb
