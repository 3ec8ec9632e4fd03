#pragma once

// The generated forms of the two device settings dialogs, for code that
// reaches their controls by name (the tests).
#include "ui_DeviceSettingsDialog.h"
#include "ui_DeviceSettingsDialog_Galvo.h"
