/*
 * Holds the process's one registry, built on the first call.
 */
#include "app/device/DockRegistry.h"

DockRegistry& GetDockRegistry()
{
    static DockRegistry registry;
    return registry;
}
