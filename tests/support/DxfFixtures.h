#pragma once

// Helpers of the DXF tests: hand-written group-code files, drawings made by
// python3-ezdxf (an independent DXF library) and walks over the result.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "formats/dxf/DXFTranslator.h"
#include "support/Python.h"
#include "support/SvgFixtures.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QtTest>

#include <memory>

// Group-code pairs as file text, one line each, LF endings.
inline QByteArray DxfPairs(const QList<QPair<int, QByteArray>>& pairs)
{
    QByteArray out;
    for (const auto& p : pairs)
        out += QByteArray::number(p.first) + '\n' + p.second + '\n';
    return out;
}

// An ENTITIES section around entity pairs, then EOF.
inline QByteArray DxfEntities(const QByteArray& entities, const QByteArray& before = QByteArray())
{
    return before + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

inline QByteArray DxfSection(const QByteArray& name, const QByteArray& body)
{
    return "0\nSECTION\n2\n" + name + '\n' + body + "0\nENDSEC\n";
}

inline QByteArray DxfLine(double x1, double y1, double x2, double y2, const QByteArray& extra = QByteArray())
{
    return "0\nLINE\n" + extra + "10\n" + QByteArray::number(x1) + "\n20\n" + QByteArray::number(y1) + "\n11\n" +
           QByteArray::number(x2) + "\n21\n" + QByteArray::number(y2) + '\n';
}

// Reads a drawing with the given translator (which keeps its debug lines).
inline std::unique_ptr<Shape> ImportDxf(DXFTranslator& reader, const QByteArray& dxf)
{
    reader.keepLog = true;
    return std::unique_ptr<Shape>(reader.Import(dxf.constData(), dxf.size()));
}

inline std::unique_ptr<Shape> ImportDxf(const QByteArray& dxf)
{
    DXFTranslator reader;
    return ImportDxf(reader, dxf);
}

// A drawing written by ezdxf: `body` is Python run with `doc` and `msp` set
// up (version R2010, millimetres); the file text comes back.
inline QByteArray EzdxfDrawing(const QString& body, const QString& version = QStringLiteral("R2010"))
{
    const QString script = QStringLiteral("import sys, io, math, ezdxf\n"
                                          "doc = ezdxf.new('%1')\n"
                                          "doc.header['$INSUNITS'] = 4\n"
                                          "msp = doc.modelspace()\n")
                               .arg(version) +
                           body +
                           QStringLiteral("\nstream = io.StringIO()\ndoc.write(stream)\n"
                                          "sys.stdout.write(stream.getvalue())\n");
    QByteArray out;
    QString error;
    if (!RunPython(script, QByteArray(), out, error))
        qFatal("ezdxf fixture failed: %s", qPrintable(error));
    return out;
}

// World position of a path vertex.
inline Point2 WorldVertex(const PathShape* path, qsizetype i)
{
    return path->GetWorldTransform().Map(path->Vertex(i).Pos());
}

// The world point of a path at parameter t of primitive i.
inline Point2 WorldPrimPoint(const PathShape* path, qsizetype i, float t)
{
    Point2 pts[4];
    const XForm w = path->GetWorldTransform();
    if (path->GetPrimBezier(i, pts))
        return w.Map(BezierPoint(pts[0], pts[1], pts[2], pts[3], t));
    const PathPrim& p = path->Prim(i);
    return w.Map(Point2::Lerp(path->Vertex(p.start).Pos(), path->Vertex(p.end).Pos(), t));
}

// Distance of a world point from a path's outline (curves in 256 chords).
inline float DistanceToOutline(const PathShape* path, const Point2& p)
{
    float best = 1e30f;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const int steps = path->Prim(i).IsBezier() ? 256 : 1;
        Point2 a = WorldPrimPoint(path, i, 0.0f);
        for (int k = 1; k <= steps; ++k)
        {
            const Point2 b = WorldPrimPoint(path, i, float(k) / float(steps));
            best = std::min(best, a == b ? (p - a).Length() : DistanceToSegment(p, a, b));
            a = b;
        }
    }
    return best;
}

// The colour a shape was filed under; invalid when it is not filed.
inline QColor FiledRgb(const Translator& reader, const Shape* shape)
{
    return QColor(FiledColour(reader, shape));
}
