/*
 * Lets the user edit a cylinder correction and try it on the current job before deciding.
 * showEvent copies the values into the widgets and keeps a second copy. Clicks on axis and surface
 * change the values at once, while collect_values reads back the numbers and the switch. OK leaves
 * the result in the values without calling the driver. Show Valid Boundary does call it, so that
 * the check sees the edits, and for that reason Cancel sends the kept copy back. The marker
 * rectangle goes through the undo stack, and the dialog remembers it to replace it next time.
 */
#include "dialogs/jobrun/rotary/ProjectionSetupDialog.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/undo/UndoCreateSteps.h"
#include "CoreGui/undo/UndoNode.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace
{
// The context string is part of the lookup key for translations, so changing it loses the
// translated texts; a text without an entry comes back unchanged.
QString Tr(const char* text)
{
    return QCoreApplication::translate("ProjectionSetupDialog", text);
}

template <typename T> T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// The three dots are a placeholder: a tool button shows its text only as long as no icon is set,
// and SetIcons sets one.
QToolButton* Picture(QWidget* parent, const char* name, const QString& tip)
{
    auto* b = Named<QToolButton>(parent, name);
    b->setText(QStringLiteral("..."));
    b->setIconSize(QSize(96, 96));
    b->setToolTip(tip);
    return b;
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* text, const QString& tip)
{
    auto* r = Named<QRadioButton>(parent, name);
    r->setText(Tr(text));
    r->setToolTip(tip);
    return r;
}

// The rectangle a valid-area step made.
Shape* MarkerOf(UndoGroup* group)
{
    if (!group)
        return nullptr;
    // The walk starts at the oldest child and follows prev. The first step that created a shape
    // wins; a group without one gives null, just like a null group.
    for (UndoNode* step = group->OldestChild(); step; step = static_cast<UndoNode*>(step->prev))
    {
        if (auto* create = dynamic_cast<UndoCreateShape*>(step))
            return create->GetShape();
    }
    return nullptr;
}
} // namespace

// Plain pointers are enough, because each widget has the dialog as its parent and Qt deletes it
// together with the dialog.
struct ProjectionSetupDialogForm
{
    QCheckBox* cbEnable = nullptr;
    QToolButton* pbUseX = nullptr;
    QRadioButton* rbUseX = nullptr;
    QToolButton* pbUseY = nullptr;
    QRadioButton* rbUseY = nullptr;
    QToolButton* pbConvex = nullptr;
    QRadioButton* rbConvex = nullptr;
    QToolButton* pbConcave = nullptr;
    QRadioButton* rbConcave = nullptr;
    QLabel* lblDiameter = nullptr;
    QDoubleSpinBox* sbDiameter = nullptr;
    QLabel* lblFocus = nullptr;
    QDoubleSpinBox* sbFocus = nullptr;
    QPushButton* pbShowValid = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    // Creates widgets and layout only; the constructor connects them afterwards and showEvent
    // fills them. The pointers are null until this has run.
    void Build(QDialog* d)
    {
        d->setWindowTitle(Tr("Cylinder Correction Setup"));
        d->resize(373, 467);
        auto* outer = new QVBoxLayout(d);
        cbEnable = Named<QCheckBox>(d, "cbEnable");
        cbEnable->setText(Tr("Enable Cylinder Correction"));
        cbEnable->setToolTip(Tr("Apply cylinder correction to all output"));
        outer->addWidget(cbEnable);
        auto* grid = new QGridLayout;
        const QString xTip = Tr("The object is oriented such that it curves along the X axis");
        const QString yTip = Tr("The object is oriented such that it curves along the Y axis");
        const QString convexTip = Tr("Engraving is on the outside of the cylinder");
        const QString concaveTip = Tr("Engraving is on the inside of the cylinder");
        pbUseX = Picture(d, "pbUseX", xTip);
        rbUseX = Radio(d, "rbUseX", "Along X Axis", xTip);
        // No Enter shortcut on the pictures: Enter is the dialog's OK.
        pbUseY = Picture(d, "pbUseY", yTip);
        rbUseY = Radio(d, "rbUseY", "Along Y Axis", yTip);
        pbConvex = Picture(d, "pbConvex", convexTip);
        rbConvex = Radio(d, "rbConvex", "Convex", convexTip);
        pbConcave = Picture(d, "pbConcave", concaveTip);
        rbConcave = Radio(d, "rbConcave", "Concave", concaveTip);
        // Radio buttons with the same parent exclude one another by default. Without two groups
        // all four would form one set, and choosing Convex would clear the chosen axis.
        auto* axisGroup = new QButtonGroup(d);
        axisGroup->setObjectName(QStringLiteral("btnGroupAxis"));
        axisGroup->addButton(rbUseX);
        axisGroup->addButton(rbUseY);
        auto* surfaceGroup = new QButtonGroup(d);
        surfaceGroup->setObjectName(QStringLiteral("btnGroupConcaveConvex"));
        surfaceGroup->addButton(rbConvex);
        surfaceGroup->addButton(rbConcave);
        grid->addWidget(pbUseX, 0, 0, Qt::AlignCenter);
        grid->addWidget(pbUseY, 0, 1, Qt::AlignCenter);
        grid->addWidget(rbUseX, 1, 0, Qt::AlignCenter);
        grid->addWidget(rbUseY, 1, 1, Qt::AlignCenter);
        grid->addWidget(pbConvex, 2, 0, Qt::AlignCenter);
        grid->addWidget(pbConcave, 2, 1, Qt::AlignCenter);
        grid->addWidget(rbConvex, 3, 0, Qt::AlignCenter);
        grid->addWidget(rbConcave, 3, 1, Qt::AlignCenter);
        lblDiameter = Named<QLabel>(d, "lblDiameter");
        lblDiameter->setToolTip(Tr("Diameter of the object being engraved"));
        sbDiameter = Named<QDoubleSpinBox>(d, "sbDiameter");
        sbDiameter->setMaximumWidth(100);
        sbDiameter->setToolTip(lblDiameter->toolTip());
        lblFocus = Named<QLabel>(d, "lblFocus");
        lblFocus->setToolTip(Tr("Distance from focus point to the mirrors in the galvo head"));
        sbFocus = Named<QDoubleSpinBox>(d, "sbFocus");
        sbFocus->setMaximumWidth(100);
        sbFocus->setToolTip(lblFocus->toolTip());
        grid->addWidget(lblDiameter, 4, 0, Qt::AlignRight);
        grid->addWidget(sbDiameter, 4, 1);
        grid->addWidget(lblFocus, 5, 0, Qt::AlignRight);
        grid->addWidget(sbFocus, 5, 1);
        outer->addLayout(grid);
        pbShowValid = Named<QPushButton>(d, "pbShowValid");
        pbShowValid->setText(Tr("Show Valid Boundary"));
        pbShowValid->setToolTip(
            Tr("Display a tool layer that defines the engravable bounds, given the above settings."));
        outer->addWidget(pbShowValid);
        buttonBox = Named<QDialogButtonBox>(d, "buttonBox");
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        outer->addWidget(buttonBox);
    }
};

// The protocol may be null: the values can still be edited, and push_values then does nothing.
ProjectionSetupDialog::ProjectionSetupDialog(Protocol* protocol, QWidget* parent)
    : QDialog(parent), driver(protocol), form(std::make_unique<ProjectionSetupDialogForm>())
{
    setObjectName(QStringLiteral("ProjectionSetupDialog"));
    form->Build(this);
    const QString unit = GetAppGlobals().units.lengthAbbrev;
    form->lblDiameter->setText(Tr("Object Diameter (%1)").arg(unit));
    form->lblFocus->setText(Tr("Mirror Distance (%1)").arg(unit));
    SetIcons();
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &ProjectionSetupDialog::accept);
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &ProjectionSetupDialog::reject);
    // The slots are connected by hand. Their names also fit Qt's connectSlotsByName, so calling
    // that as well would run them twice per click.
    connect(form->pbUseX, &QToolButton::clicked, this, &ProjectionSetupDialog::on_pbUseX_clicked);
    connect(form->pbUseY, &QToolButton::clicked, this, &ProjectionSetupDialog::on_pbUseY_clicked);
    // clicked comes only from the user and not from setChecked, so filling the form does not run
    // these slots.
    connect(form->rbUseX, &QRadioButton::clicked, this, &ProjectionSetupDialog::on_rbUseX_clicked);
    connect(form->rbUseY, &QRadioButton::clicked, this, &ProjectionSetupDialog::on_rbUseY_clicked);
    connect(form->cbEnable, &QCheckBox::stateChanged, this, &ProjectionSetupDialog::on_cbEnable_stateChanged);
    connect(form->pbConvex, &QToolButton::clicked, this, &ProjectionSetupDialog::on_pbConvex_clicked);
    connect(form->pbConcave, &QToolButton::clicked, this, &ProjectionSetupDialog::on_pbConcave_clicked);
    connect(form->rbConvex, &QRadioButton::clicked, this, &ProjectionSetupDialog::on_rbConvex_clicked);
    connect(form->rbConcave, &QRadioButton::clicked, this, &ProjectionSetupDialog::on_rbConcave_clicked);
    connect(form->pbShowValid, &QPushButton::clicked, this, &ProjectionSetupDialog::on_pbShowValid_clicked);
}

// Defined here, where the form struct is complete; unique_ptr cannot delete the type that the
// header only declares.
ProjectionSetupDialog::~ProjectionSetupDialog() = default;

void ProjectionSetupDialog::SetIcons()
{
    form->pbUseX->setIcon(QIcon(QStringLiteral(":/res/graphics/project_on_x.png")));
    form->pbUseY->setIcon(QIcon(QStringLiteral(":/res/graphics/project_on_y.png")));
    form->pbConvex->setIcon(QIcon(QStringLiteral(":/res/icons/convex.png")));
    form->pbConcave->setIcon(QIcon(QStringLiteral(":/res/icons/concave.png")));
}

void ProjectionSetupDialog::showEvent(QShowEvent* event)
{
    // Must come before any edit: this copy is what reject puts back, and both the clicks and Show
    // Valid Boundary overwrite values.
    saved = values;
    SetIcons();
    const Units& units = GetAppGlobals().units;
    // The boxes are set up before setValue, because a spin box clamps and rounds a value by the
    // limits and decimals it has at that moment.
    UnitSpinBox::SetLengthValue(units, form->sbDiameter, 1.0f, 1000.0f, 1.0f, 1);
    UnitSpinBox::SetLengthValue(units, form->sbFocus, 1.0f, 1000.0f, 1.0f, 1);
    // The factor turns a stored length into the displayed unit and collect_values divides by it
    // again: with a factor of 0.1, a stored 80 shows as 8 and comes back as 80.
    form->sbDiameter->setValue(double(values.diameter * units.lengthFactor));
    form->sbFocus->setValue(double(values.focus * units.lengthFactor));
    form->cbEnable->setChecked(values.on);
    SetAxis(values.axis);
    SetConvex(values.convex);
    // setChecked sends no signal when the state stays the same. A correction that is off in a new
    // dialog would leave the controls enabled without this direct call.
    on_cbEnable_stateChanged(form->cbEnable->checkState());
    QDialog::showEvent(event);
}

// Keeps the stored axis and the two radio buttons in step, whichever control was clicked. 0 is X
// and any other number shows as Y.
void ProjectionSetupDialog::SetAxis(qint32 a)
{
    values.axis = a;
    const QSignalBlocker x(form->rbUseX);
    const QSignalBlocker y(form->rbUseY);
    // In an exclusive group Qt ignores setChecked(false) on the checked button. Going from X to Y,
    // it is therefore the second call, checking Y, that clears X.
    form->rbUseX->setChecked(a == 0);
    form->rbUseY->setChecked(a != 0);
}

// The same pairing as SetAxis, for the surface: exactly one of the two buttons ends up checked.
void ProjectionSetupDialog::SetConvex(bool c)
{
    values.convex = c;
    const QSignalBlocker convex(form->rbConvex);
    const QSignalBlocker concave(form->rbConcave);
    form->rbConvex->setChecked(c);
    form->rbConcave->setChecked(!c);
}

// The picture is not part of the radio group, so its click has to move the radio mark as well as
// the value.
void ProjectionSetupDialog::on_pbUseX_clicked()
{
    SetAxis(0);
}

void ProjectionSetupDialog::on_pbUseY_clicked()
{
    SetAxis(1);
}

// The click has already moved the mark; the call brings values.axis up to date.
void ProjectionSetupDialog::on_rbUseX_clicked()
{
    SetAxis(0);
}

void ProjectionSetupDialog::on_rbUseY_clicked()
{
    SetAxis(1);
}

void ProjectionSetupDialog::on_pbConvex_clicked()
{
    SetConvex(true);
}

void ProjectionSetupDialog::on_pbConcave_clicked()
{
    SetConvex(false);
}

void ProjectionSetupDialog::on_rbConvex_clicked()
{
    SetConvex(true);
}

void ProjectionSetupDialog::on_rbConcave_clicked()
{
    SetConvex(false);
}

// Reads the box instead of the argument, so showEvent can call it directly. Show Valid Boundary is
// switched too, which means that the area can only be asked for with the correction on.
void ProjectionSetupDialog::on_cbEnable_stateChanged(int state)
{
    (void)state;
    const bool on = form->cbEnable->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{
             form->pbUseX, form->pbUseY, form->pbConvex, form->pbConcave, form->rbUseX, form->rbUseY,
             form->rbConvex, form->rbConcave, form->sbDiameter, form->sbFocus, form->lblDiameter,
             form->lblFocus, form->pbShowValid})
        w->setEnabled(on);
}

// Takes the whole form over into values, converting the lengths back from the displayed unit. The
// axis comes out as 0 or 1, even if another nonzero number was set before.
void ProjectionSetupDialog::collect_values()
{
    const float factor = GetAppGlobals().units.lengthFactor;
    values.diameter = float(form->sbDiameter->value()) / factor;
    values.focus = float(form->sbFocus->value()) / factor;
    values.axis = form->rbUseX->isChecked() ? 0 : 1;
    values.on = form->cbEnable->isChecked();
    values.convex = form->rbConvex->isChecked();
}

// Hands over whatever values holds at the moment, so collect_values or the restored copy has to
// come first.
void ProjectionSetupDialog::push_values()
{
    if (driver)
        driver->SaveCylinderCorrection(values.on, values.axis, values.diameter, values.focus, values.convex);
}

// Collecting has to happen before the dialog closes, since the caller takes the result from values
// after OK.
void ProjectionSetupDialog::accept()
{
    collect_values();
    QDialog::accept();
}

// Show Valid Boundary may already have given edits to the driver, so restoring values alone would
// not undo them. Escape and the window's close button end here too.
void ProjectionSetupDialog::reject()
{
    values = saved;
    push_values();
    QDialog::reject();
}

void ProjectionSetupDialog::on_pbShowValid_clicked()
{
    JobRoadHooks* road = GetJobRoadHooks();
    RotaryHooks* window = GetRotaryHooks();
    if (!road || !window)
        return;
    QList<Shape*> shapes;
    // Without output shapes the method leaves before the driver is touched.
    if (!road->CollectOutputShapes(shapes))
        return;
    // The driver gets the edited settings before the check, so that the area belongs to what the
    // form shows and not to the last saved state.
    collect_values();
    push_values();
    Rect2 area;
    // Any result other than 1 ends here and leaves an earlier marker in place.
    if (window->CheckCylinderCorrection(shapes, area, false, true) != 1)
        return;
    // The earlier marker leaves through a step of its own, so the history
    // stays in order: undoing walks back through both markers.
    Project* project = GetCurrentProject();
    // The user may have deleted the marker or undone its step in the meantime; then the project no
    // longer contains it and no delete step is pushed.
    if (markerShape && project && project->ContainsShape(markerShape))
        GetUndoStack()->Push(new UndoDeleteShapes(markerShape, true));
    markerStep = window->ShowValidCorrectionArea(area);
    // If the step is null or created no shape this becomes null, and the next click has nothing to
    // delete.
    markerShape = MarkerOf(markerStep);
}
