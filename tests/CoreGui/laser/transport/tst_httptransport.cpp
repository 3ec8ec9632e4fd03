/*
 * Runs the HTTP link against a fake machine on the loopback address and checks both sides of each
 * exchange: the result the caller gets and the raw request bytes the machine recorded. The calls
 * block until they finish, so the tests read the recorded requests right after a call returns. The
 * rules for joining address and path are checked through MakeUrl without any traffic, and the same
 * rules explain why a bad address ends a request before it starts.
 */
#include "CoreGui/laser/transport/Connection_HTTP_Sync.h"

#include "support/FakeHttpMachine.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <thread>

namespace
{
QByteArray RequestLine(const QByteArray& request)
{
    return request.left(request.indexOf("\r\n"));
}

// Returns the value of the first line that starts with the name and a colon, ignoring case, or an
// empty array if there is none. Splitting at the line feed leaves a carriage return at the end,
// which trimmed() takes off. The search does not stop at the blank line, so for a whole request
// the outer headers win only because they come before the body.
QByteArray Header(const QByteArray& text, const QByteArray& name)
{
    for (const QByteArray& line : text.split('\n'))
    {
        if (line.toLower().startsWith(name.toLower() + ":"))
            return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}
} // namespace

class TestHttpTransport : public QObject
{
    Q_OBJECT

private slots:
    void makeUrl_data();
    void makeUrl();
    void byteOperationsDoNothing();
    void getReturnsStatusHeadersAndBody();
    void getWithQueryEncodesItems();
    void postFileSendsOneFormPart();
    void postJsonAndDelete();
    void stalledPeerEndsWithAnError();
    void badAddressIssuesNothing();
};

void TestHttpTransport::makeUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    // An empty third column means that MakeUrl must give an invalid URL.
    QTest::newRow("plain path") << "192.168.0.20"
                                << "status"
                                << "http://192.168.0.20/status";
    QTest::newRow("whole url") << "192.168.0.20"
                               << "http://192.168.0.20/files/a.gc"
                               << "http://192.168.0.20/files/a.gc";
    QTest::newRow("with port") << "192.168.0.20:8080"
                               << "status"
                               << "http://192.168.0.20:8080/status";
    // Both marks are percent-encoded, otherwise the path would end at the question mark and the
    // rest would become a query and a fragment. The equals sign may stay as it is.
    QTest::newRow("query marks stay in the path") << "192.168.0.20"
                                                  << "a?b=1#c"
                                                  << "http://192.168.0.20/a%3Fb=1%23c";
    QTest::newRow("longer host is not ours") << "192.168.0.20"
                                             << "http://192.168.0.200/x"
                                             << "";
    // Everything before the @ is a user name here, and the host is "evil".
    QTest::newRow("user info is not ours") << "192.168.0.20"
                                           << "http://192.168.0.20@evil/x"
                                           << "";
    // The same trick inside the address itself: the real host would be the part after the @.
    QTest::newRow("address with user info") << "1.2.3.4@host/x"
                                            << "status"
                                            << "";
    QTest::newRow("no address") << ""
                                << "status"
                                << "";
}

void TestHttpTransport::makeUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(QString, url);
    Connection_HTTP_Sync http;
    http.SetAddress(address);
    const QUrl made = http.MakeUrl(path);
    if (url.isEmpty())
        QVERIFY2(!made.isValid(), qPrintable(made.toString()));
    else
        QCOMPARE(made.toString(QUrl::FullyEncoded), url);
}

// This link has no byte stream, so opening fails, writing takes 0 bytes and reading reports
// nothing. The address is still parsed into the host field.
void TestHttpTransport::byteOperationsDoNothing()
{
    Connection_HTTP_Sync http;
    http.SetAddress(QStringLiteral("192.168.0.20"));
    QCOMPARE(http.GetType(), 7);
    QVERIFY(!http.IsOpen());
    QVERIFY(!http.OpenAndWait(1000));
    http.Open();
    QVERIFY(!http.IsOpen());
    QCOMPARE(http.Write("x", 1), 0);
    // The preset text shows that a failed read leaves the caller's array as it was.
    QByteArray data("kept");
    QVERIFY(!http.Read(data));
    QVERIFY(!http.ReadLine(data));
    QCOMPARE(data, QByteArray("kept"));
    QCOMPARE(http.host, QHostAddress(QStringLiteral("192.168.0.20")));
}

void TestHttpTransport::getReturnsStatusHeadersAndBody()
{
    FakeHttpMachine machine;
    QVERIFY(machine.Port() != 0);
    Connection_HTTP_Sync http;
    http.SetAddress(QStringLiteral("127.0.0.1:%1").arg(machine.Port()));
    const HttpResult result = http.Get(QStringLiteral("status"));
    QVERIFY2(result.Succeeded(), qPrintable(result.errorText));
    QCOMPARE(result.status, 200);
    QCOMPARE(result.body, QByteArray("hello"));
    bool found = false;
    // The list may hold other headers as well, so the pair is searched for; name and value must
    // match exactly, including case.
    for (const auto& header : result.headers)
        found = found || (header.first == "X-Machine" && header.second == "fake");
    QVERIFY(found);
    QCOMPARE(machine.Requests().size(), qsizetype(1));
    QCOMPARE(RequestLine(machine.Requests()[0]), QByteArray("GET /status HTTP/1.1"));

    // The first result is a value: a later request leaves it alone.
    const HttpResult second = http.Get(QStringLiteral("files"));
    QVERIFY(second.Succeeded());
    QCOMPARE(result.body, QByteArray("hello"));
    QCOMPARE(RequestLine(machine.Requests()[1]), QByteArray("GET /files HTTP/1.1"));
}

void TestHttpTransport::getWithQueryEncodesItems()
{
    FakeHttpMachine machine;
    Connection_HTTP_Sync http;
    http.SetAddress(QStringLiteral("127.0.0.1:%1").arg(machine.Port()));
    // The items are given with y first but go out with x first, so the query follows key order and
    // not the order in the call.
    QVERIFY(http.GetWithQuery(QStringLiteral("move"), {{"y", "5"}, {"x", "10"}}).Succeeded());
    // The value holds the characters that have a meaning in a query. Each is encoded, so "a&b=c+d
    // e%" stays one item, and the space becomes %20 and not a plus sign.
    QVERIFY(http.GetWithQuery(QStringLiteral("text"), {{"v", "a&b=c+d e%"}}).Succeeded());
    const QList<QByteArray> requests = machine.Requests();
    QCOMPARE(requests.size(), qsizetype(2));
    QCOMPARE(RequestLine(requests[0]), QByteArray("GET /move?x=10&y=5 HTTP/1.1"));
    QCOMPARE(RequestLine(requests[1]), QByteArray("GET /text?v=a%26b%3Dc%2Bd%20e%25 HTTP/1.1"));
}

void TestHttpTransport::postFileSendsOneFormPart()
{
    FakeHttpMachine machine;
    Connection_HTTP_Sync http;
    http.SetAddress(QStringLiteral("127.0.0.1:%1").arg(machine.Port()));
    const QByteArray job("G0 X1\nG1 Y2\n");
    // A name that tries to end the header and start another one.
    const HttpResult result =
        http.PostFile(QStringLiteral("upload"), QStringLiteral("job \"1\"\\\r\nX-Evil: 1.gc"), job);
    QVERIFY2(result.Succeeded(), qPrintable(result.errorText));
    const QByteArray request = machine.Requests().value(0);
    QCOMPARE(RequestLine(request), QByteArray("POST /upload HTTP/1.1"));
    const QByteArray type = Header(request, "Content-Type");
    QVERIFY2(type.startsWith("multipart/form-data; boundary="), type.constData());
    // The header may carry the boundary in quotes, which are not part of it. The 9 is the length
    // of "boundary=", and in the body each boundary line starts with two extra dashes.
    const QByteArray boundary = "--" + type.mid(type.indexOf("boundary=") + 9).replace("\"", "");
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    QCOMPARE(body.count(boundary), qsizetype(2)); // one part, then the closing line
    // The 2 skips the line end after the first boundary, so the part's own headers start here.
    const qsizetype partStart = body.indexOf(boundary) + boundary.size() + 2;
    const qsizetype partBody = body.indexOf("\r\n\r\n", partStart);
    const QByteArray partHead = body.mid(partStart, partBody - partStart);
    // Quotes and backslashes in the name get a backslash in front and the line break is removed.
    // The text after the break therefore stays inside the quoted file name and does not become a
    // header line.
    QCOMPARE(Header(partHead, "Content-Disposition"),
             QByteArray("form-data; name=\"data\"; filename=\"job \\\"1\\\"\\\\X-Evil: 1.gc\""));
    QCOMPARE(Header(partHead, "Content-Type"), QByteArray("text/plain"));
    QVERIFY(!partHead.contains("\nX-Evil"));
    // Only job.size() bytes are compared, because the closing boundary follows the file content.
    QCOMPARE(body.mid(partBody + 4, job.size()), job);
}

void TestHttpTransport::postJsonAndDelete()
{
    FakeHttpMachine machine;
    Connection_HTTP_Sync http;
    http.SetAddress(QStringLiteral("127.0.0.1:%1").arg(machine.Port()));
    const QJsonObject command = ParseJsonObject(R"({"cmd": "frame", "speed": 3000})");
    QVERIFY(http.PostJson(QStringLiteral("cmd"), command).Succeeded());
    QVERIFY(http.Delete(QStringLiteral("files/a.gc")).Succeeded());
    const QList<QByteArray> requests = machine.Requests();
    QCOMPARE(requests.size(), qsizetype(2));
    QCOMPARE(RequestLine(requests[0]), QByteArray("POST /cmd HTTP/1.1"));
    QCOMPARE(Header(requests[0], "Content-Type"), QByteArray("application/json"));
    const QByteArray json = requests[0].mid(requests[0].indexOf("\r\n\r\n") + 4);
    // Parsed objects are compared and not the text, since spacing and key order in JSON carry no
    // meaning.
    QCOMPARE(QJsonDocument::fromJson(json).object(), command);
    QCOMPARE(RequestLine(requests[1]), QByteArray("DELETE /files/a.gc HTTP/1.1"));
}

void TestHttpTransport::stalledPeerEndsWithAnError()
{
    // With true the machine takes the request but gives no answer, so the call has to end by its
    // own time limit.
    FakeHttpMachine machine(true);
    Connection_HTTP_Sync http;
    http.SetAddress(QStringLiteral("127.0.0.1:%1").arg(machine.Port()));
    QElapsedTimer timer;
    timer.start();
    const HttpResult result = http.Get(QStringLiteral("status"));
    const qint64 elapsed = timer.elapsed();
    QVERIFY(!result.Succeeded());
    QVERIFY(result.error != QNetworkReply::NoError);
    // No status line came back, so there is no code to report.
    QCOMPARE(result.status, 0);
    // The lower bound shows that the call really waited and did not fail at once; the upper bound
    // shows that the wait is limited.
    QVERIFY2(elapsed >= 900 && elapsed < 3000, qPrintable(QString::number(elapsed)));
    // The request is not sent again after the timeout.
    QCOMPARE(machine.Requests().size(), qsizetype(1));
}

void TestHttpTransport::badAddressIssuesNothing()
{
    Connection_HTTP_Sync http;
    http.SetAddress(QStringLiteral("1.2.3.4@127.0.0.1/x"));
    QElapsedTimer timer;
    timer.start();
    const HttpResult result = http.Get(QStringLiteral("status"));
    // Tells a request that was never issued apart from one that ran and failed.
    QVERIFY(!result.finished);
    QVERIFY(!result.Succeeded());
    QVERIFY(timer.elapsed() < 500);
}

QTEST_GUILESS_MAIN(TestHttpTransport)
#include "tst_httptransport.moc"
