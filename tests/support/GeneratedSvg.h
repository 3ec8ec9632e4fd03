#pragma once

// The generated drawing of the big-import benchmarks and tests: large paths
// of random cubic pieces across a 500 x 500 mm page, filled in ten colours
// and stroked, crossing and overlapping each other.

#include <QByteArray>
#include <QRandomGenerator>

// n filled and stroked paths of `pieces` cubic pieces each in 10 colours,
// the same file for the same arguments.
inline QByteArray GenerateBenchSvg(long n, int pieces)
{
    QRandomGenerator random(19);
    QByteArray out = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                     "height=\"500mm\" viewBox=\"0 0 500 500\">\n";
    auto coordinate = [&random] { return QByteArray::number(random.bounded(50000) / 100.0, 'f', 2); };
    for (long i = 0; i < n; ++i)
    {
        out += "<path fill=\"#" +
               QByteArray::number(0x102030 * (i % 10 + 1) & 0xffffff, 16).rightJustified(6, '0') +
               "\" stroke=\"#000\" d=\"M" + coordinate() + ' ' + coordinate();
        for (int k = 0; k < pieces; ++k)
            out += " C" + coordinate() + ' ' + coordinate() + ' ' + coordinate() + ' ' + coordinate() + ' ' +
                   coordinate() + ' ' + coordinate();
        out += "Z\"/>\n";
    }
    out += "</svg>\n";
    return out;
}

