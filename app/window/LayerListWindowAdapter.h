/*
 * Keeps the layer list independent of MainWindow by offering it just the window members that it
 * reads.
 */
#pragma once

#include "app/layers/LayerListWindow.h"

class MainWindow;

// The window as the cut-layer list sees it.
class LayerListWindowAdapter : public LayerListWindow
{
public:
    explicit LayerListWindowAdapter(MainWindow& window) : w(window) {}

    QWidget* WindowWidget() override;
    ShapeList& Selection() override;
    bool NonGalvoDriver() override;
    bool UpdatingControls() override;
    CutLibraryWidget* MaterialLibraryPanel() override;

private:
    // Not owned; the window outlives it.
    MainWindow& w;
};
