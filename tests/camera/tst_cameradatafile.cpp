// Camera data files from the camera panel: what an export writes (read
// back by Python's json module), refusals and failed writes, and what an
// import takes over, leaves out and warns about.

#include "camera/panel/CameraDataFile.h"
#include "support/Python.h"
#include "support/WidgetFakes.h"
#include "support/camera/PanelRig.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>

namespace
{
// A device's settings holding all fifteen keys of a camera data file.
QJsonObject FullCameraData()
{
    // Order of insertion has no effect here, since QJsonObject keeps its keys sorted. That is why
    // the order within an exported file is checked through Python and not by parsing it back with
    // Qt. The values suit exact comparison: the tests compare whole objects, so a value that
    // changes on its way through the file shows up.
    QJsonObject o;
    o.insert("cameraIsFisheye", false);
    // Nine numbers, column by column: 1480.5 and 1481.25 land on the diagonal, while 1296 and 972
    // fill the top two rows of the last column.
    o.insert("cameraMatrix", QJsonArray{1480.5, 0, 0, 0, 1481.25, 0, 1296, 972, 1});
    o.insert("distortionMatrix", QJsonArray{-0.4, 0.2, 0.00015, 0.00026, -0.057});
    o.insert("inversePerspective", QJsonArray{1.02, 0.01, -35, -0.02, 1.01, -20, 1e-05, 2e-05, 1});
    o.insert("mapScale", 1.25);
    o.insert("cameraSizeX", 2592);
    o.insert("cameraSizeY", 1944);
    o.insert("isHeadCamera", true);
    o.insert("cameraScale", 8.5);
    o.insert("cameraOffsetX", -31.5);
    o.insert("cameraOffsetY", 12.25);
    o.insert("cameraHeadZStart", 22);
    o.insert("cameraResolutionX", 640);
    o.insert("cameraResolutionY", 480);
    o.insert("backgroundAdjust", QJsonArray{1.5, -2, 3, 4.25});
    return o;
}

QByteArray ReadAll(const QString& path)
{
    // A file that cannot be opened and an empty one both give an empty array, so callers compare
    // with text that is not empty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes)
{
    // WriteOnly truncates a file that is already there. An empty array writes 0 bytes and counts
    // as success, which the "empty" import row relies on.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The file's members in the order they stand, as Python's json reads them.
QJsonArray PythonMembers(const QString& path, QString& error)
{
    // The hook turns the object into a list of [key, value] pairs, such as [["cameraIsFisheye",
    // false], ...], so the order in the file survives. A QJsonObject would sort it away. The path
    // travels on standard input, where strip() cuts white space at its ends but leaves the space
    // inside "bed camera" alone.
    const char* script = "import json, sys\n"
                         "pairs = json.load(open(sys.stdin.read().strip()), object_pairs_hook=lambda kv: "
                         "[list(p) for p in kv])\n"
                         "print(json.dumps(pairs))\n";
    QByteArray out;
    if (!RunPython(QString::fromLatin1(script), path.toUtf8(), out, error))
        return {};
    // Output that is not a JSON array also ends up empty, so a caller must check for an empty
    // result before looping over it; otherwise the loop would pass without comparing anything.
    return QJsonDocument::fromJson(out).array();
}

// The panel, a file dialog and message boxes that answer from a script.
struct DataRig
{
    // The body runs after the members are built, so dir is ready here although it is declared
    // after rig. Both remembered folders start in the temporary directory, which keeps the tests
    // away from real user folders.
    DataRig() { rig.prefs.prefs.LastExportPath = rig.prefs.prefs.LastImportPath = dir.path(); }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QStringList Warnings() const
    {
        // Filters by picture, so critical boxes are not counted. A test that expects no box
        // whatever has to look at boxes.boxes instead.
        QStringList texts;
        for (const RecordingBoxes::Box& b : boxes.boxes)
            if (b.picture == AlertPicture_Warning)
                texts.append(b.text);
        return texts;
    }

    PanelRig rig;
    QTemporaryDir dir;
    RecordingBoxes boxes;
    ScriptedFileDialog dialog;
};
} // namespace

// The tests that drive the panel share one pattern: build a fresh DataRig, set the device's
// settings, queue the dialog's reply, trigger the action, then compare settings, boxes and files.
// The reply must be queued before the trigger, because the dialog is answered while the action
// runs. A slot ending in _data supplies the rows for the slot of the same name without that
// ending.
class TestCameraDataFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once, ahead of the first test, so the registration is in place before a
    // panel is built.
    void initTestCase() { RegisterVisionMetaTypes(); }

    void exportWritesThePresentKeysInFileOrder()
    {
        DataRig d;
        QJsonObject settings = FullCameraData();
        // Four of the fifteen keys go, which leaves eleven to be written. The fisheye flag, camera
        // matrix and distortion have to stay, because the export refuses to run without them.
        for (const char* key : {"inversePerspective", "cameraSizeY", "cameraOffsetX", "cameraHeadZStart"})
            settings.remove(QLatin1String(key));
        settings.insert("MirrorX", true); // not camera data
        d.rig.device.settings = settings;
        // A subfolder of its own makes the change of LastExportPath visible: it starts as the
        // temporary directory and must end as "out" inside it.
        QDir().mkpath(d.Path("out"));
        // The name is given without an extension; the export has to add ".kwcm" itself.
        d.dialog.Reply({d.Path("out/bed camera")});
        d.rig.panel->on_actionExport_Camera_Settings_triggered();

        QCOMPARE(d.dialog.requests.size(), 1);
        const FileDialogRequest& asked = d.dialog.requests.first();
        QCOMPARE(asked.caption, QStringLiteral("Export Camera Data"));
        QCOMPARE(asked.filters, QStringList{"Camera Calibration Files (*.kwcm)"});
        QCOMPARE(asked.folder, d.dir.path());
        QCOMPARE(asked.mode, int(FileDialog_Save));
        QVERIFY(d.boxes.boxes.isEmpty());
        const QString written = d.Path("out/bed camera.kwcm");
        QVERIFY(QFile::exists(written));
        QCOMPARE(d.rig.prefs.prefs.LastExportPath, d.Path("out"));

        QString error;
        const QJsonArray members = PythonMembers(written, error);
        QVERIFY2(!members.isEmpty(), qPrintable(error));
        QStringList keys;
        for (const QJsonValue& m : members)
        {
            const QJsonArray pair = m.toArray();
            keys.append(pair[0].toString());
            // Compares the JSON type as well as the value, so a flag written as 1 instead of true
            // would fail.
            QCOMPARE(pair[1], settings.value(pair[0].toString()));
        }
        // This is the file's own order, not the alphabetical one that QJsonObject would give:
        // backgroundAdjust comes last and isHeadCamera stands between cameraSizeX and cameraScale.
        // MirrorX would show up here as a twelfth key.
        QCOMPARE(keys, (QStringList{"cameraIsFisheye", "cameraMatrix", "distortionMatrix", "mapScale",
                                    "cameraSizeX", "isHeadCamera", "cameraScale", "cameraOffsetY",
                                    "cameraResolutionX", "cameraResolutionY", "backgroundAdjust"}));
        // Indented, as the built-in lens files are.
        const QByteArray text = ReadAll(written);
        QVERIFY(text.startsWith(
            "{\n    \"cameraIsFisheye\": false,\n    \"cameraMatrix\": [\n        1480.5,\n"));
        // The last member is an array, so its bracket is indented by four spaces, followed by the
        // closing brace and a final newline.
        QVERIFY(text.endsWith("    ]\n}\n"));
    }

    void exportNeedsTheLens_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::newRow("no fisheye flag") << "cameraIsFisheye";
        QTest::newRow("no camera matrix") << "cameraMatrix";
        QTest::newRow("no distortion") << "distortionMatrix";
    }
    void exportNeedsTheLens()
    {
        QFETCH(QString, missing);
        DataRig d;
        d.rig.device.settings = FullCameraData();
        d.rig.device.settings.remove(missing);
        // A reply is queued although the dialog must not open. If the check for missing keys came
        // after the dialog, the export would have a path to write to, and the last two checks
        // would catch it.
        d.dialog.Reply({d.Path("never.kwcm")});
        d.rig.panel->on_actionExport_Camera_Settings_triggered();
        QCOMPARE(d.boxes.boxes.size(), 1);
        QCOMPARE(d.boxes.boxes[0].title, QStringLiteral("Camera data is incomplete"));
        QCOMPARE(d.boxes.boxes[0].text,
                 QStringLiteral("You likely haven't finished the camera calibration process - "
                                "there is not enough data to save"));
        QCOMPARE(d.boxes.boxes[0].picture, AlertPicture_Critical);
        QVERIFY(d.dialog.requests.isEmpty());
        QVERIFY(!QFile::exists(d.Path("never.kwcm")));
    }

    void exportCancelledWritesNothing()
    {
        DataRig d;
        d.rig.device.settings = FullCameraData();
        const QString before = d.rig.prefs.prefs.LastExportPath;
        // No reply was queued, and the scripted dialog then acts as if the user had cancelled. The
        // request is still recorded, which shows that the export got as far as asking.
        d.rig.panel->on_actionExport_Camera_Settings_triggered();
        QCOMPARE(d.dialog.requests.size(), 1);
        QCOMPARE(d.rig.prefs.prefs.LastExportPath, before);
        QCOMPARE(QDir(d.dir.path()).entryList(QDir::Files), QStringList());
    }

    // The file system refuses the new copy past 40 bytes: the old file
    // stays as it was and the user is told.
    void aFailedWriteKeepsTheOldFile()
    {
        DataRig d;
        d.rig.device.settings = FullCameraData();
        const QString path = d.Path("kept.kwcm");
        // These 32 bytes differ from what the export would write, where the flag is false, so a
        // replaced file cannot be mistaken for the kept one.
        const QByteArray old("{\n    \"cameraIsFisheye\": true\n}\n");
        QVERIFY(Write(path, old));
        d.dialog.Reply({path});
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Passing the file size limit raises SIGXFSZ, whose default action ends the process. With
        // the signal ignored, the write call fails with an error instead, and that is the path
        // under test.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Lowers the soft limit alone. The hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        limited.rlim_cur = 40;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
        d.rig.panel->on_actionExport_Camera_Settings_triggered();
        // The limit and the handler apply to the whole process, so both are put back before the
        // next QCOMPARE. A failing QCOMPARE returns from the function at once and would leave
        // later tests unable to write more than 40 bytes to a file.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(d.boxes.Titles(), QStringList{"Error opening file"});
        QCOMPARE(d.boxes.boxes[0].text, QStringLiteral("An error occurred opening the file to write"));
        QCOMPARE(ReadAll(path), old);
        // The failed attempt must leave no partial or temporary file beside the old one.
        QCOMPARE(QDir(d.dir.path()).entryList(QDir::Files), QStringList{"kept.kwcm"});
    }

    void exportThenImportRoundTrips()
    {
        DataRig d;
        d.rig.device.settings = FullCameraData();
        d.dialog.Reply({d.Path("all.kwcm")});
        d.rig.panel->on_actionExport_Camera_Settings_triggered();
        QVERIFY(QFile::exists(d.Path("all.kwcm")));

        // With the settings replaced, the fifteen keys can come back only from the file. MirrorY,
        // which is not camera data, shows that an import merges into the settings and does not
        // replace them.
        d.rig.device.settings = QJsonObject{{"MirrorY", true}};
        d.dialog.Reply({d.Path("all.kwcm")});
        d.rig.panel->on_actionImport_Camera_Settings_triggered();
        QVERIFY(d.boxes.boxes.isEmpty());
        QJsonObject expected = FullCameraData();
        expected.insert("MirrorY", true);
        QCOMPARE(d.rig.device.settings, expected);
        // The panel took the data up: head camera, adjustments, lens.
        QVERIFY(d.rig.panel->isHeadCamera);
        // Settings alone would not prove that the panel reloaded, so its own fields and boxes are
        // checked too. 8.5 is exact as a float; 4.25 is the fourth number of backgroundAdjust.
        QCOMPARE(d.rig.panel->cameraScale, 8.5f);
        QCOMPARE(d.rig.Ui().sbYShift->value(), 4.25);
        QVERIFY(d.rig.panel->calibration.isCalibrated);
        QVERIFY(d.rig.panel->calibration.hasInversePerspective);
        // The import asks where to start and leaves that folder as it was.
        QCOMPARE(d.dialog.requests.last().caption, QStringLiteral("Import Camera Data"));
        QCOMPARE(d.dialog.requests.last().mode, int(FileDialog_Open));
        // Differs from the export, which does move its remembered folder.
        QCOMPARE(d.rig.prefs.prefs.LastImportPath, d.dir.path());
    }

    void importOfAdjustmentsOnly()
    {
        DataRig d;
        d.rig.device.settings = FullCameraData();
        QJsonObject before = d.rig.device.settings;
        QVERIFY(Write(d.Path("adjust.kwcm"), "{\"backgroundAdjust\": [10.5, -3, 7, 0.25]}"));
        d.dialog.Reply({d.Path("adjust.kwcm")});
        // The count is taken just before the import, so earlier calls on the window do not matter;
        // the import must add exactly one.
        const int enabledCalls = int(d.rig.window.captureEnabled.size());
        d.rig.panel->on_actionImport_Camera_Settings_triggered();
        // The four numbers go to width, height, X shift and Y shift, in that order. Negative
        // values are accepted for them.
        QCOMPARE(d.rig.Ui().sbWidth->value(), 10.5);
        QCOMPARE(d.rig.Ui().sbHeight->value(), -3.0);
        QCOMPARE(d.rig.Ui().sbXShift->value(), 7.0);
        QCOMPARE(d.rig.Ui().sbYShift->value(), 0.25);
        before.insert("backgroundAdjust", QJsonArray{10.5, -3, 7, 0.25});
        QCOMPARE(d.rig.device.settings, before);
        QVERIFY(d.boxes.boxes.isEmpty());
        // Buttons and status were refreshed (no camera: capture stays off).
        QCOMPARE(d.rig.window.captureEnabled.size(), enabledCalls + 1);
        QCOMPARE(d.rig.window.captureEnabled.last(), false);
    }

    void importOfSomethingElseChangesNothingButReloads_data()
    {
        // None of these rows holds a known key with a bad value, so the import stays silent. A
        // warning is kept for known keys whose value is unfit.
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a list") << QByteArray("[1, 2, 3]");
        QTest::newRow("not JSON") << QByteArray("cameraMatrix = 1");
        QTest::newRow("no camera keys") << QByteArray("{\"Width\": 900}");
        QTest::newRow("empty") << QByteArray();
    }
    void importOfSomethingElseChangesNothingButReloads()
    {
        QFETCH(QByteArray, bytes);
        DataRig d;
        d.rig.device.settings = FullCameraData();
        const QJsonObject before = d.rig.device.settings;
        QVERIFY(Write(d.Path("other.kwcm"), bytes));
        // Boxes changed on screen but not saved: the reload puts back the device's.
        d.rig.Ui().sbWidth->setValue(33.0);
        d.dialog.Reply({d.Path("other.kwcm")});
        d.rig.panel->on_actionImport_Camera_Settings_triggered();
        QCOMPARE(d.rig.device.settings, before);
        QCOMPARE(d.rig.Ui().sbWidth->value(), 1.5);
        QVERIFY(d.boxes.boxes.isEmpty());
    }

    void illTypedValuesAreLeftOut_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        // The matrices need exactly nine numbers: eight, ten, or nine with a string among them are
        // refused whole, and no part of the list is used.
        QTest::newRow("matrix of 8") << "cameraMatrix" << QByteArray("[1,0,0,0,1,0,0,0]");
        QTest::newRow("matrix of 10") << "cameraMatrix" << QByteArray("[1,0,0,0,1,0,0,0,1,1]");
        QTest::newRow("matrix with text") << "cameraMatrix" << QByteArray("[1,0,0,0,1,0,0,\"0\",1]");
        QTest::newRow("matrix as object") << "inversePerspective" << QByteArray("{\"a\": 1}");
        QTest::newRow("distortion of 3") << "distortionMatrix" << QByteArray("[0.1, 0.2, 0.3]");
        // Stricter than the lens reader: CameraReproject::ReadJson shortens a list of 20 to 14 for
        // a pinhole lens, while the import leaves out a list of 15.
        QTest::newRow("distortion of 15")
            << "distortionMatrix" << QByteArray("[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]");
        QTest::newRow("adjustments of 5") << "backgroundAdjust" << QByteArray("[1,2,3,4,5]");
        QTest::newRow("adjustments with null") << "backgroundAdjust" << QByteArray("[1,2,null,4]");
        // Scales, sizes and resolutions must be above 0. Offsets have no such rule; the round trip
        // carries a cameraOffsetX of -31.5.
        QTest::newRow("scale 0") << "cameraScale" << QByteArray("0");
        QTest::newRow("map scale below 0") << "mapScale" << QByteArray("-1");
        QTest::newRow("size below 0") << "cameraSizeX" << QByteArray("-2592");
        QTest::newRow("resolution 0") << "cameraResolutionY" << QByteArray("0");
        QTest::newRow("size as text") << "cameraSizeY" << QByteArray("\"1944\"");
        // Nothing is converted between types: 1 is no flag, and "true" in quotes is none either.
        QTest::newRow("flag as number") << "isHeadCamera" << QByteArray("1");
        QTest::newRow("fisheye as text") << "cameraIsFisheye" << QByteArray("\"true\"");
        QTest::newRow("offset as list") << "cameraOffsetX" << QByteArray("[3]");
        // A key with null counts as present and ill-typed, so it is warned about, unlike a key
        // that is absent.
        QTest::newRow("height as null") << "cameraHeadZStart" << QByteArray("null");
    }
    void illTypedValuesAreLeftOut()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        DataRig d;
        d.rig.device.settings = FullCameraData();
        QJsonObject expected = d.rig.device.settings;
        // One bad value among good ones: the good ones still come in.
        const QByteArray file =
            "{\"" + key.toUtf8() + "\": " + value + ", \"cameraOffsetY\": 99.5, \"cameraResolutionX\": 800}";
        QVERIFY(Write(d.Path("bad.kwcm"), file));
        d.dialog.Reply({d.Path("bad.kwcm")});
        d.rig.panel->on_actionImport_Camera_Settings_triggered();
        expected.insert("cameraOffsetY", 99.5);
        expected.insert("cameraResolutionX", 800);
        // For the bad key, expected still holds the device's former value, so a refused value must
        // neither overwrite nor remove it.
        QCOMPARE(d.rig.device.settings, expected);
        QCOMPARE(d.Warnings().size(), 1);
        QVERIFY2(d.Warnings()[0].endsWith(": " + key), qPrintable(d.Warnings()[0]));
        QCOMPARE(d.boxes.boxes[0].title, QStringLiteral("Import Camera Data"));
    }

    void severalLeftOutKeysInOneWarning()
    {
        QJsonObject settings;
        // Calls the merge directly, without panel or file. The skipped keys come back in the order
        // of the camera data file: cameraMatrix is named first although backgroundAdjust precedes
        // it both in this text and in the alphabet. The unknown key "hue" is neither merged nor
        // reported.
        const QStringList skipped = MergeCameraData(
            QJsonDocument::fromJson(
                "{\"backgroundAdjust\": [1], \"cameraMatrix\": 5, \"hue\": 1, \"mapScale\": 0.5}")
                .object(),
            settings);
        QCOMPARE(skipped, (QStringList{"cameraMatrix", "backgroundAdjust"}));
        QCOMPARE(settings, (QJsonObject{{"mapScale", 0.5}}));
    }

    void aFileOverOneMebibyteIsNotRead()
    {
        DataRig d;
        d.rig.device.settings = FullCameraData();
        const QJsonObject before = d.rig.device.settings;
        // Valid camera data, padded to 2 MiB.
        QByteArray big = "{\"mapScale\": 3,";
        // White space between members is legal JSON, so size is the one thing wrong with this
        // file.
        big += QByteArray(2 * 1024 * 1024, ' ');
        big += "\"cameraScale\": 4}";
        QVERIFY(Write(d.Path("big.kwcm"), big));
        d.dialog.Reply({d.Path("big.kwcm")});
        d.rig.panel->on_actionImport_Camera_Settings_triggered();
        QCOMPARE(d.rig.device.settings, before);
        QCOMPARE(d.Warnings().size(), 1);
        QCOMPARE(d.boxes.boxes[0].title, QStringLiteral("Import Camera Data"));

        // Just under the limit it is read.
        QByteArray fits = "{\"mapScale\": 3,";
        // The text around the padding is 15 + 17 = 32 characters, so the file ends up 8 bytes
        // below the limit.
        fits += QByteArray(int(kCameraDataFileLimit) - 40, ' ');
        fits += "\"cameraScale\": 4}";
        QVERIFY(fits.size() <= kCameraDataFileLimit);
        QVERIFY(Write(d.Path("fits.kwcm"), fits));
        d.dialog.Reply({d.Path("fits.kwcm")});
        d.rig.panel->on_actionImport_Camera_Settings_triggered();
        QCOMPARE(d.rig.device.settings.value("mapScale").toDouble(), 3.0);
        QCOMPARE(d.rig.device.settings.value("cameraScale").toDouble(), 4.0);
    }

    void aFileThatCannotBeOpened()
    {
        DataRig d;
        d.rig.device.settings = FullCameraData();
        // No such file is created, so opening it fails. This has its own title, apart from the
        // "Import Camera Data" warnings about content.
        d.dialog.Reply({d.Path("missing.kwcm")});
        d.rig.panel->on_actionImport_Camera_Settings_triggered();
        QCOMPARE(d.boxes.Titles(), QStringList{"File open failed"});
        QCOMPARE(d.boxes.boxes[0].text, QStringLiteral("An error occurred opening the camera data file"));
        QCOMPARE(d.rig.device.settings, FullCameraData());
    }
};

// The panel is made of widgets, so this main function has to create a QApplication. The include of
// the moc output below is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCameraDataFile)
#include "tst_cameradatafile.moc"
