#pragma once

#include <QColor>
#include <QList>

class CutSetting;
struct LayerRecord;

// The process-wide layers. Every document uses the same 32 layers: 30 colour
// layers and the two tool layers "T1" and "T2". The vector list holds one more
// setting after them, "VirtArray", the layer of virtual arrays.
inline constexpr int LayerColorCount = 30;
inline constexpr int LayerCount = 32;
inline constexpr int VirtualArrayLayerSlot = 32; // position in the vector list

// The built-in layer colours, one per layer.
QList<QColor> DefaultLayerPalette();

// Builds the record table and both layer lists; called once by the main window
// while it builds its form. Valid colours in `palette` replace the built-in
// colour of the same layer. A second call leaves the tables as they are and
// returns false, since shapes point into them.
bool InitLayerTables(const QList<QColor>& palette = {});
// Frees the tables and the settings clipboard, and resets the current layer
// to -1. Only at shutdown, when no shape or other setting points into them.
void FreeLayerTables();
bool LayerTablesReady();

// Writable layer settings. An index outside the list gives entry 0; null only
// before InitLayerTables.
CutSetting* GetCutSetting(int index, bool forImage = false);
CutSetting* GetCurrentCutSetting(bool forImage = false);
// A list of the same pointers; adding or removing entries on either side does
// not affect the other.
QList<CutSetting*> CopyCutSettingList(bool forImage = false);

// The shared record (index and colour) of a layer; outside 0..31 gives record
// 0; null only before InitLayerTables.
LayerRecord* GetLayerColor(int index);
LayerRecord* GetCurrentLayerColor();

// -1 until the user first picks a layer.
int GetCurrentLayerIndex();
void SetCurrentLayerIndex(int index);

// The settings clipboard of the layer list's copy and paste buttons, one for
// vector layers and one for image layers (whose first sub-layer is an image).
CutSetting& GetSettingsClipboard(bool forImage);
