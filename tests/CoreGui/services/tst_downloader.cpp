// The downloader against python3's http.server on the loopback interface,
// plain and over TLS with a self-signed certificate (which it must refuse):
// link pages, error pages, the hop and size limits, repeated downloads, and
// curl fetching the same bytes.

#include "CoreGui/services/Core_Downloader.h"

#include "support/LoopbackHttpServer.h"

#include <QSignalSpy>
#include <QtTest>

namespace
{
using Route = LoopbackHttpServer::Route;

// Sent as text/html whatever the body holds; "/b" serves control characters this way.
Route Page(const QByteArray& body, int status = 200)
{
    Route r;
    r.status = status;
    r.body = body;
    r.type = "text/html";
    return r;
}

// The server makes up the body from the count, so pages of several MiB need no literal here.
// sizeLimit() expects it to consist of the letter x.
Route Bytes(qint64 count)
{
    Route r;
    r.repeat = count;
    return r;
}

constexpr qint64 kMiB = 1024 * 1024;
} // namespace

// One server serves nearly all tests, and its request list is not cleared between them. Tests that
// check requests note the size first and look at what came after it.
class TestDownloader : public QObject
{
    Q_OBJECT

    LoopbackHttpServer m_server;
    QTemporaryDir m_certs;

    // Downloads `path` and waits for the end; the number of complete()
    // signals, counted a while after the first.
    int Fetch(Core_Downloader& d, const QString& url)
    {
        // QSignalSpy::wait() sees signals that come after it has started, so complete() has to
        // arrive through the event loop and not from inside Download().
        QSignalSpy complete(&d, &Core_Downloader::complete);
        d.Download(url);
        // 0 therefore means that no end was reported within 30 seconds.
        if (!complete.wait(30000))
            return 0;
        QTest::qWait(150); // a second complete() would come by now
        return int(complete.count());
    }

private slots:
    void initTestCase()
    {
        // {PORT} is filled in by the server, because its port isn't known before it has started.
        QMap<QString, Route> routes{
            {QStringLiteral("/a"), Page("<html><A HREF=\"http://127.0.0.1:{PORT}/b\">go</A></html>")},
            {QStringLiteral("/b"), Page("bee bytes \x01\x02 end")},
            {QStringLiteral("/c"), Page("second page")},
            {QStringLiteral("/open"), Page("<A HREF=\"http://127.0.0.1:{PORT}/b")},
            {QStringLiteral("/file"), Page("<A HREF=\"file:///etc/passwd\">x</A>")},
            {QStringLiteral("/data"), Page("<A HREF=\"data:text/plain,hello\">x</A>")},
            {QStringLiteral("/qrc"), Page("<A HREF=\"qrc:/res/EULA.html\">x</A>")},
            {QStringLiteral("/relative"), Page("<A HREF=\"/b\">x</A>")},
            {QStringLiteral("/lower"), Page("<a href=\"http://127.0.0.1:{PORT}/b\">x</a>")},
            {QStringLiteral("/missing"), Page("<html>gone <A HREF=\"http://127.0.0.1:{PORT}/b\">x</A></html>", 404)},
            {QStringLiteral("/loop"), Page("<A HREF=\"http://127.0.0.1:{PORT}/loop\">again</A>")},
            {QStringLiteral("/eight"), Bytes(8 * kMiB)},
            {QStringLiteral("/eightplus"), Bytes(8 * kMiB + 1)},
            {QStringLiteral("/nine"), Bytes(9 * kMiB)},
        };
        QString error;
        QVERIFY2(m_server.Start(routes, QString(), error), qPrintable(error));
    }

    // The link is followed and the buffer ends up with the bytes of the target alone, none of the
    // page that led there. The control characters in the body must come through unchanged.
    void linkPageDeliversItsTarget()
    {
        Core_Downloader d;
        const qsizetype before = m_server.Requests().size();
        QCOMPARE(Fetch(d, m_server.Base() + QStringLiteral("/a")), 1);
        QVERIFY2(d.Success(), qPrintable(d.ErrorText()));
        QVERIFY(d.ErrorText().isEmpty());
        QCOMPARE(d.Buffer(), QByteArray("bee bytes \x01\x02 end"));
        QCOMPARE(m_server.Requests().mid(before), QStringList({QStringLiteral("/a"), QStringLiteral("/b")}));
    }

    // Pages whose anchor is not followed: delivered as they are.
    void anchorsNotFollowed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("no closing quote") << "/open" << QByteArray("<A HREF=\"http://127.0.0.1:{PORT}/b");
        QTest::newRow("file") << "/file" << QByteArray("<A HREF=\"file:///etc/passwd\">x</A>");
        QTest::newRow("data") << "/data" << QByteArray("<A HREF=\"data:text/plain,hello\">x</A>");
        QTest::newRow("qrc") << "/qrc" << QByteArray("<A HREF=\"qrc:/res/EULA.html\">x</A>");
        QTest::newRow("relative") << "/relative" << QByteArray("<A HREF=\"/b\">x</A>");
        QTest::newRow("lower case tag") << "/lower" << QByteArray("<a href=\"http://127.0.0.1:{PORT}/b\">x</a>");
    }
    void anchorsNotFollowed()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, page);
        // The server has replaced {PORT} in what it sent, so the expected page needs the same
        // replacement.
        page.replace("{PORT}", QByteArray::number(m_server.Port()));
        Core_Downloader d;
        const qsizetype before = m_server.Requests().size();
        QCOMPARE(Fetch(d, m_server.Base() + path), 1);
        QVERIFY2(d.Success(), qPrintable(d.ErrorText()));
        QCOMPARE(d.Buffer(), page);
        // A single request shows that the target was not fetched, which matters for "/relative"
        // and "/lower", whose target does exist on this server.
        QCOMPARE(m_server.Requests().mid(before), QStringList{path});
    }

    // Repeated: the end of a failed reply is reported every time, however
    // its error and finish signals and its deletion interleave.
    void errorPageIsKeptAndNotFollowed()
    {
        // One object for all ten rounds, so anything a failed download left behind would disturb
        // the next round.
        Core_Downloader d;
        for (int round = 0; round < 10; ++round)
        {
            const qsizetype before = m_server.Requests().size();
            QCOMPARE(Fetch(d, m_server.Base() + QStringLiteral("/missing")), 1);
            QVERIFY(!d.Success());
            QVERIFY(!d.ErrorText().isEmpty());
            // The body of an error page is kept for the caller although the download failed, but
            // its link is not followed, as the single request shows.
            QVERIFY2(d.Buffer().startsWith("<html>gone <A HREF="), d.Buffer().constData());
            QCOMPARE(m_server.Requests().mid(before), QStringList{QStringLiteral("/missing")});
        }
    }

    void selfSignedServerIsRefused()
    {
        QVERIFY(m_certs.isValid());
        QString error;
        QVERIFY2(LoopbackHttpServer::MakeCertificate(m_certs.path(), error), qPrintable(error));
        // A server of its own, because TLS is chosen for a whole server by the certificate folder
        // given to Start().
        LoopbackHttpServer tls;
        QVERIFY2(tls.Start({{QStringLiteral("/b"), Page("secret")}}, m_certs.path(), error), qPrintable(error));
        Core_Downloader d;
        QCOMPARE(Fetch(d, tls.Base() + QStringLiteral("/b")), 1);
        QVERIFY(!d.Success());
        QVERIFY(!d.ErrorText().isEmpty());
        QVERIFY(d.Buffer().isEmpty());
        // The connection is given up during the TLS handshake, before any request is sent, so the
        // server has none to list.
        QVERIFY(tls.Requests().isEmpty());
    }

    // Reaching the limit is a failure and does not deliver the last page as a result.
    void selfLinkStopsAfterFiveHops()
    {
        Core_Downloader d;
        const qsizetype before = m_server.Requests().size();
        QCOMPARE(Fetch(d, m_server.Base() + QStringLiteral("/loop")), 1);
        QVERIFY(!d.Success());
        QVERIFY(!d.ErrorText().isEmpty());
        // The page itself and five links.
        QCOMPARE(m_server.Requests().mid(before), QStringList(6, QStringLiteral("/loop")));
    }

    // The limit itself is still allowed: 8 MiB is 8388608 bytes and succeeds, 8388609 bytes fail.
    void sizeLimit_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("success");
        QTest::newRow("8 MiB") << "/eight" << true;
        QTest::newRow("8 MiB + 1") << "/eightplus" << false;
        QTest::newRow("9 MiB") << "/nine" << false;
    }
    void sizeLimit()
    {
        QFETCH(QString, path);
        QFETCH(bool, success);
        Core_Downloader d;
        QCOMPARE(Fetch(d, m_server.Base() + path), 1);
        QCOMPARE(d.Success(), success);
        // Holds for the failing rows too: whatever part is kept after an oversized reply, it stays
        // within the limit.
        QVERIFY(d.Buffer().size() <= 8 * kMiB);
        if (success)
            QCOMPARE(d.Buffer(), QByteArray(8 * kMiB, 'x'));
        else
            QVERIFY(!d.ErrorText().isEmpty());
    }

    // The object is used four times in a row: a followed link, a plain page, a failure and another
    // plain page. Nothing of an earlier result may remain in the buffer or the error text.
    void twoDownloadsInARow()
    {
        Core_Downloader d;
        QCOMPARE(Fetch(d, m_server.Base() + QStringLiteral("/a")), 1);
        QCOMPARE(d.Buffer(), QByteArray("bee bytes \x01\x02 end"));
        QCOMPARE(Fetch(d, m_server.Base() + QStringLiteral("/c")), 1);
        QVERIFY(d.Success());
        QCOMPARE(d.Buffer(), QByteArray("second page"));
        // After a failure the next download starts clean.
        QCOMPARE(Fetch(d, m_server.Base() + QStringLiteral("/nowhere")), 1);
        QVERIFY(!d.Success());
        QCOMPARE(Fetch(d, m_server.Base() + QStringLiteral("/c")), 1);
        QVERIFY(d.Success());
        QVERIFY(d.ErrorText().isEmpty());
    }

    void refusedConnectionFails()
    {
        // A port nothing listens on: the server's, once it is gone.
        LoopbackHttpServer gone;
        QString error;
        QVERIFY2(gone.Start({}, QString(), error), qPrintable(error));
        // Taken while the server is running, as its address depends on the port it was given.
        const QString url = gone.Base() + QStringLiteral("/b");
        gone.Stop();
        Core_Downloader d;
        QCOMPARE(Fetch(d, url), 1);
        QVERIFY(!d.Success());
        QVERIFY(!d.ErrorText().isEmpty());
    }

    // The downloader reaches "/b" through the link on "/a", whereas curl asks for "/b" directly;
    // -L follows HTTP redirects, not links in a page.
    void curlFetchesTheSameBytes()
    {
        Core_Downloader d;
        QCOMPARE(Fetch(d, m_server.Base() + QStringLiteral("/a")), 1);
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-L"),
                                            m_server.Base() + QStringLiteral("/b")});
        // Also false when curl could not be started, so this test needs curl on the machine.
        QVERIFY(curl.waitForFinished(30000));
        QCOMPARE(curl.exitCode(), 0);
        QCOMPARE(d.Buffer(), curl.readAllStandardOutput());
    }
};

QTEST_MAIN(TestDownloader)
#include "tst_downloader.moc"
