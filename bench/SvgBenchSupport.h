#pragma once

// Shared part of the SVG import benchmarks: the import under test and
// rsvg-convert on the same file, timed in the same run.

#include "CoreGui/document/Shape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/svg/SVGTranslator.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

// The program's settings and layer tables, as the import meets them.
struct SvgBenchEnvironment
{
    AppPrefs prefs;
    SvgBenchEnvironment()
    {
        SetAppPrefs(&prefs);
        InitLayerTables();
    }
};

// n filled and stroked paths of `pieces` cubic pieces each in 10 colours,
// the same file for the same arguments.
inline QByteArray GenerateBenchSvg(long n, int pieces)
{
    QRandomGenerator random(19);
    QByteArray out = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                     "height=\"500mm\" viewBox=\"0 0 500 500\">\n";
    auto coordinate = [&random] { return QByteArray::number(random.bounded(50000) / 100.0, 'f', 2); };
    for (long i = 0; i < n; ++i)
    {
        out += "<path fill=\"#" +
               QByteArray::number(0x102030 * (i % 10 + 1) & 0xffffff, 16).rightJustified(6, '0') +
               "\" stroke=\"#000\" d=\"M" + coordinate() + ' ' + coordinate();
        for (int k = 0; k < pieces; ++k)
            out += " C" + coordinate() + ' ' + coordinate() + ' ' + coordinate() + ' ' + coordinate() + ' ' +
                   coordinate() + ' ' + coordinate();
        out += "Z\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

// Milliseconds rsvg-convert takes to render the file to a PNG at 96 dpi;
// negative when it is missing or fails.
inline double RsvgMilliseconds(const QString& svgPath)
{
    // For profiling the import alone.
    if (qEnvironmentVariableIsSet("KW_BENCH_NO_RSVG"))
        return -1.0;
    QTemporaryDir dir;
    QProcess rsvg;
    QElapsedTimer timer;
    timer.start();
    rsvg.start(QStringLiteral("rsvg-convert"), {QStringLiteral("-f"), QStringLiteral("png"),
                                                QStringLiteral("-o"), dir.filePath("out.png"), svgPath});
    if (!rsvg.waitForFinished(600000) || rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0)
        return -1.0;
    return timer.nsecsElapsed() / 1e6;
}

// Imports the bytes `count` times; aborts when an import gives nothing.
// Prints the import time per file next to rsvg-convert's.
inline void ImportAndCompare(const QByteArray& bytes, long count, double rsvgMs)
{
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < count; ++i)
    {
        SVGTranslator reader;
        reader.quiet = true;
        std::unique_ptr<Shape> root(reader.Import(bytes.constData(), bytes.size()));
        if (!root)
            std::abort();
    }
    const double ms = timer.nsecsElapsed() / 1e6 / double(count);
    std::fprintf(stderr, "  import %.1f ms per file (%.1f MB), rsvg-convert %.1f ms: ratio %.2f\n", ms,
                 bytes.size() / 1e6, rsvgMs, rsvgMs > 0.0 ? ms / rsvgMs : 0.0);
}
