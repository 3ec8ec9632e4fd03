/*
 * Keeps the chosen corner as two numbers beside a form's four radio buttons. Clicks set the
 * numbers through the slots; SetOrigin sets them directly and checks the button.
 */
#include "widgets/CornerWidget.h"

#include "ui_CornerWidget.h"

CornerWidget::CornerWidget(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::CornerWidget>())
{
    // setupUi connects the clicked slots by name, so renaming a button or a slot alone breaks the
    // link.
    ui->setupUi(this);
}

// Defined here, where Ui::CornerWidget is complete, as unique_ptr needs.
CornerWidget::~CornerWidget() = default;

void CornerWidget::SetOrigin(int horizontal, int vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    QRadioButton* button = nullptr;
    if (horizontal == 0 && vertical == 0)
        button = ui->rb_UL;
    else if (horizontal == 2 && vertical == 0)
        button = ui->rb_UR;
    else if (horizontal == 0 && vertical == 2)
        button = ui->rb_BL;
    else if (horizontal == 2 && vertical == 2)
        button = ui->rb_BR;
    if (button)
        button->setChecked(true);
}

void CornerWidget::SetTitle(const QString& title)
{
    ui->grpCorner->setTitle(title);
}

void CornerWidget::on_rb_UL_clicked()
{
    m_horizontal = 0;
    m_vertical = 0;
}

void CornerWidget::on_rb_UR_clicked()
{
    m_horizontal = 2;
    m_vertical = 0;
}

void CornerWidget::on_rb_BL_clicked()
{
    m_horizontal = 0;
    m_vertical = 2;
}

void CornerWidget::on_rb_BR_clicked()
{
    m_horizontal = 2;
    m_vertical = 2;
}
