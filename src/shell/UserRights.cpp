/*
 * Keeps the logged-in operator and the password prompter in file-level globals, checks and changes
 * passwords in the USER_ table, reads rights from RIGHTS, and backs the users dialog through
 * TdtmUser. A log-in (CheckUser) reads the row through readUser, which works out whether the
 * password is in clear, a hash in PAS or a hash in NOTE. It then asks through the prompter,
 * verifies the answer and rehashes a weaker form. Every password write goes through writePassword,
 * which puts the hash in PAS or in NOTE depending on the column's width. TdtmUser claims each row
 * as the dialog read it, inside a Transaction, and turns a ConcurrentChangeError into a message
 * and m_showStored.
 */
#include "shell/UserRights.h"

#include "common/TravellingTexts.h"
#include "platform/base/Dialogs.h"
#include "platform/data/Database.h"
#include "platform/data/RowClaim.h"
#include "platform/data/SqlQuery.h"
#include "platform/data/Transaction.h"
#include "shell/DatabaseUpgradeRestructure.h"
#include "shell/PasswordHash.h"

#include <QScopedValueRollback>
#include <QSqlRecord>

#include <optional>

namespace pellar {

namespace {

// Normalized (trimmed, upper-case) identifier of the logged-in operator; empty means nobody is
// logged in. UserSession, ScopedActiveUser and every check that calls ActiveUserId share it.
QString g_activeUser;
// The installed question callback; while it is empty, AskPassword returns false, so every question
// counts as cancelled.
PasswordPrompter g_prompter;
// AskText sets this only while its question is open, through QScopedValueRollback, so
// AskedTextLimit reads 0 at any other time.
int g_textLimit = 0; // of the AskText question being asked

// Mask for every password edit shown here; AskText passes a null QChar instead, so its text is
// shown.
const QChar kPasswordChar = QLatin1Char('+');
// While the password column is too narrow for a hash, Pas holds this marker and the hash
// lives in the (otherwise unused) Note column; PAS_HASH tells which.
const QString kHashInNoteMarker = QStringLiteral("pbkdf2");

// Messages of the users module; each is shown through showError or showInformation together with
// its own message id.
const QString kNoIdentifierText = QStringLiteral("Użytkownik musi mieć identyfikator");
const QString kDuplicateUserText =
    QStringLiteral("Wprowadzony identyfikator użytkownika już istnieje w systemie.");
const QString kCannotDeleteSelfText = QStringLiteral("Użytkownik nie może skasować samego siebie");
const QString kAskDeleteUser = QStringLiteral("Czy usunąć użytkownika %1 wraz z jego prawami dostępu?");
const QString kCannotTakeOwnAdminText =
    QStringLiteral("Uprawnienia Administratora może odebrać tylko inny Administrator");
const QString kReadOnlyText = QStringLiteral("Zmiana danych użytkowników wymaga uprawnień Administratora.");
const QString kOwnIdentifierText = QStringLiteral("Użytkownik nie może zmienić własnego identyfikatora.");

// Identifiers are compared and stored in this form, so " admin " and "ADMIN" name the same
// operator; an all-blank identifier becomes empty, which readUser and insertUser treat as no
// identifier.
QString normalizedId(const QString &userId)
{
    return userId.trimmed().toUpper();
}

// One USER_ row as far as log-in needs it: when found is false, ptype stays 0 and the password
// stays empty, and ptype 0 means there is no password to ask.
struct StoredUser
{
    bool found = false;
    int ptype = 0;
    StoredPassword password;
};

// An empty identifier returns the not-found row without running a query; callers wrap the call in
// a catch for DatabaseError.
StoredUser readUser(const QSqlDatabase &db, const QString &userId)
{
    StoredUser user;
    if (userId.isEmpty())
        return user;
    SqlQuery q(db, QStringLiteral("SELECT * FROM USER_ WHERE USERID = :USERID"));
    q.setParam(QStringLiteral("USERID"), userId);
    q.exec();
    if (!q.next())
        return user;
    user.found = true;
    user.ptype = q.integer(QStringLiteral("PTYPE"));
    const QString pas = q.string(QStringLiteral("PAS"));
    // The password is taken as clear text first; the switch below marks it hashed only when the
    // stored form and the text agree.
    user.password = {pas, false};
    // A database whose upgrade could not add the column yet: the form its rows had before it.
    int form = kPasswordInClear;
    // Where the column exists, its value alone decides the form; otherwise the form is guessed
    // from PAS: text with the whole form of a hash means kPasswordHashInPas, and the marker means
    // kPasswordHashInNote.
    if (q.query().record().indexOf(QStringLiteral("PAS_HASH")) >= 0)
        form = q.integer(QStringLiteral("PAS_HASH"));
    else if (isPasswordHash(pas))
        form = kPasswordHashInPas;
    else if (pas == kHashInNoteMarker)
        form = kPasswordHashInNote;
    // Example: PAS_HASH 2 with the marker in PAS gives NOTE's text, marked hashed; PAS_HASH 2 with
    // some other text in PAS keeps that text as a clear password.
    switch (form) {
    case kPasswordHashInPas:
        // A program that does not know the column writes a password in clear over a hash and
        // leaves the column as it was: what is no hash text is not taken for one.
        if (isPasswordHash(pas))
            user.password.hashed = true;
        break;
    case kPasswordHashInNote:
        if (pas == kHashInNoteMarker)
            user.password = {q.string(QStringLiteral("NOTE")), true};
        break;
    default:
        break;
    }
    return user;
}

// A password typed right against a clear-text (or weaker) stored form is stored again as a hash.
void rehashIfNeeded(const QSqlDatabase &db, const QString &userId, const QString &typed, bool needsRehash)
{
    if (!needsRehash)
        return;
    try {
        // Goes through storeUserPassword, so the identifier is normalized again and PTYPE follows
        // the typed text.
        storeUserPassword(db, userId, typed);
    } catch (const DatabaseError &) {
        // The log-in itself succeeded; the conversion is tried again at the next one.
    }
}

// Asks "Hasło" / "Podaj hasło"; the typed text comes back in typed.
int askStoredPassword(const QString &caption, const QString &prompt, const StoredPassword &stored, QString *typed,
                      bool *needsRehash)
{
    QString text;
    // Returns 2 when the question is cancelled or no prompter is installed; in that case typed and
    // needsRehash are left untouched.
    if (!AskPassword(caption, prompt, kPasswordChar, text))
        return 2;
    if (typed)
        *typed = text;
    // typed is filled before the check, so callers get it whatever the outcome; verifyPassword
    // also reports through needsRehash whether the stored form should be replaced.
    return verifyPassword(text, stored.text, stored.hashed, needsRehash) ? 1 : 0;
}

void writePassword(const QSqlDatabase &db, const QString &userId, const QString &password)
{
    // An empty password is stored as an empty PAS with no hash; PTYPE 0 below marks it as no
    // password.
    const QString hash = password.isEmpty() ? QString() : hashPassword(password);
    const int width = passwordColumnWidth(db);
    // A width of 0 means no limit (SQLite, or no column found), so the hash always goes in PAS;
    // otherwise it goes there only when the column holds its whole length. Example: if the width
    // is 20 and the hash is longer, the NOTE branch is taken, with the marker in PAS.
    const bool fits = width == 0 || width >= hash.size();
    // Written with the form it is kept in, where the database has the column already.
    const bool formColumn = tableColumns(db, QStringLiteral("USER_")).contains(QStringLiteral("PAS_HASH"));
    const QString form = formColumn ? QStringLiteral(", PAS_HASH = :PAS_HASH") : QString();
    SqlQuery q(db);
    if (fits) {
        q.prepare(QStringLiteral("UPDATE USER_ SET PTYPE = :PTYPE, PAS = :PAS%1 WHERE USERID = :USERID").arg(form));
        q.setParam(QStringLiteral("PAS"), hash);
    } else {
        q.prepare(QStringLiteral("UPDATE USER_ SET PTYPE = :PTYPE, PAS = :PAS, NOTE = :NOTE%1 WHERE USERID = :USERID")
                      .arg(form));
        // readUser and markStoredPasswordForms look for this marker to take NOTE as the hash.
        q.setParam(QStringLiteral("PAS"), kHashInNoteMarker);
        q.setParam(QStringLiteral("NOTE"), hash);
    }
    // The form written is 0 for an empty password, 1 for a hash in PAS and 2 for a hash in NOTE:
    // the same constants readUser switches on.
    if (formColumn)
        q.setParam(QStringLiteral("PAS_HASH"), password.isEmpty() ? kPasswordInClear
                                               : fits                ? kPasswordHashInPas
                                                                     : kPasswordHashInNote);
    q.setParam(QStringLiteral("PTYPE"), password.isEmpty() ? 0 : 1);
    q.setParam(QStringLiteral("USERID"), userId);
    q.exec();
    // An operator deleted on another workstation meanwhile has no password to change.
    if (q.numRowsAffected() < 1)
        throw ConcurrentChangeError({}, true, QStringLiteral("operator deleted: ") + userId);
}

} // namespace

// ---- Session ----

QString UserSession::activeUserId()
{
    return g_activeUser;
}

bool UserSession::isLoggedIn()
{
    return !g_activeUser.isEmpty();
}

void UserSession::setActiveUser(const QString &userId)
{
    // Stored normalized, so ActiveUserId compares equal to normalizedId of any spelling of the
    // same identifier.
    g_activeUser = normalizedId(userId);
}

void UserSession::logOut()
{
    g_activeUser.clear();
}

// Remembers the operator who was active before; the destructor puts that one back, and if it was
// empty, that logs out again.
ScopedActiveUser::ScopedActiveUser(const QString &userId) : m_previous(UserSession::activeUserId())
{
    UserSession::setActiveUser(userId);
}

ScopedActiveUser::~ScopedActiveUser()
{
    UserSession::setActiveUser(m_previous);
}

QString ActiveUserId()
{
    return UserSession::activeUserId();
}

// ---- Questions ----

PasswordPrompter setPasswordPrompter(PasswordPrompter prompter)
{
    // g_prompter is overwritten right after the move, and the old callback goes back to the
    // caller, which is how ScopedPasswordPrompter restores it.
    PasswordPrompter previous = std::move(g_prompter);
    g_prompter = std::move(prompter);
    return previous;
}

ScopedPasswordPrompter::ScopedPasswordPrompter(PasswordPrompter prompter)
    : m_previous(setPasswordPrompter(std::move(prompter)))
{
}

ScopedPasswordPrompter::~ScopedPasswordPrompter()
{
    setPasswordPrompter(std::move(m_previous));
}

bool AskPassword(const QString &caption, const QString &prompt, QChar passwordChar, QString &text)
{
    if (!g_prompter)
        return false;
    // The prompter edits a copy, so a cancelled question leaves the caller's text as it was.
    QString edited = text;
    if (!g_prompter(caption, prompt, passwordChar, edited))
        return false;
    text = edited;
    return true;
}

bool AskText(const QString &caption, const QString &prompt, QString &text, int maxLength)
{
    // The limit holds only while this question is open and is put back afterwards, so a later
    // question does not inherit it.
    QScopedValueRollback<int> limit(g_textLimit, maxLength);
    return AskPassword(caption, prompt, QChar(), text);
}

int AskedTextLimit()
{
    return g_textLimit;
}

int AskPasswordResult(const StoredPassword &stored)
{
    return askStoredPassword(QStringLiteral("Hasło"), QStringLiteral("Podaj hasło"), stored, nullptr, nullptr);
}

bool AskPasswordMatch(const StoredPassword &stored)
{
    return AskPasswordResult(stored) == 1;
}

bool AskPasswordCompare(const QString &caption, const QString &prompt, const StoredPassword &stored)
{
    return askStoredPassword(caption, prompt, stored, nullptr, nullptr) == 1;
}

bool AskNewPassword(const StoredPassword &old, QString *newPassword)
{
    // With no old password stored, the first question is skipped and ok starts true; each later
    // step runs only while every earlier one has succeeded.
    bool ok = true;
    if (!old.text.isEmpty())
        ok = AskPasswordCompare(QStringLiteral("Stare hasło"), QStringLiteral("Podaj dotychczasowe hasło"), old);
    QString first;
    QString second;
    if (ok)
        ok = AskPassword(QStringLiteral("Nowe hasło"), QStringLiteral("Podaj nowe hasło"), kPasswordChar, first);
    if (ok)
        ok = AskPassword(QStringLiteral("Nowe hasło"), QStringLiteral("Powtórz nowe hasło"), kPasswordChar, second)
             && constantTimeEquals(first.toUtf8(), second.toUtf8());
    // An empty first answer still returns true and hands back an empty password, which
    // storeUserPassword stores as no password.
    if (ok && newPassword)
        *newPassword = first;
    return ok;
}

bool ChangePassword(const StoredPassword &old, const std::function<void(const QString &)> &write)
{
    QString password;
    if (!AskNewPassword(old, &password)) {
        showWarning(kPasswordNotChangedText, QStringLiteral("users.passwordNotChanged"));
        return false;
    }
    // Told only once the database has it: a refused write leaves the old password working.
    try {
        // With no write callback, nothing is stored, yet the change is still reported as done.
        if (write)
            write(password);
    } catch (const DatabaseError &e) {
        showWarning(kPasswordNotChangedText + QLatin1Char('\n') + e.operatorMessage(),
                    QStringLiteral("users.passwordNotChanged"));
        return false;
    }
    showInformation(kPasswordChangedText, QStringLiteral("users.passwordChanged"));
    return true;
}

// ---- Rights and checks ----

namespace {

// The stored value of one right of an operator; nothing when the operator has no such row.
std::optional<QString> storedRightValue(const QSqlDatabase &db, const QString &userId, const QString &group,
                                        const QString &option)
{
    SqlQuery q(db, QStringLiteral("SELECT VAL1 FROM RIGHTS WHERE USERID = :USERID AND GRUPA = :GRUPA "
                                  "AND OPCJA = :OPCJA"));
    q.setParam(QStringLiteral("USERID"), userId);
    q.setParam(QStringLiteral("GRUPA"), group);
    q.setParam(QStringLiteral("OPCJA"), option);
    q.exec();
    // A missing row gives nullopt, which compares unequal to any text, so HasRight reads it as no
    // right.
    if (!q.next())
        return std::nullopt;
    return q.string(QStringLiteral("VAL1"));
}

} // namespace

bool HasRight(const QSqlDatabase &db, const QString &group, const QString &option)
{
    const QString user = ActiveUserId();
    // When nobody is logged in, the answer is no right, without a query.
    if (user.isEmpty())
        return false;
    // A failure to read the rights is a database error for the caller to show, never "no right".
    return storedRightValue(db, user, group, option) == kRightGranted;
}

bool HasRight(const QString &group, const QString &option)
{
    return HasRight(mainDatabase(), group, option);
}

bool CheckUserPassword()
{
    // A read failure or a missing row for the active operator answers false with no message; PTYPE
    // 0 means no password and passes without a question.
    const QSqlDatabase db = mainDatabase();
    const QString user = ActiveUserId();
    StoredUser row;
    try {
        row = readUser(db, user);
    } catch (const DatabaseError &) {
        return false;
    }
    if (!row.found)
        return false;
    if (row.ptype == 0)
        return true;
    QString typed;
    bool needsRehash = false;
    const int result = askStoredPassword(QStringLiteral("Hasło"), QStringLiteral("Podaj hasło"), row.password,
                                         &typed, &needsRehash);
    // A right password may also convert a clear-text form to a hash; a cancel (2) returns false
    // without the wrong-password message.
    if (result == 1) {
        rehashIfNeeded(db, user, typed, needsRehash);
        return true;
    }
    if (result == 0)
        showError(kWrongPasswordText, QStringLiteral("users.wrongPassword"));
    return false;
}

bool VerifyUserPassword(const QString &text)
{
    StoredUser row;
    try {
        row = readUser(mainDatabase(), ActiveUserId());
    } catch (const DatabaseError &) {
        return false;
    }
    if (!row.found)
        return false;
    // Unlike CheckUserPassword, this asks nothing and never rehashes: verifyPassword is called
    // without the rehash flag.
    return row.ptype == 0 || verifyPassword(text, row.password.text, row.password.hashed);
}

bool CheckUser(const QString &userId)
{
    // Logging out first means every failure below leaves nobody active; only the last step makes
    // the operator active.
    UserSession::logOut();
    const QString id = normalizedId(userId);
    const QSqlDatabase db = mainDatabase();
    StoredUser row;
    try {
        row = readUser(db, id);
    } catch (const DatabaseError &) {
        // A read failure is treated as a missing operator and gets the same message.
        row = StoredUser();
    }
    if (!row.found) {
        // An empty or all-blank identifier gets the "enter identifier" message instead of "no such
        // user".
        if (id.isEmpty())
            showError(kEnterUserIdText, QStringLiteral("users.enterIdentifier"));
        else
            showError(kNoSuchUserText, QStringLiteral("users.noSuchUser"));
        return false;
    }
    if (row.ptype != 0) {
        QString typed;
        bool needsRehash = false;
        const int result = askStoredPassword(QStringLiteral("Hasło"), QStringLiteral("Podaj hasło"),
                                             row.password, &typed, &needsRehash);
        if (result != 1) {
            if (result == 0) // a cancelled prompt is no wrong password
                showError(kWrongPasswordText, QStringLiteral("users.wrongPassword"));
            return false;
        }
        rehashIfNeeded(db, id, typed, needsRehash);
    }
    // Reached only once the row was found and, where PTYPE is not 0, the password matched.
    UserSession::setActiveUser(id);
    return true;
}

bool ChangeActiveUserPassword()
{
    const QSqlDatabase db = mainDatabase();
    const QString user = ActiveUserId();
    // Not wrapped in a catch: a DatabaseError from this read goes on to the caller.
    const StoredUser row = readUser(db, user);
    if (!row.found)
        return false;
    // PTYPE 0 means no password, so an empty StoredPassword makes AskNewPassword skip the
    // old-password question.
    const StoredPassword old = row.ptype != 0 ? row.password : StoredPassword();
    // The lambda captures db and user by reference; ChangePassword calls it before returning,
    // while both are still alive.
    return ChangePassword(old, [&](const QString &password) { storeUserPassword(db, user, password); });
}

void storeUserPassword(const QSqlDatabase &db, const QString &userId, const QString &password)
{
    // Normalizing makes the UPDATE match the upper-case key under which rows are stored.
    writePassword(db, normalizedId(userId), password);
}

StoredPassword storedUserPassword(const QSqlDatabase &db, const QString &userId, int *ptype, bool *found)
{
    const StoredUser row = readUser(db, normalizedId(userId));
    if (ptype)
        *ptype = row.ptype;
    if (found)
        *found = row.found;
    return row.password;
}

int markStoredPasswordForms(const QSqlDatabase &db)
{
    // Rows are collected first and updated only once the SELECT's query object is gone, so no
    // update runs while that result is open.
    QList<std::pair<QString, int>> forms;
    {
        SqlQuery q(db, QStringLiteral("SELECT USERID, PAS, NOTE FROM USER_ WHERE PAS_HASH IS NULL"));
        q.exec();
        while (q.next()) {
            const QString pas = q.string(QStringLiteral("PAS"));
            // A hash in NOTE needs both the marker in PAS and a complete hash text in NOTE; any
            // other text, including an empty PAS, is marked as clear.
            int form = kPasswordInClear;
            if (isPasswordHash(pas))
                form = kPasswordHashInPas;
            else if (pas == kHashInNoteMarker && isPasswordHash(q.string(QStringLiteral("NOTE"))))
                form = kPasswordHashInNote;
            forms.append({q.string(QStringLiteral("USERID")), form});
        }
    }
    for (const auto &[userId, form] : forms) {
        SqlQuery u(db, QStringLiteral("UPDATE USER_ SET PAS_HASH = :FORM WHERE USERID = :USERID"));
        u.setParam(QStringLiteral("FORM"), form);
        u.setParam(QStringLiteral("USERID"), userId);
        u.exec();
    }
    // Counts every row that had no form, whichever form it was given.
    return int(forms.size());
}

int passwordColumnWidth(const QSqlDatabase &db)
{
    if (backend(db) == Backend::Sqlite)
        return 0; // SQLite keeps any length
    // Reads the declared character length of USER_.PAS from the RDB$ system tables; when no row is
    // found, the result is 0, which writePassword treats as no limit.
    SqlQuery q(db, QStringLiteral(
                       "SELECT F.RDB$CHARACTER_LENGTH AS WIDTH FROM RDB$RELATION_FIELDS RF "
                       "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                       "WHERE RF.RDB$RELATION_NAME = 'USER_' AND RF.RDB$FIELD_NAME = 'PAS'"));
    q.exec();
    return q.next() ? q.integer(QStringLiteral("WIDTH")) : 0;
}

// ---- Users-and-rights module ----

TdtmUser::TdtmUser(const QSqlDatabase &db)
    : m_db(db), m_writable(HasRight(db, kRightsGroup, kRightAdministrator))
{
}

// Works on the main database. m_writable is fixed when the object is made, so a right granted or
// taken later is not seen by this object.
TdtmUser::TdtmUser() : TdtmUser(mainDatabase()) {}

bool TdtmUser::refuseReadOnly() const
{
    // Every write path calls this first; the message is shown here, so callers only return.
    if (m_writable)
        return false;
    showError(kReadOnlyText, QStringLiteral("users.readOnly"));
    return true;
}

bool TdtmUser::userExists(const QString &userId) const
{
    // Callers pass an identifier that is already normalized; it is matched as given.
    SqlQuery q(m_db, QStringLiteral("SELECT USERID FROM USER_ WHERE USERID = :USERID"));
    q.setParam(QStringLiteral("USERID"), userId);
    q.exec();
    return q.next();
}

namespace {

// The columns read into UserRow leave out PAS, NOTE and PAS_HASH, so the dialog never sees a
// password.
const QString kUserColumns = QStringLiteral("USERID, IMIE, NAZWISKO, POSITION_, RIGHTS, OPERATOR, PTYPE");

UserRow userRowOf(SqlQuery &q)
{
    UserRow row;
    row.UserID = q.string(QStringLiteral("USERID"));
    row.Imie = q.string(QStringLiteral("IMIE"));
    row.Nazwisko = q.string(QStringLiteral("NAZWISKO"));
    row.Position = q.string(QStringLiteral("POSITION_"));
    row.Rights = q.string(QStringLiteral("RIGHTS"));
    row.Operator = q.string(QStringLiteral("OPERATOR"));
    row.Ptype = q.integer(QStringLiteral("PTYPE"));
    return row;
}

// What the dialog shows and edits of an operator, as the columns store it.
ColumnValues shownUser(const UserRow &row)
{
    // USERID must stay first: userAsRead drops it with mid(1) because it becomes the key instead.
    return {{QStringLiteral("USERID"), row.UserID},
            {QStringLiteral("IMIE"), row.Imie},
            {QStringLiteral("NAZWISKO"), row.Nazwisko},
            {QStringLiteral("POSITION_"), row.Position}};
}

// The operator's row as the dialog read it.
ReadRow userAsRead(const UserRow &read)
{
    // Keyed by the normalized old identifier; the three name columns are the values the stored row
    // must still hold for updateAsRead or deleteAsRead to go ahead.
    ReadRow row;
    row.table = QStringLiteral("USER_");
    row.keys = {{QStringLiteral("USERID"), normalizedId(read.UserID)}};
    row.read = shownUser(read).mid(1);
    return row;
}

// The texts of an operator that travel: his identifier names who made a report in the archives.
const TravellingText kUserTexts[] = {
    {"IMIE", "Imię"},
    {"NAZWISKO", "Nazwisko"},
    {"USERID", "Identyfikator"},
    {"POSITION_", "Stanowisko"},
};

// One message id shared by every concurrent-change refusal in this module.
const QString kConcurrentChangeId = QStringLiteral("users.concurrentChange");

} // namespace

QList<UserRow> TdtmUser::users() const
{
    QList<UserRow> rows;
    SqlQuery q(m_db, QStringLiteral("SELECT %1 FROM USER_ ORDER BY USERID").arg(kUserColumns));
    q.exec();
    while (q.next())
        rows.append(userRowOf(q));
    return rows;
}

std::optional<UserRow> TdtmUser::user(const QString &userId) const
{
    SqlQuery q(m_db, QStringLiteral("SELECT %1 FROM USER_ WHERE USERID = :USERID").arg(kUserColumns));
    // Normalized, so any spelling of the identifier finds the row.
    q.setParam(QStringLiteral("USERID"), normalizedId(userId));
    q.exec();
    if (!q.next())
        return std::nullopt;
    return userRowOf(q);
}

bool TdtmUser::textsTravel(const UserRow &row)
{
    QVariantMap texts;
    for (const auto &[column, value] : shownUser(row))
        texts.insert(column, value);
    // Hands the four dialog fields to CheckTravellingTexts with their labels from kUserTexts,
    // passing m_refusedField for it to name the refused column.
    return CheckTravellingTexts(texts, kUserTexts, &m_refusedField);
}

QList<RightRow> TdtmUser::rights(const QString &userId, const QString &group) const
{
    QList<RightRow> rows;
    SqlQuery q(m_db, QStringLiteral("SELECT USERID, GRUPA, OPCJA, VAL1 FROM RIGHTS "
                                    "WHERE USERID = :USERID AND GRUPA = :GRUPA ORDER BY OPCJA"));
    // The identifier is used here as given, unlike in user(), so callers pass the stored form.
    q.setParam(QStringLiteral("USERID"), userId);
    q.setParam(QStringLiteral("GRUPA"), group);
    q.exec();
    while (q.next()) {
        RightRow row;
        row.UserID = q.string(QStringLiteral("USERID"));
        row.Grupa = q.string(QStringLiteral("GRUPA"));
        row.Opcja = q.string(QStringLiteral("OPCJA"));
        row.Val1 = q.string(QStringLiteral("VAL1"));
        rows.append(row);
    }
    return rows;
}

bool TdtmUser::insertUser(UserRow row)
{
    // Both outcome fields are reset first, so a refusal reports only this call's cause.
    m_showStored = false;
    m_refusedField.clear();
    if (refuseReadOnly())
        return false;
    row.UserID = normalizedId(row.UserID);
    if (row.UserID.isEmpty()) {
        m_refusedField = QStringLiteral("USERID");
        showError(kNoIdentifierText, QStringLiteral("users.noIdentifier"));
        return false;
    }
    // Checked before the duplicate lookup, so a refused text takes precedence over a duplicate
    // identifier.
    if (!textsTravel(row))
        return false;
    if (userExists(row.UserID)) {
        m_refusedField = QStringLiteral("USERID");
        showError(kDuplicateUserText, QStringLiteral("users.duplicate"));
        return false;
    }
    // The insert and the pattern copy share this transaction; commit is reached only when both
    // have run.
    Transaction transaction(m_db);
    SqlQuery q(m_db, QStringLiteral(
                         "INSERT INTO USER_ (USERID, IMIE, NAZWISKO, POSITION_, RIGHTS, OPERATOR, PTYPE, PAS) "
                         "VALUES (:USERID, :IMIE, :NAZWISKO, :POSITION_, :RIGHTS, :OPERATOR, 0, '')"));
    q.setParam(QStringLiteral("USERID"), row.UserID);
    q.setParam(QStringLiteral("IMIE"), row.Imie);
    q.setParam(QStringLiteral("NAZWISKO"), row.Nazwisko);
    q.setParam(QStringLiteral("POSITION_"), row.Position);
    q.setParam(QStringLiteral("RIGHTS"), QStringLiteral("U"));
    // OPERATOR records the active operator, who made the change, not the operator being saved.
    q.setParam(QStringLiteral("OPERATOR"), ActiveUserId());
    q.exec();
    copyRightsPattern(row.UserID);
    transaction.commit();
    return true;
}

bool TdtmUser::updateUser(const UserRow &read, UserRow row)
{
    m_showStored = false;
    m_refusedField.clear();
    if (refuseReadOnly())
        return false;
    // oldId is the key under which the stored row is found; row.UserID is the new one.
    const QString oldId = normalizedId(read.UserID);
    row.UserID = normalizedId(row.UserID);
    if (row.UserID.isEmpty()) {
        m_refusedField = QStringLiteral("USERID");
        showError(kNoIdentifierText, QStringLiteral("users.noIdentifier"));
        return false;
    }
    const bool renamed = row.UserID != oldId;
    // Renaming the logged-in operator is refused; his other fields may still change.
    if (renamed && oldId == ActiveUserId()) {
        m_refusedField = QStringLiteral("USERID");
        showError(kOwnIdentifierText, QStringLiteral("users.ownIdentifier"));
        return false;
    }
    if (!textsTravel(row))
        return false;
    // The duplicate lookup runs only for a new identifier, so keeping one's own identifier is not
    // a duplicate.
    if (renamed && userExists(row.UserID)) {
        m_refusedField = QStringLiteral("USERID");
        showError(kDuplicateUserText, QStringLiteral("users.duplicate"));
        return false;
    }
    // changedValues keeps only the columns whose value differs; if none do, nothing is written and
    // the save counts as done. Example: editing only NAZWISKO gives that one change, plus
    // OPERATOR.
    ColumnValues changes = changedValues(shownUser(read), shownUser(row));
    if (changes.isEmpty())
        return true;
    changes.append({QStringLiteral("OPERATOR"), ActiveUserId()});
    try {
        Transaction transaction(m_db);
        // updateAsRead throws ConcurrentChangeError when the stored row no longer holds the values
        // read, so the rights are not moved either.
        updateAsRead(m_db, userAsRead(read), changes);
        if (renamed) {
            // The rights follow their operator instead of staying behind under the old identifier.
            SqlQuery r(m_db, QStringLiteral("UPDATE RIGHTS SET USERID = :NEWID WHERE USERID = :OLDID"));
            r.setParam(QStringLiteral("NEWID"), row.UserID);
            r.setParam(QStringLiteral("OLDID"), oldId);
            r.exec();
        }
        transaction.commit();
    } catch (const ConcurrentChangeError &e) {
        // Nothing was written. A deleted operator has nothing to keep editing; a changed one is
        // read anew ("Tak", the typed fields are lost) or kept as typed to be copied ("Nie").
        if (e.deleted()) {
            showError(e.operatorMessage(), kConcurrentChangeId);
            m_showStored = true;
        } else {
            m_showStored = askYesNo(e.operatorMessage() + QStringLiteral("\r\n") + kReloadAfterConcurrentChange,
                                    kConcurrentChangeId);
        }
        return false;
    }
    return true;
}

bool TdtmUser::deleteUser(const UserRow &read)
{
    m_showStored = false;
    if (refuseReadOnly())
        return false;
    const QString id = normalizedId(read.UserID);
    // The comparison uses the normalized identifier, so the logged-in operator cannot delete
    // himself under another spelling.
    if (id == ActiveUserId()) {
        showError(kCannotDeleteSelfText, QStringLiteral("users.deleteSelf"));
        return false;
    }
    // %1 shows the normalized identifier; declining returns false with nothing written.
    if (!confirmDeletion(kAskDeleteUser.arg(id), QStringLiteral("users.delete")))
        return false;
    try {
        // The operator as the dialog showed him, or nothing: one changed meanwhile is shown anew.
        Transaction transaction(m_db);
        deleteAsRead(m_db, userAsRead(read));
        // Rights are deleted only after the claim on the USER_ row has succeeded, and in the same
        // transaction.
        SqlQuery r(m_db, QStringLiteral("DELETE FROM RIGHTS WHERE USERID = :USERID"));
        r.setParam(QStringLiteral("USERID"), id);
        r.exec();
        transaction.commit();
    } catch (const ConcurrentChangeError &e) {
        showError(e.operatorMessage(), kConcurrentChangeId);
        m_showStored = true;
        return false;
    }
    return true;
}

bool TdtmUser::toggleRight(const RightRow &shown)
{
    m_showStored = false;
    const QString id = normalizedId(shown.UserID);
    // Only the option name is checked, upper-cased, whatever the group; this check comes before
    // the read-only check.
    if (id == ActiveUserId() && shown.Opcja.toUpper() == QLatin1String("ADMINISTRATOR")) {
        showError(kCannotTakeOwnAdminText, QStringLiteral("users.ownAdministrator"));
        return false;
    }
    if (refuseReadOnly())
        return false;
    ReadRow row;
    row.table = QStringLiteral("RIGHTS");
    // Claims the RIGHTS row by user, group and option, on the condition that it still holds the
    // value the dialog showed.
    row.keys = {{QStringLiteral("USERID"), id},
                {QStringLiteral("GRUPA"), shown.Grupa},
                {QStringLiteral("OPCJA"), shown.Opcja}};
    row.read = {{QStringLiteral("VAL1"), shown.Val1}};
    // The box the dialog shows is turned over: what the operator sees is what he gets.
    const ColumnValues changes{{QStringLiteral("VAL1"), shown.granted() ? kRightRefused : kRightGranted},
                               {QStringLiteral("OPERATOR"), ActiveUserId()}};
    try {
        Transaction transaction(m_db);
        updateAsRead(m_db, row, changes);
        transaction.commit();
    } catch (const ConcurrentChangeError &e) {
        showError(e.operatorMessage(), kConcurrentChangeId);
        m_showStored = true;
        return false;
    }
    return true;
}

int TdtmUser::copyRightsPattern(const QString &userId)
{
    if (refuseReadOnly())
        return 0;
    const QString id = normalizedId(userId);
    Transaction transaction(m_db);
    // RIGHPAT's MODUL becomes GRUPA; options the operator already holds are left as they are,
    // whatever their value.
    SqlQuery pattern(m_db, QStringLiteral("SELECT MODUL, OPCJA, VAL1 FROM RIGHPAT ORDER BY MODUL, OPCJA"));
    pattern.exec();
    int added = 0;
    while (pattern.next()) {
        const QString group = pattern.string(QStringLiteral("MODUL"));
        const QString option = pattern.string(QStringLiteral("OPCJA"));
        SqlQuery find(m_db, QStringLiteral("SELECT OPCJA FROM RIGHTS WHERE USERID = :USERID AND GRUPA = :GRUPA "
                                           "AND OPCJA = :OPCJA"));
        find.setParam(QStringLiteral("USERID"), id);
        find.setParam(QStringLiteral("GRUPA"), group);
        find.setParam(QStringLiteral("OPCJA"), option);
        find.exec();
        if (find.next())
            continue;
        SqlQuery insert(m_db, QStringLiteral("INSERT INTO RIGHTS (USERID, GRUPA, OPCJA, VAL1, OPERATOR) "
                                             "VALUES (:USERID, :GRUPA, :OPCJA, :VAL1, :OPERATOR)"));
        insert.setParam(QStringLiteral("USERID"), id);
        insert.setParam(QStringLiteral("GRUPA"), group);
        insert.setParam(QStringLiteral("OPCJA"), option);
        // Any pattern value other than exactly "Tak" is written as "Nie", so each copied value is
        // one of the two.
        insert.setParam(QStringLiteral("VAL1"),
                        pattern.string(QStringLiteral("VAL1")) == kRightGranted ? kRightGranted : kRightRefused);
        insert.setParam(QStringLiteral("OPERATOR"), ActiveUserId());
        insert.exec();
        ++added;
    }
    transaction.commit();
    // Example: a pattern of five options, of which the operator already holds two, adds three and
    // returns 3.
    return added;
}

bool TdtmUser::changeUserPassword(const QString &userId)
{
    if (refuseReadOnly())
        return false;
    // Passing an empty StoredPassword means no old password is asked; only the read-only check
    // stands before the change.
    return ChangePassword(StoredPassword(),
                          [&](const QString &password) { storeUserPassword(m_db, userId, password); });
}

void TdtmUser::createAdministrator(const QSqlDatabase &db, const QString &userId, const QString &password)
{
    // Static, and it needs no active operator or right; the new operator is recorded as his own
    // OPERATOR. The row starts without a password, and writePassword then sets it, or leaves none
    // for an empty one.
    const QString id = normalizedId(userId);
    Transaction transaction(db);
    SqlQuery user(db, QStringLiteral("INSERT INTO USER_ (USERID, RIGHTS, OPERATOR, PTYPE, PAS) "
                                     "VALUES (:USERID, :RIGHTS, :OPERATOR, 0, '')"));
    user.setParam(QStringLiteral("USERID"), id);
    user.setParam(QStringLiteral("RIGHTS"), QStringLiteral("U"));
    user.setParam(QStringLiteral("OPERATOR"), id);
    user.exec();
    writePassword(db, id, password);

    QList<std::pair<QString, QString>> options;
    SqlQuery pattern(db, QStringLiteral("SELECT MODUL, OPCJA FROM RIGHPAT ORDER BY MODUL, OPCJA"));
    pattern.exec();
    while (pattern.next())
        options.append({pattern.string(QStringLiteral("MODUL")), pattern.string(QStringLiteral("OPCJA"))});
    // The Administrator option is added when the pattern lacks it, so the new operator holds it
    // and needsAdministrator turns false.
    if (!options.contains(std::pair<QString, QString>(kRightsGroup, kRightAdministrator)))
        options.append({kRightsGroup, kRightAdministrator});
    for (const auto &[group, option] : options) {
        SqlQuery insert(db, QStringLiteral("INSERT INTO RIGHTS (USERID, GRUPA, OPCJA, VAL1, OPERATOR) "
                                           "VALUES (:USERID, :GRUPA, :OPCJA, :VAL1, :OPERATOR)"));
        insert.setParam(QStringLiteral("USERID"), id);
        insert.setParam(QStringLiteral("GRUPA"), group);
        insert.setParam(QStringLiteral("OPCJA"), option);
        insert.setParam(QStringLiteral("VAL1"), kRightGranted);
        insert.setParam(QStringLiteral("OPERATOR"), id);
        insert.exec();
    }
    transaction.commit();
}

bool TdtmUser::needsAdministrator(const QSqlDatabase &db)
{
    // The join with USER_ means rights left under an identifier that has no operator row do not
    // count.
    SqlQuery q(db, QStringLiteral("SELECT R.USERID FROM RIGHTS R JOIN USER_ U ON U.USERID = R.USERID "
                                  "WHERE R.GRUPA = :GRUPA AND R.OPCJA = :OPCJA AND R.VAL1 = :VAL1"));
    q.setParam(QStringLiteral("GRUPA"), kRightsGroup);
    q.setParam(QStringLiteral("OPCJA"), kRightAdministrator);
    q.setParam(QStringLiteral("VAL1"), kRightGranted);
    q.exec();
    return !q.next();
}

} // namespace pellar
