// The plan of a job in a real window, cancelled from its dialogs. A drawing
// of 10,000 large paths that cross and overlap (the generated drawing of the
// big-import benchmarks) is imported and previewed (Alt+P): the build's
// dialog ("Computing Inner/Outer shapes..." for most of it) keeps taking
// events, and its Cancel, clicked a second into the build, ends the build
// within half a second, leaving the document as it was and no preview. A
// bitmap on a 3-D slice image layer brings up the slice dialog over the
// build's (the build's dialog shows with it when the slices begin within
// its first 500 ms), whose Cancel ends the build too.

#include "support/AgreementFixture.h"
#include "support/GeneratedSvg.h"
#include "support/HarnessSession.h"
#include "support/ProjectFixtures.h"
#include "support/RasterFixtures.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace
{
constexpr int kTimeoutMs = 120000;
const QString kTreeLabel = QStringLiteral("Computing Inner/Outer shapes...");
const QString kSliceLabel = QStringLiteral("Generating 3D slices...");
constexpr int kSlices = 5000;

// A device with no connection whose bed holds the 500 x 500 mm drawing;
// shapes over its edge are previewed, not asked about.
bool WritePrefs(const QString& folder)
{
    QJsonObject device;
    device.insert(QStringLiteral("Name"), QStringLiteral("GRBL"));
    device.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench GRBL"));
    device.insert(QStringLiteral("Type"), QStringLiteral("None"));
    device.insert(QStringLiteral("Width"), 600.0);
    device.insert(QStringLiteral("Height"), 600.0);
    return WriteReadySettings(folder, QJsonObject{{QStringLiteral("DeviceList"), QJsonArray{device}},
                                                  {QStringLiteral("DefaultDevice"), 0},
                                                  {QStringLiteral("GroupImportedShapes"), false},
                                                  {QStringLiteral("CenterImportedShapes"), false},
                                                  {QStringLiteral("SelectImportedShapes"), false},
                                                  {QStringLiteral("DiscardOutOfBoundsShapes"), false}});
}

// A project of one 200 x 200 mm bitmap, a grey ramp, on an image layer
// engraving kSlices slices of 3-D relief: far more than a busy machine
// slices before the test has clicked.
bool WriteSliceProject(const QString& path)
{
    if (!InitLayerTables())
        return false;
    ProjectTestScope scope;
    scope.Start();
    bool ok = false;
    {
        Project doc;
        CutSetting* layer = GetCutSetting(1, true);
        if (layer)
        {
            layer->ditherMode = DitherMode_3DSlice;
            layer->dpi = 254.0f;
            CutSubLayer& sub = layer->SubLayers().first();
            sub.type = CutType_Image;
            sub.numPasses = kSlices;
            sub.interval = 0.1f;
            QImage ramp(2000, 2000, QImage::Format_Grayscale8);
            for (int y = 0; y < ramp.height(); ++y)
                for (int x = 0; x < ramp.width(); ++x)
                    ramp.scanLine(y)[x] = uchar((x + y) * 255 / (ramp.width() + ramp.height()));
            doc.AppendShape(MakeBitmap(ramp, 0.1f, Point2(20.0f, 20.0f), layer).release(), true);
            ok = ProjectFileIO(doc).SaveToPath(path, 1, QStringLiteral("Bench GRBL"));
        }
        SetCurrentProject(nullptr);
    }
    const bool clean = scope.Finish();
    FreeLayerTables();
    return clean && ok;
}

// The active progress dialog: "progress <value> <maximum> <x> <y> <width>
// <height> <label>".
struct Progress
{
    int maximum = 0;
    QRect frame;
    QString label; // empty for none
};

Progress AskProgress(HarnessSession& program)
{
    const QString line = program.Ask("progress", QStringLiteral("progress"));
    Progress p;
    if (line == QLatin1String("progress none"))
        return p;
    const QStringList f = line.split(QLatin1Char(' '));
    if (f.size() < 8)
        return p;
    p.maximum = f[2].toInt();
    p.frame = QRect(f[3].toInt(), f[4].toInt(), f[5].toInt(), f[6].toInt());
    p.label = line.section(QLatin1Char(' '), 7, -1);
    return p;
}

QString Keep(const QString& home, const QString& name)
{
    const QString path = home + QLatin1Char('/') + name;
    KeepScreenshot(path, name);
    return path;
}

// Waits until the dialog's pixels are on the screen, where `before` shows
// what was there first, and keeps a screenshot; null when they never came.
QImage ShotOfDialog(const Progress& p, const QImage& before, const QString& home, const QString& name)
{
    const QImage under = before.copy(p.frame);
    if (!WaitRepainted(p.frame, under, home + QStringLiteral("/area.png"), kTimeoutMs))
        return QImage();
    return QImage(Keep(home, name));
}

// The first visible window of the process whose title contains `text`.
std::optional<ShownWindow> WindowNamed(qint64 pid, const QString& text)
{
    for (const ShownWindow& w : VisibleWindows(pid))
        if (WindowTitle(w.id).value_or(QString()).contains(text))
            return w;
    return std::nullopt;
}

// Clicks the Cancel of the active modal dialog.
bool ClickCancel(HarnessSession& program)
{
    const std::optional<QPoint> at = program.Point("button Cancel", QStringLiteral("button"));
    return at && ClickAt(at->x(), at->y());
}

} // namespace

class TestJobPlanWindow : public QObject
{
    Q_OBJECT

private slots:
    void cancelEndsThePlanOfCrossingPaths()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under an X server");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        QVERIFY(WritePrefs(prefsDir));
        const QString svg = home.dir.filePath(QStringLiteral("crossing.svg"));
        {
            QFile file(svg);
            const QByteArray text = GenerateBenchSvg(10000, 8);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        }

        HarnessSession program;
        QVERIFY(program.Start(ProgramPath(), {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir},
                              home.Environment()));
        const std::optional<ShownWindow> window = program.MainWindow(kTimeoutMs);
        QVERIFY2(window, "no main window");
        QCOMPARE(program.Ask("import " + svg.toUtf8(), QStringLiteral("imported")), QStringLiteral("imported 10000"));
        const QString document = program.Ask("document", QStringLiteral("document"));
        const std::optional<QString> title = WindowTitle(window->id);
        QVERIFY(title);

        // Preview: the plan runs; a second in, its dialog shows, whichever
        // stage it is at (the inner/outer one on a build of this kind).
        const QImage before = Screenshot(home.dir.filePath(QStringLiteral("before.png")));
        QVERIFY(!before.isNull());
        QVERIFY(KeysTo(window->id, {QStringLiteral("alt+p")}));
        QElapsedTimer sincePressed;
        sincePressed.start();
        Progress progress;
        bool treeSeen = false;
        const bool shown = PollUntil(
            [&]
            {
                progress = AskProgress(program);
                treeSeen = treeSeen || progress.label == kTreeLabel;
                return !progress.label.isEmpty() && sincePressed.elapsed() >= 1000;
            },
            kTimeoutMs);
        if (!shown)
            Keep(home.dir.path(), QStringLiteral("jobplan_tree_missing.png"));
        QVERIFY2(shown, qPrintable("the build's dialog did not show a second in, last seen: " + progress.label +
                                   "; " + program.Ask("modal", QStringLiteral("modal"))));
        qInfo("a second in: \"%s\" (the inner/outer stage %s)", qPrintable(progress.label),
              treeSeen ? "seen" : "not seen");
        QVERIFY(!ShotOfDialog(progress, before, home.dir.path(), QStringLiteral("jobplan_build_dialog.png")).isNull());
        // It answers: asked again, the build's dialog replies.
        QVERIFY(!AskProgress(program).label.isEmpty());

        const std::optional<QPoint> cancelButton = program.Point("button Cancel", QStringLiteral("button"));
        QVERIFY(cancelButton);
        // The pointer over Cancel first: the time is the click's own.
        QVERIFY(Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(cancelButton->x()),
                     QString::number(cancelButton->y())}));
        const qint64 clicked = QDateTime::currentMSecsSinceEpoch();
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
        QString cancelled;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         cancelled = program.Ask("cancelled", QStringLiteral("cancelled"));
                         return !cancelled.endsWith(QLatin1String(" -1"));
                     },
                     kTimeoutMs),
                 qPrintable(cancelled));
        const QStringList times = cancelled.split(QLatin1Char(' '));
        QCOMPARE(times.size(), qsizetype(3));
        const qint64 cancelAt = times[1].toLongLong();
        const qint64 endedAt = times[2].toLongLong();
        QVERIFY2(cancelAt > 0, "the dialog's cancel was not heard");
        // From the click to the build's end (its dialog gone).
        QVERIFY2(endedAt - clicked <= 500, qPrintable(QStringLiteral("ended %1 ms after the click, %2 ms after "
                                                                     "the cancel was heard")
                                                          .arg(endedAt - clicked)
                                                          .arg(endedAt - cancelAt)));

        // Nothing followed: no dialog, no preview, the document as it was.
        QVERIFY(PollUntil([&] { return program.Ask("state", QStringLiteral("state")).contains("modal=none"); },
                          kTimeoutMs));
        QCOMPARE(program.Ask("document", QStringLiteral("document")), document);
        QCOMPARE(WindowTitle(window->id), title);
        QCOMPARE(VisibleWindows(program.process.processId()).size(), qsizetype(1));
        QVERIFY(PollUntil([&] { return program.Ask("state", QStringLiteral("state")).contains("busy=0"); },
                          kTimeoutMs));
        // The imported drawing is unsaved: closing asks, Discard ends it.
        QVERIFY(!program.Ask("quit", QStringLiteral("quitting")).isEmpty());
        std::optional<ShownWindow> prompt;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         prompt = WindowNamed(program.process.processId(), QStringLiteral("Save Project?"));
                         return prompt.has_value() || program.process.state() != QProcess::Running;
                     },
                     kTimeoutMs),
                 "no save prompt");
        if (prompt)
            QVERIFY(KeysTo(prompt->id, {QStringLiteral("alt+d")}));
        QVERIFY(program.process.waitForFinished(kTimeoutMs));
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
    }

    void cancelEndsTheSlices()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under an X server");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        QVERIFY(WritePrefs(prefsDir));
        const QString project = home.dir.filePath(QStringLiteral("relief.kwrk2"));
        QVERIFY(WriteSliceProject(project));

        HarnessSession program;
        QVERIFY(program.Start(ProgramPath(), {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir},
                              home.Environment()));
        const std::optional<ShownWindow> window = program.MainWindow(kTimeoutMs);
        QVERIFY2(window, "no main window");
        QCOMPARE(program.Ask("open " + project.toUtf8(), QStringLiteral("opened")), QStringLiteral("opened 1"));
        const QString document = program.Ask("document", QStringLiteral("document"));

        const QImage before = Screenshot(home.dir.filePath(QStringLiteral("before.png")));
        QVERIFY(!before.isNull());
        QVERIFY(KeysTo(window->id, {QStringLiteral("alt+p")}));
        Progress progress;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         progress = AskProgress(program);
                         return progress.label == kSliceLabel;
                     },
                     kTimeoutMs),
                 qPrintable("no slice dialog, last seen: " + progress.label));
        // The slice dialog counts the slices, over the build's dialog.
        QCOMPARE(progress.maximum, kSlices);
        // Over the window, not in the screen's corner.
        QVERIFY2(QRect(window->x, window->y, window->width, window->height).contains(progress.frame.center()),
                 qPrintable(QStringLiteral("the slice dialog at %1, %2").arg(progress.frame.x()).arg(progress.frame.y())));
        QVERIFY(!ShotOfDialog(progress, before, home.dir.path(), QStringLiteral("jobplan_slice_dialog.png")).isNull());
        QCOMPARE(AskProgress(program).label, kSliceLabel);

        QVERIFY(ClickCancel(program));
        QVERIFY(PollUntil([&] { return program.Ask("state", QStringLiteral("state")).contains("modal=none"); },
                          kTimeoutMs));
        QCOMPARE(AskProgress(program).label, QString());
        // The Cancel clicked was the slice dialog's.
        const QStringList times = program.Ask("cancelled", QStringLiteral("cancelled")).split(QLatin1Char(' '));
        QCOMPARE(times.size(), qsizetype(3));
        QVERIFY2(times[1].toLongLong() > 0, "the slice dialog's cancel was not heard");
        // Both dialogs went, and no preview came.
        QCOMPARE(VisibleWindows(program.process.processId()).size(), qsizetype(1));
        QCOMPARE(program.Ask("document", QStringLiteral("document")), document);
        QVERIFY(program.Quit(kTimeoutMs));
    }
};

QTEST_GUILESS_MAIN(TestJobPlanWindow)
#include "tst_jobplanwindow.moc"
