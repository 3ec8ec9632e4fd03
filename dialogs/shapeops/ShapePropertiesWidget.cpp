/*
 * Fills a dock panel with one label and editor per property of the selected shapes and writes
 * edits back through the undo stack. A changed selection rebuilds the rows, while an edited one
 * only refreshes the values in them. Editor signals lead to ApplyEdits, which finds the rows that
 * differ from the shapes and has Apply push the steps. The panel keeps plain shape pointers
 * between events, so LiveShapes filters them before rows are built, refreshed or applied. The
 * updating flag marks values set by code, so that they are not taken for edits.
 */
#include "dialogs/shapeops/ShapePropertiesWidget.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoPropertySteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QSet>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
// Handed to a box to show that the shapes disagree. Spin boxes clamp to their range, so a number
// below it lands on the minimum, where Qt shows the special text: in a box from 0 to 10, MultiInt
// ends as 0 and reads "multi".
constexpr qint32 MultiInt = -2000000001;
constexpr double MultiFloat = -1.0;

bool IsMulti(QWidget* widget)
{
    // The special text is set only by SetMulti, so a box that was never mixed may stand at its
    // minimum and still count as a real value.
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
        return !box->specialValueText().isEmpty() && box->value() == box->minimum();
    if (auto* box = qobject_cast<QSpinBox*>(widget))
        return !box->specialValueText().isEmpty() && box->value() == box->minimum();
    if (auto* box = qobject_cast<QCheckBox*>(widget))
        return box->checkState() == Qt::PartiallyChecked;
    return false;
}

void SetMulti(QWidget* widget)
{
    if (auto* box = qobject_cast<QDoubleSpinBox*>(widget))
    {
        box->setSpecialValueText(ShapePropertiesWidget::tr("multi"));
        box->setValue(MultiFloat);
    }
    else if (auto* box = qobject_cast<QSpinBox*>(widget))
    {
        box->setSpecialValueText(ShapePropertiesWidget::tr("multi"));
        box->setValue(MultiInt);
    }
    else if (auto* box = qobject_cast<QCheckBox*>(widget))
    {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    }
}

void CollectHeld(const Project& doc, QSet<const Shape*>& held)
{
    // Top-level shapes are linked through next; shapes inside groups are reached only through
    // their group.
    for (Shape* shape = doc.FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
    {
        held.insert(shape);
        if (shape->GetType() == ShapeType_Group)
            static_cast<GroupShape*>(shape)->VisitDescendants([&held](const Shape* inside) { held.insert(inside); });
    }
}
} // namespace

ShapePropertiesWidget::ShapePropertiesWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("ShapePropertiesWidget"));
    resize(337, 172);
    dwContents = new QWidget(this);
    dwContents->setObjectName(QStringLiteral("dwContents"));
    dwContents->setMinimumHeight(150);
    auto* layout = new QVBoxLayout(dwContents);
    layout->setContentsMargins(2, 2, 10, 2);
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    layout->addLayout(gridLayout);
    // Takes up the spare height, so that the rows stay together at the top.
    layout->addStretch();
    setWidget(dwContents);
    Retranslate();
}

float ShapePropertiesWidget::Factor()
{
    const float factor = GetAppGlobals().designUnits.lengthFactor;
    return factor > 0.0f ? factor : 1.0f;
}

QWidget* ShapePropertiesWidget::EditorFor(qint32 index) const
{
    // Looked up by property index, not by position in the list: Rebuild skips some properties, so
    // the two can differ. Null means the property has no row.
    for (const Editor& editor : editors)
        if (editor.index == index)
            return editor.widget;
    return nullptr;
}

bool ShapePropertiesWidget::event(QEvent* e)
{
    const bool selectionEvent = e->type() == QEvent::Type(LaserEvent_SelectionChanged) ||
                                e->type() == QEvent::Type(LaserEvent_SelectionEdited);
    if (selectionEvent && !isVisible())
    {
        // A panel nobody sees does not walk a big selection at every change:
        // it lets its shapes go and reads the selection when it shows.
        if (!stale)
        {
            // With the list empty, Rebuild only deletes the rows. Further selection events while
            // hidden then cost nothing, until the show event reads the selection afresh.
            stale = true;
            shapes.clear();
            Rebuild();
        }
    }
    else if (e->type() == QEvent::Type(LaserEvent_SelectionChanged))
        SelectionChanged();
    else if (e->type() == QEvent::Type(LaserEvent_SelectionEdited))
        Refresh();
    else if (e->type() == QEvent::Show && stale)
    {
        stale = false;
        SelectionChanged();
    }
    return QDockWidget::event(e);
}

void ShapePropertiesWidget::SelectionChanged()
{
    shapes = CurrentSelection();
    multi = false;
    sameType = false;
    if (shapes.size() == 1)
    {
        // A lone group is treated like a mixed selection: sameType stays false, so Rebuild offers
        // only the properties below FirstClassProperty.
        multi = shapes.constFirst()->GetType() == ShapeType_Group;
    }
    else if (shapes.size() >= 2)
    {
        multi = true;
        sameType = true;
        for (Shape* shape : std::as_const(shapes))
            if (shape->GetType() != shapes.constFirst()->GetType())
                sameType = false;
    }
    Rebuild();
}

QList<Shape*> ShapePropertiesWidget::LiveShapes() const
{
    const Project* doc = GetCurrentProject();
    if (shapes.isEmpty() || !doc)
        return {};
    // The selection lets go of its shapes before they go: while the list is
    // still the selection's own, every shape in it lives, and only its place
    // in the document is asked, from the shape up.
    const SelectionHolder* selection = GetSelectionHolder();
    // Equal data pointers mean that both lists share one QList buffer. A change to the selection's
    // list detaches it from this copy, the pointers then differ, and the slower search below takes
    // over.
    if (selection && selection->List().Shapes().constData() == shapes.constData() &&
        selection->List().Count() == shapes.size())
    {
        QList<Shape*> live;
        live.reserve(shapes.size());
        for (Shape* shape : shapes)
        {
            const Shape* top = shape;
            while (top->parent)
                top = top->parent;
            if (doc->IsLinkedAtTopLevel(top))
                live.append(shape);
        }
        // All alive: the selection's own list is kept, so that the next
        // question comes this way again instead of gathering the document.
        return live.size() == shapes.size() ? shapes : live;
    }
    // From here on a stored pointer may belong to a shape that is gone. It is therefore only
    // compared with the shapes the document holds and never dereferenced.
    QSet<const Shape*> held;
    // Grown once: a big document's set would otherwise be rebuilt many times.
    held.reserve(shapes.size() + 16);
    CollectHeld(*doc, held);
    QList<Shape*> live;
    for (Shape* shape : shapes)
        if (held.contains(shape))
            live.append(shape);
    return live;
}

void ShapePropertiesWidget::Rebuild()
{
    for (const Editor& editor : std::as_const(editors))
    {
        delete editor.label;
        delete editor.widget;
    }
    editors.clear();
    shapes = LiveShapes();
    if (shapes.isEmpty())
        return;
    updating = true;
    Shape* first = shapes.constFirst();
    // Shapes of one type share their whole property table, so the first shape can speak for all.
    // For mixed types only the indexes below FirstClassProperty are asked for.
    const qint32 rows = (!multi || sameType) ? first->PropertyCount() : Shape::FirstClassProperty;
    const float f = Factor();
    QList<std::pair<qint32, PropertyInfo>> shown;
    for (qint32 index = 0; index < rows; ++index)
    {
        PropertyInfo info;
        // Depends on the order of the PropertyKind values: kinds after PropertyKind_Length get no
        // row.
        if (first->GetPropertyInfo(index, info) && info.kind <= PropertyKind_Length)
            shown.append({index, info});
    }
    // Every row's answer from one walk over the shapes.
    QList<std::pair<qint32, PropertyKind>> asked;
    for (const auto& [index, info] : std::as_const(shown))
        asked.append({index, info.kind});
    // The answers run parallel to shown, one per row. For a single plain shape the list stays
    // empty, and the test of multi below keeps it from being read.
    const QList<bool> common = multi ? Shape::AllHaveSameProperties(shapes, asked) : QList<bool>();
    for (qsizetype row = 0; row < shown.size(); ++row)
    {
        const qint32 index = shown.at(row).first;
        const PropertyInfo& info = shown.at(row).second;
        auto* label = new QLabel(info.name, dwContents);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget* widget = nullptr;
        const bool same = !multi || common.at(row);
        if (info.kind == PropertyKind_Float || info.kind == PropertyKind_Length)
        {
            const float scale = info.kind == PropertyKind_Length ? f : 1.0f;
            auto* box = new QDoubleSpinBox(dwContents);
            box->setMinimumWidth(50);
            // Judged on the unscaled range: 0 to 1 gets four decimals, 0 to 500 gets three.
            // Decimals and range come before the value, because the box rounds and clamps what it
            // is given.
            box->setDecimals(info.floatMaximum - info.floatMinimum <= 10.0f ? 4 : 3);
            // The value is reported when typing ends, not at each key, so typing 125 does not also
            // apply 1 and 12.
            box->setKeyboardTracking(false);
            box->setRange(info.floatMinimum * scale, info.floatMaximum * scale);
            box->setSingleStep(info.floatStep * scale);
            float value = 0.0f;
            first->GetFloatProperty(index, value);
            box->setValue(value * scale);
            if (!same)
                SetMulti(box);
            connect(box, &QDoubleSpinBox::valueChanged, this,
                    &ShapePropertiesWidget::doubleSpinBox_valueChanged);
            widget = box;
        }
        else if (info.kind == PropertyKind_Bool)
        {
            auto* box = new QCheckBox(dwContents);
            box->setMinimumWidth(50);
            qint32 value = 0;
            first->GetIntProperty(index, value);
            box->setChecked(value != 0);
            if (!same)
                SetMulti(box);
            // clicked comes only from the user; setting the check state in code does not emit it.
            connect(box, &QCheckBox::clicked, this, &ShapePropertiesWidget::boolCheckbox_valueChanged);
            widget = box;
        }
        else
        {
            auto* box = new QSpinBox(dwContents);
            box->setMinimumWidth(50);
            box->setKeyboardTracking(false);
            box->setRange(info.intMinimum, info.intMaximum);
            box->setSingleStep(info.intStep);
            qint32 value = 0;
            first->GetIntProperty(index, value);
            box->setValue(value);
            if (!same)
                SetMulti(box);
            connect(box, &QSpinBox::valueChanged, this, &ShapePropertiesWidget::spinBox_valueChanged);
            widget = box;
        }
        if (!info.description.isEmpty())
        {
            label->setToolTip(info.description);
            widget->setToolTip(info.description);
        }
        label->setBuddy(widget);
        // The property index is also the grid row, so the order on screen is that of the property
        // table.
        gridLayout->addWidget(label, index, 0);
        gridLayout->addWidget(widget, index, 1);
        editors.append(Editor{info.kind, index, label, widget, false});
    }
    gridLayout->setColumnStretch(0, 3);
    gridLayout->setColumnStretch(1, 1);
    updating = false;
}

void ShapePropertiesWidget::Refresh()
{
    shapes = LiveShapes();
    if (shapes.isEmpty())
        return;
    updating = true;
    Shape* first = shapes.constFirst();
    const float f = Factor();
    for (Editor& editor : editors)
    {
        // A row follows the first shape when one plain shape is shown or when the row was edited
        // here. Other rows of a multiple selection are only checked for having become mixed and
        // otherwise keep what they show.
        const bool follow = !multi || editor.changed;
        if (!follow && !Shape::AllHaveSameProperty(shapes, editor.index, editor.kind))
        {
            if (!IsMulti(editor.widget))
                SetMulti(editor.widget);
            continue;
        }
        if (!follow)
            continue;
        if (auto* box = qobject_cast<QDoubleSpinBox*>(editor.widget))
        {
            float value = 0.0f;
            first->GetFloatProperty(editor.index, value);
            const double shown = editor.kind == PropertyKind_Length ? value * f : value;
            // Compared as shown to two decimals: 12.341 and 12.344 both read 12.34, and the box is
            // left alone.
            if (QString::number(box->value(), 'f', 2) != QString::number(shown, 'f', 2))
                box->setValue(shown);
        }
        else if (auto* box = qobject_cast<QSpinBox*>(editor.widget))
        {
            qint32 value = 0;
            first->GetIntProperty(editor.index, value);
            if (box->value() != value)
                box->setValue(value);
        }
        else if (auto* box = qobject_cast<QCheckBox*>(editor.widget))
        {
            qint32 value = 0;
            first->GetIntProperty(editor.index, value);
            const Qt::CheckState state = value ? Qt::Checked : Qt::Unchecked;
            if (box->checkState() != state)
            {
                // Tristate goes off with the mixed state, so that later clicks switch only between
                // on and off.
                box->setTristate(false);
                box->setCheckState(state);
            }
        }
    }
    updating = false;
}

void ShapePropertiesWidget::doubleSpinBox_valueChanged(double)
{
    ApplyEdits(PropertyKind_Float);
}

void ShapePropertiesWidget::spinBox_valueChanged(int)
{
    ApplyEdits(PropertyKind_Int);
}

void ShapePropertiesWidget::boolCheckbox_valueChanged(bool)
{
    ApplyEdits(PropertyKind_Bool);
}

void ShapePropertiesWidget::ApplyEdits(PropertyKind slotKind)
{
    if (updating)
        return;
    shapes = LiveShapes();
    if (shapes.isEmpty())
        return;
    const float f = Factor();
    // The signal tells the kind of editor but not the row, so each row of that kind is compared
    // with the shapes. Lengths count as floats because both use the same spin box and slot.
    for (Editor& editor : editors)
    {
        const PropertyKind kind = editor.kind == PropertyKind_Length ? PropertyKind_Float : editor.kind;
        // A row still showing "multi" holds no value of its own; applying it would write the
        // placeholder into the shapes.
        if (kind != slotKind || IsMulti(editor.widget))
            continue;
        qint32 intValue = 0;
        float floatValue = 0.0f;
        if (auto* box = qobject_cast<QDoubleSpinBox*>(editor.widget))
            floatValue = float(editor.kind == PropertyKind_Length ? box->value() / f : box->value());
        else if (auto* box = qobject_cast<QSpinBox*>(editor.widget))
            intValue = box->value();
        else if (auto* box = qobject_cast<QCheckBox*>(editor.widget))
            intValue = box->isChecked() ? 1 : 0;
        for (Shape* shape : std::as_const(shapes))
        {
            bool differs = false;
            if (kind == PropertyKind_Float)
            {
                float current = 0.0f;
                shape->GetFloatProperty(editor.index, current);
                // Text with four decimals hides float rounding: 2.50001 and 2.5 both read 2.5000,
                // so no undo step is made.
                differs = QString::number(current, 'f', 4) != QString::number(floatValue, 'f', 4);
            }
            else
            {
                qint32 current = 0;
                shape->GetIntProperty(editor.index, current);
                differs = current != intValue;
            }
            if (!differs)
                continue;
            // Qt moves a partly checked box to checked on a click. With tristate off, the next
            // click gives unchecked and cannot return to the mixed state.
            if (auto* box = qobject_cast<QCheckBox*>(editor.widget))
                box->setTristate(false);
            // Set before Apply, so that a refresh arriving during the push already treats the row
            // as edited.
            editor.changed = true;
            Apply(editor.index, kind, intValue, floatValue);
            // Apply covers all the shapes, so one that differs is enough. Leaving at once also
            // avoids walking on through a list that a refresh may have replaced.
            break;
        }
    }
}

void ShapePropertiesWidget::Apply(qint32 index, PropertyKind kind, qint32 intValue, float floatValue)
{
    UndoPropertyValue value;
    value.kind = kind;
    value.intValue = intValue;
    value.floatValue = floatValue;
    UndoStack* stack = GetUndoStack();
    // Shapes are changed only through undo steps, so without a stack the edit is dropped.
    if (!stack)
        return;
    if (!multi)
    {
        stack->Push(new UndoChangeShapeProperties(shapes.constFirst(), index, value, true));
        return;
    }
    // Several shapes become one entry for the user: three shapes give three property steps and one
    // closing event step in the same group. Nothing may return between BeginGroup and EndGroup, or
    // the group would stay open.
    stack->BeginGroup();
    stack->SetGroupName(tr("Edit Shape Properties"));
    // A group's step covers everything inside it.
    for (Shape* shape : std::as_const(shapes))
        stack->Push(new UndoChangeShapeProperties(shape, index, value, false));
    stack->Push(new UndoShapeLEEvents());
    stack->EndGroup();
}
