// Controller settings of the G-code drivers: the GRBL and Marlin description
// tables, and reading and writing the values through the real G-code thread
// and serial transport to a fake controller on a pty pair.

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/gcode/GrblSettings.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"
#include "CoreGui/laser/gcode/Protocol_Marlin.h"

#include "support/ControllerRig.h"

#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using NumberMap = QMap<int, double>;

namespace
{
// The GRBL table's ids as the firmware documents its settings: the fixed
// rows, then per axis the three bit switches and five numbers.
QList<qint32> ExpectedGrblIds()
{
    // An id above 16 bits packs a setting number and a bit: (10 << 16) + 1 is bit 1 of $10. Ids
    // are not unique, since 0 occurs three times, one of them the heading in row 0. The tests
    // therefore address rows by position.
    QList<qint32> ids{0,  (10 << 16) + 0, (10 << 16) + 1, 11, 12, 13, 0,  20, 21, 22, 24, 25, 26, 27,
                      30, 31,            32,             33, 34, 35, 36, -2, 0,  1,  4,  5,  6};
    // Addition binds tighter than <<, so each term is one id. Eight ids for each of four axes
    // follow the 27 fixed ones, 59 in all.
    for (qint32 axis = 0; axis < 4; ++axis)
        ids << (2 << 16) + axis << (3 << 16) + axis << (23 << 16) + axis << 100 + axis << 110 + axis
            << 120 + axis << 130 + axis << 140 + axis;
    return ids;
}

// Lines the controller ran from index `from` on.
QList<QByteArray> LinesFrom(const FakeController& machine, qsizetype from)
{
    // Callers take LineCount just before the action they test and pass it here, which leaves out
    // the traffic of connecting.
    return machine.Lines().mid(from);
}

// A Marlin driver connected to the fake controller, which answers "M503 S0"
// with the given report.
struct MarlinRig
{
    ControllerRig<Protocol_Marlin> rig;

    bool Start(const QByteArray& report)
    {
        FakeController::Options options;
        options.greeting = "start";
        // The callback is still needed for reads long after Start has returned, so it holds the
        // report by value.
        options.reply = [report](const QByteArray& line) -> std::optional<QByteArray>
        {
            // The closing ok marks the end of the report. Returning nullopt instead leaves a line
            // to the controller's ordinary answer.
            if (line == "M503 S0")
                return report + "ok\r\n";
            return std::nullopt;
        };
        return rig.Start(options) && Ready();
    }

    // Connecting sends requests of its own. A test that reads or counts lines before they are
    // finished would mix them with its own traffic, so this waits up to ten seconds for the
    // thread, its state and the driver to settle.
    bool Ready()
    {
        return PollFor(
            [this]
            {
                // The thread is fetched anew on each poll and may still be null at first.
                auto* t = rig.driver->Thread();
                return t && t->answered && !t->busy && t->state == Protocol_GCode_Thread::State_Idle &&
                       rig.driver->request.complete && !rig.driver->IsBusy();
            },
            10000);
    }
};
} // namespace

// The temporary folder is a member so that it lasts as long as the test object and is shared by
// its slots.
class TestControllerSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private slots:
    // Qt Test calls this once before the other slots. From here on, files that the drivers write
    // to the settings folder land in the temporary one, where marlinRead looks for the saved
    // report.
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        SetSettingsFolder(m_settings.path());
    }

    void grblTable()
    {
        // The row already in the list must disappear, otherwise there would be 60 rows instead of
        // 59.
        MachineSettingList rows{MachineSetting(7, QStringLiteral("left over"), MachineSetting_Bool)};
        BuildGrblSettingsTable(rows);
        QCOMPARE(rows.size(), 59);
        QList<qint32> ids;
        for (const MachineSetting& row : rows)
            ids.append(row.id);
        QCOMPARE(ids, ExpectedGrblIds());

        QCOMPARE(rows[0].label, QStringLiteral("General config"));
        QCOMPARE(rows[0].kind, MachineSetting_Group);
        QCOMPARE(rows[1].label, QStringLiteral("Status: Position reporting ($10)"));
        QCOMPARE(rows[1].kind, MachineSetting_Choice);
        QCOMPARE(rows[1].options.size(), 2);
        QCOMPARE(rows[1].options[1].value, 1);
        QCOMPARE(rows[1].options[1].text, QStringLiteral("Machine Position"));
        QCOMPARE(rows[21].label, QStringLiteral("Outputs setup"));
        QCOMPARE(rows[30].label, QStringLiteral("X Steps per mm ($100)"));
        QCOMPARE(rows[30].kind, MachineSetting_Real);
        QCOMPARE(rows[30].maximum, 10000.0);
        QCOMPARE(rows[30].decimals, 3);
        // The rows of one axis are eight apart: X steps in row 30, Y steps in row 38. The bit
        // switches follow the same step, so row 35 is bit 1 of $2, although its label names just
        // $2.
        QCOMPARE(rows[38].label, QStringLiteral("Y Steps per mm ($101)"));
        QCOMPARE(rows[35].label, QStringLiteral("Y Step pin invert ($2)"));
        QCOMPARE(rows[58].label, QStringLiteral("A driver current (amps) ($143)"));
        QCOMPARE(rows[58].maximum, 5.0);
        QCOMPARE(rows[12].label, QStringLiteral("Homing debounce (ms) ($26)"));
        QCOMPARE(rows[12].kind, MachineSetting_Integer);
        QCOMPARE(rows[12].maximum, 1000.0);

        // Only $10's reporting choice, $13 and $32 start from a default.
        QMap<qint32, double> defaults;
        for (const MachineSetting& row : rows)
            if (row.defaultValue)
                defaults.insert(row.id, *row.defaultValue);
        // The map compares ids and values together, so an unexpected default fails as surely as a
        // missing one.
        QCOMPARE(defaults, (QMap<qint32, double>{{(10 << 16) + 0, 0.0}, {13, 0.0}, {32, 1.0}}));
    }

    void marlinTable()
    {
        MachineSettingList rows;
        BuildMarlinSettingsTable(rows);
        QCOMPARE(rows.size(), 25);
        QList<qint32> ids;
        for (const MachineSetting& row : rows)
            ids.append(row.id);
        // The X, Y and Z blocks start at 256, 272 and 288, sixteen apart. The home offsets 368 to
        // 370 stand at the end of each axis's block, out of numeric order. Reading and writing use
        // the same ids as keys.
        QCOMPARE(ids, (QList<qint32>{0,   1,   0,   256, 257, 258, 368, 272, 273, 274, 369, 288, 289,
                                     290, 370, 304, 305, 0,   336, 337, 338, 339, 340, 341, 342}));
        QCOMPARE(rows[1].kind, MachineSetting_Text);
        QCOMPARE(rows[1].label, QStringLiteral("Marlin Unit Type"));
        QCOMPARE(rows[3].label, QStringLiteral("X Steps per <unit>"));
        QCOMPARE(rows[10].label, QStringLiteral("Y Home Offset"));
        // The micro sign is spelled as its two UTF-8 bytes and has to be decoded. In a
        // QStringLiteral each escape would become a character of its own.
        QCOMPARE(rows[18].label, QString::fromUtf8("Minimum segment time (\xC2\xB5s)"));
        QCOMPARE(rows[18].maximum, 1000000.0);
        QCOMPARE(rows[24].label, QStringLiteral("Z jerk"));
    }

    void customFlavorPicksRoutines_data()
    {
        QTest::addColumn<QString>("flavor");
        QTest::addColumn<int>("rows");
        QTest::newRow("grbl") << "grbl" << 59;
        QTest::newRow("grbl_m3") << "grbl_m3" << 59;
        QTest::newRow("grblhal") << "grblhal" << 59;
        QTest::newRow("marlin") << "marlin" << 25;
        // For a flavor without a table the list must end up empty, so even the row left over from
        // before has to go.
        QTest::newRow("smoothie") << "smoothie" << 0;
        QTest::newRow("gerbil_stm") << "gerbil_stm" << 0;
    }

    void customFlavorPicksRoutines()
    {
        QFETCH(QString, flavor);
        QFETCH(int, rows);
        DeviceRecord device;
        device.settings.insert("GCodeFlavor", flavor);
        Protocol_GCode_Custom custom;
        // The order matters: LoadSettings takes the flavor from the device record, and the flavor
        // decides which table is built.
        custom.SetDevice(&device);
        custom.LoadSettings();
        MachineSettingList table{MachineSetting(7, QStringLiteral("left over"), MachineSetting_Bool)};
        custom.GetMachineSettingsTable(table);
        QCOMPARE(table.size(), qsizetype(rows));
        // An entry put in beforehand shows that a failed read leaves the caller's values alone.
        MachineSettingValues values{{5, 1}};
        // Unconnected: nothing can be read, and with no routines nothing is.
        QVERIFY(!custom.ReadMachineSettings(values));
        QCOMPARE(values, (MachineSettingValues{{5, 1}}));
    }

    void grblReadSplitsBitMasks()
    {
        ControllerRig<Protocol_GRBL> rig;
        FakeController::Options options;
        // 5 is binary 101, so bits 0 and 2 of $2 are set, which means X and Z are on while Y and
        // the fourth axis are off. 3 sets both bits that the table has for $10.
        options.settings = {{2, "5"}, {10, "3"}, {11, "0.010"}, {13, "0"}, {22, "1"}, {26, "250"}, {999, "7"}};
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());

        MachineSettingValues values{{12345, true}};
        QVERIFY(rig.driver->ReadMachineSettings(values));
        QVERIFY(!values.contains(12345)); // cleared first
        QVERIFY(!values.contains(999));   // not a setting the editor knows
        // The whole number stays under the plain id beside the separate bits.
        QCOMPARE(values.value(10), QVariant(3));
        QCOMPARE(values.value((10 << 16) + 0), QVariant(true));
        QCOMPARE(values.value((10 << 16) + 1), QVariant(true));
        // The table has two bits for $10, so no entry for a third may be made up.
        QVERIFY(!values.contains((10 << 16) + 2));
        QCOMPARE(values.value(2), QVariant(5));
        QCOMPARE(values.value((2 << 16) + 0), QVariant(true));
        QCOMPARE(values.value((2 << 16) + 1), QVariant(false));
        QCOMPARE(values.value((2 << 16) + 2), QVariant(true));
        QCOMPARE(values.value((2 << 16) + 3), QVariant(false));
        // The type follows the kind of the setting and not the text: "1" becomes a bool for $22,
        // "250" an integer for $26 and "0.010" a double for $11.
        QCOMPARE(values.value(22), QVariant(true));
        QCOMPARE(values.value(13), QVariant(false));
        QCOMPARE(values.value(26), QVariant(250));
        QCOMPARE(values.value(11).typeId(), QMetaType::Double);
        QVERIFY(qAbs(values.value(11).toDouble() - 0.01) < 1e-6);
    }

    void grblWriteOrderAndFormats()
    {
        ControllerRig<Protocol_GRBL> rig;
        FakeController::Options options;
        options.settings = {{2, "0"}, {3, "6"}, {11, "0.010"}, {22, "1"}, {110, "5000.000"}};
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());
        MachineSettingValues values;
        // Reading first fills in the whole masks and the settings that are not edited, and the
        // write below sends those too.
        QVERIFY(rig.driver->ReadMachineSettings(values));

        // "Y Step pin invert ($2)" switched on, "$3" bit 1 off, $11 typed in.
        values.insert((2 << 16) + 1, true);
        // Bit 1 is worth 2. Switching it on turns $2 from 0 into 2, and switching it off turns $3
        // from 6 into 4. The edited bits win over the whole numbers read before.
        values.insert((3 << 16) + 1, false);
        values.insert(11, 0.1);
        const qsizetype before = rig.machine->LineCount();
        QVERIFY(rig.driver->WriteMachineSettings(values));
        const QList<QByteArray> sent = LinesFrom(*rig.machine, before);
        // $22 goes out first and the rest in rising order. GRBL refuses soft limits ($20) while
        // homing ($22) is off, so homing has to be set before them. Masks and switches are sent as
        // integers, real numbers with six decimals.
        QCOMPARE(sent, (QList<QByteArray>{"$22=1", "$2=2", "$3=4", "$11=0.100000", "$110=5000.000000"}));
    }

    void grblWriteStopsAtSilence()
    {
        ControllerRig<Protocol_GRBL> rig;
        FakeController::Options options;
        // The counter is shared, so copies of the callback count together, and atomic, since the
        // callback may run on a thread other than the test's.
        auto writes = std::make_shared<std::atomic<int>>(0);
        options.reply = [writes](const QByteArray& line) -> std::optional<QByteArray>
        {
            // The increment comes last in the condition, so other lines are not counted. The third
            // setting written gets no reply.
            if (line.startsWith('$') && line.contains('=') && ++*writes == 3)
                return QByteArray(); // no answer at all
            return std::nullopt;
        };
        QVERIFY(rig.Start(options));
        QVERIFY(rig.WaitUntilReady());
        const MachineSettingValues values{{0, 10}, {1, 25}, {4, false}, {5, true}, {6, false}, {22, true}};
        const qsizetype before = rig.machine->LineCount();
        QVERIFY(!rig.driver->WriteMachineSettings(values));
        // Whatever might still come would come within this time.
        QTest::qWait(1500);
        const QList<QByteArray> sent = LinesFrom(*rig.machine, before);
        QList<QByteArray> writesSent;
        for (const QByteArray& line : sent)
            if (line.startsWith('$'))
                writesSent.append(line);
        // $1 is the third write: it is sent but never answered. $4, $5 and $6 must not follow, and
        // the write reports failure.
        QCOMPARE(writesSent, (QList<QByteArray>{"$22=1", "$0=10", "$1=25"}));
    }

    void marlinRead_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<NumberMap>("numbers");
        // X, Y and Z go to 256, 272 and 288, while the extruder's E has no entry. A report without
        // G20 or G21 gives the unit "unknown".
        QTest::newRow("prefixed M92, E ignored")
            << QByteArray("echo: M92 X80 Y80 Z400 E93\r\n") << "unknown"
            << NumberMap{{256, 80}, {272, 80}, {288, 400}};
        QTest::newRow("G21 with a comment")
            << QByteArray("echo:; Units\r\necho: G21 ;x\r\n") << "mm" << NumberMap{};
        QTest::newRow("G20") << QByteArray("G20\r\n") << "inch" << NumberMap{};
        QTest::newRow("last unit line wins") << QByteArray("G21\r\nG20\r\n") << "inch" << NumberMap{};
        QTest::newRow("M204 R ignored") << QByteArray("M204 P1 R2 T3\r\n") << "unknown"
                                        << NumberMap{{304, 1}, {305, 3}};
        QTest::newRow("later line replaces")
            << QByteArray("M204 P1 T3\r\nM204 P5.5 T6\r\n") << "unknown" << NumberMap{{304, 5.5}, {305, 6}};
        // Words are matched to ids by letter, not by their place in the line. For M205 the letters
        // B, S, T, J, X, Y and Z map to 336 up to 342.
        QTest::newRow("every command")
            << QByteArray("echo: G21\r\necho: M201 X1000 Y900 Z100\r\necho: M203 X300 Y250 Z5\r\n"
                          "echo: M205 B20000 S0 T1 J0.02 X10 Y11 Z0.4\r\necho: M206 X-1 Y-2 Z0\r\n")
            << "mm"
            << NumberMap{{258, 1000}, {274, 900}, {290, 100}, {257, 300}, {273, 250}, {289, 5},
                                 {336, 20000}, {337, 0},  {338, 1},   {339, 0.02}, {340, 10}, {341, 11},
                                 {342, 0.4},  {368, -1}, {369, -2},  {370, 0}};
        // Just X1 counts. The second M92 stands behind a semicolon, "m92" and "x7" are lower case,
        // and M999 is not a command the reader knows.
        QTest::newRow("comment cut, letters case-sensitive")
            << QByteArray("M92 X1 ; M92 X9 Y9\r\nm92 y5\r\nM92 x7\r\nM999 X3\r\n") << "unknown"
            << NumberMap{{256, 1}};
    }

    void marlinRead()
    {
        QFETCH(QByteArray, report);
        QFETCH(QString, unit);
        QFETCH(NumberMap, numbers);
        MarlinRig marlin;
        QVERIFY(marlin.Start(report));

        // A key the report does not contain. The comparison of keys below fails if it survives, so
        // a successful read has to clear the map first.
        MachineSettingValues values{{777, 1}};
        QVERIFY(marlin.rig.driver->ReadMachineSettings(values));
        QCOMPARE(values.value(1).toString(), unit);
        NumberMap read;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        {
            // Key 1 holds the unit as text and is checked separately above.
            if (it.key() == 1)
                continue;
            QCOMPARE(it.value().typeId(), QMetaType::Float);
            read.insert(it.key(), it.value().toDouble());
        }
        QCOMPARE(read.keys(), numbers.keys());
        // Values are stored as float, so 0.02 comes back slightly off and needs a tolerance.
        for (auto it = numbers.constBegin(); it != numbers.constEnd(); ++it)
            QVERIFY2(qAbs(read.value(it.key()) - it.value()) < 1e-5, qPrintable(QString::number(it.key())));

        // The reply as the controller sent it, one line each.
        QFile copy(m_settings.filePath("Marlin_M503_name.gcode"));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QByteArray expected = report;
        // The saved copy has plain newlines and does not contain the final ok.
        expected.replace("\r\n", "\n");
        QCOMPARE(copy.readAll(), expected);
    }

    // A position poll still waiting for its answer when the read starts
    // must not end the capture or land in it.
    void marlinReadKeepsPollsOut()
    {
        const QByteArray report("echo: G21\r\necho: M92 X80 Y80 Z400\r\n");
        MarlinRig marlin;
        // Has to be set before Start, as the record is what the driver connects with.
        marlin.rig.device.positionTimerEnable = true;
        FakeController::Options options;
        options.greeting = "start";
        options.reply = [report](const QByteArray& line) -> std::optional<QByteArray>
        {
            if (line == "M503 S0")
                return report + "ok\r\n";
            if (line == "M114")
            {
                // The delay makes it likely that a read begins while a poll is still open. The
                // poll's ok then arrives first and must not be taken for the end of the M503
                // report.
                QThread::msleep(120); // a slow controller
                return QByteArray("X:1.00 Y:2.00 Z:0.00 E:0.00 Count X:80 Y:160 Z:0\r\nok\r\n");
            }
            return std::nullopt;
        };
        QVERIFY(marlin.rig.Start(options));
        QVERIFY(marlin.Ready());
        // Proves that polling is really running. Without it the reads below could pass with no
        // poll in their way.
        QVERIFY(marlin.rig.machine->WaitForLine("M114", 5000));
        // Reads at different points of the 500 ms poll cycle.
        for (int i = 0; i < 8; ++i)
        {
            // The pauses grow from 0 to 7 * 37 = 259 ms, which shifts each read against the poll
            // timer.
            QThread::msleep(quint64(37 * i));
            MachineSettingValues values;
            QVERIFY(marlin.rig.driver->ReadMachineSettings(values));
            QCOMPARE(values.value(1).toString(), QStringLiteral("mm"));
            QCOMPARE(values.value(256).toDouble(), 80.0);
            QFile copy(m_settings.filePath("Marlin_M503_name.gcode"));
            QVERIFY(copy.open(QIODevice::ReadOnly));
            // The saved text must match exactly, so a single line of a position report in the
            // capture is enough to fail.
            QCOMPARE(copy.readAll(), QByteArray("echo: G21\necho: M92 X80 Y80 Z400\n"));
        }
    }

    void marlinReadFailsWithoutAnswer()
    {
        MarlinRig marlin;
        FakeController::Options options;
        options.greeting = "start";
        options.reply = [](const QByteArray& line) -> std::optional<QByteArray>
        {
            // Silence for M503 alone: other lines are still answered, so the connection comes up
            // normally before the read fails.
            if (line == "M503 S0")
                return QByteArray();
            return std::nullopt;
        };
        QVERIFY(marlin.rig.Start(options));
        QVERIFY(marlin.Ready());
        MachineSettingValues values{{256, 80.0f}};
        QVERIFY(!marlin.rig.driver->ReadMachineSettings(values));
        // A failed read keeps the old values, whereas a successful one clears them first.
        QCOMPARE(values, (MachineSettingValues{{256, 80.0f}}));
        // A capture left open would go on collecting the replies to later commands.
        QVERIFY(!marlin.rig.driver->Thread()->IsCapturing());
    }

    void marlinWrite_data()
    {
        QTest::addColumn<MachineSettingValues>("values");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::newRow("junction deviation only")
            << MachineSettingValues{{339, 0.02}} << QList<QByteArray>{"M205 J0.02", "M500"};
        // M500, which stores the settings in the controller, closes the write even when there is
        // nothing to set.
        QTest::newRow("nothing") << MachineSettingValues{} << QList<QByteArray>{"M500"};
        // The unit is reported by the controller and has no command here, so key 1 is passed over
        // without an error.
        QTest::newRow("unit never written")
            << MachineSettingValues{{1, QStringLiteral("mm")}, {256, 80.0f}}
            << QList<QByteArray>{"M92 X80", "M500"};
        // Commands go out in rising number, and the words within one by letter and not by id: J
        // (339) comes before S (337) and T (338). Numbers lose needless decimals, so 20000.0
        // becomes B20000, and int, float and double values are all accepted.
        QTest::newRow("command and word order")
            << MachineSettingValues{{370, 0.5},  {305, 3.0},  {339, 0.013}, {336, 20000.0}, {342, 0.4},
                                    {258, 1000}, {257, 300},  {288, 400},   {256, 80.125},  {369, -2.0},
                                    {337, 0.1},  {304, 1500}, {338, 0}}
            << QList<QByteArray>{"M92 X80.125 Z400", "M201 X1000",      "M203 X300",
                                 "M204 P1500 T3",    "M205 B20000 J0.013 S0.1 T0 Z0.4", "M206 Y-2 Z0.5",
                                 "M500"};
    }

    void marlinWrite()
    {
        QFETCH(MachineSettingValues, values);
        QFETCH(QList<QByteArray>, sent);
        MarlinRig marlin;
        QVERIFY(marlin.Start(QByteArray()));
        const qsizetype before = marlin.rig.machine->LineCount();
        QVERIFY(marlin.rig.driver->WriteMachineSettings(values));
        // M500 is the last line of a write, so once the controller has run it the list below is
        // complete.
        QVERIFY(marlin.rig.machine->WaitForLine("M500", 5000));
        QList<QByteArray> lines;
        for (const QByteArray& line : LinesFrom(*marlin.rig.machine, before))
            if (!line.startsWith("M114")) // position polls
                lines.append(line);
        QCOMPARE(lines, sent);
    }

    void marlinWriteGoesOnAfterRefusal()
    {
        MarlinRig marlin;
        FakeController::Options options;
        options.greeting = "start";
        options.reply = [](const QByteArray& line) -> std::optional<QByteArray>
        {
            if (line.startsWith("M92"))
                return QByteArray("error: unknown\r\n");
            return std::nullopt;
        };
        QVERIFY(marlin.rig.Start(options));
        QVERIFY(marlin.Ready());
        const qsizetype before = marlin.rig.machine->LineCount();
        // An error reply does not stop a Marlin write: M204 and M500 still follow and the result
        // is true. This differs from the GRBL case above, where a missing answer ends the write.
        QVERIFY(marlin.rig.driver->WriteMachineSettings({{256, 80.0}, {304, 12.0}}));
        QVERIFY(marlin.rig.machine->WaitForLine("M500", 5000));
        QList<QByteArray> lines;
        for (const QByteArray& line : LinesFrom(*marlin.rig.machine, before))
            if (!line.startsWith("M114"))
                lines.append(line);
        QCOMPARE(lines, (QList<QByteArray>{"M92 X80", "M204 P12", "M500"}));
    }

    void gcodeWords_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words"); // "letter=text"
        // A word is one letter followed by the text up to the next space, so "echo:" is taken as
        // the letter e with the value "cho:".
        QTest::newRow("prefix adds its letter") << "echo: M92 X80" << QStringList{"M=92", "X=80", "e=cho:"};
        QTest::newRow("later letter replaces") << "M92 X1 X2" << QStringList{"M=92", "X=2"};
        QTest::newRow("doubled spaces") << "  M204   P1 " << QStringList{"M=204", "P=1"};
        // The pieces ";", "12" and ":x" do not begin with a letter and are dropped. The parser
        // itself does not stop at a semicolon, so M5 is still found.
        QTest::newRow("non-letters skipped") << "; 12 :x M5" << QStringList{"M=5"};
        QTest::newRow("empty") << "" << QStringList{};
    }

    void gcodeWords()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        // The Q entry must be gone afterwards, which shows that the parser clears the map, even
        // for an empty line.
        QMap<QChar, QVariant> parsed{{QLatin1Char('Q'), 1}};
        ParseGCodeWords(line, parsed);
        QStringList got;
        for (auto it = parsed.constBegin(); it != parsed.constEnd(); ++it)
            got.append(QString(it.key()) + QLatin1Char('=') + it.value().toString());
        // The map is ordered by letter and the rows are not, so both lists are sorted before
        // comparing.
        words.sort();
        got.sort();
        QCOMPARE(got, words);
    }
};

QTEST_MAIN(TestControllerSettings)
#include "tst_controllersettings.moc"
