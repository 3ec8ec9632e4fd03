/*
 * Tests how ToolModel passes changes of its ToolSettings and ToolState on: a setter that alters a
 * value emits updated, and once ConnectSignals has run, a change with a sender also reaches the
 * event receiver as an application event. Signal spies watch the first stage and recorder objects
 * the second. Other tests cover merging by axis, conversion between spaces, the listener list and
 * the copy to and from a DeviceRecord.
 */
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/ToolModel.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/ToolSettingsDevice.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>
#include <thread>

namespace
{
// Installs the event receiver for one test. Declare it after the recorder: locals are destroyed in
// reverse order, so the receiver is cleared before the recorder goes, even when a failed check
// returns early. It resets to null, not to the receiver before it, so two scopes must not be
// nested.
class ReceiverScope
{
public:
    explicit ReceiverScope(QObject* r) { SetEventReceiver(r); }
    ~ReceiverScope() { SetEventReceiver(nullptr); }
};

// Records the thread each application event arrives on; optionally reads
// the tool state from inside the handler, as a position panel might.
class ThreadRecorder : public QObject
{
public:
    bool event(QEvent* e) override
    {
        // Qt's own events lie below QEvent::User and go the normal way; only application events
        // are recorded.
        if (e->type() < QEvent::User)
            return QObject::event(e);
        types.append(int(e->type()));
        threads.append(QThread::currentThread());
        // Read here, while the event is being handled, so a later look at seenOffset tells what
        // the handler itself could see.
        if (readState)
            seenOffset = readState->GetSpaceOffset(ToolSpace_Machine);
        return true;
    }
    QList<int> types;
    QList<QThread*> threads;
    ToolState* readState = nullptr;
    AxisPosition seenOffset;
};

class Panel : public ToolSettingsListener
{
public:
    void OnToolSettingsChanged(void* sender) override { senders.append(sender); }
    QList<void*> senders;
};

// A position with X and Y only. Z and U stay invalid, so merging it leaves those axes alone and
// Describe shows them as "-".
AxisPosition XY(float x, float y)
{
    return AxisPosition(x, y);
}

// Puts the axes in one string, so a single compare covers value and validity. An absent axis is
// "-" and a present zero is "0": "7,2,3,4" has all four, "5,5,-,-" only two.
QString Describe(const AxisPosition& p)
{
    QStringList parts;
    for (const auto& a : p.axis)
        parts.append(a.valid ? QString::number(a.value) : QStringLiteral("-"));
    return parts.join(u',');
}

using SettingsSetter = std::function<void(ToolSettings&, void*)>;

// Each setter once with the value a fresh record already holds.
const QList<QPair<const char*, SettingsSetter>>& UnchangedSetters()
{
    // The values must equal the defaults of a new ToolSettings; if a default changes, its row here
    // has to change too. The list is static because callers keep references into it.
    static const QList<QPair<const char*, SettingsSetter>> setters = {
        {"jog distance", [](ToolSettings& s, void* p) { s.SetJogDistance(0.0f, p); }},
        {"jog z distance", [](ToolSettings& s, void* p) { s.SetJogZDistance(0.0f, p); }},
        {"jog speed", [](ToolSettings& s, void* p) { s.SetJogSpeed(0.0f, p); }},
        {"jog z speed", [](ToolSettings& s, void* p) { s.SetJogZSpeed(0.0f, p); }},
        {"continuous", [](ToolSettings& s, void* p) { s.SetContinuousJog(false, p); }},
        {"fire", [](ToolSettings& s, void* p) { s.SetFireEnabled(false, p); }},
        {"fire power", [](ToolSettings& s, void* p) { s.SetFirePower(0.0f, p); }},
        {"coolant", [](ToolSettings& s, void* p) { s.SetCoolantRequested(false, p); }},
        {"vacuum", [](ToolSettings& s, void* p) { s.SetVacuumRequested(false, p); }},
        {"target x", [](ToolSettings& s, void* p) { s.SetTargetX(0.0f, p); }},
        {"target", [](ToolSettings& s, void* p) { s.SetTarget(AxisPosition(0, 0, 0, 0), p); }},
    };
    return setters;
}
} // namespace

class TestToolModel : public QObject
{
    Q_OBJECT

private slots:
    void unchangedValueRaisesNothing_data()
    {
        // A row carries only an index; the test looks the setter up in the same list, so a new
        // entry there becomes a new row by itself.
        QTest::addColumn<int>("index");
        for (int i = 0; i < UnchangedSetters().size(); ++i)
            QTest::newRow(UnchangedSetters().at(i).first) << i;
    }
    void unchangedValueRaisesNothing()
    {
        QFETCH(int, index);
        LaserEventRecorder recorder;
        ReceiverScope scope(&recorder);
        ToolModel model;
        model.ConnectSignals();
        QSignalSpy spy(&model.GetSettings(), &ToolSettings::updated);
        // The sender is not null on purpose: with a null one no event would come anyway, and the
        // empty recorder would prove nothing.
        UnchangedSetters().at(index).second(model.GetSettings(), this);
        QCOMPARE(spy.count(), 0);
        QVERIFY(recorder.types.isEmpty());
    }

    void changeRelaysTheSenderOnce()
    {
        LaserEventRecorder recorder;
        ReceiverScope scope(&recorder);
        ToolModel model;
        model.ConnectSignals();
        QSignalSpy spy(&model.GetSettings(), &ToolSettings::updated);
        model.GetSettings().SetJogDistance(2.5f, this);
        // The same value again: the counts of one below hold only if this call is silent.
        model.GetSettings().SetJogDistance(2.5f, this);
        QCOMPARE(spy.count(), 1);
        // Compared without running the event loop, as on the receiver's own thread the event is
        // delivered before the setter returns.
        QCOMPARE(recorder.types, QList<int>{LaserEvent_ToolSettingsChanged});
        QCOMPARE(recorder.args, QList<quint64>{PointerArg(this)});
        QCOMPARE(model.GetSettings().GetJogDistance(), 2.5f);

        model.GetState().SetFiring(true, this);
        QCOMPARE(recorder.types.last(), int(LaserEvent_ToolStateChanged));
    }

    // A null sender silences only the application event. The value still changes and updated is
    // still emitted, so code connected to the signal directly hears of it.
    void nullSenderChangesValueWithoutEvent()
    {
        LaserEventRecorder recorder;
        ReceiverScope scope(&recorder);
        ToolModel model;
        model.ConnectSignals();
        QSignalSpy settingsSpy(&model.GetSettings(), &ToolSettings::updated);
        QSignalSpy stateSpy(&model.GetState(), &ToolState::updated);
        model.GetSettings().SetJogSpeed(40.0f, nullptr);
        model.GetState().SetCoolantOn(true, nullptr);
        QCOMPARE(settingsSpy.count(), 1);
        QCOMPARE(stateSpy.count(), 1);
        QCOMPARE(model.GetSettings().GetJogSpeed(), 40.0f);
        QVERIFY(model.GetState().IsCoolantOn());
        QVERIFY(recorder.types.isEmpty());
    }

    void targetMergeTouchesPresentAxesOnly()
    {
        ToolSettings settings;
        settings.SetTarget(AxisPosition(1, 2, 3, 4), nullptr);
        // The spy is made after the first SetTarget, so that call is not in the counts below.
        QSignalSpy spy(&settings, &ToolSettings::updated);
        AxisPosition onlyX;
        // Only X is marked valid. The merge turns 1,2,3,4 into 7,2,3,4, where a plain assignment
        // would have lost the other three axes.
        onlyX.X() = {7.0f, true};
        settings.SetTarget(onlyX, this);
        QCOMPARE(Describe(settings.GetTarget()), QStringLiteral("7,2,3,4"));
        QCOMPARE(spy.count(), 1);
        // X is 7 already, so neither the merge nor the single-axis setter may signal; the count
        // stays at 1 until Y changes.
        settings.SetTarget(onlyX, this);
        settings.SetTargetX(7.0f, this);
        QCOMPARE(spy.count(), 1);
        settings.SetTargetY(9.0f, this);
        QCOMPARE(Describe(settings.GetTarget()), QStringLiteral("7,9,3,4"));
        QCOMPARE(spy.count(), 2);
    }

    void spaceOffsetsMergeAndSignalOnce()
    {
        ToolState state;
        QSignalSpy spy(&state, &ToolState::updated);
        // One call sets the machine and the work space together, yet signals once and not once for
        // each.
        state.SetSpaceOffsets(XY(3, 4), this);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(Describe(state.GetSpaceOffset(ToolSpace_Machine)), QStringLiteral("3,4,0,0"));
        QCOMPARE(Describe(state.GetSpaceOffset(ToolSpace_Work)), QStringLiteral("3,4,0,0"));
        // Neither this call nor the next may signal: the first repeats the stored offset, the
        // second names an unknown space and is ignored.
        state.SetSpaceOffset(XY(3, 4), ToolSpace_Work, this);
        state.SetSpaceOffset(XY(8, 8), 7, this); // no such space
        QCOMPARE(spy.count(), 1);
        // Space 0 is the head itself: always the zero position.
        QCOMPARE(Describe(state.GetSpaceOffset(ToolSpace_Head)), QStringLiteral("0,0,0,0"));
        // SetZeroed takes no sender and emits no signal, so whoever needs the flag has to ask for
        // it.
        state.SetZeroed(true);
        QVERIFY(state.IsZeroed());
        QCOMPARE(spy.count(), 1);
    }

    void convertPosition_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("expected");
        // P1 = (100, 50), P2 = (30, 20), W = (70, 30), all Z and U 0.
        QTest::newRow("head to machine") << 0 << 1 << "105,55,-,-";
        // Leaving the head space adds the offset of the target space: 5 + 30 = 35 and 5 + 20 = 25.
        QTest::newRow("head to work") << 0 << 2 << "35,25,-,-";
        // Going to the head subtracts the offset of the source space: 5 - 100 = -95 and 5 - 50 =
        // -45.
        QTest::newRow("machine to head") << 1 << 0 << "-95,-45,-,-";
        QTest::newRow("work to head") << 2 << 0 << "-25,-15,-,-";
        QTest::newRow("work to machine") << 2 << 1 << "75,35,-,-";
        // The work offset, not the difference of the two space offsets.
        QTest::newRow("machine to work") << 1 << 2 << "-65,-25,-,-";
        QTest::newRow("same space") << 1 << 1 << "5,5,-,-";
        // A space number that is not known, on either side, gives the position back unchanged
        // rather than an error.
        QTest::newRow("unknown target") << 0 << 3 << "5,5,-,-";
        QTest::newRow("unknown source") << 5 << 1 << "5,5,-,-";
    }
    void convertPosition()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, expected);
        ToolState state;
        state.SetSpaceOffset(AxisPosition(100, 50, 0, 0), ToolSpace_Machine, nullptr);
        state.SetSpaceOffset(AxisPosition(30, 20, 0, 0), ToolSpace_Work, nullptr);
        state.SetWorkOffset(AxisPosition(70, 30, 0, 0), nullptr);
        // The offsets have a valid Z and U but the position does not; the "-" in each row shows
        // that a conversion never makes an absent axis present.
        QCOMPARE(Describe(state.ConvertPosition(XY(5, 5), from, to)), expected);
    }

    void stateFromAnotherThreadArrivesOnGuiThread()
    {
        ThreadRecorder recorder;
        ReceiverScope scope(&recorder);
        ToolModel model;
        model.ConnectSignals();
        int sender = 0;
        std::thread driver([&] { model.GetState().SetSpaceOffset(XY(12, 34), ToolSpace_Machine, &sender); });
        // The join returns although this thread runs no events meanwhile, so the setter does not
        // wait for the GUI thread to handle the change.
        driver.join();
        // Queued: nothing arrives until the GUI thread runs its events.
        QVERIFY(recorder.types.isEmpty());
        QTRY_COMPARE(recorder.types, QList<int>{LaserEvent_ToolStateChanged});
        QCOMPARE(recorder.threads.first(), QThread::currentThread());
    }

    void handlerMayReadStateOnGuiThread()
    {
        // The direct connection on the GUI thread runs the handler inside
        // the setter; it must find the lock free.
        ThreadRecorder recorder;
        ReceiverScope scope(&recorder);
        ToolModel model;
        model.ConnectSignals();
        recorder.readState = &model.GetState();
        model.GetState().SetSpaceOffset(XY(1, 2), ToolSpace_Machine, this);
        // No event loop has run yet, so the handler was called from within the setter.
        QCOMPARE(recorder.types, QList<int>{LaserEvent_ToolStateChanged});
        // The handler saw 1,2, so the new offset is stored before the change is announced.
        QCOMPARE(Describe(recorder.seenOffset), QStringLiteral("1,2,0,0"));
    }

    void listenersAreToldUntilRemoved()
    {
        ToolModel model;
        Panel a;
        Panel b;
        model.AddListener(&a);
        model.AddListener(&b);
        // The listener passed as sender is told like the others; a panel that wants to skip its
        // own changes has to compare the pointer. After the removal only b hears the second call,
        // which gives b both senders and a just the first.
        model.NotifyListeners(&a);
        model.RemoveListener(&a);
        model.NotifyListeners(&b);
        QCOMPARE(a.senders, QList<void*>{&a});
        QCOMPARE(b.senders, (QList<void*>{&a, &b}));
    }

    void deviceRoundTrip()
    {
        DeviceRecord device;
        device.moveJogDistance = 5.0f;
        device.moveJogZDistance = 0.5f;
        device.moveJogSpeed = 60.0f;
        device.moveJogZSpeed = 4.0f;
        device.toolPower = 12.0f;
        device.jogContinuous = true;
        device.moveJogFromOrigin = false;

        ToolSettings settings;
        QSignalSpy spy(&settings, &ToolSettings::updated);
        LoadFromDevice(settings, device);
        // Loading is silent: seven fields change and no updated signal comes, so anything showing
        // the settings must be refreshed separately.
        QCOMPARE(spy.count(), 0);
        QCOMPARE(settings.GetJogDistance(), 5.0f);
        QCOMPARE(settings.GetJogZDistance(), 0.5f);
        QCOMPARE(settings.GetJogSpeed(), 60.0f);
        QCOMPARE(settings.GetJogZSpeed(), 4.0f);
        QCOMPARE(settings.GetFirePower(), 12.0f);
        QVERIFY(settings.IsContinuousJog());
        QCOMPARE(settings.GetJogFromOrigin(), 0);

        DeviceRecord saved;
        // Set to the opposite of what is expected, so the check below passes only if saving really
        // writes the false.
        saved.moveJogFromOrigin = true;
        SaveToDevice(settings, saved);
        QCOMPARE(saved.moveJogFromOrigin, false);
        QCOMPARE(saved.moveJogSpeed, 60.0f);
        QCOMPARE(saved.toolPower, 12.0f);
        QVERIFY(saved.jogContinuous);
    }
};

QTEST_MAIN(TestToolModel)
#include "tst_toolmodel.moc"
