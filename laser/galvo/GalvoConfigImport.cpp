/*
 * Turns the configuration file of another marking program, EZCad or SeaCad, into settings of a
 * DeviceRecord. Each dialect's constructor fills a table from source key to target setting; Read
 * then collects the raw values, and ImportCorrectionFile copies and checks the lens correction
 * file. BuildSummary shows the result as HTML and ApplyToDevice stores it, both through
 * ConvertValue, so what is shown and what is stored agree. ImportCorrectionFile has to run after
 * Read, which resets its results, and before the other two, which use them. The laser kind found
 * on the way is kept in flags that later rows depend on.
 */
#include "laser/galvo/GalvoConfigImport.h"

#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/planning/CorrectionFile.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <QUuid>

#include <cfloat>
#include <cmath>

namespace
{
// Has to match the context written in each QT_TRANSLATE_NOOP of the table. With a different text
// the lookup finds nothing and the labels stay in English.
const char* const kContext = "GalvoConfigImport";

// Translates text that is known only at run time, such as the labels of the table. The comment is
// part of the lookup, so it must be the one given with the label.
QString Tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate(kContext, text, comment);
}

// One target with its source key in each dialect ("" where the dialect has
// none) and the kind each dialect gives it.
struct Row
{
    // Does double duty: it is the name of the setting on the device, and ConvertValue and
    // FormatValue pick their rule by it, partly by its ending ("BitHigh", "PortBit"). Renaming a
    // target therefore changes both where a value is stored and how it is converted.
    const char* target;
    const char* ezKey;
    const char* seaKey;
    // The kinds choose the setter in ApplyValue and the default text in FormatValue. They may
    // differ for one target: StartMarkPortBit is stored as an integer from EZCad and as a float
    // from SeaCad.
    GalvoConfigKind ezKind;
    GalvoConfigKind seaKind;
    // Only text printed after the value in the summary; no conversion is driven by it.
    const char* unit;
    const char* label;
    const char* comment;
};

constexpr GalvoConfigKind B = GalvoConfigKind_Bool;
constexpr GalvoConfigKind F = GalvoConfigKind_Float;
constexpr GalvoConfigKind I = GalvoConfigKind_Int;
constexpr GalvoConfigKind S = GalvoConfigKind_String;

// A source key should occur once per dialect, because FillKeyTable inserts by source key and a
// later row would replace the earlier one. For EZCad the Default_ rows use their target name as
// source key: EZCadConfig::ReadLibrary puts its values under those names. SeaCad has real file
// keys for them.
const Row kRows[] = {
    {"Laser_Type", "LASERTYPE", "LASERTYPE", I, I, "", QT_TRANSLATE_NOOP("GalvoConfigImport", "Laser Type"),
     nullptr},
    {"Laser_FiberType", "m_nIPGSerialNo", "FIBERTYPE", I, I, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Fiber Source Type"), nullptr},
    {"UserDeviceDef.Size", "FIELDSIZE", "LEN_WORKSIZE", F, F, "mm",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Field Size"), nullptr},
    {"FieldAngle", "FIELDANGLE", "LEN_ROTATEANGLE", F, F, "\u00b0",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Field Angle"), nullptr},
    {"Galvo_1_is_X", "GALVOX", "LEN_XYFLIP", B, B, "", QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 1 is X"),
     nullptr},
    {"Galvo_1_Bulge", "GALVODISTOR0", "LEN_BUCKETX", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 1 Bulge"), nullptr},
    {"Galvo_2_Bulge", "GALVODISTOR1", "LEN_BUCKETY", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 2 Bulge"), nullptr},
    {"Galvo_1_Skew", "GALVOHORVER0", "LEN_PRRLX", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 1 Skew"), nullptr},
    {"Galvo_2_Skew", "GALVOHORVER1", "LEN_PRRLY", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 2 Skew"), nullptr},
    {"Galvo_1_Trapezoid", "GALVOTRAPEDISTOR0", "LEN_TRAPEX", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 1 Trapezoid"), nullptr},
    {"Galvo_2_Trapezoid", "GALVOTRAPEDISTOR1", "LEN_TRAPEY", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 2 Trapezoid"), nullptr},
    {"Galvo_1_Scale", "GALVOASPECT0", "LEN_SCALEX", F, F, "%",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 1 Scale"), nullptr},
    {"Galvo_2_Scale", "GALVOASPECT1", "LEN_SCALEY", F, F, "%",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 2 Scale"), nullptr},
    {"Galvo_1_Sign", "GALVONEGATE0", "LEN_XINVERT", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 1 Negate"), nullptr},
    {"Galvo_2_Sign", "GALVONEGATE1", "LEN_YINVERT", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Galvo 2 Negate"), nullptr},
    {"Laser_PWMEnabled", "ENPWMOUT", "OPC_ENPWMOUT", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Enable PWM"), nullptr},
    {"Laser_MaxFreq", "MAXPWMFREQ", "MAXPWMFREQ", F, F, "kHz",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Max Freq"), nullptr},
    {"Laser_MinFreq", "MINPWMFREQ", "MINPWMFREQ", F, F, "kHz",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Min Freq"), nullptr},
    {"Laser_TickleEnable", "ENPWMTICK", "ENPWMTICK", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Enable Tickle"), nullptr},
    {"Laser_TickleFreq", "PWMTICKPERIOD", "OPC_PWMTICKPERIOD", F, F, "kHz",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Tickle Frequency"), nullptr},
    {"Laser_TicklePulse", "PWMTICKPULSEWIDTH", "OPC_PWMTICKPULSEWIDTH", F, F, "us",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Tickle Pulse"), nullptr},
    {"Laser_CO2FPKEnable", "ENCO2FPK", "OPC_ENCO2FPK", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Enable CO2 FPK"), nullptr},
    {"Laser_CO2FPKStart", "CO2FPKSTARTPOWER", "OPC_CO2FPKSTARTPOWER", F, F, "%",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "FPK Start Power"), nullptr},
    {"Laser_CO2FPKIncrement", "CO2FPKINCPOWER", "OPC_CO2FPKINCPOWER", F, F, "%",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "FPK Increment Power"), nullptr},
    {"Laser_SPI_Simmer", "SPISIMMERCUR", "OPC_SPISIMMERCUR", F, F, "%",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "SPI Simmer Current"), nullptr},
    {"Laser_QPulseWidthEnabled", "m_bEnableIPGSetPulseWidth", "m_bEnableIPGSetPulseWidth", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Enable Q-Pulse Width"), nullptr},
    {"Laser_OpenMODelay", "m_nIPGOpenMoDelayTimeMs", "OPC_MoDelay", F, F, "ms",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Open MO Delay"),
     "MO = Master Oscillator (noun), Delay is how long to wait for the MO to open."},
    {"StartMarkPortBit", "STARTMARKPORT", "STARTMARKPORT", I, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Start Marking Port"), nullptr},
    {"StartFramePortBit", "REDLIGHTINPORT", "", I, I, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Start Framing Port"), nullptr},
    {"StartMarkBitHigh", "m_nMarkStartPortLowValid", "MarkInPortLowValid", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Start Mark High/Low"), nullptr},
    {"ReadyPortBit", "m_nLaserReadyOutport", "m_nLaserReadyOutport", I, I, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Ready Light Port"), nullptr},
    {"ReadyBitHigh", "m_nLaserReadyOutportLowValid", "m_nLaserReadyOutportLowValid", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Ready Light High/Low"), nullptr},
    {"DoorProtectPortBit", "DOORINPORT", "DOORINPORT", I, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Door Protect Switch Input"), nullptr},
    {"DoorProtectBitHigh", "m_nDoorInportLowValid", "DoorInportLowValid", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Door Protect High/Low"), nullptr},
    {"DoneMarkPortBit", "MARKFINISHOUTPORT", "MKENDOUTPORT", I, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Done Mark Port"), nullptr},
    {"DoneMarkBitHigh", "m_nMarkFinishOutportLowValid", "m_nMarkFinishOutportLowValid", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Done Mark Input High/Low"), nullptr},
    {"DoneMarkDuration", "m_nMarkFinishPulseTimeMs", "", I, I, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Done Mark Pulse Duration (ms)"), nullptr},
    {"BusyPortBit", "MARKOUTPORT", "MARKOUTPORT", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Laser Busy Port"), nullptr},
    {"BusyBitHigh", "m_nMarkOutportLowValid", "MKENDOUTPORTLOWVAL", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Laser Busy Light High/Low"), nullptr},
    {"RedLightPortBit", "REDLIGHTOUTPORT", "REDLIGHTOUTPORT", I, I, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Red Light Port"), nullptr},
    {"RedLightBitHigh", "m_nRedLightOutportLowValid", "nRedLightOutportLowValid", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Red Dot High/Low"), nullptr},
    {"RedLightAlways", "REDALWAYSSHOW", "REDALWAYSSHOW", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Red Dot Always On"), nullptr},
    {"FrameSpeed", "REDLIGHTSPEED", "REDLIGHTSPEED", F, F, "mm/s",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Frame Speed"), nullptr},
    {"RedDotOffsetX", "REDLIGHTOFFSETX", "REDLIGHTOFFSETX", F, F, "mm",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Red Dot Offset X"), nullptr},
    {"RedDotOffsetY", "REDLIGHTOFFSETY", "REDLIGHTOFFSETY", F, F, "mm",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Red Dot Offset Y"), nullptr},
    {"RedDotScaleX", "REDLIGHTSCALE", "REDLIGHTSCALEX", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Red Dot Scale X"), nullptr},
    {"RedDotScaleY", "REDLIGHTSCALEY", "REDLIGHTSCALEY", F, F, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Red Dot Scale Y"), nullptr},
    {"RedDotRestX", "AFTERPOSX", "AFTERPOSX", F, F, "mm",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Red Dot Rest Pos X"), nullptr},
    {"RedDotRestY", "AFTERPOSY", "AFTERPOSY", F, F, "mm",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Red Dot Rest Pos Y"), nullptr},
    {"EnableCorFile", "ENABLECORFILE", "ENABLECORFILE", B, B, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Use COR File"), nullptr},
    {"CorrectionFile", "CORFILE", "CORFILE", S, S, "",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Correction File"), nullptr},
    {"Default_LaserOn_TC", "Default_LaserOn_TC", "OPENDEPLAY_000", I, I, "uS",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Laser On Delay uS"), nullptr},
    {"Default_LaserOff_TC", "Default_LaserOff_TC", "SHUTDEPLAY_000", I, I, "uS",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Laser Off Delay uS"), nullptr},
    {"Default_End_TC", "Default_End_TC", "ENDDEPLAY_000", I, I, "uS",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "End Delay uS"), nullptr},
    {"Default_Polygon_TC", "Default_Polygon_TC", "CORNERDEPLAY_000", I, I, "uS",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Polygon Delay uS"), nullptr},
    {"Default_JumpSpeed", "Default_JumpSpeed", "ADV_JUMPSPEED_000", F, F, "mm/sec",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Jump Speed"), nullptr},
    {"Default_MinJumpDelay", "Default_MinJumpDelay", "ADV_JUMPMINDELAY_000", I, I, "uS",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Min Jump Delay uS"), nullptr},
    {"Default_MaxJumpDelay", "Default_MaxJumpDelay", "ADV_JUMPMAXDELAY_000", I, I, "uS",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Max Jump Delay uS"), nullptr},
    {"Default_MaxJumpDistance", "Default_MaxJumpDistance", "ADV_JUMPMAXDISTANCE_000", I, I, "mm",
     QT_TRANSLATE_NOOP("GalvoConfigImport", "Max Jump Distance"), nullptr},
};

// A whole number for a value of the file, held to the 32-bit range.
qint32 ToInt(double value)
{
    // NaN passes through qBound without a useful result, and casting it to an integer is
    // undefined, so it becomes 0, as does infinity.
    if (!std::isfinite(value))
        return 0;
    // The bound comes before the cast, since casting a double outside the 32-bit range is
    // undefined. 3e9 gives 2147483647, and -2.7 gives -2, as the fraction is cut towards zero.
    return qint32(std::trunc(qBound(-2147483648.0, value, 2147483647.0)));
}

// A decimal number of the file, or nothing.
bool ToNumber(const QString& text, float& out)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > double(FLT_MAX))
        return false;
    out = float(value);
    return true;
}

// The file name at the end of a path written with either separator.
QString LastNameComponent(const QString& path)
{
    // lastIndexOf gives -1 where a separator is missing, so a bare name has cut -1 and is returned
    // whole. For C:\cal\lens.cor the cut is 6 and the name starts at 7. A path that ends in a
    // separator gives an empty name, which IsSafeFileName refuses.
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// Expects a name already cut by LastNameComponent, and so does not look for separators itself.
bool IsSafeFileName(const QString& name)
{
    // The two dot names stand for folders, not files. On Windows a colon marks a drive or a stream
    // within a file, so such a name would not mean a plain file in the folder.
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(QLatin1Char(':')))
        return false;
    for (QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Six letters and digits of a fresh UUID, so copies of files with the same
// name do not meet.
QString CopyPrefix()
{
    // The braced UUID text has 38 characters, which become 52 in Base64. The padding and any other
    // sign that is neither letter nor digit are then removed, leaving plenty for a window of six.
    QString text = QString::fromLatin1(QUuid::createUuid().toString(QUuid::WithBraces).toUtf8().toBase64());
    static const QRegularExpression other(QStringLiteral("[^a-zA-Z0-9]+"));
    text.remove(other);
    if (text.size() > 6)
    {
        // The upper bound is exclusive: with 51 characters left, start runs from 0 to 44 and the
        // window ends inside the text. The size test above keeps the subtraction from reaching 0
        // or going negative.
        const int start = int(QRandomGenerator::global()->bounded(quint32(text.size() - 6)));
        text = text.mid(start, 6);
    }
    return text;
}

// Compares the text, case included, and not the pointers, since one side is a QByteArray.
bool IsOneOf(const QByteArray& key, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (key == name)
            return true;
    return false;
}

// The text goes into the HTML as it is, so callers must escape anything that comes from the file.
// Both arguments are filled in by one arg call; with two chained calls, a "%2" inside the first
// would be replaced as well.
QString Span(const char* colour, const QString& text, bool bold)
{
    return bold ? QStringLiteral("<span style='color:%1;'><b>%2</b></span>")
                      .arg(QLatin1StringView(colour), text)
                : QStringLiteral("<span style='color:%1;'>%2</span>").arg(QLatin1StringView(colour), text);
}
} // namespace

// The order is that of the summary lines for SeaCad files. LASERTYPE has to stay first: formatting
// it sets the laser flags that decide whether the tickle and FPK rows are shown.
const QStringList& GalvoConfigKeysBsl()
{
    static const QStringList keys = {
        "LASERTYPE",
        "LEN_WORKSIZE",
        "LEN_ROTATEANGLE",
        "OPC_ENPWMOUT",
        "MINPWMFREQ",
        "MAXPWMFREQ",
        "m_bEnableIPGSetPulseWidth",
        "OPC_MoDelay",
        "COR_FILENAME",
        "LEN_XYFLIP",
        "LEN_XINVERT",
        "LEN_SCALEX",
        "LEN_BUCKETX",
        "LEN_PRRLX",
        "LEN_TRAPEX",
        "LEN_YINVERT",
        "LEN_SCALEY",
        "LEN_BUCKETY",
        "LEN_PRRLY",
        "LEN_TRAPEY",
        "REDLIGHTSPEED",
        "REDALWAYSSHOW",
        "REDLIGHTOFFSETX",
        "REDLIGHTOFFSETY",
        "REDLIGHTSCALEX",
        "REDLIGHTSCALEY",
        "AFTERPOSX",
        "AFTERPOSY",
        "ENPWMTICK",
        "OPC_PWMTICKPERIOD",
        "OPC_PWMTICKPULSEWIDTH",
        "OPC_ENCO2FPK",
        "OPC_CO2FPKSTARTPOWER",
        "OPC_CO2FPKINCPOWER",
        "STARTMARKPORT",
        "MarkInPortLowValid",
        "m_nLaserReadyOutport",
        "m_nLaserReadyOutportLowValid",
        "DOORINPORT",
        "DoorInportLowValid",
        "MKENDOUTPORT",
        "MKENDOUTPORTLOWVAL",
        "REDLIGHTOUTPORT",
        "nRedLightOutportLowValid",
    };
    return keys;
}

// The EZCad counterpart of the list above. LASERTYPE must precede m_nIPGSerialNo here, because
// FormatFiberType leaves its row out for CO2 and UV lasers and needs those flags set by then.
const QStringList& GalvoConfigKeysOther()
{
    static const QStringList keys = {
        "LASERTYPE",
        "m_nIPGSerialNo",
        "FIELDSIZE",
        "FIELDANGLE",
        "ENPWMOUT",
        "MINPWMFREQ",
        "MAXPWMFREQ",
        "m_bEnableIPGSetPulseWidth",
        "m_nIPGOpenMoDelayTimeMs",
        "CORFILE",
        "GALVOX",
        "GALVONEGATE0",
        "GALVOASPECT0",
        "GALVODISTOR0",
        "GALVOHORVER0",
        "GALVOTRAPEDISTOR0",
        "GALVONEGATE1",
        "GALVOASPECT1",
        "GALVODISTOR1",
        "GALVOHORVER1",
        "GALVOTRAPEDISTOR1",
        "REDLIGHTSPEED",
        "REDALWAYSSHOW",
        "REDLIGHTOFFSETX",
        "REDLIGHTOFFSETY",
        "REDLIGHTSCALE",
        "REDLIGHTSCALEY",
        "AFTERPOSX",
        "AFTERPOSY",
        "ENPWMTICK",
        "PWMTICKPERIOD",
        "PWMTICKPULSEWIDTH",
        "ENCO2FPK",
        "CO2FPKSTARTPOWER",
        "CO2FPKINCPOWER",
        "STARTMARKPORT",
        "m_nMarkStartPortLowValid",
        "m_nLaserReadyOutport",
        "m_nLaserReadyOutportLowValid",
        "DOORINPORT",
        "m_nDoorInportLowValid",
        "MARKFINISHOUTPORT",
        "m_nMarkFinishOutportLowValid",
        "REDLIGHTOUTPORT",
        "m_nRedLightOutportLowValid",
    };
    return keys;
}

// Builds one object per section, with numbers stored as numbers and the rest as text. The result
// is assigned at the end, so a file that cannot be opened leaves the caller's object as it was.
bool ReadIniSections(const QString& path, QJsonObject& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        qDebug() << "Couldn't open" << path << "for reading";
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QJsonObject result;
    // Entries that stand before the first header are filed under this name.
    QString section = QStringLiteral("untitled");
    QJsonObject entries;
    // Captures by reference, so it files whatever section and entries hold at the time of the
    // call. A section without entries is left out, and a repeated section replaces the earlier one
    // instead of being merged with it.
    auto store = [&]()
    {
        if (!entries.isEmpty())
            result.insert(section, entries);
    };
    while (!in.atEnd())
    {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
        {
            // Has to come before the name changes, or the entries collected so far would be filed
            // under the new section.
            store();
            section = line.mid(1, line.size() - 2);
            entries = QJsonObject();
            continue;
        }
        const QStringList parts = line.split(QLatin1Char('='));
        // Takes lines with exactly one equals sign. Blank lines and remarks drop out here, and so
        // does "a=b=c", which splits into three parts. Blanks next to the sign stay part of the
        // key.
        if (parts.size() != 2)
            continue;
        bool ok = false;
        const double value = parts[1].toDouble(&ok);
        // JSON has no infinity or NaN, so text that parses as one of them is kept as a string.
        if (ok && std::isfinite(value))
            entries.insert(parts[0], value);
        else
            entries.insert(parts[0], parts[1]);
    }
    // The last section has no header after it that would file it.
    store();
    out = result;
    return true;
}

// --- Shared steps

GalvoConfigImport::GalvoConfigImport(const QString& path, const QString& header, int libraryLevelsUp)
    : configPath(path), sectionHeader(header)
{
    // The walk starts at the file itself, so the first step up only reaches its own folder. For
    // /a/b/cfg.ini, one level gives /a/b and two give /a.
    QString folder = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < libraryLevelsUp; ++i)
        folder = QDir::cleanPath(folder + QStringLiteral("/.."));
    // The library is looked for in a PARAM subfolder if there is one, otherwise in the folder
    // itself. Whether the library exists is not tested here; EZCadConfig::ReadLibrary copes with a
    // path that does not open.
    const QString param = folder + QStringLiteral("/PARAM");
    if (QFileInfo(param).isDir())
        folder = param;
    paramLibraryPath = folder + QStringLiteral("/MarkParam.lib");
}

// Called by the derived constructors, which know the dialect.
void GalvoConfigImport::FillKeyTable(bool forSeaCad)
{
    for (const Row& row : kRows)
    {
        const char* source = forSeaCad ? row.seaKey : row.ezKey;
        // A target that this dialect cannot supply gets no entry, so it neither shows in the
        // summary nor touches the device.
        if (!*source)
            continue;
        GalvoConfigKey key;
        key.target = row.target;
        key.kind = forSeaCad ? row.seaKind : row.ezKind;
        key.unit = QString::fromUtf8(row.unit);
        // Translated once, on construction: an object made before a change of language keeps its
        // old labels.
        key.label = Tr(row.label, row.comment);
        keys.insert(QString::fromLatin1(source), key);
    }
}

// Returns false if the file does not open or lacks the section header. The correction results are
// reset even then, while the values of an earlier successful read stay until the new file has
// proved usable.
bool GalvoConfigImport::Read()
{
    correctionEnabled = false;
    correctionCorrupt = false;
    correctionAccepted = false;
    correctionCopyPath.clear();

    QFile file(configPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        qDebug() << InvalidMessage();
        return false;
    }
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    bool inSection = false;
    QMap<QString, QString> entries;
    while (!in.atEnd())
    {
        const QString line = in.readLine();
        if (!inSection)
        {
            // The line is not trimmed first, so the header has to start in the first column; text
            // after it does no harm. From there reading runs to the end of the file, and a
            // repeated key keeps its last value.
            inSection = line.startsWith(sectionHeader);
            continue;
        }
        const QStringList parts = line.trimmed().split(QLatin1Char('='));
        if (parts.size() == 2)
            entries.insert(parts[0], parts[1]);
    }
    if (!inSection)
    {
        qDebug() << InvalidMessage();
        return false;
    }
    values.clear();
    // Afterwards each value from the file is a float, or text in the case of CORFILE. Other
    // entries that are not numbers are dropped, so their settings on the device stay unchanged.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
    {
        float number = 0.0f;
        if (ToNumber(it.value(), number))
            values.insert(it.key(), number);
        else if (it.key() == u"CORFILE")
            values.insert(it.key(), it.value());
    }
    // Comes after the clear above, which would otherwise wipe what the library adds.
    ReadLibrary();
    return true;
}

// Leaves its outcome in three flags. Not enabled: no correction is wanted and the summary omits
// the row. Accepted: the copy is valid and will be stored. Corrupt separates a file that is too
// large, not a regular file or rejected by the reader from one that was not found, not readable or
// not copied.
void GalvoConfigImport::ImportCorrectionFile()
{
    correctionEnabled = false;
    correctionCorrupt = false;
    correctionAccepted = false;
    const QString corKey = QStringLiteral("CORFILE");
    const QString enableKey = QStringLiteral("ENABLECORFILE");
    // Both keys are needed: a file name with the switch missing or at 0 counts as no correction
    // file.
    if (!values.contains(corKey) || !values.contains(enableKey) || values.value(enableKey).toFloat() == 0.0f)
        return;
    correctionEnabled = true;
    correctionSourcePath = values.value(corKey).toString();
    // Only the last name of the configured path names the copy: the rest
    // of the text must not steer where it is written.
    correctionFileName = LastNameComponent(correctionSourcePath);
    // Leaves both accepted and corrupt false, so the summary tells the user to load the file by
    // hand.
    if (!IsSafeFileName(correctionFileName))
    {
        qDebug() << "Correction file name refused:" << correctionFileName;
        return;
    }
    // Brought to the absolute, cleaned form so that the text comparison below can succeed.
    const QString folder = QDir::cleanPath(QDir(SettingsFolder()).absolutePath());
    // For lens.cor the copy is named like aB3xZ9_lens.cor.
    correctionCopyPath =
        QFileInfo(folder + QLatin1Char('/') + CopyPrefix() + QLatin1Char('_') + correctionFileName)
            .absoluteFilePath();
    // A second check, on the finished path: its parent must be the settings folder itself. The
    // path is cleared on refusal, so no later step can pick it up.
    if (QDir::cleanPath(QFileInfo(correctionCopyPath).absolutePath()) != folder)
    {
        qDebug() << "Correction file copy refused:" << correctionCopyPath;
        correctionCopyPath.clear();
        return;
    }

    // The configuration comes from a Windows program: either separator, and
    // a relative name is taken from the configuration's folder.
    QString source = correctionSourcePath;
    // Works on a copy, so messages still show the path as the configuration spells it. Outside
    // Windows a backslash is an ordinary character in a name, and the path would not be found
    // without this.
    source.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(source))
        source = QFileInfo(configPath).absoluteDir().filePath(source);
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists())
        return;
    // Turns away folders and oversized files before anything is loaded into memory.
    if (!sourceInfo.isFile() || sourceInfo.size() > CorrectionFile::MaxFileSize)
    {
        correctionCorrupt = true;
        return;
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return;
    // Asks for one byte more than allowed. The file may have grown since its size was taken, and
    // the extra byte tells a file of exactly the maximum from a larger one.
    const QByteArray bytes = in.read(CorrectionFile::MaxFileSize + 1);
    if (bytes.size() > CorrectionFile::MaxFileSize)
    {
        correctionCorrupt = true;
        return;
    }
    // The result is not needed: if the folder could not be made, opening the copy fails just
    // below.
    QDir().mkpath(folder);
    QFile out(correctionCopyPath);
    // Never over an existing file.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(bytes) != bytes.size())
    {
        qDebug() << "Correction file not copied to" << correctionCopyPath;
        return;
    }
    // Flushes the data before the reader opens the same path; otherwise it could see an incomplete
    // file.
    out.close();

    // Checks the copy, not the source, because the copy is what the device setting will point to.
    CorrectionFile reader;
    reader.SetFileName(correctionCopyPath);
    correctionAccepted = reader.IsValid();
    correctionCorrupt = !correctionAccepted;
    // The bound by FLT_MAX keeps the cast to float defined. The field size read here takes
    // precedence over that of the configuration in ConvertValue.
    if (correctionAccepted && std::isfinite(reader.fieldSize) && reader.fieldSize > 0.0 &&
        reader.fieldSize < double(FLT_MAX))
        correctionFieldSize = float(reader.fieldSize);
}

// Takes the raw value of the file and returns the form the device uses. It expects raw input:
// passing a converted value again would divide a scale or flip a flag a second time.
QVariant GalvoConfigImport::ConvertValue(const QVariant& value, const GalvoConfigKey& row)
{
    const QByteArray& t = row.target;
    const float v = value.toFloat();
    if (t == "Laser_FiberType")
        return ConvertFiberType(ToInt(v));
    // An accepted correction file knows the field it was made for, so its size replaces the one
    // configured.
    if (t == "UserDeviceDef.Size")
        return correctionAccepted && correctionFieldSize > 0.0f ? correctionFieldSize : v;
    if (t == "Laser_Type")
        return ConvertLaserType(ToInt(v));
    // Percent to factor: 98.5 becomes 0.985.
    if (IsOneOf(t, {"Galvo_1_Scale", "Galvo_2_Scale"}))
        return v / 100.0f;
    // A yes/no flag becomes a factor: 0 gives 1, anything else gives -1.
    if (IsOneOf(t, {"Galvo_1_Sign", "Galvo_2_Sign"}))
        return v != 0.0f ? -1.0f : 1.0f;
    if (t == "Laser_OpenMODelay")
        return v * 1000.0f;
    // From Hz to the kHz shown in the table: 20000 becomes 20.
    if (IsOneOf(t, {"Laser_MinFreq", "Laser_MaxFreq", "Laser_TickleFreq"}))
        return v / 1000.0f;
    // Inverted on purpose of the target's meaning: the source value 0 is the one for which galvo 1
    // is X.
    if (t == "Galvo_1_is_X")
        return ToInt(v) == 0;
    // The source flags say that low is the active level, while the targets say high, so 0 becomes
    // true. The test by ending covers all these targets, and a new one with this ending is
    // inverted too.
    if (t.endsWith("BitHigh"))
        return v == 0.0f;
    return value;
}

// Returns HTML for one row; an empty text makes BuildSummary leave the row out. It is not a pure
// function: it adds to the error and warning texts, and the laser type row sets flags for the rows
// after it.
QString GalvoConfigImport::FormatValue(const QVariant& value, const GalvoConfigKey& row)
{
    const QVariant c = ConvertValue(value, row);
    const QByteArray& t = row.target;
    if (t == "Laser_Type")
        return FormatLaserType(c.toInt());
    if (t == "Laser_FiberType")
        return FormatFiberType(c.toInt());
    if (t == "CorrectionFile")
    {
        if (!correctionEnabled)
            return QString();
        if (correctionAccepted)
            return correctionFileName.toHtmlEscaped();
        // The path is free text from the file and ends up in HTML, so it is escaped before use in
        // the warning and in the row.
        const QString source = correctionSourcePath.toHtmlEscaped();
        if (correctionCorrupt)
            warningText += Tr("Data in specified COR file appears to be corrupt:<br/>%1<br/>").arg(source);
        else
            warningText +=
                Tr("Unable to locate specified COR file: %1<br/>You will have to manually load your COR "
                   "file in Device Settings.<br/>")
                    .arg(source);
        return Span("red", Tr("Invalid COR file: %1").arg(source), false);
    }
    // No row of its own: the switch shows through the correction file row, which is left out when
    // it is off.
    if (t == "EnableCorFile")
        return QString();
    if (IsOneOf(t, {"Galvo_1_Sign", "Galvo_2_Sign"}))
        return c.toFloat() < 0.0f ? Tr("Yes") : Tr("No");
    if (t.endsWith("BitHigh"))
        return c.toBool() ? Tr("High") : Tr("Low");
    // These settings concern CO2 lasers. The flag is right only once the laser type row has been
    // formatted, hence its place at the head of the summary order.
    if (!isCO2 && IsOneOf(t, {"Laser_CO2FPKStart", "Laser_CO2FPKIncrement", "Laser_CO2FPKEnable",
                              "Laser_TickleEnable", "Laser_TickleFreq", "Laser_TicklePulse"}))
        return QString();
    // Comes before the switch on kind, so that -1 reads as None and ports of kind float print as
    // whole numbers too.
    if (t.endsWith("PortBit"))
        return c.toFloat() == -1.0f ? Tr("None") : QString::number(ToInt(c.toFloat()));
    switch (row.kind)
    {
    case GalvoConfigKind_Bool:
        return c.toBool() ? Tr("Yes") : Tr("No");
    case GalvoConfigKind_Float:
        // Six significant digits: 0.985 stays as it is, 1234567 becomes 1.23457e+06.
        return QString::number(double(c.toFloat()), 'g', 6);
    case GalvoConfigKind_Int:
        return QString::number(ToInt(c.toFloat()));
    case GalvoConfigKind_String:
        return c.toString().toHtmlEscaped();
    }
    return QString();
}

// Writes one converted value to the device. It adds no messages, so it can run without a summary
// having been built.
void GalvoConfigImport::ApplyValue(const QVariant& value, const GalvoConfigKey& row, DeviceRecord& device)
{
    const QByteArray& t = row.target;
    if (t == "UserDeviceDef.Size")
    {
        const float size = ConvertValue(value, row).toFloat();
        // The source has a single size, so the field is square.
        device.width = size;
        device.height = size;
        return;
    }
    if (t == "CorrectionFile")
    {
        // Stores the path of the copy, so the device does not depend on the original staying in
        // place. Without an accepted file the device keeps the correction file it had.
        if (correctionAccepted)
            device.SetSettingString(QLatin1StringView("CorrectionFile"), correctionCopyPath);
        return;
    }
    if (t == "EnableCorFile")
        return;
    // A view into the row's bytes, not a copy; it is good as long as the row is, which covers this
    // call.
    const QLatin1StringView key(t);
    const QVariant c = ConvertValue(value, row);
    if (t == "Laser_FiberType")
    {
        device.SetSettingInt(key, c.toInt());
        return;
    }
    switch (row.kind)
    {
    case GalvoConfigKind_Bool:
        device.SetSettingBool(key, c.toBool());
        break;
    case GalvoConfigKind_Float:
        device.SetSettingFloat(key, c.toFloat());
        break;
    case GalvoConfigKind_Int:
        // The value may carry a fraction, as the raw values are floats; ToInt cuts it off.
        device.SetSettingInt(key, ToInt(c.toFloat()));
        break;
    case GalvoConfigKind_String:
        device.SetSettingString(key, c.toString());
        break;
    }
}

// Starts both message texts afresh, so building the page twice does not double them.
QString GalvoConfigImport::BuildSummary()
{
    errorText.clear();
    warningText.clear();
    QString page = SummaryHeader();
    QStringList order = SummaryOrder();
    // Keys that the dialect's list does not name follow at the end, so a new table row shows up
    // even if it was not added to the list.
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (!order.contains(it.key()))
            order.append(it.key());
    for (const QString& source : order)
    {
        const auto row = keys.constFind(source);
        // Skips keys without a table row and keys the file did not give.
        if (row == keys.cend() || !values.contains(source))
            continue;
        const QString text = FormatValue(values.value(source), *row);
        if (!text.isEmpty())
            page += QStringLiteral("<li><b>%1</b>: %2 %3</li>\n").arg(row->label, text, row->unit);
    }
    page += QStringLiteral("</ul>\n");
    const QString paragraph = QStringLiteral("<p style='color:red; font-size:1.5em'><b>%1</b></p>\n%2");
    // Must come after the loop, since formatting the rows is what collects the messages. The page
    // is passed in the same arg call as the message, so percent signs in it are not taken for
    // place markers.
    if (!errorText.isEmpty())
        page = paragraph.arg(errorText, page);
    // Wrapped around the page last, so the warning stands above the error.
    if (!warningText.isEmpty())
        page = paragraph.arg(warningText, page);
    return page;
}

// Walks the key table, not the summary order, so the rows' effect must not depend on one another.
// Settings the file does not mention keep their value. What needs all rows in place belongs in
// FinishApply.
void GalvoConfigImport::ApplyToDevice(DeviceRecord& device)
{
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        if (values.contains(it.key()))
            ApplyValue(values.value(it.key()), it.value(), device);
    FinishApply(device);
}

// --- EZCad

EZCadConfig::EZCadConfig(const QString& path) : GalvoConfigImport(path, QStringLiteral("[LMC_CFG]"), 2)
{
    FillKeyTable(false);
}

QStringList EZCadConfig::SummaryOrder() const
{
    return GalvoConfigKeysOther();
}

QString EZCadConfig::SummaryHeader() const
{
    return QCoreApplication::translate("EZCadConfig",
                                       "<h4>EZCad Config Summary:</h4> Click Next if settings are "
                                       "correct.<br/>Otherwise import another config or cancel.<ul>");
}

// Adds the default timings and speeds from the parameter library. Without the library or its
// Default section nothing is added and the device keeps its own; once the section is there, each
// missing or non-number entry gets the fallback given here.
void EZCadConfig::ReadLibrary()
{
    QJsonObject library;
    if (!ReadIniSections(paramLibraryPath, library) || !library.contains(u"Default"))
        return;
    const QJsonObject section = library.value(u"Default").toObject();
    auto number = [&](const char* key, double fallback)
    {
        const QJsonValue v = section.value(QLatin1StringView(key));
        return v.isDouble() ? v.toDouble() : fallback;
    };
    // Cuts the fraction but stays a float, like the values read from the file: 120.9 becomes 120.
    auto whole = [&](const char* key, double fallback) { return float(ToInt(number(key, fallback))); };
    values.insert(QStringLiteral("Default_LaserOn_TC"), whole("STARTTC", 100));
    values.insert(QStringLiteral("Default_LaserOff_TC"), whole("LASEROFFTC", 100));
    values.insert(QStringLiteral("Default_End_TC"), whole("ENDTC", 100));
    values.insert(QStringLiteral("Default_Polygon_TC"), whole("POLYTC", 100));
    values.insert(QStringLiteral("Default_JumpSpeed"), float(number("JUMPSPEED", 4000)));
    values.insert(QStringLiteral("Default_MinJumpDelay"), whole("m_nMinJumpDelayTCUs", 100));
    values.insert(QStringLiteral("Default_MaxJumpDelay"), whole("m_nMaxJumpDelayTCUs", 200));
    values.insert(QStringLiteral("Default_MaxJumpDistance"), float(number("m_dJumpLengthLimit", 10)));
}

// Code 0 gives 0, 1 and 2 give 2, 3 gives 1. Code 4 gives 3, which FormatLaserType reports as
// invalid, as it does the -1 for codes outside the table.
QVariant EZCadConfig::ConvertLaserType(qint32 code)
{
    static const qint32 types[] = {0, 2, 2, 1, 3};
    return code >= 0 && code < 5 ? types[code] : -1;
}

// Codes 0 to 7 are reordered, 0 to 2 and 7 to 1 for instance; 8 to 13 are the same in both
// numberings. Others become -1.
QVariant EZCadConfig::ConvertFiberType(qint32 code)
{
    static const qint32 sources[] = {2, 3, 0, 4, 5, 6, 7, 1};
    if (code >= 0 && code < 8)
        return sources[code];
    return code >= 8 && code <= 13 ? code : -1;
}

QString EZCadConfig::FormatLaserType(qint32 type)
{
    if (type < 0 || type > 2)
    {
        errorText += Tr("No valid laser type found.<br/>");
        return Span("red", Tr("Invalid Laser Type"), false);
    }
    // Later rows read these two flags. They are left alone when the type is invalid.
    isCO2 = type == 0;
    isUV = type == 2;
    return Span("green", GalvoLaserTypes().value(type), true);
}

QString EZCadConfig::FormatFiberType(qint32 source)
{
    if (isCO2 || isUV)
        return QString();
    if (source < 0 || source > 13)
    {
        errorText += Tr("No valid laser type found.<br/>");
        return Span("red", Tr("Invalid Laser Type"), false);
    }
    const QString name = GalvoFiberSources().value(source);
    // Sources 0 to 3 are supported; 4 to 13 have a name but add an error. Code 3, for example,
    // converts to 4 and is shown as unsupported. This affects the page only: ApplyValue stores the
    // number all the same.
    if (source <= 3)
        return Span("blue", name, true);
    errorText += Tr("Laser type %1 is not currently supported.<br/>").arg(name);
    return Span("red", Tr("%1 (Unsupported)").arg(name), false);
}

// --- SeaCad

SeaCadConfig::SeaCadConfig(const QString& path) : GalvoConfigImport(path, QStringLiteral("[default]"), 1)
{
    FillKeyTable(true);
}

// Replaces the base version, so nothing is copied for this dialect. With the flags false, the
// correction file row stays out of the summary, the device keeps its file, and the field size
// comes from the configuration.
void SeaCadConfig::ImportCorrectionFile()
{
    correctionEnabled = false;
    correctionCorrupt = false;
    correctionAccepted = false;
}

QStringList SeaCadConfig::SummaryOrder() const
{
    return GalvoConfigKeysBsl();
}

QString SeaCadConfig::SummaryHeader() const
{
    return QCoreApplication::translate("SeaCadConfig",
                                       "<h4>BSL/SeaCad Config Summary:</h4> Click Next if settings "
                                       "are correct.<br/>Otherwise import another config or cancel.<ul>");
}

// Sets the laser flags while converting, because ApplyToDevice does not format anything and
// FinishApply still needs to know the kind of laser. Codes 2 and 3 both become type 1 and differ
// only in the MOPA flag. An unknown code counts as fiber, type 1.
QVariant SeaCadConfig::ConvertLaserType(qint32 code)
{
    switch (code)
    {
    case 0:
        isCO2 = true;
        return 0;
    case 2:
        isFiber = true;
        isMOPA = false;
        return 1;
    case 3:
        isFiber = true;
        isMOPA = true;
        return 1;
    case 4:
        isUV = true;
        return 2;
    case 5:
        isFiber = true;
        return 3;
    default:
        isFiber = true;
        return 1;
    }
}

QString SeaCadConfig::FormatLaserType(qint32 type)
{
    switch (type)
    {
    case 0:
        isCO2 = true;
        isUV = isFiber = isMOPA = false;
        return Span("green", Tr("CO2"), true);
    // The MOPA flag is not touched here: the conversion has just set it, and FormatFiberType reads
    // it for its row.
    case 1:
    case 3:
        isCO2 = isUV = false;
        isFiber = true;
        return Span("green", Tr("Fiber"), true);
    case 2:
        isUV = true;
        isCO2 = isFiber = isMOPA = false;
        return Span("green", Tr("UV"), true);
    default:
        errorText += Tr("No valid laser type found.<br/>");
        return Span("red", Tr("Invalid Laser Type"), false);
    }
}

// Ignores the number from the file: for this dialect MOPA follows from the laser type code. Any
// other laser gets no row.
QString SeaCadConfig::FormatFiberType(qint32 /*source*/)
{
    return !isCO2 && !isUV && isMOPA ? Tr("MOPA") : QString();
}

void SeaCadConfig::FinishApply(DeviceRecord& device)
{
    // Overrides the fiber type written by its row. MOPA is asked first, because the fiber flag is
    // set for such a laser as well.
    if (isMOPA)
        device.SetSettingInt(QLatin1StringView("Laser_FiberType"), 1);
    else if (isFiber)
        device.SetSettingInt(QLatin1StringView("Laser_FiberType"), 0);

    bool galvo1IsX = true;
    // The pairs are exchanged only if the device says that galvo 1 is not X. This reads the stored
    // setting, so the rows must have been applied before.
    if (!device.GetSettingBool(QLatin1StringView("Galvo_1_is_X"), galvo1IsX) || galvo1IsX)
        return;
    // The file gives these per axis, the device per galvo. A pair with a
    // missing or non-number side stays as it is.
    static const char* const pairs[][2] = {{"Galvo_1_Sign", "Galvo_2_Sign"},
                                           {"Galvo_1_Scale", "Galvo_2_Scale"},
                                           {"Galvo_1_Bulge", "Galvo_2_Bulge"},
                                           {"Galvo_1_Skew", "Galvo_2_Skew"},
                                           {"Galvo_1_Trapezoid", "Galvo_2_Trapezoid"}};
    for (const auto& pair : pairs)
    {
        float first = 0.0f, second = 0.0f;
        // Both sides are read before either is written, so no value is lost: scales 0.98 and 1.02
        // become 1.02 and 0.98.
        if (!device.GetSettingFloat(QLatin1StringView(pair[0]), first) ||
            !device.GetSettingFloat(QLatin1StringView(pair[1]), second))
            continue;
        device.SetSettingFloat(QLatin1StringView(pair[0]), second);
        device.SetSettingFloat(QLatin1StringView(pair[1]), first);
    }
}
