/*
 * Tests the card library binding through a fake shared library, and the BSL driver on top of it.
 * The library path, the KW_BSL_LIBRARY variable and the loaded library are shared by the whole
 * process, so init and cleanup put them back around each test. The binding and the test's own
 * handles open the same file and so share one mapped object, which is how a test can read the
 * calls a driver made.
 */
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/galvo/BSLCardLibrary.h"
#include "laser/galvo/Protocol_BSLFiber.h"

#include "support/FakeBslCard.h"
#include "support/RecordingCallback.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

// The card library loaded for real: a fake shared library with the card's C
// names, built beside the tests, reached by absolute path.
class TestBslLibrary : public QObject
{
    Q_OBJECT

    // Handles of the test's own, so the fake card outlives the binding's
    // unloads.
    void* m_control = nullptr;
    // This fake lacks two of the card's functions; missingFunctionsAreNeverCalled names them.
    void* m_partialControl = nullptr;

    FakeBslCard* Card(void* control)
    {
        using Get = void* (*)();
        // dlsym goes by the plain C name, and the cast must match the exported signature, since
        // nothing checks it.
        auto get = reinterpret_cast<Get>(dlsym(control, "fake_bsl_card"));
        return get ? static_cast<FakeBslCard*>(get()) : nullptr;
    }
    void Reset(void* control)
    {
        using Reset = void (*)();
        if (auto reset = reinterpret_cast<Reset>(dlsym(control, "fake_bsl_reset")))
            reset();
    }

private slots:
    void initTestCase()
    {
        m_control = dlopen(KW_FAKE_BSL_CARD, RTLD_NOW);
        m_partialControl = dlopen(KW_FAKE_BSL_CARD_PARTIAL, RTLD_NOW);
        QVERIFY2(m_control && m_partialControl, dlerror());
    }
    void init()
    {
        // Unloading comes before the resets, so anything it makes the fakes record is wiped as
        // well.
        UnloadBSLLibrary();
        BSLCardLibrary::SetLibraryPath(QString());
        qunsetenv("KW_BSL_LIBRARY");
        Reset(m_control);
        Reset(m_partialControl);
    }
    void cleanupTestCase()
    {
        if (m_control)
            dlclose(m_control);
        if (m_partialControl)
            dlclose(m_partialControl);
    }
    // Runs after a failed test too, because a failed QVERIFY merely returns from the test
    // function.
    void cleanup()
    {
        UnloadBSLLibrary();
        BSLCardLibrary::SetLibraryPath(QString());
        qunsetenv("KW_BSL_LIBRARY");
    }

    void loadsOnceFromItsPath()
    {
        BSLCardLibrary::SetLibraryPath(QStringLiteral(KW_FAKE_BSL_CARD));
        QCOMPARE(LoadBSLLibrary(), 0);
        QVERIFY(BSLCardLibrary::Instance().IsLoaded());
        QVERIFY(BSLCardLibrary::Instance().MissingFunctions().isEmpty());
        // Loads are not counted: the second one is refused with -2, and the single unload below is
        // enough.
        QCOMPARE(LoadBSLLibrary(), -2);
        UnloadBSLLibrary();
        QVERIFY(!BSLCardLibrary::Instance().IsLoaded());
        QCOMPARE(LoadBSLLibrary(), 0);
    }

    void refusesWhatIsNotALibraryAtAnAbsolutePath()
    {
        QTemporaryDir dir;
        // Not a shared object.
        BSLCardLibrary::SetLibraryPath(
            WriteTestFile(dir, QString::fromLatin1(BSLCardLibrary::FileName), "text"));
        // The file has the right name but the loader rejects its content, which gives the same -1
        // as a missing file.
        QCOMPARE(LoadBSLLibrary(), -1);
        // No such file.
        BSLCardLibrary::SetLibraryPath(dir.filePath(QStringLiteral("missing.so")));
        QCOMPARE(LoadBSLLibrary(), -1);
        QVERIFY(!BSLCardLibrary::Instance().IsLoaded());
    }

    void pathRule()
    {
        // A relative path is never taken: it would go through the loader's
        // search folders.
        BSLCardLibrary::SetLibraryPath(QStringLiteral("lcs2dllx64.DLL"));
        const QString programFolder = QDir(QCoreApplication::applicationDirPath()).filePath("lcs2dllx64.DLL");
        QCOMPARE(BSLCardLibrary::LibraryPath(), programFolder);
        qputenv("KW_BSL_LIBRARY", "relative/card.so");
        QCOMPARE(BSLCardLibrary::LibraryPath(), programFolder);
        // The setter still holds its relative path here, so the absolute variable decides. Further
        // down an absolute path from the setter wins over the variable, even while the library is
        // loaded.
        qputenv("KW_BSL_LIBRARY", KW_FAKE_BSL_CARD);
        QCOMPARE(BSLCardLibrary::LibraryPath(), QDir::cleanPath(QStringLiteral(KW_FAKE_BSL_CARD)));
        QCOMPARE(LoadBSLLibrary(), 0);
        BSLCardLibrary::SetLibraryPath(QStringLiteral("/elsewhere/card.so"));
        QCOMPARE(BSLCardLibrary::LibraryPath(), QStringLiteral("/elsewhere/card.so"));
    }

    void driverOpensTheCardThroughTheLibrary()
    {
        FakeBslCard* card = Card(m_control);
        QVERIFY(card);
        // The driver logs this value in decimal, 0x240000 = 2359296, and carries on although it is
        // not zero.
        card->initResult = 0x240000;
        BSLCardLibrary::SetLibraryPath(QStringLiteral(KW_FAKE_BSL_CARD));
        DeviceRecord device;
        device.width = 110.0f;
        device.settings = ParseJsonObject(R"({"RedDotRestX": 12.5, "RedDotRestY": -3})");
        RecordingCallback lines;
        MessageCapture capture(false);
        {
            // The inner scope destroys the driver before the release counts are checked.
            Protocol_BSLFiber driver;
            driver.device = &device;
            driver.messageCallback = &lines;
            QVERIFY(driver.Init());
            QVERIFY(capture.Texts().contains(QStringLiteral("lcs_init_dll:  2359296")));
            QCOMPARE(lines.Texts(), QStringList{QStringLiteral("Found BSL Device")});
            // CallsNamed picks just these names, so the comparison fixes their relative order. The
            // last call takes its position from the RedDotRest settings.
            const QStringList opening = card->CallsNamed(
                {"init_dll", "search_cards", "assign_card", "acquire_card", "select_card", "goto_xy"});
            QCOMPARE(opening, (QStringList{"init_dll()", "search_cards()", "assign_card(0, 0)",
                                           "acquire_card(0)", "select_card(0)", "goto_xy(12.5, -3)"}));
            // A second driver finds the library taken.
            Protocol_BSLFiber other;
            QVERIFY(!other.Init());
        }
        // The first driver let go of card and library.
        QCOMPARE(card->Count("release_card"), 1);
        QCOMPARE(card->Count("free_dll"), 1);
        QVERIFY(!BSLCardLibrary::Instance().IsLoaded());
    }

    void initFailsWithoutTheLibrary()
    {
        BSLCardLibrary::SetLibraryPath(QStringLiteral("/nowhere/lcs2dllx64.DLL"));
        Protocol_BSLFiber driver;
        QVERIFY(!driver.Init());
        // After a failed Init the queries must still answer, here with false and 0.
        QVERIFY(!driver.IsConnected());
        QVERIFY(!driver.IsBusy());
        quint16 word = driver.GetInputWord();
        QCOMPARE(word, quint16(0));
    }

    void missingFunctionsAreNeverCalled()
    {
        BSLCardLibrary::SetLibraryPath(QStringLiteral(KW_FAKE_BSL_CARD_PARTIAL));
        // Missing functions do not fail the load; they are listed instead.
        QCOMPARE(LoadBSLLibrary(), 0);
        QCOMPARE(BSLCardLibrary::Instance().MissingFunctions(),
                 (QStringList{"home_position", "set_manual_correction_params"}));
        QVERIFY(!BSLCardLibrary::Instance().Has("home_position"));
        QVERIFY(BSLCardLibrary::Instance().Has("jump_abs"));
        // Calling a missing function through the binding gives -1.
        QCOMPARE(BSLCardLibrary::Instance().set_manual_correction_params(1, 1, 1, 1, 1, 1, 1, 1), -1);
        // The driver loads the library itself in Init and would find it taken otherwise.
        UnloadBSLLibrary();

        FakeBslCard* card = Card(m_partialControl);
        QVERIFY(card);
        DeviceRecord device;
        device.width = 100.0f;
        Protocol_BSLFiber driver;
        driver.device = &device;
        QVERIFY(driver.Init());
        driver.SetupLaser(true, false);
        // SetupLaser still makes the calls this library does offer, and leaves out the two it
        // lacks.
        QCOMPARE(card->Count("set_scanahead_params"), 1);
        QCOMPARE(card->Count("set_jump_speed"), 1);
        QCOMPARE(card->Count("home_position"), 0);
        QCOMPARE(card->Count("set_manual_correction_params"), 0);
    }
};

QTEST_GUILESS_MAIN(TestBslLibrary)
#include "tst_bsllibrary.moc"
