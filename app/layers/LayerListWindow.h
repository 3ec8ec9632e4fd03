#pragma once

class CutLibraryWidget;
class QWidget;
class ShapeList;

// What the cut-layer list asks of the window beyond its widgets. GUI thread.
class LayerListWindow
{
public:
    virtual ~LayerListWindow() = default;

    // The parent of the list's menus, questions and dialogs; its font draws
    // the palette labels.
    virtual QWidget* WindowWidget() = 0;
    // The canvas selection: the palette puts it on a layer, and the list
    // follows the layer it is on.
    virtual ShapeList& Selection() = 0;
    // False while a galvo marker is current: no air column, finer intervals.
    virtual bool NonGalvoDriver() = 0;
    // True while the window fills its boxes itself: no edit of the values.
    virtual bool UpdatingControls() = 0;
    // The material library panel; null for none.
    virtual CutLibraryWidget* MaterialLibraryPanel() = 0;
};
