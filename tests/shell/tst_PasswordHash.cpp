/*
 * Tests password hashing. It checks pbkdf2Sha256 against fixed vectors, the self-describing hash
 * text (name, iteration count, base64 salt and key, joined by '$'), a fresh salt on each call, and
 * verifyPassword on hashed and clear stored values with its rehash flag. It also counts that each
 * check goes through constantTimeEquals.
 */
#include "shell/PasswordHash.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace pellar {
namespace {

// The 64-byte request spans two SHA-256 blocks, and the 80000-iteration vector checks that a
// 16-byte request truncates the output.
TEST(PasswordHash, Pbkdf2MatchesPublishedVector)
{
    // RFC 7914, section 11: PBKDF2-HMAC-SHA256, "passwd" / "salt", 1 iteration, 64 bytes.
    const QByteArray key = pbkdf2Sha256("passwd", "salt", 1, 64);
    EXPECT_EQ(key.toHex(), QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                      "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    // RFC 7914 again: "Password" / "NaCl", 80000 iterations, first 16 bytes.
    EXPECT_EQ(pbkdf2Sha256("Password", "NaCl", 80000, 16).toHex(), QByteArray("4d81f8f05090a2a2844361d03a267db5"));
}

// The text splits into four fields, with a 16-byte salt and a 32-byte key. Its length equals
// kPasswordHashTextLength and fits the width the password column needs.
TEST(PasswordHash, HashTextDescribesItselfAndFitsTheAnnouncedLength)
{
    const QString hash = hashPassword(QStringLiteral("tajne"));
    const QStringList parts = hash.split(QLatin1Char('$'));
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts.at(0), QStringLiteral("pbkdf2-sha256"));
    EXPECT_GE(parts.at(1).toInt(), 100000);
    EXPECT_EQ(QByteArray::fromBase64(parts.at(2).toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts.at(3).toLatin1()).size(), 32);
    EXPECT_EQ(hash.size(), kPasswordHashTextLength);
    EXPECT_LE(hash.size(), kPasswordColumnWidthNeeded);
    EXPECT_TRUE(isPasswordHash(hash));
    EXPECT_FALSE(hash.contains(QStringLiteral("tajne")));
}

// Hashing the same password twice with the same iteration count gives different salts and texts,
// and each text still verifies.
TEST(PasswordHash, SaltDiffersAndBothVerify)
{
    const QString a = hashPassword(QStringLiteral("Hasło1"), 1000);
    const QString b = hashPassword(QStringLiteral("Hasło1"), 1000);
    EXPECT_NE(a, b);
    EXPECT_NE(a.split(QLatin1Char('$')).at(2), b.split(QLatin1Char('$')).at(2));
    EXPECT_TRUE(verifyPassword(QStringLiteral("Hasło1"), a, true));
    EXPECT_TRUE(verifyPassword(QStringLiteral("Hasło1"), b, true));
}

TEST(PasswordHash, VerifyTable)
{
    // A fixed salt makes the stored text repeatable; 1000 iterations is below the default, so a
    // match asks for a rehash.
    const QString stored = hashPasswordWithSalt(QStringLiteral("Abc"), QByteArray(16, 'x'), 1000);
    struct Case
    {
        QString typed;
        QString stored;
        bool hashed;
        bool match;
        bool rehash;
    };
    // The hashed flag tells how to read the stored value. A rehash is requested only on a match:
    // clear text always needs one, and so does a whole hash text that was marked clear. Malformed
    // hash texts never match.
    const Case cases[] = {
        {QStringLiteral("Abc"), stored, true, true, true},   // fewer iterations than today's
        {QStringLiteral("abc"), stored, true, false, false}, // case counts
        {QStringLiteral(""), stored, true, false, false},
        {QStringLiteral("Abc"), QStringLiteral("Abc"), false, true, true}, // clear text of an older version
        {QStringLiteral("ABC"), QStringLiteral("Abc"), false, false, false},
        {QStringLiteral("Abc"), QStringLiteral("pbkdf2-sha256$x$$"), true, false, false}, // malformed
        {QStringLiteral("Abc"), QStringLiteral("pbkdf2"), true, false, false},
        // In clear, a password that begins as a hash text is that password.
        {QStringLiteral("pbkdf2"), QStringLiteral("pbkdf2"), false, true, true},
        {QString(), QStringLiteral("pbkdf2"), false, false, false},
        {stored, stored, false, true, true},
        // A whole hash text marked clear (an older installation hashed it): its password too.
        {QStringLiteral("Abc"), stored, false, true, true},
        {QStringLiteral("abc"), stored, false, false, false},
    };
    for (const Case &c : cases) {
        // The flag starts opposite to the expected value, so the test can see that the call writes
        // it.
        bool rehash = !c.rehash;
        EXPECT_EQ(verifyPassword(c.typed, c.stored, c.hashed, &rehash), c.match)
            << c.typed.toStdString() << " / " << c.stored.toStdString();
        EXPECT_EQ(rehash, c.rehash) << c.typed.toStdString() << " / " << c.stored.toStdString();
    }
    bool rehash = true;
    // A hash made with the default iteration count matches without asking for a rehash.
    EXPECT_TRUE(verifyPassword(QStringLiteral("x"), hashPassword(QStringLiteral("x")), true, &rehash));
    EXPECT_FALSE(rehash);
    // Only the whole form is a hash text.
    EXPECT_TRUE(isPasswordHash(stored));
    // A prefix, an empty salt or key, or a wrong name is not accepted as a hash text.
    for (const char *text : {"pbkdf2", "pbkdf2-sha256$x$$", "pbkdf2-sha256$1000$$", "pbkdf2xyz"})
        EXPECT_FALSE(isPasswordHash(QString::fromLatin1(text))) << text;
}

// Every check, against a hash or against clear text, calls the counted compare exactly once.
// Inputs of different lengths compare unequal, and two empty inputs compare equal.
TEST(PasswordHash, ChecksGoThroughTheConstantTimeCompare)
{
    const QString stored = hashPassword(QStringLiteral("p"), 10);
    int before = constantTimeCompareCount();
    verifyPassword(QStringLiteral("q"), stored, true);
    EXPECT_EQ(constantTimeCompareCount(), before + 1);
    before = constantTimeCompareCount();
    verifyPassword(QStringLiteral("p"), QStringLiteral("plain"), false);
    EXPECT_EQ(constantTimeCompareCount(), before + 1);

    EXPECT_TRUE(constantTimeEquals("abc", "abc"));
    EXPECT_FALSE(constantTimeEquals("abc", "abd"));
    EXPECT_FALSE(constantTimeEquals("abc", "ab"));
    EXPECT_FALSE(constantTimeEquals("", "a"));
    EXPECT_TRUE(constantTimeEquals("", ""));
}

} // namespace
} // namespace pellar
