#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerPalette.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/TestSupport.h"

#include <QtTest>

class TestLayerPalette : public QObject
{
    Q_OBJECT

private slots:
    void paletteSize() { QCOMPARE(GetPaletteSize(), 32); }

    // Distances below are worked out from the built-in colours: 0 000000,
    // 2 FF0000, 3 00E000, 5 FF8000, 10 A00000, 11 00A000, 30 F36926 (T1).
    void nearest_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("tools");
        QTest::addColumn<bool>("loose");
        QTest::addColumn<int>("index");
        QTest::newRow("exact") << QColor(0x00e000) << false << false << 3;
        QTest::newRow("T1 with the tool layers") << QColor(0xf36926) << true << false << 30;
        // T1 to layer 5: 12^2 + 23^2 + 38^2 = 2117, below the strict 2560.
        QTest::newRow("T1 without them: the nearest colour layer") << QColor(0xf36926) << false << false << 5;
        // (48, 16, 0) is 2560 from black: not below the strict threshold.
        QTest::newRow("at the strict threshold") << QColor(48, 16, 0) << false << false << -1;
        QTest::newRow("just below it") << QColor(47, 16, 0) << false << false << 0;
        QTest::newRow("loose match") << QColor(48, 16, 0) << false << true << 0;
        // (0, 216, 0): 64 from layer 3.
        QTest::newRow("near layer 3") << QColor(0, 216, 0) << false << false << 3;
        // (0, 0x90, 0): 80^2 = 6400 from 3, 16^2 = 256 from 11.
        QTest::newRow("nearer to 11") << QColor(0, 0x90, 0) << false << false << 11;
        QTest::newRow("far from everything, strict") << QColor(0x40, 0xff, 0xff) << false << false << -1;
    }
    void nearest()
    {
        QFETCH(QColor, colour);
        QFETCH(bool, tools);
        QFETCH(bool, loose);
        QFETCH(int, index);
        AppPrefsScope prefs;
        prefs.prefs.LooseColorMatch = loose;
        QCOMPARE(FindNearestPaletteIndex(colour, tools), index);
    }

    void tiesGoToTheLowerIndex()
    {
        AppPrefsScope prefs;
        prefs.prefs.LooseColorMatch = true;
        // Halfway between black (0) and layer 10 (A00000): 80^2 from both.
        QCOMPARE(FindNearestPaletteIndex(QColor(80, 0, 0), false), 0);
    }

    void excluding_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<bool>("loose");
        QTest::addColumn<int>("index");
        QTest::newRow("nothing excluded") << QColor(0xff0000) << quint32(0) << false << 2;
        // Without layer 2 red is 95^2 = 9025 from layer 10.
        QTest::newRow("without red, strict") << QColor(0xff0000) << quint32(1u << 2) << false << -1;
        QTest::newRow("without red, loose") << QColor(0xff0000) << quint32(1u << 2) << true << 10;
        QTest::newRow("tool layers searched") << QColor(0xf36926) << quint32(0) << false << 30;
        QTest::newRow("tool layers excluded") << QColor(0xf36926) << quint32(3u << 30) << false << 5;
    }
    void excluding()
    {
        QFETCH(QColor, colour);
        QFETCH(quint32, mask);
        QFETCH(bool, loose);
        QFETCH(int, index);
        AppPrefsScope prefs;
        prefs.prefs.LooseColorMatch = loose;
        QCOMPARE(FindNearestPaletteIndexExcluding(colour, mask), index);
    }

    void withoutPreferencesTheMatchIsLoose()
    {
        SetAppPrefs(nullptr);
        QCOMPARE(FindNearestPaletteIndex(QColor(48, 16, 0), false), 0);
    }

    // Last: the layer tables stay built for the rest of the run.
    void theLayerTablesColoursAreUsed()
    {
        AppPrefsScope prefs;
        prefs.prefs.LooseColorMatch = false;
        QList<QColor> palette(32);
        palette[7] = QColor(0x123456);
        QVERIFY(InitLayerTables(palette));
        QCOMPARE(FindNearestPaletteIndex(QColor(0x123456), false), 7);
        QCOMPARE(FindNearestPaletteIndex(QColor(0xff00ff), false), -1); // layer 7's old colour
        FreeLayerTables();
    }
};

QTEST_MAIN(TestLayerPalette)
#include "tst_layerpalette.moc"
