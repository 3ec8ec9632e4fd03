/*
 * Passes the commands' requests on to one main window, held by reference, which must outlive this
 * adapter.
 */
#include "app/window/PrefsCommandsWindowAdapter.h"

#include "app/window/MainWindow.h"

QWidget* PrefsCommandsWindowAdapter::Widget()
{
    return &w;
}

void PrefsCommandsWindowAdapter::StoreWindowValues()
{
    w.SaveViewValues();
}

void PrefsCommandsWindowAdapter::ApplyPreferences()
{
    w.ApplyPreferences(false);
    w.PostPrefsSetup();
}
