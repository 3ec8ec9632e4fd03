#include "app/canvas/Own.h"
#include "app/shell/Below.h"
#include "camera/panel/Panel.h"
#include "app/layers/Above.h"
