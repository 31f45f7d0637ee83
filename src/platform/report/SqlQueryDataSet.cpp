#include "platform/report/SqlQueryDataSet.h"

#include "platform/report/ReportDecimal.h"

#include <QSqlField>
#include <QSqlRecord>

namespace pellar {

SqlQueryDataSet::SqlQueryDataSet(QSqlQuery query) : m_query(std::move(query)) {}

void SqlQueryDataSet::first()
{
    // A forward-only query can only start over by running again.
    if (m_query.isForwardOnly() && m_moved)
        m_query.exec();
    m_onRecord = m_query.isActive() && (m_query.isForwardOnly() ? m_query.next() : m_query.first());
    m_moved = true;
}

void SqlQueryDataSet::next()
{
    if (m_onRecord)
        m_onRecord = m_query.next();
}

QVariant SqlQueryDataSet::value(const QString &fieldName) const
{
    if (!m_onRecord)
        return {};
    const QSqlRecord rec = m_query.record();
    const int index = rec.indexOf(fieldName);
    if (index < 0)
        return {};
    QVariant v = m_query.value(index);
    if (v.metaType().id() == QMetaType::QString) {
        const int type = rec.field(index).metaType().id();
        if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::LongLong
            || type == QMetaType::Int) {
            ReportDecimal d;
            if (ReportDecimal::fromString(v.toString(), &d))
                return QVariant::fromValue(d);
        }
    }
    return v;
}

QStringList SqlQueryDataSet::fieldNames() const
{
    QStringList names;
    const QSqlRecord rec = m_query.record();
    for (int i = 0; i < rec.count(); ++i)
        names.append(rec.fieldName(i));
    return names;
}

int SqlQueryDataSet::recordCount() const
{
    return m_query.size();
}

} // namespace pellar
