#include "app/shell/DiscoveryRunners.h"

#include "dialogs/devicesetup/DevicesDialog.h"
#include "dialogs/devicesetup/discovery/BridgeDiscoveryWizard.h"

// The device list's bridge button runs the bridge search in its normal mode.
void RegisterDiscoveryRunners()
{
    DevicesDialog::bridgeRunner = [](QWidget* parent, FoundDevice& found)
    {
        BridgeDiscoveryWizard wizard(parent);
        if (wizard.exec() != QDialog::Accepted)
            return false;
        found = wizard.result;
        return true;
    };
}
