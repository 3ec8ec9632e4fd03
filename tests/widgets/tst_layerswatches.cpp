// The layer swatches: the plain and the framed 60 x 40 swatch and the
// 128 x 128 palette picture of a layer, with and without the layer number.

#include "widgets/LayerSwatches.h"

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QtTest>

class TestLayerSwatches : public QObject
{
    Q_OBJECT

private slots:
    // The ring: rows 1 to 3 and h-4 to h-2 (columns 1 to w-2), and columns
    // 1, 2, w-3, w-2 of every inner row; the border and the middle stay.
    void framedRing()
    {
        const QColor colour(30, 160, 90);
        const LayerSwatch swatch = DrawLayerSwatch(colour, 4, false, false, QFont());
        const QImage& framed = swatch.framed;
        QCOMPARE(framed.size(), QSize(60, 40));
        QCOMPARE(swatch.plain.size(), QSize(60, 40));
        QCOMPARE(swatch.palette.size(), QSize(128, 128));
        const int w = 60;
        const int h = 40;
        int clear = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                const bool ringRow = (y >= 1 && y <= 3) || (y >= h - 4 && y <= h - 2);
                const bool ringColumn = x == 1 || x == 2 || x == w - 3 || x == w - 2;
                const bool ring = !border && (ringRow || ringColumn);
                const QColor pixel = framed.pixelColor(x, y);
                if (ring)
                {
                    QVERIFY2(pixel.alpha() == 0, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                    ++clear;
                }
                else
                {
                    QVERIFY2(pixel == colour, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                }
                QCOMPARE(swatch.plain.pixelColor(x, y), colour);
            }
        // 58 x 6 ring rows and 4 columns of the 32 rows between them.
        QCOMPARE(clear, 58 * 6 + 4 * 32);
    }

    void labels_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("ink");
        QTest::newRow("dark layer, white number") << QColor(0, 0, 255) << QColor(Qt::white);
        QTest::newRow("light layer, black number") << QColor(255, 255, 0) << QColor(Qt::black);
        // 0.3 r + 0.6 g + 0.1 b against 0.51: 130/255 = 0.5098, 131/255 = 0.5137.
        QTest::newRow("grey at the limit, white") << QColor(130, 130, 130) << QColor(Qt::white);
        QTest::newRow("grey just above, black") << QColor(131, 131, 131) << QColor(Qt::black);
    }
    void labels()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, ink);
        QFont font;
        font.setPixelSize(64);
        const LayerSwatch swatch = DrawLayerSwatch(colour, 7, false, true, font);
        int inked = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                inked += swatch.palette.pixelColor(x, y) == ink ? 1 : 0;
        QVERIFY2(inked > 100, qPrintable(QString::number(inked)));
        // The small swatch carries the number too, away from the plain fill.
        int changed = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                changed += swatch.plain.pixelColor(x, y) != colour ? 1 : 0;
        QVERIFY(changed > 20);
    }

    void iconsFollowTheLayerTable()
    {
        AppPrefs prefs;
        prefs.ShowPaletteLabels = false;
        SetAppPrefs(&prefs);
        InitLayerTables();
        BuildLayerSwatches(QFont());
        QCOMPARE(LayerSwatchCount(), 32);
        for (int index : {0, 5, 29, 30, 31})
        {
            const QImage plain = LayerSwatchIcon(index, false).pixmap(60, 40).toImage();
            QCOMPARE(plain.pixelColor(30, 20), GetLayerColor(index)->color);
            const QImage framed = LayerSwatchIcon(index, true).pixmap(60, 40).toImage();
            QCOMPARE(framed.pixelColor(1, 20).alpha(), 0);
        }
        QVERIFY(LayerSwatchIcon(32, false).isNull());
        QVERIFY(LayerSwatchIcon(-1, true).isNull());
        FreeLayerTables();
        SetAppPrefs(nullptr);
    }
};

QTEST_MAIN(TestLayerSwatches)
#include "tst_layerswatches.moc"
