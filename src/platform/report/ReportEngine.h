#pragma once

#include "platform/report/PreparedReport.h"
#include "platform/report/ReportDataSet.h"
#include "platform/report/ReportTemplate.h"

#include <QHash>
#include <QSet>
#include <QVariant>

#include <functional>
#include <memory>

namespace pellar {

// The band report engine: a template, data sets registered by name and a variable handler in,
// a prepared report out.
class ReportEngine
{
public:
    // Asked for every bare name of an expression; a name the host does not know leaves value
    // untouched (invalid), and the engine then looks for a field of the band's data set.
    using VariableHandler = std::function<void(const QString &name, QVariant &value)>;

    ReportEngine();
    ~ReportEngine();

    void setTemplate(const ReportTemplate &reportTemplate);
    const ReportTemplate &reportTemplate() const { return m_template; }
    // From the templates folder (exact name, then any case); on failure errorString() holds
    // the text to show, "Brak pliku definiującego wydruk sprawozdania\r(name)" for a missing file.
    bool loadTemplate(const QString &folder, const QString &fileName);

    // The engine does not own the data set; it must outlive prepare().
    void registerDataSet(const QString &name, ReportDataSet *dataSet);
    void registerDataSet(const QString &name, std::unique_ptr<ReportDataSet> dataSet);
    void unregisterDataSet(const QString &name);
    ReportDataSet *dataSet(const QString &name) const;

    void setVariableHandler(VariableHandler handler) { m_variables = std::move(handler); }

    // Template pages (from 0) switched off are left out of the prepared report.
    void setPageEnabled(int index, bool enabled);
    bool isPageEnabled(int index) const { return !m_disabledPages.contains(index); }

    // Runs the template over the data; false with errorString() when the template cannot run.
    bool prepare();
    const PreparedReport &preparedReport() const { return m_prepared; }
    QString errorString() const { return m_error; }
    // Problems met while evaluating (unknown names, division by zero), each once.
    QStringList warnings() const { return m_warnings; }

private:
    friend class ReportPreparer;
    ReportTemplate m_template;
    QHash<QString, ReportDataSet *> m_dataSets; // by upper-case name
    QHash<QString, std::shared_ptr<ReportDataSet>> m_owned;
    VariableHandler m_variables;
    QSet<int> m_disabledPages;
    PreparedReport m_prepared;
    QString m_error;
    QStringList m_warnings;
};

} // namespace pellar
