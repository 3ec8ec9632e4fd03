#pragma once

// A machine that speaks HTTP on a loopback port: it records each request as
// it arrived and answers it, by default 200 with the body "hello"; a test
// may give its own answer per request, or an answer of no status, which
// leaves the request hanging. It runs on a thread of its own because the
// transport blocks its caller.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

class FakeHttpMachine
{
public:
    struct Answer
    {
        int status = 200; // 0: never answer
        QByteArray body = "hello";
        QByteArray contentType = "text/plain";
        // Announces a long body and sends a byte of it every 100 ms until
        // the client goes away: a request that never ends by itself.
        bool trickle = false;
        // Further header lines, each ending in "\r\n" ("Location: /x\r\n").
        QByteArray extraHeaders = QByteArray();
        // A body of this many zero bytes, sent in 1 MiB pieces until done
        // or the client goes away (the body above is then not sent).
        qint64 streamBytes = 0;
        // A pause after each piece of a streamed body.
        int streamPauseMs = 0;
    };
    // The request line's target ("/status?x=1") and the whole request.
    using Responder = std::function<Answer(const QByteArray& target, const QByteArray& request)>;

    explicit FakeHttpMachine(bool stall = false, Responder responder = nullptr)
        : m_stall(stall), m_responder(std::move(responder))
    {
        std::atomic<int> port{-1};
        m_thread = std::thread([this, &port] { Serve(port); });
        while (port.load() < 0)
            QThread::msleep(1);
        m_port = quint16(port.load());
    }
    ~FakeHttpMachine()
    {
        m_stop = true;
        m_thread.join();
    }

    quint16 Port() const { return m_port; }
    QList<QByteArray> Requests() const
    {
        QMutexLocker lock(&m_lock);
        // A copy of its own, made under the lock: one that shared the
        // list would copy it later while the other thread appends.
        QList<QByteArray> copy = m_requests;
        copy.detach();
        return copy;
    }
    // The targets of the requests so far ("/pos", "/motor-move?p=..."),
    // in arrival order.
    QList<QByteArray> Targets() const
    {
        QList<QByteArray> targets;
        for (const QByteArray& r : Requests())
            targets.append(Target(r));
        return targets;
    }
    static QByteArray Target(const QByteArray& request)
    {
        const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
        return words.value(1);
    }

private:
    void Serve(std::atomic<int>& port)
    {
        QTcpServer server;
        port = server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
        QList<QTcpSocket*> open;
        while (!m_stop)
        {
            if (!server.waitForNewConnection(10))
                continue;
            QTcpSocket* socket = server.nextPendingConnection();
            open.append(socket);
            const QByteArray request = ReadRequest(*socket);
            {
                QMutexLocker lock(&m_lock);
                m_requests.append(request);
            }
            Answer answer;
            if (m_responder)
                answer = m_responder(Target(request), request);
            if (m_stall || answer.status == 0)
                continue;
            if (answer.trickle)
            {
                Trickle(*socket);
                continue;
            }
            if (answer.streamBytes > 0)
            {
                Stream(*socket, answer.streamBytes, answer.streamPauseMs);
                continue;
            }
            socket->write("HTTP/1.1 " + QByteArray::number(answer.status) +
                          (answer.status == 200 ? " OK" : " X") + "\r\nContent-Type: " + answer.contentType +
                          "\r\nX-Machine: fake\r\n" + answer.extraHeaders +
                          "Content-Length: " + QByteArray::number(answer.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + answer.body);
            socket->waitForBytesWritten(1000);
            socket->disconnectFromHost();
        }
        qDeleteAll(open);
    }

    void Trickle(QTcpSocket& socket)
    {
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000000\r\n\r\n");
        while (!m_stop && socket.state() == QAbstractSocket::ConnectedState)
        {
            socket.write(" ");
            socket.waitForBytesWritten(100);
            socket.waitForDisconnected(100);
        }
        m_trickleEnded = true;
    }

    void Stream(QTcpSocket& socket, qint64 total, int pauseMs)
    {
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     QByteArray::number(total) + "\r\nConnection: close\r\n\r\n");
        const QByteArray piece(1024 * 1024, '\0');
        qint64 sent = 0;
        while (!m_stop && sent < total && socket.state() == QAbstractSocket::ConnectedState)
        {
            const QByteArray part = piece.left(qsizetype(std::min<qint64>(piece.size(), total - sent)));
            socket.write(part);
            while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState && !m_stop)
                socket.waitForBytesWritten(100);
            sent += part.size();
            if (pauseMs > 0)
                socket.waitForDisconnected(pauseMs);
        }
        m_streamedBytes = sent;
        socket.disconnectFromHost();
    }

    // Head and, by its Content-Length, the body.
    QByteArray ReadRequest(QTcpSocket& socket)
    {
        QByteArray data;
        QElapsedTimer timer;
        timer.start();
        qsizetype headEnd = -1;
        qsizetype total = -1;
        while (!m_stop && timer.elapsed() < 5000 && (total < 0 || data.size() < total))
        {
            if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(10))
                data.append(socket.readAll());
            if (headEnd < 0 && (headEnd = data.indexOf("\r\n\r\n")) >= 0)
            {
                qsizetype length = 0;
                for (const QByteArray& line : data.left(headEnd).split('\n'))
                {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                total = headEnd + 4 + length;
            }
        }
        return data;
    }

public:
    // A trickled answer ended because the client went away.
    std::atomic<bool> m_trickleEnded{false};
    // How much of the last streamed body went out.
    std::atomic<qint64> m_streamedBytes{0};

private:
    bool m_stall;
    Responder m_responder;
    std::atomic<bool> m_stop{false};
    quint16 m_port = 0;
    mutable QMutex m_lock;
    QList<QByteArray> m_requests;
    std::thread m_thread;
};
