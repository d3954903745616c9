#include "shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

namespace {
std::unique_ptr<QLockFile> g_lock;
}

QString SingleInstance::lockFileName() {
    // The user's runtime folder when the session has one. Never the temporary folder: a session may set
    // its own, and a second copy started with another one would not see the first copy's lock.
    QString folder;
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists()) {
        // A fixed folder of the user's own, the same in every session.
        folder = QDir::home().filePath(QStringLiteral(".cache/tallowbrook"));
        if (!QDir(folder).exists() && QDir().mkpath(folder))
            QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QDir(folder).filePath(QStringLiteral("tallowbrook.lock"));
}

bool SingleInstance::acquire() {
    if (g_lock)
        return true;
    auto lock = std::make_unique<QLockFile>(lockFileName());
    // Without a timeout: a second copy is refused at once. A stale lock (its process is gone) is
    // removed by tryLock itself.
    if (!lock->tryLock(0)) {
        // A lock we could not even create (a read-only folder) must not keep the only copy from running.
        if (lock->error() != QLockFile::LockFailedError)
            return true;
        return false;
    }
    g_lock = std::move(lock);
    return true;
}

void SingleInstance::release() {
    if (g_lock) {
        g_lock->unlock();
        g_lock.reset();
    }
}

bool SingleInstance::held() {
    return g_lock != nullptr;
}
