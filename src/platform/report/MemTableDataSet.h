#pragma once

#include "platform/report/ReportDataSet.h"

namespace pellar {

class MemTable;

// A data set over a memory table of the host. The report moves the table's cursor (its scroll
// hooks run as for any other reader); the table must outlive the preparation.
class MemTableDataSet : public ReportDataSet
{
public:
    explicit MemTableDataSet(MemTable &table) : m_table(&table) {}

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString &fieldName) const override;
    QStringList fieldNames() const override;
    int recordCount() const override;

private:
    MemTable *m_table;
};

} // namespace pellar
