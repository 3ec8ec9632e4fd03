/*
 * Edits a layer setting for galvo devices by copying it into the form and back. RefreshControls
 * sets ranges for the driver and units, loads the current sub-layer and then decides what is
 * visible; StoreControls reads the boxes of the pane that was showing and commits the sub-layer.
 * Two extras sit on top: galvo timings, which show either the sub-layer's own values or the device
 * defaults, and a clean-up sub-layer that 3D slice images can carry. The m_refreshing and
 * m_togglingTimingOverride flags tell these paths which one is running.
 */
#include "dialogs/cutsettings/CutSettingEditGalvo.h"

#include "dialogs/cutsettings/CutSettingEditControls.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QButtonGroup>

#include <algorithm>
#include <climits>
#include <initializer_list>

namespace
{
using namespace CutSettingControls;

// A device setting of the driver's record, or `fallback`.
float DriverSetting(const Protocol* driver, const char* key, float fallback)
{
    // A null driver, or one without a device record, yields the fallback. The lookup's result is
    // not checked, so a lookup that finds nothing must leave value as it was.
    float value = fallback;
    if (driver && driver->device)
        driver->device->GetSettingFloat(QLatin1StringView(key), value);
    return value;
}

float MaxSpeed(const Protocol* driver)
{
    return DriverSetting(driver, "MaxSpeed", 7000.0f);
}
} // namespace

CutSettingEditGalvo::CutSettingEditGalvo(QWidget* parent) : CutSettingEditDialog(parent)
{
    // The widgets exist only after setupUi, so everything below that touches ui depends on it
    // having run.
    ui->setupUi(this);
    BuildForm();
    // RefreshControls replaces these texts while a clean-up sub-layer is shown, so the form's
    // wording is kept here to be put back for other sub-layers.
    m_formFloodFillText = ui->cbFloodFill->text();
    m_formFloodFillTip = ui->cbFloodFill->toolTip();
    m_formPassesScanText = ui->lblNumPasses_Scan->text();
    m_lockList = {ui->swTypePane,     ui->sbSpeed,         ui->sbMaxPower,       ui->sbMinPower,
                  ui->cbCutMode,      ui->sbFrequency,     ui->sbQPulseWidth,    ui->pbEditTiming,
                  ui->tabCuts,        ui->btnAddSubLayer,  ui->btnCloneSubLayer, ui->btnRemoveSubLayer,
                  ui->lblSubLayerName, ui->txtSubLayerName, ui->cbSubOutput};
    connect(ui->tabCuts, &QTabBar::tabMoved, this, [this](int from, int to) { MoveSubLayer(from, to); });
    setMinimumHeight(minimumSizeHint().height());
    adjustSize();
}

CutSettingEditGalvo::~CutSettingEditGalvo() = default;

void CutSettingEditGalvo::RefreshControls()
{
    // Filling the controls can emit signals whose slots lead back here; a nested refresh is turned
    // away while one is running.
    if (m_refreshing)
        return;
    Ui::CutSettingEditGalvo* f = ui.get();
    const Units& units = GetAppGlobals().units;
    const auto [L, V, intervals] = CurrentDisplayFactors();
    const double intervalFactor = double(intervals);
    Protocol* d = m_driver;

    const bool linked = ShowLinkAndTabs();
    // sub is a copy of the current sub-layer, while c refers to the setting being edited and sees
    // later changes to it.
    CutSubLayer sub = CurrentSub();
    const CutSetting& c = m_editing;
    // The first sub-layer's type decides the controls of the whole layer, and sub.type those of
    // the current tab. They can differ: on the clean-up tab of a 3D slice image, firstImage is
    // true while sub.type is Fill. first() needs a list that is not empty.
    const qint32 firstType = c.SubLayersConst().first().type;
    const bool firstImage = firstType == CutType_Image;

    SetVisible({f->lblCutMode, f->cbCutMode, f->lblNumPasses_global, f->sbNumPasses_global}, !firstImage);

    const bool simple = BeginnerMode();
    BeginLoading();
    Load(f->sbNumPasses_global, c.globalRepeat);

    const float maxSpeed = MaxSpeed(d);
    f->lblSpeed_Unit->setText(units.speedName);
    // Ranges go in before values because a spin box clamps what it is given: a value loaded first
    // would be cut to the range left from before.
    UnitSpinBox::SetSpeedValue(f->sbSpeed, 0.1f, maxSpeed, 5.0f, 1);

    if (!ShowIntervalUnits(0.001f))
    {
        UnitSpinBox::SetValueRaw(f->sbInterval, 0.001f, 100.0f, 0.01f, 4);
        UnitSpinBox::SetValueRaw(f->sbImgInterval, 0.001f, 100.0f, 0.01f, 4);
    }
    // The upper limit mirrors the smallest interval: 25.4 / 0.001 mm gives 25400 lines per inch.
    f->sbLinesPerInch->setRange(1.0, double(25.4f / 0.001f));
    f->sbLinesPerInch->setSingleStep(20.0);
    f->sbLinesPerInch->setDecimals(3);

    if (d && d->SupportsFrequencyOverride())
    {
        f->sbFrequency->setRange(double(DriverSetting(d, "Laser_MinFreq", 20.0f)),
                                 double(DriverSetting(d, "Laser_MaxFreq", 80.0f)));
        // The sub-layer holds the frequency at 1000 times the box's unit, so 30000 shows as 30.
        // The range above is already in the box's unit.
        Load(f->sbFrequency, sub.frequency / 1000.0);
    }
    else
    {
        SetVisible({f->sbFrequency, f->lblFrequency, f->lblFrequency_Unit}, false);
    }

    // Without a driver the power boxes count as supported and stay enabled.
    if (d && !d->SupportsMaxPower())
        SetEnabled({f->sbMaxPower, f->lblMaxPower, f->lblMaxPower_Unit}, false);
    else
        SetEnabled({f->sbMinPower, f->sbMaxPower}, true);

    if (d && d->SupportsQPulseWidth())
    {
        const bool hundredths = d->UsesFinePulseWidth();
        // Decimals must be set before the minimum: the box rounds its minimum to the decimals it
        // has, and with none 0.05 would become 0.
        f->sbQPulseWidth->setDecimals(hundredths ? 2 : 0);
        f->sbQPulseWidth->setMinimum(hundredths ? 0.05 : 1.0);
        Load(f->sbQPulseWidth, double(sub.QPulseWidth));
    }
    else
    {
        SetVisible({f->lblQPulseWidth, f->sbQPulseWidth, f->lblQPulseUnit}, false);
    }

    const bool secondSource = d && d->HasSecondSource() && d->SecondSourceEnabled();
    f->cbUseLaser2->setVisible(secondSource);
    f->cbUseLaser2->setChecked(sub.useAltSource);

    {
        // Unblocked, this change would run the toggle slot, and with the override off that slot
        // calls StoreControls while many boxes still show their old values. ApplyTimingOverride is
        // therefore called directly afterwards, outside the toggle.
        const QSignalBlocker blocker(f->cbOverrideTiming);
        f->cbOverrideTiming->setChecked(sub.OverrideGalvoTimings);
    }
    ApplyTimingOverride();

    f->lblKerf->setText(Text("Kerf offset (%1)").arg(units.lengthAbbrev));
    UnitSpinBox::SetLengthValue(f->sbKerf, -5.0f, 5.0f, 0.025f, 3);
    Load(f->sbKerf, double(sub.kerf * L));

    // A speed above the device's maximum shows, and stores, as the maximum.
    f->sbSpeed->setEnabled(!sub.defaultSpeed);
    Load(f->sbSpeed, double(sub.speed * V));

    Load(f->sbMinPower, double(sub.minPower));
    Load(f->sbMaxPower, double(sub.maxPower));
    Load(f->sbNumPasses, sub.numPasses);
    Load(f->sbAnglePerPass, double(sub.anglePerPass));
    Load(f->sbAnglePerPass_Img, double(sub.anglePerPass));

    UnitSpinBox::SetLengthValue(f->sbPerfCut, 0.01f, 1000.0f, 0.1f, 2);
    UnitSpinBox::SetLengthValue(f->sbPerfSkip, 0.01f, 1000.0f, 0.1f, 2);
    f->lblTabSize->setText(Text("Tab Size (%1)").arg(units.lengthAbbrev));
    UnitSpinBox::SetLengthValue(f->sbTabSize, 0.1f, 100.0f, 0.1f, 2);

    RepairTabPlacement();
    f->cbPerforationMode->setChecked(sub.perforate);
    Load(f->sbPerfCut, double(sub.perfLen * L));
    Load(f->sbPerfSkip, double(sub.perfSkip * L));
    f->lblTabWarning->setVisible(LineSubLayerCount() >= 2);
    f->grp_Tabs->setChecked(sub.tabsEnabled);
    Load(f->sbTabSpacing, double(c.tabSpacing * L));
    Load(f->sbTabCount, c.tabCount);
    Load(f->sbTabCountMax, c.tabCountMax);
    Load(f->sbTabSize, double(c.tabSize * L));
    Load(f->sbTabCutPower, TruncatedForBox(c.tabCutPower));
    f->cbTabsLimitMax->setChecked(c.limitMaxTabs);
    f->cbSkipInner->setChecked(c.skipInnerTabs);
    // setChecked emits no clicked signal, so the slot that enables these boxes does not run and
    // the state is set by hand.
    SetEnabled({f->sbPerfCut, f->sbPerfSkip}, sub.perforate);
    f->rbTabsManual->setChecked(c.manualTabs);
    f->rbTabsAuto->setChecked(!c.manualTabs);
    f->rbTabUseSpacing->setChecked(c.tabsUseSpacing);
    f->rbTabUseCount->setChecked(!c.tabsUseSpacing);

    FillCutModeBox(sub);
    if (sub.type != CutType_Image)
        f->cbAutoRotate->setChecked(sub.autoRotate);
    // Image sub-layers show the minimum power whatever the driver supports; the other types hide
    // it when a driver is present and lacks support.
    SetVisible({f->lblMinPower, f->lblMinPower_Unit, f->sbMinPower},
               sub.type == CutType_Image || !(d && !d->SupportsMinPower()));

    // Page 3 holds the timings. A refresh leaves it open, so the user is not thrown back to the
    // type pane while editing them.
    if (f->swTypePane->currentIndex() != 3)
        ShowTypePane();

    f->cbOutput->setVisible(!m_libraryEntry);
    f->cbOutput->setChecked(c.doOutput);
    SetVisible({f->pbResetToDefault, f->pbMakeDefault, f->pbMakeDefaultForAll}, !m_libraryEntry);

    f->cbBiDirectional->setChecked(sub.bidir);
    f->cbCrossHatch->setChecked(sub.crossHatch);
    f->cbFloodFill->setChecked(sub.floodFill);
    // This has to follow both ShowTypePane, which enables the three buttons for Fill, and the
    // flood fill box above, whose slot knows nothing of offset fill.
    SetEnabled({f->rbIndependent, f->rbMergeGroups, f->rbMergeAll},
               !sub.floodFill && sub.type != CutType_OffsetFill);
    // A scanOpt outside 0 to 2 leaves the three buttons unchecked, which CheckedScanOrder reads as
    // "keep the current value".
    CheckOneOf({f->rbIndependent, f->rbMergeGroups, f->rbMergeAll}, sub.scanOpt);
    CheckOneOf({f->rbIndependent_Image, f->rbMergeGroups_Image, f->rbMergeAll_Image}, sub.scanOpt);

    // A clean-up sub-layer shows only what a clean-up pass uses.
    const std::initializer_list<QWidget*> cleanupHidden = {
        f->line,           f->lineRamp,          f->lineCutAfter,       f->rbIndependent,
        f->rbMergeGroups,  f->rbMergeAll,        f->lblRampLength,      f->sbRampLength,
        f->cbRampOuter,    f->cbWobble_Scan,     f->sbWobbleSize_Scan,  f->sbWobbleStep_Scan,
        f->lblWobbleSize_Scan, f->lblWobbleStep_Scan, f->cbEnableDotWidthAdjust_Scan, f->sbDotWidth_Scan,
        f->lblDotWidth_Scan};
    if (!sub.isCleanup)
    {
        SetVisible(cleanupHidden, true);
        f->cbFloodFill->setText(m_formFloodFillText);
        f->cbFloodFill->setToolTip(m_formFloodFillTip);
        f->lblNumPasses_Scan->setText(m_formPassesScanText);
    }
    // Beginner mode hides some of the widgets that the block above has just shown, so it has to
    // come second.
    if (simple)
        SetVisible({f->line, f->rbIndependent, f->rbMergeGroups, f->rbMergeAll, f->cbBiDirectional, f->cbCrossHatch,
                    f->cbFloodFill, f->sbAngle, f->sbImgAngle, f->lblScanAngle, f->lblScanAngle_Img,
                    f->lblRampLength_Image, f->sbRampLength_Image},
                   false);
    if (sub.isCleanup)
    {
        SetVisible(cleanupHidden, false);
        f->cbFloodFill->setText(Text("Clean whole image"));
        f->cbFloodFill->setToolTip(Text("When enabled, cleans the entire image instead of just the recent passes"));
        f->lblNumPasses_Scan->setText(Text("Clean after # passes"));
    }

    Load(f->sbInterval, double(sub.interval) * intervalFactor);
    // An interval of zero has no line density, so the box is left alone. Otherwise 0.1 mm gives
    // 25.4 / 0.1 = 254 lines per inch.
    if (sub.interval > 0.0f)
        Load(f->sbLinesPerInch, 25.4 / double(sub.interval));
    Load(f->sbAngle, TruncatedForBox(sub.angle));

    UnitSpinBox::SetLengthValue(f->sbRampLength, 0.0f, 10.0f, 0.25f, 2);
    UnitSpinBox::SetLengthValue(f->sbRampLength_Image, 0.0f, 10.0f, 0.25f, 2);
    Load(f->sbRampLength, double(sub.rampLength * L));
    Load(f->sbRampLength_Image, double(sub.rampLength * L));
    f->cbRampOuter->setChecked(sub.rampOuter);
    // The outer ramp option has an effect only with a ramp, so a length of exactly 0 disables it.
    f->cbRampOuter->setEnabled(sub.rampLength != 0.0f);
    f->sbRampLength_Image->setEnabled(c.ditherMode == DitherMode_Threshold);

    Load(f->sbNumPasses_Scan, sub.numPasses);
    f->cbNegative->setChecked(c.negative);
    f->cbPassThrough->setChecked(c.passThrough);
    // The stored mode is used directly as the list index, and UpdateCleanupPass compares the index
    // with the mode constants, so the entries must stay in the order of the DitherMode values.
    f->cbImgMode->setCurrentIndex(c.ditherMode);
    f->cbEnableCleanUpPass->setChecked(c.cleanupPass);
    Load(f->sbImgDPI, TruncatedForBox(c.dpi));
    if (c.dpi > 0.0f)
        Load(f->sbImgInterval, double(25.4f / c.dpi) * intervalFactor);

    // Fill and image panes each have their own widgets for one stored value. Both are loaded here;
    // StoreControls reads back only the one that belongs to the sub-layer's type.
    f->cbEnableDotWidthAdjust_Scan->setChecked(sub.useDotCorrection);
    f->cbEnableDotWidthAdjust_Image->setChecked(sub.useDotCorrection);
    Load(f->sbDotWidth_Scan, double(sub.dotWidth));
    Load(f->sbDotWidth_Image, double(sub.dotWidth));

    Load(f->sbImgAngle, TruncatedForBox(sub.angle));
    f->cbImgBiDir->setChecked(sub.bidir);
    Load(f->sbNumPasses_Image, sub.numPasses);
    Load(f->sbHalftoneCells, double(c.cellsPerInch));
    Load(f->sbHalftoneAngle, double(c.halftoneAngle));

    // setChecked does not emit clicked, so the handler is called directly to bring dependent
    // controls in line with the loaded value.
    PassThroughClicked(c.passThrough);

    Load(f->sbMinDotDelay, double(sub.startDelay));
    Load(f->sbMaxDotDelay, double(sub.endDelay));

    UpdateScanForType(sub);

    f->cbWobble->setChecked(sub.wobbleEnable);
    f->cbWobble_Scan->setChecked(sub.wobbleEnable);
    Load(f->sbWobbleStep, double(sub.wobbleStep));
    Load(f->sbWobbleStep_Scan, double(sub.wobbleStep));
    Load(f->sbWobbleSize, double(sub.wobbleSize));
    Load(f->sbWobbleSize_Scan, double(sub.wobbleSize));
    EnableWobble(sub.wobbleEnable);

    FinishTabsAndSubLayer(sub, linked);
    f->cbSubOutput->setVisible(!firstImage);

    if (!firstImage && firstType != CutType_Tool)
    {
        SetVisible({f->btnAddSubLayer, f->btnRemoveSubLayer, f->btnCloneSubLayer, f->tabCuts, f->txtSubLayerName,
                    f->lblSubLayerName},
                   true);
    }
    else
    {
        SetVisible({f->btnAddSubLayer, f->btnRemoveSubLayer, f->btnCloneSubLayer, f->txtSubLayerName,
                    f->lblSubLayerName},
                   false);
        // Image layers get the tab bar in 3D slice mode only, to reach the clean-up sub-layer, and
        // without the buttons to add, remove or clone. Tool layers get neither.
        f->tabCuts->setVisible(firstImage && c.ditherMode == DitherMode_3DSlice);
    }

    Load(f->sbStartDelay, TruncatedForBox(sub.startDelay));
    Load(f->sbEndDelay, TruncatedForBox(sub.endDelay));
    // The clean-up pass may add its sub-layer, whose tab the bar then shows.
    m_refreshing = false;
    UpdateCleanupPass();
}

void CutSettingEditGalvo::StoreControls()
{
    Ui::CutSettingEditGalvo* f = ui.get();
    const auto [L, V, intervalFactor] = CurrentDisplayFactors();
    Protocol* d = m_driver;
    CutSetting& c = m_editing;

    c.globalRepeat = f->sbNumPasses_global->value();
    // The stores below work on this sub-layer object; CommitSub at the end hands it back, so a
    // return in between would drop the changes.
    CutSubLayer sub = BeginStoring();
    // pane keeps the type from before the mode box is read. After a switch from Line to Fill,
    // sub.type becomes Fill below, but the values still come from the Line boxes the user was
    // looking at.
    const qint32 pane = sub.type;
    const bool image = pane == CutType_Image;
    const bool fill = pane == CutType_Fill || pane == CutType_OffsetFill;

    sub.suboutput = f->cbSubOutput->isChecked();
    StoreScaled(sub.speed, f->sbSpeed, V);
    StoreScaled(sub.minPower, f->sbMinPower);
    StoreScaled(sub.maxPower, f->sbMaxPower);
    StoreScaled(sub.kerf, f->sbKerf, L);
    sub.numPasses = (image ? f->sbNumPasses_Image : fill ? f->sbNumPasses_Scan : f->sbNumPasses)->value();
    if (image)
    {
        // Image sub-layers start from no angle step per pass; the 3D slice case further down sets
        // it again from its own box, so that store must stay later.
        sub.zPerPass = 0.0f;
        sub.anglePerPass = 0.0f;
    }
    else if (pane == CutType_Fill)
    {
        StoreScaled(sub.anglePerPass, f->sbAnglePerPass);
    }
    // The list index is stored as the type, so the entries must follow the CutType values from
    // Line to OffsetFill. Other types, such as Image, are left out, as is an index of -1 for no
    // selection.
    if (pane >= CutType_Line && pane <= CutType_OffsetFill && f->cbCutMode->currentIndex() >= 0)
        sub.type = CutType(f->cbCutMode->currentIndex());
    c.doOutput = f->cbOutput->isChecked();
    // A box that counts as untouched leaves the stored frequency exactly as it is; otherwise the
    // box's 30 is stored as 30000.
    if (d && d->SupportsFrequencyOverride() && !Untouched(f->sbFrequency))
        sub.frequency = RoundIntoRange(f->sbFrequency->value() * 1000.0, INT_MIN, INT_MAX);
    if (d && d->SupportsQPulseWidth())
        StoreScaled(sub.QPulseWidth, f->sbQPulseWidth);
    // The same condition decides whether the box is visible, so a hidden box cannot change the
    // stored source.
    if (d && d->HasSecondSource() && d->SecondSourceEnabled())
        sub.useAltSource = f->cbUseLaser2->isChecked();
    sub.OverrideGalvoTimings = f->cbOverrideTiming->isChecked();
    // With the override off the boxes show device defaults, which must not overwrite the
    // sub-layer's own timings. The exception is the moment of switching off: the boxes still hold
    // the user's numbers then, and they are saved before the defaults replace them.
    if (sub.OverrideGalvoTimings || m_togglingTimingOverride)
    {
        sub.LaserOn_TC = f->sbLaserOnTC->value();
        sub.LaserOff_TC = f->sbLaserOffTC->value();
        sub.End_TC = f->sbEndTC->value();
        sub.Polygon_TC = f->sbPolyTC->value();
        StoreWhole(sub.JumpSpeed, f->sbJumpSpeed);
        sub.MinJumpDelay = f->sbMinJumpDelay->value();
        sub.MaxJumpDelay = f->sbMaxJumpDelay->value();
        StoreScaled(sub.JumpDistLimit, f->sbJumpDistLimit);
    }
    // For image sub-layers the block below writes both delays again from the dot delay boxes, so
    // the order decides which pair of boxes wins.
    StoreWhole(sub.startDelay, f->sbStartDelay);
    StoreWhole(sub.endDelay, f->sbEndDelay);
    if (image)
    {
        // Image dot mode shows the two delays as the dot delays.
        StoreScaled(sub.startDelay, f->sbMinDotDelay);
        StoreScaled(sub.endDelay, f->sbMaxDotDelay);
    }
    StoreScanAndTabs(sub, image);
    StoreImageCommon(sub, image, intervalFactor);
    c.cleanupPass = f->cbEnableCleanUpPass->isChecked();
    sub.bidir = (image ? f->cbImgBiDir : f->cbBiDirectional)->isChecked();
    StoreScaled(sub.dotWidth, image ? f->sbDotWidth_Image : f->sbDotWidth_Scan);
    sub.useDotCorrection = (image ? f->cbEnableDotWidthAdjust_Image : f->cbEnableDotWidthAdjust_Scan)->isChecked();
    // The flood fill box sits on the fill pane, so an image sub-layer keeps its stored flag.
    if (!image)
        sub.floodFill = f->cbFloodFill->isChecked();
    // Pass-through rules out slicing even when the mode is 3D slice, and anglePerPass then stays
    // at the 0 set above.
    const bool sliced = image && c.ditherMode == DitherMode_3DSlice && !c.passThrough;
    if (sliced)
        StoreScaled(sub.anglePerPass, f->sbAnglePerPass_Img);
    StoreWhole(c.dpi, f->sbImgDPI);
    if (!sliced && (pane == CutType_Line || fill))
    {
        const bool scan = fill;
        sub.wobbleEnable = (scan ? f->cbWobble_Scan : f->cbWobble)->isChecked();
        StoreScaled(sub.wobbleStep, scan ? f->sbWobbleStep_Scan : f->sbWobbleStep);
        StoreScaled(sub.wobbleSize, scan ? f->sbWobbleSize_Scan : f->sbWobbleSize);
    }
    if (pane == CutType_Fill)
        sub.autoRotate = f->cbAutoRotate->isChecked();

    CommitSub(sub);
}

// Picks the page by type: 0 for Line, 1 for both fill types, 2 for Image. Another type, such as
// Tool, keeps the page that is showing. Calling this also leaves the timings page for these types,
// which is why the button text goes back to "Show Timings".
void CutSettingEditGalvo::ShowTypePane()
{
    Ui::CutSettingEditGalvo* f = ui.get();
    const qint32 type = CurrentSub().type;
    if (type == CutType_Image)
    {
        f->swTypePane->setCurrentIndex(2);
        UpdateDitherPreview();
    }
    else if (type == CutType_Line)
    {
        f->swTypePane->setCurrentIndex(0);
    }
    else if (type == CutType_Fill || type == CutType_OffsetFill)
    {
        f->swTypePane->setCurrentIndex(1);
        // Offset fill shares the page with Fill but has no use for these controls, so they are
        // shown disabled for it.
        SetEnabled({f->rbMergeAll, f->rbMergeGroups, f->rbIndependent, f->cbBiDirectional, f->cbCrossHatch,
                    f->lblScanAngle, f->sbAngle, f->lblRampLength, f->sbRampLength, f->cbFloodFill,
                    f->lblAnglePerPass, f->sbAnglePerPass, f->cbAutoRotate, f->cbEnableDotWidthAdjust_Scan,
                    f->sbDotWidth_Scan, f->lblDotWidth_Scan},
                   type == CutType_Fill);
        f->lineCutAfter->setEnabled(false);
    }
    f->pbEditTiming->setText(Text("Show Timings"));
    FitStackToPage(f->swTypePane);
}

// Keeps the sub-layer list in step with the clean-up option of image layers. It reads the mode and
// the option from the controls, not from the setting, so both must be loaded before it is called.
void CutSettingEditGalvo::UpdateCleanupPass()
{
    QList<CutSubLayer>& subs = m_editing.SubLayers();
    if (subs.first().type != CutType_Image)
        return;
    const int mode = ui->cbImgMode->currentIndex();
    if (mode == DitherMode_3DSlice && ui->cbEnableCleanUpPass->isChecked())
    {
        // A second sub-layer that is already there is used again, so repeated calls do not pile up
        // clean-up passes.
        if (subs.size() < 2)
        {
            CutSubLayer cleanup;
            cleanup.type = CutType_Fill;
            cleanup.isCleanup = true;
            cleanup.subname = Text("Cleanup");
            // Appending can move the list's storage, so a reference to a sub-layer taken before
            // this call must not be used after it.
            subs.append(cleanup);
        }
        subs[1].suboutput = true;
        if (subs[0].subname.isEmpty())
            subs[0].subname = Text("3D Slice");
        ui->tabCuts->show();
        RebuildSubLayerTabs(-1);
    }
    else
    {
        // Switching the option off only stops the output; the sub-layer and its values stay and
        // come back when it is switched on again.
        if (subs.size() >= 2 && subs[1].isCleanup)
            subs[1].suboutput = false;
        // 3D slices keep the bar for their sub-layers; other modes have one.
        ui->tabCuts->setVisible(mode == DitherMode_3DSlice);
    }
}

// Fills the timing boxes from the sub-layer when the override is on and from the current device
// when it is off. RefreshControls uses it for loading, and the check box slot for a change of
// state.
void CutSettingEditGalvo::ApplyTimingOverride()
{
    Ui::CutSettingEditGalvo* f = ui.get();
    const bool on = f->cbOverrideTiming->isChecked();
    SetEnabled({f->sbLaserOnTC, f->sbLaserOffTC, f->sbEndTC, f->sbPolyTC, f->sbJumpSpeed, f->sbMinJumpDelay,
                f->sbMaxJumpDelay, f->sbJumpDistLimit},
               on);
    if (on)
    {
        const CutSubLayer& sub = CurrentSub();
        Load(f->sbLaserOnTC, sub.LaserOn_TC);
        Load(f->sbLaserOffTC, sub.LaserOff_TC);
        Load(f->sbEndTC, sub.End_TC);
        Load(f->sbPolyTC, sub.Polygon_TC);
        Load(f->sbJumpSpeed, TruncatedForBox(sub.JumpSpeed));
        Load(f->sbMinJumpDelay, sub.MinJumpDelay);
        Load(f->sbMaxJumpDelay, sub.MaxJumpDelay);
        Load(f->sbJumpDistLimit, double(sub.JumpDistLimit));
        return;
    }
    // On a toggle the user's numbers are stored before the defaults below overwrite the boxes, so
    // checking the override again brings them back.
    if (m_togglingTimingOverride)
        StoreControls();
    const DeviceRecord* device = GetCurrentDevice();
    // Without a device the boxes keep their last numbers, disabled.
    if (!device)
        return;
    const std::pair<const char*, QSpinBox*> whole[] = {{"Default_LaserOn_TC", f->sbLaserOnTC},
                                                       {"Default_LaserOff_TC", f->sbLaserOffTC},
                                                       {"Default_End_TC", f->sbEndTC},
                                                       {"Default_Polygon_TC", f->sbPolyTC},
                                                       {"Default_MinJumpDelay", f->sbMinJumpDelay},
                                                       {"Default_MaxJumpDelay", f->sbMaxJumpDelay}};
    for (const auto& [key, box] : whole)
    {
        int value = 0;
        // A default that the device does not have leaves its box unchanged, so the 0 above never
        // reaches the box for a missing key.
        if (device->GetSettingInt(QLatin1StringView(key), value))
            Load(box, value);
    }
    float jumpSpeed = 0.0f;
    if (device->GetSettingFloat(QLatin1StringView("Default_JumpSpeed"), jumpSpeed))
        Load(f->sbJumpSpeed, TruncatedForBox(jumpSpeed));
    float distance = 0.0f;
    if (device->GetSettingFloat(QLatin1StringView("Default_MaxJumpDistance"), distance))
        Load(f->sbJumpDistLimit, double(distance));
}

// Both panes are switched together because their boxes show the same stored wobble values.
void CutSettingEditGalvo::EnableWobble(bool enabled)
{
    SetEnabled({ui->sbWobbleStep, ui->sbWobbleSize, ui->sbWobbleStep_Scan, ui->sbWobbleSize_Scan}, enabled);
}

void CutSettingEditGalvo::on_cbOverrideTiming_stateChanged(int)
{
    // The flag is up only during this call. It makes ApplyTimingOverride store the boxes first and
    // lets StoreControls accept timings although the override is already unchecked.
    m_togglingTimingOverride = true;
    ApplyTimingOverride();
    m_togglingTimingOverride = false;
}

void CutSettingEditGalvo::on_pbEditTiming_clicked()
{
    // The page index itself is the toggle state: on page 3 the click returns to the type pane, on
    // another page it opens the timings.
    if (ui->swTypePane->currentIndex() == 3)
    {
        ui->pbEditTiming->setText(Text("Show Timings"));
        ShowTypePane();
        return;
    }
    ui->pbEditTiming->setText(Text("Hide Timings"));
    ui->swTypePane->setCurrentIndex(3);
    FitStackToPage(ui->swTypePane);
}

void CutSettingEditGalvo::on_cbPerforationMode_clicked(bool checked)
{
    SetEnabled({ui->sbPerfCut, ui->sbPerfSkip}, checked);
}

void CutSettingEditGalvo::on_cbFloodFill_stateChanged(int state)
{
    // The merge choices are open only while flood fill is off. stateChanged also fires when
    // RefreshControls sets the box, which then applies its own stricter rule.
    SetEnabled({ui->rbIndependent, ui->rbMergeGroups, ui->rbMergeAll}, state == Qt::Unchecked);
}

void CutSettingEditGalvo::on_sbRampLength_valueChanged(double length)
{
    // Follows the box while the user edits; RefreshControls applies the same rule to the stored
    // length.
    ui->cbRampOuter->setEnabled(length != 0.0);
}
