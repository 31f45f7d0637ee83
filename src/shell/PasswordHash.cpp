/*
 * Derives, stores and checks password hashes with PBKDF2 over HMAC-SHA-256. hashPassword() draws a
 * random salt, and hashPasswordWithSalt() joins scheme, iteration count, base64 salt and base64
 * key with '$'. parseHash() takes such a text apart for isPasswordHash() and verifyPassword().
 * verifyPassword() also accepts a stored clear-text password and reports through needsRehash when
 * a new hash should be stored. Every comparison goes through constantTimeEquals(), which counts
 * its calls for constantTimeCompareCount().
 */
#include "shell/PasswordHash.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>
#include <optional>

namespace pellar {

namespace {
std::atomic<int> g_compareCount{0};
const QChar kSeparator = QLatin1Char('$');
} // namespace

// Each block is U1 xor ... xor Uc, with U1 = HMAC(salt + big-endian block number) and Ui =
// HMAC(Ui-1), keyed by the password. SHA-256 gives 32 bytes per block, so a keyLength of 32 needs
// one block, while 40 needs two whose 64 bytes are cut to 40. A non-positive iteration count or
// length gives an empty key.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength)
{
    QByteArray key;
    if (iterations < 1 || keyLength < 1)
        return key;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    const int hashLength = QCryptographicHash::hashLength(QCryptographicHash::Sha256);
    for (quint32 block = 1; key.size() < keyLength; ++block) {
        QByteArray counter(4, '\0');
        counter[0] = char((block >> 24) & 0xff);
        counter[1] = char((block >> 16) & 0xff);
        counter[2] = char((block >> 8) & 0xff);
        counter[3] = char(block & 0xff);
        mac.reset();
        mac.addData(salt);
        mac.addData(counter);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int j = 0; j < hashLength; ++j)
                t[j] = char(t[j] ^ u[j]);
        }
        key.append(t);
    }
    key.truncate(keyLength);
    return key;
}

QString hashPasswordWithSalt(const QString &password, const QByteArray &salt, int iterations)
{
    const QByteArray hash = pbkdf2Sha256(password.toUtf8(), salt, iterations, kPasswordHashBytes);
    return kPasswordHashScheme + kSeparator + QString::number(iterations) + kSeparator
           + QString::fromLatin1(salt.toBase64()) + kSeparator + QString::fromLatin1(hash.toBase64());
}

QString hashPassword(const QString &password, int iterations)
{
    QByteArray salt(kPasswordSaltBytes, '\0');
    // The salt is filled in 32-bit words from the system generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()),
                                          kPasswordSaltBytes / int(sizeof(quint32)));
    return hashPasswordWithSalt(password, salt, iterations);
}

namespace {
struct HashParts
{
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

std::optional<HashParts> parseHash(const QString &stored)
{
    // Needs exactly four '$' parts, the first being the scheme. A salt or hash that fails strict
    // base64 decoding, or decodes empty, rejects the whole text.
    const QStringList parts = stored.split(kSeparator);
    if (parts.size() != 4 || parts.at(0) != kPasswordHashScheme)
        return std::nullopt;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1)
        return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.isEmpty())
        return std::nullopt;
    return HashParts{iterations, *salt, *hash};
}
} // namespace

bool isPasswordHash(const QString &stored)
{
    return parseHash(stored).has_value();
}

bool verifyPassword(const QString &typed, const QString &stored, bool hashed, bool *needsRehash)
{
    if (needsRehash)
        *needsRehash = false;
    // For a clear-text stored password, any match asks for a rehash.
    if (!hashed) {
        bool match = constantTimeEquals(typed.toUtf8(), stored.toUtf8());
        // An installation that does not know the form column hashes a clear password and leaves
        // the row marked clear: a whole hash text there also takes the password it was made from.
        if (!match && isPasswordHash(stored))
            match = verifyPassword(typed, stored, true);
        if (needsRehash)
            *needsRehash = match;
        return match;
    }
    const std::optional<HashParts> parts = parseHash(stored);
    if (!parts)
        return false;
    // Derives a key of the stored hash's own length, so hashes of any key length verify.
    const QByteArray computed = pbkdf2Sha256(typed.toUtf8(), parts->salt, parts->iterations, int(parts->hash.size()));
    const bool match = constantTimeEquals(computed, parts->hash);
    // A match stored with fewer iterations than the current kPasswordHashIterations asks for a
    // rehash.
    if (needsRehash)
        *needsRehash = match && parts->iterations < kPasswordHashIterations;
    return match;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    g_compareCount.fetch_add(1, std::memory_order_relaxed);
    // The length is not secret (the clear-text legacy case aside, whose length leaks anyway).
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    // The loop covers the shorter length; a difference in size alone already makes diff non-zero.
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

int constantTimeCompareCount()
{
    return g_compareCount.load(std::memory_order_relaxed);
}

} // namespace pellar
