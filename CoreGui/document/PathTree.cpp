#include "CoreGui/document/PathTree.h"

#include "CoreGui/document/EnclosingBoxIndex.h"
#include "CoreGui/document/OutlineIndex.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ReadAhead.h"
#include "CoreGui/document/ShapeGrid.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// From this many entries a build spreads its per-node work, when allowed.
constexpr size_t kSpreadBuild = 8192;
// A work key that no node has: a size's bits never set the top bit.
constexpr quint64 kNoKey = ~quint64(0);
// From this many entries the search for parents is spread, when allowed:
// each node's search reads the outlines alone, whose caches the
// measurement filled.
constexpr qint32 kSpreadQueries = 512;
// With a progress display, the spread work goes in blocks of about this
// many entries, so that the calling thread answers between them: a block
// of large flattened curves takes the caller a few milliseconds to
// measure.
constexpr size_t kAnsweringBlock = 256;
// Nodes searched per block of the spread search with a display: a node
// of a drawing of large crossing outlines meets thousands of candidates.
constexpr size_t kAnsweringQueries = 64;
// A line-only container with this many segments gets an index once it was
// tested about 2048 / segments times (a big one at once).
constexpr qsizetype kIndexFrom = 24;
constexpr qsizetype kIndexedWork = 2048;
// Containers whose box holds this share of the design's box or more are
// big ones, when there are this many.
constexpr double kBigShare = 256.0;
constexpr size_t kBigFrom = 64;
// The vertices of a node whose cells pick its big candidates: a node of
// large crossing outlines has most of 16 in the cells of many containers
// it lies outside of, and of 64 seldom all.
constexpr qsizetype kBigProbes = 64;

// How often the calling thread polls the display while blocks run, and
// how often the display answers the user: a poll that comes late on a busy
// machine still answers within 100 ms.
constexpr int kPollMs = 10;
constexpr int kAnswerMs = 25;

// The calling thread's side of a build with a progress display: the
// display answers the user about every kAnswerMs (the work polls more
// often than that) and shows the share done every 250 ms; once the user
// cancelled, the work stops.
class BuildAnswer
{
public:
    BuildAnswer(ProgressSink* progress, int minimum, int maximum)
        : m_progress(progress), m_minimum(minimum), m_maximum(maximum)
    {
        m_answered = m_shown = std::chrono::steady_clock::now();
    }

    // Calling thread only.
    void Poll()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - m_answered >= std::chrono::milliseconds(kAnswerMs))
        {
            m_answered = now;
            if (m_showing && now - m_shown >= std::chrono::milliseconds(250))
                ShowDone();
            m_progress->KeepAnswering();
        }
        if (m_progress->WasCancelled())
            stop.store(true, std::memory_order_relaxed);
    }
    // From now on the share of `total` nodes searched is shown, starting
    // at the range's start.
    void StartShowing(qint64 total)
    {
        m_total = std::max<qint64>(total, 1);
        m_showing = true;
        ShowDone();
    }
    bool Stopped() const { return stop.load(std::memory_order_relaxed); }

    std::atomic<bool> stop{false};
    std::atomic<qint64> done{0}; // nodes searched

private:
    void ShowDone()
    {
        m_shown = std::chrono::steady_clock::now();
        const double fraction = double(done.load(std::memory_order_relaxed)) / double(m_total);
        m_progress->SetValue(m_minimum + int(std::min(fraction, 1.0) * double(m_maximum - m_minimum)));
    }

    ProgressSink* m_progress;
    int m_minimum;
    int m_maximum;
    qint64 m_total = 1;
    bool m_showing = false;
    std::chrono::steady_clock::time_point m_answered;
    std::chrono::steady_clock::time_point m_shown;
};

// RunBlocks over 0 .. count in `parts` blocks; with a display to answer,
// in `blocks` shorter ones that the pool's threads and this one take in
// turn, this one answering between them.
void RunSpread(BuildAnswer* answer, size_t parts, size_t blocks, size_t count,
               const std::function<void(size_t, size_t, size_t)>& work)
{
    if (!answer)
    {
        ThreadFanOut::RunBlocks(parts, count, work);
        return;
    }
    ThreadFanOut::RunPartsAnswering(
        blocks, parts, [&](size_t b) { work(b, count * b / blocks, count * (b + 1) / blocks); },
        [answer] { answer->Poll(); }, kPollMs);
}

// The blocks RunSpread makes of `count` entries in `parts`.
size_t SpreadBlocks(const BuildAnswer* answer, size_t parts, size_t count, size_t grain)
{
    if (!answer)
        return parts;
    return std::max<size_t>({parts, 1, (count + grain - 1) / grain});
}

// A drawing of large crossing outlines makes most of its big outlines
// candidates of nearly every node: looked at one by one, they would make
// the search quadratic. The big line-only containers (boxes that hold a
// good part of the design) are kept apart: each has its outline index, and
// for every cell of a coarse grid over them a bit set says which of them
// may hold some point of the cell (a point there is not outside for sure).
// A container holds a node only when it holds every probe vertex, or
// (when the quick accept applies) every corner of the node's box: so a
// node's search meets only the containers in the bit sets of all its probe
// cells, or of all its corner cells, which a word of 64 at a time gives.
class BigContainers
{
public:
    static constexpr int kGrid = OutlineIndexCells;
    static constexpr qint32 kAllOut = -1; // a point no big container may hold
    static constexpr qint32 kAllIn = -2;  // a point any may

    // Words read at once by a search: a cache line.
    static constexpr size_t kBlock = 8;

    std::vector<qint32> ranks; // ascending
    size_t words = 0;          // per cell
    size_t stride = 0;         // words per cell, whole blocks
    // Cell c, word w at c * stride + w; Fill writes every word.
    std::unique_ptr<quint64[]> bits;

    bool IsEmpty() const { return ranks.empty(); }

    // The cells, over the union of the containers' segment boxes; or over
    // `frame`, when every index has its own cells over it: a cell's bit
    // then says what the container's own cells say of its points.
    void Place(const std::vector<const OutlineIndex*>& indexes, const OutlineCellFrame& frame)
    {
        m_shared = std::all_of(indexes.begin(), indexes.end(),
                               [&frame](const OutlineIndex* index) { return index->HasCellsOver(frame); });
        double x0 = frame.x0, y0 = frame.y0, x1 = frame.x1, y1 = frame.y1;
        if (m_shared)
            m_frame = frame;
        else
        {
            x0 = y0 = std::numeric_limits<double>::infinity();
            x1 = y1 = -x0;
            for (const OutlineIndex* index : indexes)
            {
                x0 = std::min(x0, double(index->Left()));
                y0 = std::min(y0, double(index->Bottom()));
                x1 = std::max(x1, double(index->RightEdge()));
                y1 = std::max(y1, double(index->TopEdge()));
            }
        }
        m_x0 = x0;
        m_y0 = y0;
        m_x1 = x1;
        m_y1 = y1;
        m_width = std::max(x1 - x0, 1e-30) / kGrid;
        m_height = std::max(y1 - y0, 1e-30) / kGrid;
        words = (ranks.size() + 63) / 64;
        stride = (words + kBlock - 1) / kBlock * kBlock;
        // Zeroed by the fills, on their threads.
        bits.reset(new quint64[size_t(kGrid) * kGrid * stride]);
        // A cell is taken grown by a little, past the rounding of CellOf.
        const double mx = m_width / 64.0, my = m_height / 64.0;
        for (int k = 0; k < kGrid; ++k)
        {
            m_left[k] = m_x0 + k * m_width - mx;
            m_right[k] = m_x0 + (k + 1) * m_width + mx;
            m_bottom[k] = m_y0 + k * m_height - my;
            m_top[k] = m_y0 + (k + 1) * m_height + my;
        }
    }

    // Fills words first .. last - 1 of every cell (of `stride`): the bits
    // of the containers they stand for.
    void Fill(const std::vector<const OutlineIndex*>& indexes, size_t first, size_t last)
    {
        for (size_t c = 0; c < size_t(kGrid) * kGrid; ++c)
            std::fill(&bits[c * stride + first], &bits[c * stride + last], quint64(0));
        quint64 maybe[kGrid];
        for (size_t h = first * 64; h < std::min(last * 64, indexes.size()); ++h)
        {
            if (m_shared)
            {
                const OutlineCellRow* outside = indexes[h]->OutsideRows();
                for (int r = 0; r < kGrid; ++r)
                    maybe[r] = quint64(OutlineCellRow(~outside[r]));
            }
            else
                indexes[h]->MaybeCells(m_left, m_right, kGrid, m_bottom, m_top, kGrid, maybe);
            const size_t word = h / 64;
            const quint64 bit = quint64(1) << (h % 64);
            for (int r = 0; r < kGrid; ++r)
                for (quint64 row = maybe[r]; row; row &= row - 1)
                    bits[size_t(r * kGrid + std::countr_zero(row)) * stride + word] |= bit;
        }
    }

    // The cell of a point, or kAllOut beyond every container's box, or
    // kAllIn for a point that is no number.
    qint32 CellOf(const Point2& p) const
    {
        if (std::isnan(p.x) || std::isnan(p.y))
            return kAllIn;
        if (!(double(p.x) >= m_x0 && double(p.x) <= m_x1 && double(p.y) >= m_y0 && double(p.y) <= m_y1))
            return kAllOut;
        if (m_shared)
            return m_frame.CellOf(double(p.x), double(p.y));
        auto index = [](double v)
        {
            const double f = std::floor(v);
            return f < 0.0 ? 0 : (f >= kGrid - 1 ? kGrid - 1 : int(f));
        };
        return index((double(p.y) - m_y0) / m_height) * kGrid + index((double(p.x) - m_x0) / m_width);
    }

    const quint64* Cell(qint32 cell) const { return &bits[size_t(cell) * stride]; }

    // How many containers the sets of cells first .. last - 1 hold, once
    // the sets are filled; `counts` sized first.
    void Count(size_t first, size_t last)
    {
        for (size_t c = first; c < last; ++c)
        {
            quint32 sum = 0;
            for (size_t w = 0; w < words; ++w)
                sum += quint32(std::popcount(bits[c * stride + w]));
            counts[c] = sum;
        }
    }
    std::vector<quint32> counts;

private:
    bool m_shared = false;
    OutlineCellFrame m_frame;
    double m_x0 = 0.0, m_y0 = 0.0, m_x1 = 0.0, m_y1 = 0.0;
    double m_width = 1.0, m_height = 1.0;
    // The cells' edges, grown.
    double m_left[kGrid] = {}, m_right[kGrid] = {}, m_bottom[kGrid] = {}, m_top[kGrid] = {};
};

// The big containers, in ascending rank, that may hold one node: those of
// the bit sets of all its probe cells, or of all its corner cells.
class BigCandidates
{
public:
    // `from`: the first rank that may hold the node. Without `filtered`,
    // every big container from there on.
    BigCandidates(const BigContainers& big, qint32 from, bool filtered, const std::vector<qint32>& probeCells,
                  const std::vector<qint32>& cornerCells, bool cornersCount)
        : m_big(big), m_filtered(filtered)
    {
        m_at = size_t(std::lower_bound(big.ranks.begin(), big.ranks.end(), from) - big.ranks.begin());
        m_block = m_at / 64 / BigContainers::kBlock * BigContainers::kBlock;
        if (!filtered)
            return;
        m_probesLive = TakeCells(probeCells, m_probes);
        m_cornersLive = cornersCount && TakeCells(cornerCells, m_corners);
        // With both sides empty no container may hold the node.
        if (!m_probesLive && !m_cornersLive)
        {
            m_block = big.words;
            return;
        }
        Load();
    }

    // The next rank, or -1.
    qint32 Next()
    {
        if (!m_filtered)
            return m_at < m_big.ranks.size() ? m_big.ranks[m_at++] : -1;
        while (m_bits[m_in] == 0)
        {
            if (++m_in < BigContainers::kBlock)
                continue;
            m_block += BigContainers::kBlock;
            if (m_block >= m_big.words)
                return -1;
            Load();
        }
        const size_t h = (m_block + m_in) * 64 + size_t(std::countr_zero(m_bits[m_in]));
        m_bits[m_in] &= m_bits[m_in] - 1;
        return m_big.ranks[h];
    }

private:
    // The sets of the cells, each once, the fewest containers first: most
    // words are empty after the first few. False when a cell no container
    // may hold empties the side; a cell any may hold takes nothing from it.
    bool TakeCells(const std::vector<qint32>& cells, std::vector<const quint64*>& sets) const
    {
        std::vector<qint32> taken;
        taken.reserve(cells.size());
        for (const qint32 cell : cells)
        {
            if (cell == BigContainers::kAllOut)
                return false;
            if (cell != BigContainers::kAllIn)
                taken.push_back(cell);
        }
        if (m_big.counts.empty())
        {
            std::sort(taken.begin(), taken.end());
            taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
            for (const qint32 cell : taken)
                sets.push_back(m_big.Cell(cell));
            return true;
        }
        // A cell's copies fall side by side.
        std::sort(taken.begin(), taken.end(),
                  [this](qint32 a, qint32 b)
                  {
                      const quint32 ca = m_big.counts[size_t(a)], cb = m_big.counts[size_t(b)];
                      return ca != cb ? ca < cb : a < b;
                  });
        taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
        if (!taken.empty() && m_big.counts[size_t(taken.front())] == 0)
            return false;
        for (const qint32 cell : taken)
            sets.push_back(m_big.Cell(cell));
        return true;
    }

    // The block's words of the intersection of `sets` into `out`, stopping
    // once they are all empty.
    void Intersect(const std::vector<const quint64*>& sets, quint64* out) const
    {
        constexpr size_t B = BigContainers::kBlock;
        if (sets.empty())
        {
            std::fill(out, out + B, ~quint64(0));
            return;
        }
        std::copy(sets.front() + m_block, sets.front() + m_block + B, out);
        for (size_t s = 1; s < sets.size(); ++s)
        {
            quint64 any = 0;
            for (size_t k = 0; k < B; ++k)
                any |= out[k];
            if (!any)
                return;
            const quint64* set = sets[s] + m_block;
            for (size_t k = 0; k < B; ++k)
                out[k] &= set[k];
        }
    }

    void Load()
    {
        constexpr size_t B = BigContainers::kBlock;
        m_in = 0;
        std::fill(m_bits, m_bits + B, quint64(0));
        if (m_block >= m_big.words)
            return;
        quint64 side[B];
        if (m_probesLive)
        {
            Intersect(m_probes, side);
            for (size_t k = 0; k < B; ++k)
                m_bits[k] |= side[k];
        }
        if (m_cornersLive)
        {
            Intersect(m_corners, side);
            for (size_t k = 0; k < B; ++k)
                m_bits[k] |= side[k];
        }
        // Neither ranks before `from` nor past the last container.
        const size_t end = m_big.ranks.size();
        for (size_t k = 0; k < B; ++k)
        {
            const size_t w = m_block + k;
            if (w < m_at / 64 || w * 64 >= end)
                m_bits[k] = 0;
            else
            {
                if (w == m_at / 64)
                    m_bits[k] &= ~quint64(0) << (m_at % 64);
                if (w == (end - 1) / 64 && end % 64 != 0)
                    m_bits[k] &= (quint64(1) << (end % 64)) - 1;
            }
        }
    }

    const BigContainers& m_big;
    bool m_filtered;
    size_t m_at = 0;
    size_t m_block = 0; // the first word of the block loaded
    size_t m_in = 0;    // the word of the block being taken
    quint64 m_bits[BigContainers::kBlock] = {};
    bool m_probesLive = false;
    bool m_cornersLive = false;
    std::vector<const quint64*> m_probes;
    std::vector<const quint64*> m_corners;
};

// Paths the cut planner marks as fill output.
constexpr quint8 FillPathFlags = PathShape::ScanPath | PathShape::OffsetFillPath;

bool IsTreeEntry(const Shape* shape)
{
    return shape && (shape->GetType() == ShapeType_Path || shape->GetType() == ShapeType_Bitmap);
}

qint32 LayerIndexOf(const CutSetting* setting)
{
    return setting && setting->layer ? setting->layer->index : -1;
}

qint32 SubLayerIndexOf(const CutSetting* setting)
{
    return setting ? setting->subLayerIndex : 0;
}

// The absolute value's bits, which order non-negative floats as their values.
quint32 SizeBits(float area)
{
    return std::bit_cast<quint32>(std::fabs(area));
}

// Fills the node's closed, polygon and area fields; its work key: ascending
// absolute area, list order among equals.
quint64 Measure(PathTreeNode* node)
{
    PathShape* path = node->path;
    node->isClosed = path->IsClosed();
    node->isPolygon = node->shape->GetType() != ShapeType_Bitmap && path->IsAllLines();
    node->area = path->ComputeArea();
    return (quint64(SizeBits(node->area)) << 32) | quint64(node->index);
}
// Node ranks 0 .. n-1 ordered by tiles of the bed that hold a few dozen
// corners each (ranks ascending within a tile); corners that are not
// finite come last.
std::vector<qint32> BedOrder(const EnclosingBoxIndex& index, qint32 n)
{
    std::vector<qint32> order(static_cast<size_t>(n));
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -x0, y1 = -x0;
    for (qint32 i = 0; i < n; ++i)
    {
        const Rect2& b = index.Box(i);
        if (!std::isfinite(b.x) || !std::isfinite(b.y))
            continue;
        x0 = std::min(x0, double(b.x));
        y0 = std::min(y0, double(b.y));
        x1 = std::max(x1, double(b.x));
        y1 = std::max(y1, double(b.y));
    }
    constexpr double kCornersPerTile = 32.0;
    const double width = x1 - x0, height = y1 - y0;
    const double tiles = std::max(1.0, double(n) / kCornersPerTile);
    const double side =
        width > 0.0 && height > 0.0 ? std::sqrt(width * height / tiles) : std::max(width, height) / tiles;
    if (!(x0 <= x1) || !(side > 0.0) || !std::isfinite(side))
    {
        for (qint32 i = 0; i < n; ++i)
            order[size_t(i)] = i;
        return order;
    }
    const qint64 columns = std::min<qint64>(qint64(width / side) + 1, qint64(tiles) + 1);
    const qint64 rows = std::min<qint64>(qint64(height / side) + 1, qint64(tiles) + 1);
    const qint64 last = columns * rows; // the tile of corners that are not finite
    std::vector<qint32> tileOf(static_cast<size_t>(n));
    std::vector<qint32> start(static_cast<size_t>(last) + 2, 0);
    for (qint32 i = 0; i < n; ++i)
    {
        const Rect2& b = index.Box(i);
        qint64 t = last;
        if (std::isfinite(b.x) && std::isfinite(b.y))
        {
            const qint64 cx = std::clamp<qint64>(qint64((double(b.x) - x0) / side), 0, columns - 1);
            const qint64 cy = std::clamp<qint64>(qint64((double(b.y) - y0) / side), 0, rows - 1);
            // Rows of tiles run back and forth, so that the next tile is a neighbour.
            t = cy * columns + ((cy & 1) ? columns - 1 - cx : cx);
        }
        tileOf[size_t(i)] = qint32(t);
        ++start[size_t(t) + 1];
    }
    for (size_t t = 1; t < start.size(); ++t)
        start[t] += start[t - 1];
    for (qint32 i = 0; i < n; ++i)
        order[size_t(start[size_t(tileOf[size_t(i)])]++)] = i;
    return order;
}

// The nodes of `list` appended to `nodes`, and their work keys, on several
// threads. The paths' caches are filled by one thread each: the one whose
// node the path's auxIndex names after the first pass. The nodes of a path
// listed twice are measured once more afterwards, and its auxIndex then
// names its last node, as one walk leaves it.
std::vector<quint64> MeasureSpread(const QList<Shape*>& list, PathTreeNode* block,
                                   QList<PathTreeNode*>& nodes, size_t parts, bool& listedOnce,
                                   BuildAnswer* answer)
{
    const size_t count = size_t(list.size());
    const qsizetype base = nodes.size();
    nodes.resize(base + list.size());
    PathTreeNode** listed = nodes.data() + base;
    // Outlines made on first use (bitmaps) are made on this thread.
    const size_t blocks = SpreadBlocks(answer, parts, count, kAnsweringBlock);
    std::vector<std::vector<qint32>> later(blocks);
    RunSpread(answer, parts, blocks, count,
              [&](size_t part, size_t begin, size_t end)
              {
                  for (size_t i = begin; i < end; ++i)
                  {
                      ReadShapeAhead(list, qsizetype(i));
                      PathTreeNode* node = &block[i];
                      node->index = qint32(i);
                      listed[i] = node;
                      Shape* entry = list.at(qsizetype(i));
                      if (!IsTreeEntry(entry))
                          continue;
                      if (entry->GetType() != ShapeType_Path)
                      {
                          later[part].push_back(qint32(i));
                          continue;
                      }
                      PathShape* path = entry->GetPath(); // the path itself
                      node->shape = entry;
                      node->path = path;
                      std::atomic_ref<qint32> named(path->auxIndex);
                      named.store(qint32(i), std::memory_order_relaxed);
                  }
              });
    for (const std::vector<qint32>& indices : later)
        for (const qint32 i : indices)
        {
            Shape* entry = list.at(i);
            PathShape* path = entry->GetPath();
            if (!path)
                continue;
            block[i].shape = entry;
            block[i].path = path;
            path->auxIndex = i;
        }

    std::vector<quint64> keys(count, kNoKey);
    std::atomic<bool> twice{false};
    // Areas and boxes of curves read the tolerance of this thread's
    // preferences.
    AppPrefs* prefs = GetAppPrefs();
    RunSpread(answer, parts, blocks, count,
              [&](size_t, size_t begin, size_t end)
              {
                  const ScopedThreadPrefs scope(prefs);
                  bool found = false;
                  for (size_t i = begin; i < end; ++i)
                  {
                      ReadAhead(list, qsizetype(i));
                      PathTreeNode* node = &block[i];
                      if (!node->path)
                          continue;
                      const std::atomic_ref<qint32> named(node->path->auxIndex);
                      if (named.load(std::memory_order_relaxed) != qint32(i))
                      {
                          found = true;
                          continue;
                      }
                      keys[i] = Measure(node);
                      // What the containment tests read of
                      // the node's outline, made here while it
                      // is at hand: later they run side by
                      // side, and ask the same outline.
                      node->path->GetBounds();
                      node->path->IsClosedByPosition();
                  }
                  if (found)
                      twice.store(true, std::memory_order_relaxed);
              });
    listedOnce = !twice.load(std::memory_order_relaxed);
    if (!listedOnce)
    {
        for (size_t i = 0; i < count; ++i)
            if (block[i].path)
                block[i].path->auxIndex = qint32(i);
        for (size_t i = 0; i < count; ++i)
            if (block[i].path && keys[i] == kNoKey)
            {
                keys[i] = Measure(&block[i]);
                block[i].path->GetBounds();
                block[i].path->IsClosedByPosition();
            }
    }
    keys.erase(std::remove(keys.begin(), keys.end(), kNoKey), keys.end());
    return keys;
}
} // namespace

void PathTreeNodeBlockFree::operator()(PathTreeNode* nodes) const
{
    std::destroy_n(nodes, count);
    ::operator delete(static_cast<void*>(nodes));
}

PathTree::NodeBlock PathTree::MakeBlock(size_t count, size_t parts)
{
    auto* nodes =
        static_cast<PathTreeNode*>(::operator new(std::max<size_t>(count, 1) * sizeof(PathTreeNode)));
    auto make = [nodes](size_t, size_t begin, size_t end)
    { std::uninitialized_value_construct(nodes + begin, nodes + end); };
    if (parts > 1 && count >= kSpreadBuild)
        ThreadFanOut::RunBlocks(parts, count, make);
    else
        make(0, 0, count);
    return NodeBlock(nodes, PathTreeNodeBlockFree{count});
}

PathTree::PathTree() = default;

PathTree::PathTree(const PathTree& other)
    : logTiming(other.logTiming), markInnerFlags(other.markInnerFlags), openContainers(other.openContainers),
      vertexOnlyTest(other.vertexOnlyTest), spreadParts(other.spreadParts)
{
    QHash<const PathTreeNode*, PathTreeNode*> copyOf;
    nodes.reserve(other.nodes.size());
    m_blocks.push_back(MakeBlock(size_t(other.nodes.size()), 1));
    PathTreeNode* block = m_blocks.back().get();
    for (const PathTreeNode* node : other.nodes)
    {
        if (node->detached)
            continue;
        PathTreeNode* copy = block++;
        *copy = *node;
        copyOf.insert(node, copy);
        nodes.append(copy);
    }
    for (PathTreeNode* copy : std::as_const(nodes))
    {
        copy->parent = copyOf.value(copy->parent, nullptr);
        QList<PathTreeNode*> children;
        children.reserve(copy->children.size());
        for (PathTreeNode* child : std::as_const(copy->children))
            if (PathTreeNode* c = copyOf.value(child, nullptr))
                children.append(c);
        copy->children = children;
        copy->detachedChildren = 0; // the copy leaves detached nodes out
    }
    m_lookupStale = true;
}

PathTree::~PathTree()
{
    Clear();
}

void PathTree::Clear()
{
    nodes.clear();
    m_blocks.clear();
    m_builtSize = 0;
    m_nodeOfShape.clear();
    m_lookupStale = false;
    m_detachedKeyed = false;
}

void PathTree::ClearForRebuild()
{
    // The last block is the last build's when it has one.
    if (m_builtSize > 0 && !m_blocks.empty())
    {
        m_spare = std::move(m_blocks.back());
        m_spareSize = m_builtSize;
    }
    Clear();
}

void PathTree::Build(const QList<Shape*>& list, bool sameLayerOnly, bool skipFillContainers,
                     bool allowSameSetting, ProgressSink* progress, int progressMin, int progressMax)
{
    QElapsedTimer timer;
    timer.start();

    // Nodes, and the work order: ascending absolute area, list order among
    // equals, as one integer sort of the area's bits above the position.
    nodes.reserve(list.size());
    const size_t count = size_t(list.size());
    const size_t parts = spreadParts > 0 ? spreadParts : ThreadFanOut::PartsFor(count, kSpreadBuild);
    const bool spread = parts > 1 && count >= 2;
    if (m_spare && m_spareSize >= count)
    {
        for (size_t i = 0; i < count; ++i)
            m_spare[i] = PathTreeNode();
        m_blocks.push_back(std::move(m_spare));
        m_builtSize = m_spareSize;
    }
    else
    {
        m_blocks.push_back(MakeBlock(count, spread ? parts : 1));
        m_builtSize = count;
    }
    m_spare.reset();
    m_spareSize = 0;
    PathTreeNode* block = m_blocks.back().get();
    std::unique_ptr<BuildAnswer> answering;
    if (progress)
        answering = std::make_unique<BuildAnswer>(progress, progressMin, progressMax);
    BuildAnswer* answer = answering.get();
    std::vector<quint64> order;
    bool listedOnce = true;
    if (!spread)
    {
        order.reserve(count);
        for (qsizetype i = 0; i < list.size(); ++i)
        {
            if (answer && (i & 255) == 0)
                answer->Poll();
            ReadAhead(list, i);
            PathTreeNode* node = &block[i];
            node->index = qint32(i);
            nodes.append(node);
            Shape* entry = list.at(i);
            if (!IsTreeEntry(entry))
                continue;
            PathShape* path = entry->GetPath();
            if (!path)
                continue;
            node->shape = entry;
            node->path = path;
            path->auxIndex = qint32(i);
            order.push_back(Measure(node));
            // What the containment tests read of the outline, for a search
            // spread over threads.
            path->GetBounds();
            path->IsClosedByPosition();
        }
    }
    else
        order = MeasureSpread(list, block, nodes, parts, listedOnce, answer);
    // The steps on this thread alone answer the display between them and
    // every few thousand entries: a step over 160,000 large paths takes
    // tens of milliseconds on a loaded machine.
    if (answer)
        answer->Poll();
    std::sort(order.begin(), order.end());
    if (answer)
        answer->Poll();
    const qint32 n = qint32(order.size());
    std::vector<PathTreeNode*> work(static_cast<size_t>(n));
    std::vector<qint32> rankOf(size_t(list.size()), -1);
    for (qint32 r = 0; r < n; ++r)
    {
        if (answer && (r & 4095) == 0)
            answer->Poll();
        const qint32 index = qint32(order[size_t(r)] & 0xffffffffu);
        work[size_t(r)] = &block[index];
        rankOf[size_t(index)] = r;
    }
    // The tables below take its place.
    std::vector<quint64>().swap(order);

    // What the search reads of each node, by rank, gathered in list order so
    // that the search meets its candidates in a compact table.
    struct Entry
    {
        PathShape* path;
        const CutSetting* layer;
        float size; // absolute area
        qint32 layerIndex;
        qint32 subLayer;
        bool fill;
        bool polygon;
    };
    // Every rank is written below, on the threads that gather: the table's
    // memory is new to the process.
    const std::unique_ptr<Entry[]> entries = std::make_unique_for_overwrite<Entry[]>(size_t(n));
    // Every node's bounds by rank, and which are candidate containers; a
    // shape listed twice stands for its last node, whose bounds are its own.
    // A shape listed twice leaves the index of its last node in its path.
    m_lookupStale = true;
    if (!spread)
        for (qsizetype i = 0; i < list.size() && listedOnce; ++i)
            listedOnce = !block[i].path || block[i].path->auxIndex == qint32(i);
    if (!listedOnce)
        NodeOfShape();
    std::vector<Rect2> boxes(static_cast<size_t>(n));
    std::vector<char> entered(static_cast<size_t>(n), 0);
    // The count of shapes too large for a fixed grid, for the log.
    const bool logOverflow = logTiming && DebugLogEnabled.load(std::memory_order_relaxed);
    QList<Shape*> containers;
    auto gather = [&](qsizetype i, qsizetype end)
    {
        // The shape's own fields, then its outline's (the node's path is the
        // shape itself for paths).
        if (i + 12 < end)
            if (const Shape* ahead = block[i + 12].shape)
            {
                __builtin_prefetch(ahead);
                __builtin_prefetch(&ahead->bounds);
                __builtin_prefetch(&block[i + 12].path->outputFlags);
            }
        const PathTreeNode* node = &block[i];
        if (!node->shape)
            return;
        Shape* entry = node->shape;
        const qint32 r = rankOf[size_t(i)];
        const CutSetting* layer = entry->layer;
        boxes[size_t(r)] = entry->GetBounds();
        entries[size_t(r)] = {node->path,
                              layer,
                              std::fabs(node->area),
                              LayerIndexOf(layer),
                              SubLayerIndexOf(layer),
                              (node->path->outputFlags & FillPathFlags) != 0,
                              node->isPolygon};
        if (node->path->VertexCount() < 3 || !(openContainers || entry->IsClosed()))
            return;
        const qint32 c = listedOnce ? r : rankOf[size_t(m_nodeOfShape.value(entry)->index)];
        entered[size_t(c)] = 1;
        if (logOverflow)
            containers.append(entry);
    };
    // Each shape listed once has a rank of its own: the blocks write apart.
    if (spread && listedOnce && !logOverflow)
    {
        AppPrefs* prefs = GetAppPrefs();
        RunSpread(answer, parts, SpreadBlocks(answer, parts, count, kAnsweringBlock), count,
                  [&](size_t, size_t begin, size_t end)
                  {
                      const ScopedThreadPrefs scope(prefs);
                      for (size_t i = begin; i < end; ++i)
                          gather(qsizetype(i), qsizetype(end));
                  });
    }
    else
        for (qsizetype i = 0; i < list.size(); ++i)
        {
            if (answer && (i & 255) == 0)
                answer->Poll();
            gather(i, list.size());
        }
    if (logOverflow)
        qDebug("%d floaters", int(ShapeGrid::CountOverflow(containers)));
    std::vector<qint32>().swap(rankOf);
    if (answer)
        answer->Poll();

    // Spread when the caller allows: the searches read the outlines only.
    // The outlines' indexes and the searches compute more than they wait on
    // memory, and are taken in short blocks: every core helps.
    const size_t queryParts = spreadParts == 1  ? 1
                              : spreadParts > 1 ? spreadParts
                                                : (n >= kSpreadQueries ? ThreadFanOut::SharedThreads() : 1);

    // Indexes of the outlines of line-only containers that many tests
    // meet, made by the first search that finds one worth it; a search
    // that finds it being made tests the plain way meanwhile.
    enum : quint8
    {
        IndexNone,
        IndexMaking,
        IndexReady,
        IndexRefused
    };
    std::vector<std::unique_ptr<OutlineIndex>> outlineIndex(static_cast<size_t>(n));
    std::vector<std::atomic<quint8>> indexState(static_cast<size_t>(n));
    std::vector<std::atomic<quint16>> indexUses(static_cast<size_t>(n));
    auto indexOf = [&](qint32 rank) -> const OutlineIndex*
    {
        std::atomic<quint8>& state = indexState[size_t(rank)];
        quint8 now = state.load(std::memory_order_acquire);
        if (now == IndexReady)
            return outlineIndex[size_t(rank)].get();
        if (now != IndexNone)
            return nullptr;
        PathShape* path = entries[size_t(rank)].path;
        const qsizetype segments = path->PrimCount();
        if (segments < kIndexFrom)
            return nullptr;
        const qsizetype worth = std::max<qsizetype>(1, kIndexedWork / segments);
        if (indexUses[size_t(rank)].fetch_add(1, std::memory_order_relaxed) + 1 < worth)
            return nullptr;
        if (!state.compare_exchange_strong(now, IndexMaking, std::memory_order_acq_rel))
            return now == IndexReady ? outlineIndex[size_t(rank)].get() : nullptr;
        auto made = std::make_unique<OutlineIndex>();
        const bool built = made->Build(path);
        if (built)
            outlineIndex[size_t(rank)] = std::move(made);
        state.store(built ? IndexReady : IndexRefused, std::memory_order_release);
        return built ? outlineIndex[size_t(rank)].get() : nullptr;
    };

    // The big containers, and the others in the box index.
    BigContainers big;
    {
        double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        for (qint32 r = 0; r < n; ++r)
        {
            if (answer && (r & 4095) == 0)
                answer->Poll();
            const Rect2& b = boxes[size_t(r)];
            if (!entered[size_t(r)] || !std::isfinite(b.x) || !std::isfinite(b.y) ||
                !std::isfinite(b.Right()) || !std::isfinite(b.Top()))
                continue;
            x0 = std::min(x0, double(b.x));
            y0 = std::min(y0, double(b.y));
            x1 = std::max(x1, double(b.Right()));
            y1 = std::max(y1, double(b.Top()));
        }
        const double least = (x1 - x0) * (y1 - y0) / kBigShare;
        std::vector<qint32> wanted;
        for (qint32 r = 0; r < n && x0 <= x1; ++r)
        {
            if (answer && (r & 4095) == 0)
                answer->Poll();
            const Rect2& b = boxes[size_t(r)];
            if (entered[size_t(r)] && entries[size_t(r)].polygon &&
                entries[size_t(r)].path->PrimCount() >= kIndexFrom &&
                double(b.width) * double(b.height) >= least && std::isfinite(b.width) &&
                std::isfinite(b.height))
                wanted.push_back(r);
        }
        if (wanted.size() >= kBigFrom)
        {
            // One frame for the cells of all: a little past their boxes, so
            // that it holds their segments' boxes too.
            constexpr double kFar = std::numeric_limits<double>::infinity();
            OutlineCellFrame frame{kFar, kFar, -kFar, -kFar};
            for (const qint32 r : wanted)
            {
                const Rect2& b = boxes[size_t(r)];
                frame.x0 = std::min(frame.x0, double(b.x));
                frame.y0 = std::min(frame.y0, double(b.y));
                frame.x1 = std::max(frame.x1, double(b.Right()));
                frame.y1 = std::max(frame.y1, double(b.Top()));
            }
            const double grow = 1e-4 * std::max(frame.x1 - frame.x0, frame.y1 - frame.y0);
            frame.x0 -= grow;
            frame.y0 -= grow;
            frame.x1 += grow;
            frame.y1 += grow;
            // A large outline's index takes a tenth of a millisecond: the
            // caller's blocks stay short on a loaded machine.
            const size_t blocks = SpreadBlocks(answer, queryParts, wanted.size(), 16);
            AppPrefs* prefs = GetAppPrefs();
            RunSpread(answer, queryParts, blocks, wanted.size(),
                      [&](size_t, size_t begin, size_t end)
                      {
                          const ScopedThreadPrefs scope(prefs);
                          for (size_t k = begin; k < end; ++k)
                          {
                              // After a cancel nothing is searched: no index is wanted.
                              if (answer && answer->Stopped())
                                  return;
                              const qint32 r = wanted[k];
                              auto made = std::make_unique<OutlineIndex>();
                              const bool built = made->Build(entries[size_t(r)].path, &frame);
                              if (built)
                                  outlineIndex[size_t(r)] = std::move(made);
                              indexState[size_t(r)].store(built ? IndexReady : IndexRefused,
                                                          std::memory_order_relaxed);
                          }
                      });
            std::vector<const OutlineIndex*> indexes;
            for (const qint32 r : wanted)
                if (outlineIndex[size_t(r)])
                {
                    big.ranks.push_back(r);
                    indexes.push_back(outlineIndex[size_t(r)].get());
                    entered[size_t(r)] = 0;
                }
            if (!big.IsEmpty() && !(answer && answer->Stopped()))
            {
                big.Place(indexes, frame);
                RunSpread(answer, queryParts, SpreadBlocks(answer, queryParts, big.stride, 4), big.stride,
                          [&](size_t, size_t begin, size_t end) { big.Fill(indexes, begin, end); });
                const size_t cells = size_t(BigContainers::kGrid) * BigContainers::kGrid;
                big.counts.assign(cells, 0);
                RunSpread(answer, queryParts, SpreadBlocks(answer, queryParts, cells, 64), cells,
                          [&](size_t, size_t begin, size_t end) { big.Count(begin, end); });
            }
        }
    }
    EnclosingBoxIndex index;
    index.Build(std::move(boxes), entered);
    if (answer)
        answer->Poll();

    // The first later node that is strictly larger, per node: nodes before
    // it cannot contain the node. Sizes ascend along the ranks.
    std::vector<qint32> nextLargerOf(static_cast<size_t>(n));
    for (qint32 i = n - 1; i >= 0; --i)
    {
        const bool sameSize = i + 1 < n && std::bit_cast<quint32>(entries[size_t(i) + 1].size) ==
                                               std::bit_cast<quint32>(entries[size_t(i)].size);
        nextLargerOf[size_t(i)] = sameSize ? nextLargerOf[size_t(i) + 1] : i + 1;
    }

    // Each node's parent depends on the node alone, so the nodes are looked
    // at in bed order, where neighbours share their candidates in the cache,
    // and linked in rank order afterwards, as if found one after another.
    const std::vector<qint32> queryOrder = BedOrder(index, n);
    if (answer)
        answer->Poll();
    std::vector<qint32> parentRank(static_cast<size_t>(n), -1);
    auto link = [&]()
    {
        for (qint32 i = 0; i < n; ++i)
        {
            if (answer && (i & 4095) == 0)
                answer->Poll();
            if (parentRank[size_t(i)] < 0)
                continue;
            PathTreeNode* node = work[size_t(i)];
            PathTreeNode* parent = work[size_t(parentRank[size_t(i)])];
            parent->children.append(node);
            node->parent = parent;
        }
    };

    // Progress and the cancel are this thread's: the searches on others
    // stop when it saw the cancel.
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> stopped{false};
    std::atomic<bool>& stop = answer ? answer->stop : stopped;
    auto query = [&](qint32 q, qint32 end, bool onCaller)
    {
        const qint32 i = queryOrder[size_t(q)];
        // The tables are by rank, which bed order visits at random: what a
        // later query reads first is fetched now.
        if (q + 8 < end)
        {
            const qint32 ahead = queryOrder[size_t(q) + 8];
            __builtin_prefetch(&entries[size_t(ahead)]);
            __builtin_prefetch(&index.Box(ahead));
            __builtin_prefetch(&nextLargerOf[size_t(ahead)]);
        }

        // A container's bounds hold the node's bounds, so its corner too.
        // Candidates come smallest first: the first that contains the node
        // and may be its container is its parent.
        const Entry& e = entries[size_t(i)];
        const Rect2& nodeBounds = index.Box(i);
        qint32 best = -1;
        quint32 met = 0;
        auto tryContainer = [&](qint32 rank)
        {
            // A node of a drawing of large crossing outlines meets many
            // candidates: the display answers and the cancel is heard
            // within its search too.
            if ((++met & 255) == 0)
            {
                if (onCaller && answer)
                    answer->Poll();
                if (stop.load(std::memory_order_relaxed))
                    return true;
            }
            const Entry& c = entries[size_t(rank)];
            // Not the node itself, nor its own outline (which is as large).
            if (c.path == e.path)
                return false;
            // The containment tests begin with this.
            if (!index.Box(rank).Contains(nodeBounds))
                return false;
            if (e.size >= c.size)
                return false;
            const bool sameIndex = c.layerIndex == e.layerIndex;
            const bool sameSubLayer = c.subLayer == e.subLayer;
            if (sameLayerOnly && !allowSameSetting)
            {
                if (!sameIndex || !sameSubLayer)
                    return false;
            }
            else if (sameIndex && !sameSubLayer)
                return false;
            if (skipFillContainers && c.fill)
                return false;
            if (!allowSameSetting && c.layer && c.layer == e.layer && !c.layer->needsNesting)
                return false;

            // An open candidate is only here with openContainers: it
            // encloses what its closed form would.
            bool contains = false;
            if (c.polygon && e.polygon)
            {
                const OutlineIndex* indexed = indexOf(rank);
                contains = indexed ? indexed->ContainsPolygon(e.path, vertexOnlyTest)
                                   : c.path->ContainsPolygon(e.path, vertexOnlyTest, true);
            }
            else
                contains = c.path->ContainsPath(e.path, true);
            if (contains)
                best = rank;
            return contains;
        };
        const qint32 from = nextLargerOf[size_t(i)];
        if (big.IsEmpty())
            index.VisitHolding(Point2(nodeBounds.x, nodeBounds.y), from, tryContainer);
        else
        {
            // The big containers that may hold the node, in rank order among
            // the others. The probe vertices and corners are those the
            // polygon test reads; other tests meet every big one.
            std::vector<qint32> probeCells, cornerCells;
            const bool filtered = e.polygon;
            if (filtered)
            {
                const qsizetype vertices = e.path->VertexCount();
                const qsizetype probes = std::min<qsizetype>(vertices, kBigProbes);
                for (qsizetype k = 0; k < probes; ++k)
                    probeCells.push_back(big.CellOf(e.path->Vertex(vertices * k / probes).Pos()));
                for (const Point2& corner : nodeBounds.GetCorners())
                    cornerCells.push_back(big.CellOf(corner));
            }
            BigCandidates bigOnes(big, from, filtered, probeCells, cornerCells, e.path->VertexCount() > 8);
            qint32 nextBig = bigOnes.Next();
            bool held =
                index.VisitHolding(Point2(nodeBounds.x, nodeBounds.y), from,
                                   [&](qint32 rank)
                                   {
                                       for (; nextBig >= 0 && nextBig < rank; nextBig = bigOnes.Next())
                                           if (tryContainer(nextBig))
                                               return true;
                                       return tryContainer(rank);
                                   });
            for (; !held && nextBig >= 0; nextBig = bigOnes.Next())
                held = tryContainer(nextBig);
        }
        // A search the cancel cut short placed nothing.
        parentRank[size_t(i)] = best;
    };

    auto queries = [&](qint32 begin, qint32 end)
    {
        const bool onCaller = std::this_thread::get_id() == caller;
        for (qint32 q = begin; q < end; ++q)
        {
            if (onCaller && answer)
                answer->Poll();
            if (stop.load(std::memory_order_relaxed))
                return;
            query(q, end, onCaller);
        }
        if (answer)
            answer->done.fetch_add(end - begin, std::memory_order_relaxed);
    };
    if (answer)
    {
        answer->StartShowing(n);
        answer->Poll();
    }
    if (answer && answer->Stopped())
    {
        // Cancelled before the search: no parents.
    }
    else if (answer)
    {
        // Short blocks, taken in turn: this thread answers between them.
        const size_t blocks = std::max<size_t>(1, (size_t(n) + kAnsweringQueries - 1) / kAnsweringQueries);
        AppPrefs* prefs = GetAppPrefs();
        ThreadFanOut::RunPartsAnswering(
            blocks, queryParts,
            [&](size_t b)
            {
                const ScopedThreadPrefs scope(prefs);
                queries(qint32(size_t(n) * b / blocks), qint32(size_t(n) * (b + 1) / blocks));
            },
            [answer] { answer->Poll(); }, kPollMs);
    }
    else if (queryParts > 1)
    {
        AppPrefs* prefs = GetAppPrefs();
        ThreadFanOut::RunBlocks(queryParts, size_t(n),
                                [&](size_t, size_t begin, size_t end)
                                {
                                    const ScopedThreadPrefs scope(prefs);
                                    queries(qint32(begin), qint32(end));
                                });
    }
    else
        queries(0, n);
    // Many large outline indexes take long to let go of: with a display to
    // answer, they go in blocks between its events.
    if (answer)
        RunSpread(answer, queryParts, SpreadBlocks(answer, queryParts, size_t(n), 512), size_t(n),
                  [&](size_t, size_t begin, size_t end)
                  {
                      for (size_t k = begin; k < end; ++k)
                          outlineIndex[k].reset();
                  });
    if (answer)
        answer->Poll();
    link();
    if (stop.load(std::memory_order_relaxed))
        return;
    if (answer)
        answer->Poll();

    // Roots in list order. Their children lie anywhere in the list, so what
    // the walk below a root reads is fetched a few roots ahead, in steps:
    // the child list, the children, their outlines.
    std::vector<DepthStep> stack;
    const qsizetype listed = nodes.size();
    for (qsizetype k = 0; k < listed; ++k)
    {
        if (k + 24 < listed)
            __builtin_prefetch(nodes.at(k + 24)->children.constData());
        if (k + 12 < listed)
            for (const PathTreeNode* child : std::as_const(nodes.at(k + 12)->children))
                __builtin_prefetch(child);
        if (k + 6 < listed)
            for (const PathTreeNode* child : std::as_const(nodes.at(k + 6)->children))
                if (child->path)
                    __builtin_prefetch(&child->path->outputFlags);
        if (answer && (k & 4095) == 0)
            answer->Poll();
        PathTreeNode* node = nodes.at(k);
        if (node->parent)
            continue;
        if (markInnerFlags && node->path)
            node->path->outputFlags =
                quint8(node->path->outputFlags & ~(PathShape::OddDepth | PathShape::Hole));
        AssignDepths(node, stack);
    }

    if (logTiming && DebugLogEnabled.load(std::memory_order_relaxed))
        qDebug() << "PathTree build:" << timer.elapsed();
}

void PathTree::AssignDepths(PathTreeNode* node)
{
    std::vector<DepthStep> stack;
    AssignDepths(node, stack);
}

void PathTree::AssignDepths(PathTreeNode* node, std::vector<DepthStep>& stack)
{
    if (!node)
        return;
    // Depth first in the order of the children, without recursion for deep
    // nesting. Each pending child carries whether an odd number of its
    // ancestors are open.
    bool oddOpen = false;
    for (const PathTreeNode* a = node; a; a = a->parent)
        if (!a->isClosed)
            oddOpen = !oddOpen;
    stack.clear();
    for (qsizetype k = node->children.size() - 1; k >= 0; --k)
        stack.push_back({node->children.at(k), node, oddOpen});
    while (!stack.empty())
    {
        const DepthStep top = stack.back();
        stack.pop_back();
        PathTreeNode* child = top.node;
        child->depth = top.parent->depth + 1;
        if (markInnerFlags && child->path)
        {
            const bool odd = (child->depth & 1) != 0;
            // An open ancestor does not enclose anything.
            const bool inner = odd != top.oddOpen;
            quint8 flags = quint8(child->path->outputFlags & ~(PathShape::OddDepth | PathShape::Hole));
            if (odd)
                flags |= PathShape::OddDepth;
            if (inner)
                flags |= PathShape::Hole;
            child->path->outputFlags = flags;
        }
        const bool below = top.oddOpen != !child->isClosed;
        for (qsizetype k = child->children.size() - 1; k >= 0; --k)
            stack.push_back({child->children.at(k), child, below});
    }
}

namespace
{
// Lists up to this long lose a detached child at once.
constexpr qsizetype kShortChildList = 32;
constexpr quint32 kMostDetachedChildren = (1u << 24) - 1;

void DropDetachedChildren(PathTreeNode* node)
{
    node->children.removeIf([](const PathTreeNode* child) { return child->detached; });
    node->detachedChildren = 0;
}

// Takes the node out of the links: its children go to its parent (a root's
// children become roots). A node being detached (flagged already) may keep
// its place in a long list of its parent: searching such a list for every
// child taken out would make taking out all of them quadratic.
void Unlink(PathTreeNode* node)
{
    PathTreeNode* parent = node->parent;
    if (parent)
    {
        if (node->detached && (parent->detachedChildren > 0 || parent->children.size() > kShortChildList))
            ++parent->detachedChildren;
        else
            parent->children.removeOne(node);
    }
    for (PathTreeNode* child : std::as_const(node->children))
    {
        if (child->detached)
            continue; // a place kept for a child detached before
        child->parent = parent;
        if (parent)
            parent->children.append(child);
    }
    node->children.clear();
    node->detachedChildren = 0;
    node->parent = nullptr;
    if (parent && parent->detachedChildren > 0 &&
        (2 * qsizetype(parent->detachedChildren) > parent->children.size() ||
         parent->detachedChildren == kMostDetachedChildren))
        DropDetachedChildren(parent);
}
} // namespace

bool PathTree::RemoveNode(PathTreeNode* node)
{
    const qsizetype at = node ? nodes.indexOf(node) : -1;
    if (at < 0 || node->detached)
        return false;
    Unlink(node);
    nodes.removeAt(at);
    if (!m_lookupStale)
    {
        auto it = m_nodeOfShape.find(node->shape);
        if (it != m_nodeOfShape.end() && it.value() == node)
            m_nodeOfShape.erase(it);
    }
    // Its block frees it with the tree.
    node->children = QList<PathTreeNode*>();
    node->detached = true;
    return true;
}

const QHash<AddressKey<Shape>, PathTreeNode*>& PathTree::NodeOfShape()
{
    if (m_lookupStale)
    {
        // In list order, so that a shape listed twice keeps its last node.
        m_nodeOfShape.clear();
        m_nodeOfShape.reserve(nodes.size());
        for (PathTreeNode* node : std::as_const(nodes))
            if (node->shape && !node->detached)
                m_nodeOfShape.insert(node->shape, node);
        m_lookupStale = false;
        m_detachedKeyed = false;
    }
    return m_nodeOfShape;
}

bool PathTree::RemoveShape(Shape* shape)
{
    PathTreeNode* node = NodeOf(shape);
    return node && RemoveNode(node);
}

bool PathTree::ReplaceShape(Shape* old, Shape* replacement)
{
    NodeOfShape();
    auto it = m_nodeOfShape.find(old);
    if (it == m_nodeOfShape.end())
        return false;
    PathTreeNode* node = it.value();
    m_nodeOfShape.erase(it);
    if (node->detached)
        return false;
    // A replacement that had a node of its own gives it up.
    if (PathTreeNode* other = m_nodeOfShape.value(replacement))
        RemoveNode(other);
    node->shape = replacement;
    node->path = replacement ? replacement->GetPath() : nullptr;
    if (replacement)
        m_nodeOfShape.insert(replacement, node);
    return true;
}

bool PathTree::DetachShape(Shape* shape)
{
    NodeOfShape();
    auto it = m_nodeOfShape.find(shape);
    if (it == m_nodeOfShape.end())
        return false;
    PathTreeNode* node = it.value();
    m_nodeOfShape.erase(it);
    if (node->detached)
        return false;
    node->detached = true;
    Unlink(node);
    return true;
}

bool PathTree::DetachNode(PathTreeNode* node)
{
    if (!node || node->detached)
        return false;
    node->detached = true;
    Unlink(node);
    if (!m_lookupStale)
        m_detachedKeyed = true;
    return true;
}

void PathTree::PurgeDetached()
{
    // With every node gone, the lookup is cleared in one go; otherwise the
    // entries that still lead to detached nodes go one by one.
    bool eraseEntries = false;
    if (m_detachedKeyed)
    {
        eraseEntries =
            std::any_of(nodes.cbegin(), nodes.cend(), [](const PathTreeNode* n) { return !n->detached; });
        if (!eraseEntries)
            m_nodeOfShape.clear();
        m_detachedKeyed = false;
    }
    qsizetype kept = 0;
    for (qsizetype i = 0; i < nodes.size(); ++i)
    {
        PathTreeNode* node = nodes.at(i);
        if (!node->detached)
        {
            if (node->detachedChildren > 0)
                DropDetachedChildren(node);
            nodes[kept++] = node;
        }
        else if (eraseEntries && node->shape)
        {
            auto it = m_nodeOfShape.find(node->shape);
            if (it != m_nodeOfShape.end() && it.value() == node)
                m_nodeOfShape.erase(it);
        }
    }
    nodes.resize(kept);
}

bool PathTree::OrientToDepth(const PathTreeNode* node)
{
    if (!node || !node->path)
        return false;
    const bool odd = (node->depth & 1) != 0;
    if ((node->area >= 0.0f) != odd)
        return false;
    node->path->Reverse();
    return true;
}
