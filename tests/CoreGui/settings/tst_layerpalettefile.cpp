// palette.json: which elements replace layer colours, which files change
// nothing, and the layer set built from it (with the default image setting).

#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerPalette.h"
#include "CoreGui/settings/LayerTables.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestLayerPaletteFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString Write(const QByteArray& text)
    {
        const QString path = dir.filePath("palette.json");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write the palette file");
        file.write(text);
        return path;
    }

    static QByteArray Strings(int count)
    {
        QByteArrayList items;
        for (int i = 0; i < count; ++i)
            items.append("\"123456\"");
        return "[" + items.join(",") + "]";
    }

private slots:
    void cleanup() { FreeLayerTables(); }

    void overrides_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<int>>("changed"); // layer indices with a new colour
        QTest::addColumn<QList<QRgb>>("colours");
        QTest::newRow("string, number, not hex")
            << QByteArray(R"(["ff0000", 5, "zz"])") << QList<int>{0} << QList<QRgb>{0xFFFF0000};
        QTest::newRow("upper case, later slot") << QByteArray(R"([null, "00FF7F", {}, "0a0B0c"])")
                                                << QList<int>{1, 3} << QList<QRgb>{0xFF00FF7F, 0xFF0A0B0C};
        QTest::newRow("alpha dropped, opaque")
            << QByteArray(R"(["80102030"])") << QList<int>{0} << QList<QRgb>{0xFF102030};
        QList<int> all;
        for (int i = 0; i < 32; ++i)
            all.append(i);
        QTest::newRow("32 strings") << Strings(32) << all << QList<QRgb>(32, 0xFF123456);
        QTest::newRow("33 strings") << Strings(33) << QList<int>{} << QList<QRgb>{};
        QTest::newRow("object") << QByteArray(R"({"0": "ff0000"})") << QList<int>{} << QList<QRgb>{};
        QTest::newRow("broken") << QByteArray(R"(["ff0000")") << QList<int>{} << QList<QRgb>{};
        QTest::newRow("empty file") << QByteArray() << QList<int>{} << QList<QRgb>{};
    }
    void overrides()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<int>, changed);
        QFETCH(QList<QRgb>, colours);
        const QList<QColor> read = ReadPaletteFile(Write(text));
        QCOMPARE(read.size(), 32);
        QVERIFY(InitLayerTables(read));
        // The built-in colours from the layer palette's table.
        const QRgb builtIn[32] = {0x000000, 0x0000FF, 0xFF0000, 0x00E000, 0xD0D000, 0xFF8000, 0x00E0E0,
                                  0xFF00FF, 0xB4B4B4, 0x0000A0, 0xA00000, 0x00A000, 0xA0A000, 0xC08000,
                                  0x00A0FF, 0xA000A0, 0x808080, 0x7D87B9, 0xBB7784, 0x4A6FE3, 0xD33F6A,
                                  0x8CD78C, 0xF0B98D, 0xF6C4E1, 0xFA9ED4, 0x500A78, 0xB45A00, 0x004754,
                                  0x86FA88, 0xFFDB66, 0xF36926, 0x0C96D9};
        for (int i = 0; i < 32; ++i)
        {
            const qsizetype at = changed.indexOf(i);
            const QRgb expected = at >= 0 ? colours.at(at) : (0xFF000000u | builtIn[i]);
            QVERIFY2(
                GetLayerColor(i)->color.rgba() == expected,
                qPrintable(QStringLiteral("layer %1: %2").arg(i).arg(GetLayerColor(i)->color.rgba(), 8, 16)));
        }
    }

    void missingFile()
    {
        const QList<QColor> read = ReadPaletteFile(dir.filePath("none.json"));
        QCOMPARE(read.size(), 32);
        for (const QColor& colour : read)
            QVERIFY(!colour.isValid());
    }

    // The layer set: names, tool layers, the virtual-array layer, shared
    // records, and the default image setting new image layers get.
    void layerSet()
    {
        QVERIFY(InitLayerTables(ReadPaletteFile(Write(R"(["ff0000"])"))));
        const QList<CutSetting*> vector = CopyCutSettingList(false);
        const QList<CutSetting*> image = CopyCutSettingList(true);
        QCOMPARE(vector.size(), 33);
        QCOMPARE(image.size(), 30);
        QCOMPARE(vector.at(0)->name, QStringLiteral("C00"));
        QCOMPARE(vector.at(29)->name, QStringLiteral("C29"));
        QCOMPARE(vector.at(30)->name, QStringLiteral("T1"));
        QCOMPARE(vector.at(31)->name, QStringLiteral("T2"));
        QCOMPARE(vector.at(32)->name, QStringLiteral("VirtArray"));
        QCOMPARE(vector.at(32)->layer->index, -1);
        QCOMPARE(vector.at(30)->SubLayersConst().first().type, CutType_Tool);
        QVERIFY(!vector.at(30)->doOutput);
        QCOMPARE(image.at(7)->layer, vector.at(7)->layer);
        QCOMPARE(image.at(0)->layer->color, QColor(255, 0, 0));
        for (CutSetting* s : vector + image)
            QCOMPARE(s->priority, -1);

        const CutSetting& defaultImage = GetSettingsClipboard(true);
        QCOMPARE(defaultImage.SubLayersConst().first().type, CutType_Image);
        QCOMPARE(defaultImage.SubLayersConst().first().minPower, 20.0f);
        QCOMPARE(defaultImage.SubLayersConst().first().maxPower, 20.0f);
        QCOMPARE(int(defaultImage.ditherMode), 4);
        QCOMPARE(defaultImage.dpi, 254.0f);
    }
};

QTEST_GUILESS_MAIN(TestLayerPaletteFile)
#include "tst_layerpalettefile.moc"
