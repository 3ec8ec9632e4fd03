// Saving a kwrk2 project of n paths with shared geometry into memory.

#include "BenchSupport.h"
#include "ProjectBenchDoc.h"

#include "support/ProjectFixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <memory>

namespace
{
std::unique_ptr<Project> doc;
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // The tests' document of every shape kind, in both formats, for
    // comparing the bytes of two builds.
    const QString fixtureCopy = qEnvironmentVariable("KW_BENCH_FIXTURE_COPY");
    if (!fixtureCopy.isEmpty())
    {
        AppPrefs prefs;
        SetAppPrefs(&prefs);
        InitLayerTables();
        for (const qint32 format : {0, 1})
        {
            Project fixture;
            fixture.SetGeometrySharing(true);
            AddEveryKind(fixture);
            QFile out(fixtureCopy + (format == 0 ? QStringLiteral(".kwrk") : QStringLiteral(".kwrk2")));
            const QByteArray bytes = SaveToBytes(fixture, format, QStringLiteral("Bench"));
            if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                return 1;
        }
        SetAppPrefs(nullptr);
        return 0;
    }
    BenchSpec spec{"bench_projectsave",
                   "Project::Save, kwrk2, n shared-geometry paths",
                   {1000, 10000, 100000},
                   [](long n)
                   {
                       doc = std::make_unique<Project>();
                       FillBenchDocument(*doc, n);
                   },
                   [](long)
                   {
                       QElapsedTimer timer;
                       timer.start();
                       const QByteArray bytes = SaveBenchDocument(*doc);
                       PrintThroughput("bench_projectsave", bytes.size(), timer.nsecsElapsed() / 1e6);
                       // For comparing the bytes of two builds.
                       const QString copy = qEnvironmentVariable("KW_BENCH_SAVE_COPY");
                       if (!copy.isEmpty())
                       {
                           QFile out(copy);
                           if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
                               std::abort();
                       }
                   }};
    const int rc = BenchMain(argc, argv, spec);
    // Before static destruction, which takes the image-store registry.
    doc.reset();
    return rc;
}
