#pragma once

#include <QDockWidget>

class MoveLaserWidget;
class Protocol;
struct DeviceRecord;

// The dock that holds the move panel for the whole run.
class MoveLaserDock : public QDockWidget
{
    Q_OBJECT

public:
    explicit MoveLaserDock(QWidget* parent = nullptr);

    MoveLaserWidget* GetWidget() const { return panel; }
    // Title and the panel's texts again, after a language change.
    void Retranslate();
    // What a device that becomes current shows of the panel: the whole dock
    // is disabled for galvo markers.
    void ApplyDeviceRules(Protocol* driver, DeviceRecord* device);

    QSize sizeHint() const override { return QSize(320, 200); }

private:
    MoveLaserWidget* panel = nullptr; // child
};
