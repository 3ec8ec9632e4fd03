// Planning a drawing of large paths that cross and overlap: the first n
// paths of the SVG that bench_fileread writes (eight cubic pieces each
// across a 500 x 500 mm page, in ten colours), imported as a design onto
// their colours' layers, and planned with CutBuilder::Build as the job road
// plans a Start with the program's default optimisation (by layer, then
// priority; inner shapes first; reduce travel; reverse allowed). Built as
// bench_overlapplan_rings, the design is n concentric circles on one layer
// instead
// (regular polygons of 96 sides), each inside the next.
//
// The main row is the whole plan. A second row (bench_overlapplan_stage or
// bench_overlapplan_rings_stage) is the inner/outer stage of the same plan:
// the time the progress display says "Computing Inner/Outer shapes...".
// Beside them: the processor time of all threads, and the longest stretch
// during that stage in which the display heard nothing (the window takes
// its events only when it is told something).
//
// Before the timing, as much memory as the plan will hold is made resident
// (BenchMakeMemoryResident): on a virtual machine that gives freed memory
// back to its host, the plan's first writes would otherwise cost what the
// host asks that minute: the same plan of 160,000 paths took 2.9 to 3.5 s.

#include "BenchSupport.h"
#include "SvgBenchSupport.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/Protocol_Dummy.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/PlanFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
#ifdef KW_BENCH_RINGS
constexpr bool kRings = true;
#else
constexpr bool kRings = false;
#endif

const QString kStageLabel = QStringLiteral("Computing Inner/Outer shapes...");

// A plan of these paths holds about this much per path at its peak (the
// flattened curves of the large paths above all).
constexpr long kPerPathKiB = kRings ? 12 : 75;

// The display of the plan: how long its label named the inner/outer stage,
// and the longest silence meanwhile.
class StageClock : public ProgressSink
{
public:
    StageClock() { m_clock.start(); }

    // The dialog takes the window's events when its value changes and when
    // asked to keep answering.
    void SetRange(int, int) override {}
    void SetValue(int value) override
    {
        if (value != m_value)
            Heard();
        m_value = value;
    }
    int Value() const override { return m_value; }
    void SetLabel(const QString& text) override
    {
        const bool stage = text == kStageLabel;
        if (stage && !m_inStage)
        {
            m_stageStart = m_clock.nsecsElapsed();
            m_last = m_stageStart;
            m_cpuStart = BenchProcessCpuMs();
            m_systemStart = BenchProcessSystemMs();
        }
        if (!stage && m_inStage)
        {
            m_stageNs += m_clock.nsecsElapsed() - m_stageStart;
            m_cpuMs += BenchProcessCpuMs() - m_cpuStart;
            m_systemMs += BenchProcessSystemMs() - m_systemStart;
        }
        m_inStage = stage;
    }
    bool WasCancelled() override { return false; }
    void Close() override { SetLabel(QString()); }
    void Reopen(int value) override { SetValue(value); }
    void KeepAnswering() override { Heard(); }

    double StageMs() const { return m_stageNs / 1e6; }
    // The stage's processor time, all threads, and the kernel's part of it.
    double StageCpuMs() const { return m_cpuMs; }
    double StageSystemMs() const { return m_systemMs; }
    double LongestSilenceMs() const { return m_longestNs / 1e6; }
    // The value shown when the longest silence began.
    int LongestSilenceAfter() const { return m_longestAfter; }

private:
    void Heard()
    {
        const qint64 now = m_clock.nsecsElapsed();
        if (m_inStage && now - m_last > m_longestNs)
        {
            m_longestNs = now - m_last;
            m_longestAfter = m_value;
        }
        m_last = now;
    }

    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestNs = 0;
    int m_longestAfter = 0;
    qint64 m_stageStart = 0;
    qint64 m_stageNs = 0;
    double m_cpuStart = 0.0, m_systemStart = 0.0;
    double m_cpuMs = 0.0, m_systemMs = 0.0;
    bool m_inStage = false;
    int m_value = 0;
};

std::unique_ptr<SvgBenchEnvironment> environment;
std::unique_ptr<Project> project;
std::unique_ptr<Shape> root; // the imported file's group
std::vector<std::unique_ptr<Shape>> rings;
QList<Shape*> design;
std::unique_ptr<CutBuilder> builder;
StageClock stageClock;

void MakeDrawing(long n)
{
    environment = std::make_unique<SvgBenchEnvironment>();
    if (kRings)
    {
        // Regular polygons of 96 sides about one centre, radii spread
        // evenly over the bed, their corners at the same angles: each lies
        // inside the next, however close they come.
        CutSetting* layer = GetCutSetting(0, false);
        for (long i = 0; i < n; ++i)
        {
            const float r = 1.0f + 239.0f * float(i) / float(n);
            std::unique_ptr<Shape> ring(MakePolygon(Point2(250.0f, 250.0f), r, 96, layer));
            design.append(ring.get());
            rings.push_back(std::move(ring));
        }
        // The user draws from the middle out, or the other way: listed from
        // the outside in, the order of the list helps nothing.
        std::reverse(design.begin(), design.end());
    }
    else
    {
        const QByteArray svg = GenerateBenchSvg(n, 8);
        SVGTranslator reader;
        reader.quiet = true;
        root.reset(reader.Import(svg.constData(), svg.size()));
        if (!root || root->GetType() != ShapeType_Group)
            std::abort();
        for (Shape* child : static_cast<GroupShape*>(root.get())->Children())
            design.append(child);
        if (design.size() != n)
            std::abort();
    }
    project = std::make_unique<Project>();
    UseDefaultOptimisation(project->uiPrefs);
    SetCurrentProject(project.get());
    builder = std::make_unique<CutBuilder>();
    // The options the job road sets from the default settings.
    builder->SetOption(CutBuilder::Optimize | CutBuilder::InnerToOuter | CutBuilder::ByLayer |
                           CutBuilder::ReduceTravel | CutBuilder::AllowReverse,
                       true);
    builder->progress = &stageClock;
    std::fprintf(stderr, "design: %ld shapes, %.0f MB resident\n", n, BenchRssKiB() / 1024.0);
    // Every size is timed on memory the machine holds, whatever ran before.
    const long mib = n * kPerPathKiB / 1024;
    const double residentMs = BenchMakeMemoryResident(mib);
    if (residentMs >= 0.0)
        std::fprintf(stderr, "  made %ld MiB of fresh memory resident first, in %.0f ms\n", mib, residentMs);
    else
        std::fprintf(stderr, "  could not make %ld MiB resident first: timed on the memory as it is\n", mib);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const char* name = kRings ? "bench_overlapplan_rings" : "bench_overlapplan";
    // A size the machine cannot hold is left out with a note, not run into
    // the system's out-of-memory killer.
    if (argc == 2 && std::strcmp(argv[1], "--sizes") != 0)
    {
        const long n = std::strtol(argv[1], nullptr, 10);
        const long available = BenchAvailableKiB();
        if (n > 0 && available >= 0 && n * kPerPathKiB + 200 * 1024 > available)
        {
            std::fprintf(stderr, "%s %ld: left out, it needs about %.1f GiB and %.1f GiB are free\n", name, n,
                         double(n * kPerPathKiB) / 1048576.0, double(available) / 1048576.0);
            return 0;
        }
    }
    long size = 0;
    const int result = BenchMain(
        argc, argv,
        {name,
         kRings ? "CutBuilder::Build, concentric circles" : "CutBuilder::Build, large crossing paths",
         {2500, 10000, 40000, 160000},
         MakeDrawing,
         [&size](long n)
         {
             size = n;
             Protocol_Dummy driver;
             builder->Build(design, Point2(0, 0), &driver, XForm::Identity);
             if (builder->cancelled || builder->output.size() != qsizetype(n))
                 std::abort();
         }});
    if (result == 0 && builder)
    {
        qint64 vertices = 0;
        for (const Shape* entry : std::as_const(builder->output))
            if (entry->GetType() == ShapeType_Path)
                vertices += static_cast<const PathShape*>(entry)->VertexCount();
        std::fprintf(stderr, "  output: %lld paths, %lld vertices; plan digest %016llx\n",
                     qint64(builder->output.size()), vertices,
                     static_cast<unsigned long long>(PlanDigest(builder->output)));
        std::fprintf(
            stderr,
            "  inner/outer stage %.1f ms (%.1f ms of CPU on all threads, %.1f ms of it in the kernel), "
            "longest silence in it %.1f ms (after the value %d)\n",
            stageClock.StageMs(), stageClock.StageCpuMs(), stageClock.StageSystemMs(),
            stageClock.LongestSilenceMs(), stageClock.LongestSilenceAfter());
        std::printf("%s_stage\t\"%s\" (%s, longest silence %.0f ms)\t%ld\t%.2f\t%ld\n", name,
                    qPrintable(kStageLabel), LoadText(MachineLoad()).constData(),
                    stageClock.LongestSilenceMs(), size, stageClock.StageMs(), BenchPeakKiB());
    }
    builder.reset();
    SetCurrentProject(nullptr);
    project.reset();
    design.clear();
    rings.clear();
    root.reset();
    environment.reset();
    return result;
}
