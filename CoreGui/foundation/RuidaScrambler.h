#pragma once

#include <QtGlobal>

// The byte scramble of Ruida controllers: on the wire (packet payloads and
// replies) and in saved job files. Scrambling swaps bit 7 with bit 0, XORs
// the key byte and adds 1; unscrambling undoes the three steps in reverse.
// One object carries the key of one file or link.
class RuidaScrambler
{
public:
    // The low byte is the key most controllers use.
    static constexpr quint16 DefaultValue = 0x0088;

    RuidaScrambler() = default;
    explicit RuidaScrambler(quint8 key) : value(key) {}

    quint8 Key() const { return quint8(value & 0xFF); }
    // Only the low byte holds the key; the high byte stays.
    void SetKey(quint8 key) { value = quint16((value & 0xFF00) | key); }

    static quint8 Scramble(quint8 plain, quint8 key);
    static quint8 Unscramble(quint8 scrambled, quint8 key);
    quint8 Scramble(quint8 plain) const { return Scramble(plain, Key()); }
    quint8 Unscramble(quint8 scrambled) const { return Unscramble(scrambled, Key()); }
    // In place over a buffer.
    void ScrambleBytes(char* data, qsizetype length) const;
    void UnscrambleBytes(char* data, qsizetype length) const;

    // The key under which `scrambled` unscrambles to `plain`: the values 0
    // to 255 are tried in order and the first that fits stays in the key
    // byte. The key enters by XOR, so exactly one fits any pair. A job file
    // starts with D8, so its first byte gives the file's key.
    quint8 FindKey(quint8 scrambled, quint8 plain);

    quint16 value = DefaultValue;
};
