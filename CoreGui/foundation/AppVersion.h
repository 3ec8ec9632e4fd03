#pragma once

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
