/*
 * Runs the Pro model: status lines, job files in "/jobs" and firmware transfer. ParseStatusReport
 * stores state, temperatures and network answers in the streaming thread object, and driver
 * methods such as IsPaused and GetNetworkReply read the texts back under a lock. Job files are
 * addressed by name; calls that take an index list the folder first and pass the name on. A job
 * goes out as one "upload" text through the shared UploadBody, while firmware takes the hex-coded
 * UploadBinary path and is then renamed.
 */
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/services/LaserCameras.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/makers/Protocol_Corvane.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>

namespace
{
constexpr char kEndOfData = char(0x1A);
// Added to names in commands and stripped from the listing, so callers deal in bare job names.
const QByteArray kJobExtension = QByteArrayLiteral(".gcode");

bool StartsWithNoCase(const QByteArray& text, const char* prefix)
{
    const qsizetype n = qsizetype(qstrlen(prefix));
    return text.size() >= n && qstrnicmp(text.constData(), prefix, size_t(n)) == 0;
}

} // namespace

// --- Status thread

Protocol_GCode_Thread_Corvane3::Protocol_GCode_Thread_Corvane3(Protocol_GCode_Base* owner)
    : Protocol_GCode_Thread(owner)
{
}

QByteArray Protocol_GCode_Thread_Corvane3::MachineType() const
{
    QMutexLocker lock(&m_textLock);
    return m_machineType;
}

QByteArray Protocol_GCode_Thread_Corvane3::MachineState() const
{
    QMutexLocker lock(&m_textLock);
    return m_machineState;
}

QByteArray Protocol_GCode_Thread_Corvane3::NetworkReply() const
{
    QMutexLocker lock(&m_textLock);
    return m_networkReply;
}

void Protocol_GCode_Thread_Corvane3::ClearNetworkReply()
{
    QMutexLocker lock(&m_textLock);
    m_networkReply.clear();
}

// Splits a line such as "<MSTA:PAUSED|MPos:10,20,5|LTMP:31.5>" at the bars: state "PAUSED", a
// machine position of three values, a laser temperature of 31.5. Fields are applied in order, so
// what stood before a broken position has already been taken over. Unknown fields are skipped.
void Protocol_GCode_Thread_Corvane3::ParseStatusReport(const QByteArray& line)
{
    QByteArray whole = line;
    if (whole.startsWith('<'))
        whole.remove(0, 1);
    if (whole.endsWith('>'))
        whole.chop(1);

    static const char* const kNetworkKeys[] = {
        "NETINF:", "NETSCAN:", "NETLIST:", "NETJOIN:", "NETDEL:", "NETCHANGEIP:", "NETPREF:"};
    for (const QByteArray& part : whole.split('|'))
    {
        if (part.isEmpty())
            continue;
        // Only the two position keys ignore case; the others must match exactly.
        const bool machine = StartsWithNoCase(part, "MPOS:");
        if (machine || StartsWithNoCase(part, "WPOS:"))
        {
            QList<QByteArray> pieces;
            for (const QByteArray& p : part.mid(5).split(','))
                if (!p.isEmpty())
                    pieces.append(p);
            // A position of one value is broken: the rest of the line is too.
            if (pieces.size() < 2)
                return;
            PublishAxes(ReadAxisPieces(pieces, 3), machine ? ToolSpace_Machine : ToolSpace_Work);
            continue;
        }
        bool ok = false;
        if (part.startsWith("LTMP:"))
        {
            // A number that cannot be read leaves the earlier value in place; the same holds for
            // the nozzle, lid and SSDF fields.
            const float v = part.mid(5).toFloat(&ok);
            if (ok)
                laserTemperature = v;
        }
        else if (part.startsWith("LNOZ:"))
        {
            const float v = part.mid(5).toFloat(&ok);
            if (ok)
                nozzleTemperature = v;
        }
        else if (part.startsWith("MSTA:"))
        {
            QMutexLocker lock(&m_textLock);
            m_machineState = part.mid(5);
        }
        else if (part.startsWith("MLID:"))
        {
            const qint32 v = part.mid(5).toInt(&ok);
            if (ok)
                lid = v;
        }
        else if (part.startsWith("MTYP:"))
        {
            QMutexLocker lock(&m_textLock);
            m_machineType = part.mid(5);
        }
        else if (part.startsWith("SSDF:"))
        {
            const qint32 v = part.mid(5).toInt(&ok);
            if (ok)
                ssdf = v;
        }
        else
        {
            for (const char* key : kNetworkKeys)
                if (part.startsWith(key))
                {
                    QMutexLocker lock(&m_textLock);
                    // The whole line is stored without its angle brackets, not just this field, so
                    // that parts of the answer behind further bars reach the reader too.
                    m_networkReply = whole;
                    break;
                }
        }
    }
}

// --- Driver

Protocol_Corvane3::Protocol_Corvane3()
{
    sScale = 100.0f;
    motion.powerDecimals = 1;
    userFinish = Point2(0.0f, 320.0f);
}

Protocol_Corvane3::~Protocol_Corvane3()
{
    // The thread has this object as its owner, so it must end while the derived part still exists;
    // the base destructors would come too late.
    StopThread();
    LaserCameras::RemoveLaserCamera(cameraAddress);
}

void Protocol_Corvane3::SetConnection(Connection* link)
{
    // The old camera is removed first, by the address it was registered under, as device->info may
    // have changed since. A null or serial link thus leaves none registered by this driver.
    if (!cameraAddress.isEmpty())
    {
        LaserCameras::RemoveLaserCamera(cameraAddress);
        cameraAddress.clear();
    }
    if (link && link->GetType() == ConnectionType_TCP && device)
    {
        cameraAddress = device->info;
        LaserCameras::AddLaserCamera(cameraAddress, QStringLiteral("Corvane Camera"));
    }
    Protocol_CorvaneNet::SetConnection(link);
}

void Protocol_Corvane3::LoadSettings()
{
    Protocol_CorvaneNet::LoadSettings();
    // Set again after the base has loaded its settings, so that the scale is 100 whatever they
    // held.
    sScale = 100.0f;
}

Protocol_GCode_Thread* Protocol_Corvane3::CreateThread()
{
    return new Protocol_GCode_Thread_Corvane3(this);
}

Protocol_GCode_Thread_Corvane3* Protocol_Corvane3::ProThread() const
{
    // The cast is unchecked and relies on CreateThread making this type. It gives null while there
    // is no thread, so callers test thread first.
    return static_cast<Protocol_GCode_Thread_Corvane3*>(thread);
}

void Protocol_Corvane3::WriteJobHeader(qint32 startFrom, QByteArray& out)
{
    out.append("M913\n");
    Protocol_CorvaneNet::WriteJobHeader(startFrom, out);
}

QByteArray Protocol_Corvane3::GetNetworkReply() const
{
    return thread ? ProThread()->NetworkReply() : QByteArray();
}

void Protocol_Corvane3::ClearNetworkReply()
{
    if (thread)
        ProThread()->ClearNetworkReply();
}

bool Protocol_Corvane3::IsPaused()
{
    // Compares the last reported "MSTA:" text, so the result follows a pause only once a status
    // line has brought the new state.
    return thread && IsConnected() && ProThread()->MachineState() == "PAUSED";
}

bool Protocol_Corvane3::Pause()
{
    return IsConnected() && SendCommand(PauseCommand(), true);
}

bool Protocol_Corvane3::Resume()
{
    return IsConnected() && SendCommand(ResumeCommand(), true);
}

// --- Job files

bool Protocol_Corvane3::ListJobNames(QList<QByteArray>& names)
{
    if (!thread)
        return false;
    QByteArray reply;
    const bool answered = CaptureReply(QByteArrayLiteral("ls /jobs\n"), reply);
    if (DebugLogEnabled)
        qDebug() << "Captured:" << reply << reply.toHex();
    // A listing cut off by the time limit is no listing: callers would take
    // it for an empty folder.
    if (!answered)
        return false;
    if (reply.startsWith("Could not open directory"))
        return true;
    // Lines without the extension are passed over; "cube.gcode" is added as "cube". Names are
    // appended, so callers start with an empty list.
    for (const QByteArray& line : reply.split('\n'))
        if (!line.isEmpty() && line.endsWith(kJobExtension))
            names.append(line.left(line.size() - kJobExtension.size()));
    return true;
}

bool Protocol_Corvane3::ListFiles(QList<ControllerFile>& files, bool /*withInfo*/)
{
    QList<QByteArray> names;
    if (!ListJobNames(names))
        return false;
    for (const QByteArray& name : names)
        files.append({name, QByteArray()});
    return true;
}

bool Protocol_Corvane3::RunFileNamed(const QByteArray& name)
{
    // The name is pasted into a command line, where a line feed would start a second command.
    if (!SafeControllerFileName(name))
        return false;
    return SendGCode("M23 /jobs/" + name + kJobExtension + '\n', false);
}

bool Protocol_Corvane3::DeleteFileNamed(const QByteArray& name)
{
    if (!SafeControllerFileName(name))
        return false;
    return SendGCode("rm /jobs/" + name + kJobExtension + '\n', false);
}

// The index counts in a listing fetched anew on each call, so the same number may mean another
// file once the folder has changed.
bool Protocol_Corvane3::RunFileAt(qint32 index)
{
    QList<QByteArray> names;
    if (!ListJobNames(names) || index < 0 || index >= names.size())
        return false;
    return RunFileNamed(names.at(index));
}

bool Protocol_Corvane3::DeleteFileAt(qint32 index)
{
    QList<QByteArray> names;
    if (!ListJobNames(names) || index < 0 || index >= names.size())
        return false;
    return DeleteFileNamed(names.at(index));
}

// Works from the names of one listing, so deletions cannot shift the targets. It stops at the
// first name that fails, when the earlier ones have already been sent for deletion; an empty
// folder gives true.
bool Protocol_Corvane3::DeleteAllFiles()
{
    QList<QByteArray> names;
    if (!ListJobNames(names))
        return false;
    for (const QByteArray& name : names)
        if (!DeleteFileNamed(name))
            return false;
    return true;
}

qint32 Protocol_Corvane3::UploadFile(const QByteArray& job, bool /*scrambled*/, bool run)
{
    PollingPause pause(*this);
    Project* project = GetCurrentProject();
    QString name;
    if (project)
    {
        // The name last used for this project wins, then the project file's name up to its first
        // dot ("part.v2.x" gives "part"), and "job1" when neither is there or the project is
        // untitled.
        name = QString::fromUtf8(project->jobFileName);
        if (name.isEmpty())
            name = QFileInfo(project->filePath).baseName();
    }
    if (name.isEmpty() || name == QLatin1StringView("<Untitled>"))
        name = QStringLiteral("job1");
    name = QString::fromUtf8(CutControllerFileName(name));

    DefaultAnswers defaults;
    UserPrompter& ask = prompter ? *prompter : defaults;
    bool overwrite = true;
    if (!ask.AskTargetName(
            QCoreApplication::translate("Corvane3Protocol", "Enter a name for the target file"),
            QCoreApplication::translate("RuidaProtocol", "Filename: ", "enter filename prompt"), 32, name,
            overwrite, false))
        return Send_Declined;

    // The name goes into the machine's commands: a line feed, an end byte or
    // a path in it would change what they do.
    const QByteArray chosen = CutControllerFileName(name);
    // The answer is cut again because it can be longer in UTF-8 than in characters: twenty
    // two-byte letters make 40 bytes, of which sixteen letters remain.
    if (!SafeControllerFileName(chosen))
    {
        ReportMessage(QStringLiteral("KW: Upload failed"), ProtocolMsgCallback::Code_Warning);
        return Send_Failed;
    }
    if (project)
        project->jobFileName = chosen;
    const QByteArray file = chosen + kJobExtension;

    // The result is ignored, so a folder that already exists does not stop the upload.
    SendGCode(QByteArrayLiteral("mkdir /jobs\n"), true);
    // Command line, job and end byte form one payload, unlike UploadBinary, which waits after its
    // first line. The job goes out as it is, not hex-coded.
    QByteArray command = "upload /jobs/" + file + '\n';
    command.append(job);
    command.append(kEndOfData);
    command.append('\n');
    if (!UploadBody(command))
    {
        ReportMessage(QStringLiteral("KW: Upload failed"), ProtocolMsgCallback::Code_Warning);
        return Send_Failed;
    }
    // Send_Started also stands for a job that was only stored, when no run was asked for.
    if (run)
        return SendGCode("M23 /jobs/" + file + '\n', false) ? Send_Started : Send_Failed;
    return Send_Started;
}

// --- Firmware

bool Protocol_Corvane3::TransferFirmware(const QByteArray& firmware, const QByteArray& name)
{
    auto report = [this](const QString& text) { ReportMessage(text, ProtocolMsgCallback::Code_Warning); };
    if (firmware.isEmpty())
    {
        report(QStringLiteral("Firmware update refused: the firmware file is empty"));
        return false;
    }
    if (!SafeControllerFileName(name))
    {
        report(QStringLiteral("KW: Upload failed"));
        return false;
    }
    report(QStringLiteral("\n\n\n\n-------------------------\nStarting firmware update\nDo not power off "
                          "your Corvane Pro or disconnect\n"));
    PollingPause pause(*this);
    // The image arrives as ".vlr" and gets the ".bin" name only after the upload has succeeded, so
    // a broken transfer is not left under the final name. UploadBinary reports its own failures.
    if (!UploadBinary("/system/" + name + ".vlr", firmware))
        return false;
    // The machine's answer to the rename, not just its sending, makes the
    // transfer a success.
    if (!SendGCode("mv /system/" + name + ".vlr /system/" + name + ".bin\n", true))
    {
        report(QStringLiteral("Rename/move of firmware failed"));
        return false;
    }
    // No reset is sent here, unlike in the second model's UpdateFirmware.
    report(QStringLiteral("Firmware transfer successful"));
    return true;
}
