#include "CoreGui/document/ShapeDisposal.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/GeometryPool.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/ThreadFanOut.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace
{
// What one freed list held of a pool: the pool forgets its stored copy of
// that list once nothing else holds it, as a path that is deleted asks it.
struct PoolRelease
{
    std::weak_ptr<GeometryPool> pool;
    QByteArray digest;
};

struct Batch
{
    // Handed over: a list of shapes, or a closed document's top-level list.
    std::vector<Shape*> shapes;
    MinList list{true};
    Project* project = nullptr;
    // The closed document's pools, which go with it: its lists need not
    // tell them anything.
    std::shared_ptr<GeometryPool> dyingVertices;
    std::shared_ptr<GeometryPool> dyingPrimitives;
    bool offThread = false;
    // The window deletes `list` too (nothing went to the worker).
    bool listForWindow = false;

    // From the worker once `sorted`: the shapes it leaves to the window, and
    // what the pools are to forget (the worker holds none of those lists any
    // more). `freed` once it has deleted its own.
    std::vector<Shape*> windowShapes;
    std::vector<PoolRelease> releases;
    bool sorted = false;
    bool freed = false;

    // The window's progress through the two lists.
    size_t released = 0;
    // In the order of handing over.
    quint64 number = 0;
};

// Only plain paths and groups of them go to the worker: other kinds reach
// images, fonts and stores the window owns.
bool FreedOffThread(const Shape* shape)
{
    if (typeid(*shape) == typeid(PathShape))
        return true;
    if (typeid(*shape) != typeid(GroupShape))
        return false;
    bool plain = true;
    static_cast<const GroupShape*>(shape)->VisitDescendants(
        [&plain](const Shape* inside)
        {
            if (typeid(*inside) != typeid(PathShape) && typeid(*inside) != typeid(GroupShape))
                plain = false;
        });
    return plain;
}

bool SamePool(const std::weak_ptr<GeometryPool>& a, const std::shared_ptr<GeometryPool>& b)
{
    return b && !a.owner_before(b) && !b.owner_before(a);
}

class Disposal
{
public:
    static Disposal& Get()
    {
        // Never destroyed: shapes may be freed during static destruction.
        static auto* disposal = new Disposal;
        return *disposal;
    }

    qsizetype handOverFrom = 4096;

    static bool OnWindowThread()
    {
        const QCoreApplication* app = QCoreApplication::instance();
        return app && QThread::currentThread() == app->thread() && !QCoreApplication::closingDown();
    }

    void HandOver(std::unique_ptr<Batch> batch)
    {
        // Nothing in the process can reach a shape handed over: no link
        // names one, no array lists one. Otherwise all go here, in slices.
        batch->offThread = ShapeLink::NamingCount() == 0 && !ArrayShape::AnySourceListed() && StartWorker();
        if (!registered)
        {
            registered = true;
            qAddPostRoutine([] { Disposal::Get().Shutdown(); });
        }
        {
            const std::lock_guard guard(lock);
            batch->number = handedOver++;
            if (!batch->offThread)
            {
                // All of it here; a document's list is taken from its front.
                batch->windowShapes = std::move(batch->shapes);
                batch->listForWindow = true;
                batch->sorted = batch->freed = true;
            }
            else
                waiting.push_back(batch.get());
            batches.push_back(std::move(batch));
        }
        changed.notify_all();
        Arm(true);
    }

    bool Idle()
    {
        const std::lock_guard guard(lock);
        return batches.empty();
    }

    void WhenFreed(std::function<void()> then)
    {
        {
            const std::lock_guard guard(lock);
            if (!batches.empty())
            {
                waiters.emplace_back(handedOver, std::move(then));
                return;
            }
        }
        then();
    }

    // Works through what is ready for at most `budgetMs` (all of it when
    // negative); true when nothing is left.
    bool Pump(int budgetMs, bool waitForWorker, bool pools)
    {
        QElapsedTimer clock;
        clock.start();
        auto timeLeft = [&] { return budgetMs < 0 || clock.elapsed() < budgetMs; };
        while (timeLeft())
        {
            if (pools && Settled())
                return true;
            Batch* batch = nullptr;
            {
                std::unique_lock guard(lock);
                if (batches.empty())
                    return true;
                // A batch with something for this thread to do; waiting for
                // the worker to give one, when asked to.
                batch = Actionable();
                if (!batch && waitForWorker)
                {
                    changed.wait(guard, [this, pools] { return Actionable() != nullptr || (pools && SettledLocked()); });
                    batch = Actionable();
                    if (!batch)
                        return true;
                }
            }
            if (!batch)
                return false;
            // The pools first: they decide what a save writes.
            std::shared_ptr<GeometryPool> pool;
            while (batch->released < batch->releases.size() && timeLeft())
            {
                const PoolRelease& release = batch->releases[batch->released++];
                if (!SamePool(release.pool, pool))
                {
                    LetGo(std::move(pool));
                    pool = release.pool.lock();
                }
                if (pool)
                    pool->ReleaseIfUnused(release.digest);
            }
            LetGo(std::move(pool));
            if (batch->released < batch->releases.size())
                return false;
            // Then the shapes left to this thread; a group gives up its
            // children first, so that none of them takes long.
            while (HasWindowShapes(*batch) && timeLeft())
            {
                Shape* shape = nullptr;
                if (!batch->windowShapes.empty())
                {
                    shape = batch->windowShapes.back();
                    batch->windowShapes.pop_back();
                }
                else
                    shape = static_cast<Shape*>(batch->list.Remove(batch->list.head));
                DeleteHere(*batch, shape);
            }
            if (HasWindowShapes(*batch))
                return false;
            {
                std::unique_lock guard(lock);
                if (!batch->freed)
                {
                    // Settling needs nothing more of this batch.
                    if (pools)
                        continue;
                    if (!waitForWorker)
                        return false;
                    changed.wait(guard, [batch] { return batch->freed; });
                }
            }
            Finalize(batch);
        }
        return Idle();
    }

    // Every batch's releases and window shapes done (the worker may still
    // be freeing its own).
    bool Settled()
    {
        const std::lock_guard guard(lock);
        return SettledLocked();
    }

    bool SettledLocked() const
    {
        for (const std::unique_ptr<Batch>& b : batches)
            if (!b->sorted || b->released < b->releases.size() || HasWindowShapes(*b))
                return false;
        return true;
    }

    static bool HasWindowShapes(const Batch& batch)
    {
        return !batch.windowShapes.empty() || (batch.listForWindow && batch.list.head);
    }

    // Under the lock: the first batch with something for this thread.
    Batch* Actionable() const
    {
        for (const std::unique_ptr<Batch>& b : batches)
            if (b->sorted && (b->released < b->releases.size() || HasWindowShapes(*b) || b->freed))
                return b.get();
        return nullptr;
    }

    void Settle()
    {
        while (!Settled())
            Pump(-1, true, true);
    }

    void Finish()
    {
        while (!Pump(-1, true, false))
        {
        }
    }

    void Shutdown()
    {
        Finish();
        {
            const std::lock_guard guard(lock);
            stopping = true;
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
        stopping = false;
    }

private:
    // A pool this thread held a moment: a closed document's pools go with
    // it on the worker, which may have let go of them meanwhile, and then
    // the last hold, and freeing the whole pool, would be this thread's.
    void LetGo(std::shared_ptr<GeometryPool>&& pool)
    {
        if (!pool)
            return;
        {
            const std::lock_guard guard(lock);
            if (worker.joinable() && !stopping)
            {
                letGo.push_back(std::move(pool));
                pool.reset();
            }
        }
        if (!pool)
        {
            changed.notify_all();
            return;
        }
        pool.reset();
    }

    bool StartWorker()
    {
        if (worker.joinable())
            return true;
        return ThreadFanOut::TryStart(worker, [this] { Run(); });
    }

    void Arm(bool soon)
    {
        if (armed || !OnWindowThread())
            return;
        armed = true;
        QTimer::singleShot(soon ? 0 : 2, QCoreApplication::instance(),
                           [this]
                           {
                               armed = false;
                               if (!Pump(4, false, false))
                                   Arm(Ready());
                           });
    }

    // Something the window can do now.
    bool Ready()
    {
        const std::lock_guard guard(lock);
        return Actionable() != nullptr;
    }

    void DeleteHere(Batch& batch, Shape* shape)
    {
        if (shape->GetType() == ShapeType_Group)
        {
            auto* group = static_cast<GroupShape*>(shape);
            while (MinNode* node = group->children.head)
            {
                group->children.Remove(node);
                auto* child = static_cast<Shape*>(node);
                child->parent = nullptr;
                batch.windowShapes.push_back(child);
            }
        }
        // A closed document's shapes go as they went with it: with no
        // document current.
        Project* current = GetCurrentProject();
        if (batch.project)
            SetCurrentProject(nullptr);
        delete shape;
        if (batch.project)
            SetCurrentProject(current);
    }

    void Finalize(Batch* batch)
    {
        std::unique_ptr<Batch> done;
        {
            const std::lock_guard guard(lock);
            for (auto it = batches.begin(); it != batches.end(); ++it)
                if (it->get() == batch)
                {
                    done = std::move(*it);
                    batches.erase(it);
                    break;
                }
        }
        if (done)
            delete done->project;
        RunWaiters();
    }

    // The waiters whose batches are all gone.
    void RunWaiters()
    {
        std::vector<std::function<void()>> ready;
        {
            const std::lock_guard guard(lock);
            quint64 oldest = handedOver;
            for (const std::unique_ptr<Batch>& b : batches)
                oldest = std::min(oldest, b->number);
            for (auto it = waiters.begin(); it != waiters.end();)
            {
                if (it->first <= oldest)
                {
                    ready.push_back(std::move(it->second));
                    it = waiters.erase(it);
                }
                else
                    ++it;
            }
        }
        for (const std::function<void()>& then : ready)
            then();
    }

    void Run()
    {
        Shape::SetFreeingUnreachable(true);
        for (;;)
        {
            Batch* batch = nullptr;
            std::vector<std::shared_ptr<GeometryPool>> pools;
            {
                std::unique_lock guard(lock);
                changed.wait(guard, [this] { return stopping || !waiting.empty() || !letGo.empty(); });
                pools.swap(letGo);
                if (waiting.empty() && pools.empty())
                    return;
                if (!waiting.empty())
                {
                    batch = waiting.front();
                    waiting.pop_front();
                }
            }
            pools.clear();
            if (batch)
                Free(*batch);
        }
    }

    // The worker's part: the shapes it may free are sorted out and let go
    // of their lists, which the window is told of; then they are deleted.
    void Free(Batch& batch)
    {
        std::vector<Shape*> window;
        std::vector<Shape*> mine;
        for (Shape* shape : batch.shapes)
            (FreedOffThread(shape) ? mine : window).push_back(shape);
        for (MinNode* node = batch.list.head; node;)
        {
            MinNode* next = node->next;
            auto* shape = static_cast<Shape*>(node);
            if (!FreedOffThread(shape))
            {
                batch.list.Remove(node);
                window.push_back(shape);
            }
            node = next;
        }
        std::vector<PoolRelease> releases;
        auto letGo = [&](Shape* shape)
        {
            auto* path = static_cast<PathShape*>(shape);
            auto drop = [&](auto& list)
            {
                if (!list.IsEmpty() && !list.pool.expired() && !SamePool(list.pool, batch.dyingVertices) &&
                    !SamePool(list.pool, batch.dyingPrimitives))
                    releases.push_back({list.pool, GeometryPool::Digest(list.list)});
                list.DetachFromPool();
                list.Release();
            };
            drop(path->verts);
            drop(path->prims);
        };
        auto visit = [&](Shape* shape)
        {
            if (shape->GetType() == ShapeType_Path)
                letGo(shape);
            else
                static_cast<GroupShape*>(shape)->VisitDescendants(
                    [&](Shape* inside)
                    {
                        if (inside->GetType() == ShapeType_Path)
                            letGo(inside);
                    });
        };
        for (Shape* shape : mine)
            visit(shape);
        for (MinNode* node = batch.list.head; node; node = node->next)
            visit(static_cast<Shape*>(node));
        {
            const std::lock_guard guard(lock);
            batch.windowShapes = std::move(window);
            batch.releases = std::move(releases);
            batch.sorted = true;
        }
        changed.notify_all();
        for (Shape* shape : mine)
            delete shape;
        batch.list.Clear();
        batch.dyingVertices.reset();
        batch.dyingPrimitives.reset();
        {
            const std::lock_guard guard(lock);
            batch.freed = true;
        }
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<Batch>> batches;
    std::deque<Batch*> waiting;
    std::vector<std::shared_ptr<GeometryPool>> letGo;
    // Callers of WhenFreed, with the number of batches handed over before.
    std::vector<std::pair<quint64, std::function<void()>>> waiters;
    quint64 handedOver = 0;
    bool stopping = false;
    bool armed = false;
    bool registered = false;
    // A thread of its own, not the shared pool's: it waits for batches the
    // whole run and finishes them at exit, where the pool drops what it has
    // not begun.
    std::thread worker;
};

// Counts a document's top-level shapes and its groups' children, up to
// `limit`.
qsizetype RoughCount(const Project& project, qsizetype limit)
{
    qsizetype count = project.shapes.Count();
    for (const MinNode* node = project.shapes.head; node && count < limit; node = node->next)
        if (static_cast<const Shape*>(node)->GetType() == ShapeType_Group)
            count += static_cast<const GroupShape*>(node)->children.Count();
    return count;
}
} // namespace

namespace ShapeDisposal
{
void Dispose(const QList<Shape*>& shapes)
{
    Disposal& disposal = Disposal::Get();
    if (shapes.size() < disposal.handOverFrom || !Disposal::OnWindowThread())
    {
        qDeleteAll(shapes);
        return;
    }
    auto batch = std::make_unique<Batch>();
    batch->shapes.reserve(size_t(shapes.size()));
    for (Shape* shape : shapes)
        if (shape)
            batch->shapes.push_back(shape);
    disposal.HandOver(std::move(batch));
}

void Dispose(Shape* shape)
{
    if (!shape)
        return;
    if (shape->GetType() != ShapeType_Group ||
        static_cast<GroupShape*>(shape)->children.Count() < Disposal::Get().handOverFrom)
    {
        delete shape;
        return;
    }
    Dispose(QList<Shape*>{shape});
}

void DisposeProject(Project* project)
{
    if (!project)
        return;
    Disposal& disposal = Disposal::Get();
    // Pools still holding the lists of many shapes freed a moment ago (a
    // deleted selection in the history) cost as much as the shapes did.
    const qsizetype pooled = project->vertexPool->Count() + project->primPool->Count();
    if (!Disposal::OnWindowThread() || GetCurrentProject() == project ||
        (RoughCount(*project, disposal.handOverFrom) < disposal.handOverFrom && pooled < disposal.handOverFrom))
    {
        delete project;
        return;
    }
    auto batch = std::make_unique<Batch>();
    batch->project = project;
    // The shapes leave in one piece, and the pools with them; the document
    // itself goes once they are gone.
    batch->list.head = std::exchange(project->shapes.head, nullptr);
    batch->list.tail = std::exchange(project->shapes.tail, nullptr);
    batch->list.count = std::exchange(project->shapes.count, 0);
    batch->dyingVertices = std::exchange(project->vertexPool, std::make_shared<GeometryPool>());
    batch->dyingPrimitives = std::exchange(project->primPool, std::make_shared<GeometryPool>());
    Shape::NoteLayoutChange();
    disposal.HandOver(std::move(batch));
}

void Settle()
{
    if (Disposal::OnWindowThread())
        Disposal::Get().Settle();
}

void Finish()
{
    if (Disposal::OnWindowThread())
        Disposal::Get().Finish();
}

bool Idle()
{
    return Disposal::Get().Idle();
}

void WhenFreed(std::function<void()> then)
{
    if (then)
        Disposal::Get().WhenFreed(std::move(then));
}

bool Settled()
{
    return Disposal::Get().Settled();
}

qsizetype HandOverFrom()
{
    return Disposal::Get().handOverFrom;
}

void SetHandOverFrom(qsizetype count)
{
    Disposal::Get().handOverFrom = std::max<qsizetype>(count, 1);
}
} // namespace ShapeDisposal
