/*
 * Keeps the shapes it is opened with and counts the ApplyChanges calls in applied.
 */
#include "dialogs/SlotResizerDialog.h"

SlotResizerDialog::SlotResizerDialog(QWidget* parent, const QList<Shape*>& selection)
    : QDialog(parent), shapes(selection)
{
    setObjectName(QStringLiteral("SlotResizerDialog"));
    setWindowTitle(tr("Resize Slots"));
}

void SlotResizerDialog::ApplyChanges()
{
    ++applied;
}
