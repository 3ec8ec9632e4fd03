// The program under a real X server: splash, main window, hand-over to the
// running instance and shutdown.

#include "support/Python.h"
#include "support/AgreementFixture.h"
#include "support/WindowTesting.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace
{
constexpr int kStartTimeoutMs = 60000;

// A legacy project file without shapes.
bool WriteEmptyProject(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<KerfwerksProject AppVersion=\"2.0.0\" FormatVersion=\"0\">\n</KerfwerksProject>\n") > 0;
}
constexpr qint64 kSplashMinimumNs = 1'250'000'000LL;

// A started program and what the poll saw of its windows.
struct Run
{
    std::unique_ptr<QProcess> process;
    QElapsedTimer clock;
    qint64 lastWithoutSplashNs = 0; // start of the last poll that saw no splash
    qint64 splashSeenNs = -1;       // end of the first poll that saw it
    qint64 mainSeenNs = -1;         // end of the first poll that saw the window
    ShownWindow splash;
    ShownWindow main;
};
} // namespace

class TestStartupWindow : public QObject
{
    Q_OBJECT

    // Stands in for a running instance on the command port of these runs:
    // one of the system's choosing, never the 19840 of a Kerfwerks that
    // runs on this computer.
    std::unique_ptr<QUdpSocket> listener;

    std::unique_ptr<Run> Start(const TestHome& home, const QStringList& arguments, quint16 port = 0)
    {
        auto run = std::make_unique<Run>();
        run->process = std::make_unique<QProcess>();
        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("KW_TEST_COMMAND_PORT"),
                   QString::number(port ? port : listener->localPort()));
        run->process->setProcessEnvironment(env);
        run->process->setProcessChannelMode(QProcess::ForwardedChannels);
        // Straight into the window: the agreement accepted, a device set up.
        if (!QFile::exists(home.Settings() + QStringLiteral("/prefs.ini")) && !WriteReadySettings(home.Settings()))
            return nullptr;
        run->clock.start();
        run->process->start(ProgramPath(), arguments);
        if (!run->process->waitForStarted(30000))
            return nullptr;
        return run;
    }

    // Polls the program's windows until its main window maps; with
    // `onSplash` called once while the splash is up.
    static bool WaitForMainWindow(Run& run, const std::function<void(const ShownWindow&)>& onSplash = {})
    {
        bool splashHandled = false;
        while (run.clock.elapsed() < kStartTimeoutMs && run.process->state() == QProcess::Running)
        {
            const qint64 pollStart = run.clock.nsecsElapsed();
            const QList<ShownWindow> windows = VisibleWindows(run.process->processId());
            const qint64 pollEnd = run.clock.nsecsElapsed();
            const ShownWindow* splash = FindWindow(windows, 820, 462);
            // The main window: as wide as its form, and as high as the
            // fonts make its bars, which may be more than the form's 883.
            const ShownWindow* main = nullptr;
            for (const ShownWindow& w : windows)
                if (w.width == 1722 && w.height >= 883)
                    main = &w;
            if (run.splashSeenNs < 0)
            {
                if (splash)
                {
                    run.splashSeenNs = pollEnd;
                    run.splash = *splash;
                }
                else
                    run.lastWithoutSplashNs = pollStart;
            }
            if (main)
            {
                run.mainSeenNs = pollEnd;
                run.main = *main;
                return true;
            }
            if (splash && onSplash && !splashHandled)
            {
                splashHandled = true;
                onSplash(*splash);
            }
        }
        qWarning().noquote() << "no main window 1722 wide; the program" << HowItEnded(*run.process)
                             << "\nwindows mapped now:\n" + DescribeWindows();
        return false;
    }

    static bool Close(Run& run, int& exitCode)
    {
        if (!PressKeys(run.main.id, {QStringLiteral("ctrl+q")}))
            return false;
        if (!run.process->waitForFinished(30000))
            return false;
        exitCode = run.process->exitCode();
        return run.process->exitStatus() == QProcess::NormalExit;
    }

    QList<QByteArray> Received(int waitMs)
    {
        QList<QByteArray> datagrams;
        QElapsedTimer timer;
        timer.start();
        do
        {
            if (listener->waitForReadyRead(20))
            {
                while (listener->hasPendingDatagrams())
                    datagrams.append(listener->receiveDatagram().data());
            }
        } while (timer.elapsed() < waitMs);
        return datagrams;
    }

    static void Kill(Run* run)
    {
        if (run && run->process && run->process->state() != QProcess::NotRunning)
        {
            run->process->kill();
            run->process->waitForFinished(10000);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        listener = std::make_unique<QUdpSocket>();
        QVERIFY2(listener->bind(QHostAddress::LocalHost, 0), qPrintable(listener->errorString()));
    }

    void cleanupTestCase() { listener.reset(); }

    void startHandOverAndClose()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        std::unique_ptr<Run> first = Start(home, {QStringLiteral("-d"), QStringLiteral("-d")});
        QVERIFY(first);
        auto guard = qScopeGuard([&] { Kill(first.get()); });

        QVERIFY2(WaitForMainWindow(*first), "the main window never mapped");
        QVERIFY2(first->splashSeenNs >= 0, "no splash was seen");
        QCOMPARE(first->splash.width, 820);
        QCOMPARE(first->splash.height, 462);
        // The latest the splash can have mapped and the earliest the window
        // can have: the window mapped no earlier than 1.25 s after the splash.
        const qint64 atMost = first->mainSeenNs - first->lastWithoutSplashNs;
        QVERIFY2(atMost >= kSplashMinimumNs,
                 qPrintable(QStringLiteral("window %1 ms after the splash").arg(double(atMost) / 1e6)));
        // The splash goes once the window is up.
        QVERIFY(PollUntil([&] { return !FindWindow(VisibleWindows(first->process->processId()), 820, 462); },
                          10000));

        // The environment file of the first start, read by Python.
        QFile envFile(home.Home() + QStringLiteral("/.Kerfwerks/env.json"));
        QVERIFY(envFile.open(QIODevice::ReadOnly));
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QStringLiteral("import json,sys\nd=json.load(sys.stdin)\n"
                                          "print(';'.join('%s=%s' % (k, d[k]) for k in sorted(d)))"),
                           envFile.readAll(), out, error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(),
                 QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR=0;QT_ENABLE_HIGHDPI_SCALING=0;"
                                "QT_SCALE_FACTOR_ROUNDING_POLICY=Passthrough;QT_SCREEN_SCALE_FACTORS=1"));

        // Two "-d": one log file, two first lines.
        QFile log(home.Documents() + QStringLiteral("/KerfwerksLog.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logText = QString::fromUtf8(log.readAll());
        static const QRegularExpression firstLine(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d{3}  D: \"[^\"]*\" \"[^\"]+\""),
            QRegularExpression::MultilineOption);
        int firstLines = 0;
        for (auto it = firstLine.globalMatch(logText); it.hasNext(); it.next())
            ++firstLines;
        QCOMPARE(firstLines, 2);
        QVERIFY(logText.contains(QStringLiteral("D: Main window shown")));
        QCOMPARE(QDir(home.Documents()).entryList(QDir::Files),
                 QStringList{QStringLiteral("KerfwerksLog.txt")});

        // A second start with a file hands it over, shows nothing and ends with 0.
        // A project the window opens when the file stays with it.
        QTemporaryDir files;
        const QString file = files.filePath(QStringLiteral("é.kwrk"));
        QVERIFY(WriteEmptyProject(file));
        Received(0);
        std::unique_ptr<Run> second = Start(home, {file});
        QVERIFY(second);
        const qint64 secondPid = second->process->processId();
        QStringList shownWindows;
        // Read as it comes: the hand-over waits for its datagram to be read.
        QList<QByteArray> datagrams;
        while (second->process->state() == QProcess::Running && second->clock.elapsed() < kStartTimeoutMs)
        {
            for (const ShownWindow& w : VisibleWindows(secondPid))
                shownWindows.append(QStringLiteral("%1 %2x%3").arg(w.id).arg(w.width).arg(w.height));
            datagrams += Received(0);
            second->process->waitForFinished(20);
        }
        QCOMPARE(second->process->state(), QProcess::NotRunning);
        QCOMPARE(second->process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->process->exitCode(), 0);
        QVERIFY2(shownWindows.isEmpty(), qPrintable(shownWindows.join(QStringLiteral(", "))));
        datagrams += Received(300);
        QCOMPARE(datagrams.size(), 1);
        QCOMPARE(datagrams[0], QByteArray("LOADFILE:") + file.toUtf8());
        QVERIFY(datagrams[0].contains("\xC3\xA9.kwrk"));

        // "--forcenew" starts beside it and hands nothing over.
        std::unique_ptr<Run> beside = Start(home, {file, QStringLiteral("--forcenew")});
        QVERIFY(beside);
        auto besideGuard = qScopeGuard([&] { Kill(beside.get()); });
        QVERIFY2(WaitForMainWindow(*beside), "the --forcenew start showed no window");
        QVERIFY(Received(300).isEmpty());
        int exitCode = -1;
        QVERIFY(Close(*beside, exitCode));
        QCOMPARE(exitCode, 0);
        // The first instance still holds the marker.
        const QString lockFile = home.Runtime() + QStringLiteral("/KerfwerksMutex.lock");
        QVERIFY(QFile::exists(lockFile));

        QVERIFY(Close(*first, exitCode));
        QCOMPARE(exitCode, 0);
        QVERIFY(!QFile::exists(lockFile));
    }

    // The running instance opens what a second start hands over: it finds
    // the sending socket, this user's, while the datagram waits unread.
    void handedOverFileOpensInTheRunningInstance()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        quint16 port = 0;
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }
        std::unique_ptr<Run> first = Start(home, {}, port);
        QVERIFY(first);
        auto guard = qScopeGuard([&] { Kill(first.get()); });
        QVERIFY2(WaitForMainWindow(*first), "the main window never mapped");

        QTemporaryDir files;
        const QString file = files.filePath(QStringLiteral("handed-over.kwrk"));
        QVERIFY(WriteEmptyProject(file));
        std::unique_ptr<Run> second = Start(home, {file}, port);
        QVERIFY(second);
        auto secondGuard = qScopeGuard([&] { Kill(second.get()); });
        QVERIFY(second->process->waitForFinished(kStartTimeoutMs));
        QCOMPARE(second->process->exitCode(), 0);
        QString title;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         title = WindowTitle(first->main.id).value_or(QString());
                         return title.startsWith(QLatin1String("handed-over"));
                     },
                     30000),
                 qPrintable(title));
        int exitCode = -1;
        QVERIFY(Close(*first, exitCode));
        QCOMPARE(exitCode, 0);
    }

    // With hand-over switched off in the start-up preferences, a second
    // start with a file opens a window of its own and sends nothing.
    void startupPrefsTurnHandOverOff()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QVERIFY(QDir().mkpath(home.Settings()));
        QFile prefs(home.Settings() + QStringLiteral("/startupprefs.ini"));
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write(R"({"ReuseSingleInstance": false})");
        prefs.close();

        std::unique_ptr<Run> first = Start(home, {});
        QVERIFY(first);
        auto guard = qScopeGuard([&] { Kill(first.get()); });
        QVERIFY(WaitForMainWindow(*first));
        QTemporaryDir files;
        Received(0);
        QVERIFY(WriteEmptyProject(files.filePath(QStringLiteral("a.kwrk"))));
        std::unique_ptr<Run> second = Start(home, {files.filePath(QStringLiteral("a.kwrk"))});
        QVERIFY(second);
        auto secondGuard = qScopeGuard([&] { Kill(second.get()); });
        QVERIFY2(WaitForMainWindow(*second), "the second start showed no window");
        QVERIFY(Received(300).isEmpty());
        int exitCode = -1;
        QVERIFY(Close(*second, exitCode));
        QCOMPARE(exitCode, 0);
        QVERIFY(Close(*first, exitCode));
        QCOMPARE(exitCode, 0);
    }

    void darkThemeSplash()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QVERIFY(QDir().mkpath(home.Settings() + QStringLiteral("/themes")));
        QFile ini(home.Settings() + QStringLiteral("/themes/theme.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(":/res/themes/classic_dark.json");
        ini.close();

        std::unique_ptr<Run> run = Start(home, {});
        QVERIFY(run);
        auto guard = qScopeGuard([&] { Kill(run.get()); });
        QImage shot;
        const QString shotPath = home.dir.filePath(QStringLiteral("splash.png"));
        // The light letters of the wordmark, on the row through its middle.
        auto lightPixels = [](const QImage& image, const ShownWindow& s)
        {
            int light = 0;
            for (int x = 250; x < 570; ++x)
                if (qGray(image.pixel(s.x + x, s.y + 200)) > 200)
                    ++light;
            return light;
        };
        // The splash maps a moment before it is painted: screenshots are
        // retaken while it is up until its art shows.
        auto shootSplash = [&](const ShownWindow& s)
        {
            const qint64 pid = run->process->processId();
            PollUntil(
                [&]
                {
                    shot = Screenshot(shotPath);
                    return (!shot.isNull() && lightPixels(shot, s) > 20) ||
                           !FindWindow(VisibleWindows(pid), 820, 462);
                },
                10000);
        };
        QVERIFY(WaitForMainWindow(*run, shootSplash));
        QVERIFY2(!shot.isNull(), "no screenshot of the splash");
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty())
            shot.save(keep + QStringLiteral("/dark_splash.png"));
        const ShownWindow& s = run->splash;
        // Corners of the splash art are transparent: the theme's window colour.
        for (const QPoint& p : {QPoint(5, 5), QPoint(814, 456), QPoint(5, 456)})
            QCOMPARE(QColor(shot.pixel(s.x + p.x(), s.y + p.y())).name(), QStringLiteral("#1e1e1e"));
        // The art itself is drawn over it.
        QVERIFY2(lightPixels(shot, s) > 20, qPrintable(QString::number(lightPixels(shot, s))));
        int exitCode = -1;
        QVERIFY(Close(*run, exitCode));
        QCOMPARE(exitCode, 0);
    }
};

QTEST_GUILESS_MAIN(TestStartupWindow)
#include "tst_startupwindow.moc"
