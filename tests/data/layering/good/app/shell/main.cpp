#include "app/shell/CrashHandler.h"
#include "app/window/RunApplication.h"
#include "laser/dsp/DspDrivers.h"
