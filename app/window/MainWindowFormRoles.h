#pragma once

// Each controller's share of the window's form: the objects of its role and
// nothing else, handed over when the window wires its controllers.

#include "app/device/DeviceWidgets.h"
#include "app/document/DocumentWidgets.h"
#include "app/edit/EditWidgets.h"
#include "app/jobroad/JobRoadWidgets.h"
#include "app/layers/LayerWidgets.h"

struct Ui_MainWindow;

LayerWidgets LayerWidgetsOf(const Ui_MainWindow& form);
JobRoadWidgets JobRoadWidgetsOf(const Ui_MainWindow& form);
EditWidgets EditWidgetsOf(const Ui_MainWindow& form);
DocumentWidgets DocumentWidgetsOf(const Ui_MainWindow& form);
DeviceWidgets DeviceWidgetsOf(const Ui_MainWindow& form);
