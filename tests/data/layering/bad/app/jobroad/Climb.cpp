#include "app/jobroad/Own.h"
#include "app/edit/Below.h"
#include "camera/panel/Panel.h"
#include "app/device/Above.h"
