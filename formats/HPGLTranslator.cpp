/*
 * Turns plotter instructions into paths and dots within one group. HPGLTranslator::Import cuts the
 * text into instructions and gives each to an HpglReader, which passes it to Coordinates or Arc or
 * changes the layer. At most one path is open at a time: drawing extends it, and lifting or moving
 * the pen sends it through FinishPath. Pen position, pen state and layer carry over, so
 * instructions must arrive in file order. Finish must come last, as it gives the group away.
 */
#include "formats/HPGLTranslator.h"

#include "CoreGui/document/EllipseShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"

#include <QByteArray>
#include <QList>

#include <cctype>
#include <cmath>
#include <memory>

namespace
{
constexpr float DotRadius = 0.025f;
constexpr float CloseTolerance = 0.001f;
constexpr int PenCount = 24;

class HpglReader
{
public:
    // A plot that selects no pen draws on the current cut setting.
    HpglReader() : root(new GroupShape), layer(GetCurrentCutSetting(false))
    {
        const AppPrefs* prefs = GetAppPrefs();
        // Millimetres per plotter unit: 25.4 / 1016 = 0.025, or 0.0254 with Hpgl_1000 set.
        scale = 25.4f / (prefs && prefs->Hpgl_1000 ? 1000.0f : 1016.0f);
    }

    void Instruction(const QByteArray& text);
    GroupShape* Finish();

private:
    QList<float> Values(const QByteArray& text, qsizetype nameLength) const;
    void Coordinates(const QByteArray& text);
    void Arc(const QByteArray& text);
    void FinishPath(bool atEnd);
    void StartPath(const Point2& p);
    void AppendLineTo(const Point2& p);

    std::unique_ptr<GroupShape> root;
    CutSetting* layer = nullptr;
    std::unique_ptr<PathShape> path;
    bool penDown = false;
    // Last position in millimetres. It outlives the path, so drawing can resume from it after a
    // path was finished.
    Point2 pen;
    float scale = 0.025f;
};

QList<float> HpglReader::Values(const QByteArray& text, qsizetype nameLength) const
{
    const QByteArray rest = text.mid(nameLength);
    // A single comma makes commas the only separator. PA100,200 and PA100 200 both give 2.5 and 5
    // at 0.025 mm per unit.
    const QList<QByteArray> pieces = rest.split(rest.contains(',') ? ',' : ' ');
    QList<float> values;
    for (const QByteArray& piece : pieces)
    {
        const QByteArray trimmed = piece.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool ok = false;
        const float v = trimmed.toFloat(&ok);
        // An unreadable piece becomes 0 instead of vanishing, so the values after it keep their
        // places as x or y.
        values.append(ok && std::isfinite(v) ? v * scale : 0.0f);
    }
    return values;
}

void HpglReader::StartPath(const Point2& p)
{
    // Discards a path that is still open, so one worth keeping has to be finished first. The layer
    // is taken now; a later SP affects only paths begun after it.
    path = std::make_unique<PathShape>();
    path->layer = layer;
    path->verts.Append(PathVertex(p));
}

void HpglReader::AppendLineTo(const Point2& p)
{
    // A pen put down with no path open starts one at the pen.
    if (!path)
        StartPath(pen);
    path->verts.Append(PathVertex(p));
    const qint32 last = qint32(path->verts.Count() - 1);
    path->prims.Append(PathPrim(PrimType_Line, last - 1, last));
}

void HpglReader::FinishPath(bool atEnd)
{
    if (!path)
        return;
    // Taking the path out first means that none is open after any of the returns below.
    std::unique_ptr<PathShape> done = std::move(path);
    if (!atEnd)
    {
        if (done->VertexCount() < 2)
            return;
        if (done->VertexCount() == 2)
        {
            const PathVertex& a = done->Vertex(0);
            const PathVertex& b = done->Vertex(1);
            // PU100,100 then PD100,100 gives two equal vertices at 2.5, 2.5, which become a dot
            // there once the pen lifts. Handles are compared too, so that a curve back to its
            // start is not taken for a dot.
            if (a.Pos() == b.Pos() && a.OutHandle() == b.OutHandle() && a.InHandle() == b.InHandle() &&
                a.smooth == b.smooth)
            {
                auto* dot = new EllipseShape;
                dot->Rx = DotRadius;
                dot->Ry = DotRadius;
                dot->layer = done->layer;
                dot->SetTransform(XForm::FromTranslation(a.Pos()));
                root->AddChild(dot, false);
                return;
            }
        }
    }
    // A pen that never drew leaves nothing to add.
    if (done->PrimCount() == 0)
        return;
    done->CloseOpenEnds(CloseTolerance, false);
    root->AddChild(done.release(), false);
}

void HpglReader::Coordinates(const QByteArray& text)
{
    if (text == "PU")
    {
        // With the pen already up, an open path holds just its start vertex, which stays for the
        // next move to shift.
        if (penDown && path)
            FinishPath(false);
        penDown = false;
        return;
    }
    if (text == "PD")
    {
        // Draws nothing by itself, but makes the next PA draw instead of move.
        penDown = true;
        return;
    }
    // Skips a doubled name: in PDPA10,20 the numbers start after four letters, while the first
    // two, PD, decide that the pen draws.
    qsizetype nameLength = 2;
    while (nameLength < text.size() && std::isalpha(static_cast<unsigned char>(text.at(nameLength))))
        ++nameLength;
    const QList<float> values = Values(text, nameLength);
    const QByteArray kind = text.left(2);
    // A last value without a partner is dropped.
    for (qsizetype i = 0; i + 1 < values.size(); i += 2)
    {
        const Point2 p(values.at(i), values.at(i + 1));
        const bool up = kind == "PU" || (kind == "PA" && !penDown);
        if (up)
        {
            if (penDown)
            {
                FinishPath(false);
                StartPath(p);
            }
            else if (path && path->VertexCount() == 1)
            {
                // Moves in a row shift the waiting start vertex instead of beginning a path each.
                PathVertex moved(p);
                path->verts[0] = moved;
            }
            else if (!path)
            {
                StartPath(p);
            }
            else
            {
                FinishPath(false);
                StartPath(p);
            }
            penDown = false;
        }
        else
        {
            AppendLineTo(p);
            penDown = true;
        }
        pen = p;
    }
}

void HpglReader::Arc(const QByteArray& text)
{
    const QList<float> values = Values(text, 2);
    if (values.size() < 3)
        return;
    const Point2 c(values.at(0), values.at(1));
    // The third value is an angle, not a coordinate.
    const float sweep = (values.at(2) / scale) * 0.017453292f;
    // Radius and start angle follow from the pen. With the pen at 10,0, AA0,0,90 turns the scaled
    // 2.25 back into 90 degrees and ends at 0,10.
    const float r = std::hypot(pen.x - c.x, pen.y - c.y);
    const float a0 = std::atan2(pen.y - c.y, pen.x - c.x);
    const float a1 = a0 + sweep;
    const Point2 end(c.x + r * std::cos(a1), c.y + r * std::sin(a1));
    CurvePointList pieces;
    const int count = std::isfinite(sweep) ? AppendArcAsBeziers(c, r, a0, a1, pieces) : 0;
    if (!path)
        StartPath(pen);
    // Without curve pieces a straight line to the computed end keeps path and pen together.
    if (count == 0)
    {
        AppendLineTo(end);
        penDown = true;
        pen = end;
        return;
    }
    pieces.first() = pen;
    // Makes the last vertex exactly the position that pen takes below.
    pieces.last() = end;
    for (int i = 0; i < count; ++i)
    {
        const Point2* q = pieces.constData() + 4 * i;
        // Each piece has four points of its own. Its first handle belongs to the vertex already in
        // the path, so that vertex is updated before the piece's end is appended.
        const qint32 last = qint32(path->verts.Count() - 1);
        path->verts[last].SetOutHandle(q[1]);
        path->verts.Append(PathVertex(q[3], q[3], q[2]));
        path->prims.Append(PathPrim(PrimType_Bezier, last, last + 1));
    }
    penDown = true;
    pen = end;
}

void HpglReader::Instruction(const QByteArray& text)
{
    if (text.startsWith("SP"))
    {
        bool ok = false;
        const int pen = text.mid(2).trimmed().toInt(&ok, 10);
        // SP without a readable number selects 0; a number outside 0 to 23 keeps the present
        // layer.
        const int number = ok ? pen : 0;
        if (number >= 0 && number < PenCount)
            layer = GetCutSetting(number);
        return;
    }
    if (text.startsWith("PUPA") || text.startsWith("PDPA") || text.startsWith("PU") || text.startsWith("PD") ||
        text.startsWith("PA"))
    {
        Coordinates(text);
        return;
    }
    if (text.startsWith("AA"))
        Arc(text);
}

GroupShape* HpglReader::Finish()
{
    FinishPath(true);
    const AppPrefs* prefs = GetAppPrefs();
    XForm m;
    if (prefs && prefs->DeviceMirrorX)
        m.m11 = -1.0f;
    if (prefs && prefs->DeviceMirrorY)
        m.m22 = -1.0f;
    // Mirrors the group as a whole; the coordinates inside stay as plotted.
    root->SetTransform(m);
    if (root->CountShapesRecursive() == 0)
        return nullptr;
    root->InvalidateGeometry();
    // Ownership passes to the caller and root is null afterwards. On the empty return above, the
    // unique_ptr frees the group.
    return root.release();
}
} // namespace

Shape* HPGLTranslator::Import(const char* bytes, qsizetype size)
{
    QByteArray text(bytes, size);
    // Line ends separate instructions as well; the empty pieces this leaves are skipped below.
    text.replace('\n', ';');
    text.replace('\r', ';');
    HpglReader reader;
    for (const QByteArray& piece : text.split(';'))
    {
        const QByteArray instruction = piece.trimmed();
        if (!instruction.isEmpty())
            reader.Instruction(instruction);
    }
    return reader.Finish();
}
