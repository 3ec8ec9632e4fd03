#include "CoreGui/settings/LayerTables.h"

#include "CoreGui/settings/CutSetting.h"

#include <QDebug>

namespace
{
struct Tables
{
    QList<LayerRecord*> records;
    LayerRecord* virtArrayRecord = nullptr;
    QList<CutSetting*> vectorList;
    QList<CutSetting*> imageList;
};

// Held through plain pointers so that the tables stay reachable until the end
// of the run, whatever the order of static destruction.
Tables* g_tables = nullptr;
CutSetting* g_clipVector = nullptr;
CutSetting* g_clipImage = nullptr;
int g_currentLayer = -1;

const QRgb kDefaultPalette[LayerCount] = {
    0x000000, 0x0000FF, 0xFF0000, 0x00E000, 0xD0D000, 0xFF8000, 0x00E0E0, 0xFF00FF,
    0xB4B4B4, 0x0000A0, 0xA00000, 0x00A000, 0xA0A000, 0xC08000, 0x00A0FF, 0xA000A0,
    0x808080, 0x7D87B9, 0xBB7784, 0x4A6FE3, 0xD33F6A, 0x8CD78C, 0xF0B98D, 0xF6C4E1,
    0xFA9ED4, 0x500A78, 0xB45A00, 0x004754, 0x86FA88, 0xFFDB66, 0xF36926, 0x0C96D9,
};

// A list setting: table-owned, pointing at a shared record.
CutSetting* NewListSetting(const QString& name, CutType type, LayerRecord* record)
{
    auto* setting = new CutSetting;
    setting->name = name;
    setting->SubLayers().first().type = type;
    if (type == CutType_Tool)
        setting->doOutput = false;
    setting->priority = -1;
    setting->SetLayer(record);
    return setting;
}

CutSetting* PickEntry(const QList<CutSetting*>& list, int index)
{
    if (list.isEmpty())
        return nullptr;
    if (index < 0 || index >= list.size())
        index = 0;
    // Read access only: a lookup on a reader's worker must not unshare the
    // list while the window thread copies it.
    return list.at(index);
}
} // namespace

QList<QColor> DefaultLayerPalette()
{
    QList<QColor> palette;
    palette.reserve(LayerCount);
    for (QRgb rgb : kDefaultPalette)
        palette.append(QColor::fromRgb(rgb));
    return palette;
}

bool InitLayerTables(const QList<QColor>& palette)
{
    if (g_tables)
    {
        qWarning() << "Layer tables are already built";
        return false;
    }
    auto* t = new Tables;
    QList<QColor> colors = DefaultLayerPalette();
    for (int i = 0; i < LayerCount && i < palette.size(); ++i)
    {
        if (palette.at(i).isValid())
            colors[i] = palette.at(i);
    }

    for (int i = 0; i < LayerCount; ++i)
    {
        auto* rec = new LayerRecord;
        rec->index = i;
        rec->color = colors.at(i);
        rec->kind = i < LayerColorCount ? LayerRecord::Kind_Color : LayerRecord::Kind_Tool;
        rec->owned = false;
        t->records.append(rec);
    }

    for (int i = 0; i < LayerCount; ++i)
    {
        LayerRecord* rec = t->records.at(i);
        if (i < LayerColorCount)
        {
            const QString name = QString::asprintf("C%02d", i);
            t->vectorList.append(NewListSetting(name, CutType_Line, rec));
            t->imageList.append(NewListSetting(name, CutType_Image, rec));
        }
        else
        {
            t->vectorList.append(NewListSetting(QString::asprintf("T%01d", i - 29), CutType_Tool, rec));
        }
    }

    t->virtArrayRecord = new LayerRecord;
    t->virtArrayRecord->index = -1;
    t->virtArrayRecord->kind = LayerRecord::Kind_Private;
    t->virtArrayRecord->owned = false;
    t->vectorList.append(NewListSetting(QStringLiteral("VirtArray"), CutType_Tool, t->virtArrayRecord));

    g_tables = t;
    // The default image setting that new image layers get.
    CutSetting& image = GetSettingsClipboard(true);
    CutSubLayer& first = image.SubLayers().first();
    first.type = CutType_Image;
    first.minPower = 20.0f;
    first.maxPower = 20.0f;
    image.ditherMode = DitherMode_Stucki;
    image.dpi = 254.0f;
    return true;
}

void FreeLayerTables()
{
    // The clipboard settings may point at table records: they go first.
    delete g_clipVector;
    g_clipVector = nullptr;
    delete g_clipImage;
    g_clipImage = nullptr;
    if (g_tables)
    {
        // The settings do not own their records; the table does.
        qDeleteAll(g_tables->vectorList);
        qDeleteAll(g_tables->imageList);
        qDeleteAll(g_tables->records);
        delete g_tables->virtArrayRecord;
        delete g_tables;
        g_tables = nullptr;
    }
    g_currentLayer = -1;
}

bool LayerTablesReady()
{
    return g_tables != nullptr;
}

CutSetting* GetCutSetting(int index, bool forImage)
{
    if (!g_tables)
    {
        qCritical() << "GetCutSetting: layer tables not built";
        return nullptr;
    }
    return PickEntry(forImage ? g_tables->imageList : g_tables->vectorList, index);
}

CutSetting* GetCurrentCutSetting(bool forImage)
{
    return GetCutSetting(g_currentLayer, forImage);
}

QList<CutSetting*> CopyCutSettingList(bool forImage)
{
    if (!g_tables)
        return {};
    return forImage ? g_tables->imageList : g_tables->vectorList;
}

LayerRecord* GetLayerColor(int index)
{
    if (!g_tables)
    {
        qCritical() << "GetLayerColor: layer tables not built";
        return nullptr;
    }
    if (index < 0 || index >= g_tables->records.size())
        index = 0;
    return g_tables->records.at(index);
}

LayerRecord* GetCurrentLayerColor()
{
    return GetLayerColor(g_currentLayer);
}

int GetCurrentLayerIndex()
{
    return g_currentLayer;
}

void SetCurrentLayerIndex(int index)
{
    g_currentLayer = index;
}

CutSetting& GetSettingsClipboard(bool forImage)
{
    CutSetting*& clip = forImage ? g_clipImage : g_clipVector;
    if (!clip)
    {
        clip = new CutSetting;
        if (forImage)
            clip->SubLayers().first().type = CutType_Image;
    }
    return *clip;
}
