/*
 * Drives the first-run wizard page by page on each database backend: choosing a kind, then a
 * province, county and commune or a union, filling in the administrator, and answering the
 * confirmation question with queued replies. The tests check that PARAMS, WomDOP and the
 * administrator account are written only after Yes, and that No or Cancel write nothing.
 * RunStartWizard is driven through ModalScript, whose queued actions run in turn on each modal
 * dialog it opens: the wizard first, then the parameters dialog. The fixture logs out in TearDown
 * so the administrator made by one test is not the active user of the next.
 */
#include "common/ui/WizardNotebook.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "shell/UserRights.h"
#include "shell/ui/Param.h"
#include "shell/ui/StartWiz.h"
#include "support/TestDatabase.h"
#include "shell/ui/UserWindowsFixture.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace pellar;
using namespace pellar::test;

namespace {

class StartWizTest : public BothBackendsTest
{
protected:
    // Uses the data folder named by the PELLAR_DATA_DIR macro instead of the fixture's default.
    QString dataDir() const override { return QStringLiteral(PELLAR_DATA_DIR); }

    void TearDown() override
    {
        // Logging out before the base teardown keeps the administrator made here from being the
        // active user in the next test.
        UserSession::logOut();
        BothBackendsTest::TearDown();
    }

    QString value(const QString &sql)
    {
        SqlQuery q(db(), sql);
        q.exec();
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    // Selects the first row whose column 0 equals name exactly, case included ("bolesławiecki" is
    // lower case); a missing name is a non-fatal failure that leaves the selection as it was.
    static void select(QTableWidget *list, const QString &name)
    {
        for (int r = 0; r < list->rowCount(); ++r) {
            if (list->item(r, 0)->text() == name) {
                list->setCurrentCell(r, 0);
                return;
            }
        }
        ADD_FAILURE() << "no row " << name.toStdString();
    }

    // The identifier goes through typeInto so the field's own input handling applies (the first
    // test types "adm" and gets "ADM"), while the passwords are set directly; the repeat may
    // differ to test the refusal.
    static void fillAdministrator(TfrmStartWiz &wizard, const QString &id, const QString &password,
                                  const QString &repeated)
    {
        typeInto(wizard.edAdminId, id);
        wizard.edAdminPassword->setText(password);
        wizard.edAdminRepeat->setText(repeated);
    }

    // The wizard walked to the check page for a rural commune of the county of Bolesławiec.
    static void walkToCommune(TfrmStartWiz &wizard)
    {
        // With no setKind call the wizard's default kind is one that passes through province,
        // county and commune.
        wizard.btnNext()->click();
        ASSERT_EQ(wizard.book()->PageIndex(), PageProvince);
        ASSERT_EQ(wizard.list(PageProvince)->rowCount(), 16);
        select(wizard.list(PageProvince), QStringLiteral("DOLNOŚLĄSKIE"));
        wizard.btnNext()->click();
        ASSERT_EQ(wizard.book()->PageIndex(), PageCounty);
        select(wizard.list(PageCounty), QStringLiteral("bolesławiecki"));
        wizard.btnNext()->click();
        ASSERT_EQ(wizard.book()->PageIndex(), PageCommune);
        select(wizard.list(PageCommune), QStringLiteral("Gromadka"));
        wizard.btnNext()->click();
        // A failed ASSERT returns only from this helper; the caller goes on, so its later checks
        // fail too.
        ASSERT_EQ(wizard.book()->PageIndex(), PageCheck);
    }
};

TEST_P(StartWizTest, ACommuneAndItsAdministratorAreWrittenAfterYes)
{
    ScopedScriptedDialogs dialogs;
    TfrmStartWiz wizard;
    wizard.show();
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("Pierwsze uruchomienie programu."));
    EXPECT_EQ(wizard.findChild<QLabel *>(QStringLiteral("lblHeader"))->text(),
              QStringLiteral("Określenie typu Wom - odbiorcy sprawozdań jednostkowych"));
    walkToCommune(wizard);
    EXPECT_EQ(wizard.btnNext()->text(), TWizardNotebook::finishCaption());
    EXPECT_TRUE(wizard.adminBox()->isVisible());
    // The summary lists each chosen level with its code, separated by three spaces, one level per
    // line.
    EXPECT_EQ(wizard.lblSummary->text(), QStringLiteral("Województwo: DOLNOŚLĄSKIE   02\nPowiat: bolesławiecki   01\n"
                                                        "Gmina: Gromadka   gmina wiejska   03 2"));

    // Refusals keep the wizard on the check page and write nothing.
    fillAdministrator(wizard, QStringLiteral("adm"), QStringLiteral("Haslo1"), QStringLiteral("Haslo2"));
    // The passwords differ, so this Next gives the mismatch message, messages().at(0), and asks no
    // question.
    wizard.btnNext()->click();
    // The No is queued before the passwords are matched, so the confirmation question that now
    // comes is answered No, message 1, and the wizard stays on the check page.
    dialogs->enqueue(Answer::No);
    wizard.edAdminRepeat->setText(QStringLiteral("Haslo1"));
    wizard.btnNext()->click();
    EXPECT_TRUE(wizard.isVisible());
    EXPECT_EQ(wizard.book()->PageIndex(), PageCheck);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PARAMS")), QStringLiteral("0"));

    // On Yes the wizard writes and closes Accepted; the four messages are the mismatch, the
    // question answered No, the question answered Yes and the plain notice that ends the
    // initialisation.
    dialogs->enqueue(Answer::Yes);
    wizard.btnNext()->click();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    ASSERT_EQ(dialogs->messages().size(), 4);
    EXPECT_EQ(dialogs->messages().at(0).text, QStringLiteral("Powtórzone hasło różni się od hasła."));
    EXPECT_EQ(dialogs->messages().at(1).text, QStringLiteral("Czy jesteś pewien, że wprowadzone dane są poprawne?"));
    EXPECT_EQ(dialogs->messages().at(1).buttons, Buttons::YesNoCancel);
    EXPECT_EQ(dialogs->messages().at(3).kind, MessageKind::Plain);
    EXPECT_TRUE(dialogs->messages().at(3).text.startsWith(QStringLiteral("Inicjalizacja zakończona.")));

    // NAZWA gets the commune's name and WomDOP its OBSLUG flag 'T'.
    EXPECT_EQ(value(QStringLiteral("SELECT NAZWA FROM PARAMS")), QStringLiteral("Gromadka"));
    EXPECT_EQ(value(QStringLiteral("SELECT OBSLUG FROM WomDOP")), QStringLiteral("T"));
    EXPECT_EQ(wizard.createdAdministrator(), QStringLiteral("ADM"));
    // Making ADM the active user lets the stored password and the administrator right be checked
    // for the account the wizard created.
    ScopedActiveUser admin(QStringLiteral("ADM"));
    EXPECT_TRUE(VerifyUserPassword(QStringLiteral("Haslo1")));
    EXPECT_TRUE(HasRight(kRightsGroup, kRightAdministrator));
}

TEST_P(StartWizTest, AUnionSkipsTheTerritoryPagesBothWays)
{
    // This union row with type 'Z' is the only one, so the union page lists one row.
    execSql(db(), QStringLiteral("INSERT INTO S_WomWYK (ID_Wom, WK, PK, GK, GT, PT, NAZWA, TYPWom, ZWK) "
                                 "VALUES (990001, '04', '05', '06', '7', '0', 'Związek Gmin', 'Z', '1234')"));
    TfrmStartWiz wizard;
    wizard.show();
    wizard.setKind(WomKind::Zwiazek);
    wizard.btnNext()->click();
    EXPECT_EQ(wizard.book()->PageIndex(), PageUnion);
    EXPECT_EQ(wizard.list(PageUnion)->rowCount(), 1);
    wizard.btnNext()->click();
    EXPECT_EQ(wizard.book()->PageIndex(), PageCheck);
    // The GUS code 040506 is WK, PK and GK joined, and the MSWiA code is ZWK as stored.
    EXPECT_EQ(wizard.lblSummary->text(),
              QStringLiteral("Związek Wom: Związek Gmin\nKod MSWiA: 1234\nKod GUS: 040506"));
    // Going back from the check page returns to the union page and then straight to the type page,
    // skipping province, county and commune.
    wizard.btnBack()->click();
    EXPECT_EQ(wizard.book()->PageIndex(), PageUnion);
    wizard.btnBack()->click();
    EXPECT_EQ(wizard.book()->PageIndex(), PageType);
}

TEST_P(StartWizTest, TheCountyListFollowsTheKind)
{
    TfrmStartWiz wizard;
    wizard.show();
    wizard.setKind(WomKind::Miasto);
    wizard.btnNext()->click();
    // The second Next accepts the province list's current row untouched.
    wizard.btnNext()->click(); // the first province
    QTableWidget *counties = wizard.list(PageCounty);
    ASSERT_GT(counties->rowCount(), 0);
    // The county list is filled with rows of the kind's TYPWom: 'M' for a city, 'P' for a county.
    EXPECT_EQ(wizard.choice().county.TYPWom, QStringLiteral("M"));
    const int cities = counties->rowCount();
    wizard.btnBack()->click();
    wizard.btnBack()->click();
    wizard.setKind(WomKind::Powiat);
    wizard.btnNext()->click();
    wizard.btnNext()->click();
    EXPECT_EQ(wizard.choice().county.TYPWom, QStringLiteral("P"));
    // The same list widget is refilled for the new kind, so a different row count shows the filter
    // changed.
    EXPECT_NE(counties->rowCount(), cities);
    wizard.btnNext()->click();
    EXPECT_EQ(wizard.book()->PageIndex(), PageCheck); // a county needs no commune
    wizard.btnBack()->click();
    EXPECT_EQ(wizard.book()->PageIndex(), PageCounty);
}

TEST_P(StartWizTest, CancelOnTheQuestionEndsWithoutWriting)
{
    ScopedScriptedDialogs dialogs;
    TfrmStartWiz wizard;
    wizard.show();
    walkToCommune(wizard);
    fillAdministrator(wizard, QStringLiteral("ADM"), QStringLiteral("a"), QStringLiteral("a"));
    // Cancel on the question closes the wizard Rejected, and neither PARAMS nor USER_ gets a row.
    dialogs->enqueue(Answer::Cancel);
    wizard.btnNext()->click();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PARAMS")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM USER_")), QStringLiteral("0"));
}

TEST_P(StartWizTest, RunStartWizardOpensTheParametersForTheNewAdministrator)
{
    ScopedScriptedDialogs dialogs;
    ModalScript script;
    bool paramsEditable = false;
    // The first action drives the wizard: a province kind goes from the type page through the
    // province list straight to the check page.
    script.then([](QDialog *w) {
        auto *wizard = qobject_cast<TfrmStartWiz *>(w);
        ASSERT_NE(wizard, nullptr);
        wizard->setKind(WomKind::Wojewodztwo);
        wizard->btnNext()->click();
        wizard->btnNext()->click();
        ASSERT_EQ(wizard->book()->PageIndex(), PageCheck);
        typeInto(wizard->edAdminId, QStringLiteral("ADM"));
        wizard->edAdminPassword->setText(QStringLiteral("x1"));
        wizard->edAdminRepeat->setText(QStringLiteral("x1"));
        wizard->btnNext()->click();
    });
    // The second action runs on the parameters dialog opened after the wizard; an enabled first
    // tab shows the new administrator may edit it.
    script.then([&](QDialog *w) {
        auto *params = qobject_cast<TFrmParam *>(w);
        ASSERT_NE(params, nullptr);
        paramsEditable = params->pageControl()->widget(0)->isEnabled();
        params->findChild<QPushButton *>(QStringLiteral("btnClose"))->click();
    });
    // The queued answers are taken in the order the message boxes come up, across both dialogs.
    dialogs->enqueue(Answer::Yes); // the data are right
    dialogs->enqueue(Answer::Ok);  // "Inicjalizacja zakończona."
    dialogs->enqueue(Answer::Yes); // close with the address incomplete
    EXPECT_TRUE(RunStartWizard());
    EXPECT_TRUE(script.allUsed());
    EXPECT_TRUE(paramsEditable);
    // A province has no county chosen, and PK is written as "00".
    EXPECT_EQ(value(QStringLiteral("SELECT PK FROM PARAMS")), QStringLiteral("00"));
    EXPECT_FALSE(UserSession::isLoggedIn()); // the log-in follows
}

TEST_P(StartWizTest, RunStartWizardCancelled)
{
    ModalScript script;
    // Cancel on the wizard makes RunStartWizard return false, and PARAMS stays empty.
    script.then([](QDialog *w) { qobject_cast<TfrmStartWiz *>(w)->btnCancel()->click(); });
    EXPECT_FALSE(RunStartWizard());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PARAMS")), QStringLiteral("0"));
}

PELLAR_ON_BOTH_BACKENDS(StartWizTest);

} // namespace
