/*
 * Hides the panel for a Protocol_Galvo driver; a null driver changes nothing.
 */
#include "widgets/Panel.h"

void Panel::Adapt(Protocol* driver)
{
    if (dynamic_cast<Protocol_Galvo*>(driver) != nullptr)
        Hide();
}
