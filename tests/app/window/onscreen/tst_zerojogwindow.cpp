// A jog of zero distance over the main window, under a real X
// server: the test starts itself as the window's process, with a recording
// driver as the current one, finds the critical box by its title, reads its
// picture from a screenshot and closes it with Return.

#include "app/window/MainWindow.h"
#include "app/shell/ShellSeams.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Core_MachineControl.h"

#include "support/RecordingProtocol.h"
#include "support/WindowTesting.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace
{
constexpr char kChildSwitch[] = "--zero-jog-window";
constexpr int kTimeoutMs = 60000;

// The window's process: jogs once the window is exposed, and reports what
// the driver was asked once the box is answered.
int RunWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    SetSettingsFolder(QString::fromLocal8Bit(argv[2]));
    QApplication::setStyle(QStringLiteral("fusion"));
    GetAppGlobals().toolModel.ConnectSignals();
    GetAppGlobals().toolModel.GetSettings().SetJogDistance(0.0f, nullptr);
    GetAppGlobals().toolModel.GetSettings().SetJogSpeed(100.0f, nullptr);

    // No start-up dialogs or cameras of the program's own; the program's
    // command port stays free for its own tests.
    {
        ShellSeams& seams = GetShellSeams();
        seams.agreement = nullptr;
        seams.devicesDialog = nullptr;
        seams.initialDeviceDialog = nullptr;
        seams.helpDialog = nullptr;
        seams.updateCheck = nullptr;
        seams.cameraSetup = nullptr;
        seams.arguments = [] { return QStringList{QStringLiteral("Kerfwerks")}; };
    }
    auto window = std::make_unique<MainWindow>(nullptr, 0);
    RecordingProtocol driver;
    SetCurrentProtocol(&driver);
    window->show();

    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (!window->windowHandle() || !window->windowHandle()->isExposed())
                             return;
                         poll.stop();
                         window->machineControl->JogXPos_clicked();
                         std::printf("calls:%s\n", qPrintable(driver.calls.join(QLatin1Char(','))));
                         std::fflush(stdout);
                         app.quit();
                     });
    poll.start();
    const int result = app.exec();
    SetCurrentProtocol(nullptr);
    window.reset();
    DestroyAppGlobals();
    return result;
}

// The visible window of `pid` with exactly this title.
std::optional<ShownWindow> WindowTitled(qint64 pid, const QString& title)
{
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        if (WindowTitle(w.id) == title)
            return w;
    }
    return std::nullopt;
}

// Pixels of the window's area within a few levels of the colour.
int PixelsNear(const QImage& shot, const ShownWindow& w, const QColor& colour)
{
    int count = 0;
    for (int y = qMax(0, w.y); y < qMin(shot.height(), w.y + w.height); ++y)
    {
        for (int x = qMax(0, w.x); x < qMin(shot.width(), w.x + w.width); ++x)
        {
            const QColor c(shot.pixel(x, y));
            if (qAbs(c.red() - colour.red()) <= 6 && qAbs(c.green() - colour.green()) <= 6 &&
                qAbs(c.blue() - colour.blue()) <= 6)
                ++count;
        }
    }
    return count;
}
} // namespace

class TestZeroJogWindow : public QObject
{
    Q_OBJECT

private slots:
    void zeroJogShowsTheCriticalBox()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess child;
        child.setProcessEnvironment(home.Environment());
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(kChildSwitch), home.Settings()});
        QVERIFY(child.waitForStarted(30000));
        auto guard = qScopeGuard([&] { KillIfRunning(child); });
        const qint64 pid = child.processId();

        const QString title = QStringLiteral("Move distance is zero");
        std::optional<ShownWindow> box;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         box = WindowTitled(pid, title);
                         return box.has_value() || child.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "no box appeared");
        QVERIFY2(box, qPrintable(QString::fromUtf8(child.readAllStandardError())));
        // The main window is up behind it: as wide as its form, and as high
        // as the fonts of the machine make its bars.
        const QList<ShownWindow> shown = VisibleWindows(pid);
        QVERIFY(std::any_of(shown.begin(), shown.end(),
                            [](const ShownWindow& w) { return w.width == 1722 && w.height >= 883; }));

        // The box maps a moment before it is painted: shots are retaken until
        // the critical picture's red shows in it.
        const QString shotPath = home.dir.filePath(QStringLiteral("zero_jog.png"));
        const QColor critical(0xE7, 0x4C, 0x3C);
        QImage shot;
        PollUntil(
            [&]
            {
                shot = Screenshot(shotPath);
                return !shot.isNull() && PixelsNear(shot, *box, critical) > 500;
            },
            15000);
        QVERIFY2(!shot.isNull(), "no screenshot");
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty())
            shot.save(keep + QStringLiteral("/zero_jog_box.png"));
        // The 64-pixel picture is mostly that red; outside the box there is none.
        const int inBox = PixelsNear(shot, *box, critical);
        QVERIFY2(inBox > 500 && inBox < 64 * 64, qPrintable(QString::number(inBox)));
        const ShownWindow left{QString(), 0, 0, qMax(0, box->x - 1), shot.height()};
        QCOMPARE(PixelsNear(shot, left, critical), 0);

        QVERIFY(PressKeys(box->id, {QStringLiteral("Return")}));
        QVERIFY2(child.waitForFinished(kTimeoutMs), "the box did not close");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QString report = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(report.contains(QStringLiteral("calls:\n")), qPrintable(report));
    }
};

int main(int argc, char** argv)
{
    if (argc > 2 && qstrcmp(argv[1], kChildSwitch) == 0)
        return RunWindow(argc, argv);
    QCoreApplication app(argc, argv);
    TestZeroJogWindow test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_zerojogwindow.moc"
