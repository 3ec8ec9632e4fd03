/*
 * Builds a three by three grid of radio buttons and keeps the chosen anchor as a horizontal and
 * vertical pair. A click stores the pair and emits originChanged, while SetOrigin stores it and
 * checks the button silently.
 */
#include "dialogs/OriginWidget.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

OriginWidget::OriginWidget(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 0, 2, 0);
    auto* group = new QGroupBox(tr("Origin"), this);
    group->setObjectName(QStringLiteral("grpOrigin"));
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(0, 0, 0, 0);
    static const char* const names[3][3] = {
        {"rb_UL", "rb_UM", "rb_UR"}, {"rb_ML", "rb_MM", "rb_MR"}, {"rb_BL", "rb_BM", "rb_BR"}};
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            auto* button = new QRadioButton(group);
            button->setObjectName(QString::fromLatin1(names[row][column]));
            grid->addWidget(button, row, column);
            m_buttons[row][column] = button;
            // clicked reports user clicks but not setChecked, which keeps SetOrigin from emitting
            // the signal.
            connect(button, &QRadioButton::clicked, this,
                    [this, row, column]
                    {
                        // The grid position is the enum value: "rb_MR" at row 1, column 2 gives
                        // middle and right.
                        m_horizontal = ALIGN_H(column);
                        m_vertical = ALIGN_V(row);
                        emit originChanged(m_horizontal, m_vertical);
                    });
        }
    }
    outer->addWidget(group);
    // Matches the initial members, left and bottom.
    m_buttons[2][0]->setChecked(true);
}

void OriginWidget::SetOrigin(ALIGN_H horizontal, ALIGN_V vertical)
{
    m_horizontal = horizontal;
    m_vertical = vertical;
    // Guards the array index; out of range, the earlier button stays checked although GetOrigin
    // returns the new pair.
    if (horizontal >= 0 && horizontal <= 2 && vertical >= 0 && vertical <= 2)
        m_buttons[vertical][horizontal]->setChecked(true);
}

void OriginWidget::GetOrigin(ALIGN_H& horizontal, ALIGN_V& vertical) const
{
    horizontal = m_horizontal;
    vertical = m_vertical;
}
