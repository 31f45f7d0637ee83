#include "platform/base/FileNames.h"

#include <gtest/gtest.h>

using namespace pellar;

namespace {

struct NameCase
{
    const char *text;
    int maxBytes;
    const char *expected;
};

TEST(FileNames, FitInBytesAndHoldNoForbiddenCharacter)
{
    const NameCase cases[] = {
        {"Rb-27S - Żłobek", 255, "Rb-27S - Żłobek.pdf"},
        {"a/b\\c:d*e?f\"g<h>i|j", 255, "a_b_c_d_e_f_g_h_i_j.pdf"},
        {"Tab\there", 255, "Tab_here.pdf"},
        // "Ż" is two bytes: it does not fit in the last byte, and is not split.
        {"abŻ", 7, "ab.pdf"},
        {"abŻ", 8, "abŻ.pdf"},
        // A cut that ends in a blank or a dot drops it.
        {"ab cd", 7, "ab.pdf"},
        {"...", 255, ""},
        {"", 255, ""},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FileNameFromText(QString::fromUtf8(c.text), QStringLiteral(".pdf"), c.maxBytes),
                  QString::fromUtf8(c.expected));
    }
    // A character beyond the basic plane stays whole.
    const QString clef = QString::fromUtf8("x\xF0\x9D\x84\x9E");
    EXPECT_EQ(FileNameFromText(clef, QStringLiteral(".pdf"), 8), QStringLiteral("x.pdf"));
    EXPECT_EQ(FileNameFromText(clef, QStringLiteral(".pdf"), 9), clef + QStringLiteral(".pdf"));
}

} // namespace
