// The preferences dialog over the real main window under a real X server:
// dragging "Toolbar Icon Size" from 2 to 4 with xdotool grows the main tool
// bar's icons from 24 to 40 pixels at once (measured in screenshots), and
// Cancel brings them back to 24. The nesting page address typed on the
// "Import / Export" page is checked as typed (red words, OK off for a local
// file) and, once OK stores it, is the page Nest Selected opens.

#include "support/WindowTesting.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <optional>

namespace
{
// Returns false when the folder or file can't be written. The stored size 2 is the starting point
// the icon test relies on: it measures as 24 pixels before the drag and again after Cancel.
bool WriteFixture(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QJsonObject device;
    device.insert(QStringLiteral("Name"), QStringLiteral("GRBL"));
    device.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench GRBL"));
    device.insert(QStringLiteral("Type"), QStringLiteral("None"));
    device.insert(QStringLiteral("Width"), 400.0);
    device.insert(QStringLiteral("Height"), 300.0);
    QJsonObject prefs;
    prefs.insert(QStringLiteral("DeviceList"), QJsonArray{device});
    prefs.insert(QStringLiteral("DefaultDevice"), 0);
    prefs.insert(QStringLiteral("ToolButtonSize"), 2);
    QFile file(folder + QStringLiteral("/prefs.ini"));
    // The local QFile closes on return, so the JSON is fully on disk before a caller starts the
    // program on this folder.
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(prefs).toJson()) > 0;
}

// Runs the program and keeps what it prints as lines of a word and its values. Lines are added and
// never removed, so searches from the end give the newest state, while WaitFor also accepts a line
// printed long ago.
struct Harness
{
    QProcess process;
    QStringList lines;

    // True means only that the process launched. Callers still have to WaitFor the mode's ready
    // line before they ask for rectangles.
    bool Start(const TestHome& home, const QString& settings,
               const QString& mode = QStringLiteral("--settings"))
    {
        process.setProcessEnvironment(home.Environment());
        process.start(ProgramPath(), {settings, mode});
        return process.waitForStarted(30000);
    }
    // The last "<word> <value>" line's value.
    QString LastValue(const QString& word)
    {
        Read();
        // Newest first: after "okstate 0" and then "okstate 1" this gives "1". Everything behind
        // the first space is returned, so a value may itself contain spaces.
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
            if (lines.at(i).startsWith(word + QLatin1Char(' ')))
                return lines.at(i).section(QLatin1Char(' '), 1);
        return QString();
    }
    void Read()
    {
        // Blocks for at most 50 ms, so polling callers stay responsive. A half-received line stays
        // in the process buffer until its newline arrives.
        process.waitForReadyRead(50);
        while (process.canReadLine())
            lines.append(QString::fromUtf8(process.readLine()).trimmed());
    }
    // Matches a whole line, so a line with a value must be passed complete, as in "stored " plus
    // the address. The wait ends early if the program exits; the second look at the lines then
    // tells success from a program that ended without the word.
    bool WaitFor(const QString& word, int timeoutMs)
    {
        return PollUntil(
                   [&]
                   {
                       Read();
                       return lines.contains(word) || process.state() != QProcess::Running;
                   },
                   timeoutMs) &&
               lines.contains(word);
    }
    // The last rectangle reported under `word`.
    std::optional<QRect> Last(const QString& word)
    {
        Read();
        for (qsizetype i = lines.size() - 1; i >= 0; --i)
        {
            const QStringList parts = lines.at(i).split(QLatin1Char(' '));
            // "button 10 20 32 32" has five parts and becomes a 32x32 rectangle at (10, 20). The
            // word is compared whole, so "handle" does not pick up a "handle4" line.
            if (parts.size() == 5 && parts.first() == word)
                return QRect(parts.at(1).toInt(), parts.at(2).toInt(), parts.at(3).toInt(),
                             parts.at(4).toInt());
        }
        return std::nullopt;
    }
    // Also runs when a failed QVERIFY returns early, so no program outlives its test. Closing its
    // input comes first, as the request to end; kill follows only after 15 seconds without an
    // exit.
    ~Harness()
    {
        if (process.state() == QProcess::Running)
        {
            process.closeWriteChannel();
            if (!process.waitForFinished(15000))
            {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
};

// The drawn icon inside a tool button: the bounding box of the pixels that
// differ clearly from the button's own corner colour.
QRect IconBox(const QImage& shot, const QRect& button)
{
    // This read is not clipped like the loop below: the button's corner must lie inside the
    // screenshot.
    const QColor background(shot.pixel(button.topLeft() + QPoint(1, 1)));
    QRect box;
    // Two pixels off each side keep the button's frame out of the measurement.
    const QRect inner = button.adjusted(2, 2, -2, -2) & shot.rect();
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
        {
            const QColor c(shot.pixel(x, y));
            const int d = qAbs(c.red() - background.red()) + qAbs(c.green() - background.green()) +
                          qAbs(c.blue() - background.blue());
            // The three channel differences are summed: 25 in each gives 75 and counts as icon, 15
            // in each gives 45 and counts as background. With no such pixel the box stays null,
            // with width 0.
            if (d > 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// The check's red words (#C0392B) drawn in `area`.
int RedIn(const QImage& shot, const QRect& area)
{
    int red = 0;
    const QRect r = area & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
        {
            const QColor c(shot.pixel(x, y));
            // The pure colour (192, 57, 43) passes with gaps of 135 and 149. An edge pixel blended
            // half with white, about (223, 156, 149), has a gap of only 67 and is left out.
            if (c.red() > 140 && c.red() - c.green() > 70 && c.red() - c.blue() > 70)
                ++red;
        }
    return red;
}

QString Text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}
} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

    // Waits until the settings button's icon measures about `size` pixels
    // (the icon art fills 97% of its square).
    bool IconMeasures(Harness& harness, const QString& shotPath, int size, QString& seen)
    {
        // For 24 the box may be 21 to 24 pixels each way, for 40 it may be 37 to 40, so neither
        // size can pass for the other. Shots are retaken because the tool bar needs time to
        // redraw.
        return PollUntil(
            [&]
            {
                // Asked anew on each try, since the button's rectangle can change with the icon
                // size.
                const std::optional<QRect> button = harness.Last(QStringLiteral("button"));
                const QImage shot = Screenshot(shotPath);
                if (!button || shot.isNull())
                    return false;
                const QRect box = IconBox(shot, *button);
                // Keeps the last measurement for the caller's failure message.
                seen = QStringLiteral("button %1, icon %2").arg(Text(*button), Text(box));
                return box.width() >= size - 3 && box.width() <= size && box.height() >= size - 3 &&
                       box.height() <= size;
            },
            15000);
    }

private slots:
    // A failure here makes Qt Test skip the test functions below.
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void iconSizePreviewAndCancel()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        const QString settings = home.dir.filePath(QStringLiteral("settings"));
        QVERIFY(WriteFixture(settings));
        Harness harness;
        QVERIFY(harness.Start(home, settings));
        QVERIFY2(harness.WaitFor(QStringLiteral("settings"), 40000), qPrintable(harness.lines.join(" / ")));
        const std::optional<QRect> handle = harness.Last(QStringLiteral("handle"));
        const std::optional<QRect> handle4 = harness.Last(QStringLiteral("handle4"));
        QVERIFY(handle && handle4);
        // The drag needs two distinct positions, with 4 to the right of 2.
        QVERIFY(handle4->center().x() > handle->center().x());

        const QString shotPath = home.dir.filePath(QStringLiteral("settings.png"));
        QString seen;
        QVERIFY2(IconMeasures(harness, shotPath, 24, seen), qPrintable(seen));

        // Drag the handle from 2 to 4.
        const QPoint from = handle->center();
        const QPoint to = handle4->center();
        QVERIFY(Xdo({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())}));
        QVERIFY(Xdo({QStringLiteral("mousedown"), QStringLiteral("1")}));
        // The move is split so the slider sees a drag and not one jump. From x 100 to 130 the
        // stops are 108, 115, 123 and 130; the last is exactly the target.
        for (int step = 1; step <= 4; ++step)
        {
            const QPoint p = from + (to - from) * step / 4;
            QVERIFY(Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}));
        }
        QVERIFY(Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}));
        // Nothing has been confirmed yet, so this proves the preview acts while the dialog is
        // still open.
        QVERIFY2(IconMeasures(harness, shotPath, 40, seen), qPrintable(seen));
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty())
            QFile::copy(shotPath, keep + QStringLiteral("/settings_icons40.png"));

        // Cancel: the stored size applies again.
        const QStringList dialog = harness.lines.filter(QRegularExpression(QStringLiteral("^dialog \\d+$")));
        // The number in this line is the window id the Escape key is sent to, so it must be
        // unambiguous.
        QCOMPARE(dialog.size(), 1);
        QVERIFY(PressKeys(dialog.first().section(QLatin1Char(' '), 1), {QStringLiteral("Escape")}));
        QVERIFY2(IconMeasures(harness, shotPath, 24, seen), qPrintable(seen));
        if (!keep.isEmpty())
            QFile::copy(shotPath, keep + QStringLiteral("/settings_icons24.png"));
    }

    void nestingAddressReachesThePage()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        const QString settings = home.dir.filePath(QStringLiteral("settings"));
        QVERIFY(WriteFixture(settings));
        Harness harness;
        QVERIFY(harness.Start(home, settings, QStringLiteral("--nesting")));
        QVERIFY2(harness.WaitFor(QStringLiteral("nesting"), 40000), qPrintable(harness.lines.join(" / ")));
        const std::optional<QRect> field = harness.Last(QStringLiteral("field"));
        const std::optional<QRect> ok = harness.Last(QStringLiteral("ok"));
        QVERIFY(field && ok);
        const QString dialog = harness.LastValue(QStringLiteral("dialog"));
        QVERIFY(!dialog.isEmpty());
        const QString shotPath = home.dir.filePath(QStringLiteral("nesting.png"));
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");

        // The order matters: the click puts the cursor in the field, and ctrl+a then selects the
        // old text so that typing replaces it. The first failing step stops the rest.
        auto typeAddress = [&](const QString& address)
        {
            return FocusWindow(dialog) &&
                   Xdo({QStringLiteral("mousemove"), QString::number(field->center().x()),
                        QString::number(field->center().y())}) &&
                   Xdo({QStringLiteral("click"), QStringLiteral("1")}) &&
                   PressKeys(dialog, {QStringLiteral("ctrl+a")}) &&
                   Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), address});
        };
        // Returns -1 when there is no rectangle or screenshot, so a failed measurement can't pass
        // as "no red words".
        auto redWords = [&]()
        {
            const std::optional<QRect> group = harness.Last(QStringLiteral("group"));
            const QImage shot = Screenshot(shotPath);
            return group && !shot.isNull() ? RedIn(shot, *group) : -1;
        };

        // A local file is no web page: the check says so in red, OK is off.
        QVERIFY(typeAddress(QStringLiteral("file:///tmp/nest.html")));
        QVERIFY2(PollUntil([&] { return harness.LastValue(QStringLiteral("okstate")) == QLatin1String("0"); },
                           10000),
                 qPrintable(harness.lines.join(" / ")));
        // OK's state and the drawn words are polled separately, as the repaint may come later than
        // the reported state.
        QVERIFY(PollUntil([&] { return redWords() > 30; }, 10000));
        if (!keep.isEmpty())
            QFile::copy(shotPath, keep + QStringLiteral("/settings_nesting_refused.png"));

        // A local http stand-in passes: the words go, OK comes back.
        const QString page = QStringLiteral("http://127.0.0.1:8765/nest");
        QVERIFY(typeAddress(page));
        QVERIFY(PollUntil([&] { return harness.LastValue(QStringLiteral("okstate")) == QLatin1String("1"); },
                          10000));
        QVERIFY(PollUntil([&] { return redWords() == 0; }, 10000));
        if (!keep.isEmpty())
            QFile::copy(shotPath, keep + QStringLiteral("/settings_nesting_accepted.png"));

        QVERIFY(Xdo({QStringLiteral("mousemove"), QString::number(ok->center().x()),
                     QString::number(ok->center().y())}));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
        // The typed string is reused for the comparison, so a changed or shortened address would
        // fail here. "stored" shows it was saved, "opened" that the saved address is what gets
        // used.
        QVERIFY2(harness.WaitFor(QStringLiteral("stored ") + page, 15000),
                 qPrintable(harness.lines.join(" / ")));
        QVERIFY2(harness.WaitFor(QStringLiteral("opened ") + page, 15000),
                 qPrintable(harness.lines.join(" / ")));
        // Covers the lines read so far, and finds the word anywhere in a line.
        QVERIFY(harness.lines.filter(QStringLiteral("warning")).isEmpty());
    }
};

// The test process needs no GUI application of its own: the windows belong to the started program
// and are reached through xdotool and screenshots.
QTEST_GUILESS_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"
