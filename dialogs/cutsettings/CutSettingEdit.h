/*
 * Turns signals of the gantry form into calls on the shared dialog base, mostly through one-line
 * slots that add just the flag, box or label that tells one pane from another. Qt connects these
 * slots by their on_object_signal names, so renaming a form object or a slot still compiles but
 * loses the connection. RefreshControls carries values from the edited copy to the controls, and
 * StoreControls carries them back, also when the button box is accepted.
 */
#pragma once

#include "dialogs/cutsettings/CutSettingEditShared.h"

#include <QString>

class QLabel;

// The layer settings dialog of gantry devices (lasers with a moving head):
// one layer setting or all layers of the document, edited on copies, with
// the live tab preview on the canvas. Modal; made for one run.
class CutSettingEdit : public CutSettingEditDialog<Ui::CutSettingEdit>
{
    Q_OBJECT

public:
    explicit CutSettingEdit(QWidget* parent = nullptr);
    ~CutSettingEdit() override;

    // QDialog sends accept(), reject() and a closed window through done(), so work placed in this
    // override runs whichever way the user ends the dialog.
    void done(int result) override;

private slots:
    // mode, scan and image controls
    void on_cbCutMode_currentIndexChanged(int index) { CutModeChanged(index); }
    // currentIndexChanged fires for setCurrentIndex too, so loading a layer can reach this handler
    // just as a user's choice does.
    void on_cbImgMode_currentIndexChanged(int index) { ImageModeChanged(index); }
    void on_sbAngle_valueChanged(int) { UpdateScanPattern(false, false); }
    void on_cbBiDirectional_clicked() { UpdateScanPattern(false, false); }
    void on_cbCrossHatch_clicked() { UpdateScanPattern(false, false); }
    // The first argument is true for controls of the image pane and false for those of the fill
    // pane.
    void on_sbImgAngle_valueChanged(int) { UpdateScanPattern(true, false); }
    void on_cbImgBiDir_clicked() { UpdateScanPattern(true, false); }
    void on_sbHalftoneCells_valueChanged(double) { HalftoneChanged(); }
    void on_sbHalftoneAngle_valueChanged(double) { HalftoneChanged(); }
    void on_sbImgDPI_valueChanged(int dpi) { ImageDpiChanged(dpi); }
    // DPI and image interval are two views of one value, interval in mm = 25.4 / dpi, so 254 dpi
    // belongs with 0.1 mm and a change in one box concerns the other.
    void on_sbImgInterval_valueChanged(double interval) { ImageIntervalChanged(interval); }
    void on_sbLinesPerInch_valueChanged(double linesPerInch) { LinesPerInchChanged(linesPerInch); }
    void on_sbInterval_valueChanged(double interval) { IntervalChanged(interval); }
    void on_cbOverscan_clicked(bool checked);
    void on_cbOverscan_Image_clicked(bool checked);
    void on_sbOverscan_valueChanged(double) { UpdateOverscanLabels(); }
    void on_sbOverscan_Image_valueChanged(double) { UpdateOverscanLabels(); }
    // The overscan labels are refreshed on a new speed as well, although the overscan value itself
    // has not changed.
    void on_sbSpeed_valueChanged(double) { UpdateOverscanLabels(); }
    // editingFinished waits for Enter or loss of focus, so the pair is handled with a finished
    // number and not with the 8 of a half-typed 80. The last argument is true for the _L2 pair.
    void on_sbMaxPower_editingFinished() { MaxPowerFinished(ui->sbMaxPower, ui->sbMinPower, false); }
    void on_sbMinPower_editingFinished() { MinPowerFinished(ui->sbMaxPower, ui->sbMinPower, false); }
    void on_sbMaxPower_L2_editingFinished() { MaxPowerFinished(ui->sbMaxPower_L2, ui->sbMinPower_L2, true); }
    void on_sbMinPower_L2_editingFinished() { MinPowerFinished(ui->sbMaxPower_L2, ui->sbMinPower_L2, true); }
    void on_cbPassThrough_clicked(bool checked) { PassThroughClicked(checked); }
    void on_sbKerf_valueChanged(double kerf) { UpdateKerfLabel(kerf); }
    void on_sbZOffset_valueChanged(double value) { UpdateZDirLabel(value, ui->lblZOffsetDir); }
    void on_sbZOffset_Scan_valueChanged(double value) { UpdateZDirLabel(value, ui->lblScanZOffsetDir); }
    void on_sbZOffset_Img_valueChanged(double value) { UpdateZDirLabel(value, ui->lblImgZOffsetDir); }
    void on_sbZPassStep_valueChanged(double value) { UpdateZDirLabel(value, ui->lblZStepDir); }
    void on_sbZPassStep_Scan_valueChanged(double value) { UpdateZDirLabel(value, ui->lblScanZStepDir); }
    // Qt passes row -1 when the list has no current item.
    void on_lwPalette_currentRowChanged(int row) { PaletteRowChanged(row); }
    void on_rbLaser1_stateChanged(int state);
    void on_rbLaser2_stateChanged(int state);
    void on_pbUnlink_clicked() { Unlink(); }
    void on_cbOverrideFrequency_stateChanged(int state);
    void on_cbOverrideFrequency_Scan_stateChanged(int state);
    void on_cbOverrideFrequency_Img_stateChanged(int state);
    void on_cbDotSizeCorrection_Img_stateChanged(int state);
    void on_cbAirAssist_stateChanged(int state);
    void on_cbAirAssistPowerOverride_stateChanged(int state);
    void on_cbDefaultSpeed_stateChanged(int state);
    void on_cbDefaultPower_stateChanged(int state);
    void on_cbDefaultPower_L2_stateChanged(int state);
    // Either box alone keeps the lead controls enabled, so both slots pass the OR of the two: with
    // lead-in off and lead-out on the argument is still true.
    void on_cbLeadIn_clicked() { EnableLeadControls(ui->cbLeadIn->isChecked() || ui->cbLeadOut->isChecked()); }
    void on_cbLeadOut_clicked() { EnableLeadControls(ui->cbLeadIn->isChecked() || ui->cbLeadOut->isChecked()); }
    void on_cbCutThroughStart_clicked(bool checked);
    void on_cbCutThroughEnd_clicked(bool checked);
    void on_cbDotMode_clicked(bool checked);
    void on_cbPerforationMode_clicked(bool checked);
    void on_cbFloodFill_stateChanged(int state);
    void on_sbRampLength_valueChanged(double length);

    // tab controls
    void on_grp_Tabs_clicked(bool) { TabsClicked(); }
    // The second argument means manual placement, so Auto passes the inverse: checking Auto gives
    // false, checking Manual gives true.
    void on_rbTabsAuto_clicked(bool checked) { TabGenChanged(true, !checked); }
    void on_rbTabsManual_clicked(bool checked) { TabGenChanged(true, checked); }
    void on_rbTabUseSpacing_clicked() { TabsTypeChanged(); }
    void on_rbTabUseCount_clicked() { TabsTypeChanged(); }
    void on_cbSkipInner_clicked(bool) { TabsTypeChanged(); }
    void on_sbTabSize_valueChanged(double size) { TabSizeChanged(size); }
    void on_sbTabSpacing_valueChanged(double spacing) { TabSpacingChanged(spacing); }
    void on_sbTabCount_valueChanged(int count) { TabCountChanged(count); }
    void on_sbTabCountMax_valueChanged(int count) { TabCountMaxChanged(count); }
    void on_cbTabsLimitMax_clicked(bool checked) { TabsLimitMaxClicked(checked); }
    void on_pbClearAllTabs_clicked() { ClearTabs(); }

    // defaults and sub-layers
    void on_pbResetToDefault_clicked() { ResetToDefault(); }
    void on_pbMakeDefault_clicked() { MakeDefault(); }
    void on_pbMakeDefaultForAll_clicked() { MakeDefaultForAll(); }
    void on_btnAddSubLayer_clicked() { AddSubLayer(); }
    void on_btnRemoveSubLayer_clicked() { RemoveSubLayer(); }
    void on_btnCloneSubLayer_clicked() { CloneSubLayer(); }
    // textChanged, unlike textEdited, also fires when code sets the text, for example while
    // another sub-layer is being shown.
    void on_txtSubLayerName_textChanged(const QString& text) { SubLayerNameChanged(text); }
    void on_tabCuts_currentChanged(int index) { CurrentTabChanged(index); }
    void on_cbSubOutput_toggled(bool checked) { SubOutputToggled(checked); }

    void on_buttonBox_accepted() { StoreControls(); }

private:
    void RefreshControls() override;
    void StoreControls() override;
    void ShowTypePane() override;
    void UpdateOverscanLabels() override;
    void UpdateZDirLabel(double value, QLabel* label);
    void EnableLeadControls(bool enabled);
    void MeasurePaneHeights();
    // The sub-layer comes in by non-const reference, so a change made to it inside reaches the
    // caller's object.
    void LoadValues(CutSubLayer& sub);
    void ApplyVisibility(CutSubLayer& sub);

    QString m_formTipIndependent;
    QString m_formTipMergeGroups;
    QString m_formTipMergeAll;
    bool m_paneHeightsMeasured = false;
    int m_paneHeights[3] = {0, 0, 0};
    float m_fontHeightFactor = 6.0f;
};
