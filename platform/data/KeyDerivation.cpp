/*
 * Turns a password and a file's salt into an encryption key with PBKDF2, and keeps derived keys in
 * a process-wide map so the slow derivation is not repeated. cachedKey looks in the map first and
 * calls derive on a miss, while remember stores a key the caller already has. derive, cachedKey
 * and randomSalt report failure as an empty array, so callers must test for it.
 */
#include "data/KeyDerivation.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <map>
#include <mutex>

namespace tb::KeyDerivation {

namespace {

std::mutex g_mutex;
std::map<QByteArray, QByteArray> g_keys; // scheme + salt + SHA-256 of the password -> key
std::atomic<int> g_derivations{0};

// A UTF-8 copy of the password that is wiped when it goes out of scope.
class Secret {
public:
    explicit Secret(const QString& password) : m_bytes(password.toUtf8()) {}
    ~Secret() {
        if (!m_bytes.isEmpty())
            OPENSSL_cleanse(m_bytes.data(), static_cast<size_t>(m_bytes.size()));
    }
    // A copy would share the buffer, and the non-const data() in the destructor would then detach
    // and wipe a new copy instead.
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;
    const char* data() const { return m_bytes.constData(); }
    int size() const { return static_cast<int>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// The leading letter keeps the two schemes apart for one password and salt. With a 16-byte salt
// the id has 1 + 16 + 32 = 49 bytes.
QByteArray cacheKey(const QString& password, const QByteArray& salt, Scheme scheme) {
    const Secret secret(password);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(secret.data(), static_cast<size_t>(secret.size()), digest, &length, EVP_sha256(),
                   nullptr) != 1)
        return {};
    return (scheme == Scheme::Engine ? QByteArray("E") : QByteArray("L")) + salt +
           QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length));
}

} // namespace

QByteArray derive(const QString& password, const QByteArray& salt, Scheme scheme) {
    if (salt.size() != kSaltBytes)
        return {};
    const Secret secret(password);
    QByteArray key(kKeyBytes, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(secret.data(), secret.size(),
                                     reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(),
                                     kIterations, scheme == Scheme::Engine ? EVP_sha1() : EVP_sha512(),
                                     kKeyBytes, reinterpret_cast<unsigned char*>(key.data()));
    // Counts failed runs too, but not a salt refused above.
    ++g_derivations;
    return ok == 1 ? key : QByteArray();
}

QByteArray cachedKey(const QString& password, const QByteArray& salt, Scheme scheme) {
    const QByteArray id = cacheKey(password, salt, scheme);
    if (id.isEmpty())
        return {};
    {
        // Released before derive, so a slow derivation does not block other threads. Two may miss
        // together and both derive; equal input gives equal keys, so emplace keeping the first is
        // harmless.
        std::lock_guard<std::mutex> lock(g_mutex);
        const auto it = g_keys.find(id);
        if (it != g_keys.end())
            return it->second;
    }
    const QByteArray key = derive(password, salt, scheme);
    if (key.isEmpty())
        return {};
    std::lock_guard<std::mutex> lock(g_mutex);
    g_keys.emplace(id, key);
    return key;
}

void remember(const QString& password, const QByteArray& salt, const QByteArray& key) {
    const QByteArray id = cacheKey(password, salt, Scheme::Engine);
    if (id.isEmpty() || key.size() != kKeyBytes)
        return;
    std::lock_guard<std::mutex> lock(g_mutex);
    // Replaces an existing entry, unlike the emplace in cachedKey.
    g_keys[id] = key;
}

int derivationCount() {
    return g_derivations.load();
}

QByteArray randomSalt() {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        return {};
    return salt;
}

QByteArray rawKeySpec(const QByteArray& key, const QByteArray& salt) {
    // Key first, then salt, two hex digits per byte.
    return "x'" + key.toHex() + salt.toHex() + "'";
}

} // namespace tb::KeyDerivation
