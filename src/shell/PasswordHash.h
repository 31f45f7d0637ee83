#pragma once

#include <QByteArray>
#include <QString>

namespace pellar {

// Operator passwords are kept as salted PBKDF2-HMAC-SHA256 hashes in a self-describing text:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". Whether a stored text is such a
// hash or a password kept in clear by an older version is told by the users table's own column,
// never by the text alone: a password may begin with anything.

inline const QString kPasswordHashScheme = QStringLiteral("pbkdf2-sha256");
inline constexpr int kPasswordHashIterations = 120000;
inline constexpr int kPasswordSaltBytes = 16;
inline constexpr int kPasswordHashBytes = 32;
/// Length of a stored hash text with the default iteration count.
inline constexpr int kPasswordHashTextLength = 90;
/// Width the users table's password column needs to hold a hash text (with room to spare).
inline constexpr int kPasswordColumnWidthNeeded = 128;

/// PBKDF2 with HMAC-SHA256.
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength);

/// A new hash text of the password with a fresh random salt.
QString hashPassword(const QString &password, int iterations = kPasswordHashIterations);
/// The same with a given salt (tests).
QString hashPasswordWithSalt(const QString &password, const QByteArray &salt, int iterations);

/// True when the text has the whole form of a hash text (scheme, iterations, salt and hash that
/// decode). Only for rows written before the users table told the form itself.
bool isPasswordHash(const QString &stored);

/// Checks a typed password against a stored text: a hash text when hashed, else a password kept
/// in clear (compared exactly, whatever it begins with) or, when that text is a whole hash text
/// (an older installation hashed it without marking the row), the password it was made from.
/// needsRehash is set when the stored text should be stored again as a hash with its form
/// marked (any match of a text marked clear, or fewer iterations than today's). A malformed
/// hash text never matches.
bool verifyPassword(const QString &typed, const QString &stored, bool hashed, bool *needsRehash = nullptr);

/// Compares without stopping at the first difference, so the time does not tell where they differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);
/// How many times constantTimeEquals has run in this process (tests check that checks use it).
int constantTimeCompareCount();

} // namespace pellar
