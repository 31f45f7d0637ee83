/*
 * An application-wide filter makes Tab change focus in every plain or rich text editor as it is
 * polished. Widgets whose kWantsTabsProperty is true are skipped. InstallMemoTabs installs the
 * filter once, by object name.
 */
#include "platform/base/ui/MemoTabs.h"

#include "platform/base/ui/AppFilter.h"

#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace pellar {

namespace {

class MemoTabsFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Polish arrives before a widget is first shown, so the property must be set before then
        // to take effect.
        if (event->type() != QEvent::Polish || watched->property(kWantsTabsProperty).toBool())
            return false;
        if (auto *plain = qobject_cast<QPlainTextEdit *>(watched))
            plain->setTabChangesFocus(true);
        else if (auto *rich = qobject_cast<QTextEdit *>(watched))
            rich->setTabChangesFocus(true);
        return false;
    }
};

} // namespace

void InstallMemoTabs(QApplication &app)
{
    InstallAppFilterOnce<MemoTabsFilter>(app, QStringLiteral("pellarMemoTabs"));
}

} // namespace pellar
