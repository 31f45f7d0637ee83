#pragma once

// What the parameters dialog edits: the PARAMS row, the WomDOP row of the local-government unit,
// the mailbox password (kept outside the database, MailPasswordStore.h) and the two column locks
// of the shared configuration file. Only an operator with "Administrator" changes the data. A
// closing writes only what the dialog changed, on the condition that the rows still hold what it
// read (WomDOP by its stamp too), so a dialog closed untouched never undoes another workstation's
// change; the remembered password follows the box as the dialog shows it.

#include "platform/data/RowClaim.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

namespace pellar {

inline const QString kParamsDialogCaption =
    QStringLiteral("Dane o użytkowniku i parametry systemu (aktualizować po każdej zmianie)");
inline const QString kParamsHelpTopic = QStringLiteral("2.1.2.2  Dane o użytkowniku");

struct ParamsRow
{
    bool exists = false;
    QString TYPWOM, WOJEWODZTWO, POWIAT, GMINA, NAZWA, WK, PK, GK, GT, TYPGMINY, ZWK;
    QVariant IDWOM;
    bool ISPOST = false;
    QString MAILADR, USERID, SMTP, POP3, SMTPPORT, POP3PORT;
    std::optional<int> SERWTIME; // milliseconds; none until the slider is moved
};

struct WomDopRow
{
    bool exists = false;
    QString REGON, URZAD, MIEJSC, ULICA, KODPOCZ, POCZTA, KONTAKT, TELEFON, FAKS, TELFAX, EMAIL, UWAGI;
    bool typedInto() const;
};

/// The mail fields, in the order the closing checks them.
enum class MailField { None, Address, Account, Smtp, Pop3, SmtpPort, Pop3Port };

/// The lines of the unit's territory shown for a type of local-government unit.
struct TerritoryLines
{
    bool province = false;
    bool county = false;
    bool commune = false;
    bool unionLine = false;
};
TerritoryLines territoryLinesOf(const QString &typWom);

/// The slider: positions 1 to 6 are 30000 to 180000 ms.
inline constexpr int kTimeoutStepMs = 30000;
inline constexpr int kTimeoutSteps = 6;
int timeoutToPosition(int milliseconds);
QString timeoutText(int position); // "30 sekund", "1 minuta", "1,30 minuty", ...

/// Fills the empty mail settings from an address with exactly one at sign (servers: the domain,
/// account: the local part, ports 25 and 110). An address with another count of at signs shows
/// "Błąd w adresie e-mail!" and returns false; an empty address does nothing.
bool ProposeMailSettings(ParamsRow &row);

/// The first missing mail datum (blanks trimmed) with its message; None when complete.
MailField CheckMailData(const ParamsRow &row, QString *message);

/// The REGON validator of the unit register (it lives above this library; start-up sets it):
/// its error code, 0 when the number passes.
using RegonValidator = std::function<int(const QString &regon)>;
void setRegonValidator(RegonValidator validator);
/// The warning for a REGON ("" when it passes or no validator is set).
QString RegonMessage(const QString &regon);

/// The lock boxes: ticked when the value is exactly "tak" or missing.
bool lockTickedFor(const QString &iniValue, bool present);

class TParamData
{
public:
    TParamData(const QSqlDatabase &db, const QString &configFile);

    /// Reads PARAMS, WomDOP, the locks and the password; throws DatabaseError.
    void load();

    bool canEdit() const { return m_canEdit; }

    ParamsRow params;
    WomDopRow womDop;
    QString mailPassword;
    bool rememberPassword = false; // unticked at every opening
    bool lockIncome = true;
    bool lockExpenses = true;

    /// KeepOpen: the dialog stays as it is; ShowStored: the save was refused because another
    /// workstation was first and the operator chose to read the data anew (load() was called).
    enum class CloseResult { Close, KeepOpen, ShowStored };
    /// The closing checks (mail data, then the incompleteness question for an administrator)
    /// and the save. On a refused mail datum *field says which one to focus. A save refused
    /// because another workstation changed or deleted a row since load() writes nothing, says so
    /// and asks whether to read the data anew.
    CloseResult tryClose(MailField *field = nullptr);
    /// Writes what the dialog changed since load(); throws DatabaseError, ConcurrentChangeError
    /// (nothing written) when a row no longer holds what was read.
    void save();

    /// "Zerowanie kontroli katalogów": every computer's Bufor and Temp rows of CONF go.
    bool ResetFolderControl();

private:
    bool addressIncomplete() const;
    void readRows();

    QSqlDatabase m_db;
    QString m_configFile;
    bool m_canEdit = false;
    // As read: the rows (stored values, for the claim), the same as the dialog holds them (to
    // tell what it changed), WomDOP's stamp, and the lock boxes.
    ReadRow m_paramsRead;
    ReadRow m_womDopRead;
    ParamsRow m_paramsLoaded;
    WomDopRow m_womDopLoaded;
    QString m_legacyPassword;
    bool m_lockIncomeLoaded = true;
    bool m_lockExpensesLoaded = true;
};

} // namespace pellar
