#include "platform/exchange/SmtpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

namespace pellar {

namespace {

struct Upload
{
    const QByteArray *data;
    qsizetype position = 0;
};

size_t readMessage(char *buffer, size_t size, size_t count, void *userData)
{
    auto *upload = static_cast<Upload *>(userData);
    const size_t left = size_t(upload->data->size() - upload->position);
    const size_t n = std::min(left, size * count);
    memcpy(buffer, upload->data->constData() + upload->position, n);
    upload->position += qsizetype(n);
    return n;
}

struct ServerReplies
{
    // Every form in which the password may come back: masked in a refusal line as it arrives,
    // before the line is trimmed, cut or kept.
    QList<QByteArray> secrets;
    // A password too short to mask without telling it: a refusal keeps only its code.
    bool wordsWithheld = false;
    bool authOffered = false;
    bool loginOffered = false;
    // The command the server is answering: only its word, and the address of MAIL and RCPT; what
    // follows AUTH (the credentials) is never kept.
    QByteArray command;
    QByteArray address;
    // The server's refusal (4xx, 5xx) of the last command, with that command; cleared by an
    // accepting reply, so a refused EHLO followed by an accepted HELO leaves nothing behind.
    QByteArray refusedCommand;
    QByteArray refusedAddress;
    QByteArray refusalLine;
};

void noteCommand(ServerReplies &replies, const QByteArray &sent)
{
    const QByteArray word = sent.trimmed().split(' ').value(0).toUpper();
    static const QList<QByteArray> commands = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT", "RSET"};
    if (!commands.contains(word))
        return; // a line of the AUTH exchange
    replies.command = word;
    replies.address.clear();
    const qsizetype open = sent.indexOf('<'), close = sent.indexOf('>', open + 1);
    if ((word == "MAIL" || word == "RCPT") && open >= 0 && close > open)
        replies.address = sent.mid(open + 1, close - open - 1);
}

// A start this long is taken for the password's own, never for a chance match.
constexpr qsizetype kShortestStart = 4;

// The password whole, trimmed (a server that trims what it echoes) and as AUTH LOGIN sent it;
// the longest first, so that no part of a longer form is left beside a mask. A form shorter than
// kShortestStart is left out: the masks over its every chance match would spell it.
QList<QByteArray> secretForms(const QString &password)
{
    const QByteArray whole = password.toUtf8();
    QList<QByteArray> forms;
    for (const QByteArray &form : {whole, whole.toBase64(), whole.trimmed()}) {
        if (form.size() >= kShortestStart && !forms.contains(form))
            forms.append(form);
    }
    std::stable_sort(forms.begin(), forms.end(),
                     [](const QByteArray &a, const QByteArray &b) { return a.size() > b.size(); });
    return forms;
}

// What may stand around an echoed password: blanks, quotes, brackets and separators.
bool standsApart(char c)
{
    return std::string_view(" \t\r\n\"'<>()[]{},;:=").find(c) != std::string_view::npos;
}

// The server's words may hold a password shorter than any mask can hide.
bool tooShortToMask(const QString &password)
{
    const QByteArray whole = password.toUtf8();
    return !whole.isEmpty() && (whole.size() < kShortestStart || whole.trimmed().size() < kShortestStart);
}

QByteArray masked(const QByteArray &line, const QList<QByteArray> &secrets)
{
    QByteArray out;
    qsizetype i = 0;
    while (i < line.size()) {
        const bool wordStart = i == 0 || standsApart(line.at(i - 1));
        qsizetype take = 0;
        for (const QByteArray &secret : secrets) {
            if (line.mid(i, secret.size()) == secret) {
                take = secret.size();
                break;
            }
        }
        if (take == 0 && wordStart) {
            for (const QByteArray &secret : secrets) {
                for (qsizetype k = secret.size() - 1; k >= kShortestStart && k > take; --k) {
                    if (line.mid(i, k) == secret.left(k)) {
                        take = k;
                        break;
                    }
                }
            }
        }
        if (take > 0) {
            out += "***";
            i += take;
        } else {
            out += line.at(i);
            ++i;
        }
    }
    return out;
}

void noteReply(ServerReplies &replies, const QByteArray &received)
{
    const QByteArray line = received.trimmed();
    // "250-AUTH LOGIN PLAIN", "250 AUTH=LOGIN"
    const QByteArray upper = line.toUpper();
    if (upper.size() > 8 && upper.startsWith("250") && (upper.mid(4, 5) == "AUTH " || upper.mid(4, 5) == "AUTH=")) {
        replies.authOffered = true;
        const QList<QByteArray> words = upper.mid(9).split(' ');
        replies.loginOffered = replies.loginOffered || words.contains("LOGIN");
    }
    if (replies.command == "QUIT" || line.isEmpty())
        return; // the goodbye after a failure says nothing of it
    if (line.startsWith('4') || line.startsWith('5')) {
        replies.refusedCommand = replies.command;
        replies.refusedAddress = replies.address;
        // Masked before it is trimmed: an echoed password ending in a blank stays whole until then.
        replies.refusalLine =
            replies.wordsWithheld ? line.left(3) : masked(received, replies.secrets).trimmed();
    } else if (line.startsWith('2') || line.startsWith('3')) {
        replies.refusedCommand.clear();
        replies.refusalLine.clear();
    }
}

int watchReplies(CURL *, curl_infotype type, char *data, size_t size, void *userData)
{
    auto *replies = static_cast<ServerReplies *>(userData);
    if (type == CURLINFO_HEADER_OUT)
        noteCommand(*replies, QByteArray(data, qsizetype(size)));
    else if (type == CURLINFO_HEADER_IN)
        noteReply(*replies, QByteArray(data, qsizetype(size)));
    return 0;
}

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};

struct SlistDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};

QString failureText(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Nie znaleziono serwera poczty wychodzącej.");
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Nie można połączyć się z serwerem poczty wychodzącej.");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Serwer poczty wychodzącej nie odpowiedział w wyznaczonym czasie.");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Serwer poczty odrzucił nazwę użytkownika lub hasło.");
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("Nie udało się nawiązać bezpiecznego połączenia z serwerem poczty.");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("Połączenie z serwerem poczty zostało przerwane.");
    default:
        return QStringLiteral("Serwer poczty nie przyjął wiadomości.");
    }
}

// What the server refused and its reply line (the password already masked in it).
QString refusalText(const ServerReplies &replies, CURLcode code, bool userSet)
{
    const QString address = QString::fromUtf8(replies.refusedAddress);
    QString what;
    if (replies.refusalLine.startsWith("530") && !userSet)
        // No account name to log in with: whatever command the server refused, it wants a login.
        what = kLoginRequired;
    else if (replies.refusalLine.startsWith("530") && !replies.loginOffered)
        // We went on without a login because LOGIN was not offered; the server wants one all the same.
        what = kLoginMethodNotOffered;
    else if (replies.refusedCommand == "RCPT")
        what = QStringLiteral("Serwer poczty odrzucił adres odbiorcy: %1.").arg(address);
    else if (replies.refusedCommand == "MAIL")
        what = QStringLiteral("Serwer poczty odrzucił adres nadawcy: %1.").arg(address.isEmpty() ? QStringLiteral("<>") : address);
    else if (replies.refusedCommand == "AUTH")
        what = QStringLiteral("Serwer poczty odrzucił nazwę użytkownika lub hasło.");
    else if (replies.refusedCommand == "DATA")
        what = QStringLiteral("Serwer poczty nie przyjął wiadomości.");
    else
        what = failureText(code);
    QString line;
    for (const QChar ch : QString::fromUtf8(replies.refusalLine).left(300))
        line += ch.isPrint() ? ch : QChar(u' ');
    if (replies.wordsWithheld)
        line += QStringLiteral(" (treść odpowiedzi pominięta, bo mogłaby ujawnić hasło)");
    return what + QStringLiteral("\r\nOdpowiedź serwera: ") + line;
}

} // namespace

QString MaskPassword(const QString &text, const QString &password)
{
    if (password.isEmpty() || tooShortToMask(password))
        return text;
    return QString::fromUtf8(masked(text.toUtf8(), secretForms(password)));
}

bool SmtpClient::send(const MailMessage &message)
{
    m_error.clear();
    if (m_host.trimmed().isEmpty() || m_host.contains(u'/') || m_host.contains(u'@') || m_host.contains(u' ')) {
        m_error = QStringLiteral("Nie podano poprawnego adresu serwera poczty wychodzącej.");
        return false;
    }
    QByteArray body;
    QString buildError;
    if (!message.build(body, &buildError)) {
        m_error = buildError;
        return false;
    }

    initCurlOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        m_error = QStringLiteral("Nie można uruchomić modułu poczty.");
        return false;
    }
    CURL *c = curl.get();
    // A bracketed IPv6 literal stays as typed; the EHLO name is curl's default (the local host name).
    const QByteArray url = "smtp://" + m_host.trimmed().toUtf8() + ':' + QByteArray::number(m_port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(m_timeoutMs));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((m_timeoutMs + 999) / 1000));
    // A stalled upload is given up after the same time.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long((m_timeoutMs + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    if (!user.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        // LOGIN only; a server that does not offer authentication is used without it.
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    const QByteArray from = message.fromAddress.isEmpty() ? QByteArray("<>") : '<' + message.fromAddress.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    std::unique_ptr<curl_slist, SlistDeleter> recipients;
    QList<QByteArray> keep;
    for (const QString &recipient : message.recipients) {
        keep.append('<' + recipient.toUtf8() + '>');
        curl_slist *appended = curl_slist_append(recipients.get(), keep.last().constData());
        if (!appended) {
            m_error = QStringLiteral("Nie można przygotować listy odbiorców.");
            return false;
        }
        (void)recipients.release();
        recipients.reset(appended);
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    Upload upload{&body};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);

    // Watches the server's replies for the mechanisms its EHLO reply offers and for a refusal,
    // and the word of each command they answer (never the rest of what we send: the password).
    ServerReplies replies;
    replies.secrets = secretForms(m_password);
    replies.wordsWithheld = tooShortToMask(m_password);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, watchReplies);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &replies);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    CURLcode result = curl_easy_perform(c);
    if (result == CURLE_LOGIN_DENIED && !user.isEmpty() && replies.authOffered && !replies.loginOffered) {
        // The server offers authentication, but not LOGIN: send without it, as to a server offering none.
        curl_easy_setopt(c, CURLOPT_USERNAME, nullptr);
        curl_easy_setopt(c, CURLOPT_PASSWORD, nullptr);
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, nullptr);
        upload.position = 0;
        replies = ServerReplies();
        replies.secrets = secretForms(m_password);
        replies.wordsWithheld = tooShortToMask(m_password);
        result = curl_easy_perform(c);
    }
    // The credentials leave memory with the handle; curl's own texts are not shown, only our
    // sentence and the server's refusal when there was one.
    if (result != CURLE_OK) {
        m_error = replies.refusalLine.isEmpty() ? failureText(result)
                                                : refusalText(replies, result, !user.isEmpty());
        return false;
    }
    return true;
}

} // namespace pellar
