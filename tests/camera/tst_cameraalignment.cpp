/*
 * Checks the arithmetic that turns four marks clicked in a camera picture into a perspective
 * matrix and a map scale, and the way both are kept on a device. The first cases start at
 * ComputeCameraAlignment, whose result carries a valid flag; StoreCameraAlignment then writes it
 * to a DeviceRecord through a CameraReproject, and ReadJson loads it back. The later cases skip
 * the marks and hand CameraReproject ready-made matrices to see how it adapts them to picture
 * sizes.
 */
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/CameraReproject.h"
#include "camera/wizards/CameraAlignment.h"
#include "support/Python.h"

#include <QLatin1StringView>
#include <QtTest>

#include <cmath>

namespace
{
// The marks as the picture view keeps them: y up.
const QList<QPointF> kMarks{QPointF(1000, -800), QPointF(1400, -800), QPointF(1400, -1200), QPointF(1000, -1200)};
const QSize kPicture(2592, 1944);

bool Near(double a, double b, double tolerance)
{
    return std::abs(a - b) <= tolerance;
}
} // namespace

class TestCameraAlignment : public QObject
{
    Q_OBJECT

private slots:
    // The marks are 400 apart, so half starts at 200. On the 600 x 400 bed it grows by 1.76727 to
    // 353.45 while i2w shrinks by the same factor, 0.45 / 1.76727 = 0.25463; imgScale is 1 /
    // 0.25463 = 3.92727 and dpm is 1000 times that. The 1600 x 1200 bed leaves the factor at 1, so
    // 0.45 and 200 stay.
    void examples_data()
    {
        QTest::addColumn<float>("bedW");
        QTest::addColumn<float>("bedH");
        QTest::addColumn<bool>("partner");
        QTest::addColumn<double>("i2w");
        QTest::addColumn<double>("imgScale");
        QTest::addColumn<double>("half");
        QTest::addColumn<double>("dpm");
        QTest::addColumn<double>("mapScale");
        QTest::newRow("600 x 400") << 600.0f << 400.0f << false << 0.25463 << 3.92727 << 353.45 << 3927.27 << 0.67712;
        QTest::newRow("1600 x 1200") << 1600.0f << 1200.0f << false << 0.45 << 2.22222 << 200.0 << 2222.22
                                     << 0.38314;
        // Only the partner flag differs from the first row. The factor drops from 1.76727 to
        // 310.048 / 200 = 1.55024.
        QTest::newRow("partner") << 600.0f << 400.0f << true << 0.29028 << 3.44498 << 310.048 << 3444.98
                                 << 0.59396;
    }
    void examples()
    {
        QFETCH(float, bedW);
        QFETCH(float, bedH);
        QFETCH(bool, partner);
        QFETCH(double, i2w);
        QFETCH(double, imgScale);
        QFETCH(double, half);
        QFETCH(double, dpm);
        QFETCH(double, mapScale);
        const CameraAlignment a = ComputeCameraAlignment(kMarks, kPicture, 1.0f, bedW, bedH, partner);
        QVERIFY(a.valid);
        QCOMPARE(a.diff, 400.0f);
        // These values do not depend on the bed, so they hold for all rows: 2592 * 0.45 = 1166.4
        // and 1944 * 0.45 = 874.8.
        QVERIFY(Near(a.initialI2W, 0.45, 1e-6));
        QVERIFY(Near(a.w, 1166.4, 1e-3));
        QVERIFY(Near(a.h, 874.8, 1e-3));
        QVERIFY2(Near(a.i2w, i2w, 5e-5), qPrintable(QString::number(a.i2w)));
        QVERIFY2(Near(a.imgScale, imgScale, 5e-5), qPrintable(QString::number(a.imgScale)));
        QVERIFY2(Near(a.half, half, 5e-3), qPrintable(QString::number(a.half)));
        QVERIFY2(Near(a.dpm, dpm, 5e-3), qPrintable(QString::number(a.dpm)));
        QVERIFY2(Near(a.mapScale, mapScale, 5e-5), qPrintable(QString::number(a.mapScale)));
        // Mark 1 goes to the upper left of a square about the picture centre.
        QVERIFY(Near(a.destination[0].x, 1296.0 - half, 5e-3));
        // Here y counts downward, unlike in kMarks, so subtracting half from 972 gives the top
        // edge.
        QVERIFY(Near(a.destination[0].y, 972.0 - half, 5e-3));
        QVERIFY(Near(a.destination[2].x, 1296.0 + half, 5e-3));
        QVERIFY(Near(a.destination[3].y, 972.0 + half, 5e-3));
        // The smaller of xs and ys is the factor behind half: 200 * 1.76727 = 353.45. Corner 0
        // then lies at 1296 - 353.45 = 942.55 and 972 - 353.45 = 618.55, and corner 3 straight
        // below it at 972 + 353.45 = 1325.45.
        if (!partner && bedW == 600.0f)
        {
            QVERIFY(Near(a.xs, 1.76727, 5e-5));
            QVERIFY(Near(a.ys, 1.98818, 5e-5));
            QVERIFY(Near(a.destination[0].x, 942.55, 5e-3) && Near(a.destination[0].y, 618.55, 5e-3));
            QVERIFY(Near(a.destination[3].x, 942.55, 5e-3) && Near(a.destination[3].y, 1325.45, 5e-3));
        }
    }

    // numpy solves the same four-point system on its own.
    void perspectiveMatchesNumpy()
    {
        const CameraAlignment a = ComputeCameraAlignment(kMarks, kPicture, 1.0f, 600.0f, 400.0f, false);
        QVERIFY(a.valid);
        // Twelve significant digits are more than a float holds, so numpy works on the same
        // points. The comma after the last tuple is legal in a Python list.
        QString points;
        for (int i = 0; i < 4; ++i)
            points += QStringLiteral("(%1,%2,%3,%4),")
                          .arg(double(a.source[i].x), 0, 'g', 12)
                          .arg(double(a.source[i].y), 0, 'g', 12)
                          .arg(double(a.destination[i].x), 0, 'g', 12)
                          .arg(double(a.destination[i].y), 0, 'g', 12);
        // Each pair of points gives two linear equations, from u = (h0 x + h1 y + h2) / (h6 x + h7
        // y + 1) and the same form for v. Four pairs settle the eight unknowns; the ninth entry is
        // fixed at 1 and appended before printing.
        const QString script = QStringLiteral(
                                   "import numpy as np\n"
                                   "pts=[%1]\n"
                                   "A=[];b=[]\n"
                                   "for x,y,u,v in pts:\n"
                                   "  A.append([x,y,1,0,0,0,-u*x,-u*y]);b.append(u)\n"
                                   "  A.append([0,0,0,x,y,1,-v*x,-v*y]);b.append(v)\n"
                                   "h=np.linalg.solve(np.array(A,float),np.array(b,float))\n"
                                   "print(' '.join(repr(float(t)) for t in list(h)+[1.0]))\n")
                                   .arg(points);
        QByteArray output;
        QString error;
        if (!RunPython(script, QByteArray(), output, error))
            QFAIL(qPrintable(error));
        const QList<QByteArray> numbers = output.trimmed().split(' ');
        QCOMPARE(numbers.size(), 9);
        for (int k = 0; k < 9; ++k)
        {
            const double want = numbers[k].toDouble();
            const double got = a.perspective.at<double>(k / 3, k % 3);
            // The tolerance is absolute for entries up to 1 and relative above that, because the
            // shift terms can be far larger than the projective ones.
            QVERIFY2(Near(got, want, 1e-6 * std::max(1.0, std::abs(want))),
                     qPrintable(QStringLiteral("%1: %2 vs %3").arg(k).arg(got).arg(want)));
        }
    }

    // Each list spoils the four-point solution in its own way: two equal marks, four equal marks,
    // no enclosed area, or one mark too few.
    void degenerateMarksStoreNothing_data()
    {
        QTest::addColumn<QList<QPointF>>("marks");
        QTest::newRow("coincident") << QList<QPointF>{QPointF(5, -5), QPointF(5, -5), QPointF(9, -5), QPointF(9, -9)};
        QTest::newRow("all on one spot") << QList<QPointF>(4, QPointF(100, -100));
        QTest::newRow("collinear") << QList<QPointF>{QPointF(0, 0), QPointF(100, 0), QPointF(200, 0), QPointF(300, 0)};
        QTest::newRow("three marks") << QList<QPointF>{QPointF(0, 0), QPointF(100, 0), QPointF(100, -100)};
    }
    void degenerateMarksStoreNothing()
    {
        QFETCH(QList<QPointF>, marks);
        const CameraAlignment a = ComputeCameraAlignment(marks, kPicture, 1.0f, 600.0f, 400.0f, false);
        QVERIFY(!a.valid);
        // Both targets start out empty, so anything written by a refused store would show.
        DeviceRecord device;
        CameraReproject record;
        QVERIFY(!StoreCameraAlignment(a, kPicture, record, &device, nullptr));
        QVERIFY(device.settings.isEmpty());
        QVERIFY(!record.hasInversePerspective);
    }

    void storesTheAlignment()
    {
        const CameraAlignment a = ComputeCameraAlignment(kMarks, kPicture, 1.0f, 600.0f, 400.0f, false);
        DeviceRecord device;
        // Set to true beforehand, so that reading false later proves the store itself overwrote
        // it.
        device.SetSettingBool(QLatin1StringView("isHeadCamera"), true);
        CameraReproject record;
        QVERIFY(StoreCameraAlignment(a, kPicture, record, &device, nullptr));
        bool head = true;
        QVERIFY(device.GetSettingBool(QLatin1StringView("isHeadCamera"), head));
        QVERIFY(!head);
        float scale = 0.0f;
        QVERIFY(device.GetSettingFloat(QLatin1StringView("mapScale"), scale));
        QVERIFY(Near(scale, 0.67712, 5e-5));
        QList<double> m;
        QVERIFY(device.GetSettingFloatList(QLatin1StringView("inversePerspective"), m));
        QCOMPARE(m.size(), 9);
        // The stored list runs down the columns: m[1] is row 1, column 0, and m[3] is row 0,
        // column 1. A reader that fills by rows would get the transpose.
        for (int k = 0; k < 9; ++k)
            QCOMPARE(m[k], a.perspective.at<double>(k % 3, k / 3));
        // And reads back as the record's own.
        CameraReproject read;
        read.ReadJson(device);
        QVERIFY(read.hasInversePerspective);
        QCOMPARE(read.mapScale, scale);
    }

    void identityStoresColumnByColumn()
    {
        DeviceRecord device;
        CameraReproject record;
        // The identity has zeros in the shift and projective terms, the ones a size difference
        // scales, so the picture size cannot alter the nine values.
        record.SetInversePerspective(cv::Mat::eye(3, 3, CV_64F), QSize(640, 480), &device);
        QList<double> m;
        QVERIFY(device.GetSettingFloatList(QLatin1StringView("inversePerspective"), m));
        QCOMPARE(m, (QList<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    }

    // Shift terms scale with the size and projective terms inversely: for 1296 of 2592, 30 becomes
    // 15 and 1e-4 becomes 2e-4. An empty calibration size leaves the matrix as given.
    void sizeAdjustment_data()
    {
        QTest::addColumn<QSize>("calibration");
        QTest::addColumn<double>("shiftFactor");
        QTest::addColumn<double>("projectiveFactor");
        QTest::newRow("1296 x 972 of 2592 x 1944") << QSize(1296, 972) << 0.5 << 2.0;
        QTest::newRow("same size") << QSize(2592, 1944) << 1.0 << 1.0;
        QTest::newRow("no calibration size") << QSize(0, 0) << 1.0 << 1.0;
    }
    void sizeAdjustment()
    {
        QFETCH(QSize, calibration);
        QFETCH(double, shiftFactor);
        QFETCH(double, projectiveFactor);
        const cv::Mat m = (cv::Mat_<double>(3, 3) << 1.1, 0.2, 30.0, -0.1, 0.9, 40.0, 1e-4, 2e-4, 1.0);
        CameraReproject record;
        record.cameraSize = calibration;
        record.SetInversePerspective(m, kPicture, nullptr);
        const cv::Mat& t = record.inversePerspective;
        QCOMPARE(t.at<double>(0, 2), 30.0 * shiftFactor);
        QCOMPARE(t.at<double>(1, 2), 40.0 * shiftFactor);
        QCOMPARE(t.at<double>(2, 0), 1e-4 * projectiveFactor);
        QCOMPARE(t.at<double>(2, 1), 2e-4 * projectiveFactor);
        QCOMPARE(t.at<double>(0, 0), 1.1);
        QCOMPARE(t.at<double>(1, 1), 0.9);
        QCOMPARE(t.at<double>(0, 1), 0.2);
        QCOMPARE(t.at<double>(2, 2), 1.0);
    }

    // What is stored for one size comes back for that size, even when the
    // aspect ratio differs from the calibration's.
    void scaledInverseUndoesTheAdjustment_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::newRow("half") << QSize(1296, 972);
        // Here the axes have different ratios, 2592 / 1280 = 2.025 and 1944 / 720 = 2.7, so
        // undoing the change with a single factor for both would miss.
        QTest::newRow("other aspect") << QSize(1280, 720);
    }
    void scaledInverseUndoesTheAdjustment()
    {
        QFETCH(QSize, picture);
        const cv::Mat m = (cv::Mat_<double>(3, 3) << 1.1, 0.2, 30.0, -0.1, 0.9, 40.0, 1e-4, 2e-4, 1.0);
        CameraReproject record;
        record.cameraSize = kPicture;
        record.SetInversePerspective(m, picture, nullptr);
        cv::Mat back;
        record.ScaledInversePerspective(back, picture);
        // NORM_INF is the largest absolute difference among the nine entries, so each one has to
        // come back.
        QVERIFY(cv::norm(back - m, cv::NORM_INF) < 1e-9);
    }
};

QTEST_GUILESS_MAIN(TestCameraAlignment)
#include "tst_cameraalignment.moc"
