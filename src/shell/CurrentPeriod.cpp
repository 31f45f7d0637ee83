/*
 * Keeps the period and reporting unit the operator works on, in memory tables filled from the main
 * database. The one-row MemMain holds the year, month code, dates and chosen unit; the year,
 * period and unit lists are refilled by SQL whenever the year or period changes. Posting MemMain
 * recomputes the 2004 flag and reloads the report list when its key moved, while scrolling the
 * unit list copies the unit into MemMain and memTemp and emits unitSelected. open() must run
 * first; ChooseCurrentPeriod picks the latest period, and a user change runs SelectYear or
 * SelectPeriod, then SwitchPeriod.
 */
#include "shell/CurrentPeriod.h"

#include "platform/data/Database.h"
#include "shell/PeriodHelpers.h"
#include "shell/ReportDates.h"
#include "shell/dmMainZqTables.h"

namespace pellar {

namespace {

// Indexed by OkresTekst as quarter * 3 plus the month's place within the quarter.
const char *const kMonthNames[] = {"styczeń", "luty",     "marzec",   "kwiecień",    "maj",      "czerwiec",
                                   "lipiec",  "sierpień", "wrzesień", "październik", "listopad", "grudzień"};

// Years with an OKRESD row whose OPOTW contains B; HasOpenedPeriod reuses it to ask whether any
// exists.
const QString kRokSql =
    QStringLiteral("select distinct ROK from OKRESD where (OPOTW like '%B%') order by ROK");
// Ordered by OKRES, OKRES2, which ChooseCurrentPeriod relies on when it takes the last row.
const QString kOkresDSql = QStringLiteral(
    "select * from OKRESD where (ROK = :ROK) and (OPOTW like '%B%') order by ROK, OKRES, OKRES2");
const QString kOkresSql = QStringLiteral("select * from OKRES where (ROK = :ROK) order by ROK, OKRES");
const QString kWomObsSql =
    QStringLiteral("select w.*, g.SKROT as TBLTYPNGML from WomOBS w left join S_TYPGM g on g.GT = w.GT "
                   "where (w.ROK = :ROK) and (w.OKRES = :OKRES) order by w.WK, w.PK, w.GK, w.GT");
const QString kZqObsSql = QStringLiteral(
    "select * from ZqOBS where (ROK = :ROK) and (OKRES = :OKRES) order by WK, PK, GK, GT, ID_Zq");
// The local-government unit with identifier 10381 also sees the kinds marked "S".
const QString kKindsDueSql = QStringLiteral("select TYPSPR from ZqS_TYPOKR where OKRES = :Okres and "
                                            "(GMPW like :TypGMPW or (:SeesS = 1 and GMPW like '%S%'))");
// One row per kind and sub-period, read by CanApproveEmptyReport for PRZEKPUSTE.
const QString kKindPeriodSql =
    QStringLiteral("select * from ZqS_TYPOKR where OKRES = :okres and OKRES2 = :okres2 and TYPSPR = :typspr");
// Takes the unit's extra data whose date range holds the period's last day, bound to :DKON.
const QString kZqDopAktSql = QStringLiteral(
    "select UWAGI as ADRESATZQ, EDYCJA, URZAD, MIEJSC, ULICA, KODPOCZ, POCZTA, TELEFON, FAKS, TELFAX, "
    "KONTAKT, EMAIL, REGON, REGON_2, WK, PK, GK, GT, PRZEWRADY, PRZEWZARZ, SKARNIK from ZqDOP "
    "where ID_Zq = :ID_Zq and ID_Wom = :ID_Wom and DPOCZ <= :DKON and DKON >= :DKON");
constexpr int kUnitSeeingKindsS = 10381;

// Null for a closed or empty table, so reads before open() or with no units give QVariant()
// instead of touching a missing row.
QVariant fieldOrNull(MemTable &table, const QString &name)
{
    if (!table.isActive() || table.isEmpty())
        return {};
    return table.fieldByName(name).value();
}

// Gives the table one current row so later edit and setValue calls have a record; a row is
// appended only when the table is empty.
void openWithOneRow(MemTable &table)
{
    if (!table.isActive())
        table.open();
    if (table.isEmpty()) {
        table.append();
        table.post();
    }
    table.first();
}

// Skips edit when already editing, so several setters collect into one post.
void editRow(MemTable &table)
{
    if (!table.isEditing())
        table.edit();
}

} // namespace

// The first character, 1 to 4, names the quarter; okres2 0 gives the quarter, -200, -100 and -50
// its months. Example: "3" with -100 gives index 2 * 3 + 1 = 7, "sierpień". Any other input gives
// empty text.
QString OkresTekst(const QString &okres, int okres2)
{
    if (okres.isEmpty())
        return {};
    const QChar c = okres.at(0);
    if (c < QLatin1Char('1') || c > QLatin1Char('4'))
        return {};
    const int quarter = c.unicode() - '1';
    switch (okres2) {
    case 0:
        return QStringLiteral("kwart. ") + c;
    case -200:
        return QString::fromUtf8(kMonthNames[quarter * 3]);
    case -100:
        return QString::fromUtf8(kMonthNames[quarter * 3 + 1]);
    case -50:
        return QString::fromUtf8(kMonthNames[quarter * 3 + 2]);
    default:
        return {};
    }
}

CurrentPeriod::CurrentPeriod(MemTable &params, QObject *parent)
    : QObject(parent), m_params(params), m_memMain(QStringLiteral("MemMain")),
      m_memTemp(QStringLiteral("memTemp")), m_rok(QStringLiteral("rxqrROK")),
      m_okres(QStringLiteral("rxqrOkres")), m_okresD(QStringLiteral("rxqrOkresD")),
      m_womObs(QStringLiteral("rxqrWomObs")), m_zqObs(QStringLiteral("rxqrZqObs")),
      m_zqDopAkt(QStringLiteral("rxqrZqDopAkt"))
{
    defineFields(m_memMain, layouts::MemMain);
    defineFields(m_memTemp, layouts::MemTemp);
    defineFields(m_rok, layouts::Rok);
    defineFields(m_okres, layouts::Okres);
    // OKRESD and OKRES share the Okres layout.
    defineFields(m_okresD, layouts::Okres);
    defineFields(m_womObs, layouts::WomObs);
    defineFields(m_zqObs, layouts::ZqObs);
    defineFields(m_zqDopAkt, layouts::ZqDopAkt);

    // OkresNazwa is calculated from OKRES through PeriodName.
    m_memMain.hooks().onCalcFields = [](MemTable &t) {
        t.fieldByName(QStringLiteral("OkresNazwa"))
            .setValue(PeriodName(t.fieldByName(QStringLiteral("OKRES")).asString()));
    };
    // Each post of MemMain runs afterMemMainPost, so every period or unit change passes through
    // followMemMain.
    m_memMain.hooks().afterPost = [this](MemTable &) { afterMemMainPost(); };
    // While ReopenUnitLists refills and walks the units, m_loadingUnits mutes this hook, so
    // onZqObsRow runs once at the end rather than per row.
    m_zqObs.hooks().afterScroll = [this](MemTable &) {
        if (!m_loadingUnits)
            onZqObsRow();
    };
}

SqlQuery::FieldSource CurrentPeriod::memMainSource()
{
    // Gives a query MemMain's fields by name; an unknown field or a closed or empty table yields
    // null.
    return [this](const QString &name) -> QVariant {
        MemField field = m_memMain.findField(name);
        if (!field.isValid() || !m_memMain.isActive() || m_memMain.isEmpty())
            return {};
        if (field.type() == FieldType::String)
            return field.asString(); // an empty text binds as "", as the stored one does
        return field.value();
    };
}

void CurrentPeriod::open()
{
    openWithOneRow(m_memMain);
    openWithOneRow(m_memTemp);
    ReloadPeriodLists();
}

void CurrentPeriod::ReloadPeriodLists()
{
    if (!m_rok.isActive())
        m_rok.open();
    SqlQuery years(mainDatabase(), kRokSql);
    years.exec();
    fillFromQuery(m_rok, years);
    {
        m_rok.setReadOnly(false);
        for (m_rok.first(); !m_rok.eof(); m_rok.next()) {
            m_rok.edit();
            // RokFull is 2000 plus the two-digit ROK, e.g. "07" gives 2007.
            m_rok.fieldByName(QStringLiteral("RokFull"))
                .setValue(2000 + m_rok.fieldByName(QStringLiteral("ROK")).asString().toInt());
            m_rok.post();
        }
        m_rok.first();
    }
    // rok() reads MemMain's ROK, so the period lists follow the year already chosen, not the first
    // in the list.
    reloadOkresD(rok());
}

void CurrentPeriod::reloadOkresD(const QString &year)
{
    for (MemTable *table : {&m_okresD, &m_okres}) {
        if (!table->isActive())
            table->open();
        SqlQuery q(mainDatabase(), table == &m_okresD ? kOkresDSql : kOkresSql);
        q.setParam(QStringLiteral("ROK"), year);
        q.exec();
        fillFromQuery(*table, q);
    }
    ControlsDisabler quiet(m_okresD);
    for (m_okresD.first(); !m_okresD.eof(); m_okresD.next()) {
        m_okresD.edit();
        m_okresD.fieldByName(QStringLiteral("OkresTekst"))
            .setValue(OkresTekst(m_okresD.fieldByName(QStringLiteral("OKRES")).asString(),
                                 m_okresD.fieldByName(QStringLiteral("OKRES2")).asInteger()));
        m_okresD.post();
    }
    m_okresD.first();
    // The remembered year lets SelectPeriod, SwitchPeriod and SetCurrentPeriod skip a reload when
    // the lists already match MemMain's year.
    m_okresDYear = year;
}

bool CurrentPeriod::HasOpenedPeriod()
{
    SqlQuery q(mainDatabase(), kRokSql);
    q.exec();
    return q.next();
}

// Copies the current OKRESD row into MemMain, which must be in edit. OKRES gets the month code
// from SubPeriodToMonthCode and Okres2 goes back to 0. The OPZAM key is copied only with withKey,
// since after SelectPeriod it is already set.
void CurrentPeriod::setPeriodFromOkresDRow(bool withKey)
{
    const QString okres = m_okresD.fieldByName(QStringLiteral("OKRES")).asString();
    const int okres2 = m_okresD.fieldByName(QStringLiteral("OKRES2")).asInteger();
    m_memMain.fieldByName(QStringLiteral("OKRES")).setValue(SubPeriodToMonthCode(okres, okres2));
    m_memMain.fieldByName(QStringLiteral("Okres2")).setValue(0);
    if (withKey)
        m_memMain.fieldByName(QStringLiteral("OkresOkres2"))
            .setValue(m_okresD.fieldByName(QStringLiteral("OPZAM")).value());
    m_memMain.fieldByName(QStringLiteral("DPOCZ"))
        .setValue(m_okresD.fieldByName(QStringLiteral("DPOCZ")).value());
    m_memMain.fieldByName(QStringLiteral("DKON"))
        .setValue(m_okresD.fieldByName(QStringLiteral("DKON")).value());
}

void CurrentPeriod::ChooseCurrentPeriod()
{
    ReloadPeriodLists();
    // No year means no period has been opened yet.
    if (m_rok.isEmpty())
        return; // no period yet: start-up runs the new-period wizard
    m_rok.last();
    editRow(m_memMain);
    m_memMain.fieldByName(QStringLiteral("ROK")).setValue(m_rok.fieldByName(QStringLiteral("ROK")).value());
    // This post fires afterMemMainPost before the period is set; the second post below fires it
    // again with the full period.
    m_memMain.post();
    reloadOkresD(rok());
    if (!m_okresD.isEmpty()) {
        m_okres.last();
        m_okresD.last(); // within a quarter its months come first, the quarter last
        editRow(m_memMain);
        setPeriodFromOkresDRow(true);
        m_memMain.fieldByName(QStringLiteral("RioW")).setValue(fieldOrNull(m_params, QStringLiteral("RIOW")));
        m_memMain.post();
    }
    ReopenUnitLists();
}

void CurrentPeriod::ReopenUnitLists()
{
    // The unit the operator works on stays chosen while it is served in the period shown.
    const QVariant unit = m_zqObs.isActive() && !m_zqObs.isEmpty()
                              ? m_zqObs.fieldByName(QStringLiteral("ID_Zq")).value()
                              : fieldOrNull(m_memMain, QStringLiteral("ID_Zq"));
    // The flag is reset on both paths, so a failing query does not leave the scroll hook muted for
    // good.
    m_loadingUnits = true;
    try {
        for (MemTable *table : {&m_womObs, &m_zqObs}) {
            if (!table->isActive())
                table->open();
            SqlQuery q(mainDatabase(), table == &m_womObs ? kWomObsSql : kZqObsSql);
            q.setParam(QStringLiteral("ROK"), rok());
            q.setParam(QStringLiteral("OKRES"), okres());
            q.exec();
            fillFromQuery(*table, q);
        }
        ControlsDisabler quiet(m_zqObs);
        for (m_zqObs.first(); !m_zqObs.eof(); m_zqObs.next()) {
            m_zqObs.edit();
            // REGONPelny joins REGON and REGON_2.
            m_zqObs.fieldByName(QStringLiteral("REGONPelny"))
                .setValue(m_zqObs.fieldByName(QStringLiteral("REGON")).asString() +
                          m_zqObs.fieldByName(QStringLiteral("REGON_2")).asString());
            m_zqObs.post();
        }
        // When the earlier unit is not served in the new period, or none was chosen, the first
        // unit is taken.
        if (unit.isNull() || !m_zqObs.locate(QStringLiteral("ID_Zq"), unit))
            m_zqObs.first();
    } catch (...) {
        m_loadingUnits = false;
        throw;
    }
    m_loadingUnits = false;
    // The kinds due depend on the local-government unit's type, read anew here.
    m_kindsDueOpen = false;
    // onWomObsRow and onZqObsRow each post MemMain, so the report list key is rechecked after
    // each.
    onWomObsRow();
    onZqObsRow();
}

void CurrentPeriod::onWomObsRow()
{
    editRow(m_memMain);
    // With no WomObs row every copied field becomes null and Okres2 becomes 0.
    const bool has = m_womObs.isActive() && !m_womObs.isEmpty();
    auto copy = [&](const char *target, const char *source) {
        m_memMain.fieldByName(QLatin1String(target))
            .setValue(has ? m_womObs.fieldByName(QLatin1String(source)).value() : QVariant());
    };
    m_memMain.fieldByName(QStringLiteral("Okres2"))
        .setValue(has ? m_womObs.fieldByName(QStringLiteral("OKRES2")).asInteger() : 0);
    copy("ID_Wom", "ID_Wom");
    copy("WK", "WK");
    copy("PK", "PK");
    copy("GK", "GK");
    copy("GT", "GT");
    copy("PT", "PT");
    copy("ZWK", "ZWK");
    copy("NAZWA", "NAZWA");
    copy("TYPWom", "TYPWom");
    copy("TblTypNgmL", "TblTypNgmL");
    copy("Wojewodztwo", "WOJEWODZTWO");
    copy("Powiat", "POWIAT");
    copy("Gmina", "GMINA");
    m_memMain.post();
}

void CurrentPeriod::onZqObsRow()
{
    const QVariant idZq = fieldOrNull(m_zqObs, QStringLiteral("ID_Zq"));
    if (m_zqObs.isActive()) {
        editRow(m_memMain);
        m_memMain.fieldByName(QStringLiteral("ID_Zq")).setValue(idZq);
        m_memMain.fieldByName(QStringLiteral("REGON"))
            .setValue(fieldOrNull(m_zqObs, QStringLiteral("REGON")));
        m_memMain.fieldByName(QStringLiteral("REGON_2"))
            .setValue(fieldOrNull(m_zqObs, QStringLiteral("REGON_2")));
    }
    // Posts MemMain even when the unit list is closed, ending any edit a caller left pending.
    if (m_memMain.isEditing())
        m_memMain.post();
    MemField tempId = m_memTemp.fieldByName(QStringLiteral("ID_Zq"));
    // memTemp changes only when ID_Zq differs and memTemp is not already in edit, which leaves a
    // caller's pending edit alone.
    if (tempId.value() != idZq && !m_memTemp.isEditing()) {
        m_memTemp.edit();
        tempId.setValue(idZq);
        m_memTemp.post();
    }
    Q_EMIT unitSelected();
}

void CurrentPeriod::afterMemMainPost()
{
    // ROK is two digits compared as text: "03" gives false, "04" and later give true.
    m_year2004OrLater = rok().compare(QLatin1String("04")) >= 0;
    followMemMain();
}

void CurrentPeriod::followMemMain()
{
    // Reloads only when the list is open and the key differs, so repeated posts with the same unit
    // and period run no query.
    if (m_reports.isOpen() && !(m_reports.key() == reportKey())) {
        m_reports.setTab(m_reports.tab(), unitKind());
        m_reports.reload(mainDatabase(), reportKey());
    }
}

ReportListKey CurrentPeriod::reportKey()
{
    ReportListKey key;
    key.idZq = fieldOrNull(m_memMain, QStringLiteral("ID_Zq"));
    key.idWom = fieldOrNull(m_memMain, QStringLiteral("ID_Wom"));
    key.rok = rok();
    key.okres = okres();
    key.okres2 = m_memMain.isActive() ? m_memMain.fieldByName(QStringLiteral("Okres2")).asInteger() : 0;
    return key;
}

QString CurrentPeriod::unitKind()
{
    // The current unit's TYP_Zq, or empty when there is no unit.
    return fieldOrNull(m_zqObs, QStringLiteral("TYP_Zq")).toString();
}

void CurrentPeriod::OpenReportList()
{
    m_reports.setTab(m_reports.tab(), unitKind());
    m_reports.reload(mainDatabase(), reportKey());
}

void CurrentPeriod::SetReportTab(ReportTab tab)
{
    m_reports.setTab(tab, unitKind());
}

void CurrentPeriod::ReopenPeriodViews()
{
    ReopenUnitLists();
    // Unlike followMemMain, this reloads the open report list even when the key is unchanged.
    if (m_reports.isOpen()) {
        ControlsDisabler quiet(m_reports.table());
        m_reports.setTab(m_reports.tab(), unitKind());
        m_reports.reload(mainDatabase(), reportKey());
    }
}

// Leaves MemMain in edit with the new year; SwitchPeriod(PeriodSelector::Year) posts it.
void CurrentPeriod::SelectYear(const QString &year)
{
    editRow(m_memMain);
    m_memMain.fieldByName(QStringLiteral("ROK")).setValue(year);
    reloadOkresD(year);
}

// Leaves MemMain in edit with the new key; the dates are taken when SwitchPeriod posts. On failure
// MemMain is untouched.
bool CurrentPeriod::SelectPeriod(const QString &okresOkres2)
{
    if (m_okresDYear != rok())
        reloadOkresD(rok());
    if (!m_okresD.locate(QStringLiteral("OPZAM"), okresOkres2))
        return false;
    editRow(m_memMain);
    m_memMain.fieldByName(QStringLiteral("OkresOkres2")).setValue(okresOkres2);
    return true;
}

// A pending edit takes its dates from the current OKRESD row. A year switch then moves to the
// year's first OKRESD row and sets its key. When neither happened, nothing is reopened and false
// is returned.
bool CurrentPeriod::SwitchPeriod(PeriodSelector sender)
{
    if (m_okresDYear != rok())
        reloadOkresD(rok());
    bool changed = false;
    if (m_memMain.isEditing()) {
        if (!m_okresD.isEmpty())
            setPeriodFromOkresDRow(false);
        m_memMain.post();
        changed = true;
    }
    if (sender == PeriodSelector::Year) {
        editRow(m_memMain);
        m_okresD.first();
        if (!m_okresD.isEmpty())
            setPeriodFromOkresDRow(true);
        m_memMain.post();
        changed = true;
    }
    if (!changed)
        return false;
    ReopenUnitLists();
    Q_EMIT periodSwitched();
    return true;
}

bool CurrentPeriod::SetCurrentPeriod(const QString &year, const QString &periodCode)
{
    if (year.isEmpty() || periodCode.isEmpty())
        return false;
    if (rok() != year) {
        // a year this program has not opened is not shown
        SqlQuery q(mainDatabase(), kOkresDSql);
        q.setParam(QStringLiteral("ROK"), year);
        q.exec();
        // A year with no opened OKRESD row is refused before MemMain changes.
        if (!q.next())
            return false;
        SelectYear(year);
        SwitchPeriod(PeriodSelector::Year);
    }
    // After a year switch the first period may already be the one wanted.
    if (okres() == periodCode)
        return true;
    if (m_okresDYear != rok())
        reloadOkresD(rok());
    QString key;
    {
        ControlsDisabler quiet(m_okresD);
        // periodCode is a month code; each OKRESD row is turned into one by SubPeriodToMonthCode
        // until one matches.
        for (m_okresD.first(); !m_okresD.eof(); m_okresD.next())
            if (SubPeriodToMonthCode(m_okresD.fieldByName(QStringLiteral("OKRES")).asString(),
                                     m_okresD.fieldByName(QStringLiteral("OKRES2")).asInteger()) == periodCode) {
                key = m_okresD.fieldByName(QStringLiteral("OPZAM")).asString();
                break;
            }
    }
    if (key.isEmpty() || !SelectPeriod(key))
        return false;
    SwitchPeriod(PeriodSelector::Period);
    return true;
}

MemTable &CurrentPeriod::OpenZqDopAkt()
{
    // Each call queries again for the current unit and the period's last day, and returns the same
    // table.
    SqlQuery q(mainDatabase(), kZqDopAktSql);
    q.setParam(QStringLiteral("ID_Zq"), fieldOrNull(m_memMain, QStringLiteral("ID_Zq")));
    q.setParam(QStringLiteral("ID_Wom"), fieldOrNull(m_memMain, QStringLiteral("ID_Wom")));
    q.setParam(QStringLiteral("DKON"), PeriodLastDay(rok(), okres()));
    q.exec();
    if (!m_zqDopAkt.isActive())
        m_zqDopAkt.open();
    fillFromQuery(m_zqDopAkt, q);
    return m_zqDopAkt;
}

bool CurrentPeriod::SelectUnit(int idZq)
{
    return m_zqObs.locate(QStringLiteral("ID_Zq"), idZq); // the row rule follows the scroll
}

bool CurrentPeriod::SelectImportUnit(const QString &year, const QString &periodCode, int idZq)
{
    if (!SetCurrentPeriod(year, periodCode))
        return false;
    // Runs even when SetCurrentPeriod reopened nothing, so the unit list is fresh before the
    // three-field locate.
    ReopenUnitLists();
    return m_zqObs.locate(QStringLiteral("ROK;OKRES;ID_Zq"), {year, periodCode, idZq});
}

QString CurrentPeriod::rok() const
{
    // fieldOrNull takes a non-const table; only a read is done.
    auto &self = const_cast<CurrentPeriod &>(*this);
    return fieldOrNull(self.m_memMain, QStringLiteral("ROK")).toString();
}

QString CurrentPeriod::okres() const
{
    auto &self = const_cast<CurrentPeriod &>(*this);
    return fieldOrNull(self.m_memMain, QStringLiteral("OKRES")).toString();
}

// Loads the kind codes due in a period and records it, so IsKindDueInPeriod reuses the list while
// the period stays the same; an empty period means the current one.
bool CurrentPeriod::OpenKindsDueQuery(const QString &period)
{
    const QString code = period.isEmpty() ? okres() : period;
    const QString typWom = fieldOrNull(m_womObs, QStringLiteral("TYPWom")).toString();
    SqlQuery q(mainDatabase(), kKindsDueSql);
    q.setParam(QStringLiteral("Okres"), code);
    // The % on both sides matches any GMPW containing the type, e.g. type Z matches "GZ".
    q.setParam(QStringLiteral("TypGMPW"), QStringLiteral("%") + typWom + QStringLiteral("%"));
    q.setParam(QStringLiteral("SeesS"),
               fieldOrNull(m_params, QStringLiteral("IDWOM")).toInt() == kUnitSeeingKindsS ? 1 : 0);
    q.exec();
    m_kindsDue.clear();
    while (q.next())
        m_kindsDue << q.string(QStringLiteral("TYPSPR"));
    m_kindsDuePeriod = code;
    m_kindsDueOpen = true;
    return true;
}

bool CurrentPeriod::IsKindDueInPeriod(const QString &kind, const QString &period)
{
    if (m_year2004OrLater && kind == QLatin1String("U"))
        return false; // the lost-income application is not due from 2004 on
    const QString code = period.isEmpty() ? okres() : period;
    // Requeries only when the cache was reset or the period differs.
    if (!m_kindsDueOpen || m_kindsDuePeriod != code)
        OpenKindsDueQuery(code);
    return m_kindsDue.contains(kind);
}

bool CurrentPeriod::CanApproveEmptyReport(const QString &kind)
{
    SqlQuery q(mainDatabase(), kKindPeriodSql);
    q.setParam(QStringLiteral("okres"), okres());
    q.setParam(QStringLiteral("okres2"), m_memMain.fieldByName(QStringLiteral("Okres2")).asInteger());
    q.setParam(QStringLiteral("typspr"), kind);
    q.exec();
    // True when the kind's row for this sub-period has PRZEKPUSTE "1"; otherwise only a unit whose
    // TYPWom is "Z" may approve.
    if (q.next() && q.string(QStringLiteral("PRZEKPUSTE")) == QLatin1String("1"))
        return true;
    return fieldOrNull(m_womObs, QStringLiteral("TYPWom")).toString() == QLatin1String("Z");
}

QDateTime CurrentPeriod::DefaultReportDate(const QDateTime &now) const
{
    return DefaultReportDateOf(rok(), okres(), now);
}

QString CurrentPeriod::CheckReportDate(const QDateTime &date) const
{
    return CheckReportDateOf(rok(), okres(), date);
}

} // namespace pellar
