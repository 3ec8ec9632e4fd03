#pragma once

// DXF text of loose LINE entities, for the import benchmarks.

#include <QByteArray>

#include <vector>

struct DxfLine
{
    double x0, y0, x1, y1;
    int colour;
};

inline QByteArray DxfPair(int code, const QByteArray& value)
{
    return QByteArray::number(code) + '\n' + value + '\n';
}

// Millimetres, four decimals: the ends two lines share are written alike.
inline QByteArray DxfOfLines(const std::vector<DxfLine>& lines)
{
    auto number = [](double v) { return QByteArray::number(v, 'f', 4); };
    QByteArray out = DxfPair(0, "SECTION") + DxfPair(2, "HEADER") + DxfPair(9, "$INSUNITS") + DxfPair(70, "4") +
                     DxfPair(0, "ENDSEC");
    out += DxfPair(0, "SECTION") + DxfPair(2, "ENTITIES");
    for (const DxfLine& l : lines)
        out += DxfPair(0, "LINE") + DxfPair(8, "0") + DxfPair(62, QByteArray::number(l.colour)) +
               DxfPair(10, number(l.x0)) + DxfPair(20, number(l.y0)) + DxfPair(11, number(l.x1)) +
               DxfPair(21, number(l.y1));
    out += DxfPair(0, "ENDSEC") + DxfPair(0, "EOF");
    return out;
}
