#include "laser/LaserDrivers.h"

#include "laser/Protocol_JCZFiber.h"

void RegisterLaserDrivers()
{
    JCZFiberDescriptor::Register();
}
