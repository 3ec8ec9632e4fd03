#include "CoreGui/settings/DeviceRecord.h"

#include <algorithm>
#include <cmath>

ScanOffset DeviceRecord::LookupReverseInterval(const DeviceRecord* device, float v, int laserIndex)
{
    ScanOffset answer{v, 0.0f, 0.0f};
    if (!device || !device->reverseIntervalCompensation)
        return answer;
    QList<ScanOffset> rows = laserIndex == 1 ? device->reverseIntervals2 : device->reverseIntervals;
    rows.removeIf([](const ScanOffset& r) { return !std::isfinite(r.speed); });
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScanOffset& a, const ScanOffset& b) { return a.speed < b.speed; });
    // Two rows of one speed would make the interpolation divide 0 by 0.
    rows.erase(std::unique(rows.begin(), rows.end(),
                           [](const ScanOffset& a, const ScanOffset& b) { return a.speed == b.speed; }),
               rows.end());
    if (rows.isEmpty())
        return answer;
    if (rows.size() == 1)
    {
        answer.lineShift = rows.first().lineShift;
        answer.startAdjust = rows.first().startAdjust;
        return answer;
    }
    const qsizetype last = rows.size() - 1;
    qsizetype a = 0;
    qsizetype b = 1;
    if (v < rows.first().speed)
    {
        a = 0;
        b = 1;
    }
    else if (v >= rows.at(last).speed)
    {
        a = last;
        b = last - 1;
    }
    else
    {
        for (qsizetype i = 0; i <= last; ++i)
            if (rows.at(i).speed < v)
                a = i;
        b = a + 1;
    }
    const ScanOffset& ra = rows.at(a);
    const ScanOffset& rb = rows.at(b);
    const float f = (v - ra.speed) / (rb.speed - ra.speed);
    answer.lineShift = ra.lineShift + f * (rb.lineShift - ra.lineShift);
    answer.startAdjust = ra.startAdjust + f * (rb.startAdjust - ra.startAdjust);
    // Below the first row a zero offset stays zero instead of extrapolating.
    if (a == 0 && !(v > ra.speed))
    {
        if (ra.lineShift == 0.0f)
            answer.lineShift = 0.0f;
        if (ra.startAdjust == 0.0f)
            answer.startAdjust = 0.0f;
    }
    return answer;
}
