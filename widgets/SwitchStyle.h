#pragma once

#include <QString>

class QCheckBox;

// The look of a check box drawn as a switch: a 16 x 16 indicator showing the
// green "on" or red "off" picture (grey ones while disabled).
QString SwitchStyleSheet();
void ApplySwitchStyle(QCheckBox* box);
