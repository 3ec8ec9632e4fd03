// Printing the design: the canvas's view is replaced by one of the printer
// page for the time of the print and given back afterwards.

#include "app/canvas/EditWindow.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "app/canvas/OutlineWalker.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace
{
// The runner lives in a function-local static, so it is made on first use and shared by all
// windows. While it is empty, PrintDesign falls back to RunPrintDialog.
EditWindow::PrintDialogRunner& Runner()
{
    static EditWindow::PrintDialogRunner runner;
    return runner;
}

bool RunPrintDialog(QPrinter& printer, QWidget* parent, bool offerSelection)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QCoreApplication::translate("EditWindow", "Print your design"));
    if (offerSelection)
        dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    return dialog.exec() == QDialog::Accepted;
}

// Shapes on hidden layers do not print, nor do tool layers (guide lines
// reach 40 m and would shrink every print to nothing).
bool Prints(Shape* shape)
{
    const CutSetting* layer = shape->layer;
    return !shape->IsHidden() && !(layer && layer->IsTool());
}

QColor LayerColour(const CutSetting* layer)
{
    return layer && layer->layer && layer->layer->color.isValid() ? layer->layer->color : QColor(Qt::black);
}

void RefreshVariableText()
{
    if (Project* project = GetCurrentProject())
        project->RefreshVariableText();
}
} // namespace

void EditWindow::SetPrintDialogRunner(PrintDialogRunner runner)
{
    Runner() = std::move(runner);
}

void EditWindow::PrintDesign(bool colour)
{
    Project* project = GetCurrentProject();
    if (!project || project->CountShapes() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    const bool offerSelection = !CurrentSelection().isEmpty();
    const bool accepted =
        Runner() ? Runner()(printer, this, offerSelection) : RunPrintDialog(printer, this, offerSelection);
    if (!accepted)
        return;

    const QRectF R = QRectF(printer.pageLayout().paintRectPixels(printer.resolution()));
    const QRectF P = printer.pageRect(QPrinter::Millimeter);
    // Written as negated comparisons so that a NaN size is refused along with zero and negative
    // ones; the divisions below need sizes above zero.
    if (!(P.width() > 0.0) || !(R.width() > 0.0) || !(R.height() > 0.0) || !(P.height() > 0.0))
    {
        qDebug("Print skipped: the page has no printable size.");
        return;
    }
    const double D = R.width() / P.width();
    if (DebugLogEnabled)
        qDebug() << "Page DPmm:" << D << "DPI:" << D * 25.4;

    // Everything borrowed below is given back however the print ends.
    struct Restore
    {
        EditWindow* canvas;
        float zoom;
        Point2 centre;
        ~Restore()
        {
            canvas->m_printing = false;
            // The flag goes down before the refresh, so the variable texts are refreshed with
            // evaluation off. Zoom and centre are put back before UpdateTransform is called.
            EvaluateVariableText = false;
            RefreshVariableText();
            canvas->m_zoom = zoom;
            canvas->m_centre = centre;
            canvas->UpdateTransform();
            canvas->update();
        }
    } restore{this, m_zoom, m_centre};

    GetVariableTextSettings().LoadCsv(false);
    // The texts are refreshed before the bounds are measured, since the evaluated text may be
    // wider or narrower than what the canvas showed.
    EvaluateVariableText = true;
    RefreshVariableText();

    Rect2 B(0.0f, 0.0f, 0.0f, 0.0f);
    bool started = false;
    for (Shape* shape = project->FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
    {
        if (!Prints(shape))
            continue;
        const Rect2& bounds = shape->GetBounds();
        // The first printing shape replaces the empty box instead of joining it; otherwise the
        // document's origin would count as part of the design and pull the print off centre.
        if (!started)
            B = bounds;
        else
            B.Unite(bounds);
        started = true;
    }

    // A design that fits prints at true size, a larger one is shrunk to fit. On a page of 200 x
    // 280 mm with 4000 x 5600 pixels, a design 100 mm square gets min(4000/200, 5600/280) = 20
    // pixels per mm, one of 400 x 100 mm gets min(4000/400, 20) = 10.
    const double s = std::min(R.width() / std::max(double(B.width), P.width()),
                              R.height() / std::max(double(B.height), P.height()));
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    const Point2 centre = B.Center();
    m_centre = centre;
    QTransform view;
    // Qt applies the last call first: the design's centre moves to the origin, is scaled, then
    // goes to the middle of the page. The y scale is normally negative because document y grows
    // upwards and page y downwards; a mirrored axis takes the opposite sign.
    view.translate(R.width() / 2.0, R.height() / 2.0);
    view.scale(mirrorX ? -s : s, mirrorY ? s : -s);
    view.translate(-double(centre.x), -double(centre.y));
    bool invertible = false;
    const QTransform inverse = view.inverted(&invertible);
    if (!invertible)
        return;
    m_view = view;
    m_inverseView = inverse;
    // The absolute value is needed because mirroring makes m11 negative. At 20 pixels per mm this
    // gives 0.05 mm per pixel.
    MmPerPixel = float(std::fabs(inverse.m11()));
    PixelsPerMm = 1.0f / MmPerPixel;

    FrameCounters = CanvasFrameCounters();
    const float tolerance = DisplayTolerance();
    m_toleranceSq = tolerance * tolerance;
    // CollectLayerEntries leaves out shapes whose bounds miss this rectangle, so it has to
    // describe the page and no longer the window.
    m_visibleWorld = Rect2(MapToWorld(QPointF(0.0, 0.0)), MapToWorld(QPointF(R.width(), R.height())));
    m_screenRect = Rect2(0.0f, 0.0f, float(R.width()), float(R.height()));
    m_viewScreen = m_screenRect;

    m_printing = true;
    QPainter painter;
    if (!painter.begin(&printer))
    {
        qDebug("Print failed: the printer could not be opened.");
        return;
    }
    m_layerOrder.clear();
    m_layerEntries.clear();
    CollectLayerEntries(project->FirstShape(), XForm(), 0, false, false);
    // Layers come in ascending index, and each is finished before the next, so a higher index
    // covers a lower one where they overlap.
    for (auto it = m_layerOrder.cbegin(); it != m_layerOrder.cend(); ++it)
    {
        for (CutSetting* layer : it.value())
            PrintLayer(painter, layer, colour);
    }
    m_layerOrder.clear();
    m_layerEntries.clear();
    painter.end();
}

// Prints one layer in the order fill, outlines, bitmaps. Shapes without a layer arrive as a null
// layer and print as black lines without fill.
void EditWindow::PrintLayer(QPainter& painter, CutSetting* layer, bool colour)
{
    if (layer && layer->hide)
        return;
    const QList<LayerEntry> entries = m_layerEntries.value(layer);
    const QColor ink = colour ? LayerColour(layer) : QColor(Qt::black);
    const bool hasFill = layer ? layer->HasFill() : false;
    const bool hasLine = layer ? layer->HasLine() : true;
    const bool image =
        layer && !layer->SubLayersConst().isEmpty() && layer->SubLayersConst().first().type == CutType_Image;

    if (hasFill)
    {
        // All filled shapes of the layer share one path. With QPainterPath's default odd-even rule
        // a circle inside a square becomes a hole, which separate fills would paint over.
        QPainterPath fill;
        for (const LayerEntry& e : entries)
        {
            PathShape* path = e.shape->GetPath();
            if (e.shape->GetType() == ShapeType_Bitmap)
                continue;
            if (!e.shape->IsClosed() && !(path && path->IsClosedByPosition()))
                continue;
            SetPaintTransform(e.transform);
            AddOutlineToPath(fill, e.shape);
        }
        painter.setPen(Qt::NoPen);
        painter.fillPath(fill, ink);
    }
    if (hasLine)
    {
        painter.setBrush(Qt::NoBrush);
        // Points are already in page pixels, so both pens draw lines one device pixel wide.
        painter.setPen(colour ? QPen(ink, 0) : QPen(Qt::black, 1));
        for (const LayerEntry& e : entries)
        {
            if (e.shape->GetType() == ShapeType_Bitmap)
                continue;
            SetPaintTransform(e.transform);
            PrintOutline(painter, e.shape);
        }
    }
    if (image)
    {
        for (const LayerEntry& e : entries)
        {
            if (e.shape->GetType() != ShapeType_Bitmap)
                continue;
            SetPaintTransform(e.transform);
            PrintBitmap(painter, e.shape);
        }
    }
}

void EditWindow::PrintOutline(QPainter& painter, Shape* shape)
{
    PathShape* path = shape->GetPath();
    if (!path)
        return;
    // Without level of detail: every line end, and curves wherever they
    // meet the page.
    OutlineWalkOptions options;
    options.screen = m_screenRect;
    options.mergeClose = false;
    options.breakAtHiddenCurves = false;
    options.markCurves = CanvasDebug.drawing && CanvasDebug.bezierPoints;
    m_points.clear();
    WalkOutlineDirect(painter, path, options);
    // The walk flushes a polyline only when the next one starts, so the last one is still in
    // m_points here.
    FlushPoints(painter);
}

void EditWindow::PrintBitmap(QPainter& painter, Shape* shape)
{
    auto* bitmap = static_cast<BitmapShape*>(shape);
    if (bitmap->previewsStale)
        bitmap->RebuildPreviews();
    const QImage* image = bitmap->finalImage.isNull() ? bitmap->GetSourceImage() : &bitmap->finalImage;
    const QTransform& t = m_paintTransform;
    double mmX = 0.0;
    double mmY = 0.0;
    if (image && !image->isNull())
    {
        mmX = image->dotsPerMeterX() > 0 ? 1000.0 / image->dotsPerMeterX()
                                         : double(bitmap->Width) / image->width();
        mmY = image->dotsPerMeterY() > 0 ? 1000.0 / image->dotsPerMeterY()
                                         : double(bitmap->Height) / image->height();
    }
    // Page pixels per image pixel, taken from the lengths of the transform's rows so that rotation
    // does not matter. An image of 10000 dots per metre has 0.1 mm pixels; at 20 page pixels per
    // mm that makes 2. Without an image both stay 0 and the smallest preview is chosen.
    const double px = std::hypot(t.m11(), t.m12()) * mmX;
    const double py = std::hypot(t.m21(), t.m22()) * mmY;
    const bool small = px <= 0.25 || py < 0.25;
    const bool tiny = small && (px < 0.125 || py < 0.125);
    const QPixmap& pixmap = tiny    ? bitmap->eighthPreview
                            : small ? bitmap->quarterPreview
                                    : bitmap->fullPreview;
    if (pixmap.isNull())
        return;
    const bool smooth = (px < 1.0 || py < 1.0) && px > 0.25 && py >= 0.25;
    const QTransform previous = painter.transform();
    // The tiny turn keeps the printer on its transformed-pixmap path.
    const QTransform placed = QTransform::fromTranslate(-bitmap->HalfWidth, -bitmap->HalfHeight) * t *
                              QTransform().rotate(0.00001, Qt::ZAxis);
    painter.setTransform(placed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.setOpacity(1.0);
    painter.drawPixmap(QRectF(0.0, 0.0, bitmap->Width, bitmap->Height), pixmap, QRectF(pixmap.rect()));
    // Outlines are drawn in page pixels, so a transform left on the painter would move the next
    // layer's lines.
    painter.setTransform(previous);
}
