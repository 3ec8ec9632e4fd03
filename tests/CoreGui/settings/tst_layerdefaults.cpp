// The document's layer settings on New and at start: the device's defaults
// or the built-in ones, or the layers "prefs.ini" and a fibre device keep.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/LayerDefaults.h"
#include "CoreGui/settings/LayerTables.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
// Every layer moved off the built-in settings.
void Scramble()
{
    for (bool image : {false, true})
    {
        for (CutSetting* s : CopyCutSettingList(image))
        {
            s->name = QStringLiteral("Custom");
            s->SubLayers().first().speed = 77.0f;
            s->SubLayers().first().type = image ? CutType_Line : s->SubLayers().first().type;
            s->priority = 9;
        }
    }
}

CutSettingRef DeviceSetting(int index, const QString& name, float speed, CutType type = CutType_Line)
{
    auto s = std::make_shared<CutSetting>();
    s->name = name;
    s->SubLayers().first().speed = speed;
    s->SubLayers().first().type = type;
    s->SetLayer(GetLayerColor(index));
    return s;
}

// The built-in settings under the setting's own name.
bool IsBuiltIn(const CutSetting& s, bool image)
{
    CutSetting builtIn;
    builtIn.name = s.name;
    if (image)
        builtIn.SubLayers().first().type = CutType_Image;
    return s.DiffParams(builtIn).isEmpty();
}
} // namespace

class TestLayerDefaults : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> settings;
    std::unique_ptr<AppPrefs> prefs;
    std::unique_ptr<DeviceRecord> device;
    LaserEventRecorder events;

private slots:
    void initTestCase() { QVERIFY(InitLayerTables()); }
    void cleanupTestCase() { FreeLayerTables(); }

    void init()
    {
        settings = std::make_unique<QTemporaryDir>();
        SetSettingsFolder(settings->path());
        prefs = std::make_unique<AppPrefs>();
        SetAppPrefs(prefs.get());
        device = std::make_unique<DeviceRecord>();
        device->typeName = QStringLiteral("GRBL");
        SetCurrentDevice(device.get());
        events.Clear();
        SetEventReceiver(&events);
        Scramble();
    }

    void cleanup()
    {
        SetEventReceiver(nullptr);
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
        GetAppGlobals().units.SetUnits(0);
    }

    void builtInSettingsWithoutDeviceDefaults()
    {
        const QList<CutSetting*> vectorsBefore = CopyCutSettingList(false);
        const QString toolName = GetCutSetting(30)->name;
        ResetLayersToDeviceDefaults();
        QCOMPARE(events.types, QList<int>{LaserEvent_LayersChanged});
        // The entries stay in place: shapes point at them.
        QCOMPARE(CopyCutSettingList(false), vectorsBefore);
        QCOMPARE(GetCutSetting(3)->name, QStringLiteral("C03"));
        for (int i = 0; i < LayerColorCount; ++i)
        {
            const CutSetting* vector = GetCutSetting(i);
            const CutSetting* image = GetCutSetting(i, true);
            QCOMPARE(vector->name, QString::asprintf("C%02d", i));
            QCOMPARE(image->name, QString::asprintf("C%02d", i));
            QVERIFY2(IsBuiltIn(*vector, false), qPrintable(vector->name));
            QVERIFY2(IsBuiltIn(*image, true), qPrintable(image->name));
            QCOMPARE(image->SubLayersConst().first().type, CutType_Image);
            QCOMPARE(vector->layer, GetLayerColor(i));
        }
        // Tool layers keep what they had.
        QCOMPARE(GetCutSetting(30)->name, toolName);
        QCOMPARE(GetCutSetting(31)->SubLayersConst().first().speed, 77.0f);
    }

    void deviceDefaultForOneLayer()
    {
        device->defaultCutList = {DeviceSetting(5, QStringLiteral("Old five"), 10.0f),
                                  DeviceSetting(5, QStringLiteral("Dev five"), 12.5f)};
        device->defaultImageCutList = {DeviceSetting(2, QStringLiteral("Dev image"), 300.0f, CutType_Image)};
        ResetLayersToDeviceDefaults();
        // The later default of the same layer wins.
        QCOMPARE(GetCutSetting(5)->name, QStringLiteral("Dev five"));
        QCOMPARE(GetCutSetting(5)->SubLayersConst().first().speed, 12.5f);
        QCOMPARE(GetCutSetting(5)->layer, GetLayerColor(5));
        QCOMPARE(GetCutSetting(2, true)->name, QStringLiteral("Dev image"));
        QCOMPARE(GetCutSetting(2, true)->SubLayersConst().first().speed, 300.0f);
        QCOMPARE(GetCutSetting(4)->name, QStringLiteral("C04"));
        QVERIFY(IsBuiltIn(*GetCutSetting(4), false));
        QCOMPARE(GetCutSetting(2)->name, QStringLiteral("C02"));
        // The device's own records are untouched by the copy.
        QCOMPARE(device->defaultCutList.at(1)->name, QStringLiteral("Dev five"));
        GetCutSetting(5)->name = QStringLiteral("Edited");
        QCOMPARE(device->defaultCutList.at(1)->name, QStringLiteral("Dev five"));
    }

    void noDeviceNoChange_data()
    {
        QTest::addColumn<bool>("loadDefaults");
        QTest::newRow("defaults on") << true;
        QTest::newRow("defaults off") << false;
    }

    void noDeviceNoChange()
    {
        QFETCH(bool, loadDefaults);
        prefs->LoadDefaultCutLayers = loadDefaults;
        QVERIFY(QFile(settings->filePath(QStringLiteral("prefs.ini"))).open(QIODevice::WriteOnly));
        SetCurrentDevice(nullptr);
        ResetLayersToDeviceDefaults();
        QVERIFY(events.types.isEmpty());
        QCOMPARE(GetCutSetting(3)->name, QStringLiteral("Custom"));
        QCOMPARE(GetCutSetting(3)->priority, 9);
    }

    void offWithoutPrefsFileKeepsTheLayers()
    {
        prefs->LoadDefaultCutLayers = false;
        ResetLayersToDeviceDefaults();
        QCOMPARE(events.types, QList<int>{LaserEvent_LayersChanged});
        QCOMPARE(GetCutSetting(3)->name, QStringLiteral("Custom"));
        QCOMPARE(GetCutSetting(3, true)->SubLayersConst().first().speed, 77.0f);
    }

    void offRestoresFromThePrefsFile()
    {
        prefs->LoadDefaultCutLayers = false;
        prefs->GridSpacing = 4.0f;
        QFile file(settings->filePath(QStringLiteral("prefs.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"units": 2, "GridSpacing": 9,
                       "CutList": [{"type": "Line", "index": 7, "name": "Remembered", "speed": 55}],
                       "DefaultCutList": []})");
        file.close();
        ResetLayersToDeviceDefaults();
        QCOMPARE(events.types, QList<int>{LaserEvent_LayersChanged});
        QCOMPARE(GetCutSetting(7)->name, QStringLiteral("Remembered"));
        QCOMPARE(GetCutSetting(7)->SubLayersConst().first().speed, 55.0f);
        // Every layer loses its priority; the display units follow the file.
        QCOMPARE(GetCutSetting(3)->priority, -1);
        QCOMPARE(GetCutSetting(3)->name, QStringLiteral("Custom"));
        QCOMPARE(GetAppGlobals().units.system, 2);
        // Nothing else of the live preferences changes.
        QCOMPARE(prefs->GridSpacing, 4.0f);
        QCOMPARE(prefs->units, 0);
        QCOMPARE(GetCurrentDevice(), device.get());
    }

    void fibreDeviceKeepsItsOwnLayers()
    {
        prefs->LoadDefaultCutLayers = false;
        device->typeName = QStringLiteral("JCZFiber");
        device->cutList = {DeviceSetting(3, QStringLiteral("Fibre three"), 2000.0f)};
        device->imageCutList = {DeviceSetting(1, QStringLiteral("Fibre image"), 1500.0f, CutType_Image)};
        ResetLayersToDeviceDefaults();
        QCOMPARE(events.types, QList<int>{LaserEvent_LayersChanged});
        QCOMPARE(GetCutSetting(3)->name, QStringLiteral("Fibre three"));
        QCOMPARE(GetCutSetting(1, true)->name, QStringLiteral("Fibre image"));
        QCOMPARE(GetCutSetting(4)->name, QStringLiteral("Custom"));
        QCOMPARE(GetCutSetting(3)->layer, GetLayerColor(3));
    }

    void fibreDeviceWithoutLayersReadsThePrefsFile()
    {
        prefs->LoadDefaultCutLayers = false;
        device->typeName = QStringLiteral("JCZFiber");
        QFile file(settings->filePath(QStringLiteral("prefs.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"CutList": [{"type": "Line", "index": 2, "name": "From file"}]})");
        file.close();
        RestoreLayersFromPrefs();
        QCOMPARE(GetCutSetting(2)->name, QStringLiteral("From file"));
        QCOMPARE(events.types, QList<int>{LaserEvent_LayersChanged});
    }
};

QTEST_MAIN(TestLayerDefaults)
#include "tst_layerdefaults.moc"
