/*
 * Builds the in-memory report list, either for one unit's period or for every unit in a period,
 * from the current-version table joined to kind names, report headers and plan rows. reload and
 * reloadPeriod run the query. fill then copies each row into the memory table, adding display
 * texts made by the free helpers, and leaves the table read-only; it is then positioned on its
 * first row. The tab and unit kind kept by setTab drive a filter that hides kinds the tab does not
 * show; reload, and setTab on an open list, apply it.
 */
#include "shell/ReportList.h"

#include "platform/data/SqlQuery.h"
#include "shell/dmMainZqTables.h"

namespace pellar {

namespace {

// The left joins keep every current version. Header columns are null when no ZqSPRAWOZD row
// matches, and plan columns are null unless PODTYP is positive and a plan row exists.
const QString kListSelect = QStringLiteral(
    "select a.ID_Zq, a.ID_Wom, a.ROK, a.OKRES, a.OKRES2, a.TYPSPR, a.PODTYP, a.WERSJA, a.IDSPRAW, "
    "a.DAT_SKW, a.PRZEKAZ, a.OBOW, a.PRZEKPUSTE, a.RODZSPR, a.KONS, t.NAZWAS as LTYPSPRAW, "
    "s.IDSPRAW as H_IDSPRAW, s.WERSJA as H_WERSJA, s.DATAZAK as H_DATAZAK, "
    "s.DATAWYSLANIA as H_DATAWYSLANIA, s.COUNTB as H_COUNTB, s.COUNTO as H_COUNTO, "
    "s.COUNTI as H_COUNTI, s.UWAGI as H_UWAGI, s.DOPOPR as H_DOPOPR, "
    "p.PODTYP as P_PODTYP, p.VAL1 as P_VAL1, p.DZIAL as P_DZIAL, p.ROZDZIAL as P_ROZDZIAL "
    "from ZqSPRAWAKT a "
    "left join S_TYPSPR t on t.TYPSPR = a.TYPSPR "
    "left join ZqSPRAWOZD s on s.IDSPRAW = a.IDSPRAW "
    "left join ZqSPRAWPLAN p on p.PODTYP = a.PODTYP and a.PODTYP > 0 ");
// Matches the full five-part key, OKRES2 included, so each sub-period is a list of its own.
const QString kListSql = kListSelect +
    QStringLiteral("where a.ID_Zq = :ID_Zq and a.ID_Wom = :ID_Wom and a.ROK = :ROK and a.OKRES = :OKRES "
                   "and a.OKRES2 = :OKRES2 "
                   "order by a.ID_Zq, a.ID_Wom, a.ROK, a.OKRES, a.OKRES2, a.TYPSPR, a.PODTYP");
// Every unit's current versions of a year and period, sub-periods included.
const QString kPeriodListSql = kListSelect +
    QStringLiteral("where a.ROK = :ROK and a.OKRES = :OKRES "
                   "order by a.ID_Zq, a.ID_Wom, a.ROK, a.OKRES, a.OKRES2, a.TYPSPR, a.PODTYP");

} // namespace

// Captions must match exactly; any other caption gives Other, which shows every kind.
ReportTab reportTabFromCaption(const QString &caption)
{
    if (caption == QStringLiteral("Sprawozdania"))
        return ReportTab::Reports;
    if (caption == QStringLiteral("Rb-3x, 50, 27ZZ"))
        return ReportTab::Rb3x;
    if (caption == QStringLiteral("Dług publiczny"))
        return ReportTab::PublicDebt;
    if (caption == QStringLiteral("Wysyłka/Import"))
        return ReportTab::Dispatch;
    if (caption == QStringLiteral("Zarządzanie"))
        return ReportTab::Management;
    if (caption == QStringLiteral("Bilans"))
        return ReportTab::Balance;
    return ReportTab::Other;
}

bool reportTabShowsKind(ReportTab tab, const QString &kind, const QString &unitKind)
{
    switch (tab) {
    case ReportTab::Reports:
        // These are substring tests: PRBN and PRBZ contain "RB", so they stay off this tab and
        // show on PublicDebt.
        return !kind.contains(QLatin1String("RB")) && !kind.contains(QLatin1String("BIL"));
    case ReportTab::Rb3x:
        return kind.startsWith(QLatin1String("RB"));
    case ReportTab::PublicDebt:
        return kind.startsWith(QLatin1String("PRB"));
    case ReportTab::Dispatch:
        return !kind.contains(QLatin1String("BIL")) || kind.startsWith(QLatin1String("BILJ"));
    case ReportTab::Balance:
        // A unit kind of "G" sees BILL balances; every other unit kind sees BILJ.
        return unitKind == QLatin1String("G") ? kind.startsWith(QLatin1String("BILL"))
                                              : kind.startsWith(QLatin1String("BILJ"));
    case ReportTab::Management:
    case ReportTab::Other:
        return true;
    }
    return true;
}

QDate noDateLimit()
{
    // Dates on or before this day are shown as no date by the status and dispatch texts and the
    // sending-date field.
    return QDate(1999, 1, 1);
}

QString reportStatusText(const QVariant &headerVersion, const QDate &closingDate)
{
    // A negative header version gives "Brak" before the date is looked at. A null version is not
    // negative, so then only the closing date decides.
    if (!headerVersion.isNull() && headerVersion.toInt() < 0)
        return QStringLiteral("Brak");
    if (!closingDate.isValid() || closingDate <= noDateLimit())
        return QStringLiteral("Otwarte");
    return QStringLiteral("Zatwierdzone");
}

QString reportVersionText(const QVariant &version)
{
    if (version.isNull())
        return QString();
    const int n = version.toInt();
    if (n < 0)
        return QStringLiteral("Brak");
    if (n == 0)
        return QStringLiteral("Pierwotne");
    return QStringLiteral("Korekta ") + QString::number(n);
}

QString reportDispatchText(const QString &przekaz, const QDateTime &sendingDate)
{
    if (sendingDate.isValid() && sendingDate > noDateLimit().startOfDay())
        return QStringLiteral("Wysłane");
    // Only a sending date after the limit counts as sent. Otherwise PRZEKAZ "1" gives "Nie
    // wysłane" and any other value gives "Nie dotyczy".
    return przekaz == QLatin1String("1") ? QStringLiteral("Nie wysłane") : QStringLiteral("Nie dotyczy");
}

QString reportFullName(const QString &kind, const QString &kindName, bool hasPlanRow, const QString &val1,
                       const QString &dzial, const QString &rozdzial)
{
    if (!hasPlanRow)
        return kindName;
    // The RB3 test comes before PRB. Kind name "X" with VAL1 "1", DZIAL "600" and ROZDZIAL "60016"
    // gives "X S-1 D-600 R-60016".
    if (kind.contains(QLatin1String("RB3")))
        return kindName + QStringLiteral(" S-") + val1 + QStringLiteral(" D-") + dzial +
               QStringLiteral(" R-") + rozdzial;
    if (kind.contains(QLatin1String("PRB")))
        return kindName + QStringLiteral(" Grupa: ") + val1;
    return kindName + QStringLiteral(" Część: ") + val1;
}

ReportList::ReportList() : m_table(QStringLiteral("tblZqSprawAkt"))
{
    // The memory table's fields come from the ReportList layout; fill sets them by name.
    defineFields(m_table, layouts::ReportList);
}

void ReportList::reload(const QSqlDatabase &db, const ReportListKey &key)
{
    SqlQuery q(db, kListSql);
    q.setParam(QStringLiteral("ID_Zq"), key.idZq);
    q.setParam(QStringLiteral("ID_Wom"), key.idWom);
    q.setParam(QStringLiteral("ROK"), key.rok);
    q.setParam(QStringLiteral("OKRES"), key.okres);
    q.setParam(QStringLiteral("OKRES2"), key.okres2);
    q.exec();
    fill(q);
    // The key and open state are recorded only after fill succeeds, so a failing query leaves the
    // previous key for refresh.
    m_key = key;
    m_open = true;
    applyFilter();
    m_table.first();
}

void ReportList::reloadPeriod(const QSqlDatabase &db, const QString &rok, const QString &okres)
{
    SqlQuery q(db, kPeriodListSql);
    q.setParam(QStringLiteral("ROK"), rok);
    q.setParam(QStringLiteral("OKRES"), okres);
    q.exec();
    fill(q);
    // The stored key has no unit and has sub-period 0, matching a query that binds neither.
    m_key = ReportListKey{QVariant(), QVariant(), rok, okres, 0};
    m_open = true;
    m_table.first();
}

void ReportList::fill(SqlQuery &q)
{
    // The disabler is held for the whole fill, including the emptying and every append.
    ControlsDisabler quiet(m_table);
    if (!m_table.isActive())
        m_table.open();
    // The table is writable only while being filled; both the normal and the failing path set it
    // read-only again.
    m_table.setReadOnly(false);
    m_table.emptyTable();
    auto set = [this](const char *field, const QVariant &value) {
        m_table.fieldByName(QLatin1String(field)).setValue(value);
    };
    try {
        while (q.next()) {
            m_table.append();
            for (const char *field :
                 {"ID_Zq", "ID_Wom", "ROK", "OKRES", "OKRES2", "TYPSPR", "PODTYP", "WERSJA", "IDSPRAW",
                  "PRZEKAZ", "OBOW", "PRZEKPUSTE", "RODZSPR", "KONS"})
                set(field, q.value(QLatin1String(field)));
            // A null or invalid DAT_SKW is stored as a null value, not as an invalid date.
            const QDateTime reportDate = q.dateTime(QStringLiteral("DAT_SKW"));
            set("DAT_SKW",
                reportDate.isValid() ? QVariant(reportDate) : QVariant()); // a planned report has none
            const QString kind = q.string(QStringLiteral("TYPSPR"));
            const QString kindName = q.string(QStringLiteral("LTYPSPRAW"));
            set("LTypSpraw", kindName);
            // A plan row counts only when PODTYP is positive and the join found it, as in the join
            // condition.
            const bool hasPlanRow =
                q.integer(QStringLiteral("PODTYP")) > 0 && !q.isNull(QStringLiteral("P_PODTYP"));
            set("PelnaNazwa",
                reportFullName(kind, kindName, hasPlanRow, q.string(QStringLiteral("P_VAL1")),
                               q.string(QStringLiteral("P_DZIAL")), q.string(QStringLiteral("P_ROZDZIAL"))));
            set("WersjaSl", reportVersionText(q.value(QStringLiteral("WERSJA"))));
            // The joined header's IDSPRAW tells whether a header row exists. Without one, the
            // header fields stay as append left them and the sending date is taken as none.
            const bool hasHeader = !q.isNull(QStringLiteral("H_IDSPRAW"));
            const QDateTime sent = hasHeader ? q.dateTime(QStringLiteral("H_DATAWYSLANIA")) : QDateTime();
            set("Wysylka", reportDispatchText(q.string(QStringLiteral("PRZEKAZ")), sent));
            if (hasHeader) {
                set("StatusSpraw", reportStatusText(q.value(QStringLiteral("H_WERSJA")),
                                                    q.date(QStringLiteral("H_DATAZAK"))));
                if (sent.isValid() && sent > noDateLimit().startOfDay())
                    set("DataWysl", sent);
                set("CountB", q.value(QStringLiteral("H_COUNTB")));
                set("CountO", q.value(QStringLiteral("H_COUNTO")));
                set("CountI", q.value(QStringLiteral("H_COUNTI")));
                // Blank remarks leave the bUwaga marker empty; any other text sets "U".
                const QString remarks = q.string(QStringLiteral("H_UWAGI"));
                set("Uwagi", remarks);
                set("bUwaga", remarks.trimmed().isEmpty() ? QString() : QStringLiteral("U"));
                set("bDoPopr", q.string(QStringLiteral("H_DOPOPR")) == QLatin1String("T")
                                   ? QStringLiteral("Tak")
                                   : QString());
            }
            m_table.post();
        }
    } catch (...) {
        // No half-read list: it is left empty and, like a read one, not writable.
        try {
            // A row appended but not posted is cancelled before the table is emptied. Errors
            // during this cleanup are swallowed, so the original exception is the one rethrown.
            if (m_table.isEditing())
                m_table.cancel();
            m_table.emptyTable();
        } catch (...) {
        }
        m_table.setReadOnly(true);
        throw;
    }
    m_table.setReadOnly(true);
}

void ReportList::refresh(const QSqlDatabase &db)
{
    reload(db, m_key);
}

void ReportList::close()
{
    m_table.close();
    m_open = false;
}

void ReportList::setTab(ReportTab tab, const QString &unitKind)
{
    m_tab = tab;
    m_unitKind = unitKind;
    // A closed list only stores the tab; the filter is applied on the next reload.
    if (m_open) {
        applyFilter();
        m_table.first();
    }
}

void ReportList::applyFilter()
{
    const ReportTab tab = m_tab;
    const QString unitKind = m_unitKind;
    // The lambda captures copies, so a later setTab takes effect only when applyFilter runs again.
    m_table.setFilter([tab, unitKind](MemTable &t) {
        return reportTabShowsKind(tab, t.fieldByName(QStringLiteral("TYPSPR")).asString(), unitKind);
    });
    m_table.setFiltered(true);
}

} // namespace pellar
