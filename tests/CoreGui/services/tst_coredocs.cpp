// The documentation index: keys to pages, the home page for unknown keys
// and a missing index, only web addresses handed to the browser, and
// "docs.json" replaced only by a downloaded JSON object (python3's
// http.server on the loopback interface serves the index). The browser is
// a URL handler that records what it was asked to open.

#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/services/ServiceAddresses.h"

#include "support/LoopbackHttpServer.h"

#include <QDesktopServices>
#include <QtTest>

namespace
{
class UrlRecorder : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }

public:
    QStringList opened;
};

// Global because a Qt message handler is a plain function and carries no object. init() empties
// the list, so the counts in a test cover that test or data row alone.
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

// Messages are passed on after being recorded, so they still show up in the test log.
void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_lines.append(text);
    // Null until qInstallMessageHandler() has returned the handler it replaced.
    if (g_previous)
        g_previous(type, context, text);
}

// Compares the start alone, because the text after it varies with the key, the address or the
// error.
int LinesStartingWith(const QString& start)
{
    int n = 0;
    for (const QString& line : std::as_const(g_lines))
        if (line.startsWith(start))
            ++n;
    return n;
}

// A file that can't be opened reads as empty bytes, so comparing with a non-empty index fails for
// a missing file as it does for a wrong one.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The QFile closes as it goes out of scope, so the bytes are on file before the caller goes on to
// load them.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// One entry for each way a value can be treated: a web address, plain values of other JSON types,
// an object, and addresses whose scheme is not http or https. keys_data() says what each must
// open.
const QByteArray kIndex = "{\"Trace\": \"http://docs.test/trace\", \"Num\": 12, \"Flag\": true, "
                          "\"Obj\": {\"a\": 1}, \"File\": \"file:///usr/bin/xterm\", "
                          "\"Upper\": \"HTTPS://docs.test/upper\", \"Ftp\": \"ftp://docs.test/f\", "
                          "\"Script\": \"javascript:alert(1)\"}";
// Its "Trace" differs from the one in kIndex, so the address that gets opened tells which of the
// two indexes is in use.
const QByteArray kNewIndex = "{\"Trace\": \"http://docs.test/new\"}";
// Ends inside a string value and so can't parse as JSON. It is served with status 200, which
// leaves the content as the one sign that something is wrong.
const QByteArray kCutIndex = "{\"Trace\": \"http://docs.te";

using Route = LoopbackHttpServer::Route;
Route Body(const QByteArray& body, int status = 200)
{
    Route r;
    r.status = status;
    r.body = body;
    return r;
}
} // namespace

// The tests share one settings folder, one server and one recorder. init() resets the addresses,
// the recorded openings and the log lines, while MakeDocs() resets docs.json. The server's request
// list keeps growing from test to test.
class TestCoreDocs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;
    UrlRecorder m_browser;
    LoopbackHttpServer m_server;
    const QString m_home = QStringLiteral("http://home.test/docs/");

    QString IndexFile() const { return m_settings.filePath(QStringLiteral("docs.json")); }

    // A fresh index object over the test server, with `index` as docs.json
    // (none when empty).
    std::unique_ptr<Core_Docs> MakeDocs(const QByteArray& index)
    {
        // The folder is shared, so the file of the preceding test would be loaded here if it
        // stayed. The result is ignored because there may be nothing to remove.
        QFile::remove(IndexFile());
        if (!index.isEmpty() && !WriteFile(IndexFile(), index))
            return nullptr;
        auto docs = std::make_unique<Core_Docs>();
        docs->LoadIndex();
        return docs;
    }

    // Runs a download of the index and waits for its end.
    bool Download(Core_Docs& docs)
    {
        // Earlier tests have left their requests in the list, so the wait is for one more than
        // there are now: with 3 in the list it waits for the 4th.
        const qsizetype before = m_server.Requests().size();
        docs.Update();
        // An arrived request doesn't mean a handled reply, hence the second wait for a log line or
        // the file. When MakeDocs() has already written docs.json that condition holds at once, so
        // callers check the outcome with the QTRY_ macros, which keep trying.
        return m_server.WaitForRequests(int(before) + 1, 30000) &&
               QTest::qWaitFor([&] { return !g_lines.isEmpty() || QFile::exists(IndexFile()); }, 1000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        SetSettingsFolder(m_settings.path());
        // Just these two schemes go to the recorder. Any other scheme handed to QDesktopServices
        // would go to the platform and leave no trace in m_browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_browser, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_browser, "open");
        g_previous = qInstallMessageHandler(Capture);

        const AppVersion own = AppVersion::Current();
        // Built from the version of the running program, as the routes must match what Update()
        // asks for. Version 2.1.x gives "/AppDocs/Kerfwerks/v2.1.json".
        const QString path = QStringLiteral("/AppDocs/Kerfwerks/v%1.%2.json").arg(own.major).arg(own.minor);
        QString error;
        // The same path is served under five prefixes, one for each kind of reply. A test picks
        // its reply by putting the prefix into docsIndexBase.
        QVERIFY2(m_server.Start({{QStringLiteral("/good") + path, Body(kNewIndex)},
                                 {QStringLiteral("/missing") + path, Body("gone", 404)},
                                 {QStringLiteral("/portal") + path, Body("<html>Sign in to the network</html>")},
                                 {QStringLiteral("/array") + path, Body("[1, 2]")},
                                 {QStringLiteral("/cut") + path, Body(kCutIndex)}},
                                QString(), error),
                 qPrintable(error));
    }

    // Capture and m_browser must not be called once the test object is gone, so both registrations
    // are undone here.
    void cleanupTestCase()
    {
        qInstallMessageHandler(g_previous);
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }

    // QtTest runs this before every test function and every data row. Starting from Defaults()
    // drops whatever addresses the previous test has set.
    void init()
    {
        ServiceAddresses a = ServiceAddresses::Defaults();
        a.docsHome = m_home;
        a.docsIndexBase = m_server.Base() + QStringLiteral("/good");
        SetServiceAddresses(a);
        m_browser.opened.clear();
        g_lines.clear();
    }

    void withoutIndexEveryKeyOpensHome()
    {
        auto docs = MakeDocs(QByteArray());
        QVERIFY(!docs->IsLoaded());
        for (const char* key : {"CutSettings", "DeviceSettings", "Home", "Tutorials", "OfflineDocs"})
            QVERIFY(docs->GetUrl(QString::fromLatin1(key)));
        // Falling back to the home page counts as success: five keys, five openings of the same
        // address.
        QCOMPARE(m_browser.opened, QStringList(5, m_home));
        // With no index there is nothing to look a key up in, so no line is logged. With an index
        // loaded, an unknown key does log one, as the "missing key" row shows.
        QCOMPARE(LinesStartingWith(QStringLiteral("Docs key not found: ")), 0);
    }

    // The home page is reached for two reasons that the log tells apart: a key that is not listed,
    // and a listed address whose scheme is refused. The two counts make sure the right one was
    // given.
    void keys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("notFoundLines");
        QTest::addColumn<int>("refusedLines");
        QTest::newRow("listed") << "Trace" << "http://docs.test/trace" << 0 << 0;
        QTest::newRow("missing key") << "Missing" << "http://home.test/docs/" << 1 << 0;
        QTest::newRow("case matters") << "trace" << "http://home.test/docs/" << 1 << 0;
        // Text without a scheme is a page of the documentation site.
        QTest::newRow("number") << "Num" << "http://home.test/docs/12" << 0 << 0;
        QTest::newRow("bool") << "Flag" << "http://home.test/docs/true" << 0 << 0;
        // An object has no text form, so what remains is the home address with nothing added. The
        // key was found and no address was refused, so neither line appears.
        QTest::newRow("object is empty text") << "Obj" << "http://home.test/docs/" << 0 << 0;
        QTest::newRow("upper-case scheme") << "Upper" << "https://docs.test/upper" << 0 << 0;
        QTest::newRow("file") << "File" << "http://home.test/docs/" << 0 << 1;
        QTest::newRow("ftp") << "Ftp" << "http://home.test/docs/" << 0 << 1;
        QTest::newRow("script") << "Script" << "http://home.test/docs/" << 0 << 1;
    }
    void keys()
    {
        QFETCH(QString, key);
        QFETCH(QString, opened);
        QFETCH(int, notFoundLines);
        QFETCH(int, refusedLines);
        auto docs = MakeDocs(kIndex);
        QVERIFY(docs->IsLoaded());
        QVERIFY(docs->GetUrl(key));
        QCOMPARE(m_browser.opened, QStringList{opened});
        // The key is part of the expected start, so the line has to name the key that was asked
        // for.
        QCOMPARE(LinesStartingWith(QStringLiteral("Docs key not found: ") + key), notFoundLines);
        QCOMPARE(LinesStartingWith(QStringLiteral("Docs address not opened: ")), refusedLines);
    }

    // A broken file is reported once while loading and then treated like no file at all: keys open
    // the home page without a "not found" line.
    void unparsableIndexIsNotLoaded()
    {
        auto docs = MakeDocs("{not json");
        QVERIFY(!docs->IsLoaded());
        QCOMPARE(LinesStartingWith(QStringLiteral("Docs file parse error:")), 1);
        QVERIFY(docs->GetUrl(QStringLiteral("Trace")));
        QCOMPARE(m_browser.opened, QStringList{m_home});
        QCOMPARE(LinesStartingWith(QStringLiteral("Docs key not found: ")), 0);
    }

    // "B" stands for the base address. Major and minor number go into the file name, the patch
    // number and the suffix are dropped: "2.0.99-Beta-7" and "2.0.0" share v2.0.json. The row with
    // 12.34 covers numbers of two digits.
    void indexAddress_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("address");
        QTest::newRow("2.0.0") << "2.0.0" << "B/AppDocs/Kerfwerks/v2.0.json";
        QTest::newRow("2.0.03") << "2.0.03" << "B/AppDocs/Kerfwerks/v2.0.json";
        QTest::newRow("2.0.99 beta") << "2.0.99-Beta-7" << "B/AppDocs/Kerfwerks/v2.0.json";
        QTest::newRow("2.1.0") << "2.1.0" << "B/AppDocs/Kerfwerks/v2.1.json";
        QTest::newRow("12.34.5") << "12.34.5" << "B/AppDocs/Kerfwerks/v12.34.json";
    }
    void indexAddress()
    {
        QFETCH(QString, version);
        QFETCH(QString, address);
        QCOMPARE(Core_Docs::IndexAddressFor(QStringLiteral("B"), AppVersion(version)), address);
    }

    void goodDownloadReplacesTheIndex()
    {
        auto docs = MakeDocs(kIndex);
        QVERIFY(Download(*docs));
        // Download() can return before the new file is written, since the old docs.json already
        // satisfies its second wait. This keeps trying until the bytes match.
        QTRY_COMPARE(ReadFile(IndexFile()), kNewIndex);
        QVERIFY(docs->IsLoaded());
        // The same object now answers from the new index, without a LoadIndex() call by the test.
        QVERIFY(docs->GetUrl(QStringLiteral("Trace")));
        QCOMPARE(m_browser.opened, QStringList{QStringLiteral("http://docs.test/new")});
        // This version's address was asked for.
        const AppVersion own = AppVersion::Current();
        QCOMPARE(m_server.Requests().last(),
                 QStringLiteral("/good/AppDocs/Kerfwerks/v%1.%2.json").arg(own.major).arg(own.minor));
        // A second update connects once: one more request, the file written again.
        QVERIFY(QFile::remove(IndexFile()));
        QVERIFY(Download(*docs));
        QTRY_VERIFY(QFile::exists(IndexFile()));
    }

    // Downloads that must leave a good index byte for byte.
    void badDownloadKeepsTheIndex_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("line");
        QTest::newRow("404") << "/missing" << "Docs download error: ";
        QTest::newRow("portal page") << "/portal" << "Docs download is not a JSON object:";
        QTest::newRow("array") << "/array" << "Docs download is not a JSON object:";
        QTest::newRow("cut transfer") << "/cut" << "Docs download is not a JSON object:";
    }
    void badDownloadKeepsTheIndex()
    {
        QFETCH(QString, base);
        QFETCH(QString, line);
        // Changes the index base alone and keeps the home page from init(), which also undoes this
        // before the next row.
        ServiceAddresses a = GetServiceAddresses();
        a.docsIndexBase = m_server.Base() + base;
        SetServiceAddresses(a);
        auto docs = MakeDocs(kIndex);
        QVERIFY(Download(*docs));
        // Waiting for the log line first makes sure the reply was handled. Comparing the file
        // earlier would pass merely because nothing had happened yet.
        QTRY_COMPARE(LinesStartingWith(line), 1);
        QCOMPARE(ReadFile(IndexFile()), kIndex);
        QVERIFY(docs->IsLoaded());
        // The index in memory must survive as well as the file, so the key still opens the old
        // address.
        QVERIFY(docs->GetUrl(QStringLiteral("Trace")));
        QCOMPARE(m_browser.opened, QStringList{QStringLiteral("http://docs.test/trace")});
    }

    // The home page is the last resort, and it has to pass the same scheme check. With "file:" as
    // its scheme nothing is left to open, and GetUrl() reports that with false.
    void homeThatIsNoWebAddressOpensNothing()
    {
        ServiceAddresses a = GetServiceAddresses();
        a.docsHome = QStringLiteral("file:///usr/bin/xterm");
        SetServiceAddresses(a);
        auto docs = MakeDocs(QByteArray());
        QVERIFY(!docs->GetUrl(QStringLiteral("Trace")));
        QVERIFY(m_browser.opened.isEmpty());
    }
};

QTEST_MAIN(TestCoreDocs)
#include "tst_coredocs.moc"
