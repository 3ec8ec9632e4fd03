#pragma once

// The set-up the window benchmarks of big imports share: the generated SVG
// written to a file, and a window that imports it in place, ungrouped and
// selected, as a user's big import arrives.

#include "SvgBenchSupport.h"
#include "support/MainWindowFixture.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <memory>

// Writes the generated SVG of n paths to `path`; its size in bytes.
inline qint64 WriteBenchSvgFile(const QString& path, long n)
{
    const QByteArray svg = GenerateBenchSvg(n, 8);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
        std::abort();
    return svg.size();
}

inline std::unique_ptr<SandboxedWindow> MakeImportWindow()
{
    auto window = std::make_unique<SandboxedWindow>();
    AppPrefs* prefs = GetAppPrefs();
    prefs->GroupImportedShapes = false;
    prefs->SelectImportedShapes = true;
    prefs->CenterImportedShapes = false;
    // What the window leaves for its first turn of events is not the benchmark's.
    QCoreApplication::processEvents();
    return window;
}

inline qint32 TopLevelCount()
{
    qint32 count = 0;
    for (Shape* s = GetCurrentProject()->FirstShape(); s; s = static_cast<Shape*>(s->next))
        ++count;
    return count;
}
