/*
 * Tests the parameters form. The first part checks its rules as free functions: territory lines by
 * unit type, the timeout slider, proposing and checking mail settings, and REGON messages. The
 * fixture then seeds one PARAMS row and its WomDOP row and gives an ini file path, and checks
 * TParamData. load() fills the form, canEdit() follows the active user, and tryClose() validates,
 * may ask a question, then writes the database rows, the BlokMies lock entries per section and the
 * mailbox password held outside the database. PELLAR_ON_BOTH_BACKENDS at the end instantiates the
 * TEST_P cases.
 */
#include "common/Profile.h"
#include "platform/base/Dialogs.h"
#include "platform/data/SqlQuery.h"
#include "shell/MailPasswordStore.h"
#include "shell/OperatorsFixture.h"
#include "shell/ParamData.h"
#include "shell/UserRights.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

using namespace pellar;

namespace {

// Each unit type code turns on its own set of territory lines; only "Z" uses the union line, and
// the empty type turns every line off.
TEST(ParamDataRules, TerritoryLinesFollowTheUnitType)
{
    struct Case
    {
        const char *type;
        bool province, county, commune, unionLine;
    };
    const Case cases[] = {
        {"G", true, true, true, false}, {"M", true, true, false, false}, {"P", true, true, false, false},
        {"W", true, false, false, false}, {"Z", false, false, false, true}, {"", false, false, false, false},
    };
    for (const Case &c : cases) {
        // The empty code case goes through fromUtf8 too, so an empty QString reaches
        // territoryLinesOf.
        const TerritoryLines lines = territoryLinesOf(QString::fromUtf8(c.type));
        // Streaming c.type names the failing row, because the four checks share one loop.
        EXPECT_EQ(lines.province, c.province) << c.type;
        EXPECT_EQ(lines.county, c.county) << c.type;
        EXPECT_EQ(lines.commune, c.commune) << c.type;
        EXPECT_EQ(lines.unionLine, c.unionLine) << c.type;
    }
}

// Slider positions 1 to 6 stand for 30-second steps, with half minutes written after a comma:
// position 3 reads "1,30 minuty" and maps back from 3 * 30000 = 90000 ms.
TEST(ParamDataRules, TimeoutSliderTexts)
{
    const char *texts[] = {"30 sekund", "1 minuta", "1,30 minuty", "2 minuty", "2,30 minuty", "3 minuty"};
    for (int position = 1; position <= 6; ++position) {
        EXPECT_EQ(timeoutText(position), QString::fromUtf8(texts[position - 1]));
        // This round trip checks that each exact step value gives back its own position.
        EXPECT_EQ(timeoutToPosition(position * 30000), position);
    }
    // A timeout below the first step is clamped to position 1.
    EXPECT_EQ(timeoutToPosition(0), 1);
    // A timeout far above the last step is clamped to position 6.
    EXPECT_EQ(timeoutToPosition(999999), 6);
}

TEST(ParamDataRules, MailSettingsProposedFromTheAddress)
{
    // The scripted dialogs record each shown text, so the test can check that a valid address
    // shows nothing and a broken one shows exactly one error.
    ScopedScriptedDialogs dialogs;
    ParamsRow row;
    // The address is trimmed and then split at '@': "skarbnik" goes to USERID and the domain goes
    // to both SMTP and POP3, with the default ports 25 and 110.
    row.MAILADR = QStringLiteral(" skarbnik@gmina.example.pl ");
    ASSERT_TRUE(ProposeMailSettings(row));
    EXPECT_EQ(row.SMTP, QStringLiteral("gmina.example.pl"));
    EXPECT_EQ(row.POP3, QStringLiteral("gmina.example.pl"));
    EXPECT_EQ(row.USERID, QStringLiteral("skarbnik"));
    EXPECT_EQ(row.SMTPPORT, QStringLiteral("25"));
    EXPECT_EQ(row.POP3PORT, QStringLiteral("110"));

    // Only empty fields receive proposals, so an SMTP server and port typed earlier survive, while
    // POP3 is still filled from the domain.
    ParamsRow filled;
    filled.MAILADR = QStringLiteral("a@b.pl");
    filled.SMTP = QStringLiteral("smtp.b.pl");
    filled.SMTPPORT = QStringLiteral("587");
    ASSERT_TRUE(ProposeMailSettings(filled));
    EXPECT_EQ(filled.SMTP, QStringLiteral("smtp.b.pl"));
    EXPECT_EQ(filled.SMTPPORT, QStringLiteral("587"));
    EXPECT_EQ(filled.POP3, QStringLiteral("b.pl"));
    EXPECT_TRUE(dialogs->texts().isEmpty());

    // An address with two '@' is refused: the call returns false, proposes nothing and shows the
    // address error.
    ParamsRow twoAts;
    twoAts.MAILADR = QStringLiteral("a@b@c.pl");
    EXPECT_FALSE(ProposeMailSettings(twoAts));
    EXPECT_TRUE(twoAts.SMTP.isEmpty());
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Błąd w adresie e-mail!")});
}

// CheckMailData reports the first failing field in a fixed order (address, account, SMTP, POP3,
// SMTP port, POP3 port) and puts that field's text in *message, or an empty text when all pass.
// When a case breaks two fields, only the earlier one is reported, so an address without '@' wins
// over an empty USERID.
TEST(ParamDataRules, MailDataCheckedInOrder)
{
    ParamsRow full;
    full.MAILADR = QStringLiteral("a@b.pl");
    full.USERID = QStringLiteral("a");
    full.SMTP = QStringLiteral("b.pl");
    full.POP3 = QStringLiteral("b.pl");
    full.SMTPPORT = QStringLiteral("25");
    full.POP3PORT = QStringLiteral("110");
    struct Case
    {
        std::function<void(ParamsRow &)> change;
        MailField field;
        const char *message;
    };
    // Blank-only values count as empty, and ports must be whole numbers from 1 to 65535:
    // "abc99999", "65536" and "0" fail, while " 587 " passes after trimming.
    const Case cases[] = {
        {[](ParamsRow &) {}, MailField::None, ""},
        {[](ParamsRow &r) { r.MAILADR = QStringLiteral("ab.pl"); r.USERID.clear(); }, MailField::Address,
         "Adres e-mail nie jest wypełniony!"},
        {[](ParamsRow &r) { r.MAILADR = QStringLiteral("a@@b.pl"); }, MailField::Address, "Błąd w adresie e-mail!"},
        {[](ParamsRow &r) { r.USERID = QStringLiteral("  "); r.SMTP.clear(); }, MailField::Account,
         "Nazwa konta nie jest wypełniona!"},
        {[](ParamsRow &r) { r.SMTP.clear(); }, MailField::Smtp, "Nazwa serwera poczty wychodzącej nie jest wypełniona!"},
        {[](ParamsRow &r) { r.POP3.clear(); }, MailField::Pop3, "Nazwa serwera poczty przychodzącej nie jest wypełniona!"},
        {[](ParamsRow &r) { r.SMTPPORT.clear(); }, MailField::SmtpPort,
         "Numer portu serwera poczty wychodzącej nie jest wypełniony!"},
        {[](ParamsRow &r) { r.POP3PORT = QStringLiteral(" "); }, MailField::Pop3Port,
         "Numer portu serwera poczty przychodzącej nie jest wypełniony!"},
        {[](ParamsRow &r) { r.SMTPPORT = QStringLiteral("abc99999"); }, MailField::SmtpPort,
         "Numer portu serwera poczty wychodzącej musi być liczbą od 1 do 65535!"},
        {[](ParamsRow &r) { r.SMTPPORT = QStringLiteral("65536"); }, MailField::SmtpPort,
         "Numer portu serwera poczty wychodzącej musi być liczbą od 1 do 65535!"},
        {[](ParamsRow &r) { r.POP3PORT = QStringLiteral("0"); }, MailField::Pop3Port,
         "Numer portu serwera poczty przychodzącej musi być liczbą od 1 do 65535!"},
        {[](ParamsRow &r) { r.SMTPPORT = QStringLiteral(" 587 "); }, MailField::None, ""},
    };
    for (const Case &c : cases) {
        // Each case starts from a copy of the complete row, so only that case's change can fail
        // the check.
        ParamsRow row = full;
        c.change(row);
        // The "?" value must be overwritten, which proves that a successful check clears the
        // message instead of leaving it alone.
        QString message = QStringLiteral("?");
        EXPECT_EQ(CheckMailData(row, &message), c.field) << c.message;
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

// RegonMessage turns the validator's integer code into a text: 0 gives none, 1 a length error, 2 a
// warning about the second digit, 3 a checksum error.
TEST(ParamDataRules, RegonMessagesOfTheValidatorCodes)
{
    EXPECT_EQ(RegonMessage(QStringLiteral("1")), QString()); // no validator: no message
    // This validator returns the input as a number, so the string "2" yields code 2 and selects
    // the warning text.
    setRegonValidator([](const QString &regon) { return regon.toInt(); });
    EXPECT_EQ(RegonMessage(QStringLiteral("0")), QString());
    EXPECT_EQ(RegonMessage(QStringLiteral("1")), QStringLiteral("Błąd - niepoprawna długość kodu REGON"));
    EXPECT_EQ(RegonMessage(QStringLiteral("2")),
              QStringLiteral("Ostrzeżenie - druga cyfra kodu REGON (kod województwa) nie jest nieparzysta"));
    EXPECT_EQ(RegonMessage(QStringLiteral("3")), QStringLiteral("Błąd - niepoprawna suma kontrolna w kodzie REGON"));
    // The validator is global, so it is cleared here and later tests start with no validator
    // again.
    setRegonValidator({});
}

// Fixture on top of the operators test. It adds a PARAMS row for unit 201011 of type G, with mail
// off and an empty POSTPASS, plus the matching WomDOP row, and gives helpers that read one SQL
// value and read or write the BlokMies entry in the ini file.
class ParamDataTest : public test::OperatorsTest
{
protected:
    // In a folder of its own, which the first save creates.
    QString mailPasswordPath() const override { return QStringLiteral("home/mailbox-passwords"); }

    void SetUp() override
    {
        test::OperatorsTest::SetUp();
        // Stops before running any SQL when the base setup skipped the test or failed on it.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ini = m_dir.filePath(QStringLiteral("WomZq.ini"));
        execSql(db(), QStringLiteral("INSERT INTO PARAMS (TYPUZYTK, IDWOM, TYPWOM, NAZWA, ISPOST, POSTPASS) "
                                     "VALUES ('J', 201011, 'G', 'Bolesławiec', 'N', '')"));
        execSql(db(), QStringLiteral("INSERT INTO WomDOP (ID_Wom, URZAD, OBSLUG) VALUES (201011, 'Urząd Miasta', 'T')"));
    }

    QString value(const QString &sql)
    {
        SqlQuery q(db(), sql);
        q.exec();
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    QString lock(const QString &section)
    {
        TProfile p;
        p.setFileName(m_ini);
        p.setSection(section);
        p.setEntry(QStringLiteral("BlokMies"));
        // An entry that is missing reads as an empty text, and the tests compare it with QString()
        // for that reason.
        return p.text();
    }

    void setLock(const QString &section, const QString &text)
    {
        TProfile p;
        p.setFileName(m_ini);
        p.setSection(section);
        p.setEntry(QStringLiteral("BlokMies"));
        p.setText(text);
    }

    // Fills every address and contact field of WomDOP. Tests that close without a question call
    // this first, because an incomplete address makes tryClose ask before saving.
    void fillAddress(TParamData &data)
    {
        data.womDop.MIEJSC = QStringLiteral("Bolesławiec");
        data.womDop.ULICA = QStringLiteral("Rynek 41");
        data.womDop.KODPOCZ = QStringLiteral("59-700");
        data.womDop.POCZTA = QStringLiteral("Bolesławiec");
        data.womDop.KONTAKT = QStringLiteral("Jan Kowalski");
        data.womDop.TELEFON = QStringLiteral("75 000 00 00");
    }

    QString m_ini;
};

// An administrator's full save. PARAMS gets ISPOST 'T', the proposed server and SERWTIME, and
// WomDOP gets the new address and the active user as OPERATOR. Only the lock whose box changed is
// written, and the password goes to the store instead of POSTPASS.
TEST_P(ParamDataTest, AdministratorSavesAndTheMailboxPasswordStaysOutOfTheDatabase)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TParamData data(db(), m_ini);
    data.load();
    ASSERT_TRUE(data.canEdit());
    EXPECT_EQ(data.params.TYPWOM, QStringLiteral("G"));
    EXPECT_EQ(data.womDop.URZAD, QStringLiteral("Urząd Miasta"));
    EXPECT_TRUE(data.lockIncome); // missing keys count as ticked
    EXPECT_TRUE(data.lockExpenses);

    fillAddress(data);
    data.params.ISPOST = true;
    data.params.MAILADR = QStringLiteral("urzad@boleslawiec.example.pl");
    ASSERT_TRUE(ProposeMailSettings(data.params));
    data.params.SERWTIME = 90000;
    data.mailPassword = QStringLiteral("Poczta!1");
    data.rememberPassword = true;
    data.lockExpenses = false;
    // With the address complete and the mail data valid, the close succeeds without any dialog.
    ASSERT_EQ(data.tryClose(), TParamData::CloseResult::Close);
    EXPECT_TRUE(dialogs->texts().isEmpty());

    // POSTPASS stays empty even though a password was typed and remembered.
    EXPECT_EQ(value(QStringLiteral("SELECT POSTPASS FROM PARAMS")), QString());
    EXPECT_EQ(value(QStringLiteral("SELECT ISPOST FROM PARAMS")), QStringLiteral("T"));
    EXPECT_EQ(value(QStringLiteral("SELECT SMTP FROM PARAMS")), QStringLiteral("boleslawiec.example.pl"));
    EXPECT_EQ(value(QStringLiteral("SELECT SERWTIME FROM PARAMS")), QStringLiteral("90000"));
    EXPECT_EQ(value(QStringLiteral("SELECT KODPOCZ FROM WomDOP")), QStringLiteral("59-700"));
    EXPECT_EQ(value(QStringLiteral("SELECT OPERATOR FROM WomDOP")), QStringLiteral("ADM"));
    EXPECT_EQ(lock(QStringLiteral("Par D")), QString()); // its box untouched: still missing
    // Unticking the expenses box writes the lowercase "nie" to its section.
    EXPECT_EQ(lock(QStringLiteral("Par W")), QStringLiteral("nie"));
    // The stored password is read back through MailboxPassword, not from the PARAMS row.
    EXPECT_EQ(MailboxPassword(db()), QStringLiteral("Poczta!1"));

    // The box starts unticked at every opening; closing without it forgets the password.
    TParamData again(db(), m_ini);
    // Loading fills mailPassword from the store, while the remember box starts unticked again.
    again.load();
    EXPECT_EQ(again.mailPassword, QStringLiteral("Poczta!1"));
    EXPECT_FALSE(again.rememberPassword);
    // The "nie" written by the first close now loads as an unticked box.
    EXPECT_FALSE(again.lockExpenses);
    ASSERT_EQ(again.tryClose(), TParamData::CloseResult::Close);
    // Closing while the remember box is unticked erases the stored password.
    EXPECT_EQ(MailboxPassword(db()), QString());
}

// A remembered password that cannot be dropped is said, not passed over.
TEST_P(ParamDataTest, APasswordThatCannotBeForgottenIsSaid)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    // The store's file path is taken by a directory here, so forgetting the password must fail.
    ASSERT_TRUE(QDir().mkpath(mailPasswordFile())); // a folder in the file's place cannot be rewritten
    TParamData data(db(), m_ini);
    data.load();
    fillAddress(data);
    // The close still succeeds; the failure shows up as a single warning with its own message id.
    ASSERT_EQ(data.tryClose(), TParamData::CloseResult::Close);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().at(0).id, QStringLiteral("params.passwordNotForgotten"));
    EXPECT_EQ(dialogs->messages().at(0).kind, MessageKind::Warning);
}

// A password left in POSTPASS by older data moves to the store when the box is ticked, and the
// column is blanked.
TEST_P(ParamDataTest, APasswordLeftInTheDatabaseMovesOut)
{
    ScopedScriptedDialogs dialogs;
    execSql(db(), QStringLiteral("UPDATE PARAMS SET POSTPASS = 'stare'"));
    // With nothing stored yet, MailboxPassword returns the value still held in the column.
    EXPECT_EQ(MailboxPassword(db()), QStringLiteral("stare"));
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TParamData data(db(), m_ini);
    data.load();
    EXPECT_EQ(data.mailPassword, QStringLiteral("stare"));
    fillAddress(data);
    data.rememberPassword = true;
    ASSERT_EQ(data.tryClose(), TParamData::CloseResult::Close);
    EXPECT_EQ(value(QStringLiteral("SELECT POSTPASS FROM PARAMS")), QString());
    // The column is now empty, so the same value can only come from the store.
    EXPECT_EQ(MailboxPassword(db()), QStringLiteral("stare"));
}

// Refusals in tryClose. Invalid mail data keeps the form open, names the field through the pointer
// and writes nothing. With the mail data fixed, an incomplete address raises a question: No keeps
// the form open, Yes saves.
TEST_P(ParamDataTest, ClosingRefusesMissingMailDataAndAsksAboutTheAddress)
{
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TParamData data(db(), m_ini);
    data.load();
    data.params.ISPOST = true;
    data.params.MAILADR = QStringLiteral("a@b.pl");
    data.womDop.URZAD = QStringLiteral("Zmieniony");
    // It is set to None first, so the reported field can be seen to change.
    MailField field = MailField::None;
    EXPECT_EQ(data.tryClose(&field), TParamData::CloseResult::KeepOpen);
    EXPECT_EQ(field, MailField::Account);
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Nazwa konta nie jest wypełniona!")});
    // URZAD still holds the seeded value, which shows the refused close saved nothing.
    EXPECT_EQ(value(QStringLiteral("SELECT URZAD FROM WomDOP")), QStringLiteral("Urząd Miasta"));

    // Fills the account, servers and ports from the address, so the mail check passes and the
    // address question comes next.
    ProposeMailSettings(data.params);
    dialogs->clear();
    // Queues the answer for the next question the form asks.
    dialogs->enqueue(Answer::No);
    EXPECT_EQ(data.tryClose(&field), TParamData::CloseResult::KeepOpen);
    ASSERT_EQ(dialogs->messages().size(), 1);
    EXPECT_EQ(dialogs->messages().first().kind, MessageKind::Question);
    EXPECT_TRUE(dialogs->messages().first().text.startsWith(
        QStringLiteral("Podstawowe dane o użytkowniku są niekompletne.\r\nCzy na pewno")));
    EXPECT_EQ(value(QStringLiteral("SELECT URZAD FROM WomDOP")), QStringLiteral("Urząd Miasta"));

    dialogs->enqueue(Answer::Yes);
    EXPECT_EQ(data.tryClose(&field), TParamData::CloseResult::Close);
    EXPECT_EQ(value(QStringLiteral("SELECT URZAD FROM WomDOP")), QStringLiteral("Zmieniony"));
}

// An operator without the right. tryClose skips validation, the question and every database write,
// yet it still writes a changed lock and forgets the password that was not ticked.
// ResetFolderControl is refused.
TEST_P(ParamDataTest, AnOperatorWithoutTheRightChangesNothingButTheLocksAndPassword)
{
    ScopedScriptedDialogs dialogs;
    // An uppercase value, which loads as an unticked box.
    setLock(QStringLiteral("Par D"), QStringLiteral("TAK"));
    // A password is stored first, so forgetting it on close can be observed.
    ASSERT_TRUE(RememberMailPassword(databaseIdentity(db()), QStringLiteral("x")));
    ScopedActiveUser jan(QStringLiteral("JAN"));
    TParamData data(db(), m_ini);
    data.load();
    EXPECT_FALSE(data.canEdit());
    EXPECT_FALSE(data.lockIncome); // "TAK" is not "tak"
    data.lockIncome = true;
    data.womDop.URZAD = QStringLiteral("Zmieniony");
    data.params.SMTP = QStringLiteral("zmieniony");
    ASSERT_EQ(data.tryClose(), TParamData::CloseResult::Close);
    EXPECT_TRUE(dialogs->texts().isEmpty()); // no incompleteness question either
    EXPECT_EQ(value(QStringLiteral("SELECT URZAD FROM WomDOP")), QStringLiteral("Urząd Miasta"));
    // SMTP was never saved, so it keeps the seeded empty value.
    EXPECT_EQ(value(QStringLiteral("SELECT SMTP FROM PARAMS")), QString());
    // Ticking the box writes the lowercase form, replacing "TAK".
    EXPECT_EQ(lock(QStringLiteral("Par D")), QStringLiteral("tak"));
    // The expenses box was left alone, so its entry is still missing.
    EXPECT_EQ(lock(QStringLiteral("Par W")), QString());
    EXPECT_EQ(MailboxPassword(db()), QString());
    // Without the right the reset is refused.
    EXPECT_FALSE(data.ResetFolderControl());
}

// The locks live in the configuration file every computer shares: a close writes a lock only
// when its box was changed, so a lock another computer set meanwhile, or a form of it the box
// cannot show, stays.
TEST_P(ParamDataTest, ALockIsWrittenOnlyWhenItsBoxWasChanged)
{
    // One row per case: the income lock before load, the expenses lock another computer writes
    // after load, what the operator does with the income box, and the income lock expected after
    // close.
    struct Case
    {
        const char *name;
        const char *incomeBefore; // nullptr: no key
        const char *expensesMeanwhile;
        std::optional<bool> incomeTicked; // the box as the operator leaves it; none: untouched
        // An empty text here means the entry is still missing after close.
        const char *incomeAfter;
    };
    const Case cases[] = {
        {"untouched_missing", nullptr, "nie", std::nullopt, ""},
        {"untouched_other_form", "TAK", "tak", std::nullopt, "TAK"},
        {"untouched_set", "nie", "nie", std::nullopt, "nie"},
        {"unticked", "tak", "nie", false, "nie"},
        {"ticked_from_other_form", "TAK", "nie", true, "tak"},
    };
    ScopedScriptedDialogs dialogs;
    ScopedActiveUser jan(QStringLiteral("JAN"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The ini file is removed, so the entries of one case cannot leak into the next.
        QFile::remove(m_ini);
        if (c.incomeBefore)
            setLock(QStringLiteral("Par D"), QString::fromUtf8(c.incomeBefore));
        TParamData data(db(), m_ini);
        data.load();
        if (c.incomeTicked)
            data.lockIncome = *c.incomeTicked;
        setLock(QStringLiteral("Par W"), QString::fromUtf8(c.expensesMeanwhile)); // another computer
        ASSERT_EQ(data.tryClose(), TParamData::CloseResult::Close);
        EXPECT_EQ(lock(QStringLiteral("Par D")), QString::fromUtf8(c.incomeAfter));
        // The expenses box was never touched, so the close must keep the value written after load
        // rather than the state it loaded.
        EXPECT_EQ(lock(QStringLiteral("Par W")), QString::fromUtf8(c.expensesMeanwhile));
    }
}

// With no WomDOP row, load sets exists to false, and the close inserts a row keyed by the PARAMS
// unit id.
TEST_P(ParamDataTest, AMissingWomDopRowIsAddedWhenTyped)
{
    ScopedScriptedDialogs dialogs;
    execSql(db(), QStringLiteral("DELETE FROM WomDOP"));
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TParamData data(db(), m_ini);
    data.load();
    EXPECT_FALSE(data.womDop.exists);
    fillAddress(data);
    data.womDop.URZAD = QStringLiteral("Urząd");
    ASSERT_EQ(data.tryClose(), TParamData::CloseResult::Close);
    EXPECT_EQ(value(QStringLiteral("SELECT ID_Wom FROM WomDOP")), QStringLiteral("201011"));
}

// The reset deletes every Bufor and Temp row, including both Bufor rows, whatever their OPIS,
// keeps the DBDir row and shows its confirmation.
TEST_P(ParamDataTest, FolderControlResetDropsEveryComputersFolderRows)
{
    ScopedScriptedDialogs dialogs;
    for (const char *kod : {"Bufor", "Temp", "DBDir", "Bufor"})
        execSql(db(), QStringLiteral("INSERT INTO CONF (KOD, OPIS, PARSTR) VALUES ('%1', '0011AABBCCDD', '/x')")
                          .arg(QLatin1String(kod)));
    ScopedActiveUser admin(QStringLiteral("ADM"));
    TParamData data(db(), m_ini);
    data.load();
    ASSERT_TRUE(data.ResetFolderControl());
    EXPECT_EQ(dialogs->texts(), QStringList{QStringLiteral("Dane wyzerowane.")});
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CONF WHERE KOD IN ('Bufor', 'Temp')")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CONF WHERE KOD = 'DBDir' AND OPIS = '0011AABBCCDD'")),
              QStringLiteral("1"));
}

// Registers the parameterized ParamDataTest cases.
PELLAR_ON_BOTH_BACKENDS(ParamDataTest);

} // namespace
