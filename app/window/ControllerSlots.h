#pragma once

class QObject;

// Connects a controller's slots named on_<object>_<signal>(...) to the
// signals of the objects of that name below `root` (the window's form), the
// way Qt's own by-name wiring does for the window's slots. One list of form
// names thus keeps menus, hot keys and help keys in step wherever the slot
// lives. Returns the number of connections made; a slot whose object is
// missing is reported in the debug log.
int ConnectControllerSlots(QObject* controller, QObject* root);
