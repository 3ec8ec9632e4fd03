/*
 * Supplies the program's version, channel and build data from macros set at build time, and parses
 * and compares version texts. The version macro is required, while the others have fallbacks. The
 * constructor splits a text into numbers and a channel, using the names in ReleaseChannelMap, and
 * the comparison operators work on those parts.
 */
#include "CoreGui/foundation/AppVersion.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

#include <exception>

#ifndef KW_VERSION_TEXT
#error "KW_VERSION_TEXT names the version (the project's, in CMakeLists.txt)"
#endif
#ifndef KW_BUILD_HASH
#define KW_BUILD_HASH ""
#endif
#ifndef KW_BUILD_TIME
#define KW_BUILD_TIME ""
#endif
#ifndef KW_RELEASE_CHANNEL
#define KW_RELEASE_CHANNEL "Release"
#endif

QString AppVersionText()
{
    return AppVersion::VersionText() + AppVersion::NameSuffix();
}

// The comparison is exact and case-sensitive, so a channel spelt "release" does not count.
bool IsReleaseBuild()
{
    return AppVersion::ChannelName() == QLatin1String("Release");
}

const QMap<QString, int>& ReleaseChannelMap()
{
    // The keys also become the alternatives in the constructor's pattern, so a channel added here
    // is recognised there; a key must not hold characters special to regular expressions.
    static const QMap<QString, int> map{
        {"Dev", ReleaseChannel_Dev},     {"Nightly", ReleaseChannel_Nightly},
        {"Alpha", ReleaseChannel_Alpha}, {"Beta", ReleaseChannel_Beta},
        {"RC", ReleaseChannel_RC},       {"Release", ReleaseChannel_Release},
    };
    return map;
}

AppVersion::AppVersion(const QString& versionText) : text(versionText)
{
    valid = false;
    try
    {
        const QMap<QString, int>& channels = ReleaseChannelMap();
        // The dots are left unescaped on purpose: 2_0_3 is read as 2.0.3.
        const QString pattern = QStringLiteral("(\\d+).(\\d+).(\\d+)[-]?\\b(") + channels.keys().join('|') +
                                QStringLiteral(")?[-]?(\\d*)");
        const QRegularExpression re(pattern);
        const QStringList caps = re.match(text).capturedTexts();

        // "2.0.3-Beta-4" gives 2, 0, 3, Beta and build 4. For "2.0.3" the channel capture is
        // empty, which the map lookup turns into Release, and the build becomes 0.
        auto cap = [&caps](int i, const QString& fallback) { return i < caps.size() ? caps.at(i) : fallback; };
        major = cap(1, "0").toInt();
        minor = cap(2, "0").toInt();
        patch = cap(3, "0").toInt();
        channel = channels.value(cap(4, "Release"), ReleaseChannel_Release);
        build = cap(5, "0").toDouble();
        valid = true;
    }
    catch (const std::exception&)
    {
        qDebug().noquote().nospace() << "Error parsing " << text;
        valid = false;
    }
}

AppVersion AppVersion::Current()
{
    return AppVersion(VersionText() + NameSuffix());
}

QString AppVersion::VersionText()
{
    return QStringLiteral(KW_VERSION_TEXT);
}

QString AppVersion::ChannelName()
{
    return QStringLiteral(KW_RELEASE_CHANNEL);
}

// A text that is not an ISO date gives an invalid QDateTime, so test isValid before using it.
QDateTime AppVersion::BuildTime()
{
    return QDateTime::fromString(QStringLiteral(KW_BUILD_TIME), Qt::ISODate);
}

QString AppVersion::BuildHash()
{
    return QStringLiteral(KW_BUILD_HASH);
}

QString AppVersion::NameSuffix()
{
    return QString();
}

QString AppVersion::DefaultReleaseEndpoint()
{
    return QStringLiteral("https://releases.kerfwerks.com");
}

QString AppVersion::ReleaseDataUrl(const QString& endpoint)
{
    QString base = endpoint;
    // Trailing slashes go, so that an endpoint gives the same address with or without them.
    while (base.endsWith('/'))
        base.chop(1);
    // Only the path takes the arguments: an endpoint may hold escapes such as %2F.
    return base + QStringLiteral("/%1/cv_private/%2.json").arg(QStringLiteral("Kerfwerks"), ChannelName());
}

// The source text takes no part: 2_0_3 equals 2.0.3.
bool AppVersion::operator==(const AppVersion& o) const
{
    return major == o.major && minor == o.minor && patch == o.patch && channel == o.channel && build == o.build;
}

// The first part that differs decides, so 2.0.9 is below 2.1.0 whatever their channels. Channels
// rank by their numbers in the map. Keep the parts the same as in operator==.
bool AppVersion::operator<(const AppVersion& o) const
{
    if (major != o.major)
        return major < o.major;
    if (minor != o.minor)
        return minor < o.minor;
    if (patch != o.patch)
        return patch < o.patch;
    if (channel != o.channel)
        return channel < o.channel;
    return build < o.build;
}

bool AppVersion::operator>(const AppVersion& o) const
{
    return o < *this;
}
