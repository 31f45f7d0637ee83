/*
 * Prepares the data sets that report printouts read. A single module instance, created on demand
 * and freed by the unit-level routines, owns named SQL queries and in-memory tables and registers
 * all of them with the report engine. Each Prepare or Filter method takes IDSPRAW and TYPSPR from
 * the current report header and points the kind's queries at its table. For Rb-3x and balance
 * sheets it also copies the rows into memory tables. Remarks queries can get a record filter built
 * from a second copy of the query. CSV export swaps in the CSV template, writes the prepared
 * report, then reloads the print template.
 */
#include "core/dmDrukZq.h"

#include "core/ReportContext.h"
#include "core/dmSprawZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/report/MemTableDataSet.h"
#include "platform/report/ReportCsvExport.h"
#include "platform/report/ReportDecimal.h"
#include "platform/report/ReportEngine.h"
#include "shell/AppException.h"
#include "shell/ReportKinds.h"

namespace pellar {

namespace {

// The one module instance: null until CreatePrintModule succeeds, and null again after
// FreePrintModule.
TdtmDrukZq *g_module = nullptr;
// Set only by RegisterRoundPL; nothing in this unit clears it.
bool g_roundPlRegistered = false;

// Every print data set reads DBi_Zq, so that the import's preview prints from the buffer.
const QString &printConnection()
{
    // Every query built here and serverBackend use this connection name, so one change here moves
    // all print reads.
    return kImportConnection;
}

// Print queries created by the constructor, one per name, and registered with the engine in this
// spelling. Lookups upper-case the name, so the case used by callers does not matter.
const char *const kQueryNames[] = {
    "frSumD",     "frD",     "Query1",   "QueryD_par", "frSumW",   "frW",      "QueryW",
    "QueryW_par", "frP",     "frU",      "frF",        "frZ",      "frZPW",    "frZKZ",
    "frN",        "fND",     "tblPRBZE", "tblPRBZF",   "tblPRBZK", "tblPRBZP", "qryS_DDP",
    "qryBilA",    "qryBilP", "qrBledy",  "qrUwagi",
};

// Builds a SELECT list of column sums. For example, amounts {R1,R2} with prefix "D." and
// sumOfNames false give SUM(D.R1) AS "R1", SUM(D.R2) AS "R2". With sumOfNames true and no prefix
// they give SUM(R1) AS "SUM OF R1", and so on.
QString sumsAs(const QStringList &amounts, const QString &prefix, bool sumOfNames)
{
    QStringList columns;
    for (const QString &r : amounts)
        columns.append(QStringLiteral("SUM(%1%2) AS \"%3\"")
                           .arg(prefix, r, sumOfNames ? QStringLiteral("SUM OF ") + r : r));
    return columns.join(QStringLiteral(", "));
}

// Income amount columns; their order here is the column order of the generated sum queries.
const QStringList incomeAmounts = {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"),
                                   QStringLiteral("R4"), QStringLiteral("R9"), QStringLiteral("R10"),
                                   QStringLiteral("R5"), QStringLiteral("R6"), QStringLiteral("R7"),
                                   QStringLiteral("R8")};
// Expenditure uses this shorter set of amount columns.
const QStringList expenditureAmounts = {QStringLiteral("R1"),  QStringLiteral("R10"), QStringLiteral("R4"),
                                        QStringLiteral("R11"), QStringLiteral("R12"), QStringLiteral("R9")};

// An amount of a print query: exact decimal (server) or a double (local back end).
Money moneyOf(const QVariant &v)
{
    // A server decimal goes through its text to grosze, so it never passes through a double. Any
    // other value goes through Money::fromValue, and an unconvertible one becomes a default Money.
    if (v.metaType() == QMetaType::fromType<ReportDecimal>())
        return Money::fromGrosze(decimalTextToGrosze(v.value<ReportDecimal>().toString()));
    return Money::fromValue(v).value_or(Money());
}

} // namespace

// --- unit-level routines -----------------------------------------------------------------------

bool CreatePrintModule()
{
    // Repeated calls keep the existing instance and return true. If construction throws, g_module
    // is never assigned, the error is shown and false is returned.
    try {
        if (!g_module) {
            CursorGuard hourglass;
            g_module = new TdtmDrukZq();
        }
        return true;
    } catch (...) {
        showError(kPrintAcquireFailed, QStringLiteral("print.create"));
        return false;
    }
}

bool FreePrintModule()
{
    try {
        // The global is cleared before the delete, so dtmDrukZq() never hands out a module being
        // destroyed. With no module this deletes a null pointer and still returns true.
        TdtmDrukZq *module = g_module;
        g_module = nullptr;
        delete module;
        return true;
    } catch (...) {
        showError(kPrintReleaseFailed, QStringLiteral("print.free"));
        return false;
    }
}

TdtmDrukZq *dtmDrukZq()
{
    return g_module;
}

void RegisterRoundPL()
{
    // The engine knows the function; registering publishes it to the template editor once.
    g_roundPlRegistered = true;
}

bool IsRoundPLRegistered()
{
    return g_roundPlRegistered;
}

QString RoundPLDescription()
{
    return QStringLiteral("ROUNDPL(<Liczba>)/Zwraca liczbe zaokraglona zgodnie z polskim zwyczajem");
}

QString RoundPLCategory()
{
    return QStringLiteral("Matematyczne");
}

bool IsVariantEmpty(const QVariant &value)
{
    // An invalid and a null variant both count as empty. The balance sheet relies on this to leave
    // an amount field unset instead of writing zero.
    return !value.isValid() || value.isNull();
}

// --- the module --------------------------------------------------------------------------------

TdtmDrukZq::TdtmDrukZq(QObject *parent) : QObject(parent)
{
    // Queries are added first, then the Rb-3x tables, then frBil; registerDataSets registers them
    // in this same order.
    setObjectName(QStringLiteral("dtmDrukZq"));
    for (const char *name : kQueryNames)
        addQuery(QString::fromLatin1(name));
    defineRb3xTables();
    defineBalanceTable();
}

TdtmDrukZq::~TdtmDrukZq() = default;

void TdtmDrukZq::addQuery(const QString &name)
{
    // Each query reads the print connection, and a failure to open it is reported through
    // reportOpenFailure. The map key is upper-cased while the list keeps the original spelling. A
    // second name differing only in case replaces the map entry but is listed twice.
    auto q = std::make_unique<TdrukQuery>(name, printConnection());
    q->setOpenFailureHandler([this](const QString &text) { reportOpenFailure(text); });
    m_queries[name.toUpper()] = std::move(q);
    m_queryNames.append(name);
}

// Splits a kind's comma list into (letter, number) pairs. "K 100" gives ("K","100"), and "G" gives
// ("G","") because the missing second part reads as empty. An unknown kind gives an empty list.
// The hash is built once on first call.
QList<std::pair<QString, QString>> TdtmDrukZq::Rb3xSections(const QString &kind)
{
    static const QHash<QString, QString> lists = {
        {QStringLiteral("RB30"),
         QStringLiteral(
             "G,K 100,H,K 110,L 190,M,P 100,N,P 110,P 120,P 130,S 190,W 010,W 020,W 030,W 050,W 051,"
             "W 052,W 053,W 070,U 100,U 200,U 201,U 202,U 203,U 204,U 300,U 301,U 302,U 303,Z 100,Z 101")},
        {QStringLiteral("RB31"),
         QStringLiteral(
             "G,K 100,H,M,P 100,N,S 100,Q 110,Q 111,Q 120,R 200,R 210,R 100,R 110,T 100,T 200,T 120,"
             "T 130,T 140,T 210,W 010,W 020,W 030,W 040,W 070,Z 100,Z 101")},
        {QStringLiteral("RB32"), QStringLiteral("G,H,K 110,L 190,M,N,P 120,S 190,W 020,W 040")},
        {QStringLiteral("RB33"),
         QStringLiteral("G,K 100,H,K 110,L 190,M,P 100,N,P 130,S 190,W 010,W 020,W 030,W 040,W 070")},
    };
    QList<std::pair<QString, QString>> out;
    const QString list = lists.value(kind);
    if (list.isEmpty())
        return out;
    for (const QString &item : list.split(QLatin1Char(','))) {
        const QStringList parts = item.split(QLatin1Char(' '));
        out.append({parts.value(0), parts.value(1)});
    }
    return out;
}

void TdtmDrukZq::defineRb3xTables()
{
    for (const char *kind : {"RB30", "RB31", "RB32", "RB33"}) {
        for (const auto &[letter, number] : Rb3xSections(QString::fromLatin1(kind))) {
            // Table names join the parts, for example frRB30K100 or frRB30G for a letter without a
            // number.
            const QString name = QStringLiteral("fr") + QString::fromLatin1(kind) + letter + number;
            auto t = std::make_unique<MemTable>(name);
            // KOD holds one character, PAR seven and PAR4 one.
            t->addField(QStringLiteral("KOD"), FieldType::String, 1);
            t->addField(QStringLiteral("PAR"), FieldType::String, 7);
            t->addField(QStringLiteral("PAR4"), FieldType::String, 1);
            // Exact amounts, as everywhere else in the program.
            t->addField(QStringLiteral("R1"), FieldType::Money);
            t->addField(QStringLiteral("R4"), FieldType::Money);
            t->addField(QStringLiteral("R5"), FieldType::Money);
            m_memTables[name.toUpper()] = std::move(t);
            m_memTableNames.append(name);
        }
    }
}

void TdtmDrukZq::defineBalanceTable()
{
    auto t = std::make_unique<MemTable>(QStringLiteral("frBil"));
    t->addField(QStringLiteral("IDSPRAW"), FieldType::Integer);
    for (const char *side : {"A", "P"}) {
        const QString s = QString::fromLatin1(side);
        t->addField(QStringLiteral("ID_BILPOZ_") + s, FieldType::Integer);
        t->addField(QStringLiteral("NAZWA_") + s, FieldType::String, 252);
        t->addField(QStringLiteral("SPOCZ_") + s, FieldType::Money);
        t->addField(QStringLiteral("SKON_") + s, FieldType::Money);
        t->addField(QStringLiteral("KOLEJ_") + s, FieldType::Integer);
        t->addField(QStringLiteral("PARENT_") + s, FieldType::Integer);
    }
    t->addField(QStringLiteral("FLAG"), FieldType::String, 1);
    m_memTables[QStringLiteral("FRBIL")] = std::move(t);
    m_memTableNames.append(QStringLiteral("frBil"));
}

void TdtmDrukZq::registerDataSets(ReportEngine &engine)
{
    // The engine gets raw query pointers while the module keeps ownership. Memory tables are
    // wrapped in a new MemTableDataSet over the module's own table.
    for (const QString &name : std::as_const(m_queryNames))
        engine.registerDataSet(name, query(name));
    for (const QString &name : std::as_const(m_memTableNames))
        engine.registerDataSet(name, std::make_unique<MemTableDataSet>(*memTable(name)));
}

TdrukQuery *TdtmDrukZq::query(const QString &name) const
{
    // An unknown name yields null. Callers in this unit dereference the result directly, so they
    // pass only names defined by the constructor.
    const auto it = m_queries.find(name.toUpper());
    return it == m_queries.end() ? nullptr : it->second.get();
}

MemTable *TdtmDrukZq::memTable(const QString &name) const
{
    const auto it = m_memTables.find(name.toUpper());
    return it == m_memTables.end() ? nullptr : it->second.get();
}

bool TdtmDrukZq::currentHeader(CurrentHeader *header) const
{
    // False when there is no report store or its header table is closed or empty. Otherwise the
    // values come from the record the header table stands on.
    TdtmSprawZq *store = CurrentReportStore();
    if (!store)
        return false;
    MemTable &h = store->MemSprawozd();
    if (!h.isActive() || h.isEmpty())
        return false;
    header->IDSPRAW = h.fieldByName(QStringLiteral("IDSPRAW")).asInteger();
    header->TYPSPR = h.fieldByName(QStringLiteral("TYPSPR")).asString();
    return true;
}

bool TdtmDrukZq::serverBackend() const
{
    // The false argument looks the connection up without opening it. Only a valid Firebird
    // connection counts as the server back end.
    const QSqlDatabase db = QSqlDatabase::database(printConnection(), false);
    return db.isValid() && backend(db) == Backend::Firebird;
}

void TdtmDrukZq::reportOpenFailure(const QString &text)
{
    showError(text, QStringLiteral("print.open"));
}

void TdtmDrukZq::logError(const QString &message, const QString &procedure)
{
    // Errors go to the exception handler when one is set; otherwise they are shown to the
    // operator.
    if (m_exceptionHandler)
        m_exceptionHandler->LogError(QString(), message, procedure);
    else
        showError(message, procedure);
}

// --- income and expenditure ----------------------------------------------------------------------

bool TdtmDrukZq::PrepareD2Print()
{
    return prepareIncomeExpenditure(QStringLiteral("ZqD2"), QStringLiteral("frSumD"), QStringLiteral("frD"),
                                    QStringLiteral("Query1"), QStringLiteral("QueryD_par"));
}

bool TdtmDrukZq::PrepareW2Print()
{
    return prepareIncomeExpenditure(QStringLiteral("ZqW2"), QStringLiteral("frSumW"), QStringLiteral("frW"),
                                    QStringLiteral("QueryW"), QStringLiteral("QueryW_par"));
}

bool TdtmDrukZq::prepareIncomeExpenditure(const QString &table, const QString &sumName,
                                          const QString &rowsName, const QString &divisionName,
                                          const QString &groupName)
{
    CurrentHeader header;
    if (!currentHeader(&header))
        return false;
    // Only the exact table name "ZqD2" selects income. Any other name takes the expenditure
    // amounts, the S_PARW dictionary and group type W.
    const bool income = table == u"ZqD2";
    const QStringList &amounts = income ? incomeAmounts : expenditureAmounts;
    // Remembered for the remarks query built at the end.
    m_kindTable = table;

    TdrukQuery &sums = *query(sumName);
    // STATUS '1' rows are the chapter sums and STATUS '0' rows the positions. Income sums are
    // ordered without PAR4, expenditure sums with it.
    sums.setSql({QStringLiteral("SELECT * FROM ") + table,
                 QStringLiteral("WHERE STATUS='1' AND IDSPRAW=:IDSPRAW"),
                 income ? QStringLiteral("ORDER BY IDSPRAW, DZIAL, ROZDZIAL, PAR")
                        : QStringLiteral("ORDER BY IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4")});
    sums.setParam(QStringLiteral("IDSPRAW"), header.IDSPRAW);

    // The positions; the template links them to their chapter by IDSPRAW;DZIAL;ROZDZIAL.
    TdrukQuery &rows = *query(rowsName);
    rows.setSql({QStringLiteral("SELECT * FROM ") + table,
                 QStringLiteral("WHERE STATUS='0' AND IDSPRAW=:IDSPRAW"),
                 QStringLiteral("ORDER BY IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4")});
    rows.setParam(QStringLiteral("IDSPRAW"), header.IDSPRAW);

    TdrukQuery &divisions = *query(divisionName);
    // One row per DZIAL over the sum rows, with columns named "SUM OF R1" and so on.
    divisions.setSql({QStringLiteral("SELECT DZIAL, ") + sumsAs(amounts, QString(), true),
                      QStringLiteral("FROM ") + table,
                      QStringLiteral("WHERE IDSPRAW=:IdSpraw AND STATUS='1'"),
                      QStringLiteral("GROUP BY DZIAL ORDER BY DZIAL")});
    divisions.setParam(QStringLiteral("IdSpraw"), header.IDSPRAW);

    TdrukQuery &groups = *query(groupName);
    const QString dictionary = income ? QStringLiteral("S_PARD") : QStringLiteral("S_PARW");
    // Joins the group names, the kind's paragraph dictionary and the positions, and sums per group
    // and paragraph. Only dictionary entries whose DPOCZ..DKON range covers the report context's
    // end date take part.
    groups.setSql(
        {QStringLiteral("SELECT G.NAZWA, G.ID_GRPPAR, D.PAR, ") +
             sumsAs(amounts, QStringLiteral("D."), false),
         QStringLiteral("FROM S_GRPPAR G, ") + dictionary + QStringLiteral(" P, ") + table +
             QStringLiteral(" D"),
         QStringLiteral("WHERE G.TYP='%1' AND P.ID_GRPPAR=G.ID_GRPPAR AND D.PAR=P.PAR")
             .arg(income ? QStringLiteral("D") : QStringLiteral("W")),
         QStringLiteral("AND D.IDSPRAW=:IdSpraw AND D.STATUS='0' AND P.DPOCZ<=:DKON AND P.DKON>=:DKON"),
         QStringLiteral("GROUP BY G.NAZWA, G.ID_GRPPAR, D.PAR"),
         QStringLiteral("ORDER BY G.ID_GRPPAR, D.PAR")});
    groups.setParam(QStringLiteral("IdSpraw"), header.IDSPRAW);
    // The end date comes from the report context, not from the header.
    groups.setParam(QStringLiteral("DKON"), currentReportContext().DKON);

    // Only positions with a non-null UWAGI. Unlike Rb-3x, no record filter is installed here, so
    // an empty remark still reaches the printout.
    setRemarks({QStringLiteral("SELECT DZIAL, ROZDZIAL, PAR, PAR4, UWAGI FROM ") + m_kindTable,
                QStringLiteral("WHERE IDSPRAW=:IDSPRAW AND STATUS='0' AND UWAGI IS NOT NULL"),
                QStringLiteral("ORDER BY DZIAL, ROZDZIAL, PAR, PAR4")},
               header.IDSPRAW);
    return true;
}

// Shared by every kind: sets the remarks SQL on qrUwagi and binds IDSPRAW.
void TdtmDrukZq::setRemarks(const QStringList &lines, int idSpraw)
{
    TdrukQuery &remarks = qrUwagi();
    remarks.setSql(lines);
    remarks.setParam(QStringLiteral("IDSPRAW"), idSpraw);
}

// --- Rb-30 to Rb-33 ------------------------------------------------------------------------------

bool TdtmDrukZq::prepareRb3xPrint(const QString &kind)
{
    CurrentHeader header;
    if (!currentHeader(&header))
        return false;
    // Holds the kind name itself, for example RB30, not the Zq table name.
    m_kindTable = kind;
    try {
        const QSqlDatabase db = QSqlDatabase::database(printConnection(), false);
        for (const auto &[letter, number] : Rb3xSections(kind)) {
            // Only the four Rb-3x kinds have sections, so any other kind leaves the loop empty and
            // only the remarks are set.
            MemTable *t = memTable(QStringLiteral("fr") + kind + letter + number);
            if (!t)
                continue;
            // Reopening and emptying drops rows left by an earlier print of the same section.
            t->close();
            t->open();
            t->emptyTable();
            // The kind comes from the module's own list, never from outside.
            QString sql = QStringLiteral("SELECT * FROM Zq") + kind +
                          QStringLiteral(" WHERE IDSPRAW= :IDSPRAW AND KOD=:KOD");
            // A section without a number takes every PAR of its letter.
            if (!number.isEmpty())
                sql += QStringLiteral(" AND PAR=:PAR");
            sql += QStringLiteral(" ORDER BY PAR, PAR4");
            SqlQuery qrRB(db, sql);
            qrRB.setParam(QStringLiteral("IDSPRAW"), header.IDSPRAW);
            qrRB.setParam(QStringLiteral("KOD"), letter);
            if (!number.isEmpty())
                qrRB.setParam(QStringLiteral("PAR"), number);
            qrRB.exec();
            // Checked once per query, because R5 is not assumed to exist in every Zq table.
            // Without it R5 stays unset, as does any null amount.
            const bool hasR5 = qrRB.hasField(QStringLiteral("R5"));
            while (qrRB.next()) {
                t->append();
                t->fieldByName(QStringLiteral("KOD")).setValue(qrRB.value(QStringLiteral("KOD")));
                t->fieldByName(QStringLiteral("PAR")).setValue(qrRB.value(QStringLiteral("PAR")));
                t->fieldByName(QStringLiteral("PAR4")).setValue(qrRB.value(QStringLiteral("PAR4")));
                for (const char *amount : {"R1", "R4", "R5"}) {
                    const QString f = QString::fromLatin1(amount);
                    if ((f != u"R5" || hasR5) && !qrRB.isNull(f))
                        t->fieldByName(f).setValue(qrRB.money(f));
                }
                t->post();
            }
        }
    } catch (const DatabaseError &e) {
        // On a database or memory table error, tables filled so far keep their rows, the remarks
        // query is left unchanged and false is returned.
        showError(e.operatorMessage(), QStringLiteral("print.rb3x"));
        return false;
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("print.rb3x"));
        return false;
    }
    // KOD is selected here because the RB3x filter key needs it.
    setRemarks({QStringLiteral("SELECT DZIAL, ROZDZIAL, KOD, PAR, PAR4, UWAGI FROM Zq") + kind,
                QStringLiteral("WHERE IDSPRAW=:IDSPRAW AND UWAGI IS NOT NULL"),
                QStringLiteral("ORDER BY DZIAL, ROZDZIAL, KOD, PAR, PAR4")},
               header.IDSPRAW);
    // Both back ends can hold a remark that is empty but not null; such a row is not printed.
    UwagiBlobInitOpen(qrUwagi(), RemarksFilter::RB3x);
    return true;
}

void TdtmDrukZq::releaseRb3xPrint(const QString &kind)
{
    // Undoes prepareRb3xPrint for the same kind: it closes each section table and drops the
    // remarks copy and its keys.
    for (const auto &[letter, number] : Rb3xSections(kind))
        if (MemTable *t = memTable(QStringLiteral("fr") + kind + letter + number))
            t->close();
    UwagiBlobCloseFree();
}

// --- one-table kinds, balance sheets, errors -----------------------------------------------------

bool TdtmDrukZq::PrepareRemarksQuery()
{
    CurrentHeader header;
    if (!currentHeader(&header))
        return false;
    // The kind's real table: not every kind's rows sit in "Zq" + kind + "2".
    m_kindTable = ReportKindToTable(header.TYPSPR);
    // A kind without a table clears the remarks SQL so no earlier kind's remarks print.
    if (m_kindTable.isEmpty()) {
        qrUwagi().setSql({});
        return false;
    }
    setRemarks({QStringLiteral("SELECT UWAGI FROM ") + m_kindTable,
                QStringLiteral("WHERE IDSPRAW=:IDSPRAW AND UWAGI IS NOT NULL")},
               header.IDSPRAW);
    return true;
}

bool TdtmDrukZq::FilterTablesToReport(const QString &kind)
{
    CurrentHeader header;
    if (!currentHeader(&header))
        return false;
    // Each entry is "data set:table". Z fills three data sets and PRBZ four; each is read in IDD
    // order.
    static const QHash<QString, QStringList> tables = {
        {QStringLiteral("P"), {QStringLiteral("frP:ZqP2")}},
        {QStringLiteral("U"), {QStringLiteral("frU:ZqU2")}},
        {QStringLiteral("F"), {QStringLiteral("frF:ZqF2")}},
        {QStringLiteral("Z"),
         {QStringLiteral("frZ:ZqZ2"), QStringLiteral("frZPW:ZqZ2PW"), QStringLiteral("frZKZ:ZqZ2KZ")}},
        {QStringLiteral("N"), {QStringLiteral("frN:ZqN2")}},
        {QStringLiteral("PRBN"), {QStringLiteral("fND:ZqPRBN")}},
        {QStringLiteral("PRBZ"),
         {QStringLiteral("tblPRBZE:ZqPRBZE"), QStringLiteral("tblPRBZF:ZqPRBZF"),
          QStringLiteral("tblPRBZK:ZqPRBZK"), QStringLiteral("tblPRBZP:ZqPRBZP")}},
    };
    const auto it = tables.constFind(kind);
    // Kinds not listed here return false with no query changed.
    if (it == tables.constEnd())
        return false;
    for (const QString &pair : *it) {
        const QString name = pair.section(QLatin1Char(':'), 0, 0);
        const QString table = pair.section(QLatin1Char(':'), 1, 1);
        TdrukQuery &q = *query(name);
        q.setSql({QStringLiteral("SELECT * FROM ") + table,
                  QStringLiteral("WHERE IDSPRAW=:IDSPRAW ORDER BY IDD")});
        q.setParam(QStringLiteral("IDSPRAW"), header.IDSPRAW);
    }
    if (kind == u"PRBZ") {
        // The name of the group of units; its PT is set by the printout.
        query(QStringLiteral("qryS_DDP"))->setSql({QStringLiteral("select  Nazwa from S_DDP where PT=:PT")});
    }
    return true;
}

bool TdtmDrukZq::PrepareBalancePrint()
{
    CurrentHeader header;
    // Only a header whose kind is a balance kind goes on; anything else returns false without
    // touching queries.
    if (!currentHeader(&header) || !IsBalanceKind(header.TYPSPR))
        return false;
    const QString table = ReportKindToTable(header.TYPSPR);
    if (table.isEmpty())
        return false;
    m_kindTable = table;
    for (const char *side : {"A", "P"}) {
        // qryBilA reads TYP 'A' lines and qryBilP TYP 'P' lines, each ordered by KOLEJ.
        TdrukQuery &q = *query(QStringLiteral("qryBil") + QLatin1String(side));
        q.setSql({QStringLiteral(
                      "SELECT B.IDSPRAW, B.ID_BILPOZ, P.NAZWA, B.SPOCZ, B.SKON, P.KOLEJ, P.PARENT, B.FLAG"),
                  QStringLiteral("FROM ") + table +
                      QStringLiteral(" B JOIN ZqBILPOZ P ON P.ID_BILPOZ=B.ID_BILPOZ"),
                  QStringLiteral("WHERE B.IDSPRAW=:IDSPRAW AND P.TYP=:TYP ORDER BY P.KOLEJ")});
        q.setParam(QStringLiteral("IDSPRAW"), header.IDSPRAW);
        q.setParam(QStringLiteral("TYP"), QString::fromLatin1(side));
    }
    MemTable &bil = *memTable(QStringLiteral("frBil"));
    try {
        TdrukQuery &assets = *query(QStringLiteral("qryBilA"));
        TdrukQuery &liabilities = *query(QStringLiteral("qryBilP"));
        assets.open();
        liabilities.open();
        bil.close();
        bil.open();
        // Row i of frBil pairs the i-th asset line with the i-th liability line, and the longer
        // side sets the row count. For example, 12 assets and 9 liabilities give 12 rows, and rows
        // 10 to 12 carry only _A fields.
        const int rows = qMax(assets.rawRecordCount(), liabilities.rawRecordCount());
        for (int i = 0; i < rows; ++i) {
            bil.append();
            bil.fieldByName(QStringLiteral("IDSPRAW")).setValue(header.IDSPRAW);
            for (auto [q, s] : {std::pair{&assets, u'A'}, std::pair{&liabilities, u'P'}}) {
                if (i >= q->rawRecordCount())
                    continue;
                const QString suffix = QStringLiteral("_") + QChar(s);
                bil.fieldByName(QStringLiteral("ID_BILPOZ") + suffix)
                    .setValue(q->rawValue(i, QStringLiteral("ID_BILPOZ")));
                bil.fieldByName(QStringLiteral("NAZWA") + suffix)
                    .setValue(q->rawValue(i, QStringLiteral("NAZWA")));
                bil.fieldByName(QStringLiteral("KOLEJ") + suffix)
                    .setValue(q->rawValue(i, QStringLiteral("KOLEJ")));
                bil.fieldByName(QStringLiteral("PARENT") + suffix)
                    .setValue(q->rawValue(i, QStringLiteral("PARENT")));
                for (const char *amount : {"SPOCZ", "SKON"}) {
                    const QVariant v = q->rawValue(i, QString::fromLatin1(amount));
                    // A null amount is left unset. Other amounts go through moneyOf so both back
                    // ends give exact values.
                    if (!IsVariantEmpty(v))
                        bil.fieldByName(QString::fromLatin1(amount) + suffix).setValue(moneyOf(v));
                }
            }
            bil.post();
        }
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("print.balance"));
        return false;
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("print.balance"));
        return false;
    }
    return true;
}

bool TdtmDrukZq::OpenErrorsQuery()
{
    CurrentHeader header;
    if (!currentHeader(&header))
        return false;
    TdrukQuery &errors = qrBledy();
    // Validation errors of the report, ordered by POLE.
    errors.setSql({QStringLiteral("SELECT * FROM ZqBLEDY WHERE IDSPRAW=:IDSPRAW ORDER BY POLE")});
    errors.setParam(QStringLiteral("IDSPRAW"), header.IDSPRAW);
    return true;
}

// --- remarks filter ------------------------------------------------------------------------------

namespace {

// The key columns per filter. They must all be among the remarks query's columns, or building a
// key throws. The RB3x set matches the columns selected by prepareRb3xPrint.
QStringList remarkKeyFields(TdtmDrukZq::RemarksFilter filter)
{
    switch (filter) {
    case TdtmDrukZq::RemarksFilter::RB3x:
        return {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("KOD"),
                QStringLiteral("PAR"), QStringLiteral("PAR4")};
    case TdtmDrukZq::RemarksFilter::RB50:
        return {QStringLiteral("IDSPRAW"), QStringLiteral("KODN"),  QStringLiteral("SYMBOL"),
                QStringLiteral("KOD"),     QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                QStringLiteral("PAR"),     QStringLiteral("PAR4")};
    case TdtmDrukZq::RemarksFilter::RBZZ:
        return {QStringLiteral("IDSPRAW"), QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                QStringLiteral("PAR"), QStringLiteral("PAR4")};
    }
    return {};
}

QString filterProcedure(TdtmDrukZq::RemarksFilter filter)
{
    switch (filter) {
    case TdtmDrukZq::RemarksFilter::RB3x:
        return QStringLiteral("dmDrukZq.qryUwagiBlobRB3xFilterRecord");
    case TdtmDrukZq::RemarksFilter::RB50:
        return QStringLiteral("dmDrukZq.qryUwagiBlobRB50FilterRecord");
    case TdtmDrukZq::RemarksFilter::RBZZ:
        return QStringLiteral("dmDrukZq.qryUwagiBlobRBZZFilterRecord");
    }
    return {};
}

// The key of a record; a query without one of the key fields cannot be filtered.
QString keyOf(const QStringList &fields, const std::function<QVariant(const QString &)> &value,
              const QStringList &available)
{
    QString key;
    for (const QString &f : fields) {
        if (!available.contains(f, Qt::CaseInsensitive))
            throw std::runtime_error("remarks key field missing");
        key += value(f).toString() + QChar(0x1f);
    }
    return key;
}

} // namespace

// Opens a second query with the same SQL and parameters and collects the key of each row whose
// UWAGI text is non-empty. It then lets the original query pass only records whose key is in that
// set. If any step throws, filtering is switched off on the original and the failure is logged.
void TdtmDrukZq::UwagiBlobInitOpen(TdrukQuery &query, RemarksFilter filter)
{
    try {
        if (m_remarksCopy)
            m_remarksCopy->close();
        m_remarksCopy = std::make_unique<TdrukQuery>(QStringLiteral("qryUwagiBlob"), query.connectionName());
        // The copy receives the SQL as a list of lines, as setSql takes it.
        m_remarksCopy->setSql(query.sql().split(QLatin1Char('\n')));
        for (auto it = query.params().cbegin(); it != query.params().cend(); ++it)
            m_remarksCopy->setParam(it.key(), it.value());
        const QStringList fields = remarkKeyFields(filter);
        TdrukQuery *copy = m_remarksCopy.get();
        // The filter reads the copy through a raw pointer and refuses to run once the copy is
        // closed. Its throws go to the filter failure handler set next, which logs that filtering
        // is off.
        query.setRecordFilter([this, fields, copy](const TdrukQuery &q) {
            if (!copy->isOpen())
                throw std::runtime_error("remarks copy closed");
            return m_remarkKeys.contains(keyOf(
                fields, [&q](const QString &f) { return q.value(f); }, q.fieldNames()));
        });
        query.setFilterFailureHandler(
            [this, filter] { logError(kRemarksFilterOff, filterProcedure(filter)); });
        query.setFiltered(true);
        copy->open();
        // Keys are rebuilt only after the copy opened, so a failed open leaves no stale keys to be
        // read as valid.
        m_remarkKeys.clear();
        for (int i = 0; i < copy->rawRecordCount(); ++i) {
            // A remark that converts to empty text, null or empty string alike, gives no key, so
            // its row is filtered out.
            if (copy->rawValue(i, QStringLiteral("UWAGI")).toString().isEmpty())
                continue;
            m_remarkKeys.insert(keyOf(
                fields, [copy, i](const QString &f) { return copy->rawValue(i, f); }, copy->fieldNames()));
        }
    } catch (...) {
        query.setFiltered(false);
        logError(kRemarksFilterNotOn, QStringLiteral("dmDrukZq.UwagiBlobInitOpen"));
    }
}

void TdtmDrukZq::UwagiBlobCloseFree()
{
    try {
        // With no copy only the key set is cleared.
        if (m_remarksCopy) {
            m_remarksCopy->close();
            m_remarksCopy.reset();
        }
        m_remarkKeys.clear();
    } catch (...) {
        logError(kRemarksCloseFailed, QStringLiteral("dmDrukZq.UwagiBlobCloseFree"));
    }
}

// --- CSV -----------------------------------------------------------------------------------------

QString TdtmDrukZq::CsvFileName(const QString &baseName, const QString &year2, const QString &period)
{
    return ReportCsvExport::proposedFileName(baseName, year2, period);
}

bool TdtmDrukZq::ExportReportToCsv(ReportEngine &report, const QString &templateFolder,
                                   const QString &printTemplate, const QString &csvTemplate,
                                   const QString &baseName)
{
    const ReportContext context = currentReportContext();
    // The proposed name comes from the report context's year and period.
    const QString proposed = CsvFileName(baseName, context.ROK, context.OKRES);
    // Without a save-file callback, or when the operator cancels, the path is empty and nothing is
    // exported.
    const QString path =
        m_askSaveFile ? m_askSaveFile(kCsvDialogTitle, proposed, QStringLiteral("*.CSV|*.CSV")) : QString();
    if (path.isEmpty())
        return false;
    CursorGuard hourglass;
    bool done = false;
    // Load the CSV template, prepare, then write. Each failure restores the cursor before its
    // dialog so the message is not shown under the hourglass.
    if (!report.loadTemplate(templateFolder, csvTemplate)) {
        hourglass.restore();
        showError(report.errorString(), QStringLiteral("print.template"));
    } else if (!report.prepare()) {
        hourglass.restore();
        showError(report.errorString(), QStringLiteral("print.prepare"));
    } else {
        QString error;
        QString notice;
        done = ReportCsvExport::write(report.preparedReport(), path, &error, &notice);
        if (!done) {
            hourglass.restore();
            showError(error, QStringLiteral("print.csv"));
        } else if (!notice.isEmpty()) {
            hourglass.restore();
            showWarning(notice, QStringLiteral("print.csvLacking"));
        }
    }
    // Runs on every path after a file was chosen, so the engine is left with the print template.
    // The result reports only the CSV write.
    if (!report.loadTemplate(templateFolder, printTemplate)) {
        hourglass.restore();
        showError(report.errorString(), QStringLiteral("print.template"));
    }
    return done;
}

} // namespace pellar
