// Loading a material library file of n entries.

#include "BenchSupport.h"
#include "LibraryBench.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace
{
// The directory deletes itself and its file when it is replaced or destroyed. Held at file scope,
// it outlives the first lambda, so the file is still on disk when the second one loads it.
std::unique_ptr<QTemporaryDir> dir;
QString path;
long expected = 0;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_libraryload",
                   "CutLibrary::Load, n entries",
                   {500, 5000, 20000},
                   [](long n)
                   {
                       dir = std::make_unique<QTemporaryDir>();
                       path = dir->filePath(QStringLiteral("bench.ckw"));
                       CutLibrary library;
                       FillLibrary(library, n);
                       if (!library.Save(path))
                           std::abort();
                       // Set only once the save has succeeded. A load that yields any other number
                       // of entries aborts the run.
                       expected = n;
                   },
                   [](long)
                   {
                       CutLibrary library;
                       // Load runs first, and the short circuit means the size and the damaged
                       // flag are read only after it returned true.
                       if (!library.Load(path) || library.entriesById.size() != expected || library.damaged)
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
