// A seeded random walk of keys and clicks over every grid form, as an officer who presses anything:
// moving keys (Home/End also with an editor open), clicks and double-clicks on cells, clicks on
// column headers, sheets and tabs, the form's sort and Σ buttons, the navigator, Esc, typed values
// (each value its own: whole złote, with grosze after a comma, a few złote, less than nothing, now
// and then mended by Backspace or Delete) and codes from the period's dictionaries (now and then
// one they refuse). Each CI seed starts with a fixed sequence: a value typed and, its cell or field
// not left, one command (each command meets one at the CI seeds), or two rows typed on from the
// last row past their end.
// After every step what must always hold is checked:
//   - the keys go to the lit cell: the focus is in the grid at its current cell (or that cell's
//     editor), the cell is shown, and it is not a read-only cell of a row that has editable ones;
//     the keys leave a grid only along a chain the form declares;
//   - the moves: Tab past a row's last open cell goes to the first open cell of the next row, Home
//     and End (an editor's caret at that end) to the row's first and last open cell, Ctrl+Home and
//     Ctrl+End to the first and last row, a click or double-click to the record under the mouse;
//     Tab, Enter and Down past the row that was the grid's last (or one typed on from it) go on
//     in a new row;
//   - a value typed and left sits in the column it was typed into, once; only Esc before its row
//     is posted, or a refusal of its cell or row by the step that takes it away, may; a field
//     holds what was typed into it at every step;
//   - keys that start in a field go along the form's chain;
//   - a new row appears only by a key that appends, past the last row or at the Insert point, one
//     at a time, blank, with the cursor in its first code column; no row is doubled;
//   - Esc never closes the form, and the program is alive.
// After the walk "Zamknij" saves (a code it refuses is corrected first), and each typed value the
// form held is stored in the column and the record it was typed into (a field's in its column),
// and nothing else typed. The report is then opened again: it shows every row and field as the form
// held it when it closed (sums and computed rows as counted), each amount it shows is stored where
// shown, and each amount stored in the report's rows is shown. Now and then the walk ends with
// "Zamknij bez zapisywania zmian" instead, which must store nothing.
//
// CI runs a fixed set of seeds per form, and each form's database is compared on most of them.
// PELLAR_WALK_SEEDS=N runs N seeds per form (a longer run: tests/forms/ui/grid-walk.sh),
// PELLAR_WALK_SEED=S only seed S, PELLAR_WALK_STEPS the length of a walk, PELLAR_WALK_GO_ON=1
// walks on past a failure, PELLAR_WALK_SAY=1 prints every walk's steps (PELLAR_WALK_SAY_ROWS=1 also
// the rows of the report opened again), PELLAR_WALK_PASTE=0 types every amount (none pasted),
// PELLAR_WALK_KNOWN_FAULTS=0 only notes the faults kept as known, PELLAR_WALK_SAY_UNSAVED=1 prints the
// steps of a walk whose close stayed refused. A failure prints the seed and the steps, so a case
// can be replayed and kept as a table row. walk-faults.md lists faults the CI seeds catch.

#include "EveryForm.h"
#include "common/ui/DateEdit.h"
#include "core/ReportFormFixture.h"

#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/FieldLink.h"
#include "core/ui/InpGrid.h"
#include "core/ui/InputControls.h"
#include "core/ui/ZatwWizZq.h"
#include "forms/budget/ui/InpDWZq.h"
#include "forms/budget/ui/InpRB50Zq.h"
#include "forms/plans/ui/DebtReportOpen.h"
#include "forms/plans/ui/FrmInpBilJZq.h"
#include "forms/plans/ui/RbPlanFrame.h"
#include "platform/data/MemTableModel.h"
#include "shell/UserRights.h"

#include <algorithm>
#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSet>
#include <QTimer>

#include <cmath>
#include <optional>

#include <csignal>
#include <cstring>
#include <iostream>
#include <random>

#include <unistd.h>

using namespace pellar;
using namespace pellar::test;

namespace {

struct WalkForm
{
    const char *kind;
    const char *okres;
    const char *name;
};


// The CI seeds of each form and the length of a walk.
constexpr int kCiSeeds = 24;
constexpr int kCiSteps = 100;
// Of the CI seeds that end with "Zamknij" (all but one), how many at least must end saved, their
// database compared.
constexpr int kComparedOf24 = 20;

// What a crash leaves: the seed and the steps so far, written by the signal handler.
std::string g_crashNote;
void sayOnCrash(int signal)
{
    const char head[] = "\n[grid walk] the program crashed; seed and steps:\n";
    ssize_t written = ::write(2, head, sizeof head - 1);
    written += ::write(2, g_crashNote.data(), g_crashNote.size());
    (void)written;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Run before every key and click: the walk keeps the crash note up to date.
std::function<void()> g_beforeInput;

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

// Keys go where the window system sends them: to the focused widget.
void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
{
    if (g_beforeInput)
        g_beforeInput();
    QApplication::processEvents();
    // A menu popped up holds the keys, as the window system gives them (a code list's view has the
    // focus itself).
    auto receiver = [] {
        QWidget *focus = QApplication::focusWidget();
        if (QWidget *popup = QApplication::activePopupWidget(); popup && focus != popup && !popup->isAncestorOf(focus))
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return focus;
    };
    QWidget *to = receiver();
    if (!to)
        to = QApplication::activeWindow();
    if (!to)
        return;
    QPointer<QWidget> target = to;
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
    QWidget *upTo = receiver() ? receiver() : target.data();
    if (upTo) {
        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(upTo, &up);
    }
    QApplication::processEvents();
    static const bool traceKeys = qEnvironmentVariableIsSet("PELLAR_WALK_TRACE_KEYS");
    if (traceKeys) {
        QWidget *f = QApplication::focusWidget();
        // What the widget with the keys shows, a memo's text too (else a memo typed into looks
        // as if it took nothing), and whether it is read-only.
        QString shown;
        bool readOnly = false;
        if (auto *le = qobject_cast<QLineEdit *>(f))
            shown = le->text(), readOnly = le->isReadOnly();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(f))
            shown = memo->toPlainText(), readOnly = memo->isReadOnly();
        fprintf(stderr, "   key %x '%s' -> %s [%s]%s\n", key, qPrintable(text), f ? f->metaObject()->className() : "-",
                qPrintable(shown), readOnly ? " read-only" : "");
    }
}

// A text typed key by key: digits, the minus and the decimal comma.
void typeText(const QString &text)
{
    for (const QChar c : text)
        press(c == u'-' ? int(Qt::Key_Minus) : c == u',' ? int(Qt::Key_Comma) : int(Qt::Key_0) + c.digitValue(),
              Qt::NoModifier, QString(c));
}

// The time the window system gives the mouse's events: the walk's steps are a second apart (a
// click after a click is no double click), a double click's events a few milliseconds.
ulong g_mouseTime = 0;
ulong mouseTime(ulong after)
{
    return g_mouseTime += after;
}

// What the window system's press does before the widget sees it (Qt does it for a real press
// only): the first widget up from the one pressed that takes the focus by a click takes it.
void giveClickFocus(QWidget *widget, QPoint at)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        QWidget *proxy = w;
        while (proxy->focusProxy())
            proxy = proxy->focusProxy();
        if (w->isEnabled() && w->rect().contains(at) && (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus &&
            (proxy->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            w->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (w->isWindow())
            return;
        at += w->pos();
    }
}

// A press outside a menu popped up shuts the menu and goes no further, as on a screen.
bool shutMenu(QWidget *widget)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu || menu->isAncestorOf(widget))
        return false;
    menu->close();
    QApplication::processEvents();
    return true;
}

void clickAt(QWidget *widget, const QPoint &at)
{
    if (g_beforeInput)
        g_beforeInput();
    if (shutMenu(widget))
        return;
    QPointer<QWidget> w = widget;
    giveClickFocus(widget, at);
    if (!w)
        return;
    QMouseEvent down(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
    down.setTimestamp(mouseTime(1000));
    QApplication::sendEvent(widget, &down);
    if (w) {
        QMouseEvent up(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        up.setTimestamp(mouseTime(5));
        QApplication::sendEvent(widget, &up);
    }
    QApplication::processEvents();
}

// The spaces an amount's text groups its digits with.
const QRegularExpression &groupSpaces()
{
    static const QRegularExpression spaces(QStringLiteral("[\\s\\x{00A0}\\x{202F}]"));
    return spaces;
}

// A typed value as the memory table or the database holds it: digits, no spaces, "." for ",",
// to the grosz (NaN: no amount).
double amountOf(QString text)
{
    text.remove(groupSpaces());
    text.replace(u',', u'.');
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? double(qRound64(v * 100)) / 100 : std::nan("");
}
// An amount in grosze: how values are told apart and compared with the database.
qint64 grosze(double value)
{
    return qRound64(value * 100);
}
bool sameAmount(double a, double b)
{
    return !std::isnan(a) && !std::isnan(b) && grosze(a) == grosze(b);
}
// The text of an amount in grosze, as a failure quotes it.
QString amountText(qint64 grosze)
{
    return grosze % 100 ? QString::number(double(grosze) / 100, 'f', 2) : QString::number(grosze / 100);
}

struct Key
{
    int key;
    Qt::KeyboardModifiers mods;
    const char *name;
    bool appends; // may add a row: Down on the last row, Enter or Tab at the end of the last, Insert
};
const Key kKeys[] = {
    {Qt::Key_Up, Qt::NoModifier, "Up", false},          {Qt::Key_Down, Qt::NoModifier, "Down", true},
    {Qt::Key_Left, Qt::NoModifier, "Left", false},      {Qt::Key_Right, Qt::NoModifier, "Right", false},
    {Qt::Key_Tab, Qt::NoModifier, "Tab", true},         {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab", false},
    {Qt::Key_Return, Qt::NoModifier, "Enter", true},    {Qt::Key_Escape, Qt::NoModifier, "Esc", false},
    {Qt::Key_Home, Qt::NoModifier, "Home", false},      {Qt::Key_End, Qt::NoModifier, "End", false},
    {Qt::Key_PageUp, Qt::NoModifier, "PgUp", false},    {Qt::Key_PageDown, Qt::NoModifier, "PgDn", true},
    {Qt::Key_Insert, Qt::NoModifier, "Insert", true},   {Qt::Key_Home, Qt::ControlModifier, "Ctrl+Home", false},
    {Qt::Key_End, Qt::ControlModifier, "Ctrl+End", false}, {Qt::Key_F5, Qt::NoModifier, "F5", false},
};

// A typed value: where it went and what became of it.
struct Typed
{
    double value = 0;
    QString text;
    QString shown;             // what the editor or field showed once it was typed
    QPointer<QTableView> grid; // typed into a grid's cell, else into a field
    QPointer<QLineEdit> field;
    bool remark = false;       // typed into a row's remarks memo
    QPointer<MemTable> fieldTable;   // the table behind the field, and the record it showed (a
    MemTable::Bookmark fieldRecord = 0; // chapter's sums show the chapter of the lit row)
    QString column;            // the grid column's field
    QString sheet;             // the sheet shown when it was typed
    QObject *table = nullptr;  // the grid's table, and the record typed into (-1: a new row)
    qint64 record = -1;
    QMap<QString, QString> codes; // the record's codes where it was last seen
    QMap<QString, QString> postedCodes; // and where it was last seen posted, no edit of its row pending
    int messages = 0;          // messages shown before it was typed
    bool left = false;         // the cell or field was left
    bool seen = false;         // it was seen in its cell after it was left
    bool posted = false;       // its row was seen posted
    bool gone = false;         // cancelled or refused: found nowhere from then on
    bool saved = false;        // a command that saves ran after it was typed
    bool replaced = false;     // typed over while one typed alike lives elsewhere: not followed,
                               // yet its cell is no copy of the other
};

// The record each edited table (and the focused grid's) stood on when a message was shown: a
// message refuses the cell or row the cursor is on, and excuses only a value typed there.
struct RowAt
{
    QObject *table = nullptr;
    qint64 record = -1;
};
class WatchedDialogs : public DialogService
{
public:
    Answer show(const Message &message) override
    {
        rows << (where ? where() : QList<RowAt>{});
        answers << inner->show(message);
        return answers.last();
    }
    std::function<QList<RowAt>()> where;
    std::unique_ptr<DialogService> inner;
    QList<QList<RowAt>> rows; // by message, from the first shown while watched
    QList<Answer> answers;    // and how each was answered
};

// A typed value the form holds at the close, and where: the column and the codes of its record
// (Lp. included), or a field of the form.
struct Held
{
    double value = 0;
    QString column;               // the grid column's field; empty for a field of the form
    QMap<QString, QString> codes; // the record's columns that are not amounts, by field
    QString where;                // for a failure's text
};

// What a report holds, as its form shows it: each table's rows by their codes (a grid's columns
// that are not amounts, a field's table by its classification), each row its columns' values
// (amounts in grosze, a zero as nothing). Rows without an amount are left out: a blank row or one
// of codes only need not be kept.
using ReportRows = QMap<QString, QStringList>;

bool amountField(MemTable *t, const QString &field)
{
    const int i = t->fieldIndex(field);
    return i >= 0 && (t->fieldDef(i).type == FieldType::Money || t->fieldDef(i).type == FieldType::Float);
}

// Every record of the table, whatever sheet or master record it belongs to: the shown columns
// (`fields`), codes keyed, values listed.
// `keep`: which records to read (every one when not given).
void readRows(MemTable *t, const QString &name, const QStringList &fields, const QStringList &codeFields, ReportRows &into,
              QList<Held> *amounts, const std::function<bool(MemTable &)> &keep = {})
{
    if (!t || !t->isActive() || t->isEditing())
        return;
    const bool filtered = t->isFiltered(), linked = t->isMasterLinkActive();
    const MemTable::Bookmark at = t->bookmark();
    t->disableControls();
    if (filtered)
        t->setFiltered(false);
    if (linked)
        t->setMasterLinkActive(false);
    for (t->first(); !t->eof(); t->next()) {
        if (keep && !keep(*t))
            continue;
        QStringList codes, values;
        QMap<QString, QString> codeMap;
        bool amount = false;
        for (const QString &f : codeFields)
            if (t->hasField(f)) {
                codes << f + u'=' + t->fieldByName(f).asString().trimmed();
                if (!t->fieldByName(f).asString().trimmed().isEmpty())
                    codeMap.insert(f, t->fieldByName(f).asString().trimmed());
            }
        for (const QString &f : fields) {
            if (!t->hasField(f) || codeFields.contains(f))
                continue;
            QString v = t->fieldByName(f).asString().trimmed();
            if (amountField(t, f)) {
                const double a = amountOf(v);
                v = std::isnan(a) || a == 0 ? QString() : amountText(grosze(a));
                amount = amount || !v.isEmpty();
                if (amounts && !v.isEmpty())
                    *amounts << Held{a, f, codeMap, QStringLiteral("%1 %2").arg(name, codes.join(u' '))};
            }
            if (!v.isEmpty())
                values << f + u'=' + v;
        }
        values.sort();
        if (amount)
            into[name + QStringLiteral(": ") + codes.join(u' ')] << values.join(u' ');
    }
    if (linked)
        t->setMasterLinkActive(true);
    if (filtered)
        t->setFiltered(true);
    t->gotoBookmark(at);
    t->enableControls();
}

// The chapters (`fields` joined) that hold a record of the table, whatever sheet it lies on.
QSet<QString> chaptersOf(MemTable *t, const QStringList &fields)
{
    QSet<QString> chapters;
    if (!t || !t->isActive() || t->isEditing())
        return chapters;
    const bool filtered = t->isFiltered();
    const MemTable::Bookmark at = t->bookmark();
    t->disableControls();
    if (filtered)
        t->setFiltered(false);
    for (t->first(); !t->eof(); t->next()) {
        QStringList key;
        for (const QString &f : fields)
            key << t->fieldByName(f).asString().trimmed();
        chapters.insert(key.join(u'/'));
    }
    if (filtered)
        t->setFiltered(true);
    t->gotoBookmark(at);
    t->enableControls();
    return chapters;
}

// `amounts`: each amount shown, with its column and codes, to be found in the database.
ReportRows reportRows(QWidget *form, QList<Held> *amounts = nullptr)
{
    ReportRows rows;
    QSet<MemTable *> done;
    for (QTableView *g : form->findChildren<QTableView *>()) {
        auto *m = qobject_cast<MemTableModel *>(g->model());
        MemTable *t = m ? m->table() : nullptr;
        if (!t || done.contains(t))
            continue;
        done.insert(t);
        // The codes shown; every amount the table keeps, shown or not (a column the form hides is
        // stored and read all the same).
        QStringList fields, codes;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QString f = m->column(c).field;
            // The remark marker is the memory table's own, set as a report is read: no part of
            // what is stored.
            if (!amountField(t, f) && f != u"JESTU") {
                fields << f;
                codes << f;
            }
        }
        for (int i = 0; i < t->fieldCount(); ++i)
            if (amountField(t, t->fieldDef(i).name) && !t->fieldDef(i).calculated)
                fields << t->fieldDef(i).name;
        // A row's remark is stored with it, and shown again with it.
        if (t->hasField(QStringLiteral("UWAGI")) && !fields.contains(QStringLiteral("UWAGI")))
            fields << QStringLiteral("UWAGI");
        // Lp. is the row's place, numbered anew: the record is told by its other codes when it has any.
        if (codes.size() > 1)
            codes.removeAll(QStringLiteral("LP"));
        readRows(t, QStringLiteral("grid ") + (t->name().isEmpty() ? g->objectName() : t->name()), fields, codes, rows, amounts);
    }
    // The fields, by the table behind them.
    QHash<MemTable *, QStringList> linked;
    QSet<MemTable *> typedInto; // tables behind fields shown: summed by hand, the sums typed are shown
    for (FieldLink *l : form->findChildren<FieldLink *>())
        if (l->table() && !done.contains(l->table())) {
            linked[l->table()] << l->field();
            if (l->widget() && l->widget()->isVisibleTo(form))
                typedInto.insert(l->table());
        }
    for (auto it = linked.cbegin(); it != linked.cend(); ++it) {
        // A table of many records behind fields (a chapter's sums) shows one at a time: every
        // record of it is compared, by its chapter, with what the fields take (the entered sums)
        // and its remark; its amounts are followed as typed values, not looked for in the database.
        const bool many = it.key()->isFiltered() || it.key()->isMasterLinkActive() || it.key()->recordCount() != 1;
        // Summed automatically, a chapter's sums are counted anew, not typed; summed by hand, the
        // income and expenditure reports' and Rb-50's and Rb-27ZZ's are typed.
        if (many && (!typedInto.contains(it.key()) || !(qobject_cast<TfrmInpDWZq *>(form) || qobject_cast<TfrmInpRB50Zq *>(form))))
            continue;
        static const QStringList chapterCodes{"SYMBOL", "KODN", "DZIAL", "ROZDZIAL"};
        static const QStringList rowCodes{"DZIAL", "ROZDZIAL", "PAR", "PAR4", "KOD"};
        QStringList codes;
        for (const QString &code : many ? chapterCodes : rowCodes)
            if (it.key()->hasField(code) && !it.value().contains(code))
                codes << code;
        QStringList fields = it.value();
        if (many && it.key()->hasField(QStringLiteral("UWAGI")) && !fields.contains(QStringLiteral("UWAGI")))
            fields << QStringLiteral("UWAGI");
        // A chapter's sums are kept while the chapter has rows (on its sheet): the save drops the
        // sums of a chapter whose last row went to another, which Rb-50 and Rb-27ZZ keep in the
        // form until then.
        std::function<bool(MemTable &)> keep;
        if (MemTable *positions = it.key()->master(); many && positions) {
            QStringList key;
            for (const QString &code : chapterCodes)
                if (it.key()->hasField(code) && positions->hasField(code))
                    key << code;
            const QSet<QString> chapters = chaptersOf(positions, key);
            keep = [key, chapters](MemTable &sums) {
                QStringList chapter;
                for (const QString &f : key)
                    chapter << sums.fieldByName(f).asString().trimmed();
                return chapters.contains(chapter.join(u'/'));
            };
        }
        readRows(it.key(), (many ? QStringLiteral("chapter sums of ") : QStringLiteral("fields of ")) + it.key()->name(),
                 fields, codes, rows, many ? nullptr : amounts, keep);
    }
    for (QStringList &list : rows)
        list.sort();
    return rows;
}

// The fields of the tables the form shows, grids and fields: what it can show of a report.
QSet<QString> shownFields(QWidget *form)
{
    QSet<QString> names;
    auto add = [&](MemTable *t) {
        for (int i = 0; t && i < t->fieldCount(); ++i)
            names.insert(t->fieldDef(i).name.toUpper());
    };
    for (QTableView *g : form->findChildren<QTableView *>())
        if (auto *m = qobject_cast<MemTableModel *>(g->model()))
            add(m->table());
    for (FieldLink *l : form->findChildren<FieldLink *>())
        add(l->table());
    return names;
}

// What one report shows and the other does not, row by row (a few).
QStringList rowsDiffer(const ReportRows &closed, const ReportRows &reopened)
{
    QStringList differ;
    QSet<QString> keys(closed.keyBegin(), closed.keyEnd());
    for (auto it = reopened.keyBegin(); it != reopened.keyEnd(); ++it)
        keys.insert(*it);
    QStringList sorted(keys.cbegin(), keys.cend());
    sorted.sort();
    for (const QString &k : sorted)
        if (closed.value(k) != reopened.value(k) && differ.size() < 6)
            differ << QStringLiteral("%1: closed as {%2}, opened again {%3}")
                          .arg(k, closed.value(k).join(QStringLiteral("; ")), reopened.value(k).join(QStringLiteral("; ")));
    return differ;
}

bool sameCode(const QVariant &a, const QVariant &b)
{
    const QString x = a.toString().trimmed(), y = b.toString().trimmed();
    if (x == y)
        return true;
    bool okX = false, okY = false;
    const double dx = x.toDouble(&okX), dy = y.toDouble(&okY);
    return okX && okY && dx == dy;
}

class GridWalkTest : public EveryFormTest
{
protected:
    // The plan entry or the positions a kind needs; its subtype (0 for kinds without one).
    int prepare(const QString &kind, const QString &okres)
    {
        m_context.TYPWom = kind == u"RBZZ" ? QStringLiteral("Z") : QStringLiteral("G");
        if (!kind.startsWith(QLatin1String("BIL")))
            return addPlanEntry(kind, okres);
        // A small year of balance positions: two assets under a sum (the first), the third and the
        // liabilities on their own.
        addBalancePositions(okres, {"A", "A", "A", "P", "P"});
        exec(QStringLiteral("UPDATE ZqBILPOZ SET PARENT=(SELECT MIN(ID_BILPOZ) FROM ZqBILPOZ WHERE TYP='A' AND KOLEJ=100) "
                            "WHERE TYP='A' AND KOLEJ IN (200, 300) AND OKRES='%1'")
                 .arg(okres));
        if (kind == u"BILL") {
            // A group of one member whose own balance is started: the combined one sums it.
            (*m_dialogs)->enqueue(Answer::Yes);
            open(QStringLiteral("BILJ"), 0, [](QDialog &form) { form.close(); });
            constexpr int kGroup = 90001;
            addUnit(okres, kGroup, QStringLiteral("G"), QStringLiteral("G"));
            exec(QStringLiteral("INSERT INTO ZqGRUPS (ID_GRUPY,ID_Zq,ROK,OKRES,OKRES2,ID_Wom) VALUES (%1,%2,'24','%3',0,%4)")
                     .arg(kGroup)
                     .arg(kUnit)
                     .arg(okres)
                     .arg(kWom));
            setPeriod(okres, kGroup);
        }
        return 0;
    }

    // Opens the form as the main window does and runs `walk` on it once it is shown.
    bool open(const QString &kind, int subtype, const std::function<void(QDialog &)> &walk)
    {
        bool ran = false;
        QTimer starter;
        starter.setInterval(0);
        QObject::connect(&starter, &QTimer::timeout, [&] {
            auto *form = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!form || ran)
                return;
            ran = true;
            starter.stop();
            walk(*form);
            // A form the walk left open (it would not close) is hidden: the test goes on.
            if (form->isVisible())
                form->QWidget::hide();
        });
        starter.start();
        if (kind == u"D")
            OpenInpD2(false);
        else if (kind == u"W")
            OpenInpW2(false);
        else if (kind == u"RB50" || kind == u"RBZZ")
            OpenRb50ReportForm(kind, false, subtype);
        else if (kind.startsWith(QLatin1String("RB3")))
            OpenPlanReportForm(kind, false, subtype);
        else if (kind.startsWith(QLatin1String("BIL")))
            OpenBalanceReport(false, kind);
        else
            OpenDebtReportForm(kind, false, subtype);
        return ran;
    }

public:
    // Every report of the kind gone, with its rows: the next walk starts the report anew.
    void clearReport(const QString &)
    {
        const QString ids = QStringLiteral("SELECT IDSPRAW FROM ZqSPRAWAKT WHERE ID_Zq=%1").arg(m_context.ID_Zq);
        for (const QString &table : db().tables()) {
            if (table.compare(QLatin1String("ZqSPRAWAKT"), Qt::CaseInsensitive) == 0 ||
                table.compare(QLatin1String("ZqGRUPS"), Qt::CaseInsensitive) == 0)
                continue;
            if (db().record(table).indexOf(QStringLiteral("IDSPRAW")) >= 0)
                exec(QStringLiteral("DELETE FROM %1 WHERE IDSPRAW IN (%2)").arg(table, ids));
        }
        exec(QStringLiteral("DELETE FROM ZqSPRAWAKT WHERE ID_Zq=%1").arg(m_context.ID_Zq));
    }

protected:
    // The typed values found in the database: each number of a report's row that is one of them.
    QSet<qint64> storedValues(const QList<Typed> &typed)
    {
        QSet<qint64> wanted;
        // A smaller figure may stand anywhere (a code, a count): only larger amounts are looked for.
        for (const Typed &t : typed)
            if (std::abs(t.value) >= 100000)
                wanted.insert(grosze(t.value));
        QSet<qint64> found;
        for (const QString &table : db().tables()) {
            // The checks' findings quote the figures as they stood at the last check.
            if (table.compare(QLatin1String("ZqBLEDY"), Qt::CaseInsensitive) == 0)
                continue;
            QSqlQuery q(db());
            if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
                continue;
            while (q.next()) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i) {
                    // Record numbers (ID_Wom, IDSPRAW, a dictionary's PARENT) are no typed figures:
                    // one may equal a value.
                    if (r.fieldName(i).startsWith(QLatin1String("ID"), Qt::CaseInsensitive) ||
                        r.fieldName(i).compare(QLatin1String("PARENT"), Qt::CaseInsensitive) == 0)
                        continue;
                    bool ok = false;
                    const double v = r.value(i).toDouble(&ok);
                    if (ok && wanted.contains(grosze(v)))
                        found.insert(grosze(v));
                }
            }
        }
        return found;
    }

    // The ids (columns ID_... the table shares) of the rows of another table whose `field` holds `code`.
    void idsNaming(const QString &table, const QString &field, const QString &code, QHash<QString, QSet<QString>> &ids)
    {
        const QSqlRecord columns = db().record(table);
        for (const QString &other : db().tables()) {
            const QSqlRecord named = db().record(other);
            if (other == table || named.indexOf(field) < 0)
                continue;
            for (int i = 0; i < named.count(); ++i) {
                const QString id = named.fieldName(i);
                if (!id.startsWith(QLatin1String("ID_"), Qt::CaseInsensitive) || columns.indexOf(id) < 0 ||
                    id.compare(QLatin1String("ID_Wom"), Qt::CaseInsensitive) == 0 ||
                    id.compare(QLatin1String("ID_Zq"), Qt::CaseInsensitive) == 0)
                    continue;
                QSqlQuery q(db());
                if (!q.exec(QStringLiteral("SELECT %1, %2 FROM %3").arg(id, field, other)))
                    continue;
                while (q.next())
                    if (!q.value(0).isNull() && sameCode(q.value(1), code))
                        ids[id].insert(q.value(0).toString().trimmed());
            }
        }
    }
    static QString codesText(const QMap<QString, QString> &codes)
    {
        QStringList list;
        for (auto it = codes.cbegin(); it != codes.cend(); ++it)
            list << it.key() + u'=' + it.value();
        return list.join(u' ');
    }
public:
    // Where else the value is stored, with the record's codes there that differ.
    QString placesOf(double value, const QMap<QString, QString> &codes)
    {
        QStringList places;
        for (const QString &table : db().tables()) {
            QSqlQuery q(db());
            if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
                continue;
            while (q.next() && places.size() < 3) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i) {
                    bool ok = false;
                    if (r.fieldName(i).startsWith(QLatin1String("ID"), Qt::CaseInsensitive) ||
                        grosze(r.value(i).toDouble(&ok)) != grosze(value) || !ok)
                        continue;
                    QStringList differ;
                    for (auto it = codes.cbegin(); it != codes.cend(); ++it)
                        if (r.indexOf(it.key()) >= 0 && !it.value().isEmpty() && !sameCode(r.value(it.key()), it.value()))
                            differ << it.key() + u'=' + r.value(it.key()).toString();
                    places << QStringLiteral("%1.%2 %3").arg(table, r.fieldName(i), differ.join(u' '));
                }
            }
        }
        return places.isEmpty() ? QString() : QStringLiteral("; stored in ") + places.join(QStringLiteral(", "));
    }

    // Whether the value is stored in remarks (UWAGI) only, as text, and nowhere as a figure.
    bool storedOnlyAsRemark(qint64 value)
    {
        bool found = false;
        for (const QString &table : db().tables()) {
            QSqlQuery q(db());
            if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
                continue;
            while (q.next()) {
                const QSqlRecord r = q.record();
                for (int i = 0; i < r.count(); ++i) {
                    bool ok = false;
                    if (r.fieldName(i).startsWith(QLatin1String("ID"), Qt::CaseInsensitive) ||
                        grosze(r.value(i).toDouble(&ok)) != value || !ok)
                        continue;
                    if (r.fieldName(i).compare(QLatin1String("UWAGI"), Qt::CaseInsensitive) != 0)
                        return false;
                    found = true;
                }
            }
        }
        return found;
    }

    // Amounts stored in the report's rows that the report opened again does not show: in a column
    // the form does not show (nobody typed them), or in a grid's column, not among the amounts its
    // grids show there (a row dropped on reading). A row of a chapter's entered sums (STATUS 1)
    // stands behind fields.
    QStringList storedUnshown(const QSet<QString> &shown, const QList<Held> &inGrids)
    {
        QHash<QString, int> gridAmounts;
        QSet<QString> gridColumns;
        for (const Held &h : inGrids)
            if (h.where.startsWith(QLatin1String("grid"))) {
                ++gridAmounts[h.column.toUpper() + u'=' + amountText(grosze(h.value))];
                gridColumns.insert(h.column.toUpper());
            }
        QStringList wrong;
        const QString ids = QStringLiteral("SELECT IDSPRAW FROM ZqSPRAWAKT WHERE ID_Zq=%1").arg(m_context.ID_Zq);
        for (const QString &table : db().tables()) {
            const QSqlRecord columns = db().record(table);
            if (columns.indexOf(QStringLiteral("IDSPRAW")) < 0 || table.compare(QLatin1String("ZqSPRAWAKT"), Qt::CaseInsensitive) == 0 ||
                table.compare(QLatin1String("ZqBLEDY"), Qt::CaseInsensitive) == 0)
                continue;
            QSqlQuery q(db());
            if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW IN (%2)").arg(table, ids)))
                continue;
            while (q.next() && wrong.size() < 3) {
                const QSqlRecord r = q.record();
                const bool sums = r.indexOf(QStringLiteral("STATUS")) >= 0 && r.value(QStringLiteral("STATUS")).toString() == u"1";
                for (int i = 0; i < r.count(); ++i) {
                    if (r.field(i).metaType().id() != QMetaType::Double || r.value(i).isNull() || r.value(i).toDouble() == 0)
                        continue;
                    const QString column = r.fieldName(i).toUpper();
                    const QString amount = amountText(grosze(r.value(i).toDouble()));
                    if (!shown.contains(column))
                        wrong << QStringLiteral("%1 is stored in %2.%3, a column the form does not show").arg(amount, table, r.fieldName(i));
                    else if (gridColumns.contains(column) && !sums && gridAmounts.value(column + u'=' + amount) <= 0)
                        wrong << QStringLiteral("%1 is stored in %2.%3, the report opened again does not show it there")
                                     .arg(amount, table, r.fieldName(i));
                    else if (gridColumns.contains(column) && !sums)
                        --gridAmounts[column + u'=' + amount];
                }
            }
        }
        return wrong;
    }

    // Every stored sum counted anew from the stored rows, by the rule of the report, not by the
    // program's own code: an income or expenditure report's chapter sums (its sum table; summed
    // automatically, the entered sums and control number too) and a balance sheet's positions
    // with children (while "Oblicz sumy" was the last to touch them: `balanceSummed`).
    QStringList storedSumsMiscounted(const QString &kind, bool balanceSummed)
    {
        if (kind == u"D" || kind == u"W")
            return chapterSumsMiscounted(kind);
        if (kind.startsWith(QLatin1String("BIL")) && balanceSummed)
            return balanceSumsMiscounted(kind);
        return {};
    }

private:
    int lastReportId(const QString &kind)
    {
        return scalar(QStringLiteral("SELECT MAX(IDSPRAW) FROM ZqSPRAWOZD WHERE TYPSPR='%1' AND ID_Zq=%2")
                          .arg(kind)
                          .arg(m_context.ID_Zq))
            .toInt();
    }
    static qint64 controlInt(const QString &text)
    {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }

    QStringList chapterSumsMiscounted(const QString &kind)
    {
        const QStringList amounts = kind == u"D" ? QStringList{"R1", "R2", "R3", "R4", "R9", "R10", "R5", "R6", "R7", "R8"}
                                                 : QStringList{"R1", "R10", "R4", "R11", "R12", "R9"};
        const int id = lastReportId(kind);
        const QString rows = kind == u"D" ? QStringLiteral("ZqD2") : QStringLiteral("ZqW2");
        const bool autoSum =
            scalar(QStringLiteral("SELECT AUTOSUM FROM ZqSPRAWOZD WHERE IDSPRAW=%1").arg(id)).toString() == u"T";
        struct Chapter
        {
            qint64 control = 0;
            QList<qint64> sums;
        };
        QMap<QString, Chapter> counted;
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW=%2 AND STATUS='0'").arg(rows).arg(id));
        while (q.next()) {
            const QString dzial = q.value(QStringLiteral("DZIAL")).toString().trimmed();
            const QString rozdzial = q.value(QStringLiteral("ROZDZIAL")).toString().trimmed();
            Chapter &c = counted[dzial + u'/' + rozdzial];
            if (c.sums.isEmpty()) {
                c.sums.fill(0, amounts.size());
                c.control = controlInt(dzial) + controlInt(rozdzial);
            }
            c.control += controlInt(q.value(QStringLiteral("PAR")).toString().trimmed() +
                                    q.value(QStringLiteral("PAR4")).toString().trimmed());
            for (int i = 0; i < amounts.size(); ++i)
                c.sums[i] += grosze(q.value(amounts[i]).toDouble());
        }
        QStringList wrong;
        auto compare = [&](const QString &where, const QString &chapter, const QSqlRecord &r, const QString &prefix) {
            const Chapter &c = counted[chapter];
            if (controlInt(r.value(prefix + QStringLiteral("PAR")).toString()) != c.control)
                wrong << QStringLiteral("%1 of chapter %2: %3PAR=%4, its rows count %5")
                             .arg(where, chapter, prefix, r.value(prefix + QStringLiteral("PAR")).toString())
                             .arg(c.control);
            for (int i = 0; i < amounts.size(); ++i)
                if (grosze(r.value(prefix + amounts[i]).toDouble()) != c.sums[i])
                    wrong << QStringLiteral("%1 of chapter %2: %3%4=%5, its rows sum to %6")
                                 .arg(where, chapter, prefix, amounts[i], amountText(grosze(r.value(prefix + amounts[i]).toDouble())),
                                      amountText(c.sums[i]));
        };
        QSet<QString> summed, entered;
        q.exec(QStringLiteral("SELECT * FROM %1SUM WHERE IDSPRAW=%2").arg(rows).arg(id));
        while (q.next()) {
            const QString chapter = q.value(QStringLiteral("DZIAL")).toString().trimmed() + u'/' +
                                    q.value(QStringLiteral("ROZDZIAL")).toString().trimmed();
            summed.insert(chapter);
            if (!counted.contains(chapter))
                wrong << QStringLiteral("%1SUM holds a sum of chapter %2, which has no rows").arg(rows, chapter);
            else
                compare(rows + QStringLiteral("SUM"), chapter, q.record(), QStringLiteral("A"));
        }
        q.exec(QStringLiteral("SELECT * FROM %1 WHERE IDSPRAW=%2 AND STATUS='1'").arg(rows).arg(id));
        while (q.next()) {
            const QString chapter = q.value(QStringLiteral("DZIAL")).toString().trimmed() + u'/' +
                                    q.value(QStringLiteral("ROZDZIAL")).toString().trimmed();
            entered.insert(chapter);
            if (autoSum && counted.contains(chapter))
                compare(QStringLiteral("the entered sums (summed automatically)"), chapter, q.record(), QString());
        }
        if (autoSum)
            for (auto it = counted.cbegin(); it != counted.cend(); ++it)
                if (!summed.contains(it.key()) || !entered.contains(it.key()))
                    wrong << QStringLiteral("chapter %1 has rows and no stored sums").arg(it.key());
        if (wrong.size() > 6)
            wrong.erase(wrong.begin() + 6, wrong.end());
        return wrong;
    }

    QStringList balanceSumsMiscounted(const QString &kind)
    {
        const int id = lastReportId(kind);
        QHash<int, int> parentOf;
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT ID_BILPOZ, PARENT FROM ZqBILPOZ WHERE TYPSPR='BILJ'"));
        while (q.next())
            parentOf.insert(q.value(0).toInt(), q.value(1).toInt());
        QHash<int, QPair<qint64, qint64>> stored, counted;
        QSet<int> parents;
        q.exec(QStringLiteral("SELECT ID_BILPOZ, SPOCZ, SKON FROM ZqBILJ WHERE IDSPRAW=%1").arg(id));
        while (q.next())
            stored.insert(q.value(0).toInt(), {grosze(q.value(1).toDouble()), grosze(q.value(2).toDouble())});
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (const int parent = parentOf.value(it.key()); parent != 0 && stored.contains(parent)) {
                parents.insert(parent);
                counted[parent].first += it.value().first;
                counted[parent].second += it.value().second;
            }
        QStringList wrong;
        for (const int parent : parents)
            if (stored.value(parent) != counted.value(parent))
                wrong << QStringLiteral("the position %1 holds %2 and %3 (SPOCZ, SKON), its children sum to %4 and %5")
                             .arg(parent)
                             .arg(amountText(stored.value(parent).first), amountText(stored.value(parent).second),
                                  amountText(counted.value(parent).first), amountText(counted.value(parent).second));
        return wrong;
    }

protected:

    // The held values not stored where they were typed: in their column, in a row whose columns
    // of the record's codes hold those codes (a field's value: in the column named as the field,
    // where a table has one). A figure in another column or another record is no value stored.
    QStringList notStoredWhereTyped(const QList<Held> &held, const QSet<qint64> &storedAnywhere)
    {
        QStringList wrong;
        const QStringList tables = db().tables();
        for (const Held &h : held) {
            const bool field = h.codes.isEmpty() && !h.where.startsWith(QLatin1String("grid"));
            bool columnSeen = false;
            bool found = false;
            bool codesStored = false; // a row of the record's codes is stored, whatever its figures
            for (const QString &table : tables) {
                const QSqlRecord columns = db().record(table);
                if (columns.indexOf(h.column) < 0)
                    continue;
                QStringList keys;
                // A code the table does not keep (a position's name) tells the record by the key
                // of the table that names it: the ids it gives for that name.
                QHash<QString, QSet<QString>> ids;
                for (auto it = h.codes.cbegin(); it != h.codes.cend(); ++it) {
                    if (it.value().isEmpty())
                        continue;
                    if (columns.indexOf(it.key()) >= 0)
                        keys << it.key();
                    else
                        idsNaming(table, it.key(), it.value(), ids);
                }
                // A table that names none of the record's codes is not where its rows are kept.
                if (!field && keys.isEmpty() && ids.isEmpty())
                    continue;
                columnSeen = true;
                QSqlQuery q(db());
                if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table)))
                    continue;
                while (!found && q.next()) {
                    const QSqlRecord r = q.record();
                    codesStored = codesStored || (!keys.isEmpty() && std::all_of(keys.cbegin(), keys.cend(), [&](const QString &k) {
                                                      return sameCode(r.value(k), h.codes.value(k));
                                                  }));
                    // A text column (remarks) keeps the amount as typed, with its comma.
                    if (!sameAmount(amountOf(r.value(h.column).toString()), h.value))
                        continue;
                    found = std::all_of(keys.cbegin(), keys.cend(),
                                        [&](const QString &k) { return sameCode(r.value(k), h.codes.value(k)); });
                    for (auto it = ids.cbegin(); found && it != ids.cend(); ++it)
                        found = std::any_of(it.value().cbegin(), it.value().cend(),
                                            [&](const QString &id) { return sameCode(r.value(it.key()), id); });
                }
                if (found)
                    break;
            }
            if (!found && field && !columnSeen)
                found = storedAnywhere.contains(grosze(h.value));
            // A chapter's sum typed for a chapter whose rows all went (deleted, or their codes
            // changed): the sum went with its chapter.
            if (!found && h.where.endsWith(QLatin1String("(another record)")) && !h.codes.isEmpty() && !codesStored)
                found = true;
            if (!found)
                wrong << QStringLiteral("%1 held by %2 (%3) is not stored there%4")
                             .arg(amountText(grosze(h.value)))
                             .arg(h.where, codesText(h.codes), placesOf(h.value, h.codes));
        }
        return wrong;
    }
};

// One walk on a shown form.
class Walk
{
public:
    Walk(QDialog &form, const QString &kind, unsigned seed, int steps, ScriptedDialogService &dialogs)
        : m_form(&form), m_kind(kind), m_rng(seed), m_seed(seed), m_steps(steps), m_dialogs(dialogs)
    {
    }

    ~Walk()
    {
        if (m_watch) {
            std::unique_ptr<DialogService> inner = std::move(m_watch->inner);
            setDialogService(std::move(inner));
        }
    }
    // Each message's rows noted as it is shown; the service in force answers it.
    void watchMessages()
    {
        auto watch = std::make_unique<WatchedDialogs>();
        m_watch = watch.get();
        // The form gone (the report opened again after the close): no rows of the walk's.
        m_watch->where = [this] { return m_form ? rowsNow() : QList<RowAt>{}; };
        m_watchFirst = int(m_dialogs.messages().size());
        m_watch->inner = setDialogService(std::move(watch));
    }

    void run()
    {
        QApplication::setActiveWindow(m_form);
        m_form->activateWindow();
        QApplication::processEvents();
        // A window a key opened over the form (the label, a printout): noted and closed.
        QTimer closer;
        closer.setInterval(50);
        QObject::connect(&closer, &QTimer::timeout, [this] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (modal && modal != m_form) {
                note(QStringLiteral("a window opened: %1").arg(modal->windowTitle()));
                modal->reject();
            }
        });
        closer.start();
        // The approval wizard itself: the closer leaves it as Esc does.
        setApprovalWizardRunner(&RunApprovalWizard);
        g_beforeInput = [this] { keepCrashNote(); };
        watchMessages();
        seedRows();
        noteBalanceParents();
        // The walk starts in the first grid of the first sheet, as a click there does.
        if (QTableView *g = someGrid())
            clickCell(g, 0, firstEditableColumn(g));
        else
            note(QStringLiteral("no grid shown at the start"));
        baseline();
        // The CI seeds start with a fixed sequence: each command meets a value just typed.
        if (m_seed % 100 < unsigned(kCiSeeds))
            script(int(m_seed % 100));
        // PELLAR_WALK_GO_ON=1: on past the first failure (a long run looking for crashes).
        const bool goOn = envInt("PELLAR_WALK_GO_ON", 0) != 0;
        for (int i = 0; i < m_steps && (!m_failed || goOn) && m_form && m_form->isVisible(); ++i) {
            step();
            check();
            // PELLAR_WALK_TRACE=1: where the keys and the cursor are after each step;
            // PELLAR_WALK_TRACE_ROW=N: and the grid's row N, its editor and its table's state;
            // PELLAR_WALK_TRACE_KEYS=1: and where each key went; PELLAR_WALK_TRACE_FIELD=name: and
            // what the field shows.
            if (qEnvironmentVariableIsSet("PELLAR_WALK_TRACE")) {
                QWidget *f = QApplication::focusWidget();
                QWidget *pp = QApplication::activePopupWidget();
                QTableView *g = focusedGrid();
                fprintf(stderr, "TRACE step %d (%s): focus %s/%s popup %s grid %s cur %d,%d editor %d\n", i,
                        m_log.isEmpty() ? "" : qPrintable(m_log.last()),
                        f ? f->metaObject()->className() : "-", f ? qPrintable(f->objectName()) : "-",
                        pp ? pp->metaObject()->className() : "-", g ? qPrintable(g->objectName()) : "-",
                        g ? g->currentIndex().row() : -9, g ? g->currentIndex().column() : -9, g ? int(openEditor(g) != nullptr) : -1);
                if (const QString name = qEnvironmentVariable("PELLAR_WALK_TRACE_FIELD"); !name.isEmpty())
                    if (auto *le = m_form->findChild<QLineEdit *>(name))
                        fprintf(stderr, "  %s: [%s]\n", qPrintable(name), qPrintable(le->text()));
                if (g && qEnvironmentVariableIsSet("PELLAR_WALK_TRACE_ROW")) {
                    const int r = qEnvironmentVariableIntValue("PELLAR_WALK_TRACE_ROW");
                    QStringList cells;
                    for (int c = 0; c < g->model()->columnCount(); ++c)
                        cells << g->model()->index(r, c).data(Qt::EditRole).toString();
                    auto *ed = qobject_cast<QLineEdit *>(openEditor(g));
                    fprintf(stderr, "  row %d: %s (rows %d) editor [%s]\n", r, qPrintable(cells.join(u'|')), g->model()->rowCount(), ed ? qPrintable(ed->text()) : "");
                    if (auto *tt = qobject_cast<MemTable *>(tableOf(g)))
                        fprintf(stderr, "  editing %d at %d\n", int(tt->isEditing()), int(tt->recNo()));
                }
            }
        }
        // The close meets a value just typed, its cell or field not left.
        if (m_typeBeforeClose >= 0 && intoTarget(m_typeBeforeClose == 1))
            act([this] { typeValue(QApplication::focusWidget()); });
        g_beforeInput = {};
    }

    // Faults kept apart as known: the walk fails on them; PELLAR_WALK_KNOWN_FAULTS=0 notes each in
    // the steps and counts it instead (a walk of a branch that has not their mend yet).
    static bool knownFaultsFail() { return envInt("PELLAR_WALK_KNOWN_FAULTS", 1) != 0; }
    void knownFault(const QString &why)
    {
        if (knownFaultsFail()) {
            fail(why);
            return;
        }
        note(QStringLiteral("a known fault: ") + why);
        ++m_knownFaults;
    }

    int knownFaults() const { return m_knownFaults; }

    // One step of a fixed sequence, checked as a random one.
    void act(const std::function<void()> &what)
    {
        if (!m_form || !m_form->isVisible() || (m_failed && envInt("PELLAR_WALK_GO_ON", 0) == 0))
            return;
        beginStep();
        what();
        check();
    }
    // The keys put into an amount: a field bound to the report (`field`), else a grid's cell.
    bool intoTarget(bool field)
    {
        QList<QLineEdit *> fields;
        for (QLineEdit *e : m_form->findChildren<QLineEdit *>())
            if (const FieldLink *link = e->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly);
                link && link->table() && amountField(link->table(), link->field()) && e->isVisible() && e->isEnabled() &&
                !e->isReadOnly() && !e->visibleRegion().isEmpty() &&
                // The typed chapter sums: walked unless the known faults are only noted.
                (!e->objectName().startsWith(QLatin1String("EdSum")) || knownFaultsFail()))
                fields << e;
        QTableView *grid = nullptr;
        int column = -1;
        for (QTableView *g : shownGrids())
            for (int c = 0; !grid && g->model()->rowCount() > 0 && c < g->model()->columnCount(); ++c)
                if (!g->isColumnHidden(c) && amountColumn(g, c) && (g->model()->index(0, c).flags() & Qt::ItemIsEditable) &&
                    !computedRow(g, 0)) {
                    grid = g;
                    column = c;
                }
        if ((field || !grid) && !fields.isEmpty()) {
            QLineEdit *e = fields.at(int(m_seed % unsigned(fields.size())));
            act([&] {
                m_log << QStringLiteral("click field %1").arg(e->objectName());
                leaveTyped();
                clickAt(e, e->visibleRegion().boundingRect().center());
            });
            return true;
        }
        if (!grid)
            return false;
        act([&] {
            m_log << QStringLiteral("click %1 row 1 %2").arg(grid->objectName(), columnField(grid, column));
            leaveTyped();
            clickCell(grid, 0, column);
        });
        return true;
    }

    // The fixed sequence of a CI seed: a value typed, its cell or field not left, then one command
    // (a check, a printout, the approval, the label, a sheet turned, the form's own button, the
    // close); or two full rows typed on from the last row, Tab past each row's end.
    void script(int ci)
    {
        enum { Check, Print, Approve, Label, Sheet, OwnButton, Close, NewRows, Commands };
        const int command = ci % Commands;
        const bool field = (ci / Commands) % 2 == 1;
        auto toolbar = [this](const char *name) { return m_form->findChild<QAbstractButton *>(QString::fromLatin1(name)); };
        QAbstractButton *button = nullptr;
        switch (command) {
        case Check: button = toolbar("BtnWeryfikuj"); break;
        case Print: button = toolbar("btnView"); break;
        case Approve: button = toolbar("BtnZakoncz"); break;
        case Label: button = toolbar("ButtonMetka"); break;
        case OwnButton: {
            QList<QAbstractButton *> own;
            for (QAbstractButton *b : commandButtons())
                if (b != toolbar("BtnWeryfikuj") && b != toolbar("BtnZakoncz") && b != toolbar("btnView") && b != toolbar("ButtonMetka"))
                    own << b;
            // The sort and sum buttons before the navigator's.
            std::stable_partition(own.begin(), own.end(), [](QAbstractButton *b) { return !b->objectName().startsWith(QLatin1String("Nav")); });
            button = own.isEmpty() ? nullptr : own.at((ci / Commands) % own.size());
            break;
        }
        case Close: m_typeBeforeClose = field; return;
        case NewRows: typeNewRows(); return;
        default: break;
        }
        if (command != Sheet && (!button || !button->isVisible() || !button->isEnabled()))
            button = toolbar("BtnWeryfikuj");
        // Rb-50's and Rb-27ZZ's chapter sums typed by hand ("Sumuj ręcznie"), the chapter's row lit.
        if (auto *manual = m_form->findChild<QAbstractButton *>(QStringLiteral("RxSwitch1"));
            field && knownFaultsFail() && manual && manual->isVisible() && !manual->isChecked()) {
            act([&] { pressButton(manual); });
            if (QTableView *g = someGrid(); g && g->model()->rowCount() > 0)
                act([&] {
                    m_log << QStringLiteral("click %1 row 1").arg(g->objectName());
                    leaveTyped();
                    clickCell(g, 0, firstEditableColumn(g));
                });
        }
        if (!intoTarget(field))
            return;
        act([this] { typeValue(QApplication::focusWidget()); });
        act([&] {
            if (command == Sheet)
                switchSheet(true);
            else if (button)
                pressButton(button);
        });
    }

    // From the last row of a list: Down, then a row typed cell by cell, Tab past its end, and the
    // next row so, as an officer types rows from the paper.
    void typeNewRows()
    {
        QTableView *g = nullptr;
        for (QTableView *s : shownGrids())
            if (!g && grows(s) && s->model()->rowCount() > 0)
                g = s;
        if (!g)
            return;
        act([&] {
            m_log << QStringLiteral("click %1 row %2").arg(g->objectName()).arg(g->model()->rowCount());
            leaveTyped();
            clickCell(g, g->model()->rowCount() - 1, firstOpen(g, g->model()->rowCount() - 1));
        });
        act([this] { pressKey(keyNamed("Down")); });
        // Codes of the first row's chapter, another paragraph: the rows sort up, before the row
        // that was the last.
        const QStringList paragraphs = dictionary(QStringLiteral("PAR"), {}, expenditure(g, 0));
        for (int row = 0; row < 2; ++row) {
            m_codesToType.clear();
            for (const char *code : {"DZIAL", "ROZDZIAL", "KOD"})
                if (!cellText(g, 0, QString::fromLatin1(code)).isEmpty())
                    m_codesToType.insert(QString::fromLatin1(code), cellText(g, 0, QString::fromLatin1(code)));
            if (!paragraphs.isEmpty())
                m_codesToType.insert(QStringLiteral("PAR"), paragraphs.at(pick(int(paragraphs.size()))));
            m_codesToType.insert(QStringLiteral("PAR4"), QStringLiteral("0"));
            for (int cell = 0; cell < 30 && focusedGrid() == g && !m_failed; ++cell) {
                const bool end = g->currentIndex().column() == lastOpen(g, g->currentIndex().row());
                act([this] { typeValue(QApplication::focusWidget()); });
                act([this] { pressKey(keyNamed("Tab")); });
                if (end)
                    break;
            }
        }
        m_codesToType.clear();
    }

    // Stored rows in the form's grids, as if entered before: the walk meets rows of every kind.
    void seedRows()
    {
        QSet<MemTable *> done;
        for (QTableView *g : allGrids()) {
            auto *model = qobject_cast<MemTableModel *>(g->model());
            MemTable *t = model ? model->table() : nullptr;
            if (!t || done.contains(t) || t->isReadOnly())
                continue;
            done.insert(t);
            QList<QVariantList> rows;
            QStringList fields;
            // The plan reports' sections start with the rows their plan proposes.
            if (t->hasField(QStringLiteral("DZIAL")) && t->hasField(QStringLiteral("PAR"))) {
                fields = {QStringLiteral("DZIAL"), QStringLiteral("ROZDZIAL"), QStringLiteral("PAR"), QStringLiteral("PAR4")};
                if (m_kind == u"W")
                    rows = {{QStringLiteral("750"), QStringLiteral("75023"), QStringLiteral("401"), QStringLiteral("0")},
                            {QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("401"), QStringLiteral("0")},
                            {QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("430"), QStringLiteral("0")}};
                else if (g == shownGrids().value(0))
                    rows = {{QStringLiteral("750"), QStringLiteral("75023"), QStringLiteral("069"), QStringLiteral("0")},
                            {QStringLiteral("756"), QStringLiteral("75615"), QStringLiteral("031"), QStringLiteral("0")},
                            {QStringLiteral("801"), QStringLiteral("80101"), QStringLiteral("083"), QStringLiteral("0")}};
            } else if (t->hasField(QStringLiteral("LP")) && t->hasField(QStringLiteral("KZN")) && t->hasField(QStringLiteral("KZW"))) {
                fields = {QStringLiteral("LP"), QStringLiteral("KZW")};
                rows = {{1, QStringLiteral("EUR")}, {2, QStringLiteral("PLN")}, {3, QStringLiteral("USD")}};
            }
            if (rows.isEmpty())
                continue;
            try {
                if (t->isEditing())
                    t->cancel();
                for (const QVariantList &row : rows) {
                    // The blank row a new report starts with takes the first.
                    t->first();
                    if (&row == &rows.first() && !t->eof() && t->fieldByName(fields.last()).asString().isEmpty() &&
                        t->fieldByName(fields.first()).asString().isEmpty())
                        t->edit();
                    else
                        t->append();
                    for (int i = 0; i < fields.size(); ++i)
                        if (t->hasField(fields[i]))
                            t->fieldByName(fields[i]).setValue(row[i]);
                    PostWithoutBeforePost(t, false);
                }
                t->first();
            } catch (const MemTableError &e) {
                note(QStringLiteral("rows not seeded in %1: %2").arg(g->objectName(), e.message()));
                if (t->isEditing())
                    t->cancel();
            } catch (...) {
                note(QStringLiteral("rows not seeded in %1").arg(g->objectName()));
                if (t->isEditing())
                    t->cancel();
            }
        }
        QApplication::processEvents();
    }

    // The values the memory tables and the fields hold at the end, and where (what the close must
    // store, there).
    QList<Held> heldValues()
    {
        QList<Held> held;
        for (const Typed &t : m_typed) {
            bool found = false;
            // Also the grids of a report approved meanwhile: they show what it holds, editing no more.
            QSet<QObject *> tables;
            for (QTableView *g : m_form->findChildren<QTableView *>()) {
                if (!g->model() || tables.contains(tableOf(g)))
                    continue;
                const QList<QModelIndex> cells = cellsHolding(g, t.value);
                if (!cells.isEmpty())
                    tables.insert(tableOf(g));
                for (const QModelIndex &i : cells) {
                    held << Held{t.value, columnField(g, i.column()), codeMap(g, i.row()),
                                 QStringLiteral("grid %1 row %2 %3").arg(g->objectName()).arg(i.row() + 1).arg(columnField(g, i.column()))};
                    found = true;
                }
            }
            // In a cell's open editor: the close takes it into its cell.
            for (QTableView *g : m_form->findChildren<QTableView *>())
                if (QLineEdit *e = g->model() ? openEditor(g) : nullptr; e && sameAmount(amountOf(e->text()), t.value)) {
                    held << Held{t.value, columnField(g, g->currentIndex().column()), codeMap(g, g->currentIndex().row()),
                                 QStringLiteral("grid %1 row %2 %3 (its editor)").arg(g->objectName()).arg(g->currentIndex().row() + 1).arg(columnField(g, g->currentIndex().column()))};
                    found = true;
                }
            // A plan report's control number, its totals counted automatically: the close counts it
            // anew (a recount waits while a row is being entered).
            const auto *plan = qobject_cast<RbPlanFrame *>(m_form.data());
            for (QLineEdit *e : m_form->findChildren<QLineEdit *>())
                if (sameAmount(amountOf(e->text()), t.value) && !e->objectName().isEmpty() && !e->isReadOnly() &&
                    !(plan && plan->autoSum() && controlNumberField(e))) {
                    // Stored in the column the field is bound to; a control number in its row's paragraph.
                    const FieldLink *link = e->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly);
                    if (controlNumberField(e))
                        held << Held{t.value, QStringLiteral("PAR"),
                                     {{QStringLiteral("KOD"), e->objectName() == u"editH" ? QStringLiteral("H") : QStringLiteral("N")}},
                                     QStringLiteral("field %1").arg(e->objectName())};
                    else
                        held << Held{t.value, link ? link->field() : e->objectName(), {}, QStringLiteral("field %1").arg(e->objectName())};
                    found = true;
                }
            // Typed into a field that shows another record now: kept in its record. A chapter's sum
            // whose record went (its chapter's rows all gone meanwhile) went with it, though rows of
            // that chapter came back since.
            if (!found && t.field && t.fieldTable && t.fieldTable->bookmark() != t.fieldRecord && !t.gone &&
                t.fieldTable->bookmarkValid(t.fieldRecord))
                if (const FieldLink *link = t.field->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly))
                    held << Held{t.value, link->field(), t.codes, QStringLiteral("field %1 (another record)").arg(t.field->objectName())};
            // A chapter's sum the form made read-only as the lit row took another chapter, not yet
            // posted: it shows what its chapter keeps, and goes with that chapter as above.
            if (!found && t.field && !t.gone && sumOfChapterLeft(t))
                if (const FieldLink *link = t.field->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly))
                    held << Held{t.value, link->field(), t.codes,
                                 QStringLiteral("field %1 (read-only while its row takes another chapter) (another record)").arg(t.field->objectName())};
            // Posted on another sheet of a grid that shows one sheet's rows: kept there.
            if (!found && t.grid && t.grid->isVisible() && t.posted && !t.gone && t.sheet != shownSheet())
                held << Held{t.value, t.column, t.codes, QStringLiteral("grid %1 (another sheet) %2").arg(t.grid->objectName(), t.column)};
            // A row's remarks typed into the memo stay with their row when the memo shows another.
            QSet<MemTable *> remarks;
            for (QTableView *g : m_form->findChildren<QTableView *>()) {
                auto *m = qobject_cast<MemTableModel *>(g->model());
                MemTable *rows = m ? m->table() : nullptr;
                if (!rows || remarks.contains(rows) || !rows->hasField(QStringLiteral("UWAGI")))
                    continue;
                remarks.insert(rows);
                const int column = m->columnOfField(QStringLiteral("UWAGI"));
                for (int r = 0; column >= 0 && r < m->rowCount(); ++r) {
                    bool number = false;
                    if (m->index(r, column).data(Qt::EditRole).toString().trimmed().toDouble(&number) == t.value && number)
                        held << Held{t.value, QStringLiteral("UWAGI"), codeMap(g, r),
                                     QStringLiteral("remarks of grid %1 row %2").arg(g->objectName()).arg(r + 1)};
                }
            }
            // A memo keeps the lines Enter broke the digits into: a number only as a whole.
            for (QPlainTextEdit *e : m_form->findChildren<QPlainTextEdit *>()) {
                bool number = false;
                if (e->toPlainText().trimmed().toDouble(&number) == t.value && number)
                    held << Held{t.value, e->objectName(), {}, QStringLiteral("memo %1").arg(e->objectName())};
            }
        }
        return held;
    }
    // Whether the typed sum's field is read-only only because the lit row was given another chapter
    // and is not posted yet (the form's rule for its typed sums), still showing the record typed into.
    bool sumOfChapterLeft(const Typed &t) const
    {
        if (!t.field || !t.field->isReadOnly() || !t.fieldTable || t.fieldTable->isReadOnly() ||
            t.fieldTable->bookmark() != t.fieldRecord || !t.fieldTable->hasField(QStringLiteral("ROZDZIAL")) ||
            !sameAmount(amountOf(t.field->text()), t.value))
            return false;
        for (QTableView *g : m_form->findChildren<QTableView *>()) {
            auto *m = qobject_cast<MemTableModel *>(g->model());
            MemTable *rows = m ? m->table() : nullptr;
            if (rows && rows != t.fieldTable && rows->hasField(QStringLiteral("ROZDZIAL")) &&
                g->editTriggers() != QAbstractItemView::NoEditTriggers &&
                RowLeftItsDetails(*rows, *t.fieldTable, QStringLiteral("DZIAL;ROZDZIAL;SYMBOL;KODN")))
                return true;
        }
        return false;
    }
    static QSet<qint64> valuesOf(const QList<Held> &held)
    {
        QSet<qint64> values;
        for (const Held &h : held)
            values.insert(grosze(h.value));
        return values;
    }

    // "Zamknij", its questions answered as they come (the service's defaults): whether it closed.
    // A code the close refuses is corrected in the cell it lights, as an officer does. `discard`:
    // "Zamknij bez zapisywania zmian" instead, chosen with a cell or field as the walk left it.
    bool close(bool discard)
    {
        if (!m_form || !m_form->isVisible())
            return false;
        m_held = heldValues();
        if (discard) {
            m_discardChosen = true;
            return discardClose();
        }
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (closeOnce())
                return saved();
            if (!m_form || !m_form->isVisible() || !correctRefused(attempt))
                break;
            m_held = heldValues();
        }
        if (!m_form || !m_form->isVisible())
            return false;
        // A close refused for a row being entered: the row's edit cancelled, then closed again.
        m_log << QStringLiteral("Esc Esc");
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        if (!m_form || !m_form->isVisible())
            return false;
        m_held = heldValues();
        if (closeOnce())
            return saved();
        // Still refused for a row the walk left incomplete: closed without saving, nothing compared.
        m_discarded = discardClose();
        return m_discarded;
    }
    // Whether the walk ended by "Zamknij bez zapisywania zmian" (chosen, or as the way out of a close refused).
    bool discardChosen() const { return m_discardChosen; }
    bool discarded() const { return m_discarded; }
    QList<Held> held() const { return m_held; }
    // What the form held as it closed saving.
    const ReportRows &report() const { return m_report; }

private:
    bool saved()
    {
        if (m_form)
            m_report = reportRows(m_form);
        return true;
    }
    bool discardClose()
    {
        for (QAction *discard : m_form->findChildren<QAction *>(QStringLiteral("Zamknijbezzapisywaniazmian1"))) {
            m_log << QStringLiteral("Zamknij bez zapisywania zmian");
            m_dialogs.enqueue(Answer::Yes);
            // As chosen from the shown menu: showing it names the form the choice closes.
            for (QObject *w : discard->associatedObjects())
                if (auto *menu = qobject_cast<QMenu *>(w))
                    emit menu->aboutToShow();
            discard->trigger();
            QApplication::processEvents();
            if (!m_form || !m_form->isVisible())
                return true;
        }
        if (m_discardChosen)
            fail(QStringLiteral("\"Zamknij bez zapisywania zmian\" did not close the form"));
        return false;
    }

    // The close refused what the lit cell or field holds: the officer types over it what the
    // form takes (a code of the dictionary, a small amount, a whole date); tried again, the whole
    // row's codes are typed anew, fitting one another.
    bool correctRefused(int attempt)
    {
        QWidget *focus = QApplication::focusWidget();
        QTableView *g = focusedGrid();
        const QString said = m_dialogs.messages().isEmpty() ? QString() : m_dialogs.messages().last().text;
        const bool date = said.contains(QLatin1String("data"), Qt::CaseInsensitive);
        if (!g) {
            auto *field = qobject_cast<QLineEdit *>(focus);
            if (!field || field->isReadOnly())
                return false;
            m_log << QStringLiteral("correct field %1").arg(field->objectName());
            retype(date ? reportDateToType() : QStringLiteral("5"));
            return true;
        }
        const QModelIndex cell = g->currentIndex();
        if (!cell.isValid() || !(cell.flags() & Qt::ItemIsEditable))
            return false;
        const QString field = columnField(g, cell.column());
        // A row's codes refused while the cursor stands in an amount: the codes are mended.
        const bool codes = said.contains(QLatin1String("podziałk"), Qt::CaseInsensitive) ||
                           said.contains(QLatin1String("klasyfikac"), Qt::CaseInsensitive) ||
                           said.contains(QLatin1String("paragraf"), Qt::CaseInsensitive);
        if ((amountColumn(g, cell.column()) && !codes) || date) {
            m_log << QStringLiteral("correct %1 row %2 %3").arg(g->objectName()).arg(cell.row() + 1).arg(field);
            retype(date ? reportDateToType() : QStringLiteral("5"));
            return true;
        }
        QList<int> columns{cell.column()};
        if (attempt > 0 || amountColumn(g, cell.column())) {
            columns.clear();
            for (const char *code : {"DZIAL", "ROZDZIAL", "PAR", "PAR4"}) {
                auto *m = qobject_cast<MemTableModel *>(g->model());
                const int c = m ? m->columnOfField(QString::fromLatin1(code)) : -1;
                if (c >= 0 && !g->isColumnHidden(c) && (m->index(cell.row(), c).flags() & Qt::ItemIsEditable))
                    columns << c;
            }
        }
        for (const int c : columns) {
            if (c != g->currentIndex().column())
                clickCell(g, g->currentIndex().row(), c);
            // A code list dropped down over the refused code: the officer shuts it and types the code.
            QApplication::processEvents();
            if (QWidget *list = QApplication::focusWidget();
                qobject_cast<QAbstractItemView *>(list) && !qobject_cast<QTableView *>(list)) {
                m_log << QStringLiteral("Esc (the list dropped down)");
                press(Qt::Key_Escape);
            }
            const QString code = codeFor(g, g->currentIndex().row(), columnField(g, c), false);
            m_log << QStringLiteral("correct %1 row %2 %3 to %4").arg(g->objectName()).arg(g->currentIndex().row() + 1).arg(columnField(g, c), code);
            retype(code);
        }
        return true;
    }
    // A report date the form takes: of the year after the report's (past the end of any of its
    // periods, long before the latest date), the year as the report's header holds it.
    QString reportDateToType() const
    {
        int year = 0;
        for (auto *date : m_form->findChildren<DateEdit *>(QStringLiteral("EdDataS")))
            if (const FieldLink *link = date->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly);
                link && link->table() && link->table()->isActive() && !link->table()->isEmpty() &&
                link->table()->hasField(QStringLiteral("ROK"))) {
                bool ok = false;
                year = link->table()->fieldByName(QStringLiteral("ROK")).asString().trimmed().toInt(&ok);
                if (!ok)
                    year = 0;
            }
        return QDate(2000 + year + 1, 1, 15).toString(QStringLiteral("yyyy-MM-dd"));
    }
    // What the lit cell or field holds replaced by the text: a key opens the editor, Ctrl+A
    // selects what it holds, the text is typed over it.
    void retype(const QString &text)
    {
        m_balanceSummed = false;
        typeText(text.left(1));
        press(Qt::Key_A, Qt::ControlModifier);
        typeText(text);
    }

    bool closeOnce()
    {
        const int before = m_dialogs.messages().size();
        QAbstractButton *button = m_form->findChild<QAbstractButton *>(QStringLiteral("ToolbarButton971"));
        if (!button || !button->isVisible())
            button = m_form->findChild<QAbstractButton *>(QStringLiteral("BtnZamknij"));
        if (!button) {
            fail(QStringLiteral("no \"Zamknij\""));
            return false;
        }
        // A third of the walks close by the window's close box, which takes and saves as "Zamknij".
        if (m_seed % 3 == 1) {
            m_log << QStringLiteral("the close box");
            m_form->close();
        } else {
            m_log << QStringLiteral("Zamknij");
            button->click();
        }
        QApplication::processEvents();
        for (int i = before; i < m_dialogs.messages().size(); ++i)
            m_log << QStringLiteral("  message: ") + m_dialogs.messages().at(i).text;
        return !m_form || !m_form->isVisible();
    }

public:
    bool failed() const { return m_failed; }
    const QList<Typed> &typed() const { return m_typed; }
    QString replay() const
    {
        return QStringLiteral("seed %1, steps:\n  %2").arg(m_seed).arg(m_log.join(QStringLiteral("\n  ")));
    }
    void fail(const QString &why)
    {
        m_failed = true;
        m_why << why;
    }
    QStringList why() const { return m_why; }

private:
    int pick(int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(m_rng)); }

    // The visible grids of the form's current sheet.
    QList<QTableView *> shownGrids() const
    {
        QList<QTableView *> grids;
        for (QTableView *g : m_form->findChildren<QTableView *>())
            if (g->isVisible() && g->model() && g->editTriggers() != QAbstractItemView::NoEditTriggers)
                grids << g;
        return grids;
    }
    QList<QTableView *> allGrids() const
    {
        QList<QTableView *> grids;
        for (QTableView *g : m_form->findChildren<QTableView *>())
            if (g->model() && g->editTriggers() != QAbstractItemView::NoEditTriggers)
                grids << g;
        return grids;
    }
    // Which sheet each tab bar shows: a grid filtered by sheet shows that sheet's rows only.
    QString shownSheet() const
    {
        QStringList shown;
        for (QTabBar *b : m_form->findChildren<QTabBar *>())
            if (b->isVisible() && b->count() > 1)
                shown << QString::number(b->currentIndex());
        return shown.join(u'/');
    }
    QTableView *someGrid()
    {
        const QList<QTableView *> grids = shownGrids();
        return grids.isEmpty() ? nullptr : grids.at(pick(int(grids.size())));
    }
    static int firstEditableColumn(QTableView *g)
    {
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (!g->isColumnHidden(c) && g->model()->rowCount() > 0 &&
                (g->model()->index(0, c).flags() & Qt::ItemIsEditable))
                return c;
        return 0;
    }
    static QString columnField(QTableView *g, int column)
    {
        if (column < 0 || column >= g->model()->columnCount())
            return QStringLiteral("(no column)");
        if (auto *m = qobject_cast<MemTableModel *>(g->model()))
            return m->column(column).field;
        return g->model()->headerData(column, Qt::Horizontal).toString();
    }
    // A row's codes: what is in its columns that are not amounts. Lp. is left out: it is the
    // row's place, which the program numbers anew when a row is added or deleted above it.
    static QStringList codesOf(QTableView *g, int row)
    {
        QStringList codes;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (!amountColumn(g, c) && columnField(g, c) != u"LP")
                codes << g->model()->index(row, c).data(Qt::EditRole).toString();
        return codes;
    }
    // A row's columns that are not amounts, by field (Lp. included): the record a value is in.
    // `open`: with a code in the open editor, as the close takes it; else the record's own.
    static QMap<QString, QString> codeMap(QTableView *g, int row, bool open = true)
    {
        QMap<QString, QString> codes;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (!amountColumn(g, c))
                codes.insert(columnField(g, c), g->model()->index(row, c).data(Qt::EditRole).toString().trimmed());
        // A code in the open editor is the row's once taken (a close takes it).
        if (QLineEdit *e = openEditor(g); open && e && g->currentIndex().row() == row && !amountColumn(g, g->currentIndex().column()))
            codes.insert(columnField(g, g->currentIndex().column()), e->text().trimmed());
        // A plan report's control number stands in its row's paragraph and is counted anew by every
        // recount, the close's too: the row is told by its other codes.
        if (controlNumberRow(g, row))
            codes.remove(QStringLiteral("PAR"));
        // Lp. is the row's place, numbered anew: the record is told by its other codes when it has any.
        bool others = false;
        for (auto it = codes.cbegin(); it != codes.cend(); ++it)
            others = others || (it.key() != u"LP" && !it.value().isEmpty());
        if (others)
            codes.remove(QStringLiteral("LP"));
        return codes;
    }
    // Whether two rows of the grid hold the same in every column that is not an amount (Lp., the
    // row's place, aside: a doubled row has a number of its own).
    static bool sameCodes(QTableView *g, int a, int b)
    {
        QAbstractItemModel *m = g->model();
        for (int c = 0; c < m->columnCount(); ++c)
            if (!amountColumn(g, c) && columnField(g, c) != u"LP" && m->index(a, c).data(Qt::EditRole) != m->index(b, c).data(Qt::EditRole))
                return false;
        return true;
    }
    static QObject *tableOf(QTableView *g)
    {
        auto *m = g ? qobject_cast<MemTableModel *>(g->model()) : nullptr;
        return m ? static_cast<QObject *>(m->table()) : static_cast<QObject *>(g);
    }
    // The focused widget as part of a grid: a field the form places over the grid (a plan report's
    // control number over its cell) is a field of its own, not the grid's cell editor.
    static QWidget *gridPart(QWidget *focus)
    {
        auto *edit = qobject_cast<QLineEdit *>(focus);
        if (!edit || edit->objectName().isEmpty())
            return focus;
        for (QWidget *w = edit->parentWidget(); w; w = w->parentWidget())
            if (auto *g = qobject_cast<QTableView *>(w))
                return g->indexWidget(g->currentIndex()) == edit ? focus : nullptr;
        return focus;
    }
    // A plan report's control number, a field over its cell.
    static bool controlNumberField(const QWidget *field)
    {
        return field && qobject_cast<RbPlanFrame *>(field->window()) &&
               (field->objectName() == u"editH" || field->objectName() == u"editN");
    }
    // The row of a plan report's sheet whose paragraph cell holds the sheet's control number.
    static bool controlNumberRow(QTableView *g, int row)
    {
        auto *frame = qobject_cast<RbPlanFrame *>(g->window());
        if (!frame)
            return false;
        for (const char *name : {"A", "B"})
            if (const RbSheet *s = frame->member().sheet(QString::fromLatin1(name));
                s && g->objectName() == QStringLiteral("Grid") + QLatin1String(name) + u'1' &&
                row == s->controlGridRow() - 1)
                return true;
        return false;
    }
    // A row the form computes (a plan report's totals): it shows the sum of other rows, which is
    // one typed value again while that is the only term, and a recount replaces what was typed there.
    static bool computedRow(QTableView *g, int row)
    {
        auto *frame = qobject_cast<RbPlanFrame *>(g->window());
        auto *m = qobject_cast<MemTableModel *>(g->model());
        if (m && balanceParentRows().value(m).contains(row))
            return true;
        if (!frame || !m || frame->sections().isDetail(m->table()))
            return false;
        auto code = [&](const char *field) {
            const int c = m->columnOfField(QString::fromLatin1(field));
            return c >= 0 ? m->index(row, c).data(Qt::EditRole).toString() : QString();
        };
        return frame->member().isComputed(code("KOD"), code("PAR"), frame->okres());
    }
    // The grid rows of the balance positions other rows name as their parent ("Oblicz sumy" counts
    // them), by grid model: noted once as the walk starts (the positions are fixed rows), so that
    // no check moves a table's cursor under an open cell.
    static QHash<const QAbstractItemModel *, QSet<int>> &balanceParentRows()
    {
        static QHash<const QAbstractItemModel *, QSet<int>> rows;
        return rows;
    }
    void noteBalanceParents()
    {
        balanceParentRows().clear();
        for (QTableView *g : m_form->findChildren<QTableView *>()) {
            auto *m = qobject_cast<MemTableModel *>(g->model());
            MemTable *t = m ? m->table() : nullptr;
            if (!t || !t->hasField(QStringLiteral("PARENT")) || !t->hasField(QStringLiteral("ID_BILPOZ")))
                continue;
            const QHash<qint64, QPair<qint64, qint64>> parents = balanceSums(*t);
            for (int r = 0; r < m->rowCount(); ++r)
                if (parents.contains(m->recordAt(r)))
                    balanceParentRows()[m].insert(r);
        }
    }
    // Each balance position with children (by record) and the sums of its children's SPOCZ and SKON.
    static QHash<qint64, QPair<qint64, qint64>> balanceSums(MemTable &t)
    {
        QHash<qint64, QPair<qint64, qint64>> sums;
        if (!t.isActive() || t.isEditing())
            return sums;
        const MemTable::Bookmark at = t.bookmark();
        t.disableControls();
        QHash<int, qint64> recordOf;
        QList<QPair<int, QPair<qint64, qint64>>> children;
        for (t.first(); !t.eof(); t.next()) {
            recordOf.insert(t.fieldByName(QStringLiteral("ID_BILPOZ")).asInteger(), t.bookmark());
            if (const int parent = t.fieldByName(QStringLiteral("PARENT")).asInteger(); parent != 0)
                children.append({parent, {t.fieldByName(QStringLiteral("SPOCZ")).asMoney().grosze(),
                                          t.fieldByName(QStringLiteral("SKON")).asMoney().grosze()}});
        }
        for (const auto &[parent, amounts] : children)
            if (recordOf.contains(parent)) {
                QPair<qint64, qint64> &sum = sums[recordOf.value(parent)];
                sum.first += amounts.first;
                sum.second += amounts.second;
            }
        t.gotoBookmark(at);
        t.enableControls();
        return sums;
    }
    // After "Oblicz sumy": each balance position with children shows their sums.
    void checkBalanceSums(const QString &step)
    {
        for (QTableView *g : m_form->findChildren<QTableView *>()) {
            auto *m = qobject_cast<MemTableModel *>(g->model());
            MemTable *t = m ? m->table() : nullptr;
            if (!t || !t->hasField(QStringLiteral("PARENT")) || !t->hasField(QStringLiteral("ID_BILPOZ")) ||
                t->isEditing())
                continue;
            const QHash<qint64, QPair<qint64, qint64>> sums = balanceSums(*t);
            const MemTable::Bookmark at = t->bookmark();
            for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
                t->gotoBookmark(it.key());
                const QPair<qint64, qint64> shown{t->fieldByName(QStringLiteral("SPOCZ")).asMoney().grosze(),
                                                  t->fieldByName(QStringLiteral("SKON")).asMoney().grosze()};
                if (shown != it.value())
                    fail(QStringLiteral("after \"%1\" the position %2 of %3 shows %4 and %5, its children sum to %6 and %7")
                             .arg(step, t->fieldByName(QStringLiteral("Nazwa")).asString(), g->objectName(),
                                  amountText(shown.first), amountText(shown.second), amountText(it.value().first),
                                  amountText(it.value().second)));
            }
            t->gotoBookmark(at);
        }
    }
    // Whether "Oblicz sumy" was the last step to touch a balance sheet's amounts (its parents are then
    // stored as the sums of their children).
    // The balance's positions and amounts, row by row (a row being edited: its edit).
    QStringList balanceDigest() const
    {
        QStringList digest;
        for (QTableView *g : m_form->findChildren<QTableView *>()) {
            auto *m = qobject_cast<MemTableModel *>(g->model());
            if (!m || !m->table() || !m->table()->hasField(QStringLiteral("SPOCZ")))
                continue;
            for (int r = 0; r < m->rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < m->columnCount(); ++c)
                    row << m->index(r, c).data(Qt::EditRole).toString();
                digest << g->objectName() + u':' + row.join(u'|');
            }
        }
        return digest;
    }

public:
    bool balanceSummed() const { return m_balanceSummed; }

private:

    // The editable cells of the grid holding the value (a computed row's aside).
    static QList<QModelIndex> cellsHolding(QTableView *g, double value)
    {
        QList<QModelIndex> cells;
        QAbstractItemModel *m = g->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                // An amount is looked for among amounts: a code that spells the same digits (a
                // division 756 beside 000756 typed) is no copy of it.
                if ((i.flags() & Qt::ItemIsEditable) && amountColumn(g, c) &&
                    sameAmount(amountOf(i.data(Qt::EditRole).toString()), value) && !computedRow(g, r))
                    cells << i;
            }
        return cells;
    }

    void clickCell(QTableView *g, int row, int column)
    {
        const QModelIndex cell = g->model()->index(row, column);
        if (!cell.isValid())
            return;
        g->scrollTo(cell);
        const QRect rect = g->visualRect(cell);
        clickAt(g->viewport(), rect.center());
    }

    // A double-click as Qt delivers one from the window system: press, release, press, double-click,
    // release.
    void doubleClickCell(QTableView *g, int row, int column)
    {
        const QModelIndex cell = g->model()->index(row, column);
        if (!cell.isValid())
            return;
        g->scrollTo(cell);
        const QPoint at = g->visualRect(cell).center();
        QPointer<QWidget> w = g->viewport();
        if (g_beforeInput)
            g_beforeInput();
        if (shutMenu(w))
            return;
        bool first = true;
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            if (!w)
                break;
            const bool down = type != QEvent::MouseButtonRelease;
            if (type == QEvent::MouseButtonPress) {
                giveClickFocus(w, at);
                if (!w)
                    break;
            }
            QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            e.setTimestamp(mouseTime(type == QEvent::MouseButtonPress && first ? 1000 : 20));
            if (type == QEvent::MouseButtonPress)
                first = false;
            QApplication::sendEvent(w, &e);
            QApplication::processEvents();
        }
    }

    // Each grid's rows (their records; -1 a new row) and its sheet before a step, and where the
    // keys were.
    void baseline()
    {
        // The row typed on from the grid's last row: a new row there, then the record its post
        // made, while the keys stay in it. A row inserted above others (Insert) is not one, nor a
        // row of another sheet: the turn took the row typed on away (kept or dropped as answered).
        if (QTableView *g = focusedGrid(); g && g->currentIndex().isValid()) {
            if (m_rows.contains(g) && m_rows.value(g).sheet != shownSheet())
                m_typingOn = {};
            auto *m = qobject_cast<MemTableModel *>(g->model());
            const qint64 r = m ? m->recordAt(g->currentIndex().row()) : -2;
            if (r == -1)
                m_typingOn = g->currentIndex().row() == g->model()->rowCount() - 1 ? TypingOn{g, -1} : TypingOn{};
            else if (m_typingOn.grid != g || (m_typingOn.record == -1 ? m_rows.value(g).ids.contains(r) : m_typingOn.record != r))
                m_typingOn = {};
            else
                m_typingOn.record = r;
        } else {
            m_typingOn = {};
        }
        m_rows.clear();
        for (QTableView *g : allGrids()) {
            Rows r;
            auto *m = qobject_cast<MemTableModel *>(g->model());
            for (int i = 0; m && i < m->rowCount(); ++i)
                r.ids << m->recordAt(i);
            r.count = g->model()->rowCount();
            r.current = g->currentIndex().row();
            r.sheet = shownSheet();
            r.visible = g->isVisible();
            m_rows.insert(g, r);
        }
        m_before = {};
        if (QTableView *g = focusedGrid(); g && g->currentIndex().isValid()) {
            m_before.grid = g;
            m_before.row = g->currentIndex().row();
            m_before.column = g->currentIndex().column();
            auto *m = qobject_cast<MemTableModel *>(g->model());
            m_before.record = m ? m->recordAt(m_before.row) : -1;
            // Blank as the grid judges it: also one holding only what the form proposed.
            auto *own = qobject_cast<TInpGrid *>(g);
            m_before.blankNew = own ? own->blankNewRow()
                                    : m && m->table() && m->table()->state() == MemTable::State::Insert &&
                                          !m->table()->isModified();
            m_before.refused = m_refusedCell.grid == g && m_refusedCell.cell == g->currentIndex() && openEditor(g);
            if (QLineEdit *e = openEditor(g)) {
                m_before.editor = true;
                m_before.caret = e->cursorPosition();
                m_before.length = int(e->text().size());
            }
        }
    }
    // The grid the keys go to (its cell or the cell's editor), if any.
    QTableView *focusedGrid() const
    {
        for (QWidget *w = gridPart(QApplication::focusWidget()); w && w != m_form; w = w->parentWidget())
            if (auto *g = qobject_cast<QTableView *>(w))
                return g;
        return nullptr;
    }
    // The open editor of the grid's current cell, as a line of text.
    static QLineEdit *openEditor(QTableView *g)
    {
        QWidget *editor = g->indexWidget(g->currentIndex());
        if (!editor || !editor->isVisible())
            return nullptr;
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            return combo->lineEdit();
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            return line;
        return editor->findChild<QLineEdit *>();
    }
    // The row's first and last open cell, in the order shown (-1: none).
    static int firstOpen(QTableView *g, int row)
    {
        if (auto *own = qobject_cast<TInpGrid *>(g))
            return own->openColumn(g->horizontalHeader()->logicalIndex(0), 1, row);
        return -1;
    }
    static int lastOpen(QTableView *g, int row)
    {
        if (auto *own = qobject_cast<TInpGrid *>(g))
            return own->openColumn(g->horizontalHeader()->logicalIndex(g->model()->columnCount() - 1), -1, row);
        return -1;
    }
    static int nextOpen(QTableView *g, int row, int column, int step)
    {
        auto *own = qobject_cast<TInpGrid *>(g);
        const int visual = g->horizontalHeader()->visualIndex(column) + step;
        if (!own || visual < 0 || visual >= g->model()->columnCount())
            return -1;
        const int next = own->openColumn(g->horizontalHeader()->logicalIndex(visual), step, row);
        return next >= 0 && (g->horizontalHeader()->visualIndex(next) - visual) * step >= 0 ? next : -1;
    }
    // Whether the grid's rows are a list the officer adds to (not the form's own positions).
    bool grows(QTableView *g) const
    {
        if (const auto *grid = qobject_cast<const TInpGrid *>(g); grid && grid->fixedRows())
            return false;
        return newRowColumn(g) >= 0 || g->objectName() == u"GridKZ";
    }
    // The column a new row starts in, where the form's lists name one: the division of the
    // income and expenditure lists, the paragraph of the plan reports' detail rows, the kind of
    // instrument of the securities list (-1: the cursor keeps its column).
    int newRowColumn(QTableView *g) const
    {
        auto *m = qobject_cast<MemTableModel *>(g->model());
        if (!m)
            return -1;
        if (const auto *grid = qobject_cast<const TInpGrid *>(g); grid && grid->fixedRows())
            return -1;
        if (m_kind == u"D" || m_kind == u"W" || m_kind == u"RB50" || m_kind == u"RBZZ")
            return m->columnOfField(QStringLiteral("DZIAL"));
        if (m_kind.startsWith(QLatin1String("RB3")))
            return m->columnOfField(QStringLiteral("PAR"));
        if (g->objectName() == u"GridPW")
            return std::max(m->columnOfField(QStringLiteral("PI")), m->columnOfField(QStringLiteral("PRI")));
        return -1;
    }

    // What a step starts from: where the keys are, the messages so far.
    void beginStep()
    {
        m_appending = false;
        m_cancelling = false;
        m_inserting = false;
        m_typedInto = nullptr;
        m_key.clear();
        m_messagesBefore = m_dialogs.messages().size();
        m_focusWasGrid = focusedGrid() != nullptr;
        // A code list dropped down over a grid: Enter in it chooses a code, and a row it makes has
        // its paragraph then (the cursor goes on to the code after it).
        // A menu popped up (F5's currencies) is no code list: the step's key goes to the menu.
        m_menuBefore = qobject_cast<QMenu *>(QApplication::activePopupWidget()) != nullptr;
        m_listBefore = (QApplication::activePopupWidget() != nullptr && !m_menuBefore) ||
                       (focusedGrid() && listOver(focusedGrid()));
        m_fieldBefore = nullptr;
        m_command = false;
        m_scrolled = false;
        m_navCancel = false;
        if (auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget()); line && !line->isReadOnly() && !focusedGrid())
            m_fieldBefore = line;
        m_stepTable = focusedGrid() ? tableOf(focusedGrid()) : nullptr;
    }

    void pressKey(const Key &k)
    {
        m_log << QString::fromLatin1(k.name);
        m_key = QString::fromLatin1(k.name);
        // Rb-30's F5 makes the row of a table without rows before it looks the paragraph up.
        m_appending = k.appends || (k.key == Qt::Key_F5 && m_kind == u"RB30");
        m_inserting = k.key == Qt::Key_Insert;
        m_cancelling = k.key == Qt::Key_Escape;
        m_escape = k.key == Qt::Key_Escape;
        leaveTyped();
        press(k.key, k.mods, k.key == Qt::Key_Tab ? QStringLiteral("\t") : (k.key == Qt::Key_Return ? QStringLiteral("\r") : QString()));
    }
    static const Key &keyNamed(const char *name)
    {
        for (const Key &k : kKeys)
            if (std::strcmp(k.name, name) == 0)
                return k;
        return kKeys[0];
    }

    void step()
    {
        beginStep();
        const int roll = pick(100);
        QWidget *focus = QApplication::focusWidget();
        if (roll < 52) {
            pressKey(kKeys[pick(int(std::size(kKeys)))]);
        } else if (roll < 72) {
            typeValue(focus);
        } else if (roll < 88) {
            const bool twice = roll >= 84;
            QTableView *g = someGrid();
            if (!g || g->model()->rowCount() == 0) {
                clickField();
                return;
            }
            QList<int> columns;
            for (int c = 0; c < g->model()->columnCount(); ++c)
                if (!g->isColumnHidden(c))
                    columns << c;
            const int row = pick(g->model()->rowCount());
            const int column = columns.isEmpty() ? 0 : columns.at(pick(int(columns.size())));
            m_log << QStringLiteral("%1 %2 row %3 %4").arg(twice ? QStringLiteral("double-click") : QStringLiteral("click"), g->objectName()).arg(row + 1).arg(columnField(g, column));
            leaveTyped();
            // Where the click must land: the record clicked (wherever a post sorts it), the column
            // clicked when it takes keys. The row being left may be dropped or sorted: not judged.
            m_clicked = {};
            if (qobject_cast<QMenu *>(QApplication::activePopupWidget()))
                note(QStringLiteral("the press shut the menu popped up"));
            else if (row != g->currentIndex().row() && (g->model()->index(row, column).flags() & Qt::ItemIsEditable)) {
                m_clicked.grid = g;
                m_clicked.codes = codesOf(g, row);
                if (auto *m = qobject_cast<MemTableModel *>(g->model()))
                    m_clicked.record = m->recordAt(row);
                m_clicked.column = columnField(g, column);
            }
            if (twice)
                doubleClickCell(g, row, column);
            else
                clickCell(g, row, column);
        } else if (roll < 89) {
            clickHeader();
        } else if (roll < 90) {
            scroll();
        } else if (roll < 96) {
            pressButton();
        } else {
            switchSheet();
        }
    }

    // A click into a field of a sheet shown (a fixed-field form, or a sheet without a grid).
    void clickField()
    {
        QList<QLineEdit *> fields;
        for (QLineEdit *e : m_form->findChildren<QLineEdit *>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly() && !e->objectName().isEmpty() &&
                !qobject_cast<QAbstractItemView *>(e->parentWidget() ? e->parentWidget()->parentWidget() : nullptr) &&
                !qobject_cast<QComboBox *>(e->parentWidget()) && !e->visibleRegion().isEmpty())
                fields << e;
        if (fields.isEmpty()) {
            m_log << QStringLiteral("(no cell or field to click)");
            return;
        }
        QLineEdit *e = fields.at(pick(int(fields.size())));
        m_log << QStringLiteral("click field %1").arg(e->objectName());
        leaveTyped();
        clickAt(e, e->visibleRegion().boundingRect().center());
    }

    // A scroll bar's arrow clicked, its handle dragged, or the wheel turned over a grid or a sheet,
    // a cell or field open: the keys stay where they were.
    void scroll()
    {
        QList<QScrollBar *> bars;
        for (QScrollBar *b : m_form->findChildren<QScrollBar *>())
            if (b->isVisible() && b->isEnabled() && b->maximum() > b->minimum())
                bars << b;
        QList<QAbstractScrollArea *> areas;
        for (QAbstractScrollArea *a : m_form->findChildren<QAbstractScrollArea *>())
            if (a->isVisible() && a->viewport()->isVisible() && !qobject_cast<QComboBox *>(a->parentWidget()))
                areas << a;
        m_scrolled = true;
        const int how = pick(3);
        if (how < 2 && !bars.isEmpty()) {
            QScrollBar *b = bars.at(pick(int(bars.size())));
            const bool across = b->orientation() == Qt::Horizontal;
            const QString what = across ? QStringLiteral("sideways") : QStringLiteral("up and down");
            leaveTyped();
            if (how == 0) {
                // The arrow at the far end.
                const QPoint at = across ? QPoint(b->width() - 4, b->height() / 2) : QPoint(b->width() / 2, b->height() - 4);
                m_log << QStringLiteral("click the arrow of a scroll bar (%1)").arg(what);
                clickAt(b, at);
            } else {
                // The handle dragged from the start towards the middle.
                const QPoint from = across ? QPoint(20, b->height() / 2) : QPoint(b->width() / 2, 20);
                const QPoint to = across ? QPoint(b->width() / 2, b->height() / 2) : QPoint(b->width() / 2, b->height() / 2);
                m_log << QStringLiteral("drag a scroll bar (%1)").arg(what);
                if (g_beforeInput)
                    g_beforeInput();
                QPointer<QScrollBar> w = b;
                for (const auto &[type, at] : {std::pair{QEvent::MouseButtonPress, from}, std::pair{QEvent::MouseMove, to},
                                               std::pair{QEvent::MouseButtonRelease, to}}) {
                    if (w && type == QEvent::MouseButtonPress)
                        giveClickFocus(w, at);
                    if (!w)
                        break;
                    QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
                    e.setTimestamp(mouseTime(200));
                    QApplication::sendEvent(w, &e);
                    QApplication::processEvents();
                }
            }
            return;
        }
        if (areas.isEmpty()) {
            m_log << QStringLiteral("(nothing to scroll)");
            return;
        }
        QAbstractScrollArea *a = areas.at(pick(int(areas.size())));
        QWidget *v = a->viewport();
        const QPoint at = v->rect().center();
        const int delta = pick(2) ? -120 : 120;
        m_log << QStringLiteral("turn the wheel over %1 %2").arg(QString::fromLatin1(a->metaObject()->className()), a->objectName());
        leaveTyped();
        if (g_beforeInput)
            g_beforeInput();
        QWheelEvent wheel(at, v->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(v, &wheel);
        QApplication::processEvents();
    }

    // A click on a column's header while a cell may be open: the cell is taken, the keys stay.
    void clickHeader()
    {
        QTableView *g = focusedGrid();
        if (!g || !g->horizontalHeader()->isVisible()) {
            m_log << QStringLiteral("(no header)");
            return;
        }
        QList<int> columns;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (!g->isColumnHidden(c))
                columns << c;
        if (columns.isEmpty())
            return;
        const int column = columns.at(pick(int(columns.size())));
        QHeaderView *h = g->horizontalHeader();
        const int x = h->sectionViewportPosition(column) + h->sectionSize(column) / 2;
        if (x < 0 || x >= h->viewport()->width()) {
            m_log << QStringLiteral("(header of %1 not shown)").arg(columnField(g, column));
            return;
        }
        m_log << QStringLiteral("click the header of %1 %2").arg(g->objectName(), columnField(g, column));
        leaveTyped();
        clickAt(h->viewport(), QPoint(x, h->height() / 2));
    }

    // Whether the grid's column holds amounts (else codes, dates, names).
    static bool amountColumn(QTableView *g, int column)
    {
        auto *m = qobject_cast<MemTableModel *>(g->model());
        if (!m || !m->table())
            return true;
        const int i = m->table()->fieldIndex(m->column(column).field);
        return i >= 0 && (m->table()->fieldDef(i).type == FieldType::Money || m->table()->fieldDef(i).type == FieldType::Float);
    }
    // A code an officer types into the column: one of the period's dictionaries, fitting the
    // row's other codes (a chapter of its division); now and then (`refusable`) one they lack.
    QString codeFor(QTableView *g, int row, const QString &field, bool refusable = true)
    {
        static const QHash<QString, QString> unknown{{QStringLiteral("DZIAL"), QStringLiteral("999")},
                                                     {QStringLiteral("ROZDZIAL"), QStringLiteral("99999")},
                                                     {QStringLiteral("PAR"), QStringLiteral("999")}};
        if (refusable && unknown.contains(field) && pick(12) == 0) {
            note(QStringLiteral("a code the dictionary lacks"));
            return unknown.value(field);
        }
        const QString division = cellText(g, row, QStringLiteral("DZIAL"));
        const QString chapter = cellText(g, row, QStringLiteral("ROZDZIAL"));
        QStringList list;
        if (field == u"DZIAL" && chapter.size() == 5 && pick(4) != 0)
            return chapter.left(3);
        if (field == u"ROZDZIAL") {
            QString of = division;
            if (of.isEmpty() || !dictionary(QStringLiteral("DZIAL")).contains(of))
                of = dictionary(QStringLiteral("DZIAL")).value(pick(int(dictionary(QStringLiteral("DZIAL")).size())));
            list = dictionary(field, of);
        } else {
            list = dictionary(field, {}, expenditure(g, row));
        }
        if (list.isEmpty())
            list = QStringList{QStringLiteral("1"), QStringLiteral("5")};
        return list.at(pick(int(list.size())));
    }
    static QString cellText(QTableView *g, int row, const QString &field)
    {
        auto *m = qobject_cast<MemTableModel *>(g->model());
        const int c = m ? m->columnOfField(field) : -1;
        return c >= 0 ? m->index(row, c).data(Qt::EditRole).toString().trimmed() : QString();
    }
    // Whether the row's paragraphs are expenditure ones.
    bool expenditure(QTableView *g, int row) const
    {
        if (m_kind == u"W")
            return true;
        if (m_kind == u"D")
            return false;
        if (cellText(g, row, QStringLiteral("KOD")) == u"M")
            return true;
        return g->objectName().startsWith(QLatin1String("GridB"));
    }
    // The codes of the period's dictionary of the field, from the report's store (its cursor put
    // back): read once per walk.
    QStringList dictionary(const QString &field, const QString &division = {}, bool expenditure = false)
    {
        const QString key = field + u'/' + division + (expenditure ? u'W' : u'D');
        if (auto it = m_dictionaries.constFind(key); it != m_dictionaries.cend())
            return *it;
        QStringList codes;
        if (TdtmSprawZq *s = CurrentReportStore()) {
            MemTable *t = nullptr;
            if (field == u"DZIAL") {
                if (!s->rxqrS_Dzial().isActive())
                    s->OpenDivisions();
                t = &s->rxqrS_Dzial();
            } else if (field == u"ROZDZIAL") {
                s->OpenChaptersForDivision(division);
                t = &s->rxqrS_Rozdz();
            } else if (field == u"PAR") {
                MemTable &p = expenditure ? s->rxqrS_ParW() : s->rxqrS_ParD();
                if (!p.isActive())
                    expenditure ? s->OpenExpenditureParagraphs({}) : s->OpenIncomeParagraphs({});
                t = &p;
            } else if (field == u"PAR4") {
                MemTable &p = expenditure ? s->rxqrS_ParW4() : s->rxqrS_ParD4();
                if (!p.isActive())
                    expenditure ? s->OpenExpenditureParagraphDigits() : s->OpenIncomeParagraphDigits();
                t = &p;
            }
            if (t && t->isActive() && t->hasField(field) && !t->isEmpty()) {
                const MemTable::Bookmark at = t->bookmark();
                for (t->first(); !t->eof(); t->next())
                    if (!t->fieldByName(field).asString().trimmed().isEmpty())
                        codes << t->fieldByName(field).asString().trimmed();
                t->gotoBookmark(at);
            }
        }
        m_dictionaries.insert(key, codes);
        return codes;
    }

    // Whether the typed value is still in the open editor of its grid's lit cell, in its column.
    static bool heldOpen(const Typed &t)
    {
        QTableView *g = t.grid;
        if (!g || !g->currentIndex().isValid() || columnField(g, g->currentIndex().column()) != t.column)
            return false;
        QWidget *editor = g->indexWidget(g->currentIndex());
        return editor && editor->isVisible() && editor == QApplication::focusWidget() &&
               sameAmount(amountOf(shownText(editor)), t.value);
    }

    // What the focused editor or field shows: the value a left cell or field must hold.
    static QString shownText(QWidget *focus)
    {
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            return edit->text();
        if (auto *combo = qobject_cast<QComboBox *>(focus); combo && combo->isEditable())
            return combo->currentText();
        return {};
    }

    // A value of its own typed into whatever has the focus (a code into a code column).
    void typeValue(QWidget *focus)
    {
        m_balanceSummed = false;
        // The rows the keys type into: a grid's, or those of the row a field shows (a plan report's
        // remark is its grid's row's). Typed into an empty grid or its remark, they start a row.
        for (QWidget *w = gridPart(focus); w && w != m_form && !m_typedInto; w = w->parentWidget())
            if (auto *g = qobject_cast<QTableView *>(w))
                m_typedInto = tableOf(g);
        if (!m_typedInto && focus)
            if (const auto *link = focus->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly))
                m_typedInto = link->table();
        // As an officer writes amounts: whole złote, with grosze after a comma, a few złote, or
        // less than nothing.
        const int how = pick(10);
        double value = 1000000 + 1013.0 * m_typed.size() + pick(1000);
        if (how >= 5 && how < 7)
            value += double(1 + pick(99)) / 100;
        else if (how == 7)
            value = double(1 + pick(9999)) / 100;
        else if (how == 8)
            value = -value - double(pick(2) * (1 + pick(99))) / 100;
        // Each value its own: the list shrinks when values are typed over, so one may come again.
        auto taken = [this](double v) {
            for (const Typed &o : m_typed)
                if (sameAmount(o.value, v))
                    return true;
            for (QTableView *g : allGrids())
                if (!cellsHolding(g, v).isEmpty())
                    return true;
            return false;
        };
        while (taken(value))
            value += value < 0 ? -1 : 1;
        QString text = QString::number(value, 'f', grosze(value) % 100 ? 2 : 0).replace(u'.', u',');
        // Mended as typed: the last key taken back by Backspace, or the first by Home and Delete.
        const int mend = text.size() >= 5 ? pick(12) : 99;
        // A menu popped up (F5's currencies) holds the keys: no value of the report's.
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            m_log << QStringLiteral("type %1 into the menu %2").arg(text, menu->objectName());
            typeText(text);
            return;
        }
        for (QWidget *w = gridPart(focus); w && w != m_form; w = w->parentWidget())
            if (auto *g = qobject_cast<QTableView *>(w)) {
                if (g->currentIndex().isValid() && !amountColumn(g, g->currentIndex().column())) {
                    const QString field = columnField(g, g->currentIndex().column());
                    text = m_codesToType.contains(field) ? m_codesToType.value(field)
                                                         : codeFor(g, g->currentIndex().row(), field);
                    m_log << QStringLiteral("type code %1 into %2 row %3 %4")
                                 .arg(text, g->objectName())
                                 .arg(g->currentIndex().row() + 1)
                                 .arg(columnField(g, g->currentIndex().column()));
                    typeText(text);
                    return;
                }
                break;
            }
        // Typed on straight after another value: one value, the two together.
        if (!m_typed.isEmpty() && !m_typed.last().left)
            m_typed.removeLast();
        Typed t;
        t.value = value;
        t.text = text;
        t.messages = m_dialogs.messages().size();
        QTableView *grid = nullptr;
        for (QWidget *w = gridPart(focus); w && w != m_form; w = w->parentWidget())
            if (auto *g = qobject_cast<QTableView *>(w)) {
                grid = g;
                break;
            }
        if (grid && grid->editTriggers() == QAbstractItemView::NoEditTriggers) {
            // A grid that only shows (a member's sheet): the keys are no value of the report's.
            m_log << QStringLiteral("type %1 into %2, which takes no typing").arg(text, grid->objectName());
            typeText(text);
            return;
        }
        if (grid && !grid->currentIndex().isValid()) {
            // No cell is lit (said by the check of the step before): nothing to follow.
            m_log << QStringLiteral("type %1 into %2, no cell lit").arg(text, grid->objectName());
            // A code list dropped over the empty grid (F5) takes the digits as its own search.
            const bool empty = grid->model()->rowCount() == 0 && !QApplication::activePopupWidget() && !listOver(grid);
            const int said = int(m_dialogs.messages().size());
            typeText(text);
            // A plan report's detail grid of no rows: the first key starts a row (in its paragraph
            // column), or a message says why not; the keys are not lost without a word. (The other
            // lists start a row by Insert or Down.)
            if (empty && grid->model()->rowCount() == 0 && m_dialogs.messages().size() == said &&
                m_kind.startsWith(QLatin1String("RB3")) && newRowColumn(grid) >= 0 && focusedGrid() == grid)
                fail(QStringLiteral("%1 typed into the empty %2 is lost without a word").arg(text, grid->objectName()));
            return;
        }
        if (grid && (grid->editTriggers() == QAbstractItemView::NoEditTriggers ||
                     !(grid->currentIndex().flags() & Qt::ItemIsEditable))) {
            // A sheet only looked at (Rb-31 C and F outside the year's end): the keys edit nothing.
            m_log << QStringLiteral("type %1 into %2, which edits nothing").arg(text, grid->objectName());
            typeText(text);
            return;
        }
        if (grid && computedRow(grid, grid->currentIndex().row())) {
            // A total the form counts: a recount replaces it, nothing to follow.
            m_log << QStringLiteral("type %1 into %2 row %3 %4 (a computed row)")
                         .arg(text, grid->objectName())
                         .arg(grid->currentIndex().row() + 1)
                         .arg(columnField(grid, grid->currentIndex().column()));
            typeText(text);
            return;
        }
        if (grid) {
            t.grid = grid;
            t.table = tableOf(grid);
            if (auto *m = qobject_cast<MemTableModel *>(grid->model()))
                t.record = m->recordAt(grid->currentIndex().row());
            t.column = columnField(grid, grid->currentIndex().column());
            t.sheet = shownSheet();
            // Typed over a value typed before into the same cell: that one is replaced, not lost.
            // (One typed alike elsewhere is not.)
            const QModelIndex over = grid->currentIndex();
            QList<qsizetype> replaced;
            for (qsizetype k = 0; k < m_typed.size(); ++k)
                if (const Typed &o = m_typed.at(k); o.grid == grid && !o.field && ownCells(o, grid).contains(over))
                    replaced.prepend(k);
            for (const qsizetype k : replaced) {
                const Typed &o = m_typed.at(k);
                const bool twin = std::any_of(m_typed.cbegin(), m_typed.cend(), [&](const Typed &other) {
                    return &other != &o && !other.gone && !other.replaced && sameAmount(other.value, o.value);
                });
                if (twin)
                    m_typed[k].replaced = true;
                else
                    m_typed.removeAt(k);
            }
            m_log << QStringLiteral("type %1 into %2 row %3 %4")
                         .arg(text, grid->objectName())
                         .arg(grid->currentIndex().row() + 1)
                         .arg(t.column);
        } else if (auto *edit = qobject_cast<QLineEdit *>(focus); edit && edit->isReadOnly()) {
            // A line that only shows (the status line): the keys are no value.
            m_log << QStringLiteral("type %1 into %2, which takes no typing").arg(text, edit->objectName());
            typeText(text);
            return;
        } else if (auto *edit = qobject_cast<QLineEdit *>(focus)) {
            t.field = edit;
            // Typed again into the field: what it held before is typed over or on.
            m_typed.erase(std::remove_if(m_typed.begin(), m_typed.end(), [&](const Typed &o) { return o.field == edit; }),
                          m_typed.end());
            if (const FieldLink *link = edit->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly); link && link->table()) {
                t.fieldTable = link->table();
                t.fieldRecord = link->table()->bookmark();
                // A chapter's sums: the chapter they belong to, by its codes.
                if (link->table()->hasField(QStringLiteral("ROZDZIAL")) && !link->table()->isEmpty())
                    for (const char *f : {"DZIAL", "ROZDZIAL", "SYMBOL", "KODN"})
                        if (const QString k = QString::fromLatin1(f); link->table()->hasField(k))
                            t.codes.insert(k, link->table()->fieldByName(k).asString().trimmed());
            }
            m_log << QStringLiteral("type %1 into field %2").arg(text, edit->objectName());
        } else {
            t.remark = qobject_cast<QPlainTextEdit *>(focus) != nullptr;
            m_log << QStringLiteral("type %1 into %2").arg(text, focus ? QString::fromLatin1(focus->metaObject()->className())
                                                                      : QStringLiteral("nothing"));
        }
        const bool paste = m_paste && pick(8) == 0;
        if (paste) {
            // Copied from a spreadsheet: the cell's text ends in a line break. A key opens the
            // cell's editor, Ctrl+A selects what it holds.
            m_log << QStringLiteral("  (pasted, with a line break)");
            QApplication::clipboard()->setText(text + u'\n');
            typeText(text.left(1));
            press(Qt::Key_A, Qt::ControlModifier);
            // What the error line said before is no word on this paste.
            QLineEdit *said = m_form->findChild<QLineEdit *>(QStringLiteral("EdBl"));
            if (said)
                said->clear();
            const qsizetype messages = m_dialogs.messages().size();
            press(Qt::Key_V, Qt::ControlModifier);
            const auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            const bool amount = edit && qobject_cast<const AmountValidator *>(edit->validator());
            const QString pasted = shownText(QApplication::focusWidget());
            if (amount && pasted != text && !sameAmount(amountOf(pasted), t.value)) {
                // Refused: only what the edit refuses typed whole (grosze in a whole-złoty edit),
                // and said; the keys left are no value.
                note(QStringLiteral("the paste was refused, the edit shows \"%1\"").arg(pasted));
                QString whole = text;
                int pos = int(whole.size());
                if (edit->validator()->validate(whole, pos) != QValidator::Invalid)
                    fail(QStringLiteral("%1 pasted is refused, though typed it is taken").arg(text));
                else if ((!said || said->text().isEmpty()) && m_dialogs.messages().size() == messages)
                    fail(QStringLiteral("%1 pasted is refused without a word").arg(text));
                return;
            }
        } else {
            typeText(text);
        }
        if (mend == 0) {
            m_log << QStringLiteral("Backspace");
            press(Qt::Key_Backspace);
        } else if (mend == 1) {
            m_log << QStringLiteral("Home, Delete");
            press(Qt::Key_Home);
            press(Qt::Key_Delete);
        }
        // Typed on after what the editor held, or cut by it: what it shows is what must be kept.
        QString shown = shownText(QApplication::focusWidget());
        // The mend closed the editor (Home before its first character leaves for the row's first
        // cell): the cell holds what was taken.
        if (auto *m = t.grid ? qobject_cast<MemTableModel *>(t.grid->model()) : nullptr;
            m && !qobject_cast<QLineEdit *>(QApplication::focusWidget()) && t.record >= 0) {
            const int row = m->rowOfRecord(t.record);
            for (int c = 0; row >= 0 && c < m->columnCount(); ++c)
                if (columnField(t.grid, c) == t.column)
                    shown = m->index(row, c).data(Qt::EditRole).toString();
        }
        t.shown = shown;
        if (t.field)
            note(QStringLiteral("the field shows \"%1\"").arg(shown));
        const double held = amountOf(shown);
        QString digits = shown;
        digits.remove(groupSpaces());
        // Keys of the value that Backspace, Delete and a sign the editor refused leave: all but its
        // first and last (three alone would find "007" of 1007970 in the 1007615 held before).
        const QString unsigned_ = QString(text).remove(u'-');
        const QString probe = unsigned_.size() >= 5 ? unsigned_.mid(1, unsigned_.size() - 2) : unsigned_.left(3);
        if (shown.trimmed().isEmpty() ? qobject_cast<QLineEdit *>(QApplication::focusWidget()) != nullptr
                                      : !digits.contains(probe)) {
            // The editor took none of the keys (typed after ",00", or before a minus, say), or the
            // mend emptied it: there is no value to follow.
            note(QStringLiteral("the keys were not taken"));
            return;
        }
        // Keys typed on into a text field may pass what a number tells apart (the field keeps
        // the text whole): not followed.
        if (std::abs(held) >= 9007199254740992.0) {
            note(QStringLiteral("past the figures the walk follows"));
            return;
        }
        // Typed on into an amount it held, the keys make no amount of at most two decimals
        // ("10,0-15,04", "12,345"): the editor keeps them whole and refuses them aloud when left,
        // which the tests of typed amounts follow; the walk does not.
        if (const auto *edit = qobject_cast<const QLineEdit *>(QApplication::focusWidget());
            edit && qobject_cast<const AmountValidator *>(edit->validator()) && !shown.trimmed().isEmpty()) {
            const qsizetype comma = digits.indexOf(u',');
            if (std::isnan(held) || (comma >= 0 && digits.size() - comma - 1 > 2)) {
                note(QStringLiteral("the editor shows \"%1\", no amount it takes").arg(shown));
                // Nor the value the editor held before the keys typed on into it.
                m_typed.erase(std::remove_if(m_typed.begin(), m_typed.end(),
                                             [&](const Typed &o) {
                                                 return t.grid && o.grid == t.grid && !o.field &&
                                                        o.column == t.column && o.record == t.record;
                                             }),
                              m_typed.end());
                return;
            }
        }
        // Mended down to zero ("1000000", Home, Delete): the amount of every empty cell, not told
        // apart from them, so not followed.
        if (!std::isnan(held) && sameAmount(held, 0)) {
            note(QStringLiteral("the editor shows %1, zero, as every empty cell").arg(shown));
            return;
        }
        if (!std::isnan(held) && !sameAmount(held, t.value)) {
            note(QStringLiteral("the editor shows %1").arg(shown));
            t.value = held;
            t.text = shown;
        }
        // A value another typed value already holds in a field is not told apart: not followed.
        // In a grid (a minus or a first digit mended away leaves an amount typed before) each is
        // followed in its own cell.
        for (const Typed &other : m_typed)
            if (sameAmount(other.value, t.value) && (!t.grid || other.field || !other.grid))
                return;
        m_typed << t;
    }

    // The value being typed is left by the step that follows.
    void leaveTyped()
    {
        for (Typed &t : m_typed)
            t.left = true;
    }

    // The form's buttons a walk presses: its own (sort, sums, the navigator) and the toolbar's
    // commands.
    QList<QAbstractButton *> commandButtons() const
    {
        QList<QAbstractButton *> buttons;
        for (QAbstractButton *b : m_form->findChildren<QAbstractButton *>()) {
            if (!b->isVisible() || !b->isEnabled())
                continue;
            const QString name = b->objectName();
            const QString text = b->text();
            if (name == u"NavInsert" || name == u"NavPost" || name == u"NavCancel" || name == u"NavEdit" ||
                text == u"Σ" || text == u"DRP" || text == u"PDR" || text.startsWith(QLatin1String("Sortuj")) ||
                name == u"btnSumy" || text.startsWith(QLatin1String("Przelicz")))
                buttons << b;
            // The toolbar's commands, a cell or field open: each takes it first. A window they
            // open (the approval wizard, the printout, the label) is left by Esc.
            else if (name == u"BtnWeryfikuj" || name == u"BtnZakoncz" || name == u"btnView" || name == u"ButtonMetka")
                buttons << b;
        }
        return buttons;
    }
    void pressButton(QAbstractButton *chosen = nullptr)
    {
        const QList<QAbstractButton *> buttons = commandButtons();
        if (buttons.isEmpty() && !chosen) {
            m_log << QStringLiteral("(no button)");
            return;
        }
        QAbstractButton *b = chosen ? chosen : buttons.at(pick(int(buttons.size())));
        const QString name = b->objectName();
        m_log << QStringLiteral("button %1 \"%2\"").arg(b->objectName(), b->text());
        // A press outside a list dropped down closes the list and goes no further, as on a screen.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            note(QStringLiteral("the press closed the list dropped down"));
            leaveTyped();
            popup->close();
            QApplication::processEvents();
            return;
        }
        m_appending = b->objectName() == u"NavInsert";
        m_inserting = m_appending;
        m_cancelling = b->objectName() == u"NavCancel";
        m_navCancel = m_cancelling;
        m_sums = b->text() == u"Σ" || b->objectName() == u"btnSumy";
        leaveTyped();
        const qsizetype said = m_dialogs.messages().size();
        clickAt(b, b->rect().center());
        if (name == u"btnSumy" && m_kind.startsWith(QLatin1String("BIL")) && m_form && m_dialogs.messages().size() == said) {
            checkBalanceSums(QStringLiteral("button btnSumy"));
            m_balanceSummed = true;
            m_balanceDigest = balanceDigest();
        }
        // Weryfikacja, Zatwierdź and Drukuj save what the form holds first: a close without
        // saving after them keeps it.
        if (name == u"BtnWeryfikuj" || name == u"BtnZakoncz" || name == u"btnView")
            for (Typed &t : m_typed)
                t.saved = true;
        m_command = name == u"BtnWeryfikuj" || name == u"BtnZakoncz" || name == u"btnView" || name == u"ButtonMetka";
    }

    // `next`: the sheet after the one shown, as a fixed step turns it.
    void switchSheet(bool next = false)
    {
        QList<QTabBar *> bars;
        for (QTabBar *b : m_form->findChildren<QTabBar *>())
            if (b->isVisible() && b->count() > 1)
                bars << b;
        if (bars.isEmpty()) {
            m_log << QStringLiteral("(no sheet)");
            return;
        }
        QTabBar *bar = next ? bars.first() : bars.at(pick(int(bars.size())));
        const int tab = next ? (bar->currentIndex() + 1) % bar->count() : pick(bar->count());
        m_log << QStringLiteral("sheet \"%1\"").arg(bar->tabText(tab));
        // A grid that shows the rows of the sheet chosen: its rows are another sheet's, none appended.
        m_sums = true;
        leaveTyped();
        clickAt(bar, bar->tabRect(tab).center());
        // An officer clicks into the sheet's grid to type on.
        if (QTableView *g = someGrid(); g && g->model()->rowCount() > 0) {
            m_log << QStringLiteral("click %1 row 1").arg(g->objectName());
            clickCell(g, 0, firstEditableColumn(g));
        }
    }

    void note(const QString &text) { m_log << QStringLiteral("  (") + text + u')'; }

    void check()
    {
        const QString step = m_log.isEmpty() ? QString() : m_log.last();
        for (int i = m_messagesBefore; i < m_dialogs.messages().size(); ++i)
            m_log << QStringLiteral("  message: ") + m_dialogs.messages().at(i).text;
        if (!m_form || !m_form->isVisible()) {
            fail(QStringLiteral("the form closed at \"%1\"").arg(step));
            return;
        }
        // A window closed over the form leaves none active on the offscreen platform; a window
        // system gives the keys back to the form.
        if (!QApplication::activeWindow() && QApplication::activeModalWidget() == m_form) {
            QApplication::setActiveWindow(m_form);
            QApplication::processEvents();
        }
        checkFocus(step);
        checkEnterChain(step);
        checkMove(step);
        // Up ends the typing on from the last row, also where the row it posted sorted first and
        // the cursor stays on it.
        if (m_key == u"Up")
            m_typingOn = {};
        checkClick(step);
        checkRows(step);
        checkTyped(step);
        // A message with an editor left open: that cell was refused and keeps the cursor.
        if (QTableView *g = focusedGrid(); g && openEditor(g) && m_dialogs.messages().size() > m_messagesBefore)
            m_refusedCell = {g, g->currentIndex()};
        else if (!g || !openEditor(g) || m_refusedCell.grid != g || m_refusedCell.cell != g->currentIndex())
            m_refusedCell = {};
        // Any other change of the amounts since "Oblicz sumy" (a key, a deletion) leaves sums to count.
        if (m_balanceSummed && balanceDigest() != m_balanceDigest)
            m_balanceSummed = false;
        baseline();
        m_sums = false;
        m_escape = false;
    }

    // A key in a field goes on to the next field along the form's chain (or stays, the key used
    // up): never to a caption, a button or nothing, where the digits typed next are lost.
    void checkEnterChain(const QString &step)
    {
        // A toolbar command leaves the keys in the field they were in.
        if (m_command && m_fieldBefore && m_dialogs.messages().size() == m_messagesBefore &&
            QApplication::focusWidget() != m_fieldBefore && m_fieldBefore->isVisible() && !QApplication::activePopupWidget()) {
            QWidget *focus = QApplication::focusWidget();
            fail(QStringLiteral("after \"%1\" the keys went from field %2 to %3 %4")
                     .arg(step, m_fieldBefore->objectName(),
                          focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing"),
                          focus ? focus->objectName() : QString()));
            return;
        }
        if (m_key.isEmpty() || !m_fieldBefore || m_dialogs.messages().size() > m_messagesBefore)
            return;
        QWidget *focus = QApplication::focusWidget();
        if (QApplication::activePopupWidget())
            return;
        // Keys that move within a field's text keep it.
        if ((m_key == u"Home" || m_key == u"End" || m_key == u"Left" || m_key == u"Right") && focus != m_fieldBefore &&
            m_fieldBefore->isVisible()) {
            fail(QStringLiteral("\"%1\" in field %2 gave the keys to %3 %4; it moves within the field")
                     .arg(step, m_fieldBefore->objectName(),
                          focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing"),
                          focus ? focus->objectName() : QString()));
            return;
        }
        auto *line = qobject_cast<QLineEdit *>(focus);
        if ((line && !line->isReadOnly()) || focusedGrid() || qobject_cast<QComboBox *>(focus) ||
            qobject_cast<QPlainTextEdit *>(focus))
            return;
        // Tab goes along the form's focus chain, which holds its buttons and sheet tabs too (as
        // on any desktop form): only into no widget of the form, or one Tab does not stop at.
        if ((m_key == u"Tab" || m_key == u"Shift+Tab") && focus && m_form->isAncestorOf(focus) &&
            (focus->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
            return;
        fail(QStringLiteral("\"%1\" in field %2 gave the keys to %3 %4, which takes no typing")
                 .arg(step, m_fieldBefore ? m_fieldBefore->objectName() : QString(),
                      focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("nothing"),
                      focus ? focus->objectName() : QString()));
    }

    // The keys go to the lit cell.
    void checkFocus(const QString &step)
    {
        QWidget *focus = QApplication::focusWidget();
        // A menu popped up (F5's currencies) holds the keys till it is shut: judged then.
        if (qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            return;
        // An open list of a cell's editor: the keys go to that editor.
        if (QWidget *popup = QApplication::activePopupWidget())
            for (QWidget *w = popup; w; w = w->parentWidget())
                if (auto *combo = qobject_cast<QComboBox *>(w)) {
                    focus = combo;
                    break;
                }
        if (!focus || (focus != m_form && !m_form->isAncestorOf(focus))) {
            fail(QStringLiteral("after \"%1\" the keys go to no field of the form (%2)")
                     .arg(step, focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("none")));
            return;
        }
        QTableView *grid = nullptr;
        for (QWidget *w = gridPart(focus); w && w != m_form; w = w->parentWidget())
            if (auto *g = qobject_cast<QTableView *>(w)) {
                grid = g;
                break;
            }
        if (!grid) {
            // A field of a fixed-field sheet, a list or a button the step focused: the keys go there.
            if (qobject_cast<QAbstractButton *>(focus) && m_focusWasGrid)
                fail(QStringLiteral("after \"%1\" the keys go to the button %2").arg(step, focus->objectName()));
            else if (m_focusWasGrid && !declaredLeave(step, focus) &&
                     step != QStringLiteral("click field %1").arg(focus->objectName()))
                fail(QStringLiteral("after \"%1\" the keys left the grid for %2 %3, along no chain the form declares")
                         .arg(step, QString::fromLatin1(focus->metaObject()->className()), focus->objectName()));
            return;
        }
        // From one grid to another by a key: only along the form's chain.
        if (m_before.grid && grid != m_before.grid && !m_key.isEmpty() && !declaredLeave(step, grid))
            fail(QStringLiteral("after \"%1\" the keys went from %2 to %3, along no chain the form declares")
                     .arg(step, m_before.grid->objectName(), grid->objectName()));
        const QModelIndex current = grid->currentIndex();
        if (grid->model()->rowCount() == 0)
            return;
        if (!current.isValid()) {
            fail(QStringLiteral("after \"%1\" no cell of %2 is lit, the keys go to it").arg(step, grid->objectName()));
            return;
        }
        // Scrolled by hand, the view may show other cells than the current one.
        if (!m_scrolled && (grid->isColumnHidden(current.column()) ||
                            !grid->visualRect(current).intersects(grid->viewport()->rect()))) {
            fail(QStringLiteral("after \"%1\" the current cell of %2 (row %3, %4) is not shown")
                     .arg(step, grid->objectName())
                     .arg(current.row() + 1)
                     .arg(columnField(grid, current.column())));
            return;
        }
        if (focus != grid && focus != grid->viewport()) {
            // An editor: of the current cell.
            const QPoint centre = grid->viewport()->mapFromGlobal(focus->mapToGlobal(focus->rect().center()));
            const QRect editor(grid->viewport()->mapFromGlobal(focus->mapToGlobal(QPoint(0, 0))), focus->size());
            if (!grid->visualRect(current).intersects(editor.adjusted(2, 2, -2, -2)) &&
                !qobject_cast<QComboBox *>(focus->parentWidget()))
            {
                const QModelIndex at = grid->indexAt(centre);
                fail(QStringLiteral("after \"%1\" an editor (%2) of %3 is open at row %4 %5, away from its lit cell (row %6, %7)")
                         .arg(step, QString::fromLatin1(focus->metaObject()->className()), grid->objectName())
                         .arg(at.row() + 1)
                         .arg(at.isValid() ? columnField(grid, at.column()) : QStringLiteral("(outside)"))
                         .arg(current.row() + 1)
                         .arg(columnField(grid, current.column())));
            }
        }
        bool rowEditable = false;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            rowEditable = rowEditable || (!grid->isColumnHidden(c) &&
                                          (grid->model()->index(current.row(), c).flags() & Qt::ItemIsEditable));
        if (rowEditable && !(current.flags() & Qt::ItemIsEditable))
            fail(QStringLiteral("after \"%1\" the cursor of %2 stands on a read-only cell (row %3, %4)")
                     .arg(step, grid->objectName())
                     .arg(current.row() + 1)
                     .arg(columnField(grid, current.column())));
    }

    // The ways the keys may leave a grid: a sheet turned; the plan reports' Enter chain from a
    // section's last amount on to its control number or the next sheet's grid.
    bool declaredLeave(const QString &step, QWidget *to) const
    {
        if (step.startsWith(QLatin1String("sheet ")) || step.startsWith(QLatin1String("(no sheet")))
            return true;
        if (step == u"Enter" && m_kind.startsWith(QLatin1String("RB3"))) {
            const QString name = to ? to->objectName() : QString();
            return name == u"editH" || name == u"editN" || qobject_cast<QTableView *>(to);
        }
        return false;
    }

    // The moves of the keys: Tab past the row's last open cell to the next row's first, Home and
    // End (an editor's caret at that end) to the row's first and last open cell, Ctrl+Home and
    // Ctrl+End to the first and last row. A step that said something, or left the grid, is not judged.
    void checkMove(const QString &step)
    {
        QTableView *g = m_before.grid;
        if (m_key.isEmpty() || !g || focusedGrid() != g || m_dialogs.messages().size() > m_messagesBefore ||
            !g->currentIndex().isValid() || QApplication::activePopupWidget())
            return;
        // The key went to a menu popped up before the step (it chose from it or shut it): no move
        // of the grid's.
        if (m_menuBefore)
            return;
        // A code list the form dropped over the cell: the keys answer it.
        if (m_before.refused || listOver(g))
            return;
        auto *m = qobject_cast<MemTableModel *>(g->model());
        const QModelIndex now = g->currentIndex();
        // A new row the key posted is a record of its own now, wherever it sorted.
        const qint64 nowRecord = m ? m->recordAt(now.row()) : -2;
        const bool sameRecord = m_before.record >= 0
                                    ? nowRecord == m_before.record
                                    : (nowRecord == -1 && now.row() == m_before.row) ||
                                          (nowRecord >= 0 && m_rows.contains(g) && !m_rows.value(g).ids.contains(nowRecord));
        auto where = [&] {
            return QStringLiteral("row %1 %2 of %3 (from row %4 %5%6)")
                .arg(now.row() + 1)
                .arg(columnField(g, now.column()))
                .arg(g->model()->rowCount())
                .arg(m_before.row + 1)
                .arg(columnField(g, m_before.column),
                     m_before.editor ? QStringLiteral(", an editor open, its caret at %1 of %2").arg(m_before.caret).arg(m_before.length)
                                     : QString());
        };
        auto expect = [&](bool ok, const QString &what) {
            if (!ok)
                fail(QStringLiteral("\"%1\" in %2 went to %3; %4").arg(step, g->objectName(), where(), what));
        };
        const int first = firstOpen(g, m_before.row), last = lastOpen(g, m_before.row);
        // Past the row that was the grid's last when the key went down, the keys go on in a new
        // row, wherever the post sorts the row left.
        const Rows rowsBefore = m_rows.value(g);
        const bool past = m_key == u"Down" || ((m_key == u"Tab" || m_key == u"Enter") && m_before.column == last);
        const bool typedOn = m_before.row == rowsBefore.count - 1 || (m_typingOn.grid == g && m_typingOn.record == m_before.record);
        if (past && !m_before.blankNew && grows(g) && typedOn &&
            rowsBefore.sheet == shownSheet() && nowRecord != -1 && !(m_before.record >= 0 && !rowsBefore.ids.contains(nowRecord)))
            knownFault(QStringLiteral("\"%1\" in %2 went to %3; past the grid's last row the keys go on in a new row")
                           .arg(step, g->objectName(), where()));
        if (m_key == u"Tab" && !m_before.blankNew) {
            // On a new row, the column new rows start in; past the last row of a grid that adds
            // none (the form's own positions) there is no next row.
            const bool fresh = m && m->recordAt(now.row()) == -1 && newRowColumn(g) >= 0;
            const bool noNext = m_before.row == g->model()->rowCount() - 1 && !grows(g);
            if (m_before.column == last && !noNext)
                expect(!sameRecord && now.column() == (fresh ? newRowColumn(g) : firstOpen(g, now.row())),
                       QStringLiteral("Tab past the row's last open cell goes to the first open cell of the next row"));
            else if (const int next = nextOpen(g, m_before.row, m_before.column, 1); next >= 0)
                expect(sameRecord && now.column() == next, QStringLiteral("Tab goes to the row's next open cell"));
        } else if (m_key == u"Shift+Tab" && m_before.column != first && !m_before.blankNew) {
            if (const int prev = nextOpen(g, m_before.row, m_before.column, -1); prev >= 0)
                expect(sameRecord && now.column() == prev, QStringLiteral("Shift+Tab goes to the row's open cell before"));
        } else if (m_key == u"Home" || m_key == u"End") {
            const bool home = m_key == u"Home";
            const bool caretInside = m_before.editor && (home ? m_before.caret > 0 : m_before.caret < m_before.length);
            if (caretInside)
                expect(sameRecord && now.column() == m_before.column,
                       QStringLiteral("%1 moves the editor's caret first").arg(m_key));
            else
                expect(sameRecord && now.column() == (home ? first : last),
                       QStringLiteral("%1 goes to the row's %2 open cell").arg(m_key, home ? QStringLiteral("first") : QStringLiteral("last")));
        } else if (m_key == u"Ctrl+Home") {
            expect(now.row() == 0, QStringLiteral("Ctrl+Home goes to the first row"));
        } else if (m_key == u"Ctrl+End") {
            // A new row nothing was typed into goes when left.
            expect(now.row() == g->model()->rowCount() - 1, QStringLiteral("Ctrl+End goes to the last row"));
        }
    }

    // A code list the form dropped over the grid (not the cell's own editor): the keys answer it.
    bool listOver(QTableView *g) const
    {
        QWidget *editor = g->indexWidget(g->currentIndex());
        const QRect area(g->mapToGlobal(QPoint(0, 0)), g->size());
        for (QComboBox *list : m_form->findChildren<QComboBox *>())
            if (list->isVisible() && list != editor && !(editor && editor->isAncestorOf(list)) &&
                area.intersects(QRect(list->mapToGlobal(QPoint(0, 0)), list->size())))
                return true;
        return false;
    }

    // A click lands on the record and column clicked, unless a message stopped it.
    void checkClick(const QString &step)
    {
        const Clicked c = m_clicked;
        m_clicked = {};
        if (!c.grid || m_dialogs.messages().size() > m_messagesBefore || QApplication::focusWidget() == nullptr)
            return;
        const QModelIndex current = c.grid->currentIndex();
        if (!current.isValid())
            return; // said by the focus check
        // A list the row's check dropped down over the lit cell (a code asked for) stopped it too.
        for (const QComboBox *list : c.grid->findChildren<QComboBox *>())
            if (list->isVisible() && c.grid->visualRect(current).intersects(
                                         QRect(c.grid->viewport()->mapFromGlobal(list->mapToGlobal(QPoint(0, 0))),
                                               list->size())))
                return;
        const QString column = columnField(c.grid, current.column());
        // The record clicked, where the table tells its records apart: the codes shown may be
        // counted anew by the post the click made (the control number in a plan report's code
        // column); else its codes.
        auto *m = qobject_cast<MemTableModel *>(c.grid->model());
        const bool record = c.record >= 0 && m ? m->recordAt(current.row()) == c.record
                                               : codesOf(c.grid, current.row()) == c.codes;
        if (!record || column != c.column)
            fail(QStringLiteral("\"%1\" lit row %2 %3 (%4), not the row clicked (%5) and its column")
                     .arg(step)
                     .arg(current.row() + 1)
                     .arg(column, codesOf(c.grid, current.row()).join(u'/'), c.codes.join(u'/')));
    }

    // A new row appears only by a key that appends (or a value typed into an empty grid or its remark),
    // one at a time: past the last row, or at the Insert point; it holds nothing yet (what was
    // just typed aside), and the cursor stands in its first code column. No row is doubled.
    void checkRows(const QString &step)
    {
        for (QTableView *g : allGrids()) {
            auto *m = qobject_cast<MemTableModel *>(g->model());
            if (!m || !m_rows.contains(g))
                continue;
            checkDoubled(g, step);
            const Rows before = m_rows.value(g);
            // Another sheet's rows shown, or a grid hidden: no rows of this step's making.
            if (before.sheet != shownSheet() || !before.visible || !g->isVisible())
                continue;
            QList<qint64> ids;
            for (int i = 0; i < m->rowCount(); ++i)
                ids << m->recordAt(i);
            int fresh = 0;
            for (const qint64 id : ids)
                fresh += id >= 0 && !before.ids.contains(id);
            const bool newBefore = before.ids.contains(-1), newNow = ids.contains(-1);
            // The new row posted is a record of its own now; a new row after it is another one.
            const int appeared = fresh - (newBefore && fresh > 0 ? 1 : 0) + (newNow && (!newBefore || fresh > 0) ? 1 : 0);
            // Typed (a paste types the value's first digit to open the cell, Backspace may follow).
            const bool typed = m_typedInto && m_typedInto == tableOf(g);
            if (appeared > 1) {
                fail(QStringLiteral("\"%1\" added %2 rows to %3").arg(step).arg(appeared).arg(g->objectName()));
                continue;
            }
            if (appeared != 1 || !newNow)
                continue;
            if (!m_appending && !(typed && before.count == 0)) {
                fail(QStringLiteral("a row appeared in %1 at \"%2\", no key that appends").arg(g->objectName(), step));
                continue;
            }
            const int at = int(ids.indexOf(-1));
            if (m_inserting && before.current >= 0 && before.current < before.ids.size() && before.ids.at(before.current) >= 0) {
                // Before the record the cursor was on, wherever its post sorted it.
                if (m->recordAt(at + 1) != before.ids.at(before.current))
                    fail(QStringLiteral("\"%1\" put the new row of %2 at row %3, not at the Insert point (before row %4)")
                             .arg(step, g->objectName())
                             .arg(at + 1)
                             .arg(m->rowOfRecord(before.ids.at(before.current)) + 1));
            } else if (!m_inserting && at != ids.size() - 1) {
                fail(QStringLiteral("\"%1\" put the new row of %2 at row %3, not past the last row (%4)")
                         .arg(step, g->objectName())
                         .arg(at + 1)
                         .arg(ids.size()));
            }
            for (int c = 0; c < m->columnCount() && !typed; ++c) {
                const QModelIndex i = m->index(at, c);
                if (amountColumn(g, c) && (i.flags() & Qt::ItemIsEditable) && amountOf(i.data(Qt::EditRole).toString()) != 0 &&
                    !std::isnan(amountOf(i.data(Qt::EditRole).toString())))
                    fail(QStringLiteral("the new row of %1 holds %2 in %3 after \"%4\"")
                             .arg(g->objectName(), i.data(Qt::EditRole).toString(), columnField(g, c), step));
            }
            const int start = newRowColumn(g);
            if (start >= 0 && focusedGrid() == g && m_dialogs.messages().size() == m_messagesBefore &&
                g->currentIndex().row() == at && !typed && !m_listBefore && g->currentIndex().column() != start)
                fail(QStringLiteral("\"%1\" started the new row of %2 in %3, not its first code column %4")
                         .arg(step, g->objectName(), columnField(g, g->currentIndex().column()), columnField(g, start)));
        }
    }
    // Two rows holding the same (Lp. aside) and some amount: a doubled row.
    void checkDoubled(QTableView *g, const QString &step)
    {
        QAbstractItemModel *m = g->model();
        QHash<QString, int> rows;
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList content;
            bool amount = false;
            for (int c = 0; c < m->columnCount(); ++c) {
                if (columnField(g, c) == u"LP")
                    continue;
                const QString v = m->index(r, c).data(Qt::EditRole).toString();
                amount = amount || (amountColumn(g, c) && amountOf(v) != 0 && !std::isnan(amountOf(v)));
                content << v;
            }
            if (!amount || computedRow(g, r))
                continue;
            const QString key = content.join(u'\x1f');
            if (rows.contains(key)) {
                fail(QStringLiteral("rows %1 and %2 of %3 hold the same after \"%4\": a doubled row")
                         .arg(rows.value(key) + 1)
                         .arg(r + 1)
                         .arg(g->objectName(), step));
                return;
            }
            rows.insert(key, r);
        }
    }

    // Where the cursors stood when a message was shown: the focused grid's record, each record
    // being edited, the focused field.
    QList<RowAt> rowsNow() const
    {
        QList<RowAt> rows;
        QTableView *focused = focusedGrid();
        for (QTableView *g : allGrids()) {
            auto *m = qobject_cast<MemTableModel *>(g->model());
            if (m && m->table() && (g == focused || m->table()->isEditing()))
                rows << RowAt{m->table(), m->recordAt(m->currentRow())};
        }
        if (!focused && QApplication::focusWidget())
            rows << RowAt{QApplication::focusWidget(), -2};
        return rows;
    }
    // Whether a message of this step, the one that lost the value, refused its cell or its row (its
    // field). A message before (a row refused as incomplete, the cursor kept in it) excuses nothing
    // that goes later.
    bool refused(const Typed &t) const
    {
        if (!m_watch)
            return false;
        QObject *at = t.field ? static_cast<QObject *>(t.field.data()) : t.table;
        for (int i = qMax(qMax(t.messages, m_messagesBefore), m_watchFirst); i < m_dialogs.messages().size(); ++i) {
            const int k = i - m_watchFirst;
            if (k >= m_watch->rows.size())
                break;
            for (const RowAt &r : m_watch->rows.at(k))
                if (r.table == at && (t.field || r.record == t.record))
                    return true;
        }
        return false;
    }

    // Whether this step's sheet turn asked to keep the edit of the value's row and was told not to.
    bool sheetEditDropped(const Typed &t) const
    {
        if (!m_watch)
            return false;
        for (int i = qMax(m_messagesBefore, m_watchFirst); i < m_dialogs.messages().size(); ++i) {
            const int k = i - m_watchFirst;
            if (k >= m_watch->rows.size() || k >= m_watch->answers.size())
                break;
            if (m_dialogs.messages().at(i).text != kSheetEditQuestion || m_watch->answers.at(k) != Answer::No)
                continue;
            for (const RowAt &r : m_watch->rows.at(k))
                if (r.table == t.table && r.record == t.record)
                    return true;
        }
        return false;
    }

    // The cells of the grid holding the value typed, but those of another value typed alike that
    // stands in its own place (its table, record and column; a new row's, any record of its table
    // but this value's own).
    QList<QModelIndex> ownCells(const Typed &t, QTableView *g) const
    {
        QList<QModelIndex> cells = cellsHolding(g, t.value);
        auto *m = qobject_cast<MemTableModel *>(g->model());
        if (!m)
            return cells;
        cells.erase(std::remove_if(cells.begin(), cells.end(),
                                   [&](const QModelIndex &i) {
                                       return std::any_of(m_typed.cbegin(), m_typed.cend(), [&](const Typed &o) {
                                           // (One typed over in this value's own place claims nothing.)
                                           return &o != &t && !o.gone && !o.field && o.grid && sameAmount(o.value, t.value) &&
                                                  !(o.table == t.table && o.column == t.column && o.record == t.record) &&
                                                  o.table == tableOf(g) && o.column == columnField(g, i.column()) &&
                                                  // A new row's record is known once seen posted.
                                                  (o.record == m->recordAt(i.row()) ||
                                                   (o.record == -1 && t.record >= 0 && m->recordAt(i.row()) != t.record));
                                       });
                                   }),
                    cells.end());
        return cells;
    }

    void checkTyped(const QString &step)
    {
        for (Typed &t : m_typed) {
            if (t.replaced)
                continue;
            if (t.gone && !t.field) {
                // Cancelled or refused: it must not come back anywhere.
                for (QTableView *g : allGrids())
                    if (!ownCells(t, g).isEmpty())
                        fail(QStringLiteral("%1, cancelled or refused, is in %2 after \"%3\"").arg(t.text, g->objectName(), step));
                continue;
            }
            if (t.field) {
                // An amount field is followed at every step: it holds the value until a refusal of
                // it or Esc. A date or text field keeps the keys within its text once left.
                const QString now = t.field->text();
                if (t.gone || !t.left || sameAmount(amountOf(now), t.value) || now == t.shown || now.contains(t.text))
                    continue;
                // The field shows another record (another chapter's sums): judged when it shows its own.
                if (t.fieldTable && t.fieldTable->bookmark() != t.fieldRecord)
                    continue;
                const FieldLink *link = t.field->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly);
                if (t.seen && !(link && link->table() && amountField(link->table(), link->field())))
                    continue;
                t.seen = true;
                t.gone = true;
                // Σ counts a plan report's control numbers anew, over what was typed there, and so
                // does any recount while its totals are counted automatically.
                const auto *plan = qobject_cast<RbPlanFrame *>(m_form.data());
                const bool recounted = (m_sums || (plan && plan->autoSum())) && controlNumberField(t.field);
                if (!refused(t) && !m_cancelling && !m_escape && !recounted)
                    fail(QStringLiteral("%1 typed into field %2 is not held after \"%3\" (it holds \"%4\"), nothing said")
                             .arg(t.text, t.field->objectName(), step, now));
                continue;
            }
            if (!t.grid) {
                continue;
            }
            // Where the value is now, over every grid of the form (grids showing one table once).
            QList<QPair<QTableView *, QModelIndex>> where;
            QSet<QObject *> tables;
            for (QTableView *g : allGrids()) {
                QObject *table = tableOf(g);
                if (tables.contains(table))
                    continue;
                const QList<QModelIndex> cells = ownCells(t, g);
                if (!cells.isEmpty() && table)
                    tables.insert(table);
                for (const QModelIndex &i : cells)
                    where.append({g, i});
            }
            // Its row is on another sheet of a grid that shows one sheet's rows: judged when shown.
            if (where.isEmpty() && t.grid->isVisible() && t.sheet != shownSheet()) {
                // Its row's edit dropped as the sheet turned (the operator would not keep it): the
                // record has the codes it was posted with.
                if (t.posted && sheetEditDropped(t))
                    t.codes = t.postedCodes;
                // Never posted: the edit dropped takes it away.
                else if (sheetEditDropped(t))
                    t.gone = true;
                continue;
            }
            for (const auto &[g, i] : where) {
                if ((g != t.grid && (!tableOf(g) || tableOf(g) != tableOf(t.grid))) || columnField(g, i.column()) != t.column)
                    fail(QStringLiteral("%1 typed into %2 %3 is in %4 row %5 %6 after \"%7\"")
                             .arg(t.text, t.grid->objectName(), t.column, g->objectName())
                             .arg(i.row() + 1)
                             .arg(columnField(g, i.column()), step));
            }
            // In two rows of one grid with the same codes: the row is doubled. (A sum row may show
            // a single amount again.)
            for (int a = 0; a < where.size(); ++a)
                for (int b = a + 1; b < where.size(); ++b)
                    if (where[a].first == where[b].first && sameCodes(where[a].first, where[a].second.row(), where[b].second.row()))
                        fail(QStringLiteral("%1 is in two rows with the same codes (%2) after \"%3\": a doubled row")
                                 .arg(t.text, where[a].first->objectName(), step));
            if (!t.left)
                continue;
            // Still in the editor of the lit cell (a key that moves the caret, not the cursor): it
            // stays in the cell it was typed into, and is taken when the cell is left.
            if (where.isEmpty() && heldOpen(t)) {
                t.left = false;
                continue;
            }
            auto *model = qobject_cast<MemTableModel *>(t.grid->model());
            if (where.isEmpty()) {
                // Esc drops what is not posted yet of the row it was pressed in, the navigator's
                // cancel that of its sheet's row being edited; else only a refusal of the value's
                // cell or row may take it away.
                const bool cancelled = m_cancelling && !t.posted && (m_stepTable == t.table || m_navCancel);
                if (!cancelled && !refused(t))
                    fail(QStringLiteral("%1 typed into %2 %3%4 is gone after \"%5\", its cell and row not refused")
                             .arg(t.text, t.grid->objectName(), t.column,
                                  t.posted ? QStringLiteral(" (posted)") : (t.seen ? QStringLiteral(" (seen after it was left)") : QString()),
                                  step));
                t.gone = true;
                continue;
            }
            QMap<QString, QString> stored;
            // The record it was seen in before, where it still holds the value; else the first.
            std::stable_sort(where.begin(), where.end(), [&](const auto &a, const auto &b) {
                const auto record = [](const QPair<QTableView *, QModelIndex> &w) {
                    auto *m = qobject_cast<MemTableModel *>(w.first->model());
                    return m ? m->recordAt(w.second.row()) : qint64(-2);
                };
                return (record(a) == t.record) > (record(b) == t.record);
            });
            for (const auto &[g, i] : where)
                if (tableOf(g) == t.table) {
                    if (auto *m = qobject_cast<MemTableModel *>(g->model()))
                        t.record = m->recordAt(i.row());
                    t.codes = codeMap(g, i.row());
                    stored = codeMap(g, i.row(), false);
                    break;
                }
            t.seen = true;
            const bool editing = model && model->table() && model->table()->isEditing();
            if (!editing || (model && where.first().second.row() != model->currentRow())) {
                t.posted = true;
                t.postedCodes = stored;
            }
        }
    }

    struct Clicked
    {
        QPointer<QTableView> grid;
        QStringList codes;
        qint64 record = -1;
        QString column;
    };
    Clicked m_clicked;
    QPointer<QDialog> m_form;
    QString m_kind;
    std::mt19937 m_rng;
    unsigned m_seed;
    int m_steps;
    ScriptedDialogService &m_dialogs;
    QList<Typed> m_typed;
    struct Rows
    {
        QList<qint64> ids;
        int count = 0;
        int current = -1;
        QString sheet;
        bool visible = false;
    };
    QHash<QTableView *, Rows> m_rows;
    // Where the keys were before the step.
    struct Before
    {
        QPointer<QTableView> grid;
        int row = -1;
        int column = -1;
        qint64 record = -1;
        bool blankNew = false;
        bool refused = false; // its open cell was refused aloud: it keeps the cursor
        bool editor = false;
        int caret = -1;
        int length = 0;
    };
    Before m_before;
    struct TypingOn
    {
        QPointer<QTableView> grid;
        qint64 record = -1;
    };
    TypingOn m_typingOn;
    struct RefusedCell
    {
        QPointer<QTableView> grid;
        QPersistentModelIndex cell;
    };
    RefusedCell m_refusedCell;
    QString m_key;       // the key of a key step
    bool m_inserting = false;
    QStringList m_log;
    QStringList m_why;
    int m_messagesBefore = 0;
    bool m_appending = false;
    bool m_cancelling = false;
    bool m_escape = false;
    bool m_sums = false;
    bool m_balanceSummed = false;  // "Oblicz sumy" the last to touch the balance's amounts
    QStringList m_balanceDigest;   // the amounts as it left them
    bool m_focusWasGrid = false;
    QObject *m_stepTable = nullptr;
    WatchedDialogs *m_watch = nullptr;
    int m_watchFirst = 0;
    bool m_discarded = false;
    bool m_discardChosen = false;
    bool m_failed = false;
    QList<Held> m_held;
    ReportRows m_report;
    QPointer<QLineEdit> m_fieldBefore; // the field the keys were in before the step
    bool m_command = false;            // the step pressed a toolbar command
    bool m_scrolled = false;           // the step scrolled a view by hand
    bool m_listBefore = false;         // a code list stood open over a grid before the step
    bool m_menuBefore = false;         // a menu stood popped up before the step
    const QObject *m_typedInto = nullptr; // the table of the rows the step typed into
    bool m_navCancel = false;          // the step pressed the navigator's cancel
    QHash<QString, QStringList> m_dictionaries;
    int m_knownFaults = 0;
    QMap<QString, QString> m_codesToType; // codes a fixed sequence types, by column
    int m_typeBeforeClose = -1; // a fixed sequence's value typed before the close: 1 into a field, 0 a cell
    // Amounts pasted with a line break now and then (PELLAR_WALK_PASTE=0: never).
    const bool m_paste = envInt("PELLAR_WALK_PASTE", 1) != 0;

public:
    // Keeps the crash note up to date with the steps so far.
    void keepCrashNote() { g_crashNote = replay().toStdString() + '\n'; }
};

} // namespace

namespace {

// Walks the form with each seed: the report started anew for each, then closed and compared.
// The seeds whose walk ends with "Zamknij bez zapisywania zmian": one in 24, one of each form's CI seeds.
bool discardSeed(unsigned seed)
{
    return seed % kCiSeeds == 11;
}

void walkForm(GridWalkTest &test, const WalkForm &f, const std::function<int(const QString &, const QString &)> &prepare,
              const std::function<bool(const QString &, int, const std::function<void(QDialog &)> &)> &open,
              const std::function<QSet<qint64>(const QList<Typed> &)> &stored,
              const std::function<QStringList(const QList<Held> &, const QSet<qint64> &)> &notStored,
              const std::function<QStringList(const QSet<QString> &, const QList<Held> &)> &unshown,
              ScriptedDialogService &dialogs)
{
    const int seeds = envInt("PELLAR_WALK_SEEDS", kCiSeeds);
    const int steps = envInt("PELLAR_WALK_STEPS", kCiSteps);
    const int only = envInt("PELLAR_WALK_SEED", -1);
    // PELLAR_WALK_FROM=N: the form's seeds from its Nth on (seeds no run has walked yet).
    const int from = envInt("PELLAR_WALK_FROM", 0);
    const QString kind = QString::fromLatin1(f.kind);
    const int subtype = prepare(kind, QString::fromLatin1(f.okres));
    struct sigaction crash = {}, was[2] = {};
    crash.sa_handler = sayOnCrash;
    ::sigaction(SIGSEGV, &crash, &was[0]);
    ::sigaction(SIGABRT, &crash, &was[1]);
    int walked = 0, saved = 0, failedSeeds = 0, knownSeeds = 0;
    QStringList unsaved;
    for (int s = 0; s < seeds; ++s) {
        // The seeds of a form: its own, the same on every run.
        const unsigned base = unsigned(qHash(QLatin1String(f.name)) % 10000) * 100;
        const unsigned seed = only >= 0 ? unsigned(only) : base + unsigned(from + s);
        if (only >= 0 && s > 0)
            break;
        const bool discard = discardSeed(seed);
        SCOPED_TRACE(QStringLiteral("%1 seed %2").arg(QLatin1String(f.name)).arg(seed).toStdString());
        dialogs.clear();
        // The report's first opening is started ("Tak").
        dialogs.enqueue(Answer::Yes);
        std::optional<Walk> walk;
        QList<Held> held;
        bool closed = false;
        const bool ran = open(kind, subtype, [&](QDialog &form) {
            dialogs.clear();
            walk.emplace(form, kind, seed, steps, dialogs);
            walk->run();
            const bool open = form.isVisible();
            closed = walk->close(discard);
            held = walk->held();
            if (open && !closed)
                walk->fail(QStringLiteral("\"Zamknij\" did not close the form"));
        });
        ++walked;
        ASSERT_TRUE(ran) << "the form was not shown: " << dialogs.texts().join(u'|').toStdString();
        ASSERT_TRUE(walk);
        walk->keepCrashNote();
        if (closed && discard && !walk->failed()) {
            // Closed without saving: none of the typed values is stored.
            QList<Typed> unsavedTyped;
            for (const Typed &t : walk->typed())
                if (!t.saved)
                    unsavedTyped << t;
            for (const qint64 v : stored(unsavedTyped))
                walk->fail(QStringLiteral("%1 is stored, though the form was closed without saving").arg(amountText(v)));
        } else if (closed && !walk->failed() && !walk->discarded()) {
            ++saved;
            const QSet<qint64> inDatabase = stored(walk->typed());
            for (const QString &w : notStored(held, inDatabase))
                walk->fail(w);
            for (const QString &w : test.storedSumsMiscounted(kind, walk->balanceSummed()))
                walk->fail(QStringLiteral("stored sums counted anew: %1").arg(w));
            const QSet<qint64> values = Walk::valuesOf(held);
            // Digits typed into a row's remarks are text of its row, shown or not (the memo shows
            // the remarks of the row with the cursor only): no figure the form must hold.
            QSet<qint64> remarks;
            for (const Typed &t : walk->typed())
                if (t.remark)
                    remarks.insert(grosze(t.value));
            for (const qint64 v : inDatabase)
                if (!values.contains(v) && !(remarks.contains(v) && test.storedOnlyAsRemark(v)))
                    walk->fail(QStringLiteral("%1 is stored, the form did not hold it").arg(amountText(v)) +
                               test.placesOf(double(v) / 100, {}));
            // The report opened again shows what the form held as it closed, every row and field
            // (sums and computed rows as counted), and each amount it shows is stored where shown.
            ReportRows reopened;
            QList<Held> shown;
            QSet<QString> columns;
            dialogs.clear();
            open(kind, subtype, [&](QDialog &form) {
                reopened = reportRows(&form, &shown);
                columns = shownFields(&form);
                form.close();
            });
            for (const QString &w : unshown(columns, shown))
                walk->fail(QStringLiteral("opened again: %1").arg(w));
            if (qEnvironmentVariableIsSet("PELLAR_WALK_SAY"))
                std::cerr << "rows compared: " << walk->report().size() << " as closed, " << reopened.size()
                          << " opened again\n";
            if (qEnvironmentVariableIsSet("PELLAR_WALK_SAY_ROWS"))
                for (auto it = reopened.cbegin(); it != reopened.cend(); ++it)
                    std::cerr << "  " << it.key().toStdString() << ": " << it.value().join(QStringLiteral("; ")).toStdString() << '\n';
            for (const QString &w : rowsDiffer(walk->report(), reopened))
                walk->fail(QStringLiteral("opened again, %1").arg(w));
            for (const QString &w : notStored(shown, {}))
                walk->fail(QStringLiteral("opened again: %1").arg(w));
        } else if (!walk->failed()) {
            unsaved << QString::number(seed);
            if (qEnvironmentVariableIsSet("PELLAR_WALK_SAY_UNSAVED"))
                std::cerr << "closed unsaved: " << walk->replay().toStdString() << '\n';
        }
        failedSeeds += walk->failed();
        if (qEnvironmentVariableIsSet("PELLAR_WALK_SAY"))
            std::cerr << walk->replay().toStdString() << '\n';
        knownSeeds += walk->knownFaults() > 0;
        EXPECT_FALSE(walk->failed()) << f.name << ": " << walk->why().join(QStringLiteral("\n  ")).toStdString()
                                     << "\nreplay: PELLAR_WALK_SEED=" << seed << " tst_forms_ui --gtest_filter='Sqlite/GridWalkTest."
                                     << f.name << "/*'\n" << walk->replay().toStdString();
        // The next walk starts from a report without the rows of this one.
        test.clearReport(kind);
    }
    ::sigaction(SIGSEGV, &was[0], nullptr);
    ::sigaction(SIGABRT, &was[1], nullptr);
    EXPECT_GT(walked, 0);
    if (knownSeeds > 0)
        std::cerr << f.name << ": a known fault met at " << knownSeeds
                  << " seeds (noted only, PELLAR_WALK_KNOWN_FAULTS=0)\n";
    // A walk the close would not save compared nothing: most seeds must end saved and compared.
    if (only < 0) {
        int walksToSave = 0;
        const unsigned base = unsigned(qHash(QLatin1String(f.name)) % 10000) * 100;
        for (int s = 0; s < seeds; ++s)
            walksToSave += !discardSeed(base + unsigned(from + s));
        const int needed = (walksToSave * kComparedOf24 + kCiSeeds - 2) / (kCiSeeds - 1);
        EXPECT_GE(saved + failedSeeds, needed)
            << f.name << ": the database was compared on " << saved << " of " << seeds
            << " seeds; closed unsaved: " << unsaved.join(u' ').toStdString();
    }
}

} // namespace

#define PELLAR_GRID_WALK(Name, Kind, Okres)                                                                      \
    TEST_P(GridWalkTest, Name)                                                                                   \
    {                                                                                                            \
        if (!m_database)                                                                                         \
            return;                                                                                              \
        ScopedActiveUser user(QStringLiteral("ADM"));                                                            \
        setPeriod(QStringLiteral(Okres));                                                                        \
        walkForm(                                                                                                \
            *this, WalkForm{Kind, Okres, #Name},                                                                 \
            [this](const QString &k, const QString &o) { return prepare(k, o); },                                \
            [this](const QString &k, int s, const std::function<void(QDialog &)> &w) { return open(k, s, w); }, \
            [this](const QList<Typed> &t) { return storedValues(t); },                                          \
            [this](const QList<Held> &h, const QSet<qint64> &a) { return notStoredWhereTyped(h, a); },          \
            [this](const QSet<QString> &s, const QList<Held> &g) { return storedUnshown(s, g); }, **m_dialogs); \
    }

PELLAR_GRID_WALK(Rb27S, "D", "1")
PELLAR_GRID_WALK(Rb28S, "W", "1")
PELLAR_GRID_WALK(Rb50, "RB50", "1")
PELLAR_GRID_WALK(Rb27ZZ, "RBZZ", "1")
PELLAR_GRID_WALK(Rb30, "RB30", "1")
PELLAR_GRID_WALK(Rb31, "RB31", "1")
PELLAR_GRID_WALK(Rb32, "RB32", "1")
PELLAR_GRID_WALK(Rb33, "RB33", "1")
PELLAR_GRID_WALK(RbZ, "Z", "1")
PELLAR_GRID_WALK(RbN, "N", "1")
PELLAR_GRID_WALK(PRBN, "PRBN", "1")
PELLAR_GRID_WALK(PRBZ, "PRBZ", "1")
PELLAR_GRID_WALK(RbPDP, "P", "2")
PELLAR_GRID_WALK(RbU, "U", "2")
PELLAR_GRID_WALK(Bilans, "BILJ", "4")
PELLAR_GRID_WALK(BilansLaczny, "BILL", "4")

// In-process walks on SQLite: the grids are the same on either back end, and CI's time is better
// spent on more seeds.
INSTANTIATE_TEST_SUITE_P(Sqlite, GridWalkTest, ::testing::Values(::pellar::Backend::Sqlite),
                         ::pellar::test::backendName);
