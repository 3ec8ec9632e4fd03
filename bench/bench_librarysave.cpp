// Saving a material library of n entries through the safe replace.

#include "BenchSupport.h"
#include "LibraryBench.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace
{
std::unique_ptr<QTemporaryDir> dir;
// Filled in the first lambda and saved in the second, so filling is no part of the saving work.
CutLibrary library;
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec spec{"bench_librarysave",
                   "CutLibrary::Save, n entries",
                   {500, 5000, 20000},
                   [](long n)
                   {
                       // A new directory for each size means its first save finds no bench.ckw.
                       // Every later save at that size meets the file the one before left.
                       dir = std::make_unique<QTemporaryDir>();
                       FillLibrary(library, n);
                   },
                   [](long)
                   {
                       if (!library.Save(dir->filePath(QStringLiteral("bench.ckw"))))
                           std::abort();
                   }};
    return BenchMain(argc, argv, spec);
}
