#pragma once

#include "CoreGui/laser/MachineLimits.h"

#include <QJsonObject>
#include <QString>

// One controller the device search identified, with what the new device
// should start from. A plain value: the search keeps its finds in a list and
// hands one back.
struct DiscoveredDevice
{
    QString deviceType;  // a registered device type, or "M2 Nano" for the unsupported entry
    QString port;        // a serial port, an FTDI serial number, a USB id text, or empty
    float width = 0.0f;  // mm
    float height = 0.0f; // mm
    QString description;
    qint32 sMax = 0;       // the controller's spindle maximum ($30)
    qint32 statusMask = 0; // $10
    qint32 laserMode = -1; // $32; -1 when not read
    qint32 connectionKind = 0;
    bool perMinuteUnits = false;
    qint32 baudRate = 115200; // 0 when no rate applies
    bool homeOnStartup = true;
    bool enableDTR = true;
    bool isDSP = false;
    bool isGalvo = false;
    bool supported = true;
    QJsonObject settings; // a partial device profile laid over the new record
    MachineLimits limits;
};

// Every fixed wait of the device searches in one place, so that tests can
// run them against real peers at a fraction of the time. Milliseconds.
struct DiscoveryTiming
{
    // Serial identification.
    int openWait = 1500;
    int bannerPhase = 2000;
    int bannerLine = 2000;
    int pause = 50;
    int grblFirstReply = 1000;
    int grblLine = 200;
    int grblVersionPhase = 1000;
    int grblCQueryPhase = 1500;
    int xtoolPhase = 700;
    int beforeSettings = 100;
    int settingsFrom = 1000;
    int settingsUntil = 2000;
    int smoothieStatusPhase = 1000;
    int smoothieConfigPhase = 3000;
    int smoothieConfigLine = 100;
    // Driver probes.
    int topWisdomPause = 200;
    int galvoWait = 3000;
    int galvoPoll = 20;
    int progressSettle = 10;
    // Network scans.
    int scanTick = 500;
    int bridgePingWait = 3000;
    int modulePingWait = 4000;
    int bridgeTestLimit = 5000;
    int bridgeTestOpened = 25;
    int bridgePingStart = 30;
    int modulePingStart = 1;
    int moduleArpEvery = 500;
    int processKillWait = 100;
    // Wi-Fi set-up.
    int wifiPoll = 100;
    int wifiRetryAfter = 15000;
    // USB finder.
    int usbPoll = 500;

    // Every value divided by `divisor` (at least 1 ms each).
    DiscoveryTiming DividedBy(int divisor) const;

    // The values the searches use; the defaults unless a test changed them.
    static DiscoveryTiming& Current();
};

// Sleeps on the GUI thread without handling events: the searches block by
// design under their modal progress dialog.
void DiscoveryPause(int ms);
