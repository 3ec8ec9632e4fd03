/*
 * Builds and runs the Material Test form, from its widgets and first-show setup to handing the
 * finished grid to the job road. Construction makes the widgets and the layer settings, while
 * everything that depends on the device waits for the first show, so the driver has to be set
 * before then. Edits pass through slots found by object name, which refit ranges and rebuild the
 * grid from a snapshot of the form. The m_suppress flag holds back most of those rebuilds while
 * code fills the boxes. Previewing, framing, starting, sending and saving rebuild first, so the
 * job matches what the boxes say at that moment.
 */
#include "camera/tools/MaterialTest.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/settings/JsonFile.h"
#include "CoreGui/undo/UndoLayerSteps.h"
#include "CoreGui/undo/UndoStack.h"
#include "camera/wizards/JobRunScope.h"
#include "dialogs/cutsettings/CutSettingEdit.h"
#include "dialogs/cutsettings/CutSettingEditGalvo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace
{
QLabel* AxisLabel(const char* name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

template <class Box> Box* NamedBox(const char* name, QWidget* parent)
{
    auto* box = new Box(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton* LaserButton(const char* name, const QString& text, const char* icon, QWidget* parent)
{
    auto* button = new QPushButton(QIcon(QLatin1String(icon)), text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// A real change fires the box's stateChanged slot, which writes doOutput and rebuilds the grid
// even while m_suppress is set. Comparing first keeps a box that already agrees from causing such
// a build.
void SetIfDifferent(QCheckBox* box, bool on)
{
    if (box->isChecked() != on)
        box->setChecked(on);
}
} // namespace

// Fills only empty slots, so the first caller decides the starting values. If layers are passed
// before a dialog exists, the null arguments from the dialog's constructor leave those copies
// alone and merely clear the links again.
void EnsureMaterialTestSettings(const CutSetting* layer0, const CutSetting* layer1, const CutSetting* layer2)
{
    MaterialTestSettings& s = GetMaterialTestSettings();
    auto make = [](std::unique_ptr<CutSetting>& slot, const CutSetting* from)
    {
        if (slot)
            return;
        slot = std::make_unique<CutSetting>();
        if (from)
            slot->CopyFrom(*from, -1);
    };
    // Has to be read before the slots are filled, since afterwards the border always exists. Only
    // a newly made border is forced to a line here; the dialog forces an existing one on first
    // show and around its editing.
    const bool newBorder = !s.border;
    make(s.material, layer0);
    make(s.text, layer1);
    make(s.border, layer2);
    if (newBorder)
        s.border->SubLayers()[0].type = CutType_Line;
    for (CutSetting* setting : {s.material.get(), s.text.get(), s.border.get()})
    {
        setting->LinkPath.clear();
        setting->linkedEntry = nullptr;
    }
}

MaterialTest::MaterialTest(QWidget* parent) : QDialog(parent)
{
    // Holds back the slots that honour the flag while the form and the preset list are filled. No
    // grid is built in the constructor; the first one comes from showEvent, once the driver is
    // known.
    m_suppress = true;
    setObjectName(QStringLiteral("MaterialTest"));
    EnsureMaterialTestSettings(nullptr, nullptr, nullptr);
    BuildForm();
    // The keys follow the row order used in BuildForm, and each pair is vertical first, then
    // horizontal. The pointers are copied, so this must come after BuildForm has made the widgets.
    MaterialTestControlTable = {
        {0, {sbYCount, sbXCount}}, {1, {cbYParam, cbXParam}}, {2, {sbYMin, sbXMin}},
        {3, {sbYMax, sbXMax}},     {4, {sbYSize, sbXSize}},   {5, {sbYCenter, sbXCenter}},
    };
    m_firstShow = true;
    m_galvo = true;
    pbEditMat->setIcon(QIcon(QStringLiteral(":/res/icons/type_cut.png")));
    pbEditTextMat->setIcon(QIcon(QStringLiteral(":/res/icons/type_fill.png")));
    pbEditBorderMat->setIcon(QIcon(QStringLiteral(":/res/icons/type_offset_fill.png")));
    for (QPushButton* b : {pbEditMat, pbEditTextMat, pbEditBorderMat})
        b->setIconSize(QSize(24, 24));
    FillPresetList();
    m_suppress = false;

    const Units& units = GetAppGlobals().units;
    // Indexed by TestParamUnit, so the order must follow that enum; the empty last entry belongs
    // to TestParamUnit_None. SetParamRange and the grid build both read it, which makes it due
    // before the first show.
    m_suffixes = {units.shortSpeedName,
                  units.lengthAbbrev,
                  tr("KHz", "kilohertz, abbreviation"),
                  QStringLiteral("%"),
                  tr("ns", "Nanosecond, abbreviation"),
                  QString()};
    // Connects children to slots by matching on_<objectName>_<signal>. It stands last so that
    // signals sent while the form was being filled reach no slot. Renaming a widget or a slot
    // alone breaks its connection without a compile error.
    QMetaObject::connectSlotsByName(this);
}

MaterialTest::~MaterialTest()
{
    ClearGrid();
}

// Makes the widgets with device-independent defaults. The minimum and maximum boxes keep Qt's own
// range until SetParamRange gives them one, and the height boxes get theirs in showEvent. The
// object names set here are what the automatic slot connection depends on.
void MaterialTest::BuildForm()
{
    setWindowTitle(tr("Material Test Generator"));
    auto* grid = new QGridLayout(this);
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);

    // Row 0: presets and title.
    auto* presetRow = new QHBoxLayout;
    lblPreset = new QLabel(tr("Presets"), this);
    lblPreset->setObjectName(QStringLiteral("lblPreset"));
    cmbPreset = NamedBox<QComboBox>("cmbPreset", this);
    cmbPreset->setMinimumWidth(250);
    cmbPreset->setMaxVisibleItems(15);
    auto tool = [this](const char* name, const char* icon, const QString& tip)
    {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setIcon(QIcon(QLatin1String(icon)));
        b->setToolTip(tip);
        return b;
    };
    pbSavePreset = tool("pbSavePreset", ":/res/icons/save-128.png", tr("Save current values as preset"));
    pbDeletePreset =
        tool("pbDeletePreset", ":/res/icons/delete-128.png", tr("Delete currently selected preset"));
    pbExport = tool("pbExport", ":/res/icons/export-icon.png", tr("Export preset(s)"));
    pbImport = tool("pbImport", ":/res/icons/import-icon.png", tr("Import preset(s)"));
    lbTitle = new QLabel(tr("Title"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    leTitle = NamedBox<QLineEdit>("leTitle", this);
    presetRow->addWidget(lblPreset);
    presetRow->addWidget(cmbPreset);
    for (QToolButton* b : {pbSavePreset, pbDeletePreset, pbExport, pbImport})
        presetRow->addWidget(b);
    presetRow->addWidget(lbTitle);
    presetRow->addWidget(leTitle, 1);
    grid->addLayout(presetRow, 0, 0, 1, 3);

    // Row 1: the two axes and the laser buttons.
    const QStringList params = {tr("Speed"),  tr("Power"),     tr("Interval"),
                                tr("Passes"), tr("Frequency"), tr("Q-Pulse")};
    // Makes one axis column and stores its widgets in the members through the reference
    // parameters. Labels, box names, texts and controls share one index from 0 to 5, which is also
    // the layout row: index 2 is the minimum's label, name and box in row 2. A new entry has to go
    // at the same place in all of them.
    auto axisGroup = [&](const char* name, const QString& title, const char* const labels[6],
                         QSpinBox*& count, QComboBox*& param, QDoubleSpinBox*& minBox,
                         QDoubleSpinBox*& maxBox, QDoubleSpinBox*& size, QLabel*& centerLabel,
                         QDoubleSpinBox*& center, const char* const boxes[6], const QString& sizeText,
                         const QString& centerText)
    {
        auto* group = new QGroupBox(title, this);
        group->setObjectName(QLatin1String(name));
        auto* g = new QGridLayout(group);
        g->setVerticalSpacing(4);
        const QString texts[6] = {tr("Count:"), tr("Param:"), tr("Min:"), tr("Max:"), sizeText, centerText};
        QLabel* made[6];
        for (int i = 0; i < 6; ++i)
        {
            made[i] = AxisLabel(labels[i], texts[i], group);
            g->addWidget(made[i], i, 0);
        }
        centerLabel = made[5];
        count = NamedBox<QSpinBox>(boxes[0], group);
        count->setRange(1, 40);
        count->setValue(10);
        param = NamedBox<QComboBox>(boxes[1], group);
        // The list order is the parameter id, from 0 for Speed to 5 for Q-Pulse, and must match
        // the rows of the parameter tables. Filling an empty combo selects item 0, so both axes
        // start on Speed until ParamChanged separates them.
        param->addItems(params);
        minBox = NamedBox<QDoubleSpinBox>(boxes[2], group);
        maxBox = NamedBox<QDoubleSpinBox>(boxes[3], group);
        size = NamedBox<QDoubleSpinBox>(boxes[4], group);
        // Cell size is in millimetres whatever units the user has chosen, as the fixed suffix
        // shows; ReadInput passes it on without a unit factor.
        size->setRange(1.0, 30.0);
        size->setValue(5.0);
        size->setSuffix(QStringLiteral("mm"));
        center = NamedBox<QDoubleSpinBox>(boxes[5], group);
        center->setRange(0.0, 5000.0);
        center->setSingleStep(5.0);
        // The centre is held in whole millimetres. This rounds values set from code as well, so
        // 62.3 is stored as 62.
        center->setDecimals(0);
        center->setValue(50.0);
        center->setSuffix(QStringLiteral("mm"));
        QWidget* controls[6] = {count, param, minBox, maxBox, size, center};
        for (int i = 0; i < 6; ++i)
            g->addWidget(controls[i], i, 1);
        return group;
    };
    static const char* const yLabels[6] = {"label_2", "label", "label_3", "label_4", "label_5", "lblYCenter"};
    static const char* const yBoxes[6] = {"sbYCount", "cbYParam", "sbYMin", "sbYMax", "sbYSize", "sbYCenter"};
    static const char* const xLabels[6] = {"label_8", "label_7",  "label_6",
                                           "label_9", "label_10", "lblXCenter"};
    static const char* const xBoxes[6] = {"sbXCount", "cbXParam", "sbXMin", "sbXMax", "sbXSize", "sbXCenter"};
    QGroupBox* rows =
        axisGroup("groupBox_2", tr("Vertical / Rows"), yLabels, sbYCount, cbYParam, sbYMin, sbYMax, sbYSize,
                  lblYCenter, sbYCenter, yBoxes, tr("Height:"), tr("Y Center:"));
    QGroupBox* columns =
        axisGroup("groupBox_3", tr("Horizontal / Columns"), xLabels, sbXCount, cbXParam, sbXMin, sbXMax,
                  sbXSize, lblXCenter, sbXCenter, xBoxes, tr("Width:"), tr("X Center:"));
    grid->addWidget(rows, 1, 0);
    grid->addWidget(columns, 1, 1);

    auto* laser = new QGroupBox(tr("Laser"), this);
    laser->setObjectName(QStringLiteral("groupBox"));
    auto* lg = new QGridLayout(laser);
    pbPreview = LaserButton("pbPreview", tr("Preview"), ":/res/icons/desktop-2-128.png", laser);
    pbFrame = LaserButton("pbFrame", tr("Frame"), ":/res/icons/square-dashed-rounded-128.png", laser);
    pbStart = LaserButton("pbStart", tr("Start"), ":/res/icons/play-128.png", laser);
    pbPause = LaserButton("pbPause", tr("Pause"), ":/res/icons/pause-128.png", laser);
    pbStop = LaserButton("pbStop", tr("Stop"), ":/res/icons/stop-128.png", laser);
    pbSave = LaserButton("pbSave", tr("Save"), ":/res/icons/save-128.png", laser);
    pbSendFile = LaserButton("pbSendFile", tr("Send"), ":/res/icons/arrow-up-6-128.png", laser);
    pbSendFile->setIconSize(QSize(16, 16));
    pbSendFile->setMinimumWidth(50);
    pbSendFile->setMaximumHeight(60);
    pbSendFile->setToolTip(tr("Send the current design to the laser as a named file (Alt+Shift+S)"));
    lg->addWidget(pbPreview, 0, 0);
    lg->addWidget(pbFrame, 0, 1);
    lg->addWidget(pbStart, 1, 0);
    lg->addWidget(pbPause, 1, 1);
    lg->addWidget(pbStop, 2, 0);
    lg->addWidget(pbSave, 2, 1);
    lg->addWidget(pbSendFile, 3, 0, 1, 2);
    grid->addWidget(laser, 1, 2);

    // Row 2: heights and the output size.
    auto* heights = new QHBoxLayout;
    lblSupportHeight = new QLabel(tr("Support Height:"), this);
    lblSupportHeight->setObjectName(QStringLiteral("lblSupportHeight"));
    sbSupportHeight = NamedBox<QDoubleSpinBox>("sbSupportHeight", this);
    sbSupportHeight->setDecimals(1);
    lblMaterialHeight = new QLabel(tr("Material Thickness:"), this);
    lblMaterialHeight->setObjectName(QStringLiteral("lblMaterialHeight"));
    sbMaterialHeight = NamedBox<QDoubleSpinBox>("sbMaterialHeight", this);
    sbMaterialHeight->setDecimals(1);
    heights->addWidget(lblSupportHeight);
    heights->addWidget(sbSupportHeight);
    heights->addWidget(lblMaterialHeight);
    heights->addWidget(sbMaterialHeight);
    heights->addStretch(1);
    grid->addLayout(heights, 2, 0, 1, 2);
    lblOutputSize = new QLabel(this);
    lblOutputSize->setObjectName(QStringLiteral("lblOutputSize"));
    grid->addWidget(lblOutputSize, 2, 2);

    // Row 3: the three layer settings.
    auto* edits = new QGridLayout;
    pbEditMat = LaserButton("pbEditMat", tr("Edit Material Setting"), "", this);
    pbEditTextMat = LaserButton("pbEditTextMat", tr("Edit Text Setting"), "", this);
    pbEditBorderMat = LaserButton("pbEditBorderMat", tr("Edit Border Setting"), "", this);
    cbEnableText = NamedBox<QCheckBox>("cbEnableText", this);
    cbEnableText->setText(tr("Enable Text"));
    cbEnableBorder = NamedBox<QCheckBox>("cbEnableBorder", this);
    cbEnableBorder->setText(tr("Enable Border"));
    edits->addWidget(pbEditMat, 0, 0);
    edits->addWidget(pbEditTextMat, 0, 1);
    edits->addWidget(pbEditBorderMat, 0, 2);
    edits->addWidget(cbEnableText, 1, 1);
    edits->addWidget(cbEnableBorder, 1, 2);
    grid->addLayout(edits, 3, 0, 1, 2);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttonBox, 3, 2);

    setTabOrder(sbYCount, cbYParam);
    QWidget* order[] = {sbYCount,      cbYParam,        sbYMin,          sbYMax,           sbYSize,
                        sbYCenter,     sbXCount,        cbXParam,        sbXMin,           sbXMax,
                        sbXSize,       sbXCenter,       sbSupportHeight, sbMaterialHeight, pbEditMat,
                        pbEditTextMat, pbEditBorderMat, cbEnableText,    cbEnableBorder,   pbPreview,
                        pbFrame,       pbStart,         pbPause,         pbStop,           cmbPreset,
                        pbSavePreset,  pbDeletePreset,  pbExport,        pbImport,         leTitle};
    // Links each widget to the one before it, so the array order is the order the Tab key follows:
    // rows, columns, heights, layer settings, laser buttons, presets, title.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    resize(862, 379);
}

// --- first show

void MaterialTest::showEvent(QShowEvent* event)
{
    // Device-dependent setup happens here and not in the constructor because the opener sets the
    // driver in between. It runs once per dialog object; showing it again neither resets the form
    // nor takes up another driver.
    QDialog::showEvent(event);
    if (!m_firstShow)
        return;
    // Stamps the ids while index and id still agree, before any item is removed. Later the two can
    // differ: with Power (id 1) gone, Interval sits at index 1 but still answers as id 2.
    for (QComboBox* combo : {cbYParam, cbXParam})
        for (int i = 0; i < combo->count() && i < 6; ++i)
            combo->setItemData(i, i);

    const Units& units = GetAppGlobals().units;
    // Without a driver the grid is a gantry test (the generator's reading
    // of a missing driver), so the boxes follow the gantry table too.
    m_galvo = m_driver != nullptr && m_driver->IsGalvo();
    if (m_driver)
    {
        // The height slots write to the preferences and push undo steps, so they must stay quiet
        // while the boxes are only being loaded.
        m_suppress = true;
        if (const DeviceRecord* device = m_driver->device)
        {
            // The start position is the middle of the work area. A gantry of 600 by 400 mm gives
            // 300 and 200, while a galvo uses its width for both axes, so a width of 110 gives 55
            // and 55.
            sbXCenter->setValue(double(device->width / 2.0f));
            sbYCenter->setValue(double((m_galvo ? device->width : device->height) / 2.0f));
        }
        JobRoadHooks* hooks = GetJobRoadHooks();
        // Mode 2 is the one the tool tip calls absolute coordinates, and it is also assumed when
        // no hooks are installed. In other modes a gantry's centre boxes are disabled but keep
        // their values, which ReadInput still reads.
        const int startFrom = hooks ? hooks->GetStartFromMode() : 2;
        if (!m_galvo && startFrom != 2)
        {
            for (QWidget* w : {static_cast<QWidget*>(lblXCenter), static_cast<QWidget*>(lblYCenter),
                               static_cast<QWidget*>(sbXCenter), static_cast<QWidget*>(sbYCenter)})
                w->setEnabled(false);
            const QString tip = tr("Origin mode must be 'Absolute Coords' to enable this setting.");
            sbXCenter->setToolTip(tip);
            sbYCenter->setToolTip(tip);
        }
        const bool storage = m_driver->SupportsFileStorage();
        pbSendFile->setVisible(storage);
        pbSendFile->setEnabled(storage);
        if (m_driver->SupportsMachineFile())
        {
            pbSave->setText(
                tr("Save %1", "Save <laser file format name>").arg(m_driver->GetMachineFileType()));
        }
        else
        {
            pbSave->setEnabled(false);
            pbSave->setVisible(false);
        }
        // The range has to come before the value, since a spin box clips what it is given. Under
        // Qt's default maximum of 99.99 a thickness of 120 mm would be cut short.
        UnitSpinBox::SetLengthValue(sbSupportHeight, 0.0f, 50.0f, 0.1f, 1);
        UnitSpinBox::SetLengthValue(sbMaterialHeight, 0.0f, 300.0f, 0.1f, 1);
        sbSupportHeight->setSuffix(units.lengthAbbrev);
        sbMaterialHeight->setSuffix(units.lengthAbbrev);
        // Preferences and project keep heights in millimetres; lengthFactor turns them into
        // display units here, and the two height slots divide by it on the way back.
        if (AppPrefs* prefs = GetAppPrefs())
            sbSupportHeight->setValue(double(prefs->GetSupportHeight() * units.lengthFactor));
        if (const Project* project = GetCurrentProject())
            sbMaterialHeight->setValue(double(project->materialHeight * units.lengthFactor));
        if (!IsCorvaneNet(m_driver->GetPartnerMachine()))
        {
            for (QWidget* w :
                 {static_cast<QWidget*>(lblSupportHeight), static_cast<QWidget*>(sbSupportHeight),
                  static_cast<QWidget*>(lblMaterialHeight), static_cast<QWidget*>(sbMaterialHeight)})
                w->setVisible(false);
        }
    }

    // Set again because the block above is skipped without a driver.
    m_suppress = true;
    // Called by hand because the current index may never have changed, and the minimum and maximum
    // boxes would then have no proper range. With both combos on index 0, the first call gives the
    // vertical axis the Speed range and moves the horizontal one to index 1, Power.
    on_cbYParam_currentIndexChanged(cbYParam->currentIndex());
    on_cbXParam_currentIndexChanged(cbXParam->currentIndex());

    // Takes out parameters the device cannot vary, by id and from both combos alike, so that equal
    // indices in the two lists keep meaning the same parameter. If the selected item goes, Qt
    // selects a neighbour and the slot refits that axis's range.
    for (QComboBox* combo : {cbYParam, cbXParam})
    {
        if (m_galvo)
        {
            if (!m_driver || !m_driver->SupportsQPulseWidth())
                RemoveParamItem(combo, 5);
            if (m_driver && m_driver->IsGalvo() && m_driver->IsUVLaserSource())
                RemoveParamItem(combo, 1);
        }
        else
        {
            RemoveParamItem(combo, 5);
            if (!m_driver || !m_driver->SupportsFrequencyOverride())
                RemoveParamItem(combo, 4);
        }
    }
    if (!m_galvo && m_driver && !m_driver->CanSendGCode())
    {
        // Lowering the maximum also pulls down a larger count already in the box. The default of
        // 10 still fits.
        sbXCount->setMaximum(11);
        sbYCount->setMaximum(11);
    }

    MaterialTestSettings& s = GetMaterialTestSettings();
    // The checkbox slots build at once regardless of m_suppress, so this has to follow the setup
    // of ranges and parameter lists.
    SetIfDifferent(cbEnableText, s.text->doOutput);
    s.border->SubLayers()[0].type = CutType_Line;
    SetIfDifferent(cbEnableBorder, s.border->doOutput);

    m_firstShow = false;
    m_suppress = false;
    GenerateGrid();
}

// --- the grid from the form

qint32 MaterialTest::CurrentParam(const QComboBox* combo)
{
    if (!combo)
        return -1;
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toInt() : combo->currentIndex();
}

// The table depends on m_galvo, so the same id can have different limits on the two machine kinds.
// Id 5 has a row only for galvo; on a gantry it gives null, and ParamChanged then leaves the boxes
// as they were.
const MaterialTestParam* MaterialTest::ParamRow(qint32 param) const
{
    if (param < 0)
        return nullptr;
    if (m_galvo)
        return param < 6 ? &GalvoTestParams()[size_t(param)] : nullptr;
    return param < 5 ? &GantryTestParams()[size_t(param)] : nullptr;
}

// Resets both boxes to the row's limits and defaults, dropping what the user had typed. Defaults
// are in internal units and shown in display units: with a speedFactor of 60, a default of 100
// mm/s appears as 6000.
void MaterialTest::SetParamRange(const MaterialTestParam& row, QDoubleSpinBox* minBox, QDoubleSpinBox* maxBox)
{
    const Units& units = GetAppGlobals().units;
    const std::pair<QDoubleSpinBox*, float> boxes[2] = {{minBox, row.defaultMinimum},
                                                        {maxBox, row.defaultMaximum}};
    for (const auto& [box, value] : boxes)
    {
        // Without the block, each setValue would run the value slots and could build a grid with
        // the new minimum but the old maximum. The caller rebuilds once afterwards.
        const QSignalBlocker block(box);
        if (row.unit == TestParamUnit_Speed)
        {
            UnitSpinBox::SetSpeedValue(box, row.minimum, row.maximum, row.step, row.decimals);
            box->setValue(double(value * units.speedFactor));
        }
        else if (row.unit == TestParamUnit_Length)
        {
            UnitSpinBox::SetLengthValue(box, row.minimum, row.maximum, row.step, row.decimals);
            box->setValue(double(value * units.lengthFactor));
        }
        else
        {
            box->setRange(double(row.minimum), double(row.maximum));
            box->setDecimals(row.decimals);
            box->setSingleStep(double(row.step));
            box->setValue(double(value));
        }
        // The clamp keeps an unexpected unit kind inside the suffix array. The space is added only
        // before real text, so parameters without a unit show the bare number.
        box->setSuffix(m_suffixes[size_t(std::clamp(row.unit, 0, 5))].isEmpty()
                           ? QString()
                           : QLatin1Char(' ') + m_suffixes[size_t(std::clamp(row.unit, 0, 5))]);
    }
}

// Takes a snapshot so that the build needs no widgets. Axis limits stay in display units, which is
// why units go along, while cell size and centre are millimetres. The three setting pointers are
// borrowed. Without a driver the capability flags are all false.
MaterialTestInput MaterialTest::ReadInput() const
{
    MaterialTestInput in;
    in.rows = sbYCount->value();
    in.columns = sbXCount->value();
    in.cellWidth = float(sbXSize->value());
    in.cellHeight = float(sbYSize->value());
    in.paramY = CurrentParam(cbYParam);
    in.paramX = CurrentParam(cbXParam);
    in.centerX = float(sbXCenter->value());
    in.centerY = float(sbYCenter->value());
    in.yMin = float(sbYMin->value());
    in.yMax = float(sbYMax->value());
    in.xMin = float(sbXMin->value());
    in.xMax = float(sbXMax->value());
    in.title = leTitle->text();
    in.galvo = m_driver && m_driver->IsGalvo();
    in.uvSource = m_driver && m_driver->IsUVLaserSource();
    in.supportsFrequency = m_driver && m_driver->SupportsFrequencyOverride();
    in.supportsQPulse = m_driver && m_driver->SupportsQPulseWidth();
    in.units = GetAppGlobals().units;
    // Sending (1, 1) through the mirroring yields just the signs: a mirrored horizontal axis gives
    // (-1, 1).
    const Point2 signs = AppPrefs::ApplyAxisMirror(Point2(1.0f, 1.0f));
    in.mirrorX = signs.x;
    in.mirrorY = signs.y;
    const MaterialTestSettings& s = GetMaterialTestSettings();
    in.material = s.material.get();
    in.text = s.text.get();
    in.border = s.border.get();
    in.suffixes = m_suffixes;
    return in;
}

void MaterialTest::ClearGrid()
{
    m_grid.Clear();
}

// Replaces the whole grid, so a pointer to the former group or its settings must not be kept
// across this call. It does not look at m_suppress; callers that should wait go through
// RebuildUnlessSuppressed.
void MaterialTest::GenerateGrid()
{
    ClearGrid();
    MaterialTestSettings& s = GetMaterialTestSettings();
    // Repeated for each build, because the settings can have been edited since the constructor
    // cleared their links.
    for (CutSetting* setting : {s.material.get(), s.text.get(), s.border.get()})
    {
        setting->LinkPath.clear();
        setting->linkedEntry = nullptr;
    }
    BuildMaterialTestGrid(ReadInput(), m_grid);
    lblOutputSize->setText(m_grid.outputSizeText);
}

void MaterialTest::RebuildUnlessSuppressed()
{
    if (!m_suppress)
        GenerateGrid();
}

// Refits the changed axis's range, then keeps the two axes on different parameters, and rebuilds
// last so that the final grid sees both settled.
void MaterialTest::ParamChanged(QComboBox* changed, QComboBox* other, QDoubleSpinBox* minBox,
                                QDoubleSpinBox* maxBox)
{
    if (const MaterialTestParam* row = ParamRow(CurrentParam(changed)))
        SetParamRange(*row, minBox, maxBox);
    const int index = changed->currentIndex();
    // On a clash the other axis moves to the next item, or to the previous one at the end of the
    // list: index 2 pushes it to 3, index 5 of six to 4. This runs the other combo's slot, which
    // finds the indices different and so goes no deeper.
    if (index >= 0 && other->currentIndex() == index)
        other->setCurrentIndex(index == other->count() - 1 ? index - 1 : index + 1);
    RebuildUnlessSuppressed();
}

void MaterialTest::on_cbYParam_currentIndexChanged(int)
{
    ParamChanged(cbYParam, cbXParam, sbYMin, sbYMax);
}

void MaterialTest::on_cbXParam_currentIndexChanged(int)
{
    ParamChanged(cbXParam, cbYParam, sbXMin, sbXMax);
}

void MaterialTest::on_sbYSize_valueChanged(double)
{
    // The slot arguments are ignored since ReadInput reads the boxes afresh. The centre boxes and
    // the title have no slot of their own; a change there is picked up by the next build.
    RebuildUnlessSuppressed();
}
void MaterialTest::on_sbXSize_valueChanged(double)
{
    RebuildUnlessSuppressed();
}
void MaterialTest::on_sbYCount_valueChanged(int)
{
    RebuildUnlessSuppressed();
}
void MaterialTest::on_sbXCount_valueChanged(int)
{
    RebuildUnlessSuppressed();
}
void MaterialTest::on_sbYMin_valueChanged(double)
{
    RebuildUnlessSuppressed();
}
void MaterialTest::on_sbYMax_valueChanged(double)
{
    RebuildUnlessSuppressed();
}
void MaterialTest::on_sbXMin_valueChanged(double)
{
    RebuildUnlessSuppressed();
}
void MaterialTest::on_sbXMax_valueChanged(double)
{
    RebuildUnlessSuppressed();
}

void MaterialTest::on_sbSupportHeight_valueChanged(double arg1)
{
    if (m_suppress)
        return;
    // The box shows display units and the preference holds millimetres, so 2 inches at a factor of
    // 1/25.4 is stored as 50.8.
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->SetSupportHeight(float(arg1) / GetAppGlobals().units.lengthFactor);
    if (RotaryHooks* hooks = GetRotaryHooks())
        hooks->UpdateHeightBoxes();
}

void MaterialTest::on_sbMaterialHeight_valueChanged(double arg1)
{
    if (m_suppress)
        return;
    Project* project = GetCurrentProject();
    if (!project)
        return;
    const float h = float(arg1) / GetAppGlobals().units.lengthFactor;
    // An undo step is pushed only when the height differs, and it carries both the new and the old
    // value. Without a project the slot has already returned, so the other height boxes are not
    // refreshed either.
    if (h != project->materialHeight)
        GetUndoStack()->Push(new UndoEditMaterialHeight(h, project->materialHeight));
    if (RotaryHooks* hooks = GetRotaryHooks())
        hooks->UpdateHeightBoxes();
}

// --- the job road

void MaterialTest::RunTestJob(const Rect2& bounds, JobAction action)
{
    JobRoadHooks* hooks = GetJobRoadHooks();
    // A build may leave no group, and without hooks there is nobody to take the job; both cases
    // end quietly.
    if (!hooks || !m_grid.group)
        return;
    // Restored newest first: the preferences, then Cut Selected, then the
    // optimisation switch.
    JobRunScope scope;
    // These overrides last only as long as the scope object, which therefore has to be declared
    // before the job call and live until it returns.
    scope.SetCutOptimization(false);
    scope.SetCutSelected(false);
    scope.SetPref(&AppPrefs::SimpleMode, false);
    scope.SetPref(&AppPrefs::Optimize_OptimizeCuts, false);
    scope.SetPref(&AppPrefs::ShowLaserPosition, false);
    // The group is lent to the job road and stays owned by m_grid. The dialog is passed along as
    // the last argument.
    hooks->BuildJobWithStartFrom(QList<Shape*>{m_grid.group}, bounds, action, nullptr, this);
}

// Builds again even if a grid exists, as the centre or the title may have changed without
// triggering a rebuild. The bounds are taken from the new group only after its null check.
void MaterialTest::RegenerateAndRun(JobAction action)
{
    GenerateGrid();
    if (m_grid.group)
        RunTestJob(m_grid.group->GetBounds(), action);
}

void MaterialTest::on_pbPreview_clicked()
{
    RegenerateAndRun(JobAction::Preview);
}
void MaterialTest::on_pbStart_clicked()
{
    RegenerateAndRun(JobAction::Start);
}
void MaterialTest::on_pbSendFile_clicked()
{
    RegenerateAndRun(JobAction::SendToMemory);
}
void MaterialTest::on_pbSave_clicked()
{
    RegenerateAndRun(JobAction::SaveFile);
}

void MaterialTest::on_pbFrame_clicked()
{
    GenerateGrid();
    JobRoadHooks* hooks = GetJobRoadHooks();
    if (!hooks || !m_grid.group)
        return;
    // A galvo gets the interactive frame dialog, which can report a shift and a wish to start;
    // other machines just frame the bounding rectangle.
    if (m_driver && m_driver->IsGalvo())
    {
        bool startRequested = false;
        Point2 offset;
        hooks->RunFrameDialogFor(this, QList<Shape*>{m_grid.group}, startRequested, offset);
        // The shift must reach the centre boxes before a start, because RegenerateAndRun reads
        // them to place the grid: a centre of 50 shifted by 12 is engraved at 62. The boxes limit
        // the result to 0 to 5000 mm.
        if (offset.x != 0.0f || offset.y != 0.0f)
        {
            sbXCenter->setValue(sbXCenter->value() + double(offset.x));
            sbYCenter->setValue(sbYCenter->value() + double(offset.y));
        }
        if (startRequested)
            RegenerateAndRun(JobAction::Start);
        return;
    }
    const Rect2 bounds = m_grid.group->GetBounds();
    hooks->FrameWithOptions(bounds, bounds, 0.0f, false);
}

void MaterialTest::on_pbPause_clicked()
{
    if (!m_driver)
        return;
    // The driver is asked again after each request, and the caption changes only if its state
    // really did. A pause that does not take effect leaves the button as it was.
    if (!m_driver->IsPaused())
    {
        m_driver->Pause();
        if (m_driver->IsPaused())
            pbPause->setText(tr("Resume"));
    }
    else
    {
        m_driver->Resume();
        if (!m_driver->IsPaused())
            pbPause->setText(tr("Pause"));
    }
}

void MaterialTest::on_pbStop_clicked()
{
    if (m_driver)
        m_driver->Stop();
}

// --- the three layer settings

void MaterialTest::EditLayerSetting(CutSetting* setting, bool materialMode)
{
    if (!setting)
        return;
    // A copy from before the editor opens, used as the baseline for finding out whether anything
    // changed.
    const CutSetting kept(*setting);
    std::unique_ptr<CutSettingEditApi> editor;
    if (m_galvo)
        editor = std::make_unique<CutSettingEditGalvo>(this);
    else
        editor = std::make_unique<CutSettingEdit>(this);
    editor->SetLibraryEntry(materialMode);
    editor->SetCutSetting(*setting, m_driver);
    // The runEditor hook, when set, replaces the modal loop and must return a QDialog result code.
    const int result = runEditor ? runEditor(editor->Dialog()) : editor->Dialog()->exec();
    if (result != QDialog::Accepted)
        return;
    const CutSetting& edited = editor->EditingCopy();
    // The step holds a pointer to the setting and may outlive this dialog. That works because the
    // callers pass the test's own settings, which live for the whole run. EditingCopy returns a
    // reference into the editor, so it has to be used before the editor is destroyed.
    if (!edited.DiffParams(kept).isEmpty())
        GetUndoStack()->Push(new UndoReplaceCutSetting(setting, edited, false));
}

void MaterialTest::on_pbEditMat_clicked()
{
    EditLayerSetting(GetMaterialTestSettings().material.get(), true);
}

void MaterialTest::on_pbEditTextMat_clicked()
{
    CutSetting* text = GetMaterialTestSettings().text.get();
    EditLayerSetting(text, false);
    // The editor can switch output on or off too, so the checkbox is brought into line; if it
    // differs, its slot also rebuilds the grid.
    SetIfDifferent(cbEnableText, text->doOutput);
}

void MaterialTest::on_pbEditBorderMat_clicked()
{
    CutSetting* border = GetMaterialTestSettings().border.get();
    // The border is always cut as a line. Setting the type before editing makes the editor open on
    // it, and setting it again afterwards undoes a different choice made there.
    border->SubLayers()[0].type = CutType_Line;
    EditLayerSetting(border, false);
    border->SubLayers()[0].type = CutType_Line;
    SetIfDifferent(cbEnableBorder, border->doOutput);
}

void MaterialTest::on_cbEnableText_stateChanged(int arg1)
{
    // The checkbox has no state of its own to save: it writes straight into the shared setting, so
    // the choice is still there when the dialog is next opened.
    GetMaterialTestSettings().text->doOutput = arg1 != Qt::Unchecked;
    GenerateGrid();
}

void MaterialTest::on_cbEnableBorder_stateChanged(int arg1)
{
    GetMaterialTestSettings().border->doOutput = arg1 != Qt::Unchecked;
    GenerateGrid();
}

// Searches by stamped id and not by position, so earlier removals do not matter and a parameter
// already gone is simply skipped. It finds nothing before the first show has stamped the ids.
void MaterialTest::RemoveParamItem(QComboBox* combo, qint32 param)
{
    const int index = combo->findData(param);
    if (index >= 0)
        combo->removeItem(index);
}
