#include "CoreGui/settings/LayerPalette.h"

#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/LayerTables.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace
{
QRgb PaletteColour(int index)
{
    if (LayerTablesReady())
    {
        if (const LayerRecord* record = GetLayerColor(index))
            return record->color.rgb();
    }
    static const QList<QColor> builtIn = DefaultLayerPalette();
    return builtIn.at(index).rgb();
}

int Threshold()
{
    static const bool looseByDefault = AppPrefs().LooseColorMatch;
    const AppPrefs* prefs = GetAppPrefs();
    const bool loose = prefs ? prefs->LooseColorMatch : looseByDefault;
    return loose ? 15360 : 2560;
}

int NearestOf(const QColor& colour, int count, quint32 excludedMask)
{
    const QRgb rgb = colour.rgb();
    int best = -1;
    int bestDistance = 196608; // above any distance of two 8-bit colours
    for (int i = 0; i < count; ++i)
    {
        if (excludedMask & (quint32(1) << i))
            continue;
        const QRgb p = PaletteColour(i);
        const int dr = qRed(rgb) - qRed(p);
        const int dg = qGreen(rgb) - qGreen(p);
        const int db = qBlue(rgb) - qBlue(p);
        const int d = dr * dr + dg * dg + db * db;
        if (d == 0)
            return i;
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return bestDistance < Threshold() ? best : -1;
}
} // namespace

int GetPaletteSize()
{
    return LayerCount;
}

int FindNearestPaletteIndex(const QColor& colour, bool includeToolLayers)
{
    return NearestOf(colour, includeToolLayers ? LayerCount : LayerColorCount, 0);
}

int FindNearestPaletteIndexExcluding(const QColor& colour, quint32 excludedMask)
{
    return NearestOf(colour, LayerCount, excludedMask);
}

QList<QColor> ReadPaletteFile(const QString& path)
{
    QList<QColor> colours(LayerCount);
    QFile file(path);
    // The settings folder's own small file; anything far bigger is not one.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 1024 * 1024)
        return colours;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray())
        return colours;
    const QJsonArray array = doc.array();
    if (array.size() > LayerCount)
        return colours;
    for (qsizetype i = 0; i < array.size(); ++i)
    {
        if (!array.at(i).isString())
            continue;
        bool ok = false;
        const uint rgb = array.at(i).toString().trimmed().toUInt(&ok, 16);
        if (!ok)
            continue;
        colours[i] = QColor::fromRgb(QRgb(0xFF000000u | (rgb & 0xFFFFFFu)));
    }
    return colours;
}
