#pragma once

#include "platform/exchange/MailMessage.h"

#include <QString>

namespace pellar {

/// A server that offers no LOGIN was used without a login and then demanded one (530).
inline const QString kLoginMethodNotOffered =
    QStringLiteral("Serwer poczty wymaga zalogowania metodą, której program nie używa (program loguje się "
                   "tylko metodą LOGIN).");

/// The server wants a login (530) and no account name is set to log in with.
inline const QString kLoginRequired =
    QStringLiteral("Serwer poczty wymaga zalogowania. Wpisz nazwę konta i hasło w danych o użytkowniku "
                   "(zakładka „Poczta internetowa”) i wyślij pocztę ponownie.");

/// Sends one message per call over SMTP (libcurl): EHLO, falling back to HELO; STARTTLS when the
/// server offers it (the certificate is verified); AUTH LOGIN with the user and password only
/// when the server offers LOGIN and a user is set; then disconnects. The password is never logged
/// and never appears in errorString().
/// The text with the password masked wherever a server may have echoed it: whole (as typed,
/// trimmed or as AUTH LOGIN sent it), and any start of it of four or more characters that opens a
/// word (an echo the server cut). A password shorter than that is left alone, as the masks would
/// spell it: SmtpClient never shows the server's words with such a password, only the reply's code.
QString MaskPassword(const QString &text, const QString &password);

class SmtpClient
{
public:
    static constexpr int DefaultPort = 25;
    static constexpr int DefaultTimeoutMs = 30000;

    void setHost(const QString &host) { m_host = host; }
    /// 0 or less keeps the default port 25.
    void setPort(int port) { m_port = port > 0 ? port : DefaultPort; }
    void setUser(const QString &user) { m_user = user; }
    void setPassword(const QString &password) { m_password = password; }
    /// 0 or less keeps 30 s. Bounds connecting and each wait for the server.
    void setTimeoutMs(int ms) { m_timeoutMs = ms > 0 ? ms : DefaultTimeoutMs; }

    QString host() const { return m_host; }
    int port() const { return m_port; }
    QString user() const { return m_user; }
    int timeoutMs() const { return m_timeoutMs; }

    /// Builds and sends the message; false with errorString() on any failure.
    bool send(const MailMessage &message);
    QString errorString() const { return m_error; }

private:
    QString m_host;
    int m_port = DefaultPort;
    QString m_user;
    QString m_password;
    int m_timeoutMs = DefaultTimeoutMs;
    QString m_error;
};

} // namespace pellar
