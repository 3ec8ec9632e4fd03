// The move panel on the offscreen platform: its buttons reach the
// machine-control service only once connected, the number boxes follow the
// display units, readout, saved positions, test fire, overrides and the
// rules by which the device shows or hides its controls.

#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/services/Core_MachineControl.h"

#include "support/JobRunFakes.h"
#include "support/RecordingProtocol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

// The service as the panel sees it: every slot it is connected to records
// its name. String connections find these before the service's own.
class FakeMachineService : public Core_MachineControl
{
    Q_OBJECT

public:
    // Names are kept in the order they arrive and compared as a whole list, so a missing, doubled
    // or reordered call fails the test.
    QStringList calls;

public slots:
    // A string connection looks the slot up by name and starts with the most derived class. A slot
    // misspelt here would be passed over, and its name would never reach the list.
    void JogXPos_pressed() { calls << "JogXPos_pressed"; }
    void JogXNeg_pressed() { calls << "JogXNeg_pressed"; }
    void JogYPos_pressed() { calls << "JogYPos_pressed"; }
    void JogYNeg_pressed() { calls << "JogYNeg_pressed"; }
    void JogXPos_clicked() { calls << "JogXPos_clicked"; }
    void JogXNeg_clicked() { calls << "JogXNeg_clicked"; }
    void JogYPos_clicked() { calls << "JogYPos_clicked"; }
    void JogYNeg_clicked() { calls << "JogYNeg_clicked"; }
    void JogXPos_released() { calls << "JogXPos_released"; }
    void JogXNeg_released() { calls << "JogXNeg_released"; }
    void JogYPos_released() { calls << "JogYPos_released"; }
    void JogYNeg_released() { calls << "JogYNeg_released"; }
    void JogZPos_pressed() { calls << "JogZPos_pressed"; }
    void JogZNeg_pressed() { calls << "JogZNeg_pressed"; }
    void JogAPos_pressed() { calls << "JogAPos_pressed"; }
    void JogANeg_pressed() { calls << "JogANeg_pressed"; }
    void JogZPos_clicked() { calls << "JogZPos_clicked"; }
    void JogZNeg_clicked() { calls << "JogZNeg_clicked"; }
    void JogAPos_clicked() { calls << "JogAPos_clicked"; }
    void JogANeg_clicked() { calls << "JogANeg_clicked"; }
    void JogZPos_released() { calls << "JogZPos_released"; }
    void JogZNeg_released() { calls << "JogZNeg_released"; }
    void JogAPos_released() { calls << "JogAPos_released"; }
    void JogANeg_released() { calls << "JogANeg_released"; }
    void HomeXY_clicked() { calls << "HomeXY_clicked"; }
    void SetOrigin_clicked() { calls << "SetOrigin_clicked"; }
    void ClearOrigin_clicked() { calls << "ClearOrigin_clicked"; }
    void SetFinishPos_clicked() { calls << "SetFinishPos_clicked"; }
    void Focus_clicked() { calls << "Focus_clicked"; }
};

namespace
{
// Finds a control by object name and by type, and never returns null: qFatal ends the whole test
// program. That is why callers use the result unchecked. QVERIFY would not do here, since it
// leaves the function with a plain return and this one has a value to return.
template <typename T> T* Child(QWidget* w, const char* name)
{
    // The class has to match as well as the name: asking for a QLabel under a spin box's name
    // finds nothing.
    T* child = w->findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Gives the one settings object of the process, not a copy. What a test writes here is still there
// for the next test until ResetModel puts it back.
ToolSettings& Settings()
{
    return GetAppGlobals().toolModel.GetSettings();
}

ToolState& State()
{
    return GetAppGlobals().toolModel.GetState();
}

// The defaults make an entry for X and Y alone. With includeZ set, the panel lists the entry under
// its name followed by {Z}.
SavedPosition Saved(const QString& name, float x, float y, float z = 0.0f, bool includeZ = false)
{
    SavedPosition p;
    p.name = name;
    p.x = x;
    p.y = y;
    p.z = z;
    p.includeZ = includeZ;
    return p;
}
} // namespace

// The tests talk to the panel through process-wide state: the current driver, the machine service,
// the units and the tool settings. init sets all of it up anew and cleanup takes the fakes out
// again. A test that registers its own driver or service ends by registering the fixture's again,
// because its own is a local object.
class TestMoveLaserWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeEventReceiver> receiver;
    // Tests fill run->device before they build a panel, because the panel already reads the saved
    // positions while it is constructed.
    std::unique_ptr<RunPrefs> run;
    // Its markers list holds the positions the panel asked to have marked, the newest last.
    std::unique_ptr<FakeRunWindow> window;
    // Writes down each command as text with its arguments, for example "JogXY 10 20 100 0 2", so a
    // test can compare what was sent and in which order.
    std::unique_ptr<RecordingProtocol> driver;
    std::unique_ptr<FakeMachineService> service;

    // The tool model outlives each test, so its values are set one by one here. Expected results
    // rely on them: the jog speed 100 is the third number of the JogXY texts, the Z speed 5 is the
    // second of "JogZ 3 5 0 2", and the distance 10 is what the unit test converts.
    void ResetModel()
    {
        ToolSettings& s = Settings();
        // The second argument names the sender of the change, which lets a listener tell its own
        // changes from others. Null names nobody.
        s.SetFireEnabled(false, nullptr);
        s.SetFirePower(0.0f, nullptr);
        s.SetContinuousJog(false, nullptr);
        s.SetJogDistance(10.0f, nullptr);
        s.SetJogZDistance(1.0f, nullptr);
        s.SetJogSpeed(100.0f, nullptr);
        s.SetJogZSpeed(5.0f, nullptr);
        State().SetFiring(false, nullptr);
        State().SetSpaceOffsets(AxisPosition(0, 0, 0, 0), nullptr);
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so rows cannot
    // influence one another through the fakes.
    void init()
    {
        receiver = std::make_unique<FakeEventReceiver>();
        run = std::make_unique<RunPrefs>();
        window = std::make_unique<FakeRunWindow>();
        driver = std::make_unique<RecordingProtocol>();
        // The setter gets a bare pointer while the unique_ptr stays the owner, so cleanup has to
        // withdraw the pointer before it destroys the object. The same goes for the service below.
        SetCurrentProtocol(driver.get());
        service = std::make_unique<FakeMachineService>();
        SetMachineControl(service.get());
        // System 0 is mm and mm/s, in which the boxes show the stored numbers unchanged.
        GetAppGlobals().units.SetUnits(0);
        // The clipping test depends on this size: a saved Y of 700 ends at 400.
        GetAppGlobals().workspace.bedSize = Point2(600, 400);
        ResetModel();
    }
    void cleanup()
    {
        // Each global pointer is cleared before its object is destroyed, so at no moment does one
        // point at a deleted fake.
        SetMachineControl(nullptr);
        service.reset();
        SetCurrentProtocol(nullptr);
        driver.reset();
        window.reset();
        run.reset();
        receiver.reset();
        GetAppGlobals().units.SetUnits(0);
    }

    // Each jog row is built from one suffix: "XPos" gives the button pbJogXPos and the slots
    // JogXPos_pressed, JogXPos_released and JogXPos_clicked.
    void buttonsReachTheServiceOnceConnected_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("expected");
        for (const char* axis : {"XPos", "XNeg", "YPos", "YNeg", "ZPos", "ZNeg", "APos", "ANeg"})
        {
            const QString a = QLatin1String(axis);
            // This is the order in which QAbstractButton::click() emits its signals: clicked comes
            // last, after released.
            QTest::newRow(axis) << "pbJog" + a
                                << QStringList{"Jog" + a + "_pressed", "Jog" + a + "_released",
                                               "Jog" + a + "_clicked"};
        }
        QTest::newRow("home") << "pbHomeXY" << QStringList{"HomeXY_clicked"};
        QTest::newRow("set origin") << "pbSetOrigin" << QStringList{"SetOrigin_clicked"};
        QTest::newRow("clear origin") << "pbClearOrigin" << QStringList{"ClearOrigin_clicked"};
        QTest::newRow("finish") << "pbSetFinishPos" << QStringList{"SetFinishPos_clicked"};
        QTest::newRow("focus") << "pbFocusZ" << QStringList{"Focus_clicked"};
    }
    void buttonsReachTheServiceOnceConnected()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, expected);
        MoveLaserWidget panel;
        // Checked with QVERIFY instead of Child, so a wrong name fails this row and the other rows
        // still run.
        auto* b = panel.findChild<QPushButton*>(button);
        QVERIFY(b);
        // The same button is clicked before and after connecting. The first click must leave no
        // trace, and the second must give exactly the expected names, which also rules out a
        // signal connected twice.
        b->click();
        QVERIFY(service->calls.isEmpty());
        panel.ConnectMachineControl();
        b->click();
        QCOMPARE(service->calls, expected);
    }

    void continuousSwitchActsOnlyOnceConnected()
    {
        MoveLaserWidget panel;
        auto* sw = Child<QCheckBox>(&panel, "cbJogContinuous");
        sw->setChecked(true);
        QVERIFY(!Settings().IsContinuousJog());
        // Back to off before connecting: setChecked(true) on a box that is already checked emits
        // nothing, and the second half of the test would then have no effect.
        sw->setChecked(false);
        panel.ConnectMachineControl();
        sw->setChecked(true);
        QVERIFY(Settings().IsContinuousJog());
    }

    void boxesFollowTheDisplayUnits_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("speedDecimals");
        QTest::addColumn<int>("distanceDecimals");
        QTest::addColumn<QString>("lengthUnit");
        QTest::addColumn<QString>("speedUnit");
        QTest::addColumn<double>("speedShown");    // 100 mm/s
        QTest::addColumn<double>("distanceShown"); // 10 mm
        // The rows all show the same stored values, 100 mm/s and 10 mm. Per minute the speed is
        // 100 * 60 = 6000. In inches it is 100 / 25.4 = 3.93701, shown with three decimals as
        // 3.937, and per minute 236.220, shown with one decimal as 236.2. The distance 10 / 25.4 =
        // 0.393701 becomes 0.3937.
        QTest::newRow("mm/s") << 0 << 1 << 2 << "mm" << "mm/s" << 100.0 << 10.0;
        QTest::newRow("mm/min") << 1 << 0 << 2 << "mm" << "mm/m" << 6000.0 << 10.0;
        QTest::newRow("in/s") << 2 << 3 << 4 << "in" << "in/s" << 3.937 << 0.3937;
        QTest::newRow("in/min") << 3 << 1 << 4 << "in" << "in/m" << 236.2 << 0.3937;
    }
    void boxesFollowTheDisplayUnits()
    {
        QFETCH(int, system);
        QFETCH(int, speedDecimals);
        QFETCH(int, distanceDecimals);
        QFETCH(QString, lengthUnit);
        QFETCH(QString, speedUnit);
        QFETCH(double, speedShown);
        QFETCH(double, distanceShown);
        // The units are switched before the panel exists, so it has to pick up the system in force
        // and is not told of a change.
        GetAppGlobals().units.SetUnits(system);
        MoveLaserWidget panel;
        // Set up after the constructor and before connecting, so it counts just the changes made
        // from ConnectMachineControl on.
        QSignalSpy changes(&Settings(), &ToolSettings::updated);
        panel.ConnectMachineControl();
        for (const char* name : {"sbJogSpeed", "sbJogZSpeed"})
            QCOMPARE(Child<QDoubleSpinBox>(&panel, name)->decimals(), speedDecimals);
        for (const char* name : {"sbJogDistance", "sbJogZDistance"})
            QCOMPARE(Child<QDoubleSpinBox>(&panel, name)->decimals(), distanceDecimals);
        QCOMPARE(Child<QLabel>(&panel, "lbDistUnit")->text(), lengthUnit);
        QCOMPARE(Child<QLabel>(&panel, "lbDistUnit_2")->text(), lengthUnit);
        QCOMPARE(Child<QLabel>(&panel, "lbSpeedUnit")->text(), speedUnit);
        QCOMPARE(Child<QLabel>(&panel, "lbZSpeedUnit")->text(), speedUnit);
        // QDoubleSpinBox rounds its value to its number of decimals, so the rounded figures from
        // the table can be compared directly.
        QCOMPARE(Child<QDoubleSpinBox>(&panel, "sbJogSpeed")->value(), speedShown);
        QCOMPARE(Child<QDoubleSpinBox>(&panel, "sbJogDistance")->value(), distanceShown);
        // Filling the boxes from the settings writes nothing back.
        QCOMPARE(changes.count(), 0);
        // The stored distance must still be 10 in every row. Had the inch box written back its
        // rounded 0.3937, the setting would have become about 9.99998 mm.
        QCOMPARE(Settings().GetJogDistance(), 10.0f);
    }

    void readout_data()
    {
        QTest::addColumn<int>("system");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("u");
        // In mm, 12.345 is shown with two decimals as 12.35.
        QTest::newRow("mm") << 0 << "X: 12.35" << "U: 12.35";
        // In inches X becomes 12.345 / 25.4 = 0.48602 and is shown as 0.486. U is not converted:
        // it keeps 12.345 and just gains a decimal.
        QTest::newRow("in") << 2 << "X: 0.486" << "U: 12.345";
    }
    void readout()
    {
        QFETCH(int, system);
        QFETCH(QString, x);
        QFETCH(QString, u);
        GetAppGlobals().units.SetUnits(system);
        MoveLaserWidget panel;
        AxisPosition p;
        // The second value marks the axis as present. Y is left without it, which the last check
        // of this test relies on.
        p.X() = {12.345f, true};
        p.U() = {12.345f, true};
        panel.ShowPosition(p);
        QCOMPARE(Child<QLabel>(&panel, "lblXPos")->text(), x);
        QCOMPARE(Child<QLabel>(&panel, "lblUPos")->text(), u);
        // An absent axis keeps its label.
        QCOMPARE(Child<QLabel>(&panel, "lblYPos")->text(), QStringLiteral("Y:"));
    }

    void getPositionFillsTheGoToBoxesButItsRightClickDoesNot()
    {
        // With the real service in place, the driver's own list shows how far a request gets.
        Core_MachineControl real;
        SetMachineControl(&real);
        driver->reportedPosition = AxisPosition(12.5f, 30.0f, 4.0f, 7.0f);
        MoveLaserWidget panel;
        panel.ConnectMachineControl();
        auto* query = Child<QPushButton>(&panel, "pbQueryPos");
        // The signal is emitted directly, which stands for a right click without any mouse events.
        // It must ask the driver once, yet leave the go-to box at 0 and set no marker.
        emit query->customContextMenuRequested(QPoint(2, 2));
        QCOMPARE(driver->calls, QStringList{"GetPosition"});
        QCOMPARE(Child<QDoubleSpinBox>(&panel, "sbXCoord")->value(), 0.0);
        QVERIFY(window->markers.isEmpty());

        query->click();
        // Two, because the list still holds the query made by the right click.
        QCOMPARE(driver->calls.count("GetPosition"), 2);
        QCOMPARE(Child<QDoubleSpinBox>(&panel, "sbXCoord")->value(), 12.5);
        QCOMPARE(Child<QDoubleSpinBox>(&panel, "sbYCoord")->value(), 30.0);
        // Trailing zeros are dropped from the readout: 12.5 is not padded to 12.50, and 4 has no
        // decimals at all.
        QCOMPARE(Child<QLabel>(&panel, "lblXPos")->text(), QStringLiteral("X: 12.5"));
        QCOMPARE(Child<QLabel>(&panel, "lblZPos")->text(), QStringLiteral("Z: 4"));
        QCOMPARE(window->markers.last(), qMakePair(12.5f, 30.0f));
        // The boxes' handlers made the go-to target.
        QCOMPARE(Settings().GetTarget().X().value, 12.5f);
        QCOMPARE(Settings().GetTarget().Y().value, 30.0f);
        // The fixture's service is registered again before the local one goes out of scope.
        SetMachineControl(service.get());
    }

    void savedPositionsKeepTheChosenEntry()
    {
        // Filled first, since the three entries must appear from the constructor alone, without a
        // call to FillSavedPositions.
        run->device.userCoords = {Saved("Home", 1, 2, 3, true), Saved("Corner", 4, 5), Saved("Last", 6, 7)};
        MoveLaserWidget panel;
        auto* combo = Child<QComboBox>(&panel, "cbSavedPositions");
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("Home {Z}"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Corner"));
        // Each item carries its whole SavedPosition as data, so the coordinates can be read from
        // the combo box itself.
        QCOMPARE(qvariant_cast<SavedPosition>(combo->itemData(1)).x, 4.0f);
        // The Z entry stays current after a refill that moved it.
        combo->setCurrentIndex(0);
        // The new entry moves "Home" from index 0 to 1. A refill that kept the index would now
        // show "New".
        run->device.userCoords.prepend(Saved("New", 0, 0));
        panel.FillSavedPositions();
        QCOMPARE(combo->currentIndex(), 1);
        QCOMPARE(combo->currentText(), QStringLiteral("Home {Z}"));
        // Deleted: the first is current.
        run->device.userCoords.removeAt(1);
        // The list is now New, Corner, Last, and the entry that was current is no longer in it.
        panel.FillSavedPositions();
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->currentText(), QStringLiteral("New"));
        // Without a current device a refill empties the box and does not leave the old device's
        // entries behind.
        SetCurrentDevice(nullptr);
        panel.FillSavedPositions();
        QCOMPARE(combo->count(), 0);
    }

    void savedPositionOutsideTheBedIsClipped()
    {
        // Both coordinates lie outside the 600 by 400 bed, on opposite sides: -5 is raised to 0
        // and 700 is lowered to 400.
        run->device.userCoords = {Saved("Off the bed", -5, 700)};
        MoveLaserWidget panel;
        // QComboBox emits activated when the user picks an entry and not on setCurrentIndex, so
        // the test emits it itself.
        emit Child<QComboBox>(&panel, "cbSavedPositions")->activated(0);
        // The text reads X, Y, the jog speed 100 from ResetModel, and then the fire power, which
        // is 0 because test fire is off.
        QCOMPARE(driver->calls, QStringList{"JogXY 0 400 100 0 2"});
        QCOMPARE(window->markers.last(), qMakePair(0.0f, 400.0f));
        // The boxes show the position as saved, while command, marker and target carry the clipped
        // one. Since a change in a box normally sets the target, the clipped target must win here,
        // or it would end as -5 and 700.
        QCOMPARE(Child<QDoubleSpinBox>(&panel, "sbXCoord")->value(), -5.0);
        QCOMPARE(Child<QDoubleSpinBox>(&panel, "sbYCoord")->value(), 700.0);
        QCOMPARE(Settings().GetTarget().X().value, 0.0f);
        QCOMPARE(Settings().GetTarget().Y().value, 400.0f);
        // Outside the list, or without a driver: nothing.
        driver->calls.clear();
        // The list has one entry, so index 1 is just past its end.
        emit Child<QComboBox>(&panel, "cbSavedPositions")->activated(1);
        SetCurrentProtocol(nullptr);
        emit Child<QComboBox>(&panel, "cbSavedPositions")->activated(0);
        // The driver is registered again before the check, which covers both ignored picks,
        // because its list was cleared before the first.
        SetCurrentProtocol(driver.get());
        QVERIFY(driver->calls.isEmpty());
    }

    void savedPositionWithZ_data()
    {
        QTest::addColumn<bool>("zMove");
        QTest::addColumn<QStringList>("expected");
        // The Z move goes out before the XY move: 3 is the saved height and 5 the Z jog speed from
        // ResetModel.
        QTest::newRow("driver moves Z") << true << QStringList{"JogZ 3 5 0 2", "JogXY 10 20 100 0 2"};
        // A driver that cannot move Z drops the height but still gets the XY move.
        QTest::newRow("driver without Z moves") << false << QStringList{"JogXY 10 20 100 0 2"};
    }
    void savedPositionWithZ()
    {
        QFETCH(bool, zMove);
        QFETCH(QStringList, expected);
        // True in both rows, so zMove alone makes the difference.
        driver->z = true;
        driver->zMove = zMove;
        run->device.userCoords = {Saved("Z", 10, 20, 3, true)};
        MoveLaserWidget panel;
        emit Child<QComboBox>(&panel, "cbSavedPositions")->activated(0);
        QCOMPARE(driver->calls, expected);
    }

    void savedPositionFiresOnlyWhileTestFireIsOn_data()
    {
        QTest::addColumn<bool>("fireEnabled");
        QTest::addColumn<bool>("buttonChecked");
        QTest::addColumn<QString>("expected");
        // Two things decide the power: the setting says whether to fire at all, and the button
        // says where the power comes from. Checked takes the box, 2.5, and unchecked takes the
        // setting, 1. With the setting off the power is 0, even if the button still looks pressed.
        QTest::newRow("fire on, button checked: the box") << true << true << "JogXY 10 20 100 2.5 2";
        QTest::newRow("fire on, button unchecked: the setting") << true << false << "JogXY 10 20 100 1 2";
        QTest::newRow("fire ended elsewhere, button left checked") << false << true << "JogXY 10 20 100 0 2";
        QTest::newRow("fire off") << false << false << "JogXY 10 20 100 0 2";
    }
    void savedPositionFiresOnlyWhileTestFireIsOn()
    {
        QFETCH(bool, fireEnabled);
        QFETCH(bool, buttonChecked);
        QFETCH(QString, expected);
        run->device.userCoords = {Saved("P", 10, 20)};
        MoveLaserWidget panel;
        panel.setFirePower(2.5f);
        // setChecked does not emit clicked, so the button changes its look without running the
        // fire handler.
        Child<QPushButton>(&panel, "pbFire")->setChecked(buttonChecked);
        // Written after the box was filled, so that box and setting hold different powers and the
        // command tells which one was used.
        Settings().SetFirePower(1.0f, nullptr);
        Settings().SetFireEnabled(fireEnabled, nullptr);
        emit Child<QComboBox>(&panel, "cbSavedPositions")->activated(0);
        QCOMPARE(driver->calls, QStringList{expected});
    }

    void fireButtonUncheckedWhenAnotherSenderEndsTestFire()
    {
        MoveLaserWidget panel;
        auto* fire = Child<QPushButton>(&panel, "pbFire");
        // click() checks the button and emits clicked, so the fire setting is switched on by the
        // panel itself.
        fire->click();
        QVERIFY(fire->isChecked());
        QVERIFY(Settings().IsFireEnabled());
        // The address of this local serves as a sender that is certainly not the panel.
        int other = 0;
        Settings().SetFireEnabled(false, &other);
        QVERIFY(!fire->isChecked());
    }

    void fireToggles_data()
    {
        QTest::addColumn<bool>("firing");
        QTest::addColumn<bool>("check");
        QTest::addColumn<int>("fireCalls");
        // The service toggles, so a laser that is already firing has to be switched off and on
        // again to take the new power.
        QTest::newRow("checked while firing: off and on") << true << true << 2;
        QTest::newRow("checked while dark: on") << false << true << 1;
        QTest::newRow("unchecked while firing: off") << true << false << 1;
        // A toggle sent while the laser is dark would light it, so unchecking must then send
        // nothing.
        QTest::newRow("unchecked while dark: nothing") << false << false << 0;
    }
    void fireToggles()
    {
        QFETCH(bool, firing);
        QFETCH(bool, check);
        QFETCH(int, fireCalls);
        // The real service toggles: each call sends one command.
        Core_MachineControl real;
        SetMachineControl(&real);
        driver->fire = true;
        MoveLaserWidget panel;
        panel.setFirePower(3.0f);
        // Sets the starting state by hand and sends no command, so the list below holds just what
        // the handler caused.
        State().SetFiring(firing, nullptr);
        State().SetFirePower(firing ? 1.0f : 0.0f, nullptr);
        run->device.SetSettingFloat(QLatin1StringView("LaserFire_Power"), 3.0f);
        // The handler is called directly with the wanted state, so the button's own state need not
        // match the row.
        panel.on_pbFire_clicked(check);
        QCOMPARE(driver->calls.size(), fireCalls);
        // The order counts as much as the number: off first, then on with the 3 from the box and
        // not the 1 it was firing with.
        if (fireCalls == 2)
            QCOMPARE(driver->calls, (QStringList{"Send FIRE_OFF", "Send FIRE_ON 3"}));
        float stored = 0.0f;
        QVERIFY(run->device.GetSettingFloat(QLatin1StringView("LaserFire_Power"), stored));
        QCOMPARE(stored, 3.0f);
        // The setting follows the button in each row, even in the one where no command is sent.
        QCOMPARE(Settings().IsFireEnabled(), check);
        QCOMPARE(Settings().GetFirePower(), 3.0f);
        SetMachineControl(service.get());
    }

    void firePowerChange_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<double>("box");
        QTest::addColumn<bool>("written");
        // 5.0004 and 5.0 differ by 0.0004, which counts as no change, so nothing is written.
        QTest::newRow("less than 0.001 apart") << 5.0004 << true << 5.0 << false;
        QTest::newRow("0.25 apart") << 5.0 << true << 5.25 << true;
        // The box holds 0 and a missing setting also reads as 0, yet it must be written. The
        // handler therefore has to tell missing from equal.
        QTest::newRow("setting missing") << 0.0 << false << 0.0 << true;
    }
    void firePowerChange()
    {
        QFETCH(double, stored);
        QFETCH(bool, present);
        QFETCH(double, box);
        QFETCH(bool, written);
        if (present)
            run->device.SetSettingFloat(QLatin1StringView("LaserFire_Power"), float(stored));
        MoveLaserWidget panel;
        panel.setFirePower(float(box));
        // Created after setFirePower, so filling the box does not count as a change.
        QSignalSpy changes(&Settings(), &ToolSettings::updated);
        emit Child<QDoubleSpinBox>(&panel, "sbFirePower")->editingFinished();
        // If the read below finds no setting, this value stays and cannot be taken for a stored
        // power.
        float now = -1.0f;
        const bool has = run->device.GetSettingFloat(QLatin1StringView("LaserFire_Power"), now);
        if (written)
        {
            QVERIFY(has);
            QCOMPARE(now, float(box));
            QCOMPARE(Settings().GetFirePower(), float(box));
        }
        else
        {
            QCOMPARE(now, float(stored));
            QCOMPARE(changes.count(), 0);
        }
    }

    void firePowerStepRefiresWhileChecked()
    {
        Core_MachineControl real;
        SetMachineControl(&real);
        MoveLaserWidget panel;
        auto* fire = Child<QPushButton>(&panel, "pbFire");
        // Checks the button without emitting clicked, so no command is sent yet.
        fire->setChecked(true);
        // The laser counts as firing already, so the new power needs an off and an on.
        State().SetFiring(true, nullptr);
        // One change of the value is enough here; editingFinished is not needed while the button
        // is checked.
        Child<QDoubleSpinBox>(&panel, "sbFirePower")->setValue(1.5);
        QCOMPARE(driver->calls, (QStringList{"Send FIRE_OFF", "Send FIRE_ON 1.5"}));
        SetMachineControl(service.get());
    }

    void overrides()
    {
        MoveLaserWidget panel;
        panel.ShowAdjustPage();
        QCOMPARE(Child<QStackedWidget>(&panel, "swPanes")->currentIndex(), 1);
        auto click = [&](const char* name, int times)
        {
            for (int i = 0; i < times; ++i)
                Child<QPushButton>(&panel, name)->click();
        };
        // Eleven steps of 10 from 100 would give 210, but the percentage stops at 200. The last
        // click still sends its command, hence eleven entries of "Speed 2".
        click("pbSpeedAdd10", 11);
        QCOMPARE(panel.SpeedPercent(), 200);
        QCOMPARE(Child<QLabel>(&panel, "lblSpeedPercent")->text(), QStringLiteral("200%"));
        QCOMPARE(driver->calls.count("Speed 2"), 11);
        click("pbSpeedReset", 1);
        // After the reset to 100, eight steps of 10 and five of 1 leave 100 - 80 - 5 = 15.
        click("pbSpeedSub10", 8);
        click("pbSpeedSub1", 5);
        QCOMPARE(panel.SpeedPercent(), 15);
        // 15 - 10 would be 5, but the percentage stops at 10.
        click("pbSpeedSub10", 1);
        QCOMPARE(panel.SpeedPercent(), 10);
        // Eight clicks and the one that hit the lower limit: a step is sent even when the shown
        // value is held back.
        QCOMPARE(driver->calls.count("Speed -2"), 9);
        QCOMPARE(driver->calls.count("Speed 0"), 1);
        click("pbSpeedReset", 1);
        click("pbSpeedSub1", 5);
        click("pbPowerAdd1", 5);
        // The power label takes the speed into account: 105 percent power at 95 percent speed is
        // 99.75, and the fraction is cut off.
        QCOMPARE(Child<QLabel>(&panel, "lblPowerPercent")->text(), QStringLiteral("99%"));
        QCOMPARE(driver->calls.count("Power 1"), 5);
        // The move page again resets the counts for the next job.
        panel.ShowMovePage();
        QCOMPARE(Child<QStackedWidget>(&panel, "swPanes")->currentIndex(), 0);
        // Coming back shows 100 again, so neither the 95 percent speed nor the 105 percent power
        // has survived.
        panel.ShowAdjustPage();
        QCOMPARE(Child<QLabel>(&panel, "lblPowerPercent")->text(), QStringLiteral("100%"));
    }

    void jogButtonIconSize()
    {
        MoveLaserWidget panel;
        // An icon of 32 gives a button 8 wider and 6 taller, 40 by 38. Equal minimum and maximum
        // sizes keep the layout from stretching it.
        panel.SetJogButtonIconSize(32);
        for (const char* name : {"pbJogANeg", "pbJogAPos", "pbJogXNeg", "pbJogXPos", "pbJogYNeg", "pbJogYPos",
                                 "pbJogZNeg", "pbJogZPos", "pbHomeXY"})
        {
            auto* b = Child<QPushButton>(&panel, name);
            QCOMPARE(b->iconSize(), QSize(32, 32));
            QCOMPARE(b->minimumSize(), QSize(40, 38));
            QCOMPARE(b->maximumSize(), QSize(40, 38));
        }
    }

    void settingsFromElsewhereRewriteTheBoxes()
    {
        MoveLaserWidget panel;
        panel.ConnectMachineControl();
        auto* distance = Child<QDoubleSpinBox>(&panel, "sbJogDistance");
        int other = 0;
        Settings().SetJogDistance(25.0f, &other);
        QCOMPARE(distance->value(), 25.0);
        // A change from another sender also reaches the device's stored jog distance, not just the
        // box.
        QCOMPARE(run->device.moveJogDistance, 25.0f);
        Settings().SetTargetX(42.0f, &other);
        QCOMPARE(Child<QDoubleSpinBox>(&panel, "sbXCoord")->value(), 42.0);
        // Its own changes it does not write back into its boxes.
        distance->setValue(30.0);
        QCOMPARE(Settings().GetJogDistance(), 30.0f);
        QCOMPARE(distance->value(), 30.0);
    }

    void goToSendsTheTypedTarget()
    {
        Core_MachineControl real;
        SetMachineControl(&real);
        MoveLaserWidget panel;
        Child<QDoubleSpinBox>(&panel, "sbXCoord")->setValue(15.0);
        // -2 lies off the bed, yet the command carries it as typed, unlike a saved position, which
        // is clipped.
        Child<QDoubleSpinBox>(&panel, "sbYCoord")->setValue(-2.0);
        Child<QPushButton>(&panel, "pbGoToPos")->click();
        QCOMPARE(driver->calls.last(), QStringLiteral("JogXY 15 -2 100 0 2"));
        QCOMPARE(Settings().GetTarget().X().value, 15.0f);
        driver->calls.clear();
        // With no current device the same click must send nothing, although driver and service are
        // still there.
        SetCurrentDevice(nullptr);
        Child<QPushButton>(&panel, "pbGoToPos")->click();
        QVERIFY(driver->calls.isEmpty());
        SetMachineControl(service.get());
    }

    void deviceRules_data()
    {
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<bool>("simpleMode");
        QTest::addColumn<bool>("fireSupported");
        QTest::addColumn<bool>("fireEnabled");
        QTest::addColumn<bool>("dockEnabled");
        QTest::addColumn<bool>("originShown");
        QTest::addColumn<bool>("fireRowShown");
        QTest::addColumn<double>("firePower");
        QTest::newRow("plain") << false << false << true << true << true << true << true << 7.5;
        // For a galvo driver the whole dock is disabled, but nothing in it is hidden.
        QTest::newRow("galvo") << true << false << true << true << false << true << true << 7.5;
        QTest::newRow("simple mode") << false << true << true << true << true << false << true << 7.5;
        // The device setting hides the fire row, but the stored power of 7.5 is still loaded into
        // the box.
        QTest::newRow("fire row off, power loaded") << false << false << true << false << true << true << false
                                                    << 7.5;
        // Without driver support the row stays hidden although the device setting allows it, and
        // the stored 7.5 is not loaded.
        QTest::newRow("no test fire") << false << false << false << true << true << true << false << 0.0;
    }
    void deviceRules()
    {
        QFETCH(bool, galvo);
        QFETCH(bool, simpleMode);
        QFETCH(bool, fireSupported);
        QFETCH(bool, fireEnabled);
        QFETCH(bool, dockEnabled);
        QFETCH(bool, originShown);
        QFETCH(bool, fireRowShown);
        QFETCH(double, firePower);
        class Driver : public RecordingProtocol
        {
        public:
            bool galvoDriver = false;
            bool IsGalvo() override { return galvoDriver; }
        };
        Driver d;
        d.galvoDriver = galvo;
        d.fire = fireSupported;
        SetCurrentProtocol(&d);
        run->prefs.SimpleMode = simpleMode;
        run->device.SetSettingBool(QLatin1StringView("LaserFire_Enable"), fireEnabled);
        run->device.SetSettingFloat(QLatin1StringView("LaserFire_Power"), 7.5f);
        // Declared after the driver, so the dock is destroyed first, while the driver it was given
        // still exists.
        MoveLaserDock dock;
        MoveLaserWidget* panel = dock.GetWidget();
        dock.ApplyDeviceRules(&d, &run->device);
        QCOMPARE(dock.isEnabled(), dockEnabled);
        // The dock is never shown, so isVisible() would be false for all its controls. isHidden()
        // tells whether a control itself was hidden.
        QCOMPARE(!Child<QPushButton>(panel, "pbSetOrigin")->isHidden(), originShown);
        QCOMPARE(!Child<QPushButton>(panel, "pbClearOrigin")->isHidden(), originShown);
        QCOMPARE(!Child<QPushButton>(panel, "pbSetFinishPos")->isHidden(), originShown);
        // Looked up as plain QWidget, because the row mixes a label, a spin box and a button.
        for (const char* name : {"lblPower", "sbFirePower", "pbFire"})
            QCOMPARE(!panel->findChild<QWidget*>(QLatin1String(name))->isHidden(), fireRowShown);
        QCOMPARE(Child<QDoubleSpinBox>(panel, "sbFirePower")->value(), firePower);
        SetCurrentProtocol(driver.get());
    }

    void continuousSwitchOnGrbl_data()
    {
        QTest::addColumn<bool>("jogCommand");
        QTest::addColumn<bool>("shown");
        QTest::newRow("EnableGrblJCommand off") << false << false;
        QTest::newRow("EnableGrblJCommand on") << true << true;
    }
    void continuousSwitchOnGrbl()
    {
        QFETCH(bool, jogCommand);
        QFETCH(bool, shown);
        Protocol_GRBL grbl;
        run->device.SetSettingBool(QLatin1StringView("EnableGrblJCommand"), jogCommand);
        // True in both rows: without the J command the switch must be unchecked even though the
        // device asks for continuous jog.
        run->device.jogContinuous = true;
        // The driver gets the device before the panel applies its rules, as whether the switch is
        // offered depends on the driver together with this device setting.
        grbl.SetDevice(&run->device);
        SetCurrentProtocol(&grbl);
        MoveLaserWidget panel;
        panel.ApplyDeviceRules(&grbl, &run->device);
        auto* sw = Child<QCheckBox>(&panel, "cbJogContinuous");
        QCOMPARE(!sw->isHidden(), shown);
        QCOMPARE(sw->isChecked(), shown);
        // Without the switch the jog buttons work in steps.
        QVERIFY(Child<QDoubleSpinBox>(&panel, "sbJogDistance")->isEnabled() != shown);
        // Run after the other rules, this must come to the same answer and not bring a hidden
        // switch back.
        panel.ApplyDeviceSettingsRules(&grbl, &run->device);
        QCOMPARE(!sw->isHidden(), shown);
        SetCurrentProtocol(driver.get());
    }

    void noDeviceHidesTheControlsThatNeedOne()
    {
        // One entry is added so that the box has something to lose: the count goes from 1 to 0.
        run->device.userCoords = {Saved("P", 1, 1)};
        MoveLaserWidget panel;
        QCOMPARE(Child<QComboBox>(&panel, "cbSavedPositions")->count(), 1);
        panel.ApplyDeviceRules(nullptr, nullptr);
        for (const char* name : {"pbSetOrigin", "pbClearOrigin", "pbFocusZ", "cbJogContinuous", "lblPower",
                                 "sbFirePower", "pbFire"})
            QVERIFY2(panel.findChild<QWidget*>(QLatin1String(name))->isHidden(), name);
        // The finish button does not depend on a device; in deviceRules it is simple mode that
        // hides it.
        QVERIFY(!Child<QPushButton>(&panel, "pbSetFinishPos")->isHidden());
        QCOMPARE(Child<QComboBox>(&panel, "cbSavedPositions")->count(), 0);
    }

    void continuousJogEnablesTheButtonsTheDriverAllows()
    {
        // XY can run continuously and Z cannot, so in continuous mode the two kinds of button must
        // differ.
        driver->continuousXY = true;
        driver->continuousZ = false;
        MoveLaserWidget panel;
        panel.ApplyContinuousJog(true);
        QVERIFY(Child<QPushButton>(&panel, "pbJogXPos")->isEnabled());
        QVERIFY(!Child<QPushButton>(&panel, "pbJogZPos")->isEnabled());
        QVERIFY(!Child<QDoubleSpinBox>(&panel, "sbJogDistance")->isEnabled());
        panel.ApplyContinuousJog(false);
        // In step mode the driver's lack of continuous Z no longer matters, so the Z button comes
        // back.
        QVERIFY(Child<QPushButton>(&panel, "pbJogZPos")->isEnabled());
        QVERIFY(Child<QDoubleSpinBox>(&panel, "sbJogDistance")->isEnabled());
        // Before the main window exists nothing changes.
        window.reset();
        panel.ApplyContinuousJog(true);
        // The distance box is still enabled, as step mode left it. cleanup later resets the empty
        // window pointer again, which does nothing.
        QVERIFY(Child<QDoubleSpinBox>(&panel, "sbJogDistance")->isEnabled());
    }

    void dockTitleAndPanel()
    {
        MoveLaserDock dock;
        // QMainWindow saves and restores dock positions by object name, so renaming it would lose
        // the user's stored layout.
        QCOMPARE(dock.objectName(), QStringLiteral("Move"));
        QCOMPARE(dock.windowTitle(), QStringLiteral("Move"));
        // The cast is needed because QCOMPARE wants both sides to have the same type.
        QCOMPARE(dock.widget(), static_cast<QWidget*>(dock.GetWidget()));
        QCOMPARE(dock.GetWidget()->objectName(), QStringLiteral("MoveLaserWidget"));
        QCOMPARE(dock.sizeHint(), QSize(320, 200));
    }
};

// Creates the QApplication that widgets need. The .moc include below belongs to it, since classes
// with Q_OBJECT are defined in this source.
QTEST_MAIN(TestMoveLaserWidget)
#include "tst_movelaserwidget.moc"
