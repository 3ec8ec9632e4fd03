// The galvo rotary set-up over the fake galvo driver and a device record:
// the Test's turn and return with its wait bound, the speed limits on
// leaving the boxes, the runner's variant without the enable switch, the
// values OK leaves alone, the circumference's limit and OK without a
// device record.

#include "dialogs/jobrun/rotary/RotarySetupDialog_Galvo.h"

#include "CoreGui/settings/DeviceRecord.h"

#include "support/ClickAreas.h"
#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

namespace
{
// Looks the widget up by its object name and stops the whole test program with qFatal if there is
// none, so callers use the result without a null check. The widget stays owned by its dialog.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// QVERIFY leaves a function by a plain return, which is why this helper has to stay void. The
// processEvents call lets work queued by showing run before a test reads the widgets.
void Show(QDialog& dialog)
{
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCoreApplication::processEvents();
}

// Goes through the real OK button and not through accept(), so the dialog's own handling of OK
// decides whether it closes. Callers look at result() or isVisible() afterwards.
void Accept(QDialog& dialog)
{
    QTest::mouseClick(Child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

// Replaces the box's text by keystrokes and ends with Enter, which makes a spin box emit
// editingFinished. setValue would change the number without that signal.
void Type(QDoubleSpinBox* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Enter);
}
} // namespace

// Each test writes its settings into the device record first, then calls Open, clicks like a user
// and reads the outcome from the widgets, the record or the moves the fake driver wrote down.
class TestRotarySetupGalvo : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeRunClock> clock;
    std::unique_ptr<FakeGalvoProtocol> driver;
    // Held by value, since both the driver and the dialogs keep its address. init() refills it by
    // assignment, so that address stays the same for all tests.
    DeviceRecord device;

    // Hands back a dialog that is already on screen. It borrows the driver and the record, so it
    // has to be gone before cleanup(); as a local of the test function it is.
    std::unique_ptr<RotarySetupDialog_Galvo> Open(bool fromRunner = false)
    {
        auto dialog = std::make_unique<RotarySetupDialog_Galvo>();
        // Driver, record and the runner flag are handed over before Show, so that the dialog has
        // them by the time it appears.
        dialog->protocol = driver.get();
        dialog->device = &device;
        dialog->hideEnable = fromRunner;
        Show(*dialog);
        return dialog;
    }

private slots:
    void init()
    {
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        // init() runs before every data row as well, so a setting stored by one row never reaches
        // the next.
        device = DeviceRecord();
        device.width = 110.0f;
        device.height = 110.0f;
        driver = std::make_unique<FakeGalvoProtocol>();
        driver->device = &device;
    }
    void cleanup()
    {
        driver.reset();
        clock.reset();
        run.reset();
    }

    void waitLimit_data()
    {
        QTest::addColumn<float>("steps");
        QTest::addColumn<int>("maxSpeed");
        QTest::addColumn<int>("accel");
        QTest::addColumn<int>("limit");
        // 5000 / 3000 s = 1666 ms, both ramps 200 ms, and 250 ms.
        QTest::newRow("5000 at 3000") << 5000.0f << 3000 << 100 << 2116;
        // With a top speed of 0 the travel time drops out instead of being divided by zero: 2 *
        // 100 + 250 = 450 ms.
        QTest::newRow("no top speed") << 5000.0f << 0 << 100 << 450;
        // 3200 / 1600 s = 2000 ms, plus two ramps of 50 ms, plus 250 ms.
        QTest::newRow("3200 at 1600, 50 ms") << 3200.0f << 1600 << 50 << 2350;
    }
    void waitLimit()
    {
        QFETCH(float, steps);
        QFETCH(int, maxSpeed);
        QFETCH(int, accel);
        QFETCH(int, limit);
        QCOMPARE(RotaryTestWaitLimitMs(steps, maxSpeed, accel), limit);
        // The Test waits that long for an axis that never comes to rest,
        // then half a second, then turns back.
        device.SetSettingFloat(QLatin1StringView("rotarySteps"), steps);
        device.SetSettingInt(QLatin1StringView("rotaryMaxSpeed"), maxSpeed);
        device.SetSettingInt(QLatin1StringView("rotaryAccelTime"), accel);
        // Far above the longest limit of the rows, 2350 ms, so that the bound ends the wait and
        // not the axis.
        driver->axisMs = 1000000;
        auto dialog = Open();
        QTest::mouseClick(Child<QPushButton>(dialog.get(), "pbTest"), Qt::LeftButton);
        // Both moves are there as soon as the click returns, so the button's handler sits through
        // the wait itself. A wrong count leaves the test before the list is indexed.
        QCOMPARE(driver->axisMoves.size(), 2);
        const qint64 gap = driver->axisMoves[1].at - driver->axisMoves[0].at;
        // For a limit of 2116 ms the return has to start 2616 to 2625 ms after the first move.
        QVERIFY2(gap >= limit + 500 && gap < limit + 500 + 10, qPrintable(QString::number(gap)));
    }

    // No row stores a step count, so 5000 is what the dialog works with when the record has none.
    void testTurnsOnceAndBack_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<qint32>("first");
        QTest::newRow("forward") << false << 5000;
        QTest::newRow("reverse") << true << -5000;
    }
    void testTurnsOnceAndBack()
    {
        QFETCH(bool, reverse);
        QFETCH(qint32, first);
        device.SetSettingBool(QLatin1StringView("rotaryReverse"), reverse);
        // Differs from the 500 that applies when nothing is stored, so the 400 in the move below
        // can only come from the record.
        device.SetSettingInt(QLatin1StringView("rotaryMinSpeed"), 400);
        auto dialog = Open();
        QCOMPARE(Child<QCheckBox>(dialog.get(), "cbReverseDirection")->isChecked(), reverse);
        QTest::mouseClick(Child<QPushButton>(dialog.get(), "pbTest"), Qt::LeftButton);
        QCOMPARE(driver->axisMoves.size(), 2);
        const auto& out = driver->axisMoves[0];
        const auto& back = driver->axisMoves[1];
        QCOMPARE(out.steps, first);
        // Both moves are relative, so equal and opposite step counts bring the axis back to where
        // it began.
        QCOMPARE(back.steps, -first);
        QVERIFY(out.relative && back.relative);
        QCOMPARE(out.axis, 0);
        QCOMPARE(out.minSpeed, 400.0f);
        QCOMPARE(out.maxSpeed, 3000.0f);
        QCOMPARE(out.accelTime, 100.0f);
        // The axis came to rest after 5 ms: the return follows 500 ms later.
        QVERIFY(back.at - out.at >= 505 && back.at - out.at < 525);
    }

    // The driver turns down the first move. It is still written down, and no return follows, since
    // there is no turn to undo.
    void refusedTestMoveEndsQuietly()
    {
        driver->moveAnswers = {false};
        auto dialog = Open();
        QTest::mouseClick(Child<QPushButton>(dialog.get(), "pbTest"), Qt::LeftButton);
        QCOMPARE(driver->axisMoves.size(), 1);
        QVERIFY(dialog->isVisible());
    }

    // The limit typed last stands and moves the other one only when the two would cross: a minimum
    // of 4000 lifts the maximum from 3000, and a maximum of 100 pulls the minimum down from 200.
    void speedLimitsFollowEachOther()
    {
        auto dialog = Open();
        auto* minimum = Child<QDoubleSpinBox>(dialog.get(), "sbMinSpeed");
        auto* maximum = Child<QDoubleSpinBox>(dialog.get(), "sbMaxSpeed");
        QCOMPARE(minimum->value(), 500.0);
        QCOMPARE(maximum->value(), 3000.0);
        Type(minimum, QStringLiteral("4000"));
        QCOMPARE(maximum->value(), 4000.0);
        // Lowering the minimum again does not bring the old maximum of 3000 back.
        Type(minimum, QStringLiteral("200"));
        QCOMPARE(maximum->value(), 4000.0);
        Type(maximum, QStringLiteral("100"));
        QCOMPARE(minimum->value(), 100.0);
    }

    void fromTheRunnerTheEnableFlagStaysAsLoaded_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    // The hidden check box must not change the stored flag in either direction, hence one row for
    // each state.
    void fromTheRunnerTheEnableFlagStaysAsLoaded()
    {
        QFETCH(bool, enabled);
        device.SetSettingBool(QLatin1StringView("rotaryMode"), enabled);
        auto dialog = Open(true);
        QVERIFY(!Child<QCheckBox>(dialog.get(), "cbEnableRotary")->isVisible());
        Accept(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Starts as the opposite of the expected value, so a read that leaves it untouched fails
        // the comparison.
        bool stored = !enabled;
        QVERIFY(device.GetSettingBool(QLatin1StringView("rotaryMode"), stored));
        QCOMPARE(stored, enabled);
    }

    // Stores four values, changes three others in the dialog, and expects all seven in the record
    // after OK. The three changes prove that OK really wrote something.
    void okKeepsWhatTheDialogDoesNotShow()
    {
        device.SetSettingBool(QLatin1StringView("rotarySplitByShape"), true);
        device.SetSettingBool(QLatin1StringView("rotaryRunWholeSlice"), true);
        device.SetSettingFloat(QLatin1StringView("rotaryMaxShapeSize"), 33.0f);
        device.SetSettingFloat(QLatin1StringView("rotaryOutputCenter"), 44.0f);
        auto dialog = Open();
        Child<QDoubleSpinBox>(dialog.get(), "sbSplitSize")->setValue(7.5);
        ClickInside(Child<QRadioButton>(dialog.get(), "rb_AxisX"));
        Child<QCheckBox>(dialog.get(), "cbEnableRotary")->setChecked(true);
        Accept(*dialog);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        bool byShape = false;
        bool wholeSlice = false;
        float maxShape = 0.0f;
        float centre = 0.0f;
        float split = 0.0f;
        // Neither axis has the number -1, so the 0 expected below has to come from the record.
        int axis = -1;
        bool on = false;
        QVERIFY(device.GetSettingBool(QLatin1StringView("rotarySplitByShape"), byShape));
        QVERIFY(device.GetSettingBool(QLatin1StringView("rotaryRunWholeSlice"), wholeSlice));
        QVERIFY(device.GetSettingFloat(QLatin1StringView("rotaryMaxShapeSize"), maxShape));
        QVERIFY(device.GetSettingFloat(QLatin1StringView("rotaryOutputCenter"), centre));
        QVERIFY(device.GetSettingFloat(QLatin1StringView("rotarySplitSize"), split));
        QVERIFY(device.GetSettingInt(QLatin1StringView("rotaryAxis"), axis));
        QVERIFY(device.GetSettingBool(QLatin1StringView("rotaryMode"), on));
        QVERIFY(byShape && wholeSlice);
        QCOMPARE(maxShape, 33.0f);
        QCOMPARE(centre, 44.0f);
        QCOMPARE(split, 7.5f);
        QCOMPARE(axis, 0);
        QVERIFY(on);
    }

    // 3142 / pi is about 1000.1, just over the diameter box's own top of 1000, so at the limit the
    // two boxes no longer match exactly.
    void circumferenceStopsAt3142()
    {
        auto dialog = Open();
        auto* circumference = Child<QDoubleSpinBox>(dialog.get(), "sbCircumference");
        QCOMPARE(circumference->maximum(), 3142.0);
        circumference->setValue(5000.0);
        QCOMPARE(circumference->value(), 3142.0);
        // The chuck's diameter follows as far as its own box goes.
        QCOMPARE(Child<QDoubleSpinBox>(dialog.get(), "sbDiameter")->value(), 1000.0);
        circumference->setValue(314.15927);
        QVERIFY(std::fabs(Child<QDoubleSpinBox>(dialog.get(), "sbDiameter")->value() - 100.0) < 1e-3);
    }

    void axisPictureAndStepsLabel()
    {
        // Starts on the other axis, so that the click on X below really changes the choice and
        // with it the picture.
        device.SetSettingInt(QLatin1StringView("rotaryAxis"), 1);
        auto dialog = Open();
        QCOMPARE(Child<QLabel>(dialog.get(), "lblStepsPerRot")->text(), QStringLiteral("steps per rotation"));
        const QPixmap y = Child<QLabel>(dialog.get(), "lblAxisIcon")->pixmap();
        QCOMPARE(y.size(), QSize(96, 96));
        ClickInside(Child<QRadioButton>(dialog.get(), "rb_AxisX"));
        const QPixmap x = Child<QLabel>(dialog.get(), "lblAxisIcon")->pixmap();
        QCOMPARE(x.size(), QSize(96, 96));
        // Images are compared because QImage compares by pixels, while QPixmap has no such
        // comparison.
        QVERIFY(x.toImage() != y.toImage());
    }

    // The dialog is built by hand because Open would give it the record. The minimum speed of 200,
    // against 500 with an empty record, shows that no loading took place. OK must leave the dialog
    // open, while Cancel still closes it.
    void withoutADeviceRecordOkStaysOpen()
    {
        driver->device = nullptr;
        RotarySetupDialog_Galvo dialog;
        dialog.protocol = driver.get();
        Show(dialog);
        // Nothing was loaded: the dialog's own starting values.
        QCOMPARE(Child<QDoubleSpinBox>(&dialog, "sbMinSpeed")->value(), 200.0);
        Accept(dialog);
        QVERIFY(dialog.isVisible());
        QTest::mouseClick(Child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(TestRotarySetupGalvo)
#include "tst_rotarysetupgalvo.moc"
