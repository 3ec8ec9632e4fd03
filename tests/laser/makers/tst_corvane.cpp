#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/Connection_Serial_Async.h"
#include "CoreGui/services/LaserCameras.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/makers/Protocol_Corvane.h"
#include "laser/makers/VendorDrivers.h"

#include "support/ControllerRig.h"
#include "support/FakeConnection.h"
#include "support/FeedbackFakes.h"
#include "support/GCodeFakes.h"
#include "support/GCodePlanFixtures.h"
#include "support/JobReach.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace
{
QByteArray Generate(Protocol_GCode& driver, GCodePlan& plan, qint32 startFrom)
{
    JobOptions options;
    options.startFrom = startFrom;
    QByteArray out;
    driver.GenerateCuts(plan.builder, options, out, false);
    return out;
}

bool Reaches(const GCodeReader& reader, const QList<Point2>& vertices)
{
    QString why;
    return ReachesInOrder(reader, vertices, Point2(0, 0), why);
}

quint32 IdPair(quint32 product, quint32 vendor)
{
    return (vendor << 16) | product;
}

// The Pro's storage as its text commands see it: "ls /jobs", "cat" of the
// focus file, "upload" and "upbin" answered, everything else "ok".
FakeController::Options ProMachine(const QByteArray& listing, int* uploads = nullptr)
{
    FakeController::Options o;
    o.answerEmptyLines = false;
    o.reply = [listing, uploads](const QByteArray& line) -> std::optional<QByteArray>
    {
        if (line == "ls /jobs")
            return listing.isNull() ? QByteArray() : listing + "ok\r\n";
        if (line == "cat /system/focusdata.txt")
            return QByteArray("{\r\n    \"CalibrationZOffset\": 1.25\r\n}\r\nok\r\n");
        if (line.startsWith("upload ") && uploads)
            ++*uploads;
        return QByteArray("ok\r\n");
    };
    return o;
}

bool Answered(ControllerRig<Protocol_Corvane3>& rig)
{
    return PollFor(
        [&]
        {
            auto* t = rig.driver->Thread();
            return t && t->answered && !t->busy && t->state == Protocol_GCode_Thread::State_Idle &&
                   rig.driver->request.complete;
        },
        10000);
}
} // namespace

class TestCorvane : public QObject
{
    Q_OBJECT

private slots:
    void init() { GetAppGlobals().units.SetUnits(0); }

    void vendorTypesCreateTheirDrivers_data()
    {
        QTest::addColumn<QString>("type");
        for (const char* name : {"xTool", "Tessivo 2", "Corvane 1 A3", "Corvane 1 A4", "Corvane 2 / Core",
                                 "Corvane Pro", "FabKit", "iLaser"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void vendorTypesCreateTheirDrivers()
    {
        QFETCH(QString, type);
        ProtocolDescriptor::RegisterDeviceTypes();
        RegisterVendorDrivers();
        std::unique_ptr<Protocol> driver(ProtocolDescriptor::CreateByName(type));
        QVERIFY(driver);
        QCOMPARE(driver->GetName(), type);
        QVERIFY(driver->IsGCodeDriver());
    }

    void firstModelPortChoice_data()
    {
        QTest::addColumn<QString>("port");
        QTest::newRow("chosen port kept") << QStringLiteral("ttyUSB7");
        QTest::newRow("found by ids") << QString();
    }
    void firstModelPortChoice()
    {
        QFETCH(QString, port);
        DeviceRecord device;
        device.settings.insert("BaudRate", 9600);
        device.settings.insert("EnableDTR", true);
        Connection_Serial_Async serial;
        serial.targetPort = port;
        Protocol_Corvane1A3 driver;
        driver.SetDevice(&device);
        driver.SetConnection(&serial);
        QCOMPARE(serial.targetPort, port);
        QCOMPARE(serial.allowedIds, port.isEmpty() ? QList<quint32>{IdPair(9025, 67)} : QList<quint32>{});
        // The device's link settings are not the first model's.
        QCOMPARE(serial.baudRate, 115200);
        QVERIFY(!serial.dtrOnOpen);
        serial.Close();
    }

    void networkModelsLink()
    {
        DeviceRecord device;
        device.settings.insert("NetworkPort", 8080);
        device.settings.insert("EnableZ", false);
        device.settings.insert("RelativeZOnly", true);
        device.settings.insert("NegativeZ", true);
        Protocol_Corvane2 second;
        second.SetDevice(&device);
        QCOMPARE(device.settings.value("EnableZ").toBool(), true);
        QCOMPARE(device.settings.value("RelativeZOnly").toBool(), false);
        QCOMPARE(device.settings.value("NegativeZ").toBool(), false);
        quint16 port = 0;
        QVERIFY(second.GetTCPPort(port));
        QCOMPARE(port, quint16(23));

        Connection_Serial_Async serial;
        serial.targetPort = QStringLiteral("ttyUSB3");
        Protocol_Corvane3 pro;
        pro.SetDevice(&device);
        pro.SetConnection(&serial);
        QCOMPARE(serial.baudRate, 250000);
        QVERIFY(serial.dtrOnOpen);
        QVERIFY(serial.hardwareFlow);
        QVERIFY(serial.textMode);
        QCOMPARE(serial.allowedIds, (QList<quint32>{IdPair(33241, 8137), IdPair(24597, 7504)}));
        serial.Close();
    }

    void proCameraFollowsTheLink()
    {
        QStringList events;
        LaserCameras::SetLaserCameraHandlers([&](const QString& a, const QString& n)
                                             { events << "add " + a + " " + n; },
                                             [&](const QString& a) { events << "remove " + a; });
        DeviceRecord device;
        device.info = QStringLiteral("192.168.1.50");
        FakeConnection serial; // a serial kind
        {
            FakeConnection tcp(ConnectionType_TCP);
            Protocol_Corvane3 pro;
            pro.SetDevice(&device);
            pro.SetConnection(&tcp);
            pro.SetConnection(&serial);
        }
        LaserCameras::SetLaserCameraHandlers(nullptr, nullptr);
        QCOMPARE(events, (QStringList{"add 192.168.1.50 Corvane Camera", "remove 192.168.1.50", "remove "}));
    }

    void sScaleByModel()
    {
        DeviceRecord device;
        device.settings.insert("S_Scale", 255.0);
        Protocol_Corvane1A4 first;
        Protocol_Corvane2 second;
        Protocol_Corvane3 pro;
        for (Protocol_GCode_Base* d :
             {static_cast<Protocol_GCode_Base*>(&first), static_cast<Protocol_GCode_Base*>(&second),
              static_cast<Protocol_GCode_Base*>(&pro)})
        {
            d->SetDevice(&device);
            d->LoadSettings();
        }
        QCOMPARE(first.sScale, 255.0f);
        QCOMPARE(second.sScale, 1.0f);
        QCOMPARE(pro.sScale, 100.0f);
    }

    void commandsGetTheirLineFeed()
    {
        FakeConnection link;
        WithRecordingThread<Protocol_Corvane2> second;
        second.SetConnection(&link);
        QVERIFY(second.Init());
        QVERIFY(second.SendGCode("M3\n", false));
        QVERIFY(PollFor([&] { return !second.Recorder()->Requests().isEmpty(); }, 3000));
        QCOMPARE(second.Recorder()->Requests().first().text, QByteArray("M3\n\n"));
    }

    void homingAndEnd_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<bool>("inches");
        QTest::newRow("mm") << 0 << false;
        QTest::newRow("inches") << 2 << true;
    }
    void homingAndEnd()
    {
        QFETCH(int, units);
        QFETCH(bool, inches);
        GetAppGlobals().units.SetUnits(units);
        Protocol_Corvane2 second;
        const QByteArray home = second.HomeCommand();
        QCOMPARE(home.contains("G28.2XY ; Home XY\nG20\nM911 G4P0.1\n"), inches);
        QVERIFY(
            home.startsWith("G21 G90 ; mm, absolute\nG1 Z60 F1250 S0 ; Z to top\nG28.3Z50 ; set Z pos\n"));
        QVERIFY(home.endsWith("M911 G4P0.1\nM912 G4P0.05\nM911 G4P0.1\nM912\n"));
        const QByteArray end = second.ReturnToStartCommand(StartFrom_CurrentPosition);
        QVERIFY2(
            end.startsWith("G1 S0\nM5\nM2\nG21\nG0 Z50\n; return to user-defined finish pos\nG0 X0 Y300\n"),
            end.constData());
        QCOMPARE(end.contains("Y300\nG20\n; beeeep"), inches);
    }

    void jobEndForTheEstimate()
    {
        // The finish move follows the program's end; only in absolute
        // coordinates does it land where the job's frame says.
        DeviceRecord device;
        device.SetSettingFloat(QLatin1StringView("UserFinishX"), 0.0f);
        device.SetSettingFloat(QLatin1StringView("UserFinishY"), 300.0f);
        Protocol_Corvane2 second;
        second.SetDevice(&device);
        second.LoadSettings();
        JobOptions options;
        Point2 at;
        for (qint32 mode : {StartFrom_CurrentPosition, StartFrom_UserOrigin})
        {
            options.startFrom = mode;
            QVERIFY(!second.GetJobEndPosition(options, at));
        }
        options.startFrom = StartFrom_AbsoluteCoords;
        QVERIFY(second.GetJobEndPosition(options, at));
        QCOMPARE(at, Point2(0, 300));
    }

    void endWithoutMotion()
    {
        Protocol_Corvane2 second;
        Protocol_Corvane3 pro;
        QCOMPARE(second.ReturnToStartCommand(3),
                 QByteArray("G1 S0\nM5\nM2\n; beeeep-beep-beep\nM911 G4P0.5\n"
                            "M912 G4P0.1\nM911 G4P0.1\nM912 G4P0.05\nM911 G4P0.1\n"
                            "M912\n"));
        QCOMPARE(pro.ReturnToStartCommand(3), QByteArray("G1 S0\nM5\nM2\nM914\n"));
    }

    void blowerSpeed_data()
    {
        QTest::addColumn<bool>("override");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QByteArray>("pro");
        QTest::newRow("override at 100 %") << true << QByteArray("M08 S255\n") << QByteArray("M08 S100\n");
        QTest::newRow("no override") << false << QByteArray("M08\n") << QByteArray("M08\n");
    }
    void blowerSpeed()
    {
        QFETCH(bool, override);
        QFETCH(QByteArray, second);
        QFETCH(QByteArray, pro);
        CutSetting layer;
        layer.SubLayers().first().blowerSpeedOverride = override;
        layer.SubLayers().first().blowerSpeedPercent = 100.0f;
        Protocol_Corvane2 c2;
        Protocol_Corvane3 c3;
        QCOMPARE(c2.AirAssistCommand(true, &layer), second);
        QCOMPARE(c3.AirAssistCommand(true, &layer), pro);
        QCOMPARE(c2.AirAssistCommand(false, &layer), QByteArray("M09\n"));
    }

    void secondModelPauseTexts()
    {
        DeviceRecord device;
        Protocol_Corvane2 second;
        second.SetDevice(&device);
        QVERIFY(second.PauseCommand().isEmpty());
        QVERIFY(second.ResumeCommand().isEmpty());
        device.settings.insert("IsCorvane3", true);
        QCOMPARE(second.PauseCommand(), QByteArray("!"));
        QCOMPARE(second.ResumeCommand(), QByteArray("~"));
    }

    void jobsReachTheirVertices()
    {
        const QList<Point2> square{Point2(20, 20), Point2(30.5f, 20), Point2(30.5f, 32.25f),
                                   Point2(20, 32.25f)};
        auto plan = [&](GCodePlan& p)
        {
            CutSetting* layer = p.Layer("C");
            p.Path(square, true, layer);
        };
        QList<Point2> expected = square;
        expected.append(square.first());

        GCodePlan a;
        plan(a);
        Protocol_Corvane1A3 first;
        const QByteArray firstJob = Generate(first, a, StartFrom_CurrentPosition);
        GCodeReader reader = ReadMotionLines(firstJob);
        QVERIFY2(Reaches(reader, expected), firstJob.constData());
        // The first model returns to where it began.
        QCOMPARE(reader.x, 0.0);
        QCOMPARE(reader.y, 0.0);

        GCodePlan b;
        plan(b);
        Protocol_Corvane3 pro;
        const QByteArray proJob = Generate(pro, b, StartFrom_AbsoluteCoords);
        QVERIFY2(proJob.contains("M913\nG00 G17 G40 G21 G54"), proJob.constData());
        QVERIFY(proJob.contains("M901S100\n"));
        QVERIFY2(proJob.endsWith("M09\nG1 S0\nM5\nM2\nG21\nG0 Z50\n; return to user-defined finish pos\n"
                                 "G0 X0 Y320\nM914\nM2\n"),
                 proJob.constData());
        QVERIFY2(Reaches(ReadMotionLines(proJob), expected), proJob.constData());

        GCodePlan c;
        plan(c);
        Protocol_Corvane2 second;
        const QByteArray secondJob = Generate(second, c, StartFrom_AbsoluteCoords);
        QVERIFY2(Reaches(ReadMotionLines(secondJob), expected), secondJob.constData());
    }

    void proStatusLines_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<QList<float>>("machine"); // X, Y, Z present; empty: unchanged
        QTest::addColumn<bool>("zValid");
        QTest::addColumn<float>("ltmp");
        QTest::addColumn<QByteArray>("network");
        QTest::newRow("paused with a position")
            << QByteArray("<MSTA:PAUSED|MPOS:1,2,3>") << QByteArray("PAUSED") << QList<float>{1, 2, 3} << true
            << 20.0f << QByteArray();
        QTest::newRow("lower-case position key") << QByteArray("<mpos:4,5,6|ltmp:30>") << QByteArray()
                                                 << QList<float>{4, 5, 6} << true << 20.0f << QByteArray();
        QTest::newRow("two values") << QByteArray("<MPOS:7,8|LTMP:31.5>") << QByteArray()
                                    << QList<float>{7, 8} << false << 31.5f << QByteArray();
        QTest::newRow("one value ends the line") << QByteArray("<MPOS:9|LTMP:40>") << QByteArray()
                                                 << QList<float>{} << false << 20.0f << QByteArray();
        QTest::newRow("temperature not a number")
            << QByteArray("<LTMP:hot>") << QByteArray() << QList<float>{} << false << 20.0f << QByteArray();
        QTest::newRow("network scan") << QByteArray("<NETSCAN:home,office>") << QByteArray() << QList<float>{}
                                      << false << 20.0f << QByteArray("NETSCAN:home,office");
    }
    void proStatusLines()
    {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, state);
        QFETCH(QList<float>, machine);
        QFETCH(bool, zValid);
        QFETCH(float, ltmp);
        QFETCH(QByteArray, network);
        ToolState& tools = GetAppGlobals().toolModel.GetState();
        tools.SetSpaceOffset(AxisPosition(-1, -1, -1, -1), ToolSpace_Machine, nullptr);
        Protocol_Corvane3 pro;
        Protocol_GCode_Thread_Corvane3 thread(&pro);
        thread.ParseStatusReport(line);
        QCOMPARE(thread.MachineState(), state);
        QCOMPARE(thread.NetworkReply(), network);
        QCOMPARE(thread.laserTemperature.load(), ltmp);
        const AxisPosition p = tools.GetSpaceOffset(ToolSpace_Machine);
        if (machine.isEmpty())
            QCOMPARE(p.X().value, -1.0f);
        else
        {
            QCOMPARE(p.X().value, machine[0]);
            QCOMPARE(p.Y().value, machine[1]);
            // A missing Z is merged as absent: the old value stays.
            QCOMPARE(p.Z().value, zValid ? machine[2] : -1.0f);
        }
    }

    void controllerFileNames_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << QByteArray("job 1") << true;
        QTest::newRow("line feed") << QByteArray("a\nM2") << false;
        QTest::newRow("end byte") << QByteArray("a\x1A"
                                                "b")
                                  << false;
        QTest::newRow("delete byte") << QByteArray("a\x7F") << false;
        QTest::newRow("parent folder") << QByteArray("../system/config") << false;
        QTest::newRow("dots inside") << QByteArray("a..b") << false;
        QTest::newRow("slash") << QByteArray("a/b") << false;
        QTest::newRow("backslash") << QByteArray("a\\b") << false;
        QTest::newRow("leading dash") << QByteArray("-rf") << false;
        QTest::newRow("33 bytes") << QByteArray(33, 'x') << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void controllerFileNames()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, safe);
        QCOMPARE(SafeControllerFileName(name), safe);
    }

    void namesCutOnCharacters()
    {
        QCOMPARE(CutControllerFileName(QString(40, QLatin1Char('a'))), QByteArray(32, 'a'));
        // 31 ASCII bytes and a two-byte character: the character goes whole.
        const QString mixed = QString(31, QLatin1Char('b')) + QChar(0x00E9) + QStringLiteral("zz");
        QCOMPARE(CutControllerFileName(mixed), QByteArray(31, 'b'));
    }

    void proFilesOverSerial()
    {
        ControllerRig<Protocol_Corvane3> rig;
        rig.usbProduct = 33241;
        rig.usbVendor = 8137;
        ScriptedPrompter prompter;
        int uploads = 0;
        QVERIFY(rig.Start(ProMachine("a.gcode\r\nnotes.txt\r\n\r\nb.gcode\r\n", &uploads)));
        rig.driver->prompter = &prompter;
        QVERIFY(Answered(rig));

        QList<ControllerFile> files;
        QVERIFY(rig.driver->ListFiles(files, true));
        QCOMPARE(files, (QList<ControllerFile>{{"a", {}}, {"b", {}}}));
        QVERIFY(rig.machine->Lines().contains("ls /jobs"));

        // Index past the end: nothing is sent.
        const qsizetype before = rig.machine->Lines().size();
        QVERIFY(!rig.driver->RunFileAt(2));
        QVERIFY(rig.driver->RunFileAt(1));
        QVERIFY(rig.machine->WaitForLine("M23 /jobs/b.gcode", 3000));
        QVERIFY(rig.machine->Lines().size() > before);

        // The calibration offset is read once, then kept.
        float offset = 0;
        // While the run command waits for its answer the machine is busy:
        // no reading then.
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy(); }, 3000));
        QVERIFY(rig.driver->GetCalibrationZOffset(offset));
        QCOMPARE(offset, 1.25f);
        QCOMPARE(rig.device.settings.value("CalibrationZOffset").toDouble(), 1.25);
        const qsizetype cats = rig.machine->Lines().count("cat /system/focusdata.txt");
        QVERIFY(rig.driver->GetCalibrationZOffset(offset));
        QCOMPARE(offset, 1.25f);
        QCOMPARE(rig.machine->Lines().count("cat /system/focusdata.txt"), cats);

        // A paused job as the status line reports it.
        QVERIFY(!rig.driver->IsPaused());
        rig.driver->Thread()->ParseStatusReport("<MSTA:PAUSED|MPOS:1,2,3>");
        QVERIFY(rig.driver->IsPaused());

        // An untitled project proposes "job1"; the run command follows with
        // the driver's two line feeds.
        Project project;
        project.filePath = QStringLiteral("<Untitled>");
        SetCurrentProject(&project);
        QVERIFY(PollFor([&] { return !rig.driver->IsBusy() && rig.driver->request.complete; }, 3000));
        QCOMPARE(rig.driver->UploadFile("G0 X1\n", false, true), qint32(Protocol::Send_Started));
        QCOMPARE(prompter.asked.size(), 1);
        QCOMPARE(prompter.asked.first().title, QStringLiteral("Enter a name for the target file"));
        QCOMPARE(prompter.asked.first().buttons.value(0), QStringLiteral("job1"));
        QCOMPARE(prompter.asked.first().buttons.value(1), QStringLiteral("32"));
        // Overwriting is offered, the look-up of the machine's files is not.
        QCOMPARE(prompter.asked.first().buttons.value(2), QStringLiteral("overwrite"));
        QCOMPARE(prompter.asked.first().buttons.value(3), QString());
        QVERIFY(rig.machine->WaitForReceived(1, 100));
        QVERIFY(PollFor([&] { return rig.machine->Received().contains("M23 /jobs/job1.gcode\n\n"); }, 3000));
        QVERIFY(rig.machine->Received().contains("upload /jobs/job1.gcode\nG0 X1\n\x1A\n"));
        QCOMPARE(uploads, 1);
        QCOMPARE(project.jobFileName, QByteArray("job1"));

        // A name that would add a line is refused before anything is sent.
        prompter.names = {QStringLiteral("evil\nM2")};
        const QByteArray sent = rig.machine->Received();
        QCOMPARE(rig.driver->UploadFile("G0 X1\n", false, false), qint32(Protocol::Send_Failed));
        QVERIFY(rig.messages.WaitFor(QStringLiteral("KW: Upload failed"), 1000));
        QCOMPARE(uploads, 1);
        QVERIFY(!rig.machine->Received().mid(sent.size()).contains("upload"));
        QVERIFY(!rig.driver->RunFileNamed("../system/on_boot"));
        QVERIFY(!rig.driver->DeleteFileNamed("a\nM2"));

        // Cancelling sends nothing and answers 1.
        prompter.names = {QString()};
        QCOMPARE(rig.driver->UploadFile("G0 X1\n", false, false), qint32(Protocol::Send_Declined));
        QVERIFY(!rig.driver->Thread()->pollingSuspended);

        // An empty firmware image is refused.
        QVERIFY(!rig.driver->TransferFirmware(QByteArray(), "fw"));
        QVERIFY(!rig.machine->Received().contains("upbin"));
        SetCurrentProject(nullptr);
    }

    void listingThatTimesOutFails()
    {
        ControllerRig<Protocol_Corvane3> rig;
        rig.usbProduct = 33241;
        rig.usbVendor = 8137;
        QVERIFY(rig.Start(ProMachine(QByteArray())));
        QVERIFY(Answered(rig));
        QList<ControllerFile> files;
        QVERIFY(!rig.driver->ListFiles(files, false));
        // "Delete all" must not report success having deleted nothing.
        QVERIFY(!rig.driver->DeleteAllFiles());
        QVERIFY(!rig.machine->Received().contains("rm /jobs"));
    }
};

QTEST_MAIN(TestCorvane)
#include "tst_corvane.moc"
