#pragma once

#include <QDialog>
#include <QPoint>

class Protocol;
class QDoubleSpinBox;
class QPushButton;
struct DeviceRecord;

// Test firing of the Corvane devices: a toggle keeps the laser firing at the
// chosen power until released, and seven buttons run G-code macros kept per
// device (a right click edits one). Destroying the dialog always sends the
// laser-off command. The opener sets the driver and the device.
class Corvane2TestFire : public QDialog
{
    Q_OBJECT

public:
    explicit Corvane2TestFire(QWidget* parent = nullptr);
    ~Corvane2TestFire() override;

    void SetDriver(Protocol* laser) { driver = laser; }
    void SetDevice(DeviceRecord* record) { device = record; }

    // "fire <power>\n", or "fire off\n" for 0. False when the driver refused
    // it (a refused laser-off stops the driver and is sent once more).
    bool SetFire(float power);
    void LoadMacroLabels();
    void RunMacro(const QString& macroName);
    void EditMacro(const QString& macroName);

    QPushButton* pbFireLaser = nullptr;
    QDoubleSpinBox* sbLaserValue = nullptr;
    // A to G.
    QPushButton* macroButtons[7] = {};

public slots:
    void on_pbFireLaser_clicked(bool checked);
    void on_sbLaserValue_valueChanged(double arg1);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetMacrosEnabled(bool enabled);

    Protocol* driver = nullptr;     // not owned
    DeviceRecord* device = nullptr; // not owned
};
