// The program's entry: one instance per user, the main window whose creation runs the start-up,
// and the event loop only when the start-up went through.

#include "platform/base/ui/DialogReturn.h"
#include "platform/base/ui/AltKeys.h"
#include "platform/base/ui/MemoTabs.h"
#include "platform/base/ui/ScreenFit.h"
#include "common/ui/ScriptedRun.h"
#include "common/ui/ProgressWindow.h"
#include "common/ui/WaitWindow.h"
#include "core/DataModule1Zq.h"
#include "core/RecountRules.h"
#include "core/ReportContext.h"
#include "core/ui/FunSpec.h"
#include "core/ui/ReportFormRegistry.h"
#include "core/ui/ReportFormUi.h"
#include "exchange/ui/DyskWizZq.h"
#include "exchange/ui/ExchangeActions.h"
#include "forms/budget/ui/InpDWZq.h"
#include "forms/budget/ui/InpRB50Zq.h"
#include "forms/budget/ui/PorownajOkresyZqFrm.h"
#include "forms/plans/ui/RbPlanFrame.h"
#include "forms/plans/ui/DebtReportOpen.h"
#include "forms/plans/ui/FrmInpBilJZq.h"
#include "platform/base/Dialogs.h"
#include "platform/base/ui/WidgetDialogs.h"
#include "registry/Regon.h"
#include "registry/ui/BalanceMappingWindow.h"
#include "registry/ui/BalancePositionEditor.h"
#include "registry/ui/NewPeriodWizard.h"
#include "registry/ui/RegisterWindow.h"
#include "registry/ui/RegistryActions.h"
#include "registry/ui/ReportPlanEditor.h"
#include "platform/base/SingleInstance.h"
#include "platform/base/TerminationSignals.h"
#include "platform/data/ConnectionShutdown.h"
#include "platform/base/Translations.h"
#include "shell/ParamData.h"
#include "shell/Startup.h"
#include "shell/dmMainZq.h"
#include "shell/ui/AskDlg.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/MainWindowActions.h"
#include "shell/ui/NetWarning.h"
#include "shell/ui/Param.h"
#include "shell/ui/PellarApplication.h"
#include "shell/ui/StartWiz.h"
#include "shell/ui/UserPass.h"
#include "shell/ui/UsersDlg.h"

#include <QLocale>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// The main window's hold on the shared validation module: taken by the first error recount,
// kept to the end of the program, so that later recounts reuse the module.
bool g_holdsValidationModule = false;

// The functions of the libraries above the shell, handed to the main window.
// The error recount checks each report with the shared validation module, which stays alive
// afterwards; its progress bar is the recount's while a report is checked.
pellar::ReportValidator createValidator(const QString &rok, const QString &okres, pellar::ProgressSink &progress)
{
    using namespace pellar;
    if (!g_holdsValidationModule) {
        if (!CreateValidationModule())
            return {};
        g_holdsValidationModule = true;
    }
    TDataModule1Zq *module = DataModule1Zq();
    module->ReportYear = rok;
    module->ReportPeriod = okres;
    return [module, &progress](int idSpraw, const QString &kind) {
        MemTable &memMain = dtmMainZq().MemMain();
        const int idWom = memMain.fieldByName(QStringLiteral("ID_Wom")).asInteger();
        const QString unitType = memMain.fieldByName(QStringLiteral("TYPWom")).asString();
        module->ProgressBar = &progress;
        struct Detach
        {
            TDataModule1Zq *m;
            ~Detach() { m->ProgressBar = nullptr; }
        } detach{module};
        return RecountReport(*module, idSpraw, kind, idWom, unitType, appConfig().ProgramFolder);
    };
}

void wireMainWindowActions(pellar::MainWindowActions &actions)
{
    using namespace pellar;
    actions.runStartWizard = [] { return RunStartWizard(); };
    actions.runNetworkChecks = [](QString *stop) { return RunNetworkChecks(stop); };
    actions.showUserPrompt = [](QString *userId) { return ShowUserPrompt(userId); };
    actions.showUsersDialog = [] { ShowUsersDialog(); };
    actions.showParamsDialog = [] { ShowParamsDialog(); };
    actions.createValidator = createValidator;
    actions.openNewPeriodWizard = [](bool firstRun) { return OpenNewPeriodWizard(firstRun); };
    actions.openUnitRegister = [] { return OpenUnitRegister(); };
    actions.openReportPlanEditor = [] { return OpenReportPlanEditor(); };
    WireGroupAndClassificationActions(actions);
    actions.openBalancePositionEditor = [](const QString &kind) { return OpenBalancePositionEditor(kind); };
    actions.openBalanceMapping = [] { return OpenBalanceMapping(); };
    // The parameters dialog checks the unit's REGON with the register's validator.
    setRegonValidator([](const QString &regon) {
        TREGON check;
        check.Regon = regon;
        check.ValidateRegon();
        return check.ErrorCode;
    });
    actions.openSpecialFunctions = [] { OpenSpecialFunctions(); };
    // Dispatch wizard, archive check and the list of current reports.
    installExchangeActions(actions);
    actions.openPeriodComparison = [] { OpenPeriodComparison(); };
    // "Sprawdź dyskietkę": the import wizard.
    actions.openImportWizard = [](const QString &fileName) { return OpenImportWizard(fileName); };
    // The report store holds no windows: its long saves show the shared wait window.
    setStoreWaitMessageHandlers([](const QString &text) { ShowWaitMessage(text); }, [] { HideWaitMessage(); });
    // Report forms: plan entry choice, approval wizard, verification progress.
    InstallReportFormServices();
    // Each forms library registers its kinds; the main window opens them by kind.
    InstallBudgetForms();
    for (const char *kind : {"RB50", "RBZZ"}) {
        const QString k = QString::fromLatin1(kind);
        registerReportForm(k, [k](bool preview, int subtype) { OpenRb50ReportForm(k, preview, subtype); });
    }
    for (const char *kind : {"Z", "N", "PRBN", "PRBZ", "P", "U"}) {
        const QString k = QString::fromLatin1(kind);
        registerReportForm(k, [k](bool preview, int subtype) { OpenDebtReportForm(k, preview, subtype); });
    }
    for (const char *kind : {"RB30", "RB31", "RB32", "RB33"}) {
        const QString k = QString::fromLatin1(kind);
        registerReportForm(k, [k](bool preview, int subtype) { OpenPlanReportForm(k, preview, subtype); });
    }
    InstallBalanceForms();
    actions.openReport = [](const QString &kind, bool preview, int subtype) {
        openReportForm(kind, preview, subtype);
    };
}

// The exit status of a start that stopped before the main window ran (its message was shown).
constexpr int kStartStoppedExitStatus = 1;
// How long closing the connections may take after a signal: a lost server may never answer.
constexpr int kSignalEndSeconds = 5;

const QString kAlreadyRunningNoAnswer =
    QStringLiteral("Program Pellar jest już uruchomiony przez tego użytkownika, ale nie odpowiada. Poczekaj, "
                   "aż skończy pracę, albo zakończ go i uruchom ponownie.");

// A signal ends the program as "Koniec" does, without a question: the next start finds no
// socket, whatever was not committed is rolled back and the connections are closed. Nothing
// else runs: a window's own saving must not write half of its data on the way out.
[[noreturn]] void endOnSignal(pellar::SingleInstance &instance, int signal)
{
    pellar::TerminationSignals::armDeadline(kSignalEndSeconds);
    pellar::scriptedRunLog(QStringLiteral("signal %1").arg(signal));
    instance.stopListening();
    pellar::rollBackAndCloseAllConnections();
    std::fflush(nullptr);
    ::_exit(pellar::TerminationSignals::exitStatusFor(signal));
}

} // namespace

int main(int argc, char **argv)
{
    pellar::usePolishSystemLocale();
    pellar::PellarApplication app(argc, argv);
    pellar::PellarApplication::setApplicationName(pellar::kApplicationTitle);
    pellar::PellarApplication::setApplicationDisplayName(pellar::kApplicationTitle);
    pellar::InstallScreenFit(app); // every window inside the screen, whatever its size
    pellar::InstallMemoTabs(app);  // Tab leaves every memo
    pellar::InstallAltKeys(app);   // an Alt chord types nothing
    pellar::InstallDialogReturn(app); // the keyboard goes back to a form as its dialog goes

    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    pellar::installQtTranslation(app);
    pellar::setDialogService(std::make_unique<pellar::WidgetDialogService>());
    pellar::installScriptedRun(); // tests that start the installed program answer through it

    // A second start shows the running instance and ends, creating nothing. One that does not
    // answer is not replaced by a second copy.
    pellar::SingleInstance instance;
    switch (instance.findRunning()) {
    case pellar::SingleInstance::Peer::Shown:
        std::fputs("Pellar: program jest już uruchomiony; jego okno zostało przywołane.\n", stderr);
        return 0;
    case pellar::SingleInstance::Peer::Silent:
        pellar::showError(kAlreadyRunningNoAnswer, QStringLiteral("main.alreadyRunning"));
        return kStartStoppedExitStatus;
    case pellar::SingleInstance::Peer::None:
        break;
    }
    instance.listen();

    // From here a signal ends the program cleanly, during the start-up as well.
    pellar::TerminationSignals termination;
    QObject::connect(&termination, &pellar::TerminationSignals::terminationRequested,
                     [&instance](int signal) { endOnSignal(instance, signal); });
    pellar::InstallAskDialogs();
    pellar::InstallProgressWindow();
    wireMainWindowActions(pellar::mainWindowActions());

    auto form = std::make_unique<pellar::TMainForm>();
    QObject::connect(&instance, &pellar::SingleInstance::activateRequested, form.get(),
                     &pellar::TMainForm::ActivateInstanceMessage);
    int result = kStartStoppedExitStatus;
    if (form->FormCreate()) {
        // The server's client library put its own signal handlers in place when it connected;
        // they only cut the connections and leave the program running.
        termination.install();
        pellar::scriptedRunLog(QStringLiteral("running"));
        form->show();
        result = app.exec();
    }
    form.reset();
    // The validation module's read-only connection goes before the connections it copies.
    if (g_holdsValidationModule)
        pellar::FreeValidationModule();
    if (pellar::mainDataModuleExists())
        pellar::FreeMainDataModule();
    return result;
}
