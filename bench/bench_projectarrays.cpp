// Opening and closing a project of n virtual arrays: a kept hostile file,
// and a plain one of the same size beside it (on stderr).

#include "BenchSupport.h"
#include "ProjectBenchDoc.h"

#include <QCoreApplication>

namespace
{
QByteArray file;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BenchSpec bench{"bench_projectarrays",
                    "ProjectFileIO::Load + close, kwrk, n virtual arrays",
                    {500, 1000, 2000, 4000},
                    [](long n)
                    {
                        file = ManyArraysFile(n);
                        PrintPlainComparison("bench_projectarrays", file);
                    },
                    [](long) { OpenAndCloseMs(file); }};
    return BenchMain(argc, argv, bench);
}
