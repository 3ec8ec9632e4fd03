// The camera wizards of the head camera under a real X server: the
// alignment wizard's manual mode on the test camera shows the drawn target,
// and a double-click on the target centre in the first marking step puts
// the red cross marker there; the tag-tracking lens calibration follows the
// printed board (green tag marks) and a click on Capture takes a sample.

#include "support/TestSupport.h"
#include "support/WindowTesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

namespace
{
constexpr int kStartTimeoutMs = 60000;

// Measures how far red leads the stronger of the other two channels, not its brightness: (255,
// 150, 100) leads by 105 and counts, a pale (255, 200, 200) leads by 55 and does not.
bool IsRed(QColor c)
{
    return c.red() - std::max(c.green(), c.blue()) > 80;
}

// The square has 2 * half + 1 pixels per side, so 6 means 13 x 13 = 169 points. Points outside the
// image are skipped, and a null screenshot gives 0.
int RedAround(const QImage& shot, QPoint at, int half)
{
    int n = 0;
    for (int y = at.y() - half; y <= at.y() + half; ++y)
        for (int x = at.x() - half; x <= at.x() + half; ++x)
            if (shot.rect().contains(x, y) && IsRed(shot.pixelColor(x, y)))
                ++n;
    return n;
}
} // namespace

// Both tests start the same harness, without an argument for the alignment wizard and with
// "calibration" for the lens calibration. Each reads the printed places, acts with xdotool, and
// checks the result both in the harness's lines and on screenshots.
class TestHeadCameraWindow : public QObject
{
    Q_OBJECT

private slots:
    void markTheTargetCentre()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        program.setProcessEnvironment(home.Environment());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardOutput);
        program.start(QStringLiteral(KW_HEAD_CAMERA_HARNESS), {});
        QVERIFY(program.waitForStarted(30000));

        QMap<QString, QList<double>> lines;
        // Marker lines repeat, so they are kept in order and the last one is the current position.
        // Other lines go into the map, where the newest replaces the older.
        QList<QList<double>> markers;
        // Takes the complete lines that are there and does not wait for more, so callers wait for
        // output first.
        auto readLines = [&]() {
            while (program.canReadLine())
            {
                const QStringList words = QString::fromUtf8(program.readLine()).simplified().split(' ');
                QList<double> numbers;
                for (int i = 1; i < words.size(); ++i)
                    numbers.append(words[i].toDouble());
                if (words.value(0) == QLatin1String("marker"))
                    markers.append(numbers);
                else
                    lines.insert(words.value(0), numbers);
            }
        };
        QElapsedTimer clock;
        clock.start();
        // Both the view and a first marker are needed. The loop also ends on timeout or when the
        // program stops, and the checks after it find out what is missing.
        while ((!lines.contains(QStringLiteral("view")) || markers.isEmpty()) && clock.elapsed() < kStartTimeoutMs &&
               program.state() == QProcess::Running)
        {
            if (program.waitForReadyRead(200))
                readLines();
        }
        QVERIFY(lines.contains(QStringLiteral("target")));
        QVERIFY(lines.contains(QStringLiteral("view")));
        const QList<double> v = lines.value(QStringLiteral("view"));
        const QRect view{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
        QVERIFY(view.width() > 300 && view.height() > 200);
        const QPoint target(int(lines.value(QStringLiteral("target"))[0]), int(lines.value(QStringLiteral("target"))[1]));
        QVERIFY(view.contains(target));
        // The first marker marks the picture centre, away from the target.
        QVERIFY(!markers.isEmpty());
        // Kept for the end of the test, which checks that this spot no longer shows a marker.
        const QPoint first(int(markers.last()[0]), int(markers.last()[1]));
        // The distance is |dx| + |dy|. More than 20 also keeps the two squares of the last
        // screenshot check apart: with 6 and 3 pixels around their centres they could touch only
        // up to 9 + 9 = 18.
        QVERIFY((first - target).manhattanLength() > 20);

        auto shotPath = [](const char* name)
        { return QDir::current().filePath(QStringLiteral("head_camera_%1.png").arg(QLatin1String(name))); };
        // The drawn target is in the view: a row just below the centre
        // crosses the rings and the vertical grid lines as dark runs;
        // between two rings the paper is light.
        QImage shot = Screenshot(shotPath("target"));
        QVERIFY(!shot.isNull());
        int dark = 0;
        bool wasDark = false;
        for (int dx = -60; dx <= 60; ++dx)
        {
            // lightness() is the mean of the largest and smallest channel. The limit of 190 also
            // takes in grey, softened lines, and neighbouring dark pixels count as one run.
            const bool isDark = shot.pixelColor(target.x() + dx, target.y() + 3).lightness() < 190;
            if (isDark && !wasDark)
                ++dark;
            wasDark = isDark;
        }
        QVERIFY2(dark >= 4, qPrintable(QString::number(dark)));
        // The marker must be painted where its line says it is: at least 6 red pixels among the
        // 169 around it.
        QVERIFY(RedAround(shot, first, 6) >= 6);

        QByteArray out;
        // Two clicks 60 ms apart at an unmoved pointer, close enough together to be taken as a
        // double-click.
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y()),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                         QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")},
                        out));
        // The marker moved to the double-clicked point, in picture pixels
        // within the view's rounding of one screen pixel.
        QVERIFY(PollUntil(
            [&] {
                program.waitForReadyRead(100);
                readLines();
                // The old marker was more than 20 away, so a distance of 3 or less can come only
                // from a new marker line.
                return (QPoint(int(markers.last()[0]), int(markers.last()[1])) - target).manhattanLength() <= 3;
            },
            15000));
        const QList<double> m = markers.last();
        // A marker line holds the screen position in numbers 0 and 1 and the picture position in 2
        // and 3. The target centre is expected at 470, 260 in the picture, with less than 4 pixels
        // of error each way.
        QVERIFY2(std::abs(m[2] - 470.0) < 4.0 && std::abs(m[3] - 260.0) < 4.0,
                 qPrintable(QStringLiteral("%1 %2").arg(m[2]).arg(m[3])));
        // The line can arrive before the window is repainted, so the screen is polled separately.
        // Red has to appear at the target and be gone from the old spot; a second marker left
        // behind would fail the test.
        QVERIFY(PollUntil(
            [&] {
                shot = Screenshot(shotPath("marked"));
                return RedAround(shot, target, 6) >= 6 && RedAround(shot, first, 3) == 0;
            },
            10000));

        QVERIFY2(EndedThroughInput(program), "the window did not end by itself, with 0, when its input closed");
    }

    void calibrationCapture()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        program.setProcessEnvironment(home.Environment());
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardOutput);
        program.start(QStringLiteral(KW_HEAD_CAMERA_HARNESS), {QStringLiteral("calibration")});
        QVERIFY(program.waitForStarted(30000));
        QMap<QString, QList<int>> places;
        QStringList texts;
        auto readLines = [&]() {
            while (program.canReadLine())
            {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                // Text lines are kept whole, because splitting them would break up the sentence.
                // Cutting the five characters of "text " turns "text 1 samples captured." into "1
                // samples captured."
                if (line.startsWith(QStringLiteral("text ")))
                {
                    texts.append(line.mid(5));
                    continue;
                }
                const QStringList words = line.split(' ');
                QList<int> numbers;
                for (int i = 1; i < words.size(); ++i)
                    numbers.append(words[i].toInt());
                places.insert(words.value(0), numbers);
            }
        };
        // Ends when "capture" is known. "view" is looked up right after without waiting, so it has
        // to be printed by then.
        QVERIFY(PollUntil(
            [&] {
                program.waitForReadyRead(100);
                readLines();
                return places.contains(QStringLiteral("capture"));
            },
            kStartTimeoutMs));
        const QList<int> v = places.value(QStringLiteral("view"));
        const QRect view{v.value(0), v.value(1), v.value(2), v.value(3)};
        // The board's tags are marked with translucent green squares.
        QImage shot;
        QVERIFY(PollUntil(
            [&] {
                shot = Screenshot(QDir::current().filePath(QStringLiteral("calibration_wizard_tags.png")));
                int green = 0;
                for (int y = view.top(); y < view.bottom(); y += 2)
                    for (int x = view.left(); x < view.right(); x += 2)
                    {
                        const QColor c = shot.pixelColor(x, y);
                        // Green must lead both other channels by more than 40, which a translucent
                        // mark still does: (128, 255, 128) leads by 127, while grey and white lead
                        // by 0. Every second pixel is looked at both ways, so 500 hits stand for
                        // about 2000 screen pixels.
                        if (c.green() > c.red() + 40 && c.green() > c.blue() + 40)
                            ++green;
                    }
                return green > 500;
            },
            10000));
        const QList<int> c = places.value(QStringLiteral("capture"));
        QByteArray out;
        // The click comes after the marks have been seen, so the board is already being followed
        // when the sample is taken.
        QVERIFY(RunTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(c.value(0)), QString::number(c.value(1)),
                         QStringLiteral("click"), QStringLiteral("1")},
                        out));
        QVERIFY2(PollUntil(
                     [&] {
                         program.waitForReadyRead(100);
                         readLines();
                         // contains() on a list compares whole entries, so the sentence must match
                         // exactly, including its count of 1.
                         return texts.contains(
                             QStringLiteral("1 samples captured. Try to capture more. Press Next when done."));
                     },
                     15000),
                 qPrintable(texts.join(QLatin1Char('|'))));
        // Closing the input is the signal for the harness to end by itself.
        program.closeWriteChannel();
        if (!program.waitForFinished(20000))
        {
            // Stopped before QFAIL, which returns from the test at once.
            program.kill();
            QFAIL("the window did not close when its input did");
        }
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestHeadCameraWindow)
#include "tst_headcamerawindow.moc"
