#pragma once

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/XForm.h"
#include "formats/PdfFilters.h"
#include "formats/PdfObject.h"
#include "formats/Translator.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <memory>

class BitmapShape;
class GroupShape;
class PathShape;
class QIODevice;
class QTextStream;
class Shape;

// What an image's dictionary (or an inline image's keys) says about it.
struct ImageInfo
{
    qint32 width = 0;
    qint32 height = 0;
    qint32 bitsPerComponent = 0;
    qint32 predictor = 0;
    QByteArray colorSpace;
    QByteArray filter;
    qint32 ccittK = 0;
    bool blackIs1 = false;
    bool separationBlack = false;
    const PDFObject_Stream* palette = nullptr; // not owned
    QByteArray paletteBase;
};

// Grey of 8-bit samples; results truncated and clamped to 0..255.
int RgbToGray(const uchar* rgb);
int CmykToGray(const uchar* cmyk);
// The PNG filter of one byte: 0 none, 1 sub, 2 up, 3 average, 4 Paeth.
uchar PngPredict(int type, uchar raw, uchar left, uchar up, uchar upLeft);
// The array names "Separation", "DeviceCMYK" and "Black".
bool IsSeparationBlack(const PDFObject_Array* array);

// What the drawing of one import may build, shared by its nested imports:
// every path begun and every line or curve segment counts, painted or not,
// and the memory its paths hold, pending or painted, at any one time. Past
// any of the three the import stops and yields nothing.
struct BuildBudget
{
    static constexpr qint64 DefaultPaths = 1000000;
    static constexpr qint64 DefaultSegments = 10000000;
    static constexpr qint64 DefaultBytes = qint64(512) << 20;

    explicit BuildBudget(qint64 paths = DefaultPaths, qint64 segments = DefaultSegments,
                         qint64 bytes = DefaultBytes)
        : pathsLeft(paths), segmentsLeft(segments), bytesLimit(bytes)
    {
    }

    qint64 pathsLeft;
    qint64 segmentsLeft;
    qint64 pathsBuilt = 0;
    qint64 segmentsBuilt = 0;
    // Bytes the paths of the import hold now, and the most they may.
    qint64 bytesLimit;
    qint64 bytesHeld = 0;
    // Set once a request was refused; the user was told.
    bool stopped = false;
};

// The subpaths begun and not yet painted or discarded, in order: their
// vertices and primitives one after another, each primitive naming its
// vertices within its own subpath. A pending subpath costs a few dozen
// bytes a point, not the memory of a shape.
struct PendingPaths
{
    struct Span
    {
        qint32 firstVertex;
        qint32 firstPrim;
    };
    QList<PathVertex> verts;
    QList<PathPrim> prims;
    QList<Span> spans;

    // What a subpath holds for its points, and for itself.
    static constexpr qint64 PointBytes = qint64(sizeof(PathVertex));
    static constexpr qint64 SegmentBytes = qint64(sizeof(PathPrim));
    static constexpr qint64 PathBytes = qint64(sizeof(Span));

    qsizetype size() const { return spans.size(); }
    bool isEmpty() const { return spans.isEmpty(); }
    qint32 VertexCount(qsizetype path) const;
    qint32 PrimCount(qsizetype path) const;
    PathVertex& Vertex(qsizetype path, qint32 i) { return verts[spans.at(path).firstVertex + i]; }
    const PathVertex& Vertex(qsizetype path, qint32 i) const { return verts.at(spans.at(path).firstVertex + i); }
    PathPrim& Prim(qsizetype path, qint32 i) { return prims[spans.at(path).firstPrim + i]; }
    // A new empty subpath at the end.
    void Begin();
    void RemoveLast();
    // Appends to the last subpath.
    void AppendVertex(const PathVertex& v) { verts.append(v); }
    void AppendPrim(const PathPrim& p) { prims.append(p); }
    void RemoveLastVertex() { verts.removeLast(); }
    // Empties the vertex list of the last subpath.
    void ClearLastVertices();
    // A path shape of one subpath; the caller owns it.
    PathShape* MakeShape(qsizetype path) const;
    qint64 Bytes() const;
    void clear();
};

// Reads Illustrator documents, Encapsulated PostScript that Illustrator
// wrote, and PDF files; writes Illustrator 5 EPS. The bytes decide the
// format, never the file name. One translator serves one import or export;
// a nested translator reads embedded or compressed Illustrator data.
//
// PDF files are read without their cross-reference data: the file is
// scanned for object headers, later definitions replace earlier ones. The
// page's content is interpreted line by line like Illustrator's body.
class AITranslator : public Translator
{
public:
    // Bounds on what one file can make.
    static constexpr int MaxValueDepth = 64; // arrays and dictionaries
    static constexpr int MaxPageTreeDepth = 32;
    static constexpr int MaxFormDepth = 16;
    static constexpr int MaxNestedImports = 4;
    static constexpr int MaxGroupDepth = 256;
    static constexpr int MaxOperands = 4096;
    static constexpr int MaxImageSide = 65535;
    static constexpr qint64 MaxImagePixels = qint64(1) << 28;

    AITranslator();
    ~AITranslator() override;

    QString GetName() const override { return QStringLiteral("Illustrator"); }
    Shape* Import(const char* bytes, qsizetype size) override;
    bool Export(const QList<Shape*>& shapes, QIODevice* device) override;

    // --- page choice ---
    // The page the last multi-page import took, process-wide (0: none yet).
    static int lastImportedPage;
    // 1 .. pages, or 0 when the user cancelled. Ctrl held (the program's
    // modifier query) takes the page after the last one without asking.
    int ChoosePage(int pages);

    // --- shared limits ---
    // The decode limit of this import; nested translators share it.
    std::shared_ptr<DecodeBudget> budget;
    // 0 for the outermost import.
    int nestLevel = 0;
    // Paths and segments of this import; nested translators share it.
    std::shared_ptr<BuildBudget> buildBudget;
    // A translator for nested data, sharing the budgets; null past the limit.
    std::unique_ptr<AITranslator> MakeNested() const;
    // Takes from the build budget; false, after telling the user once, when
    // the import has to stop.
    bool TakeBuild(qint64 paths, qint64 segments, qint64 bytes = 0);
    // Gives back memory the paths no longer hold.
    void ReleaseBuild(qint64 bytes);
    // What a painted path holds besides its points: the shape, its lists,
    // its places in the group and in the colour table.
    static constexpr qint64 PaintedPathBytes = qint64(sizeof(PathShape)) + 640;
    bool BuildStopped() const { return buildBudget && buildBudget->stopped; }

    // --- reading primitives ---
    void SetInput(const char* bytes, qsizetype size);
    bool ReadLine(QByteArray& line);
    bool ReadToken(QByteArray& text);
    static void TrimLine(QByteArray& bytes);

    // --- objects ---
    PDFObject* ParseValue();
    bool ParseObject(qint32 number, qint32 generation);
    void LoadObjects();
    bool ExpandObjectStream(PDFObject_Stream* stream);
    PDFObject* GetDictEntry(const PDFObject_Dictionary* dict, const QByteArray& key, qint32 kind);
    PDFObject* ResolveObject(qint32 number) const;
    PDFObject_Dictionary* FindObjectByType(const QByteArray& key, const QByteArray& value);
    // Enters an object under its number, deleting one it replaces.
    void EnterObject(qint32 number, PDFObject* object);

    // --- document and pages ---
    PDFObject_Dictionary* GetCatalog();
    int FindPage(PDFObject* node, int index, PDFObject_Dictionary*& page);
    bool HasEmbeddedAIData();
    Shape* ImportPage(int index, bool embeddedOnly);
    bool AppendStreamData(PDFObject* object, QByteArray& buffer);
    Shape* ImportEmbeddedAI(PDFObject_Dictionary* privateDict);
    // Page rectangle and origin from four numbers in points.
    void PlacePage(float x0, float y0, float x1, float y1);

    // --- images ---
    bool ReadImageInfo(const PDFObject_Dictionary* dict, const QByteArray& data, ImageInfo& info);
    QImage DecodeImage(const ImageInfo& info, const QByteArray& data);
    // `name` is the image's name in the resources, for the warnings.
    BitmapShape* ImportImageXObject(const PDFObject_Dictionary* dict, const QByteArray& data,
                                    const QByteArray& name = QByteArray());
    void ImportInlineImage(const PDFObject_Dictionary* owner, const QByteArray& content, qsizetype& position);
    BitmapShape* MakeBitmapShape(const QImage& image, const Point2& origin);
    bool ImageFitsBudget(const ImageInfo& info) const;
    // Pixels one image may have: as many as the image reader allows any
    // picture the program reads (its allocation limit, counted at four bytes
    // a pixel as the reader counts it), and at most MaxImagePixels.
    static qint64 ImagePixelLimit();
    // Whether an image of that size may be read; one past the bounds is told
    // in the import's warnings, `what` naming it, with its size.
    bool ImageSizeAllowed(qint64 width, qint64 height, const QString& what);
    // An image XObject whose own size is past the bounds: its data is left
    // undecoded, for it is refused where it is drawn.
    static bool ImageStreamTooLarge(const PDFObject_Dictionary* dict);
    static constexpr int MaxImageWarnings = 20;
    int imagesRefused = 0;
    QSet<QByteArray> refusedImagesNamed;
    // The CCITT data wrapped as a one-strip little-endian TIFF file.
    static QByteArray BuildCcittTiff(const ImageInfo& info, const QByteArray& data);

    // --- content ---
    // The drawing state of one content stream, kept from line to line.
    // The current path is the last pending subpath, or none (-1).
    struct ContentState
    {
        qsizetype path = -1;
        Point2 point;
        qint32 vertex = -1;
    };
    void RunContentStream(const PDFObject_Dictionary* owner, const QByteArray& content, qsizetype start);
    static void SplitContentLine(const QByteArray& line, QList<QByteArray>& tokens);
    bool InterpretLine(const QByteArray& line, ContentState& state, const PDFObject_Dictionary* owner);
    static float OperandValue(const QByteArray& operand);
    // Content point to millimetres; false when the result is not finite.
    bool MapPoint(float x, float y, Point2& out) const;
    // A colour component in 0..1 to 0..255 (halves away from zero).
    static int ColorByte(float c);
    static QColor ColorFromRgb(float r, float g, float b);
    static QColor ColorFromCmyk(float c, float m, float y, float k);

    void MoveTo(ContentState& s, float x, float y);
    void LineTo(ContentState& s, float x, float y);
    void CurveTo(ContentState& s, float x1, float y1, float x2, float y2, float x3, float y3);
    void VCurve(ContentState& s, float x2, float y2, float x3, float y3);
    void YCurve(ContentState& s, float x1, float y1, float x3, float y3);
    void Rectangle(ContentState& s, float x, float y, float w, float h);
    void Paint(ContentState& s, const QByteArray& op);
    void Discard(ContentState& s);
    void RasterImage();
    void DrawXObject(const PDFObject_Dictionary* owner, ContentState& state);
    bool RunOperator(const QByteArray& op, ContentState& state, const PDFObject_Dictionary* owner);
    bool BeginGroup();
    bool EndGroup();

    // --- Illustrator PostScript ---
    bool ReadAIHeader();
    Shape* ImportAIPostScript();
    // Whether `marker` occurs from the read position on.
    bool MarkerAhead(const QByteArray& marker);

    // --- export ---
    bool WriteHeader(const QList<Shape*>& shapes, QIODevice* device);
    bool WriteShape(Shape* shape, QIODevice* device);

    // --- state ---
    QList<QByteArray> operands;
    QMap<qint32, PDFObject*> objects;
    QColor strokeColor;
    QColor fillColor;
    quint8 isPdf = 0;
    quint8 isIllustrator = 0;
    quint8 dataPrefixMode = 0;
    quint8 inTextObject = 0;
    QByteArray endMarker;
    float formatVersion = 0.0f;
    quint8 isEpsCandidate = 0;
    const char* input = nullptr;
    quint64 inputSize = 0;
    quint64 readPos = 0;
    Rect2 pageRect;
    Point2 pageOrigin;
    float canvasScale = 1.0f;
    GroupShape* rootGroup = nullptr;
    GroupShape* currentGroup = nullptr;
    quint8 inLayer = 0;
    quint8 inTextBlock = 0;
    quint8 layerKept = 0;
    QByteArray colorSpaceName;
    qint32 colorComponents = 3;
    qint32 colorModel = 1;
    QList<XForm> ctmStack;
    XForm ctm;
    PendingPaths pendingPaths;

    // Where the last line ReadLine gave began.
    quint64 lineStart = 0;

private:
    void ResetState();
    void DeletePending();
    // Drops what the import built so far (a nested import replaces it).
    void DropResult();
    void SkipWhitespace();
    bool AtEnd() const { return readPos >= inputSize; }
    char Peek(quint64 offset = 0) const
    {
        return readPos + offset < inputSize ? input[readPos + offset] : '\0';
    }
    PDFObject* ParseNumberOrReference();
    PDFObject* ParseInteger();
    PDFObject* ParseReal();
    PDFObject* ParseReference();
    PDFObject* ParseName();
    PDFObject* ParseLiteralString();
    PDFObject* ParseHexString();
    PDFObject* ParseBoolean();
    PDFObject* ParseArray();
    PDFObject* ParseDictionary();
    PDFObject* ParseStream(PDFObject_Dictionary* dict);
    int FindPageIn(PDFObject* node, int index, PDFObject_Dictionary*& page, int depth,
                   QSet<const PDFObject*>& visited);
    void SelectColorSpace(const QByteArray& name, const PDFObject_Dictionary* owner);
    void SetColorInSpace(bool stroke);
    void WriteNumber(QTextStream& out, float value);

    int valueDepth = 0;
    bool depthExceeded = false;
    // The first stopper the number look-ahead met: valid for starts from
    // lookFrom up to lookStop, so that runs of numbers stay linear.
    quint64 lookFrom = 0;
    quint64 lookStop = 0;
    char lookByte = 0;
    bool lookValid = false;
    QHash<QByteArray, PDFObject_Dictionary*> typeCache;
    QSet<const PDFObject*> formsDrawing;
    float lineSx = 0.35277778f;
    float lineSy = 0.35277778f;
    // Counts the times the pending paths were painted or discarded.
    quint64 pendingFlushes = 0;
    // What the paths this translator painted hold in the build budget.
    qint64 paintedBytes = 0;
    qint64 formWork = 0;
    int groupDepth = 0;
    int groupOverflow = 0;
    // The group a form's content may not close.
    GroupShape* groupFloor = nullptr;
    QByteArray searchedMarker;
    quint64 searchedFrom = 0;
    qint64 searchedAt = -1; // -1: not found from searchedFrom on
};
