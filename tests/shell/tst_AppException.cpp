/*
 * Checks the crash-report side of the shell. The pure formatters turn the created forms, the
 * modules, the active control and an exception's details into report text, and then into a log
 * block with CR LF breaks. Other checks decide which senders are skipped. The TAppException
 * handler appends those blocks to except.log and shows a message box. The AppExceptionLog fixture
 * gives each test its own program and data folder. It also scripts the dialogs, so boxes are
 * recorded rather than shown and the tests can read them back.
 */
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "shell/AppConfig.h"
#include "shell/AppException.h"
#include "shell/ui/AppExceptionWindows.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace pellar;

namespace {

// Returns the whole file as UTF-8, or an empty string when it cannot be opened, so a missing log
// compares as empty instead of failing the test.
QString readLog(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A fixed machine description makes the O/S, RAM, SWAP and HDD lines predictable. The fractional
// sizes check rounding to one decimal: 1024.26 prints as 1024.3 and 12.34 as 12.3.
SystemInfo fixedSystem()
{
    SystemInfo s;
    s.platformName = "Linux";
    s.majorVersion = 6;
    s.minorVersion = 1;
    s.build = "0-13-amd64";
    s.servicePack = "Debian GNU/Linux 12 (bookworm)";
    s.ramAvailableMb = 1024.26;
    s.ramTotalMb = 4096;
    s.swapAvailableMb = 0;
    s.diskFreeMb = 12.34;
    return s;
}

// Every line of the block ends in CR LF, including lines inside the report text, whose LF and CR
// LF breaks both become CR LF. The block opens with an empty line and closes with a line of twenty
// dashes.
TEST(AppExceptionFormat, BlockWithAllLines)
{
    LogBlock block;
    block.when = QDateTime(QDate(2004, 3, 31), QTime(14, 5, 9));
    block.system = fixedSystem();
    block.program = "/opt/pellar/Pellar";
    block.comment = "stanowisko 2";
    block.user = "ADMIN";
    block.reportText = "Created forms: MainForm\nError: x\r\nsecond";
    EXPECT_EQ(BuildLogBlock(block).toStdString(),
              "\r\n"
              "2004-03-31 14:05:09\r\n"
              "O/S: Linux ver. 6.1 build 0-13-amd64 Debian GNU/Linux 12 (bookworm)\r\n"
              "RAM: 1024.3 MB/4096.0 MB\r\n"
              "SWAP: 0.0 MB\r\n"
              "HDD: 12.3 MB\r\n"
              "\r\n"
              "Program: /opt/pellar/Pellar\r\n"
              "Info: stanowisko 2\r\n"
              "User: ADMIN\r\n"
              "Created forms: MainForm\r\n"
              "Error: x\r\n"
              "second\r\n"
              "--------------------\r\n");
}

TEST(AppExceptionFormat, EmptyCommentAndUserAreLeftOut)
{
    LogBlock block;
    block.when = QDateTime(QDate(2004, 3, 31), QTime(14, 5, 9));
    block.system = fixedSystem();
    block.system.platformName.clear();
    block.program = "/p";
    block.reportText = "Error: x";
    const QString text = BuildLogBlock(block);
    EXPECT_TRUE(text.contains("O/S: ??? ver. 6.1"));
    EXPECT_FALSE(text.contains("Info: "));
    EXPECT_FALSE(text.contains("User: "));
    EXPECT_TRUE(text.endsWith("Program: /p\r\nError: x\r\n--------------------\r\n"));
}

// Forms and modules are joined by a comma and a space. An empty list still prints its label, with
// no trailing space. An empty active-control string still leaves an empty line before the blank
// separator. The Error code line appears only when databaseError is set.
TEST(AppExceptionFormat, ExceptionReportText)
{
    ExceptionDetails plain;
    plain.logMessage = "Dzielenie przez zero";
    EXPECT_EQ(
        ExceptionReportText({"MainForm", "frmParams"}, {"dtmMainZq"}, "Active control: Ed_Nazwa", plain),
        "Created forms: MainForm, frmParams\n"
        "Created modules: dtmMainZq\n"
        "Active control: Ed_Nazwa\n"
        "\n"
        "Error: Dzielenie przez zero");

    ExceptionDetails database;
    database.logMessage = "Błąd zapisu";
    database.databaseError = true;
    database.errorCode = "335544665";
    EXPECT_EQ(ExceptionReportText({}, {}, QString(), database), "Created forms:\n"
                                                                "Created modules:\n"
                                                                "\n"
                                                                "\n"
                                                                "Error: Błąd zapisu\n"
                                                                "Error code: 335544665");
}

// The arguments after the two lists are the active-control line, extra text, message, procedure
// name and optional details. Here an empty active-control line or extra text adds no line, unlike
// in ExceptionReportText. Procedure and Message appear only when non-empty. With details, an Error
// line follows, plus Error code for a database error.
TEST(AppExceptionFormat, LogErrorReportText)
{
    const QStringList forms{"MainForm"};
    EXPECT_EQ(LogErrorReportText(forms, {}, QString(), QString(), "Błąd zamknięcia danych (UwagiBlob)",
                                 "dmDrukZq.UwagiBlobCloseFree", nullptr),
              "Created forms: MainForm\n"
              "Created modules:\n"
              "Procedure/function: dmDrukZq.UwagiBlobCloseFree\n"
              "\n"
              "Message: Błąd zamknięcia danych (UwagiBlob)");

    ExceptionDetails handled;
    handled.logMessage = "boom";
    handled.databaseError = true;
    handled.errorCode = "7";
    EXPECT_EQ(LogErrorReportText(forms, {}, "Active form: MainForm", "linia 1\nlinia 2", QString(), QString(),
                                 &handled),
              "Created forms: MainForm\n"
              "Created modules:\n"
              "Active form: MainForm\n"
              "linia 1\nlinia 2\n"
              "\n"
              "Error: boom\n"
              "Error code: 7");
    handled.databaseError = false;
    EXPECT_EQ(LogErrorReportText({}, {}, QString(), QString(), "m", QString(), &handled),
              "Created forms:\nCreated modules:\n\nMessage: m\nError: boom");
}

// A control is followed by its window and that window's parents, while Panel1, which is not a
// window, is never named. A form alone lists its parents after "parent:". A top-level form has no
// suffix. Null for both arguments gives an empty string.
TEST(AppExceptionFormat, ActiveControlLine)
{
    QMainWindow main;
    main.setObjectName("MainForm");
    QDialog dialog(&main);
    dialog.setObjectName("frmParams");
    QWidget panel(&dialog);
    panel.setObjectName("Panel1");
    QLineEdit edit(&panel);
    edit.setObjectName("Ed_Nazwa");

    EXPECT_EQ(ActiveControlLine(&edit, &dialog),
              "Active control: Ed_Nazwa (owner/parent: frmParams, MainForm)");
    EXPECT_EQ(ActiveControlLine(nullptr, &dialog), "Active form: frmParams (parent: MainForm)");
    EXPECT_EQ(ActiveControlLine(nullptr, &main), "Active form: MainForm");
    EXPECT_EQ(ActiveControlLine(nullptr, nullptr), "");
    QLineEdit lonely;
    lonely.setObjectName("Lonely");
    EXPECT_EQ(ActiveControlLine(&lonely, nullptr), "Active control: Lonely");
}

// Grids, their viewport, anything inside the viewport such as an in-place editor, and widgets with
// pellarDataAware set are skipped. Ordinary editors, forms, plain QObjects and null are not
// skipped. InstallAppExceptionWindows is called first, as the fixture below also does.
TEST(AppExceptionFormat, SkippedSenders)
{
    InstallAppExceptionWindows();
    QDialog form;
    QTableView grid(&form);
    QLineEdit inPlaceEditor(grid.viewport());
    QLineEdit dataAware(&form);
    dataAware.setProperty("pellarDataAware", true);
    QLineEdit ordinary(&form);
    QObject notAWidget;

    EXPECT_TRUE(IsSkippedSender(&grid));
    EXPECT_TRUE(IsSkippedSender(grid.viewport()));
    EXPECT_TRUE(IsSkippedSender(&inPlaceEditor));
    EXPECT_TRUE(IsSkippedSender(&dataAware));
    EXPECT_FALSE(IsSkippedSender(&ordinary));
    EXPECT_FALSE(IsSkippedSender(&form));
    EXPECT_FALSE(IsSkippedSender(&notAWidget));
    EXPECT_FALSE(IsSkippedSender(nullptr));
}

// Registering the same object twice lists it only once. Deleting the object removes its name, so
// DataModuleNames does not report a destroyed module.
TEST(AppExceptionFormat, DataModulesNameThemselvesWhileTheyExist)
{
    auto *module = new QObject;
    module->setObjectName("dtmMainZq");
    RegisterDataModule(module);
    RegisterDataModule(module);
    EXPECT_EQ(DataModuleNames().count("dtmMainZq"), 1);
    delete module;
    EXPECT_FALSE(DataModuleNames().contains("dtmMainZq"));
}

// Each test gets a fresh program folder and data folder under a temporary directory, and its own
// handler whose log is data/except.log.
class AppExceptionLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The global configuration is saved whole and restored in TearDown, so these temporary
        // folders do not carry over into other tests.
        m_saved = appConfig();
        appConfig().ProgramFolder = m_dir.filePath("program");
        appConfig().PathData = m_dir.filePath("data");
        QDir().mkpath(appConfig().ProgramFolder);
        QDir().mkpath(appConfig().PathData);
        // Called only after PathData is set and created, which gives the handler the log path that
        // dataLog() names.
        m_handler.PointAtDataFolder();
        InstallAppExceptionWindows();
    }
    void TearDown() override
    {
        appConfig() = m_saved;
        // The database error reader is static and shared by every TAppException. One installed by
        // a test is cleared here so later tests see plain exception text.
        TAppException::setDatabaseErrorReader(nullptr);
    }
    QString dataLog() const { return m_dir.filePath("data/except.log"); }

    QTemporaryDir m_dir;
    AppConfig m_saved;
    TAppException m_handler;
    // Records message boxes instead of showing them. Tests inspect them through messages() and
    // texts().
    ScopedScriptedDialogs m_dialogs;
};

// A new handler is active and logs to the bare name except.log. Setting an empty name falls back
// to that default rather than leaving the handler with no log.
TEST_F(AppExceptionLog, DefaultsAndDataFolder)
{
    TAppException fresh;
    EXPECT_TRUE(fresh.Active());
    EXPECT_EQ(fresh.ErrorLog(), "except.log");
    fresh.setErrorLog(QString());
    EXPECT_EQ(fresh.ErrorLog(), "except.log");
    EXPECT_EQ(m_handler.ErrorLog(), dataLog());
}

// Writing appends to an existing log, and the earlier content stays. Each block starts with its
// own empty line, which gives "earlier" followed by two CR LF pairs. Each call adds exactly one
// dash-terminated block carrying the user name.
TEST_F(AppExceptionLog, EachReportIsOneBlockAppended)
{
    QFile existing(dataLog());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier\r\n");
    existing.close();

    m_handler.setUserName("Not Defined");
    EXPECT_TRUE(m_handler.WriteLog("Error: pierwszy"));
    EXPECT_TRUE(m_handler.WriteLog("Error: drugi"));
    const QString text = readLog(dataLog());
    EXPECT_TRUE(text.startsWith("earlier\r\n\r\n"));
    EXPECT_EQ(text.count("--------------------\r\n"), 2);
    EXPECT_EQ(text.count("User: Not Defined\r\n"), 2);
    const qsizetype first = text.indexOf("Error: pierwszy");
    const qsizetype second = text.indexOf("Error: drugi");
    ASSERT_GT(first, 0);
    EXPECT_GT(second, text.indexOf("--------------------"));
    EXPECT_TRUE(text.endsWith("Error: drugi\r\n--------------------\r\n"));
}

// When the log's folder is missing, the handler switches to the program folder and keeps that path
// even after the folder appears. Both blocks therefore land in program/except.log, and nothing is
// ever written under "gone".
TEST_F(AppExceptionLog, MissingDataFolderMovesTheLogToTheProgramFolderForGood)
{
    m_handler.setErrorLog(m_dir.filePath("gone/except.log"));
    EXPECT_TRUE(m_handler.WriteLog("Error: a"));
    const QString programLog = m_dir.filePath("program/except.log");
    EXPECT_EQ(m_handler.ErrorLog(), programLog);
    QDir().mkpath(m_dir.filePath("gone"));
    EXPECT_TRUE(m_handler.WriteLog("Error: b"));
    EXPECT_EQ(readLog(programLog).count("--------------------"), 2);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("gone/except.log")));

    TAppException bare; // a bare file name has no folder: the program folder as well
    EXPECT_TRUE(bare.WriteLog("Error: c"));
    EXPECT_EQ(bare.ErrorLog(), programLog);
}

// An exception from an ordinary sender writes a block with an Error line but no Error code. It
// shows exactly one error box holding the what() text.
TEST_F(AppExceptionLog, HandledExceptionIsLoggedAndShown)
{
    QDialog form;
    form.setObjectName("frmTest");
    QLineEdit ordinary(&form);
    m_handler.HandleException(&ordinary, std::make_exception_ptr(std::runtime_error("Zły format liczby")));
    const QString text = readLog(dataLog());
    EXPECT_TRUE(text.contains("\r\nError: Zły format liczby\r\n--------------------\r\n"));
    EXPECT_TRUE(text.contains("Created forms: "));
    EXPECT_FALSE(text.contains("Error code: "));
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages().at(0).kind, MessageKind::Error);
    EXPECT_EQ(m_dialogs->messages().at(0).text, "Zły format liczby");
}

// A grid sender and a deactivated handler both still show the message but write nothing. An
// inactive LogError with an empty message neither writes nor shows anything, so only two texts are
// recorded.
TEST_F(AppExceptionLog, SkippedSenderAndInactiveHandlerShowWithoutLogging)
{
    QTableView grid;
    m_handler.HandleException(&grid, std::make_exception_ptr(std::runtime_error("w siatce")));
    m_handler.setActive(false);
    QLineEdit ordinary;
    m_handler.HandleException(&ordinary, std::make_exception_ptr(std::runtime_error("wyłączony")));
    m_handler.LogError("info", QString(), "proc");
    EXPECT_FALSE(QFile::exists(dataLog()));
    EXPECT_EQ(m_dialogs->texts(), (QStringList{"w siatce", "wyłączony"}));
}

// The reader claims only logic_error. For it, message goes to the box, while logMessage (its line
// break turned into CR LF) and errorCode go to the log.
TEST_F(AppExceptionLog, DatabaseErrorAddsItsCode)
{
    TAppException::setDatabaseErrorReader([](const std::exception &e, ExceptionDetails &details) {
        if (!dynamic_cast<const std::logic_error *>(&e))
            return false;
        details.message = "Nie można zapisać danych.";
        details.logMessage = "Nie można zapisać danych.\ndriver: violation of PRIMARY KEY";
        details.errorCode = "335544665";
        return true;
    });
    QLineEdit ordinary;
    m_handler.HandleException(&ordinary, std::make_exception_ptr(std::logic_error("x")));
    const QString text = readLog(dataLog());
    EXPECT_TRUE(text.contains("Error: Nie można zapisać danych.\r\ndriver: violation of PRIMARY KEY\r\n"
                              "Error code: 335544665\r\n--------------------"));
    EXPECT_EQ(m_dialogs->texts(), QStringList{"Nie można zapisać danych."});
}

// With no reader installed, a DatabaseError is still recognised. Its first text is shown in the
// box and also logged, and its second text is logged on the next line.
TEST_F(AppExceptionLog, DatabaseLayerErrorShowsItsSentenceAndLogsTheDriverText)
{
    QLineEdit ordinary;
    m_handler.HandleException(&ordinary,
                              std::make_exception_ptr(DatabaseError("Nie można zapisać.", "UNIQUE failed")));
    EXPECT_TRUE(readLog(dataLog()).contains("Error: Nie można zapisać.\r\nUNIQUE failed\r\n---"));
    EXPECT_EQ(m_dialogs->texts(), QStringList{"Nie można zapisać."});
}

// A folder in the log's place makes the write fail. The box then carries the full report, followed
// by the write-failure note with the path and the reason, instead of the bare error text.
TEST_F(AppExceptionLog, FailedWriteShowsTheReportInsteadOfTheError)
{
    QDir().mkpath(m_dir.filePath("data/except.log")); // a folder where the file should be
    QLineEdit ordinary;
    m_handler.HandleException(&ordinary, std::make_exception_ptr(std::runtime_error("pierwotny")));
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    const Message &box = m_dialogs->messages().at(0);
    EXPECT_EQ(box.title, "BŁĄD");
    EXPECT_EQ(box.kind, MessageKind::Error);
    EXPECT_TRUE(box.text.startsWith("Wystąpił błąd: \nCreated forms:"));
    EXPECT_TRUE(
        box.text.contains("Error: pierwotny\n\nUwaga: nie powiodła się próba zapisu treści tego błędu do "
                          "pliku: \n" +
                          dataLog() + "\n\nz powodu błędu: \n"));
}

// LogError called inside a catch block picks up the exception in flight, so its what() becomes the
// Error line after Message. The box shows only the message argument.
TEST_F(AppExceptionLog, LogErrorWritesAndShowsItsMessage)
{
    try {
        throw std::runtime_error("w trakcie");
    } catch (const std::exception &) {
        m_handler.LogError(QString(), "Błąd zamknięcia danych (UwagiBlob)", "dmDrukZq.UwagiBlobCloseFree");
    }
    const QString text = readLog(dataLog());
    EXPECT_TRUE(text.contains("Procedure/function: dmDrukZq.UwagiBlobCloseFree\r\n\r\n"
                              "Message: Błąd zamknięcia danych (UwagiBlob)\r\nError: w trakcie\r\n"));
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages().at(0).title, "BŁĄD");
    EXPECT_EQ(m_dialogs->messages().at(0).text, "Błąd zamknięcia danych (UwagiBlob)");

    m_handler.LogError("tylko informacja", QString(), QString());
    EXPECT_EQ(m_dialogs->messages().size(), 1); // no message, no box
    EXPECT_TRUE(readLog(dataLog()).contains("Created modules:"));
}

// The write-failure note quotes the message before the file path when there is one. When there is
// none, the note goes straight to the path.
TEST_F(AppExceptionLog, LogErrorWriteFailureTellsWhy)
{
    QDir().mkpath(m_dir.filePath("data/except.log"));
    m_handler.LogError(QString(), "komunikat", QString());
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_TRUE(m_dialogs->messages().at(0).text.startsWith(
        "Uwaga: nie powiodła się próba zapisu treści wyjątku/błędu: \nkomunikat\n\ndo pliku: \n" + dataLog() +
        "\n\nz powodu błędu: \n"));
    // Clears the recorded boxes so the next assertion sees only the second note.
    m_dialogs->clear();
    m_handler.LogError(QString(), QString(), QString());
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_TRUE(m_dialogs->messages().at(0).text.startsWith(
        "Uwaga: nie powiodła się próba zapisu treści wyjątku/błędu do pliku: \n"));
}

// Guard returns the callable's result. It turns a std::exception into a logged, shown report and
// returns false. Anything not derived from std::exception, here an int, propagates to the caller.
TEST_F(AppExceptionLog, GuardHandlesStandardExceptionsAndPassesOthersOn)
{
    QLineEdit ordinary;
    EXPECT_TRUE(m_handler.Guard(&ordinary, [] { return true; }));
    EXPECT_FALSE(m_handler.Guard(&ordinary, []() -> bool { throw std::runtime_error("z pętli"); }));
    EXPECT_EQ(m_dialogs->texts(), QStringList{"z pętli"});
    EXPECT_TRUE(readLog(dataLog()).contains("Error: z pętli"));
    EXPECT_THROW(m_handler.Guard(&ordinary, []() -> bool { throw 42; }), int);
}

} // namespace
