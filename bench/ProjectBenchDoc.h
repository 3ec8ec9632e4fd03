#pragma once

// The document the project-file benchmarks save and load: n closed paths of
// 24 vertices, half of them copies of 50 outlines placed by their transforms
// (shared geometry in kwrk2 files), half of them each of its own size.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/settings/LayerTables.h"

#include <QBuffer>

#include <cmath>
#include <cstdio>

inline PathShape* BenchPolygon(float radius, CutSetting* layer)
{
    auto* path = new PathShape;
    path->layer = layer;
    const int sides = 24;
    for (int i = 0; i < sides; ++i)
    {
        const double a = 2 * M_PI * i / sides;
        path->verts.Append(PathVertex(Point2(float(radius * std::cos(a)), float(radius * std::sin(a)))));
    }
    for (int i = 0; i < sides; ++i)
        path->prims.Append(PathPrim(PrimType_Line, i, (i + 1) % sides));
    return path;
}

inline void FillBenchDocument(Project& doc, long n)
{
    InitLayerTables();
    doc.SetGeometrySharing(true);
    const int side = int(std::ceil(std::sqrt(double(n))));
    for (long i = 0; i < n; ++i)
    {
        const float radius = i % 2 == 0 ? 2.0f + float(i % 100) * 0.05f : 2.0f + float(i) * 1e-4f;
        PathShape* path = BenchPolygon(radius, GetCutSetting(int(i % 30)));
        path->SetTransform(XForm(1, 0, 0, 1, float(i % side) * 12.0f, float(i / side) * 12.0f));
        doc.AppendShape(path, true);
    }
}

inline QByteArray SaveBenchDocument(Project& doc)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!doc.Save(&buffer, 1, QString()))
        std::abort();
    return bytes;
}

// Throughput on stderr, beside the row on stdout.
inline void PrintThroughput(const char* name, qsizetype bytes, double ms)
{
    std::fprintf(stderr, "%s: %.2f MB in %.1f ms, %.1f MB/s\n", name, bytes / 1e6, ms,
                 bytes / 1e6 / (ms / 1e3));
}
