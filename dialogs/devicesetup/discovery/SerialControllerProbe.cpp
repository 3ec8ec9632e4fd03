// Identifying a G-code controller on a serial port: the start-up banner,
// then the GRBL-family or the Smoothieware dialogue.

#include "dialogs/devicesetup/discovery/DeviceDiscoveryWizard.h"

#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/Connection_Serial.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QProgressDialog>

#include <cmath>
#include <memory>

namespace
{
// Largest work area believed from a controller's settings.
constexpr float kMaxBedMm = 15000.0f;

struct ProbeSetup
{
    int baud = 115200;
    bool dtr = false;
    bool hardwareFlow = false;
    const char* logName = "";
};

ProbeSetup SetupFor(int probeType)
{
    switch (probeType)
    {
    case 2:
        return {115200, true, true, ""};
    case 3:
        return {230400, true, false, "Gerbil"};
    case 5:
        return {230400, false, false, "XTool"};
    default:
        return {115200, false, false, ""};
    }
}

std::unique_ptr<Connection> MakeSerial(const QString& port, const ProbeSetup& setup)
{
    std::unique_ptr<Connection> link(DiscoverySources::Current().MakeConnection(ConnectionType_Serial, true));
    if (auto* serial = dynamic_cast<Connection_Serial*>(link.get()))
    {
        serial->SetPortFilter(port);
        serial->hardwareFlow = setup.hardwareFlow;
        serial->dtrOnOpen = setup.dtr;
        serial->baudRate = setup.baud;
    }
    return link;
}

// One line within the time, trimmed; false when none came. Links without
// a timed read poll their line reader.
bool ReadLine(Connection* link, QString& line, int timeoutMs)
{
    QByteArray raw;
    bool got = false;
    if (auto* serial = dynamic_cast<Connection_Serial*>(link))
        got = serial->ReadLineTimed(raw, timeoutMs);
    else
    {
        QElapsedTimer timer;
        timer.start();
        while (!(got = link->ReadLine(raw)) && timer.elapsed() < timeoutMs)
            DiscoveryPause(1);
    }
    line = got ? QString::fromLatin1(raw).trimmed() : QString();
    return got;
}

void Write(Connection* link, const char* text)
{
    link->Write(text, int(qstrlen(text)));
}

// A digit of a version text; a line too short for it reads as 0.
int DigitAt(const QString& line, int position)
{
    if (position >= line.size())
        return 0;
    return line.at(position).unicode() - '0';
}

bool Readable(const QString& line)
{
    for (const QChar c : line)
    {
        if (!c.isPrint() && c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            return false;
    }
    return true;
}

QJsonArray ReverseIntervalsFor(const QString& model)
{
    QList<QPair<float, int>> rows;
    if (model == QLatin1String("xTool D1"))
        rows = {{0.08f, 50}, {0.15f, 100}};
    else if (model == QLatin1String("xTool D1Pro"))
        rows = {{0.06f, 50}, {0.10f, 100}, {0.08f, 200}, {0.08f, 300}, {0.10f, 400}};
    QJsonArray out;
    for (const auto& [shift, speed] : rows)
        out.append(QJsonObject{{QStringLiteral("LineShift"), double(shift)}, {QStringLiteral("Speed"), speed}});
    return out;
}
} // namespace

bool DeviceDiscoveryWizard::ProbeSerialPort(const QString& port, int probeType, QProgressDialog* progress,
                                            int progressValue)
{
    const DiscoveryTiming& timing = DiscoveryTiming::Current();
    ProbeSetup setup = SetupFor(probeType);
    const auto logAttempt = [this](const ProbeSetup& s)
    {
        if (s.baud == 230400)
            Log(QStringLiteral("attempting connection... 230400, %1 DTR setting: %2")
                    .arg(QLatin1String(s.logName), s.dtr ? QStringLiteral("true") : QStringLiteral("false")));
        else
            Log(QStringLiteral("attempting connection... 115200, DTR setting: %1")
                    .arg(s.dtr ? QStringLiteral("true") : QStringLiteral("false")));
    };
    std::unique_ptr<Connection> link = MakeSerial(port, setup);
    if (!link)
        return false;
    logAttempt(setup);
    link->OpenAndWait(timing.openWait);
    if (!link->IsOpen() && (probeType == 0 || probeType == 1))
    {
        link->Close();
        link.reset();
        DiscoveryPause(timing.pause);
        setup = {115200, true, false, ""};
        link = MakeSerial(port, setup);
        if (!link)
            return false;
        logAttempt(setup);
        link->OpenAndWait(timing.openWait);
    }
    if (!link->IsOpen())
    {
        link->Close();
        link.reset();
        DiscoveryPause(timing.pause);
        return false;
    }
    const bool dtr = setup.dtr;

    bool foundFlag = false;
    bool handed = false;
    const auto setProgress = [&]
    {
        if (progress)
            progress->setValue(progressValue);
    };
    Log(QStringLiteral("opener"));
    QElapsedTimer banner;
    banner.start();
    while (!handed && banner.elapsed() < timing.bannerPhase)
    {
        QString line;
        if (!ReadLine(link.get(), line, timing.bannerLine))
            break;
        if (line.isEmpty())
            continue;
        Log(line);
        if (line == QLatin1String("Smoothie"))
        {
            setProgress();
            IdentifySmoothie(link.get(), port, foundFlag);
            handed = true;
        }
        else if (line.startsWith(QLatin1String("Grbl ")))
        {
            setProgress();
            IdentifyGrbl(link.get(), DigitAt(line, 5), DigitAt(line, 7), port, 1, dtr, foundFlag);
            handed = true;
        }
        else if (line.startsWith(QLatin1String("GrblHAL ")))
        {
            setProgress();
            IdentifyGrbl(link.get(), DigitAt(line, 8), DigitAt(line, 10), port, 1, dtr, foundFlag);
            handed = true;
        }
        else if (line.startsWith(QLatin1String("iLaser")))
        {
            setProgress();
            IdentifyGrbl(link.get(), 1, 1, port, 4, dtr, foundFlag);
            handed = true;
        }
        else if (line.endsWith(QLatin1String("ok:512")))
        {
            setProgress();
            IdentifyGrbl(link.get(), 1, 1, port, 5, dtr, foundFlag);
            handed = true;
        }
    }
    if (!handed)
    {
        setProgress();
        // Without a banner the port's own kind is the best hint there is.
        if (probeType == 2)
            IdentifySmoothie(link.get(), port, foundFlag);
        else if (probeType == 4 || probeType == 5)
            IdentifyGrbl(link.get(), 1, 1, port, probeType, dtr, foundFlag);
        else
            IdentifyGrbl(link.get(), 0, 0, port, probeType == 3 ? 3 : 0, dtr, foundFlag);
    }

    QByteArray rest;
    while (link->Read(rest))
        rest.clear();
    link->DrainAndClose();
    link->Close();
    link.reset();
    DiscoveryPause(timing.pause);
    return foundFlag;
}

void DeviceDiscoveryWizard::IdentifyGrbl(Connection* link, int major, int minor, const QString& port, int hint,
                                         bool dtr, bool& foundFlag)
{
    const DiscoveryTiming& timing = DiscoveryTiming::Current();
    bool answered = false;
    int plannerBlocks = 0;
    int receiveBuffer = 0;
    QString model;
    bool iLaser = false;
    bool mks = false;
    bool xtool = false;
    QString line;

    if (hint == 5)
    {
        Log(QStringLiteral("XTool M100 response"));
        Write(link, "M17\nM100\n");
        DiscoveryPause(timing.pause);
        QElapsedTimer phase;
        phase.start();
        while (phase.elapsed() < timing.xtoolPhase)
        {
            if (!ReadLine(link, line, timing.grblLine) || line.isEmpty())
                continue;
            Log(line);
            if (Readable(line))
                answered = true;
            if (line.startsWith(QLatin1String("M100 xTool")))
            {
                xtool = true;
                answered = true;
                model = line.mid(5).trimmed();
                plannerBlocks = 32;
                receiveBuffer = 512;
            }
        }
        Write(link, "$i\r\n");
        DiscoveryPause(timing.pause);
        while (ReadLine(link, line, timing.grblLine))
            if (!line.isEmpty())
                Log(line);
        if (!answered)
        {
            foundFlag = false;
            return;
        }
    }
    else
    {
        Write(link, "\n");
        Log(QStringLiteral("Wait for initial response..."));
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < timing.grblFirstReply)
        {
            if (!ReadLine(link, line, timing.grblLine))
                break;
            if (line == QLatin1String("ok"))
            {
                while (ReadLine(link, line, timing.grblLine))
                    if (!line.isEmpty())
                        Log(line);
                break;
            }
        }
        Log(QStringLiteral("$i response"));
        Write(link, "$i\n");
        DiscoveryPause(timing.pause);
        QElapsedTimer phase;
        phase.start();
        while (phase.elapsed() < timing.grblVersionPhase)
        {
            if (!ReadLine(link, line, timing.grblLine))
                break;
            if (line.isEmpty())
                continue;
            Log(line);
            if (Readable(line))
                answered = true;
            if (line.startsWith(QLatin1String("[OPT:")))
            {
                answered = true;
                const QStringList parts = line.mid(5, line.size() - 6).split(QLatin1Char(','));
                if (parts.size() >= 3)
                {
                    plannerBlocks = parts.at(1).toInt();
                    receiveBuffer = parts.at(2).toInt();
                }
            }
            else if (line.startsWith(QLatin1String("[VER:")))
            {
                answered = true;
                major = DigitAt(line, 5);
                minor = DigitAt(line, 7);
                hint = 1;
            }
            else if (line.startsWith(QLatin1String("[MODEL:")))
            {
                QString text = line.mid(7).trimmed();
                text.chop(1);
                static const char* const prefixes[][2] = {{"Ortur Laser Master 3", "Ortur LM3"},
                                                         {"Ortur Laser Master 2 Pro", "Ortur LM2 Pro"},
                                                         {"Ortur Laser Master 2", "Ortur LM2"},
                                                         {"Ortur Aufero", "Ortur Aufero"},
                                                         {"Ortur", "Ortur"}};
                for (const auto& row : prefixes)
                {
                    if (text.startsWith(QLatin1String(row[0])))
                    {
                        model = QString::fromLatin1(row[1]);
                        break;
                    }
                }
            }
            else if (line.startsWith(QLatin1String("[BUILD:")))
            {
                QString text = line.mid(7).trimmed();
                text.chop(1);
                if (text.startsWith(QLatin1String("Ortur")))
                    model = QStringLiteral("Ortur");
            }
            else if (line.startsWith(QLatin1String("[MSG:Using machine:")))
            {
                if (line.indexOf(QLatin1String("MKS DLC32")) > 18)
                    mks = true;
            }
            else if (line.startsWith(QLatin1String("Grbl-iLaser")))
            {
                hint = 4;
                iLaser = true;
            }
        }
        if (!answered)
        {
            foundFlag = false;
            return;
        }
        if (model.isEmpty() && !iLaser && !mks)
        {
            Write(link, "$c\n");
            DiscoveryPause(timing.pause);
            Write(link, "$c\n");
            DiscoveryPause(timing.pause);
            QElapsedTimer query;
            query.start();
            while (query.elapsed() < timing.grblCQueryPhase)
            {
                if (!ReadLine(link, line, timing.grblLine))
                    break;
                if (line.startsWith(QLatin1String("Grbl-iLaser")))
                {
                    hint = 4;
                    iLaser = true;
                }
            }
        }
    }

    // Common tail.
    if (iLaser)
        hint = 4;
    if (mks && major == 1 && minor == 1)
    {
        plannerBlocks = 32;
        receiveBuffer = 128;
    }
    DiscoveryPause(timing.beforeSettings);
    Log(QStringLiteral("$$ response"));
    Write(link, "$$\n");
    DiscoveryPause(timing.pause);

    QMap<int, float> values;
    QElapsedTimer settings;
    settings.start();
    while (settings.elapsed() < timing.settingsFrom)
        DiscoveryPause(qMin<qint64>(10, timing.settingsFrom - settings.elapsed()));
    while (settings.elapsed() < timing.settingsUntil)
    {
        if (!ReadLine(link, line, timing.grblLine))
            break;
        if (line.isEmpty())
            continue;
        Log(line);
        if (line == QLatin1String("ok") && !xtool)
            break;
        if (!line.startsWith(QLatin1Char('$')) || !line.contains(QLatin1Char('=')))
            continue;
        const QStringList parts = line.mid(1).split(QLatin1Char('='));
        if (parts.size() != 2)
            continue;
        bool numberOk = false;
        const int number = parts.at(0).toInt(&numberOk);
        QString value = parts.at(1);
        const qsizetype comment = value.indexOf(QLatin1String(" ("), 1);
        if (comment > 0)
            value = value.left(comment);
        bool valueOk = false;
        const float v = value.trimmed().toFloat(&valueOk);
        if (numberOk && valueOk)
            values.insert(number, v);
    }

    // Values that would make a nonsense device keep the defaults.
    const auto bed = [&values](int number, float fallback)
    {
        const float v = values.value(number, fallback);
        return values.contains(number) && std::isfinite(v) && v > 0.0f && v <= kMaxBedMm ? v : fallback;
    };
    const auto positive = [&values](int number, float fallback)
    {
        const float v = values.value(number, fallback);
        return values.contains(number) && std::isfinite(v) && v > 0.0f ? v : fallback;
    };
    const auto integer = [&values](int number, int fallback)
    {
        const float v = values.value(number, float(fallback));
        return values.contains(number) && std::isfinite(v) && std::fabs(v) < 2.0e9f ? int(v) : fallback;
    };

    const float defaultWidth = xtool ? 432.0f : 10.0f;
    const float defaultHeight = xtool ? 406.0f : 10.0f;
    const int statusMask = integer(10, 0);
    const bool homing = integer(22, 1) != 0;
    const int spindleMax = integer(30, 255);
    const int laserMode = integer(32, -1);
    const float rateX = positive(110, 12000.0f);
    const float rateY = positive(111, 12000.0f);
    const float rateZ = positive(112, 6000.0f);

    if (!answered || !((plannerBlocks > 0 && receiveBuffer > 0) || xtool))
    {
        foundFlag = false;
        return;
    }

    DiscoveredDevice device;
    device.width = bed(130, defaultWidth);
    device.height = bed(131, defaultHeight);
    device.port = port;
    device.sMax = spindleMax;
    device.statusMask = statusMask;
    device.laserMode = laserMode;
    device.baudRate = 115200;
    device.connectionKind = ConnectionType_Serial;
    device.enableDTR = dtr;
    device.homeOnStartup = homing;
    device.perMinuteUnits = rateX <= 12000.0f || rateY <= 12000.0f;

    if (hint == 5)
    {
        device.deviceType = QStringLiteral("GRBL");
        device.description = model;
        device.homeOnStartup = true;
        device.enableDTR = true;
        device.perMinuteUnits = true;
        device.baudRate = 230400;
        device.settings = QJsonObject{
            {QStringLiteral("EnableProcessOffset"), true},
            {QStringLiteral("ProcessOffsetX"), -16.0},
            {QStringLiteral("ProcessOffsetY"), 0.0},
            {QStringLiteral("MirrorX"), false},
            {QStringLiteral("MirrorY"), true},
            {QStringLiteral("ReverseIntervals"), ReverseIntervalsFor(model)},
            {QStringLiteral("ReverseIntervalCompensation"), true},
            {QStringLiteral("Settings"),
             QJsonObject{{QStringLiteral("StartGCode"), QStringLiteral("M106 S0")},
                         {QStringLiteral("LaserFire_Enable"), true},
                         {QStringLiteral("LaserFrame_Enable"), false},
                         {QStringLiteral("LaserFire_Power"), 10.0}}}};
    }
    else if (hint == 3)
        device.deviceType = QStringLiteral("Gerbil-STM");
    else if (hint == 4)
    {
        device.deviceType = QStringLiteral("iLaser");
        device.homeOnStartup = true;
    }
    else
    {
        device.deviceType = QStringLiteral("GRBL");
        if (!model.isEmpty())
            device.description = model;
        if (model.startsWith(QLatin1String("Ortur")))
        {
            device.homeOnStartup = true;
            device.perMinuteUnits = true;
            device.settings = QJsonObject{{QStringLiteral("Settings"),
                                           QJsonObject{{QStringLiteral("LaserFire_Enable"), true},
                                                       {QStringLiteral("LaserFrame_Enable"), true},
                                                       {QStringLiteral("LaserFire_Power"), 2.0}}},
                                          {QStringLiteral("MirrorX"), false},
                                          {QStringLiteral("MirrorY"), false}};
        }
    }

    if (values.contains(120) && values.contains(121))
    {
        const float ax = positive(120, device.limits.MaxAccelX);
        const float ay = positive(121, device.limits.MaxAccelY);
        const float az = values.contains(122) ? positive(122, 0.0f) : 0.0f;
        device.limits.MaxAccelX = device.limits.ScanAccelX = ax;
        device.limits.MaxAccelY = device.limits.ScanAccelY = ay;
        device.limits.MaxAccelZ = device.limits.ScanAccelZ = az;
    }
    device.limits.MaxSpeedX = rateX / 60.0f;
    device.limits.MaxSpeedY = rateY / 60.0f;
    device.limits.MaxSpeedZ = rateZ / 60.0f;
    device.limits.RapidSpeed = (device.limits.MaxSpeedX + device.limits.MaxSpeedY) / 2.0f;

    if (device.description.isEmpty())
        device.description = device.deviceType;
    found.append(device);
    foundFlag = true;
}

void DeviceDiscoveryWizard::IdentifySmoothie(Connection* link, const QString& port, bool& foundFlag)
{
    const DiscoveryTiming& timing = DiscoveryTiming::Current();
    DiscoveryPause(timing.pause);
    Log(QStringLiteral("? response"));
    Write(link, "?\n");
    DiscoveryPause(timing.pause);
    QString machineType;
    QString line;
    QElapsedTimer status;
    status.start();
    while (status.elapsed() < timing.smoothieStatusPhase)
    {
        if (!ReadLine(link, line, timing.grblLine))
            break;
        if (line.isEmpty())
            continue;
        Log(line);
        if (line.startsWith(QLatin1Char('<')))
            line.remove(0, 1);
        if (line.endsWith(QLatin1Char('>')))
            line.chop(1);
        for (const QString& field : line.split(QLatin1Char('|')))
        {
            if (field.startsWith(QLatin1String("MTYP:")))
                machineType = field.mid(5);
        }
    }

    DiscoveryPause(timing.pause);
    Log(QStringLiteral("cat sd/config.txt response"));
    Write(link, "cat sd/config.txt");
    Write(link, "\n");
    float width = 10.0f;
    float height = 10.0f;
    DiscoveryPause(timing.pause);
    QElapsedTimer config;
    config.start();
    while (config.elapsed() < timing.smoothieConfigPhase)
    {
        if (!ReadLine(link, line, timing.smoothieConfigLine))
            break;
        const qsizetype hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line = line.left(hash);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        const bool alpha = line.startsWith(QLatin1String("alpha_max "));
        if (!alpha && !line.startsWith(QLatin1String("beta_max ")))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 2)
            continue;
        bool ok = false;
        const float v = parts.at(1).toFloat(&ok);
        if (!ok || !std::isfinite(v) || v <= 0.0f || v > kMaxBedMm)
            continue;
        (alpha ? width : height) = v;
    }

    DiscoveredDevice device;
    if (machineType == QLatin1String("CPRO"))
    {
        device.deviceType = device.description = QStringLiteral("Corvane Pro");
        device.width = 510.0f;
        device.height = 320.0f;
    }
    else
    {
        device.deviceType = device.description = QStringLiteral("Smoothieware");
        device.width = width;
        device.height = height;
    }
    device.port = port;
    device.connectionKind = ConnectionType_Serial;
    device.baudRate = 0;
    found.append(device);
    foundFlag = true;
}
