// Records of 3-D models: the model transform and the mesh as compact texts
// ("V" x y z per vertex, "T"/"P" indices "N" normal per face).

#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/projectfile/ShapeRecords.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace ProjectXml;

namespace
{
// The file holds the transform as three rows of four: the linear part by
// columns and the translation last; XForm3D keeps it transposed with the
// translation as a fourth row.
void ToFileOrder(const XForm3D& xf, float out[12])
{
    // For r = 0 and c = 1, out[1] comes from m[3]. The translation m[9], m[10], m[11] lands in
    // out[3], out[7] and out[11].
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out[r * 4 + c] = xf.m[c * 3 + r];
        out[r * 4 + 3] = xf.m[9 + r];
    }
}

// Exact inverse of ToFileOrder; the two index formulas must change together. All twelve elements
// of m get set.
XForm3D FromFileOrder(const float in[12])
{
    XForm3D xf;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            xf.m[c * 3 + r] = in[r * 4 + c];
        xf.m[9 + r] = in[r * 4 + 3];
    }
    return xf;
}

// Writes no space after the last number, since the letter of the next item ends it.
void AppendPoint(QString& text, const Point3& p)
{
    text += Float8(p.x);
    text += QLatin1Char(' ');
    text += Float8(p.y);
    text += QLatin1Char(' ');
    text += Float8(p.z);
}

// Meshes in files come from outside: a count beyond this ends the list.
constexpr qsizetype MaxMeshItems = 4000000;

// Writes a model as two attributes and three child elements. When reading, each child is handled
// on its own, so their order does not matter, and the check of faces against vertices waits for
// Finish.
class ModelRecordKind : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new ModelShape; }

    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        auto& m = static_cast<ModelShape&>(shape);
        ctx.xml.writeAttribute(QStringLiteral("AsWireframe"), Flag(m.AsWireframe));
        ctx.xml.writeAttribute(QStringLiteral("Ppmm"), Float6(m.Ppmm));
    }

    // Read back so that a model keeps its look through a save and a reopen.
    void ReadAttributes(ShapeReadContext&, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        auto& m = static_cast<ModelShape&>(shape);
        // The model keeps its present value when the attribute cannot be read.
        if (qint32 wireframe = 0; ReadIntAttr(attrs, "AsWireframe", wireframe))
            m.AsWireframe = wireframe != 0;
        ReadFloatAttr(attrs, "Ppmm", m.Ppmm);
    }

    void WriteContent(ShapeWriteContext& ctx, Shape& shape) const override
    {
        auto& m = static_cast<ModelShape&>(shape);
        float numbers[12];
        ToFileOrder(m.GetModelTransform(), numbers);
        QStringList parts;
        for (float v : numbers)
            parts << Float6(v);
        ctx.xml.writeTextElement(QStringLiteral("XForm3d"), parts.join(QLatin1Char(' ')));

        QString verts;
        for (const Point3& p : std::as_const(m.Vertices))
        {
            verts += QLatin1Char('V');
            AppendPoint(verts, p);
        }
        ctx.xml.writeTextElement(QStringLiteral("Vert3List"), verts);

        QString faces;
        for (const ModelFace& f : std::as_const(m.Faces))
        {
            // Only exactly three indices give a T. A triangle of vertices 0, 1 and 2 becomes "T0 1
            // 2N" followed by its normal.
            faces += QLatin1Char(f.indices.size() == 3 ? 'T' : 'P');
            for (qsizetype i = 0; i < f.indices.size(); ++i)
            {
                if (i > 0)
                    faces += QLatin1Char(' ');
                faces += QString::number(f.indices.at(i));
            }
            faces += QLatin1Char('N');
            AppendPoint(faces, f.normal);
        }
        ctx.xml.writeTextElement(QStringLiteral("FaceList"), faces);
    }

    bool ReadChild(ShapeReadContext& ctx, Shape& shape, QStringView name) const override
    {
        auto& m = static_cast<ModelShape&>(shape);
        if (name == u"XForm3d")
        {
            float numbers[12];
            // Starting from the identity lets a text with fewer than twelve numbers keep identity
            // values for the rest; numbers after the twelfth are ignored.
            ToFileOrder(XForm3D::Identity, numbers);
            const QStringList parts = ElementText(ctx.xml).split(QLatin1Char(' '));
            for (qsizetype i = 0; i < parts.size() && i < 12; ++i)
                numbers[i] = ParseFloat(parts.at(i));
            m.SetModelTransform(FromFileOrder(numbers));
            return true;
        }
        if (name == u"Vert3List")
        {
            ReadModelVertices(ctx.xml, &m);
            return true;
        }
        if (name == u"FaceList")
        {
            ReadModelFaces(ctx.xml, &m);
            return true;
        }
        return false;
    }

    bool Finish(ShapeReadContext&, Shape& shape) const override
    {
        // Faces naming vertices the file does not hold cannot be drawn.
        auto& m = static_cast<ModelShape&>(shape);
        // The cap keeps the count within qint32. With 3 vertices the valid indices are 0 to 2, so
        // a face 0 1 3 is removed.
        const qint32 count = qint32(qMin<qsizetype>(m.Vertices.size(), MaxMeshItems));
        m.Faces.removeIf(
            [count](const ModelFace& f)
            { return std::any_of(f.indices.cbegin(), f.indices.cend(), [count](qint32 i) { return i < 0 || i >= count; }); });
        return true;
    }
};

// The set is a zero-terminated string, so a zero character never matches.
bool IsAnyOf(char c, const char* set)
{
    for (; *set; ++set)
        if (c == *set)
            return true;
    return false;
}

// A number of a face normal: like the vertex numbers, but it also ends at the
// letter that starts the next face, so a quad after a triangle is not eaten.
bool ReadNormalToken(const QByteArray& text, qsizetype& pos, float& out)
{
    // One leading space is skipped, the separator left over from the previous number.
    qsizetype start = pos;
    if (start < text.size() && text.at(start) == ' ')
        ++start;
    qsizetype end = start;
    while (end < text.size() && text.at(end) != ' ' && !IsAnyOf(text.at(end), "STVcP"))
        ++end;
    // On failure pos stays where it was, and the caller drops the face.
    if (end - start > MaxTokenLength)
        return false;
    const double value = ParseDecimal(text.constData() + start, text.constData() + end);
    // Checked as a double first, because converting a value outside the float range is undefined.
    // NaN fails the comparison as well, so both it and a value such as 1e39 become 0.
    out = std::fabs(value) <= double(std::numeric_limits<float>::max()) ? float(value) : 0.0f;
    pos = end;
    return true;
}
} // namespace

void ReadModelVertices(QXmlStreamReader& xml, ModelShape* model)
{
    // Text before a V is skipped character by character. Vertices are appended to those the model
    // already has, and the first one that cannot be read ends the list while the earlier ones
    // stay.
    const QByteArray text = ElementText(xml).toUtf8();
    qsizetype pos = 0;
    while (pos < text.size() && model->Vertices.size() < MaxMeshItems)
    {
        if (text.at(pos) != 'V')
        {
            ++pos;
            continue;
        }
        ++pos;
        float v[3] = {0, 0, 0};
        bool ok = true;
        // After one failure the short circuit leaves the remaining numbers unread.
        for (float& value : v)
            ok = ok && ReadFloatToken(text, pos, value);
        if (!ok)
            break;
        model->Vertices.append(Point3(v[0], v[1], v[2]));
    }
    // The cached boxes, centre and combined transform depend on the vertices, so they are marked
    // stale even when the list ended early.
    model->vertexBoxStale = model->centreStale = model->combinedStale = model->projectedBoxStale = true;
}

void ReadModelFaces(QXmlStreamReader& xml, ModelShape* model)
{
    // In "T0 1 2N0 0 1P" the T opens a face, three indices follow, N starts the normal, and the P
    // both ends its last number and opens the next face.
    const QByteArray text = ElementText(xml).toUtf8();
    qsizetype pos = 0;
    while (pos < text.size() && model->Faces.size() < MaxMeshItems)
    {
        const char c = text.at(pos);
        if (c != 'P' && c != 'T')
        {
            ++pos;
            continue;
        }
        ++pos;
        ModelFace face;
        // Becomes true only once N and three readable normal numbers have been seen; a face that
        // stays open is not added.
        bool closed = false;
        while (pos < text.size())
        {
            if (text.at(pos) == 'N')
            {
                ++pos;
                float n[3] = {0, 0, 0};
                bool ok = true;
                for (float& value : n)
                    ok = ok && ReadNormalToken(text, pos, value);
                closed = ok;
                face.normal = Point3(n[0], n[1], n[2]);
                break;
            }
            // A new face letter before any N abandons the current face. Since pos still points at
            // that letter, the outer loop opens the next face with it.
            if (text.at(pos) == 'P' || text.at(pos) == 'T' || face.indices.size() >= MaxMeshItems)
                break;
            const qsizetype before = pos;
            qint32 index = 0;
            if (!ReadIntToken(text, pos, index))
                break;
            if (pos == before)
            {
                // A delimiter letter other than N: passed over.
                if (IsAnyOf(text.at(pos), "BLV"))
                    ++pos;
                continue;
            }
            face.indices.append(index);
        }
        if (closed)
            model->Faces.append(face);
    }
}

const ShapeRecordKind& ModelRecord()
{
    // One object serves every model, as it has no fields of its own and what is read goes straight
    // into the shape.
    static const ModelRecordKind record;
    return record;
}
