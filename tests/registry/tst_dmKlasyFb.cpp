/*
 * Checks TdtmKlasyFb, a module for classification dictionaries. The static helpers for date
 * overlap, quarter boundaries, quarter and year of a date, and flag text are tested directly
 * without a database. A fixture seeds chapter 80101 with two adjoining history rows, builds the
 * module, puts it on section 801 and refreshes the chapters. Later tests post chapters through
 * Append, field setting and Post, and check the refusal texts and stored history numbers. They
 * also cover running out of history numbers and the GPW flag letters of paragraphs, and paragraph
 * groups that are edited in memory, then saved and deleted.
 */
#include "platform/data/Transaction.h"
#include "registry/dmKlasyFb.h"

#include "RegistryFixture.h"

using namespace pellar;
using namespace pellar::test;

namespace {

TEST(ClassificationDates, OverlapQuartersAndFlags)
{
    struct Case
    {
        QDate a1, b1, a2, b2;
        bool overlap;
    };
    const Case cases[] = {
        {{2001, 1, 1}, {2003, 12, 31}, {2003, 12, 31}, {2004, 6, 30}, true}, // a shared boundary day
        {{2004, 1, 1}, {2080, 12, 31}, {2003, 12, 31}, {2004, 6, 30}, true},
        {{2004, 1, 1}, {2080, 12, 31}, {2081, 1, 1}, {2081, 12, 31}, false},
        {{2004, 1, 1}, {2004, 12, 31}, {2003, 1, 1}, {2005, 12, 31}, true}, // the second holds the first
        {{2001, 1, 1}, {2003, 12, 31}, {2004, 1, 1}, {2004, 3, 31}, false},
    };
    // The second date range is printed on failure to tell the cases apart.
    for (const Case &c : cases)
        EXPECT_EQ(TdtmKlasyFb::DatesOverlap(c.a1, c.b1, c.a2, c.b2), c.overlap)
            << c.a2.toString(Qt::ISODate).toStdString();

    // Year and quarter are passed as strings. Quarter 2 starts on 1 April.
    EXPECT_EQ(TdtmKlasyFb::QuarterFirstDay(QStringLiteral("2004"), QStringLiteral("2")), QDate(2004, 4, 1));
    EXPECT_EQ(TdtmKlasyFb::QuarterLastDay(QStringLiteral("2080"), QStringLiteral("4")), QDate(2080, 12, 31));
    EXPECT_EQ(TdtmKlasyFb::QuarterLastDay(QStringLiteral("2005"), QStringLiteral("1")), QDate(2005, 3, 31));
    // QuarterOfDate and YearOfDate give strings. The last day of June still falls in quarter "2".
    EXPECT_EQ(TdtmKlasyFb::QuarterOfDate(QDate(2004, 6, 30)), QStringLiteral("2"));
    EXPECT_EQ(TdtmKlasyFb::YearOfDate(QDate(2004, 6, 30)), QStringLiteral("2004"));
    // Always G, P, W, Z, M, S, whatever was ticked first.
    EXPECT_EQ(TdtmKlasyFb::FlagsText(true, false, false, false, true, true), QStringLiteral("GMS"));
    EXPECT_EQ(TdtmKlasyFb::FlagsText(false, true, true, true, false, false), QStringLiteral("PWZ"));
    // With nothing ticked, the result is an empty string.
    EXPECT_EQ(TdtmKlasyFb::FlagsText(false, false, false, false, false, false), QString());
}

class ClassificationModuleTest : public RegistryTest
{
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        if (!m_ready)
            return;
        // Chapter 80101 with two history rows, as an operator may have split it.
        execSql(mainDatabase(), QStringLiteral("delete from S_ROZDZ where ROZDZIAL='80101'"));
        // The two rows meet between 2003-12-31 and 2004-01-01 without overlapping. These are the
        // boundaries the overlap cases below test against.
        for (const auto &[hist, from, to] :
             {std::tuple{0, "2001-01-01", "2003-12-31"}, std::tuple{1, "2004-01-01", "2080-12-31"}})
            execSql(mainDatabase(),
                    QStringLiteral("insert into S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) "
                                   "values ('801', '80101', %1, 'Szkoły podstawowe', '%2', '%3')")
                        .arg(hist)
                        .arg(QLatin1String(from), QLatin1String(to)));
        // The module is built after seeding, so it reads these rows. Locating section 801 before
        // RefreshChapters makes the chapter table show that section's chapters.
        m_module = std::make_unique<TdtmKlasyFb>();
        ASSERT_TRUE(m_module->TblDzialy().locate(QStringLiteral("DZIAL"), QStringLiteral("801")));
        m_module->RefreshChapters();
    }
    void TearDown() override
    {
        // The module is released before the base fixture tears down its database.
        m_module.reset();
        RegistryTest::TearDown();
    }

    // Appends a chapter with the given dates, sets its code and name, and posts it.
    bool postChapter(const QString &code, const QDate &from, const QDate &to)
    {
        m_module->Append(KlasTable::Chapters, from, to);
        MemTable &t = m_module->TblRozdz();
        t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(code);
        t.fieldByName(QStringLiteral("NAZWA")).setValue(QStringLiteral("Nowy"));
        const bool posted = m_module->Post(KlasTable::Chapters);
        // A refused Post can leave the new row in edit. Cancelling it makes the next case start
        // from a table that is not editing.
        if (!posted && t.isEditing())
            m_module->Cancel(KlasTable::Chapters);
        return posted;
    }

    std::unique_ptr<TdtmKlasyFb> m_module;
};

TEST_P(ClassificationModuleTest, ChapterChecks)
{
    if (!m_ready)
        return;
    struct Case
    {
        const char *code;
        QDate from, to;
        const char *refusal; // empty: stored
    };
    // The cases refuse in turn a short code, a non-digit, a foreign section prefix, reversed
    // dates, a range sharing 2003-12-31 with HIST 0, and an open end. Two valid chapters follow,
    // and both are stored.
    const Case cases[] = {
        {"8010", {2004, 1, 1}, {2004, 12, 31}, "Poprawny identyfikator rozdziału składa się z pięciu cyfr!"},
        {"801a1", {2004, 1, 1}, {2004, 12, 31}, "Identyfikator rozdziału może składać się wyłącznie z cyfr!"},
        {"85201",
         {2004, 1, 1},
         {2004, 12, 31},
         "Identyfikator rozdziału musi zaczynać się od numeru działu 801!"},
        {"80199", {2004, 12, 31}, {2004, 1, 1}, "Bląd zakresu daty początkowej i daty końcowej!"},
        {"80101",
         {2003, 12, 31},
         {2004, 6, 30},
         "Różne wpisy dla tego samego rozdziału nie mogą mieć tego pokrywających się okresów obowiązywania!"},
        {"80101",
         {2003, 1, 1},
         {}, // no end: open to 2080-12-31
         "Różne wpisy dla tego samego rozdziału nie mogą mieć tego pokrywających się okresów obowiązywania!"},
        {"80101", {2081, 1, 1}, {2081, 12, 31}, ""},
        {"80198", {2004, 4, 1}, {2080, 12, 31}, ""},
    };
    for (const Case &c : cases) {
        m_dialogs->clear();
        const bool posted = postChapter(QLatin1String(c.code), c.from, c.to);
        // An empty refusal string means the case must post and show no dialog at all.
        EXPECT_EQ(posted, QByteArray(c.refusal).isEmpty()) << c.code;
        EXPECT_EQ(m_dialogs->texts(),
                  QByteArray(c.refusal).isEmpty() ? QStringList() : QStringList{QString::fromUtf8(c.refusal)})
            << c.code;
    }
    // The new row of chapter 80101 takes HIST 2, the first number not used by 0 and 1.
    EXPECT_EQ(scalar(QStringLiteral("select HIST from S_ROZDZ where ROZDZIAL='80101' and DPOCZ=:D"),
                     {{QStringLiteral("D"), QDate(2081, 1, 1)}}),
              2); // the first free history number
    // Only the date part of the stored text is compared, which shows the start date was kept as
    // given.
    EXPECT_EQ(text(QStringLiteral("select DPOCZ from S_ROZDZ where ROZDZIAL='80198'")).left(10),
              QStringLiteral("2004-04-01"));

    // Editing a row with its own dates unchanged passes the overlap test.
    ASSERT_TRUE(m_module->TblRozdz().locate(QStringLiteral("ROZDZIAL;HIST"), {QStringLiteral("80101"), 1}));
    m_module->Edit(KlasTable::Chapters);
    m_module->TblRozdz()
        .fieldByName(QStringLiteral("NAZWA"))
        .setValue(QStringLiteral("Szkoły podstawowe (nowe)"));
    m_dialogs->clear();
    EXPECT_TRUE(m_module->Post(KlasTable::Chapters));
    EXPECT_TRUE(m_dialogs->texts().isEmpty());
    EXPECT_EQ(text(QStringLiteral("select NAZWA from S_ROZDZ where ROZDZIAL='80101' and HIST=1")),
              QStringLiteral("Szkoły podstawowe (nowe)"));
}

TEST_P(ClassificationModuleTest, HistoryRetryAndParagraphFlags)
{
    if (!m_ready)
        return;
    // Paragraph 750 with the history numbers 0..19 taken by rows far in the past.
    execSql(mainDatabase(), QStringLiteral("delete from S_PARW where PAR='750'"));
    // HIST 0 to 19 each cover one year from 1950 to 1969, so none of them overlaps the years added
    // below.
    for (int h = 0; h < 20; ++h)
        execSql(mainDatabase(), QStringLiteral("insert into S_PARW (PAR, HIST, NAZWA, DPOCZ, DKON) values "
                                               "('750', %1, 'Stary', '%2-01-01', '%2-12-31')")
                                    .arg(h)
                                    .arg(1950 + h));
    // The old module is destroyed before the new one is built. Plain assignment from make_unique
    // would construct the new module first. The new module reads the seeded rows.
    delete m_module.release();
    m_module = std::make_unique<TdtmKlasyFb>();

    // Appends an expenditure paragraph 750 for one whole year, ticks the G, M and S flags in
    // TblParWR and returns what Post gives.
    auto add = [&](int year, bool g, bool m, bool s) {
        m_module->Append(KlasTable::Expenditure, QDate(year, 1, 1), QDate(year, 12, 31));
        MemTable &t = m_module->TblParW();
        t.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("750"));
        t.fieldByName(QStringLiteral("NAZWA")).setValue(QStringLiteral("Nowy"));
        MemTable &f = m_module->TblParWR();
        f.edit();
        f.fieldByName(QStringLiteral("IsS")).setValue(s);
        f.fieldByName(QStringLiteral("IsM")).setValue(m);
        f.fieldByName(QStringLiteral("IsG")).setValue(g);
        f.post();
        return m_module->Post(KlasTable::Expenditure);
    };
    m_dialogs->clear();
    // The addition takes HIST 20, the first free number, and stores its ticks as GMS.
    ASSERT_TRUE(add(2004, true, true, true))
        << m_dialogs->texts().join(QLatin1Char('|')).toStdString(); // takes 20
    EXPECT_EQ(text(QStringLiteral("select GPW from S_PARW where PAR='750' and HIST=20")),
              QStringLiteral("GMS"));
    // The next addition is refused with kHistoryExhausted as the only dialog.
    EXPECT_FALSE(add(2005, false, false, true));
    EXPECT_EQ(m_dialogs->texts(), QStringList{kHistoryExhausted});
    EXPECT_FALSE(m_module->isEditing(KlasTable::Expenditure)); // the insertion is cancelled
    // The refused insertion is not left in edit, and the count stays at the 20 seeded rows plus
    // the one added.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_PARW where PAR='750'")), 21);

    // A stored GPW of S then G loads the flags G and S; a row change, not an edit, reloads them.
    execSql(mainDatabase(), QStringLiteral("update S_PARW set GPW='SG' where PAR='750' and HIST=20"));
    delete m_module.release();
    m_module = std::make_unique<TdtmKlasyFb>();
    // After the row is located, LoadFlags is called explicitly to fill TblParWR from that row's
    // GPW.
    ASSERT_TRUE(m_module->TblParW().locate(QStringLiteral("PAR;HIST"), {QStringLiteral("750"), 20}));
    m_module->LoadFlags(KlasTable::Expenditure);
    MemTable &f = m_module->TblParWR();
    EXPECT_TRUE(f.fieldByName(QStringLiteral("IsG")).asBoolean());
    EXPECT_TRUE(f.fieldByName(QStringLiteral("IsS")).asBoolean());
    EXPECT_FALSE(f.fieldByName(QStringLiteral("IsM")).asBoolean());
    // Ticking P while in edit and then changing the name must not reload the ticks from the stored
    // GPW.
    m_module->Edit(KlasTable::Expenditure);
    f.edit();
    f.fieldByName(QStringLiteral("IsP")).setValue(true);
    f.post();
    m_module->TblParW().fieldByName(QStringLiteral("NAZWA")).setValue(QStringLiteral("Zmieniony"));
    EXPECT_TRUE(f.fieldByName(QStringLiteral("IsP")).asBoolean()); // the tick survives the field edit
    ASSERT_TRUE(m_module->Post(KlasTable::Expenditure));
    // The ticks are written back in the fixed order, so G, P and S give "GPS".
    EXPECT_EQ(text(QStringLiteral("select GPW from S_PARW where PAR='750' and HIST=20")),
              QStringLiteral("GPS"));
}

TEST_P(ClassificationModuleTest, ParagraphGroupsSaveAndDeleteInOneGo)
{
    if (!m_ready)
        return;
    // A new group returns an id greater than zero.
    const int group = m_module->AddParagraphGroup(QStringLiteral("Oświata"), QStringLiteral("W"), QString());
    ASSERT_GT(group, 0);
    // Paragraph 401 joins the group directly in the database, so loading the group paragraphs
    // lists it as the only member.
    execSql(mainDatabase(), QStringLiteral("update S_PARW set ID_GrpPar=%1 where PAR='401'").arg(group));
    m_module->LoadAllParagraphs();
    m_module->LoadGroupParagraphs();
    EXPECT_EQ(m_module->MemPar().recordCount(), 1);
    ASSERT_TRUE(m_module->MemParAll().locate(QStringLiteral("PAR"), QStringLiteral("411")));
    m_module->AddParagraphToGroup();
    // Adding a paragraph to the group moves it out of MemParAll.
    EXPECT_FALSE(m_module->MemParAll().locate(QStringLiteral("PAR"), QStringLiteral("411"))); // left the list
    // Removed and added again before the save: it stays a member.
    ASSERT_TRUE(m_module->MemPar().locate(QStringLiteral("PAR"), QStringLiteral("411")));
    m_module->RemoveParagraphFromGroup();
    ASSERT_TRUE(m_module->MemParAll().locate(QStringLiteral("PAR"), QStringLiteral("411")));
    m_module->AddParagraphToGroup();
    ASSERT_TRUE(m_module->MemPar().locate(QStringLiteral("PAR"), QStringLiteral("401")));
    // Removing 401 before the save must take it out of the group in the database too.
    m_module->RemoveParagraphFromGroup();
    // The save writes the membership held in memory: only 411 remains in the group.
    m_module->SaveGroupParagraphs();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_PARW where ID_GrpPar=%1").arg(group)), 1);
    EXPECT_EQ(text(QStringLiteral("select PAR from S_PARW where ID_GrpPar=%1").arg(group)),
              QStringLiteral("411"));

    // With the group filter on, TblParW shows only the group's one paragraph.
    m_module->SetGroupFilter(true);
    EXPECT_EQ(m_module->TblParW().recordCount(), 1);
    // Deleting the group clears every paragraph's ID_GrpPar and removes the group row. No
    // transaction may remain open afterwards.
    m_module->DeleteParagraphGroup();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_PARW where ID_GrpPar is not null")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from S_GRPPAR")), 0);
    EXPECT_FALSE(Transaction::isActive(mainDatabase()));
}

// Runs the module tests once per back end. The static date tests above are a plain TEST and run
// once.
PELLAR_ON_BOTH_BACKENDS(ClassificationModuleTest);

} // namespace
