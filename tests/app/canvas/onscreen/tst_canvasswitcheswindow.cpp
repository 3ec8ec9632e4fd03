// The canvas's switches in the program's main window under a real X server:
// a click on the units button swaps millimetres for inches (the button reads
// "in" in the screenshot), a click on the status bar's "Move" switch turns
// the move handles off, and both are in the preferences the program stores
// when Ctrl+Q closes it.

#include "support/AgreementFixture.h"
#include "support/HarnessSession.h"
#include "support/Python.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <optional>

namespace
{
constexpr int kMapTimeoutMs = 20000;

// Dark text pixels in the patch.
int DarkPixels(const QImage& shot, const QRect& patch)
{
    int dark = 0;
    for (int j = patch.top(); j <= patch.bottom(); ++j)
        for (int i = patch.left(); i <= patch.right(); ++i)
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

        HarnessSession program;
        QVERIFY(program.Start(ProgramPath(), {QStringLiteral("--prefsdir"), prefsDir},
                              home.Environment()));
        const std::optional<ShownWindow> window = program.MainWindow(kMapTimeoutMs);
        QVERIFY2(window, qPrintable(QStringLiteral("no main window; the program ") + HowItEnded(program.process)));
        QVERIFY(FocusWindow(window->id));

        // Where the window put the units button and the "Move" switch.
        QRect units;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         units = program.Where(QStringLiteral("unitsButton"));
                         return !units.isEmpty();
                     },
                     kMapTimeoutMs),
                 "no units button");
        const std::optional<QPoint> move = program.Aim(QStringLiteral("showMoveBox"));
        QVERIFY2(move, "no Move switch");
        // The patch of the button's text.
        const QRect text(units.center() - QPoint(15, 7), QSize(30, 14));

        // The units button reads "mm": its text is narrower than "mm" once
        // it reads "in".
        const QString shotPath = home.dir.filePath(QStringLiteral("switches.png"));
        QImage before;
        QVERIFY(PollUntil(
            [&]
            {
                before = Screenshot(shotPath);
                return !before.isNull() && DarkPixels(before, text) > 20;
            },
            15000));
        const int mmInk = DarkPixels(before, text);

        QVERIFY(ClickAt(units.center().x(), units.center().y()));
        QVERIFY(ClickAt(move->x(), move->y()));

        QImage after;
        int inInk = 0;
        PollUntil(
            [&]
            {
                after = Screenshot(shotPath);
                if (after.isNull())
                    return false;
                inInk = DarkPixels(after, text);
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

        QVERIFY(KeysTo(window->id, {QStringLiteral("ctrl+q")}));
        QVERIFY(program.process.waitForFinished(30000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);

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
};

QTEST_GUILESS_MAIN(TestCanvasSwitchesWindow)
#include "tst_canvasswitcheswindow.moc"
