// Second starts that name a file while the first instance shows its
// first-start windows (help, agreement, device list, the first-device
// choice), under a real X server. Each second start ends at once with 0 and
// shows nothing, and nothing opens under those windows. They are closed one
// by one with a click inside the click area of their own button (found
// through the harness); then the files handed over open in the order they
// came: the drawing handed over last is what the canvas shows, drawn where
// the document says its shapes lie, and a project handed over before it
// went into the recent files.

#include "support/AgreementFixture.h"
#include "support/HarnessDocument.h"
#include "support/HarnessSession.h"
#include "support/InterfaceFont.h"
#include "support/Python.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMap>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

namespace
{
constexpr int kTimeoutMs = 90000;

// A 100 x 60 mm rectangle, drawn in black, at (150, 110) mm in the drawing.
bool WriteDrawing(const QString& path)
{
    return WriteRectangleDrawing(path, QSizeF(100, 60));
}

// A project of one 24 x 14 mm rectangle about (40, 30) mm on the first layer.
bool WriteProject(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<KerfwerksProject AppVersion=\"2.0.0\" DeviceName=\"\" FormatVersion=\"1\" "
                      "MaterialHeight=\"0\" MirrorX=\"False\" MirrorY=\"False\">\n"
                      "    <CutSetting type=\"Cut\">\n"
                      "        <index Value=\"1\"/>\n"
                      "        <name Value=\"C01\"/>\n"
                      "    </CutSetting>\n"
                      "    <Shape Type=\"Rect\" CutIndex=\"1\" W=\"24\" H=\"14\" Cr=\"0\">\n"
                      "        <XForm>1 0 0 1 40 30</XForm>\n"
                      "    </Shape>\n"
                      "</KerfwerksProject>\n") > 0;
}

// The button that closes each first-start window, by the window's class.
const QMap<QString, QString> kClosingButton{{QStringLiteral("HelpDialog"), QStringLiteral("OK")},
                                            {QStringLiteral("EULAViewer"), QStringLiteral("Accept")},
                                            {QStringLiteral("DevicesDialog"), QStringLiteral("OK")},
                                            {QStringLiteral("InitialDeviceDialog"), QStringLiteral("pbNoDevice")}};

// The class of the active modal window, "none" without one, empty when the
// harness did not answer.
QString ModalClass(HarnessSession& first)
{
    return first.Ask("modal", QStringLiteral("modal ")).section(QLatin1Char(' '), 1, 1);
}

// The program started once more, as the desktop starts it with a file,
// from `folder` (the test's own when empty): it must end by itself with 0
// and show no window. Its windows are looked for on a thread of their own
// beside the wait for its end, so that the end is seen the moment it comes.
struct SecondStart
{
    QString failure;
    QDateTime ended;
    qint64 ranMs = 0;
};

SecondStart StartAgain(const QProcessEnvironment& env, const QStringList& arguments, const QString& folder = {})
{
    SecondStart result;
    QProcess second;
    second.setProcessEnvironment(env);
    if (!folder.isEmpty())
        second.setWorkingDirectory(folder);
    new ProgramTail(second);
    QElapsedTimer runTime;
    runTime.start();
    second.start(QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                 QStringLiteral(KW_SECOND_START_FROM_TEST)),
                 arguments);
    if (!second.waitForStarted(30000))
    {
        result.failure = QStringLiteral("the second start did not start: ") + second.errorString();
        return result;
    }
    const qint64 pid = second.processId();
    QStringList shown;
    std::mutex shownLock;
    std::atomic<bool> over = false;
    std::thread watcher(
        [&]
        {
            while (!over)
            {
                for (const ShownWindow& w : VisibleWindows(pid))
                {
                    const std::lock_guard<std::mutex> lock(shownLock);
                    shown.append(QStringLiteral("%1 %2x%3").arg(w.id).arg(w.width).arg(w.height));
                }
                QThread::msleep(10);
            }
        });
    second.waitForFinished(kTimeoutMs);
    result.ended = QDateTime::currentDateTime();
    over = true;
    watcher.join();
    result.ranMs = runTime.elapsed();
    if (second.state() != QProcess::NotRunning || second.exitStatus() != QProcess::NormalExit ||
        second.exitCode() != 0)
        result.failure = HowItEnded(second);
    else if (!shown.isEmpty())
        result.failure = QStringLiteral("the second start showed ") + shown.join(QStringLiteral(", "));
    return result;
}

// The test home's environment with the command port of this run, one of
// the system's choosing for both instances (empty when none was free), and
// the project's interface font.
QProcessEnvironment HandOverEnvironment(const TestHome& home)
{
    QProcessEnvironment env = home.Environment();
    const quint16 port = FreeLoopbackPort();
    env.insert(QStringLiteral("KW_TEST_COMMAND_PORT"), port ? QString::number(port) : QString());
    env.insert(QString::fromLatin1(kInterfaceFontVariable), QStringLiteral("1"));
    return env;
}

// The recent files the preferences saved at the end, newest first, read by
// python3; `error` says why when they could not be read.
QStringList RecentFiles(const TestHome& home, QString& error)
{
    QFile prefs(home.Settings() + QStringLiteral("/prefs.ini"));
    if (!prefs.open(QIODevice::ReadOnly))
    {
        error = QStringLiteral("no prefs.ini");
        return {};
    }
    QByteArray out;
    if (!RunPython(QStringLiteral("import json,sys\nprint('\\n'.join(json.load(sys.stdin)['RecentFiles']))"),
                   prefs.readAll(), out, error))
        return {};
    return QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
}

bool Keep(const QImage& shot, const QString& name)
{
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
    return !shot.isNull();
}
} // namespace

class TestHandOverWindow : public QObject
{
    Q_OBJECT

private slots:
    void handedOverDuringFirstStart_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("one drawing") << QStringList{QStringLiteral("drawing.svg")};
        QTest::newRow("a project, then a drawing")
            << QStringList{QStringLiteral("project.kwrk"), QStringLiteral("drawing.svg")};
        QTest::newRow("two projects, then a drawing")
            << QStringList{QStringLiteral("first.kwrk"), QStringLiteral("second.kwrk"), QStringLiteral("drawing.svg")};
    }

    void handedOverDuringFirstStart()
    {
        QFETCH(QStringList, names);
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QStringList files;
        for (const QString& name : names)
        {
            files.append(home.dir.filePath(name));
            QVERIFY(name.endsWith(QLatin1String(".svg")) ? WriteDrawing(files.last()) : WriteProject(files.last()));
        }
        const QProcessEnvironment env = HandOverEnvironment(home);
        QVERIFY(!env.value(QStringLiteral("KW_TEST_COMMAND_PORT")).isEmpty());

        // A fresh home: the first start shows its windows, help first. The
        // debug log dates each datagram the instance takes.
        HarnessSession first;
        QVERIFY(first.Start(ProgramPath(), {QStringLiteral("-d")}, env));
        QString modal;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         modal = ModalClass(first);
                         return modal == QLatin1String("HelpDialog") || first.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 qPrintable(QStringLiteral("no help window at the first start: \"%1\"; the program %2")
                                .arg(modal, HowItEnded(first.process))));

        for (const QString& file : std::as_const(files))
        {
            const SecondStart second = StartAgain(env, {file});
            QVERIFY2(second.failure.isEmpty(), qPrintable(second.failure));
            const QDateTime ended = second.ended;
            const qint64 ms = second.ranMs;
            // It ends as soon as the instance has taken its datagram, which
            // the instance's log dates.
            QFile log(home.Documents() + QStringLiteral("/KerfwerksLog.txt"));
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QString logText = QString::fromUtf8(log.readAll());
            const QRegularExpressionMatch taken =
                QRegularExpression(QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d\\.\\d{3}) .*DGRec: \"LOADFILE:") +
                                       QRegularExpression::escape(file) + QLatin1Char('"'),
                                   QRegularExpression::MultilineOption)
                    .match(logText);
            QVERIFY2(taken.hasMatch(), "the running instance did not take the datagram");
            const QTime takenAt = QTime::fromString(taken.captured(1), QStringLiteral("hh:mm:ss.zzz"));
            const qint64 after = takenAt.msecsTo(ended.time());
            qInfo().noquote() << QStringLiteral("second start with %1: ran %2 ms, ended %3 ms after its datagram "
                                                "was taken")
                                     .arg(QFileInfo(file).fileName())
                                     .arg(ms)
                                     .arg(after);
            // Not after the 10 s the hand-over waits at most for the read:
            // what it takes beyond the read is its own end, which a busy
            // machine can stretch to seconds.
            QVERIFY2(after >= -50 && after < 10000, qPrintable(QString::number(after)));
        }
        // Nothing opened under the first-start windows.
        QCOMPARE(DocumentShapes(first).count, 0);
        QCOMPARE(ModalClass(first), QStringLiteral("HelpDialog"));

        // Each window closed through its own button, until the start-up is
        // done (between two of them, a moment passes with none).
        QStringList closed;
        while (closed.size() < 8)
        {
            bool done = false;
            QVERIFY2(PollUntil(
                         [&]
                         {
                             modal = ModalClass(first);
                             done = first.Ask("startup", QStringLiteral("startup ")) == QLatin1String("startup done");
                             return (modal != QLatin1String("none") && !modal.isEmpty()) || done ||
                                    first.process.state() != QProcess::Running;
                         },
                         kTimeoutMs),
                     qPrintable(HowItEnded(first.process)));
            if (done && (modal == QLatin1String("none") || modal.isEmpty()))
                break;
            QVERIFY2(kClosingButton.contains(modal), qPrintable(QStringLiteral("unexpected window ") + modal));
            const std::optional<QPoint> at =
                first.Point("button " + kClosingButton.value(modal).toUtf8(), QStringLiteral("button"));
            QVERIFY2(at, qPrintable(QStringLiteral("no button %1 in %2").arg(kClosingButton.value(modal), modal)));
            QVERIFY(Keep(Screenshot(home.dir.filePath(QStringLiteral("window.png"))),
                         QStringLiteral("handover_%1_%2.png").arg(closed.size()).arg(modal)));
            QVERIFY(ClickAt(at->x(), at->y()));
            QVERIFY2(PollUntil([&] { return ModalClass(first) != modal; }, 20000),
                     qPrintable(modal + QStringLiteral(" stayed open")));
            closed.append(modal);
        }
        QCOMPARE(modal, QStringLiteral("none"));
        QCOMPARE(closed, (QStringList{QStringLiteral("HelpDialog"), QStringLiteral("EULAViewer"),
                                      QStringLiteral("DevicesDialog"), QStringLiteral("InitialDeviceDialog")}));

        // The drawing, handed over last, is the document: one rectangle of
        // the drawing's size.
        HarnessShapes shapes;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shapes = DocumentShapes(first);
                         return shapes.count > 0 || first.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "the handed-over drawing did not open");
        QCOMPARE(shapes.count, 1);
        QVERIFY2(std::abs(shapes.box.width() - 100.0) < 1.5 && std::abs(shapes.box.height() - 60.0) < 1.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(shapes.box.width()).arg(shapes.box.height())));
        // Its sides drawn where the document has them.
        const std::optional<QList<QPoint>> sides = SideMiddles(first, shapes.box);
        QVERIFY(sides);
        QImage shot;
        const bool drawn = WaitDrawnAt(*sides, home.dir.filePath(QStringLiteral("canvas.png")), shot, 20000);
        QVERIFY(Keep(shot, QStringLiteral("handover_%1_canvas.png").arg(files.size())));
        QVERIFY2(drawn, qPrintable(QStringLiteral("the sides of the drawing's box at (%1, %2) mm are not drawn at "
                                                    "(%3, %4) and (%5, %6)")
                                         .arg(shapes.box.x())
                                         .arg(shapes.box.y())
                                         .arg(sides->at(0).x())
                                         .arg(sides->at(0).y())
                                         .arg(sides->at(1).x())
                                         .arg(sides->at(1).y())));
        if (files.size() > 1)
        {
            // The project's rectangle, opened before, is gone from it.
            const std::optional<QList<QPoint>> projectSides = SideMiddles(first, QRectF(28, 23, 24, 14));
            QVERIFY(projectSides);
            for (const QPoint& p : *projectSides)
                QCOMPARE(DarkAround(shot, p), 0);
        }

        // Closed as the user closes it: the drawing is no saved project, so
        // it asks, and Discard ends the program.
        QVERIFY(!first.Ask("quit", QStringLiteral("quitting")).isEmpty());
        QVERIFY2(PollUntil(
                     [&]
                     {
                         modal = ModalClass(first);
                         return modal == QLatin1String("QMessageBox") || first.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 qPrintable(HowItEnded(first.process)));
        QCOMPARE(first.Ask("modal", QStringLiteral("modal ")), QStringLiteral("modal QMessageBox Save Project?"));
        const std::optional<QPoint> discard = first.Point("button Discard", QStringLiteral("button"));
        QVERIFY(discard);
        QVERIFY(ClickAt(discard->x(), discard->y()));
        QVERIFY2(PollUntil([&] { return !first.Pump(0); }, kTimeoutMs), qPrintable(HowItEnded(first.process)));
        QCOMPARE(first.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(first.process.exitCode(), 0);
        if (files.size() > 1)
        {
            // The projects were opened, in the order they came, so they are
            // recent files, the newest first (the drawing, handed over, is
            // not one).
            QStringList projects;
            for (const QString& file : std::as_const(files))
                if (file.endsWith(QLatin1String(".kwrk")))
                    projects.prepend(file);
            QString error;
            QCOMPARE(RecentFiles(home, error), projects);
            QVERIFY2(error.isEmpty(), qPrintable(error));
        }
    }

    // An instance whose design was changed: a project handed over asks
    // "Save Project?"; a drawing handed over while that box is up ends its
    // start at once and opens once the box is answered, after the project.
    // A relative path handed over from another folder opens the file there,
    // not the one of that name beside the instance. A path that names no
    // file brings one box, "Project not found", and no "Save Project?": the
    // design stays as it was.
    void handedOverWhileTheWindowAsks()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        QVERIFY(WriteReadySettings(home.Settings()));
        const QString changed = home.dir.filePath(QStringLiteral("changed.svg"));
        const QString project = home.dir.filePath(QStringLiteral("project.kwrk"));
        const QString drawing = home.dir.filePath(QStringLiteral("drawing.svg"));
        QVERIFY(WriteRectangleDrawing(changed, QSizeF(40, 40)));
        QVERIFY(WriteProject(project));
        QVERIFY(WriteDrawing(drawing));
        // The same relative name in the instance's folder and in the one the
        // second start runs in, of different sizes.
        const QString instanceFolder = home.dir.filePath(QStringLiteral("instance"));
        const QString startFolder = home.dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(WriteRectangleDrawing(instanceFolder + QStringLiteral("/sub/same.svg"), QSizeF(30, 20)));
        QVERIFY(WriteRectangleDrawing(startFolder + QStringLiteral("/sub/same.svg"), QSizeF(80, 50)));
        const QProcessEnvironment env = HandOverEnvironment(home);
        QVERIFY(!env.value(QStringLiteral("KW_TEST_COMMAND_PORT")).isEmpty());

        HarnessSession first;
        first.process.setWorkingDirectory(instanceFolder);
        QVERIFY(first.Start(ProgramPath(), {}, env));
        QVERIFY2(PollUntil([&] { return first.Ask("startup", QStringLiteral("startup ")) == "startup done"; },
                           kTimeoutMs),
                 qPrintable(HowItEnded(first.process)));
        QCOMPARE(ModalClass(first), QStringLiteral("none"));
        // The design the user changed: a drawing opened, not saved as a
        // project.
        QVERIFY(first.Ask("open " + changed.toUtf8(), QStringLiteral("opened")) == QLatin1String("opened 1"));
        const HarnessShapes mine = DocumentShapes(first);
        QCOMPARE(mine.count, 1);
        const auto answer = [&](const QString& title, const QString& button)
        {
            QString seen;
            if (!PollUntil(
                    [&]
                    {
                        seen = first.Ask("modal", QStringLiteral("modal "));
                        return seen.endsWith(QLatin1Char(' ') + title) || first.process.state() != QProcess::Running;
                    },
                    kTimeoutMs))
                return QStringLiteral("no box \"%1\": %2").arg(title, seen);
            const std::optional<QPoint> at = first.Point("button " + button.toUtf8(), QStringLiteral("button"));
            if (!at)
                return QStringLiteral("no button %1 in \"%2\"").arg(button, title);
            Keep(Screenshot(home.dir.filePath(QStringLiteral("box.png"))),
                 QStringLiteral("handover_asks_%1.png").arg(QString(title).remove(QLatin1Char(' '))));
            if (!ClickAt(at->x(), at->y()))
                return QStringLiteral("the click on %1 failed").arg(button);
            if (!PollUntil([&] { return !first.Ask("modal", QStringLiteral("modal ")).endsWith(title); }, 20000))
                return QStringLiteral("\"%1\" stayed open").arg(title);
            return QString();
        };

        // The project asks; the drawing comes while it asks.
        SecondStart second = StartAgain(env, {project});
        QVERIFY2(second.failure.isEmpty(), qPrintable(second.failure));
        QVERIFY2(PollUntil([&] { return first.Ask("modal", QStringLiteral("modal ")) == "modal QMessageBox Save Project?"; },
                           kTimeoutMs),
                 "no \"Save Project?\" for the project handed over");
        second = StartAgain(env, {drawing});
        QVERIFY2(second.failure.isEmpty(), qPrintable(second.failure));
        QCOMPARE(first.Ask("modal", QStringLiteral("modal ")), QStringLiteral("modal QMessageBox Save Project?"));
        QCOMPARE(DocumentShapes(first).box, mine.box);
        QString failed = answer(QStringLiteral("Save Project?"), QStringLiteral("Discard"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        // The project first, then the drawing: it is the document now, and
        // the project went into the recent files.
        HarnessShapes shapes;
        QVERIFY2(WaitForOneShape(first, 100, 60, shapes, kTimeoutMs), qPrintable(Describe(shapes)));
        QCOMPARE(ModalClass(first), QStringLiteral("none"));

        // The relative path, from the other folder; the drawing open is
        // changed, so it asks first.
        second = StartAgain(env, {QStringLiteral("sub/same.svg")}, startFolder);
        QVERIFY2(second.failure.isEmpty(), qPrintable(second.failure));
        failed = answer(QStringLiteral("Save Project?"), QStringLiteral("Discard"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(WaitForOneShape(first, 80, 50, shapes, kTimeoutMs), qPrintable(Describe(shapes)));
        const HarnessShapes relative = shapes;
        // Drawn where the document has it.
        const std::optional<QList<QPoint>> sides = SideMiddles(first, relative.box);
        QVERIFY(sides);
        QImage shot;
        const bool drawn = WaitDrawnAt(*sides, home.dir.filePath(QStringLiteral("relative.png")), shot, 20000);
        QVERIFY(Keep(shot, QStringLiteral("handover_relative.png")));
        QVERIFY2(drawn, "the drawing of the relative path is not drawn where its document has it");

        // No file there: one box, the design as it was.
        second = StartAgain(env, {QStringLiteral("nothing/here.kwrk")}, startFolder);
        QVERIFY2(second.failure.isEmpty(), qPrintable(second.failure));
        QVERIFY2(PollUntil([&] { return ModalClass(first) != QLatin1String("none"); }, kTimeoutMs),
                 "nothing said the file was not found");
        QCOMPARE(first.Ask("modal", QStringLiteral("modal ")), QStringLiteral("modal QMessageBox Project not found"));
        failed = answer(QStringLiteral("Project not found"), QStringLiteral("OK"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QCOMPARE(ModalClass(first), QStringLiteral("none"));
        shapes = DocumentShapes(first);
        QCOMPARE(shapes.count, relative.count);
        QCOMPARE(shapes.box, relative.box);

        // Still changed: closing asks, and Discard ends the program.
        QVERIFY(!first.Ask("quit", QStringLiteral("quitting")).isEmpty());
        failed = answer(QStringLiteral("Save Project?"), QStringLiteral("Discard"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(PollUntil([&] { return !first.Pump(0); }, kTimeoutMs), qPrintable(HowItEnded(first.process)));
        QCOMPARE(first.process.exitCode(), 0);
        QString error;
        const QStringList recent = RecentFiles(home, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(recent.contains(project), qPrintable(recent.join(QLatin1Char('|'))));
    }
};

QTEST_GUILESS_MAIN(TestHandOverWindow)
#include "tst_handoverwindow.moc"
