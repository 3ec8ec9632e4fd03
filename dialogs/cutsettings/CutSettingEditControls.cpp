/*
 * Sets groups of widgets in one call for the layer settings dialogs and translates between stored
 * values and what the controls can show. The functions keep no state of their own; the unit
 * helpers read the current units from the app globals on each call.
 */
#include "dialogs/cutsettings/CutSettingEditControls.h"

#include "CoreGui/foundation/AppGlobals.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>

namespace CutSettingControls
{
void SetVisible(std::initializer_list<QWidget*> widgets, bool visible)
{
    for (QWidget* w : widgets)
        w->setVisible(visible);
}

void SetEnabled(std::initializer_list<QWidget*> widgets, bool enabled)
{
    for (QWidget* w : widgets)
        w->setEnabled(enabled);
}

void CheckOneOf(std::initializer_list<QAbstractButton*> buttons, int which)
{
    // The list must not be empty, and the first button's group stands for the rest.
    QButtonGroup* group = (*buttons.begin())->group();
    const bool groupExclusive = group && group->exclusive();
    // An exclusive group refuses to uncheck its checked button, so clearing them needs exclusivity
    // off until the loop is done.
    if (group)
        group->setExclusive(false);
    int i = 0;
    for (QAbstractButton* button : buttons)
    {
        const bool autoExclusive = button->autoExclusive();
        button->setAutoExclusive(false);
        button->setChecked(i++ == which);
        button->setAutoExclusive(autoExclusive);
    }
    if (group)
        group->setExclusive(groupExclusive);
}

qint32 CheckedScanOrder(QAbstractButton* independent, QAbstractButton* groups, QAbstractButton* all, qint32 current)
{
    if (independent->isChecked())
        return 0;
    if (groups->isChecked())
        return 1;
    if (all->isChecked())
        return 2;
    return current;
}

void StoreCount(qint32& field, const QSpinBox* box)
{
    // With a box whose minimum is 1, a stored -1 clamps to 1; a box still at 1 matches, and the -1
    // stays.
    if (box->value() != std::clamp(field, box->minimum(), box->maximum()))
        field = box->value();
}

bool IntervalsInMillimetres()
{
    const int system = GetAppGlobals().units.system;
    return system == 4 || system == 5;
}

DisplayFactors CurrentDisplayFactors()
{
    const Units& units = GetAppGlobals().units;
    return {units.lengthFactor, units.speedFactor, IntervalsInMillimetres() ? 1.0f : units.lengthFactor};
}
} // namespace CutSettingControls
