// Opening and closing a project of groups nested n deep: a kept hostile
// file, and a plain one of the same size beside it (on stderr).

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
    BenchSpec bench{"bench_projectnested",
                    "20 x (ProjectFileIO::Load + close), kwrk, groups n deep",
                    {64, 128, 256, 512},
                    [](long n)
                    {
                        file = NestedGroupsFile(n);
                        PrintPlainComparison("bench_projectnested", file);
                    },
                    // One opening takes about a millisecond: twenty of them
                    // stand above the noise of a loaded machine.
                    [](long)
                    {
                        for (int i = 0; i < 20; ++i)
                            OpenAndCloseMs(file);
                    }};
    return BenchMain(argc, argv, bench);
}
