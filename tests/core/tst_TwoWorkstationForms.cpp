// Two workstations on one report, each back end: this one opens the report as a form does (the
// opening's questions, the approval, the version list), the other writes through a store of its
// own on its own connection while a question of this one is still open. What the other wrote is
// never overwritten, and what this one is told names what happened.

#include "ReportFormFixture.h"

#include "core/RecountRules.h"
#include "platform/base/Progress.h"
#include "platform/data/Transaction.h"
#include "shell/UserRights.h"
#include "support/OtherWorkstation.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <utility>

using namespace pellar;
using namespace pellar::test;

namespace {

const QString kOtherConnection = QStringLiteral("WORKSTATION_B");

class TwoWorkstationFormTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        if (!m_database)
            return;
        database().open(kOtherConnection);
        other = std::make_unique<TdtmSprawZq_DW>();
        other->setReportConnection(kOtherConnection);
    }
    void TearDown() override
    {
        restoreDialogs();
        other.reset();
        ReportFormTest::TearDown();
    }

    // The other workstation's work runs while the message `id` is shown here.
    void meanwhile(const QString &id, std::function<void()> work)
    {
        restoreDialogs();
        m_answers = setDialogService(std::make_unique<WhileShown>(**m_dialogs, id, std::move(work)));
    }
    void restoreDialogs()
    {
        if (m_answers)
            setDialogService(std::move(m_answers));
    }

    // The other workstation reads the report of the context's period.
    void otherOpens(int versions = 1)
    {
        ASSERT_EQ(other->LoadReportHeaders(kIncome), versions);
        ASSERT_TRUE(other->LoadCurrentReport(kIncome));
    }
    // This workstation (KOWA) opens the unit's income of the period, types 555,00 and saves as a
    // form saves (the header's flag too, so a check here writes no header); the other reads it.
    void savedHereReadThere(const QString &period, int unit)
    {
        if (unit != kUnit)
            addUnit(period, unit);
        setPeriod(period, unit);
        m_opening.reset();
        {
            ScopedActiveUser workstationB(QStringLiteral("KOWA"));
            openIncome();
            setFirstAmount(55500);
            UpdateNoData();
            ASSERT_TRUE(CurrentReportStore()->SaveReportHeaders());
        }
        ScopedActiveUser as(QStringLiteral("ADM"));
        otherOpens();
    }
    // The other workstation (operator ADM) stores R4 of its first row, adding one if there is none.
    void otherSavesR4(qint64 grosze)
    {
        ScopedActiveUser as(QStringLiteral("ADM"));
        otherOpens();
        MemTable &rows = other->MemD2();
        if (rows.isEmpty()) {
            rows.append();
            rows.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("010"));
            rows.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QStringLiteral("01010"));
            rows.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("097"));
        } else {
            rows.first();
            rows.edit();
        }
        rows.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(grosze));
        rows.post();
        ASSERT_TRUE(other->SaveCurrentReportWithHeaders(kIncome, false));
    }

    int reportOfPeriod(const QString &okres)
    {
        return scalar(QStringLiteral("SELECT MAX(IDSPRAW) FROM ZqSPRAWOZD WHERE TYPSPR='D' AND OKRES='%1'").arg(okres))
            .toInt();
    }
    QVariant storedAmount(const char *field, int id)
    {
        return scalar(QStringLiteral("SELECT %1 FROM ZqD2 WHERE IDSPRAW=:ID").arg(QLatin1String(field)), id);
    }
    bool told(const QString &text)
    {
        for (const QString &m : messages())
            if (m.contains(text))
                return true;
        return false;
    }
    std::string said() { return messages().join(u'|').toStdString(); }

    std::unique_ptr<TdtmSprawZq_DW> other;
    std::unique_ptr<DialogService> m_answers;
};

} // namespace

// B starts a new quarter's report and leaves "Czy chcesz przepisać plan …?" open; A stores a row
// meanwhile; B's late "Tak" copies nothing over it, says so, and shows A's row.
TEST_P(TwoWorkstationFormTest, ALateAnswerToThePlanCopyWipesNothingSavedElsewhere)
{
    if (!m_database)
        return;
    ScopedActiveUser workstationB(QStringLiteral("KOWA"));
    // The plan of the first quarter.
    openIncome();
    setFirstAmount(123400);
    m_opening.reset();

    setPeriod(QStringLiteral("2"));
    meanwhile(QStringLiteral("open.copyPlan"), [this] { otherSavesR4(77700); });
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes); // start the report
    (*m_dialogs)->enqueue(Answer::Yes); // copy the plan, too late
    m_opening.emplace();
    EXPECT_TRUE(m_opening->open(true, kIncome, 0));
    restoreDialogs();

    const int id = reportOfPeriod(QStringLiteral("2"));
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 1);
    EXPECT_EQ(storedAmount("R4", id).toDouble(), 777.0);
    EXPECT_TRUE(storedAmount("R1", id).isNull() || storedAmount("R1", id).toDouble() == 0.0) << "no plan copied";
    EXPECT_TRUE(told(QStringLiteral("Nie udało się przepisać planu"))) << said();
    EXPECT_TRUE(told(QStringLiteral("zmienione przez użytkownika ADM"))) << said();
    // The window shows what is stored: A's row.
    ASSERT_EQ(StoreDW()->MemD2().recordCount(), 1);
    EXPECT_EQ(StoreDW()->MemD2().fieldByName(QStringLiteral("R4")).asMoney(), Money::fromGrosze(77700));
}

// A deletes the report's only version; B's save is refused and B reads it anew: B is told the
// report no longer exists and asked, as an opening asks, whether to start it anew. "Nie": the
// window has nothing to show (it closes) and nothing is ever stored under the planned entry;
// "Tak": the report is started anew and shown.
TEST_P(TwoWorkstationFormTest, TheOnlyVersionDeletedElsewhereIsToldGoneAndStartedOnlyAnew)
{
    if (!m_database)
        return;
    ScopedActiveUser workstationB(QStringLiteral("KOWA"));
    TdtmSprawZq &store = openIncome();
    setFirstAmount(10000);
    {
        ScopedActiveUser as(QStringLiteral("ADM"));
        otherOpens();
        ASSERT_TRUE(other->DeleteReportVersion(headerId()));
    }
    const int planned = reportOfPeriod(QStringLiteral("1"));
    ASSERT_EQ(scalar(QStringLiteral("SELECT WERSJA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), planned).toInt(), -1);

    auto typeAndSave = [&] {
        typeFirstAmount(20000);
        return store.SaveCurrentReportWithHeaders(kIncome, false);
    };
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes); // read anew
    (*m_dialogs)->enqueue(Answer::Ok);  // the report no longer exists
    (*m_dialogs)->enqueue(Answer::No);  // not started anew
    const SaveOutcome gone = typeAndSave();
    EXPECT_FALSE(gone.stored());
    EXPECT_TRUE(told(QStringLiteral("usunięte"))) << said();
    EXPECT_TRUE(told(QStringLiteral("już nie istnieje"))) << said();
    EXPECT_TRUE(told(QStringLiteral("Czy chcesz zainicjować nowe sprawozdanie"))) << said();
    EXPECT_EQ(gone.answer, AfterRefusal::Close);
    EXPECT_EQ(count(QStringLiteral("ZqD2"), planned), 0);

    // A window that saves all the same stores nothing under the planned entry.
    clearMessages();
    (*m_dialogs)->enqueue(Answer::No);
    EXPECT_FALSE(typeAndSave());
    EXPECT_EQ(count(QStringLiteral("ZqD2"), planned), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT WERSJA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), planned).toInt(), -1);

    // "Tak": started anew, as an opening starts it, and shown.
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    (*m_dialogs)->enqueue(Answer::Ok);
    (*m_dialogs)->enqueue(Answer::Yes);
    const SaveOutcome started = typeAndSave();
    EXPECT_FALSE(started.stored());
    EXPECT_EQ(started.answer, AfterRefusal::ReadAnew);
    EXPECT_EQ(scalar(QStringLiteral("SELECT WERSJA FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), planned).toInt(), 0);
    EXPECT_EQ(headerId(), planned);
    EXPECT_EQ(header().fieldByName(QStringLiteral("WERSJA")).asInteger(), 0);
    clearMessages();
    EXPECT_TRUE(typeAndSave().stored()) << said();
    EXPECT_EQ(count(QStringLiteral("ZqD2"), planned), 1);
}

// A saves while B's approval wizard is open: B's approval is refused and says the report was not
// approved, with who changed it; "Zatwierdzanie zakończone." is never said. A's figure stands and
// the version stays open.
TEST_P(TwoWorkstationFormTest, AnApprovalMetByASaveSaysOnlyThatItWasNotApproved)
{
    if (!m_database)
        return;
    ScopedActiveUser workstationB(QStringLiteral("KOWA"));
    openIncome();
    setFirstAmount(10000);
    const int id = headerId();
    setApprovalWizardRunner([this](const QString &, const QDateTime &date, QDateTime *chosen) {
        otherSavesR4(55500);
        *chosen = date;
        return true;
    });
    clearMessages();
    // Unanswered: the offer to read anew declined.
    EXPECT_FALSE(ApproveReport());
    ASSERT_FALSE(messages().isEmpty()) << said();
    EXPECT_FALSE(messages().contains(kApprovalDone)) << said();
    EXPECT_TRUE(messages().constLast().startsWith(kApprovalRefused)) << said();
    EXPECT_TRUE(messages().constLast().contains(QStringLiteral("zmienione przez użytkownika ADM"))) << said();
    EXPECT_TRUE(closingDate(id).isNull());
    EXPECT_EQ(storedAmount("R4", id).toDouble(), 555.0);
}

// B lists version 0 (approved) and its correction; A deletes the correction. B's Korekta of
// version 0 and B's Usuń of it are refused as a deletion elsewhere, not as a change at some time.
TEST_P(TwoWorkstationFormTest, AVersionListThatLostAVersionElsewhereIsToldItWasDeleted)
{
    if (!m_database)
        return;
    ScopedActiveUser workstationB(QStringLiteral("KOWA"));
    TdtmSprawZq &store = openIncome();
    setFirstAmount(10000);
    const int first = headerId();
    ASSERT_TRUE(store.SaveCurrentReportWithHeaders(kIncome, true));
    ASSERT_TRUE(store.CloseCurrentReport());
    ASSERT_EQ(store.LoadReportHeaders(kIncome), 1);
    ASSERT_TRUE(store.LoadCurrentReport(kIncome));
    const int correction = store.CreateCorrectionVersion(kIncome);
    ASSERT_GT(correction, 0);
    ASSERT_EQ(store.LoadReportHeaders(kIncome), 2);
    {
        ScopedActiveUser as(QStringLiteral("ADM"));
        otherOpens(2);
        ASSERT_TRUE(other->DeleteReportVersion(correction));
    }
    ASSERT_TRUE(header().locate(QStringLiteral("IDSPRAW"), first));
    ASSERT_TRUE(store.LoadCurrentReport(kIncome));

    // Usuń first: a refused Korekta reads the version list anew.
    const std::pair<const char *, std::function<bool()>> commands[]{
        {"Usuń", [&] { return store.DeleteReportVersion(first); }},
        {"Korekta", [&] { return store.CreateCorrectionVersion(kIncome) > 0; }},
    };
    for (const auto &[name, command] : commands) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(header().locate(QStringLiteral("IDSPRAW"), first));
        clearMessages();
        (*m_dialogs)->enqueue(Answer::No);
        EXPECT_FALSE(command());
        ASSERT_EQ(messages().size(), 1) << said();
        EXPECT_TRUE(messages().at(0).contains(QStringLiteral("usunięte na innym stanowisku"))) << said();
        EXPECT_FALSE(messages().at(0).contains(QStringLiteral("zmienione"))) << said();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD WHERE TYPSPR='D' AND OKRES='1'")).toInt(), 1);
    EXPECT_FALSE(closingDate(first).isNull());
}

// B's check ("Weryfikacja" of its form, or the main window's error recount) beside a save of
// figures that read the version before B's check (A's, or B's own form's after a recount). A check
// writes its results without claiming the figures: that save is never refused for them, nor for
// their write meeting it on the server. B's results are written only while the figures are the
// ones B checked: A's save stored during B's check drops them, and B is told who changed the
// report; a save after them leaves them as they are.
TEST_P(TwoWorkstationFormTest, ACheckWritesItsResultsWithoutClaimingTheFigures)
{
    if (!m_database)
        return;
    struct Unhook
    {
        ~Unhook()
        {
            setVerificationProgressFactory({});
            Transaction::setAfterBegin({});
        }
    } unhook;
    const auto otherTypesR1 = [this](qint64 grosze) {
        MemTable &rows = other->MemD2();
        ASSERT_TRUE(rows.locate(QStringLiteral("PAR"), QStringLiteral("001")));
        rows.edit();
        rows.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(grosze));
        rows.post();
    };
    const auto otherTypesRemark = [this] {
        MemTable &h = other->MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("Uwagi")).setValue(QStringLiteral("Uwaga stanowiska A"));
        h.post();
    };
    const auto headerColumn = [this](const char *column, int id) {
        return scalar(
            QStringLiteral("SELECT %1 FROM ZqSPRAWOZD WHERE IDSPRAW=:ID").arg(QLatin1String(column)), id);
    };
    // The first counter as stored; empty while no check wrote it.
    const auto storedCounter = [&](int id) {
        const QVariant v = headerColumn("COUNTB", id);
        return v.isNull() ? QString() : v.toString();
    };
    enum class When
    {
        AfterCheck,   // B's check, then the save
        DuringCheck,  // A's save after B's check read the stamp, before its results are written
        AsSaveBegins, // B's check commits just after A's save began on the server
    };
    enum class Check
    {
        Verification, // "Weryfikacja" of B's form
        Recount,      // the main window's error recount on B's workstation
    };
    enum class Saver
    {
        A,      // the other workstation, operator ADM
        OwnForm // B's form, left open over the recount
    };
    struct Case
    {
        const char *name;
        const char *period; // each on a report of its own, none before it (no plan to copy)
        int unit;
        When when;
        bool figures; // the save changes a figure (else only the header's remark)
        Check check = Check::Verification;
        Saver saver = Saver::A;
    };
    constexpr int kOtherUnit = kUnit + 1;
    const Case cases[]{
        {"A saves a figure after B's first check", "4", kUnit, When::AfterCheck, true},
        {"A saves only a remark after B's first check", "3", kUnit, When::AfterCheck, false},
        {"A saves a figure while B's check runs", "2", kUnit, When::DuringCheck, true},
        {"B's check commits as A's save of a figure begins", "1", kUnit, When::AsSaveBegins, true},
        {"A saves a figure after B's recount", "4", kOtherUnit, When::AfterCheck, true, Check::Recount},
        {"B's open form saves a figure after B's recount", "3", kOtherUnit, When::AfterCheck, true, Check::Recount,
         Saver::OwnForm},
        {"A saves a figure while B's recount runs", "2", kOtherUnit, When::DuringCheck, true, Check::Recount},
        {"B's recount commits as A's save of a figure begins", "1", kOtherUnit, When::AsSaveBegins, true,
         Check::Recount},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A local file takes one writer at a time: a check cannot commit inside another's save,
        // nor a save inside the recount's check.
        if ((c.when == When::AsSaveBegins || (c.when == When::DuringCheck && c.check == Check::Recount)) &&
            backend() != Backend::Firebird)
            continue;
        ASSERT_NO_FATAL_FAILURE(savedHereReadThere(QString::fromLatin1(c.period), c.unit));
        const int id = headerId();
        const QDateTime stampRead = headerColumn("LASTMODIFY", id).toDateTime();
        ASSERT_TRUE(storedCounter(id).isEmpty()) << "never checked before";
        const QString saverId = c.saver == Saver::A ? QStringLiteral("ADM") : QStringLiteral("KOWA");
        const auto saves = [&] {
            ScopedActiveUser as(saverId);
            if (c.saver == Saver::OwnForm) {
                typeFirstAmount(77700);
                EXPECT_TRUE(CurrentReportStore()->SaveCurrentReportWithHeaders(kIncome, false).stored()) << said();
                return;
            }
            if (c.figures)
                otherTypesR1(77700);
            else
                otherTypesRemark();
            EXPECT_TRUE(other->SaveCurrentReportWithHeaders(kIncome, false).stored()) << said();
        };
        const auto recount = [&] {
            TDataModule1Zq &module = *DataModule1Zq();
            module.ReportYear = QStringLiteral("24");
            module.ReportPeriod = QString::fromLatin1(c.period);
            return RecountReport(module, id, kIncome, kWom, QStringLiteral("G"), QStringLiteral(PELLAR_DATA_DIR "/rules"));
        };
        const auto bChecks = [&] {
            ScopedActiveUser workstationB(QStringLiteral("KOWA"));
            if (c.check == Check::Recount)
                EXPECT_NE(recount(), ValidationOutcome::NotChecked);
            else
                EXPECT_NE(VerifyReportOutcome(), VerifyOutcome::NotChecked) << said();
        };

        clearMessages();
        QString counters;
        int errorRows = 0;
        switch (c.when) {
        case When::AfterCheck:
            bChecks();
            counters = storedCounter(id);
            errorRows = count(QStringLiteral("ZqBLEDY"), id);
            EXPECT_FALSE(counters.isEmpty()) << "the check wrote its results";
            EXPECT_EQ(headerColumn("LASTMODIFY", id).toDateTime(), stampRead) << "results claim nothing";
            EXPECT_EQ(headerColumn("OPERATOR", id).toString(), QStringLiteral("KOWA"));
            saves();
            break;
        case When::DuringCheck: {
            ScopedActiveUser workstationB(QStringLiteral("KOWA"));
            if (c.check == Check::Recount) {
                // The recount read the stamp; its check begins, and A's save is stored meanwhile.
                auto pending = std::make_shared<std::function<void()>>(saves);
                Transaction::setAfterBegin([pending] {
                    if (const std::function<void()> run = std::exchange(*pending, {}))
                        run();
                });
                try {
                    recount();
                    ADD_FAILURE() << "the recount wrote results over figures it did not read";
                } catch (const DatabaseError &e) {
                    // Left to the next recount, which the operator is told with who changed the report.
                    EXPECT_TRUE(e.operatorMessage().contains(QStringLiteral("zmienione przez użytkownika ADM")))
                        << e.operatorMessage().toStdString();
                    EXPECT_TRUE(e.operatorMessage().endsWith(kRecountAgain)) << e.operatorMessage().toStdString();
                }
                Transaction::setAfterBegin({});
                EXPECT_FALSE(*pending) << "A's save ran";
                break;
            }
            setVerificationProgressFactory([&](const QString &) {
                saves();
                return std::make_unique<NullProgress>();
            });
            (*m_dialogs)->enqueue(Answer::No); // not read anew
            EXPECT_THROW(VerifyReportOutcome(), OperationAborted);
            setVerificationProgressFactory({});
            ASSERT_EQ(messages().size(), 1) << said();
            EXPECT_TRUE(told(QStringLiteral("zmienione przez użytkownika ADM"))) << said();
            clearMessages();
            break;
        }
        case When::AsSaveBegins: {
            auto pending = std::make_shared<std::function<void()>>(bChecks);
            Transaction::setAfterBegin([pending] {
                if (const std::function<void()> run = std::exchange(*pending, {}))
                    run();
            });
            saves();
            Transaction::setAfterBegin({});
            EXPECT_FALSE(*pending) << "B's check ran";
            counters = storedCounter(id);
            errorRows = count(QStringLiteral("ZqBLEDY"), id);
            EXPECT_FALSE(counters.isEmpty()) << "the check wrote its results";
            break;
        }
        }
        EXPECT_TRUE(messages().isEmpty()) << said();
        // Results dropped when the figures changed under the check, else left by the save.
        EXPECT_EQ(storedCounter(id), counters);
        EXPECT_EQ(count(QStringLiteral("ZqBLEDY"), id), errorRows);
        EXPECT_EQ(storedAmount("R1", id).toDouble(), c.figures ? 777.0 : 555.0);
        EXPECT_EQ(headerColumn("OPERATOR", id).toString(), saverId);
        if (!c.figures) {
            EXPECT_EQ(headerColumn("UWAGI", id).toString(), QStringLiteral("Uwaga stanowiska A"));
        }
    }
}

// Another workstation's transaction holds the report's header (an update not yet committed) as
// B types 6666 into R2 of row 1 and closes: the save waits a bounded time, is refused with the
// one sentence, and the window keeps the figure; once the other transaction ends it is stored.
TEST_P(TwoWorkstationFormTest, ASaveMeetingTheHeaderHeldElsewhereIsRefusedAndKeepsTheFigure)
{
    if (!m_database)
        return;
    ScopedActiveUser workstationB(QStringLiteral("KOWA"));
    TdtmSprawZq &store = openIncome();
    setFirstAmount(10000);
    const int id = headerId();
    const ShortLockWaits shortWaits({kMainConnection, kImportConnection});
    MemTable &rows = StoreDW()->MemD2();
    const auto typeR2 = [&] {
        rows.first();
        rows.edit();
        rows.fieldByName(QStringLiteral("R2")).setValue(Money::fromGrosze(666600));
        rows.post();
    };
    {
        HeldWrite held(kOtherConnection,
                       QStringLiteral("UPDATE ZqSPRAWOZD SET UWAGI='Uwaga stanowiska A' WHERE IDSPRAW=%1").arg(id));
        ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
        typeR2();
        clearMessages();
        const SaveOutcome refused = store.SaveCurrentReportWithHeaders(kIncome, false);
        EXPECT_FALSE(refused.stored());
        ASSERT_EQ(messages().size(), 1) << said();
        EXPECT_TRUE(told(kRowLockedText)) << said();
        rows.first();
        EXPECT_EQ(rows.fieldByName(QStringLiteral("R2")).asMoney(), Money::fromGrosze(666600)) << "the figure kept";
        EXPECT_FALSE(Transaction::isActive(store.reportDatabase()));
    }
    EXPECT_TRUE(storedAmount("R2", id).isNull() || storedAmount("R2", id).toDouble() == 0.0);
    clearMessages();
    EXPECT_TRUE(store.SaveCurrentReportWithHeaders(kIncome, false).stored()) << said();
    EXPECT_EQ(storedAmount("R2", id).toDouble(), 6666.0);
}

// B's check ("Weryfikacja", or the main window's error recount) says a rule it cannot run while
// its rules run; no transaction is open then, so A's save of a figure meanwhile is stored at once.
// B's results then describe figures no longer stored: none is written, and B is told who changed
// the report.
TEST_P(TwoWorkstationFormTest, ACheckSpeaksWithNoTransactionOpenAndASaveMeanwhileDropsItsResults)
{
    if (!m_database)
        return;
    QTemporaryDir scripts;
    ASSERT_TRUE(scripts.isValid());
    const auto writeScript = [&](const QString &name, const char *text) {
        QFile f(scripts.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    writeScript(kRuleScriptFile, "function ZLA(S: String): String;\nbegin\n  raise Exception.Create('zła');\nend;\n\n"
                                 "function ZAWSZE(S: String): String;\nbegin\n"
                                 "  WstawBledy.SQL.Text := 'SELECT IDSPRAW AS IdSpraw, 1 AS Lewa, 0 AS Prawa "
                                 "FROM ZqSPRAWOZD WHERE IDSPRAW = :IdSpraw';\nend;\n");
    writeScript(kVardoRuleScriptFile, "");
    setRuleScriptPath(scripts.filePath(kRuleScriptFile));
    for (const char *function : {"ZLA", "ZAWSZE"})
        exec(QStringLiteral("INSERT INTO ZqS_Bledy (TYPSPR, SPRAWOZDAN, POLE, KOLEJN, FUNKCJA, TRESC, TYP, ONLINE, "
                            "DPOCZ, DKON) VALUES ('D', 'G', 'R1', 1, '%1', 'Reguła %1', 'B', 'N', '2000-01-01', "
                            "'2099-12-31')")
                 .arg(QLatin1String(function)));
    const ShortLockWaits shortWaits({kMainConnection, kImportConnection, kOtherConnection});
    const auto headerColumn = [this](const char *column, int id) {
        return scalar(QStringLiteral("SELECT %1 FROM ZqSPRAWOZD WHERE IDSPRAW=:ID").arg(QLatin1String(column)), id);
    };
    enum class Check
    {
        Verification,
        Recount
    };
    constexpr int kOtherUnit = kUnit + 1;
    const struct
    {
        const char *name;
        Check check;
        const char *period;
        int unit;
    } cases[]{
        {"Weryfikacja", Check::Verification, "1", kUnit},
        {"error recount", Check::Recount, "2", kOtherUnit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(savedHereReadThere(QString::fromLatin1(c.period), c.unit));
        const int id = headerId();
        bool stored = false;
        bool heldMeanwhile = true;
        WhileShown aSaves(**m_dialogs, QStringLiteral("validation.rule"), [&] {
            heldMeanwhile = Transaction::isActive(mainDatabase()) || Transaction::isActive(importDatabase());
            ScopedActiveUser as(QStringLiteral("ADM"));
            MemTable &rows = other->MemD2();
            rows.first();
            rows.edit();
            rows.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(77700));
            rows.post();
            stored = other->SaveCurrentReportWithHeaders(kIncome, false).stored();
        });
        auto watching = std::make_unique<TransactionWatchingDialogs>(aSaves, QStringList{kMainConnection, kImportConnection});
        const TransactionWatchingDialogs &watch = *watching;
        m_answers = setDialogService(std::move(watching));
        clearMessages();
        ScopedActiveUser workstationB(QStringLiteral("KOWA"));
        if (c.check == Check::Verification) {
            (*m_dialogs)->enqueue(Answer::No); // not read anew
            EXPECT_THROW(VerifyReportOutcome(), OperationAborted);
            EXPECT_TRUE(told(QStringLiteral("zmienione przez użytkownika ADM"))) << said();
        } else {
            TDataModule1Zq &module = *DataModule1Zq();
            module.ReportYear = QStringLiteral("24");
            module.ReportPeriod = QString::fromLatin1(c.period);
            try {
                RecountReport(module, id, kIncome, kWom, QStringLiteral("G"), scripts.path());
                ADD_FAILURE() << "the recount wrote results over figures it did not read";
            } catch (const DatabaseError &e) {
                EXPECT_TRUE(e.operatorMessage().contains(QStringLiteral("zmienione przez użytkownika ADM")))
                    << e.operatorMessage().toStdString();
                EXPECT_TRUE(e.operatorMessage().endsWith(kRecountAgain)) << e.operatorMessage().toStdString();
            }
        }
        const QStringList inTransaction = watch.shownInTransaction();
        restoreDialogs();
        EXPECT_TRUE(told(QStringLiteral("Błąd wykonania funkcji ZLA\r\nBłąd w linii 3: zła"))) << said();
        EXPECT_TRUE(inTransaction.isEmpty()) << inTransaction.join(u',').toStdString();
        EXPECT_FALSE(heldMeanwhile);
        EXPECT_TRUE(stored) << "A's save went through during B's message";
        EXPECT_EQ(storedAmount("R1", id).toDouble(), 777.0);
        EXPECT_TRUE(headerColumn("COUNTB", id).isNull()) << "no result of B's check written";
        EXPECT_EQ(count(QStringLiteral("ZqBLEDY"), id), 0);
    }
}

PELLAR_ON_BOTH_BACKENDS(TwoWorkstationFormTest);
