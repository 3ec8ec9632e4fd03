#pragma once

#include "CoreGui/foundation/AddressKey.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/planning/CutDependencyGraph.h"
#include "CoreGui/planning/SharedChains.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QtGlobal>

#include <vector>

class BitmapShape;
class CutSetting;
struct DeviceRecord;
class GroupShape;
class PathShape;
class PathTree;
class Protocol;
class Shape;
struct ScanParams;
struct UIPrefsRecord;

// The entries of one layer copy within one planning run, in order.
struct LayerGroup
{
    CutSetting* layer = nullptr;
    QList<Shape*> entries; // not owned
    // The copy was made for the last sub-layer of its design layer.
    bool isLastSubLayer = false;
    // Only the fill merge reads where an entry came from, and only for a
    // copy of a merged fill type: other groups keep no maps.
    bool keepsSplitMaps = false;
    QHash<AddressKey<Shape>, Shape*> splitFrom; // entry -> the entry it was split from
    QHash<AddressKey<Shape>, Shape*> splitInto; // that entry -> the entry made for this group
};

// The later layer repeats of a raster record: `first` stands in the layer
// list, the repeats (in repeat order) are owned here.
struct RepeatRecord
{
    Shape* first = nullptr;
    CutSetting* layer = nullptr; // not owned
    QList<Shape*> shapes;
};

// The job plan: turns design shapes and their layers into one ordered list
// of output entries, each with a layer copy of its own holding exactly one
// sub-layer, which a driver then turns into job data. It owns every entry
// and layer copy it makes until Clear. Built on the GUI thread, then only
// read; the design's layer settings are never changed.
class CutBuilder
{
public:
    // Bits of `options`.
    enum Option : quint32
    {
        Optimize = 0x1,
        InnerToOuter = 0x2,
        ByLayer = 0x4,
        ReduceTravel = 0x8,
        ReduceDirChanges = 0x10,
        OptimalEntryPoint = 0x20,
        AllowReverse = 0x40,
        RemoveOverlaps = 0x80,
        Preview = 0x400,
    };

    CutBuilder();
    ~CutBuilder();
    CutBuilder(const CutBuilder&) = delete;
    CutBuilder& operator=(const CutBuilder&) = delete;

    void Clear();
    void SetOption(quint32 bits, bool on);
    bool TestOption(quint32 bits) const { return (options & bits) != 0; }

    // Plans the job. `shapes` are design shapes; `start` is the head position
    // the job begins at; `driver` the current driver (required);
    // `jobTransform` is applied to every shape. The caller then reads
    // `cancelled` and the lists. Progress and questions go through
    // `progress` and `prompter`; without them the build shows nothing and
    // every question takes its default.
    void Build(QList<Shape*> shapes, const Point2& start, Protocol* driver, const XForm& jobTransform);

    // Union of the world bounds of the output entries; (0, 0, 0, 0) when empty.
    Rect2& GetOutputBounds(Rect2& out);
    void DeleteTemporaries();
    void ClearLayerGroups();
    // Layer-copy priorities become 0, 1, 2, ... in their order; equal
    // values keep equal ranks.
    void CompactPriorities();

    // Flattening (one design shape, recursively): appends output entries
    // and makes the layer copies. `owner` is the shape whose members are
    // filled together (the enclosing group).
    void FlattenShapes(Shape* shape, const XForm& jobTransform, Shape* owner);
    // Files one flattened entry, or deletes it when it is not output.
    void AddFlattened(Shape* entry, Shape* source);
    // One entry per enabled sub-layer, in layer groups; entries left with
    // none are taken out of the tree and deleted. Returns whether it changed
    // an entry the tree was built from: made a copy of it, gave it another
    // layer copy or fill mark, or took it out.
    bool SplitSubLayers(PathTree& tree);
    // Image layer copies keep only their first sub-layer (not 3-D slices on
    // galvo drivers).
    void TrimImageSubLayers(Protocol* driver);
    // Pass counts of the layer copies after rasterising.
    void AdjustFillPasses();
    // Line copies of the paths among `shapes` clipped to the band
    // [low, high) along X or Y; the caller owns them.
    static void MakeOutputPaths(const QList<Shape*>& shapes, float low, float high, bool alongX,
                                QList<Shape*>& out);
    void MakeOutputPathsOfPlan(float low, float high, bool alongX, QList<Shape*>& out) const;

    // Stages that check or change the plan between the ordering steps.
    // The checks ask through `prompter` and answer false when the user
    // declines; "Show me" selects the design shapes found (undoable) and
    // sets `problemShapesSelected`.
    bool CheckDuplicatesAndOpenShapes();
    bool CheckLayerSettings(Protocol* driver);
    void FitLayersToDevice(Protocol* driver);
    void MergeFillContours(PathTree& tree, QList<GroupShape*>& fillGroups);
    // The sub-layer types whose contours MergeFillContours joins.
    static bool IsMergedFillType(qint32 type);
    // Kerf offsets and leads, overlap removal (option RemoveOverlaps), tabs
    // and dashes, the cylinder warp, galvo layer repeats and the fast-pause
    // subdivision, in that order, on the finished job. A cancel during the
    // tab stage sets `cancelled`.
    void FinishOutputPaths(Protocol* driver);

    // Rasterising: every source shape of a Scan, Offset-fill or Image layer
    // is replaced in its layer's list by generated scan, offset-fill or
    // slice paths. A failed scan shows the out-of-memory message and sets
    // `cancelled`; a cancel of the progress display returns at once.
    void Rasterize(Protocol* driver, QList<GroupShape*>& fillGroups, PathTree& tree, int progressBase);
    // Files `repeatRecord` as the next repeat of `firstRecord`.
    void AddRepeat(Shape* firstRecord, CutSetting* layer, Shape* repeatRecord);

    quint32 options = 0;
    bool cancelled = false;
    bool problemShapesSelected = false;
    float fastPauseSeconds = 0.0f;
    CutDependencyGraph graph;
    QMap<CutSetting*, LayerGroup*> layerGroups; // owns the groups
    QList<LayerGroup*> layerGroupOrder;
    QMap<Shape*, RepeatRecord*> repeatRecords;           // owns the records and their shapes
    QList<Shape*> firstOrder;                            // owning
    QList<Shape*> planned;                               // owning
    QList<Shape*> output;                                // owning
    QList<CutSetting*> layersUsed;                       // owning
    QMap<qint32, QMap<qint32, CutSetting*>> layerCopies; // priority -> sub-layer -> copy
    QMap<CutSetting*, bool> layerHasTabs;
    QSet<CutSetting*> sourceLayers;                  // the design settings the job uses
    QHash<AddressKey<const Shape>, Shape*> sourceOf; // output entry -> design shape
    QStringList notes;
    QList<Shape*> temporaries; // owning; deleted at the end of Build
    Point2 position;
    Point2 lastDirection;
    Point2 jobStart;
    Rect2 jobBounds;
    float jobZ = 0.0f;

    // The parts the planner's passes over many shapes or layers are spread
    // over: 0 as the machine's cores allow, 1 all on the calling thread.
    // The plan is the same with any number.
    size_t spreadParts = 0;

    ProgressSink* progress = nullptr; // not owned
    UserPrompter* prompter = nullptr; // not owned
    // The display of the 3-D slices of one bitmap (a second dialog in the
    // program); not owned, may be null.
    ProgressSink* sliceProgress = nullptr;

private:
    // The output path of a design path, made on a worker before the
    // flattening walk meets the shape.
    struct MadeAhead
    {
        Shape* design = nullptr;
        PathShape* path = nullptr; // owned until the walk takes it
        QList<Point2> tabs;        // the design's tabs it was made with
        quint64 form = 0;          // SharedChains form, when whole
        bool whole = false;        // one unbroken contour, its open ends closed
    };
    // Makes the output paths of the design paths the walk over `shapes`
    // meets, in that order, on several threads; false when too few to spread.
    bool FlattenAhead(const QList<Shape*>& shapes, const XForm& jobTransform);
    // The path made ahead for `shape` when it is the next one and still
    // fits the shape's tabs; false when there is none.
    bool TakeAhead(Shape* shape, Shape*& collected, bool& whole, quint64& form);
    void DropAhead();
    void File(Shape* entry, Shape* source, const quint64* form);
    size_t PartsFor(size_t count, size_t spreadFrom) const;

    struct RunState;
    struct RasterState;
    bool RasterizeMergedImages(RasterState& st);
    Shape* RasterizeImageGroup(RasterState& st, const QList<BitmapShape*>& images, CutSetting* layer,
                               const ScanParams& params, bool& ok);
    bool RasterizeFloodFills(RasterState& st);
    bool RasterizePerLayer(RasterState& st);
    bool ScanSlot(RasterState& st, QList<Shape*>& entries, qsizetype& i, Shape* shape, CutSetting* layer,
                  const ScanParams& params, float interval, bool fillByRegion);
    bool OffsetFillSlot(RasterState& st, QList<Shape*>& entries, qsizetype i, Shape* shape, bool& consumed);
    bool SliceBitmap(RasterState& st, QList<Shape*>& entries, qsizetype& i, BitmapShape* bitmap,
                     CutSetting* layer);
    // A generated record stands for `source`: order, sequence and (with
    // withLink) the design shape it stems from.
    void TakeSourceAttributes(Shape* record, const Shape* source, bool withLink);
    // Deletes a source shape the stage consumed, after taking it out of the
    // tree, the graph and the plan's maps.
    void DestroySource(RasterState& st, Shape* source);
    // The out-of-memory message of a failed scan; sets `cancelled`.
    void ReportRasterMemory(const Shape* source, const CutSetting* layer);
    // The top-most ancestor of a design shape (the shape itself when ungrouped).
    static Shape* RootGroupOf(Shape* design);
    ProgressSink& SliceProgress();
    bool PlanRun(RunState& state, qsizetype i0, qsizetype i1, int base);
    void RescueGroupEntries();
    ProgressSink& Progress();
    UserPrompter& Prompter() { return prompter ? *prompter : m_defaultAnswers; }
    const UIPrefsRecord& Settings() const;
    // The driver's device record, else the current one.
    static DeviceRecord* DeviceOf(Protocol* driver);
    void SelectProblemShapes(QList<Shape*> shapes, const QString& undoName);
    void FinishKerfAndLeads();
    void RemoveOverlapsPerLayer();
    bool ApplyTabsAndDashes(Protocol* driver, bool galvo);
    void WarpForCylinder(Protocol* driver, bool galvo);
    void RepeatGalvoLayers();

    Protocol* m_driver = nullptr;
    int m_runs = 1; // runs of the build under way
    const UIPrefsRecord* m_settings = nullptr;
    // The primitive lists the entries share while the plan is made.
    SharedChains m_chains;
    std::vector<MadeAhead> m_ahead;
    size_t m_aheadTaken = 0;
    // A finishing stage gave an entry lists of its own, which then take the
    // shared list of their form.
    bool m_finishChangedPaths = false;
    SilentProgress m_quiet;
    SilentProgress m_quietSlices;
    DefaultAnswers m_defaultAnswers;
};

// The primitive of the path, each taken as the straight segment between its
// ends (world coordinates), nearest to `point` with its foot inside the
// segment and closer than `limit`; on success the primitive, the parameter
// of the foot, its distance (the new limit) and the foot itself. False
// when none qualifies, also for a path without primitives.
bool FindNearestOnPath(const Point2& point, PathShape* path, qint32& primitive, float& t, float& limit,
                       Point2& found);

// How many times the rasteriser's angle passes repeat for a total angle of
// `totalAngle` degrees: the part of round(|t| / 360) made of the prime
// factors 2, 3, 5 and 7; 1 when that rounds to 0.
int AnglePassRepeats(float totalAngle);
