#pragma once

#include <QPoint>
#include <QWidget>

#include <memory>

namespace Ui
{
class CornerWidget;
}

// A chooser of one of four corners, as a horizontal value (0 left, 2 right)
// and a vertical one (0 top, 2 bottom); it starts at the bottom left.
class CornerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CornerWidget(QWidget* parent = nullptr);
    ~CornerWidget() override;

    // (horizontal, vertical) as x and y.
    QPoint GetCorner() const { return QPoint(m_horizontal, m_vertical); }
    QPoint GetOrigin() const { return GetCorner(); }
    // Stores both values and checks the matching corner; a pair that names
    // no corner is stored and checks nothing.
    void SetOrigin(int horizontal, int vertical);
    // The group box title; the chosen corner stays.
    void SetTitle(const QString& title);

public slots:
    void on_rb_UL_clicked();
    void on_rb_UR_clicked();
    void on_rb_BL_clicked();
    void on_rb_BR_clicked();

private:
    std::unique_ptr<Ui::CornerWidget> ui;
    int m_horizontal = 0;
    int m_vertical = 2;
};
