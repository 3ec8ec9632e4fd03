#include "CoreGui/foundation/LaserEvent.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/ThreadHandOff.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QObject>

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace
{
std::atomic<QObject*> g_receiver{nullptr};
// Posting holds this shared, clearing holds it exclusively, so once the
// receiver is cleared no driver thread is still posting to the old one.
std::shared_mutex g_receiverLock;
}

void SetEventReceiver(QObject* receiver)
{
    std::unique_lock lock(g_receiverLock);
    g_receiver.store(receiver);
}

QObject* GetEventReceiver()
{
    return g_receiver.load();
}

LaserEvent::~LaserEvent() = default;
LaserEvent_Arg::~LaserEvent_Arg() = default;

void LaserEvent::Post(int type)
{
    std::shared_lock lock(g_receiverLock);
    QObject* receiver = g_receiver.load();
    if (!receiver)
        return;
    auto* event = new LaserEvent(type);
    ThreadHandOffRelease(event);
    QCoreApplication::postEvent(receiver, event, Qt::NormalEventPriority);
}

bool LaserEvent::Send(int type)
{
    LaserEvent ev(type);
    return Dispatch(&ev);
}

bool LaserEvent_Arg::Send(int type, quint64 argument)
{
    LaserEvent_Arg ev(type, argument);
    return Dispatch(&ev);
}

bool LaserEvent::Dispatch(QEvent* event)
{
    QObject* receiver = g_receiver.load();
    if (!receiver || !event)
        return false;
    if (!DebugLogEnabled.load(std::memory_order_relaxed))
        return QCoreApplication::sendEvent(receiver, event);

    QElapsedTimer timer;
    timer.start();
    const bool result = QCoreApplication::sendEvent(receiver, event);
    const qint64 us = RoundToMicroseconds(timer.nsecsElapsed());
    // A logger without context: the line carries no file or line of its own.
    QMessageLogger().debug() << "EV:" << int(event->type()) << "took" << us << "uS";
    return result;
}
