/*
 * Serves rows held in memory through a cursor: setRows resets the cursor and, when no field names
 * were given, collects every row key in first-seen order; an upper-case index then lets value()
 * match field names without regard to case.
 */
#include "platform/report/ListDataSet.h"

namespace pellar {

ListDataSet::ListDataSet(QVector<QVariantMap> rows, QStringList fieldNames) : m_fieldNames(std::move(fieldNames))
{
    setRows(std::move(rows));
}

void ListDataSet::setRows(QVector<QVariantMap> rows)
{
    m_rows = std::move(rows);
    m_pos = 0;
    if (m_fieldNames.isEmpty()) {
        for (const QVariantMap &row : std::as_const(m_rows))
            for (auto it = row.keyBegin(); it != row.keyEnd(); ++it)
                if (!m_fieldNames.contains(*it))
                    m_fieldNames.append(*it);
    }
    m_keyOf.clear();
    for (const QString &name : std::as_const(m_fieldNames))
        m_keyOf.insert(name.toUpper(), name);
}

QVariant ListDataSet::value(const QString &fieldName) const
{
    if (eof())
        return {};
    const QVariantMap &row = m_rows[m_pos];
    const auto found = row.constFind(fieldName);
    if (found != row.constEnd())
        return *found;
    // The exact key is tried first, then the upper-case index, so "kwota" still finds a row key
    // "Kwota".
    const QString key = m_keyOf.value(fieldName.toUpper());
    return key.isEmpty() ? QVariant() : row.value(key);
}

} // namespace pellar
