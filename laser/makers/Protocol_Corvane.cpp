/*
 * Drives one GRBL-based laser model and gives two Smoothie-style models their G-code for air
 * assist, job end and homing. It also exchanges small files with the machine's storage: they are
 * read by capturing the reply to "cat" and written by UploadBinary, which announces the path and
 * hands the coded data to UploadBody. Calibration offset and camera calibration pass between those
 * files and the device settings. The firmware update takes the same upload path, then renames the
 * files before the reset.
 */
#include "laser/makers/Protocol_Corvane.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/Connection_Serial.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

namespace
{
constexpr auto kEnableZ = QLatin1StringView("EnableZ");
constexpr auto kRelativeZOnly = QLatin1StringView("RelativeZOnly");
constexpr auto kNegativeZ = QLatin1StringView("NegativeZ");
constexpr auto kIsCorvane3 = QLatin1StringView("IsCorvane3");
constexpr auto kCalibrationZOffset = QLatin1StringView("CalibrationZOffset");
constexpr int kSettleSteps = 20;
constexpr int kStepMs = 100;
constexpr char kEndOfData = char(0x1A);

// The camera calibration keys of the lens file, in the file's order.
const char* const kLensKeys[] = {
    "isHeadCamera", "cameraHeadZStart", "cameraIsFisheye",    "cameraSizeX",       "cameraSizeY",
    "cameraMatrix", "distortionMatrix", "inversePerspective", "backgroundAdjust",  "mapScale",
    "cameraScale",  "cameraOffsetX",    "cameraOffsetY",      "cameraResolutionX", "cameraResolutionY"};
const char* const kLensMatrices[] = {"cameraMatrix", "distortionMatrix", "inversePerspective"};

void Sleep(int ms)
{
    QThread::msleep(ms);
}

// Waits with the window kept alive.
void Settle()
{
    // 20 steps of 100 ms make at least two seconds. Events run between the sleeps, so user actions
    // and timers can call into the driver while a caller is still waiting here.
    for (int i = 0; i < kSettleSteps; ++i)
    {
        QCoreApplication::processEvents();
        Sleep(kStepMs);
    }
}
} // namespace

// --- First model

void Protocol_Corvane::SetConnection(Connection* link)
{
    connection = link;
    if (!link)
        return;
    if (link->GetType() == ConnectionType_Serial)
    {
        auto* serial = qobject_cast<Connection_Serial*>(link);
        // The USB filter and text mode are set only when no port has been chosen, and before Open,
        // so that they are in force when the port is opened.
        if (serial && serial->targetPort.isEmpty())
        {
            serial->SetPortFilter(QStringLiteral("9025:67"));
            serial->SetTextBased(true);
        }
    }
    link->Open();
}

Protocol_GCode_Thread* Protocol_Corvane::CreateThread()
{
    Protocol_GCode_Thread* t = Protocol_GRBL::CreateThread();
    if (t)
        t->wakeWithLineFeed = true;
    return t;
}

// --- Second model and Pro

Protocol_CorvaneNet::Protocol_CorvaneNet()
{
    bufferSize = 248;
    omitLeadingZero = true;
}

bool Protocol_CorvaneNet::GetTCPPort(quint16& port)
{
    port = 23;
    return true;
}

void Protocol_CorvaneNet::SetDevice(DeviceRecord* record)
{
    Protocol_GCode::SetDevice(record);
    if (!record)
        return;
    // The Z axis of these machines is fixed: absolute, positive up.
    record->SetSettingBool(kEnableZ, true);
    record->SetSettingBool(kRelativeZOnly, false);
    record->SetSettingBool(kNegativeZ, false);
}

// Ends each text with a line feed, so callers such as UpdateFirmware can pass bare commands. A
// text that already has one goes out with an empty line after it.
bool Protocol_CorvaneNet::SendGCode(const QByteArray& text, bool wait)
{
    return Protocol_GCode::SendGCode(text + '\n', wait);
}

bool Protocol_CorvaneNet::GetSerialSetup(SerialLinkSetup& setup)
{
    setup.hardwareFlow = true;
    setup.dtr = true;
    setup.baudRate = 250000;
    setup.textMode = true;
    setup.portFilter = QStringLiteral("33241:8137,24597:7504");
    return true;
}

bool Protocol_CorvaneNet::ReadSimParams(SimParams& params)
{
    // The figures are fixed and nothing is asked of the machine, so this works without a
    // connection. Speeds are in mm/s: 10000 / 60 = 166.67.
    params = SimParams();
    params.maxSpeedX = 166.66667f; // 10000 mm/min
    params.maxSpeedY = 166.66667f;
    params.maxAccelX = 1200.0f;
    params.maxAccelY = 1200.0f;
    return true;
}

QByteArray Protocol_CorvaneNet::FireOn(float powerPercent)
{
    return Protocol_Smoothie::FireText(*this, powerPercent);
}

QByteArray Protocol_CorvaneNet::ToolCommand(bool on, bool /*variable*/)
{
    return on ? QByteArrayLiteral("M3\n") : QByteArrayLiteral("M5\n");
}

QByteArray Protocol_CorvaneNet::AirAssistCommand(bool on, const CutSetting* layer)
{
    if (!on)
        return QByteArrayLiteral("M09\n");
    QByteArray text("M08");
    // Only the first sub-layer decides the blower speed; without a layer or an override the
    // command stays a plain "M08". 40 percent becomes 102 on the 0-255 scale used here, while the
    // Pro's BlowerSpeedValue passes 40 through.
    if (layer && !layer->SubLayersConst().isEmpty())
    {
        const CutSubLayer& sub = layer->SubLayersConst().constFirst();
        if (sub.blowerSpeedOverride)
        {
            text.append(" S");
            GCodeNumber(*this, BlowerSpeedValue(sub.blowerSpeedPercent), 0, text);
        }
    }
    text.append('\n');
    return text;
}

bool Protocol_CorvaneNet::GetJobEndPosition(const JobOptions& options, Point2& at)
{
    return options.startFrom == StartFrom_AbsoluteCoords && Protocol_GCode::GetJobEndPosition(options, at);
}

// Builds the job's footer. Zero power and tool off come before "M2" and the moves after it, so the
// head travels with the beam off. An origin type outside 0 to 2 drops the moves, but the end
// signal is still added.
QByteArray Protocol_CorvaneNet::ReturnToStartCommand(qint32 originType)
{
    QByteArray text("G1 S0\n");
    text.append(ToolCommand(false, true));
    text.append("M2\n");
    if (originType >= 0 && originType <= 2)
    {
        // G21 makes Z50 mean 50 mm even in an inch job; the G20 below puts the inch mode back.
        text.append("G21\nG0 Z50\n");
        if (enableUserFinish)
        {
            text.append("; return to user-defined finish pos\nG0 X");
            GCodeNumber(*this, userFinish.x, motion.coordDecimals, text);
            text.append(" Y");
            GCodeNumber(*this, userFinish.y, motion.coordDecimals, text);
            text.append('\n');
        }
        if (InchUnits())
            text.append("G20\n");
    }
    text.append(EndSignal());
    return text;
}

// --- Device files

bool Protocol_CorvaneNet::ReadDeviceFile(const QByteArray& name, QByteArray& data)
{
    // An empty reply counts as read, so the callers test for an empty text themselves. The output
    // is written only when the file was found.
    QByteArray reply;
    CaptureReply("cat " + StorageRoot() + name + '\n', reply);
    if (reply.startsWith("File not found:"))
        return false;
    data = reply;
    return true;
}

bool Protocol_CorvaneNet::UploadBody(const QByteArray& payload)
{
    // False may only mean that the wait ran out, which is why the state of the request is looked
    // at before the transfer is given up.
    const bool acknowledged = SendCommand(payload, true);
    if (!acknowledged)
    {
        // A long transfer outlasts the command wait; its answer is waited
        // for as long as bytes still go out.
        while (IsConnected() && !request.complete && thread && thread->progress < 1.0f)
        {
            QCoreApplication::processEvents();
            Sleep(kStepMs);
        }
        if (!IsConnected() || (request.complete && !request.ok))
            return false;
    }
    Settle();
    return true;
}

// The machine has to accept the "upbin" line with the path before the data follows. Callers hold
// the PollingPause themselves, so that one pause can span several uploads.
bool Protocol_CorvaneNet::UploadBinary(const QByteArray& path, const QByteArray& data)
{
    if (!SendCommand("upbin " + path + '\n', true))
    {
        ReportMessage(QStringLiteral("KW: Upload failed"), ProtocolMsgCallback::Code_Warning);
        return false;
    }
    // Each byte becomes two hex digits: a data byte 0x1A travels as the text "1a" and cannot be
    // taken for the end byte. The payload is twice the file's size plus one.
    if (!UploadBody(data.toHex() + kEndOfData))
    {
        ReportMessage(QStringLiteral("Upload failed"), ProtocolMsgCallback::Code_Warning);
        return false;
    }
    SendGCode(QByteArrayLiteral("\n"), false);
    return true;
}

bool Protocol_CorvaneNet::WriteDeviceFile(const QByteArray& name, const QByteArray& data)
{
    PollingPause pause(*this);
    return UploadBinary(StorageRoot() + name, data);
}

// Answers from the device setting once the offset is known and reads the focus file before that. A
// failed read leaves the value at 0 and calibrationUnread set, so the next call tries the machine
// again.
bool Protocol_CorvaneNet::GetCalibrationZOffset(float& value)
{
    value = 0.0f;
    if (!calibrationUnread)
    {
        if (device)
            device->GetSettingFloat(kCalibrationZOffset, value);
        return true;
    }
    if (!IsConnected() || IsBusy())
        return false;
    QByteArray text;
    if (!ReadDeviceFile(FocusFileName(), text) || text.trimmed().isEmpty())
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject() || !doc.object().contains(kCalibrationZOffset))
        return false;
    value = float(doc.object().value(kCalibrationZOffset).toDouble());
    // Without a device there is nowhere to keep the offset, so the flag stays set.
    if (device)
    {
        device->SetSettingFloat(kCalibrationZOffset, value);
        calibrationUnread = false;
    }
    return true;
}

bool Protocol_CorvaneNet::SetCalibrationZOffset(float value)
{
    // With the flag cleared, GetCalibrationZOffset answers with this value instead of reading the
    // machine's file.
    if (device)
    {
        device->SetSettingFloat(kCalibrationZOffset, value);
        calibrationUnread = false;
    }
    QJsonObject focus;
    focus.insert(kCalibrationZOffset, double(value));
    SendGCode(QByteArrayLiteral("\n"), false);
    return WriteDeviceFile(FocusFileName(), QJsonDocument(focus).toJson(QJsonDocument::Indented));
}

bool Protocol_CorvaneNet::RestoreLensData()
{
    if (DebugLogEnabled)
        qDebug() << "attempting restore from card";
    if (!IsConnected() || IsBusy() || !device)
        return false;
    QByteArray text;
    if (!ReadDeviceFile(LensFileName(), text) || text.isEmpty())
        return false;
    // Text that is not valid JSON gives an empty object, which then fails the matrix test below.
    const QJsonObject lens = QJsonDocument::fromJson(text).object();
    // A file without all three matrices would leave a calibration made of
    // two different ones: nothing is taken from it.
    for (const char* key : kLensMatrices)
        if (!lens.contains(QLatin1StringView(key)))
            return false;
    // Keys other than the matrices are optional: those the file lacks keep the values the device
    // already has.
    for (const char* key : kLensKeys)
    {
        const QLatin1StringView k(key);
        if (lens.contains(k))
            device->settings.insert(k, lens.value(k));
    }
    if (DebugLogEnabled)
        qDebug() << "-- Success!";
    return true;
}

bool Protocol_CorvaneNet::WriteLensData()
{
    if (DebugLogEnabled)
        qDebug() << "attempting write to card";
    if (!IsConnected() || IsBusy())
        return false;
    QJsonObject lens;
    if (device)
        for (const char* key : kLensKeys)
        {
            const QLatin1StringView k(key);
            if (device->settings.contains(k))
                lens.insert(k, device->settings.value(k));
        }
    SendGCode(QByteArrayLiteral("\n"), false);
    const bool written = WriteDeviceFile(LensFileName(), QJsonDocument(lens).toJson(QJsonDocument::Indented));
    if (written && DebugLogEnabled)
        qDebug() << "-- Success!";
    return written;
}

// --- Second model

Protocol_Corvane2::Protocol_Corvane2()
{
    sScale = 1.0f;
    motion.powerDecimals = 3;
    userFinish = Point2(0.0f, 300.0f);
}

// G21 and G90 come first because Z60 and Z50 are absolute millimetre values. Z rises before
// "G28.2XY" moves the head sideways.
QByteArray Protocol_Corvane2::HomeCommand()
{
    QByteArray text("G21 G90 ; mm, absolute\n"
                    "G1 Z60 F1250 S0 ; Z to top\n"
                    "G28.3Z50 ; set Z pos\n"
                    "G28.2XY ; Home XY\n");
    if (InchUnits())
        text.append("G20\n");
    text.append("M911 G4P0.1\nM912 G4P0.05\nM911 G4P0.1\nM912\n");
    return text;
}

// Only a device with the kIsCorvane3 setting gets a pause character. ResumeCommand tests the same
// setting, so the two stay paired.
QByteArray Protocol_Corvane2::PauseCommand()
{
    bool pro = false;
    if (device)
        device->GetSettingBool(kIsCorvane3, pro);
    return pro ? QByteArrayLiteral("!") : QByteArray();
}

QByteArray Protocol_Corvane2::ResumeCommand()
{
    bool pro = false;
    if (device)
        device->GetSettingBool(kIsCorvane3, pro);
    return pro ? QByteArrayLiteral("~") : QByteArray();
}

Protocol_GCode_Thread* Protocol_Corvane2::CreateThread()
{
    return new Protocol_GCode_Thread_Smoothie(this);
}

QByteArray Protocol_Corvane2::EndSignal() const
{
    return QByteArrayLiteral("; beeeep-beep-beep\nM911 G4P0.5\nM912 G4P0.1\nM911 G4P0.1\nM912 G4P0.05\n"
                             "M911 G4P0.1\nM912\n");
}

// Uploads everything under temporary names before the first rename, so a failed upload leaves the
// files in use as they were. The renames run from configuration over start-up program to firmware,
// and the reset comes last. Empty start-up or configuration data skips both its upload and its
// rename.
bool Protocol_Corvane2::UpdateFirmware(const QByteArray& firmware, const QByteArray& startup,
                                       const QByteArray& config)
{
    auto report = [this](const char* text)
    { ReportMessage(QString::fromLatin1(text), ProtocolMsgCallback::Code_Warning); };
    // An empty image would leave the machine without firmware after the
    // reset.
    if (firmware.isEmpty())
    {
        report("Firmware update refused: the firmware file is empty");
        return false;
    }
    PollingPause pause(*this);
    report("\n\n\n\n-------------------------\nStarting firmware update\nDo not power off your C2 or "
           "disconnect\n");
    if (!UploadBinary("/sd/firmware.vlr", firmware))
        return false;
    if (!startup.isEmpty() && !UploadBinary("/sd/on_boot.temp", startup))
        return false;
    if (!config.isEmpty() && !UploadBinary("/sd/config.temp", config))
        return false;
    // Each step waits for the machine's answer, so that the reset only
    // follows files that are in place.
    if (!config.isEmpty())
    {
        // A failed delete is only reported, since there may be no old file; the rename after it
        // decides.
        if (!SendGCode("rm /sd/config", true))
            report("delete of existing config file failed");
        if (!SendGCode("mv /sd/config.temp /sd/config", true))
        {
            report("Rename/move of config file failed");
            return false;
        }
    }
    if (!startup.isEmpty())
    {
        if (!SendGCode("rm /sd/on_boot.gcode", true))
            report("delete of existing calibrate file failed");
        if (!SendGCode("mv /sd/on_boot.temp /sd/on_boot.gcode", true))
        {
            report("Rename/move of calibrate file failed");
            return false;
        }
    }
    if (!SendGCode("mv /sd/firmware.vlr /sd/firmware.bin", true))
    {
        report("Rename/move of firmware failed");
        return false;
    }
    // Sent without waiting for an answer, as the machine restarts on it. Success below therefore
    // means that the reset was sent, not that the new firmware runs.
    if (!SendGCode("reset", false))
    {
        report("Reset command failed");
        return false;
    }
    report("Firmware update successful");
    return true;
}

// --- Controller file names

bool SafeControllerFileName(const QByteArray& name)
{
    // The limit counts bytes, not characters. A leading "-" could be read as an option by a
    // command such as "rm", and separators or ".." would lead out of the folder the name is pasted
    // behind.
    if (name.isEmpty() || name.size() > 32 || name.startsWith('-') || name.contains("..") ||
        name.contains('/') || name.contains('\\'))
        return false;
    for (char c : name)
    {
        // Plain char may be signed: the UTF-8 byte 0xC3 would then be negative and fail as a
        // control byte. The cast makes it 195, so accented letters pass.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

QByteArray CutControllerFileName(const QString& name)
{
    QByteArray bytes = name.toUtf8();
    if (bytes.size() <= 32)
        return bytes;
    // More than 32 bytes are certain here, so at(32), the first byte to be dropped, exists. With
    // 31 ASCII letters and an "é" (0xC3 0xA9), byte 32 is the continuation 0xA9; the end moves to
    // 31, where 0xC3 starts the letter, and the whole letter is dropped.
    qsizetype end = 32;
    // Back up over continuation bytes so no character is split.
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    return bytes.left(end);
}
