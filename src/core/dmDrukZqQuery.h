#pragma once

// A print data set over one of the print module's SQL texts: the module sets the text and its
// parameters, the report engine opens it when it first reads it, and it stays open (its rows held
// in memory) until the module closes it again for the next preparation.

#include "platform/report/ReportDataSet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace pellar {

class TdrukQuery : public ReportDataSet
{
public:
    // Accepts or rejects the record the query stands on; may throw (the owner decides what then).
    using RecordFilter = std::function<bool(const TdrukQuery &query)>;

    // connectionName: the connection the query runs on (DBi_Zq for every print data set).
    explicit TdrukQuery(QString name, QString connectionName);

    const QString &name() const { return m_name; }
    const QString &connectionName() const { return m_connection; }

    // The text, line by line as the module builds it; closes the query and clears the parameters.
    void setSql(const QStringList &lines);
    QString sql() const { return m_lines.join(QLatin1Char('\n')); }
    bool hasSql() const { return !m_lines.isEmpty(); }
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name.toUpper()); }
    const QHash<QString, QVariant> &params() const { return m_params; }

    // Runs the text; a query without text opens empty. Throws DatabaseError.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    void setRecordFilter(RecordFilter filter) { m_filter = std::move(filter); }
    bool hasRecordFilter() const { return bool(m_filter); }
    void setFiltered(bool on) { m_filtered = on; }
    bool isFiltered() const { return m_filtered; }
    // Called when the filter throws; the record then counts as accepted.
    void setFilterFailureHandler(std::function<void()> handler) { m_filterFailed = std::move(handler); }

    // Every record, the filter not applied.
    int rawRecordCount() const { return int(m_rows.size()); }
    QVariant rawValue(int row, const QString &fieldName) const;

    // ReportDataSet. A query that fails to open is reported by the open-failure handler and reads
    // as empty, so that a printout never stops half-way.
    void first() override;
    void next() override;
    bool eof() const override { return m_pos >= m_rows.size(); }
    QVariant value(const QString &fieldName) const override;
    QStringList fieldNames() const override { return m_names; }
    int recordCount() const override;
    void setOpenFailureHandler(std::function<void(const QString &operatorText)> handler)
    {
        m_openFailed = std::move(handler);
    }

private:
    void skipRejected();
    bool accepted() const;

    QString m_name;
    QString m_connection;
    QStringList m_lines;
    QHash<QString, QVariant> m_params; // upper-case name
    bool m_open = false;
    QStringList m_names;
    QHash<QString, int> m_indexOf; // upper-case name
    QVector<QVariantList> m_rows;
    int m_pos = 0;
    RecordFilter m_filter;
    bool m_filtered = false;
    std::function<void()> m_filterFailed;
    std::function<void(const QString &)> m_openFailed;
};

} // namespace pellar
