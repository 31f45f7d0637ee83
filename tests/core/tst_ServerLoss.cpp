// A report window whose server goes away: the save says so once and writes nothing, the edits
// stay, and once the server answers the same save stores them; a connection broken while unused
// is opened again by its first statement. Rights that cannot be read are a
// database failure, never "no right".

#include "ReportFormFixture.h"

#include "core/dmSprawZq_DW.h"
#include "platform/data/Transaction.h"
#include "support/TcpProxy.h"
#include "shell/UserRights.h"

#include <memory>

using namespace pellar;
using namespace pellar::test;

namespace {

// A proxy serving in front of the test database's server, and the settings pointed through it.
std::unique_ptr<TcpProxy> serveProxyFor(const ConnectionSettings &direct, ConnectionSettings *viaProxy)
{
    const ServerAddress server = parseGdbPath(direct.gdbPath);
    auto proxy = std::make_unique<TcpProxy>(server.host.isEmpty() ? QStringLiteral("127.0.0.1") : server.host,
                                            quint16(server.port > 0 ? server.port : 3050));
    if (!proxy->serve())
        return nullptr;
    *viaProxy = direct;
    viaProxy->gdbPath = QStringLiteral("127.0.0.1/%1:%2").arg(proxy->port()).arg(server.path);
    return proxy;
}

const QString kProxied = QStringLiteral("PROXIED_STORE");

// A test that cuts the line before a commit leaves no hook behind, whatever it ends on.
struct UnhookBeforeCommit
{
    ~UnhookBeforeCommit() { Transaction::setBeforeCommit({}); }
};

struct ScopedLossLog
{
    QStringList texts;
    ConnectionLossLog previous;
    ScopedLossLog() : previous(setConnectionLossLog([this](const QString &t) { texts << t; })) {}
    ~ScopedLossLog() { setConnectionLossLog(std::move(previous)); }
};

class ReportSaveTest : public IncomeStoreTest
{
protected:
    int openReport()
    {
        EXPECT_EQ(store->LoadReportHeaders(QStringLiteral("D")), 1);
        MemTable &h = store->MemSprawozd();
        h.edit();
        h.fieldByName(QStringLiteral("WERSJA")).setValue(0);
        h.post();
        EXPECT_TRUE(store->SaveReportHeaders());
        return h.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    }
    // The store's report connection through a proxy the test can cut; null when none could be made.
    std::unique_ptr<TcpProxy> reportsThroughProxy()
    {
        ConnectionSettings viaProxy;
        std::unique_ptr<TcpProxy> proxy = serveProxyFor(database().settings(), &viaProxy);
        if (proxy) {
            openConnection(kProxied, viaProxy);
            store->setReportConnection(kProxied);
        }
        return proxy;
    }
    void addRow(qint64 r4)
    {
        MemTable &rows = store->MemD2();
        rows.append();
        rows.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("010"));
        rows.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QStringLiteral("01010"));
        rows.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("097"));
        rows.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(r4));
        rows.post();
    }
};

// The server is cut off through a proxy: a Firebird matter (a local file has no server to lose).
using ServerLossTest = ReportSaveTest;
using UnreadableRightsTest = ReportSaveTest;

} // namespace

TEST_P(ServerLossTest, ASaveDuringTheLossSaysSoOnceAndTheSameEditsAreSavedOnceTheServerIsBack)
{
    if (!m_database)
        return;
    const std::unique_ptr<TcpProxy> proxy = reportsThroughProxy();
    ASSERT_TRUE(proxy);
    ScopedLossLog log;

    const int id = openReport();
    addRow(12345);
    proxy->cut();
    clearMessages();
    EXPECT_FALSE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), false));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().at(0).contains(
        QStringLiteral("Utracono połączenie z serwerem bazy danych 127.0.0.1/%1").arg(proxy->port())))
        << messages().at(0).toStdString();
    EXPECT_EQ(log.texts.size(), 1);
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 0);
    EXPECT_EQ(store->MemD2().recordCount(), 1); // the edits stay in the window

    ASSERT_TRUE(proxy->serve());
    clearMessages();
    EXPECT_TRUE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), false)) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 1);

    // Away and back while the window did nothing: the first save and the first read after it
    // open the broken connection again and succeed, without a word.
    addRow(23456);
    proxy->cut();
    ASSERT_TRUE(proxy->serve());
    clearMessages();
    EXPECT_TRUE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), false))
        << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("ZqD2"), id), 2);
    proxy->cut();
    ASSERT_TRUE(proxy->serve());
    EXPECT_EQ(store->LoadReportHeaders(QStringLiteral("D")), 1);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    store->setReportConnection(QString());
    closeConnection(kProxied);
}

// The line breaks while a save's commit is on its way. After the server made it: the save says
// that it was saved after all (the stamp it wrote is stored), and the next save is taken as this
// window's own, not as another's change; while the server stays away the outcome is unknown,
// and the next save, once the server answers, finds its stamp and goes on without a word. Cut
// before the commit reached the server: read back as not stored, said not saved (or not known
// while the server stays away), never saved; the next save stores the same edits.
TEST_P(ServerLossTest, ASaveWhoseCommitAnswerWasLostIsFoundStoredByItsOwnStamp)
{
    if (!m_database)
        return;
    const std::unique_ptr<TcpProxy> proxy = reportsThroughProxy();
    ASSERT_TRUE(proxy);
    ScopedLossLog log;
    const int id = openReport();
    const UnhookBeforeCommit unhook;
    auto stored = [&] {
        return scalar(QStringLiteral("SELECT R4 FROM ZqD2 WHERE IDSPRAW=:ID"), id).toDouble();
    };
    auto setR4 = [&](qint64 grosze) {
        MemTable &rows = store->MemD2();
        rows.first();
        rows.edit();
        rows.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(grosze));
        rows.post();
    };

    struct Case
    {
        const char *name;
        bool reached;    // the commit reached the server (its answer lost), else cut before it
        bool serverBack; // the server answers again at once
        qint64 typed;
        const char *said;
    };
    const Case cases[]{
        {"the commit reached the server, which answers at once", true, true, 880000, "zmiany zostały zapisane"},
        {"the commit reached the server, which stays away", true, false, 990000, "nie wiadomo"},
        {"cut before the commit, the server back at once", false, true, 770000, "Nie udało się zapisać"},
        {"cut before the commit, the server away", false, false, 660000, "nie wiadomo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (store->MemD2().isEmpty())
            addRow(100);
        setR4(c.typed);
        const double before = stored();
        Transaction::setBeforeCommit([&] {
            if (c.reached) {
                proxy->cutAtNextAnswer(c.serverBack);
            } else {
                proxy->cut();
                if (c.serverBack)
                    proxy->serve();
            }
        });
        clearMessages();
        const SaveOutcome outcome = store->SaveCurrentReportWithHeaders(QStringLiteral("D"), false);
        Transaction::setBeforeCommit({});
        const QString said = messages().join(QLatin1Char('|'));
        ASSERT_EQ(messages().size(), 1) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        EXPECT_EQ(stored(), c.reached ? double(c.typed) / 100 : before);
        EXPECT_EQ(outcome.stored(), c.reached && c.serverBack);
        if (c.reached) {
            EXPECT_FALSE(said.contains(QStringLiteral("pozostało bez zmian"))) << said.toStdString();
        } else {
            EXPECT_FALSE(said.contains(QStringLiteral("ale zmiany zostały zapisane"))) << said.toStdString();
            EXPECT_EQ(outcome.state, c.serverBack ? SaveOutcome::State::Failed : SaveOutcome::State::Unknown);
        }
        if (!c.serverBack) {
            ASSERT_TRUE(proxy->serve());
        }
        // The next save over it is this window's own.
        setR4(c.typed + 1000);
        clearMessages();
        EXPECT_TRUE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), false))
            << messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(stored(), double(c.typed + 1000) / 100);
    }
    store->setReportConnection(QString());
    closeConnection(kProxied);
}

// "Korekta" whose commit answer was lost, the server having made it: the correction is there with
// every row, and the store says so and gives its id, as after any correction.
TEST_P(ServerLossTest, ACorrectionWhoseCommitAnswerWasLostGivesTheNewVersion)
{
    if (!m_database)
        return;
    const std::unique_ptr<TcpProxy> proxy = reportsThroughProxy();
    ASSERT_TRUE(proxy);
    ScopedLossLog log;
    const int id = openReport();
    addRow(12345);
    addRow(67890);
    ASSERT_TRUE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), true));
    ASSERT_TRUE(store->CloseCurrentReport());
    ASSERT_EQ(store->LoadReportHeaders(QStringLiteral("D")), 1);
    ASSERT_TRUE(store->LoadCurrentReport(QStringLiteral("D")));
    const UnhookBeforeCommit unhook;
    Transaction::setBeforeCommit([&] { proxy->cutAtNextAnswer(true); });
    clearMessages();
    const int correction = store->CreateCorrectionVersion(QStringLiteral("D"));
    Transaction::setBeforeCommit({});
    const int stored = scalar(QStringLiteral("SELECT MAX(IDSPRAW) FROM ZqSPRAWOZD WHERE WERSJA=1")).toInt();
    ASSERT_GT(stored, id) << "the commit reached the server";
    EXPECT_EQ(correction, stored) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("ZqD2"), stored), 2);
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("zmiany zostały zapisane"))) << messages().at(0).toStdString();
    store->setReportConnection(QString());
    closeConnection(kProxied);
}

// "Zatwierdź" whose commit answer was lost, the server having made it: settled at once by the
// stamp the approval wrote, said saved, and the version is approved.
TEST_P(ServerLossTest, AnApprovalWhoseCommitAnswerWasLostIsSettledAtOnce)
{
    if (!m_database)
        return;
    const std::unique_ptr<TcpProxy> proxy = reportsThroughProxy();
    ASSERT_TRUE(proxy);
    ScopedLossLog log;
    const int id = openReport();
    addRow(12345);
    ASSERT_TRUE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), true));
    const UnhookBeforeCommit unhook;
    Transaction::setBeforeCommit([&] { proxy->cutAtNextAnswer(true); });
    clearMessages();
    const bool approved = store->CloseCurrentReport();
    Transaction::setBeforeCommit({});
    EXPECT_FALSE(scalar(QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).isNull())
        << "the commit reached the server";
    EXPECT_TRUE(approved);
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("zmiany zostały zapisane"))) << messages().at(0).toStdString();
    store->setReportConnection(QString());
    closeConnection(kProxied);
}

// A write whose answer was lost is never run again (it may have been done): it says the loss.
// A read is repeated on the reopened connection; inside a transaction nothing is.
TEST_P(ServerLossTest, OnlyAReadOutsideATransactionIsRepeatedAfterALostAnswer)
{
    if (!m_database)
        return;
    ConnectionSettings viaProxy;
    const std::unique_ptr<TcpProxy> proxy = serveProxyFor(database().settings(), &viaProxy);
    ASSERT_TRUE(proxy);
    QSqlDatabase proxied = openConnection(kProxied, viaProxy);
    ScopedLossLog log;
    execSql(proxied, QStringLiteral("CREATE TABLE TST_LOST (A INTEGER)"));
    auto rows = [&] { return scalar(QStringLiteral("SELECT COUNT(*) FROM TST_LOST")).toInt(); };

    for (const bool viaExecSql : {false, true}) {
        SCOPED_TRACE(viaExecSql ? "execSql" : "SqlQuery");
        const int before = rows();
        SqlQuery insert(proxied, QStringLiteral("INSERT INTO TST_LOST (A) VALUES (1)"));
        // The write's own transaction has begun when the line breaks (a loss at the begin is no
        // loss of a write: the transaction is begun again on the reopened connection).
        bool armed = false;
        Transaction::setAfterBegin([&] {
            if (!std::exchange(armed, true))
                proxy->cutAtNextAnswer(true);
        });
        EXPECT_THROW(viaExecSql ? execSql(proxied, QStringLiteral("INSERT INTO TST_LOST (A) VALUES (1)"))
                                : insert.exec(),
                     ConnectionLostError);
        Transaction::setAfterBegin({});
        // Never run again, and not committed: the line broke before its transaction's commit.
        EXPECT_EQ(rows(), before);
    }

    // A read: repeated, without a word, whether the loss shows at its execution or at its first row.
    SqlQuery read(proxied, QStringLiteral("SELECT COUNT(*) FROM TST_LOST"));
    proxy->cutAtNextAnswer(true);
    EXPECT_NO_THROW(read.exec());
    EXPECT_TRUE(read.next());
    EXPECT_EQ(read.value(0).toInt(), rows());

    // The same read inside a transaction: the transaction's work is gone, nothing is repeated.
    {
        Transaction tx(proxied);
        SqlQuery inside(proxied, QStringLiteral("SELECT COUNT(*) FROM TST_LOST"));
        proxy->cutAtNextAnswer(true);
        EXPECT_THROW(
            {
                inside.exec();
                inside.next();
            },
            ConnectionLostError);
    }
    proxied = QSqlDatabase();
    closeConnection(kProxied);
}

TEST_P(UnreadableRightsTest, AreADatabaseFailureNotAMissingRight)
{
    if (!m_database)
        return;
    openReport();
    addRow(100);
    // The active operator's own rights decide (not the test's stand-in), and they cannot be read.
    m_rights.reset();
    ScopedActiveUser admin(QStringLiteral("ADM"));
    exec(QStringLiteral("DROP TABLE RIGHTS"));
    ScopedLossLog log;
    clearMessages();
    EXPECT_FALSE(store->SaveCurrentReportWithHeaders(QStringLiteral("D"), false));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_NE(messages().at(0), QStringLiteral("Nie posiadasz uprawnień do modyfikacji sprawozdań."));
    EXPECT_FALSE(messages().at(0).contains(QStringLiteral("uprawnień")));
    EXPECT_EQ(log.texts.size(), 1); // logged with the driver's text
    EXPECT_THROW(HasRight(kRightsGroup, kRightModifyReports), DatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Backends, ServerLossTest, ::testing::Values(Backend::Firebird), backendName);
PELLAR_ON_BOTH_BACKENDS(UnreadableRightsTest);

namespace {
class ReportOpenServerLossTest : public ReportFormTest
{
protected:
    // The report data of the forms through a proxy the test can cut; null when none could be made.
    std::unique_ptr<TcpProxy> reportDataThroughProxy()
    {
        ConnectionSettings viaProxy;
        std::unique_ptr<TcpProxy> proxy = serveProxyFor(database().settings(), &viaProxy);
        if (proxy)
            repointImportConnection(viaProxy);
        return proxy;
    }
};
} // namespace

// "Otwórz sprawozdanie" while the server is away: one message, the loss; no talk of rights.
TEST_P(ReportOpenServerLossTest, OpeningDuringTheLossGivesOneMessage)
{
    if (!m_database)
        return;
    const std::unique_ptr<TcpProxy> proxy = reportDataThroughProxy();
    ASSERT_TRUE(proxy);
    proxy->cut();
    clearMessages();
    const bool heldBefore = !nothingHeld();
    {
        ReportOpening opening;
        EXPECT_FALSE(opening.open(false, kIncome, 0));
    }
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("Utracono połączenie z serwerem bazy danych")));
    EXPECT_EQ(!nothingHeld(), heldBefore); // the failed opening gave back what it took

    // Back again: the same opening works.
    ASSERT_TRUE(proxy->serve());
    clearMessages();
    openIncome();
    EXPECT_EQ(header().fieldByName(QStringLiteral("WERSJA")).asInteger(), 0);
    m_opening.reset();
    repointImportConnection(database().settings());
}

// "Otwórz sprawozdanie" as the main window runs it, with both connections of the program through
// the lost server: one message for the one click; once the server answers again, the first
// click opens the report.
TEST_P(ReportOpenServerLossTest, OneMessagePerClickAndTheFirstClickAfterTheLossOpens)
{
    if (!m_database)
        return;
    ConnectionSettings viaProxy;
    const std::unique_ptr<TcpProxy> proxy = serveProxyFor(database().settings(), &viaProxy);
    ASSERT_TRUE(proxy);
    openMainConnections(viaProxy);
    proxy->cut();
    clearMessages();
    const bool heldBefore = !nothingHeld();
    OpenReportForm(kIncome, false, 0, [](bool) { ADD_FAILURE() << "no form while the server is away"; });
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("Utracono połączenie z serwerem bazy danych")));
    EXPECT_EQ(!nothingHeld(), heldBefore);

    ASSERT_TRUE(proxy->serve());
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes); // the report of the period is started
    bool shown = false;
    OpenReportForm(kIncome, false, 0, [&](bool) { shown = true; });
    EXPECT_TRUE(shown) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(messages().join(QLatin1Char('|')).contains(QStringLiteral("Utracono")));

    // Away and back while nobody clicked: the first click opens, without a word.
    proxy->cut();
    ASSERT_TRUE(proxy->serve());
    clearMessages();
    shown = false;
    OpenReportForm(kIncome, false, 0, [&](bool) { shown = true; });
    EXPECT_TRUE(shown) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    openMainConnections(database().settings());
}

// "Zatwierdź" whose commit answer is lost while the server stays away: one message says that
// whether the report was approved is not known; the report stays shown as it was (no failed
// reading, no missing header); opened again once the server answers, it shows its real state.
TEST_P(ReportOpenServerLossTest, AnApprovalWhoseAnswerIsLostWhileTheServerStaysAwaySaysSoOnce)
{
    if (!m_database)
        return;
    const std::unique_ptr<TcpProxy> proxy = reportDataThroughProxy();
    ASSERT_TRUE(proxy);
    openIncome();
    const int id = headerId();
    const QDateTime date = header().fieldByName(QStringLiteral("DAT_SKW")).asDateTime();
    const UnhookBeforeCommit unhook;
    bool cut = false;
    // The wizard finishes; the approval's closing is the next commit.
    setApprovalWizardRunner([&](const QString &, const QDateTime &shown, QDateTime *chosen) {
        *chosen = shown;
        Transaction::setBeforeCommit([&] {
            if (!cut)
                proxy->cutAtNextAnswer(false);
            cut = true;
        });
        return true;
    });
    ScopedLossLog log;
    clearMessages();
    EXPECT_FALSE(ApproveReport());
    Transaction::setBeforeCommit({});
    ASSERT_TRUE(cut);
    // Nothing said it was approved before the store knew.
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("nie wiadomo, czy sprawozdanie zostało zatwierdzone")))
        << messages().at(0).toStdString();
    ASSERT_FALSE(header().isEmpty());
    EXPECT_EQ(headerId(), id);
    EXPECT_EQ(header().fieldByName(QStringLiteral("DAT_SKW")).asDateTime(), date);

    ASSERT_TRUE(proxy->serve());
    m_opening.reset();
    clearMessages();
    openIncome();
    EXPECT_EQ(headerId(), id);
    EXPECT_FALSE(IsCurrentReportOpen()) << "approved: the commit reached the server";
    EXPECT_EQ(closingDate(id).toDate(), QDate::currentDate());
    m_opening.reset();
    repointImportConnection(database().settings());
}

// "Korekta" whose commit answer is lost while the server stays away, the commit having reached
// the server or not: one message, that whether the correction was made is not known; the window
// shows the version it showed (never a correction that may not exist), and no reading fails.
// Opened again once the server answers, the report shows what is stored.
TEST_P(ReportOpenServerLossTest, AKorektaWhoseAnswerIsLostSaysOnlyThatItIsNotKnownAndShowsWhatIsStored)
{
    if (!m_database)
        return;
    const std::unique_ptr<TcpProxy> proxy = reportDataThroughProxy();
    ASSERT_TRUE(proxy);
    const UnhookBeforeCommit unhook;
    ScopedLossLog log;
    int period = 1;
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "the commit reached the server" : "the commit never reached the server");
        setPeriod(QString::number(period++));
        TdtmSprawZq &store = openIncome();
        setFirstAmount(12300);
        ASSERT_TRUE(store.SaveCurrentReport(kIncome, true));
        ASSERT_TRUE(store.CloseCurrentReport());
        ReloadHeaders(kIncome);
        ASSERT_TRUE(store.LoadCurrentReport(kIncome));
        const int id = headerId();
        bool cut = false;
        Transaction::setBeforeCommit([&] {
            if (!cut)
                reached ? proxy->cutAtNextAnswer(false) : proxy->cut();
            cut = true;
        });
        clearMessages();
        (*m_dialogs)->enqueue(Answer::Yes); // "Generowanie sprawozdania korygującego"
        if (CreateCorrection())
            ReloadCurrentReport(); // as the forms follow it
        Transaction::setBeforeCommit({});
        ASSERT_TRUE(cut);
        const QString said = messages().join(QLatin1Char('|'));
        ASSERT_EQ(messages().size(), 2) << said.toStdString();
        EXPECT_TRUE(messages().at(1).contains(QStringLiteral("nie wiadomo, czy korekta została utworzona")))
            << said.toStdString();
        EXPECT_FALSE(said.contains(kCorrectionNotMade)) << said.toStdString();
        EXPECT_EQ(header().recordCount(), 1);
        EXPECT_EQ(headerId(), id);
        EXPECT_EQ(StoreDW()->MemD2().recordCount(), 1);

        ASSERT_TRUE(proxy->serve());
        m_opening.reset();
        clearMessages();
        openIncome();
        EXPECT_EQ(header().recordCount(), reached ? 2 : 1);
        EXPECT_EQ(header().fieldByName(QStringLiteral("WERSJA")).asInteger(), reached ? 1 : 0);
        EXPECT_EQ(StoreDW()->MemD2().recordCount(), 1);
        m_opening.reset();
    }
    repointImportConnection(database().settings());
}

// "Zatwierdź" whose commit answer was lost, the server away: once it answers, the same window's
// next command finds the report approved by this workstation, not "in the meantime" by another.
TEST_P(ReportOpenServerLossTest, AnApprovalWhoseAnswerWasLostIsNotTakenForAnotherWorkstations)
{
    if (!m_database)
        return;
    const std::unique_ptr<TcpProxy> proxy = reportDataThroughProxy();
    ASSERT_TRUE(proxy);
    TdtmSprawZq &store = openIncome();
    setFirstAmount(12300);
    ASSERT_TRUE(store.SaveCurrentReport(kIncome, true));
    const UnhookBeforeCommit unhook;
    Transaction::setBeforeCommit([&] { proxy->cutAtNextAnswer(false); });
    ScopedLossLog log;
    clearMessages();
    EXPECT_FALSE(store.CloseCurrentReport());
    Transaction::setBeforeCommit({});
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("nie wiadomo, czy sprawozdanie zostało zatwierdzone")));
    ASSERT_TRUE(IsCurrentReportOpen()) << "shown as it was";

    ASSERT_TRUE(proxy->serve());
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes); // read anew
    EXPECT_FALSE(store.ConfirmVersionUnchanged(kIncome, kApprovalFailed));
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(messages().at(0).contains(QStringLiteral("w międzyczasie"))) << messages().at(0).toStdString();
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("zatwierdzone na tym stanowisku"))) << messages().at(0).toStdString();
    m_opening.reset();
    repointImportConnection(database().settings());
}

INSTANTIATE_TEST_SUITE_P(Backends, ReportOpenServerLossTest, ::testing::Values(Backend::Firebird), backendName);
