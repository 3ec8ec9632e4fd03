#include "widgets/SwitchStyle.h"

#include "CoreGui/foundation/BuiltInResources.h"

#include <QCheckBox>

QString SwitchStyleSheet()
{
    return QStringLiteral(
        "QCheckBox::indicator { width: 16px; height: 16px; }\n"
        "QCheckBox::indicator:checked, QCheckBox::indicator:checked:hover, QCheckBox::indicator:checked:pressed "
        "{ image: url(:/res/icons/switch-on-128-g.png); }\n"
        "QCheckBox::indicator:unchecked, QCheckBox::indicator:unchecked:hover, "
        "QCheckBox::indicator:unchecked:pressed { image: url(:/res/icons/switch-off-128-r.png); }\n"
        "QCheckBox::indicator:checked:disabled { image: url(:/res/icons/switch-on-128-disabled.png); }\n"
        "QCheckBox::indicator:unchecked:disabled { image: url(:/res/icons/switch-off-128-disabled.png); }\n");
}

void ApplySwitchStyle(QCheckBox* box)
{
    RegisterBuiltInResources();
    box->setStyleSheet(SwitchStyleSheet());
}
