#include "laser/makers/ProtocolTessivoWorker.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/laser/transport/Connection_HTTP_Sync.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

#include <utility>

namespace
{
constexpr int kStatusIntervalMs = 1000;
constexpr int kProgressIntervalMs = 500;
constexpr int kFlagPollMs = 20;

using Query = QMap<QByteArray, QByteArray>;

// Answers that are no JSON object read as an empty one: every key false.
QJsonObject Answer(const HttpResult& result)
{
    return QJsonDocument::fromJson(result.body).object();
}

QByteArray Fixed(double value, int decimals)
{
    // "+ 0.0" turns a negative zero into a plain one.
    return QByteArray::number(value + 0.0, 'f', decimals);
}

void Log(const char* what, const HttpResult& result)
{
    if (DebugLogEnabled)
        qDebug() << what << result.status << result.body;
}
} // namespace

// --- CompletionFlag

void CompletionFlag::Clear()
{
    QMutexLocker lock(&m_lock);
    m_done = false;
}

void CompletionFlag::SetDone()
{
    QMutexLocker lock(&m_lock);
    m_done = true;
}

bool CompletionFlag::WaitDone(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    for (;;)
    {
        {
            QMutexLocker lock(&m_lock);
            if (m_done)
                return true;
        }
        if (timer.elapsed() >= timeoutMs)
            return false;
        QThread::msleep(kFlagPollMs);
    }
}

// --- Worker

ProtocolTessivoWorker::ProtocolTessivoWorker(Connection_HTTP_Sync* link)
    : m_http(link), m_statusTimer(new QTimer(this)), m_progressTimer(new QTimer(this))
{
    if (DebugLogEnabled)
        qDebug() << "Worker constructor";
    m_statusTimer->setInterval(kStatusIntervalMs);
    m_progressTimer->setInterval(kProgressIntervalMs);
    connect(m_statusTimer, &QTimer::timeout, this, &ProtocolTessivoWorker::fetchStatus);
    connect(m_progressTimer, &QTimer::timeout, this, &ProtocolTessivoWorker::fetchProgress);
    m_statusTimer->start();
    m_progressTimer->start();
}

ProtocolTessivoWorker::~ProtocolTessivoWorker()
{
    // What the driver read of this worker came before its end.
    ThreadHandOffAcquire(this);
    if (DebugLogEnabled)
        qDebug() << "Worker destructor";
    m_statusTimer->stop();
    m_progressTimer->stop();
}

bool ProtocolTessivoWorker::Succeeded(const HttpResult& result) const
{
    if (!result.Succeeded() || result.status < 200 || result.status >= 300)
        return false;
    const QJsonObject answer = Answer(result);
    return !(answer.contains(QLatin1StringView("success")) &&
             answer.value(QLatin1StringView("success")) == false);
}

void ProtocolTessivoWorker::fetchPosition()
{
    positionFlag.Clear();
    const HttpResult r = m_http->Get(QStringLiteral("pos"));
    Log("Position", r);
    const QJsonObject answer = Answer(r);
    const QJsonObject value = answer.value(QLatin1StringView("value")).toObject();
    positionSuccess = answer.value(QLatin1StringView("success")).toBool();
    positionX = float(value.value(QLatin1StringView("x")).toDouble());
    positionY = float(value.value(QLatin1StringView("y")).toDouble());
    positionFlag.SetDone();
}

void ProtocolTessivoWorker::homeMachine()
{
    m_http->Get(QStringLiteral("motor-init"));
}

void ProtocolTessivoWorker::move(float mmX, float mmY, float speed, float power, bool fromOrigin)
{
    // The machine's axes run opposite to the design's.
    const Query query{{"p", Fixed(power, 1)},
                      {"s", Fixed(speed, 1)},
                      {"x", Fixed(-double(mmX), 2)},
                      {"y", Fixed(-double(mmY), 2)}};
    m_http->GetWithQuery(fromOrigin ? QStringLiteral("motor-moveto") : QStringLiteral("motor-move"), query);
}

void ProtocolTessivoWorker::pauseMachine()
{
    const HttpResult r = m_http->Get(QStringLiteral("pause"));
    lastCommandResult = Answer(r).value(QLatin1StringView("success")).toBool();
    paused = true;
    pauseFlag.SetDone();
}

void ProtocolTessivoWorker::resumeMachine()
{
    const HttpResult r = m_http->Get(QStringLiteral("resume"));
    lastCommandResult = Answer(r).value(QLatin1StringView("success")).toBool();
    paused = false;
    resumeFlag.SetDone();
}

void ProtocolTessivoWorker::stopMachine()
{
    const HttpResult r = m_http->Get(QStringLiteral("stop"));
    lastCommandResult = Answer(r).value(QLatin1StringView("success")).toBool();
    stopFlag.SetDone();
}

void ProtocolTessivoWorker::SetUpload(const QString& filename, const QByteArray& fileData)
{
    const std::lock_guard<std::mutex> lock(m_requestLock);
    m_uploadName = filename;
    m_uploadData = fileData;
    m_uploadResult = false;
}

void ProtocolTessivoWorker::SetFileToRun(const QString& filename)
{
    const std::lock_guard<std::mutex> lock(m_requestLock);
    m_fileToRun = filename;
}

bool ProtocolTessivoWorker::UploadTaken()
{
    const std::lock_guard<std::mutex> lock(m_requestLock);
    return m_uploadResult;
}

QList<TessivoFileEntry> ProtocolTessivoWorker::Files(bool& valid)
{
    const std::lock_guard<std::mutex> lock(m_requestLock);
    valid = m_listValid;
    QList<TessivoFileEntry> copy = m_files;
    copy.detach(); // a list of its own, made under the lock
    return copy;
}

void ProtocolTessivoWorker::uploadFile()
{
    QString filename;
    QByteArray fileData;
    {
        const std::lock_guard<std::mutex> lock(m_requestLock);
        filename = std::exchange(m_uploadName, QString());
        fileData = std::exchange(m_uploadData, QByteArray());
    }
    const HttpResult r = m_http->PostFile(QStringLiteral("upload"), filename, fileData);
    Log("Upload", r);
    const bool taken = Succeeded(r);
    const std::lock_guard<std::mutex> lock(m_requestLock);
    m_uploadResult = taken;
}

void ProtocolTessivoWorker::executeFile()
{
    QString filename;
    {
        const std::lock_guard<std::mutex> lock(m_requestLock);
        filename = std::exchange(m_fileToRun, QString());
    }
    const Query query{{"dz", "0"},       {"height", "0"},   {"name", filename.toUtf8()},
                      {"offset_x", "0"}, {"offset_y", "0"}, {"ref_x", "0"},
                      {"ref_y", "0"},    {"repeat", "1"},   {"rotate", "0"},
                      {"rp", "100"},     {"rs", "100"},     {"scale", "1"}};
    const HttpResult r = m_http->GetWithQuery(QStringLiteral("g-v"), query);
    Log("ExecuteLaserFile", r);
}

void ProtocolTessivoWorker::deleteFile(const QString& filename)
{
    const HttpResult r =
        m_http->GetWithQuery(QStringLiteral("delete-uploads"), Query{{"file", filename.toUtf8()}});
    if (DebugLogEnabled)
        qDebug() << "Deletion" << filename << r.body;
    deleteResult = Succeeded(r);
    deleteFlag.SetDone();
}

void ProtocolTessivoWorker::deleteAllFiles()
{
    const HttpResult r = m_http->Get(QStringLiteral("delete-uploads"));
    Log("Deletion all", r);
    deleteResult = Succeeded(r);
    deleteFlag.SetDone();
}

void ProtocolTessivoWorker::getFiles()
{
    const HttpResult r = m_http->Get(QStringLiteral("list-uploads"));
    Log("List Uploads:", r);
    QList<TessivoFileEntry> entries;
    bool valid = false;
    ReadFileList(r.body, entries, valid);
    const std::lock_guard<std::mutex> lock(m_requestLock);
    m_files = std::move(entries);
    m_listValid = valid;
}

void ProtocolTessivoWorker::ReadFileList(const QByteArray& body, QList<TessivoFileEntry>& entries,
                                         bool& valid)
{
    entries.clear();
    valid = false;
    if (!body.startsWith('<'))
    {
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        if (!doc.isObject())
            return;
        const QJsonObject answer = doc.object();
        if (answer.contains(QLatin1StringView("value")))
        {
            for (const QJsonValue& v : answer.value(QLatin1StringView("value")).toArray())
                entries.append({v.toString().toUtf8(), QByteArray()});
            valid = true;
            return;
        }
        const QJsonValue code = answer.value(QLatin1StringView("msgCode"));
        valid = code.isDouble() && code.toDouble() == 0.0;
        return;
    }

    // An HTML list: the items of the first "ul", up to the first element
    // that ends without being an item.
    QXmlStreamReader xml(body);
    bool first = true;
    while (!xml.atEnd())
    {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
        {
            if (first)
            {
                first = false;
                if (xml.name() != QLatin1StringView("ul"))
                    return;
                continue;
            }
            if (xml.name() == QLatin1StringView("li"))
                entries.append({xml.readElementText().toUtf8(), QByteArray()});
            continue;
        }
        if (token == QXmlStreamReader::EndElement)
        {
            valid = true;
            return;
        }
    }
}

void ProtocolTessivoWorker::fetchStatus()
{
    if (shuttingDown)
    {
        if (DebugLogEnabled)
            qDebug() << "Fetch Status but shutting down";
        return;
    }
    const HttpResult r = m_http->Get(QStringLiteral("status"));
    if (!r.Succeeded())
    {
        if (DebugLogEnabled)
            qDebug() << "Got an error" << r.error;
        reachable = false;
        ready = false;
        busy = false;
        paused = false;
        return;
    }
    const QJsonObject answer = Answer(r);
    const QJsonObject value = answer.value(QLatin1StringView("value")).toObject();
    reachable = answer.value(QLatin1StringView("success")).toBool();
    ready = value.value(QLatin1StringView("isReady")).toBool();
    busy = value.value(QLatin1StringView("isBusy")).toBool();
    paused = value.value(QLatin1StringView("isPause")).toBool();
}

void ProtocolTessivoWorker::fetchProgress()
{
    if (shuttingDown)
    {
        if (DebugLogEnabled)
            qDebug() << "Fetch Progress but shutting down";
        return;
    }
    const HttpResult r = m_http->Get(QStringLiteral("progress"));
    const QJsonObject answer = Answer(r);
    if (!r.Succeeded() || !answer.value(QLatin1StringView("success")).toBool())
    {
        progress = -1.0f;
        return;
    }
    const QJsonObject value = answer.value(QLatin1StringView("value")).toObject();
    progress = value.value(QLatin1StringView("isWorking")).toBool()
                   ? float(value.value(QLatin1StringView("progress")).toDouble())
                   : -1.0f;
}
