/*
 * Holds one process-wide partner name, empty until it is set.
 */
#include "CoreGui/foundation/VendorBranding.h"

namespace
{
QString& Branding()
{
    static QString partner;
    return partner;
}
} // namespace

QString VendorBranding()
{
    return Branding();
}

void SetVendorBranding(const QString& partner)
{
    Branding() = partner;
}

bool IsVendorBrandingEnabled(const QString& partner)
{
    // Without the empty test, an empty name would match whenever no branding is set.
    return !partner.isEmpty() && Branding() == partner;
}
