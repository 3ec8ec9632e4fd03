#pragma once

#include "CoreGui/geometry/OptimizeShapes.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class OptimizeShapesDialog;
}

// Smoothing, line fitting and arc fitting of the selected paths, shown live:
// every control change takes back the previous trial and makes a new one as
// one "Smooth / Optimize shapes" step, with node and segment counts before
// and after. OK keeps the last trial; Cancel takes it back when the dialog
// goes. GUI thread.
class OptimizeShapesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit OptimizeShapesDialog(QWidget* parent = nullptr);
    ~OptimizeShapesDialog() override;

    // Millimetres from the sliders (0 while a box is unchecked).
    float SmoothDistance() const;
    float LineTolerance() const;
    float ArcTolerance() const;
    bool TrialPushed() const { return m_trialPushed; }

public slots:
    void on_cbSmoothShapes_clicked();
    void on_hsSmoothDist_valueChanged(int value);
    void on_cbLineFit_clicked();
    void on_hsLineFit_valueChanged(int value);
    void on_cbArcFit_clicked();
    void on_hsArcFit_valueChanged(int value);

private:
    void Update();
    QString ValueText(float mm) const;

    std::unique_ptr<Ui::OptimizeShapesDialog> ui;
    OptimizeShapesCache m_work;
    int m_nodesBefore = 0;
    int m_linesBefore = 0;
    int m_curvesBefore = 0;
    int m_nodesAfter = 0;
    int m_linesAfter = 0;
    int m_curvesAfter = 0;
    bool m_trialPushed = false;
};
