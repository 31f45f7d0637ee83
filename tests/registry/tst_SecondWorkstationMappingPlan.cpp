// The second workstation beside the balance-position mapping and the plan of reports: a mapping
// is saved as the change its window made, so the other's pairs stay; a plan entry added on both at
// one instant is stored once; marks and removals claim the entry as it was shown; a commit whose
// answer was lost is read back.

#include "SecondWorkstation.h"

#include "platform/data/RowLock.h"
#include "platform/data/Transaction.h"
#include "registry/NewPeriod.h"
#include "registry/dmBilMapZq.h"
#include "registry/dmBilPozZq.h"
#include "registry/dmSprawPlanZq.h"
#include "support/TcpProxy.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace pellar::test {

namespace {

const QString kChangedElsewhere = QStringLiteral("zmienione");
const QString kDeletedElsewhere = QStringLiteral("usunięte na innym stanowisku");

// --- balance mapping ------------------------------------------------------------------------

// IV kwartał 2003 with the dictionary's unit positions and three consolidated ones, and a saved
// mapping of one pair: "1.1. Grunty" -> "Aktywa trwałe".
class MappingYear
{
public:
    explicit MappingYear(SecondWorkstationTest &t)
    {
        t.grant(kRightModifyReports);
        t.addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("351556080"),
                  QDate(2002, 1, 1));
        OpenChosenPeriod(PeriodChoice{2003, 3}, false, false, false);
        EXPECT_TRUE(AcquireBalancePositionModule());
        BalancePositionModule()->setFromCurrentPeriod();
        BalancePositionModule()->SynchronizeWithDictionary();
        EXPECT_TRUE(BalancePositionModule()->WriteChanges());
        ReleaseBalancePositionModule();
        execSql(mainDatabase(), QStringLiteral("delete from S_BILANSMAP"));
        m_names = {{unitPosition(QStringLiteral("1.1. Grunty")), QStringLiteral("grunty")},
                   {unitPosition(QStringLiteral("1.5. Inne środki trwałe")), QStringLiteral("inne")}};
        int order = 100;
        for (const char *name : {"Aktywa trwałe", "Należności", "Środki pieniężne"}) {
            m_names.insert(addConsolidatedPosition(QString::fromUtf8(name), order, 901 + order),
                           QString::fromUtf8(name).section(QLatin1Char(' '), 0, 0).toLower());
            ++order;
        }
    }

    int id(const QString &label) const { return m_names.key(label); }

    // The mapping module opened on the year whose only stored pair is "grunty" -> "aktywa".
    bool mappingWithOnePair()
    {
        execSql(mainDatabase(), QStringLiteral("delete from BILMAP"));
        execSql(mainDatabase(), insertSql(QStringLiteral("grunty"), QStringLiteral("aktywa")));
        if (!CreateBalanceMappingModule())
            return false;
        BalanceMappingModule()->setFromCurrentPeriod();
        BalanceMappingModule()->LoadPositions();
        return true;
    }

    // The saved mapping as "unit>consolidated:share", in order.
    QStringList stored() const
    {
        SqlQuery q(mainDatabase(), QStringLiteral("select POLE1, POLE2, CZESC from BILMAP where ROK='03' and "
                                                  "OKRES='4' and ID_Wom=:W"));
        q.setParam(QStringLiteral("W"), kTestWom);
        q.exec();
        QStringList pairs;
        while (q.next())
            pairs << QStringLiteral("%1>%2:%3")
                         .arg(m_names.value(q.integer(QStringLiteral("POLE1"))),
                              m_names.value(q.integer(QStringLiteral("POLE2"))))
                         .arg(q.real(QStringLiteral("CZESC")));
        pairs.sort();
        return pairs;
    }

    // A pair written as another workstation writes it (its own transaction, committed).
    QString insertSql(const QString &unit, const QString &consolidated, int share = 100) const
    {
        return QStringLiteral("insert into BILMAP (ID_Wom, ID_Zq, ROK, OKRES, OKRES2, POLE1, POLE2, CZESC) "
                              "values (%1, 0, '03', '4', 0, %2, %3, %4)")
            .arg(kTestWom)
            .arg(id(unit))
            .arg(id(consolidated))
            .arg(share);
    }
    QString pairWhere(const QString &unit, const QString &consolidated) const
    {
        return QStringLiteral(" where POLE1=%1 and POLE2=%2").arg(id(unit)).arg(id(consolidated));
    }

private:
    static int unitPosition(const QString &name)
    {
        return scalar(QStringLiteral("select ID_BILPOZ from ZqBILPOZ where NAZWA=:N and ID_Zq=0"),
                      {{QStringLiteral("N"), name}});
    }

    QHash<int, QString> m_names;
};

// Both open "Mapowanie"; the other workstation saves first, then this one presses OK. The pairs
// each added stay; a pair removed on both is gone; what this window removes or relies on that the
// other changed or removed is refused with nothing of its save written; an untouched window
// writes nothing.
SECOND_WORKSTATION_ROW(BalanceMappingIsSavedAsTheChangeItsWindowMade)
{
    MappingYear year(t);
    struct Case
    {
        const char *name;
        QStringList other;                                          // the other's statements
        QList<std::pair<bool, std::pair<QString, QString>>> window; // true: assign; false: remove
        QString told;                                               // part of what this one is told
        QStringList stored;
    };
    const Case cases[] = {
        {"pairs added on both are both kept",
         {year.insertSql(QStringLiteral("inne"), QStringLiteral("aktywa"))},
         {{true, {QStringLiteral("grunty"), QStringLiteral("należności")}}},
         {},
         {QStringLiteral("grunty>aktywa:100"), QStringLiteral("grunty>należności:100"),
          QStringLiteral("inne>aktywa:100")}},
        {"the same pair added on both is kept once",
         {year.insertSql(QStringLiteral("grunty"), QStringLiteral("należności"))},
         {{true, {QStringLiteral("grunty"), QStringLiteral("należności")}}},
         {},
         {QStringLiteral("grunty>aktywa:100"), QStringLiteral("grunty>należności:100")}},
        {"a pair removed on both is gone",
         {QStringLiteral("delete from BILMAP") +
          year.pairWhere(QStringLiteral("grunty"), QStringLiteral("aktywa"))},
         {{false, {QStringLiteral("grunty"), QStringLiteral("aktywa")}}},
         {},
         {}},
        {"a pair removed here and given another share there is refused",
         {QStringLiteral("update BILMAP set CZESC=50") +
          year.pairWhere(QStringLiteral("grunty"), QStringLiteral("aktywa"))},
         {{true, {QStringLiteral("inne"), QStringLiteral("należności")}},
          {false, {QStringLiteral("grunty"), QStringLiteral("aktywa")}}},
         kChangedElsewhere,
         {QStringLiteral("grunty>aktywa:50")}},
        {"a pair of a position removed there is refused",
         {QStringLiteral("delete from BILPOZ where ID_BILPOZ=%1").arg(year.id(QStringLiteral("środki")))},
         {{false, {QStringLiteral("grunty"), QStringLiteral("aktywa")}},
          {true, {QStringLiteral("inne"), QStringLiteral("środki")}}},
         kDeletedElsewhere,
         {QStringLiteral("grunty>aktywa:100")}},
        {"a window closed untouched writes nothing",
         {QStringLiteral("update BILMAP set CZESC=50") +
              year.pairWhere(QStringLiteral("grunty"), QStringLiteral("aktywa")),
          year.insertSql(QStringLiteral("inne"), QStringLiteral("aktywa"))},
         {},
         {},
         {QStringLiteral("grunty>aktywa:50"), QStringLiteral("inne>aktywa:100")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(year.mappingWithOnePair());
        TdtmBilMapZq &m = *BalanceMappingModule();
        for (const QString &sql : c.other)
            t.otherExec(sql);
        t.dialogs().clear();
        for (const auto &[assign, pair] : c.window) {
            // The current rows of both lists, as the operator clicks them.
            ASSERT_TRUE(m.memBilMapZq().locate(QStringLiteral("ID_BILPOZ"), year.id(pair.first)));
            ASSERT_TRUE(m.memBilMapSkons().locate(QStringLiteral("ID_BILPOZ"), year.id(pair.second)));
            if (assign) {
                m.AssignPosition();
            } else {
                t.dialogs().enqueue(Answer::Yes);
                m.RemoveAssignment();
            }
        }
        t.dialogs().clear();
        const int pairsShown = m.memBilMap().recordCount();
        const bool saved = m.SaveMapping();
        EXPECT_EQ(saved, c.told.isEmpty());
        if (c.told.isEmpty()) {
            EXPECT_TRUE(t.said().isEmpty()) << t.said().join(QLatin1Char('|')).toStdString();
        } else {
            EXPECT_EQ(t.said().size(), 1);
            EXPECT_TRUE(t.said().value(0).contains(c.told)) << t.said().value(0).toStdString();
            EXPECT_EQ(m.memBilMap().recordCount(), pairsShown); // the window keeps its mapping
        }
        EXPECT_EQ(year.stored().join(QStringLiteral(", ")).toStdString(),
                  c.stored.join(QStringLiteral(", ")).toStdString());
        FreeBalanceMappingModule();
    }
}

// "Mapowanie" saved while another workstation's write holds a position of an added pair (its
// transaction open): refused with the lock's sentence, nothing written, the window's pairs kept;
// once released the same save is stored once.
SECOND_WORKSTATION_ROW(BalanceMappingSavedWhileAPositionIsHeldElsewhere)
{
    MappingYear year(t);
    ASSERT_TRUE(year.mappingWithOnePair());
    TdtmBilMapZq &m = *BalanceMappingModule();
    ASSERT_TRUE(m.memBilMapZq().locate(QStringLiteral("ID_BILPOZ"), year.id(QStringLiteral("inne"))));
    ASSERT_TRUE(m.memBilMapSkons().locate(QStringLiteral("ID_BILPOZ"), year.id(QStringLiteral("należności"))));
    m.AssignPosition();
    const ShortLockWaits shortWaits({kMainConnection, t.other().connectionName()});
    {
        HeldWrite held(t.other().connectionName(), QStringLiteral("update ZqBILPOZ set NAZWA=NAZWA where ID_BILPOZ=%1")
                                                       .arg(year.id(QStringLiteral("inne"))));
        ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
        t.dialogs().clear();
        EXPECT_FALSE(m.SaveMapping());
        EXPECT_EQ(t.said(), QStringList{kMappingSaveFailed + QStringLiteral("\r\n") + kRowLockedText});
        EXPECT_EQ(year.stored(), QStringList{QStringLiteral("grunty>aktywa:100")});
        EXPECT_EQ(m.memBilMap().recordCount(), 2);
        EXPECT_TRUE(m.isModified());
    }
    t.dialogs().clear();
    EXPECT_TRUE(m.SaveMapping());
    EXPECT_EQ(t.said(), QStringList());
    EXPECT_EQ(year.stored(), (QStringList{QStringLiteral("grunty>aktywa:100"), QStringLiteral("inne>należności:100")}));
    FreeBalanceMappingModule();
}

// --- plan of reports ------------------------------------------------------------------------

// I kwartał 2004 with a budget unit and a small dictionary of budget parts; this workstation's
// editor is open on the unit, the other's plan module reads the same unit on its own connection.
class PlanScene
{
public:
    explicit PlanScene(SecondWorkstationTest &t) : m_t(t)
    {
        t.grant(kRightModifyReports);
        t.addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("351556080"),
                  QDate(2002, 1, 1));
        execSql(mainDatabase(), QStringLiteral("delete from S_CZESCIB"));
        execSql(mainDatabase(),
                QStringLiteral("insert into S_CZESCIB (CZB_ID, CZESCBUDZET, NAZWA) values (12, "
                               "'85/12', 'Województwo małopolskie')"));
        OpenChosenPeriod(PeriodChoice{2004, 0}, false, false, false);
        m_session = std::make_unique<PlanEditorSession>();
        EXPECT_TRUE(m_session->ok());
        m_other = std::make_unique<TdtmSprawPlanZq>();
        m_other->setConnection(t.other().connectionName());
        m_other->Refresh();
        t.dialogs().clear();
    }
    ~PlanScene()
    {
        Transaction::setAfterBegin({});
        m_other.reset();
        m_session.reset();
    }

    TdtmSprawPlanZq &here() { return *PlanModule(); }
    TdtmSprawPlanZq &there() { return *m_other; }

    // The other workstation's operator at work.
    void asOther(const std::function<void()> &work)
    {
        ScopedActiveUser kowa(QStringLiteral("KOWA"));
        work();
    }

    int entries(const QString &kind)
    {
        return scalar(QStringLiteral("select count(*) from ZqSPRAWPLAN where ID_Zq=1 and ROK='04' and "
                                     "KWARTAL='1' and TYPSPR=:K"),
                      {{QStringLiteral("K"), kind}});
    }

    // An Rb-30 entry 801/80101 added here; its key.
    int addedEntry()
    {
        here().pgSprawPlanChange(TabRb30);
        EXPECT_TRUE(here().BtnAddClick());
        here().setDraftDivision(QStringLiteral("801"));
        here().setDraftChapter(QStringLiteral("80101"));
        m_t.dialogs().enqueue(Answer::Yes);
        here().btnAcceptClick();
        m_t.dialogs().clear();
        const int key = scalar(QStringLiteral("select PODTYP from ZqSPRAWPLAN where TYPSPR='RB30'"));
        there().Refresh();
        EXPECT_TRUE(there().LocateEntry(key));
        EXPECT_TRUE(here().LocateEntry(key));
        return key;
    }

private:
    SecondWorkstationTest &m_t;
    std::unique_ptr<PlanEditorSession> m_session;
    std::unique_ptr<TdtmSprawPlanZq> m_other;
};

// Both prepare the same entry and answer "Tak" at one instant: on the server the other's entry
// is committed while this one's transaction is under way and cannot yet see it; on the local
// file a transaction holds the write lock from its start, so the other's "Tak" comes just before.
// One entry is stored, the other's; this one is told as when it confirms after the other.
SECOND_WORKSTATION_ROW(PlanEntryAddedOnBothAtOneInstantIsStoredOnce)
{
    PlanScene scene(t);
    struct Case
    {
        const char *name;
        int tab;
        QString kind;
        std::function<void(TdtmSprawPlanZq &)> draft;
    };
    const Case cases[] = {
        {"Rb-30 852/85205", TabRb30, QStringLiteral("RB30"),
         [](TdtmSprawPlanZq &p) {
             p.setDraftDivision(QStringLiteral("852"));
             p.setDraftChapter(QStringLiteral("85205"));
         }},
        {"Rb-50 with a budget part", TabRb50, QStringLiteral("RB50"),
         [](TdtmSprawPlanZq &p) { p.setDraftBudgetPart(12); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (TdtmSprawPlanZq *p : {&scene.here(), &scene.there()}) {
            p->pgSprawPlanChange(c.tab);
            ASSERT_TRUE(p->BtnAddClick());
            c.draft(*p);
        }
        t.dialogs().clear();
        t.dialogs().enqueue(Answer::Yes); // this one's "Tak"
        t.dialogs().enqueue(Answer::Yes); // the other's
        auto otherConfirms = std::make_shared<std::function<void()>>(
            [&] { scene.asOther([&] { scene.there().btnAcceptClick(); }); });
        std::unique_ptr<DialogService> scripted;
        if (t.backend() == Backend::Firebird) {
            Transaction::setAfterBegin([otherConfirms] {
                if (const std::function<void()> run = std::exchange(*otherConfirms, {}))
                    run();
            });
        } else {
            scripted = setDialogService(std::make_unique<WhileShown>(
                t.dialogs(), QStringLiteral("plan.confirmAdd"), [otherConfirms] { (*otherConfirms)(); }));
        }
        scene.here().btnAcceptClick();
        Transaction::setAfterBegin({});
        if (scripted)
            setDialogService(std::move(scripted));

        EXPECT_EQ(scene.entries(c.kind), 1);
        EXPECT_EQ(text(QStringLiteral("select OPERATOR from ZqSPRAWPLAN where TYPSPR=:K"),
                       {{QStringLiteral("K"), c.kind}}),
                  QStringLiteral("KOWA"));
        EXPECT_EQ(t.said(), (QStringList{kPlanConfirmAdd, kPlanConfirmAdd, kPlanDuplicateEntry}));
        EXPECT_EQ(scene.there().mode(), TdtmSprawPlanZq::Mode::Idle);
        EXPECT_EQ(scene.here().mode(), TdtmSprawPlanZq::Mode::Adding); // open for correction
        scene.here().btnCancelClick();
    }
}

// "Tak" on a new entry while another workstation's write holds the unit's row of the period (its
// transaction open): refused with the lock's sentence, nothing stored, the entry still open for
// confirming; once released the same "Tak" stores it once.
SECOND_WORKSTATION_ROW(PlanEntryAddedWhileTheUnitIsHeldElsewhere)
{
    PlanScene scene(t);
    scene.here().pgSprawPlanChange(TabRb30);
    ASSERT_TRUE(scene.here().BtnAddClick());
    scene.here().setDraftDivision(QStringLiteral("852"));
    scene.here().setDraftChapter(QStringLiteral("85205"));
    const ShortLockWaits shortWaits({kMainConnection, t.other().connectionName()});
    {
        HeldWrite held(t.other().connectionName(),
                       QStringLiteral("update ZqOBS set ID_Zq = ID_Zq where ID_Zq = 1"));
        ASSERT_TRUE(held.isHeld()) << held.error().toStdString();
        t.dialogs().clear();
        t.dialogs().enqueue(Answer::Yes);
        scene.here().btnAcceptClick();
        EXPECT_EQ(t.said(), (QStringList{kPlanConfirmAdd, kPlanDeleteFailed + QStringLiteral("\r\n") + kRowLockedText}));
        EXPECT_EQ(scene.entries(QStringLiteral("RB30")), 0);
        EXPECT_EQ(scene.here().mode(), TdtmSprawPlanZq::Mode::Adding);
    }
    t.dialogs().clear();
    t.dialogs().enqueue(Answer::Yes);
    scene.here().btnAcceptClick();
    EXPECT_EQ(t.said(), QStringList{kPlanConfirmAdd});
    EXPECT_EQ(scene.entries(QStringLiteral("RB30")), 1);
    EXPECT_EQ(scene.here().mode(), TdtmSprawPlanZq::Mode::Idle);
}

// Both show the entry unmarked; the other marks it ("Usuń pozycję"), then this one does: told who
// marked it, nothing written; "Nie" keeps this one's view.
SECOND_WORKSTATION_ROW(PlanEntryMarkedOnBothIsMarkedOnceAndTheLaterTold)
{
    PlanScene scene(t);
    const int key = scene.addedEntry();
    scene.asOther([&] { EXPECT_TRUE(scene.there().btnDeleteClick()); });
    t.dialogs().enqueue(Answer::No);
    EXPECT_FALSE(scene.here().btnDeleteClick());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).contains(QStringLiteral("zmienione przez użytkownika KOWA")))
        << t.said().at(0).toStdString();
    EXPECT_EQ(scene.here().mode(), TdtmSprawPlanZq::Mode::Idle);
    const auto stored = [&](const char *column) {
        return text(
            QStringLiteral("select %1 from ZqSPRAWPLAN where PODTYP=%2").arg(QLatin1String(column)).arg(key));
    };
    EXPECT_EQ(stored("TYMCZ"), QStringLiteral("T"));
    EXPECT_EQ(stored("OPERATOR"), QStringLiteral("KOWA"));
}

// The other removes the entry ("Usuń pozycję", "Potwierdź", "Tak"); this one, still showing it,
// marks it: told it was removed, nothing written.
SECOND_WORKSTATION_ROW(PlanEntryRemovedThenMarkedIsTold)
{
    PlanScene scene(t);
    const int key = scene.addedEntry();
    scene.asOther([&] {
        ASSERT_TRUE(scene.there().btnDeleteClick());
        t.dialogs().enqueue(Answer::Yes);
        scene.there().btnAcceptClick();
    });
    ASSERT_EQ(scene.entries(QStringLiteral("RB30")), 0);
    t.dialogs().clear();
    t.dialogs().enqueue(Answer::Yes); // read anew
    ASSERT_TRUE(scene.here().LocateEntry(key));
    EXPECT_FALSE(scene.here().btnDeleteClick());
    ASSERT_EQ(t.said().size(), 1);
    EXPECT_TRUE(t.said().at(0).contains(kDeletedElsewhere)) << t.said().at(0).toStdString();
    EXPECT_EQ(scene.entries(QStringLiteral("RB30")), 0);
    EXPECT_EQ(scene.here().tblZqSprawPlanRb30().recordCount(), 0);
}

// One workstation alone: the line to the server breaks as the commit's answer comes back. The
// entry was stored, so it is said stored (no "Niepowodzenie ... Zmień wartości"), the editor
// leaves adding, and no second entry can follow.
SECOND_WORKSTATION_ROW(PlanEntryWhoseCommitAnswerWasLostIsReadBackAndSaidStored)
{
    if (t.backend() != Backend::Firebird)
        GTEST_SKIP() << "a commit's answer is lost only on the way from a server";
    PlanScene scene(t);
    const ServerAddress server = parseGdbPath(appConfig().GDBPath);
    TcpProxy proxy(server.host.isEmpty() ? QStringLiteral("127.0.0.1") : server.host,
                   quint16(server.port > 0 ? server.port : 3050));
    ASSERT_TRUE(proxy.serve());
    const QString line = QStringLiteral("PLAN_VIA_PROXY");
    const QSqlDatabase main = mainDatabase();
    openConnection(line, ConnectionSettings::firebird(
                             QStringLiteral("127.0.0.1/%1:%2").arg(proxy.port()).arg(server.path),
                             main.userName(), main.password()));
    struct Close
    {
        QString name;
        ~Close()
        {
            Transaction::setBeforeCommit({});
            closeConnection(name);
        }
    } close{line};
    scene.here().setConnection(line);
    scene.here().Refresh();
    auto fired = std::make_shared<bool>(false);
    Transaction::setBeforeCommit([&proxy, fired] {
        if (!std::exchange(*fired, true))
            proxy.cutAtNextAnswer(true);
    });
    scene.here().pgSprawPlanChange(TabRb30);
    ASSERT_TRUE(scene.here().BtnAddClick());
    scene.here().setDraftDivision(QStringLiteral("852"));
    scene.here().setDraftChapter(QStringLiteral("85205"));
    t.dialogs().enqueue(Answer::Yes);
    scene.here().btnAcceptClick();
    Transaction::setBeforeCommit({});

    EXPECT_TRUE(*fired);
    EXPECT_EQ(t.said(), QStringList{kPlanConfirmAdd});
    EXPECT_EQ(scene.entries(QStringLiteral("RB30")), 1);
    EXPECT_EQ(scene.here().mode(), TdtmSprawPlanZq::Mode::Idle);
    EXPECT_EQ(scene.here().tblZqSprawPlanRb30().recordCount(), 1);
    scene.here().setConnection({});
}

} // namespace

} // namespace pellar::test
