#pragma once

#include <QLabel>

// A one-line label of plain text that never asks for more width than a few
// characters: a text too long for it is drawn elided in the middle (the
// end of a file name stays in sight) and shown whole as its tooltip. A
// status line, so a long message cannot widen the window.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // The text as drawn now.
    QString ShownText() const;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QRect TextRect() const;
};
