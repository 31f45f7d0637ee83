#pragma once

// Opening and closing a report form: the modules a form needs, acquired in a fixed order and
// given back in the reverse order, exactly those that were acquired; the selection (or start)
// of the selected unit's report in the current period.

#include "platform/data/MemTable.h"

#include <QString>

#include <functional>

namespace pellar {

class TdtmSprawZq;

inline const QString kSubtypeNotInPlan = QStringLiteral("Nie znaleziono podtypu %1 w wykazie sprawozdań.");
inline const QString kNoPlanOfReports = QStringLiteral(
    "Jeśli chcesz wypełnić formularz tego sprawozdania to musisz najpierw określić wykaz sprawozdań! "
    "Przycisk do edycji wykazu sprawozdań znajduje się na tej samej zakładce.");
inline const QString kNoReportNoRight = QStringLiteral(
    "Brak sprawozdania za %1.\r\nNie posiadasz uprawnień do modyfikacji sprawozdań.\r\nNowe sprawozdanie nie "
    "zostanie utworzone.");
inline const QString kNoUnitForReport = QStringLiteral(
    "Brak jednostki, dla której można utworzyć sprawozdanie. Najpierw wprowadź jednostkę w oknie "
    "„Zarządzanie Jednostkami”, a potem wybierz ją na liście jednostek.");
inline const QString kUnitNotInPeriod = QStringLiteral(
    "Wybranej jednostki nie ma w wykazie jednostek za %1.\r\nNowe sprawozdanie nie zostanie utworzone.");
inline const QString kReportNotDueForUnit = QStringLiteral(
    "Sprawozdanie tego rodzaju nie jest przewidziane dla wybranej jednostki za %1.\r\nNowe sprawozdanie "
    "nie zostanie utworzone.");
inline const QString kInitNewReport = QStringLiteral("Czy chcesz zainicjować nowe sprawozdanie za %1 ?");
inline const QString kCopyPlanFrom = QStringLiteral("Czy chcesz przepisać plan ze sprawozdania za %1 ?");

/// What one opening acquired; ReleaseReportModules gives back these and nothing else.
struct ReportModules
{
    QString kind;
    bool input = false;
    bool store = false;
    bool print = false;
    bool validation = false;
    bool any() const { return input || store || print || validation; }
};

/// Acquires the modules for the kind in order (input module, family store, print module,
/// validation module) and selects or starts the report. Every stop (refusal, failure, "No")
/// throws OperationAborted after its message; what was acquired so far is recorded in
/// `acquired` either way.
void OpenReport(bool mayModify, const QString &kind, int subtype, ReportModules &acquired);
/// Gives back what `acquired` records, in reverse order (validation, print, store, input),
/// and clears the record.
void ReleaseReportModules(ReportModules &acquired);

/// The scope guard of one opening: releases in its destructor whatever the opening acquired,
/// also when the form closed through an exception.
class ReportOpening
{
public:
    ReportOpening() = default;
    ~ReportOpening() { ReleaseReportModules(m_modules); }
    ReportOpening(const ReportOpening &) = delete;
    ReportOpening &operator=(const ReportOpening &) = delete;

    /// False (after the messages) on a stop; the modules stay held until the guard ends.
    bool open(bool mayModify, const QString &kind, int subtype);
    const ReportModules &modules() const { return m_modules; }

private:
    ReportModules m_modules;
};

/// The open routine every report form follows: editable = right "Modyfikacja" and not preview;
/// OpenReport; the budget-part names on for RB50, RBZZ, PRBN and PRBZ while the form is shown;
/// showForm(editable); then everything given back, also when showForm throws.
void OpenReportForm(const QString &kind, bool preview, int subtype,
                    const std::function<void(bool editable)> &showForm);

/// Acquire / release of the family store of a kind; false for a kind without a store (F).
bool AcquireStoreOfKind(const QString &kind);
bool ReleaseStoreOfKind(const QString &kind);
bool KindHasStore(const QString &kind);

/// The memory-table name of a kind's data: "Mem" + kind + "2" (one letter), "Mem" + kind,
/// "MemPRBZE" for PRBZ.
QString KindDataTableName(const QString &kind);
/// The kind's data table in the current store (kind empty: the header's TYPSPR), or nullptr.
MemTable *FindKindMemTable(const QString &kind);
inline MemTable *FindKindDataSet(const QString &kind)
{
    return FindKindMemTable(kind);
}
/// Any memory table of the current store by name ("MemZ2KZ", "MEmPRBZF"), or nullptr.
MemTable *FindStoreMemTable(const QString &name);

/// The classification views of the current store for D, W and the RB kinds.
void OpenReportDictionaries(const QString &kind);
/// Plan entry choice: false when the plan is empty (message) or the choice was cancelled.
bool ChooseSubtype(const QString &kind);
/// Acquires the validation module and binds its data sources to the store's tables.
bool BindValidationSources(const QString &kind);
/// Posts a pending edit, edits (or inserts) the current row, empty amounts 0, posts.
void EnsureDataRow(MemTable &table);

/// The window that lets the operator choose a plan entry (the windows library sets it).
using PlanEntryChooser = std::function<bool(const QString &kind)>;
void setPlanEntryChooser(PlanEntryChooser chooser);

/// Set when a combined balance (BILL) was started, so that its form sums the member units'
/// balances into it; the balance form clears it after summing.
bool &SumMembersPending();

} // namespace pellar
