/*
 * Holds captured frames and the catalogue of modes a camera offers. A payload converts itself to a
 * picture or matrix on demand, under its lock, and gives its buffer back through accept_fn when
 * destroyed. The mode list groups the back end's mode numbers by size and format, then by rate,
 * and the lookups turn a wanted rate into such a number or into a list index. The register
 * functions make the types known to Qt by name.
 */
#include "camera/capture/VisionFrame.h"

#include "camera/capture/WizardGeometry.h"

#include <QDebug>

#include <cmath>
#include <exception>

VisionFrameData::~VisionFrameData()
{
    // Unset when no device attached a return function, as for a frame whose mode had no stream.
    if (!accept_fn)
        return;
    // A destructor must not throw; the device's function only posts a call.
    try
    {
        accept_fn(this);
    }
    catch (...)
    {
        qDebug() << "VISION: exception returning a frame";
    }
}

// The converter runs with the lock held, so it must not call Image, Mat, TakeRef or SetAcceptFn on
// the same payload: the mutex is not recursive.
QImage VisionFrameData::Image()
{
    std::lock_guard<std::mutex> guard(lock);
    if (toImage)
    {
        // Taken out before it runs, so a converter that throws is not tried again; later calls
        // return the picture as it stands, null if none was set.
        ImageConverter convert = std::move(toImage);
        toImage = nullptr;
        try
        {
            image = convert(this);
        }
        catch (const std::exception& e)
        {
            qDebug() << "VISION: frame conversion failed:" << e.what();
        }
    }
    return image;
}

cv::Mat VisionFrameData::Mat()
{
    std::lock_guard<std::mutex> guard(lock);
    try
    {
        if (toMat)
        {
            MatConverter convert = std::move(toMat);
            toMat = nullptr;
            mat = convert(this);
        }
        if (mat.empty())
        {
            if (toImage)
            {
                // Repeats the conversion steps of Image instead of calling it, because the lock is
                // already held. The picture is stored too, so a later Image call does not convert
                // again.
                ImageConverter convert = std::move(toImage);
                toImage = nullptr;
                image = convert(this);
            }
            if (!image.isNull())
            {
                mat = MatFromQImage(image, false);
            }
        }
    }
    catch (const std::exception& e)
    {
        qDebug() << "VISION: frame conversion failed:" << e.what();
    }
    return mat;
}

// Hands the handle out once: a second call gets null, and a return function that runs afterwards
// sees that nothing is left to give back.
void* VisionFrameData::TakeRef()
{
    std::lock_guard<std::mutex> guard(lock);
    void* taken = ref;
    ref = nullptr;
    return taken;
}

void VisionFrameData::SetAcceptFn(AcceptFn fn)
{
    std::lock_guard<std::mutex> guard(lock);
    accept_fn = std::move(fn);
}

VisionFrame::VisionFrame(std::shared_ptr<VisionFrameData> payload) : data(std::move(payload))
{
    if (data)
        std::lock_guard<std::mutex> guard(data->lock);
}

// With rates 30, 15 and 60 and fps 20 the differences are 10, 5 and 40, so the mode number stored
// for 15 is returned.
qint32 CameraMode::DeviceModeForRate(float fps, float* diffOut, float* rateOut) const
{
    if (rates.isEmpty())
    {
        if (diffOut)
            *diffOut = 0.0f;
        if (rateOut)
            *rateOut = 0.0f;
        return -1;
    }
    float best = rates.first();
    float bestDiff = std::fabs(best - fps);
    for (const float rate : rates)
    {
        const float diff = std::fabs(rate - fps);
        if (diff < bestDiff)
        {
            best = rate;
            bestDiff = diff;
        }
    }
    if (diffOut)
        *diffOut = bestDiff;
    if (rateOut)
        *rateOut = best;
    // An exact float lookup works here because best is copied unchanged from rates, and AddMode
    // stores the same value as the key.
    return deviceModeForRate.value(best, -1);
}

ModeList::~ModeList()
{
    Clear();
}

// Adding 640x480 of one format at 30 and then at 60 gives one CameraMode with two rates and
// maxRate 60. Repeating a rate replaces its device mode number, so the last one added counts.
CameraMode* ModeList::AddMode(qint32 deviceMode, QSize size, const QString& format, float rate,
                              bool makeCurrent)
{
    const QString name = QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()) +
                         QLatin1Char(' ') + format;
    if (!rates.contains(rate))
        rates.append(rate);
    CameraMode* mode = byName.value(name, nullptr);
    if (mode)
    {
        mode->deviceModeForRate.insert(rate, deviceMode);
        if (rate > mode->maxRate)
            mode->maxRate = rate;
        mode->rates.append(rate);
    }
    else
    {
        mode = new CameraMode;
        mode->name = name;
        mode->size = size;
        mode->format = format;
        mode->deviceModeForRate.insert(rate, deviceMode);
        mode->rates.append(rate);
        mode->maxRate = rate;
        byName.insert(name, mode);
        modes.push_back(mode);
    }
    if (makeCurrent)
        current = mode;
    return mode;
}

// Deletes the modes, so byName and current, which point at the same objects, have to be emptied
// with them. Pointers taken from the list earlier are invalid afterwards.
void ModeList::Clear()
{
    for (CameraMode* mode : modes)
        delete mode;
    modes.clear();
    byName.clear();
    rates.clear();
    current = nullptr;
}

// Returns an index into modes, not a back-end mode number. For fps 30, a 1920x1080 mode at 5 beats
// a 640x480 mode at 30, and rateOut is then 5.
qint32 ModeList::BestMode(float fps, float* rateOut) const
{
    if (modes.empty())
    {
        if (rateOut)
            *rateOut = 0.0f;
        return -1;
    }
    qint32 bestIndex = -1;
    float bestArea = 0.0f;
    float bestDiff = 0.0f;
    float bestRate = 0.0f;
    for (size_t i = 0; i < modes.size(); ++i)
    {
        const CameraMode* mode = modes[i];
        const float area = float(mode->size.width()) * float(mode->size.height());
        float diff = 0.0f;
        float rate = 0.0f;
        mode->DeviceModeForRate(fps, &diff, &rate);
        // The first mode is taken whatever its area, so a list that is not empty always yields an
        // index.
        if (bestIndex < 0 || area > bestArea || (area == bestArea && diff < bestDiff))
        {
            bestIndex = qint32(i);
            bestArea = area;
            bestDiff = diff;
            bestRate = rate;
        }
    }
    if (rateOut)
        *rateOut = bestRate;
    return bestIndex;
}

// Merges the rates of all formats that share the size. 30 and 30.0005 count as one and the first
// met is kept; 29.97 and 30 stay apart.
QList<float> ModeList::RatesForSize(QSize size) const
{
    QList<float> found;
    for (const CameraMode* mode : modes)
    {
        if (mode->size.width() != size.width() || mode->size.height() != size.height())
            continue;
        for (const float rate : mode->rates)
        {
            bool known = false;
            for (const float have : std::as_const(found))
                if (std::fabs(have - rate) <= 0.001f)
                    known = true;
            if (!known)
                found.append(rate);
        }
    }
    return found;
}

// Queued connections copy their arguments through the meta-type system, so this has to run before
// signals with these types are queued across threads.
void RegisterVisionMetaTypes()
{
    qRegisterMetaType<ModeList>("ModeList");
    qRegisterMetaType<ModeList>("ModeList&");
    qRegisterMetaType<ModeList*>("ModeList*");
    qRegisterMetaType<cv::Mat>("cv::Mat&");
    qRegisterMetaType<QList<QString>>("QList<QString>");
    qRegisterMetaType<VisionCameraSettings>("VisionCameraSettings");
    qRegisterMetaType<VisionFrame>("VisionFrame");
}

void RegisterVisionPlaneTypes()
{
    qRegisterMetaType<VisionPlane>("VisionPlane");
    qRegisterMetaType<VisionPlaneList>("VisionPlaneList");
}
