// Chapter sums and control numbers of the income and expenditure reports, the column gates, the
// padding of typed codes and where an error of the report sits among its rows.

#include "core/ErrorPosition.h"
#include "core/dmSprawZq_DW.h"
#include "forms/budget/BudgetGates.h"
#include "forms/budget/ChapterSums.h"
#include "forms/budget/ClassificationEntry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// One row to append to a positions table: division, chapter, paragraph, its fourth digit and the
// R1 amount, which fill turns into Money with Money::fromGrosze.
struct Row
{
    const char *dzial, *rozdzial, *par, *par4;
    qint64 r1; // grosze
};

// Fixture that owns one TdtmSprawZq_DW store. Tests fill its positions tables and read the chapter
// sum rows that ChapterSums writes into its sum tables.
class ChapterSumsTest : public ::testing::Test
{
protected:
    // Only "W" selects the expenditure table; every other kind, "D" included, gets the income one.
    // sums below maps kinds the same way.
    MemTable &pos(const QString &kind) { return kind == QLatin1String("W") ? store.MemW2() : store.MemD2(); }
    MemTable &sums(const QString &kind)
    {
        return kind == QLatin1String("W") ? store.MemW2Sum() : store.MemD2Sum();
    }

    // Appends and posts one record per Row, in list order. It does not empty the table first, so a
    // test that fills it more than once must call emptyTable itself.
    void fill(const QString &kind, const QList<Row> &rows)
    {
        MemTable &t = pos(kind);
        for (const Row &r : rows) {
            t.append();
            t.fieldByName(QStringLiteral("DZIAL")).setValue(r.dzial);
            t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(r.rozdzial);
            t.fieldByName(QStringLiteral("PAR")).setValue(r.par);
            t.fieldByName(QStringLiteral("PAR4")).setValue(r.par4);
            t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(r.r1));
            t.post();
        }
    }
    QString sumText(const QString &kind, const char *dzial, const char *rozdzial, const char *field)
    {
        MemTable &s = sums(kind);
        s.setMasterLinkActive(false);
        const bool found = s.locate(QStringLiteral("DZIAL;ROZDZIAL"),
                                    QVariantList{QString::fromLatin1(dzial), QString::fromLatin1(rozdzial)});
        const QString text =
            found ? s.fieldByName(QString::fromLatin1(field)).asString() : QStringLiteral("<none>");
        s.setMasterLinkActive(true);
        return text;
    }

    TdtmSprawZq_DW store;
};

// One control-number scenario: the rows to sum, the chapter to read back and the numbers expected.
struct ControlCase
{
    const char *name;
    const char *kind;
    // Read only by BudgetLayout::income; the expenditure cases ignore it.
    bool fourDigit;
    QList<Row> rows;
    const char *dzial, *rozdzial;
    qint64 control;
    qint64 chapterControl = -1; ///< what the chapter recompute gives, when it differs
};

TEST_F(ChapterSumsTest, ControlNumbersOfTheChapter)
{
    // Traced: 756 + 75615 = 76371; with four digits 031/032 count 310 + 320, giving 77001; without
    // them 31 + 32, giving 76434. Expenditure gives 80902 + 4010 + 4110 = 89022. "031_1" counts 0,
    // so that chapter stays at 76681. The paragraph-less row adds its PAR4 5 in the full recompute
    // (76686) but not in the income chapter recompute (76681).
    const QList<ControlCase> cases{
        {"income from 04",
         "D",
         true,
         {{"756", "75615", "031", "0", 0}, {"756", "75615", "032", "0", 0}},
         "756",
         "75615",
         77001},
        {"income of 03",
         "D",
         false,
         {{"756", "75615", "031", "0", 0}, {"756", "75615", "032", "0", 0}},
         "756",
         "75615",
         76434},
        {"expenditure",
         "W",
         true,
         {{"801", "80101", "401", "0", 0}, {"801", "80101", "411", "0", 0}},
         "801",
         "80101",
         89022},
        {"renamed duplicate counts 0",
         "D",
         true,
         {{"756", "75615", "031", "0", 0}, {"756", "75615", "031_1", "0", 0}},
         "756",
         "75615",
         756 + 75615 + 310},
        {"other chapters left out",
         "W",
         true,
         {{"801", "80101", "401", "0", 0}, {"801", "80104", "411", "0", 0}, {"852", "85214", "311", "0", 0}},
         "801",
         "80101",
         801 + 80101 + 4010},
        // A row without a paragraph: the full recompute counts its fourth digit, the income
        // form's chapter recompute leaves it out.
        {"income row without a paragraph",
         "D",
         true,
         {{"756", "75615", "031", "0", 0}, {"756", "75615", "", "5", 0}},
         "756",
         "75615",
         76686,
         76681},
        {"expenditure row without a paragraph",
         "W",
         true,
         {{"801", "80101", "401", "0", 0}, {"801", "80101", "", "5", 0}},
         "801",
         "80101",
         801 + 80101 + 4010 + 5},
    };
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString kind = QString::fromLatin1(c.kind);
        // Both tables are emptied so each case sums only its own rows.
        pos(kind).emptyTable();
        sums(kind).emptyTable();
        fill(kind, c.rows);
        const BudgetLayout layout =
            kind == QLatin1String("W") ? BudgetLayout::expenditure() : BudgetLayout::income(c.fourDigit);
        // This local shadows the fixture's sums(), hence this->sums on the same line.
        ChapterSums sums(pos(kind), this->sums(kind), layout);
        // With true, the computed control number lands in both APAR and the entered PAR, as the
        // next two checks expect.
        ASSERT_TRUE(sums.RecomputeAllSums(true));
        EXPECT_EQ(sumText(kind, c.dzial, c.rozdzial, "APAR"), QString::number(c.control));
        EXPECT_EQ(sumText(kind, c.dzial, c.rozdzial, "PAR"), QString::number(c.control));
        const qint64 chapter = c.chapterControl < 0 ? c.control : c.chapterControl;
        EXPECT_EQ(sums.Compute(QString::fromLatin1(c.dzial), QString::fromLatin1(c.rozdzial)).ControlNumber,
                  chapter);
        // RecomputeChapterSum works on the chapter of the current positions row, so the cursor
        // must first sit in the checked chapter.
        ASSERT_TRUE(pos(kind).locate(QStringLiteral("DZIAL;ROZDZIAL"),
                                     QVariantList{QString::fromLatin1(c.dzial), QString::fromLatin1(c.rozdzial)}));
        ASSERT_TRUE(sums.RecomputeChapterSum(true));
        // After the chapter recompute APAR holds the chapter result, which differs from the full
        // recompute only in the paragraph-less income case.
        EXPECT_EQ(sumText(kind, c.dzial, c.rozdzial, "APAR"), QString::number(chapter));
    }
}

// Ten rows of 10 grosze plus one of 20 must sum to exactly 120 grosze in both the computed AR1 and
// the entered R1.
TEST_F(ChapterSumsTest, SumsAreExactToTheGrosz)
{
    // Ten rows of 0.10 and one of 0.20 in one chapter: 1.20, not 1.2000000000000002.
    static const char *const paragraphs[] = {"401", "402", "403", "404", "405", "406", "407", "408", "409", "410"};
    QList<Row> rows;
    for (const char *par : paragraphs)
        rows << Row{"801", "80101", par, "0", 10};
    rows << Row{"801", "80101", "430", "0", 20};
    fill(QStringLiteral("W"), rows);
    ChapterSums sums(store.MemW2(), store.MemW2Sum(), BudgetLayout::expenditure());
    ASSERT_TRUE(sums.RecomputeAllSums(true));
    // The link is off so first() reaches the single sum row whatever the positions cursor is on.
    store.MemW2Sum().setMasterLinkActive(false);
    store.MemW2Sum().first();
    EXPECT_EQ(store.MemW2Sum().fieldByName(QStringLiteral("AR1")).asMoney(), Money::fromGrosze(120));
    EXPECT_EQ(store.MemW2Sum().fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(120));
}

// Every amount column of either report is summed, the last one too.
TEST_F(ChapterSumsTest, EveryAmountColumnIsSummed)
{
    // Column i gets (i+1)*100 grosze in the first row and (i+1)*10001 in the second, so its sum is
    // (i+1)*10101. For the third column that is 30303 grosze, shown as 303.03.
    for (const BudgetLayout &layout : {BudgetLayout::income(true), BudgetLayout::expenditure()}) {
        SCOPED_TRACE(layout.kind.toStdString());
        // Both layouts can reuse the fixture without emptying, because income and expenditure have
        // separate tables.
        MemTable &t = pos(layout.kind);
        const char *const paragraphs[] = {"401", "402"};
        for (int row = 0; row < 2; ++row) {
            t.append();
            t.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("801"));
            t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QStringLiteral("80101"));
            t.fieldByName(QStringLiteral("PAR")).setValue(QString::fromLatin1(paragraphs[row]));
            t.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
            for (int i = 0; i < layout.amounts.size(); ++i)
                t.fieldByName(layout.amounts[i]).setValue(Money::fromGrosze((i + 1) * (row == 0 ? 100 : 10001)));
            t.post();
        }
        ChapterSums chapter(t, sums(layout.kind), layout);
        ASSERT_TRUE(chapter.RecomputeAllSums(true));
        const ChapterAccumulator acc = chapter.Compute(QStringLiteral("801"), QStringLiteral("80101"));
        // Compute returns one sum per amount of the layout, in the layout's order.
        ASSERT_EQ(acc.Sums.size(), size_t(layout.amounts.size()));
        for (int i = 0; i < layout.amounts.size(); ++i) {
            const QString column = layout.amounts[i];
            const Money expected = Money::fromGrosze((i + 1) * 10101);
            EXPECT_EQ(acc.Sums[size_t(i)], expected) << column.toStdString();
            // Each computed field is named "A" followed by its entered field's name.
            EXPECT_EQ(sumText(layout.kind, "801", "80101", ("A" + column).toLatin1().constData()),
                      expected.toString())
                << column.toStdString();
            EXPECT_EQ(sumText(layout.kind, "801", "80101", column.toLatin1().constData()), expected.toString())
                << column.toStdString();
        }
    }
}

TEST_F(ChapterSumsTest, ChapterRecomputeTouchesOnlyTheCurrentChapter)
{
    fill(QStringLiteral("W"), {{"801", "80101", "401", "0", 100}, {"852", "85214", "311", "0", 500}});
    ChapterSums sums(store.MemW2(), store.MemW2Sum(), BudgetLayout::expenditure());
    ASSERT_TRUE(store.MemW2().locate(QStringLiteral("DZIAL"), QStringLiteral("801")));
    // false is manual summing: APAR gets 801 + 80101 + 4010 = 84912, while the entered PAR keeps
    // the "0" the new sum row had. Chapter 852 gets no sum row at all.
    ASSERT_TRUE(sums.RecomputeChapterSum(false));
    EXPECT_EQ(sumText(QStringLiteral("W"), "801", "80101", "APAR"), QStringLiteral("84912"));
    // Manual summing: the entered control number stays as the new row had it.
    EXPECT_EQ(sumText(QStringLiteral("W"), "801", "80101", "PAR"), QStringLiteral("0"));
    EXPECT_EQ(sumText(QStringLiteral("W"), "852", "85214", "APAR"), QStringLiteral("<none>"));
    // The cursor is back on the row it was on.
    EXPECT_EQ(store.MemW2().fieldByName(QStringLiteral("DZIAL")).asString(), QStringLiteral("801"));
}

// A full manual recompute creates no sum rows. A chapter recompute creates one, and values entered
// into it afterwards survive later full recomputes, while APAR is still recomputed (76681).
TEST_F(ChapterSumsTest, ManualSummingKeepsOnlyChaptersWithAnEnteredControlNumber)
{
    fill(QStringLiteral("D"), {{"756", "75615", "031", "0", 100}, {"010", "01010", "097", "0", 200}});
    ChapterSums sums(store.MemD2(), store.MemD2Sum(), BudgetLayout::income(true));
    ASSERT_TRUE(sums.RecomputeAllSums(false));
    EXPECT_EQ(sumText(QStringLiteral("D"), "756", "75615", "APAR"), QStringLiteral("<none>"));
    // Enter a control number for one chapter: it survives the next recompute unchanged.
    ASSERT_TRUE(store.MemD2().locate(QStringLiteral("DZIAL"), QStringLiteral("756")));
    ASSERT_TRUE(sums.RecomputeChapterSum(false));
    // Edits the sum row the table is on after the chapter recompute; the checks below show it is
    // chapter 756's.
    MemTable &s = store.MemD2Sum();
    s.edit();
    s.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("12345"));
    s.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(999));
    s.post();
    ASSERT_TRUE(sums.RecomputeAllSums(false));
    EXPECT_EQ(sumText(QStringLiteral("D"), "756", "75615", "PAR"), QStringLiteral("12345"));
    EXPECT_EQ(sumText(QStringLiteral("D"), "756", "75615", "R1"), QStringLiteral("9.99"));
    EXPECT_EQ(sumText(QStringLiteral("D"), "756", "75615", "APAR"), QString::number(756 + 75615 + 310));
    EXPECT_EQ(sumText(QStringLiteral("D"), "010", "01010", "PAR"), QStringLiteral("<none>"));
    // Copying the computed values into the entered ones.
    ASSERT_TRUE(store.MemD2().locate(QStringLiteral("DZIAL"), QStringLiteral("756")));
    // Copies the computed values of the current chapter into the entered ones: APAR into PAR, and
    // the 1.00 computed from 100 grosze into R1, replacing the 9.99 entered above.
    sums.CopyComputedToEntered();
    EXPECT_EQ(sumText(QStringLiteral("D"), "756", "75615", "PAR"), QString::number(756 + 75615 + 310));
    EXPECT_EQ(sumText(QStringLiteral("D"), "756", "75615", "R1"), QStringLiteral("1.00"));
}

TEST_F(ChapterSumsTest, DeletingTheLastRowOfAChapterDropsItsSumRow)
{
    fill(QStringLiteral("W"), {{"801", "80101", "401", "0", 100}, {"852", "85214", "311", "0", 500}});
    ChapterSums sums(store.MemW2(), store.MemW2Sum(), BudgetLayout::expenditure());
    ASSERT_TRUE(sums.RecomputeAllSums(true));
    ASSERT_TRUE(store.MemW2().locate(QStringLiteral("DZIAL"), QStringLiteral("852")));
    // Removes the only row of chapter 852. The next full recompute must drop that chapter's sum
    // row and leave chapter 801 at 84912.
    store.MemW2().deleteRecord();
    ASSERT_TRUE(sums.RecomputeAllSums(true));
    EXPECT_EQ(sumText(QStringLiteral("W"), "852", "85214", "APAR"), QStringLiteral("<none>"));
    EXPECT_EQ(sumText(QStringLiteral("W"), "801", "80101", "APAR"), QStringLiteral("84912"));
}

// Empty text and "401_1" are no integers and count 0, and "0310" reads as decimal 310.
// ParagraphValue appends the fourth digit only when its flag is true: "031" with "0" gives 310,
// without the flag 31.
TEST(ControlInt, TextThatIsNoIntegerCountsZero)
{
    EXPECT_EQ(ControlInt(QString()), 0);
    EXPECT_EQ(ControlInt(QStringLiteral("401_1")), 0);
    EXPECT_EQ(ControlInt(QStringLiteral("0310")), 310);
    EXPECT_EQ(ParagraphValue(QStringLiteral("031"), QStringLiteral("0"), true), 310);
    EXPECT_EQ(ParagraphValue(QStringLiteral("031"), QStringLiteral("0"), false), 31);
}

// One gate scenario: report kind, period code, month lock, unit type and the gated columns. gated
// is compared as a QStringList, so its order matters too.
struct GateCase
{
    const char *kind, *okres;
    bool lock;
    const char *unitType;
    QStringList gated;
};

TEST(BudgetGates, ColumnsClosedByPeriodLockAndUnitType)
{
    const QStringList monthly{QStringLiteral("R2"), QStringLiteral("R3"), QStringLiteral("R10"),
                              QStringLiteral("R5"), QStringLiteral("R6")};
    const QStringList unitType{QStringLiteral("R7"), QStringLiteral("R8")};
    // Income period "B" gates the monthly columns only under the lock. Unit type "P" adds R7 and
    // R8, unit type "W" in period "A" gates both groups, and expenditure period "3" gates R9
    // alone.
    const QList<GateCase> cases{
        {"D", "B", true, "G", monthly},
        {"D", "B", false, "G", {}},
        {"D", "3", true, "M", {}},
        {"D", "3", true, "P", unitType},
        {"D", "A", true, "W", monthly + unitType},
        {"W", "3", true, "G", {QStringLiteral("R9")}},
        {"W", "4", true, "G", {}},
        {"W", "B", false, "P", {}},
    };
    for (const GateCase &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + c.okres + (c.lock ? " lock " : " ") + c.unitType);
        EXPECT_EQ(GatedColumns(QString::fromLatin1(c.kind), QString::fromLatin1(c.okres), c.lock,
                               QString::fromLatin1(c.unitType)),
                  c.gated);
    }
}

// A missing ini file reads as locked and gets a "[Par D]" section with "BlokMies=tak" written.
// After the rewrite, "Nie" still reads as locked and only the lowercase "nie" of section W reads
// as unlocked.
TEST(BudgetGates, MonthLockIsOnUnlessExactlyNie)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("pellar.ini"));
    EXPECT_TRUE(ReadMonthLock(ini, QStringLiteral("D")));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(f.readAll());
    f.close();
    EXPECT_TRUE(written.contains(QLatin1String("[Par D]")));
    EXPECT_TRUE(written.contains(QLatin1String("BlokMies=tak")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Par D]\nBlokMies=Nie\n[Par W]\nBlokMies=nie\n");
    f.close();
    EXPECT_TRUE(ReadMonthLock(ini, QStringLiteral("D")));
    EXPECT_FALSE(ReadMonthLock(ini, QStringLiteral("W")));
}

// Division and paragraph are zero-padded to three characters. A four-character chapter, a suffixed
// paragraph, a single PAR4 digit and empty text come back unchanged.
TEST(ClassificationEntry, CodesArePaddedAsTheLookupPadsThem)
{
    EXPECT_EQ(PadClassificationCode(ColDzial, QStringLiteral("10")), QStringLiteral("010"));
    EXPECT_EQ(PadClassificationCode(ColRozdzial, QStringLiteral("1010")), QStringLiteral("1010"));
    EXPECT_EQ(PadClassificationCode(ColPar, QStringLiteral("41")), QStringLiteral("041"));
    EXPECT_EQ(PadClassificationCode(ColPar, QStringLiteral("401_1")), QStringLiteral("401_1"));
    EXPECT_EQ(PadClassificationCode(ColPar4, QStringLiteral("5")), QStringLiteral("5"));
    EXPECT_EQ(PadClassificationCode(ColPar, QString()), QString());
}

// One error-position lookup and the row the cursor must end on.
struct JumpCase
{
    const char *name, *kind, *dzial, *rozdzial, *par;
    int row; // 1-based, 0: no match (first row)
};

// Both tables get the same four rows. For "0315" the income form matches on paragraph 031 alone,
// row 1; the expenditure form splits it into paragraph 031 and PAR4 5, row 2. An empty chapter
// goes to the division's first row, and a chapter alone to its first row.
TEST_F(ChapterSumsTest, ErrorPositionMatchesDivisionChapterAndParagraph)
{
    const QList<Row> rows{{"756", "75615", "031", "0", 0},
                          {"756", "75615", "031", "5", 0},
                          {"756", "75616", "031", "5", 0},
                          {"801", "80101", "401", "0", 0}};
    fill(QStringLiteral("D"), rows);
    fill(QStringLiteral("W"), rows);
    const QList<JumpCase> cases{
        {"income ignores the fourth character", "D", "756", "75615", "0315", 1},
        {"expenditure matches it as PAR4", "W", "756", "75615", "0315", 2},
        {"no chapter: first row of the division", "D", "756", "", "", 1},
        {"chapter only", "W", "756", "75616", "", 3},
        {"nothing matches", "W", "852", "", "", 0},
    };
    for (const JumpCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString kind = QString::fromLatin1(c.kind);
        MemTable &t = pos(kind);
        // The cursor starts on the last row each time, so ending on row 1 shows the lookup moved
        // it there.
        t.last();
        EXPECT_EQ(LocateErrorPosition(t, kind, QString::fromLatin1(c.dzial), QString::fromLatin1(c.rozdzial),
                                      QString::fromLatin1(c.par)),
                  c.row > 0);
        // recNo is 1-based; a failed lookup is expected to leave the cursor on the first row.
        EXPECT_EQ(t.recNo(), c.row > 0 ? c.row : 1);
    }
}

} // namespace
