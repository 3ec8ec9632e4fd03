#include "app/document/Own.h"
#include "app/device/Below.h"
#include "camera/panel/Panel.h"
#include "app/window/Above.h"
