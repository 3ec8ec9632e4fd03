// The update dialog in a real window under the test's X server. The test
// serves the version document and a change log (1,200 changes, a line of
// 16,000 backslashes, or two images) from two python3 http.server instances over TLS on
// the loopback interface and runs itself as the program that shows a manual
// check ("--show-update"): it
// trusts the servers' certificate, reports where the dialog's parts are once
// the offer is up (the link to the whole change log after scrolling to the
// end), and prints what it would hand to the browser. Found and driven with
// xdotool, read with xprop and ImageMagick screenshots.

#include "app/shell/CheckForUpdatesDialog.h"
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/services/ServiceAddresses.h"

#include "support/FolderWatch.h"
#include "support/ImageBytes.h"
#include "support/LoopbackHttpServer.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace
{
// Formats one place line for the test, such as "LOG 60 120 700 680": a name, the global position
// and the size. ParseRect reads it back by splitting at spaces, so the name must not contain one.
QString Geometry(const char* what, const QWidget* widget)
{
    // The widget's own corner, not that of a window frame around it. The test uses these numbers
    // as screenshot pixels and as xdotool positions.
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(QLatin1String(what))
        .arg(origin.x())
        .arg(origin.y())
        .arg(widget->width())
        .arg(widget->height());
}

// Takes the place of the desktop's browser for https addresses. QDesktopServices calls the slot by
// its name, so the class needs Q_OBJECT, and the slot must stay named as in the setUrlHandler call
// and take a QUrl.
class BrowserStandIn : public QObject
{
    Q_OBJECT

public slots:
    // The test searches the child's output for this prefix with the full address behind it, so the
    // wording belongs to both sides.
    void open(const QUrl& url) { ReportToTest(QStringLiteral("OPEN ") + url.toString()); }
};

// The child process's side of the test: sets up certificate, addresses and URL handler, then shows
// the dialog and returns the event loop's exit code. The setup has to come first, because the
// dialog's requests depend on it.
int ShowUpdate(int argc, char** argv, const QString& certs, const QString& fileHost, const QString& releaseHost)
{
    QApplication app(argc, argv);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // defaultConfiguration() hands out a copy, so the added certificate takes effect only once the
    // copy is set as the default again. Without it the TLS handshake with the test's servers would
    // fail.
    tls.addCaCertificates(QSslCertificate::fromPath(certs + QStringLiteral("/cert.pem")));
    QSslConfiguration::setDefaultConfiguration(tls);
    ServiceAddresses a = ServiceAddresses::Defaults();
    // Both values are "host:port" texts. The first belongs to the server with the version
    // document, the second to the one with the change log, in the order in which the test passes
    // them.
    a.releaseFileHost = fileHost;
    a.releaseHost = releaseHost;
    SetServiceAddresses(a);
    BrowserStandIn browser;
    // Covers the https scheme only. QDesktopServices does not own the handler, so it is
    // unregistered below before `browser` goes out of scope.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");

    CheckForUpdatesDialog dialog;
    // A fixed spot near the screen's corner leaves room for the dialog to grow; the test requires
    // the whole log to be on the screen.
    dialog.move(40, 40);
    // Log, button box and status label are found by object name, so renaming them in the dialog
    // means renaming them here too.
    auto* log = dialog.findChild<QTextBrowser*>(QStringLiteral("txtChangeLog"));
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // The places are reported once they held still for six polls: the
    // dialog resizes itself to the offer, and the window system confirms
    // the new size some time later.
    QTimer poll;
    // The previous poll's lines and the number of repeats in a row. The lambda holds both by
    // reference, which works because they live in this function until app.exec() has returned.
    QStringList lastPlaces;
    int still = 0;
    QObject::connect(&poll, &QTimer::timeout, &dialog,
                     [&]
                     {
                         // button() returns null while the box has no Yes button, which here means
                         // that no offer is up yet. That is why it is looked up anew at each tick
                         // and not once before the timer starts.
                         QPushButton* yes = box->button(QDialogButtonBox::Yes);
                         if (!yes || !log->isVisible())
                             return;
                         // The change log's last line, scrolled into view.
                         log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
                         // The cursor starts at the beginning of the last block. One character
                         // further on, it stands within the link's text and not at its edge, so a
                         // click there hits the link.
                         QTextCursor end(log->document()->lastBlock());
                         end.movePosition(QTextCursor::NextCharacter);
                         // cursorRect() is relative to the viewport and follows the scrolling done
                         // above, hence the viewport's mapToGlobal and not the log's, whose origin
                         // includes its frame.
                         const QPoint link = log->viewport()->mapToGlobal(log->cursorRect(end).center());
                         // The order matters: entries 0 to 2 are printed by the loop below, entry
                         // 3 after the status.
                         const QStringList places{Geometry("DIALOG", &dialog), Geometry("LOG", log),
                                                  Geometry("YES", yes),
                                                  QStringLiteral("LINK %1 %2 %3")
                                                      .arg(link.x())
                                                      .arg(link.y())
                                                      .arg(log->document()->lastBlock().text())};
                         // The first complete poll differs from the empty list and gives 0; six
                         // equal ones after it give 6. At 50 ms a poll, the places have then stood
                         // still for about 300 ms. A single moved pixel starts the count again.
                         still = places == lastPlaces ? still + 1 : 0;
                         lastPlaces = places;
                         if (still < 6)
                             return;
                         // Stopping first makes the report a one-time one; otherwise each further
                         // tick would print it again.
                         poll.stop();
                         for (int i = 0; i < 3; ++i)
                             ReportToTest(places[i]);
                         ReportToTest(QStringLiteral("STATUS ") +
                                dialog.findChild<QLabel*>(QStringLiteral("lblStatus"))->text());
                         ReportToTest(places[3]);
                         // Must stay the last line: the test reads until it sees this one and then
                         // takes the lines before it as complete.
                         ReportToTest(QStringLiteral("READY"));
                     });
    // Started before Run(), so that the ticks come in whichever event loop runs first. Ticks
    // before the offer simply return.
    poll.start(50);
    dialog.Run();
    // By Qt's default the loop ends when the last window closes. The test expects the result to be
    // 0.
    const int result = app.exec();
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    return result;
}

// The reverse of Geometry: "YES 500 760 80 24" becomes a rectangle at 500,760 of 80 by 24. A line
// without exactly five fields gives a null rectangle, which the checks on it then reject.
QRect ParseRect(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    return parts.size() == 5 ? QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt())
                             : QRect();
}

// Pixels of `area` far from the colour at its centre row's right end.
int Ink(const QImage& image, const QRect& area, QRgb background)
{
    // Compares grey values, so hue alone does not count. On a white ground (255), black text
    // differs by 255 and is counted, while a light grey of 200 differs by 55 and is not. The area
    // must lie within the image.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 96)
                ++n;
    // QRect's bottom() and right() are the last row and column inside it, so the loops include
    // both.
    return n;
}

// xprop's line for the title; empty when the window went away.
QString WindowName(const QString& id)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_NAME")}, out,
                 10000))
        return QString();
    // The line reads like _NET_WM_NAME(UTF8_STRING) = "Title". Callers search for the equals sign
    // and opening quote with the title, which ties the match to the title's beginning.
    return QString::fromUtf8(out).trimmed();
}
} // namespace

// Both tests follow one path: start two servers, run this same executable as the child, collect
// its standard output up to READY, then check the screen and send input. They share only the
// certificate folder.
class TestUpdateDialogWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_certs;

private slots:
    // Runs once before the tests. If it fails, QtTest runs none of them, so they can rely on the
    // certificate being there.
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        QVERIFY(m_certs.isValid());
        QString error;
        QVERIFY2(LoopbackHttpServer::MakeCertificate(m_certs.path(), error), qPrintable(error));
    }

    void offerWithChangeLog_data()
    {
        // Both rows go through the same checks, including the one for the closing link, so a new
        // row must also be long enough for the dialog to cut it short.
        QTest::addColumn<QByteArray>("markdown");
        QByteArray changes = "# Kerfwerks 2.1.0\n\n";
        for (int i = 1; i <= 1200; ++i)
            changes += "- Change number " + QByteArray::number(i) + " of this release\n";
        // Many short list items on one side, a single paragraph without a break on the other:
        // length in lines and length within a line.
        QTest::newRow("1,200 changes") << changes;
        QTest::newRow("a line of 16,000 backslashes")
            << "# Kerfwerks 2.1.0\n\n" + QByteArray(16000, '\\') + '\n';
    }
    void offerWithChangeLog()
    {
        // Follows an offer from the first request to the program's end: places reported, change
        // log drawn, link clicked, Yes clicked, closing box confirmed.
        QFETCH(QByteArray, markdown);
        LoopbackHttpServer files;
        LoopbackHttpServer releases;
        LoopbackHttpServer::Route document;
        // The server puts its own port in for {PORT}; the address expected after Yes is therefore
        // built from files.HostPort().
        document.body = "{\"win64\": {\"ver\": \"2.1.0\", \"file\": \"https://127.0.0.1:{PORT}/d/k.exe\"}}";
        LoopbackHttpServer::Route changeLog;
        changeLog.body = markdown;
        QString error;
        // The path contains the channel name of this build, so the document is served where the
        // dialog of the same build asks for it.
        QVERIFY2(files.Start({{QStringLiteral("/Kerfwerks/cv_private/%1.json").arg(AppVersion::ChannelName()),
                               document}},
                             m_certs.path(), error),
                 qPrintable(error));
        QVERIFY2(releases.Start({{QStringLiteral("/d/CHANGELOG"), changeLog}}, m_certs.path(), error),
                 qPrintable(error));

        TestHome home;
        QVERIFY(home.Prepare());
        QProcess shower;
        shower.setProcessEnvironment(home.Environment());
        // main() sees the flag and turns into ShowUpdate. The three values after it are read by
        // position: certificate folder, file host, release host.
        shower.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--show-update"), m_certs.path(), files.HostPort(), releases.HostPort()});
        QVERIFY(shower.waitForStarted(30000));
        // A failed QVERIFY returns from the function at once, and the guard then ends the child.
        // Being declared after `shower`, it runs before the QProcess is destroyed.
        auto guard = qScopeGuard([&] { KillIfRunning(shower); });
        QByteArray out;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         // No event loop runs here, so this wait is what lets QProcess take in
                         // output. `out` keeps everything read, since the OPEN lines are later
                         // searched for in the same buffer.
                         shower.waitForReadyRead(20);
                         out += shower.readAllStandardOutput();
                         return out.contains("READY\n") || shower.state() != QProcess::Running;
                     },
                     60000) &&
                     out.contains("READY\n"),
                 out.constData());
        QRect dialog, log, yes;
        QString status;
        QPoint link;
        QString linkText;
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n')))
        {
            if (line.startsWith(QLatin1String("DIALOG ")))
                dialog = ParseRect(line);
            else if (line.startsWith(QLatin1String("LOG ")))
                log = ParseRect(line);
            else if (line.startsWith(QLatin1String("YES ")))
                yes = ParseRect(line);
            else if (line.startsWith(QLatin1String("STATUS ")))
                status = line.mid(7);
            else if (line.startsWith(QLatin1String("LINK ")))
            {
                // From "LINK 400 700 Full change log", fields 1 and 2 give the point; section 3
                // without an end keeps the rest with its spaces.
                link = QPoint(line.section(QLatin1Char(' '), 1, 1).toInt(), line.section(QLatin1Char(' '), 2, 2).toInt());
                linkText = line.section(QLatin1Char(' '), 3);
            }
        }
        QCOMPARE(status, QStringLiteral("A newer version (2.1.0) is available - would you like to download it?"));
        QVERIFY(releases.WaitForRequests(1, 10000));
        // Comparing the whole list also rules out a second fetch of the change log.
        QCOMPARE(releases.Requests(), QStringList{QStringLiteral("/d/CHANGELOG")});

        // The window as the X server has it: grown to fit the change log.
        const QList<ShownWindow> windows = VisibleWindows(shower.processId());
        QCOMPARE(windows.size(), 1);
        const ShownWindow& shown = windows.first();
        QVERIFY2(WindowName(shown.id).contains(QStringLiteral("= \"Check for Updates")), qPrintable(WindowName(shown.id)));
        // Compares the child's own idea of its size with the X server's; were they to differ, the
        // reported places could not be used for clicks.
        QCOMPARE(QSize(shown.width, shown.height), dialog.size());
        QVERIFY2(log.width() >= 640 && log.height() >= 640, qPrintable(QStringLiteral("%1x%2").arg(log.width()).arg(log.height())));
        // The test counts on an X screen of at least this size.
        const QRect screen(0, 0, 1920, 1080);
        const QRect window(shown.x, shown.y, shown.width, shown.height);
        QVERIFY(window.contains(log));
        QVERIFY(screen.contains(log));

        // The change log is drawn: ink in its top part (the lines scrolled
        // into view), and a text base unlike the dialog's own background.
        QTemporaryDir shots;
        QImage shot;
        // Starts 4 pixels inside the frame and leaves out 20 at the right, where the scroll bar
        // stands. A log 700 wide starting at x 60 is searched from 64 to 739.
        const QRect top(log.left() + 4, log.top() + 4, log.width() - 24, 120);
        QRgb logBase = 0;
        QVERIFY(PollUntil(
            [&]
            {
                shot = Screenshot(shots.filePath(QStringLiteral("update.png")));
                if (shot.isNull())
                    return false;
                // A spot at the lower right, beside the short last line, where no text is
                // expected. It is taken again from each screenshot, because an early one may show
                // the log not yet painted.
                logBase = shot.pixel(log.right() - 30, log.bottom() - 8);
                return Ink(shot, top, logBase) > 400;
            },
            20000));
        if (qEnvironmentVariableIsSet("KW_WINDOW_SHOTS"))
            shot.save(qEnvironmentVariable("KW_WINDOW_SHOTS") +
                      QStringLiteral("/updatedialog-%1.png")
                          .arg(QString::fromLatin1(QTest::currentDataTag())
                                   .left(6)
                                   .replace(QLatin1Char(' '), QLatin1Char('-'))));
        const QRgb dialogBackground = shot.pixel(window.left() + 3, window.bottom() - 3);
        QVERIFY(logBase != dialogBackground);

        // The changes past what lays out quickly are behind a link to the
        // whole change log, which goes to the browser.
        QCOMPARE(linkText, QStringLiteral("Full change log"));
        QVERIFY2(log.contains(link), qPrintable(QStringLiteral("%1,%2").arg(link.x()).arg(link.y())));
        QByteArray tool;
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(link.x()), QString::number(link.y()),
                         QStringLiteral("click"), QStringLiteral("1")},
                        tool));
        // The newline at the end makes sure that the whole address was printed, not just its
        // beginning.
        const QByteArray openedLog = "OPEN https://" + releases.HostPort().toUtf8() + "/d/CHANGELOG\n";
        // The result is not looked at here; the check below decides and shows the collected output
        // if the line is missing.
        PollUntil(
            [&]
            {
                shower.waitForReadyRead(20);
                out += shower.readAllStandardOutput();
                return out.contains(openedLog);
            },
            10000);
        QVERIFY2(out.contains(openedLog), out.constData());

        // Yes hands the installer to the browser, then says so in a box.
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(yes.center().x()),
                         QString::number(yes.center().y()), QStringLiteral("click"), QStringLiteral("1")},
                        tool));
        ShownWindow box;
        QVERIFY(PollUntil(
            [&]
            {
                for (const ShownWindow& w : VisibleWindows(shower.processId()))
                    if (WindowName(w.id).contains(QStringLiteral("= \"Check version")))
                    {
                        // Copied, since the list that `w` refers into ends with the loop.
                        box = w;
                        return true;
                    }
                return false;
            },
            30000));
        const QByteArray opened = "OPEN https://" + files.HostPort().toUtf8() + "/d/k.exe\n";
        PollUntil(
            [&]
            {
                shower.waitForReadyRead(20);
                out += shower.readAllStandardOutput();
                return out.contains(opened);
            },
            10000);
        QVERIFY2(out.contains(opened), out.constData());
        // The key press goes to whichever window has the focus, so --sync waits until the box has
        // it.
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), box.id},
                        tool));
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")}, tool));
        QVERIFY(shower.waitForFinished(30000));
        QCOMPARE(shower.exitCode(), 0);
    }

    // A change log with two images: one on the release host, fetched over
    // HTTPS and drawn in the log (its red on the screen), and one that
    // names a local file, which is never opened (the folder's opens are
    // watched) and leaves no trace of its blue.
    void changeLogImagesInTheWindow()
    {
        QTemporaryDir local;
        QVERIFY(local.isValid());
        const QString bluePath = local.filePath(QStringLiteral("blue.png"));
        QFile blue(bluePath);
        // The file is written and closed before the watch begins; otherwise the test's own opening
        // of it could be reported as a touch.
        QVERIFY(blue.open(QIODevice::WriteOnly) && blue.write(PngBytes(120, 60, Qt::blue)) > 0);
        blue.close();
        FolderWatch watch(local.path());
        QVERIFY(watch.Valid());

        LoopbackHttpServer files;
        LoopbackHttpServer releases;
        LoopbackHttpServer::Route document;
        document.body = "{\"win64\": {\"ver\": \"2.1.0\", \"file\": \"https://127.0.0.1:{PORT}/d/k.exe\"}}";
        LoopbackHttpServer::Route changeLog;
        // This body is served by `releases`, so {PORT} here becomes that server's port and the
        // logo is requested from the same host as the change log.
        changeLog.body = "# Kerfwerks 2.1.0\n\n![logo](https://127.0.0.1:{PORT}/d/logo.png)\n\n![local](" +
                         bluePath.toUtf8() + ")\n\n- One change\n";
        LoopbackHttpServer::Route logo;
        logo.body = PngBytes(120, 60, Qt::red);
        logo.type = "image/png";
        QString error;
        QVERIFY2(files.Start({{QStringLiteral("/Kerfwerks/cv_private/%1.json").arg(AppVersion::ChannelName()),
                               document}},
                             m_certs.path(), error),
                 qPrintable(error));
        QVERIFY2(releases.Start({{QStringLiteral("/d/CHANGELOG"), changeLog}, {QStringLiteral("/d/logo.png"), logo}},
                                m_certs.path(), error),
                 qPrintable(error));

        TestHome home;
        QVERIFY(home.Prepare());
        QProcess shower;
        shower.setProcessEnvironment(home.Environment());
        shower.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--show-update"), m_certs.path(), files.HostPort(), releases.HostPort()});
        QVERIFY(shower.waitForStarted(30000));
        auto guard = qScopeGuard([&] { KillIfRunning(shower); });
        QByteArray out;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shower.waitForReadyRead(20);
                         out += shower.readAllStandardOutput();
                         return out.contains("READY\n") || shower.state() != QProcess::Running;
                     },
                     60000) &&
                     out.contains("READY\n"),
                 out.constData());
        QRect log;
        for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("LOG ")))
                log = ParseRect(line);
        // Also catches a LOG line that is missing or malformed, as `log` is then still empty and
        // the pixel counts would be 0 for every colour.
        QVERIFY(!log.isEmpty());

        // Pixels of the log near pure red or pure blue.
        auto count = [&log](const QImage& shot, QRgb colour)
        {
            // Each channel may be off by up to 39, which allows for smoothing: 230,20,20 counts as
            // red, 200,0,0 does not.
            int n = 0;
            for (int y = log.top(); y <= log.bottom(); ++y)
                for (int x = log.left(); x <= log.right(); ++x)
                {
                    const QRgb p = shot.pixel(x, y);
                    if (qAbs(qRed(p) - qRed(colour)) < 40 && qAbs(qGreen(p) - qGreen(colour)) < 40 &&
                        qAbs(qBlue(p) - qBlue(colour)) < 40)
                        ++n;
                }
            return n;
        };
        QTemporaryDir shots;
        QImage shot;
        // The image has 120 x 60 = 7,200 pixels; 3,600 are enough, so it may be partly out of
        // view. It arrives over the network, hence the repeated screenshots.
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shot = Screenshot(shots.filePath(QStringLiteral("images.png")));
                         return !shot.isNull() && count(shot, qRgb(255, 0, 0)) >= 120 * 60 / 2;
                     },
                     30000),
                 "the release host's image was not drawn");
        if (qEnvironmentVariableIsSet("KW_WINDOW_SHOTS"))
            shot.save(qEnvironmentVariable("KW_WINDOW_SHOTS") + QStringLiteral("/updatedialog-images.png"));
        // Uses the very screenshot that shows the red image, so the absence of blue is not due to
        // a log that was still unpainted.
        QCOMPARE(count(shot, qRgb(0, 0, 255)), 0);
        QCOMPARE(watch.Touched(), QStringList());
        // The order counts as well: the images are known only once the change log has been read.
        QCOMPARE(releases.Requests(), (QStringList{QStringLiteral("/d/CHANGELOG"), QStringLiteral("/d/logo.png")}));

        // No, then the dialog is gone and the program ends.
        const QList<ShownWindow> windows = VisibleWindows(shower.processId());
        // Also makes windows.first() below valid.
        QCOMPARE(windows.size(), 1);
        QByteArray tool;
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.first().id},
                        tool));
        // Escape rejects the dialog, its only window, which ends the child's event loop with 0.
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}, tool));
        QVERIFY(shower.waitForFinished(30000));
        QCOMPARE(shower.exitCode(), 0);
    }
};

// The flag counts only with three values behind it: with five entries in argv, i = 1 passes as 4 <
// 5. This has to happen before an application object exists, since a process may have only one and
// the child needs a QApplication.
int main(int argc, char** argv)
{
    for (int i = 1; i + 3 < argc; ++i)
        if (qstrcmp(argv[i], "--show-update") == 0)
            return ShowUpdate(argc, argv, QString::fromLocal8Bit(argv[i + 1]), QString::fromLocal8Bit(argv[i + 2]),
                              QString::fromLocal8Bit(argv[i + 3]));
    // The testing side opens no window of its own, so the application object without a GUI is
    // enough.
    QCoreApplication app(argc, argv);
    TestUpdateDialogWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_updatedialogwindow.moc"
