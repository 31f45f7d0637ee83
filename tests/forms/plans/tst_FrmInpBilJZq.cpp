// The balance-sheet window on the offscreen platform: a unit's sheet entered in grosze, summed,
// shown in thousands and back, saved and printed; a group's sheet summed again from its members.
// PELLAR_SCREENSHOT_DIR set: the window is also saved there as a picture, the printouts as PDF.

#include "BalanceSheetFixture.h"
#include "support/PreviewText.h"
#include "support/Screenshot.h"

#include "core/ReportServices.h"
#include "core/dmDrukZq.h"
#include "core/dmSprawZq_Bil.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportFormRegistry.h"
#include "forms/plans/dtmSprLaczne.h"
#include "forms/plans/ui/FrmInpBilJZq.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ReportRenderer.h"
#include "support/AmountsWhole.h"
#include "support/GridHeadings.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

using namespace pellar;
using namespace pellar::test;

namespace {

class BalanceFormTest : public BalanceSheetTest
{
protected:
    void SetUp() override
    {
        BalanceSheetTest::SetUp();
        if (!m_ready)
            return;
        ASSERT_TRUE(AcquireStoreBil());
        ASSERT_TRUE(CreatePrintModule());
    }
    void TearDown() override
    {
        if (m_ready) {
            FreePrintModule();
            while (StoreBil())
                ReleaseStoreBil();
        }
        BalanceSheetTest::TearDown();
    }
    // The store on the sheet's header, as opening the report leaves it.
    TdtmSprawZq_Bil &load(const QString &kind, int unit, int idSpraw)
    {
        execSql(mainDatabase(), QStringLiteral("update ZqSPRAWOZD set PODTYP=0, DAT_SKW='2004-02-20' where PODTYP is null"));
        TdtmSprawZq_Bil &s = *StoreBil();
        s.LoadReportHeadersFor(kind, PeriodKey(kTestWom, unit, QStringLiteral("03"), QStringLiteral("4"), 0));
        EXPECT_TRUE(s.MemSprawozd().locate(QStringLiteral("IDSPRAW"), idSpraw));
        EXPECT_TRUE(s.LoadCurrentReport(kind));
        return s;
    }
    // The text a grid shows for a position's column.
    static QString shown(QTableView *grid, int position, const char *field = "SKON")
    {
        auto *model = static_cast<MemTableModel *>(grid->model());
        const int row = rowOf(grid, position);
        if (row < 0)
            return QStringLiteral("<none>");
        return model->index(row, model->columnOfField(QLatin1String(field))).data().toString();
    }
    static int rowOf(QTableView *grid, int position)
    {
        auto *model = static_cast<MemTableModel *>(grid->model());
        MemTable *t = model->table();
        for (int row = 0; row < model->rowCount(); ++row) {
            t->setRecNo(row + 1);
            if (t->fieldByName(QStringLiteral("ID_BILPOZ")).asInteger() == position)
                return row;
        }
        return -1;
    }
};

// The unit's sheet loaded and shown in its form, the keys given to it.
struct ShownSheet
{
    explicit ShownSheet(TdtmSprawZq_Bil &store)
        : data(store, BalanceContextOfHeader(QStringLiteral("BILJ"), false)), form(data, false)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
    }
    ~ShownSheet()
    {
        form.SaveOnClose = false;
        form.close();
    }
    TBalanceSheetData data;
    TFrmInpBilJZq form;
};

void keyClick(QWidget *w, int key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &release);
}

// Typed as on a screen: each key to the widget that has the focus once the first opened a cell.
void keyClicks(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QApplication::processEvents();
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        keyClick(to, int(c.unicode()), QString(c));
    }
}

// Every amount that may be typed into the sheet shows whole on both sides.
TEST_P(BalanceFormTest, EveryAmountShowsWhole)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TBalanceSheetData &data = sheetShown.data;
    TFrmInpBilJZq &form = sheetShown.form;
    pellar::test::expectAmountCellsWhole(form.GridAktywa(), kLargestTypedAmount);
    form.pgZakladki()->setCurrentIndex(1);
    QApplication::processEvents();
    pellar::test::expectAmountCellsWhole(form.GridPasywa(), kLargestTypedAmount);
    data.ShownAktywa().cancel();
    form.close();
}

TEST_P(BalanceFormTest, UnitSheetEnteredSummedRoundedSavedAndPrinted)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TFrmInpBilJZq &form = sheetShown.form;

    // A new sheet: one row per position, assets and liabilities on their sheets.
    QTableView *grid = form.GridAktywa();
    EXPECT_EQ(grid->model()->rowCount(), 8);
    EXPECT_EQ(form.GridPasywa()->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Stan na początek roku"));
    pellar::test::ExpectHeadingsWhole(grid);
    pellar::test::ExpectHeadingsWhole(form.GridPasywa());
    EXPECT_EQ(grid->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Stan na koniec roku"));
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Aktywa"));
    QStringList tabs;
    for (int i = 0; i < form.pgZakladki()->count(); ++i)
        tabs << form.pgZakladki()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("Aktywa"), QStringLiteral("Pasywa"), QStringLiteral("Uwagi")}));
    EXPECT_FALSE(form.btnPrzelicz()->isVisible());
    EXPECT_TRUE(form.btnSumy()->isEnabled());
    EXPECT_EQ(form.cbxFlag()->currentIndex(), 0);

    // Typed into the grid: a letter is refused, the amount goes in through the cell.
    const int row = rowOf(grid, buildings);
    ASSERT_GE(row, 0);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, 2));
    keyClick(grid, Qt::Key_A, QStringLiteral("a"));
    for (QLineEdit *editor : grid->viewport()->findChildren<QLineEdit *>())
        EXPECT_FALSE(editor->isVisible()); // no cell editor opened by the letter
    // Typed as an officer does: the first key opens the cell, "." gives the comma, letters are
    // refused, Enter moves on to the year's end and from there to the next row.
    grid->setCurrentIndex(grid->model()->index(row, 1));
    keyClick(grid, Qt::Key_7, QStringLiteral("7"));
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(editor));
    for (const QChar c : QStringLiteral("x.5"))
        keyClick(editor, c.isLetter() ? int(c.toUpper().unicode()) : int(c.unicode()), QString(c));
    EXPECT_EQ(static_cast<QLineEdit *>(editor)->text(), QStringLiteral("7,5"));
    keyClick(editor, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(shown(grid, buildings, "SPOCZ"), QStringLiteral("7,50"));
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(row, 2));
    keyClick(grid, Qt::Key_1, QStringLiteral("1"));
    editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(editor));
    for (const QChar c : QStringLiteral("234.56"))
        keyClick(editor, int(c.unicode()), QString(c));
    keyClick(editor, Qt::Key_Return, QStringLiteral("\r"));
    // The next row's first amount, never its name: a digit typed there goes into the amount.
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(row + 1, 1));
    const int papers = rowOf(grid, shortPapers);
    ASSERT_TRUE(grid->model()->setData(grid->model()->index(papers, 2), QStringLiteral("499,50")));
    form.btnSumy()->click();
    EXPECT_EQ(shown(grid, totalA), QStringLiteral("1 734,06"));
    EXPECT_EQ(shown(grid, totalA, "SPOCZ"), QStringLiteral("7,50"));
    EXPECT_EQ(shown(grid, tangible), QStringLiteral("1 234,56"));
    shoot(&form, QStringLiteral("bilans-aktywa"));

    // Thousands: asked, shown rounded and read-only; back in grosze as entered.
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::Yes);
    form.cbxFlag()->setCurrentIndex(2);
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages()[0].title, QStringLiteral("Ostrev - Potwierdzenie"));
    grid = form.GridAktywa();
    EXPECT_EQ(shown(grid, buildings), QStringLiteral("1"));
    EXPECT_EQ(shown(grid, totalA), QStringLiteral("2"));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    shoot(&form, QStringLiteral("bilans-tysiace"));
    m_dialogs->enqueue(Answer::No);
    form.cbxFlag()->setCurrentIndex(0);
    EXPECT_EQ(form.cbxFlag()->currentIndex(), 2); // No keeps the thousands
    m_dialogs->enqueue(Answer::Yes);
    form.cbxFlag()->setCurrentIndex(0);
    grid = form.GridAktywa();
    EXPECT_EQ(shown(grid, buildings), QStringLiteral("1 234,56"));
    EXPECT_NE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // Printed in grosze and in thousands: assets beside liabilities, totals last.
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        form.PrintMode = mode;
        form.PreparePrintData();
        ASSERT_FALSE(form.TemplateFile.isEmpty());
        ReportEngine &engine = form.frReport1();
        ASSERT_TRUE(engine.loadTemplate(appConfig().PathFrm, form.TemplateFile));
        ASSERT_TRUE(engine.prepare()) << engine.errorString().toStdString();
        const PreparedReport &r = engine.preparedReport();
        EXPECT_EQ(r.pages.size(), 1);
        EXPECT_EQ(r.textsOf(QStringLiteral("SkonA")).last(),
                  mode == 0 ? QStringLiteral("1 734,06") : QStringLiteral("2"));
        EXPECT_EQ(r.textsOf(QStringLiteral("NazwaA")).last(), QStringLiteral("Suma aktywów"));
        EXPECT_EQ(r.textsOf(QStringLiteral("NazwaP")).last(), QStringLiteral("Suma pasywów"));
        EXPECT_EQ(r.textsOf(QStringLiteral("dokladnosc")).value(0),
                  mode == 0 ? QStringLiteral("w złotych z groszami") : QStringLiteral("w tysiącach złotych"));
        const QString dir = qEnvironmentVariable("PELLAR_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            ReportRenderer::writePdf(r, dir + QStringLiteral("/bilans-okno-%1.pdf").arg(mode), nullptr);
    }
    form.PrintMode = 0;

    // The report's remarks are kept with it.
    auto *uwagi1 = form.findChild<QLineEdit *>(QStringLiteral("UwagiA1"));
    ASSERT_NE(uwagi1, nullptr);
    EXPECT_TRUE(uwagi1->isEnabled());
    uwagi1->setText(QStringLiteral("12 345,00 zł"));

    // Closing saves the amounts in grosze with the precision letter.
    form.accept();
    {
        SqlQuery r(mainDatabase(), QStringLiteral("select UWAGIA1 from ZqUWAGI where IDSPRAW=100"));
        r.exec();
        ASSERT_TRUE(r.next());
        EXPECT_EQ(r.value(0).toString(), QStringLiteral("12 345,00 zł"));
    }
    SqlQuery q(mainDatabase(), QStringLiteral("select SKON, FLAG from ZqBILJ where IDSPRAW=100 and ID_BILPOZ=:P"));
    q.setParam(QStringLiteral("P"), buildings);
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_NEAR(q.value(0).toDouble(), 1234.56, 0.001);
    EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral("G"));
}

// Only the precision changed: the status line says how amounts are typed in thousands, and
// closing writes no empty remarks row.
TEST_P(BalanceFormTest, ThousandsChosenAloneNameTheirHintAndWriteNoEmptyRemarks)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TFrmInpBilJZq &form = sheetShown.form;
    m_dialogs->enqueue(Answer::Yes);
    form.cbxFlag()->setCurrentIndex(2);
    ASSERT_EQ(form.cbxFlag()->currentIndex(), 2);
    EXPECT_EQ(form.EdBl()->text(), kThousandsHint);
    m_dialogs->enqueue(Answer::Yes);
    form.cbxFlag()->setCurrentIndex(1);
    EXPECT_EQ(form.EdBl()->text(), kWholeZlotyHint);
    m_dialogs->enqueue(Answer::Yes);
    form.cbxFlag()->setCurrentIndex(2);
    form.accept();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZqUWAGI where IDSPRAW=100")), 0);
}

// The three printouts of an approved sheet as the buttons give them: "Drukuj" and the two rounded
// ones of its drop-down, each position on its line with its amounts.
TEST_P(BalanceFormTest, ApprovedSheetPrintsThroughItsButtons)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, "2004-02-20",
          {{buildings, "1234.56", "2500.49"}, {tangible, "1234.56", "2500.49"}, {fixed, "1234.56", "2500.49"},
           {shortPapers, "0", "499.50"}, {current, "0", "499.50"}, {totalA, "1234.56", "2999.99"},
           {fund, "1234.56", "2999.99"}, {totalP, "1234.56", "2999.99"}});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TFrmInpBilJZq &form = sheetShown.form;
    auto *drop = form.findChild<QToolButton *>(QStringLiteral("btnViewMenu"));
    ASSERT_TRUE(drop && drop->menu());
    const QList<QAction *> rounded = drop->menu()->actions();
    ASSERT_EQ(rounded.size(), 2);
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        std::function<void()> press;
        QString precision, buildingsStart, buildingsEnd, totalEnd;
    };
    const QList<Case> cases{
        {"grosze", [&] { form.btnView()->click(); }, QStringLiteral("w złotych z groszami"),
         QStringLiteral("1 234,56"), QStringLiteral("2 500,49"), QStringLiteral("2 999,99")},
        {"zlote", [&] { rounded[0]->trigger(); }, QStringLiteral("w złotych"), QStringLiteral("1 235"),
         QStringLiteral("2 500"), QStringLiteral("3 000")},
        {"tysiace", [&] { rounded[1]->trigger(); }, QStringLiteral("w tysiącach złotych"), QStringLiteral("1"),
         QStringLiteral("3"), QStringLiteral("3")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs->clear();
        const QString text =
            previewText(c.press, dir.filePath(QStringLiteral("bilans-%1.pdf").arg(QLatin1String(c.name))));
        ASSERT_FALSE(text.isEmpty()) << m_dialogs->texts().join(u'|').toStdString();
        EXPECT_TRUE(text.contains(c.precision));
        EXPECT_FALSE(lineWith(text, {QStringLiteral("1. Środki trwałe"), c.buildingsStart, c.buildingsEnd}).isEmpty())
            << text.toStdString();
        EXPECT_FALSE(lineWith(text, {QStringLiteral("Suma aktywów"), c.totalEnd}).isEmpty()) << text.toStdString();
        EXPECT_FALSE(lineWith(text, {QStringLiteral("Suma pasywów"), c.totalEnd}).isEmpty()) << text.toStdString();
    }
    form.accept();
}

TEST_P(BalanceFormTest, TheDesignerIsTheAdministratorsOnlyAndBothKindsAreRegistered)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {{buildings, "1", "2"}});
    TdtmSprawZq_Bil &store = load(QStringLiteral("BILJ"), 1, 100);
    TBalanceSheetData data(store, BalanceContextOfHeader(QStringLiteral("BILJ"), false));
    TFrmInpBilJZq form(data, false);
    form.show();
    // Rows without a precision letter are taken as entered in grosze.
    EXPECT_EQ(form.cbxFlag()->currentIndex(), 0);
    for (int i = 0; i < 3; ++i) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.Image1(), &dbl);
    }
    EXPECT_EQ(form.designerRequests(), 0); // no right "Administrator"
    form.accept();
    registerReportForm(QStringLiteral("BILJ"), {});
    registerReportForm(QStringLiteral("BILL"), {});
    InstallBalanceForms();
    EXPECT_TRUE(hasReportForm(QStringLiteral("BILJ")));
    EXPECT_TRUE(hasReportForm(QStringLiteral("BILL")));
}

TEST_P(BalanceFormTest, GroupSheetIsSummedAgainFromItsMembers)
{
    if (!m_ready)
        return;
    sheet(10, 1, 0, "2004-02-01", {{buildings, "100", "200"}, {fund, "5", "6"}});
    sheet(20, 2, 0, "2004-02-02", {{buildings, "1.10", "2.20"}});
    sheet(30, kGroup, 0, nullptr, {}, QStringLiteral("4"), QStringLiteral("BILL"));
    TdtmSprawZq_Bil &store = load(QStringLiteral("BILL"), kGroup, 30);
    TBalanceSheetData data(store, BalanceContextOfHeader(QStringLiteral("BILL"), false));
    ASSERT_TRUE(data.StartCombined(false));
    TFrmInpBilJZq form(data, false);
    form.show();
    QApplication::processEvents();
    EXPECT_TRUE(form.btnPrzelicz()->isVisible());
    EXPECT_EQ(form.pgZakladki()->tabText(3), QStringLiteral("Jednostkowe"));
    EXPECT_EQ(shown(form.GridAktywa(), buildings), QStringLiteral("0,00"));

    m_dialogs->clear();
    form.btnPrzelicz()->click();
    // Nothing typed by hand yet: no question, and a word on what was summed.
    EXPECT_EQ(m_dialogs->texts(), QStringList{kCombinedSummed.arg(2).arg(2)});
    EXPECT_EQ(shown(form.GridAktywa(), buildings), QStringLiteral("202,20"));
    EXPECT_EQ(shown(form.GridAktywa(), buildings, "SPOCZ"), QStringLiteral("101,10"));
    EXPECT_EQ(shown(form.GridPasywa(), fund), QStringLiteral("6,00"));

    // A change typed into the sheet: "Przelicz" asks first, No keeps the change.
    QApplication::setActiveWindow(&form);
    QTableView *grid = form.GridAktywa();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(rowOf(grid, buildings), 2));
    keyClick(grid, Qt::Key_3, QStringLiteral("3"));
    QWidget *editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit *>(editor));
    keyClick(editor, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(shown(grid, buildings), QStringLiteral("3,00"));
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::No);
    form.btnPrzelicz()->click();
    EXPECT_EQ(m_dialogs->texts(), QStringList{kRecalculateOverwrites});
    EXPECT_EQ(shown(form.GridAktywa(), buildings), QStringLiteral("3,00"));
    m_dialogs->clear();
    m_dialogs->enqueue(Answer::Yes);
    form.btnPrzelicz()->click();
    EXPECT_EQ(m_dialogs->texts(), (QStringList{kRecalculateOverwrites, kCombinedSummed.arg(2).arg(2)}));
    EXPECT_EQ(shown(form.GridAktywa(), buildings), QStringLiteral("202,20"));
    form.btnSumy()->click();
    EXPECT_EQ(shown(form.GridAktywa(), totalA), QStringLiteral("202,20"));
    shoot(&form, QStringLiteral("bilans-laczny"));

    // The members' sheets: the list, and a member's balance read-only.
    form.pgZakladki()->setCurrentIndex(3);
    QApplication::processEvents();
    ASSERT_NE(form.GridJednostki(), nullptr);
    EXPECT_EQ(form.GridJednostki()->model()->rowCount(), 2);
    form.GridJednostki()->setCurrentIndex(form.GridJednostki()->model()->index(0, 0));
    EXPECT_GT(data.MemberAktywa().recordCount(), 0);
    shoot(&form, QStringLiteral("bilans-jednostkowe"));
    form.pgZakladki()->setCurrentIndex(0);

    // Printed through "Drukuj": the combined amounts on their positions' lines.
    QTemporaryDir dir;
    const QString text = previewText([&] { form.btnView()->click(); }, dir.filePath(QStringLiteral("bill.pdf")));
    ASSERT_FALSE(text.isEmpty()) << m_dialogs->texts().join(u'|').toStdString();
    EXPECT_FALSE(lineWith(text, {QStringLiteral("1. Środki trwałe"), QStringLiteral("101,10"), QStringLiteral("202,20")})
                     .isEmpty())
        << text.toStdString();
    EXPECT_FALSE(lineWith(text, {QStringLiteral("Suma aktywów"), QStringLiteral("202,20")}).isEmpty());
    form.accept();
}

// Both sides are the program's own grid over their tables, the names never a stop of the cursor:
// Enter from the year's end and a digit after it go into the next row's first amount.
TEST_P(BalanceFormTest, BothSidesEnterSkipsTheNamesAndTheDigitGoesIntoTheAmount)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TFrmInpBilJZq &form = sheetShown.form;
    for (int side : {0, 1}) {
        form.pgZakladki()->setCurrentIndex(side);
        QTableView *grid = side == 0 ? form.GridAktywa() : form.GridPasywa();
        ASSERT_TRUE(qobject_cast<TInpGrid *>(grid)) << side;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 2));
        keyClick(grid, Qt::Key_Return, QStringLiteral("\r"));
        QApplication::processEvents();
        ASSERT_EQ(grid->currentIndex(), grid->model()->index(1, 1)) << side;
        keyClick(grid, Qt::Key_4, QStringLiteral("4"));
        QWidget *editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit *>(editor)) << side;
        keyClick(editor, Qt::Key_Return, QStringLiteral("\r"));
        QApplication::processEvents();
        EXPECT_EQ(grid->model()->index(1, 1).data().toString(), QStringLiteral("4,00")) << side;
    }
    form.close();
}

// A value typed and left open when "Zamknij" is pressed is stored, on either side.
TEST_P(BalanceFormTest, ValueLeftOpenIsStoredOnClosing)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TFrmInpBilJZq &form = sheetShown.form;
    form.pgZakladki()->setCurrentIndex(1);
    QTableView *grid = form.GridPasywa();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(rowOf(grid, fund), 2));
    keyClicks(grid, QStringLiteral("812,34"));
    ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    form.ToolbarButton971()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(scalar(QStringLiteral("select cast(SKON * 100 as integer) from ZqBILJ where IDSPRAW=100 and "
                                    "ID_BILPOZ=%1")
                         .arg(fund)),
              81234);
}

// A figure typed and left open, then a rounded printout from the menu beside "Drukuj": the figure
// is stored first, printed rounded, and the window keeps showing it.
TEST_P(BalanceFormTest, RoundedPrintoutsTakeTheOpenCellFirst)
{
    if (!m_ready)
        return;
    struct Case
    {
        int entry; // of the menu: whole złoty, thousands
        const char *typed, *printed;
        qint64 grosze;
    };
    const Case cases[] = {{0, "5555", "5 555", 555500}, {1, "7777", "8", 777700}};
    sheet(100, 1, 0, nullptr, {});
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
        TFrmInpBilJZq &form = sheetShown.form;
        QTableView *grid = form.GridAktywa();
        grid->setFocus();
        const QModelIndex cell = grid->model()->index(rowOf(grid, buildings), 1);
        grid->setCurrentIndex(cell);
        keyClicks(grid, QLatin1String(c.typed));
        ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
        QAction *entry = form.findChild<QToolButton *>(QStringLiteral("btnViewMenu"))->menu()->actions().at(c.entry);
        m_dialogs->clear();
        const QString text = previewText([&] { entry->trigger(); },
                                         dir.filePath(QStringLiteral("bilans-%1.pdf").arg(c.entry)));
        ASSERT_FALSE(text.isEmpty()) << m_dialogs->texts().join(u'|').toStdString();
        EXPECT_FALSE(lineWith(text, {QStringLiteral("1. Środki trwałe"), QLatin1String(c.printed)}).isEmpty())
            << text.toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select cast(SPOCZ * 100 as integer) from ZqBILJ where IDSPRAW=100 and "
                                        "ID_BILPOZ=%1")
                             .arg(buildings)),
                  c.grosze);
        EXPECT_EQ(Money::fromValue(grid->model()->index(rowOf(grid, buildings), 1).data(Qt::EditRole)),
                  Money::fromGrosze(c.grosze))
            << "the window shows it still";
    }
}

// A sum past the largest typed amount shows whole, as every amount field does.
TEST_P(BalanceFormTest, SumsPastTheLargestTypedAmountShowWhole)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr,
          {{buildings, "999999999999.99", "999999999999.99"}, {shortPapers, "99999999999.99", "999999999999.99"}});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TFrmInpBilJZq &form = sheetShown.form;
    form.btnSumy()->click();
    QTableView *grid = form.GridAktywa();
    const int total = rowOf(grid, totalA);
    for (const char *field : {"SPOCZ", "SKON"}) {
        const QString text = shown(grid, totalA, field);
        EXPECT_TRUE(text.startsWith(QStringLiteral("1 ")) && text.size() > 18) << text.toStdString();
        const int column = static_cast<MemTableModel *>(grid->model())->columnOfField(QLatin1String(field));
        EXPECT_GE(grid->columnWidth(column), CellWidthForText(grid, text)) << field;
        EXPECT_EQ(grid->model()->index(total, column).data().toString(), text);
    }
}

// "w złotych": the sheet shows rounded złoty and takes no typing, grosze least of all.
TEST_P(BalanceFormTest, WholeZlotyTakesNoGrosze)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {{buildings, "10", "20"}});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TBalanceSheetData &data = sheetShown.data;
    TFrmInpBilJZq &form = sheetShown.form;
    m_dialogs->enqueue(Answer::Yes);
    form.cbxFlag()->setCurrentIndex(1);
    QTableView *grid = form.GridAktywa();
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(rowOf(grid, buildings), 1));
    keyClicks(grid, QStringLiteral("12,34"));
    keyClick(QApplication::focusWidget(), Qt::Key_Return, QStringLiteral("\r"));
    QApplication::processEvents();
    EXPECT_EQ(at(data.Aktywa(), buildings, "SPOCZ"), Money::fromGrosze(1000).toString());
    EXPECT_EQ(shown(grid, buildings, "SPOCZ"), QStringLiteral("10"));
}

// The rows are the year's positions: no key of the grid adds or deletes one, on either side.
TEST_P(BalanceFormTest, NoKeyAddsOrDeletesAPositionRow)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TBalanceSheetData &data = sheetShown.data;
    TFrmInpBilJZq &form = sheetShown.form;
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        int column; // where on the last row the key is pressed
    } cases[] = {
        {"Down on the last row", Qt::Key_Down, Qt::NoModifier, {}, 1},
        {"Insert", Qt::Key_Insert, Qt::NoModifier, {}, 1},
        {"Enter in the last cell", Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), 2},
        {"Ctrl+Del", Qt::Key_Delete, Qt::ControlModifier, {}, 1},
    };
    for (int side : {0, 1}) {
        form.pgZakladki()->setCurrentIndex(side);
        QTableView *grid = side == 0 ? form.GridAktywa() : form.GridPasywa();
        MemTable &view = side == 0 ? data.Aktywa() : data.Pasywa();
        const int rows = grid->model()->rowCount();
        for (const auto &c : cases) {
            m_dialogs->clear();
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(rows - 1, c.column));
            // A row holding an amount: one a delete would ask about.
            if (c.mods == Qt::ControlModifier)
                grid->model()->setData(grid->model()->index(rows - 1, 1), 5);
            QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
            QApplication::sendEvent(grid, &press);
            QApplication::processEvents();
            EXPECT_EQ(grid->model()->rowCount(), rows) << c.name << " side " << side;
            EXPECT_EQ(view.recordCount(), rows) << c.name << " side " << side;
            EXPECT_FALSE(view.state() == MemTable::State::Insert) << c.name << " side " << side;
            EXPECT_TRUE(m_dialogs->texts().isEmpty()) << c.name << " asks nothing: "
                                                      << m_dialogs->texts().join(u'|').toStdString();
        }
    }
}

// A refused amount stays in its open cell when another sheet is chosen: said, and the sheet comes
// back with the lit cell open on what was typed.
TEST_P(BalanceFormTest, RefusedAmountKeepsItsSheetAndCell)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TFrmInpBilJZq &form = sheetShown.form;
    QTableView *grid = form.GridAktywa();
    grid->setFocus();
    const QModelIndex cell = grid->model()->index(rowOf(grid, buildings), 2);
    grid->setCurrentIndex(cell);
    keyClicks(grid, QStringLiteral("10000000000000"));
    ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget()));
    m_dialogs->clear();
    form.pgZakladki()->setCurrentIndex(2);
    QApplication::processEvents();
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(form.pgZakladki()->currentIndex(), 0);
    EXPECT_EQ(grid->currentIndex(), cell);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    EXPECT_EQ(grid->indexWidget(cell), editor);
    EXPECT_EQ(editor->text().remove(u' '), QStringLiteral("10000000000000"));
}

// An amount below the smallest, refused when its cell was left (Enter, or Home at its start, which
// selects it), then kept, erased (Delete over the selection) or mended, then "Oblicz sumy": the text
// kept is refused aloud again, the cell open on it and nothing counted; an erased or mended cell is
// taken, said nothing of, and counted into the sums.
TEST_P(BalanceFormTest, SumsTakeTheRefusedOpenCellOrRefuseItAgainAloud)
{
    if (!m_ready)
        return;
    const QString refused = QStringLiteral("-10000000000000");
    const struct
    {
        const char *name;
        int leave;        // the key that left the cell and was refused
        int mend;         // then pressed in the editor, its text selected (0: none)
        QString typed;    // then typed
        const char *sums; // "Suma aktywów" at the year's end after the command; null: refused again
    } cases[] = {
        {"kept, left by Enter", Qt::Key_Return, 0, {}, nullptr},
        {"kept, left by Home", Qt::Key_Home, 0, {}, nullptr},
        {"erased", Qt::Key_Home, Qt::Key_Delete, {}, "5,00"},
        {"erased, left by Enter", Qt::Key_Return, Qt::Key_Backspace, {}, "5,00"},
        {"mended", Qt::Key_Home, 0, QStringLiteral("7"), "12,00"},
    };
    int id = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A report of its own each: what a case stored stays out of the next.
        sheet(++id, 1, 0, nullptr, {{buildings, "10", "20"}, {shortPapers, "0", "5"}});
        ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, id));
        TFrmInpBilJZq &form = sheetShown.form;
        QTableView *grid = form.GridAktywa();
        const QString before = shown(grid, totalA);
        const QModelIndex cell = grid->model()->index(rowOf(grid, buildings), 2);
        grid->setFocus();
        grid->setCurrentIndex(cell);
        keyClicks(grid, refused);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        if (c.leave == Qt::Key_Home)
            editor->setCursorPosition(0);
        m_dialogs->clear();
        keyClick(editor, c.leave, c.leave == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QApplication::processEvents();
        ASSERT_EQ(m_dialogs->texts().size(), 1) << m_dialogs->texts().join(u'|').toStdString();
        ASSERT_EQ(grid->indexWidget(cell), editor) << "refused when left: the cell stays open";
        ASSERT_EQ(editor->selectedText(), editor->text());
        if (c.mend)
            keyClick(editor, c.mend);
        if (!c.typed.isEmpty())
            keyClicks(editor, c.typed);
        QApplication::processEvents();
        m_dialogs->clear();
        // Pressed with the keys still in the cell (the focus unmoved): the command takes the cell.
        form.btnSumy()->click();
        QApplication::processEvents();
        if (!c.sums) {
            EXPECT_TRUE(m_dialogs->texts().size() == 1 && m_dialogs->texts().first().startsWith(u"Kwota jest za mała"))
                << m_dialogs->texts().join(u'|').toStdString();
            EXPECT_EQ(grid->indexWidget(cell), editor) << "the cell stays open";
            EXPECT_EQ(QApplication::focusWidget(), editor);
            EXPECT_EQ(editor->text().remove(u' '), refused);
            EXPECT_EQ(shown(grid, totalA), before) << "nothing counted";
        } else {
            EXPECT_TRUE(m_dialogs->texts().isEmpty()) << m_dialogs->texts().join(u'|').toStdString();
            EXPECT_FALSE(grid->indexWidget(cell)) << "the cell taken";
            EXPECT_EQ(shown(grid, totalA), QLatin1String(c.sums));
        }
    }
}

// The navigator works on the side shown and offers only edit, post and cancel.
TEST_P(BalanceFormTest, NavigatorWorksOnTheSideShown)
{
    if (!m_ready)
        return;
    sheet(100, 1, 0, nullptr, {});
    ShownSheet sheetShown(load(QStringLiteral("BILJ"), 1, 100));
    TBalanceSheetData &data = sheetShown.data;
    TFrmInpBilJZq &form = sheetShown.form;
    QStringList shownButtons;
    for (QToolButton *b : form.DBNavigator1()->findChildren<QToolButton *>())
        if (b->isVisible())
            shownButtons << b->objectName();
    EXPECT_EQ(shownButtons, (QStringList{QStringLiteral("NavEdit"), QStringLiteral("NavPost"),
                                         QStringLiteral("NavCancel")}));
    EXPECT_EQ(form.NavigatorTable(), &data.Aktywa());
    form.pgZakladki()->setCurrentIndex(1);
    EXPECT_EQ(form.NavigatorTable(), &data.Pasywa());
    // Edit, then cancel: the liabilities row is in edit and back again.
    auto *edit = form.DBNavigator1()->findChild<QToolButton *>(QStringLiteral("NavEdit"));
    auto *cancel = form.DBNavigator1()->findChild<QToolButton *>(QStringLiteral("NavCancel"));
    ASSERT_TRUE(edit && cancel);
    edit->click();
    EXPECT_TRUE(data.Pasywa().isEditing());
    cancel->click();
    EXPECT_FALSE(data.Pasywa().isEditing());
    form.pgZakladki()->setCurrentIndex(2);
    EXPECT_EQ(form.NavigatorTable(), nullptr);
    form.close();
}

} // namespace

PELLAR_ON_BOTH_BACKENDS(BalanceFormTest);
