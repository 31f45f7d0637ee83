/*
 * Turns an operator's rights, and the report kinds due in the current period, into an on/off state
 * for every main-window button. It also tells, from those states, whether the half-year buttons
 * and the balance tab show. kindButtons is the one table that links kind codes to buttons:
 * buttonOfKind searches it, and ComputeButtonStates walks it to set the kind buttons.
 * IsUnitEditable reads the unit's register rows, and its result is meant for
 * RightsInput::unitEditable.
 */
#include "shell/MainRights.h"

#include "platform/data/SqlQuery.h"

#include <QList>
#include <utility>

namespace pellar {

namespace {
// Built once on first use; its order is the order in which ComputeButtonStates sets the kind
// buttons.
const QList<std::pair<QString, MainButton>> &kindButtons()
{
    static const QList<std::pair<QString, MainButton>> buttons{
        {QStringLiteral("D"), MainButton::KindD},         {QStringLiteral("W"), MainButton::KindW},
        {QStringLiteral("N"), MainButton::KindN},         {QStringLiteral("Z"), MainButton::KindZ},
        {QStringLiteral("P"), MainButton::KindP},         {QStringLiteral("U"), MainButton::KindU},
        {QStringLiteral("RB30"), MainButton::KindRB30},   {QStringLiteral("RB31"), MainButton::KindRB31},
        {QStringLiteral("RB32"), MainButton::KindRB32},   {QStringLiteral("RB33"), MainButton::KindRB33},
        {QStringLiteral("RB50"), MainButton::KindRB50},   {QStringLiteral("RBZZ"), MainButton::KindRBZZ},
        {QStringLiteral("PRBN"), MainButton::KindPRBN},   {QStringLiteral("PRBZ"), MainButton::KindPRBZ},
        {QStringLiteral("BILJ"), MainButton::BalanceUnit}, {QStringLiteral("BILL"), MainButton::BalanceCombined},
    };
    return buttons;
}
} // namespace

bool buttonOfKind(const QString &kind, MainButton *button)
{
    // A linear, case-sensitive search; button may be null when only membership is wanted.
    for (const auto &[code, b] : kindButtons()) {
        if (code == kind) {
            if (button)
                *button = b;
            return true;
        }
    }
    return false;
}

ButtonStates ComputeButtonStates(const RightsInput &in)
{
    // Without a due callback every kind counts as not due, and the empty callback is never called.
    const auto due = [&](const char *kind) { return in.due && in.due(QString::fromLatin1(kind)); };
    const bool M = in.modify, P = in.browse, A = in.admin, I = in.initPeriod, G = in.group;
    const bool reader = M || P;

    ButtonStates s;
    s[MainButton::Password] = true;
    s[MainButton::Users] = A;
    s[MainButton::UnitRegister] = A;
    s[MainButton::NewPeriod] = I;
    s[MainButton::Dispatch] = in.dispatch;
    s[MainButton::CurrentReportsList] = reader;
    s[MainButton::Classification] = M;
    s[MainButton::Recount] = M;
    s[MainButton::CheckAll] = M;
    s[MainButton::UncheckAll] = M;
    // For example, with initPeriod set, RB50 due, and a non-group editable unit, the plan button
    // is on; a group unit turns it off whatever else holds.
    s[MainButton::Rb3xPlan] = I && (due("RB30") || due("RB50")) && !G && in.unitEditable;
    s[MainButton::DebtPlan] = I && (due("PRBZ") || due("PRBN")) && !G;
    s[MainButton::Import] = in.import;
    s[MainButton::Params] = M || P || A;
    s[MainButton::OpenReport] = reader && due("D") && !G;
    s[MainButton::ArchiveCheck] = P;
    // The two BIL codes are skipped here because the balance buttons have their own rules below.
    for (const auto &[code, button] : kindButtons()) {
        if (code.startsWith(QLatin1String("BIL")))
            continue;
        s[button] = reader && in.due && in.due(code) && !G;
    }
    s[MainButton::BalanceUnit] = reader && due("BILJ") && !G;
    // The combined balance needs a group unit, while the unit balance needs a non-group one.
    s[MainButton::BalanceCombined] = reader && due("BILL") && G;
    s[MainButton::Groups] = reader && due("BILL");
    s[MainButton::BalancePositions] = reader && due("BILJ");
    return s;
}

bool HalfYearButtonsVisible(const ButtonStates &states)
{
    const auto on = [&](MainButton b) {
        const auto it = states.find(b);
        // A button missing from the map counts as off.
        return it != states.end() && it->second;
    };
    return on(MainButton::KindP) || on(MainButton::KindU);
}

bool BalanceTabVisible(const ButtonStates &states)
{
    for (MainButton b : {MainButton::BalanceUnit, MainButton::BalanceCombined, MainButton::Groups,
                         MainButton::BalancePositions}) {
        const auto it = states.find(b);
        if (it != states.end() && it->second)
            return true;
    }
    return false;
}

bool IsUnitEditable(const QSqlDatabase &db, const QVariant &idZq, const QVariant &idWom)
{
    // Ordered by HISTORIA, so the last row read is the latest.
    SqlQuery q(db, QStringLiteral("Select EDYCJA,HISTORIA From ZqDop Where ID_Zq=:ID_Zq AND ID_Wom=:ID_Wom "
                                  "ORDER BY HISTORIA "));
    q.setParam(QStringLiteral("ID_Zq"), idZq);
    q.setParam(QStringLiteral("ID_Wom"), idWom);
    q.exec();
    QString last;
    bool any = false;
    while (q.next()) {
        any = true;
        last = q.string(QStringLiteral("EDYCJA"));
    }
    // Only an exact "N" in the latest row locks the unit: rows "T","N" give false, rows "N","T"
    // give true, and no rows give true.
    return !(any && last == QLatin1String("N"));
}

} // namespace pellar
