/*
 * Builds a temporary program folder and points the process-wide path at it until destruction,
 * which sets an empty path rather than an earlier one.
 */
#include "TempProgramFolder.h"

#include "ProgramFolderSetup.h"
#include "core/ProgramFolder.h"

#include <QDir>

TempProgramFolder::TempProgramFolder(bool withDatabase) {
    if (!m_dir.isValid())
        return;
    QDir root(m_dir.path());
    for (const char* sub : {"bin", "mdb", "images", "Help", "text"})
        root.mkpath(QString::fromLatin1(sub));
    QString message;
    // The path below is set even when CreateDatabase fails, so a test has to check isValid()
    // first.
    m_valid = !withDatabase || ProgramFolderSetup::CreateDatabase(m_dir.path(), &message);
    tb::ProgramFolder::setPath(m_dir.path());
}

TempProgramFolder::~TempProgramFolder() {
    tb::ProgramFolder::setPath(QString());
}

QString TempProgramFolder::file(const QString& relative) const {
    return QDir(m_dir.path()).filePath(relative);
}
