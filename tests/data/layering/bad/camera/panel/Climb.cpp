#include "camera/panel/Own.h"
#include "camera/calibration/Below.h"
#include "widgets/Panel.h"
#include "camera/wizards/Above.h"
