#pragma once

#include <QByteArray>
#include <QString>

namespace tb {

// Turns a database password and a file's salt into the raw key the encrypted file is opened with.
//
// The key is the one the engine itself would derive from the password: PBKDF2-HMAC-SHA1 over the
// password and the salt in the file's first 16 bytes, kIterations rounds, 32 bytes. So the standard
// `sqlcipher` shell opens the file with the password and "PRAGMA kdf_iter = 256000;" and
// "PRAGMA cipher_page_size = 4096;". Deriving is deliberately slow, so a process derives each (salt,
// password) pair once and keeps the key: the connection pattern opens the file for every single operation
// and must not pay the derivation each time.
namespace KeyDerivation {

inline constexpr int kSaltBytes = 16;
inline constexpr int kKeyBytes = 32;
inline constexpr int kIterations = 256000; // the engine's kdf_iter

// Files made before the register used the engine's own derivation were keyed with PBKDF2-HMAC-SHA512 and
// 256000 rounds; they are still recognised (and rewritten once in the engine's own form).
enum class Scheme { Engine, Legacy };

// The key for `password` and `salt` (kSaltBytes), derived without the cache. Empty on failure.
QByteArray derive(const QString& password, const QByteArray& salt, Scheme scheme = Scheme::Engine);

// The same key, derived once per process for each scheme, salt and password; later calls cost a lookup.
// The cache holds a digest of the password, never the password itself.
QByteArray cachedKey(const QString& password, const QByteArray& salt, Scheme scheme = Scheme::Engine);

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
