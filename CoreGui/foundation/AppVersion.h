#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>

// Release channels: a higher number is a later, more stable stage.
enum ReleaseChannel
{
    ReleaseChannel_Dev = 0,
    ReleaseChannel_Nightly = 1,
    ReleaseChannel_Alpha = 2,
    ReleaseChannel_Beta = 3,
    ReleaseChannel_RC = 4,
    ReleaseChannel_Release = 5,
};

// A release build ("Release" channel): it uses the release settings folder
// and never offers to take over another build's preferences.
bool IsReleaseBuild();

// The running program's version text with its name suffix, as support data
// and crash logs name it.
QString AppVersionText();

// Channel name to number, iterated in key order.
const QMap<QString, int>& ReleaseChannelMap();

// A parsed version text: major.minor.patch[-channel][-build].
struct AppVersion
{
    QString text;
    qint32 major = 0;
    qint32 minor = 0;
    qint32 patch = 0;
    qint32 channel = ReleaseChannel_Release;
    double build = 0.0;
    bool valid = false;

    AppVersion() = default;
    explicit AppVersion(const QString& versionText);

    static AppVersion Current();
    static QString VersionText();
    static QString ChannelName();
    static QString BuildHash();
    // When the build was configured (UTC); invalid when unknown.
    static QDateTime BuildTime();
    static QString NameSuffix();
    // The release data the update check downloads; endpoint is the release
    // file server, kept in the preferences.
    static QString ReleaseDataUrl(const QString& endpoint);
    static QString DefaultReleaseEndpoint();

    bool operator==(const AppVersion& o) const;
    bool operator!=(const AppVersion& o) const { return !(*this == o); }
    bool operator<(const AppVersion& o) const;
    bool operator>(const AppVersion& o) const;
};
