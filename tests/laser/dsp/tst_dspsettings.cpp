/*
 * Checks how the Ruida, TopWisdom and Trocen drivers turn controller memory into settings and
 * back. A test fills a fake controller's memory by address, calls the driver, and compares the
 * converted values, or the exact bytes and writes that reached the fake. A setting's id is either
 * a plain address or an address packed with a selector for a part of that word. Reads put flag
 * words in the map beside their parts, because a write folds the parts into the word before
 * sending it.
 */
#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/MachineSetting.h"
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

#include <QSet>
#include <QTest>

#include <memory>

namespace
{
using Writes = QList<QPair<quint16, qint32>>;

// Packs a word's address and a selector into one id: Field(0x0030, 8) is 0x00300008. Plain
// addresses stay below 0x10000, so the two kinds do not collide. The selector is a bit mask in
// words such as 0x0010, but in the Ruida axis words 0x0020 and 0x0030 a selector n means bit n +
// 7, so 8 is bit 15.
qint32 Field(quint16 word, quint16 selector)
{
    return qint32((quint32(word) << 16) | selector);
}

// Labels can repeat, so occurrence picks among equal ones: 0 is the first match, 1 the second. It
// counts down on matching rows alone. The result points into rows and is good until that list is
// changed; nullptr means too few matches.
const MachineSetting* Row(const MachineSettingList& rows, const QString& label, int occurrence = 0)
{
    for (const MachineSetting& row : rows)
        if (row.label == label && occurrence-- == 0)
            return &row;
    return nullptr;
}

// Group rows are left out because they share the ids 0, -1 and -2. The set drops duplicates, which
// lets tableShapes find a repeated id by comparing sizes.
QSet<qint32> ValueIds(const MachineSettingList& rows)
{
    QSet<qint32> ids;
    for (const MachineSetting& row : rows)
        if (row.kind != MachineSetting_Group)
            ids.insert(row.id);
    return ids;
}

// The text a Choice row shows for a value: the last matching option, else
// the first.
QString Shown(const MachineSetting& row, const QVariant& value)
{
    QString text = row.options.value(0).text;
    for (const MachineSettingOption& o : row.options)
        if (o.value == value.toInt())
            text = o.text;
    return text;
}

// Items of a TopWisdom write packet: D4 01 address value value.
Writes TopwisdomItems(const QByteArray& payload)
{
    // An item takes 14 bytes: two of header, two of address at offset 2, then the same five-byte
    // value twice, at offsets 4 and 9.
    Writes items;
    for (qsizetype at = 0; at + 14 <= payload.size(); at += 14)
    {
        // One bad header or unequal pair discards everything gathered, so the caller compares
        // against an empty list and not a partly decoded one.
        if (payload.mid(at, 2) != QByteArray("\xD4\x01", 2) ||
            payload.mid(at + 4, 5) != payload.mid(at + 9, 5))
            return {};
        items.append({WordAt(payload, at + 2), UnpackValue35(payload.constData() + at + 4)});
    }
    return items;
}
} // namespace

// Qt Test calls a slot's partner ending in _data first and then runs the slot once per row, so
// both names must change together. The slots build their own drivers and fakes, so their order
// does not matter.
class TestDspSettings : public QObject
{
    Q_OBJECT

private slots:
    void tableShapes_data();
    void tableShapes();
    void nonExtendedRuidaTable();
    void ruidaReadConverts();
    void ruidaReadFailsWhole_data();
    void ruidaReadFailsWhole();
    void ruidaWrites_data();
    void ruidaWrites();
    void ruidaWriteOfAFieldWithoutItsWord();
    void topwisdomReadAndWrite();
    void trocenReadAndWrite();
    void motionLimits();
    void axisMap();
    void ruidaControllerInfo();
    void workArea();
};

// The row counts include group headings, so adding a heading to a driver's table changes them as
// much as adding a setting does.
void TestDspSettings::tableShapes_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("homingLabel");
    QTest::addColumn<qint32>("homingId");
    QTest::newRow("ruida extended") << "ruida" << 133 << "Enable Homing" << Field(0x0030, 8);
    QTest::newRow("topwisdom") << "topwisdom" << 85 << "Y Pulse Edge" << Field(0x0030, 0x4000);
    QTest::newRow("trocen") << "trocen" << 59 << "U Homing Direction" << Field(0x0050, 0x0200);
}

void TestDspSettings::tableShapes()
{
    QFETCH(QString, driver);
    QFETCH(int, rows);
    QFETCH(QString, homingLabel);
    QFETCH(qint32, homingId);
    std::unique_ptr<Protocol> protocol;
    if (driver == QLatin1String("ruida"))
    {
        // The model decides the row count, so it is set while the concrete type is still at hand;
        // 133 belongs to the RDC6445G.
        auto ruida = std::make_unique<Protocol_Ruida>();
        ruida->model = RuidaModel_RDC6445G;
        protocol = std::move(ruida);
    }
    else if (driver == QLatin1String("topwisdom"))
        protocol = std::make_unique<Protocol_Topwisdom>();
    else
        protocol = std::make_unique<Protocol_Trocen>();
    QVERIFY(protocol->HasMachineSettings());
    // The leftover row makes the size check prove that the table is replaced: appending would give
    // 134 rows for Ruida instead of 133.
    MachineSettingList table{MachineSetting(7, QStringLiteral("stale"), MachineSetting_Bool)};
    protocol->GetMachineSettingsTable(table);
    QCOMPARE(table.size(), rows);
    QCOMPARE(table.first().kind, MachineSetting_Group);
    QCOMPARE(table.first().id, 0);
    // Subsections only inside a manufacturer section.
    bool inManufacturer = false;
    // Group ids mark levels: 0 is an ordinary section, -2 opens a manufacturer section and -1 is a
    // subsection inside one. After the first -2 another 0 fails, so manufacturer sections must
    // come last. Other group ids fail too.
    for (const MachineSetting& row : table)
    {
        if (row.kind != MachineSetting_Group)
            continue;
        if (row.id == -2)
            inManufacturer = true;
        else if (row.id == 0)
            QVERIFY2(!inManufacturer, qPrintable(row.label));
        else
            QVERIFY2(row.id == -1 && inManufacturer, qPrintable(row.label));
    }
    // Ids are unique, and the one looked for is there.
    QCOMPARE(ValueIds(table).size(), qsizetype(std::count_if(table.begin(), table.end(),
                                                             [](const MachineSetting& r)
                                                             { return r.kind != MachineSetting_Group; })));
    const MachineSetting* row = Row(table, homingLabel, driver == QLatin1String("ruida") ? 1 : 0);
    QVERIFY(row);
    QCOMPARE(row->id, homingId);
}

// The set difference shows what the plain table lacks but not what it might have in addition. The
// size check covers that side: it must be shorter by just the fourteen ids listed.
void TestDspSettings::nonExtendedRuidaTable()
{
    Protocol_Ruida ruida;
    ruida.model = RuidaModel_RDC6445G;
    MachineSettingList extended;
    ruida.GetMachineSettingsTable(extended);
    ruida.model = RuidaModel_RDC644XG;
    MachineSettingList plain;
    ruida.GetMachineSettingsTable(plain);
    const QSet<qint32> lacking = ValueIds(extended) - ValueIds(plain);
    const QSet<qint32> expected{0x0215,
                                0x0216,
                                0x022D,
                                0x0233,
                                0x0238,
                                0x0351,
                                0x0352,
                                Field(0x030F, 0x0001),
                                Field(0x030F, 0x0008),
                                Field(0x030F, 0x0600),
                                0x0240,
                                0x0241,
                                0x0242,
                                0x0243};
    QCOMPARE(lacking, expected);
    QCOMPARE(plain.size(), extended.size() - 14);
    QVERIFY(ValueIds(plain).contains(0x0200));
    QCOMPARE(Row(plain, QStringLiteral("Return Position"))->options.size(), 3);
    QCOMPARE(Row(extended, QStringLiteral("Return Position"))->options.size(), 4);
}

void TestDspSettings::ruidaReadConverts()
{
    RuidaRig rig(RuidaModel_RDC6445G);
    QVERIFY(rig.controller.IsReady());
    rig.controller.Edit(
        [](RuidaResponder& r)
        {
            r.memory[0x0005] = 123456; // idle speed, um/s
            r.memory[0x021A] = 150;    // a factor, as it is
            r.memory[0x000B] = 655;    // facula, tenths
            r.memory[0x002B] = -1500;  // backlash
            r.memory[0x0021] = 6250;   // step length, 1e-6
            r.memory[0x0200] = 0xC000 | 0x123;
            r.memory[0x0020] = 0xC100; // bits 15, 14 and 8
            r.memory[0x0010] = 0x240E; // bit 13, bit 10, tube 2, tube 2 field 3
            r.memory[0x030F] = 0x0409; // bits 0, 3 and air assist 2
            r.memory[0x0004] = 0x0221;
        });
    // Id 1 is not among the settings read, so its absence afterwards shows that a read replaces
    // the map and does not merge into it.
    MachineSettingValues values{{1, 2}};
    QVERIFY(rig.ruida.ReadMachineSettings(values));
    QVERIFY(!values.contains(1));
    QCOMPARE(values.value(0x0005).typeId(), QMetaType::Double);
    QCOMPARE(values.value(0x0005).toDouble(), 123.456);
    QCOMPARE(values.value(0x021A).typeId(), QMetaType::Int);
    QCOMPARE(values.value(0x021A).toInt(), 150);
    QCOMPARE(values.value(0x000B).toDouble(), 65.5);
    QCOMPARE(values.value(0x002B).toDouble(), -1.5);
    QCOMPARE(values.value(0x0021).toDouble(), 0.00625);
    // The choice sits in the top two bits: 0xC123 >> 14 is 3, and the low bits are dropped.
    QCOMPARE(values.value(0x0200).toInt(), 3);
    // The raw word is kept beside its flags, since a later write of one flag needs it. 0xC100 has
    // bits 15, 14 and 8 set, which are selectors 8, 7 and 1; selectors 5 and 6 are bits 12 and 13.
    QCOMPARE(values.value(0x0020).toInt(), 0xC100);
    QCOMPARE(values.value(Field(0x0020, 8)), QVariant(true));
    QCOMPARE(values.value(Field(0x0020, 7)), QVariant(true));
    QCOMPARE(values.value(Field(0x0020, 5)), QVariant(false));
    QCOMPARE(values.value(Field(0x0020, 1)), QVariant(true));
    QCOMPARE(values.value(Field(0x0020, 6)), QVariant(false));
    // Here the selector is a mask, and a number under it is shifted down to bit 0: 0x240E & 0x0003
    // is 2, while 0x240E & 0x000C is 12, which the AEON read below delivers as 3.
    QCOMPARE(values.value(Field(0x0010, 0x0400)).toInt(), 1);
    QCOMPARE(values.value(Field(0x0010, 0x0003)).toInt(), 2);
    QCOMPARE(values.value(Field(0x0010, 0x2000)), QVariant(true));
    QCOMPARE(values.value(Field(0x0010, 0x8000)), QVariant(false));
    // Only the AEON reports a second tube.
    QVERIFY(!values.contains(Field(0x0010, 0x000C)));
    QCOMPARE(values.value(Field(0x030F, 0x0600)).toInt(), 2);
    QCOMPARE(values.value(Field(0x030F, 0x0008)), QVariant(true));
    QCOMPARE(values.value(Field(0x0004, 0x0200)), QVariant(true));
    QCOMPARE(values.value(Field(0x0004, 0x0002)), QVariant(false));

    MachineSettingList table;
    rig.ruida.GetMachineSettingsTable(table);
    // Points into table, so it has to be used before the table is filled again further down.
    const MachineSetting* returns = Row(table, QStringLiteral("Return Position"));
    QCOMPARE(Shown(*returns, values.value(0x0200)), QStringLiteral("Docking point"));

    rig.SetModel(RuidaModel_AEON);
    QVERIFY(rig.ruida.ReadMachineSettings(values));
    QCOMPARE(values.value(Field(0x0010, 0x000C)).toInt(), 3);

    // The same word on a model without the docking point shows the first
    // option.
    rig.SetModel(RuidaModel_RDC644XG);
    QVERIFY(rig.ruida.ReadMachineSettings(values));
    rig.ruida.GetMachineSettingsTable(table);
    QVERIFY(!values.contains(0x0215));
    QCOMPARE(Shown(*Row(table, QStringLiteral("Return Position")), values.value(0x0200)),
             QStringLiteral("Absolute Origin"));
}

void TestDspSettings::ruidaReadFailsWhole_data()
{
    QTest::addColumn<bool>("stale");
    QTest::newRow("silent at the tenth address") << false;
    QTest::newRow("the tenth reply echoes another address") << true;
}

// One address goes wrong in the middle of a read. The whole read must then fail, leave the
// caller's map as it was and close the progress display, with no partial result.
void TestDspSettings::ruidaReadFailsWhole()
{
    QFETCH(bool, stale);
    RuidaRig rig(RuidaModel_RDC644XG);
    // 0x0010 is the tenth address asked.
    rig.controller.Edit(
        [stale](RuidaResponder& r)
        {
            // 0x021B is the address asked just before 0x0010, so this looks like a late answer to
            // the previous question.
            if (stale)
                r.echoAs[0x0010] = 0x021B;
            else
                r.unanswered.append(0x0010);
        });
    RecordingProgress progress;
    rig.ruida.progress = &progress;
    const MachineSettingValues before{{0x0005, 1.5}};
    MachineSettingValues values = before;
    QVERIFY(!rig.ruida.ReadMachineSettings(values));
    QCOMPARE(values, before);
    QVERIFY(progress.closes >= 1);
    // The nine before it were asked, nothing after it.
    QList<quint16> asked;
    for (const auto& frame : rig.controller.Frames())
        if (frame.plain.size() == 4 && frame.plain.startsWith(QByteArray("\xDA\x00", 2)))
            asked.append(WordAt(frame.plain, 2));
    // Requests sent before 0x0005 are cut off, as the settings read starts there. The list ending
    // at 0x0010 shows that the driver stopped asking.
    QCOMPARE(asked.mid(asked.indexOf(0x0005)), (QList<quint16>{0x0005, 0x020A, 0x0203, 0x0201, 0x0209, 0x0202,
                                                               0x021A, 0x021C, 0x021B, 0x0010}));
}

void TestDspSettings::ruidaWrites_data()
{
    QTest::addColumn<qint32>("model");
    QTest::addColumn<MachineSettingValues>("changes");
    QTest::addColumn<Writes>("expected");
    // A successful settings write closes with these two zero writes, even when the map of changes
    // is empty, so the expected lists all end with them.
    const Writes clear{{0x0207, 0}, {0x020B, 0}};
    QTest::newRow("one axis flag") << qint32(RuidaModel_RDC644XG)
                                   << MachineSettingValues{{0x0020, 0xC000}, {Field(0x0020, 7), false}}
                                   << Writes{{0x0020, 0x8000}} + clear;
    QTest::newRow("speed truncated") << qint32(RuidaModel_RDC644XG)
                                     << MachineSettingValues{{0x0005, 123.4567}}
                                     << Writes{{0x0005, 123456}} + clear;
    // -1.2345 times 1000 is -1234.5; rounding down would give -1235.
    QTest::newRow("negative truncated toward zero")
        << qint32(RuidaModel_RDC644XG) << MachineSettingValues{{0x002B, -1.2345}}
        << Writes{{0x002B, -1234}} + clear;
    QTest::newRow("empty") << qint32(RuidaModel_RDC644XG) << MachineSettingValues{} << clear;
    // Fields are folded into the word given beside them. 0x0030 starts as 0x0100, gains bit 15 and
    // loses bit 8: 0x8000. 0x0010 starts as 0x2001, takes 2 in its low two bits and 3 in the next
    // two: 0x200E. 0x030F keeps bit 0 and takes 1 shifted left by 9: 0x0201. The words go in the
    // order 0x0030, 0x0004, 0x0010, 0x030F, not by address.
    QTest::newRow("plain addresses ascending, words after them in their order")
        << qint32(RuidaModel_RDC6445G)
        << MachineSettingValues{{0x0243, 2.0},
                                {0x0011, 20000},
                                {0x030F, 0x0001},
                                {Field(0x030F, 0x0600), 1},
                                {0x0004, 0x0000},
                                {Field(0x0004, 0x0400), true},
                                {0x0010, 0x2001},
                                {Field(0x0010, 0x0003), 2},
                                {Field(0x0010, 0x000C), 3},
                                {0x0030, 0x0100},
                                {Field(0x0030, 8), true},
                                {Field(0x0030, 1), false}}
        << Writes{{0x0011, 20000},  {0x0243, 2000},   {0x0030, 0x8000},
                  {0x0004, 0x0400}, {0x0010, 0x200E}, {0x030F, 0x0201}} +
               clear;
}

void TestDspSettings::ruidaWrites()
{
    QFETCH(qint32, model);
    QFETCH(MachineSettingValues, changes);
    QFETCH(Writes, expected);
    RuidaRig rig(model);
    QVERIFY(rig.ruida.WriteMachineSettings(changes));
    QCOMPARE(rig.controller.Writes(), expected);
}

void TestDspSettings::ruidaWriteOfAFieldWithoutItsWord()
{
    RuidaRig rig(RuidaModel_RDC644XG);
    // The low 14 bits of the return word are the controller's own: they
    // stay as they were.
    rig.controller.SetMemory(0x0200, 0x4000 | 0x2A5);
    // The choice 2 becomes 0x8000 in the top two bits and replaces the old 0x4000. The map does
    // not hold the low part 0x2A5, so it must come from the controller's present word.
    QVERIFY(rig.ruida.WriteMachineSettings({{0x0200, 2}}));
    QCOMPARE(rig.controller.Writes(), (Writes{{0x0200, 0x8000 | 0x2A5}, {0x0207, 0}, {0x020B, 0}}));
    QCOMPARE(rig.controller.Memory(0x0200), 0x8000 | 0x2A5);

    // A field whose word is not in the map would be folded into a word of
    // 0: nothing is written.
    rig.controller.ClearFrames();
    QVERIFY(!rig.ruida.WriteMachineSettings({{Field(0x0020, 7), true}}));
    QVERIFY(rig.controller.Writes().isEmpty());

    // A running controller takes no settings.
    rig.controller.SetMemory(0x0400, 1);
    // The 1 at 0x0400 makes the controller count as running, and the write has to be refused
    // before any setting goes out.
    QVERIFY(!rig.ruida.WriteMachineSettings({{0x0005, 100.0}}));
    QVERIFY(rig.controller.Writes().isEmpty());
}

// Settings travel in one packet per direction, where the Ruida driver asks address by address.
// Scales depend on the address: 0x0212 is in hundredths, 0x000B and 0x0031 in units of 1e-8, and
// 0x0206 is unscaled but still a double.
void TestDspSettings::topwisdomReadAndWrite()
{
    TopwisdomRig rig;
    FakeTopwisdom& machine = rig.machine;
    Protocol_Topwisdom& topwisdom = rig.topwisdom;
    machine.memory[0x0001] = 0x35;
    machine.memory[0x0004] = 0x01;
    machine.memory[0x0212] = 250;
    machine.memory[0x000B] = 150000000;
    machine.memory[0x0031] = 625000;
    machine.memory[0x0206] = 40;
    machine.memory[0x0030] = 0x4200;
    MachineSettingValues values;
    QVERIFY(topwisdom.ReadMachineSettings(values));
    QCOMPARE(machine.payloads.size(), 1);
    QCOMPARE(machine.payloads.first().size(), 54 * 4);
    QCOMPARE(values.value(0x0212).toDouble(), 2.5);
    QCOMPARE(values.value(0x000B).toDouble(), 1.5);
    QCOMPARE(values.value(0x0031).toDouble(), 0.00625);
    QCOMPARE(values.value(0x0206).typeId(), QMetaType::Double);
    QCOMPARE(values.value(0x0206).toDouble(), 40.0);
    QCOMPARE(values.value(Field(0x0030, 0x4000)), QVariant(true));
    QCOMPARE(values.value(Field(0x0030, 0x0400)), QVariant(false));
    QCOMPARE(values.value(Field(0x0030, 0x0200)), QVariant(true));
    // Bit 2 clear: the water protection is on.
    QCOMPARE(values.value(Field(0x0004, 0x0004)), QVariant(true));
    QCOMPARE(values.value(Field(0x0004, 0x0001)), QVariant(true));
    MachineSettingList table;
    topwisdom.GetMachineSettingsTable(table);
    const MachineSetting* mode = Row(table, QStringLiteral("Machine Mode (rotary, etc)"));
    QCOMPARE(Shown(*mode, values.value(mode->id)), QStringLiteral("Metal cutting"));
    machine.memory[0x0001] = 0x10;
    QVERIFY(topwisdom.ReadMachineSettings(values));
    QCOMPARE(Shown(*mode, values.value(mode->id)), QStringLiteral("Normal"));
    // The pulse time has a row of its own that no value fills.
    const MachineSetting* pulse = Row(table, QStringLiteral("Pulse time (ms)"));
    QVERIFY(pulse);
    QVERIFY(!values.contains(pulse->id));

    machine.payloads.clear();
    // An empty map succeeds without sending anything, unlike the Ruida driver with its two closing
    // writes.
    QVERIFY(topwisdom.WriteMachineSettings({}));
    QVERIFY(machine.payloads.isEmpty());

    // The mode is given in place, not shifted: 32 is 0x20 under the mask 0x0070, so 0x15 becomes
    // 0x05 | 0x20 = 0x25. The flag 0x0004 is inverted, so true clears bit 2 and 0x05 becomes 0x01.
    // 1.239 times 100 is cut to 123.
    QVERIFY(topwisdom.WriteMachineSettings({{0x0001, 0x15},
                                            {Field(0x0001, 0x0070), 32},
                                            {0x0004, 0x05},
                                            {Field(0x0004, 0x0004), true},
                                            {0x0212, 1.239},
                                            {0x0031, 0.5}}));
    QCOMPARE(machine.payloads.size(), 1);
    QCOMPARE(TopwisdomItems(machine.payloads.first()),
             (Writes{{0x0031, 50000000}, {0x0212, 123}, {0x0004, 0x01}, {0x0001, 0x25}}));
}

void TestDspSettings::trocenReadAndWrite()
{
    MachineSettingValues values;
    Protocol_Trocen unbound;
    QVERIFY(!unbound.ReadMachineSettings(values));
    QVERIFY(!unbound.WriteMachineSettings({{0x0005, 1.0}}));
    TrocenRig rig;
    FakeTrocen& machine = rig.machine;
    Protocol_Trocen& trocen = rig.trocen;
    // The divisors are not those of TopWisdom: 0x0212 is in tenths here, so 25 is 2.5. 0x0021 is
    // in millionths and 0x057B in thousandths.
    machine.memory[0x0212] = 25;
    machine.memory[0x0021] = 5000;
    machine.memory[0x0020] = 0x2200;
    machine.memory[0x057B] = 12500;
    QVERIFY(trocen.ReadMachineSettings(values));
    QCOMPARE(machine.Payloads().size(), 1);
    QCOMPARE(machine.Payloads().first().size(), 41 * 4);
    QCOMPARE(values.value(0x0212).toDouble(), 2.5);
    QCOMPARE(values.value(0x0021).toDouble(), 0.005);
    QCOMPARE(values.value(0x057B).toDouble(), 12.5);
    QCOMPARE(values.value(0x0020).toInt(), 0x2200);
    QCOMPARE(values.value(Field(0x0020, 0x2000)), QVariant(true));
    QCOMPARE(values.value(Field(0x0020, 0x0200)), QVariant(true));
    QCOMPARE(values.value(Field(0x0020, 0x0400)), QVariant(false));

    machine.frames.clear();
    QVERIFY(trocen.WriteMachineSettings({{0x0020, 0x2200}, {Field(0x0020, 0x0400), true}, {0x0212, 1.25}}));
    // 1.25 times 10 is 12.5, cut to 12, and the flag turns 0x2200 into 0x2600. An item carries its
    // value once, not twice as on TopWisdom. The folded word follows the plain address although
    // its own address is lower.
    QByteArray expected = QByteArray::fromHex("d7010212") + fake_ruida::Value35(12) +
                          QByteArray::fromHex("d7010020") + fake_ruida::Value35(0x2600);
    // Two status reads, then the writes in one packet.
    QCOMPARE(machine.Payloads().size(), 3);
    QCOMPARE(machine.Payloads().last(), expected);

    // Not idle: nothing is written.
    machine.memory[0x0651] = 1;
    machine.frames.clear();
    QVERIFY(!trocen.WriteMachineSettings({{0x0212, 1.25}}));
    // The one payload is the status read that led to the refusal.
    QCOMPARE(machine.Payloads().size(), 1);
}

void TestDspSettings::motionLimits()
{
    RuidaRig rig(RuidaModel_RDC644XG);
    rig.controller.Edit(
        [](RuidaResponder& r)
        {
            r.memory[0x0023] = 800000;
            r.memory[0x0033] = 600000;
            r.memory[0x0005] = 300000;
            r.memory[0x0202] = 5000000;
            r.memory[0x0025] = 3000000;
            r.memory[0x0035] = 6000000;
            r.memory[0x0225] = 2000000;
            r.memory[0x0235] = 8000000;
            r.memory[0x021A] = 100;
        });
    MachineLimits limits;
    limits.GlobalFactor = 3.0f;
    QVERIFY(rig.ruida.GetMachineLimits(limits));
    QCOMPARE(limits.MaxSpeedX, 800.0f);
    QCOMPARE(limits.MaxSpeedY, 600.0f);
    QCOMPARE(limits.RapidSpeed, 300.0f);
    // 0x0202 caps the axis acceleration: X gets min(3000, 5000) = 3000 and Y gets min(6000, 5000)
    // = 5000.
    QCOMPARE(limits.MaxAccelX, 3000.0f);
    QCOMPARE(limits.MaxAccelY, 5000.0f);
    // Scan acceleration is held to the axis' own value, not to the 0x0202 cap, and then scaled:
    // for Y min(8000, 6000) * 0.925 = 5550.
    QCOMPARE(limits.ScanAccelX, 2000.0f * 0.925f);
    QCOMPARE(limits.ScanAccelY, 6000.0f * 0.925f);
    QCOMPARE(limits.GlobalFactor, 1.0f);
    // 0x021A is a percentage applied after the cap: 5000 becomes 7500 for Y, though the cap is
    // 5000. Z takes the same factor on its default.
    rig.controller.SetMemory(0x021A, 150);
    QVERIFY(rig.ruida.GetMachineLimits(limits));
    QCOMPARE(limits.MaxAccelX, 4500.0f);
    QCOMPARE(limits.MaxAccelY, 7500.0f);
    QCOMPARE(limits.MaxAccelZ, MachineLimits().MaxAccelZ * 1.5f);

    Protocol_Trocen unbound;
    QVERIFY(!unbound.GetMachineLimits(limits));
    TrocenRig trocenRig;
    FakeTrocen& machine = trocenRig.machine;
    Protocol_Trocen& trocen = trocenRig.trocen;
    machine.memory[0x0023] = 500000;
    machine.memory[0x0033] = 500000;
    machine.memory[0x0005] = 200000;
    machine.memory[0x0202] = 9000000;
    machine.memory[0x0225] = 2000000;
    machine.memory[0x0025] = 3000000;
    machine.memory[0x0035] = 1500000;
    QVERIFY(trocen.GetMachineLimits(limits));
    // There is no 0.925 on Trocen: X keeps its 2000, and Y is held to the 1500 of its axis.
    QCOMPARE(limits.ScanAccelX, 2000.0f);
    QCOMPARE(limits.ScanAccelY, 1500.0f);
    QCOMPARE(limits.MaxAccelX, 3000.0f);
    QCOMPARE(limits.GlobalFactor, 0.8f);
}

// Maps axis letters to step length addresses for which values has an entry. Q, and V in the second
// call, must vanish, so the map is rebuilt on each call. 0x0061 is an axis for TopWisdom but not
// for Ruida.
void TestDspSettings::axisMap()
{
    const MachineSettingValues values{{0x0021, 0.005}, {0x0061, 0.01}, {0x0020, 0}};
    Protocol_Topwisdom topwisdom;
    QMap<QString, qint32> axes{{QStringLiteral("Q"), 1}};
    topwisdom.GetCalibrationAxes(axes, values);
    QCOMPARE(axes, (QMap<QString, qint32>{{QStringLiteral("X"), 0x0021}, {QStringLiteral("V"), 0x0061}}));
    Protocol_Ruida ruida;
    ruida.GetCalibrationAxes(axes, values);
    QCOMPARE(axes, (QMap<QString, qint32>{{QStringLiteral("X"), 0x0021}}));
}

// The report is appended to the caller's text. 3725 s becomes 1:02:05, and 3723004 ms becomes
// 1:02:03 with the 4 ms padded by blanks to three places. The last line has no line break.
void TestDspSettings::ruidaControllerInfo()
{
    RuidaRig rig(RuidaModel_RDC644XG);
    rig.controller.Edit(
        [](RuidaResponder& r)
        {
            r.memory[0x0401] = 3725;
            r.memory[0x0402] = 59;
            r.memory[0x0423] = 1234;
            r.memory[0x0433] = 567;
            r.memory[0x0403] = 42;
            r.memory[0x0411] = 7200;
            r.memory[0x0408] = 3723004;
            r.firmwareText = "RDLC-V8.00.64";
        });
    QVERIFY(rig.ruida.SupportsControllerInfo());
    QString report = QStringLiteral("head\n");
    QVERIFY(rig.ruida.GetControllerInfo(report));
    QCOMPARE(report, QStringLiteral("head\n"
                                    "Total 'on' time (HH:MM:SS): 1:02:05\n"
                                    "Total job processing time (HH:MM:SS): 0:00:59\n"
                                    "Previous job processing time (HH:MM:SS.msec): 1:02:03.  4\n"
                                    "Total job 'laser on' time (HH:MM:SS): 2:00:00\n"
                                    "Total job count: 42\n"
                                    "X Total travel (M): 1234\n"
                                    "Y Total travel (M): 567\n"
                                    "Mainboard firmware version: RDLC-V8.00.64"));

    // All or nothing.
    rig.controller.Edit([](RuidaResponder& r) { r.unanswered.append(0x0411); });
    QString partial;
    // One silent address is enough to fail, and nothing is appended although the other values
    // could be read.
    QVERIFY(!rig.ruida.GetControllerInfo(partial));
    QVERIFY(partial.isEmpty());
}

// Width comes from 0x0026 and height from 0x0036, in micrometres. The drivers differ when replies
// carry other addresses: TopWisdom reports success and keeps the old area, while Trocen fails
// without the height.
void TestDspSettings::workArea()
{
    TopwisdomRig topwisdomRig;
    FakeTopwisdom& topwisdomMachine = topwisdomRig.machine;
    Protocol_Topwisdom& topwisdom = topwisdomRig.topwisdom;
    topwisdomMachine.memory[0x0026] = 900000;
    topwisdomMachine.memory[0x0036] = 600500;
    QVERIFY(topwisdom.ReadWorkArea());
    QCOMPARE(topwisdom.workWidth, 900.0f);
    QCOMPARE(topwisdom.workHeight, 600.5f);
    // A reply holding neither travel leaves the area as it was.
    topwisdomMachine.memory[0x0026] = 100000;
    topwisdomMachine.echoAs = {{0x0026, 0x0027}, {0x0036, 0x0037}};
    QVERIFY(topwisdom.ReadWorkArea());
    QCOMPARE(topwisdom.workWidth, 900.0f);
    QCOMPARE(topwisdom.workHeight, 600.5f);

    Protocol_Trocen unbound;
    QVERIFY(!unbound.ReadWorkArea());
    TrocenRig trocenRig;
    FakeTrocen& trocenMachine = trocenRig.machine;
    Protocol_Trocen& trocen = trocenRig.trocen;
    trocenMachine.memory[0x0026] = 700000;
    trocenMachine.memory[0x0036] = 500000;
    QVERIFY(trocen.ReadWorkArea());
    QCOMPARE(trocen.workWidth, 700.0f);
    QCOMPARE(trocen.workHeight, 500.0f);
    // Without the height the read fails, the width taken all the same.
    trocenMachine.memory[0x0026] = 650000;
    trocenMachine.echoAs = {{0x0036, 0x0037}};
    // The width is already the new 650 while the height is still the old 500, so after a failure
    // the pair can be mixed.
    QVERIFY(!trocen.ReadWorkArea());
    QCOMPARE(trocen.workWidth, 650.0f);
    QCOMPARE(trocen.workHeight, 500.0f);
}

// Runs under a QCoreApplication, without a display. The moc include below has to stay, because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDspSettings)
#include "tst_dspsettings.moc"
