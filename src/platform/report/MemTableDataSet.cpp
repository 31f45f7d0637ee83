/*
 * Adapts a host memory table to the report's data set, passing cursor moves through only while the
 * table is active and counting an inactive table as having no records.
 */
#include "platform/report/MemTableDataSet.h"

#include "platform/data/MemTable.h"

namespace pellar {

void MemTableDataSet::first()
{
    if (m_table->isActive())
        m_table->first();
}

void MemTableDataSet::next()
{
    if (m_table->isActive())
        m_table->next();
}

bool MemTableDataSet::eof() const
{
    return m_table->eof();
}

QVariant MemTableDataSet::value(const QString &fieldName) const
{
    if (eof())
        return {};
    const int index = m_table->fieldIndex(fieldName);
    if (index < 0)
        return {};
    const MemField field = m_table->field(index);
    if (field.isNull())
        return {};
    // A money field is handed over through asMoney() rather than the generic value; unknown and
    // null fields have already given a null QVariant.
    if (field.type() == FieldType::Money)
        return QVariant::fromValue(field.asMoney());
    return field.value();
}

QStringList MemTableDataSet::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_table->fieldCount(); ++i)
        names.append(m_table->fieldDef(i).name);
    return names;
}

int MemTableDataSet::recordCount() const
{
    return m_table->isActive() ? m_table->recordCount() : 0;
}

} // namespace pellar
