/*
 * Draws a planned job up to a chosen step, with a cross at the head, and lets the user pan and
 * zoom. SetJob runs the simulator once for the totals and then rewinds it. Each paint steps that
 * same simulator on from where the last one stopped and adds finished segments to a back buffer,
 * while the segment in progress goes to the screen only. Changes of look, view or size, and steps
 * backwards, go through Restart, which rewinds the simulator and has the buffer cleared. SaveImage
 * borrows the simulator too and restarts the view afterwards.
 */
#include "dialogs/jobrun/SimulationWidget.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace
{
// Workspace colour roles of the theme.
constexpr int RolePreviewBackground = 48;
constexpr int RolePreviewMove = 51;
constexpr int RolePreviewProps = 54;
constexpr int RolePreviewPlungeRapid = 57;
constexpr int RolePreviewBacklash = 59;

QColor Role(int role)
{
    return GetCoreServices().theme.GetLayerColor(role);
}

// Turns a lightness of 0.1 into 0.9 and keeps hue, saturation and alpha. Greys have no hue; Qt
// reports -1 for it and accepts that back.
QColor InvertLightness(const QColor& c)
{
    float h = 0.0f;
    float s = 0.0f;
    float l = 0.0f;
    float a = 0.0f;
    c.getHslF(&h, &s, &l, &a);
    return QColor::fromHslF(h, s, 1.0f - l, a);
}

bool Antialiasing()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->Antialiasing;
}

// When set, paintEvent drops its time budget and draws everything in one go, without intermediate
// pictures.
bool ReduceMotion()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->ReduceMotion;
}

// The view flips an axis where the canvas does.
bool MirrorX()
{
    // Sends (1, 1) through the canvas's own mirror function and reads the sign, so the rule for
    // mirroring stays in one place.
    return AppPrefs::ApplyAxisMirror(Point2(1.0f, 1.0f)).x < 0.0f;
}

bool MirrorY()
{
    return AppPrefs::ApplyAxisMirror(Point2(1.0f, 1.0f)).y < 0.0f;
}

// Power 0.5 gives 127 and 1.0 gives 255; values outside 0 to 1 are held to the ends.
int GreyOf(float power)
{
    return std::clamp(int(power * 255.0f), 0, 255);
}
} // namespace

// Cuts to whole seconds: 3725.9 is 62 minutes and 5 seconds and reads 1:02:05, while 65 reads
// 1:05. NaN, infinite and negative times become 0, and the upper limit keeps the conversion to
// integers in range.
QString FormatPreviewTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0)
        seconds = 0.0;
    seconds = std::min(seconds, 1e12);
    const qint64 totalMinutes = qint64(seconds / 60.0);
    const qint64 secs = qint64(seconds - double(totalMinutes) * 60.0);
    const qint64 hours = totalMinutes / 60;
    const qint64 minutes = totalMinutes - hours * 60;
    if (hours < 1)
        return QString::asprintf("%lld:%02lld", static_cast<long long>(minutes), static_cast<long long>(secs));
    return QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(hours), static_cast<long long>(minutes),
                             static_cast<long long>(secs));
}

// t is the share of b in 255ths: 0 gives a, 255 gives b, and 127 between black and white gives
// 127.
QColor BlendColors(const QColor& a, const QColor& b, int t)
{
    t = std::clamp(t, 0, 255);
    auto mix = [t](int x, int y) { return (x * (255 - t) + y * t) / 255; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()),
                  mix(a.alpha(), b.alpha()));
}

// Rounds to the nearest step and adds one, so unless the cap applies the last step lies past the
// end of the job and shows it whole. A job of no length has 1 step. Clamping happens in double,
// before a large value could overflow the 32 bit result.
qint32 SimulationWidget::StepCountOf(double totalSeconds)
{
    if (!std::isfinite(totalSeconds))
        totalSeconds = 0.0;
    const double count = std::trunc(totalSeconds * StepsPerSecond + 0.5) + 1.0;
    return qint32(std::clamp(count, 1.0, double(MaxStepCount)));
}

SimulationWidget::SimulationWidget(QWidget* parent) : QWidget(parent)
{
    headPen = QPen(Role(RolePreviewPlungeRapid), 2.0);
    Restart();
    timer.start(100, Qt::CoarseTimer, this);
}

// Keeps the plan pointer for painting and fills itemSources for OutputIndexOf. With fit false the
// view stays where it is, unless no earlier job has been fitted.
void SimulationWidget::SetJob(CutBuilder* newPlan, const Point2& start, bool fit, const JobOptions& options,
                              const QByteArray& jobText)
{
    plan = newPlan;
    simulator.LoadJob(plan, GetCurrentDevice(), GetCurrentProtocol(), options, start, jobText, &itemSources);
    QElapsedTimer clock;
    clock.start();
    // A complete run gives the distances and times copied below; the Restart after them rewinds
    // for playback.
    simulator.Run();
    qDebug().noquote() << "Simulation took" << clock.elapsed() << "ms";

    cutDistance = simulator.cutDistance;
    cutTime = simulator.cutTime;
    rapidDistance = simulator.travelDistance;
    rapidTime = simulator.travelTime;
    totalTime = simulator.totalTime;
    stepCount = StepCountOf(totalTime);

    Restart();
    Rect2 bounds;
    if (plan)
        plan->GetOutputBounds(bounds);
    jobBounds = bounds;
    if (currentStep == 0 || currentStep > stepCount)
        Restart();
    // Starts on the finished job, the same position the dialog gives its slider.
    currentStep = stepCount;
    complete = false;
    update();

    if (fit || !fitted)
    {
        Rect2 frame = jobBounds;
        // An empty job is framed as 100 by 100 and leaves fitted false, so the next job is framed
        // even if fit is not asked for. update() above only queues a paint, so the frame set here
        // still counts for it.
        const bool empty = frame.width == 0.0f && frame.height == 0.0f;
        if (empty)
            frame = Rect2(0.0f, 0.0f, 100.0f, 100.0f);
        viewExtents = Point2(frame.width, frame.height);
        viewCentre = Point2(frame.x + frame.width / 2.0f, frame.y + frame.height / 2.0f);
        fitted = !empty;
    }
}

// Translates an item of the simulated list to its entry in the output list; -1 tells the caller
// there is none.
qint32 SimulationWidget::OutputIndexOf(qint32 item) const
{
    return item >= 0 && item < itemSources.size() ? itemSources.at(item) : -1;
}

// The buffer holds what the simulator has stepped through, so the two must start over together.
// Anything that changes where or how finished lines appear has to call this, and then update().
void SimulationWidget::Restart()
{
    simulator.Reset(false);
    complete = false;
    needsClear = true;
}

void SimulationWidget::SetInvert(bool on)
{
    invert = on;
    Restart();
    update();
}

void SimulationWidget::SetShowTraversals(bool on)
{
    showTraversals = on;
    Restart();
    update();
}

void SimulationWidget::SetShadeByPower(bool on)
{
    shadeByPower = on;
    Restart();
    update();
}

void SimulationWidget::SetCurrentStep(qint32 step)
{
    // Going forward only adds lines to the picture. Going back would need lines removed, so
    // everything is drawn again from the start.
    if (step < currentStep || currentStep == 0)
        Restart();
    currentStep = step;
    complete = false;
    update();
}

void SimulationWidget::ZoomBy(float factor)
{
    zoom = std::clamp(zoom * factor, MinZoom, MaxZoom);
    Restart();
    UpdateTransform();
    update();
}

// Fits the extents into the widget with one scale for both axes. For 800 by 600 pixels and extents
// of 400 by 200 at zoom 1, the scale is min(2, 3) = 2 and pixelSize is 0.5. An extent of zero, as
// with a straight line, is taken as 100 to avoid a division by zero.
void SimulationWidget::UpdateTransform()
{
    const double w = width();
    const double h = height();
    const double vw = viewExtents.x > 0.0f ? viewExtents.x : 100.0;
    const double vh = viewExtents.y > 0.0f ? viewExtents.y : 100.0;
    const double s = std::min(w / vw, h / vh) * double(zoom);
    QTransform t;
    // QTransform applies the last call first: a point is moved by the centre, then scaled, then
    // put in the middle of the widget. Screen y grows downwards, so y is negated unless the axis
    // is mirrored.
    t.translate(w / 2.0, h / 2.0);
    t.scale(MirrorX() ? -s : s, MirrorY() ? s : -s);
    t.translate(-double(viewCentre.x), -double(viewCentre.y));
    transform = t;
    inverse = t.inverted();
    pixelSize = float(std::fabs(inverse.m11()));
}

void SimulationWidget::paintEvent(QPaintEvent* /*event*/)
{
    const qreal ratio = devicePixelRatioF();
    const QSize deviceSize(int(width() * ratio), int(height() * ratio));
    // The buffer is in device pixels while its ratio lets the painter work in widget coordinates.
    // A new size means an empty image, so drawing restarts.
    if (backBuffer.isNull() || backBuffer.size() != deviceSize)
    {
        backBuffer = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
        backBuffer.setDevicePixelRatio(ratio);
        Restart();
    }

    QColor background = Role(RolePreviewBackground);
    QColor line = Role(RolePreviewBacklash);
    if (invert)
    {
        background = InvertLightness(background);
        line = InvertLightness(line);
    }
    const QPen cutPen(line);
    const QPen movePen(Role(RolePreviewMove));
    const bool antialias = Antialiasing();

    // The transform is renewed only together with a cleared buffer, so lines added over several
    // paints line up.
    if (needsClear || !plan || plan->output.isEmpty())
    {
        backBuffer.fill(background);
        UpdateTransform();
        needsClear = false;
        QPainter bed(&backBuffer);
        bed.setRenderHint(QPainter::Antialiasing, antialias);
        bed.setPen(QPen(QBrush(Role(RolePreviewProps)), 2.0, Qt::SolidLine));
        bed.setBrush(Qt::NoBrush);
        const Point2 size = GetAppGlobals().workspace.bedSize;
        bed.drawRect(QRectF(transform.map(QPointF(0.0, 0.0)), transform.map(QPointF(size.x, size.y))));
    }

    QPainter painter(&backBuffer);
    painter.setRenderHint(QPainter::Antialiasing, antialias);
    QElapsedTimer stopwatch;
    stopwatch.start();
    targetTime = double(currentStep) / StepsPerSecond;
    simulator.playbackTime = targetTime;
    // No shaded pen yet: the first cut chooses one.
    float lastPower = -1.0f;
    painter.setPen(cutPen);
    const bool budget = !ReduceMotion();
    Point2 start;
    Point2 end;
    float power = -1.0f;
    float fraction = 0.0f;
    bool whole = false;
    qint64 count = 0;
    // Lines of one pen go to the painter together: the same lines, drawn in
    // the same order, for a fraction of the calls.
    QVector<QLineF> lines;
    lines.reserve(1024);
    bool batchIsMove = false;
    // The pen in force at the flush colours the whole batch, so the batch must go out before the
    // pen changes. The cut pen is put back after a batch of moves, which keeps lastPower true.
    auto flush = [&]
    {
        if (lines.isEmpty())
            return;
        if (batchIsMove)
        {
            const QPen previous = painter.pen();
            painter.setPen(movePen);
            painter.drawLines(lines);
            painter.setPen(previous);
        }
        else
        {
            painter.drawLines(lines);
        }
        lines.clear();
    };
    for (;;)
    {
        whole = simulator.StepTo(start, end, power, fraction);
        // StepTo gives false when playback reaches targetTime; start, end and fraction then
        // describe the segment in progress.
        if (!whole)
        {
            complete = true;
            break;
        }
        const QPointF a = transform.map(QPointF(start.x, start.y));
        const QPointF b = transform.map(QPointF(end.x, end.y));
        if (power >= 0.0f)
        {
            // Compares power only when shading, so an unshaded job draws cuts of different power
            // in one batch.
            if (batchIsMove || (shadeByPower && power != lastPower))
                flush();
            batchIsMove = false;
            if (shadeByPower && power != lastPower)
            {
                painter.setPen(QPen(BlendColors(background, line, GreyOf(power))));
                lastPower = power;
            }
            lines.append(QLineF(a, b));
        }
        else if (showTraversals)
        {
            if (!batchIsMove)
                flush();
            batchIsMove = true;
            lines.append(QLineF(a, b));
        }
        if (lines.size() >= 1024)
            flush();
        // The clock is read once every 1024 segments, as reading it each time would cost too much.
        // After 100 ms the loop stops with complete still false, and the next paint goes on from
        // here.
        if (budget && (++count & 1023) == 0 && stopwatch.elapsed() > 100)
            break;
    }
    flush();
    painter.end();
    if (!complete)
    {
        // The rest follows as soon as the events waiting now are handled,
        // not at the next tick.
        QTimer::singleShot(0, this, [this] { update(); });
    }

    QPainter screen(this);
    screen.setRenderHint(QPainter::Antialiasing, antialias);
    screen.drawImage(QPointF(0.0, 0.0), backBuffer);
    QPointF head = transform.map(QPointF(end.x, end.y));
    // The segment in progress must not enter the buffer, because a later paint draws it again,
    // longer or whole. From (0, 0) to (10, 0) with a fraction of 0.25 the head stands at (2.5, 0).
    if (!whole)
    {
        const Point2 partialEnd(start.x + (end.x - start.x) * fraction, start.y + (end.y - start.y) * fraction);
        const QPointF a = transform.map(QPointF(start.x, start.y));
        head = transform.map(QPointF(partialEnd.x, partialEnd.y));
        if (fraction > 0.0f)
        {
            if (power >= 0.0f)
            {
                screen.setPen(shadeByPower ? QPen(BlendColors(background, line, GreyOf(power))) : cutPen);
                screen.drawLine(a, head);
            }
            else if (showTraversals)
            {
                screen.setPen(movePen);
                screen.drawLine(a, head);
            }
        }
    }
    screen.setPen(headPen);
    screen.drawLine(head + QPointF(-8.0, 0.0), head + QPointF(8.0, 0.0));
    screen.drawLine(head + QPointF(0.0, -8.0), head + QPointF(0.0, 8.0));
    if (!complete)
        PaintDrawingNotice(screen, background);
}

// The added 12 by 8 leaves 6 pixels beside and 4 above and below the centred text.
QRect SimulationWidget::DrawingNoticeRect() const
{
    const QFontMetrics metrics(font());
    const QSize text = metrics.size(Qt::TextSingleLine, DrawingNoticeText());
    return QRect(QPoint(6, 6), text + QSize(12, 8));
}

QString SimulationWidget::DrawingNoticeText()
{
    return tr("Drawing...");
}

void SimulationWidget::PaintDrawingNotice(QPainter& painter, const QColor& background)
{
    // Until the picture holds the whole job it says so.
    const QRect box = DrawingNoticeRect();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    // A box in the background colour keeps the text readable over lines already drawn.
    painter.setBrush(background);
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Role(RolePreviewProps));
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, DrawingNoticeText());
}

// Replays the job up to the current step in black and white, without the theme colours, the bed
// outline or the head, at the view's pixel size. Returns false on an empty view, leaving reason
// untouched.
bool SimulationWidget::SaveImage(const QString& path, bool transparent, QString* reason)
{
    const qreal ratio = backBuffer.isNull() ? devicePixelRatioF() : backBuffer.devicePixelRatio();
    const QSize size = backBuffer.isNull() ? QSize(int(width() * ratio), int(height() * ratio)) : backBuffer.size();
    if (size.isEmpty())
        return false;
    QImage image(size, QImage::Format_ARGB32);
    image.setDevicePixelRatio(ratio);
    QColor fill = invert ? QColor(0, 0, 0) : QColor(255, 255, 255);
    if (transparent)
        fill.setAlpha(0);
    image.fill(fill);
    UpdateTransform();

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, Antialiasing());
    const QPen cutPen(invert ? QColor(255, 255, 255) : QColor(0, 0, 0));
    const QPen movePen(QColor(255, 0, 0, 64));
    painter.setPen(cutPen);
    // The simulator is shared with the view, so its position is lost here and the Restart below is
    // required.
    simulator.Reset(false);
    simulator.playbackTime = double(currentStep) / StepsPerSecond;
    int lastGrey = -1;
    auto shadedPen = [&](float power)
    {
        const int g = GreyOf(power);
        if (g != lastGrey)
        {
            // More power gives more contrast: 0.8 is grey 204, drawn as 51 on white or, inverted,
            // as 204 on black.
            const int level = invert ? g : 255 - g;
            painter.setPen(QPen(QColor(level, level, level)));
            lastGrey = g;
        }
    };
    Point2 start;
    Point2 end;
    float power = -1.0f;
    float fraction = 0.0f;
    bool whole = true;
    while (whole)
    {
        whole = simulator.StepTo(start, end, power, fraction);
        Point2 to = end;
        if (!whole)
        {
            // Playback ended exactly on a segment's start, so no part of it is left to draw.
            if (fraction <= 0.0f)
                break;
            to = Point2(start.x + (end.x - start.x) * fraction, start.y + (end.y - start.y) * fraction);
        }
        const QPointF a = transform.map(QPointF(start.x, start.y));
        const QPointF b = transform.map(QPointF(to.x, to.y));
        if (power >= 0.0f)
        {
            if (shadeByPower)
                shadedPen(power);
            painter.drawLine(a, b);
        }
        else if (showTraversals)
        {
            // The pen is put back so that it still matches lastGrey for the next cut.
            const QPen previous = painter.pen();
            painter.setPen(movePen);
            painter.drawLine(a, b);
            painter.setPen(previous);
        }
    }
    painter.end();
    // The view's own drawing starts over from the rewound playback.
    Restart();
    update();
    // Through a replacing file: a write the disk refuses is told, with why,
    // and leaves no half image.
    ReplacingFile file(path);
    bool saved = file.open(QIODevice::WriteOnly);
    if (saved)
    {
        QImageWriter writer(&file, QFileInfo(path).suffix().toLatin1());
        saved = writer.write(image) && file.commit();
        // The file's reason, if there is one, goes before the writer's message.
        if (!saved && reason)
            *reason = file.reason().isEmpty() ? writer.errorString() : file.reason();
        if (!saved)
            file.cancelWriting();
    }
    else if (reason)
    {
        *reason = file.reason();
    }
    return saved;
}

void SimulationWidget::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer.timerId())
    {
        QWidget::timerEvent(event);
        return;
    }
    // Asks for another paint as long as the picture has not reached the current step.
    if (!complete)
        update();
}

void SimulationWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
    {
        dragging = true;
        lastMouse = event->position();
    }
}

void SimulationWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton)
        dragging = false;
}

void SimulationWidget::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (!dragging)
        return;
    // Brings pixelSize up to date, as the zoom or the widget size may have changed since the last
    // clear.
    UpdateTransform();
    const QPointF position = event->position();
    const QPointF raw = position - lastMouse;
    const Point2 delta = AppPrefs::ApplyAxisMirror(Point2(float(raw.x()), float(raw.y())));
    const float dx = delta.x * pixelSize;
    const float dy = delta.y * pixelSize;
    // The centre moves against the drag: at a pixelSize of 0.5, 10 pixels to the right take 5 off
    // x. Screen y runs the other way, hence the plus.
    viewCentre.x -= dx;
    viewCentre.y += dy;
    // The same shift in job coordinates keeps the transform in step with the new centre without
    // computing it afresh.
    transform.translate(double(dx), double(-dy));
    inverse = transform.inverted();
    lastMouse = position;
    Restart();
    update();
}

void SimulationWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)
        return;
    // Slightly below 1, so the framed job gets a margin.
    zoom = 0.92f;
    viewCentre = Point2(jobBounds.x + jobBounds.width / 2.0f, jobBounds.y + jobBounds.height / 2.0f);
    UpdateTransform();
    Restart();
    update();
}

void SimulationWidget::wheelEvent(QWheelEvent* event)
{
    const AppPrefs* prefs = GetAppPrefs();
    const int delta = event->angleDelta().y();
    // Small movements are collected until they make a step of 40: three of 15 give 45, one step
    // and a remainder of 5. Division cuts towards zero, so the remainder keeps its sign when
    // scrolling back.
    const int r = wheelRemainder + ((prefs && prefs->InvertMouseZoom) ? -delta : delta);
    const int steps = r / 40;
    wheelRemainder = r - steps * 40;
    if (steps == 0)
        return;
    // A delta of 120 is 3 steps and zooms by about 1.176; the same back gives 0.85, which nearly
    // cancels it.
    const double k = double(steps) / 3.0;
    const double factor = k >= 0.0 ? std::pow(1.1764705, k) : std::pow(0.85, -k);
    UpdateTransform();
    const QPointF p = inverse.map(event->position());
    // Keeps the point under the cursor in place: with the cursor at 10, the centre at 0 and a
    // factor of 2 the centre moves to 5, half as far away at twice the scale.
    viewCentre.x = float(p.x() - (p.x() - double(viewCentre.x)) / factor);
    viewCentre.y = float(p.y() - (p.y() - double(viewCentre.y)) / factor);
    zoom = std::clamp(float(double(zoom) * factor), MinZoom, MaxZoom);
    Restart();
    UpdateTransform();
    update();
}
