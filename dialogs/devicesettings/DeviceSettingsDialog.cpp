#include "dialogs/devicesettings/DeviceSettingsDialog.h"

#include "ui_DeviceSettingsDialog.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/ReplacingFile.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/planning/MotionSimulator.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/devicesettings/MachineLimitsForm.h"
#include "dialogs/devicesettings/ReverseIntervalItemEntry.h"
#include "dialogs/devicesettings/ScanOffsetFile.h"
#include "dialogs/kit/DialogRunner.h"
#include "widgets/DeviceAddress.h"
#include "widgets/FileDialog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTreeWidgetItem>

#include <cmath>

namespace
{
DeviceSettingsRunners::OrientationChooser& Chooser()
{
    static DeviceSettingsRunners::OrientationChooser runner;
    return runner;
}
DeviceSettingsRunners::AddressPicker& Picker()
{
    static DeviceSettingsRunners::AddressPicker runner;
    return runner;
}
DeviceSettingsRunners::CustomGCodeLoader& CustomLoader()
{
    static DeviceSettingsRunners::CustomGCodeLoader runner;
    return runner;
}
DeviceSettingsRunners::CustomGCodeSaver& CustomSaver()
{
    static DeviceSettingsRunners::CustomGCodeSaver runner;
    return runner;
}

bool g_largeOffsetWarning = true;

constexpr float kSizeMin = 10.0f;
constexpr float kSizeMax = 15000.0f;

QString K(const char* key)
{
    return QString::fromLatin1(key);
}
#define KEY(k) QLatin1StringView(k)

// Rows of an offset table: speed with 1 decimal, shifts with 3 decimals in
// millimetres and 5 in inches.
QString FormatFixed(double v, int decimals)
{
    return QLocale().toString(v, 'f', decimals);
}
} // namespace

namespace DeviceSettingsRunners
{
void SetOrientationChooser(OrientationChooser runner)
{
    Chooser() = std::move(runner);
}
void SetAddressPicker(AddressPicker runner)
{
    Picker() = std::move(runner);
}
void SetCustomGCodePage(CustomGCodeLoader loader, CustomGCodeSaver saver)
{
    CustomLoader() = std::move(loader);
    CustomSaver() = std::move(saver);
}
} // namespace DeviceSettingsRunners

bool DeviceSettingsDialog::LargeOffsetWarningEnabled()
{
    return g_largeOffsetWarning;
}

void DeviceSettingsDialog::SetLargeOffsetWarningEnabled(bool enabled)
{
    g_largeOffsetWarning = enabled;
}

DeviceSettingsDialog::DeviceSettingsDialog(DeviceRecord* deviceRecord, Protocol* protocol, QWidget* parent)
    : DeviceSettingsDialogBase(deviceRecord, protocol, "DeviceSettings", parent),
      ui(std::make_unique<Ui::DeviceSettingsDialog>())
{
    ui->setupUi(this);
    ui->tbIPAddress->SetValidator([](const QString& text) { return IsValidDeviceAddress(text); });
    ui->addressStatWidget->SetStatus(tr("Invalid IP Address/Hostname"), 2);
    ui->twScanOffset->setHeaderLabels({tr("Speed", "laser movement speed"),
                                       tr("Line Shift", "amount to shift each line relative to previous"),
                                       tr("Initial Offset", "amount to offset the entire scan")});
    for (int c = 0; c < 3; ++c)
        ui->twScanOffset->setColumnWidth(c, 100);
    ui->pbDeleteOffset->setEnabled(false);

    SetUnitButtons(
        {ui->rbMmSec, ui->rbMmMin, ui->rbInSec, ui->rbInMin, ui->rbMixedUnitsSec, ui->rbMixedUnitsMin});
}

DeviceSettingsDialog::~DeviceSettingsDialog()
{
    // Removed pages go back to the tab widget so that they die with it.
    for (QWidget* page : std::as_const(m_removedPages))
        ui->twTabs->addTab(page, QString());
    m_removedPages.clear();
}

void DeviceSettingsDialog::RemovePage(QWidget* page)
{
    const int index = ui->twTabs->indexOf(page);
    if (index < 0)
        return;
    ui->twTabs->removeTab(index);
    m_removedPages.insert(page);
}

void DeviceSettingsDialog::UpdateUnits(int newUnit)
{
    const double width = m_lengths.Mm(ui->sbPageWidth);
    const double height = m_lengths.Mm(ui->sbPageHeight);
    const double focus = m_lengths.Mm(ui->sbZFocusOffset);
    const double finishX = m_lengths.Mm(ui->sbFinishPosX);
    const double finishY = m_lengths.Mm(ui->sbFinishPosY);
    if (ui->sbWhiteSkip->value() != m_skipShown)
        m_skipMmPerSec = ui->sbWhiteSkip->value() / double(DisplayUnits().speedFactor);

    DisplayUnits().SetUnits(newUnit);

    m_lengths.Set(ui->sbPageWidth, width, kSizeMin, kSizeMax, 10.0f, 1);
    m_lengths.Set(ui->sbPageHeight, height, kSizeMin, kSizeMax, 10.0f, 1);
    m_lengths.Set(ui->sbZFocusOffset, focus, -50.0f, 50.0f, 0.1f, 2);
    const float maxX = device ? device->width : 5000.0f;
    const float maxY = device ? device->height : 5000.0f;
    m_lengths.Set(ui->sbFinishPosX, finishX, 0.0f, maxX, 1.0f, 1);
    m_lengths.Set(ui->sbFinishPosY, finishY, 0.0f, maxY, 1.0f, 1);

    // The whitespace speed follows the display speed.
    const bool blocked = ui->sbWhiteSkip->blockSignals(true);
    ui->sbWhiteSkip->setRange(0.0, 1500.0);
    ui->sbWhiteSkip->setValue(m_skipMmPerSec);
    ui->sbWhiteSkip->blockSignals(blocked);
    UnitSpinBox::SetSpeedValue(DisplayUnits(), ui->sbWhiteSkip, 0.0f, 1500.0f, 25.0f, 1);
    m_skipShown = ui->sbWhiteSkip->value();
    ui->lblSkipSpeed->setText(DisplayUnits().speedName);
    RefreshOffsetTable();
}

int DeviceSettingsDialog::CurrentCorner() const
{
    // 0 bottom left, 1 top left, 2 top right, 3 bottom right.
    const bool right = device && device->mirrorX;
    const bool top = device && device->mirrorY;
    if (!right)
        return top ? 1 : 0;
    return top ? 2 : 3;
}

void DeviceSettingsDialog::SetCorner(int code)
{
    code = ((code % 4) + 4) % 4;
    static const int horizontal[4] = {0, 0, 2, 2};
    static const int vertical[4] = {2, 0, 0, 2};
    ui->cwOrigin->SetOrigin(horizontal[code], vertical[code]);
}

void DeviceSettingsDialog::Load()
{
    if (!device || !driver)
        return;
    Protocol* d = driver;
    DeviceRecord* r = device;
    m_unitsAtOpen = DisplayUnits().system;
    m_lengths.Clear();
    UpdateUnits(DisplayUnits().system);
    setWindowTitle(tr("Device settings for %1").arg(r->displayName));

    const QString name = d->GetName();
    const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(name);
    m_hasDescriptor = type != nullptr;
    m_fixedSize = !type || type->fixedBedSize;
    m_originEditable = type && (!type->hasFixedOrigin || type->originChangeable);
    const bool zConfigurable = type && type->zSelectable;
    const bool zForced = type ? type->zDefault : false;
    const bool gcode = d->CanSendGCode();
    const bool custom = d->IsCustomGCode();
    const bool network = r->IsNetworkConnection();
    const int lasers = d->GetLaserCount();

    // Work size and origin.
    m_lengths.Set(ui->sbPageWidth, r->width, kSizeMin, kSizeMax, 10.0f, 1);
    m_lengths.Set(ui->sbPageHeight, r->height, kSizeMin, kSizeMax, 10.0f, 1);
    ui->sbPageWidth->setEnabled(!m_fixedSize);
    ui->sbPageHeight->setEnabled(!m_fixedSize);
    ui->cwOrigin->SetTitle(tr("Origin"));
    ui->cwOrigin->SetOrigin(r->mirrorX ? 2 : 0, r->mirrorY ? 0 : 2);
    ui->cwOrigin->setEnabled(m_originEditable);

    ui->cbNegativeWorkspace->setVisible(gcode);
    ui->cbNegativeWorkspace->setChecked(gcode && GetBool(r, "NegativeWorkspace", false));
    ui->cbMachineCoordinates->setChecked(GetBool(r, "UseMachineCoordinates", false));

    // Pointer offset, Z focus offset, U axis.
    ui->cbEnableProcessOffset->setChecked(r->enableProcessOffset);
    ui->sbProcessOffsetX->setValue(double(r->processOffsetX));
    ui->sbProcessOffsetY->setValue(double(r->processOffsetY));
    on_cbEnableProcessOffset_clicked(r->enableProcessOffset);
    const bool zFocus = d->SupportsZFocusOffset();
    ui->lblZFocus->setVisible(zFocus);
    ui->sbZFocusOffset->setVisible(zFocus);
    if (zFocus)
        m_lengths.Set(ui->sbZFocusOffset, GetFloat(r, "ZFocusOffset", d->GetZFocusOffset()), -50.0f, 50.0f, 0.1f, 2);
    ui->cbEnableU->setVisible(d->SupportsAxisU());
    ui->cbEnableU->setChecked(GetBool(r, "EnableU", false));

    // Z group.
    ui->grpZControl->setVisible(d->SupportsZ());
    ui->cbEnableZ->setChecked(GetBool(r, "EnableZ", false));
    ui->cbNegativeZ->setChecked(GetBool(r, "NegativeZ", false));
    ui->cbNegativeZ->setVisible(d->SupportsNegativeZ());
    ui->cbRelativeZOnly->setChecked(GetBool(r, "RelativeZOnly", d->SupportsRelativeZ()));
    if (!zConfigurable)
    {
        ui->cbEnableZ->setChecked(zForced);
        ui->cbEnableZ->setEnabled(false);
        ui->cbNegativeZ->setEnabled(false);
        ui->cbRelativeZOnly->setEnabled(false);
    }
    ui->cbUstrelArcton->setVisible(name == QLatin1String("Ruida"));
    ui->cbUstrelArcton->setChecked(GetBool(r, "UstrelArcton", false));
    ui->cbOptimizeZMoves->setChecked(GetBool(r, "OptimizeZ", false));

    // General options.
    ui->sbTabPulseWidth->setValue(double(GetFloat(r, "TabPulseWidth", 0.05f)));
    ui->cbChecklist->setChecked(GetBool(r, "Checklist", false));
    const bool contFrame = d->SupportsContinuousFrame();
    ui->cbContinuousFrame->setVisible(contFrame);
    ui->cbContinuousFrame->setEnabled(contFrame);
    ui->cbContinuousFrame->setChecked(GetBool(r, "ContinuousFrame", false));
    const bool storage = d->SupportsFileStorage();
    ui->cbOverwriteFileByDefault->setVisible(storage);
    ui->cbOverwriteFileByDefault->setChecked(GetBool(r, "overwriteFileByDefault", false));
    if (!r->typeName.toLower().contains(QLatin1String("ruida")))
    {
        ui->cbOverwriteFileByDefault->setEnabled(false);
        ui->cbOverwriteFileByDefault->setToolTip(
            tr("Kerfwerks can't check for existing files in your machine's memory.\nAs a result Kerfwerks can't "
               "tell if it's overwriting a file."));
    }
    else
        ui->cbOverwriteFileByDefault->setEnabled(true);
    ui->cbSwapXYOutput->setVisible(gcode);
    {
        const bool blocked = ui->cbSwapXYOutput->blockSignals(true);
        ui->cbSwapXYOutput->setChecked(gcode && GetBool(r, "SwapXYOutput", false));
        ui->cbSwapXYOutput->blockSignals(blocked);
    }
    ui->cbSaveRotaryConfig->setChecked(GetBool(r, "SaveRotaryConfig", false));

    // The controller stack.
    ui->swControllerStack->setCurrentWidget(gcode ? ui->pgGCode : ui->pgDSP);
    ui->cbAutoHome->setChecked(r->homeOnStartup);
    const bool white = d->SupportsWhiteSkip();
    ui->cbWhiteSkip->setVisible(white);
    ui->sbWhiteSkip->setVisible(white);
    ui->lblSkipSpeed->setVisible(white);
    ui->cbWhiteSkip->setChecked(GetBool(r, "SkipWhiteFlag", false));
    m_skipMmPerSec = double(GetFloat(r, "SkipWhiteSpeed", 0.0f));
    m_skipShown = ui->sbWhiteSkip->value();
    ui->cbEnableNewGrblJog->setVisible(gcode && d->UsesGrblJogCommand());
    ui->cbEnableNewGrblJog->setChecked(GetBool(r, "EnableGrblJCommand", false));
    ui->cbEnableDTR->setVisible(d->SupportsDTR());
    ui->cbEnableDTR->setChecked(GetBool(r, "EnableDTR", false));
    const bool fire = d->SupportsFire();
    ui->cbEnableLaserFire->setVisible(fire);
    ui->cbLaserOnWhenFraming->setVisible(fire);
    ui->sbFirePower->setVisible(fire);
    ui->cbEnableLaserFire->setChecked(GetBool(r, "LaserFire_Enable", false));
    ui->cbLaserOnWhenFraming->setChecked(GetBool(r, "LaserFrame_Enable", false));
    ui->sbFirePower->setValue(double(GetFloat(r, "LaserFire_Power", 0.0f)));
    on_cbEnableLaserFire_stateChanged(ui->cbEnableLaserFire->checkState());
    const bool bounds = !d->HasControllerBoundsCheck();
    ui->cbEnableBoundsWarning->setVisible(bounds);
    ui->cbEnableBoundsWarning->setChecked(GetBool(r, "EnableBoundsCheck", true));
    const bool clustering = d->SupportsClustering();
    ui->cbEnableGCodeClustering->setVisible(clustering);
    {
        bool value = false;
        if (!r->GetSettingBool(KEY("GCodeClustering"), value))
            r->GetSettingBool(KEY("SmoothieClustering"), value);
        ui->cbEnableGCodeClustering->setChecked(value);
    }
    ui->cbFastPause->setVisible(!d->PausesInstantly());
    ui->cbFastPause->setChecked(GetBool(r, "FastPausing", true));
    const bool finish = d->SupportsUserFinish();
    ui->cbUseFinishPosition->setVisible(finish);
    ui->wFinish->setVisible(finish);
    ui->cbUseFinishPosition->setChecked(GetBool(r, "EnableUserFinish", true));
    m_lengths.Set(ui->sbFinishPosX, GetFloat(r, "UserFinishX", 0.0f), 0.0f, r->width, 1.0f, 1);
    m_lengths.Set(ui->sbFinishPosY, GetFloat(r, "UserFinishY", 0.0f), 0.0f, r->height, 1.0f, 1);
    ui->grpMarlinLaserControl->setVisible(d->SupportsMarlinM3());
    ui->rbInlinePower->setVisible(d->SupportsMarlinInlinePower());
    {
        const bool m3 = GetBool(r, "MarlinUseM3", false);
        const bool inlinePower = GetBool(r, "MarlinUseInlinePower", false);
        if (inlinePower)
            ui->rbInlinePower->setChecked(true);
        else if (m3)
            ui->rbM3M5->setChecked(true);
        else
            ui->rbM106M107->setChecked(true);
    }
    ui->cbPositionQuery->setVisible(gcode);
    ui->cbPositionQuery->setChecked(r->positionTimerEnable);
    ui->grpAirAssist->setVisible(d->SupportsAirAssistChoice());
    if (GetBool(r, "AirAssistM7", false))
        ui->cbAirAssistM7->setChecked(true);
    else
        ui->cbAirAssistM8->setChecked(true);
    const bool sValue = custom || d->SupportsSScale();
    ui->lnSeparator->setVisible(sValue);
    ui->lblSRange->setVisible(sValue);
    ui->sbSValueMax->setVisible(sValue);
    ui->sbSValueMax->setValue(int(d->GetSScale()));
    const bool baud = d->UsesBaudRate() && !network;
    ui->lblBaudRate->setVisible(baud);
    ui->cbBaudRate->setVisible(baud);
    {
        const int rate = d->GetBaudRate();
        int found = -1;
        for (int i = 0; i < ui->cbBaudRate->count(); ++i)
        {
            if (DigitsToInt(ui->cbBaudRate->itemText(i)) == rate)
            {
                found = i;
                break;
            }
        }
        // A rate the list lacks is kept as one more item, so that OK never
        // writes another rate than the link uses.
        if (found < 0 && rate > 0)
        {
            ui->cbBaudRate->addItem(QLocale(QLocale::English).toString(rate));
            found = ui->cbBaudRate->count() - 1;
        }
        if (found >= 0)
            ui->cbBaudRate->setCurrentIndex(found);
    }
    const bool port = gcode && network;
    ui->lblNetworkPort->setVisible(port);
    ui->sbNetworkPort->setVisible(port);
    ui->sbNetworkPort->setValue(GetInt(r, "NetworkPort", 23));
    ui->lblToolIndex->setVisible(d->SupportsMarlinToolIndex());
    ui->sbToolIndex->setVisible(d->SupportsMarlinToolIndex());
    ui->sbToolIndex->setValue(GetInt(r, "MarlinToolIndex", 0));
    if (gcode && !custom)
        ui->cbTransferMode->setCurrentIndex(GetInt(r, "TransferMode", 0) != 0 ? 1 : 0);

    // The DSP page.
    if (!gcode)
    {
        ui->sbStartDelay->setValue(double(GetFloat(r, "JobStartDelay", 0.0f)));
        ui->sbEndDelay->setValue(double(GetFloat(r, "JobEndDelay", 0.0f)));
        ui->cbLaser1IsRF->setChecked(GetBool(r, "Laser1IsRFTube", false));
        ui->cbEnableLaser2->setChecked(GetBool(r, "Laser2Enabled", false));
        ui->cbOnlyOneLaserAtOnce->setChecked(GetBool(r, "Laser2_OnlyOneAtOnce", false));
        ui->cbLaser2IsRF->setChecked(GetBool(r, "Laser2IsRFTube", false));
        ui->cbEnableLaser2Offset->setChecked(r->enableLaser2Offset);
        ui->sbLaser2OffsetX->setValue(double(r->laser2OffsetX));
        ui->sbLaser2OffsetY->setValue(double(r->laser2OffsetY));
        ui->cbFrameBoundsCheck->setChecked(GetBool(r, "FrameBoundsCheck", false));
        ui->sbNetTimeout->setValue(GetInt(r, "NetworkTimeout", 5000));
        ui->cbAlternateMachineID->setChecked(GetInt(r, "MachineSignature", 0) != 0);
    }
    ui->lblStartDelay->setVisible(d->SupportsJobStartDelay());
    ui->sbStartDelay->setVisible(d->SupportsJobStartDelay());
    ui->lblStartDelayUnits->setVisible(d->SupportsJobStartDelay());
    ui->lblEndDelay->setVisible(d->SupportsJobEndDelay());
    ui->sbEndDelay->setVisible(d->SupportsJobEndDelay());
    ui->lblEndDelayUnits->setVisible(d->SupportsJobEndDelay());
    const bool two = lasers > 1;
    ui->cbEnableLaser2->setEnabled(two);
    ui->cbOnlyOneLaserAtOnce->setEnabled(two && ui->cbEnableLaser2->isChecked());
    ui->cbLaser2IsRF->setEnabled(two);
    ui->cbEnableLaser2Offset->setEnabled(two);
    ui->sbLaser2OffsetX->setEnabled(two && ui->cbEnableLaser2Offset->isChecked());
    ui->sbLaser2OffsetY->setEnabled(two && ui->cbEnableLaser2Offset->isChecked());
    ui->cbAutoIncrementUploads->setVisible(storage);
    ui->cbAutoIncrementUploads->setEnabled(storage);
    ui->cbDisableStart->setVisible(storage);
    ui->cbDisableStart->setEnabled(storage);
    ui->cbAutoIncrementUploads->setChecked(GetBool(r, "AutoIncrementFilename", false));
    ui->cbDisableStart->setChecked(GetBool(r, "DisableStart", false));
    ui->cbFrameBoundsCheck->setVisible(d->SupportsFrameBoundsCheck());
    const bool timeout = d->SupportsNetworkTimeout() && network;
    ui->lblNetTimeout->setVisible(timeout);
    ui->sbNetTimeout->setVisible(timeout);
    ui->lblIPAddress->setVisible(network);
    ui->tbIPAddress->setVisible(network);
    ui->tbIPAddress->setText(r->info);
    ui->addressStatWidget->setVisible(network && !IsValidDeviceAddress(r->info));
    ui->pbBridgeScan->setVisible(network && r->connectionKind == DeviceRecord::Connection_TCP_R);
    ui->cbAlternateMachineID->setVisible(name == QLatin1String("TopWisdom"));

    // The G-code page.
    if (gcode && !custom)
    {
        QString text;
        r->GetSettingString(KEY("StartGCode"), text);
        ui->txtPreGcode->setPlainText(text);
        text.clear();
        r->GetSettingString(KEY("EndGCode"), text);
        ui->txtPostGCode->setPlainText(text);
        ui->cbUseG0ForOverscan->setVisible(d->SupportsG0Overscan());
        ui->cbUseG0ForOverscan->setChecked(GetBool(r, "UseG0ForOverscan", false));
        ui->cbForceSParamOutput->setChecked(GetBool(r, "ForceSValueOutput", false));
        ui->cbFetchSettingsOnConnect->setVisible(d->IsGrblFlavor());
        ui->cbFetchSettingsOnConnect->setChecked(GetBool(r, "AllowSettingsFetch", false));
    }
    else
        RemovePage(ui->tpGCode);

    // Scanning offsets.
    ui->cbEnableReverseInterval->setChecked(r->reverseIntervalCompensation);
    m_offsets[0] = r->reverseIntervals;
    m_offsets[1] = r->reverseIntervals2;
    ui->rbLaser2Offsets->setEnabled(two);
    ui->pbReadOffsets->setVisible(d->SupportsScanOffsets());
    ui->pbWriteOffsets->setVisible(d->SupportsScanOffsets());

    // The user origin is kept for G-code devices only.
    m_userOriginX = gcode ? GetFloat(r, "UserOriginX", 0.0f) : 0.0f;
    m_userOriginY = gcode ? GetFloat(r, "UserOriginY", 0.0f) : 0.0f;

    // Simulation.
    MachineLimits limits;
    MotionSimulator::ReadSettings(limits, r);
    ShowMachineLimits(*ui, limits);
    ui->pbReadSimParams->setVisible(d->SupportsMachineLimits());

    // The custom G-code page.
    if (custom)
    {
        if (!m_customPage && CustomLoader())
        {
            m_customPage = CustomLoader()(ui->tpCustomGCode, r, d);
            if (m_customPage)
            {
                m_customPage->setObjectName(QStringLiteral("customCustomConfig"));
                ui->customLayout->addWidget(m_customPage);
            }
        }
    }
    else
        RemovePage(ui->tpCustomGCode);

    UpdateUnits(DisplayUnits().system);
    ui->twTabs->setCurrentIndex(0);
    const QString style = GetCoreServices().styles.Lookup(QStringLiteral("LabelError"));
    ui->lblSimulationInfoTop->setStyleSheet(style);
    ui->lblSimulationInfoBottom->setStyleSheet(style);
}

void DeviceSettingsDialog::accept()
{
    if (device && driver && device->IsNetworkConnection() && !driver->CanSendGCode() &&
        !IsValidDeviceAddress(ui->tbIPAddress->text()))
    {
        ShowWarningMessage(tr("Device Settings"), tr("Invalid IP Address/Hostname"));
        ui->twTabs->setCurrentWidget(ui->tpBasicSettings);
        return;
    }
    QDialog::accept();
}

void DeviceSettingsDialog::on_DeviceSettingsDialog_accepted()
{
    Save();
}

void DeviceSettingsDialog::Save()
{
    if (!device || !driver)
        return;
    Protocol* d = driver;
    DeviceRecord* r = device;
    const bool gcode = d->CanSendGCode();
    const bool custom = d->IsCustomGCode();
    const bool network = r->IsNetworkConnection();
    const bool two = d->GetLaserCount() > 1;
    const bool storage = d->SupportsFileStorage();

    // 1. Work size.
    if (m_hasDescriptor && !m_fixedSize)
    {
        r->width = float(m_lengths.Mm(ui->sbPageWidth));
        r->height = float(m_lengths.Mm(ui->sbPageHeight));
    }
    // 2. Units.
    SaveUnits();
    // 3. Origin.
    if (m_originEditable)
    {
        const QPoint corner = ui->cwOrigin->GetOrigin();
        r->mirrorX = corner.x() == 2;
        r->mirrorY = corner.y() == 0;
    }
    // 4. Z focus offset.
    if (d->SupportsZFocusOffset())
    {
        r->SetSettingFloat(KEY("ZFocusOffset"), float(m_lengths.Mm(ui->sbZFocusOffset)));
        d->RefreshZFocusOffset();
    }
    // 5. The form's values.
    if (gcode)
        r->SetSettingBool(KEY("NegativeWorkspace"), ui->cbNegativeWorkspace->isChecked());
    r->SetSettingBool(KEY("UseMachineCoordinates"), ui->cbMachineCoordinates->isChecked());
    r->enableProcessOffset = ui->cbEnableProcessOffset->isChecked();
    r->processOffsetX = float(ui->sbProcessOffsetX->value());
    r->processOffsetY = float(ui->sbProcessOffsetY->value());
    r->SetSettingBool(KEY("EnableU"), ui->cbEnableU->isChecked());
    r->SetSettingBool(KEY("EnableZ"), ui->cbEnableZ->isChecked());
    r->SetSettingBool(KEY("NegativeZ"), ui->cbNegativeZ->isChecked());
    r->SetSettingBool(KEY("RelativeZOnly"), ui->cbRelativeZOnly->isChecked());
    r->SetSettingBool(KEY("UstrelArcton"), ui->cbUstrelArcton->isChecked());
    r->SetSettingBool(KEY("OptimizeZ"), ui->cbOptimizeZMoves->isChecked());
    r->SetSettingFloat(KEY("TabPulseWidth"), float(ui->sbTabPulseWidth->value()));
    r->SetSettingBool(KEY("Checklist"), ui->cbChecklist->isChecked());
    r->SetSettingBool(KEY("ContinuousFrame"), ui->cbContinuousFrame->isChecked());
    r->SetSettingBool(KEY("overwriteFileByDefault"), ui->cbOverwriteFileByDefault->isChecked());
    if (gcode)
        r->SetSettingBool(KEY("SwapXYOutput"), ui->cbSwapXYOutput->isChecked());
    r->SetSettingBool(KEY("SaveRotaryConfig"), ui->cbSaveRotaryConfig->isChecked());

    r->homeOnStartup = ui->cbAutoHome->isChecked();
    const bool white = d->SupportsWhiteSkip();
    const float skipSpeed = ui->sbWhiteSkip->value() == m_skipShown
                                ? float(m_skipMmPerSec)
                                : float(ui->sbWhiteSkip->value()) / DisplayUnits().speedFactor;
    if (white)
    {
        r->SetSettingBool(KEY("SkipWhiteFlag"), ui->cbWhiteSkip->isChecked());
        r->SetSettingFloat(KEY("SkipWhiteSpeed"), skipSpeed);
    }
    if (d->IsGrblFlavor() && (custom || d->UsesGrblJogCommand()))
        r->SetSettingBool(KEY("EnableGrblJCommand"), ui->cbEnableNewGrblJog->isChecked());
    if (d->SupportsDTR())
        r->SetSettingBool(KEY("EnableDTR"), ui->cbEnableDTR->isChecked());
    r->SetSettingBool(KEY("LaserFire_Enable"), ui->cbEnableLaserFire->isChecked());
    r->SetSettingBool(KEY("LaserFrame_Enable"), ui->cbLaserOnWhenFraming->isChecked());
    r->SetSettingFloat(KEY("LaserFire_Power"), float(ui->sbFirePower->value()));
    if (!d->HasControllerBoundsCheck())
        r->SetSettingBool(KEY("EnableBoundsCheck"), ui->cbEnableBoundsWarning->isChecked());
    if (d->SupportsClustering())
        r->SetSettingBool(KEY("GCodeClustering"), ui->cbEnableGCodeClustering->isChecked());
    if (!d->PausesInstantly())
        r->SetSettingBool(KEY("FastPausing"), ui->cbFastPause->isChecked());
    if (d->SupportsMarlinM3())
        r->SetSettingBool(KEY("MarlinUseM3"), ui->rbM3M5->isChecked());
    if (d->SupportsMarlinInlinePower())
        r->SetSettingBool(KEY("MarlinUseInlinePower"), ui->rbInlinePower->isChecked());
    if (gcode)
        r->positionTimerEnable = ui->cbPositionQuery->isChecked();
    if (d->SupportsAirAssistChoice())
        r->SetSettingBool(KEY("AirAssistM7"), ui->cbAirAssistM7->isChecked());
    if (d->UsesBaudRate())
        r->SetSettingInt(KEY("BaudRate"), DigitsToInt(ui->cbBaudRate->currentText()));
    if (gcode && network)
        r->SetSettingInt(KEY("NetworkPort"), ui->sbNetworkPort->value());
    if (d->SupportsMarlinToolIndex())
        r->SetSettingInt(KEY("MarlinToolIndex"), ui->sbToolIndex->value());
    if (gcode)
        r->SetSettingInt(KEY("TransferMode"), ui->cbTransferMode->currentIndex());

    if (d->SupportsJobStartDelay())
        r->SetSettingFloat(KEY("JobStartDelay"), float(ui->sbStartDelay->value()));
    if (d->SupportsJobEndDelay())
        r->SetSettingFloat(KEY("JobEndDelay"), float(ui->sbEndDelay->value()));
    if (!gcode)
    {
        r->SetSettingBool(KEY("Laser1IsRFTube"), ui->cbLaser1IsRF->isChecked());
        r->SetSettingBool(KEY("Laser2IsRFTube"), ui->cbLaser2IsRF->isChecked());
    }
    if (two)
    {
        r->SetSettingBool(KEY("Laser2Enabled"), ui->cbEnableLaser2->isChecked());
        r->SetSettingBool(KEY("Laser2_OnlyOneAtOnce"), ui->cbOnlyOneLaserAtOnce->isChecked());
        r->enableLaser2Offset = ui->cbEnableLaser2Offset->isChecked();
        r->laser2OffsetX = float(ui->sbLaser2OffsetX->value());
        r->laser2OffsetY = float(ui->sbLaser2OffsetY->value());
    }
    if (storage)
    {
        r->SetSettingBool(KEY("AutoIncrementFilename"), ui->cbAutoIncrementUploads->isChecked());
        r->SetSettingBool(KEY("DisableStart"), ui->cbDisableStart->isChecked());
    }
    if (d->SupportsFrameBoundsCheck())
        r->SetSettingBool(KEY("FrameBoundsCheck"), ui->cbFrameBoundsCheck->isChecked());
    if (d->SupportsNetworkTimeout())
        r->SetSettingInt(KEY("NetworkTimeout"), ui->sbNetTimeout->value());
    if (network && !gcode)
        r->info = ui->tbIPAddress->text();
    if (!gcode && d->SupportsMachineSignature())
        r->SetSettingInt(KEY("MachineSignature"), ui->cbAlternateMachineID->isChecked() ? 1 : 0);
    if (gcode)
    {
        r->SetSettingString(KEY("StartGCode"), ui->txtPreGcode->toPlainText());
        r->SetSettingString(KEY("EndGCode"), ui->txtPostGCode->toPlainText());
    }
    if (d->SupportsG0Overscan())
        r->SetSettingBool(KEY("UseG0ForOverscan"), ui->cbUseG0ForOverscan->isChecked());
    if (ui->twTabs->indexOf(ui->tpGCode) >= 0)
        r->SetSettingBool(KEY("ForceSValueOutput"), ui->cbForceSParamOutput->isChecked());
    if (d->IsGrblFlavor())
        r->SetSettingBool(KEY("AllowSettingsFetch"), ui->cbFetchSettingsOnConnect->isChecked());

    // 6. The S-value maximum lives in the driver.
    if (d->SupportsSScale())
        d->SetSScale(float(ui->sbSValueMax->value()));
    // 7. Scanning offsets.
    r->reverseIntervalCompensation = ui->cbEnableReverseInterval->isChecked();
    r->reverseIntervals = m_offsets[0];
    r->reverseIntervals2 = m_offsets[1];
    // 8. The finish position, only when changed.
    if (d->SupportsUserFinish())
    {
        const bool storedEnable = GetBool(r, "EnableUserFinish", true);
        const float storedX = GetFloat(r, "UserFinishX", 0.0f);
        const float storedY = GetFloat(r, "UserFinishY", 0.0f);
        if (ui->cbUseFinishPosition->isChecked() != storedEnable)
            r->SetSettingBool(KEY("EnableUserFinish"), ui->cbUseFinishPosition->isChecked());
        const float x = float(m_lengths.Mm(ui->sbFinishPosX));
        const float y = float(m_lengths.Mm(ui->sbFinishPosY));
        if (x != storedX || y != storedY)
        {
            r->SetSettingFloat(KEY("UserFinishX"), x);
            r->SetSettingFloat(KEY("UserFinishY"), y);
        }
    }
    // 9. The user origin, as the swap may have exchanged it.
    if (r->userOriginActive && d->SupportsUserOrigin() &&
        (r->settings.contains(K("UserOriginX")) || r->settings.contains(K("UserOriginY"))))
    {
        r->SetSettingFloat(KEY("UserOriginX"), m_userOriginX);
        r->SetSettingFloat(KEY("UserOriginY"), m_userOriginY);
    }
    // 10. Position polling.
    if (gcode)
    {
        d->SetPositionPolling(r->positionTimerEnable);
    }
    // 11. Simulation.
    MachineLimits limits;
    ReadMachineLimits(*ui, limits);
    if (white)
    {
        limits.FastWhiteScan = ui->cbWhiteSkip->isChecked();
        limits.FastWhiteScanSpeed = skipSpeed;
    }
    MotionSimulator::SaveDeviceSettings(limits, r);
    // 12. Custom G-code page.
    if (custom && m_customPage && CustomSaver())
        CustomSaver()(m_customPage, r, d);
}

void DeviceSettingsDialog::on_DeviceSettingsDialog_finished(int result)
{
    RestoreUnits(result);
}

void DeviceSettingsDialog::on_cbEnableProcessOffset_clicked(bool checked)
{
    ui->sbProcessOffsetX->setEnabled(checked);
    ui->sbProcessOffsetY->setEnabled(checked);
}

void DeviceSettingsDialog::on_cbEnableLaser2Offset_toggled(bool checked)
{
    ui->sbLaser2OffsetX->setEnabled(checked);
    ui->sbLaser2OffsetY->setEnabled(checked);
}

void DeviceSettingsDialog::on_cbEnableLaser2_stateChanged(int state)
{
    ui->cbOnlyOneLaserAtOnce->setEnabled(state == Qt::Checked);
}

void DeviceSettingsDialog::on_cbEnableLaserFire_stateChanged(int state)
{
    ui->cbLaserOnWhenFraming->setEnabled(state != Qt::Unchecked);
    ui->sbFirePower->setEnabled(state != Qt::Unchecked);
}

void DeviceSettingsDialog::on_tbIPAddress_lineEditChanged(bool isValid, KWLineEdit::Event event)
{
    Q_UNUSED(event);
    ui->addressStatWidget->setVisible(!isValid && !ui->tbIPAddress->isHidden());
}

void DeviceSettingsDialog::on_cbAirAssistM7_clicked()
{
    if (!ui->cbAirAssistM7->isChecked())
        return;
    const bool yes = ShowWarningMessage(
        tr("Are you sure?"),
        tr("Support for the M7 command is not enabled in GRBL by default.\nThis will result in errors unless your "
           "version of GRBL has\nsupport for this enabled.  Are you sure you want to do this?"),
        true);
    if (!yes)
        ui->cbAirAssistM8->setChecked(true);
}

void DeviceSettingsDialog::on_cbEnableGCodeClustering_clicked(bool checked)
{
    if (checked)
        ShowMessageBoxNoIcon(tr("Requires supported firmware"),
                             tr("Please note that the use of GCode clustering requires firmware that supports it."));
}

void DeviceSettingsDialog::SwapAxisFields()
{
    auto swapBoxes = [this](QDoubleSpinBox* a, QDoubleSpinBox* b)
    {
        const double va = a->value();
        const double vb = b->value();
        const bool ba = a->blockSignals(true);
        const bool bb = b->blockSignals(true);
        const double maxA = a->maximum();
        const double maxB = b->maximum();
        a->setMaximum(std::max(maxA, vb));
        b->setMaximum(std::max(maxB, va));
        a->setValue(vb);
        b->setValue(va);
        a->blockSignals(ba);
        b->blockSignals(bb);
        m_lengths.Swap(a, b);
    };
    swapBoxes(ui->sbPageWidth, ui->sbPageHeight);
    swapBoxes(ui->sbProcessOffsetX, ui->sbProcessOffsetY);
    swapBoxes(ui->sbFinishPosX, ui->sbFinishPosY);
    std::swap(m_userOriginX, m_userOriginY);
}

void DeviceSettingsDialog::on_cbSwapXYOutput_clicked(bool checked)
{
    if (!device)
        return;
    if (checked)
    {
        int turn = 0;
        const bool accepted = Chooser() ? Chooser()(this, turn) : false;
        if (!accepted || turn == 0)
        {
            ui->cbSwapXYOutput->setChecked(false);
            return;
        }
        const int current = CurrentCorner();
        device->SetSettingInt(KEY("PortraitDeviceOrigin"), current);
        SetCorner(current + turn);
        SwapAxisFields();
        return;
    }
    int stored = GetInt(device, "PortraitDeviceOrigin", 0);
    if (stored < 0 || stored > 3)
        stored = 0;
    SetCorner(stored);
    SwapAxisFields();
}

void DeviceSettingsDialog::on_pbBridgeScan_clicked()
{
    QString address;
    if (Picker() && Picker()(this, address))
        ui->tbIPAddress->setText(address);
}

void DeviceSettingsDialog::on_pbChecklist_clicked()
{
    EditChecklist();
}

void DeviceSettingsDialog::on_pbReadSimParams_clicked()
{
    MachineLimits limits;
    if (ReadControllerLimits(limits))
        ShowMachineLimits(*ui, limits);
}

// ---- scanning offsets

void DeviceSettingsDialog::RefreshOffsetTable()
{
    ui->twScanOffset->clear();
    const Units& u = DisplayUnits();
    const int decimals = u.IsInches() ? 5 : 3;
    for (const ScanOffset& entry : std::as_const(m_offsets[m_offsetLaser]))
    {
        auto* item = new QTreeWidgetItem(ui->twScanOffset);
        item->setText(0, FormatFixed(double(entry.speed) * double(u.speedFactor), 1));
        item->setText(1, FormatFixed(double(entry.lineShift) * double(u.lengthFactor), decimals));
        item->setText(2, FormatFixed(double(entry.startAdjust) * double(u.lengthFactor), decimals));
        item->setData(0, Qt::UserRole, double(entry.speed));
    }
    ui->pbDeleteOffset->setEnabled(!ui->twScanOffset->selectedItems().isEmpty());
}

void DeviceSettingsDialog::InsertOffset(const ScanOffset& entry)
{
    QList<ScanOffset>& list = CurrentList();
    int i = 0;
    while (i < list.size() && list.at(i).speed < entry.speed)
        ++i;
    if (i < list.size() && list.at(i).speed == entry.speed)
        list[i] = entry;
    else
        list.insert(i, entry);
}

bool DeviceSettingsDialog::ConfirmLargeOffset(const ScanOffset& entry)
{
    if (!g_largeOffsetWarning || !DisplayUnits().IsInches())
        return true;
    if (!(entry.speed > 0.0f) || !(entry.lineShift / entry.speed > 0.004f))
        return true;
    const int choice = ShowWarningChoice(
        tr("Large offset entered"),
        tr("You have entered a large offset, and your units are set to inches.\nIf you are entering offsets "
           "provided with a machine, they are\nlikely in mm, and should be entered with Kerfwerks set to "
           "mm.\n\nDo you wish to continue?"),
        tr("Yes, continue"), tr("No, cancel"), tr("Don't show this again."));
    if (choice == 1)
        return false;
    if (choice == 2)
        g_largeOffsetWarning = false;
    return true;
}

void DeviceSettingsDialog::on_rbLaser1Offsets_toggled(bool checked)
{
    m_offsetLaser = checked ? 0 : 1;
    RefreshOffsetTable();
}

void DeviceSettingsDialog::on_twScanOffset_itemSelectionChanged()
{
    ui->pbDeleteOffset->setEnabled(!ui->twScanOffset->selectedItems().isEmpty());
}

void DeviceSettingsDialog::on_pbAddOffset_clicked()
{
    ReverseIntervalItemEntry entry(this);
    if (RunDialog(entry) != QDialog::Accepted)
        return;
    if (!ScanOffsetFile::IsAcceptable(entry.entry) || !ConfirmLargeOffset(entry.entry))
        return;
    InsertOffset(entry.entry);
    RefreshOffsetTable();
}

void DeviceSettingsDialog::on_twScanOffset_itemDoubleClicked(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column);
    if (!item)
        return;
    const float speed = float(item->data(0, Qt::UserRole).toDouble());
    QList<ScanOffset>& list = CurrentList();
    int index = -1;
    for (int i = 0; i < list.size(); ++i)
    {
        if (list.at(i).speed == speed)
        {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    ReverseIntervalItemEntry entry(this);
    entry.entry = list.at(index);
    if (RunDialog(entry) != QDialog::Accepted)
        return;
    if (!ScanOffsetFile::IsAcceptable(entry.entry) || !ConfirmLargeOffset(entry.entry))
        return;
    list.removeAt(index);
    InsertOffset(entry.entry);
    RefreshOffsetTable();
}

void DeviceSettingsDialog::on_pbDeleteOffset_clicked()
{
    QList<ScanOffset>& list = CurrentList();
    const QList<QTreeWidgetItem*> selected = ui->twScanOffset->selectedItems();
    for (QTreeWidgetItem* item : selected)
    {
        const float speed = float(item->data(0, Qt::UserRole).toDouble());
        for (int i = 0; i < list.size(); ++i)
        {
            if (list.at(i).speed == speed)
            {
                list.removeAt(i);
                break;
            }
        }
    }
    RefreshOffsetTable();
}

void DeviceSettingsDialog::on_pbReadOffsets_clicked()
{
    if (!driver)
        return;
    QList<ScanOffset> read;
    if (!driver->ReadScanOffsets(read))
        return;
    bool skipped = false;
    const QList<ScanOffset> checked = ScanOffsetFile::Sanitize(read, skipped);
    // A table with rows out of range is a failed read.
    if (skipped)
        return;
    ui->rbLaser1Offsets->setChecked(true);
    m_offsetLaser = 0;
    m_offsets[0] = checked;
    ui->cbEnableReverseInterval->setChecked(!checked.isEmpty());
    RefreshOffsetTable();
}

void DeviceSettingsDialog::on_pbWriteOffsets_clicked()
{
    if (driver)
        driver->WriteScanOffsets(m_offsets[0]);
}

namespace
{
QString OffsetFolder()
{
    AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->LastExportPath : QString();
}
} // namespace

void DeviceSettingsDialog::on_pbExportOffsets_clicked()
{
    const QList<ScanOffset>& list = CurrentList();
    if (list.isEmpty())
        return;
    const QStringList files =
        FileDialog::GetFileNameSingleFilter(this, tr("Export Scanning Offsets"), tr("Scanning Offsets (*.kwso)"),
                                            OffsetFolder(), FileDialog_Save, QString(), QStringLiteral("kwso"));
    if (files.isEmpty() || files.first().isEmpty())
        return;
    const QString path = files.first();
    ReplacingFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok)
    {
        const QByteArray data = ScanOffsetFile::ToJson(list);
        ok = file.write(data) == data.size() && file.commit();
    }
    if (!ok)
        ShowWarningMessage(tr("Save failed"),
                           TextWithReason(tr("Save failed: %1").arg(QDir::toNativeSeparators(path)), file.reason()));
}

void DeviceSettingsDialog::on_pbImportOffsets_clicked()
{
    const QStringList files =
        FileDialog::GetFileNameSingleFilter(this, tr("Import Scanning Offsets"), tr("Scanning Offsets (*.kwso)"),
                                            OffsetFolder(), FileDialog_Open);
    if (files.isEmpty() || files.first().isEmpty())
        return;
    QFile file(files.first());
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (file.size() > ScanOffsetFile::kMaxFileBytes)
        return;
    const QByteArray data = file.read(ScanOffsetFile::kMaxFileBytes + 1);
    QList<ScanOffset> rows;
    bool skipped = false;
    QString error;
    const ScanOffsetFile::ReadResult result = ScanOffsetFile::Parse(data, rows, skipped, error);
    if (result == ScanOffsetFile::Read_ParseError)
    {
        qDebug().noquote() << "Scanning offsets parse error:" << error;
        return;
    }
    if (result == ScanOffsetFile::Read_Empty || result == ScanOffsetFile::Read_TooLarge ||
        result == ScanOffsetFile::Read_NoOffsets)
        return;
    if (!CurrentList().isEmpty() &&
        !ShowWarningMessage(
            tr("Import Scanning Offsets"),
            tr("Proceeding will overwrite all existing scanning offsets. Are you sure you want to continue?"), true))
        return;
    if (result == ScanOffsetFile::Read_NotArray)
        return;
    CurrentList() = rows;
    RefreshOffsetTable();
    if (skipped)
        ShowWarningMessage(tr("Import Scanning Offsets"),
                           tr("Some scanning offsets were outside the allowed range and were skipped."));
}
