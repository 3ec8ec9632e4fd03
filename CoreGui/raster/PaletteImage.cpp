/*
 * Reduces pictures to indexed ones of at most 255 colours plus white. MakePaletteImage collects
 * the colours and writes the table, while MapToPalette looks pixels up in a given one. Both
 * quantise each pixel before comparing, so a table handed to MapToPalette must hold quantised,
 * opaque colours for them to be found.
 */
#include "CoreGui/raster/PaletteImage.h"

#include <QHash>

#include <limits>

namespace
{
// White after quantising: 0xFF & 0xF0 is 0xF0 in each channel.
constexpr QRgb kWhite = 0xFFF0F0F0;

int Distance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b);
    const int dg = qGreen(a) - qGreen(b);
    const int db = qBlue(a) - qBlue(b);
    return dr * dr + dg * dg + db * db;
}

// The pixels start uninitialised; both callers write every row.
QImage Indexed(const QImage& source, const QList<QRgb>& table)
{
    QImage indexed(source.size(), QImage::Format_Indexed8);
    QList<QRgb> colours = table;
    // A colour table of a QImage holds at most 256 entries.
    colours.resize(std::min<qsizetype>(std::max<qsizetype>(colours.size(), 1), 256));
    indexed.setColorTable(colours);
    return indexed;
}
} // namespace

QRgb QuantiseColour(QRgb colour)
{
    return qRgba(qRed(colour) & 0xF0, qGreen(colour) & 0xF0, qBlue(colour) & 0xF0, 0xFF);
}

int MakePaletteImage(const QImage& source, int maximum, QImage& indexed, QList<QRgb>& table)
{
    // Index `maximum` is white's own slot, so 255 is the largest that fits a uchar and a table of
    // 256 entries.
    maximum = std::clamp(maximum, 1, 255);
    const QImage rgb = source.convertToFormat(QImage::Format_ARGB32);
    QList<QRgb> listed;
    QHash<QRgb, int> indexOf;
    QList<uchar> pixels(qsizetype(rgb.width()) * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
    {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
        {
            const QRgb c = QuantiseColour(line[x]);
            int index = maximum;
            if (c != kWhite)
            {
                const auto found = indexOf.constFind(c);
                if (found != indexOf.constEnd())
                {
                    index = found.value();
                }
                else if (listed.size() < maximum)
                {
                    index = int(listed.size());
                    listed.append(c);
                    indexOf.insert(c, index);
                }
                else
                {
                    // The palette is full: the nearest listed colour.
                    int best = std::numeric_limits<int>::max();
                    for (int k = 0; k < listed.size(); ++k)
                    {
                        // Squared distance; on a tie the colour listed first keeps the index.
                        const int d = Distance(c, listed[k]);
                        if (d < best)
                        {
                            best = d;
                            index = k;
                        }
                    }
                    // Only the lookup learns this colour, not `listed`, so its next pixel skips
                    // the search and the returned count stays at `maximum`.
                    indexOf.insert(c, index);
                }
            }
            pixels[qsizetype(y) * rgb.width() + x] = uchar(index);
        }
    }
    table = listed;
    while (table.size() < maximum)
        table.append(kWhite);
    table.append(kWhite);
    indexed = Indexed(rgb, table);
    // Copied row by row because image rows are padded to four bytes, while `pixels` is packed.
    for (int y = 0; y < rgb.height(); ++y)
        memcpy(indexed.scanLine(y), pixels.constData() + qsizetype(y) * rgb.width(), size_t(rgb.width()));
    return int(listed.size());
}

void MapToPalette(const QImage& source, const QList<QRgb>& table, int maximum, QImage& indexed)
{
    maximum = std::clamp(maximum, 1, 255);
    const QImage rgb = source.convertToFormat(QImage::Format_ARGB32);
    indexed = Indexed(rgb, table);
    for (int y = 0; y < rgb.height(); ++y)
    {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
        {
            const QRgb c = QuantiseColour(line[x]);
            if (c == kWhite)
            {
                out[x] = uchar(maximum);
                continue;
            }
            // Entries at `maximum` or beyond do not count as matches; like unknown colours they
            // fall back to index 0.
            const qsizetype at = table.indexOf(c);
            out[x] = uchar(at >= 0 && at < maximum ? at : 0);
        }
    }
}
