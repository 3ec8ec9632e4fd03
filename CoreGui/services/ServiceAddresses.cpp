/*
 * Keeps one process-wide address record, made from the defaults at first use and replaced whole by
 * the setter, and tests whether a URL is a web address.
 */
#include "CoreGui/services/ServiceAddresses.h"

#include "CoreGui/foundation/AppVersion.h"

#include <QUrl>

namespace
{
ServiceAddresses& Current()
{
    static ServiceAddresses addresses = ServiceAddresses::Defaults();
    return addresses;
}
} // namespace

ServiceAddresses ServiceAddresses::Defaults()
{
    ServiceAddresses a;
    a.docsHome = QStringLiteral("https://kerfwerks.com/docs/");
    a.docsIndexBase = QStringLiteral("https://static.kerfwerks.com");
    a.releaseFileHost = QUrl(AppVersion::DefaultReleaseEndpoint()).host();
    a.releaseHost = QStringLiteral("kerfwerks.com");
    return a;
}

const ServiceAddresses& GetServiceAddresses()
{
    // The reference is to the live record, so values read through it change after the next
    // SetServiceAddresses.
    return Current();
}

void SetServiceAddresses(const ServiceAddresses& addresses)
{
    Current() = addresses;
}

bool IsWebUrl(const QUrl& url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}
