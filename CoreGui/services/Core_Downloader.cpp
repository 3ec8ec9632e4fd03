/*
 * Downloads one document at a time into a memory buffer. Start issues a request, the reply's
 * signals gather its bytes through TakeAvailable, and downloadFinished either starts again with
 * the target of a link page or settles the result and emits complete(). The first error text set
 * is the one kept, and it decides success. Handlers compare sender() with the current reply, so
 * late signals of an earlier one do nothing.
 */
#include "CoreGui/services/Core_Downloader.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/services/ServiceAddresses.h"

#include <QDebug>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

namespace
{
const QByteArray kAnchor = QByteArrayLiteral("<A HREF=\"");
} // namespace

Core_Downloader::Core_Downloader()
{
    // Lets the error list of sslErrors travel through queued connections as well.
    qRegisterMetaType<QList<QSslError>>();
}

Core_Downloader::~Core_Downloader() = default;

void Core_Downloader::Download(const QString& url)
{
    if (IsRunning())
    {
        qDebug() << "Download refused while another runs:" << url;
        return;
    }
    // Reset here and not in Start, which runs again for every followed link.
    m_hops = 0;
    Start(QUrl(url, QUrl::TolerantMode));
}

void Core_Downloader::Start(const QUrl& url)
{
    m_success = false;
    m_error.clear();
    m_buffer.clear();
    m_manager = new QNetworkAccessManager(this);
    m_reply = m_manager->get(QNetworkRequest(url));
    m_running = m_reply;
    connect(m_reply, &QNetworkReply::downloadProgress, this, &Core_Downloader::downloadProgress);
    connect(m_reply, &QNetworkReply::readyRead, this, &Core_Downloader::downloadHttpReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Core_Downloader::downloadFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &Core_Downloader::downloadError);
    connect(m_reply, &QNetworkReply::sslErrors, this, &Core_Downloader::downloadSSLError);
}

void Core_Downloader::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    if (DebugLogEnabled)
        qDebug() << "downloaded" << bytesReceived << "of" << bytesTotal;
}

void Core_Downloader::downloadHttpReadyRead()
{
    if (m_reply && sender() == m_reply)
        TakeAvailable();
}

void Core_Downloader::TakeAvailable()
{
    QNetworkReply* reply = m_reply;
    // Once an error is set nothing more is appended, so the buffer keeps what came before it.
    if (!reply || !reply->isOpen() || !m_error.isEmpty())
        return;
    // With 8388000 bytes held, room is 608: 608 waiting bytes still fit, while 1000 are cut to 608
    // and end the download.
    const qint64 room = kMaxBytes - m_buffer.size();
    const qint64 available = reply->bytesAvailable();
    m_buffer.append(reply->read(qMin(available, room)));
    if (available > room)
    {
        m_error = tr("The download is larger than %1 bytes").arg(kMaxBytes);
        // abort() may report the error and the end at once; both keep this
        // error text.
        reply->abort();
    }
}

void Core_Downloader::downloadError(QNetworkReply::NetworkError)
{
    if (!m_reply || sender() != m_reply)
        return;
    // An error page's body is kept.
    TakeAvailable();
    // The body has to be taken before this, as TakeAvailable stops once an error is set. If it
    // aborted the reply, the error is already there and m_reply, possibly null by now, is not
    // touched.
    if (m_error.isEmpty())
        m_error = m_reply->errorString();
    // The reply is released at its finished(): released now, its deferred
    // deletion could come first and the end would never be reported.
}

void Core_Downloader::downloadSSLError(const QList<QSslError>& errors)
{
    if (!m_reply || sender() != m_reply)
        return;
    if (DebugLogEnabled)
        for (const QSslError& e : errors)
            qDebug() << "TLS error:" << e.errorString();
    // Certificate errors are never ignored.
    m_reply->abort();
}

void Core_Downloader::Release()
{
    // Deferred deletion, because this runs inside a slot called by the reply itself.
    if (m_reply)
        m_reply->deleteLater();
    if (m_manager)
        m_manager->deleteLater();
    m_reply = nullptr;
    m_manager = nullptr;
}

QUrl Core_Downloader::LinkTarget() const
{
    const qsizetype p = m_buffer.indexOf(kAnchor);
    if (p < 0)
        return QUrl();
    // The anchor text is 9 bytes long. With p = 0 and the target "ab", the closing quote is at 11
    // and mid(9, 2) yields "ab". Without a closing quote q is -1 and the check below returns an
    // empty address.
    const qsizetype q = m_buffer.indexOf('"', p + 10);
    if (q <= p + 9)
        return QUrl();
    return QUrl(QString::fromUtf8(m_buffer.mid(p + 9, q - p - 9)), QUrl::TolerantMode);
}

void Core_Downloader::downloadFinished()
{
    if (m_running.isNull() || sender() != m_running.data())
        return;
    // Collects bytes that arrived after the last readyRead; Release then clears m_reply.
    TakeAvailable();
    m_running = nullptr;
    Release();

    // An error page's anchor is never followed.
    if (m_error.isEmpty() && m_buffer.contains(kAnchor))
    {
        const QUrl link = LinkTarget();
        if (!link.isEmpty() && !IsWebUrl(link))
            qDebug() << "Link not followed:" << link.toString();
        else if (IsWebUrl(link))
        {
            // Five links are followed; a sixth sets the error instead. A link that is not a web
            // address leaves the page itself as a successful result.
            if (m_hops >= kMaxLinkHops)
                m_error = tr("Too many link pages (more than %1)").arg(kMaxLinkHops);
            else
            {
                ++m_hops;
                Start(link);
                return;
            }
        }
    }
    m_success = m_error.isEmpty();
    // m_running is null by now, so a connected slot may start the next download.
    emit complete();
}
