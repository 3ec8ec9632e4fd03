#include "CoreGui/foundation/BuiltInResources.h"

#include <QtGlobal>

// At global scope, as Q_INIT_RESOURCE requires.
static bool InitKerfwerksResources()
{
    Q_INIT_RESOURCE(kerfwerks);
    return true;
}

void RegisterBuiltInResources()
{
    static const bool registered = InitKerfwerksResources();
    Q_UNUSED(registered);
}
