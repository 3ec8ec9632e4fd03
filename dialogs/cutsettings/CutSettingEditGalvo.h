/*
 * Declares the galvo variant of the layer settings dialog, mostly as a thin table that routes
 * widget signals to handlers of the shared base. The slots pass on the new value, or pick the
 * arguments that tell a scan page from an image page, and the base reads and writes the controls
 * through ui. Control comes back through the overrides RefreshControls, StoreControls,
 * ShowTypePane and UpdateCleanupPass, which supply the galvo part of loading, storing and page
 * switching.
 */
#pragma once

#include "dialogs/cutsettings/CutSettingEditShared.h"

#include <QString>

// The layer settings dialog of galvo markers: the layer settings with the
// galvo's own pulse width, second source, wobble, timings and image modes
// (3D slices with their clean-up pass). Modal; made for one run.
class CutSettingEditGalvo : public CutSettingEditDialog<Ui::CutSettingEditGalvo>
{
    Q_OBJECT

public:
    explicit CutSettingEditGalvo(QWidget* parent = nullptr);
    ~CutSettingEditGalvo() override;

    // Names QDialog::done directly, so a done() in the class between would not run for this
    // dialog.
    void done(int result) override { QDialog::done(result); }

private slots:
    // Qt connects these slots by name, as on_<object>_<signal>. Renaming a widget in the form, or
    // a slot here, drops the connection without a compile error.
    void on_lwPalette_currentRowChanged(int row) { PaletteRowChanged(row); }
    void on_tabCuts_currentChanged(int index) { CurrentTabChanged(index); }
    void on_txtSubLayerName_textChanged(const QString& text) { SubLayerNameChanged(text); }
    void on_cbSubOutput_toggled(bool checked) { SubOutputToggled(checked); }
    void on_cbCutMode_currentIndexChanged(int index) { CutModeChanged(index); }
    void on_cbOverrideTiming_stateChanged(int state);
    // Bound to editingFinished, not valueChanged: on the way to 80 the box holds 8 for a moment,
    // which would pull a minimum of 20 down to 8.
    void on_sbMaxPower_editingFinished() { MaxPowerFinished(ui->sbMaxPower, ui->sbMinPower, false); }
    void on_sbMinPower_editingFinished() { MinPowerFinished(ui->sbMaxPower, ui->sbMinPower, false); }
    void on_buttonBox_accepted() { StoreControls(); }
    void on_pbUnlink_clicked() { Unlink(); }
    void on_btnAddSubLayer_clicked() { AddSubLayer(); }
    void on_btnCloneSubLayer_clicked() { CloneSubLayer(); }
    void on_btnRemoveSubLayer_clicked() { RemoveSubLayer(); }
    void on_pbEditTiming_clicked();
    void on_pbResetToDefault_clicked() { ResetToDefault(); }
    void on_pbMakeDefault_clicked() { MakeDefault(); }
    void on_pbMakeDefaultForAll_clicked() { MakeDefaultForAll(); }

    void on_rbTabUseSpacing_clicked() { TabsTypeChanged(); }
    void on_rbTabUseCount_clicked() { TabsTypeChanged(); }
    void on_pbClearAllTabs_clicked() { ClearTabs(); }
    void on_cbPerforationMode_clicked(bool checked);
    void on_grp_Tabs_clicked(bool) { TabsClicked(); }
    // The second argument means manual tabs, so the automatic button passes its state inverted and
    // the manual button passes it as it is.
    void on_rbTabsAuto_clicked(bool checked) { TabGenChanged(true, !checked); }
    void on_rbTabsManual_clicked(bool checked) { TabGenChanged(true, checked); }
    void on_cbTabsLimitMax_clicked(bool checked) { TabsLimitMaxClicked(checked); }
    void on_cbSkipInner_clicked(bool) { TabsTypeChanged(); }
    void on_cbWobble_stateChanged(int state) { EnableWobble(state != Qt::Unchecked); }
    void on_sbKerf_valueChanged(double kerf) { UpdateKerfLabel(float(kerf)); }
    void on_sbTabSize_valueChanged(double size) { TabSizeChanged(size); }
    void on_sbTabSpacing_valueChanged(double spacing) { TabSpacingChanged(spacing); }
    void on_sbTabCount_valueChanged(int count) { TabCountChanged(count); }
    void on_sbTabCountMax_valueChanged(int count) { TabCountMaxChanged(count); }

    // The first argument selects the image page's controls and the second the offset fill picture;
    // both false redraws the plain fill pattern.
    void on_cbBiDirectional_clicked() { UpdateScanPattern(false, false); }
    void on_cbCrossHatch_clicked() { UpdateScanPattern(false, false); }
    void on_cbImgBiDir_clicked() { UpdateScanPattern(true, false); }
    void on_cbEnableCleanUpPass_clicked() { UpdateCleanupPass(); }
    void on_cbPassThrough_clicked(bool checked) { PassThroughClicked(checked); }
    void on_cbWobble_Scan_stateChanged(int state) { EnableWobble(state != Qt::Unchecked); }
    void on_cbFloodFill_stateChanged(int state);
    void on_cbImgMode_currentIndexChanged(int index) { ImageModeChanged(index); }
    void on_sbInterval_valueChanged(double interval) { IntervalChanged(interval); }
    void on_sbLinesPerInch_valueChanged(double linesPerInch) { LinesPerInchChanged(linesPerInch); }
    void on_sbRampLength_valueChanged(double length);
    void on_sbImgInterval_valueChanged(double interval) { ImageIntervalChanged(interval); }
    void on_sbHalftoneCells_valueChanged(double) { HalftoneChanged(); }
    void on_sbHalftoneAngle_valueChanged(double) { HalftoneChanged(); }
    void on_sbAngle_valueChanged(int) { UpdateScanPattern(false, false); }
    void on_sbImgDPI_valueChanged(int dpi) { ImageDpiChanged(dpi); }
    void on_sbImgAngle_valueChanged(int) { UpdateScanPattern(true, false); }

private:
    void RefreshControls() override;
    void StoreControls() override;
    void ShowTypePane() override;
    // Also reached from the base: ImageModeChanged calls it when the driver has no minimum power.
    void UpdateCleanupPass() override;
    // Hides the base method of the same name, hence the qualified call; without it the method
    // would call itself.
    void UpdateKerfLabel(float kerf) { CutSettingEditShared::UpdateKerfLabel(double(kerf)); }
    void ApplyTimingOverride();
    void EnableWobble(bool enabled);

    // Set while the timing override is toggled: the timings are stored even
    // though the override goes off, so the sub-layer keeps its own.
    bool m_togglingTimingOverride = false;
    QString m_formFloodFillText;
    QString m_formFloodFillTip;
    QString m_formPassesScanText;
};
