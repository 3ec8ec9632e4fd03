// The main road end to end under a real X server: the program's window with
// a GRBL device on one end of a socat pseudo-terminal pair, the tests' fake
// controller on the other. A small project (a 20 x 10 mm rectangle and a
// circle on a Line layer) is opened with OpenProject and xdotool clicks
// Start. The controller receives exactly the job text the driver generated
// for this Start, line for line, with the rectangle's corners as move
// targets in order, and the window ends idle with no box open.

#include "support/AgreementFixture.h"
#include "support/FakeController.h"
#include "support/ProjectFixtures.h"
#include "support/PtyPair.h"
#include "support/WindowTesting.h"

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>

#include <optional>

namespace
{
// Limits the long waits of the test in milliseconds. Ask has its own limit of 60 seconds, so a
// poll whose condition calls Ask can spend most of this time on one unanswered command.
constexpr int kTimeoutMs = 90000;

// Writes the prefs.ini that the program reads through --prefsdir. The result is false when the
// folder cannot be made, the file cannot be opened or no byte is written, and the test stops
// there.
bool WritePrefs(const QString& folder, const QString& portName)
{
    if (!QDir().mkpath(folder))
        return false;
    QJsonObject settings;
    // This is the port's name as the port info gives it. The path of the pseudo-terminal goes to
    // the program separately, in KW_TEST_PTY.
    settings.insert(QStringLiteral("CommPort"), portName);
    settings.insert(QStringLiteral("EnableDTR"), true);
    settings.insert(QStringLiteral("CutOrigin"), 2);
    QJsonObject grbl;
    grbl.insert(QStringLiteral("Name"), QStringLiteral("GRBL"));
    grbl.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench GRBL"));
    grbl.insert(QStringLiteral("Type"), QStringLiteral("Serial"));
    grbl.insert(QStringLiteral("Width"), 400.0);
    grbl.insert(QStringLiteral("Height"), 300.0);
    // Homing at start-up and the position timer are switched off because the test compares every
    // line received after the click on Start with the job. One line sent for another reason would
    // break that comparison.
    grbl.insert(QStringLiteral("HomeOnStartup"), false);
    grbl.insert(QStringLiteral("PositionTimerEnable"), false);
    grbl.insert(QStringLiteral("Settings"), settings);
    QJsonObject prefs;
    prefs.insert(QStringLiteral("DeviceList"), QJsonArray{grbl});
    // An index into DeviceList, whose single entry is number 0.
    prefs.insert(QStringLiteral("DefaultDevice"), 0);
    prefs.insert(QStringLiteral("LastAcceptedEULA"), AcceptedAgreement());
    prefs.insert(QStringLiteral("CutOrigin"), 2);
    QFile file(folder + QStringLiteral("/prefs.ini"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QFile::write returns -1 on an error, so the comparison rejects both a failure and an empty
    // write. The file is flushed and closed when `file` goes out of scope.
    return file.write(QJsonDocument(prefs).toJson()) > 0;
}

// The fixture: the rectangle's corners at (20, 20) and (40, 30), a circle
// of 8 mm radius about (70, 40), both on the first (Line) layer.
bool WriteFixture(const QString& path)
{
    // The layer tables must exist before GetCutSetting is asked for layer 0, and they are freed
    // last, because the shapes point at an entry in them.
    if (!InitLayerTables())
        return false;
    ProjectTestScope scope;
    scope.Start();
    // Stays false when the layer is missing or its first sub-layer is not a Line, so the caller's
    // check fails instead of opening a project with other contents.
    bool ok = false;
    {
        // The inner block ends the document's life before scope.Finish() and FreeLayerTables()
        // run. Its shapes hold pointers to the layer and must not outlive the tables.
        Project doc;
        CutSetting* layer = GetCutSetting(0, false);
        if (layer && layer->SubLayersConst().first().type == CutType_Line)
        {
            auto* rect = new RectShape();
            // Half sizes about the centre: 30 - 10 and 30 + 10 give x from 20 to 40, 25 - 5 and 25
            // + 5 give y from 20 to 30. The test's `corners` list repeats these numbers, so change
            // both together.
            rect->HalfWidth = 10.0f;
            rect->HalfHeight = 5.0f;
            XForm at;
            at.SetTranslation(Point2(30.0f, 25.0f));
            rect->SetTransform(at);
            rect->layer = layer;
            rect->InvalidateContent();
            // The document is handed the raw pointer; nothing in this function deletes the shape.
            doc.AppendShape(rect, true);
            auto* circle = new EllipseShape();
            circle->Rx = 8.0f;
            circle->Ry = 8.0f;
            XForm centre;
            centre.SetTranslation(Point2(70.0f, 40.0f));
            circle->SetTransform(centre);
            circle->layer = layer;
            circle->InvalidateContent();
            doc.AppendShape(circle, true);
            // The device name is the DisplayName from WritePrefs. The state reply and the window
            // title are later compared with the same text.
            ok = ProjectFileIO(doc).SaveToPath(path, 1, QStringLiteral("Bench GRBL"));
        }
        // Done while `doc` still exists, so that the current project cannot be left pointing at a
        // destroyed object.
        SetCurrentProject(nullptr);
    }
    // The result is kept rather than returned at once, so the layer tables are freed even when the
    // scope reports a failure.
    const bool clean = scope.Finish();
    FreeLayerTables();
    return clean && ok;
}

// One command to the harness and the reply line that starts with `prefix`.
QString Ask(QProcess& program, const QByteArray& command, const QString& prefix)
{
    program.write(command + '\n');
    // The text belongs to this call alone. Output read beyond the matching line is not kept for
    // the next call, so a caller cannot look for it later.
    QByteArray text;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000)
    {
        // The result is ignored on purpose of the loop: 200 ms without output only leads to
        // another round, until the 60 seconds are over.
        program.waitForReadyRead(200);
        text += program.readAllStandardOutput();
        for (const QByteArray& line : text.split('\n'))
        {
            if (line.startsWith(prefix.toUtf8()))
                return QString::fromUtf8(line);
        }
    }
    // An empty string means that no reply came. The callers compare with a non-empty text, so a
    // silent program shows up as a mismatch, or as one more round in a poll.
    return QString();
}

// The X and Y targets of the motion lines, carried over modally.
QList<QPointF> MoveTargets(const QList<QByteArray>& lines)
{
    // Matches an axis letter with its number directly behind it: "G1X40Y-2.5" gives X 40 and Y
    // -2.5. Other words, such as F or S, are passed over.
    static const QRegularExpression word(QStringLiteral("([XY])(-?[0-9.]+)"));
    QList<QPointF> targets;
    // Both values live across the lines. "G1X40Y20" followed by "G1Y30" gives the targets (40, 20)
    // and (40, 30), the second X coming from the line before. The distance mode is not read, so
    // all numbers count as absolute positions.
    double x = 0.0;
    double y = 0.0;
    for (const QByteArray& raw : lines)
    {
        const QString line = QString::fromLatin1(raw);
        // A line that starts with anything but G adds no target, and coordinates in it are not
        // carried over either.
        if (!line.startsWith(QLatin1Char('G')))
            continue;
        bool moved = false;
        auto it = word.globalMatch(line);
        while (it.hasNext())
        {
            const auto m = it.next();
            (m.captured(1) == QLatin1String("X") ? x : y) = m.captured(2).toDouble();
            moved = true;
        }
        // A line such as "G90" has no X or Y and adds nothing; one axis is enough to add a full
        // point.
        if (moved)
            targets.append(QPointF(x, y));
    }
    return targets;
}

// The tolerance applies to each axis by itself: 19.995 passes for 20, 20.02 does not.
bool Near(const QPointF& a, const QPointF& b)
{
    return std::abs(a.x() - b.x()) < 0.01 && std::abs(a.y() - b.y()) < 0.01;
}
} // namespace

// One slot runs the whole chain in a single program instance: start, job, edit, save, reopen and
// quit. Each stage builds on the state the one before left, so the stages cannot be reordered
// freely.
class TestJobRoadWindow : public QObject
{
    Q_OBJECT

private slots:
    void startRunsTheOpenedProject()
    {
        // A missing display is a failure here, not a skip.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        PtyPair pair;
        QVERIFY(pair.IsReady());
        // The controller is opened before the program starts, so that the driver finds it
        // listening when it connects.
        FakeController machine(pair.PeerDevice(), FakeController::Options());
        QVERIFY(machine.IsOpen());

        const QString prefsDir = home.dir.filePath(QStringLiteral("fixture"));
        QVERIFY(WritePrefs(prefsDir, pair.PortInfo().portName));
        const QString project = home.dir.filePath(QStringLiteral("bench.kwrk2"));
        QVERIFY(WriteFixture(project));
        const QString tap = home.dir.filePath(QStringLiteral("tap.txt"));

        QProcess program;
        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("KW_TEST_PTY"), pair.PortDevice());
        program.setProcessEnvironment(env);
        // Standard error goes straight to the test's own, which leaves standard output to the
        // harness replies that Ask reads.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(ProgramPath(),
                      {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir});
        QVERIFY(program.waitForStarted(kTimeoutMs));
        // A failing QVERIFY returns from the slot at once, and this guard then ends the program.
        // It is declared after `program`, so it runs before the QProcess is destroyed.
        auto guard = qScopeGuard([&] { KillIfRunning(program); });

        std::optional<ShownWindow> window;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         // The poll also stops when the program has ended, which saves the full
                         // wait after a crash. The check that follows tells the two outcomes
                         // apart.
                         window = MainWindowOf(program.processId());
                         return window.has_value() || program.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "no main window");
        QVERIFY2(window, "the program ended");
        // The driver's start-up ends with "$#".
        QVERIFY2(machine.WaitForLine("$#", kTimeoutMs), "the GRBL driver never connected");
        // The controller has the last start-up line; the driver takes a
        // line once it has its answer too.
        auto ready = [&]
        { return Ask(program, "ready", QStringLiteral("ready")) == QLatin1String("ready 1"); };
        QVERIFY2(PollUntil(ready, kTimeoutMs), "the driver never became ready");

        // The number is the count of shapes: the rectangle and the circle.
        QCOMPARE(Ask(program, "open " + project.toUtf8(), QStringLiteral("opened")),
                 QStringLiteral("opened 2"));
        // Absolute coordinates, picked in the start-from box: the design's
        // millimetres are the machine's.
        QCOMPARE(Ask(program, "startfrom 2", QStringLiteral("startfrom")), QStringLiteral("startfrom 2"));
        // The tap has to be set before the click on Start, since the file it names is read below
        // as the job that was sent.
        QCOMPARE(Ask(program, "tap " + tap.toUtf8(), QStringLiteral("tapped")), QStringLiteral("tapped"));
        const QString where = Ask(program, "where pbStart", QStringLiteral("pbStart"));
        const QStringList parts = where.split(QLatin1Char(' '));
        // The reply is the name followed by x, y, width and height. The size is checked before the
        // parts are indexed, and a missing reply fails here too.
        QVERIFY2(parts.size() == 5, qPrintable(where));
        const QRect start(parts[1].toInt(), parts[2].toInt(), parts[3].toInt(), parts[4].toInt());

        // Counted before the click, so the start-up lines stay out of the comparison with the job.
        const qsizetype before = machine.LineCount();
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
        QVERIFY(Xdo({QStringLiteral("mousemove"), QString::number(start.center().x()),
                     QString::number(start.center().y())}));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));

        // The job the driver generated for this Start.
        QByteArray job;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         QFile file(tap);
                         // The file may not exist yet. A failed open leaves `job` empty and the
                         // poll goes on.
                         if (file.open(QIODevice::ReadOnly))
                             job = file.readAll();
                         return !job.isEmpty();
                     },
                     kTimeoutMs),
                 "nothing was sent");
        QList<QByteArray> expected = job.split('\n');
        // A job that ends in a newline splits into one empty piece too many: "a\nb\n" gives "a",
        // "b" and "".
        while (!expected.isEmpty() && expected.last().trimmed().isEmpty())
            expected.removeLast();
        for (QByteArray& line : expected)
            line = line.trimmed();
        expected.removeAll(QByteArray());
        // The driver's streamer keeps comments off the wire.
        expected.removeIf([](const QByteArray& line) { return line.startsWith(';'); });
        // Sets a floor, so that an almost empty job cannot pass just because an almost empty
        // transfer equals it.
        QVERIFY(expected.size() > 8);

        // The controller counts lines from its own start, so the job is complete at `before` plus
        // the job's size.
        if (!machine.WaitForLines(before + expected.size(), kTimeoutMs))
        {
            const QList<QByteArray> got = machine.Lines().mid(before);
            QByteArray report = "expected " + QByteArray::number(expected.size()) + " lines, got " +
                                QByteArray::number(got.size()) + ":\n";
            // The two lists may differ in length. value(i) gives an empty entry past the end,
            // where operator[] would be out of range, and the report stops after 40 rows.
            for (qsizetype i = 0; i < std::max(got.size(), expected.size()) && i < 40; ++i)
                report += got.value(i) + "   |   " + expected.value(i) + "\n";
            QFAIL(report.constData());
        }
        // Idle: the driver says so and nothing more comes.
        QString state;
        QVERIFY(PollUntil(
            [&]
            {
                state = Ask(program, "state", QStringLiteral("state"));
                return state.contains(QLatin1String("busy=0"));
            },
            kTimeoutMs));
        // Leaves time for a surplus line to arrive. The comparison of the whole lists then catches
        // additional lines as well as missing or changed ones.
        QThread::msleep(500);
        const QList<QByteArray> all = machine.Lines();
        const QList<QByteArray> received = all.mid(before);
        QCOMPARE(received, expected);

        const QList<QPointF> targets = MoveTargets(received);
        const QList<QPointF> corners{QPointF(20, 20), QPointF(40, 20), QPointF(40, 30), QPointF(20, 30)};
        // The four corners in order, from whichever the plan starts at, in
        // either direction of travel.
        bool found = false;
        // The bound keeps targets[i + 3] inside the list, and with fewer than four targets the
        // search finds nothing. The four must follow each other directly; another target between
        // two corners breaks the match.
        for (qsizetype i = 0; i + 3 < targets.size() && !found; ++i)
        {
            for (int first = 0; first < 4 && !found; ++first)
            {
                // Step 3 is one step back modulo 4. From first = 1 it visits 1, 0, 3, 2, which is
                // (40, 20), (20, 20), (20, 30), (40, 30), the outline in the other direction.
                for (int step : {1, 3})
                {
                    bool all4 = true;
                    for (int k = 0; k < 4; ++k)
                        all4 = all4 && Near(targets[i + k], corners[(first + step * k) % 4]);
                    found = found || all4;
                }
            }
        }
        if (!found)
        {
            QByteArray report = "the rectangle's corners are not move targets in order:\n";
            for (const QByteArray& line : received)
                report += line + "\n";
            QFAIL(report.constData());
        }

        state = Ask(program, "state", QStringLiteral("state"));
        // The exact comparison covers three things at once: the driver is idle, no modal box is
        // open and the device is the one from the preferences.
        QCOMPARE(state, QStringLiteral("state busy=0 modal=none device=Bench GRBL"));
        const QImage shot = Screenshot(home.dir.filePath(QStringLiteral("after.png")));
        QVERIFY(!shot.isNull());
        // With KW_WINDOW_SHOTS set, a copy of the picture is saved in that folder, apart from the
        // test's home.
        const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
        if (!keep.isEmpty())
            shot.save(keep + QStringLiteral("/jobroad_after.png"));
        // The visible windows of the program: the main window alone.
        QCOMPARE(VisibleWindows(program.processId()).size(), qsizetype(1));

        // Edit, save, reopen, by the window's own keys: everything selected
        // and deleted on the canvas, Ctrl+S writes the file it came from.
        const QStringList canvas =
            Ask(program, "where ewEdit", QStringLiteral("ewEdit")).split(QLatin1Char(' '));
        QVERIFY(canvas.size() == 5);
        // Three quarters across and one quarter down the canvas. A canvas at (100, 60) of 800 x
        // 600 gives (700, 210).
        const QPoint empty(canvas[1].toInt() + canvas[3].toInt() * 3 / 4,
                           canvas[2].toInt() + canvas[4].toInt() / 4);
        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
        QVERIFY(Xdo({QStringLiteral("mousemove"), QString::number(empty.x()), QString::number(empty.y())}));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("Delete")}));
        // The star in the title shows that the deletion has reached the document. Without this
        // wait Ctrl+S could come too early. A title that cannot be read counts as not yet.
        QVERIFY(PollUntil(
            [&] { return WindowTitle(window->id).value_or(QString()).startsWith(QLatin1String("bench *")); },
            kTimeoutMs));
        // Read before Ctrl+S, as the content that the saved file must differ from.
        const QByteArray saved = [&]
        {
            QFile file(project);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+s")}));
        QByteArray after;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         QFile file(project);
                         after = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                         // An empty read is not accepted as the new content, which covers a file
                         // that cannot be opened at that moment.
                         return !after.isEmpty() && after != saved;
                     },
                     kTimeoutMs),
                 "Ctrl+S wrote nothing");
        const QString lint = XmlLintFileErrors({project});
        QVERIFY2(lint.isEmpty(), qPrintable(lint));
        // No shapes are left, so the deletion went into the file and not just into the window.
        QCOMPARE(Ask(program, "open " + project.toUtf8(), QStringLiteral("opened")),
                 QStringLiteral("opened 0"));
        const std::optional<QString> title = WindowTitle(window->id);
        // Checked first because the next check dereferences the optional. The expected start has
        // no star, so a title still marked as modified fails.
        QVERIFY(title);
        // Reopened unmodified (the X title adds the program's name).
        QVERIFY2(title->startsWith(QLatin1String("bench - Bench GRBL")), qPrintable(*title));

        QVERIFY(Xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window->id}));
        QVERIFY(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")}));
        // Ctrl+Q has to end the process by itself with exit code 0; the guard is there for the
        // runs that stop earlier.
        QVERIFY(program.waitForFinished(kTimeoutMs));
        QCOMPARE(program.exitCode(), 0);
    }
};

// The test process needs no GUI application object, since the window under test belongs to the
// child process.
QTEST_GUILESS_MAIN(TestJobRoadWindow)
#include "tst_jobroadwindow.moc"
