// The debt report forms on the offscreen platform: Rb-Z typed and navigated by keys, its lists,
// saved, reopened, approved, corrected, deleted and printed; Rb-N; the public-debt pair in whole
// złoty; the matrix tables. PELLAR_SCREENSHOT_DIR set: the windows are saved there as pictures.

#include "core/ReportFormFixture.h"
#include "forms/plans/FormTestSupport.h"

#include "core/dmSprawZq_PRB.h"
#include "core/dmSprawZq_ZN.h"
#include "core/ui/ZatwWizZq.h"
#include "forms/plans/DebtMatrix.h"
#include "forms/plans/DebtPrint.h"
#include "forms/plans/FieldChain.h"
#include "forms/plans/ui/DebtListSheet.h"
#include "forms/plans/ui/DebtMatrixWidget.h"
#include "forms/plans/ui/InpN2Zq.h"
#include "forms/plans/ui/InpPRBNZq.h"
#include "forms/plans/ui/InpPRBZZq.h"
#include "forms/plans/ui/InpPZq.h"
#include "forms/plans/ui/InpUZq.h"
#include "forms/plans/ui/InpZ2Zq.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportRenderer.h"
#include "support/GridHeadings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>

using namespace pellar;
using namespace pellar::test;

namespace {

const QString kTemplates = QStringLiteral(PELLAR_DATA_DIR "/templates");

// --- the tables behind the matrices -------------------------------------------------------------

TEST(DebtMatrixTable, TabOrderRunsDownEachColumnAndFieldsFollowTheStoredRows)
{
    const DebtMatrix &z = LiabilitiesMatrix();
    EXPECT_EQ(z.cellCount(), 96);
    EXPECT_EQ(z.firstField(), QStringLiteral("E"));
    EXPECT_EQ(z.lastField(), QStringLiteral("E41ZF"));
    EXPECT_EQ(z.tabOrder(3, 2), 8 * 2 + 3);
    EXPECT_EQ(z.fieldAtTabOrder(8 * 2 + 3), QStringLiteral("E2KF"));
    EXPECT_EQ(z.fieldAtTabOrder(95), QStringLiteral("E41ZF"));
    EXPECT_EQ(z.fieldAtTabOrder(96), QString());
    EXPECT_EQ(z.fields().mid(0, 3),
              (QStringList{QStringLiteral("E"), QStringLiteral("EKO"), QStringLiteral("EKF")}));
    EXPECT_EQ(ReceivablesMatrix().fieldAtTabOrder(95), QStringLiteral("N41ZF"));

    // Printed F1..F7: Rb-Z stores them as F2, F7..F12, the public-debt form as F1..F7.
    const DebtMatrix &fz = GuaranteesMatrixZ();
    const DebtMatrix &fp = GuaranteesMatrixPRBZ();
    ASSERT_EQ(fz.rows.size(), 7);
    QStringList storedZ, storedP, printed;
    for (int r = 0; r < 7; ++r) {
        storedZ << fz.rows.at(r).code;
        storedP << fp.rows.at(r).code;
        printed << fp.rows.at(r).printed;
        EXPECT_EQ(fz.rows.at(r).printed, fp.rows.at(r).printed);
    }
    EXPECT_EQ(storedZ.join(u' '), QStringLiteral("F2 F7 F8 F9 F10 F11 F12"));
    EXPECT_EQ(storedP.join(u' '), QStringLiteral("F1 F2 F3 F4 F5 F6 F7"));
    EXPECT_EQ(printed.join(u' '), QStringLiteral("F1. F2. F3. F4. F5. F6. F7."));
    EXPECT_EQ(fz.tabOrder(6, 5), 41);
    EXPECT_EQ(fz.lastField(), QStringLiteral("F12U"));
    EXPECT_EQ(fp.lastField(), QStringLiteral("F7U"));
}

// The chains the fixed-field forms declare: a key in a field, the page shown and the field reached.
TEST(FieldChainTable, EveryFormsChainAsDeclared)
{
    struct Case
    {
        const char *form;
        FieldChain chain;
        const char *from;
        int key;
        bool ctrl;
        bool named;
        int page;
        const char *to;
    };
    const QList<Case> cases{
        {"Rb-Z Enter", LiabilitiesChain(false), "E41ZF", Qt::Key_Enter, false, true, 1, "F2"},
        {"Rb-Z Down", LiabilitiesChain(false), "E41ZF", Qt::Key_Down, false, true, 1, "F2"},
        {"Rb-Z Down to the securities", LiabilitiesChain(false), "F12U", Qt::Key_Down, false, true, 2, ""},
        {"Rb-Z elsewhere", LiabilitiesChain(false), "E41", Qt::Key_Down, false, false, -1, ""},
        {"PRBZ Enter", LiabilitiesChain(true), "E41ZF", Qt::Key_Return, false, true, 1, "F1"},
        {"PRBZ Down", LiabilitiesChain(true), "E41ZF", Qt::Key_Down, false, false, -1, ""},
        {"PRBZ to the securities", LiabilitiesChain(true), "F7U", Qt::Key_Return, false, true, 2, ""},
        {"Rb-U 2003", LostIncomeChain(true), "G9", Qt::Key_Return, false, true, 1, "H"},
        {"Rb-U 2002 part I", LostIncomeChain(false), "G8", Qt::Key_Return, false, true, 1, "H"},
        {"Rb-U 2002 part II", LostIncomeChain(false), "H2B", Qt::Key_Return, false, true, 2, "L"},
        {"Rb-U last field", LostIncomeChain(true), "J", Qt::Key_Return, false, false, -1, ""},
        {"Rb-PDP Down", TaxIncomeChain(true), "U1", Qt::Key_Down, false, true, -1, "U4"},
        {"Rb-PDP Up", TaxIncomeChain(true), "A2W", Qt::Key_Up, false, true, -1, "A1WP"},
        {"Rb-PDP Down 2002", TaxIncomeChain(false), "U5", Qt::Key_Down, false, true, -1, ""},
        {"Rb-PDP Ctrl+Right at the end", TaxIncomeChain(true), "UU111", Qt::Key_Right, true, true, -1, ""},
        {"Rb-PDP Right alone", TaxIncomeChain(true), "U1", Qt::Key_Right, false, false, -1, ""},
    };
    for (const Case &c : cases) {
        const FieldStep *step = FindFieldStep(c.chain, QLatin1String(c.from), c.key, c.ctrl);
        ASSERT_EQ(step != nullptr, c.named) << c.form;
        if (!step)
            continue;
        EXPECT_EQ(step->page, c.page) << c.form;
        EXPECT_EQ(step->to, QLatin1String(c.to)) << c.form;
    }
    for (const char *kind : {"Z", "N", "PRBZ", "PRBN"})
        EXPECT_TRUE(IsFixedDebtKind(QLatin1String(kind))) << kind;
    for (const char *kind : {"U", "P", "RB30", "BILJ"})
        EXPECT_FALSE(IsFixedDebtKind(QLatin1String(kind))) << kind;
}

TEST(DebtMatrixTable, InterestTypesAndCurrencies)
{
    EXPECT_TRUE(IsInterestType(QStringLiteral("i"), false));
    EXPECT_FALSE(IsInterestType(QStringLiteral("i"), true));
    EXPECT_FALSE(IsInterestType(QString(), false));
    EXPECT_EQ(InterestTypes(true).size(), 2);
    EXPECT_EQ(CurrencyMenuItems().size(), 11);
    EXPECT_EQ(CurrencyCodeOf(QStringLiteral("EUR - Euro")), QStringLiteral("EUR"));
    EXPECT_EQ(CurrencyCodeOf(QStringLiteral("PLN")), QStringLiteral("PLN"));
}

// A fixed-field form as the officer opens it: the period its report is due in, the plan entry of
// a public-debt report, a field of its first sheet for each command and the table they are stored in.
struct FixedForm
{
    const char *name;
    const char *kind;
    const char *period;
    const char *planPart; // the part of the plan entry (public-debt forms), else null
    std::function<std::unique_ptr<TFrmDebtInpZq>()> make;
    QStringList fields;
    const char *table;
};

template <class Form> std::unique_ptr<TFrmDebtInpZq> makeForm()
{
    return std::make_unique<Form>();
}

const QList<FixedForm> &fixedForms()
{
    static const QList<FixedForm> forms{
        {"Rb-Z", "Z", "1", nullptr, makeForm<TFrmInpZ2Zq>, {"E1", "E11", "E2", "E21"}, "ZqZ2"},
        {"Rb-N", "N", "1", nullptr, makeForm<TFrmInpN2Zq>, {"N1", "N11", "N2", "N21"}, "ZqN2"},
        {"PRBZ", "PRBZ", "1", "02", makeForm<TfrmInpPRBZZq>, {"E1", "E11", "E2", "E21"}, "ZqPRBZE"},
        {"PRBN", "PRBN", "1", "03", makeForm<TfrmInpPRBNZq>, {"N1", "N11", "N2", "N21"}, "ZqPRBN"},
        {"Rb-PDP", "P", "2", nullptr, makeForm<TFrmInpP2Zq>, {"A2W", "A3W", "A4W", "A5W"}, "ZqP2"},
        {"Rb-U", "U", "4", nullptr, makeForm<TFrmInpU2Zq>, {"G1", "G2", "G3", "G4"}, "ZqU2"},
    };
    return forms;
}

// What a field shows, read as an amount (grouped or not).
Money shownAmount(const QLineEdit *field)
{
    QString text = field->text();
    text.remove(u' ').remove(QChar(0x00A0));
    return Money::parse(text).value_or(Money::fromGrosze(-1));
}

// A field clicked and typed into.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus(Qt::MouseFocusReason);
    keyClicks(field, text);
}

// The windows a command opens over the form (the addressee, a preview, the label) are confirmed
// as they appear.
class ConfirmWindows
{
public:
    explicit ConfirmWindows(QWidget *form)
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [form] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d != form && d->isVisible())
                    d->accept();
        });
        m_poll.start();
    }

private:
    QTimer m_poll;
};

class DebtFormTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        if (!m_database)
            return;
        setPeriod(QStringLiteral("1"));
    }

    // The stored amounts of a one-row table: field -> value (null as an invalid QVariant).
    QVariantMap storedRow(const QString &table, int id)
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW=:ID").arg(table));
        q.bindValue(QStringLiteral(":ID"), id);
        EXPECT_TRUE(q.exec());
        QVariantMap out;
        int rows = 0;
        const QSqlRecord record = q.record();
        while (q.next()) {
            ++rows;
            for (int i = 0; i < record.count(); ++i)
                out.insert(record.fieldName(i).toUpper(), q.value(i));
        }
        out.insert(QStringLiteral("#ROWS"), rows);
        return out;
    }

    int addPlanEntry(const QString &kind, const QString &pt)
    {
        exec(QStringLiteral(
                 "INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1,VAL3) "
                 "VALUES (%1,%2,'24','1',0,'%3','801','80101','%4','12')")
                 .arg(kUnit)
                 .arg(kWom)
                 .arg(kind, pt));
        return scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
    }

    void openSubtype(const QString &kind, int subtype)
    {
        (*m_dialogs)->enqueue(Answer::Yes);
        m_opening.emplace();
        ASSERT_TRUE(m_opening->open(true, kind, subtype));
    }

    ReportEngine &print(const QString &kind)
    {
        m_engine = std::make_unique<ReportEngine>();
        EXPECT_TRUE(PrepareDebtPrint(*m_engine, kind, kTemplates));
        EXPECT_TRUE(m_engine->prepare()) << m_engine->errorString().toStdString();
        return *m_engine;
    }

    std::unique_ptr<ReportEngine> m_engine;

    // The form on a report of its kind in work, shown with the keys in it.
    std::unique_ptr<TFrmDebtInpZq> openFixed(const FixedForm &f)
    {
        setPeriod(QString::fromLatin1(f.period));
        if (f.planPart)
            openSubtype(QString::fromLatin1(f.kind),
                        addPlanEntry(QString::fromLatin1(f.kind), QString::fromLatin1(f.planPart)));
        else
            openReport(QString::fromLatin1(f.kind));
        std::unique_ptr<TFrmDebtInpZq> form = f.make();
        form->show();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        return form;
    }

    // The foreign credits of Rb-Z or of its public-debt pair, by keys: rows numbered 1..n as typed,
    // the currency chosen on a new row, saved, reopened and deleted by Shift+Del, Ctrl+Del and
    // the navigator.
    template <class Form> void creditsByKeys(const QString &table, qint64 nominal);
};

TEST_P(DebtFormTest, RbZTypedByKeysListsSavedReopenedApprovedAndPrinted)
{
    openReport(QStringLiteral("Z"));
    const int id = headerId();
    auto form = std::make_unique<TFrmInpZ2Zq>();
    form->show();
    QApplication::setActiveWindow(form.get());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Rb-Z - Szkoła Podstawowa nr 1"));
    ASSERT_EQ(nameOfFocus(), QStringLiteral("Ed_E"));
    for (const char *list : {"GridPW", "GridKZ"})
        pellar::test::ExpectHeadingsWhole(form->findChild<QTableView *>(QLatin1String(list)));

    // Down each column: Enter and Down go to the next row, Ctrl+Right to the next column.
    keyClicks(focused(), QStringLiteral("1500.5"));
    enter(focused());
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_E1"));
    keyClicks(focused(), QStringLiteral("1000"));
    keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_E11"));
    keyClick(focused(), Qt::Key_Right, {}, Qt::ControlModifier);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_E11KO"));
    keyClick(focused(), Qt::Key_Left, {}, Qt::ControlModifier);
    keyClick(focused(), Qt::Key_Up);
    keyClick(focused(), Qt::Key_Up);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_E"));
    clearMessages();
    keyClick(focused(), Qt::Key_Up);
    EXPECT_EQ(messages(), QStringList{kFirstFieldNotice});
    // Down in the last matrix field opens the guarantees at F2 (printed F1).
    form->field(QStringLiteral("E41ZF"))->setFocus();
    keyClick(focused(), Qt::Key_Down);
    EXPECT_EQ(form->PCtrl()->currentIndex(), 1);
    EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_F2"));
    keyClicks(focused(), QStringLiteral("77"));
    EXPECT_EQ(form->field(QStringLiteral("F2"))->text(), QStringLiteral("77"));
    shoot(form.get(), QStringLiteral("rb-z-guarantees"));
    form->field(QStringLiteral("F12U"))->setFocus();
    clearMessages();
    keyClick(focused(), Qt::Key_Right, {}, Qt::ControlModifier);
    EXPECT_EQ(messages(), QStringList{kLastFieldNotice});
    enter(focused());
    EXPECT_EQ(form->PCtrl()->currentIndex(), 2);

    // Securities: two rows, the first deleted, the rest numbered 1..n; "EUR - Euro" stores EUR.
    DebtListSheet *pw = form->list(0);
    MemTable &securities = pw->table();
    for (const char *nominal : {"100", "250"}) {
        insertRowByKey(pw->grid());
        EXPECT_EQ(pw->currentField(), QStringLiteral("PI"));
        securities.fieldByName(QStringLiteral("PI")).setValue(QStringLiteral("s"));
        securities.fieldByName(QStringLiteral("PWN"))
            .setValue(Money::parse(QString::fromLatin1(nominal)).value());
        ASSERT_TRUE(pw->postRow());
    }
    pw->chooseCurrency(QStringLiteral("EUR - Euro"));
    ASSERT_TRUE(pw->postRow());
    securities.first();
    pw->grid()->setFocus();
    (*m_dialogs)->enqueue(Answer::Yes);
    keyClick(pw->grid(), Qt::Key_Delete, {}, Qt::ShiftModifier);
    ASSERT_EQ(securities.recordCount(), 1);
    securities.first();
    EXPECT_EQ(securities.fieldByName(QStringLiteral("LP")).asInteger(), 1);
    EXPECT_EQ(securities.fieldByName(QStringLiteral("PWE")).asString(), QStringLiteral("EUR"));

    // A credit: F5 offers the currencies; a row without its nominal value stays in edit.
    form->PCtrl()->setCurrentIndex(3);
    DebtListSheet *kz = form->list(1);
    insertRowByKey(kz->grid());
    kz->table().fieldByName(QStringLiteral("KZO")).setValue(Money::parse(QStringLiteral("4,5")).value());
    clearMessages();
    EXPECT_FALSE(kz->postRow());
    EXPECT_EQ(messages(), QStringList{kCreditWithoutNominal});
    EXPECT_TRUE(kz->table().isEditing());
    kz->table().fieldByName(QStringLiteral("KZN")).setValue(Money::fromGrosze(5000000));
    ASSERT_TRUE(kz->postRow());
    // An untouched new row goes silently.
    insertRowByKey(kz->grid());
    clearMessages();
    EXPECT_TRUE(kz->postRow());
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_EQ(kz->table().recordCount(), 1);
    shoot(form.get(), QStringLiteral("rb-z-credits"));
    form->close();
    form.reset();

    const QVariantMap z = storedRow(QStringLiteral("ZqZ2"), id);
    EXPECT_EQ(z.value(QStringLiteral("#ROWS")).toInt(), 1);
    EXPECT_DOUBLE_EQ(z.value(QStringLiteral("E")).toDouble(), 1500.5);
    EXPECT_DOUBLE_EQ(z.value(QStringLiteral("E1")).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(z.value(QStringLiteral("F2")).toDouble(), 77);
    int zeros = 0;
    for (const QString &f : LiabilitiesMatrix().fields() + GuaranteesMatrixZ().fields()) {
        EXPECT_FALSE(z.value(f).isNull()) << f.toStdString();
        zeros += z.value(f).toDouble() == 0.0;
    }
    EXPECT_EQ(zeros, 138 - 3);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM ZqZ2PW WHERE IDSPRAW=:ID AND LP=1 AND PWE='EUR'"), id)
            .toInt(),
        1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT KZN FROM ZqZ2KZ WHERE IDSPRAW=:ID"), id).toDouble(), 50000.0);

    // Reopened: the values are back; E differs from E1+E2+E3+E4, the rules say so in the error line.
    form = std::make_unique<TFrmInpZ2Zq>();
    form->show();
    QApplication::setActiveWindow(form.get());
    EXPECT_EQ(form->field(QStringLiteral("E"))->text(), QStringLiteral("1 500,50"));
    EXPECT_EQ(form->list(0)->table().recordCount(), 1);
    form->BtnWeryfikujClick();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM ZqBLEDY WHERE IDSPRAW=:ID AND POLE='E'"), id).toInt(), 1)
        << messages().join(u'|').toStdString();
    form->field(QStringLiteral("E1"))->setFocus();
    form->field(QStringLiteral("E"))->setFocus();
    EXPECT_FALSE(form->EdBl()->text().isEmpty());
    shoot(form.get(), QStringLiteral("rb-z"));

    // Printed as the paper form.
    {
        ReportEngine &engine = print(QStringLiteral("Z"));
        QTemporaryDir dir;
        const QString text = pdfText(engine.preparedReport(), dir.filePath(QStringLiteral("rb-z.pdf")));
        for (const char *expected : {"Rb-Z", "ZOBOWIĄZANIA WG", "1 500,50", "1 000,00", "EUR", "50 000,00",
                                     "Szkoła Podstawowa nr 1", "F1.", "77,00"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
        // The report's date stands above "(rok, miesiąc, dzień)".
        const QString date = header().fieldByName(QStringLiteral("DAT_SKW")).asDateTime().date().toString(Qt::ISODate);
        ASSERT_FALSE(date.isEmpty());
        EXPECT_EQ(engine.preparedReport().textsOf(QStringLiteral("data_spr")), QStringList{date});
        EXPECT_TRUE(text.contains(date)) << text.toStdString();
    }

    // Approved through the wizard (the fixture answers it), no print; then read-only.
    (*m_dialogs)->enqueue(Answer::No);
    form->BtnZakonczClick();
    EXPECT_FALSE(closingDate(id).isNull());
    EXPECT_TRUE(form->field(QStringLiteral("E"))->isReadOnly());
    EXPECT_FALSE(form->BtnZakoncz()->isEnabled());

    // Corrected: a new open version with the same amounts, then deleted back to the approved one.
    (*m_dialogs)->enqueue(Answer::Yes);
    form->BtnKorClick();
    EXPECT_EQ(header().fieldByName(QStringLiteral("WERSJA")).asInteger(), 1);
    EXPECT_FALSE(form->field(QStringLiteral("E"))->isReadOnly());
    EXPECT_EQ(StoreZN()->MemZ2().fieldByName(QStringLiteral("E")).asMoney(), Money::fromGrosze(150050));
    EXPECT_FALSE(form->LblKor()->isHidden());
    (*m_dialogs)->enqueue(Answer::Yes);
    EXPECT_TRUE(form->DeleteCurrentReport());
    EXPECT_EQ(header().fieldByName(QStringLiteral("WERSJA")).asInteger(), 0);
    EXPECT_TRUE(form->SaveOnClose);
    form->close();
}

template <class Form> void DebtFormTest::creditsByKeys(const QString &table, qint64 nominal)
{
    const int id = headerId();
    {
        Form form;
        form.show();
        QApplication::setActiveWindow(&form);
        form.PCtrl()->setCurrentIndex(3);
        DebtListSheet *kz = form.list(1);
        EXPECT_EQ(form.NavigatorTable(), &kz->table());
        MemTable &t = kz->table();
        QTableView *grid = kz->grid();
        grid->setFocus();
        keyClick(grid, Qt::Key_Insert);
        ASSERT_TRUE(t.isEditing());
        EXPECT_EQ(t.fieldByName(QStringLiteral("LP")).asInteger(), 1);
        // F5 offers the currencies; the choice goes into the row being entered.
        keyClick(grid, Qt::Key_F5);
        EXPECT_TRUE(kz->currencyMenu()->isVisible());
        kz->currencyMenu()->actions().at(1)->trigger(); // "EUR - Euro"
        kz->currencyMenu()->hide();
        EXPECT_EQ(t.fieldByName(QStringLiteral("KZW")).asString(), QStringLiteral("EUR"));
        t.fieldByName(QStringLiteral("KZN")).setValue(Money::fromGrosze(nominal));
        keyClick(grid, Qt::Key_Down); // posted, and the next row proposed after it
        EXPECT_EQ(t.fieldByName(QStringLiteral("LP")).asInteger(), 2);
        t.fieldByName(QStringLiteral("KZN")).setValue(Money::fromGrosze(2 * nominal));
        form.close(); // posts the second row
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDSPRAW=:ID AND LP=1 AND KZW='EUR'").arg(table),
                     id)
                  .toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDSPRAW=:ID AND LP=2 AND KZW='PLN'").arg(table),
                     id)
                  .toInt(),
              1);
    {
        Form form;
        form.show();
        QApplication::setActiveWindow(&form);
        form.PCtrl()->setCurrentIndex(3);
        DebtListSheet *kz = form.list(1);
        MemTable &t = kz->table();
        QTableView *grid = kz->grid();
        ASSERT_EQ(t.recordCount(), 2);
        grid->setFocus();
        grid->setCurrentIndex(kz->model()->index(0, 1));
        // Shift+Del asks; the rest is numbered anew.
        clearMessages();
        (*m_dialogs)->enqueue(Answer::Yes);
        keyClick(grid, Qt::Key_Delete, {}, Qt::ShiftModifier);
        EXPECT_EQ(messages(), QStringList{kDeleteListRow});
        ASSERT_EQ(t.recordCount(), 1);
        t.first();
        EXPECT_EQ(t.fieldByName(QStringLiteral("LP")).asInteger(), 1);
        EXPECT_EQ(t.fieldByName(QStringLiteral("KZW")).asString(), QStringLiteral("PLN"));
        // Ctrl+Del answered No keeps the row; the navigator's delete removes it.
        (*m_dialogs)->enqueue(Answer::No);
        keyClick(grid, Qt::Key_Delete, {}, Qt::ControlModifier);
        EXPECT_EQ(t.recordCount(), 1);
        ASSERT_NE(form.navigatorDelete(), nullptr);
        EXPECT_TRUE(form.navigatorDelete()->isEnabled());
        (*m_dialogs)->enqueue(Answer::Yes);
        form.navigatorDelete()->click();
        EXPECT_EQ(t.recordCount(), 0);
        // On a fixed sheet the navigator is the amounts' and has no delete.
        form.PCtrl()->setCurrentIndex(0);
        EXPECT_FALSE(form.navigatorDelete()->isEnabled());
        EXPECT_NE(form.NavigatorTable(), &t);
        form.close();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDSPRAW=:ID").arg(table), id).toInt(), 0);
}

TEST_P(DebtFormTest, RbZCreditsNumberedGivenTheirCurrencyAndDeletedByKeys)
{
    openReport(QStringLiteral("Z"));
    creditsByKeys<TFrmInpZ2Zq>(QStringLiteral("ZqZ2KZ"), 5000050);
}

TEST_P(DebtFormTest, PublicDebtCreditsNumberedGivenTheirCurrencyAndDeletedByKeys)
{
    openSubtype(QStringLiteral("PRBZ"), addPlanEntry(QStringLiteral("PRBZ"), QStringLiteral("02")));
    creditsByKeys<TfrmInpPRBZZq>(QStringLiteral("ZqPRBZK"), 5000000);
}

// The lists by keys, on both sheets: Down then Up on a new row leaves no row; Enter at a row's end
// proposes the next row as Down does (its number, "PLN"); the currency cell has its menu on a
// right click.
TEST_P(DebtFormTest, RbZListsNewRowsByKeysAndTheCurrencyMenuOnARightClick)
{
    openReport(QStringLiteral("Z"));
    const int id = headerId();
    {
        TFrmInpZ2Zq form;
        form.show();
        QApplication::setActiveWindow(&form);
        for (int sheet : {0, 1}) {
            SCOPED_TRACE(sheet);
            QApplication::setActiveWindow(&form);
            form.PCtrl()->setCurrentIndex(2 + sheet);
            DebtListSheet *l = form.list(sheet);
            MemTable &t = l->table();
            QTableView *grid = l->grid();
            grid->setFocus();
            keyClick(grid, Qt::Key_Down);
            ASSERT_TRUE(t.isEditing());
            EXPECT_EQ(t.fieldByName(QStringLiteral("LP")).asInteger(), 1);
            keyClick(grid, Qt::Key_Up);
            QApplication::processEvents();
            EXPECT_FALSE(t.isEditing());
            EXPECT_EQ(t.recordCount(), 0);

            // A row typed, then Enter in its last cell: the next row proposed as Down proposes it.
            keyClick(grid, Qt::Key_Down);
            const QString nominal = sheet == 0 ? QStringLiteral("PWN") : QStringLiteral("KZN");
            if (sheet == 0)
                t.fieldByName(QStringLiteral("PI")).setValue(QStringLiteral("s"));
            grid->setCurrentIndex(l->model()->index(0, l->model()->columnOfField(nominal)));
            grid->setFocus();
            keyClicks(grid, QStringLiteral("7"));
            ASSERT_TRUE(focused());
            keyClicks(focused(), QStringLiteral("00"));
            grid->setCurrentIndex(l->model()->index(0, l->model()->columnCount() - 1));
            enter(focused());
            QApplication::processEvents();
            ASSERT_EQ(t.recordCount(), 1);
            ASSERT_TRUE(t.state() == MemTable::State::Insert);
            const QString currency = sheet == 0 ? QStringLiteral("PWE") : QStringLiteral("KZW");
            EXPECT_EQ(t.fieldByName(QStringLiteral("LP")).asInteger(), 2);
            EXPECT_EQ(t.fieldByName(currency).asString(), QStringLiteral("PLN"));
            keyClick(grid, Qt::Key_Up);
            QApplication::processEvents();
            EXPECT_EQ(t.recordCount(), 1);

            // The right click on the currency cell offers the menu; its choice is stored.
            const QModelIndex cell = l->model()->index(0, l->model()->columnOfField(currency));
            grid->setCurrentIndex(cell);
            const QPoint at = grid->visualRect(cell).center();
            QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
            QApplication::sendEvent(grid->viewport(), &menu);
            ASSERT_TRUE(l->currencyMenu()->isVisible());
            l->currencyMenu()->hide();
            l->currencyMenu()->actions().at(1)->trigger(); // "EUR - Euro"
            QApplication::processEvents();
            form.activateWindow();
            QApplication::setActiveWindow(&form);
            EXPECT_EQ(t.fieldByName(currency).asString(), QStringLiteral("EUR"));
            EXPECT_TRUE(l->postRow());

            // Down from the last row with a date that cannot be read: no row is added, the text is
            // not dropped. (The credits' date-and-time cells are the grid's date rule's.)
            if (sheet == 1)
                continue;
            const QString date = QStringLiteral("PDE");
            grid->setCurrentIndex(l->model()->index(0, l->model()->columnOfField(date)));
            grid->setFocus();
            keyClicks(grid, QStringLiteral("2"));
            ASSERT_TRUE(focused() && focused() != grid); // the cell is open
            keyClicks(focused(), QStringLiteral("004-13-45"));
            keyClick(focused(), Qt::Key_Down);
            QApplication::processEvents();
            EXPECT_EQ(t.recordCount(), 1);
            EXPECT_NE(t.state(), MemTable::State::Insert);
            if (auto *editor = qobject_cast<QLineEdit *>(focused())) {
                EXPECT_EQ(editor->text(), QStringLiteral("2004-13-45"));
            }
            keyClick(focused(), Qt::Key_Escape);
            if (t.isEditing())
                t.cancel();
        }
        form.close();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqZ2PW WHERE IDSPRAW=:ID"), id).toInt(), 1);
}

// A list row holding only what the form proposed (its number and "PLN") is no typing: it goes when
// it is left, whether "+" made it or Enter past a typed row's last cell; "Zamknij" stores none.
TEST_P(DebtFormTest, ProposalOnlyListRowIsNeverStored)
{
    struct Case
    {
        int sheet;       // 0 securities, 1 credits
        bool afterTyped; // Enter past a typed row's last cell, else "+" and nothing typed
    };
    const Case cases[] = {{0, false}, {1, false}, {0, true}, {1, true}};
    for (const char *k : {"Z", "PRBZ"}) {
        const QString kind = QString::fromLatin1(k);
        const bool publicDebt = kind == u"PRBZ";
        if (publicDebt)
            openSubtype(kind, addPlanEntry(kind, QStringLiteral("02")));
        else
            openReport(kind);
        const int id = headerId();
        for (const Case &c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 list %2 %3").arg(kind).arg(c.sheet).arg(c.afterTyped ? "Enter" : "+")
                             .toStdString());
            const QString table = publicDebt ? (c.sheet == 0 ? QStringLiteral("ZqPRBZP") : QStringLiteral("ZqPRBZK"))
                                             : (c.sheet == 0 ? QStringLiteral("ZqZ2PW") : QStringLiteral("ZqZ2KZ"));
            const QString count = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IDSPRAW=:ID").arg(table);
            const int before = scalar(count, id).toInt();
            {
                std::unique_ptr<TFrmDebtInpZq> form;
                if (publicDebt)
                    form = std::make_unique<TfrmInpPRBZZq>();
                else
                    form = std::make_unique<TFrmInpZ2Zq>();
                form->show();
                QApplication::setActiveWindow(form.get());
                form->PCtrl()->setCurrentIndex(2 + c.sheet);
                QApplication::processEvents();
                DebtListSheet *l = form->list(c.sheet);
                MemTable &t = l->table();
                QTableView *grid = l->grid();
                const int rows = t.recordCount();
                auto *plus = form->findChild<QToolButton *>(QStringLiteral("NavInsert"));
                ASSERT_TRUE(plus && plus->isEnabled());
                plus->click();
                QApplication::processEvents();
                ASSERT_EQ(t.state(), MemTable::State::Insert);
                EXPECT_EQ(t.fieldByName(QStringLiteral("LP")).asInteger(), rows + 1);
                if (c.afterTyped) {
                    const int row = l->model()->currentRow();
                    if (c.sheet == 0)
                        t.fieldByName(publicDebt ? QStringLiteral("PRI") : QStringLiteral("PI"))
                            .setValue(QStringLiteral("s"));
                    const QString nominal = c.sheet == 0 ? QStringLiteral("PWN") : QStringLiteral("KZN");
                    grid->setCurrentIndex(l->model()->index(row, l->model()->columnOfField(nominal)));
                    grid->setFocus();
                    keyClicks(grid, QStringLiteral("7"));
                    ASSERT_TRUE(focused());
                    keyClicks(focused(), QStringLiteral("00"));
                    grid->setCurrentIndex(l->model()->index(row, l->model()->columnCount() - 1));
                    enter(focused() ? focused() : grid);
                    QApplication::processEvents();
                    ASSERT_EQ(t.recordCount(), rows + 1); // posted
                    ASSERT_EQ(t.state(), MemTable::State::Insert); // the next row proposed
                }
                auto *close = form->findChild<QToolButton *>(QStringLiteral("ToolbarButton971"));
                ASSERT_TRUE(close);
                clearMessages();
                close->click();
                QApplication::processEvents();
                EXPECT_FALSE(form->isVisible());
                EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
            }
            EXPECT_EQ(scalar(count, id).toInt(), before + (c.afterTyped ? 1 : 0));
        }
    }
}

// The currencies' menu, once moved in by the keys, takes the focus whenever it pops up: shut by Esc,
// with a cell open or not, it gives the keys back to the list.
TEST_P(DebtFormTest, CurrencyMenuShutGivesTheKeysBackToTheList)
{
    openReport(QStringLiteral("Z"));
    TFrmInpZ2Zq form;
    form.show();
    QApplication::setActiveWindow(&form);
    form.PCtrl()->setCurrentIndex(3);
    DebtListSheet *kz = form.list(1);
    QTableView *grid = kz->grid();
    grid->setFocus();
    keyClick(grid, Qt::Key_Insert);
    grid->setCurrentIndex(kz->model()->index(0, kz->model()->columnOfField(QStringLiteral("KZN"))));
    QMenu *menu = kz->currencyMenu();
    for (const bool open : {false, true, false}) {
        SCOPED_TRACE(open ? "a cell open" : "no cell open");
        if (open)
            keyClicks(grid, QStringLiteral("5"));
        keyClick(focused(), Qt::Key_F5);
        ASSERT_TRUE(menu->isVisible());
        keyClick(menu, Qt::Key_Down);
        keyClick(menu, Qt::Key_Escape);
        QApplication::processEvents();
        // The offscreen platform made the menu the active window; a window system keeps the form.
        QApplication::setActiveWindow(&form);
        QApplication::processEvents();
        EXPECT_FALSE(menu->isVisible());
        QWidget *keys = focused();
        EXPECT_TRUE(keys == grid || grid->isAncestorOf(keys))
            << (keys ? keys->metaObject()->className() : "no widget");
    }
    kz->table().cancel();
    form.close();
}

// Esc in a field takes back what was typed there; the form stays open and stores nothing of it.
TEST_P(DebtFormTest, EscInAFieldTakesBackTheTypingAndKeepsTheFormOpen)
{
    openReport(QStringLiteral("Z"));
    const int id = headerId();
    {
        TFrmInpZ2Zq form;
        form.show();
        QApplication::setActiveWindow(&form);
        QLineEdit *e = form.field(QStringLiteral("E1"));
        e->setFocus();
        keyClicks(e, QStringLiteral("123"));
        ASSERT_EQ(e->text(), QStringLiteral("123"));
        keyClick(e, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(form.isVisible());
        EXPECT_NE(e->text(), QStringLiteral("123"));
        form.field(QStringLiteral("E"))->setFocus();
        QApplication::processEvents();
        form.close();
    }
    EXPECT_DOUBLE_EQ(storedRow(QStringLiteral("ZqZ2"), id).value(QStringLiteral("E1")).toDouble(), 0.0);
}

// The navigator's "Anuluj" takes back what was typed into the fields, the field with the cursor
// (entered again, nothing typed into it) showing its record again: leaving it writes nothing back,
// and the close stores no cancelled figure. A figure pasted over the field after the cancel is
// typing, even the one shown before it and pasted with a spreadsheet cell's line break: it stays
// and is stored.
TEST_P(DebtFormTest, NavigatorCancelTakesBackTheFieldsTyped)
{
    struct Case
    {
        const char *name;
        const char *typedAgain; // into the field entered again, before the cancel
        bool pasteShown;        // after the cancel, the figure shown on entering it again pasted
        qint64 stored;          // grosze
    };
    const Case cases[] = {{"entered again, nothing typed", "", false, 0},
                          {"a digit typed, then the figure shown before pasted", "7", true, 50000}};
    openReport(QStringLiteral("N"));
    const int id = headerId();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            TFrmInpN2Zq form;
            form.show();
            QApplication::setActiveWindow(&form);
            QLineEdit *n1 = form.field(QStringLiteral("N1"));
            QLineEdit *n2 = form.field(QStringLiteral("N2"));
            typeInto(n1, QStringLiteral("500"));
            n2->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            n1->setFocus(Qt::MouseFocusReason); // back into it
            QApplication::processEvents();
            const QString shownAgain = n1->text();
            keyClicks(n1, QString::fromLatin1(c.typedAgain));
            auto *cancel = form.findChild<QToolButton *>(QStringLiteral("NavCancel"));
            ASSERT_TRUE(cancel && cancel->isEnabled());
            cancel->click();
            QApplication::processEvents();
            QApplication::processEvents();
            if (c.pasteShown) {
                QGuiApplication::clipboard()->setText(shownAgain + QStringLiteral("\n"));
                QTest::keyClick(n1, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(n1, Qt::Key_V, Qt::ControlModifier);
                QApplication::processEvents();
            }
            EXPECT_EQ(shownAmount(n1), Money::fromGrosze(c.stored)) << n1->text().toStdString();
            n2->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            EXPECT_EQ(shownAmount(n1), Money::fromGrosze(c.stored)) << n1->text().toStdString();
            form.close();
        }
        EXPECT_DOUBLE_EQ(storedRow(QStringLiteral("ZqN2"), id).value(QStringLiteral("N1")).toDouble(), double(c.stored) / 100);
    }
}

TEST_P(DebtFormTest, RbZSavedUntouchedIsOneRowOfZerosAndPreviewWritesNothing)
{
    openReport(QStringLiteral("Z"));
    const int id = headerId();
    {
        TFrmInpZ2Zq form;
        form.Preview = true;
        form.show();
        EXPECT_TRUE(form.field(QStringLiteral("E"))->isReadOnly());
        EXPECT_FALSE(form.BtnZakoncz()->isVisible());
        EXPECT_FALSE(form.btnUsunSpr()->isVisible());
        EXPECT_FALSE(form.BtnKor()->isVisible());
        insertRowByKey(form.list(0)->grid());
        EXPECT_EQ(form.list(0)->table().recordCount(), 0);
        form.close();
    }
    EXPECT_EQ(storedRow(QStringLiteral("ZqZ2"), id).value(QStringLiteral("#ROWS")).toInt(), 0);
    {
        TFrmInpZ2Zq form;
        form.show();
        form.close();
    }
    const QVariantMap z = storedRow(QStringLiteral("ZqZ2"), id);
    EXPECT_EQ(z.value(QStringLiteral("#ROWS")).toInt(), 1);
    int zeros = 0;
    for (const QString &f : LiabilitiesMatrix().fields() + GuaranteesMatrixZ().fields())
        zeros += !z.value(f).isNull() && z.value(f).toDouble() == 0.0;
    EXPECT_EQ(zeros, 138);
}

TEST_P(DebtFormTest, BadInterestTypeKeepsTheRowsOtherEditsAndOpensTheLookup)
{
    openReport(QStringLiteral("Z"));
    TFrmInpZ2Zq form;
    form.show();
    form.PCtrl()->setCurrentIndex(2);
    DebtListSheet *pw = form.list(0);
    insertRowByKey(pw->grid());
    MemTable &t = pw->table();
    t.fieldByName(QStringLiteral("PI")).setValue(QStringLiteral("x"));
    t.fieldByName(QStringLiteral("PWN")).setValue(Money::fromGrosze(12300));
    clearMessages();
    EXPECT_FALSE(pw->postRow());
    EXPECT_EQ(messages(), QStringList{kPickFromDictionary});
    EXPECT_TRUE(t.isEditing());
    EXPECT_EQ(t.fieldByName(QStringLiteral("PWN")).asMoney(), Money::fromGrosze(12300));
    EXPECT_EQ(t.fieldByName(QStringLiteral("PI")).asString(), QStringLiteral("s"));
    EXPECT_TRUE(pw->interestLookup()->isVisible());
    EXPECT_EQ(pw->interestLookup()->count(), 3);
    pw->interestLookup()->hidePopup();
    // The lookup writes the code chosen.
    emit pw->interestLookup()->activated(2);
    EXPECT_EQ(t.fieldByName(QStringLiteral("PI")).asString(), QStringLiteral("i"));
    EXPECT_TRUE(pw->postRow());
    EXPECT_EQ(t.fieldByName(QStringLiteral("LP")).asInteger(), 1);
    form.close();
}

// A list row refused while its sheet is turned away: a refused date left open there keeps its
// cell and the cursor when the sheet is turned to again, and the navigator's "✓" pressed on another
// sheet stops at it, or at the row's missing interest type, with the list sheet brought forward and
// the keys in the cell (the lookup) that wants mending.
TEST_P(DebtFormTest, ListRowRefusedFromAnotherSheetComesForwardWithItsCell)
{
    openReport(QStringLiteral("Z"));
    TFrmInpZ2Zq form;
    form.show();
    QApplication::setActiveWindow(&form);
    form.PCtrl()->setCurrentIndex(2);
    DebtListSheet *pw = form.list(0);
    TInpGrid *grid = pw->grid();
    MemTable &t = pw->table();
    t.append();
    t.fieldByName(QStringLiteral("PI")).setValue(QStringLiteral("s"));
    t.fieldByName(QStringLiteral("PWN")).setValue(Money::fromGrosze(4500));
    t.post();
    insertRowByKey(grid);
    // Its type given before its column is left (left empty, the lookup would open at once).
    t.fieldByName(QStringLiteral("PI")).setValue(QStringLiteral("s"));
    const QModelIndex date = pw->model()->index(1, pw->model()->columnOfField(QStringLiteral("PDE")));
    grid->setCurrentIndex(date);
    grid->setFocus();
    keyClicks(grid, QStringLiteral("2"));
    QWidget *editor = focused();
    ASSERT_TRUE(editor && editor != grid); // the cell is open
    keyClicks(editor, QStringLiteral("004-13-45"));
    form.PCtrl()->setCurrentIndex(0);
    QApplication::processEvents();
    form.PCtrl()->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_EQ(grid->currentIndex(), date) << "the refused cell keeps the cursor";
    EXPECT_EQ(focused(), editor) << "and the keys";

    auto *post = form.findChild<QToolButton *>(QStringLiteral("NavPost"));
    ASSERT_TRUE(post);
    form.PCtrl()->setCurrentIndex(0);
    QApplication::processEvents();
    clearMessages();
    post->click();
    QApplication::processEvents();
    EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
    EXPECT_EQ(form.PCtrl()->currentIndex(), 2) << "the list sheet comes forward";
    EXPECT_EQ(grid->currentIndex(), date);
    EXPECT_EQ(focused(), editor);
    EXPECT_EQ(t.state(), MemTable::State::Insert);

    keyClick(editor, Qt::Key_Escape);
    t.fieldByName(QStringLiteral("PWN")).setValue(Money::fromGrosze(12300));
    t.fieldByName(QStringLiteral("PI")).clear();
    form.PCtrl()->setCurrentIndex(0);
    QApplication::processEvents();
    post->click();
    QApplication::processEvents();
    EXPECT_EQ(form.PCtrl()->currentIndex(), 2);
    EXPECT_EQ(pw->currentField(), QStringLiteral("PI"));
    EXPECT_TRUE(pw->interestLookup()->isVisible());
    EXPECT_TRUE(focused() == pw->interestLookup() || focused() == pw->interestLookup()->view())
        << "the keys go to the lookup over the cell lit";
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    pw->interestLookup()->hidePopup();
    pw->interestLookup()->hide();

    // Turning the sheets away and back posts (and refuses) nothing of the row being entered.
    clearMessages();
    form.PCtrl()->setCurrentIndex(0);
    form.PCtrl()->setCurrentIndex(2);
    QApplication::processEvents();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    form.close();
}

TEST_P(DebtFormTest, RbNLastFieldAndSavedWithOneAmount)
{
    openReport(QStringLiteral("N"));
    const int id = headerId();
    {
        TFrmInpN2Zq form;
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_EQ(form.btnView()->text(), QStringLiteral("Podgląd"));
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_N"));
        keyClicks(focused(), QStringLiteral("321,09"));
        form.field(QStringLiteral("N41ZF"))->setFocus();
        clearMessages();
        enter(focused());
        EXPECT_EQ(messages(), QStringList{kLastFieldNotice});
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_N41ZF"));
        keyClick(focused(), Qt::Key_Down);
        EXPECT_EQ(messages().size(), 2);
        shoot(&form, QStringLiteral("rb-n"));
        form.close();
    }
    const QVariantMap n = storedRow(QStringLiteral("ZqN2"), id);
    EXPECT_DOUBLE_EQ(n.value(QStringLiteral("N")).toDouble(), 321.09);
    int zeros = 0;
    for (const QString &f : ReceivablesMatrix().fields())
        zeros += !n.value(f).isNull() && n.value(f).toDouble() == 0.0;
    EXPECT_EQ(zeros, 95);

    ReportEngine &engine = print(QStringLiteral("N"));
    QTemporaryDir dir;
    const QString text = pdfText(engine.preparedReport(), dir.filePath(QStringLiteral("rb-n.pdf")));
    for (const char *expected :
         {"Rb-N", "NALEŻNOŚCI", "321,09", "dostaw towarów i usług", "Szkoła Podstawowa nr 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(engine.preparedReport().textsOf(QStringLiteral("data_spr")).size(), 1);
    EXPECT_NE(engine.preparedReport().textsOf(QStringLiteral("data_spr")).value(0).trimmed(), QString());
}

TEST_P(DebtFormTest, PublicDebtFormsTakeWholeZlotyAndNameTheirGroup)
{
    const int subtype = addPlanEntry(QStringLiteral("PRBZ"), QStringLiteral("02"));
    openSubtype(QStringLiteral("PRBZ"), subtype);
    StorePRB()->EnablePartNames();
    const int id = headerId();
    {
        TfrmInpPRBZZq form;
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(form.matrix(0)->descriptionLabel()->isVisible());
        EXPECT_TRUE(form.matrix(0)->descriptionLabel()->text().startsWith(kGroupCaption));
        EXPECT_EQ(form.btnView()->text(), QStringLiteral("Podgląd"));
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_E"));
        // "15,5": the comma is refused with a hint, as a letter is; the digit after it is kept.
        keyClicks(focused(), QStringLiteral("15,5"));
        EXPECT_EQ(form.field(QStringLiteral("E"))->text(), QStringLiteral("155"));
        EXPECT_EQ(form.EdBl()->text(), kWholeZlotyHint);
        // Pasted decimals are refused whole.
        QLineEdit *e1 = form.field(QStringLiteral("E1"));
        e1->setFocus();
        e1->selectAll();
        form.EdBl()->clear();
        const QString before = e1->text();
        QApplication::clipboard()->setText(QStringLiteral("2.5"));
        e1->paste();
        EXPECT_EQ(e1->text(), before);
        EXPECT_EQ(form.EdBl()->text(), kWholeZlotyHint);
        QApplication::clipboard()->setText(QStringLiteral("25"));
        e1->selectAll();
        e1->paste();
        EXPECT_EQ(e1->text(), QStringLiteral("25"));
        // No arrow moves here; Enter in the last matrix field opens the guarantees at F1.
        keyClick(e1, Qt::Key_Down);
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_E1"));
        form.field(QStringLiteral("E41ZF"))->setFocus();
        enter(focused());
        EXPECT_EQ(form.PCtrl()->currentIndex(), 1);
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_F1"));
        keyClicks(focused(), QStringLiteral("9"));
        // Interest codes s and z only.
        form.PCtrl()->setCurrentIndex(2);
        DebtListSheet *pw = form.list(0);
        insertRowByKey(pw->grid());
        EXPECT_EQ(pw->currentField(), QStringLiteral("PRI"));
        pw->table().fieldByName(QStringLiteral("PRI")).setValue(QStringLiteral("i"));
        pw->table().fieldByName(QStringLiteral("PWN")).setValue(Money::fromGrosze(100000));
        clearMessages();
        EXPECT_FALSE(pw->postRow());
        EXPECT_EQ(messages(), QStringList{kPickFromDictionary});
        EXPECT_EQ(pw->interestLookup()->count(), 2);
        pw->interestLookup()->hidePopup();
        EXPECT_TRUE(pw->postRow());
        // A whole-złoty cell opens with its whole amount: digits typed after it are held to the
        // whole-złoty rule, never put after grosze ("1000,00" then "5") and lost to the rounding.
        pw->interestLookup()->hide();
        pw->setCurrentColumn(QStringLiteral("PWN"));
        pw->grid()->setFocus();
        QApplication::processEvents();
        keyClick(pw->grid(), Qt::Key_F2);
        QApplication::processEvents();
        auto *cell = qobject_cast<QLineEdit *>(pw->grid()->indexWidget(pw->grid()->currentIndex()));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->text().remove(u' '), QStringLiteral("1000"));
        keyClick(cell, Qt::Key_Escape);
        shoot(&form, QStringLiteral("prbz"));
        form.close();
    }
    const QVariantMap e = storedRow(QStringLiteral("ZqPRBZE"), id);
    EXPECT_DOUBLE_EQ(e.value(QStringLiteral("E")).toDouble(), 155);
    EXPECT_DOUBLE_EQ(e.value(QStringLiteral("E1")).toDouble(), 25);
    EXPECT_DOUBLE_EQ(e.value(QStringLiteral("E2")).toDouble(), 0);
    EXPECT_DOUBLE_EQ(storedRow(QStringLiteral("ZqPRBZF"), id).value(QStringLiteral("F1")).toDouble(), 9);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PRI FROM ZqPRBZP WHERE IDSPRAW=:ID"), id).toString(),
              QStringLiteral("s"));

    ReportEngine &engine = print(QStringLiteral("PRBZ"));
    QTemporaryDir dir;
    const QString text = pdfText(engine.preparedReport(), dir.filePath(QStringLiteral("prbz.pdf")));
    for (const char *expected : {"ZOBOWIĄZANIA", "Jednostki budżetowe", "F1.", "1 000"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    StorePRB()->DisablePartNames();
}

TEST_P(DebtFormTest, PublicDebtReceivablesSavedInWholeZlotyAndPrinted)
{
    const int subtype = addPlanEntry(QStringLiteral("PRBN"), QStringLiteral("03"));
    openSubtype(QStringLiteral("PRBN"), subtype);
    const int id = headerId();
    {
        TfrmInpPRBNZq form;
        form.show();
        QApplication::setActiveWindow(&form);
        keyClicks(focused(), QStringLiteral("25.5"));
        EXPECT_EQ(form.field(QStringLiteral("N"))->text(), QStringLiteral("255"));
        EXPECT_EQ(form.EdBl()->text(), kWholeZlotyHint);
        keyClick(focused(), Qt::Key_Down);
        EXPECT_EQ(nameOfFocus(), QStringLiteral("Ed_N"));
        form.close();
    }
    EXPECT_DOUBLE_EQ(storedRow(QStringLiteral("ZqPRBN"), id).value(QStringLiteral("N")).toDouble(), 255);
    ReportEngine &engine = print(QStringLiteral("PRBN"));
    QTemporaryDir dir;
    const QString text = pdfText(engine.preparedReport(), dir.filePath(QStringLiteral("prbn.pdf")));
    for (const char *expected : {"NALEŻNOŚCI", "Samorządowe zakłady budżetowe", "25"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

// Every command takes the field being typed in before it acts: a value typed and then a command
// clicked (the commands take no focus) is shown, saved and approved as typed.
TEST_P(DebtFormTest, EveryCommandTakesTheFieldBeingTyped)
{
    printFromShippedTemplates();
    struct Command
    {
        const char *name;
        QAbstractButton *(*button)(TFrmDebtInpZq &);
    };
    const QList<Command> commands{
        {"Weryfikacja", [](TFrmDebtInpZq &f) -> QAbstractButton * { return f.BtnWeryfikuj(); }},
        {"Podgląd", [](TFrmDebtInpZq &f) -> QAbstractButton * { return f.btnView(); }},
        {"Metka", [](TFrmDebtInpZq &f) -> QAbstractButton * { return f.ButtonMetka(); }},
        // The last: it closes the report.
        {"Zatwierdź", [](TFrmDebtInpZq &f) -> QAbstractButton * { return f.BtnZakoncz(); }},
    };
    for (const FixedForm &f : fixedForms()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<TFrmDebtInpZq> form = openFixed(f);
        const int id = headerId();
        const int wizardRuns = m_wizardRuns;
        ASSERT_EQ(f.fields.size(), commands.size());
        for (int i = 0; i < commands.size(); ++i) {
            SCOPED_TRACE(commands[i].name);
            QLineEdit *field = form->field(f.fields[i]);
            ASSERT_TRUE(field);
            const qint64 typed = 2101 + i;
            typeInto(field, QString::number(typed));
            ASSERT_EQ(shownAmount(field), Money::fromGrosze(typed * 100)) << field->text().toStdString();
            if (QLatin1String(commands[i].name) == QLatin1String("Zatwierdź"))
                (*m_dialogs)->enqueue(Answer::No); // no print
            {
                ConfirmWindows confirm(form.get());
                commands[i].button(*form)->click();
                QApplication::processEvents();
            }
            // The window a command opened has closed: the form is active again, as on a screen.
            QApplication::setActiveWindow(form.get());
            EXPECT_EQ(shownAmount(field), Money::fromGrosze(typed * 100)) << field->text().toStdString();
            // The keys go back to the field, not to the report's date above it.
            if (form->isVisible() && QLatin1String(commands[i].name) != QLatin1String("Zatwierdź")) {
                QWidget *focus = QApplication::focusWidget();
                EXPECT_EQ(focus, field) << (focus ? focus->objectName().toStdString() : std::string("nothing"));
            }
        }
        EXPECT_EQ(m_wizardRuns, wizardRuns + 1);
        EXPECT_FALSE(closingDate(id).isNull()) << "approved";
        const QVariantMap stored = storedRow(QString::fromLatin1(f.table), id);
        for (int i = 0; i < f.fields.size(); ++i)
            EXPECT_DOUBLE_EQ(stored.value(f.fields[i]).toDouble(), 2101.0 + i) << f.fields[i].toStdString();
        form->close();
    }
}

// "Zatwierdź" with a field being typed, its wizard left by Esc: nothing is approved, and the keys
// go back to the field (not to the report's date above it, where the digits typed next would
// replace the date).
TEST_P(DebtFormTest, ApprovalWizardLeftGivesTheKeysBackToTheField)
{
    setApprovalWizardRunner(&RunApprovalWizard);
    for (const FixedForm &f : fixedForms()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<TFrmDebtInpZq> form = openFixed(f);
        const int id = headerId();
        QLineEdit *field = form->field(f.fields.first());
        ASSERT_TRUE(field);
        typeInto(field, QStringLiteral("2121"));
        QTimer leave;
        leave.setInterval(10);
        QObject::connect(&leave, &QTimer::timeout, [&form] {
            if (auto *wizard = qobject_cast<QDialog *>(QApplication::activeModalWidget()); wizard && wizard != form.get())
                wizard->reject();
        });
        leave.start();
        form->BtnZakoncz()->click();
        QApplication::processEvents();
        leave.stop();
        QApplication::setActiveWindow(form.get());
        QApplication::processEvents();
        EXPECT_TRUE(closingDate(id).isNull()) << "not approved";
        QWidget *focus = QApplication::focusWidget();
        EXPECT_EQ(focus, field) << (focus ? focus->objectName().toStdString() : std::string("nothing"));
        form->close();
    }
}

// An amount beyond its range typed into a field, then a click on another sheet's tab: said once,
// the sheet and the cursor stay with the amount as typed; a command then stops at it and says it
// again, and nothing of it is taken; closing without saving then closes without a word.
TEST_P(DebtFormTest, AmountBeyondItsRangeKeepsItsSheetAndTheCursor)
{
    const QString tooLarge = QStringLiteral("1000000000000");
    for (const FixedForm &f : fixedForms()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<TFrmDebtInpZq> form = openFixed(f);
        if (!form->PCtrl() || form->PCtrl()->count() < 2) {
            form->close();
            continue; // one sheet
        }
        QLineEdit *field = form->field(f.fields.first());
        typeInto(field, tooLarge);
        clearMessages();
        QTabBar *tabs = form->PCtrl()->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form->PCtrl()->count() - 1).center());
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
        EXPECT_EQ(form->PCtrl()->currentIndex(), 0) << "the sheet stays";
        EXPECT_EQ(focused(), field) << "and the cursor";
        EXPECT_EQ(field->text(), tooLarge);

        clearMessages();
        form->BtnWeryfikuj()->click();
        QApplication::processEvents();
        EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
        EXPECT_EQ(field->text(), tooLarge) << "kept as typed";
        EXPECT_EQ(focused(), field);
        EXPECT_EQ(count(QString::fromLatin1(f.table), headerId()), 0) << "the command stopped before its save";

        // "Zamknij bez zapisywania zmian" takes nothing of it: closed, unsaid, nothing written.
        clearMessages();
        QMenu *menu = form->findChild<QMenu *>(QStringLiteral("CloseMenu"));
        ASSERT_TRUE(menu);
        emit menu->aboutToShow();
        menu->findChild<QAction *>(QStringLiteral("Zamknijbezzapisywaniazmian1"))->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(form->isVisible()) << "closed";
        EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
        EXPECT_EQ(count(QString::fromLatin1(f.table), headerId()), 0);
    }
}

// Enter in a field goes to the next field of its sheet, and what is typed next lands there.
TEST_P(DebtFormTest, EnterGoesToTheNextField)
{
    for (const FixedForm &f : fixedForms()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<TFrmDebtInpZq> form = openFixed(f);
        const int id = headerId();
        QLineEdit *first = form->field(f.fields.first());
        typeInto(first, QStringLiteral("301"));
        QStringList reached;
        for (const char *typed : {"302", "303"}) {
            enter(focused());
            ASSERT_TRUE(focused());
            reached << focused()->objectName().mid(3).remove(QRegularExpression(QStringLiteral("^1")));
            keyClicks(focused(), QString::fromLatin1(typed));
        }
        form->close();
        const QVariantMap stored = storedRow(QString::fromLatin1(f.table), id);
        EXPECT_DOUBLE_EQ(stored.value(f.fields.first()).toDouble(), 301.0);
        ASSERT_EQ(reached.size(), 2);
        EXPECT_DOUBLE_EQ(stored.value(reached[0]).toDouble(), 302.0) << reached[0].toStdString();
        EXPECT_DOUBLE_EQ(stored.value(reached[1]).toDouble(), 303.0) << reached[1].toStdString();
    }
}

// A click on a sheet's scroll bar leaves the keys in the field being typed in; nothing in the
// window that takes no typing can hold them.
// "Wybierz sprawozdanie" unfolded, a fixed-field form still fits a 1366x768 screen: its buttons can
// be reached.
TEST_P(DebtFormTest, TheUnfoldedVersionBandFitsTheScreen)
{
    for (const FixedForm &f : fixedForms()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<TFrmDebtInpZq> form = openFixed(f);
        form->setBandExpanded(true);
        QApplication::processEvents();
        ASSERT_TRUE(form->bandExpanded());
        EXPECT_LE(form->minimumSizeHint().height(), 740) << "the window cannot be made to fit";
        form->resize(1366, 740);
        QApplication::processEvents();
        const QRect zatwierdz(form->BtnZakoncz()->mapTo(form.get(), QPoint(0, 0)), form->BtnZakoncz()->size());
        EXPECT_TRUE(form->rect().contains(zatwierdz)) << "\"Zatwierdź\" is out of reach";
        form->setBandExpanded(false);
        form->close();
    }
}

TEST_P(DebtFormTest, ScrollBarsAndLabelsNeverTakeTheKeys)
{
    int clicked = 0;
    for (const FixedForm &f : fixedForms()) {
        SCOPED_TRACE(f.name);
        std::unique_ptr<TFrmDebtInpZq> form = openFixed(f);
        for (QWidget *w : form->findChildren<QWidget *>()) {
            const bool display = qobject_cast<QScrollArea *>(w) || qobject_cast<QScrollBar *>(w) ||
                                 qobject_cast<QLabel *>(w) ||
                                 (qobject_cast<QLineEdit *>(w) && static_cast<QLineEdit *>(w)->isReadOnly() &&
                                  !w->objectName().startsWith(QLatin1String("Ed_")));
            if (display) {
                EXPECT_EQ(w->focusPolicy(), Qt::NoFocus)
                    << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
                    << (w->parentWidget() ? w->parentWidget()->metaObject()->className() : "") << " "
                    << (w->parentWidget() ? w->parentWidget()->objectName().toStdString() : "");
            }
        }
        QLineEdit *field = form->field(f.fields.first());
        typeInto(field, QStringLiteral("56"));
        for (QScrollArea *box : form->findChildren<QScrollArea *>()) {
            QScrollBar *bar = box->horizontalScrollBar();
            if (!bar->isVisible())
                continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
            QApplication::processEvents();
            ++clicked;
            EXPECT_EQ(focused(), field) << box->objectName().toStdString();
        }
        keyClicks(focused(), QStringLiteral("7"));
        EXPECT_EQ(field->text(), QStringLiteral("567"));
        form->close();
    }
    EXPECT_GT(clicked, 0) << "a matrix wider than its window scrolls sideways";
}

PELLAR_ON_BOTH_BACKENDS(DebtFormTest);

} // namespace
