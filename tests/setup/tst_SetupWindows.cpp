/*
 * Drives the real Qt windows of setup. These are the configurator TFrmConfig, whose summary is
 * page 3, the upgrade window TFrmUpg with its reinstall confirmation TFrmUpgConf, the process
 * starter TqupAppExec, and the start form TFrmMain that links them. The fixture helpers open a
 * configurator on root() with a fixed adapter address, simulate typing into a folder edit, and
 * read one entry back from an INI file with TProfile. Tests press buttons, check page indexes and
 * messages, and then inspect what was written to winIni() and WomZq.ini. Where a window runs its
 * own modal loop, a QTimer acts inside that loop in place of the user.
 */
#include "setup/ui/FrmConfig.h"
#include "setup/ui/FrmMain.h"
#include "setup/ui/FrmUpg.h"
#include "setup/ui/qupexec.h"

#include "common/Profile.h"
#include "common/ui/WizardNotebook.h"
#include "platform/base/Dialogs.h"
#include "setup/SetupFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cerrno>

using namespace pellar;
using namespace pellar::test;

namespace {

class SetupWindowsTest : public SetupUser
{
protected:
    // The fixed adapter address gives WomZq.ini a predictable section name. QDialog::open shows
    // the window and returns at once, so the test can keep clicking.
    std::unique_ptr<TFrmConfig> wizard()
    {
        auto w = std::make_unique<TFrmConfig>(root());
        w->adapterAddress = [] { return QStringLiteral("0011AABBCCDD"); };
        w->open();
        return w;
    }
    // setText alone does not emit edited, so the signal is sent by hand to make the wizard react
    // as it would to typing.
    static void type(TFolderEdit *edit, const QString &text)
    {
        edit->edit()->setText(text);
        Q_EMIT edit->edited(text);
    }
    // With PELLAR_SCREENSHOT_DIR set, the window as it looks is saved there for a person to see.
    static void snapshot(QWidget *window, const char *name)
    {
        const QString dir = qEnvironmentVariable("PELLAR_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window->grab().save(QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }
    // Returns the text of one entry, read from the given section of an INI file.
    static QString section(const QString &file, const QString &name, const QString &key)
    {
        TProfile p;
        p.setFileName(file);
        p.setSection(name);
        p.setEntry(key);
        return p.text();
    }
};

TEST_F(SetupWindowsTest, DefaultModeGoesToTheSummaryAndWrites)
{
    ScopedScriptedDialogs dialogs;
    auto w = wizard();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Konfigurator programu Pellar"));
    EXPECT_EQ(w->lblHeader()->text(), QStringLiteral("Konfiguracja podstawowych parametrów programu"));
    EXPECT_EQ(w->lblInfo()->text(),
              QStringLiteral("Określenie ścieżki dostępu do głównego zbioru konfiguracyjnego"));
    EXPECT_FALSE(w->KostrilEdit()->isEnabled());
    EXPECT_EQ(w->KostrilEdit()->edit()->text(), root());
    EXPECT_FALSE(w->btnBack()->isVisible());
    EXPECT_EQ(w->btnNext()->text(), QStringLiteral("&Dalej >>"));
    snapshot(w.get(), "config-0");

    // In the default mode Next on page 0 jumps straight to the summary page 3 and creates the root
    // folder, but winIni() stays unwritten until the final Next.
    w->btnNext()->click();
    EXPECT_EQ(w->WizardNotebook1()->PageIndex(), 3);
    snapshot(w.get(), "config-3");
    EXPECT_TRUE(QFileInfo(root()).isDir());
    EXPECT_EQ(w->lblInfo()->text(), QStringLiteral("Wszystkie ustawienia ścieżek dostępu programu"));
    EXPECT_EQ(w->KostrilLabel()->text(), root() + QStringLiteral("/WomZq.ini"));
    EXPECT_EQ(w->summaryLabel(FolderKey::Backup)->text(), root() + QStringLiteral("/Backup"));
    EXPECT_EQ(w->btnNext()->text(), QStringLiteral("&Dalej >>"));
    EXPECT_TRUE(w->btnBack()->isVisible());
    EXPECT_FALSE(QFileInfo::exists(winIni()));

    // Back returns to the first page in the default mode.
    w->btnBack()->click();
    EXPECT_EQ(w->WizardNotebook1()->PageIndex(), 0);
    // The first Next goes from page 0 to page 3 again, and the second one finishes and writes both
    // files. The WomZq.ini section is named by the adapter address.
    w->btnNext()->click();
    w->btnNext()->click();
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(section(winIni(), QStringLiteral("Halbrin"), QStringLiteral("WomZq")),
              root() + QStringLiteral("/WomZq.ini"));
    EXPECT_EQ(section(root() + QStringLiteral("/WomZq.ini"), QStringLiteral("0011AABBCCDD"),
                      QStringLiteral("PathFrm")),
              root() + QStringLiteral("/Dane/Frm"));
    EXPECT_TRUE(dialogs->messages().isEmpty());
}

TEST_F(SetupWindowsTest, ManualModeThroughEveryPage)
{
    ScopedScriptedDialogs dialogs;
    const QString w = path(QStringLiteral("inst"));
    QDir().mkpath(w);
    auto wiz = wizard();
    // The check box switches to the manual mode and enables the root edit. The surrounding quotes
    // typed here are dropped, as the label shows.
    wiz->CheckBox1()->setChecked(true);
    EXPECT_TRUE(wiz->KostrilEdit()->isEnabled());
    type(wiz->KostrilEdit(), QStringLiteral("\"") + w + QStringLiteral("\""));
    EXPECT_EQ(wiz->KostrilLabel()->text(), w + QStringLiteral("/WomZq.ini"));
    wiz->btnNext()->click();
    ASSERT_EQ(wiz->WizardNotebook1()->PageIndex(), 1);
    EXPECT_EQ(wiz->lblInfo()->text(), QStringLiteral("Określenie podstawowych ścieżek dostępu "));
    EXPECT_EQ(wiz->folderEdit(FolderKey::Data)->edit()->text(), w + QStringLiteral("/Dane"));
    EXPECT_EQ(wiz->folderEdit(FolderKey::Poczta)->edit()->text(), w + QStringLiteral("/Poczta"));
    // In the manual mode WomZq.ini already exists after page 0, before anything is finished.
    EXPECT_TRUE(QFileInfo(w + QStringLiteral("/WomZq.ini")).isFile());

    const QString m = path(QStringLiteral("m"));
    type(wiz->folderEdit(FolderKey::Main), m);
    // Changing Main re-derives Frm from it as m + "/dane/frm", in lower case unlike the default
    // "Dane/Frm".
    EXPECT_EQ(wiz->folderEdit(FolderKey::Frm)->edit()->text(), m + QStringLiteral("/dane/frm"));
    snapshot(wiz.get(), "config-1");
    type(wiz->folderEdit(FolderKey::Tools), QStringLiteral("narzedzia"));
    wiz->btnNext()->click();
    ASSERT_EQ(wiz->WizardNotebook1()->PageIndex(), 2);
    snapshot(wiz.get(), "config-2");
    EXPECT_EQ(wiz->folderEdit(FolderKey::Tools)->edit()->text(), QStringLiteral("narzedzia"));
    // A relative folder is refused with a message; the page stays.
    wiz->btnNext()->click();
    EXPECT_EQ(wiz->WizardNotebook1()->PageIndex(), 2);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(
        dialogs->messages().at(0).text.startsWith(QStringLiteral("Ścieżka do programów narzędziowych")));
    type(wiz->folderEdit(FolderKey::Tools), QString()); // emptied: its default under R
    // An emptied folder falls back to its default under root(), not under the chosen "inst"
    // folder.
    EXPECT_EQ(wiz->folderEdit(FolderKey::Tools)->edit()->text(), root() + QStringLiteral("/Tools"));
    wiz->btnNext()->click();
    ASSERT_EQ(wiz->WizardNotebook1()->PageIndex(), 3);
    wiz->btnBack()->click();
    EXPECT_EQ(wiz->WizardNotebook1()->PageIndex(), 2);
    wiz->btnNext()->click();
    wiz->btnNext()->click();
    EXPECT_EQ(wiz->result(), QDialog::Accepted);
    const QString file = w + QStringLiteral("/WomZq.ini");
    // The manual mode stores its entry under the key "Pellar" and its paths under the section
    // "configZq", instead of the "WomZq" key and the adapter-address section of the default mode.
    EXPECT_EQ(section(winIni(), QStringLiteral("Halbrin"), QStringLiteral("Pellar")), file);
    EXPECT_EQ(section(file, QStringLiteral("configZq"), QStringLiteral("PathData")),
              m + QStringLiteral("/dane"));
    EXPECT_EQ(section(file, QStringLiteral("configZq"), QStringLiteral("PathTools")),
              root() + QStringLiteral("/Tools"));
}

TEST_F(SetupWindowsTest, CancelAndTitleBarCloseWriteNothing)
{
    // Three ways to leave: 0 is the Anuluj button, 1 is the title bar close, 2 is Escape. Each
    // must reject, write no winIni(), and leave WomZq.ini empty or absent, since size() gives 0
    // either way.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        ScopedScriptedDialogs dialogs;
        auto w = wizard();
        w->btnNext()->click();
        ASSERT_EQ(w->WizardNotebook1()->PageIndex(), 3);
        if (way == 0) {
            w->btnAnuluj()->click();
        } else if (way == 1) {
            w->close();
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(w.get(), &escape);
        }
        EXPECT_EQ(w->result(), QDialog::Rejected);
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(QFileInfo::exists(winIni()));
        EXPECT_EQ(QFileInfo(root() + QStringLiteral("/WomZq.ini")).size(), 0);
    }
}

TEST_F(SetupWindowsTest, ConfigurationThatCannotBeWrittenKeepsTheWizardOpen)
{
    ScopedScriptedDialogs dialogs;
    auto w = wizard();
    w->btnNext()->click();
    ASSERT_EQ(w->WizardNotebook1()->PageIndex(), 3);
    // The folder is replaced by a regular file before the finish.
    QDir(root()).removeRecursively();
    write(root(), "x");
    w->btnNext()->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->result(), QDialog::Accepted);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_TRUE(dialogs->messages().at(0).text.contains(root() + QStringLiteral("/WomZq.ini")));
}

TEST_F(SetupWindowsTest, UpgradeWindowsAnswer)
{
    struct Case
    {
        const char *name;
        std::function<void(TFrmUpg &)> act;
        int result;
    };
    // Dalej accepts, Anuluj rejects, Instaluj ponownie returns ResultAll, and closing or Escape
    // rejects.
    const Case cases[] = {
        {"Dalej", [](TFrmUpg &w) { w.BtnDalej()->click(); }, QDialog::Accepted},
        {"Anuluj", [](TFrmUpg &w) { w.BtnStop()->click(); }, QDialog::Rejected},
        {"Instaluj ponownie", [](TFrmUpg &w) { w.BtnNowa()->click(); }, TInstallerWindow::ResultAll},
        {"title bar", [](TFrmUpg &w) { w.close(); }, QDialog::Rejected},
        {"Esc",
         [](TFrmUpg &w) {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(&w, &escape);
         },
         QDialog::Rejected},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFrmUpg w;
        // The marked default; while a button has the focus, Enter presses that one.
        EXPECT_TRUE(w.BtnStop()->isDefault());
        w.open();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Instalator programu Pellar"));
        EXPECT_EQ(w.size(), QSize(607, 439));
        EXPECT_EQ(w.BtnDalej()->text(), QStringLiteral("&Dalej >"));
        EXPECT_EQ(w.BtnStop()->text(), QStringLiteral("&Anuluj"));
        EXPECT_EQ(w.BtnNowa()->text(), QStringLiteral("&Instaluj ponownie"));
        // BtnStop is the default button, but the focus starts on BtnDalej, so Enter at first
        // presses Dalej.
        EXPECT_EQ(w.focusWidget(), w.BtnDalej());
        snapshot(&w, "upgrade");
        c.act(w);
        EXPECT_EQ(w.result(), c.result);
    }
    TFrmUpgConf confirm;
    // The confirmation has exactly two buttons and starts with the focus on BtnStop, so Enter
    // rejects. It is then opened again to show that Dalej accepts.
    EXPECT_EQ(confirm.findChildren<QPushButton *>().size(), 2);
    confirm.open();
    snapshot(&confirm, "reinstall");
    // The warning before the data go: Enter keeps them.
    EXPECT_EQ(confirm.focusWidget(), confirm.BtnStop());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(confirm.focusWidget(), &enter);
    EXPECT_EQ(confirm.result(), QDialog::Rejected);
    confirm.open();
    confirm.BtnDalej()->click();
    EXPECT_EQ(confirm.result(), QDialog::Accepted);
}

TEST_F(SetupWindowsTest, ProcessStarter)
{
    ScopedScriptedDialogs dialogs;
    QObject notWindow;
    // An owner that is not a widget is refused: create returns nullptr and shows one Error
    // message.
    EXPECT_EQ(TqupAppExec::create(&notWindow), nullptr);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).text, QStringLiteral("TqupExec can only be placed in a form"));
    EXPECT_EQ(dialogs->messages().at(0).title, QStringLiteral("Error"));

    // Records the lParam of every TqupExecEvent it receives, which carries the exit code.
    struct Owner : QWidget
    {
        QList<int> notices;
        bool event(QEvent *e) override
        {
            if (e->type() == TqupExecEvent::EventType)
                notices << static_cast<TqupExecEvent *>(e)->lParam();
            return QWidget::event(e);
        }
    } owner;
    TqupAppExec *exec = TqupAppExec::create(&owner);
    ASSERT_NE(exec, nullptr);
    EXPECT_TRUE(exec->Wait);
    EXPECT_EQ(exec->ResultCode, 0);
    EXPECT_EQ(exec->ShowType, TqupShowType::sstShowNormal);
    // The expected number 4 is checked as given.
    EXPECT_EQ(showCommand(TqupShowType::sstShowNoActivate), 4);
    QStringList calls;
    exec->BeforeExecute = [&](TqupAppExec *) { calls << QStringLiteral("before"); };
    exec->AfterExecute = [&](TqupAppExec *) { calls << QStringLiteral("after"); };

    // Waited for: the exit code comes back and the owner hears of it.
    exec->ApplicationName = QStringLiteral("/bin/sh");
    exec->Parameters = QStringLiteral("-c \"exit 7\"");
    exec->Execute();
    // After a waited run ResultCode is -1 and the program's status, 7, is in ExitCode.
    EXPECT_EQ(exec->ResultCode, -1);
    EXPECT_EQ(exec->ExitCode, 7);
    // No event loop runs here, so posted notices reach the owner only when flushed.
    QCoreApplication::sendPostedEvents(&owner);
    EXPECT_EQ(owner.notices, QList<int>{7});

    // Not waited for: the exit code stays as it was and is posted all the same.
    exec->Wait = false;
    exec->Parameters = QStringLiteral("-c true");
    exec->Execute();
    EXPECT_EQ(exec->ResultCode, -1);
    EXPECT_EQ(exec->ExitCode, 7);
    QCoreApplication::sendPostedEvents(&owner);
    EXPECT_EQ(owner.notices, (QList<int>{7, 7}));

    // A bare name is never looked up on the search path; a missing program gives its error.
    const struct
    {
        QString program;
        int error;
    } failures[] = {
        {QStringLiteral("sh"), ENOENT}, {path(QStringLiteral("none")), ENOENT}, {path(QString()), EACCES}};
    for (const auto &f : failures) {
        exec->ApplicationName = f.program;
        exec->Execute();
        EXPECT_EQ(exec->ResultCode, f.error) << f.program.toStdString();
    }
    QCoreApplication::sendPostedEvents(&owner);
    // The callbacks run for failed starts too: before and after for each of the 5 Execute calls,
    // which makes 10 entries.
    EXPECT_EQ(calls.size(), 2 * (2 + 3));
    EXPECT_EQ(calls.first(), QStringLiteral("before"));
    EXPECT_EQ(calls.last(), QStringLiteral("after"));
}

// The start form's own windows answer the run: a scripted run through the real wizard.
TEST_F(SetupWindowsTest, StartFormRunsTheWizardAndStartsTheInstaller)
{
    ScopedScriptedDialogs dialogs;
    TFrmMain form;
    ASSERT_NE(form.RunSetup(), nullptr);
    // The wizard is finished by pressing Next twice once it is up.
    int presses = 0;
    QTimer timer;
    // FormCreate blocks in the wizard's modal loop. This timer fires inside that loop and presses
    // Next whenever a TFrmConfig is the active modal window: the first press goes to page 3, the
    // second finishes.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<TFrmConfig *>(QApplication::activeModalWidget())) {
            ++presses;
            w->btnNext()->click();
        }
    });
    timer.start(10);
    EXPECT_EQ(form.FormCreate(), SetupDecision::Install);
    EXPECT_EQ(presses, 2);
    // No installer beside the test program: the failed start is reported.
    ASSERT_EQ(dialogs->messages().size(), 1);
    // Grenna is not beside the test program, so the start fails with ENOENT and is reported by its
    // message id. The configuration is still written.
    EXPECT_EQ(dialogs->messages().at(0).id, QStringLiteral("setup.installerNotStarted"));
    EXPECT_EQ(form.RunSetup()->ResultCode, ENOENT);
    EXPECT_TRUE(QFileInfo(winIni()).isFile());
}

} // namespace

namespace {

// A folder that cannot be made (a regular file stands where the home folder should be, so root
// cannot write there either): the message, and no installer.
TEST_F(SetupWindowsTest, UnwritableFolderGivesTheMessageAndStartsNothing)
{
    ScopedScriptedDialogs dialogs;
    write(path(QStringLiteral("plik")), "x");
    // HOME points at a regular file, so the default root, WomZq under HOME, cannot be created.
    qputenv("HOME", path(QStringLiteral("plik")).toLocal8Bit());
    TFrmMain form;
    QStringList steps;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *w = qobject_cast<TFrmConfig *>(QApplication::activeModalWidget());
        if (!w)
            return;
        // The first tick presses Next and records the page, which stays 0 after the failure; the
        // next tick cancels.
        if (steps.isEmpty()) {
            w->btnNext()->click();
            steps << QString::number(w->WizardNotebook1()->PageIndex());
        } else {
            steps << QStringLiteral("anuluj");
            w->btnAnuluj()->click();
        }
    });
    timer.start(10);
    EXPECT_EQ(form.FormCreate(), SetupDecision::Install);
    EXPECT_EQ(steps, (QStringList{QStringLiteral("0"), QStringLiteral("anuluj")}));
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).text,
              QStringLiteral("Nie można utworzyć katalogu %1/WomZq.").arg(path(QStringLiteral("plik"))));
    // ResultCode stays at its initial 0 because no installer was run.
    EXPECT_EQ(form.RunSetup()->ResultCode, 0); // nothing was started
    EXPECT_FALSE(QFileInfo::exists(winIni()));
}

} // namespace
