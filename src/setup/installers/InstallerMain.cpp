#include "setup/installers/InstallerMain.h"
#include "platform/base/ui/DialogReturn.h"
#include "platform/base/ui/AltKeys.h"
#include "platform/base/ui/MemoTabs.h"
#include "platform/base/ui/ScreenFit.h"

#include "common/ui/ScriptedRun.h"
#include "platform/base/Dialogs.h"
#include "platform/base/ui/WidgetDialogs.h"
#include "platform/base/Translations.h"

#include <QApplication>
#include <QLocale>

namespace pellar {

int runInstaller(int argc, char **argv, const std::function<bool(const QString &, QString *)> &work)
{
    pellar::usePolishSystemLocale();
    QApplication app(argc, argv);
    pellar::InstallScreenFit(app); // every window inside the screen, whatever its size
    pellar::InstallMemoTabs(app);  // Tab leaves every memo
    pellar::InstallAltKeys(app);   // an Alt chord types nothing
    pellar::InstallDialogReturn(app); // the keyboard goes back to a window as its dialog goes
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    installQtTranslation(app);
    setDialogService(std::make_unique<WidgetDialogService>());
    installScriptedRun();
    QString message;
    bool ok = false;
    try {
        ok = work(QCoreApplication::applicationDirPath(), &message);
    } catch (const std::exception &e) {
        message = QStringLiteral("Błąd instalacji: %1").arg(QString::fromStdString(e.what()));
    }
    if (ok) {
        showInformation(message, QStringLiteral("installer.done"));
        scriptedRunLog(QStringLiteral("installer finished"));
        return 0;
    }
    showError(message, QStringLiteral("installer.failed"));
    scriptedRunLog(QStringLiteral("installer failed"));
    return 1;
}

} // namespace pellar
