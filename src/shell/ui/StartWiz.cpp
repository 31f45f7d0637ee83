/*
 * Builds the first-start wizard: a type page, four list pages (province, county, commune, union)
 * and a check page, all held in a TWizardNotebook. Before each Next or Back, the notebook's hooks
 * ask StartWizNextPage or StartWizBackPage for the target page, based on the chosen kind. After
 * the move, arrive loads what the new page shows. Each list page keeps its rows in m_rows and its
 * table in m_lists, both indexed by page number, and takeChoice copies the current row into
 * m_choice. On the final Next, finish checks the administrator fields when needed, asks for
 * confirmation and has TStartWizData write the choice. RunStartWizard runs the dialog and may
 * follow it with the parameters dialog.
 */
#include "shell/ui/StartWiz.h"

#include "common/ui/WizardNotebook.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "shell/UserRights.h"
#include "shell/dmMainZq.h"
#include "shell/ui/Param.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace pellar {

namespace {

const QString kQuestion = QStringLiteral("Czy jesteś pewien, że wprowadzone dane są poprawne?");
const QString kDoneText = QStringLiteral(
    "Inicjalizacja zakończona. Do rozpoczęcia pracy z systemem potrzebna jest jeszcze inicjalizacja pierwszego "
    "okresu sprawozdawczego i wprowadzenie danych o jednostkach dostarczajcych sprawozdania.");

// Both arrays are indexed by page number; the constructor converts them from UTF-8 and hands them
// to the notebook as the per-page header and hint captions.
const char *const kHeaders[StartWizPageCount] = {
    "Określenie typu Wom - odbiorcy sprawozdań jednostkowych",
    "Wybór województwa",
    "Wybór powiatu/miasta na prawach powiatu",
    "Wybór gminy",
    "Wybór związku Wom",
    "Poprawność danych",
};
const char *const kHints[StartWizPageCount] = {
    "To jest pierwsze uruchomienie programu Pellar. Proszę określić typ Wom - odbiorcy danych jednostkowych.",
    "Wybierz z listy województwo, w którym znajduje się Wom - odbniorca danych",
    "Wybierz z listy",
    "Wybierz gminę z listy",
    "Wybierz z listy związek Wom",
    "Sprawdz jeszcze raz poprawność danych i jeśli poprawne kliknij przycisk \"Zakończ\"",
};

// Cell texts of one row, in the order of the column headers given to makeListPage for that page.
// Joined columns concatenate codes: for example, WK "12" and PK "06" give "1206". Any other page
// gets only the name, which matches the union page's single column.
QStringList rowTexts(int page, const WomUnit &u)
{
    switch (page) {
    case PageProvince:
        return {u.NAZWA, u.WK};
    case PageCounty:
        return {u.NAZWA, u.PK, u.WK + u.PK};
    case PageCommune:
        return {u.NAZWA, u.TYPGMINY, u.GK, u.WK + u.PK + u.GK + u.GT, u.GK, u.GT};
    default:
        return {u.NAZWA};
    }
}

// Text of the label under a list; a null unit (no current row) gives an empty label. The default
// branch serves the union page.
QString chosenText(int page, const WomUnit &u)
{
    if (u.isNull())
        return QString();
    switch (page) {
    case PageProvince:
        return u.NAZWA + QStringLiteral("   ") + u.WK;
    case PageCounty:
        return u.NAZWA + QStringLiteral("   ") + u.PK;
    case PageCommune:
        return u.NAZWA + QStringLiteral("   ") + u.TYPGMINY + QStringLiteral("   ") + u.GK + QStringLiteral(" ")
               + u.GT;
    default:
        return u.NAZWA + QStringLiteral("   REGON: ") + u.REGON + QStringLiteral("   ") + u.WK + u.PK + u.GK
               + QStringLiteral("   Kod MSWiA: ") + u.ZWK;
    }
}

} // namespace

// m_data is created on the main database in the initializer, so needsAdministrator can be asked
// before any page is built.
TfrmStartWiz::TfrmStartWiz(QWidget *parent)
    : QDialog(parent), m_data(std::make_unique<TStartWizData>(mainDatabase()))
{
    setObjectName(QStringLiteral("frmStartWiz"));
    setWindowTitle(kStartWizardCaption);
    // This must be set before makeCheckPage runs, because that method reads it to show or hide the
    // administrator group.
    m_needsAdmin = m_data->needsAdministrator();

    auto *layout = new QVBoxLayout(this);
    // A white header panel; the notebook fills its bold header label and wrapped hint label for
    // each page.
    auto *header = new QWidget(this);
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    auto *headerLayout = new QVBoxLayout(header);
    auto *lblHeader = new QLabel(header);
    lblHeader->setObjectName(QStringLiteral("lblHeader"));
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    auto *lblInfo = new QLabel(header);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    headerLayout->addWidget(lblHeader);
    headerLayout->addWidget(lblInfo);
    headerLayout->addWidget(new QLabel(
        QStringLiteral("Można zrezygnować ze zmian  i z pierwszego uruchomienia programu klikając przycisk \"Anuluj\""),
        header));
    layout->addWidget(header);

    m_book = new TWizardNotebook(this);
    // The page index that the notebook reports is matched against PageProvince, PageCheck and the
    // other page constants, so pages must be added in the order of those constants.
    m_book->addPage(makeTypePage(), QStringLiteral("type"));
    m_book->addPage(makeListPage(PageProvince, {QStringLiteral("Województwo"), QStringLiteral("K. GUS")}),
                    QStringLiteral("province"));
    m_book->addPage(makeListPage(PageCounty, {QStringLiteral("Powiat/Miasto na pr. pow."), QStringLiteral("Kod"),
                                              QStringLiteral("GUS")}),
                    QStringLiteral("county"));
    m_book->addPage(makeListPage(PageCommune, {QStringLiteral("Gmina"), QStringLiteral("Typ gminy"),
                                               QStringLiteral("Kod"), QStringLiteral("Gus"), QStringLiteral("GK"),
                                               QStringLiteral("GT")}),
                    QStringLiteral("commune"));
    m_book->addPage(makeListPage(PageUnion, {QStringLiteral("Nazwa związku Wom")}), QStringLiteral("union"));
    m_book->addPage(makeCheckPage(), QStringLiteral("check"));
    layout->addWidget(m_book, 1);

    auto *bottom = new QHBoxLayout;
    m_btnBack = new QPushButton(TWizardNotebook::backCaption(), this);
    m_btnNext = new QPushButton(TWizardNotebook::nextCaption(), this);
    m_btnCancel = new QPushButton(QStringLiteral("&Anuluj"), this);
    bottom->addStretch();
    bottom->addWidget(m_btnBack);
    bottom->addWidget(m_btnNext);
    bottom->addWidget(m_btnCancel);
    layout->addLayout(bottom);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    QStringList headers;
    QStringList hints;
    // Builds one header and one hint per page from the tables above.
    for (int i = 0; i < StartWizPageCount; ++i) {
        headers << QString::fromUtf8(kHeaders[i]);
        hints << QString::fromUtf8(kHints[i]);
    }
    m_book->setBtnNext(m_btnNext);
    m_book->setBtnBack(m_btnBack);
    m_book->setLblHeader(lblHeader);
    m_book->setLblInfo(lblInfo);
    m_book->setHeaderCaption(headers);
    m_book->setInfoCaption(hints);
    // For every Next except the last, the target page is computed from the kind, so pages that
    // don't apply to that kind are skipped.
    m_book->setOnButtonBeforeNextClick([this](TWizardNotebook *, bool finalState, int &newPage) {
        if (!finalState)
            beforeNext(newPage);
    });
    m_book->setOnButtonBeforeBackClick([this](TWizardNotebook *, int &newPage) { beforeBack(newPage); });
    // After the move, arrive loads the page just reached; on the final step, finish runs instead.
    m_book->setOnButtonNextClick([this](TWizardNotebook *book, bool finalState) {
        if (finalState)
            finish();
        else
            arrive(book->PageIndex());
    });
    // Going back also re-runs arrive, so lists that depend on earlier choices are checked again.
    m_book->setOnButtonBackClick([this](TWizardNotebook *book) { arrive(book->PageIndex()); });
    m_book->loaded();
    resize(640, 480);
}

TfrmStartWiz::~TfrmStartWiz() = default;

QWidget *TfrmStartWiz::makeTypePage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral("Rodzaj jednostki samorządu terytorialnego"), page);
    auto *grid = new QGridLayout(box);
    // The button ids 0 to 4 are cast directly to WomKind in kind() and setKind, so the order of
    // the names must follow WomKind.
    m_kinds = new QButtonGroup(this);
    const char *const names[] = {"Gmina", "Powiat", "Miasto na prawach powiatu", "Województwo samorządowe",
                                 "Związek Wom"};
    for (int i = 0; i < 5; ++i) {
        auto *radio = new QRadioButton(QString::fromUtf8(names[i]), box);
        m_kinds->addButton(radio, i);
        // Items 0 to 2 fill the first column and items 3 and 4 the second.
        grid->addWidget(radio, i % 3, i / 3); // two columns
    }
    // One button starts checked, so kind() has a real id from the start.
    m_kinds->button(0)->setChecked(true);
    layout->addWidget(box);
    layout->addStretch();
    return page;
}

QWidget *TfrmStartWiz::makeListPage(int pageIndex, const QStringList &columns)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    if (pageIndex == PageCounty) {
        m_lblProvinceOnCounty = new QLabel(page);
        layout->addWidget(m_lblProvinceOnCounty);
    } else if (pageIndex == PageCommune) {
        m_lblCountyOnCommune = new QLabel(page);
        layout->addWidget(m_lblCountyOnCommune);
    }
    // Each table is named after its page number, for example "list1" for page 1.
    auto *table = new QTableWidget(0, int(columns.size()), page);
    table->setObjectName(QStringLiteral("list%1").arg(pageIndex));
    table->setHorizontalHeaderLabels(columns);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    // The codes as wide as they are; the name takes the rest (fitList widens the window for it).
    QHeaderView *header = table->horizontalHeader();
    // A precision of -1 makes ResizeToContents measure every row, not a sample.
    header->setResizeContentsPrecision(-1);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(table, 1);
    // Stored by page number for list, fillList and takeChoice; pages without a list keep their
    // null slot.
    m_lists[pageIndex] = table;
    m_chosen[pageIndex] = new QLabel(page);
    layout->addWidget(m_chosen[pageIndex]);
    // Changes made by the user reach m_choice here; fillList blocks this signal and calls
    // takeChoice itself.
    connect(table, &QTableWidget::currentCellChanged, this, [this, pageIndex] { takeChoice(pageIndex); });
    return page;
}

QWidget *TfrmStartWiz::makeCheckPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    lblSummary = new QLabel(page);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    layout->addWidget(lblSummary);
    auto *note = new QLabel(
        QStringLiteral("W tym momencie masz możliwość ponownego sprawdzenia informacji o Wom - odbiorcy sprawozdań. "
                       "Dane te mogą być później użyte w programie. Danych o Wom nie można będzie później "
                       "zmodyfikować. Natomiast informacje wprowadzone na następnych formatkach, będzie można w "
                       "każdej chwili uzupełnić lub zmodyfikować."),
        page);
    note->setWordWrap(true);
    note->setAutoFillBackground(true);
    QPalette white = note->palette();
    white.setColor(QPalette::Window, Qt::white);
    note->setPalette(white);
    layout->addWidget(note);

    // A new database has no operator: its first administrator is made here, with a password.
    m_adminBox = new QGroupBox(QStringLiteral("Administrator programu"), page);
    auto *form = new QFormLayout(m_adminBox);
    // The id takes at most 4 characters and is upper-cased as it is typed; finish upper-cases it
    // again before checking it.
    edAdminId = new QLineEdit(m_adminBox);
    edAdminId->setObjectName(QStringLiteral("edAdminId"));
    edAdminId->setMaxLength(4);
    connect(edAdminId, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (t != t.toUpper())
            edAdminId->setText(t.toUpper());
    });
    edAdminPassword = new QLineEdit(m_adminBox);
    edAdminPassword->setObjectName(QStringLiteral("edAdminPassword"));
    edAdminPassword->setEchoMode(QLineEdit::Password);
    edAdminRepeat = new QLineEdit(m_adminBox);
    edAdminRepeat->setObjectName(QStringLiteral("edAdminRepeat"));
    edAdminRepeat->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Identyfikator:"), edAdminId);
    form->addRow(QStringLiteral("Hasło:"), edAdminPassword);
    form->addRow(QStringLiteral("Powtórz hasło:"), edAdminRepeat);
    // The group is shown only when the database has no administrator; otherwise finish skips its
    // fields entirely.
    m_adminBox->setVisible(m_needsAdmin);
    layout->addWidget(m_adminBox);

    m_cbUserData = new QCheckBox(QStringLiteral("Chcę wprowadzić dodatkowe dane o użytkowniku"), page);
    m_cbUserData->setObjectName(QStringLiteral("cbUserData"));
    // Ticked by default, so RunStartWizard opens the parameters dialog unless the operator clears
    // it.
    m_cbUserData->setChecked(true);
    layout->addWidget(m_cbUserData);
    layout->addStretch();
    return page;
}

WomKind TfrmStartWiz::kind() const
{
    // checkedId is -1 when no button is checked; qMax turns that into 0, the first kind.
    return WomKind(qMax(0, m_kinds->checkedId()));
}

void TfrmStartWiz::setKind(WomKind kind)
{
    m_kinds->button(int(kind))->setChecked(true);
}

bool TfrmStartWiz::wantsUserData() const
{
    return m_cbUserData->isChecked();
}

QTableWidget *TfrmStartWiz::list(int page) const
{
    // Any page number outside 0 to StartWizPageCount-1 gives nullptr instead of indexing out of
    // range.
    return page >= 0 && page < StartWizPageCount ? m_lists[page] : nullptr;
}

void TfrmStartWiz::beforeNext(int &newPage)
{
    // The kind is stored in m_choice before the next page is computed, so later pages see it.
    m_choice.kind = kind();
    newPage = StartWizNextPage(m_book->PageIndex(), m_choice.kind);
}

void TfrmStartWiz::beforeBack(int &newPage)
{
    newPage = StartWizBackPage(m_book->PageIndex(), kind());
}

void TfrmStartWiz::fillList(int page, const QList<WomUnit> &rows)
{
    // Rows are stored before the table is rebuilt, so takeChoice can index them. The blocker keeps
    // row-count and current-cell changes from firing takeChoice while the table is half built.
    m_rows[page] = rows;
    QTableWidget *table = m_lists[page];
    const QSignalBlocker block(table);
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList texts = rowTexts(page, rows.at(r));
        for (int c = 0; c < texts.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(texts.at(c)));
    }
    // The first row is preselected; an empty list gets row -1, so takeChoice records a null unit
    // and clears the label.
    table->setCurrentCell(rows.isEmpty() ? -1 : 0, 0);
    // Called directly because the blocker suppressed the signal.
    takeChoice(page);
    fitList(table);
}

void TfrmStartWiz::fitList(QTableWidget *table)
{
    // Widens the window, within the screen, until every name and code of the list shows whole.
    QHeaderView *header = table->horizontalHeader();
    // The width needed is the frame on both sides, plus the scroll bar, plus each column's widest
    // header or cell hint. For example, frame 1, scroll bar 17 and columns of 200 and 40 give 2 +
    // 17 + 240 = 259.
    int needed = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < table->columnCount(); ++c) {
        int column = header->sectionSizeHint(c);
        for (int r = 0; r < table->rowCount(); ++r)
            column = qMax(column, table->sizeHintForIndex(table->model()->index(r, c)).width());
        needed += column;
    }
    // The page layout is activated first, so table->width() reflects the current layout before it
    // is compared.
    if (QLayout *pageLayout = table->parentWidget()->layout())
        pageLayout->activate();
    const int missing = needed - table->width();
    // A table that already fits leaves the window as it is; this method only widens.
    if (missing <= 0)
        return;
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect();
    // The width of the window decoration is known only once the window is shown; before that it
    // counts as 0.
    const int frame = isVisible() ? frameGeometry().width() - width() : 0;
    // The window is widened by the shortfall, but capped so that the outer frame fits the screen.
    // For example, width 640, missing 300, screen 800 and frame 10 give min(940, 790) = 790.
    int wide = width() + missing;
    if (screenArea.isValid())
        wide = qMin(wide, screenArea.width() - frame);
    resize(wide, height());
    // If the widened frame now sticks out past either screen edge, the window is centred
    // horizontally, never further left than the screen's left edge.
    if (screenArea.isValid() && isVisible()) {
        const QRect outer = frameGeometry();
        if (outer.right() > screenArea.right() || outer.left() < screenArea.left())
            move(qMax(screenArea.left(), screenArea.center().x() - outer.width() / 2), y());
    }
}

void TfrmStartWiz::takeChoice(int page)
{
    const int row = m_lists[page]->currentRow();
    // A row of -1 or one beyond the stored rows yields a null WomUnit, which clears that part of
    // the choice.
    const WomUnit unit = row >= 0 && row < m_rows[page].size() ? m_rows[page].at(row) : WomUnit();
    switch (page) {
    case PageProvince:
        m_choice.province = unit;
        break;
    case PageCounty:
        m_choice.county = unit;
        break;
    case PageCommune:
        m_choice.commune = unit;
        break;
    case PageUnion:
        m_choice.unionUnit = unit;
        break;
    // Pages without a list have no choice field and a null m_chosen slot, so they return before
    // the label is set.
    default:
        return;
    }
    m_chosen[page]->setText(chosenText(page, unit));
}

// Province and union lists are loaded once, the county list whenever its key changes, and the
// commune list on every arrival. A DatabaseError is shown to the operator and the page stays as it
// was.
void TfrmStartWiz::arrive(int page)
{
    try {
        switch (page) {
        case PageProvince:
            if (m_rows[PageProvince].isEmpty())
                fillList(PageProvince, m_data->provinces());
            break;
        case PageCounty: {
            m_lblProvinceOnCounty->setText(QStringLiteral("Województwo: ") + m_choice.province.NAZWA);
            // The county list depends on both the kind and the province, so the key joins the list
            // kind with the province code and a change in either reloads it.
            const QString countyKind = countyListKind(kind());
            // Reopened when the kind or the province changed.
            const QString key = countyKind + m_choice.province.WK;
            if (key != m_countyKind) {
                m_countyKind = key;
                fillList(PageCounty, m_data->counties(m_choice.province.WK, countyKind));
            }
            break;
        }
        case PageCommune:
            m_lblCountyOnCommune->setText(QStringLiteral("Województwo: ") + m_choice.province.NAZWA
                                          + QStringLiteral("   Powiat: ") + m_choice.county.NAZWA);
            // Always reloaded, because the county may have changed since the last visit.
            fillList(PageCommune, m_data->communes(m_choice.county.WK, m_choice.county.PK));
            break;
        case PageUnion:
            if (m_rows[PageUnion].isEmpty())
                fillList(PageUnion, m_data->unions());
            break;
        case PageCheck:
            showSummary();
            break;
        default:
            break;
        }
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("startWiz.list"));
    }
}

void TfrmStartWiz::showSummary()
{
    // Lines depend on the kind. All kinds but Zwiazek show the province. Gmina, Powiat and Miasto
    // add the county, and Gmina adds the commune. Zwiazek shows only the union's name and codes,
    // and the remaining kind shows only the province.
    m_choice.kind = kind();
    const StartWizChoice &c = m_choice;
    QStringList lines;
    if (c.kind != WomKind::Zwiazek)
        lines << QStringLiteral("Województwo: %1   %2").arg(c.province.NAZWA, c.province.WK);
    if (c.kind == WomKind::Gmina || c.kind == WomKind::Powiat || c.kind == WomKind::Miasto)
        lines << QStringLiteral("Powiat: %1   %2").arg(c.county.NAZWA, c.county.PK);
    if (c.kind == WomKind::Gmina)
        lines << QStringLiteral("Gmina: %1   %2   %3 %4")
                     .arg(c.commune.NAZWA, c.commune.TYPGMINY, c.commune.GK, c.commune.GT);
    if (c.kind == WomKind::Zwiazek) {
        lines << QStringLiteral("Związek Wom: ") + c.unionUnit.NAZWA;
        lines << QStringLiteral("Kod MSWiA: ") + c.unionUnit.ZWK;
        lines << QStringLiteral("Kod GUS: ") + c.unionUnit.WK + c.unionUnit.PK + c.unionUnit.GK;
    }
    lblSummary->setText(lines.join(QLatin1Char('\n')));
    // When the main data module exists and its MemMain table has a row, the province code is
    // written into that row's WK field at once.
    if (mainDataModuleExists()) {
        try {
            MemTable &memMain = dtmMainZq().MemMain();
            if (!memMain.isEmpty()) {
                memMain.edit();
                memMain.fieldByName(QStringLiteral("WK")).setValue(choiceProvinceCode(c));
                memMain.post();
            }
        } catch (const std::exception &) {
            // The current period's memory row is set again when the first period opens.
        }
    }
}

void TfrmStartWiz::finish()
{
    // The id is trimmed and upper-cased; it stays empty when no administrator is to be created.
    const QString adminId = m_needsAdmin ? edAdminId->text().trimmed().toUpper() : QString();
    if (m_needsAdmin) {
        // An empty refusal means the id and both password entries were accepted.
        const QString refusal = checkAdministratorData(adminId, edAdminPassword->text(), edAdminRepeat->text());
        if (!refusal.isEmpty()) {
            showError(refusal, QStringLiteral("startWiz.admin"));
            setResult(0);
            // Focus goes to the id when it is blank, otherwise to the password.
            edAdminId->text().trimmed().isEmpty() ? edAdminId->setFocus() : edAdminPassword->setFocus();
            return;
        }
    }
    // Yes goes on to write, Cancel rejects the whole wizard, and any other answer resets the
    // result and stays on the page.
    switch (askYesNoCancel(kQuestion, QStringLiteral("startWiz.confirm"))) {
    case Answer::Yes:
        break;
    case Answer::Cancel:
        reject();
        return;
    default:
        setResult(0);
        return;
    }
    m_choice.kind = kind();
    try {
        // A write failure is reported and the wizard is rejected, so RunStartWizard returns false.
        m_data->finish(m_choice, adminId, edAdminPassword->text());
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("startWiz.writeFailed"));
        reject();
        return;
    }
    // The administrator is recorded only after a successful write, and the password fields are
    // cleared.
    m_createdAdmin = adminId;
    edAdminPassword->clear();
    edAdminRepeat->clear();
    showPlain(kDoneText, QStringLiteral("startWiz.done"));
}

bool RunStartWizard()
{
    std::unique_ptr<TfrmStartWiz> wizard;
    {
        // The hourglass lasts only while the dialog and its TStartWizData are constructed, not
        // while it is shown.
        CursorGuard hourglass;
        wizard = std::make_unique<TfrmStartWiz>();
    }
    if (wizard->exec() != QDialog::Accepted)
        return false;
    if (wizard->wantsUserData()) {
        // The new administrator fills in the data he has just been made responsible for; he logs
        // in properly right after.
        std::optional<ScopedActiveUser> acting;
        // The new administrator acts as the user only when the wizard created one; the guard lives
        // to the end of this block, so it covers ShowParamsDialog.
        if (!wizard->createdAdministrator().isEmpty())
            acting.emplace(wizard->createdAdministrator());
        // The wizard is destroyed, and the parameters are reloaded after its write, before the
        // parameters dialog opens.
        wizard.reset();
        if (mainDataModuleExists())
            dtmMainZq().ReloadParams();
        ShowParamsDialog();
    }
    return true;
}

} // namespace pellar
