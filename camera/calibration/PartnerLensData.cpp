#include "camera/calibration/PartnerLensData.h"

#include "CoreGui/laser/Protocol.h"
#include "laser/vendor/Protocol_Corvane.h"
#include "laser/vendor/Protocol_GRBL_iLaser.h"

#include <QDebug>

namespace
{
const QString kCorvane2 = QStringLiteral("Corvane 2 / Core");
const QString kCorvanePro = QStringLiteral("Corvane Pro");
const QString kILaser = QStringLiteral("iLaser");

PartnerLensHandler& Handler()
{
    static PartnerLensHandler handler;
    return handler;
}

bool RealTransfer(Protocol* driver, const QString& name, PartnerLensOp op)
{
    if (name == kCorvane2 || name == kCorvanePro)
    {
        auto* corvane = qobject_cast<Protocol_CorvaneNet*>(driver);
        if (!corvane)
            return false;
        return op == PartnerLensOp::Restore ? corvane->RestoreLensData() : corvane->WriteLensData();
    }
    if (name == kILaser)
    {
        auto* iLaser = qobject_cast<Protocol_GRBL_iLaser*>(driver);
        if (!iLaser)
            return false;
        return op == PartnerLensOp::Restore ? iLaser->RestoreCameraData() : iLaser->WriteCameraData();
    }
    return false;
}
} // namespace

bool IsPartnerLensDriver(const QString& driverName)
{
    return driverName == kCorvane2 || driverName == kCorvanePro || driverName == kILaser;
}

bool PartnerLensData(Protocol* driver, PartnerLensOp op)
{
    if (!driver)
        return false;
    const QString name = driver->GetName();
    if (!IsPartnerLensDriver(name))
        return false;
    if (const PartnerLensHandler& handler = Handler())
        return handler(driver, name, op);
    return RealTransfer(driver, name, op);
}

void SetPartnerLensHandler(PartnerLensHandler handler)
{
    Handler() = std::move(handler);
}
