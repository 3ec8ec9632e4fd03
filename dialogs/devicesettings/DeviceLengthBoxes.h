#pragma once

#include <QHash>

class QDoubleSpinBox;

// The length boxes of the device dialogs. A box keeps the exact millimetres
// it was given for as long as it shows the value it was given, so a unit
// switch or OK without an edit never stores the rounded display; an edited
// box is converted back through the display length factor.
class DeviceLengthBoxes
{
public:
    double Mm(const QDoubleSpinBox* box) const;
    // Shows `mm` in the display unit with the range and step (millimetres)
    // and decimals converted as every length box is, signals blocked.
    void Set(QDoubleSpinBox* box, double mm, float minimum, float maximum, float step, int decimals);
    // The two boxes trade what they hold (their shown values are swapped by
    // the caller).
    void Swap(const QDoubleSpinBox* a, const QDoubleSpinBox* b);
    void Clear() { m_boxes.clear(); }

private:
    struct Entry
    {
        double mm = 0.0;
        double shown = 0.0;
    };
    QHash<const QDoubleSpinBox*, Entry> m_boxes;
};
