/*
 * Brings an older database's structure and data up to the program's current database version at
 * start-up. checkAndUpgrade reads the version row from CONF, creating it from the sibling
 * program's row when it is missing, and stops on a newer database; upgradeDatabase then runs each
 * version threshold the starting version is below, in rising order. On SQLite a threshold's
 * structure and data steps share one transaction; on Firebird the structure is committed first,
 * and the undo statements recorded in m_undo take it back when the data part fails. Single steps
 * run through guarded, so a step the database refuses is logged in m_passedOver and skipped, while
 * other failures end the run. Last, the SQLite import buffer gets the same column and index
 * changes, and the outcome carries the resulting version and the joined failure log.
 */
#include "shell/DatabaseUpgrade.h"

#include "platform/base/Dialogs.h"
#include "platform/data/SchemaInstaller.h"
#include "platform/data/Transaction.h"
#include "shell/DatabaseUpgradeRestructure.h"
#include "shell/UserRights.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QVariantMap>

#include <algorithm>

namespace pellar {

namespace {

// Every start: periods of OKRES missing in OKRESD, and the period keys of quarters and months.
const QString kCopyPeriods = QStringLiteral("insert into okresd\n"
                                            "select *\n"
                                            "from okres\n"
                                            "where not ((ROK || OKRES) in\n"
                                            "  (select (ROK || OKRES) from okresd))");
// Quarter rows (okres2 = 0) get OKRES followed by '000' as their key, so every key has three
// characters after the period code.
const QString kQuarterKeys = QStringLiteral("UPDATE okresd\n"
                                            "SET opzam=(okres||'000')\n"
                                            "WHERE okres2 = 0");
// A month row with okres2 at or below -100 gets OKRES followed by the negated okres2; okres2 -101,
// for example, gives OKRES||'101'.
const QString kMonthKeys = QStringLiteral("UPDATE okresd\n"
                                          "SET opzam=(okres||CAST((-okres2) AS CHAR(3)))\n"
                                          "WHERE okres2 <= -100");
// For okres2 -50, CAST gives the two digits padded to CHAR(3); TRIM removes the padding and the
// '0' restores three digits, so the key ends in '050' like the other three-digit keys.
const QString kThirdMonthKeys = QStringLiteral("UPDATE okresd\n"
                                               "SET opzam=(okres||'0'||TRIM(CAST((-okres2) AS CHAR(3))))\n"
                                               "WHERE okres2 = -50");

// Only rows whose ID_Zq is below 90000 are marked; rows at 90000 and above keep their RODZSPR, and
// a null ID_Zq makes the condition null, so those rows are not updated either.
const QString kMarkUnitReports = QStringLiteral("UPDATE ZqSPRAWAKT\n"
                                                "SET RODZSPR = 'J'\n"
                                                "WHERE not ID_Zq>=90000");

// Below 2.6.1: opened-period marks and the renamed right.
const QStringList kOldestStatements = {
    QStringLiteral(
        "UPDATE okresd\nSET opotw=(opotw||'B')\nWHERE (opotw is not null) and (not (opotw like '%B%'))"),
    QStringLiteral("UPDATE okresd\nSET opotw='B'\nWHERE (opotw is null)"),
    QStringLiteral(
        "UPDATE okres\nSET opotw=(opotw||'B')\nWHERE (opotw is not null) and (not (opotw like '%B%'))"),
    QStringLiteral("UPDATE okres\nSET opotw='B'\nWHERE (opotw is null)"),
    QStringLiteral(
        "UPDATE righpat\n   SET opcja = 'Inicjalizacja okresu spr.'\nWHERE opcja = 'Inicjalizacja kwartału'"),
    QStringLiteral(
        "UPDATE rights\n   SET opcja = 'Inicjalizacja okresu spr.'\nWHERE opcja = 'Inicjalizacja kwartału'"),
};

// Shown at most once per run by clearLostIncomeOfOpenReports, under the key
// upgrade.oldLostIncomeReports.
const QString kLostIncomeWarning = QStringLiteral(
    "OSTRZEŻENIE!!! W bazie danych programu są sprawozdania/wnioski o dochodach utraconych zainicjowane "
    "wcześniejszą wersją programu. Sprawozdania takie mogą zawierać błędne wartości i jeśli to możliwe "
    "należy "
    "je usunąć lub wykonać ich korektę!");

// In reportsOf a header counts as open when its DATAZAK is null or falls on or before this date;
// any later closing date makes it closed.
const QDate kOpenReportLimit(1999, 1, 1);

// A null QVariant of type QDate, so a date parameter is bound as a typed NULL rather than an
// invalid variant; used whenever the version date is invalid.
QVariant nullDate()
{
    return QVariant(QMetaType(QMetaType::QDate));
}

// What a report kind needs for the PAR4 fill: the row table's name, the kind's words for the
// warning, and two extra WHERE fragments that narrow the rows updated.
struct Par4Kind
{
    // The name without the "Zq" prefix: fillPar4 prepends "Zq" for the program's own table and
    // uses it as it stands for the sibling program's table.
    QString table;
    QString text;
    // Raw SQL appended after the WHERE of the PAR4 update; an empty string adds no condition.
    QString statusLine;
    QString symbolLine;
};

// Maps a kind to its Par4Kind by exact match, with one rule for every four-character kind starting
// with RB3.
Par4Kind par4Kind(const QString &kind)
{
    if (kind == QLatin1String("D"))
        return {QStringLiteral("D2"), QStringLiteral(" o dochodach budżetowych"),
                QStringLiteral(" AND STATUS='0' "), QString()};
    if (kind == QLatin1String("RBZZ"))
        return {QStringLiteral("RBZZ"), QStringLiteral(" Rb-27ZZ"), QStringLiteral(" AND STATUS='0' "),
                QString()};
    if (kind == QLatin1String("RB50"))
        return {QStringLiteral("RB50"), QStringLiteral(" Rb-50"), QStringLiteral(" AND STATUS='0' "),
                QStringLiteral(" AND SYMBOL='D' ")};
    // Trace for "RB33": size 4 and prefix RB3, so the table is RB33, the text " Rb-3" plus the
    // last character gives " Rb-33", no status filter, and only rows with KOD M or G are filled.
    if (kind.size() == 4 && kind.startsWith(QLatin1String("RB3")))
        return {kind, QStringLiteral(" Rb-3") + kind.right(1), QString(),
                QStringLiteral(" AND (KOD='M' OR KOD='G') ")};
    // An unknown kind throws DatabaseError, which guarded turns into a passed-over step for that
    // kind alone.
    throw DatabaseError(QStringLiteral("Nieznany rodzaj sprawozdania %1.").arg(kind), kind);
}

// Report headers of a kind and year that have a version: their keys and whether each is open.
QList<std::pair<qint64, bool>> reportsOf(const QSqlDatabase &db, const QString &headerTable,
                                         const QString &kind, const QString &year)
{
    // The table name goes into the text with arg because it cannot be bound; only headers with
    // WERSJA above -1 count, read in IDSPRAW order.
    SqlQuery q(db, QStringLiteral("SELECT IDSPRAW, DATAZAK FROM %1 WHERE TYPSPR = :KIND AND ROK = :ROK "
                                  "AND (WERSJA > -1) ORDER BY IDSPRAW")
                       .arg(headerTable));
    q.setParam(QStringLiteral("KIND"), kind);
    q.setParam(QStringLiteral("ROK"), year);
    q.exec();
    QList<std::pair<qint64, bool>> reports;
    while (q.next()) {
        const QDate closed = q.date(QStringLiteral("DATAZAK"));
        // Open when DATAZAK is null or not after kOpenReportLimit: a null date or 1998-12-31 gives
        // open, any date after 1999-01-01 gives closed.
        reports.append({q.int64(QStringLiteral("IDSPRAW")), !closed.isValid() || closed <= kOpenReportLimit});
    }
    return reports;
}

// The line except.log gets for a step that failed.
QString failureLogOf(const QString &step, const std::exception &e)
{
    // A DatabaseError contributes its logText, any other exception its what() decoded as local
    // 8-bit; the result reads "step: text", the step being the last one observed.
    const auto *dbError = dynamic_cast<const DatabaseError *>(&e);
    return step + QStringLiteral(": ") + (dbError ? dbError->logText() : QString::fromLocal8Bit(e.what()));
}

// The columns of the list that the table does not have yet.
QList<NewColumn> missingColumns(const QSqlDatabase &db, const QString &table, const QList<NewColumn> &columns)
{
    // Each wanted name is upper-cased before it is looked up; when the table is absent the present
    // list is empty and every column comes back as missing, which addColumns and the buffer's add
    // check separately.
    QList<NewColumn> missing;
    const QStringList present = tableColumns(db, table);
    for (const NewColumn &c : columns)
        if (!present.contains(c.name.toUpper()))
            missing.append(c);
    return missing;
}

// Checking rules whose shipped rows changed after databases were made with the older rows: the
// key of each shipped row (TYPSPR, POLE, KOLEJN, as the table is indexed) and the KOLEJN the row
// had before (0: a row that was not shipped). The rows themselves come from the seed.
struct ChangedRule
{
    const char *kind;
    const char *field;
    int order;
    int formerOrder;
};

// Each entry is kind, field, shipped KOLEJN, former KOLEJN: {"RB30","R",4,3} means the shipped
// RB30/R row now sits at 4 and a database made earlier holds it at 3, so it is mended there;
// {"RB30","PAR",3,0} is a new row that is only inserted when absent.
const ChangedRule kChangedRules[] = {
    // Plan reports: paragraphs checked, the negative amounts' rule moved after them.
    {"RB30", "PAR", 3, 0},      {"RB30", "R", 4, 3}, {"RB31", "PAR", 3, 0},      {"RB31", "R", 4, 3},
    {"RB32", "PAR", 3, 0},      {"RB32", "R", 4, 3}, {"RB33", "PAR", 3, 0},      {"RB33", "R", 4, 3},
    // Rb-50 and Rb-27ZZ: chapters and paragraphs checked.
    {"RB50", "ROZDZIAL", 3, 0}, {"RB50", "PAR", 4, 0}, {"RBZZ", "ROZDZIAL", 3, 0}, {"RBZZ", "PAR", 4, 0},
};

// The columns copied from the seed to ZqS_Bledy and bound in both the update and the insert; each
// one must appear in the seed's header row, or shippedChangedRules throws.
const QStringList kRuleColumns = {
    QStringLiteral("TYPSPR"),  QStringLiteral("SPRAWOZDAN"), QStringLiteral("POLE"),    QStringLiteral("KOLEJN"),
    QStringLiteral("POLEOPIS"), QStringLiteral("FUNKCJA"),   QStringLiteral("WYRAZENIE"), QStringLiteral("TRESC"),
    QStringLiteral("ZRODLO"),  QStringLiteral("PRZEKAZ"),    QStringLiteral("TYP"),     QStringLiteral("ONLINE"),
    QStringLiteral("DPOCZ"),   QStringLiteral("DKON")};

// The CONF row that says the changed checking rules were brought once.
const QString kRulesBroughtKod = QStringLiteral("RegZm");

// The operator sees this one message for every seed problem; the log text says which problem it
// was.
const QString kRuleSeedMismatch =
    QStringLiteral("Plik reguł sprawdzania instalacji nie odpowiada wersji programu.");

// The shipped rows of the changed rules, by column, read from the seed file of ZqS_Bledy.
QList<QVariantMap> shippedChangedRules(const QString &seedFile)
{
    // The first record is taken as the header row and all later records as data.
    const QList<QVariantList> records = SchemaInstaller::readSeedFile(seedFile);
    // With no records there is no header to index, so the step fails here; the CONF mark is then
    // not written and the step can be tried again at another start.
    if (records.isEmpty())
        throw DatabaseError(kRuleSeedMismatch, seedFile + QStringLiteral(": empty"));
    QHash<QString, qsizetype> at;
    // Header names are trimmed and upper-cased, so a seed header " typspr" still maps to TYPSPR.
    for (qsizetype i = 0; i < records.first().size(); ++i)
        at.insert(records.first().at(i).toString().trimmed().toUpper(), i);
    for (const QString &c : kRuleColumns)
        if (!at.contains(c))
            throw DatabaseError(kRuleSeedMismatch, seedFile + QStringLiteral(": no column ") + c);
    QList<QVariantMap> rows;
    for (const ChangedRule &rule : kChangedRules) {
        const QString kind = QLatin1String(rule.kind);
        const QString field = QLatin1String(rule.field);
        // The search starts past the header; a record whose length differs from the header's is
        // skipped, so the at() calls below never read past its end.
        const auto found = std::find_if(records.begin() + 1, records.end(), [&](const QVariantList &r) {
            return r.size() == records.first().size() && r.at(at[QStringLiteral("TYPSPR")]).toString() == kind &&
                   r.at(at[QStringLiteral("POLE")]).toString() == field &&
                   r.at(at[QStringLiteral("KOLEJN")]).toString().toInt() == rule.order;
        });
        // Every changed rule must be in the seed; one absent rule fails the whole step, before any
        // row of ZqS_Bledy is written.
        if (found == records.end())
            throw DatabaseError(kRuleSeedMismatch,
                                QStringLiteral("%1: no rule %2 %3 %4").arg(seedFile, kind, field).arg(rule.order));
        QVariantMap row;
        for (const QString &c : kRuleColumns)
            row.insert(c, found->at(at[c]));
        // KOLEJN is replaced by the integer from the table, so it is bound as a number rather than
        // the seed's text.
        row.insert(QStringLiteral("KOLEJN"), rule.order);
        // FORMER is not in kRuleColumns, so bindRow never binds it; it only steers the mend below.
        row.insert(QStringLiteral("FORMER"), rule.formerOrder);
        rows.append(row);
    }
    return rows;
}

// Brings the rows of the changed rules to the shipped ones: a row there already under the key is
// left as it is; the shipped row that the change moved is mended where it still lies (its old key
// and its function, so a row of the operator's own there stays); a missing one is added.
void bringChangedRules(const QSqlDatabase &db, const QString &seedFile)
{
    // The SET list "TYPSPR = :TYPSPR, ..." and the VALUES list ":TYPSPR, ..." are built once and
    // reused for every row.
    const QList<QVariantMap> shipped = shippedChangedRules(seedFile);
    QStringList assignments;
    QStringList params;
    for (const QString &c : kRuleColumns) {
        assignments << c + QStringLiteral(" = :") + c;
        params << QLatin1Char(':') + c;
    }
    const auto bindRow = [](SqlQuery &q, const QVariantMap &row) {
        for (const QString &c : kRuleColumns)
            q.setParam(c, row.value(c));
    };
    for (const QVariantMap &row : shipped) {
        SqlQuery present(db, QStringLiteral("SELECT COUNT(*) AS N FROM ZqS_Bledy WHERE TYPSPR = :TYPSPR "
                                            "AND POLE = :POLE AND KOLEJN = :KOLEJN"));
        for (const char *c : {"TYPSPR", "POLE", "KOLEJN"})
            present.setParam(QLatin1String(c), row.value(QLatin1String(c)));
        present.exec();
        // A row under the shipped key, whether the operator's or one left by an earlier run, is
        // kept untouched.
        if (present.next() && present.integer(QStringLiteral("N")) > 0)
            continue;
        // The count's result is closed before the update or insert runs on the same connection.
        present.query().finish();
        // Only a rule with a former KOLEJN is mended, and only at its old key with the same
        // FUNKCJA, so an operator's own row at that key with another function stays; when nothing
        // was updated the shipped row is inserted instead.
        if (const int former = row.value(QStringLiteral("FORMER")).toInt()) {
            SqlQuery mend(db, QStringLiteral("UPDATE ZqS_Bledy SET %1 WHERE TYPSPR = :OLD_TYPSPR AND POLE = "
                                             ":OLD_POLE AND KOLEJN = :OLD_KOLEJN AND FUNKCJA = :OLD_FUNKCJA")
                                  .arg(assignments.join(QStringLiteral(", "))));
            bindRow(mend, row);
            mend.setParam(QStringLiteral("OLD_TYPSPR"), row.value(QStringLiteral("TYPSPR")));
            mend.setParam(QStringLiteral("OLD_POLE"), row.value(QStringLiteral("POLE")));
            mend.setParam(QStringLiteral("OLD_KOLEJN"), former);
            mend.setParam(QStringLiteral("OLD_FUNKCJA"), row.value(QStringLiteral("FUNKCJA")));
            mend.exec();
            if (mend.numRowsAffected() > 0)
                continue;
        }
        SqlQuery insert(db, QStringLiteral("INSERT INTO ZqS_Bledy (%1) VALUES (%2)")
                                .arg(kRuleColumns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
        bindRow(insert, row);
        insert.exec();
    }
}

} // namespace

int compareVersions(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseSensitive);
}

// Why the version row cannot be read, in the operator's words: what the table lacks, when it does.
static QString versionUnreadableCause(const QSqlDatabase &db, const DatabaseError &e)
{
    QStringList columns;
    try {
        // If even the column list of CONF cannot be read, the original message is all that can be
        // said.
        columns = tableColumns(db, QStringLiteral("CONF"));
    } catch (const DatabaseError &) {
        return e.operatorMessage();
    }
    // No columns means no CONF table.
    if (columns.isEmpty())
        return QStringLiteral("brak tabeli CONF");
    QStringList missing;
    // These are the columns that locateDatabaseVersion reads and that the version row's insert
    // writes.
    for (const char *column : {"IDPAR", "KOD", "OPIS", "PARSTR", "PARDAT"}) {
        if (!columns.contains(QLatin1String(column)))
            missing << QLatin1String(column);
    }
    if (!missing.isEmpty())
        return QStringLiteral("w tabeli CONF brak kolumn: %1").arg(missing.join(QStringLiteral(", ")));
    // All columns present: the failure lies elsewhere, so the original message stands.
    return e.operatorMessage();
}

DatabaseVersion locateDatabaseVersion(const QSqlDatabase &db)
{
    // Reads the first row of that KOD by IDPAR; empty when there is none.
    const auto find = [&](const QString &kod) -> std::optional<DatabaseVersion> {
        SqlQuery q(db, QStringLiteral("SELECT PARSTR, PARDAT FROM CONF WHERE KOD = :KOD ORDER BY IDPAR"));
        q.setParam(QStringLiteral("KOD"), kod);
        q.exec();
        if (!q.next())
            return std::nullopt;
        return DatabaseVersion{q.string(QStringLiteral("PARSTR")), q.date(QStringLiteral("PARDAT"))};
    };
    if (auto own = find(kVersionRowKod))
        return *own;
    // Without its own row, the sibling program's version and date are taken, or an empty version
    // and invalid date when that row is missing too, and an own row with them is inserted, so
    // later calls find it.
    const DatabaseVersion sibling = find(kSiblingVersionRowKod).value_or(DatabaseVersion{});
    insertReturningKey(
        db, QStringLiteral("CONF"), QStringLiteral("IDPAR"),
        {{QStringLiteral("KOD"), kVersionRowKod},
         {QStringLiteral("OPIS"), kVersionRowOpis},
         {QStringLiteral("PARSTR"), sibling.version},
         {QStringLiteral("PARDAT"), sibling.date.isValid() ? QVariant(sibling.date) : nullDate()}});
    return sibling;
}

// Updates every CONF row of that KOD, not only the first one that locateDatabaseVersion reads, and
// returns the version it was given.
QString SetDatabaseVersion(const QSqlDatabase &db, const QString &version, const QDate &date,
                           const QString &kod)
{
    SqlQuery q(db, QStringLiteral("UPDATE CONF SET PARSTR = :VERSION, PARDAT = :DAT WHERE KOD = :KOD"));
    q.setParam(QStringLiteral("VERSION"), version);
    q.setParam(QStringLiteral("DAT"), date.isValid() ? QVariant(date) : nullDate());
    q.setParam(QStringLiteral("KOD"), kod);
    q.exec();
    return version;
}

void runPeriodKeyStatements(const QSqlDatabase &db)
{
    // The copy runs first so that periods just copied from OKRES get their keys in the same call;
    // the key statements rewrite opzam of every matching row each time.
    for (const QString &sql : {kCopyPeriods, kQuarterKeys, kMonthKeys, kThirdMonthKeys})
        execSql(db, sql);
}

bool addReportListKindColumns(const QSqlDatabase &db)
{
    // On SQLite the columns and the marking share one transaction that is committed only after
    // both ran; on Firebird they run without one, as the comment below says. A DatabaseError gives
    // false; other exceptions leave the function.
    const QList<NewColumn> columns = {{QStringLiteral("RODZSPR"), QStringLiteral("VARCHAR(1)"), 0},
                                      {QStringLiteral("KONS"), QStringLiteral("VARCHAR(1)"), 0}};
    try {
        if (backend(db) == Backend::Sqlite) {
            Transaction t(db);
            addTableColumns(db, QStringLiteral("ZqSPRAWAKT"), columns);
            execSql(db, kMarkUnitReports);
            t.commit();
        } else {
            // Firebird sees a new column only after its change is committed.
            addTableColumns(db, QStringLiteral("ZqSPRAWAKT"), columns);
            execSql(db, kMarkUnitReports);
        }
        return true;
    } catch (const DatabaseError &) {
        return false;
    }
}

// The backend is read once here and steers the transaction layout of every threshold.
DatabaseUpgrade::DatabaseUpgrade(const QSqlDatabase &db, const AppConfig &config)
    : m_db(db), m_backend(backend(db)), m_config(config)
{
}

void DatabaseUpgrade::observe(const QString &step)
{
    // The current step is kept for failureLogOf and undoStructure's log lines, and reported to the
    // observer when one is set.
    m_currentStep = step;
    if (m_observer)
        m_observer(step);
}

// True only when the work ran to its end; false when alreadyDone says it is done or when a
// DatabaseError was passed over. An empty alreadyDone means the work always runs, and an error in
// the check itself is passed over like one in the work.
bool DatabaseUpgrade::guarded(const QString &step, const std::function<bool()> &alreadyDone,
                              const std::function<void()> &work)
{
    try {
        observe(step);
        if (alreadyDone && alreadyDone())
            return false;
        work();
        return true;
    } catch (const ConnectionLostError &) {
        // Nothing after it could run either: the step is taken back and the start stops.
        throw;
    } catch (const DatabaseError &e) {
        // A refused step is passed over and the next one runs; except.log keeps why. A version
        // that stopped every start for one step the database refuses would never be reached.
        m_passedOver << failureLogOf(m_currentStep, e);
        return false;
    }
}

// True only when columns were added now. Example: ZqDOP lacking only STOP_PRZYN gives a missing
// list of that one column, which alone is added. The missing list is read before guarded, so an
// error reading it is not passed over.
bool DatabaseUpgrade::addColumns(const QString &step, const QString &table, const QList<NewColumn> &columns,
                                 bool siblingTable)
{
    // A column there already is what a step that ran before left; only the missing ones are added.
    // A table of the sibling program that is not there has nothing to change.
    const QList<NewColumn> missing = missingColumns(m_db, table, columns);
    return guarded(
        step, [&] { return missing.isEmpty() || (siblingTable && tableColumns(m_db, table).isEmpty()); },
        [&] { addTableColumns(m_db, table, missing, m_backend == Backend::Firebird ? &m_undo : nullptr); });
}

void DatabaseUpgrade::dropIndex(const QString &step, const QString &index)
{
    // An index with no columns is taken as absent, and the drop is skipped.
    guarded(
        step, [&] { return indexColumns(m_db, index).isEmpty(); },
        [&] { structure(QStringLiteral("DROP INDEX ") + index); });
}

void DatabaseUpgrade::createIndex(const QString &step, const QString &index, const QString &tableAndColumns)
{
    // An index that already has columns stays; after a refused drop the old index therefore stays
    // as it is.
    guarded(
        step, [&] { return !indexColumns(m_db, index).isEmpty(); },
        [&] { structure(QStringLiteral("CREATE INDEX %1 ON %2").arg(index, tableAndColumns)); });
}

// Index statements of the structure steps, with what takes them back on Firebird.
void DatabaseUpgrade::structure(const QString &sql)
{
    // The third word is the index name for both "DROP INDEX name" and "CREATE INDEX name ON ...".
    const QStringList words = sql.simplified().split(QLatin1Char(' '));
    QString undo;
    // Before a Firebird drop, the index's table and columns are read so a CREATE can restore it;
    // when that lookup finds no row, no undo is recorded.
    if (m_backend == Backend::Firebird && words.size() >= 3 &&
        words.at(0).compare(QLatin1String("DROP"), Qt::CaseInsensitive) == 0) {
        const QString index = words.at(2);
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$INDICES WHERE RDB$INDEX_NAME = ?"));
        q.addBindValue(index.toUpper());
        if (q.exec() && q.next())
            undo =
                QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                    .arg(index, q.value(0).toString(), indexColumns(m_db, index).join(QStringLiteral(", ")));
    } else if (m_backend == Backend::Firebird && words.size() >= 3) {
        undo = QStringLiteral("DROP INDEX %1").arg(words.at(2));
    }
    // The undo is recorded only after the statement ran, so a statement that failed adds nothing
    // to take back.
    execSql(m_db, sql);
    if (!undo.isEmpty())
        m_undo.prepend(undo);
}

void DatabaseUpgrade::undoStructure()
{
    // Each statement is tried; one that fails is logged under the current step and the rest still
    // run.
    for (const QString &sql : std::as_const(m_undo)) {
        try {
            execSql(m_db, sql);
        } catch (const DatabaseError &e) {
            m_passedOver << failureLogOf(m_currentStep, e);
        }
    }
    // Cleared so no later threshold takes these statements back again.
    m_undo.clear();
}

void DatabaseUpgrade::runThreshold(const QString &below, const QString &reached,
                                   const std::function<void()> &structureSteps,
                                   const std::function<void()> &dataSteps)
{
    if (compareVersions(m_version, below) >= 0)
        return;
    // The data steps run first, then the version is stamped, keeping the date the version row
    // already has.
    const auto finish = [&] {
        if (dataSteps)
            dataSteps();
        // An empty reached version stamps nothing; the last threshold stamps through stamp()
        // instead.
        if (!reached.isEmpty()) {
            observe(reached + QStringLiteral("/wersja"));
            SetDatabaseVersion(m_db, reached, locateDatabaseVersion(m_db).date);
        }
    };
    m_undo.clear();
    // SQLite: structure, data and stamp commit together, and nothing is committed when any of them
    // throws.
    if (m_backend == Backend::Sqlite) {
        Transaction t(m_db);
        if (structureSteps)
            structureSteps();
        finish();
        t.commit();
        return;
    }
    // Firebird: rows cannot use a column added in the same transaction; the structure goes first,
    // committed, and is taken back when the rest fails.
    try {
        if (structureSteps)
            structureSteps();
        Transaction t(m_db);
        finish();
        t.commit();
        // Once the data is committed the structure stays, so its undo statements are dropped.
        m_undo.clear();
    } catch (...) {
        // Any failure after structure steps were committed takes them back before the exception
        // goes on to upgradeDatabase.
        undoStructure();
        throw;
    }
}

UpgradeOutcome DatabaseUpgrade::checkAndUpgrade()
{
    UpgradeOutcome out;
    DatabaseVersion row;
    try {
        // An unreadable version row stops the start, with the cause worded for the operator by
        // versionUnreadableCause.
        row = locateDatabaseVersion(m_db);
    } catch (const DatabaseError &e) {
        out.goOn = false;
        out.stopMessage = kVersionUnreadable.arg(versionUnreadableCause(m_db, e));
        out.failureLog = e.logText();
        return out;
    }
    // A database newer than the program stops the start, with the version found; an equal version
    // still goes through the upgrade so the every-start steps run.
    if (compareVersions(row.version, kCurrentDatabaseVersion) > 0) {
        out.goOn = false;
        out.stopMessage = kNewerDatabaseError;
        out.version = row.version;
        out.versionDate = row.date;
        return out;
    }
    return UpgradeDatabase(row.version);
}

UpgradeOutcome DatabaseUpgrade::UpgradeDatabase(const QString &fromVersion)
{
    UpgradeOutcome out = upgradeDatabase(fromVersion);
    // Steps passed over come first, then the failure that ended the run, one per line.
    QStringList log = m_passedOver;
    if (!out.failureLog.isEmpty())
        log << out.failureLog;
    out.failureLog = log.join(QLatin1Char('\n'));
    return out;
}

UpgradeOutcome DatabaseUpgrade::upgradeDatabase(const QString &fromVersion)
{
    UpgradeOutcome out;
    m_version = fromVersion;
    // Passed-over steps are collected afresh for each run.
    m_passedOver.clear();
    const bool oldest = compareVersions(fromVersion, QStringLiteral("2.6.1")) < 0;
    // A joint installation older than 2.6.1 stops before anything is changed.
    if (oldest && m_config.JointInstallation) {
        out.goOn = false;
        out.stopMessage = kJointInstallationUpgradeStop;
        out.version = fromVersion;
        return out;
    }

    try {
        if (oldest) {
            // The wait text is shown only around the oldest step and hidden on both the failing
            // and the succeeding path.
            if (m_showWait)
                m_showWait(kUpgradeWaitText);
            try {
                runThreshold(QStringLiteral("2.6.1"), QStringLiteral("2.6.1"), {},
                             [this] { stepBelow261(); });
            } catch (...) {
                if (m_hideWait)
                    m_hideWait();
                throw;
            }
            if (m_hideWait)
                m_hideWait();
        }
        runThreshold(
            QStringLiteral("2.6.5"), QStringLiteral("2.6.5"), [this] { stepBelow265Structure(); },
            [this] { stepBelow265Data(); });
        runThreshold(
            QStringLiteral("2.7.0"), QStringLiteral("2.7.0"), [this] { stepBelow270Structure(); },
            [this] { stepBelow270Data(); });
        runThreshold(QStringLiteral("2.7.0.1"), QStringLiteral("2.7.0.1"), {}, [this] { stepBelow271Data(); });
        rebuildBelow271();
        runThreshold(
            QStringLiteral("2.7.3"), QStringLiteral("2.7.3"), [this] { stepBelow273Structure(); },
            [this] { stepBelow273Data(); });
        runThreshold(QStringLiteral("2.7.4"), QStringLiteral("2.7.4"), {}, [this] {
            observe(QStringLiteral("2.7.4/31"));
            execSql(m_db,
                    QStringLiteral("Delete From ZqSprawAkt\n"
                                   "Where (Podtyp not IN (Select Podtyp From ZqSprawPlan)) AND Podtyp<>0"));
        });
        runThreshold(
            QStringLiteral("2.7.5"), QStringLiteral("2.7.5"), [this] { stepBelow275Structure(); },
            [this] { stepBelow275Data(); });
        // Only a database below the current version is stamped; from the current one the last
        // threshold still runs its data steps but writes no version.
        const bool stampDue = compareVersions(fromVersion, kCurrentDatabaseVersion) < 0;
        runThreshold(
            QStringLiteral("3.0.1"), QString(), [this] { stepBelow301Structure(); },
            [this, stampDue] {
                stepBelow301Data();
                if (stampDue)
                    stamp();
            });
    } catch (const std::exception &e) {
        out.goOn = false;
        QString kept = fromVersion;
        try {
            // Thresholds commit one by one, so the version reported is the one the database holds
            // now: a failure inside 2.7.3 after the rebuild reports 2.7.1. Should that read fail,
            // the starting version is reported.
            kept = locateDatabaseVersion(m_db).version;
        } catch (const DatabaseError &) {
        }
        out.stopMessage = kUpgradeFailed.arg(kept);
        out.failureLog = failureLogOf(m_currentStep, e);
        out.version = kept;
        return out;
    }

    try {
        observe(QStringLiteral("bufor"));
        // The buffer is changed only after every threshold of the main database succeeded, and its
        // failure has its own message.
        bufferStructure();
    } catch (const std::exception &e) {
        out.goOn = false;
        out.stopMessage = kBufferUpgradeFailed;
        out.failureLog = failureLogOf(m_currentStep, e);
        out.version = m_version;
        return out;
    }

    try {
        const DatabaseVersion now = locateDatabaseVersion(m_db);
        out.version = now.version;
        out.versionDate = now.date;
    } catch (const DatabaseError &) {
        // The final read can fail; the starting version is reported then.
        out.version = m_version;
    }
    // A database upgraded from below 2.6.1 always stops this start, even when every step
    // succeeded, with the restart notice.
    if (oldest) {
        out.goOn = false;
        out.stopMessage = kUpgradeRestartNotice;
    }
    return out;
}

// The six statements are observed as 2.6.1/6 to 2.6.1/11; none runs through guarded, so one
// refused statement ends the whole threshold and nothing of it is committed.
void DatabaseUpgrade::stepBelow261()
{
    int number = 6;
    for (const QString &sql : kOldestStatements) {
        observe(QStringLiteral("2.6.1/%1").arg(number++));
        execSql(m_db, sql);
    }
}

void DatabaseUpgrade::stepBelow265Structure()
{
    // The data of the register columns follows only when they were added now.
    m_registerColumnsAdded = addColumns(QStringLiteral("2.6.5/13"), QStringLiteral("ZqDOP"),
                                        {{QStringLiteral("RODZ_JEDN"), QStringLiteral("VARCHAR(2)"), 0},
                                         {QStringLiteral("STOP_PRZYN"), QStringLiteral("DOUBLE PRECISION"), 0}});
}

void DatabaseUpgrade::stepBelow265Data()
{
    // The data of the register columns follows when they were added now, and also when a run cut
    // off after committing them (Firebird) left them empty: the sibling program fills them itself.
    guarded(
        QStringLiteral("2.6.5/14"),
        [this] {
            // Columns added now are filled without looking at them.
            if (m_registerColumnsAdded)
                return false;
            const QStringList columns = tableColumns(m_db, QStringLiteral("ZqDOP"));
            // A column still missing means the structure step was passed over, so there is nothing
            // to fill.
            if (!columns.contains(QStringLiteral("RODZ_JEDN")) || !columns.contains(QStringLiteral("STOP_PRZYN")))
                return true; // their addition failed and was passed over
            SqlQuery q(m_db, QStringLiteral("SELECT COUNT(*) AS N FROM ZqDOP "
                                            "WHERE RODZ_JEDN IS NOT NULL OR STOP_PRZYN IS NOT NULL"));
            q.exec();
            // Any row with a value in either column counts as filled already; only when every row
            // holds NULL in both are all rows set.
            return q.next() && q.integer(QStringLiteral("N")) > 0;
        },
        [this] {
            // Both updates set every row of zqdop, not only the null ones.
            execSql(m_db, QStringLiteral("UPDATE zqdop\nSET RODZ_JEDN='Zq'"));
            observe(QStringLiteral("2.6.5/15"));
            execSql(m_db, QStringLiteral("UPDATE zqdop\nSET STOP_PRZYN=100"));
        });
}

void DatabaseUpgrade::stepBelow270Structure()
{
    addColumns(QStringLiteral("2.7.0/17"), QStringLiteral("ZqBILJ"),
               {{QStringLiteral("ID_S_BILPOZ"), QStringLiteral("INTEGER"), 0}});
}

void DatabaseUpgrade::stepBelow270Data()
{
    guarded(QStringLiteral("2.7.0/19"), {}, [this] {
        // A row at 0 gets its own ID_BILPOZ plus 10000; ID_BILPOZ 5, for example, gives 10005.
        execSql(m_db,
                QStringLiteral("UPDATE ZqBILPOZ\nSET ID_S_BILPOZ = ID_BILPOZ + 10000\nWHERE ID_S_BILPOZ = 0"));
    });
    // Runs after step 19, so the value copied is the one just filled; a ZqBILJ row with no
    // matching ZqBILPOZ row gets NULL from the subquery.
    guarded(QStringLiteral("2.7.0/20"), {}, [this] {
        execSql(m_db, QStringLiteral("UPDATE ZqBILJ\nSET ID_S_BILPOZ = (Select b.ID_S_BILPOZ From ZqBILPOZ b "
                                     "Where b.ID_BILPOZ = ZqBILJ.ID_BILPOZ)"));
    });
}

void DatabaseUpgrade::stepBelow271Data()
{
    guarded(QStringLiteral("2.7.1/21"), {}, [this] {
        // PARENT held a position's ID_S_BILPOZ; it is replaced by the ID_BILPOZ of the row
        // carrying that ID_S_BILPOZ with the same TYP, ROK and OKRES, and becomes NULL when there
        // is none. Rows with STATUS 'U' keep their PARENT.
        execSql(m_db, QStringLiteral("update ZqBILPOZ\n"
                                     "set PARENT=(select s.ID_BILPOZ\n"
                                     "from ZqBILPOZ s\n"
                                     "where s.ID_S_BILPOZ=ZqBILPOZ.PARENT\n"
                                     "and s.TYP=ZqBILPOZ.TYP\n"
                                     "and s.ROK=ZqBILPOZ.ROK\n"
                                     "and s.OKRES=ZqBILPOZ.OKRES)\n"
                                     "where PARENT<>0\n"
                                     "and STATUS<>'U'"));
        observe(QStringLiteral("2.7.1/22"));
        // Runs after the PARENT rewrite, which matched parents by ID_S_BILPOZ values as they stood
        // before this change.
        execSql(m_db, QStringLiteral("update ZqBILPOZ\nset ID_S_BILPOZ=ID_BILPOZ+10000\nwhere STATUS='U'"));

        QVariant idWom;
        QHash<QString, QVariant> params;
        {
            SqlQuery p(m_db, QStringLiteral("SELECT IDWOM, WK, PK, GK, GT, PT FROM PARAMS"));
            p.exec();
            // Only the first PARAMS row is read; with none, IDWOM and the codes stay null and
            // nulls are bound.
            if (p.next()) {
                idWom = p.value(QStringLiteral("IDWOM"));
                for (const QString &f : {QStringLiteral("WK"), QStringLiteral("PK"), QStringLiteral("GK"),
                                         QStringLiteral("GT"), QStringLiteral("PT")})
                    params.insert(f, p.value(f));
            }
        }
        const QList<std::pair<int, QString>> groups = {
            {90000, QStringLiteral("jednostki budżetowe")},
            {90001, QStringLiteral("zakłady budżetowe")},
            {90002, QStringLiteral("gospodarstwa pomocnicze jednostek budżetowych")}};
        // Every group is observed as 2.7.1/23, and all these statements sit in one guarded step,
        // so one refused statement passes over everything after it in the step.
        for (const auto &[id, name] : groups) {
            observe(QStringLiteral("2.7.1/23"));
            // A group the register holds already (the sibling program registers them too) stays
            // as it is; the group's other statements still run.
            SqlQuery present(m_db, QStringLiteral("SELECT ID_Zq FROM ZqDOP WHERE ID_Zq = :IdZq AND HISTORIA = 0"));
            present.setParam(QStringLiteral("IdZq"), id);
            present.exec();
            if (present.next())
                continue;
            SqlQuery q(m_db,
                       QStringLiteral("INSERT INTO ZqDop\n"
                                      "(ID_Zq, ID_Wom, HISTORIA, URZAD, WK, PK, GK, GT, PT, TYP_Zq, EDYCJA, "
                                      "DPOCZ, DKON)\n"
                                      "VALUES (:IdZq, :Idwom, 0, :Nazwa, :WK, :PK, :GK, :GT, :PT, 'G', 'T', "
                                      ":DatP, :DatK)"));
            for (const QString &f : {QStringLiteral("WK"), QStringLiteral("PK"), QStringLiteral("GK"),
                                     QStringLiteral("GT"), QStringLiteral("PT")})
                q.setParam(f, m_memMain ? m_memMain(f) : params.value(f));
            q.setParam(QStringLiteral("IdZq"), id);
            q.setParam(QStringLiteral("Idwom"), idWom);
            q.setParam(QStringLiteral("Nazwa"), name);
            q.setParam(QStringLiteral("DatP"), QDate(2002, 12, 31));
            q.setParam(QStringLiteral("DatK"), QDate(2080, 12, 31));
            q.exec();
        }
        observe(QStringLiteral("2.7.1/26"));
        // Both tables mark every unit below 90000 as 'J'; the groups inserted above keep 'G'.
        execSql(m_db, QStringLiteral("UPDATE ZqDop\n SET TYP_Zq='J'\n WHERE ID_Zq<90000"));
        observe(QStringLiteral("2.7.1/27"));
        execSql(m_db, QStringLiteral("UPDATE ZqObs\n SET TYP_Zq='J'\n WHERE ID_Zq<90000"));
    });
}

void DatabaseUpgrade::rebuildBelow271()
{
    if (compareVersions(m_version, QStringLiteral("2.7.1")) >= 0)
        return;
    // Outside the step's transaction: the rebuild writes through the report store's own
    // connection, which would wait on it. It changes no row twice, so a failed one runs again at
    // the next start (the data part is stamped "2.7.0.1" and is not repeated).
    observe(QStringLiteral("2.7.1/plany"));
    if (m_rebuild) {
        try {
            // A DatabaseError goes on unchanged; any other exception becomes a DatabaseError with
            // the operator's message and the original text for the log. Either ends the run in
            // upgradeDatabase.
            m_rebuild();
        } catch (const DatabaseError &) {
            throw;
        } catch (const std::exception &e) {
            throw DatabaseError(QStringLiteral("Nie przebudowano list jednostek okresów."),
                                QString::fromLocal8Bit(e.what()));
        }
    }
    observe(QStringLiteral("2.7.1/wersja"));
    SetDatabaseVersion(m_db, QStringLiteral("2.7.1"), locateDatabaseVersion(m_db).date);
}

void DatabaseUpgrade::stepBelow273Structure()
{
    addColumns(QStringLiteral("2.7.3/U2"), QStringLiteral("ZqU2"),
               {{QStringLiteral("G9"), QStringLiteral("NUMERIC(18,2)"), 25}});
    // Sibling tables change only on a joint installation and are passed as sibling tables, so an
    // absent one is skipped rather than failing.
    if (m_config.JointInstallation)
        addColumns(QStringLiteral("2.7.3/U2 Ostrev"), QStringLiteral("U2"),
                   {{QStringLiteral("G9"), QStringLiteral("NUMERIC(18,2)"), 23}}, true);
    addColumns(QStringLiteral("2.7.3/P2"), QStringLiteral("ZqP2"),
               {{QStringLiteral("U6"), QStringLiteral("NUMERIC(18,2)"), 28},
                {QStringLiteral("U7"), QStringLiteral("NUMERIC(18,2)"), 31}});
    if (m_config.JointInstallation)
        addColumns(QStringLiteral("2.7.3/P2 Ostrev"), QStringLiteral("P2"),
                   {{QStringLiteral("U6"), QStringLiteral("NUMERIC(18,2)"), 26},
                    {QStringLiteral("U7"), QStringLiteral("NUMERIC(18,2)"), 29}},
                   true);
}

bool DatabaseUpgrade::clearLostIncomeOfOpenReports(const QString &headerTable, const QString &rowTable,
                                                   bool warn)
{
    // Lost-income reports (kind "U") of year "03" only.
    const auto reports = reportsOf(m_db, headerTable, QStringLiteral("U"), QStringLiteral("03"));
    // True means headers of that kind and year exist, even when none of them is open; that alone
    // shows the warning.
    if (reports.isEmpty())
        return false;
    for (const auto &[id, open] : reports) {
        if (!open)
            continue;
        // Each open report's rows get the listed columns set to zero; closed reports are left as
        // they are.
        SqlQuery q(m_db,
                   QStringLiteral("UPDATE %1\n"
                                  "SET k=0, j1=0, j2=0, j3=0, j4=0, i4=0, l=0, h1a=0, h1b=0, h2a=0, h2b=0\n"
                                  "WHERE idspraw = :idspraw")
                       .arg(rowTable));
        q.setParam(QStringLiteral("idspraw"), id);
        q.exec();
    }
    if (warn)
        showWarning(kLostIncomeWarning, QStringLiteral("upgrade.oldLostIncomeReports"));
    return true;
}

void DatabaseUpgrade::stepBelow273Data()
{
    guarded(QStringLiteral("2.7.3/30"), {}, [this] {
        // The operator is warned at most once: the sibling tables warn only when the program's own
        // held no such report.
        const bool warned =
            clearLostIncomeOfOpenReports(QStringLiteral("ZqSPRAWOZD"), QStringLiteral("ZqU2"), true);
        if (m_config.JointInstallation) {
            observe(QStringLiteral("2.7.3/29"));
            clearLostIncomeOfOpenReports(QStringLiteral("SPRAWOZD"), QStringLiteral("U2"), !warned);
        }
    });
}

void DatabaseUpgrade::stepBelow275Structure()
{
    const bool joint = m_config.JointInstallation;
    // The position differs between the program's table and the sibling's, so it is given per call.
    const auto par4 = [](int position) {
        return QList<NewColumn>{{QStringLiteral("PAR4"), QStringLiteral("VARCHAR(1)"), position}};
    };
    addColumns(QStringLiteral("2.7.5/D2"), QStringLiteral("ZqD2"), par4(20));
    if (joint) {
        addColumns(QStringLiteral("2.7.5/D2 Ostrev"), QStringLiteral("D2"), par4(18), true);
        // The sibling's index is dropped and built again with PAR4 last; the create is attempted
        // only when table D2 exists, since dropIndex alone skips an absent index.
        dropIndex(QStringLiteral("2.7.5/32"), QStringLiteral("D2_NDXDR"));
        if (!tableColumns(m_db, QStringLiteral("D2")).isEmpty())
            createIndex(QStringLiteral("2.7.5/33"), QStringLiteral("D2_NDXDR"),
                        QStringLiteral("D2 (IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4)"));
    }
    // A refused drop leaves the old index in place and createIndex then skips it, so the index
    // stays without PAR4.
    dropIndex(QStringLiteral("2.7.5/34"), QStringLiteral("ZqD2_NDXDR"));
    createIndex(QStringLiteral("2.7.5/35"), QStringLiteral("ZqD2_NDXDR"),
                QStringLiteral("ZqD2 (IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4)"));

    addColumns(QStringLiteral("2.7.5/RBZZ"), QStringLiteral("ZqRBZZ"), par4(21));
    if (joint) {
        addColumns(QStringLiteral("2.7.5/RBZZ Ostrev"), QStringLiteral("RBZZ"), par4(19), true);
        dropIndex(QStringLiteral("2.7.5/36"), QStringLiteral("RBZZ_NDXDR"));
        if (!tableColumns(m_db, QStringLiteral("RBZZ")).isEmpty())
            createIndex(QStringLiteral("2.7.5/37"), QStringLiteral("RBZZ_NDXDR"),
                        QStringLiteral("RBZZ (IDSPRAW, STATUS, DZIAL, ROZDZIAL, PAR, PAR4)"));
    }
    dropIndex(QStringLiteral("2.7.5/38"), QStringLiteral("ZqRBZZ_NDXDR"));
    createIndex(QStringLiteral("2.7.5/39"), QStringLiteral("ZqRBZZ_NDXDR"),
                QStringLiteral("ZqRBZZ (IDSPRAW, STATUS, DZIAL, ROZDZIAL, PAR, PAR4)"));

    addColumns(QStringLiteral("2.7.5/UWAGI"), QStringLiteral("ZqUWAGI"),
               {{QStringLiteral("TYPSPR"), QStringLiteral("VARCHAR(4)"), 14}});
    if (joint)
        addColumns(QStringLiteral("2.7.5/UWAGI Ostrev"), QStringLiteral("UWAGI"),
                   {{QStringLiteral("TYPSPR"), QStringLiteral("VARCHAR(4)"), 12}}, true);
}

void DatabaseUpgrade::stepBelow275Data()
{
    // Each kind is its own guarded step, so an unknown kind or a refused update passes over only
    // that kind.
    for (const QString &kind :
         {QStringLiteral("D"), QStringLiteral("RBZZ"), QStringLiteral("RB50"), QStringLiteral("RB30"),
          QStringLiteral("RB31"), QStringLiteral("RB32"), QStringLiteral("RB33")})
        guarded(QStringLiteral("2.7.5/PAR4 ") + kind, {}, [&] { FillPar4OfOpenReports(kind); });
}

bool DatabaseUpgrade::fillPar4(const QString &kind, bool sibling, bool warn)
{
    // Reports of year "04" only; the header table is SPRAWOZD for the sibling and ZqSPRAWOZD for
    // the program.
    const Par4Kind k = par4Kind(kind);
    const auto reports = reportsOf(m_db, sibling ? QStringLiteral("SPRAWOZD") : QStringLiteral("ZqSPRAWOZD"),
                                   kind, QStringLiteral("04"));
    if (reports.isEmpty())
        return false;
    const QString table = sibling ? k.table : QStringLiteral("Zq") + k.table;
    for (const auto &[id, open] : reports) {
        if (!open)
            continue;
        // A column added by the upgrade holds NULL, not an empty text.
        SqlQuery q(m_db, QStringLiteral("UPDATE %1\n"
                                        "SET PAR4='0'\n"
                                        "WHERE idspraw = :idspraw AND (PAR4 IS NULL OR PAR4='') \n"
                                        "%2\n%3\n")
                             .arg(table, k.statusLine, k.symbolLine));
        q.setParam(QStringLiteral("idspraw"), id);
        q.exec();
    }
    if (warn)
        showWarning(
            QStringLiteral("OSTRZEŻENIE!!! W bazie danych programu są sprawozdania") +
                (sibling ? QStringLiteral("/wnioski") : QString()) + k.text +
                QStringLiteral(" zainicjowane wcześniejszą wersją programu.") +
                QStringLiteral(
                    " Sprawozdania takie mogą zawierać błędną klasyfikację budżetową i jeśli to możliwe") +
                QStringLiteral(" należy je usunąć lub wykonać ich korektę!"),
            QStringLiteral("upgrade.oldReportsPar4"));
    // True when headers of the kind and year exist, whether or not any was open.
    return true;
}

bool DatabaseUpgrade::FillPar4OfOpenReports(const QString &kind)
{
    // The program's own reports warn; the sibling's warn only when the program's held none, so one
    // warning shows at most.
    const bool found = fillPar4(kind, false, true);
    if (m_config.JointInstallation) {
        // A sibling failure is ignored when the program's own reports were found, and fails the
        // step only when they were not.
        try {
            fillPar4(kind, true, !found);
        } catch (const DatabaseError &) {
            if (!found)
                throw;
        }
    }
    return found;
}

void DatabaseUpgrade::stepBelow301Structure()
{
    // Each table is its own step through addColumns, so one refused addition does not stop the
    // others.
    addColumns(QStringLiteral("3.0.1/40"), QStringLiteral("S_PARD"),
               {{QStringLiteral("ID_GrpPar"), QStringLiteral("INTEGER"), 0}});
    addColumns(QStringLiteral("3.0.1/41"), QStringLiteral("S_PARW"),
               {{QStringLiteral("ID_GrpPar"), QStringLiteral("INTEGER"), 0}});
    // Who wrote a plan entry or a balance position last, and when: the check at the write of two
    // workstations. Last in the table, so that what is copied by name stays as it was.
    const QList<NewColumn> stamp = {{QStringLiteral("TSTAMP"), QStringLiteral("TIMESTAMP"), 0},
                                    {QStringLiteral("OPERATOR"), QStringLiteral("VARCHAR(4)"), 0}};
    addColumns(QStringLiteral("3.0.1/42"), QStringLiteral("ZqSPRAWPLAN"), stamp);
    addColumns(QStringLiteral("3.0.1/43"), QStringLiteral("ZqBILPOZ"), stamp);
    // How each operator's password is kept, told by a column of its own and never by the text.
    addColumns(QStringLiteral("3.0.1/44"), QStringLiteral("USER_"),
               {{QStringLiteral("PAS_HASH"), QStringLiteral("SMALLINT"), 0}});
}

void DatabaseUpgrade::stepBelow301Data()
{
    // Every start: the rows written before the column, or by a program that does not know it.
    guarded(
        QStringLiteral("3.0.1/45"),
        [this] { return !tableColumns(m_db, QStringLiteral("USER_")).contains(QStringLiteral("PAS_HASH")); },
        [this] { markStoredPasswordForms(m_db); });
    // Once: the checking rules of the installation's seed that changed since databases were made
    // with older rows; those of the operator's own stay, and so does a shipped one the operator
    // deleted after. A row in CONF says it was done (the database's version stays 3.0).
    if (m_dataDir)
        guarded(
            QStringLiteral("3.0.1/46"),
            [this] {
                // Without ZqS_Bledy there are no rules to bring.
                if (tableColumns(m_db, QStringLiteral("ZqS_Bledy")).isEmpty())
                    return true;
                SqlQuery done(m_db, QStringLiteral("SELECT COUNT(*) AS N FROM CONF WHERE KOD = :KOD"));
                done.setParam(QStringLiteral("KOD"), kRulesBroughtKod);
                done.exec();
                // A CONF row under kRulesBroughtKod marks the step done.
                return done.next() && done.integer(QStringLiteral("N")) > 0;
            },
            [this] {
                // No data folder found: no file is looked for in whatever folder is current.
                bringChangedRules(m_db, m_dataDir->isEmpty()
                                            ? QString()
                                            : SchemaInstaller::seedFile(*m_dataDir, QStringLiteral("ZqS_Bledy")));
                // The mark is written only after every changed rule was brought, so a run that
                // failed leaves no mark and the step can run again.
                insertReturningKey(m_db, QStringLiteral("CONF"), QStringLiteral("IDPAR"),
                                   {{QStringLiteral("KOD"), kRulesBroughtKod},
                                    {QStringLiteral("OPIS"), QStringLiteral("Reguły sprawdzania 3.0.1")},
                                    {QStringLiteral("PARSTR"), QStringLiteral("3.0.1/46")}});
            });
}

void DatabaseUpgrade::stamp()
{
    // The program's own row gets the current version and date.
    observe(QStringLiteral("3.0/wersja"));
    SetDatabaseVersion(m_db, kCurrentDatabaseVersion, kCurrentDatabaseVersionDate);
    SqlQuery q(m_db, QStringLiteral("SELECT PARSTR FROM CONF WHERE KOD = :KOD ORDER BY IDPAR"));
    q.setParam(QStringLiteral("KOD"), kSiblingVersionRowKod);
    q.exec();
    // The sibling's row is raised only when it exists and is below the current version; a newer
    // one is left as it is.
    if (q.next() && compareVersions(q.string(QStringLiteral("PARSTR")), kCurrentDatabaseVersion) < 0) {
        // The read is closed before the update runs on the same connection.
        q.query().finish();
        SetDatabaseVersion(m_db, kCurrentDatabaseVersion, kCurrentDatabaseVersionDate, kSiblingVersionRowKod);
    }
}

void DatabaseUpgrade::bufferStructure()
{
    // A buffer not made yet gets the current structure when it is first used.
    if (m_backend != Backend::Sqlite || !m_buffer || !m_main || !QFileInfo::exists(m_buffer->sqlitePath))
        return;
    // DBi_Zq never stays on the buffer: whatever breaks off the work below points it back.
    struct BackToMain
    {
        const ConnectionSettings &main;
        bool done = false;
        // Runs when the block below breaks off; should pointing back fail, the import connection
        // is closed, and nothing escapes the destructor.
        ~BackToMain()
        {
            if (done)
                return;
            try {
                repointImportConnection(main);
            } catch (...) {
                closeConnection(kImportConnection);
            }
        }
    } back{*m_main};

    // Every handle on the buffer goes before DBi_Zq is pointed back: one left makes Qt warn that
    // the connection is still in use and cuts it off.
    {
        const QSqlDatabase buffer = repointImportConnection(*m_buffer);
        // A table the buffer lacks has nothing to change.
        const auto add = [&](const QString &table, const QList<NewColumn> &columns) {
            observe(QStringLiteral("bufor/") + table);
            const QList<NewColumn> missing = missingColumns(buffer, table, columns);
            if (!missing.isEmpty() && !tableColumns(buffer, table).isEmpty())
                addTableColumns(buffer, table, missing);
        };
        // The table is the first word of tableAndColumns: "ZqD2 (IDSPRAW, ...)" gives ZqD2. An
        // index already holding PAR4 stays; otherwise one that exists is dropped and the index is
        // built with PAR4.
        const auto reindex = [&](const QString &index, const QString &tableAndColumns) {
            observe(QStringLiteral("bufor/") + index);
            if (tableColumns(buffer, tableAndColumns.section(QLatin1Char(' '), 0, 0)).isEmpty())
                return;
            const QStringList columns = indexColumns(buffer, index);
            if (columns.contains(QStringLiteral("PAR4")))
                return;
            if (!columns.isEmpty())
                execSql(buffer, QStringLiteral("DROP INDEX ") + index);
            execSql(buffer, QStringLiteral("CREATE INDEX %1 ON %2").arg(index, tableAndColumns));
        };
        // The same column additions as thresholds 2.6.5 to 2.7.5 make to the program's own tables,
        // at the same positions; nothing here is guarded, so one failure ends the buffer's
        // upgrade.
        add(QStringLiteral("ZqDOP"), {{QStringLiteral("RODZ_JEDN"), QStringLiteral("VARCHAR(2)"), 0},
                                      {QStringLiteral("STOP_PRZYN"), QStringLiteral("DOUBLE PRECISION"), 0}});
        add(QStringLiteral("ZqBILJ"), {{QStringLiteral("ID_S_BILPOZ"), QStringLiteral("INTEGER"), 0}});
        add(QStringLiteral("ZqU2"), {{QStringLiteral("G9"), QStringLiteral("NUMERIC(18,2)"), 25}});
        add(QStringLiteral("ZqP2"), {{QStringLiteral("U6"), QStringLiteral("NUMERIC(18,2)"), 28},
                                     {QStringLiteral("U7"), QStringLiteral("NUMERIC(18,2)"), 31}});
        add(QStringLiteral("ZqD2"), {{QStringLiteral("PAR4"), QStringLiteral("VARCHAR(1)"), 20}});
        add(QStringLiteral("ZqRBZZ"), {{QStringLiteral("PAR4"), QStringLiteral("VARCHAR(1)"), 21}});
        add(QStringLiteral("ZqUWAGI"), {{QStringLiteral("TYPSPR"), QStringLiteral("VARCHAR(4)"), 14}});
        reindex(QStringLiteral("ZqD2_NDXDR"), QStringLiteral("ZqD2 (IDSPRAW, DZIAL, ROZDZIAL, PAR, PAR4)"));
        reindex(QStringLiteral("ZqRBZZ_NDXDR"), QStringLiteral("ZqRBZZ (IDSPRAW, STATUS, DZIAL, ROZDZIAL, PAR, PAR4)"));
    }
    repointImportConnection(*m_main);
    // Set only after pointing back succeeded, so the destructor does nothing then.
    back.done = true;
}

} // namespace pellar
