#pragma once

// Operators, their rights and the password checks. The active operator is the one who logged
// in (UserSession), never whatever stands in an edit. Passwords are stored as salted hashes
// (PasswordHash.h); questions for a password go through an exchangeable prompter so that the
// flows run without a window.

#include <QChar>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

namespace pellar {

// The program's own rights group and its options.
inline const QString kRightsGroup = QStringLiteral("Uprawnienia");
inline const QString kRightAdministrator = QStringLiteral("Administrator");
inline const QString kRightBrowse = QStringLiteral("Przeglądanie");
inline const QString kRightModifyReports = QStringLiteral("Modyfikacja");
inline const QString kRightCloseReports = QStringLiteral("Zamykanie sprawozdań");
inline const QString kRightDeleteReports = QStringLiteral("Usuwanie sprawozdań");
inline const QString kRightDispatch = QStringLiteral("Wysyłka");
inline const QString kRightImport = QStringLiteral("Wczytywanie danych");
inline const QString kRightInitPeriodOption = QStringLiteral("Inicjalizacja okresu spr.");
inline const QString kRightGranted = QStringLiteral("Tak");
inline const QString kRightRefused = QStringLiteral("Nie");

inline const QString kWrongPasswordText = QStringLiteral("Błędne hasło");
inline const QString kNoSuchUserText = QStringLiteral("Taki użytkownik nie istnieje !");
inline const QString kEnterUserIdText = QStringLiteral("Wprowadź identyfikator użytkownika");
inline const QString kPasswordChangedText = QStringLiteral("Hasło zostało zmienione");
inline const QString kPasswordNotChangedText = QStringLiteral("Hasło nie zostało zmienione");

/// Values of the users table's column PAS_HASH: how PAS keeps the password. A row written by a
/// program that did not know the column holds NULL there, read as kept in clear.
inline constexpr int kPasswordInClear = 0;
inline constexpr int kPasswordHashInPas = 1;
inline constexpr int kPasswordHashInNote = 2; ///< PAS too narrow: the hash lies in NOTE

/// A stored password: a hash text, or a password kept in clear by an older version.
struct StoredPassword
{
    QString text;
    bool hashed = false;
};

/// The operator who logged in. Set only after the operator proved who he is (CheckUser, the
/// first-start wizard's new administrator); cleared when he logs out.
class UserSession
{
public:
    static QString activeUserId();
    static bool isLoggedIn();
    static void setActiveUser(const QString &userId);
    static void logOut();
};

/// Sets the active operator for a scope and puts the previous one back.
class ScopedActiveUser
{
public:
    explicit ScopedActiveUser(const QString &userId);
    ~ScopedActiveUser();
    ScopedActiveUser(const ScopedActiveUser &) = delete;
    ScopedActiveUser &operator=(const ScopedActiveUser &) = delete;

private:
    QString m_previous;
};

/// The active operator's identifier; empty when nobody is logged in.
QString ActiveUserId();

// ---- Questions for a password or a short text ----

/// Shows a question with a caption, a prompt and one edit (masked with passwordChar unless it
/// is null) holding `text`; true on OK with the edit's text in `text`, false on cancel.
using PasswordPrompter =
    std::function<bool(const QString &caption, const QString &prompt, QChar passwordChar, QString &text)>;

/// Installs the prompter (the window's, or a test's); returns the previous one. Without one
/// every question counts as cancelled.
PasswordPrompter setPasswordPrompter(PasswordPrompter prompter);

class ScopedPasswordPrompter
{
public:
    explicit ScopedPasswordPrompter(PasswordPrompter prompter);
    ~ScopedPasswordPrompter();
    ScopedPasswordPrompter(const ScopedPasswordPrompter &) = delete;
    ScopedPasswordPrompter &operator=(const ScopedPasswordPrompter &) = delete;

private:
    PasswordPrompter m_previous;
};

bool AskPassword(const QString &caption, const QString &prompt, QChar passwordChar, QString &text);
/// The same question showing what is typed; a maxLength above 0 is the most the edit takes.
bool AskText(const QString &caption, const QString &prompt, QString &text, int maxLength = 0);
/// The most characters the edit of the question being asked takes; 0 for no limit.
int AskedTextLimit();
/// "Hasło" / "Podaj hasło", masked with "+". True only on OK with the right password.
bool AskPasswordMatch(const StoredPassword &stored);
/// The same question: 1 the right password, 0 a wrong one, 2 cancelled.
int AskPasswordResult(const StoredPassword &stored);
bool AskPasswordCompare(const QString &caption, const QString &prompt, const StoredPassword &stored);

/// Asks the old password (when `old` is not empty) and the new one twice; true with the new
/// password in clear in newPassword (empty: no password), false on a cancel or a difference.
/// Says nothing.
bool AskNewPassword(const StoredPassword &old, QString *newPassword);

/// The password change: AskNewPassword, then `write` stores the new password (throwing
/// DatabaseError when the database refuses it). The operator is told the outcome of the write:
/// "Hasło zostało zmienione" once it is stored, "Hasło nie zostało zmienione" (with the reason
/// after a refused write) otherwise.
bool ChangePassword(const StoredPassword &old, const std::function<void(const QString &)> &write);

// ---- Rights and password checks of the active operator (main database) ----

/// True when the active operator has the option of the group with the value exactly "Tak".
/// Throws DatabaseError when the rights cannot be read.
bool HasRight(const QString &group, const QString &option);
bool HasRight(const QSqlDatabase &db, const QString &group, const QString &option);

/// Asks the active operator for his password again before a protected step. No password:
/// true without a question. Wrong password: "Błędne hasło" and false. Cancel: false.
bool CheckUserPassword();

/// Without a question: true when the text is the active operator's password or he has none.
bool VerifyUserPassword(const QString &text);

/// The log-in check of an identifier: finds the operator, asks for his password when he has
/// one, and on success makes him the active operator (a password kept in clear is then stored
/// as a hash). Failures: "Taki użytkownik nie istnieje !", "Wprowadź identyfikator
/// użytkownika" (empty identifier), "Błędne hasło"; the session is then logged out.
bool CheckUser(const QString &userId);

/// The main window's password button: ChangePassword for the active operator, then stores it.
bool ChangeActiveUserPassword();

/// Writes Ptype and the hash of the password (Ptype 0 and an empty Pas for an empty password).
void storeUserPassword(const QSqlDatabase &db, const QString &userId, const QString &password);

/// The stored password of an operator (hash or clear text), or empty; found false when missing.
StoredPassword storedUserPassword(const QSqlDatabase &db, const QString &userId, int *ptype = nullptr,
                                  bool *found = nullptr);

/// Fills PAS_HASH of the rows that have none (written before the column, or by a program that
/// does not know it): a hash only where PAS, or NOTE under the marker, has the whole form of
/// a hash text. Returns how many rows were marked. Throws DatabaseError.
int markStoredPasswordForms(const QSqlDatabase &db);

/// Width of the users table's password column, 0 when the database does not limit it.
int passwordColumnWidth(const QSqlDatabase &db);

// ---- The users-and-rights module ----

struct UserRow
{
    QString UserID;
    QString Imie;
    QString Nazwisko;
    QString Position;
    QString Rights = QStringLiteral("U");
    QString Operator;
    int Ptype = 0;
};

struct RightRow
{
    QString UserID;
    QString Grupa;
    QString Opcja;
    QString Val1;
    bool granted() const { return Val1 == kRightGranted; }
};

/// What the users dialog does to the users and rights tables. Writing needs the active
/// operator's "Administrator" right, checked when the module is made; refusals are told to the
/// operator and change nothing. Every write claims the row as the dialog read it: one changed
/// or deleted on another workstation since is told, nothing is written, and showStored() says
/// the dialog is to show what is stored now.
class TdtmUser
{
public:
    explicit TdtmUser(const QSqlDatabase &db);
    TdtmUser();

    bool isWritable() const { return m_writable; }

    QList<UserRow> users() const;
    /// The stored row of one operator; nothing when there is none.
    std::optional<UserRow> user(const QString &userId) const;
    /// The operator's rows of the group, in option order.
    QList<RightRow> rights(const QString &userId, const QString &group = kRightsGroup) const;

    /// Saves a new operator and gives him the pattern's rights. Refusals: an empty identifier
    /// ("Użytkownik musi mieć identyfikator"), an identifier in use ("Wprowadzony identyfikator
    /// użytkownika już istnieje w systemie."), a text the exchange files cannot hold.
    bool insertUser(UserRow row);
    /// Saves the fields of an operator that differ from `read` (the row as the dialog read it),
    /// on the condition that the stored row still holds it; nothing changed writes nothing. A
    /// new identifier takes his rights along; the active operator keeps his own identifier.
    /// Refused because another workstation was first: the operator chooses between reading the
    /// data anew (showStored()) and keeping what he typed.
    bool updateUser(const UserRow &read, UserRow row);
    /// Deletes an operator as the dialog read him, with all his rights; never the active
    /// operator himself.
    bool deleteUser(const UserRow &read);
    /// Writes the other value of an option than the dialog shows in `shown`, on the condition
    /// that the stored value is still the shown one; the active operator cannot take
    /// "Administrator" from himself.
    bool toggleRight(const RightRow &shown);
    /// Adds the pattern's options the operator lacks; returns how many were added.
    int copyRightsPattern(const QString &userId);
    /// The dialog's "Hasło ..." button: a new password for the operator, no old one asked.
    bool changeUserPassword(const QString &userId);

    /// A new operator holding every option of the pattern, and "Administrator", as "Tak".
    /// Used where a database has no operator yet; throws DatabaseError.
    static void createAdministrator(const QSqlDatabase &db, const QString &userId, const QString &password);
    /// True when no operator holds "Administrator".
    static bool needsAdministrator(const QSqlDatabase &db);

    /// The last write was refused because another workstation changed or deleted the row first:
    /// the dialog is to show what is stored (for an edit, when the operator chose so).
    bool showStored() const { return m_showStored; }
    /// The column of the field the last refused save named ("IMIE", "USERID", ...), else empty.
    QString refusedField() const { return m_refusedField; }

private:
    bool refuseReadOnly() const;
    bool userExists(const QString &userId) const;
    bool textsTravel(const UserRow &row);

    QSqlDatabase m_db;
    bool m_writable = false;
    bool m_showStored = false;
    QString m_refusedField;
};

} // namespace pellar
