#pragma once

// The Designer forms of the layer settings dialogs: Ui::CutSettingEdit for
// gantry devices and Ui::CutSettingEditGalvo for galvo devices, built by uic
// from the .ui files beside this header. The forms hold no logic; the dialog
// that calls setupUi declares the on_<object>_<signal> slots they connect by
// name. Their pictures come from the built-in resources, so register those
// (RegisterBuiltInResources) before building a form.

#include "ui_CutSettingEdit.h"
#include "ui_CutSettingEditGalvo.h"
