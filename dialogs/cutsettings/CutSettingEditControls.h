#pragma once

// Control helpers the gantry and the galvo layer settings dialogs share.

#include <QtGlobal>

#include <initializer_list>

class QAbstractButton;
class QSpinBox;
class QWidget;

namespace CutSettingControls
{
void SetVisible(std::initializer_list<QWidget*> widgets, bool visible);
void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled);
// Checks the button at `which` and clears the others; a value that names
// none of them leaves all unchecked.
void CheckOneOf(std::initializer_list<QAbstractButton*> buttons, int which);
// The scan order of three radio buttons; `current` when none is checked.
qint32 CheckedScanOrder(QAbstractButton* independent, QAbstractButton* groups, QAbstractButton* all, qint32 current);
// A count the box cannot show (the default -1: unset) stays while the box
// still shows what it was loaded with.
void StoreCount(qint32& field, const QSpinBox* box);
// Unit systems 4 and 5 keep intervals in millimetres.
bool IntervalsInMillimetres();
// What the boxes multiply millimetre values by in the current units:
// lengths, speeds and line intervals.
struct DisplayFactors
{
    float length;
    float speed;
    float interval;
};
DisplayFactors CurrentDisplayFactors();
} // namespace CutSettingControls
