/*
 * Builds the core services on first use and registers queries that read the applied theme from
 * them.
 */
#include "CoreGui/services/CoreServices.h"

#include "CoreGui/settings/AppPrefs.h"

CoreServices::CoreServices()
{
    // Both queries call GetCoreServices(), so neither may run before this constructor returns:
    // re-entering a static's initialisation is undefined.
    SetAppliedThemeQuery([] { return GetCoreServices().theme.IsApplied(); },
                         [] { return GetCoreServices().theme.GetName(); });
}

CoreServices& GetCoreServices()
{
    static CoreServices services;
    return services;
}
