#include "app/shell/CrashHandler.h"
#include "app/window/RunApplication.h"

#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "formats/svg/SVGTranslator.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/galvo/GalvoDrivers.h"
#include "laser/makers/VendorDrivers.h"

namespace
{
// The built-in kinds: device types exist before any window; the connection
// kinds come after the translations, for their labels.
void RegisterBuiltIns()
{
    SVGTranslator::InstallBarCodeImporter();
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterDspDrivers();
    RegisterGalvoDrivers();
    RegisterVendorDrivers();
    ConnectionRegistry::RegisterKinds();
}
} // namespace

int main(int argc, char* argv[])
{
    // A machine fault from here on ends in the crash log and the result 1.
    InstallCrashHandler();
    return RunApplication(argc, argv, RegisterBuiltIns);
}
