#pragma once

#include "platform/report/ReportDataSet.h"

#include <QHash>
#include <QSqlQuery>

namespace pellar {

// A data set over a query the host has prepared, bound and run. Numeric columns handed over
// as exact decimal text (QSql::HighPrecision) are read as exact decimals.
class SqlQueryDataSet : public ReportDataSet
{
public:
    explicit SqlQueryDataSet(QSqlQuery query);

    QSqlQuery &query() { return m_query; }

    void first() override;
    void next() override;
    bool eof() const override { return !m_onRecord; }
    QVariant value(const QString &fieldName) const override;
    QStringList fieldNames() const override;
    int recordCount() const override;

private:
    void readColumns();

    QSqlQuery m_query;
    QStringList m_names;
    QHash<QString, int> m_indexOf; // upper-case name -> column
    QList<bool> m_numeric;         // columns whose text values are numbers
    bool m_onRecord = false;
    bool m_moved = false;
};

} // namespace pellar
