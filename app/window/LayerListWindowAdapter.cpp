/*
 * Lets the layer list read window state; both flags are returned as copies, so the list cannot
 * change them through this class.
 */
#include "app/window/LayerListWindowAdapter.h"

#include "app/layers/LayerList.h"
#include "app/window/MainWindow.h"

QWidget* LayerListWindowAdapter::WindowWidget()
{
    return &w;
}

ShapeList& LayerListWindowAdapter::Selection()
{
    return w.selection;
}

bool LayerListWindowAdapter::NonGalvoDriver()
{
    return w.nonGalvoDriver;
}

bool LayerListWindowAdapter::UpdatingControls()
{
    return w.updatingControls;
}

CutLibraryWidget* LayerListWindowAdapter::MaterialLibraryPanel()
{
    return w.cutLibrary;
}
