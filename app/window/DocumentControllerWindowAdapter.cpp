// What the document controller asks of the window, answered from the
// window's members.

#include "app/window/DocumentControllerWindowAdapter.h"
#include "app/edit/EditCommands.h"

#include "app/device/DeviceController.h"
#include "app/jobroad/JobRoad.h"
#include "app/layers/LayerList.h"

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"

#include <QLabel>
#include <QMutexLocker>

QWidget* DocumentControllerWindowAdapter::Widget()
{
    return &w;
}

SelectionHolder& DocumentControllerWindowAdapter::Selection()
{
    return w.selectionHolder;
}

int DocumentControllerWindowAdapter::CurrentTool()
{
    return w.currentTool;
}

void DocumentControllerWindowAdapter::SetTool(int number)
{
    w.SetTool(number);
}

Point2 DocumentControllerWindowAdapter::ViewCenter()
{
    return w.ui && w.ui->ewEdit ? w.ui->ewEdit->ViewCentre() : Point2();
}

void DocumentControllerWindowAdapter::QueueMessage(const QString& text, qint32 code)
{
    w.QueueMessage(text, code);
}

void DocumentControllerWindowAdapter::WithdrawMessage(const QString& text)
{
    {
        QMutexLocker lock(&w.messageMutex);
        w.messageQueue.removeIf([&text](const MainWindow::QueuedMessage& m) { return m.text == text; });
    }
    if (w.messageLabel && w.messageLabel->text() == text)
        w.messageLabel->clear();
}

void DocumentControllerWindowAdapter::ShowStatusText(const QString& text)
{
    if (w.messageLabel)
        w.messageLabel->setText(text);
}

void DocumentControllerWindowAdapter::ShowHighlightMessage(const QString& text, bool information)
{
    w.ShowHighlightMessage(text, information);
}

void DocumentControllerWindowAdapter::ClearHighlightMessage()
{
    w.ClearHighlitMessage_Slot();
}

void DocumentControllerWindowAdapter::UpdateActionStates()
{
    w.UpdateActionStates();
}

void DocumentControllerWindowAdapter::UpdateUIForProtocol(bool beginner)
{
    w.m_deviceController->UpdateUIForProtocol(beginner);
}

void DocumentControllerWindowAdapter::RefreshStartFromBox()
{
    w.m_jobRoad->RefreshStartFromBox();
}

void DocumentControllerWindowAdapter::UpdateModeIndicators()
{
    w.jobRoad().UpdateModeIndicators();
}

void DocumentControllerWindowAdapter::UpdatePrintAndCutTransform()
{
    w.jobRoad().UpdatePrintAndCutTransform();
}

void DocumentControllerWindowAdapter::ClearLayerUsage()
{
    w.m_layerList->ClearLayerUsage();
}

void DocumentControllerWindowAdapter::DeleteSelected(bool cut)
{
    w.m_editCommands->DeleteSelected(cut);
}

int DocumentControllerWindowAdapter::RunModalDialog(QDialog* dialog)
{
    return w.RunModalDialog(dialog);
}

ArtBrowser* DocumentControllerWindowAdapter::ArtLibraryPanel()
{
    return w.artBrowser;
}

CutLibraryWidget* DocumentControllerWindowAdapter::MaterialLibraryPanel()
{
    return w.cutLibrary;
}

void DocumentControllerWindowAdapter::SetPendingDeviceImport(DeviceRecord* device)
{
    w.m_deviceController->pendingDeviceImport = device;
}

void DocumentControllerWindowAdapter::StopAutoSaveTimer()
{
    w.StopAutoSaveTimer();
}

void DocumentControllerWindowAdapter::StartAutoSaveTimer()
{
    w.StartAutoSaveTimer();
}

void DocumentControllerWindowAdapter::RestartAutoSaveInterval()
{
    w.autoSaveStartSeconds = w.clock->EpochSeconds();
}

void DocumentControllerWindowAdapter::SaveWindowPrefs()
{
    w.SaveWindowPrefs();
}
