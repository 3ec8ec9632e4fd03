#pragma once

#include "CoreGui/laser/transport/Connection.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <mutex>

class QNetworkAccessManager;

// What a request came back with, handed over as a value so that the
// caller never touches a reply the worker may delete.
struct HttpResult
{
    bool finished = false; // false: the request was not issued or never ended
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorText;
    int status = 0; // HTTP status code; 0 without a response
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    bool Succeeded() const { return finished && error == QNetworkReply::NoError; }
};

// Lives on the connection's worker thread, where the network objects need
// an event loop. The slots issue one request each and make its reply the
// current one; the finished reply's status, headers and body are stored
// for the waiting caller.
class Connection_HTTP_Sync_Private : public QObject
{
    Q_OBJECT

public:
    static constexpr int TransferTimeoutMs = 1000;

    Connection_HTTP_Sync_Private();
    ~Connection_HTTP_Sync_Private() override;

    // Id of the request the last slot issued.
    quint64 LastIssued();
    // Waits for request `id`. A request that shows no progress for twice
    // the transfer time-out is aborted; answers its result.
    HttpResult WaitFor(quint64 id);

    // The request the next issuePending issues; the caller's thread sets it.
    enum class Method
    {
        Get,
        PostJson,
        PostFile,
        Delete,
    };
    struct Pending
    {
        Method method = Method::Get;
        QUrl url;
        QJsonObject object;
        QString fileName;
        QByteArray data;
    };
    void SetPending(Pending pending);

public slots:
    // Called by name, without arguments: what the caller hands over goes
    // under the lock, not through Qt's queue.
    void issuePending();
    void setReplyNull(QObject* reply);
    void abortCurrent();
    // Ends every network object on this thread before the thread stops.
    void shutDown();

private:
    void getRequest(const QUrl& url);
    void postJson(const QUrl& url, const QJsonObject& object);
    void postFile(const QUrl& url, const QString& fileName, const QByteArray& data);
    void deleteResource(const QUrl& url);
    void Adopt(QNetworkReply* reply);
    void Finished(QNetworkReply* reply, quint64 id);

    QNetworkReply* m_current = nullptr;
    // Guards everything below and m_current; standard locks, whose order a
    // thread-sanitizer build sees.
    std::mutex m_lock;
    std::condition_variable m_changed;
    Pending m_pending;
    quint64 m_issued = 0;
    quint64 m_doneId = 0;
    HttpResult m_done;
    qint64 m_lastActivityMs = 0;
    QElapsedTimer m_clock;
    QNetworkAccessManager* m_manager;
    QNetworkRequest m_request;
};

// Requests to machines that speak HTTP. Not a byte stream: the byte
// operations do nothing. Each request is issued on the worker thread while
// the caller waits, then the caller waits for the result. Calls come from
// one thread at a time, never from the worker thread.
class Connection_HTTP_Sync : public Connection
{
    Q_OBJECT

public:
    Connection_HTTP_Sync();
    ~Connection_HTTP_Sync() override;

    // "host" or "host:port"; the URLs are built from its parts, so the text
    // cannot smuggle in another host.
    void SetAddress(const QString& host);
    // A path that already begins with the base URL is used whole (and only
    // when it names the same host); otherwise base URL, "/" and the path.
    // Invalid when the address or the path cannot make a URL.
    QUrl MakeUrl(const QString& path) const;
    // MakeUrl with one query item per entry, in key order, fully encoded.
    QUrl MakeUrlWithQuery(const QString& path, const QMap<QByteArray, QByteArray>& query) const;

    HttpResult Get(const QString& path);
    HttpResult GetWithQuery(const QString& path, const QMap<QByteArray, QByteArray>& query);
    HttpResult PostJson(const QString& path, const QJsonObject& object);
    // multipart/form-data with one part: name "data", the file name, text/plain.
    HttpResult PostFile(const QString& path, const QString& fileName, const QByteArray& data);
    HttpResult Delete(const QString& path);

    QHostAddress host;

    int GetType() const override { return ConnectionType_HTTP; }
    bool IsOpen() override { return false; }
    bool OpenAndWait(int /*timeoutMs*/) override { return false; }
    void Open() override {}
    void Close() override {}
    int Write(const char* /*data*/, int /*length*/) override { return 0; }
    bool Read(QByteArray& /*data*/) override { return false; }
    bool ReadLine(QByteArray& /*line*/) override { return false; }

public slots:
    void abort();

private:
    HttpResult Run(Connection_HTTP_Sync_Private::Pending pending);

    QThread* m_thread;
    Connection_HTTP_Sync_Private m_worker;
    QUrl m_base;
};
