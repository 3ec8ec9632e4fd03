// The program under a real X server with a settings folder of the test's:
// a project named on the command line is open once the window shows, its
// name in the title; with the agreement not accepted yet, Escape in the
// viewer brings the closing warning and Return ends the program with 0,
// leaving the preferences as they were. A rectangle drawn with the mouse
// is auto-saved; after the program is killed, the next start
// offers the copy and Yes brings it back, modified, under its old name.

#include "support/AgreementFixture.h"
#include "support/WindowTesting.h"

#include <QtTest>

#include <optional>

namespace
{
constexpr int kTimeoutMs = 30000;

// Empty when the window went away.
QString WindowName(const QString& id)
{
    return WindowTitle(id).value_or(QString());
}

// The first visible window of the process whose name contains `text`.
std::optional<ShownWindow> WindowNamed(qint64 pid, const QString& text)
{
    for (const ShownWindow& w : VisibleWindows(pid))
    {
        if (WindowName(w.id).contains(text))
            return w;
    }
    return std::nullopt;
}

bool Key(const ShownWindow& window, const QString& key)
{
    QByteArray out;
    return RunTool(QStringLiteral("xdotool"),
                   {QStringLiteral("windowfocus"), QStringLiteral("--sync"), window.id}, out) &&
           RunTool(QStringLiteral("xdotool"), {QStringLiteral("key"), key}, out);
}

// A drag with the left button, in steps, in screen coordinates.
bool Drag(const QPoint& from, const QPoint& to)
{
    if (!Xdo({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())}) ||
        !Xdo({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    for (int i = 1; i <= 6; ++i)
    {
        const QPoint p = from + (to - from) * i / 6;
        if (!Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())}))
            return false;
    }
    return Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A painted box: mostly light background with some dark text in it (an
// unpainted area reads black).
bool PaintedBox(const QImage& shot, const ShownWindow& w)
{
    int dark = 0;
    int light = 0;
    for (int y = qMax(0, w.y); y < qMin(shot.height(), w.y + w.height); ++y)
        for (int x = qMax(0, w.x); x < qMin(shot.width(), w.x + w.width); ++x)
        {
            const QColor c(shot.pixel(x, y));
            if (c.red() < 100 && c.green() < 100 && c.blue() < 100)
                ++dark;
            else if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                ++light;
        }
    return dark > 200 && light > w.width * w.height / 2;
}

// A screenshot taken once window `w` shows as a painted box; null when it
// does not within ten seconds.
QImage ShotOncePainted(const QString& path, const ShownWindow& w)
{
    QImage shot;
    const bool painted = PollUntil(
        [&]
        {
            shot = Screenshot(path);
            return !shot.isNull() && PaintedBox(shot, w);
        },
        10000);
    return painted ? shot : QImage();
}

// Columns between x0 and x1 with a drawn pixel (darker than the grid's
// grey 224) within two rows of y: a drawn edge, anti-aliased.
int DrawnOnRow(const QImage& shot, int x0, int x1, int y)
{
    int drawn = 0;
    for (int x = x0; x < x1 && x < shot.width(); ++x)
    {
        for (int j = qMax(0, y - 2); j <= y + 2 && j < shot.height(); ++j)
        {
            const QColor c(shot.pixel(x, j));
            if (c.red() < 180 && c.green() < 180 && c.blue() < 180)
            {
                ++drawn;
                break;
            }
        }
    }
    return drawn;
}

// Pixels of the canvas's grey 248 in the 50 x 50 patch at (x, y).
int CanvasGrey(const QImage& shot, int x, int y)
{
    int grey = 0;
    for (int j = y; j < y + 50 && j < shot.height(); ++j)
        for (int i = x; i < x + 50 && i < shot.width(); ++i)
        {
            const QColor c(shot.pixel(i, j));
            if (qAbs(c.red() - 248) <= 1 && qAbs(c.green() - 248) <= 1 && qAbs(c.blue() - 248) <= 1)
                ++grey;
        }
    return grey;
}

void KeepShot(const QImage& shot, const QString& name)
{
    const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS");
    if (!keep.isEmpty() && !shot.isNull())
        shot.save(keep + QLatin1Char('/') + name);
}

// Counts the elements named `name` in the XML file, as xmllint reads it;
// -1 when xmllint cannot read it.
int CountElements(const QString& path, const QString& name)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("xmllint"),
                 {QStringLiteral("--xpath"), QStringLiteral("count(//%1)").arg(name), path}, out, 30000))
        return -1;
    bool ok = false;
    const int count = QString::fromUtf8(out).trimmed().toInt(&ok);
    return ok ? count : -1;
}

QString XmlRoot(const QString& path)
{
    QByteArray out;
    if (!RunTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QStringLiteral("name(/*)"), path},
                 out, 30000))
        return QString();
    return QString::fromUtf8(out).trimmed();
}

struct Program
{
    QProcess process;
    ~Program() { KillIfRunning(process); }
    bool Start(const TestHome& home, const QStringList& arguments)
    {
        return StartProgram(process, home.Environment(), arguments);
    }
};
} // namespace

class TestDocumentsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run"); }

    void fileOnTheCommandLineIsOpen()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("fixture"));
        QVERIFY(WriteReadySettings(prefsDir));
        const QString project = home.dir.filePath(QStringLiteral("bench-plan.kwrk2"));
        {
            QFile file(project);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<KerfwerksProject AppVersion=\"2.0.0\" FormatVersion=\"1\">\n</KerfwerksProject>\n");
        }
        Program program;
        QVERIFY(program.Start(home, {QStringLiteral("--prefsdir"), prefsDir, project}));
        std::optional<ShownWindow> window;
        QString title;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         window = WindowNamed(program.process.processId(), QStringLiteral("Kerfwerks"));
                         if (window)
                             title = WindowName(window->id);
                         return (window && title.contains(QLatin1String("bench-plan"))) ||
                                program.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 qPrintable(QStringLiteral("title: ") + title));
        QVERIFY2(window, qPrintable(QStringLiteral("the program ") + HowItEnded(program.process)));
        // The file's base name leads the title; the device follows.
        QVERIFY2(title.startsWith(QLatin1String("bench-plan")), qPrintable(title));
        QVERIFY2(title.contains(QLatin1String("Bench GRBL")), qPrintable(title));
        // The window drawn: the canvas left of the bed shows its grey.
        QImage shot;
        QVERIFY(PollUntil(
            [&]
            {
                shot = Screenshot(home.dir.filePath(QStringLiteral("opened.png")));
                return !shot.isNull() && CanvasGrey(shot, window->x + 95, window->y + 310) > 1250;
            },
            kTimeoutMs));
        KeepShot(shot, QStringLiteral("documents_opened.png"));

        QVERIFY(Key(*window, QStringLiteral("ctrl+q")));
        QVERIFY(program.process.waitForFinished(30000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
    }

    void rejectedAgreementEndsTheProgram()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("fixture"));
        QJsonObject notAccepted;
        notAccepted.insert(QStringLiteral("LastAcceptedEULA"), QString());
        QVERIFY(WriteReadySettings(prefsDir, notAccepted));
        const QByteArray prefsBefore = ReadAll(prefsDir + QStringLiteral("/prefs.ini"));

        Program program;
        QVERIFY(program.Start(home, {QStringLiteral("--prefsdir"), prefsDir}));
        const qint64 pid = program.process.processId();
        std::optional<ShownWindow> viewer;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         viewer = WindowNamed(pid, QStringLiteral("End User License Agreement"));
                         return viewer.has_value() || program.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "no agreement viewer");
        QVERIFY2(viewer, qPrintable(QStringLiteral("the program ") + HowItEnded(program.process)));
        QImage shot = ShotOncePainted(home.dir.filePath(QStringLiteral("viewer.png")), *viewer);
        QVERIFY2(!shot.isNull(), "the agreement viewer was not painted");
        KeepShot(shot, QStringLiteral("documents_agreement.png"));
        QVERIFY(Key(*viewer, QStringLiteral("Escape")));

        std::optional<ShownWindow> warning;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         warning = WindowNamed(pid, QStringLiteral("Kerfwerks EULA"));
                         return warning.has_value() || program.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "no warning");
        QVERIFY2(warning, qPrintable(QStringLiteral("no warning: the program ") + HowItEnded(program.process)));
        // The viewer is gone; the warning shows its text. Until something
        // paints there, the screen keeps the viewer's text, which would pass
        // for the warning's.
        QVERIFY(!WindowNamed(pid, QStringLiteral("End User License Agreement")));
        const QRect overViewer = AreaOf(*warning) & AreaOf(*viewer);
        QVERIFY2(WaitRepainted(overViewer, shot.copy(overViewer),
                               home.dir.filePath(QStringLiteral("repainted.png")), 10000),
                 "nothing was painted where the viewer was");
        shot = ShotOncePainted(home.dir.filePath(QStringLiteral("warning.png")), *warning);
        QVERIFY2(!shot.isNull(), "the warning was not painted");
        KeepShot(shot, QStringLiteral("documents_warning.png"));

        QVERIFY(Key(*warning, QStringLiteral("Return")));
        QVERIFY(program.process.waitForFinished(30000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
        // No acceptance is stored; the window may have written its
        // preferences meanwhile, with the same device.
        const QJsonObject device = QJsonDocument::fromJson(prefsBefore)
                                       .object()
                                       .value(QStringLiteral("DeviceList"))
                                       .toArray()
                                       .first()
                                       .toObject();
        const QJsonObject after =
            QJsonDocument::fromJson(ReadAll(prefsDir + QStringLiteral("/prefs.ini"))).object();
        QVERIFY(!after.isEmpty());
        QCOMPARE(after.value(QStringLiteral("LastAcceptedEULA")).toString(), QString());
        const QJsonArray devices = after.value(QStringLiteral("DeviceList")).toArray();
        QCOMPARE(devices.size(), 1);
        for (const char* key : {"Name", "DisplayName", "Width", "Height"})
            QCOMPARE(devices.first().toObject().value(QLatin1String(key)), device.value(QLatin1String(key)));
    }

    // Also in a fresh home without a Documents folder (the first auto-save
    // makes it) and in one where it cannot be made (a file stands in its
    // place: the copy goes beside the restore file).
    void crashLeavesACopyThatRestores_data()
    {
        QTest::addColumn<QString>("documents");
        QTest::newRow("Documents there") << QStringLiteral("folder");
        QTest::newRow("no Documents folder") << QStringLiteral("missing");
        QTest::newRow("a file in its place") << QStringLiteral("file");
    }

    void crashLeavesACopyThatRestores()
    {
        QFETCH(QString, documents);
        TestHome home;
        QVERIFY(home.Prepare());
        if (documents != QLatin1String("folder"))
        {
            QVERIFY(QDir(home.Documents()).removeRecursively());
            if (documents == QLatin1String("file"))
            {
                QFile plain(home.Documents());
                QVERIFY(plain.open(QIODevice::WriteOnly));
                plain.write("not a folder\n");
            }
        }
        const QString prefsDir = home.dir.filePath(QStringLiteral("fixture"));
        QJsonObject everySecond;
        everySecond.insert(QStringLiteral("AutoSaveSeconds"), 1);
        QVERIFY(WriteReadySettings(prefsDir, everySecond));
        const QString restoreFile = prefsDir + QStringLiteral("/restore.kw");

        // The first run: the user draws.
        QString copy;
        {
            Program program;
            QVERIFY(program.Start(home, {QStringLiteral("--prefsdir"), prefsDir}));
            const qint64 pid = program.process.processId();
            std::optional<ShownWindow> window;
            QVERIFY2(PollUntil(
                         [&]
                         {
                             window = WindowNamed(pid, QStringLiteral("Bench GRBL"));
                             return window.has_value() || program.process.state() != QProcess::Running;
                         },
                         kTimeoutMs),
                     "no main window");
            QVERIFY2(window, qPrintable(QStringLiteral("the program ") + HowItEnded(program.process)));
            // A rectangle drawn with the mouse on the bed.
            QVERIFY(Key(*window, QStringLiteral("ctrl+r")));
            QVERIFY(Drag(QPoint(window->x + 400, window->y + 400), QPoint(window->x + 600, window->y + 550)));
            QVERIFY2(
                PollUntil([&] { return WindowName(window->id).contains(QLatin1String(" *")); }, kTimeoutMs),
                qPrintable(WindowName(window->id)));

            // The copy is named after the process id in lower-case hex.
            copy = (documents == QLatin1String("file") ? prefsDir : home.Documents()) +
                   QStringLiteral("/AutoSave_%1.kwrk2").arg(QString::number(pid, 16));
            QVERIFY2(PollUntil([&] { return QFile::exists(restoreFile) && QFile::exists(copy); }, kTimeoutMs),
                     "no auto-save within the time");
            QCOMPARE(ReadAll(restoreFile), "<untitled>\n" + copy.toUtf8() + "\n");
            QCOMPARE(XmlRoot(copy), QStringLiteral("KerfwerksProject"));
            QVERIFY2(CountElements(copy, QStringLiteral("Shape")) >= 1,
                     qPrintable(QString::fromUtf8(ReadAll(copy))));

            // A crash: nothing gets to clean up.
            program.process.kill();
            QVERIFY(program.process.waitForFinished(30000));
        }
        const QByteArray copyBytes = ReadAll(copy);
        QVERIFY(QFile::exists(restoreFile));

        // The next start offers the copy; Yes opens it, modified.
        Program program;
        QVERIFY(program.Start(home, {QStringLiteral("--prefsdir"), prefsDir}));
        const qint64 pid = program.process.processId();
        std::optional<ShownWindow> question;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         question = WindowNamed(pid, QStringLiteral("Restore File Found"));
                         return question.has_value() || program.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "no restore offer");
        QVERIFY2(question, qPrintable(QStringLiteral("the program ") + HowItEnded(program.process)));
        QImage shot = ShotOncePainted(home.dir.filePath(QStringLiteral("offer.png")), *question);
        QVERIFY2(!shot.isNull(), "the restore offer was not painted");
        KeepShot(shot, QStringLiteral("documents_restore_offer.png"));
        // The box takes the letter of its Yes button.
        QVERIFY(Key(*question, QStringLiteral("y")));

        std::optional<ShownWindow> window;
        QString title;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         window = WindowNamed(pid, QStringLiteral("Bench GRBL"));
                         if (window)
                             title = WindowName(window->id);
                         return (window && title.contains(QLatin1String(" *"))) ||
                                program.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 qPrintable(QStringLiteral("title: ") + title));
        QVERIFY2(title.startsWith(QLatin1String("<untitled> *")), qPrintable(title));
        QVERIFY(!QFile::exists(restoreFile));
        QCOMPARE(ReadAll(copy), copyBytes);
        QVERIFY(PollUntil(
            [&]
            {
                shot = Screenshot(home.dir.filePath(QStringLiteral("restored.png")));
                return !shot.isNull() && CanvasGrey(shot, window->x + 95, window->y + 310) > 1250;
            },
            kTimeoutMs));
        KeepShot(shot, QStringLiteral("documents_restored.png"));
        // The rectangle drawn before the crash is back: its top and bottom
        // edges where the mouse went down and up.
        QVERIFY2(DrawnOnRow(shot, window->x + 420, window->x + 580, window->y + 400) > 140, "no top edge");
        QVERIFY2(DrawnOnRow(shot, window->x + 420, window->x + 580, window->y + 550) > 140, "no bottom edge");
        QVERIFY2(DrawnOnRow(shot, window->x + 420, window->x + 580, window->y + 475) < 20, "filled inside");

        // Closing asks about the restored work; Discard ends the program and
        // leaves the other run's copy where it is.
        QVERIFY(Key(*window, QStringLiteral("ctrl+q")));
        std::optional<ShownWindow> prompt;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         prompt = WindowNamed(pid, QStringLiteral("Save Project?"));
                         return prompt.has_value() || program.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "no save prompt");
        QVERIFY2(prompt, qPrintable(QStringLiteral("no question: the program ") + HowItEnded(program.process)));
        QVERIFY(Key(*prompt, QStringLiteral("alt+d")));
        QVERIFY(program.process.waitForFinished(30000));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
        QCOMPARE(ReadAll(copy), copyBytes);
        QVERIFY(!QFile::exists(restoreFile));
    }

    // Copy in one running program, Paste in another: the shapes travel
    // through the desktop's clipboard and land centred on the cursor.
    void copyInOneProgramPasteInAnother()
    {
        TestHome home;
        QVERIFY(home.Prepare());
        const QString first = home.dir.filePath(QStringLiteral("first"));
        const QString second = home.dir.filePath(QStringLiteral("second"));
        QVERIFY(WriteReadySettings(first));
        QVERIFY(WriteReadySettings(second));
        auto shown = [](Program& program, std::optional<ShownWindow>& window)
        {
            return PollUntil(
                [&]
                {
                    window = WindowNamed(program.process.processId(), QStringLiteral("Bench GRBL"));
                    return window.has_value() || program.process.state() != QProcess::Running;
                },
                kTimeoutMs);
        };

        Program source;
        QVERIFY(source.Start(home, {QStringLiteral("--prefsdir"), first}));
        std::optional<ShownWindow> from;
        QVERIFY(shown(source, from));
        QVERIFY2(from, qPrintable(QStringLiteral("the first program ") + HowItEnded(source.process)));
        QVERIFY(Key(*from, QStringLiteral("ctrl+r")));
        QVERIFY(Drag(QPoint(from->x + 400, from->y + 400), QPoint(from->x + 600, from->y + 550)));
        QVERIFY2(PollUntil([&] { return WindowName(from->id).contains(QLatin1String(" *")); }, kTimeoutMs),
                 "nothing drawn");

        Program target;
        QVERIFY(target.Start(home, {QStringLiteral("--prefsdir"), second}));
        std::optional<ShownWindow> to;
        QVERIFY(shown(target, to));
        QVERIFY2(to, qPrintable(QStringLiteral("the second program ") + HowItEnded(target.process)));
        QImage shot;
        QVERIFY(PollUntil(
            [&]
            {
                shot = Screenshot(home.dir.filePath(QStringLiteral("second.png")));
                return !shot.isNull() && CanvasGrey(shot, to->x + 95, to->y + 310) > 1250;
            },
            kTimeoutMs));
        // Copied while the second program runs: its Paste follows the
        // clipboard. The new rectangle is selected, so Copy takes it.
        QVERIFY(Key(*from, QStringLiteral("ctrl+c")));
        // Nothing where the paste will go yet.
        QCOMPARE(DrawnOnRow(shot, to->x + 620, to->x + 780, to->y + 225), 0);
        QVERIFY(
            Xdo({QStringLiteral("mousemove"), QString::number(to->x + 700), QString::number(to->y + 300)}));
        // The first program takes the copy in its own time: Paste again
        // until something arrives.
        bool pasted = false;
        for (int attempt = 0; attempt < 10 && !pasted; ++attempt)
        {
            QVERIFY(Key(*to, QStringLiteral("ctrl+v")));
            pasted = PollUntil([&] { return WindowName(to->id).contains(QLatin1String(" *")); }, 2000);
        }
        QVERIFY2(pasted, qPrintable(WindowName(to->id)));
        // 200 x 150 pixels around the cursor, selected: the selection's
        // dashes leave one pixel in four out.
        const bool arrived = PollUntil(
            [&]
            {
                shot = Screenshot(home.dir.filePath(QStringLiteral("pasted.png")));
                return !shot.isNull() && DrawnOnRow(shot, to->x + 620, to->x + 780, to->y + 225) > 100;
            },
            kTimeoutMs);
        KeepShot(shot, QStringLiteral("documents_pasted.png"));
        QVERIFY2(arrived, "no top edge");
        QVERIFY2(DrawnOnRow(shot, to->x + 620, to->x + 780, to->y + 375) > 100, "no bottom edge");
        QVERIFY2(DrawnOnRow(shot, to->x + 620, to->x + 780, to->y + 300) < 20, "filled inside");
    }
};

QTEST_GUILESS_MAIN(TestDocumentsWindow)
#include "tst_documentswindow.moc"
