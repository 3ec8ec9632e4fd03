// Save of a kwrk2 project of n shared-geometry paths in the program's
// window, as the user's Save runs it. The row is the longest the window was
// held from the command until the file is complete and synced (a timer
// every 5 ms on the window thread), with the machine's load; stderr tells
// when the file was complete. The file is then compared byte for byte with
// what the document's own writer makes of it, as a save always wrote it.

#include "BenchBoxes.h"
#include "BenchSupport.h"
#include "ProjectBenchDoc.h"
#include "WindowHoldBench.h"
#include "WindowSaveBench.h"
#include "support/MainWindowFixture.h"
#include "support/ProjectFixtures.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "app/document/DocumentController.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace
{
std::unique_ptr<QTemporaryDir> dir;
std::unique_ptr<SandboxedWindow> window;
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BenchBoxes boxes;
    return BenchMain(
        argc, argv,
        {"bench_windowsave",
         "Save in the window, kwrk2, n shared paths, to the synced file",
         {10000, 100000, 1000000},
         [](long n)
         {
             dir = std::make_unique<QTemporaryDir>();
             window = std::make_unique<SandboxedWindow>();
             QCoreApplication::processEvents();
             auto* doc = new Project;
             FillBenchDocument(*doc, n);
             doc->ShareAllGeometry();
             // As the window holds a document it has drawn: its bounds known.
             for (Shape* shape : MinListRange<Shape>(doc->shapes))
                 shape->GetBounds();
             if (!window->window->documentController().MakeProjectCurrent(doc))
                 std::abort();
             doc->filePath = dir->filePath(QStringLiteral("Bench.kwrk2"));
             doc->modified = true;
             QCoreApplication::processEvents();
         },
         [](long n)
         {
             DocumentController& documents = window->window->documentController();
             Project* doc = GetCurrentProject();
             const QString path = doc->filePath;
             // The file appears once complete and synced: it is written
             // beside and put in place then.
             const WindowHold hold = MeasureWindowSave(documents, doc);
             PrintHoldRow("bench_windowsave_hold", "Save", n, hold, BenchPeakKiB());
             std::fprintf(stderr, "  file complete and synced at %.1f ms, the save's work done at %.1f ms\n",
                          hold.watchedMs, hold.finishedMs);
             std::printf("bench_windowsave_synced\tSave, the file complete and synced (%s)\t%ld\t%.2f\t%ld\n",
                         LoadText(hold.load).constData(), n, hold.watchedMs, BenchPeakKiB());

             // The document's own writer after the thumbnail drawn at once,
             // as a save on the window thread wrote it.
             QFile file(path);
             if (!file.open(QIODevice::ReadOnly))
                 std::abort();
             const QByteArray written = file.readAll();
             const DeviceRecord* device = GetCurrentDevice();
             doc->thumbnail.clear();
             RenderProjectThumbnail(*doc);
             const QByteArray expected = SaveToBytes(*doc, 1, device ? device->displayName : QString());
             const bool same = written == expected && !written.isEmpty();
             std::fprintf(stderr, "  file of %.1f MB %s the writer's bytes\n", written.size() / 1e6,
                          same ? "byte-identical to" : "DIFFERENT FROM");
             if (!same)
                 std::abort();
             window.reset();
             dir.reset();
         }});
}
