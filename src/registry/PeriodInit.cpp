/*
 * Opens a reporting period in a fixed order. First the plan-copy right is checked and the current
 * period's group memberships are copied. Next the local unit, the served units and, through the
 * report store, the report plan and the optional copies are added. Only then are the period rows
 * written, in one transaction. Each step first looks for what is already there, so running the
 * opening again after it was cut short completes it. Unit, plan and report rows are keyed by the
 * month code from SubPeriodToMonthCode with sub-period 0, while the OKRES and OKRESD rows keep the
 * quarter digit and sub-period. ReportModuleRef pairs each acquisition of the report store with
 * its release.
 */
#include "registry/PeriodInit.h"

#include "core/dmSprawZq.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "shell/PeriodHelpers.h"
#include "shell/PeriodKey.h"
#include "shell/dmMainZq.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

namespace pellar {

namespace {

// %1 is the table name: OKRES for a quarter's row, OKRESD for every period.
const QString kSelectPeriodRow = QStringLiteral(
    "SELECT OPOTW, DPOCZ, DKON FROM %1 WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2");
const QString kTakeOverPeriodRow = QStringLiteral(
    "UPDATE %1 SET OPOTW=:OPOTW, TSTAMP=:TSTAMP WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2");
const QString kInsertPeriodRow = QStringLiteral(
    "INSERT INTO %1 (ROK,OKRES,OKRES2,TYPOKRESU,TSTAMP,OTWARCIE,OPZAM,OPOTW,DPOCZ,DKON) "
    "VALUES (:ROK,:OKRES,:OKRES2,:TYPOKRESU,:TSTAMP,:OTWARCIE,:OPZAM,:OPOTW,:DPOCZ,:DKON)");

// Reads the memberships of the current period, whose key is taken from MemMain.
const QString kSelectGroupMembers = QStringLiteral(
    "SELECT * FROM ZqGrups WHERE ROK=:Rok AND OKRES=:Okres AND OKRES2=:Okres2 ORDER BY ID_GRUPY,ID_Zq");
const QString kCountGroupMember = QStringLiteral(
    "SELECT COUNT(*) FROM ZqGRUPS WHERE ID_GRUPY=:ID_GRUPY AND ID_Zq=:ID_Zq AND ROK=:ROK AND OKRES=:OKRES "
    "AND OKRES2=:OKRES2 AND ID_Wom=:ID_Wom");
const QString kInsertGroupMember = QStringLiteral(
    "INSERT INTO ZqGRUPS (ID_GRUPY,ID_Zq,ROK,OKRES,OKRES2,ID_Wom) "
    "VALUES (:ID_GRUPY,:ID_Zq,:ROK,:OKRES,:OKRES2,:ID_Wom)");

const QString kCountLocalUnitRow = QStringLiteral(
    "SELECT COUNT(*) FROM WomOBS WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 AND ID_Wom=:ID_Wom");
const QString kInsertLocalUnitRow = QStringLiteral(
    "INSERT INTO WomOBS (ROK,OKRES,OKRES2,ID_Wom,NAZWA,REGON,WK,PK,GK,GT,PT,ZWK,TYPWom,GMINAG,GMINA,POWIAT,"
    "WOJEWODZTWO) VALUES (:ROK,:OKRES,:OKRES2,:ID_Wom,:NAZWA,:REGON,:WK,:PK,:GK,:GT,:PT,:ZWK,:TYPWom,:GMINAG,"
    ":GMINA,:POWIAT,:WOJEWODZTWO)");

const QString kSelectServedIds = QStringLiteral(
    "SELECT ID_Zq FROM ZqOBS WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2");
const QString kInsertServed = QStringLiteral(
    "INSERT INTO ZqOBS (ROK,OKRES,OKRES2,ID_Wom,ID_Zq,NAZWA,REGON,REGON_2,WK,PK,GK,GT,PT,TYP_Zq) "
    "VALUES (:ROK,:OKRES,:OKRES2,:ID_Wom,:ID_Zq,:NAZWA,:REGON,:REGON_2,:WK,:PK,:GK,:GT,:PT,:TYP_Zq)");
const QString kSelectServed = QStringLiteral(
    "SELECT ID_Wom, ID_Zq, TYP_Zq FROM ZqOBS WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2 ORDER BY ID_Zq");
const QString kSelectKindsOfPeriod = QStringLiteral(
    "SELECT TYPSPR, GMPW FROM ZqS_TYPOKR WHERE OKRES=:OKRES ORDER BY TYPSPR");
const QString kSelectPointerKeys = QStringLiteral(
    "SELECT ID_Zq, ID_Wom, TYPSPR, PODTYP FROM ZqSPRAWAKT WHERE ROK=:ROK AND OKRES=:OKRES AND OKRES2=:OKRES2");
const QString kSelectUnitPointers = QStringLiteral(
    "SELECT TYPSPR, PODTYP FROM ZqSPRAWAKT WHERE ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom AND ROK=:ROK AND OKRES=:OKRES "
    "AND OKRES2=:OKRES2 ORDER BY TYPSPR, PODTYP");
// The period code is bound under the name OKRES but matched against the KWARTAL column.
const QString kCountUnitPlanEntries = QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWPLAN WHERE ID_Wom=:ID_Wom "
                                                     "AND ID_Zq=:ID_Zq AND ROK=:ROK AND KWARTAL=:OKRES AND "
                                                     "OKRES2=:OKRES2");
const QString kSelectPlanRows = QStringLiteral(
    "SELECT ID_Zq, TYPSPR, PODTYP FROM ZqSPRAWPLAN WHERE ROK=:ROK AND KWARTAL=:KWARTAL AND ID_Wom=:ID_Wom "
    "ORDER BY ID_Zq, PODTYP");

// Gives 0 when PARAMS is closed or has no row; the unit type below gives empty text in the same
// cases.
int paramsLocalUnitId()
{
    MemTable &params = dtmMainZq().rxqrParams();
    if (!params.isActive() || params.isEmpty())
        return 0;
    return params.fieldByName(QStringLiteral("IDWOM")).asInteger();
}

QString paramsLocalUnitType()
{
    MemTable &params = dtmMainZq().rxqrParams();
    if (!params.isActive() || params.isEmpty())
        return {};
    return params.fieldByName(QStringLiteral("TYPWOM")).asString();
}

// Example: "A" gives "AB", while "AB" stays "AB".
QString withB(const QString &opOtw)
{
    // A second "B" would only overflow the four characters.
    return opOtw.contains(QLatin1Char('B')) ? opOtw : opOtw + QLatin1Char('B');
}

// Appends "B" to an existing row (true) or inserts one (false when the row existed).
bool writePeriodRow(const QString &table, const QString &year, const QString &quarter, int subPeriod,
                    bool takeOver)
{
    const QSqlDatabase db = mainDatabase();
    SqlQuery row(db, kSelectPeriodRow.arg(table));
    bindPeriodKey(row, Period(year, quarter, subPeriod));
    row.exec();
    // exists decides between appending "B" to the row found and inserting a new row.
    const bool exists = row.next();
    const QDateTime now = QDateTime::currentDateTime();
    if (exists) {
        // Also when the caller expected a new row: a second insert would only fail on the key.
        const QString opOtw = withB(row.string(QStringLiteral("OPOTW")));
        SqlQuery up(db, kTakeOverPeriodRow.arg(table));
        up.setParam(QStringLiteral("OPOTW"), opOtw);
        up.setParam(QStringLiteral("TSTAMP"), now);
        bindPeriodKey(up, Period(year, quarter, subPeriod));
        up.exec();
        // false here means nothing was inserted, although the existing row was updated.
        return false;
    }
    if (takeOver)
        return false; // the row to take over is gone: nothing is written
    const QString code = SubPeriodToMonthCode(quarter, subPeriod);
    SqlQuery ins(db, kInsertPeriodRow.arg(table));
    bindPeriodKey(ins, Period(year, quarter, subPeriod));
    // K for a quarter (sub-period 0), M for a month.
    ins.setParam(QStringLiteral("TYPOKRESU"), subPeriod == 0 ? QStringLiteral("K") : QStringLiteral("M"));
    ins.setParam(QStringLiteral("TSTAMP"), now);
    ins.setParam(QStringLiteral("OTWARCIE"), now);
    // OPZAM takes the key text: quarter "2", first month gives "2200".
    ins.setParam(QStringLiteral("OPZAM"), PeriodKeyText(quarter, subPeriod));
    // A new row is marked as opened by this program only.
    ins.setParam(QStringLiteral("OPOTW"), QStringLiteral("B"));
    // The period's first and last day come from the month code, not from the quarter digit.
    ins.setParam(QStringLiteral("DPOCZ"), PeriodFirstDay(year, code));
    ins.setParam(QStringLiteral("DKON"), PeriodLastDay(year, code));
    ins.exec();
    return true;
}

// Releases the base report store however the scope ends.
class ReportModuleRef
{
public:
    // m_ok records whether the store was acquired, so the destructor releases only what was
    // acquired.
    ReportModuleRef() : m_ok(AcquireReportModule()) {}
    ~ReportModuleRef()
    {
        if (m_ok)
            ReleaseReportModule();
    }
    // Copying is deleted, so that one acquisition is never released twice.
    ReportModuleRef(const ReportModuleRef &) = delete;
    ReportModuleRef &operator=(const ReportModuleRef &) = delete;
    // Null when the acquisition failed; callers then skip the store's work.
    TdtmSprawZq *store() const { return m_ok ? ReportModule() : nullptr; }

private:
    bool m_ok;
};

struct ServedUnit
{
    int idWom = 0;
    int idZq = 0;
    QString type;
};

// Ordered by ID_Zq; read back from the table, so units inserted during this opening are included.
QList<ServedUnit> servedUnits(const QString &year, const QString &periodCode, int subPeriod)
{
    SqlQuery q(mainDatabase(), kSelectServed);
    bindPeriodKey(q, Period(year, periodCode, subPeriod));
    q.exec();
    QList<ServedUnit> units;
    while (q.next())
        units.append({q.integer(QStringLiteral("ID_Wom")), q.integer(QStringLiteral("ID_Zq")),
                      q.string(QStringLiteral("TYP_Zq"))});
    return units;
}

// Example: unit 12, local unit 3, kind "BILJ", subtype 1 give "12|3|BILJ|1". The same form is
// built from the stored rows and from the plan, so the two can be compared.
QString pointerKey(int idZq, int idWom, const QString &kind, int podtyp)
{
    return QStringLiteral("%1|%2|%3|%4").arg(idZq).arg(idWom).arg(kind).arg(podtyp);
}

// The current-version rows already in the period, so that the plan asks the store only about
// reports that are still missing (the store would leave those alone anyway).
QSet<QString> existingPointers(const QSqlDatabase &db, const QString &year, const QString &periodCode,
                               int subPeriod)
{
    SqlQuery q(db, kSelectPointerKeys);
    bindPeriodKey(q, Period(year, periodCode, subPeriod));
    q.exec();
    QSet<QString> keys;
    while (q.next())
        keys.insert(pointerKey(q.integer(QStringLiteral("ID_Zq")), q.integer(QStringLiteral("ID_Wom")),
                               q.string(QStringLiteral("TYPSPR")), q.integer(QStringLiteral("PODTYP"))));
    return keys;
}

} // namespace

// The quarter digit followed by a three-digit sub-period code: quarter "3", third month gives
// "3050"; sub-period 0 and any unlisted value give "3000".
QString PeriodKeyText(const QString &quarter, int subPeriod)
{
    switch (subPeriod) {
    case SubPeriodFirstMonth:
        return quarter + QStringLiteral("200");
    case SubPeriodSecondMonth:
        return quarter + QStringLiteral("100");
    case SubPeriodThirdMonth:
        return quarter + QStringLiteral("050");
    default:
        return quarter + QStringLiteral("000");
    }
}

bool IsKindPlannedForUnit(const QString &kind, const QString &gmpw, const QString &unitType,
                          const QString &localUnitType, int localUnitId)
{
    // A kind whose GMPW holds "R" is a group kind, and a unit of type "G" gets exactly those
    // kinds.
    const bool groupKind = gmpw.contains(QLatin1Char('R'));
    if (unitType == QLatin1String("G"))
        return groupKind;
    // The empty check matters: every text contains the empty string, so an unknown local unit type
    // would otherwise make every kind due.
    const bool dueForType = !localUnitType.isEmpty() && gmpw.contains(localUnitType);
    // Type "B" units get only BILJ, and only when it is due for the local unit's type.
    if (unitType == QLatin1String("B"))
        return kind == QLatin1String("BILJ") && dueForType;
    // Other units never get RB, debt or group kinds. They get a kind due for the local type, or
    // one marked "S" when the local unit is kLocalUnitSeeingKindsS.
    if (IsRbOrDebtKind(kind) || groupKind)
        return false;
    return dueForType || (gmpw.contains(QLatin1Char('S')) && localUnitId == kLocalUnitSeeingKindsS);
}

OpenedPeriod InitReportingPeriod(const QString &year, const QString &quarter, int subPeriod,
                                 bool copyFinancialPlans, bool copyReportList, bool takeOverExisting)
{
    // Asked for, the copies are part of the opening: without the right to make them, the period
    // is not opened at all (rather than opened without them and nothing said).
    if (copyFinancialPlans && !TdtmSprawZq::MayCopyPlans())
        throw DatabaseError(kPlanCopyNoRight, QStringLiteral("no right to copy the plans of the previous period"));
    // Runs before any other step; its inserts skip memberships already present, so a repeated
    // opening adds none twice.
    CopyGroupMembersToPeriod(year, quarter, subPeriod);

    OpenedPeriod opened;
    opened.periodCode = SubPeriodToMonthCode(quarter, subPeriod);
    bool rowExists = false;
    {
        // Scoped: a statement left open would keep the report store's connection from committing.
        SqlQuery row(mainDatabase(), kSelectPeriodRow.arg(QStringLiteral("OKRESD")));
        bindPeriodKey(row, Period(year, quarter, subPeriod));
        row.exec();
        if (row.next()) {
            rowExists = true;
            opened.DPOCZ = row.date(QStringLiteral("DPOCZ"));
            opened.DKON = row.date(QStringLiteral("DKON"));
        }
    }
    // A row of the sibling program without bounds still has the period's own.
    if (!opened.DPOCZ.isValid())
        opened.DPOCZ = PeriodFirstDay(year, opened.periodCode);
    if (!opened.DKON.isValid())
        opened.DKON = PeriodLastDay(year, opened.periodCode);
    // A new row is made only when none exists and no take-over was asked for, and only then is the
    // local unit row added.
    opened.inserted = !rowExists && !takeOverExisting;

    // The units, the plan and the copies first, each step leaving alone what is already there;
    // the period rows that mark it opened last, in one commit. A run cut short (killed, a full
    // disk) leaves the period unopened, and opening it again completes what is missing.
    if (opened.inserted)
        AddPeriodLocalUnit(year, opened.periodCode, 0, opened.DKON);
    // Runs for new and taken-over periods alike; units already served in the period are skipped.
    AddPeriodUnits(year, opened.periodCode, 0, opened.DKON, copyFinancialPlans, copyReportList);

    Transaction tx(mainDatabase());
    // The OKRES table holds quarters only, so a month's opening writes just its OKRESD row.
    if (subPeriod == 0)
        writePeriodRow(QStringLiteral("OKRES"), year, quarter, 0, takeOverExisting);
    writePeriodRow(QStringLiteral("OKRESD"), year, quarter, subPeriod, takeOverExisting);
    tx.commit();
    return opened;
}

// Does nothing without a current period in MemMain, as when the first period is opened. Each
// membership of the current period is copied to the new period under its month code and sub-period
// 0, with MemMain's ID_Wom, unless the same row is already there.
void CopyGroupMembersToPeriod(const QString &year, const QString &quarter, int subPeriod)
{
    MemTable &memMain = dtmMainZq().MemMain();
    if (!memMain.isActive() || memMain.isEmpty())
        return;
    const QString currentYear = memMain.fieldByName(QStringLiteral("ROK")).asString();
    const QString currentCode = memMain.fieldByName(QStringLiteral("OKRES")).asString();
    if (currentYear.isEmpty() || currentCode.isEmpty())
        return; // no current period yet: nothing to copy
    const int idWom = memMain.fieldByName(QStringLiteral("ID_Wom")).asInteger();
    const QString newCode = SubPeriodToMonthCode(quarter, subPeriod);
    const QSqlDatabase db = mainDatabase();

    SqlQuery members(db, kSelectGroupMembers);
    members.setParam(QStringLiteral("Rok"), currentYear);
    members.setParam(QStringLiteral("Okres"), currentCode);
    members.setParam(QStringLiteral("Okres2"), memMain.fieldByName(QStringLiteral("Okres2")).asInteger());
    members.exec();
    // All memberships are read in full before the first insert.
    QList<std::pair<int, int>> pairs;
    while (members.next())
        pairs.append({members.integer(QStringLiteral("ID_GRUPY")), members.integer(QStringLiteral("ID_Zq"))});

    for (const auto &[group, unit] : pairs) {
        SqlQuery count(db, kCountGroupMember);
        count.setParam(QStringLiteral("ID_GRUPY"), group);
        count.setParam(QStringLiteral("ID_Zq"), unit);
        bindPeriodKey(count, Period(year, newCode, 0));
        count.setParam(QStringLiteral("ID_Wom"), idWom);
        if (countOf(count) > 0)
            continue;
        SqlQuery ins(db, kInsertGroupMember);
        ins.setParam(QStringLiteral("ID_GRUPY"), group);
        ins.setParam(QStringLiteral("ID_Zq"), unit);
        bindPeriodKey(ins, Period(year, newCode, 0));
        ins.setParam(QStringLiteral("ID_Wom"), idWom);
        ins.exec();
    }
}

bool AddPeriodLocalUnit(const QString &year, const QString &periodCode, int subPeriod, const QDate &lastDay)
{
    TdtmMainZq &main = dtmMainZq();
    const int idWom = paramsLocalUnitId();
    // The dictionary entry valid on the period's last day. No entry, an entry without a name, or a
    // row already in WomOBS for the period gives false and no insert.
    MemTable &dict = main.OpenLocalUnitDictionary(idWom, lastDay, lastDay);
    if (dict.isEmpty())
        return false;
    dict.first();
    const QString name = dict.fieldByName(QStringLiteral("NAZWA")).asString();
    if (name.isEmpty())
        return false;
    const QSqlDatabase db = mainDatabase();
    SqlQuery count(db, kCountLocalUnitRow);
    bindPeriodKey(count, Period(year, periodCode, subPeriod));
    count.setParam(QStringLiteral("ID_Wom"), idWom);
    if (countOf(count) > 0)
        return false;

    SqlQuery ins(db, kInsertLocalUnitRow);
    bindPeriodKey(ins, Period(year, periodCode, subPeriod));
    ins.setParam(QStringLiteral("ID_Wom"), idWom);
    // Bound from the unit's own entry before the walk below replaces the dictionary's contents.
    for (const char *f : {"NAZWA", "REGON", "WK", "PK", "GK", "GT", "PT", "ZWK", "TYPWom", "GMINAG"})
        ins.setParam(QLatin1String(f), dict.fieldByName(QLatin1String(f)).value());
    const QString typWom = dict.fieldByName(QStringLiteral("TYPWom")).asString();
    const QChar type = typWom.isEmpty() ? QChar() : typWom.at(0);

    // Walk up the parent links: commune, then county, then voivodeship.
    auto moveToParent = [&]() {
        const int parent = dict.fieldByName(QStringLiteral("PARENT")).asInteger();
        main.OpenLocalUnitDictionary(parent > 0 ? parent : -1, lastDay, lastDay);
        dict.first();
        // Without a parent the table is emptied, so currentName gives null for every level above.
        if (parent <= 0)
            dict.emptyTable(); // no parent: the names above stay empty
    };
    auto currentName = [&]() { return dict.isEmpty() ? QVariant() : dict.fieldByName(QStringLiteral("NAZWA")).value(); };
    QVariant gmina, powiat, wojewodztwo;
    // Example: type "M" named X whose parent is Y gives no commune, county X and voivodeship Y.
    // Type "G" starts one level lower, type "W" fills only the voivodeship, and other types leave
    // all three null.
    if (type == QLatin1Char('G')) {
        gmina = name;
        moveToParent();
    }
    if (type == QLatin1Char('G') || type == QLatin1Char('M') || type == QLatin1Char('P')) {
        powiat = currentName();
        // No further walk once a level is missing, so the voivodeship stays null too.
        if (!dict.isEmpty())
            moveToParent();
    }
    if (type == QLatin1Char('G') || type == QLatin1Char('M') || type == QLatin1Char('P') || type == QLatin1Char('W'))
        wojewodztwo = currentName();
    ins.setParam(QStringLiteral("GMINA"), gmina);
    ins.setParam(QStringLiteral("POWIAT"), powiat);
    ins.setParam(QStringLiteral("WOJEWODZTWO"), wojewodztwo);
    ins.exec();
    return true;
}

// Inserts a ZqOBS row for each unit of the register, as of the last day, that is not yet served in
// the period. Then, if the report store can be acquired, it builds the report plan and makes the
// requested copies; without the store it returns after the units.
void AddPeriodUnits(const QString &year, const QString &periodCode, int subPeriod, const QDate &lastDay,
                    bool copyFinancialPlans, bool copyReportList)
{
    TdtmMainZq &main = dtmMainZq();
    const QSqlDatabase db = mainDatabase();
    // One local-government unit per database: the register is narrowed to that of PARAMS.
    MemTable &reg = main.OpenBudgetUnitHistory(paramsLocalUnitId(), 0, lastDay, lastDay);

    SqlQuery have(db, kSelectServedIds);
    bindPeriodKey(have, Period(year, periodCode, subPeriod));
    have.exec();
    QSet<int> served;
    while (have.next())
        served.insert(have.integer(QStringLiteral("ID_Zq")));

    {
        // One transaction for the rows of the period: fast, and committed before the report
        // store writes through its own connection.
        Transaction tx(db);
        SqlQuery ins(db, kInsertServed);
        for (reg.first(); !reg.eof(); reg.next()) {
            const int idZq = reg.fieldByName(QStringLiteral("ID_Zq")).asInteger();
            if (served.contains(idZq))
                continue;
            // Added to the set as it is inserted, so a unit that appears more than once in the
            // register gets only one row.
            served.insert(idZq);
            // One statement is reused for every row, with its parameters cleared each time.
            ins.clearParams();
            bindPeriodKey(ins, Period(year, periodCode, subPeriod));
            ins.setParam(QStringLiteral("ID_Wom"), reg.fieldByName(QStringLiteral("ID_Wom")).value());
            ins.setParam(QStringLiteral("ID_Zq"), idZq);
            ins.setParam(QStringLiteral("NAZWA"), reg.fieldByName(QStringLiteral("URZAD")).value());
            for (const char *f : {"REGON", "REGON_2", "WK", "PK", "GK", "GT", "PT", "TYP_Zq"})
                ins.setParam(QLatin1String(f), reg.fieldByName(QLatin1String(f)).value());
            ins.exec();
        }
        tx.commit();
    }

    ReportModuleRef ref;
    TdtmSprawZq *store = ref.store();
    if (!store)
        return;
    BuildReportPlan(year, periodCode, subPeriod, lastDay);
    // Read after the commit above, so the units just inserted are included.
    const QList<ServedUnit> units = servedUnits(year, periodCode, subPeriod);
    // Each step below in one transaction that the store's own operations join: a failure the store
    // reports undoes the step and ends the opening with an error, so that the period rows are never
    // written over a plan or a copy that did not finish.
    const QSqlDatabase reports = store->reportDatabase();
    if (copyReportList) {
        Transaction tx(reports);
        for (const ServedUnit &u : units) {
            // A unit whose plan an earlier, cut-short opening already rebuilt keeps it: rebuilt
            // again, its entries would get new subtypes beside the reports planned on the old ones.
            const PeriodKey key(u.idWom, u.idZq, year, periodCode, subPeriod);
            SqlQuery planned(reports, kCountUnitPlanEntries);
            bindPeriodKey(planned, key);
            // Counted in the report database; a unit that already has plan entries keeps them.
            if (countOf(planned) == 0)
                store->RebuildUnitPlan(key);
        }
        tx.commit();
        // The planned reports are created in a transaction of their own, after the rebuilt plans
        // are committed.
        Transaction planned(reports);
        CreatePlannedReports(year, periodCode, subPeriod, {});
        planned.commit();
    }
    if (copyFinancialPlans) {
        Transaction tx(reports);
        for (const ServedUnit &u : units) {
            SqlQuery pointers(store->reportDatabase(), kSelectUnitPointers);
            pointers.setParam(QStringLiteral("ID_Zq"), u.idZq);
            pointers.setParam(QStringLiteral("ID_Wom"), u.idWom);
            bindPeriodKey(pointers, Period(year, periodCode, subPeriod));
            pointers.exec();
            // The kinds and subtypes are read in full before the store copies each plan from the
            // previous period.
            QList<std::pair<QString, int>> kinds;
            while (pointers.next())
                kinds.append(
                    {pointers.string(QStringLiteral("TYPSPR")), pointers.integer(QStringLiteral("PODTYP"))});
            for (const auto &[kind, podtyp] : kinds)
                store->CopyPlanFromPrevious(PeriodKey(u.idWom, u.idZq, year, periodCode, subPeriod), kind, podtyp);
        }
        tx.commit();
    }
}

// Plans one report version for each served unit and each kind of the period code that
// IsKindPlannedForUnit allows, leaving out those already present. Every path returns true,
// including the one where the store cannot be acquired.
bool BuildReportPlan(const QString &year, const QString &periodCode, int subPeriod, const QDate &)
{
    ReportModuleRef ref;
    TdtmSprawZq *store = ref.store();
    if (!store)
        return true;
    const QSqlDatabase db = store->reportDatabase();
    SqlQuery kinds(db, kSelectKindsOfPeriod);
    kinds.setParam(QStringLiteral("OKRES"), periodCode);
    kinds.exec();
    QList<std::pair<QString, QString>> kindRows;
    while (kinds.next())
        kindRows.append({kinds.string(QStringLiteral("TYPSPR")), kinds.string(QStringLiteral("GMPW"))});

    const QString localType = paramsLocalUnitType();
    const int localId = paramsLocalUnitId();
    const QList<ServedUnit> units = servedUnits(year, periodCode, subPeriod);
    const QSet<QString> existing = existingPointers(db, year, periodCode, subPeriod);

    QList<TdtmSprawZq::PlannedReport> plan;
    for (const ServedUnit &u : units) {
        for (const auto &[kind, gmpw] : kindRows) {
            if (!IsKindPlannedForUnit(kind, gmpw, u.type, localType, localId))
                continue;
            // The lost-income application is due in no period from 2004 on (as the main window says).
            if (kind == QLatin1String("U") && year >= QLatin1String("04"))
                continue;
            // A subtype below 0 means no subtype is current, and the kind is then planned without
            // looking for an existing row.
            const int podtyp = store->CurrentSubtype(kind);
            if (podtyp >= 0 && existing.contains(pointerKey(u.idZq, u.idWom, kind, podtyp)))
                continue;
            plan.append({kind, u.idWom, u.idZq, -1});
        }
    }
    // The store's one transaction joins this one: a failure it reports undoes the whole plan.
    Transaction tx(db);
    // The versions are created under the period code with sub-period 0.
    store->CreatePlannedReportVersions(Period(year, periodCode, 0), plan);
    tx.commit();
    return true;
}

// Creates a report version for each ZqSPRAWPLAN row of the PARAMS local unit in the period code,
// ordered by unit and subtype, under sub-period 0. Returns true whether or not the store was
// acquired.
bool CreatePlannedReports(const QString &year, const QString &periodCode, int, const QDate &)
{
    ReportModuleRef ref;
    TdtmSprawZq *store = ref.store();
    if (!store)
        return true;
    const int idWom = paramsLocalUnitId();
    SqlQuery plan(store->reportDatabase(), kSelectPlanRows);
    plan.setParam(QStringLiteral("ROK"), year);
    plan.setParam(QStringLiteral("KWARTAL"), periodCode);
    plan.setParam(QStringLiteral("ID_Wom"), idWom);
    plan.exec();
    QList<std::tuple<int, QString, int>> rows;
    while (plan.next())
        rows.append({plan.integer(QStringLiteral("ID_Zq")), plan.string(QStringLiteral("TYPSPR")),
                     plan.integer(QStringLiteral("PODTYP"))});
    // The plan rows are all read before the first version is created.
    for (const auto &[idZq, kind, podtyp] : rows)
        store->CreateReportVersion(kind, PeriodKey(idWom, idZq, year, periodCode, 0), podtyp, true);
    return true;
}

} // namespace pellar
