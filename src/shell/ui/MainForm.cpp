/*
 * Builds the main window: a top strip with the operator, year, period and unit controls, eight tab
 * pages of function buttons and report grids, and a bottom strip with help and exit. The
 * constructor records the window in a file-level pointer that instance() returns. It applies one
 * style sheet, whose selectors depend on the object names and dynamic properties set in this file,
 * and builds every widget before connectFunctions runs. Function buttons start disabled and are
 * collected in m_buttons by MainButton key. Each report grid and its note box are appended in tab
 * order to m_reportGrids and m_notes, so equal indices belong to the same page.
 */
#include "shell/ui/MainForm.h"

#include "platform/data/Database.h"

#include "common/Gradient.h"
#include "platform/data/MemTableModel.h"
#include "shell/Startup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace pellar {

namespace {
// Set by the constructor and returned by instance(); the destructor clears it only while it still
// points at that same window.
TMainForm *g_mainForm = nullptr;

// Quiet colours: a light header band over white pages, dark blue captions.
const char *kStyleSheet = R"(
QMainWindow { background: #eef2f7; }
QFrame#topStrip { background: transparent; }
QLabel#caption { color: #1d3557; font-weight: bold; }
QLabel#version { color: #44546a; }
QTabWidget::pane { border: 1px solid #b8c4d4; background: white; top: -1px; }
QTabBar::tab { background: #dde5ef; border: 1px solid #b8c4d4; padding: 6px 14px; margin-right: 2px;
               border-top-left-radius: 4px; border-top-right-radius: 4px; color: #1d3557; }
QTabBar::tab:selected { background: white; border-bottom-color: white; font-weight: bold; }
QTabBar::tab:hover:!selected { background: #e9eff6; }
QGroupBox { border: 1px solid #c9d3e0; border-radius: 4px; margin-top: 10px; padding-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 4px; color: #1d3557; font-weight: bold; }
QPushButton[function="true"] { min-height: 34px; min-width: 128px; padding: 2px 10px; text-align: left; }
QTableView { gridline-color: #dfe5ec; selection-background-color: #2f5d8a; selection-color: white;
             alternate-background-color: #f5f8fb; }
QHeaderView::section { background: #e6ecf3; border: 0; border-right: 1px solid #c9d3e0;
                       border-bottom: 1px solid #c9d3e0; padding: 3px 6px; color: #1d3557; }
QLineEdit[readOnly="true"] { background: #f4f6f9; color: #222; }
)";

// Makes a caption label whose object name "caption" is what the QLabel#caption style rule matches.
// With a buddy, a '&' in the text becomes a mnemonic, so "O&perator" lets Alt+P move the focus to
// the operator field.
QLabel *caption(const QString &text, QWidget *buddy = nullptr)
{
    auto *label = new QLabel(text);
    label->setObjectName(QStringLiteral("caption"));
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

// A display-only field: NoFocus keeps it out of the Tab chain, and its readOnly property matches
// the QLineEdit[readOnly="true"] rule that gives it the grey background.
QLineEdit *readOnlyField(int width)
{
    auto *edit = new QLineEdit;
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    edit->setMinimumWidth(width);
    return edit;
}

// A grid that selects one whole row at a time and cannot be edited in place. Its alternating rows
// take their colour from the style sheet's alternate-background-color, and it has no row-number
// column. Every grid made here carries the dynamic property pellarDataAware = true, which can be
// read back with property().
QTableView *makeGrid()
{
    auto *grid = new QTableView;
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setAlternatingRowColors(true);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(24);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setProperty("pellarDataAware", true);
    return grid;
}
} // namespace

// The global pointer is set first so instance() already answers during construction. buildWindow
// fills every widget member and m_buttons before connectFunctions runs.
TMainForm::TMainForm(QWidget *parent) : QMainWindow(parent)
{
    g_mainForm = this;
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kApplicationTitle);
    setStyleSheet(QString::fromLatin1(kStyleSheet));
    buildWindow();
    connectFunctions();
    resize(1180, 760);
}

// A second TMainForm would have replaced the global in its own constructor, so the pointer is
// reset only if it still names this window.
TMainForm::~TMainForm()
{
    setConnectionLossLog({});
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

TMainForm *TMainForm::instance()
{
    return g_mainForm;
}

// Finds a page by its visible title with '&' mnemonic markers removed, so a tab titled
// "Wys&yłka/Import" matches "Wysyłka/Import". It scans in tab order and returns the first match,
// or -1 when no title matches.
int TMainForm::tabIndex(const QString &caption) const
{
    for (int i = 0; i < m_pgMain->count(); ++i)
        if (m_pgMain->tabText(i).remove(QLatin1Char('&')) == caption)
            return i;
    return -1;
}

// The band runs from y = 0 down to the tab widget's geometry().top(); before the tabs exist it
// fills the whole height. QMainWindow::paintEvent is called afterwards, so its own painting lands
// on top of the band.
void TMainForm::paintEvent(QPaintEvent *event)
{
    // A soft band behind the top strip, the rest plain.
    QPainter painter(this);
    TGradient gradient;
    gradient.setGradientStyle(TGradientStyle::gsLine);
    gradient.setLineDirection(TDirection::diHorizonal);
    gradient.setLineSize(2);
    gradient.setColorCount(2);
    gradient.setColor(1, QColor(0xf9, 0xfb, 0xfd));
    gradient.setColor(2, QColor(0xe3, 0xea, 0xf3));
    gradient.setColor(3, QColor(0xd4, 0xdf, 0xec));
    gradient.Paint(painter, QRect(0, 0, width(), m_pgMain ? m_pgMain->geometry().top() : height()));
    QMainWindow::paintEvent(event);
}

// Stacks the top strip, the tabs and the bottom strip; stretch factor 1 gives all spare height to
// the tabs. The page order set here is the order tabIndex scans and the order in which
// reportGridWithNote fills m_reportGrids and m_notes.
void TMainForm::buildWindow()
{
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    layout->addWidget(buildTopStrip());

    m_pgMain = new QTabWidget;
    m_pgMain->setObjectName(QStringLiteral("pgMain"));
    m_pgMain->setDocumentMode(false);
    m_pgMain->addTab(buildUnitsTab(), QStringLiteral("Wykaz jednostek"));
    m_pgMain->addTab(buildReportsTab(), QStringLiteral("Sprawozdania"));
    m_pgMain->addTab(buildRb3xTab(), QStringLiteral("Rb-3x, 50, 27ZZ"));
    m_pgMain->addTab(buildDebtTab(), QStringLiteral("Dług publiczny"));
    // Of all the pages, only the Bilans page is kept in a member, so it can be reached after
    // construction without a lookup.
    m_tabBalance = buildBalanceTab();
    m_pgMain->addTab(m_tabBalance, QStringLiteral("Bilans"));
    m_pgMain->addTab(buildDispatchTab(), QStringLiteral("Wysyłka/Import"));
    m_pgMain->addTab(buildToolsTab(), QStringLiteral("Narzędzia"));
    m_pgMain->addTab(buildManagementTab(), QStringLiteral("Zarządzanie"));
    layout->addWidget(m_pgMain, 1);
    layout->addWidget(buildBottomStrip());
    setCentralWidget(central);
}

// Puts three rows in grid column 0: operator/year/period, the unit's region fields, and the unit
// selector with its navigator. The version label and the about button sit in column 1, spanning
// rows 0 and 1. Column 0 takes all the extra width.
QWidget *TMainForm::buildTopStrip()
{
    auto *strip = new QFrame;
    strip->setObjectName(QStringLiteral("topStrip"));
    auto *grid = new QGridLayout(strip);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);

    // Operator, year and period.
    m_activeUser = new QLineEdit;
    m_activeUser->setObjectName(QStringLiteral("ActiveUser"));
    // At most four characters can be typed as the operator identifier.
    m_activeUser->setMaxLength(4);
    m_activeUser->setFixedWidth(64);
    m_activeUser->setToolTip(QStringLiteral("Identyfikator użytkownika"));
    m_lblOperator = caption(QStringLiteral("O&perator"), m_activeUser);
    // The label's events pass through TMainForm::eventFilter before the label sees them; QLabel
    // has no click signal of its own.
    m_lblOperator->installEventFilter(this);
    m_setUser = new QToolButton;
    m_setUser->setObjectName(QStringLiteral("SetUser"));
    // Checkable, so the button keeps a pressed or released state instead of only firing once.
    m_setUser->setCheckable(true);
    m_setUser->setToolTip(QStringLiteral("Aktualny użytkownik"));
    m_setUser->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    m_lcRok = new QComboBox;
    m_lcRok->setObjectName(QStringLiteral("lcRok"));
    m_lcRok->setMinimumWidth(80);
    m_lcOkres = new QComboBox;
    m_lcOkres->setObjectName(QStringLiteral("lcOkres"));
    m_lcOkres->setMinimumWidth(130);

    auto *who = new QHBoxLayout;
    who->setSpacing(6);
    who->addWidget(m_lblOperator);
    who->addWidget(m_activeUser);
    who->addWidget(m_setUser);
    who->addSpacing(18);
    who->addWidget(caption(QStringLiteral("Rok"), m_lcRok));
    who->addWidget(m_lcRok);
    who->addSpacing(8);
    who->addWidget(caption(QStringLiteral("Okres"), m_lcOkres));
    who->addWidget(m_lcOkres);
    who->addStretch(1);
    grid->addLayout(who, 0, 0);

    // The local-government unit.
    m_edWojewodztwo = readOnlyField(120);
    m_edPowiat = readOnlyField(120);
    m_edGmina = readOnlyField(140);
    m_edTypGminy = readOnlyField(90);
    auto *where = new QHBoxLayout;
    where->setSpacing(6);
    where->addWidget(caption(QStringLiteral("Województwo")));
    where->addWidget(m_edWojewodztwo, 2);
    where->addWidget(caption(QStringLiteral("Powiat")));
    where->addWidget(m_edPowiat, 2);
    where->addWidget(caption(QStringLiteral("Gmina")));
    where->addWidget(m_edGmina, 2);
    where->addWidget(m_edTypGminy, 1);
    grid->addLayout(where, 1, 0);

    // The unit whose reports are shown, with a navigator on the list of units served.
    m_unitSelector = new QComboBox;
    m_unitSelector->setObjectName(QStringLiteral("lcJednostka"));
    m_unitSelector->setMinimumWidth(360);
    auto *unit = new QHBoxLayout;
    unit->setSpacing(4);
    unit->addWidget(caption(QStringLiteral("Jednostka dostarczająca sprawozdania"), m_unitSelector));
    unit->addWidget(m_unitSelector, 1);
    // Each button carries a move code: 0 first, 1 prior, 2 next, 3 last, 4 refresh. The code is
    // copied into the lambda by value, so each button keeps its own.
    const struct
    {
        QStyle::StandardPixmap icon;
        const char *hint;
        int move;
    } navigator[] = {
        {QStyle::SP_MediaSkipBackward, "Pierwsza jednostka", 0},
        {QStyle::SP_MediaSeekBackward, "Poprzednia jednostka", 1},
        {QStyle::SP_MediaSeekForward, "Następna jednostka", 2},
        {QStyle::SP_MediaSkipForward, "Ostatnia jednostka", 3},
        {QStyle::SP_BrowserReload, "Odśwież", 4},
    };
    for (const auto &nav : navigator) {
        auto *b = new QToolButton;
        b->setIcon(style()->standardIcon(nav.icon));
        b->setToolTip(QString::fromUtf8(nav.hint));
        b->setAutoRaise(true);
        const int move = nav.move;
        connect(b, &QToolButton::clicked, this, [this, move] {
            // Every move, the refresh included, does nothing unless the units model exists, has a
            // table, and that table is active. While m_unitsModel still holds its initial nullptr,
            // all five buttons are inert.
            if (!m_unitsModel || !m_unitsModel->table() || !m_unitsModel->table()->isActive())
                return;
            MemTable &t = *m_unitsModel->table();
            switch (move) {
            case 0: t.first(); break;
            case 1: t.prior(); break;
            case 2: t.next(); break;
            case 3: t.last(); break;
            // Code 4 (Odśwież) does not move the cursor on the units table.
            default: ReopenPeriodViews(); break;
            }
        });
        unit->addWidget(b);
    }
    grid->addLayout(unit, 2, 0);

    // Version and about, on the right.
    m_lblVer = new QLabel;
    m_lblVer->setObjectName(QStringLiteral("version"));
    m_lblVer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_btnAbout = new QToolButton;
    m_btnAbout->setObjectName(QStringLiteral("About"));
    m_btnAbout->setToolTip(QStringLiteral("O programie..."));
    m_btnAbout->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    m_btnAbout->setIconSize(QSize(28, 28));
    m_btnAbout->setAutoRaise(true);
    auto *right = new QHBoxLayout;
    right->addWidget(m_lblVer);
    right->addWidget(m_btnAbout);
    // The alignment pins the version and about pair to the top right instead of letting it spread
    // over both rows.
    grid->addLayout(right, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignTop);
    grid->setColumnStretch(0, 1);
    return strip;
}

// Help sits at the left and Koniec at the right, with a stretch between them; the '&' in "&Koniec"
// gives Alt+K.
QWidget *TMainForm::buildBottomStrip()
{
    auto *strip = new QWidget;
    auto *layout = new QHBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    m_btnHelp = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("Pomoc"));
    m_btnExit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("&Koniec"));
    m_btnExit->setToolTip(QStringLiteral("Koniec programu"));
    layout->addWidget(m_btnHelp);
    layout->addStretch(1);
    layout->addWidget(m_btnExit);
    return strip;
}

// The dynamic property "function" = true is what the QPushButton[function="true"] rule matches. It
// gives each button made here a minimum size of 34 by 128 pixels and left-aligned text. An empty
// hint leaves the tooltip unset.
QPushButton *TMainForm::plainButton(const QString &caption, const QString &hint)
{
    auto *b = new QPushButton(caption);
    b->setProperty("function", true);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// Function buttons start disabled and are registered in m_buttons under their key. QMap::insert
// replaces an earlier entry with the same key, so each MainButton maps to the last button made for
// it. Buttons made only by plainButton (comparison, special, mapping) are not in the map.
QPushButton *TMainForm::functionButton(MainButton which, const QString &caption, const QString &hint)
{
    QPushButton *b = plainButton(caption, hint);
    b->setEnabled(false);
    m_buttons.insert(which, b);
    return b;
}

// Each call appends its grid and its note at the same index of m_reportGrids and m_notes. By build
// order, index 0 is Sprawozdania, then Rb-3x, Dług publiczny, Bilans, and Wysyłka/Import at 4.
// Only the Wysyłka/Import grid gets dispatchColumns = true. gridOut may be null when the caller
// needs no direct handle.
QWidget *TMainForm::reportGridWithNote(QTableView **gridOut, bool dispatch)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    QTableView *grid = makeGrid();
    grid->setProperty("dispatchColumns", dispatch);
    layout->addWidget(grid, 1);
    auto *note = new QPlainTextEdit;
    note->setReadOnly(true);
    note->setMaximumHeight(54);
    note->setPlaceholderText(QStringLiteral("Uwagi do sprawozdania"));
    layout->addWidget(note);
    m_reportGrids.append(grid);
    m_notes.append(note);
    if (gridOut)
        *gridOut = grid;
    return box;
}

QWidget *TMainForm::buildUnitsTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *group = new QGroupBox(QStringLiteral("Jednostki dostarczające sprawozdania"));
    auto *inner = new QVBoxLayout(group);
    m_unitsGrid = makeGrid();
    m_unitsGrid->setObjectName(QStringLiteral("gridUnits"));
    inner->addWidget(m_unitsGrid, 1);
    auto *search = new QHBoxLayout;
    m_searchName = new QLineEdit;
    m_searchName->setPlaceholderText(QStringLiteral("nazwa jednostki"));
    m_searchId = new QLineEdit;
    m_searchId->setPlaceholderText(QStringLiteral("identyfikator"));
    m_searchId->setMaximumWidth(120);
    search->addWidget(caption(QStringLiteral("Szukaj ..."), m_searchName));
    search->addWidget(m_searchName, 1);
    search->addWidget(m_searchId);
    inner->addLayout(search);
    layout->addWidget(group);
    return page;
}

QWidget *TMainForm::buildReportsTab()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(functionButton(MainButton::KindD, QStringLiteral("&Dochody"), QStringLiteral("Rb-27S")));
    buttons->addWidget(functionButton(MainButton::KindW, QStringLiteral("&Wydatki"), QStringLiteral("Rb-28S")));
    buttons->addWidget(functionButton(MainButton::KindZ, QStringLiteral("&Zobowiązania"), QStringLiteral("Rb-Z")));
    buttons->addWidget(functionButton(MainButton::KindN, QStringLiteral("Należności"), QStringLiteral("Rb-N")));
    m_lblHalfYear = caption(QStringLiteral("Półr."));
    buttons->addSpacing(6);
    buttons->addWidget(m_lblHalfYear);
    buttons->addWidget(functionButton(MainButton::KindP, QStringLiteral("Doch. &podatk."), QStringLiteral("Rb-PDP")));
    buttons->addWidget(functionButton(MainButton::KindU, QStringLiteral("Doch. &utrac."),
                                      QStringLiteral("Dochody utracone")));
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *group = new QGroupBox(QStringLiteral("Sprawozdania dla wybranej jednostki"));
    auto *inner = new QVBoxLayout(group);
    inner->addWidget(reportGridWithNote(&m_reportGrid, false), 1);
    // This must follow the call, because m_reportGrid is only assigned through gridOut inside
    // reportGridWithNote.
    m_reportGrid->setObjectName(QStringLiteral("RxDBGrid3"));
    auto *row = new QHBoxLayout;
    row->addWidget(functionButton(MainButton::OpenReport, QStringLiteral("Otwórz sprawozdanie"),
                                  QStringLiteral("Otwarcie wybranego sprawozdania")));
    m_btnComparison = plainButton(QStringLiteral("Zestawienia porównawcze"));
    row->addWidget(m_btnComparison);
    row->addStretch(1);
    inner->addLayout(row);
    layout->addWidget(group, 1);
    return page;
}

QWidget *TMainForm::buildRb3xTab()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *buttons = new QVBoxLayout;
    // Builds Rb-30 to Rb-33 from one table: the number "31" yields the caption "Rb-31" and the
    // tooltip "Sprawozdanie RB 31".
    const std::pair<MainButton, const char *> kinds[] = {
        {MainButton::KindRB30, "30"}, {MainButton::KindRB31, "31"},
        {MainButton::KindRB32, "32"}, {MainButton::KindRB33, "33"}};
    for (const auto &[button, number] : kinds)
        buttons->addWidget(functionButton(button, QStringLiteral("Rb-") + QLatin1String(number),
                                          QStringLiteral("Sprawozdanie RB ") + QLatin1String(number)));
    buttons->addWidget(functionButton(MainButton::KindRB50, QStringLiteral("Rb-50")));
    buttons->addWidget(functionButton(MainButton::KindRBZZ, QStringLiteral("Rb-27ZZ")));
    buttons->addSpacing(10);
    buttons->addWidget(functionButton(MainButton::Rb3xPlan, QStringLiteral("Wykaz sprawozdań"),
                                      QStringLiteral("Tworzenie wykazu sprawozdań Rb-30 do 33 dla \r\nbieżącego "
                                                     "okresu sprawodawczego.")));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(reportGridWithNote(nullptr, false), 1);
    return page;
}

QWidget *TMainForm::buildDebtTab()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(functionButton(MainButton::KindPRBZ, QStringLiteral("&Zobowiązania"),
                                      QStringLiteral("Zobowiązania (BP)")));
    buttons->addWidget(functionButton(MainButton::KindPRBN, QStringLiteral("Należności"),
                                      QStringLiteral("Należności (BP)")));
    buttons->addSpacing(10);
    buttons->addWidget(functionButton(MainButton::DebtPlan, QStringLiteral("Wykaz sprawozdań")));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(reportGridWithNote(nullptr, false), 1);
    return page;
}

QWidget *TMainForm::buildBalanceTab()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *buttons = new QVBoxLayout;
    m_btnMapping = plainButton(QStringLiteral("Mapowanie"));
    // Created hidden and kept out of m_buttons, so nothing in this file shows or enables it.
    m_btnMapping->setVisible(false);
    buttons->addWidget(m_btnMapping);
    auto *unit = new QGroupBox(QStringLiteral("Bilans jednostki"));
    auto *unitLayout = new QVBoxLayout(unit);
    unitLayout->addWidget(functionButton(MainButton::BalanceUnit, QStringLiteral("Bilans")));
    unitLayout->addWidget(functionButton(MainButton::BalancePositions, QStringLiteral("Pozycje bilansu")));
    buttons->addWidget(unit);
    m_grpBalanceCombined = new QGroupBox(QStringLiteral("Bilans łączny"));
    // Events of the Bilans łączny group pass through TMainForm::eventFilter first; QGroupBox has
    // no double-click signal.
    m_grpBalanceCombined->installEventFilter(this);
    auto *combinedLayout = new QVBoxLayout(m_grpBalanceCombined);
    combinedLayout->addWidget(functionButton(MainButton::Groups, QStringLiteral("Grupy Zq")));
    combinedLayout->addWidget(functionButton(MainButton::BalanceCombined, QStringLiteral("Bilans")));
    buttons->addWidget(m_grpBalanceCombined);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(reportGridWithNote(nullptr, false), 1);
    return page;
}

QWidget *TMainForm::buildDispatchTab()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(functionButton(MainButton::ArchiveCheck, QStringLiteral("Kontrola pliku Zip")));
    buttons->addWidget(functionButton(MainButton::NewPeriod, QStringLiteral("Dodaj okres sprawozd.")));
    buttons->addWidget(functionButton(MainButton::Dispatch, QStringLiteral("Wyślij na dyskietce/pocztą internet.")));
    buttons->addWidget(functionButton(MainButton::Import, QStringLiteral("Sprawdź dyskietkę")));
    buttons->addWidget(functionButton(MainButton::CurrentReportsList, QStringLiteral("Wykaz aktualnych sprawozdań")));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(reportGridWithNote(nullptr, true), 1);
    return page;
}

QWidget *TMainForm::buildToolsTab()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *top = new QHBoxLayout;
    top->addWidget(functionButton(MainButton::Classification, QStringLiteral("Klasyfikacja budżetowa")));
    top->addStretch(1);
    layout->addLayout(top);

    auto *group = new QGroupBox(QStringLiteral("Przeliczanie błędów dla aktualnych sprawozdań"));
    auto *inner = new QHBoxLayout(group);
    auto *buttons = new QVBoxLayout;
    // Removing '\r' leaves a single '\n', so the caption shows on two lines: "Przelicz " over
    // "błędy".
    buttons->addWidget(functionButton(MainButton::Recount, QStringLiteral("Przelicz \r\nbłędy").remove(QLatin1Char('\r'))));
    buttons->addWidget(functionButton(MainButton::CheckAll, QStringLiteral("Zaznacz\r\nwszystkie").remove(QLatin1Char('\r'))));
    buttons->addWidget(functionButton(MainButton::UncheckAll, QStringLiteral("Odznacz\r\nwszystkie").remove(QLatin1Char('\r'))));
    buttons->addStretch(1);
    inner->addLayout(buttons);
    auto *boxes = new QGridLayout;
    // Each pair is a kind code and its checkbox text; the code becomes the key in m_kindBoxes,
    // which kindBox() looks up.
    const std::pair<const char *, const char *> kinds[] = {
        {"D", "dochody"},        {"W", "wydatki"},           {"Z", "zobowiązania"},
        {"N", "należności"},     {"RB30", "Rb-30"},          {"RB31", "Rb-31"},
        {"RB32", "Rb-32"},       {"RB33", "Rb-33"},          {"PRBN", "należności (DDP)"},
        {"PRBZ", "zobowiązania (DDP)"}, {"RB50", "Rb-50"},   {"RBZZ", "Rb-27ZZ"},
        {"P", "dochody podatkowe"},
    };
    int i = 0;
    for (const auto &[kind, text] : kinds) {
        auto *box = new QCheckBox(QString::fromUtf8(text));
        m_kindBoxes.insert(QString::fromLatin1(kind), box);
        // Fills columns of six: i % 6 is the row and i / 6 the column, so the 13 boxes use columns
        // 0 to 2. For example, i = 7 ("RB31") goes to row 1, column 1, and i = 12 ("P") sits alone
        // in row 0, column 2.
        boxes->addWidget(box, i % 6, i / 6);
        ++i;
    }
    // value() returns a box here only because "P" is in the table above; without that entry it
    // would return nullptr. The dochody podatkowe box exists but starts hidden.
    m_kindBoxes.value(QStringLiteral("P"))->setVisible(false);
    inner->addLayout(boxes, 1);
    layout->addWidget(group);
    layout->addStretch(1);
    return page;
}

QWidget *TMainForm::buildManagementTab()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *buttons = new QVBoxLayout;
    QPushButton *password = functionButton(MainButton::Password, QStringLiteral("Hasło"), QStringLiteral("Zmiana hasła"));
    password->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    buttons->addWidget(password);
    buttons->addWidget(functionButton(MainButton::Users, QStringLiteral("Użytkownicy")));
    buttons->addWidget(functionButton(MainButton::Params, QStringLiteral("Parametry"),
                                      QStringLiteral("Parametry systemu")));
    buttons->addWidget(functionButton(MainButton::UnitRegister, QStringLiteral("Zarządzanie Jednostkami")));
    // Hidden and kept out of m_buttons, like the mapping button.
    m_btnSpecial = plainButton(QStringLiteral("Funkcje specjalne"));
    m_btnSpecial->setVisible(false);
    buttons->addWidget(m_btnSpecial);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto *right = new QVBoxLayout;
    auto *group = new QGroupBox(QStringLiteral("Dane adresowe użytkownika"));
    auto *form = new QFormLayout(group);
    // Each pair is a field code and its form label; the codes become the keys of m_addressFields.
    const std::pair<const char *, const char *> fields[] = {
        {"URZAD", "Urząd:"},          {"MIEJSC", "Miejscowość:"},        {"ULICA", "Ulica i nr:"},
        {"KODPOCZ", "Kod Poczt.:"},   {"POCZTA", "Poczta:"},             {"KONTAKT", "Osoba do\r\nkontaktu:"},
        {"TELEFON", "Telefon\r\n(centralka):"}, {"FAKS", "Fax:"},        {"TELFAX", "Telefon/fax 2:"},
        {"EMAIL", "Email:"},
    };
    for (const auto &[field, text] : fields) {
        QLineEdit *edit = readOnlyField(240);
        m_addressFields.insert(QString::fromLatin1(field), edit);
        // Form labels are made single-line: '\r' is dropped and '\n' becomes a space, so "Osoba
        // do\r\nkontaktu:" shows as "Osoba do kontaktu:".
        form->addRow(QString::fromUtf8(text).remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                     edit);
    }
    right->addWidget(group);
    m_addressNote = new QPlainTextEdit;
    m_addressNote->setReadOnly(true);
    m_addressNote->setMaximumHeight(70);
    auto *noteRow = new QHBoxLayout;
    // Here only '\r' is removed, so unlike the form labels above this caption keeps its line
    // break.
    noteRow->addWidget(caption(QStringLiteral("Domyślny adresat\r\nsprawozdań:").remove(QLatin1Char('\r'))),
                       0, Qt::AlignTop);
    noteRow->addWidget(m_addressNote, 1);
    right->addLayout(noteRow);
    right->addStretch(1);
    layout->addLayout(right, 1);
    return page;
}

void TMainForm::showEvent(QShowEvent *event)
{
    // The base handler runs first. The focus then goes to the Sprawozdania grid on every show, not
    // only the first, and the step is skipped if that grid was never built.
    QMainWindow::showEvent(event);
    // FormShow: the report grid of "Sprawozdania" takes the focus.
    if (m_reportGrid)
        m_reportGrid->setFocus();
}

} // namespace pellar
