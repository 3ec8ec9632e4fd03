/*
 * Keeps the trace settings on the form, a `Tracer` and the preview in step. Changes that affect
 * the outlines go through ScheduleTrace, which queues DoTrace on the event loop; DoTrace copies
 * the form into the tracer, runs it and rebuilds `previewShapes` from a clone of the picture and
 * the tracer's paths. The opener has to call SetBitmap before that queued call runs, as DoTrace
 * does nothing without a source. Acceptance moves the paths from the tracer to `tracedShapes`.
 */
#include "dialogs/image/TraceImageDialog.h"

#include "ui_TraceImageDialog.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/services/Core_Docs.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "dialogs/image/PreviewWidget.h"
#include "widgets/SwitchStyle.h"

#include <QKeyEvent>
#include <QTimer>

#include <exception>

TraceImageDialog::TraceImageDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TraceImageDialog>())
{
    ui->setupUi(this);
    for (QCheckBox* box : {ui->cbTraceTransparency, ui->cbSketchTrace, ui->cbDeleteImageAfterTrace})
        ApplySwitchStyle(box);
    const AppPrefs* prefs = GetAppPrefs();
    ui->cbDeleteImageAfterTrace->setChecked(prefs && prefs->DeleteAfterTrace);
    PreviewWidget* preview = ui->pwPreview;
    preview->allowDragRect = true;
    preview->hasDragRect = false;
    preview->SetShowTravel(false);
    preview->SetPowerShading(false);
    preview->pixelSpaceBitmap = true;
    // Traced paths show whatever the passes of the layer they will get.
    preview->countAllPaths = true;
    preview->pathColor = QColor(255, 0, 255, 255);
    preview->SetShapes(&previewShapes, true);
    connect(preview, &PreviewWidget::dragRectChanged, this, &TraceImageDialog::pw_dragRectChanged);
    // `updating` starts true, so threshold and cutoff signals raised during set-up are ignored.
    // The first trace is only queued here, which leaves the opener time to set the bitmap.
    updating = false;
    ScheduleTrace();
}

// The preview widget is a child, deleted by the base class destructor after `previewShapes` and
// the tracer are gone, so it has to let go of the list first. Only the bitmap clone is deleted by
// hand; the paths in the list are borrowed from the tracer.
TraceImageDialog::~TraceImageDialog()
{
    // The preview must not paint a list whose shapes are going.
    ui->pwPreview->SetShapes(nullptr, false);
    delete previewBitmap;
}

PreviewWidget* TraceImageDialog::Preview() const
{
    return ui->pwPreview;
}

// False until acceptance copies the switch; SetDeleteSource moves only the switch, so its effect
// shows here after OK.
bool TraceImageDialog::DeleteSource() const
{
    return deleteImageAfterTrace;
}

void TraceImageDialog::SetDeleteSource(bool on)
{
    ui->cbDeleteImageAfterTrace->setChecked(on);
}

// The trace runs once the current handler has returned, and is dropped if the dialog is destroyed
// first. Calls are not merged: two changes queue two traces.
void TraceImageDialog::ScheduleTrace()
{
    QTimer::singleShot(0, this, &TraceImageDialog::DoTrace);
}

// Keeps slider and spin box equal and the cutoff at or below the threshold: with cutoff 80, a
// threshold of 50 pulls the cutoff down to 50. The setValue calls raise the same signals again;
// `updating` stops them, so one change queues one trace.
void TraceImageDialog::ThresholdChanged(int v)
{
    if (updating)
        return;
    updating = true;
    ui->hsThreshold->setValue(v);
    ui->sbThreshold->setValue(v);
    if (ui->sbCutoff->value() > v)
    {
        ui->sbCutoff->setValue(v);
        ui->hsCutoff->setValue(v);
    }
    updating = false;
    ScheduleTrace();
}

// Mirror of ThresholdChanged: with threshold 60, a cutoff of 90 lifts the threshold to 90.
void TraceImageDialog::CutoffChanged(int v)
{
    if (updating)
        return;
    updating = true;
    ui->hsCutoff->setValue(v);
    ui->sbCutoff->setValue(v);
    if (ui->sbThreshold->value() < v)
    {
        ui->sbThreshold->setValue(v);
        ui->hsThreshold->setValue(v);
    }
    updating = false;
    ScheduleTrace();
}

void TraceImageDialog::on_sbThreshold_valueChanged(int arg1)
{
    ThresholdChanged(arg1);
}

void TraceImageDialog::on_hsThreshold_valueChanged(int value)
{
    ThresholdChanged(value);
}

void TraceImageDialog::on_sbCutoff_valueChanged(int arg1)
{
    CutoffChanged(arg1);
}

void TraceImageDialog::on_hsCutoff_valueChanged(int value)
{
    CutoffChanged(value);
}

void TraceImageDialog::on_sbTurdSize_valueChanged(int)
{
    ScheduleTrace();
}

void TraceImageDialog::on_sbCornerSmooth_valueChanged(double)
{
    ScheduleTrace();
}

void TraceImageDialog::on_sbCurveOpt_valueChanged(double)
{
    ScheduleTrace();
}

void TraceImageDialog::on_cbTraceTransparency_stateChanged(int)
{
    ScheduleTrace();
}

void TraceImageDialog::on_cbSketchTrace_stateChanged(int arg1)
{
    const bool band = arg1 == 0;
    ui->lblCutoff->setEnabled(band);
    ui->sbCutoff->setEnabled(band);
    ui->hsCutoff->setEnabled(band);
    ScheduleTrace();
}

void TraceImageDialog::on_pbFade_clicked(bool checked)
{
    ui->pwPreview->imageAlpha = checked ? 96 : 255;
    ui->pwPreview->RestartDrawing();
}

void TraceImageDialog::on_pbShowPoints_clicked(bool checked)
{
    ui->pwPreview->showPoints = checked;
    ui->pwPreview->RestartDrawing();
}

void TraceImageDialog::on_pbClearBoundary_clicked()
{
    // Writing the preview's field does not by itself reach pw_dragRectChanged, so the flag is
    // cleared and the trace queued here.
    hasBoundary = false;
    ui->pwPreview->hasDragRect = false;
    ui->pwPreview->update();
    ScheduleTrace();
}

void TraceImageDialog::pw_dragRectChanged()
{
    hasBoundary = ui->pwPreview->hasDragRect;
    if (hasBoundary)
        boundary = ui->pwPreview->dragRect;
    ScheduleTrace();
}

void TraceImageDialog::on_TraceImageDialog_accepted()
{
    previewShapes.clear();
    ui->pwPreview->SetShapes(&previewShapes, false);
    for (PathShape*& path : tracer.results)
    {
        if (!path)
            continue;
        tracedShapes.append(path);
        // Nulling the slot completes the handover: the path now belongs to the opener and must not
        // stay reachable through the tracer.
        path = nullptr;
    }
    deleteImageAfterTrace = ui->cbDeleteImageAfterTrace->isChecked();
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->DeleteAfterTrace = deleteImageAfterTrace;
}

void TraceImageDialog::DoTrace()
{
    if (!sourceBitmap)
        return;
    QImage image = sourceBitmap->GetAdjustedImage();
    if (image.isNull() && sourceBitmap->GetSourceImage())
        image = *sourceBitmap->GetSourceImage();
    try
    {
        // The image and the result layer are set once; later runs change only the settings below.
        if (firstTrace)
        {
            tracer.SetImage(image);
            tracer.resultLayer = GetCurrentCutSetting(false);
        }
        tracer.sketchTrace = ui->cbSketchTrace->isChecked();
        tracer.traceTransparency = ui->cbTraceTransparency->isChecked();
        tracer.threshold = ui->sbThreshold->value();
        tracer.cutoff = ui->sbCutoff->value();
        tracer.turdSize = ui->sbTurdSize->value();
        tracer.curveTolerance = float(ui->sbCurveOpt->value());
        tracer.cornerSmoothing = float(ui->sbCornerSmooth->value());
        tracer.useBoundary = hasBoundary;
        if (hasBoundary)
            tracer.boundary = boundary;
        ++traceCount;
        if (!tracer.Trace())
            qDebug() << "Trace failed";
    }
    catch (...)
    {
        // A failed or throwing trace is only logged. The preview is still rebuilt, so the picture
        // shows with whatever paths the tracer holds.
        qDebug() << "Trace threw exception";
    }
    if (!previewBitmap)
    {
        previewBitmap = static_cast<BitmapShape*>(sourceBitmap->Clone());
        if (previewBitmap->Mask)
            previewBitmap->ClearMask();
        const float bw = previewBitmap->Width > 0.0f ? previewBitmap->Width : 1.0f;
        const float bh = previewBitmap->Height > 0.0f ? previewBitmap->Height : 1.0f;
        // Scales the clone from its own size to image pixels and moves it by half the image, so
        // that it lies under the traced paths. A 50 by 25 shape with a 1000 by 500 image gets
        // scale 20 on both axes and an offset of (500, 250).
        XForm xf;
        xf.m11 = float(image.width()) / bw;
        xf.m22 = float(image.height()) / bh;
        xf.dx = float(image.width() / 2);
        xf.dy = float(image.height() / 2);
        previewBitmap->SetTransform(xf);
        previewBitmap->InvalidateGeometry();
    }
    previewShapes.clear();
    previewShapes.append(previewBitmap);
    for (PathShape* path : std::as_const(tracer.results))
        if (path)
            previewShapes.append(path);
    ui->pwPreview->SetShapes(&previewShapes, firstTrace);
    firstTrace = false;
}

void TraceImageDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
    {
        GetCoreDocs().GetUrl(QStringLiteral("Trace"));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
