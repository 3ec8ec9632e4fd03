#pragma once

#include <QString>

// The partner branding of this edition: the partner's name ("Carvessa",
// ...) or empty for none. The shell sets it from the edition's setting at
// start-up; tests switch it for the length of a test. GUI thread.
QString VendorBranding();
void SetVendorBranding(const QString& partner);
// The branding names this partner.
bool IsVendorBrandingEnabled(const QString& partner);
