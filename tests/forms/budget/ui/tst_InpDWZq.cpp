// The income and expenditure forms as an operator uses them, on each back end: entering, saving,
// verifying with the jump from the error list into the grid, approving, correcting, choosing a
// version, deleting one of two, printing (also by paragraph) and the CSV export; the gates, the
// duplicate warning and the two mended faults.

#include "core/ReportFormFixture.h"
#include "support/Screenshot.h"

#include "core/ClassificationChecks.h"
#include "core/ui/Adresat.h"
#include "core/ui/InpGrid.h"
#include "core/ui/BledyZq.h"
#include "core/ui/ReportFormRegistry.h"
#include "forms/budget/ui/ExcelExportDialog.h"
#include "platform/base/ui/DocumentOpener.h"
#include "forms/budget/ui/InpDWZq.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "shell/UserRights.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace pellar;
using namespace pellar::test;

namespace {

struct Entry
{
    const char *dzial, *rozdzial, *par, *par4;
    qint64 r1; // grosze
};

struct KindCase
{
    const char *kind;
    QList<Entry> rows;
    const char *control; // of the chapter of the rows
    const char *csvText; // a text the CSV export must hold
};

const KindCase &caseOf(const QString &kind)
{
    static const KindCase income{
        "D", {{"756", "75615", "031", "0", 10010}, {"756", "75615", "032", "0", 20}}, "77001", "75615"};
    static const KindCase expenditure{
        "W", {{"801", "80101", "401", "0", 100010}, {"801", "80101", "411", "0", 20020}}, "89022", "80101"};
    return kind == QLatin1String("W") ? expenditure : income;
}

// Keys go where the window system sends them: to the focused widget.
void press(int key, const QString &text = {}, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QApplication::processEvents();
    QWidget *to = QApplication::focusWidget();
    ASSERT_TRUE(to);
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : to, &up);
    QApplication::processEvents();
}
void typeDigits(const QString &digits)
{
    for (const QChar c : digits)
        press(Qt::Key_0 + c.digitValue(), QString(c));
}
void clickCell(QTableView *grid, int row, int column)
{
    grid->scrollTo(grid->model()->index(row, column));
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QMouseEvent pressEvent(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &pressEvent);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
    QApplication::processEvents();
}

class BudgetFormTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        if (!m_database)
            return;
        printFromShippedTemplates();
        appConfig().ConfigFileName = m_dir.filePath(QStringLiteral("pellar.ini"));
        setCsvFileAsker([this](const QString &, const QString &) { return m_csvPath; });
        setErrorListViewer(&ShowErrorList);
        // Windows a test does not look at are closed as an operator would close them.
        m_closer.setInterval(20);
        QObject::connect(&m_closer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            if (auto *list = qobject_cast<TFrmBledyZq *>(modal)) {
                ++m_errorLists;
                if (m_onErrorList) {
                    auto f = std::move(m_onErrorList);
                    m_onErrorList = nullptr;
                    f(list);
                } else
                    list->reject();
            } else if (auto *preview = qobject_cast<ReportPreviewDialog *>(modal)) {
                ++m_previews;
                preview->reject();
            } else if (auto *addressee = qobject_cast<TfrmAdresat *>(modal)) {
                addressee->reject();
            } else if (auto *form = qobject_cast<TfrmInpDWZq *>(modal); form && m_onForm) {
                auto f = std::move(m_onForm);
                f(form);
            }
        });
        m_closer.start();
    }
    void TearDown() override
    {
        m_closer.stop();
        setCsvFileAsker({});
        setErrorListViewer({});
        ReportFormTest::TearDown();
    }

    std::unique_ptr<TfrmInpDWZq> openForm(const QString &kind)
    {
        openReport(kind);
        auto form = std::make_unique<TfrmInpDWZq>(kind, true, false);
        form->show();
        QApplication::processEvents();
        return form;
    }

    void enter(TfrmInpDWZq &form, const Entry &e)
    {
        // A new report starts with one blank row, typed into first.
        MemTable &t = rows(form);
        if (t.locate(QStringLiteral("DZIAL"), QVariant()))
            t.edit();
        else
            t.append();
        t.fieldByName(QStringLiteral("DZIAL")).setValue(e.dzial);
        t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(e.rozdzial);
        t.fieldByName(QStringLiteral("PAR")).setValue(e.par);
        t.fieldByName(QStringLiteral("PAR4")).setValue(e.par4);
        t.fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(e.r1));
        t.post();
    }
    // Types an amount into the grid cell of the row, as the grid's editor writes it.
    void typeAmount(TfrmInpDWZq &form, const char *par, const char *field, const QString &text)
    {
        MemTable &t = rows(form);
        ASSERT_TRUE(t.locate(QStringLiteral("PAR"), QString::fromLatin1(par)));
        MemTableModel *m = form.GridModel();
        const QModelIndex cell = m->index(m->currentRow(), m->columnOfField(QString::fromLatin1(field)));
        ASSERT_TRUE(m->setData(cell, text, Qt::EditRole)) << m->errorString().toStdString();
        t.post();
    }
    MemTable &rows(TfrmInpDWZq &form)
    {
        return form.Kind() == QLatin1String("W") ? form.store()->MemW2() : form.store()->MemD2();
    }
    QString table(const QString &kind)
    {
        return kind == QLatin1String("W") ? QStringLiteral("ZqW2") : QStringLiteral("ZqD2");
    }

    void runScenario(const QString &kind);

    // Rows of two chapters, the form showing them, the keys in its grid on the first row's first
    // amount.
    std::unique_ptr<TfrmInpDWZq> openWithRows(const QString &kind)
    {
        std::unique_ptr<TfrmInpDWZq> form = openForm(kind);
        const bool w = kind == QLatin1String("W");
        const QList<Entry> entries =
            w ? QList<Entry>{{"801", "80101", "401", "0", 4500000},
                             {"801", "80101", "411", "0", 100},
                             {"801", "80101", "430", "0", 200},
                             {"851", "85154", "421", "0", 300}}
              : QList<Entry>{{"756", "75615", "031", "0", 4500000},
                             {"756", "75615", "032", "0", 100},
                             {"756", "75616", "031", "0", 200},
                             {"801", "80101", "069", "0", 300}};
        for (const Entry &e : entries)
            enter(*form, e);
        rows(*form).first();
        form->Grid()->setFocus();
        QApplication::setActiveWindow(form.get());
        clickCell(form->Grid(), 0, form->GridModel()->columnOfField(QStringLiteral("R1")));
        clearMessages();
        return form;
    }
    QString fieldAt(TfrmInpDWZq &form) const
    {
        return form.GridModel()->column(form.Grid()->currentIndex().column()).field;
    }
    Money stored(const QString &kind, const char *par, const char *field)
    {
        return Money::fromGrosze(qRound64(
            scalar(QStringLiteral("SELECT %1 FROM %2 WHERE IDSPRAW=:ID AND PAR='%3'")
                       .arg(QString::fromLatin1(field), table(kind), QString::fromLatin1(par)),
                   headerId())
                .toDouble() *
            100));
    }

    QTemporaryDir m_dir;
    QString m_csvPath;
    QTimer m_closer;
    std::function<void(TFrmBledyZq *)> m_onErrorList;
    std::function<void(TfrmInpDWZq *)> m_onForm;
    int m_errorLists = 0;
    int m_previews = 0;
};

void BudgetFormTest::runScenario(const QString &kind)
{
    const KindCase &c = caseOf(kind);
    std::unique_ptr<TfrmInpDWZq> form = openForm(kind);
    const int id = headerId();

    // Entering: two rows of one chapter; the second amount typed into the grid.
    for (const Entry &e : c.rows)
        enter(*form, e);
    typeAmount(*form, c.rows[1].par, "R1", QStringLiteral("200,20"));
    EXPECT_TRUE(form->isModified());
    EXPECT_TRUE(form->windowTitle().endsWith(QLatin1String(" *")));
    rows(*form).first();
    form->RecomputeChapterSum();
    EXPECT_EQ(form->sumEdit(QStringLiteral("PAR"), false)->text(), QString::fromLatin1(c.control));
    const Money expected = Money::fromGrosze(c.rows[0].r1 + 20020);
    shoot(form.get(), QStringLiteral("form-") + kind);
    EXPECT_EQ(form->sumEdit(QStringLiteral("R1"), false)->text(), expected.format());

    // Saving writes the rows and the chapter's computed sums.
    ASSERT_TRUE(form->SaveData(false)) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form->windowTitle().endsWith(QLatin1String(" *")));
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDSPRAW=:ID AND STATUS='0'").arg(table(kind)),
               id)
            .toInt(),
        2);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT APAR FROM %1SUM WHERE IDSPRAW=:ID").arg(table(kind)), id).toString(),
        QString::fromLatin1(c.control));

    // Verifying: a negative plan is listed; the jump lands on its row and column.
    typeAmount(*form, c.rows[1].par, "R1", QStringLiteral("-5"));
    rows(*form).first();
    bool jumpEnabled = false;
    m_onErrorList = [&](TFrmBledyZq *list) {
        for (int r = 0; r < list->errorCount(); ++r) {
            list->setCurrentError(r);
            if (list->errorValue(QStringLiteral("POLE")).toString() == QLatin1String("R1") &&
                list->errorValue(QStringLiteral("PAR")).toString().startsWith(QLatin1String(c.rows[1].par)))
                break;
        }
        EXPECT_FALSE(list->BtnAnulujZatw()->isVisible());
        EXPECT_TRUE(list->PanelKlas()->isVisibleTo(list));
        jumpEnabled = list->BtnSkocz()->isEnabled();
        shoot(list, QStringLiteral("errors-") + kind);
        list->BtnSkocz()->click();
    };
    form->BtnWeryfikujClick();
    EXPECT_EQ(m_errorLists, 1);
    EXPECT_TRUE(jumpEnabled);
    EXPECT_EQ(rows(*form).fieldByName(QStringLiteral("PAR")).asString(), QString::fromLatin1(c.rows[1].par));
    EXPECT_EQ(form->GridModel()->column(form->Grid()->currentIndex().column()).field, QStringLiteral("R1"));

    // Correcting the amount: the report is clean.
    typeAmount(*form, c.rows[1].par, "R1", QStringLiteral("200,20"));
    clearMessages();
    form->BtnWeryfikujClick();
    EXPECT_TRUE(messages().contains(kDataCorrect)) << messages().join(QLatin1Char('|')).toStdString();

    // Approving: the wizard (answered by the fixture) closes the report; no printout.
    (*m_dialogs)->enqueue(Answer::No); // "Czy chcesz wydrukować sprawozdanie ?"
    form->BtnZakonczClick();
    EXPECT_FALSE(closingDate(id).isNull());
    EXPECT_EQ(form->BtnWeryfikuj()->text(), QStringLiteral("Błędy"));
    EXPECT_FALSE(form->GridModel()->flags(form->GridModel()->index(0, 4)) & Qt::ItemIsEditable);

    // A correction: a second version, open, marked "Korekta 1".
    (*m_dialogs)->enqueue(Answer::Yes);
    form->BtnKorClick();
    EXPECT_EQ(header().recordCount(), 2);
    EXPECT_TRUE(form->LblKor()->isVisibleTo(form.get()));
    EXPECT_EQ(form->LblKor()->text(), QStringLiteral("Korekta 1"));
    EXPECT_EQ(form->BtnWeryfikuj()->text(), QStringLiteral("Weryfikacja"));

    // The band: choosing the approved version shows it closed.
    auto choose = [&](int version) {
        form->BandWybS()->setChecked(true);
        QApplication::processEvents();
        MemTableModel *versions = qobject_cast<MemTableModel *>(form->GridWybS()->model());
        for (int r = 0; r < versions->rowCount(); ++r) {
            if (versions->index(r, 0).data(Qt::EditRole).toInt() == version)
                form->GridWybS()->setCurrentIndex(versions->index(r, 0));
        }
        form->BtnTakClick();
    };
    choose(0);
    EXPECT_FALSE(form->BandWybS()->isChecked());
    EXPECT_EQ(header().fieldByName(QStringLiteral("WERSJA")).asInteger(), 0);
    EXPECT_EQ(form->BtnWeryfikuj()->text(), QStringLiteral("Błędy"));
    EXPECT_EQ(rows(*form).recordCount(), 2);

    // Deleting one of two versions: the correction goes, the form stays on the other.
    choose(1);
    EXPECT_EQ(header().fieldByName(QStringLiteral("WERSJA")).asInteger(), 1);
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    form->btnUsunSprClick();
    EXPECT_TRUE(messages().contains(QStringLiteral("Czy usunąć aktualne sprawozdanie z bazy danych?")));
    EXPECT_TRUE(messages().contains(QStringLiteral("Sprawozdanie zostało usunięte")));
    EXPECT_EQ(header().recordCount(), 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->saveOnClose());

    // Printing, by paragraph too, and the CSV export.
    form->PrintReport(false);
    form->PrintByParagraph();
    EXPECT_EQ(m_previews, 2);
    m_csvPath = m_dir.filePath(kind + QStringLiteral(".csv"));
    form->PrintReport(true);
    QFile csv(m_csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QString::fromUtf8(csv.readAll()).contains(QLatin1String(c.csvText)));

    // The spreadsheet export writes the workbook the operator names and opens it.
    const QString workbook = m_dir.filePath(kind + QStringLiteral(".xlsx"));
    QString opened;
    SetExcelExportFileChooser([&](QWidget *, const QString &, const QString &) { return workbook; });
    setDocumentOpener([&](const QUrl &url) {
        opened = url.toLocalFile();
        return true;
    });
    ASSERT_TRUE(form->ExcelAction()->isEnabled());
    form->ExcelAction()->trigger();
    EXPECT_EQ(opened, workbook) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFileInfo(workbook).size() > 0);
    SetExcelExportFileChooser({});
    setDocumentOpener({});
    form->close();
}

TEST_P(BudgetFormTest, IncomeReportFromEntryToCsv)
{
    runScenario(QStringLiteral("D"));
}

TEST_P(BudgetFormTest, ExpenditureReportFromEntryToCsv)
{
    runScenario(QStringLiteral("W"));
}

// A figure still open in its cell goes into the workbook: the export takes the open cell first, as
// every other command does.
TEST_P(BudgetFormTest, TheSpreadsheetExportTakesTheOpenCellFirst)
{
    InstallBudgetForms();
    const KindCase &c = caseOf(QStringLiteral("W"));
    (*m_dialogs)->enqueue(Answer::Yes); // start the report
    const QString workbook = m_dir.filePath(QStringLiteral("W.xlsx"));
    SetExcelExportFileChooser([&](QWidget *, const QString &, const QString &) { return workbook; });
    setDocumentOpener([](const QUrl &) { return true; });
    m_onForm = [&](TfrmInpDWZq *form) {
        m_onForm = nullptr;
        for (const Entry &e : c.rows)
            enter(*form, e);
        auto *grid = form->findChild<TInpGrid *>();
        ASSERT_TRUE(grid);
        auto *model = qobject_cast<MemTableModel *>(grid->model());
        const QModelIndex r1 = model->index(0, model->columnOfField(QStringLiteral("R1")));
        grid->setCurrentIndex(r1);
        grid->QAbstractItemView::edit(r1);
        auto *cell = qobject_cast<QLineEdit *>(grid->indexWidget(r1));
        ASSERT_TRUE(cell);
        cell->setText(QStringLiteral("777,00"));
        form->ExcelAction()->trigger();
        EXPECT_FALSE(grid->indexWidget(r1)) << "the cell is taken";
        rows(*form).first();
        EXPECT_EQ(rows(*form).fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(77700));
        form->close();
    };
    ASSERT_TRUE(openReportForm(QStringLiteral("W"), false, 0));
    SetExcelExportFileChooser({});
    setDocumentOpener({});
}

TEST_P(BudgetFormTest, ComputedSumsAreShownAsTheFormOpens)
{
    InstallBudgetForms();
    for (const char *kind : {"D", "W"}) {
        SCOPED_TRACE(kind);
        const KindCase &c = caseOf(QString::fromLatin1(kind));
        (*m_dialogs)->enqueue(Answer::Yes); // start the report
        m_onForm = [&](TfrmInpDWZq *form) {
            m_onForm = nullptr;
            for (const Entry &e : c.rows)
                enter(*form, e);
            EXPECT_TRUE(form->SaveData(false)) << messages().join(QLatin1Char('|')).toStdString();
            form->close();
        };
        ASSERT_TRUE(openReportForm(QString::fromLatin1(kind), false, 0));
        // Rows stored without their computed sums (as an older program or an import leaves them).
        exec(QStringLiteral("DELETE FROM %1SUM").arg(table(QString::fromLatin1(kind))));
        // Opened again, before any move in the grid: the chapter's computed row is filled.
        QString control, sum;
        m_onForm = [&](TfrmInpDWZq *form) {
            m_onForm = nullptr;
            QApplication::processEvents();
            control = form->sumEdit(QStringLiteral("PAR"), false)->text();
            sum = form->sumEdit(QStringLiteral("R1"), false)->text();
            form->close();
        };
        ASSERT_TRUE(openReportForm(QString::fromLatin1(kind), false, 0));
        EXPECT_EQ(control, QString::fromLatin1(c.control));
        EXPECT_EQ(sum, Money::fromGrosze(c.rows[0].r1 + c.rows[1].r1).format());
    }
}

// The versions band names the year and the period as the main window does; its "&Tak" and the
// unit button's hint read as on every report form.
TEST_P(BudgetFormTest, VersionBandNamesTheYearAndThePeriod)
{
    setPeriod(QStringLiteral("2"));
    for (const char *kind : {"D", "W"}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TfrmInpDWZq> form = openForm(QString::fromLatin1(kind));
        form->BandWybS()->setChecked(true);
        QApplication::processEvents();
        auto *year = form->findChild<QLineEdit *>(QStringLiteral("EdRok"));
        auto *period = form->findChild<QLineEdit *>(QStringLiteral("EdOkres"));
        ASSERT_TRUE(year && period);
        EXPECT_EQ(year->text(), QStringLiteral("2024"));
        EXPECT_EQ(period->text(), QStringLiteral("II kwartał"));
        EXPECT_TRUE(period->isVisible());
        EXPECT_GE(period->width(), period->fontMetrics().horizontalAdvance(period->text()));
        auto *tak = form->findChild<QPushButton *>(QStringLiteral("BtnTak"));
        ASSERT_TRUE(tak);
        EXPECT_EQ(tak->text(), QStringLiteral("&Tak"));
        auto *info = form->findChild<QAbstractButton *>(QStringLiteral("BtnInfo"));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->toolTip(), QStringLiteral("Informacje o j.s.t."));
        form->BandWybS()->setChecked(false);
        form->close();
        m_opening.reset();
    }
}

TEST_P(BudgetFormTest, ExpenditureCarryOverOnlyInTheFourthQuarter)
{
    for (const char *okres : {"3", "4"}) {
        SCOPED_TRACE(okres);
        setPeriod(QString::fromLatin1(okres));
        std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("W"));
        const bool gated = QLatin1String(okres) == QLatin1String("3");
        EXPECT_EQ(form->gatedColumns().contains(QStringLiteral("R9")), gated);
        enter(*form, {"801", "80101", "401", "0", 100});
        MemTableModel *m = form->GridModel();
        EXPECT_EQ(bool(m->flags(m->index(0, m->columnOfField(QStringLiteral("R9")))) & Qt::ItemIsEditable),
                  !gated);
        EXPECT_EQ(form->sumEdit(QStringLiteral("R9"), false)->isVisibleTo(form.get()), !gated);
        form->close();
        m_opening.reset();
    }
}

TEST_P(BudgetFormTest, ShiftDelClearsACellAndAGatedColumnIsSkipped)
{
    setPeriod(QStringLiteral("3"));
    std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("W"));
    enter(*form, {"801", "80101", "401", "5", 100});
    enter(*form, {"801", "80101", "411", "0", 200});
    MemTable &t = rows(*form);
    MemTableModel *m = form->GridModel();
    auto shiftDel = [&](const char *field) {
        form->Grid()->setCurrentIndex(
            m->index(m->currentRow(), m->columnOfField(QString::fromLatin1(field))));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
        QCoreApplication::sendEvent(form->Grid(), &key);
        return t.fieldByName(QString::fromLatin1(field)).asString();
    };
    t.first();
    EXPECT_EQ(shiftDel("PAR4"), QStringLiteral("0"));
    EXPECT_EQ(shiftDel("R1"), QStringLiteral("0.00"));
    EXPECT_EQ(shiftDel("PAR"), QString());
    t.cancel();
    // The closed R9 set from outside gives way in the direction of travel, in its own row: what is
    // typed next never goes into a closed cell nor another row.
    t.first();
    form->Grid()->setCurrentIndex(m->index(0, m->columnOfField(QStringLiteral("R12"))));
    form->Grid()->setCurrentIndex(m->index(0, m->columnOfField(QStringLiteral("R9"))));
    QApplication::processEvents();
    EXPECT_EQ(form->Grid()->currentIndex().row(), 0);
    EXPECT_NE(form->Grid()->currentIndex().column(), m->columnOfField(QStringLiteral("R9")));
    EXPECT_TRUE(qobject_cast<TInpGrid *>(form->Grid())->columnOpen(form->Grid()->currentIndex().column()));
    form->close();
}

// Shift+Del on an amount: the computed sums of the chapter follow at once, the cursor still in the row.
TEST_P(BudgetFormTest, ShiftDelOfAnAmountRefreshesTheComputedSums)
{
    for (const char *kind : {"D", "W"}) {
        SCOPED_TRACE(kind);
        const KindCase &c = caseOf(QString::fromLatin1(kind));
        std::unique_ptr<TfrmInpDWZq> form = openForm(QString::fromLatin1(kind));
        for (const Entry &e : c.rows)
            enter(*form, e);
        MemTable &t = rows(*form);
        MemTableModel *m = form->GridModel();
        ASSERT_TRUE(t.locate(QStringLiteral("PAR"), QString::fromLatin1(c.rows[1].par)));
        form->RecomputeChapterSum();
        EXPECT_EQ(form->sumEdit(QStringLiteral("R1"), false)->text(),
                  Money::fromGrosze(c.rows[0].r1 + c.rows[1].r1).format());
        const int row = m->currentRow();
        form->Grid()->setCurrentIndex(m->index(row, m->columnOfField(QStringLiteral("R1"))));
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::ShiftModifier);
        QCoreApplication::sendEvent(form->Grid(), &key);
        EXPECT_EQ(form->Grid()->currentIndex().row(), row);
        EXPECT_EQ(form->sumEdit(QStringLiteral("R1"), false)->text(), Money::fromGrosze(c.rows[0].r1).format());
        form->close();
        m_opening.reset();
    }
}

// A message box as the window system shows one: the windows behind it are painted while it is up.
class PaintingBoxes : public DialogService
{
public:
    PaintingBoxes() { m_answers = setDialogService(std::unique_ptr<DialogService>(this)); }
    static void uninstall(PaintingBoxes *boxes)
    {
        std::unique_ptr<DialogService> answers = std::move(boxes->m_answers);
        setDialogService(std::move(answers)); // destroys the boxes
    }
    Answer show(const Message &message) override
    {
        QApplication::processEvents();
        return m_answers->show(message);
    }

private:
    std::unique_ptr<DialogService> m_answers;
};

// Whether the grid was last painted with the error marks up.
class PaintProbe : public QObject
{
public:
    bool marksUp = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            marksUp = dtmInpZq() && dtmInpZq()->errorsOpen();
        return false;
    }
};

// "!" pressed, then an approval of a report with errors: the button stays pressed and the cells
// with errors keep their colours.
TEST_P(BudgetFormTest, ErrorMarksStayAfterAnApprovalWithErrors)
{
    PaintingBoxes *boxes = new PaintingBoxes;
    struct Uninstall
    {
        PaintingBoxes *boxes;
        ~Uninstall() { PaintingBoxes::uninstall(boxes); }
    } uninstall{boxes};
    std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("W"));
    PaintProbe probe;
    form->Grid()->viewport()->installEventFilter(&probe);
    enter(*form, {"801", "80101", "401", "0", -500});
    form->BtnShowE()->setChecked(true);
    ASSERT_TRUE(dtmInpZq() && dtmInpZq()->errorsOpen());
    const QString dzial = QStringLiteral("801"), rozdzial = QStringLiteral("80101"), par = QStringLiteral("4010");
    auto marked = [&] {
        return HasFieldErrorFor(dzial, rozdzial, par, QStringLiteral("R1")) ||
               HasFieldErrorFor(dzial, rozdzial, QStringLiteral("401"), QStringLiteral("R1"));
    };
    ASSERT_TRUE(marked());
    (*m_dialogs)->enqueue(Answer::No); // "Czy chcesz wydrukować sprawozdanie ?"
    form->BtnZakonczClick();
    ASSERT_FALSE(closingDate(headerId()).isNull()) << messages().join(QLatin1Char('|')).toStdString();
    QApplication::processEvents();
    EXPECT_TRUE(form->BtnShowE()->isChecked());
    EXPECT_TRUE(dtmInpZq()->errorsOpen());
    EXPECT_TRUE(marked());
    EXPECT_TRUE(probe.marksUp) << "the grid shows the marks";
    form->Grid()->viewport()->removeEventFilter(&probe);
    form->close();
}

// Another workstation saved the report since this form read it, and something was typed here: one
// click on "!" asks the one question to read it anew, once; answered "Nie", the form keeps what was
// typed, the button up, and nothing is checked or written.
TEST_P(BudgetFormTest, OneClickOnTheMarksOverAStaleReportAsksOnce)
{
    std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("W"));
    enter(*form, {"801", "80101", "401", "0", 100});
    ASSERT_TRUE(form->SaveData(false)) << messages().join(QLatin1Char('|')).toStdString();
    const QString second = QStringLiteral("WORKSTATION_B");
    database().open(second);
    {
        TdtmSprawZq_DW b;
        b.setReportConnection(second);
        ASSERT_EQ(b.LoadReportHeaders(QStringLiteral("W")), 1);
        ASSERT_TRUE(b.LoadCurrentReport(QStringLiteral("W")));
        b.MemW2().first();
        b.MemW2().edit();
        b.MemW2().fieldByName(QStringLiteral("R1")).setValue(Money::fromGrosze(777));
        b.MemW2().post();
        ScopedActiveUser as(QStringLiteral("KOWA"));
        ASSERT_TRUE(b.SaveCurrentReportWithHeaders(QStringLiteral("W"), false));
    }
    enter(*form, {"801", "80101", "411", "0", 200});
    const QString stamp = scalar(QStringLiteral("SELECT LASTMODIFY FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), headerId()).toString();
    clearMessages();
    (*m_dialogs)->enqueue(Answer::No);
    form->BtnShowE()->setChecked(true);
    QApplication::processEvents();
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().first().contains(QStringLiteral("KOWA"))) << messages().first().toStdString();
    EXPECT_FALSE(form->BtnShowE()->isChecked());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(rows(*form).locate(QStringLiteral("PAR"), QStringLiteral("411"))) << "the typed row stays";
    EXPECT_EQ(scalar(QStringLiteral("SELECT LASTMODIFY FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), headerId()).toString(), stamp);
    // Closed without saving: what was typed goes unsaid with the rest.
    (*m_dialogs)->enqueue(Answer::No);
    form->close();
    form->hide();
}

TEST_P(BudgetFormTest, EnteredSumOfTheExpenditureFormIsSaved)
{
    std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("W"));
    const int id = headerId();
    enter(*form, {"801", "80101", "401", "0", 100});
    // Manual summing, saved, then nothing but an entered control number typed.
    form->RxSwitch1()->setChecked(true);
    ASSERT_TRUE(form->SaveData(false));
    ASSERT_FALSE(form->isModified());
    // Manual mode keeps no sum row without an entered control number; moving in the grid makes it.
    form->RecomputeChapterSum();
    ASSERT_FALSE(form->isModified());
    MemTable &sums = form->store()->MemW2Sum();
    ASSERT_FALSE(sums.isEmpty());
    sums.edit();
    sums.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("12345"));
    sums.post();
    EXPECT_TRUE(form->isModified());
    ASSERT_TRUE(form->SaveData(false));
    EXPECT_EQ(scalar(QStringLiteral("SELECT PAR FROM ZqW2 WHERE IDSPRAW=:ID AND STATUS='1'"), id).toString(),
              QStringLiteral("12345"));
    form->close();
}

// A chapter sum typed by hand and not left is taken by every command, as any field of a form:
// the sort, the recompute and the navigator find it in the chapter's record, and the close stores it.
TEST_P(BudgetFormTest, TypedChapterSumIsTakenByEachCommand)
{
    std::unique_ptr<TfrmInpDWZq> form = openWithRows(QStringLiteral("W"));
    form->RxSwitch1()->setChecked(true);
    form->RecomputeChapterSum();
    MemTable &sums = form->store()->MemW2Sum();
    ASSERT_FALSE(sums.isEmpty());
    QLineEdit *sum = form->sumEdit(QStringLiteral("R1"), true);
    ASSERT_TRUE(sum && sum->isVisible());
    const QList<std::pair<const char *, QString>> commands{
        {"BtnSortD", QStringLiteral("71")}, {"BtnSortP", QStringLiteral("72")},
        {"RxSpeedButton1", QStringLiteral("73")}, {"NavPost", QStringLiteral("74")}};
    for (const auto &[button, digits] : commands) {
        SCOPED_TRACE(button);
        sum->setFocus();
        sum->selectAll();
        typeDigits(digits);
        auto *b = form->findChild<QAbstractButton *>(QString::fromLatin1(button));
        ASSERT_TRUE(b && b->isEnabled());
        b->click();
        QApplication::processEvents();
        EXPECT_EQ(sum->text(), Money::fromGrosze(digits.toLongLong() * 100).format());
        EXPECT_EQ(sums.fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(digits.toLongLong() * 100));
    }
    form->close();
    EXPECT_FALSE(form->isVisible()) << messages().join(u'|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT R1 FROM ZqW2 WHERE IDSPRAW=:ID AND STATUS='1' AND ROZDZIAL='80101'"),
                     headerId())
                  .toDouble(),
              74.0);
}

TEST_P(BudgetFormTest, RefusedDeletionStillSavesOnClosing)
{
    std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("D"));
    const int id = headerId();
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAWYSLANIA=CURRENT_TIMESTAMP WHERE IDSPRAW=%1").arg(id));
    (*m_dialogs)->enqueue(Answer::Yes);
    form->btnUsunSprClick();
    EXPECT_TRUE(messages().contains(QStringLiteral("Sprawozdania nie można usunąć")));
    EXPECT_TRUE(form->saveOnClose());
    enter(*form, {"756", "75615", "031", "0", 100});
    form->close();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM ZqD2 WHERE IDSPRAW=:ID AND STATUS='0'"), id).toInt(), 1);
}

// Another program saved the report meanwhile: "Tak" reads it anew, and the window, showing what is
// stored with nothing of its own left to save, drops the unsaved-changes mark from its title.
TEST_P(BudgetFormTest, ReadingAnewAfterAChangeElsewhereLeavesNothingUnsaved)
{
    std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("D"));
    const int id = headerId();
    enter(*form, {"756", "75615", "031", "0", 100});
    ASSERT_TRUE(form->SaveData(false)) << messages().join(QLatin1Char('|')).toStdString();
    exec(QStringLiteral("UPDATE ZqSPRAWOZD SET LASTMODIFY='2031-01-02 03:04:05', OPERATOR='KOWA' WHERE IDSPRAW=%1")
             .arg(id));
    exec(QStringLiteral("UPDATE ZqD2 SET R1=7 WHERE IDSPRAW=%1").arg(id));
    typeAmount(*form, "031", "R1", QStringLiteral("2,00"));
    ASSERT_TRUE(form->windowTitle().endsWith(QLatin1String(" *")));
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    form->close();
    ASSERT_EQ(messages().size(), 1) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(messages().at(0).contains(QStringLiteral("przez użytkownika KOWA")))
        << messages().at(0).toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->isModified());
    EXPECT_FALSE(form->windowTitle().endsWith(QLatin1String(" *"))) << form->windowTitle().toStdString();
    ASSERT_TRUE(rows(*form).locate(QStringLiteral("PAR"), QStringLiteral("031")));
    EXPECT_EQ(rows(*form).fieldByName(QStringLiteral("R1")).asMoney(), Money::fromGrosze(700));
    // Closed again, it writes nothing over the other program's save.
    clearMessages();
    form->close();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT OPERATOR FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("KOWA"));
}

// Another program saved the report while this window, where nothing was typed, stayed open:
// "Weryfikacja" and "Zatwierdź" say who changed it and offer to read it anew, speak of no lost
// changes, and leave the title without the unsaved-changes mark; "Podgląd" writes nothing, so
// it is not refused.
TEST_P(BudgetFormTest, ARefusalInAnUntouchedWindowNamesWhoChangedTheReport)
{
    std::unique_ptr<TfrmInpDWZq> form = openWithRows(QStringLiteral("W"));
    const int id = headerId();
    ASSERT_TRUE(form->SaveData(false)) << messages().join(QLatin1Char('|')).toStdString();
    const std::tuple<const char *, std::function<void()>, bool> commands[]{
        {"Weryfikacja", [&] { form->BtnWeryfikujClick(); }, true},
        {"Podgląd", [&] { form->PrintReport(false); }, false},
        {"Zatwierdź", [&] { form->BtnZakonczClick(); }, true},
    };
    int second = 0;
    for (const auto &[name, run, asks] : commands) {
        SCOPED_TRACE(name);
        exec(QStringLiteral("UPDATE ZqSPRAWOZD SET LASTMODIFY='2031-01-02 03:04:%1', OPERATOR='KOWA' WHERE IDSPRAW=%2")
                 .arg(++second, 2, 10, QLatin1Char('0'))
                 .arg(id));
        clearMessages();
        (*m_dialogs)->enqueue(Answer::No);
        run();
        if (!asks) {
            EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
            clearMessages(); // and the answer nothing asked for
            continue;
        }
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_TRUE(messages().at(0).contains(QStringLiteral("zmienione przez użytkownika KOWA")))
            << messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(messages().join(QLatin1Char('|')).contains(QStringLiteral("utracone")))
            << messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(form->windowTitle().endsWith(QLatin1String(" *"))) << form->windowTitle().toStdString();
        EXPECT_TRUE(closingDate(id).isNull());
    }
    form->close();
}

TEST_P(BudgetFormTest, StoredDuplicatesAreRenamedAndBlockTheSave)
{
    std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("W"));
    const int id = headerId();
    for (int i = 0; i < 2; ++i)
        exec(QStringLiteral("INSERT INTO ZqW2 (IDSPRAW,DZIAL,ROZDZIAL,STATUS,PAR,PAR4,R1) VALUES "
                            "(%1,'801','80101','0','401','0',1)")
                 .arg(id));
    clearMessages();
    form->SetModified(false);
    form->ReloadReport();
    EXPECT_TRUE(messages().contains(kDuplicatesWarning));
    EXPECT_TRUE(form->isModified());
    EXPECT_TRUE(form->store()->MemW2().locate(QStringLiteral("PAR"), QStringLiteral("401_1")));
    EXPECT_FALSE(form->SaveData(false));
    EXPECT_TRUE(form->isModified());
    // Correcting the paragraph lets the save through.
    MemTable &t = form->store()->MemW2();
    t.edit();
    t.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("411"));
    t.post();
    EXPECT_TRUE(form->SaveData(false));
    m_opening.reset();
}

TEST_P(BudgetFormTest, EmptyReportQuestionsAndNegativeReportEditing)
{
    std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("D"));
    EXPECT_EQ(form->emptyReportMode(), 1);
    // Leaving the empty division of the only row: the report may stay empty.
    form->Grid()->setCurrentIndex(form->GridModel()->index(0, 0));
    clearMessages();
    (*m_dialogs)->enqueue(Answer::Yes);
    EXPECT_FALSE(form->CheckColumnValue(0, false));
    EXPECT_TRUE(
        messages().contains(QStringLiteral("Dział pusty! Czy chcesz pozostawić sprawozdanie pustym?")));
    EXPECT_EQ(form->emptyReportMode(), 2);
    EXPECT_EQ(rows(*form).recordCount(), 0);
    // A negative report is edited only after a Yes.
    (*m_dialogs)->enqueue(Answer::No);
    EXPECT_THROW(rows(*form).insert(), OperationAborted);
    EXPECT_EQ(rows(*form).state(), MemTable::State::Browse);
    (*m_dialogs)->enqueue(Answer::Yes);
    rows(*form).insert();
    EXPECT_TRUE(messages().contains(kNegativeEdit));
    EXPECT_EQ(form->emptyReportMode(), 1);
    rows(*form).cancel();
    form->close();
}

TEST_P(BudgetFormTest, CodesArePaddedAndUnknownCodesOpenTheLookup)
{
    std::unique_ptr<TfrmInpDWZq> form = openForm(QStringLiteral("D"));
    MemTable &t = rows(*form);
    t.first();
    t.edit();
    t.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("10"));
    // F5 on the division fills it out to three characters and opens the list on it.
    form->Grid()->setCurrentIndex(form->GridModel()->index(0, 0));
    clearMessages();
    EXPECT_TRUE(form->CheckColumnValue(0, true));
    EXPECT_EQ(t.fieldByName(QStringLiteral("DZIAL")).asString(), QStringLiteral("010"));
    EXPECT_TRUE(form->Lookup()->isVisible());
    EXPECT_EQ(form->Lookup()->currentData().toString(), QStringLiteral("010"));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(QLatin1Char('|')).toStdString();
    Q_EMIT form->Lookup()->activated(form->Lookup()->currentIndex()); // the operator takes it
    EXPECT_FALSE(form->Lookup()->isVisible());
    // The paragraph typed "41" is checked as "041"; a renamed duplicate is refused.
    t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QStringLiteral("01002"));
    t.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("41"));
    form->Grid()->setCurrentIndex(form->GridModel()->index(0, 2));
    ASSERT_EQ(form->Grid()->currentIndex().column(), 2);
    ASSERT_TRUE(t.isEditing());
    EXPECT_FALSE(form->CheckColumnValue(2, false));
    EXPECT_EQ(t.fieldByName(QStringLiteral("PAR")).asString(), QStringLiteral("041"));
    t.fieldByName(QStringLiteral("PAR")).setValue(QStringLiteral("041_1"));
    EXPECT_TRUE(form->CheckColumnValue(2, false));
    EXPECT_TRUE(messages().contains(kNoSuchClassification));
    form->Lookup()->hidePopup();
    form->Lookup()->hide();
    t.cancel();
    form->close();
}

TEST_P(BudgetFormTest, MainWindowOpensTheFormByKind)
{
    InstallBudgetForms();
    (*m_dialogs)->enqueue(Answer::Yes); // start the report
    bool shown = false;
    m_onForm = [&](TfrmInpDWZq *form) {
        shown = true;
        EXPECT_EQ(form->Kind(), QStringLiteral("W"));
        form->close();
    };
    EXPECT_TRUE(openReportForm(QStringLiteral("W"), false, 0));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(nothingHeld());
}

// After "PDR" sorts the rows by paragraph, a click goes to the cell clicked and what is typed
// lands there, not in the column left of it.
TEST_P(BudgetFormTest, ClickAfterSortingByParagraphTypesIntoTheCellClicked)
{
    std::unique_ptr<TfrmInpDWZq> form = openWithRows(QStringLiteral("W"));
    MemTableModel *m = form->GridModel();
    auto *sort = form->findChild<QToolButton *>(QStringLiteral("BtnSortP"));
    ASSERT_TRUE(sort);
    sort->click();
    QApplication::processEvents();
    const int r4 = m->columnOfField(QStringLiteral("R4"));
    clickCell(form->Grid(), 2, r4);
    EXPECT_EQ(form->Grid()->currentIndex(), m->index(2, r4));
    const QString par = rows(*form).fieldByName(QStringLiteral("PAR")).asString();
    typeDigits(QStringLiteral("55"));
    form->close();
    EXPECT_FALSE(form->isVisible()) << messages().join(u'|').toStdString();
    const QByteArray p = par.toLatin1();
    EXPECT_EQ(stored(QStringLiteral("W"), p.constData(), "R4"), Money::fromGrosze(5500)) << "row of " << p.constData();
    EXPECT_EQ(stored(QStringLiteral("W"), "401", "R1"), Money::fromGrosze(4500000)) << "the plan of another cell kept";
}

// A new row holding only the division it proposes (and the chapter it proposes on entering that
// column) is nothing typed: a click elsewhere, Up, Esc or "Zamknij" drops it without a word; Up
// goes back to the row above in the column Down was pressed in, and the click's cell takes the
// digits.
TEST_P(BudgetFormTest, NewRowHoldingOnlyTheProposedDivisionGoesWhenLeft)
{
    std::unique_ptr<TfrmInpDWZq> form = openWithRows(QStringLiteral("W"));
    MemTableModel *m = form->GridModel();
    MemTable &t = rows(*form);
    const int r1 = m->columnOfField(QStringLiteral("R1"));
    press(Qt::Key_End, {}, Qt::ControlModifier);
    const int left = form->Grid()->currentIndex().column();
    press(Qt::Key_Down);
    ASSERT_EQ(t.state(), MemTable::State::Insert);
    EXPECT_EQ(t.fieldByName(QStringLiteral("DZIAL")).asString(), QStringLiteral("851")) << "the division proposed";
    EXPECT_EQ(fieldAt(*form), QStringLiteral("DZIAL")) << "a new row starts at its division";
    press(Qt::Key_Up);
    EXPECT_EQ(t.state(), MemTable::State::Browse) << "Up drops the row";
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(form->Grid()->currentIndex(), m->index(3, left)) << "back in the column Down was pressed in";

    press(Qt::Key_Insert);
    ASSERT_EQ(t.state(), MemTable::State::Insert);
    press(Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(fieldAt(*form), QStringLiteral("ROZDZIAL"));
    EXPECT_FALSE(t.fieldByName(QStringLiteral("ROZDZIAL")).asString().isEmpty()) << "the chapter proposed";
    press(Qt::Key_Escape);
    EXPECT_EQ(t.state(), MemTable::State::Browse) << "Esc drops a row holding only what was proposed";
    EXPECT_EQ(m->rowCount(), 4);

    press(Qt::Key_Down);
    ASSERT_EQ(t.state(), MemTable::State::Insert);
    clickCell(form->Grid(), 1, r1);
    EXPECT_EQ(m->rowCount(), 4);
    EXPECT_EQ(form->Grid()->currentIndex(), m->index(1, r1));
    typeDigits(QStringLiteral("77"));
    press(Qt::Key_Insert);
    press(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(t.state(), MemTable::State::Insert);
    form->close();
    EXPECT_FALSE(form->isVisible()) << messages().join(u'|').toStdString();
    EXPECT_EQ(stored(QStringLiteral("W"), "411", "R1"), Money::fromGrosze(7700));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqW2 WHERE IDSPRAW=:ID AND STATUS='0'"), headerId()).toInt(), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqW2 WHERE IDSPRAW=:ID AND (PAR IS NULL OR PAR='')"), headerId()).toInt(), 0)
        << "no blank row stored";
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
}

// A division typed into a new row in place of the one proposed is typing, known or not: "Zamknij"
// says what the row lacks and keeps the form open with the row, the cursor on the cell to mend.
TEST_P(BudgetFormTest, NewRowWithATypedDivisionIsSaidOnClose)
{
    for (const char *kind : {"W", "D"}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TfrmInpDWZq> form = openWithRows(QString::fromLatin1(kind));
        MemTable &t = rows(*form);
        for (const char *typed : {"999", "750"}) {
            SCOPED_TRACE(typed);
            press(Qt::Key_End, {}, Qt::ControlModifier);
            press(Qt::Key_Down);
            ASSERT_EQ(t.state(), MemTable::State::Insert);
            ASSERT_EQ(fieldAt(*form), QStringLiteral("DZIAL"));
            typeDigits(QString::fromLatin1(typed));
            clearMessages();
            form->close();
            EXPECT_TRUE(form->isVisible()) << "the form stays";
            EXPECT_TRUE(messages().join(u'|').contains(QStringLiteral("Pusty rozdział!")))
                << messages().join(u'|').toStdString();
            EXPECT_EQ(t.state(), MemTable::State::Insert) << "the row is kept";
            EXPECT_EQ(t.fieldByName(QStringLiteral("DZIAL")).asString(), QString::fromLatin1(typed));
            EXPECT_EQ(fieldAt(*form), QStringLiteral("ROZDZIAL"));
            t.cancel();
        }
        form->close();
        EXPECT_FALSE(form->isVisible()) << messages().join(u'|').toStdString();
    }
}

// End, Tab past a row's last cell and Shift+Tab at its first never stand in the closed "U" column:
// End goes to the last amount, Tab from there to the row's division, Shift+Tab back to the last
// amount; the digits typed go where the cursor is, and the income form's box scrolls to show it.
TEST_P(BudgetFormTest, RowEndsNeverRunIntoTheRemarksColumn)
{
    for (const char *kind : {"W", "D"}) {
        SCOPED_TRACE(kind);
        std::unique_ptr<TfrmInpDWZq> form = openWithRows(QString::fromLatin1(kind));
        MemTableModel *m = form->GridModel();
        const QString last =
            m->column(qobject_cast<TInpGrid *>(form->Grid())->openColumn(m->columnOfField(QStringLiteral("JESTU")), -1)).field;
        press(Qt::Key_End);
        EXPECT_EQ(fieldAt(*form), last);
        press(Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_EQ(fieldAt(*form), QStringLiteral("DZIAL")) << "Tab past the row's end: the next row's first cell";
        EXPECT_EQ(form->Grid()->currentIndex().row(), 1);
        if (auto *box = form->findChild<QScrollArea *>(QStringLiteral("ScrollBox1"))) {
            EXPECT_EQ(box->horizontalScrollBar()->value(), 0) << "the box shows the division";
        }
        press(Qt::Key_Backtab, {}, Qt::ShiftModifier);
        EXPECT_EQ(fieldAt(*form), last) << "Shift+Tab at the row's first cell: its last";
        EXPECT_EQ(form->Grid()->currentIndex().row(), 1);
        press(Qt::Key_Up);
        press(Qt::Key_Right);
        EXPECT_EQ(fieldAt(*form), last) << "Right at the last open cell stays";
        typeDigits(QStringLiteral("5"));
        press(Qt::Key_Return, QStringLiteral("\r"));
        rows(*form).first();
        EXPECT_EQ(rows(*form).fieldByName(last).asMoney(), Money::fromGrosze(500));
        EXPECT_EQ(rows(*form).fieldByName(QStringLiteral("DZIAL")).asString(),
                  QString::fromLatin1(kind) == QLatin1String("W") ? QStringLiteral("801") : QStringLiteral("756"));
        form->close();
    }
}

PELLAR_ON_BOTH_BACKENDS(BudgetFormTest);

} // namespace
