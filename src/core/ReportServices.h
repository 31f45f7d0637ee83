#pragma once

// The services every report form calls on the report in work (the current row of MemSprawozd
// of CurrentReportStore): editability, the empty-report flag, verification and its result,
// approval, correction, the texts of questions and the variables of every printout.

#include "core/SaveOutcome.h"
#include "platform/data/MemTable.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>

namespace pellar {

inline const QString kNoKindComponent =
    QStringLiteral("Nie znaleziono komponentu dla sprawozdania %1 w module dmSprawZq.");
inline const QString kNoData = QStringLiteral("Brak danych.");
inline const QString kDataCorrect = QStringLiteral("Dane poprawne.");
inline const QString kApprovalDateEarlier = QStringLiteral(
    "Nie można zatwierdzić sprawozdania z datą wcześniejszą niż data oryginalnego sprawozdania.\rPopraw datę "
    "sprawozdania.");
inline const QString kEmptyNotApprovable =
    QStringLiteral("Nie można zakończyć sprawozdania, w którym nie wprowadzono danych.");
inline const QString kNotCheckedNotApprovable = QStringLiteral(
    "Nie udało się sprawdzić sprawozdania regułami kontroli - sprawozdania nie można zatwierdzić.");
inline const QString kApprovalDone = QStringLiteral("Zatwierdzanie zakończone.");
inline const QString kApprovalFailed = QStringLiteral("Sprawozdanie nie zostało zatwierdzone.");
inline const QString kApproveNoRightClose =
    QStringLiteral("Nie posiadasz uprawnień do zatwierdzania sprawozdań.");
inline const QString kVerifyNoRightModify =
    QStringLiteral("Nie posiadasz uprawnień do modyfikacji sprawozdań.");
inline const QString kHeaderNotFound = QStringLiteral("Nie znaleziono nagłówka sprawozdania (IDSPRAW=%1).");
inline const QString kCorrectionQuestion =
    QStringLiteral("Generowanie sprawozdania korygującego\rdo aktualnie wybranego sprawozdania za %1.");
inline const QString kCorrectionNotMade = QStringLiteral("Korekta nie została wygenerowana.");
inline const QString kAskPrint = QStringLiteral("Czy chcesz wydrukować sprawozdanie ?");
inline const QString kVerificationProgressTitle = QStringLiteral("Weryfikacja...");

// --- texts ---------------------------------------------------------------------------------------

/// "1 kwartał 2004 roku" for ("1", "04"); "2 2004 roku" for ("B", "04"); empty otherwise.
QString PeriodText(const QString &okres, const QString &rok);
/// Short ("Rb-30", followed by " - " and the selected unit's name when there is one) or long title
/// of a kind; empty for an unknown kind.
QString ReportTitle(const QString &kind, bool shortTitle);
/// The symbol printed for a kind ("Rb-27S"...); a single space for U and unknown kinds.
QString ReportSymbol(const QString &kind);

/// What the printouts read of the selected unit and period (by default the main data module).
struct PrintUnitData
{
    QString Wojewodztwo, Powiat, Gmina; // local-government unit
    QString WomNazwa;                   // its name; a county or a province has no commune name
    QString REGON, REGON_2, NAZWA;      // selected unit
    QString GT, PK, WK, GK;             // MemMain
    bool year2004OrLater = true;
};
using PrintUnitSource = std::function<PrintUnitData()>;
/// Replaces the source (tests); empty goes back to the main data module.
void setPrintUnitSource(PrintUnitSource source);
PrintUnitData printUnitData();

/// The value of a named print variable; an unknown name leaves value untouched. kind empty: the
/// header's TYPSPR.
void GetReportVariable(const QString &name, QVariant &value, const QString &kind = {});

// --- header state --------------------------------------------------------------------------------

/// Open: no closing date or one earlier than 1999-01-01.
bool IsOpenClosingDate(const QVariant &dataZak);
/// The current header of the current store is open (false without one).
bool IsCurrentReportOpen();
bool IsReportEditable();
/// Posts a data set being edited; its beforePost hook detached for this post unless keepCheck.
void PostWithoutBeforePost(MemTable *table, bool keepCheck);
/// Posts a pending header edit and writes the headers with NODATA; what the write did.
[[nodiscard]] SaveOutcome FlushReportHeader();
bool IsTableZero(MemTable &table);
bool IsReportEmpty(const QString &kind);
void UpdateNoData();
void UpdateNoDataAndAutoSum(bool autoSum);
/// While the data set is being edited, every empty amount becomes 0.
void NullsToZero(MemTable &table);

// --- verification ---------------------------------------------------------------------------------

/// How a verification ended. NotChecked: the rules could not be run (a script that does not
/// compile, a rule that cannot run, a database failure); the counters on the header are then
/// not those of this report's data and it must not pass as checked.
enum class VerifyOutcome
{
    Empty,       ///< NoData "T": nothing checked
    Passed,      ///< checked; the counters are on the header
    ErrorsFound, ///< checked; a rule refused rows
    NotChecked,
};
VerifyOutcome RunVerification(const QString &kind);
VerifyOutcome VerifyReportOutcome();
/// True only when the report was checked and no rule refused it.
inline bool VerifyReport()
{
    return VerifyReportOutcome() == VerifyOutcome::Passed;
}
/// "Brak danych.", "Dane poprawne." or the error list of the kind.
void ShowVerificationResult(int mode);
using ErrorListViewer = std::function<void(const QString &kind, int mode)>;
void setErrorListViewer(ErrorListViewer viewer);
/// The progress window of a verification ("Weryfikacja..."); unset, none is shown.
class ProgressSink;
using ProgressFactory = std::function<std::unique_ptr<ProgressSink>(const QString &title)>;
void setVerificationProgressFactory(ProgressFactory factory);
/// The rule script run by verification; default the program folder's "definicjaZq.pas".
void setRuleScriptPath(const QString &path);
QString ruleScriptPath();

// --- approval and correction ----------------------------------------------------------------------

bool IsReportDateNotBeforeOthers(int idSpraw, const QDateTime &date);
bool CheckApprovalDate(bool check);
/// The approval wizard: shown with the start text and the report date; false when cancelled,
/// otherwise *chosen holds the report date to approve with.
using ApprovalWizardRunner =
    std::function<bool(const QString &startText, const QDateTime &reportDate, QDateTime *chosen)>;
void setApprovalWizardRunner(ApprovalWizardRunner runner);
/// The start text of the wizard for a period text.
QString ApprovalStartText(const QString &periodText);
/// Whether an empty report of the kind may be approved (default: the main data module's rule).
void setEmptyApprovalCheck(std::function<bool(const QString &kind)> check);
bool MayApproveEmptyReport(const QString &kind);
bool ApproveReport();
int ReloadHeaders(const QString &kind);
bool CanCreateCorrection();
/// "Korekta". False when the window keeps what it shows, unread: its commit answer was lost with
/// the server away (the store has said that whether it was made is not known), it was refused
/// for a change made elsewhere and the operator chose not to read the report anew, or the header
/// written before it was not stored (said by the store; no correction is made).
bool CreateCorrection();
void ReloadCurrentReport();
bool AskPrint();

/// Chapter sums of the income form.
struct TD2Sum
{
    TD2Sum(const QString &dzial, const QString &rozdzial) { Reset(dzial, rozdzial); }
    void Reset(const QString &dzial, const QString &rozdzial);
    QString Dzial;
    QString Rozdzial;
    qint32 ControlNumber = 0;
    std::array<double, 11> Sums{}; // indexes 1..10
};

} // namespace pellar
