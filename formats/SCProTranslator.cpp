#include "formats/SCProTranslator.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"

#include <QXmlStreamReader>

#include <cmath>
#include <memory>

namespace
{
// "x;y", or (0, 0) when absent or not exactly two parts.
Point2 PointAttr(const QXmlStreamAttributes& attrs, const char* name)
{
    const QList<QStringView> parts = attrs.value(QLatin1String(name)).split(u';');
    if (parts.size() != 2)
        return Point2(0, 0);
    const float x = parts.at(0).toFloat();
    const float y = parts.at(1).toFloat();
    return Point2(std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f);
}

void ReadNode(const QXmlStreamAttributes& attrs, PathShape& path)
{
    bool ok = false;
    qint32 status = attrs.value(QStringLiteral("status")).toInt(&ok, 10);
    if (!ok)
        status = 0;
    const Point2 point = PointAttr(attrs, "point");
    const Point2 bez1 = PointAttr(attrs, "bez1");
    const Point2 bez2 = PointAttr(attrs, "bez2");
    const qsizetype previous = path.VertexCount() - 1;
    if (status & 0x4000)
    {
        path.verts.Append(PathVertex(point, Point2(0, 0), Point2(0, 0)));
    }
    else
    {
        if (previous >= 0)
            path.verts[previous].SetOutHandle(bez1);
        path.verts.Append(PathVertex(point, Point2(0, 0), bez2));
    }
    if (previous < 0)
        return;
    const PathVertex& a = path.Vertex(previous);
    const PathVertex& b = path.Vertex(previous + 1);
    const bool line = a.OutHandle() == a.Pos() && b.InHandle() == b.Pos();
    path.prims.Append(PathPrim(line ? PrimType_Line : PrimType_Bezier, qint32(previous), qint32(previous + 1)));
}

void ReadPath(QXmlStreamReader& xml, GroupShape& root)
{
    auto path = std::make_unique<PathShape>();
    path->layer = GetCutSetting(0);
    while (xml.readNextStartElement())
    {
        if (xml.name() != u"Nodes")
        {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement())
        {
            if (xml.name() == u"Node")
                ReadNode(xml.attributes(), *path);
            xml.skipCurrentElement();
        }
    }
    if (path->PrimCount() == 0)
        return;
    const qsizetype last = path->VertexCount() - 1;
    if (last > 0 && path->Vertex(last).Pos() == path->Vertex(0).Pos())
    {
        // The repeated first point closes the contour onto the first vertex.
        path->verts[0].SetInHandle(path->Vertex(last).InHandle());
        path->prims[path->PrimCount() - 1].end = 0;
        path->verts.list.removeLast();
    }
    root.AddChild(path.release(), false);
}
} // namespace

Shape* SCProTranslator::Import(const char* bytes, qsizetype size)
{
    version = 0.0f;
    scaleX = 1.0f;
    scaleY = 1.0f;
    // Where the scale of each axis was last set.
    qint64 scaleLineX = 0;
    qint64 scaleLineY = 0;
    auto root = std::make_unique<GroupShape>();
    QXmlStreamReader xml(QByteArray::fromRawData(bytes, size));
    if (xml.readNextStartElement() && xml.name() == u"SignCut")
    {
        if (const QStringView v = xml.attributes().value(QStringLiteral("Version")); !v.isEmpty())
            version = v.toFloat();
        while (xml.readNextStartElement())
        {
            if (xml.name() != u"Image")
            {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement())
            {
                if (xml.name() == u"Scale")
                {
                    const QXmlStreamAttributes attrs = xml.attributes();
                    const bool hasX = attrs.hasAttribute(QStringLiteral("x"));
                    const bool hasY = attrs.hasAttribute(QStringLiteral("y"));
                    const float x = attrs.value(QStringLiteral("x")).toFloat();
                    const float y = attrs.value(QStringLiteral("y")).toFloat();
                    if (hasX)
                    {
                        scaleX = x;
                        scaleLineX = xml.lineNumber();
                    }
                    if (hasY)
                    {
                        scaleY = y;
                        scaleLineY = xml.lineNumber();
                    }
                    xml.skipCurrentElement();
                }
                else if (xml.name() == u"Paths")
                {
                    while (xml.readNextStartElement())
                    {
                        if (xml.name() == u"Path")
                            ReadPath(xml, *root);
                        else
                            xml.skipCurrentElement();
                    }
                }
                else
                {
                    xml.skipCurrentElement();
                }
            }
        }
    }
    // Not a SignCut document, or nothing usable in it.
    if (root->ChildCount() == 0)
        return nullptr;
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY))
    {
        // A scale no float holds sizes no path; unscaled they would come in
        // at a size the file does not give.
        NoteNumbersTooLarge(std::isfinite(scaleX) ? scaleLineY : scaleLineX);
        return nullptr;
    }
    const Point2 scale = AppPrefs::ApplyAxisMirror(Point2(scaleX, scaleY));
    XForm m = root->transform;
    m.Scale(scale.x, scale.y);
    root->SetTransform(m);
    root->InvalidateGeometry();
    DropUnheldShapes(root.get());
    if (root->ChildCount() == 0)
        return nullptr;
    return root.release();
}
