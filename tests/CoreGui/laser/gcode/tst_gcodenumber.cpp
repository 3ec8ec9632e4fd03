/*
 * Checks how numbers are rounded and written into G-code, and how close two values must be to
 * count as equal. Each table row goes through the formatters in turn, so they have to agree on the
 * text. Two of them also return the number they printed, which is compared with the row and, in a
 * sweep of values, with the text parsed back.
 */
#include "CoreGui/laser/gcode/GCodeNumber.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestGCodeNumber : public QObject
{
    Q_OBJECT

private slots:
    void text_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<bool>("omitZero");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<double>("printed");

        QTest::newRow("whole") << 12.0 << 3 << false << QByteArray("12") << 12.0;
        QTest::newRow("trailing zeros") << 1.50 << 3 << false << QByteArray("1.5") << 1.5;
        QTest::newRow("rounds up to whole") << 0.9996 << 3 << false << QByteArray("1") << 1.0;
        QTest::newRow("negative fraction") << -0.25 << 3 << false << QByteArray("-0.25") << -0.25;
        QTest::newRow("negative carry") << -1.9999 << 3 << false << QByteArray("-2") << -2.0;
        QTest::newRow("half away from zero") << 2.5 << 0 << false << QByteArray("3") << 3.0;
        QTest::newRow("negative half") << -0.0005 << 3 << false << QByteArray("-0.001") << -0.001;
        QTest::newRow("inner zeros kept") << 3.0405 << 4 << false << QByteArray("3.0405") << 3.0405;
        QTest::newRow("no decimals") << 1499.6 << 0 << false << QByteArray("1500") << 1500.0;
        // A negative count works like its positive twin: -2 gives two decimals. 5.125 is exact in
        // binary, so this is a true half and rounds away from zero.
        QTest::newRow("negated count") << 5.125 << -2 << false << QByteArray("5.13") << 5.13;
        // The sign survives rounding to nothing, so the text is -0, while a value of -0.0 in the
        // row below prints as plain 0.
        QTest::newRow("tiny negative") << -0.0001 << 3 << false << QByteArray("-0") << 0.0;
        QTest::newRow("zero") << 0.0 << 3 << false << QByteArray("0") << 0.0;
        QTest::newRow("negative zero") << -0.0 << 3 << false << QByteArray("0") << 0.0;
        QTest::newRow("omit: fraction") << 0.25 << 3 << true << QByteArray(".25") << 0.25;
        QTest::newRow("omit: negative") << -0.5 << 3 << true << QByteArray("-.5") << -0.5;
        QTest::newRow("omit: whole keeps zero") << 0.0 << 3 << true << QByteArray("0") << 0.0;
        QTest::newRow("omit: above one") << 10.05 << 3 << true << QByteArray("10.05") << 10.05;
        QTest::newRow("not finite") << std::numeric_limits<double>::quiet_NaN() << 3 << false
                                    << QByteArray("0") << 0.0;
    }

    void text()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(bool, omitZero);
        QFETCH(QByteArray, expected);
        QFETCH(double, printed);

        // Starts with text in the buffer to show that the formatter appends and doesn't overwrite.
        QByteArray out("X");
        const float asFloat = GCodeNumberFormat(value, decimals, out, omitZero);
        QCOMPARE(out, QByteArray("X") + expected);
        // The limit is loose because a float near 10 can be off by almost 5e-7; the double below
        // is held to 1e-12.
        QVERIFY(std::fabs(asFloat - printed) < 1e-6);

        QByteArray custom;
        const double asDouble = GCodeNumberFormatCustom(value, decimals, custom, omitZero);
        QCOMPARE(custom, expected);
        QVERIFY(std::fabs(asDouble - printed) < 1e-12);

        char buffer[32];
        // This one has no omitZero argument, so the rows that drop the leading zero can't be
        // compared. The text is taken by the returned length.
        const int n = FormatGCodeNumber(buffer, value, decimals);
        if (!omitZero)
            QCOMPARE(QByteArray(buffer, n), expected);
    }

    // What a tracking caller gets back must be what the text says, digit
    // for digit, or relative output would drift away from the controller.
    void printedValueMatchesText()
    {
        // Sweeps about -123.457 to 123.445. QCOMPARE's tolerance is relative, so a value that
        // prints as 0 has to come back as zero.
        for (int i = 0; i < 20000; ++i)
        {
            const double v = (i - 10000) * 0.0123457;
            for (int d : {0, 1, 3, 4})
            {
                QByteArray text;
                const double printed = GCodeNumberFormatCustom(v, d, text);
                QCOMPARE(printed, QByteArray(text).toDouble());
                QByteArray again;
                QCOMPARE(GCodeNumberFormat(v, d, again), float(text.toDouble()));
            }
        }
    }

    void nearlyEqual()
    {
        // The limit lies between 0.0024 and 0.0026, for negative values too.
        QVERIFY(GCodeNearlyEqual(1.0, 1.0024));
        QVERIFY(!GCodeNearlyEqual(1.0, 1.0026));
        QVERIFY(!GCodeNearlyEqual(-1.0026, -1.0));
    }
};

QTEST_APPLESS_MAIN(TestGCodeNumber)
#include "tst_gcodenumber.moc"
