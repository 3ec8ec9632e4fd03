#pragma once

#include <QByteArray>
#include <QtGlobal>

// The number forms of the DSP controllers' binary commands, most
// significant group first. Shared by the drivers and the controller-file
// importers.

// A signed 32-bit value in five 7-bit groups; the first group keeps 4 bits.
void PackValue35(qint32 value, QByteArray& out);
// The same with 7 bits in the first group, so a negative value starts 7F.
void PackValue35Wide(qint32 value, QByteArray& out);
// Two 8-bit bytes, high first (command codes, memory addresses).
void PackWord(quint16 value, QByteArray& out);
// Two 7-bit groups of the low 14 bits (negative values in two's complement).
void PackValue14(qint32 value, QByteArray& out);

// Reads five groups back; the bits above 32 fall away, so both packed forms
// of a negative value come back negative. `p` must hold 5 bytes.
qint32 UnpackValue35(const char* p);
// Reads two groups as a signed 14-bit value. `p` must hold 2 bytes.
qint32 UnpackSigned14(const char* p);
quint16 UnpackWord(const char* p);
