#pragma once

#include <QByteArray>
#include <QtGlobal>

// A byte cursor over an unscrambled Ruida command stream. Reads past the
// end give 0, so a file cut off inside a number reads what it has.
class RuidaReader
{
public:
    void SetData(const QByteArray& bytes)
    {
        data = bytes;
        pos = 0;
    }
    bool AtEnd() const { return pos >= data.size(); }
    quint8 Peek() const { return pos < data.size() ? quint8(data.at(pos)) : 0; }
    quint8 ReadByte() { return pos < data.size() ? quint8(data.at(pos++)) : (pos++, 0); }
    // Five 7-bit groups, most significant first; the low 32 bits, signed.
    qint32 ReadNumber35();
    // Two 7-bit groups; bit 13 is the sign.
    qint32 ReadSigned14();

private:
    // `count` bytes from the cursor, zero-filled past the end.
    QByteArray Take(qsizetype count);

    QByteArray data;
    qsizetype pos = 0;
};
