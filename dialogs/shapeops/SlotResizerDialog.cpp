/*
 * Edits the sizes and mode of a slot search engine in display units while the engine and the
 * remembered sizes stay in millimetres. Shapes go through SetShapes into the working list and the
 * engine, and FindSlots then searches and asks for a repaint; SetShapes itself does not search.
 * Apply swaps the resized shapes into the document as one undo group and returns the list that has
 * to become the next working list.
 */
#include "dialogs/shapeops/SlotResizerDialog.h"

#include "ui_SlotResizerDialog.h"

#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DialogFeedback.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QSignalBlocker>

SlotResizerDialog::RememberedSizes& SlotResizerDialog::Remembered()
{
    static RememberedSizes sizes;
    return sizes;
}

SlotResizerDialog::SlotResizerDialog(QWidget* parent, const QList<Shape*>& selection)
    : QDialog(parent), ui(std::make_unique<Ui::SlotResizerDialog>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const Units& units = GetAppGlobals().units;
    for (QLabel* label : {ui->lblOldUnits, ui->lblNewUnits, ui->lblTolUnits})
        label->setText(units.lengthAbbrev);
    const RememberedSizes& sizes = Remembered();
    const float f = units.lengthFactor;
    {
        // Setting up the boxes would otherwise run the valueChanged slots that setupUi connected
        // by name, starting searches before the engine has its sizes or shapes.
        const QSignalBlocker b1(ui->sbOldSize);
        const QSignalBlocker b2(ui->sbNewSize);
        const QSignalBlocker b3(ui->sbTolerance);
        if (units.IsInches())
        {
            for (QDoubleSpinBox* box : {ui->sbOldSize, ui->sbNewSize})
                UnitSpinBox::SetLengthValue(box, 0.0f, 200.0f, 0.5f, 3);
            UnitSpinBox::SetLengthValue(ui->sbTolerance, 0.0f, 5.0f, 0.05f, 3);
        }
        else
        {
            for (QDoubleSpinBox* box : {ui->sbOldSize, ui->sbNewSize})
            {
                box->setRange(0.1, 200.0);
                box->setSingleStep(0.5);
                box->setDecimals(3);
            }
            ui->sbTolerance->setRange(0.0, 5.0);
            ui->sbTolerance->setSingleStep(0.05);
            ui->sbTolerance->setDecimals(3);
        }
        // The values go in after range and decimals because setValue clamps and rounds to the
        // limits in force at that moment.
        ui->sbOldSize->setValue(double(sizes.oldSize * f));
        ui->sbNewSize->setValue(double(sizes.newSize * f));
        ui->sbTolerance->setValue(double(sizes.tolerance * f));
    }
    // The blocked signals did not reach the engine, so it gets the sizes here, straight from the
    // millimetre values and without the rounding of the boxes.
    m_resizer.oldSize = sizes.oldSize;
    m_resizer.newSize = sizes.newSize;
    m_resizer.SetTolerance(sizes.tolerance);
    if (!selection.isEmpty())
        SetShapes(selection);
}

SlotResizerDialog::~SlotResizerDialog()
{
    // Runs however the dialog was closed, so the sizes are remembered after a cancel too. The
    // boxes still exist here, as members are destroyed after this body.
    RememberedSizes& sizes = Remembered();
    sizes.oldSize = ToMm(ui->sbOldSize->value());
    sizes.newSize = ToMm(ui->sbNewSize->value());
    sizes.tolerance = ToMm(ui->sbTolerance->value());
}

// Divides by the display factor: with a factor of 0.5 a displayed 3.0 becomes 6.0 mm. A factor of
// zero or less returns the number unchanged instead of dividing by it.
float SlotResizerDialog::ToMm(double display) const
{
    const float f = GetAppGlobals().units.lengthFactor;
    return f > 0.0f ? float(display) / f : float(display);
}

void SlotResizerDialog::SetShapes(const QList<Shape*>& shapes)
{
    m_working.clear();
    bool groups = false;
    bool others = false;
    bool open = false;
    for (Shape* shape : shapes)
    {
        if (!shape)
            continue;
        const ShapeType type = shape->GetType();
        if (type == ShapeType_Group)
        {
            groups = true;
            continue;
        }
        if ((type != ShapeType_Path && type != ShapeType_Rect) || shape->IsLocked())
        {
            others = true;
            continue;
        }
        // An open shape is reported below but still joins the working list, unlike groups and the
        // shapes counted as others. Null entries are dropped without a report.
        m_working.append(shape);
        if (!shape->IsClosed())
            open = true;
    }
    if (groups || others || open)
    {
        QString text = tr("Your selection contains the following unsupported items:\n");
        if (groups)
            text += tr("- Grouped shapes") + QLatin1Char('\n');
        if (others)
            text += tr("- Shapes that are not paths or rectangles") + QLatin1Char('\n');
        if (open)
            text += tr("- Shapes that are not closed") + QLatin1Char('\n');
        ui->lblStatus->setText(text);
    }

    // The null button text gives a progress dialog without a cancel button, so the user cannot
    // break off the computation.
    auto* dialog =
        new QProgressDialog(QCoreApplication::translate("CutBuilder", "Computing Inner/Outer shapes..."),
                            QString(), 0, 1000, this);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    {
        // The inner block ends the progress object before the dialog it was given is deleted.
        DialogProgress progress(dialog);
        m_resizer.SetShapes(m_working, &progress);
    }
    delete dialog;
}

void SlotResizerDialog::FindSlots()
{
    m_resizer.FindSlots();
    LaserEvent::Send(LaserEvent_Repaint);
}

QList<Shape*> SlotResizerDialog::Apply()
{
    QList<Shape*> newList;
    // On failure the document is left alone and the caller goes on with the same list.
    if (!m_resizer.Resize(newList))
        return m_working;
    QList<Shape*> replaced;
    QList<Shape*> copies;
    // The two lists run in parallel, and an equal pointer means an unchanged shape. Working list
    // A, B, C with result A, D, C gives B as replaced and D as its copy.
    for (qsizetype i = 0; i < m_working.size() && i < newList.size(); ++i)
    {
        if (newList.at(i) == m_working.at(i))
            continue;
        replaced.append(m_working.at(i));
        copies.append(newList.at(i));
    }
    UndoStack* stack = GetUndoStack();
    // The copies are added before the selection names them, and the originals are deleted once it
    // no longer does.
    stack->BeginGroup();
    stack->SetGroupName(tr("Resize Slots"));
    stack->Push(new UndoAddNewShapes(copies, nullptr, true));
    stack->Push(new UndoChangeSelection(newList));
    stack->Push(new UndoDeleteShapes(replaced, false, true));
    stack->EndGroup();
    return newList;
}

void SlotResizerDialog::on_pbApply_clicked()
{
    // The old working list may hold shapes that Apply has just deleted, so the returned list
    // replaces it before the next search.
    const QList<Shape*> list = Apply();
    SetShapes(list);
    FindSlots();
}

void SlotResizerDialog::on_sbOldSize_valueChanged(double arg1)
{
    m_resizer.oldSize = ToMm(arg1);
    FindSlots();
}

void SlotResizerDialog::on_sbNewSize_valueChanged(double arg1)
{
    m_resizer.newSize = ToMm(arg1);
    FindSlots();
}

void SlotResizerDialog::on_sbTolerance_valueChanged(double arg1)
{
    m_resizer.SetTolerance(ToMm(arg1));
    FindSlots();
}

void SlotResizerDialog::SetMode(int mode)
{
    // A click on the radio button that is already checked still sends clicked with true; this
    // keeps it from starting another search.
    if (m_resizer.mode == mode)
        return;
    m_resizer.mode = mode;
    FindSlots();
}

void SlotResizerDialog::on_rbSlotDepth_clicked(bool checked)
{
    if (checked)
        SetMode(SlotResizer::SlotDepth);
}

void SlotResizerDialog::on_rbSlotWidth_clicked(bool checked)
{
    if (checked)
        SetMode(SlotResizer::SlotWidth);
}

void SlotResizerDialog::on_rbTabHeight_clicked(bool checked)
{
    if (checked)
        SetMode(SlotResizer::TabHeight);
}

void SlotResizerDialog::showEvent(QShowEvent* event)
{
    // The constructor only hands over the shapes. The first search waits for the first showing,
    // and later showings keep the result they have.
    if (m_firstShow)
    {
        m_firstShow = false;
        FindSlots();
    }
    QDialog::showEvent(event);
}
