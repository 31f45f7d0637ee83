#pragma once

// The mail module: one message carrying a dispatch, with the settings of the PARAMS row. The
// mailbox password comes from the operator's own store on this computer, or is asked for each
// time ("Hasło pocztowe") and then forgotten; it is never logged or shown.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace pellar {

inline const QString kDefaultMailBody = QStringLiteral("Pliki z danymi ze sprawozdań kwartalnych");

class TdtmPoczta
{
public:
    explicit TdtmPoczta(const QSqlDatabase &db);

    /// False when mail is switched off in PARAMS or the password question was cancelled.
    bool LoadMailSettings();
    /// Whether PARAMS switches mail on.
    bool MailSwitchedOn();
    /// EMAIL of the first ODBIORCA row; empty when none.
    QString DefaultRecipient();
    /// The sender as PARAMS holds it (MAILADR).
    QString MailAddress();

    bool SendMailFile(const QString &path, const QString &subject, const QStringList &body,
                      const QString &recipient);
    bool SendMailFiles(const QStringList &paths, const QString &subject, const QStringList &body,
                       const QString &recipient);

    /// Why the last send failed (no password in it); empty after a success.
    QString lastError() const { return m_error; }

private:
    QSqlDatabase m_db;
    bool m_loaded = false;
    QString m_host;
    int m_port = 0;
    QString m_user;
    QString m_password;
    QString m_mailAdr;
    int m_timeoutMs = 0;
    QString m_error;
};

} // namespace pellar
