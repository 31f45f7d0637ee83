#pragma once

// The data side of the new-period wizard: the 16 choices of a period, the proposal of the period
// that follows the last one opened, the checks before the period is opened and the opening
// itself with the new period made current. The window (ui/NewPeriodWizard.h) only binds to it.

#include <QList>
#include <QString>
#include <QStringList>

namespace pellar {

inline const QString kPeriodAlreadyOpened = QStringLiteral("Wybrany okres sprawozdawczy jest już zainicjalizowany");
inline const QString kPeriodNotOpenedBySibling =
    QStringLiteral("Wybrany okres sprawozdawczy musi być wcześniej zainicjalizowany w programie <Ostrev>");
/// An opening that failed: the period stays unopened and may be chosen again.
inline const QString kPeriodNotOpened = QStringLiteral(
    "Okresu sprawozdawczego nie zainicjalizowano. Po usunięciu przyczyny można go zainicjalizować ponownie.");
/// Start-up's fatal stop when the first period was not opened.
inline const QString kFirstPeriodNotOpened = QStringLiteral("Nie zainicjalizowano pierwszego okresu sprawozdawczego!");

/// The 16 items of the period list: four quarters, then the twelve months.
const QStringList &PeriodChoiceItems();

/// The OKRESD key of an item: quarter digit and sub-period (0, -200, -100, -50).
struct PeriodChoiceKey
{
    QString quarter;
    int subPeriod = 0;
};
PeriodChoiceKey PeriodChoiceToKey(int item);
/// The item of an OKRESD key; -1 for none.
int PeriodKeyToChoice(const QString &quarter, int subPeriod);
/// The years a period may be opened in.
inline constexpr int kFirstPeriodYear = 2001;
inline constexpr int kLastPeriodYear = 2080;
/// The refusal of a year outside them; empty for a good year.
QString PeriodYearError(int year);

/// "2004" gives "04": the third and fourth character of the year.
QString YearKey(int fullYear);

/// The wizard's choice.
struct PeriodChoice
{
    int year = 2003; // 2001..2080
    int item = 4;    // "01 Styczeń"
};

/// The period after the last one this program opened (months 1, 2, 3, the quarter, the next
/// quarter's first month); 2003 "01 Styczeń" when nothing is open yet. When only the sibling
/// program opened periods, its last period is proposed, ready to be taken over.
PeriodChoice ProposeNextPeriod();

/// A period this program opened, as the wizard's first page lists it.
struct ListedPeriod
{
    QString year; // four digits: "2004"
    QString name; // "kwart. 1", "styczeń"...
};
/// The periods this program opened, in key order: year, quarter, a quarter's months before it.
QList<ListedPeriod> OpenedPeriods();

/// What OKRESD holds for the chosen period.
enum class PeriodRowState
{
    Missing,
    OpenedBySibling, // a row without "B" in OPOTW
    OpenedHere,      // "B" in OPOTW
};
PeriodRowState PeriodState(const PeriodChoice &choice);

/// The decision on "Zakończ": the message to show and whether the wizard goes on.
struct FinishDecision
{
    bool proceed = false;
    bool takeOverExisting = false;
    QString message; // shown as a plain message box when not empty
};
FinishDecision DecideFinish(const PeriodChoice &choice, bool jointInstallation);

/// Opens the chosen period (InitReportingPeriod) and makes it current: MemMain gets the year,
/// the period key, the period code, sub-period 0 and the period's first and last day; the period
/// lists and the units served are read anew.
void OpenChosenPeriod(const PeriodChoice &choice, bool takeOverExisting, bool copyFinancialPlans,
                      bool copyReportList);

} // namespace pellar
