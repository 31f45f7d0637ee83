#include "core/ui/ReportFormFocus.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace pellar {

namespace {

constexpr const char *kName = "keysStayInFields";

class KeysStayInFields : public QObject
{
public:
    explicit KeysStayInFields(QDialog *form) : QObject(form), m_form(form)
    {
        setObjectName(QLatin1String(kName));
        form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Shown: the widgets the form has made by now (its sheets, boxes and captions).
        if (watched == m_form && event->type() == QEvent::Show) {
            for (QWidget *w : m_form->findChildren<QWidget *>()) {
                // A click on a box's bar would otherwise give the keys to the box (the bar passes
                // the click's focus on to it), away from the cell or field being typed in.
                if (qobject_cast<QScrollArea *>(w) || qobject_cast<QScrollBar *>(w) ||
                    qobject_cast<QLabel *>(w))
                    w->setFocusPolicy(Qt::NoFocus);
                // The commands are clicked (or reached by their keys): the keys stay in the cell or
                // field, and Tab and Enter never land on one (a window of the form's own aside).
                else if ((qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w)) && w->window() == m_form)
                    w->setFocusPolicy(Qt::NoFocus);
            }
        }
        return false;
    }

private:
    QDialog *m_form;
};

} // namespace

void InstallKeysStayInFields(QDialog *form)
{
    if (form && !form->findChild<QObject *>(QLatin1String(kName), Qt::FindDirectChildrenOnly))
        new KeysStayInFields(form);
}

} // namespace pellar
