/*
 * Drives a form whose values are written into a grid layout and shown as a live preview in the
 * document. CurrentLayout picks the target: the virtual array's own grid, or copyLayout for flat
 * copies. Showing the dialog runs LoadSettings and then UpdatePreview; most later edits end in
 * UpdatePreview, which removes the old preview, copies the form into the layout and builds again.
 * Boxes hold display units and layouts hold millimetres, with Factor converting between them.
 * Muted setters, suppressUpdates and syncTotals stop the form's own changes from starting further
 * previews.
 */
#include "dialogs/shapeops/GridArrayDialog.h"

#include "CoreGui/document/ArrayShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace
{
// Limit in either direction for the spacing and shift boxes; the total-size boxes get ranges of
// their own in BuildForm.
constexpr float MaxLength = 3000.0f;

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Puts back the earlier blocking state instead of simply unblocking, so a call made while the
// button is already muted does not unmute it.
void SetChecked(QAbstractButton* button, bool on)
{
    const bool was = button->blockSignals(true);
    button->setChecked(on);
    button->blockSignals(was);
}

// For moves made by the dialog itself: without the muting, valueChanged would reach UpdatePreview
// or CountsFromTotalSize in the middle of another update.
void SetValue(QSpinBox* box, int value)
{
    const bool was = box->blockSignals(true);
    box->setValue(value);
    box->blockSignals(was);
}

void SetValue(QDoubleSpinBox* box, double value)
{
    const bool was = box->blockSignals(true);
    box->setValue(value);
    box->blockSignals(was);
}
} // namespace

// The form has to exist before the virtual box can be set. Editing always starts in virtual mode,
// whatever virtualDefault says. For a new grid this choice lasts only until the dialog is shown,
// because LoadSettings then takes the stored preference when there is one.
GridArrayDialog::GridArrayDialog(QWidget* parent, bool virtualDefault, ArrayShape* existing)
    : QDialog(parent), createVirtual(virtualDefault || existing)
{
    BuildForm();
    SetChecked(cbVirtualArray, createVirtual);
    const AppPrefs* prefs = GetAppPrefs();
    if (existing)
    {
        editing = true;
        editArray = existing;
        // Taken before any preview runs, since previews write straight into the edited array's
        // grid and would overwrite the layout the dialog was opened with.
        savedLayout = existing->grid.CopyLayout();
    }
    else
    {
        // The placeholder is made even when flat copies are wanted, so that the virtual box can be
        // switched on later without creating anything.
        previewArray = new ArrayShape();
        previewArray->layoutMirrorX = prefs && prefs->DeviceMirrorX;
        previewArray->layoutMirrorY = prefs && prefs->DeviceMirrorY;
        if (Project* doc = GetCurrentProject())
            doc->AppendShape(previewArray, false);
    }
}

// Whatever is still in `copies` or previewArray goes with the dialog, so results that are to stay
// must be taken out first: the list emptied, the array fetched with ReleasePreviewArray. When
// editing, previewArray is null and the document's array is left alone here.
GridArrayDialog::~GridArrayDialog()
{
    RemoveCopies();
    if (previewArray)
    {
        if (VirtualArray() == previewArray)
            previewArray->grid.ClearCopies();
        DiscardPreviewArray(false);
    }
}

// Builds both axis groups from one table and makes the signal connections last. Setting a range or
// a default can change a value, as when the total width's minimum of 1 lifts its initial 0, and
// with the connections already made that would start a preview on a half-built form.
void GridArrayDialog::BuildForm()
{
    setObjectName(QStringLiteral("GridArrayDialog"));
    setWindowTitle(tr("Create Grid Array"));
    RegisterBuiltInResources(); // the window icon
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/grid-three-up-128.png")));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(467, 484);

    auto named = [](QWidget* widget, const char* name)
    {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    auto lengthBox = [this, &named](const char* name)
    {
        auto* box = new QDoubleSpinBox(this);
        named(box, name);
        box->setRange(-MaxLength, MaxLength);
        box->setDecimals(3);
        box->setSingleStep(1.0);
        return box;
    };

    auto* layout = new QVBoxLayout(this);
    auto* axes = new QHBoxLayout();
    layout->addLayout(axes);

    // One group's worth of widgets. The double pointers address the dialog's member pointers, so
    // the loop below can fill in the members for columns and rows with the same code; a new
    // control needs an entry in both rows of the table, in field order.
    struct Axis
    {
        QGroupBox** group;
        const char* groupName;
        QString title;
        QSpinBox** count;
        const char* countName;
        QString countLabel;
        QDoubleSpinBox** total;
        const char* totalName;
        QString totalLabel;
        QDoubleSpinBox** spacing;
        const char* spacingName;
        QString spacingLabel;
        QDoubleSpinBox** shift;
        const char* shiftName;
        QString shiftLabel;
        QRadioButton** centres;
        const char* centresName;
        QRadioButton** edges;
        const char* edgesName;
        QCheckBox** reverse;
        const char* reverseName;
        QCheckBox** half;
        const char* halfName;
        QCheckBox** mirrorX;
        const char* mirrorXName;
        QString mirrorXText;
        QCheckBox** mirrorY;
        const char* mirrorYName;
        QString mirrorYText;
    };
    const Axis axesTable[2] = {
        {&gbHorizontal,
         "gbHorizontal",
         tr("Horizontal"),
         &sbCols,
         "sbCols",
         tr("X Columns"),
         &sbTotalWidth,
         "sbTotalWidth",
         tr("Total Width"),
         &sbColSpacing,
         "sbColSpacing",
         tr("X Spacing"),
         &sbColShift,
         "sbColShift",
         tr("X Column Shift"),
         &rbColSpaceCenters,
         "rbColSpaceCenters",
         &rbColSpaceEdges,
         "rbColSpaceEdges",
         &cbColReverse,
         "cbColReverse",
         &cbColShiftHalf,
         "cbColShiftHalf",
         &cbColMirrorAltsX,
         "cbColMirrorAltsX",
         tr("Mirror Alternate Cols in X"),
         &cbColMirrorAltsY,
         "cbColMirrorAltsY",
         tr("Mirror Alternate Cols in Y")},
        {&gbVertical,
         "gbVertical",
         tr("Vertical"),
         &sbRows,
         "sbRows",
         tr("Y Rows"),
         &sbTotalHeight,
         "sbTotalHeight",
         tr("Total Height"),
         &sbRowSpacing,
         "sbRowSpacing",
         tr("Y Spacing"),
         &sbRowShift,
         "sbRowShift",
         tr("Y Row Shift"),
         &rbRowSpaceCenters,
         "rbRowSpaceCenters",
         &rbRowSpaceEdges,
         "rbRowSpaceEdges",
         &cbRowReverse,
         "cbRowReverse",
         &cbRowShiftHalf,
         "cbRowShiftHalf",
         &cbRowMirrorAltsX,
         "cbRowMirrorAltsX",
         tr("Mirror Alternate Rows in X"),
         &cbRowMirrorAltsY,
         "cbRowMirrorAltsY",
         tr("Mirror Alternate Rows in Y")},
    };
    for (const Axis& axis : axesTable)
    {
        auto* group = new QGroupBox(axis.title, this);
        named(group, axis.groupName);
        *axis.group = group;
        auto* grid = new QGridLayout(group);
        auto* count = new QSpinBox(group);
        named(count, axis.countName);
        // With 1 to 200 on each axis a grid has at most 40000 cells. Counts worked out from a
        // total size are clipped to this range too when they are put in the box.
        count->setRange(1, 200);
        *axis.count = count;
        auto* total = new QDoubleSpinBox(group);
        named(total, axis.totalName);
        *axis.total = total;
        *axis.spacing = lengthBox(axis.spacingName);
        *axis.shift = lengthBox(axis.shiftName);
        int row = 0;
        for (auto [label, box] : {std::pair<QString, QWidget*>{axis.countLabel, count},
                                  {axis.totalLabel, total},
                                  {axis.spacingLabel, *axis.spacing},
                                  {axis.shiftLabel, *axis.shift}})
        {
            auto* text = new QLabel(label, group);
            text->setBuddy(box);
            grid->addWidget(text, row, 0);
            grid->addWidget(box, row, 1);
            ++row;
        }
        *axis.centres = new QRadioButton(tr("Distance from Center to Center"), group);
        named(*axis.centres, axis.centresName);
        *axis.edges = new QRadioButton(tr("Padding Between Edges"), group);
        named(*axis.edges, axis.edgesName);
        (*axis.edges)->setChecked(true);
        *axis.reverse = new QCheckBox(tr("Reverse Direction"), group);
        named(*axis.reverse, axis.reverseName);
        *axis.half = new QCheckBox(tr("Shift by Half"), group);
        named(*axis.half, axis.halfName);
        *axis.mirrorX = new QCheckBox(axis.mirrorXText, group);
        named(*axis.mirrorX, axis.mirrorXName);
        *axis.mirrorY = new QCheckBox(axis.mirrorYText, group);
        named(*axis.mirrorY, axis.mirrorYName);
        // Radio buttons exclude each other among siblings of one parent, so having each pair in
        // its own group box keeps the column choice independent of the row choice.
        for (QWidget* widget : {static_cast<QWidget*>(*axis.centres), static_cast<QWidget*>(*axis.edges),
                                static_cast<QWidget*>(*axis.reverse), static_cast<QWidget*>(*axis.half),
                                static_cast<QWidget*>(*axis.mirrorX), static_cast<QWidget*>(*axis.mirrorY)})
            grid->addWidget(widget, row++, 0, 1, 2);
        axes->addWidget(group);
    }
    sbTotalWidth->setRange(1.0, 10000.0);
    sbTotalWidth->setDecimals(1);
    sbTotalHeight->setRange(0.0, 100000.0);
    sbTotalHeight->setDecimals(2);
    const QString totalTip =
        tr("<html><head/><body><p>Automatically generate enough %1 to fill the given %2.</p>"
           "<p><span style=\" font-weight:600;\">Note:</span> This just calculates the "
           "required %3. Virtual arrays will not maintain this %2 if shapes are changed "
           "after the fact.</p></body></html>");
    sbTotalWidth->setToolTip(totalTip.arg(tr("columns"), tr("width"), tr("column count")));
    sbTotalHeight->setToolTip(totalTip.arg(tr("rows"), tr("height"), tr("row count")));

    auto* options = new QGridLayout();
    cbRandomOrientation = new QCheckBox(tr("Random Orientation"), this);
    named(cbRandomOrientation, "cbRandomOrientation");
    sbRandomSeed = new QSpinBox(this);
    named(sbRandomSeed, "sbRandomSeed");
    sbRandomSeed->setRange(0, 32767);
    sbRandomSeed->setEnabled(false);
    cbIncVariableText = new QCheckBox(tr("Auto-Increment Variable Text"), this);
    named(cbIncVariableText, "cbIncVariableText");
    cbIncVariableText->setChecked(true);
    cbIncVariableText->setToolTip(
        tr("When using variable text objects automatically increment the Offset value "
           "for each duplicated text entry"));
    sbVariableInc = new QSpinBox(this);
    named(sbVariableInc, "sbVariableInc");
    sbVariableInc->setRange(1, 100);
    sbVariableInc->setToolTip(
        tr("Amount to incremement variable text entries, when Auto-Increment is enabled"));
    options->addWidget(cbRandomOrientation, 0, 0);
    options->addWidget(sbRandomSeed, 0, 1);
    options->addWidget(cbIncVariableText, 1, 0);
    options->addWidget(sbVariableInc, 1, 1);
    layout->addLayout(options);
    layout->addWidget(Separator(this));
    cbVirtualArray = new QCheckBox(tr("Create Virtual Array"), this);
    named(cbVirtualArray, "cbVirtualArray");
    layout->addWidget(cbVirtualArray);
    layout->addWidget(Separator(this));
    lblTotalSize = new QLabel(this);
    named(lblTotalSize, "lblTotalSize");
    lblTotalSize->setAlignment(Qt::AlignCenter);
    layout->addWidget(lblTotalSize);
    layout->addWidget(Separator(this));
    auto* bottom = new QHBoxLayout();
    cbGroupResults = new QCheckBox(tr("Group Results"), this);
    named(cbGroupResults, "cbGroupResults");
    cbGroupResults->setChecked(true);
    cbGroupResults->setToolTip(tr("Group the shapes created by this window"));
    cbSelectResults = new QCheckBox(tr("Select Results"), this);
    named(cbSelectResults, "cbSelectResults");
    cbSelectResults->setChecked(true);
    cbSelectResults->setToolTip(tr("Select the resulting shapes when the dialog closes"));
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    named(buttonBox, "buttonBox");
    bottom->addWidget(cbGroupResults);
    bottom->addWidget(cbSelectResults);
    bottom->addStretch();
    bottom->addWidget(buttonBox);
    layout->addLayout(bottom);

    connect(buttonBox, &QDialogButtonBox::accepted, this, &GridArrayDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &GridArrayDialog::reject);
    connect(sbCols, &QSpinBox::valueChanged, this, &GridArrayDialog::on_sbCols_valueChanged);
    connect(sbRows, &QSpinBox::valueChanged, this, &GridArrayDialog::on_sbRows_valueChanged);
    connect(sbTotalWidth, &QDoubleSpinBox::valueChanged, this,
            &GridArrayDialog::on_sbTotalWidth_valueChanged);
    connect(sbTotalHeight, &QDoubleSpinBox::valueChanged, this,
            &GridArrayDialog::on_sbTotalHeight_valueChanged);
    connect(sbColSpacing, &QDoubleSpinBox::valueChanged, this,
            &GridArrayDialog::on_sbColSpacing_valueChanged);
    connect(sbRowSpacing, &QDoubleSpinBox::valueChanged, this,
            &GridArrayDialog::on_sbRowSpacing_valueChanged);
    // `clicked` comes from the user and not from setChecked, so loading the form does not run
    // these slots. Code that changes such a box and needs the effect has to call the slot itself,
    // as PreviewVirtual does.
    connect(rbColSpaceCenters, &QRadioButton::clicked, this, &GridArrayDialog::on_rbColSpaceCenters_clicked);
    connect(rbColSpaceEdges, &QRadioButton::clicked, this, &GridArrayDialog::on_rbColSpaceEdges_clicked);
    connect(rbRowSpaceCenters, &QRadioButton::clicked, this, &GridArrayDialog::on_rbRowSpaceCenters_clicked);
    connect(rbRowSpaceEdges, &QRadioButton::clicked, this, &GridArrayDialog::on_rbRowSpaceEdges_clicked);
    connect(cbIncVariableText, &QCheckBox::clicked, this, &GridArrayDialog::on_cbIncVariableText_clicked);
    connect(cbVirtualArray, &QCheckBox::clicked, this, &GridArrayDialog::on_cbVirtualArray_clicked);
    // stateChanged also fires for setChecked, so these three slots do run while LoadSettings fills
    // the form; suppressUpdates keeps them from previewing then.
    connect(cbColShiftHalf, &QCheckBox::stateChanged, this, &GridArrayDialog::on_cbColShiftHalf_stateChanged);
    connect(cbRowShiftHalf, &QCheckBox::stateChanged, this, &GridArrayDialog::on_cbRowShiftHalf_stateChanged);
    connect(cbRandomOrientation, &QCheckBox::stateChanged, this,
            &GridArrayDialog::on_cbRandomOrientation_stateChanged);
    auto preview = [this] { UpdatePreview(); };
    for (QDoubleSpinBox* box : {sbColShift, sbRowShift})
        connect(box, &QDoubleSpinBox::valueChanged, this, preview);
    for (QSpinBox* box : {sbVariableInc, sbRandomSeed})
        connect(box, &QSpinBox::valueChanged, this, preview);
    for (QCheckBox* box :
         {cbColReverse, cbRowReverse, cbColMirrorAltsX, cbColMirrorAltsY, cbRowMirrorAltsX, cbRowMirrorAltsY})
        connect(box, &QCheckBox::clicked, this, preview);
}

// Display units per millimetre: box values are divided by it and layout values multiplied. A
// factor of zero or less is replaced by 1, because the result is used as a divisor.
float GridArrayDialog::Factor() const
{
    const float factor = GetAppGlobals().units.lengthFactor;
    return factor > 0.0f ? factor : 1.0f;
}

// Returns the live object and not a copy, so in virtual mode writing through it changes the array
// in the document. It is null once the placeholder has been released, which callers have to check.
GridArray* GridArrayDialog::CurrentLayout()
{
    if (createVirtual)
    {
        ArrayShape* array = VirtualArray();
        return array ? &array->grid : nullptr;
    }
    return &copyLayout;
}

void GridArrayDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    LoadSettings(true);
    UpdatePreview();
}

// Reads the mode and the sources, and with `load` also fills the form. Switching the virtual box
// passes false, so the values the user has typed survive the change of mode. With no sources it
// returns early and leaves the form's values as they are.
void GridArrayDialog::LoadSettings(bool load)
{
    const AppPrefs* prefs = GetAppPrefs();
    if (load && !editing && prefs)
        SetChecked(cbVirtualArray, prefs->GridArray_CreateVirtual);
    // The mode changes here and not when the box is clicked; until this line runs, CurrentLayout
    // and the preview removal still work on the previous mode.
    createVirtual = cbVirtualArray->isChecked();
    cbGroupResults->setEnabled(!createVirtual);
    cbSelectResults->setEnabled(!createVirtual);
    GridArray* layout = CurrentLayout();
    if (createVirtual)
    {
        ArrayShape* array = VirtualArray();
        if (!array)
            return;
        // The selection is taken only while the placeholder has no sources, so switching to copies
        // and back keeps the shapes it already holds. An edited array always keeps its own.
        if (!editing && array->GetSources().isEmpty())
            array->SetSources(CurrentSelection());
        sources = array->GetSources();
        if (sources.isEmpty())
            return;
        array->Regenerate(true);
    }
    else
    {
        copyLayout.appliedMirrorX = prefs && prefs->DeviceMirrorX;
        copyLayout.appliedMirrorY = prefs && prefs->DeviceMirrorY;
        copyLayout.sources = editing ? editArray->GetSources() : CurrentSelection();
        sources = copyLayout.sources;
        if (sources.isEmpty())
            return;
    }
    // Extent of the sources alone, without any copies. It is the cell size used for the count from
    // a total and for converting between the two spacing modes.
    sourceBounds = GetShapeListBounds(sources);
    if (!load)
        return;
    for (QDoubleSpinBox* box : {sbColSpacing, sbColShift, sbRowSpacing, sbRowShift})
        UnitSpinBox::SetLengthValue(box, -MaxLength, MaxLength, 1.0f, 3);
    const float f = Factor();
    // When editing, `layout` is the very grid being read below. A preview started by one of the
    // check boxes would write the half-filled form back into it and overwrite fields not yet read.
    suppressUpdates = true;
    if (!editing)
    {
        if (prefs)
        {
            rbColSpaceCenters->setChecked(prefs->GridArray_BetweenCentersX);
            rbColSpaceEdges->setChecked(!prefs->GridArray_BetweenCentersX);
            rbRowSpaceCenters->setChecked(prefs->GridArray_BetweenCentersY);
            rbRowSpaceEdges->setChecked(!prefs->GridArray_BetweenCentersY);
            // Must agree with the radio buttons. A stale value would make the next click on a
            // spacing mode either do nothing or shift the spacing by one source width too many.
            colCenters = prefs->GridArray_BetweenCentersX ? 1 : 0;
            rowCenters = prefs->GridArray_BetweenCentersY ? 1 : 0;
            SetValue(sbColSpacing, prefs->GridArray_XSpace * f);
            SetValue(sbRowSpacing, prefs->GridArray_YSpace * f);
            cbColReverse->setChecked(prefs->GridArray_XReverse);
            cbRowReverse->setChecked(prefs->GridArray_YReverse);
            cbColShiftHalf->setChecked(prefs->GridArray_XShiftByHalf);
            cbRowShiftHalf->setChecked(prefs->GridArray_YShiftByHalf);
            cbRandomOrientation->setChecked(prefs->GridArray_RandomOrientation);
            SetValue(sbRandomSeed, prefs->GridArray_RandomSeed);
            cbSelectResults->setChecked(prefs->GridArray_SelectResults);
            cbGroupResults->setChecked(prefs->GridArray_GroupResults);
        }
        // The shifts are not among the stored preferences, so a new grid starts without any.
        SetValue(sbColShift, 0.0);
        SetValue(sbRowShift, 0.0);
    }
    else
    {
        const GridArray& grid = *layout;
        SetValue(sbCols, grid.numCols);
        SetValue(sbRows, grid.numRows);
        SetValue(sbColSpacing, grid.colSpace * f);
        SetValue(sbRowSpacing, grid.rowSpace * f);
        SetValue(sbColShift, grid.colShift * f);
        SetValue(sbRowShift, grid.rowShift * f);
        rbColSpaceCenters->setChecked(grid.colSpaceFromCenter);
        rbColSpaceEdges->setChecked(!grid.colSpaceFromCenter);
        rbRowSpaceCenters->setChecked(grid.rowSpaceFromCenter);
        rbRowSpaceEdges->setChecked(!grid.rowSpaceFromCenter);
        colCenters = grid.colSpaceFromCenter ? 1 : 0;
        rowCenters = grid.rowSpaceFromCenter ? 1 : 0;
        cbColReverse->setChecked(grid.colReverseDir);
        cbRowReverse->setChecked(grid.rowReverseDir);
        cbColMirrorAltsX->setChecked(grid.colXMirror);
        cbColMirrorAltsY->setChecked(grid.colYMirror);
        cbRowMirrorAltsX->setChecked(grid.rowXMirror);
        cbRowMirrorAltsY->setChecked(grid.rowYMirror);
        cbColShiftHalf->setChecked(grid.colShiftByHalf);
        cbRowShiftHalf->setChecked(grid.rowShiftByHalf);
        cbIncVariableText->setChecked(grid.incVariableText);
        sbVariableInc->setEnabled(grid.incVariableText);
        SetValue(sbVariableInc, grid.incAmount);
        cbRandomOrientation->setChecked(grid.randomRotation);
        SetValue(sbRandomSeed, grid.randomSeed);
        // An edited array shows neither option, yet the boxes still receive the stored values;
        // accept leaves those two preferences untouched when editing.
        cbSelectResults->hide();
        cbGroupResults->hide();
        if (prefs)
        {
            cbSelectResults->setChecked(prefs->GridArray_SelectResults);
            cbGroupResults->setChecked(prefs->GridArray_GroupResults);
        }
    }
    // Set explicitly because stateChanged is not sent when a box already had the loaded state, and
    // the slots would then not have updated these.
    sbColShift->setEnabled(!cbColShiftHalf->isChecked());
    sbRowShift->setEnabled(!cbRowShiftHalf->isChecked());
    sbRandomSeed->setEnabled(cbRandomOrientation->isChecked());
    suppressUpdates = false;
}

// Rebuilds the preview from the form. The old one has to go first, or flat copies from the
// previous run would remain in the document beside the new ones. It gives up quietly while updates
// are suppressed, when the array has been released or when there are no sources.
void GridArrayDialog::UpdatePreview()
{
    if (suppressUpdates)
        return;
    on_GridArrayDialog_cancelled();
    GridArray* layout = CurrentLayout();
    if (!layout)
        return;
    ArrayShape* array = VirtualArray();
    if (createVirtual ? (!array || array->GetSources().isEmpty()) : copyLayout.sources.isEmpty())
        return;
    const float f = Factor();
    layout->numCols = sbCols->value();
    layout->numRows = sbRows->value();
    layout->colSpace = float(sbColSpacing->value() / f);
    layout->rowSpace = float(sbRowSpacing->value() / f);
    layout->colShift = float(sbColShift->value() / f);
    layout->rowShift = float(sbRowShift->value() / f);
    layout->colSpaceFromCenter = rbColSpaceCenters->isChecked();
    layout->rowSpaceFromCenter = rbRowSpaceCenters->isChecked();
    layout->colReverseDir = cbColReverse->isChecked();
    layout->rowReverseDir = cbRowReverse->isChecked();
    layout->colXMirror = cbColMirrorAltsX->isChecked();
    layout->rowXMirror = cbRowMirrorAltsX->isChecked();
    layout->colYMirror = cbColMirrorAltsY->isChecked();
    layout->rowYMirror = cbRowMirrorAltsY->isChecked();
    layout->colShiftByHalf = cbColShiftHalf->isChecked();
    layout->rowShiftByHalf = cbRowShiftHalf->isChecked();
    layout->incVariableText = cbIncVariableText->isChecked();
    layout->incAmount = sbVariableInc->value();
    layout->randomRotation = cbRandomOrientation->isChecked();
    layout->randomSeed = sbRandomSeed->value();

    // Starts from the sources because the flat copies do not include them. If no copies are built,
    // as the total size the sources' own extent is shown.
    Rect2 total = sourceBounds;
    if (createVirtual)
    {
        array->InvalidateGeometry();
        array->Regenerate(true);
        total = array->GetBounds();
    }
    else if (copyLayout.BuildCopies(false))
    {
        // From here the dialog keeps the copies in its own list, which RemoveCopies uses to take
        // them out again before the next preview.
        copies = copyLayout.TakeCopies();
        Project* doc = GetCurrentProject();
        for (Shape* copy : std::as_const(copies))
        {
            if (doc)
                doc->AppendShape(copy, true);
            total.Unite(copy->GetBounds());
        }
    }
    // The total boxes follow the real size, except while the user is typing a total. The muted
    // setter matters as well: a signal here would run CountsFromTotalSize and start another
    // preview from within this one.
    if (syncTotals)
    {
        SetValue(sbTotalWidth, total.width * f);
        SetValue(sbTotalHeight, total.height * f);
    }
    const QLocale locale;
    const QString unit = GetAppGlobals().units.lengthAbbrev;
    // The three-argument call fills %1 to %3 in one go, which leaves %4 as the lowest marker for
    // the count. That count includes the originals: 3 columns by 4 rows read 12.
    lblTotalSize->setText(tr("Total Size: %1 %3 x %2 %3  (Count: %4)")
                              .arg(locale.toString(total.width * f, 'g', 6),
                                   locale.toString(total.height * f, 'g', 6),
                                   unit.isEmpty() ? QStringLiteral("mm") : unit)
                              .arg(layout->numCols * layout->numRows));
    LaserEvent::Send(LaserEvent_Repaint);
}

QString GridArrayDialog::TotalSizeText() const
{
    return lblTotalSize->text();
}

// Largest count whose extent fits in `total`, by the fencepost rule: n items have n - 1 gaps. The
// sign of the spacing matters, since negative padding overlaps the items. Sizes and totals must be
// in the same unit.
int GridArrayDialog::CountFromTotal(double total, double spacing, double size, bool betweenCentres)
{
    const double A = std::fabs(spacing);
    double n = 1.0;
    // A size of zero, a negative one or NaN fails the first test, so the divisions below are never
    // reached with it. A source that already fills the total gives a single item.
    if (!(size > 0.0) || size >= total)
        n = 1.0;
    else if (betweenCentres)
        n = (size + spacing > total || A == 0.0) ? 1.0 : std::floor((A + total - size) / A);
    else if (spacing >= 0.0)
        n = std::floor((A + total) / (size + A));
    else
    {
        const double pitch = size + spacing;
        // Padding that cancels the size puts all items on the same spot, so no count could ever
        // fill the total and the division would blow up.
        if (std::fabs(pitch) < 1e-6)
            n = 1.0;
        else if (spacing < -2.0 * size)
        {
            // Copies overlap past each other: count by the pitch between centres.
            const double P = std::fabs(pitch);
            // Size 10 and spacing -25 step by 15 in the opposite direction. For a total of 100
            // that is floor(105 / 15) = 7, spanning 6 x 15 + 10 = 100.
            n = std::floor((P + total - size) / P);
        }
        else
        {
            // A small overlap keeps the pitch positive: size 10, spacing -4 and total 100 give
            // floor(96 / 6) = 16, spanning 15 x 6 + 10 = 100.
            n = std::floor((spacing + total) / pitch);
            // Beyond a full overlap the pitch is negative and so is the quotient. Size 10, spacing
            // -15 and total 100 give 85 / -5 = -17, then -19, and the absolute value 19 spans 18 x
            // 5 + 10 = 100.
            if (A > size)
                n -= 2.0;
            n = std::fabs(n);
        }
    }
    if (!std::isfinite(n) || n < 1.0)
        return 1;
    // Capped before the conversion, because turning a double that is out of range into an int is
    // undefined. The spin boxes clip the count further.
    return n > 1e6 ? 1000000 : int(n);
}

// Works out both counts whichever total was typed. Spacing and shifts come from the layout, not
// the boxes, so they are the values the last preview wrote there, already in millimetres.
void GridArrayDialog::CountsFromTotalSize()
{
    GridArray* layout = CurrentLayout();
    if (!layout)
        return;
    const float f = Factor();
    double width = sbTotalWidth->value() / f;
    // The row shift is taken off the width and the column shift off the height, each only when
    // positive. With a width of 100 and a row shift of 10, the columns have to fit in 90.
    if (layout->rowShift > 0.0f)
        width -= layout->rowShift;
    double height = sbTotalHeight->value() / f;
    if (layout->colShift > 0.0f)
        height -= layout->colShift;
    SetValue(sbCols, CountFromTotal(width, layout->colSpace, sourceBounds.width, layout->colSpaceFromCenter));
    SetValue(sbRows,
             CountFromTotal(height, layout->rowSpace, sourceBounds.height, layout->rowSpaceFromCenter));
    // Keeps the typed total in its box. If 100 was entered and the grid only reaches 90, a
    // synchronised box would jump to 90 under the user's cursor.
    syncTotals = false;
    UpdatePreview();
    syncTotals = true;
}

// Converts the spacing so that the grid stays where it is when the mode changes: with a source 10
// wide, a padding of 5 becomes a centre distance of 15, and back again.
void GridArrayDialog::SetColSpacingMode(bool centres)
{
    const int mode = centres ? 1 : 0;
    // A click on the radio button that is already on is reported too; without this test each such
    // click would add or subtract another width.
    if (colCenters == mode)
        return;
    colCenters = mode;
    // The setter below is not muted, so this flag holds back the preview it would trigger and
    // leaves the single one at the end.
    suppressUpdates = true;
    const double width = sourceBounds.width * Factor();
    sbColSpacing->setValue(sbColSpacing->value() + (centres ? width : -width));
    suppressUpdates = false;
    UpdatePreview();
}

// The row counterpart of SetColSpacingMode, using the sources' height; rowCenters guards it in the
// same way.
void GridArrayDialog::SetRowSpacingMode(bool centres)
{
    const int mode = centres ? 1 : 0;
    if (rowCenters == mode)
        return;
    rowCenters = mode;
    suppressUpdates = true;
    const double height = sourceBounds.height * Factor();
    sbRowSpacing->setValue(sbRowSpacing->value() + (centres ? height : -height));
    suppressUpdates = false;
    UpdatePreview();
}

void GridArrayDialog::on_sbCols_valueChanged(int)
{
    UpdatePreview();
}

void GridArrayDialog::on_sbTotalWidth_valueChanged(double)
{
    CountsFromTotalSize();
}

void GridArrayDialog::on_sbColSpacing_valueChanged(double)
{
    UpdatePreview();
}

void GridArrayDialog::on_rbColSpaceCenters_clicked(bool checked)
{
    SetColSpacingMode(checked);
}

void GridArrayDialog::on_rbColSpaceEdges_clicked(bool checked)
{
    // The edges button reports its own state, hence the inversion: checked here means not between
    // centres.
    SetColSpacingMode(!checked);
}

void GridArrayDialog::on_sbRows_valueChanged(int)
{
    UpdatePreview();
}

void GridArrayDialog::on_sbTotalHeight_valueChanged(double)
{
    CountsFromTotalSize();
}

void GridArrayDialog::on_sbRowSpacing_valueChanged(double)
{
    UpdatePreview();
}

void GridArrayDialog::on_rbRowSpaceCenters_clicked(bool checked)
{
    SetRowSpacingMode(checked);
}

void GridArrayDialog::on_rbRowSpaceEdges_clicked(bool checked)
{
    SetRowSpacingMode(!checked);
}

void GridArrayDialog::on_cbIncVariableText_clicked(bool checked)
{
    if (checked)
        sbVariableInc->setEnabled(true);
    UpdatePreview();
}

// The order counts. The removal below still acts on the old mode, LoadSettings then switches it
// and reads the sources again, and only after that can the preview be built for the new mode.
void GridArrayDialog::on_cbVirtualArray_clicked()
{
    const bool virtualOn = cbVirtualArray->isChecked();
    cbGroupResults->setEnabled(!virtualOn);
    cbSelectResults->setEnabled(!virtualOn);
    // The array back to its sources alone while copies are previewed.
    if (ArrayShape* array = VirtualArray())
    {
        // When an existing array is edited this changes the document's own grid; savedLayout still
        // holds its layout from opening.
        array->grid.numCols = 1;
        array->grid.numRows = 1;
        array->InvalidateGeometry();
        array->Regenerate(true);
    }
    on_GridArrayDialog_cancelled();
    LoadSettings(false);
    UpdatePreview();
}

// While half shift is on, the distance box is only disabled. It keeps its value, and UpdatePreview
// goes on writing that value to the layout beside the flag.
void GridArrayDialog::on_cbColShiftHalf_stateChanged(int state)
{
    sbColShift->setEnabled(state == Qt::Unchecked);
    UpdatePreview();
}

void GridArrayDialog::on_cbRowShiftHalf_stateChanged(int state)
{
    sbRowShift->setEnabled(state == Qt::Unchecked);
    UpdatePreview();
}

void GridArrayDialog::on_cbRandomOrientation_stateChanged(int state)
{
    sbRandomSeed->setEnabled(state != Qt::Unchecked);
    UpdatePreview();
}

// For a new grid the sources are read by LoadSettings, which runs on show or when the box is
// switched here. Counts outside 1 to 200 are clipped by the boxes.
void GridArrayDialog::PreviewVirtual(int columns, int rows)
{
    if (!cbVirtualArray->isChecked())
    {
        cbVirtualArray->setChecked(true);
        // setChecked does not send `clicked`, so the mode change has to be carried out by hand.
        on_cbVirtualArray_clicked();
    }
    SetValue(sbCols, columns);
    sbRows->setValue(rows);
    // Needed when the row count is unchanged: the box then sends no signal, and a new column
    // count, set muted, would not show.
    UpdatePreview();
}

void GridArrayDialog::PreviewCopies(int columns, int rows)
{
    if (cbVirtualArray->isChecked())
    {
        cbVirtualArray->setChecked(false);
        on_cbVirtualArray_clicked();
    }
    SetValue(sbCols, columns);
    sbRows->setValue(rows);
    UpdatePreview();
}

// Also the first step of each preview, not just of a cancel. It leaves the array itself and its
// sources in place, so another preview can follow.
void GridArrayDialog::on_GridArrayDialog_cancelled()
{
    if (createVirtual)
    {
        if (GridArray* layout = CurrentLayout())
            layout->ClearCopies();
    }
    RemoveCopies();
}

void GridArrayDialog::DiscardPreviewArray(bool cleanUpFirst)
{
    if (cleanUpFirst)
        on_GridArrayDialog_cancelled();
    if (ArrayShape* array = ReleasePreviewArray())
    {
        // The sources are the user's shapes and not the placeholder's, so they are detached before
        // it is deleted.
        array->DetachSources();
        delete array;
    }
}

ArrayShape* GridArrayDialog::ReleasePreviewArray()
{
    ArrayShape* array = previewArray;
    if (!array)
        return nullptr;
    Project* doc = GetCurrentProject();
    // The array may never have been linked, when there was no project, or may have been taken out
    // already.
    if (doc && doc->IsLinkedAtTopLevel(array))
        doc->RemoveShape(array, false);
    // Clearing the pointer hands the array over: the destructor then finds nothing to delete, and
    // a second call returns null.
    previewArray = nullptr;
    return array;
}

void GridArrayDialog::RemoveCopies()
{
    DeleteFromCurrentProject(copies);
}

// Asks first when a virtual array would have a single cell; refusing leaves the dialog open with
// nothing stored. Flat copies of 1 by 1 pass without a question. The preview stays in place for
// whoever handles the accepted dialog.
void GridArrayDialog::accept()
{
    GridArray* layout = CurrentLayout();
    if (createVirtual && layout && layout->numRows == 1 && layout->numCols == 1)
    {
        const QString text =
            editing
                ? tr("A virtual array cannot be of 1x1 size.\nIf you continue, the virtual array will be "
                     "removed.\nAre you sure you want to continue?\nClick Yes to continue and remove.\nClick "
                     "No to return and alter the size.")
                : tr("A virtual array cannot be of 1x1 size.\nIf you continue, no virtual array will be "
                     "created.\nAre you sure you want to continue?\nClick Yes to cancel array "
                     "creation.\nClick "
                     "No to return and alter the size.");
        if (!ShowWarningMessage(tr("Invalid virtual array size"), text, true, false, this))
            return;
    }
    if (AppPrefs* prefs = GetAppPrefs())
    {
        // Stored in millimetres, so the spacing keeps its real length if the display unit is
        // changed before the next use.
        const float f = Factor();
        prefs->GridArray_XSpace = float(sbColSpacing->value() / f);
        prefs->GridArray_YSpace = float(sbRowSpacing->value() / f);
        prefs->GridArray_XReverse = cbColReverse->isChecked();
        prefs->GridArray_YReverse = cbRowReverse->isChecked();
        prefs->GridArray_BetweenCentersX = rbColSpaceCenters->isChecked();
        prefs->GridArray_BetweenCentersY = rbRowSpaceCenters->isChecked();
        prefs->GridArray_CreateVirtual = cbVirtualArray->isChecked();
        prefs->GridArray_XShiftByHalf = cbColShiftHalf->isChecked();
        prefs->GridArray_YShiftByHalf = cbRowShiftHalf->isChecked();
        prefs->GridArray_RandomOrientation = cbRandomOrientation->isChecked();
        prefs->GridArray_RandomSeed = sbRandomSeed->value();
        // When editing, these two boxes are hidden, so the user made no choice there that could be
        // stored.
        if (!editing)
        {
            prefs->GridArray_SelectResults = cbSelectResults->isChecked();
            prefs->GridArray_GroupResults = cbGroupResults->isChecked();
        }
    }
    LaserEvent::Post(LaserEvent_DisplayPrefsApplied);
    QDialog::accept();
}
