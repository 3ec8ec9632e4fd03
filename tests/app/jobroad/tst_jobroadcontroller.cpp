// The job road on a bare form, without the main window: the form's job
// buttons and menu entries reach it by name, the start checks explain or
// refuse before anything is built, Pause and Stop drive the machine and
// keep the Pause button's text, the machine tool dialogs open through the
// window's runner, the mode line names print and cut, and the road answers
// the libraries' job, rotary and print-and-cut hooks only while it lives.

#include "app/canvas/EditWindow.h"
#include "app/jobroad/JobRoad.h"
#include "app/window/ControllerSlots.h"
#include "app/window/MainWindowForm.h"
#include "app/window/MainWindowFormRoles.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/PrintAndCutHooks.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laserstatus/LaserStatus.h"
#include "CoreGui/settings/AppPrefs.h"

#include "support/BoxRecorder.h"
#include "support/RecordingProtocol.h"
#include "support/app/FakeJobRoadWindow.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMetaMethod>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace
{
// A gantry driver that is ready and present, pauses when asked and records
// what reaches it.
class PausingDriver : public RecordingProtocol
{
public:
    bool paused = false;
    bool doorOpen = false;
    int generated = 0;
    QList<bool> rotaryAnswers;
    QList<bool> rotaryRequests;

    bool IsPaused() override { return paused; }
    bool IsDoorOpen() override { return doorOpen; }
    bool Pause() override
    {
        calls.append(QStringLiteral("Pause"));
        paused = true;
        return true;
    }
    bool Resume() override
    {
        calls.append(QStringLiteral("Resume"));
        paused = false;
        return true;
    }
    bool Stop() override
    {
        calls.append(QStringLiteral("Stop"));
        return true;
    }
    bool SetRotaryEnabled(bool on) override
    {
        rotaryRequests.append(on);
        return rotaryAnswers.isEmpty() ? false : rotaryAnswers.takeFirst();
    }
    bool GenerateCuts(CutBuilder&, const JobOptions&, QByteArray&, bool) override
    {
        ++generated;
        return false;
    }
};

// A form on a plain window, the road wired to it as the window wires it,
// the driver current and an empty project open.
struct RoadRig
{
    QMainWindow mainWindow;
    Ui_MainWindow form;
    std::unique_ptr<FakeJobRoadWindow> window;
    std::unique_ptr<JobRoad> road;
    PausingDriver driver;
    AppPrefs prefs;
    Project project;
    int connected = 0;

    RoadRig()
    {
        SetAppPrefs(&prefs);
        SetCurrentProject(&project);
        form.setupUi(&mainWindow);
        window = std::make_unique<FakeJobRoadWindow>(&mainWindow);
        road = std::make_unique<JobRoad>(JobRoadWidgetsOf(form), *window, nullptr);
        connected = ConnectControllerSlots(road.get(), &mainWindow);
        SetCurrentProtocol(&driver);
    }
    ~RoadRig()
    {
        SetCurrentProtocol(nullptr);
        road.reset();
        SetCurrentProject(nullptr);
        SetAppPrefs(nullptr);
    }
};
} // namespace

class TestJobRoadController : public QObject
{
    Q_OBJECT

private slots:
    void formReachesTheRoad()
    {
        RoadRig rig;
        // Every by-name slot of the road found its object on the form.
        int byName = 0;
        const QMetaObject& meta = JobRoad::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Slot && meta.method(i).name().startsWith("on_"))
                ++byName;
        QCOMPARE(rig.connected, byName);
        // The frame's start and the board's inputs defer these by name; the
        // job-origin anchor is connected by the road itself.
        for (const char* slot :
             {"on_pbStart_clicked()", "on_pbFrame_clicked()", "JobOriginChanged(ALIGN_H,ALIGN_V)"})
            QVERIFY2(meta.indexOfSlot(slot) >= 0, slot);
    }

    void pauseResumeAndStop()
    {
        RoadRig rig;
        rig.form.pbPause->click();
        QCOMPARE(rig.driver.calls, QStringList{QStringLiteral("Pause")});
        QCOMPARE(rig.form.pbPause->text(), QStringLiteral("Resume"));
        QVERIFY(!rig.window->pauseShowsPause);

        rig.form.actionPause_Laser->trigger();
        QCOMPARE(rig.driver.calls.last(), QStringLiteral("Resume"));
        QCOMPARE(rig.form.pbPause->text(), QStringLiteral("Pause"));
        QVERIFY(rig.window->pauseShowsPause);

        // Stop while paused puts the button back to Pause.
        rig.form.pbPause->click();
        rig.form.actionStop_Laser->trigger();
        QCOMPARE(rig.driver.calls.last(), QStringLiteral("Stop"));
        QCOMPARE(rig.form.pbPause->text(), QStringLiteral("Pause"));
        QVERIFY(rig.window->pauseShowsPause);
    }

    void pauseIgnoredWhileTheMonitorSleeps()
    {
        RoadRig rig;
        rig.prefs.IgnoreStartIfMonitorOff = true;
        rig.window->monitorAsleep = true;
        rig.form.pbPause->click();
        rig.form.pbStop->click();
        QVERIFY(rig.driver.calls.isEmpty());
    }

    void startChecks_data()
    {
        QTest::addColumn<bool>("doorOpen");
        QTest::addColumn<QString>("box");
        QTest::newRow("door open")
            << true
            << "critical | Cannot start with door open | Please close door / check the "
               "door switch and try again";
        QTest::newRow("nothing to output")
            << false
            << "warning | No Layers set to Output | You have no layers in your project set to output.";
    }
    void startChecks()
    {
        QFETCH(bool, doorOpen);
        QFETCH(QString, box);
        RoadRig rig;
        BoxRecorder boxes;
        rig.driver.doorOpen = doorOpen;
        rig.form.pbStart->click();
        QCOMPARE(boxes.boxes, QStringList{box});
        // The road's boxes sit over the window.
        QCOMPARE(boxes.parents.value(0), static_cast<QWidget*>(&rig.mainWindow));
        QCOMPARE(rig.driver.generated, 0);
        // Past the door check the rotary output follows the driver once.
        QCOMPARE(rig.window->rotaryOutputApplied, !doorOpen);
        QCOMPARE(rig.window->calls.count(QStringLiteral("SyncRotaryOutput 1")), doorOpen ? 0 : 1);
    }

    void rotarySwitch_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QList<bool>>("requests");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("checked");
        QTest::newRow("accepted") << QList<bool>{true} << QList<bool>{true}
                                  << QStringList{"Rotary setting update successful"} << true;
        QTest::newRow("refused both ways")
            << QList<bool>{false, false} << QList<bool>{true, false}
            << QStringList{"Rotary setting update failed", "Rotary setting update failed"} << false;
    }
    void rotarySwitch()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(QList<bool>, requests);
        QFETCH(QStringList, messages);
        QFETCH(bool, checked);
        RoadRig rig;
        rig.driver.rotaryAnswers = answers;
        rig.road->SetRotaryMirror(true);
        QVERIFY(rig.road->rotaryMirrorOn);
        QVERIFY(!rig.road->outputTransform.isIdentity());
        rig.form.cbRotaryEnabled->setChecked(true);
        QCOMPARE(rig.driver.rotaryRequests, requests);
        QCOMPARE(rig.window->messages, messages);
        QCOMPARE(rig.form.cbRotaryEnabled->isChecked(), checked);
        // Without the device's mirror setting the output is never mirrored:
        // a mirror on before goes off.
        QVERIFY(!rig.road->rotaryMirrorOn);
        QVERIFY(rig.road->outputTransform.isIdentity());
        QVERIFY(!rig.form.lsLaserStatus->MirrorOutput());
    }

    void hooksWhileTheRoadLives()
    {
        auto rig = std::make_unique<RoadRig>();
        JobRoadHooks* road = GetJobRoadHooks();
        RotaryHooks* rotary = GetRotaryHooks();
        QCOMPARE(road, static_cast<JobRoadHooks*>(rig->road.get()));
        QCOMPARE(rotary, static_cast<RotaryHooks*>(rig->road.get()));
        QCOMPARE(GetPrintAndCutHooks(), static_cast<PrintAndCutHooks*>(rig->road.get()));

        road->StopAction();
        QCOMPARE(rig->driver.calls, QStringList{QStringLiteral("Stop")});
        // The flag the board poll reads; the previous value comes back.
        QCOMPARE(rotary->SetIgnoreExternalTriggers(true), false);
        QVERIFY(rig->window->ignoreExternalTriggers);
        QCOMPARE(rotary->SetIgnoreExternalTriggers(false), true);
        // "Cut Selected Graphics" answers its previous state.
        QCOMPARE(road->SetCutSelectedGraphics(true), false);
        QVERIFY(rig->form.cbCutSelected->isChecked());
        QCOMPARE(road->SetCutSelectedGraphics(false), true);

        rig.reset();
        QCOMPARE(GetJobRoadHooks(), nullptr);
        QCOMPARE(GetRotaryHooks(), nullptr);
        QCOMPARE(GetPrintAndCutHooks(), nullptr);
    }

    // The print-and-cut wizard and the centre finder open through the
    // window's tool-dialog runner with the selection tool chosen and the
    // canvas left enabled; closing either gives the tool before it back,
    // starts auto-save again and lifts the canvas's pan lock.
    void machineToolDialogs_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("wizard") << "actionPnCWizard"
                                << "PnCDialog";
        QTest::newRow("print and cut") << "actionPrint_and_Cut"
                                       << "PnCDialog";
        QTest::newRow("centre finder") << "actionCenter_Finder"
                                       << "CenterFinderDialog";
    }
    void machineToolDialogs()
    {
        QFETCH(QString, action);
        QFETCH(QString, dialog);
        RoadRig rig;
        rig.window->SetTool(16);
        QAction* trigger = rig.mainWindow.findChild<QAction*>(action);
        QVERIFY(trigger);
        trigger->trigger();
        QCOMPARE(rig.window->toolDialogsSeen, QStringList{dialog});
        QCOMPARE(rig.window->tools, (QList<int>{16, 1}));
        QVERIFY(rig.window->toolDialogKept.contains(rig.form.centralWidget));
        rig.form.ewEdit->SetDialogPanLock(true);
        rig.window->FinishToolDialog(QDialog::Rejected);
        QCOMPARE(rig.window->tools.last(), 16);
        QVERIFY(rig.window->calls.contains(QStringLiteral("StartAutoSave")));
        QVERIFY(!rig.form.ewEdit->DialogPanLock());
    }

    // A second tool dialog while one is open is refused and deleted.
    void refusedMachineToolDialogGoes()
    {
        RoadRig rig;
        QDialog other;
        rig.window->toolDialog = &other;
        rig.form.actionCenter_Finder->trigger();
        QVERIFY(rig.window->toolDialogsSeen.isEmpty());
        QVERIFY(rig.mainWindow.findChildren<QDialog*>().isEmpty());
        rig.window->toolDialog = nullptr;
    }

    // The status bar's mode line names the output modes in force: print
    // and cut while an alignment is checked, nothing otherwise.
    void modeLineNamesPrintAndCut()
    {
        RoadRig rig;
        QLabel label;
        rig.window->modeLabel = &label;
        rig.road->UpdateModeIndicators();
        QVERIFY(label.text().isEmpty());
        rig.form.actionAlign_Output_to_Targets_no_scaling->setChecked(true);
        rig.road->UpdateModeIndicators();
        QCOMPARE(label.text(), QStringLiteral("Enabled Mode(s): Print and Cut"));
        rig.form.actionAlign_Output_to_Targets_no_scaling->setChecked(false);
        rig.road->UpdateModeIndicators();
        QVERIFY(label.text().isEmpty());
    }
};

QTEST_MAIN(TestJobRoadController)
#include "tst_jobroadcontroller.moc"
