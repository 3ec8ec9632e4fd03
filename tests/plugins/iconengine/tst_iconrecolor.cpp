// Recolouring of icon pixmaps with the default theme (the offscreen palette
// is light), with themes of the test's own, and the theme key.

#include "plugins/iconengine/GlyphTint.h"
#include "plugins/iconengine/GlyphTintState.h"
#include "plugins/iconengine/IconRecolor.h"

#include <QGuiApplication>
#include <QtTest>

namespace
{
QImage OnePixel(QRgb argb)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, argb);
    return image;
}

// Black on white with a red and a green pixel and a transparent corner.
QPixmap Glyph()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(0xFFFFFFFFu);
    image.setPixel(1, 1, 0xFF000000u);
    image.setPixel(2, 1, 0xFFFF0000u);
    image.setPixel(1, 2, 0xFF00FF00u);
    image.setPixel(3, 3, 0x00000000u);
    return QPixmap::fromImage(image);
}

// Every group's white becomes #123456.
IconTheme WhiteToBlue()
{
    IconTheme theme;
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Active, QIcon::Disabled, QIcon::Selected})
        theme.SetColorAt(QColor(0x12, 0x34, 0x56), 0, mode);
    return theme;
}
} // namespace

class TestIconRecolor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The engine builds the process's base theme from the light palette.
        GlyphTint engine;
        QVERIFY(PluginState().current != nullptr);
        QVERIFY(isDefaultTheme(*PluginState().current));
    }

    void pixelTable_data()
    {
        QTest::addColumn<bool>("ownTheme");
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("in");
        QTest::addColumn<uint>("out");
        const int disabled = int(QIcon::Disabled);
        const int active = int(QIcon::Active);
        const int normal = int(QIcon::Normal);
        QTest::newRow("disabled black") << false << disabled << 0xFF000000u << 0xFF666666u;
        QTest::newRow("disabled red") << false << disabled << 0xFFFF0000u << 0xFFAA6666u;
        QTest::newRow("disabled green") << false << disabled << 0xFF00FF00u << 0xFF66AA66u;
        QTest::newRow("disabled half-transparent black keeps alpha") << false << disabled << 0x80000000u << 0x80666666u;
        QTest::newRow("disabled transparent black untouched") << false << disabled << 0x00000000u << 0x00000000u;
        QTest::newRow("disabled transparent red untouched") << false << disabled << 0x00FF0000u << 0x00FF0000u;
        QTest::newRow("disabled other colour") << false << disabled << 0xFF808080u << 0xFF808080u;
        QTest::newRow("active 170000") << false << active << 0xFF170000u << 0xFF333388u;
        QTest::newRow("active black stays") << false << active << 0xFF000000u << 0xFF000000u;
        QTest::newRow("active red stays") << false << active << 0xFFFF0000u << 0xFFFF0000u;
        QTest::newRow("near white fdfefd") << true << normal << 0xFFFDFEFDu << 0xFF123456u;
        QTest::newRow("fbfffb is not white") << true << normal << 0xFFFBFFFBu << 0xFFFBFFFBu;
        QTest::newRow("near white keeps its alpha") << true << normal << 0x40FEFEFEu << 0x40123456u;
        QTest::newRow("selected uses the normal group") << true << int(QIcon::Selected) << 0xFFFFFFFFu
                                                        << 0xFF123456u;
    }
    void pixelTable()
    {
        QFETCH(bool, ownTheme);
        QFETCH(int, mode);
        QFETCH(uint, in);
        QFETCH(uint, out);
        const IconTheme theme = ownTheme ? WhiteToBlue() : IconTheme();
        QImage image = OnePixel(in);
        RecolourImage(image, theme, RecolourGroupOf(QIcon::Mode(mode)));
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        QCOMPARE(QString::number(image.pixel(0, 0), 16), QString::number(out, 16));
    }

    // Through the process's default theme: Normal and Selected come back as
    // they went in, Disabled and Active are recoloured.
    void defaultThemePixmaps()
    {
        GlyphTint engine;
        const QPixmap glyph = Glyph();
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected})
        {
            const QPixmap same = recolorPixmap(engine, glyph, mode);
            QCOMPARE(same.cacheKey(), glyph.cacheKey());
        }
        const QImage disabled = recolorPixmap(engine, glyph, QIcon::Disabled).toImage();
        QCOMPARE(disabled.pixel(1, 1), 0xFF666666u);
        QCOMPARE(disabled.pixel(2, 1), 0xFFAA6666u);
        QCOMPARE(disabled.pixel(1, 2), 0xFF66AA66u);
        QCOMPARE(disabled.pixel(0, 0), 0xFFFFFFFFu);
        QCOMPARE(qAlpha(disabled.pixel(3, 3)), 0);
        // An excluded icon keeps its colours in every mode.
        engine.SetRecolouringEnabled(false);
        QCOMPARE(recolorPixmap(engine, glyph, QIcon::Disabled).cacheKey(), glyph.cacheKey());
    }

    // The reference colours given as HSV are not the default theme: Normal
    // icons are recoloured (to the same colours).
    void hsvReferenceTheme()
    {
        IconTheme theme;
        QColor hsv[IconTheme::ColorCount];
        for (int i = 0; i < IconTheme::ColorCount; ++i)
            hsv[i] = QColor::fromRgb(GlyphTintColours::kReference[i]).toHsv();
        theme.SetGroup(QIcon::Normal, hsv);
        QVERIFY(isDefaultTheme(IconTheme()));
        QVERIFY(!isDefaultTheme(theme));
        QImage image = OnePixel(0xFFFDFEFDu);
        RecolourImage(image, theme, QIcon::Normal);
        QCOMPARE(QString::number(image.pixel(0, 0), 16), QStringLiteral("ffffffff"));
    }

    void themeKeyCached()
    {
        IconTheme theme;
        const quint64 fresh = themeKey(theme);
        QVERIFY(theme.cachedKeyValid);
        IconTheme copy = theme;
        // A copy with a valid key is not hashed again.
        copy.cachedKey = fresh ^ 0x5A5A5A5Au;
        QCOMPARE(themeKey(copy), fresh ^ 0x5A5A5A5Au);
        // A setter hashes again, and the same colours give the same key.
        copy.SetColorAt(QColor(Qt::black), 1, QIcon::Normal);
        QVERIFY(!copy.cachedKeyValid);
        QCOMPARE(themeKey(copy), fresh);
        copy.SetColorAt(QColor(0x10, 0x20, 0x30), 1, QIcon::Disabled);
        QVERIFY(themeKey(copy) != fresh);
        // SetGroup clears the key as well.
        QColor group[IconTheme::ColorCount];
        for (int i = 0; i < IconTheme::ColorCount; ++i)
            group[i] = theme.ColorAt(i, QIcon::Disabled);
        copy.SetGroup(QIcon::Disabled, group);
        QVERIFY(!copy.cachedKeyValid);
        QVERIFY(!copy.builtIn);
        QCOMPARE(themeKey(copy), fresh);
    }
};

QTEST_MAIN(TestIconRecolor)
#include "tst_iconrecolor.moc"
