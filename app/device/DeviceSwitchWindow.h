#pragma once

// What switching the current device asks of the window beyond its form:
// the receiver of the driver's messages, its galvo poll, the shared flags
// and the job road's refreshes that follow a new driver. GUI thread.

class CameraControlWidget;
class MoveLaserDock;
class ProtocolMsgCallback;
class QWidget;

class DeviceSwitchWindow
{
public:
    virtual ~DeviceSwitchWindow() = default;

    // The parent of the questions a driver asks during a send or upload.
    virtual QWidget* Widget() = 0;
    // Where the driver's lines go (any thread).
    virtual ProtocolMsgCallback* MessageCallback() = 0;
    // The status bar's message line loses the old device's text.
    virtual void ClearMessage() = 0;
    // The 50 ms poll of a galvo board's inputs: started for a galvo driver,
    // stopped with the driver.
    virtual void StartGalvoPoll() = 0;
    virtual void StopGalvoPoll() = 0;
    virtual void SetNonGalvoDriver(bool nonGalvo) = 0;
    // The rotary switch and output follow the current driver.
    virtual bool& RotaryOutputApplied() = 0;
    // Sets whether the window's boxes ignore their own change signals;
    // returns the setting before.
    virtual bool SetUpdatingControls(bool updating) = 0;
    virtual void UpdateUnitLabels() = 0;
    virtual MoveLaserDock* MoveDock() = 0;
    virtual CameraControlWidget* CameraPanel() = 0;
    // The layer list reads the galvo flag of the new driver.
    virtual void AdaptLayerList() = 0;

    // The job road's side of a device switch.
    virtual void ResetPrintAndCut() = 0;
    virtual void RefreshStartFromBox() = 0;
    virtual void UpdateModeIndicators() = 0;
    virtual void SetRotaryMode(int mode) = 0;
    virtual void SetRotaryMirror(bool on) = 0;
};
