/*
 * Keeps the addressee chosen for printouts in two file-level variables that live until the program
 * ends, builds the default addressee text of a period, and mirrors table ADRESAT in an in-memory
 * table. Each edit of that table is written to the database at once, each in its own transaction,
 * and the rows are then re-read or changed in memory to match. A caught error is kept for
 * lastErrorText and turned into a false result.
 */
#include "core/Adresat.h"

#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"

namespace pellar {

namespace {
int g_chosenId = 0;
QString g_chosenAddress;
} // namespace

int ChosenAddresseeId()
{
    return g_chosenId;
}

QString ChosenAddressee()
{
    return g_chosenAddress;
}

void setChosenAddressee(int id, const QString &address)
{
    g_chosenId = id;
    g_chosenAddress = address;
}

QString DefaultAddressee(const QString &okres, const QString &rioW)
{
    // A period whose first character is a digit from 1 to 4 counts as a quarter; an empty period
    // or any other first character gets the empty text.
    const bool quarter = !okres.isEmpty() && okres.at(0) >= QLatin1Char('1') && okres.at(0) <= QLatin1Char('4');
    if (!quarter || rioW.trimmed().isEmpty())
        return {};
    // The lines are separated by \r, with an empty line before the seat; for example, "  Opole "
    // gives the seat "Opole".
    return QStringLiteral("REGIONALNA IZBA\rOBRACHUNKOWA\r\rw ") + rioW.trimmed();
}

TAddresseeTable::TAddresseeTable(QObject *parent) : QObject(parent)
{
    FieldDef id;
    id.name = QStringLiteral("Idtf");
    id.type = FieldType::Integer;
    id.readOnly = true;
    m_table.addField(id);
    m_table.addField(QStringLiteral("Adresat"), FieldType::String, 40);
    m_table.addField(QStringLiteral("Adres"), FieldType::Memo);
}

bool TAddresseeTable::open(const QSqlDatabase &db)
{
    m_db = db;
    return reload(0);
}

bool TAddresseeTable::reload(int keepId)
{
    try {
        SqlQuery q(m_db, QStringLiteral("SELECT IDTF, ADRESAT, ADRES FROM ADRESAT"));
        q.exec();
        // The key is writable only while the rows are copied in from the query, then read-only
        // again, so edits cannot reach it.
        m_table.setFieldReadOnly(QStringLiteral("Idtf"), false);
        // Closing and reopening clears the old rows before the query's rows are appended.
        if (m_table.isActive())
            m_table.close();
        m_table.open();
        m_table.appendFromQuery(q.query());
        m_table.setFieldReadOnly(QStringLiteral("Idtf"), true);
        m_table.setIndexFieldNames(QStringLiteral("Adresat"));
        // A positive keepId puts the cursor on that row, such as a freshly inserted one; otherwise
        // it goes to the first row by name.
        if (keepId > 0)
            m_table.locate(QStringLiteral("Idtf"), keepId);
        else
            m_table.first();
        return true;
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
}

bool TAddresseeTable::locateId(int id)
{
    ControlsDisabler quiet(m_table);
    // The order is switched to Idtf only for the search and is always set back to Adresat, found
    // or not; an id of 0 or below is never searched and gives false.
    m_table.setIndexFieldNames(QStringLiteral("Idtf"));
    const bool found = id > 0 && m_table.locate(QStringLiteral("Idtf"), id);
    m_table.setIndexFieldNames(QStringLiteral("Adresat"));
    return found;
}

bool TAddresseeTable::appendRow()
{
    try {
        // A row still being edited is written first, so that the reload below does not drop its
        // changes; if that write fails, nothing is inserted.
        if (m_table.isEditing() && !postRow())
            return false;
        Transaction tx(m_db);
        // The row is inserted with an empty name, and the database gives its key; reloading with
        // that key leaves the cursor on the new row.
        const qint64 id = insertReturningKey(m_db, QStringLiteral("ADRESAT"), QStringLiteral("IDTF"),
                                             {{QStringLiteral("ADRESAT"), QString()}});
        tx.commit();
        return reload(int(id));
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
}

bool TAddresseeTable::postRow()
{
    if (!m_table.isEditing())
        return true;
    try {
        // The values are read before post, which ends the editing of the row.
        const int id = m_table.fieldByName(QStringLiteral("Idtf")).asInteger();
        const QString name = m_table.fieldByName(QStringLiteral("Adresat")).asString();
        const QString address = m_table.fieldByName(QStringLiteral("Adres")).asString();
        m_table.post();
        Transaction tx(m_db);
        SqlQuery u(m_db,
                   QStringLiteral("UPDATE ADRESAT SET ADRESAT=:ADRESAT, ADRES=:ADRES WHERE IDTF=:IDTF"));
        u.setParam(QStringLiteral("ADRESAT"), name);
        u.setParam(QStringLiteral("ADRES"), address);
        u.setParam(QStringLiteral("IDTF"), id);
        u.exec();
        tx.commit();
        return true;
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
}

bool TAddresseeTable::deleteRow()
{
    // An empty table has nothing to delete, which counts as success.
    if (m_table.isEmpty())
        return true;
    try {
        const int id = m_table.fieldByName(QStringLiteral("Idtf")).asInteger();
        Transaction tx(m_db);
        SqlQuery d(m_db, QStringLiteral("DELETE FROM ADRESAT WHERE IDTF=:IDTF"));
        d.setParam(QStringLiteral("IDTF"), id);
        d.exec();
        tx.commit();
        // The row leaves memory only after the commit, so a failed delete keeps it on screen.
        m_table.deleteRecord();
        return true;
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
        return false;
    }
}

} // namespace pellar
