/*
 * Fills demo report versions for one unit through the report stores: public debt (PRBN, PRBZ) and
 * debt (Z, N) in year '04', period '1', and taxes (P, U) in year '03', period '4'. Each Fill
 * function allows every right for its own duration and installs a context source returning its
 * fixed context. It then acquires its store and, for each kind, opens the current version with
 * openVersion and fills it only while its table is still empty or zero, so data already there is
 * kept. The second kind is tried only after the first saved. The context source is cleared on each
 * return, including a failed acquire.
 */
#include "DebtDemo.h"

#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq_PRB.h"
#include "core/dmSprawZq_PU.h"
#include "core/dmSprawZq_ZN.h"
#include "forms/plans/DebtMatrix.h"
#include "platform/data/Money.h"

#include <QDate>

namespace pellar {

namespace {

// Loads the current version of the kind, started when the period plans it; false when the unit
// does not report the kind in the period. With begin, a planned report is begun as the main window
// begins it on opening, so the list shows it as the original version.
bool openVersion(TdtmSprawZq &store, const QString &kind, const ReportContext &c, bool begin = false)
{
    // The public-debt pair has one report per plan entry: its subtype comes from the entry.
    if (kind.startsWith(QLatin1String("PRB")) && !store.OpenPlanEntry(kind))
        return false;
    // A unit not due the kind in the context's period gets no version.
    if (!store.IsReportDue(c.key(), kind))
        return false;
    // When there are no headers, or the current one has no positive IDSPRAW, a version is created
    // and the headers are read again so the new one is among them.
    if (store.LoadReportHeaders(kind) < 1 ||
        store.MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger() <= 0) {
        if (store.CreateReportVersion(kind, c.key(), 0, true) <= 0)
            return false;
        store.LoadReportHeaders(kind);
    }
    // Only a header whose WERSJA is -1 is started, and the headers are reloaded only when starting
    // succeeds.
    if (begin && store.MemSprawozd().fieldByName(QStringLiteral("WERSJA")).asInteger() == -1 &&
        store.StartPlannedReport(kind, c.key(), store.CurrentSubtype(kind)))
        store.LoadReportHeaders(kind);
    // The last header is the one loaded, so the newest version is filled.
    store.MemSprawozd().last();
    return store.LoadCurrentReport(kind);
}

// Amounts are given in grosze, e.g. 215000000 is 2150000.00.
void set(MemTable &t, const char *field, qint64 grosze)
{
    t.fieldByName(QString::fromLatin1(field)).setValue(Money::fromGrosze(grosze));
}

// For single-row tables: the one row is appended when the table is empty, else edited; NullsToZero
// runs before post, so the amounts not given are stored as zero.
void fillRow(MemTable &t, std::initializer_list<std::pair<const char *, qint64>> amounts)
{
    if (t.isEmpty())
        t.append();
    else
        t.edit();
    for (const auto &[field, grosze] : amounts)
        set(t, field, grosze);
    NullsToZero(t);
    t.post();
}

// One row of a securities or credits list: its texts and dates, then its amounts.
void addListRow(MemTable &t, std::initializer_list<std::pair<const char *, QVariant>> values,
                std::initializer_list<std::pair<const char *, qint64>> amounts)
{
    // Always appends, so each call adds one more row to the list.
    t.append();
    for (const auto &[field, value] : values)
        t.fieldByName(QString::fromLatin1(field)).setValue(value);
    for (const auto &[field, grosze] : amounts)
        set(t, field, grosze);
    t.post();
}

// As the forms save a single-row report: the version's keys, then zeros for what was left empty.
void fillFormRow(TdtmSprawZq &store, MemTable &t, std::initializer_list<std::pair<const char *, qint64>> amounts)
{
    // The version's keys are stamped first, and edit mode is entered only if stamping did not
    // leave the row editing; empty fields are zeroed after post, unlike fillRow.
    StampReportRow(t, store.MemSprawozd());
    if (!t.isEditing())
        t.edit();
    for (const auto &[field, grosze] : amounts)
        set(t, field, grosze);
    t.post();
    ZeroEmptyFields(t);
}

ReportContext demoContext(int idWom, int idZq, const char *rok, const char *okres)
{
    ReportContext c;
    c.ID_Wom = idWom;
    c.ID_Zq = idZq;
    c.ROK = QString::fromLatin1(rok);
    c.OKRES = QString::fromLatin1(okres);
    c.OKRES2 = 0;
    c.TYPWom = QStringLiteral("G");
    c.OPERATOR = QStringLiteral("ADM");
    return c;
}

} // namespace

bool FillPublicDebtDemoReports(int idWom, int idZq)
{
    // Every right is allowed while rights lives, i.e. until the function returns.
    ScopedReportRights rights([](const QString &) { return true; });
    const ReportContext c = demoContext(idWom, idZq, "04", "1");
    // The context is captured by value, so the store sees this fixed context until the source is
    // cleared.
    setReportContextSource([c] { return c; });
    if (!AcquireStorePRB()) {
        setReportContextSource({});
        return false;
    }
    TdtmSprawZq_PRB &store = *StorePRB();
    bool ok = true;
    // Whole złoty: the pair is reported without grosze.
    if (openVersion(store, QStringLiteral("PRBN"), c, true) && IsTableZero(store.MemPRBN())) {
        fillFormRow(store, store.MemPRBN(),
                    {{"N", 215000000}, {"NKO", 215000000}, {"N4", 215000000}, {"N4KO", 215000000},
                     {"N41", 140000000}, {"N41KO", 140000000}});
        // PRBZ is tried only when this save stored the report.
        ok = store.SaveCurrentReportWithHeaders(QStringLiteral("PRBN"), false).stored();
    }
    if (ok && openVersion(store, QStringLiteral("PRBZ"), c, true) && IsTableZero(store.MemPRBZE())) {
        // E = E2 + E4: 1000000000 + 250000000 = 1250000000, and EKF equals E2KF.
        fillFormRow(store, store.MemPRBZE(),
                    {{"E", 1250000000}, {"EKO", 1250000000}, {"EKF", 300000000}, {"E2", 1000000000},
                     {"E2KO", 1000000000}, {"E2KF", 300000000}, {"E21", 700000000}, {"E4", 250000000},
                     {"E4KO", 250000000}, {"E41", 250000000}, {"E41KO", 250000000}});
        fillFormRow(store, store.MEmPRBZF(), {{"F1", 80000000}, {"F1F", 80000000}, {"F3", 80000000}});
        addListRow(store.MemPRBZP(),
                   {{"LP", 1}, {"PRI", QStringLiteral("z")}, {"PWE", QStringLiteral("PLN")},
                    {"PDE", QDate(2002, 9, 16)}, {"PDW", QDate(2009, 9, 16)}},
                   {{"PWN", 500000000}});
        addListRow(store.MEmPRBZK(),
                   {{"LP", 1}, {"KZW", QStringLiteral("EUR")}, {"KZO", QStringLiteral("z")},
                    {"KDZ", QDate(2001, 5, 10)}, {"KDS", QDate(2011, 5, 10)}},
                   {{"KZN", 300000000}, {"KZP", 1395000}});
        ok = store.SaveCurrentReportWithHeaders(QStringLiteral("PRBZ"), false).stored();
    }
    ReleaseStorePRB();
    setReportContextSource({});
    return ok;
}

bool FillTaxDemoReports(int idWom, int idZq)
{
    ScopedReportRights rights([](const QString &) { return true; });
    const ReportContext c = demoContext(idWom, idZq, "03", "4");
    setReportContextSource([c] { return c; });
    if (!AcquireStorePU()) {
        setReportContextSource({});
        return false;
    }
    TdtmSprawZq_PU &store = *StorePU();
    bool ok = true;
    // Rb-PDP: A1 is the sum of A2..A11, as its rule checks.
    if (openVersion(store, QStringLiteral("P"), c, true) && IsTableZero(store.MemP2())) {
        // A2W..A11W add up to A1WP: 98450000 + 1120480000 + 18230000 + 932100000 + 1110000 +
        // 42300000 + 12800000 + 141200000 + 99161200 + 0 = 2465831200.
        fillFormRow(store, store.MemP2(),
                    {{"A1WP", 2465831200}, {"U1", 41250000}, {"UU1P", 18320000}, {"A2W", 98450000},
                     {"A3W", 1120480000}, {"A4W", 18230000}, {"U4", 1850000}, {"UU4", 920000},
                     {"A5W", 932100000}, {"U5", 36400000}, {"UU5", 15300000}, {"A6W", 1110000},
                     {"U6", 0}, {"UU6", 100000}, {"A7W", 42300000}, {"U7", 3000000}, {"UU7", 2000000},
                     {"A8W", 12800000}, {"A9W", 141200000}, {"A10W", 99161200}, {"A11W", 0}});
        ok = store.SaveCurrentReportWithHeaders(QStringLiteral("P"), false).stored();
    }
    // Lost income: G = G1+..+G9, H = I + J, I = I1+I2+I3.
    if (ok && openVersion(store, QStringLiteral("U"), c, true) && IsTableZero(store.MemU2())) {
        // G = 812000 + 301550 + 150500 = 1264050; H = 157020 + 2300000 = 2457020.
        fillFormRow(store, store.MemU2(),
                    {{"G", 1264050}, {"G1", 812000}, {"G6", 301550}, {"G7", 150500}, {"H", 2457020},
                     {"I", 157020}, {"I1", 157020}, {"J", 2300000}});
        ok = store.SaveCurrentReportWithHeaders(QStringLiteral("U"), false).stored();
    }
    ReleaseStorePU();
    setReportContextSource({});
    return ok;
}

bool FillDebtDemoReports(int idWom, int idZq)
{
    ScopedReportRights rights([](const QString &) { return true; });
    // The same context demoContext(idWom, idZq, "04", "1") would give, built field by field.
    ReportContext c;
    c.ID_Wom = idWom;
    c.ID_Zq = idZq;
    c.ROK = QStringLiteral("04");
    c.OKRES = QStringLiteral("1");
    c.OKRES2 = 0;
    c.TYPWom = QStringLiteral("G");
    c.OPERATOR = QStringLiteral("ADM");
    setReportContextSource([c] { return c; });
    if (!AcquireStoreZN()) {
        setReportContextSource({});
        return false;
    }
    TdtmSprawZq_ZN &store = *StoreZN();
    bool ok = true;
    // Z counts as unfilled while its securities list is empty; its single-row table goes through
    // fillRow, so no keys are stamped.
    if (openVersion(store, QStringLiteral("Z"), c, true) && store.MemZ2PW().isEmpty()) {
        // Debts by title add up; the guarantees are empty at a school.
        fillRow(store.MemZ2(), {{"E", 4512000},
                                {"EKO", 4512000},
                                {"EKF", 1200000},
                                {"E2", 4000000},
                                {"E2KO", 4000000},
                                {"E21", 2500000},
                                {"E4", 512000},
                                {"E4KO", 512000},
                                {"E41", 512000},
                                {"E41KO", 512000},
                                {"E2KF", 1200000}});
        addListRow(store.MemZ2PW(),
                   {{"LP", 1}, {"PI", QStringLiteral("s")}, {"PWE", QStringLiteral("PLN")},
                    {"PDE", QDate(2003, 6, 30)}, {"PDW", QDate(2008, 6, 30)}},
                   {{"PWN", 1000000}});
        addListRow(store.MemZ2KZ(),
                   {{"LP", 1}, {"KZW", QStringLiteral("EUR")}, {"KDZ", QDate(2002, 3, 1)},
                    {"KDS", QDate(2012, 3, 1)}},
                   {{"KZN", 2500000}, {"KZO", 450}});
        ok = store.SaveCurrentReportWithHeaders(QStringLiteral("Z"), false).stored();
    }
    if (ok && openVersion(store, QStringLiteral("N"), c, true) && IsTableZero(store.MemN2())) {
        fillRow(store.MemN2(), {{"N", 1830050},
                                {"NKO", 1830050},
                                {"N4", 1830050},
                                {"N4KO", 1830050},
                                {"N41", 1230050},
                                {"N41KO", 1230050}});
        // As in the other Fill functions, the result is that of the last save attempted, or true
        // when no kind needed filling.
        ok = store.SaveCurrentReportWithHeaders(QStringLiteral("N"), false).stored();
    }
    ReleaseStoreZN();
    setReportContextSource({});
    return ok;
}

} // namespace pellar
