/*
 * A modal wizard that takes a data file from disk, stages it into the import module's buffer and
 * loads the chosen buffered reports into the database. The constructor builds eight pages once,
 * and their order fixes the indices 0 to 7 that every switch below uses. beforeNext and beforeBack
 * pick the target page from the current index and from the module's state, such as whether staging
 * left events or whether new balance positions appeared. pageChanged then refreshes the page being
 * entered. Long module calls run inside a LongStep. OpenImportWizard owns the buffer redirection,
 * the module and the form, and tears them down in reverse order.
 */
#include "exchange/ui/DyskWizZq.h"

#include "common/ui/DateEdit.h"
#include "common/ui/MoveNavigator.h"
#include "common/ui/ProgressWindow.h"
#include "common/ui/WizardNotebook.h"
#include "core/ReportServices.h"
#include "exchange/ExportDispatch.h"
#include "exchange/ImportPreview.h"
#include "exchange/ListCells.h"
#include "exchange/dmUnArchZq.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/exchange/DbfReader.h"
#include "shell/AppConfig.h"
#include "shell/PeriodHelpers.h"
#include "shell/ui/HelpWindow.h"
#include "shell/dmMainZq.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStorageInfo>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace pellar {

namespace {

// Caption that Next takes in fileChanged when the recognized file is an archive; otherwise Next
// keeps the wizard's usual caption.
const QString kUnpackCaption = QStringLiteral("&Rozpakuj");
// Shown by the preview button when SelectImportUnit refuses the report's year, period and unit.
const QString kPreviewUnitMissing =
    QStringLiteral("Nie można pokazać podglądu: jednostka sprawozdania nie jest obsługiwana w okresie, którego "
                   "dotyczy plik, albo ten okres nie został otwarty w programie.");

// The folder the operator last took a file from while the program runs.
QString &lastImportFolder()
{
    // A function-local static, so the folder survives between openings of the wizard for the life
    // of the process. unpack and stage set it only after they succeed.
    static QString folder;
    return folder;
}

// Where the wizard opens: the folder of the last import, else the user's home folder, as the
// dispatch proposes its folder; not the root of the file system.
QString proposedImportFolder()
{
    // A remembered folder that was since deleted or is no longer a directory falls back to the
    // home folder, just like an empty one.
    const QString last = lastImportFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

// Every list grid is read-only and selects whole rows. multi allows extended selection, which the
// reports grid needs so that finish can load several chosen reports.
QTableWidget *grid(QWidget *parent, bool multi = false)
{
    auto *g = new QTableWidget(parent);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Dates show as yyyy-MM-dd, and a datetime loses its time part. DbfDecimal values use their own
// text form, and anything else falls back to QVariant::toString, so an invalid variant gives an
// empty cell.
QString cellText(const QVariant &v)
{
    if (v.userType() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.userType() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.userType() == qMetaTypeId<DbfDecimal>())
        return v.value<DbfDecimal>().toString();
    return v.toString();
}

// Rebuilds the grid from scratch, and clear() deletes the previous items. A row shorter than the
// titles gets empty trailing cells, because QStringList::value returns an empty string past the
// end.
void fill(QTableWidget *g, const QStringList &titles, const QList<QStringList> &rows)
{
    g->clear();
    g->setColumnCount(titles.size());
    g->setHorizontalHeaderLabels(titles);
    g->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < titles.size(); ++c)
            g->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
}

} // namespace

// A long step of the module: the buttons are off and the module's progress is shown in the
// progress window until the step ends, however it ends.
struct TfrmDyskWizZq::LongStep
{
    // Turns off Back, Next and Cancel, then points the module's progress at this window. The
    // module reports into the window only while this object lives.
    LongStep(TfrmDyskWizZq *wizard, const QString &title) : w(wizard), window(wizard)
    {
        w->setBusy(true);
        window.start(title, 0);
        w->m_module->progress = &window;
    }
    // Unhooks the module's progress before the window finishes, so nothing reports into a closed
    // window. setBusy(false) re-enables Next whatever the file is, so callers refresh Next after
    // the step's scope ends.
    ~LongStep()
    {
        w->m_module->progress = nullptr;
        window.finish();
        w->setBusy(false);
    }
    TfrmDyskWizZq *w;
    // Declared after w and before window, so the hourglass shows for the whole step and goes away
    // after the window closes.
    CursorGuard hourglass;
    TfrmProgress window;
};

// The header labels are handed to the notebook, which writes each page's header and info captions
// into them on a page change.
TfrmDyskWizZq::TfrmDyskWizZq(TdtmUnArchZq *module, QWidget *parent) : QDialog(parent), m_module(module)
{
    setWindowTitle(QStringLiteral("Zaczytywanie danych z dysku/dyskietki"));
    resize(900, 620);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QWidget(this);
    top->setAutoFillBackground(true);
    QPalette white = top->palette();
    white.setColor(QPalette::Window, Qt::white);
    top->setPalette(white);
    auto *topLayout = new QVBoxLayout(top);
    auto *lblHeader = new QLabel(top);
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    QPalette grey = lblHeader->palette();
    grey.setColor(QPalette::WindowText, Qt::darkGray);
    lblHeader->setPalette(grey);
    auto *lblInfo = new QLabel(top);
    lblInfo->setWordWrap(true);
    topLayout->addWidget(lblHeader);
    topLayout->addWidget(lblInfo);
    topLayout->addWidget(new QLabel(QStringLiteral("Można zrezygnować klikając przycisk \"Anuluj\"."), top));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Plik:"), top));
    edFile = new QLineEdit(QStringLiteral("*.*"), top);
    edFile->setToolTip(QStringLiteral("Nazwa bieżącego pliku"));
    fileRow->addWidget(edFile, 1);
    topLayout->addLayout(fileRow);
    layout->addWidget(top);
    // What the chosen file holds, above every page after the first.
    lblDescription = new QLabel(this);
    lblDescription->setWordWrap(true);
    layout->addWidget(lblDescription);

    // Holds the eight pages; beforeNext and beforeBack choose among them by index.
    wzrdImport = new TWizardNotebook(this);
    layout->addWidget(wzrdImport, 1);

    auto *bottom = new QHBoxLayout;
    auto *btnHelp = new QPushButton(QStringLiteral("Pomoc"), this);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QStringLiteral("2.4.1 Wczytanie danych z pliku (import danych)"), true); });
    // Sets m_showDbf and goes through the normal Next path, so beforeNext's first case routes to
    // the dbf preview page rather than staging. A control-data file is tested first and still goes
    // to its own page.
    btnDbf = new QPushButton(QStringLiteral("Pokaż zawartość dbf"), this);
    btnBack = new QPushButton(TWizardNotebook::backCaption(), this);
    btnNext = new QPushButton(TWizardNotebook::nextCaption(), this);
    btnCancel = new QPushButton(QStringLiteral("&Anuluj"), this);
    MarkCancelButton(btnCancel);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDbf, &QPushButton::clicked, this, [this] {
        m_showDbf = true;
        wzrdImport->nextClick();
    });
    bottom->addWidget(btnHelp);
    bottom->addWidget(btnDbf);
    bottom->addStretch(1);
    bottom->addWidget(btnBack);
    bottom->addWidget(btnNext);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    // Pages are built here, so page0 creates lsFiles, lsFolders, memDescription and cbDrive before
    // the loops below touch them.
    for (QWidget *page : {page0(), page1(), page2(), page3(), page4(), page5(), page6(), page7()})
        wzrdImport->addPage(page);
    // Enter belongs to the field or list it is pressed in, never to the first button of the
    // window ("Pomoc" would open and the chosen file be left).
    btnHelp->setFocusPolicy(Qt::NoFocus);
    // Covers every button that exists at this point, including those on the pages. Buttons of the
    // match pick dialog are made later and are not affected.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // Enter in "Plik:" and the two lists is theirs alone: it must not go on to the window's Next
    // as well, once the page it opens has made Next the default.
    for (QWidget *w : std::initializer_list<QWidget *>{edFile, lsFiles, lsFolders})
        w->installEventFilter(this);
    // A name being typed is not the file chosen: "Dalej" waits for Enter.
    connect(edFile, &QLineEdit::textEdited, this, [this] {
        // Typing does not run Recognize; only Enter (takeTypedPath) or a list pick re-evaluates
        // the file.
        btnNext->setEnabled(false);
        btnDbf->setEnabled(false);
    });
    wzrdImport->setBtnNext(btnNext);
    wzrdImport->setBtnBack(btnBack);
    // On the first page the field and the lists act on Enter themselves, and the window's Next
    // must not act again; on the later pages Enter goes on, as in every wizard.
    btnNext->setDefault(false);
    wzrdImport->setLblHeader(lblHeader);
    wzrdImport->setLblInfo(lblInfo);
    wzrdImport->setDefaultPageActive(true);
    wzrdImport->setHeaderCaption({"Wybór zbioru do wczytania", "Podgląd zbioru do wczytania",
                                  "Błędy przy wczytaniu do bufora", "Dopasowanie Zq", "Niezgodne pozycje bilansu",
                                  "Podgląd sprawozdań wczytanych do bufora", "Podgląd zbioru z danymi kontrolnymi",
                                  "Wczytywanie do bazy"});
    wzrdImport->setInfoCaption(
        {"Wybierz zbiór do wczytania i kliknij przycisk 'Dalej' lub 'Rozpakuj'",
         "Podgląd zbioru do wczytania - kliknij 'Dalej' aby wczytać go do bufora",
         "Kliknij 'Dalej' aby obejrzeć sprawozdania wczytane do bufora",
         "Dopasowanie Zq - kliknij 'Dalej' aby kontynuować wczytywanie",
         "Niezgodne pozycje bilansu - kliknij 'Dalej' aby kontynuować wczytywanie",
         "Podgląd sprawozdań wczytanych do bufora - kliknij 'Dalej' aby wczytać je do bazy",
         "Podgląd danych kontrolnych - kliknij 'Dalej' aby wczytać je do bazy", ""});
    // page is in/out: the handlers overwrite the index the notebook is about to move to.
    wzrdImport->setOnButtonBeforeNextClick([this](TWizardNotebook *, bool, int &page) { beforeNext(page); });
    wzrdImport->setOnButtonBeforeBackClick([this](TWizardNotebook *, int &page) { beforeBack(page); });
    wzrdImport->setOnButtonNextClick([this](TWizardNotebook *, bool finalState) {
        if (finalState)
            finish();
    });
    connect(wzrdImport, &TWizardNotebook::pageChanged, this, &TfrmDyskWizZq::pageChanged);
    // Back stays hidden on the first page. fileChanged sets Next, its caption and the dbf button
    // from the text initially in Plik:.
    wzrdImport->loaded();
    btnBack->hide();
    lblDescription->hide();
    fileChanged();
}

TfrmDyskWizZq::~TfrmDyskWizZq() = default;

// Only on the first page. Returning true consumes the key, so the list's own itemActivated does
// not act a second time and no default button fires. Enter in a list with no current item, and
// every other key, passes on.
bool TfrmDyskWizZq::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && wzrdImport->PageIndex() == 0) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edFile) {
                takeTypedPath();
                return true;
            }
            if (watched == lsFiles && lsFiles->currentItem()) {
                takeChosenFile();
                return true;
            }
            if (watched == lsFolders && lsFolders->currentItem()) {
                chooseFolder(QDir(m_folder).absoluteFilePath(lsFolders->currentItem()->text()));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Goes through Next's click only when fileChanged accepted the file, so a double click or Enter on
// an unrecognized file does nothing.
void TfrmDyskWizZq::takeChosenFile()
{
    if (wzrdImport->PageIndex() == 0 && btnNext->isEnabled())
        btnNext->click();
}

// Enter in "Plik:": a typed path to a folder opens it in the list, one to a file (or a name in
// the folder shown) takes that file as a double click in the list does.
void TfrmDyskWizZq::takeTypedPath()
{
    // Wildcard patterns such as the initial "*.*" are ignored.
    if (wzrdImport->PageIndex() != 0)
        return;
    const QString typed = edFile->text().trimmed();
    if (typed.isEmpty() || typed.contains(QLatin1Char('*')) || typed.contains(QLatin1Char('?')))
        return;
    // A relative name resolves against the folder shown, and an absolute one stands alone. For
    // example, "sub" with /home/u shown opens /home/u/sub, and "/tmp/a.zip" shows /tmp with a.zip
    // chosen.
    const QFileInfo info(QDir(m_folder), typed);
    if (info.isDir()) {
        chooseFolder(info.absoluteFilePath());
        // The folder is now in the list, so Plik: goes back to the wildcard and Next is
        // re-evaluated for it.
        edFile->setText(QStringLiteral("*.*"));
        fileChanged();
        return;
    }
    if (!info.isFile()) {
        showPlain(QStringLiteral("Nie ma pliku ani katalogu \"%1\". Wpisz pełną ścieżkę do pliku lub katalogu "
                                 "albo wybierz plik z listy.")
                      .arg(typed),
                  QStringLiteral("import.noSuchPath"));
        return;
    }
    chooseFolder(info.absolutePath());
    // Clearing the current row makes chooseFile's selection emit currentTextChanged even if that
    // row was already current.
    lsFiles->setCurrentRow(-1);
    chooseFile(info.fileName());
    // Set again explicitly because chooseFile finds nothing for a file the list does not show,
    // such as a hidden one that entryList leaves out.
    edFile->setText(info.fileName());
    fileChanged();
    takeChosenFile();
}

QWidget *TfrmDyskWizZq::page0()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Stacja dysków/dyskietek:"), page));
    cbDrive = new QComboBox(page);
    cbDrive->setToolTip(QStringLiteral("Wybór napędu"));
    // Only mounted volumes that are valid and ready are offered, listed by their root path.
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            cbDrive->addItem(v.rootPath());
    connect(cbDrive, &QComboBox::activated, this, [this](int i) { chooseFolder(cbDrive->itemText(i)); });
    left->addWidget(cbDrive);
    left->addWidget(new QLabel(QStringLiteral("Pliki w katalogu:"), page));
    lblFolder = new QLabel(page);
    lblFolder->setWordWrap(true);
    left->addWidget(lblFolder);
    auto *lists = new QHBoxLayout;
    lsFolders = new QListWidget(page);
    lsFolders->setObjectName(QStringLiteral("lsFolders"));
    lsFolders->setToolTip(QStringLiteral("Wybór katalogu"));
    // Enter or a double click opens the folder; ".." goes up.
    connect(lsFolders, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        chooseFolder(QDir(m_folder).absoluteFilePath(item->text()));
    });
    lsFiles = new QListWidget(page);
    lsFiles->setObjectName(QStringLiteral("lsFiles"));
    lsFiles->setToolTip(QStringLiteral("Wybór pliku"));
    // Every change of current file, including to none (empty text), copies the name into Plik: and
    // re-runs recognition.
    connect(lsFiles, &QListWidget::currentTextChanged, this, [this](const QString &text) {
        edFile->setText(text);
        fileChanged();
    });
    // Enter or a double click takes the file as "Dalej" would take it.
    connect(lsFiles, &QListWidget::itemActivated, this, [this] { takeChosenFile(); });
    // The longest archive name a dispatch makes is shown whole.
    const int longestName = lsFiles->fontMetrics().horizontalAdvance(QStringLiteral("R5100103ZQ01234567500011.ZIP"));
    // The width covers the sample name plus frame, spacing, a margin and a vertical scroll bar.
    lsFiles->setMinimumWidth(longestName + 2 * lsFiles->frameWidth() + 4 * lsFiles->spacing() + 8 +
                             lsFiles->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    lists->addWidget(lsFolders, 1);
    lists->addWidget(lsFiles, 1);
    left->addLayout(lists, 1);
    auto *buttons = new QHBoxLayout;
    auto *btnDiskette = new QPushButton(QStringLiteral("Sprawdź dyskietkę A:"), page);
    // Looks for the first volume mounted under /media/ or /run/media/. With none, the click does
    // nothing.
    connect(btnDiskette, &QPushButton::clicked, this, [this] {
        // The first removable volume stands for the diskette.
        for (int i = 0; i < cbDrive->count(); ++i) {
            const QString root = cbDrive->itemText(i);
            if (root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"))) {
                cbDrive->setCurrentIndex(i);
                chooseFolder(root);
                return;
            }
        }
    });
    auto *btnRefresh = new QPushButton(QStringLiteral("Odśwież"), page);
    // Re-reads the same folder, which also clears the chosen file.
    connect(btnRefresh, &QPushButton::clicked, this, [this] { chooseFolder(m_folder); });
    buttons->addWidget(btnDiskette);
    buttons->addWidget(btnRefresh);
    left->addLayout(buttons);
    layout->addLayout(left, 1);
    memDescription = new QPlainTextEdit(page);
    memDescription->setReadOnly(true);
    memDescription->setToolTip(QStringLiteral("Opis zawartości pliku zawierającego dane"));
    layout->addWidget(memDescription, 1);
    // The box shows the volume that holds the folder shown first.
    const QString folder = proposedImportFolder();
    // When the folder's volume is not in the combo, for example because it was not ready, the
    // combo keeps its first entry.
    const int drive = cbDrive->findText(QStorageInfo(folder).rootPath());
    if (drive >= 0)
        cbDrive->setCurrentIndex(drive);
    chooseFolder(folder);
    return page;
}

QWidget *TfrmDyskWizZq::page1()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    gridDbf = grid(page);
    gridDbf->setToolTip(QStringLiteral("Zawartość pliku z danymi"));
    layout->addWidget(gridDbf);
    nvDbf = new TMoveNavigator(page);
    nvDbf->setObjectName(QStringLiteral("nvDbf"));
    // showDbf is passed to the navigator as the callback that refills gridDbf.
    NavigateView(nvDbf, gridDbf, [this] { showDbf(); });
    layout->addWidget(nvDbf);
    return page;
}

QWidget *TfrmDyskWizZq::page2()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Opis błędu "), page));
    gridEvents = grid(page);
    left->addWidget(gridEvents);
    row->addLayout(left, 1);
    memEvent = new QPlainTextEdit(page);
    memEvent->setReadOnly(true);
    row->addWidget(memEvent, 2);
    layout->addLayout(row, 1);
    layout->addWidget(new QLabel(QStringLiteral("Sprawozdania, w których wystąpił błąd"), page));
    gridEventRows = grid(page);
    layout->addWidget(gridEventRows, 1);
    // The first argument is the new current row. Rows match m_module->events one to one because
    // showEvents fills the grid in that order; a row outside them leaves the panes empty.
    connect(gridEvents, &QTableWidget::currentCellChanged, this, [this](int r) {
        memEvent->clear();
        if (r < 0 || r >= m_module->events.size())
            return;
        const ImportEvent &e = m_module->events[r];
        memEvent->setPlainText(e.opis);
        // These names serve both as the column titles and as the keys read from each detail map.
        // The first column is taken from the event's idZd instead, and a missing key gives an
        // empty cell.
        static const QStringList fields = {"IdZd", "NazwaWom", "ID_Wom",  "REGON", "ROK", "KWARTAL",
                                           "idspraw", "ILE",    "WK",      "PK",    "GK",  "GT",
                                           "PT",      "ZWK",    "DZIAL",   "ROZDZIAL", "PAR"};
        QList<QStringList> rows;
        for (const QVariantMap &d : e.details) {
            // The pick dialog's row index equals the index in list because fill keeps order and
            // the grid is not sorted.
            QStringList cells{QString::number(e.idZd)};
            for (int i = 1; i < fields.size(); ++i)
                cells << cellText(d.value(fields[i]));
            rows << cells;
        }
        fill(gridEventRows, fields, rows);
    });
    return page;
}

QWidget *TfrmDyskWizZq::page3()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    gridMatch = grid(page);
    layout->addWidget(gridMatch, 1);
    auto *buttons = new QHBoxLayout;
    auto *btnMatch = new QPushButton(QStringLiteral("Dopasuj Zq"), page);
    auto *btnUnmatch = new QPushButton(QStringLiteral("Usuń dopasowanie Zq"), page);
    auto *btnRegon = new QPushButton(QStringLiteral("Ustaw zmianę Regonu"), page);
    connect(btnMatch, &QPushButton::clicked, this, [this] {
        const int row = gridMatch->currentRow();
        // Does nothing without a current row or when the module refuses to change this row's pair.
        if (row < 0 || !m_module->MayChangePair(row))
            return;
        // The pick list: the register's units of the import period.
        QDialog pick(this);
        pick.setWindowTitle(QStringLiteral("Wybierz Zq"));
        auto *l = new QVBoxLayout(&pick);
        QTableWidget *units = grid(&pick);
        const QList<QVariantMap> list = m_module->RegisterUnits();
        QList<QStringList> rows;
        for (const QVariantMap &u : list)
            rows << QStringList{u.value("ID_Zq").toString(), u.value("ID_Wom").toString(), u.value("NAZWA").toString(),
                                u.value("REGON").toString(), u.value("REGON_2").toString()};
        fill(units, {"Id zq", "id wom", "Nazwa zq", "Regon zq", "Regon 2 zq"}, rows);
        l->addWidget(units);
        auto *ok = new QPushButton(QStringLiteral("&OK"), &pick);
        auto *cancel = new QPushButton(QStringLiteral("&Anuluj"), &pick);
        connect(ok, &QPushButton::clicked, &pick, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, &pick, &QDialog::reject);
        // A double click accepts like OK. Accepting with no row chosen is treated as a cancel.
        connect(units, &QTableWidget::cellDoubleClicked, &pick, &QDialog::accept);
        auto *bl = new QHBoxLayout;
        bl->addStretch(1);
        bl->addWidget(ok);
        bl->addWidget(cancel);
        l->addLayout(bl);
        if (pick.exec() != QDialog::Accepted || units->currentRow() < 0)
            return;
        pickUnit(row, list[units->currentRow()].value("ID_Zq").toInt());
    });
    connect(btnUnmatch, &QPushButton::clicked, this, [this] {
        // The module's call gets the current row as is; the table is rebuilt afterwards to show
        // the result.
        m_module->RemoveMatch(gridMatch->currentRow());
        showMatch();
    });
    connect(btnRegon, &QPushButton::clicked, this, [this] {
        m_module->AskRegonChange(gridMatch->currentRow());
        showMatch();
    });
    buttons->addWidget(btnMatch);
    buttons->addWidget(btnUnmatch);
    buttons->addWidget(btnRegon);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return page;
}

QWidget *TfrmDyskWizZq::page4()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Pozycje bilansu, które będą dodane do bazy"), page));
    // Filled by beforeNext when it leaves the matching page.
    gridPositions = grid(page);
    layout->addWidget(gridPositions, 1);
    return page;
}

QWidget *TfrmDyskWizZq::page5()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *box = new QGroupBox(QStringLiteral("Rodzaj wczytywania"), page);
    auto *boxLayout = new QHBoxLayout(box);
    rgLoad = new QButtonGroup(box);
    auto *one = new QRadioButton(QStringLiteral("Wczytanie z bufora pojedynczego sprawozdania"), box);
    auto *all = new QRadioButton(QStringLiteral("Wczytanie z bufora wszystkich sprawozdań"), box);
    one->setChecked(true);
    // The ids matter: beforeNext reads checkedId() == 1 as "load all".
    rgLoad->addButton(one, 0);
    rgLoad->addButton(all, 1);
    boxLayout->addWidget(one);
    boxLayout->addWidget(all);
    layout->addWidget(box);
    gridReports = grid(page, true);
    layout->addWidget(gridReports, 1);
    auto *row = new QHBoxLayout;
    btnPreview = new QPushButton(QStringLiteral("Podgląd sprawozdania"), page);
    connect(btnPreview, &QPushButton::clicked, this, [this] {
        const int r = gridReports->currentRow();
        if (r < 0)
            return;
        // Column 4 carries TYPSPR in its UserRole, put there by showReports. importPreview returns
        // an empty function for kinds without a form.
        const QString kind = gridReports->item(r, 4)->data(Qt::UserRole).toString().trimmed();
        const ImportPreviewFn open = importPreview(kind);
        if (!open || r >= m_reports.size())
            return;
        // The form reads the main window's unit and period, which become the report's.
        const QVariantMap &report = m_reports[r];
        // The preview form reads the main window's unit and period, so these are switched to the
        // report's before it opens. If they cannot be switched, an error shows and nothing opens.
        if (!m_module->SelectImportUnit(report.value(QStringLiteral("ROK")).toString(),
                                        report.value(QStringLiteral("OKRES")).toString(),
                                        report.value(QStringLiteral("ID_ZQ")).toInt())) {
            showError(kPreviewUnitMissing, QStringLiteral("import.preview.unit"));
            return;
        }
        open(kind, report.value(QStringLiteral("PODTYP")).toInt());
    });
    connect(gridReports, &QTableWidget::currentCellChanged, this, [this](int r) {
        // Preview is offered only for a current row whose kind has a preview function.
        btnPreview->setEnabled(r >= 0 && bool(importPreview(gridReports->item(r, 4)->data(Qt::UserRole).toString())));
    });
    btnRecount = new QPushButton(QStringLiteral("Przelicz błędy w buforze"), page);
    connect(btnRecount, &QPushButton::clicked, this, [this] {
        {
            // The step's scope ends before showReports, so the progress window is closed and the
            // buttons are back before the list is rebuilt. The count of reports checked is not
            // used here.
            LongStep busy(this, QStringLiteral("Przeliczanie błędów..."));
            m_module->ValidateStagedReports(ruleScriptPath());
        }
        showReports();
    });
    // Shown only when showReports finds a refused report.
    lblRed = new QLabel(QStringLiteral("Kolorem czerwonym oznaczono sprawozdania, których nie można wczytać do bazy."), page);
    QPalette red = lblRed->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblRed->setPalette(red);
    row->addWidget(btnPreview);
    row->addWidget(lblRed, 1);
    row->addWidget(btnRecount);
    layout->addLayout(row);
    return page;
}

QWidget *TfrmDyskWizZq::page6()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Tabela KONTR.DBF"), page));
    gridControl = grid(page);
    layout->addWidget(gridControl, 1);
    return page;
}

QWidget *TfrmDyskWizZq::page7()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    lblSummary = new QLabel(page);
    lblSummary->setWordWrap(true);
    layout->addWidget(lblSummary);
    layout->addStretch(1);
    return page;
}

void TfrmDyskWizZq::chooseFolder(const QString &path)
{
    // Stored absolute, so relative typed paths and ".." entries resolve against a full path.
    m_folder = QDir(path).absolutePath();
    lblFolder->setText(m_folder);
    lsFolders->clear();
    lsFiles->clear();
    const QDir dir(m_folder);
    // The folders in their own list, the files alone in theirs.
    for (const QString &d : dir.entryList(QDir::Dirs | QDir::NoDot, QDir::Name | QDir::IgnoreCase)) {
        if (d == QLatin1String("..") && dir.isRoot())
            continue;
        lsFolders->addItem(d);
    }
    // Only plain files are listed. Hidden ones are not, since QDir::Hidden is not requested.
    for (const QString &f : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        lsFiles->addItem(f);
}

void TfrmDyskWizZq::chooseFile(const QString &name)
{
    // MatchFixedString compares case-insensitively, so the upper-case names that fileChanged and
    // unpack deal in still find their list entries.
    const auto items = lsFiles->findItems(name, Qt::MatchFixedString);
    if (!items.isEmpty())
        lsFiles->setCurrentItem(items.first());
}

void TfrmDyskWizZq::pickUnit(int row, int idZq)
{
    // The grid is rebuilt because the module's MemZq is what it shows.
    m_module->PickUnit(row, idZq);
    showMatch();
}

void TfrmDyskWizZq::fileChanged()
{
    // Next stays off while recognizing, and is then set to the result.
    btnNext->setEnabled(false);
    // Upper-cased; the folder is searched with FindFileNoCase wherever the file is opened.
    m_file = edFile->text().toUpper();
    const bool accepted = m_module->Recognize(m_file);
    btnNext->setEnabled(accepted);
    memDescription->setPlainText(m_module->wczytPlik.Description);
    const bool archive = m_module->wczytPlik.IsArchive;
    // Kind 1 of a plain, accepted file marks control data, which skips staging and goes to the
    // control page.
    m_controlData = accepted && !archive && m_module->wczytPlik.Kind == 1;
    btnNext->setText(archive ? kUnpackCaption : TWizardNotebook::nextCaption());
    // The dbf view is offered only for an accepted file that is not an archive.
    btnDbf->setEnabled(accepted && !archive);
}

// Back, Next and Cancel all change together. Other buttons on the pages keep their state.
void TfrmDyskWizZq::setBusy(bool busy)
{
    btnBack->setEnabled(!busy);
    btnNext->setEnabled(!busy);
    btnCancel->setEnabled(!busy);
}

bool TfrmDyskWizZq::unpack()
{
    bool ok = false;
    {
        // Scoped so that the LongStep's setBusy(false) runs before fileChanged below; otherwise it
        // would re-enable Next for a file that may not be recognized.
        LongStep busy(this, QStringLiteral("Rozpakowywanie..."));
        ok = m_module->UnpackArchive(m_folder, m_file);
    }
    // On failure the archive stays chosen and the remembered folder is unchanged.
    if (!ok)
        return false;
    lastImportFolder() = m_folder;
    // The list of reports of the unpacked archive is what is staged next.
    const QString list = m_module->UnpackedListFile();
    // The list now shows the unpack folder. When the module names a list file, it is preselected
    // and typed into Plik:.
    chooseFolder(m_module->dbfFolder());
    if (!list.isEmpty()) {
        chooseFile(list);
        edFile->setText(list);
    }
    fileChanged();
    return true;
}

bool TfrmDyskWizZq::stage()
{
    // The step lasts the whole function, so buttons return on every exit.
    LongStep busy(this, QStringLiteral("Wczytywanie..."));
    // A file of the user's folder is copied away first; an unpacked archive is read where it is.
    if (m_folder != m_module->dbfFolder()) {
        if (!m_module->TakeSingleFile(m_folder, m_file))
            return false;
        lastImportFolder() = m_folder;
    }
    m_staged = m_module->StageArchive(m_file);
    // Kept in m_staged and returned; beforeNext stays on the current page when it is false.
    return m_staged;
}

void TfrmDyskWizZq::showEvents()
{
    QList<QStringList> rows;
    for (const ImportEvent &e : m_module->events)
        rows << QStringList{QString::number(e.idZd), e.typSpr};
    fill(gridEvents, {"IdZd", "TypSpr"}, rows);
    // Selecting the first row fills the description and detail panes through currentCellChanged.
    if (!rows.isEmpty())
        gridEvents->setCurrentCell(0, 0);
}

void TfrmDyskWizZq::showMatch()
{
    // The current row is remembered so that a rebuild after a match change keeps the operator on
    // the same unit when it still exists.
    const int current = gridMatch->currentRow();
    QList<QStringList> rows;
    for (const UnitMatch &m : m_module->MemZq)
        rows << QStringList{QString::number(m.idZq), m.regon, m.regon2, m.nazwa,
                            m.idZqNew ? QString::number(m.idZqNew) : QString(), m.nazwaNew, m.regonNew, m.regon2New,
                            m.zmianaRegonu ? QStringLiteral("Tak") : QStringLiteral("Nie")};
    fill(gridMatch, {"id zq", "Regon", "Regon 2", "Nazwa zq", "Id zq nowy", "Nazwa nowa", "Regon nowy", "Regon 2 nowy",
                     "Zmiana Regonu"},
         rows);
    for (int r = 0; r < rows.size(); ++r) {
        const UnitMatch &m = m_module->MemZq[r];
        // Rows with no new Zq id, or marked removed, are shown in cyan.
        if (m.idZqNew <= 0 || m.removed)
            for (int c = 0; c < gridMatch->columnCount(); ++c)
                gridMatch->item(r, c)->setBackground(QColor(Qt::cyan));
    }
    // The names share what the codes leave and wrap over lines rather than be cut.
    QHeaderView *columns = gridMatch->horizontalHeader();
    columns->setStretchLastSection(false);
    for (int c = 0; c < gridMatch->columnCount(); ++c)
        columns->setSectionResizeMode(c, c == 3 || c == 5 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    gridMatch->setWordWrap(true);
    gridMatch->setTextElideMode(Qt::ElideNone);
    gridMatch->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (current >= 0 && current < rows.size())
        gridMatch->setCurrentCell(current, 0);
    else if (!rows.isEmpty())
        gridMatch->setCurrentCell(0, 0);
}

void TfrmDyskWizZq::showReports()
{
    // Each pair is the buffer field read and the column title shown. The order fixes the indices
    // used below: 0 ROK, 4 type, 5 version, 7 unit name.
    static const QList<std::pair<const char *, const char *>> columns = {
        {"ROK", "ROK"},           {"OKRES", "KWARTAŁ"},    {"ID_ZQ", "ID_Zq"},       {"ID_WOM", "ID_Wom"},
        {"TYP1", "Typ sprawozdania"}, {"WERSJA", "WERSJA"}, {"DAT_SKW", "DATA"},       {"NAZWA_WOM", "Nazwa Wom"},
        {"DATAZAK", "DATAZAK"},   {"DATAROZP", "DATAROZP"}, {"DATAWYSLANIA", "DATAWYSLANIA"}, {"COUNTB", "CountB"},
        {"COUNTO", "CountO"},     {"COUNTI", "CountI"},     {"STAMP", "Stamp"},       {"TESTSTAMP", "TESTSTAMP"},
        {"ZRODLODAN", "ZRODLODAN"}, {"WERPROG", "WERPROG"}};
    // Kept so that the preview button can reach the full record of a grid row.
    m_reports = m_module->BufferReports();
    const QList<QVariantMap> &reports = m_reports;
    QStringList titles;
    for (const auto &[field, title] : columns)
        titles << QString::fromUtf8(title);
    QList<QStringList> rows;
    for (const QVariantMap &r : reports) {
        QStringList cells;
        for (const auto &[field, title] : columns)
            cells << ListCellText(QLatin1String(field), r.value(QLatin1String(field)));
        rows << cells;
    }
    fill(gridReports, titles, rows);
    bool anyRefused = false;
    for (int i = 0; i < reports.size(); ++i) {
        // Column 0 carries IDSPRAW for finish, column 4 TYPSPR for the preview, and column 5
        // PODTYP.
        gridReports->item(i, 0)->setData(Qt::UserRole, reports[i].value("IDSPRAW"));
        gridReports->item(i, 4)->setData(Qt::UserRole, reports[i].value("TYPSPR"));
        gridReports->item(i, 5)->setData(Qt::UserRole, reports[i].value("PODTYP"));
        // A ZDARZIMP of -1 colours the whole row red and shows the explanation label.
        if (reports[i].value("ZDARZIMP").toInt() == -1) {
            anyRefused = true;
            for (int c = 0; c < gridReports->columnCount(); ++c)
                gridReports->item(i, c)->setBackground(QColor(Qt::red));
        }
    }
    gridReports->resizeColumnsToContents();
    // After the automatic sizing, the unit name column gets a fixed width.
    gridReports->setColumnWidth(7, 466);
    lblRed->setVisible(anyRefused);
    // Disabled until a row is current. Making the first row current lets currentCellChanged decide
    // again for that row.
    btnPreview->setEnabled(false);
    if (!reports.isEmpty())
        gridReports->setCurrentCell(0, 0);
}

void TfrmDyskWizZq::showDbf()
{
    QString name = m_file;
    // For names beginning with X or PRB_X, the grid shows the member file that MemberFileName
    // derives with "X" rather than the chosen file itself.
    if (name.startsWith(QLatin1Char('X')) || name.startsWith(QLatin1String("PRB_X")))
        name = MemberFileName(m_file, QStringLiteral("X"));
    fillDbfGrid(gridDbf, FindFileNoCase(m_folder, name));
}

void TfrmDyskWizZq::moveMainPeriod()
{
    // Only when the module has the callback and knows both the import year and period; otherwise
    // the main window's period stays as it is.
    if (m_module->SetCurrentPeriod && !m_module->ImportYear.isEmpty() && !m_module->ImportPeriod.isEmpty())
        m_module->SetCurrentPeriod(m_module->ImportYear, m_module->ImportPeriod);
}

void TfrmDyskWizZq::fillDbfGrid(QTableWidget *target, const QString &path)
{
    DbfReader reader;
    QList<DbfRecord> records;
    // An empty path (file not found) just empties the grid. A file that cannot be opened or read
    // also empties it, and shows the reader's error.
    if (path.isEmpty() || !reader.open(path) || !reader.readAll(records)) {
        fill(target, {}, {});
        if (!path.isEmpty())
            showError(reader.errorString(), QStringLiteral("import.dbf.view"));
        return;
    }
    QStringList titles;
    // Titles follow the file's field layout, and cells follow each record's values in the same
    // order.
    for (const DbfField &f : reader.layout())
        titles << f.name;
    QList<QStringList> rows;
    for (const DbfRecord &r : records) {
        QStringList cells;
        for (const QVariant &v : r.values)
            cells << cellText(v);
        rows << cells;
    }
    fill(target, titles, rows);
}

void TfrmDyskWizZq::beforeNext(int &page)
{
    const int from = wzrdImport->PageIndex();
    // Failed staging keeps the wizard on the page it was leaving. A clean staging goes straight to
    // matching (page 3), and one with events shows them first (page 2).
    auto afterStaging = [&] {
        if (!stage()) {
            page = from;
            return;
        }
        if (m_module->events.isEmpty()) {
            m_module->BuildUnitMatchTable();
            showMatch();
            page = 3;
        } else {
            showEvents();
            page = 2;
        }
    };
    switch (from) {
    case 0:
        // Nothing chosen, or only the wildcard: stay on the first page.
        if (m_file.isEmpty() || m_file == QLatin1String("*.*")) {
            page = 0;
        } else if (m_module->wczytPlik.IsArchive) {
            // An unpacked archive shows its list of reports (and "Dalej"); a refused one stays
            // chosen with its own caption.
            unpack();
            page = 0;
        } else if (m_controlData) {
            moveMainPeriod();
            fillDbfGrid(gridControl, FindFileNoCase(m_folder, m_file));
            page = 6;
        } else if (m_showDbf) {
            moveMainPeriod();
            showDbf();
            page = 1;
        } else {
            moveMainPeriod();
            afterStaging();
        }
        break;
    case 1:
        afterStaging();
        break;
    case 2:
        m_module->BuildUnitMatchTable();
        showMatch();
        page = 3;
        break;
    case 3: {
        // With units left unmatched, only a Yes lets the wizard go on.
        if (!m_module->AllUnitsMatched()) {
            const Message question{QStringLiteral("import.match.continue"), MessageKind::Warning, QString(),
                                   QStringLiteral("Nie wszystkie jednostki mają dopasowane odpowiedniki! Czy kontynuować?"),
                                   Buttons::YesNo};
            if (dialogs().show(question) != Answer::Yes) {
                page = 3;
                break;
            }
        }
        // A refusal from MatchBudgetUnits keeps the operator on the matching page.
        if (!m_module->MatchBudgetUnits()) {
            page = 3;
            break;
        }
        // ArchiveClass 4 synchronizes balance positions first, as a long step.
        // PrepareBalancePositions runs for every class.
        if (m_module->ArchiveClass == 4) {
            LongStep busy(this, QStringLiteral("Wczytywanie..."));
            m_module->SynchronizeBalancePositions();
        }
        m_module->PrepareBalancePositions();
        {
            QList<QStringList> rows;
            for (const QVariantMap &p : m_module->NewBalancePositions())
                rows << QStringList{p.value("NAZWA").toString(), p.value("ID_Zq").toString()};
            fill(gridPositions, {"NAZWA", "ID_Zq"}, rows);
            // Remembered so that Back from the reports page knows whether the positions page was
            // shown.
            m_newPositions = !rows.isEmpty();
        }
        page = m_newPositions ? 4 : 5;
        break;
    }
    case 4:
        page = 5;
        break;
    case 5:
        // Read on leaving the page, so the radio choice is fixed for the summary and for finish.
        m_loadAll = rgLoad->checkedId() == 1;
        page = 7;
        break;
    case 6:
        page = 7;
        break;
    default:
        break;
    }
}

void TfrmDyskWizZq::beforeBack(int &page)
{
    switch (wzrdImport->PageIndex()) {
    case 1:
        page = 0;
        break;
    case 2:
        // startPage() is used for pages reached from the first page, since staging may have been
        // entered from either the first page or the dbf preview.
        page = startPage();
        break;
    case 3:
        // Without events, the events page was skipped on the way forward.
        page = m_module->events.isEmpty() ? startPage() : 2;
        break;
    case 5:
        // pageChanged sets MatchedOnly for the reports page; leaving it backwards clears it. With
        // new positions, Back stops on their page and keeps the match.
        m_module->MatchedOnly = false;
        if (m_newPositions) {
            page = 4;
            break;
        }
        [[fallthrough]];
    case 4:
        // The renumbering is undone so that the units can be matched again.
        m_module->MatchedOnly = false;
        // The match is undone only when Back reaches the matching page, from page 4 or from page 5
        // when no positions page was shown.
        m_module->UndoBudgetUnitMatch();
        showMatch();
        page = 3;
        break;
    case 6:
        page = 0;
        break;
    case 7:
        // The summary page is reached from the control page or the reports page, depending on the
        // file.
        page = m_controlData ? 6 : 5;
        break;
    default:
        break;
    }
}

void TfrmDyskWizZq::pageChanged(int page)
{
    // This matches eventFilter: on the first page Enter belongs to the field and lists; on later
    // pages it triggers Next.
    btnNext->setDefault(page != 0);
    btnDbf->setVisible(page == 0);
    edFile->setReadOnly(page != 0); // a file is chosen on the first page only
    // The description is hidden on the first page, where memDescription shows it, and on the
    // positions page.
    lblDescription->setVisible(page != 0 && page != 4);
    lblDescription->setText(m_module->wczytPlik.Description);
    if (page == 0) {
        // Returning to the first page clears the dbf request and re-checks the file, which
        // restores Next's caption and state.
        m_showDbf = false;
        fileChanged();
    }
    if (page == 5) {
        // Set before showReports, so the module's buffer list is read with MatchedOnly on.
        m_module->MatchedOnly = true;
        showReports();
    }
    if (page == 7 && m_controlData) {
        lblSummary->setText(QStringLiteral("Wczytanie danych kontrolnych"));
    } else if (page == 7) {
        QString summary = QStringLiteral("Import informacji z pliku ") + m_file + QStringLiteral("\r\n") +
                          m_module->wczytPlik.Description + QStringLiteral("\r\n");
        // Mirrors finish's choice. For example, three selected rows with "pojedynczego" checked
        // read "Wczytanie wybranych sprawozdań", while one or none names the current row's type
        // from column 4.
        const int selected = int(gridReports->selectionModel()->selectedRows().size());
        if (m_loadAll) {
            summary += QStringLiteral("Wczytanie wszystkich sprawozdań w buforze ");
        } else if (selected < 2) {
            const int r = gridReports->currentRow();
            summary += QStringLiteral("Wczytanie sprawozdania typu ") +
                       (r >= 0 ? gridReports->item(r, 4)->text() : QString());
        } else {
            summary += QStringLiteral("Wczytanie wybranych sprawozdań ");
        }
        lblSummary->setText(summary);
    }
}

void TfrmDyskWizZq::finish()
{
    // Cleared before loading; the reports page sets it when entered.
    m_module->MatchedOnly = false;
    LoadResult result = LoadResult::None;
    QList<int> selected;
    // IDSPRAW values of every selected row, read from column 0's UserRole.
    for (const QModelIndex &i : gridReports->selectionModel()->selectedRows())
        selected << gridReports->item(i.row(), 0)->data(Qt::UserRole).toInt();
    if (m_controlData) {
        if (m_module->ImportControlData(FindFileNoCase(m_folder, m_file)))
            result = LoadResult::All;
    } else if (m_loadAll) {
        result = m_module->LoadAllBufferReports();
    } else if (selected.size() < 2) {
        const int r = gridReports->currentRow();
        // With fewer than two selected, only the current row is loaded, and success counts as All.
        if (r >= 0 && m_module->LoadReportFromBuffer(gridReports->item(r, 0)->data(Qt::UserRole).toInt()))
            result = LoadResult::All;
    } else {
        result = m_module->LoadSelectedBufferReports(selected);
    }
    // None shows nothing. In every case the wizard closes as accepted once a load was attempted.
    if (result == LoadResult::All)
        showInformation(QStringLiteral("Wczytywanie zakończone"), QStringLiteral("import.done"));
    else if (result == LoadResult::Some)
        showWarning(QStringLiteral("Wczytywanie zakończone. Nie wszystkie sprawozdania zostały wczytane."),
                    QStringLiteral("import.done.partly"));
    accept();
}

bool OpenImportWizard(const QString &fileName, QWidget *parent)
{
    // DBi_Zq shows the buffer only while the wizard is open, whatever ends it.
    struct BufferScope
    {
        // The buffer alias is redirected on construction and restored on destruction. A restore
        // error is shown, not thrown, since it runs in a destructor.
        BufferScope() { dtmMainZq().RepointBufferAlias(true); }
        ~BufferScope()
        {
            try {
                dtmMainZq().RepointBufferAlias(false);
            } catch (const DatabaseError &e) {
                showError(e.operatorMessage(), QStringLiteral("import.restore"));
            }
        }
    };
    // Declared in this order so that on any exit, including an exception during construction, the
    // form goes before the module and the module before the buffer alias is restored.
    std::unique_ptr<BufferScope> scope;
    std::unique_ptr<TdtmUnArchZq> module;
    std::unique_ptr<TfrmDyskWizZq> form;
    {
        // The hourglass covers only construction, not the time the dialog is open.
        CursorGuard hourglass;
        scope = std::make_unique<BufferScope>();
        module = std::make_unique<TdtmUnArchZq>(mainDatabase(), importDatabase(), CurrentArchivePlace());
        const AppConfig &config = appConfig();
        // With no ZIP path configured, the ZIP subfolder of the archive path is used.
        module->setFolders(config.PathTemp,
                           config.PathArchZIP.isEmpty() ? QDir(config.PathArch).filePath(QStringLiteral("ZIP"))
                                                        : config.PathArchZIP);
        // Without a parent, the dialog is centred on whichever window is active.
        form = std::make_unique<TfrmDyskWizZq>(module.get(), parent ? parent : QApplication::activeWindow());
    }
    if (!fileName.isEmpty()) {
        // A given file replaces the proposed folder. Choosing it in the list fills Plik: and
        // recognizes it through the list's signal.
        form->chooseFolder(QFileInfo(fileName).absolutePath());
        form->chooseFile(QFileInfo(fileName).fileName());
    }
    const bool accepted = form->exec() == QDialog::Accepted;
    // Reset explicitly, form first, before the function's return destroys scope, so the alias is
    // restored last.
    form.reset();
    module.reset();
    return accepted;
}

} // namespace pellar
