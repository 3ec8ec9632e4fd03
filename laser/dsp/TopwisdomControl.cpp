// Working a TopWisdom controller directly, its stored files and its own
// settings.

#include "laser/dsp/Protocol_Topwisdom.h"

#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/DspJobEncoding.h"

#include <QCoreApplication>

namespace
{
// The order matches the letters XYZUV in Layout, and ReadAddresses walks the same bases. Each base
// is the axis's flag word; its other settings sit at fixed offsets above it.
constexpr quint16 kAxisBases[5] = {0x0020, 0x0030, 0x0040, 0x0050, 0x0060};
// 14-bit file numbers: the table cannot hold more.
constexpr qint32 kMaxFiles = 1 << 14;
constexpr int kReadNameTimeoutMs = 800;
// The controller's address of the pulse time is not known: its row is
// listed, but never read or written.
constexpr quint16 kPulseTimeRow = 0x0014;

// The context string is part of the lookup key. Translations filed under another context are not
// found, and translate() then returns the source text.
QString Tr(const char* text)
{
    return QCoreApplication::translate("RuidaProtocol", text);
}

// Puts the head bytes in unchanged, then each number in the form PackValue14 gives it. File
// commands pass their table index as such a number.
QByteArray Command(std::initializer_list<int> head, std::initializer_list<qint32> numbers = {})
{
    QByteArray payload;
    for (int b : head)
        payload.append(char(b));
    for (qint32 n : numbers)
        PackValue14(n, payload);
    return payload;
}

// The speed and four powers of 0 every move starts with.
QByteArray MoveSettings(float speed)
{
    QByteArray payload("\xC5\x02", 2);
    PackValue35Wide(DspJob::Microns(speed), payload);
    payload.append(QByteArray::fromHex("c0010000c0020000c0080000c0030000"));
    return payload;
}

QByteArray MovePayload(qint32 x, qint32 y)
{
    QByteArray payload("\x85", 1);
    PackValue35Wide(x, payload);
    PackValue35Wide(y, payload);
    return payload;
}

// Tells CollectReply when a file name has fully arrived. Four bytes are required because
// ReadFileName strips that many from the front, and a zero among the first three must not end the
// reply. Exactly four bytes ending in zero count as complete and yield an empty name.
bool EndsWithZero(const QByteArray& data, quint8)
{
    return data.size() >= 4 && data.back() == '\0';
}

// The end of the file table: nothing, or a name starting 0xFF or 0.
bool IsTableEnd(const QByteArray& name)
{
    // The empty test has to come first, since the other two read the first byte.
    return name.isEmpty() || quint8(name[0]) == 0xFF || name[0] == '\0';
}
} // namespace

// Runs Init only while the key is still unknown; otherwise it succeeds without any traffic.
bool Protocol_Topwisdom::EnsureKey()
{
    return !keyUnknown || Init();
}

// ---------------------------------------------------------------- live control

bool Protocol_Topwisdom::GetUserOrigin(float& x, float& y)
{
    const ConnectionSession session = Session();
    QMap<quint16, qint32> v;
    // Both coordinates are asked for in one read. On failure x and y keep the caller's values.
    if (!ReadValues({0x0422, 0x0432}, v))
        return false;
    // The raw values are thousandths, so 12500 becomes 12.5. An address missing from the answer
    // counts as 0.
    x = float(v.value(0x0422, 0)) / 1000.0f;
    y = float(v.value(0x0432, 0)) / 1000.0f;
    return true;
}

bool Protocol_Topwisdom::JogXY(float x, float y, float speed, float /*power*/, qint32 originType)
{
    const ConnectionSession session = Session();
    // Must precede the payload, which is built from x and y as this call leaves them. Nothing is
    // sent when no target can be worked out.
    if (!AbsoluteTarget(x, y, originType))
        return false;
    // Settings and move travel in one payload, so the move cannot go out without its speed.
    return SendPayload(MoveSettings(speed) + MovePayload(DspJob::Microns(x), DspJob::Microns(y)), 11);
}

bool Protocol_Topwisdom::ClearUserOrigin()
{
    // The command below is sent only after the move to absolute 0,0 was accepted. JogXY uses a
    // session of its own, which has ended before the next one opens.
    if (!JogXY(0.0f, 0.0f, 0.0f, 0.0f, StartFrom_AbsoluteCoords))
        return false;
    const ConnectionSession session = Session();
    return SendWord(0xD112);
}

// An ordinary move to absolute 0,0 at the given speed; no separate homing command is sent.
bool Protocol_Topwisdom::Home(float speed)
{
    return JogXY(0.0f, 0.0f, speed, 0.0f, StartFrom_AbsoluteCoords);
}

bool Protocol_Topwisdom::StartContinuousJog(qint32 axisLetter, float direction, float /*speed*/)
{
    // Mirroring applies to X and Y only, and without a device record neither is mirrored. With
    // mirrorX set, direction -1 becomes +1 and selects 0x41 in place of 0x40.
    const float mirrorX = device && device->mirrorX ? -1.0f : 1.0f;
    const float mirrorY = device && device->mirrorY ? -1.0f : 1.0f;
    quint8 key = 0;
    switch (axisLetter)
    {
    case 'X':
        key = direction * mirrorX < 0.0f ? 0x40 : 0x41;
        break;
    case 'Y':
        // Y runs the other way round from the other axes: its negative direction has the higher
        // code. A direction of 0 takes the positive branch on every axis.
        key = direction * mirrorY < 0.0f ? 0x43 : 0x42;
        break;
    case 'Z':
        key = direction < 0.0f ? 0x44 : 0x45;
        break;
    case 'A':
        key = direction < 0.0f ? 0x46 : 0x47;
        break;
    default:
        return false;
    }
    const ConnectionSession session = Session();
    if (!SendPayload(Command({0xD1, key, 0x00})))
        return false;
    // Set only once the command has gone out, so a failed start does not leave a jog marked as
    // running. RememberJog gets the direction as the caller gave it, before mirroring.
    continuousJogActive = true;
    RememberJog(axisLetter, direction);
    return true;
}

// The stop code depends on the axis alone, so neither direction nor mirroring matters. An unknown
// letter returns false with nothing sent.
bool Protocol_Topwisdom::StopContinuousJog(qint32 axisLetter, float /*direction*/)
{
    quint8 key = 0;
    switch (axisLetter)
    {
    case 'X':
        key = 0x60;
        break;
    case 'Y':
        key = 0x61;
        break;
    case 'Z':
        key = 0x62;
        break;
    case 'A':
        key = 0x63;
        break;
    default:
        return false;
    }
    const ConnectionSession session = Session();
    // The code fills the low byte: X sends 0xD160. If sending fails, continuousJogActive stays
    // set, as the axis may still be moving.
    if (!SendWord(quint16(0xD100 | key)))
        return false;
    continuousJogActive = false;
    return true;
}

bool Protocol_Topwisdom::Pause()
{
    const ConnectionSession session = Session();
    return SendByte(0xCE);
}

bool Protocol_Topwisdom::Stop()
{
    const ConnectionSession session = Session();
    return SendWord(0xD101);
}

// Raises longTimeout for this one send. The result is held in a local so that the flag is cleared
// after a failure too; it ends up false whatever it was before.
bool Protocol_Topwisdom::SendMoveXY(qint32 x, qint32 y)
{
    longTimeout = true;
    const bool sent = SendPayload(MovePayload(x, y), 11);
    longTimeout = false;
    return sent;
}

bool Protocol_Topwisdom::Frame(const QList<Point2>& points, const JobOptions& options, float speed,
                               float /*power*/, bool /*extra*/, bool /*wait*/)
{
    // Held for the whole frame, so the position reads and all moves share it. GetUserOrigin opens
    // a further session inside this one, so sessions have to nest.
    const ConnectionSession session = Session();
    Point2 head;
    // Read before anything moves, because this position feeds the path and is where the head
    // returns at the end.
    if (!GetPositionXY(head.x, head.y))
        return false;
    Point2 userOrigin(0.0f, 0.0f);
    // The stored origin is fetched only when the job starts from it; for other start modes
    // FrameShift receives 0,0.
    if (options.startFrom == StartFrom_UserOrigin && !GetUserOrigin(userOrigin.x, userOrigin.y))
        return false;
    const QList<Point2> path = FramePath(points, FrameShift(options, head, userOrigin), head);
    // Sent once ahead of the path, since the moves from SendMoveXY carry only coordinates.
    if (!SendPayload(MoveSettings(speed)))
        return false;
    // The first move that fails ends the frame, and the return to the starting position is then
    // not sent.
    for (const Point2& p : path)
        if (!SendMoveXY(DspJob::Microns(p.x), DspJob::Microns(p.y)))
            return false;
    return SendMoveXY(DspJob::Microns(head.x), DspJob::Microns(head.y));
}

// ---------------------------------------------------------------- files

bool Protocol_Topwisdom::ReadFileName(qint32 index, QByteArray& name)
{
    QByteArray reply;
    // The reply may be only partly there after this call; CollectReply goes on until EndsWithZero
    // accepts it or it gives up.
    if (!SendPayload(Command({0xE1, 0x01}, {index}), reply, 0))
        return false;
    if (!CollectReply(reply, kMaxFiles, kReadNameTimeoutMs, IsUdp(), EndsWithZero))
        return false;
    // Off UDP, a reply lacking its final zero is refused as cut short.
    if (!IsUdp() && !reply.endsWith('\0'))
        return false;
    if (reply.size() < 4)
        return false;
    // Drops the four leading bytes but keeps the closing zero, so callers that compare names must
    // remove it.
    name = reply.mid(4);
    // Puts back a dot missing before the extension: "JOBOUT" plus its zero becomes "JOB.OUT" plus
    // its zero. The size test keeps the index size - 5 from going negative, so a bare "OUT" stays
    // as it is.
    if (name.size() > 4 && name.endsWith('\0') && name.mid(name.size() - 4, 3) == "OUT" &&
        name[name.size() - 5] != '.')
        name.insert(name.size() - 4, '.');
    return true;
}

bool Protocol_Topwisdom::ListFiles(QList<ControllerFile>& files, bool /*withInfo*/)
{
    const ConnectionSession session = Session();
    if (!EnsureKey())
        return false;
    ShowProgress(100, Tr("Getting file list..."));
    for (qint32 i = 0; i < kMaxFiles; ++i)
    {
        Progress().SetValue(i);
        ControllerFile file;
        // A name that cannot be read ends the list just as the table's end does, and the files
        // found so far are still reported as success.
        if (!ReadFileName(i, file.name) || IsTableEnd(file.name))
            break;
        QByteArray reply;
        // A failed run time query, unlike a failed name, fails the whole call. Entries appended
        // before it remain in the caller's list.
        if (!SendPayload(Command({0xE1, 0x06}, {i}), reply, 9) || reply.size() < 9)
        {
            CloseProgress();
            return false;
        }
        // The size check above guarantees bytes 4 to 8, where the run time is read from.
        file.info = FormatRunTime(UnpackValue35(reply.constData() + 4));
        files.append(file);
    }
    CloseProgress();
    return true;
}

// Searches the table from the front, and the first match wins. The name must be passed without a
// closing zero and with the dot that ReadFileName may have inserted. On any failure index is -1.
bool Protocol_Topwisdom::FindFile(const QByteArray& name, qint32& index)
{
    const ConnectionSession session = Session();
    index = -1;
    if (!EnsureKey())
        return false;
    for (qint32 i = 0; i < kMaxFiles; ++i)
    {
        QByteArray stored;
        if (!ReadFileName(i, stored) || IsTableEnd(stored))
            return false;
        // Removes the closing zero that ReadFileName leaves on the name.
        stored.chop(1);
        if (stored == name)
        {
            index = i;
            return true;
        }
    }
    return false;
}

bool Protocol_Topwisdom::RunFileAt(qint32 index)
{
    const ConnectionSession session = Session();
    return SendPayload(Command({0xE1, 0x03}, {index}));
}

// The command carries the index twice.
bool Protocol_Topwisdom::RemoveFileAt(qint32 index)
{
    const ConnectionSession session = Session();
    return SendPayload(Command({0xE1, 0x00}, {index, index}));
}

// Looks the index up afresh, because a file's position can change when others are deleted. The
// result is held so that CloseProgress runs whether or not the file was found.
bool Protocol_Topwisdom::RunFileNamed(const QByteArray& name)
{
    qint32 index = -1;
    const bool found = FindFile(name, index);
    CloseProgress();
    return found && index >= 0 && RunFileAt(index);
}

bool Protocol_Topwisdom::DeleteFileNamed(const QByteArray& name)
{
    qint32 index = -1;
    const bool found = FindFile(name, index);
    CloseProgress();
    return found && index >= 0 && DeleteFileAt(index);
}

bool Protocol_Topwisdom::DeleteAllFiles()
{
    const ConnectionSession session = Session();
    if (!EnsureKey())
        return false;
    ShowProgress(100, Tr("Deleting all files..."));
    // Deletes entry 0 again and again, relying on the remaining files moving up. The bound ends
    // the loop even if the controller accepts deletions without shrinking its table.
    for (qint32 pass = 0; pass < kMaxFiles; ++pass)
    {
        Progress().SetValue(pass);
        QByteArray first;
        // Here an unreadable name is a failure, unlike in ListFiles: only a table end that was
        // really read proves the table empty.
        if (!ReadFileName(0, first))
            break;
        if (IsTableEnd(first))
        {
            CloseProgress();
            return true;
        }
        if (!DeleteFileAt(0))
            break;
    }
    CloseProgress();
    return false;
}

qint32 Protocol_Topwisdom::UploadFile(const QByteArray& job, bool scrambled, bool /*option*/)
{
    const ConnectionSession outer = Session();
    const ConnectionSession inner = Session();
    // Both sessions stay open until FinishUpload has returned its result.
    return FinishUpload(SendJobData(job, scrambled, true));
}

// ---------------------------------------------------------------- settings

SettingsLayout Protocol_Topwisdom::Layout() const
{
    // The table is built anew on every call. Passing false makes addresses with scale 1 read as
    // doubles too, so the Integer rows also receive doubles.
    SettingsLayout t(false);
    t.Group(0, QStringLiteral("User Settings"));
    t.Real(0x0218, QStringLiteral("Key speed (mm/s)"), 0, 1000, 3, 1000);
    t.Real(0x0209, QStringLiteral("Idle speed (mm/s)"), 0, 1000, 3, 1000);
    t.Real(0x020A, QStringLiteral("Idle acceleration (mm/s^2)"), 0, 100000, 3, 1000);
    t.Real(0x0217, QStringLiteral("Idle jerk (mm/s^3)"), 0, 10000000, 3, 1000);
    t.Real(0x0211, QStringLiteral("Min acceleration (mm/s^2)"), 0, 100000, 3, 1000);
    // Scale 100 gives two decimals: a raw 150 is shown as 1.50.
    t.Real(0x0212, QStringLiteral("Speed rate (0.1 to 5.0)"), 0.1, 5, 2, 100);
    t.Integer(0x0206, QStringLiteral("Back speed (mm/s)"), 1, 100);
    // In mm/s like the other speeds.
    t.Real(0x0213, QStringLiteral("Framing speed (mm/s)"), 0, 1000, 3, 1000);
    t.Real(0x0017, QStringLiteral("Focus height (mm)"), 0, 100, 3, 1000);

    t.Group(0, QStringLiteral("Rotary Settings"));
    t.Real(0x000C, QStringLiteral("Rotary diameter (mm)"), 0, 10000, 3, 1000);
    t.Real(0x000A, QStringLiteral("Reference diameter (mm)"), 0, 100000, 3, 1000);
    t.Real(0x000B, QStringLiteral("Reference resolution"), 0, 1000000, 8, 1e8);
    // With shift 0 the choices are the masked bits in place, so 32, 48 and 64 stand for 0x20, 0x30
    // and 0x40. Changing the shift would mean renumbering them.
    t.Bits(0x0001, 0x0070, 0, QStringLiteral("Machine Mode (rotary, etc)"),
           MachineSettingOptions()
               .Add(0, QStringLiteral("Normal"))
               .Add(32, QStringLiteral("Rotary mode"))
               .Add(48, QStringLiteral("Metal cutting"))
               .Add(64, QStringLiteral("Rotating knife")));

    t.Group(-2, QStringLiteral("Manufacturer Settings"));
    const MachineSettingOptions& edge = SettingsLayout::EdgeChoices();
    const MachineSettingOptions& sign = SettingsLayout::SignChoices();
    // Adds the same rows for each of the five axes. The offsets used here must also appear in
    // ReadAddresses.
    t.AxisGroups(
        QLatin1StringView("XYZUV"), kAxisBases,
        [&](quint16 b, const QString& axis)
        {
            t.Bit(b, 0x4000, 0x4000, axis + QStringLiteral(" Pulse Edge"), &edge);
            t.Bit(b, 0x2000, 0x2000, axis + QStringLiteral(" Limit Enabled"));
            t.Bit(b, 0x1000, 0x1000, axis + QStringLiteral(" Keypad Direction"), &sign);
            t.Bit(b, 0x0400, 0x0400, axis + QStringLiteral(" Homing Direction"), &sign);
            t.Bit(b, 0x0200, 0x0200, axis + QStringLiteral(" Limit Switch Polarity"), &sign);
            t.Real(quint16(b + 1), axis + QStringLiteral(" Step length (um)"), 0, 1000, 6, 1e8);
            t.Real(quint16(b + 3), axis + QStringLiteral(" Max Speed (mm/sec)"), 0, 10000, 3, 1000);
            t.Real(quint16(b + 4), axis + QStringLiteral(" Corner Speed (mm/sec)"), 0, 1000, 3, 1000);
            t.Real(quint16(b + 5), axis + QStringLiteral(" Max Accel (mm/sec^2)"), 0, 100000, 3, 1000);
            t.Real(quint16(b + 6), axis + QStringLiteral(" Range (mm)"), 0, 10000, 3, 1000);
            t.Real(quint16(b + 8), axis + QStringLiteral(" Max Jerk (mm/sec^3)"), 0, 100000, 3, 1000);
        });

    t.Group(-1, QStringLiteral("Laser Settings"));
    t.Bits(0x0010, 0x0018, 0, QStringLiteral("Tube Type"),
           MachineSettingOptions()
               .Add(0, QStringLiteral("Glass Tube"))
               .Add(8, QStringLiteral("Coherent"))
               .Add(16, QStringLiteral("RF")));
    t.Integer(0x0011, QStringLiteral("Laser pwm rate (hz)"), 0, 100);
    t.Integer(0x0012, QStringLiteral("Laser minimum power (%)"), 0, 100);
    t.Integer(0x0013, QStringLiteral("Laser maximum power (%)"), 0, 100);
    // Registered through Bits, so the value is the integer 0 or 1, where the axis polarity rows
    // made with Bit hold booleans.
    t.Bits(0x0016, 0x0001, 0, QStringLiteral("PWM polarity"), SettingsLayout::SignChoices());
    t.Bit(0x0004, 0x0001, 0x0001, QStringLiteral("Door Protect Enable"));
    // Bit 2 set means the protection is off.
    t.InvertedBit(0x0004, 0x0004, QStringLiteral("Water Protect Enable"));
    t.Unmapped(
        MachineSetting(kPulseTimeRow, QStringLiteral("Pulse time (ms)"), MachineSetting_Real, 0, 5000, 3));
    return t;
}

QList<quint16> Protocol_Topwisdom::ReadAddresses() const
{
    // Covers each address that Layout converts. A row added there needs its address here as well,
    // or its value is not read.
    QList<quint16> list{0x0218, 0x0209, 0x020A, 0x0217, 0x0211, 0x0212,
                        0x0213, 0x0206, 0x0001, 0x000A, 0x000B, 0x000C};
    for (quint16 b : kAxisBases)
        for (quint16 k : {0, 1, 3, 4, 5, 6, 8})
            list.append(quint16(b + k));
    list.append({0x0010, 0x0011, 0x0012, 0x0013, 0x0016, 0x0004, 0x0017});
    return list;
}

bool Protocol_Topwisdom::WriteMachineSettings(const MachineSettingValues& changes)
{
    SettingWordList items;
    // The empty map of current words is enough because Layout has no HighBits rows; with one,
    // Encode would refuse its changes. The order names every word that has fields. A changed field
    // must come with its whole word in the change map, or nothing is written.
    if (!Layout().Encode(changes, {},
                         {0x0020, 0x0030, 0x0040, 0x0010, 0x0050, 0x0060, 0x0004, 0x0001, 0x0016}, items))
        return false;
    return WriteSettingWords(items);
}

bool Protocol_Topwisdom::WriteSettingWords(const SettingWordList& items)
{
    // Having nothing to write counts as success and opens no session.
    if (items.isEmpty())
        return true;
    const ConnectionSession session = Session();
    QByteArray payload;
    for (const SettingWord& item : items)
    {
        // Each setting becomes one record: the two command bytes, the address, then the value
        // twice. All records go out in a single payload, in the order Encode chose.
        payload.append("\xD4\x01", 2);
        PackWord(quint16(item.address), payload);
        PackValue35Wide(item.value, payload);
        PackValue35Wide(item.value, payload);
    }
    return SendPayload(payload);
}

void Protocol_Topwisdom::GetCalibrationAxes(QMap<QString, qint32>& axes, const MachineSettingValues& settings)
{
    AxisMap(axes, settings, true);
}
