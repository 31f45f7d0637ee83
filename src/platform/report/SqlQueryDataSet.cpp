/*
 * Walks the records of a query that has already run and hands out their column values by name,
 * with case ignored, for the report engine. readColumns rebuilds the column names, the upper-case
 * name index and the numeric-column flags from the query's current record. It runs at construction
 * and again after each first(), since re-running a forward-only query yields a fresh record. value
 * turns a numeric column's text into an exact ReportDecimal.
 */
#include "platform/report/SqlQueryDataSet.h"

#include "platform/report/ReportDecimal.h"

#include <QSqlField>
#include <QSqlRecord>

namespace pellar {

SqlQueryDataSet::SqlQueryDataSet(QSqlQuery query) : m_query(std::move(query))
{
    readColumns();
}

void SqlQueryDataSet::first()
{
    // A forward-only query can only start over by running again.
    if (m_query.isForwardOnly() && m_moved)
        m_query.exec();
    // A forward-only query sits before its first row after exec, so next() reaches that row; an
    // inactive query has no record at all.
    m_onRecord = m_query.isActive() && (m_query.isForwardOnly() ? m_query.next() : m_query.first());
    // From now on, a second first() on a forward-only query runs it again.
    m_moved = true;
    readColumns();
}

void SqlQueryDataSet::next()
{
    if (m_onRecord)
        m_onRecord = m_query.next();
}

void SqlQueryDataSet::readColumns()
{
    m_names.clear();
    m_indexOf.clear();
    m_numeric.clear();
    const QSqlRecord rec = m_query.record();
    for (int i = 0; i < rec.count(); ++i) {
        m_names.append(rec.fieldName(i));
        m_indexOf.insert(rec.fieldName(i).toUpper(), i);
        const int type = rec.field(i).metaType().id();
        // Only these four column types count as numeric; any other type is passed through
        // unchanged by value().
        m_numeric.append(type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::LongLong
                         || type == QMetaType::Int);
    }
}

QVariant SqlQueryDataSet::value(const QString &fieldName) const
{
    if (!m_onRecord)
        return {};
    const int index = m_indexOf.value(fieldName.toUpper(), -1);
    // An unknown name gives an invalid QVariant, the same as reading past the last record.
    if (index < 0)
        return {};
    const QVariant v = m_query.value(index);
    // Exact decimal text of a numeric column (QSql::HighPrecision) stays exact.
    if (m_numeric[index] && v.metaType().id() == QMetaType::QString) {
        ReportDecimal d;
        // Text that does not parse as a decimal is returned as the original string.
        if (ReportDecimal::fromString(v.toString(), &d))
            return QVariant::fromValue(d);
    }
    return v;
}

QStringList SqlQueryDataSet::fieldNames() const
{
    return m_names;
}

int SqlQueryDataSet::recordCount() const
{
    // QSqlQuery::size() is -1 when the driver cannot tell the row count.
    return m_query.size();
}

} // namespace pellar
