// The job road after the start checks: the output set, the cylinder
// question, the out-of-area filter, the plan's options, the dispatch by
// action with its results, variable text and run from here, the upload
// name counter, the jobs log and machine files.

#include "support/FailingCalls.h"
#include "support/FakeConnection.h"
#include "support/FileSizeLimit.h"
#include "support/GCodeReader.h"
#include "support/JobRoadFakes.h"
#include "support/PathFixtures.h"
#include "support/SystemReason.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/undo/UndoStack.h"
#include "app/jobroad/JobRoadShapes.h"
#include "dialogs/jobrun/PreviewDialog.h"
#include "dialogs/jobrun/SimulationWidget.h"
#include "dialogs/kit/KeyModifiers.h"
#include "widgets/FileDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace
{
// A file that cannot be opened reads as an empty array, just like an empty file. A test that needs
// to tell the two apart has to ask for the file's existence itself.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A bar code with variable text on the first layer: the project uses
// variable text and the counter steps after a job that went out.
void AddVariableText()
{
    auto* code = new BarCodeShape();
    code->VariableTextEval = 3;
    code->layer = GetCutSetting(0, false);
    GetCurrentProject()->AppendShape(code, true);
    // This is a reference to the shared settings, so the assignment below resets them for the
    // whole program. The counter thereby starts at 0, and tests can read Current as the number of
    // advances.
    VariableTextSettings& settings = GetVariableTextSettings();
    settings = VariableTextSettings();
    settings.AutoAdvance = true;
}

// The GRBL driver as the window has it, with the job kept instead of
// streamed: what it writes, the link it reports and its planner are GRBL's.
class KeptJobGrbl : public Protocol_GRBL
{
public:
    void SetEstimatedJobTime(float seconds) override { estimate = seconds; }
    // Returning 0 reports a job that was taken; the two flags are ignored. A test reads the
    // estimate and the kept bytes afterwards.
    qint32 SendJob(const QByteArray& job, bool, bool) override
    {
        sent.append(job);
        return 0;
    }
    // A negative value means that no estimate has been handed over, which a real time cannot be
    // mistaken for.
    float estimate = -1.0f;
    QList<QByteArray> sent;
};

inline constexpr char kKeptJobGrblType[] = "GRBL, job kept";

void RegisterKeptJobGrbl()
{
    // The static flag lets any test call this function without creating a second descriptor of the
    // same type name.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The descriptor is not kept here; creating it is the whole registration. Its factory makes a
    // new driver each time it is called.
    new ProtocolDescriptor(QString::fromLatin1(kKeptJobGrblType), QString(),
                           {DeviceRecord::Connection_Serial}, [] { return new KeptJobGrbl(); });
}


// The file dialog answers with `path` and reports what it was asked.
struct DialogAnswer
{
    QStringList filters;
    QString caption;
    explicit DialogAnswer(const QString& path)
    {
        // The runner captures this object, so the object must stay in place and alive while a
        // dialog can open. The destructor takes the runner out again, which is why some tests put
        // the object in a block of its own.
        SetQtFileDialogRunner(
            [this, path](const FileDialogRequest& request, QStringList& files, int& selected)
            {
                filters = request.filters;
                caption = request.caption;
                // An empty path plays a cancelled dialog: no files and a false result. Otherwise
                // the one path is returned, with the first filter selected.
                files = path.isEmpty() ? QStringList() : QStringList{path};
                selected = 0;
                return !path.isEmpty();
            });
    }
    ~DialogAnswer() { SetQtFileDialogRunner({}); }
};
} // namespace

// Tests build a JobWindow, script the answers of boxes and dialogs, call OutputJob or a button
// slot, and then read what the recording driver and the window kept. The temporary home is shared
// by all of them, so cleanup must remove the jobs log between rows.
class TestJobRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        RegisterJobDriverType();
        // The jobs log goes to the Documents folder of this home.
        qputenv("HOME", home.path().toUtf8());
        // The config folder moves along with HOME, so desktop settings of the account running the
        // tests cannot point Documents somewhere else.
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        QDir().mkpath(home.filePath(QStringLiteral("Documents")));
    }
    void cleanup()
    {
        SetHeldKeyModifierSource({});
        // jobsLog counts the lines of this file and uploadLogsTheJobName expects it to be absent
        // at first, so a log left by an earlier test would break both.
        QFile::remove(JobRoad::JobLogPath());
    }

    void nothingSelected_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("checkedAfter");
        // The answers are result values and not positions in the button list. The list checked
        // below has Ok first, yet Ok is 1 and turning the option off is 0.
        QTest::newRow("Ok") << 1 << true;
        QTest::newRow("Turn off Cut Selected") << 0 << false;
    }
    void nothingSelected()
    {
        QFETCH(int, answer);
        QFETCH(bool, checkedAfter);
        JobWindow w;
        ScriptedBoxes boxes;
        w.AddRect(10, 10, 20, 10);
        w->ui->cbCutSelected->setChecked(true);
        boxes.answers.insert(QStringLiteral("Nothing Selected"), answer);
        w->jobRoad().OutputJob(JobAction::Start);
        QCOMPARE(boxes.boxes,
                 QStringList{QStringLiteral("warning | Nothing Selected | You have 'Cut Selected "
                                            "Graphics' enabled, but have not selected anything.")});
        QCOMPARE(boxes.buttons.first(),
                 (QStringList{QStringLiteral("&Ok"), QStringLiteral("Turn off Cut Selected")}));
        QCOMPARE(boxes.defaults.first(), QStringLiteral("OK"));
        QCOMPARE(w->ui->cbCutSelected->isChecked(), checkedAfter);
        // No job is built after either answer. Unticking the option does not carry on with the
        // whole document; the user has to start again.
        QCOMPARE(w.builds, 0);
    }

    void noLayersOutput()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        RectShape* rect = w.AddRect(10, 10, 20, 10);
        rect->layer->doOutput = false;
        w->jobRoad().OutputJob(JobAction::Start);
        // The layer is switched on again before the first comparison, since a failing one returns
        // at once and would skip the reset.
        rect->layer->doOutput = true;
        QCOMPARE(boxes.boxes,
                 QStringList{QStringLiteral("warning | No Layers set to Output | You have no layers in "
                                            "your project set to output.")});
        QCOMPARE(w.builds, 0);
    }

    // Escape on the cylinder question shows the reachable area as one undo
    // step and builds nothing.
    void cylinderQuestionEscape()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        w.driver->galvo = true;
        // The question needs a driver that corrects for a cylinder and a shape that is too wide
        // for it; this one spans x 50 to 300.
        w.driver->cylinderOn = true;
        w.AddRect(50, 10, 250, 50);
        UndoStack* stack = GetUndoStack();
        // With an emptied stack, the undo name and CanUndo below can only come from the step that
        // this job adds.
        stack->Clear();
        const qint32 before = GetCurrentProject()->CountShapes();
        w->jobRoad().OutputJob(JobAction::Start);
        // No answer was scripted for this title, so the box closes the way Escape would. The road
        // treats that like its default button, Show Valid Boundary.
        QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("Impossible Cylinder Correction")});
        QCOMPARE(boxes.buttons.first(), (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No"),
                                                     QStringLiteral("&Show Valid Boundary")}));
        QCOMPARE(boxes.defaults.first(), QStringLiteral("&Show Valid Boundary"));
        QVERIFY(boxes.boxes.first().startsWith(QStringLiteral("critical | ")));
        QCOMPARE(w.builds, 0);
        QCOMPARE(GetCurrentProject()->CountShapes(), before + 1);
        QCOMPARE(stack->GetUndoName(), QStringLiteral("Show Valid Correction Area"));
        QVERIFY(stack->CanUndo());
        // The marker is the last shape of the project, it alone is selected, and it lies on layer
        // 30 instead of the layer of the job.
        Shape* marker = GetCurrentProject()->LastShape();
        QCOMPARE(w->selection.Shapes(), QList<Shape*>{marker});
        QCOMPARE(marker->layer, GetCutSetting(30, false));
        // The area spans the full height of the work area.
        Rect2 area;
        // The identity transform gives the bounds in project coordinates. The call reports success
        // separately, so it is verified before the rectangle is read.
        QVERIFY(ShapeBoundsThrough(marker, XForm(), area));
        QCOMPARE(area.y, 0.0f);
        QCOMPARE(area.height, 300.0f);
        // A single Undo must bring the count back to its old value, which shows that adding the
        // marker was not spread over several steps.
        stack->Undo();
        QCOMPARE(GetCurrentProject()->CountShapes(), before);
    }

    void cylinderAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("builds");
        // Here the answers follow the button order: 0 is Yes and builds despite the warning, 1 is
        // No and ends the job.
        QTest::newRow("Yes") << 0 << 1;
        QTest::newRow("No") << 1 << 0;
    }
    void cylinderAnswers()
    {
        QFETCH(int, answer);
        QFETCH(int, builds);
        JobWindow w;
        ScriptedBoxes boxes;
        w.driver->galvo = true;
        w.driver->cylinderOn = true;
        w.AddRect(50, 10, 250, 50);
        boxes.answers.insert(QStringLiteral("Impossible Cylinder Correction"), answer);
        w->jobRoad().OutputJob(JobAction::Build);
        QCOMPARE(w.builds, builds);
    }

    // Absolute coordinates with the discard preference: a group half
    // outside is split, its inside children go out, the crossing question
    // is asked; a shape wholly outside goes silently.
    void outOfAreaFilter_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("built");
        // For this question 1 is Yes and 0 is No, the reverse of the cylinder question. Each box
        // has its own result values, so look at the rows before scripting an answer.
        QTest::newRow("Yes") << 1 << true;
        QTest::newRow("No ends the job") << 0 << false;
    }
    void outOfAreaFilter()
    {
        QFETCH(int, answer);
        QFETCH(bool, built);
        JobWindow w;
        ScriptedBoxes boxes;
        GetAppPrefs()->DiscardOutOfBoundsShapes = true;
        w->jobRoad().SetStartFromMode(2, false);
        RectShape* inside = w.AddRect(10, 10, 20, 10);
        RectShape* a = w.AddRect(40, 40, 10, 10);
        // From x 390 to 410 it has a part on each side of the edge, so it is the only shape that
        // raises the question.
        RectShape* b = w.AddRect(390, 40, 20, 10); // crosses the right edge
        RectShape* c = w.AddRect(600, 40, 20, 10); // wholly outside
        Project* project = GetCurrentProject();
        auto* group = new GroupShape();
        for (RectShape* child : {a, b, c})
        {
            // Each child leaves the project before it joins the group; otherwise it would be
            // listed both on its own and through the group, and could go out twice.
            project->RemoveShape(child, true);
            group->AddChild(child, true);
        }
        project->AppendShape(group, true);
        RectShape* far = w.AddRect(800, 800, 5, 5);
        Q_UNUSED(far);
        boxes.answers.insert(QStringLiteral("Shapes crossing machine bounds"), answer);
        w->jobRoad().OutputJob(JobAction::Build);
        // Exactly one box is expected although three shapes drop out: b is asked about, while c in
        // the group and the lone far shape vanish without a word.
        QCOMPARE(boxes.boxes,
                 QStringList{QStringLiteral("warning | Shapes crossing machine bounds | One or more "
                                            "shapes are crossing the edge of the machine workspace\nand "
                                            "will not be sent. Continue?")});
        QCOMPARE(boxes.defaults.first(), QStringLiteral("Yes"));
        QCOMPARE(w.builds, built ? 1 : 0);
        // The built list holds the child itself and not its group, in document order. first() is
        // reached only when a build took place, which the count above has already confirmed.
        if (built)
            QCOMPARE(w.builtShapes.first(), (QList<Shape*>{inside, a}));
    }

    void wholeShapeOutsideGoesSilently()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        GetAppPrefs()->DiscardOutOfBoundsShapes = true;
        w->jobRoad().SetStartFromMode(2, false);
        RectShape* inside = w.AddRect(10, 10, 20, 10);
        w.AddRect(800, 800, 5, 5);
        w->jobRoad().OutputJob(JobAction::Build);
        QVERIFY(boxes.boxes.isEmpty());
        // value(0) yields an empty list when nothing was built, so a missing build shows as a
        // plain mismatch, where first() would need an element.
        QCOMPARE(w.builtShapes.value(0), QList<Shape*>{inside});
    }

    // Rotary on: the rotating axis (Y on a gantry, the configured one on a
    // galvo) is unbounded, so nothing beyond it is dropped or questioned.
    void rotaryKeepsShapesBeyondTheAxis_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<int>("axis");
        QTest::addColumn<QPointF>("corner");
        // Each corner is far out along the rotating axis but inside along the other. Here y runs
        // from -200 to -190 while x stays within 10 to 30, so without the rotary the filter would
        // drop the shape.
        QTest::newRow("gantry, beyond Y") << false << -1 << QPointF(10, -200);
        QTest::newRow("galvo axis 0, beyond X") << true << 0 << QPointF(-500, 10);
        QTest::newRow("galvo axis 1, beyond Y") << true << 1 << QPointF(10, 700);
    }
    void rotaryKeepsShapesBeyondTheAxis()
    {
        QFETCH(bool, galvo);
        QFETCH(int, axis);
        QFETCH(QPointF, corner);
        JobWindow w;
        ScriptedBoxes boxes;
        GetAppPrefs()->DiscardOutOfBoundsShapes = true;
        w->jobRoad().SetStartFromMode(2, false);
        w.driver->galvo = galvo;
        w.driver->galvoRotaryAxis = axis;
        // Both kinds of driver get the rotary switched on; the axis value matters to the galvo
        // rows, and the gantry row passes -1 for it.
        w.driver->rotary = true;
        RectShape* beyond = w.AddRect(float(corner.x()), float(corner.y()), 20, 10);
        w->jobRoad().OutputJob(JobAction::Build);
        QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.boxes.join('\n')));
        QCOMPARE(w.builtShapes.value(0), QList<Shape*>{beyond});
    }

    void optionBits_data()
    {
        QTest::addColumn<bool>("optimize");
        QTest::addColumn<int>("action");
        QTest::addColumn<quint32>("bits");
        // Project: inner to outer, reduce travel, allow reverse; the
        // preference's cut priority on.
        QTest::newRow("optimise, build") << true << 0 << quint32(0x1 | 0x2 | 0x4 | 0x8 | 0x40);
        // Action 4 is the preview. It adds 0x400 to whatever the other options give, so 0x4F
        // becomes 0x44F here, and 0 becomes 0x400 in the last row.
        QTest::newRow("optimise, preview") << true << 4 << quint32(0x1 | 0x2 | 0x4 | 0x8 | 0x40 | 0x400);
        // The project choices and cut priority stay on in this row, yet no bit may be set:
        // switching optimisation off overrules them all.
        QTest::newRow("off, build") << false << 0 << quint32(0);
        QTest::newRow("off, preview") << false << 4 << quint32(0x400);
    }
    void optionBits()
    {
        QFETCH(bool, optimize);
        QFETCH(int, action);
        QFETCH(quint32, bits);
        JobWindow w;
        ScriptedBoxes boxes;
        w.AddRect(10, 10, 20, 10);
        AppPrefs* prefs = GetAppPrefs();
        prefs->Optimize_OptimizeCuts = optimize;
        prefs->Optimize_CutPriority = true;
        // These options belong to the project, while the master switch and cut priority belong to
        // the application preferences. The mask is made from both places.
        UIPrefsRecord& project = GetCurrentProject()->uiPrefs;
        project.Optimize_InnerToOuter = true;
        project.Optimize_ReduceTravel = true;
        project.Optimize_AllowReverse = true;
        // The three unwanted options are cleared explicitly, so the expected masks do not depend
        // on their defaults.
        project.Optimize_ReduceDirChanges = false;
        project.Optimize_OptimalEntryPoint = false;
        project.Optimize_RemoveOverlaps = false;
        w->jobRoad().OutputJob(static_cast<JobAction>(action));
        QCOMPARE(w.builds, 1);
        QCOMPARE(w.builtOptions, bits);
        if (action == 4)
            QCOMPARE(w.dialogsSeen, QStringList{QStringLiteral("PreviewDialog")});
    }

    // A failed transfer shows the box and advances nothing; every job that
    // went out (Build, Start, SendToMemory, SaveFile) advances the variable
    // text, a Preview never.
    void dispatchAndVariableText_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("advances");
        // Actions run from 0 to 4: build, start, send, save file, preview. Among the driver's
        // answers 0 is success, 2 a failed transfer with a box, and 1 a job that was declined,
        // which shows no box but does not advance the counter either.
        QTest::newRow("build") << 0 << 0 << true;
        QTest::newRow("start") << 1 << 0 << true;
        QTest::newRow("start fails") << 1 << 2 << false;
        QTest::newRow("start declined") << 1 << 1 << false;
        QTest::newRow("send") << 2 << 0 << true;
        QTest::newRow("send fails") << 2 << 2 << false;
        QTest::newRow("save file") << 3 << 0 << true;
        QTest::newRow("preview") << 4 << 0 << false;
    }
    void dispatchAndVariableText()
    {
        QFETCH(int, action);
        QFETCH(int, answer);
        QFETCH(bool, advances);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        // The dialog answer is installed for every row, though only the save row opens a file
        // dialog.
        DialogAnswer file(dir.filePath(QStringLiteral("out.tj")));
        w.AddRect(10, 10, 20, 10);
        AddVariableText();
        w.driver->sendAnswer = answer;
        w.driver->uploadAnswer = answer;
        w->jobRoad().OutputJob(static_cast<JobAction>(action));
        // AddVariableText reset the counter to 0, so 1 means exactly one step and a double advance
        // would fail too.
        QCOMPARE(GetVariableTextSettings().Current, advances ? 1 : 0);
        const QString failed =
            QStringLiteral("critical | Transfer failed | There was a problem sending data to the "
                           "laser.\nThe machine may be busy or paused.");
        QCOMPARE(boxes.boxes, answer == 2 ? QStringList{failed} : QStringList());
        // Only start, send and save ask the driver for output. Build and preview stop after
        // planning, and still build advances the counter while preview does not.
        QCOMPARE(w.driver->generateCount, action >= 1 && action <= 3 ? 1 : 0);
        QCOMPARE(w.driver->lastForFile, action == 3);
        QCOMPARE(w.driver->sent.size(), action == 1 ? 1 : 0);
        QCOMPARE(w.driver->uploaded.size(), action == 2 ? 1 : 0);
        // Both flags are 0 for a job made from the document. Sending a stored machine file sets
        // the first one, as sendMachineFile checks.
        if (action == 1)
            QCOMPARE(w.driver->calls.filter(QStringLiteral("SendJob")),
                     QStringList{QStringLiteral("SendJob 0 0")});
        if (action == 3)
            QCOMPARE(ReadAll(dir.filePath(QStringLiteral("out.tj"))), w.driver->generated);
        // The road leaves no output evaluation and the auto-save on.
        QVERIFY(!EvaluateVariableText);
        QVERIFY(w->autoSaveTimerId != 0);
    }

    // The job time handed to the driver before a Start counts the bytes of
    // the written job on a slow serial link.
    void startEstimateCountsTheLink_data()
    {
        QTest::addColumn<int>("baud");
        QTest::newRow("serial at 1200 baud") << 1200;
        QTest::newRow("no serial link") << 0;
    }
    void startEstimateCountsTheLink()
    {
        QFETCH(int, baud);
        JobWindow w;
        ScriptedBoxes boxes;
        w.AddRect(10, 10, 20, 10);
        w.driver->textCommands = true; // a driver that streams G-code
        w.driver->streamBaud = baud;
        // 200 lines of 10 bytes with their newlines: 2000 bytes, 1990 of them
        // after the first move's line.
        QByteArray text;
        // The fixed widths keep each line at 10 bytes: X runs from 100 to 299, always three
        // digits, and Y takes i % 100 padded to two.
        for (int i = 0; i < 200; ++i)
            text += QString::asprintf("G1X%03dY%02d\n", 100 + i, i % 100).toLatin1();
        w.driver->generated = text;
        CutSetting layer;
        layer.SubLayers().first().type = CutType_Line;
        layer.SubLayers().first().speed = 100.0f;
        // The step puts its own outline into the builder, so the motion time is known and has
        // nothing to do with the driver's prepared text. It refers to the local layer, which has
        // to exist for as long as the job is being planned.
        w.planStep = [&layer](CutBuilder& builder)
        {
            // A 20 mm square at 100 mm/s from the origin: well under 2 s of motion.
            auto* square = new PathShape;
            const Point2 corners[4] = {Point2(10, 10), Point2(30, 10), Point2(30, 30), Point2(10, 30)};
            for (const Point2& c : corners)
                square->verts.Append(PathVertex(c));
            // The modulo closes the outline: the lines join 0-1, 1-2, 2-3 and 3-0. That makes 80
            // mm, or 0.8 s at 100 mm/s before the approach and the acceleration are added.
            for (qint32 i = 0; i < 4; ++i)
                square->prims.Append(PathPrim(PrimType_Line, i, (i + 1) % 4));
            square->layer = &layer;
            builder.output.append(square);
        };
        w->jobRoad().OutputJob(JobAction::Start);
        QCOMPARE(w.driver->sent.size(), 1);
        if (baud > 0)
        {
            // 120 bytes a second: the last line cannot be in before 1990 / 120 s.
            QVERIFY2(w.driver->estimate >= 1990.0f / 120.0f, qPrintable(QString::number(w.driver->estimate)));
        }
        else
        {
            // Without a serial rate only the motion counts. The lower bound also catches an
            // estimate that was never computed.
            QVERIFY2(w.driver->estimate > 0.0f && w.driver->estimate < 2.0f,
                     qPrintable(QString::number(w.driver->estimate)));
        }
    }

    // On a GRBL device at 115200 baud the Preview's total is the time
    // handed to the driver at Start: the spiral's lines come slower than
    // the head runs them, and both wait for them.
    void previewTimesTheJobAsStartDoes()
    {
        IdleSerial port; // outlives the window's driver
        JobWindow w;
        ScriptedBoxes boxes;
        RegisterKeptJobGrbl();
        DeviceRecord* device = AddTestDevice(QString::fromLatin1(kKeptJobGrblType), QStringLiteral("Spiral"));
        // The rate is written before the device is selected, and the check on the port below
        // confirms that the connection received it.
        device->SetSettingInt(QLatin1StringView("BaudRate"), 115200);
        for (const char* key : {"Sim_MaxSpeedX", "Sim_MaxSpeedY", "Sim_RapidSpeed"})
            device->SetSettingFloat(QLatin1StringView(key), 500.0f);
        for (const char* key : {"Sim_MaxAccelX", "Sim_MaxAccelY", "Sim_ScanAccelX", "Sim_ScanAccelY"})
            device->SetSettingFloat(QLatin1StringView(key), 3000.0f);
        device->SetSettingFloat(QLatin1StringView("Sim_CornerTolerance"), 0.01f);
        // Selecting the device makes its driver the current protocol. The cast that follows proves
        // it came from the test's own descriptor, since later checks need the kept jobs and the
        // estimate.
        w->m_deviceSwitch->SetDevice(device, QString(), false);
        auto* grbl = dynamic_cast<KeptJobGrbl*>(GetCurrentProtocol());
        QVERIFY(grbl);
        grbl->SetConnection(&port);
        QCOMPARE(port.baudRate, 115200);
        // The window's own planning.
        w->jobRoad().jobBuildRunner = nullptr;
        CutSetting* layer = GetCutSetting(0, false);
        layer->SubLayers().first().type = CutType_Line;
        layer->SubLayers().first().speed = 500.0f;
        GetCurrentProject()->AppendShape(MakePolyline(SpiralPoints(), false, layer), true);

        double previewTotal = -1.0;
        QString previewLine;
        // The total and the label are read while the dialog exists. It is then rejected, so the
        // preview itself cannot begin a job.
        w.dialogScript = [&](QDialog* dialog)
        {
            if (auto* preview = qobject_cast<PreviewDialog*>(dialog))
            {
                previewTotal = preview->View()->TotalTime();
                if (auto* line = preview->findChild<QLabel*>(QStringLiteral("lblCutStats")))
                    previewLine = line->text();
            }
            return int(QDialog::Rejected);
        };
        w->jobRoad().OutputJob(JobAction::Preview);
        // The preview must leave the driver's list empty; only then does the count of 1 after
        // Start belong to Start alone.
        QVERIFY(grbl->sent.isEmpty());
        w->jobRoad().OutputJob(JobAction::Start);
        QCOMPARE(grbl->sent.size(), 1);
        QVERIFY2(previewTotal > 0.0 && grbl->estimate > 0.0f,
                 qPrintable(QStringLiteral("%1, %2").arg(previewTotal).arg(grbl->estimate)));
        // The preview keeps a double and the driver is handed a float, so equality is tested to a
        // relative 1e-5 and not exactly.
        QVERIFY2(
            std::fabs(previewTotal - double(grbl->estimate)) <= 1e-5 * previewTotal,
            qPrintable(QStringLiteral("Preview %1 s, Start %2 s").arg(previewTotal).arg(grbl->estimate)));
        QVERIFY2(
            previewLine.endsWith(QStringLiteral("Total time estimated: ") + FormatPreviewTime(previewTotal)),
            qPrintable(previewLine));
        // 115200 baud carries 11,520 bytes a second; only the lines before
        // the first move are in before the clock starts.
        const double bytesSeconds = double(SentBytes(grbl->sent.first())) / 11520.0;
        qInfo("Preview %.3f s, Start %.3f s, bytes %.3f s", previewTotal, double(grbl->estimate),
              bytesSeconds);
        // The total must reach at least nine tenths of the link time. The last tenth allows for
        // what is sent before the first move and so never delays the head.
        QVERIFY2(previewTotal > 0.9 * bytesSeconds,
                 qPrintable(QStringLiteral("Preview %1 s, bytes %2 s").arg(previewTotal).arg(bytesSeconds)));
        // The driver lets go of the port before the test ends. If an earlier check returns first,
        // this line is skipped, and then the port being declared ahead of the window keeps the
        // pointer valid.
        grbl->SetConnection(nullptr);
    }

    // Every exit of the road after it paused the auto-save gives it back.
    void roadStateRestoredOnEveryExit_data()
    {
        QTest::addColumn<QString>("exit");
        QTest::newRow("crossing declined") << QStringLiteral("crossing");
        QTest::newRow("nothing in bounds") << QStringLiteral("nothing");
        QTest::newRow("build cancelled") << QStringLiteral("cancel");
        QTest::newRow("bounds declined") << QStringLiteral("bounds");
        QTest::newRow("file dialog cancelled") << QStringLiteral("dialog");
        QTest::newRow("finished") << QStringLiteral("done");
    }
    void roadStateRestoredOnEveryExit()
    {
        QFETCH(QString, exit);
        JobWindow w;
        ScriptedBoxes boxes;
        // The empty path cancels any file dialog. Only the dialog row saves a file, so the other
        // rows never notice.
        DialogAnswer file{QString()};
        // A non-zero interval is needed for StartAutoSaveTimer to have something to start; the
        // check on the timer id below makes sure that it did.
        GetAppPrefs()->AutoSaveSeconds = 120;
        GetAppPrefs()->DiscardOutOfBoundsShapes = true;
        w->jobRoad().SetStartFromMode(2, false);
        w.AddRect(10, 10, 20, 10);
        int action = 1;
        if (exit == QLatin1String("crossing"))
        {
            w.AddRect(390, 10, 20, 10);
            boxes.answers.insert(QStringLiteral("Shapes crossing machine bounds"), 0);
        }
        else if (exit == QLatin1String("nothing"))
        {
            // The only rectangle is moved by 900 in both directions, so the filter leaves nothing
            // to cut and the road ends before planning.
            XForm away;
            away.SetTranslation(Point2(900, 900));
            GetCurrentProject()->FirstShape()->SetTransform(away);
        }
        else if (exit == QLatin1String("bounds"))
        {
            // With discarding on, the second shape would already be caught by the crossing
            // question. Switched off, it survives until the later bounds check, where the answer 0
            // declines.
            GetAppPrefs()->DiscardOutOfBoundsShapes = false;
            w.AddRect(390, 10, 20, 10);
            boxes.answers.insert(QStringLiteral("Cut out of bounds"), 0);
        }
        else if (exit == QLatin1String("dialog"))
        {
            action = 3;
        }
        w->StartAutoSaveTimer();
        QVERIFY(w->autoSaveTimerId != 0);
        bool seenDuring = false;
        bool pausedDuring = false;
        // Planning is the one moment when the test can look inside the road. Everything is
        // captured by reference except cancel, which the step holds as its own copy.
        w.planStep = [&, cancel = exit == QLatin1String("cancel")](CutBuilder& builder)
        {
            seenDuring = EvaluateVariableText;
            pausedDuring = w->autoSaveTimerId == 0;
            if (cancel)
                builder.cancelled = true;
        };
        w->jobRoad().OutputJob(static_cast<JobAction>(action));
        // The crossing and nothing rows leave before planning, so the step never ran and both
        // flags are still false for them. Only the final state can be checked there.
        if (exit != QLatin1String("crossing") && exit != QLatin1String("nothing"))
        {
            QVERIFY(seenDuring);
            QVERIFY(pausedDuring);
        }
        QVERIFY(!EvaluateVariableText);
        QVERIFY(w->autoSaveTimerId != 0);
        // Only the finished row sends a job. The dialog row runs the save action, which does not
        // send at all.
        QCOMPARE(w.driver->sent.size(), exit == QLatin1String("done") ? 1 : 0);
        if (exit == QLatin1String("bounds"))
            QCOMPARE(boxes.defaults.last(), QStringLiteral("No"));
    }

    // A run-from-here request of the preview serves exactly one job.
    void runFromHereServesOneJob()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        w.AddRect(10, 10, 20, 10);
        // The script plays a user who picks a place in the preview and presses Start. The three
        // resume values are distinct, so a mix-up between item, pass and primitive would show.
        w.dialogScript = [](QDialog* dialog)
        {
            auto* preview = qobject_cast<PreviewDialog*>(dialog);
            if (!preview)
                return int(QDialog::Rejected);
            preview->startFromHereRequested = true;
            preview->requestedAction = JobAction::Start;
            preview->resumeItem = 4;
            preview->resumePass = 1;
            preview->resumePrimitive = 17;
            return int(QDialog::Accepted);
        };
        w->jobRoad().OutputJob(JobAction::Preview);
        // The one OutputJob call for the preview also carries out the start that was requested in
        // it, which is why a job has already gone out.
        QCOMPARE(w.driver->sent.size(), 1);
        QVERIFY(w.driver->lastOptions.runFromHere);
        QCOMPARE(w.driver->lastOptions.runFromItem, 4);
        QCOMPARE(w.driver->lastOptions.runFromPass, 1);
        QCOMPARE(w.driver->lastOptions.runFromPrimitive, 17);
        // The pending request must be cleared by the job that used it. The plain Start below then
        // has to run from the beginning, or the machine would skip part of the next job.
        QVERIFY(!w->jobRoad().runFromHerePending);
        w->jobRoad().OutputJob(JobAction::Start);
        QCOMPARE(w.driver->sent.size(), 2);
        QVERIFY(!w.driver->lastOptions.runFromHere);
    }

    void uploadNameQuestion_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("driverName");
        QTest::addColumn<bool>("ask");
        QTest::newRow("none") << int(Qt::NoModifier) << QStringLiteral("Recorder") << false;
        // Shift has to be the only modifier: adding Ctrl suppresses the question. The last row
        // shows that a particular driver name asks even with no key held.
        QTest::newRow("Shift alone") << int(Qt::ShiftModifier) << QStringLiteral("Recorder") << true;
        QTest::newRow("Shift and Ctrl")
            << int(Qt::ShiftModifier | Qt::ControlModifier) << QStringLiteral("Recorder") << false;
        QTest::newRow("Corvane Pro") << int(Qt::NoModifier) << QStringLiteral("Corvane Pro") << true;
    }
    void uploadNameQuestion()
    {
        QFETCH(int, modifiers);
        QFETCH(QString, driverName);
        QFETCH(bool, ask);
        JobWindow w;
        ScriptedBoxes boxes;
        w.AddRect(10, 10, 20, 10);
        w.driver->name = driverName;
        // The modifiers are captured by value, because the installed source stays in use after
        // this statement and is removed only in cleanup.
        SetHeldKeyModifierSource([modifiers] { return Qt::KeyboardModifiers(modifiers); });
        w->jobRoad().OutputJob(JobAction::SendToMemory);
        // A list with one element checks two things, the flag itself and that the upload was made
        // just once.
        QCOMPARE(w.driver->uploadNameFlags, QList<bool>{ask});
    }

    void autoIncrementJobName()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        w.AddRect(10, 10, 20, 10);
        w.device->SetSettingBool(QLatin1StringView("AutoIncrementFilename"), true);
        // The driver is given JOB0010, so the name is counted up before the upload and the very
        // first file already carries the next number.
        GetCurrentProject()->jobFileName = "JOB0009";
        w->jobRoad().OutputJob(JobAction::SendToMemory);
        QCOMPARE(w.driver->jobNames, QList<QByteArray>{"JOB0010"});
    }

    void incrementFileName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("next");
        QTest::newRow("carry") << QByteArray("JOB0009") << QByteArray("JOB0010");
        // The digits keep their width: 99 + 1 needs three places, so two-digit names fall back to
        // 00 instead of growing to A100. Names can therefore repeat after a full round.
        QTest::newRow("wraps in its width") << QByteArray("A99") << QByteArray("A00");
        // 12345678901 is larger than 4294967295, the highest unsigned 32-bit value, and such a
        // name comes back unchanged instead of overflowing.
        QTest::newRow("too long for 32 bits") << QByteArray("X12345678901") << QByteArray("X12345678901");
        QTest::newRow("no digits") << QByteArray("ABC") << QByteArray("ABC");
        // Only the last run of digits counts, so the 2 becomes 3 while the earlier 1 and the
        // ending after the digits stay as they are.
        QTest::newRow("last run only") << QByteArray("A1B2.rd") << QByteArray("A1B3.rd");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void incrementFileName()
    {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, next);
        QCOMPARE(IncrementFileName(name), next);
    }

    void jobsLog()
    {
        // The comma in the device name forces a quoted field. The project path below adds quote
        // marks too, so both quoting rules are exercised in one row.
        JobWindow w(QStringLiteral("Bench, left"));
        ScriptedBoxes boxes;
        GetAppPrefs()->SaveJobLog = true;
        w.AddRect(10, 10, 20, 10);
        const QString path = JobRoad::JobLogPath();
        QCOMPARE(path, home.filePath(QStringLiteral("Documents/KerfwerksJobs.csv")));
        GetCurrentProject()->filePath = QStringLiteral("/tmp/cuts, \"final\".kwrk2");
        QByteArray atSend;
        // The log is read from inside the send, the only point at which one can see that the row
        // was written before the driver answered.
        w.driver->onSend = [&] { atSend = ReadAll(path); };
        // The send fails: the line was written before it.
        w.driver->sendAnswer = 2;
        w->jobRoad().OutputJob(JobAction::Start);
        QVERIFY(atSend.startsWith("Timestamp,Device,Project,Sent File\n"));
        // Two line breaks are the header and one row, so the failed job was logged once.
        QCOMPARE(atSend.count('\n'), 2);
        // A plain row as it always was.
        w.driver->sendAnswer = 0;
        GetCurrentProject()->filePath = QStringLiteral("/tmp/plain.kwrk2");
        w.device->displayName = QStringLiteral("Bench");
        w->jobRoad().OutputJob(JobAction::Start);
        const QByteArray log = ReadAll(path);
        // The second job appends to the existing file, so the header must not be written again.
        QCOMPARE(log.count("Timestamp,Device,Project,Sent File\n"), 1);
        const QList<QByteArray> lines = log.split('\n');
        QCOMPARE(lines.size(), 4); // header, two rows, the final break
        QStringList fields;
        // The row is read back with the program's own splitter, and its raw bytes are compared as
        // well. A writer and a reader that share the same mistake would pass the first check but
        // not the second.
        SplitCsvLine(QString::fromUtf8(lines[1]), fields);
        QCOMPARE(fields.size(), 4);
        QCOMPARE(fields[1], QStringLiteral("Bench, left"));
        QCOMPARE(fields[2], QStringLiteral("/tmp/cuts, \"final\".kwrk2"));
        QVERIFY(lines[1].contains(",\"Bench, left\",\"/tmp/cuts, \"\"final\"\".kwrk2\","));
        // A job that is streamed has no file on the controller, so the last field stays empty; an
        // upload puts the job name there.
        QCOMPARE(fields[3], QString());
        QVERIFY(QDateTime::fromString(fields[0], Qt::ISODate).isValid());
        // The time stamp differs on each run, so the row is compared from its first comma on.
        // Values without commas or quotes must appear unquoted.
        const QByteArray plain = lines[2].mid(lines[2].indexOf(','));
        QCOMPARE(plain, QByteArray(",Bench,/tmp/plain.kwrk2,"));
    }

    void uploadLogsTheJobName()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        GetAppPrefs()->SaveJobLog = true;
        w.AddRect(10, 10, 20, 10);
        GetCurrentProject()->jobFileName = "PART7";
        w.driver->uploadAnswer = 2;
        w->jobRoad().OutputJob(JobAction::SendToMemory);
        // Uploads are logged only after they succeed, unlike Start, which writes its row first. A
        // failed upload therefore leaves no log file at all.
        QVERIFY(!QFile::exists(JobRoad::JobLogPath()));
        w.driver->uploadAnswer = 0;
        w->jobRoad().OutputJob(JobAction::SendToMemory);
        QVERIFY(ReadAll(JobRoad::JobLogPath()).endsWith(",PART7\n"));
    }

    void machineFileFilter_data()
    {
        QTest::addColumn<QString>("lastExport");
        QTest::addColumn<QString>("filter");
        QTest::newRow("none") << QString() << QStringLiteral("Test Job (*.tj *.tjx)");
        // The extension used last moves to the front of the list, so the dialog offers it first;
        // the other one remains available.
        QTest::newRow("second first") << QStringLiteral("tjx") << QStringLiteral("Test Job (*.tjx *.tj)");
    }
    void machineFileFilter()
    {
        QFETCH(QString, lastExport);
        QFETCH(QString, filter);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        DialogAnswer answer(dir.filePath(QStringLiteral("cut.tjx")));
        w.device->SetSettingString(QLatin1StringView("LastExportExt"), lastExport);
        w.AddRect(10, 10, 20, 10);
        w->jobRoad().OutputJob(JobAction::SaveFile);
        QCOMPARE(answer.filters, QStringList{filter});
        QCOMPARE(answer.caption, QStringLiteral("Save Test Job"));
        QString stored;
        w.device->GetSettingString(QLatin1StringView("LastExportExt"), stored);
        // The stored extension comes from the name chosen in the dialog, cut.tjx, so it is tjx in
        // both rows whatever was stored before. The folder is remembered in the same way.
        QCOMPARE(stored, QStringLiteral("tjx"));
        w.device->GetSettingString(QLatin1StringView("LastMachineFilePath"), stored);
        QCOMPARE(stored, dir.path());
    }

    void machineFileBytes()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.tj"));
        DialogAnswer answer(path);
        w.AddRect(10, 10, 20, 10);
        // The size is 3,158,073 bytes, no multiple of a round block, so a writer that loses its
        // last partial block would be noticed.
        QByteArray job(3 * 1024 * 1024 + 12345, Qt::Uninitialized);
        // The fixed seed gives the same bytes on every run. They include zeros and line breaks,
        // which a write in text mode or one that stops at a zero would spoil.
        QRandomGenerator random(47);
        for (char& c : job)
            c = char(random.bounded(256));
        w.driver->generated = job;
        w->jobRoad().OutputJob(JobAction::SaveFile);
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(ReadAll(path), job);
    }

    // A file system that refuses the file after 100,000 bytes, or a disk
    // that fails a step of the write: the box with the system's reason on a
    // line of its own, no file (an old one stays as it was) and nothing
    // advances.
    void machineFileWriteFails_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("call"); // the failing call; 0: the size limit
        QTest::addColumn<int>("error");
        // The error code of each row decides the reason expected in the box. Rows with an old file
        // check that a failed save does not damage it, even if the failure comes as late as the
        // rename.
        QTest::newRow("new file") << false << 0 << EFBIG;
        QTest::newRow("over an old one") << true << 0 << EFBIG;
        QTest::newRow("disk full") << false << int(FailingCalls::Write) << ENOSPC;
        QTest::newRow("rename refused over an old one") << true << int(FailingCalls::Rename) << EACCES;
    }
    void machineFileWriteFails()
    {
        QFETCH(bool, existing);
        QFETCH(int, call);
        QFETCH(int, error);
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("job.tj"));
        const QByteArray old("old machine file");
        if (existing)
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        DialogAnswer answer(path);
        w.AddRect(10, 10, 20, 10);
        AddVariableText();
        // At 400,000 bytes the job is four times the size limit, so the write is certain to run
        // into it.
        w.driver->generated = QByteArray(400000, 'G');
        if (call == 0)
        {
            // The limit lives only in this block. It is gone before the checks below, which do
            // their own file work.
            FileSizeLimit limit(100000);
            QVERIFY(limit.Ok());
            w->jobRoad().OutputJob(JobAction::SaveFile);
        }
        else
        {
            FailingCalls disk;
            // The failure is armed for this folder alone. Without the preloaded library no call
            // could fail, so the test stops with that message instead of passing or failing for
            // the wrong reason.
            QVERIFY2(disk.Arm(call, dir.path(), error), "the failing-calls library is not preloaded");
            w->jobRoad().OutputJob(JobAction::SaveFile);
            // This proves that the export really met the refused call; otherwise a save that takes
            // another route would be judged by the wrong error.
            QVERIFY2(FailingCalls::Failed() > 0, "the export never made the call that fails");
        }
        QCOMPARE(boxes.boxes, QStringList{QStringLiteral("critical | Save failed | Kerfwerks was unable to write to "
                                                         "'%1'\n%2")
                                              .arg(path, SystemReason(error))});
        // The folder listing also catches a partly written or temporary file left beside the
        // target.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), existing ? QStringList{"job.tj"} : QStringList());
        if (existing)
            QCOMPARE(ReadAll(path), old);
        QCOMPARE(GetVariableTextSettings().Current, 0);
    }

    void sendMachineFile()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        QTemporaryDir dir;
        // The name has two dots on purpose: the controller is to get JOB, the part before the
        // first dot in capitals, and not JOB.FINAL.
        const QString path = dir.filePath(QStringLiteral("job.final.rd"));
        {
            // The inner block closes the file, so its bytes are on disk before the program opens
            // it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("machine bytes");
        }
        GetCurrentProject()->jobFileName = "MINE";
        {
            DialogAnswer answer(path);
            w->jobRoad().on_pbRunFile_clicked();
            QCOMPARE(answer.filters, QStringList{QStringLiteral("Test Job (*.tj *.tjx)")});
            QCOMPARE(answer.caption, QStringLiteral("Open Test Job"));
        }
        QCOMPARE(w.driver->sent, QList<QByteArray>{"machine bytes"});
        QCOMPARE(w.driver->jobNames, QList<QByteArray>{"JOB"});
        QCOMPARE(w.driver->calls.filter(QStringLiteral("SendJob")),
                 QStringList{QStringLiteral("SendJob 1 0")});
        // Sending a stored file uses a job name of its own for the transfer, and the project's
        // name has to be back in place afterwards.
        QCOMPARE(GetCurrentProject()->jobFileName, QByteArray("MINE"));
        QString folder;
        w.device->GetSettingString(QLatin1StringView("LastMachineFilePath"), folder);
        QCOMPARE(folder, dir.path());

        // Result 2 is a failed transfer.
        w.driver->sendAnswer = 2;
        {
            DialogAnswer answer(path);
            w->jobRoad().on_pbRunFile_clicked();
        }
        QCOMPARE(boxes.Titles(), QStringList{QStringLiteral("Transfer failed")});

        // An empty file sends nothing.
        const QString empty = dir.filePath(QStringLiteral("empty.rd"));
        // The temporary QFile creates the empty file and closes it again at the end of the
        // statement.
        QFile(empty).open(QIODevice::WriteOnly);
        {
            DialogAnswer answer(empty);
            w->jobRoad().on_pbRunFile_clicked();
        }
        // The two entries are the first transfer and the one answered with 2, because the driver
        // records a job before it reports failure. The empty file adds none.
        QCOMPARE(w.driver->sent.size(), 2);

        // Corvane Pro stores it on the controller.
        w.driver->name = QStringLiteral("Corvane Pro");
        {
            DialogAnswer answer(path);
            w->jobRoad().on_pbRunFile_clicked();
        }
        // With this driver name the same button uploads instead of streaming, and it does so only
        // for this last click.
        QCOMPARE(w.driver->calls.filter(QStringLiteral("UploadFile")),
                 QStringList{QStringLiteral("UploadFile 1 1")});
    }
};

// main() creates the application object before initTestCase changes HOME, so anything read at
// application start still sees the real home folder.
QTEST_MAIN(TestJobRoad)
#include "tst_jobroad.moc"
