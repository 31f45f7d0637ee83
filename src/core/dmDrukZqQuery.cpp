/*
 * Holds one print data set's SQL text and parameters, runs the text on the first read and keeps
 * every row in memory until it is closed again. The report engine reads it through first, next,
 * eof and value. An optional record filter, switched on by setFiltered, makes first and next skip
 * rejected rows. setSql and setParam both close the query, so the next first runs the text again
 * with the current parameters. Parameter and field names are matched case-insensitively through
 * upper-case keys.
 */
#include "core/dmDrukZqQuery.h"

#include "platform/data/SqlQuery.h"
#include "platform/report/ReportDecimal.h"

#include <QSqlField>
#include <QSqlRecord>

namespace pellar {

TdrukQuery::TdrukQuery(QString name, QString connectionName)
    : m_name(std::move(name)), m_connection(std::move(connectionName))
{
}

void TdrukQuery::setSql(const QStringList &lines)
{
    // Closing first drops rows read under the old text; parameters are cleared because they
    // belonged to that text.
    close();
    m_lines = lines;
    m_params.clear();
}

void TdrukQuery::setParam(const QString &name, const QVariant &value)
{
    // Any parameter change discards the held rows, so the next first reopens with the new value.
    close();
    m_params.insert(name.toUpper(), value);
}

void TdrukQuery::open()
{
    // Opening always starts from a closed state, so field names and rows never pile up across
    // runs.
    close();
    if (m_lines.isEmpty()) {
        m_open = true;
        return;
    }
    SqlQuery q(QSqlDatabase::database(m_connection, false), sql());
    // Each parameter the text names is bound from m_params by upper-case name; a name never set
    // binds an invalid QVariant.
    for (const QString &p : q.paramNames())
        q.setParam(p, m_params.value(p.toUpper()));
    q.exec();
    const QSqlRecord rec = q.record();
    QList<bool> numeric;
    for (int i = 0; i < rec.count(); ++i) {
        m_names.append(rec.fieldName(i));
        m_indexOf.insert(rec.fieldName(i).toUpper(), i);
        const int type = rec.field(i).metaType().id();
        // Only Double and Float columns are candidates for the exact decimal conversion below.
        numeric.append(type == QMetaType::Double || type == QMetaType::Float);
    }
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i) {
            QVariant v = q.value(i);
            // The server hands amounts over as exact decimal text: keep them exact.
            ReportDecimal d;
            // Example: the text "12.35" in a Double column becomes a ReportDecimal; text that does
            // not parse, or a column of another type, keeps the value as read.
            if (numeric[i] && v.typeId() == QMetaType::QString && ReportDecimal::fromString(v.toString(), &d))
                v = QVariant::fromValue(d);
            row.append(v);
        }
        m_rows.append(row);
    }
    m_open = true;
}

void TdrukQuery::close()
{
    m_open = false;
    m_names.clear();
    m_indexOf.clear();
    m_rows.clear();
    m_pos = 0;
}

QVariant TdrukQuery::rawValue(int row, const QString &fieldName) const
{
    // An unknown field or a row out of range, as at eof, gives an invalid QVariant instead of
    // failing.
    const int index = m_indexOf.value(fieldName.toUpper(), -1);
    if (row < 0 || row >= m_rows.size() || index < 0)
        return {};
    return m_rows[row][index];
}

void TdrukQuery::first()
{
    // Only first opens the query; next never does.
    if (!m_open) {
        try {
            open();
        } catch (const DatabaseError &e) {
            close();
            // Marked open so later first calls neither retry the text nor report the failure
            // again.
            m_open = true; // empty until the next preparation closes it
            if (m_openFailed)
                m_openFailed(e.operatorMessage());
        }
    }
    m_pos = 0;
    skipRejected();
}

void TdrukQuery::next()
{
    // At eof next does nothing, so m_pos never passes the row count.
    if (m_pos < m_rows.size()) {
        ++m_pos;
        skipRejected();
    }
}

bool TdrukQuery::accepted() const
{
    // The filter applies only when one is set and it is switched on.
    if (!m_filtered || !m_filter)
        return true;
    return m_filter(*this);
}

void TdrukQuery::skipRejected()
{
    while (m_pos < m_rows.size()) {
        bool ok = true;
        try {
            ok = accepted();
        } catch (...) {
            // A failing filter is switched off: the records print unfiltered.
            m_filtered = false;
            if (m_filterFailed)
                m_filterFailed();
        }
        if (ok)
            return;
        // A rejected row is stepped over; if every remaining row is rejected, the query ends at
        // eof.
        ++m_pos;
    }
}

QVariant TdrukQuery::value(const QString &fieldName) const
{
    return rawValue(m_pos, fieldName);
}

int TdrukQuery::recordCount() const
{
    // With a filter active the accepted count is not known without a full pass, so -1 is returned.
    if (!m_filtered || !m_filter)
        return int(m_rows.size());
    return -1;
}

} // namespace pellar
