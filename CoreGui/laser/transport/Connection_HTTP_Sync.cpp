#include "CoreGui/laser/transport/Connection_HTTP_Sync.h"

#include "CoreGui/foundation/DebugLog.h"

#include <QDebug>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrlQuery>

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
    QMutexLocker lock(&m_lock);
    return m_issued;
}

void Connection_HTTP_Sync_Private::Adopt(QNetworkReply* reply)
{
    quint64 id = 0;
    QNetworkReply* previous = nullptr;
    {
        QMutexLocker lock(&m_lock);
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
        QMutexLocker lock(&m_lock);
        m_lastActivityMs = m_clock.elapsed();
    };
    connect(reply, &QNetworkReply::downloadProgress, this, activity);
    connect(reply, &QNetworkReply::uploadProgress, this, activity);
    connect(reply, &QNetworkReply::finished, this, [this, reply, id] { Finished(reply, id); });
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
    QMutexLocker lock(&m_lock);
    m_done = result;
    m_doneId = id;
    m_changed.wakeAll();
}

HttpResult Connection_HTTP_Sync_Private::WaitFor(quint64 id)
{
    bool aborted = false;
    QElapsedTimer sinceAbort;
    QMutexLocker lock(&m_lock);
    while (m_doneId != id)
    {
        m_changed.wait(&m_lock, 50);
        if (m_doneId == id)
            break;
        if (!aborted && m_clock.elapsed() - m_lastActivityMs > kStallLimitMs)
        {
            // The network layer's own time-out did not end it.
            aborted = true;
            sinceAbort.start();
            QMetaObject::invokeMethod(this, &Connection_HTTP_Sync_Private::abortCurrent, Qt::QueuedConnection);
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
    part.setBody(data);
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
    QMutexLocker lock(&m_lock);
    if (m_current == reply)
        m_current = nullptr;
}

void Connection_HTTP_Sync_Private::abortCurrent()
{
    QNetworkReply* reply = nullptr;
    {
        QMutexLocker lock(&m_lock);
        reply = m_current;
    }
    if (reply)
        reply->abort();
}

void Connection_HTTP_Sync_Private::shutDown()
{
    QNetworkReply* reply = nullptr;
    {
        QMutexLocker lock(&m_lock);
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
    connect(this, &Connection_HTTP_Sync::internalGetRequest, &m_worker, &Connection_HTTP_Sync_Private::getRequest,
            Qt::BlockingQueuedConnection);
    connect(this, &Connection_HTTP_Sync::internalPostJson, &m_worker, &Connection_HTTP_Sync_Private::postJson,
            Qt::BlockingQueuedConnection);
    connect(this, &Connection_HTTP_Sync::internalPostFile, &m_worker, &Connection_HTTP_Sync_Private::postFile,
            Qt::BlockingQueuedConnection);
    connect(this, &Connection_HTTP_Sync::internalDelete, &m_worker,
            &Connection_HTTP_Sync_Private::deleteResource, Qt::BlockingQueuedConnection);
    m_thread->start();
}

Connection_HTTP_Sync::~Connection_HTTP_Sync()
{
    QMetaObject::invokeMethod(&m_worker, &Connection_HTTP_Sync_Private::shutDown, Qt::BlockingQueuedConnection);
    m_thread->quit();
    while (!m_thread->wait(200))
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

template <typename Issue>
HttpResult Connection_HTTP_Sync::Run(const QUrl& url, Issue issue)
{
    if (!url.isValid())
        return NotIssued(QStringLiteral("Invalid address or path"));
    if (QThread::currentThread() == m_thread)
    {
        qWarning() << "HTTP request from the connection's own worker thread refused";
        return NotIssued(QStringLiteral("Request from the worker thread"));
    }
    issue();
    return m_worker.WaitFor(m_worker.LastIssued());
}

HttpResult Connection_HTTP_Sync::Get(const QString& path)
{
    return GetWithQuery(path, {});
}

HttpResult Connection_HTTP_Sync::GetWithQuery(const QString& path, const QMap<QByteArray, QByteArray>& query)
{
    const QUrl url = MakeUrlWithQuery(path, query);
    return Run(url, [&] { emit internalGetRequest(url); });
}

HttpResult Connection_HTTP_Sync::PostJson(const QString& path, const QJsonObject& object)
{
    const QUrl url = MakeUrl(path);
    return Run(url, [&] { emit internalPostJson(url, object); });
}

HttpResult Connection_HTTP_Sync::PostFile(const QString& path, const QString& fileName, const QByteArray& data)
{
    const QUrl url = MakeUrl(path);
    return Run(url, [&] { emit internalPostFile(url, fileName, data); });
}

HttpResult Connection_HTTP_Sync::Delete(const QString& path)
{
    const QUrl url = MakeUrl(path);
    return Run(url, [&] { emit internalDelete(url); });
}

void Connection_HTTP_Sync::abort()
{
    QMetaObject::invokeMethod(&m_worker, &Connection_HTTP_Sync_Private::abortCurrent, Qt::QueuedConnection);
}
