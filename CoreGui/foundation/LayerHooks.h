#pragma once

#include <QIcon>

class CutLibraryWidget;
class CutSetting;

// What the libraries ask of the cut-layer list, which registers itself
// here. Null before the list registers and after it is gone. GUI thread.
// The defaults stand for a window without a layer list.
class LayerHooks
{
public:
    virtual ~LayerHooks() = default;

    // Counts again which layers the document's shapes use.
    virtual void RecountLayerUsage() {}
    // The swatch icon of a layer index (as the cut-layer list shows it); a
    // null icon outside the layer table.
    virtual QIcon LayerIcon(int index)
    {
        (void)index;
        return QIcon();
    }
    // The selected layer's settings; null when no layer is selected.
    virtual CutSetting* GetSelectedCutSetting() { return nullptr; }
    // The material-library panel; null for none.
    virtual CutLibraryWidget* MaterialLibraryPanel() { return nullptr; }
};

void SetLayerHooks(LayerHooks* hooks);
LayerHooks* GetLayerHooks();
