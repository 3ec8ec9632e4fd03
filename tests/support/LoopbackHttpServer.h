/*
 * Starts a Python child process that answers GET requests from a route table, and reads back over
 * its standard output which paths were asked. Start writes the routes to a JSON file, launches the
 * script with that file's path and waits until the child prints its port. From then on the child
 * prints one line per request, and Take sorts both kinds of line into m_port and m_requests.
 * Output is picked up only when a method here calls Take, so there is no signal or background
 * reader. When TLS is wanted, MakeCertificate has to run before Start.
 */
#pragma once

// A web server on 127.0.0.1 for network code: python3's http.server serving
// fixed routes, plain or over TLS with a self-signed certificate made by
// openssl (IP 127.0.0.1). Each request's path is logged, so tests see what
// was asked. A body may name the server's own port as "{PORT}".

#include "support/Python.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class LoopbackHttpServer
{
public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        // Sent as the Content-Type header; an unknown path gets a 404 with its own plain text
        // instead.
        QByteArray type = "text/plain";
        // When set, the body is this many bytes of 'x'.
        qint64 repeat = 0;
    };

    LoopbackHttpServer() = default;
    // Ends the child before the members go, so the folder with its route file is removed after the
    // process has stopped.
    ~LoopbackHttpServer() { Stop(); }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // openssl makes the key and certificate in `folder`.
    static bool MakeCertificate(const QString& folder, QString& error)
    {
        QProcess openssl;
        // Merged channels let the single readAll below put openssl's own complaint into the error
        // text.
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                       QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                       folder + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                       folder + QStringLiteral("/cert.pem")});
        // A missing openssl, a run beyond 60 seconds and a non-zero exit all end here.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        {
            error = QStringLiteral("openssl failed: ") + QString::fromUtf8(openssl.readAll());
            return false;
        }
        return true;
    }

    // Serves `routes`; with `certFolder` (from MakeCertificate) over TLS.
    bool Start(const QMap<QString, Route>& routes, const QString& certFolder, QString& error)
    {
        if (!m_dir.isValid())
        {
            error = QStringLiteral("no temporary folder");
            return false;
        }
        QJsonObject table;
        for (auto it = routes.constBegin(); it != routes.constEnd(); ++it)
        {
            QJsonObject r;
            r.insert(QStringLiteral("status"), it->status);
            // Base64 lets a body with arbitrary bytes pass through JSON, which holds only text;
            // the script decodes it again.
            r.insert(QStringLiteral("body"), QString::fromLatin1(it->body.toBase64()));
            r.insert(QStringLiteral("type"), QString::fromLatin1(it->type));
            r.insert(QStringLiteral("repeat"), double(it->repeat));
            table.insert(it.key(), r);
        }
        QJsonObject config{{QStringLiteral("routes"), table}};
        // The script turns TLS on when the "cert" key exists, so plain HTTP simply leaves both
        // keys out.
        if (!certFolder.isEmpty())
        {
            config.insert(QStringLiteral("cert"), certFolder + QStringLiteral("/cert.pem"));
            config.insert(QStringLiteral("key"), certFolder + QStringLiteral("/key.pem"));
        }
        const QString configPath = m_dir.filePath(QStringLiteral("routes.json"));
        QFile file(configPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(config).toJson()) <= 0)
        {
            error = QStringLiteral("cannot write the routes");
            return false;
        }
        // Closing flushes the file, so the child finds the complete JSON when it opens it.
        file.close();

        m_process = std::make_unique<QProcess>();
        // The path after the script text becomes sys.argv[1] in Python.
        m_process->start(SystemPython(), {QStringLiteral("-u"), QStringLiteral("-c"), Script(), configPath});
        if (!m_process->waitForStarted(30000))
        {
            error = QStringLiteral("python3 did not start");
            return false;
        }
        QElapsedTimer waited;
        waited.start();
        // Waits in slices of at most 200 ms so that a child that dies early ends the loop soon,
        // not after 30 seconds. Take runs before the state check, so a port printed just before an
        // exit still counts.
        while (m_port == 0 && waited.elapsed() < 30000)
        {
            m_process->waitForReadyRead(200);
            Take();
            if (m_process->state() == QProcess::NotRunning)
                break;
        }
        if (m_port == 0)
        {
            error = QStringLiteral("server did not start: ") + QString::fromUtf8(m_process->readAllStandardError());
            return false;
        }
        // Set only on success; Base() builds its address from this and m_port.
        m_scheme = certFolder.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
        return true;
    }

    void Stop()
    {
        // The script serves forever and has no quit command, so it is killed. Requests already
        // taken stay readable afterwards, since Take returns at once without a process.
        if (m_process && m_process->state() != QProcess::NotRunning)
        {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
    }

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https).
    QString Base() const { return QStringLiteral("%1://127.0.0.1:%2").arg(m_scheme).arg(m_port); }
    QString HostPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    // The paths asked so far, in order (call while the event loop runs, or
    // after WaitForRequests).
    QStringList Requests()
    {
        Take();
        return m_requests;
    }
    // Runs the event loop meanwhile: the request may wait on a timer.
    bool WaitForRequests(int count, int timeoutMs)
    {
        // Call it on a started server, because the loop uses m_process directly. The count covers
        // all requests since the start, not just those made during the wait.
        QElapsedTimer waited;
        waited.start();
        while (Requests().size() < count && waited.elapsed() < timeoutMs)
        {
            // A client living in this same thread can send its request only while events are
            // processed.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            m_process->waitForReadyRead(20);
        }
        // The loop condition has just called Requests(), so m_requests is current here even after
        // a timeout.
        return m_requests.size() >= count;
    }

private:
    void Take()
    {
        if (!m_process)
            return;
        m_out += m_process->readAllStandardOutput();
        qsizetype end;
        // Handles only complete lines and leaves the rest in m_out. If "PORT 40" arrives first and
        // "512\n" later, nothing is parsed until the newline is there, and then the port is 40512,
        // not 40.
        while ((end = m_out.indexOf('\n')) >= 0)
        {
            const QString line = QString::fromUtf8(m_out.left(end)).trimmed();
            m_out.remove(0, end + 1);
            if (line.startsWith(QLatin1String("PORT ")))
                m_port = line.mid(5).toInt();
            else if (line.startsWith(QLatin1String("GET ")))
                m_requests.append(line.mid(4));
        }
    }

    static QString Script()
    {
        // The path is printed before the lookup, so requests answered with 404 are logged too.
        // Routes match the whole path with its query: "/a?x=1" does not find "/a". The port is put
        // into the body per request, since it is unknown when the routes are written, and
        // Content-Length is taken after that. Port 0 lets the system pick a free one, and it is
        // printed once the socket listens, so a client may connect as soon as Start returns.
        return QStringLiteral(R"PY(
import base64, http.server, json, ssl, sys
cfg = json.load(open(sys.argv[1]))
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_GET(self):
        print("GET " + self.path, flush=True)
        route = cfg["routes"].get(self.path)
        if route is None:
            status, body, kind = 404, b"no such page", "text/plain"
        else:
            status, kind = route["status"], route["type"]
            body = base64.b64decode(route["body"])
            if route["repeat"]:
                body = b"x" * int(route["repeat"])
            body = body.replace(b"{PORT}", str(self.server.server_address[1]).encode())
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass
    def log_message(self, *args):
        pass
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
if "cert" in cfg:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cfg["cert"], cfg["key"])
    server.socket = context.wrap_socket(server.socket, server_side=True)
print("PORT %d" % server.server_address[1], flush=True)
server.serve_forever()
)PY");
    }

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_out;
    QStringList m_requests;
    // Zero means the child has not reported its port yet.
    int m_port = 0;
    QString m_scheme = QStringLiteral("http");
};
