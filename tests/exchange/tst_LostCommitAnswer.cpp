// The writes beside the report store whose commit meets a broken line: the dispatch's records,
// the load of a received report (over a version and as a new one) and the deletion of a unit.
// Whether the line broke before the commit reached the server, after it (the answer lost) with
// the server back, or with the server staying away, what is said agrees with what the database
// holds: not stored and said so, stored and said done, or said not known.

#include "exchange/ExportDispatch.h"
#include "exchange/ImportFixture.h"
#include "platform/data/Transaction.h"
#include "registry/dmZarzadzZq.h"
#include "support/TcpProxy.h"

#include <functional>
#include <utility>
#include <memory>

namespace pellar::test {

namespace {

enum class Line
{
    CutBeforeCommit,  // the commit never reached the server
    AnswerLost,       // made by the server, its answer lost; the server answers again at once
    AnswerLostAndGone // made, answer lost, and the server stays away for the read back
};

// What a write of the table says and stores.
struct Seen
{
    QString said;
    bool stored = false;
};

class LostCommitAnswer : public ImportTest
{
protected:
    void TearDown() override
    {
        Transaction::setBeforeCommit({});
        Transaction::setAfterBegin({});
        if (m_proxy) {
            // Back on the direct line before the proxy goes.
            m_module.reset();
            openMainConnections(database().settings());
            m_proxy.reset();
        }
        while (RegisterModule())
            ReleaseRegisterModule();
        m_observer = QSqlDatabase();
        ImportTest::TearDown();
    }

    // DB_Zq through a proxy the test can cut; the checks read through a connection of their own.
    bool throughProxy()
    {
        const ServerAddress server = parseGdbPath(database().settings().gdbPath);
        m_proxy = std::make_unique<TcpProxy>(server.host.isEmpty() ? QStringLiteral("127.0.0.1") : server.host,
                                             quint16(server.port > 0 ? server.port : 3050));
        if (!m_proxy->serve())
            return false;
        ConnectionSettings viaProxy = database().settings();
        viaProxy.gdbPath = QStringLiteral("127.0.0.1/%1:%2").arg(m_proxy->port()).arg(server.path);
        openMainConnections(viaProxy);
        m_observer = database().open(QStringLiteral("OBSERVER"));
        return true;
    }

    int observed(const QString &sql)
    {
        SqlQuery q(m_observer, sql);
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The line breaks at the next outermost commit.
    void breakAtCommit(Line line)
    {
        auto fired = std::make_shared<bool>(false);
        Transaction::setBeforeCommit([this, line, fired] {
            if (std::exchange(*fired, true))
                return;
            if (line == Line::CutBeforeCommit) {
                m_proxy->cut();
                m_proxy->serve();
            } else {
                m_proxy->cutAtNextAnswer(line == Line::AnswerLost);
            }
        });
    }

    std::unique_ptr<TcpProxy> m_proxy;
    QSqlDatabase m_observer;
};

const QString kNotKnown = QStringLiteral("nie wiadomo");

} // namespace

TEST_P(LostCommitAnswer, WhatIsSaidAgreesWithWhatIsStored)
{
    if (!m_ready)
        return;
    ASSERT_TRUE(throughProxy());
    exec("insert into RIGHTS (USERID, GRUPA, OPCJA, VAL1) values ('ADM', 'Uprawnienia', 'Usuwanie sprawozdań', 'Tak')");
    ScopedScriptedDialogs dialogs;
    // The staged archive to load, made by the export before any line breaks.
    const QString archive = exportArchive(ArchiveKind::Basic);
    ASSERT_TRUE(stageArchive(archive)) << dialogs->texts().join('|').toStdString();
    module().BuildUnitMatchTable();
    ASSERT_TRUE(module().AllUnitsMatched() && module().MatchBudgetUnits());
    const int bufferIncome = bufferInt("select IDSPRAW from ZqSPRAWOZD where TYPSPR='D' and ID_Zq=1");
    const int bufferSecondIncome = bufferInt("select IDSPRAW from ZqSPRAWOZD where TYPSPR='D' and ID_Zq=2");
    ASSERT_TRUE(AcquireRegisterModule());

    struct Write
    {
        const char *name;
        std::function<Seen(Line)> run;
        QString notStored; // what it says when nothing was stored
        QString stored;    // what it says when done
    };
    const QString folder = m_dir.filePath(QStringLiteral("dyskietka"));
    const QList<Write> writes = {
        {"export records",
         [&](Line line) {
             const int before = observed("select count(*) from ZDARZEN");
             TdtmArchZq exporter(mainDatabase(), testPlace(), QStringLiteral("351556080"));
             exporter.setFolders(appConfig().PathTemp, appConfig().PathArch);
             DispatchRequest request;
             request.folder = folder;
             dialogs->enqueue(Answer::Yes); // the folder is made
             breakAtCommit(line);
             RunDispatch(exporter, nullptr, request);
             return Seen{dialogs->texts().join('|'), observed("select count(*) from ZDARZEN") == before + 1};
         },
         kDispatchNotRecorded, QStringLiteral("Wysyłka powiodła się.")},
        {"import load",
         [&](Line line) {
             dialogs->enqueue(Answer::Yes); // over the approved version
             breakAtCommit(line);
             module().LoadReportFromBuffer(bufferIncome, true); // the report's write alone
             return Seen{dialogs->texts().join('|'),
                         observed("select count(*) from ZqSPRAWOZD where IDSPRAW=101 and ZDARZIMP=2") == 1};
         },
         QStringLiteral("Zmiany tego sprawozdania wycofano."), QString()},
        {"import load as a new version",
         [&](Line line) {
             // The stored version approved, holding data and stamped otherwise: the loaded one
             // becomes its correction.
             for (const char *sql :
                  {"delete from ZqD2 where ID_Zq=2 and IDSPRAW<>103",
                   "delete from ZqSPRAWOZD where ID_Zq=2 and TYPSPR='D' and IDSPRAW<>103",
                   "update ZqSPRAWAKT set IDSPRAW=103, WERSJA=0 where ID_Zq=2 and TYPSPR='D'",
                   "update ZqSPRAWOZD set NODATA='N', STAMP='A0000E9x00' where IDSPRAW=103"})
                 execSql(m_observer, QLatin1String(sql));
             dialogs->enqueue(Answer::Yes); // over the other stamp
             dialogs->enqueue(Answer::Yes); // as a correction
             breakAtCommit(line);
             module().LoadReportFromBuffer(bufferSecondIncome, true);
             return Seen{dialogs->texts().join('|'),
                         observed("select count(*) from ZqSPRAWOZD where ID_Zq=2 and TYPSPR='D'") == 2};
         },
         QStringLiteral("Zmiany tego sprawozdania wycofano."), QString()},
        {"unit deletion",
         [&](Line line) {
             // Unit 1 until it is gone, then unit 2.
             const int unit = observed("select count(*) from ZqDOP where ID_Zq=1 and HISTORIA=1") == 1 ? 1 : 2;
             RegisterEntry entry;
             entry.idZq = unit;
             entry.idWom = kWom;
             entry.historia = 1;
             entry.from = QDate(2004, 1, 1);
             entry.to = QDate(2080, 12, 31);
             entry.name = QStringLiteral("jednostka %1").arg(unit);
             dialogs->enqueue(Answer::Yes);
             dialogs->enqueue(Answer::Yes); // its approved and sent reports too
             breakAtCommit(line);
             RegisterModule()->DeleteRegisterEntry(entry);
             return Seen{dialogs->texts().join('|'),
                         observed(QStringLiteral("select count(*) from ZqDOP where ID_Zq=%1 and HISTORIA=1").arg(unit)) == 0};
         },
         kUnitDeletionFailed, QString()},
    };

    // Not stored first: a write stored once would read as stored ever after.
    for (const Write &write : writes) {
        for (const Line line : {Line::CutBeforeCommit, Line::AnswerLost, Line::AnswerLostAndGone}) {
            SCOPED_TRACE(std::string(write.name) + (line == Line::CutBeforeCommit ? ": cut before the commit"
                                                    : line == Line::AnswerLost    ? ": answer lost"
                                                                                  : ": answer lost, server away"));
            dialogs->clear();
            const Seen seen = write.run(line);
            EXPECT_EQ(seen.stored, line != Line::CutBeforeCommit) << seen.said.toStdString();
            switch (line) {
            case Line::CutBeforeCommit:
                EXPECT_TRUE(seen.said.contains(write.notStored)) << seen.said.toStdString();
                EXPECT_FALSE(seen.said.contains(kNotKnown)) << seen.said.toStdString();
                break;
            case Line::AnswerLost:
                EXPECT_TRUE(seen.said.contains(write.stored)) << seen.said.toStdString();
                EXPECT_FALSE(seen.said.contains(write.notStored)) << seen.said.toStdString();
                EXPECT_FALSE(seen.said.contains(kNotKnown)) << seen.said.toStdString();
                break;
            case Line::AnswerLostAndGone:
                EXPECT_TRUE(seen.said.contains(kNotKnown)) << seen.said.toStdString();
                EXPECT_FALSE(seen.said.contains(write.notStored)) << seen.said.toStdString();
                ASSERT_TRUE(m_proxy->serve());
                break;
            }
        }
    }
}

// The dispatch's records are written only once the archive has left; a line that breaks while
// they are written (before any commit) leaves them out, and the operator is told the archive went
// but the sending is not recorded, with the reason.
TEST_P(LostCommitAnswer, ARecordingCutAfterTheDeliveryIsSaidDeliveredAndNotRecorded)
{
    if (!m_ready)
        return;
    ASSERT_TRUE(throughProxy());
    ScopedScriptedDialogs dialogs;
    const QString folder = m_dir.filePath(QStringLiteral("dyskietka"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The first transaction reads what is packed; the second records the sending.
    int begun = 0;
    Transaction::setAfterBegin([&] {
        if (++begun == 2) {
            m_proxy->cut();
            m_proxy->serve();
        }
    });
    TdtmArchZq exporter(mainDatabase(), testPlace(), QStringLiteral("351556080"));
    exporter.setFolders(appConfig().PathTemp, appConfig().PathArch);
    DispatchRequest request;
    request.folder = folder;
    const DispatchOutcome out = RunDispatch(exporter, nullptr, request);
    Transaction::setAfterBegin({});

    const QString said = dialogs->texts().join('|');
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("R4A00102ZQ.ZIP"))));
    EXPECT_TRUE(said.startsWith(QStringLiteral("Wysyłka powiodła się."))) << said.toStdString();
    EXPECT_TRUE(said.contains(kDispatchNotRecorded)) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Utracono połączenie z serwerem bazy danych"))) << said.toStdString();
    EXPECT_FALSE(said.contains(kNotKnown)) << said.toStdString();
    EXPECT_EQ(observed("select count(*) from ZDARZEN"), 0);
    EXPECT_EQ(observed("select count(*) from ZDARZSPR"), 0);
    EXPECT_EQ(observed("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null"), 0);
}

// A commit's answer is lost only on the way from a server.
INSTANTIATE_TEST_SUITE_P(Backends, LostCommitAnswer, ::testing::Values(Backend::Firebird), backendName);

} // namespace pellar::test
