/*
 * Checks how a CameraReproject record takes lens and alignment values from a device's JSON
 * settings, writes the lens part back, and keeps its calibration samples in step. The reading
 * tests build a DeviceRecord from JSON text, pass it to ReadJson, and look at the matrices and at
 * the flags that say whether they may be used. The writing tests call WriteLensJson on a separate
 * DeviceRecord, so that what it adds or leaves alone can be seen. The sample tests add numbered
 * point sets and follow commitIndex and commitStack through commit, revert, rollback and clear.
 */
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/CameraReproject.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <opencv2/calib3d.hpp>

namespace
{
DeviceRecord DeviceWith(const char* json)
{
    // The text must stay alive for the length of the call. Callers that build it in a QByteArray
    // keep that in a local variable and pass constData().
    DeviceRecord device;
    device.settings = ParseJsonObject(json);
    return device;
}

QList<double> Column(const cv::Mat& m)
{
    QList<double> values;
    // Reads column 0 as double, so the matrix must be CV_64F; at() does not convert other element
    // types. An empty matrix has no rows and gives an empty list.
    for (int r = 0; r < m.rows; ++r)
        values.append(m.at<double>(r, 0));
    return values;
}

QList<double> Numbers(const QJsonValue& value)
{
    QList<double> values;
    // A missing key or a value that is no array gives an empty list, and an entry that is no
    // number counts as 0, so neither can match the lists expected here.
    for (const QJsonValue& v : value.toArray())
        values.append(v.toDouble());
    return values;
}

void AddSets(CameraReproject& record, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The tag is the set's index at the time it is added, so numbering carries on from what is
        // there: after eight sets tagged 0 to 7 the next one gets 8. Image and object points grow
        // together, as they must stay paired set by set.
        const float tag = float(record.imagePoints.size());
        record.imagePoints.push_back({cv::Point2f(tag, 0.0f), cv::Point2f(tag, 1.0f)});
        record.objectPoints.push_back({cv::Point3f(tag, 0.0f, 0.0f), cv::Point3f(tag, 1.0f, 0.0f)});
    }
}
} // namespace

// Each test starts from a record of its own, so no order among the tests is needed.
class TestCameraReproject : public QObject
{
    Q_OBJECT

private slots:
    void defaults()
    {
        const CameraReproject record;
        QCOMPARE(record.cameraSize, QSize(0, 0));
        QVERIFY(record.cameraMatrix.empty());
        QVERIFY(!record.isCalibrated);
        QVERIFY(!record.hasInversePerspective);
        QCOMPARE(record.mapScale, 1.0f);
        QCOMPARE(record.calibrationPattern, 1);
        QCOMPARE(record.pinholeFlags, 0x20000);
        // A new record has no maps yet, so it starts out stale.
        QVERIFY(record.mapsStale);
    }

    void cameraMatrixReadsColumnByColumnAndWritesBack()
    {
        // The index in the flat list is column * 3 + row: 1296 is at index 6, hence column 2, row
        // 0, and 972 at index 7 goes to column 2, row 1. Read row by row, both would land in the
        // bottom row.
        const DeviceRecord device = DeviceWith(
            R"({"cameraMatrix": [2000, 0, 0, 0, 2100, 0, 1296, 972, 1],
                "distortionMatrix": [0.1, -0.2, 0.003, 0.004, 0.5], "cameraIsFisheye": false})");
        CameraReproject record;
        record.ReadJson(device);
        QVERIFY(record.isCalibrated);
        QCOMPARE(record.cameraMatrix.rows, 3);
        QCOMPARE(record.cameraMatrix.cols, 3);
        QCOMPARE(record.cameraMatrix.type(), CV_64F);
        QCOMPARE(record.cameraMatrix.at<double>(0, 0), 2000.0); // fx
        QCOMPARE(record.cameraMatrix.at<double>(1, 1), 2100.0); // fy
        QCOMPARE(record.cameraMatrix.at<double>(0, 2), 1296.0); // cx
        QCOMPARE(record.cameraMatrix.at<double>(1, 2), 972.0);  // cy
        QCOMPARE(record.cameraMatrix.at<double>(2, 2), 1.0);

        DeviceRecord out;
        record.WriteLensJson(out);
        // The writer must use the same column order as the reader. The round trip alone would also
        // pass if both went row by row, so the single cells are checked above as well.
        QCOMPARE(Numbers(out.settings.value("cameraMatrix")),
                 (QList<double>{2000, 0, 0, 0, 2100, 0, 1296, 972, 1}));
        QCOMPARE(Numbers(out.settings.value("distortionMatrix")),
                 (QList<double>{0.1, -0.2, 0.003, 0.004, 0.5}));
        QCOMPARE(out.settings.value("cameraIsFisheye"), QJsonValue(false));
    }

    void malformedCameraMatrixIsIgnored_data()
    {
        QTest::addColumn<QString>("matrix");
        // Both a wrong count and a wrong type reject the matrix as a whole; a string is refused
        // even if it spells a number.
        QTest::newRow("8 numbers") << "[2000, 0, 0, 0, 2100, 0, 1296, 972]";
        QTest::newRow("10 numbers") << "[2000, 0, 0, 0, 2100, 0, 1296, 972, 1, 1]";
        QTest::newRow("a string among 9") << R"([2000, 0, 0, 0, "2100", 0, 1296, 972, 1])";
        QTest::newRow("not an array") << "2000";
    }

    void malformedCameraMatrixIsIgnored()
    {
        QFETCH(QString, matrix);
        CameraReproject record;
        // A good lens first, so that "left as it was" can be seen.
        record.ReadJson(DeviceWith(R"({"cameraMatrix": [10, 0, 0, 0, 20, 0, 30, 40, 1],
                                       "distortionMatrix": [1, 2, 3, 4]})"));
        QVERIFY(record.isCalibrated);
        const QByteArray json =
            QStringLiteral(R"({"cameraMatrix": %1, "distortionMatrix": [0.1, 0.2, 0.3, 0.4]})")
                .arg(matrix)
                .toUtf8();
        // The second read has a bad matrix but a good distortion list. The distortion is replaced,
        // the matrix keeps its old cells, and isCalibrated turns false. Code using the record must
        // therefore go by isCalibrated: a filled cameraMatrix may be left over from an earlier
        // read and not belong to the distortion beside it.
        record.ReadJson(DeviceWith(json.constData()));
        QVERIFY(!record.isCalibrated);
        QCOMPARE(record.cameraMatrix.at<double>(0, 0), 10.0);
        QCOMPARE(record.cameraMatrix.at<double>(1, 2), 40.0);
        QCOMPARE(Column(record.distortionMatrix), (QList<double>{0.1, 0.2, 0.3, 0.4}));
    }

    void distortionCountFollowsTheLensModel_data()
    {
        QTest::addColumn<bool>("fisheye");
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("kept"); // 0: rejected
        // Surplus coefficients are cut from the end, not refused: 20 become 14 for a pinhole lens,
        // 5 become 4 for a fisheye. Three are too few for either.
        QTest::newRow("pinhole 20 keeps 14") << false << 20 << 14;
        QTest::newRow("pinhole 14") << false << 14 << 14;
        QTest::newRow("pinhole 5") << false << 5 << 5;
        QTest::newRow("fisheye 5 keeps 4") << true << 5 << 4;
        QTest::newRow("fisheye 4") << true << 4 << 4;
        QTest::newRow("pinhole 3 rejected") << false << 3 << 0;
        QTest::newRow("fisheye 3 rejected") << true << 3 << 0;
    }

    void distortionCountFollowsTheLensModel()
    {
        QFETCH(bool, fisheye);
        QFETCH(int, given);
        QFETCH(int, kept);
        QJsonArray coefficients;
        QList<double> expected;
        for (int i = 0; i < given; ++i)
        {
            // The values 0.01, 0.02 and so on all differ, so the comparison shows that the first
            // ones are kept and in order. Both lists use the same expression, which makes exact
            // equality of the doubles fair.
            coefficients.append(0.01 * (i + 1));
            if (i < kept)
                expected.append(0.01 * (i + 1));
        }
        DeviceRecord device;
        device.settings.insert("cameraIsFisheye", fisheye);
        device.settings.insert("cameraMatrix", QJsonArray{1000, 0, 0, 0, 1000, 0, 640, 480, 1});
        device.settings.insert("distortionMatrix", coefficients);
        CameraReproject record;
        record.ReadJson(device);
        QCOMPARE(record.cameraIsFisheye, fisheye);
        // The camera matrix is good in every row, so a rejected distortion list by itself is
        // enough to leave the record uncalibrated.
        QCOMPARE(record.isCalibrated, kept > 0);
        if (kept > 0)
        {
            QCOMPARE(record.distortionMatrix.cols, 1);
            QCOMPARE(Column(record.distortionMatrix), expected);
        }
        else
        {
            QVERIFY(record.distortionMatrix.empty());
        }
    }

    void sizeKeysAreWrittenOnlyWhenBothAreSet_data()
    {
        QTest::addColumn<QString>("sizes");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QSize>("size");
        QTest::newRow("preset: no size keys") << "" << false << QSize(0, 0);
        QTest::newRow("2592 x 1944") << R"("cameraSizeX": 2592, "cameraSizeY": 1944,)" << true
                                     << QSize(2592, 1944);
        // 2592.9 becomes 2592, not 2593: the fraction is dropped without rounding.
        QTest::newRow("fractions cut")
            << R"("cameraSizeX": 2592.9, "cameraSizeY": 1944.2,)" << true << QSize(2592, 1944);
        // The width that was given is still read, but a size with a 0 in it is not written, so
        // cameraSizeX does not come back out either.
        QTest::newRow("only one size") << R"("cameraSizeX": 2592,)" << false << QSize(2592, 0);
    }

    void sizeKeysAreWrittenOnlyWhenBothAreSet()
    {
        QFETCH(QString, sizes);
        QFETCH(bool, written);
        QFETCH(QSize, size);
        // The rows with sizes end in a comma, so the text fits in front of the next key; the empty
        // row leaves valid JSON too.
        const QByteArray json = QStringLiteral(R"({%1 "cameraIsFisheye": true,
            "cameraMatrix": [1500, 0, 0, 0, 1500, 0, 1296, 972, 1], "distortionMatrix": [0.1, 0.2, 0.3, 0.4]})")
                                    .arg(sizes)
                                    .toUtf8();
        CameraReproject record;
        record.ReadJson(DeviceWith(json.constData()));
        QCOMPARE(record.cameraSize, size);
        // Starts empty, so a key found in it can only come from WriteLensJson.
        DeviceRecord out;
        record.WriteLensJson(out);
        QCOMPARE(out.settings.contains("cameraSizeX"), written);
        QCOMPARE(out.settings.contains("cameraSizeY"), written);
        if (written)
        {
            QCOMPARE(out.settings.value("cameraSizeX").toInt(), size.width());
            QCOMPARE(out.settings.value("cameraSizeY").toInt(), size.height());
        }
        QCOMPARE(out.settings.value("cameraIsFisheye"), QJsonValue(true));
        // The lens part only.
        QVERIFY(!out.settings.contains("inversePerspective"));
        QVERIFY(!out.settings.contains("mapScale"));
    }

    void uncalibratedRecordWritesNoMatrix()
    {
        const CameraReproject record;
        DeviceRecord out;
        // A matrix is already there before the write. An uncalibrated record neither overwrites
        // nor removes it, yet the fisheye flag is written regardless.
        out.settings.insert("cameraMatrix", QJsonArray{1, 0, 0, 0, 1, 0, 0, 0, 1});
        record.WriteLensJson(out);
        QCOMPARE(Numbers(out.settings.value("cameraMatrix")), (QList<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
        QVERIFY(!out.settings.contains("distortionMatrix"));
        QCOMPARE(out.settings.value("cameraIsFisheye"), QJsonValue(false));
    }

    void alignmentKeys()
    {
        CameraReproject record;
        record.ReadJson(
            DeviceWith(R"({"inversePerspective": [1, 2, 3, 4, 5, 6, 7, 8, 9], "mapScale": 2.5})"));
        QVERIFY(record.hasInversePerspective);
        // Alignment and lens have separate flags; reading one does not make the other valid.
        QVERIFY(!record.isCalibrated);
        QCOMPARE(record.inversePerspective.at<double>(0, 1), 4.0); // column by column
        QCOMPARE(record.inversePerspective.at<double>(2, 0), 3.0);
        QCOMPARE(record.mapScale, 2.5f);

        // The two keys fall back differently. A bad inversePerspective clears its flag but leaves
        // the old cells in place, whereas a bad mapScale does not keep 2.5 but returns to the
        // default of 1.
        record.ReadJson(DeviceWith(R"({"inversePerspective": [1, 2, 3], "mapScale": "big"})"));
        QVERIFY(!record.hasInversePerspective);
        QCOMPARE(record.inversePerspective.at<double>(0, 1), 4.0); // kept
        QCOMPARE(record.mapScale, 1.0f);
    }

    void readingMarksTheMapsStale()
    {
        CameraReproject record;
        // Stale is the default, so it has to be cleared first for the effect of reading to show.
        // map1 gets a size so that a release of it would be noticed.
        record.mapsStale = false;
        record.map1 = cv::Mat(2, 2, CV_16SC2);
        record.ReadJson(DeviceWith(R"({"cameraMatrix": [2000, 0, 0, 0, 2100, 0, 1296, 972, 1],
                                       "distortionMatrix": [0.1, 0.2, 0.3, 0.4]})"));
        QVERIFY(record.mapsStale);
        QVERIFY(!record.map1.empty()); // rebuilt when next used, not dropped here
    }

    void samplesCommitRevertAndRollBack()
    {
        CameraReproject record;
        MessageCapture log;
        AddSets(record, 8);
        // A commit pushes the previous commitIndex onto the stack and moves the index to the
        // number of sets: 0 is pushed and the index becomes 8.
        record.CommitSamples();
        QCOMPARE(record.commitIndex, 8);
        QCOMPARE(record.commitStack, (QList<qint32>{0}));

        AddSets(record, 4);
        // Reverting drops the sets past commitIndex, 12 down to 8, in both point lists. The stack
        // is untouched, as the {0, 8} after the next commit shows.
        record.RevertSamples();
        QCOMPARE(record.SampleCount(), 8);
        QCOMPARE(int(record.objectPoints.size()), 8);
        QCOMPARE(record.imagePoints.back().front().x, 7.0f); // the first eight stay

        AddSets(record, 4);
        record.CommitSamples();
        QCOMPARE(record.commitIndex, 12);
        QCOMPARE(record.commitStack, (QList<qint32>{0, 8}));

        // Rolling back pops the top of the stack into commitIndex, here 8, and with trim also cuts
        // the point lists to that length.
        record.RollbackSamples(true);
        QCOMPARE(record.commitIndex, 8);
        QCOMPARE(record.commitStack, (QList<qint32>{0}));
        QCOMPARE(record.SampleCount(), 8);
        QCOMPARE(int(record.objectPoints.size()), 8);

        // The popped index is 0, but the eight sets remain and now lie past commitIndex, as they
        // did before the first commit.
        record.RollbackSamples(false); // without trim the sets stay
        QCOMPARE(record.commitIndex, 0);
        QCOMPARE(record.SampleCount(), 8);
        QVERIFY(record.commitStack.isEmpty());

        QCOMPARE(log.DebugTexts(), (QStringList{"samples committed, index: 8", "samples reverted, index: 8",
                                                "samples committed, index: 12", "samples rollback, index: 8",
                                                "samples rollback, index: 0"}));
    }

    void rollbackOnAnEmptyStackStillLogs()
    {
        CameraReproject record;
        AddSets(record, 3);
        // Set by hand, so that the index is 2 while the stack is empty. With nothing to pop, the
        // rollback leaves the index alone and does not trim either: three sets remain, not two.
        record.commitIndex = 2;
        MessageCapture log;
        record.RollbackSamples(true);
        QCOMPARE(record.commitIndex, 2);
        QCOMPARE(record.SampleCount(), 3);
        QCOMPARE(log.DebugTexts(), QStringList{"samples rollback, index: 2"});
    }

    void clearSamplesStartsOver()
    {
        CameraReproject record;
        AddSets(record, 5);
        record.CommitSamples();
        // These fields get values other than their defaults, so that one left out of the clearing
        // would be noticed. The commit before has put a 0 on the stack and moved commitIndex to 5.
        record.acceptedImages = 5;
        record.capturePosition = 4;
        record.avgReprojectionError = 0.7f;
        record.lastViewError = 8888.0f;
        record.mapsStale = false;
        record.ClearSamples();
        QCOMPARE(record.SampleCount(), 0);
        QVERIFY(record.objectPoints.empty());
        QVERIFY(record.commitStack.isEmpty());
        QCOMPARE(record.acceptedImages, 0);
        QCOMPARE(record.capturePosition, 0);
        QCOMPARE(record.commitIndex, 0);
        QCOMPARE(record.avgReprojectionError, 0.0f);
        QCOMPARE(record.lastViewError, 0.0f);
        // Clearing the samples also makes the maps stale, just as reading new settings does.
        QVERIFY(record.mapsStale);
    }
};

// No widgets are involved, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestCameraReproject)
#include "tst_camerareproject.moc"
