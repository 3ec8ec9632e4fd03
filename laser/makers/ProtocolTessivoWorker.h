#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

class Connection_HTTP_Sync;
class QTimer;
struct HttpResult;

// A done flag that one thread sets and another waits for.
class CompletionFlag
{
public:
    void Clear();
    void SetDone();
    // Checks every 20 ms until the flag is set or `timeoutMs` passed.
    bool WaitDone(int timeoutMs);

private:
    QMutex m_lock;
    bool m_done = false;
};

struct TessivoFileEntry
{
    QByteArray name;
    QByteArray extra;
};

// All network traffic of the Tessivo driver, on the driver's worker thread:
// the requests of the machine's HTTP interface, the status polled every
// second and the progress every half second. The driver reads the state
// members; results of single requests are read after their done flag.
class ProtocolTessivoWorker : public QObject
{
    Q_OBJECT

public:
    explicit ProtocolTessivoWorker(Connection_HTTP_Sync* link);
    ~ProtocolTessivoWorker() override;

    std::atomic<bool> reachable{false};
    std::atomic<bool> ready{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> paused{false};
    // The machine's job progress; -1 when it is not working or the last
    // query failed.
    std::atomic<float> progress{0.0f};
    std::atomic<bool> shuttingDown{false};

    CompletionFlag positionFlag;
    CompletionFlag pauseFlag;
    CompletionFlag resumeFlag;
    CompletionFlag stopFlag;
    CompletionFlag deleteFlag;

    // Written as a request ends, which may be after the driver stopped
    // waiting for it.
    std::atomic<bool> positionSuccess{false};
    std::atomic<float> positionX{0.0f};
    std::atomic<float> positionY{0.0f};
    std::atomic<bool> lastCommandResult{false};
    std::atomic<bool> deleteResult{false};
    // The requests the driver waits for (a blocking call by name): it sets
    // them, and takes their answers, under the lock.
    void SetUpload(const QString& filename, const QByteArray& fileData);
    void SetFileToRun(const QString& filename);
    // The last upload was taken: a 2xx answer without "success": false.
    bool UploadTaken();
    // The last list read; `valid` false when it could not be read.
    QList<TessivoFileEntry> Files(bool& valid);

    // The file list of a "list-uploads" answer (JSON or an HTML list).
    static void ReadFileList(const QByteArray& body, QList<TessivoFileEntry>& entries, bool& valid);

public slots:
    void fetchPosition();
    void homeMachine();
    void move(float mmX, float mmY, float speed, float power, bool fromOrigin);
    void pauseMachine();
    void resumeMachine();
    void stopMachine();
    void uploadFile();
    void executeFile();
    void deleteFile(const QString& filename);
    void deleteAllFiles();
    void getFiles();
    void fetchStatus();
    void fetchProgress();

signals:
    void positionAvailable(bool dataValid, float x, float y);

private:
    // The answer of a request that only reports success.
    bool Succeeded(const HttpResult& result) const;

    std::mutex m_requestLock; // guards the five below
    QString m_uploadName;
    QByteArray m_uploadData;
    QString m_fileToRun;
    bool m_uploadResult = false;
    QList<TessivoFileEntry> m_files;
    bool m_listValid = false;

    Connection_HTTP_Sync* m_http;
    QTimer* m_statusTimer;
    QTimer* m_progressTimer;
};
