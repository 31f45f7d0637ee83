#include "DebtDemo.h"

#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq_ZN.h"
#include "platform/data/Money.h"

#include <QDate>

namespace pellar {

namespace {

// Loads the current version of the kind, started when the period plans it; false when the unit
// does not report the kind in the period.
bool openVersion(TdtmSprawZq &store, const QString &kind, const ReportContext &c)
{
    if (!store.IsReportDue(c.key(), kind))
        return false;
    if (store.LoadReportHeaders(kind) < 1 ||
        store.MemSprawozd().fieldByName(QStringLiteral("IDSPRAW")).asInteger() <= 0) {
        if (store.CreateReportVersion(kind, c.key(), 0, true) <= 0)
            return false;
        store.LoadReportHeaders(kind);
    }
    store.MemSprawozd().last();
    return store.LoadCurrentReport(kind);
}

void set(MemTable &t, const char *field, qint64 grosze)
{
    t.fieldByName(QString::fromLatin1(field)).setValue(Money::fromGrosze(grosze));
}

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

} // namespace

bool FillDebtDemoReports(int idWom, int idZq)
{
    ScopedReportRights rights([](const QString &) { return true; });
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
    if (openVersion(store, QStringLiteral("Z"), c) && store.MemZ2PW().isEmpty()) {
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
        MemTable &pw = store.MemZ2PW();
        pw.append();
        pw.fieldByName(QStringLiteral("LP")).setValue(1);
        pw.fieldByName(QStringLiteral("PI")).setValue(QStringLiteral("s"));
        set(pw, "PWN", 1000000);
        pw.fieldByName(QStringLiteral("PWE")).setValue(QStringLiteral("PLN"));
        pw.fieldByName(QStringLiteral("PDE")).setValue(QDate(2003, 6, 30));
        pw.fieldByName(QStringLiteral("PDW")).setValue(QDate(2008, 6, 30));
        pw.post();
        MemTable &kz = store.MemZ2KZ();
        kz.append();
        kz.fieldByName(QStringLiteral("LP")).setValue(1);
        set(kz, "KZN", 2500000);
        kz.fieldByName(QStringLiteral("KZW")).setValue(QStringLiteral("EUR"));
        set(kz, "KZO", 450);
        kz.fieldByName(QStringLiteral("KDZ")).setValue(QDate(2002, 3, 1));
        kz.fieldByName(QStringLiteral("KDS")).setValue(QDate(2012, 3, 1));
        kz.post();
        ok = store.SaveCurrentReportWithHeaders(QStringLiteral("Z"), false);
    }
    if (ok && openVersion(store, QStringLiteral("N"), c) && IsTableZero(store.MemN2())) {
        fillRow(store.MemN2(), {{"N", 1830050},
                                {"NKO", 1830050},
                                {"N4", 1830050},
                                {"N4KO", 1830050},
                                {"N41", 1230050},
                                {"N41KO", 1230050}});
        ok = store.SaveCurrentReportWithHeaders(QStringLiteral("N"), false);
    }
    ReleaseStoreZN();
    setReportContextSource({});
    return ok;
}

} // namespace pellar
