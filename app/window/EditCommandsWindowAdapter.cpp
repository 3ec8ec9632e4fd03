#include "app/window/EditCommandsWindowAdapter.h"

#include "app/edit/EditCommands.h"
#include "app/layers/LayerList.h"
#include "app/window/MainWindow.h"

EditCommands& MainWindow::editCommands()
{
    return *m_editCommands;
}

QWidget* EditCommandsWindowAdapter::Widget()
{
    return &m_window;
}

ShapeList& EditCommandsWindowAdapter::Selection()
{
    return m_window.selection;
}

OriginWidget* EditCommandsWindowAdapter::AnchorWidget()
{
    return m_window.anchorWidget;
}

Core_MachineControl* EditCommandsWindowAdapter::MachineControl()
{
    return m_window.machineControl;
}

int EditCommandsWindowAdapter::CurrentTool()
{
    return m_window.currentTool;
}

void EditCommandsWindowAdapter::SetTool(int number)
{
    m_window.SetTool(number);
}

CutSetting* EditCommandsWindowAdapter::SelectedLayer()
{
    return m_window.layerList().GetSelectedCutSetting();
}

void EditCommandsWindowAdapter::EditGridArray(ArrayShape* array)
{
    m_window.EditGridArray(array);
}

QTextOptions* EditCommandsWindowAdapter::TextOptions()
{
    return m_window.textOptions;
}
