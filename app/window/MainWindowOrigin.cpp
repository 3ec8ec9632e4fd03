// Where a job starts (the "Start From" box and the job-origin anchor), the
// unit labels and ranges of the Laser and Cuts panels, the edit anchor of the
// position boxes, and the window values written back into the preferences.

#include "app/layers/LayerList.h"
#include "app/window/MainWindow.h"

#include "app/device/DeviceController.h"

#include "app/window/MainWindowForm.h"
#include "dialogs/cutsettings/CutLibraryWidget.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/jobrun/MoveLaserDock.h"
#include "dialogs/jobrun/MoveLaserWidget.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "dialogs/shapeops/ShapePropertiesWidget.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace
{
// Sets a display-unit box only when it differs noticeably, so re-applying
// the same units emits nothing.
void SetIfDifferent(QDoubleSpinBox* box, double value)
{
    if (std::abs(box->value() - value) > 0.0001)
        box->setValue(value);
}

// Sets `flag` for the lifetime of the guard unless it was set already.
class ScopedFlag
{
public:
    explicit ScopedFlag(bool& flag) : m_flag(flag), m_wasSet(flag) { m_flag = true; }
    ~ScopedFlag() { m_flag = m_wasSet; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;
    bool WasSet() const { return m_wasSet; }

private:
    bool& m_flag;
    bool m_wasSet;
};
} // namespace

void MainWindow::UpdateUnitLabels()
{
    if (shapePropertiesDock)
        shapePropertiesDock->Rebuild();
    const AppGlobals& globals = GetAppGlobals();
    const Units& units = globals.units;
    const Units& design = globals.designUnits;
    if (moveDock)
        moveDock->GetWidget()->ApplyUnits();
    if (cutLibrary)
        cutLibrary->UpdateUnits();
    unitsButton->setText(design.lengthAbbrev);
    {
        ScopedFlag updating(updatingControls);
        // Speed in the display speed unit: 0.02 to 15000 mm/s.
        {
            const QSignalBlocker block(ui->sbSpeed);
            const double factor = double(units.speedFactor);
            ui->sbSpeed->setDecimals(2);
            ui->sbSpeed->setRange(0.02 * factor, 15000.0 * factor);
            ui->sbSpeed->setSingleStep(5.0);
        }
        // Systems 4 and 5 keep metric intervals with inch lengths.
        const bool metricInterval = units.system == 4 || units.system == 5 || !units.IsInches();
        ui->sbInterval->setUnits(metricInterval ? QNumEntry::Millimetres : QNumEntry::Inches);
        ui->lblInterval->setText(metricInterval ? tr("Interval (mm)")
                                                : tr("Interval (%1)").arg(units.lengthAbbrev));
        // Heights: 0.1 mm steps stay visible as 0.0001 in.
        const double f = double(units.lengthFactor);
        const int heightDecimals = units.IsInches() ? 4 : 1;
        for (QDoubleSpinBox* box : {ui->sbSupportHeight, ui->sbMaterialHeight})
        {
            const QSignalBlocker block(box);
            const double maximum = box == ui->sbSupportHeight ? 50.0 : 300.0;
            box->setDecimals(heightDecimals);
            box->setRange(0.0, maximum * f);
            box->setSingleStep(0.1 * f);
        }
        const int designEntryUnits = design.IsInches() ? QNumEntry::Inches : QNumEntry::Millimetres;
        radiusEntry->setUnits(designEntryUnits);
        sizeBox->setUnits(designEntryUnits);
        positionBox->setUnits(designEntryUnits);
        ui->lblSpeed->setText(tr("Speed (%1)").arg(units.shortSpeedName));
        ui->lblSupportHeight->setText(tr("Support (%1)").arg(units.lengthAbbrev));
        ui->lblMaterialHeight->setText(tr("Material (%1)").arg(units.lengthAbbrev));

        if (AppPrefs* prefs = GetAppPrefs())
            SetIfDifferent(ui->sbSupportHeight, double(prefs->GetSupportHeight()) * f);
        const Project* project = GetCurrentProject();
        SetIfDifferent(ui->sbMaterialHeight, project ? double(project->materialHeight) * f : 0.0);
    }
    m_layerList->RefreshCutSettingsList();
    if (moveDock)
        moveDock->GetWidget()->ApplyUnits();
}

void MainWindow::EditOriginChanged(ALIGN_H horizontal, ALIGN_V vertical)
{
    if (selection.IsEmpty())
        return;
    const Rect2 bounds = GetShapeListBounds(selection);
    qint32 h = horizontal;
    qint32 v = vertical;
    if (const AppPrefs* prefs = GetAppPrefs())
        prefs->MirrorAlignment(h, v);
    const Point2 anchor = bounds.AnchorPoint(h, v);
    const float factor = GetAppGlobals().designUnits.lengthFactor;
    // Only the boxes change: the listener is not told.
    positionBox->setValue(anchor.x * factor, false);
    positionBox->setValue(anchor.y * factor, true);
}

void MainWindow::SaveWindowPrefs()
{
    m_deviceController->StoreGalvoDefaultLayers(false);
    SaveViewValues();
    positionBox->SetUnitsSuffix(GetAppGlobals().designUnits.lengthAbbrev);
    sizeBox->SetUnitsSuffix(GetAppGlobals().designUnits.lengthAbbrev);
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->SaveToFile(PrefsFilePath());
}
