#pragma once

#include <QPushButton>

// A push button that reports the pointer: HoverEnter and HoverLeave as it
// enters and leaves, HoverTrigger once it has stayed 200 ms. GUI thread.
class HoverPushButton : public QPushButton
{
    Q_OBJECT

public:
    explicit HoverPushButton(QWidget* parent = nullptr);
    ~HoverPushButton() override;

signals:
    void HoverEnter();
    void HoverLeave();
    void HoverTrigger();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void StopTimer();

    int m_hoverTimer = 0;
};
