#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/Workspace.h"
#include "formats/Translator.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <cfloat>
#include <cmath>
#include <memory>

class EllipseShape;
struct XForm;
class GroupShape;
class PathShape;
class QTextStream;
class QVariant;
struct KWFont;
struct LayerRecord;

// One LAYER table record of a drawing.
struct DXFLayer
{
    QString handle;
    QString name;
    QColor color;          // invalid when the index was out of range
    qint32 colorIndex = 0; // magnitude; the sign went into `on`
    quint32 trueColor = 0; // 0xRRGGBB
    qint32 flags = 0;
    bool on = true;
    bool hasTrueColor = false;
};

struct DXFTextStyle
{
    QString name;
    float fixedHeight = 0.0f;
    float widthFactor = 1.0f;
    QString fontFile;
    QString xdataFont; // group 1000, empty when absent
};

struct DXFLineType
{
    QString name;
    float patternLength = 0.0f;
    QList<float> elements; // > 0 dash, < 0 gap, 0 dot (drawing units)
};

struct DXFBlock;

// A nested insert once resolved: the block it places and how.
struct DXFPlacement
{
    const DXFBlock* block = nullptr;
    Point2 insertion;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f; // degrees counter-clockwise
};

// A block's group holds its own shapes and, where it inserts another block,
// a placeholder. Resolved placeholders stay and name their placement: the
// nested blocks are copied only when the block itself is placed, so a chain
// of blocks keeps one level each rather than a copy of every level below.
struct DXFBlock
{
    QByteArray name;
    GroupShape* group = nullptr; // owned
    QSet<QString> waitsFor;
    qint32 depth = 1;      // block levels of a placed copy, itself included
    qint64 shapeCount = 0; // shapes below a placed copy, updated as references resolve
    qint32 placeholders = 0;
    QHash<const Shape*, DXFPlacement> placed; // by placeholder
};

struct DXFBlockRef
{
    QString blockName;
    PathShape* placeholder = nullptr;
    GroupShape* parent = nullptr;
    Point2 insertion;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f; // degrees counter-clockwise
};

struct DXFExportLayer
{
    QString name;
    QColor color;
    qint32 colorNumber = 7;
};

// Reads ASCII DXF drawings into a tree of shapes in millimetres, each filed
// under its colour so that the base class puts it on a cut layer, and writes
// shapes as DXF files. One translator serves one import or one export.
class DXFTranslator : public Translator
{
public:
    DXFTranslator();
    ~DXFTranslator() override;

    QString GetName() const override { return QStringLiteral("AutoCAD DXF"); }
    Shape* Import(const char* bytes, qsizetype size) override;
    bool ReadsOnWorker() const override { return true; }
    bool Export(const QList<Shape*>& shapes, QIODevice* device) override;

    // The AutoCAD Color Index palette, index 7 black; indices outside 0..255
    // give black.
    static QColor AciColor(qint32 index);
    // The palette entry 1..255 nearest to the colour (squared RGB distance,
    // first one wins).
    static qint32 NearestAciColor(const QColor& colour);
    // Millimetres per unit of the preference's unit choice.
    static float UnitScaleFor(qint32 unitsChoice);

    // Text codes shared by TEXT, ATTRIB and MTEXT.
    static void ParseDxfFontCodes(QString& text, QString& fontName, bool& bold, bool& italic);
    static void ApplyDxfColorCode(const QString& text, QColor& colour);
    static bool ReadDxfHeightCode(const QString& text, float& height);
    // 0 left, 1 centre, 2 right, -1 none; `message` says what was found.
    static qint32 MTextParagraphAlignment(const QString& text, QString* message = nullptr);
    static void RemoveMTextCode(QChar letter, QString& text);
    // Brace groups and font codes of a text (first group's font wins).
    static void StripBraceGroups(QString& text, QString& fontName, bool& bold, bool& italic);

    // Limits against hostile files.
    qint64 maxShapes = 2000000;
    static constexpr qint32 MaxBlockDepth = 256;
    static constexpr qint64 MaxDashes = 100000;

    // --- import state (tests read it) ---
    float unitScale = 1.0f;
    bool autoDetectUnits = true;
    double extMinX = 0.0, extMinY = 0.0, extMaxX = 0.0, extMaxY = 0.0;
    QMap<QString, DXFLayer> layers;
    QMap<QString, DXFTextStyle> textStyles;
    QMap<QString, DXFLineType> lineTypes;
    QHash<QString, QString> xrecordStrings;
    QHash<QString, QString> mtextXRecords;
    // Debug-log lines of the import, also kept here while `keepLog` is set.
    bool keepLog = false;
    QStringList log;

private:
    // --- reading (DxfReader.cpp) ---
    bool NextLine(QByteArrayView& out);
    bool ReadPair(qint32& code, QByteArrayView& value);
    // Peeks at the next code line; false (position unchanged) when it is
    // missing or not an integer.
    bool PeekCode(qint32& code);
    // The peeking convention of the record readers: false at the next
    // (0, name) pair, which stays unread, and when the data fails (then
    // `m_recordFailed` is set).
    bool NextRecordPair(qint32& code, QByteArrayView& value);
    // The same for CIRCLE, ARC, ELLIPSE and DIMENSION, whose own codes count
    // from the first group 10 on: the pairs before it go to the common codes.
    bool NextGeometryPair(qint32& code, QByteArrayView& value, bool& started);
    bool Logging() const;
    bool FindSection(QByteArrayView name);
    void SetUnits(qint32 choice);
    void ReadHeader();
    void ReadTables();
    void ReadLayer();
    void ReadStyle();
    void ReadLineType();
    void ReadObjects();
    void ReadXRecord();
    void ReadEntities(bool blockMode);
    void ReadCommonCode(qint32 code, QByteArrayView value);
    void AutoClose(float tolerance);
    void Log(const QString& text);
    // An entity with coordinates beyond the work range (splines) or with a
    // value no float holds was not imported: told once per import in the
    // warnings, each time in the debug log, with the line where it begins.
    void NoteBeyondWorkRange(const QString& entity);
    void NoteUnheldValue(const QString& entity);
    // The number of the line a byte offset lies on, from 1.
    qint64 LineAt(qint64 offset);
    // Whether a point or a length in drawing units, converted, fits a float
    // (NaN does not).
    bool PointHeld(double x, double y) const
    {
        return std::fabs(ScaleX(x)) <= double(FLT_MAX) && std::fabs(ScaleY(y)) <= double(FLT_MAX);
    }
    bool LengthHeld(double v) const { return std::fabs(v * unitScale) <= double(FLT_MAX); }
    // Whether a text placed by `xf` at height `h` keeps finite outlines.
    static bool PlacementHeld(const XForm& xf, float h);

    double ScaleX(double v) const { return (v - extMinX) * unitScale; }
    double ScaleY(double v) const { return (v - extMinY) * unitScale; }
    Point2 ScaledPoint(double x, double y) const { return Point2(float(ScaleX(x)), float(ScaleY(y))); }
    // A new shape takes its number, is filed under the current colour and
    // counted against the limit; false (shape deleted) past the limit.
    bool TakeShape(Shape* shape);
    // Puts an entity's shape into the container; a shape with a value no
    // float holds is withdrawn and told of instead.
    void Append(Shape* shape);
    void Withdraw(Shape* shape);

    // --- geometric entities (DxfEntities.cpp) ---
    void ReadLineEntity();
    void ReadCircle();
    void ReadArc();
    void ReadEllipse();
    void ReadLwPolyline();
    void ReadPolyline();
    void ReadDimension();
    void AddBulgeArc(const Point2& p1, const Point2& p2, double bulge, PathShape* path, bool mirrored);
    static void AppendArcPieces(PathShape* path, const QList<Point2>& pieces);
    static void CloseByPosition(PathShape* path);

    // --- splines (DxfSpline.cpp) ---
    void ReadSpline();

    // --- blocks (DxfBlocks.cpp) ---
    void ReadBlock();
    void EndBlock();
    void ReadInsert();
    void ResolveBlockReferences();
    void RegisterShapeTree(Shape* shape);
    void Place(Shape* copy, const Point2& insertion, float scaleX, float scaleY, float rotation) const;
    // A placed copy of the block, its resolved inserts copied in their places.
    GroupShape* CopyOfBlock(const DXFBlock* block) const;
    // The import's warnings for what the shape limit and the nesting bound
    // left out, once the entities are read.
    void NoteLimits();
    void DeleteBlock(DXFBlock* block);

    // --- text (DxfText.cpp) ---
    void ReadText();
    void ReadAttrib();
    void ReadTextEntity(bool attrib);
    void ReadMText();
    QString ReadXDictionaryHandle();
    void ReadDictionary();
    KWFont ResolveFont(const QString& name) const;
    QString StyleFontName(const QString& styleName, float* widthFactor) const;

    // --- writing (DxfWriter.cpp) ---
    void WriteHeader(QIODevice* device);
    void WriteTables(QIODevice* device, const QList<Shape*>& shapes);
    void CollectLayers(Shape* shape);
    bool WriteEntities(QIODevice* device, const QList<Shape*>& shapes);
    void WriteShape(Shape* shape, QTextStream& out);
    bool WriteEllipse(EllipseShape* shape, const DXFExportLayer& layer, QTextStream& out);
    void WriteArcPath(Shape* shape, const DXFExportLayer& layer, QTextStream& out);
    void WriteFlattened(Shape* shape, const DXFExportLayer& layer, QTextStream& out);
    struct BulgeVertex
    {
        double x = 0.0, y = 0.0, bulge = 0.0;
    };
    void WritePolyline(QList<BulgeVertex> vertices, bool closed, const DXFExportLayer& layer,
                       QTextStream& out);
    void WriteHandle(QTextStream& out);
    DXFExportLayer LayerOf(const Shape* shape) const;
    double OutX(double x) const { return (x * outScaleX + outOffsetX) / unitScale; }
    double OutY(double y) const { return (y * outScaleY + outOffsetY) / unitScale; }

    // import
    const char* m_data = nullptr;
    qint64 m_size = 0;
    qint64 m_pos = 0;
    // A watched read: the share of the whole read the current section's
    // bytes stand for, and the stop once asked for.
    double m_shareBase = 0.0;
    double m_shareSpan = 1.0;
    bool m_stopped = false;
    bool m_recordFailed = false;
    GroupShape* m_root = nullptr;
    GroupShape* m_container = nullptr;
    DXFLayer m_currentLayer;
    QColor m_currentColor;
    bool m_entityVisible = true;
    bool m_skipInvisible = true;
    qint32 m_entityHandle = -1;
    qint32 m_nextShapeNumber = 0;
    qint64 m_shapesMade = 0;
    bool m_limitNoted = false;
    // Nested inserts the depth bound and the shape limit left out.
    qint64 m_insertsTooDeep = 0;
    qint64 m_insertsPastLimit = 0;
    bool m_rangeNoted = false;
    // Where the entity being read begins, and how far the lines were counted.
    qint64 m_entityStart = 0;
    QByteArrayView m_entityName;
    qint64 m_countedTo = 0;
    qint64 m_countedLines = 1;
    QMap<QByteArray, DXFBlock*> m_blocks;
    QList<DXFBlock*> m_retiredBlocks; // earlier definitions of a repeated name
    QHash<const GroupShape*, DXFBlock*> m_blockOfGroup;
    QMap<QString, QList<DXFBlockRef>> m_pendingRefs;
    DXFBlock* m_currentBlock = nullptr;
    Point2 m_blockBase;
    bool m_inBlock = false;

    // export
    float outScaleX = 1.0f, outScaleY = 1.0f, outOffsetX = 0.0f, outOffsetY = 0.0f;
    qint32 m_nextHandle = 144;
    QHash<const LayerRecord*, DXFExportLayer> m_exportLayers;
    QList<const LayerRecord*> m_exportOrder;
};

// Writes one group: two spaces and the code on one line, the value on the
// next (strings as they are, reals with the stream's precision).
void WriteDxfGroup(QTextStream& out, qint32 code, const QVariant& value);
