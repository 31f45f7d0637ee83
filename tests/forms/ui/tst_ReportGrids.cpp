// The grid behaviour the report forms share, driven by keys and clicks as an officer enters a
// report, on every grid form that has it (Rb-27S, Rb-28S, Rb-50, Rb-27ZZ, Rb-30) and on each back
// end: what is typed lands in the record being entered after it is sorted into place, an open
// cell is kept by "Zamknij", Down on the last row appends, Insert inserts, Ctrl+Del asks for a row
// with amounts, the navigator inserts and deletes, a click closes an open list, a decimal typed
// into a whole-złoty cell is refused with the hint, a typed code stays unless an entry is chosen,
// Tab past a row's last cell stays in that row, every move that posts a row takes the cursor to the
// record it aimed at, and no key typed into a grid or its lists leaves it.

#include "common/ui/DateEdit.h"
#include "core/dmSprawZq.h"
#include "support/DateTyping.h"
#include "EveryForm.h"
#include "core/ReportFormFixture.h"

#include "core/ClassificationChecks.h"
#include "core/InpZq.h"
#include "core/dmSprawZq_PRB.h"
#include "core/dmSprawZq_ZN.h"
#include "core/ui/Adresat.h"
#include "core/ui/InputControls.h"
#include "core/ui/ReportDialogs.h"
#include "forms/budget/RB50Sums.h"
#include "forms/budget/ui/InpDWZq.h"
#include "forms/budget/ui/InpRB50Zq.h"
#include "forms/plans/ui/DebtListSheet.h"
#include "forms/plans/ui/InpPRBNZq.h"
#include "forms/plans/ui/InpPRBZZq.h"
#include "forms/plans/ui/InpZ2Zq.h"
#include "forms/plans/ui/RbPlanFrame.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/AppConfig.h"
#include "shell/HelpTopics.h"
#include "shell/ReportDates.h"
#include "shell/ReportKinds.h"
#include "shell/ui/HelpWindow.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QSqlQuery>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace pellar;
using namespace pellar::test;

namespace {

// A grid form as the test drives it: the window, its row grid and the grid's table.
struct GridForm
{
    QWidget *window = nullptr;
    TInpGrid *grid = nullptr;
    MemTableModel *model = nullptr;
    MemTable *table = nullptr;
    QAbstractButton *close = nullptr;
    // Leaves what the script typed: lists closed, the row's edit cancelled.
    void dropTyped()
    {
        grid->closeDropDowns();
        if (table->isEditing())
            table->cancel();
    }
};

struct FormCase
{
    const char *name;
    const char *kind;
    QStringList existing; // key codes of a stored row, in the order of the key columns
    QStringList added;    // key codes of the row typed; they sort before the stored row
    const char *amount;   // an amount column
    const char *paragraph; // a paragraph of the dictionary typed into a new row
};

// A report of many rows, as the demo's: a row typed at a row near the end that sorts near the top,
// and one typed near the top that sorts near the end.
struct LongReport
{
    QList<QStringList> rows; // in their sorted order
    QStringList above;
    QStringList below;
};

const LongReport &longReportOf(const FormCase &c)
{
    static const LongReport income{{{"600", "60016", "069", "0"},
                                    {"700", "70005", "075", "0"},
                                    {"750", "75011", "201", "0"},
                                    {"750", "75023", "069", "0"},
                                    {"756", "75615", "031", "0"},
                                    {"756", "75616", "031", "0"},
                                    {"801", "80101", "069", "0"},
                                    {"801", "80101", "083", "0"},
                                    {"852", "85203", "083", "0"},
                                    {"900", "90003", "069", "0"}},
                                   {"700", "70005", "083", "0"},
                                   {"852", "85202", "092", "0"}};
    static const LongReport expenditure{{{"600", "60016", "430", "0"},
                                         {"700", "70005", "430", "0"},
                                         {"750", "75023", "401", "0"},
                                         {"750", "75023", "430", "0"},
                                         {"801", "80101", "401", "0"},
                                         {"801", "80101", "411", "0"},
                                         {"801", "80101", "421", "0"},
                                         {"801", "80101", "426", "0"},
                                         {"801", "80101", "430", "0"},
                                         {"852", "85203", "401", "0"}},
                                        {"700", "70005", "444", "0"},
                                        {"851", "85154", "430", "0"}};
    static const LongReport paragraphs{{{"001", "0"},
                                        {"031", "0"},
                                        {"032", "0"},
                                        {"033", "0"},
                                        {"034", "0"},
                                        {"069", "0"},
                                        {"075", "0"},
                                        {"083", "0"},
                                        {"097", "0"},
                                        {"201", "0"}},
                                       {"002", "0"},
                                       {"092", "0"}};
    if (c.existing.size() == 2)
        return paragraphs;
    return QLatin1String(c.kind) == QLatin1String("W") ? expenditure : income;
}

// The report's rows with its row "below" among them, in their sorted order.
QList<QStringList> sortedWithBelow(const LongReport &report)
{
    QList<QStringList> sorted = report.rows;
    sorted << report.below;
    std::sort(sorted.begin(), sorted.end(),
              [](const QStringList &a, const QStringList &b) { return a.join(u'/') < b.join(u'/'); });
    return sorted;
}

const QList<FormCase> &formCases()
{
    static const QList<FormCase> cases{
        {"Rb-27S", "D", {"756", "75615", "031", "0"}, {"750", "75023", "069", "0"}, "R1", "083"},
        {"Rb-28S", "W", {"801", "80101", "430", "0"}, {"750", "75023", "401", "0"}, "R1", "444"},
        {"Rb-50", "RB50", {"756", "75615", "031", "0"}, {"750", "75023", "069", "0"}, "KW1", "083"},
        {"Rb-27ZZ", "RBZZ", {"756", "75615", "075", "1"}, {"750", "75023", "069", "0"}, "R1", "083"},
        {"Rb-30", "RB30", {"083", "0"}, {"069", "0"}, "R1", "097"},
    };
    return cases;
}

// Every grid form: those of formCases() and Rb-31 to Rb-33, which enter their sections through
// the grid of Rb-30.
QList<FormCase> everyGridForm()
{
    QList<FormCase> cases = formCases();
    for (const char *kind : {"RB31", "RB32", "RB33"})
        cases.append({kind, kind, {"083", "0"}, {"069", "0"}, "R1", "097"});
    return cases;
}

QStringList keyFields(const FormCase &c)
{
    return c.existing.size() == 2 ? QStringList{QStringLiteral("PAR"), QStringLiteral("PAR4")}
                                  : QStringList{QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"),
                                                QStringLiteral("PAR"), QStringLiteral("PAR4")};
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
// Keys typed faster than the program follows them: queued all at once, each handed to where the
// focus is when the program takes it (a list open by then too), as the window system does; what the
// program queues for itself meanwhile comes after them.
class KeyQueue : public QObject
{
public:
    struct Key : QEvent
    {
        Key(int key, QString text) : QEvent(QEvent::User), key(key), text(std::move(text)) {}
        int key;
        QString text;
    };
    void customEvent(QEvent *event) override
    {
        const auto *k = static_cast<Key *>(event);
        QWidget *to = QApplication::activePopupWidget();
        if (to && to->focusWidget())
            to = to->focusWidget();
        if (!to)
            to = QApplication::focusWidget();
        if (!to)
            return;
        QKeyEvent down(QEvent::KeyPress, k->key, Qt::NoModifier, k->text);
        QApplication::sendEvent(to, &down);
    }
};
void typeAhead(const QList<QPair<int, QString>> &keys)
{
    KeyQueue queue;
    for (const auto &[key, text] : keys)
        QCoreApplication::postEvent(&queue, new KeyQueue::Key(key, text));
    QCoreApplication::sendPostedEvents(&queue);
    QApplication::processEvents();
}
QList<QPair<int, QString>> digitKeys(const QString &digits)
{
    QList<QPair<int, QString>> keys;
    for (const QChar c : digits)
        keys.append({Qt::Key_0 + c.digitValue(), QString(c)});
    return keys;
}

void typeText(const QString &text)
{
    for (const QChar c : text)
        press(c.isDigit() ? Qt::Key_0 + c.digitValue() : (c == u',' ? Qt::Key_Comma : int(c.unicode())), QString(c));
}
void clickCell(QTableView *grid, int row, int column)
{
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QMouseEvent pressEvent(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &pressEvent);
    QMouseEvent release(QEvent::MouseButtonRelease, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
    QApplication::processEvents();
}

// A message box as the window system shows one: a modal window that takes the focus while it is
// up and gives it back when answered (the answers still come from the test's queue).
class ModalBoxes : public DialogService
{
public:
    ModalBoxes()
    {
        auto self = std::unique_ptr<DialogService>(this);
        m_answers = setDialogService(std::move(self));
    }
    ~ModalBoxes() override = default;
    static void uninstall(ModalBoxes *boxes)
    {
        std::unique_ptr<DialogService> answers = std::move(boxes->m_answers);
        setDialogService(std::move(answers)); // destroys the boxes
    }
    Answer show(const Message &message) override
    {
        QPointer<QWidget> was = QApplication::activeWindow();
        QDialog box;
        box.setWindowModality(Qt::ApplicationModal);
        auto *ok = new QPushButton(QStringLiteral("OK"), &box);
        box.show();
        QApplication::setActiveWindow(&box);
        ok->setFocus(Qt::ActiveWindowFocusReason);
        QApplication::processEvents();
        const Answer answer = m_answers->show(message);
        box.hide();
        if (was)
            QApplication::setActiveWindow(was);
        QApplication::processEvents();
        return answer;
    }

private:
    std::unique_ptr<DialogService> m_answers;
};
struct ScopedModalBoxes
{
    ModalBoxes *boxes = new ModalBoxes;
    ~ScopedModalBoxes() { ModalBoxes::uninstall(boxes); }
};

QComboBox *visibleList(QTableView *grid)
{
    for (QComboBox *l : grid->findChildren<QComboBox *>())
        if (l->isVisible())
            return l;
    return nullptr;
}

// What Qt says when a grid edits a cell that is gone or commits an editor not its own, or when a
// model's signals disagree with its rows.
QStringList &gridWarnings()
{
    static QStringList warnings;
    return warnings;
}
QtMessageHandler previousHandler = nullptr;
void recordGridWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("edit: index was invalid")) ||
        message.contains(QLatin1String("edit: editing failed")) ||
        message.contains(QLatin1String("editor that does not belong to this view")) ||
        message.contains(QLatin1String("Invalid index")) || message.startsWith(QLatin1String("FAIL!")))
        gridWarnings() << message;
    if (previousHandler)
        previousHandler(type, context, message);
}
void watchGridWarnings()
{
    gridWarnings().clear();
    previousHandler = qInstallMessageHandler(recordGridWarnings);
}
void expectNoGridWarnings()
{
    qInstallMessageHandler(previousHandler);
    EXPECT_TRUE(gridWarnings().isEmpty()) << gridWarnings().join(u'|').toStdString();
}

QString text(MemTable &t, const QString &field)
{
    return t.fieldByName(field).asString();
}

// The record with the codes, or false.
bool locateRow(MemTable &t, const QStringList &fields, const QStringList &codes)
{
    for (t.first(); !t.eof(); t.next()) {
        bool same = true;
        for (int i = 0; i < fields.size(); ++i)
            same = same && text(t, fields[i]) == codes[i];
        if (same)
            return true;
    }
    return false;
}

class ReportGridTest : public EveryFormTest
{
protected:
    void SetUp() override
    {
        EveryFormTest::SetUp();
        if (!m_database)
            return;
        m_closer.setInterval(20);
        QObject::connect(&m_closer, &QTimer::timeout, [] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *preview = qobject_cast<ReportPreviewDialog *>(modal))
                preview->reject();
            else if (auto *addressee = qobject_cast<TfrmAdresat *>(modal))
                addressee->reject();
            else if (auto *remark = qobject_cast<TFrmUwagiZq *>(modal))
                remark->reject();
        });
        m_closer.start();
        watchGridWarnings();
    }
    void TearDown() override
    {
        if (m_database)
            expectNoGridWarnings();
        m_closer.stop();
        m_budget.reset();
        m_rb50.reset();
        setRbPlanFrameHook({});
        EveryFormTest::TearDown();
    }

    void addPlanEntry(const QString &kind)
    {
        if (kind.startsWith(QLatin1String("RB3"))) {
            exec(QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1) "
                                "VALUES (%1,%2,'24','1',0,'%3','750','75023','3')")
                     .arg(kUnit)
                     .arg(kWom)
                     .arg(kind));
            return;
        }
        addBudgetPartPlanEntry(kind);
    }

    // Opens the case's form with the stored rows (the case's one row when none are given) and runs
    // the script on it, the form active, the cursor on the first of them.
    void onForm(const FormCase &c, const std::function<void(GridForm &)> &script, const QList<QStringList> &rows = {})
    {
        m_rows = rows.isEmpty() ? QList<QStringList>{c.existing} : rows;
        SCOPED_TRACE(c.name);
        const QString kind = QString::fromLatin1(c.kind);
        GridForm f;
        if (kind == QLatin1String("D") || kind == QLatin1String("W")) {
            openReport(kind);
            m_budget = std::make_unique<TfrmInpDWZq>(kind, true, false);
            f.window = m_budget.get();
            f.grid = qobject_cast<TInpGrid *>(m_budget->Grid());
            f.close = m_budget->findChild<QToolButton *>(
                kind == QLatin1String("W") ? QStringLiteral("ToolbarButton971") : QStringLiteral("BtnZamknij"));
        } else if (kind.startsWith(QLatin1String("RB3"))) {
            addPlanEntry(kind);
            const int subtype = scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
            (*m_dialogs)->enqueue(Answer::Yes); // start the planned report
            bool ran = false;
            setRbPlanFrameHook([&](RbPlanFrame &form) {
                QTimer::singleShot(0, &form, [&] {
                    ran = true;
                    f.window = &form;
                    f.grid = qobject_cast<TInpGrid *>(form.grid(QStringLiteral("GridA")));
                    f.close = form.ToolbarButton971();
                    run(c, f, script);
                    if (form.isVisible())
                        form.ToolbarButton971()->click();
                });
            });
            EXPECT_TRUE(OpenPlanReportForm(kind, false, subtype));
            EXPECT_TRUE(ran);
            return;
        } else {
            m_context.TYPWom = kind == kRbzzKind ? QStringLiteral("Z") : QStringLiteral("G");
            addPlanEntry(kind);
            openReport(kind).EnablePartNames();
            m_rb50 = std::make_unique<TfrmInpRB50Zq>(kind, false);
            ASSERT_TRUE(m_rb50->PrepareForm());
            f.window = m_rb50.get();
            f.grid = qobject_cast<TInpGrid *>(m_rb50->Grid());
            f.close = m_rb50->ToolbarButton971();
        }
        f.window->show();
        run(c, f, script);
        if (f.window->isVisible())
            f.window->close();
    }

    void run(const FormCase &c, GridForm &f, const std::function<void(GridForm &)> &script)
    {
        ASSERT_TRUE(f.grid) << "the row grid is a report grid";
        f.model = qobject_cast<MemTableModel *>(f.grid->model());
        ASSERT_TRUE(f.model);
        // The model's signals must agree with its rows at every step.
        new QAbstractItemModelTester(f.model, QAbstractItemModelTester::FailureReportingMode::Warning, f.window);
        f.table = f.model->table();
        QApplication::setActiveWindow(f.window);
        f.window->activateWindow();
        // The stored rows, as if entered before; each its own amount.
        MemTable &t = *f.table;
        const QStringList fields = keyFields(c);
        if (t.isEditing())
            t.cancel();
        for (int r = 0; r < m_rows.size(); ++r) {
            if (r == 0 && !t.isEmpty() && text(t, fields[0]).isEmpty())
                t.edit();
            else
                t.append();
            for (int i = 0; i < fields.size(); ++i)
                t.fieldByName(fields[i]).setValue(m_rows[r][i]);
            t.fieldByName(QString::fromLatin1(c.amount)).setValue(Money::fromGrosze(50000 + 100 * r));
            PostWithoutBeforePost(&t, false); // stored rows, not checked as typed ones are
        }
        ASSERT_TRUE(locateRow(t, fields, m_rows.first()));
        f.grid->setFocus();
        f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), f.model->columnOfField(fields[0])));
        QApplication::processEvents();
        clearMessages();
        script(f);
    }


    // The form's version saved by "Weryfikacja", then written on another workstation by KOWA; its id.
    int savedThenWrittenElsewhere(GridForm &f)
    {
        f.window->findChild<QPushButton *>(QStringLiteral("BtnWeryfikuj"))->click();
        QApplication::processEvents();
        const int id = headerId();
        exec(QStringLiteral("UPDATE ZqSPRAWOZD SET LASTMODIFY='2031-01-02 03:04:05', OPERATOR='KOWA' WHERE IDSPRAW=%1")
                 .arg(id));
        return id;
    }

    QList<QStringList> m_rows;
    QTimer m_closer;
    std::unique_ptr<TfrmInpDWZq> m_budget;
    std::unique_ptr<TfrmInpRB50Zq> m_rb50;
};

// Insert, then the codes typed cell by cell with Tab, then the amount: the row is sorted into
// place on the way, and every key still lands in it.
TEST_P(ReportGridTest, TypedRowStaysWhereItIsTypedThroughItsSorting)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const QStringList fields = keyFields(c);
            press(Qt::Key_Insert);
            ASSERT_EQ(f.table->state(), MemTable::State::Insert) << "Insert inserts a row";
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), f.model->columnOfField(fields[0])));
            for (const QString &code : c.added) {
                typeText(code);
                press(Qt::Key_Tab, QStringLiteral("\t"));
            }
            // The cell after the codes is where the amount goes.
            const QString amount = f.model->column(f.grid->currentIndex().column()).field;
            typeText(QStringLiteral("10000"));
            press(Qt::Key_Tab, QStringLiteral("\t"));
            f.table->checkBrowseMode();
            ASSERT_TRUE(locateRow(*f.table, fields, c.added))
                << "the typed row is kept: " << messages().join(u'|').toStdString();
            EXPECT_EQ(f.table->fieldByName(amount).asMoney(), Money::fromGrosze(1000000)) << amount.toStdString();
            ASSERT_TRUE(locateRow(*f.table, fields, c.existing)) << "the stored row keeps its codes";
            EXPECT_EQ(f.table->fieldByName(QString::fromLatin1(c.amount)).asMoney(), Money::fromGrosze(50000));
            EXPECT_EQ(f.table->recordCount(), 2);
        });
    }
}

// The amounts of every stored row by its codes.
QHash<QString, QStringList> amountsByCodes(MemTable &t, const QStringList &fields)
{
    QHash<QString, QStringList> rows;
    for (t.first(); !t.eof(); t.next()) {
        QStringList codes, amounts;
        for (const QString &f : fields)
            codes << text(t, f);
        for (int i = 0; i < t.fieldCount(); ++i)
            if (t.fieldDef(i).type == FieldType::Money || t.fieldDef(i).type == FieldType::Float)
                amounts << t.fieldDef(i).name + u'=' + t.field(i).asString();
        rows.insert(codes.join(u'/'), amounts);
    }
    return rows;
}

// A new row in a report of many rows, made by "+", Insert or Down on the last row and typed along
// by Tab through its codes to its amounts: it is posted on leaving the codes and sorts several
// places above or below where it was typed, and every amount typed next goes into it; no other
// row changes.
TEST_P(ReportGridTest, AmountsTypedAfterTheCodesStayInTheirSortedRow)
{
    enum class Way { Plus, Insert, DownOnLast };
    for (const FormCase &c : everyGridForm()) {
        const LongReport &report = longReportOf(c);
        onForm(
            c,
            [&](GridForm &f) {
                const QStringList fields = keyFields(c);
                const int firstCode = f.model->columnOfField(fields.first());
                const int lastCode = f.model->columnOfField(fields.last());
                // The amount cells Tab reaches after the codes.
                QStringList amounts;
                for (int col = lastCode + 1; col < f.model->columnCount() && amounts.size() < 2; ++col)
                    if (!f.grid->isColumnHidden(col) && (f.model->flags(f.model->index(0, col)) & Qt::ItemIsEditable))
                        amounts << f.model->column(col).field;
                ASSERT_EQ(amounts.size(), 2);
                const QHash<QString, QStringList> before = amountsByCodes(*f.table, fields);
                for (const Way way : {Way::Plus, Way::Insert, Way::DownOnLast}) {
                    for (const QStringList &codes : {report.above, report.below}) {
                        SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(way)).arg(codes.join(u'/')).toStdString());
                        const bool up = codes == report.above;
                        if (way == Way::DownOnLast && !up)
                            continue; // an appended row sorts only above
                        const int start = way == Way::DownOnLast ? f.model->rowCount() - 1
                                          : up                   ? f.model->rowCount() - 2
                                                                 : 1;
                        f.grid->setFocus();
                        clickCell(f.grid, start, firstCode);
                        ASSERT_EQ(f.model->currentRow(), start);
                        if (way == Way::Plus) {
                            auto *plus = f.window->findChild<QWidget *>(QStringLiteral("DBNavigator1"))
                                             ->findChild<QToolButton *>(QStringLiteral("NavInsert"));
                            ASSERT_TRUE(plus);
                            plus->click();
                        } else {
                            press(way == Way::Insert ? Qt::Key_Insert : Qt::Key_Down);
                        }
                        QApplication::processEvents();
                        ASSERT_EQ(f.table->state(), MemTable::State::Insert);
                        if (f.grid->currentIndex() != f.model->index(f.model->currentRow(), firstCode))
                            clickCell(f.grid, f.model->currentRow(), firstCode);
                        for (const QString &code : codes) {
                            typeText(code);
                            press(Qt::Key_Tab, QStringLiteral("\t"));
                        }
                        typeText(QStringLiteral("1000"));
                        press(Qt::Key_Tab, QStringLiteral("\t"));
                        typeText(QStringLiteral("2000"));
                        press(Qt::Key_Tab, QStringLiteral("\t"));
                        f.grid->closeDropDowns();
                        f.table->checkBrowseMode();
                        ASSERT_TRUE(locateRow(*f.table, fields, codes))
                            << "the typed row is kept: " << messages().join(u'|').toStdString();
                        EXPECT_EQ(f.table->fieldByName(amounts[0]).asMoney(), Money::fromGrosze(100000))
                            << amounts[0].toStdString();
                        EXPECT_EQ(f.table->fieldByName(amounts[1]).asMoney(), Money::fromGrosze(200000))
                            << amounts[1].toStdString();
                        f.table->deleteRecord();
                        QApplication::processEvents();
                        const QHash<QString, QStringList> after = amountsByCodes(*f.table, fields);
                        EXPECT_EQ(after.size(), before.size());
                        for (auto it = before.cbegin(); it != before.cend(); ++it)
                            EXPECT_EQ(after.value(it.key()).join(u' ').toStdString(), it.value().join(u' ').toStdString())
                                << "row " << it.key().toStdString();
                        if (after != before)
                            return; // the rest would only repeat it
                    }
                }
            },
            report.rows);
    }
}

// The codes of the row the grid's cursor is on.
QStringList cursorCodes(const GridForm &f, const QStringList &fields)
{
    QStringList codes;
    for (const QString &field : fields)
        codes << f.model->index(f.grid->currentIndex().row(), f.model->columnOfField(field)).data(Qt::EditRole).toString();
    return codes;
}

// The editable amount cells after the codes.
QStringList amountColumns(const GridForm &f, const QStringList &fields)
{
    QStringList amounts;
    for (int col = f.model->columnOfField(fields.last()) + 1; col < f.model->columnCount(); ++col)
        if (!f.grid->isColumnHidden(col) && (f.model->flags(f.model->index(0, col)) & Qt::ItemIsEditable))
            amounts << f.model->column(col).field;
    return amounts;
}

// A new row typed along from the last row and then Tab past its last cell: the row is posted and
// sorted above others, and the cursor goes on in a new row after the last (the row was the last when
// Tab went down), never into the record after it where it sorted; the keys never leave the grid and
// no other row changes.
TEST_P(ReportGridTest, TabPastANewLastRowsEndGoesOnInANewRow)
{
    for (const FormCase &c : everyGridForm()) {
        const LongReport &report = longReportOf(c);
        onForm(
            c,
            [&](GridForm &f) {
                const QStringList fields = keyFields(c);
                const int firstCode = f.model->columnOfField(fields.first());
                const QStringList amounts = amountColumns(f, fields);
                ASSERT_FALSE(amounts.isEmpty());
                const QHash<QString, QStringList> before = amountsByCodes(*f.table, fields);
                f.grid->setFocus();
                clickCell(f.grid, f.model->rowCount() - 1, firstCode);
                press(Qt::Key_Down);
                ASSERT_EQ(f.table->state(), MemTable::State::Insert);
                if (f.grid->currentIndex() != f.model->index(f.model->currentRow(), firstCode))
                    clickCell(f.grid, f.model->currentRow(), firstCode);
                for (const QString &code : report.above) {
                    typeText(code);
                    press(Qt::Key_Tab, QStringLiteral("\t"));
                }
                typeText(QStringLiteral("1000"));
                // On along the row until the cursor leaves it.
                for (int i = 0; i < 40 && cursorCodes(f, fields) == report.above; ++i) {
                    press(Qt::Key_Tab, QStringLiteral("\t"));
                    ASSERT_TRUE(f.grid == QApplication::focusWidget() ||
                                f.grid->isAncestorOf(QApplication::focusWidget()))
                        << "the keys stay in the grid";
                }
                f.grid->closeDropDowns();
                ASSERT_EQ(f.table->state(), MemTable::State::Insert) << "a new row: " << messages().join(u'|').toStdString();
                EXPECT_EQ(f.grid->currentIndex().row(), f.model->rowCount() - 1) << "after the last";
                EXPECT_EQ(f.grid->currentIndex().row(), f.model->currentRow()) << "the table's record too";
                EXPECT_EQ(f.table->recordCount(), report.rows.size() + 1) << "the row left is posted";
                press(Qt::Key_Escape);
                f.table->checkBrowseMode();
                ASSERT_TRUE(locateRow(*f.table, fields, report.above)) << messages().join(u'|').toStdString();
                EXPECT_EQ(f.table->fieldByName(amounts.first()).asMoney(), Money::fromGrosze(100000));
                f.table->deleteRecord();
                QApplication::processEvents();
                const QHash<QString, QStringList> after = amountsByCodes(*f.table, fields);
                EXPECT_EQ(after.size(), before.size());
                for (auto it = before.cbegin(); it != before.cend(); ++it)
                    EXPECT_EQ(after.value(it.key()).join(u' ').toStdString(), it.value().join(u' ').toStdString())
                        << "row " << it.key().toStdString();
            },
            report.rows);
    }
}

// A division typed into a new row in place of the one proposed (the last row's) is typing: left by
// Tab past the row's end, Down or a click on another row, the row is posted and what it lacks is
// said; it stays with its division, the cursor in the chapter that wants filling. Never a move that
// is silently refused, nor the division dropped without a word.
TEST_P(ReportGridTest, NewRowHoldingATypedDivisionIsSaidWhenLeft)
{
    enum class Leave { TabPastTheEnd, Down, ClickAnotherRow };
    for (const FormCase &c : formCases()) {
        if (c.existing.size() != 4)
            continue;
        onForm(
            c,
            [&](GridForm &f) {
                const int division = f.model->columnOfField(QStringLiteral("DZIAL"));
                for (const Leave leave : {Leave::TabPastTheEnd, Leave::Down, Leave::ClickAnotherRow}) {
                    SCOPED_TRACE(int(leave));
                    clickCell(f.grid, f.model->rowCount() - 1, division);
                    press(Qt::Key_Down);
                    ASSERT_EQ(f.table->state(), MemTable::State::Insert);
                    if (f.grid->currentIndex().column() != division)
                        clickCell(f.grid, f.model->currentRow(), division);
                    ASSERT_NE(text(*f.table, QStringLiteral("DZIAL")), c.added[0]) << "not the division proposed";
                    typeText(c.added[0]);
                    clearMessages();
                    switch (leave) {
                    case Leave::TabPastTheEnd:
                        press(Qt::Key_End);
                        press(Qt::Key_Tab, QStringLiteral("\t"));
                        break;
                    case Leave::Down:
                        press(Qt::Key_Down);
                        break;
                    case Leave::ClickAnotherRow:
                        clickCell(f.grid, 0, division);
                        break;
                    }
                    f.grid->closeDropDowns();
                    EXPECT_TRUE(messages().join(u'|').contains(QStringLiteral("Pusty rozdział!")))
                        << messages().join(u'|').toStdString();
                    ASSERT_EQ(f.table->state(), MemTable::State::Insert) << "the row is kept";
                    EXPECT_EQ(text(*f.table, QStringLiteral("DZIAL")), c.added[0]);
                    EXPECT_EQ(f.grid->currentIndex().row(), f.model->currentRow());
                    EXPECT_EQ(f.grid->currentIndex().column(), f.model->columnOfField(QStringLiteral("ROZDZIAL")));
                    f.dropTyped();
                }
            },
            longReportOf(c).rows);
    }
}

// A value typed into a row's last open cell and left by Tab stays there: the cursor goes on to the
// next row's first open cell (never the closed cells after the last amount, never back into the
// cell left), so the next value typed into another cell is a second value, and both are kept. End
// and Shift+Tab from a row's first cell reach the same last cell.
TEST_P(ReportGridTest, ValueTypedIntoTheLastCellAndTabbedOnIsKept)
{
    for (const FormCase &c : everyGridForm()) {
        onForm(c, [&](GridForm &f) {
            const QStringList fields = keyFields(c);
            const QStringList amounts = amountColumns(f, fields);
            ASSERT_GE(amounts.size(), 2);
            const QString last = amounts.last();
            const int firstOpen = f.grid->openColumn(f.grid->horizontalHeader()->logicalIndex(0), 1);
            f.grid->setFocus();
            press(Qt::Key_End);
            ASSERT_EQ(f.model->column(f.grid->currentIndex().column()).field, last) << "End: the last open cell";
            const int row = f.grid->currentIndex().row();
            typeText(QStringLiteral("8"));
            press(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_EQ(f.grid->currentIndex().row(), row + 1) << "Tab past the end: the next row";
            if (f.table->state() == MemTable::State::Insert)
                press(Qt::Key_Escape); // a new row after the last, nothing typed into it
            else
                EXPECT_EQ(f.grid->currentIndex().column(), firstOpen) << "Tab past the end: its first open cell";
            f.grid->setCurrentIndex(f.model->index(row, firstOpen));
            press(Qt::Key_Backtab, {}, Qt::ShiftModifier);
            EXPECT_EQ(f.model->column(f.grid->currentIndex().column()).field, last)
                << "Shift+Tab at the first cell: the row's last";
            EXPECT_EQ(f.grid->currentIndex().row(), row);
            f.grid->setCurrentIndex(f.model->index(row, f.model->columnOfField(amounts.first())));
            typeText(QStringLiteral("9"));
            press(Qt::Key_Tab, QStringLiteral("\t"));
            ASSERT_TRUE(f.grid->postRow());
            ASSERT_TRUE(locateRow(*f.table, fields, c.existing));
            EXPECT_EQ(f.table->fieldByName(last).asMoney(), Money::fromGrosze(800)) << c.name;
            EXPECT_EQ(f.table->fieldByName(amounts.first()).asMoney(), Money::fromGrosze(900)) << c.name;
        });
    }
}

// Leaving a row by Down or Enter, as a data-aware grid does: Down on the last row with its amount
// cell still open takes the amount and then appends a new row; Enter through a new row typed from
// the last to its end posts it, which sorts it above others, and goes on in a new row after the
// last, so what is typed next never lands in the row just left nor in the record after it.
TEST_P(ReportGridTest, RowLeftByDownOrEnterKeepsItsCellAndGoesOn)
{
    for (const FormCase &c : everyGridForm()) {
        const LongReport &report = longReportOf(c);
        onForm(
            c,
            [&](GridForm &f) {
                const QStringList fields = keyFields(c);
                const int firstCode = f.model->columnOfField(fields.first());
                const QStringList amounts = amountColumns(f, fields);
                ASSERT_FALSE(amounts.isEmpty());
                const int amount = f.model->columnOfField(amounts.first());
                const int last = f.model->rowCount() - 1;

                f.grid->setFocus();
                clickCell(f.grid, last, amount);
                typeText(QStringLiteral("77"));
                press(Qt::Key_Down);
                EXPECT_EQ(f.table->state(), MemTable::State::Insert) << "Down on the last row appends";
                EXPECT_EQ(f.grid->currentIndex().row(), f.model->currentRow());
                ASSERT_TRUE(f.grid->selectionModel()->isSelected(f.grid->currentIndex()));
                f.table->cancel();
                ASSERT_TRUE(locateRow(*f.table, fields, report.rows.last()));
                EXPECT_EQ(f.table->fieldByName(amounts.first()).asMoney(), Money::fromGrosze(7700))
                    << "the open cell is taken first: " << messages().join(u'|').toStdString();

                // A new row typed along by Enter; it sorts between stored rows.
                QApplication::processEvents();
                clickCell(f.grid, f.model->rowCount() - 1, firstCode);
                press(Qt::Key_Down);
                ASSERT_EQ(f.table->state(), MemTable::State::Insert);
                if (f.grid->currentIndex() != f.model->index(f.model->currentRow(), firstCode))
                    clickCell(f.grid, f.model->currentRow(), firstCode);
                for (const QString &code : report.below) {
                    typeText(code);
                    press(Qt::Key_Return, QStringLiteral("\r"));
                }
                for (int i = 0; i < 20 && f.grid->currentIndex().column() != amount; ++i)
                    press(Qt::Key_Return, QStringLiteral("\r"));
                typeText(QStringLiteral("1000"));
                for (int i = 0; i < 20 && cursorCodes(f, fields) == report.below; ++i)
                    press(Qt::Key_Return, QStringLiteral("\r"));
                f.grid->closeDropDowns();
                ASSERT_EQ(f.table->state(), MemTable::State::Insert) << "a new row: " << messages().join(u'|').toStdString();
                EXPECT_EQ(f.grid->currentIndex().row(), f.model->rowCount() - 1) << "Enter at the row's end goes on after the last";
                EXPECT_EQ(f.grid->currentIndex().row(), f.model->currentRow()) << "the table's record too";
                EXPECT_TRUE(f.grid->selectionModel()->isSelected(f.grid->currentIndex())) << "and it is lit";
                press(Qt::Key_Escape);
                f.table->checkBrowseMode();
                ASSERT_TRUE(locateRow(*f.table, fields, report.below)) << messages().join(u'|').toStdString();
                EXPECT_EQ(f.table->fieldByName(amounts.first()).asMoney(), Money::fromGrosze(100000));
                EXPECT_EQ(f.table->recordCount(), report.rows.size() + 1);
            },
            report.rows);
    }
}

// Rb-50 and Rb-27ZZ: a stored row whose chapter the period's dictionary lacks (85212 left the
// classification). An amount typed into it is kept in the row and the refusal of its post is said;
// it is never dropped without a word.
TEST_P(ReportGridTest, AmountInARowTheDictionaryRefusesIsSaidNotDropped)
{
    for (const FormCase &c : formCases()) {
        const QString kind = QString::fromLatin1(c.kind);
        if (kind != QLatin1String("RB50") && kind != kRbzzKind)
            continue;
        const QStringList refused{QStringLiteral("852"), QStringLiteral("85212"), c.existing[2], c.existing[3]};
        onForm(
            c,
            [&](GridForm &f) {
                const QStringList fields = keyFields(c);
                const int amount = f.model->columnOfField(amountColumns(f, fields).first());
                clickCell(f.grid, f.model->currentRow(), amount);
                typeText(QStringLiteral("5"));
                press(Qt::Key_Tab, QStringLiteral("\t"));
                EXPECT_TRUE(messages().join(u'|').contains(QStringLiteral("85212"))) << messages().join(u'|').toStdString();
                ASSERT_TRUE(f.table->isEditing()) << "the row is kept for mending";
                EXPECT_EQ(f.table->fieldByName(amountColumns(f, fields).first()).asMoney(), Money::fromGrosze(500));
                f.dropTyped();
            },
            {refused});
    }
}

// A new row inserted near the top whose last code is typed and then left by Down, Up, a click on
// another row or the navigator's "✓": the row is posted and sorts near the end; Down and Up go on
// from there to the record after or before it, a click to the record clicked, "✓" stays on the
// posted row; never to what took its place on the screen.
TEST_P(ReportGridTest, CursorGoesWithTheRecordOnEveryPathThatPostsTheRow)
{
    enum class Path { Down, Up, Click, Post };
    for (const FormCase &c : everyGridForm()) {
        const LongReport &report = longReportOf(c);
        onForm(
            c,
            [&](GridForm &f) {
                const QStringList fields = keyFields(c);
                const int firstCode = f.model->columnOfField(fields.first());
                for (const Path path : {Path::Down, Path::Up, Path::Click, Path::Post}) {
                    SCOPED_TRACE(int(path));
                    f.grid->setFocus();
                    clickCell(f.grid, 2, firstCode);
                    press(Qt::Key_Insert);
                    ASSERT_EQ(f.table->state(), MemTable::State::Insert);
                    const int row = f.model->currentRow();
                    if (f.grid->currentIndex() != f.model->index(row, firstCode))
                        clickCell(f.grid, row, firstCode);
                    for (int i = 0; i < report.below.size(); ++i) {
                        typeText(report.below[i]);
                        if (i + 1 < report.below.size())
                            press(Qt::Key_Tab, QStringLiteral("\t"));
                    }
                    f.grid->commitEditor();
                    ASSERT_EQ(f.table->state(), MemTable::State::Insert) << "not posted yet";
                    // The codes shown on a screen row before the move.
                    auto shown = [&](int at) {
                        QStringList codes;
                        for (const QString &field : fields)
                            codes << f.model->index(at, f.model->columnOfField(field)).data(Qt::EditRole).toString();
                        return codes;
                    };
                    // (A form that inserts at the end opens yet another row on Down there.)
                    if (path == Path::Down && row == f.model->rowCount() - 1) {
                        f.table->cancel();
                        continue;
                    }
                    QStringList aimed;
                    const int click = row == 6 ? 7 : 6;
                    // Down and Up move on from where the post sorted the row.
                    const QList<QStringList> sorted = sortedWithBelow(report);
                    const int placed = int(sorted.indexOf(report.below));
                    switch (path) {
                    case Path::Down:
                        aimed = sorted.at(placed + 1);
                        press(Qt::Key_Down);
                        break;
                    case Path::Up:
                        aimed = sorted.at(placed - 1);
                        press(Qt::Key_Up);
                        break;
                    case Path::Click:
                        aimed = shown(click);
                        clickCell(f.grid, click, firstCode);
                        break;
                    case Path::Post:
                        aimed = report.below;
                        f.window->findChild<QWidget *>(QStringLiteral("DBNavigator1"))
                            ->findChild<QToolButton *>(QStringLiteral("NavPost"))
                            ->click();
                        break;
                    }
                    QApplication::processEvents();
                    f.grid->closeDropDowns();
                    ASSERT_NE(f.table->state(), MemTable::State::Insert) << messages().join(u'|').toStdString();
                    EXPECT_EQ(cursorCodes(f, fields).join(u'/').toStdString(), aimed.join(u'/').toStdString());
                    EXPECT_EQ(f.grid->currentIndex().row(), f.model->currentRow()) << "the table's record too";
                    EXPECT_TRUE(f.grid->selectionModel()->isSelected(f.grid->currentIndex())) << "and it is lit";
                    EXPECT_EQ(f.grid->selectionModel()->selectedIndexes().size(), 1) << "nothing else is";
                    f.table->checkBrowseMode();
                    ASSERT_TRUE(locateRow(*f.table, fields, report.below));
                    f.table->deleteRecord();
                    QApplication::processEvents();
                }
            },
            report.rows);
    }
}

// Whether the keys go to the grid: to it, its cell editor, or a list it shows over a cell (the
// refused code asked again).
bool keysInGrid(QTableView *grid)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus == grid || grid->isAncestorOf(focus))
        return true;
    QComboBox *list = visibleList(grid);
    return list && (focus == list || focus == list->view());
}

// A paragraph the dictionary lacks typed into the current row and Tab: the list it opens.
QComboBox *openRefusedCodesList(GridForm &f)
{
    const int par = f.model->columnOfField(QStringLiteral("PAR"));
    f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), par));
    typeText(QStringLiteral("999"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    return visibleList(f.grid);
}

// A code the dictionary lacks opens its list over the cell; Tab pressed in the list (as by an
// officer typing the row along) closes it choosing nothing and goes on from the cell as it would
// have: the unknown code is refused aloud again, and the keys never leave the grid (what is typed
// next goes into the row's cell or its list, never into a field of the form's header).
TEST_P(ReportGridTest, TabInARefusedCodesListRefusesTheCodeAgainAndKeepsTheKeysInTheGrid)
{
    for (const FormCase &c : everyGridForm()) {
        onForm(c, [&](GridForm &f) {
            ASSERT_TRUE(openRefusedCodesList(f)) << "an unknown code opens the list";
            const int par = f.model->columnOfField(QStringLiteral("PAR"));
            for (int i = 0; i < 3; ++i) {
                clearMessages();
                press(Qt::Key_Tab, QStringLiteral("\t"));
                EXPECT_EQ(messages().size(), 1) << "Tab " << i << ": " << messages().join(u'|').toStdString();
                EXPECT_EQ(f.grid->currentIndex().column(), par) << "Tab " << i << " left the refused code";
                ASSERT_TRUE(keysInGrid(f.grid)) << "Tab " << i << " took the keys out of the grid";
                typeText(QStringLiteral("5"));
                ASSERT_TRUE(keysInGrid(f.grid)) << "a digit took the keys out of the grid";
            }
            f.dropTyped();
        });
    }
}

// A plan report's new detail row holding only a typed fourth digit is typing: leaving it says what it
// lacks and keeps it, the digit in it, never drops it without a word.
TEST_P(ReportGridTest, NewPlanRowHoldingOnlyItsFourthDigitIsSaidWhenLeft)
{
    for (const FormCase &c : everyGridForm()) {
        if (!QLatin1String(c.kind).startsWith(QLatin1String("RB3")))
            continue;
        onForm(c, [&](GridForm &f) {
            press(Qt::Key_Down);
            ASSERT_EQ(f.table->state(), MemTable::State::Insert);
            // The digit as the fourth digit's cell takes it (its list, opened over the empty
            // paragraph left, aside).
            f.table->fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("5"));
            press(Qt::Key_Down);
            EXPECT_FALSE(messages().isEmpty()) << "the row's lack is said";
            EXPECT_EQ(f.table->state(), MemTable::State::Insert) << "the row is kept";
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR4")), QStringLiteral("5"));
            EXPECT_EQ(f.model->column(f.grid->currentIndex().column()).field, QStringLiteral("PAR"));
            f.dropTyped();
        });
    }
}

// "Zamknij" clicked while a refused code's list is dropped down, as the window system hands a quick
// click (the press shuts the drop-down, the release follows at once): the first click acts, saying
// the refused code (or closing), never nothing.
TEST_P(ReportGridTest, CloseClickedOverARefusedCodesListActsAtOnce)
{
    for (const FormCase &c : everyGridForm()) {
        onForm(c, [&](GridForm &f) {
            QComboBox *list = openRefusedCodesList(f);
            ASSERT_TRUE(list) << "an unknown code opens the list";
            QWidget *dropDown = list->view()->window();
            ASSERT_TRUE(dropDown->isVisible()) << "the list is dropped down";
            ASSERT_TRUE(f.close);
            clearMessages();
            QWindow *w = dropDown->windowHandle();
            ASSERT_TRUE(w);
            const QPoint at = w->mapFromGlobal(f.close->mapToGlobal(f.close->rect().center()));
            // A button the test's small screen does not show (the wide Rb-27ZZ) is clicked by nobody.
            if (QApplication::widgetAt(f.close->mapToGlobal(f.close->rect().center())) != f.close) {
                f.dropTyped();
                return;
            }
            QTest::mousePress(w, Qt::LeftButton, {}, at);
            QTest::mouseRelease(w, Qt::LeftButton, {}, at);
            QApplication::processEvents();
            EXPECT_TRUE(!f.window->isVisible() || !messages().isEmpty()) << "the first click on \"Zamknij\" did nothing";
            if (f.window->isVisible())
                f.dropTyped();
        });
    }
}

// A refused code's list left by Esc with the next code typed on at once, before the program has
// placed the cursor back, its first digit even reaching the closed list: every digit goes into the
// paragraph cell, none is lost.
TEST_P(ReportGridTest, CodeTypedOnAfterEscInARefusedCodesListIsKeptWhole)
{
    for (const FormCase &c : everyGridForm()) {
        onForm(c, [&](GridForm &f) {
            QComboBox *list = openRefusedCodesList(f);
            ASSERT_TRUE(list) << "an unknown code opens the list";
            const QPointer<QAbstractItemView> view = list->view();
            typeAhead({{Qt::Key_Escape, QString()}});
            // The window system may still hand the first digit to the list it was typed into.
            const QString paragraph = QString::fromLatin1(c.paragraph);
            if (view && !view->isVisible()) {
                QKeyEvent first(QEvent::KeyPress, Qt::Key_0 + paragraph.at(0).digitValue(), Qt::NoModifier,
                                paragraph.left(1));
                QApplication::sendEvent(view, &first);
            } else {
                typeAhead(digitKeys(paragraph.left(1)));
            }
            QList<QPair<int, QString>> keys = digitKeys(paragraph.mid(1));
            keys.append({Qt::Key_Tab, QStringLiteral("\t")});
            typeAhead(keys);
            QApplication::processEvents();
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR")).toStdString(), c.paragraph) << messages().join(u'|').toStdString();
            EXPECT_TRUE(keysInGrid(f.grid));
            f.dropTyped();
        });
    }
}

// A code typed on past its length: the paragraph's cell takes three digits (its field also keeps a
// chapter's control number, of seven), the fourth digit's cell one, so no longer code reaches the
// row and the chapter's control number counted from it; on every grid form with the column.
TEST_P(ReportGridTest, ParagraphCellTakesThreeDigits)
{
    const struct
    {
        const char *field, *typed, *kept;
    } cases[] = {{"PAR", "6516299", "651"}, {"PAR4", "27", "2"}};
    QHash<QString, int> forms;
    for (const FormCase &c : everyGridForm()) {
        onForm(c, [&](GridForm &f) {
            for (const auto &k : cases) {
                const QString field = QString::fromLatin1(k.field);
                const int column = f.model->columnOfField(field);
                if (column < 0 || f.grid->isColumnHidden(column))
                    continue;
                ++forms[field];
                SCOPED_TRACE(k.field);
                f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), column));
                typeText(QString::fromLatin1(k.typed));
                auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                ASSERT_TRUE(editor) << "the cell is open";
                EXPECT_EQ(editor->text(), QString::fromLatin1(k.kept));
                f.grid->commitEditor();
                EXPECT_EQ(text(*f.table, field), QString::fromLatin1(k.kept));
                f.dropTyped();
            }
        });
    }
    for (const auto &k : cases)
        EXPECT_GT(forms.value(QString::fromLatin1(k.field)), 0) << k.field;
}

// A letter typed into an amount cell (Alt with it too, as when the window let a mnemonic through)
// never goes in: the cell keeps its amount.
TEST_P(ReportGridTest, LetterNeverGoesIntoAnAmountCell)
{
    for (const FormCase &c : everyGridForm()) {
        onForm(c, [&](GridForm &f) {
            const QString amount = amountColumns(f, keyFields(c)).first();
            const QModelIndex cell = f.model->index(f.model->currentRow(), f.model->columnOfField(amount));
            const Money was = f.table->fieldByName(amount).asMoney();
            f.grid->setCurrentIndex(cell);
            press(Qt::Key_Z, QStringLiteral("z"));
            press(Qt::Key_F2);
            press(Qt::Key_End);
            press(Qt::Key_Z, QStringLiteral("z"), Qt::AltModifier);
            press(Qt::Key_Z, QStringLiteral("z"));
            f.grid->commitEditor();
            EXPECT_EQ(f.table->fieldByName(amount).asMoney(), was) << amount.toStdString();
            if (f.table->isEditing())
                f.table->cancel();
        });
    }
}

// The paragraph list answered by Esc over an empty paragraph of a new row: a click into the
// fourth-digit cell puts the cursor there, opens no list, and the digit typed goes into the cell.
TEST_P(ReportGridTest, ClickIntoTheFourthDigitTakesTheDigitTyped)
{
    for (const FormCase &c : formCases()) {
        if (c.existing.size() != 4)
            continue;
        onForm(c, [&](GridForm &f) {
            press(Qt::Key_Insert);
            ASSERT_EQ(f.table->state(), MemTable::State::Insert);
            const int row = f.model->currentRow();
            f.grid->setCurrentIndex(f.model->index(row, f.model->columnOfField(QStringLiteral("DZIAL"))));
            for (const QString &code : {c.added[0], c.added[1]}) {
                typeText(code);
                press(Qt::Key_Tab, QStringLiteral("\t"));
            }
            press(Qt::Key_Tab, QStringLiteral("\t")); // the paragraph left empty
            if (visibleList(f.grid))
                press(Qt::Key_Escape);
            clickCell(f.grid, f.model->currentRow(), f.model->columnOfField(QStringLiteral("PAR4")));
            EXPECT_FALSE(visibleList(f.grid)) << "no list opens on the click";
            EXPECT_EQ(f.grid->currentIndex().column(), f.model->columnOfField(QStringLiteral("PAR4")));
            typeText(QStringLiteral("5"));
            f.grid->commitEditor();
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR4")), QStringLiteral("5"));
            f.dropTyped();
        });
    }
}

// A cell typed into without Tab is the operator's value: "Zamknij" keeps it.
TEST_P(ReportGridTest, CloseKeepsTheValueOfAnOpenCell)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const QStringList fields = keyFields(c);
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), f.model->columnOfField(QString::fromLatin1(c.amount))));
            typeText(QStringLiteral("123,45"));
            ASSERT_TRUE(f.close);
            f.close->click();
            ASSERT_TRUE(locateRow(*f.table, fields, c.existing));
            EXPECT_EQ(f.table->fieldByName(QString::fromLatin1(c.amount)).asMoney(), Money::fromGrosze(12345));
        });
    }
}

// A second chapter typed on into the open chapter cell: the cell shows what its field can keep,
// and the close stores what the cell showed.
TEST_P(ReportGridTest, CodeTypedOnIntoAnOpenCodeCellIsStoredAsShown)
{
    for (const FormCase &c : formCases()) {
        if (c.existing.size() != 4)
            continue; // no chapter column
        onForm(c, [&](GridForm &f) {
            const QStringList fields = keyFields(c);
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), f.model->columnOfField(QStringLiteral("ROZDZIAL"))));
            typeText(c.existing[1] + c.added[1]);
            auto *editor = qobject_cast<QLineEdit *>(f.grid->indexWidget(f.grid->currentIndex()));
            ASSERT_TRUE(editor) << "the cell is open";
            const QString shown = editor->text();
            ASSERT_TRUE(f.close);
            f.close->click();
            EXPECT_FALSE(f.window->isVisible());
            EXPECT_TRUE(locateRow(*f.table, fields, {c.existing[0], shown, c.existing[2], c.existing[3]}))
                << "shown " << shown.toStdString() << ", stored " << text(*f.table, QStringLiteral("ROZDZIAL")).toStdString();
        });
    }
}

// The table of typed dates over "Data sprawozdania" of each form: the header holds a typed date once it
// is whole and real, and "Zamknij" stores the last one taken.
TEST_P(ReportGridTest, ReportDateTakesTheTypedDatesTable)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            auto *date = f.window->findChild<DateEdit *>(QStringLiteral("EdDataS"));
            ASSERT_TRUE(date) << "the report date is the program's own date field";
            TypeDateRows({c.name, date,
                          [] { return CurrentReportStore()->MemSprawozd().fieldByName(QStringLiteral("DAT_SKW")).asDate(); }},
                         [this] { return messages(); }, [this] { clearMessages(); });
            clearMessages();
            ASSERT_TRUE(f.close);
            f.close->click();
            QApplication::processEvents();
            EXPECT_FALSE(f.window->isVisible()) << messages().join(u'|').toStdString();
            EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(DAT_SKW) FROM ZqSPRAWOZD")).toDate(), QDate(2025, 12, 31));
        });
    }
}

// A new row whose paragraph is still empty: "Zamknij" and "Zamknij i zapisz zmiany" say which
// classification is incomplete and how to leave, keep the form and the row, and put the cursor in
// the empty cell.
TEST_P(ReportGridTest, IncompleteRowBeingEnteredIsSaidAndKeepsTheForm)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const QStringList fields = keyFields(c);
            press(Qt::Key_Insert);
            ASSERT_EQ(f.table->state(), MemTable::State::Insert);
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), f.model->columnOfField(fields[0])));
            for (int i = 0; fields[i] != QLatin1String("PAR"); ++i) {
                typeText(c.existing[i]);
                press(Qt::Key_Tab, QStringLiteral("\t"));
            }
            f.table->fieldByName(QString::fromLatin1(c.amount)).setValue(Money::fromGrosze(700));
            QMenu *menu = f.window->findChild<QMenu *>(QStringLiteral("CloseMenu"));
            ASSERT_TRUE(menu);
            const std::pair<const char *, std::function<void()>> closes[]{
                {"Zamknij", [&] { f.close->click(); }},
                {"Zamknij i zapisz zmiany", [&] {
                     emit menu->aboutToShow();
                     menu->findChild<QAction *>(QStringLiteral("Zamknijizapiszzmiany1"))->trigger();
                 }},
            };
            for (const auto &[name, close] : closes) {
                SCOPED_TRACE(name);
                clearMessages();
                close();
                QApplication::processEvents();
                QApplication::processEvents();
                EXPECT_TRUE(f.window->isVisible()) << "the form stays";
                ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
                EXPECT_TRUE(messages().at(0).contains(c.existing.size() == 4 ? QStringLiteral("jest niepełna")
                                                                           : QStringLiteral("Uzupełnij paragraf")))
                    << messages().at(0).toStdString();
                EXPECT_TRUE(messages().at(0).contains(QStringLiteral("Zamknij bez zapisywania zmian")));
                EXPECT_EQ(f.table->state(), MemTable::State::Insert) << "the row is kept";
                EXPECT_EQ(f.grid->currentIndex().row(), f.model->currentRow());
                EXPECT_EQ(f.model->column(f.grid->currentIndex().column()).field, QStringLiteral("PAR"));
                EXPECT_EQ(QApplication::focusWidget(), f.grid);
            }
            f.table->cancel();
        });
    }
}

// A new row whose paragraph was typed wrong and kept (Esc in the list) and whose fourth digit is
// still empty: "Zamknij" says once what the row lacks and puts the cursor in the empty cell,
// leaving the kept paragraph unchecked (no second message, no list); "Zamknij" again says the
// same once more; the row deleted, "Zamknij" closes the form.
TEST_P(ReportGridTest, IncompleteRowOnCloseIsSaidOnceAndTheRowMayBeDeleted)
{
    ScopedModalBoxes boxes;
    for (const FormCase &c : everyGridForm()) {
        const QString kind = QString::fromLatin1(c.kind);
        if (kind == QLatin1String("RB50") || kind == kRbzzKind)
            continue; // their income rows take no fourth digit
        onForm(c, [&](GridForm &f) {
            const QStringList fields = keyFields(c);
            const int rows = f.table->recordCount();
            press(Qt::Key_Insert);
            ASSERT_EQ(f.table->state(), MemTable::State::Insert);
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), f.model->columnOfField(fields[0])));
            for (int i = 0; fields[i] != QLatin1String("PAR"); ++i) {
                typeText(c.existing[i]);
                press(Qt::Key_Tab, QStringLiteral("\t"));
            }
            const int par = f.model->columnOfField(QStringLiteral("PAR"));
            ASSERT_EQ(f.grid->currentIndex().column(), par);
            typeText(QStringLiteral("999"));
            press(Qt::Key_Tab, QStringLiteral("\t"));
            ASSERT_TRUE(visibleList(f.grid)) << "the unknown paragraph opens the list";
            press(Qt::Key_Escape);
            ASSERT_EQ(f.grid->currentIndex().column(), par);
            ASSERT_EQ(text(*f.table, QStringLiteral("PAR")), QStringLiteral("999"));
            for (int round = 1; round <= 2; ++round) {
                SCOPED_TRACE(round);
                clearMessages();
                f.close->click();
                QApplication::processEvents();
                QApplication::processEvents();
                EXPECT_TRUE(f.window->isVisible()) << "the form stays";
                ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
                EXPECT_TRUE(messages().at(0).contains(c.existing.size() == 4 ? QStringLiteral("par. 999")
                                                                           : QStringLiteral("dla kodu G")))
                    << "which row: " << messages().at(0).toStdString();
                EXPECT_TRUE(messages().at(0).contains(QStringLiteral("Pusta 4 cyfra paragrafu!")))
                    << "what it lacks: " << messages().at(0).toStdString();
                EXPECT_FALSE(visibleList(f.grid)) << "no list opens by itself";
                EXPECT_EQ(f.table->state(), MemTable::State::Insert) << "the row is kept";
                EXPECT_EQ(f.grid->currentIndex().row(), f.model->currentRow());
                EXPECT_EQ(f.model->column(f.grid->currentIndex().column()).field, QStringLiteral("PAR4"))
                    << "the cursor is in the empty cell";
                EXPECT_EQ(QApplication::focusWidget(), f.grid);
                EXPECT_EQ(text(*f.table, QStringLiteral("PAR")), QStringLiteral("999")) << "nothing put in";
            }
            clearMessages();
            press(Qt::Key_Delete, {}, Qt::ControlModifier); // a new row goes without a word
            EXPECT_EQ(f.table->state(), MemTable::State::Browse);
            EXPECT_EQ(f.table->recordCount(), rows);
            f.close->click();
            QApplication::processEvents();
            EXPECT_FALSE(f.window->isVisible()) << messages().join(u'|').toStdString();
        });
    }
}

// The report was approved on another workstation while the form was open: "Zamknij" and
// "Zatwierdź" say when it was approved (not the last viewer's stamp), and offer to read it anew
// (the form stays and shows it approved, and "Zamknij" then closes it) or to close (the form
// closes); nothing of the form is written either way.
TEST_P(ReportGridTest, ReportApprovedElsewhereIsSaidAndReadAnewOrClosed)
{
    struct Step
    {
        const char *button;
        Answer answer;
    };
    for (const FormCase &c : formCases()) {
        for (const Step step : {Step{"Zamknij", Answer::Yes}, Step{"Zamknij", Answer::No}, Step{"BtnZakoncz", Answer::No}}) {
            SCOPED_TRACE(step.button);
            // Each step on the report open again.
            exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=NULL"));
            onForm(c, [&](GridForm &f) {
                const int id = headerId();
                const QString table = ReportKindToTable(QString::fromLatin1(c.kind));
                const int stored = count(table, id);
                exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=CURRENT_DATE, LASTMODIFY='2031-01-02 03:04:05', "
                                    "OPERATOR='KOWA' WHERE IDSPRAW=%1")
                         .arg(id));
                clearMessages();
                (*m_dialogs)->enqueue(step.answer);
                if (QLatin1String(step.button) == QLatin1String("Zamknij"))
                    f.close->click();
                else
                    f.window->findChild<QPushButton *>(QLatin1String(step.button))->click();
                QApplication::processEvents();
                ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
                EXPECT_TRUE(messages().at(0).contains(QStringLiteral("zatwierdzone dnia")))
                    << messages().at(0).toStdString();
                EXPECT_FALSE(messages().at(0).contains(QStringLiteral("KOWA"))) << messages().at(0).toStdString();
                EXPECT_EQ(f.window->isVisible(), step.answer == Answer::Yes);
                if (step.answer == Answer::Yes) {
                    EXPECT_FALSE(IsCurrentReportOpen()) << "shown as approved";
                    EXPECT_FALSE(f.window->windowTitle().endsWith(QStringLiteral(" *")))
                        << f.window->windowTitle().toStdString();
                    clearMessages();
                    f.close->click();
                    QApplication::processEvents();
                    EXPECT_FALSE(f.window->isVisible()) << "the approved report read anew closes";
                    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
                }
                EXPECT_EQ(count(table, id), stored);
            });
        }
    }
}

// The label filled in after the report was written elsewhere: "Zamknij" asks the question a
// refused save asks; "Nie" keeps the form with the label as typed, "Tak" shows the stored one;
// nothing is written either way.
TEST_P(ReportGridTest, ALabelRefusedOnCloseKeepsTheForm)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const int id = savedThenWrittenElsewhere(f);
            MemTable &h = header();
            h.edit();
            h.fieldByName(QStringLiteral("DOPOPR")).setValue(QStringLiteral("T"));
            h.fieldByName(QStringLiteral("KTOPOPR")).setValue(QStringLiteral("Nowak"));
            h.post();
            for (const Answer answer : {Answer::No, Answer::Yes}) {
                clearMessages();
                (*m_dialogs)->enqueue(answer);
                f.close->click();
                QApplication::processEvents();
                ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
                EXPECT_TRUE(messages().at(0).contains(QStringLiteral("przez użytkownika KOWA")))
                    << messages().at(0).toStdString();
                EXPECT_TRUE(messages().at(0).contains(QStringLiteral("utracone"))) << messages().at(0).toStdString();
                EXPECT_TRUE(f.window->isVisible()) << "the label is not thrown away";
                EXPECT_EQ(header().fieldByName(QStringLiteral("KTOPOPR")).asString(),
                          answer == Answer::No ? QStringLiteral("Nowak") : QString());
                EXPECT_TRUE(scalar(QStringLiteral("SELECT KTOPOPR FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).isNull());
            }
            clearMessages();
            f.close->click();
            QApplication::processEvents();
            EXPECT_FALSE(f.window->isVisible()) << messages().join(u'|').toStdString();
        });
    }
}

// "Usuń" in a form whose version was written elsewhere meanwhile: the one question, who wrote it
// and whether to read it anew (nothing was typed, nothing is lost); nothing is deleted.
TEST_P(ReportGridTest, UsunOfAVersionWrittenElsewhereDeletesNothing)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const int id = savedThenWrittenElsewhere(f);
            const QString table = ReportKindToTable(QString::fromLatin1(c.kind));
            const int stored = count(table, id);
            clearMessages();
            (*m_dialogs)->enqueue(Answer::Yes); // "Czy usunąć aktualne sprawozdanie z bazy danych?"
            (*m_dialogs)->enqueue(Answer::Yes); // read anew
            f.window->findChild<QPushButton *>(QStringLiteral("btnUsunSpr"))->click();
            QApplication::processEvents();
            ASSERT_EQ(messages().size(), 2) << messages().join(u'|').toStdString();
            EXPECT_TRUE(messages().at(1).contains(QStringLiteral("przez użytkownika KOWA"))) << messages().at(1).toStdString();
            EXPECT_FALSE(messages().at(1).contains(QStringLiteral("utracone"))) << messages().at(1).toStdString();
            EXPECT_TRUE(f.window->isVisible());
            EXPECT_EQ(count(QStringLiteral("ZqSPRAWOZD"), id), 1);
            EXPECT_EQ(count(table, id), stored);
        });
    }
}

// Rb-27S and Rb-28S number their rows: from row 10 on the numbers are whole.
TEST_P(ReportGridTest, RowNumbersStayWholeFromTenOn)
{
    for (const FormCase &c : formCases()) {
        if (QLatin1String(c.kind) != QLatin1String("D") && QLatin1String(c.kind) != QLatin1String("W"))
            continue;
        onForm(c, [&](GridForm &f) {
            MemTable &t = *f.table;
            for (int i = 0; i < 11; ++i) {
                t.append();
                t.fieldByName(QStringLiteral("DZIAL")).setValue(QStringLiteral("750"));
                t.fieldByName(QStringLiteral("ROZDZIAL")).setValue(QStringLiteral("75023"));
                t.fieldByName(QStringLiteral("PAR")).setValue(QString::number(200 + i));
                t.fieldByName(QStringLiteral("PAR4")).setValue(QStringLiteral("0"));
                PostWithoutBeforePost(&t, false);
            }
            QApplication::processEvents();
            ASSERT_GE(f.model->rowCount(), 12);
            const QHeaderView *numbers = f.grid->verticalHeader();
            EXPECT_GE(numbers->width(), numbers->sizeHint().width()) << "the numbers fit";
            QMenu *menu = f.window->findChild<QMenu *>(QStringLiteral("CloseMenu"));
            emit menu->aboutToShow();
            menu->findChild<QAction *>(QStringLiteral("Zamknijbezzapisywaniazmian1"))->trigger();
            QApplication::processEvents();
        });
    }
}

// "Korekta" on an approved report: the keys go to the correction's grid, not to a button.
TEST_P(ReportGridTest, CorrectionPutsTheKeysInTheGrid)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            // Saved by "Weryfikacja", then approved.
            f.window->findChild<QPushButton *>(QStringLiteral("BtnWeryfikuj"))->click();
            exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=CURRENT_DATE WHERE IDSPRAW=%1").arg(headerId()));
            ReloadHeaders(QString::fromLatin1(c.kind));
            auto *correction = f.window->findChild<QPushButton *>(QStringLiteral("BtnKor"));
            ASSERT_TRUE(correction);
            correction->setEnabled(true);
            correction->setFocus();
            (*m_dialogs)->enqueue(Answer::Yes); // the correction is made
            correction->click();
            QApplication::processEvents();
            EXPECT_TRUE(IsCurrentReportOpen()) << messages().join(u'|').toStdString();
            EXPECT_EQ(f.window->focusWidget(), f.grid) << "the window's keys go to the grid";
        });
    }
}

// Zatwierdź checks the report's date against the other versions as it is typed, not as stored: a
// correction dated before its original is refused, the cursor left in the date.
TEST_P(ReportGridTest, ApprovalChecksTheDateAsTyped)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            f.window->findChild<QPushButton *>(QStringLiteral("BtnWeryfikuj"))->click();
            const QString of = QStringLiteral(" FROM ZqSPRAWOZD WHERE IDSPRAW=%1").arg(headerId());
            // Both dates within the period's accepted ones, the typed one before the original's.
            const QDate latest = LatestReportDate(scalar(QStringLiteral("SELECT ROK") + of).toString(),
                                                  scalar(QStringLiteral("SELECT OKRES") + of).toString());
            exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=CURRENT_DATE, DAT_SKW='%1' WHERE IDSPRAW=%2")
                     .arg(latest.toString(Qt::ISODate))
                     .arg(headerId()));
            ReloadHeaders(QString::fromLatin1(c.kind));
            auto *correction = f.window->findChild<QPushButton *>(QStringLiteral("BtnKor"));
            ASSERT_TRUE(correction);
            correction->setEnabled(true);
            (*m_dialogs)->enqueue(Answer::Yes); // the correction is made
            correction->click();
            QApplication::processEvents();
            ASSERT_TRUE(IsCurrentReportOpen()) << messages().join(u'|').toStdString();
            auto *date = f.window->findChild<DateEdit *>(QStringLiteral("EdDataS"));
            ASSERT_TRUE(date);
            date->setFocus(Qt::MouseFocusReason);
            date->selectAll();
            QTest::keyClicks(date, latest.addDays(-10).toString(Qt::ISODate));
            clearMessages();
            f.window->findChild<QPushButton *>(QStringLiteral("BtnZakoncz"))->click();
            QApplication::processEvents();
            EXPECT_TRUE(messages().join(u'|').contains(kApprovalDateEarlier)) << messages().join(u'|').toStdString();
            EXPECT_TRUE(scalar(QStringLiteral("SELECT DATAZAK FROM ZqSPRAWOZD WHERE IDSPRAW=%1").arg(headerId()))
                            .isNull())
                << "the correction is not approved";
        });
    }
}

// "?" shows the report form's own page of the shipped help, not the start page.
TEST_P(ReportGridTest, HelpShowsTheReportFormsOwnPage)
{
    SetHelpFile(QStringLiteral(PELLAR_DATA_DIR "/help"));
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            QToolButton *help = nullptr;
            for (QToolButton *b : f.window->findChildren<QToolButton *>())
                if (b->text() == QLatin1String("?"))
                    help = b;
            ASSERT_TRUE(help);
            help->click();
            ASSERT_TRUE(HelpWindow::current());
            EXPECT_EQ(HelpWindow::current()->browser()->source().fileName(),
                      QStringLiteral("formularz-sprawozdania.html"));
            CloseHelpWindow();
        });
    }
    SetHelpFile({});
}

// "Weryfikacja" leaves the cursor on the row and in the column it was in.
TEST_P(ReportGridTest, VerificationKeepsTheCursorWhereItWas)
{
    for (const FormCase &c : formCases()) {
        const LongReport &report = longReportOf(c);
        onForm(
            c,
            [&](GridForm &f) {
                const QStringList fields = keyFields(c);
                const QStringList aimed = report.rows.at(2);
                ASSERT_TRUE(locateRow(*f.table, fields, aimed));
                const int column = f.model->columnOfField(QString::fromLatin1(c.amount));
                f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), column));
                QApplication::processEvents();
                f.window->findChild<QPushButton *>(QStringLiteral("BtnWeryfikuj"))->click();
                QApplication::processEvents();
                QStringList now;
                for (const QString &field : fields)
                    now << text(*f.table, field);
                EXPECT_EQ(now, aimed);
                EXPECT_EQ(f.grid->currentIndex().row(), f.model->currentRow());
                EXPECT_EQ(f.grid->currentIndex().column(), column);
            },
            report.rows);
    }
}

// The version band: what the form shows, what its label names and what its commands work on are
// one version. A version picked in the band changes nothing until "Tak": "Weryfikacja" then saves
// the version shown into itself, and the other version keeps its own rows. The band opens on the
// version shown.
TEST_P(ReportGridTest, VersionPickedInTheBandChangesNothingUntilTak)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const QString kind = QString::fromLatin1(c.kind);
            auto button = [&](const char *name) { return f.window->findChild<QPushButton *>(QLatin1String(name)); };
            auto *band = f.window->findChild<QGroupBox *>(QStringLiteral("BandWybS"));
            auto *versions = f.window->findChild<QTableView *>(QStringLiteral("GridWybS"));
            auto *label = f.window->findChild<QLabel *>(QStringLiteral("LblKor"));
            ASSERT_TRUE(band && versions && label && button("BtnTak"));
            const QStringList fields = keyFields(c);
            const QString amountField = QString::fromLatin1(c.amount);
            auto shownAmount = [&] {
                return locateRow(*f.table, fields, c.existing) ? f.table->fieldByName(amountField).asMoney()
                                                               : Money::fromGrosze(-1);
            };
            auto shownVersion = [&] { return header().fieldByName(QStringLiteral("WERSJA")).asInteger(); };
            auto markedVersion = [&] { return versions->currentIndex().siblingAtColumn(0).data(Qt::EditRole).toInt(); };
            auto openBand = [&] {
                band->setChecked(true);
                QApplication::processEvents();
                ASSERT_TRUE(versions->isVisible());
            };
            auto pick = [&](int version) {
                for (int r = 0; r < versions->model()->rowCount(); ++r)
                    if (versions->model()->index(r, 0).data(Qt::EditRole).toInt() == version)
                        clickCell(versions, r, 0);
            };
            const Money original = Money::fromGrosze(50000);
            const Money corrected = Money::fromGrosze(77700);

            // Version 0 saved and approved; version 1, its correction, with an amount of its own.
            button("BtnWeryfikuj")->click();
            exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=CURRENT_DATE WHERE IDSPRAW=%1").arg(headerId()));
            ReloadHeaders(kind);
            button("BtnKor")->setEnabled(true);
            (*m_dialogs)->enqueue(Answer::Yes);
            button("BtnKor")->click();
            QApplication::processEvents();
            ASSERT_EQ(shownVersion(), 1) << messages().join(u'|').toStdString();
            ASSERT_TRUE(locateRow(*f.table, fields, c.existing));
            f.table->edit();
            f.table->fieldByName(amountField).setValue(corrected);
            f.table->post();
            button("BtnWeryfikuj")->click();
            QApplication::processEvents();

            // The band opens on the version shown; "Tak" on version 0 shows it.
            openBand();
            EXPECT_EQ(markedVersion(), 1);
            EXPECT_EQ(shownVersion(), 1);
            pick(0);
            button("BtnTak")->click();
            QApplication::processEvents();
            EXPECT_EQ(shownVersion(), 0);
            EXPECT_TRUE(label->isHidden());
            EXPECT_EQ(shownAmount(), original);

            // Version 1 picked, no "Tak": the form still shows, names and checks version 0.
            openBand();
            EXPECT_EQ(markedVersion(), 0);
            pick(1);
            EXPECT_EQ(markedVersion(), 1);
            EXPECT_EQ(shownVersion(), 0);
            EXPECT_TRUE(label->isHidden());
            EXPECT_EQ(shownAmount(), original);
            button("BtnWeryfikuj")->click();
            QApplication::processEvents();
            EXPECT_EQ(shownVersion(), 0);

            // Version 1 taken: its own rows.
            openBand();
            pick(1);
            button("BtnTak")->click();
            QApplication::processEvents();
            EXPECT_EQ(shownVersion(), 1);
            EXPECT_EQ(label->text(), QStringLiteral("Korekta 1"));
            EXPECT_EQ(shownAmount(), corrected);

            // Version 1 deleted elsewhere after the list was read: picked, it is said deleted and
            // the list read anew; the form shows version 0, never an empty version 1.
            openBand();
            pick(0);
            button("BtnTak")->click();
            QApplication::processEvents();
            const int first = headerId();
            const int deleted =
                scalar(QStringLiteral("SELECT IDSPRAW FROM ZqSPRAWOZD WHERE WERSJA=1 AND TYPSPR='%1'").arg(kind)).toInt();
            exec(QStringLiteral("DELETE FROM %1 WHERE IDSPRAW=%2").arg(ReportKindToTable(kind)).arg(deleted));
            exec(QStringLiteral("UPDATE ZqSPRAWAKT SET IDSPRAW=%1, WERSJA=0 WHERE IDSPRAW=%2").arg(first).arg(deleted));
            exec(QStringLiteral("DELETE FROM ZqSPRAWOZD WHERE IDSPRAW=%1").arg(deleted));
            openBand();
            pick(1);
            clearMessages();
            button("BtnTak")->click();
            QApplication::processEvents();
            ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
            EXPECT_TRUE(messages().at(0).contains(QStringLiteral("usunięte"))) << messages().at(0).toStdString();
            EXPECT_EQ(versions->model()->rowCount(), 1);
            EXPECT_EQ(shownVersion(), 0);
            EXPECT_TRUE(label->isHidden());
            EXPECT_EQ(shownAmount(), original);
        });
    }
}

// Down on the last row appends, a digit starts editing it, Ctrl+Del asks before a row with
// amounts goes, and the navigator inserts and deletes.
TEST_P(ReportGridTest, RowsAreAddedAndDeletedByKeysAndNavigator)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const QStringList fields = keyFields(c);
            const int rows = f.table->recordCount();
            f.grid->setCurrentIndex(f.model->index(f.model->rowCount() - 1, f.model->columnOfField(fields[0])));
            press(Qt::Key_Down);
            EXPECT_EQ(f.table->state(), MemTable::State::Insert) << "Down on the last row appends";
            EXPECT_EQ(f.grid->currentIndex().row(), f.model->currentRow());
            f.table->cancel();
            QApplication::processEvents();

            ASSERT_TRUE(locateRow(*f.table, fields, c.existing));
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), f.model->columnOfField(QString::fromLatin1(c.amount))));
            (*m_dialogs)->enqueue(Answer::No);
            press(Qt::Key_Delete, {}, Qt::ControlModifier);
            EXPECT_TRUE(messages().contains(QStringLiteral("Usunąć wiersz?")) ||
                        messages().contains(QStringLiteral("Usunąć pozycję?")))
                << messages().join(u'|').toStdString();
            EXPECT_EQ(f.table->recordCount(), rows) << "No keeps the row";

            QWidget *navigator = f.window->findChild<QWidget *>(QStringLiteral("DBNavigator1"));
            ASSERT_TRUE(navigator);
            auto *insert = navigator->findChild<QToolButton *>(QStringLiteral("NavInsert"));
            auto *remove = navigator->findChild<QToolButton *>(QStringLiteral("NavDelete"));
            ASSERT_TRUE(insert && remove);
            EXPECT_TRUE(insert->isEnabled() && remove->isEnabled());
            insert->click();
            EXPECT_EQ(f.table->state(), MemTable::State::Insert);
            remove->click(); // a new row goes without a word
            EXPECT_EQ(f.table->state(), MemTable::State::Browse);
            ASSERT_TRUE(locateRow(*f.table, fields, c.existing));
            (*m_dialogs)->enqueue(Answer::Yes);
            remove->click();
            EXPECT_EQ(f.table->recordCount(), rows - 1);
        });
    }
}

// An open list over a cell closes when the operator clicks another cell: what is typed then
// goes to the clicked cell, not into the list.
TEST_P(ReportGridTest, ClickElsewhereClosesAnOpenList)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const QStringList fields = keyFields(c);
            const int row = f.model->currentRow();
            f.grid->setCurrentIndex(f.model->index(row, f.model->columnOfField(QStringLiteral("PAR"))));
            press(Qt::Key_F5);
            QComboBox *list = nullptr;
            for (QComboBox *l : f.grid->findChildren<QComboBox *>())
                if (l->isVisible())
                    list = l;
            ASSERT_TRUE(list) << "F5 opens the paragraph list";
            list->hidePopup(); // the list stays, closed, with the focus
            QApplication::processEvents();
            clickCell(f.grid, row, f.model->columnOfField(QString::fromLatin1(c.amount)));
            EXPECT_FALSE(list->isVisible());
            typeText(QStringLiteral("1000"));
            press(Qt::Key_Tab, QStringLiteral("\t"));
            f.table->checkBrowseMode();
            ASSERT_TRUE(locateRow(*f.table, fields, c.existing)) << "the codes are as they were";
            EXPECT_EQ(f.table->fieldByName(QString::fromLatin1(c.amount)).asMoney(), Money::fromGrosze(100000));
        });
    }
}

// Tab in a paragraph list dropped by F5 (popped up, or closed again and still over the cell) closes
// it choosing nothing and goes on to the next cell as from the cell itself: the codes stay.
TEST_P(ReportGridTest, TabInACodesListGoesOnToTheNextCell)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const int row = f.model->currentRow();
            const int par = f.model->columnOfField(QStringLiteral("PAR"));
            for (const bool popped : {true, false}) {
                SCOPED_TRACE(popped ? "popped up" : "closed");
                f.grid->setCurrentIndex(f.model->index(row, par));
                press(Qt::Key_F5);
                QComboBox *list = visibleList(f.grid);
                ASSERT_TRUE(list) << "F5 opens the paragraph list";
                if (!popped) {
                    list->hidePopup();
                    QApplication::processEvents();
                    if (!list->isVisible())
                        continue; // a list that goes with its drop-down
                }
                press(Qt::Key_Tab, QStringLiteral("\t"));
                EXPECT_FALSE(visibleList(f.grid));
                EXPECT_EQ(f.grid->currentIndex().column(), f.model->columnOfField(QStringLiteral("PAR4")));
                EXPECT_TRUE(keysInGrid(f.grid));
                const QStringList fields = keyFields(c);
                for (int i = 0; i < fields.size(); ++i)
                    EXPECT_EQ(text(*f.table, fields[i]), c.existing[i]) << fields[i].toStdString();
                EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
            }
            f.dropTyped();
        });
    }
}

// Rb-50's paragraph list closed again over its cell answers the keys as its drop-down does (the
// grid's answer, no key filter of the form's): End, Home and Down go through the entries choosing
// nothing, Enter chooses; Right closes it choosing nothing and goes on to the next cell.
TEST_P(ReportGridTest, ClosedCodesListAnswersTheKeysAsItsDropDown)
{
    for (const FormCase &c : formCases()) {
        if (QLatin1String(c.kind) != QLatin1String("RB50") && QLatin1String(c.kind) != kRbzzKind)
            continue;
        onForm(c, [&](GridForm &f) {
            const int row = f.model->currentRow();
            const int par = f.model->columnOfField(QStringLiteral("PAR"));
            const QString code = c.existing[2];
            auto openClosed = [&] {
                f.grid->setCurrentIndex(f.model->index(row, par));
                press(Qt::Key_F5);
                QComboBox *list = visibleList(f.grid);
                if (!list)
                    return list;
                // The list standing over the cell with its drop-down shut (a shut drop-down
                // closes it: it is shown again as keys typed while it opened would find it).
                list->hidePopup();
                QApplication::processEvents();
                list->show();
                list->setFocus();
                QApplication::processEvents();
                return list;
            };
            QComboBox *list = openClosed();
            ASSERT_TRUE(list && list->isVisible() && list->count() > 2);
            press(Qt::Key_End);
            EXPECT_TRUE(list->isVisible());
            EXPECT_EQ(list->currentIndex(), list->count() - 1);
            press(Qt::Key_Home);
            EXPECT_EQ(list->currentIndex(), 0);
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR")), code) << "nothing chosen";
            press(Qt::Key_Right);
            EXPECT_FALSE(visibleList(f.grid));
            EXPECT_EQ(f.grid->currentIndex().column(), f.model->columnOfField(QStringLiteral("PAR4")));
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR")), code);

            list = openClosed();
            ASSERT_TRUE(list);
            press(Qt::Key_Down);
            const QString next = list->currentData().toString();
            EXPECT_NE(next, code);
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR")), code);
            press(Qt::Key_Return, QStringLiteral("\r"));
            EXPECT_FALSE(visibleList(f.grid));
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR")), next) << "Enter chooses";
            EXPECT_TRUE(keysInGrid(f.grid));
            f.dropTyped();
        });
    }
}

// Digits typed into the paragraph cell of a new row go into the cell, not into a list.
TEST_P(ReportGridTest, TypedParagraphGoesIntoTheCell)
{
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            press(Qt::Key_Insert);
            ASSERT_EQ(f.table->state(), MemTable::State::Insert);
            const int par = f.model->columnOfField(QStringLiteral("PAR"));
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), par));
            const QString code = QString::fromLatin1(c.paragraph);
            typeText(code);
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            ASSERT_TRUE(editor && f.grid->isAncestorOf(editor)) << "the cell is being edited";
            EXPECT_EQ(editor->text(), code);
            for (QComboBox *l : f.grid->findChildren<QComboBox *>())
                EXPECT_FALSE(l->isVisible()) << "no list opens while typing";
            press(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR")), code);
            f.dropTyped();
        });
    }
}

// The list sheets of the liabilities reports: dates typed as they are shown, whole złoty.
// A code typed into the paragraph cell of a stored row stays as typed: no list opens while
// typing and Tab takes the code itself, not a near entry. A code the dictionary lacks opens the
// list on leaving the cell, still showing what was typed; Esc keeps it.
TEST_P(ReportGridTest, TypedCodeIsKeptUnlessAnEntryIsChosen)
{
    for (const FormCase &c : everyGridForm()) {
        onForm(c, [&](GridForm &f) {
            const int par = f.model->columnOfField(QStringLiteral("PAR"));
            const QString code = QString::fromLatin1(c.paragraph);
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), par));
            typeText(code);
            EXPECT_FALSE(visibleList(f.grid)) << "no list opens while typing";
            press(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR")), code) << "Tab takes the typed code";
            EXPECT_FALSE(visibleList(f.grid)) << "a known code opens no list";
            f.dropTyped();

            clearMessages();
            f.grid->setFocus();
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), par));
            typeText(QStringLiteral("999"));
            press(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_TRUE(messages().contains(kNoSuchClassification)) << messages().join(u'|').toStdString();
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR")), QStringLiteral("999"))
                << "the list does not put its first entry in";
            QComboBox *list = visibleList(f.grid);
            ASSERT_TRUE(list) << "an unknown code opens the list";
            EXPECT_EQ(f.grid->currentIndex().column(), par) << "the list is the paragraph's";
            press(Qt::Key_Escape);
            EXPECT_EQ(f.grid->currentIndex().column(), par) << "Esc leaves the cursor in the paragraph cell";
            EXPECT_EQ(text(*f.table, QStringLiteral("PAR")), QStringLiteral("999")) << "Esc keeps what was typed";
            f.dropTyped();
        });
    }
}

// A division the dictionary lacks: Tab says so once and opens the list over the division cell;
// Esc keeps what was typed and leaves the cursor in that cell, with no second message; closing
// without saving then goes without a word.
TEST_P(ReportGridTest, InvalidDivisionKeepsTheCursorInItsCell)
{
    ScopedModalBoxes boxes;
    for (const FormCase &c : formCases()) {
        if (c.existing.size() != 4)
            continue; // no division column
        onForm(c, [&](GridForm &f) {
            const int division = f.model->columnOfField(QStringLiteral("DZIAL"));
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), division));
            typeText(QStringLiteral("999"));
            press(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_EQ(messages().count(kNoSuchClassification), 1) << messages().join(u'|').toStdString();
            QComboBox *list = visibleList(f.grid);
            ASSERT_TRUE(list) << "the list opens";
            EXPECT_EQ(f.grid->currentIndex().column(), division) << "the cursor stays while the list is open";
            EXPECT_TRUE(QApplication::focusWidget() == list || QApplication::focusWidget() == list->view())
                << "the list has the keys";
            press(Qt::Key_Escape);
            EXPECT_EQ(text(*f.table, QStringLiteral("DZIAL")), QStringLiteral("999"));
            EXPECT_EQ(f.grid->currentIndex().column(), division) << "Esc leaves the cursor in the division cell";
            EXPECT_FALSE(visibleList(f.grid));
            EXPECT_EQ(messages().count(kNoSuchClassification), 1) << "no second message: "
                                                                  << messages().join(u'|').toStdString();
            EXPECT_EQ(QApplication::focusWidget(), f.grid) << "no editor opened elsewhere";

            // Closing without saving keeps nothing, so it checks nothing and says nothing.
            clearMessages();
            QMenu *menu = f.window->findChild<QMenu *>(QStringLiteral("CloseMenu"));
            ASSERT_TRUE(menu);
            QAction *discard = menu->findChild<QAction *>(QStringLiteral("Zamknijbezzapisywaniazmian1"));
            ASSERT_TRUE(discard);
            emit menu->aboutToShow();
            discard->trigger();
            QApplication::processEvents();
            QApplication::processEvents();
            EXPECT_FALSE(f.window->isVisible());
            EXPECT_EQ(messages().count(kNoSuchClassification), 0) << messages().join(u'|').toStdString();
        });
    }
}

// "Zamknij bez zapisywania zmian" with an amount beyond its range open in a cell: nothing is taken,
// said or written, and the form closes (the message boxes activate the form as on a screen).
TEST_P(ReportGridTest, CloseWithoutSavingTakesNothingOfARefusedCell)
{
    ScopedModalBoxes boxes;
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            const int id = headerId();
            const QString table = ReportKindToTable(QString::fromLatin1(c.kind));
            const int stored = count(table, id);
            f.grid->setCurrentIndex(
                f.model->index(f.model->currentRow(), f.model->columnOfField(QString::fromLatin1(c.amount))));
            typeText(QStringLiteral("1000000000000"));
            clearMessages();
            QMenu *menu = f.window->findChild<QMenu *>(QStringLiteral("CloseMenu"));
            ASSERT_TRUE(menu);
            emit menu->aboutToShow();
            menu->findChild<QAction *>(QStringLiteral("Zamknijbezzapisywaniazmian1"))->trigger();
            QApplication::processEvents();
            QApplication::processEvents();
            EXPECT_FALSE(f.window->isVisible()) << "closed";
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
            EXPECT_EQ(count(table, id), stored) << "nothing written";
        });
    }
}

// Rb-27S and Rb-28S summed by hand with no row yet: a click into a typed chapter sum ("wpis.") leaves
// the grid without looking a code up there (no list drops down over the empty grid to take the keys),
// and the digits typed after it never start a row of the grid.
TEST_P(ReportGridTest, TypedSumWithoutAChapterStartsNoRow)
{
    for (const FormCase &c : formCases().mid(0, 2)) {
        onForm(c, [&](GridForm &f) {
            auto *form = qobject_cast<TfrmInpDWZq *>(f.window);
            ASSERT_TRUE(form);
            f.table->first();
            f.table->deleteRecord();
            ASSERT_TRUE(f.table->isEmpty());
            form->RxSwitch1()->click();
            QApplication::processEvents();
            ASSERT_TRUE(form->RxSwitch1()->isChecked()) << "summed by hand";
            const bool income = QLatin1String(c.kind) == QLatin1String("D");
            auto *sum = form->findChild<QLineEdit *>(income ? QStringLiteral("EdSum_R1") : QStringLiteral("Ed_R1"));
            ASSERT_TRUE(sum);
            ASSERT_TRUE(sum->isVisible());
            QTest::mouseClick(sum, Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_FALSE(f.grid->codeListOpen()) << "leaving a grid without rows looks no code up";
            typeText(QStringLiteral("77"));
            EXPECT_TRUE(f.table->isEmpty()) << "a row started: DZIAL " << text(*f.table, QStringLiteral("DZIAL")).toStdString();
            EXPECT_FALSE(f.table->isEditing()) << "DZIAL " << text(*f.table, QStringLiteral("DZIAL")).toStdString();
            press(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_TRUE(f.table->isEmpty());
            f.dropTyped();
        });
    }
}

// A click on the bar of a box that scrolls the grid sideways leaves the keys in the grid: what is
// typed next goes into the cell lit.
TEST_P(ReportGridTest, ScrollBarClickLeavesTheKeysInTheGrid)
{
    int boxes = 0;
    for (const FormCase &c : formCases()) {
        onForm(c, [&](GridForm &f) {
            auto *box = f.window->findChild<QScrollArea *>(QStringLiteral("ScrollBox1"));
            if (!box)
                return;
            ++boxes;
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // however wide the screen
            QApplication::processEvents();
            const QStringList fields = keyFields(c);
            clickCell(f.grid, f.model->currentRow(), f.model->columnOfField(QString::fromLatin1(c.amount)));
            QScrollBar *bar = box->horizontalScrollBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 4, bar->height() / 2));
            QApplication::processEvents();
            EXPECT_EQ(QApplication::focusWidget(), f.grid);
            typeText(QStringLiteral("56"));
            press(Qt::Key_Return, QStringLiteral("\r"));
            ASSERT_TRUE(locateRow(*f.table, fields, c.existing));
            EXPECT_EQ(f.table->fieldByName(QString::fromLatin1(c.amount)).asMoney(), Money::fromGrosze(5600));
        });
    }
    EXPECT_EQ(boxes, 2) << "Rb-27S and Rb-27ZZ";
}

// The "Bieżący wiersz" panel shows the codes of the row the grid's cursor is on: while a row
// is typed, after it is posted and sorted into place, and as the cursor moves by keys.
TEST_P(ReportGridTest, CurrentRowPanelShowsTheGridsRow)
{
    for (const FormCase &c : formCases()) {
        if (c.existing.size() != 4)
            continue; // Rb-30 has no such panel
        onForm(c, [&](GridForm &f) {
            const QStringList fields = keyFields(c);
            QList<QLineEdit *> panel;
            for (const QString &field : fields) {
                auto *edit = f.window->findChild<QLineEdit *>(QStringLiteral("EdBiez_") + field);
                if (!edit) {
                    static const QHash<QString, QString> names{{"DZIAL", "EdDzial"},
                                                               {"ROZDZIAL", "EdRozdzial"},
                                                               {"PAR", "EdPar"},
                                                               {"PAR4", "EdPar4"}};
                    edit = f.window->findChild<QLineEdit *>(names.value(field));
                }
                ASSERT_TRUE(edit) << field.toStdString();
                panel << edit;
            }
            auto same = [&](const char *step) {
                QApplication::processEvents();
                const int row = f.grid->currentIndex().row();
                for (int i = 0; i < fields.size(); ++i)
                    EXPECT_EQ(panel[i]->text().toStdString(),
                              f.model->index(row, f.model->columnOfField(fields[i])).data(Qt::EditRole).toString().toStdString())
                        << step << " " << fields[i].toStdString();
            };
            same("opened");
            press(Qt::Key_Insert);
            f.grid->setCurrentIndex(f.model->index(f.model->currentRow(), f.model->columnOfField(fields[0])));
            same("a new row");
            for (const QString &code : c.added) {
                typeText(code);
                press(Qt::Key_Tab, QStringLiteral("\t"));
                same("a code typed");
            }
            typeText(QStringLiteral("10000"));
            press(Qt::Key_Tab, QStringLiteral("\t"));
            f.table->checkBrowseMode();
            same("posted and sorted");
            press(Qt::Key_Down);
            same("Down");
            press(Qt::Key_Up);
            same("Up");
            const int division = f.model->columnOfField(QStringLiteral("DZIAL"));
            f.grid->setCurrentIndex(f.model->index(f.grid->currentIndex().row(), division));
            press(Qt::Key_Delete, {}, Qt::ShiftModifier);
            same("Shift+Del");
            press(Qt::Key_F5);
            QComboBox *list = visibleList(f.grid);
            ASSERT_TRUE(list) << "F5 opens the list";
            list->setCurrentIndex(1);
            Q_EMIT list->activated(1);
            same("an entry chosen");
            f.dropTyped();
        });
    }
}

class DebtGridTest : public ReportFormTest
{
protected:
    void SetUp() override
    {
        ReportFormTest::SetUp();
        if (!m_database)
            return;
        setPeriod(QStringLiteral("1"));
        watchGridWarnings();
    }
    void TearDown() override
    {
        if (m_database)
            expectNoGridWarnings();
        ReportFormTest::TearDown();
    }
    // The list of the page, a new row appended and its cell current.
    DebtListSheet *newRow(TFrmDebtInpZq &form, int page, const QString &field)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        form.PCtrl()->setCurrentIndex(page);
        auto *list = qobject_cast<DebtListSheet *>(form.PCtrl()->widget(page));
        if (!list)
            return nullptr;
        new QAbstractItemModelTester(list->model(), QAbstractItemModelTester::FailureReportingMode::Warning, &form);
        list->grid()->setFocus();
        press(Qt::Key_Insert);
        // A new security's interest type is asked for when its column is left: given first.
        if (const QString first = list->currentField();
            first == QLatin1String("PI") || first == QLatin1String("PRI"))
            list->table().fieldByName(first).setValue(QStringLiteral("s"));
        const int row = list->model()->currentRow();
        list->grid()->setCurrentIndex(list->model()->index(row, list->model()->columnOfField(field)));
        return list;
    }
};

// A list of several stored credits: a row typed along, a click, Down, Insert or the navigator
// going to the wrong row would show in another credit.
struct Credit
{
    int lp;
    qint64 grosze;
    const char *currency;
};
const QList<Credit> kStoredCredits{{1, 1000000, "EUR"}, {2, 2500000, "PLN"}, {3, 800020, "USD"}, {4, 300000, "CHF"}};

class DebtListTest : public DebtGridTest
{
public:
    // Rb-Z (or its public-debt pair) on its credits sheet with the stored credits.
    template <class Form> std::unique_ptr<Form> openCredits(bool publicDebt)
    {
        if (publicDebt) {
            exec(QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1,"
                                "VAL3) VALUES (%1,%2,'24','1',0,'PRBZ','801','80101','02','12')")
                     .arg(kUnit)
                     .arg(kWom));
            (*m_dialogs)->enqueue(Answer::Yes);
            m_opening.emplace();
            EXPECT_TRUE(m_opening->open(true, QStringLiteral("PRBZ"),
                                        scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt()));
        } else {
            openReport(QStringLiteral("Z"));
        }
        m_table = publicDebt ? QStringLiteral("ZqPRBZK") : QStringLiteral("ZqZ2KZ");
        MemTable &kz = publicDebt ? StorePRB()->MEmPRBZK() : StoreZN()->MemZ2KZ();
        for (const Credit &c : kStoredCredits) {
            kz.append();
            kz.fieldByName(QStringLiteral("LP")).setValue(c.lp);
            kz.fieldByName(QStringLiteral("KZN")).setValue(Money::fromGrosze(c.grosze));
            kz.fieldByName(QStringLiteral("KZW")).setValue(QString::fromLatin1(c.currency));
            kz.post();
        }
        auto form = std::make_unique<Form>();
        form->show();
        QApplication::setActiveWindow(form.get());
        form->PCtrl()->setCurrentIndex(3);
        m_list = form->list(1);
        // The list's model signals must agree with its rows at every step.
        new QAbstractItemModelTester(m_list->model(), QAbstractItemModelTester::FailureReportingMode::Warning,
                                     form.get());
        return form;
    }
    QModelIndex cell(int row, const char *field) const
    {
        return m_list->model()->index(row, m_list->model()->columnOfField(QString::fromLatin1(field)));
    }
    // The stored credits as the table holds them (renumbered after a row put in before the one
    // numbered shiftedFrom), and then as the database does after closing.
    void expectStoredCreditsKept(const char *step, int shiftedFrom = 0)
    {
        MemTable &t = m_list->table();
        for (const Credit &c : kStoredCredits) {
            const int lp = shiftedFrom > 0 && c.lp >= shiftedFrom ? c.lp + 1 : c.lp;
            ASSERT_TRUE(t.locate(QStringLiteral("LP"), QVariantList{lp})) << step;
            EXPECT_EQ(t.fieldByName(QStringLiteral("KZN")).asMoney(), Money::fromGrosze(c.grosze)) << step << " " << c.lp;
            EXPECT_EQ(t.fieldByName(QStringLiteral("KZW")).asString().toStdString(), c.currency) << step << " " << c.lp;
        }
    }
    QString storedCredits()
    {
        QSqlQuery q(db());
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT LP, KZN, KZW FROM %1 ORDER BY LP").arg(m_table)));
        QStringList rows;
        while (q.next())
            rows << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toDouble()).arg(
                        q.value(2).isNull() ? QStringLiteral("NULL") : q.value(2).toString());
        return rows.join(u'|');
    }
    QString storedBefore() const
    {
        QStringList rows;
        for (const Credit &c : kStoredCredits)
            rows << QStringLiteral("%1 %2 %3").arg(c.lp).arg(double(c.grosze) / 100).arg(QString::fromLatin1(c.currency));
        return rows.join(u'|');
    }
    void closeForm(QWidget *form)
    {
        form->findChild<QToolButton *>(QStringLiteral("ToolbarButton971"))->click();
        QApplication::processEvents();
    }

    // The messages said so far, for the helpers that type along outside the fixture.
    QStringList said() { return messages(); }
    void forgetSaid() { clearMessages(); }

    DebtListSheet *m_list = nullptr;
    QString m_table;
};

// A new credit started by "+" (on a middle row: before it, as Insert) or Down (on the last row),
// typed along by Tab from its Lp.: the digit in Lp. is refused with the hint, the amount goes into
// the new row, F5 gives it its currency, and no stored credit changes but for its number.
template <class Form> void typeAlongNewCredits(DebtListTest &test, bool publicDebt)
{
    auto form = test.openCredits<Form>(publicDebt);
    DebtListSheet *list = test.m_list;
    TInpGrid *grid = list->grid();
    MemTable &t = list->table();
    int lp = 5;
    for (const char *way : {"navigator", "Down"}) {
        SCOPED_TRACE(way);
        const bool navigator = QLatin1String(way) == QLatin1String("navigator");
        clickCell(grid, navigator ? 1 : list->model()->rowCount() - 1, 0);
        if (navigator)
            form->template findChild<QToolButton *>(QStringLiteral("NavInsert"))->click();
        else
            press(Qt::Key_Down);
        ASSERT_EQ(t.state(), MemTable::State::Insert);
        const int at = navigator ? 1 : list->model()->rowCount() - 1;
        EXPECT_EQ(list->model()->currentRow(), at);
        EXPECT_EQ(grid->currentIndex().row(), at);
        EXPECT_EQ(t.fieldByName(QStringLiteral("LP")).asInteger(), lp);
        EXPECT_EQ(t.fieldByName(QStringLiteral("KZW")).asString(), QStringLiteral("PLN"));
        grid->setFocus();
        // Lp. is the list's own: the cursor never stands in it and gives way to the amount.
        grid->setCurrentIndex(list->model()->index(list->model()->currentRow(), 0));
        QApplication::processEvents();
        EXPECT_EQ(grid->currentIndex().column(), list->model()->columnOfField(QStringLiteral("KZN")));
        typeText(QStringLiteral("2000"));
        press(Qt::Key_Tab, QStringLiteral("\t"));
        ASSERT_EQ(t.state(), MemTable::State::Insert) << "the row typed is still the new one";
        EXPECT_EQ(t.fieldByName(QStringLiteral("KZN")).asMoney(), Money::fromGrosze(200000));
        EXPECT_EQ(grid->currentIndex().column(), list->model()->columnOfField(QStringLiteral("KZW")));
        // F5 with the currency cell open: the choice stays, the amount too.
        press(Qt::Key_F5);
        ASSERT_TRUE(list->currencyMenu()->isVisible());
        list->currencyMenu()->actions().at(1)->trigger(); // "EUR - Euro"
        list->currencyMenu()->hide();
        press(Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_EQ(t.fieldByName(QStringLiteral("KZW")).asString(), QStringLiteral("EUR"));
        EXPECT_EQ(t.fieldByName(QStringLiteral("KZN")).asMoney(), Money::fromGrosze(200000));
        ++lp;
    }
    test.expectStoredCreditsKept("typed", 2);
    test.closeForm(form.get());
    EXPECT_EQ(test.storedCredits().toStdString(),
              "1 10000 EUR|2 2000 EUR|3 25000 PLN|4 8000.2 USD|5 3000 CHF|6 2000 EUR");
}

TEST_P(DebtListTest, NewCreditTypedAlongStaysInItsRow)
{
    typeAlongNewCredits<TFrmInpZ2Zq>(*this, false);
}

TEST_P(DebtListTest, NewPublicDebtCreditTypedAlongStaysInItsRow)
{
    typeAlongNewCredits<TfrmInpPRBZZq>(*this, true);
}

// A new security typed along from its interest type: Esc closes the list dropped by F5, which goes
// with it, and the keys are the grid's again (a "z" typed next picks nothing); a code not in the
// dictionary left by Tab is said, the cursor stays, and the list opens over it with the first code; the
// amount, then Down: the next new security starts in its interest type too.
template <class Form> void typeAlongNewSecurities(DebtListTest &test, bool publicDebt)
{
    auto form = test.openCredits<Form>(publicDebt);
    form->PCtrl()->setCurrentIndex(2);
    QApplication::processEvents();
    DebtListSheet *list = form->list(0);
    TInpGrid *grid = list->grid();
    MemTable &t = list->table();
    QComboBox *lookup = list->interestLookup();
    const QString type = publicDebt ? QStringLiteral("PRI") : QStringLiteral("PI");
    // Each step starts from the grid with the list put away.
    auto backToTheGrid = [&] {
        lookup->hidePopup();
        lookup->hide();
        grid->setFocus();
        QApplication::processEvents();
    };
    grid->setFocus();
    press(Qt::Key_Insert);
    ASSERT_EQ(t.state(), MemTable::State::Insert);
    ASSERT_EQ(list->currentField(), type);

    press(Qt::Key_F5);
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup) << "F5 drops the list down";
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(popup->focusWidget() ? popup->focusWidget() : popup, &escape);
    QApplication::processEvents();
    EXPECT_FALSE(lookup->isVisible()) << "the list goes with its drop-down";
    EXPECT_EQ(QApplication::focusWidget(), grid) << "the keys are the grid's";
    EXPECT_EQ(list->currentField(), type) << "the keys are not handed on as Tab: the cursor stays";
    EXPECT_EQ(t.fieldByName(type).asString(), QStringLiteral("s"));
    press(Qt::Key_Z, QStringLiteral("z"));
    EXPECT_EQ(t.fieldByName(type).asString(), QStringLiteral("s"))
        << "a \"z\" typed next is no pick of a list gone";
    press(Qt::Key_Escape); // the cell it opened
    backToTheGrid();

    grid->setCurrentIndex(
        list->model()->index(list->model()->currentRow(), list->model()->columnOfField(type)));
    test.forgetSaid();
    // Rb-Z takes a letter typed there; the public-debt list (whole złoty) asks for an empty code too.
    if (publicDebt)
        t.fieldByName(type).clear();
    else
        typeText(QStringLiteral("x"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(test.said(), QStringList{kPickFromDictionary});
    EXPECT_TRUE(lookup->isVisible());
    EXPECT_EQ(t.fieldByName(type).asString(), QStringLiteral("s"));
    EXPECT_EQ(list->currentField(), type) << "the cursor stays on the code asked for";
    // A type chosen there (Down, Enter) goes into the cell, and the cursor stays with it.
    popup = QApplication::activePopupWidget();
    ASSERT_TRUE(popup) << "the list is dropped down";
    for (const Qt::Key k : {Qt::Key_Down, Qt::Key_Return}) {
        QKeyEvent choose(QEvent::KeyPress, k, Qt::NoModifier);
        QApplication::sendEvent(popup->focusWidget() ? popup->focusWidget() : popup, &choose);
    }
    QApplication::processEvents();
    EXPECT_FALSE(lookup->isVisible());
    EXPECT_EQ(t.fieldByName(type).asString(), QStringLiteral("z"));
    EXPECT_EQ(list->currentField(), type);
    backToTheGrid();

    t.fieldByName(type).setValue(QStringLiteral("s"));
    grid->setCurrentIndex(list->model()->index(list->model()->currentRow(),
                                               list->model()->columnOfField(QStringLiteral("PWN"))));
    typeText(QStringLiteral("100"));
    press(Qt::Key_Down);
    EXPECT_EQ(t.recordCount(), 1) << test.said().join(u'|').toStdString();
    ASSERT_EQ(t.state(), MemTable::State::Insert);
    EXPECT_EQ(list->currentField(), type) << "a new security starts in its interest type";
    t.cancel();
    test.closeForm(form.get());
}

TEST_P(DebtListTest, NewSecurityTypedAlongFromItsInterestType)
{
    typeAlongNewSecurities<TFrmInpZ2Zq>(*this, false);
}

TEST_P(DebtListTest, NewPublicDebtSecurityTypedAlongFromItsInterestType)
{
    typeAlongNewSecurities<TfrmInpPRBZZq>(*this, true);
}

// A click that opens a stored credit's cell, then Down: the cursor goes to the next credit and what
// is typed goes there. A stored credit's currency cell opened and left by Esc, then Down and Insert:
// every credit keeps its currency. A row without a currency is refused with a message.
TEST_P(DebtListTest, ClicksDownAndInsertKeepEveryCreditsCurrencyAndAmount)
{
    auto form = openCredits<TFrmInpZ2Zq>(false);
    TInpGrid *grid = m_list->grid();
    MemTable &t = m_list->table();
    clickCell(grid, 1, 1);
    press(Qt::Key_F2);
    ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget())) << "the cell is open";
    press(Qt::Key_Down);
    EXPECT_EQ(grid->currentIndex(), cell(2, "KZN"));
    grid->setCurrentIndex(cell(1, "KZN"));
    grid->setCurrentIndex(cell(2, "KZN"));
    expectStoredCreditsKept("Down from an open cell");
    // On the last credit Down opens a new row, and what is typed next goes there.
    clickCell(grid, 3, 1);
    press(Qt::Key_F2);
    ASSERT_TRUE(qobject_cast<QLineEdit *>(QApplication::focusWidget())) << "the cell is open";
    press(Qt::Key_Down);
    ASSERT_EQ(t.state(), MemTable::State::Insert);
    EXPECT_EQ(grid->currentIndex().row(), 4);
    typeText(QStringLiteral("777"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    EXPECT_EQ(t.fieldByName(QStringLiteral("KZN")).asMoney(), Money::fromGrosze(77700));
    t.cancel();
    expectStoredCreditsKept("Down from the last credit's open cell");

    // Esc in the currency cell of the last credit, Down (a new row), Insert (it goes).
    clickCell(grid, 3, 2);
    press(Qt::Key_F2);
    press(Qt::Key_Escape);
    press(Qt::Key_Down);
    ASSERT_EQ(t.state(), MemTable::State::Insert);
    press(Qt::Key_Insert);
    ASSERT_EQ(t.state(), MemTable::State::Insert);
    // A click on a stored credit's date leaves the untouched new row; the date goes there.
    clickCell(grid, 1, m_list->model()->columnOfField(QStringLiteral("KDZ")));
    EXPECT_EQ(grid->currentIndex(), cell(1, "KDZ"));
    typeText(QStringLiteral("2004-03-15"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(t.locate(QStringLiteral("LP"), QVariantList{2}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("KDZ")).asDate(), QDate(2004, 3, 15));
    expectStoredCreditsKept("a click away from a new row");
    // And on a middle credit: Down to the next one, Insert.
    clickCell(grid, 1, 2);
    press(Qt::Key_F2);
    press(Qt::Key_Escape);
    press(Qt::Key_Down);
    press(Qt::Key_Insert);
    if (t.state() == MemTable::State::Insert)
        t.cancel();
    expectStoredCreditsKept("Esc, Down, Insert");

    // A new credit whose currency was cleared is refused, the row kept.
    press(Qt::Key_Insert);
    grid->setCurrentIndex(cell(m_list->model()->currentRow(), "KZN"));
    typeText(QStringLiteral("500"));
    press(Qt::Key_Tab, QStringLiteral("\t"));
    press(Qt::Key_F2);
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(line);
    line->clear();
    press(Qt::Key_Return, QStringLiteral("\r"));
    clearMessages();
    form->findChild<QToolButton *>(QStringLiteral("NavPost"))->click();
    EXPECT_EQ(messages(), QStringList{kRowWithoutCurrency});
    EXPECT_EQ(t.state(), MemTable::State::Insert);
    t.cancel();
    closeForm(form.get());
    EXPECT_EQ(storedCredits().toStdString(), storedBefore().toStdString());
}

// A credit's interest rate is no sum of grosze: typed "4,375", it is 4.375 in the table and in the
// database. Its nominal value, an amount, refuses a third decimal aloud and keeps the text typed.
TEST_P(DebtListTest, InterestRateKeepsEveryDecimalTyped)
{
    auto form = openCredits<TFrmInpZ2Zq>(false);
    TInpGrid *grid = m_list->grid();
    MemTable &t = m_list->table();
    const struct
    {
        const char *field, *typed, *said;
    } typings[] = {
        {"KZO", "4,375", ""},
        {"KZN", "12,345", "Wprowadź tylko dwie cyfry po przecinku.\r\nW polu KZN wpisano 12,345."},
    };
    for (const auto &typing : typings) {
        SCOPED_TRACE(typing.field);
        clickCell(grid, 1, m_list->model()->columnOfField(QLatin1String(typing.field)));
        press(Qt::Key_F2);
        auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(line);
        line->selectAll();
        clearMessages();
        typeText(QLatin1String(typing.typed));
        press(Qt::Key_Return, QStringLiteral("\r"));
        QApplication::processEvents();
        if (QByteArray(typing.said).isEmpty()) {
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
            t.checkBrowseMode();
            ASSERT_TRUE(t.locate(QStringLiteral("LP"), QVariantList{2}));
            EXPECT_DOUBLE_EQ(t.fieldByName(QStringLiteral("KZO")).asFloat(), 4.375);
        } else {
            EXPECT_EQ(messages(), QStringList{QString::fromUtf8(typing.said)});
            auto *kept = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            ASSERT_TRUE(kept);
            EXPECT_EQ(kept->text(), QLatin1String(typing.typed)) << "kept for mending";
            press(Qt::Key_Escape);
            if (t.isEditing())
                t.cancel();
        }
    }
    expectStoredCreditsKept("a rate typed, an amount refused");
    closeForm(form.get());
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT KZO FROM ZqZ2KZ WHERE LP=2")).toDouble(), 4.375);
}

// The navigator on a list sheet adds rows as the sheet does (numbered, in "PLN") and posts them
// through the sheet's checks: a credit without its nominal value, a security without its type.
TEST_P(DebtListTest, NavigatorAddsAndPostsThroughTheListsChecks)
{
    auto form = openCredits<TFrmInpZ2Zq>(false);
    auto *plus = form->findChild<QToolButton *>(QStringLiteral("NavInsert"));
    auto *post = form->findChild<QToolButton *>(QStringLiteral("NavPost"));
    MemTable &credits = m_list->table();
    plus->click();
    ASSERT_EQ(credits.state(), MemTable::State::Insert);
    EXPECT_EQ(credits.fieldByName(QStringLiteral("LP")).asInteger(), 5);
    credits.fieldByName(QStringLiteral("KZO")).setValue(Money::fromGrosze(450));
    clearMessages();
    post->click();
    EXPECT_EQ(messages(), QStringList{kCreditWithoutNominal});
    EXPECT_EQ(credits.state(), MemTable::State::Insert);
    credits.cancel();

    form->PCtrl()->setCurrentIndex(2);
    MemTable &securities = form->list(0)->table();
    plus->click();
    ASSERT_EQ(securities.state(), MemTable::State::Insert);
    EXPECT_EQ(securities.fieldByName(QStringLiteral("LP")).asInteger(), 1);
    EXPECT_EQ(securities.fieldByName(QStringLiteral("PWE")).asString(), QStringLiteral("PLN"));
    form->list(0)->interestLookup()->hidePopup();
    securities.fieldByName(QStringLiteral("PI")).setValue(QStringLiteral("x"));
    clearMessages();
    post->click();
    EXPECT_EQ(messages(), QStringList{kPickFromDictionary});
    EXPECT_EQ(securities.state(), MemTable::State::Insert);
    form->list(0)->interestLookup()->hidePopup();
    securities.cancel();
    closeForm(form.get());
}

// One unreadable date typed into a stored credit: one message, the cursor stays on its row.
TEST_P(DebtListTest, UnreadableDateIsSaidOnceAndTheRowStays)
{
    auto form = openCredits<TFrmInpZ2Zq>(false);
    ScopedModalBoxes boxes;
    TInpGrid *grid = m_list->grid();
    clickCell(grid, 2, m_list->model()->columnOfField(QStringLiteral("KDZ")));
    press(Qt::Key_F2);
    auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(line);
    line->selectAll();
    clearMessages();
    typeText(QStringLiteral("2004-13-45"));
    press(Qt::Key_Return, QStringLiteral("\r"));
    QApplication::processEvents();
    EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
    EXPECT_EQ(grid->currentIndex(), cell(2, "KDZ"));
    EXPECT_TRUE(m_list->table().fieldByName(QStringLiteral("KDZ")).isNull());
    if (m_list->table().isEditing())
        m_list->table().cancel();
    expectStoredCreditsKept("an unreadable date");
    closeForm(form.get());
}

// "2004-03-15" as the cell shows it is 15 March 2004, "20050315" is 15 March 2005 (the one rule of
// typed dates); an empty cell opens empty and stays so; what the rule refuses is said.
TEST_P(DebtGridTest, DatesAreReadAsTheyAreShown)
{
    openReport(QStringLiteral("Z"));
    TFrmInpZ2Zq form;
    for (const auto &[page, field] : {std::pair{2, "PDE"}, std::pair{3, "KDZ"}}) {
        SCOPED_TRACE(field);
        const QString name = QString::fromLatin1(field);
        DebtListSheet *list = newRow(form, page, name);
        ASSERT_TRUE(list);
        MemTable &t = *list->model()->table();
        press(Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor) << "a date is edited as text";
        EXPECT_EQ(editor->text(), QString());
        press(Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_TRUE(t.fieldByName(name).isNull());
        for (const auto &[typed, date] : {std::pair{"2004-03-15", QDate(2004, 3, 15)},
                                          std::pair{"20050315", QDate(2005, 3, 15)}}) {
            list->grid()->setCurrentIndex(list->model()->index(list->model()->currentRow(),
                                                               list->model()->columnOfField(name)));
            press(Qt::Key_F2);
            auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            ASSERT_TRUE(line);
            line->selectAll();
            typeText(QString::fromLatin1(typed));
            press(Qt::Key_Return, QStringLiteral("\r"));
            EXPECT_EQ(t.fieldByName(name).asDate(), date) << typed;
            EXPECT_EQ(list->model()->index(list->model()->currentRow(), list->model()->columnOfField(name))
                          .data()
                          .toString(),
                      date.toString(QStringLiteral("yyyy-MM-dd")));
        }
        clearMessages();
        press(Qt::Key_F2);
        auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(line);
        line->selectAll();
        typeText(QStringLiteral("2004-13-45"));
        EXPECT_EQ(line->text(), QStringLiteral("2004-13-45"));
        press(Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(t.fieldByName(name).asDate(), QDate(2005, 3, 15)) << "an unreadable date changes nothing";
        // Said as the date fields say it: what was typed and why.
        EXPECT_TRUE(messages().join(u'|').contains(
            QStringLiteral("Data \"2004-13-45\" nie istnieje: miesiąc to liczba od 01 do 12")))
            << messages().join(u'|').toStdString();
        // The refused cell stays open with what was typed, the cursor in it; Esc drops it.
        EXPECT_EQ(list->grid()->indexWidget(list->grid()->currentIndex()), line);
        EXPECT_EQ(line->text(), QStringLiteral("2004-13-45"));
        press(Qt::Key_Escape);
        EXPECT_FALSE(list->grid()->indexWidget(list->grid()->currentIndex()));
        t.cancel();
    }
    form.close();
}

// A credit whose "Waluta" cell is emptied and left open: closing judges it as posting would, says
// so, keeps the form, and stores nothing without a currency.
TEST_P(DebtListTest, CurrencyEmptiedInAnOpenCellIsSaidOnClose)
{
    auto form = openCredits<TFrmInpZ2Zq>(false);
    TInpGrid *grid = m_list->grid();
    grid->setFocus();
    clickCell(grid, 3, m_list->model()->columnOfField(QStringLiteral("KZW")));
    press(Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor && grid->isAncestorOf(editor)) << "F2 opens the cell";
    editor->selectAll();
    press(Qt::Key_Backspace);
    ASSERT_TRUE(editor->text().isEmpty());
    clearMessages();
    closeForm(form.get());
    EXPECT_TRUE(messages().contains(kRowWithoutCurrency)) << messages().join(u'|').toStdString();
    EXPECT_TRUE(form->isVisible()) << "the form stays";
    EXPECT_EQ(m_list->model()->column(grid->currentIndex().column()).field, QStringLiteral("KZW"));
    EXPECT_EQ(storedCredits().toStdString(), QString().toStdString()) << "nothing stored yet";
    m_list->table().cancel();
}

// A field of a fixed-field sheet clicked into takes what is typed next in place of "0,00", as one
// reached by Tab does: nothing typed is refused for what the field showed.
TEST_P(DebtListTest, TypingAfterAClickReplacesTheField)
{
    auto form = openCredits<TFrmInpZ2Zq>(false);
    form->PCtrl()->setCurrentIndex(0);
    QApplication::processEvents();
    // A field other than the one with the focus.
    QLineEdit *field = nullptr;
    for (QLineEdit *edit : form->PCtrl()->widget(0)->findChildren<QLineEdit *>())
        if (!field && IsReportField(edit) && edit->isVisible() && !edit->isReadOnly() && !edit->hasFocus())
            field = edit;
    ASSERT_TRUE(field);
    // The window gives the focus on the press, before the field places its cursor at the click.
    field->setFocus(Qt::MouseFocusReason);
    const QPoint at(field->width() - 3, field->height() / 2);
    QMouseEvent down(QEvent::MouseButtonPress, at, field->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(field, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, field->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(field, &up);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    typeText(QStringLiteral("1234,56"));
    EXPECT_EQ(field->text().toStdString(), "1234,56");
    press(Qt::Key_Tab, QStringLiteral("\t"));
    EXPECT_EQ(field->text().toStdString(), "1 234,56");
}

// The public-debt pair's list sheets are whole złoty: shown without grosze.
TEST_P(DebtListTest, PublicDebtListsShowWholeZloty)
{
    auto form = openCredits<TfrmInpPRBZZq>(true);
    const QModelIndex amount = cell(1, "KZN");
    QString shown = amount.data(Qt::DisplayRole).toString();
    EXPECT_FALSE(shown.contains(DecimalSeparator())) << shown.toStdString();
    shown.remove(QRegularExpression(QStringLiteral("\\s")));
    EXPECT_EQ(shown.toStdString(), "25000");
}

// A separator typed into a whole-złoty field or cell is refused with the hint, as a letter is, and
// the digits typed after it are kept: "1,5" enters 15, "2.5" enters 25.
TEST_P(DebtGridTest, SeparatorInAWholeZlotyFieldIsRefusedAndTheDigitsKept)
{
    struct Case
    {
        const char *kind;
        const char *part;
        int page;
        const char *field;
        bool cell;
        const char *typed;
        qint64 zloty;
    };
    for (const Case &c :
         {Case{"PRBZ", "02", 0, "E", false, "1,5", 15}, Case{"PRBZ", "02", 1, "F1", false, "1,5", 15},
          Case{"PRBZ", "02", 2, "PWN", true, "1,5", 15}, Case{"PRBZ", "02", 3, "KZN", true, "1,5", 15},
          Case{"PRBZ", "02", 3, "KZP", true, "1.5", 15}, Case{"PRBN", "03", 0, "N", false, "2.5", 25}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.field);
        const QString kind = QString::fromLatin1(c.kind);
        exec(QStringLiteral("DELETE FROM ZqSPRAWPLAN"));
        exec(QStringLiteral("INSERT INTO ZqSPRAWPLAN (ID_Zq,ID_Wom,ROK,KWARTAL,OKRES2,TYPSPR,DZIAL,ROZDZIAL,VAL1,VAL3) "
                            "VALUES (%1,%2,'24','1',0,'%3','801','80101','%4','12')")
                 .arg(kUnit)
                 .arg(kWom)
                 .arg(kind, QString::fromLatin1(c.part)));
        const int subtype = scalar(QStringLiteral("SELECT MAX(PODTYP) FROM ZqSPRAWPLAN")).toInt();
        (*m_dialogs)->enqueue(Answer::Yes);
        m_opening.emplace();
        ASSERT_TRUE(m_opening->open(true, kind, subtype));
        std::unique_ptr<TFrmDebtInpZq> form;
        if (kind == QLatin1String("PRBZ"))
            form = std::make_unique<TfrmInpPRBZZq>();
        else
            form = std::make_unique<TfrmInpPRBNZq>();
        const QString field = QString::fromLatin1(c.field);
        MemTable *t = nullptr;
        if (c.cell) {
            DebtListSheet *list = newRow(*form, c.page, field);
            ASSERT_TRUE(list);
            t = &list->table();
        } else {
            form->show();
            QApplication::setActiveWindow(form.get());
            if (form->PCtrl())
                form->PCtrl()->setCurrentIndex(c.page);
            form->field(field)->setFocus();
            form->field(field)->selectAll();
            t = kind == QLatin1String("PRBN") ? &StorePRB()->MemPRBN()
                                              : c.page == 0 ? &StorePRB()->MemPRBZE() : &StorePRB()->MEmPRBZF();
        }
        form->EdBl()->clear();
        const QString typed = QString::fromLatin1(c.typed);
        typeText(typed.left(1));
        EXPECT_TRUE(form->EdBl()->text().isEmpty());
        typeText(typed.mid(1, 1));
        EXPECT_EQ(form->EdBl()->text(), kWholeZlotyHint) << "the separator is refused with the hint";
        typeText(typed.mid(2));
        auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), QString::number(c.zloty)) << "the digit after it is kept";
        press(Qt::Key_Tab, QStringLiteral("\t"));
        EXPECT_EQ(t->fieldByName(field).asMoney(), Money::fromGrosze(c.zloty * 100));
        if (c.cell)
            t->cancel();
        form->close();
        form.reset();
        m_opening.reset();
    }
}

PELLAR_ON_BOTH_BACKENDS(ReportGridTest);
PELLAR_ON_BOTH_BACKENDS(DebtGridTest);
PELLAR_ON_BOTH_BACKENDS(DebtListTest);

} // namespace


// A click as the window system delivers it: the press gives the grid (or the button) the keys
// first, then presses.
void systemClick(QWidget *widget, const QPoint &local)
{
    QWindow *w = widget->window()->windowHandle();
    QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFromGlobal(widget->mapToGlobal(local)));
    QApplication::processEvents();
}

// A double click as the window system delivers one to a grid: press, release, press, double click,
// release, each press giving the grid the keys first.
void systemDoubleClick(QTableView *grid, const QPoint &at)
{
    static ulong stamp = 1000000;
    stamp += 1000;
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        if (type == QEvent::MouseButtonPress)
            grid->setFocus(Qt::MouseFocusReason);
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        e.setTimestamp(stamp += 20);
        QApplication::sendEvent(grid->viewport(), &e);
        QApplication::processEvents();
    }
}

// Every way of leaving a cell that refuses what it holds (three decimals): a click on a cell of its
// row or another, a double click, Tab, Enter, "Zamknij" clicked or its mnemonic: the refusal is said
// once, the cell stays open with the text as typed, nothing stored and the window kept; Esc drops
// the text without a word. One double click leaving a new row its post refuses says that once too.
// (A press or a mnemonic takes the keys first, as on a screen: the cell left is taken then, and
// what the press or the button does next is no second try.)
TEST_P(ReportGridTest, EveryWayOutOfARefusedCellSaysItOnce)
{
    enum class Way { ClickItsRow, ClickAnotherRow, DoubleClickAnotherRow, Tab, Enter, CloseButton, CloseMnemonic,
                     RowHeaderThenPost, Esc };
    const struct
    {
        Way way;
        const char *name;
    } ways[] = {{Way::ClickItsRow, "a click on its row"}, {Way::ClickAnotherRow, "a click on another row"},
                {Way::DoubleClickAnotherRow, "a double click on another row"}, {Way::Tab, "Tab"},
                {Way::Enter, "Enter"}, {Way::CloseButton, "\"Zamknij\""},
                {Way::CloseMnemonic, "Alt with the letter of \"Zamknij\""},
                {Way::RowHeaderThenPost, "a click on the row's header, then the navigator's \"✓\""},
                {Way::Esc, "Esc"}};
    for (const FormCase &c : everyGridForm()) {
        onForm(c, [&](GridForm &f) {
            const QStringList amounts = amountColumns(f, keyFields(c));
            const int row = f.model->currentRow(), other = row == 0 ? 1 : 0;
            const int first = f.model->columnOfField(amounts.first()), next = f.model->columnOfField(amounts.at(1));
            const Money was = f.table->fieldByName(amounts.first()).asMoney();
            for (const auto &w : ways) {
                SCOPED_TRACE(w.name);
                // The button a small screen does not show (the wide Rb-27ZZ) is clicked by nobody.
                if (w.way == Way::CloseButton &&
                    (!f.close || QApplication::widgetAt(f.close->mapToGlobal(f.close->rect().center())) != f.close))
                    continue;
                auto *post = f.window->findChild<QAbstractButton *>(QStringLiteral("NavPost"));
                if (w.way == Way::RowHeaderThenPost &&
                    (!f.grid->verticalHeader()->isVisible() || !post || !post->isVisible()))
                    continue;
                const qsizetype amp = f.close ? f.close->text().indexOf(u'&') : -1;
                if (w.way == Way::CloseMnemonic && (amp < 0 || amp + 1 >= f.close->text().size()))
                    continue;
                f.grid->setCurrentIndex(f.model->index(row, first));
                typeText(QStringLiteral("12,345"));
                clearMessages();
                switch (w.way) {
                case Way::ClickItsRow:
                    systemClick(f.grid->viewport(), f.grid->visualRect(f.model->index(row, next)).center());
                    break;
                case Way::ClickAnotherRow:
                    systemClick(f.grid->viewport(), f.grid->visualRect(f.model->index(other, next)).center());
                    break;
                case Way::DoubleClickAnotherRow:
                    systemDoubleClick(f.grid, f.grid->visualRect(f.model->index(other, next)).center());
                    break;
                case Way::Tab:
                    press(Qt::Key_Tab, QStringLiteral("\t"));
                    break;
                case Way::Enter:
                    press(Qt::Key_Return, QStringLiteral("\r"));
                    break;
                case Way::CloseButton:
                    systemClick(f.close, f.close->rect().center());
                    break;
                case Way::RowHeaderThenPost: {
                    // The header's click says it (a try); the button after it, taking no keys, is a
                    // new try, said again.
                    QHeaderView *header = f.grid->verticalHeader();
                    systemClick(header->viewport(), QPoint(header->width() / 2, header->sectionViewportPosition(row) + 3));
                    clearMessages();
                    systemClick(post, post->rect().center());
                    break;
                }
                case Way::CloseMnemonic: {
                    const QChar letter = f.close->text().at(amp + 1).toUpper();
                    QTest::keyClick(f.window->windowHandle(), Qt::Key(Qt::Key_A + (letter.unicode() - u'A')), Qt::AltModifier);
                    QTest::qWait(250); // the button's click follows its mnemonic by a moment
                    break;
                }
                case Way::Esc:
                    press(Qt::Key_Escape);
                    break;
                }
                ASSERT_TRUE(f.window->isVisible());
                auto *editor = qobject_cast<QLineEdit *>(f.grid->indexWidget(f.grid->currentIndex()));
                if (w.way == Way::Esc) {
                    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
                    EXPECT_FALSE(editor && editor->isVisible());
                } else {
                    EXPECT_EQ(messages().join(u'|').toStdString(),
                              QStringLiteral("Wprowadź tylko dwie cyfry po przecinku.\r\nW polu %1 wpisano 12,345.")
                                  .arg(amounts.first())
                                  .toStdString());
                    EXPECT_EQ(f.grid->currentIndex(), f.model->index(row, first));
                    ASSERT_TRUE(editor) << "the cell stays open";
                    EXPECT_EQ(editor->text(), QStringLiteral("12,345"));
                    press(Qt::Key_Escape);
                }
                EXPECT_EQ(f.table->fieldByName(amounts.first()).asMoney(), was);
                f.dropTyped();
            }
            // A new row inserted above the others holding a division alone, left by a click (said)
            // and then by one double click on another row: said once more.
            if (c.existing.size() != 4)
                return;
            const int division = f.model->columnOfField(QStringLiteral("DZIAL"));
            clickCell(f.grid, 0, division);
            press(Qt::Key_Insert);
            ASSERT_EQ(f.table->state(), MemTable::State::Insert);
            if (f.grid->currentIndex().column() != division)
                clickCell(f.grid, f.model->currentRow(), division);
            typeText(c.added[0]);
            const int below = f.model->rowCount() - 1;
            ASSERT_NE(below, f.model->currentRow());
            clearMessages();
            systemClick(f.grid->viewport(),
                        f.grid->visualRect(f.model->index(below, f.model->columnOfField(QStringLiteral("ROZDZIAL")))).center());
            f.grid->closeDropDowns();
            EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
            clearMessages();
            systemDoubleClick(f.grid, f.grid->visualRect(f.model->index(below, next)).center());
            f.grid->closeDropDowns();
            EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
            EXPECT_EQ(f.table->state(), MemTable::State::Insert) << "the row is kept";
            f.dropTyped();
        });
    }
}
