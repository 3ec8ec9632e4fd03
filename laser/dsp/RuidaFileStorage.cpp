// The files a Ruida controller keeps in its memory: listing, storing under
// a name, running, run times and deleting.

#include "laser/dsp/Protocol_Ruida.h"

#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace
{
constexpr quint16 kFileDelete = 0xE800;
constexpr quint16 kFileName = 0xE801;
constexpr quint16 kFileRun = 0xE803;
constexpr quint16 kFileTime = 0xE804;
constexpr quint16 kFileTimes = 0x0710;
const auto kOverwriteKey = QLatin1StringView("overwriteFileByDefault");

QString Tr(const char* text)
{
    return QCoreApplication::translate("RuidaProtocol", text);
}

QByteArray FileNumber(qint32 index)
{
    QByteArray out;
    PackValue14(index + 1, out);
    return out;
}

QByteArray DeletePayload(qint32 number)
{
    QByteArray payload;
    PackWord(kFileDelete, payload);
    PackValue14(number, payload);
    PackValue14(number, payload);
    return payload;
}
} // namespace

bool Protocol_Ruida::StorageStart(bool checkIdle)
{
    if (keyUnknown && !Init())
        return false;
    if (!StartCommand())
        return false;
    if (!checkIdle)
        return true;
    qint32 status = 0;
    return ReadStatus(status) && !(status & 1);
}

namespace
{
// The name of stored file `number` (from 1) as the controller sends it:
// the reply after its echo, ending with its zero byte.
bool ReadStoredName(Protocol_Ruida& ruida, qint32 number, QByteArray& name)
{
    QByteArray reply;
    if (!ruida.SendCommandValue14(kFileName, number) || !ruida.ReadStringReply(reply))
        return false;
    if (reply.size() < 5)
        return false;
    name = reply.mid(4);
    return true;
}
} // namespace

bool Protocol_Ruida::ListFiles(QList<ControllerFile>& files, bool withInfo)
{
    const ConnectionSession session = Session();
    ShowProgress(10000, Tr("Getting file list..."));
    qint32 count = 0;
    if (!StorageStart(false) || !ReadMemory(Addr_FileCount, count, true))
    {
        CloseProgress();
        return false;
    }
    for (qint32 number = 1; number <= count; ++number)
    {
        Progress().SetValue(int(qint64(10000) * number / count));
        ControllerFile file;
        if (!ReadStoredName(*this, number, file.name))
        {
            CloseProgress();
            return false;
        }
        if (withInfo)
        {
            qint32 ms = 0;
            if (!ReadMemory(quint16(kFileTimes + number), ms, true))
            {
                CloseProgress();
                return false;
            }
            file.info = FormatRunTime(ms);
        }
        files.append(file);
    }
    CloseProgress();
    return true;
}

bool Protocol_Ruida::FindFile(const QByteArray& name, qint32& index)
{
    const ConnectionSession session = Session();
    ShowProgress(10000, Tr("Looking for file..."));
    index = -1;
    qint32 value = 0;
    qint32 count = 0;
    if (!StorageStart(true) || !ReadMemory(Addr_HardwareId, value) || !Init() ||
        !ReadMemory(Addr_FileCount, count, true))
        return false;
    for (qint32 number = 1; number <= count; ++number)
    {
        QByteArray stored;
        if (!ReadStoredName(*this, number, stored))
            return false;
        stored.chop(1);
        if (stored == name)
        {
            index = number - 1;
            return true;
        }
        Progress().SetValue(int(qint64(10000) * number / count));
    }
    CloseProgress();
    return true;
}

bool Protocol_Ruida::RunFileAt(qint32 index)
{
    const ConnectionSession session = Session();
    return StorageStart(true) && SendPayload(QByteArray("\xE8\x03", 2) + FileNumber(index));
}

bool Protocol_Ruida::CalcFileTime(qint32 index)
{
    const ConnectionSession session = Session();
    return StorageStart(true) && SendPayload(QByteArray("\xE8\x04", 2) + FileNumber(index));
}

bool Protocol_Ruida::RemoveFileAt(qint32 index)
{
    const ConnectionSession session = Session();
    return StorageStart(true) && SendPayload(DeletePayload(index + 1));
}

bool Protocol_Ruida::DeleteFileAt(qint32 index)
{
    const ConnectionSession session = Session();
    if (!RemoveFileAt(index))
        return false;
    // The controller answers again once the file is gone.
    QElapsedTimer timer;
    timer.start();
    ShowProgress(1000, Tr("Waiting for file deletion..."));
    bool cancelled = false;
    for (;;)
    {
        Progress().SetValue(500);
        QThread::msleep(250);
        Progress().SetValue(501);
        qint32 value = 0;
        if (ReadMemory(Addr_HardwareId, value))
            break;
        if (Progress().WasCancelled())
        {
            cancelled = true;
            break;
        }
        if (!LinkOpen() || timer.elapsed() >= 60000)
            break;
    }
    CloseProgress();
    return !cancelled;
}

bool Protocol_Ruida::DeleteAllFiles()
{
    const ConnectionSession session = Session();
    return StorageStart(true) && SendPayload(DeletePayload(0));
}

bool Protocol_Ruida::FindStoredFile(const QByteArray& name, qint32& index)
{
    index = -1;
    const bool searched = FindFile(name, index);
    CloseProgress();
    return searched && index >= 0;
}

bool Protocol_Ruida::RunFileNamed(const QByteArray& name)
{
    qint32 index = -1;
    return FindStoredFile(name, index) && RunFileAt(index);
}

bool Protocol_Ruida::CalcFileTimeByName(const QByteArray& name)
{
    qint32 index = -1;
    return FindStoredFile(name, index) && CalcFileTime(index);
}

bool Protocol_Ruida::DeleteFileNamed(const QByteArray& name)
{
    qint32 index = -1;
    return FindStoredFile(name, index) && DeleteFileAt(index);
}

qint32 Protocol_Ruida::UploadFile(const QByteArray& job, bool scrambled, bool runAfter)
{
    if (!connection)
        return Send_Failed;
    const ConnectionSession session = Session();
    const qint32 result = SendJobData(job, scrambled, true, runAfter);
    CloseProgress();
    if (result == Send_Failed)
        RaiseTransferError();
    if (result == Send_Started && !runAfter)
        connection->WaitForWriteComplete(1000);
    if (result != Send_Started)
        ReportMessage(Tr("File upload failed"), ProtocolMsgCallback::Code_Info);
    return result;
}

qint32 Protocol_Ruida::PrepareStoredFile(qint32 fileCount)
{
    const bool large = model == RuidaModel_RDC8445S;
    const int limit = large ? 16 : 8;
    QByteArray name = DefaultFileName("<UNTITLED>", limit, true);
    bool overwrite = true;
    if (device)
        device->GetSettingBool(kOverwriteKey, overwrite);
    if (!AskTargetName(limit, name, "RuidaProtocol", "enter filename prompt", overwrite, true))
        return Send_Declined;
    // The box turns the default on, never off.
    if (overwrite && device)
        device->SetSettingBool(kOverwriteKey, true);
    SetJobName(name);
    storedFileName = name;

    qint32 index = -1;
    const bool searched = FindFile(name, index);
    CloseProgress();
    if (!searched || !Init())
        return Send_Failed;
    if (index < 0)
    {
        const qint32 maxFiles = large ? 1000 : 99;
        if (fileCount >= maxFiles)
        {
            RaiseTransferError();
            Prompter().ShowCritical(
                Tr("Too many files"),
                large ? Tr("Your controller has 1000 files stored, and will reject new files unless some are "
                           "deleted.")
                      : Tr("Your controller has 99 files stored, and will reject new files unless some are "
                           "deleted."));
            return Send_Declined;
        }
    }
    else
    {
        if (!overwrite &&
            !Prompter().AskYesNo(Tr("Overwrite?"), Tr("File exists already - overwrite it?"), true))
            return Send_Declined;
        if (!SendPayload(DeletePayload(index + 1)))
            return Send_Failed;
        bool back = false;
        for (int attempt = 1; attempt <= 8 && !back; ++attempt)
        {
            QThread::msleep(250);
            back = StartCommand();
            LogDebug(QStringLiteral("Waiting after delete, attempt %1: %2").arg(attempt).arg(back));
        }
        if (!back)
            return Send_Failed;
    }
    QByteArray payload("\xE8\x02\xE7\x01", 4);
    payload.append(name);
    payload.append('\0');
    return SendPayload(payload) ? Send_Started : Send_Failed;
}
