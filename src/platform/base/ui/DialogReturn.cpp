#include "platform/base/ui/DialogReturn.h"

#include "platform/base/ui/AppFilter.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace pellar {

namespace {

class DialogReturnFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide)
            return false;
        auto *dialog = qobject_cast<QWidget *>(watched);
        if (!dialog || !dialog->isWindow() || dialog->windowModality() == Qt::NonModal || !dialog->parentWidget())
            return false;
        QWidget *under = dialog->parentWidget()->window();
        const QWidget *modal = QApplication::activeModalWidget();
        if (under->isVisible() && (!modal || modal == dialog || modal == under)) {
            under->activateWindow();
            QApplication::setActiveWindow(under);
        }
        return false;
    }
};

} // namespace

void InstallDialogReturn(QApplication &app)
{
    InstallAppFilterOnce<DialogReturnFilter>(app, QStringLiteral("pellarDialogReturn"));
}

} // namespace pellar
