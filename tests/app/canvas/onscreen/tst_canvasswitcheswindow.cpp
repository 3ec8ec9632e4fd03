// The canvas's switches in the program's main window under a real X server:
// a click on the units button swaps millimetres for inches (the button reads
// "in" in the screenshot), a click on the status bar's "Move" switch turns
// the move handles off, and both are in the preferences the program stores
// when Ctrl+Q closes it.

#include "support/AgreementFixture.h"
#include "support/Python.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <optional>

namespace
{
constexpr int kMapTimeoutMs = 20000;

// Dark text pixels in the patch.
int DarkPixels(const QImage& shot, int x, int y, int w, int h)
{
    int dark = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
        {
            const QColor c(shot.pixel(i, j));
            if (c.red() < 110 && c.green() < 110 && c.blue() < 110)
                ++dark;
        }
    return dark;
}
} // namespace

class TestCanvasSwitchesWindow : public QObject
{
    Q_OBJECT

private slots:
    void unitsAndHandles()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("fixture"));
        QVERIFY(WriteReadySettings(prefsDir));

        QProcess program;
        QVERIFY(StartProgram(program, home.Environment(), {QStringLiteral("--prefsdir"), prefsDir}));
        auto guard = qScopeGuard([&] { KillIfRunning(program); });

        std::optional<ShownWindow> window;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         window = MainWindowOf(program.processId(), QSize(1722, 883));
                         return window.has_value() || program.state() != QProcess::Running;
                     },
                     kMapTimeoutMs),
                 "no main window");
        QVERIFY2(window, "the program ended");
        QVERIFY(FocusWindow(window->id));

        // The units button reads "mm": its text is narrower than "mm" once
        // it reads "in".
        const QString shotPath = home.dir.filePath(QStringLiteral("switches.png"));
        QImage before;
        QVERIFY(PollUntil(
            [&]
            {
                before = Screenshot(shotPath);
                return !before.isNull() &&
                       DarkPixels(before, window->x + kUnitsX - 15, window->y + kUnitsY - 7, 30, 14) > 20;
            },
            15000));
        const int mmInk = DarkPixels(before, window->x + kUnitsX - 15, window->y + kUnitsY - 7, 30, 14);

        QVERIFY(Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window->id,
                     QString::number(kUnitsX), QString::number(kUnitsY), QStringLiteral("click"),
                     QStringLiteral("1")}));
        QVERIFY(
            Xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window->id, QString::number(kMoveX),
                 QString::number(kMoveY), QStringLiteral("click"), QStringLiteral("1")}));

        QImage after;
        int inInk = 0;
        PollUntil(
            [&]
            {
                after = Screenshot(shotPath);
                if (after.isNull())
                    return false;
                inInk = DarkPixels(after, window->x + kUnitsX - 15, window->y + kUnitsY - 7, 30, 14);
                return inInk > 5 && inInk < mmInk * 3 / 4;
            },
            15000);
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty())
        {
            before.save(keep + QStringLiteral("/canvas_switches_before.png"));
            after.save(keep + QStringLiteral("/canvas_switches_after.png"));
        }
        QVERIFY2(inInk > 5 && inInk < mmInk * 3 / 4,
                 qPrintable(QStringLiteral("units button ink %1, was %2").arg(inInk).arg(mmInk)));

        QVERIFY(FocusWindow(window->id));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        // What the program stored, read by python3: inches with mm/s, no
        // move handles.
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QStringLiteral("import json, sys\n"
                                          "p = json.load(open(sys.stdin.readline().strip()))\n"
                                          "print(p['units'], p['ShowMoveHandles'], p['ShowScaleHandles'])\n"),
                           (prefsDir + QStringLiteral("/prefs.ini")).toUtf8() + '\n', out, error),
                 qPrintable(error));
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("4 False True"));
    }

private:
    // Inside the window: the units button of the numeric-edit bar and the
    // label of the status bar's "Move" switch.
    static constexpr int kUnitsX = 690;
    static constexpr int kUnitsY = 94;
    static constexpr int kMoveX = 30;
    static constexpr int kMoveY = 870;
};

QTEST_GUILESS_MAIN(TestCanvasSwitchesWindow)
#include "tst_canvasswitcheswindow.moc"
