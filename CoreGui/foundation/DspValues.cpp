/*
 * Splits integers into the byte groups of the DSP commands, appending to the caller's array, and
 * joins such groups back into integers.
 */
#include "CoreGui/foundation/DspValues.h"

namespace
{
void PackGroups(qint32 value, quint8 firstMask, QByteArray& out)
{
    // Arithmetic shifts keep the sign bits in the first group.
    out.append(char((value >> 28) & firstMask));
    out.append(char((value >> 21) & 0x7F));
    out.append(char((value >> 14) & 0x7F));
    out.append(char((value >> 7) & 0x7F));
    out.append(char(value & 0x7F));
}
} // namespace

void PackValue35(qint32 value, QByteArray& out)
{
    // -1 becomes 0F 7F 7F 7F 7F.
    PackGroups(value, 0x0F, out);
}

void PackValue35Wide(qint32 value, QByteArray& out)
{
    PackGroups(value, 0x7F, out);
}

void PackWord(quint16 value, QByteArray& out)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void PackValue14(qint32 value, QByteArray& out)
{
    out.append(char((value >> 7) & 0x7F));
    out.append(char(value & 0x7F));
}

qint32 UnpackValue35(const char* p)
{
    // Unsigned, so the top 3 of the 35 bits can be shifted out without signed overflow.
    quint32 v = 0;
    for (int i = 0; i < 5; ++i)
        v = (v << 7) | (quint8(p[i]) & 0x7F);
    return qint32(v);
}

qint32 UnpackSigned14(const char* p)
{
    const qint32 v = ((quint8(p[0]) & 0x7F) << 7) | (quint8(p[1]) & 0x7F);
    // Bit 13 is the sign: 7F 7F joins to 16383, and less 16384 that is -1.
    return (v & 0x2000) ? v - 0x4000 : v;
}

quint16 UnpackWord(const char* p)
{
    return quint16((quint8(p[0]) << 8) | quint8(p[1]));
}
