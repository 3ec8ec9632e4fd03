#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>

class QNetworkAccessManager;
class QUrl;

// Fetches one document over HTTP or HTTPS into memory and says when it is
// done. A response holding an anchor `<A HREF="...">` is a link page: its
// target is fetched instead, at most kMaxLinkHops times, and only to an
// absolute http or https address of a response without error. A response is
// cut off with an error past kMaxBytes. Users connect to complete() (unique
// connection) and then call Download; complete() comes once per download.
// GUI thread.
class Core_Downloader : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
    static constexpr int kMaxLinkHops = 5;

    Core_Downloader();
    ~Core_Downloader() override;

    // Starts a download; refused (a debug line, no complete()) while one runs.
    void Download(const QString& url);
    bool IsRunning() const { return !m_running.isNull(); }

    // Valid after complete(): true when no error text was set.
    bool Success() const { return m_success; }
    const QString& ErrorText() const { return m_error; }
    // The whole response; after a failure what arrived before it (an error
    // page, for instance).
    const QByteArray& Buffer() const { return m_buffer; }

signals:
    void complete();

public slots:
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadHttpReadyRead();
    void downloadFinished();
    void downloadError(QNetworkReply::NetworkError code);
    void downloadSSLError(const QList<QSslError>& errors);

private:
    void Start(const QUrl& url);
    // Appends what the reply has, within kMaxBytes; past it sets the error
    // and aborts the reply.
    void TakeAvailable();
    void Release();
    // The target of the response's anchor, or an empty address.
    QUrl LinkTarget() const;

    QByteArray m_buffer;
    bool m_success = false;
    QString m_error;
    QNetworkAccessManager* m_manager = nullptr;
    QNetworkReply* m_reply = nullptr;
    // The request in flight until its finished(); signals of any other reply
    // are ignored.
    QPointer<QNetworkReply> m_running;
    int m_hops = 0;
};
