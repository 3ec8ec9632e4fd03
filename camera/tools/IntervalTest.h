#pragma once

#include "CoreGui/foundation/JobAction.h"
#include "CoreGui/foundation/Rect2.h"

#include <QDialog>
#include <QList>

class CutSetting;
class QDialogButtonBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class Shape;
struct DeviceRecord;

// Finds the scan line interval that engraves best: a grid of squares, each
// filled (or dithered) at another interval and labelled with it, handed to
// the window's job road. Values are kept per device. Modal; the opener sets
// the device before running it.
class IntervalTest : public QDialog
{
    Q_OBJECT

public:
    explicit IntervalTest(QWidget* parent = nullptr);
    ~IntervalTest() override;

    void SetDevice(DeviceRecord* record) { device = record; }

    // Builds the pattern anew; the bounds of every tile and label (mm).
    Rect2 Generate();
    const QList<Shape*>& Shapes() const { return m_shapes; }
    const QList<CutSetting*>& Settings() const { return m_settings; }

    QDoubleSpinBox* sbMinInterval = nullptr;
    QDoubleSpinBox* sbMaxInterval = nullptr;
    QDoubleSpinBox* sbSpeed = nullptr;
    QDoubleSpinBox* sbPower = nullptr;
    QSpinBox* sbSteps = nullptr;
    QDoubleSpinBox* sbSize = nullptr;
    QLabel* lblSpacingUnitMin = nullptr;
    QLabel* lblSpacingUnitMax = nullptr;
    QLabel* lblSpeedUnit = nullptr;
    QLabel* lblSizeUnit = nullptr;
    QRadioButton* rbFill = nullptr;
    QRadioButton* rbDither = nullptr;
    QPushButton* pbPreview = nullptr;
    QPushButton* pbFrame = nullptr;
    QPushButton* pbStart = nullptr;
    QPushButton* pbSend = nullptr;
    QPushButton* pbSave = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void on_pbPreview_clicked();
    void on_pbStart_clicked();
    void on_pbSend_clicked();
    void on_pbSave_clicked();
    void on_pbFrame_clicked();
    void on_IntervalTest_accepted();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Clear();
    void Run(JobAction action);

    DeviceRecord* device = nullptr; // not owned
    bool m_firstShow = true;
    QList<Shape*> m_shapes;
    QList<CutSetting*> m_settings;
};
