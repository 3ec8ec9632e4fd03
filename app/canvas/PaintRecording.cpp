/*
 * Records what a QPainter draws as a list of commands, each tied to the painter state it was made
 * under, and draws them again on other painters, from several threads if wanted. The painter's
 * calls arrive through a paint engine, which copies points, images and paths into storage of the
 * recording. One thread records; readers draw only up to the count last published in m_published,
 * so a command must be complete before it is published. A frame runs from Begin, through an
 * optional Stream, to Prepare. What cannot be recorded faithfully calls Refuse, which ends the
 * recording for its readers.
 */
#include "app/canvas/PaintRecording.h"

#include <QLine>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Turns the painter's calls into commands. QPainter hands over changed state through updateState
// before the draw call that needs it, so each draw method can rely on m_current being up to date.
// Integer overloads convert and go the way of the floating-point ones.
class PaintRecording::Engine : public QPaintEngine
{
public:
    // AllFeatures tells QPainter that the engine copes with pens, brushes, transforms and blending
    // itself, so calls arrive in logical coordinates with the state beside them instead of being
    // emulated by the painter.
    explicit Engine(PaintRecording& recording)
        : QPaintEngine(QPaintEngine::AllFeatures), m_recording(recording)
    {
    }

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& s) override
    {
        const DirtyFlags flags = s.state();
        // A State has no field for a clip, so a call made under one would be replayed unclipped.
        // Clipping therefore gives up the whole recording.
        if ((flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) && s.painter() &&
            s.painter()->hasClipping())
            m_recording.Refuse();
        if (((flags & DirtyBackgroundMode) && s.backgroundMode() == Qt::OpaqueMode) ||
            (s.painter() && s.painter()->backgroundMode() == Qt::OpaqueMode))
            m_recording.Refuse();
        constexpr DirtyFlags kept = DirtyPen | DirtyBrush | DirtyBrushOrigin | DirtyTransform | DirtyHints |
                                    DirtyOpacity | DirtyCompositionMode;
        // Flags outside this set, such as a new font, change nothing a State holds. Returning here
        // keeps the pen epoch, and with it the states SetPen can find again.
        if (!(flags & kept))
            return;
        // The current state is changed in place while no command used it;
        // otherwise the next one starts as a copy (of a slot kept from
        // earlier frames, so that most fields are equal already and are not
        // assigned).
        State* next = m_recording.FreshState(flags & DirtyPen);
        // Pens set past the painter were made under the old state.
        ++m_recording.m_penEpoch;
        if (flags & DirtyPen)
        {
            QPen pen = s.pen();
            // The stand-in means the pen set past the painter.
            if (pen.data_ptr() == m_recording.m_standIn.data_ptr())
                pen = m_recording.m_directPen;
            PaintRecording::OwnPen(next->pen, pen);
        }
        if (flags & DirtyBrush)
            next->brush = s.brush();
        if (flags & DirtyBrushOrigin)
            next->brushOrigin = s.brushOrigin();
        if (flags & DirtyTransform)
            next->transform = s.transform();
        if (flags & DirtyHints)
            next->hints = s.renderHints();
        if (flags & DirtyOpacity)
            next->opacity = s.opacity();
        if (flags & DirtyCompositionMode)
            next->composition = s.compositionMode();
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        Kind kind = Kind::Polyline;
        switch (mode)
        {
        case OddEvenMode:
            kind = Kind::OddEvenPolygon;
            break;
        case WindingMode:
            kind = Kind::WindingPolygon;
            break;
        case ConvexMode:
            kind = Kind::ConvexPolygon;
            break;
        case PolylineMode:
            // The painter's state is set by now: a made call is recorded
            // with it.
            if (m_recording.m_pendingMade && count == 2)
            {
                m_recording.AddMade(points);
                return;
            }
            break;
        }
        m_recording.Add(kind, points, count);
    }
    void drawPolygon(const QPoint* points, int count, PolygonDrawMode mode) override
    {
        // The converted points are a temporary that lasts until the end of this statement. That is
        // enough, as the recording copies them before the call returns.
        drawPolygon(Converted(points, count).data(), count, mode);
    }
    void drawPoints(const QPointF* points, int count) override
    {
        m_recording.Add(Kind::Points, points, count);
    }
    void drawPoints(const QPoint* points, int count) override
    {
        m_recording.Add(Kind::Points, Converted(points, count).data(), count);
    }
    void drawLines(const QLineF* lines, int count) override
    {
        // Lines are kept as pairs of points, so three lines become six points, and Draw halves the
        // count to get the lines back.
        std::vector<QPointF> ends;
        ends.reserve(size_t(count) * 2);
        for (int i = 0; i < count; ++i)
        {
            ends.push_back(lines[i].p1());
            ends.push_back(lines[i].p2());
        }
        m_recording.Add(Kind::Lines, ends.data(), int(ends.size()));
    }
    void drawLines(const QLine* lines, int count) override
    {
        std::vector<QLineF> converted(lines, lines + count);
        drawLines(converted.data(), count);
    }
    void drawRects(const QRectF* rects, int count) override
    {
        std::vector<QPointF> corners;
        corners.reserve(size_t(count) * 2);
        for (int i = 0; i < count; ++i)
        {
            // A rectangle takes two points: its top left corner, then its width and height stored
            // as x and y. Add and Draw both rebuild it from that pair, so the layout must stay the
            // same in all three.
            corners.push_back(rects[i].topLeft());
            corners.push_back(QPointF(rects[i].width(), rects[i].height()));
        }
        m_recording.Add(Kind::Rects, corners.data(), int(corners.size()));
    }
    void drawRects(const QRect* rects, int count) override
    {
        std::vector<QRectF> converted(rects, rects + count);
        drawRects(converted.data(), count);
    }
    void drawEllipse(const QRectF& r) override
    {
        const QPointF corners[2] = {r.topLeft(), QPointF(r.width(), r.height())};
        m_recording.Add(Kind::Ellipse, corners, 2);
    }
    void drawEllipse(const QRect& r) override { drawEllipse(QRectF(r)); }
    void drawPath(const QPainterPath& path) override
    {
        // An opaque background's dash gaps come as a path filled with the
        // background brush, which the state does not hold.
        if (painter() && painter()->backgroundMode() == Qt::OpaqueMode)
        {
            m_recording.Refuse();
            return;
        }
        m_recording.AddPath(path);
    }
    void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF& source) override
    {
        // Qt paints a one-bit pixmap in the pen's colour, which a plain copy of its image would
        // lose.
        if (pixmap.depth() == 1)
        {
            m_recording.Refuse();
            return;
        }
        // What the raster engine draws of a pixmap: its image.
        drawImage(r, pixmap.toImage(), source, Qt::AutoColor);
    }
    void drawImage(const QRectF& r, const QImage& image, const QRectF& source,
                   Qt::ImageConversionFlags flags) override
    {
        // Tested before a slot is taken, so that muted calls do not fill m_images with pictures no
        // command refers to.
        if (m_recording.m_muted)
            return;
        if (flags != Qt::AutoColor)
        {
            m_recording.Refuse();
            return;
        }
        // The command stores the address of this slot. The slot may be emptied only once no reader
        // can still draw the call, which Recycle ensures by clearing images only when everything
        // recorded has been drawn.
        QImage& kept = m_recording.m_images.Push();
        kept = image;
        // Four points describe an image: target corner, target size, source corner, source size.
        // Add measures just the first pair, by stepping through the points four at a time.
        const QPointF corners[4] = {r.topLeft(), QPointF(r.width(), r.height()), source.topLeft(),
                                    QPointF(source.width(), source.height())};
        m_recording.Add(Kind::Image, corners, 4, &kept);
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override
    {
        m_recording.Refuse();
    }
    void drawTextItem(const QPointF&, const QTextItem&) override { m_recording.Refuse(); }

private:
    static std::vector<QPointF> Converted(const QPoint* points, int count)
    {
        return std::vector<QPointF>(points, points + count);
    }

    PaintRecording& m_recording;
};

namespace
{
// A device without pixels. It exists so that a QPainter can be opened on the engine, and answers
// the painter's questions about size and resolution.
class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QPaintEngine* engine) : m_engine(engine) {}
    QPaintEngine* paintEngine() const override { return m_engine; }
    void SetSize(QSize size) { m_size = size; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric)
        {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt asks for the device pixel ratio as a fixed-point number too. Returning the bare
            // scale means a ratio of 1, in agreement with the case above.
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    QPaintEngine* m_engine;
    QSize m_size;
};

// How far a pen's stroke reaches beyond the line through `t`, in logical
// pixels, with a pixel for antialiasing and rounding.
double PenReach(const QPen& pen, const QTransform& t)
{
    if (pen.style() == Qt::NoPen)
        return 2.0;
    const double width = pen.widthF();
    // A cosmetic pen keeps its width in pixels whatever the transform, so the width is not scaled.
    // A width of 0 counts as one pixel, giving a reach of 3.
    if (width == 0.0 || pen.isCosmetic())
        return std::max(1.0, width) + 2.0;
    // The lengths that the transform gives to the unit x and y vectors; the longer one scales the
    // pen. Width 4 under a scale of 1.5 with a miter limit of 2 reaches 4 * 1.5 * 2 + 2 = 14
    // pixels, which leaves room for pointed joins.
    const double scale = std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
    return width * scale * std::max(2.0, pen.miterLimit()) + 2.0;
}
} // namespace

namespace
{
// Readers may draw what was recorded about this often while a streamed
// recording grows; those that caught up and wait are woken less often
// (kFirstWakeGap, growing to kMostWakeGap), as each wake costs the
// recording thread a call into the system and each woken reader a switch.
constexpr size_t kPublishCommands = 256;
constexpr size_t kPublishPoints = 16384;
constexpr size_t kFirstWakeGap = 256;
constexpr size_t kMostWakeGap = 32768;

void PrepareState(const QPen& pen, const QTransform& transform)
{
    // Qt fills a standard style's dash pattern in the pen's shared data,
    // and a transform's type, when first asked; asked here, the readers
    // only read them.
    (void)pen.dashPattern();
    (void)transform.type();
}
} // namespace

// The table of command blocks has its full length from the start and its blocks are filled in
// later. It never has to be moved to grow while readers look up commands in it.
PaintRecording::PaintRecording()
    : m_engine(std::make_unique<Engine>(*this)), m_device(std::make_unique<RecordingDevice>(m_engine.get())),
      m_commandBlocks(std::make_unique<std::unique_ptr<Command[]>[]>(kMostCommandBlocks))
{
    m_pointBlock = std::make_unique<QPointF[]>(kPointBlock);
}

PaintRecording::~PaintRecording() = default;

// Starts a new frame with the state of `from` as its first state. Blocks of commands and points
// are kept for reuse; the contents of images and paths are dropped. No reader of the frame before
// may still be running.
void PaintRecording::Begin(QSize size, const QPainter& from)
{
    static_cast<RecordingDevice*>(m_device.get())->SetSize(size);
    m_size = size;
    m_pendingMade = nullptr;
    m_madePoints = 0;
    m_madeTally = 0;
    // Images may be large: none outlives its frame.
    for (size_t i = 0; i < m_images.used; ++i)
        m_images.blocks[i / 64][i % 64] = QImage();
    m_images.used = 0;
    for (size_t i = 0; i < m_paths.used; ++i)
        m_paths.blocks[i / 64][i % 64] = QPainterPath();
    m_paths.used = 0;
    m_abandoned = false;
    // Only the count goes back to zero. The slots keep their old pens and brushes, which
    // FreshState compares with before it assigns.
    m_states.used = 0;
    m_count = 0;
    m_pointsUsed = 0;
    m_pointCount = 0;
    // Blocks of the standard size go back to the spare list. A large one was made to measure for a
    // single call and is freed by the clear below.
    for (HeldPoints& held : m_heldPoints)
    {
        if (!held.large)
            m_sparePoints.push_back(std::move(held.block));
    }
    m_heldPoints.clear();
    m_replayable = true;
    m_muted = false;
    m_drainedCount = 0;
    m_drainedPoints = 0;
    // The limit and its callback last for one frame, so SetHoldLimit has to be called again after
    // each Begin, and so does Stream.
    m_holdLimit = 0;
    m_drains = 0;
    m_mostHeld = 0;
    m_full = {};
    m_rowWork.assign(size_t(std::max(size.height(), 0)), 0.0);
    // This destroys the Slots that Readers hold plain pointers to, which is why the readers must
    // be gone by now.
    m_slots.clear();
    m_readParts = 0;
    m_streaming = false;
    m_publishedCount = 0;
    m_publishedPoints = 0;
    m_wokenCount = 0;
    m_wakeGap = kFirstWakeGap;
    m_published.store(0);
    m_backUsed = false;
    // The states remembered in m_penStates lie in slots that are about to be reused. A new epoch
    // makes those entries miss.
    ++m_penEpoch;
    m_directPen = from.pen();
    State& start = m_states.Push();
    start.pen = from.pen();
    start.brush = from.brush();
    start.brushOrigin = QPointF(from.brushOrigin());
    start.transform = from.transform();
    start.hints = from.renderHints();
    start.opacity = from.opacity();
    start.composition = from.compositionMode();
    // The slot may come from an earlier frame, with a pen reach worked out for another pen.
    start.prepared = false;
    m_current = &start;
}

// Returns a state the caller may change, and makes it current. With `newPen` the caller promises
// to set the pen itself, so the old one is not copied. Addresses of states must stay put when
// m_states grows, as commands, m_current and m_penStates point at them.
PaintRecording::State* PaintRecording::FreshState(bool newPen)
{
    State* back = &m_states.Back();
    // Back is still unused, so nothing refers to its contents yet and it can be edited in place.
    // Its `prepared` is still false then, since NextCommand sets that flag together with
    // m_backUsed. If SetPen has gone back to an older state, m_current is not the back and a copy
    // is made.
    if (m_current == back && !m_backUsed)
        return back;
    const State& last = *m_current;
    State* next = &m_states.Push();
    m_backUsed = false;
    if (!newPen && !(next->pen == last.pen))
        next->pen = last.pen;
    if (!(next->brush == last.brush))
        next->brush = last.brush;
    next->brushOrigin = last.brushOrigin;
    next->transform = last.transform;
    next->hints = last.hints;
    next->opacity = last.opacity;
    next->composition = last.composition;
    next->prepared = false;
    m_current = next;
    return next;
}

QPen PaintRecording::StandInPen()
{
    // A pen nothing else sets, so that setting any other one reaches the
    // recording.
    QPen pen(QBrush(QColor(3, 1, 4, 159)), 0.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setMiterLimit(2.718);
    return pen;
}

void PaintRecording::OwnPen(QPen& slot, const QPen& pen)
{
    // The assignment shares the pen's data. Setting the colour the slot already has makes Qt
    // detach it, giving this slot data of its own. Pens with a gradient or texture stay shared,
    // because setColor would replace their brush by a plain one.
    slot = pen;
    // A pen of the state's own: the threads drawing the parts count their
    // uses of it, not of the pen the shapes share with the recording
    // thread.
    if (slot.brush().style() == Qt::SolidPattern)
        slot.setColor(slot.color());
}

void PaintRecording::SetPen(QPainter& recorder, const QPen& pen)
{
    if (!(recorder.pen() == m_standIn))
        recorder.setPen(m_standIn);
    m_directPen = pen;
    // Pens are matched by the address of their shared data, not by value. Each PenState keeps a
    // copy of its pen, so that address cannot pass to another pen while the entry remains.
    const QPenPrivate* key = const_cast<QPen&>(pen).data_ptr();
    for (PenState& made : m_penStates)
    {
        // The epoch must match as well: an entry made before the brush, transform or another field
        // changed would bring the old values back.
        if (made.epoch == m_penEpoch && made.state && const_cast<QPen&>(made.pen).data_ptr() == key)
        {
            m_current = made.state;
            return;
        }
    }
    // A state set here is never changed in place: the list below may
    // hand it out again.
    State* next = FreshState(true);
    OwnPen(next->pen, pen);
    m_backUsed = true;
    // The entries are overwritten in turn, the oldest first. Losing one costs no more than a new
    // state when that pen comes back.
    PenState& slot = m_penStates[m_nextPenState];
    m_nextPenState = (m_nextPenState + 1) % m_penStates.size();
    slot.pen = pen;
    slot.epoch = m_penEpoch;
    slot.state = next;
}

QPaintDevice* PaintRecording::Device()
{
    return m_device.get();
}

void PaintRecording::CopyState(const QPainter& from, QPainter& to)
{
    to.setPen(from.pen());
    to.setBrush(from.brush());
    to.setBrushOrigin(QPointF(from.brushOrigin()));
    to.setTransform(from.transform());
    // setRenderHints changes only the hints it is given, so those already on are cleared first.
    // Otherwise `to` would end up with the hints of both painters.
    to.setRenderHints(to.renderHints(), false);
    to.setRenderHints(from.renderHints(), true);
    to.setOpacity(from.opacity());
    to.setCompositionMode(from.compositionMode());
    to.setFont(from.font());
}

// Lets readers follow while the recording grows. It has no effect once a call has been refused.
void PaintRecording::Stream()
{
    m_streaming = m_replayable;
}

// Makes the commands up to the count in `word` visible to readers; the flags travel in the same
// word, so count and end are seen together. `wake` skips the wake gap. With a reader waiting, the
// first wake comes at 256 commands, the gap then doubles to 512 and the next comes at 768.
void PaintRecording::Publish(quint64 word, bool wake)
{
    m_publishedCount = size_t(word & kCountMask);
    m_publishedPoints = m_pointCount;
    m_published.store(word);
    if (!wake && m_publishedCount - m_wokenCount < m_wakeGap)
        return;
    if (m_waiting.load() > 0)
    {
        // Reached only when a reader waits, so publishing to busy readers leaves the gap as it is.
        m_wokenCount = m_publishedCount;
        m_wakeGap = std::min(2 * m_wakeGap, kMostWakeGap);
        // A reader that saw no waiting count saw the new word; one that
        // counted itself waits on the lock taken here.
        {
            std::lock_guard<std::mutex> guard(m_waitLock);
        }
        m_wake.notify_all();
    }
}

// Gives up the recording: later calls are dropped and following readers return GivenUp.
// m_streaming is cleared before the word is published, so no later command can publish a plain
// count over the flag.
void PaintRecording::Refuse()
{
    if (m_muted)
        return;
    m_replayable = false;
    if (m_streaming)
    {
        m_streaming = false;
        Publish(quint64(m_publishedCount) | kGivenUp, true);
    }
}

// Returns room for `count` points in one unbroken run, since a command holds a single pointer to
// them. A run that does not fit the rest of the current block starts a new one, and the rest stays
// unused.
QPointF* PaintRecording::PointSpace(size_t count)
{
    // For the call being recorded, the one at m_count.
    if (count > kPointBlock)
    {
        // The call being recorded will have index m_count and uses this block, so it may go once
        // m_count + 1 calls are drawn. The full block set aside below was last used by the call
        // before, hence its plain m_count. The list thus stays sorted by `until`, as Recycle
        // needs.
        m_heldPoints.push_back(HeldPoints{std::make_unique<QPointF[]>(count), m_count + 1, true});
        return m_heldPoints.back().block.get();
    }
    if (m_pointsUsed + count > kPointBlock)
    {
        m_heldPoints.push_back(HeldPoints{std::move(m_pointBlock), m_count, false});
        if (!m_sparePoints.empty())
        {
            m_pointBlock = std::move(m_sparePoints.back());
            m_sparePoints.pop_back();
        }
        else
        {
            m_pointBlock = std::make_unique<QPointF[]>(kPointBlock);
        }
        m_pointsUsed = 0;
    }
    QPointF* space = m_pointBlock.get() + m_pointsUsed;
    m_pointsUsed += count;
    return space;
}

// Hands out the command at index m_count without counting it; Recorded does that once it is filled
// in. Returns null, with the recording refused, when the table of blocks is full.
PaintRecording::Command* PaintRecording::NextCommand(Kind kind)
{
    const size_t block = m_count / kCommandBlock;
    if (block >= kMostCommandBlocks)
    {
        Refuse();
        return nullptr;
    }
    if (!m_commandBlocks[block])
    {
        if (!m_freeCommandBlocks.empty())
        {
            m_commandBlocks[block] = std::move(m_freeCommandBlocks.back());
            m_freeCommandBlocks.pop_back();
        }
        else
        {
            m_commandBlocks[block] = std::make_unique<Command[]>(kCommandBlock);
        }
    }
    State& state = *m_current;
    // From here on a command refers to this state, so FreshState must copy it instead of changing
    // it.
    if (m_current == &m_states.Back())
        m_backUsed = true;
    // Done once for each state, here on the recording thread, before any reader can see a command
    // that uses it.
    if (!state.prepared)
    {
        PrepareState(state.pen, state.transform);
        state.penReach = PenReach(state.pen, state.transform);
        state.prepared = true;
    }
    Command& c = m_commandBlocks[block][m_count % kCommandBlock];
    c.kind = kind;
    c.state = &state;
    // Command blocks are reused, so fields that a kind does not set would otherwise still point at
    // things of an earlier call.
    c.image = nullptr;
    c.path = nullptr;
    c.make = nullptr;
    c.counted.store(false, std::memory_order_relaxed);
    return &c;
}

// Copies the points and measures them in logical coordinates; Recorded turns that box into device
// pixels. Empty, muted and refused calls leave no trace.
void PaintRecording::Add(Kind kind, const QPointF* points, int count, const QImage* image)
{
    if (count <= 0 || !m_replayable || m_muted)
        return;
    Command* made = NextCommand(kind);
    if (!made)
        return;
    Command& c = *made;
    c.count = count;
    c.image = image;
    QPointF* kept = PointSpace(size_t(count));
    std::copy(points, points + count, kept);
    c.points = kept;

    QRectF box;
    switch (kind)
    {
    case Kind::Rects:
    case Kind::Ellipse:
    case Kind::Image:
    {
        // Rectangles as corner and size; an image's target only.
        const int step = kind == Kind::Image ? 4 : 2;
        // Sizes may be negative, so each rectangle is normalized before it widens the box.
        for (int i = 0; i + 1 < count; i += step)
            box |= QRectF(points[i], QSizeF(points[i + 1].x(), points[i + 1].y())).normalized();
        break;
    }
    default:
    {
        double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
        for (int i = 1; i < count; ++i)
        {
            x0 = std::min(x0, points[i].x());
            x1 = std::max(x1, points[i].x());
            y0 = std::min(y0, points[i].y());
            y1 = std::max(y1, points[i].y());
        }
        box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
        break;
    }
    }
    // A polyline costs its points and a call.
    Recorded(c, box, double(count) + 8.0);
}

void PaintRecording::AddPath(const QPainterPath& path)
{
    if (!m_replayable || m_muted || path.isEmpty())
        return;
    Command* made = NextCommand(Kind::Path);
    if (!made)
        return;
    Command& c = *made;
    QPainterPath& kept = m_paths.Push();
    kept = path;
    // Asked here, where the path's shared data may fill its caches; the
    // readers only read its elements.
    const QRectF box = kept.controlPointRect();
    c.path = &kept;
    // A path lives in m_paths and takes no room in the point blocks, yet its elements are counted,
    // so that a huge path pushes the recording towards its hold limit.
    c.points = nullptr;
    // Its elements count as points of what the recording holds.
    c.count = qint32(std::min<qsizetype>(kept.elementCount(), std::numeric_limits<qint32>::max()));
    Recorded(c, box, double(c.count) + 8.0);
}

// Records a call whose points the readers make themselves, by running `make` on a copy of `data`.
// The data need not outlive this call. False means nothing was recorded and the caller still has
// to draw.
bool PaintRecording::AddPolylines(QPainter& recorder, const QRectF& box, Maker make, const void* data,
                                  size_t bytes, double work)
{
    // On a painter of another device, the polyline sent below would be drawn for real, as the
    // diagonal of the box.
    if (!m_replayable || m_muted || !make || recorder.device() != m_device.get())
        return false;
    // The request waits on the stack while the painter updates the state and calls drawPolygon,
    // which recognises it by m_pendingMade and two points. AddMade then reports back through
    // `recorded`.
    PendingMade pending{make, data, bytes, work, false};
    m_pendingMade = &pending;
    // Through the painter, so that the state it holds reaches the
    // recording first.
    const QPointF corners[2] = {box.topLeft(), box.bottomRight()};
    recorder.drawPolyline(corners, 2);
    // AddMade clears this as well; here it covers a painter that never got as far as the engine. A
    // leftover pointer would refer to a dead local.
    m_pendingMade = nullptr;
    return pending.recorded;
}

void PaintRecording::AddMade(const QPointF* corners)
{
    PendingMade& pending = *m_pendingMade;
    m_pendingMade = nullptr;
    if (!m_replayable || m_muted)
        return;
    const QRectF box = QRectF(corners[0], corners[1]).normalized();
    const QTransform& t = m_current->transform;
    // What the device shows none of is left to the caller, so that what
    // it counts stays what one painter counts.
    const double margin = m_current->prepared ? m_current->penReach : PenReach(m_current->pen, t);
    const QRectF reach = t.isAffine() ? t.mapRect(box).adjusted(-margin, -margin, margin, margin)
                                      : QRectF(-1e9, -1e9, 2e9, 2e9);
    if (!reach.intersects(QRectF(QPointF(0.0, 0.0), QSizeF(m_size))))
        return;
    Command* made = NextCommand(Kind::Made);
    if (!made)
        return;
    Command& c = *made;
    // The bytes are stored in point cells, rounded up. With 16-byte points, 40 bytes take (40 +
    // 15) / 16 = 3 cells. Even an empty request gets one cell, so `make` has a pointer of its own.
    const size_t cells = (pending.bytes + sizeof(QPointF) - 1) / sizeof(QPointF);
    QPointF* kept = PointSpace(std::max<size_t>(cells, 1));
    // A raw copy: the data must not own anything or point into itself.
    std::memcpy(static_cast<void*>(kept), pending.data, pending.bytes);
    c.points = kept;
    c.count = qint32(cells);
    c.make = pending.make;
    pending.recorded = true;
    Recorded(c, box, pending.work);
}

// Completes a command: works out which device pixels it can touch, spreads its cost over the rows,
// counts it, and publishes it when enough has gathered. Everything else in the command must be set
// by now.
void PaintRecording::Recorded(Command& c, const QRectF& box, double work)
{
    const State& state = *c.state;
    const QTransform& t = state.transform;
    if (!t.isAffine())
    {
        // A projective drawing may land anywhere: every part draws it.
        c.reach = QRectF(-1e9, -1e9, 2e9, 2e9);
    }
    else
    {
        // An image has no stroke, so it needs a margin only for rounding, not the pen's.
        const double margin = c.kind == Kind::Image ? 2.0 : state.penReach;
        c.reach = t.mapRect(box).adjusted(-margin, -margin, margin, margin);
        // A comparison with NaN is false, so such a reach would meet no part and the call would
        // vanish. It is sent to every part instead.
        if (!std::isfinite(c.reach.left()) || !std::isfinite(c.reach.right()) ||
            !std::isfinite(c.reach.top()) || !std::isfinite(c.reach.bottom()))
            c.reach = QRectF(-1e9, -1e9, 2e9, 2e9);
    }
    // Spread over its rows.
    const int rows = int(m_rowWork.size());
    if (rows > 0)
    {
        // A reach from 10.2 to 12.9 with work 30 adds 10 to each of rows 10, 11 and 12. A call
        // wholly above or below the device is charged to the first or last row.
        const int top = std::clamp(int(std::floor(c.reach.top())), 0, rows - 1);
        const int bottom = std::clamp(int(std::floor(c.reach.bottom())), 0, rows - 1);
        const double cost = work / double(bottom - top + 1);
        for (int r = top; r <= bottom; ++r)
            m_rowWork[size_t(r)] += cost;
    }
    // The running total before this call. It lets FirstToKeep and Recycle get the points held
    // after a given command by one subtraction.
    c.pointsBefore = m_pointCount;
    ++m_count;
    m_pointCount += size_t(c.count);
    if (m_streaming &&
        (m_count - m_publishedCount >= kPublishCommands || m_pointCount - m_publishedPoints >= kPublishPoints))
        Publish(quint64(m_count), false);
    const size_t held = HeldBytes();
    m_mostHeld = std::max(m_mostHeld, held);
    // m_inFull keeps the callback from being entered again through calls it may itself record.
    if (m_full && !m_inFull && held > m_holdLimit)
    {
        m_inFull = true;
        m_full();
        m_inFull = false;
        // Nothing was let go of (the recording does not stream): asking
        // again at every call would not help.
        if (HeldBytes() > m_holdLimit)
            m_holdLimit = std::numeric_limits<size_t>::max();
    }
}

size_t PaintRecording::HeldBytes() const
{
    return (m_pointCount - m_drainedPoints) * sizeof(QPointF) + (m_count - m_drainedCount) * sizeof(Command);
}

void PaintRecording::SetHoldLimit(size_t bytes, std::function<void()> full)
{
    m_holdLimit = bytes;
    m_full = std::move(full);
}

// One reader's progress, written by its thread and read by the recording thread. m_slots owns it,
// so it remains valid for Drain after the Reader is gone.
struct PaintRecording::Slot
{
    // Calls drawn, of every part of the reader.
    std::atomic<size_t> drawn{0};
    // It stopped: the recording ended or was given up.
    std::atomic<bool> stopped{false};
};

// Also publishes again when the count is already out but its readers were not woken because of the
// gap. Without that, a drain could wait for a reader that sleeps.
void PaintRecording::PublishAll()
{
    if (m_streaming && m_replayable && (m_publishedCount != m_count || m_wokenCount != m_count))
        Publish(quint64(m_count), true);
}

// Finds the first command that may stay so that it and those after it take at most `bytes`. What
// is held shrinks as the start moves on, so halving the range finds the edge; at m_count nothing
// is held, so there is an answer even for 0 bytes.
size_t PaintRecording::FirstToKeep(size_t bytes) const
{
    auto kept = [&](size_t first)
    {
        const size_t points = first < m_count ? At(first).pointsBefore : m_pointCount;
        return (m_pointCount - points) * sizeof(QPointF) + (m_count - first) * sizeof(Command);
    };
    size_t low = m_drainedCount;
    size_t high = m_count;
    while (low < high)
    {
        const size_t middle = low + (high - low) / 2;
        if (kept(middle) <= bytes)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Blocks the recording thread until readers for `parts` parts have registered and each one still
// running has drawn far enough, then reuses what they are done with. With a hold limit, that is
// far enough to leave half the limit; without one, everything.
void PaintRecording::Drain(int parts)
{
    if (!m_streaming || !m_replayable)
        return;
    PublishAll();
    // Readers a little behind need not catch up: the recording goes on
    // while they draw what is left of the older half.
    const bool limited = m_holdLimit > 0 && m_holdLimit != std::numeric_limits<size_t>::max();
    const size_t needed = limited ? FirstToKeep(m_holdLimit / 2) : m_count;
    size_t drawn = m_count;
    {
        std::unique_lock<std::mutex> lock(m_readersLock);
        // A reader stores its progress and then looks at this flag, while this side sets the flag
        // and then looks at the progress, so at least one of them notices the other. Readers also
        // take m_readersLock before notifying, so the signal cannot fall between the test and the
        // sleep.
        m_draining = true;
        m_readersMoved.wait(lock,
                            [&]
                            {
                                // A reader that has not registered has no slot to wait for, and
                                // its commands would be reused before it drew them.
                                if (m_readParts < parts)
                                    return false;
                                for (const auto& slot : m_slots)
                                {
                                    if (slot->drawn.load() < needed && !slot->stopped.load())
                                        return false;
                                }
                                return true;
                            });
        m_draining = false;
        // The slowest running reader decides how much can go. Stopped readers draw nothing more
        // and do not count.
        for (const auto& slot : m_slots)
        {
            if (!slot->stopped.load())
                drawn = std::min(drawn, slot->drawn.load());
        }
    }
    Recycle(std::max(drawn, needed));
}

// Drain without the waiting: returns false at once if a reader is missing or has more than
// `keepBytes` left to draw. True also when the recording does not stream, as there is nothing to
// wait for.
bool PaintRecording::TryDrain(int parts, size_t keepBytes)
{
    if (!m_streaming || !m_replayable)
        return true;
    PublishAll();
    const size_t needed = FirstToKeep(keepBytes);
    size_t drawn = m_count;
    {
        std::lock_guard<std::mutex> lock(m_readersLock);
        if (m_readParts < parts)
            return false;
        for (const auto& slot : m_slots)
        {
            if (slot->stopped.load())
                continue;
            const size_t at = slot->drawn.load();
            if (at < needed)
                return false;
            drawn = std::min(drawn, at);
        }
    }
    Recycle(drawn);
    return true;
}

// Stops readers as soon as they can: the flag is tested before each command in Draw, so even a
// step under way is cut short, and the published word makes them return GivenUp.
void PaintRecording::Abandon()
{
    m_abandoned = true;
    m_streaming = false;
    Publish(quint64(m_publishedCount) | kGivenUp, true);
}

// Takes back the storage of the first `drawn` commands. No running reader may still need them.
// States are not taken back, since m_current and m_penStates may refer to any of them.
void PaintRecording::Recycle(size_t drawn)
{
    drawn = std::min(drawn, m_count);
    // The block being filled stays; the ones before it that every part drew
    // through go.
    const size_t current = m_count / kCommandBlock;
    const size_t through = std::min(current, drawn / kCommandBlock);
    for (size_t b = m_drainedCount / kCommandBlock; b < through; ++b)
    {
        if (m_commandBlocks[b])
            m_freeCommandBlocks.push_back(std::move(m_commandBlocks[b]));
    }
    // The list is sorted by `until`, so the first block still needed ends the search.
    while (!m_heldPoints.empty() && m_heldPoints.front().until <= drawn)
    {
        if (!m_heldPoints.front().large)
            m_sparePoints.push_back(std::move(m_heldPoints.front().block));
        m_heldPoints.pop_front();
    }
    if (drawn == m_count)
    {
        // No call still to draw uses any point or image held.
        m_pointsUsed = 0;
        for (size_t i = 0; i < m_images.used; ++i)
            m_images.blocks[i / 64][i % 64] = QImage();
        m_images.used = 0;
        for (size_t i = 0; i < m_paths.used; ++i)
            m_paths.blocks[i / 64][i % 64] = QPainterPath();
        m_paths.used = 0;
        // The readers caught up: the next slice wakes them soon.
        m_wakeGap = kFirstWakeGap;
    }
    // The command at `drawn` is in a block that was kept above, so it can still be read.
    m_drainedPoints = drawn < m_count ? At(drawn).pointsBefore : m_pointCount;
    m_drainedCount = drawn;
    ++m_drains;
}

// Ends the recording and publishes its full count, whether or not it was streaming, so that
// readers draw the rest and return. After a refusal the word also says that it was given up.
void PaintRecording::Prepare()
{
    m_streaming = false;
    Publish(quint64(m_count) | kEnded | (m_replayable ? 0 : kGivenUp), true);
}

// Brings `painter` from state `from` to state `to`, setting only what differs. `from` must be what
// the painter really holds; null sets everything. `pen` is the reader's own copy, so that its use
// count is not shared with other threads.
void PaintRecording::Apply(QPainter& painter, QPen& pen, const State* from, const State& to) const
{
    // The painter compares pens itself.
    if (!from || const_cast<QPen&>(from->pen).data_ptr() != const_cast<QPen&>(to.pen).data_ptr())
    {
        OwnPen(pen, to.pen);
        painter.setPen(pen);
    }
    if (!from || !(from->brush == to.brush))
        painter.setBrush(to.brush);
    if (!from || from->brushOrigin != to.brushOrigin)
        painter.setBrushOrigin(to.brushOrigin);
    if (!from || from->transform != to.transform)
        painter.setTransform(to.transform);
    if (!from || from->hints != to.hints)
    {
        // Turns off the hints the painter has beyond those wanted, then turns on the wanted ones.
        painter.setRenderHints(painter.renderHints() & ~to.hints, false);
        painter.setRenderHints(to.hints, true);
    }
    if (!from || from->opacity != to.opacity)
        painter.setOpacity(to.opacity);
    if (!from || from->composition != to.composition)
        painter.setCompositionMode(to.composition);
}

PaintRecording::Part::Part(QPainter* given, const QRectF& rect) : area(rect)
{
    // Room for the full number is reserved at once, so adding a painter does not move the entries.
    painters.reserve(kMostPainters);
    painters.emplace_back();
    painters.back().painter = given;
}

PaintRecording::Part::~Part() = default;
PaintRecording::Part::Part(Part&&) noexcept = default;
PaintRecording::Part& PaintRecording::Part::operator=(Part&&) noexcept = default;

// Finds a painter that already has `state`, to save switching states back and forth. With calls
// alternating between two states on an image, each state gets its own painter and neither is set
// again. Once the limit is reached, the painter unused for longest is switched over. `given`
// forces the caller's own painter.
QPainter& PaintRecording::Part::PainterFor(const PaintRecording& recording, const State* state, bool given)
{
    ++clock;
    if (given)
    {
        Kept& first = painters[0];
        if (first.applied != state)
            recording.Apply(*first.painter, first.pen, first.applied, *state);
        first.applied = state;
        first.used = clock;
        return *first.painter;
    }
    Kept* least = &painters[0];
    for (Kept& k : painters)
    {
        if (k.applied == state)
        {
            k.used = clock;
            return *k.painter;
        }
        if (k.used < least->used)
            least = &k;
    }
    if (!single && painters.size() < kMostPainters && painters[0].applied)
    {
        // Another view of the given painter's image, clipped as it is.
        QPainter& given = *painters[0].painter;
        QPaintDevice* device = given.device();
        // clipRegion is in logical coordinates, so it has to be read and set again under the same
        // transform. That needs one that can be inverted.
        if (device && device->devType() == QInternal::Image && given.transform().isInvertible())
        {
            const auto* image = static_cast<const QImage*>(device);
            // The view writes to the same pixels as the given painter; nothing is copied.
            // constBits is used because bits() could detach the image and leave the view with
            // other memory.
            auto view = std::make_unique<QImage>(const_cast<uchar*>(image->constBits()), image->width(),
                                                 image->height(), image->bytesPerLine(), image->format());
            view->setDevicePixelRatio(image->devicePixelRatio());
            if (!image->colorTable().isEmpty())
                view->setColorTable(image->colorTable());
            auto own = std::make_unique<QPainter>(view.get());
            if (own->isActive())
            {
                if (given.hasClipping())
                {
                    own->setTransform(given.transform());
                    own->setClipRegion(given.clipRegion());
                }
                Kept& made = painters.emplace_back();
                made.view = std::move(view);
                made.own = std::move(own);
                made.painter = made.own.get();
                least = &made;
            }
            else
            {
                // Remembered, so that a device which allows no second painter is not tried again
                // at each change of state.
                single = true;
            }
        }
        else
        {
            single = true;
        }
    }
    recording.Apply(*least->painter, least->pen, least->applied, *state);
    least->applied = state;
    least->used = clock;
    return *least->painter;
}

namespace
{
// QRectF::intersects of a reach (always of positive size) and a part,
// inline.
inline bool Meets(const QRectF& reach, const QRectF& part)
{
    // A reach that merely touches the edge does not meet the part, and an empty part meets
    // nothing.
    return reach.left() < part.right() && part.left() < reach.right() && reach.top() < part.bottom() &&
           part.top() < reach.bottom() && part.left() < part.right() && part.top() < part.bottom();
}
} // namespace

namespace
{
// Past this, in logical pixels, Qt clips a path's outline before filling
// it, by where the whole path reaches: a part fills all of such a path.
constexpr double kFillsWhole = 30000.0;

// The contours of `whole` that may leave pixels in `area` through `t`, as
// a path of the reader's own (the shared one's data is only read). A
// contour that reaches no row of the part crosses none of its rows, so the
// part fills the same pixels with or without it.
void PathForPart(const QPainterPath& whole, const QTransform& t, double penReach, const QRectF& area,
                 QPainterPath& out)
{
    out.clear();
    out.setFillRule(whole.fillRule());
    const int n = whole.elementCount();
    const QRectF all = t.mapRect(whole.controlPointRect());
    // Written as "not less than" so that a NaN bound also keeps all contours.
    const bool everyContour = !t.isAffine() || !(std::fabs(all.left()) < kFillsWhole) ||
                              !(std::fabs(all.right()) < kFillsWhole) || !(std::fabs(all.top()) < kFillsWhole) ||
                              !(std::fabs(all.bottom()) < kFillsWhole);
    // The pen's stroke, a pixel for antialiasing and one for rounding.
    const double margin = penReach + 2.0;
    const QRectF reach = area.adjusted(-margin, -margin, margin, margin);
    int start = 0;
    while (start < n)
    {
        // A contour runs from its MoveTo up to the next one. It is kept or left out whole, as a
        // cut contour would close along another line and fill differently.
        int end = start + 1;
        while (end < n && whole.elementAt(end).type != QPainterPath::MoveToElement)
            ++end;
        bool meets = everyContour;
        if (!meets)
        {
            // Control points are included. A curve lies within the hull of its control points, so
            // the box may be too large but not too small.
            const QPainterPath::Element& first = whole.elementAt(start);
            double x0 = first.x, x1 = first.x, y0 = first.y, y1 = first.y;
            for (int i = start + 1; i < end; ++i)
            {
                const QPainterPath::Element& e = whole.elementAt(i);
                x0 = std::min(x0, e.x);
                x1 = std::max(x1, e.x);
                y0 = std::min(y0, e.y);
                y1 = std::max(y1, e.y);
            }
            const QRectF box = t.mapRect(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
            meets = box.top() <= reach.bottom() && box.bottom() >= reach.top() && box.left() <= reach.right() &&
                    box.right() >= reach.left();
        }
        if (meets)
        {
            for (int i = start; i < end; ++i)
            {
                const QPainterPath::Element& e = whole.elementAt(i);
                switch (e.type)
                {
                case QPainterPath::MoveToElement:
                    out.moveTo(e.x, e.y);
                    break;
                case QPainterPath::LineToElement:
                    out.lineTo(e.x, e.y);
                    break;
                case QPainterPath::CurveToElement:
                    // A cubic is three elements: the CurveTo with the first control point, then
                    // two data elements with the second control point and the end. The loop skips
                    // those two after using them.
                    if (i + 2 < end)
                    {
                        const QPainterPath::Element& c2 = whole.elementAt(i + 1);
                        const QPainterPath::Element& to = whole.elementAt(i + 2);
                        out.cubicTo(e.x, e.y, c2.x, c2.y, to.x, to.y);
                        i += 2;
                    }
                    break;
                case QPainterPath::CurveToDataElement:
                    break;
                }
            }
        }
        start = end;
    }
}
} // namespace

// Draws commands `from` up to but not including `to`, each on the parts it reaches. Commands form
// the outer loop, so each part sees them in recorded order and made polylines can be shared among
// the parts. The commands must be published and not yet recycled.
void PaintRecording::Draw(Part* parts, int count, size_t from, size_t to, Made& made) const
{
    std::vector<QRectF> rects;
    for (size_t i = from; i < to; ++i)
    {
        if (m_abandoned.load(std::memory_order_relaxed))
            return;
        const Command& c = At(i);
        bool madeHere = false;
        for (int k = 0; k < count; ++k)
        {
            Part& part = parts[k];
            if (!Meets(c.reach, part.area))
                continue;
            if (c.kind == Kind::Path)
            {
                FillForPart(part, c, made);
                continue;
            }
            QPainter& painter = part.PainterFor(*this, c.state);
            const QPointF* p = c.points;
            switch (c.kind)
            {
            case Kind::Made:
            {
                Polylines& lines = made.scratch;
                // The points are made for the first part that needs them and used again for the
                // others of this reader.
                if (!madeHere)
                {
                    madeHere = true;
                    lines.points.clear();
                    lines.ends.clear();
                    lines.tally = 0;
                    c.make(p, lines);
                    // Several readers may make the same call. The first to swap the flag adds its
                    // counts, so the totals are as if one painter had drawn everything.
                    if (!c.counted.exchange(true, std::memory_order_relaxed))
                    {
                        made.points += qint64(lines.points.size());
                        made.tally += lines.tally;
                    }
                }
                // Each entry of `ends` is the index after a polyline's last point. Ends of 3 and 7
                // give points 0 to 2 and 3 to 6.
                qint32 begin = 0;
                for (const qint32 end : lines.ends)
                {
                    painter.drawPolyline(lines.points.data() + begin, end - begin);
                    begin = end;
                }
                break;
            }
            case Kind::Polyline:
                painter.drawPolyline(p, c.count);
                break;
            case Kind::OddEvenPolygon:
                painter.drawPolygon(p, c.count, Qt::OddEvenFill);
                break;
            case Kind::WindingPolygon:
                painter.drawPolygon(p, c.count, Qt::WindingFill);
                break;
            case Kind::ConvexPolygon:
                painter.drawConvexPolygon(p, c.count);
                break;
            case Kind::Points:
                painter.drawPoints(p, c.count);
                break;
            case Kind::Lines:
                painter.drawLines(p, c.count / 2);
                break;
            case Kind::Rects:
                rects.clear();
                for (int j = 0; j + 1 < c.count; j += 2)
                    rects.emplace_back(p[j], QSizeF(p[j + 1].x(), p[j + 1].y()));
                painter.drawRects(rects.data(), int(rects.size()));
                break;
            case Kind::Ellipse:
                painter.drawEllipse(QRectF(p[0], QSizeF(p[1].x(), p[1].y())));
                break;
            case Kind::Image:
                painter.drawImage(QRectF(p[0], QSizeF(p[1].x(), p[1].y())), *c.image,
                                  QRectF(p[2], QSizeF(p[3].x(), p[3].y())));
                break;
            case Kind::Path:
                FillForPart(part, c, made);
                break;
            }
        }
    }
}

void PaintRecording::FillForPart(Part& part, const Command& c, Made& made) const
{
    PathForPart(*c.path, c.state->transform, c.state->penReach, part.area, made.path);
    const QPainter& given = *part.painters[0].painter;
    QPaintDevice* device = given.device();
    // About what Qt's fill takes for each element of a path, and what the
    // fills of one recording may take at once.
    constexpr size_t kFillBytesPerElement = 600;
    constexpr size_t kMostFillBytes = size_t(2) << 30;
    const size_t cost = size_t(made.path.elementCount()) * kFillBytesPerElement;
    {
        std::unique_lock<std::mutex> lock(m_fillLock);
        // A fill starts when its estimate fits beside those running, or when none runs, so that a
        // path above the limit is not held back forever. At 600 bytes an element the limit is
        // about 3.58 million elements; a path of 4 million waits until it can run alone.
        m_fillDone.wait(lock, [&] { return m_fillBytes == 0 || m_fillBytes + cost <= kMostFillBytes; });
        m_fillBytes += cost;
    }
    if (device && device->devType() == QInternal::Image)
    {
        const auto* image = static_cast<const QImage*>(device);
        QImage view(const_cast<uchar*>(image->constBits()), image->width(), image->height(), image->bytesPerLine(),
                    image->format());
        view.setDevicePixelRatio(image->devicePixelRatio());
        // This painter lives just for one fill and is gone before the estimate is given back
        // below, along with what it held for the fill.
        QPainter painter(&view);
        if (given.hasClipping())
        {
            // The clip must be set under the transform it was read with. Apply then replaces the
            // transform, and the clip stays where it is on the device.
            painter.setTransform(given.transform());
            painter.setClipRegion(given.clipRegion());
        }
        QPen pen;
        Apply(painter, pen, nullptr, *c.state);
        painter.drawPath(made.path);
    }
    else
    {
        QPainter& painter = part.PainterFor(*this, c.state);
        painter.drawPath(made.path);
    }
    // The reader's own path goes too.
    made.path = QPainterPath();
    {
        std::lock_guard<std::mutex> lock(m_fillLock);
        m_fillBytes -= cost;
    }
    // Waiting fills differ in size, so all are woken: a single one might still not fit while
    // another would.
    m_fillDone.notify_all();
}

// Moves a reader's private counts to the shared totals. Zeroing them afterwards means calling it
// again adds nothing twice.
void PaintRecording::AddMadeCounts(Made& made) const
{
    if (made.points != 0)
        m_madePoints.fetch_add(made.points);
    if (made.tally != 0)
        m_madeTally.fetch_add(made.tally);
    made.points = 0;
    made.tally = 0;
}

// Draws on the calling thread without a Reader. After a drain, the calls before m_drainedCount are
// gone and are not drawn here.
void PaintRecording::Replay(QPainter& painter, const QRect& logicalRect) const
{
    Part part(&painter, QRectF(logicalRect));
    Made made;
    // The calls still held.
    Draw(&part, 1, m_drainedCount, m_count, made);
    AddMadeCounts(made);
}

PaintRecording::Reader::Reader(const PaintRecording& recording, QPainter* const* painters,
                               const QRect* logicalRects, int parts)
    : m_recording(recording)
{
    m_parts.reserve(size_t(std::max(parts, 0)));
    for (int k = 0; k < parts; ++k)
        m_parts.emplace_back(painters[k], QRectF(logicalRects[k]));
    // Drain walks m_slots on the recording thread, so registering takes the same lock. Slot and
    // part count are added together, so a drain cannot see one without the other.
    std::lock_guard<std::mutex> guard(recording.m_readersLock);
    recording.m_slots.push_back(std::make_unique<Slot>());
    m_slot = recording.m_slots.back().get();
    recording.m_readParts += std::max(parts, 0);
}

PaintRecording::Reader::~Reader()
{
    // Marked stopped before m_draining is tested, so a drain that starts now sees a stopped reader
    // and one already waiting is told.
    m_slot->stopped = true;
    if (m_recording.m_draining.load())
    {
        std::lock_guard<std::mutex> guard(m_recording.m_readersLock);
        m_recording.m_readersMoved.notify_all();
    }
}

// Draws what is published so far and returns when it has caught up, or when the recording has
// ended or was given up. The word is read again at each step: with 1000 commands out, the steps
// end at 256, 512, 768 and 1000, or further if more arrive meanwhile.
PaintRecording::Reader::Progress PaintRecording::Reader::DrawPublished()
{
    for (;;)
    {
        m_word = m_recording.m_published.load();
        if (m_word & kGivenUp)
        {
            m_slot->stopped = true;
            return Progress::GivenUp;
        }
        const size_t count = size_t(m_word & kCountMask);
        if (m_seen < count)
        {
            // A step at a time, so that a drain sees how far it got.
            const size_t to = std::min(count, m_seen + kPublishCommands);
            m_recording.Draw(m_parts.data(), int(m_parts.size()), m_seen, to, m_made);
            m_recording.AddMadeCounts(m_made);
            m_seen = to;
            // Stored only after the step is drawn, since the recording thread may reuse those
            // commands from this moment.
            m_slot->drawn = m_seen;
            // A drain waiting for this reader looks again.
            if (m_recording.m_draining.load())
            {
                std::lock_guard<std::mutex> guard(m_recording.m_readersLock);
                m_recording.m_readersMoved.notify_all();
            }
            continue;
        }
        if (m_word & kEnded)
        {
            m_slot->stopped = true;
            return Progress::Ended;
        }
        return Progress::More;
    }
}

// Sleeps until the published word differs from the one DrawPublished last saw; if it has changed
// already, this returns at once. The waiting count goes up before the word is tested, which
// Publish relies on when it finds no one waiting and skips the wake.
void PaintRecording::Reader::WaitForMore() const
{
    std::unique_lock<std::mutex> lock(m_recording.m_waitLock);
    m_recording.m_waiting.fetch_add(1);
    while (m_recording.m_published.load() == m_word)
        m_recording.m_wake.wait(lock);
    m_recording.m_waiting.fetch_sub(1);
}

// The whole life of a reader in one call, meant for a thread of its own: draws and waits until the
// end. False means the recording was given up, and the painters may hold part of the picture.
bool PaintRecording::Follow(QPainter* const* painters, const QRect* logicalRects, int parts) const
{
    Reader reader(*this, painters, logicalRects, parts);
    for (;;)
    {
        switch (reader.DrawPublished())
        {
        case Reader::Progress::Ended:
            return true;
        case Reader::Progress::GivenUp:
            return false;
        case Reader::Progress::More:
            reader.WaitForMore();
            break;
        }
    }
}
