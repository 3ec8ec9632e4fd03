#pragma once

// Drawings for the Illustrator and PDF import benchmarks: n paths of 60
// random vertices (100,000 paths make a PDF of about 50 MB once its content
// is compressed), and the same drawing as an Illustrator file whose body is
// compressed.

#include "CoreGui/document/Shape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/AITranslator.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <memory>

inline QByteArray BenchDrawing(long paths, bool illustrator)
{
    QRandomGenerator random(48);
    auto number = [&random] { return QByteArray::number(random.bounded(600000) / 1000.0, 'f', 3); };
    QByteArray content;
    content.reserve(paths * 60 * 19);
    static const char* colours[] = {"1 0 0", "0 1 0", "0 0 1", "0 0 0", "1 0 1"};
    for (long i = 0; i < paths; ++i)
    {
        if (i % 1000 == 0)
            content += QByteArray(colours[(i / 1000) % 5]) + (illustrator ? " XA\n" : " RG\n");
        content += number() + ' ' + number() + " m\n";
        for (int v = 0; v < 59; ++v)
            content += number() + ' ' + number() + (illustrator ? " L\n" : " l\n");
        content += "S\n";
    }
    const QByteArray compressed = qCompress(content, 6).mid(4);
    if (illustrator)
    {
        const QByteArray inner =
            "%!PS-Adobe-3.0\n%AI5_FileFormat 14.0\n%%BoundingBox: 0 0 612 792\n%%EndComments\n" + content +
            "%%EOF\n";
        return "%!PS-Adobe-3.0\n%AI5_FileFormat 14.0\n%%BoundingBox: 0 0 612 792\n%%EndComments\n"
               "%AI12_CompressedData" +
               qCompress(inner, 6).mid(4);
    }
    QByteArray out = "%PDF-1.4\n";
    out += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    out += "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n";
    out += "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>\nendobj\n";
    out += "4 0 obj\n<< /Filter /FlateDecode /Length " + QByteArray::number(compressed.size()) +
           " >>\nstream\n" + compressed + "\nendstream\nendobj\n";
    out += "trailer\n<< /Size 5 /Root 1 0 R >>\n%%EOF\n";
    return out;
}

// Imports the drawing once; the rate goes to standard error.
inline void BenchImport(const QByteArray& file, double& milliseconds)
{
    AITranslator reader;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<Shape> result(reader.Import(file.constData(), file.size()));
    milliseconds = timer.nsecsElapsed() / 1e6;
    if (!result)
        std::fprintf(stderr, "import failed\n");
}
