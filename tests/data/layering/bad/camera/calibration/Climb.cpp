#include "camera/calibration/Own.h"
#include "camera/capture/Below.h"
#include "widgets/Panel.h"
#include "camera/panel/Above.h"
