#include "laser/galvo/BSLCardLibrary.h"

#include <QtTest>

#include <dlfcn.h>

// Releasing the card library lets go of the one handle the binding holds,
// once: a second release finds nothing to free. The loader's own count tells
// (this test holds one reference of its own on top).
class TestBslRelease : public QObject
{
    Q_OBJECT

    static bool Loaded(const char* path)
    {
        void* probe = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
        if (probe)
            dlclose(probe);
        return probe != nullptr;
    }

private slots:
    void releasingTwiceFreesOnce()
    {
        const char* path = KW_FAKE_BSL_CARD;
        QVERIFY(!Loaded(path));
        BSLCardLibrary::SetLibraryPath(QString::fromLocal8Bit(path));
        QCOMPARE(LoadBSLLibrary(), 0);
        QVERIFY(Loaded(path));
        void* ours = dlopen(path, RTLD_NOW);
        QVERIFY(ours);

        UnloadBSLLibrary();
        QVERIFY(!BSLCardLibrary::Instance().IsLoaded());
        UnloadBSLLibrary();
        // Had the second release freed again, our reference would be gone.
        QVERIFY(Loaded(path));
        dlclose(ours);
        QVERIFY(!Loaded(path));

        // Released, the library loads anew.
        QCOMPARE(LoadBSLLibrary(), 0);
        QVERIFY(Loaded(path));
        UnloadBSLLibrary();
        QVERIFY(!Loaded(path));
        UnloadBSLLibrary(); // nothing loaded: nothing happens
        BSLCardLibrary::SetLibraryPath(QString());
    }
};

QTEST_GUILESS_MAIN(TestBslRelease)
#include "tst_bslrelease.moc"
