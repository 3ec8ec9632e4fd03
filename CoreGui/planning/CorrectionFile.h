#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Reader of a galvo lens correction file: the header values and the two
// 65 x 65 correction tables. Header and tables are read lazily; the reader
// keeps no file open between calls.
class CorrectionFile
{
public:
    static constexpr qsizetype TableSize = 65 * 65;
    // Files above this size are never read whole.
    static constexpr qint64 MaxFileSize = 131072;
    // A version-1 file that carries tables has exactly this size.
    static constexpr qint64 Version1FileSize = 68128;
    // The header reader sees at most this much of a file.
    static constexpr qint64 HeaderBytes = 1024;

    CorrectionFile();

    // Back to the unloaded state; the tables keep their storage unless
    // another list shares it.
    void Reset();
    // Reset, then remember the path; nothing is read yet.
    void SetFileName(const QString& file);
    // False for an empty path without touching the disk. Otherwise reads
    // the header unless a header form was recognised already.
    bool IsValid();
    // Meaningful once the header was read.
    bool HasTableData() const { return hasTables; }
    // Recognises the two header forms in the file's first 1024 bytes and
    // takes their values. An unreadable file, an unknown form or a header
    // cut short changes nothing, so a later question reads again.
    void ReadHeader();
    // False when the file carries no tables. Otherwise loads them unless
    // they are loaded (a failed load is tried again on the next call) and,
    // once loaded, hands out shared copies; the outputs stay as they were
    // when nothing was loaded.
    bool GetTables(QList<quint16>& outX, QList<quint16>& outY);
    // Reads both tables by the header version; tablesLoaded only after a
    // complete read.
    bool LoadTables();

    // Table entries are sign and magnitude: bit 15 is the sign.
    static quint16 EncodeEntry(qint64 value);

    QString path;
    double scale = -1.0;     // galvo units per millimetre
    double fieldSize = -1.0; // millimetres
    // Galvo 1 and 2 bulge, skew and trapezoid, in that order.
    double headerFactors[6] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    bool headerRead = false;
    bool tablesLoaded = false;
    bool headerValid = false;
    bool hasTables = false;
    qint32 version = -1; // 1 "LMC1COR_1.0", 2 "JCZ_COR_2_1", -1 none
    QList<quint16> tableX;
    QList<quint16> tableY;
};
