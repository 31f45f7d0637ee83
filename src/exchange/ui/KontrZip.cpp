/*
 * Checks a chosen archive file and shows what it contains, around a TdtmKontrZip module that holds
 * the log, the report list and the checks. When TfrmKontrZip is first shown it waits for a
 * zero-delay timer, then asks for a file. It has the module check that file and copies the
 * module's log into its text box. If the check lists reports, it opens TfrmSpraw on the same
 * module. TfrmSpraw reads the module's reports into a grid, shows the selected row's unit, kind
 * and remarks, and passes the row index and the typed stamp back to the module. Choosing a file,
 * choosing where to save and showing the contents window go through replaceable function members
 * rather than fixed dialogs.
 */
#include "exchange/ui/KontrZip.h"

#include "exchange/ExportDispatch.h"
#include "exchange/ListCells.h"
#include "exchange/dmKontrZip.h"
#include "platform/base/CursorGuard.h"
#include "platform/base/ui/FileDialogs.h"
#include "platform/base/ui/GridColumns.h"
#include "platform/data/Database.h"
#include "shell/AppConfig.h"
#include "shell/ui/HelpWindow.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pellar {

// ---- contents window ----

TfrmSpraw::TfrmSpraw(TdtmKontrZip &module, QWidget *parent) : QDialog(parent), m_module(module)
{
    setWindowTitle(QStringLiteral("Zawartość pliku ZIP"));
    // The title bar shows a title but no close or system-menu button, so the window is normally
    // left through "Zamknij", which accepts it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    grid = new QTableWidget(this);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    // Each pair is a field name and its heading. An empty field name marks the column that shows
    // the report's nazwaFull instead of a field value formatted by ListCellText.
    const QList<std::pair<QString, QString>> columns = {
        {"ROK", "Rok"},      {"OKRES", "Kw."},          {"", "Sprawozdanie"}, {"WERSJA", "Wersja"},
        {"DAT_SKW", "Data"}, {"DATAZAK", "Data zatw."}, {"COUNTB", "Błędy"},  {"COUNTO", "Ostrz."}};
    // The widths are matched to the columns by index, eight of each. A column added to the list
    // above needs its width here too, or it keeps the default width.
    const QList<int> widths = {40, 30, 263, 50, 85, 85, 45, 50};
    grid->setColumnCount(int(columns.size()));
    QStringList titles;
    for (const auto &c : columns)
        titles << c.second;
    grid->setHorizontalHeaderLabels(titles);
    const auto &reports = m_module.reports();
    // The grid is filled once, in the constructor. Later changes to the module's report list do
    // not reach it.
    grid->setRowCount(int(reports.size()));
    for (int r = 0; r < reports.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
            grid->setItem(r, c,
                          new QTableWidgetItem(
                              columns[c].first.isEmpty()
                                  ? reports[r].nazwaFull
                                  : ListCellText(columns[c].first, reports[r].value(columns[c].first))));
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths[c]);
    // The headings in the screen's font, whole ("Kw.", "Wersja", "Błędy").
    FitColumnsToHeadings(grid);
    grid->setMinimumWidth(680);
    layout->addWidget(grid, 1);

    auto *unitRow = new QHBoxLayout;
    unitRow->addWidget(new QLabel(QStringLiteral("Zq"), this));
    edUnit = new QLineEdit(this);
    edUnit->setReadOnly(true);
    unitRow->addWidget(edUnit, 1);
    lblKind = new QLabel(this);
    unitRow->addWidget(lblKind);
    layout->addLayout(unitRow);
    auto *kindRow = new QHBoxLayout;
    kindRow->addWidget(new QLabel(QStringLiteral("dla sprawozdania: "), this));
    lblKind2 = new QLabel(this);
    QFont bold = lblKind2->font();
    bold.setBold(true);
    lblKind2->setFont(bold);
    kindRow->addWidget(lblKind2, 1);
    layout->addLayout(kindRow);
    layout->addWidget(new QLabel(QStringLiteral("Uwagi:"), this));
    memRemarks = new QPlainTextEdit(this);
    memRemarks->setReadOnly(true);
    memRemarks->setMaximumHeight(60);
    layout->addWidget(memRemarks);
    auto *stampRow = new QHBoxLayout;
    stampRow->addWidget(new QLabel(QStringLiteral("Dokładnie przepisz z wydruku  znacznik"), this));
    edStamp = new QLineEdit(this);
    stampRow->addWidget(edStamp, 1);
    stampRow->addWidget(
        new QLabel(QStringLiteral("a następnie wciśnij przycisk \"Sprawdź znacznik\"."), this));
    layout->addLayout(stampRow);
    auto *buttons = new QHBoxLayout;
    btnTestZn = new QPushButton(QStringLiteral("Sprawdź znacznik"), this);
    btnWhatToDo = new QPushButton(
        QStringLiteral("Co zrobić,\r\ngdy znaczniki się nie zgadzają").remove(QLatin1Char('\r')), this);
    auto *btnClose = new QPushButton(QStringLiteral("&Zamknij"), this);
    buttons->addWidget(btnTestZn);
    buttons->addWidget(btnWhatToDo);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnTestZn, &QPushButton::clicked, this, &TfrmSpraw::btnTestZnClick);
    connect(btnWhatToDo, &QPushButton::clicked, this, &TfrmSpraw::BitBtn2Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(grid, &QTableWidget::itemSelectionChanged, this, &TfrmSpraw::currentChanged);
    connect(grid, &QTableWidget::cellClicked, this, &TfrmSpraw::currentChanged);
    // The signals are connected before row 0 is selected, so this selection already fills the
    // fields below.
    if (!reports.isEmpty())
        grid->selectRow(0);
    // The direct call repeats the fill for row 0. With no reports, currentRow is -1 and
    // currentChanged returns at its range check, so the fields stay blank.
    currentChanged();
}

void TfrmSpraw::currentChanged()
{
    const int row = grid->currentRow();
    const auto &reports = m_module.reports();
    // currentRow is -1 when nothing is selected. The upper bound guards against a row beyond the
    // module's list.
    if (row < 0 || row >= reports.size())
        return;
    const ArchiveReport &r = reports[row];
    edUnit->setText(m_module.unitName(r.value(QStringLiteral("ID_Zq"))));
    lblKind->setText(r.nazwaS);
    lblKind2->setText(r.nazwaS);
    memRemarks->setPlainText(r.text(QStringLiteral("UWAGI")));
    // A stamp typed for one row is kept only when it equals the newly selected row's STAMP.
    // Otherwise every move to another row empties the field, so a stamp is not checked against the
    // wrong report.
    if (edStamp->text() != r.text(QStringLiteral("STAMP")))
        edStamp->clear();
}

void TfrmSpraw::btnTestZnClick()
{
    // The row index goes to the module as is, including -1 when no row is current. The module's
    // CheckStamp decides what happens then.
    m_module.CheckStamp(grid->currentRow(), edStamp->text());
}

void TfrmSpraw::BitBtn2Click()
{
    // The program's own help window: a computer without a desktop opener for HTML files shows
    // it as well.
    ShowHelpTopic(QStringLiteral("KorZq"), false);
}

// ---- check window ----

TfrmKontrZip::TfrmKontrZip(TdtmKontrZip &module, QWidget *parent) : QDialog(parent), m_module(module)
{
    setWindowTitle(QStringLiteral("Kontrola zawartości pliku zip"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Unlike the contents window, this one keeps its close button, and its size is set here rather
    // than taken from a grid's width.
    resize(700, 520);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Kontrola pliku"), this));
    lblPath = new QLabel(this);
    QFont bold = lblPath->font();
    bold.setBold(true);
    lblPath->setFont(bold);
    layout->addWidget(lblPath);
    memLog = new QPlainTextEdit(this);
    memLog->setReadOnly(true);
    memLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memLog, 1);
    auto *buttons = new QHBoxLayout;
    auto *btnHelp = new QPushButton(QStringLiteral("Pomoc"), this);
    btnOther = new QPushButton(QStringLiteral("Inny plik ZIP"), this);
    btnSave = new QPushButton(QStringLiteral("Zapisz"), this);
    btnSave->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("&Zamknij"), this);
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    buttons->addWidget(btnOther);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    connect(btnHelp, &QPushButton::clicked, this,
            [] { ShowHelpTopic(QStringLiteral("4.2.5.2 Kontrola pliku Zip"), true); });
    connect(btnOther, &QPushButton::clicked, this, &TfrmKontrZip::BitBtn2Click);
    connect(btnSave, &QPushButton::clicked, this, &TfrmKontrZip::BitBtn3Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    // The bracketed patterns match "zip" in any mix of letter case, including on case-sensitive
    // file systems. Cancelling returns an empty string, which startCheck treats as "no file
    // chosen".
    chooseFile = [this] {
        QFileDialog dialog(this, QStringLiteral("Skompresowany plik z danymi"));
        dialog.setNameFilters(
            {QStringLiteral("Pliki ZIP (*.[zZ][iI][pP])"), QStringLiteral("Inne pliki archiwum (*.[zZ]*)")});
        dialog.setDefaultSuffix(QStringLiteral("zip"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        ShowFileDatesWhole(dialog);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // The proposed name is preselected in the dialog. An empty result means the save was
    // cancelled, and BitBtn3Click then does nothing.
    chooseSaveFile = [this](const QString &proposed) {
        QFileDialog dialog(this, QStringLiteral("Zapisz Log"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilter(QStringLiteral("Text (*.txt)"));
        dialog.setDefaultSuffix(QStringLiteral("txt"));
        dialog.selectFile(proposed);
        ShowFileDatesWhole(dialog);
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    // By default the contents window runs modally, so startCheck waits here until the operator
    // closes it.
    showContents = [](TfrmSpraw &contents) { contents.exec(); };
}

void TfrmKontrZip::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The file dialog comes once at opening, not at every reactivation.
    if (!m_started)
        QTimer::singleShot(0, this, &TfrmKontrZip::startFirstCheck);
}

void TfrmKontrZip::startFirstCheck()
{
    // A second guard, because several showEvents can each queue a timer before the first one runs.
    if (m_started)
        return;
    m_started = true;
    startCheck(true);
}

void TfrmKontrZip::BitBtn2Click()
{
    startCheck(false);
}

void TfrmKontrZip::startCheck(bool first)
{
    // Only a check started with "Inny plik ZIP" first logs the switch to another file. The opening
    // check starts straight with logStart.
    if (!first)
        m_module.logAnotherFile();
    m_module.logStart();
    btnSave->setEnabled(false);
    // The log is refreshed before the file dialog opens, so the start entry is already visible
    // behind it.
    refreshLog();
    const QString path = chooseFile ? chooseFile() : QString();
    if (path.isEmpty()) {
        lblPath->setText(kNoFileChosen);
        m_module.logNoFile();
        refreshLog();
        return;
    }
    lblPath->setText(QDir::toNativeSeparators(path));
    if (first)
        m_remembered = path;
    bool listed = false;
    {
        // The hourglass lasts only while CheckFile runs. Its scope ends before the log refresh and
        // before any dialog.
        CursorGuard hourglass;
        listed = m_module.CheckFile(path);
    }
    btnSave->setEnabled(m_module.saveEnabled());
    refreshLog();
    // When the check lists nothing, the log ends at the check's own entries and logEnd is not
    // written.
    if (!listed)
        return;
    {
        // The contents window is built under the hourglass because its constructor fills the whole
        // grid. It is destroyed when this block ends, before logEnd is written, so it never
        // outlives the step that shows it.
        std::unique_ptr<TfrmSpraw> contents;
        {
            CursorGuard hourglass;
            contents = std::make_unique<TfrmSpraw>(m_module, this);
        }
        if (showContents)
            showContents(*contents);
    }
    m_module.logEnd();
    refreshLog();
}

void TfrmKontrZip::BitBtn3Click()
{
    // Without a chooseSaveFile function, the path is empty and nothing is saved.
    const QString path =
        chooseSaveFile ? chooseSaveFile(TdtmKontrZip::ProposedLogName(m_remembered)) : QString();
    if (path.isEmpty())
        return;
    if (m_module.SaveLog(path))
        btnSave->setEnabled(false);
}

void TfrmKontrZip::refreshLog()
{
    // The whole text is replaced from the module's log each time, one line per entry.
    memLog->setPlainText(m_module.log().join(QLatin1Char('\n')));
    // Scrolling to the maximum keeps the newest entry in view.
    memLog->verticalScrollBar()->setValue(memLog->verticalScrollBar()->maximum());
}

bool OpenArchiveCheck(QWidget *parent)
{
    const ArchivePlace place = CurrentArchivePlace();
    // The module lives on this stack frame and the form holds a reference to it, so it has to
    // outlive the form. Declaring it first ensures that.
    TdtmKontrZip module(mainDatabase(), appConfig().PathTemp, place.wk, place.pk, place.gk);
    TfrmKontrZip form(module, parent);
    // "Zamknij" accepts, so closing through it returns true. Escape or the title-bar close rejects
    // and returns false.
    return form.exec() == QDialog::Accepted;
}

} // namespace pellar
