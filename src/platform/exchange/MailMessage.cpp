/*
 * Builds a complete mail as bytes ready to send: a multipart/mixed message with a base64 UTF-8
 * text body and one base64 part per attachment. splitRecipients turns typed text into single
 * addresses and rejects malformed ones. build checks recipients, subject and sender for control
 * characters, reads every attachment, and only then assembles headers and parts, so any failure
 * leaves out empty and puts a Polish sentence in *error. Header texts that are not plain ASCII go
 * out as RFC 2047 encoded words.
 */
#include "platform/exchange/MailMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

namespace pellar {

namespace {

constexpr int EncodedWordChunk = 39; // bytes per encoded word: 52 base64 characters, 64 in all

bool hasControl(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// RFC 2047 "B" encoded words, split only between whole UTF-8 characters.
QByteArray encodeWords(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    qsizetype pos = 0;
    while (pos < utf8.size()) {
        qsizetype end = std::min(pos + EncodedWordChunk, utf8.size());
        // Backs the cut off UTF-8 continuation bytes (10xxxxxx) so no character is split: with
        // two-byte letters the first word ends after 38 bytes instead of 39.
        while (end < utf8.size() && end > pos && (uchar(utf8.at(end)) & 0xC0) == 0x80)
            --end;
        // Words after the first go on a folded continuation line, CRLF followed by a space.
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(pos, end - pos).toBase64() + "?=";
        pos = end;
    }
    return out;
}

// A header text as it goes out: plain when printable ASCII, otherwise (or when too long for one
// line) encoded words, which fold.
QByteArray headerText(const QString &text)
{
    // The 900-character bound keeps a plain header well inside the mail line length limit; longer
    // text is encoded and folded.
    return isAscii(text) && text.size() <= 900 ? text.toLatin1() : encodeWords(text);
}

QByteArray displayName(const QString &name)
{
    if (!isAscii(name))
        return encodeWords(name);
    QString quoted = name;
    // Backslashes are escaped before quotes so the added escape backslashes are not doubled.
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return '"' + quoted.toLatin1() + '"';
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
    // Lines of 76 base64 characters, each ended by CRLF, the last one included.
    for (qsizetype pos = 0; pos < encoded.size(); pos += 76) {
        out += encoded.mid(pos, 76);
        out += "\r\n";
    }
    return out;
}

// Attachment names: plain ASCII quoted; anything else both as RFC 2231 and as encoded words,
// which is what mail programs read in practice.
QByteArray nameParameters(const QString &fileName)
{
    // A quote or backslash would need escaping inside the quoted filename, so such names take the
    // encoded form.
    const bool plain = isAscii(fileName) && !fileName.contains(u'"') && !fileName.contains(u'\\');
    if (plain) {
        const QByteArray n = fileName.toLatin1();
        return "Content-Type: application/octet-stream; name=\"" + n +
               "\"\r\nContent-Disposition: attachment; filename=\"" + n + "\"\r\n";
    }
    return "Content-Type: application/octet-stream;\r\n name=\"" + encodeWords(fileName) +
           "\"\r\nContent-Disposition: attachment;\r\n filename*=UTF-8''" +
           fileName.toUtf8().toPercentEncoding() + "\r\n";
}

QByteArray dateHeader(const QDateTime &when)
{
    // RFC 5322 date in English whatever the user's locale.
    const QLocale c = QLocale::c();
    // Offset in minutes, then written as sign and hhmm: 3600 s east gives +0100, -16200 s gives
    // -0430.
    const int offset = when.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(QChar(offset < 0 ? u'-' : u'+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(when, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &b : raw)
        b = char(QRandomGenerator::system()->bounded(256));
    // Hex doubles the length, so 12 random bytes give 24 characters.
    return raw.toHex();
}

} // namespace

QStringList MailMessage::splitRecipients(const QString &text, QString *error)
{
    const auto refuse = [&](const QString &message) {
        if (error)
            *error = message;
        return QStringList();
    };
    // Control characters are refused before splitting so line breaks never reach the To header.
    if (hasControl(text))
        return refuse(QStringLiteral("Adres odbiorcy nie może zawierać znaku końca wiersza ani innych znaków sterujących."));
    QStringList out;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString address = part.trimmed();
        if (address.isEmpty())
            continue;
        // A rough shape check only: an @ not at either end, and no spaces, angle brackets or
        // quotes.
        if (!address.contains(u'@') || address.contains(u' ') || address.contains(u'<') || address.contains(u'>') ||
            address.contains(u'"') || address.startsWith(u'@') || address.endsWith(u'@'))
            return refuse(QStringLiteral("Niepoprawny adres odbiorcy: %1.").arg(address));
        out.append(address);
    }
    if (out.isEmpty())
        return refuse(QStringLiteral("Nie podano adresu odbiorcy."));
    return out;
}

bool MailMessage::build(QByteArray &out, QString *error, const QDateTime &now) const
{
    const auto refuse = [&](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    out.clear();
    if (recipients.isEmpty())
        return refuse(QStringLiteral("Nie podano adresu odbiorcy."));
    for (const QString &recipient : recipients) {
        QString why;
        // Each entry must be exactly one address; an entry holding a comma splits into two without
        // an error text and gets the generic message.
        if (splitRecipients(recipient, &why).size() != 1)
            return refuse(why.isEmpty() ? QStringLiteral("Niepoprawny adres odbiorcy: %1.").arg(recipient) : why);
    }
    if (hasControl(subject))
        return refuse(QStringLiteral("Temat wiadomości nie może zawierać znaku końca wiersza."));
    if (hasControl(fromName) || hasControl(fromAddress) || fromAddress.contains(u'<') || fromAddress.contains(u'>') ||
        fromAddress.contains(u' ') || hasControl(mailer))
        return refuse(QStringLiteral("Niepoprawny adres nadawcy wiadomości."));

    // All attachments are read into memory before any output, so an unreadable file fails the
    // build before anything is assembled.
    QList<QPair<QString, QByteArray>> files;
    for (const QString &path : attachmentPaths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(QStringLiteral("Nie można odczytać załącznika %1.").arg(path));
        const QString fileName = QFileInfo(path).fileName();
        if (hasControl(fileName))
            return refuse(QStringLiteral("Niepoprawna nazwa załącznika %1.").arg(fileName));
        files.append({fileName, file.readAll()});
    }

    const QDateTime when = now.isValid() ? now : QDateTime::currentDateTime();
    // The domain is whatever follows the sender's last @; without an @ the fallback name is used.
    const QByteArray domain = fromAddress.contains(u'@') ? fromAddress.section(u'@', -1).toLatin1() : "pellar.invalid";
    // The boundary begins with "=_", which cannot occur in base64 text, followed by 24 random hex
    // characters.
    const QByteArray boundary = "=_Pellar_" + randomHex(12);

    QByteArray m;
    m += "Date: " + dateHeader(when) + "\r\n";
    // Joins the send time in milliseconds with 16 random hex characters; an empty or non-ASCII
    // domain falls back to pellar.invalid.
    m += "Message-ID: <" + QByteArray::number(when.toMSecsSinceEpoch()) + '.' + randomHex(8) + '@' +
         (isAscii(QString::fromLatin1(domain)) && !domain.isEmpty() ? domain : QByteArray("pellar.invalid")) + ">\r\n";
    if (!fromAddress.isEmpty())
        m += "From: " + (fromName.isEmpty() ? QByteArray() : displayName(fromName) + ' ') + '<' + fromAddress.toUtf8() + ">\r\n";
    else if (!fromName.isEmpty())
        m += "From: " + displayName(fromName) + "\r\n";
    m += "To: " + recipients.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    m += "Subject: " + headerText(subject) + "\r\n";
    if (!mailer.isEmpty())
        m += "X-Mailer: " + headerText(mailer) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "This is a multi-part message in MIME format.\r\n";

    m += "--" + boundary + "\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // The body lines are joined with CRLF, ended with one more, and sent as UTF-8 in base64 lines.
    m += base64Lines(bodyLines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    for (const auto &[fileName, data] : files) {
        m += "--" + boundary + "\r\n";
        m += nameParameters(fileName);
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lines(data);
    }
    // The closing boundary, with its trailing "--", ends the multipart body.
    m += "--" + boundary + "--\r\n";
    out = m;
    return true;
}

} // namespace pellar
