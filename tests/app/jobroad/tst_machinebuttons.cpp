// The Laser window's machine buttons and their actions, reached through the
// form as the user reaches them (button clicks, action triggers): Home from
// both buttons whatever the driver and from the action on gantries only, Go
// to Origin from its button and from the action only while the button is
// shown and enabled, every jog key one jog distance however the modifiers
// stand, and the cylinder switch with the rotary output it excludes.

#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/services/Core_MachineControl.h"

#include "support/MainWindowFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QtTest>

namespace
{
constexpr char kButtonsTypeName[] = "MachineButtonsDriver";

// A driver that also records the rotary and cylinder switches.
class ButtonsDriver : public SteeredDriver
{
public:
    bool SetRotaryEnabled(bool on) override
    {
        calls.append(QStringLiteral("SetRotaryEnabled %1").arg(on ? "on" : "off"));
        rotaryKnown = true;
        rotaryOn = on;
        return true;
    }
    bool SetCylinderCorrectionOn(bool on) override
    {
        calls.append(QStringLiteral("SetCylinderCorrectionOn %1").arg(on ? "on" : "off"));
        return SteeredDriver::SetCylinderCorrectionOn(on);
    }
};

ButtonsDriver* UseButtonsDriver(SandboxedWindow& sandbox, bool galvo)
{
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        new ProtocolDescriptor(QString::fromLatin1(kButtonsTypeName), QString(),
                               {DeviceRecord::Connection_None}, [] { return new ButtonsDriver(); });
    }
    DeviceRecord* device = AddTestDevice(QString::fromLatin1(kButtonsTypeName));
    sandbox.window->m_deviceSwitch->SetDevice(device, QString(), false);
    auto* driver = dynamic_cast<ButtonsDriver*>(GetCurrentProtocol());
    if (driver)
    {
        driver->galvo = galvo;
        driver->userOriginPoint = Point2(50.0f, 40.0f);
    }
    return driver;
}

QStringList MotionCalls(const QStringList& calls)
{
    QStringList motion;
    for (const QString& call : calls)
    {
        if (call.startsWith(QLatin1String("Home")))
            motion.append(call.section(QLatin1Char(' '), 0, 0));
        else if (call.startsWith(QLatin1String("JogXY")))
            motion.append(call.section(QLatin1Char(' '), 0, 2));
    }
    return motion;
}
} // namespace

class TestMachineButtons : public QObject
{
    Q_OBJECT

private slots:
    void init() { GetAppGlobals().toolModel.GetSettings().SetJogDistance(10.0f, nullptr); }
    void cleanup() { SetKeyboardModifierQuery(nullptr); }

    void entryPoints_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("galvo");
        QTest::addColumn<QString>("origin"); // the Go to Origin button: shown, hidden, disabled
        QTest::addColumn<QStringList>("motion");
        const QStringList home{"Home"};
        const QStringList toOrigin{"JogXY 50 40"};
        QTest::newRow("Home button") << "pbHome" << false << "shown" << home;
        QTest::newRow("second Home button") << "pbHomeAlternate" << false << "shown" << home;
        QTest::newRow("Home button on a galvo") << "pbHome" << true << "shown" << home;
        QTest::newRow("Home action") << "actionHome_Laser" << false << "shown" << home;
        QTest::newRow("Home action on a galvo") << "actionHome_Laser" << true << "shown" << QStringList();
        QTest::newRow("Go to Origin button") << "pbGotoUserOrigin" << false << "shown" << toOrigin;
        QTest::newRow("origin action") << "actionGo_to_User_Origin" << false << "shown" << toOrigin;
        QTest::newRow("origin action, button hidden")
            << "actionGo_to_User_Origin" << false << "hidden" << QStringList();
        QTest::newRow("origin action, button disabled")
            << "actionGo_to_User_Origin" << false << "disabled" << QStringList();
        QTest::newRow("jog left") << "actionJog_Laser_Left" << false << "shown" << QStringList{"JogXY -10 0"};
        QTest::newRow("jog right") << "actionJog_Laser_Right" << false << "shown"
                                   << QStringList{"JogXY 10 0"};
        QTest::newRow("jog down") << "actionJog_Laser_Down" << false << "shown" << QStringList{"JogXY 0 -10"};
        QTest::newRow("jog up") << "actionJog_Laser_Up" << false << "shown" << QStringList{"JogXY 0 10"};
    }
    void entryPoints()
    {
        QFETCH(QString, entry);
        QFETCH(bool, galvo);
        QFETCH(QString, origin);
        QFETCH(QStringList, motion);
        SandboxedWindow sandbox;
        ButtonsDriver* driver = UseButtonsDriver(sandbox, galvo);
        QVERIFY(driver);
        Ui_MainWindow& ui = *sandbox.window->ui;
        ui.pbGotoUserOrigin->setVisible(origin != QLatin1String("hidden"));
        ui.pbGotoUserOrigin->setEnabled(origin != QLatin1String("disabled"));
        driver->calls.clear();
        if (auto* button = sandbox.window->findChild<QPushButton*>(entry))
            button->click();
        else if (auto* action = sandbox.window->findChild<QAction*>(entry))
            action->trigger();
        else
            QFAIL("no such entry point");
        QCOMPARE(MotionCalls(driver->calls), motion);
    }

    // Shift scales a Move panel jog by 5: the jog keys hold modifiers by
    // their nature and move one jog distance all the same.
    void jogKeysIgnoreModifiers_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Shift") << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl") << int(Qt::ControlModifier);
        QTest::newRow("Alt") << int(Qt::AltModifier);
        QTest::newRow("Ctrl+Shift") << int(Qt::ControlModifier | Qt::ShiftModifier);
    }
    void jogKeysIgnoreModifiers()
    {
        QFETCH(int, modifiers);
        SandboxedWindow sandbox;
        ButtonsDriver* driver = UseButtonsDriver(sandbox, false);
        QVERIFY(driver);
        SetKeyboardModifierQuery([modifiers] { return Qt::KeyboardModifiers(modifiers); });
        driver->calls.clear();
        sandbox.window->ui->actionJog_Laser_Right->trigger();
        QCOMPARE(MotionCalls(driver->calls), QStringList{"JogXY 10 0"});
    }

    // On: the driver's cylinder correction on, rotary output off, the box and
    // the status text following. Off: only the correction goes off; the
    // rotary output stays as it is.
    void cylinderSwitch()
    {
        SandboxedWindow sandbox;
        ButtonsDriver* driver = UseButtonsDriver(sandbox, true);
        QVERIFY(driver);
        Ui_MainWindow& ui = *sandbox.window->ui;
        driver->rotaryKnown = true;
        driver->rotaryOn = true;
        {
            const QSignalBlocker quiet(ui.cbRotaryEnabled);
            ui.cbRotaryEnabled->setChecked(true);
        }
        driver->calls.clear();
        ui.cbCylCorEnabled->click();
        QVERIFY(driver->calls.contains(QStringLiteral("SetCylinderCorrectionOn on")));
        QVERIFY(driver->calls.contains(QStringLiteral("SetRotaryEnabled off")));
        QVERIFY(ui.cbCylCorEnabled->isChecked());
        QCOMPARE(sandbox.window->modeLabel->text(), QStringLiteral("Enabled Mode(s): Cylinder Correction"));
        QVERIFY(!ui.cbRotaryEnabled->isChecked());

        // Rotary back on by the driver's own switch; correction off leaves it.
        driver->rotaryOn = true;
        driver->calls.clear();
        ui.cbCylCorEnabled->click();
        QCOMPARE(driver->calls.filter(QStringLiteral("Set")),
                 QStringList{QStringLiteral("SetCylinderCorrectionOn off")});
        QVERIFY(!ui.cbCylCorEnabled->isChecked());
        QCOMPARE(sandbox.window->modeLabel->text(), QStringLiteral("Enabled Mode(s): Rotary"));
    }
};

QTEST_MAIN(TestMachineButtons)
#include "tst_machinebuttons.moc"
