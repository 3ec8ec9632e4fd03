#pragma once

#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/ImageStore.h"
#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/foundation/MinList.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <string>
#include <memory>
#include <vector>

class Shape;
class PathShape;
class GroupShape;
class ArrayShape;
class ModelShape;
class ShapeList;
struct ProjectFileState;
class CutSetting;
struct LayerRecord;

// Pairs of shapes that carry the same link number in older project files.
// One table per thread: it lives for one read or write at a time, and a read
// on a worker keeps apart from a paste or save on the window thread.
class LinkRecordTable
{
public:
    struct Record
    {
        Shape* shape = nullptr;
        Shape* partner = nullptr;
        qint32 linkId = 0;
    };

    static void Clear();
    static void Add(Shape* shape, qint32 linkId);
    // The first record with the link number, or null.
    static Record* Find(qint32 linkId);
    // Drops every record of the shape (a shape the reader did not keep).
    static void Forget(const Shape* shape);
    static const QList<Record>& Records();
};

// The open design document. It owns its top-level shapes; links, ids and
// pools only refer to shapes. GUI thread only.
class Project
{
public:
    Project();
    ~Project();
    Project(const Project&) = delete;
    Project& operator=(const Project&) = delete;

    // --- shape list ---
    Shape* FirstShape() const;
    Shape* LastShape() const;
    // Top-level shapes plus everything inside top-level groups.
    qint32 CountShapes() const;
    bool IsEmpty() const;

    void AppendShape(Shape* shape, bool takeLayerRefs);
    // after == nullptr inserts at the front.
    void InsertShape(Shape* shape, bool takeLayerRefs, Shape* after);
    // Unlinks without deleting; the caller owns the shape afterwards.
    void RemoveShape(Shape* shape, bool releaseLayerRefs);
    // In constant time, from the shape's own links: it sits in this top-level
    // list (ContainsShape walks the list to be sure of it).
    bool IsLinkedAtTopLevel(const Shape* shape) const;
    // A run of `count` shapes that follow one another in the top-level list,
    // from `first` to `last`, taken out or put back at once: only the links
    // at the run's ends change here, and the caller's own walk over the
    // run's shapes does the rest of RemoveShape or InsertShape for each
    // (ShapeLeft, ShapeCame) and looks after the links between them. A big
    // edit thus touches each shape once, not its neighbours too. TakeRun
    // reads only the list's links (the caller may have set the shapes'
    // parent already) and is false, with nothing changed, when `first` is
    // not linked in the list.
    bool TakeRun(Shape* first, Shape* last, qsizetype count);
    void PutRun(Shape* first, Shape* last, qsizetype count, Shape* after);
    void ShapeLeft(Shape* shape, bool releaseLayerRefs);
    void ShapeCame(Shape* shape, bool takeLayerRefs);

    // Top-level shapes lying wholly inside rect (edges count), front to back.
    bool CollectShapesInRect(const Rect2& rect, ShapeList& out, bool includeHidden) const;
    // The same into a plain list: a ShapeList of the selection's kind marks
    // its members selected, which a query must not do.
    bool CollectShapesInRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const;
    // --- membership and hit queries on the top-level list ---
    // The very object is a top-level shape; one inside a group is not.
    bool ContainsShape(const Shape* shape) const;
    // Append, in document order, the top-level shapes whose outline touches
    // rect, or (second form) whose bounds lie wholly inside it or whose
    // outline touches it. The list is not cleared and may get a shape twice;
    // true when it is not empty afterwards. Outlines are always asked with
    // hidden shapes left out.
    bool CollectShapesTouchingRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const;
    bool CollectShapesInOrTouchingRect(const Rect2& rect, QList<Shape*>& out, bool includeHidden) const;
    // Top-level shapes hit at pt, topmost first.
    bool CollectShapesAt(const Point2& pt, float tolerance, ShapeList& out, bool includeHidden,
                         bool firstOnly) const;
    bool CollectShapesAt(const Point2& pt, float tolerance, QList<Shape*>& out, bool includeHidden,
                         bool firstOnly) const;

    // Every shape depth first, groups before their children; the groups
    // themselves only with includeGroups.
    QList<Shape*> CollectAllShapes(bool includeGroups) const;
    // Some text or bar code with variable text lies on a layer that is output.
    bool UsesVariableText() const;

    // Shapes with an outline on the layer, in document order, groups descended.
    QList<Shape*> CollectShapesOnLayer(const LayerRecord* record) const;
    // Marks the tabs of every such shape for rebuilding (and so its layer's).
    void MarkLayerShapes(const LayerRecord* record) const;
    // As above, but a group whose outline shapes all lie on the layer comes
    // whole; shapes and groups found inside a group also go to `nested`.
    QList<Shape*> CollectLayerShapesGrouped(const LayerRecord* record, QList<Shape*>* nested = nullptr) const;
    QList<Shape*> CollectCutSettingShapesGrouped(const CutSetting* setting,
                                                 QList<Shape*>* nested = nullptr) const;

    // The top-level shape whose filled outline lies under `pt` on the layer
    // of highest priority above `threshold`, which becomes that priority; a
    // group stands for the shapes inside it. Virtual arrays are passed
    // over; null when nothing qualifies.
    Shape* FindFilledShapeAt(const Point2& pt, qint32& threshold, bool includeHidden) const;
    // --- links ---
    void AddShapeLink(Shape* user, Shape* used);
    void RemoveLinkPair(Shape* shape);
    // The pair of a used shape, and those of every used shape inside a group.
    void RemoveShapeLinks(Shape* shape);

    // --- geometry sharing ---
    void SetGeometrySharing(bool on);
    void ShareAllGeometry();
    // Puts the path's lists into this document's pools while it shares.
    void AddToGeometryPools(PathShape* path);
    // For shapes in no document, on any thread (a reader's worker): the
    // lists of the paths inside a group go into pools of their own that the
    // group keeps, hashed there and then.
    static void PrepareGeometry(Shape* shape);
    // The paths inside a group and the digests of their vertex and primitive
    // lists, made on several threads. It only reads the lists: it may run
    // beside work that moves the shapes and works out their boxes.
    struct GeometryDigests
    {
        std::vector<PathShape*> paths;
        std::vector<std::pair<QByteArray, QByteArray>> digests; // vertices, primitives
    };
    static GeometryDigests DigestGeometry(Shape* shape);
    // PrepareGeometry with the digests made beforehand, of lists that have
    // not changed since.
    static void PrepareGeometry(Shape* shape, GeometryDigests digests);
    // Shares the geometry of a shape just brought into the document, groups
    // walked, as ShareAllGeometry would; lists a group prepared (see above)
    // are linked without hashing them again. The group's pools go either way.
    // Bitmaps that hold an image of their own share it through the store.
    void ShareNewGeometry(Shape* shape);

    // Rebuilds the outline of every shape showing variable text, after the
    // evaluation switch or the record number changed.
    void RefreshVariableText();

    // --- file numbering and resolution ---
    void NumberLinkedShapes();
    void NumberArrayShapes();
    void ClearShapeIds();
    void ClearArrayIds();
    void ResolveLinksById();
    void ResolveLegacyLinks(const MinList& list);
    void ResolveLegacyLinks(const MinList& list, QHash<const GroupShape*, bool>& memo);
    void ResolveArraySources();
    void FixMirroredPaths();
    // Turns a design read under other view mirroring to the current one.
    void PostLoadFixups();

    void SetNotes(const QString& text) { notes = text; }
    void SetShowNotesOnLoad(qint32 value) { showNotesOnLoad = value; }

    // --- fields ---
    qint32 formatVersion = 0;
    QStringList loadMessages;
    // What the last write has to tell the user; the caller shows it, once
    // for the document (saveMessagesTold).
    QStringList saveMessages;
    bool saveMessagesTold = false;
    bool modified = false;
    // Saves of the document whose file is not complete and synced yet: the
    // title keeps its changed mark meanwhile. Not stored.
    qint32 savesOnTheirWay = 0;
    QString filePath;
    QByteArray jobFileName;
    bool hasMirrorState = false;
    bool mirrorX = false;
    bool mirrorY = false;
    float materialHeight = 0.0f;
    UIPrefsRecord uiPrefs;
    AutoFeedPrefs autoFeed;
    ImageStore imageStore;
    // Shared so that paths outliving the document (undo, clipboard) keep
    // their pool alive.
    std::shared_ptr<GeometryPool> vertexPool;
    std::shared_ptr<GeometryPool> primPool;
    // The project-file reader's and writer's own state (projectfile/),
    // made at their first use.
    std::shared_ptr<ProjectFileState> fileState;
    // Paths the reader set aside for mirror correction; not owned.
    QList<PathShape*> mirrorFixPaths;
    bool shareGeometry = false;
    MinList shapes{true};
    QMap<Shape*, Shape*> linkTable;

    // Id tables of the project reader and writer.
    QMap<Shape*, qint32> shapeIds;
    QMap<qint32, Shape*> shapesById;
    QMap<Shape*, qint32> shapeRefs; // user -> id of the shape it names
    QMap<ArrayShape*, qint32> arrayIds;
    QMap<qint32, QList<Shape*>> arraySources;
    // Of a copy a save writes: the layers hidden when the copy was taken,
    // which its thumbnail leaves out.
    QSet<const CutSetting*> hiddenLayers;

    // The PNG preview stored in the file (RenderProjectThumbnail makes it).
    QByteArray thumbnail;
    QString notes;
    QString appVersion;
    QString deviceName;
    qint32 showNotesOnLoad = 0;
    bool rotaryMismatch = false;

    // Limits of one read: shapes nest at most this deep, and one read creates
    // at most maxReadShapes shapes.
    static constexpr qint32 MaxShapeDepth = 256;
    qint64 maxReadShapes = 2000000;
    // One path holds at most maxPathVertices vertices. A read makes at most
    // readMadePerByte geometry elements for each byte of its input: the
    // vertices and primitives its paths spell out or unfold from a word
    // ("LineClosed" over the vertices a path took by id), and one for each
    // list a path takes by id; a list shared by id counts once, where its
    // text stands. The writer spells out at most one element in four bytes
    // and unfolds each of its words once, so whatever it writes reads back
    // whole; a file that names one long list over and over, unfolding it
    // each time, cannot make the reader hold more than a fixed multiple of
    // its size.
    qint64 maxPathVertices = 4000000;
    double readMadePerByte = 2.0;
    // Files from this size on have their vertex texts cut out and parsed on
    // several threads while the rest is read.
    qint64 cutVertexTextsFrom = qint64(1) << 20;
    // Default XML readers (libxml2, and so xmllint) refuse documents nested
    // more than 256 elements deep. Under the root every group adds a "Shape"
    // and a "Children" level, and a shape's own content reaches two levels
    // below its element (a text's "BackupPath" and its vertices): groups
    // nest at most (256 - 4) / 2 deep in what the writer makes, and deeper
    // ones are written dissolved into the group at that depth.
    static constexpr qint32 MaxWrittenGroupDepth = (256 - 4) / 2;

    // A read on a worker: the elements that set the program's own state
    // are kept for ProjectFileIO::ApplyDeferredGlobals, shapes take no layer
    // usage, and messages of those elements go where they were met.
    bool deferGlobals = false;
    // Of the read that someone watches: the share read (per mille), and the
    // request to stop, after which ProjectFileIO::Load gives false with readStopped set.
    std::atomic<int>* readPermille = nullptr;
    const std::atomic<bool>* readStop = nullptr;
    bool readStopped = false;
};

// On the thread that makes it, GetCurrentProject answers `project` while it
// lives: a worker reading a document that is not yet the window's finds its
// own document where the readers look for the current one.
class ScopedThreadProject
{
public:
    explicit ScopedThreadProject(Project* project);
    ~ScopedThreadProject();
    ScopedThreadProject(const ScopedThreadProject&) = delete;
    ScopedThreadProject& operator=(const ScopedThreadProject&) = delete;

private:
    Project* m_previous;
};

// Texts (on a path) and bitmaps (with a mask) are the kinds that use another
// shape; a stray uses flag on any other shape links nothing.
bool IsLinkUserKind(const Shape* shape);
// The user's side of a link: a bitmap takes `partner` as its mask, a text
// follows it as its path (uses flag set). False for any other kind; the
// partner's side and the link table are the caller's.
bool AttachUserToPartner(Shape* user, Shape* partner);
// Undoes the user's side: the mask or path is dropped, the uses flag cleared.
void DetachUserFromPartner(Shape* user);
// The shape a user's own pointer names (a text's path, a bitmap's mask)
// while its uses flag is set; null otherwise.
Shape* PartnerUsedBy(const Shape* user);
// Both sides of a link and its pair in the current document's table: the
// user takes the partner (AttachUserToPartner), the partner names its user.
void JoinShapeLink(Shape* user, Shape* used);
// Takes both sides apart and drops the pair from the current document's
// table; a partner that names another user since keeps it.
void SplitShapeLink(Shape* user, Shape* used);

// The current document; null while there is none. Not owned. On a thread
// inside ScopedThreadProject, that thread's document.
Project* GetCurrentProject();
// This thread is inside ScopedThreadProject: the shapes it makes belong to
// no document of the window's, and the window's tables are not its to mark.
bool ThreadHasOwnDocument();
void SetCurrentProject(Project* project);

// Takes each shape out of the current document (its links, and its place in
// the list when it holds one) and deletes it; `shapes` is left empty. For
// the previews that dialogs put into the document.
void DeleteFromCurrentProject(QList<Shape*>& shapes);
