// The Qt Multimedia back end on fakes: modes from format records, controls
// through a fake camera, the camera list from the test; and the real path
// of a computer without cameras.

#include "camera/capture/Qt6VisionSource.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// A camera's controls with the features the test gives it; every setter
// call is recorded.
class FakeControls : public Qt6CameraControls
{
public:
    // No flag is set by default, so a test names exactly the features it wants reported.
    QCamera::Features features;
    // The three mode lists start empty, and a mode that is not listed counts as unsupported.
    QList<QCamera::WhiteBalanceMode> whiteBalanceModes;
    QList<QCamera::ExposureMode> exposureModes;
    QList<QCamera::FocusMode> focusModes;
    QCamera::WhiteBalanceMode wbMode = QCamera::WhiteBalanceAuto;
    int kelvin = 4500;
    QCamera::ExposureMode expMode = QCamera::ExposureAuto;
    float compensation = 1.5f;
    int iso = 400;
    // Differs from manualExposure on purpose of the checks: 0.02 or 0.05 in a report tells which
    // of the two getters was read.
    float exposure = 0.02f;
    float manualExposure = 0.05f;
    QCamera::FocusMode fMode = QCamera::FocusModeAuto;
    float distance = 0.25f;
    // One text per setter call, in the order of the calls, so that a test can compare order as
    // well as values. Getters leave no trace.
    QStringList calls;

    QCamera::Features supportedFeatures() const override { return features; }
    bool isWhiteBalanceModeSupported(QCamera::WhiteBalanceMode m) const override
    {
        return whiteBalanceModes.contains(m);
    }
    QCamera::WhiteBalanceMode whiteBalanceMode() const override { return wbMode; }
    void setWhiteBalanceMode(QCamera::WhiteBalanceMode m) override
    {
        calls << QStringLiteral("whiteBalanceMode %1").arg(int(m));
        wbMode = m;
    }
    int colorTemperature() const override { return kelvin; }
    void setColorTemperature(int k) override
    {
        calls << QStringLiteral("colorTemperature %1").arg(k);
        kelvin = k;
    }
    bool isExposureModeSupported(QCamera::ExposureMode m) const override { return exposureModes.contains(m); }
    QCamera::ExposureMode exposureMode() const override { return expMode; }
    void setExposureMode(QCamera::ExposureMode m) override
    {
        calls << QStringLiteral("exposureMode %1").arg(int(m));
        expMode = m;
    }
    // Compensation and sensitivity can be read from this fake, but it has no setters that would
    // change or record them.
    float exposureCompensation() const override { return compensation; }
    int isoSensitivity() const override { return iso; }
    int minimumIsoSensitivity() const override { return 100; }
    int maximumIsoSensitivity() const override { return 3200; }
    float exposureTime() const override { return exposure; }
    float manualExposureTime() const override { return manualExposure; }
    void setManualExposureTime(float s) override
    {
        // The default number format prints 0.3f as 0.3, although widening the float to double
        // leaves a small remainder.
        calls << QStringLiteral("manualExposureTime %1").arg(double(s));
        manualExposure = s;
    }
    float minimumExposureTime() const override { return 0.001f; }
    float maximumExposureTime() const override { return 1.0f; }
    bool isFocusModeSupported(QCamera::FocusMode m) const override { return focusModes.contains(m); }
    QCamera::FocusMode focusMode() const override { return fMode; }
    void setFocusMode(QCamera::FocusMode m) override
    {
        calls << QStringLiteral("focusMode %1").arg(int(m));
        fMode = m;
    }
    float focusDistance() const override { return distance; }
    void setFocusDistance(float d) override
    {
        calls << QStringLiteral("focusDistance %1").arg(double(d));
        distance = d;
    }
};

QString TypeName(const QVariant& v)
{
    return QString::fromLatin1(v.typeName());
}

// "<key> has_value has_auto default min max step value auto" with the
// value types, for one control.
QString ControlLine(const QMap<QString, QVariant>& c)
{
    // Walks a fixed list of keys rather than the map, so the text has a stable order.
    QStringList parts;
    for (const char* key :
         {"name", "has_value", "has_auto", "default", "min", "max", "step", "value", "auto"})
    {
        const QString k = QString::fromLatin1(key);
        // A missing key is left out instead of printed empty, so a control that reports no such
        // field yields a different, shorter line.
        if (!c.contains(k))
            continue;
        const QVariant v = c.value(k);
        // The type is part of the text because comparing numeric QVariants in Qt 6 converts
        // between them; an int 0 and a double 0 would otherwise pass as equal.
        parts << QStringLiteral("%1=%2:%3").arg(k, v.toString(), TypeName(v));
    }
    return parts.join(QLatin1Char(' '));
}
} // namespace

class TestQt6VisionSource : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test, so the types are registered before any signal
    // spy records them.
    void initTestCase() { RegisterVisionMetaTypes(); }

    void modesAreSortedLargestFirstKeepingTheirFormatIndex()
    {
        ModeList modes;
        // The last argument refers to the list as given here: record 2 is 1280 x 720, although
        // sorting moves it to second place.
        FillQt6Modes(modes,
                     {{QSize(640, 480), QVideoFrameFormat::Format_YUYV, 30.0f},
                      {QSize(1920, 1080), QVideoFrameFormat::Format_Jpeg, 30.0f},
                      {QSize(1280, 720), QVideoFrameFormat::Format_Jpeg, 60.0f}},
                     2);
        QStringList lines;
        for (const CameraMode* mode : modes.modes)
            lines << QStringLiteral("%1 %2 %3")
                         .arg(mode->name)
                         .arg(mode->DeviceModeForRate(mode->maxRate))
                         .arg(double(mode->maxRate));
        // The middle number is the position in the unsorted list, 1, 2, 0. It has to survive the
        // sorting, since it is what leads back to the device's own format.
        QCOMPARE(lines, (QStringList{"1920x1080 JPEG 1 30", "1280x720 JPEG 2 60", "640x480 YUYV 0 30"}));
        QVERIFY(modes.current);
        QCOMPARE(modes.current->size, QSize(1280, 720));
    }

    // The format travels as int so that a row can also hold a number the enumeration does not
    // have, such as 999. That one gives "none", whereas the real Format_Invalid has a name of its
    // own.
    void pixelFormatNames_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("invalid") << int(QVideoFrameFormat::Format_Invalid) << "Invalid";
        QTest::newRow("argb premultiplied")
            << int(QVideoFrameFormat::Format_ARGB8888_Premultiplied) << "ARGB8888_Premultiplied";
        QTest::newRow("xbgr") << int(QVideoFrameFormat::Format_XBGR8888) << "XBGR8888";
        QTest::newRow("yuyv") << int(QVideoFrameFormat::Format_YUYV) << "YUYV";
        QTest::newRow("nv12") << int(QVideoFrameFormat::Format_NV12) << "NV12";
        QTest::newRow("y16") << int(QVideoFrameFormat::Format_Y16) << "Y16";
        QTest::newRow("p016") << int(QVideoFrameFormat::Format_P016) << "P016";
        QTest::newRow("jpeg") << int(QVideoFrameFormat::Format_Jpeg) << "JPEG";
        QTest::newRow("yuv420p10") << int(QVideoFrameFormat::Format_YUV420P10) << "YUV420P10";
        QTest::newRow("beyond the list") << 999 << "none";
    }
    void pixelFormatNames()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QCOMPARE(Qt6PixelFormatName(QVideoFrameFormat::PixelFormat(format)), name);
    }

    void controlReport()
    {
        FakeControls c;
        c.features = QCamera::Feature::ColorTemperature | QCamera::Feature::ExposureCompensation |
                     QCamera::Feature::IsoSensitivity | QCamera::Feature::ManualExposureTime |
                     QCamera::Feature::FocusDistance;
        // Only the manual mode is offered here, and the report expects has_auto=false. Exposure
        // offers both modes and is expected to have has_auto=true.
        c.whiteBalanceModes = {QCamera::WhiteBalanceManual};
        c.exposureModes = {QCamera::ExposureAuto, QCamera::ExposureManual};
        c.focusModes = {QCamera::FocusModeAuto};
        c.wbMode = QCamera::WhiteBalanceManual;
        c.expMode = QCamera::ExposureManual;
        const VisionCameraSettings report = Qt6ControlSettings(c);
        // keys() comes back sorted, so the expected names are in alphabetical order and not in the
        // order of the features.
        QCOMPARE(report.keys(),
                 (QStringList{"exposure", "exposure compensation", "focus", "iso", "whitebalance"}));
        QCOMPARE(
            ControlLine(report["whitebalance"]),
            QStringLiteral("name=whitebalance:QString has_value=true:bool has_auto=false:bool default=0:int "
                           "min=0:int max=10000:int step=100:int value=4500:int auto=false:bool"));
        // Bounds and default are ints while the value is a double, since it comes from a float
        // getter; 1.5 is exact in binary and prints without a tail.
        QCOMPARE(ControlLine(report["exposure compensation"]),
                 QStringLiteral(
                     "name=exposure compensation:QString has_value=true:bool has_auto=true:bool "
                     "default=0:int min=-20:int max=20:int step=1:int value=1.5:double auto=false:bool"));
        // The line ends after the value: has_auto is true, but this control reports no "auto"
        // field, and ControlLine skips it.
        QCOMPARE(ControlLine(report["iso"]),
                 QStringLiteral("name=iso:QString has_value=true:bool has_auto=true:bool default=1000:int "
                                "min=100:int max=3200:int step=1:int value=400:double"));
        // Checked field by field, because 0.05f and the 0.001f minimum widen to doubles with long
        // tails that make poor expected text.
        const auto& exposure = report["exposure"];
        QCOMPARE(TypeName(exposure["default"]), QStringLiteral("int"));
        QCOMPARE(TypeName(exposure["min"]), QStringLiteral("double"));
        QCOMPARE(exposure["step"].toDouble(), 0.1);
        // Manual exposure reports the manual time.
        QCOMPARE(exposure["value"].toDouble(), double(0.05f));
        QCOMPARE(exposure["auto"].toBool(), false);
        // The mode was left at the fake's automatic default, hence auto=true, yet the distance
        // 0.25 is still reported as the value.
        const auto& focus = report["focus"];
        QCOMPARE(ControlLine(focus),
                 QStringLiteral("name=focus:QString has_value=true:bool has_auto=true:bool "
                                "default=0.5:double min=0:double max=1:double step=0.001:double "
                                "value=0.25:double auto=true:bool"));
    }

    void automaticModesReportTheirOwnValues()
    {
        FakeControls c;
        c.features = QCamera::Feature::ColorTemperature | QCamera::Feature::ManualExposureTime;
        c.wbMode = QCamera::WhiteBalanceAuto;
        c.expMode = QCamera::ExposureAuto;
        const VisionCameraSettings report = Qt6ControlSettings(c);
        // In automatic mode the value is 0 and not the fake's 4500, which only the manual mode
        // reports.
        QCOMPARE(report["whitebalance"]["value"], QVariant(0));
        QCOMPARE(report["whitebalance"]["auto"], QVariant(true));
        // With automatic exposure the value is the time in use, 0.02, and not the manual setting
        // of 0.05.
        QCOMPARE(report["exposure"]["value"].toDouble(), double(0.02f));
        QCOMPARE(report["exposure"]["auto"], QVariant(true));
    }

    void noFeaturesGiveAnEmptyReport()
    {
        FakeControls c;
        QVERIFY(Qt6ControlSettings(c).isEmpty());
    }

    void settingsAreAppliedAutoFirst_data()
    {
        QTest::addColumn<QVariantMap>("focus");
        QTest::addColumn<QStringList>("calls");
        // The mode must be set before the distance. A field that is absent causes no call: "auto"
        // alone leaves the distance untouched, and "value" alone leaves the mode.
        QTest::newRow("manual focus") << QVariantMap{{"auto", false}, {"value", 0.3}}
                                      << QStringList{"focusMode 5", "focusDistance 0.3"};
        QTest::newRow("auto only") << QVariantMap{{"auto", true}} << QStringList{"focusMode 0"};
        QTest::newRow("value only") << QVariantMap{{"value", 0.75}} << QStringList{"focusDistance 0.75"};
    }
    void settingsAreAppliedAutoFirst()
    {
        QFETCH(QVariantMap, focus);
        QFETCH(QStringList, calls);
        // The rows above spell the modes as plain numbers; these two checks tie the numbers to
        // Qt's enumerators, so a mismatch is reported here first.
        QCOMPARE(int(QCamera::FocusModeManual), 5);
        QCOMPARE(int(QCamera::FocusModeAuto), 0);
        // Features and mode lists stay empty, yet the setters are expected to be called: applying
        // settings does not depend on what the fake claims to support.
        FakeControls c;
        VisionCameraSettings settings;
        settings.insert(QStringLiteral("focus"), focus);
        // This entry and the next two must cause no setter call. The comparison of the whole call
        // list below would reveal one.
        settings.insert(QStringLiteral("iso"), {{"value", 800.0}, {"auto", false}});
        settings.insert(QStringLiteral("exposure compensation"), {{"value", 3.0}});
        settings.insert(QStringLiteral("zoom"), {{"value", 2.0}});
        ApplyQt6ControlSettings(c, settings);
        QCOMPARE(c.calls, calls);
        // 800 was asked for; the unchanged 400 shows that the request had no effect.
        QCOMPARE(c.iso, 400);
        QCOMPARE(c.compensation, 1.5f);
    }

    void whiteBalanceAndExposureAreApplied()
    {
        FakeControls c;
        VisionCameraSettings settings;
        // The fraction is cut off rather than rounded: 5600.9 must arrive as 5600, not 5601.
        settings.insert(QStringLiteral("whitebalance"), {{"auto", false}, {"value", 5600.9}});
        settings.insert(QStringLiteral("exposure"), {{"auto", false}, {"value", 0.125}});
        ApplyQt6ControlSettings(c, settings);
        // White balance comes before exposure although the keys would sort the other way round,
        // and within each control the mode precedes the value.
        QCOMPARE(c.calls,
                 (QStringList{QStringLiteral("whiteBalanceMode %1").arg(int(QCamera::WhiteBalanceManual)),
                              "colorTemperature 5600",
                              QStringLiteral("exposureMode %1").arg(int(QCamera::ExposureManual)),
                              "manualExposureTime 0.125"}));
    }

    void replugKeepsDeviceAndWorker()
    {
        // The camera devices are default-constructed, so no hardware is needed; the ids tell the
        // two entries apart.
        QList<Qt6CameraEntry> present{
            {QStringLiteral("usb-1"), QStringLiteral("Bed camera"), QCameraDevice()},
            {QStringLiteral("usb-2"), QStringLiteral("Side camera"), QCameraDevice()}};
        // A separate copy, so that `present` still holds both cameras when the first one is
        // plugged in again.
        QList<Qt6CameraEntry> now = present;
        // The source asks this function for the current cameras. It captures `now` by reference,
        // so assigning to `now` and calling inputsChanged() plays the part of a cable being pulled
        // or plugged; `now` is declared first and therefore outlives the source.
        Qt6VisionDeviceSource source([&now] { return now; });
        QSignalSpy published(&source, &VisionDeviceSource::deviceList);
        // Built without publishing.
        QCOMPARE(source.devices.size(), 2);
        QCOMPARE(published.count(), 0);
        // Device and worker are remembered as plain pointers to compare identities after the
        // replug. They stay valid because the source keeps a camera that has gone away.
        VisionDevice* bed = source.devices.first();
        VisionWorker* bedWorker = bed->worker;
        QCOMPARE(bed->id, QStringLiteral("usb-1"));
        QCOMPARE(bed->name, QStringLiteral("Bed camera"));
        // Both devices use the single worker thread of the source instead of one each.
        QCOMPARE(bed->workerThread, source.workerThread);
        QCOMPARE(source.devices.last()->workerThread, source.workerThread);

        now = {present.at(1)};
        source.inputsChanged();
        QCOMPARE(published.count(), 1);
        // Argument 1 of the signal holds the names of the cameras present. The missing one drops
        // out of the list, while its worker is merely marked unavailable.
        QCOMPARE(published.last().at(1).toStringList(), QStringList{"Side camera"});
        QVERIFY(!bedWorker->isAvailable());

        // No change: nothing published.
        source.inputsChanged();
        QCOMPARE(published.count(), 1);

        now = present;
        source.inputsChanged();
        QCOMPARE(published.count(), 2);
        QCOMPARE(published.last().at(1).toStringList(), (QStringList{"Bed camera", "Side camera"}));
        QCOMPARE(source.devices.size(), 2);
        // The same pointers as before: the returning id was matched to the existing device, and no
        // second one was added.
        QCOMPARE(source.devices.first(), bed);
        QCOMPARE(bed->worker, bedWorker);
        QVERIFY(bedWorker->isAvailable());

        // Asked to refresh, it always publishes.
        source.refreshDevices();
        QCOMPARE(published.count(), 3);
    }

    void settingsBeforeStartEmitNothing()
    {
        // Made without a usable camera and never started; its methods are called directly, so a
        // signal would be recorded before the count is checked.
        Qt6VisionWorker worker{QCameraDevice()};
        QSignalSpy spy(&worker, &VisionWorker::cameraSettings);
        worker.requestSettings();
        worker.updateSettings(VisionCameraSettings{{"focus", {{"value", 0.5}}}});
        QCOMPARE(spy.count(), 0);
        // -1 means that no mode is streaming.
        QCOMPARE(worker.streamMode, -1);
        // A mode asked without a camera streams nothing.
        worker.startMode(0);
        QCOMPARE(worker.streamMode, -1);
    }

    void noCameraGivesOneEmptyPublication()
    {
        // The default source lists the real cameras, so the empty result expected below holds only
        // on a computer that has none.
        if (!SystemQt6Cameras().isEmpty())
            QSKIP("this computer has a camera");
        Qt6VisionDeviceSource source;
        QSignalSpy published(&source, &VisionDeviceSource::deviceList);
        QVERIFY(source.devices.isEmpty());
        source.refreshDevices();
        // A refresh publishes even an empty list, so a listener learns that there is nothing to
        // choose from.
        QCOMPARE(published.count(), 1);
        QCOMPARE(published.first().at(1).toStringList(), QStringList());
        // Argument 0 is the source itself, which lets one receiver tell several sources apart.
        QCOMPARE(published.first().at(0).value<VisionDeviceSource*>(), &source);
        QCOMPARE(source.sourceName(), QStringLiteral("Qt6"));
    }
};

QTEST_MAIN(TestQt6VisionSource)
#include "tst_qt6visionsource.moc"
