// The start-up and the main window driven as an operator would: configuration, first start,
// first period, log-in, the lists and buttons, the hidden functions and the closing question.

#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "shell/AppConfig.h"
#include "shell/Startup.h"
#include "shell/StartupDiagnosis.h"
#include "shell/UserRights.h"
#include "shell/dmMainZq.h"
#include "shell/ui/MainForm.h"
#include "shell/ui/MainWindowActions.h"
#include "common/ui/WaitWindow.h"
#include "support/GridHeadings.h"
#include "support/SqliteFile.h"
#include "support/TcpProxy.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QTcpServer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QStyle>
#include <QToolButton>
#include <gtest/gtest.h>

#include <unistd.h>

using namespace pellar;

namespace {

void writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// An SQLite file with the given statements run in it, as another program would leave one.
void writeSqlite(const QString &path, const QList<const char *> &statements)
{
    test::SqliteFile file(QStringLiteral("another-program"), path);
    for (const char *statement : statements)
        execSql(file.db, QString::fromLatin1(statement));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void exec(const QString &sql)
{
    try {
        execSql(mainDatabase(), sql);
    } catch (const DatabaseError &e) {
        ADD_FAILURE() << e.logText().toStdString();
        throw;
    }
}

// What the first-start wizard leaves: the local-government unit and its administrator.
bool firstStart()
{
    exec(QStringLiteral("insert into PARAMS (TYPUZYTK, IDWOM, TYPWOM, REGON, WK, PK, GK, GT, PT, NAZWA, "
                        "WOJEWODZTWO, POWIAT, GMINA) values ('G', 5, 'G', '000000000', '02', '01', '01', '1', "
                        "'1', 'Gmina Bolesławiec', 'DOLNOŚLĄSKIE', 'bolesławiecki', 'Bolesławiec')"));
    TdtmUser::createAdministrator(mainDatabase(), QStringLiteral("ADM"), QStringLiteral("tajne"));
    return true;
}

// What the new-period wizard leaves: the first quarter of 2004 with two units and a group.
bool openFirstPeriod()
{
    SqlQuery period(mainDatabase(), QStringLiteral("insert into OKRESD (ROK, OKRES, OKRES2, OPZAM, OPOTW, DPOCZ, "
                                                   "DKON) values ('04', '1', 0, '1000', 'B', :P, :K)"));
    period.setParam(QStringLiteral("P"), QDate(2004, 1, 1));
    period.setParam(QStringLiteral("K"), QDate(2004, 3, 31));
    period.exec();
    exec(QStringLiteral("insert into WomOBS (ROK, OKRES, OKRES2, ID_Wom, NAZWA, WK, PK, GK, GT, PT, TYPWom, GMINA, "
                        "POWIAT, WOJEWODZTWO) values ('04', '1', 0, 5, 'Gmina Bolesławiec', '02', '01', '01', '1', "
                        "'1', 'G', 'Bolesławiec', 'bolesławiecki', 'DOLNOŚLĄSKIE')"));
    const char *units[] = {
        "90000, 'jednostki budżetowe', '000000000', '01', 'G'",
        "1, 'Szkoła Podstawowa nr 1', '230851277', '02', 'J'",
        "2, 'Miejski Ośrodek Pomocy Społecznej', '230851283', '02', 'J'",
    };
    for (const char *unit : units)
        exec(QStringLiteral("insert into ZqOBS (ROK, OKRES, OKRES2, ID_Zq, NAZWA, REGON, GK, TYP_Zq, ID_Wom, WK, PK, "
                            "GT, PT) values ('04', '1', 0, %1, 5, '02', '01', '1', '1')")
                 .arg(QString::fromUtf8(unit)));
    for (const char *kind : {"D", "W"}) {
        const qint64 id = insertReturningKey(
            mainDatabase(), QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"),
            {{QStringLiteral("ID_Zq"), 1}, {QStringLiteral("ID_Wom"), 5}, {QStringLiteral("ROK"), QStringLiteral("04")},
             {QStringLiteral("OKRES"), QStringLiteral("1")}, {QStringLiteral("OKRES2"), 0},
             {QStringLiteral("TYPSPR"), QString::fromLatin1(kind)}, {QStringLiteral("PODTYP"), 0},
             {QStringLiteral("WERSJA"), -1}, {QStringLiteral("DAT_SKW"), QDateTime(QDate(2004, 4, 15), QTime())}});
        SqlQuery q(mainDatabase(), QStringLiteral("insert into ZqSPRAWAKT (ID_Zq, ID_Wom, ROK, OKRES, OKRES2, TYPSPR, "
                                                  "PODTYP, WERSJA, IDSPRAW, DAT_SKW, PRZEKAZ) "
                                                  "values (1, 5, '04', '1', 0, :T, 0, -1, :I, :D, '1')"));
        q.setParam(QStringLiteral("T"), QString::fromLatin1(kind));
        q.setParam(QStringLiteral("I"), id);
        q.setParam(QStringLiteral("D"), QDateTime(QDate(2004, 4, 15), QTime()));
        q.exec();
    }
    dtmMainZq().period().ChooseCurrentPeriod();
    return true;
}

class MainFormTest : public ::testing::TestWithParam<Backend>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        QString extra;
        if (GetParam() == Backend::Firebird) {
            QString whyNot;
            const auto server = test::FirebirdTestServer::fromEnvironment(&whyNot);
            if (!server) {
                if (test::FirebirdTestServer::required())
                    FAIL() << whyNot.toStdString();
                GTEST_SKIP() << whyNot.toStdString();
            }
            m_database = test::TestDatabase::create(Backend::Firebird, QStringLiteral(PELLAR_DATA_DIR), &whyNot);
            ASSERT_TRUE(m_database) << whyNot.toStdString();
            m_database->closeAll();
            const QString gdb = m_database->settings().gdbPath;
            extra = QStringLiteral("GDBPath=%1\nGDBBuforPath=%1\nGDBUser=%2\nGDBPassword=%3\n")
                        .arg(gdb, server->user, server->password);
        }
        const QString configDir = m_dir.filePath(QStringLiteral("config"));
        QDir().mkpath(configDir);
        qputenv("XDG_CONFIG_HOME", configDir.toLocal8Bit());
        m_configFile = m_dir.filePath(QStringLiteral("WomZq.ini"));
        const QString key = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        writeFile(QDir(configDir).filePath(QStringLiteral("win.ini")),
                  QStringLiteral("[Halbrin]\n%1=%2\n").arg(key, m_configFile));
        writeFile(m_configFile, QStringLiteral("[configZq]\nPathData=%1\nPathMain=%2\n%3")
                                    .arg(m_dir.filePath(QStringLiteral("dane")), QStringLiteral(PELLAR_SOURCE_DIR),
                                         extra));
        // Shared by the group of the program's users, as the installation leaves it.
        QFile::setPermissions(m_configFile,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
        QDir().mkpath(m_dir.filePath(QStringLiteral("dane"))); // Setup makes the data folder
        appConfig() = AppConfig{};
        UserSession::logOut();
        setProgramStopping(false);

        MainWindowActions &a = mainWindowActions();
        a = MainWindowActions{};
        a.runStartWizard = [] { return firstStart(); };
        a.openNewPeriodWizard = [this](bool firstRun) {
            m_periodWizardRuns.append(firstRun);
            return m_cancelPeriod ? false : openFirstPeriod();
        };
        a.showUserPrompt = [this](QString *userId) {
            *userId = m_userId;
            return !m_cancelLogin;
        };
        a.openReport = [this](const QString &kind, bool preview, int) {
            EXPECT_FALSE(preview);
            m_opened.append(kind);
        };
        a.createValidator = [](const QString &, const QString &, ProgressSink &) {
            return ReportValidator([](int, const QString &) { return ValidationOutcome::Clean; });
        };
        a.showUsersDialog = [] {};
        a.showParamsDialog = [] {};
    }

    void TearDown() override
    {
        m_form.reset();
        if (mainDataModuleExists())
            FreeMainDataModule();
        mainWindowActions() = MainWindowActions{};
        UserSession::logOut();
        setProgramStopping(false);
        if (m_database)
            m_database->closeAll();
    }

    QString configText() const
    {
        QFile file(m_configFile);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A configuration file of these bytes, whatever they are.
    void useBytes(const QByteArray &bytes)
    {
        QFile file(m_configFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // The next start reads this configuration, as a program started anew would.
    void useConfig(const QString &text)
    {
        writeFile(m_configFile, text);
        appConfig() = AppConfig{};
        setProgramStopping(false);
        m_form.reset();
        if (mainDataModuleExists())
            FreeMainDataModule();
    }

    bool start()
    {
        m_form = std::make_unique<TMainForm>();
        ScopedPasswordPrompter prompter([](const QString &, const QString &, QChar, QString &text) {
            text = QStringLiteral("tajne");
            return true;
        });
        return m_form->FormCreate();
    }

    QTemporaryDir m_dir;
    QString m_configFile;
    std::unique_ptr<test::TestDatabase> m_database;
    std::unique_ptr<TMainForm> m_form;
    QString m_userId = QStringLiteral("ADM");
    bool m_cancelLogin = false;
    bool m_cancelPeriod = false;
    QList<bool> m_periodWizardRuns;
    QStringList m_opened;
};

} // namespace

TEST_P(MainFormTest, ANewcomerStartsOnAFreshDataFolderAndSeesThePeriod)
{
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(start()) << dialogs->texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->texts().join('\n').toStdString();
    EXPECT_EQ(m_periodWizardRuns, QList<bool>{true});

    TMainForm &form = *m_form;
    EXPECT_TRUE(form.versionLabel()->text().startsWith(
        GetParam() == Backend::Sqlite ? QStringLiteral("Wersja: 3.0.1/p") : QStringLiteral("Wersja: 3.0.1/i")));
    EXPECT_TRUE(form.versionLabel()->text().contains(QStringLiteral("Wersja bazy: 3.0 (")));
    EXPECT_EQ(form.tabs()->tabText(form.tabs()->currentIndex()), QStringLiteral("Sprawozdania"));
    EXPECT_TRUE(form.setUserButton()->isChecked());
    EXPECT_EQ(form.activeUserEdit()->text(), QStringLiteral("ADM"));
    EXPECT_EQ(ActiveUserId(), QStringLiteral("ADM"));

    // The group comes first in the list; start-up moves to the first unit whose reports are entered.
    EXPECT_EQ(dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).asInteger(), 1);
    EXPECT_EQ(form.unitSelector()->currentText(), QStringLiteral("Szkoła Podstawowa nr 1"));
    EXPECT_EQ(form.unitsGrid()->model()->rowCount(), 3);
    EXPECT_EQ(form.reportGrid()->model()->rowCount(), 2);
    EXPECT_EQ(form.reportGrid()->model()->index(0, 4).data().toString(), QStringLiteral("Brak"));
    // Every word the status and version columns can hold is shown whole, and every heading.
    {
        const QTableView *grid = form.reportGrid();
        const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
        for (const auto &[column, word] :
             {std::pair{4, "Zatwierdzone"}, {4, "Otwarte"}, {1, "Pierwotne"}, {1, "Korekta 10"}})
            EXPECT_GE(grid->columnWidth(column),
                      grid->fontMetrics().horizontalAdvance(QString::fromUtf8(word)) + margins)
                << word;
        test::ExpectHeadingsWhole(grid);
    }
    // The dispatch list's "Wysyłka" shows "Nie wysłane" whole, measured as the view itself
    // measures its cells: by the font's fractional widths, not the rounded ones.
    {
        QTableView *dispatch = nullptr;
        for (QTableView *grid : form.findChildren<QTableView *>())
            if (grid->property("dispatchColumns").toBool())
                dispatch = grid;
        ASSERT_NE(dispatch, nullptr);
        const int column = dispatch->model()->columnCount() - 1;
        EXPECT_EQ(dispatch->model()->headerData(column, Qt::Horizontal).toString(), QStringLiteral("Wysyłka"));
        EXPECT_EQ(dispatch->model()->index(0, column).data().toString(), QStringLiteral("Nie wysłane"));
        const QAbstractItemView *view = dispatch; // its measure of a column is public here
        EXPECT_GE(dispatch->columnWidth(column), view->sizeHintForColumn(column));
    }

    // The administrator holds every right; the half-year reports are not due in a first quarter.
    for (MainButton b : {MainButton::KindD, MainButton::KindW, MainButton::OpenReport, MainButton::Users,
                         MainButton::Params, MainButton::Password, MainButton::Recount})
        EXPECT_TRUE(form.button(b)->isEnabled()) << int(b);
    EXPECT_TRUE(form.button(MainButton::KindP)->isHidden());
    EXPECT_TRUE(form.halfYearLabel()->isHidden());
    EXPECT_TRUE(form.button(MainButton::NewPeriod)->isEnabled());
    EXPECT_FALSE(form.button(MainButton::Dispatch)->isEnabled()) << "no dispatch wizard in this build";

    // A picture of the window for a person to look at, when asked for.
    if (const QString shot = qEnvironmentVariable("PELLAR_MAIN_SCREENSHOT"); !shot.isEmpty()) {
        form.show();
        form.resize(1180, 760);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form.grab().save(shot));
        form.hide();
    }

    // The management tab shows the office's address as stored.
    const QString idWom = dtmMainZq().rxqrParams().fieldByName(QStringLiteral("IDWOM")).asString();
    execSql(mainDatabase(), QStringLiteral("DELETE FROM WomDOP WHERE ID_Wom=%1").arg(idWom.toInt()));
    execSql(mainDatabase(), QStringLiteral("INSERT INTO WomDOP (ID_Wom, URZAD, MIEJSC) "
                                           "VALUES (%1, 'Urząd Gminy Testowej', 'Testowo')")
                                .arg(idWom.toInt()));
    form.tabs()->setCurrentIndex(form.tabIndex(QStringLiteral("Zarządzanie")));
    QStringList shown;
    for (const QLineEdit *edit : form.findChildren<QLineEdit *>())
        shown << edit->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Urząd Gminy Testowej"))) << shown.join('|').toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Testowo")));
    form.tabs()->setCurrentIndex(form.tabIndex(QStringLiteral("Sprawozdania")));

    // The report row opens its form through the kind's button.
    form.OpenSelectedReport();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("D")});

    // Selecting the group disables the report kinds.
    form.unitsGrid()->selectRow(0);
    EXPECT_EQ(dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).asInteger(), 90000);
    EXPECT_FALSE(form.button(MainButton::KindD)->isEnabled());
    EXPECT_FALSE(form.button(MainButton::OpenReport)->isEnabled());

    // Closing asks; No keeps the program running.
    dialogs->enqueue(Answer::No);
    EXPECT_FALSE(form.close());
    dialogs->enqueue(Answer::Yes);
    EXPECT_TRUE(form.close());
    ASSERT_EQ(dialogs->messages().size(), 2);
    EXPECT_EQ(dialogs->messages()[0].text, QStringLiteral("Koniec programu ?"));
    EXPECT_EQ(dialogs->messages()[0].buttons, Buttons::YesNo);
}

TEST_P(MainFormTest, TheUnitChosenStaysAfterAReportFormClosesAndTheNavigatorMovesIt)
{
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(start()) << dialogs->texts().join('\n').toStdString();
    TMainForm &form = *m_form;
    QComboBox *units = form.unitSelector();
    ASSERT_EQ(units->count(), 3);
    // The last unit of the list, chosen in the box.
    const int chosen = units->count() - 1;
    ASSERT_NE(units->currentIndex(), chosen);
    const QString name = units->itemText(chosen);
    units->setCurrentIndex(chosen);
    emit units->activated(chosen);
    EXPECT_EQ(dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).value(), units->itemData(chosen));

    // A report form opened and closed: the same unit.
    form.button(MainButton::KindD)->click();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("D")});
    EXPECT_EQ(units->currentText(), name);
    EXPECT_EQ(dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).value(), units->itemData(chosen));

    // The navigator's "Następna jednostka" moves one unit on.
    QToolButton *next = nullptr;
    for (QToolButton *b : form.findChildren<QToolButton *>())
        if (b->toolTip() == QStringLiteral("Następna jednostka"))
            next = b;
    ASSERT_NE(next, nullptr);
    units->setCurrentIndex(0);
    emit units->activated(0);
    next->click();
    EXPECT_EQ(units->currentIndex(), 1);
    EXPECT_EQ(dtmMainZq().MemMain().fieldByName(QStringLiteral("ID_Zq")).value(), units->itemData(1));
    dialogs->enqueue(Answer::Yes);
    form.close();
}

TEST_P(MainFormTest, CancellingTheLogInStopsTheProgramWithOneMessage)
{
    ScopedScriptedDialogs dialogs;
    m_cancelLogin = true;
    EXPECT_FALSE(start());
    EXPECT_TRUE(ProgramStopping());
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral("Rezygnacja z użytkowania programu. Program zakończy teraz pracę!")});
    EXPECT_TRUE(m_form->close()) << "no question after a fatal stop";
    EXPECT_EQ(dialogs->messages().size(), 1);
}

TEST_P(MainFormTest, CancellingTheFirstPeriodStopsTheProgram)
{
    ScopedScriptedDialogs dialogs;
    m_cancelPeriod = true;
    EXPECT_FALSE(start());
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral(
                                    "Nie zainicjalizowano pierwszego okresu sprawozdawczego! Program zakończy teraz pracę!")});
}

TEST_P(MainFormTest, AnUnknownOperatorLeavesEveryFunctionDisabled)
{
    ScopedScriptedDialogs dialogs;
    m_userId = QStringLiteral("XYZ");
    ASSERT_TRUE(start());
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Taki użytkownik nie istnieje !")});
    EXPECT_FALSE(m_form->setUserButton()->isChecked());
    for (MainButton b : {MainButton::KindD, MainButton::Password, MainButton::Users, MainButton::OpenReport})
        EXPECT_FALSE(m_form->button(b)->isEnabled()) << int(b);
    // Not built in this program: disabled.
    EXPECT_FALSE(m_form->comparisonButton()->isEnabled());
    // Nobody is logged in, and the operator field says so.
    EXPECT_TRUE(m_form->activeUserEdit()->text().isEmpty());
    EXPECT_TRUE(ActiveUserId().isEmpty());
    if (!qEnvironmentVariableIsEmpty("PELLAR_SHOT"))
        m_form->grab().save(qEnvironmentVariable("PELLAR_SHOT"));

    // The operator logs in through the operator field.
    m_form->activeUserEdit()->setText(QStringLiteral("ADM"));
    {
        ScopedPasswordPrompter prompter([](const QString &, const QString &, QChar, QString &text) {
            text = QStringLiteral("tajne");
            return true;
        });
        m_form->ActiveUserEnter();
    }
    EXPECT_TRUE(m_form->setUserButton()->isChecked());
    EXPECT_TRUE(m_form->button(MainButton::KindD)->isEnabled());
    EXPECT_EQ(m_form->AppException1().UserName(), QStringLiteral("ADM"));

    // Typing over him logs him out at once.
    m_form->activeUserEdit()->setText(QStringLiteral("AD"));
    m_form->ActiveUserEdited();
    EXPECT_FALSE(m_form->setUserButton()->isChecked());
    EXPECT_FALSE(m_form->button(MainButton::KindD)->isEnabled());
    EXPECT_TRUE(ActiveUserId().isEmpty());
}

TEST_P(MainFormTest, HiddenFunctionsAndKindBoxes)
{
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(start());
    TMainForm &form = *m_form;
    form.OperatorLabelClick();
    form.OperatorLabelClick();
    EXPECT_TRUE(form.specialFunctionsButton()->isHidden());
    form.OperatorLabelClick();
    EXPECT_FALSE(form.specialFunctionsButton()->isHidden());

    for (int i = 0; i < 2; ++i)
        form.BalanceCombinedDoubleClick();
    EXPECT_TRUE(form.mappingButton()->isHidden());
    form.BalanceCombinedDoubleClick();
    EXPECT_FALSE(form.mappingButton()->isHidden());

    form.CheckAllKinds(true);
    EXPECT_TRUE(form.kindBox(QStringLiteral("P"))->isChecked());
    EXPECT_TRUE(form.kindBox(QStringLiteral("P"))->isHidden());

    // Both reports of the selected unit are planned: nothing to recount, two missing.
    form.tabs()->setCurrentIndex(form.tabIndex(QStringLiteral("Narzędzia")));
    form.RecountErrorsClick();
    EXPECT_EQ(dialogs->texts().last(),
              QStringLiteral("Nie przeliczono żadnego sprawozdania.\r\nBrak 2 sprawozdań zaznaczonych typów."));
}

// The stop names the file, why it cannot be read and what writes it. Root reads any file, so the
// folder in the file's place stands for an unreadable file where the tests run as root. A file
// that is not text stays as it was.
TEST_P(MainFormTest, AnUnreadableConfigurationStopsTheStartNamingTheFileAndWhy)
{
    const QString utf16Text = QStringLiteral("[configZq]\r\nPathData=/srv/dane\r\n");
    const QByteArray utf16 =
        QByteArray("\xFF\xFE") +
        QByteArray(reinterpret_cast<const char *>(utf16Text.utf16()), utf16Text.size() * 2);
    const QByteArray binary("\x7F"
                            "ELF\x02\x01\x01\x00\x00\x00\xA7\x13[configZq]",
                            22);
    const QString notText =
        QStringLiteral("Plik %1 nie jest tekstowym plikiem konfiguracji (zapisanym jako UTF-8 lub "
                       "Windows-1250): program nie może go odczytać i niczego w nim nie zmienia.");
    const QString unreadable = QStringLiteral("Nie można odczytać pliku konfiguracji %1: %2.");
    const struct
    {
        QString reason;
        QByteArray bytes; // the file's bytes, which must stay; null: no file
        std::function<void()> arrange;
        bool asRoot = true;
    } cases[] = {
        {unreadable.arg(m_configFile, QStringLiteral("w jego miejscu jest katalog")),
         {},
         [this] {
             QFile::remove(m_configFile);
             QDir().mkpath(m_configFile);
         }},
        {unreadable.arg(m_configFile, QStringLiteral("brak uprawnień do odczytu")),
         {},
         [this] { QFile::setPermissions(m_configFile, {}); },
         false},
        {notText.arg(m_configFile), utf16, {}},
        {notText.arg(m_configFile), binary, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        if (!c.asRoot && ::geteuid() == 0)
            continue; // root reads it all the same
        SetUp();
        if (c.arrange)
            c.arrange();
        else
            useBytes(c.bytes);
        ScopedScriptedDialogs dialogs;
        EXPECT_FALSE(start());
        EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Błąd w odczycie konfiguracji systemu.\n") +
                                                c.reason + QStringLiteral("\n") + kConfigurationHint +
                                                QStringLiteral(" Program zakończy teraz pracę!")});
        if (!c.bytes.isNull()) {
            QFile file(m_configFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.bytes);
        }
        TearDown();
        QFile::setPermissions(m_configFile, QFile::ReadOwner | QFile::WriteOwner);
        QDir(m_configFile).removeRecursively();
    }
}

// A configuration file that holds the server password and that every user of the computer may
// read is said at start, with the way to give it to the group only; the start goes on.
TEST_P(MainFormTest, AConfigurationOpenToEveryUserIsSaidAtStart)
{
    const QString said =
        QStringLiteral(
            "Plik konfiguracji %1 zawiera hasło do bazy danych, a odczytać go może każdy użytkownik tego "
            "komputera. "
            "Udostępnij go tylko grupie użytkowników programu, np.: chgrp <grupa> \"%1\"; chmod 660 \"%1\"")
            .arg(m_configFile);
    if (GetParam() == Backend::Sqlite)
        useConfig(configText() + QStringLiteral("GDBPassword=tajne\n"));
    const QFileDevice::Permissions shared =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    {
        // A start that writes into the file leaves other users no right in it: the one before
        // the checked ones writes what a start writes.
        useConfig(configText());
        QFile::setPermissions(m_configFile, shared | QFile::ReadOther);
        ScopedScriptedDialogs dialogs;
        ASSERT_TRUE(start()) << dialogs->texts().join('\n').toStdString();
        EXPECT_FALSE(QFile::permissions(m_configFile) & QFile::ReadOther);
    }
    for (const bool everyone : {true, false}) {
        SCOPED_TRACE(everyone);
        useConfig(configText());
        QFile::setPermissions(m_configFile, everyone ? shared | QFile::ReadOther : shared);
        ScopedScriptedDialogs dialogs;
        ASSERT_TRUE(start()) << dialogs->texts().join('\n').toStdString();
        const qsizetype at = dialogs->texts().indexOf(said);
        EXPECT_EQ(at >= 0, everyone) << dialogs->texts().join('\n').toStdString();
        if (at >= 0) {
            EXPECT_EQ(dialogs->messages().at(at).kind, MessageKind::Warning);
        }
    }
}

TEST_P(MainFormTest, ADatabaseThatCannotBeOpenedIsNamedWithItsReason)
{
    const QString data = m_dir.filePath(QStringLiteral("dane"));
    const QString winIni = m_dir.filePath(QStringLiteral("config/win.ini"));
    struct Case
    {
        const char *name;
        bool localOnly;
        bool asRootToo;
        std::function<void()> arrange;
        QString reason;
        QString hint = kConfigurationHint;
        bool serverOnly = false;
    };
    // The server database the configuration names, in place of the test's own.
    const auto pointAt = [this](const QString &gdbPath) {
        QFile file(m_configFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(file.readAll());
        file.close();
        text.replace(QRegularExpression(QStringLiteral("^GDBPath=.*$"), QRegularExpression::MultilineOption),
                     QStringLiteral("GDBPath=") + gdbPath);
        writeFile(m_configFile, text);
    };
    const QString gdbPath = m_database ? m_database->settings().gdbPath : QString();
    const QString missingGdb = gdbPath.section(QLatin1Char(':'), 0, 0) + QStringLiteral(":/nonexistent/pellar.fdb");
    std::unique_ptr<test::TestDatabase> plain;
    const QList<Case> cases = {
        {"a server database that is not there (a wrong GDBPath)", false, true, [&] { pointAt(missingGdb); },
         QStringLiteral("Nie można połączyć się z bazą danych %1.").arg(missingGdb), QString(), true},
        {"a server database without UTF8", false, true,
         [&] {
             QString whyNot;
             plain = test::TestDatabase::createPlainServerDatabase(&whyNot);
             ASSERT_TRUE(plain) << whyNot.toStdString();
             pointAt(plain->settings().gdbPath);
         },
         QStringLiteral("Baza danych %1 nie ma zestawu znaków UTF8 (ma NONE), więc polskie litery byłyby w niej "
                        "obcinane. Utwórz nową bazę z tym zestawem znaków poleceniem:\n"
                        "echo \"CREATE DATABASE '%2' DEFAULT CHARACTER SET UTF8;\" | isql-fb -q -user SYSDBA "
                        "-password <hasło>\n"
                        "i wpisz %2 w pliku konfiguracji w miejsce %1."),
         QString(), true},
        {"configuration file missing", false, true, [this] { QFile::remove(m_configFile); },
         QStringLiteral("Plik konfiguracji %1, wskazany w pliku %2, nie istnieje.").arg(m_configFile, winIni)},
        {"win.ini names none", false, true, [&] { writeFile(winIni, QStringLiteral("[Halbrin]\n")); },
         QStringLiteral("Plik %1 nie wskazuje pliku konfiguracji programu (sekcja [Halbrin], klucz %2).")
             .arg(winIni, QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName())},
        {"data folder is a file", true, true,
         [&] {
             QDir(data).removeRecursively();
             writeFile(data, QStringLiteral("x"));
         },
         QStringLiteral("Katalog danych %1 nie jest katalogiem.").arg(data)},
        {"data folder missing (a share not mounted)", true, true, [&] { QDir(data).removeRecursively(); },
         QStringLiteral("Katalog danych %1 nie istnieje. Jeśli leży na dysku sieciowym, sprawdź, czy dysk jest "
                        "podłączony; jeśli katalog przeniesiono, wskaż jego nowe miejsce.")
             .arg(data)},
        {"not a database", true, true,
         [&] {
             QDir().mkpath(data);
             writeFile(data + QStringLiteral("/Pellar.sqlite"), QStringLiteral("to nie jest baza danych"));
         },
         QStringLiteral("Plik %1/Pellar.sqlite nie jest bazą danych programu.").arg(data)},
        {"damaged database", true, true,
         [&] {
             QDir().mkpath(data);
             const QString file = data + QStringLiteral("/Pellar.sqlite");
             writeSqlite(file, {"CREATE TABLE PARAMS (ID INTEGER)", "CREATE TABLE CONF (KOD TEXT)"});
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(100)); // the header stays, the list of tables after it does not
             f.write(QByteArray(int(f.size()) - 100, '\x5a'));
         },
         QStringLiteral("Plik bazy danych %1/Pellar.sqlite jest uszkodzony: nie można odczytać spisu jego tabel.")
             .arg(data),
         kDamagedDatabaseHint},
        {"damaged PARAMS table", true, true,
         [&] {
             QDir().mkpath(data);
             const QString file = data + QStringLiteral("/Pellar.sqlite");
             // PARAMS is the first table made, so its rows start on page 2.
             writeSqlite(file, {"CREATE TABLE PARAMS (ID INTEGER, NAZWA TEXT)", "CREATE TABLE CONF (KOD TEXT)",
                                "INSERT INTO PARAMS VALUES (1, 'Gmina')", "INSERT INTO CONF VALUES ('WerVd')"});
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray header = f.read(18);
             const int pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
             ASSERT_TRUE(f.seek(pageSize));
             f.write(QByteArray(pageSize, '\x5a'));
         },
         QStringLiteral("Plik bazy danych %1/Pellar.sqlite jest uszkodzony: nie można odczytać tabeli PARAMS.")
             .arg(data),
         kDamagedDatabaseHint},
        {"damaged OKRESD table", true, true,
         [&] {
             QDir().mkpath(data);
             const QString file = data + QStringLiteral("/Pellar.sqlite");
             // The third table made: its rows start on page 4.
             writeSqlite(file, {"CREATE TABLE PARAMS (ID INTEGER, NAZWA TEXT)", "CREATE TABLE CONF (KOD TEXT)",
                                "CREATE TABLE OKRESD (ROK TEXT, OKRES TEXT, OKRES2 INTEGER)",
                                "INSERT INTO PARAMS VALUES (1, 'Gmina')", "INSERT INTO CONF VALUES ('WerVd')",
                                "INSERT INTO OKRESD VALUES ('04', '1', 0)"});
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray header = f.read(18);
             const int pageSize = (quint8(header.at(16)) << 8) | quint8(header.at(17));
             ASSERT_EQ(f.size(), 4 * pageSize);
             ASSERT_TRUE(f.seek(3 * pageSize));
             f.write(QByteArray(pageSize, '\x5a'));
         },
         QStringLiteral("Plik bazy danych %1/Pellar.sqlite jest uszkodzony: nie można odczytać tabeli OKRESD.")
             .arg(data),
         kDamagedDatabaseHint},
        {"another program's database", true, true,
         [&] {
             QDir().mkpath(data);
             writeSqlite(data + QStringLiteral("/Pellar.sqlite"),
                         {"CREATE TABLE moz_places (id INTEGER)", "CREATE TABLE moz_bookmarks (id INTEGER)"});
         },
         QStringLiteral("Plik %1/Pellar.sqlite nie jest bazą danych programu: zawiera tabele innego programu "
                        "(moz_bookmarks, moz_places).")
             .arg(data)},
        {"data folder not writable", true, false,
         [&] {
             QDir().mkpath(data);
             QFile::setPermissions(data, QFile::ReadOwner | QFile::ExeOwner);
         },
         QStringLiteral("Katalog danych %1 nie pozwala na zapis (brak uprawnień).").arg(data)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.localOnly && GetParam() != Backend::Sqlite) || (c.serverOnly && GetParam() != Backend::Firebird))
            continue;
        if (!c.asRootToo && ::geteuid() == 0)
            continue; // root writes anywhere
        SetUp();
        c.arrange();
        const QByteArray before = fileBytes(data + QStringLiteral("/Pellar.sqlite"));
        ScopedScriptedDialogs dialogs;
        EXPECT_FALSE(start());
        // a file that is not ours, or not sound, is left as it was
        EXPECT_EQ(fileBytes(data + QStringLiteral("/Pellar.sqlite")), before);
        ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join('\n').toStdString();
        // The server's keys are not Setup's: the way out names them and the configuration file.
        const QString plainPath = plain ? plain->settings().gdbPath : QString();
        const QString reason = c.serverOnly && plain
            ? c.reason.arg(plainPath, plainPath.left(plainPath.size() - 4) + QStringLiteral("-utf8.fdb"))
            : c.reason;
        const QString hint = c.serverOnly ? ServerDatabaseHint(appConfig()) : c.hint;
        EXPECT_EQ(dialogs->texts().at(0),
                  QStringLiteral("Błąd otwarcia podstawowych tabel bazy danych systemu.\n") + reason +
                      QLatin1Char('\n') + hint + QStringLiteral(" Program zakończy teraz pracę!"));
        QFile::setPermissions(data, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TearDown();
        QFile::remove(data);
        QDir(data).removeRecursively();
    }
}

// Another workstation's write that holds its lock through the whole start: the start cannot go
// on, but the database is not called damaged, and it is left as it was.
TEST_P(MainFormTest, ADatabaseLockedByAnotherWriterIsNotCalledDamaged)
{
    if (GetParam() != Backend::Sqlite)
        return; // the server keeps its own locks
    const QString data = m_dir.filePath(QStringLiteral("dane"));
    QDir().mkpath(data);
    const QString file = data + QStringLiteral("/Pellar.sqlite");
    writeSqlite(file, {"CREATE TABLE PARAMS (ID INTEGER)", "CREATE TABLE CONF (KOD TEXT)"});
    test::SqliteFile writer(QStringLiteral("other-workstation"), file);
    execSql(writer.db, QStringLiteral("BEGIN EXCLUSIVE"));
    execSql(writer.db, QStringLiteral("INSERT INTO CONF VALUES ('zapis')"));
    ScopedScriptedDialogs dialogs;
    EXPECT_FALSE(start());
    ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs->texts().at(0).startsWith(kDatabaseOpenError)) << dialogs->texts().at(0).toStdString();
    EXPECT_FALSE(dialogs->texts().at(0).contains(QStringLiteral("uszkodzony")))
        << dialogs->texts().at(0).toStdString();
    // It says what holds the start up and that a later start may go on.
    EXPECT_EQ(dialogs->texts().at(0),
              kDatabaseOpenError + QLatin1Char('\n') +
                  QStringLiteral("Plik bazy danych %1 jest zajęty: inny program zapisuje w nim dane i nie zwolnił "
                                 "go w czasie oczekiwania.")
                      .arg(file) +
                  QLatin1Char('\n') + kBusyDatabaseHint + QStringLiteral(" Program zakończy teraz pracę!"));
    execSql(writer.db, QStringLiteral("ROLLBACK"));
}

// "Otwórz sprawozdanie" while the server is away: the one click says so once (the lists are not
// read again behind it to say it a second time); once the server answers, the next click opens.
TEST_P(MainFormTest, OneClickDuringALostConnectionSaysItOnce)
{
    if (GetParam() != Backend::Firebird)
        return; // a local file has no server to lose
    const ServerAddress server = parseGdbPath(m_database->settings().gdbPath);
    test::TcpProxy proxy(server.host.isEmpty() ? QStringLiteral("127.0.0.1") : server.host,
                         quint16(server.port > 0 ? server.port : 3050));
    ASSERT_TRUE(proxy.serve());
    QString config;
    {
        QFile file(m_configFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        config = QString::fromUtf8(file.readAll());
    }
    const QString proxied = QStringLiteral("127.0.0.1/%1:%2").arg(proxy.port()).arg(server.path);
    writeFile(m_configFile, config.replace(m_database->settings().gdbPath, proxied));
    // The opening reads from the server as the report forms' opening does, and says a failure.
    int openings = 0;
    mainWindowActions().openReport = [&openings](const QString &, bool, int) {
        try {
            SqlQuery q(mainDatabase(), QStringLiteral("SELECT COUNT(*) FROM ZqSPRAWOZD"));
            q.exec();
            ++openings;
        } catch (const DatabaseError &e) {
            showError(e.operatorMessage(), QStringLiteral("open.failed"));
        }
    };
    ScopedScriptedDialogs dialogs;
    ASSERT_TRUE(start()) << dialogs->texts().join('\n').toStdString();
    dialogs->clear();
    // What the click runs; a failure leaving it is said by the program's guard, once more.
    const auto click = [&] {
        try {
            m_form->OpenSelectedReport();
            return 0;
        } catch (const DatabaseError &) {
            return 1;
        }
    };
    proxy.cut();
    const int guarded = click();
    EXPECT_EQ(dialogs->messages().size() + guarded, 1) << dialogs->texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs->texts().join('\n').contains(QStringLiteral("Utracono połączenie")));
    EXPECT_EQ(openings, 0);

    ASSERT_TRUE(proxy.serve());
    dialogs->clear();
    EXPECT_EQ(click(), 0);
    EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->texts().join('\n').toStdString();
    EXPECT_EQ(openings, 1);
    EXPECT_EQ(m_form->reportGrid()->model()->rowCount(), 2);
    dialogs->enqueue(Answer::Yes);
    m_form->close();
}

// A server that takes the connection and never answers: the start-up waits no longer than the
// configured time, with the wait window shown meanwhile, and stops with the database message
// naming the silent server.
TEST_P(MainFormTest, AServerThatNeverAnswersStopsTheStartAfterTheConfiguredWait)
{
    if (GetParam() != Backend::Firebird)
        return; // a local file has no server
    QTcpServer silent; // listens, and never reads nor writes
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QString config;
    {
        QFile file(m_configFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        config = QString::fromUtf8(file.readAll());
    }
    const QString gdb = QStringLiteral("127.0.0.1/%1:/var/db/pellar.fdb").arg(silent.serverPort());
    writeFile(m_configFile, config.replace(m_database->settings().gdbPath, gdb) + QStringLiteral("GDBTimeout=1\n"));
    QString waitShown;
    QTimer peek;
    QObject::connect(&peek, &QTimer::timeout, [&] {
        if (waitShown.isEmpty() && waitWindow() && waitWindow()->isVisible())
            waitShown = waitWindow()->labelText();
    });
    peek.start(50);
    ScopedScriptedDialogs dialogs;
    EXPECT_FALSE(start());
    peek.stop();
    EXPECT_TRUE(waitShown.contains(QStringLiteral("Łączenie z serwerem bazy danych"))) << waitShown.toStdString();
    EXPECT_FALSE(waitWindow() && waitWindow()->isVisible());
    ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs->texts().at(0).startsWith(kDatabaseOpenError)) << dialogs->texts().at(0).toStdString();
    EXPECT_TRUE(dialogs->texts().at(0).contains(
        QStringLiteral("Serwer bazy danych %1 nie odpowiedział w ciągu 1 s.").arg(gdb)))
        << dialogs->texts().at(0).toStdString();
}

// The server refused the login (a wrong password, or the keys left out so that the program's
// defaults are tried): the start says so and names the keys of the login, not GDBPath.
TEST_P(MainFormTest, ARefusedServerLoginIsToldAsSuch)
{
    if (GetParam() != Backend::Firebird)
        return; // a local file has no login
    const QString original = configText();
    ASSERT_FALSE(original.isEmpty());
    const QRegularExpression password(QStringLiteral("GDBPassword=[^\n]*\n"));
    const QRegularExpression login(QStringLiteral("GDBUser=[^\n]*\nGDBPassword=[^\n]*\n"));
    const struct
    {
        const char *name;
        QString config;
        QString user;
    } cases[] = {
        {"a wrong password", QString(original).replace(password, QStringLiteral("GDBPassword=zle-haslo\n")),
         m_database->settings().user},
        {"the login keys left out", QString(original).remove(login), ServerLoginDefaults::user()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.config.contains(QStringLiteral("GDBPassword=")) &&
            m_database->settings().password == ServerLoginDefaults::password())
            continue; // the test server happens to take the defaults
        useConfig(c.config);
        ScopedScriptedDialogs dialogs;
        EXPECT_FALSE(start());
        ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join('\n').toStdString();
        const QString text = dialogs->texts().at(0);
        EXPECT_TRUE(text.startsWith(kDatabaseOpenError)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("odmówił dostępu do bazy %1: nie przyjął użytkownika %2 lub jego hasła")
                                      .arg(m_database->settings().gdbPath, c.user)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("GDBUser i GDBPassword"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("GDBPath"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("zle-haslo")));
    }
}

// The buffer's database on the server is named by its own key: a configuration without it is
// told at the start, naming the key, and the import says the same instead of an empty name; a
// buffer server that does not answer names GDBBuforPath, not GDBPath.
TEST_P(MainFormTest, TheServerBufferKeyIsNamedWhereverItIsWanting)
{
    if (GetParam() != Backend::Firebird)
        return; // a local buffer is a folder
    const QString original = configText();
    ASSERT_FALSE(original.isEmpty());
    QTcpServer silent; // listens, and never reads nor writes
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QString buffer = QStringLiteral("GDBBuforPath=%1\n").arg(m_database->settings().gdbPath);
    ASSERT_TRUE(original.contains(buffer));
    const struct
    {
        const char *name;
        QString config;
        bool warnedAtStart;
        QString importSays;
    } cases[] = {
        {"no GDBBuforPath", QString(original).remove(buffer), true, QStringLiteral("brak klucza GDBBuforPath")},
        {"a silent buffer server",
         QString(original).replace(buffer, QStringLiteral("GDBBuforPath=127.0.0.1/%1:/var/db/bufor.fdb\nGDBTimeout=1\n")
                                               .arg(silent.serverPort())),
         false, QStringLiteral("w konfiguracji (GDBBuforPath)")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        useConfig(c.config);
        ScopedScriptedDialogs dialogs;
        ASSERT_TRUE(start()) << dialogs->texts().join('\n').toStdString();
        if (c.warnedAtStart) {
            ASSERT_EQ(dialogs->messages().size(), 1) << dialogs->texts().join('\n').toStdString();
            EXPECT_EQ(dialogs->messages().at(0).kind, MessageKind::Warning);
            EXPECT_TRUE(dialogs->texts().at(0).contains(QStringLiteral("brak klucza GDBBuforPath")))
                << dialogs->texts().at(0).toStdString();
            EXPECT_TRUE(dialogs->texts().at(0).contains(m_configFile)) << dialogs->texts().at(0).toStdString();
        } else {
            EXPECT_TRUE(dialogs->messages().isEmpty()) << dialogs->texts().join('\n').toStdString();
        }
        try {
            dtmMainZq().RepointBufferAlias(true);
            ADD_FAILURE() << "the import reached a buffer";
        } catch (const DatabaseError &e) {
            EXPECT_TRUE(e.operatorMessage().contains(c.importSays)) << e.operatorMessage().toStdString();
            EXPECT_FALSE(e.operatorMessage().contains(QStringLiteral("(GDBPath)")));
        }
        EXPECT_FALSE(dtmMainZq().isImportOnBuffer());
    }
}

PELLAR_ON_BOTH_BACKENDS(MainFormTest);

// A second start asks the running program to show itself: the operator must see the window that
// waits for them, which during the start-up is a prompt while the main window is still hidden.
TEST(MainFormActivation, ASecondStartBringsUpTheWindowTheOperatorWorksIn)
{
    const auto settle = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    };
    TMainForm form;
    QWidget other;
    other.show();
    QDialog prompt;
    QWidget *activeAfter = nullptr;
    QTimer::singleShot(0, &prompt, [&] {
        other.activateWindow();
        settle();
        ASSERT_EQ(QApplication::activeWindow(), &other);
        form.ActivateInstanceMessage();
        settle();
        activeAfter = QApplication::activeWindow();
        prompt.reject();
    });
    prompt.exec();
    EXPECT_EQ(activeAfter, &prompt);
    EXPECT_FALSE(form.isVisible()); // the start-up shows it when it is over

    // Running and minimised: restored, and active.
    form.show();
    form.setWindowState(Qt::WindowMinimized);
    other.activateWindow();
    settle();
    form.ActivateInstanceMessage();
    settle();
    EXPECT_FALSE(form.isMinimized());
    EXPECT_EQ(QApplication::activeWindow(), &form);
}
