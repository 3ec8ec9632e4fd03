/*
 * Hands registration to the two driver descriptors, which run in turn.
 */
#include "laser/galvo/GalvoDrivers.h"

#include "laser/galvo/Protocol_BSLFiber.h"
#include "laser/galvo/Protocol_JCZFiber.h"

void RegisterGalvoDrivers()
{
    JCZFiberDescriptor::Register();
    BSLDescriptor::Register();
}
