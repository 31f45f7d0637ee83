#pragma once

// Which function buttons of the main window the logged-in operator may use: from his rights,
// the kinds of report due in the current period and the kind of the selected unit. Kept apart
// from the window so that every combination can be checked without one.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>

namespace pellar {

/// The main window's function buttons that rights enable.
enum class MainButton
{
    Password,
    Users,
    Params,
    UnitRegister,
    NewPeriod,
    Dispatch,
    CurrentReportsList,
    Classification,
    Recount,
    CheckAll,
    UncheckAll,
    Rb3xPlan,
    DebtPlan,
    Import,
    ArchiveCheck,
    OpenReport,
    KindD,
    KindW,
    KindN,
    KindZ,
    KindP,
    KindU,
    KindRB30,
    KindRB31,
    KindRB32,
    KindRB33,
    KindRB50,
    KindRBZZ,
    KindPRBZ,
    KindPRBN,
    BalanceUnit,     ///< "Bilans" of "Bilans jednostki"
    BalanceCombined, ///< "Bilans" of "Bilans łączny"
    Groups,          ///< "Grupy Zq"
    BalancePositions ///< "Pozycje bilansu"
};

/// The button of a report kind (D, W, N, Z, P, U, RB30..RB33, RB50, RBZZ, PRBN, PRBZ, BILJ,
/// BILL); false for any other code.
bool buttonOfKind(const QString &kind, MainButton *button);

/// What the button states are computed from.
struct RightsInput
{
    bool modify = false;     ///< "Modyfikacja"
    bool browse = false;     ///< "Przeglądanie"
    bool admin = false;      ///< "Administrator"
    bool initPeriod = false; ///< "Inicjalizacja okresu spr."
    bool dispatch = false;   ///< "Wysyłka"
    bool import = false;     ///< "Wczytywanie danych"
    bool group = false;      ///< the selected unit is a group (TYP_Zq "G")
    bool unitEditable = true;
    std::function<bool(const QString &kind)> due; ///< kind due in the current period
};

/// Every button a logged-in operator can have, with its state.
using ButtonStates = std::map<MainButton, bool>;

/// The states of every button of the main window for a logged-in operator.
ButtonStates ComputeButtonStates(const RightsInput &input);

/// The tax-income and lost-income buttons and their label "Półr." show while either is enabled.
bool HalfYearButtonsVisible(const ButtonStates &states);
/// The tab "Bilans" shows while one of its four buttons is enabled.
bool BalanceTabVisible(const ButtonStates &states);

/// False when the unit's latest register row (ZqDop by HISTORIA) has EDYCJA "N"; true otherwise,
/// also when it has no row.
bool IsUnitEditable(const QSqlDatabase &db, const QVariant &idZq, const QVariant &idWom);

} // namespace pellar
