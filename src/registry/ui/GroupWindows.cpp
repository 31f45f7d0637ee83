/*
 * Implements the group manager window, the group list report and the group wizard, which all work
 * on the shared module returned by GroupModule(). Each entry point calls AcquireGroupModule first
 * and stops if it fails, then calls ReleaseGroupModule once its window or report engine is out of
 * scope. The manager lists the groups and the current group's members and opens the wizard from
 * its buttons. It notes in m_changed that data may have changed, so its close button rebuilds the
 * period unit lists. The wizard dialog copies the GroupWizard's row into its fields, writes them
 * back before each step, and leaves checking and finishing to the GroupWizard.
 */
#include "registry/ui/GroupWindows.h"

#include "common/ui/DateEdit.h"
#include "common/ui/FieldExit.h"
#include "common/ui/ProgressWindow.h"
#include "common/ui/WizardNotebook.h"
#include "platform/base/CursorGuard.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "registry/GroupWizard.h"
#include "registry/dmZarzGrpZq.h"
#include "registry/ui/WindowParts.h"
#include "shell/UserRights.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace pellar {

namespace {

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-weight: bold"));
    return l;
}

} // namespace

// ------------------------------------------------------------------ the manager

TfrmZarzGrpZq::TfrmZarzGrpZq(QWidget *parent) : QDialog(parent)
{
    // The grids bind to the module's tables, so the module must be acquired before this window is
    // built; construction ends by refreshing the module and syncing the buttons.
    setWindowTitle(QStringLiteral("Zarządzanie grupami"));
    resize(1100, 680);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        whitePanel({boldLabel(QStringLiteral("Dodawanie i modydfikacja danych o grupach"), this),
                    new QLabel(QStringLiteral("Przyciski formatki umożliwiają dodawanie, usunięcie, "
                                              "modyfikację danych o grupach "),
                               this)},
                   this));
    TdtmZarzGrpZq *g = GroupModule();
    auto *groupsBox = new QGroupBox(QStringLiteral("Grupy"), this);
    auto *gb = new QVBoxLayout(groupsBox);
    // runWizard and syncGrids read tblZqDop's current record as the selected group.
    gridGrupy = makeMemTableGrid(g->tblZqDop(),
                                 {{"ID_Zq", "Identyfikator"},
                                  {"URZAD", "Nazwa grupy"},
                                  {"TYP_Zq", "Typ"},
                                  {"DPOCZ", "Data pocz."},
                                  {"DKON", "Data końca"}},
                                 groupsBox, &m_groupsModel);
    gridGrupy->setColumnWidth(1, 420);
    gb->addWidget(gridGrupy);
    layout->addWidget(groupsBox, 2);

    auto *membersBox = new QGroupBox(QStringLiteral("Jednostki w grupie"), this);
    auto *mb = new QVBoxLayout(membersBox);
    gridJednostki = makeMemTableGrid(g->tblZqGrups(),
                                     {{"ID_Zq", "Identyfikator"},
                                      {"Nazwa", "Nazwa jednostki sprawozdawczej"},
                                      {"Edycja", "Edycja"},
                                      {"Miejsc", "Miejscowość"},
                                      {"Ulica", "Ulica"},
                                      {"Kodpocz", "Kod poczt."},
                                      {"Poczta", "Poczta"},
                                      {"Regon", "Regon"},
                                      {"Regon_2", "REGON cd."},
                                      {"WK", "WK"},
                                      {"PK", "PK"},
                                      {"GK", "GK"},
                                      {"GT", "GT"},
                                      {"PT", "PT"},
                                      {"DPOCZ", "Data pocz."},
                                      {"DKON", "Data końca"}},
                                     membersBox, &m_membersModel);
    gridJednostki->setColumnWidth(1, 300);
    gridJednostki->setColumnWidth(2, 60);
    // Columns 9 to 13 are WK, PK, GK, GT and PT.
    for (int c = 9; c <= 13; ++c)
        gridJednostki->setColumnWidth(c, 40);
    mb->addWidget(gridJednostki);
    layout->addWidget(membersBox, 3);

    auto *buttons = new QHBoxLayout;
    btnDodajGrupe = new QPushButton(QStringLiteral("Dodaj grupę"), this);
    btnZmienDane = new QPushButton(QStringLiteral("Zmień dane grupy"), this);
    btnJednostki = new QPushButton(QStringLiteral("Dodaj/Usuń jednostki"), this);
    btnUsunGrupe = new QPushButton(QStringLiteral("Usuń grupę"), this);
    btnWykaz = new QPushButton(QStringLiteral("Wykaz grup"), this);
    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    // A borderless spot beside the buttons: its double clicks open the list's designer.
    pnlDesigner = new QLabel(this);
    pnlDesigner->setFixedSize(24, 24);
    // eventFilter turns a double click on this label into designerSpotDoubleClicked and swallows
    // it.
    pnlDesigner->installEventFilter(this);
    buttons->addWidget(pnlDesigner);
    for (QPushButton *b : {btnDodajGrupe, btnZmienDane, btnJednostki, btnUsunGrupe, btnWykaz})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnZamknij);
    layout->addLayout(buttons);

    // Browsing needs no more than "Przeglądanie"; changes need "Modyfikacja".
    const bool modify = HasRight(kRightsGroup, kRightModifyReports);
    // syncGrids later treats btnDodajGrupe's enabled state as this right, so without the right the
    // other three buttons stay disabled even when groups exist.
    for (QPushButton *b : {btnDodajGrupe, btnZmienDane, btnJednostki, btnUsunGrupe})
        b->setEnabled(modify);

    connect(btnDodajGrupe, &QPushButton::clicked, this, [this] {
        OpenGroupWizard(GroupWizard::NewGroup, this);
        m_changed = true; // whatever the result
        syncGrids();
    });
    connect(btnZmienDane, &QPushButton::clicked, this, [this] { runWizard(GroupWizard::ChangeGroup); });
    connect(btnJednostki, &QPushButton::clicked, this, [this] { runWizard(GroupWizard::MembersOnly); });
    // The inner block ends the hourglass cursor as soon as DeleteGroup returns, before the grids
    // are synced. m_changed is set without checking any outcome.
    connect(btnUsunGrupe, &QPushButton::clicked, this, [this] {
        {
            CursorGuard hourglass;
            GroupModule()->DeleteGroup();
        }
        m_changed = true;
        syncGrids();
    });
    connect(btnWykaz, &QPushButton::clicked, this, [this] {
        CursorGuard hourglass;
        ShowGroupList(this);
    });
    // Only this button runs closeWithRebuild and ends with Accepted. Closing by Esc or the title
    // bar rejects the dialog and skips the rebuild.
    connect(btnZamknij, &QPushButton::clicked, this, &TfrmZarzGrpZq::closeWithRebuild);
    g->Refresh();
    syncGrids();
}

// Remembers the current group's identifier, or 0 when there are no groups, then runs the wizard.
// It then refreshes the module and puts the cursor on the group that is current after the wizard,
// falling back to the one current before. Example: group 12 gets identifier 15, so edited is 15
// and LocateGroup(15) finds it; if 15 cannot be found, the cursor goes back to 12.
void TfrmZarzGrpZq::runWizard(int mode)
{
    TdtmZarzGrpZq *g = GroupModule();
    const int group = g->tblZqDop().isEmpty() ? 0 : g->tblZqDop().fieldByName(QStringLiteral("ID_Zq")).asInteger();
    // m_changed is set only when the wizard reports it finished; a cancelled wizard leaves it as
    // it was.
    if (OpenGroupWizard(mode, this))
        m_changed = true;
    // The lists show what is stored now, on the group just edited (its identifier may be new).
    const int edited = g->tblZqDop().isEmpty() ? group : g->tblZqDop().fieldByName(QStringLiteral("ID_Zq")).asInteger();
    g->Refresh();
    if (!g->LocateGroup(edited))
        g->LocateGroup(group);
    syncGrids();
}

// The change, members and delete buttons are enabled only with the modify right and a current
// group. recNo counts from 1 and grid rows from 0, so record 3 selects row 2.
void TfrmZarzGrpZq::syncGrids()
{
    TdtmZarzGrpZq *g = GroupModule();
    const bool has = !g->tblZqDop().isEmpty();
    btnZmienDane->setEnabled(btnDodajGrupe->isEnabled() && has);
    btnJednostki->setEnabled(btnDodajGrupe->isEnabled() && has);
    btnUsunGrupe->setEnabled(btnDodajGrupe->isEnabled() && has);
    if (has)
        gridGrupy->selectRow(g->tblZqDop().recNo() - 1);
}

// The rebuild, shown in a progress window, runs only when m_changed was set; accepting afterwards
// makes OpenGroupManager return true.
void TfrmZarzGrpZq::closeWithRebuild()
{
    if (m_changed) {
        CursorGuard hourglass;
        TfrmProgress progress(this);
        GroupModule()->RebuildPeriodUnitLists(&progress);
    }
    accept();
}

// The count is kept for the window's life, and nothing here resets it. The first two double clicks
// do nothing; the third and each later one open the designer, but only for an administrator. A
// non-administrator's clicks still use up the first two.
void TfrmZarzGrpZq::designerSpotDoubleClicked()
{
    if (++m_designerClicks < 3)
        return;
    // The template's designer is for the administrator only.
    if (HasRight(kRightsGroup, kRightAdministrator))
        ShowGroupList(this, true);
}

// Returns true for the spot's double clicks so they go no further; all other events pass on to
// QDialog's filter.
bool TfrmZarzGrpZq::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlDesigner && event->type() == QEvent::MouseButtonDblClick) {
        designerSpotDoubleClicked();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Returns false when the module cannot be acquired, and true only when the window was closed
// through its close button.
bool OpenGroupManager(QWidget *parent)
{
    {
        CursorGuard hourglass;
        if (!AcquireGroupModule())
            return false;
    }
    bool ok = false;
    {
        TfrmZarzGrpZq window(parent);
        ok = window.exec() == QDialog::Accepted;
    }
    ReleaseGroupModule();
    return ok;
}

// Takes its own acquire and release pair around the report. If PrepareGroupList fails, nothing is
// shown; designer picks the report designer instead of the preview.
void ShowGroupList(QWidget *parent, bool designer)
{
    if (!AcquireGroupModule())
        return;
    {
        ReportEngine engine;
        if (GroupModule()->PrepareGroupList(engine))
            ReportPreviewDialog::showReport(
                engine, GroupModule()->groupListTemplatePath(), QStringLiteral("Wykaz grup"), parent,
                designer ? ReportPreviewDialog::ShowMode::Designer : ReportPreviewDialog::ShowMode::Preview);
    }
    ReleaseGroupModule();
}

// ------------------------------------------------------------------ the wizard

TfrmWizAddGrpZq::TfrmWizAddGrpZq(GroupWizard &wizard, QWidget *parent) : QDialog(parent), m_wizard(wizard)
{
    // The member grids bind to the module's tables, so the module must already be acquired; the
    // steps are wired to the GroupWizard passed in.
    setWindowTitle(QStringLiteral("Grupa jednostek"));
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    Wizard = new TWizardNotebook(this);

    auto *basic = new QWidget;
    auto *bf = new QFormLayout(basic);
    edtId = new QLineEdit(basic);
    edtId->setMaxLength(5);
    // At most five digits, 0 to 99999.
    edtId->setValidator(new QIntValidator(0, 99999, edtId));
    bf->addRow(QStringLiteral("Identyfikator grupy"), edtId);
    edtName = new QLineEdit(basic);
    edtName->setMaxLength(252);
    bf->addRow(QStringLiteral("Nazwa grupy"), edtName);
    edtAddressee = new QPlainTextEdit(basic);
    edtAddressee->setFixedHeight(70);
    bf->addRow(QStringLiteral("Adresat\nsprawozdań:"), edtAddressee);
    auto *dates = new QGroupBox(QStringLiteral("Okres obowiązywania wpisu"), basic);
    auto *df = new QFormLayout(dates);
    dpocz = new DateEdit(dates);
    dkon = new DateEdit(dates);
    df->addRow(QStringLiteral("Data od:"), dpocz);
    df->addRow(QStringLiteral("Data do:"), dkon);
    bf->addRow(dates);
    Wizard->addPage(basic, QStringLiteral("basic"));

    auto *members = new QWidget;
    auto *mh = new QHBoxLayout(members);
    TdtmZarzGrpZq *g = GroupModule();
    const QList<std::pair<const char *, const char *>> cols = {
        {"ID_Zq", "Identyfikator"}, {"URZAD", "Nazwa"}, {"DPOCZ", "Data pocz."}, {"DKON", "Data końca"}};
    auto *availBox = new QGroupBox(QStringLiteral("Obsługiwane jednostki"), members);
    auto *ab = new QVBoxLayout(availBox);
    gridAvailable = makeMemTableGrid(g->tblZqDopAll(), cols, availBox);
    gridAvailable->setColumnWidth(1, 220);
    ab->addWidget(gridAvailable);
    auto *middle = new QVBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Dodaj -->"), members);
    btnRemove = new QPushButton(QStringLiteral("Usuń <--"), members);
    middle->addStretch();
    middle->addWidget(btnAdd);
    middle->addWidget(btnRemove);
    middle->addStretch();
    auto *chosenBox = new QGroupBox(QStringLiteral("Jednostki przypisane do grupy"), members);
    auto *cb = new QVBoxLayout(chosenBox);
    gridChosen = makeMemTableGrid(g->tblZqDopDodane(), cols, chosenBox);
    gridChosen->setColumnWidth(1, 220);
    cb->addWidget(gridChosen);
    mh->addWidget(availBox, 1);
    mh->addLayout(middle);
    mh->addWidget(chosenBox, 1);
    Wizard->addPage(members, QStringLiteral("members"));
    const WizardFrame frame = frameWizard(this, layout, Wizard,
                                          {QStringLiteral("Podstawowe informacje o grupie jednostek"),
                                           QStringLiteral("Jednostki należące do grupy")},
                                          {QStringLiteral("Wprowadź podstawowe informacje o grupie "),
                                           QStringLiteral("Wybierz jednostki należące do grupy")},
                                          true);
    btnBack = frame.back;
    btnNext = frame.next;
    btnCancel = frame.cancel;
    // Buttons and double clicks go straight to the module; the dialog keeps no member list of its
    // own.
    connect(btnAdd, &QPushButton::clicked, this, [] { GroupModule()->AddMember(); });
    connect(btnRemove, &QPushButton::clicked, this, [] { GroupModule()->RemoveMember(); });
    connect(gridAvailable, &QTableView::doubleClicked, this, [] { GroupModule()->AddMember(); });
    connect(gridChosen, &QTableView::doubleClicked, this, [] { GroupModule()->RemoveMember(); });
    // When finalState is set, nothing happens here and the Next handler below finishes instead.
    // Otherwise, setting newPage to the current index keeps the wizard on this page. That happens
    // when an identifier change, the group check or entry to the members page is refused.
    Wizard->setOnButtonBeforeNextClick([this](TWizardNotebook *, bool finalState, int &newPage) {
        if (finalState)
            return;
        // The fields are written into the row first, so the checks below see what is typed now.
        storeRow();
        // Covers an edited identifier that identifierLeft has not yet handled, with the same
        // restore on refusal.
        if (m_wizard.identifierEditable() && edtId->text() != m_idOnEntry) {
            if (!m_wizard.ChangeIdentifier(edtId->text())) {
                edtId->setText(m_idOnEntry);
                newPage = Wizard->PageIndex();
                return;
            }
            m_idOnEntry = edtId->text();
        }
        if (!m_wizard.ValidateGroupPage()) {
            newPage = Wizard->PageIndex();
            // The cursor goes to the field the message is about.
            QWidget *refused =
                m_wizard.refusedField() == QLatin1String("UWAGI")   ? static_cast<QWidget *>(edtAddressee)
                : m_wizard.refusedField() == QLatin1String("URZAD") ? static_cast<QWidget *>(edtName)
                                                                    : nullptr;
            if (refused)
                refused->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!m_wizard.EnterMembersPage())
            newPage = Wizard->PageIndex();
    });
    // A successful Finish accepts the dialog; a failed one sets result 0, which leaves the wizard
    // open.
    Wizard->setOnButtonNextClick([this](TWizardNotebook *, bool finalState) {
        if (!finalState)
            return;
        if (m_wizard.Finish())
            accept();
        else
            setResult(0);
    });
    OnFieldExit(edtId, this, [this] { identifierLeft(); });
    Wizard->loaded();
    // m_idOnEntry is taken after loadRow, so the first comparison is against the stored
    // identifier.
    edtId->setReadOnly(!m_wizard.identifierEditable());
    loadRow();
    m_idOnEntry = edtId->text();
    if (m_wizard.startPage() == 1) {
        // Members only: straight to the second page, whose Next finishes.
        Wizard->setStartPage(1);
        // value(1) gives an empty caption if a list has fewer than two entries.
        frame.header->setText(Wizard->HeaderCaption().value(1));
        frame.info->setText(Wizard->InfoCaption().value(1));
        btnBack->hide(); // the group's data are not this mode's business
    } else {
        Wizard->setPageIndex(0);
    }
}

// Runs on leaving the identifier field. Unchanged text or a read-only identifier does nothing.
// Example: on entry the field held 12 and 15 is typed; if ChangeIdentifier accepts it, 15 becomes
// m_idOnEntry, and if it refuses, the field shows 12 again.
void TfrmWizAddGrpZq::identifierLeft()
{
    if (!m_wizard.identifierEditable() || edtId->text() == m_idOnEntry)
        return;
    if (m_wizard.ChangeIdentifier(edtId->text()))
        m_idOnEntry = edtId->text();
    else
        edtId->setText(m_idOnEntry);
}

// A missing key gives an empty text or an invalid date. The identifier is only displayed here, and
// only ChangeIdentifier writes it back.
void TfrmWizAddGrpZq::loadRow()
{
    const QVariantMap &row = m_wizard.row();
    edtId->setText(row.value(QStringLiteral("ID_Zq")).toString());
    edtName->setText(row.value(QStringLiteral("URZAD")).toString());
    edtAddressee->setPlainText(row.value(QStringLiteral("UWAGI")).toString());
    dpocz->setDate(row.value(QStringLiteral("DPOCZ")).toDate());
    dkon->setDate(row.value(QStringLiteral("DKON")).toDate());
}

// The name is trimmed and the addressee is not; either one, if empty, is stored as a null value,
// so a name of only spaces becomes null. Dates go in as the editors hold them.
void TfrmWizAddGrpZq::storeRow()
{
    QVariantMap &row = m_wizard.row();
    const QString name = edtName->text().trimmed();
    row.insert(QStringLiteral("URZAD"), name.isEmpty() ? QVariant() : QVariant(name));
    const QString addressee = edtAddressee->toPlainText();
    row.insert(QStringLiteral("UWAGI"), addressee.isEmpty() ? QVariant() : QVariant(addressee));
    row.insert(QStringLiteral("DPOCZ"), dpocz->date());
    row.insert(QStringLiteral("DKON"), dkon->date());
}

void TfrmWizAddGrpZq::reject()
{
    // The window's own close button acts like "Anuluj": no half-made group is left behind.
    m_wizard.Cancel();
    QDialog::reject();
}

// The right is checked before the module is touched. The module is released whatever
// runWizardDialog returns, and its result is passed on.
bool OpenGroupWizard(int mode, QWidget *parent)
{
    if (!HasRight(kRightsGroup, kRightModifyReports))
        return false;
    if (!AcquireGroupModule())
        return false;
    const bool finished = runWizardDialog<GroupWizard, TfrmWizAddGrpZq>(*GroupModule(), mode, parent);
    ReleaseGroupModule();
    return finished;
}

} // namespace pellar
