#include "app/window/MainWindowForm.h"
