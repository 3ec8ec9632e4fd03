// The checks between the Start button and the job road, one row per check
// with the box it shows and whether the click frames, starts or does
// nothing; the test fire and the rotary sync before output; Send; Pause,
// Resume and Stop.

#include "app/jobroad/JobRoad.h"

#include "support/JobRoadFakes.h"

#include "CoreGui/foundation/AppGlobals.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

namespace
{
// What one Start click is expected to lead to. The test checks framing and starting as two
// separate flags, so Frames also demands that no job starts, Starts demands that nothing is
// framed, and Nothing demands that neither happens.
enum Outcome
{
    // A box may still appear here: the row for a gantry with its door open ends in Nothing and
    // expects a critical box.
    Nothing,
    Frames,
    Starts,
};

// The conditions a Start click meets. The defaults stand for an awake display and a gantry that is
// ready, idle and closed, so a row sets only what departs from that.
struct StartCase
{
    bool asleep = false;
    bool ignoreAsleep = false;
    bool noDriver = false;
    qint32 kind = DeviceRecord::Connection_None;
    bool choosePort = false;
    bool busy = false;
    bool galvo = false;
    // An int, because a missing setting differs from a stored false: a galvo frames when nothing
    // is stored but starts when false is stored.
    int requireFrame = -1; // -1 not stored
    bool rotary = false;
    bool door = false;
    // Any value from 0 up switches the device's checklist on, and the same number is then handed
    // to the scripted box as its answer.
    int checklist = -1; // -1 off, 0 answered No, 1 answered Yes
    QString checklistText = QStringLiteral("Air on?\nLid closed?");
    bool ready = true;
};
} // namespace

// Lets StartCase travel through a test data column and QFETCH. The macro specializes a Qt
// template, so it has to stand outside the unnamed namespace and before the first use of the type
// as a column.
Q_DECLARE_METATYPE(StartCase)

class TestJobStartChecks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, so the driver type is registered before any
    // JobWindow is built.
    void initTestCase() { RegisterJobDriverType(); }

    // One StartCase is reused for all rows and copied into the table at each newRow. Assigning
    // StartCase() resets it; where that is left out, the row inherits the fields of the row
    // before, so moving rows around can change what they test.
    void startChecks_data()
    {
        QTest::addColumn<StartCase>("setup");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("box");

        StartCase c;
        c.asleep = true;
        c.ignoreAsleep = true;
        QTest::newRow("display asleep, ignored") << c << int(Nothing) << QString();
        c = StartCase();
        c.asleep = true;
        QTest::newRow("display asleep, preference off") << c << int(Starts) << QString();
        c = StartCase();
        c.noDriver = true;
        c.kind = DeviceRecord::Connection_Serial;
        c.choosePort = true;
        QTest::newRow("no driver, serial on (Choose)")
            << c << int(Nothing)
            << QStringLiteral(
                   "warning | No communication port chosen | Please choose a communication port to connect "
                   "to\nin the drop down that says '(Choose)' in the Laser window.");
        c = StartCase();
        c.noDriver = true;
        c.kind = DeviceRecord::Connection_TCP;
        QTest::newRow("no driver, network") << c << int(Nothing) << QString();
        c = StartCase();
        c.busy = true;
        QTest::newRow("busy") << c << int(Nothing) << QString();
        c = StartCase();
        c.galvo = true;
        QTest::newRow("galvo, setting not stored") << c << int(Frames) << QString();
        // Still the galvo of the row above. Only the stored value changes, and the outcome goes
        // from Frames to Starts.
        c.requireFrame = 0;
        QTest::newRow("galvo, setting false") << c << int(Starts) << QString();
        c.requireFrame = 1;
        // Rotary outweighs the setting: with requireFrame at 1 this galvo starts, while the gantry
        // in the next row frames.
        c.rotary = true;
        QTest::newRow("galvo rotary, setting true") << c << int(Starts) << QString();
        c = StartCase();
        c.requireFrame = 1;
        QTest::newRow("gcode, setting true") << c << int(Frames) << QString();
        c = StartCase();
        c.galvo = true;
        // With no frame setting stored the galvo goes to framing, and the open door brings up no
        // box, unlike the gantry below.
        c.door = true;
        QTest::newRow("galvo, door open") << c << int(Frames) << QString();
        c = StartCase();
        c.door = true;
        QTest::newRow("gcode, door open")
            << c << int(Nothing)
            << QStringLiteral("critical | Cannot start with door open | Please close door / check the door "
                              "switch and try again");
        c = StartCase();
        c.checklist = 0;
        QTest::newRow("checklist, No")
            << c << int(Nothing) << QStringLiteral("information | Confirm Start | Air on?\nLid closed?");
        c.checklist = 1;
        QTest::newRow("checklist, Yes")
            << c << int(Starts) << QStringLiteral("information | Confirm Start | Air on?\nLid closed?");
        // The checklist is still 1 from the row above, so the setting stays on; an empty text
        // alone is enough to skip the question.
        c.checklistText.clear();
        QTest::newRow("checklist, empty text") << c << int(Starts) << QString();
        c = StartCase();
        c.ready = false;
        QTest::newRow("not ready, not present")
            << c << int(Nothing)
            << QStringLiteral(
                   "critical | No device found | The laser does not appear to be connected to your "
                   "computer.\nMake sure it is plugged in, and any required drivers are installed.");
        c = StartCase();
        c.kind = DeviceRecord::Connection_Serial;
        // The same port entry that stops a click without a driver does not matter once a driver is
        // there and ready.
        c.choosePort = true;
        QTest::newRow("ready serial on (Choose)") << c << int(Starts) << QString();
    }
    void startChecks()
    {
        QFETCH(StartCase, setup);
        QFETCH(int, outcome);
        QFETCH(QString, box);

        JobWindow w;
        ScriptedBoxes boxes;
        QVERIFY(w.driver);
        w.AddRect(10, 10, 20, 10);
        AppPrefs* prefs = GetAppPrefs();
        prefs->IgnoreStartIfMonitorOff = setup.ignoreAsleep;
        w->monitorAsleep = setup.asleep;
        // Writes only for 0 or 1. Writing false for -1 would turn the "not stored" rows into
        // "setting false" rows.
        if (setup.requireFrame >= 0)
            w.device->SetSettingBool(QLatin1StringView("RequireFrameBeforeStart"), setup.requireFrame == 1);
        if (setup.checklist >= 0)
        {
            w.device->SetSettingBool(QLatin1StringView("Checklist"), true);
            w.device->checklist = setup.checklistText;
            // The answer is looked up by the box's title, so the key must match the title the
            // checklist box shows.
            boxes.answers.insert(QStringLiteral("Confirm Start"), setup.checklist);
        }
        w.driver->busy = setup.busy;
        w.driver->galvo = setup.galvo;
        w.driver->rotary = setup.rotary;
        w.driver->doorOpen = setup.door;
        w.driver->ready = setup.ready;
        w.device->connectionKind = setup.kind;
        if (setup.noDriver)
        {
            // A device whose type name has no driver leaves no current protocol, which the check
            // below confirms. It gets the row's connection kind too, as the click now meets this
            // device instead of w.device.
            DeviceRecord* bare = AddTestDevice(QStringLiteral("NoSuchDriverType"), QStringLiteral("Bare"));
            bare->connectionKind = setup.kind;
            w->m_deviceSwitch->SetDevice(bare, QString(), false);
            QVERIFY(!GetCurrentProtocol());
        }
        if (setup.choosePort)
        {
            w->ui->cbSerialPort->clear();
            w->ui->cbSerialPort->addItem(QStringLiteral("(Choose)"), QStringLiteral("(Choose)"));
        }
        // Has to be announced before the click. Qt Test also fails the row if the message never
        // comes, so this proves the click was ignored for the monitor.
        if (setup.asleep && setup.ignoreAsleep)
            QTest::ignoreMessage(QtDebugMsg, "Ignoring start button - monitor is off");

        w->jobRoad().on_pbStart_clicked();

        // Framing shows in one of two ways, as the FrameAdvanced dialog or as frames recorded by
        // the driver. The noDriver test comes before the driver is read, since that driver is no
        // longer the current one.
        const bool framed = w.dialogsSeen.contains(QStringLiteral("FrameAdvanced")) ||
                            (w.driver && !setup.noDriver && !w.driver->frames.isEmpty());
        const bool started = w.builds == 1 && w.driver && !setup.noDriver && w.driver->generateCount == 1;
        QCOMPARE(framed, outcome == Frames);
        QCOMPARE(started, outcome == Starts);
        // A refused click must stop before the job is built, not merely before it is sent.
        if (outcome == Nothing && !setup.noDriver)
            QCOMPARE(w.builds, 0);
        QCOMPARE(boxes.boxes, box.isEmpty() ? QStringList() : QStringList{box});
        // The question must default to No, whichever answer the script then gives.
        if (setup.checklist >= 0 && !setup.checklistText.isEmpty())
            QCOMPARE(boxes.defaults, QStringList{QStringLiteral("No")});
    }

    // The test fire goes off before output, once per Start; the rotary
    // output is brought in line once per driver.
    void testFireAndRotarySync()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        w.AddRect(10, 10, 20, 10);
        w->jobRoad().SetStartFromMode(1, false);
        w.driver->fire = true;
        ToolSettings& settings = GetAppGlobals().toolModel.GetSettings();

        // The fire is switched on again and the calls are cleared in each round, so a count of 1
        // means once per click. The sent list is not cleared and reaches 2 after both rounds.
        for (int start = 0; start < 2; ++start)
        {
            settings.SetFireEnabled(true, nullptr);
            w.driver->calls.clear();
            w->jobRoad().on_pbStart_clicked();
            QCOMPARE(w.driver->calls.count(QStringLiteral("Send FIRE_OFF wait")), 1);
            QVERIFY(!settings.IsFireEnabled());
            // The fire goes off before the job goes out.
            QVERIFY(w.driver->calls.indexOf(QStringLiteral("Send FIRE_OFF wait")) <
                    w.driver->calls.indexOf(QStringLiteral("GenerateCuts")));
            QVERIFY(w->rotaryOutputApplied);
        }
        QCOMPARE(w.driver->sent.size(), 2);
    }

    void rotarySyncOncePerDriver()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        w.AddRect(10, 10, 20, 10);
        w->jobRoad().SetStartFromMode(1, false);
        QVERIFY(!w->rotaryOutputApplied);
        // The sync reads the driver's rotary switch; nothing else on this
        // road does for a gantry started from the user origin.
        w.driver->rotary = true;
        w.device->SetSettingBool(QLatin1StringView("mirrorRotaryOutput"), true);
        w->jobRoad().on_pbStart_clicked();
        QVERIFY(w->rotaryOutputApplied);
        QVERIFY(w->jobRoad().rotaryMirrorOn);
        w->jobRoad().on_pbStart_clicked();
        QCOMPARE(w.driver->sent.size(), 2);

        // After a switch the first Start syncs again, the second does not.
        DeviceRecord* other = AddTestDevice(QString::fromLatin1(kJobDriverTypeName), QStringLiteral("Other"));
        w->m_deviceSwitch->SetDevice(other, QString(), false);
        // The switch made a new driver current, so the rest of the test has to set and read this
        // one instead of w.driver.
        auto* second = dynamic_cast<JobDriver*>(GetCurrentProtocol());
        QVERIFY(second);
        QVERIFY(!w->rotaryOutputApplied);
        w->jobRoad().SetStartFromMode(1, false);
        second->rotary = false;
        w->jobRoad().on_pbStart_clicked();
        QVERIFY(w->rotaryOutputApplied);
        QVERIFY(!w->jobRoad().rotaryMirrorOn);
        // Skipped now: a changed switch is not looked at again.
        second->rotary = true;
        w->jobRoad().on_pbStart_clicked();
        QVERIFY(!w->jobRoad().rotaryMirrorOn);
        QCOMPARE(second->sent.size(), 2);
    }

    void sendToMemoryChecks()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        w.AddRect(10, 10, 20, 10);
        w.device->SetSettingBool(QLatin1StringView("Checklist"), true);
        w.device->checklist = QStringLiteral("Ready?");
        boxes.answers.insert(QStringLiteral("Confirm Start"), 1);
        // Send skips the door and the busy state.
        w.driver->doorOpen = true;
        w->jobRoad().on_pbSendFile_clicked();
        QCOMPARE(w.driver->uploaded.size(), 1);
        QCOMPARE(w.driver->generateCount, 1);

        w.driver->ready = false;
        // Cleared so that the next comparison sees only this click's boxes. Their order shows that
        // the checklist is asked before the missing device is reported.
        boxes.boxes.clear();
        w->jobRoad().on_pbSendFile_clicked();
        QCOMPARE(boxes.boxes,
                 (QStringList{QStringLiteral("information | Confirm Start | Ready?"),
                              QStringLiteral("critical | No device found | The laser does not appear to "
                                             "be connected to your computer")}));
        QCOMPARE(w.driver->uploaded.size(), 1);

        // Without a driver the checklist is still asked, then nothing.
        DeviceRecord* bare = AddTestDevice(QStringLiteral("NoSuchDriverType"), QStringLiteral("Bare"));
        bare->SetSettingBool(QLatin1StringView("Checklist"), true);
        bare->checklist = QStringLiteral("Ready?");
        w->m_deviceSwitch->SetDevice(bare, QString(), false);
        boxes.boxes.clear();
        w->jobRoad().on_pbSendFile_clicked();
        QCOMPARE(boxes.boxes, QStringList{QStringLiteral("information | Confirm Start | Ready?")});
    }

    void pauseResumeAndStop()
    {
        JobWindow w;
        ScriptedBoxes boxes;
        w->jobRoad().on_pbPause_clicked();
        QCOMPARE(w.driver->calls.count(QStringLiteral("Pause")), 1);
        QCOMPARE(w->ui->pbPause->text(), QStringLiteral("Resume"));
        QVERIFY(!w->pauseShowsPause);

        // A galvo resume with the door open stays paused.
        w.driver->galvo = true;
        w.driver->doorOpen = true;
        w->jobRoad().on_pbPause_clicked();
        QCOMPARE(boxes.boxes, QStringList{QStringLiteral(
                                  "critical | Cannot resume with door open | Please close door / check the "
                                  "door switch and try again")});
        QCOMPARE(w.driver->calls.count(QStringLiteral("Resume")), 0);
        QVERIFY(w.driver->paused);
        QCOMPARE(w->ui->pbPause->text(), QStringLiteral("Resume"));

        // A gantry resumes whatever the door says.
        w.driver->galvo = false;
        w->jobRoad().on_pbPause_clicked();
        QCOMPARE(w.driver->calls.count(QStringLiteral("Resume")), 1);
        QCOMPARE(w->ui->pbPause->text(), QStringLiteral("Pause"));
        QVERIFY(w->pauseShowsPause);

        // Stop while paused: the button reads "Pause" before the stop goes.
        w->jobRoad().on_pbPause_clicked();
        // The machine has to be paused again here, or the Stop below would not show the button
        // going back to Pause.
        QVERIFY(!w->pauseShowsPause);
        GetAppGlobals().toolModel.GetSettings().SetFireEnabled(true, nullptr);
        w->jobRoad().on_pbStop_clicked();
        // Being the last recorded call, Stop has nothing sent after it.
        QCOMPARE(w.driver->calls.last(), QStringLiteral("Stop"));
        QCOMPARE(w->ui->pbPause->text(), QStringLiteral("Pause"));
        QVERIFY(w->pauseShowsPause);
        QVERIFY(!GetAppGlobals().toolModel.GetSettings().IsFireEnabled());

        // A pause the driver did not carry out leaves the button.
        w.driver->pauseTakes = false;
        // Set by hand so that the next click asks for a pause and not a resume, whatever Stop left
        // behind.
        w.driver->paused = false;
        w->jobRoad().on_pbPause_clicked();
        QCOMPARE(w->ui->pbPause->text(), QStringLiteral("Pause"));

        // Asleep with the preference on: Pause and Stop do nothing.
        GetAppPrefs()->IgnoreStartIfMonitorOff = true;
        w->monitorAsleep = true;
        w.driver->calls.clear();
        // One message per click: Pause and Stop both log the Start button's wording.
        QTest::ignoreMessage(QtDebugMsg, "Ignoring start button - monitor is off");
        QTest::ignoreMessage(QtDebugMsg, "Ignoring start button - monitor is off");
        w->jobRoad().on_pbPause_clicked();
        w->jobRoad().on_pbStop_clicked();
        QVERIFY(w.driver->calls.isEmpty());
    }
};

// Supplies a main function with an application object, which the widgets need. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestJobStartChecks)
#include "tst_jobstartchecks.moc"
