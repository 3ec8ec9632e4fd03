// From an output set to machine work: out-of-area filtering, the Z start,
// the plan, the bounds check, the job options, generation and what the
// action asks (run, store, save to a file, preview), then the after-job
// steps. Also the jobs log and the upload name counter.

#include "app/jobroad/JobRoad.h"
#include "app/jobroad/JobRoadWindow.h"

#include "app/jobroad/JobRoadShapes.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/planning/MotionSimulator.h"
#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/PreviewDialog.h"
#include "dialogs/kit/KeyModifiers.h"
#include "widgets/FileDialog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>

#include <limits>
#include <memory>
#include <optional>

namespace
{
const QString kProduct = QStringLiteral("Kerfwerks");
// Bytes handed to the file per write in SaveMachineFile, and also the unit of its progress bar, so
// the range and the values set there must both divide by it.
constexpr qint64 kBlock = 262144;
// Slack for the inside test in the out-of-area filter. A shape lying exactly on the edge can come
// out of a float transform slightly past it, and would otherwise be dropped as crossing.
constexpr float kInsideTolerance = 0.0002f;

// Reads a device switch. The fallback is loaded first, so it is also the answer when there is no
// device record.
bool DeviceBool(const DeviceRecord* device, const char* key, bool fallback)
{
    bool value = fallback;
    if (device)
        device->GetSettingBool(QLatin1StringView(key), value);
    return value;
}

// The work area, with the rotating axis unbounded while rotary is on.
Rect2 ReachableArea(Protocol* driver)
{
    // Without a driver, or with rotary off or unreadable, the plain work area is the limit. The
    // filter and the bounds check both use this function, so they agree on what can be reached.
    const Point2 work = GetAppGlobals().workspace.workAreaSize;
    Rect2 area(0.0f, 0.0f, work.x, work.y);
    bool rotary = false;
    if (!driver || !driver->IsRotaryEnabled(rotary) || !rotary)
        return area;
    if (driver->IsGalvo())
    {
        GalvoRotarySettings settings;
        // If the galvo's rotary settings can't be loaded, the axis is unknown and neither side is
        // opened up.
        if (!driver->LoadGalvoRotarySettings(settings))
            return area;
        if (settings.axis == 0)
        {
            // Starting at -1e10 with a width of 2e10 puts the far edge at +1e10, so ordinary
            // comparisons still work and no later test needs a special case for an endless axis.
            area.x = -1e10f;
            area.width = 2e10f;
        }
        else if (settings.axis == 1)
        {
            area.y = -1e10f;
            area.height = 2e10f;
        }
        return area;
    }
    // On machines that aren't galvos the rotary takes the place of Y, so X keeps its limits.
    area.y = -1e10f;
    area.height = 2e10f;
    return area;
}

bool OutOf(const Rect2& r, const Rect2& area)
{
    // The comparisons are strict and have no tolerance: a rectangle that touches the edge is still
    // in. With an area 400 wide, a right side at 400 passes and 400.01 does not.
    return r.x < area.x || r.Right() > area.Right() || r.y < area.y || r.Top() > area.Top();
}

QString TransferFailedText()
{
    // A free function has no tr of its own, so the translation context is named here. Changing the
    // context or the English text would lose the existing translation.
    return QCoreApplication::translate(
        "MainWindow", "There was a problem sending data to the laser.\nThe machine may be busy or paused.");
}

// Runs the planner with its progress and prompts shown over the parent window. RunJobAction uses
// it when no jobBuildRunner is set.
void BuildPlan(CutBuilder& builder, const QList<Shape*>& shapes, const Point2& origin, Protocol* driver,
               const XForm& transform, QWidget* parent)
{
    DialogProgress progress(parent);
    StepDialogProgress slices(progress);
    MessageBoxPrompter prompter(parent);
    builder.progress = &progress;
    builder.sliceProgress = &slices;
    builder.prompter = &prompter;
    builder.Build(shapes, origin, driver, transform);
    // The three helpers live on this stack while the builder goes on being used by the caller, so
    // the pointers are taken back before they dangle.
    builder.progress = nullptr;
    builder.sliceProgress = nullptr;
    builder.prompter = nullptr;
}
} // namespace

// Measures a shape after the transform. False means the shape added nothing to the bounds, for
// instance because it is empty; the callers then skip it and don't read the rectangle.
bool ShapeBoundsThrough(Shape* shape, const XForm& transform, Rect2& out)
{
    bool started = false;
    shape->AccumulateBounds(transform, out, started, true, true);
    return started;
}

// Tells whether a shape takes part in the job. A shape with no layer counts, as does one on a
// layer with output on. With output off, a layer still counts if it is framed and its first
// sub-layer is a tool layer.
bool CountsAsOutput(const Shape* shape)
{
    const CutSetting* layer = shape->layer;
    if (!layer)
        return true;
    if (layer->doOutput)
        return true;
    // The empty test has to come before first(), which may not be called on an empty list.
    return layer->frame && !layer->SubLayersConst().isEmpty() &&
           layer->SubLayersConst().first().type == CutType_Tool;
}

// Flattens groups into their leaves in drawing order: a group holding A and a group of B and C
// gives A, B, C. Group objects themselves are not added, an empty group adds nothing, and the list
// is appended to without being cleared.
void WalkDepthFirst(Shape* shape, QList<Shape*>& out)
{
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            WalkDepthFirst(child, out);
        return;
    }
    out.append(shape);
}

// Keeps what it can of a group that doesn't fit as a whole. With an area from 0 to 100, a child
// spanning 10 to 50 is kept, a leaf spanning 90 to 110 is counted in crossing, and one at 200 is
// dropped without being counted. A nested group that fits stays in one piece.
void SplitGroupAtWorkArea(GroupShape* group, const Rect2& area, const XForm& transform, QList<Shape*>& out,
                          int& crossing)
{
    // Works on a copy and passes the ungrown area down, so the tolerance is added once per level
    // and doesn't pile up in deep nesting.
    Rect2 grown = area;
    grown.Inflate(kInsideTolerance);
    for (Shape* child : group->Children())
    {
        Rect2 own;
        if (!ShapeBoundsThrough(child, transform, own))
            continue;
        if (grown.Contains(own))
            out.append(child);
        else if (child->GetType() == ShapeType_Group)
            SplitGroupAtWorkArea(static_cast<GroupShape*>(child), area, transform, out, crossing);
        else if (own.Intersects(area))
            ++crossing;
    }
}

// Raises the last run of digits in the name, wherever it stands, and keeps its width: part7b
// becomes part8b, job009 becomes job010, and job99 wraps round to job00. A name without digits
// comes back as it was.
QByteArray IncrementFileName(const QByteArray& name)
{
    qsizetype end = name.size();
    // Skips back over trailing characters that aren't digits. Afterwards end is one past the last
    // digit, or 0 if there is none.
    while (end > 0 && !(name[end - 1] >= '0' && name[end - 1] <= '9'))
        --end;
    if (end == 0)
        return name;
    qsizetype start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    const QByteArray run = name.mid(start, end - start);
    bool ok = false;
    // A run too large for 32 bits, such as a long date and time stamp, fails here and leaves the
    // name unchanged.
    const qint32 number = run.toInt(&ok);
    if (!ok)
        return name;
    // Widened before adding, so 2147483647 goes to 2147483648 instead of overflowing.
    QByteArray next = QByteArray::number(qint64(number) + 1);
    // Keeping the right-hand digits makes 99 turn to 100 and then to 00; the other branch puts
    // back the leading zeros that the number lost, as in 010.
    if (next.size() > run.size())
        next = next.right(run.size());
    else if (next.size() < run.size())
        next = QByteArray(run.size() - next.size(), '0') + next;
    QByteArray result = name;
    result.replace(start, run.size(), next);
    return result;
}

// Quotes a value when it holds a comma, a quote or a line break, and passes other values through
// as they are. Inner quotes are doubled, so a 3" x 4", thick plate stays in one column.
QString CsvField(const QString& field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString JobRoad::JobLogPath()
{
    return DocumentsFolder() + QStringLiteral("/%1Jobs.csv").arg(kProduct);
}

// Appends one row to the jobs log. A failure to open the file is silent, because logging must not
// stop a job. Start passes an empty file name; an upload passes the project's job file name.
void JobRoad::WriteJobLog(const QString& sentFile)
{
    const QString path = JobLogPath();
    MakeFolder(QFileInfo(path).absolutePath());
    // Has to be asked before the open, which creates the file; asked afterwards it would be true
    // each time and the heading row would not get written.
    const bool exists = QFileInfo::exists(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (!exists)
        file.write("Timestamp,Device,Project,Sent File\n");
    // A missing device or project gives an empty field, not a missing one, so the row keeps its
    // four columns.
    const DeviceRecord* device = GetCurrentDevice();
    const Project* project = GetCurrentProject();
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(',') +
                         CsvField(device ? device->displayName : QString()) + QLatin1Char(',') +
                         CsvField(project ? project->filePath : QString()) + QLatin1Char(',') +
                         CsvField(sentFile) + QLatin1Char('\n');
    file.write(line.toUtf8());
    file.close();
}

// Translates the device, project and preference state into the options the driver generates from.
// The bounds matter here for the feeder distance. Run-from-here values are not set here;
// RunJobAction adds them afterwards.
void JobRoad::FillJobOptions(JobOptions& options, const Point2& origin, float zStart, const Rect2& bounds)
{
    Protocol* driver = GetCurrentProtocol();
    const DeviceRecord* device = GetCurrentDevice();
    options.startFrom = GetStartFromMode();

    // Defaults for when the driver has no rotary setup or the device record has no rotaryMode
    // entry.
    options.rotaryEnabled = false;
    options.rotaryAxis = 1;
    options.rotarySteps = 360.0f;
    options.rotaryDiameter = 100.0f;
    bool rotaryMode = false;
    if (driver && driver->SupportsRotarySetup() && device &&
        device->GetSettingBool(QLatin1StringView("rotaryMode"), rotaryMode))
    {
        // Axis, steps and diameter are read whenever the rotaryMode entry exists, even if it is
        // off; rotaryEnabled alone says whether rotary is in use.
        options.rotaryEnabled = rotaryMode;
        int axis = options.rotaryAxis;
        if (device->GetSettingInt(QLatin1StringView("rotaryAxis"), axis))
            options.rotaryAxis = axis;
        device->GetSettingFloat(QLatin1StringView("rotarySteps"), options.rotarySteps);
        device->GetSettingFloat(QLatin1StringView("rotaryDiameter"), options.rotaryDiameter);
    }

    const Project* project = GetCurrentProject();
    // The feeder fields of the options are written just for drivers with a feeder; for others they
    // keep what JobOptions starts with.
    if (driver && driver->SupportsFeeder())
    {
        bool enable = false;
        bool feedFirst = false;
        bool feedPause = false;
        float delay = 0.0f;
        int distanceType = 0;
        float manual = 0.0f;
        float adjust = 0.0f;
        int repeat = 0;
        if (device)
        {
            device->GetSettingBool(QLatin1StringView("Feeder_Enable"), enable);
            device->GetSettingBool(QLatin1StringView("Feeder_FeedFirst"), feedFirst);
            device->GetSettingBool(QLatin1StringView("Feeder_FeedPause"), feedPause);
            device->GetSettingFloat(QLatin1StringView("Feeder_FeedDelay"), delay);
            device->GetSettingInt(QLatin1StringView("Feeder_DistanceType"), distanceType);
            device->GetSettingFloat(QLatin1StringView("Feeder_ManualDistance"), manual);
            device->GetSettingFloat(QLatin1StringView("Feeder_DistanceAdjust"), adjust);
            device->GetSettingInt(QLatin1StringView("Feeder_RepeatCount"), repeat);
        }
        if (project && project->autoFeed == AutoFeedPrefs())
        {
            const AutoFeedPrefs& feed = project->autoFeed;
            enable = feed.Feeder_Enable;
            feedFirst = feed.Feeder_FeedFirst;
            feedPause = feed.Feeder_FeedPause;
            distanceType = feed.Feeder_DistanceType;
            manual = feed.Feeder_ManualDistance;
            repeat = feed.Feeder_RepeatCount;
            delay = feed.Feeder_FeedDelay ? 1.0f : 0.0f;
        }
        // Type 0 feeds by the height of the job, type 1 by the height of the device, and other
        // values use the manual distance. The adjustment is added on top: a job 200 high with an
        // adjustment of -5 feeds 195.
        float distance = distanceType == 0   ? bounds.height
                         : distanceType == 1 ? (device ? device->height : 0.0f)
                                             : manual;
        distance += adjust;
        // Written as a negated test so that NaN is caught too. A job 3 high adjusted by -5 would
        // feed backwards, so the feeder is switched off with no distance and no repeats.
        if (!(distance > 0.0f))
        {
            distance = 0.0f;
            enable = false;
            repeat = 0;
        }
        options.feederEnabled = enable;
        options.feedFirst = feedFirst;
        options.feedPause = feedPause;
        options.feedDelay = delay;
        options.feedDistance = distance;
        options.feedRepeatCount = repeat;
    }

    options.originX = origin.x;
    options.originY = origin.y;
    options.anchorH = project ? project->uiPrefs.AlignH : 0;
    options.anchorV = project ? project->uiPrefs.AlignV : 0;
    const AppPrefs* prefs = GetAppPrefs();
    options.mirrorX = prefs && prefs->DeviceMirrorX;
    options.mirrorY = prefs && prefs->DeviceMirrorY;
    options.zStart = zStart;
}

// Generates again from a builder that RunJobAction has already planned. It relies on the jobStart,
// jobZ and jobBounds stored there, and would use whatever those fields hold if called on a builder
// that hadn't been through it.
void JobRoad::GenerateCutsTimed(CutBuilder* builder)
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || !builder)
        return;
    m_window.JobBusy() = true;
    JobOptions options;
    FillJobOptions(options, builder->jobStart, builder->jobZ, builder->jobBounds);
    // The generated bytes are dropped when the method returns; the output goes no further than
    // this buffer.
    QByteArray scratch;
    QElapsedTimer timer;
    timer.start();
    driver->GenerateCuts(*builder, options, scratch, false);
    qDebug().noquote() << QStringLiteral("Protocol::GenerateCuts time: %1").arg(timer.elapsed());
    m_window.JobBusy() = false;
}

// Carries one action from shapes to result. In startFrom, 2 means absolute coordinates, 1 the user
// origin and 0 the head's present position, as the bounds check below shows. The shape list is
// edited in place when out-of-area shapes are discarded. A null builder means a temporary one is
// used; a caller that passes its own can read the plan and its cancelled flag afterwards.
void JobRoad::RunJobAction(QList<Shape*>& shapes, const Rect2& jobBounds, JobAction action, int startFrom,
                           CutBuilder* builder, QWidget* previewParent)
{
    Protocol* driver = GetCurrentProtocol();
    DeviceRecord* device = GetCurrentDevice();
    AppPrefs* prefs = GetAppPrefs();
    Project* project = GetCurrentProject();
    if (!driver || !device || !prefs)
        return;

    // Absolute coordinates place the job at the machine's own origin, as
    // the frame and the canvas's origin marker do; the drivers take the
    // design's coordinates less this point.
    const Point2 origin = startFrom == 2 ? Point2(0.0f, 0.0f) : prefs->GetJobOriginPoint(jobBounds);
    const bool enableZ = DeviceBool(device, "EnableZ", false);
    // Without a stored choice, the device follows what the driver supports.
    const bool relativeZOnly = DeviceBool(device, "RelativeZOnly", driver->SupportsRelativeZ());
    if (DebugLogEnabled)
        qDebug() << "EnableZ:" << enableZ << "Relative:" << relativeZOnly;

    const XForm through(outputTransform);
    // Filtering needs absolute coordinates. In the other modes the job moves with its start point,
    // so its design position says nothing about where it lands on the machine.
    const bool discard = startFrom == 2 && prefs->DiscardOutOfBoundsShapes;
    if (discard)
    {
        const Rect2 area = ReachableArea(driver);
        Rect2 grown = area;
        grown.Inflate(kInsideTolerance);
        QList<GroupShape*> split;
        int crossing = 0;
        // Runs from the back so that removing an entry doesn't shift the ones still to be visited.
        for (qsizetype i = shapes.size() - 1; i >= 0; --i)
        {
            Shape* shape = shapes[i];
            Rect2 own;
            // Shapes without bounds have nothing to send and are dropped without a message.
            if (!ShapeBoundsThrough(shape, through, own))
            {
                shapes.removeAt(i);
                continue;
            }
            if (grown.Contains(own))
                continue;
            // A group that doesn't fit leaves the list here and is put aside to be split. Its
            // usable children are appended after the loop, so they end up behind the shapes that
            // fitted whole, and the loop doesn't measure them a second time.
            shapes.removeAt(i);
            if (shape->GetType() == ShapeType_Group)
                split.append(static_cast<GroupShape*>(shape));
            else if (own.Intersects(area))
                ++crossing;
        }
        for (GroupShape* group : std::as_const(split))
            SplitGroupAtWorkArea(group, area, through, shapes, crossing);
        // The prompt is for shapes that straddle the edge. Those lying wholly outside are left out
        // without being counted, and if nothing else remains the next check ends the job.
        if (crossing > 0 &&
            !ShowWarningMessage(
                tr("Shapes crossing machine bounds"),
                tr("One or more shapes are crossing the edge of the machine workspace\nand will not "
                   "be sent. Continue?"),
                true, true, Parent()))
            return;
        if (shapes.isEmpty())
        {
            ShowWarningMessage(tr("No shapes in bounds"),
                               tr("You have no shapes within the work area of your machine set to output."),
                               false, false, Parent());
            return;
        }
    }

    // Adds up the starting height from the queried position, the height boxes and the calibration
    // offset. Preview skips this whole block, so it neither queries the machine nor asks about Z,
    // and keeps a start of 0.
    float zStart = 0.0f;
    if (action != JobAction::Preview)
    {
        const bool relative = driver->SupportsRelativeZ();
        // For these machines the queried height enters with its sign turned: a reading of 5 gives
        // a start of -5. If the query fails, the start stays 0 and the user is not asked.
        if (startFrom != 2 && enableZ && relative && IsCorvane(driver->GetPartnerMachine()))
        {
            float x = 0.0f;
            float y = 0.0f;
            std::optional<float> z;
            std::optional<float> a;
            if (driver->GetPosition(x, y, z, a) && z)
            {
                zStart = -*z;
                if (DebugLogEnabled)
                    qDebug() << "Relative moves supported - Queried Z:" << *z << "(negated for ZStart)";
            }
        }
        // Without relative moves, the job's Z has to build on the real height: a reading of 5
        // gives a start of 5. In absolute coordinates this happens just for devices set to
        // relative Z only.
        if (enableZ && !relative && (relativeZOnly || startFrom != 2))
        {
            float x = 0.0f;
            float y = 0.0f;
            std::optional<float> z;
            std::optional<float> a;
            if (driver->GetPosition(x, y, z, a) && z)
            {
                zStart = *z;
                if (DebugLogEnabled)
                    qDebug() << "Relative moves not supported - Queried Z:" << *z << "(used for ZStart)";
            }
            else if (!ShowWarningMessage(
                         tr("Could not connect to laser"),
                         tr("I was unable to ask your laser its current Z height value, so\nthe "
                            "starting Z height will be the Material Height setting in the main cut "
                            "list.\nDo you wish to continue?"),
                         true, true, Parent()))
            {
                return;
            }
        }
        // With relative Z only, the height boxes are left out, so the start comes from the queried
        // position and the calibration alone.
        if (!relativeZOnly)
        {
            // The boxes show the user's length unit, and dividing brings the value back to the
            // internal one: with a factor of 0.04, an entry of 0.2 adds 5. A factor that isn't
            // positive is replaced by 1, which avoids dividing by zero.
            const float factor =
                GetAppGlobals().units.lengthFactor > 0.0f ? GetAppGlobals().units.lengthFactor : 1.0f;
            if (driver->SupportsSupportHeight())
                zStart += float(ui.sbSupportHeight->value()) / factor;
            if (driver->SupportsMaterialHeight())
                zStart += float(ui.sbMaterialHeight->value()) / factor;
        }
        // Stays 0 if no offset is supplied. One family of machines is asked through the driver;
        // the others take the offset from the device record.
        float calibration = 0.0f;
        if (IsCorvaneNet(driver->GetPartnerMachine()))
        {
            driver->GetCalibrationZOffset(calibration);
        }
        else
        {
            device->GetSettingFloat(QLatin1StringView("CalibrationZOffset"), calibration);
        }
        zStart += calibration;
        // Tests the finished sum, not just the material box: a thickness of 0.05 with an offset of
        // 0.1 makes 0.15 and raises no prompt.
        if (driver->WarnsOnZeroMaterialThickness() && zStart < 0.1f &&
            !ShowWarningMessage(
                tr("Material Thickness set near zero"),
                tr("You are using a GWeike Cloud controller, and have your material thickness set "
                   "very close to zero.\nIf this is incorrect, it could cause your laser head to "
                   "impact the material. Do you want to continue?"),
                true, true, Parent()))
            return;
    }

    // Owns the temporary builder until the method returns, so the raw pointer stays valid through
    // generation and the modal preview.
    std::unique_ptr<CutBuilder> local;
    if (!builder)
    {
        local = std::make_unique<CutBuilder>();
        builder = local.get();
    }
    builder->SetOption(CutBuilder::Optimize, prefs->Optimize_OptimizeCuts);
    // With optimizing off, the finer options are not touched and keep whatever the builder already
    // had.
    if (prefs->Optimize_OptimizeCuts)
    {
        const UIPrefsRecord none;
        // This local hides the window's own ui member inside the block; the height boxes above are
        // read through the member.
        const UIPrefsRecord& ui = project ? project->uiPrefs : none;
        builder->SetOption(CutBuilder::InnerToOuter, ui.Optimize_InnerToOuter);
        builder->SetOption(CutBuilder::ByLayer, prefs->Optimize_CutPriority);
        builder->SetOption(CutBuilder::ReduceTravel, ui.Optimize_ReduceTravel);
        builder->SetOption(CutBuilder::OptimalEntryPoint, ui.Optimize_OptimalEntryPoint);
        builder->SetOption(CutBuilder::ReduceDirChanges, ui.Optimize_ReduceDirChanges);
        builder->SetOption(CutBuilder::AllowReverse, ui.Optimize_AllowReverse);
        builder->SetOption(CutBuilder::RemoveOverlaps, ui.Optimize_RemoveOverlaps);
    }
    if (action == JobAction::Preview)
        builder->SetOption(CutBuilder::Preview, true);
    if (!driver->PausesInstantly() && DeviceBool(device, "FastPausing", true))
        builder->fastPauseSeconds = 0.1f;

    m_window.JobBusy() = true;
    // A set jobBuildRunner replaces BuildPlan completely, so the progress and prompt helpers are
    // not attached in that case.
    if (jobBuildRunner)
        jobBuildRunner(*builder, shapes, origin, driver, through);
    else
        BuildPlan(*builder, shapes, origin, driver, through, Parent());
    // Lowered before the cancelled test, so leaving early can't keep the window marked as busy.
    m_window.JobBusy() = false;
    if (builder->cancelled)
        return;

    // Preview and SendToMemory are not checked here. Neither is a file saved with startFrom 0,
    // since its start would be wherever the head happens to stand now.
    const bool modeChecks = action == JobAction::Build || action == JobAction::Start ||
                            (action == JobAction::SaveFile && (startFrom == 1 || startFrom == 2));
    if (!driver->HasControllerBoundsCheck() && DeviceBool(device, "EnableBoundsCheck", true) && modeChecks)
    {
        bool check = true;
        Point2 start(0.0f, 0.0f);
        if (startFrom == 1)
        {
            float x = 0.0f;
            float y = 0.0f;
            // The check is dropped if the machine can't report its start point, because the job's
            // place would then be unknown. The order matters: the origin is not asked for unless
            // the driver supports going to it.
            check = driver->SupportsGoToOrigin() && driver->GetUserOrigin(x, y);
            start = Point2(x, y);
        }
        else if (startFrom == 0)
        {
            float x = 0.0f;
            float y = 0.0f;
            check = driver->GetPositionXY(x, y);
            start = Point2(x, y);
        }
        if (check)
        {
            Rect2 design;
            ComputeJobBounds(design, false, discard, nullptr);
            // The planned output can reach further than the design, for instance through overscan,
            // so it gets a rectangle of its own. The first entry sets it and later ones widen it;
            // uniting with the empty start would pull in the point 0, 0.
            Rect2 outputRect;
            bool any = false;
            for (Shape* entry : std::as_const(builder->output))
            {
                Rect2 own;
                if (!entry || !ShapeBoundsThrough(entry, XForm(), own))
                    continue;
                if (!any)
                    outputRect = own;
                else
                    outputRect.Unite(own);
                any = true;
            }
            // Moves both rectangles from design to machine position. With the head at 100 and the
            // job's anchor at 20, the shift is 80, so a design starting at 30 is tested at 110.
            // Absolute jobs already lie where they will be cut.
            if (startFrom != 2)
            {
                const Point2 anchor = prefs->GetJobOriginPoint(design);
                const float dx = start.x - anchor.x;
                const float dy = start.y - anchor.y;
                design.x += dx;
                design.y += dy;
                outputRect.x += dx;
                outputRect.y += dy;
            }
            const Rect2 area = ReachableArea(driver);
            QString text;
            // The design is tested first, so the overscan wording appears just when the design
            // itself fits and the extra travel doesn't.
            if (OutOf(design, area))
                text = tr("Cut might be out of bounds - Continue anyway?");
            else if (any && OutOf(outputRect, area))
                text = tr("Cut might be out of bounds due to overscan settings - Continue anyway?");
            if (!text.isEmpty() && !ShowWarningMessage(tr("Cut out of bounds"), text, true, false, Parent()))
            {
                // Marks the plan as refused for a caller that handed in its own builder.
                builder->cancelled = true;
                return;
            }
        }
    }

    JobOptions options;
    FillJobOptions(options, origin, zStart, jobBounds);
    // Set by a preview that asked to resume partway; the item, pass and primitive tell the driver
    // where to begin.
    if (runFromHerePending)
    {
        options.runFromHere = true;
        options.runFromItem = runFromHereValues[0];
        options.runFromPass = runFromHereValues[1];
        options.runFromPrimitive = runFromHereValues[2];
    }
    // Kept with the plan because GenerateCutsTimed rebuilds its options from these three.
    builder->jobStart = origin;
    builder->jobBounds = jobBounds;
    builder->jobZ = zStart;

    m_window.JobBusy() = true;
    QByteArray data;
    // Starts as true, so an action that transfers nothing, such as Build, still reaches the
    // after-job steps.
    bool sent = true;
    if (action == JobAction::Start || action == JobAction::SendToMemory || action == JobAction::SaveFile)
    {
        if (driver->IsGalvo() && options.rotaryEnabled)
        {
            RunRotaryRunner(builder, shapes);
            sent = false;
        }
        else
        {
            QElapsedTimer timer;
            timer.start();
            driver->GenerateCuts(*builder, options, data, action == JobAction::SaveFile);
            qDebug().noquote() << QStringLiteral("Protocol::GenerateCuts time: %1").arg(timer.elapsed());
        }
    }
    m_window.JobBusy() = false;

    if (action == JobAction::SaveFile)
    {
        if (!SaveMachineFile(data))
            sent = false;
    }
    else if (action == JobAction::Start)
    {
        // Logged before the transfer, so a started job gets its row even if sending then fails.
        // Uploads below are logged on success alone.
        if (prefs->SaveJobLog)
            WriteJobLog(QString());
        if (driver->CanSendGCode())
        {
            // A serial link may not carry the lines as fast as the head
            // runs them.
            MotionSimulator simulator;
            // Plays the job through with its generated text to get a running time, which must
            // reach the driver before SendJob.
            simulator.LoadJob(builder, device, driver, options, origin, data);
            driver->SetEstimatedJobTime(float(simulator.Run()));
        }
        // An optional hook that sees the exact bytes about to be sent.
        if (jobSendTap)
            jobSendTap(data);
        m_window.JobBusy() = true;
        // A result of 0 means sent and 2 brings up the transfer message. Other values count as not
        // sent but show nothing here.
        const qint32 result = driver->SendJob(data, false, false);
        m_window.JobBusy() = false;
        if (result == 2)
            ShowCriticalMessage(tr("Transfer failed"), TransferFailedText(), false, false, Parent());
        sent = result == 0;
    }
    else if (action == JobAction::SendToMemory)
    {
        // Raised before the upload, so the log row below carries the new name. The new number
        // stays even if the upload fails.
        if (project && DeviceBool(device, "AutoIncrementFilename", false))
            project->jobFileName = IncrementFileName(project->jobFileName);
        // The modifiers are compared as a whole: Shift alone asks for a name, Shift together with
        // Ctrl does not.
        const bool askName = HeldKeyModifiers() == Qt::ShiftModifier || driver->QueuesJobsInStorage();
        m_window.JobBusy() = true;
        const qint32 result = driver->UploadFile(data, false, askName);
        m_window.JobBusy() = false;
        if (result == 2)
            ShowCriticalMessage(tr("Transfer failed"), TransferFailedText(), false, false, Parent());
        sent = result == 0;
        if (sent && prefs->SaveJobLog)
            WriteJobLog(project ? QString::fromLocal8Bit(project->jobFileName) : QString());
    }
    else if (action == JobAction::Preview)
    {
        // Stays raised while the dialog is open and is lowered before a follow-up job, which
        // manages the flag itself.
        m_window.JobBusy() = true;
        // The Preview times the job as Start does: over a serial link that
        // takes the job's own text.
        qint32 baud = 0;
        qint32 ahead = 0;
        // For other links the text stays empty and the dialog gets an empty buffer.
        if (driver->CanSendGCode() && driver->GetStreamLink(baud, ahead))
            driver->GenerateCuts(*builder, options, data, false);
        PreviewDialog preview(previewParent ? previewParent : Parent());
        preview.setWindowFlag(Qt::Window, true);
        preview.SetJob(builder, origin, options, data);
        const int result = m_window.RunModalDialog(&preview);
        m_window.JobBusy() = false;
        const JobAction requested = preview.requestedAction;
        if (result == QDialog::Accepted && preview.startFromHereRequested &&
            (requested == JobAction::Start || requested == JobAction::SendToMemory ||
             requested == JobAction::SaveFile))
        {
            // Must be stored before the call below, which reads these values when it fills its
            // options.
            runFromHereValues[0] = preview.resumeItem;
            runFromHereValues[1] = preview.resumePass;
            runFromHereValues[2] = preview.resumePrimitive;
            runFromHerePending = true;
            // The preview's plan is emptied, and the follow-up call gets a null builder so that it
            // plans afresh with the requested action. It uses the same shape list, already
            // filtered, and reads the start mode again.
            builder->Clear();
            RunJobAction(shapes, jobBounds, requested, GetStartFromMode(), nullptr, nullptr);
        }
    }

    // Variable text moves on after a job that went out in full. Resuming partway finishes a piece
    // already begun, so its values must stay the same, and a refused save or failed transfer keeps
    // them for the next try.
    if (!runFromHerePending && action != JobAction::Preview && sent)
    {
        AdvanceVariableText();
        if (driver->IsGalvo())
            AdvanceLayerStepValues();
    }
    // Cleared here so the resume point serves one job. After a resume from a preview, the outer
    // call clears it as well, which covers a follow-up that returned early.
    runFromHerePending = false;
}

// Asks for a path and writes the generated bytes there. True means the file was committed. A
// dismissed dialog gives false without a message, and the caller then leaves the variable text
// where it was.
bool JobRoad::SaveMachineFile(const QByteArray& data)
{
    Protocol* driver = GetCurrentProtocol();
    DeviceRecord* device = GetCurrentDevice();
    if (!driver || !device)
        return false;
    const QString type = driver->GetMachineFileType();
    QStringList extensions = driver->GetMachineFileExtensions();
    QString folder;
    QString lastExtension;
    QString lastExport;
    device->GetSettingString(QLatin1StringView("LastMachineFilePath"), folder);
    device->GetSettingString(QLatin1StringView("LastMachineFileExtension"), lastExtension);
    device->GetSettingString(QLatin1StringView("LastExportExt"), lastExport);
    // Moves the extension used last to the front, because the dialog takes the first one as its
    // default: nc, gcode with gcode used last becomes gcode, nc.
    if (!lastExport.isEmpty() && extensions.contains(lastExport))
    {
        extensions.removeOne(lastExport);
        extensions.prepend(lastExport);
    }
    QStringList patterns;
    if (!lastExport.isEmpty())
        patterns.append(QStringLiteral("*.") + lastExport);
    for (const QString& ext : std::as_const(extensions))
    {
        // The extension used last already heads the patterns, so it is skipped to avoid listing it
        // twice.
        if (ext != lastExport)
            patterns.append(QStringLiteral("*.") + ext);
    }
    const QString filter = type + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    const Project* project = GetCurrentProject();
    QString defaultName;
    // A project that hasn't been saved offers no name.
    if (project && !project->filePath.isEmpty() && project->filePath != QLatin1String("<untitled>"))
    {
        const QString file = QFileInfo(project->filePath).fileName();
        // Cuts at the last dot, so plate.v2.abc suggests plate.v2.
        const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
        defaultName = dot >= 0 ? file.left(dot) : file;
    }
    const QStringList files = FileDialog::GetFileNameSingleFilter(
        Parent(), tr("Save %1").arg(type), filter, folder, FileDialog_Save, defaultName,
        extensions.isEmpty() ? QString() : extensions.first());
    if (files.isEmpty() || files.first().isEmpty())
        return false;
    QString path = files.first();
    const QFileInfo chosen(path);
    device->SetSettingString(QLatin1StringView("LastMachineFilePath"), chosen.absolutePath());
    device->SetSettingString(QLatin1StringView("LastMachineFileExtension"), lastExtension);
    device->SetSettingString(QLatin1StringView("LastExportExt"), chosen.suffix());
    if (chosen.suffix().isEmpty())
    {
        QString none;
        AppendFilterExtension(path, none, lastExtension);
    }

    // Written whole or not at all: a failed write leaves no half file and
    // an old file as it was.
    ReplacingFile file(path);
    // The box says why on a line of its own.
    auto failed = [&]()
    {
        // The reason is read when this runs, not when it is defined, so it reports the failure
        // that has just happened, be it from opening, writing or committing.
        ShowCriticalMessage(tr("Save failed"),
                            TextWithReason(tr("%1 was unable to write to '%2'").arg(kProduct, path), file.reason()),
                            false, false, Parent());
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    {
        failed();
        return false;
    }
    const qint64 length = data.size();
    QProgressDialog progress(Parent());
    progress.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    progress.setWindowModality(Qt::WindowModal);
    // For 600000 bytes the range is 0 to 2, and the three writes of 262144, 262144 and 75712 bytes
    // set the bar to 1, 2 and 2.
    progress.setRange(0, int(length / kBlock));
    progress.setMinimumWidth(300);
    progress.setMinimumDuration(200);
    // Takes the Cancel button away, since the loop below doesn't look for a cancel.
    progress.setCancelButton(nullptr);
    progress.setLabelText(tr("Writing ..."));
    m_window.JobBusy() = true;
    qint64 written = 0;
    bool ok = true;
    while (written < length)
    {
        const qint64 chunk = std::min(kBlock, length - written);
        const qint64 done = file.write(data.constData() + written, chunk);
        // A short write counts as a failure just as -1 does; going on would leave a gap in the
        // machine file.
        if (done != chunk)
        {
            ok = false;
            break;
        }
        written += done;
        progress.setValue(int(written / kBlock));
        // Whole megabytes, rounded down: a file of 3000000 bytes is shown as 2.
        progress.setLabelText(tr("Writing %1 of %2 Mb...").arg(written / 1048576).arg(length / 1048576));
    }
    // Reaching the maximum resets and hides the dialog by default, also after a broken loop, so it
    // is gone before the error box comes up.
    progress.setValue(int(length / kBlock));
    // The commit puts the new file in place and is tried just when no error is recorded. After a
    // failed write the data is discarded instead, and the old file stays.
    if (ok)
        ok = file.error() == QFileDevice::NoError && file.commit();
    else
        file.cancelWriting();
    m_window.JobBusy() = false;
    if (!ok)
    {
        failed();
        return false;
    }
    return true;
}
