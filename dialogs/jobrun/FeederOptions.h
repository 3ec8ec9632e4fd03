#pragma once

#include <QDialog>

#include <memory>

class Protocol;
class QShowEvent;
struct DeviceRecord;
struct FeederOptionsForm;

// "Auto-feed settings": the automatic feed axis of a DSP controller. OK
// writes the device's "Feeder_" settings and the open project's feeder
// record and tells the window; Cancel stores nothing. The driver hides the
// options its controller lacks. GUI thread.
class FeederOptions : public QDialog
{
    Q_OBJECT

public:
    explicit FeederOptions(QWidget* parent = nullptr);
    // The window's opener: driver and device record set at once.
    FeederOptions(Protocol* driver, DeviceRecord* device, QWidget* parent = nullptr);
    ~FeederOptions() override;

    Protocol* protocol = nullptr;
    DeviceRecord* device = nullptr;

public slots:
    void on_cbEnableFeeding_stateChanged(int state);
    void on_cbDistanceType_currentIndexChanged(int index);
    void on_FeederOptions_accepted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadForm();
    void UpdateEnabled();

    std::unique_ptr<FeederOptionsForm> form;
    bool firstShow = true;
};
