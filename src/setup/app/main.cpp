// The setup program: decides how to install, runs the folder wizard and starts an installer.
// It has no window of its own and ends when the run is over.

#include "platform/base/ui/DialogReturn.h"
#include "platform/base/ui/AltKeys.h"
#include "platform/base/ui/MemoTabs.h"
#include "platform/base/ui/ScreenFit.h"
#include "common/ui/ScriptedRun.h"
#include "platform/base/Dialogs.h"
#include "platform/base/ui/WidgetDialogs.h"
#include "platform/base/Translations.h"
#include "setup/ui/FrmMain.h"

#include <QApplication>
#include <QLocale>

int main(int argc, char **argv)
{
    pellar::usePolishSystemLocale();
    QApplication app(argc, argv);
    pellar::InstallScreenFit(app); // every window inside the screen, whatever its size
    pellar::InstallMemoTabs(app);  // Tab leaves every memo
    pellar::InstallAltKeys(app);   // an Alt chord types nothing
    pellar::InstallDialogReturn(app); // the keyboard goes back to a window as its dialog goes
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    pellar::installQtTranslation(app);
    pellar::setDialogService(std::make_unique<pellar::WidgetDialogService>());
    pellar::installScriptedRun();

    pellar::TFrmMain form;
    const pellar::SetupDecision decision = form.FormCreate();
    pellar::scriptedRunLog(QStringLiteral("setup decision %1").arg(static_cast<int>(decision)));
    return 0;
}
