/*
 * Builds the drop-down of a report form's close button, with one item that saves and closes and
 * one that closes without saving. The store is held through a QPointer, so once it is destroyed
 * both items do nothing.
 */
#include "core/ui/CloseMenu.h"

#include "core/dmSprawZq.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace pellar {

QMenu *CreateCloseMenu(TdtmSprawZq &store, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("CloseMenu"));
    QPointer<TdtmSprawZq> target(&store);
    QAction *save = menu->addAction(QStringLiteral("Zamknij i zapisz zmiany"));
    save->setObjectName(QStringLiteral("Zamknijizapiszzmiany1"));
    // The menu is the connection's context, so the handler goes when the menu does.
    QObject::connect(save, &QAction::triggered, menu, [target] {
        if (target)
            target->Zamknijizapiszzmiany1Click();
    });
    QAction *discard = menu->addAction(QStringLiteral("Zamknij bez zapisywania zmian"));
    discard->setObjectName(QStringLiteral("Zamknijbezzapisywaniazmian1"));
    QObject::connect(discard, &QAction::triggered, menu, [target] {
        if (target)
            target->Zamknijbezzapisywaniazmian1Click();
    });
    return menu;
}

} // namespace pellar
