#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class ReverseIntervalItemEntry;
}

// One scan-offset row of the device settings: the boxes show display units,
// the stored values are millimetres per second and millimetres.
class ReverseIntervalItemEntry : public QDialog
{
    Q_OBJECT

public:
    explicit ReverseIntervalItemEntry(QWidget* parent = nullptr);
    ~ReverseIntervalItemEntry() override;

    float Speed() const { return m_speed; }
    float LineShift() const { return m_lineShift; }
    float StartOffset() const { return m_startOffset; }

protected slots:
    void showEvent(QShowEvent* event) override;
    void on_buttonBox_accepted();

private:
    std::unique_ptr<Ui::ReverseIntervalItemEntry> ui;
    float m_speed = 0.0f;       // mm/s
    float m_lineShift = 0.0f;   // mm
    float m_startOffset = 0.0f; // mm
};
