#include "app/window/MainWindow.h"
#include "app/window/MainWindowForm.h"
