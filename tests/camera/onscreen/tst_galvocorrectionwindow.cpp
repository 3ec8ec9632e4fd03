// The galvo lens correction wizard and the correction simulator under a real
// X server: each opens at its designed size; the wizard's Next button,
// clicked with xdotool, turns to the output settings page; the simulator's
// preview shows the square with its centre lines.

#include "support/WindowTesting.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace
{
// Holds one harness process and what it has printed so far. Start comes first, then WaitFor until
// the places are known, then Read inside the polls, and Quit at the end.
struct Harness
{
    QProcess program;
    QMap<QString, QList<int>> places;
    // Page numbers in the order they were reported, kept as text. They have their own list because
    // a map entry would hold only the latest one.
    QStringList pages;

    bool Start(const TestHome& home, const QString& mode)
    {
        program.setProcessEnvironment(home.Environment());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardOutput);
        program.start(ProgramPath(), {mode});
        return program.waitForStarted(30000);
    }
    // Waits at most 100 ms and ignores the result, because complete lines may already be buffered.
    // That wait also paces the polls that call it.
    void Read()
    {
        program.waitForReadyRead(100);
        while (program.canReadLine())
        {
            const QStringList words = QString::fromUtf8(program.readLine()).simplified().split(' ');
            // PAGE lines stay out of `places`, so they do not count towards the number WaitFor
            // looks for.
            if (words.value(0) == QLatin1String("PAGE"))
            {
                pages.append(words.value(1));
                continue;
            }
            QList<int> numbers;
            for (int i = 1; i < words.size(); ++i)
                numbers.append(words[i].toInt());
            places.insert(words.value(0), numbers);
        }
    }
    // Also true once the program has ended, so a crash does not cost the full minute. Callers
    // therefore check the values next: after an early end "size" is missing and the comparison
    // fails.
    bool WaitFor(int count)
    {
        return PollUntil(
            [&] {
                Read();
                return places.size() >= count || program.state() != QProcess::Running;
            },
            60000);
    }
    // Ends the harness through its input: no key is left held for the
    // next program on the display.
    bool Quit()
    {
        program.closeWriteChannel();
        return program.waitForFinished(20000) && program.exitStatus() == QProcess::NormalExit &&
               program.exitCode() == 0;
    }
    // Runs as well when a failed check returns early from the test. After a successful Quit the
    // process has ended and nothing happens here; otherwise it is killed and waited for, so the
    // QProcess is not destroyed while running.
    ~Harness()
    {
        if (program.state() == QProcess::Running)
        {
            program.kill();
            program.waitForFinished(5000);
        }
    }
};
} // namespace

// Both tests run the same harness in a different mode, compare the reported size, and then find
// the window of that size on the screen. They end it through Quit, so a bad exit code fails the
// test too.
class TestGalvoCorrectionWindow : public QObject
{
    Q_OBJECT

private slots:
    void wizardTurnsThePage()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        Harness h;
        QVERIFY(h.Start(home, QStringLiteral("wizard")));
        // Two places are needed here, "size" and "next"; the simulator test waits for "size" and
        // "image".
        QVERIFY(h.WaitFor(2));
        // The parentheses keep the comma inside the braces from splitting the macro's arguments.
        QCOMPARE(h.places.value(QStringLiteral("size")), (QList<int>{927, 670}));
        const ShownWindow* window = nullptr;
        // Refilled on each attempt, but declared outside the lambda so that it still exists when
        // `window` is used after the poll.
        QList<ShownWindow> windows;
        QVERIFY(PollUntil(
            [&] {
                windows = VisibleWindows(h.program.processId());
                window = FindWindow(windows, 927, 670);
                return window != nullptr;
            },
            20000));
        const QImage shot = Screenshot(QDir::current().filePath(QStringLiteral("galvo_wizard_window.png")));
        QVERIFY(!shot.isNull());
        const QList<int> next = h.places.value(QStringLiteral("next"));
        // Makes sure that the click lands in the wizard and not on something else on the display.
        QVERIFY(QRect(window->x, window->y, window->width, window->height).contains(next.value(0), next.value(1)));
        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(next.value(0)), QString::number(next.value(1)),
                         QStringLiteral("click"), QStringLiteral("1")},
                        out));
        QVERIFY2(PollUntil(
                     [&] {
                         // The PAGE line arrives only through Read, so the poll has to keep
                         // reading.
                         h.Read();
                         return h.pages.contains(QStringLiteral("1"));
                     },
                     15000),
                 qPrintable(h.pages.join(QLatin1Char(','))));
        QVERIFY(h.Quit());
    }

    void simulatorDrawsTheSquare()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        Harness h;
        QVERIFY(h.Start(home, QStringLiteral("simulator")));
        QVERIFY(h.WaitFor(2));
        QCOMPARE(h.places.value(QStringLiteral("size")), (QList<int>{739, 526}));
        const ShownWindow* window = nullptr;
        QList<ShownWindow> windows;
        QVERIFY(PollUntil(
            [&] {
                windows = VisibleWindows(h.program.processId());
                window = FindWindow(windows, 739, 526);
                return window != nullptr;
            },
            20000));
        const QList<int> image = h.places.value(QStringLiteral("image"));
        const QRect view(image.value(0), image.value(1), image.value(2), image.value(3));
        QVERIFY(view.width() > 100 && view.height() > 100);
        // Field 110, square 80: the lines stand at 256 -+ 186 of 512 pixels
        // and at the centre; count dark runs along the middle row.
        QImage shot;
        int runs = 0;
        QVERIFY2(PollUntil(
                     [&] {
                         shot = Screenshot(QDir::current().filePath(QStringLiteral("galvo_simulator_window.png")));
                         // A null image has no pixels to look at, so this attempt is given up and
                         // the next one tries again.
                         if (shot.isNull())
                             return false;
                         // An eighth of the height below the middle, so that the row does not run
                         // along the horizontal centre line and turn into one long dark run. At
                         // 512 pixels this is y 320, between the centre at 256 and the lower side
                         // at 442.
                         const int y = view.top() + view.height() / 2 + view.height() / 8;
                         runs = 0;
                         bool wasDark = false;
                         for (int x = view.left(); x < view.right(); ++x)
                         {
                             const bool dark = shot.pixelColor(x, y).lightness() < 100;
                             // Counts a run at its first dark pixel, so a line several pixels
                             // thick counts once. Left side, centre line and right side make
                             // three; at 512 pixels they stand near x 70, 256 and 442.
                             if (dark && !wasDark)
                                 ++runs;
                             wasDark = dark;
                         }
                         return runs == 3;
                     },
                     15000),
                 qPrintable(QString::number(runs)));
        QVERIFY(h.Quit());
    }
};

QTEST_GUILESS_MAIN(TestGalvoCorrectionWindow)
#include "tst_galvocorrectionwindow.moc"
