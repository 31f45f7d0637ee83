/*
 * Exposes the validation module's data objects to rule scripts as HostObjects: RuleQuery runs SQL
 * with named parameters and buffers its rows, memTableObject wraps a MemTable found anew at each
 * call, TBlady publishes its string lists, and fieldObject gives every field and parameter the
 * same set of typed views. A script normally writes SQL.Text and ParamByName values, then calls
 * Open. Open picks a connection (the read-only twin when asked), binds each placeholder through
 * param(), copies all rows into memory and moves to the first row. FieldByName then reads the
 * current row through scriptValue. Reading a field before Open or past the last row throws
 * ScriptError.
 */
#include "core/DataModule1ZqObjects.h"

#include "platform/data/Database.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/script/ScriptError.h"
#include "platform/script/ScriptFormat.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

#include <optional>

namespace pellar {

namespace {

// Appended to a source connection's name to name its read-only twin, so "main" gets "main_regul";
// readOnlyConnection and closeReadOnlyConnection both build the name this way, which keeps them in
// step.
const QString kReadOnlySuffix = QStringLiteral("_regul");

// Normalizes parameter keys so setParam and param agree whatever the case or surrounding spaces: "
// kwota " and "KWOTA" both key "KWOTA".
QString upper(const QString &name)
{
    return name.trimmed().toUpper();
}

// A script null becomes an invalid QVariant instead of going through toVariant.
QVariant variantOf(const ScriptValue &v)
{
    return v.isNull() ? QVariant() : v.toVariant();
}

} // namespace

// ---- read-only twin of a connection ----

QSqlDatabase readOnlyConnection(const QSqlDatabase &source)
{
    // An existing twin is reused only when it is open and still points at the same database, host
    // and port as the source; in every other case it is rebuilt below.
    const QString name = source.connectionName() + kReadOnlySuffix;
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() && db.databaseName() == source.databaseName() && db.hostName() == source.hostName() &&
            db.port() == source.port())
            return db;
    }
    // Drops any stale twin, for example one left pointing at another database, before the clone is
    // registered under the same name.
    closeConnection(name);
    QSqlDatabase db = QSqlDatabase::cloneDatabase(source, name);
    if (!db.open())
        throw DatabaseError(QStringLiteral("Nie można połączyć się z bazą danych w celu sprawdzenia reguł."),
                            db.lastError().text());
    if (backend(db) == Backend::Sqlite) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA query_only = ON")))
            throw DatabaseError(
                QStringLiteral("Nie można połączyć się z bazą danych w celu sprawdzenia reguł."),
                q.lastError().text());
    }
    return db;
}

void closeReadOnlyConnection(const QString &sourceConnectionName)
{
    closeConnection(sourceConnectionName + kReadOnlySuffix);
}

// Tries in order: invalid or null gives a zero Money, Money::fromValue gives the exact amount, and
// only strings go on to textToFloat and fromDouble. Anything unparsable or not convertible also
// ends as a zero Money, never as an error.
Money moneyOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (const std::optional<Money> m = Money::fromValue(value))
        return *m;
    if (value.typeId() != QMetaType::QString)
        return {};
    double d = 0;
    if (textToFloat(value.toString(), &d))
        return Money::fromDouble(d).value_or(Money());
    return {};
}

std::shared_ptr<HostObject> fieldObject(std::function<ScriptValue()> get,
                                        std::function<void(const ScriptValue &)> set,
                                        std::function<void(const QDateTime &)> setDateTime)
{
    // By default AsDateTime and AsDate write through the plain setter; with setDateTime they hand
    // over a QDateTime, and a script null becomes an invalid QDateTime.
    std::function<void(const ScriptValue &)> dateSetter = set;
    if (setDateTime)
        dateSetter = [setDateTime](const ScriptValue &v) {
            setDateTime(v.isNull() ? QDateTime() : v.toDateTime());
        };
    auto f = std::make_shared<HostObject>();
    // Shared by AsFloat, AsCurrency and AsInteger: null and blank text read as 0, so a field
    // holding "  " gives AsFloat 0 and AsInteger 0 instead of a conversion of the spaces.
    auto number = [get] {
        const ScriptValue v = get();
        if (v.isNull() || (v.isString() && v.stringRef().trimmed().isEmpty()))
            return ScriptValue(0.0);
        return ScriptValue(v.toDouble());
    };
    f->property(QStringLiteral("Value"), get, set)
        .property(QStringLiteral("AsVariant"), get, set)
        .property(
            QStringLiteral("AsString"), [get] { return ScriptValue(get().toString()); }, set)
        .property(
            QStringLiteral("Text"), [get] { return ScriptValue(get().toString()); }, set)
        .property(QStringLiteral("AsFloat"), number, set)
        .property(QStringLiteral("AsCurrency"), number, set)
        .property(
            QStringLiteral("AsInteger"), [number] { return ScriptValue(number().toInt()); }, set)
        .property(
            QStringLiteral("AsBoolean"),
            [get] {
                const ScriptValue v = get();
                // Strings are true only for "T" or "TRUE" in any case, trimmed; " true " reads
                // true, while "1" or "yes" read false. Non-strings use toBool, and null is false.
                if (v.isString())
                    return ScriptValue(v.stringRef().trimmed().toUpper() == QLatin1String("T") ||
                                       v.stringRef().trimmed().toUpper() == QLatin1String("TRUE"));
                return ScriptValue(!v.isNull() && v.toBool());
            },
            set)
        .property(QStringLiteral("AsDateTime"), get, dateSetter)
        .property(QStringLiteral("AsDate"), get, dateSetter)
        .property(QStringLiteral("IsNull"), [get] { return ScriptValue(get().isNull()); });
    return f;
}

// ---- queries ----

RuleQuery::RuleQuery(const QString &name, const QString &connectionName, const QString &fixedSql)
    : m_name(name), m_connectionName(connectionName), m_sql(fixedSql)
{
}

// Changing the text closes the query and drops its buffered rows, so rows never belong to an older
// statement; assigning the same text again leaves an open query as it is.
void RuleQuery::setSql(const QString &sql)
{
    if (sql != m_sql)
        close();
    m_sql = sql;
}

void RuleQuery::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(upper(name), value);
}

// Explicit values win; otherwise the source is asked with the name exactly as given, not
// upper-cased, and with no source the result is an invalid QVariant.
QVariant RuleQuery::param(const QString &name) const
{
    const auto it = m_params.constFind(upper(name));
    if (it != m_params.constEnd())
        return *it;
    return m_paramSource ? m_paramSource(name) : QVariant();
}

QSqlDatabase RuleQuery::database() const
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // Each call goes through readOnlyConnection, which reuses the twin while it still matches the
    // source connection.
    return m_readOnly ? readOnlyConnection(db) : db;
}

void RuleQuery::bindAndRun(SqlQuery &q)
{
    q.prepare(m_sql);
    // Every placeholder SqlQuery finds in the text is bound, so a parameter neither set nor
    // supplied by the source is bound as an invalid QVariant.
    for (const QString &p : q.paramNames())
        q.setParam(p, param(p));
    q.exec();
}

void RuleQuery::open()
{
    // Closing first means a failed Open leaves the query closed with no rows, never half open with
    // the previous result.
    close();
    if (m_sql.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Zapytanie %1 nie ma treści.").arg(m_name), QString());
    QSqlDatabase db = database();
    // On the server a rule's statement runs in a transaction that is always undone (a rule only
    // reads). A guard of our own, so that a lost connection never repeats it outside.
    std::optional<Transaction> undone;
    if (m_readOnly && backend(db) == Backend::Firebird)
        undone.emplace(db);
    try {
        SqlQuery q(db);
        bindAndRun(q);
        // The check follows exec because isSelect describes the statement just run. It applies
        // whether or not the query is read-only, and it throws DatabaseError carrying the SQL
        // text.
        if (!q.query().isSelect())
            throw DatabaseError(
                QStringLiteral("Reguła kontrolna może tylko odczytywać dane (zapytanie %1).").arg(m_name),
                m_sql);
        // All rows are copied into m_rows, so RecordCount, First and repeated walks need no
        // further round trips.
        while (q.next())
            m_rows.append(q.record());
    } catch (...) {
        // On any failure, including the isSelect check, the rows already copied are discarded and
        // m_open stays false, since close() ran at the start.
        m_rows.clear();
        throw;
    }
    // Only a complete fetch marks the query open at its first row.
    m_row = 0;
    m_open = true;
}

void RuleQuery::execSql()
{
    // Runs the statement without collecting rows or checking that it is a query; the query stays
    // closed afterwards, and with m_readOnly it still goes to the twin.
    close();
    SqlQuery q(database());
    bindAndRun(q);
}

void RuleQuery::close()
{
    m_rows.clear();
    m_row = 0;
    m_open = false;
}

void RuleQuery::next()
{
    // Stops at m_rows.size(), which eof() treats as past the end: with 3 rows m_row goes 0, 1, 2,
    // 3 and then stays at 3.
    if (m_row < m_rows.size())
        ++m_row;
}

bool RuleQuery::hasField(const QString &name) const
{
    // Column names come from the first buffered row, so an empty result reports no fields even
    // when the statement has columns.
    return !m_rows.isEmpty() && m_rows.first().indexOf(name.trimmed()) >= 0;
}

const QSqlRecord &RuleQuery::currentRecord(const QString &field) const
{
    // Closed queries and queries past the last row throw ScriptError naming the query and the
    // field, as do names not among the row's columns.
    if (eof())
        throw ScriptError(
            QStringLiteral("Zapytanie %1 nie jest ustawione na wierszu (pole %2)").arg(m_name, field));
    const QSqlRecord &r = m_rows.at(m_row);
    if (r.indexOf(field.trimmed()) < 0)
        throw ScriptError(QStringLiteral("Zapytanie %1 nie ma pola %2").arg(m_name, field));
    return r;
}

// The server pads CHAR values (text constants of a query among them); the scripts and the error
// rows want the text itself.
static QVariant unpadded(const QVariant &v)
{
    // Only strings change, and only trailing spaces go: "AB  " becomes "AB" while "  AB" keeps its
    // leading spaces.
    if (v.typeId() != QMetaType::QString)
        return v;
    QString s = v.toString();
    int n = int(s.size());
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    s.truncate(n);
    return s;
}

QVariant RuleQuery::value(const QString &name) const
{
    return unpadded(currentRecord(name).value(name.trimmed()));
}

ScriptValue RuleQuery::scriptValue(const QString &name) const
{
    const QSqlField f = currentRecord(name).field(name.trimmed());
    const QVariant v = unpadded(f.value());
    if (v.isNull())
        return {};
    // The server's NUMERIC arrives as exact text; the scripts calculate with numbers.
    if (v.typeId() == QMetaType::QString && f.metaType().id() == QMetaType::Double) {
        double d = 0;
        if (textToFloat(v.toString(), &d))
            return d;
    }
    return ScriptValue::fromVariant(v);
}

std::shared_ptr<HostObject> RuleQuery::scriptObject()
{
    // Built once and cached, so every script lookup sees the same object; the lambdas capture
    // this, so the object is only usable while this RuleQuery exists.
    if (m_object)
        return m_object;
    auto sqlObject = std::make_shared<HostObject>();
    sqlObject->property(
        QStringLiteral("Text"), [this] { return ScriptValue(m_sql); },
        [this](const ScriptValue &v) { setSql(v.toString()); });
    sqlObject->method(QStringLiteral("Clear"), [this](const QList<ScriptValue> &) {
        setSql(QString());
        return ScriptValue();
    });
    sqlObject->method(QStringLiteral("Add"), [this](const QList<ScriptValue> &args) {
        // Add appends a line with '\n', and Clear empties the text; both go through setSql, so
        // either one closes an open query.
        setSql(m_sql.isEmpty() ? args.value(0).toString()
                               : m_sql + QLatin1Char('\n') + args.value(0).toString());
        return ScriptValue();
    });
    sqlObject->property(QStringLiteral("Count"), [this] {
        // Counts lines: empty text gives 0, "a" gives 1 and "a\nb" gives 2.
        return ScriptValue(qint64(m_sql.isEmpty() ? 0 : m_sql.count(QLatin1Char('\n')) + 1));
    });

    // Builds a new field view for each ParamByName call. Reads go through param(), so the source's
    // fallback values show too; a date-time at exactly 00:00 is stored as a QDate, any other time
    // keeps the QDateTime.
    auto param = [this](const QString &name) {
        return fieldObject([this, name] { return ScriptValue::fromVariant(this->param(name)); },
                           [this, name](const ScriptValue &v) { setParam(name, variantOf(v)); },
                           [this, name](const QDateTime &v) {
                               // a whole day goes as a date, which compares alike on both back ends
                               setParam(name, v.isValid() && v.time() == QTime(0, 0) ? QVariant(v.date())
                                                                                     : QVariant(v));
                           });
    };
    // Query fields are read-only to scripts: every setter throws ScriptError naming the field and
    // the query.
    auto field = [this](const QString &name) {
        return fieldObject(
            [this, name] { return scriptValue(name); },
            [this, name](const ScriptValue &) {
                throw ScriptError(
                    QStringLiteral("Pole %1 zapytania %2 jest tylko do odczytu").arg(name, m_name));
            });
    };
    auto o = std::make_shared<HostObject>();
    // Turns a DatabaseError into a ScriptError carrying the operator message and the driver text,
    // so failed Open and ExecSQL calls reach the script as script errors.
    auto scriptError = [](const DatabaseError &e) {
        return ScriptError(e.operatorMessage() + QLatin1Char(' ') + e.driverText());
    };
    o->object(QStringLiteral("SQL"), sqlObject)
        .property(QStringLiteral("Name"), [this] { return ScriptValue(m_name); })
        .method(QStringLiteral("Open"),
                [this, scriptError](const QList<ScriptValue> &) {
                    try {
                        open();
                    } catch (const DatabaseError &e) {
                        throw scriptError(e);
                    }
                    return ScriptValue();
                })
        .method(QStringLiteral("ExecSQL"),
                [this, scriptError](const QList<ScriptValue> &) {
                    try {
                        execSql();
                    } catch (const DatabaseError &e) {
                        throw scriptError(e);
                    }
                    return ScriptValue();
                })
        .method(QStringLiteral("Close"),
                [this](const QList<ScriptValue> &) {
                    close();
                    return ScriptValue();
                })
        .method(QStringLiteral("First"),
                [this](const QList<ScriptValue> &) {
                    first();
                    return ScriptValue();
                })
        .method(QStringLiteral("Next"),
                [this](const QList<ScriptValue> &) {
                    next();
                    return ScriptValue();
                })
        .property(QStringLiteral("Eof"), [this] { return ScriptValue(eof()); })
        .property(
            QStringLiteral("Active"), [this] { return ScriptValue(m_open); },
            [this](const ScriptValue &v) {
                // True runs a full open() and false runs close().
                if (v.toBool())
                    open();
                else
                    close();
            })
        .property(QStringLiteral("IsEmpty"), [this] { return ScriptValue(m_rows.isEmpty()); })
        .property(QStringLiteral("RecordCount"), [this] { return ScriptValue(qint64(recordCount())); })
        .method(QStringLiteral("ParamByName"),
                [param](const QList<ScriptValue> &args) {
                    return ScriptValue::fromObject(param(args.value(0).toString()));
                })
        .method(QStringLiteral("FieldByName"),
                [field](const QList<ScriptValue> &args) {
                    return ScriptValue::fromObject(field(args.value(0).toString()));
                })
        .method(QStringLiteral("Fields"), [this, field](const QList<ScriptValue> &args) {
            // Indexes the columns of the first buffered row; an empty result or an index outside
            // 0..count-1 throws ScriptError.
            const qint64 i = args.value(0).toInt();
            if (m_rows.isEmpty() || i < 0 || i >= m_rows.first().count())
                throw ScriptError(QStringLiteral("Zapytanie %1 nie ma pola nr %2").arg(m_name).arg(i));
            return ScriptValue::fromObject(field(m_rows.first().fieldName(int(i))));
        });
    m_object = o;
    return m_object;
}

// ---- memory tables ----

namespace {

// Money and Float read as floating numbers and both integer kinds read as large integers; any
// other type is read as text, and a null field becomes a script null.
ScriptValue memFieldValue(MemField f)
{
    if (f.isNull())
        return {};
    switch (f.type()) {
    case FieldType::Money:
    case FieldType::Float:
        return f.asFloat();
    case FieldType::Integer:
    case FieldType::LargeInt:
        return f.asLargeInt();
    case FieldType::Boolean:
        return f.asBoolean();
    case FieldType::Date:
        return ScriptValue::fromDate(f.asDate());
    case FieldType::DateTime:
        return ScriptValue::fromDateTime(f.asDateTime());
    default:
        return f.asString();
    }
}

void setMemField(MemField f, const ScriptValue &v)
{
    // A script null clears the field whatever its type.
    if (v.isNull()) {
        f.clear();
        return;
    }
    switch (f.type()) {
    case FieldType::Money:
        // An amount fromDouble cannot represent is stored as a zero Money, not rejected.
        f.setValue(Money::fromDouble(v.toDouble()).value_or(Money()));
        break;
    case FieldType::Float:
        f.setValue(v.toDouble());
        break;
    case FieldType::Integer:
    case FieldType::LargeInt:
        f.setValue(v.toInt());
        break;
    case FieldType::Boolean:
        f.setValue(v.toBool());
        break;
    case FieldType::Date:
        f.setValue(v.toDateTime().date());
        break;
    case FieldType::DateTime:
        f.setValue(v.toDateTime());
        break;
    default:
        f.setValue(v.toString());
        break;
    }
}

} // namespace

std::shared_ptr<HostObject> memTableObject(std::function<MemTable *()> table, const QString &name)
{
    // Resolves the table at every use and throws ScriptError naming the data source when none is
    // bound, so a rebinding takes effect on the next script call.
    auto t = [table, name]() -> MemTable & {
        MemTable *m = table();
        if (!m)
            throw ScriptError(QStringLiteral("Źródło danych %1 nie jest przypięte do tabeli").arg(name));
        return *m;
    };
    auto field = [t](const QString &fieldName) {
        return fieldObject(
            [t, fieldName] { return memFieldValue(t().fieldByName(fieldName)); },
            [t, fieldName](const ScriptValue &v) { setMemField(t().fieldByName(fieldName), v); });
    };
    // Adapts a no-argument MemTable member to a script method that returns null.
    auto action = [t](void (MemTable::*fn)()) {
        return [t, fn](const QList<ScriptValue> &) {
            (t().*fn)();
            return ScriptValue();
        };
    };
    auto o = std::make_shared<HostObject>();
    // DataSet hands back this same object; a weak_ptr keeps the object from owning itself through
    // its own property, which would keep it alive for good.
    std::weak_ptr<HostObject> self = o;
    o->method(QStringLiteral("FieldByName"),
              [field](const QList<ScriptValue> &args) {
                  return ScriptValue::fromObject(field(args.value(0).toString()));
              })
        .method(QStringLiteral("Fields"),
                [t, field](const QList<ScriptValue> &args) {
                    const qint64 i = args.value(0).toInt();
                    // Bounds are checked against the bound table's fieldCount at call time; the
                    // field view then looks the field up by name on each read or write.
                    if (i < 0 || i >= t().fieldCount())
                        throw ScriptError(QStringLiteral("Tabela nie ma pola nr %1").arg(i));
                    return ScriptValue::fromObject(field(t().fieldDef(int(i)).name));
                })
        .method(QStringLiteral("Append"), action(&MemTable::append))
        .method(QStringLiteral("Insert"), action(&MemTable::insert))
        .method(QStringLiteral("Edit"), action(&MemTable::edit))
        .method(QStringLiteral("Post"), action(&MemTable::post))
        .method(QStringLiteral("Cancel"), action(&MemTable::cancel))
        .method(QStringLiteral("Delete"), action(&MemTable::deleteRecord))
        .method(QStringLiteral("First"), action(&MemTable::first))
        .method(QStringLiteral("Next"), action(&MemTable::next))
        .method(QStringLiteral("Prior"), action(&MemTable::prior))
        .method(QStringLiteral("Last"), action(&MemTable::last))
        .method(QStringLiteral("EmptyTable"), action(&MemTable::emptyTable))
        .method(QStringLiteral("Open"), action(&MemTable::open))
        .method(QStringLiteral("Close"), action(&MemTable::close))
        .property(QStringLiteral("Eof"), [t] { return ScriptValue(t().eof()); })
        .property(QStringLiteral("Bof"), [t] { return ScriptValue(t().bof()); })
        .property(QStringLiteral("IsEmpty"), [t] { return ScriptValue(t().isEmpty()); })
        .property(QStringLiteral("Active"), [t] { return ScriptValue(t().isActive()); })
        .property(QStringLiteral("RecordCount"), [t] { return ScriptValue(qint64(t().recordCount())); })
        .property(QStringLiteral("RecNo"), [t] { return ScriptValue(qint64(t().recNo())); })
        .property(QStringLiteral("Name"), [name] { return ScriptValue(name); })
        // a data source reaches its rows through DataSet
        .property(QStringLiteral("DataSet"), [self] { return ScriptValue::fromObject(self.lock()); });
    return o;
}

// ---- the error list ----

TBlady::TBlady() = default;

const QStringList &TBlady::listNames()
{
    // The order must match the pointer array in list(): name k selects list k.
    static const QStringList names = {
        QStringLiteral("BladForm"),     QStringLiteral("BladPole"),     QStringLiteral("BladKolejn"),
        QStringLiteral("BladIdSpraw"),  QStringLiteral("BladOpis"),     QStringLiteral("BladRoznica"),
        QStringLiteral("BladLewa"),     QStringLiteral("BladPrawa"),    QStringLiteral("BladDzial"),
        QStringLiteral("BladRozdzial"), QStringLiteral("BladPar"),      QStringLiteral("BladZnak"),
        QStringLiteral("BladTyp"),      QStringLiteral("BladPoleOpis"), QStringLiteral("BladNazwaFunkcji"),
        QStringLiteral("BladZrodlo")};
    return names;
}

QStringList *TBlady::list(const QString &name)
{
    // Built on each call from this object's members, so the returned pointer belongs to this
    // TBlady.
    QStringList *lists[] = {&BladForm,  &BladPole,     &BladKolejn,       &BladIdSpraw,
                            &BladOpis,  &BladRoznica,  &BladLewa,         &BladPrawa,
                            &BladDzial, &BladRozdzial, &BladPar,          &BladZnak,
                            &BladTyp,   &BladPoleOpis, &BladNazwaFunkcji, &BladZrodlo};
    int i = -1;
    // Case-insensitive linear search over the trimmed name; the first match wins and an unknown
    // name gives nullptr.
    for (int k = 0; k < listNames().size() && i < 0; ++k)
        if (listNames().at(k).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            i = k;
    return i < 0 ? nullptr : lists[i];
}

// Builds one sub-object per list name, each capturing a raw pointer to a member list, and caches
// the result; it is usable only while this TBlady exists.
std::shared_ptr<HostObject> TBlady::scriptObject()
{
    if (m_object)
        return m_object;
    auto o = std::make_shared<HostObject>();
    for (const QString &n : listNames()) {
        QStringList *l = list(n);
        auto lo = std::make_shared<HostObject>();
        lo->method(QStringLiteral("Add"),
                   [l](const QList<ScriptValue> &args) {
                       l->append(args.value(0).toString());
                       // Returns the new item's index, so the first Add on an empty list returns
                       // 0.
                       return ScriptValue(qint64(l->size() - 1));
                   })
            .method(QStringLiteral("Clear"),
                    [l](const QList<ScriptValue> &) {
                        l->clear();
                        return ScriptValue();
                    })
            .property(QStringLiteral("Count"), [l] { return ScriptValue(qint64(l->size())); })
            .property(
                QStringLiteral("Text"),
                [l] {
                    // Joins items with CRLF and ends with one when not empty: ["a","b"] gives
                    // "a\r\nb\r\n". The setter splits on LF or CRLF and drops empty lines, so
                    // reading then writing Text keeps the same items.
                    return ScriptValue(l->join(QStringLiteral("\r\n")) +
                                       (l->isEmpty() ? QString() : QStringLiteral("\r\n")));
                },
                [l](const ScriptValue &v) {
                    *l = v.toString().split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
                })
            .method(QStringLiteral("Strings"), [l](const QList<ScriptValue> &args) {
                const qint64 i = args.value(0).toInt();
                // Indexes outside 0..Count-1 throw ScriptError rather than reading past the list.
                if (i < 0 || i >= l->size())
                    throw ScriptError(QStringLiteral("Indeks listy poza zakresem (%1)").arg(i));
                return ScriptValue(l->at(int(i)));
            });
        o->object(n, lo);
    }
    o->property(
        QStringLiteral("BladIlosc"), [this] { return ScriptValue(qint64(BladIlosc)); },
        [this](const ScriptValue &v) { BladIlosc = quint16(v.toInt()); });
    m_object = o;
    return m_object;
}

} // namespace pellar
