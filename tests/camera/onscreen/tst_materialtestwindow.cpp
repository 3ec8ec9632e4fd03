// The material test dialog under a real X server over a fake G-code driver:
// it opens at its designed size, its form is drawn, and a click on Preview
// reaches the window's job road as a preview of the grid.

#include "support/WindowTesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

// Runs the dialog's harness as a child process and works it from outside, through its printed
// lines, the X server and xdotool. Lines starting with JOB are collected as jobs, and the others
// are kept as numbers by their first word. The size and click point must have been read before the
// window is looked up, and the window must be drawn before the click is sent. Closing the
// harness's input at the end has to make it exit with 0.
class TestMaterialTestWindow : public QObject
{
    Q_OBJECT

private slots:
    void previewReachesTheJobRoad()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        program.setProcessEnvironment(home.Environment());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardOutput);
        program.start(ProgramPath(), {});
        QVERIFY(program.waitForStarted(30000));
        // A failed check returns from the method at once; this guard then kills the harness still
        // running. After a normal end the state is no longer Running and it does nothing.
        auto stop = qScopeGuard([&] {
            if (program.state() == QProcess::Running)
            {
                program.kill();
                program.waitForFinished(5000);
            }
        });

        QMap<QString, QList<int>> places;
        QStringList jobs;
        auto readLines = [&]() {
            while (program.canReadLine())
            {
                const QStringList words = QString::fromUtf8(program.readLine()).simplified().split(' ');
                // Job lines are kept in order and with repeats, unlike the places, where a later
                // line replaces an earlier one of the same name.
                if (words.value(0) == QLatin1String("JOB"))
                {
                    jobs.append(words.mid(1).join(' '));
                    continue;
                }
                QList<int> numbers;
                for (int i = 1; i < words.size(); ++i)
                    numbers.append(words[i].toInt());
                places.insert(words.value(0), numbers);
            }
        };
        // Waits for two different names, as size and preview are both needed below. An early exit
        // also ends the poll, and the size comparison then fails on the empty list.
        QVERIFY(PollUntil(
            [&] {
                program.waitForReadyRead(100);
                readLines();
                return places.size() >= 2 || program.state() != QProcess::Running;
            },
            60000));
        QCOMPARE(places.value(QStringLiteral("size")), (QList<int>{862, 379}));

        // The dialog's own window, mapped at 862 x 379.
        const ShownWindow* window = nullptr;
        // Declared outside the lambda because the window pointer found in it is still used after
        // the poll.
        QList<ShownWindow> windows;
        QVERIFY(PollUntil(
            [&] {
                windows = VisibleWindows(program.processId());
                window = FindWindow(windows, 862, 379);
                return window != nullptr;
            },
            20000));
        const QRect frame(window->x, window->y, window->width, window->height);

        const QString shotPath = QDir::current().filePath(QStringLiteral("material_test_window.png"));
        QImage shot;
        QVERIFY(PollUntil(
            [&] {
                shot = Screenshot(shotPath);
                if (shot.isNull())
                    return false;
                // The form is drawn: dark text and light controls inside.
                int dark = 0;
                // Every third pixel both ways is sampled, about 287 x 126 points, and more than
                // 200 of them must be dark. Each true comparison adds 1.
                for (int y = frame.top(); y < frame.bottom(); y += 3)
                    for (int x = frame.left(); x < frame.right(); x += 3)
                        dark += shot.pixelColor(x, y).lightness() < 90;
                return dark > 200;
            },
            20000));
        // Beyond the dialog the root window stays black.
        QCOMPARE(shot.pixelColor(frame.right() + 20, frame.bottom() + 20).lightness(), 0);

        const QList<int> preview = places.value(QStringLiteral("preview"));
        // The printed point is in screen coordinates, like the frame, and goes to xdotool
        // unchanged.
        QVERIFY(frame.contains(QPoint(preview.value(0), preview.value(1))));
        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(preview.value(0)),
                         QString::number(preview.value(1)), QStringLiteral("click"), QStringLiteral("1")},
                        out));
        QVERIFY2(PollUntil(
                     [&] {
                         program.waitForReadyRead(100);
                         readLines();
                         return !jobs.isEmpty();
                     },
                     15000),
                 "no job after the click");
        // Comparing the whole list also fails if one click produced two jobs. The line "JOB 4 1"
        // is stored without its first word.
        QCOMPARE(jobs, QStringList{QStringLiteral("4 1")});

        program.closeWriteChannel();
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitCode(), 0);
    }
};

// The test process shows no window of its own, so it needs no GUI application object.
QTEST_GUILESS_MAIN(TestMaterialTestWindow)
#include "tst_materialtestwindow.moc"
