#pragma once

#include "platform/report/ReportDataSet.h"

#include <QHash>
#include <QVariantMap>
#include <QVector>

namespace pellar {

// A data set over rows held in memory (tests, small lists built by the host).
class ListDataSet : public ReportDataSet
{
public:
    explicit ListDataSet(QVector<QVariantMap> rows = {}, QStringList fieldNames = {});

    void setRows(QVector<QVariantMap> rows);

    void first() override { m_pos = 0; }
    void next() override
    {
        if (m_pos < m_rows.size())
            ++m_pos;
    }
    bool eof() const override { return m_pos >= m_rows.size(); }
    QVariant value(const QString &fieldName) const override;
    QStringList fieldNames() const override { return m_fieldNames; }
    int recordCount() const override { return int(m_rows.size()); }

private:
    QVector<QVariantMap> m_rows;
    QStringList m_fieldNames;
    QHash<QString, QString> m_keyOf; // upper-case name -> key in the rows
    int m_pos = 0;
};

} // namespace pellar
