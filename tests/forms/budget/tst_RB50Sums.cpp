// The form tables of Rb-50 and Rb-27ZZ: control numbers and chapter sums, loading from and
// rebuilding the store's rows, the summing modes, the orders and the refused input.

#include "core/dmSprawZq_RB.h"
#include "forms/budget/RB50Sums.h"

#include <gtest/gtest.h>

using namespace pellar;

namespace {

// Tests the Rb-50 and Rb-27ZZ form tables in memory: control numbers and chapter sums, loading
// from and saving to the store's memory tables, manual and automatic summing, ordering, and
// refused input. Store rows go in through addStoreRow and form positions through addPosition,
// which forces status "0" and may throw MemTableError on a repeated key. sumText reads one value
// from the sum table by chapter key, and storeRows prints a store table in written order. Control
// numbers add dział, rozdział and the paragraph code: 801 + 80101 + 4010 = 84912, and without a
// fourth digit 756 + 75615 + 31 = 76402.
struct Row
{
    const char *symbol, *kodn, *status, *dzial, *rozdzial, *par, *par4;
    qint64 kw1, kw2; // grosze
};

void addStoreRow(MemTable &t, const Row &r)
{
    // Works on both store layouts: SYMBOL and KODN only where Rb-50 has them, and KW1/KW2 on Rb-50
    // against R1/R2 on Rb-27ZZ, chosen by whether KW1 exists.
    t.append();
    if (t.hasField(QStringLiteral("SYMBOL"))) {
        t.fieldByName(QStringLiteral("SYMBOL")).setValue(QString::fromLatin1(r.symbol));
        t.fieldByName(QStringLiteral("KODN")).setValue(QString::fromLatin1(r.kodn));
    }
    // Unlike addPosition, the row's own status is stored, so sum rows (status "1") and rows with
    // an empty status can be seeded.
    t.fieldByName(QStringLiteral("STATUS")).setValue(QString::fromLatin1(r.status));
    t.fieldByName(QStringLiteral("DZIAL")).setValue(QString::fromLatin1(r.dzial));
    t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QString::fromLatin1(r.rozdzial));
    t.fieldByName(QStringLiteral("PAR")).setValue(QString::fromLatin1(r.par));
    t.fieldByName(QStringLiteral("PAR4")).setValue(QString::fromLatin1(r.par4));
    const bool rb50 = t.hasField(QStringLiteral("KW1"));
    t.fieldByName(rb50 ? QStringLiteral("KW1") : QStringLiteral("R1")).setValue(Money::fromGrosze(r.kw1));
    t.fieldByName(rb50 ? QStringLiteral("KW2") : QStringLiteral("R2")).setValue(Money::fromGrosze(r.kw2));
    t.post();
}

void addPosition(RB50Sums &s, const Row &r)
{
    // post() below is where a repeated classification is refused with MemTableError.
    MemTable &t = s.Pos();
    t.append();
    if (s.isRb50()) {
        t.fieldByName(QStringLiteral("SYMBOL")).setValue(QString::fromLatin1(r.symbol));
        t.fieldByName(QStringLiteral("KODN")).setValue(QString::fromLatin1(r.kodn));
    }
    t.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("0"));
    t.fieldByName(QStringLiteral("DZIAL")).setValue(QString::fromLatin1(r.dzial));
    t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QString::fromLatin1(r.rozdzial));
    t.fieldByName(QStringLiteral("PAR")).setValue(QString::fromLatin1(r.par));
    t.fieldByName(QStringLiteral("PAR4")).setValue(QString::fromLatin1(r.par4));
    // The amount columns come from the form, so one helper serves both kinds.
    t.fieldByName(s.amountFields()[0]).setValue(Money::fromGrosze(r.kw1));
    t.fieldByName(s.amountFields()[1]).setValue(Money::fromGrosze(r.kw2));
    t.post();
}

QString sumText(RB50Sums &s, const QString &dzial, const QString &rozdzial, const QString &field,
                const QString &symbol = QStringLiteral("W"), const QString &kodn = QStringLiteral("G"))
{
    // A chapter is dział and rozdział, and on Rb-50 also the sheet, symbol plus kodn (default W,
    // G).
    QVariantList key{dzial, rozdzial};
    if (s.isRb50())
        key << symbol << kodn;
    // With the master link off the lookup reaches chapters of any sheet; it is turned back on
    // before returning.
    s.Sums().setMasterLinkActive(false);
    const QVariant v = s.Sums().lookup(s.chapterKey(), key, field);
    s.Sums().setMasterLinkActive(true);
    // Money values print as Money text ("0.30"), anything else through QVariant.
    if (v.canConvert<Money>() && v.userType() == qMetaTypeId<Money>())
        return v.value<Money>().toString();
    return v.toString();
}

// STATUS DZIAL ROZDZIAL PAR PAR4 KW1 of every store row in order.
QStringList storeRows(MemTable &t)
{
    QStringList out;
    const bool rb50 = t.hasField(QStringLiteral("KW1"));
    const QString index = t.indexName();
    // Clearing the index gives the written order; the old index name is restored at the end.
    t.setIndexFieldNames(QString()); // the order the rows were written in
    for (t.first(); !t.eof(); t.next()) {
        QStringList cells;
        if (rb50)
            cells << t.fieldByName(QStringLiteral("SYMBOL")).asString() + t.fieldByName(QStringLiteral("KODN")).asString();
        for (const char *f : {"STATUS", "DZIAL", "ROZDZIAL", "PAR", "PAR4"})
            cells << t.fieldByName(QString::fromLatin1(f)).asString();
        cells << t.fieldByName(rb50 ? QStringLiteral("KW1") : QStringLiteral("R1")).asMoney().toString();
        out << cells.join(QLatin1Char(' '));
    }
    t.setIndexName(index);
    return out;
}

struct ControlCase
{
    const char *kind;
    bool fourDigit;
    Row row;
    const char *control;
};

} // namespace

TEST(RB50Sums, ControlNumbersFollowTheSheetAndTheYear)
{
    // Same position on both years, except that 031 without a fourth digit adds 31 (76402) and with
    // one adds 310 (76681); an empty fourth digit on a four-digit year counts as 0 (84912);
    // "401_1" adds 0 (76371).
    const ControlCase cases[] = {
        {"RB50", true, {"W", "G", "0", "801", "80101", "401", "0", 0, 0}, "84912"},
        {"RB50", false, {"W", "G", "0", "801", "80101", "401", "0", 0, 0}, "84912"},
        {"RB50", false, {"D", "G", "0", "756", "75615", "031", "0", 0, 0}, "76402"},
        {"RB50", true, {"D", "G", "0", "756", "75615", "031", "0", 0, 0}, "76681"},
        {"RB50", true, {"A", "P", "0", "801", "80101", "401", "", 0, 0}, "84912"},
        {"RB50", true, {"B", "M", "0", "801", "80101", "401", "7", 0, 0}, "84919"},
        {"RBZZ", true, {"", "", "0", "756", "75615", "075", "1", 0, 0}, "77122"},
        {"RBZZ", true, {"", "", "0", "756", "75615", "075", "", 0, 0}, "76446"},
        {"RBZZ", false, {"", "", "0", "756", "75615", "401_1", "", 0, 0}, "76371"},
    };
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.row.symbol + " " + c.row.par + "/" + c.row.par4);
        RB50Sums s(QString::fromLatin1(c.kind), c.fourDigit);
        addPosition(s, c.row);
        s.RecalcAllChapters();
        EXPECT_EQ(sumText(s, QString::fromLatin1(c.row.dzial), QString::fromLatin1(c.row.rozdzial),
                          QStringLiteral("APAR"), QString::fromLatin1(c.row.symbol),
                          QString::fromLatin1(c.row.kodn)),
                  QString::fromLatin1(c.control));
    }
    // A longer control number keeps its leading seven digits.
    EXPECT_EQ(ControlNumberText(123456789), QStringLiteral("1234567"));
    EXPECT_EQ(CodeValue(QStringLiteral("401_1")), 0);
}

TEST(RB50Sums, SumsAreExactAndManualModeKeepsTypedValues)
{
    RB50Sums s(kRb50Kind, true);
    // Manual mode: typed sum values are kept, only the computed A-fields follow the positions.
    s.autoSum = false;
    addPosition(s, {"W", "G", "0", "801", "80101", "401", "0", 10, 1});
    addPosition(s, {"W", "G", "0", "801", "80101", "411", "0", 20, 2});
    s.RecalcAllChapters();
    // A chapter without a sum row gets one: computed values, entered "0", 0, 0.
    EXPECT_EQ(sumText(s, "801", "80101", "AKW1"), QStringLiteral("0.30"));
    // Four-digit codes 401/0 and 411/0 add as 4010 and 4110.
    EXPECT_EQ(sumText(s, "801", "80101", "APAR"), QString::number(801 + 80101 + 4010 + 4110));
    EXPECT_EQ(sumText(s, "801", "80101", "PAR"), QStringLiteral("0"));
    EXPECT_EQ(sumText(s, "801", "80101", "KW1"), QStringLiteral("0.00"));
    // Copies the computed values into the typed ones: KW2 becomes 1 + 2 grosze.
    s.CopyComputed();
    EXPECT_EQ(sumText(s, "801", "80101", "KW2"), QStringLiteral("0.03"));
    s.autoSum = true;
    s.RecalcAllChapters();
    // Back in automatic mode the typed control number follows the computed one.
    EXPECT_EQ(sumText(s, "801", "80101", "PAR"), sumText(s, "801", "80101", "APAR"));
}

TEST(RB50Sums, OnePostRecomputesOnlyItsChapter)
{
    RB50Sums s(kRb50Kind, true);
    addPosition(s, {"W", "G", "0", "801", "80101", "401", "0", 100, 0});
    addPosition(s, {"W", "G", "0", "852", "85212", "401", "0", 500, 0});
    s.RecalcAllChapters();
    // The sheet the one-chapter recompute works on.
    s.setSheet(QStringLiteral("W"), QStringLiteral("G"));
    // Tamper with the other chapter: a one-chapter recompute must not touch it.
    s.Sums().setMasterLinkActive(false);
    // Opened before the recompute: its AKW1 is set to 1 grosz so any recompute of this chapter
    // would show.
    ASSERT_TRUE(s.Sums().locate(s.chapterKey(), {"852", "85212", "W", "G"}));
    s.Sums().edit();
    s.Sums().fieldByName(QStringLiteral("AKW1")).setValue(Money::fromGrosze(1));
    s.Sums().post();
    s.Sums().setMasterLinkActive(true);
    ASSERT_TRUE(s.Pos().locate(QStringLiteral("DZIAL"), QStringLiteral("801")));
    s.Pos().edit();
    // Edited but not posted; RecalcChapter still sums the new 250 grosze.
    s.Pos().fieldByName(QStringLiteral("KW1")).setValue(Money::fromGrosze(250));
    s.RecalcChapter();
    EXPECT_EQ(sumText(s, "801", "80101", "KW1"), QStringLiteral("2.50"));
    // Still the tampered 1 grosz, so only chapter 801 was recomputed.
    EXPECT_EQ(sumText(s, "852", "85212", "AKW1"), QStringLiteral("0.01"));
    // The cursor stays on the edited row.
    EXPECT_EQ(s.Pos().fieldByName(QStringLiteral("DZIAL")).asString(), QStringLiteral("801"));
    // An incomplete row computes nothing.
    s.Pos().edit();
    // Without a fourth digit the row counts as incomplete; cancel drops the edit.
    s.Pos().fieldByName(QStringLiteral("PAR4")).clear();
    EXPECT_FALSE(s.currentRowComplete());
    s.Pos().cancel();
}

TEST(RB50Sums, LoadAndSaveKeepSumRowsBeforeTheirChapters)
{
    TdtmSprawZq_RB store;
    MemTable &mem = store.MemRB50();
    // Before 2004: D rows stored without fourth digit; an orphan sum row; sum rows after positions.
    addStoreRow(mem, {"D", "G", "0", "756", "75615", "031", "", 1000, 900});
    addStoreRow(mem, {"D", "G", "1", "756", "75615", "76402", "", 5000, 4000});
    addStoreRow(mem, {"W", "G", "0", "801", "80101", "401", "0", 700, 600});
    // Orphan sum row: chapter 900 has no positions and is dropped.
    addStoreRow(mem, {"W", "G", "1", "900", "90001", "12345", "", 1, 1});
    // Empty status: neither position nor sum row, and it is not written back.
    addStoreRow(mem, {"W", "G", "", "801", "80101", "999", "0", 1, 1});
    RB50Sums s(kRb50Kind, false);
    s.autoSum = false;
    QString error;
    // A duplicate or broken row would fail the load with its text in error.
    ASSERT_TRUE(s.LoadFromStore(mem, true, &error)) << error.toStdString();
    s.setSheet(QStringLiteral("D"), QStringLiteral("G"));
    ASSERT_EQ(s.Pos().recordCount(), 1);
    EXPECT_EQ(s.Pos().fieldByName(QStringLiteral("PAR4")).asString(), QStringLiteral("0"));
    // Manual mode: the typed sums stay; the computed ones are there.
    EXPECT_EQ(sumText(s, "756", "75615", "KW1", "D"), QStringLiteral("50.00"));
    EXPECT_EQ(sumText(s, "756", "75615", "AKW1", "D"), QStringLiteral("10.00"));
    EXPECT_EQ(sumText(s, "756", "75615", "APAR", "D"), QStringLiteral("76402"));
    s.sortByParagraph(true);
    // Each chapter's sum row is written before its positions; chapter W gets a created sum row
    // with PAR "0" and 0.00, and D's fourth digit is written back empty.
    s.SaveToStore(mem);
    // Saving keeps the paragraph order setting.
    EXPECT_TRUE(s.sortedByParagraph());
    EXPECT_EQ(storeRows(mem), QStringList({"DG 1 756 75615 76402  50.00", "DG 0 756 75615 031  10.00",
                                           "WG 1 801 80101 0  0.00", "WG 0 801 80101 401 0 7.00"}));
}

TEST(RB50Sums, RepeatedClassificationOnLoadIsNamedAndNothingLoaded)
{
    TdtmSprawZq_RB store;
    MemTable &mem = store.MemRB50();
    // Before 2004 both D rows become fourth digit "0" in the form: the same classification twice.
    addStoreRow(mem, {"D", "G", "0", "756", "75615", "031", "", 1, 1});
    addStoreRow(mem, {"D", "G", "0", "756", "75615", "031", "0", 2, 2});
    RB50Sums s(kRb50Kind, false);
    QString error;
    EXPECT_FALSE(s.LoadFromStore(mem, true, &error));
    // The error names the sheet, dział, rozdział and the four-digit paragraph.
    EXPECT_TRUE(error.contains(QStringLiteral("arkusz DG, dział 756, rozdział 75615, paragraf 0310"))) << error.toStdString();
    // A failed load leaves the form empty and the store's two rows untouched.
    EXPECT_EQ(s.Pos().recordCount(), 0);
    EXPECT_EQ(mem.recordCount(), 2);
}

TEST(RB50Sums, RbzzLoadedRowsRefuseARepeatAtOnce)
{
    TdtmSprawZq_RB store;
    MemTable &mem = store.MemRBZZ();
    addStoreRow(mem, {"", "", "0", "756", "75615", "075", "1", 100, 0});
    RB50Sums s(kRbzzKind, true);
    ASSERT_TRUE(s.LoadFromStore(mem, true));
    // Loaded positions come in with status "0".
    EXPECT_EQ(s.Pos().fieldByName(QStringLiteral("STATUS")).asString(), QStringLiteral("0"));
    try {
        addPosition(s, {"", "", "0", "756", "75615", "075", "1", 5, 0});
        FAIL() << "the repeat was accepted";
    } catch (const MemTableError &e) {
        EXPECT_EQ(e.kind(), MemTableError::Kind::DuplicateKey);
        // Cancel drops the pending append left by the refused post.
        s.Pos().cancel();
    }
    addPosition(s, {"", "", "0", "756", "75615", "075", "2", 5, 0});
    s.RecalcAllChapters();
    // 076 + fourth digits 1 and 2 add 751 + 752, giving 77874.
    EXPECT_EQ(sumText(s, "756", "75615", "APAR"), QString::number(756 + 75615 + 751 + 752));
    s.SaveToStore(mem);
    // Sum row first with 1,00 + 0,05 = 1,05, then the positions in order.
    EXPECT_EQ(storeRows(mem), QStringList({"1 756 75615 77874  1.05", "0 756 75615 075 1 1.00",
                                           "0 756 75615 075 2 0.05"}));
}

TEST(RB50Sums, RbzzBefore2004RefusesTheSameParagraphWithAnotherDigit)
{
    RB50Sums s(kRbzzKind, false);
    addPosition(s, {"", "", "0", "756", "75615", "075", "1", 0, 0});
    // Without fourth digits, 075 with another digit is refused as a repeat.
    EXPECT_THROW(addPosition(s, {"", "", "0", "756", "75615", "075", "2", 0, 0}), MemTableError);
}

TEST(RB50Sums, AmountTextIsCheckedAndNamesTheColumn)
{
    struct Case
    {
        const char *text;
        bool ok;
        qint64 grosze;
        const char *messagePart;
    };
    // Limits are -1 000 000 000,00 and 1 000 000 000,00; the message names the column ("13 Plan"),
    // more than two decimals are refused, and an empty text reads as 0.
    const Case cases[] = {
        {"1 234,56", true, 123456, ""},
        {"", true, 0, ""},
        {"1000000000", true, 100000000000LL, ""},
        {"-1000000000,01", false, 0, "najmniejsza kwota, jaką można wpisać, to -1 000 000 000,00."},
        {"99999999999999999999", false, 0, "największa kwota, jaką można wpisać, to 1 000 000 000,00."},
        {"1000000001", false, 0, "13 Plan"},
        {"1,234", false, 0, "dwie cyfry"},
        {"abc", false, 0, "niepoprawną"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Sentinel -7 shows that a refused text leaves the output amount untouched.
        Money m = Money::fromGrosze(-7);
        const QString e = CheckAmountText(QStringLiteral("13 Plan"), QString::fromUtf8(c.text), true, &m);
        EXPECT_EQ(e.isEmpty(), c.ok);
        if (c.ok)
            EXPECT_EQ(m.grosze(), c.grosze);
        else {
            EXPECT_EQ(m.grosze(), -7);
            EXPECT_TRUE(e.contains(QString::fromUtf8(c.messagePart))) << e.toStdString();
        }
    }
}
