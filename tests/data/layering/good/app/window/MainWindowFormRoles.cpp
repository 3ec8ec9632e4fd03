#include "app/window/MainWindowForm.h"

#include "app/layers/LayerWidgets.h"
