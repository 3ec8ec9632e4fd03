#pragma once

#include <QLabel>

// A label that reports left-button presses as clicks; presses do not reach
// the label itself. GUI thread.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
