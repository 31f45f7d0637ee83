/*
 * Opens a report form and gives back what the opening took. OpenReport acquires the input module,
 * the kind's family store, the print module and the validation module, in that order. Each step is
 * recorded in a ReportModules record, so ReleaseReportModules returns exactly those modules in
 * reverse order. It then settles the plan subtype for RB and debt kinds and loads the unit's
 * headers. An existing version is read; otherwise startReport asks whether to start one.
 * storeOpsOf maps each kind to its store's acquire and release pair. OpenReportForm wraps all this
 * with the modify right, an hourglass, the part-name switch and the form callback.
 */
#include "core/ReportOpen.h"

#include "core/DataModule1Zq.h"
#include "core/InpZq.h"
#include "core/ReportContext.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq.h"
#include "core/dmSprawZqRows.h"
#include "core/dmSprawZq_Bil.h"
#include "core/dmSprawZq_DW.h"
#include "core/dmSprawZq_PRB.h"
#include "core/dmSprawZq_PU.h"
#include "core/dmSprawZq_RB.h"
#include "core/dmSprawZq_ZN.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "shell/PeriodHelpers.h"
#include "shell/ReportDates.h"

#include <optional>

namespace pellar {

namespace {

// A function-local static, so the chooser exists on first use whatever the static initialisation
// order. setPlanEntryChooser replaces it and ChooseSubtype calls it.
PlanEntryChooser &planEntryChooser()
{
    static PlanEntryChooser chooser;
    return chooser;
}

// The acquire and release entry points of one family store. AcquireStoreOfKind and
// ReleaseStoreOfKind pass their results straight out.
struct StoreOps
{
    bool (*acquire)();
    bool (*release)();
};

// The tests run in order: D/W, Z/N, RB kinds, debt kinds, P/U, then the two balances. RB is tested
// before debt, so a kind both predicates accepted would get the RB store. A kind that matches none
// has no store, and the wrappers return false without calling anything.
std::optional<StoreOps> storeOpsOf(const QString &kind)
{
    if (kind == QLatin1String("D") || kind == QLatin1String("W"))
        return StoreOps{&AcquireStoreDW, &ReleaseStoreDW};
    if (kind == QLatin1String("Z") || kind == QLatin1String("N"))
        return StoreOps{&AcquireStoreZN, &ReleaseStoreZN};
    if (IsRbKind(kind))
        return StoreOps{&AcquireStoreRB, &ReleaseStoreRB};
    if (IsDebtKind(kind))
        return StoreOps{&AcquireStorePRB, &ReleaseStorePRB};
    if (kind == QLatin1String("P") || kind == QLatin1String("U"))
        return StoreOps{&AcquireStorePU, &ReleaseStorePU};
    if (kind == QLatin1String("BILJ") || kind == QLatin1String("BILL"))
        return StoreOps{&AcquireStoreBil, &ReleaseStoreBil};
    return std::nullopt;
}

// Every stop in the opening path goes through this exception. ReportOpening::open and the
// start-anew callback catch it and turn it into false.
[[noreturn]] void stop()
{
    throw OperationAborted();
}

// Reads a field of the current header row as text. Every caller here first makes sure the header
// has a row.
QString headerText(TdtmSprawZq &store, const char *field)
{
    return store.MemSprawozd().fieldByName(QString::fromLatin1(field)).asString();
}

} // namespace

// The chooser is moved in. With an empty chooser, ChooseSubtype returns false even when the plan
// has rows.
void setPlanEntryChooser(PlanEntryChooser chooser)
{
    planEntryChooser() = std::move(chooser);
}

// Returned by reference so that callers can both set it and clear it. startReport sets it when a
// BILL report is started.
bool &SumMembersPending()
{
    static bool pending = false;
    return pending;
}

bool KindHasStore(const QString &kind)
{
    return storeOpsOf(kind).has_value();
}

// Returns false both for a kind without a store and for a failed acquire. OpenReport calls
// KindHasStore first to tell these two cases apart.
bool AcquireStoreOfKind(const QString &kind)
{
    const auto ops = storeOpsOf(kind);
    return ops && ops->acquire();
}

bool ReleaseStoreOfKind(const QString &kind)
{
    const auto ops = storeOpsOf(kind);
    return ops && ops->release();
}

// Examples: D gives MemD2, RB30 gives MemRB30, and PRBZ gives MemPRBZE rather than MemPRBZ. An
// empty kind gives an empty name, which FindStoreMemTable turns into nullptr.
QString KindDataTableName(const QString &kind)
{
    if (kind.isEmpty())
        return {};
    if (kind == QLatin1String("PRBZ"))
        return QStringLiteral("MemPRBZE");
    return kind.size() == 1 ? QStringLiteral("Mem") + kind + QLatin1Char('2') : QStringLiteral("Mem") + kind;
}

// Only two store shapes are searched. The D/W store is searched by its four fixed tables, with a
// case-insensitive name match. A rows store is searched through memTable, whose MemTableError for
// an unknown name becomes nullptr. Any other store, or an empty name, yields nullptr.
MemTable *FindStoreMemTable(const QString &name)
{
    TdtmSprawZq *store = CurrentReportStore();
    if (!store || name.isEmpty())
        return nullptr;
    if (auto *dw = qobject_cast<TdtmSprawZq_DW *>(store)) {
        for (MemTable *t : {&dw->MemD2(), &dw->MemD2Sum(), &dw->MemW2(), &dw->MemW2Sum()}) {
            if (t->name().compare(name, Qt::CaseInsensitive) == 0)
                return t;
        }
        return nullptr;
    }
    if (auto *rows = qobject_cast<TdtmSprawZqRows *>(store)) {
        try {
            return &rows->memTable(name);
        } catch (const MemTableError &) {
            return nullptr;
        }
    }
    return nullptr;
}

// An empty kind is taken from the current header's TYPSPR. With no active header, or a header
// without rows, there is nothing to take, so the result is nullptr.
MemTable *FindKindMemTable(const QString &kind)
{
    QString k = kind;
    if (k.isEmpty()) {
        TdtmSprawZq *store = CurrentReportStore();
        if (!store || !store->MemSprawozd().isActive() || store->MemSprawozd().isEmpty())
            return nullptr;
        k = headerText(*store, "TYPSPR");
    }
    return FindStoreMemTable(KindDataTableName(k));
}

void OpenReportDictionaries(const QString &kind)
{
    // The kind is upper-cased before the test, so lower-case d, w or rb… qualify as well. Only D,
    // W and kinds starting with RB open the views.
    const QString k = kind.toUpper();
    TdtmSprawZq *store = CurrentReportStore();
    if (!store || !(k == QLatin1String("D") || k == QLatin1String("W") || k.startsWith(QLatin1String("RB"))))
        return;
    // RB3 kinds pass unit type S to both paragraph views; every other qualifying kind passes an
    // empty unit type.
    const QString unitType = k.startsWith(QLatin1String("RB3")) ? QStringLiteral("S") : QString();
    store->OpenDivisions();
    store->OpenChapters(k);
    store->OpenIncomeParagraphs(unitType);
    store->OpenExpenditureParagraphs(unitType);
    store->OpenExpenditureParagraphDigits();
    store->OpenIncomeParagraphDigits();
}

bool ChooseSubtype(const QString &kind)
{
    TdtmSprawZq *store = CurrentReportStore();
    // A missing store, a failed open and an empty plan all show the same no-plan message. A plan
    // with rows but no installed chooser returns false silently.
    if (!store || !store->OpenPlanEntry(kind) || store->rxqrZqSprawPlan().isEmpty()) {
        showError(kNoPlanOfReports, QStringLiteral("open.noPlan"));
        return false;
    }
    return planEntryChooser() && planEntryChooser()(kind);
}

// The validation module is created before any binding. Each bind passes FindStoreMemTable's result
// directly, so a table absent from the current store binds nullptr. A kind that matches no branch
// binds nothing and still returns true.
bool BindValidationSources(const QString &kind)
{
    if (!CreateValidationModule())
        return false;
    TDataModule1Zq *v = DataModule1Zq();
    auto bind = [v](const char *source, const char *table) {
        v->setDataSource(QString::fromLatin1(source), FindStoreMemTable(QString::fromLatin1(table)));
    };
    if (kind == QLatin1String("D") || kind == QLatin1String("W")) {
        bind("D2", "MemD2");
        bind("W2", "MemW2");
    } else if (kind == QLatin1String("Z") || kind == QLatin1String("N")) {
        bind("Z2", "MemZ2");
        bind("N2", "MemN2");
    } else if (IsRbKind(kind)) {
        bind("Rb30", "MemRB30");
        bind("Rb31", "MemRB31");
        bind("Rb32", "MemRB32");
        bind("Rb33", "MemRB33");
    } else if (IsDebtKind(kind)) {
        bind("PRBN", "MemPRBN");
    } else if (kind == QLatin1String("P") || kind == QLatin1String("U")) {
        bind("P2", "MemP2");
        bind("U2", "MemU2");
    }
    return true;
}

// Leaves the table with one posted current row whose writable Float and Money nulls are zero. A
// closed table is opened, and a pending edit is posted so that append or edit starts from a
// browsing state. An empty table gets an appended row; otherwise the current row is edited.
// Read-only fields keep their null.
void EnsureDataRow(MemTable &table)
{
    if (!table.isActive())
        table.open();
    if (table.isEditing())
        table.post();
    if (table.isEmpty())
        table.append();
    else
        table.edit();
    for (int i = 0; i < table.fieldCount(); ++i) {
        MemField f = table.field(i);
        if ((f.type() == FieldType::Float || f.type() == FieldType::Money) && f.isNull() && !f.def().readOnly)
            f.setValue(f.type() == FieldType::Money ? QVariant::fromValue(Money()) : QVariant(0.0));
    }
    table.post();
}

namespace {
// A report with only its planned entry (or no header at all): started, as the operator agrees,
// and read. Every stop throws OperationAborted after its message.
void startReport(TdtmSprawZq *store, MemTable *data, const QString &kind, bool mayModify);
} // namespace

void OpenReport(bool mayModify, const QString &kind, int subtype, ReportModules &acquired)
{
    // Each flag is set right after its module succeeds. A stop thrown midway therefore leaves the
    // record naming exactly what the caller must release. A kind without a store skips that step
    // and leaves store false.
    acquired.kind = kind;
    if (!CreateInputModule())
        stop();
    acquired.input = true;
    if (KindHasStore(kind)) {
        if (!AcquireStoreOfKind(kind))
            stop();
        acquired.store = true;
    }
    if (!CreatePrintModule())
        stop();
    acquired.print = true;
    if (!BindValidationSources(kind))
        stop();
    acquired.validation = true;

    MemTable *data = FindKindDataSet(kind);
    TdtmSprawZq *store = CurrentReportStore();
    // With no data table or no store, the opening ends quietly: nothing is loaded and the modules
    // stay held.
    if (!data || !store)
        return;
    // The load refills the table; a pending edit of an earlier opening is dropped.
    if (data->isEditing())
        data->cancel();

    // A positive subtype must exist in the plan as the pair TYPSPR, PODTYP, and becomes the
    // current plan row. Zero or less lets the operator choose through ChooseSubtype.
    if (IsRbOrDebtKind(kind)) {
        if (subtype > 0) {
            store->OpenPlanEntry(kind);
            if (!store->rxqrZqSprawPlan().locate(QStringLiteral("TYPSPR;PODTYP"), {kind, subtype})) {
                showError(kSubtypeNotInPlan.arg(subtype), QStringLiteral("open.subtype"));
                stop();
            }
        } else if (!ChooseSubtype(kind)) {
            stop();
        }
    }

    // A reading anew that finds the report deleted elsewhere offers what this opening offers.
    store->setStartAnew([store, data, kind, mayModify] {
        // The callback captures store and data as raw pointers. ReleaseReportModules clears it
        // before the store is released.
        try {
            startReport(store, data, kind, mayModify);
            return true;
        } catch (const OperationAborted &) {
            return false;
        }
    });
    // A failed read has said why: no second message about a report that only seems missing.
    if (store->LoadReportHeaders(kind) < 0)
        stop();
    MemTable &header = store->MemSprawozd();
    // A header row with WERSJA of zero or more is a real version and is read as it stands. An
    // empty header list, or a WERSJA below zero, counts as only planned and goes to startReport.
    if (!header.isEmpty() && header.fieldByName(QStringLiteral("WERSJA")).asInteger() > -1) {
        OpenReportDictionaries(kind);
        store->LoadCurrentReport(kind);
        return;
    }

    startReport(store, data, kind, mayModify);
}

namespace {
void startReport(TdtmSprawZq *store, MemTable *data, const QString &kind, bool mayModify)
{
    // The context is read once; the unit id, period text and key used below all come from this
    // copy.
    const ReportContext c = currentReportContext();
    MemTable &header = store->MemSprawozd();
    const QString period = PeriodText(c.OKRES, c.ROK);
    // Without a unit there is nothing to start the report for: said before the question, not
    // after a Yes that would do nothing.
    if (c.ID_Zq <= 0) {
        showError(kNoUnitForReport, QStringLiteral("open.noUnit"));
        stop();
    }
    if (!mayModify) {
        showError(kNoReportNoRight.arg(period), QStringLiteral("open.noRight"));
        stop();
    }
    // Without a planned entry the version is made only for a unit of the period to which the kind
    // is due: otherwise a Yes would make nothing and show nothing.
    // A failed read is left to the making itself, which says why.
    using Dueness = TdtmSprawZq::Dueness;
    // Dueness starts as Due, so an existing header never blocks. The store is asked only when
    // there is no header row.
    Dueness dueness = Dueness::Due;
    if (header.isEmpty()) {
        try {
            dueness = store->ReportDueness(c.key(), kind);
        } catch (const std::exception &) {
            dueness = Dueness::Due;
        }
    }
    if (dueness == Dueness::NoUnitInPeriod) {
        showError(kUnitNotInPeriod.arg(period), QStringLiteral("open.unitNotInPeriod"));
        stop();
    }
    if (dueness == Dueness::NotDue) {
        showError(kReportNotDueForUnit.arg(period), QStringLiteral("open.notDue"));
        stop();
    }
    if (!askYesNo(kInitNewReport.arg(period), QStringLiteral("open.init")))
        stop();

    // An existing planned header is reset in place to version 0, with the default report date and
    // NoData and AutoSum both T, then saved. Without a header, the store creates the report and
    // the headers are reloaded to pick it up; a result below 1 means nothing was created.
    if (!header.isEmpty()) {
        if (headerText(*store, "TYPSPR") == QLatin1String("BILL"))
            SumMembersPending() = true;
        header.edit();
        header.fieldByName(QStringLiteral("WERSJA")).setValue(QVariant(0));
        header.fieldByName(QStringLiteral("DAT_SKW")).setValue(DefaultReportDateOf(c.ROK, c.OKRES));
        header.fieldByName(QStringLiteral("NoData")).setValue(QStringLiteral("T"));
        header.fieldByName(QStringLiteral("AutoSum")).setValue(QStringLiteral("T"));
        header.post();
        if (!store->SaveReportHeaders())
            stop();
    } else {
        if (store->CreateReportForCurrentUnit(kind) < 1)
            stop();
        store->LoadReportHeaders(kind);
        if (!header.isEmpty() && headerText(*store, "TYPSPR") == QLatin1String("BILL"))
            SumMembersPending() = true;
    }

    // PODTYP counts only for RB and debt kinds; every other kind looks up its previous report with
    // subtype 0.
    const int podtyp = IsRbOrDebtKind(kind) ? store->CurrentSubtype(kind) : 0;
    QString previousCode;
    // Short-circuit order matters here. The copy question is asked only when a previous report
    // exists, and the reload runs only when the operator said Yes and the copy then failed.
    if (store->FindPreviousReport(c.key(), kind, podtyp, previousCode) &&
        askYesNo(kCopyPlanFrom.arg(PeriodNameArabic(previousCode)), QStringLiteral("open.copyPlan")) &&
        !store->CopyPlanFromPrevious(c.key(), kind, podtyp)) {
        // Refused (written elsewhere since it was started): the report is shown as it is stored.
        if (store->LoadReportHeaders(kind) < 0)
            stop();
    }

    OpenReportDictionaries(kind);
    store->LoadCurrentReport(kind);
    // The balances get no forced data row. PRBZ also gets one in its MEmPRBZF table when the store
    // holds that table.
    if (kind != QLatin1String("BILJ") && kind != QLatin1String("BILL")) {
        EnsureDataRow(*data);
        if (kind == QLatin1String("PRBZ")) {
            if (MemTable *f = FindStoreMemTable(QStringLiteral("MEmPRBZF")))
                EnsureDataRow(*f);
        }
    }
    if (dtmInpZq())
        dtmInpZq()->Modified = true;
}
} // namespace

// Runs in the reverse of the acquisition order. The start-anew callback holds the store and data
// table by pointer, so it is cleared before the store is released. Resetting the record at the end
// means a second call, such as the ReportOpening destructor's, does nothing.
void ReleaseReportModules(ReportModules &acquired)
{
    if (acquired.validation)
        FreeValidationModule();
    if (acquired.print)
        FreePrintModule();
    if (acquired.store) {
        if (TdtmSprawZq *store = CurrentReportStore())
            store->setStartAnew({});
        ReleaseStoreOfKind(acquired.kind);
    }
    if (acquired.input)
        FreeInputModule();
    acquired = ReportModules{};
}

bool ReportOpening::open(bool mayModify, const QString &kind, int subtype)
{
    // Only three exception types become false. OperationAborted has already shown its message; the
    // other two show theirs here. Anything else propagates, and m_modules still holds what was
    // acquired, for the destructor.
    try {
        OpenReport(mayModify, kind, subtype, m_modules);
        return true;
    } catch (const OperationAborted &) {
        return false;
    } catch (const MemTableError &e) {
        showError(e.message(), QStringLiteral("open.failed"));
        return false;
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("open.failed"));
        return false;
    }
}

namespace {
// RB50-type and debt kinds have the budget-part names switched on while their form is shown.
bool usesPartNames(const QString &kind)
{
    return IsRb50Kind(kind) || IsDebtKind(kind);
}

// The main data table of the kinds whose store the import wizard may already hold.
void liftReadOnlyOfHeldStore(const QString &kind)
{
    // An exact, case-sensitive list. RB32, RB33 and every kind not listed never have their
    // read-only flag lifted here.
    static const QStringList kinds{QStringLiteral("D"), QStringLiteral("W"),    QStringLiteral("Z"),
                                   QStringLiteral("N"), QStringLiteral("RB30"), QStringLiteral("RB31"),
                                   QStringLiteral("P"), QStringLiteral("U")};
    if (!kinds.contains(kind) || !CurrentReportStore())
        return;
    if (MemTable *t = FindKindMemTable(kind))
        t->setReadOnly(false);
}
} // namespace

void OpenReportForm(const QString &kind, bool preview, int subtype,
                    const std::function<void(bool editable)> &showForm)
{
    // An optional, so the hourglass can be dropped just before the form is shown while still
    // ending on any early return.
    std::optional<CursorGuard> hourglass(std::in_place);
    // The store of the kind may exist already (the import holds it): its main table is writable
    // for this opening only when it is the kind's store.
    if (TdtmSprawZq *held = CurrentReportStore(); held && held->HandlesKind(kind))
        liftReadOnlyOfHeldStore(kind);
    bool mayModify = false;
    try {
        mayModify = hasReportRight(kRightModify);
    } catch (const DatabaseError &e) {
        // The rights could not be read: a database failure, not a missing right.
        logDatabaseFailure(e);
        showError(e.operatorMessage(), QStringLiteral("open.failed"));
        return;
    }
    // Preview always gives a read-only form, whatever the right.
    const bool editable = mayModify && !preview;
    ReportOpening opening;
    // Declared after opening, so it is destroyed first. The part names are switched off while the
    // store is still held, before ReportOpening releases it.
    struct PartNames
    {
        bool on = false;
        ~PartNames()
        {
            if (on && CurrentReportStore())
                CurrentReportStore()->DisablePartNames();
        }
    } partNames;
    // A failed opening returns here; the guards still release whatever was acquired.
    if (!opening.open(editable, kind, subtype))
        return;
    if (usesPartNames(kind) && CurrentReportStore()) {
        CurrentReportStore()->EnablePartNames();
        partNames.on = true;
    }
    hourglass.reset();
    // Other exceptions from showForm propagate, and the part-name switch and the opening are still
    // undone during unwinding.
    try {
        showForm(editable);
    } catch (const OperationAborted &) {
        // a silent stop inside the form ends it like a normal close
    }
}

} // namespace pellar
