/*
 * Creates demo plan reports the way the form would. For each report it inserts a plan entry,
 * creates and loads a report version through the RB store, splits its rows into sheets, fills the
 * amounts, computes the totals, joins the sheets back and saves. makeReports installs a fixed
 * report context and rights that allow everything for the run. It removes both and releases the
 * store on every exit. Amounts are kept as grosze and turned into Money when entered.
 */
#include "forms/plans/RbPlanDemo.h"

#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/dmSprawZq_RB.h"
#include "forms/plans/RbPlanSections.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"

namespace pellar {

namespace {

// One amount line. table names the sheet table, KOD and PAR locate a fixed row, and PAR4 is
// written only for detail rows. r1 and r4 are grosze, so 4500000 is 45 000,00.
struct DemoRow
{
    const char *table;
    const char *kod;
    const char *par;
    const char *par4;
    qint64 r1, r4;
};

// val1, dzial and rozdzial go into the plan entry and are passed again as the keys of the totals.
struct DemoReport
{
    const char *kind;
    const char *val1, *dzial, *rozdzial;
    QList<DemoRow> rows;
};

const QList<DemoReport> &demoReports()
{
    static const QList<DemoReport> reports{
        {"RB30",
         "1",
         "801",
         "80104",
         {{"TblA", "G", "083", "0", 4500000, 1180000},
          {"TblA", "G", "092", "0", 20000, 4350},
          {"TblA1", "K", "100", "", 150000, 150000},
          {"TblB", "M", "401", "0", 2800000, 690000},
          {"TblB", "M", "421", "0", 900000, 310000},
          {"TblB", "M", "430", "0", 700000, 150000},
          {"TblC", "W", "010", "", 120000, 260000},
          {"TblC", "W", "020", "", 30000, 18000},
          {"TblC", "W", "050", "", 90000, 110000}}},
        {"RB31",
         "2",
         "852",
         "85203",
         {{"TblA", "G", "083", "0", 1200000, 310000},
          {"TblB", "M", "421", "0", 800000, 190000},
          {"TblB", "M", "430", "0", 250000, 60000},
          {"TblE", "W", "010", "", 40000, 52000}}},
        {"RB32",
         "3",
         "801",
         "80101",
         {{"TblA", "G", "097", "0", 60000, 18250},
          {"TblA1", "K", "110", "", 5000, 5000},
          {"TblB", "M", "421", "0", 45000, 12000},
          {"TblB1", "P", "120", "", 2000, 1500},
          {"TblC", "W", "020", "", 1000, 800}}},
        {"RB33",
         "4",
         "900",
         "90011",
         {{"TblA", "G", "069", "0", 300000, 84000},
          {"TblA1", "K", "100", "", 20000, 20000},
          {"TblB", "M", "430", "0", 280000, 61000},
          {"TblB1", "P", "130", "", 7000, 0},
          {"TblC", "W", "010", "", 15000, 43000},
          {"TblC", "W", "040", "", 2000, 1000}}},
    };
    return reports;
}

// A fixed row must already exist in the sheet and is found by KOD and PAR. A demo line with no
// such row is skipped silently. On a detail table each line appends a new row instead.
void setAmounts(RbPlanSections &s, const DemoRow &row)
{
    MemTable &t = *s.table(QString::fromLatin1(row.table));
    const bool detail = s.isDetail(&t);
    bool found = false;
    if (!detail) {
        // The loop stops with the cursor on the match, which is what makes edit() change that row.
        for (t.first(); !t.eof(); t.next()) {
            if (t.fieldByName(QStringLiteral("KOD")).asString() == QLatin1String(row.kod) &&
                t.fieldByName(QStringLiteral("PAR")).asString() == QLatin1String(row.par)) {
                found = true;
                break;
            }
        }
        if (!found)
            return;
        t.edit();
    } else {
        t.append();
        t.fieldByName(QStringLiteral("PAR")).setValue(QString::fromLatin1(row.par));
        t.fieldByName(QStringLiteral("PAR4")).setValue(QString::fromLatin1(row.par4));
    }
    t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(row.r1));
    t.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(row.r4));
    t.post();
}

// One report with a plan entry of its own, entered as the form enters it; false with the reason.
bool makeReport(TdtmSprawZq_RB &store, const DemoReport &r, int idWom, int idZq, const QString &rok,
                const QString &okres, bool begin, QString *why)
{
    const QString kind = QString::fromLatin1(r.kind);
    // Each report gets its own plan entry, with OKRES2 0 and TYPSPR set to the kind, before the
    // store opens it.
    SqlQuery plan(mainDatabase(),
                  QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,"
                                 "DZIAL,ROZDZIAL,VAL1) VALUES (:ZQ,:WOM,:ROK,:OKRES,0,:KIND,"
                                 ":DZIAL,:ROZDZIAL,:VAL1)"));
    plan.setParam(QStringLiteral("ZQ"), idZq);
    plan.setParam(QStringLiteral("WOM"), idWom);
    plan.setParam(QStringLiteral("ROK"), rok);
    plan.setParam(QStringLiteral("OKRES"), okres);
    plan.setParam(QStringLiteral("KIND"), kind);
    plan.setParam(QStringLiteral("DZIAL"), QString::fromLatin1(r.dzial));
    plan.setParam(QStringLiteral("ROZDZIAL"), QString::fromLatin1(r.rozdzial));
    plan.setParam(QStringLiteral("VAL1"), QString::fromLatin1(r.val1));
    plan.exec();
    // A failure here returns false without setting why.
    if (!store.OpenPlanEntry(kind))
        return false;
    const int subtype = store.CurrentSubtype(kind);
    const PeriodKey key(idWom, idZq, Period(rok, okres, 0));
    // A result of 0 means no version was created, and that is checked below together with loading.
    const int created = store.CreateReportVersion(kind, key, subtype, true);
    // Begun as the main window begins a planned report on opening: the original version.
    if (created != 0 && begin)
        store.StartPlannedReport(kind, key, subtype);
    // The error text is taken from the store only on this path. Later failures leave why as it
    // was.
    if (created == 0 || store.LoadReportHeaders(kind) < 1 || !store.LoadCurrentReport(kind)) {
        if (why)
            *why = store.lastErrorText();
        return false;
    }
    // RbPlanMemberOf returns a member for each of the four demo kinds, so this dereference holds
    // for these tables.
    RbPlanSections sections(*RbPlanMemberOf(kind), true);
    MemTable &rows = *store.SourceOfKind(kind);
    sections.load(rows, okres, true);
    sections.duplicateMode = 0;
    for (const DemoRow &row : r.rows)
        setAmounts(sections, row);
    QStringList sheets;
    // Passing every sheet name lets computeTotals fill the computed rows of all sheets, for
    // example W070 of RB30.
    for (const RbSheet &s : sections.member().sheets)
        sheets << s.name;
    sections.computeTotals(
        {QString::fromLatin1(r.val1), QString::fromLatin1(r.dzial), QString::fromLatin1(r.rozdzial)}, okres,
        sheets);
    // The sheets are joined back into the source rows before saving, so the save stores the filled
    // amounts.
    sections.join(rows);
    const bool saved = store.SaveCurrentReport(kind, false).stored();
    // The header row is marked AUTOSUM='T' and NODATA='N' whether or not the save succeeded. It is
    // found by the IDSPRAW of the store's current header.
    SqlQuery header(mainDatabase(),
                    QStringLiteral("UPDATE ZqSPRAWOZD SET AUTOSUM='T', NODATA='N' WHERE IDSPRAW=:ID"));
    header.setParam(QStringLiteral("ID"), store.MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger());
    header.exec();
    return saved;
}

int makeReports(const QList<DemoReport> &reports, int idWom, int idZq, const QString &typWom, const QString &rok,
                const QString &okres, bool begin, QString *why)
{
    ReportContext c;
    c.ID_Zq = idZq;
    c.ID_Wom = idWom;
    c.ROK = rok;
    c.OKRES = okres;
    c.TYPWom = typWom;
    c.OPERATOR = QStringLiteral("ADM");
    // The context is copied into the lambda, so the source stays valid while this function runs.
    setReportContextSource([c] { return c; });
    ScopedReportRights rights([](const QString &) { return true; });
    // The destructor runs on every return, including the -1 path. It releases the RB store until
    // StoreRB() is null, then clears the context source.
    struct Restore
    {
        ~Restore()
        {
            while (StoreRB())
                ReleaseStoreRB();
            setReportContextSource({});
        }
    } restore;
    // -1 means nothing was attempted, as opposed to a count of 0 made.
    if (!AcquireStoreRB()) {
        if (why)
            *why = QStringLiteral("Brak dostępu do modułu sprawozdań.");
        return -1;
    }
    TdtmSprawZq_RB &store = *StoreRB();
    int made = 0;
    // A failed report does not stop the rest. why keeps the reason of the last failure that set
    // it.
    for (const DemoReport &r : reports)
        if (makeReport(store, r, idWom, idZq, rok, okres, begin, why))
            ++made;
    return made;
}

} // namespace

// The quarter comes from the caller, and each report is begun as the original version.
int MakeDemoPlanReports(int idWom, int idZq, const QString &typWom, const QString &rok, const QString &okres,
                        QString *why)
{
    return makeReports(demoReports(), idWom, idZq, typWom, rok, okres, true, why);
}

int MakeDemoYearEndRb31(int idWom, int idZq, const QString &typWom, const QString &rok, QString *why)
{
    // A year's closing: the result settled (C, S 100 and R 200 computed) and the supplementary data (F).
    static const QList<DemoReport> reports{
        {"RB31",
         "2",
         "852",
         "85203",
         {{"TblA", "G", "083", "", 115000000, 118240000},
          {"TblA1", "K", "100", "", 2000000, 2000000},
          {"TblB", "M", "421", "0", 70000000, 71230000},
          {"TblB", "M", "430", "0", 38000000, 39150000},
          {"TblB1", "P", "100", "", 1000000, 1000000},
          {"TblC", "Q", "110", "", 1520000, 1683400},
          {"TblC", "R", "210", "", 3240000, 3588300},
          {"TblC", "R", "100", "", 3240000, 3588300},
          {"TblD", "T", "100", "", 3240000, 3588300},
          {"TblD", "T", "120", "", 3240000, 3588300},
          {"TblE", "W", "010", "", 4000000, 5200000},
          {"TblE", "W", "020", "", 1800000, 2150000},
          {"TblE", "W", "040", "", 2500000, 2730000},
          {"TblF", "Z", "100", "", 1410000, 1683400},
          {"TblF", "Z", "101", "", 3010000, 3588300}}},
    };
    // The quarter is fixed at "4", because sheet C of RB31 is editable only then and its S and
    // R200 formulas apply only then.
    return makeReports(reports, idWom, idZq, typWom, rok, QStringLiteral("4"), true, why);
}

} // namespace pellar
