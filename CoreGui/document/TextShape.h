#pragma once

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/KWFont.h"

#include <QList>
#include <QString>

#include <memory>

class QPainterPath;

// Set by the canvas tools and the font previews while the user drags, edits
// or previews; the costly weld of text outlines is skipped meanwhile. GUI
// thread only.
extern bool InteractivePreview;

// The upright axis of one character of a text on a path: its bottom and top.
struct TextCharFrame
{
    Point2 bottom;
    Point2 top;
};

// The bend mapping of one point (the text tool bends its caret with it):
// `out` is p on the circle about `centre` at the baseline radius; returns
// the rotation to give XForm::SetRotation for a mark drawn there.
float BendPoint(const Point2& p, const Point2& centre, float baselineRadius, Point2& out);

// A text: lines in one font, laid out straight, bent on an arc or along the
// outline of another shape. The outline is built from the glyphs on demand
// and cached; everything geometric goes through it. The font is laid out at
// `layoutSize` pixels and scaled to the height `H` (mm).
class TextShape : public Shape
{
public:
    static constexpr qint32 PropMaxWidth = 3;
    static constexpr qint32 PropSqueeze = 4;
    static constexpr qint32 PropIgnoreEmptyVars = 5;
    // Letters higher than this (mm, far beyond any bed) are welded at this
    // height and scaled back, so that the curves' flattening stays bounded.
    static constexpr float WeldLetterBound = 10000.0f;

    enum AlignH : qint32
    {
        AlignLeft = 0,
        AlignMiddle = 1,
        AlignRight = 2,
    };
    enum AlignV : qint32
    {
        AlignTop = 0,
        AlignCentre = 1,
        AlignBottom = 2,
    };

    TextShape();
    ~TextShape() override;

    // Shape
    ShapeType GetType() const override { return ShapeType_Text; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) override;
    qint32 PropertyCount() const override { return 6; }
    bool GetPropertyInfo(qint32 id, PropertyInfo& info) const override;
    bool GetFloatProperty(qint32 id, float& value) override;
    bool GetIntProperty(qint32 id, qint32& value) override;
    bool SetFloatProperty(qint32 id, float value) override;
    bool SetIntProperty(qint32 id, qint32 value) override;
    // A text on a path keeps rotation and scale but no translation of its own.
    void SetTransform(const XForm& xf) override;
    void Translate(const Point2& offset) override;
    bool CanHaveTabs() const override { return true; }
    bool IsFillable() override { return !font.IsShx(); }
    void PropagateChange() override;
    qint32 VariableTextMode() const override { return Eval; }

    // Tabs become spaces; the outline is rebuilt on the next read.
    void SetText(const QString& text);
    // Everything but the path link and the character frames.
    void CopyFrom(const TextShape& other);
    // The text as shown: evaluated variable text or Str, upper-cased with
    // ForceCase.
    void GetEvaluatedText(QString& out) const;
    QString EvaluatedText() const;
    // Puts the backup outline's lists into the document's pools.
    void ShareBackupPath();

    // --- layout ---
    void BuildOutline();
    // The factor (at most 1) that fits the widest line under MaxWidth when
    // squeezing is off; cached.
    float MaxWidthScale();
    // A line as the layouts measure it, in layout pixels: the width of its
    // tight box (its advance with OldWidth or an SHX font), the correction
    // for the box's left edge and the line height. Measured once a line and
    // shared by its origin and its bent characters.
    struct LineMeasure
    {
        float width = 0.0f;
        float xoff = 0.0f;
        float lineH = 0.0f;
    };
    LineMeasure MeasureLine(const QString& text);
    // The start of a line's baseline before any bend, in local coordinates,
    // and its horizontal squeeze. charCount -1 measures the whole line.
    Point2 LineOrigin(const QString& line, qint32 lineIndex, qint32 charCount, float& squeeze);
    Point2 LineOrigin(const LineMeasure& measure, qint32 lineIndex, float& squeeze);
    // Appends glyph outlines: points map to m(x * scale.x, y * scale.y).
    void AppendPainterPath(const QPainterPath& glyphs, const Point2& scale, const XForm& m);
    // The same onto the arc about `centre` through the line's baseline.
    void AppendBentPainterPath(const QPainterPath& glyphs, const Point2& scale, const XForm& m,
                               float baselineY, const Point2& centre);
    void AppendBentPath(const PathShape& glyphs, const Point2& scale, const XForm& m, float baselineY,
                        const Point2& centre);
    // Upright characters along the arc; how far along its baseline circle
    // the line runs (world units).
    double LayoutBentCharacters(const QString& line, const Point2& centre, const Point2& origin,
                                float squeeze, const LineMeasure& measure);
    // The whole text along the outline of pathShape; fills charFrames.
    void LayoutOnPath();

    // --- text tool ---
    // Where the caret before character `index` of Str is drawn (local, or
    // through the local transform when `world`).
    Point2 CaretPosition(qint32 index, bool world);
    // The caret index in Str nearest to a world point.
    qint32 HitCharIndex(const Point2& worldPoint);
    // The caret index reached by moving lineDelta lines down (up if negative).
    qint32 CharIndexOnOtherLine(qint32 index, qint32 lineDelta);
    TextCharFrame GetCharFrame(qint32 index) const;
    // World width of one character with letter spacing; 0 past the end.
    float CharAdvance(const QString& text, qint32 index);

    // --- fields (project-file names in comments where they differ) ---
    KWFont font;
    float H = 0.0f;
    float LS = 0.0f;  // letter spacing, percent of the layout size
    float LnS = 0.0f; // extra line spacing, percent of the line spacing
    qint32 Ah = AlignLeft;
    qint32 Av = AlignTop;
    qint32 Eval = 0;
    bool Italic = false;
    bool Bold = false;
    bool Weld = true;
    bool BendDistort = false;
    bool RTL = false;
    bool OldWidth = false;
    bool OldCentering = false;
    bool ForceCase = false;
    float MaxWidth = 0.0f;
    bool SqueezeText = true;
    bool IgnoreEmptyVars = false;
    bool bendHandleShown = false;
    bool Bend = false;
    bool bendActive = false;
    float BendPX = 100.0f;
    float BendPY = 0.0f;
    qint32 VariableOffset = 0;
    float layoutSize = 4096.0f;
    float maxWidthScale = 1.0f;
    bool maxWidthScaleStale = true;
    ShapeLink pathShape{this}; // not owned: the shape the text follows
    bool HasBackupPath = false;
    std::unique_ptr<PathShape> BackupPath;
    QString backupFontName;
    quint32 backupFontFlags = 0;
    QString Str;
    qint32 lineCount = 1;
    QList<TextCharFrame> charFrames;
    std::unique_ptr<PathShape> outline;
    Point2 bendCentre; // valid while bendActive

private:
    void SetupFont(bool letterSpacing = true);
    float WorldPerPixel();
    void WeldOutline();
    // The mirror signs of the view: mx -1 under X-mirror, my 1 under Y-mirror.
    static float MirrorX();
    static float MirrorY();
    // Line i's band limits for hit tests, local y.
    float LineBaseY(qint32 lineIndex, float lineH) const;
};
