// The layer list's life with the window: the quick panel's tab icons, the
// moved-tab connection and the registration of the layer hooks.

#include "app/layers/LayerList.h"
#include "app/layers/LayerListWindow.h"

#include "widgets/LayerSwatches.h"

#include <QTabBar>

LayerList::LayerList(const LayerWidgets& widgets, LayerListWindow& owner, QObject* parent)
    : QObject(parent), ui(widgets), window(owner)
{
    layerTypeIcons[0] = QIcon(QStringLiteral(":/res/icons/type_cut.png"));
    layerTypeIcons[1] = QIcon(QStringLiteral(":/res/icons/type_fill.png"));
    layerTypeIcons[2] = QIcon(QStringLiteral(":/res/icons/type_offset_fill.png"));
    connect(ui.tabCuts, &QTabBar::tabMoved, this, &LayerList::QuickCutTabMoved);
    SetLayerHooks(this);
}

LayerList::~LayerList()
{
    if (GetLayerHooks() == this)
        SetLayerHooks(nullptr);
}

QIcon LayerList::LayerIcon(int index)
{
    return LayerSwatchIcon(index, false);
}

CutLibraryWidget* LayerList::MaterialLibraryPanel()
{
    return window.MaterialLibraryPanel();
}
