/*
 * A dialog for entering one report. It builds four parts: a report-date field at the top, a
 * checkable band for choosing a version, a data panel with an error line, and a row of command
 * buttons. Each button's work runs through RunCommand. Every save goes through SaveData: it first
 * commits what is typed in the fields and cells, posts the header table and pending rows, and only
 * then asks the store to write. Closing, whether by the window or by done, passes through
 * formClose, which reads SaveOnClose and uses m_path to take, store or drop the edits. showEvent
 * binds the store's header table and reads the rights before the first RefreshView.
 */
#include "core/ui/FrmInpZq.h"

#include "common/ui/DateEdit.h"
#include "core/InpZq.h"
#include "core/ReportContext.h"
#include "core/ReportOpen.h"
#include "core/ReportRights.h"
#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq.h"
#include "core/ui/CloseMenu.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportFormEscape.h"
#include "core/ui/ReportFormFocus.h"
#include "core/ui/ReportFormCommands.h"
#include "core/ui/ReportDialogs.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "shell/PeriodHelpers.h"
#include "shell/ReportDates.h"
#include "shell/dmMainZq.h"
#include "shell/ui/HelpWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellar {

namespace {

// Makes a push button parented to `parent`, so the parent's widget tree owns it; the object name
// is what later lookups and styling find it by.
QPushButton *button(const QString &name, const QString &text, const QString &hint, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
}

} // namespace

// m_path gets four callbacks: the current store, a take step, a read-anew step and a
// close-without-saving step. The take step needs the report date accepted first; `&&`
// short-circuits, so the own fields are not taken when the date is refused.
TFrmInpZq::TFrmInpZq(QWidget *parent)
    : QDialog(parent),
      m_path(this, {[this] { return Store; }, [this] { return takeDate() && TakeOwnFields(); },
                    [this] { readReportAnew(); },
                    [this] {
                        // The flag is cleared before done, so formClose takes its no-save branch:
                        // open cell editors are dropped and nothing is stored.
                        SaveOnClose = false;
                        done(QDialog::Accepted);
                    }})
{
    setObjectName(QStringLiteral("FrmInpZq"));
    setWindowTitle(QStringLiteral("Sprawozdanie"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(631, 413);
    InstallEscapeCancels(this);
    InstallKeysStayInFields(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    buildTop(layout);
    buildBand(layout);
    m_panel7 = new QWidget(this);
    m_panel7->setObjectName(QStringLiteral("Panel7"));
    layout->addWidget(m_panel7, 1);
    m_edBl = new QLineEdit(this);
    m_edBl->setObjectName(QStringLiteral("EdBl"));
    m_edBl->setReadOnly(true);
    m_edBl->setFocusPolicy(Qt::NoFocus); // it only tells; nothing is typed into it
    layout->addWidget(m_edBl);
    buildBottom(layout);
    // addAmountField registers each amount edit with this handler, so it must exist before any
    // field is added.
    m_keys = new FieldKeyHandler(this, true);
    // Report variables named in the printout template are resolved by GetReportVariable when
    // BtnViewClick shows m_report.
    m_report.setVariableHandler([](const QString &name, QVariant &value) { GetReportVariable(name, value); });

    // FormCreate
    SaveOnClose = true;
    // showEvent computes the title again, because Kind is read anew there, and sets it as the
    // window title.
    Title = ReportTitle(Kind, true);
    // These three commands each start with SaveData, so their hints say that pressing them saves.
    for (QPushButton *b : {m_btnWeryfikuj, m_btnKor, m_btnZakoncz})
        b->setToolTip(b->toolTip() + kSavesHint);
}

TFrmInpZq::~TFrmInpZq()
{
    // Without this, a currentChanged from the header table during destruction would call
    // RefreshView on a form that is half torn down.
    QObject::disconnect(m_headerHook);
}

void TFrmInpZq::buildTop(QLayout *layout)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Data sprawozdania"), panel));
    m_edDataS = new DateEdit(panel);
    m_edDataS->setObjectName(QStringLiteral("EdDataS"));
    m_edDataS->setToolTip(QStringLiteral("Data sporządzenia sprawozdania"));
    // With this filter, leaving the date field runs the period check in eventFilter.
    m_edDataS->installEventFilter(this);
    row->addWidget(m_edDataS);
    auto *info = new QToolButton(panel);
    info->setObjectName(QStringLiteral("BtnInfo"));
    info->setText(QStringLiteral("i"));
    info->setToolTip(QStringLiteral("Informacje o j.s.t."));
    connect(info, &QToolButton::clicked, this, [] { ShowUnitData(); });
    row->addWidget(info);
    row->addStretch();
    layout->addWidget(panel);
}

void TFrmInpZq::buildBand(QLayout *layout)
{
    const ReportChoiceBand band = CreateReportChoiceBand(this);
    m_band = band.box;
    m_bandBody = band.body;
    QVBoxLayout *outer = band.layout;
    auto *body = new QVBoxLayout(m_bandBody);
    body->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Rok sprawozdawczy"), m_bandBody));
    m_edRok = new QLineEdit(m_bandBody);
    m_edRok->setReadOnly(true);
    m_edRok->setFixedWidth(40);
    m_edOkres = new QLineEdit(m_bandBody);
    m_edOkres->setReadOnly(true);
    // These fields only display the year and period from the report context; BindStore fills them.
    for (QLineEdit *shown : {m_edRok, m_edOkres})
        shown->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_edRok);
    row->addWidget(m_edOkres);
    m_lblKor = new QLabel(QStringLiteral("Korekta"), m_bandBody);
    m_lblKor->setObjectName(QStringLiteral("LblKor"));
    // The Window colour of the palette is painted only when the label fills its background.
    m_lblKor->setAutoFillBackground(true);
    QPalette korekta = m_lblKor->palette();
    korekta.setColor(QPalette::WindowText, Qt::red);
    korekta.setColor(QPalette::Window, Qt::yellow);
    m_lblKor->setPalette(korekta);
    row->addWidget(m_lblKor);
    row->addStretch();
    body->addLayout(row);
    m_gridWybS = new QTableView(m_bandBody);
    m_gridWybS->setObjectName(QStringLiteral("GridWybS"));
    m_gridWybS->setFocusPolicy(Qt::ClickFocus);
    // A double click on a version acts as the Tak button.
    connect(m_gridWybS, &QTableView::doubleClicked, this, [this] { RunCommand([this] { BtnTakClick(); }); });
    body->addWidget(m_gridWybS);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_btnTak = button(QStringLiteral("BtnTak"), QStringLiteral("&Tak"), QString(), m_bandBody);
    m_btnAnuluj = button(QStringLiteral("BtnAnuluj"), QStringLiteral("Anuluj"), QString(), m_bandBody);
    connect(m_btnTak, &QPushButton::clicked, this, [this] { RunCommand([this] { BtnTakClick(); }); });
    connect(m_btnAnuluj, &QPushButton::clicked, this, [this] { RunCommand([this] { BtnAnulujClick(); }); });
    buttons->addWidget(m_btnTak);
    buttons->addWidget(m_btnAnuluj);
    body->addLayout(buttons);
    outer->addWidget(m_bandBody);
    // The band body starts hidden. The group box's check state and this visibility are kept in
    // step by setBandExpanded.
    m_bandBody->setVisible(false);
    // Its full height where the screen has room; on a short screen it gives way (its grid scrolls),
    // so that the form's fields and buttons stay within reach.
    m_bandBody->setMinimumHeight(140);
    m_bandBody->setMaximumHeight(280 - 30);
    m_bandBody->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The check box of the group box drives the band. The early return stops re-entry when
    // setBandExpanded itself changes the check state.
    connect(m_band, &QGroupBox::toggled, this, [this](bool on) {
        if (on == m_bandBody->isVisible())
            return;
        // Opening the band saves: what is typed is taken first, or the band stays shut.
        if (on) {
            // setBandExpanded returns without showing the body when the save fails. The box is
            // then unchecked with its signals blocked, so this handler does not run again for that
            // change.
            if (!RunCommand([this] { setBandExpanded(true); }) && !bandExpanded()) {
                const QSignalBlocker quiet(m_band);
                m_band->setChecked(false);
            }
            return;
        }
        // Shutting the band through the box keeps the chosen header row, unlike Anuluj, which goes
        // back to the bookmark.
        setBandExpanded(false);
    });
    layout->addWidget(m_band);
}

void TFrmInpZq::buildBottom(QLayout *layout)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    auto *help = new QToolButton(panel);
    help->setObjectName(QStringLiteral("SpeedButton1"));
    help->setText(QStringLiteral("?"));
    connect(help, &QToolButton::clicked, this,
            [] { ShowHelpTopic(kReportFormHelpTopic, true); });
    row->addWidget(help);

    // The navigator acts on the table of the current Kind. Posting, deleting, inserting and taking
    // an open edit are all routed back through this form.
    m_navigator = CreateTableNavigator(panel, [this] { return NavigatorTable(); },
                                       {[this] { NavigatorPost(); }, [this] { RefreshView(); }, {},
                                        [this] { return NavigatorAddsRows(); },
                                        [this](MemTable &t) { NavigatorDelete(t); },
                                        [this](MemTable &t) { NavigatorInsert(t); },
                                        [this] { return TakeOpenEdit(); }});
    row->addWidget(m_navigator);
    row->addStretch();

    m_btnUsun = button(QStringLiteral("btnUsunSpr"), QStringLiteral("Usuń"),
                       QStringLiteral("Usuń niewysłane sprawozdanie"), panel);
    m_btnKor = button(QStringLiteral("BtnKor"), QStringLiteral("Korekta"),
                      QStringLiteral("Generuj sprawozdanie korygujące"), panel);
    m_btnWeryfikuj = button(QStringLiteral("BtnWeryfikuj"), QStringLiteral("Weryfikacja"),
                            QStringLiteral("Weryfikacja wprowadzonego sprawozdania"), panel);
    m_btnZakoncz = button(QStringLiteral("BtnZakoncz"), QStringLiteral("Zatwierdź"),
                          QStringLiteral("Zakończenie wprowadzania danych do sprawozdania"), panel);
    m_btnView = button(QStringLiteral("btnView"), QStringLiteral("&Drukuj"),
                       QStringLiteral("Podgląd wydruku sprawozdania"), panel);
    m_btnUwagi = CreateRemarksButton(panel);
    m_btnUwagi->setObjectName(QStringLiteral("ButtonUwagi"));
    m_btnUwagi->setToolTip(QStringLiteral("Uwagi ..."));
    m_btnMetka = button(QStringLiteral("ButtonMetka"), QStringLiteral("M"),
                        QStringLiteral("Metka sprawozdania ..."), panel);
    m_btnMetka->setFixedWidth(28);
    m_btnClose = new QToolButton(panel);
    m_btnClose->setObjectName(QStringLiteral("ToolbarButton971"));
    m_btnClose->setText(QStringLiteral("&Zamknij"));
    // The main part of the button closes the form. The arrow opens the close menu that BindStore
    // attaches.
    m_btnClose->setPopupMode(QToolButton::MenuButtonPopup);
    for (QWidget *w : std::initializer_list<QWidget *>{m_btnUsun, m_btnKor, m_btnWeryfikuj, m_btnZakoncz,
                                                       m_btnView, m_btnUwagi, m_btnMetka, m_btnClose})
        row->addWidget(w);
    // Every command button runs its work through RunCommand. Only the close button below calls
    // done directly, and done still goes through formClose.
    const auto command = [this](QAbstractButton *b, const std::function<void()> &run) {
        connect(b, &QAbstractButton::clicked, this, [this, run] { RunCommand(run); });
    };
    command(m_btnUsun, [this] { DeleteCurrentReport(); });
    command(m_btnKor, [this] { BtnKorClick(); });
    command(m_btnWeryfikuj, [this] { BtnWeryfikujClick(); });
    command(m_btnZakoncz, [this] { BtnZakonczClick(); });
    command(m_btnView, [this] { BtnViewClick(); });
    command(m_btnUwagi, [this] { ButtonUwagiClick(); });
    command(m_btnMetka, [this] { ButtonMetkaClick(); });
    connect(m_btnClose, &QToolButton::clicked, this, [this] { done(QDialog::Accepted); });
    layout->addWidget(panel);
}

MemTable *TFrmInpZq::kindTable() const
{
    // With no store bound there is no table, so the navigator has nothing to act on.
    return Store ? Store->SourceOfKind(Kind) : nullptr;
}

MemTable *TFrmInpZq::NavigatorTable()
{
    return kindTable();
}

void TFrmInpZq::NavigatorDelete(MemTable &table)
{
    DeleteTableRow(table);
}

void TFrmInpZq::NavigatorInsert(MemTable &table)
{
    table.insert();
}

void TFrmInpZq::NavigatorPost()
{
    // Pending rows are posted first, then the navigator's table if it is still in edit.
    PostPending(true);
    if (MemTable *t = NavigatorTable(); t && t->isEditing())
        t->post();
}

// --- show, activate, close ---------------------------------------------------------------------------

void TFrmInpZq::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example restoring from minimized, and
    // does not rebind the store or reset the band.
    if (event->spontaneous())
        return;
    Title = ReportTitle(Kind, true);
    setWindowTitle(Title);
    BindStore();
    MayClose = hasReportRight(kRightClose);
    MayDelete = hasReportRight(kRightDelete);
    // Editing needs the modify right, and a preview never edits.
    Editable = hasReportRight(kRightModify) && !Preview;
    setBandExpanded(false);
    RefreshView();
    FocusFirstField();
}

bool TFrmInpZq::event(QEvent *event)
{
    // Each activation sets the flag back to true. formClose therefore reads it before any message
    // it shows could activate the form again.
    if (event->type() == QEvent::WindowActivate)
        SaveOnClose = true;
    return QDialog::event(event);
}

bool TFrmInpZq::formClose()
{
    // A second call, such as closeEvent after done, returns true without taking or saving again.
    if (m_closed)
        return true;
    // Read before anything is taken: a message said meanwhile activates the form again, which
    // sets the flag that "Zamknij bez zapisywania zmian" cleared.
    const bool save = SaveOnClose;
    if (!save) {
        // What is open in a cell goes unsaid with the rest: the window leaving it is no post.
        for (TInpGrid *grid : findChildren<TInpGrid *>())
            grid->dropEditor();
        SaveOnClose = false;
        m_closed = true;
        QObject::disconnect(m_headerHook);
        return true;
    }
    // A refused cell, field or report date, or a row being entered that lacks a code, keeps the
    // form open on it; so does a save not stored, unless the operator chose to close without
    // saving (a version read anew stays shown).
    const bool closes = m_path.closeSaving(
        [this] { return Editable ? TakeOpenEdit() && CheckRowsBeingEntered(this) : commitFields(); },
        [this] {
            SaveOnClose = true;
            m_closed = true;
            return HasChanges() ? SaveAll() : SaveOutcome{};
        });
    // The store step set m_closed, but the form stays open, so the flag is cleared again for the
    // next attempt.
    if (!closes) {
        m_closed = false;
        return false;
    }
    QObject::disconnect(m_headerHook);
    return true;
}

void TFrmInpZq::closeEvent(QCloseEvent *event)
{
    // A refused take or an unstored save keeps the window open by ignoring the close.
    if (!formClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmInpZq::done(int result)
{
    if (!formClose())
        return;
    QDialog::done(result);
}

void TFrmInpZq::BindStore()
{
    QObject::disconnect(m_headerHook);
    // The header table, MemSprawozd, is what the date link, the version chooser and the command
    // buttons all act on.
    m_header = Store ? &Store->MemSprawozd() : nullptr;
    if (!m_header)
        return;
    // Any move of the header's current row redraws the fields and buttons.
    m_headerHook = connect(m_header, &MemTable::currentChanged, this, [this] { RefreshView(); });
    // The version chooser and the close menu are made only once, on the first bind.
    if (!m_versions)
        m_versions = new VersionChoice(m_gridWybS, m_header, this);
    if (!m_btnClose->menu() && Store) {
        QMenu *menu = CreateCloseMenu(*Store, this);
        connect(menu, &QMenu::aboutToShow, this, [this] {
            // Before the menu opens, the store is pointed at this form and its SaveOnClose flag,
            // which its items can clear.
            if (Store)
                Store->SetCloseTarget(this, &SaveOnClose);
        });
        m_btnClose->setMenu(menu);
    }
    // The date link is rebuilt on each bind, since the header table may be a different object now.
    delete m_dateLink;
    m_dateLink = new FieldLink(m_edDataS, m_header, QStringLiteral("DAT_SKW"));
    const ReportContext c = currentReportContext();
    m_edRok->setText(FullYear(c.ROK));
    // The period name comes from the main data module's row when that module exists, or else from
    // PeriodName of the context's period.
    m_edOkres->setText(mainDataModuleExists()
                           ? dtmMainZq().MemMain().fieldByName(QStringLiteral("OkresNazwa")).asString()
                           : PeriodName(c.OKRES));
}

// --- view
// ----------------------------------------------------------------------------------------------------

void TFrmInpZq::RefreshView()
{
    // The error line is emptied here and filled again when a report field gains focus.
    m_edBl->clear();
    if (TdtmInpZq *inp = dtmInpZq())
        inp->ChecksEnabled = Editable && IsCurrentReportOpen();
    if (m_dateLink) {
        m_dateLink->refresh();
        m_dateLink->setReadOnly(!(Editable && IsCurrentReportOpen()));
    }
    for (FieldLink *link : fieldLinks()) {
        link->refresh();
        link->setReadOnly(!(Editable && IsCurrentReportOpen()));
    }
    UpdateButtons();
}

void TFrmInpZq::UpdateButtons()
{
    UpdateReportCommandButtons({m_btnUsun, m_btnKor, m_btnZakoncz, m_btnWeryfikuj, m_navigator, m_lblKor}, m_header,
                               Preview, Editable, MayDelete, MayClose);
    // Insert and delete only where the navigator acts on a list of rows.
    for (const char *name : {"NavInsert", "NavDelete"})
        if (auto *b = m_navigator->findChild<QWidget *>(QLatin1String(name)))
            b->setEnabled(NavigatorAddsRows());
}

void TFrmInpZq::DisableDataControls()
{
    if (m_header)
        m_header->disableControls();
}

void TFrmInpZq::EnableDataControls()
{
    if (m_header)
        m_header->enableControls();
}

void TFrmInpZq::PostTable(MemTable *table, bool keepCheck)
{
    PostWithoutBeforePost(table, keepCheck);
}

void TFrmInpZq::PostHeader()
{
    PostWithoutBeforePost(m_header, false);
}

// --- saving
// -----------------------------------------------------------------------------------------------------

bool TFrmInpZq::takeDate()
{
    // A command reached from the date field (a mnemonic, a tool button) leaves it too.
    if (m_dateLink && m_edDataS->hasFocus())
        return EdDataSChange();
    if (m_dateLink)
        m_dateLink->commit();
    return true;
}

bool TFrmInpZq::commitFields()
{
    CommitGridEditors(this);
    // commit() is evaluated before `taken`, so every link is committed even after an earlier
    // refusal. The result is false if the date or any field was refused.
    bool taken = takeDate();
    for (FieldLink *link : fieldLinks())
        taken = link->commit() && taken;
    return taken;
}

SaveOutcome TFrmInpZq::SaveHeader()
{
    // What is typed goes into the tables before any save walks them and redraws the fields.
    commitFields();
    PostHeader();
    // Without editing or a store, nothing is written and an empty outcome is returned.
    if (!Editable || !Store)
        return {};
    // NODATA is updated before the headers are written, so the write includes it.
    UpdateNoData();
    return Store->SaveReportHeaders(false);
}

SaveOutcome TFrmInpZq::SaveData(bool final)
{
    // The rows, the header and NODATA in one commit (the store writes only what changed).
    commitFields();
    PostHeader();
    PostPending(false);
    if (!Editable || !Store)
        return {};
    // A failed PrepareSave gives a failed outcome with a message, and the store is not called.
    if (!PrepareSave())
        return SaveOutcome::failed(QStringLiteral("Nie udało się przygotować sprawozdania do zapisu."));
    UpdateNoData();
    const SaveOutcome saved = Store->SaveCurrentReportWithHeaders(Kind, final);
    // SaveStored runs only when the store reports the save stored.
    if (saved.stored())
        SaveStored();
    return saved;
}

SaveOutcome TFrmInpZq::SaveAll()
{
    // SaveAll is the non-final save: SaveData(false).
    return SaveData(false);
}

void TFrmInpZq::readReportAnew()
{
    // The headers are read first, then the current report, then ReportReadAnew is notified.
    ReloadHeaders(Kind);
    ReloadCurrentReport();
    ReportReadAnew();
}

bool TFrmInpZq::DeleteCurrentReport()
{
    if (!Store || !m_header)
        return false;
    // The deletion helper gets a save step that also posts the header. It may use that step before
    // removing the shown version.
    const DeletionResult result = DeleteShownVersion(*Store, *m_header, SaveOnClose, [this] {
        const SaveOutcome saved = SaveAll();
        PostHeader();
        return saved;
    });
    if (result == DeletionResult::Cancelled || result == DeletionResult::Refused)
        return false;
    // With the last version gone, the form closes; done goes through formClose as usual.
    if (result == DeletionResult::DeletedLast) {
        done(QDialog::Accepted);
        return true;
    }
    // Another version remains: the headers are read, the view is redrawn, the current report is
    // loaded, and closing saves again.
    Store->LoadReportHeaders(Kind);
    RefreshView();
    Store->LoadCurrentReport(Kind);
    ReloadCurrentReport();
    SaveOnClose = true;
    return true;
}

// --- buttons
// ----------------------------------------------------------------------------------------------------

bool TFrmInpZq::TakeChosenVersion()
{
    // What was typed since the band opened is saved as opening it saves, before any version is
    // shown (the one shown too is read anew); not stored, the version shown stays with it.
    if (!m_versions)
        return SaveAll().stored();
    // takeAfter runs the save first; when it is not stored, the version shown stays.
    return m_versions->takeAfter([this] { return SaveAll(); });
}

void TFrmInpZq::MarkShownVersion()
{
    if (m_versions)
        m_versions->markShown();
}

void TFrmInpZq::BtnTakClick()
{
    if (!TakeChosenVersion())
        return;
    RefreshView();
    if (Store)
        Store->LoadCurrentReport(Kind);
    // The bookmark is cleared so that a later Anuluj does not jump back to the version left.
    m_bandBookmark = 0;
    setBandExpanded(false);
    RefreshView();
}

void TFrmInpZq::BtnAnulujClick()
{
    // A zero bookmark means none was kept, and the header row then stays where it is.
    if (m_header && m_bandBookmark)
        m_header->gotoBookmark(m_bandBookmark);
    m_bandBookmark = 0;
    setBandExpanded(false);
}

bool TFrmInpZq::bandExpanded() const
{
    return m_bandBody->isVisible();
}

void TFrmInpZq::setBandExpanded(bool expanded)
{
    // Nothing happens when the body's visibility and the box's check state both already match.
    if (expanded == bandExpanded() && m_band->isChecked() == expanded)
        return;
    if (expanded) {
        // Opening needs a stored save. On failure the body stays hidden, and the toggle handler
        // unchecks the box.
        if (!SaveAll().stored())
            return;
        // This header row is where Anuluj returns to.
        m_bandBookmark = m_header ? m_header->bookmark() : 0;
        m_bandBody->setVisible(true);
        m_band->setChecked(true);
        // With Tak as the default button, Enter in the grid takes the chosen version.
        m_btnTak->setDefault(true);
        MarkShownVersion();
        m_gridWybS->setFocus();
    } else {
        m_bandBody->setVisible(false);
        m_band->setChecked(false);
        m_btnTak->setDefault(false);
        // Focus goes to the first field only where typing is possible; otherwise it goes to the
        // band box.
        if (IsCurrentReportOpen() && Editable)
            FocusFirstField();
        else
            m_band->setFocus();
    }
}

void TFrmInpZq::BtnKorClick()
{
    // Nothing is corrected unless the current data was stored. The report is read anew only when a
    // correction was created.
    if (!SaveData(false).stored())
        return;
    if (CreateCorrection())
        ReloadCurrentReport();
    RefreshView();
    // The button pressed is disabled now: the keys go to the correction's first field.
    if (IsCurrentReportOpen() && Editable)
        FocusFirstField();
}

void TFrmInpZq::BtnWeryfikujClick()
{
    if (!SaveData(false).stored())
        return;
    // VerifyReport may end with OperationAborted; no result is shown then.
    try {
        if (Editable && IsCurrentReportOpen())
            VerifyReport();
    } catch (const OperationAborted &) {
        return;
    }
    // The result is shown even when no verification ran because the form cannot edit or the report
    // is not open.
    ShowVerificationResult(0);
    RefreshView();
}

void TFrmInpZq::BtnZakonczClick()
{
    // The approval date is checked before anything is saved.
    if (!CheckApprovalDate(true))
        return;
    // The final save stored, or nothing is approved: the figures shown are the ones approved.
    if (!SaveData(true).stored())
        return;
    // Printing is offered only after an approval.
    const bool approved = ApproveReport();
    RefreshView();
    if (approved && AskPrint())
        BtnViewClick();
}

void TFrmInpZq::BtnViewClick()
{
    // A refused date field stops printing before any save.
    if (!DateFieldsAccept(this))
        return;
    // Held in an optional so the hourglass can be released before the preview dialog opens; an
    // early return also releases it.
    std::optional<CursorGuard> hourglass(std::in_place);
    // The printout reads the database: what is typed must be stored first.
    if (!SaveAll().stored())
        return;
    // The Enable guard re-enables the data controls on every way out, including a missing
    // template.
    DisableDataControls();
    struct Enable
    {
        TFrmInpZq *form;
        ~Enable() { form->EnableDataControls(); }
    } enable{this};
    PreparePrintData();
    // An empty template name from PreparePrintData means nothing is shown.
    if (TemplateFile.isEmpty())
        return;
    if (TdtmDrukZq *print = dtmDrukZq())
        print->PrepareRemarksQuery();
    if (mainDataModuleExists())
        dtmMainZq().OpenZqDopAkt();
    hourglass.reset();
    // The template is looked up in the PathFrm folder from the application config.
    ReportPreviewDialog::showReport(m_report, QDir(appConfig().PathFrm).filePath(TemplateFile), Title, this);
}

void TFrmInpZq::ButtonUwagiClick()
{
    // Pending rows are posted before the remarks dialog edits the UWAGI field of the kind table.
    PostPending(true);
    ShowRemarkDialog(this, kindTable(), QStringLiteral("UWAGI"), Editable);
}

void TFrmInpZq::ButtonMetkaClick()
{
    ShowReportLabel(this, Editable);
}

bool TFrmInpZq::EdDataSChange()
{
    return TakeReportDate(m_edDataS, m_dateLink, m_header, QStringLiteral("form.date"));
}

FieldLink *TFrmInpZq::addAmountField(QLineEdit *edit, MemTable *table, const QString &field, bool amounts)
{
    // BindAmountEdit is given no limit here, so it uses kLargestTypedAmount.
    FieldLink *link = BindAmountEdit(edit, table, field, amounts);
    registerField(link);
    // setLastField runs for each added field, so the last field added is the one the handler holds
    // as last.
    m_keys->watch(edit);
    m_keys->setLastField(edit);
    // This filter writes the field's error text to the error line on focus in.
    edit->installEventFilter(this);
    return link;
}

bool TFrmInpZq::eventFilter(QObject *watched, QEvent *event)
{
    // A date that does not exist is the field's own to refuse; the period check waits for a real one.
    if (watched == m_edDataS && event->type() == QEvent::FocusOut &&
        m_edDataS->refusal().isEmpty())
        EdDataSChange();
    if (event->type() == QEvent::FocusIn && IsReportField(watched)) {
        // The error line explains the field being entered.
        for (FieldLink *link : fieldLinks()) {
            // Each link bound to the focused widget puts its field's error text on the error line.
            if (link->widget() == watched)
                ShowFieldErrorText(link->field(), m_edBl);
        }
    }
    // The filter only reacts to events and passes every one on to the dialog.
    return QDialog::eventFilter(watched, event);
}

} // namespace pellar
