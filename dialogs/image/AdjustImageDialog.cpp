/*
 * Lets the user tune a bitmap's tone and engraving settings beside a preview of the result.
 * SetBitmap copies the opening state into `values` and loads the controls; after that the value
 * slots write straight to the live shape or setting and redraw the processed view. For the tone
 * properties the sliders do the writing, while their spin boxes wait on a short timer and then
 * move the slider. When the dialog finishes, the live objects are put back as they were and
 * `values` takes the chosen numbers. The `loading` flag keeps the slots from writing while code
 * fills the controls.
 */
#include "dialogs/image/AdjustImageDialog.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/ImageScanner.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/CutSetting.h"
#include "widgets/BitmapInteractionWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// Maps the slider to gamma in two straight parts that meet at 1.0 in the middle. Up to 40 a step
// is worth 0.025, above it 0.05: 20 gives 0.5, 60 gives 2.0 and 80 gives 3.0.
float GammaFromSlider(int v)
{
    if (v < 40)
        return float(v) / 40.0f;
    if (v > 40)
        return 1.0f + float(v - 40) / 20.0f;
    return 1.0f;
}

// Goes the other way and cuts the result down to a whole step: 0.5 gives 20 and 3.0 gives 80, but
// 1.23 gives 49.2, then 44.6, then 44, which GammaFromSlider turns into 1.2. Code that needs the
// exact gamma has to keep it apart from the slider.
int SliderFromGamma(float g)
{
    float s = 40.0f * g;
    if (s > 40.0f)
        s = (s - 40.0f) / 2.0f + 40.0f;
    // Only NaN differs from itself; it lands on the neutral middle position.
    if (!(s == s))
        return 40;
    // Casting a float outside the range of int is undefined, so the clamp comes first. It is far
    // wider than the slider, whose own range does the final limiting.
    return int(std::clamp(s, -1.0e6f, 1.0e6f));
}

namespace
{
// The position in this array is the mode number: BuildForm stores it as item data and the mode
// slot casts it to DitherMode, so entries cannot be reordered on their own.
const char* const kModeItems[10] = {"Threshold", "Ordered",   "Atkinson", "Dither", "Stucki",
                                    "Jarvis",    "Newsprint", "Halftone", "Sketch", "Grayscale"};

QLabel* RightLabel(const QString& name, const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

// The decimals are set before the range and the value because QDoubleSpinBox rounds both to the
// decimals in force; with the default of two, a bound of 0.003 would become 0.
QDoubleSpinBox* DoubleBox(const QString& name, double lo, double hi, double step, int decimals, double value,
                          QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(decimals);
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

// The range is set before the value, since QSlider clamps a value to the range it has at that
// moment.
QSlider* Slider(const QString& name, int lo, int hi, int page, int value, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(name);
    slider->setRange(lo, hi);
    slider->setPageStep(page);
    slider->setValue(value);
    return slider;
}

QSpinBox* IntBox(const QString& name, int lo, int hi, int step, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setAlignment(Qt::AlignCenter);
    return box;
}

QToolButton* ToolButton(const QString& name, const QString& icon, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    button->setIcon(QIcon(icon));
    button->setToolTip(tip);
    return button;
}

// The spin box's value, or the live value when the box shows it rounded to
// its decimals (so an unchanged 0.0798742 does not come back as 0.080).
float BoxValue(const QDoubleSpinBox* box, float live)
{
    const double shown = box->value();
    const double scale = std::pow(10.0, box->decimals());
    // Rounds the live value as the box did: 0.0798742 at three decimals becomes 79.8742, then 80,
    // then 0.08, which is what the box shows, so the live value is returned. Once the user types
    // 0.09 the two differ and the box wins.
    if (std::round(double(live) * scale) / scale == shown)
        return live;
    return float(shown);
}
} // namespace

// BuildForm comes first because the lines after it use the widgets it creates. The slots are
// connected last, so the starting values set during building trigger none of them.
AdjustImageDialog::AdjustImageDialog(QWidget* parent) : QDialog(parent)
{
    BuildForm();
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::Dialog);
    RefreshPresetList();
    // The layer group is locked as a whole while a link is active. The image group is not added,
    // because its values are stored in the shape and not in the linked setting.
    linkedWidgets.append(groupBox);
    for (QWidget* w : std::as_const(levelControls))
        w->hide();
    QMetaObject::connectSlotsByName(this);
}

AdjustImageDialog::~AdjustImageDialog()
{
    for (int* id : {&contrastTimer, &brightnessTimer, &gammaTimer, &radiusTimer, &amountTimer})
    {
        if (*id)
            killTimer(*id);
        *id = 0;
    }
}

// Builds one grid: the views, sizes, presets and link row span both columns, with the layer and
// image groups side by side below them. The object names given here are what connectSlotsByName
// matches, so renaming one cuts its slot off without an error. The dialog's own name counts too:
// it ties finished() to on_AdjustImageDialog_finished.
void AdjustImageDialog::BuildForm()
{
    setObjectName(QStringLiteral("AdjustImageDialog"));
    setWindowTitle(tr("Adjust Image"));
    resize(968, 674);
    setSizeGripEnabled(true);

    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setContentsMargins(4, 4, 4, 4);

    auto* views = new QHBoxLayout();
    views->setObjectName(QStringLiteral("horizontalLayout"));
    bmMapOriginal = new BitmapInteractionWidget(this);
    bmMapOriginal->setObjectName(QStringLiteral("bmMapOriginal"));
    bmMapProcessed = new BitmapInteractionWidget(this);
    bmMapProcessed->setObjectName(QStringLiteral("bmMapProcessed"));
    for (BitmapInteractionWidget* view : {bmMapOriginal, bmMapProcessed})
        view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    views->addWidget(bmMapOriginal);
    views->addWidget(line);
    views->addWidget(bmMapProcessed);
    grid->addLayout(views, 0, 0, 1, 2);

    auto* sizes = new QHBoxLayout();
    sizes->setObjectName(QStringLiteral("horizontalLayout_2"));
    sizes->setContentsMargins(0, 0, 0, 0);
    auto* label8 = new QLabel(this);
    label8->setObjectName(QStringLiteral("label_8"));
    lblInputSize = new QLabel(QStringLiteral("0 x 0"), this);
    lblInputSize->setObjectName(QStringLiteral("lblInputSize"));
    lblInputSize->setAlignment(Qt::AlignCenter);
    auto* label7 = new QLabel(this);
    label7->setObjectName(QStringLiteral("label_7"));
    lblOutputSize = new QLabel(QStringLiteral("0 x 0"), this);
    lblOutputSize->setObjectName(QStringLiteral("lblOutputSize"));
    lblOutputSize->setAlignment(Qt::AlignCenter);
    cbInvertDisplay = new QCheckBox(tr("Invert Display"), this);
    cbInvertDisplay->setObjectName(QStringLiteral("cbInvertDisplay"));
    cbInvertDisplay->setToolTip(
        tr("Show output preview using black background and white lines\nto show expected "
           "result on slate, white tile painted black, and similar."));
    sizes->addWidget(label8, 1);
    sizes->addWidget(lblInputSize, 2);
    sizes->addWidget(label7, 2);
    sizes->addWidget(lblOutputSize, 2);
    sizes->addWidget(cbInvertDisplay, 1);
    grid->addLayout(sizes, 1, 0, 1, 2);

    auto* presets = new QHBoxLayout();
    presets->setObjectName(QStringLiteral("layoutPreset"));
    presets->setContentsMargins(0, 6, 0, 0);
    pbReset = new QPushButton(tr("Reset All"), this);
    pbReset->setObjectName(QStringLiteral("pbReset"));
    lblPreset = new QLabel(tr("Presets"), this);
    lblPreset->setObjectName(QStringLiteral("lblPreset"));
    cmbPreset = new QComboBox(this);
    cmbPreset->setObjectName(QStringLiteral("cmbPreset"));
    cmbPreset->setMinimumWidth(250);
    cmbPreset->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    pbSavePreset = ToolButton(QStringLiteral("pbSavePreset"), QStringLiteral(":/res/icons/save-128.png"),
                              tr("Save current values as preset"), this);
    pbDeletePreset =
        ToolButton(QStringLiteral("pbDeletePreset"), QStringLiteral(":/res/icons/delete-128.png"),
                   tr("Delete currently selected preset"), this);
    pbExport = ToolButton(QStringLiteral("pbExport"), QStringLiteral(":/res/icons/export-icon.png"),
                          tr("Export preset(s)"), this);
    pbImport = ToolButton(QStringLiteral("pbImport"), QStringLiteral(":/res/icons/import-icon.png"),
                          tr("Import preset(s)"), this);
    presets->addWidget(pbReset);
    presets->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    for (QWidget* w : std::initializer_list<QWidget*>{lblPreset, cmbPreset, pbSavePreset, pbDeletePreset,
                                                      pbExport, pbImport})
        presets->addWidget(w);
    grid->addLayout(presets, 2, 0, 1, 2);

    auto* linkRow = new QHBoxLayout();
    linkRow->setObjectName(QStringLiteral("HoriLinkedLayout_3"));
    linkRow->setContentsMargins(0, 6, 0, 0);
    pbUnlink = new QPushButton(QIcon(QStringLiteral(":/res/icons/ban-128.png")), tr("Unlink"), this);
    pbUnlink->setObjectName(QStringLiteral("pbUnlink"));
    pbUnlink->setFixedWidth(80);
    lblLinkPath = new QLabel(QStringLiteral(":Link path goes here"), this);
    lblLinkPath->setObjectName(QStringLiteral("lblLinkPath"));
    lblLinkPath->setIndent(3);
    linkRow->addWidget(pbUnlink);
    linkRow->addWidget(lblLinkPath, 1);
    grid->addLayout(linkRow, 3, 0, 1, 2);

    // Layer Settings
    groupBox = new QGroupBox(tr("Layer Settings"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* layer = new QGridLayout(groupBox);
    layer->setObjectName(QStringLiteral("gridLayout"));
    layer->setContentsMargins(4, 4, 4, 4);
    cbImgMode = new QComboBox(groupBox);
    cbImgMode->setObjectName(QStringLiteral("cbImgMode"));
    // The item data carries the mode number. It equals the row for these ten, but a row that
    // LoadControls appends may differ.
    for (int i = 0; i < 10; ++i)
        cbImgMode->addItem(tr(kModeItems[i]), i);
    cbNegative = new QCheckBox(tr("Negative Image"), groupBox);
    cbNegative->setObjectName(QStringLiteral("cbNegative"));
    cbNegative->setLayoutDirection(Qt::RightToLeft);
    cbNegative->setMinimumHeight(24);
    cbNegative->setToolTip(
        tr("Invert or negate the image. Useful for engraving acrylic, mirrors, or dark surfaces"));
    sbHalftoneCells = DoubleBox(QStringLiteral("sbHalftoneCells"), 10, 200, 5, 1, 50, groupBox);
    // The starting values of interval and DPI agree: 25.4 / 0.1 mm is 254. SetBitmap widens both
    // ranges for a galvo device.
    sbImgInterval = DoubleBox(QStringLiteral("sbImgInterval"), 0.02, 10, 0.01, 3, 0.1, groupBox);
    sbHalftoneAngle = DoubleBox(QStringLiteral("sbHalftoneAngle"), -90, 90, 5, 1, 0, groupBox);
    sbImgDPI = DoubleBox(QStringLiteral("sbImgDPI"), 5, 2540, 1, 1, 254, groupBox);
    auto* lblCells = RightLabel(QStringLiteral("lblHalftoneCells"), tr("Cells per inch"), groupBox);
    auto* lblInterval = RightLabel(QStringLiteral("lblImgInterval"), tr("Line Interval (mm)"), groupBox);
    auto* lblAngle = RightLabel(QStringLiteral("lblHalftoneAngle"), tr("Halftone angle"), groupBox);
    auto* lblDpi = RightLabel(QStringLiteral("label_21"), tr("DPI"), groupBox);
    for (QWidget* w : std::initializer_list<QWidget*>{lblCells, sbHalftoneCells})
        w->setToolTip(tr("Number of halftone shading dots to compute per inch"));
    for (QWidget* w : std::initializer_list<QWidget*>{lblInterval, sbImgInterval})
        w->setToolTip(tr("Spacing between sucessive lines emitted by the laser"));
    for (QWidget* w : std::initializer_list<QWidget*>{lblAngle, sbHalftoneAngle})
        w->setToolTip(tr("Angle of halftone shading pattern"));
    sbImgDPI->setToolTip(tr("How many horizontal dots to cut per inch"));
    layer->addWidget(RightLabel(QStringLiteral("label_3"), tr("Image Mode:"), groupBox), 0, 0);
    layer->addWidget(cbImgMode, 0, 1);
    layer->addWidget(cbNegative, 0, 2, 1, 2);
    layer->addWidget(lblCells, 1, 0);
    layer->addWidget(sbHalftoneCells, 1, 1);
    layer->addWidget(lblInterval, 1, 2);
    layer->addWidget(sbImgInterval, 1, 3);
    layer->addWidget(lblAngle, 2, 0);
    layer->addWidget(sbHalftoneAngle, 2, 1);
    layer->addWidget(lblDpi, 2, 2);
    layer->addWidget(sbImgDPI, 2, 3);
    grid->addWidget(groupBox, 4, 0);

    // Image Settings
    groupBox_2 = new QGroupBox(tr("Image Settings"), this);
    groupBox_2->setObjectName(QStringLiteral("groupBox_2"));
    auto* image = new QGridLayout(groupBox_2);
    image->setObjectName(QStringLiteral("gridLayout_3"));
    image->setContentsMargins(4, 4, 4, 4);
    hsContrast = Slider(QStringLiteral("hsContrast"), -70, 70, 5, 0, groupBox_2);
    sbContrast = IntBox(QStringLiteral("sbContrast"), -100, 100, 1, groupBox_2);
    hsBrightness = Slider(QStringLiteral("hsBrightness"), -70, 70, 5, 0, groupBox_2);
    sbBrightness = IntBox(QStringLiteral("sbBrightness"), -100, 100, 1, groupBox_2);
    hsGamma = Slider(QStringLiteral("hsGamma"), 0, 80, 5, 40, groupBox_2);
    sbGamma = DoubleBox(QStringLiteral("sbGamma"), 0, 4.0, 0.05, 3, 1.0, groupBox_2);
    sbGamma->setAlignment(Qt::AlignCenter);
    hsEnhanceRadius = Slider(QStringLiteral("hsEnhanceRadius"), 0, 50, 10, 0, groupBox_2);
    sbEnhanceRadius = IntBox(QStringLiteral("sbEnhanceRadius"), 0, 50, 1, groupBox_2);
    // One step here stands for 10 in the box beside it, so 150 on the slider is 1500 in the box.
    hsEnhanceAmount = Slider(QStringLiteral("hsEnhanceAmount"), 0, 150, 10, 0, groupBox_2);
    sbEnhanceAmount = IntBox(QStringLiteral("sbEnhanceAmount"), 0, 1500, 10, groupBox_2);
    auto* lblGamma = RightLabel(QStringLiteral("label_4"), tr("Gamma:"), groupBox_2);
    for (QWidget* w : std::initializer_list<QWidget*>{lblGamma, hsGamma, sbGamma})
        w->setToolTip(tr("Gamma curve value, for mid-tone brightness.  1.0 is normal."));
    image->addWidget(RightLabel(QStringLiteral("label"), tr("Contrast:"), groupBox_2), 0, 0);
    image->addWidget(hsContrast, 0, 1);
    image->addWidget(sbContrast, 0, 2);
    image->addWidget(RightLabel(QStringLiteral("label_5"), tr("Enhance Radius:"), groupBox_2), 0, 3);
    image->addWidget(hsEnhanceRadius, 0, 4);
    image->addWidget(sbEnhanceRadius, 0, 5);
    image->addWidget(RightLabel(QStringLiteral("label_2"), tr("Brightness:"), groupBox_2), 1, 0);
    image->addWidget(hsBrightness, 1, 1);
    image->addWidget(sbBrightness, 1, 2);
    image->addWidget(RightLabel(QStringLiteral("label_6"), tr("Enhance Amount:"), groupBox_2), 1, 3);
    image->addWidget(hsEnhanceAmount, 1, 4);
    image->addWidget(sbEnhanceAmount, 1, 5);
    image->addWidget(lblGamma, 2, 0);
    image->addWidget(hsGamma, 2, 1);
    image->addWidget(sbGamma, 2, 2);
    auto* levels = new QHBoxLayout();
    levels->setObjectName(QStringLiteral("horizontalLayout_3"));
    auto* lblMin = new QLabel(tr("Min Level:"), groupBox_2);
    lblMin->setObjectName(QStringLiteral("lblMinLevel"));
    sbMinLevel = DoubleBox(QStringLiteral("sbMinLevel"), 0, 100, 1, 1, 0, groupBox_2);
    auto* lblMax = new QLabel(tr("Max Level:"), groupBox_2);
    lblMax->setObjectName(QStringLiteral("lblMaxLevel"));
    sbMaxLevel = DoubleBox(QStringLiteral("sbMaxLevel"), 0, 100, 1, 1, 100, groupBox_2);
    levelControls = {lblMin, sbMinLevel, lblMax, sbMaxLevel};
    for (QWidget* w : std::as_const(levelControls))
        levels->addWidget(w);
    image->addLayout(levels, 2, 3, 1, 3);
    // Columns 0 to 2 and 3 to 5 each hold a label, a slider and a box, and get the same 2:6:1
    // share of the width.
    for (int c : {0, 3})
    {
        image->setColumnStretch(c, 2);
        image->setColumnStretch(c + 1, 6);
        image->setColumnStretch(c + 2, 1);
    }
    grid->addWidget(groupBox_2, 4, 1);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttonBox, 5, 1);
    // Only the row with the two views stretches, so extra window height goes to the pictures.
    grid->setRowStretch(0, 1);

    QWidget* order[] = {cbImgMode,       sbHalftoneCells, sbHalftoneAngle, cbNegative,
                        sbImgInterval,   sbImgDPI,        hsContrast,      sbContrast,
                        hsBrightness,    sbBrightness,    hsGamma,         sbGamma,
                        hsEnhanceRadius, sbEnhanceRadius, hsEnhanceAmount, sbEnhanceAmount};
    // Links each widget to the one before it, so the tab order is the order of the array: first
    // the layer group, then each slider followed by its box.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// No device counts as not galvo, which selects the coarser interval limit and the shorter mode
// list.
bool AdjustImageDialog::IsGalvoDevice() const
{
    return device && device->IsGalvo();
}

// The interval lives in the first sublayer. Without one, reading gives 0.1 and SetFirstInterval
// does nothing, so a value written then is not read back.
float AdjustImageDialog::FirstInterval() const
{
    return setting && setting->SubLayerCount() > 0 ? setting->SubLayersConst().at(0).interval : 0.1f;
}

void AdjustImageDialog::SetFirstInterval(float interval)
{
    if (setting && setting->SubLayerCount() > 0)
        setting->SubLayers()[0].interval = interval;
}

// Takes the snapshot that Reset and the finish slot rely on. It must come before LoadControls,
// which may clamp the interval and rewrite the dpi in the live setting. Set `device` beforehand,
// because it chooses the ranges and the extra modes. Call this once per dialog, as the view
// connections at the end add up with each call. A null bitmap, or one without a layer, returns
// before any control is loaded.
void AdjustImageDialog::SetBitmap(BitmapShape* bitmap)
{
    shape = bitmap;
    setting = bitmap ? bitmap->layer : nullptr;
    if (!shape || !setting)
        return;
    values.interval = FirstInterval();
    values.dpi = setting->dpi;
    values.halftoneAngle = setting->halftoneAngle;
    values.cellsPerInch = setting->cellsPerInch;
    values.negative = setting->negative;
    values.imageMode = int(setting->ditherMode);
    values.linkPath = setting->LinkPath;
    const bool linked = setting->ResolveLink();
    UpdateLinkState(!linked);
    qDebug() << "the setting is linked?" << linked;
    qDebug() << "the link path is" << setting->LinkPath;

    int highest = 9;
    if (IsGalvoDevice())
    {
        // The two checks work as a chain: adding row 10 makes the count 11, which lets row 11
        // through, so for both rows the index is again the mode number. When both are already
        // there, neither is added twice.
        if (cbImgMode->count() == 10)
        {
            cbImgMode->addItem(tr("3D Sliced", "image sliced into planes"), 10);
            highest = 10;
        }
        if (cbImgMode->count() == 11)
        {
            cbImgMode->addItem(tr("Dot Mode", "per-pixel dot firing"), 11);
            highest = 11;
        }
        // 25.4 / 0.003 is 8466.7, so the DPI limit reaches the finest interval. The ranges are
        // widened before LoadControls, or the boxes would clamp a fine interval to the ordinary
        // limits.
        sbImgInterval->setRange(0.003, 5.0);
        sbImgDPI->setRange(5, 8467);
        sbHalftoneCells->setRange(10, 500);
    }
    for (int mode = 0; mode <= highest; ++mode)
        cbImgMode->setItemData(mode, CutSetting::DitherModeTooltip(mode), Qt::ToolTipRole);

    // The tone properties belong to the shape, while the rest of the snapshot belongs to its
    // layer's setting; restoring has to write to both.
    shape->GetFloatProperty(BitmapShape::PropContrast, values.contrast);
    shape->GetFloatProperty(BitmapShape::PropBrightness, values.brightness);
    shape->GetFloatProperty(BitmapShape::PropGamma, values.gamma);
    shape->GetIntProperty(BitmapShape::PropEnhanceRadius, values.enhanceRadius);
    shape->GetFloatProperty(BitmapShape::PropEnhanceAmount, values.enhanceAmount);
    LoadControls();

    bmMapProcessed->pixelSnap = true;
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    // Both views get the same axis signs, since they copy their centres to each other.
    for (BitmapInteractionWidget* view : {bmMapOriginal, bmMapProcessed})
        view->axisSign = Point2(mirrorX ? -1.0f : 1.0f, mirrorY ? -1.0f : 1.0f);
    // The coupling runs both ways: panning or zooming either view is copied to the other by these
    // six slots.
    connect(bmMapOriginal, &BitmapInteractionWidget::viewCenterChanged, this,
            &AdjustImageDialog::orig_viewCenterChanged);
    connect(bmMapOriginal, &BitmapInteractionWidget::viewScaleChanged, this,
            &AdjustImageDialog::orig_viewScaleChanged);
    connect(bmMapOriginal, &BitmapInteractionWidget::viewCenterAndScaleChanged, this,
            &AdjustImageDialog::orig_viewCenterAndScaleChanged);
    connect(bmMapProcessed, &BitmapInteractionWidget::viewCenterChanged, this,
            &AdjustImageDialog::proc_viewCenterChanged);
    connect(bmMapProcessed, &BitmapInteractionWidget::viewScaleChanged, this,
            &AdjustImageDialog::proc_viewScaleChanged);
    connect(bmMapProcessed, &BitmapInteractionWidget::viewCenterAndScaleChanged, this,
            &AdjustImageDialog::proc_viewCenterAndScaleChanged);
}

void AdjustImageDialog::LoadControls()
{
    if (!shape || !setting)
        return;
    // This silences only signals sent by the dialog itself. The child widgets still send theirs,
    // and `loading` is what makes their slots return without writing to the setting or the shape.
    blockSignals(true);
    loading = true;
    // The effective setting can be a different object from `setting`. Its values are the ones
    // shown, with the own setting as the fallback when there is none.
    CutSetting* eff = setting->Effective();
    if (!eff)
        eff = setting;
    const int mode = int(eff->ditherMode);
    // Searched by mode number and not by row, because a row appended below need not stand at the
    // position its mode number suggests.
    int index = cbImgMode->findData(mode);
    if (index < 0)
    {
        // A mode this list does not offer (hacktone, or a galvo mode on
        // another device) stays as it is unless the user picks another.
        cbImgMode->addItem(DitherModeName(mode), mode);
        index = cbImgMode->count() - 1;
        cbImgMode->setItemData(index, CutSetting::DitherModeTooltip(mode), Qt::ToolTipRole);
    }
    cbImgMode->setCurrentIndex(index);
    cbImgMode->setToolTip(CutSetting::DitherModeTooltip(mode));
    cbNegative->setChecked(eff->negative);

    const float lower = IsGalvoDevice() ? 0.003f : 0.02f;
    const float stored = eff->SubLayerCount() > 0 ? eff->SubLayersConst().at(0).interval : 0.1f;
    // Written so that zero, a negative number and NaN all end at the lower bound, as a NaN
    // compares false. The result is therefore never zero when 25.4 is divided by it. A stored 0.01
    // on a device that is not galvo becomes 0.02, which is 1270 DPI.
    const float interval = std::min(10.0f, stored > lower ? stored : lower);
    const float dpi = 25.4f / interval;
    sbImgInterval->setValue(interval);
    sbImgDPI->setValue(dpi);
    // A dpi that already matches the interval (to float rounding) stays as
    // stored, so opening and accepting changes nothing.
    if (eff == setting && (interval != stored || std::abs(setting->dpi - dpi) > dpi * 1.0e-5f))
    {
        SetFirstInterval(interval);
        setting->dpi = dpi;
    }
    sbHalftoneAngle->setValue(eff->halftoneAngle);
    sbHalftoneCells->setValue(eff->cellsPerInch);
    // Cells and angle can be edited in Halftone mode only; the mode slot repeats this test when
    // the user changes the mode.
    sbHalftoneCells->setEnabled(mode == DitherMode_Halftone);
    sbHalftoneAngle->setEnabled(mode == DitherMode_Halftone);

    float contrast = 0.0f, brightness = 0.0f, gamma = 1.0f, amount = 0.0f;
    qint32 radius = 0;
    shape->GetFloatProperty(BitmapShape::PropContrast, contrast);
    shape->GetFloatProperty(BitmapShape::PropBrightness, brightness);
    shape->GetFloatProperty(BitmapShape::PropGamma, gamma);
    shape->GetIntProperty(BitmapShape::PropEnhanceRadius, radius);
    shape->GetFloatProperty(BitmapShape::PropEnhanceAmount, amount);
    const int c = int(std::lround(contrast));
    const int b = int(std::lround(brightness));
    hsContrast->setValue(c);
    sbContrast->setValue(c);
    hsBrightness->setValue(b);
    sbBrightness->setValue(b);
    hsGamma->setValue(SliderFromGamma(gamma));
    sbGamma->setValue(gamma);
    // A negative radius is shown as 0. The finish slot applies the same rule when it checks
    // whether the slider was moved.
    const int r = radius < 1 ? 0 : radius;
    hsEnhanceRadius->setValue(r);
    sbEnhanceRadius->setValue(r);
    // Both casts cut off the fraction: an amount of 55 puts the slider at 5 and the box at 55. The
    // finish slot repeats this division to see whether the slider still stands there.
    hsEnhanceAmount->setValue(int(amount / 10.0f));
    sbEnhanceAmount->setValue(int(amount));
    loading = false;
    blockSignals(false);
}

// Writes the snapshot back to the setting and the shape but leaves the value controls as they are.
// Reset therefore has to call LoadControls afterwards, and the finish slot can still read the
// user's choices from the controls. It is only valid while `values` holds the opening state,
// before the finish slot refills it.
void AdjustImageDialog::RestoreOriginals()
{
    if (!shape || !setting)
        return;
    setting->ditherMode = DitherMode(values.imageMode);
    setting->negative = values.negative;
    SetFirstInterval(values.interval);
    setting->dpi = values.dpi;
    setting->cellsPerInch = values.cellsPerInch;
    setting->halftoneAngle = values.halftoneAngle;
    setting->LinkPath = values.linkPath;
    shape->SetFloatProperty(BitmapShape::PropGamma, values.gamma);
    shape->SetFloatProperty(BitmapShape::PropContrast, values.contrast);
    shape->SetFloatProperty(BitmapShape::PropBrightness, values.brightness);
    shape->SetIntProperty(BitmapShape::PropEnhanceRadius, values.enhanceRadius);
    shape->SetFloatProperty(BitmapShape::PropEnhanceAmount, values.enhanceAmount);
    cmbPreset->setCurrentIndex(0);
}

// `enable` governs only the widgets in linkedWidgets. The link row is worked out from the setting
// itself: it shows when the link resolves to an entry with a title and hides otherwise. A resolved
// entry also raises linkKept, even when its title is empty, and that flag later decides whether
// the link path is kept.
void AdjustImageDialog::UpdateLinkState(bool enable)
{
    for (QWidget* w : std::as_const(linkedWidgets))
        w->setEnabled(enable);
    QString title;
    if (setting && setting->ResolveLink() && setting->linkedEntry)
    {
        title = setting->linkedEntry->DisplayTitle();
        linkKept = true;
    }
    if (!title.isEmpty())
    {
        lblLinkPath->setText(tr("Linked to: ") + title);
        lblLinkPath->show();
        pbUnlink->show();
    }
    else
    {
        lblLinkPath->clear();
        lblLinkPath->hide();
        pbUnlink->hide();
    }
}

// Builds the transform from image pixels to the original view: into world space, then the bounding
// box moved to the origin, then y flipped. A 200 x 100 image scaled by 0.5 and placed at (30, 40)
// has a box of 100 x 50; after the move it spans 0 to 50 in y, after the flip 0 to -50, and the
// size returned is 100 x 50. Without a shape or an image the three outputs keep the values the
// caller gave them.
void AdjustImageDialog::SourceTransform(QTransform& out, float& width, float& height)
{
    try
    {
        if (!shape)
            return;
        const QImage* source = shape->GetSourceImage();
        const QImage image = source && !source->isNull() ? *source : shape->GetAdjustedImage();
        if (image.isNull())
            return;
        QTransform world = shape->transform.ToQTransform();
        // QTransform products apply from left to right, so the shape's own transform comes first
        // and the group's after it.
        if (shape->parent)
            world = world * shape->parent->GetWorldTransform().ToQTransform();
        const double w = image.width();
        const double h = image.height();
        // The corners are mapped one by one so that a rotated or mirrored image still gets its
        // full extent. Their order does not matter, since only the bounding box is used.
        const QRectF box =
            world.map(QPolygonF({QPointF(0, 0), QPointF(0, h), QPointF(w, 0), QPointF(w, h)})).boundingRect();
        out = world * QTransform::fromTranslate(-box.x(), -box.y()) * QTransform::fromScale(1.0, -1.0);
        width = float(box.width());
        height = float(box.height());
    }
    catch (...)
    {
        qDebug() << "Unhandled exception in AdjustImageDialog::SourceTransform";
    }
}

// `source` and `processed` choose the views to redraw. `refit` sets a view up anew, as the first
// update does, while without it the picture is only swapped. The value slots ask for the processed
// view alone, because none of the controls changes the source image.
void AdjustImageDialog::UpdateViews(bool source, bool processed, bool refit)
{
    if (!shape)
        return;
    if (source)
    {
        // Falls back to the adjusted image exactly as SourceTransform does. Both must pick the
        // same picture, or the transform and the size would not fit the image shown.
        const QImage* stored = shape->GetSourceImage();
        const QImage image = stored && !stored->isNull() ? *stored : shape->GetAdjustedImage();
        if (!image.isNull())
            lblInputSize->setText(QString::asprintf("%d x %d", image.width(), image.height()));
        else
            lblInputSize->clear();
        if (refit)
        {
            // Starts from the transform the view already has, so that one stays in force when
            // SourceTransform returns early.
            QTransform t = bmMapOriginal->ImageTransform();
            float w = 0.0f, h = 0.0f;
            SourceTransform(t, w, h);
            bmMapOriginal->SetImageTransform(t);
            bmMapOriginal->SetContentSize(w, h, true);
            bmMapOriginal->SetImage(image);
        }
        else
        {
            bmMapOriginal->UpdateImage(image);
        }
        bmMapOriginal->update();
    }
    if (processed)
    {
        QImage output;
        // The preview takes the interval from the effective setting, the same one LoadControls
        // shows, and falls back to the own setting's first interval.
        CutSetting* eff = setting ? setting->Effective() : nullptr;
        const float interval =
            eff && eff->SubLayerCount() > 0 ? eff->SubLayersConst().at(0).interval : FirstInterval();
        {
            // The inner scope destroys the scanner with its targets before the view is updated.
            // `output` keeps its pixels, because QImage shares them by reference count.
            ImageScanner scanner;
            if (scanner.GenerateTargetImage(shape, interval) == TargetResult::Made)
                output = scanner.targets.value(shape).image;
        }
        // `output` stays empty whenever the target was not made, and the message then stands in
        // for the size.
        if (output.width() > 0 && output.height() > 0)
            lblOutputSize->setText(QString::asprintf("%d x %d", output.width(), output.height()));
        else
            lblOutputSize->setText(tr("Out of memory. Try decreasing the line interval or image size."));
        // Gives the processed image the same y flip that SourceTransform ends with, so both
        // pictures stand the same way up.
        bmMapProcessed->SetImageTransform(QTransform::fromScale(1.0, -1.0));
        if (refit)
        {
            bmMapProcessed->SetImage(output);
        }
        else
        {
            bmMapProcessed->UpdateImage(output);
            // The content size is counted in output pixels and can change with every new image, so
            // it is set again here. The zoom is then taken from the original view to keep the two
            // together.
            bmMapProcessed->SetContentSize(float(output.width()), float(output.height()), false);
            bmMapProcessed->zoom = bmMapOriginal->zoom;
            bmMapProcessed->UpdateViewTransform();
            bmMapProcessed->update();
        }
    }
}

void AdjustImageDialog::DoFirstUpdate()
{
    UpdateViews(true, true, true);
}

// --- value slots ---

void AdjustImageDialog::on_cbImgMode_currentIndexChanged(int index)
{
    // The item data is the mode number; the row is used only when a row has no data. The tooltip
    // below is refreshed even during loading, while the setting is written only for a change by
    // the user.
    const int mode = cbImgMode->itemData(index).isValid() ? cbImgMode->itemData(index).toInt() : index;
    cbImgMode->setToolTip(CutSetting::DitherModeTooltip(mode));
    if (loading || !setting)
        return;
    setting->ditherMode = DitherMode(mode);
    sbHalftoneCells->setEnabled(mode == DitherMode_Halftone);
    sbHalftoneAngle->setEnabled(mode == DitherMode_Halftone);
    UpdateViews(false, true, false);
}

void AdjustImageDialog::on_sbHalftoneCells_valueChanged(double arg)
{
    if (loading || !setting)
        return;
    setting->cellsPerInch = float(arg);
    UpdateViews(false, true, false);
}

void AdjustImageDialog::on_sbHalftoneAngle_valueChanged(double arg)
{
    if (loading || !setting)
        return;
    setting->halftoneAngle = float(arg);
    UpdateViews(false, true, false);
}

void AdjustImageDialog::on_cbNegative_stateChanged(int arg)
{
    if (loading || !setting)
        return;
    setting->negative = arg != 0;
    UpdateViews(false, true, false);
}

// Interval and dpi are kept as a pair, each 25.4 divided by the other. The test is written as a
// negation so that NaN is refused along with zero, before the division.
void AdjustImageDialog::on_sbImgInterval_valueChanged(double arg)
{
    if (loading || !setting || !(arg > 0.0))
        return;
    SetFirstInterval(float(arg));
    setting->dpi = float(25.4 / arg);
    // Without the block, the DPI box would send its rounded number back: 0.03 mm gives 846.667,
    // shown as 846.7, and that would return as an interval of 0.0299988.
    const QSignalBlocker block(sbImgDPI);
    sbImgDPI->setValue(setting->dpi);
    UpdateViews(false, true, false);
}

void AdjustImageDialog::on_sbImgDPI_valueChanged(double arg)
{
    if (loading || !setting || !(arg > 0.0))
        return;
    setting->dpi = float(arg);
    // The full value goes into the setting and the box shows it rounded: 300 DPI stores 0.0846667
    // and displays 0.085. BoxValue recovers the stored number when the dialog finishes.
    SetFirstInterval(float(25.4 / arg));
    const QSignalBlocker block(sbImgInterval);
    sbImgInterval->setValue(FirstInterval());
    UpdateViews(false, true, false);
}

// The pattern of the five slider slots: write the property to the shape, show it in the box,
// redraw the processed view. The box is blocked because its own signal would start a timer for a
// change that is already applied.
void AdjustImageDialog::on_hsContrast_valueChanged(int value)
{
    if (loading || !shape)
        return;
    shape->SetFloatProperty(BitmapShape::PropContrast, float(value));
    const QSignalBlocker block(sbContrast);
    sbContrast->setValue(value);
    UpdateViews(false, true, false);
}

void AdjustImageDialog::on_hsBrightness_valueChanged(int value)
{
    if (loading || !shape)
        return;
    shape->SetFloatProperty(BitmapShape::PropBrightness, float(value));
    const QSignalBlocker block(sbBrightness);
    sbBrightness->setValue(value);
    UpdateViews(false, true, false);
}

void AdjustImageDialog::on_hsGamma_valueChanged(int value)
{
    if (loading || !shape)
        return;
    // Only whole slider steps reach the shape this way: 44 gives 1.2 and 45 gives 1.25, with
    // nothing between them.
    const float gamma = GammaFromSlider(value);
    shape->SetFloatProperty(BitmapShape::PropGamma, gamma);
    const QSignalBlocker block(sbGamma);
    sbGamma->setValue(gamma);
    UpdateViews(false, true, false);
}

void AdjustImageDialog::on_hsEnhanceRadius_valueChanged(int value)
{
    if (loading || !shape)
        return;
    shape->SetIntProperty(BitmapShape::PropEnhanceRadius, value);
    const QSignalBlocker block(sbEnhanceRadius);
    sbEnhanceRadius->setValue(value);
    UpdateViews(false, true, false);
}

void AdjustImageDialog::on_hsEnhanceAmount_valueChanged(int value)
{
    if (loading || !shape)
        return;
    // Back from slider steps to the property's scale: position 7 stores an amount of 70.
    shape->SetFloatProperty(BitmapShape::PropEnhanceAmount, float(value * 10));
    const QSignalBlocker block(sbEnhanceAmount);
    sbEnhanceAmount->setValue(value * 10);
    UpdateViews(false, true, false);
}

// Puts the change off until the box has been still for about 200 ms, since each further change
// kills the running timer and starts a new one. Typing 125 thus leads to one preview update
// instead of one for each digit. `id` refers to the member that belongs to the box, and timerEvent
// later recognises the box by that member.
void AdjustImageDialog::RestartTimer(int& id)
{
    if (loading)
        return;
    if (id)
        killTimer(id);
    id = startTimer(200, Qt::CoarseTimer);
}

void AdjustImageDialog::on_sbContrast_valueChanged(int)
{
    RestartTimer(contrastTimer);
}

void AdjustImageDialog::on_sbBrightness_valueChanged(int)
{
    RestartTimer(brightnessTimer);
}

void AdjustImageDialog::on_sbGamma_valueChanged(double)
{
    RestartTimer(gammaTimer);
}

void AdjustImageDialog::on_sbEnhanceRadius_valueChanged(int)
{
    RestartTimer(radiusTimer);
}

void AdjustImageDialog::on_sbEnhanceAmount_valueChanged(int)
{
    RestartTimer(amountTimer);
}

// Enter or loss of focus applies the number at once instead of waiting for the timer. When the
// timer still fires afterwards, the slider already has its value and sends no second signal.
void AdjustImageDialog::on_sbContrast_editingFinished()
{
    if (loading)
        return;
    hsContrast->setValue(sbContrast->value());
}

// Finds the box whose delay has run out and hands its number to the matching slider, whose slot
// does the writing and the redraw. Timers that belong to none of the five go to QDialog.
void AdjustImageDialog::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    int* timers[] = {&contrastTimer, &brightnessTimer, &gammaTimer, &radiusTimer, &amountTimer};
    for (int* slot : timers)
    {
        // Zero marks a box with no timer running, so an id of zero must not match one.
        if (*slot != id || id == 0)
            continue;
        // Qt timers repeat until they are killed, so this is what makes the delay fire once.
        killTimer(id);
        *slot = 0;
        // Typed numbers settle on a slider step. A gamma of 1.23 moves the slider from 40 to 44,
        // and its slot then sets 1.2 in both shape and box. An amount of 37 becomes 42 / 10 = 4
        // and is stored as 40; adding 5 rounds to the nearest ten where the division alone would
        // cut off.
        if (slot == &contrastTimer)
            hsContrast->setValue(sbContrast->value());
        else if (slot == &brightnessTimer)
            hsBrightness->setValue(sbBrightness->value());
        else if (slot == &radiusTimer)
            hsEnhanceRadius->setValue(sbEnhanceRadius->value());
        else if (slot == &gammaTimer)
            hsGamma->setValue(SliderFromGamma(float(sbGamma->value())));
        else
            hsEnhanceAmount->setValue((sbEnhanceAmount->value() + 5) / 10);
        return;
    }
    QDialog::timerEvent(event);
}

// Changes only how the processed view draws; neither the setting nor the shape records it.
void AdjustImageDialog::on_cbInvertDisplay_stateChanged(int arg1)
{
    bmMapProcessed->invertDisplay = arg1 != 0;
    if (!loading)
        UpdateViews(false, true, false);
}

void AdjustImageDialog::on_pbUnlink_clicked()
{
    if (!setting)
        return;
    setting->LinkPath.clear();
    UpdateLinkState(true);
    // Cleared after UpdateLinkState, because that call can raise the flag again.
    linkKept = false;
}

// The order matters: the setting and shape are restored first, then the link row and the controls
// are read from them, and the preview comes last. LoadControls runs with `loading` set, so
// refilling the controls does not write to the restored objects through their slots.
void AdjustImageDialog::on_pbReset_clicked()
{
    RestoreOriginals();
    // The restored setting decides the link row again: after an Unlink the
    // link path is back and must be kept.
    if (setting)
        UpdateLinkState(!setting->ResolveLink());
    LoadControls();
    UpdateViews(false, true, false);
}

void AdjustImageDialog::on_sbMinLevel_editingFinished() {}

void AdjustImageDialog::on_sbMaxLevel_editingFinished() {}

// --- linked views ---

void AdjustImageDialog::CopyView(BitmapInteractionWidget* to, const Point2* centre, const float* zoom)
{
    // The centre arrives as a fraction of the sender's content and is scaled to the receiver's,
    // because the two views measure their content differently. With an extent of 200 x 100 and an
    // offset of (-100, -50), a centre of (0.25, 0.5) becomes (-50, 0).
    if (centre)
        to->centre =
            Point2(to->Extent().x * centre->x + to->Offset().x, to->Extent().y * centre->y + to->Offset().y);
    if (zoom)
        to->zoom = *zoom;
    to->UpdateViewTransform();
    to->update();
}

void AdjustImageDialog::orig_viewCenterChanged(Point2 newCenter)
{
    CopyView(bmMapProcessed, &newCenter, nullptr);
}

void AdjustImageDialog::orig_viewScaleChanged(float newScale)
{
    CopyView(bmMapProcessed, nullptr, &newScale);
}

void AdjustImageDialog::orig_viewCenterAndScaleChanged(Point2 newCenter, float newScale)
{
    CopyView(bmMapProcessed, &newCenter, &newScale);
}

void AdjustImageDialog::proc_viewCenterChanged(Point2 newCenter)
{
    CopyView(bmMapOriginal, &newCenter, nullptr);
}

void AdjustImageDialog::proc_viewScaleChanged(float newScale)
{
    CopyView(bmMapOriginal, nullptr, &newScale);
}

void AdjustImageDialog::proc_viewCenterAndScaleChanged(Point2 newCenter, float newScale)
{
    CopyView(bmMapOriginal, &newCenter, &newScale);
}

// --- show, resize, finish ---

void AdjustImageDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Everything below is for the first showing only, so hiding and showing the dialog again keeps
    // its position and views.
    if (!firstShow)
        return;
    bmMapOriginal->Zoom(1.0f);
    bmMapProcessed->Zoom(1.0f);
    const AppPrefs* prefs = GetAppPrefs();
    // A saved width of 0 or less means there is nothing to restore. Holding Shift while the dialog
    // opens skips the saved geometry and keeps the default one.
    if (!(QueryKeyboardModifiers() & Qt::ShiftModifier) && prefs && prefs->AdjustImgSizeX > 0.0f)
    {
        qDebug() << "restoring adjust image window";
        const QPoint at(int(prefs->AdjustImgPosX), int(prefs->AdjustImgPosY));
        for (QScreen* screen : QGuiApplication::screens())
        {
            // The saved corner has to lie on a screen that is present now. Otherwise neither
            // position nor size is applied, and the dialog cannot open on a monitor that is gone.
            if (!screen->geometry().contains(at))
                continue;
            move(at);
            resize(int(prefs->AdjustImgSizeX), int(prefs->AdjustImgSizeY));
            break;
        }
    }
    // The first images are made from the event loop a moment later, so the dialog need not wait
    // for the scan before it appears. With `this` as the context, the call is dropped if the
    // dialog is destroyed first.
    QTimer::singleShot(10, this, &AdjustImageDialog::DoFirstUpdate);
    firstShow = false;
}

void AdjustImageDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Does nothing as long as BuildForm has not created the view.
    if (bmMapOriginal)
        bmMapOriginal->Zoom(1.0f);
}

// Turns `values` from the snapshot into the result. The setting and the shape go back to their
// opening state, so the chosen numbers are found in `values` alone. The result code is not looked
// at: `values` and the window position are filled on Cancel as well as on OK, and a caller has to
// check the code before using them.
void AdjustImageDialog::on_AdjustImageDialog_finished(int)
{
    if (!shape || !setting)
        return;
    // The live values first: the boxes show them rounded.
    const float liveInterval = FirstInterval();
    const float liveDpi = setting->dpi;
    const float liveCells = setting->cellsPerInch;
    const float liveAngle = setting->halftoneAngle;
    float liveGamma = 1.0f, liveContrast = 0.0f, liveBrightness = 0.0f, liveAmount = 0.0f;
    qint32 liveRadius = 0;
    shape->GetFloatProperty(BitmapShape::PropGamma, liveGamma);
    shape->GetFloatProperty(BitmapShape::PropContrast, liveContrast);
    shape->GetFloatProperty(BitmapShape::PropBrightness, liveBrightness);
    shape->GetIntProperty(BitmapShape::PropEnhanceRadius, liveRadius);
    shape->GetFloatProperty(BitmapShape::PropEnhanceAmount, liveAmount);
    // Overwrites the live objects, which is why their values were copied above, and needs the
    // snapshot, which is why `values` is refilled only below.
    RestoreOriginals();
    // Takes the mode number from the item data, so a mode appended by LoadControls is returned as
    // itself and not as its row.
    const QVariant mode = cbImgMode->currentData();
    values.imageMode = mode.isValid() ? mode.toInt() : cbImgMode->currentIndex();
    values.negative = cbNegative->isChecked();
    values.interval = BoxValue(sbImgInterval, liveInterval);
    values.dpi = BoxValue(sbImgDPI, liveDpi);
    values.cellsPerInch = BoxValue(sbHalftoneCells, liveCells);
    values.halftoneAngle = BoxValue(sbHalftoneAngle, liveAngle);
    // After an Unlink the path is emptied here, since RestoreOriginals works from the snapshot,
    // which still holds it.
    if (!linkKept)
        values.linkPath.clear();
    // A slider that still stands where the live value puts it keeps that
    // value: a preset's gamma of 1.23 is not a slider step.
    values.gamma =
        hsGamma->value() == SliderFromGamma(liveGamma) ? liveGamma : GammaFromSlider(hsGamma->value());
    // Compares with the same rounding LoadControls uses: a contrast of 12.4 put the slider at 12,
    // and while it stands there 12.4 is returned. Moved to 15, it returns 15. Brightness works
    // alike.
    values.contrast =
        hsContrast->value() == int(std::lround(liveContrast)) ? liveContrast : float(hsContrast->value());
    values.brightness = hsBrightness->value() == int(std::lround(liveBrightness))
                            ? liveBrightness
                            : float(hsBrightness->value());
    // An untouched slider returns the live radius with negatives raised to 0, matching what was
    // shown.
    values.enhanceRadius = hsEnhanceRadius->value() == (liveRadius < 1 ? 0 : liveRadius)
                               ? std::max(0, liveRadius)
                               : hsEnhanceRadius->value();
    // With a live amount of 55 the slider stands at 5 and 55 is kept; moved to 7, it returns 70.
    values.enhanceAmount = hsEnhanceAmount->value() == int(liveAmount / 10.0f)
                               ? liveAmount
                               : float(hsEnhanceAmount->value() * 10);
    // Saved in the form showEvent reads back: pos() pairs with move(), and width and height pair
    // with resize().
    if (AppPrefs* prefs = GetAppPrefs())
    {
        prefs->AdjustImgPosX = float(pos().x());
        prefs->AdjustImgPosY = float(pos().y());
        prefs->AdjustImgSizeX = float(width());
        prefs->AdjustImgSizeY = float(height());
    }
}
