// The external axis set-up over the fake galvo marker: the Test move and
// its way back with the time bound, the two motors' records through OK
// (read back from the device settings with jq), Cancel after a Test, the
// construction values for a motor without keys, and the greyed boxes.

#include "dialogs/jobrun/rotary/ExternalAxisSetup_Galvo.h"

#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeGalvoProtocol.h"
#include "support/JobRunFakes.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryFile>
#include <QtTest>

#include <memory>

namespace
{
// Looks a widget up by object name and type together, so a spin box asked for as the wrong class
// counts as absent. qFatal ends the whole test program there, which is why callers use the result
// without a null check.
template <typename T> T* Child(QWidget* w, const char* name)
{
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Values of the device settings as jq reads them from the record's JSON.
QStringList Jq(const QJsonObject& settings, const QString& filter)
{
    // jq runs as a process of its own and gets a path, so the record goes through a temporary
    // file, which is deleted when this function returns.
    QTemporaryFile file;
    if (!file.open())
        return {};
    file.write(QJsonDocument(settings).toJson());
    // Without the flush the text could still sit in Qt's write buffer while jq reads the open
    // file, and jq would see it cut short or empty.
    file.flush();
    QProcess jq;
    // With -c jq prints an array on one line, so a filter that builds one array gives exactly one
    // list entry.
    jq.start(QStringLiteral("jq"), {QStringLiteral("-c"), filter, file.fileName()});
    // A jq that cannot start, runs past 20 seconds or exits with an error gives this one entry, so
    // the comparison in the test fails with a readable text.
    if (!jq.waitForFinished(20000) || jq.exitCode() != 0)
        return {QStringLiteral("jq failed")};
    // The closing newline is trimmed first; otherwise the split would add an empty last entry.
    return QString::fromUtf8(jq.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
}
} // namespace

// Each test opens the real dialog on a fresh driver, clock and device record. The dialog and the
// driver point to the same record, so what OK stores can be read straight from device.settings,
// and what the axis was told to do from driver->axisMoves.
class TestExternalAxisSetup : public QObject
{
    Q_OBJECT

    std::unique_ptr<RunPrefs> run;
    std::unique_ptr<FakeRunClock> clock;
    std::unique_ptr<FakeGalvoProtocol> driver;
    DeviceRecord device;

    // The dialog's constructor takes none of these values, so protocol, device and motor have to
    // be set before show() for the boxes to start with the right motor's record. Motors are
    // numbered from 0 here: 1 stands for the radio button rbMotor2.
    std::unique_ptr<ExternalAxisSetup_Galvo> Open(int motor = 0)
    {
        auto dialog = std::make_unique<ExternalAxisSetup_Galvo>();
        dialog->protocol = driver.get();
        dialog->device = &device;
        dialog->motor = motor;
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog.get()))
            qFatal("not shown");
        return dialog;
    }
    void Set(QWidget* d, const char* name, int value) { Child<QSpinBox>(d, name)->setValue(value); }
    void SetSteps(QWidget* d, double value) { Child<QDoubleSpinBox>(d, "sbStepsPerUnit")->setValue(value); }
    // Presses the real button instead of calling accept(), so the test goes through the button
    // box's own connections.
    void Ok(QDialog* d)
    {
        QTest::mouseClick(Child<QDialogButtonBox>(d, "buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    }

private slots:
    // The record is emptied by assignment, so its address stays the same for the driver and for
    // every dialog opened later in the test.
    void init()
    {
        run = std::make_unique<RunPrefs>();
        clock = std::make_unique<FakeRunClock>();
        device = DeviceRecord();
        driver = std::make_unique<FakeGalvoProtocol>();
        driver->device = &device;
    }
    // The driver goes before the clock and the preferences, in the reverse order of init().
    void cleanup()
    {
        driver.reset();
        clock.reset();
        run.reset();
    }

    void testLimit_data()
    {
        // The column types have to match the types named in QFETCH exactly; a double here would
        // not be accepted by QFETCH(float, distance).
        QTest::addColumn<float>("distance");
        QTest::addColumn<int>("maxSpeed");
        QTest::addColumn<int>("accel");
        // The limit is the travel time at top speed plus twice the acceleration time, cut to whole
        // milliseconds, plus 250. The cut comes before the 250: 1266.67 becomes 1266, and 1266 +
        // 250 = 1516.
        QTest::addColumn<int>("limit");
        // 3200 / 3000 s = 1066.67 ms + 200 truncated, + 250.
        QTest::newRow("one turn") << 3200.0f << 3000 << 100 << 1516;
        // 4000 / 3000 s = 1333.33 + 200 truncated, + 250.
        QTest::newRow("50 mm") << 4000.0f << 3000 << 100 << 1783;
        // A top speed of 0 drops the travel part instead of dividing by it, which leaves 2 * 100 +
        // 250 = 450.
        QTest::newRow("no top speed") << 3200.0f << 0 << 100 << 450;
    }
    void testLimit()
    {
        QFETCH(float, distance);
        QFETCH(int, maxSpeed);
        QFETCH(int, accel);
        QFETCH(int, limit);
        QCOMPARE(ExternalAxisSetup_Galvo::TestLimitMs(distance, maxSpeed, accel), limit);
    }

    // The Test turns one rotation (or 50 mm) and back after the axis is
    // done or the limit has passed, plus one second.
    void testMoveAndBack_data()
    {
        QTest::addColumn<bool>("rotary");
        QTest::addColumn<double>("steps");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<int>("motor");
        QTest::addColumn<int>("out");
        QTest::addColumn<qint64>("gap");
        // One turn is the steps per rotation as typed, 3200. The gap is the 1516 ms limit from
        // testLimit_data plus the second of rest before the way back.
        QTest::newRow("rotating") << true << 3200.0 << false << 0 << 3200 << qint64(1516 + 1000);
        // For a linear axis the box holds steps per mm, so 50 mm are 50 * 80 = 4000 steps, with
        // the limit of 1783 ms that belongs to them.
        QTest::newRow("linear") << false << 80.0 << false << 0 << 4000 << qint64(1783 + 1000);
        // Reversing flips the sign of both moves but not the time: the limit is the same as for
        // +4000.
        QTest::newRow("linear reversed") << false << 80.0 << true << 0 << -4000 << qint64(1783 + 1000);
        QTest::newRow("motor 2") << true << 3200.0 << false << 1 << 3200 << qint64(1516 + 1000);
    }
    void testMoveAndBack()
    {
        QFETCH(bool, rotary);
        QFETCH(double, steps);
        QFETCH(bool, reverse);
        QFETCH(int, motor);
        QFETCH(int, out);
        QFETCH(qint64, gap);
        // The axis never reports done: the wait ends at the limit.
        driver->axisMs = 1000000;
        auto d = Open(motor);
        Child<QRadioButton>(d.get(), rotary ? "rbRotating" : "rbLinear")->setChecked(true);
        SetSteps(d.get(), steps);
        // Speed and acceleration are typed in, so the expected limits do not hang on the dialog's
        // construction values.
        Set(d.get(), "sbMaxSpeed", 3000);
        Set(d.get(), "sbAccelTime", 100);
        Child<QCheckBox>(d.get(), "cbReverseAxis")->setChecked(reverse);
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbTest"), Qt::LeftButton);
        // Both moves are there as soon as the click returns, so the handler runs the whole Test,
        // its waiting included, before it gives control back.
        QCOMPARE(driver->axisMoves.size(), 2);
        QCOMPARE(driver->axisMoves[0].steps, out);
        QCOMPARE(driver->axisMoves[1].steps, -out);
        // The gap is compared exactly. That works because the time of a move is taken from the
        // fake clock and not from the machine's.
        QCOMPARE(driver->axisMoves[1].at - driver->axisMoves[0].at, gap);
        QCOMPARE(driver->axisMoves[0].axis, motor);
        QCOMPARE(driver->axisMoves[1].axis, motor);
        QVERIFY(driver->axisMoves[0].relative);
    }

    // The other way out of the wait: the axis stops after 300 ms, long before the limit, so the
    // way back starts at 300 + 1000 ms. The 10 ms on top leave room for the interval at which the
    // dialog asks the axis.
    void testEndsEarlyWhenAxisStops()
    {
        driver->axisMs = 300;
        auto d = Open();
        SetSteps(d.get(), 3200.0);
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbTest"), Qt::LeftButton);
        QCOMPARE(driver->axisMoves.size(), 2);
        const qint64 gap = driver->axisMoves[1].at - driver->axisMoves[0].at;
        QVERIFY2(gap >= 1300 && gap <= 1310, qPrintable(QString::number(gap)));
    }

    void refusedTestEnds()
    {
        // The answers are used up one for each move request, in order; once the list is empty,
        // moves are accepted.
        driver->moveAnswers = {false};
        auto d = Open();
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbTest"), Qt::LeftButton);
        // A refused move is still logged, with accepted false. One entry therefore means that the
        // dialog neither waited to send a way back nor tried again.
        QCOMPARE(driver->axisMoves.size(), 1);
        QVERIFY(!driver->axisMoves[0].accepted);
    }

    void bothMotorsSavedOnOk()
    {
        auto d = Open();
        SetSteps(d.get(), 1234.0);
        Set(d.get(), "sbMaxSpeed", 2222);
        // Changing the motor has to keep the typed values of motor 1 inside the dialog before the
        // boxes are filled for motor 2. They are no longer on show when OK is pressed, yet the
        // check below expects 1234 and 2222.
        Child<QRadioButton>(d.get(), "rbMotor2")->click();
        // Motor 2 shows its own (construction) values.
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbStepsPerUnit")->value(), 5000.0);
        SetSteps(d.get(), 80.0);
        // The type belongs to the motor on show, so this must leave external0_IsRotary true.
        Child<QRadioButton>(d.get(), "rbLinear")->click();
        QCOMPARE(Child<QLabel>(d.get(), "lblStepsPerUnit")->text(), QStringLiteral("Steps per mm"));
        // Switching the type keeps the typed steps.
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbStepsPerUnit")->value(), 80.0);
        Ok(d.get());
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // The record is read as JSON text, which checks the key names and the value types too: a
        // number stored as a string would come out in quotes.
        QCOMPARE(Jq(device.settings, QStringLiteral("[.external0_Steps, .external0_MaxSpeed, .external0_IsRotary]")),
                 QStringList{QStringLiteral("[1234,2222,true]")});
        // The 3000 was never typed; OK also writes the construction values of boxes nobody
        // touched.
        QCOMPARE(Jq(device.settings, QStringLiteral("[.external1_Steps, .external1_MaxSpeed, .external1_IsRotary]")),
                 QStringList{QStringLiteral("[80,3000,false]")});
    }

    // The Test works from the typed 777 steps without putting them in the record first. A Test
    // that stored its values to use them would leave keys behind after Cancel, and the empty check
    // at the end would fail.
    void cancelAfterTestStoresNothing()
    {
        auto d = Open();
        SetSteps(d.get(), 777.0);
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbTest"), Qt::LeftButton);
        QCOMPARE(driver->axisMoves.size(), 2);
        QTest::mouseClick(Child<QDialogButtonBox>(d.get(), "buttonBox")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        QCOMPARE(d->result(), int(QDialog::Rejected));
        QVERIFY(device.settings.isEmpty());
    }

    void missingKeysShowConstructionValues()
    {
        // Keys exist for motor 1 alone, with values that differ from the construction ones, so a
        // mix-up of the two records would show on motor 2.
        device.settings.insert(QStringLiteral("external0_Steps"), 3200.0);
        device.settings.insert(QStringLiteral("external0_IsRotary"), false);
        auto d = Open(1);
        QVERIFY(Child<QRadioButton>(d.get(), "rbMotor2")->isChecked());
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbStepsPerUnit")->value(), 5000.0);
        QCOMPARE(Child<QSpinBox>(d.get(), "sbMinSpeed")->value(), 500);
        QCOMPARE(Child<QSpinBox>(d.get(), "sbHomeTimeout")->value(), 10);
        QVERIFY(Child<QRadioButton>(d.get(), "rbRotating")->isChecked());
        QCOMPARE(Child<QLabel>(d.get(), "lblStepsPerUnit")->text(), QStringLiteral("Steps per rotation"));
        // Going back to motor 1 has to bring its stored 3200 steps and linear type, not what motor
        // 2 had in the boxes.
        Child<QRadioButton>(d.get(), "rbMotor1")->click();
        QCOMPARE(Child<QDoubleSpinBox>(d.get(), "sbStepsPerUnit")->value(), 3200.0);
        QVERIFY(Child<QRadioButton>(d.get(), "rbLinear")->isChecked());
    }

    // Without stored keys the return is on and homing is off, so one group of boxes starts enabled
    // and the other greyed. The clicks then take each switch to its other state, and homing back
    // again.
    void switchesGreyTheirBoxes()
    {
        auto d = Open();
        auto* ret = Child<QCheckBox>(d.get(), "cbReturnToStart");
        auto* home = Child<QCheckBox>(d.get(), "cbHomeAxis");
        QVERIFY(ret->isChecked());
        QVERIFY(Child<QSpinBox>(d.get(), "sbReturnSpeed")->isEnabled());
        QVERIFY(!Child<QSpinBox>(d.get(), "sbHomeSpeed")->isEnabled());
        ret->click();
        QVERIFY(!Child<QSpinBox>(d.get(), "sbReturnSpeed")->isEnabled());
        home->click();
        QVERIFY(Child<QSpinBox>(d.get(), "sbHomeSpeed")->isEnabled());
        QVERIFY(Child<QSpinBox>(d.get(), "sbHomeTimeout")->isEnabled());
        home->click();
        QVERIFY(!Child<QSpinBox>(d.get(), "sbHomeSpeed")->isEnabled());
        QVERIFY(!Child<QSpinBox>(d.get(), "sbHomeTimeout")->isEnabled());
    }

    void withoutDeviceNothingMovesOrStores()
    {
        // Built by hand because Open() fills in the device. Only the dialog lacks the record; the
        // driver still has its own pointer, so the move must be held back by the dialog.
        auto d = std::make_unique<ExternalAxisSetup_Galvo>();
        d->protocol = driver.get();
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QTest::mouseClick(Child<QPushButton>(d.get(), "pbTest"), Qt::LeftButton);
        QVERIFY(driver->axisMoves.isEmpty());
    }
};

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included after the
// class, as the next line does.
QTEST_MAIN(TestExternalAxisSetup)
#include "tst_externalaxissetup.moc"
