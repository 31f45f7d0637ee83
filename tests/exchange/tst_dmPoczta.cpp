// Dispatch by mail to a local aiosmtpd, with and without AUTH LOGIN: the message carries the
// delivered files byte for byte; a wrong password or a dead server records nothing.

#include "ExchangeFixture.h"

#include "exchange/ExportDispatch.h"
#include "exchange/dmArchZq.h"
#include "exchange/dmPoczta.h"
#include "shell/FolderHelpers.h"
#include "shell/MailPasswordStore.h"

#include <QFile>
#include <QTcpServer>

using namespace pellar;
using namespace pellar::test;

namespace {

const QString kSinkPassword = QStringLiteral("Tajne-hasło"); // what smtp_sink.py accepts for "nadawca"

// Attachments of a received message as Python's e-mail parser sees them: name and base64 bytes.
QJsonArray attachmentsOf(const QString &eml)
{
    const QString script = QStringLiteral(
        "import sys, json, base64, email\nfrom email import policy\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=policy.default)\n"
        "out = [{'name': p.get_filename(), 'data': base64.b64encode(p.get_payload(decode=True)).decode()} "
        "for p in m.iter_attachments()]\n"
        "print(json.dumps({'subject': m['subject'], 'to': m['to'], 'files': out}))\n");
    QString out;
    // EXPECT rather than ASSERT, since an ASSERT cannot return a value; the parser's output is
    // shown when it fails.
    EXPECT_EQ(runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, eml}, &out), 0)
        << out.toStdString();
    // Output that is not JSON gives an empty object, leaving an array with only the null subject,
    // so the callers' size checks fail.
    const QJsonObject doc = QJsonDocument::fromJson(out.toUtf8()).object();
    QJsonArray files = doc.value(QStringLiteral("files")).toArray();
    files.prepend(doc.value(QStringLiteral("subject")));
    return files;
}

// Fixture for sending by mail: each test points the program's mail settings at a local SMTP sink
// or at a dead port and then inspects the sink's messages, the dialogs and what got recorded.
class MailTest : public ExchangeTest
{
protected:
    // Writes the port, as text, and the user name into every PARAMS row, so the mail module
    // connects to the sink.
    void pointAt(int port, const QString &user = QStringLiteral("nadawca"))
    {
        SqlQuery q(db(), QStringLiteral("update PARAMS set SMTPPORT = :P, USERID = :U"));
        q.setParam(QStringLiteral("P"), QString::number(port));
        q.setParam(QStringLiteral("U"), user);
        q.exec();
    }
    // The subject is the file name followed by a fixed suffix; the first test checks it as element
    // 0 of the parsed message.
    DispatchRequest mailRequest(ArchiveKind kind, const QString &fileName)
    {
        DispatchRequest r;
        r.kind = kind;
        r.mode = DispatchMode::All;
        r.byMail = true;
        r.recipient = QStringLiteral("rio@example.pl");
        r.subject = fileName + QStringLiteral(" - HarlomixSystem");
        r.body = QStringList{kDefaultMailBody};
        return r;
    }
    // Counts events together with reports that have a send date; zero after a failed dispatch
    // means nothing was marked as sent.
    int recorded()
    {
        return sqlInt("select count(*) from ZDARZEN") +
               sqlInt("select count(*) from ZqSPRAWOZD where DATAWYSLANIA is not null");
    }
};

TEST_P(MailTest, ArchiveGoesByMailWithAuthLoginAndTheRememberedPassword)
{
    if (!m_ready)
        return;
    SmtpSink sink;
    // "login" starts the sink with AUTH LOGIN; a port of 0 or below means it could not start.
    const int port = sink.start(QStringLiteral("login"));
    ASSERT_GT(port, 0);
    pointAt(port);
    // With the password remembered under this database's identity, no password prompt is expected.
    ASSERT_TRUE(RememberMailPassword(databaseIdentity(db()), kSinkPassword));
    ScopedScriptedDialogs dialogs;
    ScopedProgressWindows progress;
    TdtmArchZq module(db(), testPlace(), QString());
    TdtmPoczta mail(db());
    // The default recipient comes from the database and matches the one mailRequest sets.
    EXPECT_EQ(mail.DefaultRecipient(), QStringLiteral("rio@example.pl"));
    const DispatchOutcome out =
        RunDispatch(module, &mail, mailRequest(ArchiveKind::Basic, QStringLiteral("R4A00102ZQ.ZIP")));
    ASSERT_TRUE(out.ok) << dialogs->texts().join(QLatin1Char('|')).toStdString()
                        << mail.lastError().toStdString();
    // The archive's copy for the office went under the copy's progress window.
    EXPECT_EQ(progress.titles(), QStringList{QStringLiteral("Kopiowanie pliku R4A00102ZQ.ZIP")});
    EXPECT_EQ(dialogs->texts().value(0),
              QStringLiteral("Wysyłka powiodła się.\r\nSprawozdania zostały wysłane pocztą "
                             "internetową na adres rio@example.pl\r\n"));
    // The second box only has to name the archive.
    EXPECT_TRUE(dialogs->texts().value(1).contains(QStringLiteral("R4A00102ZQ.ZIP")));
    const QStringList messages = sink.messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonArray a = attachmentsOf(messages.at(0));
    // Subject plus a single attachment, the archive itself.
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a.at(0).toString(), QStringLiteral("R4A00102ZQ.ZIP - HarlomixSystem"));
    EXPECT_EQ(a.at(1).toObject().value("name").toString(), QStringLiteral("R4A00102ZQ.ZIP"));
    // The attachment is an archive that opens with the name's password and holds the tables.
    QDir().mkpath(m_dir.filePath(QStringLiteral("got")));
    const QString got = m_dir.filePath(QStringLiteral("got/R4A00102ZQ.ZIP"));
    QFile f(got);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromBase64(a.at(1).toObject().value("data").toString().toLatin1()));
    f.close();
    // unzip -t checks every entry with the password derived from the saved file's name, so the
    // attachment must both decode and decrypt.
    EXPECT_EQ(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-P"), ArchivePassword(got), QStringLiteral("-t"), got}),
              0);
    // The mailed archive holds the same entries as the copy the dispatch kept.
    EXPECT_EQ(zipEntries(got), zipEntries(out.archiveCopy));
    // A successful send records exactly one event.
    EXPECT_EQ(sqlInt("select count(*) from ZDARZEN"), 1);
}

TEST_P(MailTest, PublicDebtFilesGoAsTenByteIdenticalAttachmentsWithoutAuth)
{
    if (!m_ready)
        return;
    SmtpSink sink;
    // "open" starts the sink without authentication.
    const int port = sink.start(QStringLiteral("open"));
    ASSERT_GT(port, 0);
    pointAt(port);
    ScopedScriptedDialogs dialogs;
    QString asked;
    // The prompter stores the caption it was asked with and answers with some text; since no
    // password is remembered, the prompt appears even though the server asks for none.
    ScopedPasswordPrompter prompter([&](const QString &caption, const QString &, QChar, QString &text) {
        asked = caption;
        text = QStringLiteral("cokolwiek");
        return true;
    });
    TdtmArch_ZNZq module(db(), testPlace(), QStringLiteral("351556080"));
    TdtmPoczta mail(db());
    const DispatchOutcome out = RunDispatch(
        module, &mail, mailRequest(ArchiveKind::DebtDbf, module.ArchiveFileName(ArchiveKind::DebtZip)));
    ASSERT_TRUE(out.ok) << mail.lastError().toStdString();
    EXPECT_EQ(asked, QStringLiteral("Hasło pocztowe"));
    EXPECT_TRUE(RememberedMailPassword(databaseIdentity(db())).isEmpty()); // the answer is not kept
    const QStringList messages = sink.messages();
    ASSERT_EQ(messages.size(), 1);
    const QJsonArray a = attachmentsOf(messages.at(0));
    // Element 0 is the subject, then ten files: a .DBF and a .DBT for each of five tables.
    ASSERT_EQ(a.size(), 11);
    QStringList names;
    for (int i = 1; i < a.size(); ++i)
        names << a.at(i).toObject().value("name").toString();
    // The attachments come in this fixed order, not sorted by name.
    EXPECT_EQ(names, (QStringList{"PRBZE351556080_A_04ZQ00000.DBF", "PRBZE351556080_A_04ZQ00000.DBT",
                                  "PRBZF351556080_A_04ZQ00000.DBF", "PRBZF351556080_A_04ZQ00000.DBT",
                                  "PRBZK351556080_A_04ZQ00000.DBF", "PRBZK351556080_A_04ZQ00000.DBT",
                                  "PRBZP351556080_A_04ZQ00000.DBF", "PRBZP351556080_A_04ZQ00000.DBT",
                                  "PRBN351556080_A_04ZQ00000.DBF", "PRBN351556080_A_04ZQ00000.DBT"}));
    // Byte for byte the files of the archive copy.
    const QString dir = m_dir.filePath(QStringLiteral("copy"));
    // The debt archive copy is unpacked without a password.
    ASSERT_EQ(
        runTool(QStringLiteral("unzip"), {QStringLiteral("-q"), out.archiveCopy, QStringLiteral("-d"), dir}),
        0);
    // Attachment i matches names[i - 1] because element 0 of the array is the subject.
    for (int i = 1; i < a.size(); ++i) {
        QFile file(QDir(dir).filePath(names.at(i - 1)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QByteArray::fromBase64(a.at(i).toObject().value("data").toString().toLatin1()),
                  file.readAll())
            << names.at(i - 1).toStdString();
    }
}

TEST_P(MailTest, AWrongPasswordARefusedRecipientOrADeadServerRecordNothing)
{
    if (!m_ready)
        return;
    SmtpSink sink;
    const int port = sink.start(QStringLiteral("login"));
    ASSERT_GT(port, 0);
    // A port is bound on localhost and released at once, so nothing listens there and connecting
    // is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int deadPort = closed.serverPort();
    closed.close();
    struct Case
    {
        int port;
        QString password;
        QString recipient;
        QString error;
    };
    // A rejected login (535), a rejected recipient (550) and a server that cannot be reached; each
    // expected text is only the start of the error, since the server's reply may go on.
    const QList<Case> cases = {
        {port, QStringLiteral("zle-haslo"), QStringLiteral("rio@example.pl"),
         QStringLiteral("Serwer poczty odrzucił nazwę użytkownika lub hasło.\r\nOdpowiedź serwera: 535")},
        {port, kSinkPassword, QStringLiteral("brak@example.pl"),
         QStringLiteral("Serwer poczty odrzucił adres odbiorcy: brak@example.pl.\r\n"
                        "Odpowiedź serwera: 550 5.1.1 Mailbox unavailable")},
        {deadPort, QStringLiteral("zle-haslo"), QStringLiteral("rio@example.pl"),
         QStringLiteral("Nie można połączyć się z serwerem poczty wychodzącej.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.toStdString());
        pointAt(c.port);
        // The case's password is remembered, so the wrong one is sent without a prompt.
        ASSERT_TRUE(RememberMailPassword(databaseIdentity(db()), c.password));
        ScopedScriptedDialogs dialogs;
        TdtmArchZq module(db(), testPlace(), QString());
        TdtmPoczta mail(db());
        DispatchRequest request = mailRequest(ArchiveKind::Basic, QStringLiteral("R.ZIP"));
        request.recipient = c.recipient;
        const DispatchOutcome out = RunDispatch(module, &mail, request);
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(mail.lastError().startsWith(c.error)) << mail.lastError().toStdString();
        // The single box is the general failure text, a CRLF, then the mail module's own error.
        EXPECT_EQ(dialogs->texts().value(0), kDispatchFailed + QStringLiteral("\r\n") + mail.lastError());
        // The password typed for the server never appears in the box.
        EXPECT_FALSE(dialogs->texts().value(0).contains(c.password));
        EXPECT_EQ(recorded(), 0);
    }
    EXPECT_TRUE(sink.messages().isEmpty());
    // A failed send also leaves no archive copy in the archive folder.
    EXPECT_FALSE(QFileInfo::exists(QDir(appConfig().PathArch).filePath(QStringLiteral("R4A00102ZQ.ZIP"))));
}

TEST_P(MailTest, MailSwitchedOffOrPromptCancelledStopsBeforeTheExport)
{
    if (!m_ready)
        return;
    ScopedScriptedDialogs dialogs;
    // The prompter answers cancel to every prompt.
    ScopedPasswordPrompter prompter([](const QString &, const QString &, QChar, QString &) { return false; });
    TdtmArchZq module(db(), testPlace(), QString());
    TdtmPoczta mail(db());
    // No password is remembered yet, so the prompt comes and its cancelling stops the dispatch.
    EXPECT_FALSE(RunDispatch(module, &mail, mailRequest(ArchiveKind::Basic, QStringLiteral("R.ZIP"))).ok);
    // With ISPOST 'N' mail is switched off, and the run stops on that box without asking again.
    exec("update PARAMS set ISPOST = 'N'");
    EXPECT_FALSE(RunDispatch(module, &mail, mailRequest(ArchiveKind::Basic, QStringLiteral("R.ZIP"))).ok);
    // Exactly these two boxes, one per run, in order; neither run recorded anything.
    EXPECT_EQ(dialogs->texts(), (QStringList{kMailPasswordCancelled, kMailSwitchedOff}));
    EXPECT_EQ(recorded(), 0);
}

} // namespace

PELLAR_ON_BOTH_BACKENDS(MailTest);
