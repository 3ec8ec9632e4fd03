/*
 * Moves one cut setting between m_editing and the controls of the edit dialog, and keeps those
 * controls in step with each other. RefreshControls loads: it sets units and ranges, fills in
 * values, shows or hides controls by driver and Beginner Mode, picks the page for the layer type,
 * and then calls click and state handlers by hand. StoreControls goes the other way, reading the
 * controls into a local sub-layer that CommitSub takes at the end. The handlers in the last part
 * run on user input and mostly enable or grey out dependent controls. All of them share m_editing,
 * m_driver (which may be null) and the widgets in ui.
 */
#include "dialogs/cutsettings/CutSettingEdit.h"

#include "dialogs/cutsettings/CutSettingEditControls.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_Theme.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutLibrary.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QButtonGroup>
#include <QDebug>
#include <QLayout>

#include <algorithm>
#include <climits>
#include <initializer_list>

using namespace CutSettingControls;

CutSettingEdit::CutSettingEdit(QWidget* parent) : CutSettingEditDialog(parent)
{
    // Has to come first, because setupUi creates the widgets that every later line reaches through
    // ui.
    ui->setupUi(this);
    BuildForm();
    // The flood fill handler replaces these three tool tips while flood fill is on. The form's own
    // texts are kept here, before any refresh can overwrite them, so that the handler can put them
    // back.
    m_formTipIndependent = ui->rbIndependent->toolTip();
    m_formTipMergeGroups = ui->rbMergeGroups->toolTip();
    m_formTipMergeAll = ui->rbMergeAll->toolTip();
    m_lockList = {ui->swTypePane,      ui->rbLaser1,         ui->rbLaser2,
                  ui->sbSpeed,         ui->cbDefaultSpeed,   ui->sbMaxPower,
                  ui->sbMaxPower_L2,   ui->cbAirAssist,      ui->cbAutoAirAssist,
                  ui->sbMinPower,      ui->sbMinPower_L2,    ui->cbAirAssistPowerOverride,
                  ui->swPowerMode,     ui->cbCutMode,        ui->sbAirAssistPower,
                  ui->tabCuts,         ui->btnAddSubLayer,   ui->btnCloneSubLayer,
                  ui->btnRemoveSubLayer, ui->lblSubLayerName, ui->txtSubLayerName,
                  ui->cbSubOutput,     ui->sbPulseFrequency, ui->sbQPulseWidth};
    connect(ui->tabCuts, &QTabBar::tabMoved, this, [this](int from, int to) { MoveSubLayer(from, to); });
    adjustSize();
}

CutSettingEdit::~CutSettingEdit() = default;

// QDialog sends both accept and reject through done, so this is the one place to hold back a
// closing dialog. The check runs only on accept and looks only at the first sub-layer, so the list
// must not be empty then. If the user declines the warning, the method returns without calling
// QDialog::done and the dialog stays open with its values.
void CutSettingEdit::done(int result)
{
    if (result == QDialog::Accepted && m_editing.SubLayersConst().first().type == CutType_Image)
    {
        const float dpi = float(ui->sbImgDPI->value());
        const int mode = ui->cbImgMode->currentIndex();
        int limit = 600;
        // The three modes listed here get the higher limit, but not in Beginner Mode. At 800 DPI,
        // Threshold normally passes without a question, while another mode, or Threshold in
        // Beginner Mode, is compared with 600 and warns. Exactly 600 does not warn, since the test
        // is strictly greater.
        if (!BeginnerMode() &&
            (mode == DitherMode_Threshold || mode == DitherMode_Newsprint || mode == DitherMode_Halftone))
            limit = 1000;
        if (dpi > float(limit))
        {
            if (ShowWarningMessage(
                    Text("Setting sanity check"),
                    Text("Your DPI setting is over %1, and very few lasers are physically capable of this.\n500 DPI is "
                         "the highest most CO2 lasers are able to achieve without customized lenses.\nDid you intend "
                         "to set it this high?")
                        .arg(limit),
                    true, false, this))
                QDialog::done(QDialog::Accepted);
            return;
        }
    }
    QDialog::done(result);
}

// --- loading -------------------------------------------------------------------

void CutSettingEdit::RefreshControls()
{
    // Filling the controls sends change signals, and a handler that asks for a refresh in the
    // middle would start over on a half-filled form. Such a nested call ends here.
    if (m_refreshing)
        return;
    Ui::CutSettingEdit* f = ui.get();
    const Units& units = GetAppGlobals().units;
    const bool simple = BeginnerMode();

    // The link line.
    const bool linked = ShowLinkAndTabs();
    // This local is handed by reference through the steps below. ApplyVisibility may clear
    // enableLaser2 in it, and the steps after that see the changed value.
    CutSubLayer sub = CurrentSub();

    // Image and tool layers are edited as a single sub-layer, so the tabs, buttons and name field
    // for further ones are hidden.
    const bool oneOnly = sub.type == CutType_Image || sub.type == CutType_Tool;
    SetVisible({f->btnAddSubLayer, f->btnRemoveSubLayer, f->btnCloneSubLayer, f->tabCuts, f->txtSubLayerName,
                f->lblSubLayerName, f->cbSubOutput},
               !oneOnly);

    BeginLoading();

    // Unit labels and ranges, before the values go in.
    const QString len = units.lengthAbbrev;
    f->lblSpeed->setText(Text("Speed (%1)").arg(units.speedName));
    // A spin box clips a new value to its current range and rounds it to its current decimals. A
    // value loaded while the range of another unit was still set could therefore be changed on the
    // way in.
    UnitSpinBox::SetSpeedValue(f->sbSpeed, 0.02f, 15000.0f, 5.0f, 2);
    ShowIntervalUnits(0.01f);
    for (QLabel* label : {f->lblZOffset, f->lblZOffset_Scan, f->lblZOffset_Img})
        label->setText(Text("Z Offset (%1)").arg(len));
    for (QDoubleSpinBox* box : {f->sbZOffset, f->sbZOffset_Scan, f->sbZOffset_Img})
        UnitSpinBox::SetLengthValue(box, -100.0f, 100.0f, 1.0f, 2);
    for (QLabel* label : {f->lblZPassStep, f->lblZPassStep_Scan})
        label->setText(Text("Z step per pass (%1)").arg(len));
    for (QDoubleSpinBox* box : {f->sbZPassStep, f->sbZPassStep_Scan})
        UnitSpinBox::SetLengthValue(box, -10.0f, 10.0f, 0.5f, 2);
    for (QDoubleSpinBox* box : {f->sbUOffset, f->sbUOffset_Scan, f->sbUOffset_Img})
        UnitSpinBox::SetLengthValue(box, -500.0f, 500.0f, 1.0f, 2);
    if (!simple)
    {
        f->lblKerf->setText(Text("Kerf offset (%1)").arg(len));
        UnitSpinBox::SetLengthValue(f->sbKerf, -5.0f, 5.0f, 0.025f, 3);
        f->lblOvercut->setText(Text("Overcut (%1)", "over-cut - cut past the end of a shape").arg(len));
        UnitSpinBox::SetLengthValue(f->sbOvercut, 0.0f, 50.0f, 0.05f, 2);
    }
    UnitSpinBox::SetLengthValue(f->sbPerfCut, 0.01f, 1000.0f, 0.1f, 2);
    UnitSpinBox::SetLengthValue(f->sbPerfSkip, 0.01f, 1000.0f, 0.1f, 2);
    UnitSpinBox::SetLengthValue(f->sbDotSpacing, 0.01f, 1000.0f, 0.05f, 2);
    f->lblTabSize->setText(Text("Tab Size (%1)").arg(len));
    UnitSpinBox::SetLengthValue(f->sbTabSize, 0.1f, 100.0f, 0.1f, 2);
    UnitSpinBox::SetLengthValue(f->sbLeadLength, 0.0f, 50.0f, 0.1f, 1);
    UnitSpinBox::SetLengthValue(f->sbRampLength, 0.0f, 10.0f, 0.25f, 2);
    UnitSpinBox::SetLengthValue(f->sbRampLength_Image, 0.0f, 10.0f, 0.25f, 2);

    const bool enableZ = DeviceFlag("EnableZ");
    const bool qPulse = DeviceFlag("EnableQPulse");
    // With EnableZ off in the device settings the Z controls stay in view but are greyed out. This
    // is separate from a driver that has no Z, for which ApplyVisibility hides Z controls.
    SetEnabled({f->lblZOffset, f->sbZOffset, f->lblZOffsetDir, f->lblZOffset_Scan, f->sbZOffset_Scan,
                f->lblScanZOffsetDir, f->lblZOffset_Img, f->sbZOffset_Img, f->lblImgZOffsetDir, f->lblZPassStep,
                f->sbZPassStep, f->lblZStepDir, f->lblZPassStep_Scan, f->sbZPassStep_Scan, f->lblScanZStepDir},
               enableZ);
    SetVisible({f->sbQPulseWidth, f->lblQPulseWidth, f->lblQPulseUnit, f->sbPulseFrequency, f->lblPulseFrequency,
                f->lblPulseFrequency_Unit},
               qPulse);

    // Beginner Mode shows no Advanced pages.
    const std::pair<QTabWidget*, QWidget*> advanced[] = {{f->twLine, f->tab_LineAdvanced},
                                                         {f->twFill, f->tab_FillAdvanced}};
    for (const auto& [tabs, page] : advanced)
    {
        // removeTab takes a page out of the tab widget without deleting it, so the same pointer
        // can be added again when Beginner Mode is switched off. indexOf returns -1 while the page
        // is out, which lets repeated refreshes in the same mode change nothing.
        const int at = tabs->indexOf(page);
        if (simple && at >= 0)
            tabs->removeTab(at);
        else if (!simple && at < 0)
            tabs->addTab(page, Text("Advanced"));
    }

    RepairTabPlacement();

    // Values go in before visibility is worked out, because ApplyVisibility also ticks and unticks
    // boxes, such as the laser choice. In the reverse order LoadValues could overwrite those
    // corrections.
    LoadValues(sub);
    ApplyVisibility(sub);

    f->lblTabWarning->setVisible(LineSubLayerCount() >= 2 && !simple);
    FillCutModeBox(sub);

    f->swPowerMode->setCurrentIndex(m_driver && m_driver->SupportsDefaultPower() ? 1 : 0);
    ShowTypePane();

    // setChecked never sends clicked, and stateChanged comes only when the state really changes,
    // so loading alone can't be relied on to update the dependent controls. The handlers are
    // called directly instead. They come after LoadValues because some also read other check
    // boxes; each cut-through handler looks at both ends.
    on_cbPerforationMode_clicked(sub.perforate);
    on_cbFloodFill_stateChanged(sub.floodFill ? Qt::Checked : Qt::Unchecked);
    PassThroughClicked(m_editing.passThrough);
    on_cbCutThroughStart_clicked(sub.enableCutThroughStart);
    on_cbCutThroughEnd_clicked(sub.enableCutThroughEnd);

    f->sbOverscan->setEnabled(sub.overscan);
    UpdateOverscanLabels();
    f->sbOverscan_Image->setEnabled(sub.overscan);
    UpdateOverscanLabels();

    UpdateScanForType(sub);
    UpdateOverscanLabels();

    FinishTabsAndSubLayer(sub, linked);

    // Each path through the load has to get here. While the flag stays true, a call returns at the
    // top and the form no longer follows the setting.
    m_refreshing = false;
}

// Lengths are multiplied by L and speeds by V to get the displayed number: with L at 1/25.4, a
// stored 12.7 goes in as 0.5. StoreControls hands the same factors to StoreScaled for the way
// back, so a field scaled here must be scaled there too.
void CutSettingEdit::LoadValues(CutSubLayer& sub)
{
    Ui::CutSettingEdit* f = ui.get();
    const auto [L, V, intervals] = CurrentDisplayFactors();
    const double intervalFactor = double(intervals);
    const bool highPower = m_driver && m_driver->HasHighPowerMode();
    const CutSetting& c = m_editing;

    f->cbOutput->setChecked(c.doOutput);
    f->cbSubOutput->setChecked(sub.suboutput);
    Load(f->sbSpeed, double(sub.speed * V));
    f->cbDefaultSpeed->setChecked(sub.defaultSpeed);
    Load(f->sbMinPower, double(sub.minPower));
    Load(f->sbMaxPower, double(sub.maxPower));
    f->cbDefaultPower->setChecked(sub.defaultPower1);
    Load(f->sbMinPower_L2, double(sub.minPower2));
    Load(f->sbMaxPower_L2, double(sub.maxPower2));
    f->cbDefaultPower_L2->setChecked(sub.defaultPower2);
    Load(f->sbKerf, double(sub.kerf * L));
    // One stored value fills the matching box on the line, fill and image pages, so that whichever
    // page is shown is right. StoreControls later reads only the box belonging to the layer's
    // type.
    for (QSpinBox* box : {f->sbNumPasses, f->sbNumPasses_Scan, f->sbNumPasses_Image})
        Load(box, sub.numPasses);
    for (QDoubleSpinBox* box : {f->sbZOffset, f->sbZOffset_Scan, f->sbZOffset_Img})
        Load(box, double(sub.zOffset * L));
    for (QDoubleSpinBox* box : {f->sbZPassStep, f->sbZPassStep_Scan})
        Load(box, double(sub.zPerPass * L));
    Load(f->sbOvercut, double(sub.overcut * L));
    for (QDoubleSpinBox* box : {f->sbUOffset, f->sbUOffset_Scan, f->sbUOffset_Img})
        Load(box, double(sub.uOffset * L));
    (highPower ? f->cbHighPower : f->cbConstantPower)->setChecked(sub.forceConstantPower);
    Load(f->sbDCCValue, double(sub.dccValue));
    f->cbAirAssist->setChecked(sub.runBlower);
    f->cbAutoAirAssist->setChecked(sub.autoBlower);
    f->cbAirAssistPowerOverride->setChecked(sub.blowerSpeedOverride);
    Load(f->sbAirAssistPower, double(sub.blowerSpeedPercent));
    f->cbCutThroughStart->setChecked(sub.enableCutThroughStart);
    f->cbCutThroughEnd->setChecked(sub.enableCutThroughEnd);
    Load(f->sbStartPause, double(sub.startDelay));
    Load(f->sbEndPause, double(sub.endDelay));
    Load(f->sbThroughPower, double(sub.throughPower));
    for (QCheckBox* box : {f->cbOverrideFrequency, f->cbOverrideFrequency_Scan, f->cbOverrideFrequency_Img})
        box->setChecked(sub.overrideFrequency);
    // The field holds a thousand times the displayed number: 20000 shows as 20 and 1500 as 1.5.
    // Dividing by 1000.0 instead of an integer keeps the fraction.
    for (QDoubleSpinBox* box : {f->sbFrequency, f->sbFrequency_Scan, f->sbFrequency_Img})
        Load(box, sub.frequency / 1000.0);
    f->cbEnablePPI->setChecked(sub.enablePPI);
    Load(f->sbPPI, sub.PPI);
    f->cbEnablePPI_Scan->setChecked(sub.enablePPI);
    Load(f->sbPPI_Scan, sub.PPI);
    f->cbCrossHatch->setChecked(sub.crossHatch);
    Load(f->sbRampLength, double(sub.rampLength * L));
    Load(f->sbRampLength_Image, double(sub.rampLength * L));
    f->cbRampOuter->setChecked(sub.rampOuter);
    f->cbLeadIn->setChecked(sub.leadIn);
    f->cbLeadOut->setChecked(sub.leadOut);
    Load(f->sbLeadAngle, double(sub.leadAngle));
    Load(f->sbLeadLength, double(sub.leadLength * L));
    // The buttons must stand in the order of the stored numbers. StoreControls writes 0 for the
    // line and 1 for the arc.
    CheckOneOf({f->rbLeadLine, f->rbLeadArc}, sub.leadStyle);
    CheckOneOf({f->rbIndependent, f->rbMergeGroups, f->rbMergeAll}, sub.scanOpt);
    CheckOneOf({f->rbIndependent_Image, f->rbMergeGroups_Image, f->rbMergeAll_Image}, sub.scanOpt);
    f->grp_Tabs->setChecked(sub.tabsEnabled);
    f->rbTabsManual->setChecked(c.manualTabs);
    // setChecked(false) can't clear the ticked button of an exclusive group; only ticking its
    // partner moves the choice. Setting both from opposite values means that one of the two calls
    // always passes true.
    f->rbTabsAuto->setChecked(!c.manualTabs);
    Load(f->sbTabSize, double(c.tabSize * L));
    Load(f->sbTabCutPower, TruncatedForBox(c.tabCutPower));
    f->cbSkipInner->setChecked(c.skipInnerTabs);
    f->rbTabUseSpacing->setChecked(c.tabsUseSpacing);
    f->rbTabUseCount->setChecked(!c.tabsUseSpacing);
    Load(f->sbTabCount, c.tabCount);
    Load(f->sbTabCountMax, c.tabCountMax);
    f->cbTabsLimitMax->setChecked(c.limitMaxTabs);
    Load(f->sbTabSpacing, double(c.tabSpacing * L));
    f->cbPerforationMode->setChecked(sub.perforate);
    Load(f->sbPerfCut, double(sub.perfLen * L));
    Load(f->sbPerfSkip, double(sub.perfSkip * L));
    f->cbDotMode->setChecked(sub.dotMode);
    Load(f->sbDotTime, double(sub.dotTime));
    Load(f->sbDotSpacing, double(sub.dotSpacing * L));
    f->cbNegative->setChecked(c.negative);
    f->cbPassThrough->setChecked(c.passThrough);
    f->cbImgMode->setCurrentIndex(c.ditherMode);
    Load(f->sbInterval, double(sub.interval) * intervalFactor);
    // An interval of 0 would divide by zero, so the lines-per-inch box is then left as it is.
    // Otherwise 25.4 turns millimetres per line into lines per inch: 0.1 gives 254. The image
    // values below are converted the other way round, so 254 DPI gives an interval of 0.1.
    if (sub.interval > 0.0f)
        Load(f->sbLinesPerInch, 25.4 / double(sub.interval));
    Load(f->sbImgDPI, TruncatedForBox(c.dpi));
    // A DPI of 0 (from a file) has no interval; the box keeps its own.
    if (c.dpi > 0.0f)
        Load(f->sbImgInterval, double(25.4f / c.dpi) * intervalFactor);
    Load(f->sbAngle, TruncatedForBox(sub.angle));
    Load(f->sbImgAngle, TruncatedForBox(sub.angle));
    Load(f->sbHalftoneCells, double(c.cellsPerInch));
    Load(f->sbHalftoneAngle, double(c.halftoneAngle));
    f->cbOverscan->setChecked(sub.overscan);
    f->cbOverscan_Image->setChecked(sub.overscan);
    Load(f->sbOverscan, double(sub.overscanPercent));
    Load(f->sbOverscan_Image, double(sub.overscanPercent));
    f->cbBiDirectional->setChecked(sub.bidir);
    f->cbImgBiDir->setChecked(sub.bidir);
    f->cbFloodFill->setChecked(sub.floodFill);
    f->cbDotSizeCorrection_Img->setChecked(sub.useDotCorrection);
    Load(f->sbDotSize_Img, double(sub.dotWidth));
    Load(f->sbQPulseWidth, double(sub.QPulseWidth));
    // sub.frequency is shown here as well as in the three override boxes above, so two sets of
    // controls stand for one field.
    Load(f->sbPulseFrequency, sub.frequency / 1000.0);
}

// Expects the values to be loaded already. A missing driver does not hide everything: PPI, default
// speed and power, Z, minimum power, flood fill and overscan stay available, while frequency
// override, the U axis, dot mode, cut-through, constant power and automatic air are hidden. Keep
// to the null handling of each test when changing it, since d may be null throughout.
void CutSettingEdit::ApplyVisibility(CutSubLayer& sub)
{
    Ui::CutSettingEdit* f = ui.get();
    Protocol* d = m_driver;
    const bool simple = BeginnerMode();
    const bool highPower = d && d->HasHighPowerMode();

    const bool frequency = d && d->SupportsFrequencyOverride();
    SetVisible({f->cbOverrideFrequency, f->sbFrequency, f->lblFrequency, f->cbOverrideFrequency_Scan,
                f->sbFrequency_Scan, f->lblFrequency_Scan, f->cbOverrideFrequency_Img, f->sbFrequency_Img,
                f->lblFrequency_Img},
               frequency);
    if (frequency)
        SetEnabled({f->sbFrequency, f->sbFrequency_Scan, f->sbFrequency_Img}, sub.overrideFrequency);

    SetVisible({f->cbEnablePPI, f->sbPPI, f->lblPPI, f->cbEnablePPI_Scan, f->sbPPI_Scan, f->lblPPI_Scan},
               !d || d->SupportsPPI());

    if (simple)
        SetVisible({f->lblKerf, f->lblKerfDir, f->sbKerf, f->line_Perf, f->cbPerforationMode, f->sbPerfCut,
                    f->sbPerfSkip, f->lblPerfCut, f->lblPerfSkip, f->grp_Tabs, f->cbAirAssistPowerOverride,
                    f->lblAirAssistPower, f->sbAirAssistPower, f->cbBiDirectional, f->cbCrossHatch, f->cbFloodFill,
                    f->sbAngle, f->sbImgAngle, f->lblScanAngle, f->lblScanAngle_Img, f->lblRampLength_Image,
                    f->sbRampLength_Image, f->line, f->rbIndependent, f->rbMergeGroups, f->rbMergeAll},
                   false);

    if (d && !d->SupportsDefaultSpeed())
        f->cbDefaultSpeed->hide();
    else
        f->sbSpeed->setEnabled(!sub.defaultSpeed);

    if (d && !d->SupportsDefaultPower())
    {
        SetVisible({f->cbDefaultPower, f->cbDefaultPower_L2}, false);
    }
    else
    {
        SetEnabled({f->sbMinPower, f->sbMaxPower}, !sub.defaultPower1);
        SetEnabled({f->sbMinPower_L2, f->sbMaxPower_L2}, !sub.defaultPower2);
    }

    if (d && !d->SupportsZ())
        SetVisible({f->lblZOffset, f->lblZOffsetDir, f->sbZOffset, f->lblZPassStep, f->lblZStepDir, f->sbZPassStep,
                    f->lblZOffset_Img, f->sbZOffset_Img, f->lblImgZOffsetDir, f->lblZOffset_Scan, f->lblScanZStepDir,
                    f->sbZOffset_Scan},
                   false);

    SetVisible({f->lblUOffset, f->sbUOffset, f->lblUOffset_Img, f->sbUOffset_Img, f->lblUOffset_Scan,
                f->sbUOffset_Scan},
               d && d->SupportsAxisU());

    if (d)
    {
        SetVisible({f->cbDotMode, f->sbDotTime, f->sbDotSpacing, f->lblDotSpacing, f->lblDotTime},
                   d->SupportsDotMode());
        SetEnabled({f->sbDotTime, f->sbDotSpacing}, sub.dotMode);
        if (sub.dotMode)
            f->cbPerforationMode->setChecked(false);
    }
    else
    {
        SetVisible({f->cbDotMode, f->sbDotTime, f->sbDotSpacing, f->lblDotSpacing, f->lblDotTime}, false);
    }

    // Lead-in and lead-out share one angle, length and style, so either of them is enough to
    // enable these controls.
    EnableLeadControls(sub.leadIn || sub.leadOut);
    f->sbDotSize_Img->setEnabled(sub.useDotCorrection);

    if (d && !d->SupportsMinPower())
    {
        SetVisible({f->sbMinPower, f->sbMinPower_L2}, false);
        // An empty label still takes its place in the layout, while a hidden one gives it up. With
        // high power mode the label is only emptied.
        if (highPower)
            f->lblMinPower->setText(QString());
        else
            f->lblMinPower->hide();
    }
    else
    {
        SetVisible({f->sbMinPower, f->sbMinPower_L2, f->lblMinPower}, true);
    }

    // The high power box and the constant power box both stand for forceConstantPower. At most one
    // of them is visible, and LoadValues and StoreControls choose between them by the same
    // HasHighPowerMode test.
    SetVisible({f->cbHighPower, f->lblDCCValue, f->sbDCCValue}, highPower);
    f->cbConstantPower->setVisible(!highPower && d && d->SupportsConstantPower());

    SetVisible({f->cbOutput, f->pbResetToDefault, f->pbMakeDefault, f->pbMakeDefaultForAll}, !m_libraryEntry);

    if (d && d->SupportsHighLowAir())
    {
        f->cbAirAssist->setText(Text("High Air", "enable high air output"));
        f->cbAirAssist->setToolTip(Text("Choose between high or low air assist output"));
    }

    f->cbAutoAirAssist->setVisible(d && d->SupportsAutoAirAssist());

    if (d && d->SupportsAirAssistPower() && !simple)
    {
        f->cbAirAssistPowerOverride->setEnabled(sub.runBlower);
        SetEnabled({f->lblAirAssistPower, f->sbAirAssistPower}, sub.runBlower && sub.blowerSpeedOverride);
    }
    else
    {
        SetVisible({f->cbAirAssistPowerOverride, f->lblAirAssistPower, f->sbAirAssistPower}, false);
    }

    f->rbLaser1->setChecked(true);
    // A laser mask of 1 has only the lowest bit set, so a device with two lasers but that mask is
    // treated like one with a single laser.
    if (d && d->GetLaserCount() >= 2 && d->GetLaserMask() != 1)
    {
        // When the device allows one laser at a time and the setting has both on, laser 1 is kept:
        // true/true becomes true/false before the boxes are ticked.
        if (sub.enableLaser1 && sub.enableLaser2 && DeviceFlag("Laser2_OnlyOneAtOnce"))
            sub.enableLaser2 = false;
        f->rbLaser1->setChecked(sub.enableLaser1);
        f->rbLaser2->setChecked(sub.enableLaser2);
    }
    else
    {
        // Hidden boxes still count, because StoreControls reads their ticks. A setting stored in
        // this case ends up with laser 1 on and laser 2 off, whatever was loaded.
        f->rbLaser1->setChecked(true);
        f->rbLaser2->setChecked(false);
        SetVisible({f->rbLaser1, f->rbLaser2, f->sbMaxPower_L2, f->sbMinPower_L2, f->cbDefaultPower_L2}, false);
    }

    if (!d || !d->SupportsCutThrough())
        SetVisible({f->label_throughPower, f->cbCutThroughStart, f->cbCutThroughEnd, f->sbThroughPower}, false);
    // The pause boxes serve two features, so they disappear only if the driver has neither start
    // and end pauses nor cut-through.
    if (!d || (!d->SupportsStartEndPause() && !d->SupportsCutThrough()))
        SetVisible({f->label_startPause, f->sbStartPause, f->label_endPause, f->sbEndPause}, false);
    if (d && !d->SupportsFloodFill())
        f->cbFloodFill->hide();
    if (d && !d->SupportsOverscan())
        SetVisible({f->cbOverscan, f->sbOverscan, f->lblOverscanSuffix, f->cbOverscan_Image, f->sbOverscan_Image,
                    f->lblOverscanSuffix_Image},
                   false);
    if (sub.type == CutType_OffsetFill)
        f->sbAngle->setEnabled(false);
    // These are the starting states only. on_sbRampLength_valueChanged keeps the first one current
    // while the user edits the length.
    f->cbRampOuter->setEnabled(sub.rampLength != 0.0f);
    f->sbRampLength_Image->setEnabled(m_editing.ditherMode == DitherMode_Threshold);
}

// --- storing -------------------------------------------------------------------

void CutSettingEdit::StoreControls()
{
    // Sub-layer fields are collected in the local sub and handed over by CommitSub, while fields
    // of the whole layer, such as doOutput and dpi, go straight into m_editing. Several blocks run
    // only if the driver supports the feature, so that a setting edited with a simpler device
    // keeps the values its controls could not show.
    Ui::CutSettingEdit* f = ui.get();
    const auto [L, V, intervalFactor] = CurrentDisplayFactors();
    Protocol* d = m_driver;
    CutSetting& c = m_editing;

    CutSubLayer sub = BeginStoring();
    // Taken before the mode box is read, because sub.type may change a few lines down. If the user
    // has just switched from Line to Fill, the values were still loaded for Line, and pane keeps
    // the code below reading the line boxes.
    const qint32 pane = sub.type;
    const bool image = pane == CutType_Image;
    const bool fill = pane == CutType_Fill || pane == CutType_OffsetFill;
    // Covers everything that is neither image nor fill, so a tool layer is read from the line page
    // as well.
    const bool line = !image && !fill;
    const bool highPower = d && d->HasHighPowerMode();
    // Remembered now because the override boxes may change sub.frequency before the pulse
    // frequency is handled at the end.
    const qint32 loadedFrequency = sub.frequency;

    c.doOutput = f->cbOutput->isChecked();
    sub.suboutput = f->cbSubOutput->isChecked();
    StoreScaled(sub.speed, f->sbSpeed, V);
    sub.defaultSpeed = f->cbDefaultSpeed->isChecked();
    StoreScaled(sub.minPower, f->sbMinPower);
    StoreScaled(sub.maxPower, f->sbMaxPower);
    sub.defaultPower1 = f->cbDefaultPower->isChecked();
    StoreScaled(sub.minPower2, f->sbMinPower_L2);
    StoreScaled(sub.maxPower2, f->sbMaxPower_L2);
    sub.defaultPower2 = f->cbDefaultPower_L2->isChecked();
    StoreScaled(sub.kerf, f->sbKerf, L);
    sub.enableLaser1 = f->rbLaser1->isChecked();
    sub.enableLaser2 = f->rbLaser2->isChecked();
    // Types the box does not hold keep theirs.
    if (pane >= CutType_Line && pane <= CutType_OffsetFill && f->cbCutMode->currentIndex() >= 0)
        sub.type = CutType(f->cbCutMode->currentIndex());
    sub.numPasses = (image ? f->sbNumPasses_Image : fill ? f->sbNumPasses_Scan : f->sbNumPasses)->value();
    StoreScaled(sub.zOffset, image ? f->sbZOffset_Img : fill ? f->sbZOffset_Scan : f->sbZOffset, L);
    // Only the line and fill pages have a box for the Z step, so an image layer is stored with a
    // step of zero, even if it was loaded with another value.
    if (image)
        sub.zPerPass = 0.0f;
    else
        StoreScaled(sub.zPerPass, fill ? f->sbZPassStep_Scan : f->sbZPassStep, L);
    if (line)
        StoreScaled(sub.overcut, f->sbOvercut, L);
    StoreScaled(sub.uOffset, image ? f->sbUOffset_Img : fill ? f->sbUOffset_Scan : f->sbUOffset, L);
    sub.forceConstantPower = (highPower ? f->cbHighPower : f->cbConstantPower)->isChecked();
    if (highPower)
        StoreScaled(sub.dccValue, f->sbDCCValue);
    sub.runBlower = f->cbAirAssist->isChecked();
    sub.autoBlower = f->cbAutoAirAssist->isChecked();
    if (d && d->SupportsAirAssistPower())
    {
        sub.blowerSpeedOverride = f->cbAirAssistPowerOverride->isChecked();
        StoreScaled(sub.blowerSpeedPercent, f->sbAirAssistPower);
    }
    sub.enableCutThroughStart = f->cbCutThroughStart->isChecked();
    sub.enableCutThroughEnd = f->cbCutThroughEnd->isChecked();
    StoreScaled(sub.startDelay, f->sbStartPause);
    StoreScaled(sub.endDelay, f->sbEndPause);
    StoreScaled(sub.throughPower, f->sbThroughPower);
    if (d && d->SupportsFrequencyOverride())
    {
        sub.overrideFrequency =
            (image ? f->cbOverrideFrequency_Img : fill ? f->cbOverrideFrequency_Scan : f->cbOverrideFrequency)
                ->isChecked();
        const QDoubleSpinBox* box = image ? f->sbFrequency_Img : fill ? f->sbFrequency_Scan : f->sbFrequency;
        // The box shows a rounded value, so writing back one that nobody edited could alter the
        // setting: with two decimals, 20001 would show as 20.00 and return as 20000. The bounds
        // keep the rounded product within what an int can hold.
        if (!Untouched(box))
            sub.frequency = RoundIntoRange(box->value() * 1000.0, INT_MIN, INT_MAX);
    }
    if (d && d->SupportsPPI())
    {
        if (line)
        {
            sub.enablePPI = f->cbEnablePPI->isChecked();
            sub.PPI = f->sbPPI->value();
        }
        else if (fill)
        {
            sub.enablePPI = f->cbEnablePPI_Scan->isChecked();
            sub.PPI = f->sbPPI_Scan->value();
        }
        else
        {
            // Only the switch is cleared for images; the PPI number itself stays as loaded.
            sub.enablePPI = false;
        }
    }
    StoreScanAndTabs(sub, image);
    sub.leadIn = f->cbLeadIn->isChecked();
    sub.leadOut = f->cbLeadOut->isChecked();
    StoreScaled(sub.leadAngle, f->sbLeadAngle);
    StoreScaled(sub.leadLength, f->sbLeadLength, L);
    // If neither button is ticked, which a stored style outside 0 and 1 could cause, the loaded
    // style is kept.
    if (f->rbLeadArc->isChecked())
        sub.leadStyle = 1;
    else if (f->rbLeadLine->isChecked())
        sub.leadStyle = 0;
    if (d && d->SupportsDotMode())
    {
        sub.dotMode = f->cbDotMode->isChecked();
        StoreScaled(sub.dotTime, f->sbDotTime);
        StoreScaled(sub.dotSpacing, f->sbDotSpacing, L);
    }
    StoreImageCommon(sub, image, intervalFactor);
    // Overscan and the two-way scan switch have a box on both sides, and only the one for this
    // type is read. Flood fill and dot correction exist on one side only, so the other side leaves
    // those fields alone.
    if (image)
    {
        sub.overscan = f->cbOverscan_Image->isChecked();
        StoreScaled(sub.overscanPercent, f->sbOverscan_Image);
        sub.bidir = f->cbImgBiDir->isChecked();
        sub.useDotCorrection = f->cbDotSizeCorrection_Img->isChecked();
        StoreScaled(sub.dotWidth, f->sbDotSize_Img);
    }
    else
    {
        sub.overscan = f->cbOverscan->isChecked();
        StoreScaled(sub.overscanPercent, f->sbOverscan);
        sub.floodFill = f->cbFloodFill->isChecked();
        sub.bidir = f->cbBiDirectional->isChecked();
    }
    StoreWhole(c.dpi, f->sbImgDPI);

    if (DeviceFlag("EnableQPulse"))
    {
        // The pulse frequency wins over the override boxes.
        StoreScaled(sub.QPulseWidth, f->sbQPulseWidth);
        // Skipping the assignment would not be enough for an untouched box, as the override block
        // may already have written its own number. With 20000 loaded, 30 typed into an override
        // box and this box untouched, the result goes back to 20000.
        sub.frequency = Untouched(f->sbPulseFrequency)
                            ? loadedFrequency
                            : RoundIntoRange(f->sbPulseFrequency->value() * 1000.0, INT_MIN, INT_MAX);
    }

    // Has to stay last: a change made to the local sub after this call would be lost.
    CommitSub(sub);
}

// --- the type pane and its labels ------------------------------------------------

void CutSettingEdit::MeasurePaneHeights()
{
    // The pages have their real sizes only once the layouts ran; a page
    // never shown counts with the height it asks for.
    ensurePolished();
    if (layout())
        layout()->activate();
    const double ratio = devicePixelRatioF();
    const float fontHeight = Core_Theme::GetFontHeight();
    // The extra height grows with the font and the pixel ratio, and the sum is cut to a whole
    // number. If the font part is 20 and the ratio 1.5, the result is int(20 + 52.5) = 72.
    const int buffer = int(double(fontHeight * m_fontHeightFactor) + ratio * 35.0);
    const int lineHeight = std::max(ui->twLine->height(), ui->twLine->sizeHint().height());
    // The indexes are the page numbers of swTypePane: 0 line, 1 fill, 2 image. Fill takes the
    // height of the line tabs too, so both pages get the same limit. The image page uses the
    // height of the stack itself, with no buffer added.
    m_paneHeights[0] = lineHeight + buffer;
    m_paneHeights[1] = lineHeight + buffer;
    m_paneHeights[2] = std::max(ui->swTypePane->height(), ui->swTypePane->sizeHint().height());
    qDebug() << "Pixel Ratio:\t\t" << ratio;
    qDebug() << "Font Height:\t\t" << fontHeight;
    qDebug() << "Buffer Height:\t\t" << buffer;
    // ShowTypePane sets a maximum height on the same stack that is measured here. Measuring again
    // after that would read a height already capped by an earlier result, so the first figures are
    // kept.
    m_paneHeightsMeasured = true;
}

// Chooses the page, the tab group and the height limit from the type of the current sub-layer,
// which it fetches itself. A type other than line, image or the two fills matches no branch and
// leaves the page that was showing.
void CutSettingEdit::ShowTypePane()
{
    if (!m_paneHeightsMeasured)
        MeasurePaneHeights();
    Ui::CutSettingEdit* f = ui.get();
    const qint32 type = CurrentSub().type;
    if (type == CutType_Image)
    {
        f->swTypePane->setCurrentIndex(2);
        UpdateDitherPreview();
        f->grp_Tabs->hide();
        f->swTypePane->setMaximumHeight(m_paneHeights[2]);
    }
    else if (type == CutType_Line)
    {
        f->swTypePane->setCurrentIndex(0);
        f->grp_Tabs->setVisible(!BeginnerMode());
        f->swTypePane->setMaximumHeight(m_paneHeights[0]);
    }
    else if (type == CutType_Fill || type == CutType_OffsetFill)
    {
        f->swTypePane->setCurrentIndex(1);
        f->grp_Tabs->hide();
        f->swTypePane->setMaximumHeight(m_paneHeights[1]);
        // Offset fill shares the page with normal fill, but these scan controls apply to normal
        // fill only and are greyed out for it.
        SetEnabled({f->rbMergeAll, f->rbMergeGroups, f->rbIndependent, f->cbBiDirectional, f->cbCrossHatch,
                    f->lblScanAngle, f->sbAngle, f->cbOverscan, f->sbOverscan, f->lblOverscanSuffix, f->lblRampLength,
                    f->sbRampLength, f->cbFloodFill},
                   type == CutType_Fill);
    }
    FitStackToPage(f->swTypePane);
    // adjustSize works from the size hints of the contents, so it follows the change of page and
    // height limit; called earlier, it would fit the dialog to the previous page.
    adjustSize();
}

// Shows the overscan as a distance, which is the given percentage of the speed. The speed box
// holds display units, so it is first divided by speedFactor: at 200 mm per second and 2.5 percent
// the distance is 200 * 2.5 / 100 = 5.00 mm, then converted to the display length. Without an
// active overscan box for the current type, both labels are emptied.
void CutSettingEdit::UpdateOverscanLabels()
{
    if (m_driver && !m_driver->SupportsOverscan())
        return;
    Ui::CutSettingEdit* f = ui.get();
    const Units& units = GetAppGlobals().units;
    const double speed = f->sbSpeed->value() / double(units.speedFactor);
    const qint32 type = CurrentSub().type;
    auto distance = [&](const QDoubleSpinBox* percent)
    {
        const double millimetres = percent->value() * speed / 100.0;
        return QString::asprintf("%2.2f", millimetres * double(units.lengthFactor)) + units.lengthAbbrev;
    };
    if (f->cbOverscan->isChecked() && type == CutType_Fill)
    {
        f->lblOverscanSuffix->setText(distance(f->sbOverscan));
    }
    else if (f->cbOverscan_Image->isChecked() && type == CutType_Image)
    {
        f->lblOverscanSuffix_Image->setText(distance(f->sbOverscan_Image));
    }
    else
    {
        f->lblOverscanSuffix->clear();
        f->lblOverscanSuffix_Image->clear();
    }
}

// Only the sign matters, so the value can be passed in any length unit. Negative means out of the
// material, positive into it.
void CutSettingEdit::UpdateZDirLabel(double value, QLabel* label)
{
    if (value < 0.0)
        label->setText(Text("Out", "Z axis (vertical) offset is out of material"));
    else if (value > 0.0)
        label->setText(Text("In", "Z axis (vertical) offset is into material"));
    else
        label->setText(Text("(none)", "no Z offset"));
}

void CutSettingEdit::EnableLeadControls(bool enabled)
{
    SetEnabled({ui->sbLeadAngle, ui->sbLeadLength, ui->rbLeadArc, ui->rbLeadLine}, enabled);
}

// --- controls that follow others ---------------------------------------------------

void CutSettingEdit::on_cbOverscan_clicked(bool checked)
{
    ui->sbOverscan->setEnabled(checked);
    UpdateOverscanLabels();
}

void CutSettingEdit::on_cbOverscan_Image_clicked(bool checked)
{
    ui->sbOverscan_Image->setEnabled(checked);
    UpdateOverscanLabels();
}

// Unticking the other box calls its handler in turn, but with an unchecked state, which fails the
// first test there. The two handlers therefore can't keep calling each other. If the device allows
// both lasers at once, both may stay ticked.
void CutSettingEdit::on_rbLaser1_stateChanged(int state)
{
    if (state != Qt::Unchecked && ui->rbLaser2->isChecked() && GetCurrentDevice() && DeviceFlag("Laser2_OnlyOneAtOnce"))
        ui->rbLaser2->setChecked(false);
}

void CutSettingEdit::on_rbLaser2_stateChanged(int state)
{
    if (state != Qt::Unchecked && ui->rbLaser1->isChecked() && GetCurrentDevice() && DeviceFlag("Laser2_OnlyOneAtOnce"))
        ui->rbLaser1->setChecked(false);
}

void CutSettingEdit::on_cbOverrideFrequency_stateChanged(int state)
{
    ui->sbFrequency->setEnabled(state != Qt::Unchecked);
}

void CutSettingEdit::on_cbOverrideFrequency_Scan_stateChanged(int state)
{
    ui->sbFrequency_Scan->setEnabled(state != Qt::Unchecked);
}

void CutSettingEdit::on_cbOverrideFrequency_Img_stateChanged(int state)
{
    ui->sbFrequency_Img->setEnabled(state != Qt::Unchecked);
}

void CutSettingEdit::on_cbDotSizeCorrection_Img_stateChanged(int state)
{
    ui->sbDotSize_Img->setEnabled(state != Qt::Unchecked);
}

void CutSettingEdit::on_cbAirAssist_stateChanged(int state)
{
    const bool on = state != Qt::Unchecked;
    SetEnabled({ui->cbAutoAirAssist, ui->cbAirAssistPowerOverride}, on);
    // The power row needs both air assist and its override. Reading the override box here keeps
    // the row grey when air assist is switched back on without it.
    SetEnabled({ui->lblAirAssistPower, ui->sbAirAssistPower}, on && ui->cbAirAssistPowerOverride->isChecked());
}

void CutSettingEdit::on_cbAirAssistPowerOverride_stateChanged(int state)
{
    SetEnabled({ui->lblAirAssistPower, ui->sbAirAssistPower}, state != Qt::Unchecked);
}

// The tick only locks the speed box if the driver knows a default speed. For other drivers, or
// none, the tick has no effect here.
void CutSettingEdit::on_cbDefaultSpeed_stateChanged(int state)
{
    if (m_driver && m_driver->SupportsDefaultSpeed())
        ui->sbSpeed->setEnabled(state == Qt::Unchecked);
}

void CutSettingEdit::on_cbDefaultPower_stateChanged(int state)
{
    if (m_driver && m_driver->SupportsDefaultPower())
        SetEnabled({ui->sbMinPower, ui->sbMaxPower}, state == Qt::Unchecked);
}

void CutSettingEdit::on_cbDefaultPower_L2_stateChanged(int state)
{
    if (m_driver && m_driver->SupportsDefaultPower())
        SetEnabled({ui->sbMinPower_L2, ui->sbMaxPower_L2}, state == Qt::Unchecked);
}

// Where the driver has no pauses of its own, the start pause belongs to cut-through and follows
// this box. Where it has them, the pause stays usable whatever is ticked.
void CutSettingEdit::on_cbCutThroughStart_clicked(bool checked)
{
    if (m_driver && m_driver->SupportsCutThrough() && !m_driver->SupportsStartEndPause())
        SetEnabled({ui->label_startPause, ui->sbStartPause}, checked);
    // One through power serves both ends, so the argument alone can't decide. Unticking the start
    // while the end is still ticked must leave the power box enabled.
    const bool either = ui->cbCutThroughStart->isChecked() || ui->cbCutThroughEnd->isChecked();
    SetEnabled({ui->label_throughPower, ui->sbThroughPower}, either);
}

void CutSettingEdit::on_cbCutThroughEnd_clicked(bool checked)
{
    if (m_driver && m_driver->SupportsCutThrough() && !m_driver->SupportsStartEndPause())
        SetEnabled({ui->label_endPause, ui->sbEndPause}, checked);
    const bool either = ui->cbCutThroughStart->isChecked() || ui->cbCutThroughEnd->isChecked();
    SetEnabled({ui->label_throughPower, ui->sbThroughPower}, either);
}

// Dot mode and perforation exclude each other, and the perforation handler does the same in
// reverse. setChecked does not send clicked, so unticking the other box here does not run its
// handler.
void CutSettingEdit::on_cbDotMode_clicked(bool checked)
{
    SetEnabled({ui->sbDotTime, ui->sbDotSpacing}, checked);
    if (checked)
        ui->cbPerforationMode->setChecked(false);
}

void CutSettingEdit::on_cbPerforationMode_clicked(bool checked)
{
    SetEnabled({ui->sbPerfCut, ui->sbPerfSkip}, checked);
    if (checked)
        ui->cbDotMode->setChecked(false);
}

// Flood fill does its own grouping, so the three grouping buttons are locked while it is on. Their
// tool tips then say where to turn it off, and the texts saved by the constructor come back
// afterwards.
void CutSettingEdit::on_cbFloodFill_stateChanged(int state)
{
    const bool on = state != Qt::Unchecked;
    SetEnabled({ui->rbIndependent, ui->rbMergeGroups, ui->rbMergeAll}, !on);
    if (on)
    {
        const QString tip = Text("To change fill grouping, disable Flood Fill in the Advanced tab");
        for (QWidget* w : {static_cast<QWidget*>(ui->rbIndependent), static_cast<QWidget*>(ui->rbMergeGroups),
                           static_cast<QWidget*>(ui->rbMergeAll)})
            w->setToolTip(tip);
    }
    else
    {
        ui->rbIndependent->setToolTip(m_formTipIndependent);
        ui->rbMergeGroups->setToolTip(m_formTipMergeGroups);
        ui->rbMergeAll->setToolTip(m_formTipMergeAll);
    }
}

// The ramp length box starts at 0, which means no ramp, so comparing with exactly 0.0 is enough to
// tell whether the outer ramp option has any use.
void CutSettingEdit::on_sbRampLength_valueChanged(double length)
{
    ui->cbRampOuter->setEnabled(length != 0.0);
}
