// Save in the program's window of n distinct imported paths: the generated
// SVG of bench_fileread (eight cubic pieces each, no two alike) imported as
// the user imports it, then saved as a kwrk2 project, as the user's Save
// runs it. Rows: the longest the window was held from the command until the
// file is complete and synced (a timer every 5 ms on the window thread), and
// the time until the file is synced; beside it, on one thread, the time the
// same numbers and markup take to be written with std::to_chars into a file
// and synced, the reference the save is measured against. The file is then
// compared byte for byte with what the document's own writer makes of it
// and read back whole.

#include "BenchBoxes.h"
#include "BenchSupport.h"
#include "ImportWindowBench.h"
#include "WindowHoldBench.h"
#include "WindowSaveBench.h"
#include "support/MainWindowFixture.h"
#include "support/ProjectFixtures.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "app/document/DocumentController.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace
{
std::unique_ptr<QTemporaryDir> dir;
std::unique_ptr<SandboxedWindow> window;

// The reference: every number of the document's paths (the transform, each
// vertex's position and handles) written with std::to_chars, shortest
// form, with markup of the file's shape around it, into a file in pieces
// of 2 MB, then synced. One thread. Its size in bytes, or -1 on failure.
qint64 WriteWithToChars(const Project& doc, const QString& path, double& ms, double& cpuMs)
{
    QElapsedTimer clock;
    const double cpuStart = BenchThreadCpuMs();
    clock.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return -1;
    std::string out;
    const size_t piece = size_t(2) << 20;
    out.reserve(piece + 65536);
    qint64 total = 0;
    bool ok = true;
    auto flush = [&]
    {
        const char* at = out.data();
        size_t left = out.size();
        while (left > 0 && ok)
        {
            const ssize_t written = ::write(fd, at, left);
            if (written <= 0)
                ok = false;
            else
            {
                at += written;
                left -= size_t(written);
            }
        }
        total += qint64(out.size());
        out.clear();
    };
    char number[32];
    auto put = [&](float value)
    {
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        out.append(number, size_t(end - number));
    };
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KerfwerksProject>";
    for (const Shape* shape = doc.FirstShape(); shape; shape = static_cast<const Shape*>(shape->next))
    {
        if (shape->GetType() != ShapeType_Path)
            continue;
        const auto* p = static_cast<const PathShape*>(shape);
        out += "\n    <Shape Type=\"Path\" CutIndex=\"3\">\n        <XForm>";
        const XForm& m = p->transform;
        for (float v : {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy})
        {
            put(v);
            out += ' ';
        }
        out += "</XForm>\n        <VertList>";
        for (const PathVertex& v : p->verts.list)
        {
            out += 'V';
            put(v.x);
            out += ' ';
            put(v.y);
            for (const auto& [marker, value] : {std::pair{"c0x", v.outX}, std::pair{"c0y", v.outY},
                                                std::pair{"c1x", v.inX}, std::pair{"c1y", v.inY}})
                if (value != 0.0f)
                {
                    out += marker;
                    put(value);
                }
        }
        out += "</VertList>\n        <PrimList>";
        for (const PathPrim& prim : p->prims.list)
        {
            out += prim.IsBezier() ? 'B' : 'L';
            out += std::to_string(prim.start);
            out += ' ';
            out += std::to_string(prim.end);
        }
        out += "</PrimList>\n    </Shape>";
        if (out.size() >= piece)
            flush();
    }
    out += "\n</KerfwerksProject>\n";
    flush();
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ms = clock.nsecsElapsed() / 1e6;
    cpuMs = BenchThreadCpuMs() - cpuStart;
    return ok ? total : -1;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchBoxes boxes;
    return BenchMain(
        argc, argv,
        {"bench_savedistinct",
         "Save in the window, kwrk2, n distinct imported paths, to the synced file",
         {10000, 100000, 1000000},
         [](long n)
         {
             dir = std::make_unique<QTemporaryDir>();
             const QString svg = dir->filePath(QStringLiteral("distinct.svg"));
             std::fprintf(stderr, "  SVG of %.1f MB\n", WriteBenchSvgFile(svg, n) / 1e6);
             window = MakeImportWindow();
             DocumentController& documents = window->window->documentController();
             if (!documents.ImportFile(svg, Point2(250.0f, 250.0f), true, false) || TopLevelCount() != n)
                 std::abort();
             QFile::remove(svg);
             Project* doc = GetCurrentProject();
             doc->filePath = dir->filePath(QStringLiteral("Distinct.kwrk2"));
             doc->modified = true;
             // What the import left for the window's next turns is not the save's.
             for (int i = 0; i < 20; ++i)
                 QCoreApplication::processEvents();
         },
         [](long n)
         {
             DocumentController& documents = window->window->documentController();
             Project* doc = GetCurrentProject();
             const QString path = doc->filePath;
             // The save works on the shared pool: its processor time is the
             // whole process's.
             const double saveCpuStart = BenchProcessCpuMs();
             const WindowHold hold = MeasureWindowSave(documents, doc);
             const double saveCpuMs = BenchProcessCpuMs() - saveCpuStart;
             PrintHoldRow("bench_savedistinct_hold", "Save, distinct paths", n, hold, BenchPeakKiB());
             const qint64 size = QFileInfo(path).size();

             double referenceMs = 0.0;
             double referenceCpuMs = 0.0;
             const qint64 referenceSize =
                 WriteWithToChars(*doc, dir->filePath(QStringLiteral("reference.xml")), referenceMs, referenceCpuMs);
             if (referenceSize < 0)
                 std::abort();
             QFile::remove(dir->filePath(QStringLiteral("reference.xml")));
             std::fprintf(stderr,
                          "  file of %.1f MB complete and synced at %.1f ms (%.1f ms of CPU, all threads); the same "
                          "numbers with std::to_chars on one thread: %.1f MB in %.1f ms (%.1f ms of CPU), synced: "
                          "x%.2f\n",
                          size / 1e6, hold.watchedMs, saveCpuMs, referenceSize / 1e6, referenceMs, referenceCpuMs,
                          hold.watchedMs / referenceMs);
             const QByteArray load = LoadText(hold.load);
             std::printf("bench_savedistinct_synced\tSave, the file complete and synced (%s)\t%ld\t%.2f\t%ld\n",
                         load.constData(), n, hold.watchedMs, BenchPeakKiB());
             std::printf("bench_savedistinct_tochars\tthe same numbers with std::to_chars, one thread, "
                         "synced (%s)\t%ld\t%.2f\t%ld\n",
                         load.constData(), n, referenceMs, BenchPeakKiB());
             std::fflush(stdout);

             // The document's own writer after the thumbnail drawn at once,
             // as a save on the window thread wrote it.
             QFile file(path);
             if (!file.open(QIODevice::ReadOnly))
                 std::abort();
             const QByteArray written = file.readAll();
             file.close();
             const DeviceRecord* device = GetCurrentDevice();
             doc->thumbnail.clear();
             RenderProjectThumbnail(*doc);
             const bool same = written == SaveToBytes(*doc, 1, device ? device->displayName : QString());
             std::fprintf(stderr, "  file %s the writer's bytes\n",
                          same ? "byte-identical to" : "DIFFERENT FROM");
             if (!same)
                 std::abort();

             // Read back whole: every path, with its vertices and segments.
             Project back;
             if (!LoadFromBytes(back, written) || !back.loadMessages.isEmpty())
                 std::abort();
             const Shape* a = doc->FirstShape();
             const Shape* b = back.FirstShape();
             long paths = 0;
             for (; a && b; a = static_cast<const Shape*>(a->next), b = static_cast<const Shape*>(b->next))
             {
                 if (a->GetType() != ShapeType_Path || b->GetType() != ShapeType_Path)
                     std::abort();
                 const auto* pa = static_cast<const PathShape*>(a);
                 const auto* pb = static_cast<const PathShape*>(b);
                 if (pa->VertexCount() != pb->VertexCount() || pa->PrimCount() != pb->PrimCount())
                     std::abort();
                 // The values to the digits the file's text keeps.
                 const auto near = [](float x, float y) { return std::abs(x - y) <= 1e-5f * (1.0f + std::abs(x)); };
                 const XForm& ma = pa->transform;
                 const XForm& mb = pb->transform;
                 if (!near(ma.dx, mb.dx) || !near(ma.dy, mb.dy) || !near(ma.m11, mb.m11) || !near(ma.m22, mb.m22))
                     std::abort();
                 for (qsizetype k = 0; k < pa->VertexCount(); ++k)
                 {
                     const PathVertex& va = pa->verts.At(k);
                     const PathVertex& vb = pb->verts.At(k);
                     if (!near(va.x, vb.x) || !near(va.y, vb.y) || !near(va.outX, vb.outX) || !near(va.inY, vb.inY))
                         std::abort();
                 }
                 for (qsizetype k = 0; k < pa->PrimCount(); ++k)
                     if (pa->Prim(k).type != pb->Prim(k).type || pa->Prim(k).start != pb->Prim(k).start ||
                         pa->Prim(k).end != pb->Prim(k).end)
                         std::abort();
                 ++paths;
             }
             if (a || b || paths != n)
                 std::abort();
             std::fprintf(stderr, "  read back: %ld paths, their vertices and segments as the document holds them\n", paths);
             window.reset();
             dir.reset();
         }});
}
