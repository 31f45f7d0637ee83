/*
 * Runs a seven-page wizard that collects export options and passes them to RunDispatch. The first
 * page's radio groups set the kind, the mode and the way of sending. beforeNext reads them and
 * chooses the next page: repeat mode goes to the event list, one-unit mode to the unit list, and
 * then the folder or mail page follows the chosen way. beforeBack retraces the same path
 * backwards. pageChanged loads each page's data from module(), which is the ZN module or the plain
 * one as Is_ZN decides. The choices kept in the grids and in the members are read again in finish
 * to build one DispatchRequest.
 */
#include "exchange/ui/WizEksportZq.h"

#include "common/ui/WizardNotebook.h"
#include "exchange/ExportDispatch.h"
#include "exchange/ListCells.h"
#include "exchange/dmArchZq.h"
#include "exchange/dmPoczta.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "shell/AppConfig.h"
#include "shell/FolderHelpers.h"
#include "shell/ui/HelpWindow.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileSystemModel>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QTableWidget>
#include <QScrollBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace pellar {

namespace {

const QString kHelpTopic = QStringLiteral("2.5 Wysyłanie danych z programu (eksport danych)");
const QString kDefaultSubject = QStringLiteral("HarlomixSystem");

// The values follow the order of addPage in buildPages and of the caption lists, so each one is
// also the notebook's page index.
enum Page
{
    PgOptions = 0,
    PgRepeat,
    PgUnit,
    PgFolder,
    PgMail,
    PgReports,
    PgSummary
};

// The folder of the last dispatch written to a folder while the program runs.
QString &lastExportFolder()
{
    // A function-local static, so the folder lasts for the whole run of the program. finish sets
    // it only after a dispatch to a folder succeeds.
    static QString folder;
    return folder;
}

// Where a dispatch is proposed to go: the folder used last, else the user's home folder; never the
// root of the file system, where "Zakończ" run as root would write.
QString proposedExportFolder()
{
    const QString last = lastExportFolder();
    // A remembered folder is dropped if it is no longer a directory or lies inside the program's
    // folders. Home is then proposed instead.
    if (!last.isEmpty() && QFileInfo(last).isDir() && !IsInsideProgramFolders(last, ProgramFolders()))
        return last;
    return QDir::homePath();
}

// The folder list, which tells the operator's own moves in it from the ones its model makes as it
// reads folders in the background (a node read anew can take the current row with it).
class FolderTree final : public QTreeView
{
public:
    using QTreeView::QTreeView;
    bool movedByHand() const { return m_byHand; }

protected:
    bool event(QEvent *event) override
    {
        // Both entry points go through byHand, so input reaching the view itself and input
        // reaching its viewport are both counted as the operator's.
        return byHand(event, [&] { return QTreeView::event(event); });
    }
    bool viewportEvent(QEvent *event) override
    {
        return byHand(event, [&] { return QTreeView::viewportEvent(event); });
    }

private:
    template<typename Handle>
    bool byHand(QEvent *event, Handle handle)
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            // The flag is true only while the base class handles a key or mouse event. The
            // rollback restores the earlier value on return, and it also restores it correctly
            // when one such event nests inside another. A current-row change made during that
            // handling therefore counts as by hand, while one caused by the model reloading a
            // folder does not.
            const QScopedValueRollback hand(m_byHand, true);
            return handle();
        }
        default:
            return handle();
        }
    }

    bool m_byHand = false;
};

// The ids are paired with the items by index. The radio whose id equals checkedId starts checked.
// The group is owned by the box and handed back through the reference.
QGroupBox *radioGroup(const QString &title, const QStringList &items, const QList<int> &ids, int checkedId,
                      QButtonGroup *&group, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *layout = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], box);
        group->addButton(radio, ids[i]);
        layout->addWidget(radio);
        if (ids[i] == checkedId)
            radio->setChecked(true);
    }
    return box;
}

QTableWidget *readOnlyGrid(QWidget *parent)
{
    auto *grid = new QTableWidget(parent);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    // Editing is off, a click selects one whole row, and the last column takes up the remaining
    // width.
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Pseudo file systems are no place for an archive.
bool isStorageVolume(const QStorageInfo &v)
{
    static const QStringList pseudo = {
        "proc",       "sysfs",   "devpts",    "cgroup",  "cgroup2",  "mqueue",     "devtmpfs",
        "securityfs", "pstore",  "debugfs",   "tracefs", "bpf",      "autofs",     "binfmt_misc",
        "configfs",   "fusectl", "hugetlbfs", "nsfs",    "efivarfs", "rpc_pipefs", "selinuxfs"};
    // A volume must also be valid and ready. The type name is compared as Latin-1 text against the
    // list of pseudo file systems.
    return v.isValid() && v.isReady() && !pseudo.contains(QString::fromLatin1(v.fileSystemType()));
}

} // namespace

void FillGrid(QTableWidget *grid, const RowSet &rows, const QList<std::pair<QString, QString>> &columns)
{
    QList<std::pair<QString, QString>> cols = columns;
    // With no column list given, every column of the row set is shown, each headed by its own
    // field name.
    if (cols.isEmpty())
        for (const QString &c : rows.columns)
            cols.append({c, c});
    // clear removes both the items and the header labels, so a grid can be refilled with different
    // columns.
    grid->clear();
    grid->setColumnCount(int(cols.size()));
    grid->setRowCount(rows.size());
    QStringList titles;
    for (const auto &c : cols)
        titles << c.second;
    grid->setHorizontalHeaderLabels(titles);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < cols.size(); ++c)
            grid->setItem(r, c,
                          new QTableWidgetItem(ListCellText(cols[c].first, rows.value(r, cols[c].first))));
    // Selecting row 0 emits itemSelectionChanged. For the event and unit grids, this fills the
    // dependent report grid at once.
    if (rows.size() > 0)
        grid->selectRow(0);
    grid->resizeColumnsToContents();
}

TfrmWizEksportZq::TfrmWizEksportZq(TdtmArchZq *arch, TdtmArch_ZNZq *zn, TdtmPoczta *mail, QWidget *parent)
    : QDialog(parent), m_arch(arch), m_zn(zn), m_mail(mail), m_events(std::make_unique<RowSet>()),
      m_units(std::make_unique<RowSet>())
{
    setWindowTitle(QStringLiteral("Eksport danych"));
    resize(760, 560);
    auto *layout = new QVBoxLayout(this);
    // No margins on the top and sides, so the white header frame reaches the window's edges.
    layout->setContentsMargins(0, 0, 0, 6);

    auto *header = new QFrame(this);
    header->setAutoFillBackground(true);
    QPalette pal = header->palette();
    pal.setColor(QPalette::Window, Qt::white);
    header->setPalette(pal);
    auto *headerLayout = new QHBoxLayout(header);
    auto *labels = new QVBoxLayout;
    auto *lblHeader = new QLabel(header);
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    auto *lblInfo = new QLabel(header);
    lblInfo->setWordWrap(true);
    labels->addWidget(lblHeader);
    labels->addWidget(lblInfo);
    headerLayout->addLayout(labels, 1);
    auto *picture = new QLabel(header);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(40, 40));
    headerLayout->addWidget(picture);
    layout->addWidget(header);

    wzrdEksport = new TWizardNotebook(this);
    layout->addWidget(wzrdEksport, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    auto *btnHelp = new QPushButton(QStringLiteral("Pomoc"), this);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(kHelpTopic, true); });
    btnBack = new QPushButton(TWizardNotebook::backCaption(), this);
    btnNext = new QPushButton(TWizardNotebook::nextCaption(), this);
    btnCancel = new QPushButton(QStringLiteral("&Anuluj"), this);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(btnHelp);
    bottom->addStretch(1);
    bottom->addWidget(btnBack);
    bottom->addWidget(btnNext);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    // The pages must exist before the buttons, labels and caption lists are handed to the
    // notebook. The seven captions follow the order of the Page values.
    buildPages();
    wzrdEksport->setBtnNext(btnNext);
    wzrdEksport->setBtnBack(btnBack);
    wzrdEksport->setLblHeader(lblHeader);
    wzrdEksport->setLblInfo(lblInfo);
    wzrdEksport->setHeaderCaption({"Wybór rodzaju eksportu i wysyłki",
                                   "Wybór wysyłki, która ma być powtórzona", "Wybór Zq",
                                   "Wybór docelowego katalogu", "Opcje wysyłki pocztą internetową",
                                   "Sprawozdania do wysyłki", "Wysyłka"});
    wzrdEksport->setInfoCaption(
        {"Wybierz opcje wysyłki", "Wybierz wysyłkę, która ma zostać powtórzona",
         "Wybierz Zq, dla której będzie dokonana wysyłka", "Wybierz dysk i katalog",
         "Podaj odbiorcę, temat i treść wysyłanej wiadomości", "Sprawdź czy wybrane są właściwe sprawozdania",
         "Sprawdź jeszcze raz poprawność danych i jeśli poprawne kliknij przycisk \"Zakończ\""});
    // The page index is passed by reference. beforeNext and beforeBack set it to the target page,
    // or set it to the current page to stay there.
    wzrdEksport->setOnButtonBeforeNextClick([this](TWizardNotebook *, bool, int &page) { beforeNext(page); });
    wzrdEksport->setOnButtonBeforeBackClick([this](TWizardNotebook *, int &page) { beforeBack(page); });
    // Only the final Next click, which is "Zakończ" on the summary page, runs the dispatch.
    wzrdEksport->setOnButtonNextClick([this](TWizardNotebook *, bool finalState) {
        if (finalState)
            finish();
    });
    connect(wzrdEksport, &TWizardNotebook::pageChanged, this, &TfrmWizEksportZq::pageChanged);
    wzrdEksport->loaded();
}

TfrmWizEksportZq::~TfrmWizEksportZq() = default;

void TfrmWizEksportZq::buildPages()
{
    wzrdEksport->addPage(page0());
    wzrdEksport->addPage(page1());
    wzrdEksport->addPage(page2());
    wzrdEksport->addPage(page3());
    wzrdEksport->addPage(page4());
    wzrdEksport->addPage(page5());
    wzrdEksport->addPage(page6());
}

QWidget *TfrmWizEksportZq::page0()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *left = new QVBoxLayout;
    left->addWidget(radioGroup(QStringLiteral("Rodzaj eksportu"),
                               {"Sprawozdania podstawowe", "Sprawozdania RB50 i RBZZ",
                                "Sprawozdania PRBZ i PRBN - pliki ZIP",
                                "Sprawozdania PRBZ i PRBN - pliki DBF", "Sprawozdania bilansowe"},
                               {0, 1, 2, 3, 4}, 0, rgKind, page));
    left->addStretch(1);
    layout->addLayout(left);
    auto *right = new QVBoxLayout;
    // The ids, not the positions, become DispatchMode values in beforeNext. The third radio gives
    // 3 and the fourth gives 2.
    right->addWidget(radioGroup(QStringLiteral("Rodzaj eksportu"),
                                {"Powtórka poprzedniej wysyłki", "Wysyłka całości",
                                 "Wysyłka sprawozdań nie wysłanych", "Wysyłka dla wybranej Zq"},
                                {0, 1, 3, 2}, 1, rgMode, page));
    right->addWidget(radioGroup(QStringLiteral("Sposób wysyłki"), {"Dyskietka", "Poczta internetowa"}, {0, 1},
                                0, rgWay, page));
    right->addStretch(1);
    layout->addLayout(right);
    return page;
}

QWidget *TfrmWizEksportZq::page1()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Lista poprzednich wysyłek"), page));
    gridEvents = readOnlyGrid(page);
    layout->addWidget(gridEvents);
    layout->addWidget(new QLabel(QStringLiteral("Lista sprawozdań w poprzedniej wysyłace"), page));
    gridEventReports = readOnlyGrid(page);
    layout->addWidget(gridEventReports);
    // Each time the selected event changes, the event's reports are read again. When no row is
    // current, the id is 0 and the lower grid is emptied.
    connect(gridEvents, &QTableWidget::itemSelectionChanged, this, [this] {
        const int id = selectedEvent();
        FillGrid(
            gridEventReports, id > 0 ? m_arch->EventReports(id) : RowSet{},
            {{"NAZWA", "NAZWA"}, {"NAZWA_1", "TYP SPRAWOZDANIA"}, {"WERSJA", "WERSJA"}, {"DAT_SKW", "DATA"}});
        gridEventReports->setColumnWidth(0, 300);
    });
    return page;
}

QWidget *TfrmWizEksportZq::page2()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Lista Zq"), page));
    gridUnits = readOnlyGrid(page);
    layout->addWidget(gridUnits);
    layout->addWidget(new QLabel(QStringLiteral("Lista sprawozdań dla Zq"), page));
    gridUnitReports = readOnlyGrid(page);
    layout->addWidget(gridUnitReports);
    connect(gridUnits, &QTableWidget::itemSelectionChanged, this, [this] {
        const int unit = selectedUnit();
        // The unit's reports always use one-unit mode together with the kind chosen on the first
        // page.
        FillGrid(gridUnitReports,
                 unit > 0 ? module()->UnitReports(DispatchMode::OneUnit, m_kind, unit) : RowSet{});
    });
    return page;
}

QWidget *TfrmWizEksportZq::page3()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Wybrany katalog:"), page));
    lblFolder = new QLabel(page);
    QFont bold = lblFolder->font();
    bold.setBold(true);
    lblFolder->setFont(bold);
    lblFolder->setWordWrap(true);
    layout->addWidget(lblFolder);
    layout->addWidget(new QLabel(QStringLiteral("Wybór dysku"), page));
    cbDrive = new QComboBox(page);
    layout->addWidget(cbDrive);
    layout->addWidget(new QLabel(QStringLiteral("Wybór katalogu"), page));
    auto *tree = new FolderTree(page);
    lsDirectory = tree;
    m_dirs = new QFileSystemModel(this);
    // Only folders are listed, without "." and "..". The other model columns are hidden below,
    // leaving just the names.
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    m_dirs->setRootPath(QString());
    lsDirectory->setModel(m_dirs);
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        lsDirectory->hideColumn(c);
    lsDirectory->setHeaderHidden(true);
    layout->addWidget(lsDirectory, 1);
    // The model reads a folder's subfolders in the background and sorts them after: until the
    // operator moves in the tree himself, the folder chosen for him stays in view.
    const auto keepInView = [this] {
        // Scrolling back happens only while m_keepFolderInView is true. A press or a scroll-bar
        // action by the operator turns it off.
        if (m_keepFolderInView && lsDirectory->currentIndex().isValid())
            lsDirectory->scrollTo(lsDirectory->currentIndex());
    };
    connect(m_dirs, &QAbstractItemModel::rowsInserted, this, keepInView);
    connect(m_dirs, &QAbstractItemModel::layoutChanged, this, keepInView);
    connect(m_dirs, &QFileSystemModel::directoryLoaded, this, keepInView);
    connect(lsDirectory, &QAbstractItemView::pressed, this, [this] { m_keepFolderInView = false; });
    connect(lsDirectory->verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { m_keepFolderInView = false; });
    // Only the operator's move changes the folder chosen or proposed for him.
    connect(lsDirectory->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, tree](const QModelIndex &i) {
                // A change made from code, or one made by the model as it reloads, leaves m_folder
                // as it was.
                if (!tree->movedByHand() || !i.isValid())
                    return;
                m_folder = m_dirs->filePath(i);
                showFolder();
            });
    // The drive list is filled before currentIndexChanged is connected, so filling it does not
    // choose a folder.
    fillDrives();
    connect(cbDrive, &QComboBox::currentIndexChanged, this, &TfrmWizEksportZq::cbDriveChange);
    return page;
}

QWidget *TfrmWizEksportZq::page4()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // Each row is a label at least 70 wide, then the first field, and optionally a second field
    // twice as wide.
    auto row = [&](const QString &caption, QWidget *w1, QWidget *w2 = nullptr) {
        auto *h = new QHBoxLayout;
        auto *l = new QLabel(caption, page);
        l->setMinimumWidth(70);
        h->addWidget(l);
        h->addWidget(w1, 1);
        if (w2)
            h->addWidget(w2, 2);
        layout->addLayout(h);
    };
    edFrom = new QLineEdit(page);
    edFrom->setReadOnly(true);
    edTo = new QLineEdit(page);
    edSubjectFile = new QLineEdit(page);
    edSubjectFile->setReadOnly(true);
    // The subject is split in two: the read-only file name, and the editable text that starts as
    // kDefaultSubject. finish joins them with " - ".
    edSubject = new QLineEdit(kDefaultSubject, page);
    edAttachment = new QLineEdit(page);
    edAttachment->setReadOnly(true);
    memBody = new QPlainTextEdit(page);
    row(QStringLiteral("Od:"), edFrom);
    row(QStringLiteral("Do:"), edTo);
    row(QStringLiteral("Temat:"), edSubjectFile, edSubject);
    row(QStringLiteral("Załącznik:"), edAttachment);
    layout->addWidget(new QLabel(QStringLiteral("Treść:"), page));
    layout->addWidget(memBody, 1);
    return page;
}

QWidget *TfrmWizEksportZq::page5()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    lblNoReports = new QLabel(QStringLiteral("Brak sprawozdań do wysłania !"), page);
    QFont bold = lblNoReports->font();
    bold.setBold(true);
    lblNoReports->setFont(bold);
    lblNoReports->hide();
    layout->addWidget(lblNoReports);
    gridReports = readOnlyGrid(page);
    layout->addWidget(gridReports, 1);
    return page;
}

QWidget *TfrmWizEksportZq::page6()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("Wybrane opcje::"), page));
    lblSummary = new QLabel(page);
    lblSummary->setWordWrap(true);
    QFont bold = lblSummary->font();
    bold.setBold(true);
    lblSummary->setFont(bold);
    lblSummary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(lblSummary, 1);
    auto *notice = new QLabel(
        QStringLiteral(
            "Podczas zapisu danych ze sprawozdań na dysku, dyskietce lub wysyłki pocztą internetową "
            "uwzględniane są tylko sprawozdania zatwierdzone.\n\nUWAGA!\nDla danego kwartału przy każdej "
            "wysyłce, plik wynikowy ma zawsze tą samą nazwę i przy zapisie na dysk może bez ostrzeżenia "
            "nadpisać poprzednią wersję pliku wysyłki"),
        page);
    notice->setWordWrap(true);
    layout->addWidget(notice);
    return page;
}

void TfrmWizEksportZq::showEvent(QShowEvent *event)
{
    // m_fileName is cleared on every show. Until the options page computes it again, the folder
    // label shows the folder without a file name.
    m_fileName.clear();
    QDialog::showEvent(event);
}

TdtmArchZq *TfrmWizEksportZq::module() const
{
    // The ZN module is chosen whenever Is_ZN is true. Every query and the dispatch itself go
    // through this choice.
    return Is_ZN() ? static_cast<TdtmArchZq *>(m_zn) : m_arch;
}

int TfrmWizEksportZq::selectedEvent() const
{
    const int row = gridEvents->currentRow();
    // The id is read from m_events at the grid's row, so the grid and m_events must always be
    // filled together, as pageChanged does. 0 means no event.
    return row >= 0 ? m_events->value(row, QStringLiteral("ID_ZD")).toInt() : 0;
}

int TfrmWizEksportZq::selectedUnit() const
{
    const int row = gridUnits->currentRow();
    return row >= 0 ? m_units->value(row, QStringLiteral("ID_ZQ")).toInt() : 0;
}

QString TfrmWizEksportZq::computeFileName()
{
    // The unit applies only in one-unit mode. Other modes ask for the name with unit 0.
    const int unit = m_mode == DispatchMode::OneUnit ? selectedUnit() : 0;
    // The dBASE files of the pair are named in messages by their archive's name.
    return module()->ArchiveFileName(m_kind == ArchiveKind::DebtDbf ? ArchiveKind::DebtZip : m_kind, unit);
}

void TfrmWizEksportZq::fillDrives()
{
    cbDrive->clear();
    for (const QStorageInfo &v : QStorageInfo::mountedVolumes()) {
        if (!isStorageVolume(v))
            continue;
        QString caption = v.rootPath();
        if (!v.displayName().isEmpty() && v.displayName() != v.rootPath())
            caption += QStringLiteral(" (") + v.displayName() + QStringLiteral(")");
        // The item data holds the bare root path, and both findData and cbDriveChange use it. The
        // caption adds the display name only when it differs from the root.
        cbDrive->addItem(caption, v.rootPath());
    }
    if (cbDrive->count() == 0)
        cbDrive->addItem(QStringLiteral("/"), QStringLiteral("/"));
}

void TfrmWizEksportZq::cbDriveChange(int index)
{
    const QString root = cbDrive->itemData(index).toString();
    // An unreadable root switches the combo to "/". That switch emits the signal again and comes
    // back here with the system index. If "/" is missing or is itself the chosen item, the
    // unreadable root is used anyway.
    if (!QFileInfo(root).isReadable()) {
        // Back to the system volume ("drive c"), unless already there.
        const int system = cbDrive->findData(QStringLiteral("/"));
        if (system >= 0 && system != index) {
            cbDrive->setCurrentIndex(system);
            return;
        }
    }
    chooseFolder(root);
}

void TfrmWizEksportZq::chooseFolder(const QString &path)
{
    const QModelIndex index = m_dirs->index(path);
    if (index.isValid()) {
        // The flag is set before the current index changes, so the model's later background loads
        // keep scrolling to this folder.
        m_keepFolderInView = true;
        lsDirectory->setCurrentIndex(index);
        lsDirectory->scrollTo(index);
    }
    // m_folder is set here even when the model does not know the path yet, because the tree's
    // current-row handler ignores changes made from code.
    m_folder = path;
    showFolder();
}

void TfrmWizEksportZq::proposeFolder(const QString &folder)
{
    // The volume that holds it, chosen without going to its root.
    const QString root = QStorageInfo(folder).rootPath();
    const int drive = cbDrive->findData(root);
    if (drive >= 0) {
        // With signals blocked, cbDriveChange does not run, so the tree goes straight to the
        // folder instead of the volume's root. For example, with /home/u on the volume "/", the
        // combo shows "/" and the tree opens /home/u.
        const QSignalBlocker quiet(cbDrive);
        cbDrive->setCurrentIndex(drive);
    }
    chooseFolder(folder);
}

void TfrmWizEksportZq::showFolder()
{
    // With m_folder "/home/u" and m_fileName "x.zip", the label reads "/home/u/x.zip", assuming
    // AddBackslash ends the path with a separator.
    lblFolder->setText(AddBackslash(QDir::toNativeSeparators(m_folder)) + m_fileName);
}

void TfrmWizEksportZq::beforeNext(int &newPage)
{
    const int page = wzrdEksport->PageIndex();
    auto towardsFolderOrMail = [this] { return m_byMail ? PgMail : PgFolder; };
    switch (page) {
    case PgOptions:
        m_kind = ArchiveKind(rgKind->checkedId());
        m_mode = DispatchMode(rgMode->checkedId());
        m_byMail = rgWay->checkedId() == 1;
        // The file name is computed here so the mail and folder pages can show it. Choosing a unit
        // and opening the summary compute it again.
        m_fileName = computeFileName();
        newPage = m_mode == DispatchMode::Repeat    ? PgRepeat
                  : m_mode == DispatchMode::OneUnit ? PgUnit
                                                    : towardsFolderOrMail();
        break;
    case PgRepeat:
        newPage = towardsFolderOrMail();
        break;
    case PgUnit:
        // Without a selected unit, the wizard stays on the unit page.
        if (selectedUnit() <= 0) {
            newPage = page;
            break;
        }
        m_fileName = computeFileName();
        newPage = towardsFolderOrMail();
        break;
    case PgFolder: {
        const QString root = cbDrive->currentData().toString();
        // When no folder is chosen yet, the drive's root is tested instead.
        const QStorageInfo volume(m_folder.isEmpty() ? root : m_folder);
        if (volume.isReadOnly()) {
            showError(kCdRomTarget, QStringLiteral("exportWizard.cdrom"));
            const int system = cbDrive->findData(QStringLiteral("/"));
            // Switching to "/" runs cbDriveChange, which moves the tree and m_folder to the root
            // before the operator tries again.
            if (system >= 0)
                cbDrive->setCurrentIndex(system);
            newPage = page;
            break;
        }
        if (m_folder.isEmpty() || IsInsideProgramFolders(m_folder, ProgramFolders())) {
            // The tree stays where it was, so the next click picks the folder aimed at.
            showError(kProgramFolderTarget, QStringLiteral("exportWizard.programFolder"));
            newPage = page;
            break;
        }
        newPage = PgReports;
        break;
    }
    case PgMail:
        // The address is checked only for an '@'. A failing address is cleared, and the stored one
        // is trimmed.
        if (!edTo->text().contains(QLatin1Char('@'))) {
            showError(QStringLiteral("Niepoprawny adres odbiorcy"), QStringLiteral("exportWizard.recipient"));
            edTo->clear();
            newPage = page;
            break;
        }
        m_recipient = edTo->text().trimmed();
        newPage = PgReports;
        break;
    case PgReports:
        leavePage5();
        newPage = PgSummary;
        break;
    default:
        break;
    }
}

void TfrmWizEksportZq::leavePage5()
{
    // pageChanged disables Next on an empty report list. Re-enabling it when leaving the page, in
    // either direction, keeps Next usable on the other pages.
    btnNext->setEnabled(true);
}

void TfrmWizEksportZq::beforeBack(int &newPage)
{
    const int page = wzrdEksport->PageIndex();
    switch (page) {
    case PgRepeat:
    case PgUnit:
        newPage = PgOptions;
        break;
    case PgFolder:
    case PgMail:
        // Mirrors the forward routing, so Back returns through the same page the mode led through.
        newPage = m_mode == DispatchMode::Repeat    ? PgRepeat
                  : m_mode == DispatchMode::OneUnit ? PgUnit
                                                    : PgOptions;
        break;
    case PgReports:
        leavePage5();
        newPage = m_byMail ? PgMail : PgFolder;
        break;
    default:
        break;
    }
}

void TfrmWizEksportZq::pageChanged(int page)
{
    // A database error on any page is shown to the operator. The page then stays with whatever was
    // loaded before the error.
    try {
        switch (page) {
        case PgRepeat:
            *m_events = module()->SelectExportEvents(m_kind);
            FillGrid(gridEvents, *m_events, {{"DATA", "DATA"}, {"KOMENTARZ", "KOMENTARZ"}});
            break;
        case PgUnit:
            *m_units = module()->SelectExportUnits(DispatchMode::All);
            FillGrid(gridUnits, *m_units);
            break;
        case PgFolder:
            if (m_folder.isEmpty())
                proposeFolder(proposedExportFolder());
            showFolder();
            break;
        case PgMail:
            edAttachment->setText(m_fileName);
            edSubjectFile->setText(m_fileName);
            // What the operator typed stays when he comes back to the page.
            if (m_mail) {
                edFrom->setText(m_mail->MailAddress());
                if (edTo->text().trimmed().isEmpty())
                    edTo->setText(m_mail->DefaultRecipient());
            }
            if (memBody->toPlainText().trimmed().isEmpty())
                memBody->setPlainText(kDefaultMailBody);
            break;
        case PgReports: {
            const int unit = m_mode == DispatchMode::OneUnit ? selectedUnit() : 0;
            // selectedEvent is passed in every mode. It reads whatever row the event grid still
            // has, or 0 if that grid was never filled.
            const RowSet rows = module()->SelectPreviewReports(m_mode, m_kind, unit, selectedEvent(), true);
            FillGrid(gridReports, rows,
                     {{"TYP1", "Typ sprawozdania"},
                      {"ROK", "ROK"},
                      {"OKRES", "KWARTAŁ"},
                      {"NAZWA_ZQ", "Nazwa Zq"},
                      {"WERSJA", "WERSJA"},
                      {"DAT_SKW", "DATA"},
                      {"DATAZAK", "DATAZAK"},
                      {"DATAROZP", "DATAROZP"},
                      {"DATAWYSLANIA", "DATAWYSLANIA"},
                      {"COUNTB", "CountB"},
                      {"COUNTO", "CountO"},
                      {"COUNTI", "CountI"},
                      {"STAMP", "Stamp"}});
            lblNoReports->setVisible(rows.size() == 0);
            // With nothing to send, Next stays disabled, so the summary cannot be reached.
            btnNext->setEnabled(rows.size() > 0);
            break;
        }
        case PgSummary: {
            QString text = m_byMail ? QStringLiteral("Wysyłka pocztą internetową do odbiorcy: ") +
                                          m_recipient + QStringLiteral("\r\n")
                                    : QStringLiteral("Wysyłka na dyskietkę do katalogu: ") +
                                          QDir::toNativeSeparators(m_folder) + QStringLiteral("\r\n");
            // Only three kinds add a line of their own. The PRBZ/PRBN kinds add nothing here.
            if (m_kind == ArchiveKind::Basic)
                text += QStringLiteral("Sprawozdania podstawowe\r\n");
            else if (m_kind == ArchiveKind::Rb50)
                text += QStringLiteral("Sprawozdania RB50 i RBZZ\r\n");
            else if (m_kind == ArchiveKind::Balance)
                text += QStringLiteral("Sprawozdania bilansowe\r\n");
            switch (m_mode) {
            case DispatchMode::Repeat:
                text += QStringLiteral("Powtórka poprzedniej wysyłki");
                break;
            case DispatchMode::All:
                text += QStringLiteral("Wysyłka wszystkich zatwierdzonych sprawozdań");
                break;
            case DispatchMode::OneUnit:
                text += QStringLiteral("Wysyłka sprawozdań dla wybranej Zq");
                break;
            case DispatchMode::NotSent:
                text += QStringLiteral("Wysyłka sprawozdań jeszcze nie wysłanych");
                break;
            }
            // The REGON check is known before the summary, for the dBASE files too.
            m_fileName = computeFileName();
            text += QStringLiteral("\r\nNazwa wysyłanego pliku: ") + m_fileName;
            if (Is_ZN() && m_zn && !m_zn->RegonPoprawny())
                text += QStringLiteral(
                    "\r\nUWAGA!\r\nBrak poprawnego REGONU. Zamiast numeru REGON w nazwach plików "
                    "znajdą się kody GUS. Mogą wystąpić problemy z importem pliku.");
            lblSummary->setText(text);
            break;
        }
        default:
            break;
        }
    } catch (const DatabaseError &e) {
        showError(e.operatorMessage(), QStringLiteral("exportWizard.database"));
    }
}

void TfrmWizEksportZq::finish()
{
    // All three buttons are disabled while the dispatch runs, so it cannot be started twice or
    // cancelled partway.
    btnBack->setEnabled(false);
    btnNext->setEnabled(false);
    btnCancel->setEnabled(false);
    {
        CursorGuard hourglass;
        DispatchRequest request;
        request.kind = m_kind;
        request.mode = m_mode;
        request.unitIdZq = m_mode == DispatchMode::OneUnit ? selectedUnit() : 0;
        // The event id counts only in repeat mode, and the unit only in one-unit mode. Both are 0
        // otherwise.
        request.eventId = m_mode == DispatchMode::Repeat ? selectedEvent() : 0;
        request.byMail = m_byMail;
        request.folder = m_folder;
        request.recipient = m_recipient;
        request.subject = edSubjectFile->text() + QStringLiteral(" - ") + edSubject->text();
        // The body is sent as a list of lines, split at each newline.
        request.body = memBody->toPlainText().split(QLatin1Char('\n'));
        if (RunDispatch(*module(), m_mail, request).ok && !m_byMail)
            lastExportFolder() = m_folder;
    }
    btnBack->setEnabled(true);
    btnNext->setEnabled(true);
    btnCancel->setEnabled(true);
    // setResult only sets the value exec will return. It does not close the dialog itself.
    setResult(QDialog::Accepted);
}

bool OpenExportWizard(QWidget *parent)
{
    // The modules are declared before the form, so the form is destroyed first and never holds
    // pointers to modules that are already gone.
    std::unique_ptr<TdtmArchZq> arch;
    std::unique_ptr<TdtmArch_ZNZq> zn;
    std::unique_ptr<TdtmPoczta> mail;
    std::unique_ptr<TfrmWizEksportZq> form;
    {
        // The hourglass covers only the building of the modules and the form, not the time the
        // wizard is open.
        CursorGuard hourglass;
        const ArchivePlace place = CurrentArchivePlace();
        const QString regon = CurrentWomRegon();
        arch = std::make_unique<TdtmArchZq>(mainDatabase(), place, regon);
        zn = std::make_unique<TdtmArch_ZNZq>(mainDatabase(), place, regon);
        mail = std::make_unique<TdtmPoczta>(mainDatabase());
        form = std::make_unique<TfrmWizEksportZq>(arch.get(), zn.get(), mail.get(), parent);
    }
    return form->exec() == QDialog::Accepted;
}

} // namespace pellar
