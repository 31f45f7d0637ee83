// What each button of the main window does around the function it opens.

#include "shell/ui/MainForm.h"

#include "common/ui/ProgressWindow.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/MemTableModel.h"
#include "shell/ErrorRecount.h"
#include "shell/dmMainZq.h"
#include "shell/ui/AboutForm.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/MainWindowActions.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace pellar {

namespace {
MainWindowActions &hooks()
{
    return mainWindowActions();
}

// Matches the kinds that start with "RB", plus "PRBN" and "PRBZ": for example "RB30" gives true,
// while "D" and "PRB" give false. OpenSelectedReport passes the report list's subtype on only for
// these kinds; every other kind is opened with subtype 0.
bool hasSubtype(const QString &kind)
{
    return kind.startsWith(QLatin1String("RB")) || kind == QLatin1String("PRBN") || kind == QLatin1String("PRBZ");
}
} // namespace

// Runs a button's function and then its follow-up. When note is set, the current unit is noted
// first, so the follow-up can call RestoreUnitPosition. The follow-up runs whether the function
// returns or throws. A caught exception is thrown again afterwards, so the caller still handles
// it.
void TMainForm::runFunction(bool note, const std::function<void()> &function, const std::function<void()> &after)
{
    if (note)
        SaveUnitPosition();
    // A lost server the function met has been said once: the lists wait for the next action
    // rather than say it again.
    const auto refresh = [&after] {
        // The follow-up may be empty, and it is skipped while any connection is marked lost.
        if (after && !anyConnectionMarkedLost())
            after();
    };
    try {
        function();
    } catch (...) {
        // On a throw the follow-up still runs before the exception goes on, so the lists are
        // reread even after a function that failed.
        refresh();
        throw;
    }
    refresh();
}

// Notes the ID_Zq of MemMain's current row. An inactive or empty table still stores a value, a
// null QVariant. RestoreUnitPosition treats that null as a unit that is gone and uses its
// fallback.
void TMainForm::SaveUnitPosition()
{
    MemTable &m = dtmMainZq().MemMain();
    m_savedUnitPosition = m.isActive() && !m.isEmpty() ? m.fieldByName(QStringLiteral("ID_Zq")).value() : QVariant();
}

// Uses the noted id only once: it is reset before the search, so a later call with nothing new
// noted does nothing. The search compares each row's ID_Zq edit value with the id, and a null id
// skips the search and goes straight to the fallback.
void TMainForm::RestoreUnitPosition()
{
    if (!m_savedUnitPosition)
        return;
    const QVariant id = *m_savedUnitPosition;
    m_savedUnitPosition.reset();
    const int idColumn = m_unitsModel->columnOfField(QStringLiteral("ID_Zq"));
    for (int row = 0; !id.isNull() && row < m_unitsModel->rowCount(); ++row)
        if (m_unitsModel->index(row, idColumn).data(Qt::EditRole) == id) {
            m_unitsModel->setCurrentRow(row);
            return;
        }
    // The unit is gone: the first unit that is not a group, else the end of the list.
    const int row = unitRowWhere([](const QString &kind) { return kind != QLatin1String("G"); });
    if (row >= 0)
        m_unitsModel->setCurrentRow(row);
    else if (m_unitsModel->rowCount() > 0)
        m_unitsModel->setCurrentRow(m_unitsModel->rowCount() - 1);
}

// The kind buttons and the report list open a form without noting the unit, and afterwards the
// period views are reread.
void TMainForm::openKind(const QString &kind, int subtype)
{
    runFunction(false, [&] { hooks().openReport(kind, false, subtype); }, [this] { ReopenPeriodViews(); });
}

void TMainForm::connectFunctions()
{
    // The handler is moved into the slot lambda, so each connection keeps its own copy.
    const auto on = [this](QPushButton *b, std::function<void()> handler) {
        connect(b, &QPushButton::clicked, this, [handler = std::move(handler)] { handler(); });
    };
    // A kind button always opens its kind with subtype 0; only OpenSelectedReport passes a
    // subtype.
    const auto kindButton = [&](MainButton which, const QString &kind) {
        on(m_buttons.value(which), [this, kind] { openKind(kind, 0); });
    };
    kindButton(MainButton::KindD, QStringLiteral("D"));
    kindButton(MainButton::KindW, QStringLiteral("W"));
    kindButton(MainButton::KindZ, QStringLiteral("Z"));
    kindButton(MainButton::KindN, QStringLiteral("N"));
    kindButton(MainButton::KindP, QStringLiteral("P"));
    kindButton(MainButton::KindU, QStringLiteral("U"));
    kindButton(MainButton::KindRB30, QStringLiteral("RB30"));
    kindButton(MainButton::KindRB31, QStringLiteral("RB31"));
    kindButton(MainButton::KindRB32, QStringLiteral("RB32"));
    kindButton(MainButton::KindRB33, QStringLiteral("RB33"));
    kindButton(MainButton::KindRB50, QStringLiteral("RB50"));
    kindButton(MainButton::KindRBZZ, QStringLiteral("RBZZ"));
    kindButton(MainButton::KindPRBZ, QStringLiteral("PRBZ"));
    kindButton(MainButton::KindPRBN, QStringLiteral("PRBN"));
    // The unit balance button opens kind "BILJ" the same way as the report kinds.
    kindButton(MainButton::BalanceUnit, QStringLiteral("BILJ"));

    // The follow-up shared by the functions that note the unit. The views are reread first, so
    // RestoreUnitPosition searches the units model as it is after the function ran.
    const auto noteRestoreReload = [this] {
        ReopenPeriodViews();
        RestoreUnitPosition();
    };
    on(m_buttons.value(MainButton::BalanceCombined), [=, this] {
        runFunction(true, [] { hooks().openReport(QStringLiteral("BILL"), false, 0); }, noteRestoreReload);
    });
    on(m_buttons.value(MainButton::Groups),
       [=, this] { runFunction(true, [] { hooks().openGroupManager(); }, noteRestoreReload); });
    // Both plan buttons open the same editor.
    for (MainButton plan : {MainButton::Rb3xPlan, MainButton::DebtPlan})
        on(m_buttons.value(plan),
           [=, this] { runFunction(true, [] { hooks().openReportPlanEditor(); }, noteRestoreReload); });
    on(m_buttons.value(MainButton::Dispatch),
       [=, this] { runFunction(true, [] { hooks().openExportWizard(); }, noteRestoreReload); });
    on(m_buttons.value(MainButton::Import),
       [=, this] { runFunction(true, [] { hooks().openImportWizard(QString()); }, noteRestoreReload); });
    on(m_buttons.value(MainButton::CurrentReportsList),
       [=, this] { runFunction(true, [] { hooks().printCurrentReportsList(); }, noteRestoreReload); });

    on(m_buttons.value(MainButton::NewPeriod), [this] {
        // Set only when the wizard returns normally. After a throw, the follow-up still rereads
        // the views but leaves the button states as they were.
        bool returned = false;
        runFunction(
            true,
            [&] {
                hooks().openNewPeriodWizard(false);
                returned = true;
            },
            [&] {
                if (returned) {
                    // Every button is disabled first, and RefreshRights then enables what the
                    // operator may use. If no operator is logged in, RefreshRights returns early
                    // and everything stays disabled.
                    DisableFunctionButtons();
                    RefreshRights();
                }
                ReopenPeriodViews();
                RestoreUnitPosition();
            });
    });
    on(m_buttons.value(MainButton::UnitRegister), [this] {
        runFunction(true, [] { hooks().openUnitRegister(); },
                    [this] {
                        // The register may have changed the units: the list is read anew and the
                        // noted unit, when still served, selected again.
                        ReopenPeriodViews();
                        RestoreUnitPosition();
                        // The buttons are disabled and the rights computed again after the
                        // register, as after a new period.
                        DisableFunctionButtons();
                        RefreshRights();
                    });
    });
    // Nothing is reread after the archive check: the noted unit is only selected again.
    on(m_buttons.value(MainButton::ArchiveCheck),
       [this] { runFunction(true, [] { hooks().openArchiveCheck(); }, [this] { RestoreUnitPosition(); }); });
    on(m_buttons.value(MainButton::BalancePositions), [this] {
        runFunction(true, [] { hooks().openBalancePositionEditor(QStringLiteral("BILJ")); },
                    [this] { RestoreUnitPosition(); });
    });
    on(m_btnMapping, [this] {
        // The mapping function may be absent from this build, so the handler checks for it before
        // running.
        if (hooks().openBalanceMapping)
            runFunction(true, [] { hooks().openBalanceMapping(); }, [this] { RestoreUnitPosition(); });
    });
    on(m_buttons.value(MainButton::OpenReport), [this] { OpenSelectedReport(); });
    on(m_buttons.value(MainButton::Recount), [this] { RecountErrorsClick(); });
    on(m_buttons.value(MainButton::CheckAll), [this] { CheckAllKinds(true); });
    on(m_buttons.value(MainButton::UncheckAll), [this] { CheckAllKinds(false); });
    on(m_buttons.value(MainButton::Password), [this] { PasswordClick(); });
    on(m_buttons.value(MainButton::Users), [this] {
        // The unit is not noted here. After the dialog the buttons are disabled and then enabled
        // again from the rights as they are now.
        runFunction(false, [] { hooks().showUsersDialog(); },
                    [this] {
                        DisableFunctionButtons();
                        RefreshRights();
                    });
    });
    on(m_buttons.value(MainButton::Params), [] { hooks().showParamsDialog(); });
    on(m_buttons.value(MainButton::Classification), [] { hooks().openClassificationEditor(); });
    on(m_btnComparison, [] {
        if (hooks().openPeriodComparison)
            hooks().openPeriodComparison();
    });
    // A function missing from this build keeps its button disabled.
    m_btnComparison->setEnabled(bool(hooks().openPeriodComparison));
    m_btnSpecial->setEnabled(bool(hooks().openSpecialFunctions));
    m_btnMapping->setEnabled(bool(hooks().openBalanceMapping));
    on(m_btnSpecial, [] {
        if (hooks().openSpecialFunctions)
            hooks().openSpecialFunctions();
    });
    on(m_btnHelp, [] { ShowHelpTopic(QString(), true); });
    on(m_btnExit, [this] { ExitButtonClick(); });
    connect(m_btnAbout, &QToolButton::clicked, this, [this] { ShowAboutBox(); });

    // Edits are not acted on while m_syncing is set, so the form's own changes to the field do not
    // count as typing.
    connect(m_activeUser, &QLineEdit::textEdited, this, [this] {
        if (!m_syncing)
            ActiveUserEdited();
    });
    connect(m_activeUser, &QLineEdit::returnPressed, this, [this] { ActiveUserEnter(); });
    connect(m_setUser, &QToolButton::clicked, this, [this] { SetUserClick(); });
    connect(m_searchName, &QLineEdit::textEdited, this, [this](const QString &text) { SearchByName(text); });
    connect(m_searchId, &QLineEdit::textEdited, this, [this](const QString &text) { SearchById(text); });
    // eventFilter clears each search field when it loses focus.
    m_searchName->installEventFilter(this);
    m_searchId->installEventFilter(this);
}

// Opens the form for the report list's current row by the same path as that kind's button. It does
// nothing when there is no data module, when the list is inactive, empty or at its end, when the
// kind has no button, or when that button is disabled. A double-click in the list therefore cannot
// open a kind the operator's rights have disabled.
void TMainForm::OpenSelectedReport()
{
    if (!mainDataModuleExists())
        return;
    MemTable &reports = dtmMainZq().period().reportList().table();
    if (!reports.isActive() || reports.isEmpty() || reports.eof())
        return;
    const QString kind = reports.fieldByName(QStringLiteral("TYPSPR")).asString();
    const int subtype = reports.fieldByName(QStringLiteral("PODTYP")).asInteger();
    MainButton which;
    // buttonOfKind sets which only when it returns true, and which is read only after that.
    if (!buttonOfKind(kind, &which) || !m_buttons.value(which)->isEnabled())
        return;
    openKind(kind, hasSubtype(kind) ? subtype : 0);
}

void TMainForm::CheckAllKinds(bool checked)
{
    for (QCheckBox *box : std::as_const(m_kindBoxes))
        box->setChecked(checked);
}

void TMainForm::RecountErrorsClick()
{
    CursorGuard hourglass;
    MemTable &m = dtmMainZq().MemMain();
    TfrmProgress progress(this);
    // The validator is built for the year (ROK) and period (OKRES) of MemMain's current row. An
    // empty validator ends the click without recounting and without a message.
    const ReportValidator validate = hooks().createValidator(m.fieldByName(QStringLiteral("ROK")).asString(),
                                                               m.fieldByName(QStringLiteral("OKRES")).asString(),
                                                               progress);
    if (!validate)
        return;
    // The keys of the ticked boxes in m_kindBoxes are the kinds handed to RecountErrors.
    QStringList ticked;
    for (auto it = m_kindBoxes.cbegin(); it != m_kindBoxes.cend(); ++it)
        if (it.value()->isChecked())
            ticked.append(it.key());
    RecountCounts counts;
    // Runs on both paths: it closes the progress window and restores the cursor before the message
    // box, so the box is not shown under the hourglass. It then reports the counts and rereads the
    // views, so the grids show the new error counts.
    const auto finish = [&] {
        progress.finish();
        hourglass.restore();
        showInformation(RecountMessage(counts), QStringLiteral("main.recount"));
        ReopenPeriodViews();
    };
    progress.start(kRecountProgressTitle, 0);
    try {
        RecountErrors(ticked, dtmMainZq().period().reportList(), mainDatabase(), validate, progress, counts);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TMainForm::OperatorLabelClick()
{
    // From the third click on, the special functions button is shown. The counter is never reset
    // here, so the button stays visible.
    if (++m_operatorClicks > 2)
        m_btnSpecial->setVisible(true);
}

void TMainForm::BalanceCombinedDoubleClick()
{
    // The third double-click and every later one shows the mapping button.
    if (++m_balanceDoubleClicks >= 3)
        m_btnMapping->setVisible(true);
}

void TMainForm::ShowAboutBox()
{
    // The hourglass covers building the about form, and it is restored before exec, so the modal
    // dialog shows the normal cursor.
    CursorGuard hourglass;
    TAboutForm about(m_databaseVersion, m_databaseVersionDate, this);
    hourglass.restore();
    about.exec();
}

} // namespace pellar
