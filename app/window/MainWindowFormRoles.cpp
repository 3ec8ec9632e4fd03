// A role's pointers are copied from the form by the names its list gives
// them; a name the form lacks does not compile.

#include "app/window/MainWindowFormRoles.h"
#include "app/window/MainWindowForm.h"

#define KW_ROLE_FILL(type, name) role.name = form.name;

LayerWidgets LayerWidgetsOf(const Ui_MainWindow& form)
{
    LayerWidgets role;
    KW_LAYER_WIDGETS(KW_ROLE_FILL)
    return role;
}

JobRoadWidgets JobRoadWidgetsOf(const Ui_MainWindow& form)
{
    JobRoadWidgets role;
    KW_JOBROAD_WIDGETS(KW_ROLE_FILL)
    return role;
}

EditWidgets EditWidgetsOf(const Ui_MainWindow& form)
{
    EditWidgets role;
    KW_EDIT_WIDGETS(KW_ROLE_FILL)
    return role;
}

DocumentWidgets DocumentWidgetsOf(const Ui_MainWindow& form)
{
    DocumentWidgets role;
    KW_DOCUMENT_WIDGETS(KW_ROLE_FILL)
    return role;
}

DeviceWidgets DeviceWidgetsOf(const Ui_MainWindow& form)
{
    DeviceWidgets role;
    KW_DEVICE_WIDGETS(KW_ROLE_FILL)
    return role;
}
