/*
 * Installs on each report dialog one event filter that swallows an unmodified Esc and cancels only
 * the edit under the focus. The filter is a child of the dialog, so it is deleted with it. It
 * walks from the focus widget up to the dialog and acts on the first match: a TInpGrid cancels its
 * edit, a widget with a direct FieldLink child refreshes from its record, and a combo box hides
 * its popup.
 */
#include "core/ui/ReportFormEscape.h"

#include "core/ui/FieldLink.h"
#include "core/ui/InpGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>

namespace pellar {

namespace {

class EscapeCancels : public QObject
{
public:
    explicit EscapeCancels(QDialog *form) : QObject(form), m_form(form) { form->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_form || event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad modifier is ignored, so the keypad's own Esc counts; Shift+Esc or Ctrl+Esc
        // pass through untouched.
        if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        cancel(QApplication::focusWidget());
        // It is consumed even when no edit was found to cancel.
        return true; // a dialog would take it for its own close
    }

private:
    void cancel(QWidget *focus)
    {
        // A focus in another window, or none at all, cancels nothing.
        if (!focus || !m_form->isAncestorOf(focus))
            return;
        // The nearest ancestor wins: an editor inside a grid cell reaches the grid before any
        // FieldLink further up.
        for (QWidget *w = focus; w && w != m_form; w = w->parentWidget()) {
            if (auto *grid = qobject_cast<TInpGrid *>(w)) {
                grid->cancelEdit();
                return;
            }
            if (auto *link = w->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly)) {
                link->refresh();
                return;
            }
            if (auto *list = qobject_cast<QComboBox *>(w)) {
                list->hidePopup();
                return;
            }
        }
    }

    QDialog *m_form;
};

} // namespace

void InstallEscapeCancels(QDialog *form)
{
    // The check for an existing filter makes repeated calls install only one.
    if (form && !form->findChild<EscapeCancels *>(QString(), Qt::FindDirectChildrenOnly))
        new EscapeCancels(form);
}

} // namespace pellar
