/*
 * Checks how help topics become page files and how the help window shows them. Titles become page
 * names by dropping the section number and turning quotes and slashes into spaces. Lookup tries
 * the folder's index.txt first, then a page named after the title, then falls back to index.html.
 * The fixture builds a small help folder in a temporary directory and points the lookup at it with
 * SetHelpFile; TearDown closes the window and clears that setting so each test starts with no
 * window. The last test runs the same lookup against the shipped help folder and checks every link
 * between its pages.
 */
#include "platform/base/Dialogs.h"
#include "shell/AppConfig.h"
#include "shell/HelpTopics.h"
#include "shell/ui/HelpWindow.h"
#include "support/QtPrinters.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <ostream>

using namespace pellar;

namespace {

void writeFile(const QString &path, const QByteArray &text)
{
    // The parent folders are created first so nested paths such as "help/index.html" can be
    // written into a fresh temporary directory.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class HelpTopics : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_help = m_dir.filePath(QStringLiteral("help"));
        // index.html links to b.html, and b.html links outside the folder; the window test follows
        // both links and reads the titles "Start" and "B".
        writeFile(m_help + "/index.html", "<html><title>Start</title><a href=\"b.html\">b</a></html>");
        writeFile(m_help + "/b.html", "<html><title>B</title><a href=\"http://example.com/x\">x</a></html>");
        // A page named after a title with its number dropped, found with no index entry.
        writeFile(m_help + "/Weryfikacja danych w sprawozdaniu.html", "<html>w</html>");
        writeFile(m_help + "/users.html", "<html>u</html>");
        // The index maps titles to files, one "title=file" per line; the "#" line must be skipped,
        // and the second entry names a file that does not exist so the fallback can be tested.
        writeFile(m_help + "/index.txt", "# komentarz\n"
                                         "Dodawanie użytkowników i ustawianie uprawnień=users.html\n"
                                         "Brak pliku=missing.html\n");
        // Saved because defaultFolderBesideTheProgramOrInTheSourceTree overwrites ProgramFolder,
        // and the global setting would otherwise leak into later tests.
        m_savedProgramFolder = appConfig().ProgramFolder;
        SetHelpFile(m_help);
    }

    void TearDown() override
    {
        // Closing the window here keeps HelpWindow::current() null at the start of each test,
        // which missingHelpIsReportedInAPlainBox relies on.
        CloseHelpWindow();
        SetHelpFile({});
        appConfig().ProgramFolder = m_savedProgramFolder;
    }

    // Builds the absolute path that HelpPageFile is expected to return for a file of the help
    // folder.
    QString page(const QString &name) const { return QDir(m_help).absoluteFilePath(name); }

    QTemporaryDir m_dir;
    QString m_help;
    QString m_savedProgramFolder;
};

TEST(HelpPageName, quotesSlashesAndSectionNumbers)
{
    struct Case
    {
        QString topic;
        bool strip;
        QString name;
    };
    // With strip set, the leading number and its spaces go, including a double space. The slash
    // and each quote become one space each, so "Wysyłka/import \"Zq\"" gives two spaces before Zq
    // and one after it. A title that is only a number, or empty, gives an empty name.
    const QList<Case> cases = {
        {"3.3 Dodawanie użytkowników i ustawianie uprawnień", true,
         "Dodawanie użytkowników i ustawianie uprawnień"},
        {"2.1.2.2  Dane o użytkowniku", true, "Dane o użytkowniku"},
        {"2.3.4 Weryfikacja danych w sprawozdaniu", false, "2.3.4 Weryfikacja danych w sprawozdaniu"},
        {"2.4.1 Wczytanie danych z pliku (import danych)", true, "Wczytanie danych z pliku (import danych)"},
        {"5.1 Wysyłka/import \"Zq\"", true, "Wysyłka import  Zq "},
        {"4.2.5", true, ""},
        {"", true, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HelpPageName(c.topic, c.strip), c.name) << c.topic.toStdString();
}

TEST_F(HelpTopics, topicToPageFile)
{
    struct Case
    {
        QString topic;
        bool strip;
        QString file;
    };
    // The index is matched without regard to letter case, Polish letters included. A title kept
    // with its number matches no page. An index entry whose file is missing falls through to
    // index.html, as does any title that yields no page.
    const QList<Case> cases = {
        {"3.3 Dodawanie użytkowników i ustawianie uprawnień", true, "users.html"}, // by the index
        {"3.3 DODAWANIE UŻYTKOWNIKÓW I USTAWIANIE UPRAWNIEŃ", true, "users.html"}, // case aside
        {"2.3.4 Weryfikacja danych w sprawozdaniu", true, "Weryfikacja danych w sprawozdaniu.html"},
        {"2.3.4 weryfikacja danych w sprawozdaniu", true, "Weryfikacja danych w sprawozdaniu.html"},
        {"2.3.4 Weryfikacja danych w sprawozdaniu", false, "index.html"}, // number kept: no page
        {"9.9 Nieznany rozdział", true, "index.html"},
        {"1.1 Brak pliku", true, "index.html"}, // listed, but the file is missing
        {"", true, "index.html"},
        {"2.2", true, "index.html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HelpPageFile(c.topic, c.strip), page(c.file)) << c.topic.toStdString();
}

TEST_F(HelpTopics, noHelpInstalled)
{
    // A folder that does not exist makes HelpPageFile return an empty path instead of a fallback
    // page.
    SetHelpFile(m_dir.filePath(QStringLiteral("brak")));
    EXPECT_TRUE(HelpPageFile(QStringLiteral("3.3 Dodawanie"), true).isEmpty());

    // A folder without its start page is no help either.
    QFile::remove(page(QStringLiteral("index.html")));
    SetHelpFile(m_help);
    // Once index.html is gone, even the empty topic, which would otherwise map to the start page,
    // gives an empty path.
    EXPECT_TRUE(HelpPageFile(QString(), true).isEmpty());
}

TEST_F(HelpTopics, missingHelpIsReportedInAPlainBox)
{
    SetHelpFile(m_dir.filePath(QStringLiteral("brak")));
    ScopedScriptedDialogs dialogs;
    ShowHelpTopic(QStringLiteral("3.3 Dodawanie użytkowników i ustawianie uprawnień"), true);
    ASSERT_EQ(dialogs->messages().size(), 1);
    // Exactly one plain message is expected, and no window may be created when no help is found.
    EXPECT_EQ(dialogs->messages().at(0).text, "Brak zainstalowanego HTML Help");
    EXPECT_EQ(dialogs->messages().at(0).kind, MessageKind::Plain);
    EXPECT_EQ(HelpWindow::current(), nullptr);
}

TEST_F(HelpTopics, helpWindowShowsThePageAndFollowsOnlyLocalLinks)
{
    ScopedScriptedDialogs dialogs;
    ShowHelpTopic(QString(), true);
    EXPECT_TRUE(dialogs->messages().isEmpty());
    HelpWindow *window = HelpWindow::current();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    QTextBrowser *browser = window->browser();
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(page("index.html")));

    // Emitting anchorClicked directly drives the window's link handling without a mouse click. A
    // relative link resolves inside the help folder, and the title becomes "Pomoc - " plus the
    // page's title.
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("b.html")));
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(page("b.html")));
    EXPECT_EQ(window->windowTitle(), "Pomoc - B");
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("http://example.com/x")));
    // Neither a link to another host nor a relative path climbing out of the help folder may
    // change the page shown.
    Q_EMIT browser->anchorClicked(QUrl(QStringLiteral("../../etc/passwd")));
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(page("b.html")));

    // The same window serves the next topic.
    ShowHelpTopic(QStringLiteral("3.3 Dodawanie użytkowników i ustawianie uprawnień"), true);
    EXPECT_EQ(HelpWindow::current(), window);
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(page("users.html")));
}

// Help asked for from a modal window (the new-period wizard, the users) belongs to that window, so
// the modal window does not block it; afterwards help stands on its own again.
TEST_F(HelpTopics, helpFromAModalWindowIsThatWindowsOwn)
{
    ScopedScriptedDialogs dialogs;
    QDialog modal;
    // Starts at a value that equals neither the dialog nor null, so the check after exec fails if
    // the timer's lambda never ran.
    QWidget *owner = reinterpret_cast<QWidget *>(1);
    // The zero-delay timer fires inside modal.exec()'s event loop, so help is asked for while the
    // dialog is modal; reject then ends exec.
    QTimer::singleShot(0, &modal, [&] {
        ShowHelpTopic(QString(), true);
        HelpWindow *window = HelpWindow::current();
        owner = window ? window->parentWidget() : nullptr;
        EXPECT_TRUE(window && window->isWindow() && window->isVisible());
        modal.reject();
    });
    modal.exec();
    EXPECT_EQ(owner, &modal);
    // Asked for again once the dialog is closed, the window must have no parent.
    ShowHelpTopic(QString(), true);
    ASSERT_NE(HelpWindow::current(), nullptr);
    EXPECT_EQ(HelpWindow::current()->parentWidget(), nullptr);
}

TEST_F(HelpTopics, defaultFolderBesideTheProgramOrInTheSourceTree)
{
    SetHelpFile({});
    // Installed: the folder "help" of the program folder, found without regard to case.
    const QString program = m_dir.filePath(QStringLiteral("prog"));
    // The folder is written as "Help", yet the expected result keeps that spelling, so the lookup
    // must find it whatever its letter case.
    writeFile(program + "/Help/index.html", "<html></html>");
    appConfig().ProgramFolder = program;
    EXPECT_EQ(HelpFolder(), QDir(program).absoluteFilePath("Help"));

    // Run from a build folder: the tree's data/help.
    const QString tree = m_dir.filePath(QStringLiteral("tree"));
    writeFile(tree + "/data/help/index.html", "<html></html>");
    QDir().mkpath(tree + "/build/src/shell");
    // The program folder sits three levels below the tree, as in a build folder, and the lookup
    // must reach the tree's data/help from there.
    appConfig().ProgramFolder = tree + "/build/src/shell";
    EXPECT_EQ(HelpFolder(), QDir(tree).absoluteFilePath("data/help"));
}

TEST(ShippedHelp, pagesOfTheWindowsAndTheirLinks)
{
    const QString folder = QStringLiteral(PELLAR_DATA_DIR "/help");
    SetHelpFile(folder);
    const QDir dir(folder);
    struct Case
    {
        QString topic;
        QString file;
    };
    const QList<Case> cases = {
        {"", "index.html"},
        {"Okno główne", "okno-glowne.html"},
        {"Logowanie do programu", "logowanie.html"},
        {"3.3 Dodawanie użytkowników i ustawianie uprawnień", "uzytkownicy.html"},
        {"2.1.2.2  Dane o użytkowniku", "parametry.html"},
        {"Pierwsze uruchomienie programu", "pierwsze-uruchomienie.html"},
        {"2.2.1 Dodawanie i inicjalizacja okresu sprawozdawczego", "nowy-okres.html"},
        {"2.3.1.2 Opis formularza sprawozdań", "formularz-sprawozdania.html"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HelpPageFile(c.topic, true), dir.absoluteFilePath(c.file)) << c.topic.toStdString();

    // Every link between the pages leads to a page of the folder.
    const QRegularExpression href(QStringLiteral("href=\"([^\"#]+)"));
    for (const QString &name : dir.entryList({QStringLiteral("*.html")})) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = href.globalMatch(text); it.hasNext();) {
            const QString target = it.next().captured(1);
            // Each target is resolved against the help folder, so an absolute or external link
            // would fail this check.
            EXPECT_TRUE(QFileInfo::exists(dir.filePath(target))) << name.toStdString() << " -> "
                                                                  << target.toStdString();
        }
    }
    // Cleared by hand because this plain TEST has no fixture TearDown.
    SetHelpFile({});
}

} // namespace
