/*
 * Test fixture that gives each test a database on both back ends, with unit kUnit of kWom
 * registered in ZqOBS for quarters 1 to 4 of 2024. SetUp opens the base database, installs
 * scripted dialogs, points the report context at quarter 1 and grants every right not named
 * through refuse(). TearDown undoes this in reverse order. The helpers query the store directly
 * and add triggers that make chosen writes fail. IncomeStoreTest also acquires the income and
 * expenditure store and keeps its pointer in store.
 */
#pragma once

// A database with the shipped schema on each back end, one unit served in the first quarters of
// 2024, every right granted and the report context pointing at that unit.

#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/dmSprawZq.h"
#include "core/dmSprawZq_DW.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "support/TestDatabase.h"

#include <QSet>

#include <optional>

namespace pellar::test {

inline constexpr int kUnit = 101;
inline constexpr int kWom = 7;

class StoreTest : public BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    void SetUp() override
    {
        BothBackendsTest::SetUp();
        // With no database open, nothing else is set up; tests check m_database the same way and
        // return early.
        if (!m_database)
            return;
        m_dialogs.emplace();
        setPeriod(QStringLiteral("1"));
        // The predicate reads m_refused at each check, so refuse() calls made after SetUp take
        // effect at once.
        m_rights.emplace([this](const QString &option) { return !m_refused.contains(option); });
        for (const char *okres : {"1", "2", "3", "4"})
            addUnit(QString::fromLatin1(okres));
    }

    void TearDown() override
    {
        // The context source captures this, so it is cleared before the fixture's members go away.
        setReportContextSource({});
        m_rights.reset();
        m_dialogs.reset();
        BothBackendsTest::TearDown();
    }

    void setPeriod(const QString &okres, int idZq = kUnit)
    {
        m_context.ID_Zq = idZq;
        m_context.ID_Wom = kWom;
        m_context.ROK = QStringLiteral("24");
        m_context.OKRES = okres;
        m_context.OKRES2 = 0;
        m_context.TYPWom = QStringLiteral("G");
        // Last day of the quarter: okres "1" gives 2024-03-01, then 2024-04-01, then 2024-03-31;
        // okres "4" gives 2024-12-31.
        m_context.DKON = QDate(2024, okres.toInt() * 3, 1).addMonths(1).addDays(-1);
        m_context.OPERATOR = QStringLiteral("TST");
        // The source returns a copy of m_context at each call, so later edits to m_context reach
        // the next reader.
        setReportContextSource([this] { return m_context; });
    }

    void addUnit(const QString &okres, int idZq = kUnit, const QString &typWom = QStringLiteral("G"),
                 const QString &typZq = QStringLiteral("J"))
    {
        // One ZqOBS row per call, with fixed identifiers; the result of exec is not checked.
        SqlQuery q(db(), QStringLiteral(
                             "INSERT INTO ZqOBS (ROK,OKRES,OKRES2,ID_Zq,ID_Wom,REGON,REGON_2,WK,PK,GK,GT,PT,"
                             "TYP_Zq,TYPWom) VALUES ('24',:OKRES,0,:ID_Zq,:ID_Wom,'123456785','00001','14',"
                             "'65','01','1','2',:TYP_Zq,:TYPWom)"));
        q.setParam(QStringLiteral("OKRES"), okres);
        q.setParam(QStringLiteral("ID_Zq"), idZq);
        q.setParam(QStringLiteral("ID_Wom"), kWom);
        q.setParam(QStringLiteral("TYP_Zq"), typZq);
        q.setParam(QStringLiteral("TYPWom"), typWom);
        q.exec();
    }

    void refuse(const QString &option) { m_refused.insert(option); }

    // One value of the first row of a query (null when there is none).
    QVariant scalar(const QString &sql, int id = 0)
    {
        SqlQuery q(db(), sql);
        // id is bound only when the SQL names :ID, and is ignored otherwise.
        if (q.hasParam(QStringLiteral("ID")))
            q.setParam(QStringLiteral("ID"), id);
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }
    int count(const QString &table, int idSpraw)
    {
        // The table name is spliced into the text, not bound; only the report id is a parameter.
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDSPRAW=:ID").arg(table), idSpraw)
            .toInt();
    }
    void exec(const QString &sql) { execSql(db(), sql); }

    // A statement of the table that fails when the condition (on NEW or OLD) holds: a write that
    // breaks off half-way through an operation.
    void failOn(const QString &table, const QString &event, const QString &condition)
    {
        // The condition names the row as ROW.; for DELETE this becomes OLD and otherwise NEW, so
        // "ROW.IDSPRAW=5" on UPDATE becomes "NEW.IDSPRAW=5".
        const QString row = event == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
        const QString when = QString(condition).replace(QStringLiteral("ROW."), row + QLatin1Char('.'));
        if (backend() == Backend::Sqlite) {
            exec(
                QStringLiteral("CREATE TRIGGER TST_FAIL_%1 BEFORE %2 ON %1 WHEN %3 BEGIN SELECT RAISE(ABORT, "
                               "'test failure'); END")
                    .arg(table, event, when));
        } else {
            // Firebird raises a named exception, created once per fixture; m_exceptionMade is
            // shared with refuseWrites.
            if (!m_exceptionMade) {
                exec(QStringLiteral("CREATE EXCEPTION TST_FAIL 'test failure'"));
                m_exceptionMade = true;
            }
            exec(QStringLiteral("CREATE TRIGGER TST_FAIL_%1 FOR %1 BEFORE %2 AS BEGIN IF (%3) THEN EXCEPTION "
                                "TST_FAIL; END")
                     .arg(table, event, when));
        }
    }

    // Every write of the table refused (a full disk, a constraint, as far as the store can tell),
    // until endRefusal.
    void refuseWrites(const QString &table)
    {
        for (const char *event : {"INSERT", "UPDATE", "DELETE"}) {
            // One trigger per event, named from the event's first three letters, e.g.
            // TST_NO_INS_ZqD2 for INSERT on ZqD2.
            const QString name = QStringLiteral("TST_NO_%1_%2").arg(QLatin1String(event).left(3), table);
            if (backend() == Backend::Sqlite) {
                exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 BEGIN SELECT RAISE(ABORT, 'test failure'); END")
                         .arg(name, QLatin1String(event), table));
            } else {
                if (!m_exceptionMade) {
                    exec(QStringLiteral("CREATE EXCEPTION TST_FAIL 'test failure'"));
                    m_exceptionMade = true;
                }
                exec(QStringLiteral("CREATE TRIGGER %1 FOR %3 BEFORE %2 AS BEGIN EXCEPTION TST_FAIL; END")
                         .arg(name, QLatin1String(event), table));
            }
        }
    }
    // Drops the three triggers by the names refuseWrites gave them, so it must follow refuseWrites
    // on the same table.
    void endRefusal(const QString &table)
    {
        for (const char *event : {"INSERT", "UPDATE", "DELETE"})
            exec(QStringLiteral("DROP TRIGGER TST_NO_%1_%2").arg(QLatin1String(event).left(3), table));
    }

    // Texts shown by the scripted dialogs; valid only after SetUp created m_dialogs.
    QStringList messages() { return (*m_dialogs)->texts(); }
    void clearMessages() { (*m_dialogs)->clear(); }

    ReportContext m_context;
    QSet<QString> m_refused;
    std::optional<ScopedReportRights> m_rights;
    std::optional<ScopedScriptedDialogs> m_dialogs;
    bool m_exceptionMade = false;
};

// The same with the income and expenditure store acquired for the test and released after it.
class IncomeStoreTest : public StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        if (!m_database)
            return;
        // A failed assertion ends SetUp here and leaves store null.
        ASSERT_TRUE(AcquireStoreDW());
        store = StoreDW();
    }
    void TearDown() override
    {
        // Releases until StoreDW returns null, so acquisitions a test added are undone too.
        while (StoreDW())
            ReleaseStoreDW();
        StoreTest::TearDown();
    }

    TdtmSprawZq_DW *store = nullptr;
};

} // namespace pellar::test
