#include "CoreGui/document/OutlineIndex.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"

#include <algorithm>
#include <limits>

namespace
{
// A band holds about this many segments' worth of height.
constexpr quint32 kSegmentsPerBand = 8;
constexpr qint32 kMostBands = 1 << 16;
// The inner vertices looked at first: one outside for sure settles most
// pairs that do not nest.
constexpr qsizetype kProbes = 16;
// The step of the vertex test's first pass.
constexpr qsizetype kSparseStep = 8;

float Dist2(const Point2& a, const Point2& b)
{
    return (a - b).LengthSquared();
}

} // namespace

OutlineIndex::~OutlineIndex() = default;

void OutlineIndex::Clear()
{
    m_outer = nullptr;
    m_outerBounds = Rect2();
    m_outerVertices = 0;
    m_verts = nullptr;
    m_prims = nullptr;
    m_primCount = 0;
    m_closing.clear();
    m_x0 = m_y0 = m_x1 = m_y1 = 0.0f;
    m_bands = 0;
    m_bandScale = 0.0;
    m_bandState.store(BandsNone, std::memory_order_relaxed);
    m_bandLists.reset();
    m_hasCells = false;
    m_cells = OutlineCellFrame();
    m_cellScaleX = m_cellScaleY = 0.0;
    std::fill(std::begin(m_outside), std::end(m_outside), OutlineCellRow(0));
    std::fill(std::begin(m_inside), std::end(m_inside), OutlineCellRow(0));
}

std::pair<Point2, Point2> OutlineIndex::Segment(quint32 j) const
{
    if (j < m_primCount)
    {
        const PathPrim& p = m_prims[j];
        return {m_verts[p.start].Pos(), m_verts[p.end].Pos()};
    }
    return m_closing[j - m_primCount];
}

qint32 OutlineIndex::BandOf(double y) const
{
    const double v = std::floor((y - double(m_y0)) * m_bandScale);
    if (!(v > 0.0))
        return 0;
    return v >= double(m_bands - 1) ? m_bands - 1 : qint32(v);
}

namespace
{
// What a build works from, kept by each thread for the next build.
struct BuildScratch
{
    std::vector<std::pair<Point2, Point2>> segments;
    std::vector<std::pair<qint32, qint32>> bands; // first and last band of each segment
    std::vector<quint32> fill;
    // Where the segments meet the middle of each row of cells.
    std::vector<double> xs[OutlineIndexCells];
};

BuildScratch& Scratch()
{
    thread_local BuildScratch scratch;
    return scratch;
}

// The bits of cells c0 .. c1 of a row.
OutlineCellRow Span(int c0, int c1)
{
    const int width = c1 - c0 + 1;
    const OutlineCellRow span =
        width >= OutlineIndexCells ? ~OutlineCellRow(0) : ((OutlineCellRow(1) << width) - 1);
    return span << c0;
}

// floor(v) within 0 .. OutlineIndexCells - 1; truncation is the floor
// there, and a value that is no number takes the first cell.
int CellOf(double v)
{
    return v >= OutlineIndexCells - 1 ? OutlineIndexCells - 1 : (v > 0.0 ? int(v) : 0);
}
} // namespace

int OutlineCellFrame::CellOf(double x, double y) const
{
    return ::CellOf((y - y0) * (OutlineIndexCells / (y1 - y0))) * OutlineIndexCells +
           ::CellOf((x - x0) * (OutlineIndexCells / (x1 - x0)));
}

bool OutlineIndex::HasCellsOver(const OutlineCellFrame& frame) const
{
    return m_hasCells && m_cells.x0 == frame.x0 && m_cells.y0 == frame.y0 && m_cells.x1 == frame.x1 &&
           m_cells.y1 == frame.y1;
}

bool OutlineIndex::Build(PathShape* outer, const OutlineCellFrame* frame)
{
    Clear();
    if (!outer || outer->PrimCount() == 0 || outer->VertexCount() == 0)
        return false;
    const qsizetype prims = outer->PrimCount();
    if (prims >= qsizetype(std::numeric_limits<quint32>::max() / 2))
        return false;
    m_outerBounds = outer->GetBounds();
    m_outerVertices = outer->VertexCount();
    m_verts = &outer->Vertex(0);
    m_prims = &outer->Prim(0);
    m_primCount = quint32(prims);
    // The plain test closes the open contours of an outline that is not
    // closed by position.
    if (!outer->IsClosedByPosition())
    {
        const QList<std::pair<Point2, Point2>> closing = ClosingSegments(outer);
        m_closing.assign(closing.cbegin(), closing.cend());
    }
    const quint32 total = m_primCount + quint32(m_closing.size());
    BuildScratch& scratch = Scratch();
    std::vector<std::pair<Point2, Point2>>& segments = scratch.segments;
    segments.resize(total);

    // The box of the ends and of the segments' own boxes (their sums may
    // round past the ends).
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    bool finite = true;
    for (quint32 j = 0; j < total; ++j)
    {
        const std::pair<Point2, Point2> seg = Segment(j);
        segments[j] = seg;
        const auto& [a, b] = seg;
        const Rect2 box(a, b);
        finite = finite && std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) &&
                 std::isfinite(b.y) && std::isfinite(box.Right()) && std::isfinite(box.Top());
        x0 = std::min({x0, a.x, b.x, box.x});
        y0 = std::min({y0, a.y, b.y, box.y});
        x1 = std::max({x1, a.x, b.x, box.Right()});
        y1 = std::max({y1, a.y, b.y, box.Top()});
    }
    if (!finite)
    {
        Clear();
        return false;
    }
    m_x0 = x0;
    m_y0 = y0;
    m_x1 = x1;
    m_y1 = y1;
    m_outer = outer;
    m_cells = {double(x0), double(y0), double(x1), double(y1)};
    if (frame && frame->x0 <= double(x0) && frame->y0 <= double(y0) && frame->x1 >= double(x1) &&
        frame->y1 >= double(y1))
        m_cells = *frame;

    // The bands' layout; their lists wait for a test that needs them.
    const double height = double(y1) - double(y0);
    m_bands = height > 0.0 ? qint32(std::clamp<quint32>(total / kSegmentsPerBand, 1, kMostBands)) : 1;
    m_bandScale = height > 0.0 ? double(m_bands) / height : 0.0;
    MarkCells(segments);
    return true;
}

bool OutlineIndex::HasBands() const
{
    return m_bandState.load(std::memory_order_acquire) == BandsReady;
}

const OutlineIndex::Bands* OutlineIndex::BandsOrNull() const
{
    quint8 state = m_bandState.load(std::memory_order_acquire);
    if (state == BandsReady)
        return m_bandLists.get();
    if (state == BandsMaking ||
        !m_bandState.compare_exchange_strong(state, BandsMaking, std::memory_order_acq_rel))
        return state == BandsReady ? m_bandLists.get() : nullptr;
    auto made = std::make_unique<Bands>();
    MakeBands(*made);
    m_bandLists = std::move(made);
    m_bandState.store(BandsReady, std::memory_order_release);
    return m_bandLists.get();
}

void OutlineIndex::MakeBands(Bands& lists) const
{
    // Each segment in every band its y range meets.
    const quint32 total = m_primCount + quint32(m_closing.size());
    BuildScratch& scratch = Scratch();
    lists.start.assign(size_t(m_bands) + 1, 0);
    scratch.bands.resize(total);
    for (quint32 j = 0; j < total; ++j)
    {
        const auto [a, b] = Segment(j);
        const Rect2 box(a, b);
        const float low = std::min({a.y, b.y, box.y});
        const float high = std::max({a.y, b.y, box.Top()});
        const qint32 first = BandOf(low), last = BandOf(high);
        scratch.bands[j] = {first, last};
        for (qint32 k = first; k <= last; ++k)
            ++lists.start[size_t(k) + 1];
    }
    for (size_t k = 1; k < lists.start.size(); ++k)
        lists.start[k] += lists.start[k - 1];
    scratch.fill.assign(lists.start.cbegin(), lists.start.cend() - 1);
    auto fill = [&](auto& members)
    {
        members.resize(lists.start.back());
        for (quint32 j = 0; j < total; ++j)
            for (qint32 k = scratch.bands[j].first; k <= scratch.bands[j].second; ++k)
                members[scratch.fill[size_t(k)]++] = j;
    };
    if (total <= 0x10000)
        fill(lists.shortMembers);
    else
        fill(lists.members);
}

template <typename Visit> bool OutlineIndex::VisitBand(const Bands& bands, qint32 k, Visit&& visit) const
{
    const quint32 first = bands.start[size_t(k)], last = bands.start[size_t(k) + 1];
    auto each = [&](const auto* members)
    {
        for (quint32 i = first; i < last; ++i)
        {
            const auto [a, b] = Segment(members[i]);
            if (visit(a, b))
                return true;
        }
        return false;
    };
    return bands.members.empty() ? each(bands.shortMembers.data()) : each(bands.members.data());
}

void OutlineIndex::MarkCells(const std::vector<std::pair<Point2, Point2>>& segments)
{
    constexpr int kCells = OutlineIndexCells;
    const double cx0 = m_cells.x0, cy0 = m_cells.y0;
    const double width = m_cells.x1 - cx0;
    const double height = m_cells.y1 - cy0;
    m_hasCells = width > 0.0 && height > 0.0 && std::isfinite(width) && std::isfinite(height);
    if (!m_hasCells)
        return;
    const double cw = width / kCells, ch = height / kCells;
    m_cellScaleX = kCells / width;
    m_cellScaleY = kCells / height;
    const double toColumn = m_cellScaleX, toRow = m_cellScaleY;
    // A cell is near a segment when the segment meets it grown by this
    // much: far more than any rounding of the tests that read the cells.
    const double mx = cw / 16.0, my = ch / 16.0;
    OutlineCellRow near[kCells] = {};
    auto mark = [&](int r, double left, double right)
    {
        const int c0 = CellOf((left - mx - cx0) * toColumn), c1 = CellOf((right + mx - cx0) * toColumn);
        near[r] |= Span(c0, c1);
    };
    for (const auto& [a, b] : segments)
    {
        const double ax = a.x, ay = a.y, bx = b.x, by = b.y;
        const double low = std::min(ay, by) - my, high = std::max(ay, by) + my;
        const int r0 = CellOf((low - cy0) * toRow), r1 = CellOf((high - cy0) * toRow);
        if (r0 == r1 || ay == by)
        {
            // Within one row (grown), or level: its x range in each.
            for (int r = r0; r <= r1; ++r)
                mark(r, std::min(ax, bx), std::max(ax, bx));
            continue;
        }
        const double slope = (bx - ax) / (by - ay);
        for (int r = r0; r <= r1; ++r)
        {
            // The part of the segment in the row grown by the margin.
            const double rowLow = std::max(low, cy0 + r * ch - my);
            const double rowHigh = std::min(high, cy0 + (r + 1) * ch + my);
            const double t0 = std::clamp(rowLow, std::min(ay, by), std::max(ay, by));
            const double t1 = std::clamp(rowHigh, std::min(ay, by), std::max(ay, by));
            const double xa = ax + (t0 - ay) * slope, xb = ax + (t1 - ay) * slope;
            mark(r, std::min(xa, xb), std::max(xa, xb));
        }
    }
    // The others take the side of their centre, counted along the row's
    // middle once for all its cells: one pass over the segments finds where
    // each meets the middles of the rows that need them.
    std::vector<double>* rowXs = Scratch().xs;
    double middles[kCells];
    for (int r = 0; r < kCells; ++r)
    {
        rowXs[r].clear();
        middles[r] = cy0 + (r + 0.5) * ch;
    }
    const double toMiddle = 1.0 / ch;
    for (const auto& [a, b] : segments)
    {
        const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
        // The crossing rule's choice of the segments a ray at a row's
        // middle meets: those with the middle above one end, at or below
        // the other.
        const double low = std::min(y1, y2), high = std::max(y1, y2);
        // The first middle above the lower end: from a row below it, past
        // any rounding of the guess, by the exact comparisons.
        const double guess = (low - cy0) * toMiddle - 1.5;
        int r = guess <= 0.0 ? 0 : (guess >= kCells ? kCells : int(guess));
        while (r < kCells && middles[r] <= low)
            ++r;
        for (; r < kCells && middles[r] <= high; ++r)
            if (near[r] != ~OutlineCellRow(0))
                rowXs[r].push_back(x1 + (middles[r] - y1) / (y2 - y1) * (x2 - x1));
    }
    for (int r = 0; r < kCells; ++r)
    {
        if (near[r] == ~OutlineCellRow(0))
            continue;
        std::vector<double>& xs = rowXs[r];
        std::sort(xs.begin(), xs.end());
        size_t right = 0; // meetings at or right of the cell's centre
        for (int c = kCells - 1; c >= 0; --c)
        {
            const double xc = cx0 + (c + 0.5) * cw;
            while (right < xs.size() && xs[xs.size() - 1 - right] >= xc)
                ++right;
            if ((near[r] >> c) & 1u)
                continue;
            if (right & 1)
                m_inside[r] |= OutlineCellRow(1) << c;
            else
                m_outside[r] |= OutlineCellRow(1) << c;
        }
    }
}

int OutlineIndex::Side(const Point2& p) const
{
    if (std::isnan(p.x) || std::isnan(p.y))
        return 0;
    // Beyond the box no segment counts, or each crossing of the row is met.
    if (!(p.x >= m_x0 && p.x <= m_x1 && p.y >= m_y0 && p.y <= m_y1))
        return -1;
    if (!m_hasCells)
        return 0;
    const int c = CellOf((double(p.x) - m_cells.x0) * m_cellScaleX);
    const int r = CellOf((double(p.y) - m_cells.y0) * m_cellScaleY);
    if ((m_outside[r] >> c) & 1u)
        return -1;
    if ((m_inside[r] >> c) & 1u)
        return 1;
    return 0;
}

bool OutlineIndex::OutsideAll(double x0, double y0, double x1, double y1) const
{
    if (!(x0 <= x1 && y0 <= y1))
        return false;
    if (x1 < m_x0 || x0 > m_x1 || y1 < m_y0 || y0 > m_y1)
        return true;
    if (!m_hasCells)
        return false;
    // The cells Side puts the box's points in.
    const int c0 = CellOf((std::max(x0, double(m_x0)) - m_cells.x0) * m_cellScaleX);
    const int c1 = CellOf((std::min(x1, double(m_x1)) - m_cells.x0) * m_cellScaleX);
    const int r0 = CellOf((std::max(y0, double(m_y0)) - m_cells.y0) * m_cellScaleY);
    const int r1 = CellOf((std::min(y1, double(m_y1)) - m_cells.y0) * m_cellScaleY);
    const OutlineCellRow wanted = Span(c0, c1);
    for (int r = r0; r <= r1; ++r)
        if ((m_outside[r] & wanted) != wanted)
            return false;
    return true;
}

void OutlineIndex::MaybeCells(const double* left, const double* right, int columns, const double* bottom,
                              const double* top, int rows, quint64* maybe) const
{
    // The columns' and rows' parts of OutsideAll, each worked out once.
    quint64 outsideColumns = 0, usableColumns = 0;
    OutlineCellRow spans[64] = {};
    for (int c = 0; c < columns; ++c)
    {
        const double x0 = left[c], x1 = right[c];
        if (!(x0 <= x1))
            continue;
        usableColumns |= quint64(1) << c;
        if (x1 < m_x0 || x0 > m_x1)
        {
            outsideColumns |= quint64(1) << c;
            continue;
        }
        spans[c] = Span(CellOf((std::max(x0, double(m_x0)) - m_cells.x0) * m_cellScaleX),
                        CellOf((std::min(x1, double(m_x1)) - m_cells.x0) * m_cellScaleX));
    }
    for (int r = 0; r < rows; ++r)
    {
        const double y0 = bottom[r], y1 = top[r];
        if (!(y0 <= y1))
        {
            maybe[r] = columns >= 64 ? ~quint64(0) : (quint64(1) << columns) - 1;
            continue;
        }
        if (y1 < m_y0 || y0 > m_y1)
        {
            maybe[r] = ~usableColumns & (columns >= 64 ? ~quint64(0) : (quint64(1) << columns) - 1);
            continue;
        }
        quint64 out = outsideColumns;
        if (m_hasCells)
        {
            const int r0 = CellOf((std::max(y0, double(m_y0)) - m_cells.y0) * m_cellScaleY);
            const int r1 = CellOf((std::min(y1, double(m_y1)) - m_cells.y0) * m_cellScaleY);
            OutlineCellRow all = ~OutlineCellRow(0);
            for (int k = r0; k <= r1; ++k)
                all &= m_outside[k];
            for (int c = 0; c < columns; ++c)
                if (((usableColumns & ~outsideColumns) >> c) & 1u)
                    if ((all & spans[c]) == spans[c])
                        out |= quint64(1) << c;
        }
        maybe[r] = ~out & (columns >= 64 ? ~quint64(0) : (quint64(1) << columns) - 1);
    }
}

RayCount OutlineIndex::Count(const Point2& p) const
{
    RayCount count;
    if (std::isnan(p.x) || std::isnan(p.y))
    {
        const quint32 total = m_primCount + quint32(m_closing.size());
        for (quint32 j = 0; j < total; ++j)
        {
            const auto [a, b] = Segment(j);
            CountSegment(p.x, p.y, a, b, count);
        }
        return count;
    }
    // Every segment lies below or above, or left of the point.
    if (p.y < m_y0 || p.y > m_y1 || p.x > m_x1)
        return count;
    const Bands* bands = BandsOrNull();
    if (!bands)
    {
        const quint32 total = m_primCount + quint32(m_closing.size());
        for (quint32 j = 0; j < total; ++j)
        {
            const auto [a, b] = Segment(j);
            CountSegment(p.x, p.y, a, b, count);
        }
        return count;
    }
    VisitBand(*bands, BandOf(p.y),
              [&](const Point2& a, const Point2& b)
              {
                  CountSegment(p.x, p.y, a, b, count);
                  return false;
              });
    return count;
}

RayCount OutlineIndex::CountQuick(const Point2& p) const
{
    switch (Side(p))
    {
    case -1:
        return RayCount();
    case 1:
        return RayCount{1, 0};
    default:
        return Count(p);
    }
}

template <typename Visit> bool OutlineIndex::VisitNear(const Rect2& box, Visit&& visit) const
{
    const float low = box.y;
    const float high = box.y + box.height;
    const Bands* bands = nullptr;
    if (std::isnan(low) || std::isnan(high) || std::isnan(box.x) || !(bands = BandsOrNull()))
    {
        const quint32 total = m_primCount + quint32(m_closing.size());
        for (quint32 j = 0; j < total; ++j)
        {
            const auto [a, b] = Segment(j);
            if (visit(a, b))
                return true;
        }
        return false;
    }
    if (high < m_y0 || low > m_y1 || box.x > m_x1)
        return false;
    const qint32 first = BandOf(low), last = BandOf(high);
    for (qint32 k = first; k <= last; ++k)
        if (VisitBand(*bands, k, visit))
            return true;
    return false;
}

bool OutlineIndex::ContainsPolygon(PathShape* inner, bool skipCrossingTest) const
{
    PathShape* outer = m_outer;
    if (!inner || !outer || !m_outerBounds.Contains(inner->GetBounds()))
        return false;
    if (m_primCount == 0)
        return false;
    const bool quickAccept = m_outerVertices > 8 && inner->VertexCount() > 8;
    const auto corners = inner->GetBounds().GetCorners();

    // A vertex outside for sure fails the vertex test: then only the quick
    // accept can answer true, and it needs every corner inside.
    const qsizetype vertices = inner->VertexCount();
    const qsizetype probes = std::min(vertices, kProbes);
    bool vertexOut = false;
    for (qsizetype k = 0; k < probes; ++k)
    {
        if (Side(inner->Vertex(vertices * k / probes).Pos()) != -1)
            continue;
        if (!quickAccept)
            return false;
        for (const Point2& corner : corners)
            if (Side(corner) == -1)
                return false;
        vertexOut = true;
        break;
    }

    if (quickAccept)
    {
        bool all = true;
        for (int k = 0; k < 4 && all; ++k)
        {
            if ((CountQuick(corners[k]).crossings & 1) == 0)
            {
                all = false;
                break;
            }
            const Point2& a = corners[k];
            const Point2& b = corners[(k + 1) % 4];
            const Rect2 edgeBox(a, b);
            all = !VisitNear(edgeBox,
                             [&](const Point2& s0, const Point2& s1)
                             {
                                 Point2 hit;
                                 return Rect2(s0, s1).Intersects(edgeBox) &&
                                        IntersectSegments(a, b, s0, s1, &hit);
                             });
        }
        if (all)
            return true;
        // The vertex test below would meet that vertex and fail.
        if (vertexOut)
            return false;
    }

    // Every vertex, in two passes: an inner path that leaves the outline
    // between probes mostly does so for a run of vertices, which the
    // sparse first pass meets early.
    for (qsizetype i = 0; i < vertices; i += kSparseStep)
    {
        if (!CountQuick(inner->Vertex(i).Pos()).Inside())
            return false;
    }
    for (qsizetype i = 0; i < vertices; ++i)
    {
        if (i % kSparseStep != 0 && !CountQuick(inner->Vertex(i).Pos()).Inside())
            return false;
    }
    if (skipCrossingTest)
        return true;

    for (qsizetype i = 0; i < inner->PrimCount(); ++i)
    {
        const PathPrim& p = inner->Prim(i);
        const Point2 s0 = inner->Vertex(p.start).Pos();
        const Point2 s1 = inner->Vertex(p.end).Pos();
        const Rect2 box(s0, s1);
        const bool crossed = VisitNear(box,
                                       [&](const Point2& a, const Point2& b)
                                       {
                                           // Pairs whose boxes miss cannot meet.
                                           if (!Rect2(a, b).Intersects(box))
                                               return false;
                                           Point2 hit;
                                           return IntersectSegments(a, b, s0, s1, &hit) &&
                                                  Dist2(hit, a) > 1e-6f && Dist2(hit, b) > 1e-6f &&
                                                  Dist2(hit, s0) > 1e-6f && Dist2(hit, s1) > 1e-6f;
                                       });
        if (crossed)
            return false;
    }
    return true;
}
