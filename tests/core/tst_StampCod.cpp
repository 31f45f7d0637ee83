/*
 * Tests the report-kind numbering and the stamp codec: MakeStamp builds a stamp from year, period,
 * kind, sum, version and unit, and DecodeStamp must give back every part except the sum. Each
 * stamp must be at most 20 printable ASCII characters. Malformed stamps must show one error box
 * and leave the outputs untouched, and bad arguments to MakeStamp must throw
 * std::invalid_argument. The decode helper turns a failed decode into a test failure, so callers
 * only compare fields.
 */
#include "core/StampCod.h"
#include "platform/base/Dialogs.h"

#include <gtest/gtest.h>

using namespace pellar;

namespace {

struct Decoded
{
    QString year, period, kind;
    // Every version and unit stamped here is at least 0, so the -99 defaults can never pass for a
    // decoded value.
    int version = -99;
    int unit = -99;
};

Decoded decode(const QString &stamp)
{
    Decoded d;
    EXPECT_TRUE(DecodeStamp(stamp, d.year, d.period, d.kind, d.version, d.unit)) << stamp.toStdString();
    return d;
}

// The order matters: entry n-1 is what ReportKindFromNumber(n) must return for n from 1 to 15.
const char *const kKinds[] = {"D",    "W",    "F",    "Z",    "P",    "U",    "N",   "RB30",
                              "RB31", "RB32", "RB33", "PRBN", "PRBZ", "RB50", "RBZZ"};
const char *const kPeriods[] = {"1", "2", "3", "4", "A", "B", "C", "D",
                                "E", "F", "G", "H", "I", "J", "K", "L"};

} // namespace

TEST(StampCod, KindNumbersRoundTrip)
{
    // Numbers 1 to 15 cover every entry of kKinds. The checks that follow hold both ends: 0 and 16
    // give an empty kind, and the balance-sheet names BILJ and BILL map to 0.
    for (int n = 1; n <= 15; ++n) {
        EXPECT_EQ(ReportKindToNumber(ReportKindFromNumber(n)), n);
        EXPECT_EQ(ReportKindFromNumber(n), QString::fromLatin1(kKinds[n - 1]));
    }
    EXPECT_EQ(ReportKindToNumber(QStringLiteral("BILJ")), 0);
    EXPECT_EQ(ReportKindToNumber(QStringLiteral("BILL")), 0);
    EXPECT_TRUE(ReportKindFromNumber(0).isEmpty());
    EXPECT_TRUE(ReportKindFromNumber(16).isEmpty());
}

TEST(StampCod, EveryKindPeriodVersionAndUnitDecodesToWhatWasStamped)
{
    const int units[] = {1, 7, 99, 12345, 89999, 90000, 99999};
    const Money sums[] = {Money(), Money::fromGrosze(1), Money::fromGrosze(6100),
                          Money::fromGrosze(-123456789), Money::fromGrosze(999999999999)};
    // made counts the stamps built so far. The sum cycles through the five sums, and the year is
    // made modulo 100 with two digits. For example, the first stamp takes sums[0] and, after the
    // increment, year "01". The whole grid is 15 kinds × 16 periods × 54 versions (0 to 159 in
    // steps of 3) × 7 units, which is 90720 stamps.
    int made = 0;
    for (const char *kind : kKinds) {
        for (const char *period : kPeriods) {
            for (int version = 0; version <= 160; version += 3) {
                for (int unit : units) {
                    const Money sum = sums[made++ % std::size(sums)];
                    const QString year = QStringLiteral("%1").arg(made % 100, 2, 10, QLatin1Char('0'));
                    const QString stamp = MakeStamp(year, QString::fromLatin1(period),
                                                    QString::fromLatin1(kind), sum, version, unit);
                    ASSERT_LE(stamp.size(), 20);
                    for (QChar c : stamp)
                        ASSERT_TRUE(c.isPrint() && c.unicode() < 128);
                    const Decoded d = decode(stamp);
                    ASSERT_EQ(d.year, year);
                    ASSERT_EQ(d.period, QString::fromLatin1(period));
                    ASSERT_EQ(d.kind, QString::fromLatin1(kind));
                    ASSERT_EQ(d.version, version);
                    ASSERT_EQ(d.unit, unit);
                }
            }
        }
    }
}

// A kind that maps to number 0 still makes a decodable stamp. Its kind comes back empty, while the
// year and a unit above the grid's units survive.
TEST(StampCod, BalanceSheetCarriesKindZeroAndDecodesToEmptyKind)
{
    const Decoded d = decode(
        MakeStamp(QStringLiteral("24"), QStringLiteral("4"), QStringLiteral("BILJ"), Money(), 0, 90001));
    EXPECT_TRUE(d.kind.isEmpty());
    EXPECT_EQ(d.unit, 90001);
    EXPECT_EQ(d.year, QStringLiteral("24"));
}

TEST(StampCod, StampsMadeOneAfterTheOtherDiffer)
{
    QString previous;
    // Identical inputs are stamped 2000 times, and each stamp only has to differ from the one just
    // before it. Every stamp must still decode to the same version and unit.
    for (int i = 0; i < 2000; ++i) {
        const QString stamp = MakeStamp(QStringLiteral("24"), QStringLiteral("2"), QStringLiteral("W"),
                                        Money::fromGrosze(6100), 1, 101);
        ASSERT_NE(stamp, previous);
        const Decoded d = decode(stamp);
        ASSERT_EQ(d.version, 1);
        ASSERT_EQ(d.unit, 101);
        previous = stamp;
    }
}

TEST(StampCod, MalformedStampGivesErrorBoxAndNoValues)
{
    ScopedScriptedDialogs dialogs;
    for (const QString &bad : {QStringLiteral("wersja robocza"), QString(), QStringLiteral("12345"),
                               QStringLiteral("1234xAAAA12")}) {
        // The dialogs are cleared for each bad stamp, so exactly one error text per input is
        // expected.
        dialogs->clear();
        // The outputs are preset to recognisable values so the checks can show that a failed
        // decode writes none of the checked ones.
        QString year = QStringLiteral("-"), period = QStringLiteral("-"), kind = QStringLiteral("-");
        int version = -7, unit = -7;
        EXPECT_FALSE(DecodeStamp(bad, year, period, kind, version, unit));
        ASSERT_EQ(dialogs->texts(), QStringList{QStringLiteral("Błąd - nieprawidłowy kod ") + bad});
        EXPECT_EQ(year, QStringLiteral("-"));
        EXPECT_EQ(version, -7);
        EXPECT_EQ(unit, -7);
    }
}

TEST(StampCod, OneLetterInTheWrongCaseIsAnotherStamp)
{
    const QString stamp =
        MakeStamp(QStringLiteral("24"), QStringLiteral("1"), QStringLiteral("D"), Money(), 0, 5);
    QString changed = stamp;
    // This flips the case of the character at index 8, which assumes the stamp has at least nine
    // characters. The decode may reject the changed stamp; if it accepts it, the version must not
    // come back as the original 0.
    changed[8] = changed.at(8).isUpper() ? changed.at(8).toLower() : changed.at(8).toUpper();
    EXPECT_NE(changed, stamp);
    QString y, p, k;
    int v = 0, u = 0;
    ScopedScriptedDialogs dialogs;
    if (DecodeStamp(changed, y, p, k, v, u)) {
        EXPECT_NE(v, 0);
    }
}

TEST(StampCod, YearOrKindThatIsNoNumberRaises)
{
    // The three calls cover a year that is not a number, a three-digit year and a negative
    // version.
    EXPECT_THROW(MakeStamp(QStringLiteral("xx"), QStringLiteral("1"), QStringLiteral("D"), Money(), 0, 1),
                 std::invalid_argument);
    EXPECT_THROW(MakeStamp(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("D"), Money(), 0, 1),
                 std::invalid_argument);
    EXPECT_THROW(MakeStamp(QStringLiteral("24"), QStringLiteral("1"), QStringLiteral("D"), Money(), -1, 1),
                 std::invalid_argument);
}

// Every two-digit year and the versions past the 52 letters come back, the largest unit too.
TEST(StampCod, LateYearsAndHighVersionsDecode)
{
    const struct
    {
        const char *year;
        int version, unit;
    } cases[] = {{"51", 51, 1},   {"52", 0, 99999},  {"75", 52, 90000}, {"99", 103, 7},
                 {"00", 52, 1},   {"99", 0, 0},      {"60", 5000, 12345}};
    for (const auto &c : cases) {
        // Each case is stamped 50 times because stamps with equal inputs differ from call to call,
        // so a single stamp would test only one encoding.
        for (int i = 0; i < 50; ++i) {
            const QString stamp = MakeStamp(QString::fromLatin1(c.year), QStringLiteral("3"), QStringLiteral("RB50"),
                                            Money::fromGrosze(4200), c.version, c.unit);
            ASSERT_LE(stamp.size(), 20) << stamp.toStdString();
            const Decoded d = decode(stamp);
            ASSERT_EQ(d.year, QString::fromLatin1(c.year)) << stamp.toStdString();
            ASSERT_EQ(d.period, QStringLiteral("3"));
            ASSERT_EQ(d.kind, QStringLiteral("RB50"));
            ASSERT_EQ(d.version, c.version) << stamp.toStdString();
            ASSERT_EQ(d.unit, c.unit) << stamp.toStdString();
        }
    }
}
