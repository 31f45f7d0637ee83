#include "platform/exchange/SmtpClient.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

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
    bool authOffered = false;
    bool loginOffered = false;
};

int watchReplies(CURL *, curl_infotype type, char *data, size_t size, void *userData)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto *replies = static_cast<ServerReplies *>(userData);
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed().toUpper();
    // "250-AUTH LOGIN PLAIN", "250 AUTH=LOGIN"
    if (line.size() > 8 && line.startsWith("250") && (line.mid(4, 5) == "AUTH " || line.mid(4, 5) == "AUTH=")) {
        replies->authOffered = true;
        const QList<QByteArray> words = line.mid(9).split(' ');
        replies->loginOffered = replies->loginOffered || words.contains("LOGIN");
    }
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

} // namespace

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

    // Watches the server's replies (never what we send, which holds the password) for the
    // mechanisms its EHLO reply offers.
    ServerReplies replies;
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
        result = curl_easy_perform(c);
    }
    // The credentials leave memory with the handle; curl's own texts (which may quote the server)
    // are not shown, only our sentence.
    if (result != CURLE_OK) {
        m_error = failureText(result);
        return false;
    }
    return true;
}

} // namespace pellar
