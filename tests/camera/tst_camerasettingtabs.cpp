// The camera's controls as tabs of the camera panel: their order, what a
// report shows, what a slider or Auto box sends, drags and the report that
// follows a change, and the tabs hidden without a camera.

#include "support/camera/PanelRig.h"
#include "widgets/QDynamicComboBox.h"

#include <QCheckBox>
#include <QSlider>
#include <QTabWidget>
#include <QtTest>

namespace
{
using Control = QMap<QString, QVariant>;

// Builds one control's report as the panel would receive it from a camera. The explicit pair type
// lets booleans and doubles stand in the same braces, since each becomes a QVariant. If a key is
// given twice, the later value wins, because QMap::insert replaces.
Control Values(std::initializer_list<std::pair<const char*, QVariant>> pairs)
{
    Control c;
    for (const auto& p : pairs)
        c.insert(QLatin1String(p.first), p.second);
    return c;
}

// Collects the indices of the visible tabs in ascending order. The form's own tabs count too, so a
// panel without a shown control yields {0, 1}: Capture and Adjust. The Status tab at index 2 stays
// hidden in these tests.
QList<int> VisibleTabs(QTabWidget* tabs)
{
    QList<int> shown;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i))
            shown.append(i);
    return shown;
}

// Finds a control's tab by its page pointer, so the tests below need not know the tab order. The
// key must be one of the ten in settingRows: an unknown key gives a null row, which is
// dereferenced here.
int IndexOf(PanelRig& rig, const QString& key)
{
    return rig.Ui().twCameraOptions->indexOf(rig.panel->settingRows.value(key)->page);
}
} // namespace

// Each test builds its own PanelRig, so no ranges, flags or tab states carry over from one test to
// the next.
class TestCameraSettingTabs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterVisionMetaTypes(); }

    void tenTabsAfterTheFormsOwn()
    {
        PanelRig rig;
        QTabWidget* tabs = rig.Ui().twCameraOptions;
        // Three tabs from the form plus ten built for the controls. The loop below therefore adds
        // 3 to a control's position, so zoom, seventh in the list, is tab 9.
        QCOMPARE(tabs->count(), 13);
        QCOMPARE(tabs->widget(0), rig.Ui().tbCapture);
        QCOMPARE(tabs->widget(1), rig.Ui().tbAdjust);
        QCOMPARE(tabs->widget(2), rig.Ui().tbStatus);
        const QStringList keys{"exposure", "brightness", "contrast", "whitebalance", "hue",
                               "focus",    "zoom",       "pan",      "tilt",         "roll"};
        const QStringList titles{"Exposure", "Brightness", "Contrast", "White Balance", "Hue",
                                 "Focus",    "Zoom",       "Pan",      "Tilt",          "Roll"};
        for (int i = 0; i < 10; ++i)
        {
            const CameraSettingRow* row = rig.panel->settingRows.value(keys[i]);
            // QMap::value gives a null pointer for a missing key. QVERIFY leaves the test here,
            // before the row is used.
            QVERIFY(row);
            QCOMPARE(tabs->widget(3 + i), row->page);
            QCOMPARE(tabs->tabToolTip(3 + i), titles[i]);
            QCOMPARE(row->titleLabel->text(), titles[i]);
            // The tab shows its icon only.
            QVERIFY(tabs->tabText(3 + i).isEmpty());
            QVERIFY(!tabs->tabIcon(3 + i).isNull());
            // Without tracking, value() stays put during a drag and just sliderPosition() follows
            // the handle. The drag test below depends on that difference.
            QVERIFY(!row->slider->hasTracking());
            QCOMPARE(row->autoBox->text(), QStringLiteral("Auto"));
            QVERIFY(!tabs->isTabVisible(3 + i));
        }
        // The loop finds ten known keys; this rules out an eleventh row that it would not notice.
        QCOMPARE(rig.panel->settingRows.size(), 10);
    }

    // The slider counts in percent of the reported range: 100 * (value - min) / (max - min). The
    // first row gives 12800 / 255 = 50.2, shown as 50, and the row from -10 to 10 gives 100 * 15 /
    // 20 = 75.
    void aReportSetsTheTab_data()
    {
        QTest::addColumn<Control>("report");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("sliderEnabled");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("autoEnabled");
        QTest::addColumn<bool>("autoChecked");
        QTest::newRow("value in 0 to 255")
            << Values(
                   {{"has_value", true}, {"has_auto", false}, {"min", 0.0}, {"max", 255.0}, {"value", 128.0}})
            << true << true << 50 << false << false;
        // Auto support alone is enough to show the tab. The slider is then disabled and rests at
        // 0.
        QTest::newRow("auto only") << Values({{"has_value", false}, {"has_auto", true}, {"auto", true}})
                                   << true << false << 0 << true << true;
        // has_auto without an "auto" entry leaves the state unknown, so the box is expected
        // disabled and unchecked although the control claims Auto support.
        QTest::newRow("auto without its state")
            << Values(
                   {{"has_value", true}, {"has_auto", true}, {"min", -10.0}, {"max", 10.0}, {"value", 5.0}})
            << true << true << 75 << false << false;
        QTest::newRow("auto off") << Values({{"has_value", true},
                                             {"has_auto", true},
                                             {"auto", false},
                                             {"min", 0.0},
                                             {"max", 4.0},
                                             {"value", 1.0}})
                                  << true << true << 25 << true << false;
        QTest::newRow("neither") << Values({{"has_value", false}, {"has_auto", false}}) << false << false << 0
                                 << false << false;
        // A value alone does not make a control available. A missing flag counts as false, so the
        // tab stays hidden.
        QTest::newRow("flags missing") << Values({{"value", 3.0}}) << false << false << 0 << false << false;
        // Here max - min is 0, so the percentage has no defined value. The slider must stay
        // enabled and rest at 0 rather than show the result of a division by zero.
        QTest::newRow("empty range") << Values(
                                            {{"has_value", true}, {"min", 7.0}, {"max", 7.0}, {"value", 7.0}})
                                     << true << true << 0 << false << false;
        QTest::newRow("value past the range")
            << Values({{"has_value", true}, {"min", 0.0}, {"max", 10.0}, {"value", 1e300}}) << true << true
            << 100 << false << false;
    }
    void aReportSetsTheTab()
    {
        QFETCH(Control, report);
        QFETCH(bool, visible);
        QFETCH(bool, sliderEnabled);
        QFETCH(int, position);
        QFETCH(bool, autoEnabled);
        QFETCH(bool, autoChecked);
        PanelRig rig;
        VisionCameraSettings settings;
        // Just one control is reported, so the same call must also leave the other nine tabs
        // hidden, which the list of visible tabs confirms.
        settings.insert(QStringLiteral("exposure"), report);
        rig.panel->settingsUpdated(QStringLiteral("cam"), settings);
        const CameraSettingRow* row = rig.panel->settingRows.value(QStringLiteral("exposure"));
        QTabWidget* tabs = rig.Ui().twCameraOptions;
        QCOMPARE(tabs->isTabVisible(IndexOf(rig, "exposure")), visible);
        QCOMPARE(row->slider->isEnabled(), sliderEnabled);
        QCOMPARE(row->slider->value(), position);
        QCOMPARE(row->autoBox->isEnabled(), autoEnabled);
        QCOMPARE(row->autoBox->isChecked(), autoChecked);
        // Only the reported control shows.
        const QList<int> expected = visible ? QList<int>{0, 1, IndexOf(rig, "exposure")} : QList<int>{0, 1};
        QCOMPARE(VisibleTabs(tabs), expected);
        // The tooltip carries the reported value with six significant digits, not the slider's
        // position. For 1e300 the slider stops at 100 while the tooltip still reads 1e+300.
        if (report.contains("value") && sliderEnabled)
            QCOMPARE(row->slider->toolTip(), QString::number(report.value("value").toDouble(), 'g', 6));
    }

    // The range is remembered per control. The first report puts 150 at 25 percent of 100 to 300.
    // The second has no min or max, so 250 is placed in the old range: 100 * (250 - 100) / 200 =
    // 75.
    void aReportWithoutRangeKeepsTheLastOne()
    {
        PanelRig rig;
        VisionCameraSettings settings;
        settings["focus"] = Values({{"has_value", true}, {"min", 100.0}, {"max", 300.0}, {"value", 150.0}});
        rig.panel->settingsUpdated("cam", settings);
        settings["focus"] = Values({{"has_value", true}, {"value", 250.0}});
        rig.panel->settingsUpdated("cam", settings);
        QCOMPARE(rig.panel->settingRows.value("focus")->slider->value(), 75);
    }

    // Follows one change through the whole loop: slider to worker, worker's report back to panel.
    // The steps build on each other, because the drop flag and the held slider are both states
    // left behind by the step before.
    void movesAreSentAndTheNextReportIsDropped()
    {
        PanelRig rig;
        rig.AddCamera("cam");
        rig.Connect("cam");
        FileVisionWorker* worker = rig.Worker("cam");
        QVERIFY(rig.cap->HasCamera());
        VisionCameraSettings controls;
        controls["exposure"] = Values({{"has_value", true},
                                       {"has_auto", true},
                                       {"auto", false},
                                       {"min", 0.0},
                                       {"max", 255.0},
                                       {"value", 128.0}});
        // These are the controls the worker hands out when asked. They keep the value 128
        // throughout, which is why the slider later returns to 50.
        worker->SetControls(controls);
        rig.panel->settingsReload();
        // The request and its answer travel through the event loop, so the row is up to date after
        // the events have settled, not straight after settingsReload.
        SettleEvents();
        CameraSettingRow* row = rig.panel->settingRows.value("exposure");
        QCOMPARE(row->slider->value(), 50);

        // The user drags to 25: 63.75 goes to the camera.
        row->slider->setSliderDown(true);
        // With the slider held down, this emits sliderMoved but leaves value() alone. 25 percent
        // of 0 to 255 is 63.75, and the fraction must reach the camera unrounded.
        row->slider->setSliderPosition(25);
        SettleEvents();
        VisionCameraSettings sent = worker->LastUpdate();
        QCOMPARE(sent.keys(), QStringList{"exposure"});
        // The update names the changed control and its changed entry, nothing more. Sending the
        // other entries as well could overwrite settings the user did not touch.
        QCOMPARE(sent["exposure"].keys(), QStringList{"value"});
        QCOMPARE(sent["exposure"]["value"].toDouble(), 63.75);

        // The report right after the change still has the old value: dropped.
        QVERIFY(rig.panel->ignoreNextSettingsUpdate);
        rig.panel->settingsReload();
        SettleEvents();
        // The flag covers a single report: the one just dropped has used it up. From here on it is
        // the held slider that keeps the position at 25.
        QVERIFY(!rig.panel->ignoreNextSettingsUpdate);
        QCOMPARE(row->slider->sliderPosition(), 25);
        // While the user still holds the slider, reports leave it alone.
        rig.panel->settingsReload();
        SettleEvents();
        QCOMPARE(row->slider->sliderPosition(), 25);
        // Released, the slider follows the camera again.
        row->slider->setSliderDown(false);
        SettleEvents();
        rig.panel->settingsReload();
        SettleEvents();
        QCOMPARE(row->slider->sliderPosition(), 50);
        QCOMPARE(row->slider->value(), 50);

        // The Auto box sends its state.
        row->autoBox->setChecked(true);
        SettleEvents();
        sent = worker->LastUpdate();
        // Toggling the box sends "auto" without "value", so the slider's position is not written
        // to the camera along with it.
        QCOMPARE(sent["exposure"].keys(), QStringList{"auto"});
        QCOMPARE(sent["exposure"]["auto"].toBool(), true);
        QVERIFY(rig.panel->ignoreNextSettingsUpdate);
    }

    void aTabChangeAsksForTheControls()
    {
        PanelRig rig;
        rig.AddCamera("cam");
        rig.Connect("cam");
        FileVisionWorker* worker = rig.Worker("cam");
        // Connecting may already have asked for the settings. Clearing the record makes the count
        // of 1 below belong to the tab change.
        worker->ClearCalls();
        rig.Ui().twCameraOptions->setCurrentIndex(1);
        SettleEvents();
        QCOMPARE(worker->CallCount("requestSettings"), 1);
    }

    void noCameraHidesEveryControl()
    {
        PanelRig rig;
        rig.AddCamera("cam");
        rig.Connect("cam");
        VisionCameraSettings all;
        for (const QString& key : rig.panel->settingRows.keys())
            all[key] = Values({{"has_value", true}, {"value", 0.5}});
        rig.panel->settingsUpdated("cam", all);
        QTabWidget* tabs = rig.Ui().twCameraOptions;
        // Ten controls plus Capture and Adjust. A bare value of 0.5 without a range is enough to
        // show a tab.
        QCOMPARE(VisibleTabs(tabs).size(), 12);
        // Selects a tab that is about to be hidden, so the test also proves that the selection
        // falls back to tab 0 and does not stay on an invisible page.
        tabs->setCurrentIndex(IndexOf(rig, "zoom"));
        // "None" chosen.
        rig.Ui().cbCamera->setCurrentIndex(0);
        QCOMPARE(VisibleTabs(tabs), (QList<int>{0, 1}));
        QCOMPARE(tabs->currentIndex(), 0);

        // And a report that lacks a control hides its tab.
        rig.panel->settingsUpdated("cam", all);
        all.remove("pan");
        rig.panel->settingsUpdated("cam", all);
        QVERIFY(!tabs->isTabVisible(IndexOf(rig, "pan")));
        QVERIFY(tabs->isTabVisible(IndexOf(rig, "tilt")));
        // Clearing the panel directly must have the same effect as choosing no camera in the list.
        rig.panel->settingsClear();
        QCOMPARE(VisibleTabs(tabs), (QList<int>{0, 1}));
    }
};

// The panel consists of widgets, so the test needs a full QApplication.
QTEST_MAIN(TestCameraSettingTabs)
#include "tst_camerasettingtabs.moc"
