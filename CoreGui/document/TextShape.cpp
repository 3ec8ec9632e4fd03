/*
 * Turns a text's string, font and layout settings into a cached path outline from which its bounds
 * and snap points are taken. GetPath runs BuildOutline when the outline is stale or absent: the
 * evaluated text is split into lines, and each is measured, given an origin and a squeeze, and
 * appended straight or bent, unless a backup outline or a followed path takes over. Overlapping
 * letters are then welded and the result is held to the vertex limit. Metrics are taken from the
 * font's present state, so SetupFont has to run before them.
 */
#include "CoreGui/document/TextShape.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/ParametricShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeOffsetter.h"
#include "CoreGui/document/ShxTextPath.h"
#include "CoreGui/document/TextLayout.h"
#include "CoreGui/document/TextOutlines.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QPainterPath>

#include <algorithm>
#include <cfloat>
#include <cmath>

bool InteractivePreview = false;

namespace
{
// A line lays out the characters that start within this many ems of the
// layout size from its start, whatever that size: at 4096 pixels the font
// engine stops laying out a line soon after 2^24 pixels, where a float's
// steps pass a pixel, and at 100 pixels (older files) it would go on.
constexpr double MaxLineEms = 4096.0;

QString WithinLineReach(const QString& line, const KWFont& font, float layoutSize)
{
    // In layout pixels: 16777216 (2^24) at a layout size of 4096, 409600 at 100.
    const double reach = MaxLineEms * double(layoutSize);
    const TextFontMetrics m(font);
    double advance = 0.0;
    // The advance is tested before the character is added, so the one that crosses the limit is
    // still laid out. A low surrogate never starts the cut, which keeps a pair whole.
    for (qsizetype k = 0; k < line.size(); ++k)
    {
        // A pair of surrogates is one character.
        if (advance >= reach && !line.at(k).isLowSurrogate())
            return line.left(k);
        advance += m.HorizontalAdvanceF(line.at(k));
    }
    return line;
}

// Leaves out the whole contours from the first one that uses a vertex at
// or past the limit.
void KeepVerticesWithin(PathShape& path, qsizetype limit)
{
    if (path.VertexCount() <= limit)
        return;
    QList<PathPrim>& prims = path.prims.list;
    const qsizetype n = prims.size();
    qsizetype kept = 0;
    qint32 highest = -1;
    // Each turn takes one contour, the primitives p to q. With a limit of 10 and closed contours
    // on vertices 0-3, 4-8 and 9-12, the third has top 12 and ends the loop, so 9 vertices stay.
    for (qsizetype p = 0; p < n;)
    {
        const qint32 first = prims.at(p).start;
        qint32 top = std::max(first, prims.at(p).end);
        qsizetype q = p;
        // A contour goes on while the next primitive starts where this one ends, and stops once it
        // is back at its first vertex.
        while (q + 1 < n && prims.at(q).end != first && prims.at(q + 1).start == prims.at(q).end)
        {
            ++q;
            top = std::max(top, prims.at(q).end);
        }
        if (top >= limit)
            break;
        highest = std::max(highest, top);
        p = q + 1;
        kept = p;
    }
    prims.resize(kept);
    // No kept primitive refers past highest, so the cut leaves no dangling index. If the first
    // contour is already too large, highest is still -1 and the list becomes empty.
    path.verts.list.resize(highest + 1);
    path.InvalidateGeometry();
}
} // namespace

TextShape::TextShape()
{
    // No text has been set yet; SetText counts even an empty string as one line.
    lineCount = 0;
}

TextShape::~TextShape() = default;

float TextShape::MirrorX()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->DeviceMirrorX ? -1.0f : 1.0f;
}

float TextShape::MirrorY()
{
    const AppPrefs* prefs = GetAppPrefs();
    // Qt's glyph paths have y running down, so the usual sign flips them and the mirrored view
    // leaves them as they are.
    return prefs && prefs->DeviceMirrorY ? 1.0f : -1.0f;
}

void TextShape::SetupFont(bool letterSpacing)
{
    font.SetPixelSize(int(layoutSize));
    // LS is a percentage of the layout size: 10 at 4096 pixels adds 409.6 pixels after each
    // character. Without letterSpacing, the spacing already in the font is not touched here.
    if (letterSpacing)
        font.SetLetterSpacing(QFont::AbsoluteSpacing, double(LS) / 100.0 * double(layoutSize));
    font.SetBold(Bold);
    font.SetItalic(Italic);
}

float TextShape::WorldPerPixel()
{
    // Millimetres for one layout pixel: with H 10, a layout size of 4096 and no width scale, about
    // 0.00244. May measure all lines through MaxWidthScale, so callers take it once and reuse it.
    return MaxWidthScale() * H / layoutSize;
}

// --- construction, copying, text ---

void TextShape::SetText(const QString& text)
{
    Str = text;
    // One character replaces one character, so caret indices into the given text also fit Str.
    Str.replace(QLatin1Char('\t'), QLatin1Char(' '));
    lineCount = 1 + qint32(Str.count(QLatin1Char('\n')));
    // The boxes follow the new outline too.
    SetDirty(OutlineStale | BoundsStale | ControlBoundsStale | ClosedStale | ClosedByPositionStale);
    // Also marks the cached MaxWidthScale stale, which was measured on the old text.
    PropagateChange();
}

void TextShape::CopyFrom(const TextShape& other)
{
    CopyBaseFrom(other);
    Str = other.Str;
    font = other.font;
    H = other.H;
    LS = other.LS;
    LnS = other.LnS;
    lineCount = other.lineCount;
    Ah = other.Ah;
    Av = other.Av;
    Eval = other.Eval;
    Bold = other.Bold;
    Italic = other.Italic;
    OldWidth = other.OldWidth;
    OldCentering = other.OldCentering;
    Weld = other.Weld;
    BendDistort = other.BendDistort;
    ForceCase = other.ForceCase;
    VariableOffset = other.VariableOffset;
    bendHandleShown = other.bendHandleShown;
    Bend = other.Bend;
    BendPX = other.BendPX;
    BendPY = other.BendPY;
    bendActive = other.bendActive;
    bendCentre = other.bendCentre;
    MaxWidth = other.MaxWidth;
    SqueezeText = other.SqueezeText;
    IgnoreEmptyVars = other.IgnoreEmptyVars;
    layoutSize = other.layoutSize;
    maxWidthScale = other.maxWidthScale;
    maxWidthScaleStale = other.maxWidthScaleStale;
    HasBackupPath = other.HasBackupPath;
    backupFontName = other.backupFontName;
    backupFontFlags = other.backupFontFlags;
    RTL = other.RTL;
    // The flag goes with the cached outline: a copy of a stale text is stale too and rebuilds at
    // its next GetPath instead of showing the old contours.
    SetDirty(OutlineStale, other.TestDirty(OutlineStale));
    if (other.outline)
        outline.reset(static_cast<PathShape*>(other.outline->Clone()));
    if (other.BackupPath)
        BackupPath.reset(static_cast<PathShape*>(other.BackupPath->Clone()));
}

Shape* TextShape::Clone(CloneCallback* callback) const
{
    auto* copy = new TextShape;
    copy->CopyFrom(*this);
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void TextShape::GetEvaluatedText(QString& out) const
{
    out = Str;
    if (EvaluateVariableText)
    {
        const VariableTextSettings& vt = GetVariableTextSettings();
        // The sum wraps like the 32-bit record number it stands for.
        const qint32 record = qint32(quint32(vt.Current) + quint32(VariableOffset));
        switch (Eval)
        {
        case VariableText::DateTime:
            // The clock is read at each evaluation, so an outline shows the time at which it was
            // built.
            out = VariableText::ExpandDateTime(Str, QDateTime::currentDateTime());
            break;
        case VariableText::MergeCsv:
            out = VariableText::ExpandCsv(Str, record, IgnoreEmptyVars);
            break;
        case VariableText::SerialNumber:
            out = VariableText::ExpandSerial(Str, record);
            break;
        case VariableText::CutSettingValues:
            out = VariableText::ExpandCutSetting(Str, layer);
            break;
        default:
            break;
        }
    }
    // Done after the expansion, so inserted values are raised too. Upper-casing can lengthen a
    // text (ß becomes SS), so indices into the result need not match those into Str.
    if (ForceCase)
        out = out.toUpper();
}

QString TextShape::EvaluatedText() const
{
    QString out;
    GetEvaluatedText(out);
    return out;
}

void TextShape::ShareBackupPath()
{
    if (!GetCurrentProject() || !HasBackupPath || !BackupPath)
        return;
    BackupPath->ShareGeometry();
}

// --- Shape ---

PathShape* TextShape::GetPath()
{
    // The pointer handed out stays owned by the text and dies with the next rebuild, so callers
    // should not keep it across changes.
    if (TestDirty(OutlineStale) || !outline)
    {
        BuildOutline();
        SetDirty(OutlineStale, false);
    }
    return outline.get();
}

void TextShape::UpdateBounds()
{
    PathShape* path = GetPath();
    const XForm world = GetWorldTransform();
    // With nothing to draw, the box shrinks to the text's origin in the world, so an empty text
    // still has a position.
    if (path->PrimCount() == 0)
    {
        Parametric::PlaceOutline(*path, world);
        bounds = Rect2(Point2(world.dx, world.dy));
        controlBounds = bounds;
        return;
    }
    Parametric::RefreshOutlineBounds(*path, world);
    bounds = path->bounds;
    controlBounds = path->controlBounds;
}

void TextShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                 bool includeNonFrame)
{
    if (!Parametric::LayerAddsBounds(layer, includeNonOutput, includeNonFrame))
        return;
    PathShape* path = GetPath();
    // Unlike in UpdateBounds, an empty text adds nothing here, or its origin would stretch the box
    // of its surroundings.
    if (path->PrimCount() == 0)
        return;
    Parametric::RefreshOutlineBounds(*path, GetWorldTransform());
    PathShape::AddOutlineToBounds(path, layer, extra, box, started, includeNonOutput, includeNonFrame);
}

void TextShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    if (IsLocked() && (mask & SnapFlag_SkipLocked))
        return;
    // A text whose outline was never built offers no snap points; this call does not start a
    // layout for them.
    if (!outline)
        return;
    PathShape* path = PrepareOutlineForTest();
    if (path)
        path->CollectSnapPoints(pt, range, out, mask);
}

bool TextShape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    if (id < FirstClassProperty)
        return Shape::GetPropertyInfo(id, info);
    info.id = id;
    switch (id)
    {
    case PropMaxWidth:
        info.name = QCoreApplication::translate("TextShape", "Max Width");
        info.description = QCoreApplication::translate(
            "TextShape", "Text will begin scaling if the length exceeds this, use zero for no limit.");
        info.kind = PropertyKind_Length;
        info.floatMinimum = 0.0f;
        info.floatMaximum = FLT_MAX;
        info.floatStep = 1.0f;
        // Returns at once because this is the one length here; the two switches break out to share
        // the boolean range below.
        return true;
    case PropSqueeze:
        info.name = QCoreApplication::translate("TextShape", "Squeeze");
        info.description = QCoreApplication::translate(
            "TextShape", "When scaling, squeeze the text (horizontal only) or scale in both directions.");
        break;
    case PropIgnoreEmptyVars:
        info.name = QCoreApplication::translate("TextShape", "Ignore Empty Vars");
        info.description = QCoreApplication::translate(
            "TextShape",
            "If a variable text field is blank, remove the previous or following newline, if present.");
        break;
    default:
        return false;
    }
    info.kind = PropertyKind_Bool;
    info.intMinimum = 0;
    info.intMaximum = 1;
    info.intStep = 1;
    return true;
}

bool TextShape::GetFloatProperty(qint32 id, float& value)
{
    if (id < FirstClassProperty)
        return Shape::GetFloatProperty(id, value);
    if (id != PropMaxWidth)
        return false;
    value = MaxWidth;
    return true;
}

bool TextShape::GetIntProperty(qint32 id, qint32& value)
{
    if (id < FirstClassProperty)
        return Shape::GetIntProperty(id, value);
    if (id == PropSqueeze)
        value = SqueezeText ? 1 : 0;
    else if (id == PropIgnoreEmptyVars)
        value = IgnoreEmptyVars ? 1 : 0;
    else
        return false;
    return true;
}

bool TextShape::SetFloatProperty(qint32 id, float value)
{
    if (id < FirstClassProperty)
        return Shape::SetFloatProperty(id, value);
    if (id != PropMaxWidth)
        return false;
    // Stored as given. Zero and negative values both mean no limit, since the layout squeezes or
    // scales only for a MaxWidth above zero.
    MaxWidth = value;
    InvalidateGeometry();
    InvalidateContent();
    return true;
}

bool TextShape::SetIntProperty(qint32 id, qint32 value)
{
    if (id < FirstClassProperty)
        return Shape::SetIntProperty(id, value);
    if (id == PropSqueeze)
        SqueezeText = value != 0;
    else if (id == PropIgnoreEmptyVars)
        IgnoreEmptyVars = value != 0;
    else
        return false;
    InvalidateGeometry();
    InvalidateContent();
    return true;
}

void TextShape::SetTransform(const XForm& xf)
{
    transform = xf;
    if (pathShape)
        transform.SetTranslation(Point2(0.0f, 0.0f));
    // Takes the member and not xf, so that on a followed path the backup outline loses its
    // translation as well.
    if (BackupPath)
        BackupPath->SetTransform(transform);
    InvalidateGeometry();
}

void TextShape::Translate(const Point2& offset)
{
    if (pathShape)
        return;
    transform.Translate(offset);
    bounds.x += offset.x;
    bounds.y += offset.y;
    if (BackupPath)
        BackupPath->Translate(offset);
    InvalidateGeometry();
}

void TextShape::PropagateChange()
{
    if (outline)
        Parametric::PlaceOutline(*outline, GetWorldTransform());
    // This call is not told what changed, so the width scale is dropped each time and measured
    // again when next needed.
    maxWidthScaleStale = true;
    Shape::PropagateChange();
}

// --- layout ---

float TextShape::MaxWidthScale()
{
    if (!maxWidthScaleStale)
        return maxWidthScale;
    maxWidthScale = 1.0f;
    // With SqueezeText each line is narrowed on its own in LineOrigin, so the common factor stays
    // 1.
    if (MaxWidth == 0.0f || SqueezeText)
    {
        maxWidthScaleStale = false;
        return 1.0f;
    }
    const QStringList lines = EvaluatedText().split(QLatin1Char('\n'));
    SetupFont();
    const TextFontMetrics m(font);
    for (const QString& line : lines)
    {
        // Uses H / layoutSize directly: WorldPerPixel would call back into this method while the
        // scale is still stale and never return.
        const float w = float(m.TightBoundingRect(line)) * H / layoutSize;
        if (MaxWidth > 0.0f && w > MaxWidth)
            maxWidthScale = std::min(maxWidthScale, MaxWidth / w);
    }
    maxWidthScaleStale = false;
    return maxWidthScale;
}

TextShape::LineMeasure TextShape::MeasureLine(const QString& text)
{
    SetupFont();
    const TextFontMetrics m(font);
    LineMeasure measure;
    // LnS 20 gives 1.2 times the font's own line spacing; 0 leaves it unchanged.
    measure.lineH = (LnS / 100.0f + 1.0f) * float(m.LineSpacing());
    if (!OldWidth && !font.IsShx())
    {
        double left = 0.0;
        measure.width = float(m.TightBoundingRect(text, &left));
        // Moves the line so that its ink, not its first character cell, starts at x = 0: a box
        // whose left edge is at 30 gives -30. OldCentering keeps the tight width but not this
        // shift.
        if (!OldCentering)
            measure.xoff = -float(left);
    }
    else
    {
        measure.width = float(m.HorizontalAdvanceF(text));
    }
    return measure;
}

Point2 TextShape::LineOrigin(const QString& line, qint32 lineIndex, qint32 charCount, float& squeeze)
{
    return LineOrigin(MeasureLine(charCount == -1 ? line : line.left(charCount)), lineIndex, squeeze);
}

Point2 TextShape::LineOrigin(const LineMeasure& measure, qint32 lineIndex, float& squeeze)
{
    float w = measure.width;
    float xoff = measure.xoff;
    const float s = WorldPerPixel();
    squeeze = 1.0f;
    // s already holds the common scale of MaxWidthScale, so only a line that is still too wide is
    // squeezed. A line of 80 mm under a MaxWidth of 50 gets 0.625.
    if (MaxWidth > 0.0f && w * s > MaxWidth)
    {
        squeeze = MaxWidth / (w * s);
        w *= squeeze;
        // The glyphs are squeezed about the line's origin, so the ink's offset from it shrinks by
        // the same factor.
        xoff *= squeeze;
    }
    // Still in layout pixels. A centred line of width 400 with xoff -30 starts at -230, which puts
    // its ink from -200 to 200.
    float x = 0.0f;
    if (Ah == AlignMiddle)
        x = -w / 2.0f;
    else if (Ah == AlignRight)
        x = -w;
    return Point2((xoff + x) * MirrorX() * s, LineBaseY(lineIndex, measure.lineH) * MirrorY() * s);
}

void TextShape::BuildOutline()
{
    outline.reset();
    // Tested before SetupFont, so the font plays no part in this branch. It also skips the weld
    // and the vertex limit: the stored contours are used as they are.
    if (HasBackupPath && BackupPath)
    {
        // The stored outline stands in for a font that is not installed.
        outline.reset(static_cast<PathShape*>(BackupPath->Clone()));
        outline->layer = layer;
        outline->cutOrder = cutOrder;
        outline->powerScale = powerScale;
        return;
    }
    SetupFont();
    // Frames left from an earlier layout along a path must not outlive it, as the straight and
    // bent layouts below do not fill them.
    charFrames.clear();
    outline = std::make_unique<PathShape>();
    outline->layer = layer;

    // A bent line longer than two turns of its circle lies on itself lap
    // over lap; uniting such a pile costs about the square of its laps (a
    // long text would take hours), so it is left unwelded.
    bool piled = false;
    if (pathShape)
    {
        LayoutOnPath();
    }
    else
    {
        bendActive = false;
        bendHandleShown = true;
        // These are the bounds of the previous build; the handle is placed again from the new ones
        // at the end.
        if (!Bend && bounds.width > 0.0f)
        {
            BendPX = 0.45f * bounds.width;
            BendPY = 0.0f;
        }
        if (Bend && BendPY != 0.0f)
        {
            // Radius of the circle through the origin and the handle (BendPX, BendPY), with its
            // centre on the y axis. For the handle (30, 10) it is (900 + 100) / 20 = 50, and the
            // centre (0, 50) lies 50 from both points. A negative BendPY puts the centre on the
            // other side.
            const float r = (BendPX * BendPX + BendPY * BendPY) / (2.0f * BendPY);
            // Outside this range bendActive stays false and the text is laid out straight: a tiny
            // circle cannot carry it, and a huge one is flat in float precision.
            if (std::fabs(r) > 0.001f && std::fabs(r) < 10000000.0f)
            {
                bendActive = true;
                bendCentre = Point2(0.0f, r);
            }
        }
        const float s = WorldPerPixel();
        const Point2 scale(MirrorX() * s, MirrorY() * s);
        const QStringList lines = EvaluatedText().split(QLatin1Char('\n'));
        // Counted again from the evaluated text, because expanded variables may bring or remove
        // line breaks that SetText did not see.
        lineCount = qint32(lines.size());
        for (qint32 i = 0; i < lineCount; ++i)
        {
            // A bent line places its characters one by one, each upright on
            // its circle; a line the font engine lays out in one piece stops
            // where that engine stops.
            const bool perCharacter = bendActive && !BendDistort;
            const QString line = perCharacter ? lines[i] : WithinLineReach(lines[i], font, layoutSize);
            float squeeze = 1.0f;
            // Measured after the cut to the line's reach, so the alignment goes by the characters
            // really laid out.
            const LineMeasure measure = MeasureLine(line);
            const Point2 o = LineOrigin(measure, i, squeeze);
            // How far along its baseline circle a bent line runs.
            double along = 0.0;
            if (perCharacter)
            {
                along = LayoutBentCharacters(line, bendCentre, o, squeeze, measure);
            }
            else if (!font.IsShx())
            {
                QPainterPath glyphs;
                glyphs.addText(0.0, 0.0, font.font, line);
                // Applied after scale, so it works in millimetres: with H 10, a layout size of
                // 4096 and a squeeze of 0.5, a point 4096 pixels along lands 5 mm from o.x.
                const XForm m(squeeze, 0.0f, 0.0f, 1.0f, o.x, o.y);
                if (bendActive)
                {
                    along = glyphs.boundingRect().width() * double(s) * double(squeeze);
                    AppendBentPainterPath(glyphs, scale, m, o.y, bendCentre);
                }
                else
                {
                    AppendPainterPath(glyphs, scale, m);
                }
            }
            else
            {
                std::unique_ptr<PathShape> p(ShxTextPath(font.shx, line));
                // The y sign is the opposite of the one for Qt's glyphs. Baking puts size and
                // origin into the vertices, which is why the bent call below passes a unit scale
                // and the identity.
                p->SetTransform(XForm(squeeze * scale.x, 0.0f, 0.0f, -scale.y, o.x, o.y));
                p->BakeTransform(0);
                if (bendActive)
                    AppendBentPath(*p, Point2(1.0f, 1.0f), XForm::Identity, o.y, bendCentre);
                else
                    outline->Append(*p);
            }
            // Circumference of the baseline circle of this line. At a radius of 50 it is about 314
            // mm, so a line running more than about 628 mm counts as piled, and a single such line
            // leaves the whole text unwelded.
            const double turn = 2.0 * 3.14159265358979 * std::fabs(double(bendCentre.y) - double(o.y));
            if (bendActive && along > 2.0 * turn)
                piled = true;
        }
    }

    if (!piled)
        WeldOutline();
    // Comes after the weld, which changes the number of vertices, and also covers outlines that
    // were not welded.
    KeepVerticesWithin(*outline, MaxTextOutlineVertices());

    outline->cutOrder = cutOrder;
    outline->powerScale = powerScale;
    // Set only now: the contours were built in local coordinates, and WeldOutline uses the
    // outline's transform for its own shrinking.
    outline->transform = transform;
    outline->SetDirty(OutlineStale, false);
    outline->SetDirty(BoundsStale | ControlBoundsStale | ClosedStale | ClosedByPositionStale | InverseStale);
    // The flags set just before make this a fresh computation, which the handle placement below
    // relies on.
    bounds = outline->GetBounds();

    if (pathShape || bounds.width <= 0.0f)
    {
        bendHandleShown = false;
    }
    else
    {
        bendHandleShown = true;
        if (!Bend)
        {
            BendPX = 0.45f * bounds.width;
            BendPY = 0.0f;
        }
    }
}

void TextShape::WeldOutline()
{
    // Stroke fonts stay as open lines, which a union of areas would not preserve.
    if (!Weld || font.IsShx() || font.IsSingleLine() || InteractivePreview)
        return;
    // The area and the union flatten curves to a fixed tolerance in mm:
    // giant letters are measured and welded at a bounded height, and the
    // union is scaled back afterwards.
    const float letters = std::fabs(WorldPerPixel()) * layoutSize;
    // An infinite or NaN height would spoil the shrink factor and everything scaled by it, so the
    // outline stays unwelded.
    if (!std::isfinite(letters))
    {
        if (DebugLogEnabled)
            qDebug().noquote()
                << QStringLiteral("Text of height %1 mm not welded: out of range").arg(double(H));
        return;
    }
    // Letters of 40000 mm get 0.25; those up to WeldLetterBound keep 1 and skip all the scaling
    // steps.
    const float shrink = letters > WeldLetterBound ? WeldLetterBound / letters : 1.0f;
    const XForm measured = XForm::FromScale(shrink);
    // The area shrinks with the square of the factor, so it is divided by that square to compare
    // real mm²: at 0.25, by 0.0625. The negated test also leaves on NaN.
    if (!(std::fabs(double(outline->ComputeArea(&measured))) / (double(shrink) * double(shrink)) > 0.01))
        return;
    if (shrink < 1.0f)
    {
        if (DebugLogEnabled)
            qDebug().noquote() << QStringLiteral("Text of height %1 mm welded at %2 mm and scaled back")
                                      .arg(double(H), 0, 'g', 6)
                                      .arg(double(WeldLetterBound), 0, 'g', 6);
        outline->SetTransform(XForm::FromScale(shrink));
    }
    ShapeOffsetter offsetter;
    // With no distance the offset moves no edge, and only the uniting of overlapping contours
    // remains.
    offsetter.distance = 0.0f;
    offsetter.cornerStyle = 2;
    offsetter.inputs.append(outline.get());
    offsetter.Compute(false, true);
    std::unique_ptr<Shape> result(offsetter.result);
    // The result now belongs to the unique_ptr, so the offsetter must not keep hold of it.
    offsetter.result = nullptr;
    // Bounds compared at the size welded.
    const Rect2 before = outline->GetBounds();
    // Only after the bounds were taken at the shrunk size. If the union is refused below, this
    // outline is kept and has to be back at full size.
    if (shrink < 1.0f)
        outline->SetTransform(XForm::Identity);
    auto scaledBack = [shrink](std::unique_ptr<PathShape> path)
    {
        if (path && shrink < 1.0f)
        {
            path->SetTransform(XForm::FromScale(1.0f / shrink));
            // Baked into the vertices, because BuildOutline later overwrites the transform and an
            // unbaked scale would be lost.
            path->BakeTransform(0);
        }
        return path;
    };
    if (result)
    {
        // Both directions are tested: of a text 100 mm wide at the welded size, a union under 75
        // mm is refused and the unwelded outline stays.
        const Rect2 after = result->GetBounds();
        // A union that lost much of the text is not taken.
        if (after.width >= 0.75f * before.width && after.height >= 0.75f * before.height)
        {
            if (result->GetType() == ShapeType_Group)
            {
                auto* group = static_cast<GroupShape*>(result.get());
                std::unique_ptr<PathShape> merged;
                // The group goes with its last child: telling it of each
                // removal would touch every child left each time.
                while (Shape* child = group->FirstChild())
                {
                    // Detached before it is owned, so the group and the unique_ptr never both hold
                    // the child. Each turn removes one child, which is what ends the loop.
                    group->RemoveChild(child, false);
                    std::unique_ptr<Shape> owned(child);
                    if (!merged)
                    {
                        // The first child becomes the container for the rest. The cast is
                        // unchecked and relies on that child being a path.
                        merged.reset(static_cast<PathShape*>(owned.release()));
                        continue;
                    }
                    if (PathShape* path = owned->GetPath())
                        merged->Append(*path);
                }
                if (merged)
                    outline = scaledBack(std::move(merged));
            }
            else if (result->GetType() == ShapeType_Path)
            {
                outline = scaledBack(std::unique_ptr<PathShape>(static_cast<PathShape*>(result.release())));
            }
        }
    }
    // The outline may now be a path made by the offsetter, which needs the text's layer again;
    // BuildOutline sets the cut order and power scale afterwards.
    outline->layer = layer;
}

void TextShape::AppendPainterPath(const QPainterPath& glyphs, const Point2& scale, const XForm& m)
{
    // The builder's destructor marks the outline's bounds and closedness stale, so it has to go
    // out of scope before these are read.
    TextLayout::ContourBuilder out(*outline, font.IsSingleLine());
    TextLayout::WalkPainterPath(
        glyphs, [&](const Point2& p) { return m.Map(Point2(p.x * scale.x, p.y * scale.y)); }, out);
}
