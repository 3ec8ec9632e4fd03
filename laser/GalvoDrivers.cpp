#include "laser/GalvoDrivers.h"

#include "laser/Protocol_BSLFiber.h"
#include "laser/Protocol_JCZFiber.h"

void RegisterGalvoDrivers()
{
    JCZFiberDescriptor::Register();
    BSLDescriptor::Register();
}
