/*
 * Makes demo budget reports by filling the store's income or expenditure table with fixed rows,
 * recomputing chapter sums, then saving, checking and optionally approving, the way a form does.
 * asOperator installs a copy of the context, grants every right through ScopedReportRights, sets
 * the rules path and an approval runner that accepts the proposed date. A local guard clears the
 * rules path, the context source and the approval runner when the work returns or throws. fillKind
 * opens the report for the installed context and passes the store to fill. MakeDemoBudgetReports
 * makes an approved income report and then an unapproved expenditure report.
 * ApproveDemoPlannedReports gives each planned report that has no rows one generated row under its
 * own unit.
 */
#include "forms/budget/DemoBudgetReports.h"

#include "core/ReportOpen.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq_DW.h"
#include "forms/budget/ChapterSums.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Database.h"

#include <optional>

namespace pellar {

namespace {

// One budget line: classification codes as text, plus plan and execution amounts in grosze. For
// income reports the execution amount is also written to R9.
struct DemoRow
{
    const char *dzial, *rozdzial, *par, *par4;
    qint64 plan, done; // grosze: R1 and R4
};

// A small municipal social-care centre: what it collects and what it spends.
const QList<DemoRow> kIncome{
    {"852", "85203", "083", "0", 1200000, 318450}, {"852", "85203", "092", "0", 50000, 12733},
    {"852", "85203", "097", "0", 300000, 81220},   {"852", "85202", "083", "0", 4500000, 1187015},
    {"852", "85202", "092", "0", 20000, 4410},     {"852", "85219", "097", "0", 150000, 38090},
};
// Expenditure is saved without approval (see MakeDemoBudgetReports), so whatever the check lists
// stays on the report.
const QList<DemoRow> kExpenditure{
    {"852", "85203", "401", "0", 98000000, 24155310},
    {"852", "85203", "404", "0", 7800000, 0},
    {"852", "85203", "411", "0", 16900000, 4160322},
    {"852", "85203", "412", "0", 2400000, 590112},
    {"852", "85203", "421", "0", 3500000, 1210490},
    {"852", "85203", "430", "0", 6000000, 1844015},
    {"852", "85202", "401", "0", 54000000, 13290050},
    {"852", "85202", "411", "0", 9300000, 2287330},
    // A plan typed with a minus sign: the check lists it.
    {"852", "85202", "421", "0", -450000, 120040},
};

// Replaces every row of the income table (kind "D") or of the expenditure table (any other kind)
// with rows. It returns false when saving the headers or the report fails, or when the check ends
// as NotChecked. With approve, it also needs ApproveReport to succeed.
bool fill(TdtmSprawZq_DW &store, const QString &kind, const QList<DemoRow> &rows, bool approve)
{
    const bool income = kind == QLatin1String("D");
    MemTable &t = income ? store.MemD2() : store.MemW2();
    MemTable &sums = income ? store.MemD2Sum() : store.MemW2Sum();
    // Deletes from the first record until the table is empty.
    t.first();
    while (!t.isEmpty())
        t.deleteRecord();
    for (const DemoRow &r : rows) {
        t.append();
        t.fieldByName(QStringLiteral("DZIAL")).setValue(r.dzial);
        t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(r.rozdzial);
        t.fieldByName(QStringLiteral("PAR")).setValue(r.par);
        t.fieldByName(QStringLiteral("PAR4")).setValue(r.par4);
        // Every amount column of the layout is set to an empty Money first, so only R1, R4 and,
        // for income, R9 carry amounts.
        for (const QString &f :
             income ? BudgetLayout::income(true).amounts : BudgetLayout::expenditure().amounts)
            t.fieldByName(f).setValue(Money());
        t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(r.plan));
        t.fieldByName(QStringLiteral("R4")).setValue(Money::fromGrosze(r.done));
        if (income)
            t.fieldByName(QStringLiteral("R9")).setValue(Money::fromGrosze(r.done));
        t.post();
    }
    // Sums are rebuilt once, after all rows are posted, from the whole table into the matching
    // sums table.
    ChapterSums(t, sums, income ? BudgetLayout::income(true) : BudgetLayout::expenditure())
        .RecomputeAllSums(true);
    // Sets the header's AutoSum to "T" before the headers are saved.
    MemTable &h = store.MemSprawozd();
    h.edit();
    h.fieldByName(QStringLiteral("AutoSum")).setValue(QStringLiteral("T"));
    h.post();
    // Headers are saved before the current report; a failure in either stops the fill.
    if (!store.SaveReportHeaders() || !store.SaveCurrentReport(kind, approve))
        return false;
    // Only NotChecked fails here. A check that found errors still counts as success, which is how
    // the expenditure report keeps its listed errors.
    if (VerifyReportOutcome() == VerifyOutcome::NotChecked)
        return false;
    return !approve || ApproveReport();
}

// Runs `make` for the unit and period of the context, as a form opened there would: every right,
// the checking rules and an approval that takes the proposed date.
template <typename Make> bool asOperator(const ReportContext &context, const QString &rulesScript, Make make)
{
    // The source returns a copy captured here, not a reference to the caller's context.
    setReportContextSource([context] { return context; });
    ScopedReportRights everyRight([](const QString &) { return true; });
    setRuleScriptPath(rulesScript);
    // Approval is answered without a dialog: the chosen date is set to the proposed one and the
    // approval goes ahead.
    setApprovalWizardRunner([](const QString &, const QDateTime &date, QDateTime *chosen) {
        *chosen = date;
        return true;
    });
    // Reset's destructor clears the hooks when make returns or throws, so later forms do not
    // inherit this context, rules path or automatic approval.
    struct Reset
    {
        ~Reset()
        {
            setApprovalWizardRunner({});
            setRuleScriptPath({});
            setReportContextSource({});
        }
    } reset;
    return make();
}

// Fills only if the report of this kind opened for the installed context and a store exists. The
// ReportOpening object lives until fill has finished.
bool fillKind(const QString &kind, const QList<DemoRow> &rows, bool approve)
{
    ReportOpening opening;
    return opening.open(true, kind, 0) && StoreDW() && fill(*StoreDW(), kind, rows, approve);
}

} // namespace

int ApproveDemoPlannedReports(const ReportContext &context, const QString &rulesScript, int most,
                              QString *message)
{
    struct Planned
    {
        int idZq;
        QString kind;
    };
    // The query is scoped in braces, so it is finished before any report is opened or written.
    QList<Planned> planned;
    {
        SqlQuery q(mainDatabase(),
                   QStringLiteral("SELECT ID_Zq, TYPSPR FROM ZqSPRAWAKT WHERE ROK=:ROK AND OKRES=:OKRES "
                                  "AND OKRES2=:OKRES2 AND ID_Wom=:ID_Wom AND TYPSPR IN ('D', 'W') "
                                  "AND IDSPRAW IS NOT NULL "
                                  // Reports the demo filled elsewhere keep their own rows.
                                  "AND NOT EXISTS (SELECT 1 FROM ZqD2 d WHERE d.IDSPRAW = ZqSPRAWAKT.IDSPRAW) "
                                  "AND NOT EXISTS (SELECT 1 FROM ZqW2 w WHERE w.IDSPRAW = ZqSPRAWAKT.IDSPRAW) "
                                  "ORDER BY ID_Zq, TYPSPR"));
        q.setParam(QStringLiteral("ROK"), context.ROK);
        q.setParam(QStringLiteral("OKRES"), context.OKRES);
        q.setParam(QStringLiteral("OKRES2"), context.OKRES2);
        q.setParam(QStringLiteral("ID_Wom"), context.ID_Wom);
        q.exec();
        // Reading stops after most rows. With most at zero or below, nothing is filled and 0 is
        // returned.
        while (q.next() && planned.size() < most)
            planned.append({q.integer(QStringLiteral("ID_Zq")), q.string(QStringLiteral("TYPSPR"))});
    }
    int n = 0;
    for (const Planned &p : planned) {
        ++n;
        // Each report gets a distinct plan: 1,254,321 grosze for the first and 2,504,321 for the
        // second. Execution is a quarter of the plan by integer division, for example 313,580 for
        // the first.
        const qint64 amount = 1250000 * n + 4321;
        const bool income = p.kind == QLatin1String("D");
        const QList<DemoRow> rows{{"801", "80101", income ? "069" : "401", "0", amount, amount / 4}};
        // Each report runs under a copy of the context that carries its own ID_Zq.
        ReportContext unit = context;
        unit.ID_Zq = p.idZq;
        // The first failure returns -1 at once; reports approved before it are not undone here.
        if (!asOperator(unit, rulesScript, [&] { return fillKind(p.kind, rows, true); })) {
            if (message)
                *message = QStringLiteral("Nie udało się zatwierdzić sprawozdania %1 jednostki %2.")
                               .arg(ReportSymbol(p.kind))
                               .arg(p.idZq);
            return -1;
        }
    }
    return n;
}

// Both reports share one asOperator scope. Income is made first, and its failure stops before
// expenditure is tried.
bool MakeDemoBudgetReports(const ReportContext &context, const QString &rulesScript, QString *message)
{
    return asOperator(context, rulesScript, [&] {
        for (const auto &[kind, rows, approve] : {std::tuple{QStringLiteral("D"), kIncome, true},
                                                  std::tuple{QStringLiteral("W"), kExpenditure, false}}) {
            if (!fillKind(kind, rows, approve)) {
                if (message)
                    *message =
                        QStringLiteral("Nie udało się przygotować sprawozdania %1.").arg(ReportSymbol(kind));
                return false;
            }
        }
        return true;
    });
}

} // namespace pellar
