/*
 * Ties each device type name to a factory for its driver class, so the registry can create the
 * right driver from the type alone.
 */
#include "laser/makers/VendorDrivers.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "laser/makers/Protocol_Corvane.h"
#include "laser/makers/Protocol_FabKit.h"
#include "laser/makers/Protocol_GRBL_iLaser.h"
#include "laser/makers/Protocol_Tessivo.h"
#include "laser/makers/Protocol_XTool.h"

namespace
{
template <typename Driver> void Give(const char* typeName)
{
    // The lambda captures nothing and builds a new driver on every call, so devices of one type do
    // not share driver state.
    ProtocolDescriptor::SetFactory(QString::fromLatin1(typeName), []() -> Protocol* { return new Driver; });
}
} // namespace

void RegisterVendorDrivers()
{
    Give<Protocol_XTool>("xTool");
    Give<Protocol_Tessivo>("Tessivo 2");
    Give<Protocol_Corvane1A3>("Corvane 1 A3");
    Give<Protocol_Corvane1A4>("Corvane 1 A4");
    Give<Protocol_Corvane2>("Corvane 2 / Core");
    Give<Protocol_Corvane3>("Corvane Pro");
    Give<Protocol_FabKit>("FabKit");
    Give<Protocol_GRBL_iLaser>("iLaser");
}
