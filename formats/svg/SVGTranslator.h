#pragma once

#include "CoreGui/foundation/XForm.h"
#include "formats/Translator.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QVarLengthArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <memory>
#include <vector>

class BitmapShape;
class GroupShape;
class PathDataAhead;
class PathShape;
class QIODevice;
class QXmlStreamWriter;
class Shape;
struct PathTreeNode;
class SvgDocument;
struct SvgNode;

// An element that `use` and `clip-path` can name: the shape built from it,
// the transform it was read under, its own paint, and whether the
// translator owns the shape (a definition no document group holds).
struct SvgReference
{
    XForm transform;
    Shape* shape = nullptr;
    QColor color;
    bool hasColor = false;
    bool owned = false;
    qint64 shapeCount = -1; // shapes in the tree, counted on first use
    qint32 depth = -1;      // group levels in the tree, counted on first use
    bool links = false;     // the tree holds a text on a path or a masked image
    // A symbol or a nested svg: a use that gives a width and height places
    // it in a viewport of that size. The shape was built under `viewportXf`
    // (the element's own viewport, identity for a symbol).
    bool viewport = false;
    bool hasViewBox = false;
    float viewBox[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    QString aspect; // preserveAspectRatio
    XForm viewportXf;
    bool symbol = false;
    // A nested svg's own viewport, in its parent's user units.
    float ownX = 0.0f, ownY = 0.0f, ownWidth = 0.0f, ownHeight = 0.0f;
};

// Reads SVG files into a new root group of shapes in millimetres, y up, each
// filed under its colour so that the base class puts it on a cut layer.
// One translator serves one import.
//
// Writes shapes as one SVG document whose user unit is the millimetre, the
// y axis flipped by the view box and every element's transform.
class SVGTranslator : public Translator
{
public:
    enum LengthUnit : qint32
    {
        Unit_None = 0,
        Unit_MM = 1,
        Unit_CM = 2,
        Unit_IN = 3,
        Unit_PX = 4,
        Unit_PT = 5,
        Unit_PC = 6,
        Unit_Percent = 7,
    };

    SVGTranslator();
    ~SVGTranslator() override;

    QString GetName() const override { return QStringLiteral("SVG"); }
    // A new root group owned by the caller, or null when the text does not
    // parse or nothing was imported.
    Shape* Import(const char* bytes, qsizetype size) override;
    bool ReadsOnWorker() const override { return true; }

    // --- export (SVGExport.cpp) ---
    // One document of the listed shapes (groups walked, arrays by their
    // copies), user unit 1 mm: rectangles, ellipses and images as their own
    // elements, other outlines as paths, fill-layer regions as compound
    // even-odd paths. False, writing nothing, for an empty list; false when
    // the device refused the text or took it only in part.
    bool Export(const QList<Shape*>& shapes, QIODevice* device) override;
    // Every element carries its shape's serial number as "id"; the export
    // numbers the shapes it writes from 1 in `Shape::shapeId`.
    bool writeIds = false;
    // Shapes on fill layers are written as their own elements.
    bool noFillMerge = false;
    qint32 nextId = 1;

    // Hands this reader to the bar-code shape, which cannot reach this
    // library by itself. Call once at start-up.
    static void InstallBarCodeImporter();

    // --- lengths ---
    // A number with its unit suffix. False for an empty text and for one
    // beginning with "NaN" (value and unit then stay as they were).
    static bool ParseLength(const QString& text, float& value, qint32& unit);
    // Millimetres of a length; unitless, mm and % values stay as they are.
    float LengthToMM(float value, qint32 unit) const;
    // The text reader's rule: absolute units to millimetres, px, unitless,
    // mm and % as they are.
    float TextLengthToUnits(float value, qint32 unit) const;

    // --- colours and styles ---
    // What a fill or stroke value names.
    enum class PaintResult
    {
        Colour,
        None,
        Unreadable,
    };
    static bool ParseColor(QStringView text, QColor& colour);
    // The colour a style declares: its first stroke, else its last fill.
    // Without a document at hand currentColor reads as black and a paint
    // server reference as its fallback colour or black.
    static bool ParseStyleColor(QStringView declarations, QColor& colour, bool& none);
    // The value after the first occurrence of `property`, up to the next ';';
    // single quotes around it are removed.
    static bool FindStyleValue(const QString& declarations, QStringView property, QString& value);
    // Fills the class table from the rules of a style sheet.
    void ReadStyleSheet(const QString& sheet);
    static QString ReadSelector(const QString& text, qsizetype& position);

    // --- transforms and path data ---
    // A "transform" attribute's text: translate, scale, rotate and matrix
    // entries, the last applied first, numbers after the SVG grammar; the
    // identity for an empty text. An unknown entry, or numbers an entry does
    // not take, end the reading with a debug line (none when `quietly`).
    static XForm ParseTransform(const QString& text, bool quietly = false);
    // Command letters and numbers of path data or a point list, as views
    // into `text`.
    static void TokenizePathData(QStringView text, QList<QStringView>& tokens);
    static double VectorAngle(double ux, double uy, double vx, double vy);

    // Parse errors go to the debug log instead of a message box.
    bool quiet = false;
    // Threads splitting path data ahead of the walk and parsing a big
    // text's pieces: -1 what the machine spares (a few of them for the path
    // data, of documents of many paths); 0 none.
    qint32 pathDataThreads = -1;
    // Texts from this size on are parsed in pieces.
    qsizetype minPieceBytes = 4 << 20;
    float pointSize; // millimetres per point
    float pixelSize; // millimetres per user unit (pixel)
    // Shapes one import may create, copies of `use` included.
    qint64 maxShapes = 2000000;
    // Shapes the copies of `use` may add up to: so many per byte of the
    // file, at least `minCopyShapes`, so that uses of uses cannot blow a
    // small file up.
    qint64 copyShapesPerByte = 256;
    qint64 minCopyShapes = 65536;
    // Outline points one import may clip (regions and shapes counted); what
    // comes after stays unclipped.
    qint64 maxClipWork = 50000000;
    // Deeper nesting of groups and viewports is skipped.
    static constexpr qint32 MaxDepth = 256;

    // The viewBox-to-viewport transform of preserveAspectRatio `aspect`
    // ("xMidYMid meet" when empty): box x, y, width, height onto the viewport
    // (x, y, w, h).
    static XForm ViewBoxTransform(const float box[4], QStringView aspect, float x, float y, float w, float h);

private:
    struct TextState;
    struct TextLayout;
    struct ClipRegion;
    // What the common first steps of a shape reader give: the element's
    // world transform and its resolved colour; `painted` when the element or
    // an ancestor names the colour, `filled` when its fill shows.
    struct ElementPaint
    {
        XForm transform;
        QColor colour;
        bool painted = false;
        bool filled = false;
    };
    // The properties the import honours, as they come out after inheritance
    // for one element.
    struct ComputedStyle
    {
        bool fillNone = false;
        bool strokeNone = true;
        float fillOpacity = 1.0f;
        float strokeOpacity = 1.0f;
        bool strokeWidthZero = false;
        bool hidden = false; // visibility hidden or collapse
        bool evenOdd = false;
        bool clipEvenOdd = false;
        QRgb color = 0xff000000; // for currentColor
    };

    void DetectProducer(const QStringList& comments);
    void ReadDocumentUnits(const SvgNode* element, XForm& xf);
    // Y flipped, then the view's mirror flags.
    void OrientDocumentTransform(XForm& xf) const;
    // One more level of groups or viewports; false (noted once in the debug
    // log) beyond MaxDepth.
    bool EnterNesting();
    void ReadChildren(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                      const QColor& colour);
    // One child of the walk, by its name.
    void ReadElement(const SvgNode* child, const XForm& parentXf, GroupShape* parent, const QColor& colour);
    void ReadDefs(const SvgNode* element, const QColor& colour);
    void RegisterDefinition(const SvgNode* element, Shape* shape, const XForm& xf);
    // Files an entry under an id; an owned shape it replaces is discarded.
    void FileDefinition(const QString& id, const SvgReference& ref);
    void ReadNestedSvg(const SvgNode* element, const XForm& parentXf, GroupShape* parent);
    void ReadSymbol(const SvgNode* element, const QColor& colour);

    // Paint: a stroke before a fill, own declarations before classes before
    // attributes before the ancestors'.
    bool ResolvePaint(const SvgNode* element, QColor& colour, bool& none) const;
    bool ParseStyleColorFor(QStringView declarations, QColor& colour, bool& none,
                            const SvgNode* element) const;
    // A fill or stroke value: a colour (currentColor is the element's colour
    // property; a reference to a paint server counts as its fallback colour,
    // else black), none (also a reference to nothing without a fallback), or
    // something unreadable.
    PaintResult ReadPaint(QStringView value, const SvgNode* element, QColor* colour) const;
    ComputedStyle StyleOf(const SvgNode* element) const;
    // The value a property is declared with on the element itself (style
    // attribute, then class rules, then the attribute); empty when none.
    QString DeclaredValue(const SvgNode* element, QStringView property) const;
    // The value the element or its nearest ancestor declares a property
    // with; empty when none does.
    QString InheritedValue(const SvgNode* element, QStringView property) const;
    // display none or opacity 0: nothing of the element or below it shows.
    bool HidesSubtree(const SvgNode* element) const;
    QString ClassStyle(const SvgNode* element) const;
    static QMap<QString, QString> CollectInheritedStyle(const SvgNode* element);

    XForm ElementTransform(const SvgNode* element, const XForm& parentXf) const;
    // Own transform after the parent's and the paint; false when the paint
    // is none and the element is skipped.
    bool BeginElement(const SvgNode* element, const XForm& parentXf, const QColor& colour,
                      ElementPaint& paint) const;
    void ReadPath(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour);
    void PathLineTo(const Point2& p, const XForm& xf, PathShape& path);
    void PathCubicTo(const Point2& c1, const Point2& c2, const Point2& end, const XForm& xf, PathShape& path);
    void PathArcTo(const Point2& start, const Point2& end, const Point2& radii, float rotation,
                   float largeArc, float sweep, const XForm& xf, PathShape& path);

    void ReadCircle(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour);
    void ReadEllipse(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour);
    void PlaceEllipse(const SvgNode* element, const ElementPaint& paint, GroupShape* parent, float rx,
                      float ry);
    void ReadRect(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour);
    void ReadLine(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour);
    void ReadPolyline(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour,
                      bool closed);
    void ReadGroup(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour,
                   bool fileById);

    void ReadText(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour);
    void ReadTextSpan(const SvgNode* node, Point2& pen, TextState state, TextLayout& layout, int depth);
    // What a span element sets of the state: paint, family, size, weight,
    // slant, anchor and baseline shift.
    void ReadSpanStyle(const SvgNode* node, TextState& state, bool ownElement) const;
    // A run of characters: measured at the pen, kept for its chunk.
    void ReadTextRun(const SvgNode* node, Point2& pen, const TextState& state, TextLayout& layout);
    // A textPath: its runs follow the path it names, or, naming no path,
    // the pen.
    void ReadTextPath(const SvgNode* node, Point2& pen, TextState state, TextLayout& layout, int depth);
    // Places the runs of the chunk that ends here: its anchor takes the
    // advance of them all.
    void CloseTextChunk(TextLayout& layout, Point2& pen);
    void PlaceOnGuide(TextLayout& layout, float width);
    // The outline of a path element or a basic shape under `xf` (each
    // shape from where SVG 2 starts its path), one path of all its
    // subpaths; null when it has none.
    std::unique_ptr<PathShape> GuideOutline(const SvgNode* element, const XForm& xf);
    std::unique_ptr<PathShape> ShapeGuide(const SvgNode* element, const XForm& xf);
    // A font size relative to `inherited` (%, em) or in user units; false
    // for a size that does not read or is not above 0.
    bool ReadFontSize(const QString& text, float inherited, float& height) const;
    // The size an element's text gets from it and its ancestors, as SVG
    // inherits it: the base of relative sizes.
    float InheritedFontSize(const SvgNode* element) const;
    // The user's side of a link to `used` (a bitmap's mask, a text's
    // path), and the link in the document's table or for the window to
    // enter.
    void LinkPartners(Shape* user, Shape* used);
    // Joins the users of a copied tree to the copies of what they use.
    void RelinkCopy(const Shape* registered, Shape* copy);

    void ReadImage(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour);
    void PlaceImage(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour,
                    BitmapShape* bitmap);
    void ReadUse(const SvgNode* element, const XForm& parentXf, GroupShape* parent, const QColor& colour);
    // What a use finds under an id that nothing was filed under yet.
    enum class Reach
    {
        Read,    // the element was read (and filed when it gave a shape)
        Missing, // no element has the id
        Cycle,   // the element is being read: the use reaches itself
    };
    // Reads the element of that id in its own user space, wherever it lies
    // in the file, and files what it gives; once per element.
    Reach ReadReferenced(const QString& id);
    void FileCopy(const Shape* registered, Shape* copy, const QColor& colour);

    // --- clip paths (SvgClip.cpp) ---
    // Clips the shapes the element added to `parent` from child `first` on
    // to the region its clip-path names; `userXf` maps the element's user
    // space (its own transform included) to the document.
    void ApplyClipPath(const SvgNode* element, const XForm& userXf, GroupShape* parent, qsizetype first);
    // Replaces one shape by its pieces inside the region; true when the
    // shape is gone (deleted, its pieces filed and in the parent instead).
    bool ClipShape(Shape* shape, GroupShape* parent, const ClipRegion& region);
    // The outlines of a clipPath's children under `regionXf`; false when
    // nesting forbids reading them.
    bool BuildClipRegion(const SvgNode* clip, const XForm& regionXf, ClipRegion& region);
    // Room for `points` more points of clipping under maxClipWork.
    bool TakeClipWork(qint64 points);
    // A length of a nested viewport or use in user units; `reference` is
    // what 100 % stands for.
    float UserLength(float value, qint32 unit, float reference) const;

    // Whether a shape of this paint is filed in the colour table, and filing it.
    bool Files(const ElementPaint& paint) const;
    void File(Shape* shape, const ElementPaint& paint);
    // Files a finished shape and hands it to its parent, or registers it in
    // the definitions pass when there is no parent.
    void Place(const SvgNode* element, Shape* shape, GroupShape* parent, const ElementPaint& paint);
    // Room for `count` more shapes under the import's limit.
    bool TakeShapes(qint64 count);
    // Room for copies of `count` shapes under the copy bound and the shape
    // limit, taken; a refusal by the bound counts in `refused`.
    bool TakeCopies(qint64 count, qint64& refused);
    // One line of the warnings for each bound that left something out.
    void NoteLeftOut();
    // Withdraws every shape of the tree from the colour table and the
    // definitions registry, then deletes it.
    void Discard(Shape* shape);
    void CountTree(SvgReference& ref) const;

    void WriteDocument(const QList<Shape*>& shapes, QXmlStreamWriter& xml);
    // Sorts a shape and everything below it: shapes written as they are,
    // and fill-layer outlines baked into world coordinates, one contour each
    // (owned by the caller, like the copies of virtual arrays).
    void CollectShapes(Shape* shape, QList<PathShape*>& fills, QList<Shape*>& direct, QList<Shape*>& copies);
    // Appends to `target` the piece of every contour below `node`.
    static void MergeNestedContours(PathShape* target, const PathTreeNode* node,
                                    const QHash<Shape*, PathShape*>& contourMap);
    void WriteElement(QXmlStreamWriter& xml, Shape* shape);
    void WritePath(QXmlStreamWriter& xml, Shape* shape);
    void WriteEllipse(QXmlStreamWriter& xml, Shape* shape);
    void WriteRect(QXmlStreamWriter& xml, Shape* shape);
    void WriteImage(QXmlStreamWriter& xml, Shape* shape);
    void WriteId(QXmlStreamWriter& xml, const Shape* shape) const;
    void WriteStyle(QXmlStreamWriter& xml, Shape* shape);
    void WriteTransform(QXmlStreamWriter& xml, Shape* shape);

    XForm documentTransform;
    const SvgDocument* document = nullptr;        // during Import
    std::unique_ptr<PathDataAhead> pathDataAhead; // during Import
    // The styles worked out so far, each at its node's styleSlot.
    mutable std::vector<ComputedStyle> styles;
    // The current viewport's size in its user units (what 100 % is).
    float viewportWidth = 100.0f;
    float viewportHeight = 100.0f;
    // While a clip region is built: paint is not asked for, nothing filed.
    qint32 clipBuilding = 0;
    // Regions built so far, by clip path and placement; the points clipping
    // has handled, which one import may not take past maxClipWork.
    QHash<QByteArray, std::shared_ptr<const ClipRegion>> clipRegions;
    QByteArray lastClipKey;
    std::shared_ptr<const ClipRegion> lastClipRegion;
    static constexpr qint64 MaxKeptClipPoints = 3000000;
    qint64 keptClipPoints = 0;
    qint64 clipWork = 0;
    bool clipWorkNoted = false;
    qint64 clipsRefused = 0; // shapes left whole past maxClipWork
    QSet<const Shape*> unfilled; // shapes whose fill does not show
    float exportSx = 1.0f;       // the export's axis flip
    float exportSy = -1.0f;
    bool inDefinitions = false;
    qint32 depth = 0;
    bool depthNoted = false;
    qint64 shapesMade = 0;
    bool limitNoted = false;
    qint64 shapesRefused = 0;  // shapes the limit left out
    qint64 nestingRefused = 0; // elements nesting left out
    // The walk's share of the read: elements met of the document's nodes;
    // set once a watched read was asked to stop.
    qint64 nodesWalked = 0;
    qint64 nodeTotal = 1;
    bool stopped = false;
    // The rules of one class, merged as they are read: each property once,
    // with its latest declaration, in the order the latest ones came;
    // `text` is those declarations joined with ';'.
    struct ClassDeclaration
    {
        QString text; // as written
        qsizetype nameFrom = 0, nameLength = 0;
        qsizetype valueFrom = 0, valueLength = 0;
        // Trimmed; the value without "!important".
        QStringView Name() const { return QStringView(text).mid(nameFrom, nameLength); }
        QStringView Value() const { return QStringView(text).mid(valueFrom, valueLength); }
    };
    struct ClassRules
    {
        QHash<QString, quint64> placeOf; // property name -> key in `declarations`
        QMap<quint64, ClassDeclaration> declarations;
        QString text;
    };
    // Merges one rule's body into its class.
    void AddClassRule(QStringView name, QStringView body);
    // Calls `visit` with the rules of each of the element's classes that
    // has any, in the order of its class attribute.
    template <typename Visit> void ForEachClass(const SvgNode* element, Visit&& visit) const;
    QHash<QString, ClassRules> classStyles;
    quint64 declarationsRead = 0;
    // The class rules of the element asked for last, while no rule came
    // since: an element is asked for several properties in a row.
    mutable const SvgNode* classesOf = nullptr;
    mutable quint64 classesAt = 0;
    mutable QVarLengthArray<const ClassRules*, 4> classesFound;
    QHash<QString, SvgReference> definitions;
    QMultiHash<const Shape*, QString> definitionIds; // shape -> its ids, for Discard
    // Elements with an id being read now (the walk's and the uses'), and
    // those a use had read on its own.
    QSet<const SvgNode*> openElements;
    QSet<const SvgNode*> referencesRead;
    qint32 referenceReads = 0; // nesting of those reads
    // Uses whose element does not exist or that reach themselves; shapes
    // the copies made, and the most they may make.
    qint64 unplacedUses = 0;
    qint64 copyShapesMade = 0;
    qint64 copyShapeLimit = 0;
    bool copyLimitNoted = false;
    qint64 usesRefused = 0;       // uses the copy bound left out
    qint64 masksRefused = 0;      // clip masks of images the copy bound left out
    qint64 unplacedTextPaths = 0;   // textPaths naming no element of the file
    qint64 textPathsOnNoShape = 0;  // ... naming an element that is no shape
    qint64 textPathsNoOutline = 0;  // ... naming a shape without an outline
};

// Fixed notation with 6 decimals, trailing zeros and a final point removed:
// 1.5, 2, -0.25; 0.0000004 gives 0.
QByteArray FormatSvgNumber(float value);
