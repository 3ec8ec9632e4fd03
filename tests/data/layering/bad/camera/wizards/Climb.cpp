#include "camera/wizards/Own.h"
#include "camera/panel/Below.h"
#include "widgets/Panel.h"
#include "camera/tools/Above.h"
