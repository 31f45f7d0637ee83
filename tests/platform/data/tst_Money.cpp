/*
 * Tests for Money, which holds an amount as whole grosze in a qint64. They cover parsing typed
 * text, converting doubles, reading database driver values through fromValue, arithmetic, and
 * formatting. Parsing and conversion round half away from zero at the third decimal. The
 * formatting cases check both output forms against fixed strings and parse each back to the same
 * amount.
 */
#include "platform/data/Money.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using namespace pellar;

namespace {

// The grosze value is only compared when valid is true; refused inputs carry 0 there.
struct ParseCase
{
    const char *text;
    bool valid;
    qint64 grosze;
};

// GoogleTest uses this to label each instance, so a failure shows the quoted input rather than raw
// struct bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << '"' << c.text << '"';
}

class MoneyParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(MoneyParse, ReadsTextExactly)
{
    const ParseCase &c = GetParam();
    const auto money = Money::parse(QString::fromUtf8(c.text));
    // ASSERT stops the test before the optional would be dereferenced while empty.
    ASSERT_EQ(money.has_value(), c.valid) << c.text;
    if (c.valid) {
        EXPECT_EQ(money->grosze(), c.grosze) << c.text;
    }
}

// Rounding looks past the second decimal. "0.005" becomes 1 and "-0.005" becomes -1, but "0.0049"
// is below half a grosz and becomes 0. "-2.674999" becomes -267.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoneyParse,
    ::testing::Values(ParseCase{"1234.56", true, 123456}, ParseCase{"1234,56", true, 123456},
                      ParseCase{"1 234,56", true, 123456}, ParseCase{"1\u00a0234,5", true, 123450},
                      ParseCase{"-0,5", true, -50}, ParseCase{"+7", true, 700}, ParseCase{".05", true, 5},
                      ParseCase{"0.005", true, 1}, ParseCase{"0.0049", true, 0},
                      ParseCase{"-0.005", true, -1}, ParseCase{"2.675", true, 268},
                      ParseCase{"-2.674999", true, -267}, ParseCase{"", false, 0}, ParseCase{"  ", false, 0},
                      ParseCase{"-", false, 0}, ParseCase{"1,2,3", false, 0}, ParseCase{"12a", false, 0},
                      ParseCase{"1e5", false, 0}, ParseCase{"9999999999999999", false, 0},
                      // As people paste them: white space around the amount, a line break too.
                      ParseCase{"1234,56\n", true, 123456}, ParseCase{"1234,56\r\n", true, 123456},
                      ParseCase{" 1 234,56 ", true, 123456}, ParseCase{"1234,56\t", true, 123456},
                      ParseCase{"\n", false, 0}, ParseCase{"12\n34", false, 0}));

struct DoubleCase
{
    double value;
    qint64 grosze;
};

void PrintTo(const DoubleCase &c, std::ostream *os)
{
    *os << c.value;
}

class MoneyFromDouble : public ::testing::TestWithParam<DoubleCase>
{
};

TEST_P(MoneyFromDouble, RoundsHalfAwayFromZeroAtTheShortestDecimal)
{
    const DoubleCase &c = GetParam();
    // The double 1.005 is stored slightly below 1.005, yet it must give 101. So the rounding works
    // on the shortest decimal text of the value, not its binary expansion. Likewise 0.1 + 0.2
    // gives 30.
    const auto money = Money::fromDouble(c.value);
    ASSERT_TRUE(money.has_value());
    EXPECT_EQ(money->grosze(), c.grosze) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyFromDouble,
                         ::testing::Values(DoubleCase{0.1 + 0.2, 30}, DoubleCase{1.005, 101},
                                           DoubleCase{-1.005, -101}, DoubleCase{2.675, 268},
                                           DoubleCase{20.5, 2050}, DoubleCase{0.0, 0}, DoubleCase{-0.004, 0},
                                           DoubleCase{123456789.99, 12345678999}, DoubleCase{1e-9, 0}));

TEST(Money, RejectsNonFiniteAndHugeDoubles)
{
    EXPECT_FALSE(Money::fromDouble(std::numeric_limits<double>::quiet_NaN()).has_value());
    EXPECT_FALSE(Money::fromDouble(std::numeric_limits<double>::infinity()).has_value());
    // 1e16 is refused as out of range, as are NaN and infinity.
    EXPECT_FALSE(Money::fromDouble(1e16).has_value());
}

TEST(Money, SumsStayExact)
{
    EXPECT_EQ(*Money::parse("0.10") + *Money::parse("0.20"), *Money::parse("0.30"));
    // A default-constructed Money starts at zero: 1000 additions of fromDouble(0.01) end at
    // exactly 1000 grosze.
    Money total;
    for (int i = 0; i < 1000; ++i)
        total += *Money::fromDouble(0.01);
    EXPECT_EQ(total, Money::fromGrosze(1000));
    // toString always writes two decimals with a dot, even for a whole sum: 61 becomes "61.00".
    EXPECT_EQ((*Money::parse("10") + *Money::parse("20.5") + *Money::parse("30.5")).toString(), "61.00");
    EXPECT_EQ(Money::fromGrosze(150) - Money::fromGrosze(200), -Money::fromGrosze(50));
    EXPECT_EQ(Money::fromGrosze(333) * 3, Money::fromGrosze(999));
    EXPECT_LT(Money::fromGrosze(-1), Money());
}

TEST(Money, MultipliesWithRounding)
{
    // 5 × 0.5 is 2.5 grosze and gives 3, and -5 × 0.5 gives -3, so multiplication also rounds half
    // away from zero.
    EXPECT_EQ(Money::fromGrosze(5).multipliedBy(0.5), Money::fromGrosze(3));
    EXPECT_EQ(Money::fromGrosze(-5).multipliedBy(0.5), Money::fromGrosze(-3));
    EXPECT_EQ(Money::fromGrosze(10000).multipliedBy(0.23), Money::fromGrosze(2300));
}

// plain is the toString form, with a dot and no grouping. shown is the format form, with a comma
// and spaces between thousands.
struct FormatCase
{
    qint64 grosze;
    const char *plain;
    const char *shown;
};

void PrintTo(const FormatCase &c, std::ostream *os)
{
    *os << c.grosze;
}

class MoneyFormat : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(MoneyFormat, WritesPlainAndDisplayText)
{
    const FormatCase &c = GetParam();
    const Money m = Money::fromGrosze(c.grosze);
    EXPECT_EQ(m.toString(), QString::fromUtf8(c.plain));
    EXPECT_EQ(m.format(), QString::fromUtf8(c.shown));
    // Both outputs must parse back to the same amount, so parse accepts format's space grouping
    // and decimal comma.
    EXPECT_EQ(Money::parse(m.toString()), m);
    EXPECT_EQ(Money::parse(m.format()), m);
}

INSTANTIATE_TEST_SUITE_P(Cases, MoneyFormat,
                         ::testing::Values(FormatCase{0, "0.00", "0,00"}, FormatCase{5, "0.05", "0,05"},
                                           FormatCase{-5, "-0.05", "-0,05"},
                                           FormatCase{123456, "1234.56", "1 234,56"},
                                           FormatCase{-100000000, "-1000000.00", "-1 000 000,00"},
                                           FormatCase{99999, "999.99", "999,99"}));

TEST(Money, TravelsInQVariant)
{
    const QVariant v = QVariant::fromValue(Money::fromGrosze(1234));
    EXPECT_EQ(v.value<Money>(), Money::fromGrosze(1234));
    // Two variants holding equal Money must compare equal, not only the extracted values.
    EXPECT_EQ(v, QVariant::fromValue(Money::fromGrosze(1234)));
}

TEST(Money, FromADriversValue)
{
    struct Case
    {
        QVariant value;
        std::optional<qint64> grosze;
    };
    // fromValue accepts exponent text and comma-grouped text, as well as doubles. A qint64 is read
    // as whole units times 100, so 7 gives 700, and a Money variant passes through unchanged. An
    // invalid QVariant gives nullopt. The limit is 16 whole digits: 9999999999999999 gives
    // 999999999999999900 grosze, while 10^16 and 1e17 are refused.
    const Case cases[] = {
        {QStringLiteral("1e+05"), 10000000},
        {QStringLiteral("1.2e+07"), 1200000000},
        {QStringLiteral("-1e+05"), -10000000},
        {QStringLiteral("1e+15"), 100000000000000000LL},
        {QStringLiteral("2.5E+05"), 25000000},
        {QStringLiteral("1e-02"), 1},
        {QStringLiteral("100000.01"), 10000001},
        {QStringLiteral("1 234,56"), 123456},
        {QStringLiteral("1e+05x"), std::nullopt},
        {QStringLiteral("e+05"), std::nullopt},
        {QStringLiteral("1e+99"), std::nullopt},
        {QStringLiteral("abc"), std::nullopt},
        {QVariant(100000.0), 10000000},
        {QVariant(1234.56), 123456},
        {QVariant(-0.005), -1},
        {QVariant(qint64(7)), 700},
        // One value, one answer whatever its type: 16 whole digits fit, 17 do not.
        {QVariant(1e15), 100000000000000000LL},
        {QStringLiteral("1.0e+15"), 100000000000000000LL},
        {QVariant(qint64(1'000'000'000'000'000LL)), 100000000000000000LL},
        {QVariant(qint64(9'999'999'999'999'999LL)), 999999999999999900LL},
        {QVariant(qint64(-9'999'999'999'999'999LL)), -999999999999999900LL},
        {QVariant(1e17), std::nullopt},
        {QStringLiteral("1e+17"), std::nullopt},
        {QVariant(qint64(100'000'000'000'000'000LL)), std::nullopt},
        {QVariant(qint64(10'000'000'000'000'000LL)), std::nullopt},
        {QVariant(std::numeric_limits<qulonglong>::max()), std::nullopt},
        {QVariant(std::numeric_limits<qlonglong>::min()), std::nullopt},
        {QVariant(std::numeric_limits<double>::quiet_NaN()), std::nullopt},
        {QVariant::fromValue(Money::fromGrosze(5)), 5},
        {QVariant(), std::nullopt},
    };
    for (const Case &c : cases) {
        // The cases run in a plain loop, so the trace names the input of any failing check.
        SCOPED_TRACE(c.value.toString().toStdString());
        const std::optional<Money> m = Money::fromValue(c.value);
        // Once presence matches, dereferencing c.grosze inside the if is valid.
        ASSERT_EQ(m.has_value(), c.grosze.has_value());
        if (m) {
            EXPECT_EQ(m->grosze(), *c.grosze);
        }
    }
    // plainDecimalText expands exponent notation into plain digits. "1.2e+07" becomes "12000000",
    // "-1e-05" becomes "-0.00001", and text without an exponent is returned as it is.
    EXPECT_EQ(plainDecimalText(QStringLiteral("1.2e+07")), QStringLiteral("12000000"));
    EXPECT_EQ(plainDecimalText(QStringLiteral("-1e-05")), QStringLiteral("-0.00001"));
    EXPECT_EQ(plainDecimalText(QStringLiteral("123.45")), QStringLiteral("123.45"));
    // A typed amount is no driver's text: the exponent stays refused there.
    EXPECT_FALSE(Money::parse(QStringLiteral("1e+05")).has_value());
}

} // namespace
