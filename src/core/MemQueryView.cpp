/*
 * Runs the view's SQL with each named parameter bound from the stored values under its upper-cased
 * name. It copies the result rows by column name into the kept table, which stays open between
 * runs and is only emptied by close.
 */
#include "core/MemQueryView.h"

#include "platform/data/SqlQuery.h"

namespace pellar {

void MemQueryView::open(const QSqlDatabase &db)
{
    close();
    if (beforeOpen)
        beforeOpen(*this);
    SqlQuery query(db, m_sql);
    for (const QString &name : query.paramNames())
        query.setParam(name, m_params.value(name.toUpper()));
    query.exec();
    if (!m_table.isActive())
        m_table.open();
    ControlsDisabler quiet(m_table);
    m_table.emptyTable();
    try {
        const bool wasReadOnly = m_table.isReadOnly();
        m_table.setReadOnly(false);
        m_table.appendFromQuery(query.query(), MemTable::MatchBy::Name);
        m_table.setReadOnly(wasReadOnly);
    } catch (...) {
        // After a failed copy the table is emptied and the error rethrown, so m_open stays false.
        m_table.emptyTable();
        throw;
    }
    m_table.first();
    m_open = true;
}

void MemQueryView::close()
{
    m_open = false;
    if (m_table.isActive()) {
        if (m_table.isEditing())
            m_table.cancel();
        m_table.emptyTable();
    }
}

} // namespace pellar
