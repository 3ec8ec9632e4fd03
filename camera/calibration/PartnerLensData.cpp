/*
 * Hands a calibration transfer to the driver's own restore or write routine, unless
 * SetPartnerLensHandler has put a function in place, which then decides the result.
 */
#include "camera/calibration/PartnerLensData.h"

#include "CoreGui/laser/Protocol.h"

namespace
{
PartnerLensHandler& Handler()
{
    // Built on first use, so it exists whenever either function asks for it.
    static PartnerLensHandler handler;
    return handler;
}
} // namespace

bool PartnerLensData(Protocol* driver, PartnerLensOp op)
{
    if (!driver || !driver->KeepsCameraCalibration())
        return false;
    if (const PartnerLensHandler& handler = Handler())
        return handler(driver, driver->GetName(), op);
    return op == PartnerLensOp::Restore ? driver->RestoreCameraCalibration() : driver->WriteCameraCalibration();
}

void SetPartnerLensHandler(PartnerLensHandler handler)
{
    Handler() = std::move(handler);
}
