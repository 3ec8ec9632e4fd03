// An auto-save of a kwrk2 project of n shared-geometry paths as the window
// runs it: memory for the copy made on a thread, the document copied, the
// copy made into bytes on this thread with
// events let in between, the file written on the save worker. A timer
// ticking every 5 ms measures the longest the event loop was held meanwhile
// (the window's hold, told beside the row); the row's time runs until the
// file is written. KW_BENCH_SAVE_COPY names a file for the bytes, to compare
// them with a plain save's.

#include "BenchSupport.h"
#include "ProjectBenchDoc.h"

#include "CoreGui/projectfile/SaveQueue.h"
#include "CoreGui/projectfile/SnapshotSave.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <memory>
#include <thread>

namespace
{
std::unique_ptr<Project> doc;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rc = BenchMain(
        argc, argv,
        {"bench_autosave",
         "auto-save, kwrk2, n shared-geometry paths",
         {1000, 10000, 100000, 1000000},
         [](long n)
         {
             doc = std::make_unique<Project>();
             FillBenchDocument(*doc, n);
             // As the window holds a document after an import or a
             // load: its paths already share the pooled lists.
             doc->ShareAllGeometry();
         },
         [](long)
         {
             QTemporaryDir dir;
             const QString path = dir.filePath(QStringLiteral("AutoSave.kwrk2"));
             SaveQueue queue;
             QElapsedTimer sinceTick;
             qint64 longest = 0;
             QTimer ticker;
             ticker.setTimerType(Qt::PreciseTimer);
             QObject::connect(&ticker, &QTimer::timeout,
                              [&]
                              {
                                  longest = std::max(longest, sinceTick.nsecsElapsed());
                                  sinceTick.restart();
                              });
             bool ok = false;
             QByteArray written;
             QTimer::singleShot(20,
                                [&]
                                {
                                    // As the window does: the document copied at once,
                                    // the copy written with events let in between.
                                    QByteArray bytes;
                                    const auto letEventsIn = [] { QCoreApplication::processEvents(); };
                                    // The memory for the copy made first, events running,
                                    // sized as the first auto-save of a document sizes it.
                                    CopyMemory memory(doc->CountShapes());
                                    while (!memory.Ready())
                                    {
                                        letEventsIn();
                                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                    }
                                    QElapsedTimer taking;
                                    taking.start();
                                    const double cpuBefore = BenchThreadCpuMs();
                                    SnapshotSave save(*doc, 1, QString(), &memory);
                                    std::fprintf(stderr, "  copy taken in %.1f ms (%.1f ms of this thread's CPU)\n",
                                                 taking.nsecsElapsed() / 1e6, BenchThreadCpuMs() - cpuBefore);
                                    if (!save.Write(bytes, letEventsIn))
                                        std::abort();
                                    save.Discard(letEventsIn);
                                    written = bytes;
                                    queue.Write({SaveFile{path, std::move(bytes)}},
                                                [&](const SaveResult& r)
                                                {
                                                    ok = r.ok;
                                                    // A few more ticks after the write.
                                                    QTimer::singleShot(30, [] { QCoreApplication::quit(); });
                                                });
                                });
             sinceTick.start();
             ticker.start(5);
             QCoreApplication::exec();
             if (!ok)
                 std::abort();
             std::fprintf(stderr, "  window held at most %.1f ms (longest event-loop stall, timer every 5 ms)\n",
                          longest / 1e6);
             const QString copy = qEnvironmentVariable("KW_BENCH_SAVE_COPY");
             if (!copy.isEmpty())
             {
                 QFile out(copy);
                 if (!out.open(QIODevice::WriteOnly) || out.write(written) != written.size())
                     std::abort();
             }
         }});
    // Before static destruction, which takes the image-store registry.
    doc.reset();
    return rc;
}
