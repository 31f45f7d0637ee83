/*
 * Drives SmtpClient end to end against a Python SMTP sink started per case, then checks what the
 * sink stored: the envelope JSON it writes beside each received .eml, and the message itself as
 * parsed by Python's email package through ParseMessage. The fixture writes three binary
 * attachments once in SetUp, message() wraps them in a MailMessage with non-ASCII text, and
 * client() configures an SmtpClient for a port and password. Failure cases compare the full Polish
 * errorString() and check that nothing reached the sink. The last two tests exercise MailMessage's
 * recipient splitting and header building with no server at all.
 */
#include "platform/exchange/ExchangeTestTools.h"
#include "platform/exchange/SmtpClient.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <map>

using namespace pellar;
using namespace pellar::test;

namespace {

// The account name every client gets; cases that expect no login clear it again with setUser.
const QString User = QStringLiteral("nadawca");
const QString Password = QStringLiteral("Tajne-hasło"); // what smtp_sink.py accepts

// Reads a received message with Python's own e-mail parser.
const char *const ParseMessage = R"(
import sys, json, base64, email, email.utils
from email import policy
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=policy.default)
atts = [{'name': p.get_filename(), 'data': base64.b64encode(p.get_payload(decode=True)).decode()}
        for p in m.iter_attachments()]
print(json.dumps({'subject': str(m['subject']), 'from': str(m['from']), 'to': str(m['to']),
                  'date_ok': email.utils.parsedate_to_datetime(str(m['date'])) is not None,
                  'message_id': str(m['message-id']), 'mailer': str(m['x-mailer']),
                  'body': m.get_body(('plain',)).get_content(), 'attachments': atts,
                  'defects': sum(len(p.defects) for p in m.walk())}, ensure_ascii=False))
)";

// The local aiosmtpd of smtp_sink.py, on a free port of 127.0.0.1.
class SmtpSink
{
public:
    // Kills the sink when the object leaves scope, so a failed ASSERT in the middle of a case
    // still leaves no server process behind.
    ~SmtpSink() { stop(); }

    // Runs smtp_sink.py with the mode, the folder to store into and any extra arguments, then
    // reads the first line it prints as the port it listens on. Returns 0 when the process does
    // not start within 10 s, when a wait of 15 s brings no data, or when the line is not a number,
    // since toInt gives 0 then; callers ASSERT_GT on the result.
    int start(const QString &mode, const QStringList &more = {})
    {
        m_process.start(systemPython(),
                        QStringList{QStringLiteral(PELLAR_EXCHANGE_TEST_DIR "/smtp_sink.py"), mode, m_dir.path()} + more);
        if (!m_process.waitForStarted(10000))
            return 0;
        // waitForReadyRead may return with only part of a line buffered, so the loop keeps waiting
        // until a whole line is there.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(15000))
                return 0;
        }
        return m_process.readLine().trimmed().toInt();
    }

    void stop()
    {
        // Only a running process is killed, so stop() after a failed start or a second call does
        // nothing more.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Counts stored messages; messagePath and envelope expect the sink to number its files from 1,
    // so a count of 1 means n = 1 is the only message.
    int received() const { return QDir(m_dir.path()).entryList({"*.eml"}).size(); }
    QString messagePath(int n) const { return m_dir.filePath(QString::number(n) + ".eml"); }
    QJsonObject envelope(int n) const
    {
        // Reads n.json; empty or malformed content gives an empty object, whose fields then read
        // as empty strings and false.
        return QJsonDocument::fromJson(fileBytes(m_dir.filePath(QString::number(n) + ".json"))).object();
    }

private:
    // The sink's own folder for stored messages and envelopes, removed together with the object.
    QTemporaryDir m_dir;
    QProcess m_process;
};

class SmtpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A fixed seed gives the same attachment bytes on every run, so a failing comparison can
        // be reproduced.
        QRandomGenerator random(7);
        // Binary attachments, with lines that begin with a dot and a lone "." line for the SMTP framing.
        for (const QString name : {"R4A00102ZQ.ZIP", "PRBZE1234567890_A_04ZQ00012.DBF", "PRBZE1234567890_A_04ZQ00012.DBT"}) {
            QByteArray data = ".\r\n.leading dot\r\n\0\r\n" + QByteArray(1, '\0');
            // 30000 random bytes bring every byte value and lines of any length, which the
            // encoding must carry unchanged.
            for (int i = 0; i < 30000; ++i)
                data += char(random.bounded(256));
            // Ending on CRLF, dot, CRLF puts the SMTP end-of-data marker inside the file; the
            // parsed attachment must still match byte for byte.
            data += "\r\n.\r\n";
            ASSERT_TRUE(writeBytes(m_dir.filePath(name), data));
            m_attachments.append(m_dir.filePath(name));
        }
    }

    // Builds a fresh message on each call; cases change their own copy and compare against the
    // subject of another call.
    MailMessage message() const
    {
        MailMessage m;
        m.fromName = QStringLiteral("Gmina Łódź");
        m.fromAddress = QStringLiteral("gmina@lodz.test");
        m.recipients = {QStringLiteral("rio@rio.test"), QStringLiteral("kopia@rio.test")};
        // Long and non-ASCII, so the header must be encoded and folded across lines and still
        // decode back to exactly this string.
        m.subject = QStringLiteral("R4A00102ZQ.ZIP - Sprawozdania za kwartał, zażółć gęślą jaźń ŻÓŁĆ, raz dwa trzy cztery");
        m.bodyLines = {QStringLiteral("Pliki z danymi ze sprawozdań kwartalnych"), QStringLiteral("drugi wiersz")};
        m.attachmentPaths = m_attachments;
        return m;
    }

    static SmtpClient client(int port, const QString &password = Password)
    {
        SmtpClient c;
        c.setHost(QStringLiteral("127.0.0.1"));
        c.setPort(port);
        c.setUser(User);
        c.setPassword(password);
        c.setTimeoutMs(10000);
        return c;
    }

    QTemporaryDir m_dir;
    QStringList m_attachments;
};

// With AUTH LOGIN offered and required; with no AUTH offered; with only PLAIN offered (the password
// must then not be sent at all).
TEST_F(SmtpClientTest, ServerReceivesTheMessageWithIdenticalAttachments)
{
    struct Case
    {
        const char *mode;
        bool authenticated;
    };
    // Each mode gets its own sink; only in "login" does the envelope record an authenticated
    // session, with mechanism LOGIN.
    for (const Case c : {Case{"login", true}, Case{"open", false}, Case{"plain", false}}) {
        SCOPED_TRACE(c.mode);
        SmtpSink sink;
        const int port = sink.start(QString::fromLatin1(c.mode));
        ASSERT_GT(port, 0);
        SmtpClient smtp = client(port);
        // errorString() is streamed only on failure, so the client's own explanation appears in
        // the log.
        ASSERT_TRUE(smtp.send(message())) << smtp.errorString().toStdString();
        ASSERT_EQ(sink.received(), 1);

        const QJsonObject envelope = sink.envelope(1);
        EXPECT_EQ(envelope["mail_from"].toString(), "gmina@lodz.test");
        EXPECT_EQ(envelope["rcpt_tos"].toArray(), QJsonArray({"rio@rio.test", "kopia@rio.test"}));
        // In "plain" the server offers only PLAIN and the client sends without logging in, so auth
        // is false there as in "open".
        EXPECT_EQ(envelope["auth"].toBool(), c.authenticated);
        EXPECT_EQ(envelope["mechanism"].toString(), c.authenticated ? "LOGIN" : "");

        // ParseMessage prints one JSON object on stdout; a non-zero exit means Python could not
        // read the stored message.
        const ToolResult parsed = runPython(QString::fromLatin1(ParseMessage), {sink.messagePath(1)});
        ASSERT_EQ(parsed.exitCode, 0) << parsed.err.toStdString();
        const QJsonObject m = QJsonDocument::fromJson(parsed.out).object();
        EXPECT_EQ(m["subject"].toString(), message().subject);
        EXPECT_EQ(m["from"].toString(), QStringLiteral("Gmina Łódź <gmina@lodz.test>"));
        EXPECT_EQ(m["to"].toString(), "rio@rio.test, kopia@rio.test");
        EXPECT_TRUE(m["date_ok"].toBool());
        EXPECT_TRUE(m["message_id"].toString().endsWith("@lodz.test>"));
        EXPECT_EQ(m["mailer"].toString(), "Pellar");
        // The two body lines come back joined by CRLF, with CRLF after the last one as well.
        EXPECT_EQ(m["body"].toString().toStdString(), QStringLiteral("Pliki z danymi ze sprawozdań kwartalnych\r\ndrugi wiersz\r\n")
                                            .toStdString());
        // Zero defects across every part walked means Python flagged nothing in the headers, MIME
        // structure or encodings.
        EXPECT_EQ(m["defects"].toInt(), 0);
        const QJsonArray attachments = m["attachments"].toArray();
        ASSERT_EQ(attachments.size(), 3);
        // Attachments must come back in the order of attachmentPaths, with bare file names and the
        // exact bytes once base64 is undone.
        for (int i = 0; i < 3; ++i) {
            const QJsonObject a = attachments.at(i).toObject();
            EXPECT_EQ(a["name"].toString(), QFileInfo(m_attachments.at(i)).fileName());
            EXPECT_EQ(QByteArray::fromBase64(a["data"].toString().toLatin1()), fileBytes(m_attachments.at(i)));
        }
    }
}

// With fromAddress empty, MAIL FROM carries the null reverse path and the From header holds only
// the display name.
TEST_F(SmtpClientTest, SenderWithoutAddressGoesWithTheNameOnly)
{
    SmtpSink sink;
    const int port = sink.start("open");
    ASSERT_GT(port, 0);
    MailMessage m = message();
    m.fromAddress.clear();
    m.fromName = QStringLiteral("Urząd Gminy");
    m.attachmentPaths = {};
    SmtpClient smtp = client(port);
    ASSERT_TRUE(smtp.send(m)) << smtp.errorString().toStdString();
    ASSERT_EQ(sink.received(), 1);
    EXPECT_EQ(sink.envelope(1)["mail_from"].toString(), "<>"); // the null reverse path
    const ToolResult parsed = runPython(QString::fromLatin1(ParseMessage), {sink.messagePath(1)});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err.toStdString();
    // The name comes back in double quotes and with no angle-bracket address part.
    EXPECT_EQ(QJsonDocument::fromJson(parsed.out).object()["from"].toString(), QStringLiteral("\"Urząd Gminy\""));
}

// A refusal names what the server refused and quotes its reply line, never the password.
TEST_F(SmtpClientTest, ARefusalSaysWhatTheServerRefusedWithItsReply)
{
    struct Case
    {
        const char *mode;
        QString password;
        QString from;
        QString recipient;
        QString error;
        bool withUser = true;
    };
    // Each case changes one thing against a normal send: the password, the sender, an extra
    // recipient, or whether a user name is set; the expected text is the whole errorString, reply
    // line included.
    const QList<Case> cases = {
        {"login", QStringLiteral("zle-haslo-123"), {}, {},
         QStringLiteral("Serwer poczty odrzucił nazwę użytkownika lub hasło.\r\n"
                        "Odpowiedź serwera: 535 5.7.8 Authentication credentials invalid")},
        {"open", Password, {}, QStringLiteral("brak@rio.test"),
         QStringLiteral("Serwer poczty odrzucił adres odbiorcy: brak@rio.test.\r\n"
                        "Odpowiedź serwera: 550 5.1.1 Mailbox unavailable")},
        {"login", Password, QStringLiteral("obcy@lodz.test"), {},
         QStringLiteral("Serwer poczty odrzucił adres nadawcy: obcy@lodz.test.\r\n"
                        "Odpowiedź serwera: 553 5.7.1 Sender address rejected: not owned by user")},
        // Without LOGIN offered the message goes without a login, and the server then wants one.
        {"plain-required", Password, {}, {},
         kLoginMethodNotOffered + QStringLiteral("\r\nOdpowiedź serwera: 530 5.7.0 Authentication required")},
        // No account name set: the server wants a login, whatever it offers and wherever it says so.
        {"plain-required", Password, {}, {},
         kLoginRequired + QStringLiteral("\r\nOdpowiedź serwera: 530 5.7.0 Authentication required"), false},
        {"login", Password, {}, {},
         kLoginRequired + QStringLiteral("\r\nOdpowiedź serwera: 530 5.7.0 Authentication required"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        SmtpSink sink;
        const int port = sink.start(c.mode);
        ASSERT_GT(port, 0);
        SmtpClient smtp = client(port, c.password);
        // Clearing the account name must end in kLoginRequired whatever the server offers, as the
        // last two cases expect.
        if (!c.withUser)
            smtp.setUser(QString());
        MailMessage m = message();
        if (!c.from.isEmpty())
            m.fromAddress = c.from;
        // The extra recipient follows the two accepted ones, so the error must name the address
        // the server refused, not the first.
        if (!c.recipient.isEmpty())
            m.recipients.append(c.recipient);
        EXPECT_FALSE(smtp.send(m));
        // A refusal at any stage leaves the sink with no stored message.
        EXPECT_EQ(sink.received(), 0);
        EXPECT_EQ(smtp.errorString(), c.error);
        // Even where the server's reply is quoted, the password given to the client may not
        // appear.
        EXPECT_FALSE(smtp.errorString().contains(c.password));
    }
}

// A server that echoes the password in its refusal, plain, as AUTH LOGIN sent it, across the
// cut of the quoted line or at the line's very end, with a tab in it or a blank or a tab at its
// end, or only its start: no piece of it reaches the text. A password of one to three characters
// cannot be masked without the masks spelling it: the text gives the reply's code and says why
// the server's words are left out, wherever the password stood in them.
TEST_F(SmtpClientTest, AnEchoedPasswordIsMaskedBeforeTheReplyIsCut)
{
    struct Case
    {
        QString password;
        const char *form;
    };
    // A tab and hyphens inside the password make masking handle blanks within it; later checks
    // look for it both as given and with the tab shown as a space.
    const QString inner = QStringLiteral("Qz7\tWx9-Kp3-Vb2-tajne");
    QList<Case> cases = {{inner, "plain"},
                         {inner, "base64"},
                         {inner, "cut"},
                         {inner, "end"},
                         {QStringLiteral("Sekret7Haslo "), "end"},
                         {QStringLiteral("Sekret7Haslo\t"), "end"},
                         {QStringLiteral("Sekret7Haslo "), "plain"},
                         {QStringLiteral("Sekret7Haslo"), "start"},
                         {QStringLiteral("Sekret7Haslo"), "then."},
                         {QStringLiteral("5"), "plain"},
                         {QStringLiteral("x7 "), "start"}};
    // Adds 12 more cases, every short password under four echo forms, whose trimmed length is
    // below four, so each must give the fixed text without the server's words.
    for (const char *form : {"then.", "then/", "then!", "end"})
        for (const char *password : {"5", "x7", "abc"})
            cases.append({QLatin1String(password), form});
    struct Server
    {
        SmtpSink sink;
        int port = 0;
    };
    std::map<std::string, Server> servers; // one per form
    for (const auto &[password, form] : cases) {
        SCOPED_TRACE(form + (u' ' + password).toStdString());
        // operator[] default-constructs a Server on the first use of a form, with port 0 marking
        // it not started; each form thus starts one sink, and later cases with that form reuse it.
        Server &server = servers[form];
        if (server.port == 0)
            server.port = server.sink.start(QStringLiteral("echo"), {QString::fromLatin1(form)});
        ASSERT_GT(server.port, 0);
        SmtpClient smtp = client(server.port, password);
        EXPECT_FALSE(smtp.send(message()));
        EXPECT_EQ(server.sink.received(), 0);
        const QString error = smtp.errorString();
        // Length is taken after trimming: "x7 " counts as 2 and "Sekret7Haslo " as 12. From four
        // characters on, the reply is quoted with the password masked.
        if (password.trimmed().size() < 4) {
            EXPECT_EQ(error, QStringLiteral("Serwer poczty odrzucił nazwę użytkownika lub hasło.\r\n"
                                            "Odpowiedź serwera: 535 (treść odpowiedzi pominięta, bo mogłaby "
                                            "ujawnić hasło)"));
            continue;
        }
        // The reply's own words before the echoed password stay; only the password part turns into
        // ***.
        EXPECT_TRUE(error.startsWith(QStringLiteral("Serwer poczty odrzucił nazwę użytkownika lub hasło.\r\n"
                                                    "Odpowiedź serwera: 535 5.7.8 Bad password ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("***"))) << error.toStdString();
        QString shown = password;
        shown.replace(u'\t', u' ');
        // No four-character window of the password may appear, e.g. "Sekret7Haslo" gives nine
        // windows from "Sekr" to "aslo", so even a cut or partly masked echo fails the check.
        for (qsizetype i = 0; i + 4 <= shown.size(); ++i)
            EXPECT_FALSE(error.contains(shown.mid(i, 4))) << error.toStdString();
        for (qsizetype i = 0; i + 4 <= password.size(); ++i)
            EXPECT_FALSE(error.contains(password.mid(i, 4))) << error.toStdString();
        // The base64 form, as AUTH LOGIN sends it, is checked in windows of six characters for a
        // server that echoes the encoded password.
        const QString base64 = QString::fromLatin1(password.toUtf8().toBase64());
        for (qsizetype i = 0; i + 6 <= base64.size(); ++i)
            EXPECT_FALSE(error.contains(base64.mid(i, 6))) << error.toStdString();
    }
}

TEST_F(SmtpClientTest, DeadServerIsAFailureMessage)
{
    int port = 0;
    {
        SmtpSink sink; // a port that was free a moment ago and has no listener now
        port = sink.start("open");
    }
    // Leaving the block destroyed the sink and killed its process, so the port number is known but
    // nothing listens on it.
    ASSERT_GT(port, 0);
    SmtpClient smtp = client(port);
    // A shorter timeout bounds how long the failing connect may take.
    smtp.setTimeoutMs(3000);
    EXPECT_FALSE(smtp.send(message()));
    EXPECT_EQ(smtp.errorString(), QStringLiteral("Nie można połączyć się z serwerem poczty wychodzącej."));
}

// STARTTLS is taken when offered and the server's certificate is checked: a self-signed one ends
// the session before the password or the message leaves.
TEST_F(SmtpClientTest, StartTlsIsUsedAndAnUntrustedCertificateStopsTheSend)
{
    const QString cert = m_dir.filePath("cert.pem");
    const QString key = m_dir.filePath("key.pem");
    const ToolResult made = runTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                                                "/CN=127.0.0.1", "-keyout", key, "-out", cert});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    SmtpSink sink;
    // The "tls" mode takes the certificate and key paths as its extra arguments.
    const int port = sink.start("tls", {cert, key});
    ASSERT_GT(port, 0);
    SmtpClient smtp = client(port);
    EXPECT_FALSE(smtp.send(message()));
    EXPECT_EQ(smtp.errorString(), QStringLiteral("Nie udało się nawiązać bezpiecznego połączenia z serwerem poczty."));
    EXPECT_EQ(sink.received(), 0);
}

// A line break would let a recipient or a subject add commands or headers of its own.
TEST_F(SmtpClientTest, LineBreaksInRecipientOrSubjectAreRefused)
{
    SmtpSink sink;
    const int port = sink.start("open");
    ASSERT_GT(port, 0);
    struct Case
    {
        const char *name;
        std::function<void(MailMessage &)> change;
    };
    // Each case changes one field of an otherwise valid message; no_recipient checks that an empty
    // list is refused as well.
    const Case cases[] = {
        {"recipient_crlf", [](MailMessage &m) { m.recipients = {"rio@rio.test>\r\nRCPT TO:<other@evil.test"}; }},
        {"recipient_lf", [](MailMessage &m) { m.recipients = {"rio@rio.test\nBcc: other@evil.test"}; }},
        {"subject_crlf", [](MailMessage &m) { m.subject = "R4A.ZIP\r\nBcc: other@evil.test"; }},
        {"subject_cr", [](MailMessage &m) { m.subject = "R4A.ZIP\rX"; }},
        {"no_recipient", [](MailMessage &m) { m.recipients.clear(); }},
        {"sender_crlf", [](MailMessage &m) { m.fromName = "Gmina\r\nBcc: other@evil.test"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m = message();
        c.change(m);
        // A new client per case but one sink for all, so the final count of zero shows that none
        // of them delivered anything.
        SmtpClient smtp = client(port);
        EXPECT_FALSE(smtp.send(m));
        EXPECT_FALSE(smtp.errorString().isEmpty());
    }
    EXPECT_EQ(sink.received(), 0);
}

TEST(MailMessage, SplitsRecipientTexts)
{
    // Commas and semicolons both separate addresses, blanks around them are trimmed and the empty
    // piece after the trailing semicolon is dropped.
    EXPECT_EQ(MailMessage::splitRecipients(" a@b.pl, c@d.pl;e@f.pl ;"), QStringList({"a@b.pl", "c@d.pl", "e@f.pl"}));
    // Each bad text must give an empty list and a non-empty error: nothing or only separators, a
    // line break, no @, angle brackets, an inner blank, or nothing before the @.
    for (const char *bad : {"", " , ", "a@b.pl\r\nc@d.pl", "bez-malpy", "<a@b.pl>", "a b@c.pl", "@b.pl"}) {
        QString error;
        EXPECT_TRUE(MailMessage::splitRecipients(QString::fromLatin1(bad), &error).isEmpty()) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(MailMessage, HeadersAreEncodedAndLinesStayShort)
{
    MailMessage m;
    m.fromAddress = "a@b.pl";
    m.recipients = {"c@d.pl"};
    m.subject = QString(40, QChar(0x0105)); // 80 UTF-8 bytes: two encoded words
    QByteArray out;
    // A fixed date in a zone 3600 s east of UTC makes the Date header predictable, with offset
    // +0100.
    ASSERT_TRUE(m.build(out, nullptr, QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3), QTimeZone(3600))));
    EXPECT_TRUE(out.contains("Date: Tue, 5 Mar 2024 09:07:03 +0100\r\n")) << out.left(200).toStdString();
    EXPECT_TRUE(out.contains("Subject: =?UTF-8?B?"));
    // An encoded word closing and the next opening after CRLF and a space shows the subject folded
    // over at least two lines.
    EXPECT_TRUE(out.contains("?=\r\n =?UTF-8?B?"));
    // Splitting on LF leaves each line's CR in place, so the limit of 78 counts it.
    for (const QByteArray &line : out.split('\n'))
        EXPECT_LE(line.size(), 78) << line.toStdString();

    m.subject = QString(2000, u'x'); // plain, but too long for one line: folded as encoded words
    // Called without a date here, so only the line lengths are checked.
    ASSERT_TRUE(m.build(out));
    for (const QByteArray &line : out.split('\n'))
        EXPECT_LE(line.size(), 78) << line.left(100).toStdString();
}

} // namespace
