#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/ToolModel.h"

#include <QWidget>

// Base of the machine-control panels: registered with the jog and position
// model while it lives, which tells it of every change of the jog settings
// with the object that made it, so a panel can skip its own changes.
class ControlWidgetBase : public QWidget, public ToolSettingsListener
{
public:
    explicit ControlWidgetBase(QWidget* parent = nullptr);
    ~ControlWidgetBase() override;

    void OnToolSettingsChanged(void* sender) override = 0;
    // Defined by the panels: what they show of a position, and how they
    // join the machine-control service.
    virtual void ShowPosition(const AxisPosition& position) = 0;
    virtual void ConnectMachineControl() = 0;
};
