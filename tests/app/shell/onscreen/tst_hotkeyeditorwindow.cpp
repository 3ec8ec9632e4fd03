// The main window and its hot-key editor under a real X server: the editor
// maps at its form size under its title, the key entry shows the theme's
// active colour only while it has the focus (probed in screenshots), and
// the function key F3 and an Alt mnemonic typed with xdotool reach the
// window.

#include "support/AgreementFixture.h"
#include "support/WindowTesting.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <optional>

namespace
{
// The harness with its lines of output, ended by closing its input.
struct Harness
{
    // The members outlive one call: WaitFor fills and searches the same list, and the destructor
    // ends the process even when a failed check leaves a test early.
    QProcess process;
    // Keeps what has been read so far, so words can be waited for in another order than they were
    // printed.
    QStringList lines;

    // The settings path goes first, then the extra arguments. True means only that the process
    // runs; whether its windows are up is learnt by waiting for a word it prints.
    bool Start(const TestHome& home, const QString& settings, const QStringList& extra)
    {
        process.setProcessEnvironment(home.Environment());
        process.start(ProgramPath(), QStringList{settings} + extra);
        return process.waitForStarted(30000);
    }
    // The first line starting with `word`, split at blanks.
    std::optional<QStringList> WaitFor(const QString& word, int timeoutMs)
    {
        // Stays empty on a timeout or when the program ends without the word, so callers must test
        // it.
        std::optional<QStringList> found;
        PollUntil(
            [&]
            {
                // Takes in output for up to 50 ms without an event loop, which also paces the
                // poll.
                process.waitForReadyRead(50);
                // Only whole lines are taken; the start of an unfinished one stays buffered until
                // the next round.
                while (process.canReadLine())
                    lines.append(QString::fromUtf8(process.readLine()).trimmed());
                // Searches from the oldest line, so a word printed before this call is found too,
                // and its first occurrence wins.
                for (const QString& line : lines)
                {
                    // The blank ends the word: "row" matches "row 10 20 300 18" but not "rows 3".
                    if (line == word || line.startsWith(word + QLatin1Char(' ')))
                    {
                        found = line.split(QLatin1Char(' '));
                        return true;
                    }
                }
                // A program that has ended prints nothing more, so the poll stops here instead of
                // running out its time; `found` is then still empty.
                return process.state() != QProcess::Running;
            },
            timeoutMs);
        return found;
    }
    std::optional<QRect> Rect(const QString& word, int timeoutMs = 20000)
    {
        const std::optional<QStringList> parts = WaitFor(word, timeoutMs);
        // The word itself is part 0, so four numbers need five parts: "row 10 20 300 18" gives x
        // 10, y 20, width 300, height 18.
        if (!parts || parts->size() < 5)
            return std::nullopt;
        return QRect(parts->at(1).toInt(), parts->at(2).toInt(), parts->at(3).toInt(), parts->at(4).toInt());
    }
    ~Harness()
    {
        if (process.state() == QProcess::Running)
        {
            // End of input asks the program to finish by itself; kill is for one that has not done
            // so after 15 s. Both tests declare the harness after the home, so it is destroyed
            // first and the program ends while the home is still there.
            process.closeWriteChannel();
            if (!process.waitForFinished(15000))
            {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
};

QStringList WindowsNamed(const QString& name)
{
    // The name is a regular expression, matched against the windows of the whole display and not
    // of one process, hence the anchors in the callers' patterns.
    return SearchWindows({QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name});
}

bool Click(const QPoint& at)
{
    // Takes screen coordinates. Move and click are one xdotool call, run in that order.
    return Xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                QStringLiteral("click"), QStringLiteral("1")});
}

// Pixels of the rectangle's inner part within 6 of the colour.
int CountColour(const QImage& shot, const QRect& rect, const QColor& colour)
{
    int n = 0;
    // Leaves out a border of 4 pixels on each side: 100 x 20 becomes 92 x 12. A rectangle 8 pixels
    // wide or less has no inner part and counts 0.
    const QRect inner = rect.adjusted(4, 4, -4, -4);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
    {
        for (int x = inner.left(); x <= inner.right(); ++x)
        {
            // Read at the rectangle's own coordinates, so the shot and the rectangle must share
            // one origin.
            const QColor c(shot.pixel(x, y));
            // Each channel is compared by itself: for a red of 192, 186 to 198 passes.
            if (qAbs(c.red() - colour.red()) <= 6 && qAbs(c.green() - colour.green()) <= 6 &&
                qAbs(c.blue() - colour.blue()) <= 6)
                ++n;
        }
    }
    return n;
}
} // namespace

class TestHotKeyEditorWindow : public QObject
{
    Q_OBJECT

private slots:
    // When this fails, QtTest skips the tests below.
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void editorAndItsKeyEntry()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        const QString settings = home.dir.filePath(QStringLiteral("settings"));
        QVERIFY(WriteReadySettings(settings));
        Harness harness;
        QVERIFY(harness.Start(home, settings, {QStringLiteral("--hotkeys")}));
        // The first wait also covers the program's start, hence the longer limit.
        const std::optional<QRect> row = harness.Rect(QStringLiteral("row"), 40000);
        const std::optional<QRect> entry = harness.Rect(QStringLiteral("keyentry"));
        const std::optional<QRect> search = harness.Rect(QStringLiteral("search"));
        QVERIFY2(row && entry && search, qPrintable(harness.lines.join(" / ")));

        QStringList editors;
        // The assignment inside the condition keeps the ids of the round that succeeded;
        // `editors.first()` below relies on the list not being empty.
        QVERIFY(PollUntil(
            [&] { return !(editors = WindowsNamed(QStringLiteral("^Hotkey Editor$"))).isEmpty(); }, 15000));
        QByteArray out;
        QVERIFY(
            RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), editors.first()}, out));
        QVERIFY2(QString::fromUtf8(out).contains(QLatin1String("Geometry: 660x464")), out.constData());

        // Select the first command, then put the focus into the key entry.
        QVERIFY(Click(row->center()));
        QVERIFY(Click(entry->center()));
        const QColor active(0xC0, 0xFF, 0xC0);
        const QString shotPath = home.dir.filePath(QStringLiteral("editor.png"));
        QImage shot;
        int green = 0;
        // The result is not checked here, so that the last screenshot can be kept before the count
        // is judged.
        PollUntil(
            [&]
            {
                shot = Screenshot(shotPath);
                green = shot.isNull() ? 0 : CountColour(shot, *entry, active);
                // A quarter of the whole entry is enough, which leaves room for border and text:
                // at 200 x 24 more than 1200 pixels are needed, of 3072 in the inner part.
                return green > entry->width() * entry->height() / 4;
            },
            10000);
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty() && !shot.isNull())
            shot.save(keep + QStringLiteral("/hotkey_editor_focused.png"));
        QVERIFY2(green > entry->width() * entry->height() / 4,
                 qPrintable(QStringLiteral("active colour pixels: %1 of the entry %2 x %3")
                                .arg(green)
                                .arg(entry->width())
                                .arg(entry->height())));

        // The focus goes to the search box: the entry is plain again.
        QVERIFY(Click(search->center()));
        PollUntil(
            [&]
            {
                shot = Screenshot(shotPath);
                // A failed screenshot counts as -1, since 0 would pass for an entry without the
                // colour.
                green = shot.isNull() ? -1 : CountColour(shot, *entry, active);
                return green == 0;
            },
            10000);
        if (!keep.isEmpty() && !shot.isNull())
            shot.save(keep + QStringLiteral("/hotkey_editor_left.png"));
        QCOMPARE(green, 0);

        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), editors.first()}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(PollUntil([] { return WindowsNamed(QStringLiteral("^Hotkey Editor$")).isEmpty(); }, 10000));
    }

    void functionKeyAndMnemonicReachTheWindow()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        const QString settings = home.dir.filePath(QStringLiteral("settings"));
        QVERIFY(WriteReadySettings(settings));
        Harness harness;
        QVERIFY(harness.Start(home, settings, {}));
        const std::optional<QRect> window = harness.Rect(QStringLiteral("window"), 40000);
        QVERIFY2(window, qPrintable(harness.lines.join(" / ")));
        const qint64 pid = harness.process.processId();
        std::optional<ShownWindow> main;
        QVERIFY(PollUntil(
            [&]
            {
                for (const ShownWindow& w : VisibleWindows(pid))
                {
                    // Recognised by the size the harness printed; position is not compared.
                    if (w.width == window->width() && w.height == window->height())
                        main = w;
                }
                return main.has_value();
            },
            15000));
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main->id}));

        // F3: the device settings of the current device, titled after it.
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("F3")}));
        QStringList settingsWindows;
        QVERIFY2(PollUntil(
                     [&] {
                         // No closing anchor, because the device's name follows.
                         return !(settingsWindows = WindowsNamed(QStringLiteral("^Device settings for ")))
                                     .isEmpty();
                     },
                     15000),
                 "F3 opened no device settings");
        // Without a window manager the new dialog need not have the focus yet.
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), settingsWindows.first()}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
        QVERIFY(
            PollUntil([] { return WindowsNamed(QStringLiteral("^Device settings for ")).isEmpty(); }, 10000));

        // Alt+F: the File menu drops down below its title.
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main->id}));
        // Used only in the failure message.
        const int before = VisibleWindows(pid).size();
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("alt+f")}));
        std::optional<ShownWindow> menu;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         for (const ShownWindow& w : VisibleWindows(pid))
                         {
                             // The menu is another window of the process whose corner lies less
                             // than 100 pixels to the right of the main window's corner and 1 to
                             // 59 below it: with the main window at (0, 0), one at (0, 22) counts
                             // and one at (0, 80) does not.
                             if (w.id != main->id && w.x >= main->x && w.x < main->x + 100 && w.y > main->y &&
                                 w.y < main->y + 60)
                                 menu = w;
                         }
                         return menu.has_value();
                     },
                     10000),
                 qPrintable(QStringLiteral("windows before: %1").arg(before)));
        // An open menu would take the keys that follow.
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));

        // Keys whose X delivery may differ from the form's texts: reported,
        // the texts stay as they are.
        for (const char* key : {"Pause", "ctrl+Cancel", "super+ctrl+shift+a"})
        {
            QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main->id}));
            // Without this, the Zoom In line of the round before would end the wait below at once.
            harness.lines.clear();
            // Zoom In after the key: once it has run, so has the key.
            QVERIFY(Xdo({QStringLiteral("key"), QString::fromLatin1(key), QStringLiteral("ctrl+equal")}));
            QVERIFY(harness.WaitFor(QStringLiteral("triggered actionZoom_In"), 10000));
            QStringList triggered;
            for (const QString& line : harness.lines)
            {
                // "triggered " is ten characters, so "triggered actionOpen" is listed as
                // "actionOpen".
                if (line.startsWith(QLatin1String("triggered ")) &&
                    line != QLatin1String("triggered actionZoom_In"))
                    triggered.append(line.mid(10));
            }
            qInfo("xdotool key %s under Xvfb ran: %s", key,
                  triggered.isEmpty() ? "nothing" : qPrintable(triggered.join(QLatin1String(", "))));
        }
        // What the keys triggered is only logged; the check is that none of them ended the
        // program.
        QCOMPARE(harness.process.state(), QProcess::Running);
    }
};

// A core application is enough: the windows belong to the started program, and the test only reads
// images.
QTEST_GUILESS_MAIN(TestHotKeyEditorWindow)
#include "tst_hotkeyeditorwindow.moc"
