#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>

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

    bool positionSuccess = false;
    float positionX = 0.0f;
    float positionY = 0.0f;
    bool lastCommandResult = false;
    bool deleteResult = false;
    // The last upload was taken: a 2xx answer without "success": false.
    bool uploadResult = false;
    QList<TessivoFileEntry> files;
    bool listValid = false;

    // The file list of a "list-uploads" answer (JSON or an HTML list).
    static void ReadFileList(const QByteArray& body, QList<TessivoFileEntry>& entries, bool& valid);

public slots:
    void fetchPosition();
    void homeMachine();
    void move(float mmX, float mmY, float speed, float power, bool fromOrigin);
    void pauseMachine();
    void resumeMachine();
    void stopMachine();
    void uploadFile(const QString& filename, const QByteArray& fileData);
    void executeFile(const QString& filename);
    void deleteFile(const QString& filename);
    void deleteAllFiles();
    void getFiles(bool getExtraInfo);
    void fetchStatus();
    void fetchProgress();

signals:
    void positionAvailable(bool dataValid, float x, float y);

private:
    // The answer of a request that only reports success.
    bool Succeeded(const HttpResult& result) const;

    Connection_HTTP_Sync* m_http;
    QTimer* m_statusTimer;
    QTimer* m_progressTimer;
};
