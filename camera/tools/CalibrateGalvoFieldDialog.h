#pragma once

#include <QDialog>

class QDialogButtonBox;
class QDoubleSpinBox;

// Changes a galvo device's field size while keeping real job sizes: both
// galvo scales follow the field in proportion. The opener writes the
// members, runs the dialog and reads the new field and scales back.
class CalibrateGalvoFieldDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CalibrateGalvoFieldDialog(QWidget* parent = nullptr);
    ~CalibrateGalvoFieldDialog() override;

    // Shows the members (the maximum box excepted).
    void UpdateDisplay();

    // Sizes in the opener's display unit, scales as factors (1 = 100 %).
    float currentField = 100.0f;
    float newField = 100.0f;
    float maximumField = 1000.0f;
    float galvo1Scale = 1.0f;
    float galvo2Scale = 1.0f;
    float adjustedGalvo1Scale = 1.0f;
    float adjustedGalvo2Scale = 1.0f;

    QDoubleSpinBox* sbNewField = nullptr;
    QDoubleSpinBox* sbCurrentField = nullptr;
    QDoubleSpinBox* sbMaximumField = nullptr;
    QDoubleSpinBox* sbG1Scale = nullptr;
    QDoubleSpinBox* sbG2Scale = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

public slots:
    void on_sbNewField_valueChanged(double value);
};
