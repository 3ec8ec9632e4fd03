#pragma once

// Drivers for the rotary set-ups and continuous framing, written from what
// the drivers promise: the G-code drivers of the common kind and the custom
// G-code driver keep their rotary values in the device record (the real
// drivers, with Frame and IsBusy played); a controller that holds them
// itself answers from a script; a head whose reported position follows a
// script frames on request.

#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Custom.h"
#include "CoreGui/laser/gcode/Protocol_GRBL.h"

#include "support/RecordingProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct FrameRequest
{
    QList<Point2> outline;
    JobOptions options;
    float speed = 0.0f;
    float power = 0.0f;
    bool fire = false;
    bool wait = false;
};

// A real G-code driver whose frame is recorded and which then reports busy
// for `busyAfterFrame` queries; every rotary save is logged with the busy
// queries still left, so a test sees when the set-up was restored.
template <typename Driver> class FramingDriver : public Driver
{
public:
    QList<FrameRequest> frames;
    QStringList log;
    int busyAfterFrame = 0;
    int busyLeft = 0;
    bool saveResult = true;

    bool Frame(const QList<Point2>& outline, const JobOptions& options, float speed, float power, bool fire,
               bool wait) override
    {
        frames.append({outline, options, speed, power, fire, wait});
        log.append(QStringLiteral("Frame"));
        busyLeft = busyAfterFrame;
        return true;
    }
    bool IsBusy() override
    {
        if (busyLeft > 0)
        {
            --busyLeft;
            return true;
        }
        return false;
    }
    bool SaveRotarySettings(bool enabled, qint32 axis, float steps, float diameter) override
    {
        log.append(QStringLiteral("Save %1 %2 %3 %4 busy %5")
                       .arg(enabled)
                       .arg(axis)
                       .arg(double(steps))
                       .arg(double(diameter))
                       .arg(busyLeft));
        if (!saveResult)
            return false;
        return Driver::SaveRotarySettings(enabled, axis, steps, diameter);
    }
};

using FakeGrblRotary = FramingDriver<Protocol_GRBL>;
using FakeCustomRotary = FramingDriver<Protocol_GCode_Custom>;

// A controller that keeps its rotary values itself (Ruida-like): rotary on
// axis 1 in steps, loads and saves answered from scripts.
class ControllerRotary : public RecordingProtocol
{
public:
    QList<bool> loadAnswers; // empty: succeed
    QList<bool> saveAnswers; // empty: succeed
    bool enabled = false;
    qint32 axis = 1;
    float steps = 3200.0f;
    float diameter = 60.0f;
    QStringList log;
    QList<FrameRequest> frames;

    bool ReadsRotaryFromController() override { return true; }
    bool SupportsRotaryAxis(qint32 a) override { return a == 1; }
    qint32 GetRotaryAxisUnits(qint32 a) override { return a == 1 ? 2 : 0; }
    bool LoadRotarySettings(bool& e, qint32& a, float& s, float& d) override
    {
        log.append(QStringLiteral("Load"));
        if (!loadAnswers.isEmpty() && !loadAnswers.takeFirst())
            return false;
        e = enabled;
        a = axis;
        s = steps;
        d = diameter;
        return true;
    }
    bool SaveRotarySettings(bool e, qint32 a, float s, float d) override
    {
        log.append(QStringLiteral("Save %1 %2 %3 %4").arg(e).arg(a).arg(double(s)).arg(double(d)));
        if (!saveAnswers.isEmpty() && !saveAnswers.takeFirst())
            return false;
        enabled = e;
        axis = a;
        steps = s;
        diameter = d;
        return true;
    }
    bool Frame(const QList<Point2>& outline, const JobOptions& options, float speed, float power, bool fire,
               bool wait) override
    {
        frames.append({outline, options, speed, power, fire, wait});
        log.append(QStringLiteral("Frame"));
        return true;
    }
};

// A head whose position each query takes from the script (the last entry
// repeats; an empty entry is a failed query), ready while `readyLeft` is
// above 0 (negative: always).
class ScriptedHead : public RecordingProtocol
{
public:
    QList<std::optional<Point2>> positions;
    int readyLeft = -1;
    QList<FrameRequest> frames;

    bool IsReady() override
    {
        if (readyLeft < 0)
            return true;
        if (readyLeft == 0)
            return false;
        --readyLeft;
        return true;
    }
    bool GetPositionXY(float& x, float& y) override
    {
        if (positions.isEmpty())
            return false;
        const std::optional<Point2> p = positions.size() > 1 ? positions.takeFirst() : positions.first();
        if (!p)
            return false;
        x = p->x;
        y = p->y;
        return true;
    }
    bool Frame(const QList<Point2>& outline, const JobOptions& options, float speed, float power, bool fire,
               bool wait) override
    {
        frames.append({outline, options, speed, power, fire, wait});
        return true;
    }
};
