#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class CalibrateSingleAxisDialog;
}

// Calibration of one galvo axis value: the size asked for, the size
// measured, and the value in use give the adjusted value
// (requested / measured x current); a measured size of 0 gives 0, which
// the caller takes as no change.
class CalibrateSingleAxisDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CalibrateSingleAxisDialog(QWidget* parent = nullptr);
    ~CalibrateSingleAxisDialog() override;

    void SetCurrentValue(double value);
    // The heading above the sizes, e.g. which galvo and axis.
    void SetTitle(QString title);
    double RequestedSize() const { return m_requested; }
    double MeasuredSize() const { return m_measured; }
    double CurrentValue() const { return m_current; }
    // Unrounded; the box shows two decimals.
    double AdjustedValue() const { return m_adjusted; }

public slots:
    void on_sbRequested_valueChanged(double value);
    void on_sbMeasured_valueChanged(double value);

private:
    void Recompute();

    std::unique_ptr<Ui::CalibrateSingleAxisDialog> ui;
    double m_requested = 0.0;
    double m_measured = 0.0;
    double m_current = 0.0;
    double m_adjusted = 0.0;
};
