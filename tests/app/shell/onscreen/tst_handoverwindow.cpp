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
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"200mm\" "
                      "viewBox=\"0 0 300 200\"><rect x=\"150\" y=\"110\" width=\"100\" height=\"60\" "
                      "fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/></svg>\n") > 0;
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

// The harness's "shapes" answer: count and box (mm).
struct Shapes
{
    int count = -1;
    QRectF box;
};

Shapes DocumentShapes(HarnessSession& first)
{
    const QStringList parts = first.Ask("shapes", QStringLiteral("shapes ")).split(QLatin1Char(' '));
    Shapes shapes;
    if (parts.size() >= 2)
        shapes.count = parts[1].toInt();
    if (parts.size() == 6)
        shapes.box = QRectF(parts[2].toDouble(), parts[3].toDouble(), parts[4].toDouble(), parts[5].toDouble());
    return shapes;
}

// Dark pixels within 4 pixels of a screen point: the shapes' lines, which
// antialiasing leaves at about 100 where they fall between two pixels, on
// a grid of 224 and more.
int DarkAround(const QImage& shot, const QPoint& at)
{
    int dark = 0;
    for (int y = at.y() - 4; y <= at.y() + 4; ++y)
        for (int x = at.x() - 4; x <= at.x() + 4; ++x)
            if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 160)
                ++dark;
    return dark;
}

// The screen points of the middles of the left and right sides of a box on
// the bed (mm).
std::optional<QList<QPoint>> SideMiddles(HarnessSession& first, const QRectF& box)
{
    QList<QPoint> points;
    for (double x : {box.left(), box.right()})
    {
        const std::optional<QPoint> at =
            first.Point(QStringLiteral("bed %1 %2").arg(x).arg(box.center().y()).toUtf8(), QStringLiteral("bed"));
        if (!at)
            return std::nullopt;
        points.append(*at);
    }
    return points;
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

// A drawing of one rectangle of `size` mm, drawn in black, at (150, 110) mm.
bool WriteRectangle(const QString& path, const QSizeF& size)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"200mm\" "
                                     "viewBox=\"0 0 300 200\"><rect x=\"150\" y=\"110\" width=\"%1\" "
                                     "height=\"%2\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/></svg>\n")
                          .arg(size.width())
                          .arg(size.height())
                          .toUtf8()) > 0;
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
        // The command port of this run: one of the system's choosing, for
        // both instances.
        quint16 port = 0;
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }
        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("KW_TEST_COMMAND_PORT"), QString::number(port));
        env.insert(QString::fromLatin1(kInterfaceFontVariable), QStringLiteral("1"));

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
            // the instance's log dates: within a second of that, not after
            // the hand-over's wait of seconds.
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
            QVERIFY2(after >= -50 && after < 1000, qPrintable(QString::number(after)));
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
        Shapes shapes;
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
        auto drawn = [&]
        {
            for (const QPoint& p : *sides)
                if (DarkAround(shot, p) == 0)
                    return false;
            return true;
        };
        PollUntil(
            [&]
            {
                shot = Screenshot(home.dir.filePath(QStringLiteral("canvas.png")));
                return !shot.isNull() && drawn();
            },
            20000);
        QVERIFY(Keep(shot, QStringLiteral("handover_%1_canvas.png").arg(files.size())));
        QVERIFY2(drawn(), qPrintable(QStringLiteral("the sides of the drawing's box at (%1, %2) mm are not drawn at "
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
            QFile prefs(home.Settings() + QStringLiteral("/prefs.ini"));
            QVERIFY(prefs.open(QIODevice::ReadOnly));
            QByteArray out;
            QString error;
            QVERIFY2(RunPython(QStringLiteral("import json,sys\nprint('\\n'.join(json.load(sys.stdin)['RecentFiles']))"),
                               prefs.readAll(), out, error),
                     qPrintable(error));
            QCOMPARE(QString::fromUtf8(out).trimmed().split(QLatin1Char('\n')), projects);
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
        QVERIFY(WriteRectangle(changed, QSizeF(40, 40)));
        QVERIFY(WriteProject(project));
        QVERIFY(WriteDrawing(drawing));
        // The same relative name in the instance's folder and in the one the
        // second start runs in, of different sizes.
        const QString instanceFolder = home.dir.filePath(QStringLiteral("instance"));
        const QString startFolder = home.dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(WriteRectangle(instanceFolder + QStringLiteral("/sub/same.svg"), QSizeF(30, 20)));
        QVERIFY(WriteRectangle(startFolder + QStringLiteral("/sub/same.svg"), QSizeF(80, 50)));
        quint16 port = 0;
        {
            QUdpSocket probe;
            QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
            port = probe.localPort();
        }
        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("KW_TEST_COMMAND_PORT"), QString::number(port));
        env.insert(QString::fromLatin1(kInterfaceFontVariable), QStringLiteral("1"));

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
        const Shapes mine = DocumentShapes(first);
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
        Shapes shapes;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shapes = DocumentShapes(first);
                         return std::abs(shapes.box.width() - 100.0) < 1.5 || first.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 qPrintable(QStringLiteral("%1 x %2").arg(shapes.box.width()).arg(shapes.box.height())));
        QCOMPARE(shapes.count, 1);
        QVERIFY(std::abs(shapes.box.height() - 60.0) < 1.5);
        QCOMPARE(ModalClass(first), QStringLiteral("none"));
        QFile prefs(home.Settings() + QStringLiteral("/prefs.ini"));

        // The relative path, from the other folder; the drawing open is
        // changed, so it asks first.
        second = StartAgain(env, {QStringLiteral("sub/same.svg")}, startFolder);
        QVERIFY2(second.failure.isEmpty(), qPrintable(second.failure));
        failed = answer(QStringLiteral("Save Project?"), QStringLiteral("Discard"));
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        QVERIFY2(PollUntil(
                     [&]
                     {
                         shapes = DocumentShapes(first);
                         return std::abs(shapes.box.width() - 80.0) < 1.5 || first.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 qPrintable(QStringLiteral("%1 x %2").arg(shapes.box.width()).arg(shapes.box.height())));
        QVERIFY(std::abs(shapes.box.height() - 50.0) < 1.5);
        const Shapes relative = shapes;
        // Drawn where the document has it.
        const std::optional<QList<QPoint>> sides = SideMiddles(first, relative.box);
        QVERIFY(sides);
        QImage shot;
        PollUntil(
            [&]
            {
                shot = Screenshot(home.dir.filePath(QStringLiteral("relative.png")));
                return !shot.isNull() && DarkAround(shot, sides->at(0)) > 0 && DarkAround(shot, sides->at(1)) > 0;
            },
            20000);
        QVERIFY(Keep(shot, QStringLiteral("handover_relative.png")));
        QVERIFY(DarkAround(shot, sides->at(0)) > 0 && DarkAround(shot, sides->at(1)) > 0);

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
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        QByteArray out;
        QString error;
        QVERIFY2(RunPython(QStringLiteral("import json,sys\nprint('\\n'.join(json.load(sys.stdin)['RecentFiles']))"),
                           prefs.readAll(), out, error),
                 qPrintable(error));
        QVERIFY2(QString::fromUtf8(out).split(QLatin1Char('\n')).contains(project), out.constData());
    }
};

QTEST_GUILESS_MAIN(TestHandOverWindow)
#include "tst_handoverwindow.moc"
