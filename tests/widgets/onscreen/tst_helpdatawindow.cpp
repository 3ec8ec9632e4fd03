// The support-data viewer in a real window under the test's X server. The
// test runs itself as two more programs: one that owns the X clipboard with
// the support data (as the instance that generated it would) and reports
// what the clipboard holds whenever another program takes it over
// ("--own-clipboard <file>"), and the program that shows the viewer
// ("--show-viewer"), which reports where its parts are and the tree's top
// keys after every load. Found and driven with xdotool, read with xprop and
// ImageMagick screenshots.

#include "CoreGui/services/SupportData.h"
#include "CoreGui/settings/AppPrefs.h"
#include "widgets/HelpData.h"

#include "support/WindowTesting.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace
{
// Writes a widget's place as one report line of five fields split by single spaces, the form
// ParseRect takes apart again. A tree at screen position 52,60 that is 500 wide and 400 high gives
// "TREE 52 60 500 400". The label must hold no space, or the field count is wrong.
QString Geometry(const char* what, const QWidget* widget)
{
    // Screen coordinates, because the test moves the mouse and reads screenshot pixels with these
    // numbers.
    const QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(QLatin1String(what))
        .arg(origin.x())
        .arg(origin.y())
        .arg(widget->width())
        .arg(widget->height());
}

// Joins the first column of the top-level rows. With no model or no rows the result is "KEYS "
// with a trailing space, which the reader's trimming turns into the bare "KEYS" that emptyViewer
// expects.
QString TopKeys(const QTreeView* tree)
{
    QStringList keys;
    const QAbstractItemModel* model = tree->model();
    for (int row = 0; model && row < model->rowCount(); ++row)
        keys.append(model->index(row, 0).data().toString());
    return QStringLiteral("KEYS ") + keys.join(QLatin1Char(','));
}

// Runs the viewer and reports in a fixed order: the geometry, the top keys, the first row if there
// is one, then READY. The test stops waiting at READY and looks the other lines up afterwards, so
// a line it needs at startup must come before that one.
int ShowViewer(int argc, char** argv)
{
    QApplication app(argc, argv);
    HelpData viewer;
    viewer.move(40, 40);
    // The parts are looked up by object name, so these strings must match the names set in the
    // viewer.
    auto* tree = viewer.findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* load = viewer.findChild<QPushButton*>(QStringLiteral("pbLoad"));
    // After the viewer's own handler, which loads the text.
    QObject::connect(load, &QPushButton::clicked, [tree] { ReportToTest(TopKeys(tree)); });
    // A rejected dialog has result 0, which gives "FINISHED 0". The report goes out before quit(),
    // and quit() lets exec() return 0, the exit code CloseViewer asks for.
    QObject::connect(&viewer, &QDialog::finished, &app,
                     [&app](int result)
                     {
                         ReportToTest(QStringLiteral("FINISHED %1").arg(result));
                         app.quit();
                     });
    viewer.show();
    // Positions mean nothing before the window is on the screen. Ending with 2 also ends the
    // test's wait for READY early, since that wait gives up once the program has stopped.
    if (!QTest::qWaitForWindowExposed(&viewer, 20000))
        return 2;
    ReportToTest(Geometry("TREE", tree));
    ReportToTest(Geometry("TEXT", viewer.findChild<QPlainTextEdit*>(QStringLiteral("textInput"))));
    ReportToTest(Geometry("LOAD", load));
    // The state right after the first show. The click handler above reports only after a press of
    // the button.
    ReportToTest(TopKeys(tree));
    // The first row, where a click selects it: below the header, as high as
    // the fonts make a row.
    if (tree->model() && tree->model()->rowCount() > 0)
    {
        // visualRect() counts from the viewport, which starts below the header, so the viewport
        // and not the tree must map the point to the screen.
        const QRect row = tree->visualRect(tree->model()->index(0, 0));
        const QPoint origin = tree->viewport()->mapToGlobal(row.topLeft());
        ReportToTest(QStringLiteral("ROW %1 %2 %3 %4").arg(origin.x()).arg(origin.y()).arg(row.width()).arg(row.height()));
    }
    ReportToTest(QStringLiteral("READY"));
    return app.exec();
}

// Holds the text of `file` on the clipboard until it is killed. Under X the owning program hands
// out the contents on request, so it has to keep running while the viewer pastes.
int OwnClipboard(int argc, char** argv, const QString& file)
{
    QApplication app(argc, argv);
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return 2;
    const QString text = QString::fromUtf8(source.readAll());
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Setting the text below can raise this signal as well; the comparison keeps the program from
    // reporting its own text. Line breaks are written as the two characters \n so that a report
    // stays on one line.
    QObject::connect(clipboard, &QClipboard::dataChanged,
                     [clipboard, text]
                     {
                         const QString now = clipboard->text();
                         if (now != text)
                             ReportToTest(QStringLiteral("CLIPBOARD ") + QString(now).replace(QLatin1Char('\n'), QLatin1String("\\n")));
                     });
    clipboard->setText(text);
    // Reported only after the text is set, so a viewer started on this line finds it there.
    ReportToTest(QStringLiteral("OWNED"));
    return app.exec();
}

// The inverse of Geometry, used for the ROW line too: "ROW 50 80 300 20" becomes a rectangle at
// 50,80 of size 300 x 20. Any other number of fields, such as the empty string for a line never
// reported, gives a null rectangle that callers can test for.
QRect ParseRect(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    return parts.size() == 5 ? QRect(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt())
                             : QRect();
}

// Pixels of `area` that differ between two screenshots.
int Differences(const QImage& a, const QImage& b, const QRect& area)
{
    int count = 0;
    // bottom() and right() of a QRect are the last pixels inside it, hence <=: ten rows from 0 run
    // to 9. The area has to lie inside both images.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
    return count;
}

// Pixels inside the frame of `area` far from the colour of its bottom
// right corner (blank in any tree this size): text, lines, the header.
int Ink(const QImage& shot, const QRect& frame)
{
    // Three pixels come off each side so that the frame is not counted as ink.
    const QRect area = frame.adjusted(3, 3, -3, -3);
    const QColor base = shot.pixelColor(area.bottomRight());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
        {
            const QColor c = shot.pixelColor(x, y);
            // The three channel differences are added up. Black on white gives 765 and counts; a
            // light grey of 220 on white gives 105 and does not, so faint shading stays out of the
            // count.
            if (qAbs(c.red() - base.red()) + qAbs(c.green() - base.green()) + qAbs(c.blue() - base.blue()) > 150)
                ++count;
        }
    return count;
}

// Default preferences plus one library path, under a version string that nothing else produces.
// clipboardShownAtFirstShow looks for that version in what the viewer copies.
QString SupportText()
{
    AppPrefs prefs;
    prefs.ArtLibraries = QStringList{QStringLiteral("/srv/art/shop.kwlib")};
    return BuildSupportData(QStringLiteral("9.8.7-test"), prefs);
}
} // namespace

// The tests run in the order they are declared, and that order matters: emptyViewer needs a
// clipboard without an owner and leaves the picture of the empty tree that the second test
// compares with.
class TestHelpDataWindow : public QObject
{
    Q_OBJECT

    // One of the test's own programs and the lines it reported.
    struct Child
    {
        std::unique_ptr<QProcess> process;
        QStringList lines;

        // Starts this same executable with other arguments and returns once `ready` has been
        // reported. Old lines are dropped first, so a READY from an earlier run cannot satisfy the
        // wait.
        bool Start(const QProcessEnvironment& env, const QStringList& arguments, const QString& ready)
        {
            lines.clear();
            process = std::make_unique<QProcess>();
            process->setProcessEnvironment(env);
            // Warnings that Qt prints to standard error stay out of the report lines.
            process->setProcessChannelMode(QProcess::SeparateChannels);
            process->setReadChannel(QProcess::StandardOutput);
            process->start(QCoreApplication::applicationFilePath(), arguments);
            return process->waitForStarted(30000) && WaitForLine(ready, 60000);
        }

        // Waits for a whole line, not a prefix. Lines pile up in `lines`, so one that came earlier
        // succeeds at once. The poll also stops when the program ends; the second check then tells
        // a report from a mere exit.
        bool WaitForLine(const QString& line, int timeoutMs)
        {
            return PollUntil(
                       [&]
                       {
                           // Waiting on the process itself brings its output in without a running
                           // event loop. Lines are collected before the state is looked at, so a
                           // report made just before the exit still counts.
                           process->waitForReadyRead(10);
                           while (process->canReadLine())
                               lines.append(QString::fromUtf8(process->readLine()).trimmed());
                           return lines.contains(line) || process->state() != QProcess::Running;
                       },
                       timeoutMs) &&
                   lines.contains(line);
        }

        // Gives the earliest match. After a load there are two KEYS lines and this still returns
        // the one from startup; use WaitForLine for later ones.
        QString Line(const QString& prefix) const
        {
            for (const QString& line : lines)
                if (line.startsWith(prefix))
                    return line;
            return QString();
        }

        // Does nothing for a program that was never started or has ended. The clipboard owner has
        // no way of ending by itself, so it is killed, then waited for so that it is gone on
        // return.
        void Stop()
        {
            if (process && process->state() != QProcess::NotRunning)
            {
                process->kill();
                process->waitForFinished(10000);
            }
        }
    };

    // Declared before the two programs and so destroyed after them, since they run in its
    // environment.
    TestHome m_home;
    Child m_viewer;
    Child m_clipboard;

    bool StartViewer()
    {
        return m_viewer.Start(m_home.Environment(), {QStringLiteral("--show-viewer")}, QStringLiteral("READY"));
    }

    // Support data on the clipboard, owned by a program of its own.
    bool OwnClipboard(const QString& text)
    {
        // The previous owner must go first, or it would still be running when Start replaces its
        // process object.
        m_clipboard.Stop();
        const QString file = m_home.dir.filePath(QStringLiteral("clipboard.txt"));
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text.toUtf8()) < 0)
            return false;
        // Closing writes out what is buffered; the program started next reads the file at once.
        out.close();
        return m_clipboard.Start(m_home.Environment(), {QStringLiteral("--own-clipboard"), file},
                                 QStringLiteral("OWNED"));
    }

    QString Line(const QString& prefix) const { return m_viewer.Line(prefix); }

    // The viewer's window, found by its title.
    QString FindViewer()
    {
        QString id;
        PollUntil(
            [&]
            {
                // Asked again until the window turns up. value(0) gives an empty string when the
                // search finds nothing, so the poll goes on, and after 20 seconds the caller gets
                // an empty id to check.
                id = SearchWindows({QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                    QString::number(m_viewer.process->processId()), QStringLiteral("--name"),
                                    QStringLiteral("^Support Data Viewer$")})
                         .value(0)
                         .trimmed();
                return !id.isEmpty();
            },
            20000);
        return id;
    }

    QImage Shot(const QString& name)
    {
        const QImage shot = Screenshot(m_home.dir.filePath(name));
        // If this variable names a folder, a copy of each screenshot is kept there for looking at
        // after the run. The tests work on the returned image, so a copy that cannot be written
        // changes no result.
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty() && !shot.isNull())
            shot.save(keep + QLatin1Char('/') + name);
        return shot;
    }

    bool Xdotool(const QStringList& arguments)
    {
        QByteArray out;
        // Starts at -1 so that a tool that never ran does not pass for one that ended with 0.
        int code = -1;
        return RunTool(QStringLiteral("xdotool"), arguments, out, 20000, &code) && code == 0;
    }

    bool Click(const QPoint& at)
    {
        // Moving and clicking go into one xdotool run, so nothing else the test does comes between
        // them. The point is in screen coordinates, and 1 is the left button.
        return Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                        QStringLiteral("click"), QStringLiteral("1")});
    }

    // Escape closes (rejects) the viewer, and the program ends with it.
    bool CloseViewer(const QString& window)
    {
        if (!PressKeys(window, {QStringLiteral("Escape")}))
            return false;
        if (!m_viewer.WaitForLine(QStringLiteral("FINISHED 0"), 20000))
            return false;
        QProcess& process = *m_viewer.process;
        // The program may already have ended while its last line was awaited. waitForFinished()
        // returns false for a process that is no longer running, so the state is asked first.
        const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(20000);
        return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    // Filled by emptyViewer and read by the next test; cleanup() stops only the programs and
    // leaves these alone.
    QImage m_emptyShot;
    QRect m_emptyTree;

private slots:
    void initTestCase() { QVERIFY(m_home.Prepare()); }

    // Runs after a failed test too, so no viewer window or clipboard owner is carried into the
    // next one.
    void cleanup()
    {
        m_viewer.Stop();
        m_clipboard.Stop();
    }

    void emptyViewer()
    {
        // A new X server: nobody owns the clipboard yet.
        QVERIFY2(StartViewer(), qPrintable(m_viewer.lines.join(QLatin1Char('|'))));
        const QString window = FindViewer();
        QVERIFY(!window.isEmpty());

        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window}, out));
        QVERIFY2(out.contains("Geometry: 621x849"), out.constData());
        QVERIFY(RunTool(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_NAME")}, out));
        QCOMPARE(QString::fromUtf8(out).trimmed(), QStringLiteral("_NET_WM_NAME(UTF8_STRING) = \"Support Data Viewer\""));

        QCOMPARE(Line(QStringLiteral("KEYS")), QStringLiteral("KEYS")); // none
        m_emptyTree = ParseRect(Line(QStringLiteral("TREE")));
        // A TREE line that was missing or malformed gives width 0 and stops the test here, before
        // Ink reads pixels with it.
        QVERIFY(m_emptyTree.width() > 300 && m_emptyTree.height() > 300);
        // Nothing drawn in the tree: one plain colour.
        QVERIFY(PollUntil(
            [&]
            {
                m_emptyShot = Shot(QStringLiteral("viewer_empty.png"));
                return !m_emptyShot.isNull() && Ink(m_emptyShot, m_emptyTree) == 0;
            },
            20000));

        // Pasted and loaded by hand: the support data shows.
        QVERIFY(OwnClipboard(SupportText()));
        const QRect text = ParseRect(Line(QStringLiteral("TEXT")));
        const QRect load = ParseRect(Line(QStringLiteral("LOAD")));
        // Keys go to the focused window; no window manager gives it the focus.
        QVERIFY(FocusWindow(window));
        // The click puts the text cursor into the input field, so that Ctrl+V goes there.
        QVERIFY(Click(text.center()));
        QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+v")}));
        QVERIFY(Click(load.center()));
        // This line comes from the click handler in ShowViewer, which runs after the viewer has
        // loaded the text.
        QVERIFY2(m_viewer.WaitForLine(QStringLiteral("KEYS build,prefs,system"), 20000),
                 qPrintable(m_viewer.lines.join(QLatin1Char('|'))));
        QImage loaded;
        QVERIFY(PollUntil(
            [&]
            {
                loaded = Shot(QStringLiteral("viewer_pasted.png"));
                return !loaded.isNull() && Ink(loaded, m_emptyTree) > 100;
            },
            20000));
        QVERIFY2(CloseViewer(window), qPrintable(m_viewer.lines.join(QLatin1Char('|'))));
    }

    void clipboardShownAtFirstShow()
    {
        // Fails at once when this test is run without emptyViewer before it.
        QVERIFY(!m_emptyShot.isNull());
        // Blank space around the data must not keep it from being recognised. The clipboard is
        // filled before the viewer starts, because the load at first show is what is tested.
        QVERIFY(OwnClipboard(QStringLiteral("\n  ") + SupportText() + QStringLiteral("\n")));
        QVERIFY2(StartViewer(), qPrintable(m_viewer.lines.join(QLatin1Char('|'))));
        const QString window = FindViewer();
        QVERIFY(!window.isEmpty());
        QByteArray out;
        QVERIFY(RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window}, out));
        QVERIFY2(out.contains("Geometry: 621x849"), out.constData());
        QCOMPARE(Line(QStringLiteral("KEYS")), QStringLiteral("KEYS build,prefs,system"));

        const QRect tree = ParseRect(Line(QStringLiteral("TREE")));
        // The same place and size as in the empty run; only then can the two screenshots be
        // compared pixel by pixel.
        QCOMPARE(tree, m_emptyTree);
        QImage shot;
        QVERIFY(PollUntil(
            [&]
            {
                shot = Shot(QStringLiteral("viewer_clipboard.png"));
                return !shot.isNull() && Ink(shot, tree) > 100;
            },
            20000));
        QVERIFY(Differences(shot, m_emptyShot, tree) > 100);

        // Ctrl+C on a selected row copies "key: value": the first row,
        // opened, then down to "version" (keys are sorted).
        const QRect row = ParseRect(Line(QStringLiteral("ROW")));
        // The ROW line is reported only when the tree has rows; without it the rectangle is empty.
        QVERIFY2(!row.isEmpty(), qPrintable(m_viewer.lines.join(QLatin1Char('|'))));
        QVERIFY(Click(row.center()));
        QVERIFY(FocusWindow(window));
        // Right opens "build", and four times Down reaches its fourth member. A new key that sorts
        // before "version" would need one more Down.
        QVERIFY(Xdotool({QStringLiteral("key"), QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("Down"),
                         QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("ctrl+c")}));
        // The copy takes the clipboard away from the other program, which then reports the new
        // text. This checks what a different program would paste.
        QVERIFY2(m_clipboard.WaitForLine(QStringLiteral("CLIPBOARD version: 9.8.7-test"), 20000),
                 qPrintable(m_clipboard.lines.join(QLatin1Char('|'))));
        // The opened row shows its members.
        QVERIFY(PollUntil(
            [&]
            {
                const QImage opened = Shot(QStringLiteral("viewer_copied.png"));
                return !opened.isNull() && Ink(opened, tree) > Ink(shot, tree);
            },
            20000));
        QVERIFY2(CloseViewer(window), qPrintable(m_viewer.lines.join(QLatin1Char('|'))));
    }
};

int main(int argc, char** argv)
{
    // The modes are looked for before an application object exists, because each of them creates
    // its own QApplication and there may be only one per process.
    for (int i = 1; i < argc; ++i)
    {
        if (qstrcmp(argv[i], "--show-viewer") == 0)
            return ShowViewer(argc, argv);
        if (qstrcmp(argv[i], "--own-clipboard") == 0 && i + 1 < argc)
            return OwnClipboard(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    }
    // The support data is built here without a screen.
    QCoreApplication app(argc, argv);
    TestHelpDataWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_helpdatawindow.moc"
