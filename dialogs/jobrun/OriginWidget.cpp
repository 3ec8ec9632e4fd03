/*
 * Keeps the chosen anchor twice, as two stored values and as the checked radio button. A click
 * lets Qt check the button, then its slot passes that button's fixed pair to Clicked, which stores
 * and announces it. SetOrigin goes the other way, from values to button. No connect call appears
 * here: setupUi connects the on_..._clicked slots by object name, so a button renamed in the form
 * must have its slot renamed too.
 */
#include "dialogs/jobrun/OriginWidget.h"

#include "ui_OriginWidget.h"

OriginWidget::OriginWidget(QWidget* parent) : QFrame(parent), ui(std::make_unique<Ui::OriginWidget>())
{
    ui->setupUi(this);
    // Matches the initial values of m_horizontal and m_vertical, so GetOrigin and the buttons
    // agree from the start.
    ui->rb_BL->setChecked(true);
}

OriginWidget::~OriginWidget() = default;

void OriginWidget::SetOrigin(ALIGN_H horizontal, ALIGN_V vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    // Rows follow the vertical value and columns the horizontal one: Right (2) with Top (0) picks
    // buttons[0][2], rb_UR.
    QRadioButton* const buttons[3][3] = {{ui->rb_UL, ui->rb_UM, ui->rb_UR},
                                         {ui->rb_ML, ui->rb_MM, ui->rb_MR},
                                         {ui->rb_BL, ui->rb_BM, ui->rb_BR}};
    // setChecked never emits clicked, so this does not come back through Clicked.
    if (horizontal >= 0 && horizontal <= 2 && vertical >= 0 && vertical <= 2)
        buttons[vertical][horizontal]->setChecked(true);
}

void OriginWidget::GetOrigin(ALIGN_H& horizontal, ALIGN_V& vertical) const
{
    horizontal = m_horizontal;
    vertical = m_vertical;
}

void OriginWidget::SetCompact()
{
    // Remembered for Retranslate, because retranslateUi puts the form's title back.
    m_compact = true;
    ui->grpOrigin->setTitle(QString());
    setFrameShape(QFrame::NoFrame);
}

void OriginWidget::SetTitleHidden()
{
    m_titleHidden = true;
    ui->grpOrigin->setTitle(QString());
}

void OriginWidget::Retranslate()
{
    ui->retranslateUi(this);
    if (m_compact)
    {
        ui->grpOrigin->setTitle(QString());
        setFrameShape(QFrame::NoFrame);
    }
    else if (m_titleHidden)
        ui->grpOrigin->setTitle(QString());
}

void OriginWidget::Clicked(ALIGN_H horizontal, ALIGN_V vertical)
{
    // Stored before the signal, so a receiver that calls GetOrigin already reads the new pair.
    m_horizontal = horizontal;
    m_vertical = vertical;
    emit originChanged(horizontal, vertical);
}

void OriginWidget::on_rb_UR_clicked()
{
    Clicked(ALIGN_H_Right, ALIGN_V_Top);
}
void OriginWidget::on_rb_UM_clicked()
{
    Clicked(ALIGN_H_Center, ALIGN_V_Top);
}
void OriginWidget::on_rb_UL_clicked()
{
    Clicked(ALIGN_H_Left, ALIGN_V_Top);
}
void OriginWidget::on_rb_MR_clicked()
{
    Clicked(ALIGN_H_Right, ALIGN_V_Middle);
}
void OriginWidget::on_rb_MM_clicked()
{
    Clicked(ALIGN_H_Center, ALIGN_V_Middle);
}
void OriginWidget::on_rb_ML_clicked()
{
    Clicked(ALIGN_H_Left, ALIGN_V_Middle);
}
void OriginWidget::on_rb_BR_clicked()
{
    Clicked(ALIGN_H_Right, ALIGN_V_Bottom);
}
void OriginWidget::on_rb_BM_clicked()
{
    Clicked(ALIGN_H_Center, ALIGN_V_Bottom);
}
void OriginWidget::on_rb_BL_clicked()
{
    Clicked(ALIGN_H_Left, ALIGN_V_Bottom);
}
