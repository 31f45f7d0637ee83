#pragma once

// A year of balance positions: IV kwartał 2003 opened for Wieliczka with three units, the right
// "Modyfikacja" granted, the positions module acquired and set to the period.

#include "registry/NewPeriod.h"
#include "registry/dmBilPozZq.h"

#include "RegistryFixture.h"

namespace pellar::test {

// The other workstation: its own positions module on its own connection to the same database,
// reading the same year.
class OtherWorkstation
{
public:
    explicit OtherWorkstation(const QString &connection) : m_connection(connection)
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(mainDatabase(), connection);
        m_open = db.open();
        module.setConnection(connection);
        module.setFromCurrentPeriod();
        module.Load();
        module.setSelection(true, false, 0);
    }
    ~OtherWorkstation()
    {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    bool isOpen() const { return m_open; }

    TdtmBilPozZq module;

private:
    QString m_connection;
    bool m_open = false;
};

class BalanceTest : public RegistryTest
{
protected:
    void SetUp() override
    {
        RegistryTest::SetUp();
        if (!m_ready)
            return;
        grant(kRightModifyReports);
        addUnit(1, QStringLiteral("Szkoła Podstawowa nr 1"), QStringLiteral("351556080"), QDate(2002, 1, 1));
        addUnit(2, QStringLiteral("Przedszkole nr 2"), QStringLiteral("351556097"), QDate(2002, 1, 1));
        addUnit(3, QStringLiteral("Ośrodek Pomocy Społecznej"), QStringLiteral("351556111"),
                QDate(2002, 1, 1));
        OpenChosenPeriod(PeriodChoice{2003, 3}, false, false, false); // IV kwartał 2003
        ASSERT_TRUE(AcquireBalancePositionModule());
        m().setFromCurrentPeriod();
        m_dialogs->clear();
    }

    void TearDown() override
    {
        if (BalancePositionModule())
            ReleaseBalancePositionModule();
        RegistryTest::TearDown();
    }

    TdtmBilPozZq &m() { return *BalancePositionModule(); }

    // The year's dictionary positions written, all units shown.
    void synchronised()
    {
        m().SynchronizeWithDictionary();
        ASSERT_TRUE(m().WriteChanges());
        m().setSelection(true, false, 0);
    }

    int idOf(const QString &name, int unit = 0)
    {
        return scalar(QStringLiteral("select ID_BILPOZ from ZqBILPOZ where NAZWA=:N and ID_Zq=:U"),
                      {{QStringLiteral("N"), name}, {QStringLiteral("U"), unit}});
    }

    // Puts the view's cursor on the position.
    void at(MemTable &view, int id) { ASSERT_TRUE(view.locate(QStringLiteral("ID_BILPOZ"), id)) << id; }
};

} // namespace pellar::test
