#include "app/edit/Own.h"
#include "app/layers/Below.h"
#include "camera/panel/Panel.h"
#include "app/jobroad/Above.h"
