#pragma once

#include "app/device/DeviceSwitchWindow.h"

class MainWindow;

// The window as the device switch sees it.
class DeviceSwitchWindowAdapter : public DeviceSwitchWindow
{
public:
    explicit DeviceSwitchWindowAdapter(MainWindow& window) : w(window) {}

    QWidget* Widget() override;
    ProtocolMsgCallback* MessageCallback() override;
    void ClearMessage() override;
    void StartGalvoPoll() override;
    void StopGalvoPoll() override;
    void SetNonGalvoDriver(bool nonGalvo) override;
    bool& RotaryOutputApplied() override;
    bool SetUpdatingControls(bool updating) override;
    void UpdateUnitLabels() override;
    MoveLaserDock* MoveDock() override;
    CameraControlWidget* CameraPanel() override;
    void AdaptLayerList() override;
    void ResetPrintAndCut() override;
    void RefreshStartFromBox() override;
    void UpdateModeIndicators() override;
    void SetRotaryMode(int mode) override;
    void SetRotaryMirror(bool on) override;

private:
    MainWindow& w;
};
