#include "registry/Regon.h"

#include <gtest/gtest.h>

#include <ostream>

using pellar::TREGON;

namespace {

struct RegonCase
{
    const char *regon;
    bool valid;
    int errorCode;
    bool longCheckDigitOk;
};

void PrintTo(const RegonCase &c, std::ostream *os)
{
    *os << '"' << c.regon << '"';
}

class RegonTest : public ::testing::TestWithParam<RegonCase>
{
};

TEST_P(RegonTest, ValidatesAsDocumented)
{
    const RegonCase c = GetParam();
    TREGON regon;
    regon.ErrorCode = 99; // a check always starts from 0
    regon.Regon = QString::fromLatin1(c.regon);
    EXPECT_EQ(regon.ValidateRegon(), c.valid);
    EXPECT_EQ(regon.ErrorCode, c.errorCode);
    EXPECT_EQ(regon.ValidateLongCheckDigit(), c.longCheckDigitOk);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegonTest,
    ::testing::Values(RegonCase{"130000002", true, 0, true},        // valid nine digits
                      RegonCase{"130000090", true, 0, true},        // check digit 10 -> 0
                      RegonCase{"277777774", true, 0, true},
                      RegonCase{"130000003", false, 3, true},       // wrong ninth digit
                      RegonCase{"140000000", false, 2, true},       // even province number
                      RegonCase{"123456785", false, 2, true},       // right sum, even province
                      RegonCase{"001234567", true, 0, true},        // "00" needs nothing else
                      RegonCase{"00123456789012", true, 0, true},   // also at 14 digits
                      RegonCase{"12345678", false, 1, true},        // too short
                      RegonCase{"1234567890", false, 1, true},      // neither 9 nor 14
                      RegonCase{"", false, 1, true},
                      RegonCase{"13000000200011", true, 0, true},   // valid fourteen digits
                      RegonCase{"27777777400012", true, 0, true},
                      RegonCase{"13000000200012", true, 0, false},  // first nine fine, 14th wrong
                      RegonCase{"13000000300011", false, 3, false}, // ninth digit wrong
                      RegonCase{"031234567", true, 0, true},        // "03" is odd: checked, and right
                      RegonCase{"000000000", true, 0, true},        // nine zeros
                      RegonCase{"1x0000002", false, 2, true},       // no province number to read
                      RegonCase{"13000000x", false, 3, true}));     // no ninth digit to compare

TEST(Regon, CheckDigitIsSumModElevenModTen)
{
    static const int weights[8] = {8, 9, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(TREGON::checkDigit(QStringLiteral("13000009"), weights, 8), 0); // 98 % 11 = 10 -> 0
    EXPECT_EQ(TREGON::checkDigit(QStringLiteral("1512x456"), weights, 8), -1);
}

TEST(Regon, ChecksumAloneAndMessages)
{
    EXPECT_TRUE(TREGON::ChecksumValid(QStringLiteral("123456785"))); // the sum is right, the province not
    EXPECT_FALSE(TREGON::ChecksumValid(QStringLiteral("123456786")));
    EXPECT_FALSE(TREGON::ChecksumValid(QStringLiteral("12345")));
    EXPECT_EQ(TREGON::errorText(0), QString());
    EXPECT_EQ(TREGON::errorText(1), QStringLiteral("Błąd - niepoprawna długość kodu REGON"));
    EXPECT_EQ(TREGON::errorText(2),
              QStringLiteral("Ostrzeżenie - druga cyfra kodu REGON (kod województwa) nie jest nieparzysta"));
    EXPECT_EQ(TREGON::errorText(3), QStringLiteral("Błąd - niepoprawna suma kontrolna w kodzie REGON"));
}

} // namespace
