/*
 * Backs the parameters dialog with free helpers for its fields and with TParamData, which moves
 * the data between the dialog and storage. load() runs readRows(), which fills the public rows and
 * keeps two records of them: the ReadRow claims with the values as stored, and ParamsRow and
 * WomDopRow snapshots as the dialog first holds them. tryClose() checks the mail data and the
 * address, then save() writes, in one transaction, what differs between the snapshots and the
 * current rows, and calls readRows() again afterwards. The mail password and the two locks are
 * stored after the commit, outside the transaction, in the password store and the configuration
 * file.
 */
#include "shell/ParamData.h"

#include "common/Profile.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "shell/MailPasswordStore.h"
#include "shell/UserRights.h"

namespace pellar {

namespace {

// Empty until setRegonValidator() is called; until then RegonMessage() returns "" for every
// number.
RegonValidator g_regonValidator;

const QString kLockEntry = QStringLiteral("BlokMies");
const QString kIncomeSection = QStringLiteral("Par D");
const QString kExpensesSection = QStringLiteral("Par W");
const QString kLockOn = QStringLiteral("tak");
const QString kLockOff = QStringLiteral("nie");
const QString kBadAddressText = QStringLiteral("Błąd w adresie e-mail!");
const QString kIncompleteQuestion =
    QStringLiteral("Podstawowe dane o użytkowniku są niekompletne.\r\nCzy na pewno chcesz zamknąć okno bez "
                   "uzupełniania danych ?");

// Returns the BlokMies value of a section, or an empty string when the key is absent. A missing
// key and a key with an empty value both come out empty here, which is why lockPresent() reads the
// key a second time.
QString readLock(const QString &file, const QString &section)
{
    TProfile p;
    p.setFileName(file);
    p.setSection(section);
    p.setEntry(kLockEntry);
    // A default no file can hold tells a missing key from an empty one.
    const QString missing = QStringLiteral("\x01");
    p.setDefaultText(missing);
    const QString value = p.text();
    return value == missing ? QString() : value;
}

// True when the section holds a BlokMies key at all, even an empty one; lockTickedFor() needs this
// to tick a missing lock but not an empty one.
bool lockPresent(const QString &file, const QString &section)
{
    TProfile p;
    p.setFileName(file);
    p.setSection(section);
    p.setEntry(kLockEntry);
    p.setDefaultText(QStringLiteral("\x01"));
    return p.text() != QStringLiteral("\x01");
}

// Only "tak" or "nie" is ever written, while lockTickedFor() reads anything but the exact "tak" as
// unticked.
void writeLock(const QString &file, const QString &section, bool ticked)
{
    TProfile p;
    p.setFileName(file);
    p.setSection(section);
    p.setEntry(kLockEntry);
    p.setText(ticked ? kLockOn : kLockOff);
}

// Reads a PARAMS flag column: "T", " t " and "t" are true; "N", "" and anything else are false.
// editedParams() writes back only "T" or "N".
bool isTrueFlag(const QString &text)
{
    return text.trimmed().toUpper() == QLatin1String("T");
}

} // namespace

// True as soon as any of the twelve fields is non-empty. Unlike addressIncomplete() it does not
// trim, so a field holding only blanks counts as typed into, and save() then inserts a WomDOP row.
bool WomDopRow::typedInto() const
{
    for (const QString *field : {&REGON, &URZAD, &MIEJSC, &ULICA, &KODPOCZ, &POCZTA, &KONTAKT, &TELEFON, &FAKS,
                                 &TELFAX, &EMAIL, &UWAGI}) {
        if (!field->isEmpty())
            return true;
    }
    return false;
}

TerritoryLines territoryLinesOf(const QString &typWom)
{
    TerritoryLines lines;
    // Each test needs a single letter, because contains() would also accept an empty or two-letter
    // substring. "G" gives province, county and commune; "M" and "P" give province and county; "W"
    // gives province only; "Z" gives the union line only; "" or "GM" gives nothing.
    lines.province = QStringLiteral("GMPW").contains(typWom) && typWom.size() == 1;
    lines.county = QStringLiteral("GMP").contains(typWom) && typWom.size() == 1;
    lines.commune = typWom == QLatin1String("G");
    lines.unionLine = typWom == QLatin1String("Z");
    return lines;
}

int timeoutToPosition(int milliseconds)
{
    // Rounds to the nearest step, ties upward, and clamps into 1..6. For example, 45000 ms gives
    // (45000 + 15000) / 30000 = 2; 10000 ms gives 0 and so position 1; 200000 ms gives 7 and so
    // position 6.
    return qBound(1, (milliseconds + kTimeoutStepMs / 2) / kTimeoutStepMs, kTimeoutSteps);
}

QString timeoutText(int position)
{
    static const char *const texts[] = {"30 sekund", "1 minuta", "1,30 minuty", "2 minuty", "2,30 minuty", "3 minuty"};
    // The position is clamped the same way before indexing, so 0 shows "30 sekund" and 9 shows "3
    // minuty". The table must keep kTimeoutSteps entries.
    return QString::fromUtf8(texts[qBound(1, position, kTimeoutSteps) - 1]);
}

bool ProposeMailSettings(ParamsRow &row)
{
    // The address is trimmed before it is split. The fields it would fill are left alone wherever
    // they hold anything besides blanks.
    const QString address = row.MAILADR.trimmed();
    if (address.isEmpty())
        return true;
    if (address.count(QLatin1Char('@')) != 1) {
        showError(kBadAddressText, QStringLiteral("params.badAddress"));
        return false;
    }
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    if (row.SMTP.trimmed().isEmpty())
        row.SMTP = domain;
    if (row.POP3.trimmed().isEmpty())
        row.POP3 = domain;
    if (row.USERID.trimmed().isEmpty())
        row.USERID = local;
    if (row.SMTPPORT.trimmed().isEmpty())
        row.SMTPPORT = QStringLiteral("25");
    if (row.POP3PORT.trimmed().isEmpty())
        row.POP3PORT = QStringLiteral("110");
    return true;
}

// Every condition is evaluated up front, and the first failed entry in table order decides both
// the field and the message. message may be null.
MailField CheckMailData(const ParamsRow &row, QString *message)
{
    struct Check
    {
        MailField field;
        bool failed;
        const char *text;
    };
    const qsizetype ats = row.MAILADR.trimmed().count(QLatin1Char('@'));
    const auto badPort = [](const QString &text) {
        bool ok = false;
        const int port = text.trimmed().toInt(&ok);
        return !ok || port < 1 || port > 65535;
    };
    // The order matters. A blank port fails both its emptiness entry and badPort(), and the
    // emptiness message comes first. " 25 " passes, while "0", "70000" or "2a" fail the range
    // entry. An address without an at sign, an empty one included, reports as not filled.
    const Check checks[] = {
        {MailField::Address, ats == 0, "Adres e-mail nie jest wypełniony!"},
        {MailField::Address, ats > 1, "Błąd w adresie e-mail!"},
        {MailField::Account, row.USERID.trimmed().isEmpty(), "Nazwa konta nie jest wypełniona!"},
        {MailField::Smtp, row.SMTP.trimmed().isEmpty(), "Nazwa serwera poczty wychodzącej nie jest wypełniona!"},
        {MailField::Pop3, row.POP3.trimmed().isEmpty(), "Nazwa serwera poczty przychodzącej nie jest wypełniona!"},
        {MailField::SmtpPort, row.SMTPPORT.trimmed().isEmpty(),
         "Numer portu serwera poczty wychodzącej nie jest wypełniony!"},
        {MailField::Pop3Port, row.POP3PORT.trimmed().isEmpty(),
         "Numer portu serwera poczty przychodzącej nie jest wypełniony!"},
        {MailField::SmtpPort, badPort(row.SMTPPORT),
         "Numer portu serwera poczty wychodzącej musi być liczbą od 1 do 65535!"},
        {MailField::Pop3Port, badPort(row.POP3PORT),
         "Numer portu serwera poczty przychodzącej musi być liczbą od 1 do 65535!"},
    };
    for (const Check &check : checks) {
        if (check.failed) {
            if (message)
                *message = QString::fromUtf8(check.text);
            return check.field;
        }
    }
    // A complete row clears *message, so it never keeps the text of an earlier failure.
    if (message)
        message->clear();
    return MailField::None;
}

void setRegonValidator(RegonValidator validator)
{
    g_regonValidator = std::move(validator);
}

// Maps the validator's code to a message: 1 and 3 are errors, 2 is a warning. Code 0, any other
// code, or a missing validator gives "".
QString RegonMessage(const QString &regon)
{
    if (!g_regonValidator)
        return QString();
    switch (g_regonValidator(regon)) {
    case 1:
        return QStringLiteral("Błąd - niepoprawna długość kodu REGON");
    case 2:
        return QStringLiteral("Ostrzeżenie - druga cyfra kodu REGON (kod województwa) nie jest nieparzysta");
    case 3:
        return QStringLiteral("Błąd - niepoprawna suma kontrolna w kodzie REGON");
    default:
        return QString();
    }
}

// The comparison is case-sensitive and untrimmed. A missing key or "tak" ticks the box; "", "Tak"
// or "nie" leave it unticked.
bool lockTickedFor(const QString &iniValue, bool present)
{
    return !present || iniValue == kLockOn;
}

TParamData::TParamData(const QSqlDatabase &db, const QString &configFile) : m_db(db), m_configFile(configFile) {}

namespace {

// The columns recorded as stored in m_paramsRead.read. Besides those editedParams() lists, they
// include TYPWOM to ZWK, which the dialog does not write.
const QStringList kParamsColumns{
    QStringLiteral("TYPWOM"),  QStringLiteral("WOJEWODZTWO"), QStringLiteral("POWIAT"),   QStringLiteral("GMINA"),
    QStringLiteral("NAZWA"),   QStringLiteral("WK"),          QStringLiteral("PK"),       QStringLiteral("GK"),
    QStringLiteral("GT"),      QStringLiteral("TYPGMINY"),    QStringLiteral("ZWK"),      QStringLiteral("ISPOST"),
    QStringLiteral("MAILADR"), QStringLiteral("USERID"),      QStringLiteral("SMTP"),     QStringLiteral("POP3"),
    QStringLiteral("SMTPPORT"), QStringLiteral("POP3PORT"),   QStringLiteral("SERWTIME")};
const QStringList kWomDopColumns{
    QStringLiteral("REGON"),   QStringLiteral("URZAD"),   QStringLiteral("MIEJSC"),  QStringLiteral("ULICA"),
    QStringLiteral("KODPOCZ"), QStringLiteral("POCZTA"),  QStringLiteral("KONTAKT"), QStringLiteral("TELEFON"),
    QStringLiteral("FAKS"),    QStringLiteral("TELFAX"),  QStringLiteral("EMAIL"),   QStringLiteral("UWAGI")};

// What the dialog edits of PARAMS, as the columns store it.
ColumnValues editedParams(const ParamsRow &p)
{
    // Only the mail columns and SERWTIME, in their stored form: ISPOST as "T" or "N", and an unset
    // SERWTIME as a null value. save() builds one list from the snapshot and one from the current
    // row and hands both to changedValues().
    return {{QStringLiteral("ISPOST"), p.ISPOST ? QStringLiteral("T") : QStringLiteral("N")},
            {QStringLiteral("MAILADR"), p.MAILADR},
            {QStringLiteral("USERID"), p.USERID},
            {QStringLiteral("SMTP"), p.SMTP},
            {QStringLiteral("POP3"), p.POP3},
            {QStringLiteral("SMTPPORT"), p.SMTPPORT},
            {QStringLiteral("POP3PORT"), p.POP3PORT},
            {QStringLiteral("SERWTIME"), p.SERWTIME ? QVariant(*p.SERWTIME) : QVariant()}};
}

ColumnValues editedWomDop(const WomDopRow &w)
{
    return {{QStringLiteral("REGON"), w.REGON},     {QStringLiteral("URZAD"), w.URZAD},
            {QStringLiteral("MIEJSC"), w.MIEJSC},   {QStringLiteral("ULICA"), w.ULICA},
            {QStringLiteral("KODPOCZ"), w.KODPOCZ}, {QStringLiteral("POCZTA"), w.POCZTA},
            {QStringLiteral("KONTAKT"), w.KONTAKT}, {QStringLiteral("TELEFON"), w.TELEFON},
            {QStringLiteral("FAKS"), w.FAKS},       {QStringLiteral("TELFAX"), w.TELFAX},
            {QStringLiteral("EMAIL"), w.EMAIL},     {QStringLiteral("UWAGI"), w.UWAGI}};
}

// Takes each named column from q's current row as the query returned it, before any conversion to
// the dialog's types.
ColumnValues storedValues(SqlQuery &q, const QStringList &columns)
{
    ColumnValues values;
    for (const QString &column : columns)
        values.append({column, q.value(column)});
    return values;
}

} // namespace

// The right is read first, then the rows, which also capture POSTPASS into m_legacyPassword, then
// the password and the locks.
void TParamData::load()
{
    m_canEdit = HasRight(m_db, kRightsGroup, kRightAdministrator);
    readRows();
    // A password an older version left in the database still fills the edit.
    mailPassword = RememberedMailPassword(databaseIdentity(m_db));
    // The password store, keyed by this database's identity, wins over POSTPASS. The remember box
    // starts unticked even when a password was found, so a closing without ticking it makes save()
    // forget the stored one.
    if (mailPassword.isEmpty())
        mailPassword = m_legacyPassword;
    rememberPassword = false;
    lockIncome = lockTickedFor(readLock(m_configFile, kIncomeSection), lockPresent(m_configFile, kIncomeSection));
    lockExpenses =
        lockTickedFor(readLock(m_configFile, kExpensesSection), lockPresent(m_configFile, kExpensesSection));
    // These copies let save() write a lock only when its box differs from what was read.
    m_lockIncomeLoaded = lockIncome;
    m_lockExpensesLoaded = lockExpenses;
}

void TParamData::readRows()
{
    // Everything is reset first, so a missing PARAMS row leaves params.exists false and an empty
    // claim, and nothing of an earlier load survives.
    params = ParamsRow();
    m_paramsRead = ReadRow();
    m_legacyPassword.clear();
    SqlQuery p(m_db, QStringLiteral("SELECT * FROM PARAMS"));
    p.exec();
    // Only the first row PARAMS returns is used.
    if (p.next()) {
        params.exists = true;
        params.TYPWOM = p.string(QStringLiteral("TYPWOM"));
        params.WOJEWODZTWO = p.string(QStringLiteral("WOJEWODZTWO"));
        params.POWIAT = p.string(QStringLiteral("POWIAT"));
        params.GMINA = p.string(QStringLiteral("GMINA"));
        params.NAZWA = p.string(QStringLiteral("NAZWA"));
        params.WK = p.string(QStringLiteral("WK"));
        params.PK = p.string(QStringLiteral("PK"));
        params.GK = p.string(QStringLiteral("GK"));
        params.GT = p.string(QStringLiteral("GT"));
        params.TYPGMINY = p.string(QStringLiteral("TYPGMINY"));
        params.ZWK = p.string(QStringLiteral("ZWK"));
        params.IDWOM = p.value(QStringLiteral("IDWOM"));
        params.ISPOST = isTrueFlag(p.string(QStringLiteral("ISPOST")));
        params.MAILADR = p.string(QStringLiteral("MAILADR"));
        params.USERID = p.string(QStringLiteral("USERID"));
        params.SMTP = p.string(QStringLiteral("SMTP"));
        params.POP3 = p.string(QStringLiteral("POP3"));
        params.SMTPPORT = p.string(QStringLiteral("SMTPPORT"));
        params.POP3PORT = p.string(QStringLiteral("POP3PORT"));
        if (!p.isNull(QStringLiteral("SERWTIME")))
            params.SERWTIME = p.integer(QStringLiteral("SERWTIME"));
        // POSTPASS is kept out of params. load() falls back to it only when the store has no
        // password, and save() blanks it.
        m_legacyPassword = p.string(QStringLiteral("POSTPASS"));
        // The table's one row, told by its unit.
        m_paramsRead.table = QStringLiteral("PARAMS");
        m_paramsRead.keys = {{QStringLiteral("IDWOM"), params.IDWOM}};
        m_paramsRead.read = storedValues(p, kParamsColumns);
    }
    m_paramsLoaded = params;

    womDop = WomDopRow();
    m_womDopRead = ReadRow();
    // The WomDOP claim's table, keys and stamp columns are set even when no row is found. Its key
    // carries IDWOM as read, which is null when PARAMS had no row.
    m_womDopRead.table = QStringLiteral("WomDOP");
    m_womDopRead.keys = {{QStringLiteral("ID_Wom"), params.IDWOM}};
    m_womDopRead.whenColumn = QStringLiteral("TSTAMP");
    m_womDopRead.whoColumn = QStringLiteral("OPERATOR");
    // A null IDWOM cannot match with "=" in SQL, so the query is skipped and womDop stays empty
    // with exists false.
    if (params.exists && !params.IDWOM.isNull()) {
        SqlQuery w(m_db, QStringLiteral("SELECT * FROM WomDOP WHERE ID_Wom = :IDWOM"));
        w.setParam(QStringLiteral("IDWOM"), params.IDWOM);
        w.exec();
        if (w.next()) {
            womDop.exists = true;
            womDop.REGON = w.string(QStringLiteral("REGON"));
            womDop.URZAD = w.string(QStringLiteral("URZAD"));
            womDop.MIEJSC = w.string(QStringLiteral("MIEJSC"));
            womDop.ULICA = w.string(QStringLiteral("ULICA"));
            womDop.KODPOCZ = w.string(QStringLiteral("KODPOCZ"));
            womDop.POCZTA = w.string(QStringLiteral("POCZTA"));
            womDop.KONTAKT = w.string(QStringLiteral("KONTAKT"));
            womDop.TELEFON = w.string(QStringLiteral("TELEFON"));
            womDop.FAKS = w.string(QStringLiteral("FAKS"));
            womDop.TELFAX = w.string(QStringLiteral("TELFAX"));
            womDop.EMAIL = w.string(QStringLiteral("EMAIL"));
            womDop.UWAGI = w.string(QStringLiteral("UWAGI"));
            m_womDopRead.read = storedValues(w, kWomDopColumns);
            m_womDopRead.stamp = {w.dateTime(QStringLiteral("TSTAMP")), w.string(QStringLiteral("OPERATOR"))};
        }
    }
    m_womDopLoaded = womDop;
}

// Checks the seven address and contact fields that must be filled, with blanks trimmed. REGON,
// both fax fields, e-mail and notes may stay empty.
bool TParamData::addressIncomplete() const
{
    for (const QString *field : {&womDop.URZAD, &womDop.MIEJSC, &womDop.ULICA, &womDop.KODPOCZ, &womDop.POCZTA,
                                 &womDop.KONTAKT, &womDop.TELEFON}) {
        if (field->trimmed().isEmpty())
            return true;
    }
    return false;
}

// *field is reset first, so it reads None unless a mail datum is refused.
TParamData::CloseResult TParamData::tryClose(MailField *field)
{
    if (field)
        *field = MailField::None;
    // The mail data are checked only when ISPOST is ticked, whatever the operator's rights.
    if (params.ISPOST) {
        QString message;
        const MailField failed = CheckMailData(params, &message);
        if (failed != MailField::None) {
            showError(message, QStringLiteral("params.mail"));
            if (field)
                *field = failed;
            return CloseResult::KeepOpen;
        }
    }
    // An operator without the right gets no question, since save() writes no WomDOP for them.
    // Answering "Nie" keeps the dialog open.
    if (m_canEdit && addressIncomplete() && !askYesNo(kIncompleteQuestion, QStringLiteral("params.incomplete")))
        return CloseResult::KeepOpen;
    // Only ConcurrentChangeError is caught here; a DatabaseError from save() leaves tryClose() to
    // its caller.
    try {
        save();
    } catch (const ConcurrentChangeError &e) {
        // Nothing was written: "Tak" reads the data anew (what was typed is lost), "Nie" keeps
        // the dialog as typed so the operator can copy it.
        if (!askYesNo(e.operatorMessage() + QStringLiteral("\r\n") + kReloadAfterConcurrentChange,
                      QStringLiteral("params.concurrentChange")))
            return CloseResult::KeepOpen;
        // load() replaces every typed value, the password and the lock boxes included.
        load();
        return CloseResult::ShowStored;
    }
    return CloseResult::Close;
}

void TParamData::save()
{
    const QString operatorId = ActiveUserId();
    // The PARAMS update, the POSTPASS blanking and the WomDOP write share this transaction, and a
    // throw before commit() leaves without committing.
    Transaction transaction(m_db);
    // Skipped for an operator without the right and for a database without a PARAMS row. The
    // snapshot's list and the current list go to changedValues() together.
    if (m_canEdit && params.exists)
        updateAsRead(m_db, m_paramsRead, changedValues(editedParams(m_paramsLoaded), editedParams(params)));
    // Whoever closes the dialog leaves no password in the shared database.
    if (params.exists && !m_legacyPassword.isEmpty())
        execSql(m_db, QStringLiteral("UPDATE PARAMS SET POSTPASS = '' WHERE POSTPASS <> ''"));
    // The row existed at load, so it is updated under its claim and stamped with this operator.
    if (m_canEdit && params.exists && m_womDopLoaded.exists) {
        ReadRow row = m_womDopRead;
        row.operatorId = operatorId;
        updateAsRead(m_db, row, changedValues(editedWomDop(m_womDopLoaded), editedWomDop(womDop)));
    } else if (m_canEdit && params.exists && womDop.typedInto()) {
        // The unit had no row when the dialog read it: one made elsewhere since is not overwritten.
        StampedRow stamped{QStringLiteral("WomDOP"), QStringLiteral("ID_Wom = :IDWOM"),
                           {{QStringLiteral("IDWOM"), params.IDWOM}}};
        // Otherwise a row is inserted only if something was typed. The stamp lookup tells whether
        // another workstation added the unit's row after load().
        bool found = false;
        const RecordStamp stored = readStamp(m_db, stamped, &found);
        // Thrown before commit(), so the PARAMS update above is not committed either.
        if (found)
            throw ConcurrentChangeError(stored, false, QStringLiteral("WomDOP row added since it was read"));
        SqlQuery w(m_db, QStringLiteral("INSERT INTO WomDOP (ID_Wom, REGON, URZAD, MIEJSC, ULICA, KODPOCZ, POCZTA, "
                                        "KONTAKT, TELEFON, FAKS, TELFAX, EMAIL, UWAGI, OPERATOR, TSTAMP) VALUES "
                                        "(:IDWOM, :REGON, :URZAD, :MIEJSC, :ULICA, :KODPOCZ, :POCZTA, :KONTAKT, "
                                        ":TELEFON, :FAKS, :TELFAX, :EMAIL, :UWAGI, :OPERATOR, :TSTAMP)"));
        w.setParam(QStringLiteral("IDWOM"), params.IDWOM);
        // The names editedWomDop() yields are the insert's parameter names, so each of the twelve
        // columns is bound.
        for (const auto &[column, value] : editedWomDop(womDop))
            w.setParam(column, value);
        w.setParam(QStringLiteral("OPERATOR"), operatorId.isEmpty() ? QVariant() : QVariant(operatorId));
        w.setParam(QStringLiteral("TSTAMP"), nextStamp(QDateTime()));
        w.exec();
    }
    transaction.commit();
    // Written: what is stored now is what the dialog read (its new stamp too).
    try {
        readRows();
    } catch (const DatabaseError &) {
        // Stored all the same; the dialog is closing.
    }

    const QString id = databaseIdentity(m_db);
    // The password is remembered only when the box is ticked and the password is non-empty. An
    // unticked box or an emptied edit both forget any stored password.
    if (rememberPassword && !mailPassword.isEmpty()) {
        if (!RememberMailPassword(id, mailPassword))
            showWarning(QStringLiteral("Nie udało się zapamiętać hasła do poczty w pliku %1.").arg(mailPasswordFile()),
                        QStringLiteral("params.passwordNotRemembered"));
    } else if (!ForgetMailPassword(id)) {
        // A password the operator meant to drop must not stay behind unnoticed.
        showWarning(QStringLiteral("Nie udało się usunąć zapamiętanego hasła do poczty z pliku %1.")
                        .arg(mailPasswordFile()),
                    QStringLiteral("params.passwordNotForgotten"));
    }
    // A lock is written only when its box was changed: the file is shared, and a lock another
    // computer set meanwhile (or a form of it the box cannot show) stays as it is.
    const auto writeChangedLock = [this](const QString &section, bool ticked, bool &loaded) {
        // loaded follows the box, so a second save() with the box unchanged writes nothing.
        if (ticked != loaded)
            writeLock(m_configFile, section, ticked);
        loaded = ticked;
    };
    writeChangedLock(kIncomeSection, lockIncome, m_lockIncomeLoaded);
    writeChangedLock(kExpensesSection, lockExpenses, m_lockExpensesLoaded);
}

// Without the right, nothing is deleted and false comes back. The KOD values are the ones
// NetworkChecks records the buffer and temporary folder rows under, and the delete covers every
// computer's rows at once.
bool TParamData::ResetFolderControl()
{
    if (!m_canEdit)
        return false;
    execSql(m_db, QStringLiteral("DELETE FROM CONF WHERE KOD = 'Bufor' OR KOD = 'Temp'"));
    showInformation(QStringLiteral("Dane wyzerowane."), QStringLiteral("params.foldersReset"));
    return true;
}

} // namespace pellar
