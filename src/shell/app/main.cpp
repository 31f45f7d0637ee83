// The program's entry: one instance per user, the main window whose creation runs the start-up,
// and the event loop only when the start-up went through.

#include "platform/base/Dialogs.h"
#include "platform/base/SingleInstance.h"
#include "platform/base/Translations.h"
#include "shell/Startup.h"
#include "shell/dmMainZq.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/MainWindowActions.h"
#include "shell/ui/PellarApplication.h"

#include <memory>

namespace {

// The functions of the libraries above the shell, handed to the main window.
void wireMainWindowActions(pellar::MainWindowActions &actions)
{
    (void)actions;
}

} // namespace

int main(int argc, char **argv)
{
    pellar::PellarApplication app(argc, argv);
    pellar::PellarApplication::setApplicationName(pellar::kApplicationTitle);
    pellar::PellarApplication::setApplicationDisplayName(pellar::kApplicationTitle);

    // A second start shows the running instance and ends, creating nothing.
    pellar::SingleInstance instance;
    if (instance.notifyRunning())
        return 0;
    instance.listen();

    pellar::installQtTranslation(app);
    pellar::setDialogService(std::make_unique<pellar::WidgetDialogService>());
    wireMainWindowActions(pellar::mainWindowActions());

    auto form = std::make_unique<pellar::TMainForm>();
    QObject::connect(&instance, &pellar::SingleInstance::activateRequested, form.get(), [window = form.get()] {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    });
    int result = 0;
    if (form->FormCreate()) {
        form->show();
        result = app.exec();
    }
    form.reset();
    if (pellar::mainDataModuleExists())
        pellar::FreeMainDataModule();
    return result;
}
