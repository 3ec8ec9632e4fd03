// The Ruida job stream: prologue, header, layer table, body and trailer.

#include "laser/dsp/Protocol_Ruida.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/foundation/RuidaScrambler.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/raster/Dither.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/DspJobEncoding.h"

#include <QDebug>

#include <cmath>
#include <cstdlib>

using namespace DspJob;

namespace
{
// Two box values (micrometres in steps of 10).
void BoxPair(QByteArray& out, qint32 x, qint32 y)
{
    PackValue35(x, out);
    PackValue35(y, out);
}

qint32 Colour(const CutSetting* setting)
{
    if (!setting || !setting->layer || !setting->layer->color.isValid())
        return 0;
    const QColor& c = setting->layer->color;
    return (c.blue() << 16) | (c.green() << 8) | c.red();
}

// The layer number of a setting as the controller reads it: its
// priority's low byte, as a signed byte.
qint32 LayerByte(const CutSetting* setting)
{
    return qint32(qint8(quint8(setting->priority & 0xFF)));
}

// Settings copied from the same design layer share a source.
const CutSetting* SourceOf(const CutSetting* setting)
{
    return setting->source ? setting->source : setting;
}

bool IsFillOrImage(const CutSetting* setting)
{
    const CutSubLayer* sub = FirstSubLayer(setting);
    return sub && (sub->type == CutType_Fill || sub->type == CutType_Image);
}
} // namespace

bool Protocol_Ruida::GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile)
{
    const qsizetype begin = out.size();
    job = JobState();
    job.origin = Point2(options.originX, options.originY);
    job.startZ = options.zStart;
    if (device && GetLaserCount() > 1)
    {
        laser2Enabled = false;
        device->GetSettingBool(QLatin1StringView("Laser2Enabled"), laser2Enabled);
        if (device->enableLaser2Offset)
            job.laser2Offset = Point2(device->laser2OffsetX, device->laser2OffsetY);
    }
    for (const CutSetting* entry : std::as_const(plan.layersUsed))
    {
        const CutSubLayer* sub = FirstSubLayer(entry);
        if (sub && sub->overrideFrequency)
            job.anyFrequencyOverride = true;
    }
    if (job.anyFrequencyOverride)
        ReadFrequencies(plan);

    switch (options.startFrom)
    {
    case StartFrom_CurrentPosition:
        Bytes(out, {0xD8, 0x12});
        break;
    case StartFrom_UserOrigin:
        Bytes(out, {0xD8, 0x11});
        break;
    case StartFrom_AbsoluteCoords:
        Bytes(out, {0xD8, 0x10});
        break;
    default:
        break;
    }
    if (IsFullHeaderModel())
    {
        if (options.startFrom == StartFrom_AbsoluteCoords)
            Bytes(out, {0xE6, 0x01});
        Bytes(out, {0xF0, 0xF1, 0x02, 0x00});
        if (options.feederEnabled)
            Bytes(out, {0xF1, 0x04, 0x00});
    }
    if (model == RuidaModel_RDC658XG)
        Bytes(out, {0xCA, 0x30, 0x67, 0x10});
    Bytes(out, {0xD8, 0x00});

    WriteJobHeader(plan, options, out);
    WriteLayerTable(plan, out);
    WriteJobBody(plan, options, out);
    WriteJobTrailer(out, begin);

    if (forFile)
        RuidaScrambler(keyByte).ScrambleBytes(out.data() + begin, out.size() - begin);
    return true;
}

void Protocol_Ruida::ReadFrequencies(CutBuilder& /*plan*/)
{
    const ConnectionSession session = Session();
    qint32 value = 0;
    if (!StartCommand())
        return;
    if (!ReadMemory(Addr_Laser1Frequency, value))
        return;
    job.frequency1 = value;
    if (ReadMemory(Addr_Laser2Frequency, value))
        job.frequency2 = value;
}

void Protocol_Ruida::WriteJobHeader(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    Rect2 b;
    plan.GetOutputBounds(b);
    b.x -= job.origin.x;
    b.y -= job.origin.y;
    job.bounds = b;
    Point2 process;
    if (device && device->enableProcessOffset)
        process = Point2(device->processOffsetX, device->processOffsetY);

    if (IsFullHeaderModel())
    {
        Bytes(out, {0xE7, 0x06});
        if (options.feederEnabled && options.feedFirst)
        {
            Val35(out, options.feedRepeatCount);
            Val35(out, 0);
        }
        else if (options.feederEnabled)
        {
            const qint32 distance = TruncClamped(double(options.feedDistance) * 1000.0);
            Val35(out, options.feedRepeatCount);
            Val35(out, distance);
            Bytes(out, {0xE7, 0x09});
            Val35(out, distance);
        }
        else
        {
            Val35(out, 0);
            Val35(out, 0);
        }
        Bytes(out, {0xE7, 0x38, (options.feederEnabled && options.feedPause) ? 1 : 0});
    }
    const qint32 x1 = Box35(b.x) + Box35(b.width);
    const qint32 y1 = Box35(b.y) + Box35(b.height);
    Bytes(out, {0xE7, 0x03});
    BoxPair(out, Box35(b.x - job.laser2Offset.x), Box35(b.y - job.laser2Offset.y));
    Bytes(out, {0xE7, 0x07});
    BoxPair(out, x1, y1);
    if (IsFullHeaderModel())
    {
        Bytes(out, {0xE7, 0x50});
        BoxPair(out, Box35(b.x - process.x), Box35(b.y - process.y));
        Bytes(out, {0xE7, 0x51});
        BoxPair(out, x1, y1);
    }
    Bytes(out, {0xE7, 0x04, 0x00, 0x01, 0x00, 0x01});
    Val35(out, 0);
    Val35(out, 0);
    if (model != RuidaModel_RDLC420)
        Bytes(out, {0xE7, 0x05, 0x00});
}

void Protocol_Ruida::WriteLayerTable(CutBuilder& plan, QByteArray& out)
{
    if (model == RuidaModel_RDLC320 || model == RuidaModel_RDLC420)
        return;
    const bool twoLasers = GetLaserCount() >= 2;
    for (const CutSetting* entry : std::as_const(plan.layersUsed))
    {
        const CutSubLayer* sub = FirstSubLayer(entry);
        if (!sub || entry->subLayerIndex > 0)
            continue;
        const qint32 layer = LayerByte(entry);
        if (layer >= 32)
            break;
        const int L = layer & 0xFF;
        Bytes(out, {0xC9, 0x04, L});
        Val35(out, sub->defaultSpeed ? 0 : Microns(sub->speed));

        // A laser whose default flag is set leaves its powers to the controller.
        auto power = [&](bool useDefault, float percent) { return useDefault ? 0 : Power14(percent); };
        auto powerCommand = [&](int a, int b, bool useDefault, float percent)
        {
            Bytes(out, {a, b, L});
            PackValue14(power(useDefault, percent), out);
        };
        if (job.anyFrequencyOverride && model != RuidaModel_RDLC220 && model != RuidaModel_RDC6332G)
        {
            Bytes(out, {0xC6, 0x60, 0x00, L});
            Val35(out, sub->overrideFrequency ? sub->frequency : job.frequency1);
        }
        if (model == RuidaModel_RDLC220 || model == RuidaModel_RDC6332G)
        {
            powerCommand(0xC6, 0x31, sub->defaultPower1, sub->minPower);
            powerCommand(0xC6, 0x41, sub->defaultPower2, sub->minPower2);
            powerCommand(0xC6, 0x32, sub->defaultPower1, sub->maxPower);
            powerCommand(0xC6, 0x42, sub->defaultPower2, sub->maxPower2);
        }
        else if (model == RuidaModel_RDC658XG)
        {
            powerCommand(0xC1, 0x00, sub->defaultPower1, sub->minPower);
            powerCommand(0xC1, 0x10, sub->defaultPower1, sub->maxPower);
            if (twoLasers)
            {
                powerCommand(0xC1, 0x01, sub->defaultPower2, sub->minPower2);
                powerCommand(0xC1, 0x11, sub->defaultPower2, sub->maxPower2);
            }
        }
        else
        {
            powerCommand(0xC6, 0x31, sub->defaultPower1, sub->minPower);
            powerCommand(0xC6, 0x32, sub->defaultPower1, sub->maxPower);
            if (twoLasers)
            {
                powerCommand(0xC6, 0x41, sub->defaultPower2, sub->minPower2);
                powerCommand(0xC6, 0x42, sub->defaultPower2, sub->maxPower2);
            }
        }
        Bytes(out, {0xCA, 0x06, L});
        Val35(out, Colour(entry));
        if (!IsFullHeaderModel())
            continue;
        Bytes(out, {0xCA, 0x41, L, TableScanMode(entry)});

        QList<Shape*> onLayer;
        for (Shape* shape : std::as_const(plan.output))
            if (shape && shape->layer == entry)
                onLayer.append(shape);
        Rect2 box = job.bounds;
        if (!onLayer.isEmpty())
        {
            box = GetShapeListBounds(onLayer);
            box.x -= job.origin.x;
            box.y -= job.origin.y;
        }
        if (!sub->enableLaser1 && sub->enableLaser2)
        {
            box.x -= job.laser2Offset.x;
            box.y -= job.laser2Offset.y;
        }
        const qint32 bx = Box35(box.x);
        const qint32 by = Box35(box.y);
        const qint32 bx1 = bx + Box35(box.width);
        const qint32 by1 = by + Box35(box.height);
        for (int code : {0x52, 0x53, 0x61, 0x62})
        {
            Bytes(out, {0xE7, code, L});
            const bool farCorner = code == 0x53 || code == 0x62;
            BoxPair(out, farCorner ? bx1 : bx, farCorner ? by1 : by);
        }
    }
}

void Protocol_Ruida::WriteAxisSection(const JobOptions& options, QByteArray& out)
{
    Bytes(out, {0xCA, 0x01, 0x05});
    if (enableZ && !(options.feederEnabled && options.feedFirst))
    {
        Bytes(out, {0xC9, 0x03});
        Val35(out, 15000);
    }
    Bytes(out, {0xCA, 0x01, 0x00, 0xCA, 0x02, 0x00});
    if (IsFullHeaderModel())
        Bytes(out, {0xCA, 0x01, 0x30});
    Bytes(out, {0xCA, 0x01, 0x10});
    if (model != RuidaModel_RDLC420)
        Bytes(out, {0xCA, 0x03, 0x03});
}

void Protocol_Ruida::WriteZMove(float z, QByteArray& out)
{
    const qint32 zi = Microns(z);
    if (zi == job.currentZ)
        return;
    const bool kt = model == RuidaModel_KT332N;
    if (relativeZOnly)
    {
        Bytes(out, {0x80, kt ? 0x04 : 0x03});
        Val35(out, qint64(zi) - job.currentZ);
        job.currentZ = zi;
    }
    else if (model == RuidaModel_YCloud || ustrelArcton)
    {
        // These machines count Z down from 17 mm.
        Bytes(out, {0x80, kt ? 0x0C : 0x0B});
        Val35(out, std::max<qint64>(17000 - qint64(zi), 0));
        job.currentZ = zi;
    }
    else
    {
        Bytes(out, {0x80, kt ? 0x0C : 0x0B});
        Val35(out, std::max(zi, 0));
        job.currentZ = std::max(zi, 0);
    }
}

void Protocol_Ruida::WriteUMove(float u, QByteArray& out)
{
    const qint32 ui = Microns(u);
    if (ui == job.currentU || model == RuidaModel_KT332N)
        return;
    Bytes(out, {0x80, 0x04});
    Val35(out, qint64(ui) - job.currentU);
    job.currentU = ui;
}

void Protocol_Ruida::WriteSegmentPowers(const CutSubLayer& sub, float t, QByteArray& out)
{
    if (!std::isfinite(t))
        t = 0.0f; // an unreadable power value burns at the minimum
    auto levels = [&](bool useDefault, float minimum, float maximum, qint32& lo, qint32& hi)
    {
        lo = useDefault ? 0 : Power14(minimum);
        hi = useDefault ? 0 : Power14(minimum + (maximum - minimum) * t);
    };
    qint32 min1 = 0, max1 = 0, min2 = 0, max2 = 0;
    levels(sub.defaultPower1, sub.minPower, sub.maxPower, min1, max1);
    levels(sub.defaultPower2, sub.minPower2, sub.maxPower2, min2, max2);
    auto command = [&](int a, int b, qint32 value)
    {
        Bytes(out, {a, b});
        PackValue14(value, out);
    };
    const qint32 count = GetLaserCount();
    if (model == RuidaModel_RDLC220 || model == RuidaModel_RDC6332G)
    {
        command(0xC6, 0x01, min1);
        command(0xC6, 0x21, min2);
        command(0xC6, 0x02, max1);
        command(0xC6, 0x22, max2);
    }
    else if (model == RuidaModel_RDC658XG)
    {
        for (qint32 i = 0; i < count; ++i)
        {
            const qint32 lo = i == 0 ? min1 : i == 1 ? min2 : 16;
            const qint32 hi = i == 0 ? max1 : i == 1 ? max2 : 16;
            command(0xC1, 0x00 + i, lo);
            command(0xC1, 0x10 + i, hi);
        }
    }
    else
    {
        static const int kMinCodes[4] = {0x01, 0x21, 0x05, 0x07};
        static const int kMaxCodes[4] = {0x02, 0x22, 0x06, 0x08};
        for (qint32 i = 0; i < count && i < 4; ++i)
        {
            command(0xC6, kMinCodes[i], i == 0 ? min1 : i == 1 ? min2 : 16);
            command(0xC6, kMaxCodes[i], i == 0 ? max1 : i == 1 ? max2 : 16);
        }
    }
}

void Protocol_Ruida::WriteDirectPower(qint32 mask, float fraction, QByteArray& out)
{
    const qint32 p = std::max(Fraction14(fraction), 16);
    auto command = [&](std::initializer_list<int> code)
    {
        Bytes(out, code);
        PackValue14(p, out);
    };
    if (model == RuidaModel_RDC658XG)
    {
        for (int i = 0; i < 2; ++i)
        {
            if (mask & (1 << i))
            {
                command({0xC0, 0x00 + i});
                command({0xC0, 0x10 + i});
            }
        }
        return;
    }
    const qint32 count = std::min(GetLaserCount(), 2);
    if (count >= 1 && (mask & 1))
    {
        command({0xC7});
        command({0xC2});
    }
    if (count >= 2 && (mask & 2))
    {
        command({0xC0});
        command({0xC3});
    }
}

qint32 Protocol_Ruida::WriteSectionStart(const JobOptions& options, const CutSetting* setting,
                                         const CutSetting* previous, const PathShape* path, Point2& shift,
                                         QByteArray& out)
{
    const CutSubLayer& sub = *FirstSubLayer(setting);
    qint32 layer = LayerByte(setting);
    const quint8 mode = SectionScanMode(setting, path->scanAngle);
    bool overflow = false;
    if (layer >= 32)
        overflow = true;
    else if (previous && SourceOf(previous) == SourceOf(setting) &&
             (setting->subLayerIndex > 0 || std::isnan(path->scanAngle) || path->scanAngle != sub.angle))
        overflow = true;
    if (overflow)
    {
        // Sub-layer and extra-layer sections run under layer 0's table entry.
        Bytes(out, {0xCA, 0x01, 0x05});
        layer = 0;
    }
    if (enableZ && !(options.feederEnabled && options.feedFirst))
    {
        Bytes(out, {0xC9, 0x03});
        Val35(out, 15000);
    }
    Bytes(out, {0xCA, 0x01, mode, 0xCA, 0x02, layer & 0xFF});
    shift = Point2();
    if (IsFullHeaderModel())
    {
        if (!sub.enableLaser1 && sub.enableLaser2 &&
            (job.laser2Offset.x != 0.0f || job.laser2Offset.y != 0.0f))
        {
            Bytes(out, {0xCA, 0x01, 0x31});
            shift = job.laser2Offset;
        }
        else
        {
            Bytes(out, {0xCA, 0x01, 0x30});
        }
    }
    Bytes(out, {0xCA, 0x01, 0x10, 0xCA, 0x01, sub.runBlower ? 0x13 : 0x12});
    Bytes(out, {0xC9, 0x02});
    Val35(out, sub.defaultSpeed ? 0 : Microns(sub.speed));
    const bool line = RunsAsLine(setting);
    if (line)
    {
        Bytes(out, {0xC6, 0x12});
        Val35(out, sub.enableCutThroughStart ? Microns(sub.startDelay) : 0);
        Bytes(out, {0xC6, 0x13});
        Val35(out, sub.enableCutThroughEnd ? Microns(sub.endDelay) : 0);
        if (IsFullHeaderModel())
        {
            qint32 through = RoundClamped(double(sub.throughPower) * 163.83);
            if (through == 0 || (!sub.enableCutThroughStart && !sub.enableCutThroughEnd))
                through = 1;
            Bytes(out, {0xC6, 0x50});
            PackValue14(through, out);
            Bytes(out, {0xC6, 0x51});
            PackValue14(through, out);
        }
    }
    WriteSegmentPowers(sub, 1.0f, out);
    if (!line)
    {
        Bytes(out, {0xC6, 0x12});
        Val35(out, 0);
        Bytes(out, {0xC6, 0x13});
        Val35(out, 0);
    }
    if (model == RuidaModel_RDLC420)
        return layer;

    const qint32 count = GetLaserCount();
    const qint32 deviceMask = GetLaserMask();
    qint32 lasers = 0;
    if (count >= 2 && (deviceMask & 3) == 1)
        lasers = 1;
    else if (laser2Enabled && (deviceMask & 3) == 2)
        lasers = 2;
    else
    {
        if (sub.enableLaser1 && (deviceMask & 1))
            lasers |= 1;
        if (count >= 2 && laser2Enabled && sub.enableLaser2 && (deviceMask & 2))
            lasers |= 2;
    }
    Bytes(out, {0xCA, 0x03, lasers});
    return layer;
}

void Protocol_Ruida::WritePowerChange(const PathShape* path, qint32 prim, qint32 layerByte, qint32 mask,
                                      QByteArray& out)
{
    const PathPrim& p = path->Prim(prim);
    if (p.start == p.end)
        return;
    const float power = VertexPower(path, p.end);
    if (HasAbsolutePower(path))
    {
        WriteDirectPower(mask, power, out);
        return;
    }
    // NaN differs from everything, so it is written each time.
    if (power == job.lastPower)
        return;
    job.lastPower = power;
    Bytes(out, {0xCA, 0x01, 0x05, 0xCA, 0x02, layerByte & 0xFF});
    WriteSegmentPowers(*FirstSubLayer(path->layer), power, out);
    if (model != RuidaModel_RDLC320 && model != RuidaModel_RDLC420)
        Bytes(out, {0xCA, 0x10, 0x00});
}

void Protocol_Ruida::WriteDwell(qint64 microseconds, QByteArray& out)
{
    while (microseconds > 0)
    {
        const qint64 part = std::min<qint64>(microseconds, 10000000);
        Bytes(out, {0xC6, 0x11});
        Val35(out, part);
        microseconds -= part;
    }
}

void Protocol_Ruida::WriteTravel(const Point2& vertex, const Point2& shift, bool forceAbsolute, bool cut,
                                 QByteArray& out)
{
    const qint32 x = qint32(qint64(Microns(double(vertex.x) + shift.x)) - job.originX);
    const qint32 y = qint32(qint64(Microns(double(vertex.y) + shift.y)) - job.originY);
    const qint64 dx = qint64(x) - job.lastX;
    const qint64 dy = qint64(y) - job.lastY;
    if (dx == 0 && dy == 0)
        return;
    if (std::llabs(dx) >= 8000 || std::llabs(dy) >= 8000 || (forceAbsolute && !cut))
    {
        Bytes(out, {cut ? 0xA8 : 0x88});
        Val35(out, x);
        Val35(out, y);
    }
    else if (dx != 0 && dy != 0)
    {
        Bytes(out, {cut ? 0xA9 : 0x89});
        PackValue14(qint32(dx), out);
        PackValue14(qint32(dy), out);
    }
    else if (dx == 0)
    {
        Bytes(out, {cut ? 0xAB : 0x8B});
        PackValue14(qint32(dy), out);
    }
    else
    {
        Bytes(out, {cut ? 0xAA : 0x8A});
        PackValue14(qint32(dx), out);
    }
    job.lastX = x;
    job.lastY = y;
    if (cut)
    {
        job.travelX += std::llabs(dx);
        job.travelY += std::llabs(dy);
    }
}

void Protocol_Ruida::WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    const Rect2& b = job.bounds;
    if (model == RuidaModel_RDLC220 || model >= RuidaModel_RDC6332G)
    {
        qint32 highest = 0;
        for (const CutSetting* entry : std::as_const(plan.layersUsed))
        {
            if (entry && FirstSubLayer(entry) && entry->subLayerIndex == 0)
                highest = std::max(highest, qint32(quint8(entry->priority & 0xFF)));
        }
        Bytes(out, {0xCA, 0x22, std::min(highest, 31)});
    }
    if (IsFullHeaderModel())
    {
        const qint32 x0 = Box35(b.x);
        const qint32 y0 = Box35(b.y);
        const qint32 w = Box35(b.width);
        const qint32 h = Box35(b.height);
        Bytes(out, {0xE7, 0x54, 0x00});
        Val35(out, 0);
        Bytes(out, {0xE7, 0x54, 0x01});
        Val35(out, 0);
        Bytes(out, {0xE7, 0x55, 0x00});
        Val35(out, Box35(job.laser2Offset.x));
        Bytes(out, {0xE7, 0x55, 0x01});
        Val35(out, Box35(job.laser2Offset.y));
        Bytes(out, {0xF1, 0x03});
        Val35(out, 0);
        Val35(out, 0);
        Bytes(out, {0xF1, 0x00, 0x00, 0xF1, 0x01, 0x00, 0xF2, 0x00, 0x00, 0xF2, 0x01, 0x00});
        if (model != RuidaModel_KT332N)
        {
            Bytes(out, {0xF2, 0x02});
            Val35(out, 0x554E4E41); // "UNNA"
            Val35(out, 0x4D454420); // "MED "
        }
        Bytes(out, {0xF2, 0x03});
        BoxPair(out, x0, y0);
        Bytes(out, {0xF2, 0x04});
        BoxPair(out, x0 + w, y0 + h);
        Bytes(out, {0xF2, 0x05, 0x00, 0x01, 0x00, 0x01});
        BoxPair(out, w, h);
        Bytes(out, {0xF2, 0x06});
        Val35(out, 0);
        Val35(out, 0);
        Bytes(out, {0xF2, 0x07, 0x00});
        if (options.feederEnabled && options.feedFirst)
        {
            Bytes(out, {0xC9, 0x06, 0x04});
            Val35(out, 0);
            Bytes(out, {0x80, 0x04});
            Val35(out, TruncClamped(double(options.feedDistance) * 1000.0));
        }
        if (model == RuidaModel_644XG_LY_1G)
            WritePreviewImages(plan, out);
        Bytes(out, {0xEA, 0x00, 0xE7, 0x60, 0x00, 0xE7, 0x13});
        BoxPair(out, x0, y0);
        Bytes(out, {0xE7, 0x17});
        BoxPair(out, x0 + w, y0 + h);
        Bytes(out, {0xE7, 0x23});
        BoxPair(out, x0, y0);
        Bytes(out, {0xE7, 0x24, 0x00, 0xE7, 0x37});
        BoxPair(out, x0 + w, y0 + h);
        Bytes(out, {0xE7, 0x08, 0x00, 0x01, 0x00, 0x01});
        BoxPair(out, w, h);
    }
    if (device && device->enableProcessOffset)
        job.origin = job.origin + Point2(device->processOffsetX, device->processOffsetY);
    job.originX = Microns(job.origin.x);
    job.originY = Microns(job.origin.y);

    // The section in force.
    const CutSetting* sectionSetting = nullptr;
    float sectionAngle = 0.0f;
    bool sectionAbsolute = false;
    qint32 layerByte = 0;
    Point2 shift;
    bool firstWritten = false;
    const qsizetype last = plan.output.size() - 1;
    const qint32 laserCount = GetLaserCount();

    for (qsizetype i = 0; i <= last; ++i)
    {
        PathShape* path = OutputPathAt(plan, i, options);
        if (!path)
            continue;
        const CutSetting* setting = path->layer;
        const CutSubLayer& sub = *FirstSubLayer(setting);
        const PathPoints points(path);
        const bool absolute = HasAbsolutePower(path);

        if (enableZ && model != RuidaModel_YCloud && !ustrelArcton)
        {
            const float target = job.startZ - sub.zOffset;
            if (Microns(target) != job.currentZ)
            {
                WriteAxisSection(options, out);
                WriteZMove(target, out);
                sectionSetting = nullptr;
            }
        }
        if (enableU && Microns(sub.uOffset) != job.currentU)
        {
            WriteAxisSection(options, out);
            WriteUMove(sub.uOffset, out);
            sectionSetting = nullptr;
        }
        const bool sameSection = sectionSetting == setting && setting->subLayerIndex == 0 &&
                                 sectionAngle == path->scanAngle && sectionAbsolute == absolute;
        if (!sameSection)
        {
            layerByte = WriteSectionStart(options, setting, sectionSetting, path, shift, out);
            sectionSetting = setting;
            sectionAngle = path->scanAngle;
            sectionAbsolute = absolute;
        }

        const qint32 passes = sub.numPasses;
        const bool dots = sub.dotMode && setting->HasLine();
        const qint64 dotTime = std::max<qint64>(Microns(sub.dotTime), 1);
        qint32 mask = sub.enableLaser1 ? 1 : 0;
        if (laserCount >= 2 && sub.enableLaser2 && laser2Enabled)
            mask |= 2;
        const bool profile = !dots && HasPowerProfile(path);
        job.lastPower = 0.0f;

        const PathPrim& first = path->Prim(0);
        if (!firstWritten)
        {
            firstWritten = true;
            WriteTravel(points.At(first.start), shift, true, false, out);
            if (jobStartDelay > 0.0f)
                WriteDwell(RoundClamped(double(jobStartDelay) * 1000000.0), out);
        }
        const qint32 startDelay = Microns(sub.startDelay);
        if (!sub.enableCutThroughStart && startDelay >= 1)
        {
            if (first.start >= 0 && first.start < path->VertexCount())
                WriteTravel(points.At(first.start), shift, true, false, out);
            Bytes(out, {0xC6, 0x11});
            Val35(out, startDelay);
        }

        qint32 previousEnd = -1;
        for (qint32 pass = ResumePass(options, i); pass < passes; ++pass)
        {
            const qint32 k0 = ResumePrimitive(options, i, pass);
            previousEnd = -1;
            for (qint32 k = k0; k < path->PrimCount(); ++k)
            {
                const PathPrim& prim = path->Prim(k);
                if (dots)
                {
                    if (prim.start != previousEnd)
                        WriteTravel(points.At(prim.start), shift, k == 0, false, out);
                    Bytes(out, {0xC6, 0x10});
                    Val35(out, dotTime);
                    // The head stays on the dot.
                    previousEnd = prim.start;
                    continue;
                }
                if (k == 0 && enableZ)
                {
                    const float target = job.startZ - (float(pass) * sub.zPerPass + sub.zOffset);
                    if (Microns(target) != job.currentZ)
                    {
                        WriteAxisSection(options, out);
                        WriteZMove(target, out);
                        layerByte = WriteSectionStart(options, setting, setting, path, shift, out);
                    }
                }
                if (prim.start != previousEnd)
                    WriteTravel(points.At(prim.start), shift, k == 0, false, out);
                if (profile)
                    WritePowerChange(path, k, layerByte, mask, out);
                WriteTravel(points.At(prim.end), shift, false, true, out);
                previousEnd = prim.end;
            }
        }
        if (!dots && sub.overcut > 0.0f && path->IsClosed())
        {
            WalkOvercut(
                path, points, double(sub.overcut) * 1000.0, previousEnd,
                [&](qint32 vertex, qint32 primitive)
                { WriteTravel(points.At(vertex), shift, primitive == 0, false, out); },
                [&](const Point2& point) { WriteTravel(point, shift, false, true, out); });
        }
        const qint32 endDelay = Microns(sub.endDelay);
        if (!sub.enableCutThroughEnd && endDelay >= 1)
        {
            Bytes(out, {0xC6, 0x11});
            Val35(out, endDelay);
        }
        if (IsFillOrImage(setting))
            Bytes(out, {0xE7, 0x00});

        const bool isLast = i == last;
        if (enableZ && (!optimizeZ || isLast))
        {
            if (ustrelArcton && !relativeZOnly && isLast)
            {
                WriteAxisSection(options, out);
                WriteZMove(17.0f, out);
                sectionSetting = nullptr;
            }
            else if (Microns(job.startZ) != job.currentZ && model != RuidaModel_YCloud)
            {
                WriteAxisSection(options, out);
                WriteZMove(job.startZ, out);
                sectionSetting = nullptr;
            }
        }
        if (isLast && enableU && job.currentU != 0)
        {
            WriteAxisSection(options, out);
            if (model != RuidaModel_KT332N)
            {
                Bytes(out, {0x80, 0x04});
                Val35(out, -qint64(job.currentU));
            }
            job.currentU = 0;
            sectionSetting = nullptr;
        }
    }
    if (jobEndDelay > 0.0f)
        WriteDwell(RoundClamped(double(jobEndDelay) * 1000000.0), out);
    if (IsFullHeaderModel())
        Bytes(out, {0xEB});
}

void Protocol_Ruida::WriteJobTrailer(QByteArray& out, qsizetype begin)
{
    Bytes(out, {0xE7, 0x00});
    if (IsFullHeaderModel())
    {
        const qint64 n = job.travelX / 1000 + job.travelY / 1000;
        Bytes(out, {0xDA, 0x01, 0x06, 0x20});
        Val35(out, n);
        Val35(out, n);
    }
    if (model == RuidaModel_RDC6332G || (model >= RuidaModel_RDC644XG && model != RuidaModel_RDC658XG))
    {
        // Over the unscrambled bytes of this stream.
        quint32 sum = 0xD7;
        for (qsizetype k = begin; k < out.size(); ++k)
            sum += quint8(out[k]);
        Bytes(out, {0xE5, 0x05});
        PackValue35(qint32(sum), out);
    }
    Bytes(out, {0xD7});
}

void Protocol_Ruida::WritePreviewBlocks(const QImage& mono, quint16 command, int rowsPerBlock,
                                        QByteArray& out)
{
    const int width = mono.width();
    const int groups = (width + 6) / 7;
    QByteArray block;
    int rowsInBlock = 0;
    for (int row = mono.height() - 1; row >= 0; --row)
    {
        const uchar* line = mono.constScanLine(row);
        for (int g = 0; g < groups; ++g)
        {
            quint8 byte = 0;
            for (int bit = 0; bit < 7; ++bit)
            {
                const int x = g * 7 + bit;
                // A dark pixel (bit 0 of the picture) is a set bit.
                const bool dark = x < width && !((line[x >> 3] >> (x & 7)) & 1);
                if (dark)
                    byte |= quint8(0x40 >> bit);
            }
            block.append(char(byte));
        }
        if (++rowsInBlock == rowsPerBlock || row == 0)
        {
            PackWord(command, out);
            out.append(block);
            block.clear();
            rowsInBlock = 0;
        }
    }
}

void Protocol_Ruida::WritePreviewImages(CutBuilder& plan, QByteArray& out)
{
    // The job drawn large, scaled down smoothly, in black and white.
    auto monochrome = [&](int renderSize, int size)
    {
        ShapeRenderer renderer;
        renderer.SetSize(renderSize, renderSize);
        renderer.SetShapes(plan.output);
        renderer.RenderShapes(false, false);
        const QImage grey = renderer.image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_Grayscale8);
        DitherTables tables;
        InitDitherTables(tables, 1.0f);
        // Only untouched white stays light, so thin outlines survive the
        // scaling.
        return DitherThreshold(tables, grey, 255, 255);
    };
    WritePreviewBlocks(monochrome(576, 144), 0xE711, 48, out);
    WritePreviewBlocks(monochrome(1200, 300), 0xE712, 20, out);
}
