/*
 * Tests the report list: text helpers that turn status, version, dispatch and plan data into
 * display strings, the mapping of tab captions to ReportTab, and ReportList, which loads one
 * unit's reports for one period into a MemTable with computed columns. The fixture runs on both
 * backends and fills plan rows, report headers and activity rows; each test calls reload before
 * reading, setTab filters the loaded rows, refresh rereads headers for the same key, and a failure
 * during loading leaves the table empty and read-only.
 */
#include "platform/data/SqlQuery.h"
#include "shell/ReportList.h"
#include "support/MemTableColumn.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace pellar;
using namespace pellar::test;

namespace {

TEST(ReportListTexts, StatusVersionAndDispatch)
{
    // Version -1 gives "Brak" whatever the date; a closing date of 1 January 1999 counts like no
    // date and gives "Otwarte", while the next day already gives "Zatwierdzone".
    EXPECT_EQ(reportStatusText(-1, QDate(2004, 5, 10)), QStringLiteral("Brak"));
    EXPECT_EQ(reportStatusText(2, QDate(1999, 1, 1)), QStringLiteral("Otwarte"));
    EXPECT_EQ(reportStatusText(2, QDate()), QStringLiteral("Otwarte"));
    EXPECT_EQ(reportStatusText(2, QDate(2004, 5, 10)), QStringLiteral("Zatwierdzone"));
    EXPECT_EQ(reportStatusText(0, QDate(1999, 1, 2)), QStringLiteral("Zatwierdzone"));

    // A positive version n becomes "Korekta n".
    EXPECT_EQ(reportVersionText(-1), QStringLiteral("Brak"));
    EXPECT_EQ(reportVersionText(0), QStringLiteral("Pierwotne"));
    EXPECT_EQ(reportVersionText(2), QStringLiteral("Korekta 2"));

    const QDateTime sent(QDate(2004, 5, 11), QTime(10, 0));
    const QDateTime noDate(QDate(1999, 1, 1), QTime(0, 0));
    // A real send date wins over any flag; without one, flag "1" gives "Nie wysłane" and any other
    // flag "Nie dotyczy", and 1 January 1999 at midnight counts as no date.
    EXPECT_EQ(reportDispatchText(QStringLiteral("1"), QDateTime()), QStringLiteral("Nie wysłane"));
    EXPECT_EQ(reportDispatchText(QString(), QDateTime()), QStringLiteral("Nie dotyczy"));
    EXPECT_EQ(reportDispatchText(QStringLiteral("0"), noDate), QStringLiteral("Nie dotyczy"));
    EXPECT_EQ(reportDispatchText(QString(), sent), QStringLiteral("Wysłane"));
    EXPECT_EQ(reportDispatchText(QStringLiteral("1"), sent), QStringLiteral("Wysłane"));
}

TEST(ReportListTexts, FullNameFromThePlanRow)
{
    const QString n = QStringLiteral("Rb-30");
    // With the plan flag set, the suffix depends on the kind: RB30 adds S-, D- and R- codes from
    // the three plan values, PRBZ a "Grupa:" and RB50 a "Część:" part; without it the name is
    // returned as is.
    EXPECT_EQ(reportFullName(QStringLiteral("RB30"), n, true, QStringLiteral("750"), QStringLiteral("801"),
                             QStringLiteral("80101")),
              QStringLiteral("Rb-30 S-750 D-801 R-80101"));
    EXPECT_EQ(reportFullName(QStringLiteral("PRBZ"), n, true, QStringLiteral("A"), {}, {}),
              QStringLiteral("Rb-30 Grupa: A"));
    EXPECT_EQ(reportFullName(QStringLiteral("RB50"), n, true, QStringLiteral("2"), {}, {}),
              QStringLiteral("Rb-30 Część: 2"));
    EXPECT_EQ(reportFullName(QStringLiteral("RB30"), n, false, QStringLiteral("750"), {}, {}), n);
}

TEST(ReportListTexts, TabCaptions)
{
    // Captions hold Polish letters, so they are read as UTF-8.
    const std::pair<const char *, ReportTab> cases[] = {
        {"Sprawozdania", ReportTab::Reports},
        {"Rb-3x, 50, 27ZZ", ReportTab::Rb3x},
        {"Dług publiczny", ReportTab::PublicDebt},
        {"Wysyłka/Import", ReportTab::Dispatch},
        {"Zarządzanie", ReportTab::Management},
        {"Bilans", ReportTab::Balance},
        {"Słowniki", ReportTab::Other},
    };
    for (const auto &[caption, tab] : cases)
        EXPECT_EQ(reportTabFromCaption(QString::fromUtf8(caption)), tab) << caption;
}

// Reports of unit 11 in the fourth quarter of 2004, with their headers and plan rows.
class ReportListTest : public BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    void SetUp() override
    {
        BothBackendsTest::SetUp();
        // With no database open on this backend no rows are inserted.
        if (!m_database)
            return;
        // Three plan rows keyed by PODTYP 1 to 3 and three headers: 1 is open with version 2, 2 is
        // closed, sent and carries counts, a remark and a correction flag, 3 has version -1 and a
        // remark of blanks.
        const QStringList statements = {
            "insert into ZqSPRAWPLAN (PODTYP, TYPSPR, VAL1, DZIAL, ROZDZIAL) values (1, 'RB30', '750', "
            "'801', '80101')",
            "insert into ZqSPRAWPLAN (PODTYP, TYPSPR, VAL1) values (2, 'PRBZ', 'A')",
            "insert into ZqSPRAWPLAN (PODTYP, TYPSPR, VAL1) values (3, 'RB50', '2')",
            "insert into ZqSPRAWOZD (IDSPRAW, WERSJA, DATAZAK, COUNTB, COUNTO, COUNTI) "
            "values (1, 2, '1999-01-01', 0, 0, 0)",
            "insert into ZqSPRAWOZD (IDSPRAW, WERSJA, DATAZAK, DATAWYSLANIA, COUNTB, COUNTO, COUNTI, UWAGI, "
            "DOPOPR) "
            "values (2, 1, '2004-05-10', '2004-05-11 10:00:00', 3, 4, 5, ' uwaga ', 'T')",
            "insert into ZqSPRAWOZD (IDSPRAW, WERSJA, DATAZAK, UWAGI) values (3, -1, '1999-01-01', '   ')",
            row("D", 0, 2, 1, "'1'"),
            row("W", 0, 1, 2, "NULL"),
            row("RB30", 1, -1, 999, "'1'"), // its header is missing
            row("PRBZ", 2, -1, 3, "NULL"),
            row("RB50", 3, 0, 999, "NULL"),
            row("BILJ", 0, 0, 999, "NULL"),
            row("BILL", 0, 0, 999, "NULL"),
            // another unit and another period
            "insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA) "
            "values (12, 201000, '04', '4', 0, 'D', 0, 0)",
            "insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA) "
            "values (11, 201000, '04', '3', 0, 'D', 0, 0)",
        };
        for (const QString &sql : statements)
            execSql(db(), sql);
        // The key matches the ID_Zq and ID_Wom of the activity rows row() writes, year "04",
        // period "4" and sub-period 0.
        m_key = ReportListKey{11, 201000, QStringLiteral("04"), QStringLiteral("4"), 0};
    }

    // Every row built here belongs to unit 11 in period 04/4 with the same DAT_SKW; przekaz is raw
    // SQL so a caller can pass a quoted value or NULL.
    static QString row(const char *kind, int podtyp, int wersja, int idSpraw, const char *przekaz)
    {
        return QStringLiteral(
                   "insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, WERSJA, "
                   "IDSPRAW, DAT_SKW, PRZEKAZ) values (11, 201000, '04', '4', 0, '%1', %2, %3, %4, "
                   "'2005-01-20 08:30:00', %5)")
            .arg(QString::fromLatin1(kind))
            .arg(podtyp)
            .arg(wersja)
            .arg(idSpraw)
            .arg(QString::fromLatin1(przekaz));
    }

    // Reading the display name from S_TYPSPR keeps the expectations free of the dictionary's
    // wording; an unknown kind gives an empty string.
    QString kindName(const QString &kind)
    {
        SqlQuery q(db(), QStringLiteral("select NAZWAS from S_TYPSPR where TYPSPR = :T"));
        q.setParam(QStringLiteral("T"), kind);
        q.exec();
        return q.next() ? q.string(QStringLiteral("NAZWAS")) : QString();
    }

    // Moves the current record to the row of that kind, which fieldByName then reads.
    static bool locate(MemTable &t, const char *kind)
    {
        return t.locate(QStringLiteral("TYPSPR"), QString::fromLatin1(kind));
    }

    ReportListKey m_key;
};

TEST_P(ReportListTest, ComputedColumnsFromHeaderAndPlan)
{
    ReportList list;
    list.reload(db(), m_key);
    MemTable &t = list.table();
    // Rows come sorted by kind, and the unit-12 and period-3 rows are left out.
    EXPECT_EQ(column(t, "TYPSPR"), QStringList({"BILJ", "BILL", "D", "PRBZ", "RB30", "RB50", "W"}));

    // D points at header 1: open, flag '1' and no send date.
    ASSERT_TRUE(locate(t, "D"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("WersjaSl")).asString(), QStringLiteral("Korekta 2"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("StatusSpraw")).asString(), QStringLiteral("Otwarte"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("Wysylka")).asString(), QStringLiteral("Nie wysłane"));
    EXPECT_TRUE(t.fieldByName(QStringLiteral("DataWysl")).isNull());
    EXPECT_EQ(t.fieldByName(QStringLiteral("PelnaNazwa")).asString(), kindName(QStringLiteral("D")));
    EXPECT_EQ(t.fieldByName(QStringLiteral("LTypSpraw")).asString(), kindName(QStringLiteral("D")));
    EXPECT_EQ(t.fieldByName(QStringLiteral("DAT_SKW")).asDateTime(),
              QDateTime(QDate(2005, 1, 20), QTime(8, 30)));

    // W points at header 2, closed and sent, so its counts, remark and correction flag fill the
    // row.
    ASSERT_TRUE(locate(t, "W"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("StatusSpraw")).asString(), QStringLiteral("Zatwierdzone"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("WersjaSl")).asString(), QStringLiteral("Korekta 1"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("Wysylka")).asString(),
              QStringLiteral("Wysłane")); // PRZEKAZ empty
    EXPECT_EQ(t.fieldByName(QStringLiteral("DataWysl")).asDateTime(),
              QDateTime(QDate(2004, 5, 11), QTime(10, 0)));
    EXPECT_EQ(t.fieldByName(QStringLiteral("CountB")).asInteger(), 3);
    EXPECT_EQ(t.fieldByName(QStringLiteral("CountO")).asInteger(), 4);
    EXPECT_EQ(t.fieldByName(QStringLiteral("CountI")).asInteger(), 5);
    EXPECT_EQ(t.fieldByName(QStringLiteral("bUwaga")).asString(), QStringLiteral("U"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("bDoPopr")).asString(), QStringLiteral("Tak"));

    ASSERT_TRUE(locate(t, "RB30")); // no header: its columns stay empty, the name is still built
    EXPECT_EQ(t.fieldByName(QStringLiteral("PelnaNazwa")).asString(),
              kindName(QStringLiteral("RB30")) + QStringLiteral(" S-750 D-801 R-80101"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("WersjaSl")).asString(), QStringLiteral("Brak"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("StatusSpraw")).asString(), QString());
    EXPECT_TRUE(t.fieldByName(QStringLiteral("CountB")).isNull());

    // PRBZ has version -1; its PRZEKAZ is NULL with no send date.
    ASSERT_TRUE(locate(t, "PRBZ"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("PelnaNazwa")).asString(),
              kindName(QStringLiteral("PRBZ")) + QStringLiteral(" Grupa: A"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("StatusSpraw")).asString(), QStringLiteral("Brak"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("bUwaga")).asString(), QString()); // blanks only
    EXPECT_EQ(t.fieldByName(QStringLiteral("Wysylka")).asString(), QStringLiteral("Nie dotyczy"));

    // RB50 has no header, yet version 0 from its activity row still gives "Pierwotne".
    ASSERT_TRUE(locate(t, "RB50"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("PelnaNazwa")).asString(),
              kindName(QStringLiteral("RB50")) + QStringLiteral(" Część: 2"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("WersjaSl")).asString(), QStringLiteral("Pierwotne"));
}

TEST_P(ReportListTest, TabsFilterTheKinds)
{
    ReportList list;
    list.reload(db(), m_key);
    struct Case
    {
        ReportTab tab;
        const char *unitKind;
        QStringList kinds;
    };
    // Balance shows BILJ or BILL by the unit kind passed in, Dispatch drops BILL for "J", and
    // Management and Other show all seven rows.
    const Case cases[] = {
        {ReportTab::Reports, "J", {"D", "W"}},
        {ReportTab::Rb3x, "J", {"RB30", "RB50"}},
        {ReportTab::PublicDebt, "J", {"PRBZ"}},
        {ReportTab::Dispatch, "J", {"BILJ", "D", "PRBZ", "RB30", "RB50", "W"}},
        {ReportTab::Management, "J", {"BILJ", "BILL", "D", "PRBZ", "RB30", "RB50", "W"}},
        {ReportTab::Balance, "J", {"BILJ"}},
        {ReportTab::Balance, "G", {"BILL"}},
        {ReportTab::Other, "G", {"BILJ", "BILL", "D", "PRBZ", "RB30", "RB50", "W"}},
    };
    // One reload serves every case; setTab starts from all loaded rows each time, as Other after
    // Balance shows all seven again.
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.tab));
        list.setTab(c.tab, QString::fromLatin1(c.unitKind));
        EXPECT_EQ(column(list.table(), "TYPSPR"), c.kinds);
    }
}

TEST_P(ReportListTest, RefreshReadsTheHeadersAnew)
{
    ReportList list;
    list.reload(db(), m_key);
    // The header changes after loading; refresh must reread it without a new key.
    execSql(db(),
            QStringLiteral("update ZqSPRAWOZD set DATAZAK = '2005-02-01', COUNTB = 7 where IDSPRAW = 1"));
    list.refresh(db());
    ASSERT_TRUE(locate(list.table(), "D"));
    EXPECT_EQ(list.table().fieldByName(QStringLiteral("StatusSpraw")).asString(),
              QStringLiteral("Zatwierdzone"));
    EXPECT_EQ(list.table().fieldByName(QStringLiteral("CountB")).asInteger(), 7);

    // Unit 12's only row has no IDSPRAW, so its status stays empty.
    list.reload(db(), ReportListKey{12, 201000, QStringLiteral("04"), QStringLiteral("4"), 0});
    EXPECT_EQ(column(list.table(), "TYPSPR"), QStringList({"D"}));
    EXPECT_EQ(list.table().fieldByName(QStringLiteral("StatusSpraw")).asString(), QString());
}

TEST_P(ReportListTest, AFailureWhileReadingLeavesTheListEmptyAndReadOnly)
{
    ReportList list;
    list.reload(db(), m_key);
    MemTable &t = list.table();
    int posted = 0;
    // The third post fails, midway through filling the table.
    t.hooks().beforePost = [&posted](MemTable &) {
        if (++posted == 3)
            throw std::runtime_error("row refused");
    };
    // The error leaves reload, and the table is left neither editing nor partly filled.
    EXPECT_THROW(list.reload(db(), m_key), std::runtime_error);
    EXPECT_FALSE(t.isEditing());
    EXPECT_TRUE(t.isReadOnly());
    EXPECT_EQ(t.recordCount(), 0);

    t.hooks().beforePost = {};
    // Once the hook is cleared the same table loads all seven rows again.
    list.reload(db(), m_key);
    EXPECT_EQ(t.recordCount(), 7);
}

// Runs each fixture test once per database backend.
PELLAR_ON_BOTH_BACKENDS(ReportListTest);

} // namespace
