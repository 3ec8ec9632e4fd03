/*
 * Checks the fixed camera data: control names, camera models with their mounting geometry, and the
 * lens presets compiled in as resources. The expected preset numbers are kept once, in
 * ExpectedPresets, and are compared along two paths. One goes through LoadLensPreset into a
 * CameraReproject record, the other hands the raw resource text to Python's json module, so a
 * mistake in the loader cannot hide one in the files. The resource path needs a preset loaded
 * first, because that registers the resources.
 */
#include "camera/calibration/CameraReproject.h"
#include "camera/calibration/CameraTables.h"
#include "support/Python.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QtTest>

#include <array>

namespace
{
// The built-in lens calibrations as published for the camera models.
struct PresetRow
{
    // The preset's file name without directory and extension. LensPresetPath turns it into a
    // resource path.
    const char* stem;
    bool fisheye;
    // Focal lengths and principal point in pixels, named as OpenCV's camera matrix uses them.
    double fx, fy, cx, cy;
    // Four coefficients for a fisheye lens, five for a pinhole lens. The last test checks this
    // count against the fisheye flag.
    QList<double> distortion;
};

// The list is built on the first call and kept, so the returned reference stays valid for the
// whole run. It holds 13 rows, including varn-2, which can be loaded but is not offered to the
// user.
const QList<PresetRow>& ExpectedPresets()
{
    // clang-format off
    static const QList<PresetRow> rows{
        {"varn-1", true, 3198.055167462105, 3183.666911961045, 1289.693605432646, 1003.1786529462297,
         {0.5226775399275964, 0.9653095674660017, -19.76634918750103, 68.47136040163973}},
        {"varn-2", true, 2508.879892363421, 2500.9049742563525, 1379.4509622736964, 1060.4653619939834,
         {0.5583350587102088, -0.8306237262161218, -0.7946055442177632, 6.302938104478285}},
        {"varn-3", true, 1624.039656040981, 1619.2933932804458, 1296.6148038960926, 971.9358408793553,
         {0.22339214134799038, 0.6193560313286964, -0.885051965647795, 0.8074474675672971}},
        {"varn-4", true, 2071.127304460532, 2062.926570052171, 1335.3241571905962, 929.677830977975,
         {-0.12120562507622927, -0.02047218524856676, -0.0375729612691812, 0.0667161629033576}},
        {"varn-5", true, 1889.7536099534946, 1883.896319064147, 1328.007591912975, 1005.5568738306247,
         {-0.13302202943832442, -0.04211679255554508, 0.06058139493504838, -0.04846079892196725}},
        {"varn-6", true, 1527.3629080121416, 1522.1282747920613, 1164.2890182402073, 1158.7831506331115,
         {-0.04066504065377248, -0.03861095668450222, 0.030382542527838462, -0.010934235666821723}},
        {"varn-7", true, 1439.5576489809798, 1436.049663385261, 1346.4234394287507, 1064.6883050774707,
         {-0.060746630266265936, -0.016732482327288738, 0.013146667436408339, -0.006208075735286458}},
        {"tolle-1", true, 2375.2802485597254, 2370.364632469849, 1665.955748467825, 1047.491730375685,
         {0.2863197293873785, 0.07411248920680308, 0.024220196833449895, -0.09228953394218405}},
        {"tolle-2", false, 2621.5754885573615, 2610.2009925149646, 1849.2826292970349, 1003.4535513912131,
         {-0.030102432280855265, 0.11753576149265182, -0.0022764606559610013, -0.0005395119887065892,
          -0.13116765471474512}},
        {"tolle-3", false, 1659.7966803654656, 1653.4972793896195, 1910.3140364761266, 1022.1413650092359,
         {0.004026880018854584, -0.013626223574357227, -0.0010128811954128209, -0.000233255132475172,
          0.0016997077896991324}},
        {"tolle-4", true, 1663.8554347110842, 1659.326229524759, 1890.217534919469, 1004.445067340687,
         {0.30646701836792467, -0.11000452714885571, 0.14635034971381755, -0.06373873379485895}},
        {"ketto-1", false, 2662.9145480635048, 2651.486741085559, 1630.2458986824442, 1264.5925668005832,
         {0.14425672044275326, -0.0565030956554186, 0.0024967927762950576, -0.00232699958849859,
          -0.5090125080989446}},
        {"ketto-2", true, 2043.5003036890632, 2038.0671301118014, 1471.5926939782812, 1284.692663738641,
         {-0.07260434927630276, -0.0073724932748444804, -0.003733301458607843, 0.0017322634745412014}},
    };
    // clang-format on
    return rows;
}

// Finds a model by its exact, case-sensitive name. It returns null for an unknown name, so a
// caller that uses the result directly must pass a name from the table.
const CameraModel* Model(const char* name)
{
    for (const CameraModel& m : CameraModelTable)
        if (qstrcmp(m.name, name) == 0)
            return &m;
    return nullptr;
}

// Returns an empty array both for a file that cannot be opened and for an empty one. The caller
// treats the two alike, as a missing preset.
QByteArray ResourceBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}
} // namespace

class TestCameraTables : public QObject
{
    Q_OBJECT

private slots:
    // The map sorts by key while the list carries an order of its own: whitebalance comes ninth in
    // the map but fourth in the list. Code that needs the list's order must not iterate the map.
    void controlMapIteratesByKeyWhileTheListKeepsItsOrder()
    {
        const QStringList iterated = CameraControlNames().keys();
        QCOMPARE(iterated, (QStringList{"brightness", "contrast", "exposure", "focus", "hue", "pan", "roll",
                                        "tilt", "whitebalance", "zoom"}));
        QCOMPARE(CameraControlKeys(), (QStringList{"brightness", "contrast", "exposure", "whitebalance",
                                                   "hue", "focus", "roll", "pan", "tilt", "zoom"}));
    }

    void controlTitles_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("title");
        QTest::newRow("contrast") << "contrast"
                                  << "Contrast";
        QTest::newRow("brightness") << "brightness"
                                    << "Brightness";
        QTest::newRow("exposure") << "exposure"
                                  << "Exposure";
        QTest::newRow("whitebalance") << "whitebalance"
                                      << "White Balance";
        QTest::newRow("hue") << "hue"
                             << "Hue";
        QTest::newRow("focus") << "focus"
                               << "Focus";
        QTest::newRow("pan") << "pan"
                             << "Pan";
        QTest::newRow("tilt") << "tilt"
                              << "Tilt";
        QTest::newRow("roll") << "roll"
                              << "Roll";
        QTest::newRow("zoom") << "zoom"
                              << "Zoom";
    }

    void controlTitles()
    {
        QFETCH(QString, key);
        QFETCH(QString, title);
        const QVariantMap entry = CameraControlNames().value(key);
        // An entry holds its title and nothing else, so an added field has to be entered here as
        // well.
        QCOMPARE(entry.keys(), QStringList{"title"});
        QCOMPARE(entry.value(QStringLiteral("title")).toString(), title);
    }

    // The row order is part of the contract, and it is not alphabetical: Varn - 1 comes after Varn
    // - 6.
    void modelRows()
    {
        const QStringList expected{"Varn - 2", "Varn - 3",  "Varn - 4",  "Varn - 5",  "Varn - 6",
                                   "Varn - 1", "Tolle - 1", "Tolle - 4", "Ketto - 1", "Ketto - 2"};
        QStringList names;
        QSet<QString> links;
        for (const CameraModel& m : CameraModelTable)
        {
            names << QString::fromLatin1(m.name);
            const QString link = QString::fromLatin1(m.productLink);
            QVERIFY2(link.startsWith(QLatin1String("https://")), m.name);
            links.insert(link);
        }
        QCOMPARE(names, expected);
        // The set drops duplicates, so ten entries for ten models mean that no two models share a
        // link.
        QCOMPARE(links.size(), 10);
        QCOMPARE(Model("Ketto - 2")->widthPerDistance, 2.1f);
        QCOMPARE(Model("Tolle - 4")->aspectRatio, 16.0f / 9.0f);
    }

    // The view is the smallest rectangle of the camera's aspect ratio that covers the work area,
    // and distance = view width / widthPerDistance. An area of 600 x 400 is wider than 4:3, so the
    // width stays and the height becomes 600 * 3 / 4 = 450. For a 16:9 camera the height stays and
    // the width becomes 400 * 16 / 9 = 711.11.
    void mountingDistance_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<float>("workWidth");
        QTest::addColumn<float>("workHeight");
        QTest::addColumn<float>("viewWidth");
        QTest::addColumn<float>("viewHeight");
        QTest::addColumn<float>("distance");
        // Wider than the camera: the width fills the view.
        QTest::newRow("Varn - 1 over 600 x 400")
            << "Varn - 1" << 600.0f << 400.0f << 600.0f << 450.0f << 727.27f;
        // Narrower: the height does.
        QTest::newRow("Tolle - 1 over 600 x 400")
            << "Tolle - 1" << 600.0f << 400.0f << 711.11f << 400.0f << 474.07f;
        // A tall area: the height of 600 decides, and the width grows to 600 * 4 / 3 = 800, far
        // beyond the 300 asked for.
        QTest::newRow("Varn - 2 over 300 x 600")
            << "Varn - 2" << 300.0f << 600.0f << 800.0f << 600.0f << 769.23f;
        // With equal aspect ratios both ways of fitting agree and the view is the work area
        // itself. The distance is 400 / 2.1 = 190.48.
        QTest::newRow("exactly 4:3") << "Ketto - 2" << 400.0f << 300.0f << 400.0f << 300.0f << 190.48f;
    }

    void mountingDistance()
    {
        QFETCH(QString, model);
        QFETCH(float, workWidth);
        QFETCH(float, workHeight);
        QFETCH(float, viewWidth);
        QFETCH(float, viewHeight);
        QFETCH(float, distance);
        const CameraModel* row = Model(qPrintable(model));
        QVERIFY(row);
        const CameraMountView view = MountViewFor(*row, workWidth, workHeight);
        // The expected numbers are rounded to two decimals, hence the tolerance of 0.01. The
        // actual value is printed when a check fails.
        QVERIFY2(qAbs(view.width - viewWidth) < 0.01f, qPrintable(QString::number(view.width)));
        QVERIFY2(qAbs(view.height - viewHeight) < 0.01f, qPrintable(QString::number(view.height)));
        QVERIFY2(qAbs(view.distance - distance) < 0.01f, qPrintable(QString::number(view.distance)));
    }

    void presetsLoadWithTheirLensModel_data()
    {
        QTest::addColumn<QString>("stem");
        QTest::addColumn<bool>("fisheye");
        QTest::addColumn<int>("coefficients");
        QTest::newRow("tolle-2: pinhole") << "tolle-2" << false << 5;
        QTest::newRow("varn-4: fisheye") << "varn-4" << true << 4;
        QTest::newRow("ketto-1: pinhole") << "ketto-1" << false << 5;
        QTest::newRow("varn-2 (not offered)") << "varn-2" << true << 4;
    }

    void presetsLoadWithTheirLensModel()
    {
        QFETCH(QString, stem);
        QFETCH(bool, fisheye);
        QFETCH(int, coefficients);
        CameraReproject record;
        QVERIFY(LoadLensPreset(LensPresetPath(stem), record));
        QVERIFY(record.isCalibrated);
        QCOMPARE(record.cameraIsFisheye, fisheye);
        QCOMPARE(record.distortionMatrix.rows, coefficients);
        // A preset does not carry a picture size; its file has just the lens flag and two
        // matrices. A loaded record therefore reports 0 x 0 although it counts as calibrated.
        QCOMPARE(record.cameraSize, QSize(0, 0));
        for (const PresetRow& row : ExpectedPresets())
        {
            // Picks the one expected row for this stem; the others are passed over.
            if (stem != QLatin1String(row.stem))
                continue;
            QCOMPARE(record.cameraMatrix.at<double>(0, 0), row.fx);
            QCOMPARE(record.cameraMatrix.at<double>(1, 1), row.fy);
            // In the loaded matrix the principal point is in the third column. The file stores the
            // numbers column by column, as the last test shows, so the loader has to put them in
            // place.
            QCOMPARE(record.cameraMatrix.at<double>(0, 2), row.cx);
            QCOMPARE(record.cameraMatrix.at<double>(1, 2), row.cy);
            // The coefficients form a single column of doubles. Looking at the last one shows that
            // the column was filled to its end; the full list is compared in the last test.
            QCOMPARE(record.distortionMatrix.at<double>(coefficients - 1, 0), row.distortion.last());
        }
    }

    // A failed load must report false and leave the record uncalibrated, or the caller would
    // correct pictures with an empty lens model.
    void missingPresetIsReported()
    {
        CameraReproject record;
        QVERIFY(!LoadLensPreset(LensPresetPath(QStringLiteral("varn-99")), record));
        QVERIFY(!record.isCalibrated);
    }

    void offeredPresetsInTableOrder()
    {
        const QList<QPair<QString, QString>> offered = OfferedLensPresets();
        QStringList labels;
        for (const auto& entry : offered)
        {
            labels << entry.first;
            // The label is the stem in capitals. Turned back to lower case it must give the
            // resource path, so VARN-1 leads to varn-1.kwcm.
            QCOMPARE(entry.second,
                     QStringLiteral(":/res/misc/") + entry.first.toLower() + QStringLiteral(".kwcm"));
        }
        QCOMPARE(labels, (QStringList{"VARN-1", "VARN-3", "VARN-4", "VARN-5", "VARN-6", "VARN-7", "TOLLE-1",
                                      "TOLLE-2", "TOLLE-3", "TOLLE-4", "KETTO-1", "KETTO-2"}));
        // There are 13 stems for 12 offers: VARN-2 is the one left out.
        QCOMPARE(LensPresetStems().size(), 13);
    }

    // The compiled-in files, read by Python's json module, hold exactly the
    // published numbers and nothing else.
    void presetFilesHoldThePublishedNumbers()
    {
        // This has to come before ResourceBytes. When the test is run alone, nothing else has
        // registered the resources and the reads below would come back empty.
        CameraReproject warmUp; // registers the resources
        QVERIFY(LoadLensPreset(LensPresetPath(QStringLiteral("varn-1")), warmUp));
        // The raw texts go to Python as strings inside one object, so the script parses each file
        // itself instead of receiving something Qt has already parsed.
        QJsonObject files;
        for (const PresetRow& row : ExpectedPresets())
        {
            const QByteArray bytes = ResourceBytes(LensPresetPath(QString::fromLatin1(row.stem)));
            QVERIFY2(!bytes.isEmpty(), row.stem);
            files.insert(QString::fromLatin1(row.stem), QString::fromUtf8(bytes));
        }
        QCOMPARE(files.size(), 13);
        // Prints one line per file with five fields separated by bars. The flag is printed with
        // its type name, so a 1 or a quoted word cannot pass for a JSON boolean. Python keeps the
        // keys in file order, so their order is tested as well. repr writes a float with enough
        // digits to read back the same double.
        const QString script = QStringLiteral(
            "import json, sys\n"
            "files = json.load(sys.stdin)\n"
            "for stem, text in files.items():\n"
            "    d = json.loads(text)\n"
            "    keys = ','.join(d.keys())\n"
            "    fish = type(d['cameraIsFisheye']).__name__ + ':' + repr(d['cameraIsFisheye'])\n"
            "    m = ' '.join(repr(float(v)) for v in d['cameraMatrix'])\n"
            "    k = ' '.join(repr(float(v)) for v in d['distortionMatrix'])\n"
            "    print(stem + '|' + keys + '|' + fish + '|' + m + '|' + k)\n");
        QByteArray output;
        QString error;
        QVERIFY2(RunPython(script, QJsonDocument(files).toJson(QJsonDocument::Compact), output, error),
                 qPrintable(error));
        QHash<QString, QStringList> seen;
        for (const QByteArray& line : output.split('\n'))
        {
            // The output ends with a line break, so split leaves an empty last piece.
            if (line.isEmpty())
                continue;
            const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('|'));
            QCOMPARE(fields.size(), 5);
            seen.insert(fields.at(0), fields);
        }
        // One entry per stem: a file that printed no line would make this fall short of 13.
        QCOMPARE(seen.size(), 13);
        for (const PresetRow& row : ExpectedPresets())
        {
            const QStringList fields = seen.value(QString::fromLatin1(row.stem));
            QVERIFY2(fields.size() == 5, row.stem);
            QCOMPARE(fields.at(1), QStringLiteral("cameraIsFisheye,cameraMatrix,distortionMatrix"));
            QCOMPARE(fields.at(2), row.fisheye ? QStringLiteral("bool:True") : QStringLiteral("bool:False"));
            QList<double> matrix;
            for (const QString& v : fields.at(3).split(QLatin1Char(' ')))
                matrix << v.toDouble();
            // The nine numbers run column by column: (fx, 0, 0), (0, fy, 0), (cx, cy, 1). Read row
            // by row, the principal point would end up in the bottom row.
            QCOMPARE(matrix, (QList<double>{row.fx, 0, 0, 0, row.fy, 0, row.cx, row.cy, 1}));
            QList<double> coefficients;
            for (const QString& v : fields.at(4).split(QLatin1Char(' ')))
                coefficients << v.toDouble();
            QCOMPARE(coefficients, row.distortion);
            QCOMPARE(coefficients.size(), row.fisheye ? 4 : 5);
        }
    }
};

// Nothing here opens a window, so the tests run without a QApplication and need no display.
QTEST_GUILESS_MAIN(TestCameraTables)
#include "tst_cameratables.moc"
