#pragma once

#include <QByteArray>
#include <QString>

namespace tb {

// Turns a database password and a file's salt into the raw key the encrypted file is opened with.
// Deriving is deliberately slow (PBKDF2-HMAC-SHA512, 256000 iterations), so a process derives each
// (salt, password) pair once and keeps the key: the connection pattern opens the file for every single
// operation and must not pay the derivation each time.
namespace KeyDerivation {

inline constexpr int kSaltBytes = 16;
inline constexpr int kKeyBytes = 32;
inline constexpr int kIterations = 256000;

// The key for `password` and `salt` (kSaltBytes), derived without the cache. Empty on failure.
QByteArray derive(const QString& password, const QByteArray& salt);

// The same key, derived once per process for each salt and password; later calls cost a lookup.
// The cache holds a digest of the password, never the password itself.
QByteArray cachedKey(const QString& password, const QByteArray& salt);

// Puts a key into the cache, for a file just created with it.
void remember(const QString& password, const QByteArray& salt, const QByteArray& key);

// How many derivations the process has run (for tests and benchmarks of the cache).
int derivationCount();

// kSaltBytes of cryptographically strong random bytes; empty when the system has no randomness to give.
QByteArray randomSalt();

// The key argument for the engine: "x'<key hex><salt hex>'", a raw key with its explicit salt, so the
// engine runs no derivation of its own.
QByteArray rawKeySpec(const QByteArray& key, const QByteArray& salt);

} // namespace KeyDerivation
} // namespace tb
