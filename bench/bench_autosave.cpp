// An auto-save of a kwrk2 project of n shared-geometry paths as the window
// runs it: the document made into bytes on this thread, the file written on
// the save worker. A timer ticking every 5 ms measures the longest stall of
// the event loop meanwhile; the row's time runs until the file is written.

#include "BenchSupport.h"
#include "ProjectBenchDoc.h"

#include "CoreGui/projectfile/SaveQueue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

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
         {1000, 10000, 100000},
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
             QTimer::singleShot(20,
                                [&]
                                {
                                    QByteArray bytes;
                                    if (!doc->SaveToBytes(1, QString(), bytes))
                                        std::abort();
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
             std::fprintf(stderr, "  longest event-loop stall %.1f ms (timer every 5 ms)\n", longest / 1e6);
         }});
    // Before static destruction, which takes the image-store registry.
    doc.reset();
    return rc;
}
