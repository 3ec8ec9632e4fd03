#pragma once

// Galvo lens-correction files written byte by byte from their layout, for
// the reader and the driver tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <functional>

namespace CorrectionFixtures
{
inline void PutDouble(QByteArray& b, qsizetype at, double value)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    qToLittleEndian(bits, b.data() + at);
}

// "JCZ_COR_2_1": the name, 17 bytes not read, the scale at 28, then
// `records` pairs of 32-bit X and Y values from `value(i, isY)`.
inline QByteArray Version2File(double scale, int records, const std::function<qint32(int, bool)>& value = {})
{
    QByteArray b(36 + qsizetype(records) * 8, '\0');
    std::memcpy(b.data(), "JCZ_COR_2_1", 11);
    PutDouble(b, 28, scale);
    for (int i = 0; i < records && value; ++i)
    {
        qToLittleEndian(value(i, false), b.data() + 36 + i * 8);
        qToLittleEndian(value(i, true), b.data() + 40 + i * 8);
    }
    return b;
}

// "LMC1COR_1.0" in UTF-16LE, the six lens values at 40, the two table
// markers at 360, scale and field size at 368 and 376, and with `size`
// 68128 the 4225 double records at 528 from `value(i, isY)`.
inline QByteArray Version1File(qsizetype size, const double (&lens)[6], qint32 marker1, qint32 marker2,
                               double scale, double field, const std::function<double(int, bool)>& value = {})
{
    QByteArray b(size, '\0');
    const char16_t name[] = u"LMC1COR_1.0";
    for (int i = 0; i < 11 && 2 * i + 1 < size; ++i)
        qToLittleEndian(quint16(name[i]), b.data() + 2 * i);
    if (size < 384)
        return b;
    for (int i = 0; i < 6; ++i)
        PutDouble(b, 40 + 8 * i, lens[i]);
    qToLittleEndian(marker1, b.data() + 360);
    qToLittleEndian(marker2, b.data() + 364);
    PutDouble(b, 368, scale);
    PutDouble(b, 376, field);
    for (int i = 0; i < 4225 && value && 528 + (i + 1) * 16 <= size; ++i)
    {
        PutDouble(b, 528 + i * 16, value(i, false));
        PutDouble(b, 536 + i * 16, value(i, true));
    }
    return b;
}

inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the correction fixture");
    return path;
}
} // namespace CorrectionFixtures
