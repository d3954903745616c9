#pragma once

#include <QString>
#include <QTemporaryDir>

// A fresh program folder for one test, made by the setup tool (setting and empty database), and made
// the program folder of the process for the test's lifetime.
class TempProgramFolder {
public:
    // withDatabase false: the folder and its sub-folders only, no setting and no database.
    explicit TempProgramFolder(bool withDatabase = true);
    ~TempProgramFolder();

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const;
    QString databaseFile() const { return file(QStringLiteral("mdb/visits.mdb")); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
