#include "camera/capture/HTTPVisionSource.h"


#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

#include <memory>

namespace
{
constexpr int kMaxStreams = 32;
constexpr int kMaxModeSide = 16384;
constexpr int kMaxStreamKeyBytes = 64;

// A stream key becomes one path segment of the stream's URL.
bool UsableStreamKey(const QString& key)
{
    if (key.isEmpty() || key.toUtf8().size() > kMaxStreamKeyBytes)
        return false;
    for (const QChar c : key)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

// "1280x720@30" -> 1280 x 720; anything after the first "@" is ignored,
// and a value without "@" is read the same way.
bool ParseResolution(const QString& value, QSize& size)
{
    const QStringList parts = value.section(QLatin1Char('@'), 0, 0).split(QLatin1Char('x'));
    if (parts.size() != 2)
        return false;
    bool okW = false;
    bool okH = false;
    const int w = parts[0].toInt(&okW, 10);
    const int h = parts[1].toInt(&okH, 10);
    if (!okW || !okH || w < 1 || h < 1 || w > kMaxModeSide || h > kMaxModeSide)
        return false;
    size = QSize(w, h);
    return true;
}
} // namespace

QString NetworkCameraId(const QString& address)
{
    return QStringLiteral("KWUDP:") + address;
}

// --- worker

HTTPVisionWorker::HTTPVisionWorker(QString id_, QString name_, FrameGenerator setup)
    : name(std::move(name_)), id(std::move(id_)), setupGenerator(std::move(setup))
{
    network = new QNetworkAccessManager(this);
    // A camera answers with pictures; a redirect is not followed anywhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    waitTimer.setSingleShot(true);
    waitTimer.setTimerType(Qt::PreciseTimer);
    connect(&waitTimer, &QTimer::timeout, this, &HTTPVisionWorker::wait_timeout);
    transferTimer.setSingleShot(true);
    connect(&transferTimer, &QTimer::timeout, this, &HTTPVisionWorker::transferTimeout);
}

HTTPVisionWorker::~HTTPVisionWorker()
{
    Abort();
}

void HTTPVisionWorker::Enqueue(const HTTPRequest& r, bool pump)
{
    const bool wasEmpty = queue.empty();
    queue.push_back(r);
    if (pump && wasEmpty)
        Pump();
}

void HTTPVisionWorker::Pump()
{
    if (queue.empty())
        return;
    const qint64 interval = queue.front().interval;
    if (interval != 0)
        waitTimer.start(int(std::clamp<qint64>(interval, 0, 24LL * 3600 * 1000)));
    else
        wait_timeout();
}

void HTTPVisionWorker::wait_timeout()
{
    if (queue.empty() || reply)
        return;
    const HTTPRequest next = queue.front();
    queue.pop_front();
    Send(next);
}

void HTTPVisionWorker::Send(const HTTPRequest& r)
{
    if (r.url.isEmpty())
    {
        if (r.callback)
            r.callback(QByteArray());
        Pump();
        return;
    }
    current = r;
    currentFailed = false;
    buffer.clear();
    request.setUrl(QUrl(r.url, QUrl::StrictMode));
    reply = network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, &HTTPVisionWorker::requestProgress);
    connect(reply, &QNetworkReply::readyRead, this, &HTTPVisionWorker::requestReadyRead);
    connect(reply, &QNetworkReply::errorOccurred, this, &HTTPVisionWorker::requestError);
    connect(reply, &QNetworkReply::finished, this, &HTTPVisionWorker::requestFinished);
    if (transferTimeoutMs > 0)
        transferTimer.start(transferTimeoutMs);
}

void HTTPVisionWorker::requestProgress()
{
    // Any byte moving counts as progress.
    if (reply && transferTimeoutMs > 0)
        transferTimer.start(transferTimeoutMs);
}

void HTTPVisionWorker::requestReadyRead()
{
    if (!reply)
        return;
    const qint64 available = reply->bytesAvailable();
    if (buffer.size() + available > current.bodyLimit)
    {
        FailCurrent("body too large");
        return;
    }
    buffer.append(reply->readAll());
}

void HTTPVisionWorker::requestError(QNetworkReply::NetworkError err)
{
    Q_UNUSED(err);
    if (reply)
        qDebug().noquote() << QStringLiteral("VISION: HTTP Camera error: ") + reply->errorString();
}

void HTTPVisionWorker::transferTimeout()
{
    if (reply)
        FailCurrent("no data within the transfer timeout");
}

void HTTPVisionWorker::FailCurrent(const char* why)
{
    qDebug().noquote() << QStringLiteral("VISION: HTTP Camera error: ") + QLatin1String(why) +
                              QStringLiteral(" ") + current.url;
    currentFailed = true;
    buffer.clear();
    // Finishes the reply; requestFinished goes on with the stream.
    reply->abort();
}

void HTTPVisionWorker::requestFinished()
{
    if (!reply)
        return;
    transferTimer.stop();
    QNetworkReply* done = reply;
    reply = nullptr;
    // Whatever arrived with the end.
    if (!currentFailed)
    {
        const QByteArray rest = done->readAll();
        if (buffer.size() + rest.size() > current.bodyLimit)
        {
            qDebug().noquote() << QStringLiteral("VISION: HTTP Camera error: body too large ") + current.url;
            currentFailed = true;
            buffer.clear();
        }
        else
        {
            buffer.append(rest);
        }
    }
    done->disconnect(this);
    done->deleteLater();

    const HTTPRequest served = current;
    if (served.callback && !currentFailed)
        served.callback(QByteArray(buffer));
    buffer.clear();
    if (served.mode == -1)
    {
        Pump();
        return;
    }
    const auto generator = modeGenerators.find(served.mode);
    if (generator != modeGenerators.end() && served.mode == streamMode)
    {
        HTTPRequest next = generator->second(this);
        next.mode = served.mode;
        Enqueue(next, false);
    }
    Pump();
}

void HTTPVisionWorker::Abort()
{
    if (reply)
    {
        current.mode = -1;
        current.callback = nullptr;
        QNetworkReply* aborted = reply;
        reply = nullptr;
        buffer.clear();
        aborted->disconnect(this);
        aborted->abort();
        aborted->deleteLater();
    }
    transferTimer.stop();
    waitTimer.stop();
    queue.clear();
}

void HTTPVisionWorker::start()
{
    qDebug() << "VISION HTTP: starting http camera device";
    modes.Clear();
    if (setupGenerator)
        Enqueue(setupGenerator(this), true);
}

void HTTPVisionWorker::stop()
{
    qDebug() << "VISION HTTP: stopping httpcamera device";
    stopMode(streamMode);
    Abort();
    modeGenerators.clear();
    ReportFinished();
}

void HTTPVisionWorker::startMode(int device_mode)
{
    if (streamMode != -1)
        return;
    streamMode = device_mode;
    const auto generator = modeGenerators.find(device_mode);
    if (generator == modeGenerators.end())
        return;
    modeRequest = generator->second(this);
    modeRequest.mode = device_mode;
    buffer.clear();
    Enqueue(modeRequest, true);
}

void HTTPVisionWorker::stopMode(int device_mode)
{
    if (streamMode == -1 || streamMode != device_mode)
        return;
    Abort();
    modeRequest = HTTPRequest();
    streamMode = -1;
}

void HTTPVisionWorker::requestSettings()
{
    ReportSettings(VisionCameraSettings());
}

void HTTPVisionWorker::updateSettings(VisionCameraSettings settings)
{
    Q_UNUSED(settings);
}

void HTTPVisionWorker::frameChanged(QImage image)
{
    if (inFlight.load() >= inFlightLimit)
    {
        ++droppedFrames;
        return;
    }
    inFlight.store(inFlight.load() + 1);
    auto data = std::make_shared<VisionFrameData>();
    data->size = image.size();
    data->image = image;
    data->ref = data.get();
    ReportFrame(streamMode, VisionFrame(std::move(data)));
}

// --- source

HTTPVisionDeviceSource::HTTPVisionDeviceSource()
{
    announcementTimer.setTimerType(Qt::CoarseTimer);
    presenceTimer.setTimerType(Qt::CoarseTimer);
    refreshDevices();
}

HTTPVisionDeviceSource::~HTTPVisionDeviceSource()
{
    announcementTimer.stop();
    presenceTimer.stop();
    DisposeDevices(nullptr);
}

void HTTPVisionDeviceSource::refreshDevices()
{
    QStringList names;
    for (const VisionDevice* device : std::as_const(devices))
        if (const HTTPVisionWorker* worker = WorkerOf(device))
            names.append(worker->name);
    deviceNames = names;
    emit deviceList(this, deviceNames, -1);
}

HTTPVisionWorker* HTTPVisionDeviceSource::WorkerOf(const VisionDevice* device)
{
    return device ? qobject_cast<HTTPVisionWorker*>(device->worker) : nullptr;
}

HTTPVisionWorker::FrameGenerator HTTPVisionDeviceSource::CreateFrameGenerator(int interval,
                                                                              const QString& url, int mode)
{
    return [interval, url, mode](HTTPVisionWorker* worker)
    {
        HTTPVisionWorker::HTTPRequest r;
        r.interval = interval;
        r.url = url;
        r.mode = mode;
        // The worker outlives none of its own requests.
        r.callback = [worker](const QByteArray& body)
        {
            const QImage image = QImage::fromData(body);
            if (!image.isNull())
                worker->frameChanged(image);
        };
        return r;
    };
}

void HTTPVisionDeviceSource::CreateKWIPCamera(const QString& id, const QString& name, const QString& address,
                                              float fps)
{
    const QString base = QStringLiteral("http://") + address + QLatin1Char(':') + QString::number(cameraPort);
    const QString setupUrl = base + QStringLiteral("/config");
    auto setup = [base, setupUrl, fps](HTTPVisionWorker* worker)
    {
        HTTPVisionWorker::HTTPRequest r;
        r.url = setupUrl;
        r.bodyLimit = HTTPVisionWorker::ConfigBodyLimit;
        r.callback = [worker, base, fps](const QByteArray& body)
        {
            const QJsonObject top = QJsonDocument::fromJson(body).object();
            if (!top.contains(QStringLiteral("Stream")))
                return;
            const QJsonObject streams = top.value(QStringLiteral("Stream")).toObject();
            int i = 0;
            // QJsonObject keeps its keys in ascending order.
            for (auto it = streams.constBegin(); it != streams.constEnd() && i < kMaxStreams; ++it)
            {
                const QString key = it.key();
                const QJsonObject resolution =
                    it.value().toObject().value(QStringLiteral("resolution")).toObject();
                if (resolution.isEmpty())
                    continue;
                const QJsonValue value = resolution.value(QStringLiteral("value"));
                if (!value.isString())
                    continue;
                qDebug().noquote() << value.toString();
                QSize size;
                if (!ParseResolution(value.toString(), size))
                    continue;
                if (!UsableStreamKey(key))
                {
                    qDebug() << "VISION HTTP: stream key skipped";
                    continue;
                }
                const QString url =
                    base + QStringLiteral("/streamJpg/") + QString::fromLatin1(QUrl::toPercentEncoding(key));
                worker->modeGenerators[i] = CreateFrameGenerator(500, url, i);
                worker->modes.AddMode(i, size, QStringLiteral("JPG"), fps, true);
                ++i;
            }
            worker->ReportStarted(&worker->modes);
        };
        return r;
    };
    AddCamera(id, name, setup);
}

void HTTPVisionDeviceSource::CreateHTTPCamera(const QString& id, const QString& name, const QString& url,
                                              const QString& format, float fps)
{
    const double ms = fps > 0.0f ? 1000.0 / double(fps) : 0.0;
    const int interval = int(std::clamp(ms, 0.0, 3600.0 * 1000.0));
    auto setup = [url, format, fps, interval](HTTPVisionWorker* worker)
    {
        HTTPVisionWorker::HTTPRequest r;
        r.url = url;
        r.callback = [worker, url, format, fps, interval](const QByteArray& body)
        {
            const QImage first = QImage::fromData(body);
            if (first.isNull())
                return;
            worker->modeGenerators[0] = CreateFrameGenerator(interval, url, 0);
            worker->modes.AddMode(0, first.size(), format, fps, true);
            worker->ReportStarted(&worker->modes);
        };
        return r;
    };
    AddCamera(id, name, setup);
}

void HTTPVisionDeviceSource::AddCamera(const QString& id, const QString& name,
                                       HTTPVisionWorker::FrameGenerator generator)
{
    if (VisionDevice* existing = FindDevice(id))
    {
        HTTPVisionWorker* worker = WorkerOf(existing);
        if (worker && !worker->available)
        {
            worker->available = true;
            refreshDevices();
        }
        return;
    }
    auto* worker = new HTTPVisionWorker(id, name, std::move(generator));
    auto* device = new VisionDevice(worker, nullptr);
    device->id = id;
    device->name = name;
    devices.append(device);
    refreshDevices();
}

VisionDevice* HTTPVisionDeviceSource::FindDevice(const QString& id) const
{
    for (VisionDevice* device : devices)
        if (device->id == id)
            return device;
    return nullptr;
}
