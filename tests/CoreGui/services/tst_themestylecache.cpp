/*
 * Checks that ThemeStyleCache turns a loaded Core_Theme into finished style sheet strings, and
 * that it does the work again only after the theme content or the base font size has changed. A
 * test loads a theme, hands its address to SetTheme and reads sheets through Lookup, while
 * RebuildCount shows when the sheets were really made. The theme is declared before the cache, so
 * it outlives the cache that points to it. The last tests cover the free functions that scale
 * points, sizes and rectangles by a device pixel ratio.
 */
#include "CoreGui/services/Core_Theme.h"
#include "CoreGui/services/ThemeStyleCache.h"

#include <QGuiApplication>
#include <QtTest>

class TestThemeStyleCache : public QObject
{
    Q_OBJECT

private slots:
    void noThemeGivesNothing()
    {
        ThemeStyleCache cache;
        // QString compares null and empty as equal, so this accepts either.
        QCOMPARE(cache.Lookup(QStringLiteral("LabelError")), QString());
        // Even an explicit rebuild is not counted while there is no theme to build from.
        cache.Rebuild();
        QCOMPARE(cache.RebuildCount(), 0);
    }

    void sheets_data()
    {
        // Sheets are compared character by character, so the spaces inside "rgba( ... )" and
        // around the braces are part of the contract.
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LabelError light") << false << "LabelError"
                                          << "QLabel { color : rgba( 231, 76, 60, 255 ); }";
        QTest::newRow("LabelStatusNormal light")
            << false << "LabelStatusNormal"
            << "QLabel { color : rgba( 0, 0, 0, 255 ); background-color : rgba( 240, 240, 240, 255 ); }";
        QTest::newRow("LabelStatusNormal dark")
            << true << "LabelStatusNormal"
            << "QLabel { color : rgba( 255, 255, 255, 255 ); background-color : rgba( 30, 30, 30, 255 ); }";
        QTest::newRow("LabelStatusInfo dark")
            << true << "LabelStatusInfo"
            << "QLabel { color : rgba( 0, 0, 0, 255 ); background-color : rgba( 22, 160, 133, 255 ); }";
        QTest::newRow("no placeholder")
            << false << "LabelLegendMarker"
            << "QLabel { border-style: solid; border-width: 2px; border-radius: 2px; }";
        // An unknown name gives the same empty string as a cache without a theme, not an error.
        QTest::newRow("unknown name") << false << "NoSuchSheet"
                                      << "";
    }

    void sheets()
    {
        QFETCH(bool, dark);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Core_Theme theme;
        QVERIFY(theme.LoadBuiltIn(dark));
        ThemeStyleCache cache;
        cache.SetTheme(&theme);
        QCOMPARE(cache.Lookup(name), expected);
    }

    void fontSizesAtTwelve_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // With base 12 the sizes come from fixed factors: 12 * 1.5 = 18, 12 * 1.2 = 14.4 and 12 *
        // 1.1 = 13.2.
        QTest::newRow("H3") << "LabelSettingsItemName"
                            << "QLabel {  font-size: 18px; font-weight: bold;  }";
        QTest::newRow("H4") << "LabelWizardMoveWarning"
                            << "QLabel {  font-size: 14.4px; font-weight: bold;  }";
        // The H5 fragment carries no weight of its own, so this sheet adds the bold itself; that
        // is why its spacing differs from the two rows above.
        QTest::newRow("H5") << "LabelBold"
                            << "QLabel {  font-size: 13.2px;  font-weight: bold;}";
    }

    void fontSizesAtTwelve()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Core_Theme theme;
        QVERIFY(theme.LoadBuiltIn(false));
        ThemeStyleCache cache;
        cache.SetTheme(&theme);
        // Without this call the cache would use its starting size of 7, and H3 would come to 10.5
        // instead of 18.
        cache.SetBaseFontSize(12.0f);
        QCOMPARE(cache.Lookup(name), expected);
    }

    void fontFragments_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Factors on the base of 12: Title 2.5, H1 2, H2 1.75, H3 1.5, H4 1.2, H5 1.1. Whole
        // results are printed without decimals.
        QTest::newRow("Title") << "Title"
                               << "font-size: 30px; font-weight: bold;";
        QTest::newRow("H1") << "H1"
                            << "font-size: 24px; font-weight: bold;";
        QTest::newRow("H2") << "H2"
                            << "font-size: 21px; font-weight: bold;";
        QTest::newRow("H3") << "H3"
                            << "font-size: 18px; font-weight: bold;";
        QTest::newRow("H4") << "H4"
                            << "font-size: 14.4px; font-weight: bold;";
        QTest::newRow("H5") << "H5"
                            << "font-size: 13.2px;";
        // Normal text gets an empty fragment, so no font size is written for it at all.
        QTest::newRow("Normal") << "Normal"
                                << "";
    }

    void fontFragments()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        Core_Theme theme;
        QVERIFY(theme.LoadBuiltIn(false));
        ThemeStyleCache cache;
        cache.SetTheme(&theme);
        cache.SetBaseFontSize(12.0f);
        QCOMPARE(cache.FontSizeFragment(key), expected);
    }

    void baseFontSize_data()
    {
        QTest::addColumn<float>("size");
        QTest::addColumn<float>("expected");
        // A size that is too small is not raised to the limit of 7 but replaced by 12, so 6.5 ends
        // up larger than 7 does.
        QTest::newRow("6.5 becomes 12") << 6.5f << 12.0f;
        QTest::newRow("7 stays") << 7.0f << 7.0f;
        QTest::newRow("9.5 stays") << 9.5f << 9.5f;
        QTest::newRow("negative becomes 12") << -3.0f << 12.0f;
    }

    void baseFontSize()
    {
        QFETCH(float, size);
        QFETCH(float, expected);
        ThemeStyleCache cache;
        // A new cache starts at 7, with or without a theme.
        QCOMPARE(cache.BaseFontSize(), 7.0f);
        cache.SetBaseFontSize(size);
        QCOMPARE(cache.BaseFontSize(), expected);
    }

    // Follows the counter through the whole life of a cache: 1 after the first lookup, 2 after a
    // new font size, 3 after new theme content, and no step for repeated lookups or equal values.
    void rebuildsOnlyWhenSomethingChanged()
    {
        Core_Theme theme;
        QVERIFY(theme.LoadBuiltIn(false));
        ThemeStyleCache cache;
        cache.SetTheme(&theme);
        const QString light = cache.Lookup(QStringLiteral("LabelStatusNormal"));
        QCOMPARE(cache.RebuildCount(), 1);
        cache.Lookup(QStringLiteral("LabelStatusNormal"));
        cache.Lookup(QStringLiteral("LabelError"));
        QCOMPARE(cache.RebuildCount(), 1);
        // The same base size changes nothing; a new one rebuilds at once.
        cache.SetBaseFontSize(7.0f);
        QCOMPARE(cache.RebuildCount(), 1);
        cache.SetBaseFontSize(10.0f);
        QCOMPARE(cache.RebuildCount(), 2);

        // Another theme's content in the same record: the next lookup rebuilds.
        QVERIFY(theme.LoadBuiltIn(true));
        // The cache still holds the same address, so it has to notice the change from the theme's
        // content; comparing pointers would return the light sheet.
        const QString dark = cache.Lookup(QStringLiteral("LabelStatusNormal"));
        QCOMPARE(cache.RebuildCount(), 3);
        QVERIFY(dark != light);
        QVERIFY(dark.contains(QStringLiteral("rgba( 30, 30, 30, 255 )")));
        // Reloading the same content keeps the sheets.
        QVERIFY(theme.LoadBuiltIn(true));
        cache.Lookup(QStringLiteral("LabelStatusNormal"));
        QCOMPARE(cache.RebuildCount(), 3);
    }

    void switchingRecordsRebuildsStaleSheets()
    {
        Core_Theme light;
        Core_Theme dark;
        QVERIFY(light.LoadBuiltIn(false));
        QVERIFY(dark.LoadBuiltIn(true));
        ThemeStyleCache cache;
        cache.SetTheme(&light);
        // Fills the cache with light sheets first; without this there would be nothing stale for
        // the switch to get wrong.
        cache.Lookup(QStringLiteral("LabelStatusNormal"));
        cache.SetTheme(&dark);
        // The light theme has 240, 240, 240 as this background, so finding 30, 30, 30 proves that
        // the sheet came from the second record.
        QVERIFY(cache.Lookup(QStringLiteral("LabelStatusNormal"))
                    .contains(QStringLiteral("rgba( 30, 30, 30, 255 )")));
    }

    void colorToCss()
    {
        QCOMPARE(ThemeStyleCache::ColorToCss(Qt::black), QStringLiteral("rgba( 0, 0, 0, 255 )"));
        // Alpha is written on the 0 to 255 scale like the colours, not as a fraction: 4 stays 4.
        QCOMPARE(ThemeStyleCache::ColorToCss(QColor(1, 2, 3, 4)), QStringLiteral("rgba( 1, 2, 3, 4 )"));
    }

    void devicePixels_data()
    {
        QTest::addColumn<QPoint>("in");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<QPoint>("from");
        // Results lose their fraction: 3 * 1.5 = 4.5 gives 4 and 5 * 1.5 = 7.5 gives 7; the other
        // way, 5 / 1.5 = 3.33 gives 3.
        QTest::newRow("1.5") << QPoint(3, 5) << 1.5 << QPoint(4, 7) << QPoint(2, 3);
        // Rounding down would turn -4.5 into -5 and -7.5 into -8; truncation gives -4 and -7, the
        // mirror image of the row above.
        QTest::newRow("negative truncates toward zero")
            << QPoint(-3, -5) << 1.5 << QPoint(-4, -7) << QPoint(-2, -3);
        QTest::newRow("2") << QPoint(7, 0) << 2.0 << QPoint(14, 0) << QPoint(3, 0);
        QTest::newRow("0 takes the application's") << QPoint(3, 5) << 0.0 << QPoint(3, 5) << QPoint(3, 5);
    }

    void devicePixels()
    {
        QFETCH(QPoint, in);
        QFETCH(double, ratio);
        QFETCH(QPoint, to);
        QFETCH(QPoint, from);
        // The row with ratio 0 and the fallback in r below both count on an application ratio of
        // 1, so the test stops here on a scaled screen.
        QCOMPARE(qGuiApp->devicePixelRatio(), 1.0);
        QCOMPARE(ScalePointToDevicePixels(in, ratio), to);
        QCOMPARE(ScalePointFromDevicePixels(in, ratio), from);
        QCOMPARE(ScaleSizeToDevicePixels(QSize(in.x(), in.y()), ratio), QSize(to.x(), to.y()));
        // The floating-point variant keeps the fraction: 3 at ratio 1.5 stays 4.5, where the
        // QPoint variant gives 4.
        const Point2 p = ScaleToDevicePixels(Point2(float(in.x()), float(in.y())), ratio);
        const double r = ratio > 0 ? ratio : 1.0;
        QCOMPARE(p.x, float(in.x() * r));
        QCOMPARE(p.y, float(in.y() * r));
    }

    void pointsBackFromDevicePixels()
    {
        // 4 / 1.5 = 2.67 gives 2 and 7 / 1.5 = 4.67 gives 4. The point (3, 5) scales to (4, 7), so
        // going there and back does not restore it.
        QCOMPARE(ScalePointFromDevicePixels(QPoint(4, 7), 1.5), QPoint(2, 4));
    }

    void rectScalesItsCorners()
    {
        // Corners (1, 1) and (3, 4) become (1, 1) and (4, 6).
        const QRect r = ScaleRectToDevicePixels(QRect(QPoint(1, 1), QPoint(3, 4)), 1.5);
        QCOMPARE(r.topLeft(), QPoint(1, 1));
        // QRect counts its bottom right corner as inside, so the result is 4 wide and 6 high, from
        // a source of 3 by 4.
        QCOMPARE(r.bottomRight(), QPoint(4, 6));
    }
};

QTEST_MAIN(TestThemeStyleCache)
#include "tst_themestylecache.moc"
