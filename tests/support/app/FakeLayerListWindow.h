#pragma once

// The window as the cut-layer list sees it: a plain widget as the parent of
// menus and questions, a selection of the test's own, and switches for the
// driver kind and the window's own box updates.

#include "app/layers/LayerListWindow.h"

#include "CoreGui/document/ShapeList.h"

#include <QWidget>

class FakeLayerListWindow : public LayerListWindow
{
public:
    QWidget* WindowWidget() override { return &widget; }
    ShapeList& Selection() override { return *selection; }
    bool NonGalvoDriver() override { return nonGalvo; }
    bool UpdatingControls() override { return updating; }
    CutLibraryWidget* MaterialLibraryPanel() override { return library; }

    QWidget widget;
    ShapeList ownSelection;
    // The list the palette reads; a test may point it at its document's.
    ShapeList* selection = &ownSelection;
    bool nonGalvo = true;
    bool updating = false;
    CutLibraryWidget* library = nullptr;
};
