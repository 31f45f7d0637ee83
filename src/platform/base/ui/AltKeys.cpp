/*
 * An application-wide event filter drops key presses that carry Alt without Ctrl and would type a
 * printable character. Menus and menu bars still get these presses. InstallAltKeys installs the
 * filter once, under a fixed object name, through InstallAppFilterOnce.
 */
#include "platform/base/ui/AltKeys.h"

#include "platform/base/ui/AppFilter.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace pellar {

namespace {

class AltKeysFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A chord a shortcut took never arrives here as a key press; what arrives would be typed.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        // Ctrl with Alt passes, so characters typed with AltGr still reach the field.
        if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier))
            return false;
        const QString text = key->text();
        // Keys with no printable text, such as arrows or function keys, pass untouched.
        if (text.isEmpty() || !text.at(0).isPrint())
            return false;
        // An open menu still needs Alt letters for its own mnemonics.
        if (qobject_cast<QMenu *>(watched) || qobject_cast<QMenuBar *>(watched))
            return false;
        event->accept();
        return true;
    }
};

} // namespace

void InstallAltKeys(QApplication &app)
{
    InstallAppFilterOnce<AltKeysFilter>(app, QStringLiteral("pellarAltKeys"));
}

} // namespace pellar
