/*
 * Gathers the open paths of the selection once, then closes that same set again whenever the
 * slider or a mode button changes. UpdatePreview does all the work, first from the constructor,
 * and m_applied tells it and Cancel whether a step is waiting to be undone.
 */
#include "dialogs/shapeops/CloseShapesWidget.h"

#include "ui_CloseShapesWidget.h"

#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/undo/UndoStack.h"

CloseShapesWidget::CloseShapesWidget(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::CloseShapesWidget>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (Shape* shape : CurrentSelection())
    {
        if (shape && shape->GetType() == ShapeType_Path && !shape->IsClosed())
            m_job.input.append(shape);
    }
    UpdatePreview();
}

CloseShapesWidget::~CloseShapesWidget() = default;

float CloseShapesWidget::Tolerance() const
{
    const float step = float(ui->hsTolerance->value()) * 0.05f;
    // Squaring gives finer steps near zero: slider 2 gives 0.01 mm, 20 gives 1 mm and 100 gives 25
    // mm.
    return step * step;
}

void CloseShapesWidget::UpdatePreview()
{
    UndoStack* stack = GetUndoStack();
    // The paths have to be open again before the new tolerance is tried on them.
    if (m_applied)
        stack->Undo();
    m_applied = false;

    const float tolerance = Tolerance();
    const Units& units = GetAppGlobals().units;
    // Only the label is converted; CloseShapes gets millimetres in both cases.
    if (units.IsInches())
        ui->lblTolerance->setText(QString::asprintf("%1.5f in", double(tolerance * units.lengthFactor)));
    else
        ui->lblTolerance->setText(QString::asprintf("%1.3f mm", double(tolerance)));

    {
        // The run is taken back before the next one: it must not merge with
        // the step before it.
        UndoStack::MergeBlock block(stack);
        m_applied = CloseShapes(m_job, tolerance, ui->rbMoveEndsTogether->isChecked());
    }
    ui->lblResults->setText(tr("Found %1 open shapes, closed %2 shapes, %3 remain")
                                .arg(m_job.examined)
                                .arg(m_job.closed)
                                .arg(m_job.examined - m_job.closed));
}

// Connected by its name through setupUi, so renaming the slot or the slider would silently cut the
// link.
void CloseShapesWidget::on_hsTolerance_valueChanged(int)
{
    UpdatePreview();
}

void CloseShapesWidget::on_buttonBox_rejected()
{
    if (m_applied)
        GetUndoStack()->Undo();
    m_applied = false;
}

void CloseShapesWidget::on_rbMoveEndsTogether_clicked()
{
    UpdatePreview();
}

void CloseShapesWidget::on_rbJoinWithLine_clicked()
{
    UpdatePreview();
}
