// The split, join, totals, control numbers and duplicate suffixes of the financial-plan forms,
// on a store table of their own (no database).

#include "core/FieldNavigation.h"
#include "forms/plans/RbPlanSections.h"
#include "platform/base/Dialogs.h"

#include <gtest/gtest.h>

#include <optional>

using namespace pellar;

namespace {

// One stored row of the plan table, filled positionally as {kod, par, r1, r4, r5, par4}; for
// example {"G", "401", "100", "90"} sets R1 to 100 and R4 to 90. Amounts left out stay "0", and an
// R5 left null is never written.
struct Row
{
    const char *kod;
    const char *par;
    const char *r1 = "0";
    const char *r4 = "0";
    const char *r5 = nullptr;
    const char *par4 = "";
};

// Builds the in-memory store that load reads from and join writes to. It has columns KOD, PAR, R1,
// R4, an optional R5, PAR4 and UWAGI. Each row is appended and posted in turn, so the table keeps
// the list's order.
std::unique_ptr<MemTable> storeOf(const QList<Row> &rows, bool withR5 = true)
{
    auto t = std::make_unique<MemTable>(QStringLiteral("MemRB"));
    t->addField(QStringLiteral("KOD"), FieldType::String, 1);
    t->addField(QStringLiteral("PAR"), FieldType::String, 7);
    t->addField(QStringLiteral("R1"), FieldType::Money);
    t->addField(QStringLiteral("R4"), FieldType::Money);
    // Without this column, a row's r5 is skipped by the check below, which gives the store of a
    // member whose hasR5 is false.
    if (withR5)
        t->addField(QStringLiteral("R5"), FieldType::Money);
    t->addField(QStringLiteral("PAR4"), FieldType::String, 1);
    t->addField(QStringLiteral("UWAGI"), FieldType::Memo);
    t->open();
    for (const Row &r : rows) {
        t->append();
        t->fieldByName(QStringLiteral("KOD")).setValue(QString::fromLatin1(r.kod));
        t->fieldByName(QStringLiteral("PAR")).setValue(QString::fromLatin1(r.par));
        t->fieldByName(QStringLiteral("PAR4")).setValue(QString::fromLatin1(r.par4));
        t->fieldByName(QStringLiteral("R1")).setValue(*Money::parse(QString::fromLatin1(r.r1)));
        t->fieldByName(QStringLiteral("R4")).setValue(*Money::parse(QString::fromLatin1(r.r4)));
        if (r.r5 && withR5)
            t->fieldByName(QStringLiteral("R5")).setValue(*Money::parse(QString::fromLatin1(r.r5)));
        t->post();
    }
    return t;
}

// The three entry parts add into the control number: 3 + 750 + 75023 = 75776. The G paragraphs 401
// and 420 then bring it to the 76597 that the cases below expect.
const RbPlanEntry kEntry{QStringLiteral("3"), QStringLiteral("750"), QStringLiteral("75023")};

// Reads one amount back as text such as "160.00", so every expected value is written with its two
// decimal places.
QString money(const RbPlanSections &s, const char *kod, const char *par, const char *field)
{
    return s.amount(QString::fromLatin1(kod), QString::fromLatin1(par), QString::fromLatin1(field))
        .toString();
}

// --- the members' examples -------------------------------------------------------------------

struct TotalsCase
{
    // Also becomes the test's name through the lambda at the end of the instantiation, so it must
    // be a valid test-name identifier.
    const char *name;
    const char *kind;
    // Period passed to both load and computeTotals. RB31 gives different results for "4" and "2".
    const char *okres;
    QList<Row> rows;
    // Each tuple is an amount after the totals. In Rb30StateNegative, W 070 is 10 + 5 + 1 − 20 =
    // −4, with W 051 (99) left out. In Rb31Q4, S 100 is 1000 − 800 = 200, and R 200 is 200 − 50 −
    // 30 = 120.
    QList<std::tuple<const char *, const char *, const char *, const char *>>
        expected; // kod, par, field, value
    // When null, the control text of H is not checked.
    const char *controlH = nullptr;
};

class Totals : public ::testing::TestWithParam<TotalsCase>
{
};

// Loads the case's rows, expects none of them to be dropped, then runs the totals over every sheet
// of the member and compares the listed amounts.
TEST_P(Totals, FollowTheMembersFormulas)
{
    const TotalsCase &c = GetParam();
    const RbPlanMember *m = RbPlanMemberOf(QString::fromLatin1(c.kind));
    ASSERT_NE(m, nullptr);
    // The store gets an R5 column only when the member has one, so load sees exactly the member's
    // columns.
    auto store = storeOf(c.rows, m->hasR5);
    RbPlanSections s(*m, true);
    const auto loaded = s.load(*store, QString::fromLatin1(c.okres), true);
    // A dropped row would mean the case's data does not fit the form, so the test names the
    // dropped rows.
    EXPECT_TRUE(loaded.dropped.isEmpty()) << loaded.dropped.join(QLatin1Char(',')).toStdString();
    QStringList all;
    for (const RbSheet &sh : m->sheets)
        all << sh.name;
    QString error;
    // On failure, computeTotals leaves its reason in error, which is printed here.
    ASSERT_TRUE(s.computeTotals(kEntry, QString::fromLatin1(c.okres), all, &error)) << error.toStdString();
    for (const auto &[kod, par, field, value] : c.expected)
        EXPECT_EQ(money(s, kod, par, field), QString::fromLatin1(value)) << kod << " " << par << " " << field;
    if (c.controlH) {
        EXPECT_EQ(s.controlText(QStringLiteral("H")), QString::fromLatin1(c.controlH));
    }
}

// In Rb30, H is 100 + 50 + 10 (K 100) = 160 and L 190 adds K 110 to give 165. In Rb32Revenue, H is
// 100 + 50 = 150 in R1 and 90 + 40 = 130 in R4. In Rb31Q2, S 100 and R 200 stay 0.00 outside the
// fourth period. In ExactToTheGrosz, 0.10 + 0.20 must come out as exactly 0.30.
INSTANTIATE_TEST_SUITE_P(
    Members, Totals,
    ::testing::Values(
        TotalsCase{"Rb30",
                   "RB30",
                   "1",
                   {{"G", "401", "100"}, {"G", "420", "50"}, {"K", "100", "10"}, {"K", "110", "5"}},
                   {{"H", "", "R1", "160.00"}, {"L", "190", "R1", "165.00"}},
                   "76597"},
        TotalsCase{"Rb30StateNegative",
                   "RB30",
                   "1",
                   {{"W", "010", "10"},
                    {"W", "020", "5"},
                    {"W", "030", "1"},
                    {"W", "050", "20"},
                    {"W", "051", "99"}},
                   {{"W", "070", "R1", "-4.00"}}},
        TotalsCase{"Rb31Q4",
                   "RB31",
                   "4",
                   {{"G", "401", "1000"}, {"M", "401", "800"}, {"Q", "110", "50"}, {"Q", "120", "30"}},
                   {{"H", "", "R1", "1000.00"},
                    {"N", "", "R1", "800.00"},
                    {"S", "100", "R1", "200.00"},
                    {"R", "200", "R1", "120.00"}}},
        TotalsCase{"Rb31Q2",
                   "RB31",
                   "2",
                   {{"G", "401", "1000"}, {"M", "401", "800"}},
                   {{"S", "100", "R1", "0.00"}, {"R", "200", "R1", "0.00"}}},
        TotalsCase{
            "Rb31StateE", "RB31", "1", {{"W", "010", "1"}, {"W", "040", "3"}}, {{"W", "070", "R1", "-2.00"}}},
        TotalsCase{"Rb32Revenue",
                   "RB32",
                   "1",
                   {{"G", "401", "100", "90"}, {"G", "420", "50", "40"}, {"K", "110", "5", "5"}},
                   {{"H", "", "R1", "150.00"},
                    {"H", "", "R4", "130.00"},
                    {"L", "190", "R1", "155.00"},
                    {"L", "190", "R4", "135.00"}},
                   "76597"},
        TotalsCase{"Rb32Costs",
                   "RB32",
                   "1",
                   {{"M", "401", "120"}, {"M", "430", "80"}, {"P", "120", "30"}},
                   {{"N", "", "R1", "200.00"}, {"S", "190", "R1", "230.00"}}},
        TotalsCase{"Rb33",
                   "RB33",
                   "1",
                   {{"G", "401", "100"},
                    {"G", "420", "50"},
                    {"K", "100", "10"},
                    {"K", "110", "5"},
                    {"M", "401", "300"},
                    {"P", "100", "20"},
                    {"P", "130", "7"},
                    {"W", "010", "1"},
                    {"W", "040", "9"}},
                   {{"H", "", "R1", "160.00"},
                    {"L", "190", "R1", "165.00"},
                    {"N", "", "R1", "320.00"},
                    {"S", "190", "R1", "327.00"},
                    {"W", "070", "R1", "-8.00"}},
                   "76597"},
        TotalsCase{"ExactToTheGrosz",
                   "RB30",
                   "1",
                   {{"G", "401", "0.10"}, {"G", "420", "0.20"}},
                   {{"H", "", "R1", "0.30"}, {"L", "190", "R1", "0.30"}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(RbPlanSections, FourthDigitEntersTheControlNumberAndSuffixesCountZero)
{
    // Two identical G 401 rows force the second one to be renamed. PAR4 "2" on both supplies the
    // fourth digit that the unsuffixed row carries into the control number.
    auto store = storeOf({{"G", "401", "1", "0", nullptr, "2"}, {"G", "401", "1", "0", nullptr, "2"}});
    RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB30")), true);
    const auto loaded = s.load(*store, QStringLiteral("1"), true);
    EXPECT_TRUE(loaded.duplicates);
    // 3 + 750 + 75023 + 4012; the suffixed 401_1 counts 0.
    EXPECT_EQ(RbPlanSections::ControlNumber(kEntry, *s.table(QStringLiteral("TblA"))), 79788);
}

// A bare paragraph gets "_1", and a suffixed one has its number raised by one with no padding.
// After 999 there is no further name, and a null QString comes back.
TEST(RbPlanSections, DuplicateNames)
{
    EXPECT_EQ(RbPlanSections::NextDuplicateName(QStringLiteral("401")), QStringLiteral("401_1"));
    EXPECT_EQ(RbPlanSections::NextDuplicateName(QStringLiteral("401_1")), QStringLiteral("401_2"));
    EXPECT_EQ(RbPlanSections::NextDuplicateName(QStringLiteral("401_9")), QStringLiteral("401_10"));
    EXPECT_EQ(RbPlanSections::NextDuplicateName(QStringLiteral("401_99")), QStringLiteral("401_100"));
    EXPECT_EQ(RbPlanSections::NextDuplicateName(QStringLiteral("401_999")), QString());
}

// Three M 401 rows must all survive in TblB, each under its own name, for every member. The list
// is sorted first because this test does not depend on TblB's row order.
TEST(RbPlanSections, RepeatedStoredParagraphsLoadWithSuffixesInEveryMember)
{
    for (const char *kind : {"RB30", "RB31", "RB32", "RB33"}) {
        auto store = storeOf({{"M", "401", "1"}, {"M", "401", "2"}, {"M", "401", "3"}});
        RbPlanSections s(*RbPlanMemberOf(QString::fromLatin1(kind)), true);
        const auto loaded = s.load(*store, QStringLiteral("1"), true);
        EXPECT_TRUE(loaded.duplicates) << kind;
        MemTable &b = *s.table(QStringLiteral("TblB"));
        QStringList pars;
        for (b.first(); !b.eof(); b.next())
            pars << b.fieldByName(QStringLiteral("PAR")).asString();
        pars.sort();
        EXPECT_EQ(pars, (QStringList{"401", "401_1", "401_2"})) << kind;
        EXPECT_TRUE(loaded.dropped.isEmpty()) << kind;
    }
}

// The scripted dialogs record each message instead of showing it. This lets the test check that
// the refused post shows kParagraphRepeated exactly once.
TEST(RbPlanSections, TypedRepeatIsRefusedWithTheMessageAndSectionBOfRb31KeepsEntryOrder)
{
    ScopedScriptedDialogs dialogs;
    auto store = storeOf({});
    RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB31")), true);
    s.load(*store, QStringLiteral("1"), true);
    MemTable &b = *s.table(QStringLiteral("TblB"));
    for (const char *par : {"430", "401"}) {
        b.append();
        b.fieldByName(QStringLiteral("PAR")).setValue(QString::fromLatin1(par));
        b.post();
    }
    b.append();
    b.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("430"));
    // Typing a paragraph already in the grid aborts the post.
    EXPECT_THROW(b.post(), OperationAborted);
    // Discards the refused row, so only the two posted rows remain.
    b.cancel();
    EXPECT_EQ(dialogs->texts(), QStringList{kParagraphRepeated});
    b.first();
    // The first row is still 430, the first one entered, so section B of RB31 is not re-sorted by
    // paragraph.
    EXPECT_EQ(b.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("430"));
    EXPECT_EQ(b.recordCount(), 2);
}

// Rows that no fixed row or section takes are listed as "KOD PAR". A repeated K 100 keeps only its
// first amount (1.00) and names the second, unlike the suffixing of repeated paragraphs. G 401
// loads without being named.
TEST(RbPlanSections, RowsTheFormDoesNotShowAreNamed)
{
    auto store = storeOf({{"K", "100", "1"}, {"K", "100", "2"}, {"K", "120", "3"}, {"X", "1"}, {"G", "401"}});
    RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB30")), true);
    const auto loaded = s.load(*store, QStringLiteral("1"), true);
    EXPECT_EQ(loaded.dropped, (QStringList{"K 100", "K 120", "X 1"}));
    EXPECT_EQ(money(s, "K", "100", "R1"), QStringLiteral("1.00"));
}

// The store here has an R5 column even though RB32 is loaded. The R5 value 3 is reported as
// dropped, and join writes 0 into R5 for every output row.
TEST(RbPlanSections, Rb32DropsR5AndNamesIt)
{
    auto store = storeOf({{"W", "020", "1", "2", "3"}});
    RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB32")), true);
    const auto loaded = s.load(*store, QStringLiteral("1"), true);
    EXPECT_EQ(loaded.dropped, QStringList{QStringLiteral("W 020 (R5)")});
    auto out = storeOf({});
    s.join(*out);
    for (out->first(); !out->eof(); out->next())
        EXPECT_EQ(out->fieldByName(QStringLiteral("R5")).asMoney().grosze(), 0);
}

// Sheet C of RB31 outside the fourth period is zeroed only when load's third argument is true.
// With false, Q 110 keeps 50, and in period "4" R 210 keeps 7 even with true.
TEST(RbPlanSections, SheetCOfRb31OutsideQ4IsZeroedOnlyInAnEditableVersion)
{
    const QList<Row> rows{{"Q", "110", "50"}, {"R", "210", "7"}};
    {
        auto store = storeOf(rows);
        RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB31")), true);
        const auto loaded = s.load(*store, QStringLiteral("2"), true);
        EXPECT_TRUE(loaded.sheetZeroed);
        EXPECT_EQ(money(s, "Q", "110", "R1"), QStringLiteral("0.00"));
    }
    {
        auto store = storeOf(rows);
        RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB31")), true);
        const auto loaded = s.load(*store, QStringLiteral("2"), false);
        EXPECT_FALSE(loaded.sheetZeroed);
        EXPECT_EQ(money(s, "Q", "110", "R1"), QStringLiteral("50.00"));
    }
    {
        auto store = storeOf(rows);
        RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB31")), true);
        EXPECT_FALSE(s.load(*store, QStringLiteral("4"), true).sheetZeroed);
        EXPECT_EQ(money(s, "R", "210", "R1"), QStringLiteral("7.00"));
    }
}

// An R1 of 999999999 makes the sum for H out of range. computeTotals returns false and names row
// H, and it writes nothing: H keeps the stored 5.00, and its control text keeps the stored PAR
// 123.
TEST(RbPlanSections, OutOfRangeTotalWritesNothingAndNamesTheRow)
{
    auto store = storeOf({{"G", "401", "999999999"}, {"K", "100", "2"}, {"H", "123", "5"}});
    RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB30")), true);
    s.load(*store, QStringLiteral("1"), true);
    QString error;
    EXPECT_FALSE(s.computeTotals(kEntry, QStringLiteral("1"), {QStringLiteral("A")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("wierszu H"))) << error.toStdString();
    EXPECT_EQ(money(s, "H", "", "R1"), QStringLiteral("5.00"));
    EXPECT_EQ(s.controlText(QStringLiteral("H")), QStringLiteral("123"));
}

// 9999999 + 750 + 75023 + 401 = 10076173 has eight digits. The control number is refused, and H's
// control text stays "0".
TEST(RbPlanSections, ControlNumberLongerThanSevenCharactersWritesNothing)
{
    auto store = storeOf({{"G", "401", "1"}});
    RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB33")), true);
    s.load(*store, QStringLiteral("1"), true);
    QString error;
    const RbPlanEntry big{QStringLiteral("9999999"), QStringLiteral("750"), QStringLiteral("75023")};
    EXPECT_FALSE(s.computeTotals(big, QStringLiteral("1"), {QStringLiteral("A")}, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("wiersza H"))) << error.toStdString();
    EXPECT_EQ(s.controlText(QStringLiteral("H")), QStringLiteral("0"));
}

// The H row's PAR, 555, loads as the control text of H. StoreControlNumber returns false and
// leaves it unchanged for "-1" and for "12a", and it replaces it for "777".
TEST(RbPlanSections, TypedControlNumberMinusOneIsNotStored)
{
    auto store = storeOf({{"H", "555"}});
    RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB30")), true);
    s.load(*store, QStringLiteral("1"), true);
    MemTable &a1 = *s.table(QStringLiteral("TblA1"));
    EXPECT_FALSE(StoreControlNumber(a1, QStringLiteral("-1"), QStringLiteral("H")));
    EXPECT_FALSE(StoreControlNumber(a1, QStringLiteral("12a"), QStringLiteral("H")));
    EXPECT_EQ(s.controlText(QStringLiteral("H")), QStringLiteral("555"));
    EXPECT_TRUE(StoreControlNumber(a1, QStringLiteral("777"), QStringLiteral("H")));
    EXPECT_EQ(s.controlText(QStringLiteral("H")), QStringLiteral("777"));
}

TEST(RbPlanSections, JoinWritesEveryTableInOrderAndFixedRowsCannotBeAddedOrRemoved)
{
    auto store = storeOf({{"G", "420", "2"}, {"G", "401", "1"}, {"U", "300", "4"}});
    RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB30")), true);
    s.load(*store, QStringLiteral("1"), true);
    MemTable &c = *s.table(QStringLiteral("TblC"));
    // TblC's rows are fixed, so both adding and deleting abort.
    EXPECT_THROW(c.append(), OperationAborted);
    c.first();
    EXPECT_THROW(c.deleteRecord(), OperationAborted);
    // Joins back into the very store that was loaded. The count below holds only the joined rows,
    // so the three earlier rows are not kept next to them.
    s.join(*store);
    // 2 paragraphs + 4 + 6 fixed rows + 8 + 10 + 2 sheet rows.
    EXPECT_EQ(store->recordCount(), 32);
    store->first();
    // Although 420 was stored first, 401 comes out first.
    EXPECT_EQ(store->fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("401"));
    store->next();
    store->next();
    EXPECT_EQ(store->fieldByName(QStringLiteral("KOD")).asString(), QStringLiteral("K"));
}

// On RB31, totals from sheet A cover A, B and C together. E stands alone, and on RB30 B stands
// alone.
TEST(RbPlanSections, Rb31TotalsTieSheetsABAndC)
{
    RbPlanSections s(*RbPlanMemberOf(QStringLiteral("RB31")), true);
    EXPECT_EQ(s.totalsGroup(QStringLiteral("A")), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(s.totalsGroup(QStringLiteral("E")), QStringList{QStringLiteral("E")});
    RbPlanSections r30(*RbPlanMemberOf(QStringLiteral("RB30")), true);
    EXPECT_EQ(r30.totalsGroup(QStringLiteral("B")), QStringList{QStringLiteral("B")});
}

} // namespace

// Enter past the rows of a plan's fixed grids, as data: the row before a section's control row
// goes to its control number, a fixed grid's last row to the next sheet, the last sheet's to the
// first; no step starts in a section's paragraph grid.
TEST(RbPlanSections, EnterChainGoesToTheControlNumberAndOnToTheNextSheet)
{
    for (const char *kind : {"RB30", "RB31", "RB32", "RB33"}) {
        SCOPED_TRACE(kind);
        const RbPlanMember *member = RbPlanMemberOf(QString::fromLatin1(kind));
        ASSERT_TRUE(member);
        const QList<GridEnterStep> chain = member->enterChain();
        const QList<RbSheet> &sheets = member->sheets;
        for (int i = 0; i < sheets.size(); ++i) {
            const RbSheet &s = sheets.at(i);
            // Sheets with a detail section have a fixed grid named with a trailing "1", such as
            // "GridA1", next to their paragraph grid "GridA".
            const QString fixed = QStringLiteral("Grid") + s.name + (s.hasDetail() ? QStringLiteral("1") : QString());
            QList<GridEnterStep> own;
            for (const GridEnterStep &step : chain) {
                if (s.hasDetail()) {
                    EXPECT_NE(step.grid, QStringLiteral("Grid") + s.name) << "no step from a paragraph grid";
                }
                if (step.grid == fixed)
                    own << step;
            }
            // Only a detail sheet whose control row lies below the grid's first row gets a step to
            // its control number.
            const bool control = s.hasDetail() && s.controlGridRow() > 1;
            ASSERT_EQ(own.size(), control ? 2 : 1) << s.name.toStdString();
            if (control) {
                // The step starts on the row before the control row; for example, controlGridRow 5
                // gives row 3.
                EXPECT_EQ(own.first().row, s.controlGridRow() - 2);
                // Sheet A's control number is editH, and every other sheet's is editN.
                EXPECT_EQ(own.first().to, s.name == QLatin1String("A") ? QStringLiteral("editH") : QStringLiteral("editN"));
            }
            // The modulo wraps the last sheet around to the first; with four sheets, i = 3 leads
            // to sheet 0.
            const RbSheet &next = sheets.at((i + 1) % sheets.size());
            // Row −1 marks the step taken past the grid's last row.
            EXPECT_EQ(own.last().row, -1);
            EXPECT_EQ(own.last().sheet, next.name);
            EXPECT_EQ(own.last().to, QStringLiteral("Grid") + next.name);
        }
    }
}
