/*
 * Runs the control rules of a stored report and records what they find. One module is shared
 * through a holder count (CreateValidationModule, FreeValidationModule). It owns named queries,
 * the memory tables SystemTable, Tabela_Wyniki and the special-function list, and three script
 * engines to which all of these are registered. ValidateReport zeroes the counters, compiles the
 * rule scripts once, fills SystemTable, reads the rules valid for the kind, and runs them as
 * scripts that build an error query or as functions called per row of the report's data set.
 * Errors gather in memory and are written with the counters in one transaction, rolled back when
 * nothing differs.
 */
#include "core/DataModule1Zq.h"

#include "core/ReportContext.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/base/Progress.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/script/ScriptFormat.h"
#include "shell/PeriodHelpers.h"
#include "shell/UserRights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlField>

#include <cstdlib>

namespace pellar {

namespace {

// Selects the rules of one form and unit type that are valid on Data1, leaving out POLE 'SPR'. %1
// takes the rule table, so the two rule tables can be joined by UNION.
const QString kRuleColumns =
    QStringLiteral("SELECT * FROM %1 WHERE TYPSPR = :Formularz AND SPRAWOZDAN LIKE :Sprawozdanie "
                   "AND POLE <> 'SPR' AND DPOCZ <= :Data1 AND DKON >= :Data1");

// Kinds checked by checkSetBased: each rule's script writes an error query, and every row of that
// query becomes an error.
const QStringList &setBasedKinds()
{
    static const QStringList kinds = {QStringLiteral("D"),    QStringLiteral("W"),    QStringLiteral("RB30"),
                                      QStringLiteral("RB31"), QStringLiteral("RB32"), QStringLiteral("RB33"),
                                      QStringLiteral("RB50"), QStringLiteral("RBZZ"), QStringLiteral("BILJ")};
    return kinds;
}

// Kinds checked by checkPerRow: each rule's function runs once for every row of the report's data
// set.
const QStringList &perRowKinds()
{
    static const QStringList kinds = {QStringLiteral("F"),   QStringLiteral("N"), QStringLiteral("P"),
                                      QStringLiteral("U"),   QStringLiteral("Z"), QStringLiteral("PRBN"),
                                      QStringLiteral("PRBZ")};
    return kinds;
}

// The stored rows of a report of each kind (qrBl_<kind>).
QString storedRowsSql(const QString &kind)
{
    // A kind without an entry gives an empty string, which BindStoredRows and defineQueries take
    // as nothing to bind or add. PRBZ joins its two tables on IDSPRAW, so the columns both tables
    // share come twice in one record.
    static const QHash<QString, QString> texts = {
        {QStringLiteral("D"),
         QStringLiteral(
             "SELECT * FROM ZqD2 WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL, DZIAL, ROZDZIAL, PAR")},
        {QStringLiteral("W"),
         QStringLiteral(
             "SELECT * FROM ZqW2 WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL, DZIAL, ROZDZIAL, PAR")},
        {QStringLiteral("F"),
         QStringLiteral("SELECT * FROM ZqF2 WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL")},
        {QStringLiteral("Z"),
         QStringLiteral("SELECT * FROM ZqZ2 WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL")},
        {QStringLiteral("P"),
         QStringLiteral("SELECT * FROM ZqP2 WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL")},
        {QStringLiteral("U"),
         QStringLiteral("SELECT * FROM ZqU2 WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL")},
        {QStringLiteral("N"),
         QStringLiteral("SELECT * FROM ZqN2 WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL")},
        {QStringLiteral("PRBN"),
         QStringLiteral("SELECT * FROM ZqPRBN WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL")},
        {QStringLiteral("PRBZ"),
         QStringLiteral("SELECT * FROM ZqPRBZE E JOIN ZqPRBZF F ON E.IDSPRAW = F.IDSPRAW "
                        "WHERE E.IDSPRAW = :IDSPRAW ORDER BY E.ROK, E.KWARTAL")},
        {QStringLiteral("PRBZF"),
         QStringLiteral("SELECT * FROM ZqPRBZF WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL")},
        {QStringLiteral("BILJ"),
         QStringLiteral("SELECT * FROM ZqBILJ WHERE IDSPRAW = :IDSPRAW ORDER BY ROK, KWARTAL")},
    };
    return texts.value(kind);
}

// Maps a driver column type to a memory field type. Every type not listed, text and booleans
// included, becomes a string field.
FieldType fieldTypeOf(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
        return FieldType::Integer;
    case QMetaType::LongLong:
        return FieldType::LargeInt;
    case QMetaType::Double:
        return FieldType::Money; // report amounts are NUMERIC(18,2)
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    default:
        return FieldType::String;
    }
}

// Gives the folder of the database file with a trailing slash, or empty text when the connection
// names no file.
QString dbFolder(const QSqlDatabase &db)
{
    const QString path = db.databaseName();
    if (path.trimmed().isEmpty())
        return {};
    return QFileInfo(path).path() + QLatin1Char('/');
}

// The one module that all holders share. g_holders counts the successful CreateValidationModule
// calls not yet balanced by FreeValidationModule.
TDataModule1Zq *g_module = nullptr;
int g_holders = 0;

} // namespace

// ---- free functions ----

RuleResultParts SplitRuleResult(const QString &text)
{
    // Splits a rule's result at # into left amount, right amount, operator and source. For
    // example, "120#100#>#D2" gives 120, 100, ">" and "D2". A missing or unreadable part gives
    // zero or empty text, and a number that money cannot hold gives zero.
    const QStringList parts = text.split(QLatin1Char('#'));
    auto number = [](const QString &part) {
        double d = 0;
        if (!textToFloat(part.trimmed(), &d))
            return Money();
        return Money::fromDouble(d).value_or(Money());
    };
    RuleResultParts r;
    r.left = number(parts.value(0));
    r.right = number(parts.value(1));
    r.op = parts.value(2);
    r.source = parts.value(3);
    return r;
}

bool IsCheckedRowByRow(const QString &kind)
{
    return perRowKinds().contains(kind);
}

// Tries the exact name first. Failing that, it takes the first file in the folder whose name
// matches when case is ignored, which matters on case-sensitive file systems. Gives empty text
// when nothing matches.
QString findInstallationFile(const QString &folder, const QString &fileName)
{
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(fileName)))
        return dir.filePath(fileName);
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString &e : entries)
        if (e.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

// An empty path, which findInstallationFile gives when it finds nothing, is refused with the same
// error as an unreadable file. The text is read as UTF-8.
static QString readScript(const QString &path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw RuleScriptFileError(QStringLiteral("Nie można odczytać pliku reguł kontroli %1.")
                                      .arg(QDir::toNativeSeparators(path)));
    return QString::fromUtf8(f.readAll());
}

// The first call builds the module under an hourglass, and every successful call adds one holder.
// A construction that throws leaves no module and no holder, and shows kValidationAcquireFailed.
bool CreateValidationModule()
{
    try {
        if (!g_module) {
            CursorGuard hourglass;
            g_module = new TDataModule1Zq();
        }
        ++g_holders;
        return true;
    } catch (const std::exception &) {
        showError(kValidationAcquireFailed);
        return false;
    }
}

// A release with no module or no holder is refused with a message. The last release deletes the
// module, and its destructor closes the connections.
bool FreeValidationModule()
{
    if (!g_module || g_holders <= 0) {
        showError(kValidationReleaseFailed);
        return false;
    }
    if (--g_holders == 0) {
        delete g_module;
        g_module = nullptr;
    }
    return true;
}

// Null while no holder has acquired the module.
TDataModule1Zq *DataModule1Zq()
{
    return g_module;
}

int ValidationModuleHolders()
{
    return g_holders;
}

// ---- the module ----

TDataModule1Zq::TDataModule1Zq(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DataModule1Zq"));
    // Tables and queries are made before registration, because registerComponents exposes each of
    // them to the scripts by name.
    defineTables();
    defineQueries();
    // All three engines see the same queries and tables.
    for (ScriptEngine *e : {&m_fm1, &m_fm2, &m_fm3})
        registerComponents(*e);
}

TDataModule1Zq::~TDataModule1Zq()
{
    // Every twin the checks opened goes with them, and with it any loss met on it.
    closeReadOnlyConnection(kMainConnection);
    closeReadOnlyConnection(kImportConnection);
    if (!m_reportConnection.isEmpty())
        closeReadOnlyConnection(m_reportConnection);
}

// Switching closes the previous report connection, then points every report-side query at the new
// one. An empty name sends each of those queries back to the connection it was defined with.
void TDataModule1Zq::setReportConnection(const QString &connectionName)
{
    if (connectionName == m_reportConnection)
        return;
    if (!m_reportConnection.isEmpty())
        closeReadOnlyConnection(m_reportConnection);
    m_reportConnection = connectionName;
    for (auto it = m_reportSide.cbegin(); it != m_reportSide.cend(); ++it)
        m_queries.at(it.key())->setConnectionName(connectionName.isEmpty() ? it.value() : connectionName);
}

// Without a report connection the checks write to the import database; otherwise they write to the
// named connection, which is fetched without being opened.
QSqlDatabase TDataModule1Zq::reportWriteDatabase() const
{
    return m_reportConnection.isEmpty() ? importDatabase() : QSqlDatabase::database(m_reportConnection, false);
}

void TDataModule1Zq::defineTables()
{
    // SystemTable holds one row that the scripts read: the report's year, period, ids, dictionary
    // date, folders and the counters CountB, CountO and CountI.
    m_systemTable.addField(QStringLiteral("ROK"), FieldType::String, 3)
        .addField(QStringLiteral("Kwartal"), FieldType::String, 2)
        .addField(QStringLiteral("Sprawozd"), FieldType::String, 10)
        .addField(QStringLiteral("DataKw"), FieldType::DateTime)
        .addField(QStringLiteral("CountO"), FieldType::Integer)
        .addField(QStringLiteral("CountB"), FieldType::Integer)
        .addField(QStringLiteral("CountI"), FieldType::Integer)
        .addField(QStringLiteral("ID_Wom"), FieldType::Integer)
        .addField(QStringLiteral("IdSpraw"), FieldType::Integer)
        .addField(QStringLiteral("funkcja"), FieldType::String, 20)
        .addField(QStringLiteral("SysData"), FieldType::DateTime)
        .addField(QStringLiteral("SysNumber"), FieldType::Integer)
        .addField(QStringLiteral("Float1"), FieldType::Float)
        .addField(QStringLiteral("Float2"), FieldType::Float)
        .addField(QStringLiteral("Float3"), FieldType::Float)
        .addField(QStringLiteral("DbiPath"), FieldType::String, 100)
        .addField(QStringLiteral("DbPath"), FieldType::String, 100)
        .addField(QStringLiteral("id_Zq"), FieldType::Integer);
    // The row is made at once, with the counters at zero, so edit and fieldByName have a row to
    // work on before the first check fills it.
    m_systemTable.open();
    m_systemTable.append();
    for (const char *c : {"CountO", "CountB", "CountI"})
        m_systemTable.fieldByName(QString::fromLatin1(c)).setValue(0);
    m_systemTable.post();

    // Tabela_Wyniki is filled by the scripts. runRecordRules reads its status, and empties it when
    // CzyDRPar is set.
    m_wyniki.addField(QStringLiteral("CzyDRPar"), FieldType::Boolean)
        .addField(QStringLiteral("Dzial"), FieldType::String, 10)
        .addField(QStringLiteral("Rozdzial"), FieldType::String, 10)
        .addField(QStringLiteral("Paragraf"), FieldType::String, 10)
        .addField(QStringLiteral("status"), FieldType::Integer);
    m_wyniki.open();

    for (const char *c : {"TYPSPR", "SPRAWOZDAN", "POLE"})
        m_funSpec.addField(QString::fromLatin1(c), FieldType::String);
    m_funSpec.addField(QStringLiteral("KOLEJN"), FieldType::Integer);
    for (const char *c : {"POLEOPIS", "FUNKCJA", "WYRAZENIE", "TRESC", "ZRODLO", "PRZEKAZ", "TYP", "ONLINE"})
        m_funSpec.addField(QString::fromLatin1(c), FieldType::String);
    m_funSpec.addField(QStringLiteral("DPOCZ"), FieldType::Date)
        .addField(QStringLiteral("DKON"), FieldType::Date);
    m_funSpec.open();
    // The special-function list stays read-only except while OpenSpecialFunctionList refills it.
    m_funSpec.setReadOnly(true);
}

void TDataModule1Zq::defineQueries()
{
    // Queries are keyed by lower-case name, so query() finds them whatever the case. The import
    // connection's queries and the qrBl_ queries are noted along with their own connection, so
    // setReportConnection can move them and later restore them.
    auto add = [this](const QString &name, const QString &connection,
                      const QString &sql = {}) -> RuleQuery & {
        auto q = std::make_unique<RuleQuery>(name, connection, sql);
        RuleQuery &ref = *q;
        // the queries that read or write the checked report follow setReportConnection
        if (connection == kImportConnection || name.startsWith(QLatin1String("qrBl_")))
            m_reportSide.insert(name.toLower(), connection);
        m_queries[name.toLower()] = std::move(q);
        return ref;
    };
    auto fromMemMain = [this](const QString &n) { return memMainParam(n); };
    const QString main = kMainConnection;
    const QString imp = kImportConnection;

    // All the rules of a form, taken from both rule tables joined by UNION.
    add(QStringLiteral("BledyZapForm"), main,
        kRuleColumns.arg(QStringLiteral("ZqS_Bledy")) + QStringLiteral(" UNION ") +
            kRuleColumns.arg(QStringLiteral("ZqS_BledyPl")) + QStringLiteral(" ORDER BY 5, 3"));
    const QString oneField =
        QStringLiteral("SELECT * FROM %1 WHERE POLE = :Pole AND TYPSPR = :Formularz "
                       "AND DPOCZ <= :Data1 AND DKON >= :Data1 AND SPRAWOZDAN LIKE :Sprawozdanie%2");
    // The rules of one field. BledyZapOnLine fills %2 so that only rules marked ONLINE = 'T' are
    // kept.
    add(QStringLiteral("BledyZap"), main,
        oneField.arg(QStringLiteral("ZqS_Bledy"), QString()) + QStringLiteral(" UNION ") +
            oneField.arg(QStringLiteral("ZqS_BledyPl"), QString()) + QStringLiteral(" ORDER BY 5, 4"));
    const QString online = QStringLiteral(" AND ONLINE = 'T'");
    add(QStringLiteral("BledyZapOnLine"), main,
        oneField.arg(QStringLiteral("ZqS_Bledy"), online) + QStringLiteral(" UNION ") +
            oneField.arg(QStringLiteral("ZqS_BledyPl"), online) + QStringLiteral(" ORDER BY 5, 4"));
    const QString special =
        QStringLiteral("SELECT * FROM %1 WHERE TYPSPR = 'ZZZZ' AND DPOCZ <= :DKON AND DKON >= :DKON "
                       "AND SPRAWOZDAN LIKE :Sprawozdanie");
    // The special-function list. Its parameters come from the current report context through
    // memMainParam, with the unit type given as a LIKE pattern.
    add(QStringLiteral("rxqrBledyFunSpec"), main,
        special.arg(QStringLiteral("ZqS_Bledy")) + QStringLiteral(" UNION ") +
            special.arg(QStringLiteral("ZqS_BledyPl")) + QStringLiteral(" ORDER BY 5, 4"))
        .setParamSource(fromMemMain);

    // Made without SQL: a set-based rule's script sets its text, and its parameters are read from
    // SystemTable.
    RuleQuery &wstawBledy = add(QStringLiteral("WstawBledy"), imp);
    wstawBledy.setReadOnly(true);
    wstawBledy.setParamSource([this](const QString &n) { return systemTableParam(n); });
    add(QStringLiteral("WstawBlad"), imp,
        QStringLiteral(
            "INSERT INTO ZqBLEDY(FORM, POLE, KOLEJN, IDSPRAW, TSTAMP, ALGORYTM, OPIS, ROZNICA, LEWA, PRAWA, "
            "OPERATOR, STATUS, DZIAL, ROZDZIAL, PAR, KTO, ZRODLO, PRZEKAZ, POLEOPIS, FUNKCJA, TYP) VALUES "
            "(:FORM, :POLE, :KOLEJN, :IDSPRAW, :TSTAMP, :ALGORYTM, :OPIS, :ROZNICA, :LEWA, :PRAWA, "
            ":OPERATOR, :STATUS, :DZIAL, :ROZDZIAL, :PAR, :KTO, :ZRODLO, :PRZEKAZ, :POLEOPIS, :FUNKCJA, "
            ":TYP)"));
    add(QStringLiteral("SkasujBledy"), imp, QStringLiteral("DELETE FROM ZqBLEDY WHERE IDSPRAW = :IdSpraw"));
    add(QStringLiteral("Wstaw_ilosci"), imp,
        QStringLiteral("UPDATE ZqSPRAWOZD SET COUNTB = :CountB, COUNTO = :CountO, COUNTI = :CountI "
                       "WHERE IDSPRAW = :Id AND TYPSPR = :Typ"));
    add(QStringLiteral("Czyblad"), imp,
        QStringLiteral(
            "SELECT DZIAL FROM ZqBLEDY WHERE DZIAL = :Dzial AND ROZDZIAL = :Rozdzial AND FORM = :Form "
            "AND FUNKCJA = :Funkcja AND POLE = :Pole AND PAR = :Paragraf AND IDSPRAW = :IdSpraw"));
    // Made without SQL, for the scripts to set. Test is emptied before each per-row rule.
    add(QStringLiteral("Test"), imp).setParamSource(fromMemMain);
    add(QStringLiteral("Test1"), imp);
    add(QStringLiteral("Test2"), main).setParamSource(fromMemMain);
    add(QStringLiteral("Dzialy"), main,
        QStringLiteral(
            "SELECT DZIAL FROM S_DZIAL WHERE DZIAL = :Symbol_dzialu AND DPOCZ <= :Data1 AND DKON >= :Data1"));
    add(QStringLiteral("Rozdzialy"), main,
        QStringLiteral(
            "SELECT DZIAL FROM S_ROZDZ WHERE DZIAL = :Symbol_dzialu AND ROZDZIAL = :Symbol_rozdzialu "
            "AND DPOCZ <= :Data1 AND DKON >= :Data1"));
    add(QStringLiteral("Paragr_D"), main,
        QStringLiteral("SELECT PAR FROM S_PARD WHERE PAR = :Paragraf AND GPW LIKE :GPW AND DPOCZ <= :Data1 "
                       "AND DKON >= :Data1"));
    add(QStringLiteral("Paragr_W"), main,
        QStringLiteral("SELECT PAR FROM S_PARW WHERE PAR = :Paragraf AND GPW LIKE :GPW AND DPOCZ <= :Data1 "
                       "AND DKON >= :Data1"));
    add(QStringLiteral("Wybierz_Aktualny"), imp,
        QStringLiteral(
            "SELECT IDSPRAW FROM ZqSPRAWAKT WHERE ROK = :Rok AND OKRES = :Kwartal AND TYPSPR = :TypSprawozd "
            "AND ID_Wom = :ID_Wom AND ID_Zq = :ID_Zq"));
    add(QStringLiteral("Kontr"), main,
        QStringLiteral("SELECT * FROM ZqKONTR WHERE ID_Wom = :ID_Wom AND ID_Zq = :ID_Zq AND ROK = :ROK AND "
                       "OKRES = :OKRES "
                       "AND DZIAL = :DZIAL AND ROZDZIAL = :ROZDZIAL AND PAR = :PAR"))
        .setParamSource(fromMemMain);
    // Adds one qrBl_ query for each kind that has stored-rows SQL, PRBZF included. A name already
    // present is not added again.
    for (const QString &kind : setBasedKinds() + perRowKinds() + QStringList{QStringLiteral("PRBZF")}) {
        const QString sql = storedRowsSql(kind);
        if (!sql.isEmpty() && !m_queries.count(QStringLiteral("qrbl_") + kind.toLower()))
            add(QStringLiteral("qrBl_") + kind, main, sql);
    }
}

// Names match with case ignored. An unknown name throws std::invalid_argument rather than
// returning null.
RuleQuery &TDataModule1Zq::query(const QString &name)
{
    const auto it = m_queries.find(name.toLower());
    if (it == m_queries.end())
        throw std::invalid_argument("no such query");
    return *it->second;
}

void TDataModule1Zq::registerComponents(ScriptEngine &engine)
{
    // Every object is registered twice, as a global name and as a property of the DataModule1Zq
    // object, so a script can reach it either way.
    auto module = std::make_shared<HostObject>();
    auto add = [&](const QString &name, std::shared_ptr<HostObject> object) {
        engine.registerObject(name, object);
        module->object(name, object);
    };
    for (auto &[key, q] : m_queries)
        add(q->name(), q->scriptObject());
    add(QStringLiteral("SystemTable"),
        memTableObject([this] { return &m_systemTable; }, QStringLiteral("SystemTable")));
    add(QStringLiteral("Tabela_Wyniki"),
        memTableObject([this] { return &m_wyniki; }, QStringLiteral("Tabela_Wyniki")));
    add(QStringLiteral("BledyOnline"), m_bledyOnline.scriptObject());
    for (const char *s : {"D2", "W2", "F2", "N2", "P2", "U2", "Z2", "Rb30", "Rb31", "Rb32", "Rb33", "Rb50",
                          "RbZZ", "PRBN", "PRBZ", "PRBZF", "BILJ"}) {
        const QString name = QString::fromLatin1(s);
        // Each data-source object is given a getter that asks dataSource(name), rather than being
        // tied to one fixed table.
        add(name, memTableObject([this, name] { return dataSource(name); }, name));
    }
    module->property(QStringLiteral("Name"), [] { return ScriptValue(QStringLiteral("DataModule1Zq")); });
    engine.registerObject(QStringLiteral("DataModule1Zq"), module);
    // A per-row rule reads the fields of the row under check directly: FieldByName('R1').AsFloat.
    engine.registerFunction(QStringLiteral("FieldByName"), [this](const QList<ScriptValue> &args) {
        const QString name = args.value(0).toString();
        // The row table is m_rowTable, which is set only while checkPerRow runs; outside that run
        // the getter gives null.
        auto row = memTableObject([this] { return m_rowTable.data(); }, QStringLiteral("sprawdzany wiersz"));
        return row->call(QStringLiteral("FieldByName"), {name});
    });
}

void TDataModule1Zq::setDataSource(const QString &name, MemTable *table)
{
    // The name is lower-cased, as dataSource looks it up that way. Binding the same name again
    // replaces the table.
    m_sources.insert(name.toLower(), table);
}

MemTable *TDataModule1Zq::dataSource(const QString &name) const
{
    // Null for a name that was never bound.
    return m_sources.value(name.toLower()).data();
}

QString TDataModule1Zq::dataSourceOfKind(const QString &kind)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("D"), QStringLiteral("D2")},      {QStringLiteral("W"), QStringLiteral("W2")},
        {QStringLiteral("F"), QStringLiteral("F2")},      {QStringLiteral("N"), QStringLiteral("N2")},
        {QStringLiteral("P"), QStringLiteral("P2")},      {QStringLiteral("U"), QStringLiteral("U2")},
        {QStringLiteral("Z"), QStringLiteral("Z2")},      {QStringLiteral("RB30"), QStringLiteral("Rb30")},
        {QStringLiteral("RB31"), QStringLiteral("Rb31")}, {QStringLiteral("RB32"), QStringLiteral("Rb32")},
        {QStringLiteral("RB33"), QStringLiteral("Rb33")}, {QStringLiteral("RB50"), QStringLiteral("Rb50")},
        {QStringLiteral("RBZZ"), QStringLiteral("RbZZ")}, {QStringLiteral("PRBN"), QStringLiteral("PRBN")},
        {QStringLiteral("PRBZ"), QStringLiteral("PRBZ")}, {QStringLiteral("PRBZF"), QStringLiteral("PRBZF")},
        {QStringLiteral("BILJ"), QStringLiteral("BILJ")},
    };
    // The kind code is trimmed and upper-cased first. An unknown kind gives an empty name.
    return names.value(kind.trimmed().toUpper());
}

void TDataModule1Zq::BindStoredRows(const QString &kind, int idSpraw)
{
    const QString k = kind.trimmed().toUpper();
    const QString sql = storedRowsSql(k);
    // A kind without stored-rows SQL binds nothing.
    if (sql.isEmpty())
        return;
    // Reads through the report connection when one is set, and otherwise through the main
    // database.
    SqlQuery q(m_reportConnection.isEmpty() ? mainDatabase() : QSqlDatabase::database(m_reportConnection, false),
               sql);
    q.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    q.exec();
    auto table = std::make_unique<MemTable>(QStringLiteral("qrBl_") + k);
    const QSqlRecord rec = q.record();
    // The fields come from the result's columns. A name that a join repeats gets only one field.
    for (int i = 0; i < rec.count(); ++i)
        if (!table->hasField(rec.fieldName(i)))
            table->addField(rec.fieldName(i), fieldTypeOf(rec.field(i)));
    table->open();
    while (q.next()) {
        table->append();
        for (int i = 0; i < rec.count(); ++i) {
            // fieldByName finds the first field of that name, so for a repeated column f is an
            // earlier field than i.
            MemField f = table->fieldByName(rec.fieldName(i));
            if (f.index() != i &&
                table->fieldDef(f.index()).name.compare(rec.fieldName(i), Qt::CaseInsensitive) == 0 &&
                !f.isNull())
                continue; // a joined table's copy of a column keeps the first value
            const QVariant v = q.value(i);
            if (v.isNull())
                continue;
            // Money columns are converted from the driver value. Dates given as text keep their
            // first ten characters and are read as an ISO date.
            if (f.type() == FieldType::Money)
                f.setValue(moneyOf(v));
            else if (f.type() == FieldType::Date)
                f.setValue(v.typeId() == QMetaType::QString
                               ? QVariant(QDate::fromString(v.toString().left(10), Qt::ISODate))
                               : v);
            else
                f.setValue(v);
        }
        table->post();
    }
    table->first();
    // The table is bound under the kind's data-source name and kept in m_stored, which replaces
    // and frees any table bound earlier for that kind. The raw pointer stays valid after the move.
    setDataSource(dataSourceOfKind(k), table.get());
    m_stored[k] = std::move(table);
}

// ---- parameters ----

QVariant TDataModule1Zq::systemTableParam(const QString &name)
{
    // A missing or null field gives an invalid variant.
    const MemField f = m_systemTable.findField(name);
    if (!f.isValid() || f.isNull())
        return {};
    if (f.type() == FieldType::DateTime) {
        // a whole day goes as a date, which compares alike with DATE columns on both back ends
        const QDateTime dt = f.asDateTime();
        return dt.time() == QTime(0, 0) ? QVariant(dt.date()) : QVariant(dt);
    }
    return f.value();
}

QVariant TDataModule1Zq::memMainParam(const QString &name) const
{
    const ReportContext c = currentReportContext();
    // Names are matched trimmed and in upper case. OKRES and KWARTAL both give the period,
    // SPRAWOZDANIE gives the unit type wrapped in % for LIKE (unit type G gives "%G%"), and any
    // other name gives an invalid variant.
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("ROK"))
        return c.ROK;
    if (n == QLatin1String("OKRES") || n == QLatin1String("KWARTAL"))
        return c.OKRES;
    if (n == QLatin1String("OKRES2"))
        return c.OKRES2;
    if (n == QLatin1String("DKON"))
        return c.DKON;
    if (n == QLatin1String("ID_WOM"))
        return c.ID_Wom;
    if (n == QLatin1String("ID_ZQ"))
        return c.ID_Zq;
    if (n == QLatin1String("TYPWOM"))
        return c.TYPWom;
    if (n == QLatin1String("OPERATOR"))
        return c.OPERATOR;
    if (n == QLatin1String("SPRAWOZDANIE"))
        return QStringLiteral("%") + c.TYPWom + QStringLiteral("%");
    return {};
}

// ---- checking ----

void TDataModule1Zq::showCompileFailure(const QString &cause)
{
    Message m;
    m.id = QStringLiteral("validation.compile");
    m.kind = MessageKind::Error;
    m.title = kScriptCompileFailedTitle;
    m.text = kScriptCompileFailed + QStringLiteral("\r\n") + cause;
    dialogs().show(m);
}

// The rule's name and the cause are shown in one message.
void TDataModule1Zq::showRuleFailure(const QString &rule, const QString &cause)
{
    showPlain(kRuleFailedPrefix + rule + QStringLiteral("\r\n") + cause, QStringLiteral("validation.rule"));
}

// The engine's sentence names the line; the file name tells which of the scripts it is in.
static QString compileErrorOf(const ScriptEngine &engine, const QString &file)
{
    return file + QStringLiteral(": ") + engine.errorText();
}

bool TDataModule1Zq::compileScripts(const QString &scriptPath)
{
    // Compilation is tried once per module. The flag is set only after both files are read, so an
    // unreadable file throws out of the check and the next check tries again. A script that fails
    // to compile keeps failing from the stored error, without being recompiled.
    if (!ScriptsCompiled) {
        const QString first = readScript(scriptPath);
        // The second rule file is looked for in the folder of the first.
        const QString vardo =
            readScript(findInstallationFile(QFileInfo(scriptPath).path(), kVardoRuleScriptFile));
        ScriptsCompiled = true;
        QStringList errors;
        // Both scripts are compiled even when the first one fails, so the message names the errors
        // of both.
        if (!m_fm1.compile(first))
            errors << compileErrorOf(m_fm1, QFileInfo(scriptPath).fileName());
        if (!m_fm3.compile(vardo))
            errors << compileErrorOf(m_fm3, kVardoRuleScriptFile);
        m_compileFailed = !errors.isEmpty();
        m_compileError = errors.join(QStringLiteral("\r\n"));
    }
    return !m_compileFailed;
}

void TDataModule1Zq::fillSystemTable(int idSpraw, int idZq, int idWom, const QString &unitType,
                                     const QDate &lastDay)
{
    // The table is emptied and one row made anew, so nothing of a previous report stays in it.
    m_systemTable.emptyTable();
    m_systemTable.append();
    auto set = [this](const char *field, const QVariant &v) {
        m_systemTable.fieldByName(QString::fromLatin1(field)).setValue(v);
    };
    set("ROK", ReportYear);
    set("Kwartal", ReportPeriod);
    set("Sprawozd", unitType);
    // The scripts test the dictionaries with DataKw: a code counts when it is valid on the
    // period's last day, as the form's check and the store's lists take it. A whole day goes as a
    // date (systemTableParam).
    set("DataKw", QDateTime(lastDay, QTime(0, 0)));
    set("CountO", 0);
    set("CountB", 0);
    set("CountI", 0);
    set("IdSpraw", idSpraw);
    set("id_Zq", idZq);
    set("ID_Wom", idWom);
    set("SysData", QDateTime::currentDateTime());
    set("DbPath", dbFolder(mainDatabase()));
    set("DbiPath", dbFolder(reportWriteDatabase()));
    m_systemTable.post();
}

// Only a positive amount marks the check as having found errors. The counter is written through
// edit and post.
void TDataModule1Zq::addToCounter(const QString &counter, int by)
{
    if (by > 0)
        m_errorsFound = true;
    MemField f = m_systemTable.fieldByName(counter);
    m_systemTable.edit();
    f.setValue(f.asInteger() + by);
    m_systemTable.post();
}

QList<TDataModule1Zq::Rule> TDataModule1Zq::readRules(const QString &kind, const QString &unitType,
                                                      const QDate &periodEnd)
{
    // The query is reused, so it is closed first for the new parameters to take effect. Data1 is
    // the date ValidateReport passes, so only rules whose DPOCZ to DKON range holds that date are
    // read.
    RuleQuery &q = query(QStringLiteral("BledyZapForm"));
    q.close();
    q.setParam(QStringLiteral("Formularz"), kind);
    q.setParam(QStringLiteral("Sprawozdanie"), QStringLiteral("%") + unitType + QStringLiteral("%"));
    q.setParam(QStringLiteral("Data1"), periodEnd);
    q.open();
    QList<Rule> rules;
    for (; !q.eof(); q.next()) {
        Rule r;
        auto text = [&](const char *c) { return q.value(QString::fromLatin1(c)).toString(); };
        r.typSpr = text("TYPSPR");
        r.pole = text("POLE");
        r.kolejn = q.value(QStringLiteral("KOLEJN")).toInt();
        r.poleOpis = text("POLEOPIS");
        r.funkcja = text("FUNKCJA");
        r.wyrazenie = text("WYRAZENIE");
        r.tresc = text("TRESC");
        r.zrodlo = text("ZRODLO");
        r.przekaz = text("PRZEKAZ");
        // TYP is trimmed and upper-cased, because the checks compare it with B, O and K.
        r.typ = text("TYP").trimmed().toUpper();
        rules.append(r);
    }
    q.close();
    return rules;
}

void TDataModule1Zq::step()
{
    if (ProgressBar)
        ProgressBar->step();
}

ValidationOutcome TDataModule1Zq::ValidateReport(int idSpraw, const QString &kind, int idZq, int idWom,
                                                 const QString &scriptPath, const QString &checker,
                                                 const QString &unitType)
{
    const QString k = kind.trimmed().toUpper();
    // The counters are zeroed before anything else, so a check that stops early leaves none over
    // from an earlier report.
    m_systemTable.edit();
    for (const char *c : {"CountO", "CountB", "CountI"})
        m_systemTable.fieldByName(QString::fromLatin1(c)).setValue(0);
    m_systemTable.post();

    // A script that does not compile checks nothing: the report must not pass as checked.
    if (!compileScripts(scriptPath)) {
        showCompileFailure(m_compileError);
        return ValidationOutcome::NotChecked;
    }
    // Zero ids are taken from the current report context.
    if (idZq == 0 || idWom == 0) {
        const ReportContext c = currentReportContext();
        if (idZq == 0)
            idZq = c.ID_Zq;
        if (idWom == 0)
            idWom = c.ID_Wom;
    }
    // Rules are selected by periodEnd, while the scripts' dictionary date DataKw is the period's
    // last day.
    const QDate periodEnd = PeriodEndNextDay(ReportYear, ReportPeriod);
    fillSystemTable(idSpraw, idZq, idWom, unitType, PeriodLastDay(ReportYear, ReportPeriod));

    m_errorsFound = false;
    bool allRulesRan = true;
    // A kind in neither list runs no rules, writes nothing and comes back Clean.
    if (setBasedKinds().contains(k))
        allRulesRan = checkSetBased(idSpraw, k, readRules(k, unitType, periodEnd), checker);
    else if (perRowKinds().contains(k))
        allRulesRan = checkPerRow(idSpraw, k, readRules(k, unitType, periodEnd), checker);
    // A rule that failed to run makes the outcome NotChecked, even when other rules found errors.
    if (!allRulesRan)
        return ValidationOutcome::NotChecked;
    return m_errorsFound ? ValidationOutcome::ErrorsFound : ValidationOutcome::Clean;
}

void TDataModule1Zq::insertError(const Rule &rule, const QVariantMap &values, const QString &checker)
{
    m_errorsFound = true;
    // The rule's fields come first. Values from the check then replace any entry with the same
    // key, as POLE and OPIS do in checkSetBased.
    QVariantMap row{
        {QStringLiteral("FORM"), rule.typSpr},
        {QStringLiteral("POLE"), rule.pole},
        {QStringLiteral("KOLEJN"), rule.kolejn},
        {QStringLiteral("POLEOPIS"), rule.poleOpis},
        {QStringLiteral("FUNKCJA"), rule.funkcja},
        {QStringLiteral("TYP"), rule.typ},
        {QStringLiteral("PRZEKAZ"), rule.przekaz},
        {QStringLiteral("ALGORYTM"), rule.wyrazenie},
        {QStringLiteral("OPIS"), rule.tresc},
        {QStringLiteral("ZRODLO"), rule.zrodlo},
        {QStringLiteral("TSTAMP"), QDateTime::currentDateTime()},
        {QStringLiteral("KTO"), checker},
    };
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key(), it.value());
    // Kept in memory; writeResults writes these rows and clears the list.
    m_found.append(row);
}

bool TDataModule1Zq::foundAlready(const QVariantMap &match) const
{
    // A row matches when every key of match has the same text in it. Keys the row lacks read as
    // empty text, and an empty match matches any row.
    for (const QVariantMap &row : m_found) {
        bool same = true;
        for (auto it = match.cbegin(); same && it != match.cend(); ++it)
            same = row.value(it.key()).toString() == it.value().toString();
        if (same)
            return true;
    }
    return false;
}

void TDataModule1Zq::writeResults(int idSpraw, const QString &kind)
{
    // The rules ran with no transaction open (their messages wait for the operator); what they
    // found is written in one short transaction, through the caller's gate.
    Transaction transaction(reportWriteDatabase());
    // The state is read inside the transaction, before the old rows are deleted, to compare with
    // what is about to be written.
    const QStringList before = writtenState(idSpraw);
    RuleQuery &del = query(QStringLiteral("SkasujBledy"));
    del.setParam(QStringLiteral("IdSpraw"), idSpraw);
    // All error rows of the report are replaced, not merged.
    del.execSql();
    RuleQuery &ins = query(QStringLiteral("WstawBlad"));
    for (const QVariantMap &row : std::as_const(m_found)) {
        // Parameters are cleared for each row, so a key that one row lacks is not carried over
        // from the row before.
        ins.clearParams();
        for (auto it = row.cbegin(); it != row.cend(); ++it)
            ins.setParam(it.key(), it.value());
        ins.execSql();
    }
    m_found.clear();
    finishCheck(transaction, idSpraw, kind, before);
}

// Builds a comparable picture of what the report has stored: the counters first, then every error
// row as one line of text.
QStringList TDataModule1Zq::writtenState(int idSpraw, const QVariantList &counters)
{
    // Null is written as <null>, so it differs from empty text.
    auto text = [](const QVariant &v) { return v.isNull() ? QStringLiteral("<null>") : v.toString(); };
    QStringList state;
    // The first entry is the counters as B|O|I. They are read from ZqSPRAWOZD (empty text when the
    // report has no row there), or built from counters when those are given; 2, 1 and 0 give
    // "2|1|0".
    if (counters.isEmpty()) {
        SqlQuery c(reportWriteDatabase(),
                   QStringLiteral("SELECT COUNTB, COUNTO, COUNTI FROM ZqSPRAWOZD WHERE IDSPRAW=:IDSPRAW"));
        c.setParam(QStringLiteral("IDSPRAW"), idSpraw);
        c.exec();
        if (c.next())
            state << text(c.value(0)) + u'|' + text(c.value(1)) + u'|' + text(c.value(2));
        else
            state << QString();
    } else {
        QStringList values;
        for (const QVariant &v : counters)
            values << text(v);
        state << values.join(u'|');
    }
    // TSTAMP and IDSPRAW are not read, so the same errors found at another time compare as equal.
    SqlQuery e(reportWriteDatabase(),
               QStringLiteral("SELECT FORM, POLE, KOLEJN, ALGORYTM, OPIS, ROZNICA, LEWA, PRAWA, OPERATOR, STATUS, "
                              "DZIAL, ROZDZIAL, PAR, KTO, ZRODLO, PRZEKAZ, POLEOPIS, FUNKCJA, TYP FROM ZqBLEDY "
                              "WHERE IDSPRAW=:IDSPRAW"));
    e.setParam(QStringLiteral("IDSPRAW"), idSpraw);
    e.exec();
    QStringList rows;
    while (e.next()) {
        QStringList values;
        for (int i = 0; i < 19; ++i)
            values << text(e.value(i));
        rows << values.join(QChar(0x1f));
    }
    // The rows are sorted, so the order in which they were inserted does not matter.
    rows.sort();
    return state + rows;
}

// Returns whether anything differs from before, and that decides commit or rollback in
// finishCheck.
bool TDataModule1Zq::writeCounters(int idSpraw, const QString &kind, const QStringList &before)
{
    QVariantList counters;
    // Read in the order of the SQL's COUNTB, COUNTO, COUNTI, so the first entries of the two
    // states compare like for like.
    for (const char *c : {"CountB", "CountO", "CountI"})
        counters << m_systemTable.fieldByName(QString::fromLatin1(c)).asInteger();
    const QStringList after = writtenState(idSpraw, counters);
    // The same errors found again: nothing of the report is written, nor its version stamped.
    if (after == before)
        return false;
    // Through the caller's gate: the check holds the figures it read, claiming nothing of them.
    if (BeforeCounters)
        BeforeCounters(idSpraw);
    // The counters are updated only when they changed. A change in the error rows alone keeps
    // those rows but leaves ZqSPRAWOZD as it was.
    if (after.constFirst() != before.constFirst()) {
        RuleQuery &q = query(QStringLiteral("Wstaw_ilosci"));
        q.clearParams();
        q.setParam(QStringLiteral("CountB"), counters.at(0));
        q.setParam(QStringLiteral("CountO"), counters.at(1));
        q.setParam(QStringLiteral("CountI"), counters.at(2));
        q.setParam(QStringLiteral("Id"), idSpraw);
        q.setParam(QStringLiteral("Typ"), kind);
        q.execSql();
    }
    return true;
}

bool TDataModule1Zq::checkSetBased(int idSpraw, const QString &kind, const QList<Rule> &rules,
                                   const QString &checker)
{
    m_found.clear();
    // The bar's length is the rule count. Rules whose function neither script has are skipped
    // without a step.
    if (ProgressBar)
        ProgressBar->start(QString(), int(rules.size()));
    RuleQuery &wstawBledy = query(QStringLiteral("WstawBledy"));
    bool ok = true;
    for (const Rule &rule : rules) {
        const bool in1 = m_fm1.hasFunction(rule.funkcja);
        const bool in3 = m_fm3.hasFunction(rule.funkcja);
        if (!in1 && !in3)
            continue;
        step();
        // A rule that cannot be run is reported and skipped; a failing write ends the check.
        QString failure;
        bool ran = true;
        // Only script, database and memory-table errors count as a rule failing; any other
        // exception leaves the check without writing results.
        try {
            // The error query is closed and emptied before each rule, so a rule that sets no SQL
            // leaves nothing open and cannot report the previous rule's rows.
            wstawBledy.close();
            wstawBledy.setSql(QString());
            wstawBledy.clearParams();
            // When both scripts define the function, both run; the SQL set last is the one that is
            // opened.
            if (in1)
                m_fm1.call(rule.funkcja, {QStringLiteral(" ")});
            if (in3)
                m_fm3.call(rule.funkcja, {QStringLiteral(" ")});
            if (!wstawBledy.sql().trimmed().isEmpty())
                wstawBledy.open();
        } catch (const ScriptError &e) {
            ran = false;
            failure = e.text();
        } catch (const DatabaseError &e) {
            ran = false;
            failure = e.operatorMessage();
        } catch (const MemTableError &e) {
            ran = false;
            failure = e.message();
        }
        if (!ran) {
            ok = false;
            showRuleFailure(rule.funkcja, failure);
            wstawBledy.close();
            continue;
        }
        if (wstawBledy.isOpen()) {
            // The counters grow by the number of rows found, chosen by the rule's type: B into
            // CountB, O into CountO, K into CountI. Any other type counts nothing, though its rows
            // are still recorded.
            const int found = wstawBledy.recordCount();
            if (found > 0) {
                if (rule.typ == QLatin1String("B"))
                    addToCounter(QStringLiteral("CountB"), found);
                else if (rule.typ == QLatin1String("O"))
                    addToCounter(QStringLiteral("CountO"), found);
                else if (rule.typ == QLatin1String("K"))
                    addToCounter(QStringLiteral("CountI"), found);
            }
            const bool withText = wstawBledy.hasField(QStringLiteral("OpisE"));
            for (wstawBledy.first(); !wstawBledy.eof(); wstawBledy.next()) {
                // A column that the script's query lacks reads as null.
                auto col = [&](const char *c) {
                    const QString n = QString::fromLatin1(c);
                    return wstawBledy.hasField(n) ? wstawBledy.value(n) : QVariant();
                };
                const Money lewa = moneyOf(col("Lewa"));
                const Money prawa = moneyOf(col("Prawa"));
                const QVariant id = col("IdSpraw");
                // A null IdSpraw column falls back to the checked report. ROZNICA is left minus
                // right, so Lewa 150 and Prawa 100 give 50.
                QVariantMap v{
                    {QStringLiteral("IDSPRAW"), id.isNull() ? QVariant(idSpraw) : id},
                    {QStringLiteral("LEWA"), QVariant::fromValue(lewa)},
                    {QStringLiteral("PRAWA"), QVariant::fromValue(prawa)},
                    {QStringLiteral("ROZNICA"), QVariant::fromValue(lewa - prawa)},
                    {QStringLiteral("OPERATOR"), col("Operator").toString()},
                    {QStringLiteral("STATUS"), col("Status").toString()},
                    {QStringLiteral("DZIAL"), col("Dzial").toString()},
                    {QStringLiteral("ROZDZIAL"), col("Rozdzial").toString()},
                    {QStringLiteral("PAR"), col("Par").toString()},
                };
                // OpisE is added to the rule's text after a space.
                if (withText)
                    v.insert(QStringLiteral("OPIS"), rule.tresc + QLatin1Char(' ') + col("OpisE").toString());
                // A rule over several columns names the one that failed: the jump goes there.
                if (const QString pole = col("Pole").toString().trimmed(); !pole.isEmpty())
                    v.insert(QStringLiteral("POLE"), pole);
                insertError(rule, v, checker);
            }
        }
        wstawBledy.close();
    }
    // Results are written even when some rules failed, so what the other rules found is kept.
    writeResults(idSpraw, kind);
    return ok;
}

// A report whose state changed is committed. When nothing changed, only an outermost transaction
// is rolled back; an inner one is committed either way.
void TDataModule1Zq::finishCheck(Transaction &transaction, int idSpraw, const QString &kind,
                                 const QStringList &before)
{
    // Nothing changed: the error rows written anew are undone, so the report is left untouched.
    if (writeCounters(idSpraw, kind, before) || !transaction.isOutermost())
        transaction.commit();
    else
        transaction.rollback();
}

bool TDataModule1Zq::runHook(const QString &name)
{
    // Runs the named function in m_fm1 and m_fm3, skipping a script that lacks it. A script error
    // is shown and makes the result false, and the other script still runs.
    bool ran = true;
    for (ScriptEngine *e : {&m_fm1, &m_fm3}) {
        if (!e->hasFunction(name))
            continue;
        try {
            // "BLAD": the script found the report faulty as a whole.
            if (e->call(name, {QStringLiteral(" ")}).toString().trimmed().toUpper() == QLatin1String("BLAD"))
                m_errorsFound = true;
        } catch (const ScriptError &e) {
            showRuleFailure(name, e.text());
            ran = false;
        }
    }
    return ran;
}

bool TDataModule1Zq::checkPerRow(int idSpraw, const QString &kind, const QList<Rule> &rules,
                                 const QString &checker)
{
    // The kind's data set must have been bound, by BindStoredRows or setDataSource; without it the
    // check throws.
    MemTable *table = dataSource(dataSourceOfKind(kind));
    if (!table)
        throw DatabaseError(QStringLiteral("Brak danych sprawozdania do sprawdzenia."), kind);
    // PRBN and PRBZ rows hold a four-digit year, so "03" is matched as "2003".
    const QString year = (kind == QLatin1String("PRBN") || kind == QLatin1String("PRBZ"))
                             ? QStringLiteral("20") + ReportYear
                             : ReportYear;
    const QString id = QString::number(idSpraw);
    const QString period = ReportPeriod;

    // Filter the data set to the report and put its own filter back however the check ends.
    const MemTable::Predicate keptFilter = table->filter();
    const bool keptFiltered = table->isFiltered();
    // Puts things back on any exit, exceptions included. Filtering is switched off before the old
    // filter is set back, then the old filtered state returns, and m_rowTable is cleared so
    // FieldByName no longer reaches the table.
    struct Restore
    {
        MemTable *t;
        MemTable::Predicate f;
        bool on;
        TDataModule1Zq *m;
        ~Restore()
        {
            t->setFiltered(false);
            t->setFilter(f);
            t->setFiltered(on);
            m->m_rowTable = nullptr;
        }
    } restore{table, keptFilter, keptFiltered, this};
    // Filtering is switched off while the filter changes and on again after it. The report's id,
    // year and period are compared as text.
    table->setFiltered(false);
    table->setFilter([id, year, period](MemTable &t) {
        return t.fieldByName(QStringLiteral("IdSpraw")).asString() == id &&
               t.fieldByName(QStringLiteral("ROK")).asString() == year &&
               t.fieldByName(QStringLiteral("Kwartal")).asString() == period;
    });
    table->setFiltered(true);
    // FieldByName in the scripts reads this table's current row.
    m_rowTable = table;

    m_found.clear();
    // START_<kind> runs once before the rows and KONIEC_<kind> once after them. A failing hook
    // makes the result false, but the rows are still checked.
    bool ok = runHook(QStringLiteral("START_") + kind);
    if (ProgressBar)
        ProgressBar->start(QString(), table->recordCount() * int(rules.size()));
    for (table->first(); !table->eof(); table->next())
        if (!runRecordRules(idSpraw, rules, checker))
            ok = false;
    if (!runHook(QStringLiteral("KONIEC_") + kind))
        ok = false;
    writeResults(idSpraw, kind);
    return ok;
}

bool TDataModule1Zq::runRecordRules(int idSpraw, const QList<Rule> &rules, const QString &checker)
{
    bool allRan = true;
    RuleQuery &test = query(QStringLiteral("Test"));
    for (const Rule &rule : rules) {
        const QString name = rule.funkcja.trimmed();
        if (name.isEmpty())
            continue;
        // The step is taken before the function is looked up, so every rule with a name moves the
        // bar, as the bar's length assumes.
        step();
        const bool in1 = m_fm1.hasFunction(name);
        const bool in3 = m_fm3.hasFunction(name);
        // Functions starting with START are hooks that checkPerRow runs, not rules.
        if ((!in1 && !in3) || name.startsWith(QLatin1String("START"), Qt::CaseInsensitive))
            continue;
        // Test is emptied before each rule, for the rule to set anew.
        test.close();
        test.setSql(QString());
        QString result;
        try {
            if (in1)
                result = m_fm1.call(name, {QStringLiteral(" ")}).toString();
            // When both scripts define the function, the result from m_fm3 is the one kept.
            if (in3)
                result = m_fm3.call(name, {QStringLiteral(" ")}).toString();
        } catch (const ScriptError &e) {
            showRuleFailure(name, e.text());
            allRan = false;
            continue;
        }
        // A trimmed result of at most one character means the row passed. Anything longer is an
        // error, in the form left#right#operator#source.
        if (result.trimmed().size() <= 1)
            continue;
        m_errorsFound = true;
        const RuleResultParts parts = SplitRuleResult(result);
        // The status comes from Tabela_Wyniki when it has a row with a status.
        QString status;
        if (m_wyniki.isActive() && !m_wyniki.isEmpty() &&
            !m_wyniki.fieldByName(QStringLiteral("status")).isNull())
            status = m_wyniki.fieldByName(QStringLiteral("status")).asString();
        // A source named in the result replaces the rule's own. The difference ignores signs:
        // right 150 and left -100 give 150 - 100 = 50.
        QVariantMap v{
            {QStringLiteral("IDSPRAW"), idSpraw},
            {QStringLiteral("ZRODLO"), parts.source.trimmed().isEmpty() ? rule.zrodlo : parts.source},
            {QStringLiteral("LEWA"), QVariant::fromValue(parts.left)},
            {QStringLiteral("PRAWA"), QVariant::fromValue(parts.right)},
            {QStringLiteral("ROZNICA"),
             QVariant::fromValue(
                 Money::fromGrosze(std::llabs(parts.right.grosze()) - std::llabs(parts.left.grosze())))},
            {QStringLiteral("OPERATOR"), parts.op},
            {QStringLiteral("DZIAL"), QStringLiteral("")},
            {QStringLiteral("ROZDZIAL"), QStringLiteral("")},
            {QStringLiteral("PAR"), QStringLiteral("")},
            {QStringLiteral("STATUS"), status},
        };
        // O errors count in CountO, and B and K errors in CountB. A K error also counts in CountI,
        // so it adds to two counters.
        if (rule.typ == QLatin1String("O"))
            addToCounter(QStringLiteral("CountO"), 1);
        if (rule.typ == QLatin1String("B") || rule.typ == QLatin1String("K"))
            addToCounter(QStringLiteral("CountB"), 1);
        if (rule.typ == QLatin1String("K"))
            addToCounter(QStringLiteral("CountI"), 1);
        // Tabela_Wyniki is emptied after its status was read, when CzyDRPar is set.
        if (m_wyniki.isActive() && !m_wyniki.isEmpty() &&
            m_wyniki.fieldByName(QStringLiteral("CzyDRPar")).asBoolean())
            m_wyniki.emptyTable();

        const QString pole = rule.pole.trimmed().toUpper();
        // Rules on DZIAL or ROZDZ record one error per report: a later row that fails the same
        // rule is not recorded again.
        if (pole == QLatin1String("DZIAL") || pole == QLatin1String("ROZDZ")) {
            // What Czyblad would find of this check's error rows, which are written at its end.
            const bool known = foundAlready({{QStringLiteral("DZIAL"), QString()},
                                             {QStringLiteral("ROZDZIAL"), QString()},
                                             {QStringLiteral("PAR"), QString()},
                                             {QStringLiteral("FORM"), rule.typSpr},
                                             {QStringLiteral("FUNKCJA"), rule.funkcja},
                                             {QStringLiteral("POLE"), rule.pole},
                                             {QStringLiteral("IDSPRAW"), idSpraw}});
            if (known)
                continue;
        }
        insertError(rule, v, checker);
    }
    return allRan;
}

// ---- special functions ----

void TDataModule1Zq::OpenSpecialFunctionList()
{
    // Refills the list from the query, field by field and by name. Null values are left unset, and
    // dates given as text take their first ten characters as an ISO date. The cursor ends on the
    // first row.
    RuleQuery &q = query(QStringLiteral("rxqrBledyFunSpec"));
    q.open();
    // The list is writable only during the refill.
    m_funSpec.setReadOnly(false);
    m_funSpec.emptyTable();
    for (; !q.eof(); q.next()) {
        m_funSpec.append();
        for (int i = 0; i < m_funSpec.fieldCount(); ++i) {
            const QString n = m_funSpec.fieldDef(i).name;
            const QVariant v = q.value(n);
            if (v.isNull())
                continue;
            if (m_funSpec.fieldDef(i).type == FieldType::Date && v.typeId() == QMetaType::QString)
                m_funSpec.field(i).setValue(QDate::fromString(v.toString().left(10), Qt::ISODate));
            else
                m_funSpec.field(i).setValue(v);
        }
        m_funSpec.post();
    }
    q.close();
    m_funSpec.first();
    m_funSpec.setReadOnly(true);
}

bool TDataModule1Zq::RunSpecialFunction(const QString &scriptPath)
{
    // A missing script file means there is nothing to run, and that counts as success.
    if (!QFileInfo::exists(scriptPath))
        return true;
    // A special function may change any data: only an administrator runs one.
    if (!HasRight(kRightsGroup, kRightAdministrator)) {
        showError(kSpecialFunctionsNeedAdministrator, QStringLiteral("validation.special.right"));
        return false;
    }
    // The script is compiled on first use, when the engine holds no text yet. A compile failure is
    // shown and returns true, as does an engine that holds text but is not compiled.
    if (m_fm2.text().trimmed().isEmpty()) {
        if (!m_fm2.compile(readScript(scriptPath))) {
            showCompileFailure(compileErrorOf(m_fm2, QFileInfo(scriptPath).fileName()));
            return true;
        }
    } else if (!m_fm2.isCompiled()) {
        return true;
    }
    if (m_funSpec.isEmpty())
        return true;
    // The function named in the list's current row runs, so the caller positions m_funSpec first.
    // A name the script lacks runs nothing and returns true.
    const QString name = m_funSpec.fieldByName(QStringLiteral("FUNKCJA")).asString().trimmed();
    if (!m_fm2.hasFunction(name))
        return true;
    // The script's result, read as a boolean, is the outcome.
    return m_fm2.call(name, {QStringLiteral(" ")}).toBool();
}

} // namespace pellar
