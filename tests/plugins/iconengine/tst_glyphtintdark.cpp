// The base theme of a dark palette: the palette is set before the first
// engine, so this process runs alone.

#include "plugins/iconengine/GlyphTint.h"
#include "plugins/iconengine/GlyphTintState.h"
#include "plugins/iconengine/IconRecolor.h"

#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

class TestGlyphTintDark : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
        QGuiApplication::setPalette(dark);
    }

    void darkNormalGroup()
    {
        QImage image(3, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, 0xFF000000u);
        image.setPixel(1, 0, 0xFFFFFFFFu);
        image.setPixel(2, 0, 0x80FFFFFFu);
        const QPixmap glyph = QPixmap::fromImage(image);
        GlyphTint engine;
        engine.addPixmap(glyph, QIcon::Normal, QIcon::Off);
        QVERIFY(!isDefaultTheme(*PluginState().current));
        const QImage normal = engine.pixmap(QSize(3, 1), QIcon::Normal, QIcon::Off).toImage();
        QCOMPARE(normal.pixelColor(0, 0), QColor(250, 250, 250, 255));
        // White takes transparent black's colour channels and keeps its alpha.
        QCOMPARE(normal.pixelColor(1, 0), QColor(0, 0, 0, 255));
        QCOMPARE(normal.pixelColor(2, 0), QColor(0, 0, 0, 128));
    }

    void darkDerivedGroups()
    {
        IconTheme& theme = *PluginState().current;
        // Disabled: the hue of the Normal colour at saturation 30 and
        // lightness 100; Selected: saturation 220 and its own lightness.
        const QColor blue(59, 130, 246);
        QCOMPARE(theme.ColorAt(3, QIcon::Normal), blue);
        QCOMPARE(theme.ColorAt(3, QIcon::Disabled).toHsl().hslHue(), blue.hslHue());
        QCOMPARE(theme.ColorAt(3, QIcon::Disabled).toHsl().hslSaturation(), 30);
        QCOMPARE(theme.ColorAt(3, QIcon::Disabled).toHsl().lightness(), 100);
        QCOMPARE(theme.ColorAt(3, QIcon::Selected).toHsl().hslSaturation(), 220);
        QCOMPARE(theme.ColorAt(3, QIcon::Selected).toHsl().lightness(), blue.lightness());
        // Active is the Normal colour made opaque.
        QCOMPARE(theme.ColorAt(0, QIcon::Active).alpha(), 255);
        QCOMPARE(theme.ColorAt(0, QIcon::Active).toRgb().rgb(), 0xFF000000u);
    }
};

QTEST_MAIN(TestGlyphTintDark)
#include "tst_glyphtintdark.moc"
