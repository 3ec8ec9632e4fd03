#include "CoreGui/laser/transport/Connection_HTTP_Sync.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/ThreadHandOff.h"

#include <QDebug>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrlQuery>

#include <chrono>

namespace
{
// A request with no progress for this long is given up.
constexpr int kStallLimitMs = 2 * Connection_HTTP_Sync_Private::TransferTimeoutMs;

// A quoted-string value of a header parameter: no line breaks, quote and
// backslash escaped.
QString QuotedParameter(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    text.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

HttpResult NotIssued(const QString& why)
{
    HttpResult result;
    result.error = QNetworkReply::ProtocolInvalidOperationError;
    result.errorText = why;
    return result;
}
} // namespace

Connection_HTTP_Sync_Private::Connection_HTTP_Sync_Private() : m_manager(new QNetworkAccessManager(this))
{
    m_request.setTransferTimeout(TransferTimeoutMs);
    m_clock.start();
}

Connection_HTTP_Sync_Private::~Connection_HTTP_Sync_Private() = default;

quint64 Connection_HTTP_Sync_Private::LastIssued()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_issued;
}

void Connection_HTTP_Sync_Private::Adopt(QNetworkReply* reply)
{
    quint64 id = 0;
    QNetworkReply* previous = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        previous = m_current;
        m_current = reply;
        id = ++m_issued;
        m_lastActivityMs = m_clock.elapsed();
    }
    if (previous)
        previous->deleteLater();
    connect(reply, &QObject::destroyed, this, &Connection_HTTP_Sync_Private::setReplyNull);
    auto activity = [this]
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_lastActivityMs = m_clock.elapsed();
    };
    connect(reply, &QNetworkReply::downloadProgress, this, activity);
    connect(reply, &QNetworkReply::uploadProgress, this, activity);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] { Finished(reply, id); });
}

void Connection_HTTP_Sync_Private::SetPending(Pending pending)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    m_pending = std::move(pending);
}

void Connection_HTTP_Sync_Private::issuePending()
{
    Pending pending;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        pending = std::move(m_pending);
        m_pending = Pending();
    }
    switch (pending.method)
    {
    case Method::Get:
        getRequest(pending.url);
        break;
    case Method::PostJson:
        postJson(pending.url, pending.object);
        break;
    case Method::PostFile:
        postFile(pending.url, pending.fileName, pending.data);
        break;
    case Method::Delete:
        deleteResource(pending.url);
        break;
    }
}

void Connection_HTTP_Sync_Private::Finished(QNetworkReply* reply, quint64 id)
{
    HttpResult result;
    result.finished = true;
    result.error = reply->error();
    if (result.error != QNetworkReply::NoError)
        result.errorText = reply->errorString();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    for (const auto& header : reply->rawHeaderPairs())
        result.headers.append({header.first, header.second});
    result.body = reply->readAll();
    const std::lock_guard<std::mutex> lock(m_lock);
    m_done = result;
    m_doneId = id;
    m_changed.notify_all();
}

HttpResult Connection_HTTP_Sync_Private::WaitFor(quint64 id)
{
    bool aborted = false;
    QElapsedTimer sinceAbort;
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_doneId != id)
    {
        m_changed.wait_for(lock, std::chrono::milliseconds(50));
        if (m_doneId == id)
            break;
        if (!aborted && m_clock.elapsed() - m_lastActivityMs > kStallLimitMs)
        {
            // The network layer's own time-out did not end it.
            aborted = true;
            sinceAbort.start();
            ThreadHandOffQueue(this, [this] { abortCurrent(); });
        }
        else if (aborted && sinceAbort.elapsed() > TransferTimeoutMs)
        {
            HttpResult result;
            result.error = QNetworkReply::TimeoutError;
            result.errorText = QStringLiteral("Request did not end");
            return result;
        }
    }
    return m_done;
}

void Connection_HTTP_Sync_Private::getRequest(const QUrl& url)
{
    m_request.setUrl(url);
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    Adopt(m_manager->get(m_request));
}

void Connection_HTTP_Sync_Private::postJson(const QUrl& url, const QJsonObject& object)
{
    m_request.setUrl(url);
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    Adopt(m_manager->post(m_request, QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

void Connection_HTTP_Sync_Private::postFile(const QUrl& url, const QString& fileName, const QByteArray& data)
{
    m_request.setUrl(url);
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    auto* multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"data\"; filename=%1").arg(QuotedParameter(fileName)));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    // Bytes of the part's own, made and dropped on this thread: Qt's part
    // drops its copy inside Qt, where no order with the caller's copy of
    // shared bytes would be seen.
    part.setBody(QByteArray(data.constData(), data.size()));
    multiPart->append(part);
    QNetworkReply* reply = m_manager->post(m_request, multiPart);
    multiPart->setParent(reply);
    Adopt(reply);
}

void Connection_HTTP_Sync_Private::deleteResource(const QUrl& url)
{
    m_request.setUrl(url);
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    Adopt(m_manager->deleteResource(m_request));
}

void Connection_HTTP_Sync_Private::setReplyNull(QObject* reply)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_current == reply)
        m_current = nullptr;
}

void Connection_HTTP_Sync_Private::abortCurrent()
{
    QNetworkReply* reply = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        reply = m_current;
    }
    if (reply)
        reply->abort();
}

void Connection_HTTP_Sync_Private::shutDown()
{
    QNetworkReply* reply = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        reply = m_current;
        m_current = nullptr;
    }
    if (reply)
    {
        reply->abort();
        delete reply;
    }
    delete m_manager;
    m_manager = nullptr;
}

Connection_HTTP_Sync::Connection_HTTP_Sync() : m_thread(new QThread(this))
{
    m_thread->setObjectName(QStringLiteral("Tessivo HTTP Sync Thread"));
    m_worker.moveToThread(m_thread);
    MarkThreadEnd(m_thread);
    m_thread->start();
}

Connection_HTTP_Sync::~Connection_HTTP_Sync()
{
    ThreadHandOffBlocking(&m_worker, [worker = &m_worker] { worker->shutDown(); });
    m_thread->quit();
    while (!WaitForThreadEnd(m_thread, 200))
    {
        if (DebugLogEnabled)
            qDebug() << "Connection http sync thread isn't dead yet";
    }
    if (DebugLogEnabled)
        qDebug() << "http sync pThread deleted successfully";
    delete m_thread;
}

void Connection_HTTP_Sync::SetAddress(const QString& text)
{
    host = QHostAddress(text);
    QString hostPart = text.trimmed();
    int port = -1;
    if (QHostAddress(hostPart).isNull())
    {
        static const QRegularExpression withPort(QStringLiteral("^(.+):(\\d{1,5})$"));
        const QRegularExpressionMatch match = withPort.match(hostPart);
        if (match.hasMatch() && match.captured(2).toInt() <= 65535)
        {
            hostPart = match.captured(1);
            port = match.captured(2).toInt();
            host = QHostAddress(hostPart);
        }
    }
    m_base = QUrl();
    m_base.setScheme(QStringLiteral("http"));
    m_base.setHost(hostPart, QUrl::StrictMode);
    m_base.setPort(port);
    if (m_base.host().isEmpty())
        m_base = QUrl();
}

QUrl Connection_HTTP_Sync::MakeUrl(const QString& path) const
{
    if (!m_base.isValid())
        return QUrl();
    const QString base = m_base.toString(QUrl::FullyEncoded);
    if (path.startsWith(base))
    {
        // "http://1.2.3.4.example/..." also begins with "http://1.2.3.4".
        const QUrl whole(path, QUrl::StrictMode);
        if (whole.isValid() && whole.scheme() == m_base.scheme() && whole.host() == m_base.host() &&
            whole.port() == m_base.port() && whole.userInfo().isEmpty())
            return whole;
        return QUrl();
    }
    QUrl url = m_base;
    url.setPath(QLatin1Char('/') + path);
    return url.isValid() ? url : QUrl();
}

QUrl Connection_HTTP_Sync::MakeUrlWithQuery(const QString& path, const QMap<QByteArray, QByteArray>& query) const
{
    QUrl url = MakeUrl(path);
    if (!url.isValid())
        return url;
    QUrlQuery items;
    // Encoded first: QUrlQuery leaves '+' alone, which servers read as a blank.
    for (auto it = query.cbegin(); it != query.cend(); ++it)
        items.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(it.key()))),
                           QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(it.value()))));
    url.setQuery(items);
    return url;
}

HttpResult Connection_HTTP_Sync::Run(Connection_HTTP_Sync_Private::Pending pending)
{
    if (!pending.url.isValid())
        return NotIssued(QStringLiteral("Invalid address or path"));
    if (QThread::currentThread() == m_thread)
    {
        qWarning() << "HTTP request from the connection's own worker thread refused";
        return NotIssued(QStringLiteral("Request from the worker thread"));
    }
    // The request goes under the worker's lock, the call that issues it to
    // the worker's thread.
    m_worker.SetPending(std::move(pending));
    ThreadHandOffBlocking(&m_worker, [worker = &m_worker] { worker->issuePending(); });
    return m_worker.WaitFor(m_worker.LastIssued());
}

HttpResult Connection_HTTP_Sync::Get(const QString& path)
{
    return GetWithQuery(path, {});
}

HttpResult Connection_HTTP_Sync::GetWithQuery(const QString& path, const QMap<QByteArray, QByteArray>& query)
{
    Connection_HTTP_Sync_Private::Pending pending;
    pending.method = Connection_HTTP_Sync_Private::Method::Get;
    pending.url = MakeUrlWithQuery(path, query);
    return Run(std::move(pending));
}

HttpResult Connection_HTTP_Sync::PostJson(const QString& path, const QJsonObject& object)
{
    Connection_HTTP_Sync_Private::Pending pending;
    pending.method = Connection_HTTP_Sync_Private::Method::PostJson;
    pending.url = MakeUrl(path);
    pending.object = object;
    return Run(std::move(pending));
}

HttpResult Connection_HTTP_Sync::PostFile(const QString& path, const QString& fileName, const QByteArray& data)
{
    Connection_HTTP_Sync_Private::Pending pending;
    pending.method = Connection_HTTP_Sync_Private::Method::PostFile;
    pending.url = MakeUrl(path);
    pending.fileName = fileName;
    pending.data = data;
    return Run(std::move(pending));
}

HttpResult Connection_HTTP_Sync::Delete(const QString& path)
{
    Connection_HTTP_Sync_Private::Pending pending;
    pending.method = Connection_HTTP_Sync_Private::Method::Delete;
    pending.url = MakeUrl(path);
    return Run(std::move(pending));
}

void Connection_HTTP_Sync::abort()
{
    ThreadHandOffQueue(&m_worker, [worker = &m_worker] { worker->abortCurrent(); });
}
