/*
 * Decides what a key does in the "Ed_" fields of fixed-field forms and in report grid cells, and
 * moves the focus on Enter and the arrow keys. A typed character goes first to the whole-złoty
 * validator's refusesKey, then to FilterFieldKey, which refuses it, lets it pass, or swaps it for
 * another character that typeInto places as if typed. BuildFieldMatrix turns each page's fields
 * into rows of child indices ordered by their "tabOrder" property, and NavigateFieldMatrix reads
 * that order back through FieldTabOrder. FieldKeyHandler joins these as one event filter per
 * field: Enter first, then the matrix, then the character filter.
 */
#include "core/ui/KeyFilters.h"

#include "core/ClassificationChecks.h"
#include "core/InpZq.h"
#include "core/ReportServices.h"
#include "core/dmSprawZq.h"
#include "core/ui/AmountEdit.h"
#include "core/ui/InpGrid.h"
#include "platform/base/Dialogs.h"
#include "platform/data/MemTable.h"
#include "platform/data/MemTableModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

namespace pellar {

bool IsReportField(const QObject *widget)
{
    // Only the object name decides: any QObject named "Ed_..." counts whatever its type, and null
    // never does.
    return widget && widget->objectName().startsWith(QLatin1String("Ed_"));
}

namespace {
// Puts a replacement character into the focused edit as if typed (the validator still decides).
void typeInto(QWidget *widget, QChar c)
{
    // Widgets other than QLineEdit are left untouched.
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        QString text = edit->text();
        int pos = edit->cursorPosition();
        // A selection is replaced, as typing would replace it: the character goes where the
        // selection started.
        if (edit->hasSelectedText()) {
            pos = edit->selectionStart();
            text.remove(pos, edit->selectedText().size());
        }
        text.insert(pos, c);
        int p = pos + 1;
        // The candidate text is set only when the validator does not call it Invalid, so
        // Intermediate is accepted too; with no validator any character goes in. Example: "12"
        // with the cursor at 2 and ',' gives "12," with the cursor at 3.
        if (!edit->validator() || edit->validator()->validate(text, p) != QValidator::Invalid) {
            edit->setText(text);
            edit->setModified(true);
            edit->setCursorPosition(pos + 1);
        }
    }
}

QChar printable(const QKeyEvent *event)
{
    const QString t = event->text();
    // A null result means the key is not one printable character or carries Ctrl or Alt, so
    // shortcuts and navigation keys fall through to the callers' other handling.
    if (t.size() != 1 || !t.at(0).isPrint() || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return {};
    return t.at(0);
}
} // namespace

bool FormKeyFilter(QWidget *form, QKeyEvent *event, bool amounts)
{
    // The focused widget is judged, not the object whose event this is, and it must lie inside the
    // form.
    QWidget *active = form ? QApplication::focusWidget() : nullptr;
    if (!active || !IsReportField(active) || !form->isAncestorOf(active))
        return false;
    // A whole-złoty field's own rule comes first (the filters of the form see the key before it).
    if (auto *edit = qobject_cast<QLineEdit *>(active)) {
        if (auto *v = qobject_cast<AmountValidator *>(const_cast<QValidator *>(edit->validator()));
            v && v->refusesKey(event))
            return true;
    }
    const QChar key = printable(event);
    if (key.isNull())
        return false;
    // Three outcomes: a null result refuses the key (used up), a different character is typed in
    // its place (used up), the same character is left to the edit (false). The letter flag is
    // false for form fields.
    const QChar result = FilterFieldKey(key, amounts, false);
    if (result.isNull())
        return true;
    if (result != key) {
        typeInto(active, result);
        return true;
    }
    return false;
}

bool GridKeyFilter(QTableView *grid, QKeyEvent *event, bool amounts)
{
    // With no model or no open report the grid gets the key unfiltered.
    if (!grid || !grid->model() || !IsCurrentReportOpen())
        return false;
    const QModelIndex current = grid->currentIndex();
    const auto *model = qobject_cast<const MemTableModel *>(grid->model());
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The grid alone moves: the open cell taken, then the next open cell (past the last, the
        // first of the row after it).
        auto *own = qobject_cast<TInpGrid *>(grid);
        if (own)
            own->moveOnEnter();
        // A TInpGrid converts to true and the key is used up; a plain QTableView gives false and
        // handles Enter itself.
        return own;
    }
    const QChar key = printable(event);
    if (key.isNull())
        return false;
    const QString field = model && current.isValid() ? model->column(current.column()).field : QString();
    if (field == QLatin1String("PAR4")) {
        // A grid names its paragraphs (kParagraphKindProperty); one that does not takes a digit
        // either dictionary knows.
        const QString kind = grid->property(kParagraphKindProperty).toString();
        TdtmSprawZq *s = CurrentReportStore();
        bool checked = false, known = false;
        for (MemTable *dict : {s && kind != QLatin1String("D") ? &s->rxqrS_ParW4() : nullptr,
                               s && kind != QLatin1String("W") ? &s->rxqrS_ParD4() : nullptr}) {
            if (!dict || !dict->isActive())
                continue;
            checked = true;
            known = known ||
                    !dict->lookup(QStringLiteral("PAR4"), {QString(key)}, QStringLiteral("PAR4")).isNull();
        }
        // The digit is refused only when at least one dictionary was open and none knows it; with
        // no open dictionary every digit goes on to FilterFieldKey.
        if (checked && !known)
            return true;
    }
    const QChar result = FilterFieldKey(key, amounts, LetterColumns().contains(field));
    if (result.isNull() && !amounts && (key == QLatin1Char(',') || key == QLatin1Char('.')))
        ShowWholeZlotyHint(grid);
    // Only a refusal uses the key up; a replacement character is not typed here, so the original
    // key reaches the grid.
    return result.isNull();
}

bool EnterToNextField(QWidget *form, QWidget *lastField, QKeyEvent *event)
{
    // Without a last field Enter is not taken, so FieldKeyHandler then offers it to the matrix.
    if (!form || !lastField || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
        return false;
    QWidget *active = QApplication::focusWidget();
    if (!active || !IsReportField(active))
        return false;
    if (active == lastField) {
        showInformation(kLastFieldNotice, QStringLiteral("fields.last"));
        return true;
    }
    // The next field that takes typing, as Tab goes: the labels and frames between the fields
    // are in the chain too.
    for (QWidget *next = active->nextInFocusChain(); next && next != active;
         next = next->nextInFocusChain()) {
        if (IsReportField(next) && next->isVisible() && next->isEnabled() &&
            (next->focusPolicy() & Qt::TabFocus) && form->isAncestorOf(next)) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    return true;
}

int FieldTabOrder(const QWidget *field)
{
    const QVariant v = field ? field->property("tabOrder") : QVariant();
    // -1 for a null field or one without the property, which BuildFieldMatrix takes as not yet
    // numbered.
    return v.isValid() ? v.toInt() : -1;
}

namespace {
QList<QWidget *> siblings(QWidget *parent)
{
    // Direct children only, in child order; the matrix stores indices into this list, so
    // NavigateFieldMatrix must look them up under the same parent.
    return parent ? parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly) : QList<QWidget *>();
}
} // namespace

ArrCtrls BuildFieldMatrix(const QList<QWidget *> &pages, const QList<int> &steps)
{
    // Row 0 is {0, step of page 1, step of page 2, ...}, a missing step counting as 1; row p + 1
    // describes page p.
    ArrCtrls m;
    m.append(QList<int>{0});
    for (int p = 0; p < pages.size(); ++p) {
        m[0].append(p < steps.size() ? steps.at(p) : 1);
        const QList<QWidget *> children = siblings(pages.at(p));
        int b = -1;
        QHash<int, int> byOrder;
        int next = 0;
        for (int i = 0; i < children.size(); ++i) {
            if (!IsReportField(children.at(i)))
                continue;
            int t = FieldTabOrder(children.at(i));
            // A field without "tabOrder" gets the number after the highest seen so far, written
            // back to the field so later reads agree; two fields sharing a number leave the later
            // child in byOrder.
            if (t < 0) {
                t = next;
                children.at(i)->setProperty("tabOrder", t);
            }
            next = qMax(next, t + 1);
            byOrder.insert(t, i);
            b = qMax(b, t);
        }
        // The highest tab order, then the child index for each order from 0, -1 for a gap.
        // Example: children [label, Ed_A with tabOrder 1, Ed_B with none] give Ed_B order 2 and
        // the row {2, -1, 1, 2}; a page with no fields gives {-1}.
        QList<int> row{b};
        for (int t = 0; t <= b; ++t)
            row.append(byOrder.value(t, -1));
        m.append(row);
    }
    return m;
}

bool NavigateFieldMatrix(QWidget *form, QKeyEvent *event, const ArrCtrls &matrix, int page)
{
    NavKey key = NavKey::Other;
    switch (event->key()) {
    case Qt::Key_Up:
        key = NavKey::Up;
        break;
    case Qt::Key_Down:
        key = NavKey::Down;
        break;
    case Qt::Key_Left:
        key = NavKey::Left;
        break;
    case Qt::Key_Right:
        key = NavKey::Right;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = NavKey::Enter;
        break;
    default:
        break;
    }
    QWidget *active = form ? QApplication::focusWidget() : nullptr;
    // Ctrl alone, a keypad modifier ignored; Ctrl with Shift or Alt does not count.
    const bool ctrlOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    const NavigationStep step = NavigateFieldMatrixStep(matrix, page, FieldTabOrder(active), key, ctrlOnly);
    if (!step.notice.isEmpty())
        showInformation(step.notice, QStringLiteral("fields.edge"));
    if (step.target >= 0 && active) {
        // The target indexes the focused field's parent's direct children, the list
        // BuildFieldMatrix counted; an index outside it moves nothing.
        const QList<QWidget *> children = siblings(active->parentWidget());
        if (step.target < children.size())
            children.at(step.target)->setFocus(Qt::OtherFocusReason);
    }
    // The step decides whether the key is used up, even when no focus moved.
    return step.consumed;
}

// Parented to the form, so it is destroyed with it; m_last, a QPointer, becomes null when the last
// field is destroyed.
FieldKeyHandler::FieldKeyHandler(QWidget *form, bool amounts)
    : QObject(form), m_form(form), m_amounts(amounts)
{
}

void FieldKeyHandler::setMatrix(const ArrCtrls &matrix, std::function<int()> currentPage)
{
    m_matrix = matrix;
    m_page = std::move(currentPage);
}

void FieldKeyHandler::watch(QWidget *field)
{
    field->installEventFilter(this);
}

void FieldKeyHandler::watchAll()
{
    // Only the fields present now are watched; fields created later need watch().
    for (QWidget *w : m_form->findChildren<QWidget *>()) {
        if (IsReportField(w))
            watch(w);
    }
}

bool FieldKeyHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !IsReportField(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // The matrix applies only when both it and the page callback are set; Enter with no last field
    // falls through to NavigateFieldMatrix as NavKey::Enter.
    if (!m_matrix.isEmpty() && m_page) {
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && EnterToNextField(m_form, m_last, key))
            return true;
        if (NavigateFieldMatrix(m_form, key, m_matrix, m_page()))
            return true;
    } else if (EnterToNextField(m_form, m_last, key)) {
        return true;
    }
    // Keys not used for movement go to the character filter, which judges the focused field rather
    // than `watched`.
    return FormKeyFilter(m_form, key, m_amounts);
}

} // namespace pellar
