// The update check against two python3 http.server instances over TLS on
// the loopback interface (the release-file server and the release server;
// their self-signed certificate, made by openssl, is trusted for this test):
// the outcomes of the version document, the change log fetched from the
// release host, what Yes hands to the browser (a URL handler records it),
// the automatic mode, and the daily rule.

#include "app/shell/CheckForUpdatesDialog.h"
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/services/ServiceAddresses.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FolderWatch.h"
#include "support/ImageBytes.h"
#include "support/LoopbackHttpServer.h"
#include "support/WidgetFakes.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

#include <memory>

namespace
{
// Takes the place of the browser. QDesktopServices calls the slot by its name as a string, so the
// slot needs Q_OBJECT and must go on being called "open".
class UrlRecorder : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }

public:
    // Filled over a whole test function and emptied by init() before each one.
    QStringList opened;
};

// Counts show events and lets them pass on. Unlike isVisible(), which tells just the present
// state, it also catches a window that appeared for a moment and was hidden again.
class ShowCounter : public QObject
{
public:
    int shows = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++shows;
        return false;
    }
};

using Route = LoopbackHttpServer::Route;

// The release time the dialogs are told the running version has. The cases use this very second
// and the one before it to pin the boundary.
constexpr qint64 kStamp = 1700000000;
// The text a new dialog starts with. Tests wait for it to change, and for documents that are
// ignored it has to stay.
const QString kChecking = QStringLiteral("Checking for updates...");

// The path depends on the build's channel, so it is derived from AppVersion and the tests hold for
// any channel.
QString VersionPath()
{
    return QStringLiteral("/Kerfwerks/cv_private/%1.json").arg(AppVersion::ChannelName());
}

// The arguments are pasted in as raw JSON, so callers write the quotes of a string themselves.
// That makes wrong types possible, such as the bare 9 for a version. An empty date leaves the key
// out altogether.
QByteArray Document(const QByteArray& ver, const QByteArray& file, const QByteArray& date)
{
    QByteArray win64 = "\"ver\": " + ver + ", \"file\": " + file;
    if (!date.isEmpty())
        win64 += ", \"date\": " + date;
    return "{\"win64\": {" + win64 + "}}";
}

// Widgets are looked up by object name, here and throughout the tests, so a widget renamed in the
// dialog has to be renamed here too.
QDialogButtonBox::StandardButtons Buttons(CheckForUpdatesDialog& dialog)
{
    return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->standardButtons();
}

QString Status(CheckForUpdatesDialog& dialog)
{
    return dialog.findChild<QLabel*>(QStringLiteral("lblStatus"))->text();
}

// One release of a change log: its heading and `items` list lines.
QByteArray Release(int minor, int items)
{
    // The heading, a blank line, the items and a closing blank line make items + 3 lines. The
    // expected texts below are worked out from that count.
    QByteArray text = "# Release 2." + QByteArray::number(minor) + "\n\n";
    for (int i = 0; i < items; ++i)
        text += "- Change " + QByteArray::number(i) + " of this release\n";
    return text + "\n";
}

// The 1,200 changes of one release that took Qt's Markdown layout seconds.
QByteArray LongChangeLog()
{
    return Release(4, 1200);
}

// One release whose one change is a line of 16,000 backslashes, which Qt
// took seconds to read.
QByteArray BackslashChangeLog()
{
    return "# Release 2.0.4\n\n" + QByteArray(16000, '\\') + '\n';
}

// 1,600 changes whose lines end in carriage returns alone, as Markdown
// allows.
QByteArray ReturnsChangeLog()
{
    return Release(4, 1600).replace('\n', '\r');
}

// The tail expected wherever a log was cut. Its leading blank line makes the link a paragraph of
// its own and not part of the last item shown.
QString FullLink(const QString& url)
{
    return QStringLiteral("\n\n[Full change log](%1)\n").arg(url);
}
} // namespace

// One release host runs for the whole class, while the release-file host is started anew for each
// document. The release host's request list therefore keeps growing, and tests note its length
// first and compare only what was added.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_certs;
    // Serves the change logs and the image; its routes are set once in initTestCase().
    LoopbackHttpServer m_releaseHost;
    // Replaced by ServeDocument(), so its request list starts empty and the first request seen
    // belongs to the check under test.
    std::unique_ptr<LoopbackHttpServer> m_fileHost;
    // Registered as the handler for web addresses in initTestCase() and taken out again in
    // cleanupTestCase(), before this member is destroyed.
    UrlRecorder m_urls;
    // Taken from the running build, so the "same version" cases do not depend on a number written
    // here.
    const QByteArray m_ownVersion = AppVersion::Current().text.toUtf8();

    // A release-file server that serves `document` as the version document.
    void ServeDocument(const QByteArray& document)
    {
        m_fileHost = std::make_unique<LoopbackHttpServer>();
        Route route;
        route.body = document;
        route.type = "application/json";
        QString error;
        // A failure here is recorded and returns from this helper, not from the test slot that
        // called it.
        QVERIFY2(m_fileHost->Start({{VersionPath(), route}}, m_certs.path(), error), qPrintable(error));
        // The addresses are set after the start because they include the server's port. A dialog
        // has to be run after this call to reach the right server.
        ServiceAddresses a = ServiceAddresses::Defaults();
        a.releaseFileHost = m_fileHost->HostPort();
        a.releaseHost = m_releaseHost.HostPort();
        SetServiceAddresses(a);
    }

    // Runs a check and waits until the version document was handled.
    void RunCheck(CheckForUpdatesDialog& dialog, bool automatic)
    {
        // Mode and release stamp are set before Run(), which starts the request.
        dialog.SetAutomatic(automatic);
        dialog.SetReleaseStamp(kStamp);
        dialog.Run();
        // This tells that the request reached the server, not what the dialog has made of the
        // answer. The callers therefore go on to wait for the status, the buttons or the finished
        // signal.
        QVERIFY(m_fileHost->WaitForRequests(1, 30000));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_certs.isValid());
        QString error;
        // Both servers read their certificate from this folder, so it has to be made before either
        // of them starts.
        QVERIFY2(LoopbackHttpServer::MakeCertificate(m_certs.path(), error), qPrintable(error));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(m_certs.filePath(QStringLiteral("cert.pem"))));
        // The default configuration holds for the whole process, and the dialog's own requests
        // pick it up. Without the added certificate the self-signed servers would be refused and
        // each check would end in a network error.
        QSslConfiguration::setDefaultConfiguration(tls);
        Route log;
        log.body = "# Release 2.0.4\n\n- Faster planning\n- [Notes](https://kerfwerks.test/notes)\n";
        Route longLog;
        longLog.body = LongChangeLog();
        Route returnsLog;
        returnsLog.body = ReturnsChangeLog();
        Route backslashLog;
        backslashLog.body = BackslashChangeLog();
        Route imageLog;
        // The three images differ in what should stop them: the first is on the release host over
        // HTTPS, the second on another host, and the third on the right host and port but over
        // plain HTTP. {PORT} stands for the port of the server that sends the text.
        imageLog.body = "# Release 2.0.4\n\n![logo](https://127.0.0.1:{PORT}/img/logo.png)\n"
                        "![far](https://elsewhere.test/img/logo.png)\n"
                        "![plain](http://127.0.0.1:{PORT}/img/logo.png)\n";
        Route logo;
        // The unusual size of 6 x 4 tells the real image apart from the 1 x 1 one that stands for
        // an image not fetched.
        logo.body = PngBytes(6, 4, Qt::red);
        logo.type = "image/png";
        QVERIFY2(m_releaseHost.Start({{QStringLiteral("/d/CHANGELOG"), log},
                                      {QStringLiteral("/long/CHANGELOG"), longLog},
                                      {QStringLiteral("/cr/CHANGELOG"), returnsLog},
                                      {QStringLiteral("/bs/CHANGELOG"), backslashLog},
                                      {QStringLiteral("/img/CHANGELOG"), imageLog},
                                      {QStringLiteral("/img/logo.png"), logo}},
                                     m_certs.path(), error),
                 qPrintable(error));
        // Both schemes are redirected, so that no test starts a real browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
    }
    void cleanupTestCase()
    {
        // The recorder is a member of this object; a handler left registered would point to it
        // after it is gone.
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    }
    void init() { m_urls.opened.clear(); }

    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("status"); // a trailing "*": the start of the status
        QTest::addColumn<int>("buttons");
        // The quotes are part of the value, as Document() inserts its arguments unchanged.
        const QByteArray own = '"' + m_ownVersion + '"';
        // An ftp address has no change log to fetch, so these cases get their status from the
        // version document alone.
        const QByteArray file = "\"ftp://127.0.0.1/k.exe\"";
        const QString ownText = QString::fromUtf8(m_ownVersion);
        const int yesNo = int(QDialogButtonBox::Yes | QDialogButtonBox::No);
        const int ok = int(QDialogButtonBox::Ok);
        const int cancel = int(QDialogButtonBox::Cancel);
        // With equal versions the date decides, and a date equal to the release stamp already
        // counts as an update.
        QTest::newRow("same version dated at the release")
            << Document(own, file, QByteArray::number(kStamp))
            << QStringLiteral("A critical patch update for your version (%1) is available\nWould you like to "
                              "download it?")
                   .arg(ownText)
            << yesNo;
        QTest::newRow("same version a second earlier")
            << Document(own, file, QByteArray::number(kStamp - 1))
            << QStringLiteral("Your version is up to date. (%1)").arg(ownText) << ok;
        // A higher version is enough by itself: the document carries no date here and the offer
        // still comes.
        QTest::newRow("higher patch without date")
            << Document("\"2.0.4\"", file, QByteArray())
            << QStringLiteral("A newer version (2.0.4) is available - would you like to download it?") << yesNo;
        // Read as a number, 1999999999 would lie after the release stamp and bring up the patch
        // offer. Only a JSON number counts as a date.
        QTest::newRow("date as a string counts as 0")
            << Document(own, file, "\"1999999999\"") << QStringLiteral("Your version is up to date. (%1)").arg(ownText)
            << ok;
        // The date is far past the release stamp, but it matters only between equal versions, so
        // an older version is not offered.
        QTest::newRow("lower version, any date")
            << Document("\"2.0.2\"", file, "4000000000") << QStringLiteral("Your version is up to date. (%1)").arg(ownText)
            << ok;
        // Chopping the closing quote lets the suffix go inside the JSON string. A beta of the
        // running version is not an update, however late its date.
        QTest::newRow("beta of the same patch")
            << Document(own.chopped(1) + "-Beta\"", file, "4000000000")
            << QStringLiteral("Your version is up to date. (%1)").arg(ownText) << ok;
        QTest::newRow("not JSON") << QByteArray("<html>portal</html>")
                                  << QStringLiteral("Error parsing version data:\n\n*") << ok;
        // An entry for another system does not count, even with a much higher version. A document
        // that parses but lacks what is needed leaves the dialog as it started, with Cancel.
        QTest::newRow("no win64 entry") << QByteArray("{\"mac\": {\"ver\": \"9.0.0\", \"file\": \"x\"}}") << kChecking
                                        << cancel;
        // The bare 9 is a JSON number. It must not be read as version 9, which would be offered as
        // newer.
        QTest::newRow("ver not a string") << Document("9", file, QByteArray()) << kChecking << cancel;
        QTest::newRow("file missing") << QByteArray("{\"win64\": {\"ver\": \"9.0.0\"}}") << kChecking << cancel;
    }
    void outcomes()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, status);
        QFETCH(int, buttons);
        ServeDocument(document);
        CheckForUpdatesDialog dialog;
        QCOMPARE(Status(dialog), kChecking);
        QCOMPARE(int(Buttons(dialog)), int(QDialogButtonBox::Cancel));
        RunCheck(dialog, false);
        QVERIFY(dialog.isVisible());
        // A status that must not change gives nothing to wait for, so the test allows half a
        // second in which a wrong change could show.
        if (status == kChecking)
            QTest::qWait(500);
        else
            QTRY_VERIFY_WITH_TIMEOUT(Status(dialog) != kChecking, 30000);
        if (status.endsWith(QLatin1Char('*')))
        {
            QVERIFY2(Status(dialog).startsWith(status.chopped(1)), qPrintable(Status(dialog)));
            // The pattern's length includes the "*", so this asks for at least two characters of
            // the parser's own message after the fixed start.
            QVERIFY(Status(dialog).size() > status.size());
        }
        else
            QCOMPARE(Status(dialog), status);
        QCOMPARE(int(Buttons(dialog)), buttons);
        // One check makes exactly one request to the release-file host, without a retry or a
        // second document.
        QCOMPARE(m_fileHost->Requests(), QStringList{VersionPath()});
    }

    void changeLogComesFromTheReleaseHost()
    {
        // The download link names the release-file host, as {PORT} becomes the port of the server
        // that sends the document. The change log must come from the other server all the same.
        ServeDocument(Document("\"2.0.4\"", "\"https://127.0.0.1:{PORT}/d/k.exe\"", QByteArray()));
        const qsizetype before = m_releaseHost.Requests().size();
        // Has to exist before the click on Yes, whose message box it records.
        RecordingBoxes boxes;
        CheckForUpdatesDialog dialog;
        RunCheck(dialog, false);
        // The Yes button marks the finished offer. Waiting for it also covers the change log,
        // which is requested after the version document.
        QTRY_VERIFY_WITH_TIMEOUT(Buttons(dialog) & QDialogButtonBox::Yes, 30000);
        QCOMPARE(m_releaseHost.Requests().mid(before), QStringList{QStringLiteral("/d/CHANGELOG")});
        // The release-file host was asked for the version document and nothing else, although the
        // download link points to it.
        QCOMPARE(m_fileHost->Requests(), QStringList{VersionPath()});
        auto* log = dialog.findChild<QTextBrowser*>(QStringLiteral("txtChangeLog"));
        QVERIFY(log->isVisible());
        QVERIFY2(log->toPlainText().startsWith(QStringLiteral("Release 2.0.4")), qPrintable(log->toPlainText()));
        QVERIFY(log->width() >= 640 && log->height() >= 640);
        // The dialog has to be resized once the log is visible; otherwise it would keep the size
        // it had with the status line alone.
        QCOMPARE(dialog.size(), dialog.sizeHint());

        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Yes),
                          Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The browser gets the download address as the document gave it. The switch to the release
        // host applies to the change log only.
        QCOMPARE(m_urls.opened, QStringList{QStringLiteral("https://%1/d/k.exe").arg(m_fileHost->HostPort())});
        QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("Check version")});
        QCOMPARE(boxes.boxes.first().text,
                 QStringLiteral("The download will be handled by your browser. Please quit Kerfwerks and run the "
                                "installer when the download completes."));
    }

    // What the text widget is given of a change log stays within the
    // bounds Qt lays out quickly, whatever the download's size.
    void changeLogShown_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        const QString url = QStringLiteral("https://notes.test/d/CHANGELOG");
        const QByteArray shortLog = "# Release 2.0.4\n\n- Faster planning\n- Fewer boxes";
        // Text within all bounds comes back unchanged and gets no link, since nothing was left
        // out.
        QTest::newRow("short, whole") << shortLog << url << QString::fromUtf8(shortLog);
        // 13 lines a release: three fit in 50 lines, the fourth does not.
        QByteArray releases;
        for (int minor = 9; minor > 0; --minor)
            releases += Release(minor, 10);
        // Nine releases make 117 lines. Three take 39, and a fourth would bring them to 52, so the
        // cut falls between releases and no release is shown in part.
        QTest::newRow("newest releases")
            << releases << url
            << QString::fromUtf8(Release(9, 10) + Release(8, 10) + Release(7, 10)) + FullLink(url);
        // When the first release alone is too long it is cut within: heading, blank line and 48
        // changes make the 50 lines. Chopping the last byte drops the closing blank line that
        // Release() adds.
        QTest::newRow("one release too long") << LongChangeLog() << url
                                              << QString::fromUtf8(Release(4, 48).chopped(1)) + FullLink(url);
        // The title and its blank line use two of the 50 lines, which leaves room for the heading,
        // its blank line and 46 changes.
        QTest::newRow("title before the release")
            << "# Change log\n\n" + Release(4, 100) << url
            << QString::fromUtf8("# Change log\n\n" + Release(4, 46).chopped(1)) + FullLink(url);
        // 6,959 bytes a release, in paragraphs of one line: two fit in
        // 16,384 bytes.
        QByteArray wide;
        for (int minor = 3; minor > 0; --minor)
            wide += "# Release 2." + QByteArray::number(minor) + "\n\n" +
                    (QByteArray(990, 'w') + "\n\n").repeated(7);
        // Two releases are 13,918 bytes and three would be 20,877. All three together have just 48
        // lines, so it is the byte bound and not the line bound that cuts here.
        QTest::newRow("bytes bound") << wide << url << QString::fromUtf8(wide.left(2 * 6959)) + FullLink(url);
        // Lines of 1,000 bytes are whole; a longer one keeps its first
        // 1,000 bytes (whole characters) and an ellipsis.
        const QByteArray thousand = "# Release 2.0.4\n\n- " + QByteArray(998, 'k') + "\n";
        // "- " and 998 letters make exactly 1,000 bytes, so the line stays whole and no link is
        // added.
        QTest::newRow("line at the bound") << thousand << url << QString::fromUtf8(thousand);
        QTest::newRow("line of backslashes")
            << BackslashChangeLog() << url
            << QStringLiteral("# Release 2.0.4\n\n") + QString(1000, QLatin1Char('\\')) +
                   QStringLiteral("\u2026\n") + FullLink(url);
        // Each of these letters takes two bytes in UTF-8, and the single "x" in front shifts them
        // so that the 1,000-byte bound falls in the middle of one.
        const QString letters = QStringLiteral("x") + QString(10000, QChar(0xE9));
        // "x" and 499 letters are 999 bytes, and one more letter would make 1,001. The cut
        // therefore keeps 500 characters and leaves the last byte unused.
        QTest::newRow("line cut between characters")
            << letters.toUtf8() << url << letters.left(500) + QStringLiteral("\u2026") + FullLink(url);
        // A paragraph of more than 2,048 bytes ends what is shown: before
        // its entry, or within it when it is the first. List items and
        // paragraphs apart from each other are blocks of their own.
        const QByteArray marks = ("*a" + QByteArray(198, 'a') + "\n").repeated(20);
        // The 20 lines of 201 bytes form one paragraph of 4,020 bytes. It belongs to the second
        // release, so that release is dropped whole and the first one stays complete.
        QTest::newRow("long paragraph in a later entry") << Release(5, 3) + "# Release 2.4\n\n" + marks << url
                                                         << QString::fromUtf8(Release(5, 3)) + FullLink(url);
        // Here there is no earlier release to fall back on, so the paragraph itself is cut at a
        // line end: ten lines are 2,010 bytes, and an eleventh would make 2,211.
        QTest::newRow("long paragraph in the first entry")
            << "# Release 2.4\n\n" + marks << url
            << QString::fromUtf8("# Release 2.4\n\n" + marks.left(10 * 201)) + FullLink(url);
        // The items come to 10,836 bytes together, but each is a block of just 903, so the
        // paragraph bound does not apply and the list is shown whole.
        const QByteArray items = "# Release 2.4\n\n" + ("- " + QByteArray(900, 'i') + "\n").repeated(12);
        QTest::newRow("long list items") << items << url << QString::fromUtf8(items);
        // Each paragraph has two lines and about 1,800 bytes, below the paragraph bound. The blank
        // line between them has to start the count again.
        const QByteArray paragraphs =
            "# Release 2.4\n\n" + (QByteArray(900, 'p') + "\n" + QByteArray(900, 'q') + "\n\n").repeated(6);
        QTest::newRow("paragraphs apart") << paragraphs << url << QString::fromUtf8(paragraphs);
        // A "#" in code begins no release; the cut closes the code.
        const QByteArray code = "# Release 2.0.4\n\n```\n" + QByteArray("# not a heading\n").repeated(100) + "```\n";
        // Heading, blank line, opening fence and 47 lines of code make 50. Were the fence left
        // open, the link after it would be shown as code and could not be clicked.
        QTest::newRow("inside code") << code << url
                                     << QString::fromUtf8("# Release 2.0.4\n\n```\n" +
                                                          QByteArray("# not a heading\n").repeated(47)) +
                                            QStringLiteral("\n```\n") + FullLink(url);
        // A carriage return alone ends a line as a line feed does; with
        // a line feed after it, the pair ends one line.
        // The lines are given on with line feeds.
        QTest::newRow("lines ended by carriage returns")
            << ReturnsChangeLog() << url << QString::fromUtf8(Release(4, 48).chopped(1)) + FullLink(url);
        // Counting each pair as two line ends would leave room for about half as many changes; the
        // result must equal the one for plain line feeds.
        QTest::newRow("lines ended by both")
            << Release(4, 1600).replace("\n", "\r\n") << url
            << QString::fromUtf8(Release(4, 48).chopped(1)) + FullLink(url);
        // Control characters are left out but tabs and line ends: C0 codes
        // (an escape sequence keeps its printable rest), DEL, and the C1
        // codes U+0085 and U+009B; a no-break space U+00A0 is no control.
        QTest::newRow("control characters")
            << QByteArray("# Release 2.0.4\n\n- A\x01" "B\x1b[31mC\x7f\tD\x0b\x0c" "E\xc2\x85" "F\xc2\x9b" "G\xc2\xa0H\0\n", 45)
            << url << QStringLiteral("# Release 2.0.4\n\n- AB[31mC\tDEFG\u00a0H\n");
        // Taking out the NUL bytes joins the two halves into an ordinary image reference. It stays
        // in the text, so keeping the file unread is left to the loading of images, which
        // changeLogReadsNoLocalFile() checks.
        QTest::newRow("an image named through NUL bytes")
            << "# Release 2.0.4\n\n![im" + QByteArray(400, '\0') + "g](file:///etc/passwd)\n" << url
            << QStringLiteral("# Release 2.0.4\n\n![img](file:///etc/passwd)\n");
        // A blank or a bracket could end the address early in Markdown, so they are
        // percent-encoded in the link.
        QTest::newRow("brackets and blanks in the address")
            << LongChangeLog() << QStringLiteral("https://notes.test/d (1)/CHANGELOG")
            << QString::fromUtf8(Release(4, 48).chopped(1)) +
                   FullLink(QStringLiteral("https://notes.test/d%20%281%29/CHANGELOG"));
    }
    void changeLogShown()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(CheckForUpdatesDialog::ChangeLogShown(text, url), shown);
    }

    void longChangeLogIsCut_data()
    {
        // The folder goes into the download address, and the change log is looked for beside the
        // download, so each name picks one of the routes set up in initTestCase().
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QString>("start");
        // The heading, 48 changes and the link: one block each.
        QTest::newRow("lines ended by line feeds")
            << QStringLiteral("long") << 50 << QStringLiteral("Release 2.4\nChange 0 of this release");
        QTest::newRow("lines ended by carriage returns")
            << QStringLiteral("cr") << 50 << QStringLiteral("Release 2.4\nChange 0 of this release");
        // The heading, the cut line and the link; a backslash escapes
        // the next one.
        QTest::newRow("a line of 16,000 backslashes")
            << QStringLiteral("bs") << 3
            << QStringLiteral("Release 2.0.4\n") + QString(500, QLatin1Char('\\')) +
                   QStringLiteral("\u2026\n");
    }
    void longChangeLogIsCut()
    {
        QFETCH(QString, folder);
        QFETCH(int, blocks);
        QFETCH(QString, start);
        ServeDocument(Document("\"2.0.4\"", "\"https://127.0.0.1:{PORT}/" + folder.toUtf8() + "/k.exe\"", QByteArray()));
        CheckForUpdatesDialog dialog;
        RunCheck(dialog, false);
        QTRY_VERIFY_WITH_TIMEOUT(Buttons(dialog) & QDialogButtonBox::Yes, 30000);
        auto* log = dialog.findChild<QTextBrowser*>(QStringLiteral("txtChangeLog"));
        QVERIFY(log->isVisible());
        // Counts the blocks Qt really laid out, which is what makes a long log slow, and not just
        // the lines of the text handed over.
        QCOMPARE(log->document()->blockCount(), blocks);
        QVERIFY2(log->toPlainText().startsWith(start), qPrintable(log->toPlainText().left(200)));
        const QTextBlock last = log->document()->lastBlock();
        QCOMPARE(last.text(), QStringLiteral("Full change log"));
        // The link leads to the log on the release host, although the download address in the
        // document names the release-file host.
        QCOMPARE(last.begin().fragment().charFormat().anchorHref(),
                 QStringLiteral("https://%1/%2/CHANGELOG").arg(m_releaseHost.HostPort(), folder));
    }

    // A change log's image is fetched over HTTPS from the release host and
    // shown; one on another host, or over plain HTTP, is neither fetched
    // nor shown.
    void changeLogImagesComeFromTheReleaseHost()
    {
        ServeDocument(Document("\"2.0.4\"", "\"https://127.0.0.1:{PORT}/img/k.exe\"", QByteArray()));
        const qsizetype before = m_releaseHost.Requests().size();
        CheckForUpdatesDialog dialog;
        RunCheck(dialog, false);
        QTRY_VERIFY_WITH_TIMEOUT(Buttons(dialog) & QDialogButtonBox::Yes, 30000);
        auto* log = dialog.findChild<QTextBrowser*>(QStringLiteral("txtChangeLog"));
        const QString port = m_releaseHost.HostPort();
        const QUrl logo(QStringLiteral("https://%1/img/logo.png").arg(port));
        // The image is fetched after the text is already on show, so its arrival has to be waited
        // for.
        QTRY_COMPARE_WITH_TIMEOUT(DocumentImage(log->document(), logo).size(), QSize(6, 4), 30000);
        QCOMPARE(DocumentImage(log->document(), logo).pixelColor(2, 2), QColor(Qt::red));
        // Two requests in all. Asking for the image a second time, for the plain HTTP reference
        // with the same path, would break this list if the server took it.
        QCOMPARE(m_releaseHost.Requests().mid(before),
                 (QStringList{QStringLiteral("/img/CHANGELOG"), QStringLiteral("/img/logo.png")}));
        // An image that may not be fetched is replaced by one of 1 x 1, so the document has an
        // answer for the address and no reason to look elsewhere.
        QCOMPARE(DocumentImage(log->document(), QUrl(QStringLiteral("https://elsewhere.test/img/logo.png"))).size(),
                 QSize(1, 1));
        QCOMPARE(DocumentImage(log->document(), QUrl(QStringLiteral("http://%1/img/logo.png").arg(port))).size(),
                 QSize(1, 1));
    }

    void releaseHostImages_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("https on the host") << "https://notes.test/i/a.png" << true;
        // Scheme and host are compared without regard to case, as QUrl puts both in small letters.
        QTest::newRow("scheme in capitals") << "HTTPS://NOTES.test/i/a.png" << true;
        QTest::newRow("plain http") << "http://notes.test/i/a.png" << false;
        // The port is part of the match: the same name on another port is another server.
        QTest::newRow("another port") << "https://notes.test:8443/i/a.png" << false;
        // The allowed name is merely the start of this host, so a comparison by prefix would
        // wrongly accept it.
        QTest::newRow("another host") << "https://notes.test.example/i/a.png" << false;
        // What stands before the "@" is a user name; the host of this address is evil.test.
        QTest::newRow("user before the host") << "https://notes.test@evil.test/i/a.png" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("carried in the text") << "data:image/png;base64,AAAA" << false;
    }
    void releaseHostImages()
    {
        QFETCH(QString, url);
        QFETCH(bool, fetched);
        ServiceAddresses a = ServiceAddresses::Defaults();
        a.releaseHost = QStringLiteral("notes.test");
        SetServiceAddresses(a);
        // The function judges the address alone, so none of these hosts has to exist.
        QCOMPARE(CheckForUpdatesDialog::IsReleaseHostImage(QUrl(url)), fetched);
    }

    // A change log that names local files as images, one through a run of
    // NUL bytes: none of them is opened (the folder's opens are watched),
    // and the text shown holds no NUL.
    void changeLogReadsNoLocalFile()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("secret.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(PngBytes(8, 8, Qt::blue)) > 0);
        file.close();
        // The watch begins after the file is written and closed, so that the test's own access is
        // not counted.
        FolderWatch watch(folder.path());
        QVERIFY(watch.Valid());
        // The file is named in two ways, as a bare path behind a name broken up by NUL bytes and
        // as a file URL, because the text widget could resolve either of them.
        const QByteArray text = "# Release 2.0.4\n\n![im" + QByteArray(400, '\0') + "g](" + path.toUtf8() + ")\n\n" +
                                "![x](" + QUrl::fromLocalFile(path).toEncoded() + ")\n";
        CheckForUpdatesDialog dialog;
        dialog.show();
        // The dialog is really shown, since images in a document may be loaded as late as layout
        // or painting.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.ShowChangeLog(text, QStringLiteral("https://notes.test/d/CHANGELOG"));
        auto* log = dialog.findChild<QTextBrowser*>(QStringLiteral("txtChangeLog"));
        // Forces the widget to paint, so that a load put off until then happens before the watch
        // is read.
        log->grab();
        QCoreApplication::processEvents();
        QCOMPARE(watch.Touched(), QStringList());
        // U+FFFD is checked too, as it is the character commonly put in place of a NUL.
        QVERIFY(!log->toPlainText().contains(QChar(0)) && !log->toPlainText().contains(QChar(0xFFFD)));
        QCOMPARE(DocumentImage(log->document(), QUrl(path)).size(), QSize(1, 1));
    }

    // Addresses that do not begin with "http": the offer comes at once,
    // without a change log; Yes opens only web addresses.
    void offerWithoutChangeLog_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("opened");
        // The change log's test for "http" minds capitals and finds none here, while the browser
        // still gets the address. QUrl writes the scheme in small letters, hence the "https"
        // expected.
        QTest::newRow("capitals") << QByteArray("\"HTTPS://127.0.0.1:{PORT}/d/k.exe\"") << "https://127.0.0.1:%1/d/k.exe";
        // Yes closes the dialog as accepted, but neither the browser nor the message about the
        // download may appear.
        QTest::newRow("ftp") << QByteArray("\"ftp://127.0.0.1/d/k.exe\"") << QString();
        QTest::newRow("local program") << QByteArray("\"file:///usr/bin/xterm\"") << QString();
        // An empty address is still a string, so the version is offered. Only a missing "file"
        // entry makes the document incomplete.
        QTest::newRow("empty") << QByteArray("\"\"") << QString();
    }
    void offerWithoutChangeLog()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, opened);
        ServeDocument(Document("\"2.0.4\"", file, QByteArray()));
        const qsizetype before = m_releaseHost.Requests().size();
        RecordingBoxes boxes;
        CheckForUpdatesDialog dialog;
        RunCheck(dialog, false);
        QTRY_VERIFY_WITH_TIMEOUT(Buttons(dialog) & QDialogButtonBox::Yes, 30000);
        QVERIFY(dialog.findChild<QTextBrowser*>(QStringLiteral("txtChangeLog"))->isHidden());
        QTest::mouseClick(dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Yes),
                          Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        if (opened.isEmpty())
        {
            QVERIFY(m_urls.opened.isEmpty());
            QVERIFY(boxes.boxes.isEmpty());
        }
        else
        {
            QCOMPARE(m_urls.opened, QStringList{opened.arg(m_fileHost->Port())});
            QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("Check version")});
        }
        // The release host saw nothing at all, so no change log was tried for these addresses.
        QCOMPARE(m_releaseHost.Requests().size(), before);
    }

    void automaticMode_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("shown");
        const QByteArray own = '"' + m_ownVersion + '"';
        // The date is a second before the release stamp, the latest one that still counts as up to
        // date.
        QTest::newRow("up to date") << Document(own, "\"ftp://x/k.exe\"", QByteArray::number(kStamp - 1)) << false;
        QTest::newRow("not JSON") << QByteArray("<html/>") << false;
        // In a manual check an incomplete document leaves the dialog waiting with Cancel. Unseen,
        // nobody could close it, so the automatic mode has to finish by itself.
        QTest::newRow("incomplete") << QByteArray("{}") << false;
        QTest::newRow("newer") << Document("\"2.0.4\"", "\"ftp://x/k.exe\"", QByteArray()) << true;
    }
    void automaticMode()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, shown);
        ServeDocument(document);
        CheckForUpdatesDialog dialog;
        ShowCounter counter;
        // Filter and spy are attached before the check starts, so that a show or a finish during
        // RunCheck() is counted too.
        dialog.installEventFilter(&counter);
        QSignalSpy finished(&dialog, &QDialog::finished);
        RunCheck(dialog, true);
        if (shown)
        {
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isVisible(), 30000);
            QCOMPARE(int(Buttons(dialog)), int(QDialogButtonBox::Yes | QDialogButtonBox::No));
            // An offer has to stay open until the user answers it.
            QCOMPARE(finished.count(), 0);
        }
        else
        {
            // Finished by itself, never seen.
            QVERIFY(finished.wait(30000));
            // The counter shows that the dialog did not even flash up; the check on isVisible()
            // alone would miss that.
            QCOMPARE(counter.shows, 0);
            QVERIFY(!dialog.isVisible());
        }
    }

    void networkError()
    {
        ServeDocument(QByteArray("{}"));
        // The server is started and stopped so that the address set has a port of its own that no
        // longer answers. RunCheck() cannot be used here, as it waits for a request that will not
        // arrive.
        m_fileHost->Stop(); // nothing listens there any more
        CheckForUpdatesDialog manual;
        manual.SetReleaseStamp(kStamp);
        manual.Run();
        QTRY_VERIFY_WITH_TIMEOUT(Status(manual) != kChecking, 30000);
        QVERIFY2(Status(manual).startsWith(QStringLiteral("A network error occurred: ")), qPrintable(Status(manual)));
        // The fixed start is 26 characters long, so this asks for some error text after it.
        QVERIFY(Status(manual).size() > 26);
        QCOMPARE(int(Buttons(manual)), int(QDialogButtonBox::Ok));

        CheckForUpdatesDialog automatic;
        ShowCounter counter;
        automatic.installEventFilter(&counter);
        QSignalSpy finished(&automatic, &QDialog::finished);
        automatic.SetAutomatic(true);
        automatic.Run();
        QVERIFY(finished.wait(30000));
        QCOMPARE(counter.shows, 0);
    }

    void closingDuringTheDownload()
    {
        ServeDocument(Document("\"2.0.4\"", "\"https://127.0.0.1:{PORT}/d/k.exe\"", QByteArray()));
        auto dialog = std::make_unique<CheckForUpdatesDialog>();
        dialog->SetAutomatic(true);
        dialog->Run();
        // The dialog goes away straight after Run(), without waiting for the answer. A callback
        // that still pointed to it would reach freed memory during the wait that follows.
        dialog.reset();
        // A late answer reaches nothing.
        QTest::qWait(500);
    }

    void changeLogAddress_data()
    {
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("changeLog");
        // Only the host changes, from the release-file host to the release host. Scheme and folder
        // stay, and the last part of the path becomes CHANGELOG.
        QTest::newRow("release-file host") << "https://files.test/d/k.exe" << "https://notes.test/d/CHANGELOG";
        // A download on a host other than the release-file host keeps that host for its change
        // log.
        QTest::newRow("other host") << "https://mirror.test/d/k.exe" << "https://mirror.test/d/CHANGELOG";
        QTest::newRow("plain http, root") << "http://files.test/k.exe" << "http://notes.test/CHANGELOG";
        // The release-file host's name turns up in the path here. Replacing it anywhere in the
        // text would spoil the address, so only the host itself may be compared.
        QTest::newRow("host only inside the path") << "https://mirror.test/files.test.exe"
                                                   << "https://mirror.test/CHANGELOG";
        // The scheme has to begin with "http" in small letters. An empty result means there is no
        // change log, and the offer is made without one.
        QTest::newRow("capitals") << "HTTPS://files.test/d/k.exe" << QString();
        QTest::newRow("ftp") << "ftp://files.test/d/k.exe" << QString();
        // Begins with "http" but has no slash after which CHANGELOG could be put.
        QTest::newRow("no slash") << "httpfoo" << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void changeLogAddress()
    {
        QFETCH(QString, download);
        QFETCH(QString, changeLog);
        ServiceAddresses a = ServiceAddresses::Defaults();
        a.releaseFileHost = QStringLiteral("files.test");
        a.releaseHost = QStringLiteral("notes.test");
        SetServiceAddresses(a);
        QCOMPARE(CheckForUpdatesDialog::ChangeLogUrl(download), changeLog);
        QCOMPARE(CheckForUpdatesDialog::VersionDocumentUrl(),
                 QStringLiteral("https://files.test/Kerfwerks/cv_private/%1.json").arg(AppVersion::ChannelName()));
    }

    void dailyRule_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("fromDefaults");
        QTest::addColumn<bool>("device");
        QTest::addColumn<int>("lastDay");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("due");
        const QDate today(2024, 3, 5); // day 65
        QTest::newRow("another day") << true << false << true << 64 << today << true;
        QTest::newRow("same day") << true << false << true << 65 << today << false;
        // 6 March 2025 is day 65 as well: 31 + 28 + 6. Only the day of the year is stored, so this
        // counts as the same day.
        QTest::newRow("same day a year later") << true << false << true << 65 << QDate(2025, 3, 6) << false;
        // The last three rows store day 1, so the date alone would make a check due, and each of
        // them shows one other condition that prevents it.
        QTest::newRow("switched off") << false << false << true << 1 << today << false;
        QTest::newRow("preferences from defaults") << true << true << true << 1 << today << false;
        QTest::newRow("no device") << true << false << false << 1 << today << false;
    }
    void dailyRule()
    {
        QFETCH(bool, on);
        QFETCH(bool, fromDefaults);
        QFETCH(bool, device);
        QFETCH(int, lastDay);
        QFETCH(QDate, today);
        QFETCH(bool, due);
        AppPrefs prefs;
        prefs.AutoCheckForUpdates = on;
        prefs.LastUpdateCheck = lastDay;
        // An empty record is enough: the rule asks whether there is a device, not which one.
        if (device)
            prefs.DeviceList.append(new DeviceRecord());
        QCOMPARE(AutoUpdateCheckDue(prefs, fromDefaults, today), due);
        // A call that says yes also stores today's number, 65 in the first row; a call that says
        // no must leave the stored day as it was.
        QCOMPARE(prefs.LastUpdateCheck, due ? today.dayOfYear() : lastDay);
        // Once due, not again that day.
        QVERIFY(!AutoUpdateCheckDue(prefs, fromDefaults, today) || !due);
    }
};

// The dialogs are widgets, so these tests need a full QApplication.
QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
