/*
 * Makes the preview widget expand both ways in its layout.
 */
#include "dialogs/PreviewWidget.h"

PreviewWidget::PreviewWidget(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}
