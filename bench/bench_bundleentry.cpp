// One large bundle entry: stored from a file, compared with the file and
// extracted again, as export and import do with a big art library. The
// entry is streamed, so the peak memory stays near the program's own.

#include "BenchSupport.h"

#include "dialogs/bundle/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace
{
QTemporaryDir* g_dir = nullptr;
long g_baseKiB = 0;

QString PathOf(const char* name)
{
    return g_dir->filePath(QString::fromLatin1(name));
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    g_dir = &dir;
    BenchSpec spec{
        "bench_bundleentry",
        "store, compare and extract one entry (MiB)",
        {8, 50, 200},
        [](long n)
        {
            // Half random, half repeated: the deflater has work either way.
            QFile file(PathOf("source.kwart"));
            if (!file.open(QIODevice::WriteOnly))
                std::exit(3);
            QByteArray chunk(1 << 20, Qt::Uninitialized);
            QRandomGenerator random(7);
            for (long i = 0; i < n; ++i)
            {
                for (int j = 0; j < chunk.size() / 2; j += 4)
                {
                    const quint32 v = random.generate();
                    std::memcpy(chunk.data() + j, &v, 4);
                }
                std::memset(chunk.data() + chunk.size() / 2, int('a' + i % 26), size_t(chunk.size() / 2));
                file.write(chunk);
            }
            file.close();
            g_baseKiB = BenchPeakKiB();
        },
        [](long n)
        {
            {
                ZipWriter writer(PathOf("big.kwzip"));
                if (!writer.AddFile(QStringLiteral("source.kwart"), PathOf("source.kwart")) || !writer.Close())
                    std::exit(4);
            }
            ZipReader reader(PathOf("big.kwzip"));
            if (!ZipReaderEntryMatchesFile(&reader, QStringLiteral("source.kwart"), PathOf("source.kwart")))
                std::exit(5);
            if (!ZipReaderExtractToFile(&reader, QStringLiteral("source.kwart"), PathOf("copy.kwart"),
                                        quint64(4) << 30))
                std::exit(6);
            if (QFileInfo(PathOf("copy.kwart")).size() != qint64(n) << 20)
                std::exit(7);
            const long grown = BenchPeakKiB() - g_baseKiB;
            std::fprintf(stderr, "peak above the base: %ld KiB\n", grown);
#if !defined(__SANITIZE_ADDRESS__)
            // The entry is streamed: 64 MiB above the base is the bound.
            if (grown > 64 * 1024)
                std::exit(8);
#endif
        }};
    return BenchMain(argc, argv, spec);
}
