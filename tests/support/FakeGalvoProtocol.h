#pragma once

// A galvo marker played on the run clock: when it is connected, busy or
// paused and when its board's inputs are active are scripted as spans of
// that clock; a job handed to it runs for `jobMs`. It logs every action,
// and every outline with its origin.

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/laser/JobOptions.h"
#include "CoreGui/planning/CutBuilder.h"
#include "dialogs/RunClock.h"
#include "laser/galvo/Protocol_Galvo.h"

#include <QList>
#include <QString>
#include <QStringList>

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
    qint64 jobMs = 20;
    bool rotaryMode = false;
    bool readPlanWhileBusy = false;

    // What it was asked.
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
    bool SendJobGalvo(CutBuilder&, const JobOptions&, QByteArray&, bool, const Point2&) override { return true; }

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
        return job || In(busy, Now());
    }
    bool IsPaused() override { return m_paused || In(paused, Now()); }
    bool Pause() override
    {
        calls.append(QStringLiteral("Pause"));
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
        m_jobUntil = Now();
        m_paused = false;
        return true;
    }
    void FinishGalvoRun() override { calls.append(QStringLiteral("FinishGalvoRun")); }
    bool IsRotaryEnabled(bool& enabled) override
    {
        enabled = rotaryMode;
        return true;
    }
    bool LoadRotarySettings(bool& enabled, qint32&, float&, float&) override
    {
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
    qint64 m_jobUntil = 0;
    bool m_paused = false;
    qint64 m_planEntries = 0;
};
