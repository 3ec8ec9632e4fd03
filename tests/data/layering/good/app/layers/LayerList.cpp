#include "app/layers/LayerWidgets.h"
