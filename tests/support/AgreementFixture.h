#pragma once

// Settings folders in which the program starts straight into its window:
// the agreement it carries counts as accepted and one device is set up.

#include "app/shell/EULAViewer.h"

#include "CoreGui/foundation/BuiltInResources.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// The fingerprint the program compares with "LastAcceptedEULA".
inline QString AcceptedAgreement()
{
    RegisterBuiltInResources();
    QFile text(QStringLiteral(":/res/EULA.html"));
    return QString::fromLatin1(
        DocumentFingerprint(text.open(QIODevice::ReadOnly) ? QString::fromUtf8(text.readAll()) : QString()));
}

// A "prefs.ini" in `folder` with the agreement accepted, `extra` and one
// G-code device without a link, unless `extra` brings its own list: the
// window connects its device at start, and tests must not open the
// computer's serial ports.
inline bool WriteReadySettings(const QString& folder, QJsonObject extra = {})
{
    if (!QDir().mkpath(folder))
        return false;
    if (!extra.contains(QStringLiteral("DeviceList")))
    {
        QJsonObject device;
        device.insert(QStringLiteral("Name"), QStringLiteral("GRBL"));
        device.insert(QStringLiteral("DisplayName"), QStringLiteral("Bench GRBL"));
        device.insert(QStringLiteral("Type"), QStringLiteral("None"));
        device.insert(QStringLiteral("Width"), 400.0);
        device.insert(QStringLiteral("Height"), 300.0);
        extra.insert(QStringLiteral("DeviceList"), QJsonArray{device});
        extra.insert(QStringLiteral("DefaultDevice"), 0);
    }
    if (!extra.contains(QStringLiteral("LastAcceptedEULA")))
        extra.insert(QStringLiteral("LastAcceptedEULA"), AcceptedAgreement());
    QFile file(folder + QStringLiteral("/prefs.ini"));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(extra).toJson()) > 0;
}

// The same with one GRBL machine on the serial port `port` (a pseudo-
// terminal's name, the only port a test harness lists), named
// `displayName`, of the device type `type`, that neither homes nor asks for
// its position at start.
inline bool WriteGrblSettings(const QString& folder, const QString& port, const QString& displayName,
                              const QString& type = QStringLiteral("GRBL"))
{
    QJsonObject settings;
    settings.insert(QStringLiteral("CommPort"), port);
    settings.insert(QStringLiteral("EnableDTR"), true);
    QJsonObject grbl;
    grbl.insert(QStringLiteral("Name"), type);
    grbl.insert(QStringLiteral("DisplayName"), displayName);
    grbl.insert(QStringLiteral("Type"), QStringLiteral("Serial"));
    grbl.insert(QStringLiteral("Width"), 400.0);
    grbl.insert(QStringLiteral("Height"), 300.0);
    grbl.insert(QStringLiteral("HomeOnStartup"), false);
    grbl.insert(QStringLiteral("PositionTimerEnable"), false);
    grbl.insert(QStringLiteral("Settings"), settings);
    return WriteReadySettings(folder, QJsonObject{{QStringLiteral("DeviceList"), QJsonArray{grbl}},
                                                  {QStringLiteral("DefaultDevice"), 0}});
}
