/*
 * Tests the report expression language from text to printed value. Memos mix literal text with
 * bracketed expressions, which are parsed, evaluated against a context and then formatted.
 * MapContext serves names and dataset fields from hash maps and records every warning, so a test
 * can check both the result and what evaluation complained about. evalNumber parses one bare
 * expression and returns the exact decimal as text, while evalText parses a whole memo against
 * fixed sample data and formats each expression part with a single format string. The cases cover
 * formatting, half-away rounding, exact decimal sums, parse errors, nesting limits, long flat
 * chains and overflow.
 */
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportFormat.h"
#include "platform/data/Money.h"
#include "platform/report/ReportDecimal.h"

#include <QHash>
#include <gtest/gtest.h>

#include <optional>

using namespace pellar;

namespace {

// Names and fields from fixed maps; aggregates are not used here.
class MapContext : public ReportExpressionContext
{
public:
    // Variant values by plain name; each lookup goes through ReportValue::fromVariant, so the
    // variant's type decides the value's type.
    QHash<QString, QVariant> names;
    QHash<QString, QVariant> fields; // "dataset.FIELD"
    QStringList warnings;

    ReportValue name(const QString &name) override { return ReportValue::fromVariant(names.value(name)); }
    ReportValue field(const QString &dataSet, const QString &field) override
    {
        // The key joins data set and field with a dot, so frD."PAR" in a memo reads the entry
        // "frD.PAR".
        return ReportValue::fromVariant(fields.value(dataSet + QLatin1Char('.') + field));
    }
    // Every aggregate evaluates to null here, so memos in these tests must not depend on SUM or
    // COUNT results.
    ReportValue aggregate(const ReportExpr &) override { return ReportValue::null(); }
    // Warnings are kept in order, so a test can compare the whole list and see that exactly one
    // was raised.
    void warn(const QString &text) override { warnings.append(text); }
};

// The exact number an expression gives ("12.5"), or "null".
QString evalNumber(const QString &expr)
{
    MapContext ctx;
    QString error;
    const auto e = ReportExpression::parse(expr, &error);
    // A failed parse returns the error text with a prefix instead of a value, so a test's expected
    // string can hold the parser's message.
    if (!e)
        return QStringLiteral("ERROR: ") + error;
    const ReportValue v = ReportExpression::evaluate(*e, ctx);
    // A null result reads "null" rather than "0", so null and zero stay apart; a number prints
    // exactly with a decimal point, for example "12.5", unlike formatted output with its comma.
    return v.isNull() ? QStringLiteral("null") : v.number.toString();
}

QString evalText(const QString &memo, const QString &format = {})
{
    MapContext ctx;
    // The sample values mix types: doubles, a number held as a string ("0.20", which times 3
    // formats as "0,60"), a date and a bool, so memos exercise conversion from each.
    ctx.names = {{QStringLiteral("R1"), 1234567.891},
                 {QStringLiteral("R2"), QStringLiteral("0.20")},
                 {QStringLiteral("a"), 0.1},
                 {QStringLiteral("b"), 0.2},
                 {QStringLiteral("neg"), -1234.5},
                 {QStringLiteral("nazwa"), QStringLiteral("Gmina Łódź")},
                 {QStringLiteral("dzien"), QDate(2005, 3, 31)},
                 {QStringLiteral("Is4CyfD"), true}};
    ctx.fields = {{QStringLiteral("frD.PAR"), QStringLiteral("0750")}, {QStringLiteral("frD.R1"), 10.5}};
    QString error;
    const QList<ReportMemoPart> parts = ReportExpression::parseMemo(memo, &error);
    // parseMemo signals failure only through a non-empty error, so the error is checked rather
    // than the returned list.
    if (!error.isEmpty())
        return QStringLiteral("ERROR: ") + error;
    QString out;
    for (const ReportMemoPart &p : parts)
        out += p.expr ? ReportFormat::formatValue(ReportExpression::evaluate(*p.expr, ctx), format) : p.text;
    return out;
}

} // namespace

TEST(ReportExpression, MemosEvaluateAndFormat)
{
    struct Case
    {
        const char *memo;
        const char *format;
        const char *expected;
    };
    // "#,##0.00" groups thousands with a space and uses a decimal comma, so 1234567.891 gives "1
    // 234 567,89". -0.001 rounds to "0,00" with no minus sign. An empty format prints only the
    // digits needed ("2,5"). a + b = 0.3 holds because the sum is exact, and a true result prints
    // "Tak". A date with no format prints as yyyy-mm-dd. An unclosed bracket fails and quotes the
    // memo.
    const Case cases[] = {
        {"[R1]", "#,##0.00", "1 234 567,89"},
        {"[R1]", "### ### ##0.00", "1 234 567,89"},
        {"[neg]", "### ### ##0.00", "-1 234,50"},
        {"[0.5]", "#,##0.00", "0,50"},
        {"[0]", "#,##0.00", "0,00"},
        {"[-0.001]", "#,##0.00", "0,00"},
        {"[R1]", "0", "1234568"},
        {"[1.5]", "##0.00###", "1,50"},
        {"[1.23456]", "##0.00###", "1,23456"},
        {"[a + b]", "", "0,3"},
        {"[a + b = 0.3]", "", "Tak"},
        {"[R2 * 3]", "#0.00", "0,60"},
        {"[10 / 4]", "", "2,5"},
        {"[7 div 2] [7 mod 2]", "", "3 1"},
        {"[2 + 3 * 4]", "", "14"},
        {"[(2 + 3) * 4]", "", "20"},
        {"Razem: [nazwa]", "", "Razem: Gmina Łódź"},
        {"['Dział ' + frD.\"PAR\"]", "", "Dział 0750"},
        {"[frD.\"R1\" * 2]", "#,##0.00", "21,00"},
        {"[IIF(Is4CyfD, 'tak', 'nie')]", "", "tak"},
        {"[IIF(R1 > 2000000, 'duża', 'mała')]", "", "mała"},
        {"[IIF(not (a < b) or 1 = 1, 1, 2)]", "", "1"},
        {"[dzien]", "", "2005-03-31"},
        {"[dzien]", "dd.mm.yyyy", "31.03.2005"},
        {"[FORMATFLOAT('#,##0.00', 1234.5)] zł", "", "1 234,50 zł"},
        {"[ROUNDPL(2.5)]", "", "3"},
        {"['a''b']", "", "a'b"},
        {"[nazwa] [", "", "ERROR: Brak \"]\" w tekście \"[nazwa] [\""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(evalText(QString::fromUtf8(c.memo), QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.memo << " / " << c.format;
}

TEST(ReportExpression, RoundPlHalvesAwayFromZero)
{
    struct Case
    {
        const char *expr;
        const char *expected;
    };
    // Halves go away from zero in both directions. ROUNDPL(1.005, 2) gives 1.01 because the value
    // stays an exact decimal. 1499.5 / 1000 = 1.4995 rounds to 1, but rounding 1499.5 first gives
    // 1500 / 1000 = 1.5, which rounds to 2. With no argument the result is 0.
    const Case cases[] = {
        {"ROUNDPL(2.5)", "3"},      {"ROUNDPL(-2.5)", "-3"},        {"ROUNDPL(2.49)", "2"},
        {"ROUNDPL(-1.5)", "-2"},    {"ROUNDPL(1.5)", "2"},          {"ROUNDPL(2.5000001)", "3"},
        {"ROUNDPL(2.4999999)", "2"}, {"ROUNDPL(1.005, 2)", "1.01"}, {"ROUNDPL(-1.005, 2)", "-1.01"},
        {"ROUNDPL(1499.5 / 1000)", "1"}, {"ROUNDPL(ROUNDPL(1499.5) / 1000)", "2"}, {"ROUNDPL()", "0"},
    };
    for (const Case &c : cases) {
        QString error;
        auto e = ReportExpression::parse(QString::fromUtf8(c.expr), &error);
        ASSERT_TRUE(e) << c.expr << error.toStdString();
        MapContext ctx;
        const ReportValue v = ReportExpression::evaluate(*e, ctx);
        // Even ROUNDPL() must give a Number, not null.
        ASSERT_EQ(v.type, ReportValue::Type::Number) << c.expr;
        EXPECT_EQ(v.number.toString(), QString::fromUtf8(c.expected)) << c.expr;
    }
}

TEST(ReportExpression, DecimalSumsStayExact)
{
    ReportDecimal sum;
    // A thousand additions of 0.1 give exactly 100, with no binary drift, and toString prints it
    // without trailing zeros.
    for (int i = 0; i < 1000; ++i)
        sum += ReportDecimal::fromDouble(0.1);
    EXPECT_EQ(sum.toString(), QStringLiteral("100"));
    ReportDecimal d;
    ASSERT_TRUE(ReportDecimal::fromString(QStringLiteral("123456789012.34"), &d));
    // A twelve-digit amount plus 0.01 keeps its grosze: 123456789012.34 becomes "123 456 789
    // 012,35".
    EXPECT_EQ(ReportFormat::formatNumber(d + ReportDecimal::fromDouble(0.01), QStringLiteral("#,##0.00")),
              QStringLiteral("123 456 789 012,35"));
    // Trailing non-digits reject the whole string.
    EXPECT_FALSE(ReportDecimal::fromString(QStringLiteral("12a"), &d));
}

// A print query's exact amount, handed on in a QVariant, reads as an amount anywhere.
TEST(ReportExpression, AnExactDecimalInAVariantIsAnAmount)
{
    struct Case
    {
        const char *text;
        std::optional<qint64> grosze;
    };
    // The amount is held in grosze, so -100000 gives -10000000. 1234.565 rounds up to 123457, and
    // 0.004 rounds to 0. The seventeen-digit value gives no Money at all.
    for (const Case &c : {Case{"-100000", -10000000}, Case{"1234.565", 123457}, Case{"0.004", 0},
                          Case{"99999999999999999", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        ReportDecimal d;
        ASSERT_TRUE(ReportDecimal::fromString(QString::fromLatin1(c.text), &d));
        const std::optional<Money> m = Money::fromValue(QVariant::fromValue(d));
        ASSERT_EQ(m.has_value(), c.grosze.has_value());
        if (m) {
            EXPECT_EQ(m->grosze(), *c.grosze);
        }
    }
}

TEST(ReportExpression, BadExpressionsAreReported)
{
    // In turn: a trailing operator, an unclosed parenthesis, an unfinished call, an unclosed
    // string and two operands with no operator between them; each must fail with the common
    // message prefix.
    for (const char *bad : {"1 +", "(1", "IIF(1, 2", "'abc", "1 2"}) {
        QString error;
        EXPECT_FALSE(ReportExpression::parse(QString::fromUtf8(bad), &error)) << bad;
        EXPECT_TRUE(error.startsWith(QStringLiteral("Błąd w wyrażeniu"))) << bad;
    }
    // An unknown function or a division by zero prints nothing and warns.
    MapContext ctx;
    QString error;
    // Division by zero parses; it fails only during evaluation, giving null and exactly one
    // warning.
    auto e = ReportExpression::parse(QStringLiteral("1 / 0"), &error);
    EXPECT_TRUE(ReportExpression::evaluate(*e, ctx).isNull());
    EXPECT_EQ(ctx.warnings, QStringList{QStringLiteral("Dzielenie przez zero")});
}

TEST(ReportExpression, DeepNestingIsAnErrorAndLongChainsEvaluate)
{
    // Nesting fails at parse time with a message that quotes only the start of the expression.
    const QString deep[] = {
        QString(3000, QLatin1Char('(')) + QLatin1Char('1') + QString(3000, QLatin1Char(')')),
        QString(200000, QLatin1Char('-')) + QLatin1Char('1'),
        QStringLiteral("not ").repeated(5000) + QStringLiteral("1"),
        QStringLiteral("IIF(1, ").repeated(3000) + QLatin1Char('1') + QStringLiteral(", 2)").repeated(3000),
        QString(200000, QLatin1Char('[')) + QLatin1Char('1') + QString(200000, QLatin1Char(']')),
    };
    for (const QString &text : deep) {
        QString error;
        EXPECT_FALSE(ReportExpression::parse(text, &error)) << text.left(20).toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("zbyt głębokie zagnieżdżenie"))) << error.left(200).toStdString();
        EXPECT_LT(error.size(), 300);
    }
    // As deep as a template may go.
    const int ok = ReportExpression::MaxNesting - 2;
    EXPECT_EQ(evalNumber(QString(ok, QLatin1Char('(')) + QStringLiteral("-7") + QString(ok, QLatin1Char(')'))),
              QStringLiteral("-7"));

    // A long flat chain is no nesting: it parses, evaluates and is freed without recursion.
    struct Chain
    {
        QString text;
        QString value;
    };
    // Each chain has up to 200,000 operators at one level: a sum, a product, a conjunction
    // printing "Tak" and a string concatenation of empty strings.
    const Chain chains[] = {
        {QStringLiteral("[0") + QStringLiteral("+1").repeated(200000) + QLatin1Char(']'), QStringLiteral("200000")},
        {QStringLiteral("[1") + QStringLiteral("*1").repeated(200000) + QLatin1Char(']'), QStringLiteral("1")},
        {QStringLiteral("[1=1") + QStringLiteral(" and 1=1").repeated(100000) + QLatin1Char(']'), QStringLiteral("Tak")},
        {QStringLiteral("['a'") + QStringLiteral("+''").repeated(200000) + QLatin1Char(']'), QStringLiteral("a")},
    };
    for (const Chain &c : chains)
        EXPECT_EQ(evalText(c.text), c.value) << c.text.left(20).toStdString();
    // Each repetition " - 1 - -1 * 2" adds -1 + 2 = +1, so 10 plus 1000 repetitions gives 1010;
    // this checks left-to-right subtraction and that * binds tighter.
    EXPECT_EQ(evalNumber(QStringLiteral("10") + QStringLiteral(" - 1 - -1 * 2").repeated(1000)), QStringLiteral("1010"));
    QList<std::shared_ptr<ReportExpr>> calls;
    // No error text is wanted here, so nullptr is passed. The walk must find SUM plus all 100,000
    // COUNT calls, 100,001 in all, without recursing down the chain.
    ReportExpression::collectAggregates(
        ReportExpression::parse(QStringLiteral("SUM(R1)") + QStringLiteral("+COUNT()").repeated(100000), nullptr), &calls);
    EXPECT_EQ(calls.size(), 100001);
}

TEST(ReportExpression, OverflowIsAnErrorValue)
{
    // Each result leaves the number range: a product too large, a third division by 1e-10, sums or
    // differences of large products, and mod applied to an overflowed product. Each must give null
    // with exactly one range warning.
    for (const char *memo : {"[99999999999999999999 * 99999999999999999999]",
                             "[1 / 0.0000000001 / 0.0000000001 / 0.0000000001]",
                             "[99999999999999 * 99999999999999 + 99999999999999 * 99999999999999]",
                             "[0 - 99999999999999 * 99999999999999 - 99999999999999 * 99999999999999]",
                             "[(99999999999999999999 * 99999999) mod 7]"}) {
        MapContext ctx;
        QString error;
        const QList<ReportMemoPart> parts = ReportExpression::parseMemo(QString::fromUtf8(memo), &error);
        ASSERT_EQ(parts.size(), 1) << memo << error.toStdString();
        EXPECT_TRUE(ReportExpression::evaluate(*parts[0].expr, ctx).isNull()) << memo;
        ASSERT_EQ(ctx.warnings.size(), 1) << memo;
        EXPECT_TRUE(ctx.warnings[0].contains(QStringLiteral("poza zakresem liczb"))) << memo;
    }
    // Large results that fit stay exact.
    const std::pair<const char *, const char *> exact[] = {
        {"99999999999999 * 99999999999999", "9999999999999800000000000001"},
        {"1 / 0.0000000001 / 0.0000000001", "100000000000000000000"},
        {"-2.5 * 1.5", "-3.75"},
        {"123456789.123 * -1000.5", "-123518517517.5615"},
        {"2 / 3", "0.6666666667"},
        {"-2 / 3", "-0.6666666667"},
        {"2 / -0.000003", "-666666.6666666667"},
        {"0.00001 * 0.00001", "0.0000000001"},
        {"0.00001 * 0.000004", "0"},
        {"0.00001 * -0.000005", "-0.0000000001"},
    };
    for (const auto &[expr, value] : exact)
        EXPECT_EQ(evalNumber(QString::fromUtf8(expr)), QString::fromUtf8(value)) << expr;
}
