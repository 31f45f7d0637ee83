/*
 * A modal editor for the balance form's positions, with one tab for assets and one for
 * liabilities, over either one chosen unit or all units. Each tab has a grid on a module view plus
 * name, date and parent fields. The fields are filled from the view's current row by showRow, and
 * they write back to that row when editing finishes. m_updating keeps the two directions from
 * feeding each other. Unit and radio choices go to the module through ApplyUnitSelection.
 * refreshGrids then re-syncs grids, fields and buttons, and UpdatePositionControls enables the
 * buttons from the current row's STATUS and MOZNADODAC. Changes reach the database only in onClose
 * after confirmation, and OpenBalancePositionEditor reports through written() whether they did.
 */
#include "registry/ui/BalancePositionEditor.h"

#include "common/ui/DateEdit.h"
#include "common/ui/MoveNavigator.h"
#include "shell/AppException.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "registry/dmBilPozZq.h"
#include "registry/ui/PositionGridModel.h"
#include "shell/UserRights.h"
#include "platform/base/ui/GridColumns.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace pellar {

namespace {

// Dereferences unchecked; valid only while OpenBalancePositionEditor holds the module acquired,
// which spans the window and its picker.
TdtmBilPozZq &module()
{
    return *BalancePositionModule();
}

const QString kSyncQuestion = QStringLiteral(
    "Wybranie tej opcji spowoduje uaktualnienie pozycji zgodnie ze słownikiem. Czy kontynuować?");
const QString kResetQuestion = QStringLiteral(
    "Wybranie tej opcji spowoduje uaktualnienie pozycji zgodnie ze słownikiem. Dodatkowo zostaną usunięte "
    "pozycje wprowadzone przez użytkownika. Czy kontynuować?");
const QString kSlowQuestion = QStringLiteral("Wykonanie tej operacji może trochę potrwać. Czy kontynuować?");
const QString kDeleteQuestion = QStringLiteral("Czy usunąć wybraną pozycję?");
const QString kSaveQuestion = QStringLiteral("Czy chcesz zapisać dane?");
const QString kDatesQuestion = QStringLiteral(
    "Data końca obowiązywania wpisu nie może być wcześniejsz niż data początku obowiązywania.");
// Caps both the name field and the text asked for a new position, so neither can exceed the
// column.
constexpr int kPositionNameLength = 252; // ZqBILPOZ.NAZWA

// Later rules win: dictionary grey, may take sub-positions aqua, operator's white, withdrawn red.
std::optional<QColor> positionColour(const QVariantList &v)
{
    const QString status = v.value(0).toString();
    // Example: status "B" with MOZNADODAC "T" turns grey and then aqua, ending aqua. Status "U"
    // with "T" ends white. Any other status without "T" stays nullopt and keeps the grid's default
    // colour.
    std::optional<QColor> c;
    if (status == QLatin1String("B"))
        c = QColor(160, 160, 160);
    if (v.value(1).toString() == QLatin1String("T"))
        c = QColor(0, 255, 255);
    if (status == QLatin1String("U"))
        c = QColor(Qt::white);
    if (status == QLatin1String("D"))
        c = QColor(Qt::red);
    return c;
}

// Shared by both tabs and the parent picker. The extra fields must stay in the order STATUS,
// MOZNADODAC, because positionColour reads them by index 0 and 1. Column 3 is the mapping column
// that the picker hides.
PositionGridModel *positionModel(MemTable &view, QObject *parent)
{
    return new PositionGridModel(&view,
                                 {{QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), true, {}},
                                  {QStringLiteral("DPOCZ"), QStringLiteral("Od"), true, {}},
                                  {QStringLiteral("DKON"), QStringLiteral("Do"), true, {}},
                                  {QStringLiteral("Map_Temp"), QStringLiteral("Mapowanie"), true, {}}},
                                 {QStringLiteral("STATUS"), QStringLiteral("MOZNADODAC")}, positionColour,
                                 parent);
}

} // namespace

TfrmBilPozZq::TfrmBilPozZq(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Edycja pozycji bilansu"));
    setObjectName(QStringLiteral("frmBilPozZq"));
    resize(900, 680);
    auto *layout = new QVBoxLayout(this);

    QLayout *topRows = nullptr;
    QWidget *top = yearPanel(QStringLiteral("Edycja pozycji formularza bilansu za rok:"),
                             QStringLiteral("20") + module().Year, this, &lblRok, &topRows);
    // The hint and lblPozycje go into the year panel's own row layout handed back through topRows,
    // below its year line.
    auto *topLayout = static_cast<QVBoxLayout *>(topRows);
    topLayout->addWidget(
        new QLabel(QStringLiteral("Zmiany zostaną zapisane dopiero po zamknięciu okna przyciskiem "
                                  "„Zamknij” i potwierdzeniu zapisu; do tego czasu można je "
                                  "porzucić przyciskiem „Anuluj zmiany”."),
                   top));
    lblPozycje = new QLabel(top);
    topLayout->addWidget(lblPozycje);
    layout->addWidget(top);

    auto *unitRow = new QHBoxLayout;
    CheckBoxWszystkie = new QCheckBox(QStringLiteral("Wszystkie"), this);
    CheckBoxWszystkie->setToolTip(
        QStringLiteral("Wybór edycji dla pojedynczej jednostki lub dla wszystkich jednostek"));
    lcJednostka = new QComboBox(this);
    lcJednostka->setMinimumWidth(360);
    dbnJednostki = new TMoveNavigator(this);
    dbnJednostki->setObjectName(QStringLiteral("dbnJednostki"));
    rgPozycje = new QGroupBox(QStringLiteral("Pozycje"), this);
    auto *rgLayout = new QHBoxLayout(rgPozycje);
    rbWszystkie = new QRadioButton(QStringLiteral("wszystkie"), rgPozycje);
    rbWspolne = new QRadioButton(QStringLiteral("wspólne"), rgPozycje);
    // Common positions are the default, so the all-units mode first shows only the positions
    // shared by all units.
    rbWspolne->setChecked(true);
    rgLayout->addWidget(rbWszystkie);
    rgLayout->addWidget(rbWspolne);
    unitRow->addWidget(CheckBoxWszystkie);
    unitRow->addWidget(new QLabel(QStringLiteral("Jednostka:"), this));
    unitRow->addWidget(dbnJednostki);
    unitRow->addWidget(lcJednostka, 1);
    unitRow->addWidget(rgPozycje);
    layout->addLayout(unitRow);

    auto *middle = new QHBoxLayout;
    pcPozycje = new QTabWidget(this);
    // Page index must equal tab index: activePage, activeView and activeGrid all choose by whether
    // the current tab is 1.
    pcPozycje->addTab(buildPage(m_pages[0], module().Aktywa()), QStringLiteral("Pozycje aktywów"));
    pcPozycje->addTab(buildPage(m_pages[1], module().Pasywa()), QStringLiteral("Pozycje pasywów"));
    GridAktywa = m_pages[0].grid;
    GridPasywa = m_pages[1].grid;
    GridAktywa->setObjectName(QStringLiteral("GridAktywa"));
    GridPasywa->setObjectName(QStringLiteral("GridPasywa"));
    middle->addWidget(pcPozycje, 1);
    auto *buttons = new QVBoxLayout;
    btnAdd = new QPushButton(this);
    btnAdd->setToolTip(QStringLiteral("Dodanie nowej pozycji bilansu"));
    btnAdd->setMinimumHeight(56);
    btnRem = new QPushButton(QStringLiteral("Usuń"), this);
    btnRem->setToolTip(QStringLiteral("Usunięcie aktualnej pozycji bilansu"));
    btnUp = new QPushButton(QStringLiteral("Do góry"), this);
    btnUp->setToolTip(QStringLiteral("Przesunięcie o jedną pozycję w górę"));
    btnDown = new QPushButton(QStringLiteral("Do dołu"), this);
    btnDown->setToolTip(QStringLiteral("Przesunięcie o jedną pozycję w dół"));
    btnZmien = new QPushButton(QStringLiteral("Zmień ..."), this);
    btnZmien->setToolTip(QStringLiteral("Zmień pozycję nadrzędną"));
    for (QPushButton *b : {btnAdd, btnRem, btnUp, btnDown, btnZmien})
        buttons->addWidget(b);
    buttons->addStretch();
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);

    // What the row colours mean and why the buttons may all be grey.
    auto *legend = new QHBoxLayout;
    // These colours repeat the ones in positionColour; changing one without the other makes the
    // legend disagree with the grids.
    const struct
    {
        const char *name;
        QColor colour;
        const char *text;
    } kLegend[] = {
        {"legendDictionary", QColor(160, 160, 160), "ze słownika – bez zmian"},
        {"legendParent", QColor(0, 255, 255), "można dodać pozycję podrzędną"},
        {"legendOwn", QColor(Qt::white), "dodana przez użytkownika"},
        {"legendWithdrawn", QColor(Qt::red), "usunięta"},
    };
    for (const auto &entry : kLegend) {
        auto *swatch = new QLabel(this);
        swatch->setObjectName(QLatin1String(entry.name));
        swatch->setFixedSize(14, 14);
        swatch->setAutoFillBackground(true);
        QPalette p = swatch->palette();
        p.setColor(QPalette::Window, entry.colour);
        swatch->setPalette(p);
        swatch->setFrameShape(QFrame::Box);
        legend->addWidget(swatch);
        legend->addWidget(new QLabel(QString::fromUtf8(entry.text), this));
        legend->addSpacing(12);
    }
    legend->addStretch();
    layout->addLayout(legend);
    lblButtonsHint = new QLabel(
        QStringLiteral("Przyciski po prawej są nieaktywne, dopóki nie zostanie wybrana odpowiednia pozycja: "
                       "aby dodać pozycję, zaznacz pozycję turkusową (dla jednej jednostki: odznacz „Wszystkie” i "
                       "wybierz jednostkę); "
                       "usunąć, przesunąć lub zmienić można tylko pozycję dodaną przez użytkownika (białą)."),
        this);
    lblButtonsHint->setObjectName(QStringLiteral("lblButtonsHint"));
    lblButtonsHint->setWordWrap(true);
    layout->addWidget(lblButtonsHint);

    auto *bottom = new QHBoxLayout;
    BitBtnZBazy = new QPushButton(QStringLiteral("Synchronizuj ze słownikiem"), this);
    BitBtnZBazy->setToolTip(QStringLiteral("Uaktualnienie wpisów zgodnie ze słownikiem"));
    BitBtnJakWSlow = new QPushButton(QStringLiteral("Ustaw jak w słowniku"), this);
    BitBtnAktualne = new QPushButton(QStringLiteral("Anuluj zmiany"), this);
    BitBtnAktualne->setToolTip(QStringLiteral("Wczytanie aktualnie zdefiniowanej listy pozycji bilansu"));
    BitBtnAnuluj = new QPushButton(QStringLiteral("Zamknij"), this);
    BitBtnAnuluj->setToolTip(QStringLiteral("Anulowanie wprowadzonych zmian"));
    for (QPushButton *b : {BitBtnZBazy, BitBtnJakWSlow, BitBtnAktualne})
        bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(BitBtnAnuluj);
    layout->addLayout(bottom);

    fillUnits();
    // Refresh rereads the units from the module and refills the combo; other moves step the combo
    // index. Either way the selection is re-sent to the module.
    connect(dbnJednostki, &TMoveNavigator::moved, this, [this](TMoveNavigator::Move move) {
        if (move == TMoveNavigator::Refresh) {
            module().LoadUnits();
            fillUnits();
        } else {
            lcJednostka->setCurrentIndex(
                TMoveNavigator::target(move, lcJednostka->currentIndex(), lcJednostka->count()));
        }
        ApplyUnitSelection();
    });

    connect(CheckBoxWszystkie, &QCheckBox::toggled, this, [this] { ApplyUnitSelection(); });
    connect(rbWszystkie, &QRadioButton::toggled, this, [this] { ApplyUnitSelection(); });
    // activated fires only on the user's choice, so fillUnits' programmatic index changes do not
    // reload the views.
    connect(lcJednostka, &QComboBox::activated, this, [this] { ApplyUnitSelection(); });
    // The buttons are recomputed for the newly active tab's view, and focus goes to its grid.
    connect(pcPozycje, &QTabWidget::currentChanged, this, [this] {
        UpdatePositionControls();
        activeGrid()->setFocus();
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { onAdd(); });
    connect(btnRem, &QPushButton::clicked, this, [this] { onRemove(); });
    connect(btnUp, &QPushButton::clicked, this, [this] {
        module().MovePositionUp(activeView());
        refreshGrids();
    });
    connect(btnDown, &QPushButton::clicked, this, [this] {
        module().MovePositionDown(activeView());
        refreshGrids();
    });
    connect(btnZmien, &QPushButton::clicked, this, [this] { onChangeParent(); });
    connect(BitBtnZBazy, &QPushButton::clicked, this, [this] {
        // Both questions must be answered Yes; declining either leaves the views untouched.
        if (askYesNo(kSyncQuestion) && askYesNo(kSlowQuestion)) {
            module().SynchronizeWithDictionary();
            refreshGrids();
        }
    });
    connect(BitBtnJakWSlow, &QPushButton::clicked, this, [this] {
        if (askYesNo(kResetQuestion) && askYesNo(kSlowQuestion)) {
            module().ResetToDictionary();
            refreshGrids();
        }
    });
    MarkCancelButton(BitBtnAktualne); // drops a date being typed with the rest
    connect(BitBtnAktualne, &QPushButton::clicked, this, [this] {
        module().CancelChanges();
        refreshGrids();
    });
    connect(BitBtnAnuluj, &QPushButton::clicked, this, [this] { onClose(); });

    // Enter in a field posts it and does not press a button: no button is the default.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // The pop-up menu of both grids.
    for (Page &page : m_pages) {
        page.grid->setContextMenuPolicy(Qt::CustomContextMenu);
        // The page is captured by reference into m_pages, so each grid's menu opens over its own
        // grid. Each action mirrors its button's enabled state at the moment the menu opens and
        // triggers the button's click, so the same handler runs. Koniec goes through onClose like
        // the close button.
        connect(page.grid, &QWidget::customContextMenuRequested, this, [this, &page](const QPoint &at) {
            QMenu menu;
            const std::pair<const char *, QPushButton *> items[] = {
                {"&Wstaw", btnAdd}, {"&Usuń", btnRem}, {"Do &góry", btnUp}, {"Do &dołu", btnDown}};
            for (const auto &[text, button] : items)
                menu.addAction(QString::fromUtf8(text), button, &QPushButton::click)
                    ->setEnabled(button->isEnabled());
            menu.addSeparator();
            menu.addAction(QStringLiteral("Koniec"), this, [this] { onClose(); });
            menu.exec(page.grid->viewport()->mapToGlobal(at));
        });
    }
}

// Builds one tab. The field handlers capture the page and view by pointer, so they act on this tab
// even while the other tab is shown.
QWidget *TfrmBilPozZq::buildPage(Page &page, MemTable &view)
{
    auto *w = new QWidget(this);
    auto *l = new QGridLayout(w);
    page.model = positionModel(view, w);
    page.grid = memTableGrid(page.model, w);
    page.grid->setColumnWidth(1, 90);
    page.grid->setColumnWidth(2, 90);
    page.grid->setColumnWidth(3, 80);
    FitColumnsToHeadings(page.grid);
    l->addWidget(page.grid, 0, 0, 1, 4);
    page.name = new QLineEdit(w);
    page.name->setToolTip(QStringLiteral("Nazwa pozycji bilansu"));
    page.name->setMaxLength(kPositionNameLength);
    l->addWidget(new QLabel(QStringLiteral("Nazwa:"), w), 1, 0);
    l->addWidget(page.name, 1, 1, 1, 3);
    page.from = new DateEdit(w);
    page.to = new DateEdit(w);
    l->addWidget(new QLabel(QStringLiteral("Wpis obowiązuje w okresie od:"), w), 2, 0);
    l->addWidget(page.from, 2, 1);
    l->addWidget(new QLabel(QStringLiteral("do:"), w), 2, 2, Qt::AlignRight);
    l->addWidget(page.to, 2, 3);
    page.parent = new QLineEdit(w);
    page.parent->setReadOnly(true);
    page.parent->setToolTip(QStringLiteral("Pozycja nadrzędna dla danej"));
    QPalette silver = page.parent->palette();
    silver.setColor(QPalette::Base, QColor(192, 192, 192));
    page.parent->setPalette(silver);
    l->addWidget(new QLabel(QStringLiteral("Nadrzędne:"), w), 3, 0);
    l->addWidget(page.parent, 3, 1, 1, 3);

    Page *p = &page;
    MemTable *v = &view;
    // While showRow or another update holds m_updating, cursor moves do not refill the fields,
    // which would overwrite them mid-update.
    connect(page.model, &MemTableModel::currentRowChanged, this, [this, p] {
        if (!m_updating)
            showRow(*p);
    });
    // Enter and leaving the field post the name; the window has no default button for Enter.
    connect(page.name, &QLineEdit::editingFinished, this, [this, p] { takeName(*p); });
    // Rejects a start later than the end: from 2024-05-01 to 2024-04-30 shows the message and puts
    // the row's dates back into both fields. When both dates equal the row's, nothing is edited or
    // posted, so leaving a field unchanged writes nothing.
    auto dates = [this, p, v] {
        if (m_updating || v->isEmpty())
            return;
        if (p->from->date() > p->to->date()) {
            showPlain(kDatesQuestion);
            showRow(*p); // the view keeps its dates
            return;
        }
        if (v->fieldByName(QStringLiteral("DPOCZ")).asDate() == p->from->date() &&
            v->fieldByName(QStringLiteral("DKON")).asDate() == p->to->date())
            return;
        v->edit();
        v->fieldByName(QStringLiteral("DPOCZ")).setValue(p->from->date());
        v->fieldByName(QStringLiteral("DKON")).setValue(p->to->date());
        v->post();
        p->model->repaint();
    };
    connect(page.from, &DateEdit::editingFinished, this, dates);
    connect(page.to, &DateEdit::editingFinished, this, dates);
    return w;
}

// Writes the typed name into the current row only when it differs from the stored NAZWA; an empty
// view or a fill in progress writes nothing.
void TfrmBilPozZq::takeName(Page &page)
{
    MemTable &v = *page.model->table();
    if (m_updating || v.isEmpty() || v.fieldByName(QStringLiteral("NAZWA")).asString() == page.name->text())
        return;
    v.edit();
    v.fieldByName(QStringLiteral("NAZWA")).setValue(page.name->text());
    v.post();
    page.model->repaint();
}

void TfrmBilPozZq::fillUnits()
{
    // The unit chosen stays chosen when the list is read anew, while it is still in it.
    const QVariant chosen = lcJednostka->currentData();
    // Signals are blocked while the combo is cleared and refilled; each item carries its unit's
    // ID_Zq as data, which the reselection below matches on. If the chosen unit is gone, the first
    // unit is chosen, or none when the list is empty.
    QSignalBlocker quiet(lcJednostka);
    lcJednostka->clear();
    MemTable &units = module().Units();
    for (units.first(); !units.eof(); units.next())
        lcJednostka->addItem(units.fieldByName(QStringLiteral("URZAD")).asString(),
                             units.fieldByName(QStringLiteral("ID_Zq")).asInteger());
    const int again = chosen.isValid() ? lcJednostka->findData(chosen) : -1;
    lcJednostka->setCurrentIndex(again >= 0 ? again : (lcJednostka->count() > 0 ? 0 : -1));
}

TfrmBilPozZq::Page &TfrmBilPozZq::activePage()
{
    // Any index other than 1, including -1 when no tab exists, means the assets page.
    return m_pages[pcPozycje->currentIndex() == 1 ? 1 : 0];
}

MemTable &TfrmBilPozZq::activeView()
{
    return pcPozycje->currentIndex() == 1 ? module().Pasywa() : module().Aktywa();
}

QTableView *TfrmBilPozZq::activeGrid() const
{
    return pcPozycje->currentIndex() == 1 ? GridPasywa : GridAktywa;
}

// m_updating is set while the fields are filled, so the name, date and row handlers return early
// instead of writing the values back. An empty view shows an empty name and the dates 2000-01-01
// to 2080-12-31. Buttons are recomputed only for the page on the visible tab.
void TfrmBilPozZq::showRow(Page &page)
{
    MemTable &v = *page.model->table();
    m_updating = true;
    const bool empty = v.isEmpty();
    page.name->setText(empty ? QString() : v.fieldByName(QStringLiteral("NAZWA")).asString());
    page.from->setDate(empty ? QDate(2000, 1, 1) : v.fieldByName(QStringLiteral("DPOCZ")).asDate());
    page.to->setDate(empty ? QDate(2080, 12, 31) : v.fieldByName(QStringLiteral("DKON")).asDate());
    page.parent->setText(module().ParentName(v));
    m_updating = false;
    if (&page == &activePage())
        UpdatePositionControls();
}

// Works from the active view's current row. An empty view disables everything. A dictionary row
// (status "B") enables only Add, and only when MOZNADODAC is "T". Any other row enables every
// button and the fields. The name and date fields on both pages follow the active row's state.
void TfrmBilPozZq::UpdatePositionControls()
{
    MemTable &v = activeView();
    const bool empty = v.isEmpty();
    const bool dictionary =
        !empty && v.fieldByName(QStringLiteral("STATUS")).asString() == QLatin1String("B");
    const bool canAdd =
        !empty && v.fieldByName(QStringLiteral("MOZNADODAC")).asString() == QLatin1String("T");
    btnAdd->setEnabled(dictionary ? canAdd : !empty);
    for (QPushButton *b : {btnZmien, btnRem, btnUp, btnDown})
        b->setEnabled(!empty && !dictionary);
    for (Page &p : m_pages)
        for (QWidget *w :
             {static_cast<QWidget *>(p.name), static_cast<QWidget *>(p.from), static_cast<QWidget *>(p.to)})
            w->setEnabled(!empty && !dictionary);
}

// In all-units mode the unit id sent is 0 and the combo and navigator are disabled; the common/all
// radio group is shown only in that mode. The Add caption changes with the mode.
void TfrmBilPozZq::ApplyUnitSelection()
{
    const bool all = CheckBoxWszystkie->isChecked();
    rgPozycje->setVisible(all);
    lcJednostka->setEnabled(!all);
    dbnJednostki->setEnabled(!all);
    module().setSelection(all, rbWspolne->isChecked(), all ? 0 : lcJednostka->currentData().toInt());
    if (all && rbWspolne->isChecked())
        lblPozycje->setText(QStringLiteral("Wspólne pozycje bilansu dla wszystkich jednostek"));
    else if (all)
        lblPozycje->setText(QStringLiteral("Pozycje bilansu dla wszystkich jednostek"));
    else
        lblPozycje->setText(QStringLiteral("Pozycje bilansu dla wybranej jednostki"));
    btnAdd->setText(all ? QStringLiteral("Wstaw dla\r\nwszystkich \r\njednostek")
                        : QStringLiteral("Wstaw dla\r\nwybranej \r\njednostki"));
    refreshGrids();
}

// For each page, checkBrowseMode is called before the current row is read. The row is then
// selected, the page repainted and its fields refilled, and the buttons are recomputed once for
// the active view.
void TfrmBilPozZq::refreshGrids()
{
    for (Page &p : m_pages) {
        p.model->table()->checkBrowseMode();
        const int row = p.model->currentRow();
        if (row >= 0)
            p.grid->selectRow(row);
        p.model->repaint();
        showRow(p);
    }
    UpdatePositionControls();
}

// Each showing starts on the assets tab in all-units mode. When the box is already checked,
// setChecked(true) would not emit toggled, so the selection is applied directly.
void TfrmBilPozZq::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    lblRok->setText(QStringLiteral("20") + module().Year);
    pcPozycje->setCurrentIndex(0);
    if (CheckBoxWszystkie->isChecked())
        ApplyUnitSelection();
    else
        CheckBoxWszystkie->setChecked(true);
    GridAktywa->setFocus();
}

// AddPosition returns how many rows it inserted and the id of the first through firstAdded; a
// cancelled name dialog or 0 inserted rows only refreshes.
void TfrmBilPozZq::onAdd()
{
    QString name;
    int added = 0;
    int firstAdded = 0;
    if (AskText(QStringLiteral("Nazwa pozycji"), QStringLiteral("Podaj nazwę wstawianej pozycji"), name,
                kPositionNameLength))
        added = module().AddPosition(activeView(), name, &firstAdded);
    if (added == 0) {
        refreshGrids();
        return;
    }
    // The inserted position belongs to the units, not to the common ones: the view shows them all
    // so that the cursor can stand on it. The dictionary position it went under stays as it was.
    if (CheckBoxWszystkie->isChecked() && rbWspolne->isChecked())
        rbWszystkie->setChecked(true);
    activeView().locate(QStringLiteral("ID_BILPOZ"), firstAdded);
    refreshGrids();
    activeGrid()->scrollTo(activeGrid()->currentIndex());
    activePage().name->setFocus();
}

void TfrmBilPozZq::onRemove()
{
    MemTable &v = activeView();
    if (v.isEmpty() || !askYesNo(kDeleteQuestion))
        return;
    // A position that may be deleted is removed; otherwise it is only hidden.
    if (module().CanDeletePosition(v, true))
        module().DeletePosition(v);
    else
        module().HidePosition(v);
    refreshGrids();
}

void TfrmBilPozZq::onChangeParent()
{
    MemTable &v = activeView();
    if (v.isEmpty())
        return;
    v.checkBrowseMode();
    // The id is saved because the picker shares this view and moves its cursor; locate puts the
    // cursor back on the moved row. A result of -1 (cancel) or 0 changes nothing.
    const int moved = v.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger();
    const int parent = ChooseParentPosition(v, this);
    v.locate(QStringLiteral("ID_BILPOZ"), moved);
    if (parent != -1 && parent != 0)
        module().ChangeParent(v, moved, parent);
    refreshGrids();
}

// If DateFieldsAccept refuses a typed date, the window stays open. Pending names on both pages are
// then taken. Answering No to the save question closes without writing. A failed write keeps the
// window open, and m_written becomes true only after a successful write.
void TfrmBilPozZq::onClose()
{
    // Leaving the window (Esc and the close box too) takes a typed date and name as leaving their
    // fields does.
    if (!DateFieldsAccept(this))
        return;
    for (Page &p : m_pages) {
        takeName(p);
        p.model->table()->checkBrowseMode();
    }
    if (module().isModified() && askYesNo(kSaveQuestion)) {
        // A failed write has said why; the window stays, with its changes or, after another
        // workstation's write, with the positions read anew when the operator chose so.
        if (!module().WriteChanges()) {
            refreshGrids();
            return;
        }
        m_written = true;
    }
    QDialog::reject();
}

// Esc and the close box go through the same path as the Zamknij button.
void TfrmBilPozZq::reject()
{
    onClose();
}

// The picker shows the same view, so choosing a row moves that view's cursor, and ParentOfChoice
// reads the choice from there. Returns -1 when the picker is cancelled.
int ChooseParentPosition(MemTable &view, QWidget *parent)
{
    QDialog picker(parent);
    picker.setWindowTitle(QStringLiteral("Wybierz pozycję"));
    picker.setObjectName(QStringLiteral("frmBilPozParentZq"));
    picker.resize(620, 480);
    auto *l = new QVBoxLayout(&picker);
    PositionGridModel *model = positionModel(view, &picker);
    QTableView *grid = memTableGrid(model, &picker);
    grid->setObjectName(QStringLiteral("GridParent"));
    grid->hideColumn(3);
    l->addWidget(grid);
    auto *box = new QDialogButtonBox(&picker);
    box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, &picker, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &picker, &QDialog::reject);
    l->addWidget(box);
    // Starts the picker on the view's current row, when there is one.
    if (model->currentRow() >= 0)
        grid->selectRow(model->currentRow());
    if (picker.exec() != QDialog::Accepted)
        return -1;
    return BalancePositionModule()->ParentOfChoice(view);
}

bool OpenBalancePositionEditor(const QString &kind)
{
    CursorGuard wait;
    // If the module cannot be acquired, the window is not shown and false is returned.
    if (!AcquireBalancePositionModule())
        return false;
    // The destructor releases the module on every return path, including the error returns below.
    struct Release
    {
        ~Release() { ReleaseBalancePositionModule(); }
    } release;
    TdtmBilPozZq &m = module();
    m.setFromCurrentPeriod();
    // Kind must be set before synchronizing, since the first synchronization runs here, before the
    // window exists.
    m.Kind = kind;
    try {
        m.SynchronizeWithDictionary();
    } catch (const DatabaseError &e) {
        // The wait cursor is restored before the failure is logged and shown, so the message is
        // not under a busy cursor.
        wait.restore();
        LogFailureDetail(QStringLiteral("OpenBalancePositionEditor"), kBalanceSyncFailed, e.logText());
        showError(kBalanceSyncFailed);
        return false;
    } catch (const std::exception &e) {
        wait.restore();
        LogFailureDetail(QStringLiteral("OpenBalancePositionEditor"), kBalanceSyncFailed, QString::fromUtf8(e.what()));
        showError(kBalanceSyncFailed);
        return false;
    }
    wait.restore();
    TfrmBilPozZq window(QApplication::activeWindow());
    window.exec();
    // True only when onClose wrote changes successfully; closing without saving returns false.
    return window.written();
}

} // namespace pellar
