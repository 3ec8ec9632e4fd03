// The device list at the first start, in a real window: "Create Manually"
// opens the new device wizard; once it is cancelled, Return in the list
// closes the list with OK (the dialog's default) and opens no second
// wizard. With no device the program then asks for one; Quit ends it.

#include "support/AgreementFixture.h"
#include "support/WindowTesting.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest>

#include <optional>

namespace
{
std::optional<ShownWindow> Shown(const QProcess& program, const QString& name)
{
    return ShownTitled(program.processId(), {name});
}

std::optional<ShownWindow> WaitFor(const QProcess& program, const QString& name, int timeoutMs = 60000)
{
    std::optional<ShownWindow> window;
    PollUntil(
        [&]
        {
            window = Shown(program, name);
            return window.has_value() || program.state() != QProcess::Running;
        },
        timeoutMs);
    return window;
}

// Keys one after the other into window `id`, each pressed and released.
bool Keys(const QString& id, const QStringList& keys)
{
    for (const QString& key : keys)
    {
        if (!PressKeys(id, {key}))
            return false;
        QThread::msleep(100);
    }
    return true;
}
} // namespace

class TestDevicesDialogWindow : public QObject
{
    Q_OBJECT

private slots:
    void returnAfterCreateManuallyIsOk()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        // The agreement accepted, no device: the list opens by itself.
        QVERIFY(WriteReadySettings(prefsDir, QJsonObject{{QStringLiteral("DeviceList"), QJsonArray()}}));

        QProcess program;
        QVERIFY(StartProgram(program, home.Environment(), {QStringLiteral("--prefsdir"), prefsDir}));
        auto guard = qScopeGuard([&] { KillIfRunning(program); });
        const std::optional<ShownWindow> devices = WaitFor(program, QStringLiteral("Devices"));
        QVERIFY2(devices, "no device list");
        // Into the list, then Tab to "Create Manually" and press it.
        QVERIFY(Xdo({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(devices->x + 200),
                     QString::number(devices->y + 120)}));
        QVERIFY(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(Keys(devices->id, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));
        const std::optional<ShownWindow> wizard =
            WaitFor(program, QStringLiteral("New Device Wizard"), 20000);
        QVERIFY2(wizard, "no wizard");
        QVERIFY(KeepScreenshot(home.dir.filePath(QStringLiteral("wizard.png")),
                               QStringLiteral("devices_wizard.png")));
        QVERIFY(Keys(wizard->id, {QStringLiteral("Escape")}));
        QVERIFY2(PollUntil([&] { return !Shown(program, QStringLiteral("New Device Wizard")); }, 20000),
                 "the wizard stayed open");

        // Return: OK closes the list; no second wizard comes.
        QVERIFY(Keys(devices->id, {QStringLiteral("Return")}));
        bool secondWizard = false;
        QVERIFY2(PollUntil(
                     [&]
                     {
                         secondWizard = Shown(program, QStringLiteral("New Device Wizard")).has_value();
                         return secondWizard || !Shown(program, QStringLiteral("Devices"));
                     },
                     20000),
                 "the device list stayed open");
        QVERIFY(KeepScreenshot(home.dir.filePath(QStringLiteral("after.png")),
                               QStringLiteral("devices_after_return.png")));
        QVERIFY2(!secondWizard, "Return opened the wizard again");

        // Still no device: the program asks for one; its third choice quits.
        const std::optional<ShownWindow> required =
            WaitFor(program, QStringLiteral("Device Setup Required"), 20000);
        QVERIFY2(required, "no prompt for a device");
        QVERIFY(Keys(required->id, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDevicesDialogWindow)
#include "tst_devicesdialogwindow.moc"
