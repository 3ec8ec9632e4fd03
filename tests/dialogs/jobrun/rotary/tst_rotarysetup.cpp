// The gantry rotary set-up over a real GRBL driver, the real custom G-code
// driver and a controller that keeps its rotary values itself: which axes
// are offered, the calculator both ways and in inches, what OK writes and
// when, the Test's turn frame and its restore once the driver is idle, and
// that a second show keeps the edits.

#include "dialogs/jobrun/rotary/RotarySetupDialog.h"

#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/VendorBranding.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/ClickAreas.h"
#include "support/JobRunFakes.h"
#include "support/RotaryFakes.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace
{
// Looks a widget up by object name and type, through all levels below the given one. A wrong name
// or a type that doesn't match ends the whole run through qFatal, so callers use the result
// without a null check.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// The window's mirror switch as the dialog reaches it.
class MirrorWindow : public FakeRunWindow
{
public:
    // Keeps each call in order instead of only the last value, so a test can tell "never called"
    // from "called with false" and would notice a second call.
    void SetRotaryMirror(bool on) override { mirrors.append(on); }
    QList<bool> mirrors;
};

// Puts the dialog on screen before a test looks at it. isVisible() is false for a child while its
// window is hidden, so checks on shown and hidden controls mean something only after this.
// Anything the dialog should load has to be in the device or the driver before the call.
void Show(QDialog& dialog)
{
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
}

// Presses the real OK button, so the dialog's own accept path runs with its saving and its
// refusals. The dialog may stay open afterwards; the caller checks the result or the visibility.
void Accept(QDialog& dialog)
{
    QTest::mouseClick(Child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}
} // namespace

// Each test builds a driver and a dialog on its own stack, links them through the protocol and
// device pointers, shows the dialog and then reads its controls, the device record and the
// driver's log. The driver is declared before the dialog, so it is destroyed after it and the
// dialog's pointer holds to the end. The run preferences, clock and window are rebuilt around each
// test.
class TestRotarySetup : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeRunClock> clock;
    std::unique_ptr<MirrorWindow> window;
    // Held by value: dialogs and drivers are given its address, which stays the same when init()
    // assigns a fresh record.
    DeviceRecord device;

private slots:
    // Qt Test runs this before each test function, and before each row of a data-driven one.
    void init()
    {
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        window = std::make_unique<MirrorWindow>();
        // Drops the keys written by the test before. Tests that expect a key to be absent after OK
        // depend on this empty start.
        device = DeviceRecord();
        device.width = 600.0f;
        device.height = 400.0f;
    }
    // Runs after a failed test too. The test's dialog and driver are gone by then, and the
    // fixtures go in the reverse order of their creation.
    void cleanup()
    {
        window.reset();
        clock.reset();
        run.reset();
    }

    void commonGCodeDriverOffersYZA()
    {
        FakeGrblRotary driver;
        driver.SetDevice(&device);
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        auto* y = Child<QRadioButton>(&dialog, "rb_AxisY");
        auto* z = Child<QRadioButton>(&dialog, "rb_AxisZ");
        auto* a = Child<QRadioButton>(&dialog, "rb_AxisAU");
        auto* b = Child<QRadioButton>(&dialog, "rb_AxisBV");
        QVERIFY(y->isEnabled() && z->isEnabled() && a->isEnabled());
        QVERIFY(y->isVisible() && z->isVisible() && a->isVisible());
        QVERIFY(!b->isVisible());
        QVERIFY(!Child<QLabel>(&dialog, "lblCustomAxis")->isVisible());
        // Only a controller that holds the values gets the status and the
        // read button.
        QVERIFY(!Child<QLabel>(&dialog, "lblStatus")->isVisible());
        QVERIFY(!Child<QPushButton>(&dialog, "pbReadSettings")->isVisible());

        auto* steps = Child<QDoubleSpinBox>(&dialog, "sbStepsPerRotation");
        auto* label = Child<QLabel>(&dialog, "lblStepsPerRot");
        QCOMPARE(label->text(), QStringLiteral("mm per rotation"));
        // One spin box serves both kinds of axis, and the choice of axis decides its unit. A turn
        // about A is 360 degrees by definition, so the value is fixed and the box locked; back on
        // Z the distance depends on the machine and can be edited again.
        ClickInside(a);
        QCOMPARE(label->text(), QStringLiteral("degrees per rotation"));
        QCOMPARE(steps->value(), 360.0);
        QVERIFY(!steps->isEnabled());
        ClickInside(z);
        QCOMPARE(label->text(), QStringLiteral("mm per rotation"));
        QVERIFY(steps->isEnabled());
    }

    void customGCodeNamesItsOwnAxis()
    {
        FakeCustomRotary driver;
        driver.SetDevice(&device);
        // Stored before Show so that the dialog loads it. Value 3 is the axis that the rb_AxisAU
        // button stands for, as the check on that button below shows.
        device.SetSettingInt(QLatin1StringView("rotaryAxis"), 3);
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        QVERIFY(Child<QLabel>(&dialog, "lblCustomAxis")->isVisible());
        for (const char* name : {"rb_AxisY", "rb_AxisZ", "rb_AxisAU", "rb_AxisBV"})
            QVERIFY2(!Child<QRadioButton>(&dialog, name)->isVisible(), name);
        // The hidden radios still carry the loaded axis, which OK saves.
        QVERIFY(Child<QRadioButton>(&dialog, "rb_AxisAU")->isChecked());
        Accept(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        int axis = 0;
        QVERIFY(device.GetSettingInt(QLatin1StringView("rotaryAxis"), axis));
        QCOMPARE(axis, 3);
    }

    void controllerShowsStatusAndReadButton()
    {
        ControllerRotary driver;
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        QVERIFY(Child<QLabel>(&dialog, "lblStatus")->isVisible());
        QVERIFY(Child<QPushButton>(&dialog, "pbReadSettings")->isVisible());
        QCOMPARE(Child<QLabel>(&dialog, "lblStatus")->text(),
                 QStringLiteral("Settings read from controller successfully"));
        // The 3200 can only come from the driver's load: a dialog without a driver shows 360 here,
        // as the last test checks.
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "sbStepsPerRotation")->value(), 3200.0);
        QCOMPARE(Child<QLabel>(&dialog, "lblStepsPerRot")->text(), QStringLiteral("steps per rotation"));
        // Shown again after a good load: nothing is read again.
        dialog.hide();
        Show(dialog);
        // The log is a list of whole entries, so this counts the loads over both shows together.
        QCOMPARE(driver.log.count(QStringLiteral("Load")), 1);
    }

    void calculatorBothWays()
    {
        FakeGrblRotary driver;
        driver.SetDevice(&device);
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        auto* diameter = Child<QDoubleSpinBox>(&dialog, "sbDiameter");
        auto* circumference = Child<QDoubleSpinBox>(&dialog, "sbCircumference");
        // A fresh record gives a diameter of 50 mm, so the circumference is 50 × 3.14159 = 157.080
        // mm.
        QCOMPARE(diameter->value(), 50.0);
        QCOMPARE(circumference->text(), QStringLiteral("157.080 mm"));
        // The other direction: 100 / 3.14159 = 31.831 mm. The texts are compared, which checks the
        // rounding to three decimals and the unit along with the number.
        circumference->setValue(100.0);
        QCOMPARE(diameter->text(), QStringLiteral("31.831 mm"));
    }

    void rollerTurnsTheObjectButHandsOverTheRoller()
    {
        FakeGrblRotary driver;
        driver.SetDevice(&device);
        device.SetSettingBool(QLatin1StringView("rotaryIsChuck"), false);
        device.SetSettingFloat(QLatin1StringView("rotaryDiameter"), 40.0f);
        // Roller and object differ on purpose. The 157.080 expected below is 50 × 3.14159; had the
        // dialog used the roller, it would show 125.664.
        device.SetSettingFloat(QLatin1StringView("rotaryObjDiameter"), 50.0f);
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        QCOMPARE(Child<QLabel>(&dialog, "lblDiameter")->text(), QStringLiteral("Roller Diameter"));
        QVERIFY(Child<QDoubleSpinBox>(&dialog, "sbDiameter_2")->isVisible());
        auto* circumference = Child<QDoubleSpinBox>(&dialog, "sbCircumference");
        QCOMPARE(circumference->text(), QStringLiteral("157.080 mm"));
        // The circumference sets the object, the roller stays at 40.
        circumference->setValue(100.0);
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "sbDiameter")->value(), 40.0);
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "sbDiameter_2")->text(), QStringLiteral("31.831 mm"));
        Accept(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        float handed = 0.0f;
        QVERIFY(device.GetSettingFloat(QLatin1StringView("rotaryDiameter"), handed));
        QCOMPARE(handed, 40.0f);
        float object = 0.0f;
        QVERIFY(device.GetSettingFloat(QLatin1StringView("rotaryObjDiameter"), object));
        // A tolerance, because the value has passed through the spin box's rounding and a float.
        QVERIFY(std::fabs(object - 31.831f) < 1e-3f);
    }

    void okWritesTheObjectDiameterOnlyForARoller_data()
    {
        QTest::addColumn<bool>("chuck");
        QTest::newRow("chuck") << true;
        QTest::newRow("roller") << false;
    }
    // Runs once per row. Only a roller needs a separate object diameter, since with a chuck the
    // one diameter is the object's.
    void okWritesTheObjectDiameterOnlyForARoller()
    {
        QFETCH(bool, chuck);
        FakeGrblRotary driver;
        driver.SetDevice(&device);
        device.SetSettingBool(QLatin1StringView("rotaryIsChuck"), chuck);
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        Child<QCheckBox>(&dialog, "cbMirrorOutput")->setChecked(true);
        Child<QCheckBox>(&dialog, "cbEnableRotary")->setChecked(true);
        Accept(dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        float object = 0.0f;
        // The getter's return value tells whether the key exists, and that is what is compared:
        // absent for a chuck, present for a roller. The number itself doesn't matter here.
        QCOMPARE(device.GetSettingFloat(QLatin1StringView("rotaryObjDiameter"), object), !chuck);
        bool mirror = false;
        QVERIFY(device.GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), mirror));
        QVERIFY(mirror);
        // The window hears of the mirror setting exactly once, in addition to the key in the
        // record.
        QCOMPARE(window->mirrors, QList<bool>{true});
    }

    void inchesShowMillimetresConverted()
    {
        // Declared before the dialog, so the unit is in force while the dialog is built and until
        // after it is destroyed.
        UnitsScope inches(2);
        FakeGrblRotary driver;
        driver.SetDevice(&device);
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        auto* diameter = Child<QDoubleSpinBox>(&dialog, "sbDiameter");
        // 50 mm / 25.4 = 1.9685 in. The box's limits are converted as well: 3150 mm becomes about
        // 124.016 in.
        QVERIFY(std::fabs(diameter->value() - 1.9685) < 1e-4);
        QVERIFY(diameter->suffix().contains(QStringLiteral("in")));
        auto* circumference = Child<QDoubleSpinBox>(&dialog, "sbCircumference");
        QVERIFY(std::fabs(circumference->maximum() - 3150.0 / 25.4) < 1e-3);
        diameter->setValue(2.0);
        Accept(dialog);
        float handed = 0.0f;
        QVERIFY(device.GetSettingFloat(QLatin1StringView("rotaryDiameter"), handed));
        // The record stays in millimetres whatever the display shows: 2 in × 25.4 = 50.8.
        QVERIFY(std::fabs(handed - 50.8f) < 1e-3f);
    }

    void failedControllerReadWritesNothing()
    {
        ControllerRotary driver;
        driver.loadAnswers = {false};
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        QCOMPARE(Child<QLabel>(&dialog, "lblStatus")->text(),
                 QStringLiteral("Error: Settings could not be read from controller"));
        // After a failed read the controls don't hold the controller's values, so OK closes the
        // dialog but saves nothing, neither to the driver nor to the record.
        Accept(dialog);
        QVERIFY(!dialog.isVisible());
        // Save entries carry their values after the word, as in "Save 1 1 10 40 busy 0", so the
        // joined log is searched for the word instead of the list for an exact entry.
        QVERIFY(!driver.log.join(QLatin1Char(',')).contains(QStringLiteral("Save")));
        bool any = false;
        QVERIFY(!device.GetSettingBool(QLatin1StringView("rotaryIsChuck"), any));
        QVERIFY(!device.GetSettingBool(QLatin1StringView("mirrorRotaryOutput"), any));
        QVERIFY(window->mirrors.isEmpty());
    }

    void refusedSaveKeepsTheDialogOpen()
    {
        ControllerRotary driver;
        // One refusal is scripted. The first OK meets it and leaves the dialog open with the
        // error; the second OK goes through and closes it.
        driver.saveAnswers = {false};
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        Accept(dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(Child<QLabel>(&dialog, "lblStatus")->text(),
                 QStringLiteral("Error: Settings could not be written to controller"));
        // The device keys went in before the driver refused.
        bool chuck = false;
        QVERIFY(device.GetSettingBool(QLatin1StringView("rotaryIsChuck"), chuck));
        Accept(dialog);
        QVERIFY(!dialog.isVisible());
    }

    void rollerTestFramesOneTurnAndRestoresOnceIdle()
    {
        FakeGrblRotary driver;
        driver.SetDevice(&device);
        // Keeps the driver busy for a while after the frame, so the restore has something to wait
        // for. The "busy 0" in the second save entry below shows that it did wait.
        driver.busyAfterFrame = 7;
        device.SetSettingBool(QLatin1StringView("rotaryIsChuck"), false);
        device.SetSettingFloat(QLatin1StringView("rotaryDiameter"), 40.0f);
        device.SetSettingFloat(QLatin1StringView("rotarySteps"), 10.0f);
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        QTest::mouseClick(Child<QPushButton>(&dialog, "pbTest"), Qt::LeftButton);
        QCOMPARE(driver.frames.size(), 1);
        const FrameRequest& f = driver.frames.first();
        // One turn of the roller is its circumference, 3.1415927 × 40 = about 125.66 mm. The frame
        // is 20 mm wide and that tall, so running it should bring the roller round once.
        const float turn = 3.1415927f * 40.0f;
        QCOMPARE(f.outline, (QList<Point2>{Point2(0, 0), Point2(20, 0), Point2(20, turn), Point2(0, turn)}));
        QCOMPARE(f.speed, 30.0f);
        // The frame only moves the machine: no power and no firing.
        QCOMPARE(f.power, 0.0f);
        QCOMPARE(f.fire, false);
        QCOMPARE(f.wait, false);
        QCOMPARE(f.options.startFrom, 0);
        QCOMPARE(f.options.anchorH, 0);
        QCOMPARE(f.options.anchorV, 2);
        QCOMPARE(f.options.rotaryEnabled, true);
        // No axis was stored in this test, so 1 is the dialog's default. The steps and the
        // diameter are the ones set above.
        QCOMPARE(f.options.rotaryAxis, 1);
        QCOMPARE(f.options.rotarySteps, 10.0f);
        QCOMPARE(f.options.rotaryDiameter, 40.0f);
        QCOMPARE(f.options.originX, 0.0f);
        QCOMPARE(f.options.feederEnabled, false);
        // Enabled for the test, then back as loaded, once the frame is over.
        QCOMPARE(driver.log, (QStringList{QStringLiteral("Save 1 1 10 40 busy 0"), QStringLiteral("Frame"),
                                          QStringLiteral("Save 0 1 10 40 busy 0")}));
        // The record has to be back at "off" as well, not only the driver. Starting from true
        // means that the false must have been read.
        bool enabled = true;
        QVERIFY(device.GetSettingBool(QLatin1StringView("rotaryMode"), enabled));
        QVERIFY(!enabled);
    }

    void testRefusedByTheDriverShowsTheError()
    {
        ControllerRotary driver;
        driver.saveAnswers = {false};
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        QTest::mouseClick(Child<QPushButton>(&dialog, "pbTest"), Qt::LeftButton);
        // The test has to enable the rotary first, so a refused save stops it before any frame is
        // sent.
        QVERIFY(driver.frames.isEmpty());
        QCOMPARE(Child<QLabel>(&dialog, "lblStatus")->text(),
                 QStringLiteral("Error: Settings could not be written to controller"));
    }

    // Two partner rows expect their own pictures; the last row checks that a different partner
    // falls back to the standard one.
    void typePicturesFollowTheBranding_data()
    {
        QTest::addColumn<QString>("partner");
        QTest::addColumn<bool>("chuck");
        QTest::addColumn<QString>("picture");
        QTest::newRow("chuck") << QString() << true << QStringLiteral(":/res/graphics/ChuckRotary.png");
        QTest::newRow("roller") << QString() << false << QStringLiteral(":/res/graphics/RollerRotary.png");
        QTest::newRow("partner's chuck")
            << QStringLiteral("Carvessa") << true << QStringLiteral(":/res/graphics/ChuckRotary-Carva.png");
        QTest::newRow("partner's roller")
            << QStringLiteral("Carvessa") << false << QStringLiteral(":/res/graphics/RollerRotary-Carva.png");
        QTest::newRow("another partner")
            << QStringLiteral("Pavoline") << true << QStringLiteral(":/res/graphics/ChuckRotary.png");
    }
    void typePicturesFollowTheBranding()
    {
        QFETCH(QString, partner);
        QFETCH(bool, chuck);
        QFETCH(QString, picture);
        // The branding is shared by the whole process, so the old value is kept and put back once
        // the picture has been taken.
        const QString previous = VendorBranding();
        SetVendorBranding(partner);
        FakeGrblRotary driver;
        driver.SetDevice(&device);
        device.SetSettingBool(QLatin1StringView("rotaryIsChuck"), chuck);
        RotarySetupDialog dialog;
        dialog.protocol = &driver;
        dialog.device = &device;
        Show(dialog);
        const QImage shown = Child<QLabel>(&dialog, "lblRotaryImage")->pixmap().toImage();
        // Restored before the checks below, because a failing check returns from the function at
        // once and would leave the partner set for later tests.
        SetVendorBranding(previous);
        // Through a pixmap as the label holds it; the four pictures differ.
        const QImage expected = QPixmap(picture).toImage();
        // A missing resource gives a null image, and two null images compare equal, so this rules
        // out a match between nothing and nothing.
        QVERIFY(!expected.isNull());
        QCOMPARE(shown, expected);
        // Compares with the other three pictures too, so the test can't pass because two resources
        // hold the same image.
        for (const char* other :
             {":/res/graphics/ChuckRotary.png", ":/res/graphics/RollerRotary.png",
              ":/res/graphics/ChuckRotary-Carva.png", ":/res/graphics/RollerRotary-Carva.png"})
            if (QLatin1String(other) != picture)
                QVERIFY(QPixmap(QLatin1String(other)).toImage() != shown);
    }

    // The protocol pointer stays null. The dialog still opens with 360 as its starting value, and
    // OK closes it without writing to the record.
    void withoutDriverNothingLoads()
    {
        RotarySetupDialog dialog;
        dialog.device = &device;
        Show(dialog);
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "sbStepsPerRotation")->value(), 360.0);
        Accept(dialog);
        QVERIFY(!dialog.isVisible());
        bool chuck = false;
        QVERIFY(!device.GetSettingBool(QLatin1StringView("rotaryIsChuck"), chuck));
    }
};

// Supplies main() with an application object, which the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestRotarySetup)
#include "tst_rotarysetup.moc"
