/*
 * popupShown goes out first, so a directly connected slot finishes before the base opens the list.
 */
#include "widgets/QDynamicComboBox.h"

QDynamicComboBox::QDynamicComboBox(QWidget* parent) : QComboBox(parent) {}

void QDynamicComboBox::showPopup()
{
    emit popupShown();
    QComboBox::showPopup();
}
