/*
 * Runs smoothing, line fitting and arc fitting on the selected paths as a live trial on the undo
 * stack. The constructor collects the paths and their starting counts once, and each slider or
 * check box slot then calls Update. Update undoes the last trial, runs OptimizeShapes with the
 * current settings and keeps its answer in m_trialPushed. The destructor reads the same flag to
 * take the trial back on cancel.
 */
#include "dialogs/shapeops/OptimizeShapesDialog.h"

#include "ui_OptimizeShapesDialog.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/undo/UndoStack.h"

namespace
{
constexpr float SmoothPerStep = 0.025f; // mm per slider step
constexpr float FitPerStep = 0.002f;

// Adds the shape's nodes, lines and curves.
void Count(Shape* shape, int& nodes, int& lines, int& curves)
{
    // The totals are added to, not set, so callers start them at zero. A null shape or one without
    // a path adds nothing.
    PathShape* path = shape ? shape->GetPath() : nullptr;
    if (!path)
        return;
    nodes += int(path->VertexCount());
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
        (path->Prim(i).type != 0 ? curves : lines) += 1;
}
} // namespace

OptimizeShapesDialog::OptimizeShapesDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::OptimizeShapesDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (Shape* shape : CurrentSelection())
    {
        // The set is fixed here for the dialog's lifetime. A group in the selection is not opened
        // for paths inside it.
        if (shape && shape->GetType() == ShapeType_Path)
            m_work.sources.append(shape);
    }
    for (Shape* shape : std::as_const(m_work.sources))
        Count(shape, m_nodesBefore, m_linesBefore, m_curvesBefore);
    Update();
}

OptimizeShapesDialog::~OptimizeShapesDialog()
{
    // QDialog's result starts as Rejected, so a dialog destroyed without being accepted takes its
    // trial back too.
    if (result() == QDialog::Rejected && m_trialPushed)
        GetUndoStack()->Undo();
}

float OptimizeShapesDialog::SmoothDistance() const
{
    // Slider position 40 gives 40 * 0.025 = 1 mm; an unchecked box gives 0 wherever its slider
    // stands.
    return ui->cbSmoothShapes->isChecked() ? float(ui->hsSmoothDist->value()) * SmoothPerStep : 0.0f;
}

float OptimizeShapesDialog::LineTolerance() const
{
    return ui->cbLineFit->isChecked() ? float(ui->hsLineFit->value()) * FitPerStep : 0.0f;
}

float OptimizeShapesDialog::ArcTolerance() const
{
    return ui->cbArcFit->isChecked() ? float(ui->hsArcFit->value()) * FitPerStep : 0.0f;
}

QString OptimizeShapesDialog::ValueText(float mm) const
{
    const Units& units = GetAppGlobals().units;
    if (!units.IsInches())
        return tr("%1 mm").arg(double(mm), 0, 'f', 3);
    // The argument is in millimetres in both branches: 1 mm shows as 0.03937 in.
    return tr("%1 in").arg(double(mm / 25.4f), 0, 'f', 5);
}

void OptimizeShapesDialog::Update()
{
    // Undone first so that the new trial starts from the original paths; otherwise each slider
    // move would smooth an already smoothed result.
    if (m_trialPushed)
        GetUndoStack()->Undo();

    const float smooth = SmoothDistance();
    const float line = LineTolerance();
    const float arc = ArcTolerance();
    ui->lblSmoothDistance->setText(ValueText(smooth));
    ui->lblLineTolerance->setText(ValueText(line));
    ui->lblArcTolerance->setText(ValueText(arc));

    {
        // The trial is taken back before the next one: it must not merge
        // with the step before it.
        UndoStack::MergeBlock block(GetUndoStack());
        m_trialPushed = OptimizeShapes(m_work, smooth, arc, line);
    }

    m_nodesAfter = 0;
    m_linesAfter = 0;
    m_curvesAfter = 0;
    for (qsizetype i = 0; i < m_work.sources.size(); ++i)
    {
        // With an empty result list the sources themselves are counted. A missing entry comes back
        // null, which Count skips.
        Shape* shape = m_work.results.isEmpty() ? m_work.sources.at(i) : m_work.results.value(i);
        Count(shape, m_nodesAfter, m_linesAfter, m_curvesAfter);
    }
    ui->lblResults->setText(tr("%1 points  -=>  %2 points").arg(m_nodesBefore).arg(m_nodesAfter));
    ui->lblResults_stats->setText(tr("%1 lines / %2 curves -=>  %3 lines / %4 curves")
                                      .arg(m_linesBefore)
                                      .arg(m_curvesBefore)
                                      .arg(m_linesAfter)
                                      .arg(m_curvesAfter));
}

void OptimizeShapesDialog::on_cbSmoothShapes_clicked()
{
    Update();
}

void OptimizeShapesDialog::on_hsSmoothDist_valueChanged(int)
{
    Update();
}

void OptimizeShapesDialog::on_cbLineFit_clicked()
{
    Update();
}

void OptimizeShapesDialog::on_hsLineFit_valueChanged(int)
{
    Update();
}

void OptimizeShapesDialog::on_cbArcFit_clicked()
{
    Update();
}

void OptimizeShapesDialog::on_hsArcFit_valueChanged(int)
{
    Update();
}
