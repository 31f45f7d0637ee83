// The parameters dialog driven as an operator would: a refused mail setting brings its tab and
// field forward and keeps what was typed.

#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "shell/OperatorsFixture.h"
#include "shell/ParamData.h"
#include "shell/UserRights.h"
#include "shell/ui/Param.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace pellar;

namespace {

class ParamWindowTest : public test::OperatorsTest
{
protected:
    // Opens the test database as main and adds one PARAMS row with mail off and an empty mail
    // password, plus a WomDOP address row, both keyed by 201011, so the dialog has data to load.
    void SetUp() override
    {
        test::OperatorsTest::SetUp();
        // A skipped backend or a failed base setup leaves no database to write to, so the inserts
        // are not attempted.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_database->openAsMain();
        execSql(db(), QStringLiteral("INSERT INTO PARAMS (TYPUZYTK, IDWOM, TYPWOM, NAZWA, ISPOST, POSTPASS) "
                                     "VALUES ('J', 201011, 'G', 'Bolesławiec', 'N', '')"));
        execSql(db(), QStringLiteral("INSERT INTO WomDOP (ID_Wom, URZAD, MIEJSC, ULICA, KODPOCZ, POCZTA, KONTAKT, "
                                     "TELEFON, OBSLUG) VALUES (201011, 'Urząd Miasta', 'Bolesławiec', 'Rynek 41', "
                                     "'59-700', 'Bolesławiec', 'Jan', '75', 'T')"));
    }
};

TEST_P(ParamWindowTest, ARefusedMailSettingShowsItsTabAndFieldAndKeepsTheText)
{
    // ScopedScriptedDialogs captures the message boxes the dialog raises so their texts can be
    // compared.
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TFrmParam dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Starting on tab 0 shows that the refusal itself moves the page to tab 1, where the mail
    // fields are.
    dialog.pageControl()->setCurrentIndex(0);
    // Turning mail on with the address still empty makes the close stop at the first mail check.
    dialog.cbIsPost->setChecked(true);
    dialog.CloseClick();
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Adres e-mail nie jest wypełniony!")});
    EXPECT_EQ(dialog.pageControl()->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), dialog.edMailAdr);

    dialogs->clear();
    dialog.pageControl()->setCurrentIndex(0);
    dialog.edMailAdr->setText(QStringLiteral("urzad@boleslawiec.example.pl"));
    dialog.edAccount->setText(QStringLiteral("urzad"));
    dialog.edSmtp->setText(QStringLiteral("poczta.example.pl"));
    dialog.edPop3->setText(QStringLiteral("poczta.example.pl"));
    // Every other mail field is valid, so only the outgoing port, not a number from 1 to 65535, is
    // refused; the text must stay exactly as typed, neither cleared nor clipped.
    dialog.edSmtpPort->setText(QStringLiteral("abc99999"));
    dialog.edPop3Port->setText(QStringLiteral("110"));
    dialog.CloseClick();
    EXPECT_EQ(dialogs->texts(),
              QStringList{QStringLiteral("Numer portu serwera poczty wychodzącej musi być liczbą od 1 do 65535!")});
    EXPECT_EQ(dialog.pageControl()->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), dialog.edSmtpPort);
    EXPECT_EQ(dialog.edSmtpPort->text(), QStringLiteral("abc99999"));
    EXPECT_TRUE(dialog.isVisible());
    // Setting PELLAR_SHOT to a file path saves a picture of the dialog in its refused state there.
    if (!qEnvironmentVariableIsEmpty("PELLAR_SHOT"))
        dialog.grab().save(qEnvironmentVariable("PELLAR_SHOT"));
}

// A wrong REGON is said when the field is left to go on, not when Esc takes the window away.
TEST_P(ParamWindowTest, AWrongRegonIsSaidOnLeavingTheFieldNotOnEsc)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    // Every REGON is of a wrong length here.
    setRegonValidator([](const QString &) { return 1; });
    // The local struct's destructor restores the default validator even when an ASSERT leaves the
    // test early, so later tests get the usual check.
    struct Reset { ~Reset() { setRegonValidator({}); } } reset;
    TFrmParam dialog;
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.pageControl()->setCurrentIndex(0);
    dialog.edRegon->setFocus();
    dialog.edRegon->setText(QStringLiteral("123"));
    // Moving focus away from the REGON field is what runs the check, giving exactly one message.
    dialog.edUrzad->setFocus();
    ASSERT_EQ(dialogs->texts().size(), 1);

    dialogs->clear();
    dialog.edRegon->setFocus();
    dialog.edRegon->setText(QStringLiteral("1234"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc goes to the REGON field itself while it is still focused and holds a wrong value; the
    // dialog must close without saying anything.
    QApplication::sendEvent(dialog.edRegon, &esc);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(dialogs->texts().isEmpty()) << dialogs->texts().join(QLatin1Char('|')).toStdString();
}

} // namespace

// Instantiates every TEST_P of this fixture once per database backend.
PELLAR_ON_BOTH_BACKENDS(ParamWindowTest);
