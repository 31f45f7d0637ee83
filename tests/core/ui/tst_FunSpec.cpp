// The window "Funkcje dodatkowe" over the shipped special function, driven on the offscreen
// platform on both back ends.

#include "core/DataModule1Zq.h"
#include "core/ReportContext.h"
#include "core/ValidationFixture.h"
#include "core/ui/FunSpec.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "shell/AppConfig.h"
#include "shell/UserRights.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace pellar;

namespace {

// The shipped special-function script. Tests that want the function copy it into the temporary
// program folder.
const QString kShippedScript = QStringLiteral(PELLAR_DATA_DIR "/rules/specjalneZq.pas");
const QString kShippedTitle =
    QStringLiteral("Przeliczenie liczników błędów sprawozdań wybranej jednostki w bieżącym okresie");

// Each test gets its own temporary program folder, with the application config saved in SetUp and
// restored in TearDown.
class FunSpecTest : public test::ValidationTest
{
protected:
    void SetUp() override
    {
        test::ValidationTest::SetUp();
        // Without a database the base fixture has nothing to drive, so no folder or config is
        // touched.
        if (!m_database)
            return;
        ASSERT_TRUE(m_program.isValid());
        // The whole config is saved before ProgramFolder is pointed at the temporary folder.
        // TearDown puts it all back.
        m_savedConfig = appConfig();
        appConfig().ProgramFolder = m_program.path();
    }

    void TearDown() override
    {
        appConfig() = m_savedConfig;
        test::ValidationTest::TearDown();
    }

    // Tests that skip this call run with no script in the program folder.
    void installScript() { ASSERT_TRUE(QFile::copy(kShippedScript, m_program.filePath(kSpecialScriptFile))); }

    // Opens the window and hands it to `drive` once it is shown; the window is closed afterwards.
    void openAndDrive(const std::function<void(TfrmFunSpec &)> &drive)
    {
        bool driven = false;
        // Fires inside OpenSpecialFunctions's modal loop. Clicking btnZamknij ends that loop so
        // the call returns; without a modal TfrmFunSpec, `driven` stays false.
        QTimer::singleShot(0, [&] {
            auto *window = qobject_cast<TfrmFunSpec *>(QApplication::activeModalWidget());
            if (window) {
                driven = true;
                drive(*window);
                window->findChild<QPushButton *>(QStringLiteral("btnZamknij"))->click();
            }
        });
        EXPECT_TRUE(OpenSpecialFunctions());
        EXPECT_TRUE(driven);
        // After closing, no holder of the validation module may remain.
        EXPECT_EQ(ValidationModuleHolders(), 0); // the window gave the module back
    }

    // COUNTB/COUNTO/COUNTI of each header, by kind.
    QStringList counters()
    {
        SqlQuery q(db(),
                   QStringLiteral("SELECT TYPSPR, COUNTB, COUNTO, COUNTI FROM ZqSPRAWOZD ORDER BY TYPSPR"));
        q.exec();
        QStringList counts;
        // One "kind:COUNTB/COUNTO/COUNTI" entry per header, for example "D:1/1/1".
        while (q.next())
            counts << QStringLiteral("%1:%2/%3/%4")
                          .arg(q.string(QStringLiteral("TYPSPR")))
                          .arg(q.integer(QStringLiteral("COUNTB")))
                          .arg(q.integer(QStringLiteral("COUNTO")))
                          .arg(q.integer(QStringLiteral("COUNTI")));
        return counts;
    }

    QTemporaryDir m_program;
    AppConfig m_savedConfig;
    // Captures message boxes instead of showing them, so the tests can read their texts.
    ScopedScriptedDialogs m_dialogs;
};

TEST_P(FunSpecTest, ListsTheShippedFunction)
{
    installScript();
    openAndDrive([](TfrmFunSpec &window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Funkcje dodatkowe"));
        QAbstractItemModel *model = window.Grid()->model();
        ASSERT_EQ(model->columnCount(), 1);
        EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Opis funkcji specjalnej"));
        ASSERT_EQ(model->rowCount(), 1);
        EXPECT_EQ(model->index(0, 0).data().toString(), kShippedTitle);
        EXPECT_EQ(window.Grid()->currentIndex().row(), 0);
        EXPECT_EQ(window.RunButton()->text(), QStringLiteral("Wykonaj wybraną funkcję"));
        EXPECT_TRUE(window.RunButton()->isEnabled());
    });
}

TEST_P(FunSpecTest, WithoutTheScriptTheListShowsAndTheButtonIsDisabled)
{
    openAndDrive([](TfrmFunSpec &window) {
        // Without the script the grid still has one row, but nothing can be run.
        EXPECT_EQ(window.Grid()->model()->rowCount(), 1);
        EXPECT_FALSE(window.RunButton()->isEnabled());
    });
}

TEST_P(FunSpecTest, OnlyAnAdministratorRecountsTheCounters)
{
    struct Case
    {
        const char *user;
        QStringList counts;
        QString message;
    };
    // ADM is an administrator ('Tak'); OPR is not ('Nie').
    execSql(db(),
            QStringLiteral("INSERT INTO RIGHTS (USERID, GRUPA, OPCJA, VAL1) VALUES ('ADM', 'Uprawnienia', "
                           "'Administrator', 'Tak')"));
    execSql(db(),
            QStringLiteral("INSERT INTO RIGHTS (USERID, GRUPA, OPCJA, VAL1) VALUES ('OPR', 'Uprawnienia', "
                           "'Administrator', 'Nie')"));
    const int d = int(insertReturningKey(db(), QStringLiteral("ZqSPRAWOZD"), QStringLiteral("IDSPRAW"),
                                         {{QStringLiteral("ID_Zq"), 7},
                                          {QStringLiteral("ID_Wom"), 3},
                                          {QStringLiteral("ROK"), QStringLiteral("24")},
                                          {QStringLiteral("OKRES"), QStringLiteral("4")},
                                          {QStringLiteral("TYPSPR"), QStringLiteral("D")}}));
    // One error of each type B, K and O under header D. After a recount each of the three counters
    // is expected to be 1.
    for (const char *typ : {"B", "K", "O"})
        insertReturningKey(
            db(), QStringLiteral("ZqBLEDY"), QStringLiteral("IDBL"),
            {{QStringLiteral("IDSPRAW"), d}, {QStringLiteral("TYP"), QString::fromLatin1(typ)}});
    installScript();

    // OPR leaves the counters at 0/0/0 and gets the administrator-only message. ADM recounts them
    // to 1/1/1 and gets the summary message.
    for (const Case &c : {Case{"OPR", {QStringLiteral("D:0/0/0")}, kSpecialFunctionsNeedAdministrator},
                          Case{"ADM", {QStringLiteral("D:1/1/1")}, QString()}}) {
        // Cleared per case so exactly one message belongs to the current user.
        m_dialogs->clear();
        ScopedActiveUser user(QString::fromLatin1(c.user));
        openAndDrive([](TfrmFunSpec &window) { window.RunButton()->click(); });
        EXPECT_EQ(counters(), c.counts) << c.user;
        ASSERT_EQ(m_dialogs->messages().size(), 1) << c.user;
        if (c.message.isEmpty())
            EXPECT_TRUE(
                m_dialogs->messages().first().text.startsWith(QStringLiteral("Przeliczono liczniki błędów")));
        else
            EXPECT_EQ(m_dialogs->messages().first().text, c.message);
    }
}

PELLAR_ON_BOTH_BACKENDS(FunSpecTest);

} // namespace
