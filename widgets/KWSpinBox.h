#pragma once

#include <QDoubleSpinBox>

// A double spin box that leaves the application's shortcuts their keys while
// it has the focus.
class KWSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit KWSpinBox(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
};
