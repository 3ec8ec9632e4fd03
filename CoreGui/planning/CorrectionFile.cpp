/*
 * Recognises two binary forms of a correction file by their leading name and decodes their
 * little-endian values. SetFileName clears everything and keeps the path, IsValid triggers
 * ReadHeader, and GetTables triggers LoadTables. The header must come first: it sets the version
 * that selects the table layout and the hasTables flag without which GetTables refuses. Each read
 * opens the file anew, and the state flags record how far loading has come.
 */
#include "CoreGui/planning/CorrectionFile.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

CorrectionFile::CorrectionFile()
{
    Reset();
}

void CorrectionFile::Reset()
{
    path.clear();
    headerRead = false;
    tablesLoaded = false;
    headerValid = false;
    hasTables = false;
    scale = -1.0;
    fieldSize = -1.0;
    for (double& factor : headerFactors)
        factor = 1.0;
    version = -1;
    tableX.clear();
    tableY.clear();
}

void CorrectionFile::SetFileName(const QString& file)
{
    // Reset clears the path too, so it has to run before the new one is stored.
    Reset();
    path = file;
}

bool CorrectionFile::GetTables(QList<quint16>& outX, QList<quint16>& outY)
{
    if (!hasTables)
        return false;
    if (!tablesLoaded)
        LoadTables();
    if (tablesLoaded)
    {
        outX = tableX;
        outY = tableY;
    }
    return tablesLoaded;
}

quint16 CorrectionFile::EncodeEntry(qint64 value)
{
    // Magnitudes beyond 15 bits cannot be stored; they are held at the
    // largest one rather than wrapped into the sign bit.
    const qint64 magnitude = qMin<qint64>(value < 0 ? -value : value, 32767);
    return quint16(value < 0 ? 32768 + magnitude : magnitude);
}

namespace
{
qint32 ReadInt32(const QByteArray& data, qsizetype at)
{
    // Reading past the end yields 0 instead of failing, so callers for whom a missing value
    // matters check the size themselves.
    if (at < 0 || at + 4 > data.size())
        return 0;
    return qFromLittleEndian<qint32>(data.constData() + at);
}

double ReadDouble(const QByteArray& data, qsizetype at)
{
    if (at < 0 || at + 8 > data.size())
        return 0.0;
    const quint64 bits = qFromLittleEndian<quint64>(data.constData() + at);
    double value;
    // Copying the bits reinterprets them as a double without breaking the aliasing rules.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Cuts the fraction off towards zero; values no 64-bit integer holds are
// pinned so that the conversion stays defined.
qint64 TruncateToInteger(double value)
{
    if (!std::isfinite(value))
        return 0;
    const double t = std::trunc(value);
    // The limit lies inside the 64-bit range, about 9.22e18, so EncodeEntry can also negate the
    // result without overflow.
    if (t >= 9.0e18)
        return qint64(9.0e18);
    if (t <= -9.0e18)
        return qint64(-9.0e18);
    return qint64(t);
}
} // namespace

bool CorrectionFile::IsValid()
{
    if (path.isEmpty())
        return false;
    if (!headerRead)
        ReadHeader();
    return headerValid;
}

void CorrectionFile::ReadHeader()
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray head = file.read(HeaderBytes);
    file.close();

    // Both forms need their header whole: a shorter file would be read
    // past its end.
    constexpr qsizetype Version2Header = 36;
    // The field size at offset 376 ends at 384.
    constexpr qsizetype Version1Header = 384;
    if (head.startsWith("JCZ_COR_2_1"))
    {
        if (head.size() < Version2Header)
            return;
        // Set even if the scale is then rejected: the form is known, and IsValid answers false
        // without reading again until a Reset.
        headerRead = true;
        version = 2;
        scale = ReadDouble(head, 28);
        if (std::isfinite(scale) && scale >= 5.0)
        {
            // The field spans 65536 galvo units, so a scale of 512 units per millimetre gives 128
            // mm.
            fieldSize = 65536.0 / scale;
            headerValid = true;
            hasTables = true;
            tablesLoaded = false;
        }
        else
        {
            scale = -1.0;
        }
        return;
    }

    // This form stores its name with a zero byte after each character, 22 bytes for 11 characters.
    static const QByteArray version1Name = []
    {
        QByteArray name;
        for (char c : QByteArrayView("LMC1COR_1.0"))
        {
            name.append(c);
            name.append('\0');
        }
        return name;
    }();
    if (!head.startsWith(version1Name) || head.size() < Version1Header)
        return;
    headerRead = true;
    version = 1;
    for (int i = 0; i < 6; ++i)
        headerFactors[i] = ReadDouble(head, 40 + 8 * i);
    headerValid = true;
    // Either number being nonzero announces tables; with both zero the header is still valid, but
    // GetTables returns false.
    if (ReadInt32(head, 360) != 0 || ReadInt32(head, 364) != 0)
    {
        hasTables = true;
        tablesLoaded = false;
    }
    scale = ReadDouble(head, 368);
    fieldSize = ReadDouble(head, 376);
}

bool CorrectionFile::LoadTables()
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > MaxFileSize)
        return false;
    // One byte more than allowed is requested, so a file that grew after the size check is still
    // noticed.
    const QByteArray data = file.read(MaxFileSize + 1);
    file.close();
    if (data.size() > MaxFileSize)
        return false;

    // Filled locally and assigned at the end, so a failed load leaves the members untouched.
    QList<quint16> x(TableSize, 0);
    QList<quint16> y(TableSize, 0);
    if (version == 2)
    {
        // Records missing at the end of a short file read as 0.
        for (qsizetype i = 0; i < TableSize; ++i)
        {
            const qsizetype at = 36 + i * 8;
            x[i] = EncodeEntry(ReadInt32(data, at));
            y[i] = EncodeEntry(ReadInt32(data, at + 4));
        }
    }
    else if (version == 1)
    {
        if (data.size() != Version1FileSize)
            return false;
        // Checked again on these bytes, as the file may have changed since its header was read.
        if (ReadInt32(data, 360) == 0 && ReadInt32(data, 364) == 0)
            return false;
        for (qsizetype i = 0; i < TableSize; ++i)
        {
            // Each record is two doubles, x then y; 528 + 4225 * 16 = 68128 is exactly the size
            // required above.
            const qsizetype at = 528 + i * 16;
            x[i] = EncodeEntry(TruncateToInteger(ReadDouble(data, at)));
            y[i] = EncodeEntry(TruncateToInteger(ReadDouble(data, at + 8)));
        }
    }
    else
    {
        return false;
    }
    tableX = x;
    tableY = y;
    tablesLoaded = true;
    return true;
}
