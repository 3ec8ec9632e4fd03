// The camera help dialogs under a real X server: sizes typed into the
// camera selection help with xdotool fill its table with ten rows (read
// from a screenshot), and a click on the head-mount picture closes the
// mounting question with choice 2.

#include "support/WindowTesting.h"

#include <QMap>
#include <QProcess>
#include <QtTest>

namespace
{
// This limit covers the wait for the harness's own report lines. The start of the process has its
// own 30 s before that.
constexpr int kStartTimeoutMs = 60000;

// Reads "name numbers..." lines of the harness until `done` holds.
struct HarnessLines
{
    // A reference, so the process has to outlive this object. In both tests it is declared first
    // and therefore destroyed last.
    QProcess& program;
    // Keyed by the first word of a line. A later line with the same word replaces the earlier
    // numbers, which is why repeated lines are counted in `lines` instead.
    QMap<QString, QList<int>> places;
    QStringList lines;

    // `done` is asked before anything is read, so a condition that already holds returns at once.
    // After that it is asked again once all complete lines in the buffer are stored. The result is
    // false when the time is up or the program is no longer running.
    bool ReadUntil(const std::function<bool()>& done, int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done())
        {
            if (clock.elapsed() > timeoutMs || program.state() != QProcess::Running)
                return false;
            // canReadLine() comes first because waitForReadyRead() waits for new data and would
            // sit out its 100 ms over a line already buffered. The short slice brings the loop
            // back to the time and state check.
            if (!program.canReadLine() && !program.waitForReadyRead(100))
                continue;
            while (program.canReadLine())
            {
                const QString line = QString::fromUtf8(program.readLine()).trimmed();
                lines.append(line);
                const QStringList words = line.split(' ');
                QList<int> numbers;
                // Word 0 is the key, so the numbers start at 1: "rows 10 60 580 300" is stored as
                // rows -> {10, 60, 580, 300}. A word that is no integer becomes 0.
                for (int i = 1; i < words.size(); ++i)
                    numbers.append(words[i].toInt());
                places.insert(words.value(0), numbers);
            }
        }
        return true;
    }
    // Matches whole trimmed lines, so "table 10" does not count "table 100".
    int Count(const QString& line) const { return int(lines.count(line)); }
};

// Takes a place in screen pixels. The pointer is moved first because xdotool clicks wherever it
// stands. A place that was never reported gives 0, 0 through value() instead of an index out of
// range.
bool ClickAt(const QList<int>& at)
{
    return Xdo({QStringLiteral("mousemove"), QString::number(at.value(0)), QString::number(at.value(1)),
                QStringLiteral("click"), QStringLiteral("1")});
}

QString ShotPath(const char* name)
{
    return QDir::current().filePath(QStringLiteral("camera_help_%1.png").arg(QLatin1String(name)));
}

// Pixels of text (dark on the light table) inside a rectangle.
int DarkPixels(const QImage& shot, const QRect& area)
{
    int n = 0;
    // Clipping keeps pixelColor() inside the image. A null screenshot leaves an empty rectangle
    // and counts 0, the same as an empty table, so a caller expecting 0 has to check for null
    // first.
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
        {
            const QColor c = shot.pixelColor(x, y);
            // All three channels must be dark: grey (100, 100, 100) counts, a strong red (200, 0,
            // 0) does not.
            n += (c.red() < 110 && c.green() < 110 && c.blue() < 110) ? 1 : 0;
        }
    return n;
}

// xprop's line for the title; empty when the window went away.
QString WindowName(const QString& id)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("WM_NAME")}, out))
        return QString();
    return QString::fromUtf8(out).trimmed();
}

void Start(QProcess& program, const TestHome& home, const QString& mode)
{
    // Environment and channels have to be set before start(). Separate channels keep error output
    // from mixing with the lines that are parsed. The function does not wait, so callers follow it
    // with waitForStarted().
    program.setProcessEnvironment(home.Environment());
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.setReadChannel(QProcess::StandardOutput);
    program.start(ProgramPath(), {mode});
}
} // namespace

// Each test starts its own process in its own home, waits for the places it prints, and then works
// on the real window with screenshots and xdotool. The dialog's answer comes back as the exit
// code: 0 after Escape, 2 after the head-mount click.
class TestCameraHelpWindow : public QObject
{
    Q_OBJECT

private slots:
    void typedSizesFillTheTable()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        Start(program, home, QStringLiteral("chooser"));
        QVERIFY(program.waitForStarted(30000));
        HarnessLines out{program, {}, {}};
        // The lookups of "window", "width" and "height" further down do not wait, so those lines
        // have to be in by the time "rows" arrives.
        QVERIFY(out.ReadUntil([&] { return out.places.contains(QStringLiteral("rows")); }, kStartTimeoutMs));

        const QList<int> w = out.places.value(QStringLiteral("window"));
        QCOMPARE(w.value(2), 606);
        QCOMPARE(w.value(3), 437);
        // The list stays in a local of its own, so it outlives each use of `window` below.
        const QList<ShownWindow> shown = VisibleWindows(program.processId());
        const ShownWindow* window = FindWindow(shown, 606, 437);
        QVERIFY2(window, "no 606 x 437 window on the screen");
        // The quotes belong to xprop's output. Searching with them demands the whole title, not
        // just a part of it.
        QVERIFY(WindowName(window->id).contains(QStringLiteral("\"Camera Selection Help\"")));

        // Nothing in the table before a size is typed.
        QImage shot = Screenshot(ShotPath("empty"));
        QVERIFY(!shot.isNull());
        const QList<int> v = out.places.value(QStringLiteral("rows"));
        const QRect viewport(v.value(0), v.value(1), v.value(2), v.value(3));
        // The inset of 2 pixels per side leaves the edge of the viewport out of the count.
        QCOMPARE(DarkPixels(shot, viewport.adjusted(2, 2, -2, -2)), 0);

        // Typed keys go to the focused window, which only the test sets.
        QVERIFY(FocusWindow(window->id));
        QVERIFY(ClickAt(out.places.value(QStringLiteral("width"))));
        // Selects what the field holds, so the typed digits replace it instead of being added to
        // it.
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"),
                     QStringLiteral("600")}));
        QVERIFY(ClickAt(out.places.value(QStringLiteral("height"))));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"),
                     QStringLiteral("400")}));
        // 4, 40 and 400 each rebuild the table with ten rows.
        QVERIFY2(out.ReadUntil([&] { return out.Count(QStringLiteral("table 10")) >= 3; }, 20000),
                 qPrintable(out.lines.join(QLatin1Char('|'))));

        // Each of the ten rows shows text; below them the table is empty.
        int bottom = viewport.top();
        // Polled with a new screenshot each time, because the "table" line can arrive before the
        // rows are painted.
        QVERIFY(PollUntil(
            [&]
            {
                shot = Screenshot(ShotPath("rows"));
                for (int i = 0; i < 10; ++i)
                {
                    const QList<int> r = out.places.value(QStringLiteral("row%1").arg(i));
                    // The size is tested first, as r[0] to r[3] would be out of range on a missing
                    // row. One pixel is cut at the top and bottom to keep borders out: a row at y
                    // 100 with height 20 is scanned from 101 to 118.
                    if (r.size() < 4 || DarkPixels(shot, QRect(r[0], r[1] + 1, r[2], r[3] - 2)) < 20)
                        return false;
                    // The first y below this row; after a successful pass it belongs to row 9.
                    bottom = r[1] + r[3];
                }
                return true;
            },
            10000));
        // With `bottom` at 260 and the viewport ending at 400, this scans y 262 to 397, clear of
        // the last row and of the frame.
        QCOMPARE(DarkPixels(shot, QRect(viewport.left() + 2, bottom + 2, viewport.width() - 4,
                                        viewport.bottom() - bottom - 4)),
                 0);
        // Alternating rows: the first two differ at the right end.
        const QList<int> r0 = out.places.value(QStringLiteral("row0"));
        const QList<int> r1 = out.places.value(QStringLiteral("row1"));
        const int x = viewport.right() - 3;
        QVERIFY(shot.pixelColor(x, r0[1] + r0[3] / 2) != shot.pixelColor(x, r1[1] + r1[3] / 2));

        QVERIFY(PressKeys(window->id, {QStringLiteral("Escape")}));
        if (!program.waitForFinished(20000))
        {
            // QFAIL returns from the test, so the process is stopped before it.
            program.kill();
            QFAIL("the dialog did not close on Escape");
        }
        // The exit code means something only after a normal exit, so the status is checked first.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void headMountButtonAnswersTwo()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        QProcess program;
        Start(program, home, QStringLiteral("type"));
        QVERIFY(program.waitForStarted(30000));
        HarnessLines out{program, {}, {}};
        QVERIFY(out.ReadUntil([&] { return out.places.contains(QStringLiteral("head")); }, kStartTimeoutMs));
        const QList<int> w = out.places.value(QStringLiteral("window"));
        const QList<ShownWindow> shown = VisibleWindows(program.processId());
        // The size to look for is the one the harness reported, not a fixed pair as in the other
        // test.
        const ShownWindow* window = FindWindow(shown, w.value(2), w.value(3));
        QVERIFY(window);
        QVERIFY(WindowName(window->id).contains(QStringLiteral("Choose your camera mounting position")));

        // The two buttons show their pictures: the head mount has the red
        // laser head, the overhead one the red work piece.
        const QImage shot = Screenshot(ShotPath("mounting"));
        QVERIFY(!shot.isNull());
        // Counts strongly red pixels in a box of 192 x 192 around the centre: a centre at x 100
        // covers 4 to 195. It indexes the list directly, so the place needs two numbers.
        auto red = [&](const QList<int>& centre)
        {
            int n = 0;
            for (int y = centre[1] - 96; y < centre[1] + 96; ++y)
                for (int x = centre[0] - 96; x < centre[0] + 96; ++x)
                {
                    const QColor c = shot.pixelColor(x, y);
                    n += (c.red() > 200 && c.green() < 100 && c.blue() < 100) ? 1 : 0;
                }
            return n;
        };
        QVERIFY(red(out.places.value(QStringLiteral("head"))) > 1000);
        QVERIFY(red(out.places.value(QStringLiteral("overhead"))) > 200);

        QVERIFY(ClickAt(out.places.value(QStringLiteral("head"))));
        if (!program.waitForFinished(20000))
        {
            program.kill();
            QFAIL("the dialog did not close on the click");
        }
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 2);
        // ReadUntil has already taken the lines up to "head"; this reads what came after them. The
        // process has ended by now, so its output is complete.
        QVERIFY(QString::fromUtf8(program.readAllStandardOutput()).contains(QStringLiteral("choice 2")));
    }
};

QTEST_GUILESS_MAIN(TestCameraHelpWindow)
#include "tst_camerahelpwindow.moc"
