#pragma once

#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/raster/Tracer.h"

#include <QDialog>
#include <QList>

#include <memory>

class BitmapShape;
class PreviewWidget;
class Shape;

namespace Ui
{
class TraceImageDialog;
}

// The image trace dialog ("Trace Image"): turns one bitmap into outlines
// with the tracer, retracing after every change and drawing the outlines
// over the picture in the preview; a rectangle dragged on the preview limits
// the trace. F1 opens the "Trace" documentation page, every other key
// (Escape cancels) is the dialog's. On acceptance `tracedShapes` holds the
// traced paths (image pixels, x right, y along the rows), now the opener's.
class TraceImageDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TraceImageDialog(QWidget* parent = nullptr);
    ~TraceImageDialog() override;

    void SetBitmap(BitmapShape* shape) { sourceBitmap = shape; }
    // "Delete Image After Trace".
    bool DeleteSource() const;
    void SetDeleteSource(bool on);
    PreviewWidget* Preview() const;
    Ui::TraceImageDialog* Form() const { return ui.get(); }
    // How many traces ran (DoTrace calls that reached the tracer).
    int TraceCount() const { return traceCount; }

    BitmapShape* sourceBitmap = nullptr; // not owned
    Tracer tracer;
    QList<Shape*> tracedShapes; // filled on acceptance; the opener owns the shapes
    bool deleteImageAfterTrace = false;
    BitmapShape* previewBitmap = nullptr; // owned
    QList<Shape*> previewShapes;
    bool hasBoundary = false;
    Rect2 boundary; // image pixels

public slots:
    void on_sbThreshold_valueChanged(int arg1);
    void on_sbCutoff_valueChanged(int arg1);
    void on_sbTurdSize_valueChanged(int arg1);
    void on_sbCornerSmooth_valueChanged(double arg1);
    void on_sbCurveOpt_valueChanged(double arg1);
    void on_pbFade_clicked(bool checked);
    void on_pbShowPoints_clicked(bool checked);
    void on_TraceImageDialog_accepted();
    void on_pbClearBoundary_clicked();
    void pw_dragRectChanged();
    void on_hsThreshold_valueChanged(int value);
    void on_hsCutoff_valueChanged(int value);
    void on_cbSketchTrace_stateChanged(int arg1);
    void on_cbTraceTransparency_stateChanged(int arg1);
    void DoTrace();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ScheduleTrace();
    void ThresholdChanged(int v);
    void CutoffChanged(int v);

    std::unique_ptr<Ui::TraceImageDialog> ui;
    bool firstTrace = true;
    bool updating = true;
    int traceCount = 0;
};
