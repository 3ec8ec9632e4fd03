#pragma once

#include "app/layers/LayerWidgets.h"

#include "CoreGui/foundation/LayerHooks.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class CutCheckBox;
class CutComboBox;
class CutLibraryWidget;
class CutSetting;
class LayerListWindow;
class QAction;
class QMenu;
class QModelIndex;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;
struct CutSubLayer;

// The cut-layer list, its palette and the quick settings panel under it:
// the rows and their cells, the edits made through them (each an undo
// step), putting the selection on a palette layer, and opening the layer
// settings. Owned by the window; answers the libraries' layer hooks while
// it lives. GUI thread.
class LayerList : public QObject, public LayerHooks
{
    Q_OBJECT

public:
    LayerList(const LayerWidgets& widgets, LayerListWindow& window, QObject* parent = nullptr);
    ~LayerList() override;

    // --- LayerHooks ---
    void RecountLayerUsage() override;
    QIcon LayerIcon(int index) override;
    // The layer of the first selected row of the layer list; null while no
    // row is selected.
    CutSetting* GetSelectedCutSetting() override;
    CutLibraryWidget* MaterialLibraryPanel() override;

    void InitCutSettingsList();
    // The palette actions in order, their icons and the swatch lists.
    void CreateDefaultLayers();
    QStringList CutSettingsHeaderLabels() const;
    // Rebuilds every row from the layers in use; priorities become 0 .. n-1.
    void RefreshCutSettingsList();
    // One row in place; ignored while rebuilding or during a quick-tab move.
    void RefreshCutSettingRow(CutSetting* setting);
    void SelectFirstLayerRow();
    void AdaptLayerListToDevice();
    void BuildPaletteIcons();
    void UpdatePaletteToolTips();
    void UpdatePaletteToolTip(int layerIndex);
    void ClearLayerUsage();
    void VerifyLayerUsage();
    CutComboBox* CreateModeCombo(QTreeWidgetItem* row);
    CutCheckBox* CreateCellCheckBox(QTreeWidget* list, QTreeWidgetItem* row, int column, const QString& text,
                                    const QString& toolTip, bool checked, bool hidden);
    void SetCellChecked(QTreeWidget* list, QTreeWidgetItem* row, int column, bool checked);
    void RemoveModeCombo(QTreeWidget* list, QTreeWidgetItem* row);
    void SetSpeedPowerText(QTreeWidget* list, CutSetting* setting, QTreeWidgetItem* row);
    void SetAllLayersOutput(bool output, int exceptRow);
    void SetAllLayersHidden(bool hidden, int exceptRow);
    void SortLayersByType();
    void SelectLayerOfSelection();
    void AssignSelectionToLayer(int layerIndex);
    void SetCheckedToolAction(int layerIndex);
    // The list's menus without running them (the caller deletes them); null
    // for an empty list or a row without a layer.
    QMenu* BuildCutSettingsHeaderMenu();
    QMenu* BuildCutSettingRowMenu(QTreeWidgetItem* row);
    // Runs a menu of the list at the cursor (exec); tests choose an entry.
    using MenuRunner = std::function<QAction*(QMenu* menu)>;
    void SetLayerMenuRunner(MenuRunner runner) { layerMenuRunner = std::move(runner); }
    QAction* RunLayerMenu(QMenu* menu);
    void ShowQuickLaser(bool second);
    bool QuickPanelBlocked() const;
    const CutSubLayer* QuickSubLayer(CutSetting* layer) const;
    int QuickSubLayerIndex(CutSetting* layer) const;
    void RevertPalette(int requested);
    // Set while the interval box commits its steps, whose own layer events
    // would redraw the panel mid-edit.
    bool IntervalCommitting() const { return intervalCommitting; }

    const LayerWidgets ui;
    LayerListWindow& window;
    QList<QAction*> paletteActions;
    MenuRunner layerMenuRunner;
    QIcon layerTypeIcons[3];
    bool rebuildingCutList = false;
    int quickSubLayer = 0;
    bool quickPanelUpdating = false;
    bool quickTabMoving = false;
    bool quickTabReloadBlock = false;
    bool intervalCommitting = false;
    bool paletteReverting = false;

public slots:
    void on_tvCutSettings_itemSelectionChanged();
    void on_tvCutSettings_itemClicked(QTreeWidgetItem* item, int column);
    void on_tvCutSettings_doubleClicked(const QModelIndex& index);
    void on_tvCutSettings_itemMoved(int from, int to);
    void on_tvCutSettings_customContextMenuRequested(const QPoint& pos);
    void cutSettingsHeader_customContextMenuRequested(const QPoint& pos);
    void on_pbDecPriority_clicked();
    void on_pbIncPriority_clicked();
    void on_actionMove_Selected_Layer_Up_triggered();
    void on_actionMove_Selected_Layer_Down_triggered();
    void DecLayerPriority();
    void IncLayerPriority();
    void on_actionSort_Cuts_Last_triggered();
    void on_actionEnable_all_cut_layers_triggered();
    void on_actionDisable_all_cut_layers_triggered();
    void on_actionInvert_enabled_cut_layers_triggered();
    void on_actionShow_all_cut_layers_triggered();
    void on_actionHide_all_cut_layers_triggered();
    void on_actionInvert_visible_cut_layers_triggered();
    void on_actionEnable_all_air_triggered();
    void on_actionDisable_all_air_triggered();
    void on_actionInvert_all_air_triggered();
    void on_pbDeleteLayer_clicked();
    void on_pbCopyCut_clicked();
    void on_pbPasteCut_clicked();
    void on_actionFlash_layer_shapes_triggered();
    void RedrawQuickCutSettings();
    void ReloadQuickCutTabs(CutSetting* layer);
    void on_tabCuts_currentChanged(int index);
    void on_sbSpeed_valueChanged(double value);
    void on_sbSpeed_editingFinished();
    void on_sbMinPower_valueChanged(double value);
    void on_sbMinPower_editingFinished();
    void on_sbMaxPower_valueChanged(double value);
    void on_sbMaxPower_editingFinished();
    void on_sbNumberOfPasses_valueChanged(int value);
    void on_sbNumberOfPasses_editingFinished();
    void on_sbInterval_editingFinished();
    void on_sbFrequency_valueChanged(double value);
    void on_sbFrequency_editingFinished();
    void on_sbQPulseWidth_valueChanged(double value);
    void on_sbQPulseWidth_editingFinished();
    void on_sbMaterialHeight_valueChanged(double value);
    void on_sbMaterialHeight_editingFinished();
    void on_sbSupportHeight_valueChanged(double value);
    void on_sbSupportHeight_editingFinished();
    void on_rbLaser1_clicked(bool checked);
    void on_rbLaser2_clicked(bool checked);
    void on_cbLaserEnabled_stateChanged(int state);
    void on_pbUnlinkLayer_clicked();

private slots:
    // Connected by the list itself: a name starting "on_" would be taken
    // for a slot of a form object.
    void QuickCutTabMoved(int from, int to);
};
