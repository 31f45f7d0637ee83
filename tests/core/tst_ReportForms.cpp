// The report-form services without a window: opening and releasing a form's modules, the
// services of the report in work (verification outcome, approval, correction), the print
// variables, the classification checks and the small helpers of the input module.

#include "ReportFormFixture.h"

#include "core/Adresat.h"
#include "core/ClassificationChecks.h"
#include "core/FieldNavigation.h"
#include "core/RecountRules.h"
#include "platform/report/ReportEngine.h"
#include "shell/UserRights.h"
#include "support/OtherWorkstation.h"

#include <QFile>
#include <QTemporaryDir>

using namespace pellar;
using namespace pellar::test;

namespace {

// Short alias for the income kind, passed to every store call, opening and header reload that
// names the kind of the report in work.
const QString kD = kIncome;

using ReportFormServicesTest = ReportFormTest;

// The income report's store of a second workstation on the same database.
std::unique_ptr<TdtmSprawZq_DW> secondWorkstation(TestDatabase &database)
{
    // A connection name apart from the fixture's own, so the second store reads and writes through
    // a connection of its own on the same database, the way another workstation would.
    const QString second = QStringLiteral("WORKSTATION_B");
    // The connection must be opened on the test database before the store is pointed at it by
    // name.
    database.open(second);
    auto b = std::make_unique<TdtmSprawZq_DW>();
    b->setReportConnection(second);
    // The caller owns the store; the tests reset it before the fixture tears the database down.
    return b;
}

// --- opening and release ---------------------------------------------------------------------------------

TEST_P(ReportFormServicesTest, EveryKindOpensAndClosesWithNothingLeftHeld)
{
    // Seventeen kinds, each opened both read-only and for modification; F is the only one expected
    // to open without a store.
    const QStringList kinds{"D",    "W",    "Z",    "N",    "P",    "U",    "RB30", "RB31", "RB32",
                            "RB33", "RB50", "RBZZ", "PRBN", "PRBZ", "BILJ", "BILL", "F"};
    for (const QString &kind : kinds) {
        // Both modes take the same path through opening and release, so a module held by only one
        // of them would show up here.
        for (bool mayModify : {false, true}) {
            SCOPED_TRACE(kind.toStdString() + (mayModify ? " modify" : " read-only"));
            {
                // Scoped in its own block so the opening's destructor has run before the check
                // that nothing is still held.
                ReportOpening opening;
                opening.open(mayModify, kind, 0); // the question is answered No
                // The modules exist even though the start of a new report was declined, so the
                // opening creates them before asking.
                EXPECT_TRUE(opening.modules().input);
                EXPECT_TRUE(opening.modules().print);
                EXPECT_TRUE(opening.modules().validation);
                // Every kind but F has a report store, so this expects true for sixteen kinds and
                // false for F.
                EXPECT_EQ(opening.modules().store, kind != QLatin1String("F"));
                // While the opening lives, the global accessors of the input, print and validation
                // modules all return them.
                EXPECT_TRUE(dtmInpZq() && dtmDrukZq() && DataModule1Zq());
            }
            // Leaving the block released every module and store the opening took.
            EXPECT_TRUE(nothingHeld());
        }
    }
    // A form that ends through an exception gives everything back as well.
    EXPECT_THROW(
        OpenReportForm(QStringLiteral("F"), false, 0, [](bool) { throw std::runtime_error("form failed"); }),
        std::runtime_error);
    // The exception thrown by the form body passes out of OpenReportForm unchanged, and the
    // release still happened on the way out.
    EXPECT_TRUE(nothingHeld());
}

// Modules are counted by holder: a form's release drops only its own hold.
TEST_P(ReportFormServicesTest, ClosingAFormLeavesModulesOfOtherHoldersAlive)
{
    // The import holds the validation module and the store of Rb-Z and Rb-N.
    ASSERT_TRUE(CreateValidationModule());
    // The import's holds are taken before the form opens, so the form finds the validation module
    // and the Rb-Z/Rb-N store already alive.
    ASSERT_TRUE(AcquireStoreZN());
    {
        ReportOpening opening;
        opening.open(false, QStringLiteral("Z"), 0);
    }
    // One holder left means the form gave back its own hold on the validation module and left the
    // import's hold alone.
    EXPECT_EQ(ValidationModuleHolders(), 1);
    EXPECT_NE(StoreZN(), nullptr);
    // The input module belongs to the form alone, so it is gone once the form closes.
    EXPECT_FALSE(dtmInpZq());
    // The import's holds are given back in turn; only after both is nothing held.
    ReleaseStoreZN();
    FreeValidationModule();
    EXPECT_TRUE(nothingHeld());
}

TEST_P(ReportFormServicesTest, PlannedReportBecomesVersionZeroWithOneZeroRow)
{
    // Opening the income report in this fixture starts a planned report, which is why the start
    // question comes first among the messages.
    TdtmSprawZq &s = openIncome();
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_EQ(messages().first(),
              QStringLiteral("Czy chcesz zainicjować nowe sprawozdanie za 1 kwartał 2024 roku ?"));
    // The header table of the store; a new report starts as version 0, flagged as negative (NoData
    // "T") and summed automatically.
    MemTable &h = s.MemSprawozd();
    EXPECT_EQ(h.fieldByName(QStringLiteral("WERSJA")).asInteger(), 0);
    EXPECT_EQ(h.fieldByName(QStringLiteral("NoData")).asString(), QStringLiteral("T"));
    EXPECT_EQ(h.fieldByName(QStringLiteral("AutoSum")).asString(), QStringLiteral("T"));
    // The started report has exactly one data row, with a zero amount.
    EXPECT_EQ(StoreDW()->MemD2().recordCount(), 1);
    EXPECT_TRUE(StoreDW()->MemD2().fieldByName(QStringLiteral("R1")).asMoney().isZero());
    // The input module counts as modified, although the header row has already been written to the
    // database.
    EXPECT_TRUE(dtmInpZq()->Modified);
    const QVariant stored =
        scalar(QStringLiteral("SELECT WERSJA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), headerId());
    EXPECT_FALSE(stored.isNull());
    EXPECT_EQ(stored.toInt(), 0);
}

TEST_P(ReportFormServicesTest, PlannedReportWithoutTheRightIsNotStarted)
{
    ReportOpening opening;
    // The opening is asked for read-only work on a planned report, so it refuses to start one and
    // returns false.
    EXPECT_FALSE(opening.open(false, kD, 0));
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Brak sprawozdania za 1 kwartał 2024 roku.\r\nNie posiadasz "
                                         "uprawnień do modyfikacji sprawozdań.\r\nNowe sprawozdanie "
                                         "nie zostanie utworzone.")});
    // Nothing was written: no version 0 header exists after the refusal.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD WHERE WERSJA=0")).toInt(), 0);
}

// A unit for which no version can be made: a Yes to the start would start nothing, so the
// opening says why, before any question, and shows no form. A new installation has no unit; a
// unit may lack its row of the period, or be of a type the kind is not due from.
TEST_P(ReportFormServicesTest, WithoutAUnitTheOpeningSaysWhereToEnterOne)
{
    // Unit 102 of type "S" is in the period's register, so the third row fails only because the
    // income kind is not due from that type.
    addUnit(QStringLiteral("1"), 102, QStringLiteral("S"));
    const struct
    {
        const char *name;
        int unit;
        QString said;
    } rows[] = {
        {"no unit", 0,
         QStringLiteral("Brak jednostki, dla której można utworzyć sprawozdanie. Najpierw wprowadź jednostkę "
                        "w oknie „Zarządzanie Jednostkami”, a potem wybierz ją na liście jednostek.")},
        {"unit not in the period", 999,
         QStringLiteral("Wybranej jednostki nie ma w wykazie jednostek za 1 kwartał 2024 roku.\r\nNowe "
                        "sprawozdanie nie zostanie utworzone.")},
        {"kind not due from the unit", 102,
         QStringLiteral("Sprawozdanie tego rodzaju nie jest przewidziane dla wybranej jednostki za 1 kwartał "
                        "2024 roku.\r\nNowe sprawozdanie nie zostanie utworzone.")},
    };
    // Each row sets a different unit on the period and expects a single explanatory message.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Unit 0 stands for no unit chosen; 999 is a unit absent from the register of quarter 1 of
        // 2024.
        setPeriod(QStringLiteral("1"), row.unit);
        clearMessages();
        (*m_dialogs)->enqueue(Answer::Yes);
        {
            ReportOpening opening;
            // The opening is for modification, so the refusal comes from the unit, not from the
            // right to modify.
            EXPECT_FALSE(opening.open(true, kD, 0));
        }
        EXPECT_EQ(messages(), QStringList{row.said});
        // No header row at all, so no version was made for any of the three units.
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(), 0);
        EXPECT_TRUE(nothingHeld());
        (*m_dialogs)->clear();
    }
}

TEST_P(ReportFormServicesTest, SubtypeMissingFromThePlanIsNamed)
{
    // One opening per guard, as a form has: the modules of each are given back at its end (a
    // module left held would carry its state, a rule script compiled or not, into later tests).
    {
        ReportOpening opening;
        // Subtype 7 has no entry in the plan of reports, and the message names it.
        EXPECT_FALSE(opening.open(true, QStringLiteral("RB31"), 7));
    }
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Nie znaleziono podtypu 7 w wykazie sprawozdań.")});
    {
        ReportOpening opening;
        // Subtype 0 of a plan-based kind finds no plan either; this opening ends with the general
        // no-plan text.
        EXPECT_FALSE(opening.open(true, QStringLiteral("RB31"), 0));
    }
    EXPECT_EQ(messages().last(), kNoPlanOfReports);
    // Both refused openings gave their modules back.
    EXPECT_TRUE(nothingHeld());
}

// --- verification and approval
// ------------------------------------------------------------------------------

TEST_P(ReportFormServicesTest, ReportThatCouldNotBeCheckedIsNeverApproved)
{
    openIncome();
    // A non-zero amount keeps the report from being refused as empty, so the refusal comes from
    // the failed check.
    setFirstAmount(12345);
    // A rule script that does not compile: the old counters are not this report's.
    QTemporaryDir dir;
    QFile broken(dir.filePath(QStringLiteral("definicjaZq.pas")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A Pascal function whose body has a syntax error, so the rule script cannot be compiled.
    broken.write("function Reg1(s: string): string; begin Result := ; end;");
    broken.close();
    // The companion rule script is copied from the shipped rules into the same folder, so only the
    // main script fails.
    QFile::copy(QStringLiteral(PELLAR_DATA_DIR "/rules/definicjaVardoZq.pas"),
                dir.filePath(QStringLiteral("definicjaVardoZq.pas")));
    // The check is pointed at the broken file rather than at the program folder's script.
    setRuleScriptPath(broken.fileName());
    clearMessages();

    // The approval runs the check first; a check that could not run refuses the approval.
    EXPECT_FALSE(ApproveReport());
    // The refusal comes before the approval wizard, which never ran.
    EXPECT_EQ(m_wizardRuns, 0);
    EXPECT_TRUE(messages().contains(kNotCheckedNotApprovable));
    // No closing date was written to the header.
    EXPECT_TRUE(closingDate(headerId()).isNull());
}

// "Zatwierdzanie zakończone." is said once the report is closed in the store: a closing that fails
// says only that, and the report stays open.
TEST_P(ReportFormServicesTest, ApprovalSaysDoneOnlyOnceTheReportIsClosed)
{
    openIncome();
    const int id = headerId();
    // Installs a trigger that refuses any update of the header that sets a closing date, so only
    // the closing write fails.
    failOn(QStringLiteral("ZqSPRAWOZD"), QStringLiteral("UPDATE"), QStringLiteral("ROW.DATAZAK IS NOT NULL"));
    clearMessages();
    EXPECT_FALSE(ApproveReport());
    // The wizard ran once, so the refusal came from the closing write after it.
    EXPECT_EQ(m_wizardRuns, 1);
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    // Exactly one message, the refusal; "Zatwierdzanie zakończone." is not said.
    EXPECT_TRUE(messages().at(0).startsWith(kApprovalRefused)) << messages().at(0).toStdString();
    EXPECT_TRUE(closingDate(id).isNull());

    // The trigger failOn installed is dropped by name, so the same approval can now close the
    // report.
    exec(QStringLiteral("DROP TRIGGER TST_FAIL_ZqSPRAWOZD"));
    clearMessages();
    // Left empty unless the done message is shown; filled with the closing date read at that
    // moment.
    std::optional<QVariant> closedWhenSaid;
    // Wraps the scripted dialogs so the lambda runs while "approve.done" is shown;
    // setDialogService returns the previous service, which is put back afterwards.
    auto answers = setDialogService(std::make_unique<test::WhileShown>(
        **m_dialogs, QStringLiteral("approve.done"), [&] { closedWhenSaid = closingDate(id); }));
    EXPECT_TRUE(ApproveReport());
    setDialogService(std::move(answers));
    EXPECT_EQ(messages(), QStringList{kApprovalDone});
    ASSERT_TRUE(closedWhenSaid.has_value());
    // The closing date was already today's date when the done message appeared, so closing comes
    // before the message.
    EXPECT_EQ(closedWhenSaid->toDate(), QDate::currentDate());
    EXPECT_EQ(closingDate(id).toDate(), QDate::currentDate());
    // The wizard was given the text naming the period, with "\r" as line breaks.
    EXPECT_TRUE(
        m_wizardText.startsWith(QStringLiteral("Zakończenie wprowadzania danych do sprawozdania\rza 1 "
                                               "kwartał 2024 roku.\r")));
}

// Another workstation saves while the approval wizard is open: the approval says the report was
// not approved, by whom it was changed, and reads it anew on "Tak"; nothing is approved.
TEST_P(ReportFormServicesTest, AnApprovalRefusedInsideTheWizardSaysItWasNotApproved)
{
    openIncome();
    setFirstAmount(55500);
    const int id = headerId();
    auto b = secondWorkstation(database());
    setApprovalWizardRunner([&](const QString &, const QDateTime &date, QDateTime *chosen) {
        ++m_wizardRuns;
        // The save runs as user KOWA, so the stamp it writes names KOWA, and the refusal quotes
        // that name.
        ScopedActiveUser as(QStringLiteral("KOWA"));
        EXPECT_EQ(b->LoadReportHeaders(kD), 1);
        EXPECT_TRUE(b->LoadCurrentReport(kD));
        MemTable &rows = b->MemD2();
        rows.first();
        rows.edit();
        rows.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(44400));
        rows.post();
        EXPECT_TRUE(b->SaveCurrentReportWithHeaders(kD, false));
        *chosen = date;
        return true;
    });
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    // Records what the store did after the refused write: the answer taken and who changed the
    // version.
    const WriteWatch watch(StoreDW());
    // The approval's own write finds the version changed since it was read, so nothing is
    // approved.
    EXPECT_FALSE(ApproveReport());
    EXPECT_EQ(m_wizardRuns, 1);
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().at(0).startsWith(kApprovalRefused)) << messages().at(0).toStdString();
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("przez użytkownika KOWA"))) << messages().at(0).toStdString();
    // The message says nothing about lost data.
    EXPECT_FALSE(messages().at(0).contains(QStringLiteral("utracone"))) << messages().at(0).toStdString();
    EXPECT_TRUE(closingDate(id).isNull());
    // The queued Yes was taken as "read anew".
    EXPECT_EQ(watch.outcome().answer, AfterRefusal::ReadAnew);
    EXPECT_EQ(watch.outcome().who.trimmed(), QStringLiteral("KOWA"));
    // After the new read A shows B's 444.00, not its own 555.00.
    EXPECT_EQ(StoreDW()->MemD2().fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(44400));
    // B's store is released before the fixture tears down its connection.
    b.reset();
}

TEST_P(ReportFormServicesTest, EmptyReportAndMissingRightRefuseBeforeTheWizard)
{
    openIncome();
    // Makes the fixture report the version as not approvable while empty, so the empty check
    // refuses.
    m_emptyApprovable = false;
    clearMessages();
    EXPECT_FALSE(ApproveReport());
    EXPECT_EQ(messages().last(), kEmptyNotApprovable);
    // With the close right withdrawn, the approval is refused for the right instead.
    refuse(kRightClose);
    EXPECT_FALSE(ApproveReport());
    EXPECT_EQ(messages().last(), kApproveNoRightClose);
    // Both refusals come before the wizard, which never ran.
    EXPECT_EQ(m_wizardRuns, 0);
}

TEST_P(ReportFormServicesTest, CorrectionOnlyOfAClosedReportWithoutAnOpenVersion)
{
    openIncome();
    // Version 0 is still open, and an open version cannot be corrected.
    EXPECT_FALSE(CanCreateCorrection()); // open
    // Approval closes version 0, which now can be corrected.
    ASSERT_TRUE(ApproveReport());
    const int first = headerId();
    EXPECT_TRUE(CanCreateCorrection());

    (*m_dialogs)->enqueue(Answer::Yes);
    // The queued Yes answers the question; the correction becomes version 1 and the header moves
    // to it.
    CreateCorrection();
    EXPECT_EQ(header().fieldByName(QStringLiteral("WERSJA")).asInteger(), 1);
    EXPECT_FALSE(CanCreateCorrection()); // the correction is open
    // Moves the header back to the approved version 0; it stays uncorrectable while version 1 is
    // open.
    ASSERT_TRUE(header().locate(QStringLiteral("IDSPRAW"), first));
    EXPECT_FALSE(CanCreateCorrection()); // closed, but another version is open
}

// The label typed on an approved version is written before its correction is made; a label whose
// write alone is refused stops the correction there: nothing is made, and the refusal is said.
TEST_P(ReportFormServicesTest, ACorrectionStopsWhenTheHeaderWrittenBeforeItIsRefused)
{
    openIncome();
    ASSERT_TRUE(ApproveReport());
    const int shown = headerId();
    const auto versions = [this] { return scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD")).toInt(); };
    const int before = versions();
    MemTable &h = header();
    // The label is posted to the header in memory only; the correction has to write it first.
    h.edit();
    h.fieldByName(QStringLiteral("DOPOPR")).setValue(QStringLiteral("T"));
    h.post();
    // Only the shown version's header write is refused: a correction's own writes would pass.
    failOn(QStringLiteral("ZqSPRAWOZD"), QStringLiteral("UPDATE"),
           QStringLiteral("NEW.IDSPRAW = %1 AND NEW.DOPOPR = 'T'").arg(shown));
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes); // the correction asked for
    EXPECT_FALSE(CreateCorrection());
    // The version count is unchanged, so no correction row was inserted after the refused header
    // write.
    EXPECT_EQ(versions(), before) << "no correction made";
    EXPECT_EQ(headerId(), shown);
    // At least the question and the refusal were shown; the count is a lower bound.
    EXPECT_GE(messages().size(), 2) << messages().join(QLatin1Char('|')).toStdString();

    // With the trigger dropped, the same steps succeed: the label is written and one new version
    // is made.
    exec(QStringLiteral("DROP TRIGGER TST_FAIL_ZqSPRAWOZD"));
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    EXPECT_TRUE(CreateCorrection()) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(versions(), before + 1);
    // The label reached the approved version's stored header, not only the new one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOPOPR FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), shown).toString(),
              QStringLiteral("T"));
}

// A's list of versions is behind: B made a correction meanwhile. A's "Korekta" is refused with the
// offer to read the report anew; "Nie" keeps the version A showed, as it showed it, not B's newest
// open one.
TEST_P(ReportFormServicesTest, ARefusedCorrectionAnsweredNoKeepsTheVersionShown)
{
    openIncome();
    ASSERT_TRUE(ApproveReport());
    const int shown = headerId();
    auto b = secondWorkstation(database());
    ASSERT_EQ(b->LoadReportHeaders(kD), 1);
    ASSERT_TRUE(b->LoadCurrentReport(kD));
    int made = 0;
    {
        ScopedActiveUser as(QStringLiteral("KOWA"));
        // B makes the correction as KOWA and gets the new version's id, which must be higher than
        // the id A shows.
        made = b->CreateCorrectionVersion(kD);
    }
    ASSERT_GT(made, shown);
    // B is closed before A acts, so A's list is behind the database with no other work in between.
    b.reset();

    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes); // the correction asked for
    (*m_dialogs)->enqueue(Answer::No);  // not read anew
    // The first Yes asks for the correction; the No declines the offer to read anew, so the
    // correction fails.
    EXPECT_FALSE(CreateCorrection()) << messages().join(QLatin1Char('|')).toStdString();
    // A keeps the version it showed rather than jumping to B's newest open version.
    EXPECT_EQ(headerId(), shown) << "the version shown stays";
    // That version was approved before, so the current report is closed.
    EXPECT_FALSE(IsCurrentReportOpen());
    // Two texts were shown: the correction question and the refusal offering a new read.
    EXPECT_EQ(messages().size(), 2) << messages().join(QLatin1Char('|')).toStdString();
}

// Two workstations on one database: B saves while A still shows the rows it read. A's
// "Weryfikacja" asks the one question to read anew and checks nothing; A's save and approval
// after it are refused; B's rows stay. Read anew, A's check runs over B's rows.
TEST_P(ReportFormServicesTest, AStaleWindowIsRefusedByTheCheckAndNeitherOverwritesNorApproves)
{
    openIncome();
    // A's window holds R1 as 555.00; B's save below makes that read stale.
    setFirstAmount(55500);
    const int id = headerId();
    // Reads the stored amount as a double: 44400 grosze reads as 444.0.
    auto storedR1 = [&] { return scalar(QStringLiteral("SELECT R1 FROM ZqD2 WHERE IDSPRAW=:ID"), id).toDouble(); };
    // The stamp is compared as text, so any write to the header, even of the same value, shows as
    // a change.
    auto stamp = [&] {
        return scalar(QStringLiteral("SELECT LASTMODIFY FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString();
    };
    auto setR1 = [](MemTable &rows, qint64 grosze) {
        rows.first();
        rows.edit();
        rows.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(grosze));
        rows.post();
    };

    auto b = secondWorkstation(database());
    ASSERT_EQ(b->LoadReportHeaders(kD), 1);
    ASSERT_TRUE(b->LoadCurrentReport(kD));
    // B sets 444.00 and saves through its own connection, moving the stamp that A read.
    setR1(b->MemD2(), 44400);
    ASSERT_TRUE(b->SaveCurrentReportWithHeaders(kD, false));
    const QString bStamp = stamp();

    // One refusal, the one question that the data changed meanwhile, per attempt.
    const auto refusedOnce = [&] {
        ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages().at(0).contains(QStringLiteral("Dane zostały w międzyczasie zmienione")))
            << messages().at(0).toStdString();
    };
    // "Nie": the window stays as it is, and nothing of it is written.
    clearMessages();
    (*m_dialogs)->enqueue(Answer::No);
    // On No the verification aborts with OperationAborted instead of checking anything.
    EXPECT_THROW(VerifyReportOutcome(), OperationAborted);
    refusedOnce();
    // The stamp is B's, so the aborted verification wrote neither the header nor its counters.
    EXPECT_EQ(stamp(), bStamp) << "neither the header nor the counters written";

    // A edits its stale rows to 999.00; the save is refused on the same version check.
    setR1(StoreDW()->MemD2(), 99900);
    clearMessages();
    (*m_dialogs)->enqueue(Answer::No);
    EXPECT_FALSE(StoreDW()->SaveCurrentReportWithHeaders(kD, false));
    refusedOnce();

    clearMessages();
    (*m_dialogs)->enqueue(Answer::No);
    EXPECT_FALSE(ApproveReport());
    refusedOnce();
    EXPECT_EQ(m_wizardRuns, 0);
    clearMessages();
    (*m_dialogs)->enqueue(Answer::No);
    // Closing the report directly, not through ApproveReport, is refused too, so the closing write
    // checks the version on its own.
    EXPECT_FALSE(StoreDW()->CloseCurrentReport()) << "the approval's own write checks the version";
    refusedOnce();
    EXPECT_TRUE(closingDate(id).isNull());
    // The stored amount is still B's 444.00 after all four refusals.
    EXPECT_EQ(storedR1(), 444.0);
    EXPECT_EQ(stamp(), bStamp);

    // "Tak": B's rows are read, and the check runs over them.
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    {
        const WriteWatch watch(StoreDW());
        // On Yes the verification still aborts, but the store reads B's rows anew.
        EXPECT_THROW(VerifyReportOutcome(), OperationAborted);
        EXPECT_EQ(watch.outcome().answer, AfterRefusal::ReadAnew);
    }
    // A's window now shows B's 444.00.
    EXPECT_EQ(StoreDW()->MemD2().fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(44400));
    clearMessages();
    // With fresh rows the check runs and has an outcome.
    EXPECT_NE(VerifyReportOutcome(), VerifyOutcome::NotChecked);
    // The approval passes over B's rows; A's 999.00 was discarded by the new read.
    EXPECT_TRUE(ApproveReport()) << messages().join(QLatin1Char('|')).toStdString();
    // The approval wrote no amounts: the stored value stays 444.00.
    EXPECT_EQ(storedR1(), 444.0);
    b.reset();
}

// A typed report date is stored as a day, the form an import stores, in the header and in the
// current-version pointer the approval writes; a date stored with a time of day reads the same.
TEST_P(ReportFormServicesTest, AReportDateIsStoredAsADayAndReadInEitherForm)
{
    openIncome();
    const int id = headerId();
    MemTable &h = header();
    h.edit();
    // The date is typed with a midnight time.
    h.fieldByName(QStringLiteral("DAT_SKW")).setValue(QDateTime(QDate(2024, 4, 10), QTime(0, 0)));
    h.post();
    // Writes the header; approval then writes the same date to the current-version table.
    ASSERT_TRUE(CurrentReportStore()->SaveReportHeaders());
    ASSERT_TRUE(ApproveReport());
    for (const char *table : {"ZqSPRAWOZD", "ZqSPRAWAKT"}) {
        SCOPED_TRACE(table);
        const QVariant stored =
            scalar(QStringLiteral("SELECT DAT_SKW FROM %1 WHERE IDSPRAW=:ID").arg(QLatin1String(table)), id);
        // SQLite stores the day as text "2024-04-10"; the other back end keeps a datetime at
        // midnight.
        if (backend() == Backend::Sqlite)
            EXPECT_EQ(stored.toString(), QStringLiteral("2024-04-10"));
        else
            EXPECT_EQ(stored.toDateTime(), QDateTime(QDate(2024, 4, 10), QTime(0, 0)));
    }
    if (backend() == Backend::Sqlite)
        exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DAT_SKW='2024-04-10T00:00:00.000' WHERE IDSPRAW=%1").arg(id));
    // Reloading the headers must find at least one version and read the day back as 10 April 2024.
    ASSERT_GT(ReloadHeaders(kD), 0);
    EXPECT_EQ(header().fieldByName(QStringLiteral("DAT_SKW")).asDateTime().date(), QDate(2024, 4, 10));
}

TEST_P(ReportFormServicesTest, ApprovalDateCheckedAgainstOtherVersions)
{
    openIncome();
    MemTable &h = header();
    h.edit();
    // A null time: only the day is set on the header in memory.
    h.fieldByName(QStringLiteral("DAT_SKW")).setValue(QDateTime(QDate(2024, 4, 10), QTime()));
    h.post();
    // With no other version carrying a date, the typed date passes the approval check.
    EXPECT_TRUE(CheckApprovalDate(true));
    // Dates are compared with the posted 10 April: 11 April is not before it and passes, 9 April
    // is and fails.
    EXPECT_TRUE(IsReportDateNotBeforeOthers(-1, QDateTime(QDate(2024, 4, 11), QTime())));
    EXPECT_FALSE(IsReportDateNotBeforeOthers(-1, QDateTime(QDate(2024, 4, 9), QTime())));
}

// --- print variables
// ------------------------------------------------------------------------------------------

TEST_P(ReportFormServicesTest, PrintVariables)
{
    openIncome();
    MemTable &h = header();
    h.edit();
    // Version 2 with stamp "AB12CD" makes the footer "AB12CD Korekta Nr 2".
    h.fieldByName(QStringLiteral("WERSJA")).setValue(2);
    h.fieldByName(QStringLiteral("Stamp")).setValue(QStringLiteral("AB12CD"));
    h.fieldByName(QStringLiteral("DAT_SKW")).setValue(QDateTime(QDate(2024, 4, 15), QTime(0, 0)));
    h.post();
    // The chosen addressee's text is returned verbatim, including its "\r" line break.
    setChosenAddressee(3, QStringLiteral("Urząd Skarbowy\rKraków"));
    struct Case
    {
        const char *name;
        QVariant expected;
        // The kind passed to GetReportVariable; empty means the report in work, which yields
        // "Rb-27S".
        const char *kind = "";
    };
    const Case cases[] = {
        {"nazwa_woj", QStringLiteral("małopolskie")},
        {"nazwa_powiatu", QStringLiteral("krakowski")},
        {"nazwa_gminy", QStringLiteral("Liszki")},
        {"regon", QStringLiteral("12345678500001")},
        {"nazwa_zq", QStringLiteral("Szkoła Podstawowa nr 1")},
        {"adresatZq", QStringLiteral("Urząd Skarbowy\rKraków")},
        {"stopka", QStringLiteral("AB12CD Korekta Nr 2")},
        {"symbol_spraw", QStringLiteral("Rb-27S")},
        {"symbol_spraw", QStringLiteral("Rb-ZZ"), "RBZZ"},
        {"symbol_spraw", QStringLiteral(" "), "U"},
        {"spraw_puste", QStringLiteral("Sprawozdanie negatywne")},
        {"zak_bud", QString()},
        {"typ_gminy", QStringLiteral("2")},
        {"typ_powiatu", QStringLiteral("06")},
        {"typ_wom", QStringLiteral("jednostki organizacyjnej")},
        {"data1", QStringLiteral("31 marca")},
        {"rok1", QStringLiteral("2024")},
        {"data_spr", QStringLiteral("2024-04-15")},
        {"woj", QStringLiteral("12")},
        {"gmina", QStringLiteral("05")},
        {"zwiazek_wom", QStringLiteral(" ")},
        {"typ_zw", QStringLiteral(" ")},
        {"Is4CyfD", true},
        {"STOPKA", QStringLiteral("untouched")}, // names compare exactly
        {"nieznana", QStringLiteral("untouched")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Preset so that a name the lookup does not know leaves the value as it was.
        QVariant value = QStringLiteral("untouched");
        GetReportVariable(QString::fromLatin1(c.name), value, QString::fromLatin1(c.kind));
        EXPECT_EQ(value, c.expected);
    }
    // The report row's own REGON wins when it has one; version 0 prints the stamp alone.
    MemTable &rows = StoreDW()->MemD2();
    rows.edit();
    rows.fieldByName(QStringLiteral("REGON")).setValue(QStringLiteral("999999999"));
    rows.post();
    h.edit();
    // Version 0 prints the stamp alone, and NoData "N" turns the negative-report text into a
    // single space.
    h.fieldByName(QStringLiteral("WERSJA")).setValue(QVariant(0));
    h.fieldByName(QStringLiteral("NoData")).setValue(QStringLiteral("N"));
    h.post();
    QVariant regon, footer, empty;
    GetReportVariable(QStringLiteral("regon"), regon);
    GetReportVariable(QStringLiteral("stopka"), footer);
    GetReportVariable(QStringLiteral("spraw_puste"), empty);
    EXPECT_EQ(regon, QStringLiteral("999999999"));
    EXPECT_EQ(footer, QStringLiteral("AB12CD"));
    EXPECT_EQ(empty, QStringLiteral(" "));
    // Resets the addressee so later tests do not inherit the chosen one.
    setChosenAddressee(0, QString());
}

// A report of a unit the main window does not show (the import's preview): its title and every
// variable of the unit name that unit, read from the register for the report's period.
TEST_P(ReportFormServicesTest, PrintVariablesAndTitleNameTheReportsOwnUnit)
{
    // Clears the print unit source, so unit variables are read from the register for the context's
    // unit and period.
    setPrintUnitSource({});
    // Renames the fixture's unit, so its title can be told apart from unit 102's.
    exec(QStringLiteral("UPDATE ZqOBS SET NAZWA = 'GOPS Pcim' WHERE ID_Zq = %1").arg(kUnit));
    // Unit 102 in period 2; REGON "987654321" and REGON_2 "00002" print together as
    // "98765432100002".
    exec(QStringLiteral("INSERT INTO ZqOBS (ROK,OKRES,OKRES2,ID_Zq,ID_Wom,REGON,REGON_2,NAZWA) VALUES "
                        "('24','2',0,102,%1,'987654321','00002','Szkoła Podstawowa w Pcimiu')")
             .arg(kWom));
    // The matching register row supplies the region names and the codes 12, 09, 05 and 2.
    exec(QStringLiteral("INSERT INTO WomOBS (ROK,OKRES,OKRES2,ID_Wom,NAZWA,WK,PK,GK,GT,WOJEWODZTWO,POWIAT,GMINA) "
                        "VALUES ('24','2',0,%1,'Pcim','12','09','05','2','małopolskie','myślenicki','Pcim')")
             .arg(kWom));
    const auto variable = [](const char *name) {
        QVariant value;
        GetReportVariable(QString::fromLatin1(name), value, QStringLiteral("W"));
        return value.toString();
    };
    // Period 2 and unit 102 are set in the context before any variable is read.
    m_context.OKRES = QStringLiteral("2");
    m_context.ID_Zq = 102;
    // Kind W is titled "Rb-28S" followed by the name of the context's unit.
    EXPECT_EQ(ReportTitle(QStringLiteral("W"), true), QStringLiteral("Rb-28S - Szkoła Podstawowa w Pcimiu"));
    const std::pair<const char *, const char *> school[] = {
        {"nazwa_zq", "Szkoła Podstawowa w Pcimiu"},
        {"regon", "98765432100002"},
        {"nazwa_woj", "małopolskie"},
        {"nazwa_powiatu", "myślenicki"},
        {"nazwa_gminy", "Pcim"},
        {"woj", "12"},
        {"typ_powiatu", "09"},
        {"gmina", "05"},
        {"typ_gminy", "2"},
    };
    for (const auto &[name, expected] : school)
        EXPECT_EQ(variable(name), QString::fromUtf8(expected)) << name;
    // Back on the fixture's unit, its title shows the new name while its REGON is still the one
    // stored earlier.
    m_context.ID_Zq = kUnit;
    EXPECT_EQ(ReportTitle(QStringLiteral("W"), true), QStringLiteral("Rb-28S - GOPS Pcim"));
    EXPECT_EQ(variable("regon"), QStringLiteral("12345678500001"));
}

// --- classification
// ------------------------------------------------------------------------------------------

TEST_P(ReportFormServicesTest, ClassificationChecksStopAtTheFirstFault)
{
    openIncome();
    MemTable &rows = StoreDW()->MemD2();
    auto setRow = [&rows](const char *d, const char *r, const char *p, const char *p4, qint64 amount) {
        rows.fieldByName(QStringLiteral("DZIAL")).setValue(d);
        rows.fieldByName(QStringLiteral("ROZDZIAL")).setValue(r);
        rows.fieldByName(QStringLiteral("PAR")).setValue(p);
        rows.fieldByName(QStringLiteral("PAR4")).setValue(p4);
        rows.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(amount));
        rows.post();
    };
    rows.first();
    rows.edit();
    // PAR4 is left empty: the three-digit paragraph 001 alone counts as incomplete.
    setRow("010", "01001", "001", "", 100);
    clearMessages();
    // The check stops at the first fault and reports it in one message.
    EXPECT_FALSE(CheckReportBeforeSave()); // four-digit paragraphs from 2004 on
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral("Klasyfikacja dz. 010 rozdz. 01001 par. 001 jest niepełna.")});

    rows.edit();
    // PAR4 "0" completes the classification, and the same row now passes.
    rows.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
    rows.post();
    EXPECT_TRUE(CheckReportBeforeSave());

    // A second row with chapter 01099, which the dictionary does not know.
    rows.append();
    setRow("010", "01099", "001", "0", 5);
    clearMessages();
    EXPECT_FALSE(CheckReportBeforeSave());
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().startsWith(
        QStringLiteral("Nie ma takiej podziałki klasyfikacyjnej.\r\nROZDZIAŁ - 01099")));
    // After the refusal the faulty row is still current, not moved back to the first row.
    EXPECT_EQ(rows.fieldByName(QStringLiteral("ROZDZIAL")).asString(),
              QStringLiteral("01099")); // stays current
}

TEST_P(ReportFormServicesTest, ExpenditureParagraphsAreNamedFromTheExpenditureDictionary)
{
    openIncome();
    // Opens the classification dictionaries for kind W.
    OpenReportDictionaries(QStringLiteral("W"));
    // False picks the income dictionary for paragraph 201.
    const ClassificationNames income = DescribeClassification(
        QStringLiteral("010"), QStringLiteral("01001"), QStringLiteral("201"), QStringLiteral("0"), false);
    const ClassificationNames spending =
        DescribeClassification(QStringLiteral("010"), QStringLiteral("01001"), QStringLiteral("201"),
                               QStringLiteral("0"), IsExpenditureRow(QStringLiteral("W")));
    EXPECT_EQ(income.division, QStringLiteral("Rolnictwo i łowiectwo"));
    EXPECT_EQ(income.chapter, QStringLiteral("Centrum Doradztwa Rolniczego"));
    EXPECT_TRUE(income.paragraph.startsWith(QStringLiteral("Dotacja celowa otrzymana")))
        << income.paragraph.toStdString();
    EXPECT_TRUE(spending.paragraph.startsWith(QStringLiteral("Dotacja celowa przekazana")))
        << spending.paragraph.toStdString();
    // For RB50 the sheet decides: "A" counts as expenditure, "D" does not.
    EXPECT_TRUE(IsExpenditureRow(QStringLiteral("RB50"), QStringLiteral("A")));
    EXPECT_FALSE(IsExpenditureRow(QStringLiteral("RB50"), QStringLiteral("D")));
}

TEST_P(ReportFormServicesTest, FieldErrorsOfTheCurrentRow)
{
    openIncome();
    setFirstAmount(100);
    // An error row for field R1 of classification 010/01010/001, written straight to the error
    // table of this version.
    insertReturningKey(db(), QStringLiteral("ZqBLEDY"), QStringLiteral("IDBL"),
                       {{QStringLiteral("IDSPRAW"), headerId()},
                        {QStringLiteral("DZIAL"), QStringLiteral("010")},
                        {QStringLiteral("ROZDZIAL"), QStringLiteral("01010")},
                        {QStringLiteral("PAR"), QStringLiteral("001")},
                        {QStringLiteral("POLE"), QStringLiteral("R1")},
                        {QStringLiteral("OPIS"), QStringLiteral("Wykonanie większe od planu")}});
    // Until the errors are opened the field has no error text.
    EXPECT_EQ(FieldErrorText(QStringLiteral("R1")), QString()); // errors not shown yet
    dtmInpZq()->OpenErrors();
    EXPECT_EQ(FieldErrorText(QStringLiteral("R1")), QStringLiteral("Wykonanie większe od planu"));
    EXPECT_EQ(FieldErrorText(QStringLiteral("R4")), QString());
    // The lookup matches division, chapter, paragraph and field; a different paragraph (002) finds
    // nothing.
    EXPECT_TRUE(HasFieldErrorFor(QStringLiteral("010"), QStringLiteral("01010"), QStringLiteral("001"),
                                 QStringLiteral("R1")));
    EXPECT_FALSE(HasFieldErrorFor(QStringLiteral("010"), QStringLiteral("01010"), QStringLiteral("002"),
                                  QStringLiteral("R1")));
    // Verification closes them again.
    VerifyReportOutcome();
    // VerifyReportOutcome closes the open errors again.
    EXPECT_FALSE(dtmInpZq()->errorsOpen());
}

PELLAR_ON_BOTH_BACKENDS(ReportFormServicesTest);

// --- the rules judge a classification as the form does ------------------------------------------------

// The first quarter of 2024: a chapter and a paragraph valid to the period's last day, a pair that
// ended the day before it and a pair that starts the day after it, in one division valid always.
struct Validity
{
    // The digit that ends the chapter and paragraph codes of one row.
    char digit;
    QDate from, to;
    bool valid;
};
// Quarter 1 of 2024 ends on 31 March: digit 1 covers it, digit 2 ends a day early, digit 3 starts
// in April.
const Validity kValidity[] = {
    {'1', QDate(2024, 1, 1), QDate(2024, 3, 31), true},
    {'2', QDate(2024, 1, 1), QDate(2024, 3, 30), false},
    {'3', QDate(2024, 4, 1), QDate(2024, 12, 31), false},
};

// Digit 1 gives chapter "99001" in division 990.
QString chapterOf(const Validity &v)
{
    return QStringLiteral("9900") + QLatin1Char(v.digit);
}
// Each dictionary has codes of its own (991.. of income, 981.. of expenditure): a row checked
// against the other sheet's dictionary is found.
QString paragraphOf(const Validity &v, bool expenditure)
{
    // Digit 1 gives "991" as an income paragraph and "981" as an expenditure one.
    return (expenditure ? QStringLiteral("98") : QStringLiteral("99")) + QLatin1Char(v.digit);
}

class ClassificationRulesTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        // Without a database for this back end the test body does nothing, so no rows are
        // inserted.
        if (!m_database)
            return;
        // Division 990 is valid from 2000 to 2080, so only the chapters and paragraphs decide
        // validity.
        exec(QStringLiteral("INSERT INTO S_DZIAL (DZIAL, HISTORIA, NAZWA, DPOCZ, DKON) VALUES ('990', 0, "
                            "'Dział próbny', '2000-01-01', '2080-12-31')"));
        // For each digit, a chapter, an income paragraph and an expenditure paragraph with the
        // same validity dates.
        for (const Validity &v : kValidity) {
            const QList<std::pair<QString, QString>> rows{
                {QStringLiteral("INSERT INTO S_ROZDZ (DZIAL, ROZDZIAL, HIST, NAZWA, DPOCZ, DKON) VALUES "
                                "('990', :C, 0, 'Rozdział próbny', :F, :T)"),
                 chapterOf(v)},
                {QStringLiteral("INSERT INTO S_PARD (PAR, HIST, NAZWA, GPW, DPOCZ, DKON) VALUES (:C, 0, "
                                "'Dochód próbny', 'GPWZMS', :F, :T)"),
                 paragraphOf(v, false)},
                {QStringLiteral("INSERT INTO S_PARW (PAR, HIST, NAZWA, GPW, DPOCZ, DKON) VALUES (:C, 0, "
                                "'Wydatek próbny', 'GPWZMS', :F, :T)"),
                 paragraphOf(v, true)}};
            // Each statement binds its code and the digit's validity period.
            for (const auto &[sql, code] : rows) {
                SqlQuery q(db(), sql);
                q.setParam(QStringLiteral("C"), code);
                q.setParam(QStringLiteral("F"), v.from);
                q.setParam(QStringLiteral("T"), v.to);
                q.exec();
            }
        }
    }

    // Inserts a plan entry for the context's unit in quarter 1 of 2024 and returns the generated
    // PODTYP, used as the subtype to open.
    int planEntry(const QString &kind, const QString &chapter = {})
    {
        // Without a chapter, DZIAL and ROZDZIAL stay null; with one, the entry names division 990
        // and that chapter.
        return int(insertReturningKey(db(), QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP"),
                                      {{QStringLiteral("ID_Zq"), kUnit},
                                       {QStringLiteral("ID_Wom"), kWom},
                                       {QStringLiteral("ROK"), QStringLiteral("24")},
                                       {QStringLiteral("KWARTAL"), QStringLiteral("1")},
                                       {QStringLiteral("OKRES2"), 0},
                                       {QStringLiteral("TYPSPR"), kind},
                                       {QStringLiteral("VAL1"), QStringLiteral("85")},
                                       {QStringLiteral("DZIAL"), chapter.isEmpty() ? QVariant() : QVariant(QStringLiteral("990"))},
                                       {QStringLiteral("ROZDZIAL"), chapter.isEmpty() ? QVariant() : QVariant(chapter)}}));
    }

    // Queues the Yes for the start question; emplace destroys any previous opening before the new
    // one is made.
    TdtmSprawZq &open(const QString &kind, int subtype)
    {
        (*m_dialogs)->enqueue(Answer::Yes);
        m_opening.emplace();
        // The opening is for modification, so a planned report starts as a new version.
        EXPECT_TRUE(m_opening->open(true, kind, subtype));
        clearMessages(); // the question that started the planned report
        // The store of the report just opened.
        return *CurrentReportStore();
    }

    // The classification errors of a report: "function code" with the chapter a chapter rule
    // names and the paragraph a paragraph rule names, as the checker left them.
    QStringList classificationErrors(int id, const QString &checker)
    {
        // Ordered by function and code; the result is sorted again at the end.
        SqlQuery q(db(), QStringLiteral("SELECT FUNKCJA, DZIAL, ROZDZIAL, PAR, KTO FROM ZqBLEDY WHERE IDSPRAW = "
                                        ":ID ORDER BY FUNKCJA, ROZDZIAL, PAR"));
        q.setParam(QStringLiteral("ID"), id);
        q.exec();
        QStringList found;
        while (q.next()) {
            const QString fn = q.string(QStringLiteral("FUNKCJA"));
            // Every error row must come from the expected checker: "Wom" for the form's
            // verification, "Zq" for the recount.
            EXPECT_EQ(q.string(QStringLiteral("KTO")), checker) << fn.toStdString();
            // Paragraph rules report the paragraph; the others report division/chapter, such as
            // "990/99002".
            if (fn.endsWith(QLatin1String("_PARAGRAF")))
                found << fn + QLatin1Char(' ') + q.string(QStringLiteral("PAR"));
            else
                found << fn + QLatin1Char(' ') + q.string(QStringLiteral("DZIAL")) + QLatin1Char('/') +
                             q.string(QStringLiteral("ROZDZIAL"));
        }
        // Sorted, so the list compares equal to the expected list whatever order the rules wrote
        // rows in.
        found.sort();
        return found;
    }

    // Weryfikacja of the report in work, then the main window's recount of the stored report:
    // both find what is expected.
    void expectBothChecksFind(int id, const QString &kind, const QStringList &expected)
    {
        // The form's verification writes its errors under checker "Wom".
        VerifyReportOutcome();
        EXPECT_EQ(classificationErrors(id, QStringLiteral("Wom")), expected) << "Weryfikacja";
        // Clears those rows, so the recount's rows are not mixed with them.
        exec(QStringLiteral("DELETE FROM ZqBLEDY"));
        ASSERT_TRUE(DataModule1Zq());
        // The recount runs the shipped rules over the stored report and writes its errors under
        // "Zq".
        RecountReport(*DataModule1Zq(), id, kind, kWom, QStringLiteral("G"), QStringLiteral(PELLAR_DATA_DIR "/rules"));
        // Both checks must find the same list.
        EXPECT_EQ(classificationErrors(id, QStringLiteral("Zq")), expected) << "recount";
        EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    }

    // What the form's dictionaries of the period hold.
    static bool formKnowsChapter(TdtmSprawZq &s, const QString &chapter)
    {
        // Loads the chapters of division 990 valid in the period, then looks for the code.
        s.OpenChaptersForDivision(QStringLiteral("990"));
        return s.rxqrS_Rozdz().locate(QStringLiteral("ROZDZIAL"), chapter);
    }
    static bool formKnowsParagraph(TdtmSprawZq &s, const QString &paragraph, bool expenditure)
    {
        // The dictionary chosen by the row's side: expenditure paragraphs or income paragraphs.
        return (expenditure ? s.rxqrS_ParW() : s.rxqrS_ParD()).locate(QStringLiteral("PAR"), paragraph);
    }
};

// Income, expenditure, Rb-50 (an income and an expenditure sheet) and Rb-27ZZ: one position of
// each chapter and paragraph; the rules find exactly the codes the form's dictionaries lack.
TEST_P(ClassificationRulesTest, PositionReportsAreCheckedForTheirChaptersAndParagraphs)
{
    for (const QString &kind : {QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("RB50"), QStringLiteral("RBZZ")}) {
        SCOPED_TRACE(kind.toStdString());
        // Kinds starting with "RB" open through a plan entry's subtype; D and W use subtype 0.
        const bool budgetPart = kind.startsWith(QLatin1String("RB"));
        TdtmSprawZq &s = open(kind, budgetPart ? planEntry(kind) : 0);
        const int id = headerId();
        MemTable &rows = *FindKindMemTable(kind);
        // Removes every row, including the zero row the start created, so the only rows are the
        // ones added below.
        while (!rows.isEmpty()) {
            rows.first();
            rows.deleteRecord();
        }
        // RB50 gets one pass per sheet, D and W; the other kinds get one pass with an empty sheet.
        const QStringList sheets = kind == QLatin1String("RB50") ? QStringList{"D", "W"} : QStringList{QString()};
        QStringList expected;
        for (const QString &sheet : sheets) {
            // The sheet decides which dictionary, and so which paragraph codes, the row uses.
            const bool expenditure = IsExpenditureRow(kind, sheet);
            for (const Validity &v : kValidity) {
                rows.append();
                if (!sheet.isEmpty()) {
                    // Only RB50 rows carry a sheet symbol and the code "G".
                    rows.fieldByName(QStringLiteral("SYMBOL")).setValue(sheet);
                    rows.fieldByName(QStringLiteral("KODN")).setValue(QStringLiteral("G"));
                }
                rows.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("990"));
                rows.fieldByName(QStringLiteral("ROZDZIAL")).setValue(chapterOf(v));
                rows.fieldByName(QStringLiteral("PAR")).setValue(paragraphOf(v, expenditure));
                rows.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
                if (budgetPart)
                    rows.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("0"));
                // RB50 keeps its amount in KW1; the other kinds keep it in R1.
                rows.fieldByName(kind == QLatin1String("RB50") ? QStringLiteral("KW1") : QStringLiteral("R1"))
                    .setValue(Money::fromGrosze(100));
                rows.post();
                // The form's dictionaries know exactly the digit-1 codes.
                EXPECT_EQ(formKnowsChapter(s, chapterOf(v)), v.valid) << v.digit;
                EXPECT_EQ(formKnowsParagraph(s, paragraphOf(v, expenditure), expenditure), v.valid) << v.digit;
                // The other side's code is never found: 98x is not an income paragraph and 99x is
                // not an expenditure one.
                EXPECT_FALSE(formKnowsParagraph(s, paragraphOf(v, !expenditure), expenditure)) << v.digit;
                // Digits 2 and 3 each give one paragraph and one chapter error; for D and digit 2
                // these are "D_PARAGRAF 992" and "D_ROZDZIAL 990/99002".
                if (!v.valid) {
                    expected << kind + QStringLiteral("_PARAGRAF ") + paragraphOf(v, expenditure);
                    expected << kind + QStringLiteral("_ROZDZIAL 990/") + chapterOf(v);
                }
            }
        }
        // Saved before the checks, because the recount reads the report from the database.
        ASSERT_TRUE(s.SaveCurrentReport(kind, false));
        expected.sort();
        expectBothChecksFind(id, kind, expected);
        // Releases this kind's opening before the next kind opens.
        m_opening.reset();
    }
}

// Rb-30 to Rb-33: the plan's chapter is one error of the report whatever its number of rows, and a
// paragraph of an income (G) or expenditure (M) row the form refuses is an error of its row.
TEST_P(ClassificationRulesTest, PlanReportsNameTheirChapterOnceAndEveryParagraphTheFormRefuses)
{
    // The plan entries' chapters: those of the validity table in division 990, and a chapter of
    // another division (80101 is education's) paired with 990, with paragraphs that are valid.
    struct Entry
    {
        Validity v;
        QString chapter;
    };
    QList<Entry> entries;
    for (const Validity &v : kValidity)
        entries.append({v, chapterOf(v)});
    // The fourth entry pairs chapter 80101 with division 990 under digit 1, so its paragraphs are
    // valid but its chapter is not.
    entries.append({kValidity[0], QStringLiteral("80101")});
    for (const QString &kind : {QStringLiteral("RB30"), QStringLiteral("RB31"), QStringLiteral("RB32"),
                               QStringLiteral("RB33")}) {
        for (const Entry &e : entries) {
            const Validity &v = e.v;
            // The chapter is valid only for a valid digit and its own chapter code; for 80101 this
            // is false.
            const bool chapterValid = v.valid && e.chapter == chapterOf(v);
            SCOPED_TRACE(kind.toStdString() + ' ' + v.digit + ' ' + e.chapter.toStdString());
            // The plan entry carries the chapter the report is for.
            TdtmSprawZq &s = open(kind, planEntry(kind, e.chapter));
            const int id = headerId();
            MemTable &rows = *FindKindMemTable(kind);
            // an income and an expenditure row, and a fixed row, which carries the chapter as well
            for (const char *code : {"G", "M", "H"}) {
                // The fixed row takes paragraph 100 instead of the digit's paragraph.
                const bool fixed = code[0] == 'H';
                rows.append();
                rows.fieldByName(QStringLiteral("KOD")).setValue(QString::fromLatin1(code));
                rows.fieldByName(QStringLiteral("PAR"))
                    .setValue(fixed ? QStringLiteral("100") : paragraphOf(v, code[0] == 'M'));
                rows.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
                rows.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(100));
                rows.post();
            }
            EXPECT_EQ(formKnowsChapter(s, e.chapter), chapterValid);
            clearMessages();
            // The form's own check looks at paragraphs only: the 80101 entry passes it although
            // its chapter is invalid.
            EXPECT_EQ(CheckReportBeforeSave(), v.valid);
            clearMessages();
            // Saved before the checks, since the recount reads stored rows.
            ASSERT_TRUE(s.SaveCurrentReport(kind, false));
            QStringList expected;
            // An invalid digit gives one error per paragraph; for digit 3 these are "RB3X_PARAGRAF
            // 983" and "RB3X_PARAGRAF 993".
            if (!v.valid)
                expected << QStringLiteral("RB3X_PARAGRAF ") + paragraphOf(v, true)
                         << QStringLiteral("RB3X_PARAGRAF ") + paragraphOf(v, false);
            // One chapter error for the report, however many rows it has.
            if (!chapterValid)
                expected << QStringLiteral("RB3X_ROZDZIAL 990/") + e.chapter;
            expected.sort();
            expectBothChecksFind(id, kind, expected);
            // Releases the opening before the next entry opens a new report.
            m_opening.reset();
        }
    }
}

PELLAR_ON_BOTH_BACKENDS(ClassificationRulesTest);

// --- helpers without a database
// -------------------------------------------------------------------------------

TEST(ReportTexts, PeriodTextAndTitles)
{
    // A digit period is a quarter, and year "04" reads as 2004.
    EXPECT_EQ(PeriodText(QStringLiteral("1"), QStringLiteral("04")), QStringLiteral("1 kwartał 2004 roku"));
    EXPECT_EQ(PeriodText(QStringLiteral("3"), QStringLiteral("04")), QStringLiteral("3 kwartał 2004 roku"));
    // A letter period prints as a month number: B gives 2 and L gives 12.
    EXPECT_EQ(PeriodText(QStringLiteral("B"), QStringLiteral("04")), QStringLiteral("2 2004 roku"));
    EXPECT_EQ(PeriodText(QStringLiteral("L"), QStringLiteral("24")), QStringLiteral("12 2024 roku"));
    // An unknown period gives empty text.
    EXPECT_EQ(PeriodText(QStringLiteral("X"), QStringLiteral("04")), QString());
    // The print unit source supplies only the unit name, which the titles append after " - ".
    setPrintUnitSource([] {
        PrintUnitData d;
        d.NAZWA = QStringLiteral("Szkoła");
        return d;
    });
    EXPECT_EQ(ReportTitle(QStringLiteral("RB30"), true), QStringLiteral("Rb-30 - Szkoła"));
    EXPECT_EQ(ReportTitle(QStringLiteral("PRBN"), true), QStringLiteral("Należności (BP) - Szkoła"));
    // With false the title is the kind's full name, without the unit.
    EXPECT_EQ(ReportTitle(QStringLiteral("D"), false),
              QStringLiteral("Sprawozdanie o dochodach budżetowych"));
    // An unknown kind has no title.
    EXPECT_EQ(ReportTitle(QStringLiteral("Q"), true), QString());
    // With an empty unit name, the title is the kind's name alone, with no " - ".
    setPrintUnitSource([] { return PrintUnitData{}; });
    EXPECT_EQ(ReportTitle(QStringLiteral("BILL"), true), QStringLiteral("Bilans"));
    // Clears the source so later tests read the register.
    setPrintUnitSource({});
}

TEST(ReportTexts, DefaultAddresseeIsTheRegionalChamberOfAQuarterWithItsSeat)
{
    // Only quarters 2 and 4 get a default addressee, and only when the seat is not blank; the seat
    // is trimmed before " w " is added.
    const struct
    {
        const char *okres, *seat, *address;
    } cases[] = {
        {"2", "Wrocławiu", "REGIONALNA IZBA\rOBRACHUNKOWA\r\rw Wrocławiu"},
        {"4", " Krakowie ", "REGIONALNA IZBA\rOBRACHUNKOWA\r\rw Krakowie"},
        {"1", "", ""}, // no seat: the officer chooses the addressee, no half address
        {"3", "  ", ""},
        {"B", "Wrocławiu", ""}, // a month period asks always
        {"", "Wrocławiu", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DefaultAddressee(QString::fromUtf8(c.okres), QString::fromUtf8(c.seat)), QString::fromUtf8(c.address))
            << c.okres << " " << c.seat;
}

TEST(InputHelpers, TwoDecimalsOnlyWhileChecksAreOn)
{
    // Records the messages shown, so the refusals can be compared at the end.
    ScopedScriptedDialogs dialogs;
    TdtmInpZq module;
    const struct
    {
        const char *text;
        bool checks;
        bool accepted;
    } cases[] = {{"12,345", true, false}, {"12.345", true, false}, {"12,34", true, true}, {"12", true, true},
                 {"1E-7", true, true},    {"12,345", false, true}, {"", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The flag is set per case on the same module.
        module.ChecksEnabled = c.checks;
        EXPECT_EQ(module.CheckTwoDecimals(QStringLiteral("R1"), QString::fromLatin1(c.text)), c.accepted);
    }
    // Only the two refused cases showed a message, each naming field R1 and the typed text.
    EXPECT_EQ(dialogs->texts(),
              (QStringList{QStringLiteral("Wprowadź tylko dwie cyfry po przecinku.\r\nW polu R1 "
                                          "wpisano 12,345."),
                           QStringLiteral("Wprowadź tylko dwie cyfry po przecinku.\r\nW polu R1 "
                                          "wpisano 12.345.")}));
}

TEST(InputHelpers, KeyFilterAndFormats)
{
    const struct
    {
        char key;
        bool amounts;
        bool letters;
        QChar result;
    } cases[] = {{'.', true, false, QLatin1Char(',')},  {',', true, false, QLatin1Char(',')},
                 {'a', true, false, QChar()},           {'a', true, true, QLatin1Char('a')},
                 {'.', false, false, QChar()},          {'Z', false, false, QChar()},
                 {'7', false, false, QLatin1Char('7')}, {'-', true, false, QLatin1Char('-')}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(1, c.key));
        EXPECT_EQ(FilterFieldKey(QLatin1Char(c.key), c.amounts, c.letters), c.result);
    }
    EXPECT_TRUE(LetterColumns().contains(QStringLiteral("KZW")));
    // Amounts display with a space between thousands: 123456 grosze shows "1 234,56" with decimals
    // and is rounded to "1 235" without.
    EXPECT_EQ(AmountDisplayText(QVariant::fromValue(Money::fromGrosze(123456)), true),
              QStringLiteral("1 234,56"));
    EXPECT_EQ(AmountDisplayText(QVariant::fromValue(Money::fromGrosze(123456)), false),
              QStringLiteral("1 235"));
    // The edit text of -5 grosze is "-0,05".
    EXPECT_EQ(AmountEditText(QVariant::fromValue(Money::fromGrosze(-5)), true), QStringLiteral("-0,05"));
    EXPECT_EQ(AmountDisplayText(QVariant(), true), QString());
    // Each field of the date format becomes a run of zeros, the separators become "/", and the
    // mask ends with ";1;_".
    EXPECT_EQ(DateEditMask(QStringLiteral("dd.MM.yyyy"), QLatin1Char('.')),
              QStringLiteral("!00/00/0000;1;_"));
    EXPECT_EQ(DateEditMask(QStringLiteral("yyyy-MM-dd"), QLatin1Char('-')),
              QStringLiteral("!0000/00/00;1;_"));
}

TEST(InputHelpers, TemplateFailuresNameTheFile)
{
    ScopedScriptedDialogs dialogs;
    QTemporaryDir dir;
    ReportEngine engine;
    // An empty temporary folder: the file is absent, and the message names it.
    EXPECT_FALSE(LoadReportTemplate(engine, QStringLiteral("zq_frSprD.frf"), dir.path()));
    QFile broken(dir.filePath(QStringLiteral("zq_frSprU.frf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A truncated document that cannot be parsed.
    broken.write("<report><page><band");
    broken.close();
    EXPECT_FALSE(LoadReportTemplate(engine, QStringLiteral("zq_frSprU.frf"), dir.path()));
    ASSERT_EQ(dialogs->texts().size(), 2);
    EXPECT_EQ(dialogs->texts().at(0),
              QStringLiteral("Brak pliku definiującego wydruk sprawozdania\r(zq_frSprD.frf)"));
    EXPECT_TRUE(dialogs->texts().at(1).startsWith(
        QStringLiteral("Nie można wczytać pliku definiującego wydruk sprawozdania\r(zq_frSprU.frf)\r")));
    // The second message carries more text after the file name, the loader's own reason.
    EXPECT_GT(dialogs->texts().at(1).size(),
              QStringLiteral("Nie można wczytać pliku definiującego wydruk sprawozdania\r(zq_frSprU.frf)\r")
                  .size());
    // The shipped template loads from the data folder.
    EXPECT_TRUE(LoadReportTemplate(engine, QStringLiteral("zq_frSprD.frf"),
                                   QStringLiteral(PELLAR_DATA_DIR "/templates")));
}

TEST(FieldNavigation, MatrixSteps)
{
    // Page 1: tab orders 0..11, rows of 8 (step 8); page 2: tab orders 0..2 with a gap at 1.
    ArrCtrls m;
    // Entry 0 holds the matrix's own settings; the comment above gives the step of 8.
    m.append({0, 8, 1});
    // Page 1 starts with its highest tab order, 11, followed by one control per tab order: 100 to
    // 111.
    QList<int> page1{11};
    for (int t = 0; t <= 11; ++t)
        page1.append(100 + t);
    m.append(page1);
    // Page 2: highest tab order 2, then controls 200, -1 for the gap at tab order 1, and 202.
    m.append({2, 200, -1, 202});
    const struct
    {
        int page, t;
        NavKey key;
        bool ctrl;
        int target;
        QString notice;
        bool consumed;
    } cases[] = {
        {1, 0, NavKey::Up, false, -1, kFirstFieldNotice, true},
        {2, 0, NavKey::Up, false, -1, {}, true},
        {1, 3, NavKey::Right, true, 111, {}, true},
        {1, 5, NavKey::Right, true, -1, {}, true},
        {1, 3, NavKey::Down, false, 104, {}, true},
        {1, 3, NavKey::Left, false, -1, {}, true},
        {2, 0, NavKey::Down, false, -1, {}, true}, // tab order 1 has no field
        {2, 2, NavKey::Down, false, -1, kLastFieldNotice, true},
        {2, 2, NavKey::Right, true, -1, kLastFieldNotice, true},
        {1, 0, NavKey::Left, true, -1, kFirstFieldNotice, true},
        {0, 3, NavKey::Down, false, -1, {}, true},
        {1, 3, NavKey::Other, false, -1, {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " t " << c.t << " key " << int(c.key));
        // Every navigation key is consumed even when it has no target; only NavKey::Other is
        // passed on.
        const NavigationStep s = NavigateFieldMatrixStep(m, c.page, c.t, c.key, c.ctrl);
        EXPECT_EQ(s.target, c.target);
        EXPECT_EQ(s.notice, c.notice);
        EXPECT_EQ(s.consumed, c.consumed);
    }
}

TEST(FieldNavigation, ParseErrorAndControlNumber)
{
    // Known code 5 names the fault, then the formula and the position, joined by "\r".
    EXPECT_EQ(ParseErrorText(5, QStringLiteral("(A+B"), 4),
              QStringLiteral("Brak nawiasu otwierającego.\r(A+B\r Pozycja w formule: 4"));
    // An unknown code leaves the first line empty.
    EXPECT_EQ(ParseErrorText(9, QStringLiteral("X"), 1), QStringLiteral("\rX\r Pozycja w formule: 1"));
    MemTable t;
    t.addField(QStringLiteral("KOD"), FieldType::String, 3);
    t.addField(QStringLiteral("PAR"), FieldType::String, 7);
    t.open();
    // Two rows, KOD "G" and "M", with PAR empty.
    for (const char *kod : {"G", "M"}) {
        t.append();
        t.fieldByName(QStringLiteral("KOD")).setValue(kod);
        t.post();
    }
    // The number is written to PAR of the row whose KOD matches.
    EXPECT_TRUE(StoreControlNumber(t, QStringLiteral("1234"), QStringLiteral("M")));
    EXPECT_EQ(t.lookup(QStringLiteral("KOD"), {QStringLiteral("M")}, QStringLiteral("PAR")).toString(),
              QStringLiteral("1234"));
    // Negative and non-digit numbers are refused.
    EXPECT_FALSE(StoreControlNumber(t, QStringLiteral("-1"), QStringLiteral("G")));
    EXPECT_FALSE(StoreControlNumber(t, QStringLiteral("12a"), QStringLiteral("G")));
    // A read-only table refuses the write too, so G's PAR stays null.
    t.setReadOnly(true);
    EXPECT_FALSE(StoreControlNumber(t, QStringLiteral("5"), QStringLiteral("G")));
    EXPECT_TRUE(t.lookup(QStringLiteral("KOD"), {QStringLiteral("G")}, QStringLiteral("PAR")).isNull());
}

} // namespace
