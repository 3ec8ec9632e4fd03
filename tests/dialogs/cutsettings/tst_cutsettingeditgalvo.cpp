// The galvo layer settings dialog: its build and help key, loading and
// storing a layer with the device's speed and frequency limits, pulse width,
// timings and intervals, the 3D slice clean-up pass and the timing override.

#include "dialogs/cutsettings/CutSettingEditGalvo.h"

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/services/Core_Docs.h"

#include "support/InterfaceFont.h"
#include "support/LayerDialogFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <cmath>

namespace
{
// Opens a dialog on a single layer, selected by index 0. A null driver is a valid case here and
// stands for no connected device. The tests declare scope, driver and layer before the dialog, so
// the dialog is destroyed first and never outlives what it was given.
std::unique_ptr<CutSettingEditGalvo> Open(CutSetting& layer, Protocol* driver)
{
    auto dialog = std::make_unique<CutSettingEditGalvo>();
    dialog->SetCutSettings({&layer}, 0, driver);
    return dialog;
}

// Results are read from the dialog's working copies, not from the layer passed to Open, which
// pressing OK leaves as it was. The reference points into the dialog's data, so it must not be
// kept past the dialog.
const CutSubLayer& First(CutSettingEditGalvo& dialog)
{
    return dialog.WorkingCopies().first().SubLayersConst().first();
}
} // namespace

// Stands in for the web browser. QDesktopServices calls the handler by slot name through the
// meta-object, so this has to be a QObject and open has to be a slot taking a QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// Each test sets up its own LayerDialogScope, fake driver and layer, opens the dialog, reads or
// changes controls found by object name, and after PressOk compares the working copies. m_settings
// is the one thing the tests share: a temporary folder that serves as the settings folder and is
// deleted with this object.
class TestCutSettingEditGalvo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    // The first show is at most 500 pixels wide for every layer kind and
    // no control is cut off.
    void firstShowWidth_data()
    {
        // The layer kind travels as int, which needs no metatype registration, and is cast back to
        // CutType when the layer is made.
        QTest::addColumn<int>("type");
        QTest::newRow("line") << int(CutType_Line);
        QTest::newRow("fill") << int(CutType_Fill);
        QTest::newRow("offset fill") << int(CutType_OffsetFill);
        QTest::newRow("image") << int(CutType_Image);
    }
    void firstShowWidth()
    {
        QFETCH(int, type);
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        auto layer = MakeLayer(3, CutType(type));
        auto dialog = Open(*layer, &driver);
        dialog->show();
        // Sizes are final only once the window is exposed and its layout has run, so measuring has
        // to wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QVERIFY2(dialog->width() <= 500, qPrintable(QString::number(dialog->width())));
        // The upper limit alone could be met by squeezing the controls. The lower bounds and the
        // search for a clipped control rule that out; the empty string means none was found, and a
        // failure prints what was returned.
        QVERIFY(dialog->width() >= dialog->minimumSizeHint().width());
        QVERIFY(dialog->height() >= dialog->minimumSizeHint().height());
        QCOMPARE(FirstClippedControl(dialog.get()), QString());
    }

    void initTestCase()
    {
        // Whether every control of the form shows whole is measured in the
        // project's font, not in whichever the machine prefers.
        UseProjectInterfaceFont();
        RegisterBuiltInResources();
        QVERIFY(m_settings.isValid());
        // Has to come before a test opens a dialog or writes docs.json, so that the user's real
        // settings folder is neither read nor changed.
        SetSettingsFolder(m_settings.path());
    }

    // Compares the finished dialog with the bare form set up on a plain QDialog, so texts and
    // pictures are checked against the form itself and not against copies kept here.
    void build()
    {
        LayerDialogScope scope;
        QDialog plain;
        Ui::CutSettingEditGalvo form;
        form.setupUi(&plain);
        CutSettingEditGalvo dialog;
        // Building the dialog must not send any document event.
        QCOMPARE(scope.doc.events.types, QList<int>{});
        QCOMPARE(Child<QLabel>(&dialog, "lblKerfDir")->text(), form.lblKerfDir->text());
        // QPixmap has no comparison by content, so both sides are turned into images first.
        QCOMPARE(Child<QLabel>(&dialog, "lblDitherPreview")->pixmap().toImage(),
                 form.lblDitherPreview->pixmap().toImage());
        auto* modes = Child<QComboBox>(&dialog, "cbImgMode");
        QCOMPARE(modes->count(), 11);
        // The entries sit in the order of the dither modes: index 10 is the last of the 11, and
        // the tooltip loop holds entry i to mode i. Other tests rely on this when they pass a
        // DitherMode value as the combo box index.
        QCOMPARE(modes->itemText(10), QStringLiteral("3D Sliced"));
        QCOMPARE(modes->findText(QStringLiteral("Dot Mode")), -1);
        for (int i = 0; i < modes->count(); ++i)
            QCOMPARE(modes->itemData(i, Qt::ToolTipRole).toString(), CutSetting::DitherModeTooltip(i));
        QCOMPARE(Child<QStackedWidget>(&dialog, "swTypePane")->currentIndex(), 0);
        // The minimum height is pinned to the size hint, so the dialog can't be made so low that
        // controls get squashed.
        QCOMPARE(dialog.minimumHeight(), dialog.minimumSizeHint().height());
    }

    // A very high image resolution is accepted without a question. The three checks belong
    // together: no message box came up, the dialog closed as accepted, and 5000 was stored. The
    // last one also fails if the spin box clamps the value.
    void neverAsksAboutDpi()
    {
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        auto layer = MakeLayer(1, CutType_Image);
        auto dialog = Open(*layer, &driver);
        dialog->show();
        Child<QSpinBox>(dialog.get(), "sbImgDPI")->setValue(5000);
        PressOk(dialog.get());
        QCOMPARE(scope.boxes.boxes, QStringList{});
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(dialog->WorkingCopies().first().dpi, 5000.0f);
    }

    void helpKey()
    {
        LayerDialogScope scope;
        QFile index(SettingsFolder() + QStringLiteral("/docs.json"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Both keys are present with different targets, so using the general key instead of the
        // galvo one shows up as a wrong address.
        index.write("{\"CutSettings\": \"https://docs.test/cut\", \"CutSettingsGalvo\": \"https://docs.test/galvo\"}");
        // Closing flushes the text to disk; LoadIndex would otherwise find an empty or partial
        // file.
        index.close();
        GetCoreDocs().LoadIndex();
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        auto layer = MakeLayer(2);
        auto dialog = Open(*layer, nullptr);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        // The key goes to the dialog itself, once its window is exposed.
        QTest::keyClick(dialog.get(), Qt::Key_F1);
        // The handler refers to the local catcher, so it has to be removed before that goes out of
        // scope. It is done before the comparison because a failing QCOMPARE returns from the
        // function at once.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://docs.test/galvo"))});
        QVERIFY(dialog->isVisible());
    }

    // The box and the device record count in kHz, the layer in Hz. With a range of 30 to 60, a
    // layer at 20000 Hz would show 20, is raised to 30, and OK stores 30 * 1000 = 30000 although
    // nothing was typed.
    void frequencyRange()
    {
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        DeviceRecord record;
        record.settings = QJsonObject{{"Laser_MinFreq", 30}, {"Laser_MaxFreq", 60}};
        driver.SetDevice(&record);
        auto layer = MakeLayer(3);
        layer->SubLayers()[0].frequency = 20000;
        auto dialog = Open(*layer, &driver);
        auto* frequency = Child<QDoubleSpinBox>(dialog.get(), "sbFrequency");
        QCOMPARE(frequency->minimum(), 30.0);
        QCOMPARE(frequency->maximum(), 60.0);
        QCOMPARE(frequency->value(), 30.0);
        PressOk(dialog.get());
        QCOMPARE(First(*dialog).frequency, 30000);

        // Without a record the range is 20 to 80 kHz.
        FakeLayerDriver bare(FakeLayerDriver::Galvo);
        // The same layer again shows 20 kHz, not 30: the first dialog changed its working copy
        // only.
        auto other = Open(*layer, &bare);
        QCOMPARE(Child<QDoubleSpinBox>(other.get(), "sbFrequency")->minimum(), 20.0);
        QCOMPARE(Child<QDoubleSpinBox>(other.get(), "sbFrequency")->maximum(), 80.0);
        QCOMPARE(Child<QDoubleSpinBox>(other.get(), "sbFrequency")->value(), 20.0);
    }

    // maximum is the expected limit of the box and stored the speed after OK, the smaller of layer
    // speed and limit. A MaxSpeed of 5000 cuts 6000 to 5000 and leaves 4000 alone; with no
    // MaxSpeed or no driver the limit is 7000, so 8000 becomes 7000. Streamed values must have
    // exactly the column's type, hence the f suffix on the float columns.
    void speedLimit_data()
    {
        QTest::addColumn<bool>("driver");
        QTest::addColumn<bool>("maxSpeedSet");
        QTest::addColumn<float>("speed");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<float>("stored");
        QTest::newRow("MaxSpeed 5000, layer 6000") << true << true << 6000.0f << 5000.0 << 5000.0f;
        QTest::newRow("MaxSpeed 5000, layer 4000") << true << true << 4000.0f << 5000.0 << 4000.0f;
        QTest::newRow("record without MaxSpeed") << true << false << 6000.0f << 7000.0 << 6000.0f;
        QTest::newRow("no driver") << false << false << 8000.0f << 7000.0 << 7000.0f;
    }
    // The column driver is a bool, so the fake driver goes by another name here. It is created in
    // every row but handed to the dialog only if the row asks for it.
    void speedLimit()
    {
        QFETCH(bool, driver);
        QFETCH(bool, maxSpeedSet);
        QFETCH(float, speed);
        QFETCH(double, maximum);
        QFETCH(float, stored);
        LayerDialogScope scope;
        FakeLayerDriver galvo(FakeLayerDriver::Galvo);
        DeviceRecord record;
        if (maxSpeedSet)
            record.settings = QJsonObject{{"MaxSpeed", 5000}};
        galvo.SetDevice(&record);
        auto layer = MakeLayer(4);
        layer->SubLayers()[0].speed = speed;
        auto dialog = Open(*layer, driver ? &galvo : nullptr);
        auto* box = Child<QDoubleSpinBox>(dialog.get(), "sbSpeed");
        QCOMPARE(box->maximum(), maximum);
        QCOMPARE(box->value(), double(std::min(double(speed), maximum)));
        PressOk(dialog.get());
        QCOMPARE(First(*dialog).speed, stored);
        // Without a driver the controls that depend on the laser source are hidden, while both
        // power boxes stay shown and usable.
        if (!driver)
        {
            for (const char* name : {"sbFrequency", "sbQPulseWidth", "cbUseLaser2"})
                QVERIFY2(!NotHidden(Child<QWidget>(dialog.get(), name)), name);
            for (const char* name : {"sbMinPower", "sbMaxPower"})
            {
                QVERIFY2(NotHidden(Child<QWidget>(dialog.get(), name)), name);
                QVERIFY2(Child<QWidget>(dialog.get(), name)->isEnabled(), name);
            }
        }
    }

    void pulseWidth_data()
    {
        QTest::addColumn<bool>("secondKind");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("minimum");
        QTest::newRow("source kind 2") << true << 2 << 0.05;
        QTest::newRow("other sources") << false << 0 << 1.0;
    }
    // 0.06 lies just above the fine minimum of 0.05 and needs both decimals, so it survives only
    // in the fine range. In the coarse one it rounds to 0 at no decimals, is raised to the minimum
    // of 1, and 1 is stored.
    void pulseWidth()
    {
        QFETCH(bool, secondKind);
        QFETCH(int, decimals);
        QFETCH(double, minimum);
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        // Has to be set before Open, which is where the dialog gets the driver.
        driver.finePulse = secondKind;
        auto layer = MakeLayer(5);
        layer->SubLayers()[0].QPulseWidth = 12.5f;
        auto dialog = Open(*layer, &driver);
        auto* box = Child<QDoubleSpinBox>(dialog.get(), "sbQPulseWidth");
        QCOMPARE(box->decimals(), decimals);
        QCOMPARE(box->minimum(), minimum);
        QVERIFY(NotHidden(box));
        box->setValue(0.06);
        PressOk(dialog.get());
        QCOMPARE(First(*dialog).QPulseWidth, secondKind ? 0.06f : 1.0f);
    }

    // Lines per inch is the inverse of the interval in millimetres. The finest interval of 0.001
    // mm gives the upper limit; 30000 lines would need 25.4 / 30000, about 0.00085 mm, so that
    // entry is held at the limit.
    void linesPerInch()
    {
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        auto layer = MakeLayer(6, CutType_Fill);
        layer->SubLayers()[0].interval = 0.3f;
        auto dialog = Open(*layer, &driver);
        auto* lpi = Child<QDoubleSpinBox>(dialog.get(), "sbLinesPerInch");
        // 25.4 / 0.001 in single precision, 25399.998046875, as a box of
        // three decimals holds it.
        QCOMPARE(lpi->maximum(), 25399.998);
        QCOMPARE(lpi->minimum(), 1.0);
        QCOMPARE(lpi->decimals(), 3);
        // 25.4 / 0.3 to three decimals, not to whole lines.
        QCOMPARE(lpi->value(), 84.667);
        lpi->setValue(30000);
        QCOMPARE(lpi->value(), 25399.998);
    }

    // Unit systems 2 and 3 show intervals in inches, so 5 mm appears as 5 / 25.4, about 0.19685.
    // The other four show plain 5.
    void intervalInMillimetres_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<double>("shown");
        for (int system = 0; system <= 5; ++system)
            QTest::addRow("system %d", system) << system << ((system == 2 || system == 3) ? 5 / 25.4 : 5.0);
    }
    void intervalInMillimetres()
    {
        QFETCH(int, system);
        QFETCH(double, shown);
        LayerDialogScope scope;
        // The units are global to the application and are switched before Open, so the dialog is
        // built and loaded with them.
        GetAppGlobals().units.SetUnits(system);
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        auto layer = MakeLayer(7, CutType_Fill);
        layer->SubLayers()[0].interval = 5;
        auto dialog = Open(*layer, &driver);
        auto* box = Child<QDoubleSpinBox>(dialog.get(), "sbInterval");
        QVERIFY2(std::abs(box->value() - shown) < 1e-6, qPrintable(QString::number(box->value(), 'g', 10)));
        // The stored interval is in millimetres in every system, so an untouched 5 mm must survive
        // the trip to inches and back.
        PressOk(dialog.get());
        QCOMPARE(First(*dialog).interval, 5.0f);
        // Typed in the box's own unit.
        auto again = Open(*layer, &driver);
        Child<QDoubleSpinBox>(again.get(), "sbInterval")->setValue(shown / 2);
        PressOk(again.get());
        // Half the shown value must come back as 2.5 mm, in inches from about 0.098425. The
        // tolerance leaves room for the box rounding the typed value to its decimals.
        QVERIFY(std::abs(First(*again).interval - 2.5f) < 1e-4f);
    }

    // Covers each unit system with each of the four layer kinds, with and without own timings: 6 *
    // 4 * 2 = 48 rows. Using override as a variable name is legal, since C++ treats it specially
    // only in declarations.
    void untouchedStoresEqual_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("override");
        for (int system = 0; system <= 5; ++system)
            for (int type : {int(CutType_Line), int(CutType_Fill), int(CutType_OffsetFill), int(CutType_Image)})
                for (bool override : {false, true})
                    QTest::addRow("system %d, type %d%s", system, type, override ? ", timings" : "")
                        << system << type << override;
    }
    // Opening a layer and pressing OK without touching anything must not change it. Conversions
    // and rounding in the boxes are the risk, so a default layer goes through every combination,
    // and the list of differing parameters has to stay empty.
    void untouchedStoresEqual()
    {
        QFETCH(int, system);
        QFETCH(int, type);
        QFETCH(bool, override);
        LayerDialogScope scope;
        GetAppGlobals().units.SetUnits(system);
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        CutSetting layer;
        layer.SubLayers().first().type = CutType(type);
        layer.SubLayers().first().OverrideGalvoTimings = override;
        auto dialog = std::make_unique<CutSettingEditGalvo>();
        dialog->SetCutSettings({&layer}, 0, &driver);
        PressOk(dialog.get());
        QCOMPARE(dialog->WorkingCopies().first().DiffParams(layer), QList<int>{});
        // JumpSpeed gets a check of its own because its box shows whole numbers, so storing
        // straight from the box would drop a fraction.
        QCOMPARE(dialog->WorkingCopies().first().SubLayersConst().first().JumpSpeed, layer.SubLayersConst().first().JumpSpeed);
    }

    // The boxes show the device defaults, disabled, while the override is off, and the sub-layer's
    // own timings, enabled, while it is on. The own and default values all differ, so a mix-up
    // between the two sets or between two boxes is caught.
    void timings()
    {
        LayerDialogScope scope;
        // Must be filled in before the dialog opens. The fraction in the jump speed is deliberate
        // input: the box has to show 1500, which cutting off gives and rounding would not.
        scope.device.settings = QJsonObject{{"Default_LaserOn_TC", 11},     {"Default_LaserOff_TC", 12},
                                            {"Default_End_TC", 13},         {"Default_Polygon_TC", 14},
                                            {"Default_JumpSpeed", 1500.75}, {"Default_MinJumpDelay", 16},
                                            {"Default_MaxJumpDelay", 17},   {"Default_MaxJumpDistance", 18.5}};
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        auto layer = MakeLayer(8);
        CutSubLayer& s = layer->SubLayers()[0];
        s.OverrideGalvoTimings = false;
        s.LaserOn_TC = 333;
        s.LaserOff_TC = 334;
        s.End_TC = 335;
        s.Polygon_TC = 336;
        s.JumpSpeed = 2500.5f;
        s.MinJumpDelay = 37;
        s.MaxJumpDelay = 38;
        s.JumpDistLimit = 39.5f;
        auto dialog = Open(*layer, &driver);
        // names, defaults and own run in parallel: entry i of each belongs to the same control, so
        // a new timing has to be added at the same place in all three.
        const char* const names[] = {"sbLaserOnTC", "sbLaserOffTC", "sbEndTC", "sbPolyTC",
                                     "sbJumpSpeed", "sbMinJumpDelay", "sbMaxJumpDelay", "sbJumpDistLimit"};
        // The list mixes QSpinBox and QDoubleSpinBox, which share no value() in their common base
        // class, so the number is read through the value property.
        auto shown = [&](const char* name) { return Child<QAbstractSpinBox>(dialog.get(), name)->property("value").toDouble(); };
        const double defaults[] = {11, 12, 13, 14, 1500, 16, 17, 18.5};
        const double own[] = {333, 334, 335, 336, 2500, 37, 38, 39.5};
        for (int i = 0; i < 8; ++i)
        {
            QCOMPARE(shown(names[i]), defaults[i]);
            QVERIFY2(!Child<QWidget>(dialog.get(), names[i])->isEnabled(), names[i]);
        }
        auto* override = Child<QCheckBox>(dialog.get(), "cbOverrideTiming");
        override->setChecked(true);
        for (int i = 0; i < 8; ++i)
        {
            QCOMPARE(shown(names[i]), own[i]);
            QVERIFY2(Child<QWidget>(dialog.get(), names[i])->isEnabled(), names[i]);
        }
        // Switching off keeps the sub-layer's own timings, edits included.
        Child<QSpinBox>(dialog.get(), "sbLaserOnTC")->setValue(444);
        override->setChecked(false);
        // The box returns to the default of 11, yet the 444 typed before has to be kept aside for
        // storing.
        QCOMPARE(shown("sbLaserOnTC"), 11.0);
        PressOk(dialog.get());
        const CutSubLayer& stored = First(*dialog);
        QVERIFY(!stored.OverrideGalvoTimings);
        QCOMPARE(stored.LaserOn_TC, 444);
        QCOMPARE(stored.LaserOff_TC, 334);
        // The box showed 2500, but the value was never edited, so the fraction must still be
        // there. The edited 444 and the untouched 334 are stored even though the override is off.
        QCOMPARE(stored.JumpSpeed, 2500.5f);
        QCOMPARE(stored.JumpDistLimit, 39.5f);
    }

    // The button swaps the current page for the timings page, index 3, and back. A fill layer
    // starts on page 1, so the second click proves a return to the page left before and not to
    // page 0, where a new dialog begins.
    void timingsPage()
    {
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        auto layer = MakeLayer(9, CutType_Fill);
        auto dialog = Open(*layer, &driver);
        auto* pane = Child<QStackedWidget>(dialog.get(), "swTypePane");
        auto* button = Child<QPushButton>(dialog.get(), "pbEditTiming");
        QCOMPARE(pane->currentIndex(), 1);
        QCOMPARE(button->text(), QStringLiteral("Show Timings"));
        button->click();
        QCOMPARE(pane->currentIndex(), 3);
        QCOMPARE(button->text(), QStringLiteral("Hide Timings"));
        button->click();
        QCOMPARE(pane->currentIndex(), 1);
        QCOMPARE(button->text(), QStringLiteral("Show Timings"));
    }

    // The clean-up sub-layer reuses the fill page with other texts and fewer controls. The test
    // selects it through its tab, then opens an ordinary fill and compares with a bare form, so
    // the special texts must not stick to plain fills.
    void cleanupSubLayerTexts()
    {
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        auto layer = MakeLayer(10, CutType_Image);
        layer->ditherMode = DitherMode_3DSlice;
        layer->cleanupPass = true;
        CutSubLayer cleanup;
        cleanup.type = CutType_Fill;
        cleanup.isCleanup = true;
        // The list stores a copy, so the local object plays no further part after this.
        layer->SubLayers().append(cleanup);
        auto dialog = Open(*layer, &driver);
        auto* tabs = Child<QTabBar>(dialog.get(), "tabCuts");
        QVERIFY(NotHidden(tabs));
        QCOMPARE(tabs->count(), 2);
        // Changing the tab makes the clean-up sub-layer the one being edited; the texts checked
        // below belong to that state only.
        tabs->setCurrentIndex(1);
        QCOMPARE(Child<QCheckBox>(dialog.get(), "cbFloodFill")->text(), QStringLiteral("Clean whole image"));
        QCOMPARE(Child<QCheckBox>(dialog.get(), "cbFloodFill")->toolTip(),
                 QStringLiteral("When enabled, cleans the entire image instead of just the recent passes"));
        QCOMPARE(Child<QLabel>(dialog.get(), "lblNumPasses_Scan")->text(), QStringLiteral("Clean after # passes"));
        for (const char* name : {"rbMergeAll", "sbRampLength", "cbWobble_Scan", "sbDotWidth_Scan", "lineCutAfter"})
            QVERIFY2(!NotHidden(Child<QWidget>(dialog.get(), name)), name);
        // An ordinary fill shows the form's texts again.
        auto plain = MakeLayer(11, CutType_Fill);
        auto other = Open(*plain, &driver);
        QDialog reference;
        Ui::CutSettingEditGalvo form;
        form.setupUi(&reference);
        QCOMPARE(Child<QCheckBox>(other.get(), "cbFloodFill")->text(), form.cbFloodFill->text());
        QCOMPARE(Child<QLabel>(other.get(), "lblNumPasses_Scan")->text(), form.lblNumPasses_Scan->text());
    }

    // Of the image modes tried here, only the sliced one brings up the sub-layer tabs and the
    // clean-up option. The button for adding sub-layers stays hidden in all three rows.
    void slicedTabBar_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shown");
        QTest::newRow("3D Sliced") << int(DitherMode_3DSlice) << true;
        QTest::newRow("Threshold") << int(DitherMode_Threshold) << false;
        QTest::newRow("Halftone") << int(DitherMode_Halftone) << false;
    }
    void slicedTabBar()
    {
        QFETCH(int, mode);
        QFETCH(bool, shown);
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        auto layer = MakeLayer(12, CutType_Image);
        layer->ditherMode = DitherMode(mode);
        auto dialog = Open(*layer, &driver);
        // The test never calls show(), and isVisible() is false for children of a window not yet
        // shown, so NotHidden is asked instead.
        QCOMPARE(NotHidden(Child<QTabBar>(dialog.get(), "tabCuts")), shown);
        QVERIFY(!NotHidden(Child<QWidget>(dialog.get(), "btnAddSubLayer")));
        QCOMPARE(NotHidden(Child<QCheckBox>(dialog.get(), "cbEnableCleanUpPass")), shown);
    }

    // Follows the pass from switching it on to leaving the sliced mode. The layer starts as
    // Threshold, so that choosing the sliced mode is a real change and the combo box emits its
    // signal.
    void cleanupPass()
    {
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        auto layer = MakeLayer(13, CutType_Image);
        layer->ditherMode = DitherMode_Threshold;
        auto dialog = Open(*layer, &driver);
        auto* modes = Child<QComboBox>(dialog.get(), "cbImgMode");
        auto* cleanup = Child<QCheckBox>(dialog.get(), "cbEnableCleanUpPass");
        auto* tabs = Child<QTabBar>(dialog.get(), "tabCuts");
        modes->setCurrentIndex(DitherMode_3DSlice);
        QVERIFY(NotHidden(cleanup));
        // click() acts like the user and emits clicked as well as the state change, so the test
        // works with either kind of slot.
        cleanup->click();
        // This refers into the dialog's copy, so the checks after the next mode change read
        // EditingCopy anew and don't rely on it.
        const QList<CutSubLayer>& subs = dialog->EditingCopy().SubLayersConst();
        QCOMPARE(subs.size(), 2);
        QCOMPARE(subs.at(0).subname, QStringLiteral("3D Slice"));
        QCOMPARE(subs.at(1).subname, QStringLiteral("Cleanup"));
        QCOMPARE(subs.at(1).type, CutType_Fill);
        QVERIFY(subs.at(1).isCleanup);
        QVERIFY(subs.at(1).suboutput);
        QVERIFY(NotHidden(tabs));
        QCOMPARE(tabs->count(), 2);
        // The tab text is the sub-layer's number, counted from 1, followed by its name.
        QCOMPARE(tabs->tabText(1), QStringLiteral("2 Cleanup"));
        // Another mode turns the pass off; its sub-layer stays.
        modes->setCurrentIndex(DitherMode_Stucki);
        // Only the output of the clean-up sub-layer is switched off, and its entry stays in the
        // list. Code that counts sub-layers must therefore look at suboutput too, as two entries
        // here don't mean two active passes.
        QCOMPARE(dialog->EditingCopy().SubLayerCount(), 2);
        QVERIFY(!dialog->EditingCopy().SubLayersConst().at(1).suboutput);
        QVERIFY(!NotHidden(tabs));
        QVERIFY(!NotHidden(cleanup));
    }

    // The box for the second laser needs both a driver that has the source and one where it is set
    // up.
    void secondSource_data()
    {
        QTest::addColumn<bool>("has");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both") << true << true;
        QTest::newRow("not set up") << true << false;
        QTest::newRow("none") << false << false;
    }
    void secondSource()
    {
        QFETCH(bool, has);
        QFETCH(bool, enabled);
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        driver.secondSource = has;
        driver.secondSourceOn = enabled;
        auto layer = MakeLayer(14);
        auto dialog = Open(*layer, &driver);
        auto* box = Child<QCheckBox>(dialog.get(), "cbUseLaser2");
        QCOMPARE(NotHidden(box), has && enabled);
        // setChecked() works on a hidden box too. In the last two rows the mark is set all the
        // same, and useAltSource must still be stored as false, so storing can't go by the mark
        // alone.
        box->setChecked(true);
        PressOk(dialog.get());
        QCOMPARE(First(*dialog).useAltSource, has && enabled);
    }

    // A driver without a maximum power leaves the box and its labels in place but disabled, unlike
    // the minimum power, which is hidden altogether.
    void maxPowerOff()
    {
        LayerDialogScope scope;
        FakeLayerDriver driver(FakeLayerDriver::Galvo);
        driver.maxPower = false;
        auto layer = MakeLayer(15);
        auto dialog = Open(*layer, &driver);
        for (const char* name : {"sbMaxPower", "lblMaxPower", "lblMaxPower_Unit"})
            QVERIFY2(!Child<QWidget>(dialog.get(), name)->isEnabled(), name);
        // No minimum power on this driver: hidden for vector layers.
        QVERIFY(!NotHidden(Child<QWidget>(dialog.get(), "sbMinPower")));
    }
};

QTEST_MAIN(TestCutSettingEditGalvo)
#include "tst_cutsettingeditgalvo.moc"
