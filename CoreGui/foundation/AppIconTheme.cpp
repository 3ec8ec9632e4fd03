/*
 * Keeps the current icon theme in a variable for callers and mirrors it to an application property
 * for the icon-engine plug-in.
 */
#include "CoreGui/foundation/AppIconTheme.h"

#include <QCoreApplication>
#include <QVariant>

namespace
{
KWIconTheme g_current;
} // namespace

void SetAppIconTheme(const KWIconTheme& theme)
{
    // The plug-in converts the property by either name.
    qRegisterMetaType<IconTheme>("KWIconTheme");
    g_current = theme;
    // Without an application object only the variable is set; the property then waits for the next
    // call.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(kIconThemeProperty, QVariant::fromValue(theme));
}

KWIconTheme CurrentAppIconTheme()
{
    return g_current;
}
