// Log-in through the operator field, the buttons the operator may use, the password change.

#include "shell/ui/MainForm.h"

#include "platform/base/CursorGuard.h"
#include "shell/UserRights.h"
#include "shell/dmMainZq.h"
#include "shell/ui/MainWindowActions.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

namespace pellar {

// The name used in exception reports goes back to "Not Defined", and every button in m_buttons is
// disabled. RefreshRights or applyButtonStates enable them again.
void TMainForm::DisableFunctionButtons()
{
    m_appException.setUserName(QStringLiteral("Not Defined"));
    for (QPushButton *b : std::as_const(m_buttons))
        b->setEnabled(false);
}

// Tells whether the function behind a button exists in this build. Password is always present.
// Every button not listed, such as the kind and balance buttons, depends on openReport.
bool TMainForm::hasAction(MainButton which) const
{
    const MainWindowActions &a = mainWindowActions();
    switch (which) {
    case MainButton::Users: return bool(a.showUsersDialog);
    case MainButton::Params: return bool(a.showParamsDialog);
    case MainButton::UnitRegister: return bool(a.openUnitRegister);
    case MainButton::NewPeriod: return bool(a.openNewPeriodWizard);
    case MainButton::Dispatch: return bool(a.openExportWizard);
    case MainButton::CurrentReportsList: return bool(a.printCurrentReportsList);
    case MainButton::Classification: return bool(a.openClassificationEditor);
    case MainButton::Recount:
    case MainButton::CheckAll:
    // Recount and both check buttons need createValidator, because they only serve the recount.
    case MainButton::UncheckAll: return bool(a.createValidator);
    case MainButton::Rb3xPlan:
    case MainButton::DebtPlan: return bool(a.openReportPlanEditor);
    case MainButton::Import: return bool(a.openImportWizard);
    case MainButton::ArchiveCheck: return bool(a.openArchiveCheck);
    case MainButton::Groups: return bool(a.openGroupManager);
    case MainButton::BalancePositions: return bool(a.openBalancePositionEditor);
    case MainButton::Password: return true;
    default: return bool(a.openReport); // the report forms
    }
}

// A button is enabled only when the rights allow it and its function exists. A button absent from
// states keeps its state, and a button with no widget is skipped.
void TMainForm::applyButtonStates(const ButtonStates &states)
{
    for (const auto &[which, enabled] : states)
        if (QPushButton *b = m_buttons.value(which))
            b->setEnabled(enabled && hasAction(which));
}

// Asks about the unit of MemMain's current row, given by its ID_Zq and ID_Wom.
bool TMainForm::IsUnitEditable()
{
    MemTable &m = dtmMainZq().MemMain();
    return pellar::IsUnitEditable(mainDatabase(), m.fieldByName(QStringLiteral("ID_Zq")).value(),
                                  m.fieldByName(QStringLiteral("ID_Wom")).value());
}

namespace {
// Gathers the operator's rights and facts about the selected unit for ComputeButtonStates. The
// unit counts as a group only when rxqrZqObs is active, not empty, and its current TYP_Zq is "G".
// Whether a kind is due is asked through a lambda when ComputeButtonStates needs it, not read in
// advance.
RightsInput currentRightsInput(TMainForm &form)
{
    RightsInput in;
    in.modify = HasRight(kRightsGroup, kRightModifyReports);
    in.browse = HasRight(kRightsGroup, kRightBrowse);
    in.admin = HasRight(kRightsGroup, kRightAdministrator);
    in.initPeriod = HasRight(kRightsGroup, kRightInitPeriodOption);
    in.dispatch = HasRight(kRightsGroup, kRightDispatch);
    in.import = HasRight(kRightsGroup, kRightImport);
    MemTable &units = dtmMainZq().period().rxqrZqObs();
    in.group = units.isActive() && !units.isEmpty() &&
               units.fieldByName(QStringLiteral("TYP_Zq")).asString() == QLatin1String("G");
    in.unitEditable = form.IsUnitEditable();
    in.due = [](const QString &kind) { return dtmMainZq().IsKindDueInPeriod(kind); };
    return in;
}
} // namespace

void TMainForm::RefreshRights()
{
    // The operator name for exception reports is set even when no one is logged in. The early
    // return then leaves the buttons as they are, usually all disabled.
    m_appException.setUserName(m_activeUser->text());
    if (!m_setUser->isChecked() || !mainDataModuleExists())
        return;
    CursorGuard hourglass;
    const ButtonStates states = ComputeButtonStates(currentRightsInput(*this));
    applyButtonStates(states);
    // The half-year buttons P and U are both shown when at least one of them is enabled, and
    // hidden with their label when both are disabled.
    const bool halfYear = m_buttons.value(MainButton::KindP)->isEnabled() || m_buttons.value(MainButton::KindU)->isEnabled();
    m_buttons.value(MainButton::KindP)->setVisible(halfYear);
    m_buttons.value(MainButton::KindU)->setVisible(halfYear);
    m_lblHalfYear->setVisible(halfYear);
    UpdateBalanceTab();
}

void TMainForm::UpdateBalanceTab()
{
    m_appException.setUserName(m_activeUser->text());
    if (!m_setUser->isChecked() || !mainDataModuleExists())
        return;
    // All states are computed, but only the four balance buttons are applied, and the tab's
    // visibility is decided from those four alone.
    const ButtonStates states = ComputeButtonStates(currentRightsInput(*this));
    ButtonStates balance;
    for (MainButton b : {MainButton::BalanceUnit, MainButton::BalanceCombined, MainButton::Groups,
                         MainButton::BalancePositions})
        balance[b] = states.at(b);
    applyButtonStates(balance);
    m_pgMain->setTabVisible(m_pgMain->indexOf(m_tabBalance), BalanceTabVisible(balance));
}

bool TMainForm::LogIn(const QString &userId)
{
    if (!CheckUser(userId))
        return false;
    RefreshRights();
    return true;
}

void TMainForm::SetUserClick()
{
    // A checked toggle means a log-in with the field's text. When it fails, the toggle is
    // unchecked and the field cleared with m_syncing set, so the clearing is not taken as typing.
    if (m_setUser->isChecked()) {
        if (!LogIn(m_activeUser->text())) {
            // The field shows who is logged in: nobody now.
            m_syncing = true;
            m_setUser->setChecked(false);
            m_activeUser->clear();
            m_syncing = false;
            DisableFunctionButtons();
        }
        return;
    }
    // An unchecked toggle logs out, disables the buttons and clears the field.
    UserSession::logOut();
    DisableFunctionButtons();
    m_syncing = true;
    m_activeUser->clear();
    m_syncing = false;
}

void TMainForm::ActiveUserEdited()
{
    // Typing over a logged-in operator logs him out.
    const QString upper = m_activeUser->text().toUpper();
    // setText is called only when uppercasing changes the text, so text already in capitals is
    // left as typed.
    if (upper != m_activeUser->text())
        m_activeUser->setText(upper);
    if (m_setUser->isChecked()) {
        UserSession::logOut();
        DisableFunctionButtons();
        m_setUser->setChecked(false);
    }
}

void TMainForm::ActiveUserEnter()
{
    // Enter works like checking the toggle: it always tries a log-in with the field's text.
    m_setUser->setChecked(true);
    SetUserClick();
}

void TMainForm::PasswordClick()
{
    ChangeActiveUserPassword();
}

} // namespace pellar
