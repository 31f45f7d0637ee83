/*
 * A dialog for picking two reporting periods from two identical lists and printing their income
 * ("D") or expenditure ("W") comparison. Each list's current row is written straight into the
 * shared TPorownajOkresyZq object, and that object's Compare does the comparison. The dialog
 * supplies only the kind, the templates folder and the function that shows the prepared report.
 * That function is a process-wide hook set by SetShowReport, and the preview is used when the hook
 * is empty. OpenPeriodComparison holds the income and expenditure store for the dialog's whole
 * modal run and opens and closes the data around it.
 */
#include "forms/budget/ui/PorownajOkresyZqFrm.h"

#include "core/dmSprawZq_DW.h"
#include "platform/base/CursorGuard.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pellar {

namespace {

// A function-local static, so one hook exists per process. It stays empty until SetShowReport
// fills it, and an empty hook makes compare fall back to the preview.
TPorownajOkresyZq::ShowReport &showHook()
{
    static TPorownajOkresyZq::ShowReport hook;
    return hook;
}

const QString kCaption = QStringLiteral("Zestawienie analityczno-porównawcze");

} // namespace

void TPorownajOkresyZqFrm::SetShowReport(TPorownajOkresyZq::ShowReport show)
{
    // Passing an empty function brings the default preview back.
    showHook() = std::move(show);
}

TPorownajOkresyZqFrm::TPorownajOkresyZqFrm(TPorownajOkresyZq &data, const QString &templatesFolder, QWidget *parent)
    : QDialog(parent), m_data(data), m_templates(templatesFolder)
{
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    resize(396, 480);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Wybierz okresy sprawozdawcze do porównania:"), this));
    auto *lists = new QHBoxLayout;
    m_left = makeList();
    m_right = makeList();
    lists->addWidget(m_left);
    lists->addWidget(m_right);
    layout->addLayout(lists, 1);
    auto *buttons = new QHBoxLayout;
    m_income = new QPushButton(QStringLiteral("&Dochody"), this);
    m_expenditure = new QPushButton(QStringLiteral("&Wydatki"), this);
    auto *close = new QPushButton(QStringLiteral("&Zamknij"), this);
    m_income->setDefault(true);
    m_expenditure->setDefault(true);
    buttons->addWidget(m_income);
    buttons->addWidget(m_expenditure);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_income, &QPushButton::clicked, this, [this] { compare(QStringLiteral("D")); });
    connect(m_expenditure, &QPushButton::clicked, this, [this] { compare(QStringLiteral("W")); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Both lists get the same rows in the same order, so a row number in either list indexes
    // Periods(). That row number is what SetLeftIndex and SetRightIndex receive.
    const auto &periods = m_data.Periods();
    for (QTableWidget *list : {m_left, m_right}) {
        list->setRowCount(int(periods.size()));
        for (int i = 0; i < periods.size(); ++i) {
            list->setItem(i, 0, new QTableWidgetItem(periods[i].RokFull()));
            list->setItem(i, 1, new QTableWidgetItem(periods[i].OkresTekst()));
        }
    }
    // A negative index means no period has been chosen yet, so no row is selected.
    if (m_data.LeftIndex() >= 0)
        m_left->selectRow(m_data.LeftIndex());
    if (m_data.RightIndex() >= 0)
        m_right->selectRow(m_data.RightIndex());
    // Only the new row of currentCellChanged is kept, so the data object always holds the row
    // under the cursor.
    connect(m_left, &QTableWidget::currentCellChanged, this, [this](int row) { m_data.SetLeftIndex(row); });
    connect(m_right, &QTableWidget::currentCellChanged, this, [this](int row) { m_data.SetRightIndex(row); });
    // Centres the dialog on the primary screen's available area. This step is skipped when there
    // is no primary screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QTableWidget *TPorownajOkresyZqFrm::makeList()
{
    // Two columns hold the year and the period text that the constructor fills. Rows are read-only
    // and are selected whole, one at a time.
    auto *list = new QTableWidget(0, 2, this);
    list->setHorizontalHeaderLabels({QStringLiteral("Rok"), QStringLiteral("Okres")});
    list->setColumnWidth(0, 48);
    list->setColumnWidth(1, 100);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    return list;
}

void TPorownajOkresyZqFrm::compare(const QString &kind)
{
    // The wait cursor stays up while Compare prepares the data. The default show function restores
    // it before the modal preview opens.
    CursorGuard hourglass;
    TPorownajOkresyZq::ShowReport show = showHook();
    if (!show) {
        // The lambda refers to this stack guard, so it may only run while compare is still
        // executing.
        show = [this, &hourglass](ReportEngine &engine, const QString &path) {
            hourglass.restore();
            return ReportPreviewDialog::showReport(engine, path, kCaption, this);
        };
    }
    m_data.Compare(kind, m_templates, show);
}

void OpenPeriodComparison(QWidget *parent)
{
    // The wait cursor covers acquiring the store and opening the data, and is restored just before
    // the modal run.
    CursorGuard hourglass;
    if (!AcquireStoreDW())
        return;
    // Releases the store on every return after a successful acquire, including a failed Open.
    struct Release
    {
        ~Release() { ReleaseStoreDW(); }
    } release;
    TPorownajOkresyZq data;
    if (!data.Open())
        return;
    // Report templates are taken from the configured PathFrm folder.
    TPorownajOkresyZqFrm window(data, appConfig().PathFrm, parent);
    hourglass.restore();
    window.exec();
    // Close runs only after the modal run, so it is reached only when Open succeeded.
    data.Close();
}

} // namespace pellar
