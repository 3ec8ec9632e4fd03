#include "app/window/DeviceSwitchWindowAdapter.h"

#include "app/jobroad/JobRoad.h"
#include "app/layers/LayerList.h"
#include "app/window/MainWindow.h"

#include <QLabel>

#include <utility>

QWidget* DeviceSwitchWindowAdapter::Widget()
{
    return &w;
}

ProtocolMsgCallback* DeviceSwitchWindowAdapter::MessageCallback()
{
    return &w;
}

void DeviceSwitchWindowAdapter::ClearMessage()
{
    if (w.messageLabel)
        w.messageLabel->clear();
}

void DeviceSwitchWindowAdapter::StartGalvoPoll()
{
    w.galvoTimerId = w.startTimer(50, Qt::CoarseTimer);
}

void DeviceSwitchWindowAdapter::StopGalvoPoll()
{
    if (w.galvoTimerId)
        w.killTimer(w.galvoTimerId);
    w.galvoTimerId = 0;
}

void DeviceSwitchWindowAdapter::SetNonGalvoDriver(bool nonGalvo)
{
    w.nonGalvoDriver = nonGalvo;
}

bool& DeviceSwitchWindowAdapter::RotaryOutputApplied()
{
    return w.rotaryOutputApplied;
}

bool DeviceSwitchWindowAdapter::SetUpdatingControls(bool updating)
{
    return std::exchange(w.updatingControls, updating);
}

void DeviceSwitchWindowAdapter::UpdateUnitLabels()
{
    w.UpdateUnitLabels();
}

MoveLaserDock* DeviceSwitchWindowAdapter::MoveDock()
{
    return w.moveDock;
}

CameraControlWidget* DeviceSwitchWindowAdapter::CameraPanel()
{
    return w.cameraPanel;
}

void DeviceSwitchWindowAdapter::AdaptLayerList()
{
    w.layerList().AdaptLayerListToDevice();
    w.layerList().RefreshCutSettingsList();
}

void DeviceSwitchWindowAdapter::ResetPrintAndCut()
{
    if (w.m_jobRoad)
        w.m_jobRoad->ResetPrintAndCut();
}

void DeviceSwitchWindowAdapter::RefreshStartFromBox()
{
    w.jobRoad().RefreshStartFromBox();
}

void DeviceSwitchWindowAdapter::UpdateModeIndicators()
{
    w.jobRoad().UpdateModeIndicators();
}

void DeviceSwitchWindowAdapter::SetRotaryMode(int mode)
{
    w.jobRoad().SetRotaryMode(mode);
}

void DeviceSwitchWindowAdapter::SetRotaryMirror(bool on)
{
    w.jobRoad().SetRotaryMirror(on);
}
