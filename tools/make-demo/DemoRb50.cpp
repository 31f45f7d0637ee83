/*
 * Writes the Rb-50 and Rb-27ZZ of one unit for the second quarter of 2004 through the RB report
 * store. FillDemoRb50Reports installs a context source and rights that allow everything, then
 * acquires the store. For each of the two kinds it adds a plan entry carrying the budget part and
 * passes the returned PODTYP to fill(). fill() makes sure a begun report version exists and builds
 * its rows in an RB50Sums form with hand-entered chapter sums before saving. The store is released
 * before the context source is cleared.
 */
#include "DemoRb50.h"

#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/dmSprawZq_RB.h"
#include "forms/budget/RB50Sums.h"
#include "platform/data/SqlQuery.h"

namespace pellar {

namespace {

// One position row of the demo sheets; the symbol is written only for Rb-50, and a null remark
// leaves UWAGI unset.
struct DemoRow
{
    const char *symbol, *dzial, *rozdzial, *par, *par4;
    qint64 a, b; // grosze: plan and execution (Rb-27ZZ: plan and executed income)
    const char *remark;
};

// Rb-50 rows with symbol "D" or "W"; amounts are in grosze, so 18500000 becomes 185 000,00 through
// Money::fromGrosze.
const DemoRow kRb50[] = {
    {"D", "750", "75011", "201", "0", 18500000, 9250000, nullptr},
    {"D", "852", "85214", "201", "0", 420000000, 198765400, nullptr},
    {"W", "750", "75011", "401", "0", 15000000, 7500000, nullptr},
    {"W", "750", "75011", "411", "0", 3500000, 1750000, nullptr},
    {"W", "852", "85214", "311", "0", 400000000, 190000000, "Zasiłki wypłacane w terminie."},
    {"W", "852", "85214", "411", "0", 20000000, 8765400, nullptr},
};
// Rb-27ZZ rows; the empty symbol is never written because only Rb-50 sets SYMBOL.
const DemoRow kRbzz[] = {
    {"", "750", "75011", "069", "0", 120000, 65010, nullptr},
    {"", "852", "85214", "097", "0", 1500000, 640020, "Zwroty nienależnie pobranych świadczeń."},
};

// Returns false on any store failure; returns true without writing when the report already has
// rows, so a second run adds nothing.
bool fill(TdtmSprawZq_RB &store, const QString &kind, const ReportContext &c, int podtyp)
{
    if (!store.OpenPlanEntry(kind))
        return false;
    // A new version is created only when the kind has no header yet; a zero result from
    // CreateReportVersion counts as failure.
    if (store.LoadReportHeaders(kind) < 1 &&
        store.CreateReportVersion(kind, c.key(), podtyp, true) == 0)
        return false;
    // Headers are reloaded so that MemSprawozd holds the newly created version.
    if (store.LoadReportHeaders(kind) < 1)
        return false;
    MemTable &header = store.MemSprawozd();
    header.last();
    // A negative WERSJA marks a planned report that has not been begun; it is started, the headers
    // are reloaded, and the cursor moves back to the newest header.
    if (header.fieldByName(QStringLiteral("WERSJA")).asInteger() < 0) {
        if (!store.StartPlannedReport(kind, c.key(), podtyp) ||
            store.LoadReportHeaders(kind) < 1)
            return false;
        header.last();
    }
    if (!store.LoadCurrentReport(kind))
        return false;
    MemTable &rows = kind == kRb50Kind ? store.MemRB50() : store.MemRBZZ();
    if (!rows.isEmpty())
        return true; // filled by an earlier run
    RB50Sums form(kind, FourDigitYear(c.ROK));
    form.autoSum = false; // summed by hand: the officer types (here: copies) every chapter's sums
    const bool rb50 = kind == kRb50Kind;
    const DemoRow *first = rb50 ? std::begin(kRb50) : std::begin(kRbzz);
    const DemoRow *last = rb50 ? std::end(kRb50) : std::end(kRbzz);
    MemTable &pos = form.Pos();
    for (const DemoRow *r = first; r != last; ++r) {
        pos.append();
        if (rb50) {
            pos.fieldByName(QStringLiteral("SYMBOL")).setValue(QString::fromLatin1(r->symbol));
            pos.fieldByName(QStringLiteral("KODN")).setValue(QStringLiteral("G"));
        }
        pos.fieldByName(QStringLiteral("STATUS")).setValue(QStringLiteral("0"));
        pos.fieldByName(QStringLiteral("DZIAL")).setValue(QString::fromLatin1(r->dzial));
        pos.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QString::fromLatin1(r->rozdzial));
        pos.fieldByName(QStringLiteral("PAR")).setValue(QString::fromLatin1(r->par));
        pos.fieldByName(QStringLiteral("PAR4")).setValue(QString::fromLatin1(r->par4));
        // Every amount column is reset to a default Money first, so only the two demo amounts are
        // set explicitly.
        for (const QString &a : form.amountFields())
            pos.fieldByName(a).setValue(Money());
        pos.fieldByName(form.amountFields()[0]).setValue(Money::fromGrosze(r->a));
        // The plan always goes in the first amount field; the second value goes in field 1 for
        // Rb-50 and field 2 for Rb-27ZZ.
        pos.fieldByName(form.amountFields()[rb50 ? 1 : 2]).setValue(Money::fromGrosze(r->b));
        if (r->remark)
            pos.fieldByName(QStringLiteral("UWAGI")).setValue(QString::fromUtf8(r->remark));
        pos.post();
    }
    // RecalcAllChapters computes the sums into the A-prefixed fields. The loop copies APAR and
    // each A-field into the fields an officer would type, so the entered sums equal the computed
    // ones. The master link is off while the loop runs, so it is not narrowed by the current
    // position row.
    form.RecalcAllChapters();
    MemTable &sums = form.Sums();
    sums.setMasterLinkActive(false);
    for (sums.first(); !sums.eof(); sums.next()) {
        sums.edit();
        sums.fieldByName(QStringLiteral("PAR")).setValue(sums.fieldByName(QStringLiteral("APAR")).value());
        for (const QString &a : form.amountFields())
            sums.fieldByName(a).setValue(sums.fieldByName(QStringLiteral("A") + a).asMoney());
        sums.post();
    }
    sums.setMasterLinkActive(true);
    // The form's rows go into the store's table. AutoSum "N" in the header matches autoSum being
    // false.
    form.SaveToStore(rows);
    header.edit();
    header.fieldByName(QStringLiteral("AutoSum")).setValue(QStringLiteral("N"));
    header.fieldByName(QStringLiteral("UWAGI")).setValue(QStringLiteral("Dane według stanu ksiąg na koniec kwartału."));
    header.post();
    return store.SaveCurrentReportWithHeaders(kind, false).stored();
}

// INSERT…SELECT adds a row only when S_CZESCIB has the part code. The entry's PODTYP is then read
// back as the largest for the period and kind. MAX over no rows gives NULL, which toInt turns into
// 0, and the caller treats 0 as failure.
int addPlanEntry(const QString &kind, const ReportContext &c, const QString &part)
{
    SqlQuery q(CurrentReportStore()->reportDatabase(),
               QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq, ID_Wom, ROK, KWARTAL, OKRES2, TYPSPR, VAL1, VAL3) "
                              "SELECT :ID_Zq, :ID_Wom, :ROK, :KWARTAL, :OKRES2, :TYPSPR, CZESCBUDZET, "
                              "CAST(CZB_ID AS VARCHAR(10)) FROM S_CZESCIB WHERE CZESCBUDZET = :PART"));
    q.setParam(QStringLiteral("ID_Zq"), c.ID_Zq);
    q.setParam(QStringLiteral("ID_Wom"), c.ID_Wom);
    q.setParam(QStringLiteral("ROK"), c.ROK);
    q.setParam(QStringLiteral("KWARTAL"), c.OKRES);
    q.setParam(QStringLiteral("OKRES2"), c.OKRES2);
    q.setParam(QStringLiteral("TYPSPR"), kind);
    q.setParam(QStringLiteral("PART"), part);
    q.exec();
    SqlQuery id(CurrentReportStore()->reportDatabase(),
                QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN WHERE ID_Zq = :ID_Zq AND ID_Wom = :ID_Wom AND "
                               "ROK = :ROK AND KWARTAL = :KWARTAL AND TYPSPR = :TYPSPR"));
    id.setParam(QStringLiteral("ID_Zq"), c.ID_Zq);
    id.setParam(QStringLiteral("ID_Wom"), c.ID_Wom);
    id.setParam(QStringLiteral("ROK"), c.ROK);
    id.setParam(QStringLiteral("KWARTAL"), c.OKRES);
    id.setParam(QStringLiteral("TYPSPR"), kind);
    id.exec();
    return id.next() ? id.value(0).toInt() : 0;
}

} // namespace

bool FillDemoRb50Reports(int idWom, int idZq, const QString &voivodeshipCode)
{
    // Every rights check passes for as long as this object is in scope.
    ScopedReportRights rights([](const QString &) { return true; });
    ReportContext c;
    c.ID_Wom = idWom;
    c.ID_Zq = idZq;
    c.ROK = QStringLiteral("04");
    c.OKRES = QStringLiteral("2");
    c.OKRES2 = 0;
    c.TYPWom = QStringLiteral("G");
    c.OPERATOR = QStringLiteral("ADM");
    // The lambda holds its own copy of the context for the store to read.
    setReportContextSource([c] { return c; });
    bool ok = AcquireStoreRB();
    if (ok) {
        const QString part = QStringLiteral("85/") + voivodeshipCode;
        for (const QString &kind : {kRb50Kind, kRbzzKind}) {
            const int podtyp = addPlanEntry(kind, c, part);
            // After a failure, fill is skipped through short-circuiting, but addPlanEntry still
            // runs for the remaining kind.
            ok = ok && podtyp > 0 && fill(*StoreRB(), kind, c, podtyp);
        }
        ReleaseStoreRB();
    }
    setReportContextSource({});
    return ok;
}

} // namespace pellar
