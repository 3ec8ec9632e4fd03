#pragma once

#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesettings/DeviceSettingsDialogBase.h"
#include "widgets/KWLineEdit.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>

class Protocol;
class QDoubleSpinBox;
class QTreeWidgetItem;

namespace Ui
{
class DeviceSettingsDialog;
}

// Dialogs of other topics that the device settings reach through a runner,
// so that each can be filled in by its own class and scripted by tests.
namespace DeviceSettingsRunners
{
// The portrait / landscape chooser: true when accepted, with the turn 0
// ("Original"), +1 ("Clockwise 90") or -1 ("Counter-Clockwise 90").
using OrientationChooser = std::function<bool(QWidget* parent, int& turn)>;
// The bridge discovery wizard in its address-picking mode, from its second
// page: true when accepted, with the address found.
using AddressPicker = std::function<bool(QWidget* parent, QString& address)>;
// The embedded custom G-code page: creates the page's widget inside
// `parent`, loaded from the record and the driver (null: the page stays
// empty); and writes the page's values back on accept.
using CustomGCodeLoader = std::function<QWidget*(QWidget* parent, DeviceRecord* device, Protocol* driver)>;
using CustomGCodeSaver = std::function<void(QWidget* page, DeviceRecord* device, Protocol* driver)>;

// Empty runners: the chooser and the picker count as cancelled, the page
// stays empty.
void SetOrientationChooser(OrientationChooser runner);
void SetAddressPicker(AddressPicker runner);
void SetCustomGCodePage(CustomGCodeLoader loader, CustomGCodeSaver saver);
} // namespace DeviceSettingsRunners

// Every setting of one gantry device. The record is edited in place only
// when the dialog is accepted; what the driver cannot do is neither shown
// nor written.
class DeviceSettingsDialog : public DeviceSettingsDialogBase
{
    Q_OBJECT

public:
    explicit DeviceSettingsDialog(DeviceRecord* device, Protocol* driver, QWidget* parent = nullptr);
    ~DeviceSettingsDialog() override;

    Ui::DeviceSettingsDialog* Form() const { return ui.get(); }
    const QList<ScanOffset>& OffsetList(int laser) const { return m_offsets[laser ? 1 : 0]; }

    void UpdateUnits(int newUnit) override;
    void RefreshOffsetTable();
    void InsertOffset(const ScanOffset& entry);
    bool ConfirmLargeOffset(const ScanOffset& entry);

    // The large-offset warning's switch for the run.
    static bool LargeOffsetWarningEnabled();
    static void SetLargeOffsetWarningEnabled(bool enabled);

    void accept() override;

public slots:
    void on_DeviceSettingsDialog_accepted();
    void on_DeviceSettingsDialog_finished(int result);
    void on_cbEnableProcessOffset_clicked(bool checked);
    void on_cbEnableLaser2Offset_toggled(bool checked);
    void on_cbEnableLaser2_stateChanged(int state);
    void on_cbEnableLaserFire_stateChanged(int state);
    void on_cbAirAssistM7_clicked();
    void on_cbEnableGCodeClustering_clicked(bool checked);
    void on_cbSwapXYOutput_clicked(bool checked);
    void on_tbIPAddress_lineEditChanged(bool isValid, KWLineEdit::Event event);
    void on_pbBridgeScan_clicked();
    void on_pbChecklist_clicked();
    void on_pbReadSimParams_clicked();

    void on_rbLaser1Offsets_toggled(bool checked);
    void on_twScanOffset_itemSelectionChanged();
    void on_pbAddOffset_clicked();
    void on_twScanOffset_itemDoubleClicked(QTreeWidgetItem* item, int column);
    void on_pbDeleteOffset_clicked();
    void on_pbReadOffsets_clicked();
    void on_pbWriteOffsets_clicked();
    void on_pbImportOffsets_clicked();
    void on_pbExportOffsets_clicked();

private:
    void Load() override;
    void Save();
    void RemovePage(QWidget* page);
    void SwapAxisFields();
    int CurrentCorner() const;
    void SetCorner(int code);
    QList<ScanOffset>& CurrentList() { return m_offsets[m_offsetLaser]; }

    std::unique_ptr<Ui::DeviceSettingsDialog> ui;
    int m_offsetLaser = 0;
    QList<ScanOffset> m_offsets[2];
    float m_userOriginX = 0.0f;
    float m_userOriginY = 0.0f;
    QSet<QWidget*> m_removedPages;
    QWidget* m_customPage = nullptr;
    double m_skipMmPerSec = 0.0;
    double m_skipShown = -1.0;
    bool m_hasDescriptor = false;
    bool m_fixedSize = true;
    bool m_originEditable = false;
};
