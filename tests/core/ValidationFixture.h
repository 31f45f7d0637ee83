#pragma once

// A database with the shipped schema on each back end and the report context of one unit (ID_Zq 7
// of ID_Wom 3) in the fourth quarter of 2024, for the validation module and its windows.

#include "core/ReportContext.h"
#include "platform/data/SqlQuery.h"
#include "support/TestDatabase.h"

namespace pellar::test {

class ValidationTest : public BothBackendsTest
{
protected:
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    /// The unit type of the context ("G" by default).
    virtual QString unitType() const { return QStringLiteral("G"); }

    void SetUp() override
    {
        BothBackendsTest::SetUp();
        if (!m_database)
            return;
        setReportContextSource([typWom = unitType()] {
            ReportContext c;
            c.ID_Zq = 7;
            c.ID_Wom = 3;
            c.ROK = QStringLiteral("24");
            c.OKRES = QStringLiteral("4");
            c.DKON = QDate(2024, 12, 31);
            c.TYPWom = typWom;
            return c;
        });
    }

    void TearDown() override
    {
        setReportContextSource({});
        BothBackendsTest::TearDown();
    }

    /// A report header of the context's unit and period; `extra` adds columns.
    int addHeader(const QString &kind, const QList<std::pair<QString, QVariant>> &extra = {})
    {
        QList<std::pair<QString, QVariant>> values{{QStringLiteral("ID_Zq"), 7},
                                                   {QStringLiteral("ID_Wom"), 3},
                                                   {QStringLiteral("ROK"), QStringLiteral("24")},
                                                   {QStringLiteral("OKRES"), QStringLiteral("4")},
                                                   {QStringLiteral("TYPSPR"), kind}};
        values << extra;
        return int(insertReturningKey(db(), QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"), values));
    }
};

} // namespace pellar::test
