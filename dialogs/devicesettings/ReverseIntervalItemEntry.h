#pragma once

#include "CoreGui/settings/DeviceRecord.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class ReverseIntervalItemEntry;
}

// One row of a device's scan offset table. The caller writes and reads
// `entry` (millimetres per second and millimetres); the boxes show the
// current device's display units.
class ReverseIntervalItemEntry : public QDialog
{
    Q_OBJECT

public:
    explicit ReverseIntervalItemEntry(QWidget* parent = nullptr);
    ~ReverseIntervalItemEntry() override;

    ScanOffset entry{100.0f, 0.0f, 0.0f};

protected slots:
    void showEvent(QShowEvent* event) override;
    void on_buttonBox_accepted();

private:
    std::unique_ptr<Ui::ReverseIntervalItemEntry> ui;
    // What each box showed for the entry, and whether the entry lay in the
    // box's range: an unedited box gives back the entry's own value, not
    // its display rounded to the box's decimals.
    double m_shown[3] = {0.0, 0.0, 0.0};
    bool m_exact[3] = {false, false, false};
};
