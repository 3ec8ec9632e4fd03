#pragma once

// The cut-layer list's double click: every listed layer opens in the layer
// settings dialog (the galvo one on galvo drivers) with the clicked one
// shown, the layers' shapes preview their tabs while it runs, and an
// accepted dialog becomes undo steps in one group "Change cut settings".
// LayerList::on_tvCutSettings_doubleClicked hands over the list's rows.
// GUI thread.

#include <QList>

#include <functional>

class CutSetting;
class CutSettingEditApi;
class QWidget;

// Runs the set-up dialog and returns its result. The program runs it
// modally (exec); tests script the working copies and the result.
using CutSettingDialogRunner = std::function<int(CutSettingEditApi& dialog)>;
// An empty runner restores exec.
void SetCutSettingDialogRunner(CutSettingDialogRunner runner);

// `rowLayers` holds the layer of each row of the list in row order (null for
// a row without one); `row` is the clicked row. Without a current driver a
// warning says so; a tool layer or a row without a layer does nothing.
void EditCutSettingsFromList(const QList<CutSetting*>& rowLayers, int row, QWidget* parent);

// Turns the accepted copies into undo steps: per layer one step per changed
// parameter when those steps give exactly the edited copy, else one whole
// replacement, with the tab steps the change needs. `edited[i]` belongs to
// `layers[i]`; a clear-all-tabs request travels on the edited copy.
void ApplyCutSettingEdits(const QList<CutSetting*>& layers, const QList<CutSetting>& edited);
