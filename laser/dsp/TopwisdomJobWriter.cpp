// The TopWisdom job stream: length and name fields, header, body, checksum.

#include "laser/dsp/Protocol_Topwisdom.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/DspJobEncoding.h"

#include <QDebug>

#include <cstdlib>

using namespace DspJob;

DspJob::XorJobState& Protocol_Topwisdom::ResetJob()
{
    job = JobState();
    return job;
}

void Protocol_Topwisdom::WriteJob(CutBuilder& plan, const JobOptions& options, QByteArray& out,
                                  qsizetype begin)
{
    Bytes(out, {0xE2});
    Zeros(out, 5); // the length, filled in at the end
    Bytes(out, {0xE2, 0x01});
    out.append("KerfWrks");
    Bytes(out, {0x00, 0xC5, 0x00, 0x00});
    WriteJobHeader(plan, options, out);
    WriteJobBody(plan, options, out);

    quint8 x = 0xEF;
    if (out.size() - begin > 20)
    {
        for (qsizetype k = begin + 17; k < out.size(); ++k)
            x ^= quint8(out[k]);
    }
    Bytes(out, {0xE3, 0x02, (x >> 7) & 1, x & 0x7F});
    const qint64 n = out.size() - begin - 20;
    QByteArray length;
    PackValue35Wide(qint32(n), length);
    out.replace(begin + 1, 5, length);
}

void Protocol_Topwisdom::WriteJobHeader(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    const auto [x0, y0, w, h, x1, y1] = OutputBoundsMicrons(plan, job.originX, job.originY);
    const qint64 W = options.mirrorX ? -qint64(w) : w;
    const qint64 H = options.mirrorY ? -qint64(h) : h;
    Bytes(out, {0xE3, 0x01, 0x00, 0x02});
    Wide35(out, -W);
    Bytes(out, {0xE3, 0x01, 0x01, 0x02});
    Wide35(out, -H);
    Bytes(out, {0xE3, 0x01, 0x00, 0x02});
    Wide35(out, W);
    Bytes(out, {0xE3, 0x01, 0x01, 0x02});
    Wide35(out, H);
    Zeros(out, 9);
    Bytes(out, {0xE3, 0x03});
    PackWord(machineSignature, out);
    Bytes(out, {0xE0, 0x12, 0x00, 0x22});
    for (int k = 0; k < 2; ++k)
    {
        Bytes(out, {0x0E});
        Zeros(out, 19);
    }
    Zeros(out, 19);
    Bytes(out, {0xDD, 0x00, 0x00});
    switch (options.startFrom)
    {
    case StartFrom_CurrentPosition:
        Bytes(out, {0xD1, 0x12});
        break;
    case StartFrom_UserOrigin:
        Bytes(out, {0xD1, 0x11});
        break;
    case StartFrom_AbsoluteCoords:
        Bytes(out, {0xD1, 0x19});
        break;
    default:
        break;
    }
    Bytes(out, {0xD1, 0x00, 0xE0, 0x05});
    Zeros(out, 10);
    Bytes(out, {0xE0, 0x0C});
    Zeros(out, 5);
    Bytes(out, {0xE0, 0x0E, 0x00, 0xE0, 0x04, 0x00, 0x01, 0x00, 0x01});
    Wide35(out, w);
    Wide35(out, h);
    Bytes(out, {0xE0, 0x06});
    Wide35(out, x0);
    Bytes(out, {0xE0, 0x07});
    Wide35(out, x1);
    Bytes(out, {0xE0, 0x08});
    Wide35(out, y0);
    Bytes(out, {0xE0, 0x09});
    Wide35(out, y1);
    Bytes(out, {0xE0, 0x0A, (options.mirrorX ? 0 : 1) | (options.mirrorY ? 0 : 2)});
    Bytes(out, {0xE0, 0x0B, (3 * options.anchorV + options.anchorH) & 0xFF});
}

void Protocol_Topwisdom::WriteSegment(int kind, const Point2& point, QByteArray& out)
{
    job.WriteSegment(kind == 1, point, true, out);
}

void Protocol_Topwisdom::WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out)
{
    auto writePath = [&](PathShape* path, const CutSubLayer& sub, const XorBodyStep& step)
    {
        const CutSetting* setting = path->layer;
        const bool absolute = step.absolute;
        if (step.opensSection)
        {
            if (step.closesPrevious)
                Bytes(out, {0xE0, 0x00});
            const QColor colour =
                setting->layer && setting->layer->color.isValid() ? setting->layer->color : QColor(Qt::black);
            Bytes(out, {0xCD, 0x01, SectionScanMode(setting, path->scanAngle), 0xE0, 0x11});
            Index14(out, qint32(plan.layersUsed.indexOf(const_cast<CutSetting*>(setting))));
            Index14(out, colour.blue() >> 2);
            Index14(out, colour.green() >> 2);
            Index14(out, colour.red() >> 2);
            Bytes(out, {0xC5, 0x02});
            Wide35(out, Microns(sub.speed));
            Bytes(out, {0xC5, 0x04, 0x00, 0x00, 0x18, 0x35, 0x00, 0xC0, 0x01});
            PackValue14(Power14(sub.minPower), out);
            Bytes(out, {0xC0, 0x02});
            PackValue14(Power14(sub.maxPower), out);
            Bytes(out, {0xC0,
                        0x08,
                        0x00,
                        0x00,
                        0xC0,
                        0x03,
                        0x00,
                        0x00,
                        0xC0,
                        0x04,
                        (sub.runBlower ? 1 : 0) | (sub.autoBlower ? 2 : 0),
                        0x00,
                        0xC0,
                        0x05,
                        0x00,
                        0x00,
                        0xC0,
                        0x06,
                        0x00,
                        0x00,
                        0xC0,
                        0x09,
                        0x00,
                        0x00});
        }
        job.lastPower = -1;
        const bool profile = step.profile;
        const PathPoints& points = *step.points;
        bool firstPrimitive = true;
        Point2 previousPoint;
        const qint32 previousEnd = WalkXorPasses(
            path, points, options, step.index, sub.numPasses,
            [&](const Point2& start, qint32 /*endVertex*/)
            {
                WriteSegment(0, start, out);
                // Absolute-power paths start cutting only once.
                if (!absolute || firstPrimitive)
                    Bytes(out, {0x82, 0x00, 0x00});
            },
            [&](const Point2& start, const Point2& end, qint32 endVertex)
            {
                firstPrimitive = false;
                if (profile && absolute && end != start)
                {
                    const qint32 v = Fraction14(VertexPower(path, endVertex));
                    if (v != job.lastPower)
                    {
                        Bytes(out, {0xC1});
                        PackValue14(v, out);
                        Bytes(out, {0xC2});
                        PackValue14(v, out);
                        job.lastPower = v;
                    }
                }
                WriteSegment(1, end, out);
            },
            previousPoint);
        if (sub.overcut > 0.0f && path->IsClosed())
        {
            WalkOvercut(
                path, points, double(sub.overcut) * 1000.0, previousEnd,
                [&](qint32 vertex, qint32 /*primitive*/) { WriteSegment(0, points.At(vertex), out); },
                [&](const Point2& p) { WriteSegment(1, p, out); });
        }
    };
    WalkXorBody(plan, options, writePath);
    Bytes(out, {0xE0, 0x00, 0xD0});
}
