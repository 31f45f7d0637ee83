// The plan of reports edited without a window: entries added, refused, marked, confirmed and
// cancelled as the editor's buttons do it, on both back ends.

#include "core/dmSprawZq.h"
#include "registry/NewPeriod.h"
#include "registry/dmSprawPlanZq.h"

#include "RegistryFixture.h"
#include "support/OtherWorkstation.h"

#include <functional>
#include <utility>

using namespace pellar;
using namespace pellar::test;

namespace {

class PlanTest : public RegistryTest
{
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        // m_ready is false when the base fixture has no usable database; each test checks it again
        // and returns, so skipping here leaves nothing half set up.
        if (!m_ready)
            return;
        grant(kRightModifyReports);
        addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("351556080"), QDate(2002, 1, 1));
        // Unit 2 carries type "B", and the session leaves it out of the served units: the first
        // test sees one served record while the session lives and two after it ends.
        addUnit(2, QStringLiteral("Zakład Budżetowy"), QStringLiteral("351556097"), QDate(2002, 1, 1),
                QDate(2080, 12, 31), QStringLiteral("B"));
        // The test's own small dictionaries in place of the shipped ones.
        for (const char *table : {"S_CZESCIB", "S_DDP", "S_RB3XSYMB"})
            execSql(mainDatabase(), QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // Budget part 12 is what BudgetPartAndGroupEntries picks; its CZESCBUDZET '85/12' becomes
        // the draft's VAL1 and its NAZWA shows as CZBNazwa.
        execSql(mainDatabase(),
                QStringLiteral("insert into S_CZESCIB (CZB_ID, CZESCBUDZET, NAZWA) values (12, '85/12', "
                               "'Województwo małopolskie')"));
        // Group '1' is the one setDraftGroup("1") names, shown as PTNazwa "Gminy"; any other group
        // value is missing from this dictionary, which the dictionary-error check relies on.
        execSql(mainDatabase(),
                QStringLiteral("insert into S_DDP (PT, NAZWA, NAZWASKROT) values ('1', 'Gminy', 'Gm')"));
        // Symbols 300 and 310 are the two RB33 symbols the tests use; 300 is the one that replaces
        // classified entries.
        for (const char *symbol : {"300", "310"})
            execSql(mainDatabase(),
                    QStringLiteral("insert into S_RB3XSYMB (TYPSPR, SYMBOL, OPIS) values ('RB33', '%1', "
                                   "'Fundusz')")
                        .arg(QLatin1String(symbol)));
        // Choice 0 of 2004 is the first quarter, matching ROK='04' and KWARTAL='1' in entries()
        // and in the rows reportFor() writes.
        OpenChosenPeriod(PeriodChoice{2004, 0}, false, false, false); // I kwartał 2004
        // The period must already be open here, because constructing the session filters that
        // period's served units and creates the plan module.
        m_session = std::make_unique<PlanEditorSession>();
        ASSERT_TRUE(m_session->ok());
        m(); // the module exists
        // Dialogs raised while opening are dropped so each test compares only the texts its own
        // actions produce.
        m_dialogs->clear();
    }

    void TearDown() override
    {
        // Ending the session first removes the module and lifts the unit filter, as the first test
        // checks, before the base fixture's own tear-down runs.
        m_session.reset();
        RegistryTest::TearDown();
    }

    // PlanModule() is dereferenced without a check, so m() is valid only while m_session holds an
    // open session.
    TdtmSprawPlanZq &m() { return *PlanModule(); }

    // Adds an entry through the buttons, answering the questions in order.
    void add(int tab, const QString &division, const QString &chapter, const QList<Answer> &answers,
             const QString &symbol = {})
    {
        // The tab is chosen first because Add and Accept act on the kind of the tab that is shown.
        m().pgSprawPlanChange(tab);
        // An ASSERT in a void helper returns only from the helper; the calling test goes on and
        // its later expectations report the failure.
        ASSERT_TRUE(m().BtnAddClick());
        // The symbol is set before division and chapter because on the RB33 tab the division field
        // stays disabled until a symbol is chosen.
        if (!symbol.isEmpty())
            m().setDraftSymbol(symbol);
        m().setDraftDivision(division);
        m().setDraftChapter(chapter);
        // Answers are queued only after the draft is filled, so no earlier prompt can take them;
        // an empty list suits cases that are refused before any question is asked.
        for (Answer a : answers)
            m_dialogs->enqueue(a);
        m().btnAcceptClick();
    }

    int entries(const QString &kind, const QString &extra = {})
    {
        // Counts only unit 1's rows for year '04', quarter '1'. The extra text is appended
        // unchanged after the kind, so it must begin with " and ", e.g. " and DZIAL is null".
        return scalar(
            QStringLiteral("select count(*) from ZqSPRAWPLAN where ID_Zq=1 and ROK='04' and KWARTAL='1' "
                           "and TYPSPR=:K") +
                extra,
            {{QStringLiteral("K"), kind}});
    }

    // A planned report and one version with a row, error row and pointer for the entry.
    void reportFor(const QString &kind, int podtyp)
    {
        // The report row uses the plan entry's key as PODTYP and version 0 in the open quarter.
        // That is how the module's removal of an entry finds the report's rows.
        SqlQuery h(mainDatabase(),
                   QStringLiteral("insert into ZqSPRAWOZD (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, "
                                  "PODTYP, WERSJA) values (1, :W, '04', '1', 0, :K, :P, 0)"));
        h.setParam(QStringLiteral("W"), kTestWom);
        h.setParam(QStringLiteral("K"), kind);
        h.setParam(QStringLiteral("P"), podtyp);
        h.exec();
        // The largest IDSPRAW is taken as the row just inserted; this holds because the test
        // inserts alone on this connection.
        const int id = scalar(QStringLiteral("select max(IDSPRAW) from ZqSPRAWOZD"));
        // A ZqSPRAWAKT row pointing at the same IDSPRAW, with the same period, kind and PODTYP as
        // the report.
        SqlQuery p(mainDatabase(),
                   QStringLiteral("insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, "
                                  "PODTYP, WERSJA, IDSPRAW) values (1, :W, '04', '1', 0, :K, :P, 0, :I)"));
        p.setParam(QStringLiteral("W"), kTestWom);
        p.setParam(QStringLiteral("K"), kind);
        p.setParam(QStringLiteral("P"), podtyp);
        p.setParam(QStringLiteral("I"), id);
        p.exec();
        // The data table is named by prefixing the kind, so RB31 writes into ZqRB31 and RB33 into
        // ZqRB33.
        execSql(mainDatabase(),
                QStringLiteral("insert into Zq%1 (IDSPRAW, ID_Zq, ROK, KWARTAL) values (%2, 1, '04', '1')")
                    .arg(kind)
                    .arg(id));
        execSql(mainDatabase(),
                QStringLiteral("insert into ZqBLEDY (IDSPRAW, TYP) values (%1, 'B')").arg(id));
    }

    int reportsOf(int podtyp)
    {
        const QList<std::pair<QString, QVariant>> p{{QStringLiteral("P"), podtyp}};
        // The count covers both the report table and the pointer table, so one report seeded by
        // reportFor() counts 2 and a fully removed one counts 0.
        return scalar(QStringLiteral("select count(*) from ZqSPRAWOZD where PODTYP=:P"), p) +
               scalar(QStringLiteral("select count(*) from ZqSPRAWAKT where PODTYP=:P"), p);
    }

    int keyOf(const QString &kind, const QString &where)
    {
        // Returns PODTYP, the entry's key, which reportFor() and LocateEntry() take. The where
        // text is appended as it stands and should match a single entry.
        return scalar(QStringLiteral("select PODTYP from ZqSPRAWPLAN where TYPSPR=:K and ") + where,
                      {{QStringLiteral("K"), kind}});
    }

    std::unique_ptr<PlanEditorSession> m_session;
};

TEST_P(PlanTest, SessionLimitsTheUnitsToBudgetUnitsAndShowsOnlyKindsDue)
{
    if (!m_ready)
        return;
    // The period's table of served units, filtered by the session; only unit 1 survives the
    // filter.
    MemTable &served = dtmMainZq().period().rxqrZqObs();
    EXPECT_EQ(served.recordCount(), 1); // the balance-only unit is left out
    EXPECT_EQ(dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).asInteger(), 1);
    // With every kind due in the period, every tab of the editor is shown.
    for (int tab = 0; tab < PlanTabCount; ++tab)
        EXPECT_TRUE(TdtmSprawPlanZq::IsTabShown(tab)) << tab;
    // Deleting RBZZ from the kinds due and re-running the query hides that tab alone; RB50's tab
    // stays.
    execSql(mainDatabase(), QStringLiteral("delete from ZqS_TYPOKR where TYPSPR='RBZZ'"));
    dtmMainZq().OpenKindsDueQuery();
    EXPECT_FALSE(TdtmSprawPlanZq::IsTabShown(TabRbZZ));
    EXPECT_TRUE(TdtmSprawPlanZq::IsTabShown(TabRb50));
    // Ending the session lifts the filter, so both units are served again, and the module is
    // released.
    m_session.reset();
    EXPECT_EQ(served.recordCount(), 2);
    EXPECT_EQ(PlanModule(), nullptr);
}

// A table of the given fields with one empty row, standing in for one the program filled.
void redefine(MemTable &table, const QStringList &fields)
{
    // After this the table has exactly the given fields, each a 10-character string, and one
    // posted row with no values.
    table.close();
    table.clearDefinitions();
    for (const QString &f : fields)
        table.addField(f, FieldType::String, 10);
    table.open();
    table.append();
    table.post();
}

TEST_P(PlanTest, SessionThatFailsHalfwayGivesBackWhatItTook)
{
    if (!m_ready)
        return;
    // The fixture's session is ended first so the reference-count baseline and the filter state
    // belong to no session.
    m_session.reset();
    const int stores = ReportStoreRefCount();
    MemTable &served = dtmMainZq().period().rxqrZqObs();
    redefine(served, {QStringLiteral("ID_Zq")}); // the filter finds no unit kind
    // Construction fails partway, and the checks after it require that the store references, the
    // module and the filter are all given back.
    EXPECT_THROW(PlanEditorSession session, MemTableError);
    EXPECT_EQ(ReportStoreRefCount(), stores);
    EXPECT_EQ(PlanModule(), nullptr);
    EXPECT_FALSE(served.isFiltered());
}

TEST_P(PlanTest, ClosingWarnsWhenThePlannedReportsCannotBeCreated)
{
    if (!m_ready)
        return;
    // One Yes answers the add confirmation, so the entry is stored and its report is due when the
    // editor closes.
    add(TabRb30, QStringLiteral("801"), QStringLiteral("80101"), {Answer::Yes});
    // With rxqrParams holding only TYPWOM, creating the planned reports fails on closing, and the
    // error text names IDWOM.
    redefine(dtmMainZq().rxqrParams(), {QStringLiteral("TYPWOM")}); // no local unit to plan for
    m_dialogs->clear();
    // The form still closes; the failure becomes one warning whose text begins with the fixed
    // prefix followed by the error.
    EXPECT_TRUE(m().FormClose());
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages().at(0).kind, MessageKind::Warning);
    EXPECT_TRUE(m_dialogs->texts().at(0).startsWith(
        QStringLiteral("Nie udało się utworzyć wszystkich zaplanowanych sprawozdań: ")));
    EXPECT_TRUE(m_dialogs->texts().at(0).contains(QStringLiteral("IDWOM")));
}

TEST_P(PlanTest, FinancialPlanEntryAddedThenItsDuplicateRefused)
{
    if (!m_ready)
        return;
    add(TabRb30, QStringLiteral("801"), QStringLiteral("80101"), {Answer::Yes});
    EXPECT_EQ(m().mode(), TdtmSprawPlanZq::Mode::Idle);
    EXPECT_EQ(m_dialogs->texts(), QStringList{kPlanConfirmAdd});
    // VAL1 is filled by the module for this kind, and REGON is copied from unit 1's record.
    EXPECT_EQ(text(QStringLiteral("select VAL1 from ZqSPRAWPLAN")), QStringLiteral("100"));
    EXPECT_EQ(text(QStringLiteral("select REGON from ZqSPRAWPLAN")), QStringLiteral("351556080"));
    EXPECT_EQ(m().tblZqSprawPlanRb30().recordCount(), 1);

    m_dialogs->clear();
    // The same division and chapter with no answers queued: the duplicate is found before the
    // confirmation would be asked.
    add(TabRb30, QStringLiteral("801"), QStringLiteral("80101"), {});
    EXPECT_EQ(m_dialogs->texts(), QStringList{kPlanDuplicateEntry});
    // A refused draft stays open so the operator can correct it, and the tab cannot be changed
    // meanwhile.
    EXPECT_EQ(m().mode(), TdtmSprawPlanZq::Mode::Adding); // open for correction
    EXPECT_FALSE(m().pgSprawPlanChanging());
    m().btnCancelClick();
    EXPECT_EQ(m().mode(), TdtmSprawPlanZq::Mode::Idle);
    // Cancelling the refused draft writes nothing; the first entry is still the only RB30 row.
    EXPECT_EQ(entries(QStringLiteral("RB30")), 1);

    // Only a division, or no classification beside an existing entry: refused, still adding.
    for (const auto &[division, chapter] :
         {std::pair{QStringLiteral("801"), QString()}, std::pair{QString(), QString()}}) {
        // Each pass starts from a cleared dialog list and ends with Cancel, so the second case
        // does not see the first one's open draft.
        m_dialogs->clear();
        add(TabRb30, division, chapter, {});
        EXPECT_EQ(m_dialogs->texts(), QStringList{kPlanNeedDivisionChapter});
        EXPECT_EQ(m().mode(), TdtmSprawPlanZq::Mode::Adding);
        m().btnCancelClick();
    }
    EXPECT_EQ(entries(QStringLiteral("RB30")), 1);
}

TEST_P(PlanTest, NegativeEntryThenANormalOneReplacesItOnlyAfterYes)
{
    if (!m_ready)
        return;
    // With no division or chapter and no entry yet, the entry is negative. The first Yes accepts
    // the negative-entry question, and the second confirms the add.
    add(TabRb31, {}, {}, {Answer::Yes, Answer::Yes});
    EXPECT_EQ(m_dialogs->texts(), (QStringList{NegativeEntryQuestion(TabRb31), kPlanConfirmAdd}));
    EXPECT_TRUE(NegativeEntryQuestion(TabRb31).contains(QStringLiteral("sprawozdanie \"Rb 31\" nie będzie")));
    EXPECT_EQ(entries(QStringLiteral("RB31"), QStringLiteral(" and DZIAL is null and ROZDZIAL is null")), 1);
    // The negative entry is the one with no division, and its key ties the seeded report to it.
    const int negative = keyOf(QStringLiteral("RB31"), QStringLiteral("DZIAL is null"));
    reportFor(QStringLiteral("RB31"), negative);

    // No to the removal of the negative report takes the new entry away again.
    m_dialogs->clear();
    // The first Yes confirms the add and the No refuses the removal of the negative report, so the
    // new classified entry is taken away again. The negative entry keeps both rows of its report.
    add(TabRb31, QStringLiteral("801"), QStringLiteral("80104"), {Answer::Yes, Answer::No});
    EXPECT_EQ(m_dialogs->texts(), (QStringList{kPlanConfirmAdd, kPlanReplaceNegativeRb3x}));
    EXPECT_EQ(entries(QStringLiteral("RB31")), 1);
    EXPECT_EQ(reportsOf(negative), 2);

    // Yes removes the negative entry with every version of its report.
    add(TabRb31, QStringLiteral("801"), QStringLiteral("80104"), {Answer::Yes, Answer::Yes});
    // After the second Yes only the classified entry remains, with VAL1 '400'. The negative
    // entry's report, pointer, data row and error row are all removed.
    EXPECT_EQ(entries(QStringLiteral("RB31")), 1);
    EXPECT_EQ(entries(QStringLiteral("RB31"), QStringLiteral(" and ROZDZIAL='80104' and VAL1='400'")), 1);
    EXPECT_EQ(reportsOf(negative), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqRB31")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqBLEDY")), 0);
}

TEST_P(PlanTest, Rb33Symbol300ReplacesTheEntriesWithAClassification)
{
    if (!m_ready)
        return;
    // Two RB33 entries with symbol 310 in different chapters; each takes one Yes for its
    // confirmation.
    add(TabRb33, QStringLiteral("801"), QStringLiteral("80101"), {Answer::Yes}, QStringLiteral("310"));
    add(TabRb33, QStringLiteral("801"), QStringLiteral("80104"), {Answer::Yes}, QStringLiteral("310"));
    ASSERT_EQ(entries(QStringLiteral("RB33")), 2);
    const int first = keyOf(QStringLiteral("RB33"), QStringLiteral("ROZDZIAL='80101'"));
    // Only the first entry gets a report; the second gets just a ZqRB33 data row below.
    reportFor(QStringLiteral("RB33"), first);
    // A data row for the second entry's classification with no report behind it; the replacement
    // by symbol 300 must remove it too.
    execSql(mainDatabase(),
            QStringLiteral("insert into ZqRB33 (ID_Zq, ID_Wom, ROK, KWARTAL, RODZ, DZIAL, ROZDZIAL) "
                           "values (1, %1, '04', '1', '310', '801', '80104')")
                .arg(kTestWom));

    // Division and chapter wait for the symbol.
    m().pgSprawPlanChange(TabRb33);
    // A fresh draft with no symbol yet keeps division and chapter disabled.
    ASSERT_TRUE(m().BtnAddClick());
    EXPECT_FALSE(m().divisionEnabled());
    m().setDraftSymbol(QStringLiteral("300"));
    EXPECT_TRUE(m().divisionEnabled());
    m_dialogs->clear();
    // Three answers, in the order asked: the negative-entry question, because division and chapter
    // are left empty, then the add confirmation, then the replacement by symbol 300.
    for (Answer a : {Answer::Yes, Answer::Yes, Answer::Yes})
        m_dialogs->enqueue(a);
    m().btnAcceptClick();
    EXPECT_EQ(m_dialogs->texts(),
              (QStringList{NegativeEntryQuestion(TabRb33), kPlanConfirmAdd, kPlanReplace300}));
    // Both 310 entries are replaced by the single 300 entry; the first one's report rows and every
    // ZqRB33 row are gone.
    EXPECT_EQ(entries(QStringLiteral("RB33")), 1);
    EXPECT_EQ(text(QStringLiteral("select VAL1 from ZqSPRAWPLAN where TYPSPR='RB33'")),
              QStringLiteral("300"));
    EXPECT_EQ(reportsOf(first), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqRB33")), 0);
}

TEST_P(PlanTest, MarkedEntryBlocksClosingUntilCancelledOrConfirmed)
{
    if (!m_ready)
        return;
    add(TabRb30, QStringLiteral("801"), QStringLiteral("80101"), {Answer::Yes});
    add(TabRb30, QStringLiteral("801"), QStringLiteral("80104"), {Answer::Yes});
    const int key = keyOf(QStringLiteral("RB30"), QStringLiteral("ROZDZIAL='80104'"));
    // LocateEntry moves the RB30 table to the entry with that key, which is the row Delete acts
    // on.
    ASSERT_TRUE(m().LocateEntry(key));
    // Delete only marks the entry with TYMCZ 'T' and enters Marked mode; nothing is deleted until
    // Accept is confirmed.
    ASSERT_TRUE(m().btnDeleteClick());
    EXPECT_EQ(m().mode(), TdtmSprawPlanZq::Mode::Marked);
    // Add is refused while an entry is marked.
    EXPECT_FALSE(m().BtnAddClick());
    EXPECT_EQ(m().tblZqSprawPlanRb30().fieldByName(QStringLiteral("TYMCZ")).asString(), QStringLiteral("T"));

    m_dialogs->clear();
    // Closing is refused with one message while an entry is marked. The planned reports of both
    // entries are still created, each as a WERSJA -1 pointer row.
    EXPECT_FALSE(m().FormClose());
    EXPECT_EQ(m_dialogs->texts(), QStringList{kPlanFinishBeforeClose});
    // Closing planned the reports of both entries all the same.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWAKT where TYPSPR='RB30' and WERSJA=-1")), 2);

    // Cancel takes the mark off without a question.
    m().btnCancelClick();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWPLAN where TYMCZ='T'")), 0);

    // No to the confirmation clears the mark; Yes deletes the entry and its reports.
    ASSERT_TRUE(m().LocateEntry(key));
    ASSERT_TRUE(m().btnDeleteClick());
    // No to the deletion question also takes the mark off and keeps both entries.
    m_dialogs->enqueue(Answer::No);
    m().btnAcceptClick();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqSPRAWPLAN where TYMCZ='T'")), 0);
    EXPECT_EQ(entries(QStringLiteral("RB30")), 2);
    ASSERT_TRUE(m().LocateEntry(key));
    ASSERT_TRUE(m().btnDeleteClick());
    // Yes deletes the marked entry and its report rows and returns the editor to Idle.
    m_dialogs->enqueue(Answer::Yes);
    m().btnAcceptClick();
    EXPECT_EQ(entries(QStringLiteral("RB30")), 1);
    EXPECT_EQ(reportsOf(key), 0);
    EXPECT_EQ(m().mode(), TdtmSprawPlanZq::Mode::Idle);
    m_dialogs->clear();
    // With nothing marked and no draft, closing succeeds without any message.
    EXPECT_TRUE(m().FormClose());
    EXPECT_TRUE(m_dialogs->texts().isEmpty());
}

TEST_P(PlanTest, BudgetPartAndGroupEntries)
{
    if (!m_ready)
        return;
    m().pgSprawPlanChange(TabRb50);
    ASSERT_TRUE(m().BtnAddClick());
    // Choosing part 12 fills VAL1 with the dictionary's '85/12', while the stored VAL3 keeps the
    // part's id, 12.
    m().setDraftBudgetPart(12);
    EXPECT_EQ(m().draft().VAL1, QStringLiteral("85/12"));
    m_dialogs->enqueue(Answer::Yes);
    m().btnAcceptClick();
    EXPECT_EQ(text(QStringLiteral("select VAL3 from ZqSPRAWPLAN where TYPSPR='RB50'")), QStringLiteral("12"));
    EXPECT_EQ(m().tblZqSprawPlanRb50().fieldByName(QStringLiteral("CZBNazwa")).asString(),
              QStringLiteral("Województwo małopolskie"));

    // Without a part beside an existing entry: refused.
    m_dialogs->clear();
    // A second RB50 draft with no part, beside the existing entry, is refused with the
    // need-budget-part message.
    ASSERT_TRUE(m().BtnAddClick());
    m().btnAcceptClick();
    EXPECT_EQ(m_dialogs->texts(), QStringList{kPlanNeedBudgetPart});
    m().btnCancelClick();

    // A negative public-debt entry, then a group: the negative one goes after Yes.
    m().pgSprawPlanChange(TabPRBN);
    m_dialogs->clear();
    // An empty PRBN draft is a negative entry: one Yes for the negative question and one for the
    // confirmation.
    ASSERT_TRUE(m().BtnAddClick());
    m_dialogs->enqueue(Answer::Yes);
    m_dialogs->enqueue(Answer::Yes);
    m().btnAcceptClick();
    EXPECT_EQ(m_dialogs->texts(), (QStringList{NegativeEntryQuestion(TabPRBN), kPlanConfirmAdd}));
    EXPECT_TRUE(NegativeEntryQuestion(TabPRBN).contains(QStringLiteral("bez określonej grupy jednostek")));
    ASSERT_TRUE(m().BtnAddClick());
    // Group '1' is in S_DDP. The two Yes answers confirm the add and then replace the negative
    // entry, leaving one PRBN row.
    m().setDraftGroup(QStringLiteral("1"));
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::Yes);
    m_dialogs->enqueue(Answer::Yes);
    m().btnAcceptClick();
    EXPECT_EQ(m_dialogs->texts(), (QStringList{kPlanConfirmAdd, kPlanReplaceNegative}));
    EXPECT_EQ(entries(QStringLiteral("PRBN")), 1);
    EXPECT_EQ(m().tblZqSprawPlanRbBP().fieldByName(QStringLiteral("PTNazwa")).asString(),
              QStringLiteral("Gminy"));

    // An entry whose group is missing from the dictionary is named in a message when read.
    execSql(mainDatabase(), QStringLiteral("update ZqSPRAWPLAN set VAL1='9' where TYPSPR='PRBN'"));
    m_dialogs->clear();
    m().Refresh();
    EXPECT_EQ(m_dialogs->texts(), QStringList{kPlanDictionaryError});
}

// Two workstations editing the plan of one unit: marking, unmarking or removing an entry that the
// other one changed or removed after it was read writes nothing and names who changed it and when.
TEST_P(PlanTest, AnEntryChangedOrRemovedElsewhereIsNeitherMarkedNorRemoved)
{
    if (!m_ready)
        return;
    add(TabRb30, QStringLiteral("801"), QStringLiteral("80101"), {Answer::Yes});
    const int key = keyOf(QStringLiteral("RB30"), QStringLiteral("ROZDZIAL='80101'"));
    // Reads one column of the entry as stored, whatever either module currently shows.
    const auto stored = [&](const char *column) {
        return text(
            QStringLiteral("select %1 from ZqSPRAWPLAN where PODTYP=%2").arg(QLatin1String(column)).arg(key));
    };
    // Adding records the active operator and a timestamp on the entry; these are what the conflict
    // messages report.
    EXPECT_EQ(stored("OPERATOR"), QStringLiteral("ADM"));
    EXPECT_NE(stored("TSTAMP"), QString());

    // The other workstation: its own plan module on its own connection to the same database.
    const QString connection = QStringLiteral("PLAN_B");
    // OtherConnection opens a second connection named PLAN_B to the same database, and b is bound
    // to it before it first reads.
    const OtherConnection other(connection);
    ASSERT_TRUE(other.isOpen());
    auto b = std::make_unique<TdtmSprawPlanZq>();
    b->setConnection(connection);
    b->Refresh();
    ASSERT_TRUE(b->LocateEntry(key));
    // Runs the action with KOWA as the active operator for its scope only, so B's writes carry
    // KOWA and A's carry ADM.
    const auto asB = [&](const std::function<void()> &action) {
        ScopedActiveUser kowa(QStringLiteral("KOWA"));
        action();
    };

    // A marks the entry; B, still showing it unmarked, cannot mark it. "Nie" keeps B's view.
    ASSERT_TRUE(m().LocateEntry(key));
    // A's mark changes the stored row after B read it, so B's view is now stale.
    ASSERT_TRUE(m().btnDeleteClick());
    m_dialogs->clear();
    // Answers B's question about reading anew: No keeps B's stale view.
    m_dialogs->enqueue(Answer::No);
    // B's mark is refused, and the message names ADM. B stays Idle, the stored operator is
    // unchanged and B's view still shows no mark.
    asB([&] { EXPECT_FALSE(b->btnDeleteClick()); });
    ASSERT_EQ(m_dialogs->texts().size(), 1);
    EXPECT_TRUE(m_dialogs->texts().at(0).contains(QStringLiteral("zmienione przez użytkownika ADM")))
        << m_dialogs->texts().at(0).toStdString();
    EXPECT_EQ(b->mode(), TdtmSprawPlanZq::Mode::Idle);
    EXPECT_EQ(stored("OPERATOR"), QStringLiteral("ADM"));
    EXPECT_EQ(b->tblZqSprawPlanRb30().fieldByName(QStringLiteral("TYMCZ")).asString(), QString());

    // "Tak" reads the entries anew; B then marks it too, and A's confirmed removal is refused.
    m_dialogs->enqueue(Answer::Yes);
    asB([&] { EXPECT_FALSE(b->btnDeleteClick()); });
    ASSERT_TRUE(b->LocateEntry(key));
    EXPECT_EQ(b->tblZqSprawPlanRb30().fieldByName(QStringLiteral("TYMCZ")).asString(), QStringLiteral("T"));
    // From the fresh view B's mark succeeds and records KOWA as the operator, which makes A's view
    // stale.
    asB([&] { ASSERT_TRUE(b->btnDeleteClick()); });
    EXPECT_EQ(stored("OPERATOR"), QStringLiteral("KOWA"));
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::Yes); // remove the entry
    m_dialogs->enqueue(Answer::Yes); // read anew
    // A's confirmed removal is refused because KOWA changed the entry; the second Yes answers the
    // reread question. The entry stays and A returns to Idle.
    m().btnAcceptClick();
    ASSERT_EQ(m_dialogs->texts().size(), 2);
    EXPECT_TRUE(m_dialogs->texts().at(1).contains(QStringLiteral("zmienione przez użytkownika KOWA")))
        << m_dialogs->texts().at(1).toStdString();
    EXPECT_EQ(entries(QStringLiteral("RB30")), 1);
    EXPECT_EQ(m().mode(), TdtmSprawPlanZq::Mode::Idle);

    // B removes it; A, whose view still shows it marked, cannot take the mark off a removed entry.
    m_dialogs->enqueue(Answer::Yes);
    // B's own marked entry is removed after its Yes.
    asB([&] { b->btnAcceptClick(); });
    EXPECT_EQ(entries(QStringLiteral("RB30")), 0);
    // A has not read anew, so its view still holds the removed entry and can be positioned on it.
    ASSERT_TRUE(m().LocateEntry(key));
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::Yes);
    // Cancelling A's mark finds the entry gone and says it was removed on another workstation. The
    // Yes reads anew, which empties A's view.
    m().btnCancelClick();
    ASSERT_EQ(m_dialogs->texts().size(), 1);
    EXPECT_TRUE(m_dialogs->texts().at(0).contains(QStringLiteral("usunięte na innym stanowisku")))
        << m_dialogs->texts().at(0).toStdString();
    EXPECT_EQ(m().tblZqSprawPlanRb30().recordCount(), 0);
    b.reset();
}

// Two workstations create the same entry, each confirming before the other's "Tak": the second
// "Tak" adds nothing and is told as when it confirms after the first one has stored it.
TEST_P(PlanTest, TheSameEntryConfirmedOnTwoWorkstationsIsStoredOnce)
{
    if (!m_ready)
        return;
    const QString connection = QStringLiteral("PLAN_B");
    const OtherConnection other(connection);
    ASSERT_TRUE(other.isOpen());

    struct Case
    {
        const char *name;
        int tab;
        QString kind;
        std::function<void(TdtmSprawPlanZq &)> draft;
    };
    // Two kinds whose duplicate is judged differently: by division and chapter for RB30, by budget
    // part for RB50.
    const Case cases[] = {
        {"Rb-30 with a division and chapter", TabRb30, QStringLiteral("RB30"),
         [](TdtmSprawPlanZq &p) {
             p.setDraftDivision(QStringLiteral("801"));
             p.setDraftChapter(QStringLiteral("80101"));
         }},
        {"Rb-50 with a budget part", TabRb50, QStringLiteral("RB50"),
         [](TdtmSprawPlanZq &p) { p.setDraftBudgetPart(12); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh B module per case, reading the plan through PLAN_B before either draft is
        // filled.
        auto b = std::make_unique<TdtmSprawPlanZq>();
        b->setConnection(connection);
        b->Refresh();
        // Both modules hold an open draft with the same classification, so neither sees the
        // other's entry before accepting.
        for (TdtmSprawPlanZq *p : {&m(), b.get()}) {
            p->pgSprawPlanChange(c.tab);
            ASSERT_TRUE(p->BtnAddClick());
            c.draft(*p);
        }
        m_dialogs->clear();
        m_dialogs->enqueue(Answer::Yes); // A's "Tak"
        m_dialogs->enqueue(Answer::Yes); // then B's
        {
            ScopedActiveUser kowa(QStringLiteral("KOWA"));
            // The wrapper watches for the add confirmation. While B's confirmation is shown, it
            // runs A's accept as ADM. A's confirmation takes the first queued Yes and stores the
            // entry, so B's Yes then meets a stored duplicate.
            std::unique_ptr<DialogService> scripted = setDialogService(
                std::make_unique<WhileShown>(*m_dialogs, QStringLiteral("plan.confirmAdd"), [&] {
                    ScopedActiveUser adm(QStringLiteral("ADM"));
                    m().btnAcceptClick();
                }));
            b->btnAcceptClick();
            // The service returned when the wrapper was installed is put back, so later dialogs
            // are served by m_dialogs directly.
            setDialogService(std::move(scripted));
        }
        // Only A's row is stored, under ADM. The expected texts are both confirmations followed by
        // B's duplicate refusal.
        EXPECT_EQ(entries(c.kind), 1);
        EXPECT_EQ(text(QStringLiteral("select OPERATOR from ZqSPRAWPLAN where TYPSPR=:K"),
                       {{QStringLiteral("K"), c.kind}}),
                  QStringLiteral("ADM"));
        EXPECT_EQ(m_dialogs->texts(), (QStringList{kPlanConfirmAdd, kPlanConfirmAdd, kPlanDuplicateEntry}));
        EXPECT_EQ(m().mode(), TdtmSprawPlanZq::Mode::Idle);
        // B's refused draft stays open, as when the duplicate is found before the confirmation,
        // and must be cancelled before B is released.
        EXPECT_EQ(b->mode(), TdtmSprawPlanZq::Mode::Adding); // open for correction, as after the first check
        b->btnCancelClick();
        b.reset();
    }
}

PELLAR_ON_BOTH_BACKENDS(PlanTest);

} // namespace
