#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pellar {

/// An e-mail with file attachments, built by us as UTF-8 MIME: RFC 2047 encoded headers,
/// a base64 text part and one base64 part per attachment, Date and Message-ID set.
struct MailMessage
{
    QString fromName;       ///< may be empty
    QString fromAddress;    ///< may be empty: the message then goes with no sender address
    QStringList recipients; ///< bare addresses
    QString subject;
    QStringList bodyLines;
    QStringList attachmentPaths; ///< each attached under its file name, in this order
    QString mailer = QStringLiteral("Pellar");

    /// Splits "a@b.pl, c@d.pl; e@f.pl" into addresses (blanks dropped). A line break or another
    /// control character, "<", ">" or an address without "@" gives an empty list and *error.
    static QStringList splitRecipients(const QString &text, QString *error = nullptr);

    /// Checks the message (at least one recipient, no line break in any header text, readable
    /// attachments) and builds it; `now` fixes the Date header (tests), invalid means the current time.
    bool build(QByteArray &out, QString *error = nullptr, const QDateTime &now = {}) const;
};

} // namespace pellar
