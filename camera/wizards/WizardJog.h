#pragma once

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/services/Core_MachineControl.h"

#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QPushButton>
#include <QString>

#include <functional>

// A wizard's jog by its own distance: the machine control takes the distance
// over as the jog setting, so the user's setting is put back afterwards.
inline void JogKeepingSetting(float dx, float dy, void* sender)
{
    ToolSettings& settings = GetAppGlobals().toolModel.GetSettings();
    const float kept = settings.GetJogDistance();
    if (Core_MachineControl* control = GetMachineControl())
        control->JogByDistance(dx, dy, 0.0f);
    settings.SetJogDistance(kept, sender);
}

inline void JogZKeepingSetting(float dz, void* sender)
{
    ToolSettings& settings = GetAppGlobals().toolModel.GetSettings();
    const float kept = settings.GetJogZDistance();
    if (Core_MachineControl* control = GetMachineControl())
        control->JogZByDistance(dz);
    settings.SetJogZDistance(kept, sender);
}

// A distance box of a wizard's jog pad, in millimetres.
inline float JogPadMm(const QDoubleSpinBox* box)
{
    return float(box->value()) / GetAppGlobals().units.lengthFactor;
}

// The camera wizards' jog pad: Home in the middle with Y+ above, Y- below
// and X- / X+ beside it, Z+ and Z- in the fourth column, from row 0 of
// `grid`. Each button is named as the wizard's slot for it expects.
struct JogPadButtons
{
    QPushButton* home = nullptr;
    QPushButton* yRear = nullptr;
    QPushButton* yFront = nullptr;
    QPushButton* left = nullptr;
    QPushButton* right = nullptr;
    QPushButton* zPos = nullptr;
    QPushButton* zNeg = nullptr;
};
// (object name, tool tip, icon) to the wizard's own kind of button.
using JogPadButtonMaker = std::function<QPushButton*(const char* name, const QString& tip, const char* icon)>;

inline JogPadButtons AddJogPad(QGridLayout* grid, const JogPadButtonMaker& make)
{
    auto tr = [](const char* text) { return QCoreApplication::translate("WizardJog", text); };
    JogPadButtons b;
    b.home = make("pbHomeXY", tr("Home"), ":/res/icons/home-3-128.png");
    b.yRear = make("pbYRear", tr("Jog Y+"), ":/res/icons/arrow-141-up-128.png");
    b.yFront = make("pbYFront", tr("Jog Y-"), ":/res/icons/arrow-203-down-128.png");
    b.left = make("pbLeft", tr("Jog X-"), ":/res/icons/arrow-88-left-128.png");
    b.right = make("pbRight", tr("Jog X+"), ":/res/icons/arrow-24-right-128.png");
    b.zPos = make("pbJogZPos", tr("Jog Z+"), ":/res/icons/arrow-up-6-128.png");
    b.zNeg = make("pbJogZNeg", tr("Jog Z-"), ":/res/icons/arrow-down-6-128.png");
    grid->addWidget(b.yRear, 0, 1);
    grid->addWidget(b.left, 1, 0);
    grid->addWidget(b.home, 1, 1);
    grid->addWidget(b.right, 1, 2);
    grid->addWidget(b.yFront, 2, 1);
    grid->addWidget(b.zPos, 0, 3);
    grid->addWidget(b.zNeg, 2, 3);
    return b;
}
