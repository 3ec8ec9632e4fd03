#include "laser/dsp/DspDrivers.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "laser/dsp/Protocol_Ruida.h"
#include "laser/dsp/Protocol_Topwisdom.h"
#include "laser/dsp/Protocol_Trocen.h"

void RegisterDspDrivers()
{
    ProtocolDescriptor::SetFactory(QStringLiteral("Ruida"), []() -> Protocol* { return new Protocol_Ruida; });
    ProtocolDescriptor::SetFactory(QStringLiteral("Trocen-AWC"),
                                   []() -> Protocol* { return new Protocol_Trocen; });
    ProtocolDescriptor::SetFactory(QStringLiteral("TopWisdom"),
                                   []() -> Protocol* { return new Protocol_Topwisdom; });
}
