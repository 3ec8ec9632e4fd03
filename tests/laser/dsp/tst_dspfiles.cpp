/*
 * Checks how the Ruida, Topwisdom and Trocen protocols list, run, delete and upload files stored
 * on a controller. Each test builds a rig that joins a protocol object to a fake controller, fills
 * the fake's file list, calls the protocol, and then compares the returned list and the exact
 * command bytes the fake received. The Ruida upload tests also script the user's answers through
 * the rig's prompter and take the offered name from the current project, which is global state
 * that a guard object sets and clears. Recorded frames pile up across calls, so a test clears them
 * before it compares a new step.
 */
#include "CoreGui/document/Project.h"
#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/dsp/Protocol_Trocen.h"

#include "support/DspFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/FakeXorControllers.h"
#include "support/FeedbackFakes.h"
#include "support/RuidaRig.h"
#include "support/XorRigs.h"

#include <QTest>

namespace
{
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// The Ruida and Topwisdom listings return names with their end byte counted in the size. The zero
// is added as a sized array because appending a "\0" literal would add nothing.
QByteArray Zero(const char* text)
{
    return QByteArray(text) + QByteArray(1, '\0');
}

// Adds files F1 to F<count> behind those already there, with run times of 1000 ms times the
// number. On a fresh rig, file Fn therefore sits at list index n - 1.
void FillRuida(RuidaRig& rig, int count)
{
    rig.controller.Edit(
        [count](RuidaResponder& r)
        {
            for (int i = 1; i <= count; ++i)
                r.files.append({"F" + QByteArray::number(i), 1000 * i});
        });
}

// A stream of ten-byte commands, as a job is made of.
QByteArray Job(int commands)
{
    QByteArray s;
    // The mask keeps the argument bytes below 0x80, so the 0x88 opcode is the one byte of each
    // command with its top bit set.
    for (int i = 0; i < commands; ++i)
        s += Hex("88") + QByteArray(9, char(i & 0x7F));
    return s;
}

// What the driver told the controller to do: the payloads besides memory
// access and the name requests (E8 01 n) of a file search.
QList<QByteArray> Commands(const RuidaRig& rig)
{
    QList<QByteArray> commands;
    // The prefix is built with an explicit length of 2, so the comparison covers exactly these two
    // bytes.
    for (const QByteArray& p : rig.Sent())
        if (!p.startsWith(QByteArray("\xE8\x01", 2)))
            commands.append(p);
    return commands;
}

// Makes a local project the current one for as long as the guard lives. Declare it before the
// upload call, because the offered name comes from this project and the chosen name is written
// back to it.
struct ProjectGuard
{
    explicit ProjectGuard(const QString& path, const QByteArray& jobName = QByteArray())
    {
        project.filePath = path;
        project.jobFileName = jobName;
        // Path and job name are filled in first, so the project is complete when it becomes
        // current.
        SetCurrentProject(&project);
    }
    // The destructor body runs before the members are destroyed, so the global pointer is dropped
    // while the project still exists.
    ~ProjectGuard() { SetCurrentProject(nullptr); }
    Project project;
};
} // namespace

class TestDspFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot ending in _data with the slot of the same name: the first fills a
    // table, and the second runs once per row. QFETCH finds a column by its name and type, so both
    // must match the addColumn calls.
    void runTimeText_data();
    void runTimeText();
    void ruidaListing();
    void ruidaCommands();
    void ruidaUploadNames_data();
    void ruidaUploadNames();
    void ruidaUploadOverwrites();
    void ruidaUploadRunsTheStoredFile();
    void ruidaUploadRefusesTooManyFiles_data();
    void ruidaUploadRefusesTooManyFiles();
    void topwisdomFiles();
    void trocenFiles();
};

void TestDspFiles::runTimeText_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QByteArray>("text");
    // 3723004 ms is 1 h (3600000), 2 min (120000), 3 s (3000) and 4 ms. Once there is an hour, the
    // minutes get two digits.
    QTest::newRow("over an hour") << qint64(3723004) << QByteArray("1:02:03.004");
    // Below an hour the hour field is dropped and the minutes stay unpadded.
    QTest::newRow("under a minute") << qint64(59999) << QByteArray("0:59.999");
    QTest::newRow("nothing") << qint64(0) << QByteArray("0:00.000");
    QTest::newRow("just an hour") << qint64(3600000) << QByteArray("1:00:00.000");
    // Hours don't wrap into days: 360061001 ms is 100 h, 1 min, 1 s and 1 ms.
    QTest::newRow("long") << qint64(100 * 3600000 + 61001) << QByteArray("100:01:01.001");
}

void TestDspFiles::runTimeText()
{
    QFETCH(qint64, ms);
    QFETCH(QByteArray, text);
    QCOMPARE(DspProtocol::FormatRunTime(ms), text);
}

void TestDspFiles::ruidaListing()
{
    RuidaRig rig;
    RecordingProgress progress;
    rig.ruida.progress = &progress;
    QList<ControllerFile> files;
    QVERIFY(rig.ruida.ListFiles(files, true));
    QVERIFY(files.isEmpty());
    // With no files stored, no name request may go out, while the progress window is still
    // labelled and closed.
    for (const auto& frame : rig.controller.Frames())
        QVERIFY(!frame.plain.startsWith(Hex("e801")));
    QCOMPARE(progress.labels.value(0), QStringLiteral("Getting file list..."));
    QVERIFY(progress.closes >= 1);

    rig.controller.Edit(
        [](RuidaResponder& r)
        {
            r.files.append({"CUP", 3723004});
            r.files.append({"LID", 59999});
        });
    QVERIFY(rig.ruida.ListFiles(files, true));
    QCOMPARE(files, (QList<ControllerFile>{{Zero("CUP"), "1:02:03.004"}, {Zero("LID"), "0:59.999"}}));
    // The list is emptied between calls, so the comparison shows what this call alone put there.
    // With the second argument false, the names come without run times.
    files.clear();
    QVERIFY(rig.ruida.ListFiles(files, false));
    QCOMPARE(files, (QList<ControllerFile>{{Zero("CUP"), {}}, {Zero("LID"), {}}}));

    // A run time that never comes ends the listing with what came before.
    rig.controller.Edit([](RuidaResponder& r) { r.unanswered.append(0x0712); });
    files.clear();
    // The call reports failure yet leaves one of the two files in the list, so a caller can't take
    // false to mean an empty list.
    QVERIFY(!rig.ruida.ListFiles(files, true));
    QCOMPARE(files.size(), 1);
}

void TestDspFiles::ruidaCommands()
{
    RuidaRig rig;
    FillRuida(rig, 5);
    QVERIFY(rig.ruida.SupportsFileStorage());
    QVERIFY(rig.ruida.FilesByIndex());
    // The index counts from 0, but the number on the wire counts from 1: index 3 goes out as file
    // 4, given twice as the first and last of a range. F4 disappears and F5 moves up to index 3.
    QVERIFY(rig.ruida.DeleteFileAt(3));
    QCOMPARE(Commands(rig), QList<QByteArray>{Hex("e80000040004")});
    QCOMPARE(rig.controller.Files().size(), 4);
    QCOMPARE(rig.controller.Files()[3].name, QByteArray("F5"));

    rig.controller.ClearFrames();
    // File numbers are split into 7-bit bytes: index 199 is file 200 = 1 * 128 + 72, sent as 01
    // 48. The fake holds four files here, and the command is sent all the same.
    QVERIFY(rig.ruida.RunFileAt(199));
    QVERIFY(rig.ruida.CalcFileTime(0));
    QCOMPARE(Commands(rig), (QList<QByteArray>{Hex("e8030148"), Hex("e8040001")}));

    // By name: the file is looked up first.
    rig.controller.ClearFrames();
    QVERIFY(rig.ruida.RunFileNamed("F3"));
    QCOMPARE(Commands(rig).last(), Hex("e8030003"));
    QVERIFY(!rig.ruida.RunFileNamed("NONE"));
    QVERIFY(!rig.ruida.DeleteFileNamed("NONE"));
    // F5 has been fourth since the delete above, hence number 4. A name must be looked up in the
    // present list, because numbers shift when a file goes.
    QVERIFY(rig.ruida.CalcFileTimeByName("F5"));
    QCOMPARE(Commands(rig).last(), Hex("e8040004"));

    // A running controller takes no file commands.
    rig.controller.ClearFrames();
    // A nonzero value at 0x0400 makes the controller count as running. The three calls must return
    // false and also send no command.
    rig.controller.SetMemory(0x0400, 1);
    QVERIFY(!rig.ruida.RunFileAt(0));
    QVERIFY(!rig.ruida.DeleteFileAt(0));
    QVERIFY(!rig.ruida.DeleteAllFiles());
    QVERIFY(Commands(rig).isEmpty());
    rig.controller.SetMemory(0x0400, 0);
    QVERIFY(rig.ruida.DeleteAllFiles());
    // Deleting everything uses the same command as a single delete, with 0 for both ends of the
    // range. The list holds one entry, which also shows that the refused calls left nothing
    // behind.
    QCOMPARE(Commands(rig), QList<QByteArray>{Hex("e80000000000")});
    QVERIFY(rig.controller.Files().isEmpty());
}

void TestDspFiles::ruidaUploadNames_data()
{
    QTest::addColumn<qint32>("model");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("jobName");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<int>("limit");
    // Without a job name, the offer is the project's file name without its extension, upper-cased
    // and cut to the model's limit: birthday-card becomes BIRTHDAY at 8 characters.
    QTest::newRow("project name cut to 8")
        << qint32(RuidaModel_RDC644XG) << "/tmp/birthday-card.kwrk" << QByteArray() << "BIRTHDAY" << 8;
    QTest::newRow("16 on the RDC8445S") << qint32(RuidaModel_RDC8445S) << "/tmp/birthday-card-front.kwrk"
                                        << QByteArray() << "BIRTHDAY-CARD-FR" << 16;
    // The job name <UNTITLED> counts as no name, and a fixed default is offered instead of X from
    // the path.
    QTest::newRow("placeholder") << qint32(RuidaModel_RDC644XG) << "/tmp/x.kwrk" << QByteArray("<UNTITLED>")
                                 << "KERFWRKS" << 8;
    // A real job name wins over the path, so SIGN2 is offered and not X.
    QTest::newRow("the last job's name")
        << qint32(RuidaModel_RDC644XG) << "/tmp/x.kwrk" << QByteArray("SIGN2") << "SIGN2" << 8;
}

void TestDspFiles::ruidaUploadNames()
{
    QFETCH(qint32, model);
    QFETCH(QString, path);
    QFETCH(QByteArray, jobName);
    QFETCH(QString, offered);
    QFETCH(int, limit);
    ProjectGuard project(path, jobName);
    RuidaRig rig(model);
    FillRuida(rig, 2);
    // The typed answer is in lower case on purpose: both the project and the name packet must get
    // it as TAG. F1 and F2 are on the controller, so TAG is new.
    rig.prompter.names = {QStringLiteral("tag")};
    QCOMPARE(rig.ruida.UploadFile(Job(300), false, false), qint32(Protocol::Send_Started));
    QCOMPARE(rig.prompter.asked.size(), 1);
    const auto& question = rig.prompter.asked.first();
    QCOMPARE(question.title, QStringLiteral("Enter a name for the target file"));
    QCOMPARE(question.text, QStringLiteral("Filename: "));
    // The recorded list holds the offered name, the length limit, the state of the overwrite box
    // and a mark for the files.
    QCOMPARE(question.buttons, (QStringList{offered, QString::number(limit), QStringLiteral("overwrite"),
                                            QStringLiteral("files")}));
    QCOMPARE(project.project.jobFileName, QByteArray("TAG"));
    // A new name: no delete, the name packet, then the data in slices of
    // 1022 bytes (1024 with the checksum).
    const QList<QByteArray> sent = Commands(rig);
    QCOMPARE(sent.first(), Hex("e802e701") + Zero("TAG"));
    QByteArray data;
    for (const QByteArray& p : sent.mid(1))
        data += p;
    QCOMPARE(data, Job(300));
    // One name packet and three data packets: 3000 bytes split into 1022, 1022 and 956.
    QCOMPARE(sent.size(), 4);
    QCOMPARE(sent[1].size(), 1022);
    QCOMPARE(sent[3].size(), 3000 - 2 * 1022);
}

void TestDspFiles::ruidaUploadOverwrites()
{
    // The path makes F2 the offered name, which is already stored as file 2. No name is scripted,
    // so the offer is what gets used.
    ProjectGuard project(QStringLiteral("/tmp/f2.kwrk"));
    RuidaRig rig;
    FillRuida(rig, 3);
    RecordingCallback messages;
    rig.ruida.messageCallback = &messages;
    // The box unticked: the user is asked, and No stores nothing.
    rig.device.SetSettingBool(QLatin1StringView("overwriteFileByDefault"), false);
    rig.prompter.answers = {false};
    QCOMPARE(rig.ruida.UploadFile(Job(10), false, false), qint32(Protocol::Send_Declined));
    // The third entry is empty when the box starts unticked.
    QCOMPARE(rig.prompter.asked.first().buttons.value(2), QString());
    QCOMPARE(rig.prompter.asked.last().title, QStringLiteral("Overwrite?"));
    QCOMPARE(rig.prompter.asked.last().text, QStringLiteral("File exists already - overwrite it?"));
    QVERIFY(Commands(rig).isEmpty());
    QVERIFY(messages.Texts().contains(QStringLiteral("File upload failed")));

    // Ticked in the prompt: the default turns on, the old file goes first.
    rig.prompter.asked.clear();
    rig.prompter.overwriteAnswers = {true};
    QCOMPARE(rig.ruida.UploadFile(Job(10), false, false), qint32(Protocol::Send_Started));
    // One prompt is recorded, the name prompt: ticking the box there replaces the separate
    // overwrite question.
    QCOMPARE(rig.prompter.asked.size(), 1);
    bool overwrite = false;
    QVERIFY(rig.device.GetSettingBool(QLatin1StringView("overwriteFileByDefault"), overwrite));
    QVERIFY(overwrite);
    const QList<QByteArray> sent = Commands(rig);
    // The order matters: file 2 is deleted, then the name is sent, then the data. The later
    // packets aren't compared here.
    QCOMPARE(sent.mid(0, 3), (QList<QByteArray>{Hex("e80000020002"), Hex("e802e701") + Zero("F2"), Job(10)}));

    // Cancelled: declined.
    rig.controller.ClearFrames();
    // A null name stands for a cancelled prompt. It ends the upload before the delete, so the old
    // file stays.
    rig.prompter.names = {QString()};
    QCOMPARE(rig.ruida.UploadFile(Job(10), false, false), qint32(Protocol::Send_Declined));
    QVERIFY(Commands(rig).isEmpty());
}

void TestDspFiles::ruidaUploadRunsTheStoredFile()
{
    ProjectGuard project(QStringLiteral("/tmp/badge.kwrk"));
    RuidaRig rig;
    FillRuida(rig, 2);
    // The last argument asks for the file to run once it is stored. BADGE lands behind F1 and F2,
    // so its index 2 becomes number 3.
    QCOMPARE(rig.ruida.UploadFile(Job(10), false, true), qint32(Protocol::Send_Started));
    QCOMPARE(rig.controller.Files().size(), 3);
    QCOMPARE(rig.controller.Files().last().name, QByteArray("BADGE"));
    // Found again by its name and started: file number 3.
    QCOMPARE(Commands(rig).last(), Hex("e8030003"));
}

void TestDspFiles::ruidaUploadRefusesTooManyFiles_data()
{
    QTest::addColumn<qint32>("model");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("text");
    // The allowed count depends on the model, and the count appears in the message.
    QTest::newRow("99 files")
        << qint32(RuidaModel_RDC644XG) << 99
        << "Your controller has 99 files stored, and will reject new files unless some are "
           "deleted.";
    QTest::newRow("1000 files on the RDC8445S")
        << qint32(RuidaModel_RDC8445S) << 1000
        << "Your controller has 1000 files stored, and will reject new files unless some are deleted.";
}

void TestDspFiles::ruidaUploadRefusesTooManyFiles()
{
    QFETCH(qint32, model);
    QFETCH(int, files);
    QFETCH(QString, text);
    ProjectGuard project(QStringLiteral("/tmp/new.kwrk"));
    RuidaRig rig(model);
    FillRuida(rig, files);
    QCOMPARE(rig.ruida.UploadFile(Job(10), false, false), qint32(Protocol::Send_Declined));
    // The refusal is the last prompt recorded, and no delete or name packet may have gone out by
    // then.
    QCOMPARE(rig.prompter.asked.last().kind, QStringLiteral("critical"));
    QCOMPARE(rig.prompter.asked.last().title, QStringLiteral("Too many files"));
    QCOMPARE(rig.prompter.asked.last().text, text);
    QVERIFY(Commands(rig).isEmpty());

    // An existing name is overwritten whatever the count.
    rig.prompter.names = {QStringLiteral("F7")};
    QCOMPARE(rig.ruida.UploadFile(Job(10), false, false), qint32(Protocol::Send_Started));
    QCOMPARE(Commands(rig).first(), Hex("e80000070007"));
}

void TestDspFiles::topwisdomFiles()
{
    TopwisdomRig rig;
    FakeTopwisdom& machine = rig.machine;
    Protocol_Topwisdom& topwisdom = rig.topwisdom;
    QList<ControllerFile> files;
    QVERIFY(topwisdom.ListFiles(files, false));
    QVERIFY(files.isEmpty());

    machine.files = {{"JOB1OUT", 3723004}, {"PLATE", 59999}, {"C", 0}, {"D", 0}, {"E", 0}};
    QVERIFY(topwisdom.ListFiles(files, false));
    QCOMPARE(files.size(), 5);
    // The fake holds the name without a dot, and the listing puts one before OUT, while PLATE
    // stays as it is. Run times come back even though the second argument is false, unlike in the
    // Ruida listing.
    QCOMPARE(files[0], (ControllerFile{Zero("JOB1.OUT"), "1:02:03.004"}));
    QCOMPARE(files[1], (ControllerFile{Zero("PLATE"), "0:59.999"}));

    machine.payloads.clear();
    QVERIFY(topwisdom.DeleteFileAt(3));
    // Topwisdom numbers count from 0 on the wire: index 3 goes out as 3, not 4 as with Ruida.
    QCOMPARE(machine.payloads, QList<QByteArray>{Hex("e10000030003")});
    QCOMPARE(machine.files.size(), 4);
    machine.payloads.clear();
    QVERIFY(topwisdom.RunFileNamed("C"));
    // The last payload is compared because the name lookup talks to the machine first. C is at
    // index 2.
    QCOMPARE(machine.payloads.last(), Hex("e1030002"));
    QVERIFY(!topwisdom.RunFileNamed("Z"));
    QVERIFY(!topwisdom.DeleteFileNamed("Z"));
    QVERIFY(topwisdom.DeleteFileNamed("PLATE"));
    // PLATE stands before the deleted file, so its index is still 1.
    QCOMPARE(machine.payloads.last(), Hex("e10000010001"));
    QVERIFY(topwisdom.DeleteAllFiles());
    QVERIFY(machine.files.isEmpty());
}

void TestDspFiles::trocenFiles()
{
    QList<ControllerFile> files;
    // A protocol without a connection must report failure.
    Protocol_Trocen unbound;
    QVERIFY(!unbound.ListFiles(files, false));
    TrocenRig rig;
    FakeTrocen& machine = rig.machine;
    Protocol_Trocen& trocen = rig.trocen;
    for (int i = 1; i <= 95; ++i)
        machine.files.append("T" + QByteArray::number(i));
    // The missing number counts from 1, so the gap shows up at index 41.
    machine.missing = {42};
    // Run times are asked for, but the entries come back without them, and the names carry no end
    // byte.
    QVERIFY(trocen.ListFiles(files, true));
    QCOMPARE(files.size(), 95);
    QCOMPARE(files[0], (ControllerFile{"T1", {}}));
    QCOMPARE(files[40].name, QByteArray("T41"));
    // A file the controller left out has no name; the next keeps its own.
    QCOMPARE(files[41].name, QByteArray());
    QCOMPARE(files[42].name, QByteArray("T43"));
    QCOMPARE(files[94].name, QByteArray("T95"));
    QList<int> batches;
    for (const QByteArray& p : machine.Payloads())
        if (p.startsWith(Hex("e701")))
            batches.append(int(p.size() / 4));
    QCOMPARE(batches, (QList<int>{40, 40, 15}));

    machine.frames.clear();
    QVERIFY(trocen.RunFileAt(0));
    QVERIFY(trocen.DeleteFileAt(3));
    QVERIFY(trocen.DeleteAllFiles());
    // Like Ruida, Trocen counts files from 1 on the wire: index 0 is sent as 1 and index 3 as 4,
    // and 0 to 0 deletes everything.
    QCOMPARE(machine.Payloads(),
             (QList<QByteArray>{Hex("e7030001"), Hex("e70000040004"), Hex("e70000000000")}));
    machine.frames.clear();
    // By-name calls fail at once: not a single frame is sent, not even to look up the name.
    QVERIFY(!trocen.RunFileNamed("T1"));
    QVERIFY(!trocen.DeleteFileNamed("T1"));
    QVERIFY(machine.frames.isEmpty());
}

// Runs the tests without a GUI. The moc include below is needed because the Q_OBJECT class is
// declared in this .cpp and not in a header.
QTEST_GUILESS_MAIN(TestDspFiles)
#include "tst_dspfiles.moc"
