// Loading buffer reports into the main database. Every question is asked before the first write;
// then the plan synchronisation runs in a transaction of its own and the report in one more, so
// a failure rolls the report back whole and is named.

#include "exchange/ExchangeLayouts.h"
#include "exchange/dmUnArchZq.h"
#include "platform/base/Dialogs.h"
#include "platform/data/RecordStamp.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "platform/data/WriteOutcome.h"
#include "shell/PeriodHelpers.h"
#include "shell/ReportDates.h"
#include "shell/UserRights.h"

#include <QSqlField>
#include <QSqlRecord>

#include <map>

namespace pellar {

namespace {

// The stamp of a report that is still open. An empty STAMP is shown with this text, and the
// repeated-stamp check passes it over.
const QString kWorkingVersion = QStringLiteral("wersja robocza");

// Returns the first row the query finds, or an empty record when there is none.
QSqlRecord readRecord(const QSqlDatabase &db, const QString &sql, const QString &param, const QVariant &value)
{
    SqlQuery q(db, sql);
    q.setParam(param, value);
    q.exec();
    return q.next() ? q.record() : QSqlRecord();
}

// A missing or null column gives an empty string here and 0 in number.
QString text(const QSqlRecord &r, const char *name)
{
    return r.value(QLatin1String(name)).toString();
}

int number(const QSqlRecord &r, const char *name)
{
    return r.value(QLatin1String(name)).toInt();
}

// The day of a report date, whether the driver gives a date, a date and time or their text.
QDate reportDay(const QVariant &v)
{
    // Only the first ten characters of a text are parsed, so a date followed by a time gives its
    // day; unparsable text gives an invalid date.
    if (v.typeId() == QMetaType::QString)
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    return v.toDate();
}

// Amount columns of the schema (two decimals), by table and upper-case column.
const QHash<QString, QSet<QString>> &amountColumns()
{
    // Built once on first use from the exchange layouts of the listed contents. It keeps every
    // numeric column with two decimals, keyed by the upper-cased source table and column name.
    static const QHash<QString, QSet<QString>> columns = [] {
        QHash<QString, QSet<QString>> map;
        for (const char *content : {"D", "W", "F", "Z", "K", "A", "N", "P", "U", "B", "G", "S", "C", "E", "L", "O",
                                    "PRBN", "PRBZE", "PRBZF", "PRBZK", "PRBZP", "Y", "X", "Q"}) {
            const ExchangeLayout &l = exchangeLayout(QLatin1String(content));
            for (const ExchangeColumn &c : l.columns)
                if (c.type == 'N' && c.decimals == 2)
                    map[l.sourceTable.toUpper()].insert(c.source.toUpper());
        }
        return map;
    }();
    return columns;
}

// A column's value read exactly: amounts as Money, the rest as the driver gives them.
QVariant exactValue(SqlQuery &q, const QString &table, const QString &column)
{
    // Null gives an invalid QVariant; an amount is read as Money, so comparisons and copies keep
    // it to the grosz.
    if (q.isNull(column))
        return QVariant();
    const auto amounts = amountColumns().constFind(table.toUpper());
    if (amounts != amountColumns().constEnd() && amounts->contains(column.toUpper()))
        return QVariant::fromValue(q.money(column));
    return q.value(column);
}

QString comparable(const QVariant &v)
{
    // Null and invalid both give an empty string, so a null and an empty text compare equal.
    if (!v.isValid() || v.isNull())
        return QString();
    // Money compares by grosze and a date-time by its day, so values that differ only in type or
    // time of day compare equal; other values compare as trimmed text.
    if (v.userType() == qMetaTypeId<Money>())
        return QString::number(v.value<Money>().grosze());
    if (v.userType() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(Qt::ISODate);
    if (v.userType() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    return v.toString().trimmed();
}

// The data tables of a kind and whether each takes one row (the last) or all.
QList<std::pair<QString, bool>> dataTables(const QString &kind)
{
    // The bool is true when only the last row is taken. D, W and Rb kinds copy every row of their
    // one table, and Z and PRBZ spread over several tables, some taking only their last row. Any
    // other kind with a table copies its last row. Unknown and balance kinds get no tables here,
    // since balances go through copyBalance.
    if (kind == QLatin1String("D") || kind == QLatin1String("W") || IsRbKind(kind))
        return {{ReportKindToTable(kind), false}};
    if (kind == QLatin1String("Z"))
        return {{"ZqZ2", true}, {"ZqZ2KZ", false}, {"ZqZ2PW", false}};
    if (kind == QLatin1String("PRBZ"))
        return {{"ZqPRBZE", true}, {"ZqPRBZF", true}, {"ZqPRBZK", false}, {"ZqPRBZP", false}};
    const QString table = ReportKindToTable(kind);
    if (table.isEmpty() || IsBalanceKind(kind))
        return {};
    return {{table, true}};
}

class LoadStopped : public std::runtime_error
{
public:
    LoadStopped() : std::runtime_error("stopped") {}
};

} // namespace

// What decide chose for one buffer report, carried to writeLoad.
struct TdtmUnArchZq::Decision
{
    // The main header to write into; 0 when a new version is to be created.
    int targetId = 0;
    bool newVersion = false;
    // Set when the newest stored version is loaded again under the same stamp: writeLoad clears
    // its closing date and marks it empty before the copy.
    bool reopenTarget = false;
};

// An empty stamp is shown as the working version.
QString TdtmUnArchZq::reportLabel(const QSqlRecord &h) const
{
    return QStringLiteral("\"%1\" jednostki %2 (%3)")
        .arg(text(h, "TYPSPR"))
        .arg(number(h, "ID_Zq"))
        .arg(text(h, "STAMP").isEmpty() ? kWorkingVersion : text(h, "STAMP"));
}

// Turns the buffer header's PODTYP into the main plan's. Kinds other than Rb and debt give 0. A
// missing buffer plan entry or no matching main entry gives -1. Otherwise the result is the lowest
// main PODTYP with the same unit, year, period, kind and VAL1. Rb3x kinds also match subperiod,
// DZIAL and ROZDZIAL, with nulls compared as 0 and empty text.
int TdtmUnArchZq::resolveSubtype(const QSqlRecord &h) const
{
    const QString kind = text(h, "TYPSPR");
    if (!IsRbKind(kind) && !IsDebtKind(kind))
        return 0;
    const QSqlRecord plan = readRecord(m_buffer, QStringLiteral("SELECT * FROM ZqSPRAWPLAN WHERE PODTYP= :P"),
                                       QStringLiteral("P"), number(h, "PODTYP"));
    if (plan.isEmpty())
        return -1;
    // The header's OKRES is matched against the plan's KWARTAL.
    QString sql = QStringLiteral("SELECT PODTYP FROM ZqSPRAWPLAN WHERE ID_Wom= :ID_Wom AND ID_Zq= :ID_Zq AND ROK= :ROK "
                                 "AND KWARTAL= :KWARTAL AND TYPSPR= :TYPSPR AND VAL1= :VAL1");
    if (IsRb3xKind(kind))
        sql += QStringLiteral(" AND COALESCE(OKRES2, 0)= :OKRES2 AND COALESCE(DZIAL, '')= :DZIAL AND "
                              "COALESCE(ROZDZIAL, '')= :ROZDZIAL");
    SqlQuery q(m_main, sql + QStringLiteral(" ORDER BY PODTYP"));
    q.setParam(QStringLiteral("ID_Wom"), h.value(QStringLiteral("ID_Wom")));
    q.setParam(QStringLiteral("ID_Zq"), h.value(QStringLiteral("ID_Zq")));
    q.setParam(QStringLiteral("ROK"), h.value(QStringLiteral("ROK")));
    q.setParam(QStringLiteral("KWARTAL"), h.value(QStringLiteral("OKRES")));
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("VAL1"), plan.value(QStringLiteral("VAL1")));
    if (IsRb3xKind(kind)) {
        q.setParam(QStringLiteral("OKRES2"), number(h, "OKRES2"));
        q.setParam(QStringLiteral("DZIAL"), text(plan, "DZIAL"));
        q.setParam(QStringLiteral("ROZDZIAL"), text(plan, "ROZDZIAL"));
    }
    q.exec();
    return q.next() ? q.integer(QStringLiteral("PODTYP")) : -1;
}

// Compares the buffer report's rows in the kind's table with a stored report's, row by row in IDD
// order and value by value through comparable; the first two columns of each row are left out. A
// kind without a table counts as different, as do different row counts.
bool TdtmUnArchZq::sameData(const QSqlRecord &h, int storedId) const
{
    const QString table = ReportKindToTable(text(h, "TYPSPR"));
    if (table.isEmpty())
        return false;
    auto rows = [&](const QSqlDatabase &db, int id) {
        QList<QStringList> list;
        SqlQuery q(db, QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW= :ID ORDER BY IDD").arg(table));
        q.setParam(QStringLiteral("ID"), id);
        q.exec();
        while (q.next()) {
            const QSqlRecord rec = q.record();
            QStringList values;
            for (int i = 2; i < rec.count(); ++i)
                values << comparable(exactValue(q, table, rec.fieldName(i)));
            list << values;
        }
        return list;
    };
    return rows(m_buffer, number(h, "IDSPRAW")) == rows(m_main, storedId);
}

// Checks the buffer report against one stored version; newest is true for the first of decide's
// list. True lets decide go on, and false stops the load after a message or a No. A same
// non-working stamp on the newest version asks to load again and sets reopenTarget; on an older
// one it is refused. Otherwise only identical data leads to a question or a refusal, while
// different data or a stored version without data passes.
bool TdtmUnArchZq::testStoredVersion(const QSqlRecord &h, const QSqlRecord &s, bool newest, Decision &d)
{
    const QString kind = text(h, "TYPSPR");
    const QString stamp = text(h, "STAMP"), storedStamp = text(s, "STAMP");
    if (!stamp.isEmpty() && stamp != kWorkingVersion && stamp == storedStamp) {
        const QString msg = QStringLiteral("Sprawozdanie \"") + kind + QStringLiteral("\" ze znacznikiem ") + stamp +
                            QStringLiteral(" jest już wczytane.");
        if (!newest) {
            showError(msg, QStringLiteral("import.load.loaded"));
            return false;
        }
        const Message question{QStringLiteral("import.load.again"), MessageKind::Warning, QString(),
                               msg + QStringLiteral(" Czy wczytać ponownie ?"), Buttons::YesNo};
        if (dialogs().show(question) != Answer::Yes)
            return false;
        d.reopenTarget = true;
        return true;
    }
    // NODATA other than "N" means the stored version holds no data to compare.
    if (text(s, "NODATA") != QLatin1String("N"))
        return true;
    if (!sameData(h, number(s, "IDSPRAW")))
        return true;
    // A Yes here lets the same data in under another stamp; a No or an equal stamp falls through
    // to the checks below.
    if (stamp != storedStamp) {
        const Message question{QStringLiteral("import.load.otherStamp"), MessageKind::Warning, QString(),
                               QStringLiteral("Czy zaczytać sprawozdanie ") + kind + QStringLiteral(" ze znacznikiem ") +
                                   stamp +
                                   QStringLiteral("? W bazie istnieje już takie sprawozdanie lecz ze znacznikiem ") +
                                   storedStamp,
                               Buttons::YesNo};
        if (dialogs().show(question) == Answer::Yes)
            return true;
    }
    // Identical data stored as an older version leads to a question about loading it as current;
    // identical data stored as the newest is refused.
    if (!newest)
        return askYesNo(QStringLiteral("Sprawozdanie \"") + kind +
                            QStringLiteral(" z danymi, takimi jak w buforze, jest już w bazie danych, ale nie jako wersja "
                                           "aktualna. Czy wczytać sprawozdanie jako aktualne?"),
                        QStringLiteral("import.load.sameOlder"));
    showError(QStringLiteral("Sprawozdanie \"") + kind +
                  QStringLiteral(" z danymi, takimi jak w buforze, jest już wczytane jako aktualne. Wczytywanie zaniechane"),
              QStringLiteral("import.load.sameNewest"));
    return false;
}

// The header's own DAT_SKW wins. Otherwise the latest DAT_SKW of the report's rows is used, or an
// invalid date when there are none.
QDate TdtmUnArchZq::bufferReportDay(const QSqlRecord &h)
{
    const QDate own = reportDay(h.value(QStringLiteral("DAT_SKW")));
    const QString table = ReportKindToTable(text(h, "TYPSPR"));
    if (own.isValid() || table.isEmpty())
        return own;
    // A single file staged alone gives its header no date: its rows carry the report's day.
    SqlQuery q(m_buffer, QStringLiteral("SELECT MAX(DAT_SKW) FROM %1 WHERE IDSPRAW= :ID").arg(table));
    q.setParam(QStringLiteral("ID"), number(h, "IDSPRAW"));
    q.exec();
    return q.next() ? reportDay(q.value(0)) : QDate();
}

// Decides, before anything is written, where a buffer report goes. With no matching stored report
// it becomes a new version; otherwise it goes into the newest stored version, or into a new
// version as a correction when that one is closed. All questions and the password check are asked
// here, and false means refused or abandoned. Stored versions come newest first.
bool TdtmUnArchZq::decide(const QSqlRecord &h, Decision &d)
{
    const int podtyp = resolveSubtype(h);
    QList<QSqlRecord> stored;
    // With no plan entry the lookup is skipped and the report counts as new; writeLoad then
    // refuses it when it resolves the subtype again.
    if (podtyp >= 0) {
        SqlQuery q(m_main, QStringLiteral("SELECT * FROM ZqSPRAWOZD WHERE ROK= :ROK AND OKRES= :OKRES AND "
                                          "COALESCE(OKRES2, 0)= :OKRES2 AND ID_Wom= :ID_Wom AND ID_Zq= :ID_Zq AND "
                                          "TYPSPR= :TYPSPR AND COALESCE(PODTYP, 0)= :PODTYP ORDER BY WERSJA DESC, "
                                          "IDSPRAW DESC"));
        q.setParam(QStringLiteral("ROK"), h.value(QStringLiteral("ROK")));
        q.setParam(QStringLiteral("OKRES"), h.value(QStringLiteral("OKRES")));
        q.setParam(QStringLiteral("OKRES2"), number(h, "OKRES2"));
        q.setParam(QStringLiteral("ID_Wom"), h.value(QStringLiteral("ID_Wom")));
        q.setParam(QStringLiteral("ID_Zq"), h.value(QStringLiteral("ID_Zq")));
        q.setParam(QStringLiteral("TYPSPR"), h.value(QStringLiteral("TYPSPR")));
        q.setParam(QStringLiteral("PODTYP"), podtyp);
        q.exec();
        while (q.next())
            stored << q.record();
    }
    if (stored.isEmpty()) {
        d.newVersion = true;
        return true;
    }
    // Every stored version is tested, newest first; the first refusal ends the decision.
    for (int i = 0; i < stored.size(); ++i)
        if (!testStoredVersion(h, stored[i], i == 0, d))
            return false;
    // A report date is a day: a time of day kept with either side says nothing of which is earlier.
    const QDate date = bufferReportDay(h);
    const int version = number(h, "WERSJA");
    // Walks from the oldest version, skipping versions -1 and below. The first one dated later or
    // numbered higher than the buffer's leads to one question, and a Yes is logged and ends the
    // walk. Example: buffer version 2 against stored version 3 asks, whatever the dates.
    for (int i = stored.size() - 1; i >= 0; --i) {
        const QSqlRecord &s = stored[i];
        if (number(s, "WERSJA") <= -1)
            continue;
        const QDate storedDate = reportDay(s.value(QStringLiteral("DAT_SKW")));
        if (storedDate > date || number(s, "WERSJA") > version) {
            const QString question =
                QStringLiteral("Sprawozdanie \"") + text(h, "TYPSPR") + QStringLiteral("\" ze znacznikiem ") +
                text(h, "STAMP") + QStringLiteral(" ma datę lub wersję sprawozdania ") +
                QStringLiteral("wcześniejszą niż sprawozdania w bazie programu") +
                QStringLiteral(" (obecna data i wersja ") +
                storedDate.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + text(s, "WERSJA") +
                QStringLiteral(", nowa data i wersja ") + date.toString(QStringLiteral("yyyy-MM-dd")) +
                QLatin1Char(' ') + QString::number(version) + QStringLiteral("). ") +
                QStringLiteral("Czy wpisać sprawozdanie jako aktualne?");
            if (!askYesNo(question, QStringLiteral("import.load.older")))
                return false;
            LoadLog << question;
            break;
        }
    }
    // The newest stored version is the target.
    const QSqlRecord &target = stored.first();
    d.targetId = number(target, "IDSPRAW");
    // An empty target, or one to be reopened, is written into without further questions.
    const bool hasData = !d.reopenTarget && text(target, "NODATA") == QLatin1String("N");
    if (!hasData)
        return true;
    // An open target (no DATAZAK) is overwritten only after a Yes and the password; passwordCheck,
    // when set, replaces the user password check.
    if (target.value(QStringLiteral("DATAZAK")).isNull()) {
        if (!askYesNo(QStringLiteral("Czy nadpisać wprowadzone lecz nie zatwierdzone sprawozdanie \"") + text(h, "TYPSPR") +
                          QStringLiteral("\"? UWAGA! Nadpisanie sprawozdania musi być potwierdzone ponownym wpisaniem "
                                         "hasła."),
                      QStringLiteral("import.load.overwrite")))
            return false;
        const bool passwordOk = passwordCheck ? passwordCheck() : CheckUserPassword();
        return passwordOk;
    }
    if (!askYesNo(QStringLiteral("Ostatnio wprowadzone sprawozdanie jest zamknięte. Czy wprowadzić importowane "
                                 "sprawozdanie jako korektę?"),
                  QStringLiteral("import.load.correction")))
        return false;
    // A closed target is kept, and the correction goes into a new version.
    d.newVersion = true;
    d.targetId = 0;
    return true;
}

// Creates a new empty header (NODATA "T") for the report's key, points ZqSPRAWAKT at it and
// returns its IDSPRAW. With a pointer already there, the version is one above the pointer's and
// its date is kept: pointer WERSJA 1 gives header WERSJA 2. Without one, a pointer is added with
// version 0, the default date of the year and period, and the flags of ZqS_TYPOKR (null when no
// row), and the header gets version 0.
int TdtmUnArchZq::createVersion(const QSqlRecord &h, int podtyp)
{
    const QList<std::pair<QString, QVariant>> keys = {
        {"ID_Zq", h.value(QStringLiteral("ID_Zq"))},   {"ID_Wom", h.value(QStringLiteral("ID_Wom"))},
        {"ROK", h.value(QStringLiteral("ROK"))},       {"OKRES", h.value(QStringLiteral("OKRES"))},
        {"OKRES2", number(h, "OKRES2")},               {"TYPSPR", h.value(QStringLiteral("TYPSPR"))},
        {"PODTYP", podtyp}};
    const QString where = QStringLiteral(" WHERE ID_Zq= :ID_Zq AND ID_Wom= :ID_Wom AND ROK= :ROK AND OKRES= :OKRES AND "
                                         "OKRES2= :OKRES2 AND TYPSPR= :TYPSPR AND PODTYP= :PODTYP");
    SqlQuery pointer(m_main, QStringLiteral("SELECT WERSJA, DAT_SKW FROM ZqSPRAWAKT") + where);
    for (const auto &[k, v] : keys)
        pointer.setParam(k, v);
    pointer.exec();
    int version = 0;
    QVariant date;
    if (pointer.next()) {
        version = pointer.integer(QStringLiteral("WERSJA")) + 1;
        date = pointer.value(QStringLiteral("DAT_SKW"));
    } else {
        QString quarter;
        int sub = 0;
        // Splits the month code into the quarter and subperiod that ZqS_TYPOKR is keyed by.
        MonthCodeToSubPeriod(text(h, "OKRES"), quarter, sub);
        SqlQuery flags(m_main, QStringLiteral("SELECT PRZEKAZ, OBOW, PRZEKPUSTE FROM ZqS_TYPOKR WHERE TYPSPR= :T AND "
                                              "OKRES= :O AND OKRES2= :S"));
        flags.setParam(QStringLiteral("T"), h.value(QStringLiteral("TYPSPR")));
        flags.setParam(QStringLiteral("O"), quarter);
        flags.setParam(QStringLiteral("S"), sub);
        flags.exec();
        const bool hasFlags = flags.next();
        date = DefaultReportDateOf(text(h, "ROK"), text(h, "OKRES"));
        SqlQuery add(m_main, QStringLiteral("INSERT INTO ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, PODTYP, "
                                            "WERSJA, DAT_SKW, PRZEKAZ, OBOW, PRZEKPUSTE) VALUES (:ID_Zq, :ID_Wom, :ROK, "
                                            ":OKRES, :OKRES2, :TYPSPR, :PODTYP, 0, :DAT_SKW, :PRZEKAZ, :OBOW, "
                                            ":PRZEKPUSTE)"));
        for (const auto &[k, v] : keys)
            add.setParam(k, v);
        add.setParam(QStringLiteral("DAT_SKW"), date);
        for (const char *f : {"PRZEKAZ", "OBOW", "PRZEKPUSTE"})
            add.setParam(QLatin1String(f), hasFlags ? flags.value(QLatin1String(f)) : QVariant());
        add.exec();
    }
    QList<std::pair<QString, QVariant>> header = keys;
    header << std::pair<QString, QVariant>{"WERSJA", version}
           << std::pair<QString, QVariant>{"DATAROZP", QDate::currentDate()}
           << std::pair<QString, QVariant>{"DAT_SKW", date} << std::pair<QString, QVariant>{"NODATA", "T"};
    const int id = int(insertReturningKey(m_main, QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"), header));
    SqlQuery point(m_main, QStringLiteral("UPDATE ZqSPRAWAKT SET WERSJA= :W, IDSPRAW= :ID") + where);
    for (const auto &[k, v] : keys)
        point.setParam(k, v);
    point.setParam(QStringLiteral("W"), version);
    point.setParam(QStringLiteral("ID"), id);
    point.exec();
    return id;
}

// Reads one buffer report's rows of a table in key order, with every column except the key under
// upper-cased names and IDSPRAW replaced by targetId. columns must not be null: it is cleared,
// filled from the first row, and stays empty when there are no rows. With lastOnly only the row
// with the highest key is kept.
QList<QVariantMap> TdtmUnArchZq::bufferRows(const QString &table, int fromId, int targetId, bool lastOnly,
                                            QStringList *columns) const
{
    const QString key = table == QLatin1String("ZqBLEDY") ? QStringLiteral("IDBL") : QStringLiteral("IDD");
    SqlQuery q(m_buffer, QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW= :ID ORDER BY %2").arg(table, key));
    q.setParam(QStringLiteral("ID"), fromId);
    q.exec();
    QList<QVariantMap> rows;
    columns->clear();
    while (q.next()) {
        const QSqlRecord rec = q.record();
        if (columns->isEmpty())
            for (int i = 0; i < rec.count(); ++i)
                if (rec.fieldName(i).compare(key, Qt::CaseInsensitive) != 0)
                    *columns << rec.fieldName(i).toUpper();
        QVariantMap row;
        for (const QString &c : std::as_const(*columns))
            row.insert(c, exactValue(q, table, c));
        row.insert(QStringLiteral("IDSPRAW"), targetId);
        rows << row;
    }
    if (lastOnly && rows.size() > 1)
        rows = {rows.last()};
    return rows;
}

// Replaces the target's rows of a table with the buffer report's. The target's rows are deleted
// first, even when the buffer has none, so an empty buffer table empties the target's too. copied,
// when given, receives the rows as inserted, still holding the buffer's other values such as
// position numbers.
void TdtmUnArchZq::copyRows(const QString &table, int fromId, int targetId, bool lastOnly, QList<QVariantMap> *copied)
{
    SqlQuery del(m_main, QStringLiteral("DELETE FROM %1 WHERE IDSPRAW= :ID").arg(table));
    del.setParam(QStringLiteral("ID"), targetId);
    del.exec();
    QStringList columns;
    const QList<QVariantMap> rows = bufferRows(table, fromId, targetId, lastOnly, &columns);
    if (rows.isEmpty())
        return;
    QStringList params;
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    SqlQuery ins(m_main, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(table, columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    for (const QVariantMap &row : rows) {
        for (const QString &c : columns)
            ins.setParam(c, row.value(c));
        ins.exec();
    }
    if (copied)
        *copied << rows;
}

void TdtmUnArchZq::writeBufferChapterSums()
{
    // The archive carries no chapter sums: the buffer gets those the load will write, so that a
    // preview of a staged report shows them as a loaded one does.
    SqlQuery headers(m_buffer, QStringLiteral("SELECT * FROM ZqSPRAWOZD WHERE TYPSPR IN ('D', 'W')"));
    headers.exec();
    QList<QSqlRecord> found;
    while (headers.next())
        found << headers.record();
    for (const QSqlRecord &h : std::as_const(found)) {
        const int id = number(h, "IDSPRAW");
        const QString table = ReportKindToTable(text(h, "TYPSPR"));
        QStringList columns;
        // The buffer report is both source and target here, so its own sum rows are replaced.
        writeChapterSums(m_buffer, h, table, id, bufferRows(table, id, id, false, &columns));
    }
}

// Rebuilds one report's chapter sum rows from its data rows. Only rows with STATUS "0" count,
// grouped by DZIAL and ROZDZIAL in sorted order; each chapter is written with STATUS "1", a
// control number over its paragraphs and its summed amounts. ZqD2 goes to ZqD2SUM with ten amounts
// and any other table to ZqW2SUM with six. Rows must carry upper-cased column names, as bufferRows
// gives them.
void TdtmUnArchZq::writeChapterSums(const QSqlDatabase &db, const QSqlRecord &h, const QString &table,
                                    int targetId, const QList<QVariantMap> &rows)
{
    const bool income = table == QLatin1String("ZqD2");
    const QString sumTable = income ? QStringLiteral("ZqD2SUM") : QStringLiteral("ZqW2SUM");
    const QStringList amounts = income ? QStringList{"R1", "R2", "R3", "R4", "R9", "R10", "R5", "R6", "R7", "R8"}
                                       : QStringList{"R1", "R10", "R4", "R11", "R12", "R9"};
    // Paragraphs carry PAR4 for expenses always, and for income only when IsIncomeKind2004 holds
    // for the report's year and period.
    const bool joined = !income || IsIncomeKind2004(text(h, "ROK"), text(h, "OKRES"), QStringLiteral("D"));
    SqlQuery del(db, QStringLiteral("DELETE FROM %1 WHERE IDSPRAW= :ID").arg(sumTable));
    del.setParam(QStringLiteral("ID"), targetId);
    del.exec();
    struct Chapter
    {
        QVariantMap first;
        QStringList paragraphs;
        QHash<QString, qint64> sums;
    };
    std::map<std::pair<QString, QString>, Chapter> chapters;
    for (const QVariantMap &r : rows) {
        if (r.value(QStringLiteral("STATUS")).toString() != QLatin1String("0"))
            continue;
        // The first row of a chapter gives its unit, year and quarter.
        Chapter &c = chapters[{r.value(QStringLiteral("DZIAL")).toString(), r.value(QStringLiteral("ROZDZIAL")).toString()}];
        if (c.first.isEmpty())
            c.first = r;
        c.paragraphs << r.value(QStringLiteral("PAR")).toString() + (joined ? r.value(QStringLiteral("PAR4")).toString() : QString());
        for (const QString &a : amounts) {
            const QVariant v = r.value(a);
            // A null amount is not Money and adds nothing. Example: R1 of 10.00 and 5.50 in one
            // chapter sum to 1550 grosze, written as AR1 15.50.
            if (v.userType() == qMetaTypeId<Money>())
                c.sums[a] += v.value<Money>().grosze();
        }
    }
    QStringList columns = {"IDSPRAW", "ID_Zq", "ID_Wom", "ROK", "KWARTAL", "DZIAL", "ROZDZIAL", "STATUS", "APAR"};
    for (const QString &a : amounts)
        columns << QStringLiteral("A") + a;
    QStringList params;
    for (const QString &c : columns)
        params << QLatin1Char(':') + c;
    SqlQuery ins(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(sumTable, columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    for (const auto &[code, c] : chapters) {
        ins.setParam(QStringLiteral("IDSPRAW"), targetId);
        for (const char *f : {"ID_Zq", "ID_Wom", "ROK", "KWARTAL"})
            ins.setParam(QLatin1String(f), c.first.value(QString::fromLatin1(f).toUpper()));
        ins.setParam(QStringLiteral("DZIAL"), code.first);
        ins.setParam(QStringLiteral("ROZDZIAL"), code.second);
        ins.setParam(QStringLiteral("STATUS"), QStringLiteral("1"));
        ins.setParam(QStringLiteral("APAR"), QString::number(ChapterControlNumber(code.first, code.second, c.paragraphs)));
        for (const QString &a : amounts)
            ins.setParam(QStringLiteral("A") + a, QVariant::fromValue(Money::fromGrosze(c.sums.value(a))));
        ins.exec();
    }
}

// Writes one buffer report into the main header targetId. It copies the header's fields, errors,
// data tables, chapter sums for D and W and balances, then sets the finishing marks. An
// ImportError from copyBalance ends the copy.
void TdtmUnArchZq::copyReport(const QSqlRecord &h, int targetId)
{
    const int bufferId = number(h, "IDSPRAW");
    const QString kind = text(h, "TYPSPR");
    const QSqlRecord target = readRecord(m_main, QStringLiteral("SELECT * FROM ZqSPRAWOZD WHERE IDSPRAW= :ID"),
                                         QStringLiteral("ID"), targetId);
    // The version only rises: a lower buffer version leaves the target's as it is.
    if (number(target, "WERSJA") < number(h, "WERSJA")) {
        SqlQuery v(m_main, QStringLiteral("UPDATE ZqSPRAWOZD SET WERSJA= :W WHERE IDSPRAW= :ID"));
        v.setParam(QStringLiteral("W"), number(h, "WERSJA"));
        v.setParam(QStringLiteral("ID"), targetId);
        v.exec();
    }
    // The header: everything the sender wrote but the key, kind, sending date, subtype and version.
    static const QSet<QString> kept = {"IDSPRAW", "TYPSPR", "DATAWYSLANIA", "PODTYP", "WERSJA"};
    QStringList sets;
    QList<std::pair<QString, QVariant>> values;
    for (int i = 0; i < h.count(); ++i) {
        const QString c = h.fieldName(i).toUpper();
        if (kept.contains(c))
            continue;
        sets << c + QStringLiteral("= :") + c;
        values.append({c, h.value(i)});
    }
    // ZDARZIMP and DAT_SKW are copied too and set again below.
    SqlQuery upd(m_main, QStringLiteral("UPDATE ZqSPRAWOZD SET %1 WHERE IDSPRAW= :TARGET_ID").arg(sets.join(QStringLiteral(", "))));
    for (const auto &[c, v] : values)
        upd.setParam(c, v);
    upd.setParam(QStringLiteral("TARGET_ID"), targetId);
    upd.exec();

    copyRows(QStringLiteral("ZqBLEDY"), bufferId, targetId, false, nullptr);
    for (const auto &[table, lastOnly] : dataTables(kind)) {
        QList<QVariantMap> rows;
        copyRows(table, bufferId, targetId, lastOnly, &rows);
        if (kind == QLatin1String("D") || kind == QLatin1String("W"))
            writeChapterSums(m_main, h, table, targetId, rows);
    }
    if (IsBalanceKind(kind))
        copyBalance(h, targetId);

    // The header finished: dates, the open mark of the tests, the import mark and the source.
    const QString main = ReportKindToTable(kind);
    // A header without its own date takes the latest day of its main table's rows.
    if (h.value(QStringLiteral("DAT_SKW")).isNull() && !main.isEmpty()) {
        SqlQuery d(m_main, QStringLiteral("UPDATE ZqSPRAWOZD SET DAT_SKW= (SELECT MAX(DAT_SKW) FROM %1 WHERE IDSPRAW= "
                                          ":ID) WHERE IDSPRAW= :ID").arg(main));
        d.setParam(QStringLiteral("ID"), targetId);
        d.exec();
    }
    if (h.value(QStringLiteral("DATAROZP")).isNull()) {
        SqlQuery d(m_main, QStringLiteral("UPDATE ZqSPRAWOZD SET DATAROZP= :D WHERE IDSPRAW= :ID"));
        d.setParam(QStringLiteral("D"), QDate::currentDate());
        d.setParam(QStringLiteral("ID"), targetId);
        d.exec();
    }
    // Read from the buffer header, so the original mark is seen before ZDARZIMP is overwritten
    // below. A mark of 1 leaves the report open under the working stamp.
    if (number(h, "ZDARZIMP") == 1) {
        SqlQuery o(m_main, QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK= NULL, STAMP= :S WHERE IDSPRAW= :ID"));
        o.setParam(QStringLiteral("S"), kWorkingVersion);
        o.setParam(QStringLiteral("ID"), targetId);
        o.exec();
    }
    // Marks the header as imported (2) and records the source; loadKept checks both after the
    // commit.
    SqlQuery mark(m_main, QStringLiteral("UPDATE ZqSPRAWOZD SET ZDARZIMP= 2, ZRODLODAN= :Z WHERE IDSPRAW= :ID"));
    mark.setParam(QStringLiteral("Z"), loadSource());
    mark.setParam(QStringLiteral("ID"), targetId);
    mark.exec();
}

// Brings the main report plan in line with the buffer's, in a transaction of its own. Buffer
// entries the main plan lacks are added with a new PODTYP. In archive mode, for a full sync, main
// entries of archive-class kinds no longer in the buffer are removed with their pointer, unless a
// report holds data under them. With single, only the buffer entry of that header's PODTYP is
// looked at.
void TdtmUnArchZq::syncPlan(const QSqlRecord *single)
{
    static const char *keyColumns[] = {"ID_Wom", "ID_Zq", "ROK", "KWARTAL", "OKRES2", "TYPSPR", "VAL1", "DZIAL", "ROZDZIAL"};
    auto keyWhere = [] {
        QStringList parts;
        for (const char *c : keyColumns) {
            const QString n = QLatin1String(c);
            // Unit ids compare exactly. OKRES2 compares with null as 0 and the rest with null as
            // empty text, so a null on one side matches 0 or an empty value on the other.
            parts << (n == QLatin1String("ID_Wom") || n == QLatin1String("ID_Zq")
                          ? n + QStringLiteral("= :") + n
                      : n == QLatin1String("OKRES2") ? QStringLiteral("COALESCE(OKRES2, 0)= :OKRES2")
                                                     : QStringLiteral("COALESCE(%1, '')= :%1").arg(n));
        }
        return parts.join(QStringLiteral(" AND "));
    }();
    // Binds each key as the condition compares it: OKRES2 as a number, the rest except the unit
    // ids as text.
    auto bindKey = [](SqlQuery &q, const QSqlRecord &r) {
        for (const char *c : keyColumns) {
            const QString n = QLatin1String(c);
            const QVariant v = r.value(n);
            q.setParam(n, n == QLatin1String("OKRES2") ? QVariant(v.toInt())
                          : (n == QLatin1String("ID_Wom") || n == QLatin1String("ID_Zq")) ? v
                                                                                       : QVariant(v.toString()));
        }
    };
    Transaction t(m_main);
    QString bufferSql = QStringLiteral("SELECT * FROM ZqSPRAWPLAN WHERE ID_Zq > 0");
    if (single)
        bufferSql += QStringLiteral(" AND PODTYP= :PODTYP");
    SqlQuery plan(m_buffer, bufferSql + QStringLiteral(" ORDER BY PODTYP"));
    if (single)
        plan.setParam(QStringLiteral("PODTYP"), number(*single, "PODTYP"));
    // Outside archive mode, a single report of a kind other than Rb3x syncs nothing, and the
    // transaction ends uncommitted with nothing written.
    if (single && !IsRb3xKind(text(*single, "TYPSPR")) && !ArchiveMode)
        return;
    plan.exec();
    QList<QSqlRecord> bufferRows;
    while (plan.next())
        bufferRows << plan.record();

    if (ArchiveMode && !single) {
        // Entries of the archive's kinds that the archive no longer has go, unless a report
        // holds data under them.
        QSet<QString> units;
        // Unit, subunit, year, quarter and subperiod; a main entry is a candidate for removal only
        // under one of these.
        for (const QSqlRecord &r : bufferRows)
            units.insert(text(r, "ID_Wom") + QLatin1Char('|') + text(r, "ID_Zq") + QLatin1Char('|') + text(r, "ROK") +
                         QLatin1Char('|') + text(r, "KWARTAL") + QLatin1Char('|') + QString::number(number(r, "OKRES2")));
        for (const QString &u : units) {
            const QStringList p = u.split(QLatin1Char('|'));
            SqlQuery mainRows(m_main, QStringLiteral("SELECT * FROM ZqSPRAWPLAN WHERE ID_Wom= :W AND ID_Zq= :Z AND ROK= "
                                                     ":R AND KWARTAL= :K AND COALESCE(OKRES2, 0)= :O"));
            mainRows.setParam(QStringLiteral("W"), p[0].toInt());
            mainRows.setParam(QStringLiteral("Z"), p[1].toInt());
            mainRows.setParam(QStringLiteral("R"), p[2]);
            mainRows.setParam(QStringLiteral("K"), p[3]);
            mainRows.setParam(QStringLiteral("O"), p[4].toInt());
            mainRows.exec();
            QList<QSqlRecord> candidates;
            while (mainRows.next())
                if (KindBelongsToArchiveClass(mainRows.string(QStringLiteral("TYPSPR"))))
                    candidates << mainRows.record();
            for (const QSqlRecord &m : candidates) {
                SqlQuery inBuffer(m_buffer, QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWPLAN WHERE ") + keyWhere);
                bindKey(inBuffer, m);
                inBuffer.exec();
                if (inBuffer.next() && inBuffer.value(0).toInt() > 0)
                    continue;
                // The report of a plan entry, by the entry's unit, period, kind and subtype.
                auto bindReport = [&m](SqlQuery &q) {
                    q.setParam(QStringLiteral("W"), m.value(QStringLiteral("ID_Wom")));
                    q.setParam(QStringLiteral("Z"), m.value(QStringLiteral("ID_Zq")));
                    q.setParam(QStringLiteral("R"), m.value(QStringLiteral("ROK")));
                    q.setParam(QStringLiteral("K"), m.value(QStringLiteral("KWARTAL")));
                    q.setParam(QStringLiteral("O"), number(m, "OKRES2"));
                    q.setParam(QStringLiteral("T"), m.value(QStringLiteral("TYPSPR")));
                    q.setParam(QStringLiteral("P"), m.value(QStringLiteral("PODTYP")));
                    q.exec();
                };
                // WERSJA above -1 together with NODATA "N" counts as a report holding data.
                SqlQuery withData(m_main, QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD WHERE ID_Wom= :W AND ID_Zq= :Z "
                                                         "AND ROK= :R AND OKRES= :K AND COALESCE(OKRES2, 0)= :O AND "
                                                         "TYPSPR= :T AND PODTYP= :P AND WERSJA > -1 AND NODATA= 'N'"));
                bindReport(withData);
                if (withData.next() && withData.value(0).toInt() > 0)
                    continue;
                SqlQuery drop(m_main, QStringLiteral("DELETE FROM ZqSPRAWPLAN WHERE PODTYP= :P"));
                drop.setParam(QStringLiteral("P"), m.value(QStringLiteral("PODTYP")));
                drop.exec();
                SqlQuery dropPointer(m_main, QStringLiteral("DELETE FROM ZqSPRAWAKT WHERE ID_Zq= :Z AND ID_Wom= :W AND "
                                                            "ROK= :R AND OKRES= :K AND OKRES2= :O AND TYPSPR= :T AND "
                                                            "PODTYP= :P"));
                // Runs the pointer delete with the entry's key.
                bindReport(dropPointer);
            }
        }
    }
    for (const QSqlRecord &r : bufferRows) {
        SqlQuery inMain(m_main, QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWPLAN WHERE ") + keyWhere);
        bindKey(inMain, r);
        inMain.exec();
        if (inMain.next() && inMain.value(0).toInt() > 0)
            continue;
        QList<std::pair<QString, QVariant>> values;
        // Every column except the key PODTYP is copied, so the main database numbers the entry
        // itself, and resolveSubtype later finds it by the other columns.
        for (int i = 0; i < r.count(); ++i)
            if (r.fieldName(i).compare(QLatin1String("PODTYP"), Qt::CaseInsensitive) != 0)
                values.append({r.fieldName(i).toUpper(), r.value(i)});
        insertReturningKey(m_main, QStringLiteral("ZqSPRAWPLAN"), QStringLiteral("PODTYP"), values);
    }
    t.commit();
}

void TdtmUnArchZq::updateUnitData()
{
    // Only the descriptive fields (address, contact, officials, remark) of the register row valid
    // at the period's end; identifiers, REGON, codes, kind, status and validity stay as the
    // register has them.
    static const QStringList columns = {"MIEJSC", "ULICA",   "KODPOCZ",   "POCZTA",    "TELEFON", "FAKS",
                                        "TELFAX", "KONTAKT", "EMAIL",     "PRZEWRADY", "PRZEWZARZ", "SKARNIK",
                                        "UWAGI"};
    Transaction t(m_main);
    // Rows come ordered by unit and start date, so among several buffer rows of one unit valid at
    // the period's end, the latest start is written last.
    SqlQuery rows(m_buffer, QStringLiteral("SELECT * FROM ZqDOP WHERE ID_Zq > 0 ORDER BY ID_Zq, DPOCZ"));
    rows.exec();
    while (rows.next()) {
        const QString year = ImportYear.isEmpty() ? QString() : ImportYear;
        const QDate day = PeriodLastDay(year, ImportPeriod);
        const QDate from = rows.date(QStringLiteral("DPOCZ")), to = rows.date(QStringLiteral("DKON"));
        // A buffer row whose DPOCZ to DKON range does not hold the period's last day is skipped,
        // and a missing bound is open. Without a valid period day nothing is skipped, and today
        // picks the main row.
        if (day.isValid() && ((from.isValid() && from > day) || (to.isValid() && to < day)))
            continue;
        // The main register row of the same unit valid at that day, with the latest start first.
        SqlQuery target(m_main, QStringLiteral("SELECT HISTORIA FROM ZqDOP WHERE ID_Zq= :Z AND ID_Wom= :W AND DPOCZ<= "
                                               ":D AND DKON>= :D ORDER BY DPOCZ DESC"));
        target.setParam(QStringLiteral("Z"), rows.integer(QStringLiteral("ID_Zq")));
        target.setParam(QStringLiteral("W"), rows.integer(QStringLiteral("ID_Wom")));
        target.setParam(QStringLiteral("D"), day.isValid() ? day : QDate::currentDate());
        target.exec();
        if (!target.next())
            continue;
        QStringList sets;
        QList<std::pair<QString, QVariant>> values;
        for (const QString &c : columns) {
            const QString v = rows.string(c);
            // A blank buffer value leaves the register's value as it is; a row with only blanks
            // writes nothing.
            if (v.trimmed().isEmpty())
                continue;
            sets << c + QStringLiteral("= :") + c;
            values.append({c, v});
        }
        if (sets.isEmpty())
            continue;
        SqlQuery upd(m_main, QStringLiteral("UPDATE ZqDOP SET %1 WHERE ID_Zq= :KEY_ZQ AND HISTORIA= :KEY_H")
                                 .arg(sets.join(QStringLiteral(", "))));
        for (const auto &[c, v] : values)
            upd.setParam(c, v);
        upd.setParam(QStringLiteral("KEY_ZQ"), rows.integer(QStringLiteral("ID_Zq")));
        upd.setParam(QStringLiteral("KEY_H"), target.integer(QStringLiteral("HISTORIA")));
        upd.exec();
        // A register write says who and when: a window holding the row's older stamp is refused.
        const StampedRow stamped{QStringLiteral("ZqDOP"), QStringLiteral("ID_Zq=:KEY_ZQ AND HISTORIA=:KEY_H"),
                                 {{QStringLiteral("KEY_ZQ"), rows.integer(QStringLiteral("ID_Zq"))},
                                  {QStringLiteral("KEY_H"), target.integer(QStringLiteral("HISTORIA"))}}};
        stampRow(m_main, stamped, readStamp(m_main, stamped).when, ActiveUserId());
    }
    t.commit();
}

bool TdtmUnArchZq::mayLoad()
{
    // With checkRight off, no right is needed.
    if (!checkRight || HasRight(m_main, QStringLiteral("Uprawnienia"), QStringLiteral("Wczytywanie danych")))
        return true;
    m_lastFailure = QStringLiteral("brak uprawnień");
    showError(QStringLiteral("Nie posiadasz uprawnień do wczytywania danych."), QStringLiteral("import.load.noRight"));
    return false;
}

// Reads and checks one buffer header, then runs decide; true leaves h and d ready for writeLoad.
// On false, m_lastFailure says why for loadMany's summary, and a header with no unit match or no
// kind is refused without a message. quiet skips the confirmation and the log reset, as loadMany
// asks once for all.
bool TdtmUnArchZq::prepareLoad(int idSpraw, bool quiet, QSqlRecord &h, Decision &d)
{
    m_lastFailure.clear();
    h = readRecord(m_buffer, QStringLiteral("SELECT * FROM ZqSPRAWOZD WHERE IDSPRAW= :ID"), QStringLiteral("ID"), idSpraw);
    if (h.isEmpty() || number(h, "ID_Zq") <= 0 || text(h, "TYPSPR").isEmpty()) {
        m_lastFailure = QStringLiteral("jednostka bez dopasowania");
        return false;
    }
    const QString kind = text(h, "TYPSPR");
    if (ReportKindToTable(kind).isEmpty()) {
        m_lastFailure = QStringLiteral("nieobsługiwany rodzaj sprawozdania");
        showError(QStringLiteral("Sprawozdania rodzaju \"%1\" nie można wczytać do bazy.").arg(kind),
                  QStringLiteral("import.load.kind"));
        return false;
    }
    // ZDARZIMP -1 marks a report staged with errors.
    if (number(h, "ZDARZIMP") == -1) {
        m_lastFailure = QStringLiteral("sprawozdanie z błędami");
        showError(QStringLiteral("Sprawozdanie z błędami - nie można wczytać do bazy"), QStringLiteral("import.load.refused"));
        return false;
    }
    if (!quiet) {
        if (!askYesNo(QStringLiteral("Czy jesteś pewien, że chcesz wczytać sprawozdanie?"), QStringLiteral("import.load.confirm")))
            return false;
        LoadLog.clear();
        LoadLog << QStringLiteral("Wczytywanie pojedynczego sprawozdania do bazy ") +
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    try {
        if (decide(h, d))
            return true;
        m_lastFailure = QStringLiteral("wczytywanie zaniechane");
    } catch (const DatabaseError &e) {
        m_lastFailure = e.operatorMessage();
        showError(QStringLiteral("Nie udało się wczytać sprawozdania %1.\r\n%2").arg(reportLabel(h), e.operatorMessage()),
                  QStringLiteral("import.load.failed"));
    }
    return false;
}

QString TdtmUnArchZq::loadSource() const
{
    // Written into ZRODLODAN and checked again by loadKept.
    return ArchiveMode ? QStringLiteral("Z") : QStringLiteral("D");
}

// Reads the header back after the commit and tells whether it holds what this load wrote; a
// missing header gives false. A report loaded open (ZDARZIMP 1) is expected under the working
// stamp, and LASTMODIFY is compared through sameStamp.
bool TdtmUnArchZq::loadKept(const QSqlRecord &h, int targetId) const
{
    // The header as the load leaves it: the import mark, the source, and the sender's stamp,
    // author and time (an open report keeps the working stamp).
    const QSqlRecord stored = readRecord(m_main, QStringLiteral("SELECT * FROM ZqSPRAWOZD WHERE IDSPRAW= :ID"),
                                         QStringLiteral("ID"), targetId);
    if (stored.isEmpty())
        return false;
    const QString stamp = number(h, "ZDARZIMP") == 1 ? kWorkingVersion : text(h, "STAMP");
    return number(stored, "ZDARZIMP") == 2 && text(stored, "ZRODLODAN") == loadSource()
        && text(stored, "STAMP").trimmed() == stamp.trimmed()
        && text(stored, "OPERATOR").trimmed() == text(h, "OPERATOR").trimmed()
        && sameStamp(stored.value(QStringLiteral("LASTMODIFY")).toDateTime(),
                     h.value(QStringLiteral("LASTMODIFY")).toDateTime());
}

// Writes one decided report in its own transaction. It first creates a new version or reopens the
// target, then copies the report and aims the ZqSPRAWAKT pointer at it. commitAndReadBack commits
// and confirms through loadKept, giving Done, NotDone or Unknown. Anything but Done is shown and
// kept in m_lastFailure.
WriteOutcome TdtmUnArchZq::writeLoad(const QSqlRecord &h, const Decision &d)
{
    int target = d.targetId;
    // Stays NotDone when an exception ends the transaction before the commit.
    WriteOutcome outcome = WriteOutcome::NotDone;
    QString reason;
    try {
        Transaction t(m_main);
        if (d.newVersion) {
            // Resolved again at write time, so a plan entry gone since decide stops the load here.
            const int podtyp = resolveSubtype(h);
            if (podtyp < 0)
                throw ImportError(QStringLiteral("Brak pozycji planu sprawozdań, do której należy sprawozdanie."));
            target = createVersion(h, podtyp);
        } else if (d.reopenTarget) {
            SqlQuery r(m_main, QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK= NULL, NODATA= 'T' WHERE IDSPRAW= :ID"));
            r.setParam(QStringLiteral("ID"), target);
            r.exec();
        }
        copyReport(h, target);
        const QSqlRecord written = readRecord(m_main, QStringLiteral("SELECT * FROM ZqSPRAWOZD WHERE IDSPRAW= :ID"),
                                              QStringLiteral("ID"), target);
        // The receiving office's list shows the pointer's date: the report's own, as loaded.
        const QDate day = reportDay(written.value(QStringLiteral("DAT_SKW")));
        // Without a valid day the pointer keeps its own date.
        SqlQuery point(m_main, QStringLiteral("UPDATE ZqSPRAWAKT SET WERSJA= :W, IDSPRAW= :ID%1 WHERE ID_Zq= :Z AND "
                                              "ID_Wom= :WOM AND ROK= :R AND OKRES= :O AND OKRES2= :O2 AND TYPSPR= :T "
                                              "AND PODTYP= :P")
                                   .arg(day.isValid() ? QStringLiteral(", DAT_SKW= :D") : QString()));
        if (day.isValid())
            point.setParam(QStringLiteral("D"), day);
        // The version and key are those the header holds after copyReport, not the ones decide
        // chose.
        point.setParam(QStringLiteral("W"), number(written, "WERSJA"));
        point.setParam(QStringLiteral("ID"), target);
        point.setParam(QStringLiteral("Z"), written.value(QStringLiteral("ID_Zq")));
        point.setParam(QStringLiteral("WOM"), written.value(QStringLiteral("ID_Wom")));
        point.setParam(QStringLiteral("R"), written.value(QStringLiteral("ROK")));
        point.setParam(QStringLiteral("O"), written.value(QStringLiteral("OKRES")));
        point.setParam(QStringLiteral("O2"), number(written, "OKRES2"));
        point.setParam(QStringLiteral("T"), written.value(QStringLiteral("TYPSPR")));
        point.setParam(QStringLiteral("P"), number(written, "PODTYP"));
        point.exec();
        outcome = commitAndReadBack(t, [&] { return loadKept(h, target); }, &reason);
    } catch (const std::exception &e) {
        // ImportError and DatabaseError reach this handler as std::exception and give their own
        // texts; any other exception gives its what().
        reason = dynamic_cast<const ImportError *>(&e)      ? static_cast<const ImportError &>(e).message()
                 : dynamic_cast<const DatabaseError *>(&e) ? static_cast<const DatabaseError &>(e).operatorMessage()
                                                             : QString::fromStdString(e.what());
    }
    if (outcome == WriteOutcome::Done)
        return outcome;
    // Withdrawn only when the database holds nothing of it; a lost answer it could not settle is
    // said as not known.
    const QString said = outcome == WriteOutcome::Unknown
        ? unknownWriteText(QStringLiteral("sprawozdanie %1 zostało wczytane").arg(reportLabel(h)))
        : QStringLiteral("Nie udało się wczytać sprawozdania %1. Zmiany tego sprawozdania wycofano.").arg(reportLabel(h));
    // An unknown outcome keeps the whole message as the reason; a failed one keeps its cause.
    m_lastFailure = outcome == WriteOutcome::Unknown ? said : reason;
    showError(said + QStringLiteral("\r\n") + reason, QStringLiteral("import.load.failed"));
    return outcome;
}

// Loads one buffer report; quiet skips the right check, the confirmation, the plan sync and the
// unit update. MatchedOnly is false while it runs and is restored afterwards. The result is true
// only when the write is Done; a failed unit update is shown but does not change it.
bool TdtmUnArchZq::LoadReportFromBuffer(int idSpraw, bool quiet)
{
    const bool matchedOnly = MatchedOnly;
    MatchedOnly = false;
    QSqlRecord h;
    Decision d;
    bool ok = (quiet || mayLoad()) && prepareLoad(idSpraw, quiet, h, d);
    if (ok && !quiet) {
        try {
            // Archive mode syncs the whole plan; otherwise only this report's entry is synced.
            syncPlan(ArchiveMode ? nullptr : &h);
        } catch (const DatabaseError &e) {
            showError(QStringLiteral("Nie udało się uzgodnić planu sprawozdań.\r\n") + e.operatorMessage(),
                      QStringLiteral("import.load.plan"));
            ok = false;
        }
    }
    ok = ok && writeLoad(h, d) == WriteOutcome::Done;
    if (ok && !quiet) {
        try {
            updateUnitData();
        } catch (const DatabaseError &e) {
            showError(QStringLiteral("Nie udało się uaktualnić danych jednostek.\r\n") + e.operatorMessage(),
                      QStringLiteral("import.load.units"));
        }
    }
    MatchedOnly = matchedOnly;
    return ok;
}

// Loads several buffer reports. Each is decided first, with every question asked, then planStep
// runs once, and then each chosen report is written in turn, a failed write not stopping the rest;
// unit data are updated last. A plan failure stops everything before any report is written. The
// result is None when nothing was loaded, All when every id was and staging left nothing out, and
// Some otherwise.
LoadResult TdtmUnArchZq::loadMany(const QList<int> &ids, const QString &logLine, const std::function<void()> &planStep)
{
    if (!mayLoad())
        return LoadResult::None;
    if (ids.isEmpty()) {
        showWarning(QStringLiteral("Brak sprawozdań w buforze."), QStringLiteral("import.load.empty"));
        return LoadResult::None;
    }
    if (!askYesNo(QStringLiteral("Czy jesteś pewien, że chcesz wczytać sprawozdania?"), QStringLiteral("import.load.confirmAll")))
        return LoadResult::None;
    LoadLog.clear();
    LoadLog << logLine + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QStringList notLoaded, loadedNames;
    auto label = [&](int id) {
        SqlQuery h(m_buffer, QStringLiteral("SELECT TYPSPR, ID_Zq, STAMP FROM ZqSPRAWOZD WHERE IDSPRAW= :ID"));
        h.setParam(QStringLiteral("ID"), id);
        h.exec();
        if (!h.next())
            return QString();
        return QStringLiteral("\"%1\" jednostki %2 (%3)")
            .arg(h.string(QStringLiteral("TYPSPR")))
            .arg(h.integer(QStringLiteral("ID_Zq")))
            .arg(h.string(QStringLiteral("STAMP")));
    };
    // A report whose header is gone from the buffer is not listed.
    auto name = [&](int id) {
        const QString report = label(id);
        if (!report.isEmpty())
            notLoaded << report + QStringLiteral(": ") + m_lastFailure;
    };
    // Every question first; the writes follow.
    QList<std::pair<QSqlRecord, Decision>> chosen;
    for (int id : ids) {
        QSqlRecord h;
        Decision d;
        if (prepareLoad(id, true, h, d))
            chosen.append({h, d});
        else
            name(id);
    }
    try {
        planStep();
    } catch (const DatabaseError &e) {
        showError(QStringLiteral("Nie udało się uzgodnić planu sprawozdań.\r\n") + e.operatorMessage(),
                  QStringLiteral("import.load.plan"));
        return LoadResult::None;
    }
    int loaded = 0;
    QStringList unknown;
    for (const auto &[h, d] : chosen) {
        const WriteOutcome outcome = writeLoad(h, d);
        if (outcome == WriteOutcome::Done) {
            ++loaded;
            loadedNames << label(number(h, "IDSPRAW"));
        } else if (outcome == WriteOutcome::Unknown) {
            unknown << label(number(h, "IDSPRAW"));
        } else {
            name(number(h, "IDSPRAW"));
        }
    }
    try {
        updateUnitData();
    } catch (const DatabaseError &e) {
        showError(QStringLiteral("Nie udało się uaktualnić danych jednostek.\r\n") + e.operatorMessage(),
                  QStringLiteral("import.load.units"));
    }
    // What was and was not loaded, said once at the end; a load that wrote nothing is an error,
    // so that it does not end like a good one.
    if (!notLoaded.isEmpty() || !unknown.isEmpty() || !StagingLeftOut.isEmpty()) {
        // Example: five reports with three Done, one Unknown and one refused give "3 of 5" with
        // the loaded names, then the unknown list, then the refused one with its reason, shown as
        // a warning; the result is Some.
        QString summary = loaded == 0 && unknown.isEmpty()
            ? QStringLiteral("Nie wczytano żadnego sprawozdania.")
            : QStringLiteral("Wczytano %1 z %2 sprawozdań:\r\n%3")
                  .arg(loaded)
                  .arg(ids.size())
                  .arg(loadedNames.join(QStringLiteral("\r\n")));
        // With none surely loaded but some unknown, the opening line says so instead.
        if (loaded == 0 && !unknown.isEmpty())
            summary = QStringLiteral("Nie wczytano na pewno żadnego sprawozdania.");
        if (!unknown.isEmpty())
            summary += QStringLiteral("\r\n") + kLoadOutcomeUnknown + QStringLiteral(":\r\n")
                + unknown.join(QStringLiteral("\r\n"));
        if (!notLoaded.isEmpty())
            summary += QStringLiteral("\r\nNie wczytano sprawozdań:\r\n") + notLoaded.join(QStringLiteral("\r\n"));
        // What never reached the buffer is not loaded either.
        if (!StagingLeftOut.isEmpty())
            summary += QStringLiteral("\r\nNie wczytano z pliku:\r\n") + StagingLeftOut.join(QStringLiteral("\r\n"));
        // Nothing loaded is an error, and something loaded with something missing is a warning;
        // with nothing missing no message appears.
        if (loaded == 0)
            showError(summary, QStringLiteral("import.load.notLoaded"));
        else
            showWarning(summary, QStringLiteral("import.load.notLoaded"));
    }
    if (loaded == 0)
        return LoadResult::None;
    return loaded == ids.size() && StagingLeftOut.isEmpty() ? LoadResult::All : LoadResult::Some;
}

// The ids are all of the buffer's reports, and the whole plan is synced before the writes.
LoadResult TdtmUnArchZq::LoadAllBufferReports()
{
    const bool matchedOnly = MatchedOnly;
    MatchedOnly = false;
    QList<int> ids;
    for (const QVariantMap &r : BufferReports())
        ids << r.value(QStringLiteral("IDSPRAW")).toInt();
    const LoadResult result =
        loadMany(ids, QStringLiteral("Wczytywanie wszystkich sprawozdan z bufora do bazy "), [this] { syncPlan(nullptr); });
    MatchedOnly = matchedOnly;
    return result;
}

LoadResult TdtmUnArchZq::LoadSelectedBufferReports(const QList<int> &idSpraws)
{
    const bool matchedOnly = MatchedOnly;
    MatchedOnly = false;
    // Outside archive mode, only the plan entry of the first selected report is synced.
    const LoadResult result = loadMany(idSpraws, QStringLiteral("Wczytywanie wybranych sprawozdań do bazy "), [this, &idSpraws] {
        if (ArchiveMode) {
            syncPlan(nullptr);
        } else if (!idSpraws.isEmpty()) {
            const QSqlRecord h = readRecord(m_buffer, QStringLiteral("SELECT * FROM ZqSPRAWOZD WHERE IDSPRAW= :ID"),
                                            QStringLiteral("ID"), idSpraws.first());
            if (!h.isEmpty())
                syncPlan(&h);
        }
    });
    MatchedOnly = matchedOnly;
    return result;
}

} // namespace pellar
