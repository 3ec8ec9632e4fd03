// The camera wizards' pictures: every one the wizards load is compiled in,
// and each is what its SVG source beside it renders to (rsvg-convert draws
// the source again), so a picture cannot lag behind its drawing.

#include "support/WindowTesting.h"

#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace
{
// Mean difference of the channels, 0 to 255.
double MeanDifference(const QImage& a, const QImage& b)
{
    // One common format without alpha, so that a JPEG and a PNG compare channel by channel.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    // The loops follow the first picture's size, so the caller must have found both sizes equal
    // and not empty.
    for (int row = 0; row < x.height(); ++row)
    {
        for (int col = 0; col < x.width(); ++col)
        {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Three channels per pixel: in a 2 by 1 picture with one pixel black against white the sum is
    // 765, and 765 / 6 gives 127.5.
    return sum / (3.0 * double(x.width()) * double(x.height()));
}

// Pixels darker than the picture's background by a clear margin.
int InkPixels(const QImage& picture)
{
    // Strong colours count as ink as well: qGray weighs pure red as 87, below 160, but pure yellow
    // as 215, above it.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int ink = 0;
    for (int row = 0; row < rgb.height(); ++row)
        for (int col = 0; col < rgb.width(); ++col)
            if (qGray(rgb.pixel(col, row)) < 160)
                ++ink;
    return ink;
}
} // namespace

class TestWizardPictures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Q_INIT_RESOURCE(kerfwerks); }

    void picturesMatchTheirSources_data()
    {
        QTest::addColumn<QString>("resource");
        // Each n adds two rows, for n = 3 "graphics/tictac_3.jpg" and "corvane/c2_tictac_3.jpg".
        for (int n = 1; n <= 9; ++n)
        {
            QTest::addRow("position board %d", n) << QStringLiteral("graphics/tictac_%1.jpg").arg(n);
            QTest::addRow("Corvane 2 position board %d", n)
                << QStringLiteral("corvane/c2_tictac_%1.jpg").arg(n);
        }
        for (const char* name : {"capture_angle", "capture_angle_overhead", "capture_angle_overhead_facing",
                                 "capture_angle_overhead_flat"})
            QTest::addRow("%s", name) << QStringLiteral("graphics/%1.png").arg(QLatin1String(name));
        QTest::newRow("alignment targets") << QStringLiteral("graphics/alignment-targets.png");
    }

    void picturesMatchTheirSources()
    {
        QFETCH(QString, resource);
        const QImage kept(QStringLiteral(":/res/") + resource);
        QVERIFY2(!kept.isNull(), qPrintable(resource));
        // Over half a percent of the pixels must be ink: 400 by 300 needs more than 600. A blank
        // picture thus fails even if its source renders blank too.
        QVERIFY2(InkPixels(kept) > kept.width() * kept.height() / 200, qPrintable(resource));

        // Drops only the part after the last dot: "graphics/tictac_3.jpg" becomes
        // "graphics/tictac_3.svg" below the source folder.
        const QString source = QStringLiteral(KW_RESOURCES_DIR "/") +
                               resource.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".svg");
        QVERIFY2(QFile::exists(source), qPrintable(source));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString rendered = dir.filePath(QStringLiteral("rendered.png"));
        QByteArray out;
        // The white background fills transparent areas before the comparison drops alpha. The
        // tool's output serves as the failure message.
        QVERIFY2(RunTool(QStringLiteral("rsvg-convert"),
                         {QStringLiteral("--background-color=white"), QStringLiteral("-o"), rendered, source},
                         out),
                 out.constData());
        const QImage drawn(rendered);
        QVERIFY(!drawn.isNull());
        // Must come before MeanDifference, which would otherwise read outside a smaller second
        // picture; a failed QCOMPARE leaves the test here.
        QCOMPARE(kept.size(), drawn.size());
        // The limit is an average over the whole picture: one percent of the pixels turned from
        // white to black gives 2.55 and fails.
        const double difference = MeanDifference(kept, drawn);
        // The JPEG files differ a little where their edges are.
        QVERIFY2(difference < 2.0, qPrintable(QStringLiteral("%1: %2").arg(resource).arg(difference)));
    }
};

QTEST_GUILESS_MAIN(TestWizardPictures)
#include "tst_wizardpictures.moc"
