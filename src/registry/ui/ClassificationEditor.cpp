/*
 * Shows the budget classification held by a TdtmKlasyFb module as tabs, in this order: divisions,
 * chapters, income and expenditure paragraphs, two read-only fourth-digit tables, and user
 * paragraph groups. The three edit tabs each have an EditPage in m_pages, indexed by KlasTable.
 * add or edit opens a row in the module, accept copies the fields back with storeRow and calls
 * Post, and cancel calls Cancel. While a row is open, m_operation is true and both tab changes and
 * closing are refused. TfrmWizGrpPar edits groups in mode 0 (new), 1 (change) or 3 (paragraphs
 * only) through the module's in-memory MemPar and MemParAll lists.
 */
#include "registry/ui/ClassificationEditor.h"

#include "common/ui/DateEdit.h"
#include "common/ui/WizardNotebook.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTableModel.h"
#include "registry/ui/WindowParts.h"
#include "shell/ui/HelpWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace pellar {

namespace {

// Shown by pageChanged when m_operation is set; kCloseRefused plays the same part for done.
const QString kPageChangeRefused =
    QStringLiteral("Przed zmianą zakładki musisz dokończyć lub anulować rozpoczętą operację!");
const QString kCloseRefused =
    QStringLiteral("Przed zamknięciem formularza musisz dokończyć lub anulować rozpoczętą operację!");
// Asked before DeleteParagraphGroup; a No leaves the group and its paragraphs as they are.
const QString kAskDeleteGroup = QStringLiteral(
    "Uwaga ! Operacja ta bezpowrotnie skasuje informacje o grupie. Czy na pewno chcesz usunąć tą grupę?");
const QString kGroupNameEmpty = QStringLiteral("Nazwa grupy nie może być pusta.");
const QString kGroupTypeEmpty = QStringLiteral("Wybierz rodzaj paragrafów grupy.");
// Combo index i stands for quarter i+1: showRow sets QuarterOfDate minus 1, while add and
// periodLeft pass the index plus 1 to the module.
const QStringList kQuarters = {QStringLiteral("I kwart."), QStringLiteral("II kwart."),
                               QStringLiteral("III kwart."), QStringLiteral("IV kwart.")};
// Paired index by index with kFlagFields; for expenditure the caption at index 5 is replaced in
// buildEditPage.
const char *const kFlagCaptions[] = {"gmin",         "powiatów",          "województw",
                                     "związków Wom", "miast na pr. pow.", "sprawozd. RB-3x"};
// The check boxes' order on the page and the flags they show.
const char *const kFlagFields[] = {"IsG", "IsP", "IsW", "IsZ", "IsM", "IsS"};

// Date boxes start read-only and may be left empty. setEditing locks them again when an edit ends,
// and only unlockDateFields (double-click on lblZakresDat) makes them writable.
DateEdit *dateEdit(QWidget *parent)
{
    auto *d = new DateEdit(parent);
    d->setEmptyAllowed(true);
    d->setReadOnly(true);
    return d;
}

// Read-only until setEditing opens a row. The value 2001 is what add uses when no stored date has
// set the box yet.
QSpinBox *yearEdit(QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    // The dictionaries hold rows valid from 2000 on.
    s->setRange(2000, 2080);
    s->setValue(2001);
    s->setReadOnly(true);
    return s;
}

// Starts with no quarter selected (-1). add reads -1 as quarter 1 for "from" and quarter 4 for
// "to", and periodLeft turns it into quarter 1.
QComboBox *quarterBox(QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->addItems(kQuarters);
    c->setCurrentIndex(-1);
    return c;
}

// An empty box gives a null QVariant, so storeRow writes a null DPOCZ or DKON rather than an
// invalid QDate.
QVariant dateOf(const DateEdit *d)
{
    return d->date().isNull() ? QVariant() : QVariant(d->date());
}

// Archived divisions (HISTORIA above 0) are painted in the button-face colour.
class DivisionsModel : public MemTableModel
{
public:
    using MemTableModel::MemTableModel;
    // The HISTORIA column is looked up by field name on each call. Without it (-1) no row is
    // tinted; buildDivisionsPage adds it as a hidden column for this reason.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.isValid()) {
            const int history = columnOfField(QStringLiteral("HISTORIA"));
            if (history >= 0 &&
                MemTableModel::data(this->index(index.row(), history), Qt::DisplayRole).toInt() > 0)
                return QPalette().button();
        }
        return MemTableModel::data(index, role);
    }
};

void setDate(DateEdit *d, const QDate &date)
{
    d->setDate(date);
}

} // namespace

// pageChanged and showEvent compare tab indices with the Page constants, so the order of the
// addTab calls below and those values must match.
TFrmKlasyfB::TFrmKlasyfB(TdtmKlasyFb &module, QWidget *parent) : QDialog(parent), m_module(module)
{
    setWindowTitle(QStringLiteral("Klasyfikacja budżetowa"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(1000, 700);
    auto *layout = new QVBoxLayout(this);
    pgKlasyfikacja = new QTabWidget(this);
    pgKlasyfikacja->addTab(buildDivisionsPage(), QStringLiteral("Działy"));
    pgKlasyfikacja->addTab(buildEditPage(KlasTable::Chapters), QStringLiteral("Rozdziały"));
    pgKlasyfikacja->addTab(buildEditPage(KlasTable::Income), QStringLiteral("Paragrafy - dochody"));
    pgKlasyfikacja->addTab(buildEditPage(KlasTable::Expenditure), QStringLiteral("Paragrafy - wydatki"));
    // Each fourth-digit table gets a read-only grid and a label showing the current row's UWAGI.
    for (auto [table, caption] : {std::pair{&module.TblParW4(), "Czwarta cyfra paragrafów - wydatki"},
                                  std::pair{&module.TblParD4(), "Czwarta cyfra paragrafów - dochody"}}) {
        auto *w = new QWidget;
        auto *v = new QVBoxLayout(w);
        QTableView *grid = makeMemTableGrid(*table, {{"PAR4", "4-a cyfra"}, {"NAZWA", "Opis"}}, w);
        grid->setColumnWidth(1, 700);
        v->addWidget(grid);
        auto *remark = new QLabel(w);
        remark->setWordWrap(true);
        v->addWidget(new QLabel(QStringLiteral("Uwagi:"), w));
        v->addWidget(remark);
        MemTable *t = table;
        // Gives an empty remark on an empty table. It is called once directly so the label is
        // filled before any row change happens.
        auto show = [t, remark] {
            remark->setText(t->isEmpty() ? QString() : t->fieldByName(QStringLiteral("UWAGI")).asString());
        };
        connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, remark, show);
        show();
        pgKlasyfikacja->addTab(w, QString::fromUtf8(caption));
    }
    pgKlasyfikacja->addTab(buildGroupsPage(), QStringLiteral("Grupy użytkownika"));
    layout->addWidget(pgKlasyfikacja);

    auto *bottom = new QHBoxLayout;
    btnHelp = new QPushButton(QStringLiteral("Pomoc"), this);
    lblHint = new QLabel(this);
    lblZakresDat =
        new QLabel(QStringLiteral("UWAGA!! Dana pozycja ze słownika klasyfikacji budżetowej jest widoczna w "
                                  "trakcie edycji sprawozdań jeśli jest ważna w ostatnim dniu okresu "
                                  "sprawozdawczego. "),
                   this);
    lblZakresDat->setWordWrap(true);
    lblZakresDat->installEventFilter(this);
    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    bottom->addWidget(btnHelp);
    bottom->addWidget(lblHint);
    bottom->addWidget(lblZakresDat, 1);
    bottom->addWidget(btnZamknij);
    layout->addLayout(bottom);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QStringLiteral("3.1 Zasady korzystania z klasyfikacji budżetowej"), true); });
    // Goes through done(), which refuses to close while a row is being added or edited.
    connect(btnZamknij, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(pgKlasyfikacja, &QTabWidget::currentChanged, this, &TFrmKlasyfB::pageChanged);
    // All edit pages start in browse mode with their fields filled from the current rows.
    // showDivision runs last because the chapter page's division labels only exist after
    // buildEditPage(Chapters).
    for (KlasTable t : {KlasTable::Chapters, KlasTable::Income, KlasTable::Expenditure}) {
        setEditing(t, false, false);
        showRow(t);
    }
    showDivision();
}

QWidget *TFrmKlasyfB::buildDivisionsPage()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    auto *divisions = new DivisionsModel(&m_module.TblDzialy(), w);
    divisions->addColumn(QStringLiteral("DZIAL"), QStringLiteral("Dział"), true);
    divisions->addColumn(QStringLiteral("NAZWA"), QStringLiteral("Nazwa"), true);
    // Added but hidden (column 2) only so DivisionsModel can read HISTORIA for the row colour.
    divisions->addColumn(QStringLiteral("HISTORIA"), QString(), true);
    gridDzialy = makeModelGrid(divisions, w);
    gridDzialy->setColumnHidden(2, true);
    gridDzialy->setColumnWidth(1, 700);
    v->addWidget(gridDzialy, 1);
    m_divisionFields = new QLabel(w);
    m_divisionFields->setWordWrap(true);
    v->addWidget(m_divisionFields);
    connect(gridDzialy->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showDivision(); });
    return w;
}

// Fills the division summary label. It also fills the chapter page header, which is still null
// when the divisions grid is built and its signal connected, hence the check below.
void TFrmKlasyfB::showDivision()
{
    MemTable &d = m_module.TblDzialy();
    const bool has = !d.isEmpty();
    auto f = [&](const char *n) { return has ? d.fieldByName(QLatin1String(n)).asString() : QString(); };
    auto date = [&](const char *n) {
        return has ? d.fieldByName(QLatin1String(n)).asDate().toString(QStringLiteral("yyyy-MM-dd"))
                   : QString();
    };
    m_divisionFields->setText(QStringLiteral("Dział: %1   %2\nUwagi: %3\nData od: %4   Data do: %5")
                                  .arg(f("DZIAL"), f("NAZWA"), f("UWAGI"), date("DPOCZ"), date("DKON")));
    if (m_divisionCode) {
        m_divisionCode->setText(f("DZIAL"));
        m_divisionName->setText(f("NAZWA"));
    }
}

QWidget *TFrmKlasyfB::buildEditPage(KlasTable t)
{
    EditPage &p = m_pages[int(t)];
    const bool chapters = t == KlasTable::Chapters;
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    // Only the chapter page gets division navigation. Prior and next move the divisions table,
    // then refresh the header and re-read the chapter fields from the chapter table's current row.
    if (chapters) {
        auto *nav = new QHBoxLayout;
        btnPriorDzial = new QPushButton(QStringLiteral("<"), w);
        btnNextDzial = new QPushButton(QStringLiteral(">"), w);
        m_divisionCode = new QLabel(w);
        m_divisionName = new QLabel(w);
        m_divisionCode->setStyleSheet(QStringLiteral("font-weight: bold"));
        nav->addWidget(btnPriorDzial);
        nav->addWidget(btnNextDzial);
        nav->addWidget(new QLabel(QStringLiteral("Dział:"), w));
        nav->addWidget(m_divisionCode);
        nav->addWidget(m_divisionName, 1);
        v->addLayout(nav);
        connect(btnPriorDzial, &QPushButton::clicked, this, [this] {
            m_module.TblDzialy().prior();
            showDivision();
            showRow(KlasTable::Chapters);
        });
        connect(btnNextDzial, &QPushButton::clicked, this, [this] {
            m_module.TblDzialy().next();
            showDivision();
            showRow(KlasTable::Chapters);
        });
    }
    MemTable &table = m_module.table(t);
    p.grid = makeMemTableGrid(
        table, {{chapters ? "ROZDZIAL" : "PAR", chapters ? "Rozdział" : "Paragraf"}, {"NAZWA", "Nazwa"}}, w);
    p.grid->setColumnWidth(1, 700);
    v->addWidget(p.grid, 1);
    connect(p.grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, t] { showRow(t); });

    auto *fields = new QGridLayout;
    p.code = new QLineEdit(w);
    // Chapter codes take up to 5 characters and paragraph codes up to 3. The validator accepts
    // digits only, the empty string included.
    p.code->setMaxLength(chapters ? 5 : 3);
    p.code->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), p.code));
    p.name = new QLineEdit(w);
    p.name->setMaxLength(252);
    p.remarks = new QPlainTextEdit(w);
    p.remarks->setFixedHeight(48);
    fields->addWidget(new QLabel(chapters ? QStringLiteral("Rozdział") : QStringLiteral("Paragraf"), w), 0,
                      0);
    fields->addWidget(p.code, 0, 1);
    fields->addWidget(p.name, 0, 2, 1, 5);
    fields->addWidget(new QLabel(QStringLiteral("Uwagi:"), w), 1, 0);
    fields->addWidget(p.remarks, 1, 1, 1, 6);
    p.from = dateEdit(w);
    p.to = dateEdit(w);
    fields->addWidget(new QLabel(QStringLiteral("Data od:"), w), 2, 0);
    fields->addWidget(p.from, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Data do:"), w), 2, 2);
    fields->addWidget(p.to, 2, 3);
    p.yearFrom = yearEdit(w);
    p.yearTo = yearEdit(w);
    p.quarterFrom = quarterBox(w);
    p.quarterTo = quarterBox(w);
    p.code->setMaximumWidth(90);
    // The explicit initializer_list is needed because the four widgets have different types.
    for (QWidget *narrow : std::initializer_list<QWidget *>{p.from, p.to, p.yearFrom, p.yearTo})
        narrow->setMaximumWidth(120);
    fields->setColumnStretch(6, 1);
    fields->addWidget(new QLabel(QStringLiteral("Okres od:"), w), 3, 0);
    fields->addWidget(p.yearFrom, 3, 1);
    fields->addWidget(p.quarterFrom, 3, 2);
    fields->addWidget(new QLabel(QStringLiteral("Okres do:"), w), 3, 3);
    fields->addWidget(p.yearTo, 3, 4);
    fields->addWidget(p.quarterTo, 3, 5);
    v->addLayout(fields);
    if (!chapters) {
        auto *box = new QGroupBox(QStringLiteral("Dotyczy:"), w);
        auto *h = new QHBoxLayout(box);
        // Six boxes in kFlagFields order. showRow and storeRow index p.flags 0 to 5 against that
        // array, so the count and order must stay in step.
        for (int i = 0; i < 6; ++i) {
            QString caption = QString::fromUtf8(kFlagCaptions[i]);
            if (i == 5 && t == KlasTable::Expenditure)
                caption = QStringLiteral("sprawozd RB-3x");
            p.flags[i] = new QCheckBox(caption, box);
            h->addWidget(p.flags[i]);
        }
        v->addWidget(box);
        // The group list is filled once, when the page is built, from TblGpParw. The first entry
        // has empty text and data: choosing it stores an empty GRUPA, and showRow falls back to it
        // when a row's GRUPA is not in the list.
        if (t == KlasTable::Expenditure) {
            auto *g = new QHBoxLayout;
            p.group = new QComboBox(w);
            MemTable &groups = m_module.TblGpParw();
            p.group->addItem(QString(), QString());
            for (groups.first(); !groups.eof(); groups.next())
                p.group->addItem(groups.fieldByName(QStringLiteral("NAZWA")).asString(),
                                 groups.fieldByName(QStringLiteral("GRUPA")).asString());
            g->addWidget(new QLabel(QStringLiteral("Grupa:"), w));
            g->addWidget(p.group, 1);
            v->addLayout(g);
        }
    }
    auto *buttons = new QHBoxLayout;
    p.btnAdd = new QPushButton(QStringLiteral("&Dopisz nową"), w);
    if (chapters) {
        p.btnAdd->setToolTip(QStringLiteral("Dopisanie nowej pozycji do słownika rozdziałów"));
        // eventFilter copies this tooltip into lblHint on hover and clears it on leave.
        p.btnAdd->installEventFilter(this);
    }
    p.btnEdit = new QPushButton(QStringLiteral("&Edytuj"), w);
    p.btnDelete = new QPushButton(QStringLiteral("&Usuń"), w);
    p.btnAccept = new QPushButton(QStringLiteral("&Zatwierdź zmiany"), w);
    p.btnCancel = new QPushButton(QStringLiteral("Anuluj zmiany"), w);
    MarkCancelButton(p.btnCancel); // drops the row whatever its dates
    for (QPushButton *b : {p.btnAdd, p.btnEdit, p.btnDelete, p.btnAccept, p.btnCancel})
        buttons->addWidget(b);
    buttons->addStretch();
    v->addLayout(buttons);
    connect(p.btnAdd, &QPushButton::clicked, this, [this, t] { add(t); });
    connect(p.btnEdit, &QPushButton::clicked, this, [this, t] { edit(t); });
    connect(p.btnAccept, &QPushButton::clicked, this, [this, t] { accept(t); });
    connect(p.btnCancel, &QPushButton::clicked, this, [this, t] { cancel(t); });
    connect(p.btnDelete, &QPushButton::clicked, this, [this, t] { remove(t); });
    // activated fires only on a user's choice, not on setCurrentIndex, so showRow filling the
    // quarter boxes does not call periodLeft again.
    connect(p.yearFrom, &QSpinBox::editingFinished, this, [this, t] { periodLeft(t, true); });
    connect(p.yearTo, &QSpinBox::editingFinished, this, [this, t] { periodLeft(t, false); });
    connect(p.quarterFrom, &QComboBox::activated, this, [this, t] { periodLeft(t, true); });
    connect(p.quarterTo, &QComboBox::activated, this, [this, t] { periodLeft(t, false); });
    return w;
}

// The assigned-paragraphs grid uses one of two models, index 0 over TblParD and index 1 over
// TblParW; bindGroupParagraphs picks the one for the current group.
QWidget *TFrmKlasyfB::buildGroupsPage()
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    gridGrupy =
        makeMemTableGrid(m_module.TblGrpPar(), {{"NAZWA", "Nazwa"}, {"TYP", "Typ"}, {"UWAGI", "Uwagi"}}, w);
    gridGrupy->setAlternatingRowColors(true);
    gridGrupy->setColumnWidth(0, 300);
    gridGrupy->setColumnWidth(2, 400);
    v->addWidget(gridGrupy, 1);
    auto *buttons = new QHBoxLayout;
    btnNowaGrupa = new QPushButton(QStringLiteral("Nowa grupa"), w);
    btnZmienGrupe = new QPushButton(QStringLiteral("Zmień grupę"), w);
    btnUsunGrupe = new QPushButton(QStringLiteral("Usuń grupę"), w);
    btnParagrafyGrupy = new QPushButton(QStringLiteral("Dodaj/Usuń paragrafy"), w);
    for (QPushButton *b : {btnNowaGrupa, btnZmienGrupe, btnUsunGrupe, btnParagrafyGrupy})
        buttons->addWidget(b);
    buttons->addStretch();
    v->addLayout(buttons);
    auto *box = new QGroupBox(QStringLiteral("Paragrafy przypisane do grupy"), w);
    auto *bv = new QVBoxLayout(box);
    const QList<std::pair<const char *, const char *>> cols = {{"PAR", "PAR"},     {"HIST", "HIST"},
                                                               {"NAZWA", "NAZWA"}, {"DPOCZ", "DPOCZ"},
                                                               {"DKON", "DKON"},   {"UWAGI", "UWAGI"}};
    gridGrupyParagrafy = new QTableView(box);
    gridGrupyParagrafy->setAlternatingRowColors(true);
    for (int i = 0; i < 2; ++i) {
        auto *model = new MemTableModel(i == 0 ? &m_module.TblParD() : &m_module.TblParW(), box);
        for (const auto &[field, caption] : cols)
            model->addColumn(QLatin1String(field), QLatin1String(caption), true);
        m_groupParagraphModels[i] = model;
    }
    bv->addWidget(gridGrupyParagrafy);
    v->addWidget(box, 1);
    connect(gridGrupy->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { bindGroupParagraphs(); });
    connect(btnNowaGrupa, &QPushButton::clicked, this, [this] { runGroupWizard(0); });
    connect(btnZmienGrupe, &QPushButton::clicked, this, [this] { runGroupWizard(1); });
    connect(btnParagrafyGrupy, &QPushButton::clicked, this, [this] { runGroupWizard(3); });
    // Does nothing when there is no group or the answer is No. After deleting, the group filter is
    // applied again and the paragraph grid is rebound to the new current group.
    connect(btnUsunGrupe, &QPushButton::clicked, this, [this] {
        if (m_module.TblGrpPar().isEmpty() || !askYesNo(kAskDeleteGroup, QStringLiteral("klas.deleteGroup")))
            return;
        // A short write; a refusal is said without the hourglass over it.
        m_module.DeleteParagraphGroup();
        m_module.SetGroupFilter(true);
        bindGroupParagraphs();
    });
    return w;
}

// Chooses the model by which table groupParagraphs() returns: TblParW gives model 1, anything else
// gives model 0. A null table also disables the grid. The filter is applied again only if it is
// already on.
void TFrmKlasyfB::bindGroupParagraphs()
{
    MemTable *t = m_module.groupParagraphs();
    if (m_module.groupFilterOn())
        m_module.SetGroupFilter(true);
    gridGrupyParagrafy->setModel(t == &m_module.TblParW() ? m_groupParagraphModels[1]
                                                          : m_groupParagraphModels[0]);
    gridGrupyParagrafy->setEnabled(t != nullptr);
    // Widths are set after each setModel because the header is rebuilt for the new model.
    gridGrupyParagrafy->setColumnWidth(0, 60);
    gridGrupyParagrafy->setColumnWidth(1, 50);
    gridGrupyParagrafy->setColumnWidth(2, 500);
    const bool has = !m_module.TblGrpPar().isEmpty();
    btnZmienGrupe->setEnabled(has);
    btnUsunGrupe->setEnabled(has);
    btnParagrafyGrupy->setEnabled(has);
}

// Whatever the wizard's result, the filter and the paragraph grid are refreshed, since the wizard
// may have changed groups or their members.
void TFrmKlasyfB::runGroupWizard(int mode)
{
    OpenParagraphGroupWizard(m_module, mode, this);
    m_module.SetGroupFilter(true);
    bindGroupParagraphs();
}

void TFrmKlasyfB::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only on first showing: a wizard or message closing over the window must not drop an edit.
    if (m_shown)
        return;
    m_shown = true;
    // Cleared before the tab switch below, so pageChanged does not refuse it.
    m_operation = false;
    pgKlasyfikacja->setCurrentIndex(PageDivisions);
    gridDzialy->setFocus();
}

// The code box is writable only for a new row, so an edit cannot change an existing key. The
// quarter boxes are never locked; periodLeft undoes a choice made while browsing. The date boxes
// are relocked here but never unlocked.
void TFrmKlasyfB::setEditing(KlasTable t, bool editing, bool inserting)
{
    EditPage &p = m_pages[int(t)];
    p.grid->setEnabled(!editing);
    p.code->setReadOnly(!inserting);
    p.name->setReadOnly(!editing);
    p.remarks->setReadOnly(!editing);
    p.yearFrom->setReadOnly(!editing);
    p.yearTo->setReadOnly(!editing);
    for (QCheckBox *c : p.flags)
        if (c)
            c->setEnabled(editing);
    if (p.group)
        p.group->setEnabled(editing);
    p.btnAccept->setEnabled(editing);
    p.btnCancel->setEnabled(editing);
    p.btnAdd->setEnabled(!editing);
    p.btnEdit->setEnabled(!editing);
    p.btnDelete->setEnabled(!editing);
    if (!editing) {
        p.from->setReadOnly(true);
        p.to->setReadOnly(true);
        p.grid->setFocus();
    } else if (inserting) {
        p.code->setFocus();
    } else {
        p.name->setFocus();
    }
}

// Returns while the table is being edited, so row-change signals cannot overwrite what the user
// typed. Year and quarter boxes are set only for valid dates; a null date leaves them showing the
// previously displayed period.
void TFrmKlasyfB::showRow(KlasTable t)
{
    EditPage &p = m_pages[int(t)];
    MemTable &rows = m_module.table(t);
    if (rows.isEditing())
        return;
    const bool has = !rows.isEmpty();
    auto f = [&](const char *n) { return has ? rows.fieldByName(QLatin1String(n)).asString() : QString(); };
    p.code->setText(f(t == KlasTable::Chapters ? "ROZDZIAL" : "PAR"));
    p.name->setText(f("NAZWA"));
    p.remarks->setPlainText(f("UWAGI"));
    const QDate from = has ? rows.fieldByName(QStringLiteral("DPOCZ")).asDate() : QDate();
    const QDate to = has ? rows.fieldByName(QStringLiteral("DKON")).asDate() : QDate();
    setDate(p.from, from);
    setDate(p.to, to);
    if (from.isValid()) {
        p.yearFrom->setValue(from.year());
        // QuarterOfDate's result minus 1 maps quarters 1 to 4 onto combo indexes 0 to 3.
        p.quarterFrom->setCurrentIndex(TdtmKlasyFb::QuarterOfDate(from).toInt() - 1);
    }
    if (to.isValid()) {
        p.yearTo->setValue(to.year());
        p.quarterTo->setCurrentIndex(TdtmKlasyFb::QuarterOfDate(to).toInt() - 1);
    }
    if (t != KlasTable::Chapters) {
        // Flag values come from a separate per-table flags record in the module, not from the row
        // itself.
        MemTable &flags = m_module.flags(t);
        for (int i = 0; i < 6; ++i)
            p.flags[i]->setChecked(flags.fieldByName(QLatin1String(kFlagFields[i])).asBoolean());
    }
    if (p.group)
        p.group->setCurrentIndex(std::max(0, p.group->findData(f("GRUPA"))));
}

// The code is written only in Insert state, matching the read-only code box during edits. The
// flags record is edited and posted here, before accept calls Post for the row itself.
void TFrmKlasyfB::storeRow(KlasTable t)
{
    EditPage &p = m_pages[int(t)];
    MemTable &rows = m_module.table(t);
    if (rows.state() == MemTable::State::Insert)
        rows.fieldByName(t == KlasTable::Chapters ? QStringLiteral("ROZDZIAL") : QStringLiteral("PAR"))
            .setValue(p.code->text().trimmed());
    rows.fieldByName(QStringLiteral("NAZWA")).setValue(p.name->text().trimmed());
    rows.fieldByName(QStringLiteral("UWAGI")).setValue(p.remarks->toPlainText());
    rows.fieldByName(QStringLiteral("DPOCZ")).setValue(dateOf(p.from));
    rows.fieldByName(QStringLiteral("DKON")).setValue(dateOf(p.to));
    if (t != KlasTable::Chapters) {
        MemTable &flags = m_module.flags(t);
        flags.edit();
        for (int i = 0; i < 6; ++i)
            flags.fieldByName(QLatin1String(kFlagFields[i])).setValue(p.flags[i]->isChecked());
        flags.post();
    }
    if (p.group)
        rows.fieldByName(QStringLiteral("GRUPA")).setValue(p.group->currentData().toString());
}

// Builds the new row's period from the boxes. With no quarters chosen and both years at 2001, the
// row gets QuarterFirstDay("2001","1") and QuarterLastDay("2001","4").
void TFrmKlasyfB::add(KlasTable t)
{
    EditPage &p = m_pages[int(t)];
    // The new row starts with the period the fields show.
    const QString qf = QString::number(std::max(0, p.quarterFrom->currentIndex()) + 1);
    const QString qt = QString::number(p.quarterTo->currentIndex() < 0 ? 4 : p.quarterTo->currentIndex() + 1);
    m_module.Append(t, TdtmKlasyFb::QuarterFirstDay(QString::number(p.yearFrom->value()), qf),
                    TdtmKlasyFb::QuarterLastDay(QString::number(p.yearTo->value()), qt));
    MemTable &rows = m_module.table(t);
    // For chapters the code is taken from the row Append created; paragraphs start with an empty
    // code to type.
    p.code->setText(t == KlasTable::Chapters ? rows.fieldByName(QStringLiteral("ROZDZIAL")).asString()
                                             : QString());
    p.name->clear();
    p.remarks->clear();
    setDate(p.from, rows.fieldByName(QStringLiteral("DPOCZ")).asDate());
    setDate(p.to, rows.fieldByName(QStringLiteral("DKON")).asDate());
    for (QCheckBox *c : p.flags)
        if (c)
            c->setChecked(false);
    if (p.group)
        p.group->setCurrentIndex(0);
    m_operation = true;
    setEditing(t, true, true);
}

// An empty table has no row to edit, so the click is ignored; the code box stays read-only.
void TFrmKlasyfB::edit(KlasTable t)
{
    if (m_module.table(t).isEmpty())
        return;
    m_module.Edit(t);
    m_operation = true;
    setEditing(t, true, false);
}

void TFrmKlasyfB::accept(KlasTable t)
{
    // Date boxes are checked first; if they are rejected, nothing is stored and the row stays
    // open.
    if (!DateFieldsAccept(this))
        return;
    storeRow(t);
    if (!m_module.Post(t)) {
        // Refused: the row stays in edit with what was typed, unless the engine cancelled it.
        if (!m_module.isEditing(t)) {
            m_operation = false;
            setEditing(t, false, false);
            showRow(t);
        }
        return;
    }
    m_operation = false;
    setEditing(t, false, false);
    showRow(t);
}

void TFrmKlasyfB::cancel(KlasTable t)
{
    // The module drops the open row, and the fields are read again from the row that is current
    // afterwards.
    m_module.Cancel(t);
    m_operation = false;
    setEditing(t, false, false);
    showRow(t);
}

void TFrmKlasyfB::remove(KlasTable t)
{
    // Deleted or refused, the rows were read anew.
    m_module.DeleteCurrent(t);
    showRow(t);
}

void TFrmKlasyfB::periodLeft(KlasTable t, bool from)
{
    EditPage &p = m_pages[int(t)];
    QSpinBox *year = from ? p.yearFrom : p.yearTo;
    QComboBox *quarter = from ? p.quarterFrom : p.quarterTo;
    MemTable &rows = m_module.table(t);
    if (!rows.isEditing()) {
        // Browsing: the box shows the stored date's quarter again.
        showRow(t);
        return;
    }
    if (quarter->currentIndex() < 0)
        quarter->setCurrentIndex(0);
    const QString y = QString::number(year->value());
    const QString q = QString::number(quarter->currentIndex() + 1);
    // A date already in the year and quarter shown stays as stored: only an edit moves it.
    const QDate shown = (from ? p.from : p.to)->date();
    if (dateOf(from ? p.from : p.to).isValid() && shown.year() == year->value() &&
        TdtmKlasyFb::QuarterOfDate(shown) == q)
        return;
    if (from)
        setDate(p.from, TdtmKlasyFb::QuarterFirstDay(y, q));
    else
        setDate(p.to, TdtmKlasyFb::QuarterLastDay(y, q));
}

void TFrmKlasyfB::unlockDateFields()
{
    // Opens the date boxes on all three edit pages, browsing ones too; the next setEditing(false)
    // on a page locks them again.
    for (EditPage &p : m_pages) {
        p.from->setReadOnly(false);
        p.to->setReadOnly(false);
    }
}

bool TFrmKlasyfB::eventFilter(QObject *watched, QEvent *event)
{
    // The double-click is consumed. The Enter and Leave events below only update the hint and are
    // passed on.
    if (watched == lblZakresDat && event->type() == QEvent::MouseButtonDblClick) {
        unlockDateFields();
        return true;
    }
    if (watched == m_pages[0].btnAdd && event->type() == QEvent::Enter)
        lblHint->setText(m_pages[0].btnAdd->toolTip());
    if (watched == m_pages[0].btnAdd && event->type() == QEvent::Leave)
        lblHint->clear();
    return QDialog::eventFilter(watched, event);
}

// While a row is open, the previous tab (m_page) is restored with signals blocked, so the restore
// does not call pageChanged again. The group filter is on only while the groups tab is shown.
void TFrmKlasyfB::pageChanged(int index)
{
    if (m_operation) {
        QSignalBlocker block(pgKlasyfikacja);
        pgKlasyfikacja->setCurrentIndex(m_page);
        showError(kPageChangeRefused, QStringLiteral("klas.pageChange"));
        return;
    }
    m_page = index;
    m_module.SetGroupFilter(index == PageGroups);
    switch (index) {
    case PageDivisions:
        gridDzialy->setFocus();
        break;
    case PageChapters:
        showDivision();
        showRow(KlasTable::Chapters);
        // The literal indexes 0, 1 and 2 must match int(KlasTable) for chapters, income and
        // expenditure, which buildEditPage uses to fill m_pages.
        m_pages[0].grid->setFocus();
        break;
    case PageIncome:
        showRow(KlasTable::Income);
        m_pages[1].grid->setFocus();
        break;
    case PageExpenditure:
        showRow(KlasTable::Expenditure);
        m_pages[2].grid->setFocus();
        break;
    case PageGroups:
        bindGroupParagraphs();
        break;
    default:
        break;
    }
}

// QDialog::reject also ends here, so Esc and the window's close button are refused too while a row
// is open. The group filter is turned off before the window closes.
void TFrmKlasyfB::done(int result)
{
    if (m_operation) {
        showError(kCloseRefused, QStringLiteral("klas.close"));
        return;
    }
    m_module.SetGroupFilter(false);
    QDialog::done(result);
}

// ------------------------------------------------------------------ the paragraph-group wizard

TfrmWizGrpPar::TfrmWizGrpPar(TdtmKlasyFb &module, int mode, QWidget *parent)
    : QDialog(parent), m_module(module), m_mode(mode)
{
    // Two wizard pages: the group's basic data, then choosing its paragraphs from MemParAll into
    // MemPar.
    setWindowTitle(QStringLiteral("Edycja danych grupy paragrafów"));
    resize(900, 560);
    auto *layout = new QVBoxLayout(this);
    Wizard = new TWizardNotebook(this);

    auto *basic = new QWidget;
    auto *bf = new QFormLayout(basic);
    edtNazwa = new QLineEdit(basic);
    edtNazwa->setMaxLength(80);
    cbTyp = new QComboBox(basic);
    cbTyp->addItems({QStringLiteral("Dochodowe"), QStringLiteral("Wydatkowe")});
    // Starts unselected so leaveFirstPage forces a choice; index 0 is stored as "D" and index 1 as
    // "W".
    cbTyp->setCurrentIndex(-1);
    edtOpis = new QPlainTextEdit(basic);
    bf->addRow(QStringLiteral("Nazwa grupy"), edtNazwa);
    bf->addRow(QStringLiteral("Rodzaj paragrafów"), cbTyp);
    bf->addRow(QStringLiteral("Opis"), edtOpis);
    Wizard->addPage(basic, QStringLiteral("basic"));

    auto *pars = new QWidget;
    auto *ph = new QHBoxLayout(pars);
    auto *memberBox = new QGroupBox(QStringLiteral("Paragrafy dodane do grupy"), pars);
    auto *mb = new QVBoxLayout(memberBox);
    gridMemPar =
        makeMemTableGrid(module.MemPar(), {{"PAR", "PAR"}, {"HIST", "HIST"}, {"NAZWA", "NAZWA"}}, memberBox);
    gridMemPar->setColumnWidth(2, 260);
    mb->addWidget(gridMemPar);
    auto *middle = new QVBoxLayout;
    btnDodaj = new QPushButton(QStringLiteral("Dodaj paragraf"), pars);
    btnUsun = new QPushButton(QStringLiteral("Usuń paragraf"), pars);
    middle->addStretch();
    middle->addWidget(btnDodaj);
    middle->addWidget(btnUsun);
    middle->addStretch();
    auto *allBox = new QGroupBox(QStringLiteral("Paragrafy"), pars);
    auto *ab = new QVBoxLayout(allBox);
    gridMemParAll = makeMemTableGrid(module.MemParAll(),
                                     {{"PAR", "PAR"},
                                      {"HIST", "HIST"},
                                      {"NAZWA", "NAZWA"},
                                      {"DPOCZ", "DPOCZ"},
                                      {"DKON", "DKON"},
                                      {"UWAGI", "UWAGI"}},
                                     allBox);
    gridMemParAll->setColumnWidth(2, 260);
    // The codes need little room, the names much.
    for (QTableView *grid : {gridMemPar, gridMemParAll}) {
        grid->setColumnWidth(0, 50);
        grid->setColumnWidth(1, 45);
    }
    ab->addWidget(gridMemParAll);
    ph->addWidget(memberBox, 1);
    ph->addLayout(middle);
    ph->addWidget(allBox, 1);
    Wizard->addPage(pars, QStringLiteral("paragraphs"));
    const WizardFrame frame = frameWizard(
        this, layout, Wizard,
        {QStringLiteral("Podstawowe informacje o grupie"), QStringLiteral("Wybór paragrafów dla grupy")},
        {QStringLiteral("Podstawowe informacje o grupie"), QStringLiteral("Wybór paragrafów dla grupy")},
        false);
    btnBack = frame.back;
    btnNext = frame.next;
    btnCancel = frame.cancel;
    // Pressing a grid decides the direction of the move: the all-paragraphs grid enables only
    // Dodaj, the members grid only Usuń. Until either grid is pressed, both buttons stay enabled.
    connect(gridMemParAll, &QTableView::pressed, this, [this] {
        btnDodaj->setEnabled(true);
        btnUsun->setEnabled(false);
    });
    connect(gridMemPar, &QTableView::pressed, this, [this] {
        btnDodaj->setEnabled(false);
        btnUsun->setEnabled(true);
    });
    connect(btnDodaj, &QPushButton::clicked, this, [this] { m_module.AddParagraphToGroup(); });
    connect(btnUsun, &QPushButton::clicked, this, [this] { m_module.RemoveParagraphFromGroup(); });
    // Leaving the first page (not the final step) is stopped by resetting newPage to the current
    // page when leaveFirstPage refuses.
    Wizard->setOnButtonBeforeNextClick([this](TWizardNotebook *, bool finalState, int &newPage) {
        if (!finalState && !leaveFirstPage())
            newPage = Wizard->PageIndex();
    });
    // Only the final Next saves. accept closes the wizard only when the module reports the save
    // succeeded.
    Wizard->setOnButtonNextClick([this](TWizardNotebook *, bool finalState) {
        if (!finalState)
            return;
        // Refused (said): the wizard stays with what the operator chose.
        if (m_module.SaveGroupParagraphs())
            accept();
    });
    Wizard->loaded();

    // In modes other than 0, the current group's values are loaded and its type is locked. If
    // there is no group, the fields stay blank.
    MemTable &groups = m_module.TblGrpPar();
    if (mode == 0) {
        // Stored only when the wizard finishes: a window that ends otherwise leaves no row.
        m_module.BeginNewGroup();
    } else if (!groups.isEmpty()) {
        edtNazwa->setText(groups.fieldByName(QStringLiteral("NAZWA")).asString());
        edtOpis->setPlainText(groups.fieldByName(QStringLiteral("UWAGI")).asString());
        const QString type = groups.fieldByName(QStringLiteral("TYP")).asString();
        cbTyp->setCurrentIndex(type == QLatin1String("D") ? 0 : type == QLatin1String("W") ? 1 : -1);
        cbTyp->setEnabled(false);
    }
    if (mode == 3) {
        // The paragraphs only: straight to the second page, whose Next saves and closes.
        m_module.LoadAllParagraphs();
        m_module.LoadGroupParagraphs();
        Wizard->setStartPage(1);
        frame.header->setText(Wizard->HeaderCaption().value(1));
        frame.info->setText(Wizard->InfoCaption().value(1));
        btnBack->hide();
    } else {
        Wizard->setPageIndex(0);
    }
}

// Checks run in order, name first and then type, and each refusal shows one message. A new group
// is only kept in memory through SetNewGroup, while a change goes through UpdateParagraphGroup,
// which may refuse.
bool TfrmWizGrpPar::leaveFirstPage()
{
    const QString name = edtNazwa->text().trimmed();
    if (name.isEmpty()) {
        showError(kGroupNameEmpty, QStringLiteral("grpPar.nameEmpty"));
        return false;
    }
    if (cbTyp->currentIndex() < 0) {
        showError(kGroupTypeEmpty, QStringLiteral("grpPar.typeEmpty"));
        return false;
    }
    const QString type = cbTyp->currentIndex() == 0 ? QStringLiteral("D") : QStringLiteral("W");
    if (m_mode == 0)
        m_module.SetNewGroup(name, type, edtOpis->toPlainText());
    else if (!m_module.UpdateParagraphGroup(name, type, edtOpis->toPlainText()))
        return false;
    // The full paragraph list is loaded for both modes. A new group starts with an empty member
    // list; an existing one loads its members.
    m_module.LoadAllParagraphs();
    if (m_mode == 0)
        m_module.ClearGroupParagraphs();
    else
        m_module.LoadGroupParagraphs();
    return true;
}

void TfrmWizGrpPar::reject()
{
    // A new group goes with its cancelling; membership changes are dropped.
    if (m_mode == 0)
        m_module.DropNewGroup();
    else
        m_module.RefreshGroups();
    QDialog::reject();
}

// Runs on every ending and in every mode, so DropNewGroup is called even after a save or after
// reject already called it.
TfrmWizGrpPar::~TfrmWizGrpPar()
{
    m_module.DropNewGroup();
}

void OpenClassificationEditor(QWidget *parent)
{
    // The module is built while the hourglass is shown, and the cursor is restored before the
    // window opens. Declared before the window, the module is destroyed after it.
    std::unique_ptr<TdtmKlasyFb> module;
    {
        CursorGuard hourglass;
        module = std::make_unique<TdtmKlasyFb>();
    }
    TFrmKlasyfB window(*module, parent);
    window.exec();
}

// True only when the wizard was accepted; in this file that happens only after SaveGroupParagraphs
// succeeds.
bool OpenParagraphGroupWizard(TdtmKlasyFb &module, int mode, QWidget *parent)
{
    TfrmWizGrpPar wizard(module, mode, parent);
    return wizard.exec() == QDialog::Accepted;
}

} // namespace pellar
