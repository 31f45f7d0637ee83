/*
 * Builds and runs the two-page wizard that opens a new reporting period. Page 0 lists the periods
 * already opened (read only) and takes the year, the period and the option boxes. Page 1 sums
 * those choices up. The wizard's hooks check the year and refuse a period already opened here
 * before page 0 can be left, and they fill the summary on the way to page 1. On the last click
 * they ask DecideFinish whether to accept, to reject and to take over an existing period.
 * OpenNewPeriodWizard then opens the chosen period with the chosen options and, when asked, opens
 * the report plan editor. Each option getter counts a box only when it is both visible and ticked,
 * so a box hidden for lack of rights, or hidden on the first run, never counts.
 */
#include "registry/ui/NewPeriodWizard.h"

#include "common/ui/DateEdit.h"
#include "common/ui/WizardNotebook.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/base/ui/GridColumns.h"
#include "registry/ui/ReportPlanEditor.h"
#include "shell/AppConfig.h"
#include "shell/ui/HelpWindow.h"
#include "shell/UserRights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pellar {

// With firstRun set, the box for copying financial plans is hidden at the end, so
// copyFinancialPlans() returns false whatever its tick.
TfrmNowyOkres::TfrmNowyOkres(bool firstRun, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Otwarcie nowego okresu sprawozdawczego"));
    auto *layout = new QVBoxLayout(this);
    auto *header = new QLabel(this);
    auto *info = new QLabel(this);
    header->setStyleSheet(QStringLiteral("font-weight: bold"));
    layout->addWidget(header);
    layout->addWidget(info);
    layout->addWidget(new QLabel(
        QStringLiteral("Można zrezygnować z otwarcia nowego okresu sprawozdawczego klikając przycisk \"Anuluj\"."), this));

    // Pages are added in order, so page 0 and page 1 line up with the two entries of the header
    // and info captions set further down.
    wzrdNowyOkres = new TWizardNotebook(this);
    auto *page0 = new QWidget;
    auto *p0 = new QVBoxLayout(page0);
    auto *choiceRow = new QHBoxLayout;
    auto *opened = new QVBoxLayout;
    opened->addWidget(new QLabel(QStringLiteral("Otwarte okresy sprawozdawcze:"), page0));
    gridOkresy = new QTableWidget(0, 2, page0);
    gridOkresy->setHorizontalHeaderLabels({QStringLiteral("Rok"), QStringLiteral("Okres spraw.")});
    gridOkresy->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridOkresy->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridOkresy->setSelectionMode(QAbstractItemView::SingleSelection);
    gridOkresy->verticalHeader()->hide();
    gridOkresy->horizontalHeader()->setStretchLastSection(true);
    gridOkresy->setMinimumHeight(120);
    opened->addWidget(gridOkresy);
    choiceRow->addLayout(opened, 1);
    auto *group = new QGroupBox(QStringLiteral("Nowy okres sprawozdawczy"), page0);
    auto *form = new QFormLayout(group);
    eRok = new QSpinBox(group);
    // Any four digits stay as typed; a year outside the periods is refused on "Dalej", not changed.
    eRok->setRange(0, 9999);
    cOkres = new QComboBox(group);
    cOkres->addItems(PeriodChoiceItems());
    form->addRow(QStringLiteral("Rok:"), eRok);
    form->addRow(QStringLiteral("Okres sprawozd.:"), cOkres);
    choiceRow->addWidget(group, 1, Qt::AlignTop);
    p0->addLayout(choiceRow);
    chkPlanRb = new QCheckBox(QStringLiteral("Chcę edytować wykaz sprawozdań Rb-3x i innych dla nowego okresu sprawozd."), page0);
    chkOkresAkt = new QCheckBox(QStringLiteral("Ustaw nowy okres jako aktualny w programie"), page0);
    chkOkresAkt->setChecked(true);
    chkOkresAkt->hide();
    ChkPrzepiszPlan = new QCheckBox(QStringLiteral("Przepisz plany finansowe ze sprawozdań z poprzednich okresów sprawozd."), page0);
    ChkPrzepiszWykazRb3x = new QCheckBox(QStringLiteral("Przepisz wykaz sprawozdań Rb-3x i innych z poprzednich okresów sprawozd."), page0);
    for (QCheckBox *box : {chkPlanRb, ChkPrzepiszPlan, ChkPrzepiszWykazRb3x})
        p0->addWidget(box);
    wzrdNowyOkres->addPage(page0, QStringLiteral("0"));

    auto *page1 = new QWidget;
    auto *p1 = new QFormLayout(page1);
    m_sumYear = new QLabel(page1);
    m_sumPeriod = new QLabel(page1);
    m_sumPlan = new QLabel(page1);
    m_sumList = new QLabel(page1);
    m_sumPlans = new QLabel(page1);
    p1->addRow(QStringLiteral("Rok:"), m_sumYear);
    p1->addRow(QStringLiteral("Nowy okres sprawozdawczy:"), m_sumPeriod);
    p1->addRow(QStringLiteral("Określenie wykazu sprawozdań\nRb30 - Rb33 i innych:"), m_sumPlan);
    p1->addRow(QStringLiteral("Przepisanie wykazu sprawozdań\nRb-3x i innych:"), m_sumList);
    p1->addRow(QStringLiteral("Przepisanie planów finansowych:"), m_sumPlans);
    wzrdNowyOkres->addPage(page1, QStringLiteral("1"));
    layout->addWidget(wzrdNowyOkres);

    auto *buttons = new QHBoxLayout;
    auto *help = new QPushButton(QStringLiteral("Pomoc"), this);
    btnBack = new QPushButton(TWizardNotebook::backCaption(), this);
    btnNext = new QPushButton(TWizardNotebook::nextCaption(), this);
    btnCancel = new QPushButton(QStringLiteral("&Anuluj"), this);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(btnBack);
    buttons->addWidget(btnNext);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    MarkCancelButton(btnCancel);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QStringLiteral("2.2.1 Dodawanie i inicjalizacja okresu sprawozdawczego"), true); });

    wzrdNowyOkres->setHeaderCaption({QStringLiteral("Otwarcie nowego okresu sprawozdawczego"),
                                     QStringLiteral("Potwierdzenie ustawień")});
    wzrdNowyOkres->setInfoCaption(
        {QStringLiteral("Ustaw wartość roku i nowego okresu sprawozdawczego."),
         QStringLiteral("Sprawdź poprawność danych do otwarcia nowego okresu sprawozdaczego i kliknij przycisk \"Zakończ\"")});
    wzrdNowyOkres->setLblHeader(header);
    wzrdNowyOkres->setLblInfo(info);
    wzrdNowyOkres->setBtnNext(btnNext);
    wzrdNowyOkres->setBtnBack(btnBack);
    // Runs before the wizard moves on, but only when not finishing. A year refused by
    // PeriodYearError resets newPage to the current index, so the wizard stays on page 0 and the
    // year is selected for retyping. Only a valid year goes on to the already-opened check.
    wzrdNowyOkres->setOnButtonBeforeNextClick([this](TWizardNotebook *, bool finalState, int &newPage) {
        if (!finalState) {
            const QString yearError = PeriodYearError(eRok->value());
            if (!yearError.isEmpty()) {
                showError(yearError, QStringLiteral("newPeriod.year"));
                // Setting newPage to the page already shown is how the hook cancels the move.
                newPage = wzrdNowyOkres->PageIndex();
                eRok->setFocus();
                eRok->selectAll();
                return;
            }
        }
        // An OpenedHere period also keeps the wizard on page 0 but shows only a plain note,
        // without moving the focus.
        if (!finalState && PeriodState(choice()) == PeriodRowState::OpenedHere) {
            showPlain(kPeriodAlreadyOpened, QStringLiteral("newPeriod.alreadyOpened"));
            newPage = wzrdNowyOkres->PageIndex();
        }
    });
    // Back on the first page the keys go to "Rok:", as when the wizard opened, not to the list.
    wzrdNowyOkres->setOnButtonBackClick([this](TWizardNotebook *) {
        if (wzrdNowyOkres->PageIndex() == 0)
            eRok->setFocus(Qt::OtherFocusReason);
    });
    // Runs after a move. On a plain Next the summary is refreshed whenever page 1 is the page
    // shown, so it always reflects the latest choices. On Finish, DecideFinish gets the choice and
    // the joint-installation setting.
    wzrdNowyOkres->setOnButtonNextClick([this](TWizardNotebook *, bool finalState) {
        if (!finalState) {
            if (wzrdNowyOkres->PageIndex() == 1)
                fillSummary();
            return;
        }
        const FinishDecision decision = DecideFinish(choice(), appConfig().JointInstallation);
        // The message is shown whatever the decision, so a refusal still tells the user why.
        if (!decision.message.isEmpty())
            showPlain(decision.message, QStringLiteral("newPeriod.finish"));
        // Stored before accept()/reject() so that takeOverExisting() gives this decision once
        // exec() returns.
        m_takeOver = decision.takeOverExisting;
        if (decision.proceed)
            accept();
        else
            reject();
    });
    wzrdNowyOkres->loaded();
    wzrdNowyOkres->setPageIndex(0);

    // The list is filled before the proposal, which follows the last opened period scrolled into
    // view below.
    fillOpenedPeriods();
    const PeriodChoice proposal = ProposeNextPeriod();
    eRok->setValue(proposal.year);
    cOkres->setCurrentIndex(proposal.item);
    // The signal is connected after the proposed index is set, and cOkresClick is also called once
    // directly, so the boxes start in their rights-based state.
    connect(cOkres, &QComboBox::activated, this, &TfrmNowyOkres::cOkresClick);
    cOkresClick();
    if (firstRun)
        ChkPrzepiszPlan->hide();
    eRok->setFocus(); // the list above it is only to look at
}

// Sets the boxes from the "modify reports" right alone and ignores which period is chosen. With
// the right held, each new choice ticks chkPlanRb again. Without it, both boxes are hidden and the
// list-copy box is also unticked.
void TfrmNowyOkres::cOkresClick()
{
    const bool mayModify = HasRight(kRightsGroup, kRightModifyReports);
    chkPlanRb->setChecked(mayModify);
    chkPlanRb->setVisible(mayModify);
    ChkPrzepiszWykazRb3x->setVisible(mayModify);
    if (!mayModify)
        ChkPrzepiszWykazRb3x->setChecked(false);
}

// One row per opened period, with the year and the name taken straight from OpenedPeriods(). After
// resizing to the contents, the columns are widened to fit their headings.
void TfrmNowyOkres::fillOpenedPeriods()
{
    const QList<ListedPeriod> periods = OpenedPeriods();
    gridOkresy->setRowCount(int(periods.size()));
    for (int row = 0; row < periods.size(); ++row) {
        gridOkresy->setItem(row, 0, new QTableWidgetItem(periods.at(row).year));
        gridOkresy->setItem(row, 1, new QTableWidgetItem(periods.at(row).name));
    }
    gridOkresy->resizeColumnsToContents();
    FitColumnsToHeadings(gridOkresy);
    // The last period opened is the one the proposal follows.
    if (!periods.isEmpty())
        gridOkresy->scrollToBottom();
}

// An option that is not wanted leaves its summary line empty rather than saying "no".
void TfrmNowyOkres::fillSummary()
{
    m_sumYear->setText(QString::number(eRok->value()));
    m_sumPeriod->setText(cOkres->currentText());
    m_sumPlan->setText(editReportPlan() ? QStringLiteral("Chcę określić teraz wykaz sprawozdań Rb-30 - Rb-33") : QString());
    m_sumList->setText(copyReportList() ? QStringLiteral("Chcę przepisania wykazu sprawozdań Rb-3x i innych") : QString());
    m_sumPlans->setText(copyFinancialPlans()
                            ? QStringLiteral("Chcę przepisania planów finansowych ze sprawozdań z poprzednich okresów sprawozd.")
                            : QString());
}

// The year as typed and the combo index. The index is the position within PeriodChoiceItems(), not
// a stored code.
PeriodChoice TfrmNowyOkres::choice() const
{
    return {eRok->value(), cOkres->currentIndex()};
}

// isHidden() reflects an explicit hide(), so a box hidden on the first run or for lack of rights
// counts as not wanted even if it was ticked before.
bool TfrmNowyOkres::copyFinancialPlans() const
{
    return !ChkPrzepiszPlan->isHidden() && ChkPrzepiszPlan->isChecked();
}

bool TfrmNowyOkres::copyReportList() const
{
    return !ChkPrzepiszWykazRb3x->isHidden() && ChkPrzepiszWykazRb3x->isChecked();
}

bool TfrmNowyOkres::editReportPlan() const
{
    return !chkPlanRb->isHidden() && chkPlanRb->isChecked();
}

// The dialog lives on the stack. A cancel returns false before anything is opened. The period is
// opened under the hourglass, and the cursor is restored before the plan editor runs so that the
// editor is not shown busy.
bool OpenNewPeriodWizard(bool firstRun, QWidget *parent)
{
    TfrmNowyOkres wizard(firstRun, parent);
    if (wizard.exec() != QDialog::Accepted)
        return false;
    CursorGuard hourglass;
    OpenChosenPeriod(wizard.choice(), wizard.takeOverExisting(), wizard.copyFinancialPlans(), wizard.copyReportList());
    hourglass.restore();
    if (wizard.editReportPlan())
        OpenReportPlanEditor(parent);
    return true;
}

} // namespace pellar
