#pragma once

// A galvo marker played on the run clock: when it is connected, busy or
// paused and when its board's inputs are active are scripted as spans of
// that clock; a job handed to it runs for `jobMs`. It logs every action,
// and every outline with its origin. Its external axis moves for `axisMs`
// after each accepted move, counts steps as the board does (a relative
// move zeroes the counter first) and refuses moves from a script; the
// slices sent to it are recorded with what they held.

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "dialogs/kit/RunClock.h"
#include "laser/galvo/Protocol_Galvo.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/Rect2.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class FakeGalvoProtocol : public Protocol_Galvo
{
public:
    // [from, to) on the run clock.
    struct Span
    {
        qint64 from = 0;
        qint64 to = 0;
    };
    static bool In(const QList<Span>& spans, qint64 t)
    {
        for (const Span& s : spans)
            if (t >= s.from && t < s.to)
                return true;
        return false;
    }

    // The script.
    QList<Span> disconnected;
    QList<Span> busy;
    QList<Span> paused;
    // Level inputs: active within a span (a board without latches).
    QList<Span> startLevel;
    QList<Span> stopLevel;
    QList<Span> doorLevel;
    // Latched inputs: a press at each time, taken once.
    QList<qint64> startPresses;
    QList<qint64> stopPresses;
    QList<qint64> framePresses;
    QList<Span> frameLevel;
    qint64 jobMs = 20;
    bool rotaryMode = false;
    bool readPlanWhileBusy = false;
    // External axis: the answers to the next moves (true accepts; an empty
    // script accepts), how long a move runs, the counter read back.
    QList<bool> moveAnswers;
    qint64 axisMs = 5;
    qint32 axisPosition = 0;
    bool positionReadable = true;
    // Answers of Pause and Stop (empty: accepted).
    QList<bool> pauseAnswers;
    QList<bool> stopAnswers;
    // A driver that goes on reading the slice it was sent while it marks.
    bool readSliceWhileBusy = false;

    // What it was asked.
    struct AxisMove
    {
        qint32 axis = 0;
        float minSpeed = 0.0f;
        float maxSpeed = 0.0f;
        float accelTime = 0.0f;
        qint32 steps = 0;
        bool relative = false;
        bool accepted = false;
        qint64 at = 0;
    };
    struct SentJob
    {
        QList<qint32> loadIndexes; // of the entries, in order
        QList<Rect2> bounds;
        Point2 offset;
        bool rotary = false;
        bool suppressed = false;
        qint32 axisAt = 0;
        qint64 at = 0;
    };
    QList<AxisMove> axisMoves;
    QList<SentJob> sentJobs;
    QStringList calls;
    QList<QList<Point2>> outlines;
    QList<Point2> origins;
    int loopTicks = 0;
    int jobs = 0;

    qint64 Now() const { return RunClockNow(); }

    void SetConnection(Connection*) override {}
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("FakeGalvo"); }
    float GetFieldSize() const override { return 110.0f; }
    void SetRedLightAlways(bool) override {}
    void ResetGalvoSettings() override {}
    const GalvoSettings& CommonSettings() const override { return m_settings; }
    bool SendJobGalvo(CutBuilder& plan, const JobOptions& options, QByteArray&, bool, const Point2& offset) override
    {
        calls.append(QStringLiteral("SendJobGalvo %1").arg(plan.output.size()));
        SentJob job;
        for (Shape* entry : std::as_const(plan.output))
        {
            job.loadIndexes.append(entry->loadIndex);
            job.bounds.append(entry->GetBounds());
        }
        job.offset = offset;
        job.rotary = options.rotaryEnabled;
        job.suppressed = SuppressGalvoJobFinished;
        job.axisAt = axisPosition;
        job.at = Now();
        sentJobs.append(job);
        m_slice = readSliceWhileBusy ? &plan : nullptr;
        m_jobUntil = Now() + jobMs;
        m_paused = false;
        return true;
    }
    bool MoveExternalAxis(qint32 axis, float minSpeed, float maxSpeed, float accelTime, qint32 steps,
                          bool relative) override
    {
        AxisMove move{axis, minSpeed, maxSpeed, accelTime, steps, relative, false, Now()};
        move.accepted = moveAnswers.isEmpty() ? true : moveAnswers.takeFirst();
        axisMoves.append(move);
        calls.append(QStringLiteral("MoveExternalAxis %1%2%3")
                         .arg(steps)
                         .arg(relative ? QStringLiteral(" relative") : QString())
                         .arg(move.accepted ? QString() : QStringLiteral(" refused")));
        if (!move.accepted)
            return false;
        // A relative move zeroes the counter first: either way it ends at
        // `steps`.
        axisPosition = steps;
        m_axisUntil = Now() + axisMs;
        return true;
    }
    bool GetExternalAxisPosition(qint32, qint32, qint32& position) override
    {
        if (!positionReadable)
            return false;
        position = axisPosition;
        return true;
    }
    bool IsExternalAxisIdle() override { return Now() >= m_axisUntil; }
    bool TakeExternalFrame() override { return Take(framePresses, frameLevel, "frame"); }
    // The accepted moves' targets, in order.
    QList<qint32> MovedTo() const
    {
        QList<qint32> targets;
        for (const AxisMove& m : axisMoves)
            if (m.accepted)
                targets.append(m.steps);
        return targets;
    }

    bool GenerateCuts(CutBuilder& plan, const JobOptions&, QByteArray&, bool) override
    {
        calls.append(QStringLiteral("GenerateCuts"));
        ++jobs;
        m_plan = &plan;
        m_jobUntil = Now() + jobMs;
        m_paused = false;
        return true;
    }
    bool IsConnected() override { return !In(disconnected, Now()); }
    bool IsBusy() override
    {
        const bool job = Now() < m_jobUntil;
        // A driver that went on reading its plan: the sanitizer sees a plan
        // deleted too early.
        if (job && readPlanWhileBusy && m_plan)
            m_planEntries += m_plan->output.size();
        // A slice read after the send: its builder and shapes must live on.
        if (job && m_slice)
            for (Shape* entry : std::as_const(m_slice->output))
                m_sliceReads += entry->GetBounds().width >= 0.0f ? 1 : 0;
        if (!job)
            m_slice = nullptr;
        return job || In(busy, Now());
    }
    bool IsPaused() override { return m_paused || In(paused, Now()); }
    bool Pause() override
    {
        calls.append(QStringLiteral("Pause"));
        if (!pauseAnswers.isEmpty() && !pauseAnswers.takeFirst())
            return false;
        m_paused = true;
        return true;
    }
    bool Resume() override
    {
        calls.append(QStringLiteral("Resume"));
        m_paused = false;
        return true;
    }
    bool Stop() override
    {
        calls.append(QStringLiteral("Stop"));
        if (!stopAnswers.isEmpty() && !stopAnswers.takeFirst())
            return false;
        m_jobUntil = Now();
        m_paused = false;
        return true;
    }
    void FinishGalvoRun() override { calls.append(QStringLiteral("FinishGalvoRun")); }
    // With a device record the rotary values are the driver's own.
    bool IsRotaryEnabled(bool& enabled) override
    {
        if (device)
            return Protocol_Galvo::IsRotaryEnabled(enabled);
        enabled = rotaryMode;
        return true;
    }
    bool LoadRotarySettings(bool& enabled, qint32& axis, float& steps, float& diameter) override
    {
        if (device)
            return Protocol_Galvo::LoadRotarySettings(enabled, axis, steps, diameter);
        enabled = rotaryMode;
        return true;
    }

    bool TakeExternalStart() override { return Take(startPresses, startLevel, "start"); }
    bool TakeExternalStop() override { return Take(stopPresses, stopLevel, "stop"); }
    bool TakeDoorOpen() override { return In(doorLevel, Now()); }

    void SetGalvoFrameData(const QList<Point2>& outline, const Point2& origin) override
    {
        calls.append(QStringLiteral("SetGalvoFrameData %1").arg(outline.size()));
        outlines.append(outline);
        origins.append(origin);
    }
    void ClearGalvoFrameOutline() override { calls.append(QStringLiteral("ClearGalvoFrameOutline")); }
    void StartGalvoFrameLoop() override { ++loopTicks; }
    void StopGalvoFrameLoop() override { calls.append(QStringLiteral("StopGalvoFrameLoop")); }

    int CallCount(const QString& call) const { return int(calls.count(call)); }
    qint64 PlanEntriesRead() const { return m_planEntries; }
    qint64 SliceEntriesRead() const { return m_sliceReads; }

private:
    bool Take(QList<qint64>& presses, const QList<Span>& level, const char* name)
    {
        const qint64 t = Now();
        for (qsizetype i = 0; i < presses.size(); ++i)
        {
            if (presses.at(i) <= t)
            {
                presses.removeAt(i);
                calls.append(QStringLiteral("Take %1").arg(QLatin1String(name)));
                return true;
            }
        }
        return In(level, t);
    }

    GalvoSettings m_settings;
    CutBuilder* m_plan = nullptr; // not owned
    CutBuilder* m_slice = nullptr; // not owned
    qint64 m_jobUntil = 0;
    qint64 m_axisUntil = 0;
    bool m_paused = false;
    qint64 m_planEntries = 0;
    qint64 m_sliceReads = 0;
};
