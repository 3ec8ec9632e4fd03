#pragma once

// The window as the edit commands see it.

#include "app/edit/EditCommandsWindow.h"

class MainWindow;

class EditCommandsWindowAdapter : public EditCommandsWindow
{
public:
    explicit EditCommandsWindowAdapter(MainWindow& window) : m_window(window) {}

    QWidget* Widget() override;
    ShapeList& Selection() override;
    OriginWidget* AnchorWidget() override;
    Core_MachineControl* MachineControl() override;
    int CurrentTool() override;
    void SetTool(int number) override;
    CutSetting* SelectedLayer() override;
    void EditGridArray(ArrayShape* array) override;
    QTextOptions* TextOptions() override;

private:
    MainWindow& m_window;
};
