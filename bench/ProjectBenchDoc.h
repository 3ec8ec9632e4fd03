#pragma once

// The document the project-file benchmarks save and load: n closed paths of
// 24 vertices, half of them copies of 50 outlines placed by their transforms
// (shared geometry in kwrk2 files), half of them each of its own size. Also
// the hostile files kept for the loader (groups nested deep, many arrays),
// each beside a plain file of the same size.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/settings/LayerTables.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    if (!ProjectFileIO(doc).Save(&buffer, 1, QString()))
        std::abort();
    return bytes;
}

// Throughput on stderr, beside the row on stdout.
inline void PrintThroughput(const char* name, qsizetype bytes, double ms)
{
    std::fprintf(stderr, "%s: %.2f MB in %.1f ms, %.1f MB/s\n", name, bytes / 1e6, ms,
                 bytes / 1e6 / (ms / 1e3));
}

// --- hostile files, written as a file maker might, without indentation ---

inline QByteArray HostileProject(const QByteArray& shapes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KerfwerksProject AppVersion=\"2.0.03\" "
           "FormatVersion=\"0\">" +
           shapes + "<Notes ShowOnLoad=\"0\" Notes=\"\"/></KerfwerksProject>\n";
}

inline QByteArray PlainRect(long i)
{
    return "<Shape Type=\"Rect\" CutIndex=\"" + QByteArray::number(i % 30) +
           "\" W=\"4\" H=\"2\" Cr=\"0\"><XForm>1 0 0 1 " + QByteArray::number(i % 100) + " " +
           QByteArray::number(i / 100) + "</XForm></Shape>";
}

// Groups nested `depth` deep, each moving its contents and holding a
// rectangle besides the next group (the reader keeps 256 levels and passes
// over the rest).
inline QByteArray NestedGroupsFile(long depth)
{
    QByteArray shapes;
    for (long i = 0; i < depth; ++i)
        shapes +=
            "<Shape Type=\"Group\" CutIndex=\"0\"><XForm>1 0 0 1 0.5 0.25</XForm><Children>" + PlainRect(i);
    for (long i = 0; i < depth; ++i)
        shapes += "</Children></Shape>";
    return HostileProject(shapes);
}

// `count` virtual arrays of 3 x 2 copies, each of one rectangle of its own.
inline QByteArray ManyArraysFile(long count)
{
    QByteArray shapes;
    for (long i = 0; i < count; ++i)
    {
        const QByteArray id = QByteArray::number(i);
        shapes += "<Shape Type=\"Rect\" CutIndex=\"1\" VArrayID=\"" + id +
                  "\" W=\"4\" H=\"2\" Cr=\"0\"><XForm>1 0 0 1 " + QByteArray::number(i * 30) +
                  " 0</XForm></Shape><Shape Type=\"VirtualArray\" VArrayID=\"" + id +
                  "\" numCols=\"3\" numRows=\"2\"><XForm>1 0 0 1 0 0</XForm></Shape>";
    }
    return HostileProject(shapes);
}

// Side by side rectangles filling at least `bytes`.
inline QByteArray PlainFileOfSize(qsizetype bytes)
{
    QByteArray shapes;
    for (long i = 0; shapes.size() + 120 < bytes; ++i)
        shapes += PlainRect(i);
    return HostileProject(shapes);
}

// Opens the file as the current document, takes the boxes a first drawing
// takes, and closes it again: milliseconds.
inline double OpenAndCloseMs(const QByteArray& file)
{
    QElapsedTimer timer;
    timer.start();
    {
        Project doc;
        SetCurrentProject(&doc);
        QBuffer buffer;
        buffer.setData(file);
        buffer.open(QIODevice::ReadOnly);
        if (!ProjectFileIO(doc).Load(&buffer) || doc.CountShapes() == 0)
            std::abort();
        for (Shape* shape : MinListRange<Shape>(doc.shapes))
            shape->GetBounds();
        SetCurrentProject(nullptr);
    }
    return timer.nsecsElapsed() / 1e6;
}

// The plain file of the same size, opened and closed, on stderr: the hostile
// one is to take at most ten times as long.
inline void PrintPlainComparison(const char* name, const QByteArray& hostile)
{
    InitLayerTables();
    const QByteArray plain = PlainFileOfSize(hostile.size());
    OpenAndCloseMs(plain); // warm up
    const double plainMs = OpenAndCloseMs(plain);
    const double hostileMs = OpenAndCloseMs(hostile);
    std::fprintf(stderr, "%s: %.1f KB; plain file of %.1f KB %.2f ms, this one %.2f ms: x%.2f\n", name,
                 hostile.size() / 1e3, plain.size() / 1e3, plainMs, hostileMs, hostileMs / plainMs);
}
