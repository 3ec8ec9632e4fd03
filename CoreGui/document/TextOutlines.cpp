/*
 * Builds the outlines of many texts ahead of their first use by calling GetPath on them from
 * several threads. The calling thread first gathers the texts that need nothing from other shapes,
 * then the workers draw them one at a time from a shared counter. The vertex limit is atomic
 * because outlines being built on those workers read it.
 */
#include "CoreGui/document/TextOutlines.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/AppPrefs.h"

#include <atomic>
#include <vector>

namespace
{
// From this many texts the threads' start pays.
constexpr size_t SpreadFrom = 8;

std::atomic<qsizetype> g_maxOutlineVertices{4000000};

bool LaidOutAlone(Shape* shape)
{
    if (shape->GetType() != ShapeType_Text)
        return false;
    auto* text = static_cast<TextShape*>(shape);
    // A path to follow is another shape's geometry; variable text and stroke
    // fonts read tables of the program.
    return !text->pathShape && text->Eval == 0 && !text->font.IsShx() &&
           (text->TestDirty(Shape::OutlineStale) || !text->outline);
}
} // namespace

qsizetype MaxTextOutlineVertices()
{
    return g_maxOutlineVertices.load(std::memory_order_relaxed);
}

void SetMaxTextOutlineVertices(qsizetype limit)
{
    g_maxOutlineVertices.store(limit, std::memory_order_relaxed);
}

void LayOutTextOutlines(Shape* root, const std::atomic<bool>* stop)
{
    if (!root)
        return;
    std::vector<TextShape*> texts;
    if (LaidOutAlone(root))
        texts.push_back(static_cast<TextShape*>(root));
    if (root->GetType() == ShapeType_Group)
        static_cast<GroupShape*>(root)->VisitDescendants(
            [&texts](Shape* inside)
            {
                if (LaidOutAlone(inside))
                    texts.push_back(static_cast<TextShape*>(inside));
            });
    const size_t parts = ThreadFanOut::PartsFor(texts.size(), SpreadFrom);
    // A single part would gain nothing, so the texts stay stale and GetPath builds each when it is
    // first asked.
    if (parts < 2)
        return;
    AppPrefs* prefs = GetAppPrefs();
    // Texts differ in length: each thread takes the next one left.
    std::atomic<size_t> next{0};
    ThreadFanOut::RunStrided(parts,
                             [&texts, &next, prefs, stop](size_t, size_t)
                             {
                                 const ScopedThreadPrefs own(prefs);
                                 // The increment gives each index to one thread only; with 10
                                 // texts and 3 threads the draws 10, 11 and 12 just end the loops.
                                 for (size_t i = next++; i < texts.size(); i = next++)
                                 {
                                     if (stop && stop->load(std::memory_order_relaxed))
                                         return;
                                     // The result is dropped: the call is made for the outline it
                                     // caches in the text.
                                     texts[i]->GetPath();
                                 }
                             });
}
