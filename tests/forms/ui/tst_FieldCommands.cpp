// Every editable field of every report form, its memos too (a row's remark), found in the form's
// widget tree: a value typed into it and, the cursor still in it, a command run (Weryfikacja, the
// printout, Zatwierdź left by Esc, the label, a sheet turned, Zamknij, the close box): after the
// close the value is in its column. A memo over rows takes typing only with a row to go into.
// A value typed into a cell and left open, then a command on the sums (their copy, the summing
// switch): counted in the chapter's sums.
// A store whose writes of the report's rows are refused, under every form and every command that
// saves: the window stays with the typed figure in it, nothing is approved, deleted or printed;
// once the refusal ends, the same command stores it. The same for "Korekta" of an approved report.
// Amounts pasted as people paste them, white space and a line break around them, into a field and
// into a grid's cell: stored as the amount; a field's text that is still no amount, or digits typed
// over the report's date that make no date: refused by the command, kept as typed.
// A text field takes no more than its column holds; an amount typed is stored whole or refused
// aloud; a chapter's sum takes no typing while its row holds a chapter not yet posted.

#include "EveryForm.h"

#include "common/ui/DateEdit.h"
#include "core/InpZq.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/FieldLink.h"
#include "core/ui/InpGrid.h"
#include "core/ui/ReportFormCommands.h"
#include "platform/data/MemTableModel.h"
#include "platform/report/ui/ReportPreviewDialog.h"
#include "shell/ReportKinds.h"
#include "shell/UserRights.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>

using namespace pellar;
using namespace pellar::test;

namespace {

enum class Command
{
    Verify,
    Print,
    PrintMenu,
    ApproveLeftByEsc,
    Label,
    SheetTurn,
    Close,
    CloseBox,
    Approve,
    Band,
    Delete,
    Correction,
};

const char *commandName(Command c)
{
    switch (c) {
    case Command::Verify: return "Weryfikacja";
    case Command::Print: return "Podgląd/Drukuj";
    case Command::PrintMenu: return "the print button's menu";
    case Command::ApproveLeftByEsc: return "Zatwierdź left by Esc";
    case Command::Label: return "Metka";
    case Command::SheetTurn: return "a sheet turn";
    case Command::Close: return "Zamknij";
    case Command::CloseBox: return "the close box";
    case Command::Approve: return "Zatwierdź";
    case Command::Band: return "the version band";
    case Command::Delete: return "Usuń";
    case Command::Correction: return "Korekta";
    }
    return "";
}

FieldLink *linkOf(QWidget *field)
{
    return field->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly);
}

// What the field shows: a line or a memo's text.
QString textOf(QWidget *field)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
        return memo->toPlainText();
    return static_cast<QLineEdit *>(field)->text();
}

bool readOnly(QWidget *field)
{
    if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
        return memo->isReadOnly();
    auto *edit = qobject_cast<QLineEdit *>(field);
    return !edit || edit->isReadOnly();
}

// Shown, or on a page of a sheet control that can be turned to.
bool reachable(QWidget *w, QWidget *form)
{
    for (; w && w != form; w = w->parentWidget()) {
        if (!w->isHidden())
            continue;
        QWidget *stack = w->parentWidget();
        auto *tabs = stack ? qobject_cast<QTabWidget *>(stack->parentWidget()) : nullptr;
        if (!tabs || tabs->indexOf(w) < 0 || !tabs->isTabVisible(tabs->indexOf(w)))
            return false;
    }
    return true;
}

// The fields the operator can type into: line edits and memos bound to a record, the report date
// aside (the typed dates have their own table).
QList<QWidget *> editableFields(QDialog &form)
{
    QList<QWidget *> fields;
    for (QWidget *e : form.findChildren<QWidget *>()) {
        if (!qobject_cast<QLineEdit *>(e) && !qobject_cast<QPlainTextEdit *>(e))
            continue;
        if (qobject_cast<DateEdit *>(e) || !linkOf(e) || readOnly(e) || !e->isEnabled() || !reachable(e, &form))
            continue;
        fields << e;
    }
    return fields;
}

QAbstractButton *button(QDialog &form, std::initializer_list<const char *> names)
{
    for (const char *name : names)
        for (QAbstractButton *b : form.findChildren<QAbstractButton *>(QLatin1String(name)))
            if (b->isVisibleTo(&form) && b->isEnabled())
                return b;
    return nullptr;
}

// The sheets of the form: a tab bar with another tab to turn to.
QTabBar *sheets(QDialog &form)
{
    for (QTabBar *bar : form.findChildren<QTabBar *>()) {
        int shown = 0;
        for (int i = 0; i < bar->count(); ++i)
            shown += bar->isTabVisible(i) && bar->isTabEnabled(i) ? 1 : 0;
        if (bar->isVisibleTo(&form) && shown > 1)
            return bar;
    }
    return nullptr;
}

// Types into the field as an operator does: the cursor put there, what it shows replaced.
void typeInto(QWidget *field, const QString &text)
{
    BringForward(field);
    QApplication::setActiveWindow(field->window());
    field->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    if (auto *memo = qobject_cast<QPlainTextEdit *>(field))
        memo->selectAll();
    else
        static_cast<QLineEdit *>(field)->selectAll();
    QTest::keyClicks(field, text);
}

// Runs the command with the cursor left where it is (a mnemonic or a click that takes no focus);
// false when the form has no such command.
bool run(QDialog &form, Command c)
{
    QAbstractButton *b = nullptr;
    switch (c) {
    case Command::Verify: b = button(form, {"BtnWeryfikuj"}); break;
    case Command::Print: b = button(form, {"tbtnDrukuj", "BtnView", "btnView"}); break;
    case Command::PrintMenu:
        // The first entry of the menu beside (or of) the print button: a rounded printout.
        for (QToolButton *t : form.findChildren<QToolButton *>())
            if ((t->objectName() == u"tbtnDrukuj" || t->objectName() == u"btnViewMenu") && t->menu() &&
                t->isVisibleTo(&form) && t->isEnabled() && !t->menu()->actions().isEmpty()) {
                t->menu()->actions().first()->trigger();
                QApplication::processEvents();
                return true;
            }
        return false;
    case Command::ApproveLeftByEsc:
    case Command::Approve: b = button(form, {"BtnZakoncz"}); break;
    case Command::Delete: b = button(form, {"btnUsunSpr"}); break;
    case Command::Correction: b = button(form, {"BtnKor"}); break;
    case Command::Band:
        for (QGroupBox *band : form.findChildren<QGroupBox *>(QStringLiteral("BandWybS")))
            if (band->isVisibleTo(&form) && band->isCheckable()) {
                band->setChecked(true);
                QApplication::processEvents();
                return true;
            }
        return false;
    case Command::Label: b = button(form, {"ButtonMetka"}); break;
    case Command::Close: b = button(form, {"ToolbarButton971", "BtnZamknij"}); break;
    case Command::CloseBox: form.close(); return true;
    case Command::SheetTurn: {
        QTabBar *bar = sheets(form);
        if (!bar)
            return false;
        const int from = bar->currentIndex();
        int to = from;
        do {
            to = (to + 1) % bar->count();
        } while (!bar->isTabVisible(to) || !bar->isTabEnabled(to));
        bar->setCurrentIndex(to);
        QApplication::processEvents();
        // And back: the next field may be on the sheet left (Rb-50's typed sums are its chapter's).
        bar->setCurrentIndex(from);
        QApplication::processEvents();
        return true;
    }
    }
    if (!b)
        return false;
    b->click();
    QApplication::processEvents();
    return true;
}

class FieldCommandTest : public EveryFormTest
{
protected:
    void SetUp() override
    {
        EveryFormTest::SetUp();
        m_wizardAnswer = false; // the approval wizard left by Esc
    }

    // Whether a table of the report holds the amount (or the text) in the column.
    bool stored(int id, const QString &column, const QString &typed)
    {
        const std::optional<Money> amount = Money::parse(typed);
        for (const QString &table : db().tables()) {
            const QSqlRecord r = db().record(table);
            if (r.indexOf(QStringLiteral("IDSPRAW")) < 0 || r.indexOf(column) < 0 ||
                table.compare(QStringLiteral("ZqSPRAWOZD"), Qt::CaseInsensitive) == 0)
                continue;
            QSqlQuery q(db());
            q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE IDSPRAW=:ID").arg(column, table));
            q.bindValue(QStringLiteral(":ID"), id);
            EXPECT_TRUE(q.exec());
            while (q.next()) {
                const QVariant v = q.value(0);
                if (v.toString().trimmed() == typed || (amount && Money::fromValue(v) == amount))
                    return true;
            }
        }
        return false;
    }

    // Rb-27S's and Rb-28S's typed sums show in manual summing, the computed copied in.
    void manualSums(QDialog &form)
    {
        if (auto *manual = form.findChild<QAbstractButton *>(QStringLiteral("RxSwitch1")); manual && !manual->isChecked()) {
            (*m_dialogs)->enqueue(Answer::Yes);
            manual->click();
            QApplication::processEvents();
        }
    }

    // The forms of chapters are given one row, alone in its chapter, with no amounts: its remark
    // and its chapter's sums take typing. Rb-50 and Rb-27ZZ type their chapter sums in manual
    // summing.
    static void giveRow(QDialog &form)
    {
        MemTable *pos = nullptr;
        QStringList codes;
        if (auto *rb = qobject_cast<TfrmInpRB50Zq *>(&form)) {
            rb->SetManualSum(true);
            pos = &rb->sums().Pos();
            codes = rb->isRb50() ? QStringList{"756", "75615", "031", "0"} : QStringList{"750", "75011", "069", "1"};
        } else if (auto *dw = qobject_cast<TfrmInpDWZq *>(&form)) {
            pos = qobject_cast<MemTableModel *>(dw->Grid()->model())->table();
            codes = dw->Kind() == u"W" ? QStringList{"801", "80101", "401", "0"} : QStringList{"756", "75615", "031", "0"};
        } else {
            return;
        }
        // A new report of Rb-27S/Rb-28S starts with a row without codes, the division's list open
        // over it: the row is given in its place.
        for (TInpGrid *grid : form.findChildren<TInpGrid *>())
            grid->closeDropDowns();
        if (pos->isEditing())
            pos->cancel();
        for (pos->first(); !pos->eof();) {
            if (pos->fieldByName(QStringLiteral("DZIAL")).asString().isEmpty())
                pos->deleteRecord();
            else
                pos->next();
        }
        pos->append();
        const QStringList fields{"DZIAL", "ROZDZIAL", "PAR", "PAR4"};
        for (int i = 0; i < fields.size(); ++i)
            pos->fieldByName(fields[i]).setValue(codes[i]);
        pos->post();
        QApplication::processEvents();
    }
};

} // namespace

TEST_P(FieldCommandTest, ValueTypedIntoAnyFieldIsStoredWhateverCommandFollows)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    const QList<Command> others{Command::Verify, Command::Print, Command::ApproveLeftByEsc, Command::Label,
                                Command::SheetTurn};
    int formsWithFields = 0, formsWithMemos = 0;
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        // The report started; the forms of chapters given a row.
        const int subtype = startReport(f, [](QDialog &form) { giveRow(form); });
        const int id = reportId(kind);
        ASSERT_GT(id, 0);

        // Two openings: the first ends with "Zamknij", the second with the close box; before
        // that, every other command meets a freshly typed value, then the cheapest one serves.
        int fieldCount = 0;
        bool memo = false;
        QList<Command> met;
        for (int round = 0; round < 2; ++round) {
            QList<QPair<QString, QString>> typed; // column, value
            openAndDrive(kind, subtype, [&](QDialog &form) {
                manualSums(form);
                const QList<QWidget *> fields = editableFields(form);
                fieldCount = int(fields.size());
                // Every field is in the form's one list, the one every command takes first.
                const auto *base = qobject_cast<TFrmInpZq *>(&form);
                const auto *dw = qobject_cast<TfrmInpDWZq *>(&form);
                ASSERT_TRUE(base || dw);
                const QList<FieldLink *> &list = base ? base->fieldLinks() : dw->fieldLinks();
                for (QWidget *field : form.findChildren<QWidget *>())
                    if ((qobject_cast<QLineEdit *>(field) || qobject_cast<QPlainTextEdit *>(field)) &&
                        !qobject_cast<DateEdit *>(field) && linkOf(field)) {
                        EXPECT_TRUE(list.contains(linkOf(field))) << field->objectName().toStdString() << " in the one list";
                    }
                for (QWidget *field : fields)
                    memo = memo || qobject_cast<QPlainTextEdit *>(field);
                // A text field takes no more than its column holds (an entered control number
                // typed on past it would show digits the column cuts away).
                for (QWidget *field : fields) {
                    auto *line = qobject_cast<QLineEdit *>(field);
                    const MemField column = linkOf(field)->table()->findField(linkOf(field)->field());
                    if (line && column.isValid() && column.type() == FieldType::String && column.size() > 0) {
                        EXPECT_EQ(line->maxLength(), column.size()) << field->objectName().toStdString();
                    }
                }
                if (fields.isEmpty())
                    return;
                const int steps = std::max<int>(int(fields.size()), int(others.size()) + 2);
                const int first = round == 0 ? 0 : steps / 2;
                const int end = round == 0 ? steps / 2 : steps;
                const bool turns = sheets(form);
                for (int s = first; s < end; ++s) {
                    const QList<QWidget *> now = editableFields(form);
                    QWidget *field = fields.at(s % fields.size());
                    ASSERT_TRUE(now.contains(field)) << field->objectName().toStdString() << " takes typing";
                    const int other = s - (round == 0 ? 0 : 1); // the steps of the other commands so far
                    const Command c = s == end - 1 ? (round == 0 ? Command::Close : Command::CloseBox)
                                      : other < int(others.size()) ? others.at(other)
                                      : turns ? Command::SheetTurn : Command::Label;
                    const QString value = QString::number(5000 + 7 * s);
                    SCOPED_TRACE(field->objectName().toStdString() + " then " + commandName(c));
                    typeInto(field, value);
                    ASSERT_EQ(textOf(field), value);
                    if (!run(form, c))
                        continue;
                    met << c;
                    typed.removeIf([&](const auto &t) { return t.first == linkOf(field)->field(); });
                    typed.append({linkOf(field)->field(), value});
                    EXPECT_TRUE(c == Command::Close || c == Command::CloseBox || form.isVisible())
                        << "the form stays open";
                }
            });
            EXPECT_TRUE(nothingHeld());
            for (const auto &[column, value] : typed) {
                EXPECT_TRUE(stored(id, column, value)) << column.toStdString() << " " << value.toStdString() << ": "
                                                       << messages().join(u'|').toStdString();
            }
        }
        formsWithMemos += memo ? 1 : 0;
        if (fieldCount == 0)
            continue;
        ++formsWithFields;
        for (const Command c : {Command::Verify, Command::Print, Command::ApproveLeftByEsc, Command::Label,
                                Command::Close, Command::CloseBox})
            EXPECT_TRUE(met.contains(c)) << commandName(c) << " met a typed value";
    }
    EXPECT_GE(formsWithFields, 8) << "Rb-50, Rb-27ZZ and the fixed-field forms have fields";
    EXPECT_GE(formsWithMemos, 3) << "the remark of Rb-27S's and Rb-28S's row, the balance sheet's";
}

// A value typed into an amount cell of the one row of its chapter and left open, then a command on
// the chapter's sums: the copy of the computed sums, the summing switch to manual or to automatic.
// The command counts the value: the chapter's entered sum is the value; the close stores it.
TEST_P(FieldCommandTest, ValueTypedIntoACellIsCountedByTheSumCommands)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    struct SumCommand
    {
        const char *name, *button;
        bool manualBefore; // the summing the command starts from
    };
    const SumCommand commands[] = {{"the copy", "RxSpeedButton2", true},
                                   {"the switch to manual", "RxSwitch1", false},
                                   {"the switch to automatic", "RxSwitch1", true}};
    int formsWithSums = 0;
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(f, [](QDialog &form) { giveRow(form); });
        const int id = reportId(kind);
        bool hasSums = false;
        for (const SumCommand &c : commands) {
            SCOPED_TRACE(c.name);
            // Another each time: the cell keeps what the command before stored.
            const QString typed = QString::number(4321 + 1000 * int(&c - commands));
            QString column;
            clearMessages();
            openAndDrive(kind, subtype, [&](QDialog &form) {
                auto *manual = form.findChild<QAbstractButton *>(QStringLiteral("RxSwitch1"));
                auto *command = form.findChild<QAbstractButton *>(QLatin1String(c.button));
                if (!manual || !command)
                    return;
                hasSums = true;
                if (manual->isChecked() != c.manualBefore) {
                    if (!c.manualBefore)
                        (*m_dialogs)->enqueue(Answer::Yes); // the entered sums replaced by the computed
                    manual->click();
                }
                ASSERT_EQ(manual->isChecked(), c.manualBefore);
                // The first amount cell shown of the row.
                TInpGrid *grid = nullptr;
                for (TInpGrid *g : form.findChildren<TInpGrid *>())
                    grid = g->isVisibleTo(&form) ? g : grid;
                ASSERT_TRUE(grid);
                auto *model = qobject_cast<MemTableModel *>(grid->model());
                ASSERT_TRUE(model && model->rowCount() == 1) << "the row given, alone on its sheet";
                QModelIndex at;
                for (int col = 0; !at.isValid() && col < model->columnCount(); ++col) {
                    const MemField field = model->table()->findField(model->column(col).field);
                    if (!grid->isColumnHidden(col) && (model->flags(model->index(0, col)) & Qt::ItemIsEditable) &&
                        field.isValid() && field.type() == FieldType::Money)
                        at = model->index(0, col);
                }
                ASSERT_TRUE(at.isValid());
                column = model->column(at.column()).field;
                // The chapter's entered sum of the column: the field under the grid bound to it.
                MemTable *sums = nullptr;
                for (QLineEdit *e : form.findChildren<QLineEdit *>())
                    if (FieldLink *link = linkOf(e); link && link->field() == column && link->table() != model->table())
                        sums = link->table();
                ASSERT_TRUE(sums);
                BringForward(grid);
                QApplication::setActiveWindow(&form);
                grid->setFocus();
                grid->setCurrentIndex(at);
                static_cast<QAbstractItemView *>(grid)->edit(at);
                QWidget *cell = grid->indexWidget(at);
                ASSERT_TRUE(cell);
                QTest::keyClicks(cell, typed);
                if (c.manualBefore && command == manual)
                    (*m_dialogs)->enqueue(Answer::Yes); // turning automatic asks
                command->click();
                QApplication::processEvents();
                EXPECT_EQ(sums->isEmpty() ? Money() : sums->fieldByName(column).asMoney(), *Money::parse(typed))
                    << column.toStdString() << ": " << messages().join(u'|').toStdString();
                run(form, Command::Close);
            });
            if (!column.isEmpty()) {
                EXPECT_TRUE(stored(id, column, typed)) << column.toStdString() << ": " << messages().join(u'|').toStdString();
            }
        }
        formsWithSums += hasSums ? 1 : 0;
    }
    EXPECT_EQ(formsWithSums, 4) << "Rb-27S, Rb-28S, Rb-50 and Rb-27ZZ sum by hand";
}

// Digits typed over "Data sprawozdania" that make no date: every command, the cursor still in the
// field, refuses them with a message saying what was typed, the form open, the text kept and the
// cursor in it; the date stored stays as it was. Nothing puts the old date back unsaid.
TEST_P(FieldCommandTest, DigitsTypedOverTheReportDateAreRefusedByEveryCommand)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    const QString typed = QStringLiteral("1003286");
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(f);
        const QVariant before = scalar(QStringLiteral("SELECT DAT_SKW FROM ZqSPRAWOZD WHERE IDSPRAW=%1").arg(reportId(kind)));
        openAndDrive(kind, subtype, [&](QDialog &form) {
            auto *date = form.findChild<DateEdit *>(QStringLiteral("EdDataS"));
            ASSERT_TRUE(date) << "the report date";
            const QString shown = date->text();
            // Rb-27S and Rb-28S start an empty report in a new row: leaving it asks whether the
            // report stays empty.
            if (kind == u"D" || kind == u"W")
                (*m_dialogs)->enqueue(Answer::Yes);
            for (const Command c : {Command::Verify, Command::Print, Command::ApproveLeftByEsc, Command::Label,
                                    Command::Close, Command::CloseBox}) {
                SCOPED_TRACE(commandName(c));
                typeInto(date, typed);
                ASSERT_EQ(QApplication::focusWidget(), date) << messages().join(u'|').toStdString();
                clearMessages();
                if (!run(form, c))
                    continue;
                QApplication::processEvents();
                EXPECT_TRUE(form.isVisible()) << "the form stays open on the date";
                EXPECT_EQ(date->text().toStdString(), typed.toStdString()) << "kept as typed";
                EXPECT_EQ(QApplication::focusWidget(), date) << "the cursor stays in the date";
                EXPECT_EQ(messages().join(u'|').toStdString(),
                          QStringLiteral("Niepełna data \"%1\": wpisz ją całą jako rrrr-mm-dd (np. 2004-09-15).")
                              .arg(typed)
                              .toStdString());
            }
            // Put back by the operator: the close stores the date as it was.
            date->setText(shown);
        });
        EXPECT_EQ(scalar(QStringLiteral("SELECT DAT_SKW FROM ZqSPRAWOZD WHERE IDSPRAW=%1").arg(reportId(kind))), before);
    }
}

// A cell copied from a spreadsheet ends in a line break; pasted into an amount field (Rb-Z's E1) or
// an amount cell (the balance sheet's grid) and left by Tab, it is the amount.
TEST_P(FieldCommandTest, AmountPastedWithWhiteSpaceAroundIsTakenInAFieldAndInACell)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    struct Place
    {
        FormKind form;
        bool cell;
    };
    for (const Place &place : {Place{{"Z", "1"}, false}, Place{{"BILJ", "4"}, true}}) {
        const QString kind = QString::fromLatin1(place.form.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(place.form);
        const int id = reportId(kind);
        for (const char *pasted : {"1234,56\n", "1234,56\r\n", " 1 234,56 ", "1234,56\t"}) {
            SCOPED_TRACE(QString::fromLatin1(pasted).toStdString());
            QString column;
            clearMessages();
            openAndDrive(kind, subtype, [&](QDialog &form) {
                QWidget *into = nullptr;
                if (place.cell) {
                    for (TInpGrid *grid : form.findChildren<TInpGrid *>()) {
                        auto *model = qobject_cast<MemTableModel *>(grid->model());
                        for (int r = 0; model && !into && r < model->rowCount(); ++r)
                            for (int c = 0; !into && c < model->columnCount(); ++c) {
                                const QModelIndex at = model->index(r, c);
                                const MemField field = model->table()->findField(model->column(c).field);
                                if (!grid->isVisibleTo(&form) || !(model->flags(at) & Qt::ItemIsEditable) ||
                                    !field.isValid() ||
                                    (field.type() != FieldType::Money && field.type() != FieldType::Float))
                                    continue;
                                BringForward(grid);
                                grid->setFocus();
                                grid->setCurrentIndex(at);
                                static_cast<QAbstractItemView *>(grid)->edit(at);
                                into = grid->indexWidget(at);
                                column = model->column(c).field;
                            }
                    }
                } else {
                    for (QWidget *e : editableFields(form))
                        if (linkOf(e)->field() == u"E1") {
                            typeInto(e, QString());
                            into = e;
                            column = linkOf(e)->field();
                        }
                }
                ASSERT_TRUE(into) << "a place to paste into";
                QApplication::setActiveWindow(&form);
                into->setFocus();
                QApplication::processEvents();
                QGuiApplication::clipboard()->setText(QString::fromLatin1(pasted));
                QTest::keyClick(into, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(into, Qt::Key_V, Qt::ControlModifier);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QApplication::processEvents();
                run(form, Command::Close);
            });
            EXPECT_TRUE(stored(id, column, QStringLiteral("1234,56")))
                << column.toStdString() << ": " << messages().join(u'|').toStdString();
            EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
        }
    }
}

// A field's text that is still no amount after the white space goes (a separator alone, a sign
// alone) is refused by "Zamknij" naming the field: the form stays open with the text as typed and
// the cursor in it, nothing put back unseen.
TEST_P(FieldCommandTest, FieldTextThatIsNoAmountIsRefusedNamingTheField)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    const FormKind rbZ{"Z", "1"};
    const int subtype = startReport(rbZ);
    for (const char *typed : {",", "-"}) {
        SCOPED_TRACE(typed);
        clearMessages();
        openAndDrive(QStringLiteral("Z"), subtype, [&](QDialog &form) {
            QLineEdit *e1 = nullptr;
            for (QWidget *e : editableFields(form))
                if (linkOf(e)->field() == u"E1")
                    e1 = qobject_cast<QLineEdit *>(e);
            ASSERT_TRUE(e1);
            typeInto(e1, QString::fromLatin1(typed));
            run(form, Command::Close);
            EXPECT_TRUE(form.isVisible()) << "the form stays open on the field";
            EXPECT_EQ(e1->text(), QString::fromLatin1(typed)) << "kept as typed";
            EXPECT_EQ(QApplication::focusWidget(), e1);
            EXPECT_EQ(messages(),
                      QStringList{QStringLiteral("\"%1\" nie jest poprawną liczbą (pole E1).").arg(QLatin1String(typed))});
            // Mended, it is taken.
            typeInto(e1, QStringLiteral("12"));
            run(form, Command::Close);
        });
        EXPECT_TRUE(stored(reportId(QStringLiteral("Z")), QStringLiteral("E1"), QStringLiteral("12")));
    }
}

// An amount beyond a field's range, typed after a value the field took (Enter), then the field left
// twice: each leave is refused, the text and the cursor stay; Esc puts the value taken back.
TEST_P(FieldCommandTest, AmountTooLargeStaysAsTypedEachTimeItsFieldIsLeft)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    const QString huge = QStringLiteral("99999999999999");
    int fieldsTried = 0;
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(f, [](QDialog &form) { giveRow(form); });
        openAndDrive(kind, subtype, [&](QDialog &form) {
            manualSums(form);
            QList<QLineEdit *> amounts;
            for (QWidget *w : editableFields(form))
                if (auto *e = qobject_cast<QLineEdit *>(w); e && qobject_cast<const AmountValidator *>(e->validator()))
                    amounts << e;
            // Left for the grid, where the form has one, or for another field.
            TInpGrid *grid = form.findChild<TInpGrid *>();
            for (QLineEdit *field : amounts) {
                SCOPED_TRACE(field->objectName().toStdString());
                QWidget *elsewhere = grid && grid->isVisible() ? static_cast<QWidget *>(grid)
                                                               : amounts.at((amounts.indexOf(field) + 1) % amounts.size());
                if (elsewhere == field)
                    continue;
                ++fieldsTried;
                typeInto(field, QStringLiteral("12"));
                QTest::keyClick(field, Qt::Key_Return);
                typeInto(field, huge);
                for (int leave = 0; leave < 2; ++leave) {
                    clearMessages();
                    elsewhere->setFocus(Qt::MouseFocusReason);
                    QApplication::processEvents();
                    EXPECT_EQ(field->text(), huge) << "leave " << leave;
                    EXPECT_EQ(QApplication::focusWidget(), field) << "leave " << leave;
                    EXPECT_TRUE(messages().size() == 1 && messages().first().startsWith(u"Kwota jest za duża"))
                        << "leave " << leave << " is said: " << messages().join(u'|').toStdString();
                }
                QTest::keyClick(field, Qt::Key_Escape);
                QApplication::processEvents();
                typeInto(field, QStringLiteral("12"));
                QTest::keyClick(field, Qt::Key_Return);
                QApplication::processEvents();
            }
        });
    }
    EXPECT_GE(fieldsTried, 8);
}

// Every typed amount within the largest, their chapter's sum beyond it: the refusal of the close
// names that sum, in automatic and in manual summing (the computed sums copied in), and no typed
// amount is blamed.
TEST_P(FieldCommandTest, AChapterSumBeyondTheLargestIsNamedWhenTheCloseRefusesIt)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    const int subtype = startReport(kForms[0], [](QDialog &form) { giveRow(form); });
    openAndDrive(QStringLiteral("D"), subtype, [&](QDialog &form) {
        auto *dw = qobject_cast<TfrmInpDWZq *>(&form);
        ASSERT_TRUE(dw);
        MemTable *pos = qobject_cast<MemTableModel *>(dw->Grid()->model())->table();
        const auto setRows = [&](qint64 grosze) {
            for (const char *par : {"031", "041"}) {
                if (pos->locate(QStringLiteral("PAR"), QString::fromLatin1(par)))
                    pos->edit();
                else
                    pos->append();
                const QStringList codes{"756", "75615", QString::fromLatin1(par), "0"};
                const QStringList fields{"DZIAL", "ROZDZIAL", "PAR", "PAR4"};
                for (int i = 0; i < fields.size(); ++i)
                    pos->fieldByName(fields[i]).setValue(codes[i]);
                pos->fieldByName(QStringLiteral("R1")).setValue(QVariant::fromValue(Money::fromGrosze(grosze)));
                pos->post();
            }
            dw->RecomputeAllSums();
            QApplication::processEvents();
        };
        for (const bool manual : {false, true}) {
            SCOPED_TRACE(manual ? "manual summing" : "automatic summing");
            if (manual) {
                setRows(100);
                manualSums(form);
            }
            setRows(60'000'000'000'000); // 600 000 000 000,00 each
            if (manual) {
                dw->RxSpeedButton2Click(); // the computed sums copied in
                QApplication::processEvents();
            }
            clearMessages();
            run(form, Command::Close);
            EXPECT_TRUE(form.isVisible());
            ASSERT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
            const QString said = messages().first();
            EXPECT_TRUE(said.startsWith(QStringLiteral("Suma rozdziału 75615 w kolumnie "))) << said.toStdString();
            EXPECT_EQ(said.contains(QStringLiteral("wyliczona z kwot wierszy")), !manual) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("1 200 000 000 000,00"))) << said.toStdString();
            EXPECT_TRUE(said.contains(
                QStringLiteral("Kwota jest za duża: największa kwota, jaką można wpisać, to 999 999 999 999,99.")))
                << said.toStdString();
        }
        // Mended, the form closes: the rows made small and the typed sum made theirs.
        setRows(100);
        auto *entered = form.findChild<QLineEdit *>(QStringLiteral("EdSum_R1"));
        ASSERT_TRUE(entered);
        typeInto(entered, QStringLiteral("2"));
        QTest::keyClick(entered, Qt::Key_Return);
        QApplication::processEvents();
    });
}

// What is typed into an amount is taken whole: left, it is stored as typed, or refused aloud with the
// text kept for mending, never cut down to another amount unsaid. The same table over a grid's cell
// (the balance sheet), a chapter's entered sum (Rb-27S) and a debt report's field (Rb-Z's E1).
TEST_P(FieldCommandTest, TypedAmountIsStoredWholeOrRefusedAloud)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    struct Place
    {
        FormKind form;
        const char *what; // "cell", "sum", "field"
    };
    struct Typing
    {
        const char *typed;
        const char *shown;   // the text the place keeps when it refuses
        const char *refusal; // %1 the field, %2 the text; empty: taken
        const char *stored;
    };
    const QString twoDecimals = kTwoDecimalsMessage;
    const QString noAmount = QStringLiteral("\"%2\" nie jest poprawną liczbą (pole %1).");
    const Typing typings[] = {
        {"12,34", "", "", "12,34"},
        {"1 234.5", "", "", "1234,50"},
        {"12,345", "12,345", "two", nullptr},
        {"1.234,56", "1,234,56", "no", nullptr},
        {"12-34", "12-34", "no", nullptr},
    };
    for (const Place &place : {Place{{"BILJ", "4"}, "cell"}, Place{{"D", "1"}, "sum"}, Place{{"Z", "1"}, "field"}}) {
        const QString kind = QString::fromLatin1(place.form.kind);
        SCOPED_TRACE(kind.toStdString() + " " + place.what);
        const int subtype = startReport(place.form, [](QDialog &form) { giveRow(form); });
        const int id = reportId(kind);
        for (const Typing &t : typings) {
            SCOPED_TRACE(t.typed);
            QString column;
            openAndDrive(kind, subtype, [&](QDialog &form) {
                manualSums(form);
                QWidget *into = nullptr;
                TInpGrid *grid = nullptr;
                QModelIndex at;
                if (QLatin1String(place.what) == QLatin1String("cell")) {
                    for (TInpGrid *g : form.findChildren<TInpGrid *>()) {
                        auto *model = qobject_cast<MemTableModel *>(g->model());
                        for (int r = 0; model && !at.isValid() && r < model->rowCount(); ++r)
                            for (int c = 0; !at.isValid() && c < model->columnCount(); ++c) {
                                const MemField field = model->table()->findField(model->column(c).field);
                                if (g->isVisibleTo(&form) && (model->flags(model->index(r, c)) & Qt::ItemIsEditable) &&
                                    field.isValid() && field.type() == FieldType::Money) {
                                    at = model->index(r, c);
                                    grid = g;
                                    column = model->column(c).field;
                                }
                            }
                    }
                    ASSERT_TRUE(at.isValid()) << "an amount cell";
                    BringForward(grid);
                    QApplication::setActiveWindow(&form);
                    grid->setFocus();
                    grid->setCurrentIndex(at);
                    static_cast<QAbstractItemView *>(grid)->edit(at);
                    into = grid->indexWidget(at);
                    ASSERT_TRUE(into);
                    into->setFocus();
                    QTest::keyClicks(into, QString::fromLatin1(t.typed));
                } else {
                    for (QWidget *e : editableFields(form)) {
                        const bool sum = e->objectName().startsWith(u"EdSum_") && linkOf(e)->field() != u"PAR";
                        if (!into && (QLatin1String(place.what) == QLatin1String("sum") ? sum : linkOf(e)->field() == u"E1"))
                            into = e;
                    }
                    ASSERT_TRUE(into) << "the field";
                    column = linkOf(into)->field();
                    typeInto(into, QString::fromLatin1(t.typed));
                }
                clearMessages();
                QTest::keyClick(into, Qt::Key_Tab);
                QApplication::processEvents();
                const QString refusal = QLatin1String(t.refusal) == QLatin1String("two")  ? twoDecimals
                                        : QLatin1String(t.refusal) == QLatin1String("no") ? noAmount
                                                                                          : QString();
                if (refusal.isEmpty()) {
                    EXPECT_TRUE(messages().isEmpty()) << messages().join(u'|').toStdString();
                } else {
                    EXPECT_EQ(messages(), QStringList{refusal.arg(column, QLatin1String(t.shown))});
                    auto *kept = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                    ASSERT_TRUE(kept) << "the cursor stays in the place refused";
                    EXPECT_EQ(kept->text(), QLatin1String(t.shown)) << "kept as typed";
                    // Dropped by the operator: nothing of it stored.
                    QTest::keyClick(kept, Qt::Key_Escape);
                    QApplication::processEvents();
                }
                run(form, Command::Close);
            });
            if (t.stored) {
                EXPECT_TRUE(stored(id, column, QLatin1String(t.stored)))
                    << column.toStdString() << ": " << messages().join(u'|').toStdString();
            } else {
                // Neither cut nor rounded into another amount.
                for (const char *other : {"12,34", "12,35", "1,23", "1234,00"})
                    EXPECT_FALSE(stored(id, column, QLatin1String(other))) << other;
            }
        }
    }
}

// A chapter typed anew into the row (no Tab), then a click into the chapter's entered sum: the sums
// shown are still the old chapter's, so the field takes no typing until the row is posted; nothing
// typed there goes to the old chapter. Rb-27S and Rb-27ZZ.
TEST_P(FieldCommandTest, SumTypedAfterTheRowsChapterChangedGoesToNoOtherChapter)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    for (const auto &[form, chapter] : {std::pair{FormKind{"D", "1"}, "75616"}, std::pair{FormKind{"RBZZ", "1"}, "75023"}}) {
        const QString kind = QString::fromLatin1(form.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(form, [](QDialog &f) { giveRow(f); });
        const int id = reportId(kind);
        QString column;
        openAndDrive(kind, subtype, [&](QDialog &f) {
            manualSums(f);
            TInpGrid *grid = nullptr;
            for (TInpGrid *g : f.findChildren<TInpGrid *>())
                if (g->isVisibleTo(&f) && qobject_cast<MemTableModel *>(g->model())->rowCount() == 1)
                    grid = g;
            ASSERT_TRUE(grid) << "the row given";
            auto *model = qobject_cast<MemTableModel *>(grid->model());
            QLineEdit *sum = nullptr;
            for (QLineEdit *e : f.findChildren<QLineEdit *>())
                if (FieldLink *link = linkOf(e); !sum && link && link->table() != model->table() &&
                                                 qobject_cast<const AmountValidator *>(e->validator()) &&
                                                 e->isVisibleTo(&f))
                    sum = e;
            ASSERT_TRUE(sum) << "the chapter's entered sum";
            column = linkOf(sum)->field();
            ASSERT_FALSE(sum->isReadOnly()) << "the posted row's chapter takes its sums";
            const QModelIndex at = model->index(0, model->columnOfField(QStringLiteral("ROZDZIAL")));
            BringForward(grid);
            QApplication::setActiveWindow(&f);
            grid->setFocus();
            grid->setCurrentIndex(at);
            static_cast<QAbstractItemView *>(grid)->edit(at);
            QWidget *cell = grid->indexWidget(at);
            ASSERT_TRUE(cell);
            qobject_cast<QLineEdit *>(cell)->selectAll();
            QTest::keyClicks(cell, QLatin1String(chapter));
            typeInto(sum, QStringLiteral("777"));
            EXPECT_TRUE(sum->isReadOnly()) << "no typing while the row holds a chapter not posted";
            EXPECT_NE(sum->text(), QStringLiteral("777"));
            run(f, Command::Close);
        });
        EXPECT_FALSE(stored(id, column, QStringLiteral("777"))) << column.toStdString() << ": "
                                                                 << messages().join(u'|').toStdString();
    }
}



namespace {

// Where a figure was typed: an amount field, or an amount cell of a grid left open.
struct TypedPlace
{
    QPointer<QLineEdit> field;
    QPointer<TInpGrid> grid;
    int column = -1;
    QString name; // the column of the tables it goes into
};

bool stillShows(const TypedPlace &place, const QString &value);

// Types the amount into the first amount field the form takes typing in, else into the first
// amount cell of a grid shown, left open; nothing found: an empty place.
TypedPlace typeAmount(QDialog &form, const QString &value)
{
    TypedPlace place;
    for (QWidget *w : editableFields(form))
        if (auto *e = qobject_cast<QLineEdit *>(w); e && qobject_cast<const AmountValidator *>(e->validator())) {
            typeInto(e, value);
            place.field = e;
            place.name = linkOf(e)->field();
            return place;
        }
    for (TInpGrid *grid : form.findChildren<TInpGrid *>()) {
        auto *model = qobject_cast<MemTableModel *>(grid->model());
        if (!model || !grid->isVisibleTo(&form))
            continue;
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c) {
                const QModelIndex at = model->index(r, c);
                const MemField f = model->table()->findField(model->column(c).field);
                if (grid->isColumnHidden(c) || !(model->flags(at) & Qt::ItemIsEditable) || !f.isValid() ||
                    (f.type() != FieldType::Money && f.type() != FieldType::Float))
                    continue;
                BringForward(grid);
                QApplication::setActiveWindow(&form);
                grid->setFocus();
                grid->setCurrentIndex(at);
                static_cast<QAbstractItemView *>(grid)->edit(at);
                QWidget *cell = grid->indexWidget(at);
                if (!cell)
                    continue;
                QTest::keyClicks(cell, value);
                place.grid = grid;
                place.column = c;
                place.name = model->column(c).field;
                // A cell the form counts itself (an automatic total) does not keep what is typed:
                // another is tried. One that keeps it is typed into again and left open.
                if (!grid->takeEditor() || !stillShows(place, value)) {
                    place = {};
                    continue;
                }
                                static_cast<QAbstractItemView *>(grid)->edit(at);
                auto *again = qobject_cast<QLineEdit *>(grid->indexWidget(at));
                if (!again)
                    return place;
                again->selectAll();
                QTest::keyClicks(again, value);
                return place;
            }
    }
    return place;
}

// Whether the form still shows the typed amount where it was typed.
bool stillShows(const TypedPlace &place, const QString &value)
{
    const std::optional<Money> typed = Money::parse(value);
    if (place.field)
        return Money::parse(place.field->text()) == typed;
    if (!place.grid)
        return false;
    auto *model = qobject_cast<MemTableModel *>(place.grid->model());
    if (auto *open = qobject_cast<QLineEdit *>(place.grid->indexWidget(place.grid->currentIndex())))
        if (Money::parse(open->text()) == typed)
            return true;
    for (int r = 0; model && r < model->rowCount(); ++r)
        if (Money::fromValue(model->data(model->index(r, place.column), Qt::EditRole)) == typed)
            return true;
    return false;
}

// The tables of the kind's rows (its sums and lists with them).
QStringList rowTables(const QSqlDatabase &db, const QString &kind)
{
    QString prefix = ReportKindToTable(kind);
    if (kind == u"PRBZ")
        prefix.chop(1); // ZqPRBZE and its lists
    QStringList tables;
    for (const QString &t : db.tables())
        if (t.startsWith(prefix, Qt::CaseInsensitive) && (IsRb3xKind(kind) || IsRb50Kind(kind) ? t.size() == prefix.size() : true))
            tables << t;
    return tables;
}

// A preview shown while it lives.
class PreviewSpy : public QObject
{
public:
    PreviewSpy() { qApp->installEventFilter(this); }
    ~PreviewSpy() override { qApp->removeEventFilter(this); }
    bool shown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<ReportPreviewDialog *>(watched))
            shown = true;
        return false;
    }
};

} // namespace

// Every form kind, every command that saves, over a store that refuses to write the report's rows:
// the command says why and stops there. The window stays with the typed figure in it and the
// version as it was stored: not approved, not deleted, nothing printed. Once the store writes
// again, the same command stores the figure (or deletes the version); or "Zamknij" does, the
// window knowing the figure is still unsaved.
TEST_P(FieldCommandTest, ACommandWhoseSaveIsRefusedKeepsTheWindowAndTheTypedFigure)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    m_wizardAnswer = true;
    struct Step
    {
        Command refused, then; // the command the store refuses, the one run once it writes again
    };
    const Step commands[] = {{Command::Close, Command::Close},         {Command::Approve, Command::Approve},
                             {Command::Verify, Command::Verify},       {Command::Verify, Command::Close},
                             {Command::Print, Command::Print},         {Command::PrintMenu, Command::PrintMenu},
                             {Command::PrintMenu, Command::Close},     {Command::Band, Command::Band},
                             {Command::Band, Command::Close},          {Command::SheetTurn, Command::SheetTurn},
                             {Command::Delete, Command::Delete}};
    int formsTyped = 0, printMenus = 0;
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(f, [](QDialog &form) { giveRow(form); });
        const QStringList tables = rowTables(db(), kind);
        ASSERT_FALSE(tables.isEmpty());
        bool typedHere = false;
        for (const Step &step : commands) {
            const Command c = step.refused;
            SCOPED_TRACE(std::string(commandName(c)) + " then " + commandName(step.then));
            const int id = reportId(kind);
            // Each step its own figure: one the step before stored proves nothing.
            const QString value = QString::number(6100 + 11 * int(&step - commands));
            TypedPlace place;
            bool ran = false, deleted = false;
            clearMessages();
            openAndDrive(kind, subtype, [&](QDialog &form) {
                manualSums(form);
                // A plan report's totals typed by hand: an automatic one is counted anew by the save.
                if (auto *plan = qobject_cast<RbPlanFrame *>(&form))
                    plan->SetAutoSum(false);
                place = typeAmount(form, value);
                if (place.name.isEmpty())
                    return;
                typedHere = true;
                for (const QString &t : tables)
                    refuseWrites(t);
                if (c == Command::Delete)
                    (*m_dialogs)->enqueue(Answer::Yes); // "Czy usunąć aktualne sprawozdanie z bazy danych?"
                {
                    PreviewSpy preview;
                    ran = run(form, c);
                    QApplication::processEvents();
                    EXPECT_FALSE(preview.shown) << "nothing printed";
                }
                for (const QString &t : tables)
                    endRefusal(t);
                if (!ran)
                    return;
                EXPECT_TRUE(form.isVisible()) << "the window stays: " << messages().join(u'|').toStdString();
                EXPECT_TRUE(stillShows(place, value)) << "the typed figure stays: " << messages().join(u'|').toStdString();
                EXPECT_TRUE(closingDate(id).isNull()) << "nothing approved";
                EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toInt(), 1)
                    << "nothing deleted";
                // A sheet turn writes nothing; nor does the balance sheet's band, which stores no
                // view into the rows (its figures go with the next command or the close).
                if (c != Command::SheetTurn && !(c == Command::Band && kind == u"BILJ")) {
                    EXPECT_FALSE(messages().isEmpty()) << "the refusal is said";
                }
                if (c == Command::Delete) {
                    EXPECT_TRUE(messages().contains(kDeleteRefused)) << messages().join(u'|').toStdString();
                }
                // The store writes again: the same command goes through.
                clearMessages();
                if (c == Command::Delete)
                    (*m_dialogs)->enqueue(Answer::Yes);
                if (form.isVisible())
                    run(form, step.then);
                if (step.then == Command::Close) {
                    EXPECT_FALSE(form.isVisible()) << "Zamknij closes once it stored: " << messages().join(u'|').toStdString();
                }
                deleted = c == Command::Delete;
            });
            if (!ran)
                continue;
            printMenus += c == Command::PrintMenu ? 1 : 0;
            if (deleted) {
                EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD WHERE IDSPRAW=:ID"), id).toInt(), 0)
                    << "deleted once the store writes: " << messages().join(u'|').toStdString();
                continue;
            }
            EXPECT_TRUE(stored(id, place.name, value))
                << place.name.toStdString() << " stored once the store writes: " << messages().join(u'|').toStdString();
            // An approved version is the next command's no longer: the report is started anew.
            if (!closingDate(id).isNull()) {
                exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=NULL WHERE IDSPRAW=%1").arg(id));
            }
        }
        formsTyped += typedHere ? 1 : 0;
    }
    EXPECT_EQ(formsTyped, int(std::size(kForms))) << "a figure typed on every form";
    EXPECT_GE(printMenus, 2 * 2) << "Rb-50's and the balance sheet's rounded printouts";
}

// "Korekta" of every form kind's approved report over a store that refuses to write a version: no
// correction is made and the window stays on the approved version; once the store writes again,
// the same command makes it.
TEST_P(FieldCommandTest, ACorrectionWhoseWriteIsRefusedMakesNothingUntilTheStoreWritesAgain)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    m_wizardAnswer = true;
    const auto versions = [this](const QString &kind) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD WHERE TYPSPR='%1'").arg(kind)).toInt();
    };
    int corrected = 0;
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(f, [](QDialog &form) { giveRow(form); });
        openAndDrive(kind, subtype, [](QDialog &form) { run(form, Command::Approve); });
        if (closingDate(reportId(kind)).isNull())
            continue; // a report its checks refuse to approve
        const int before = versions(kind);
        openAndDrive(kind, subtype, [&](QDialog &form) {
            refuseWrites(QStringLiteral("ZqSPRAWOZD"));
            clearMessages();
            (*m_dialogs)->enqueue(Answer::Yes); // the correction asked for
            const bool ran = run(form, Command::Correction);
            endRefusal(QStringLiteral("ZqSPRAWOZD"));
            ASSERT_TRUE(ran) << "Korekta of an approved report";
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(versions(kind), before) << "no correction made";
            EXPECT_GE(messages().size(), 2) << "the refusal is said: " << messages().join(u'|').toStdString();
            clearMessages();
            (*m_dialogs)->enqueue(Answer::Yes);
            run(form, Command::Correction);
            EXPECT_EQ(versions(kind), before + 1) << messages().join(u'|').toStdString();
        });
        ++corrected;
    }
    EXPECT_GE(corrected, 10) << "the forms whose empty report is approved";
}

namespace {

// The shown version's number, as the header holds it.
int shownVersion()
{
    TdtmSprawZq *store = CurrentReportStore();
    return store && !store->MemSprawozd().isEmpty()
               ? store->MemSprawozd().fieldByName(QStringLiteral("WERSJA")).asInteger()
               : -2;
}

// Marks the version in the open band's list; false when the list does not hold it.
bool markVersion(QDialog &form, int version)
{
    auto *versions = form.findChild<QTableView *>(QStringLiteral("GridWybS"));
    if (!versions || !versions->isVisible())
        return false;
    for (int r = 0; r < versions->model()->rowCount(); ++r)
        if (versions->model()->index(r, 0).data(Qt::EditRole).toInt() == version) {
            versions->setCurrentIndex(versions->model()->index(r, 0));
            return true;
        }
    return false;
}

} // namespace

// A figure typed with the version band open, then "Tak" on every form that has the band: on the
// version shown or on another, what was typed is stored before any version is shown; a save that
// is not stored keeps the window, the figure and the version shown (the close stores it later).
TEST_P(FieldCommandTest, FigureTypedWithTheBandOpenIsStoredBeforeTakShowsAVersion)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    struct Case
    {
        const char *name;
        bool another; // version 0 taken, else the correction shown
        bool refused; // the store refuses the rows' writes meanwhile
    };
    const Case cases[] = {{"Tak on the version shown", false, false},
                          {"Tak on another version", true, false},
                          {"Tak on another version, the save refused", true, true}};
    int formsTyped = 0;
    for (const FormKind &f : kForms) {
        const QString kind = QString::fromLatin1(f.kind);
        SCOPED_TRACE(kind.toStdString());
        const int subtype = startReport(f, [](QDialog &form) { giveRow(form); });
        // Version 0 approved, version 1 its correction: two to choose from.
        const int first = reportId(kind);
        exec(QStringLiteral("UPDATE ZqSPRAWOZD SET DATAZAK=CURRENT_DATE WHERE IDSPRAW=%1").arg(first));
        openAndDrive(kind, subtype, [&](QDialog &form) {
            (*m_dialogs)->enqueue(Answer::Yes);
            run(form, Command::Correction);
        });
        const int correction = reportId(kind);
        ASSERT_GT(correction, first) << messages().join(u'|').toStdString();
        const QStringList tables = rowTables(db(), kind);
        bool typedHere = false;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            const QString value = QString::number(7100 + 13 * int(&c - cases));
            TypedPlace place;
            clearMessages();
            openAndDrive(kind, subtype, [&](QDialog &form) {
                if (auto *plan = qobject_cast<RbPlanFrame *>(&form))
                    plan->SetAutoSum(false);
                ASSERT_EQ(shownVersion(), 1);
                ASSERT_TRUE(run(form, Command::Band));
                ASSERT_TRUE(markVersion(form, 1)) << "the band is open on the versions";
                place = typeAmount(form, value);
                if (place.name.isEmpty())
                    return;
                typedHere = true;
                ASSERT_TRUE(markVersion(form, c.another ? 0 : 1));
                if (c.refused)
                    for (const QString &t : tables)
                        refuseWrites(t);
                form.findChild<QPushButton *>(QStringLiteral("BtnTak"))->click();
                QApplication::processEvents();
                if (c.refused)
                    for (const QString &t : tables)
                        endRefusal(t);
                EXPECT_TRUE(form.isVisible());
                if (c.refused) {
                    EXPECT_FALSE(messages().isEmpty()) << "the refusal is said";
                    EXPECT_EQ(shownVersion(), 1) << "the version shown stays";
                    EXPECT_TRUE(stillShows(place, value)) << "the typed figure stays";
                    EXPECT_FALSE(stored(correction, place.name, value));
                    // The store writes again: the same "Tak" stores the figure, then shows version 0.
                    clearMessages();
                    ASSERT_TRUE(markVersion(form, 0));
                    form.findChild<QPushButton *>(QStringLiteral("BtnTak"))->click();
                    QApplication::processEvents();
                }
                EXPECT_EQ(shownVersion(), c.another ? 0 : 1) << messages().join(u'|').toStdString();
                EXPECT_TRUE(stored(correction, place.name, value))
                    << place.name.toStdString() << " stored before the version was shown: "
                    << messages().join(u'|').toStdString();
                if (!c.another) {
                    EXPECT_TRUE(stillShows(place, value)) << "read anew, the figure shows";
                }
            });
            if (!place.name.isEmpty()) {
                EXPECT_TRUE(stored(correction, place.name, value)) << messages().join(u'|').toStdString();
            }
        }
        formsTyped += typedHere ? 1 : 0;
    }
    EXPECT_EQ(formsTyped, int(std::size(kForms))) << "a figure typed on every form";
}

// An entered chapter control number takes digits only: what it keeps of the keys typed is stored.
TEST_P(FieldCommandTest, EnteredControlNumberKeepsOnlyTheDigitsTyped)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    struct Case
    {
        const char *kind, *typed, *kept;
    };
    const Case cases[] = {{"D", "ab-1", "1"}, {"D", "-77001", "77001"}, {"W", "ab-1", "1"}, {"W", "12x3,4", "1234"}};
    QHash<QString, int> started; // kind: its subtype
    for (const Case &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        SCOPED_TRACE(kind.toStdString() + " typed " + c.typed);
        if (!started.contains(kind)) {
            const FormKind *f = std::find_if(std::begin(kForms), std::end(kForms),
                                             [&](const FormKind &k) { return kind == QLatin1String(k.kind); });
            started.insert(kind, startReport(*f, [](QDialog &form) { giveRow(form); }));
        }
        const int subtype = started.value(kind);
        const int id = reportId(kind);
        openAndDrive(kind, subtype, [&](QDialog &form) {
            manualSums(form);
            auto *number = form.findChild<QLineEdit *>(kind == u"W" ? QStringLiteral("Ed_PAR") : QStringLiteral("EdSum_PAR"));
            ASSERT_TRUE(number && number->isVisible());
            typeInto(number, QString::fromLatin1(c.typed));
            EXPECT_EQ(number->text(), QLatin1String(c.kept));
            run(form, Command::Close);
        });
        EXPECT_EQ(scalar(QStringLiteral("SELECT PAR FROM %1 WHERE IDSPRAW=:ID AND STATUS='1'").arg(ReportKindToTable(kind)), id)
                      .toString()
                      .trimmed(),
                  QLatin1String(c.kept))
            << messages().join(u'|').toStdString();
    }
}

// A cell left open, then a command on the sums that takes no field of its own (Rb-27S's and
// Rb-28S's recount of every chapter, the plan reports' totals switched off): the cell is taken
// into its row before the command acts, and the close stores it.
TEST_P(FieldCommandTest, OpenCellIsTakenBeforeTheSumCommands)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    struct Case
    {
        const char *kind, *button;
    };
    const Case cases[] = {{"D", "RxSpeedButton1"}, {"W", "RxSpeedButton1"}, {"RB30", "btnSumy"}, {"RB33", "btnSumy"}};
    for (const Case &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        SCOPED_TRACE(kind.toStdString() + " " + c.button);
        const FormKind *f = std::find_if(std::begin(kForms), std::end(kForms),
                                         [&](const FormKind &k) { return kind == QLatin1String(k.kind); });
        const int subtype = startReport(*f, [](QDialog &form) { giveRow(form); });
        const int id = reportId(kind);
        const QString value = QStringLiteral("6543");
        TypedPlace place;
        openAndDrive(kind, subtype, [&](QDialog &form) {
            auto *command = form.findChild<QAbstractButton *>(QLatin1String(c.button));
            ASSERT_TRUE(command && command->isEnabled());
            // The plan's totals counted by the form: the command switches them off.
            if (auto *plan = qobject_cast<RbPlanFrame *>(&form); plan && !plan->autoSum()) {
                command->click();
                QApplication::processEvents();
                ASSERT_TRUE(plan->autoSum());
            }
            place = typeAmount(form, value);
            ASSERT_TRUE(place.grid) << "a cell left open";
            ASSERT_TRUE(place.grid->indexWidget(place.grid->currentIndex()));
            command->click();
            QApplication::processEvents();
            EXPECT_FALSE(place.grid->indexWidget(place.grid->currentIndex())) << "the open cell taken";
            auto *model = qobject_cast<MemTableModel *>(place.grid->model());
            EXPECT_EQ(Money::fromValue(model->data(place.grid->currentIndex(), Qt::EditRole)), Money::parse(value))
                << messages().join(u'|').toStdString();
        });
        EXPECT_TRUE(stored(id, place.name, value)) << messages().join(u'|').toStdString();
    }
}

// Rb-27S's and Rb-28S's "!" pressed while the open cell holds an amount beyond the range: the
// refusal is said, the button goes back up (no check is run, no marks shown) and the cell keeps
// what was typed.
TEST_P(FieldCommandTest, ShowErrorsRefusedByTheOpenCellGoesBackUp)
{
    if (!m_database)
        return;
    ScopedActiveUser editor(QStringLiteral("ADM"));
    for (const char *k : {"D", "W"}) {
        const QString kind = QString::fromLatin1(k);
        SCOPED_TRACE(kind.toStdString());
        const FormKind *f = std::find_if(std::begin(kForms), std::end(kForms),
                                         [&](const FormKind &fk) { return kind == QLatin1String(fk.kind); });
        const int subtype = startReport(*f, [](QDialog &form) { giveRow(form); });
        openAndDrive(kind, subtype, [&](QDialog &form) {
            auto *toggle = form.findChild<QAbstractButton *>(QStringLiteral("BtnShowE"));
            ASSERT_TRUE(toggle && toggle->isEnabled() && !toggle->isChecked());
            const TypedPlace place = typeAmount(form, QStringLiteral("1"));
            ASSERT_TRUE(place.grid) << "a cell left open";
            auto *cell = qobject_cast<QLineEdit *>(place.grid->indexWidget(place.grid->currentIndex()));
            ASSERT_TRUE(cell);
            cell->selectAll();
            QTest::keyClicks(cell, QStringLiteral("12345678901234"));
            clearMessages();
            toggle->click();
            QApplication::processEvents();
            EXPECT_FALSE(toggle->isChecked()) << messages().join(u'|').toStdString();
            EXPECT_EQ(messages().size(), 1) << messages().join(u'|').toStdString();
            ASSERT_EQ(place.grid->indexWidget(place.grid->currentIndex()), cell) << "the cell stays open";
            EXPECT_EQ(cell->text().remove(u' '), QStringLiteral("12345678901234"));
            QTest::keyClick(cell, Qt::Key_Escape);
        });
    }
}

PELLAR_ON_BOTH_BACKENDS(FieldCommandTest);
