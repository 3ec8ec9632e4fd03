#pragma once

#include "CoreGui/laser/gcode/Protocol_GCode.h"

#include <QByteArray>
#include <QString>

class Connection_HTTP_Sync;
class ProtocolTessivoWorker;
class QThread;

// Tessivo 2 engravers: G-code jobs uploaded as files over HTTP and run from
// there. Every request runs on the worker thread; the driver queues calls to
// the worker and, where it needs an answer, waits for the worker's done flag
// or for the call itself.
class Protocol_Tessivo : public Protocol_GCode
{
    Q_OBJECT

public:
    Protocol_Tessivo();
    ~Protocol_Tessivo() override;

    QString GetName() override { return QStringLiteral("Tessivo 2"); }
    void SetConnection(Connection* link) override;
    bool Init() override;
    bool GetTCPPort(quint16& port) override;
    QString GetMachineFileType() override { return QStringLiteral("Tessivo file"); }
    QStringList GetMachineFileExtensions() override;

    bool IsConnected() override;
    bool IsBusy() override;
    bool IsReady() override;
    bool IsPaused() override;
    float GetJobProgress() override;
    bool Pause() override;
    bool Resume() override;
    bool Stop() override;
    bool Home(float speed) override;
    bool JogXY(float x, float y, float speed, float power, qint32 originType) override;
    bool JogZ(float /*z*/, float /*speed*/, float /*power*/, qint32 /*originType*/) override { return false; }
    bool CanJogZ() override { return false; }
    bool GetPosition(float& x, float& y, std::optional<float>& z, std::optional<float>& a) override;
    bool SetUserFinish() override;

    qint32 SendJob(const QByteArray& job, bool scrambled, bool asCommand) override;
    // The machine's uploads; true when the answer was a list.
    bool ListFiles(QList<ControllerFile>& files, bool withInfo) override;
    qint32 UploadFile(const QByteArray& job, bool scrambled, bool run) override;
    bool RunFileNamed(const QByteArray& name) override;
    bool DeleteFileNamed(const QByteArray& name) override;
    bool DeleteAllFiles() override;

    QByteArray ToolCommand(bool on, bool variable) override;
    QByteArray HomeCommand() override { return QByteArrayLiteral("G28\n"); }
    QByteArray AbortCommand() override { return QByteArray(); }

    bool SupportsStartFromChoice() override { return false; }
    bool SupportsUserOrigin() override { return false; }
    bool SupportsUserFinish() override { return false; }
    bool SupportsRelativeZ() override { return false; }
    bool SupportsRotarySetup() override { return false; }
    bool SupportsFileStorage() override { return true; }
    Protocol_GCode_Thread* CreateThread() override { return nullptr; }

    ProtocolTessivoWorker* Worker() const { return m_worker; }

    // The file name every job is sent under.
    static constexpr const char* JobFileName = "kerfwerks.txt";
    // A name fit for the multipart header and the query: no line breaks or
    // double quotes.
    static bool SafeUploadName(const QString& name);

private:
    bool HasWorker() const { return m_thread && m_worker; }
    // Uploads and, when that was taken, runs; 2 when the upload failed.
    qint32 UploadAndRun(const QString& name, const QByteArray& job, bool run);

    Connection_HTTP_Sync* m_http = nullptr;
    QThread* m_thread = nullptr;
    ProtocolTessivoWorker* m_worker = nullptr;
};
