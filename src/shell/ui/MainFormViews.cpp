// What the main window shows of the current period: selectors, units, reports, address data.

#include "shell/ui/MainForm.h"

#include "platform/base/Dialogs.h"
#include "platform/base/ui/GridColumns.h"
#include "platform/data/MemTableModel.h"
#include "shell/ReportList.h"
#include "shell/dmMainZq.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>

namespace pellar {

namespace {
// Formats a date or date-time value as yyyy-MM-dd, keeping only the date part of a date-time. A
// null value, an invalid date or any year up to 1900 gives an empty string.
QString dateOnly(const QVariant &value)
{
    if (value.isNull())
        return {};
    const QDate date = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
    return date.isValid() && date.year() > 1900 ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Text of a field in MemMain's current row. An inactive or empty table gives an empty string.
QString memMainText(const char *field)
{
    MemTable &m = dtmMainZq().MemMain();
    if (!m.isActive() || m.isEmpty())
        return {};
    return m.fieldByName(QLatin1String(field)).asString();
}

// Keeps a grid's highlighted row on its table's cursor.
void followCursor(QTableView *grid, MemTableModel *model)
{
    // Model to grid: rows outside the model are ignored. The selection model's signals are blocked
    // while the grid moves, so the second connection does not hand the row back to the model. The
    // grid scrolls to the row even when it was already current.
    QObject::connect(model, &MemTableModel::currentRowChanged, grid, [grid, model](int row) {
        if (row < 0 || row >= model->rowCount())
            return;
        const QModelIndex index = model->index(row, 0);
        if (grid->currentIndex().row() != row) {
            QSignalBlocker block(grid->selectionModel());
            grid->setCurrentIndex(index);
            grid->selectRow(row);
        }
        grid->scrollTo(index);
    });
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [model](const QModelIndex &current) {
                         // Grid to model: the model moves only when its row differs, so the two
                         // connections do not call each other in a loop.
                         if (current.isValid() && model->currentRow() != current.row())
                             model->setCurrentRow(current.row());
                     });
}
// The width that shows whole every word the report list's column can hold ("Zatwierdzone",
// "Pierwotne", "Nie wysłane"), at whatever size the screen's font is; 0 for other columns.
int widestWordWidth(const QTableView *grid, const QString &field)
{
    // A sample date passed to the text functions, so that the wordings that depend on a date are
    // measured too.
    const QDate late(2100, 1, 1);
    QStringList words;
    if (field == QLatin1String("StatusSpraw"))
        words = {reportStatusText(-1, {}), reportStatusText(0, {}), reportStatusText(0, late)};
    else if (field == QLatin1String("WersjaSl"))
        words = {reportVersionText(0), reportVersionText(99)};
    else if (field == QLatin1String("Wysylka"))
        words = {reportDispatchText(QStringLiteral("1"), {}), reportDispatchText(QStringLiteral("0"), {}),
                 reportDispatchText(QStringLiteral("1"), late.startOfDay())};
    // Measured as the view measures a cell, by its own text layout with the margins: a screen
    // font's fractional widths round up there, where the font's whole-pixel advance falls short.
    QStyleOptionViewItem option;
    option.initFrom(grid);
    option.font = grid->font();
    option.fontMetrics = grid->fontMetrics();
    option.features = QStyleOptionViewItem::HasDisplay;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    int widest = 0;
    // Each word is measured as a display-only cell, and the widest one is kept.
    for (const QString &word : std::as_const(words)) {
        option.text = word;
        widest = std::max(widest, grid->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), grid).width());
    }
    // And the grid line.
    return widest == 0 ? 0 : widest + 1;
}

} // namespace

// Builds the units model and two models over the same report table, one with the dispatch columns.
// Each report grid takes one of them by its "dispatchColumns" property. It then connects the
// period module and the selectors. m_dataBound is set at the end, so every sync method called
// earlier returns without doing anything.
void TMainForm::bindData()
{
    CurrentPeriod &period = dtmMainZq().period();

    auto *units = new MemTableModel(&period.rxqrZqObs(), this);
    units->setColumns({{QStringLiteral("NAZWA"), QStringLiteral("Nazwa jednostki"), true, {}},
                       {QStringLiteral("REGONPelny"), QStringLiteral("REGON"), true, {}},
                       {QStringLiteral("ID_Zq"), QStringLiteral("Identyfikator"), true,
                        [](const QVariant &v) { return v.isNull() ? QString() : QString::number(v.toInt()); }},
                       {QStringLiteral("TYP_Zq"), QStringLiteral("TYP"), true, {}}});
    m_unitsGrid->setModel(units);
    m_unitsModel = units;
    m_unitsGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_unitsGrid->setColumnWidth(1, 140);
    followCursor(m_unitsGrid, m_unitsModel);
    // A double-click on a unit switches to the reports tab.
    connect(m_unitsGrid, &QTableView::doubleClicked, this,
            [this] { m_pgMain->setCurrentIndex(tabIndex(QStringLiteral("Sprawozdania"))); });

    MemTable &reports = period.reportList().table();
    const auto dates = [](const QVariant &v) { return dateOnly(v); };
    const auto count = [](const QVariant &v) { return v.isNull() ? QString() : QString::number(v.toInt()); };
    auto *reportModel = new MemTableModel(&reports, this);
    reportModel->setColumns({{QStringLiteral("PelnaNazwa"), QStringLiteral("Wykaz aktualnych sprawozdań"), true, {}},
                             {QStringLiteral("WersjaSl"), QStringLiteral("Wersja"), true, {}},
                             {QStringLiteral("DAT_SKW"), QStringLiteral("Data"), true, dates},
                             {QStringLiteral("DataWysl"), QStringLiteral("Data wysł."), true, dates},
                             {QStringLiteral("StatusSpraw"), QStringLiteral("Stan"), true, {}},
                             {QStringLiteral("CountB"), QStringLiteral("Błędy"), true, count},
                             {QStringLiteral("CountI"), QStringLiteral("Kryt."), true, count},
                             {QStringLiteral("CountO"), QStringLiteral("Ostrz."), true, count},
                             {QStringLiteral("bUwaga"), QStringLiteral("U."), true, {}},
                             {QStringLiteral("bDoPopr"), QStringLiteral("Do popr."), true, {}}});
    auto *dispatchModel = new MemTableModel(&reports, this);
    dispatchModel->setColumns({{QStringLiteral("PelnaNazwa"), QStringLiteral("Wykaz aktualnych sprawozdań"), true, {}},
                               {QStringLiteral("WersjaSl"), QStringLiteral("Wersja"), true, {}},
                               {QStringLiteral("DataWysl"), QStringLiteral("Data wysł."), true, dates},
                               {QStringLiteral("CountB"), QStringLiteral("Błędy"), true, count},
                               {QStringLiteral("CountI"), QStringLiteral("Kryt."), true, count},
                               {QStringLiteral("CountO"), QStringLiteral("Ostrz."), true, count},
                               {QStringLiteral("bUwaga"), QStringLiteral("U."), true, {}},
                               {QStringLiteral("bDoPopr"), QStringLiteral("Do popr."), true, {}},
                               {QStringLiteral("Wysylka"), QStringLiteral("Wysyłka"), true, {}}});
    for (int i = 0; i < m_reportGrids.size(); ++i) {
        QTableView *grid = m_reportGrids[i];
        const bool dispatch = grid->property("dispatchColumns").toBool();
        MemTableModel *model = dispatch ? dispatchModel : reportModel;
        grid->setModel(model);
        grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        // Every column after the stretched first one gets at least 96 px for columns 1 to 3 and 62
        // px after them, or its widest status word when that is wider. For example, StatusSpraw in
        // column 4 gets the larger of 62 and its widest word.
        for (int c = 1; c < model->columnCount(); ++c)
            grid->setColumnWidth(c,
                                 std::max(c <= 3 ? 96 : 62, widestWordWidth(grid, model->column(c).field)));
        FitColumnsToHeadings(grid);
        followCursor(grid, model);
        // Only the grids without dispatch columns open a report on double-click.
        if (!dispatch)
            connect(grid, &QTableView::doubleClicked, this, [this] { OpenSelectedReport(); });
    }
    m_reportModel = reportModel;
    m_dispatchModel = dispatchModel;
    // The notes follow the report cursor and are also refilled when the table is reset.
    connect(&reports, &MemTable::currentChanged, this, [this] { updateNotes(); });
    connect(&reports, &MemTable::reset, this, [this] { updateNotes(); });

    connect(&period, &CurrentPeriod::unitSelected, this, [this] { onUnitSelected(); });
    connect(&period, &CurrentPeriod::periodSwitched, this, [this] { onPeriodSwitched(); });
    connect(m_lcRok, &QComboBox::activated, this, [this](int index) { onYearChosen(index); });
    connect(m_lcOkres, &QComboBox::activated, this, [this](int index) { onPeriodChosen(index); });
    connect(m_unitSelector, &QComboBox::activated, this, [this](int index) { onUnitChosen(index); });
    connect(m_pgMain, &QTabWidget::currentChanged, this, [this](int index) { onTabChanged(index); });
    m_dataBound = true;
    syncPeriodSelectors();
    syncUnitViews();
}

void TMainForm::syncPeriodSelectors()
{
    if (!m_dataBound)
        return;
    // m_syncing stays set while the selectors and address fields are refilled, so the handlers
    // that check it ignore anything that happens meanwhile.
    m_syncing = true;
    CurrentPeriod &period = dtmMainZq().period();
    // Read through models, so that the lists' cursors stay where the period module keeps them.
    m_lcRok->clear();
    if (period.rxqrROK().isActive()) {
        // A temporary model over the years table: column 0 is shown as a number, and column 1
        // (ROK) is the item data that findData matches.
        MemTableModel years(&period.rxqrROK());
        years.addColumn(QStringLiteral("RokFull"));
        years.addColumn(QStringLiteral("ROK"));
        for (int row = 0; row < years.rowCount(); ++row)
            m_lcRok->addItem(QString::number(years.index(row, 0).data(Qt::EditRole).toInt()),
                             years.index(row, 1).data(Qt::EditRole).toString());
    }
    // The item whose data equals MemMain's ROK is selected. No match gives index -1, which leaves
    // the combo with no selection.
    m_lcRok->setCurrentIndex(m_lcRok->findData(memMainText("ROK")));
    m_lcOkres->clear();
    if (period.rxqrOkresD().isActive()) {
        MemTableModel periods(&period.rxqrOkresD());
        periods.addColumn(QStringLiteral("OkresTekst"));
        periods.addColumn(QStringLiteral("OPZAM"));
        for (int row = 0; row < periods.rowCount(); ++row)
            m_lcOkres->addItem(periods.index(row, 0).data(Qt::EditRole).toString(),
                               periods.index(row, 1).data(Qt::EditRole).toString());
    }
    m_lcOkres->setCurrentIndex(m_lcOkres->findData(memMainText("OkresOkres2")));
    m_edWojewodztwo->setText(memMainText("Wojewodztwo"));
    m_edPowiat->setText(memMainText("Powiat"));
    m_edGmina->setText(memMainText("Gmina"));
    m_edTypGminy->setText(memMainText("TblTypNgmL"));
    m_syncing = false;
}

// Refills the unit selector with names and IDs from the units model. The item with MemMain's ID_Zq
// is selected, and a null ID selects none. The grid's selection is then set to the model's current
// row.
void TMainForm::syncUnitViews()
{
    if (!m_dataBound)
        return;
    m_syncing = true;
    m_unitSelector->clear();
    const int nameColumn = m_unitsModel->columnOfField(QStringLiteral("NAZWA"));
    const int idColumn = m_unitsModel->columnOfField(QStringLiteral("ID_Zq"));
    for (int row = 0; row < m_unitsModel->rowCount(); ++row)
        m_unitSelector->addItem(m_unitsModel->index(row, nameColumn).data().toString(),
                                m_unitsModel->index(row, idColumn).data(Qt::EditRole));
    const QVariant current = dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).value();
    m_unitSelector->setCurrentIndex(current.isNull() ? -1 : m_unitSelector->findData(current));
    const int row = m_unitsModel->currentRow();
    if (row >= 0)
        m_unitsGrid->selectRow(row);
    m_syncing = false;
}

// Returns the first row whose TYP_Zq passes the test, or -1 for an empty list or no match.
int TMainForm::unitRowWhere(const std::function<bool(const QString &kind)> &test) const
{
    const int kindColumn = m_unitsModel->columnOfField(QStringLiteral("TYP_Zq"));
    for (int row = 0; row < m_unitsModel->rowCount(); ++row)
        if (test(m_unitsModel->index(row, kindColumn).data(Qt::EditRole).toString()))
            return row;
    return -1;
}

void TMainForm::onYearChosen(int index)
{
    // Ignored while syncing, and for index -1.
    if (m_syncing || index < 0)
        return;
    dtmMainZq().period().SelectYear(m_lcRok->itemData(index).toString());
    lcRokClick(PeriodSelector::Year);
}

void TMainForm::onPeriodChosen(int index)
{
    if (m_syncing || index < 0)
        return;
    // The period is switched only when SelectPeriod accepts the choice. A chosen year is always
    // switched.
    if (dtmMainZq().period().SelectPeriod(m_lcOkres->itemData(index).toString()))
        lcRokClick(PeriodSelector::Period);
}

void TMainForm::lcRokClick(PeriodSelector sender)
{
    // After the switch, both the selectors and the unit views are refilled from the new period.
    dtmMainZq().period().SwitchPeriod(sender);
    syncPeriodSelectors();
    syncUnitViews();
}

void TMainForm::onUnitChosen(int index)
{
    if (m_syncing || index < 0)
        return;
    // This holds the ID_Zq column. Moving the model's row moves the grid through followCursor;
    // when nothing matches, nothing moves.
    const int row = m_unitsModel->columnOfField(QStringLiteral("ID_Zq"));
    for (int r = 0; r < m_unitsModel->rowCount(); ++r)
        if (m_unitsModel->index(r, row).data(Qt::EditRole) == m_unitSelector->itemData(index)) {
            m_unitsModel->setCurrentRow(r);
            return;
        }
}

void TMainForm::onUnitSelected()
{
    if (!m_dataBound)
        return;
    CurrentPeriod &period = dtmMainZq().period();
    // The report list is opened if needed, and set to the tab named by the current tab's caption
    // without its '&' mnemonic. The views are then resynced and the rights computed for the new
    // unit.
    if (!period.reportList().isOpen())
        period.OpenReportList();
    period.SetReportTab(reportTabFromCaption(m_pgMain->tabText(m_pgMain->currentIndex()).remove(QLatin1Char('&'))));
    syncUnitViews();
    syncPeriodSelectors();
    RefreshRights();
}

void TMainForm::onPeriodSwitched()
{
    // A new period starts from all buttons disabled before the rights are computed again.
    DisableFunctionButtons();
    RefreshRights();
}

void TMainForm::ReopenPeriodViews()
{
    if (!mainDataModuleExists())
        return;
    CurrentPeriod &period = dtmMainZq().period();
    if (!period.reportList().isOpen())
        period.OpenReportList();
    // The report list is opened first if needed, then the period views are reread and every widget
    // that shows them is refilled.
    period.ReopenPeriodViews();
    syncPeriodSelectors();
    syncUnitViews();
    updateNotes();
}

void TMainForm::onTabChanged(int index)
{
    if (!m_dataBound || index < 0)
        return;
    CurrentPeriod &period = dtmMainZq().period();
    const QString caption = m_pgMain->tabText(index).remove(QLatin1Char('&'));
    // The report list is refreshed for the new tab only when it is open. The management tab is
    // also reloaded each time it is shown.
    if (period.reportList().isOpen()) {
        period.SetReportTab(reportTabFromCaption(caption));
        period.reportList().refresh(mainDatabase());
    }
    if (caption == QStringLiteral("Zarządzanie"))
        syncManagementTab();
    updateNotes();
}

void TMainForm::syncManagementTab()
{
    TdtmMainZq &dm = dtmMainZq();
    dm.ReloadParams();
    dm.ReloadWomDop();
    MemTable &address = dm.rxqrWomDop();
    const bool has = address.isActive() && !address.isEmpty();
    // Each address widget shows the column named by its key in m_addressFields. An inactive or
    // empty address table clears them all.
    for (auto it = m_addressFields.begin(); it != m_addressFields.end(); ++it)
        it.value()->setText(has ? address.fieldByName(it.key()).asString() : QString());
    m_addressNote->setPlainText(has ? address.fieldByName(QStringLiteral("UWAGI")).asString() : QString());
}

void TMainForm::updateNotes()
{
    if (!m_dataBound)
        return;
    MemTable &reports = dtmMainZq().period().reportList().table();
    // The Uwagi of the current report, or an empty string when there is none. Every notes editor
    // shows the same text.
    const QString note = reports.isActive() && !reports.isEmpty() && !reports.eof()
                             ? reports.fieldByName(QStringLiteral("Uwagi")).asString()
                             : QString();
    for (QPlainTextEdit *edit : m_notes)
        edit->setPlainText(note);
}

void TMainForm::SearchByName(const QString &text)
{
    const int column = m_unitsModel->columnOfField(QStringLiteral("NAZWA"));
    try {
        for (int row = 0; row < m_unitsModel->rowCount(); ++row) {
            // An empty text selects the first row. Otherwise the first row whose name starts with
            // the text, ignoring case, is selected, and no match leaves the cursor where it was.
            if (text.isEmpty() ||
                m_unitsModel->index(row, column).data(Qt::EditRole).toString().startsWith(text, Qt::CaseInsensitive)) {
                m_unitsModel->setCurrentRow(row);
                return;
            }
        }
    } catch (const std::exception &) {
        showError(QStringLiteral("Błąd wyszukiwania. Spróbuj ponownie! "), QStringLiteral("main.searchFailed"));
    }
}

void TMainForm::SearchById(const QString &text)
{
    const int column = m_unitsModel->columnOfField(QStringLiteral("ID_Zq"));
    try {
        for (int row = 0; row < m_unitsModel->rowCount(); ++row) {
            // The prefix is case-sensitive and compared with the ID as text: for example, "12"
            // selects whichever of 12 or 125 comes first in the list.
            if (text.isEmpty() || m_unitsModel->index(row, column).data(Qt::EditRole).toString().startsWith(text)) {
                m_unitsModel->setCurrentRow(row);
                return;
            }
        }
    } catch (const std::exception &) {
        showError(QStringLiteral("Błąd wyszukiwania. Spróbuj ponownie! "), QStringLiteral("main.searchFailed"));
    }
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lblOperator && event->type() == QEvent::MouseButtonPress)
        OperatorLabelClick();
    else if (watched == m_grpBalanceCombined && event->type() == QEvent::MouseButtonDblClick)
        BalanceCombinedDoubleClick();
    else if ((watched == m_searchName || watched == m_searchId) && event->type() == QEvent::FocusOut)
        static_cast<QLineEdit *>(watched)->clear();
    // The event always goes on to the base class, so the clicks and focus changes acted on above
    // still reach their widgets.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace pellar
