// The Trocen job stream: start, header, body, colour preview and layer table.

#include "laser/dsp/Protocol_Trocen.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/raster/PaletteImage.h"
#include "CoreGui/raster/ShapeRenderer.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/DspJobEncoding.h"

#include <QDebug>

#include <cstdlib>

using namespace DspJob;

namespace
{
QRgb LayerRgb(const CutSetting* setting)
{
    if (!setting || !setting->layer || !setting->layer->color.isValid())
        return 0xFF000000;
    return setting->layer->color.rgb();
}
} // namespace

void Protocol_Trocen::AppendColour565(QRgb rgb, QByteArray& out)
{
    out.append(char((rgb >> 19) & 0x1F));
    out.append(char((rgb >> 10) & 0x3F));
    out.append(char((rgb >> 3) & 0x1F));
}

DspJob::XorJobState& Protocol_Trocen::ResetJob()
{
    job = JobState();
    return job;
}

void Protocol_Trocen::WriteJob(CutBuilder& plan, const JobOptions& options, QByteArray& out, qsizetype begin)
{
    Bytes(out, {0xD8, 0x12, 0xD8, 0x00, 0xD4, 0x01, 0xE8, 0x05});
    Val35(out, 0); // the cut count, filled in at the end
    qint32 repeats = 0, distance = 0, delay = 0;
    if (options.feederEnabled)
    {
        repeats = options.feedRepeatCount;
        distance = Microns(options.feedDistance);
        delay = Microns(options.feedDelay);
    }
    Bytes(out, {0xE8, 0x06});
    Val35(out, repeats);
    Val35(out, distance);
    Bytes(out, {0xE8, 0x10});
    Val35(out, delay);
    Bytes(out, {0xE8, 0x16});
    Val35(out, 0);

    WriteJobHeader(plan, options, out);
    WriteJobBody(plan, options, out);
    // The cut count and the checksum cover the stream as far as the body.
    QByteArray count;
    PackValue35(qint32(std::min<qint64>(job.cutCount, 0x7FFFFFFF)), count);
    out.replace(begin + 8, 5, count);
    quint32 sum = 0;
    for (qsizetype k = begin + 4; k < out.size(); ++k)
        sum += quint8(out[k]);
    Bytes(out, {0xD8, 0x10});
    PackValue35(qint32(sum), out);

    WritePreview(plan, out);
    WriteLayerTable(plan, out);
    Bytes(out, {0xD0});
}

void Protocol_Trocen::WriteJobHeader(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    const auto [x0, y0, w, h, x1, y1] = OutputBoundsMicrons(plan, job.originX, job.originY);
    const bool mx = options.mirrorX;
    const bool my = options.mirrorY;
    Bytes(out, {0xE8, 0x09});
    Val35(out, job.originX);
    Val35(out, job.originY);
    Bytes(out, {0xE8, 0x03});
    Val35(out, mx ? x1 : x0);
    Val35(out, my ? y0 : y1);
    Bytes(out, {0xE8, 0x07});
    Val35(out, mx ? x0 : x1);
    Val35(out, my ? y1 : y0);
    Bytes(out, {0xE8, 0x11});
    Val35(out, x0);
    Val35(out, y0);
    Bytes(out, {0xE8, 0x12});
    Val35(out, x1);
    Val35(out, y1);
    Bytes(out, {0xE8, 0x04, 0x00, 0x01, 0x00, 0x01});
    Val35(out, w);
    Val35(out, h);
    Bytes(out, {0xE8, 0x18});
    Val35(out, w);
    Val35(out, h);
    Bytes(out, {0xE8, 0x13});
    Val35(out, 0);
    Val35(out, 0);
    Bytes(out, {0xE8, 0x14, 0x00, 0xE8, 0x19, 0x00, 0xE8, 0x15});
    Val35(out, x0);
    Val35(out, x1);
    const int anchor = 3 * options.anchorV + options.anchorH;
    Bytes(out, {0xE8, 0x17, ((mx ? 10 : 9) + (my ? 0 : 2) + 8 * anchor) & 0xFF});
    Val35(out, 0);
}

void Protocol_Trocen::WriteSectionPowers(const CutSubLayer& sub, QByteArray& out)
{
    if (sub.enableLaser1)
    {
        Bytes(out, {0xC9, 0x01});
        PackValue14(Power14(sub.minPower), out);
        Bytes(out, {0xC9, 0x02});
        PackValue14(Power14(sub.maxPower), out);
    }
    else
    {
        Bytes(out, {0xC9, 0x00, 0x00, 0x00});
    }
    if (sub.enableLaser2 && laser2Enabled)
    {
        Bytes(out, {0xCD, 0x01});
        PackValue14(Power14(sub.minPower2), out);
        Bytes(out, {0xCD, 0x02});
        PackValue14(Power14(sub.maxPower2), out);
    }
    else
    {
        Bytes(out, {0xCD, 0x00, 0x00, 0x00});
    }
}

void Protocol_Trocen::WriteAbsolutePower(float fraction, QByteArray& out)
{
    const qint32 v = Fraction14(fraction);
    if (v != job.lastPower)
    {
        Bytes(out, {0xC6});
        PackValue14(v, out);
    }
    Bytes(out, {0xC7});
    PackValue14(v, out);
    job.lastPower = v;
}

void Protocol_Trocen::WriteSegment(int kind, const Point2& point, QByteArray& out)
{
    switch (job.WriteSegment(kind == 1, point, false, out))
    {
    case Segment::Relative:
        job.cutCount += 2;
        break;
    case Segment::Absolute:
        if (kind == 1)
            job.cutCount += 1;
        break;
    case Segment::None:
        break;
    }
}

void Protocol_Trocen::WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    auto writePath = [&](PathShape* path, const CutSubLayer& sub, const XorBodyStep& step)
    {
        const CutSetting* setting = path->layer;
        const bool absolute = step.absolute;
        const bool copy = setting->subLayerIndex > 0;
        if (step.opensSection)
        {
            if (step.closesPrevious)
                Bytes(out, {0xE8, 0x00});
            Bytes(out, {0xCB, 0x01, SectionScanMode(setting, path->scanAngle), 0xCB, 0x02});
            Index14(out, qint32(plan.layersUsed.indexOf(const_cast<CutSetting*>(setting))) + 1);
            Bytes(out, {0xCB, 0x01, 0x10, 0xCB, 0x01, sub.runBlower ? 0x13 : 0x12, 0xC8, 0x02});
            Val35(out, Microns(sub.speed));
            Bytes(out, {0xC8, 0x03});
            Val35(out, sub.enablePPI ? sub.PPI : 0);
            WriteSectionPowers(sub, out);
            Bytes(out, {0xCC, 0x12});
            Val35(out, sub.enableCutThroughStart ? Microns(sub.startDelay) : 0);
            Bytes(out, {0xCC, 0x13});
            Val35(out, sub.enableCutThroughEnd ? Microns(sub.endDelay) : 0);
        }
        job.lastPower = -1;
        const bool profile = step.profile;
        const PathPoints& points = *step.points;
        bool wroteCut = false;
        // Sub-layer copies bracket their moves with D6.
        auto moveTo = [&](const Point2& p, qint32 endVertex)
        {
            if (profile && absolute)
                WriteAbsolutePower(VertexPower(path, endVertex), out);
            if (copy && wroteCut)
                Bytes(out, {0xD6});
            WriteSegment(0, p, out);
            if (copy)
                Bytes(out, {0xD6});
        };
        auto cutTo = [&](const Point2& p)
        {
            const qint64 before = job.cutCount;
            WriteSegment(1, p, out);
            wroteCut = wroteCut || job.cutCount != before;
        };

        Point2 previousPoint;
        const qint32 previousEnd = WalkXorPasses(
            path, points, options, step.index, sub.numPasses, moveTo,
            [&](const Point2& start, const Point2& end, qint32 endVertex)
            {
                if (profile && absolute && end != start)
                    WriteAbsolutePower(VertexPower(path, endVertex), out);
                cutTo(end);
            },
            previousPoint);
        if (sub.overcut > 0.0f && path->IsClosed())
        {
            WalkOvercut(
                path, points, double(sub.overcut) * 1000.0, previousEnd,
                [&](qint32 vertex, qint32 primitive)
                {
                    const Point2 p = points.At(vertex);
                    if (p != previousPoint)
                        moveTo(p, path->Prim(primitive).end);
                },
                [&](const Point2& p)
                {
                    cutTo(p);
                    previousPoint = p;
                });
        }
        if (copy && wroteCut)
            Bytes(out, {0xD6});
    };
    WalkXorBody(plan, options, writePath);
    Bytes(out, {0xE8, 0x00});
}

void Protocol_Trocen::WriteLayerTable(CutBuilder& plan, QByteArray& out)
{
    for (qsizetype i = 0; i < plan.layersUsed.size(); ++i)
    {
        const CutSetting* entry = plan.layersUsed[i];
        const CutSubLayer* sub = FirstSubLayer(entry);
        if (!sub)
            continue;
        const bool fillPlusLine = sub->type == CutType_ScanCut;
        const bool grey = sub->type == CutType_Image && entry->ditherMode == DitherMode_Grayscale;
        for (int record = 0; record < (fillPlusLine ? 2 : 1); ++record)
        {
            int mode = 0;
            if (fillPlusLine)
                mode = record;
            else if ((sub->type == CutType_Fill || sub->type == CutType_Image) && !grey)
                mode = 1;
            Bytes(out, {0xDD, 0x00});
            Index14(out, qint32(i) + 1);
            Bytes(out, {0xDD, 0x07, mode, 0xDD, 0x01});
            AppendColour565(LayerRgb(entry), out);
            Bytes(out, {0xDD, 0x02});
            PackValue14(RoundClamped(double(sub->speed) * 10.0), out);
            if (grey)
                Bytes(out, {0xDD, 0x18, 0x00});
            const bool one = sub->enableLaser1;
            const bool two = sub->enableLaser2 && laser2Enabled;
            Bytes(out, {0xDD, 0x03});
            PackValue14(one ? TruncClamped(double(sub->maxPower) * 10.0) : 0, out);
            Bytes(out, {0xDD, 0x04});
            PackValue14(one ? TruncClamped(double(sub->minPower) * 10.0) : 0, out);
            Bytes(out, {0xDD, 0x05});
            PackValue14(two ? TruncClamped(double(sub->maxPower2) * 10.0) : 0, out);
            Bytes(out, {0xDD, 0x06});
            PackValue14(two ? TruncClamped(double(sub->minPower2) * 10.0) : 0, out);
            Bytes(out, {0xDD, 0x13, 0x00, 0x00, 0xDD, 0x14, 0x00, 0x00, 0xDD, 0x15, 0x00, 0x00, 0xDD, 0x16,
                        0x00, 0x00});
            if (grey)
                Bytes(out, {0xDD, 0x17, 0x00, 0x00});
            Bytes(out, {0xDD, 0x7F});
        }
    }
}

void Protocol_Trocen::WriteColourPreview(const QList<QRgb>& table, int colours, const QImage& large,
                                         const QImage& small, QByteArray& out)
{
    Bytes(out, {0xD9, 0xD1});
    for (int k = 0; k < colours && k < table.size(); ++k)
        AppendColour565(table[k], out);
    auto pixels = [&](int code, const QImage& image)
    {
        Bytes(out, {code});
        for (int y = 0; y < image.height(); ++y)
            out.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    };
    pixels(0xD2, large);
    pixels(0xD3, small);
    Bytes(out, {0xDE});
}

void Protocol_Trocen::WritePreview(CutBuilder& plan, QByteArray& out)
{
    constexpr int kColours = 127;
    auto render = [&](int size)
    {
        ShapeRenderer renderer;
        renderer.SetSize(size, size);
        renderer.SetShapes(plan.output);
        renderer.RenderShapes(false, false);
        return renderer.image;
    };
    QImage large;
    QList<QRgb> table;
    const int colours = MakePaletteImage(render(208), kColours, large, table);
    qDebug() << "NumColors:" << colours;
    QImage small;
    MapToPalette(render(136), table, kColours, small);
    WriteColourPreview(table, colours, large, small, out);
}
