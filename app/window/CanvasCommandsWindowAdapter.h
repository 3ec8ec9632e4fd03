#pragma once

#include "app/canvas/CanvasCommandsWindow.h"

class MainWindow;

// The window as the canvas's commands see it.
class CanvasCommandsWindowAdapter : public CanvasCommandsWindow
{
public:
    explicit CanvasCommandsWindowAdapter(MainWindow& window) : w(window) {}

    QWidget* Widget() override;
    EditWindow* Canvas() override;
    void SetTool(int number) override;
    ShapeList& Selection() override;
    MultiActionButton* ShapeToolButton() override;
    QAction* ShapeToolAction(int tool) override;
    QDockWidget* ShapePropertiesDock() override;
    QList<QAction*> DebugDrawingActions() override;
    QDoubleSpinBox* SupportHeightBox() override;
    QTextOptions* TextOptions() override;
    void UpdateUnitLabels() override;

private:
    MainWindow& w;
};
