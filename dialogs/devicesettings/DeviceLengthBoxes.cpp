#include "dialogs/devicesettings/DeviceLengthBoxes.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/Units.h"

#include <QDoubleSpinBox>

double DeviceLengthBoxes::Mm(const QDoubleSpinBox* box) const
{
    const auto it = m_boxes.constFind(box);
    if (it != m_boxes.cend() && box->value() == it->shown)
        return it->mm;
    return box->value() / double(GetAppGlobals().units.lengthFactor);
}

void DeviceLengthBoxes::Set(QDoubleSpinBox* box, double mm, float minimum, float maximum, float step, int decimals)
{
    const Units& units = GetAppGlobals().units;
    const bool blocked = box->blockSignals(true);
    box->setRange(double(minimum), double(maximum));
    box->setValue(mm);
    UnitSpinBox::SetLengthValue(units, box, minimum, maximum, step, decimals);
    box->blockSignals(blocked);
    box->setSuffix(units.lengthAbbrev);
    m_boxes.insert(box, Entry{mm, box->value()});
}

void DeviceLengthBoxes::Swap(const QDoubleSpinBox* a, const QDoubleSpinBox* b)
{
    const auto ia = m_boxes.constFind(a);
    const auto ib = m_boxes.constFind(b);
    if (ia == m_boxes.cend() || ib == m_boxes.cend())
        return;
    const Entry ea = *ia;
    m_boxes[a] = *ib;
    m_boxes[b] = ea;
}
