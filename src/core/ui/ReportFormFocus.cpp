#include "core/ui/ReportFormFocus.h"

#include "core/ui/FieldLink.h"
#include "platform/data/MemTable.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace pellar {

namespace {

constexpr const char *kOwnPolicy = "keysOwnFocusPolicy";

class KeysStayInFields : public QObject
{
public:
    explicit KeysStayInFields(QDialog *form) : QObject(form), m_form(form)
    {
        setObjectName(QLatin1String(kName));
        form->installEventFilter(this);
    }
    static constexpr const char *kName = "keysStayInFields";

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Shown: the widgets the form has made by now (its sheets, the band, the fields).
        if (watched == m_form && event->type() == QEvent::Show) {
            for (QWidget *w : m_form->findChildren<QWidget *>())
                settle(w);
        } else if (event->type() == QEvent::ReadOnlyChange && watched->isWidgetType()) {
            settle(static_cast<QWidget *>(watched));
        }
        return false;
    }

private:
    static bool takesNoTyping(QWidget *w)
    {
        if (qobject_cast<QScrollBar *>(w) || qobject_cast<QLabel *>(w))
            return true;
        if (qobject_cast<QScrollArea *>(w))
            return true;
        // A field bound to the report is the form's to open and close; a cell's editor is the grid's.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit->isReadOnly() && !edit->findChild<FieldLink *>(QString(), Qt::FindDirectChildrenOnly) &&
                   !qobject_cast<QAbstractItemView *>(edit->parentWidget() ? edit->parentWidget()->parentWidget()
                                                                           : nullptr);
        return false;
    }

    void settle(QWidget *w)
    {
        if (qobject_cast<QLineEdit *>(w))
            w->installEventFilter(this); // its read-only state may change later
        const QVariant own = w->property(kOwnPolicy);
        if (takesNoTyping(w)) {
            if (w->focusPolicy() == Qt::NoFocus)
                return;
            if (!own.isValid())
                w->setProperty(kOwnPolicy, int(w->focusPolicy()));
            if (w->hasFocus())
                w->clearFocus();
            w->setFocusPolicy(Qt::NoFocus);
        } else if (own.isValid()) {
            w->setFocusPolicy(Qt::FocusPolicy(own.toInt()));
            w->setProperty(kOwnPolicy, QVariant());
        }
    }

    QDialog *m_form;
};

} // namespace

void InstallKeysStayInFields(QDialog *form)
{
    if (form && !form->findChild<QObject *>(QLatin1String(KeysStayInFields::kName), Qt::FindDirectChildrenOnly))
        new KeysStayInFields(form);
}

} // namespace pellar
