#pragma once

// What the machine-run dialogs reach outside themselves, played by fakes: a
// clock that only their naps move on, the main window (the event receiver
// that relays tool-setting changes to the panels, and the job road through
// the window hooks) and the preferences and device of a run.

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/kit/RunClock.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

// Milliseconds that move only when a dialog naps (or the test says so).
class FakeRunClock
{
public:
    FakeRunClock()
    {
        SetRunClock([this] { return now; }, [this](int ms) { Sleep(ms); });
    }
    ~FakeRunClock() { SetRunClock({}, {}); }
    FakeRunClock(const FakeRunClock&) = delete;
    FakeRunClock& operator=(const FakeRunClock&) = delete;

    void Sleep(int ms)
    {
        now += ms;
        naps.append(ms);
        if (onSleep)
            onSleep(ms);
    }
    int NapsOf(int ms) const { return int(naps.count(ms)); }

    qint64 now = 1000;
    QList<int> naps;
    std::function<void(int)> onSleep;
};

// The main window as the event receiver: tool-setting changes reach the
// panels as the window passes them on, and finished jobs are counted.
class FakeEventReceiver : public QObject
{
public:
    FakeEventReceiver()
    {
        GetAppGlobals().toolModel.ConnectSignals();
        SetEventReceiver(this);
    }
    ~FakeEventReceiver() override
    {
        if (GetEventReceiver() == this)
            SetEventReceiver(nullptr);
    }

    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        if (type == LaserEvent_ToolSettingsChanged)
        {
            auto* ev = static_cast<LaserEvent_Arg*>(e);
            GetAppGlobals().toolModel.NotifyListeners(ev->ArgAs<void>());
            return true;
        }
        if (type >= 1001 && type < 1100)
        {
            events.append(type);
            return true;
        }
        return QObject::event(e);
    }
    int Count(int type) const { return int(events.count(type)); }

    QList<int> events;
};

// The job road of the main window: OutputJob plans by handing the plan the
// test's shapes (or a scripted refusal), GenerateCutsTimed gives the plan to
// the current driver as the window does.
class FakeRunWindow : public MainWindowHooks, public JobRoadHooks, public RotaryHooks
{
public:
    FakeRunWindow()
    {
        SetMainWindowHooks(this);
        SetJobRoadHooks(this);
        SetRotaryHooks(this);
    }
    ~FakeRunWindow() override
    {
        if (GetMainWindowHooks() == this)
            SetMainWindowHooks(nullptr);
        if (GetJobRoadHooks() == this)
            SetJobRoadHooks(nullptr);
        if (GetRotaryHooks() == this)
            SetRotaryHooks(nullptr);
    }
    FakeRunWindow(const FakeRunWindow&) = delete;
    FakeRunWindow& operator=(const FakeRunWindow&) = delete;

    QWidget* WindowWidget() override { return widget; }
    void SetLaserPosition(float x, float y) override { markers.append({x, y}); }
    void OutputJob(JobAction action, CutBuilder* plan) override
    {
        calls.append(QStringLiteral("OutputJob %1").arg(int(action)));
        if (!plan)
            return;
        plan->cancelled = cancelPlans;
        plan->problemShapesSelected = showProblem;
        if (plan->cancelled)
            return;
        if (fillPlan)
            fillPlan(*plan);
    }
    void GenerateCutsTimed(CutBuilder* plan) override
    {
        calls.append(QStringLiteral("GenerateCutsTimed"));
        if (generate && plan)
            generate(*plan);
    }
    bool AdvanceLayerStepValues() override
    {
        calls.append(QStringLiteral("AdvanceLayerStepValues"));
        return stepValuesChange;
    }
    bool AnyOutputLayerHasStepValue() override { return hasStepValues; }

    int CallCount(const QString& call) const { return int(calls.count(call)); }

    QWidget* widget = nullptr;
    QList<QPair<float, float>> markers;
    QStringList calls;
    bool cancelPlans = false;
    bool showProblem = false;
    bool stepValuesChange = false;
    bool hasStepValues = false;
    std::function<void(CutBuilder&)> fillPlan;
    std::function<void(CutBuilder&)> generate;
};

// Preferences and a current device for the length of a test.
struct RunPrefs
{
    RunPrefs()
    {
        SetAppPrefs(&prefs);
        device.displayName = QStringLiteral("Test device");
        SetCurrentDevice(&device);
    }
    ~RunPrefs()
    {
        SetCurrentDevice(nullptr);
        SetAppPrefs(nullptr);
    }
    RunPrefs(const RunPrefs&) = delete;
    RunPrefs& operator=(const RunPrefs&) = delete;

    AppPrefs prefs;
    DeviceRecord device;
};

// The display units for the length of a test.
struct UnitsScope
{
    explicit UnitsScope(int system)
    {
        previous = GetAppGlobals().units.system;
        GetAppGlobals().units.SetUnits(system);
    }
    ~UnitsScope() { GetAppGlobals().units.SetUnits(previous); }
    UnitsScope(const UnitsScope&) = delete;
    UnitsScope& operator=(const UnitsScope&) = delete;
    int previous = 0;
};
