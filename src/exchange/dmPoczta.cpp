/*
 * Sends dispatch files by SMTP with the settings kept in the PARAMS row. LoadMailSettings must
 * succeed before any send: it fills the host, port, user, sender, timeout and password and sets
 * m_loaded. Without it, a send fails with a message in m_error. Each send builds one message
 * carrying all attachments and leaves the reason for a failure in m_error, with the password
 * masked out.
 */
#include "exchange/dmPoczta.h"

#include "platform/data/SqlQuery.h"
#include "platform/exchange/SmtpClient.h"
#include "shell/MailPasswordStore.h"
#include "shell/UserRights.h"

namespace pellar {

TdtmPoczta::TdtmPoczta(const QSqlDatabase &db) : m_db(db) {}

bool TdtmPoczta::MailSwitchedOn()
{
    SqlQuery q(m_db, QStringLiteral("SELECT ISPOST FROM PARAMS"));
    q.exec();
    if (!q.next())
        return false;
    const QString flag = q.string(QStringLiteral("ISPOST")).trimmed().toUpper();
    // Only "T", "1" or "Y" switch mail on, after trimming and upper-casing, so " y " counts while
    // "N" or an empty value do not; a missing PARAMS row means off.
    return flag == QLatin1String("T") || flag == QLatin1String("1") || flag == QLatin1String("Y");
}

QString TdtmPoczta::MailAddress()
{
    SqlQuery q(m_db, QStringLiteral("SELECT MAILADR FROM PARAMS"));
    q.exec();
    return q.next() ? q.string(QStringLiteral("MAILADR")) : QString();
}

bool TdtmPoczta::LoadMailSettings()
{
    // The flag is cleared first, so a reload that fails or is cancelled also blocks later sends.
    m_loaded = false;
    SqlQuery q(m_db, QStringLiteral("SELECT * FROM PARAMS"));
    q.exec();
    if (!q.next())
        return false;
    const QString flag = q.string(QStringLiteral("ISPOST")).trimmed().toUpper();
    if (!(flag == QLatin1String("T") || flag == QLatin1String("1") || flag == QLatin1String("Y")))
        return false;
    m_host = q.string(QStringLiteral("SMTP")).trimmed();
    const QString port = q.string(QStringLiteral("SMTPPORT")).trimmed();
    // An empty port gives 0, and so does text that toInt cannot read.
    m_port = port.isEmpty() ? 0 : port.toInt();
    m_user = q.string(QStringLiteral("USERID")).trimmed();
    m_mailAdr = q.string(QStringLiteral("MAILADR")).trimmed();
    // A null SERWTIME gives a timeout of 0.
    m_timeoutMs = q.isNull(QStringLiteral("SERWTIME")) ? 0 : q.integer(QStringLiteral("SERWTIME"));
    QString password = MailboxPassword(m_db);
    // The stored password is used when there is one; otherwise the operator is asked, and
    // cancelling returns false with m_loaded still false.
    if (password.isEmpty()) {
        QString typed;
        if (!AskPassword(QStringLiteral("Hasło pocztowe"), QStringLiteral("Podaj hasło skrzynki pocztowej"),
                         QLatin1Char('*'), typed))
            return false;
        password = typed;
    }
    m_password = password;
    m_loaded = true;
    return true;
}

QString TdtmPoczta::DefaultRecipient()
{
    // Only the first recipient in IDD order is used; an empty ODBIORCA table gives an empty
    // address.
    SqlQuery q(m_db, QStringLiteral("SELECT EMAIL FROM ODBIORCA ORDER BY IDD"));
    q.exec();
    return q.next() ? q.string(QStringLiteral("EMAIL")) : QString();
}

bool TdtmPoczta::SendMailFile(const QString &path, const QString &subject, const QStringList &body,
                              const QString &recipient)
{
    return SendMailFiles(QStringList{path}, subject, body, recipient);
}

bool TdtmPoczta::SendMailFiles(const QStringList &paths, const QString &subject, const QStringList &body,
                               const QString &recipient)
{
    m_error.clear();
    if (!m_loaded) {
        m_error = QStringLiteral("Brak ustawień poczty.");
        return false;
    }
    MailMessage message;
    // MAILADR is used as the sender address only when it contains '@'; it is always used as the
    // display name.
    if (m_mailAdr.contains(QLatin1Char('@')))
        message.fromAddress = m_mailAdr;
    message.fromName = m_mailAdr;
    // A blank recipient falls back to DefaultRecipient(), which may itself be empty and then fails
    // below.
    const QString to = recipient.trimmed().isEmpty() ? DefaultRecipient() : recipient;
    message.recipients = MailMessage::splitRecipients(to, &m_error);
    if (message.recipients.isEmpty()) {
        // splitRecipients may already have explained the failure; the generic text is used only
        // when it did not.
        if (m_error.isEmpty())
            m_error = QStringLiteral("Brak adresu odbiorcy.");
        return false;
    }
    message.subject = subject;
    // An empty body is replaced by the single default line.
    message.bodyLines = body.isEmpty() ? QStringList{kDefaultMailBody} : body;
    message.attachmentPaths = paths;
    SmtpClient client;
    client.setHost(m_host);
    client.setPort(m_port);
    client.setUser(m_user);
    client.setPassword(m_password);
    client.setTimeoutMs(m_timeoutMs);
    if (!client.send(message)) {
        m_error = client.errorString();
        // shown to the operator: never the mailbox password, whatever the server echoed
        m_error = MaskPassword(m_error, m_password);
        return false;
    }
    return true;
}

} // namespace pellar
