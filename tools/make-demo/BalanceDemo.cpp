/*
 * Seeds the demo database with balance sheets for year '03', period '4'. It registers the group
 * unit kGroup in ZqDOP, opens the period, and then adds units 2 and 4 to the group in ZqGRUPS. It
 * grants ADM the report rights it lacks, writes the year's positions, fills each unit's BILJ
 * sheet, and sums the group's BILL sheet from them. It ends by inserting the consolidated BILPOZ
 * positions and S_BILANSMAP pairs and saving the mapping. Each step goes through need, so the
 * first failure throws and stops the remaining steps, while rows already inserted stay.
 */
#include "BalanceDemo.h"

#include "core/ReportRights.h"
#include "core/dmSprawZq_Bil.h"
#include "forms/plans/BalanceSheetData.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "registry/NewPeriod.h"
#include "registry/dmBilMapZq.h"
#include "registry/dmBilPozZq.h"
#include "shell/UserRights.h"
#include "shell/dmMainZq.h"

#include <stdexcept>

namespace pellar {

namespace {

// ID_Zq of the group unit: the same number is its ZqDOP key, the ID_GRUPY of its members and the
// unit in the BILL period key.
constexpr int kGroup = 90001;

// Returns the first column of the first row as an int, or 0 when the query gives no row, so a
// missing row and a stored 0 look the same.
int scalar(const QString &sql)
{
    SqlQuery q(mainDatabase(), sql);
    q.exec();
    return q.next() ? q.value(0).toInt() : 0;
}

// Turns a false step result into std::runtime_error carrying the step's label, which is what
// AddBalanceDemo's callers see.
void need(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// Gives the current IDSPRAW of the kind for the unit in year '03', period '4', or 0 when
// ZqSPRAWAKT has none; kind is pasted into the SQL text as it is.
int currentVersion(const char *kind, int unit)
{
    return scalar(
        QStringLiteral("SELECT IDSPRAW FROM ZqSPRAWAKT WHERE ID_Zq=%1 AND TYPSPR='%2' AND ROK='03' AND "
                       "OKRES='4'")
            .arg(unit)
            .arg(QLatin1String(kind)));
}

// A unit's sheet: amounts of a few leaves (SPOCZ, SKON) and the tree summed.
void unitSheet(TdtmSprawZq_Bil &store, int idWom, int unit,
               const QList<std::tuple<const char *, double, double>> &rows, bool approve)
{
    // The planned version has to be started first, because the next line reads its id from
    // ZqSPRAWAKT.
    need(store.StartPlannedReport(QStringLiteral("BILJ"), PeriodKey(idWom, unit, QStringLiteral("03"), QStringLiteral("4"), 0), 0),
         "BILJ");
    const int idSpraw = currentVersion("BILJ", unit);
    need(store.LoadReport(QStringLiteral("BILJ"), idSpraw), "BILJ load");
    // The kind is left at the context's default here; only the group's BILL context sets it.
    BalanceSheetContext c;
    c.IDSPRAW = idSpraw;
    c.ID_Wom = idWom;
    c.ID_Zq = unit;
    c.ROK = QStringLiteral("03");
    c.DAT_SKW = QDate(2004, 2, 20);
    TBalanceSheetData d(store, c);
    d.ReloadView();
    // Each name is looked up in the assets first and falls back to the liabilities, which must
    // hold it or need throws with the name; e.g. "I. Fundusz jednostki" is not an asset, so it is
    // edited in Pasywa.
    for (const auto &[name, spocz, skon] : rows) {
        MemTable &view =
            d.Aktywa().locate(QStringLiteral("Nazwa"), QString::fromUtf8(name)) ? d.Aktywa() : d.Pasywa();
        need(view.locate(QStringLiteral("Nazwa"), QString::fromUtf8(name)), name);
        view.edit();
        view.fieldByName(QStringLiteral("SPOCZ")).setValue(*Money::fromDouble(spocz));
        view.fieldByName(QStringLiteral("SKON")).setValue(*Money::fromDouble(skon));
        view.post();
    }
    // Parents are summed only after all leaves are edited, then StoreView writes the view back so
    // SaveReport stores the summed tree.
    d.SumTotals();
    d.StoreView();
    need(store.SaveReport(QStringLiteral("BILJ"), idSpraw, PeriodKey(idWom, unit, QStringLiteral("03"), QStringLiteral("4"), 0), false),
         "BILJ save");
    // Only sheets passed with approve are closed: unit 2's is, unit 4's stays open.
    if (approve)
        need(store.CloseReport(idSpraw), "BILJ approval");
}

} // namespace

void AddBalanceDemo()
{
    const int idWom = dtmMainZq().rxqrParams().fieldByName(QStringLiteral("IDWOM")).asInteger();
    // The group of two schools' units, in the register before the period opens.
    execSql(mainDatabase(),
            QStringLiteral("INSERT INTO ZqDOP (ID_Zq, ID_Wom, HISTORIA, URZAD, MIEJSC, TYP_Zq, EDYCJA, "
                           "DPOCZ, DKON, OPERATOR) VALUES (%1, %2, 1, 'Zespół jednostek oświatowych', "
                           "'Bolesławiec', 'G', 'T', '2000-01-01', '2080-12-31', 'ADM')")
                .arg(kGroup)
                .arg(idWom));
    OpenChosenPeriod(PeriodChoice{2003, 3}, false, false, false);
    for (int unit : {2, 4})
        execSql(mainDatabase(),
                QStringLiteral("INSERT INTO ZqGRUPS (ID_GRUPY, ID_Zq, ROK, OKRES, OKRES2, ID_Wom) VALUES "
                               "(%1, %2, '03', '4', 0, %3)")
                    .arg(kGroup)
                    .arg(unit)
                    .arg(idWom));
    // Everything below runs as ADM, so the rights checks, grants and saves apply to that user.
    ScopedActiveUser user(QStringLiteral("ADM"));
    // A right is inserted only when HasRight reports it missing, so a grant that already exists
    // gets no second row.
    for (const QString &right : {kRightModifyReports, kRightClose})
        if (!HasRight(kRightsGroup, right)) {
            SqlQuery grant(mainDatabase(),
                           QStringLiteral("INSERT INTO RIGHTS (USERID, GRUPA, OPCJA, VAL1) VALUES "
                                          "('ADM', :G, :O, 'Tak')"));
            grant.setParam(QStringLiteral("G"), kRightsGroup);
            grant.setParam(QStringLiteral("O"), right);
            grant.exec();
        }

    // The year's positions from the dictionary.
    need(AcquireBalancePositionModule(), "positions");
    // The module is released before its result is checked, so a failed write does not leave it
    // held.
    BalancePositionModule()->setFromCurrentPeriod();
    const bool positions = BalancePositionModule()->SynchronizeAndWrite();
    ReleaseBalancePositionModule();
    need(positions, "positions write");

    need(AcquireStoreBil(), "store");
    TdtmSprawZq_Bil &store = *StoreBil();
    // The fund equals the assets in both columns, so the sheet balances: 1250000.00 + 84200.00 +
    // 12500.40 = 1346700.40 and 1218400.50 + 97310.25 + 8450.10 = 1324160.85.
    unitSheet(store, idWom, 2,
              {{"1.2. Budynki, lokale i obiekty inżynierii lądowej i wodnej", 1250000.00, 1218400.50},
               {"1.3. Urządzenia techniczne i maszyny", 84200.00, 97310.25},
               {"2. Środki pieniężne na rachunkach bankowych", 12500.40, 8450.10},
               {"I. Fundusz jednostki", 1346700.40, 1324160.85}},
              true);
    // Balances the same way: 640000.00 + 3100.00 = 643100.00 and 628800.00 + 2750.35 = 631550.35.
    unitSheet(store, idWom, 4,
              {{"1.2. Budynki, lokale i obiekty inżynierii lądowej i wodnej", 640000.00, 628800.00},
               {"1. Materiały", 3100.00, 2750.35},
               {"I. Fundusz jednostki", 643100.00, 631550.35}},
              false);

    // The group's combined sheet, summed from its members.
    need(store.StartPlannedReport(QStringLiteral("BILL"), PeriodKey(idWom, kGroup, QStringLiteral("03"), QStringLiteral("4"), 0), 0),
         "BILL");
    const int combined = currentVersion("BILL", kGroup);
    need(store.LoadReport(QStringLiteral("BILL"), combined), "BILL load");
    {
        BalanceSheetContext c;
        // Set to BILL so the data object works on the combined sheet rather than a unit's own.
        c.kind = QStringLiteral("BILL");
        c.IDSPRAW = combined;
        c.ID_Wom = idWom;
        c.ID_Zq = kGroup;
        c.ROK = QStringLiteral("03");
        c.DAT_SKW = QDate(2004, 2, 25);
        TBalanceSheetData d(store, c);
        // The summed amounts are read into the view only after StartCombined, and StoreView then
        // hands them to the store for saving.
        need(d.StartCombined(true), "BILL sum");
        d.ReloadView();
        d.StoreView();
        need(store.SaveReport(QStringLiteral("BILL"), combined, PeriodKey(idWom, kGroup, QStringLiteral("03"), QStringLiteral("4"), 0), false),
             "BILL save");
    }
    ReleaseStoreBil();

    // The consolidated positions of the sibling program and a saved mapping onto them.
    const std::pair<int, const char *> consolidated[] = {
        {1, "A. Aktywa trwałe"}, {2, "B. Aktywa obrotowe"}, {3, "A. Fundusz"}};
    // Position 3 is typed 'P' and the others 'A'; KOLEJ orders them 100, 200, 300, and ID_S_BILPOZ
    // carries the id that POLE2 of the pairs below refers to.
    for (const auto &[idS, name] : consolidated)
        insertReturningKey(mainDatabase(), QStringLiteral("BILPOZ"), QStringLiteral("ID_BILPOZ"),
                           {{QStringLiteral("ID_Wom"), idWom},
                            {QStringLiteral("ROK"), QStringLiteral("03")},
                            {QStringLiteral("OKRES"), QStringLiteral("4")},
                            {QStringLiteral("OKRES2"), 0},
                            {QStringLiteral("TYP"), idS == 3 ? QStringLiteral("P") : QStringLiteral("A")},
                            {QStringLiteral("NAZWA"), QString::fromUtf8(name)},
                            {QStringLiteral("KOLEJ"), idS * 100},
                            {QStringLiteral("PARENT"), 0},
                            {QStringLiteral("TYPSPR"), QStringLiteral("BILS")},
                            {QStringLiteral("DPOCZ"), QDate(2000, 1, 1)},
                            {QStringLiteral("DKON"), QDate(2080, 12, 31)},
                            {QStringLiteral("STATUS"), QStringLiteral("B")},
                            {QStringLiteral("ID_S_BILPOZ"), idS}});
    // Default pairs by dictionary identifiers: A. -> 1, B. -> 2, the fund -> 3.
    for (const char *row : {"1, 1, 100", "18, 2, 100", "41, 3, 100"})
        execSql(mainDatabase(), QStringLiteral("INSERT INTO S_BILANSMAP (POLE1, POLE2, CZESC) VALUES (%1)")
                                    .arg(QLatin1String(row)));
    // Same pattern as the positions: set the period, load, save, and free the module before need
    // checks the result.
    CreateBalanceMappingModule();
    BalanceMappingModule()->setFromCurrentPeriod();
    BalanceMappingModule()->LoadPositions();
    const bool mapped = BalanceMappingModule()->SaveMapping();
    FreeBalanceMappingModule();
    need(mapped, "mapping");
}

} // namespace pellar
