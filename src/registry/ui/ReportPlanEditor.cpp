/*
 * Edits the plan of reports for the unit chosen in the current period, over the TdtmSprawPlanZq
 * module. One tab bar stands for the plan's tabs, and three models, one per PlanView, take turns
 * in a single grid chosen by pgSprawPlanChange. The module owns the editing mode (Idle, Adding,
 * Marked) and the draft entry. Each button first calls the module and then syncControls, which
 * derives every checked and enabled state from that mode and shows either the draft or the
 * selected entry. The unit combo and the navigator move the period's served-units table, and the
 * period's unitSelected signal brings the combo back in line. The lists are filled on the first
 * show, and closing needs the module's FormClose to agree.
 */
#include "registry/ui/ReportPlanEditor.h"

#include "core/dmSprawZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/data/MemTableModel.h"
#include "registry/dmSprawPlanZq.h"
#include "shell/dmMainZq.h"
#include "shell/ui/HelpWindow.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace pellar {

namespace {

// Dereferences PlanModule() with no check, so it needs the module to be present. done() checks
// PlanModule() before calling it.
TdtmSprawPlanZq &plan()
{
    return *PlanModule();
}

MemTable &servedUnits()
{
    return dtmMainZq().period().rxqrZqObs();
}

// Returns an empty string when MemMain is inactive or has no record, so the labels and the refresh
// id fall back to blank or 0.
QString memMainText(const char *field)
{
    MemTable &m = dtmMainZq().MemMain();
    return (m.isActive() && !m.isEmpty()) ? m.fieldByName(QLatin1String(field)).asString() : QString();
}

// Puts the combo on the item whose data is the value (the empty first item when none).
void selectData(QComboBox *combo, const QVariant &value)
{
    // When findData finds nothing it returns -1, and the combo falls back to index 0: the blank
    // item, or the first unit in lcJednostka, whose blank item is removed.
    const int index = combo->findData(value);
    combo->setCurrentIndex(index < 0 ? 0 : index);
}

// Signals are blocked so that clearing and refilling fire no handlers. Item 0 is always blank with
// null data. An inactive table leaves only that item. Walking the table moves its cursor, so the
// bookmark puts it back; with no bookmark, the cursor is left at the end.
void fillCombo(QComboBox *combo, MemTable &table, const QString &keyField,
               const std::function<QString(MemTable &)> &caption)
{
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItem(QString(), QVariant());
    if (!table.isActive())
        return;
    const MemTable::Bookmark mark = table.bookmark();
    for (table.first(); !table.eof(); table.next())
        combo->addItem(caption(table), table.fieldByName(keyField).value());
    if (mark)
        table.gotoBookmark(mark);
}

} // namespace

TfrmSprawPlanZq::TfrmSprawPlanZq(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Wykaz sprawozdań"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);

    // Top panel: title, period and the unit whose plan is shown.
    auto *top = new QFrame(this);
    top->setAutoFillBackground(true);
    QPalette white = top->palette();
    white.setColor(QPalette::Window, Qt::white);
    top->setPalette(white);
    top->setFrameShape(QFrame::StyledPanel);
    auto *topLayout = new QGridLayout(top);
    auto *title = new QLabel(QStringLiteral("Określenie zestawu sprawozdań Rb 30 - Rb 33, Rb-50"), top);
    title->setStyleSheet(QStringLiteral("font-weight: bold"));
    topLayout->addWidget(title, 0, 0, 1, 6);
    m_rok = new QLabel(top);
    m_okres = new QLabel(top);
    topLayout->addWidget(new QLabel(QStringLiteral("Rok:"), top), 1, 0);
    topLayout->addWidget(m_rok, 1, 1);
    topLayout->addWidget(new QLabel(QStringLiteral("Okres:"), top), 1, 2);
    topLayout->addWidget(m_okres, 1, 3);
    topLayout->addWidget(new QLabel(QStringLiteral("Jednostka\nsprawozdawcza:"), top), 2, 0);
    lcJednostka = new QComboBox(top);
    lcJednostka->setMinimumWidth(360);
    topLayout->addWidget(lcJednostka, 2, 1, 1, 3);
    auto *nav = new QHBoxLayout;
    // The order matters: the connects below use m_navigator[0..4] as first, prior, next, last and
    // refresh.
    const std::pair<const char *, const char *> navButtons[] = {{"|<", "Pierwsza jednostka"},
                                                                {"<", "Poprzednia jednostka"},
                                                                {">", "Następna jednostka"},
                                                                {">|", "Ostatnia jednostka"},
                                                                {"\u21bb", "Odśwież"}};
    for (const auto &[text, hint] : navButtons) {
        auto *b = new QToolButton(top);
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        nav->addWidget(b);
        m_navigator << b;
    }
    topLayout->addLayout(nav, 2, 4);
    topLayout->setColumnStretch(5, 1);
    layout->addWidget(top);

    // Tabs, the grid of the tab's entries and the entry controls.
    pgSprawPlan = new QTabBar(this);
    pgSprawPlan->setShape(QTabBar::RoundedNorth);
    pgSprawPlan->setExpanding(false);
    pgSprawPlan->setStyleSheet(
        QStringLiteral("QTabBar::tab { padding: 4px 10px; border: 1px outset gray; "
                       "margin-right: 2px; } QTabBar::tab:selected { border-style: inset; "
                       "background: palette(midlight); }"));
    // Tabs are added in planTab order, so a bar index is the same tab number the module and
    // planTab use.
    for (int tab = 0; tab < PlanTabCount; ++tab)
        pgSprawPlan->addTab(planTab(tab).caption);
    layout->addWidget(pgSprawPlan);

    TdtmSprawPlanZq &module = plan();
    // Indexed by int(PlanView). pgSprawPlanChange picks from this array by the view of the tab.
    for (PlanView v : {PlanView::Rb3x, PlanView::Rb50, PlanView::Debt})
        m_models[int(v)] = new MemTableModel(&module.view(v), this);
    grid = new QTableView(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid, 1);

    auto *entry = new QGridLayout;
    m_symbolLabel = new QLabel(this);
    edSymbol = new QLineEdit(this);
    edSymbol->setReadOnly(true);
    edSymbol->setMaximumWidth(80);
    lcSymbol = new QComboBox(this);
    lcSymbol->setMinimumWidth(240);
    m_divisionLabel = new QLabel(QStringLiteral("Dział:"), this);
    lcDzial = new QComboBox(this);
    lcDzial->setMinimumWidth(300);
    m_chapterLabel = new QLabel(QStringLiteral("Rozdział:"), this);
    lcRozdzial = new QComboBox(this);
    lcRozdzial->setMinimumWidth(300);
    m_partLabel = new QLabel(QStringLiteral("Nazwa części\nbudżetowej:"), this);
    LkupComboCzescB = new QComboBox(this);
    LkupComboCzescB->setMinimumWidth(400);
    m_groupLabel = new QLabel(QStringLiteral("Nazwa grupy\njednostek:"), this);
    LkupComboGrJedn = new QComboBox(this);
    LkupComboGrJedn->setMinimumWidth(400);
    // The four symbol captions take turns in one label: room for the largest of them.
    QSize captionSize;
    for (int tab = TabRb30; tab <= TabRb33; ++tab) {
        m_symbolLabel->setText(planTab(tab).symbolLabel);
        captionSize = captionSize.expandedTo(m_symbolLabel->sizeHint());
    }
    m_symbolLabel->setMinimumSize(captionSize);
    entry->addWidget(m_symbolLabel, 0, 0);
    entry->addWidget(edSymbol, 0, 1, Qt::AlignLeft);
    // edSymbol and lcSymbol share one cell. pgSprawPlanChange makes only one of them visible at a
    // time.
    entry->addWidget(lcSymbol, 0, 1, Qt::AlignLeft);
    entry->addWidget(m_divisionLabel, 1, 0);
    entry->addWidget(lcDzial, 1, 1, Qt::AlignLeft);
    entry->addWidget(m_chapterLabel, 2, 0);
    entry->addWidget(lcRozdzial, 2, 1, Qt::AlignLeft);
    entry->addWidget(m_partLabel, 3, 0);
    entry->addWidget(LkupComboCzescB, 3, 1, Qt::AlignLeft);
    entry->addWidget(m_groupLabel, 4, 0);
    entry->addWidget(LkupComboGrJedn, 4, 1, Qt::AlignLeft);
    entry->setColumnStretch(1, 1);
    layout->addLayout(entry);

    auto *buttons = new QHBoxLayout;
    BtnAdd = new QPushButton(QStringLiteral("&Utwórz pozycję"), this);
    BtnAdd->setToolTip(QStringLiteral("Utworzenie nowej pozycji w wykazie sprawozdań"));
    btnAccept = new QPushButton(QStringLiteral("&Potwierdź zmiany w zest."), this);
    btnAccept->setToolTip(QStringLiteral("Zatwierdzenie zainicjowanych zmian w zestawie"));
    btnDelete = new QPushButton(QStringLiteral("Usuń pozycję"), this);
    btnDelete->setToolTip(QStringLiteral("Usuń pozycję z wykazu sprawozdań"));
    btnCancel = new QPushButton(QStringLiteral("Anuluj zmiany w zest."), this);
    btnHelp = new QPushButton(QStringLiteral("Pomoc"), this);
    btnClose = new QPushButton(QStringLiteral("&Zamknij"), this);
    // These buttons are checkable so they can show the mode. syncControls resets the checked state
    // from the module after every click, so the click's own toggle never sticks.
    BtnAdd->setCheckable(true);
    btnDelete->setCheckable(true);
    for (QPushButton *b : {BtnAdd, btnAccept, btnDelete, btnCancel, btnHelp, btnClose}) {
        // With no auto-default, Enter in a combo does not press one of these buttons.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // Buttons of the cycle: the module decides, the controls follow its mode.
    connect(BtnAdd, &QPushButton::clicked, this, [this] {
        plan().BtnAddClick();
        syncControls();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        plan().btnDeleteClick();
        syncControls();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        plan().btnCancelClick();
        syncControls();
    });
    connect(btnAccept, &QPushButton::clicked, this, [this] {
        plan().btnAcceptClick();
        syncControls();
        // Accepting can change the rows' values in place, so the visible cells are repainted.
        grid->viewport()->update();
    });
    connect(btnHelp, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QStringLiteral("4.2.3.1 Wykaz sprawozdań"), true); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    connect(pgSprawPlan, &QTabBar::currentChanged, this, [this](int tab) {
        // Ignored while FormShow sets the first tab (m_syncing) or when the tab is already shown.
        // When the module's pgSprawPlanChanging() refuses, the bar is put back with its signals
        // blocked so that this handler does not run again.
        if (m_syncing || tab == m_shownTab)
            return;
        if (!plan().pgSprawPlanChanging()) {
            const QSignalBlocker block(pgSprawPlan);
            pgSprawPlan->setCurrentIndex(m_shownTab);
            return;
        }
        pgSprawPlanChange(tab);
    });

    // The entry controls write the entry being added.
    connect(lcSymbol, &QComboBox::activated, this, [this] {
        plan().setDraftSymbol(lcSymbol->currentData().toString());
        syncControls();
    });
    connect(lcDzial, &QComboBox::activated, this, [this] {
        plan().setDraftDivision(lcDzial->currentData().toString());
        // Choosing a division refills the chapter list for the draft's division.
        fillChapters(plan().draft().DZIAL);
        syncControls();
    });
    connect(lcRozdzial, &QComboBox::activated, this,
            [this] { plan().setDraftChapter(lcRozdzial->currentData().toString()); });
    connect(LkupComboCzescB, &QComboBox::activated, this,
            [this] { plan().setDraftBudgetPart(LkupComboCzescB->currentData().toInt()); });
    connect(LkupComboGrJedn, &QComboBox::activated, this,
            [this] { plan().setDraftGroup(LkupComboGrJedn->currentData().toString()); });

    // The grid moves the selected entry; the module's moves show in the grid.
    connect(grid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // A click sets the current row of the model now in the grid. The row handler below then
        // selects the row and updates the module.
        if (auto *model = qobject_cast<MemTableModel *>(grid->model()))
            model->setCurrentRow(index.row());
    });
    for (MemTableModel *model : m_models) {
        connect(model, &MemTableModel::currentRowChanged, this, [this, model](int row) {
            // All three models stay connected, but only the one shown in the grid reacts to row
            // moves.
            if (grid->model() != model)
                return;
            if (row >= 0)
                grid->selectRow(row);
            plan().srcSprawplanRb30DataChange();
            showSelectedEntry();
        });
    }

    // The list of units served: choosing a unit shows its plan.
    connect(lcJednostka, &QComboBox::activated, this,
            [this] { selectUnit(lcJednostka->currentData().toInt()); });
    connect(m_navigator[0], &QToolButton::clicked, this, [] { servedUnits().first(); });
    connect(m_navigator[1], &QToolButton::clicked, this, [] { servedUnits().prior(); });
    connect(m_navigator[2], &QToolButton::clicked, this, [] { servedUnits().next(); });
    connect(m_navigator[3], &QToolButton::clicked, this, [] { servedUnits().last(); });
    connect(m_navigator[4], &QToolButton::clicked, this, [this] {
        // The id is taken before reopening, because reopening and refilling the combo may move
        // MemMain and the current record.
        const int id = memMainText("ID_Zq").toInt();
        CursorGuard hourglass;
        dtmMainZq().period().ReopenUnitLists();
        fillUnits();
        selectUnit(id);
    });
    connect(&dtmMainZq().period(), &CurrentPeriod::unitSelected, this, [this] {
        // The combo follows a unit chosen elsewhere. Its signals are blocked so that setting it
        // does not emit.
        const QSignalBlocker block(lcJednostka);
        selectData(lcJednostka, dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).value());
        syncControls();
    });
}

void TfrmSprawPlanZq::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show. Later shows keep the combos and the tab as they are.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmSprawPlanZq::FormShow()
{
    m_rok->setText(memMainText("ROK"));
    m_okres->setText(memMainText("OKRES"));
    fillUnits();
    fillDivisions();
    TdtmSprawPlanZq &module = plan();
    fillCombo(lcSymbol, module.rxqrRb3xSymb(), QStringLiteral("SYMBOL"), [](MemTable &t) {
        return t.fieldByName(QStringLiteral("SYMBOL")).asString() + QStringLiteral(" - ") +
               t.fieldByName(QStringLiteral("OPIS")).asString();
    });
    fillCombo(LkupComboCzescB, module.tblS_CzesciBudz(), QStringLiteral("CZB_ID"),
              [](MemTable &t) { return t.fieldByName(QStringLiteral("NAZWAF")).asString(); });
    fillCombo(LkupComboGrJedn, module.tblS_GrupyJedn(), QStringLiteral("PT"),
              [](MemTable &t) { return t.fieldByName(QStringLiteral("PTNazwa")).asString(); });

    // Picks the first visible tab. For example, with tabs 0 and 1 hidden and tab 2 shown, first is
    // 2. m_syncing stops the currentChanged handler, so pgSprawPlanChange runs once below, even
    // with -1 when no tab is shown.
    int first = -1;
    m_syncing = true;
    for (int tab = 0; tab < PlanTabCount; ++tab) {
        const bool shown = TdtmSprawPlanZq::IsTabShown(tab);
        pgSprawPlan->setTabVisible(tab, shown);
        if (shown && first < 0)
            first = tab;
    }
    if (first >= 0)
        pgSprawPlan->setCurrentIndex(first);
    m_syncing = false;
    pgSprawPlanChange(first);
}

// With tab -1, the module is not told and tab 0's layout is used. syncControls then sees
// m_shownTab < 0 and disables the four cycle buttons.
void TfrmSprawPlanZq::pgSprawPlanChange(int tab)
{
    m_shownTab = tab;
    TdtmSprawPlanZq &module = plan();
    if (tab >= 0)
        module.pgSprawPlanChange(tab);
    const PlanTabInfo &info = planTab(tab < 0 ? 0 : tab);
    MemTableModel *model = m_models[int(info.view)];
    const QString tymcz = QStringLiteral("Do usunięcia");
    // Each view gets its own column set, all ending with TYMCZ shown as "Do usunięcia". The
    // columns are set before the model goes into the grid.
    switch (info.view) {
    case PlanView::Rb3x:
        model->setColumns({{QStringLiteral("VAL1"), info.symbolTitle, true, {}},
                           {QStringLiteral("DZIAL"), QStringLiteral("Dział"), true, {}},
                           {QStringLiteral("ROZDZIAL"), QStringLiteral("Rozdział"), true, {}},
                           {QStringLiteral("TYMCZ"), tymcz, true, {}}});
        break;
    case PlanView::Rb50:
        model->setColumns({{QStringLiteral("VAL1"), info.symbolTitle, true, {}},
                           {QStringLiteral("CZBNazwa"), QStringLiteral("Nazwa części budżetowej"), true, {}},
                           {QStringLiteral("TYMCZ"), tymcz, true, {}}});
        break;
    case PlanView::Debt:
        model->setColumns({{QStringLiteral("VAL1"), info.symbolTitle, true, {}},
                           {QStringLiteral("PTNazwa"), QStringLiteral("Nazwa grupy jednostek"), true, {}},
                           {QStringLiteral("TYMCZ"), tymcz, true, {}}});
        break;
    }
    grid->setModel(model);
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setStretchLastSection(true);

    const bool rb3x = info.view == PlanView::Rb3x;
    m_symbolLabel->setVisible(rb3x);
    m_symbolLabel->setText(info.symbolLabel);
    // Rb-3x tabs other than TabRb33 show their fixed symbol read-only. TabRb33 picks its symbol
    // from lcSymbol.
    edSymbol->setVisible(rb3x && tab != TabRb33);
    edSymbol->setText(info.fixedSymbol);
    lcSymbol->setVisible(tab == TabRb33);
    for (QWidget *w : std::initializer_list<QWidget *>{m_divisionLabel, lcDzial, m_chapterLabel, lcRozdzial})
        w->setVisible(rb3x);
    m_partLabel->setVisible(info.view == PlanView::Rb50);
    LkupComboCzescB->setVisible(info.view == PlanView::Rb50);
    m_groupLabel->setVisible(info.view == PlanView::Debt);
    LkupComboGrJedn->setVisible(info.view == PlanView::Debt);
    syncControls();
}

void TfrmSprawPlanZq::fillUnits()
{
    fillCombo(lcJednostka, servedUnits(), QStringLiteral("ID_Zq"),
              [](MemTable &t) { return t.fieldByName(QStringLiteral("NAZWA")).asString(); });
    // Once the blank item is removed, a unit id that is not in the list selects the first unit.
    lcJednostka->removeItem(0); // a unit is always chosen
    const QSignalBlocker block(lcJednostka);
    selectData(lcJednostka, dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).value());
}

void TfrmSprawPlanZq::fillDivisions()
{
    TdtmSprawZq *store = ReportModule();
    // Without the report module, the division and chapter combos keep whatever they held.
    if (!store)
        return;
    fillCombo(lcDzial, store->rxqrS_Dzial(), QStringLiteral("DZIAL"), [](MemTable &t) {
        return t.fieldByName(QStringLiteral("DZIAL")).asString() + QLatin1Char(' ') +
               t.fieldByName(QStringLiteral("NAZWA")).asString();
    });
}

void TfrmSprawPlanZq::fillChapters(const QString &division)
{
    TdtmSprawZq *store = ReportModule();
    if (!store)
        return;
    // Chapters are opened for the given division before the list is filled, so an empty division
    // gives a list of chapters for no division.
    store->OpenChaptersForDivision(division);
    fillCombo(lcRozdzial, store->rxqrS_Rozdz(), QStringLiteral("ROZDZIAL"), [](MemTable &t) {
        return t.fieldByName(QStringLiteral("ROZDZIAL")).asString() + QLatin1Char(' ') +
               t.fieldByName(QStringLiteral("NAZWA")).asString();
    });
}

void TfrmSprawPlanZq::selectUnit(int idZq)
{
    if (plan().mode() == TdtmSprawPlanZq::Mode::Idle)
        dtmMainZq().period().SelectUnit(idZq);
}

// The controls show the entry being added, or the selected entry while nothing is open.
void TfrmSprawPlanZq::showSelectedEntry()
{
    TdtmSprawPlanZq &module = plan();
    QString symbol, division, chapter, val3, val1;
    if (module.mode() == TdtmSprawPlanZq::Mode::Adding) {
        const auto &d = module.draft();
        symbol = d.VAL1;
        division = d.DZIAL;
        chapter = d.ROZDZIAL;
        val3 = d.VAL3;
        val1 = d.VAL1;
    } else {
        MemTable &t = module.tabView();
        if (t.isActive() && !t.isEmpty()) {
            val1 = symbol = t.fieldByName(QStringLiteral("VAL1")).asString();
            division = t.fieldByName(QStringLiteral("DZIAL")).asString();
            chapter = t.fieldByName(QStringLiteral("ROZDZIAL")).asString();
            val3 = t.fieldByName(QStringLiteral("VAL3")).asString();
        }
    }
    const QSignalBlocker b1(lcSymbol), b2(lcDzial), b3(lcRozdzial), b4(LkupComboCzescB), b5(LkupComboGrJedn);
    selectData(lcSymbol, symbol);
    selectData(lcDzial, division);
    // The chapters are refilled for this division before a chapter is selected, or the chapter
    // would not be found.
    fillChapters(division);
    selectData(lcRozdzial, chapter);
    selectData(LkupComboCzescB, val3.isEmpty() ? QVariant() : QVariant(val3.toInt()));
    selectData(LkupComboGrJedn, val1);
}

// Adding ticks Add and disables Delete; Marked ticks Delete and disables Add; Idle leaves both
// unticked and enabled. With no tab shown, all four cycle buttons are disabled. The grid, the unit
// combo and the navigator work only in Idle mode.
void TfrmSprawPlanZq::syncControls()
{
    TdtmSprawPlanZq &module = plan();
    const auto mode = module.mode();
    const bool anyTab = m_shownTab >= 0;
    BtnAdd->setChecked(mode == TdtmSprawPlanZq::Mode::Adding);
    btnDelete->setChecked(mode == TdtmSprawPlanZq::Mode::Marked);
    BtnAdd->setEnabled(anyTab && mode != TdtmSprawPlanZq::Mode::Marked);
    btnDelete->setEnabled(anyTab && mode != TdtmSprawPlanZq::Mode::Adding);
    btnAccept->setEnabled(anyTab);
    btnCancel->setEnabled(anyTab);
    grid->setEnabled(mode == TdtmSprawPlanZq::Mode::Idle);
    lcSymbol->setEnabled(module.listsEnabled() && module.activeTab() == TabRb33);
    lcDzial->setEnabled(module.divisionEnabled());
    lcRozdzial->setEnabled(module.divisionEnabled());
    LkupComboCzescB->setEnabled(module.listsEnabled());
    LkupComboGrJedn->setEnabled(module.listsEnabled());
    // Another unit only while nothing is open.
    lcJednostka->setEnabled(mode == TdtmSprawPlanZq::Mode::Idle);
    for (QToolButton *b : m_navigator)
        b->setEnabled(mode == TdtmSprawPlanZq::Mode::Idle);
    // The shown model's current row is selected again, since the mode change may have moved it.
    if (auto *model = qobject_cast<MemTableModel *>(grid->model()); model && model->currentRow() >= 0)
        grid->selectRow(model->currentRow());
    showSelectedEntry();
}

void TfrmSprawPlanZq::done(int result)
{
    // When FormClose() refuses, the dialog stays open. Without a module, it closes at once.
    if (PlanModule() && !plan().FormClose())
        return;
    QDialog::done(result);
}

bool OpenReportPlanEditor(QWidget *parent)
{
    // The hourglass covers opening the session and building the form, and is reset before exec()
    // so that the dialog shows a normal cursor. The session lives until the dialog returns.
    std::optional<CursorGuard> hourglass(std::in_place);
    PlanEditorSession session;
    if (!session.ok())
        return false;
    TfrmSprawPlanZq form(parent);
    hourglass.reset();
    return form.exec() == QDialog::Accepted;
}

} // namespace pellar
