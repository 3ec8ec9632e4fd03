#pragma once

// Thread starts that fail, the two ways a test can make them: the fan-out's
// own refusal of chosen starts, and a process in which no thread can start
// at all because the stack each new thread asks for by default is larger
// than any address space (pthread_create fails as it does when no memory
// is left for a stack).

#include "CoreGui/foundation/ThreadFanOut.h"

#include <QString>
#include <QtTest>

#include <pthread.h>

#include <initializer_list>
#include <memory>
#include <system_error>
#include <thread>

class NoThreadCanStart
{
public:
    NoThreadCanStart()
    {
        m_saved = pthread_getattr_default_np(&m_old) == 0;
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        m_set =
            pthread_attr_setstacksize(&huge, size_t(1) << 60) == 0 && pthread_setattr_default_np(&huge) == 0;
        pthread_attr_destroy(&huge);
    }
    ~NoThreadCanStart()
    {
        if (!m_saved)
            return;
        pthread_setattr_default_np(&m_old);
        pthread_attr_destroy(&m_old);
    }
    NoThreadCanStart(const NoThreadCanStart&) = delete;
    NoThreadCanStart& operator=(const NoThreadCanStart&) = delete;

    // Whether a thread now indeed fails to start.
    bool Holds() const
    {
        if (!m_set)
            return false;
        try
        {
            std::thread probe([] {});
            probe.join();
            return false;
        }
        catch (const std::system_error&)
        {
            return true;
        }
    }

private:
    pthread_attr_t m_old;
    bool m_saved = false;
    bool m_set = false;
};

// The refusals a test's rows choose from: none; the first start refused;
// the second (one thread runs beside the caller); every start refused by
// the fan-out; and the machine refusing every thread.
enum class Refusal
{
    None,
    First,
    Second,
    All,
    Machine,
};

inline QString RefusalName(Refusal refusal)
{
    switch (refusal)
    {
    case Refusal::None:
        return QStringLiteral("threads start");
    case Refusal::First:
        return QStringLiteral("the first thread refused");
    case Refusal::Second:
        return QStringLiteral("the second thread refused");
    case Refusal::All:
        return QStringLiteral("every thread refused");
    case Refusal::Machine:
        return QStringLiteral("no thread can start");
    }
    return QString();
}

Q_DECLARE_METATYPE(Refusal)

// A test's "refusal" column with a row for each of `refusals`.
inline void AddRefusalRows(std::initializer_list<Refusal> refusals = {Refusal::None, Refusal::First, Refusal::Second,
                                                                     Refusal::All, Refusal::Machine})
{
    QTest::addColumn<Refusal>("refusal");
    for (Refusal r : refusals)
        QTest::newRow(qPrintable(RefusalName(r))) << r;
}

// Holds a refusal for its life.
class RefusedStarts
{
public:
    explicit RefusedStarts(Refusal refusal)
    {
        switch (refusal)
        {
        case Refusal::None:
            break;
        case Refusal::First:
            ThreadFanOut::RefuseStarts(0, 1);
            break;
        case Refusal::Second:
            ThreadFanOut::RefuseStarts(1, 1);
            break;
        case Refusal::All:
            ThreadFanOut::RefuseStarts(0, 1 << 30);
            break;
        case Refusal::Machine:
            m_machine = std::make_unique<NoThreadCanStart>();
            break;
        }
    }
    ~RefusedStarts() { ThreadFanOut::RefuseStarts(0, 0); }
    RefusedStarts(const RefusedStarts&) = delete;
    RefusedStarts& operator=(const RefusedStarts&) = delete;

    // False when the machine's refusal could not be set up.
    bool Holds() const { return !m_machine || m_machine->Holds(); }

private:
    std::unique_ptr<NoThreadCanStart> m_machine;
};
