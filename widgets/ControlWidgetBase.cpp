/*
 * Registers in the constructor and unregisters in the destructor, leaving the model no dangling
 * listener.
 */
#include "widgets/ControlWidgetBase.h"

#include "CoreGui/foundation/AppGlobals.h"

ControlWidgetBase::ControlWidgetBase(QWidget* parent) : QWidget(parent)
{
    GetAppGlobals().toolModel.AddListener(this);
}

ControlWidgetBase::~ControlWidgetBase()
{
    GetAppGlobals().toolModel.RemoveListener(this);
}
