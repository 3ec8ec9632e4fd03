#include "camera/capture/Own.h"
#include "widgets/Panel.h"
#include "camera/calibration/Above.h"
#include "camera/wizards/WizardGeometry.h"
