#include "laser/VendorDrivers.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "laser/Protocol_XTool.h"

void RegisterVendorDrivers()
{
    ProtocolDescriptor::SetFactory(QStringLiteral("xTool"), []() -> Protocol* { return new Protocol_XTool; });
}
