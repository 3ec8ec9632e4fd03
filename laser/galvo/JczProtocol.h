#pragma once

#include "laser/galvo/GalvoSettings.h"

#include <QByteArray>
#include <QtGlobal>

#include <cmath>

// Wire constants of JCZ galvo marking boards: 12-byte commands of six
// little-endian words (opcode, p1 .. p5), 8-byte replies whose byte 6 holds
// the status bits, and list packets of 256 commands.
namespace Jcz
{
constexpr quint16 VendorId = 0x9588;
constexpr quint16 ProductReady = 0x9899;         // firmware loaded
constexpr quint16 ProductNeedsFirmware = 0x9980; // firmware must be downloaded first
constexpr quint8 EndpointOut = 0x02;
constexpr quint8 EndpointIn = 0x88;
constexpr int LinkTimeoutMs = 300;

constexpr int CommandSize = 12;
constexpr int ReplySize = 8;
constexpr int CommandsPerPacket = 256;
constexpr int PacketSize = CommandSize * CommandsPerPacket;

constexpr int TableSide = 65;
constexpr int TableEntries = TableSide * TableSide;

// Reply byte 6.
enum StatusBit : quint8
{
    Status_Busy = 0x04,
    Status_Paused = 0x08,
    Status_Ready = 0x20,
    Status_AxisBusy = 0x40,
};

// Commands answered one by one.
enum SingleOp : quint16
{
    Op_Reinitialise = 0x0003,
    Op_CorrectionClose = 0x0004,
    Op_ExecuteList = 0x0005,
    Op_MaxFreqPeriod2 = 0x0006,
    Op_Status = 0x0007, // p1 0 status, 1 version (board signature)
    Op_BoardInfo = 0x0009,
    Op_ReadPosition = 0x000C,
    Op_MoveTo = 0x000D,
    Op_CorrectionEntry = 0x0010,
    Op_ResetList = 0x0012,
    Op_ResumeList = 0x0013,
    Op_CorrectionOpen = 0x0015,
    Op_ListEnd = 0x0016,
    Op_Startup17 = 0x0017,
    Op_PacketCommitted = 0x0019,
    Op_Startup1A = 0x001A,
    Op_LaserMode = 0x001B,
    Op_Startup1C = 0x001C,
    Op_Tickle = 0x001D,
    Op_MaxFreqPeriod = 0x001E,
    Op_StopList = 0x001F,
    Op_PauseList = 0x0020,
    Op_WriteOutput = 0x0021,
    Op_AnalogOutput = 0x0022,
    Op_SourceSetting = 0x0023,
    Op_ReadInput = 0x0025,
    Op_AxisSpeeds = 0x0026,
    Op_AxisAcceleration = 0x0027,
    Op_AxisMove = 0x0029,
    Op_AxisPosition = 0x002A,
    Op_Startup2E = 0x002E,
    Op_FiberSetting2F = 0x002F,
    Op_FiberSetting30 = 0x0030,
    Op_Startup31 = 0x0031,
    Op_Startup32 = 0x0032,
    Op_MasterOscillator = 0x0033,
    Op_FiberInit = 0x0034,
    Op_Startup3A = 0x003A,
    Op_SpiSimmer = 0x003C,
    Op_Startup40 = 0x0040,
    Op_EndOfJob = 0x0041,
    Op_Startup66 = 0x0066,
    Op_ReadBoardWord = 0x0069,
};

// Commands placed in list packets.
enum ListOp : quint16
{
    List_Jump = 0x8001,
    List_NoOp = 0x8002,
    List_FireInPlace = 0x8003,
    List_Delay = 0x8004,
    List_Mark = 0x8005,
    List_JumpSpeed = 0x8006,
    List_LaserOnDelay = 0x8007,
    List_LaserOffDelay = 0x8008,
    List_PulsePeriod = 0x800A,
    List_PulseWidth = 0x800B,
    List_MarkSpeed = 0x800C,
    List_JumpDelay = 0x800D,
    List_PolygonDelay = 0x800F,
    List_WriteOutput = 0x8011,
    List_LaserCurrent = 0x8012,
    List_QSwitchPeriod = 0x801B,
    List_PointMode = 0x801C,
    List_FirstPulseKiller = 0x801E,
    List_MasterOscillator = 0x8021,
    List_MopaWidth = 0x8026,
    List_Start = 0x8051,
    List_SourceSelect = 0x8053,
};

// Board families found by their signature; 0 until detected.
enum BoardType : qint32
{
    Board_None = 0,
    Board_LMC2Lite = 1,
    Board_LMC2LiteDigital = 2,
    Board_USBLite = 3,
    Board_LMC4 = 4,
    Board_LMC4Digital = 5,
    Board_LMCDynamic = 6,
    Board_USBLiteDual = 7,
};

using Galvo::Fiber_IPG_YLP;
using Galvo::Fiber_IPG_YLPM;
using Galvo::Fiber_JPT;
using Galvo::FiberType;
using Galvo::Laser_CO2;
using Galvo::Laser_Fiber;
using Galvo::Laser_SPI;
using Galvo::Laser_UV;
using Galvo::LaserType;

inline void PutWord(char* at, quint16 value)
{
    at[0] = char(value & 0xFF);
    at[1] = char(value >> 8);
}

inline quint16 GetWord(const QByteArray& bytes, int at)
{
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    return quint16(quint8(bytes[at]) | (quint16(quint8(bytes[at + 1])) << 8));
}

// One command record: opcode and five parameters, little-endian.
inline void EncodeCommand(char* out, quint16 op, quint16 p1, quint16 p2, quint16 p3, quint16 p4, quint16 p5)
{
    const quint16 words[6] = {op, p1, p2, p3, p4, p5};
    for (int i = 0; i < 6; ++i)
        PutWord(out + 2 * i, words[i]);
}

// Rounds and clamps into [lo, hi] without an out-of-range conversion; NaN
// gives lo.
inline qint64 RoundClamped(double v, qint64 lo, qint64 hi)
{
    if (!(v >= double(lo)))
        return lo;
    if (v >= double(hi))
        return hi;
    return qint64(std::llround(v));
}

// Cuts the fraction off and clamps likewise.
inline qint64 TruncClamped(double v, qint64 lo, qint64 hi)
{
    if (!(v >= double(lo)))
        return lo;
    if (v >= double(hi))
        return hi;
    return qint64(std::trunc(v));
}

// A galvo coordinate relative to the field centre as the board's word; the
// centre is 0x8000.
inline quint16 GalvoWord(double c)
{
    return quint16(RoundClamped(c, -32767, 32767) + 32768);
}

// Pulse period words derived from a frequency: 10000 / f clamped to 1..32767.
inline quint16 PeriodWord(double frequencyKHz)
{
    if (!(frequencyKHz > 0.0))
        return 32767;
    return quint16(TruncClamped(10000.0 / frequencyKHz, 1, 32767));
}
} // namespace Jcz
