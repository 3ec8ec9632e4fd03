#pragma once

// The widgets the document commands drive: the canvas, the File menu the
// recent projects join, the device box a project names its device in, and
// the print-and-cut switches and indicator a new project clears.

class EditWindow;
class LaserStatus;
class QAction;
class QDeviceComboBox;
class QMenu;

// The form objects this role drives, by their object names.
#define KW_DOCUMENT_WIDGETS(X)                                                                               \
    X(QAction, action_Open)                                                                                  \
    X(QAction, actionAlign_Output_to_Targets)                                                                \
    X(QAction, actionAlign_Output_to_Targets_no_scaling)                                                     \
    X(EditWindow, ewEdit)                                                                                    \
    X(QMenu, menu_File)                                                                                      \
    X(LaserStatus, lsLaserStatus)                                                                            \
    X(QDeviceComboBox, cbDeviceList)

// One non-owning pointer per object; the window's form fills them.
struct DocumentWidgets
{
#define KW_ROLE_DECLARE(type, name) type* name = nullptr;
    KW_DOCUMENT_WIDGETS(KW_ROLE_DECLARE)
#undef KW_ROLE_DECLARE
};
