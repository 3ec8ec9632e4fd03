/*
 * Splits the data of path elements on worker threads before the document walk reaches them. The
 * constructor lists the paths in document order, Start launches the workers, and the walk fetches
 * results with Take and returns them through GiveBack. Each element's state decides who handles
 * it: 0 is untouched, 1 is being split, 2 is ready and 3 belongs to the reader. When Take returns
 * null, the caller has to split the element itself.
 */
#include "formats/svg/PathDataAhead.h"

#include "CoreGui/foundation/ThreadFanOut.h"
#include "formats/svg/SVGTranslator.h"
#include "formats/svg/SvgDocument.h"

#include <algorithm>
#include <iterator>

namespace
{
// The walk's ElementTransform, without its debug lines: the walk writes them.
XForm Under(const SvgNode* element, const XForm& parentXf)
{
    const QString text = element->Attr(u"transform");
    return text.isEmpty() ? parentXf : SVGTranslator::ParseTransform(text, true) * parentXf;
}
} // namespace

PathDataAhead::PathDataAhead(const SvgNode* root, const XForm& documentXf)
{
    // Document order, as the walk meets them. Each node comes with the
    // transform its children are read under, where groups alone lead to it.
    struct Pending
    {
        const SvgNode* node;
        XForm childXf;
        bool known;
    };
    std::vector<Pending> pending;
    if (root)
        pending.push_back({root, documentXf, true});
    while (!pending.empty())
    {
        const Pending item = pending.back();
        pending.pop_back();
        const SvgNode* node = item.node;
        if (!node->isElement)
            continue;
        if (node->name == u"path")
        {
            elements.push_back(node);
            drawable.push_back(item.known ? 1 : 0);
            // The path's own transform is read by the worker that draws it.
            drawXf.push_back(item.known ? item.childXf : XForm());
        }
        // Below any element other than the root, g or switch the transform counts as unknown, and
        // this is passed down. Paths there are still split, but not drawn ahead.
        bool known = false;
        XForm childXf;
        if (node == root)
        {
            known = item.known;
            childXf = item.childXf;
        }
        else if (item.known && (node->name == u"g" || node->name == u"switch"))
        {
            known = true;
            childXf = Under(node, item.childXf);
        }
        // The stack hands back the last entry first, so children a, b, c are pushed as c, b, a.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
        {
            if ((*it)->isElement)
                pending.push_back({*it, childXf, known});
        }
    }
}

void PathDataAhead::Start(int threads)
{
    if (threads < 1 || elements.size() < 2 || !workers.empty())
        return;
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i]->aheadIndex = qint32(i);
    // Both arrays get their full size before a thread starts, because workers index them without a
    // lock. The states begin at 0.
    parsed.resize(elements.size());
    state = std::make_unique<std::atomic<int>[]>(elements.size());
    // Elements no thread reached the walk splits itself (Take answers
    // false while no thread runs).
    for (int t = 0; t < threads; ++t)
        if (!ThreadFanOut::TryStart(workers, [this] { Work(); }))
            break;
}

PathDataAhead::~PathDataAhead()
{
    {
        // Setting the flag under the mutex keeps a worker that has just tested its wait condition
        // from missing the wake-up and sleeping through the join.
        const std::lock_guard<std::mutex> lock(mutex);
        stopping.store(true, std::memory_order_relaxed);
    }
    moved.notify_all();
    for (std::thread& worker : workers)
        worker.join();
}

void PathDataAhead::Work()
{
    std::vector<std::unique_ptr<Parsed>> freeing;
    while (!stopping.load(std::memory_order_relaxed))
    {
        if (freeWaiting.load(std::memory_order_relaxed))
        {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                freeing.swap(toFree);
                freeWaiting.store(false, std::memory_order_relaxed);
            }
            // The results are destroyed outside the lock, so the reader isn't held up in GiveBack.
            freeing.clear();
        }
        const size_t i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= elements.size())
            return;
        if (i >= reached.load(std::memory_order_acquire) + Window)
        {
            std::unique_lock<std::mutex> lock(mutex);
            moved.wait(lock,
                       [&] {
                           return stopping.load(std::memory_order_relaxed) ||
                                  i < reached.load(std::memory_order_acquire) + Window;
                       });
        }
        int waiting = 0;
        if (!state[i].compare_exchange_strong(waiting, 1, std::memory_order_acq_rel))
            continue;
        auto result = std::make_unique<Parsed>();
        Split(elements[i], *result);
        if (drawable[i])
            Draw(*result, Under(elements[i], drawXf[i]));
        // The result is stored before the state turns to 2, so a reader that sees 2 also sees the
        // finished data.
        parsed[i] = std::move(result);
        int splitting = 1;
        // The reader passed by meanwhile and split it itself.
        if (!state[i].compare_exchange_strong(splitting, 2, std::memory_order_acq_rel))
            parsed[i].reset();
    }
}

std::unique_ptr<PathDataAhead::Parsed> PathDataAhead::Take(const SvgNode* element)
{
    if (workers.empty())
        return nullptr;
    // The walk meets the elements in document order, mostly.
    size_t i = hint;
    if (i >= elements.size() || elements[i] != element)
    {
        if (element->aheadIndex < 0 || size_t(element->aheadIndex) >= elements.size() ||
            elements[size_t(element->aheadIndex)] != element)
            return nullptr;
        i = size_t(element->aheadIndex);
    }
    hint = i + 1;
    const size_t before = reached.load(std::memory_order_relaxed);
    if (i + 1 > before)
    {
        reached.store(i + 1, std::memory_order_release);
        // Workers wait only at the edge of the window: tell them every
        // quarter window, not at each element, so that each wakes for a
        // stretch of work.
        constexpr size_t kTellEvery = Window / 4;
        // Compares quarter numbers, so a jump over a boundary counts too. Were Window 64, going
        // from 15 to 16 would wake the workers, and from 16 to 17 would not.
        if ((i + 1) / kTellEvery != before / kTellEvery)
        {
            const std::lock_guard<std::mutex> lock(mutex);
            moved.notify_all();
        }
    }
    int seen = 0;
    if (state[i].compare_exchange_strong(seen, 3, std::memory_order_acq_rel))
        return nullptr;
    // A failed exchange writes the present state into seen. If the worker finishes between the two
    // attempts, seen becomes 2 and the result is used after all; a second Take of the same element
    // finds 3 and gets null.
    if (seen == 1 && state[i].compare_exchange_strong(seen, 3, std::memory_order_acq_rel))
        return nullptr;
    if (seen != 2)
        return nullptr;
    state[i].store(3, std::memory_order_relaxed);
    return std::move(parsed[i]);
}

void PathDataAhead::GiveBack(std::unique_ptr<Parsed> done)
{
    if (!done)
        return;
    // Collected without a lock until a batch is full, so the mutex is taken once per FreeBatch
    // results.
    spent.push_back(std::move(done));
    if (spent.size() < FreeBatch)
        return;
    const std::lock_guard<std::mutex> lock(mutex);
    if (toFree.empty())
        toFree.swap(spent);
    else
        std::move(spent.begin(), spent.end(), std::back_inserter(toFree));
    spent.clear();
    freeWaiting.store(true, std::memory_order_relaxed);
}
