#include "app/layers/Own.h"
#include "app/canvas/Below.h"
#include "camera/panel/Panel.h"
#include "app/edit/Above.h"
