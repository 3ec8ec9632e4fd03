/*
 * Edits one galvo device: field size, lens correction, laser source, ports and simulation limits.
 * Load copies the record into the form on show and starts a timer that polls the input ports for
 * the lamp row; Save copies the form back once the dialog is accepted, and both do nothing without
 * a device and a driver. In between, the handlers only change widgets and two flags,
 * m_correctionInUse and m_scaleOverride, which decide whether the scales come from the correction
 * file or from the user. The calibration dialogs are reached through replaceable runners, and an
 * unset runner counts as cancelled.
 */
#include "dialogs/devicesettings/DeviceSettingsDialog_Galvo.h"

#include "ui_DeviceSettingsDialog_Galvo.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/laser/MachineLimits.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/planning/CorrectionFile.h"
#include "CoreGui/planning/MotionSimulator.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesettings/MachineLimitsForm.h"
#include "widgets/FileDialog.h"

#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
// The runner lives in a function-local static, so it is built on first use and can be set at any
// point of start-up. It starts empty, which callers have to test before calling it. FieldRunner
// follows the same pattern.
GalvoSettingsRunners::ScaleCalibrator& ScaleRunner()
{
    static GalvoSettingsRunners::ScaleCalibrator runner;
    return runner;
}
GalvoSettingsRunners::FieldCalibrator& FieldRunner()
{
    static GalvoSettingsRunners::FieldCalibrator runner;
    return runner;
}

// Kept in memory only: the destructor stores the open tab here and the next dialog's constructor
// starts on it.
int g_lastTab = 0;

// One selectable fibre source. `id` is the number stored in the record and attached to the combo
// entry as its data, so it must stay fixed even if the table is reordered. Entries with `offered`
// false are not put in the list.
struct FiberType
{
    int id;
    const char* name;
    bool offered;
};
constexpr FiberType kFiberTypes[] = {
    {0, "RAYCUS", true},         {1, "JPT", true},          {2, "IPG_YLP", true},
    {3, "IPG_YLPM", true},       {4, "QUANTEL_M20HF", false}, {5, "QUANTEL_M20", false},
    {6, "MANLIGHT_PL", false},   {7, "VGEN_YPFL", false},   {8, "EO", false},
    {9, "QUANTEL_M20EG", false}, {10, "QUANTEL_M30EG", false}, {11, "IPG_YLP_E", false},
    {12, "HFB", false},          {13, "Orion Laser", false},
};

// The values are at once the row numbers of cbLaserType and the numbers stored under "Laser_Type".
// Reordering the combo box's entries would therefore change the meaning of saved records.
enum LaserType
{
    Laser_CO2 = 0,
    Laser_Fiber = 1,
    Laser_UV = 2,
    Laser_SPI = 3,
};

#define KEY(k) QLatin1StringView(k)
} // namespace

// Starts a calibration in which nothing has changed yet. The maximum size is the one at which the
// larger scale reaches 1. With size 100 and scales 0.5 and 0.8 it is 100 / 0.8 = 125. If neither
// scale is positive the present size is the limit, which also avoids dividing by zero.
GalvoFieldCalibration GalvoFieldCalibration::From(double size, double s1, double s2)
{
    GalvoFieldCalibration c;
    c.currentSize = size;
    c.newSize = size;
    c.scale1 = s1;
    c.scale2 = s2;
    c.newScale1 = s1;
    c.newScale2 = s2;
    const double larger = std::max(s1, s2);
    c.maximumSize = larger > 0.0 ? size / larger : size;
    return c;
}

// Resizes the field and moves both scales in proportion, so their ratio to each other stays. With
// size 100, scales 0.5 and 0.8 and a maximum of 125, asking for 120 gives 0.6 and 0.96, while
// asking for 200 is cut to 125 and gives 0.625 and 1.0. The new scales are worked out from the
// starting ones, so repeated calls do not add up.
void GalvoFieldCalibration::SetNewSize(double size)
{
    // The inner max keeps the upper bound from dropping below the lower one, which std::clamp does
    // not allow.
    newSize = std::clamp(size, 1.0, std::max(1.0, maximumSize));
    // Without a positive starting size there is no ratio, so the scales stay as they are.
    if (currentSize <= 0.0)
        return;
    const double ratio = newSize / currentSize;
    newScale1 = scale1 * ratio;
    newScale2 = scale2 * ratio;
}

namespace GalvoSettingsRunners
{
// Replaces the runner for later calibrations. Setting an empty one makes the two scale calibration
// buttons do nothing.
void SetScaleCalibrator(ScaleCalibrator runner)
{
    ScaleRunner() = std::move(runner);
}
void SetFieldCalibrator(FieldCalibrator runner)
{
    FieldRunner() = std::move(runner);
}
} // namespace GalvoSettingsRunners

int DeviceSettingsDialog_Galvo::LastTab()
{
    return g_lastTab;
}

DeviceSettingsDialog_Galvo::DeviceSettingsDialog_Galvo(DeviceRecord* deviceRecord, Protocol* protocol,
                                                       QWidget* parent)
    : DeviceSettingsDialogBase(deviceRecord, protocol, "ConfigureGalvoSettings", parent),
      ui(std::make_unique<Ui::DeviceSettingsDialog_Galvo>())
{
    ui->setupUi(this);
    m_highIcon = QIcon(QStringLiteral(":/res/icons/Signal_High.png"));
    m_lowIcon = QIcon(QStringLiteral(":/res/icons/Signal_Low.png"));
    // The stored index is clamped because it has to be a tab that this form has.
    ui->twTabs->setCurrentIndex(std::clamp(g_lastTab, 0, ui->twTabs->count() - 1));
    // The height is only a display of the width, see on_sbPageWidth_valueChanged.
    ui->sbPageHeight->setReadOnly(true);
    ui->sbPageHeight->setEnabled(false);

    // The order is the unit number: the position in this list is what UpdateUnits receives and
    // what SaveUnits stores.
    SetUnitButtons(
        {ui->rbMmSec, ui->rbMmMin, ui->rbInSec, ui->rbInMin, ui->rbMixedUnitsSec, ui->rbMixedUnitsMin});
}

DeviceSettingsDialog_Galvo::~DeviceSettingsDialog_Galvo()
{
    // The tab index has to be read in this body, while the form still exists; the members are
    // destroyed only after it.
    StopTimer();
    g_lastTab = ui->twTabs->currentIndex();
}

// Decides by the record's type name, not by the driver, and is false without a record. IsBsl does
// the same for the other controller type.
bool DeviceSettingsDialog_Galvo::IsJcz() const
{
    return device && device->typeName == QLatin1String("JCZFiber");
}

bool DeviceSettingsDialog_Galvo::IsBsl() const
{
    return device && device->typeName == QLatin1String("BSLFiber");
}

void DeviceSettingsDialog_Galvo::StopTimer()
{
    // Zero stands for no running timer. That makes the call repeatable, which matters because
    // accepting, finishing and destroying the dialog all come through here.
    if (m_timerId != 0)
    {
        killTimer(m_timerId);
        m_timerId = 0;
    }
}

void DeviceSettingsDialog_Galvo::UpdateUnits(int newUnit)
{
    // Both sizes are fetched in millimetres while the boxes still show the old unit. Changing the
    // display units first would make the old numbers be taken for values in the new unit.
    const double width = m_lengths.Mm(ui->sbPageWidth);
    const double height = m_lengths.Mm(ui->sbPageHeight);
    DisplayUnits().SetUnits(newUnit);
    SetFieldBoxes(width, height);
}

void DeviceSettingsDialog_Galvo::SetFieldBoxes(double widthMm, double heightMm)
{
    m_lengths.Set(ui->sbPageWidth, widthMm, 10.0f, 15000.0f, 10.0f, 1);
    m_lengths.Set(ui->sbPageHeight, heightMm, 10.0f, 15000.0f, 10.0f, 1);
}

// Brings text, icon and checked state of a level button into line. After a click the button
// already has the new state, so only text and icon change; from LoadPort the state may have to be
// set as well. Setting it in code does not emit clicked, so the click handlers are not run again.
void DeviceSettingsDialog_Galvo::SetLevel(QAbstractButton* button, bool high)
{
    button->setText(high ? tr("High") : tr("Low"));
    button->setIcon(high ? m_highIcon : m_lowIcon);
    if (button->isChecked() != high)
        button->setChecked(high);
}

void DeviceSettingsDialog_Galvo::SetScaleControlsEnabled(bool enabled)
{
    // The list type is spelled out because labels, spin boxes and buttons have different pointer
    // types, from which a plain braced list could not be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblG1_Scale, ui->sbG1_Scale, ui->pbCalibrateG1,
                                                      ui->lblG2_Scale, ui->sbG2_Scale, ui->pbCalibrateG2})
        w->setEnabled(enabled);
}

void DeviceSettingsDialog_Galvo::SetShapeControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->lblG1_Bulge, ui->sbG1_Bulge, ui->lblG1_Skew, ui->sbG1_Skew, ui->lblG1_Trapezoid,
             ui->sbG1_Trapezoid, ui->lblG2_Bulge, ui->sbG2_Bulge, ui->lblG2_Skew, ui->sbG2_Skew,
             ui->lblG2_Trapezoid, ui->sbG2_Trapezoid})
        w->setEnabled(enabled);
}

// Combo row 0 means no port and row n means bit n - 1. A missing setting reads as -1 and selects
// row 0, while a stored bit 3 selects row 4. Numbers beyond the list are clamped to its last row.
// The level defaults to high.
void DeviceSettingsDialog_Galvo::LoadPort(QComboBox* combo, QAbstractButton* level, const char* portKey,
                                          const char* levelKey)
{
    const int bit = GetInt(device, portKey, -1);
    combo->setCurrentIndex(std::clamp(bit + 1, 0, combo->count() - 1));
    SetLevel(level, GetBool(device, levelKey, true));
}

// The inverse of LoadPort: row 0 is stored as -1 and row 4 as bit 3. The level is stored even when
// no port is chosen, so it is still there when one is picked later.
void DeviceSettingsDialog_Galvo::SavePort(QComboBox* combo, QAbstractButton* level, const char* portKey,
                                          const char* levelKey)
{
    device->SetSettingInt(QLatin1StringView(portKey), combo->currentIndex() - 1);
    device->SetSettingBool(QLatin1StringView(levelKey), level->isChecked());
}

// Fills the form from the record. It can run more than once on the same dialog, so lists are
// cleared, flags reset and the timer started only if none is running. Several handlers are called
// directly after their combo box is set, because Qt sends no change signal when the new index
// equals the old one.
void DeviceSettingsDialog_Galvo::Load()
{
    if (!device || !driver)
        return;
    DeviceRecord* r = device;
    Protocol* d = driver;
    const QString name = d->GetName();
    const bool bslDriver = IsBsl();

    // Remembered before a unit button can change the display, so that RestoreUnits can return to
    // it after a cancel.
    m_unitsAtOpen = DisplayUnits().system;
    UpdateUnits(DisplayUnits().system);
    setWindowTitle(tr("Device settings for %1").arg(r->displayName));
    // The width can be edited only for a driver whose descriptor is found and has no fixed bed
    // size. Save applies the same test before it writes the size.
    const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(name);
    const bool sizeEditable = type && !type->fixedBedSize;
    ui->sbPageWidth->setEnabled(sizeEditable);

    // Field size: the height follows the width.
    SetFieldBoxes(double(r->width), double(r->height));

    ui->sbPointerOffsetX->setValue(double(GetFloat(r, "RedDotOffsetX", 0.0f)));
    ui->sbPointerOffsetY->setValue(double(GetFloat(r, "RedDotOffsetY", 0.0f)));
    ui->sbPointerScaleX->setValue(double(GetFloat(r, "RedDotScaleX", 1.0f)));
    ui->sbPointerScaleY->setValue(double(GetFloat(r, "RedDotScaleY", 1.0f)));
    ui->sbPointerRestX->setValue(double(GetFloat(r, "RedDotRestX", 0.0f)));
    ui->sbPointerRestY->setValue(double(GetFloat(r, "RedDotRestY", 0.0f)));

    ui->sbFrameSpeed->setValue(int(GetFloat(r, "FrameSpeed", 4000.0f)));
    ui->sbMaxSpeed->setValue(int(GetFloat(r, "MaxSpeed", 7000.0f)));
    ui->sbLaserOnTC->setValue(GetInt(r, "Default_LaserOn_TC", 100));
    ui->sbLaserOffTC->setValue(GetInt(r, "Default_LaserOff_TC", 100));
    ui->sbEndTC->setValue(GetInt(r, "Default_End_TC", 100));
    ui->sbPolygonTC->setValue(GetInt(r, "Default_Polygon_TC", 100));

    // Both boxes are set explicitly. If box 1 already has the wanted state, no signal is sent and
    // its handler would not correct box 2.
    const bool galvo1X = GetBool(r, "Galvo_1_is_X", true);
    ui->cbGalvo1IsX->setChecked(galvo1X);
    ui->cbGalvo2IsX->setChecked(!galvo1X);

    // Lens correction.
    QString corPath;
    r->GetSettingString(KEY("CorrectionFile"), corPath);
    ui->leCorFilePath->setText(corPath);
    // Both flags are worked out afresh, since an earlier run may have left them set.
    m_correctionInUse = false;
    m_scaleOverride = false;
    if (!corPath.isEmpty())
    {
        if (IsJcz())
        {
            // For this type a path alone is not enough: the file has to be readable and contain
            // table data before the correction counts as in use. For the BSL type a non-empty path
            // is sufficient and the file is not opened here.
            CorrectionFile file;
            file.SetFileName(corPath);
            m_correctionInUse = file.IsValid() && file.HasTableData();
        }
        else if (IsBsl())
            m_correctionInUse = true;
        if (IsBsl())
            SetScaleControlsEnabled(false);
        ui->sbPageWidth->setEnabled(false);
        // The stored override matters only while a correction is in use; otherwise it stays false
        // and the stored scales are shown anyway.
        if (m_correctionInUse)
            m_scaleOverride = GetBool(r, "CorScaleOverride", false);
        SetShapeControlsEnabled(false);
    }

    ui->sbOffsetX->setValue(double(GetFloat(r, "FieldOffsetX", 0.0f)));
    ui->sbOffsetY->setValue(double(GetFloat(r, "FieldOffsetY", 0.0f)));
    ui->sbRotAngle->setValue(double(GetFloat(r, "FieldAngle", 0.0f)));

    // With a table in use and no override, both scales show 100 % whatever the record holds. For
    // example, a stored 0.9 without the override appears as 100, and with it as 90. Save derives
    // the override from the boxes again, so this display and that test belong together.
    const bool tablesOnly = m_correctionInUse && !m_scaleOverride;
    // One row per galvo, pairing its setting keys with its widgets, so that one loop serves both
    // and they cannot drift apart.
    struct GalvoRow
    {
        const char* sign;
        const char* scale;
        const char* bulge;
        const char* skew;
        const char* trapezoid;
        QCheckBox* reverse;
        QDoubleSpinBox* scaleBox;
        QDoubleSpinBox* bulgeBox;
        QDoubleSpinBox* skewBox;
        QDoubleSpinBox* trapezoidBox;
    };
    const GalvoRow rows[2] = {
        {"Galvo_1_Sign", "Galvo_1_Scale", "Galvo_1_Bulge", "Galvo_1_Skew", "Galvo_1_Trapezoid", ui->cbG1_Reverse,
         ui->sbG1_Scale, ui->sbG1_Bulge, ui->sbG1_Skew, ui->sbG1_Trapezoid},
        {"Galvo_2_Sign", "Galvo_2_Scale", "Galvo_2_Bulge", "Galvo_2_Skew", "Galvo_2_Trapezoid", ui->cbG2_Reverse,
         ui->sbG2_Scale, ui->sbG2_Bulge, ui->sbG2_Skew, ui->sbG2_Trapezoid},
    };
    for (const GalvoRow& g : rows)
    {
        // Only the sign of the stored number counts here; Save writes it back as exactly -1 or 1.
        g.reverse->setChecked(GetFloat(r, g.sign, 1.0f) < 0.0f);
        const float scale = tablesOnly ? 1.0f : GetFloat(r, g.scale, 1.0f);
        // The record holds a fraction and the box a percentage: 0.95 is shown as 95.
        g.scaleBox->setValue(double(scale) * 100.0);
        if (!m_correctionInUse)
        {
            g.bulgeBox->setValue(double(GetFloat(r, g.bulge, 1.0f)));
            g.skewBox->setValue(double(GetFloat(r, g.skew, 1.0f)));
            g.trapezoidBox->setValue(double(GetFloat(r, g.trapezoid, 1.0f)));
        }
    }

    ui->sbJumpSpeed->setValue(int(GetFloat(r, "Default_JumpSpeed", 4000.0f)));
    ui->sbMinJumpDelay->setValue(GetInt(r, "Default_MinJumpDelay", 200));
    ui->sbMaxJumpDelay->setValue(GetInt(r, "Default_MaxJumpDelay", 400));
    ui->sbJumpDistLimit->setValue(double(GetFloat(r, "Default_MaxJumpDistance", 10.0f)));

    // Laser source.
    ui->cbFiberType->clear();
    for (const FiberType& f : kFiberTypes)
    {
        if (f.offered)
            ui->cbFiberType->addItem(QString::fromLatin1(f.name), f.id);
    }
    // Looks the entry up by its stored id, not by its row. An unknown id, or one that is not
    // offered, such as 8, falls back to the first entry.
    const int fiber = ui->cbFiberType->findData(GetInt(r, "Laser_FiberType", 0));
    ui->cbFiberType->setCurrentIndex(fiber >= 0 ? fiber : 0);
    // The fibre type comes before the laser type because the laser type handler reads the selected
    // fibre id.
    on_cbFiberType_currentIndexChanged(ui->cbFiberType->currentIndex());
    // Clamped because the number is used directly as a combo row.
    const int laserType = std::clamp(GetInt(r, "Laser_Type", Laser_Fiber), 0, ui->cbLaserType->count() - 1);
    ui->cbLaserType->setCurrentIndex(laserType);
    on_cbLaserType_currentIndexChanged(laserType);

    ui->sbMinFreq->setValue(double(GetFloat(r, "Laser_MinFreq", 20.0f)));
    ui->sbMaxFreq->setValue(double(GetFloat(r, "Laser_MaxFreq", 80.0f)));
    ui->sbTicklePulse->setValue(double(GetFloat(r, "Laser_TicklePulse", 1.0f)));
    ui->sbTickleFreq->setValue(double(GetFloat(r, "Laser_TickleFreq", 5.0f)));
    ui->cbEnableTickle->setChecked(GetBool(r, "Laser_TickleEnable", true));
    ui->cbEnablePWM->setChecked(GetBool(r, "Laser_PWMEnabled", true));
    ui->cbEnableOnDemand->setChecked(GetBool(r, "Laser_OscillatorOnDemand", false));
    ui->cbEnableQPulseWidth->setChecked(GetBool(r, "Laser_QPulseWidthEnabled", false));
    ui->sbUVMinPulse->setValue(double(GetFloat(r, "Laser_UV_MinPulse", 1.0f)));
    ui->sbUVMaxPulse->setValue(double(GetFloat(r, "Laser_UV_MaxPulse", 20.0f)));
    ui->sbSPISimmer->setValue(double(GetFloat(r, "Laser_SPI_Simmer", 0.0f)));
    // The analogue output box exists for the BSL type only; for others it is both disabled and
    // hidden.
    if (IsBsl())
        ui->cbEnableAnalogOut->setChecked(GetBool(r, "Laser_AnalogEnabled", false));
    else
    {
        ui->cbEnableAnalogOut->setEnabled(false);
        ui->cbEnableAnalogOut->setVisible(false);
    }
    // Repeated here because the PWM box was loaded after the laser type handler had applied the
    // rule with the box's earlier state.
    ApplyFrequencyRule();
    // The record holds a thousand times the number shown: the default 8000 appears as 8. Save
    // multiplies it back.
    ui->sbOpenMODelay->setValue(double(GetFloat(r, "Laser_OpenMODelay", 8000.0f)) / 1000.0);
    ui->cbEnableFPK->setChecked(GetBool(r, "Laser_CO2FPKEnable", false));
    ui->sbFPKStart->setValue(double(GetFloat(r, "Laser_CO2FPKStart", 10.0f)));
    ui->sbFPKIncrement->setValue(double(GetFloat(r, "Laser_CO2FPKIncrement", 10.0f)));

    // Ports.
    LoadPort(ui->cbReadyPort, ui->pbReadyHiLo, "ReadyPortBit", "ReadyBitHigh");
    LoadPort(ui->cbBusyPort, ui->pbBusyHiLo, "BusyPortBit", "BusyBitHigh");
    LoadPort(ui->cbRedLightPort, ui->pbRedLightHiLo, "RedLightPortBit", "RedLightBitHigh");
    LoadPort(ui->cbStartFramePort, ui->pbStartFrameHiLo, "StartFramePortBit", "StartFrameBitHigh");
    LoadPort(ui->cbStartMarkPort, ui->pbStartMarkHiLo, "StartMarkPortBit", "StartMarkBitHigh");
    LoadPort(ui->cbStopMarkPort, ui->pbStopMarkHiLo, "StopMarkPortBit", "StopMarkBitHigh");
    LoadPort(ui->cbDoorProtectPort, ui->pbDoorProtectHiLo, "DoorProtectPortBit", "DoorProtectBitHigh");
    LoadPort(ui->cbDoneMarkPort, ui->pbDoneMarkHiLo, "DoneMarkPortBit", "DoneMarkBitHigh");
    ui->cbStartMarkPulseMode->setChecked(GetBool(r, "StartMarkPulseMode", true));
    ui->sbDoneMarkDuration->setValue(GetInt(r, "DoneMarkDuration", 50));
    ui->cbRedLightAlways->setChecked(GetBool(r, "RedLightAlways", false));
    ui->cbRedLightBlanking->setChecked(GetBool(r, "RedLightBlanking", false));
    ui->sbRedLightDelay->setValue(GetInt(r, "RedLightJumpDelay", 100));
    const bool focus = bslDriver;
    ui->lblFocusLight->setVisible(focus);
    ui->cbFocusLightPort->setVisible(focus);
    ui->pbFocusLightHiLo->setVisible(focus);
    if (focus)
        LoadPort(ui->cbFocusLightPort, ui->pbFocusLightHiLo, "FocusLightPortBit", "FocusLightBitHigh");
    // Called directly so that the red light options are also right when the port was already on
    // this row.
    on_cbRedLightPort_currentIndexChanged(ui->cbRedLightPort->currentIndex());

    ui->cbJobFinishedSound->setChecked(GetBool(r, "PlayCompletionSound", false));
    ui->cbRequireFraming->setChecked(GetBool(r, "RequireFrameBeforeStart", true));

    // The second laser source.
    const bool second = d->SupportsSecondLaserSelect();
    // Without support for a second source these controls are hidden, and Save leaves their
    // settings untouched.
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblChooseLaser2, ui->cbChooseLaser2Port,
                                                      ui->pbChooseLaser2HiLo, ui->cbEnableAnalogOut_Laser2})
        w->setVisible(second);
    if (second)
    {
        // The 17 rows are "no port" and bits 0 to 15, so the added row 17 is stored as 16. The
        // count test keeps a second Load from adding it twice. It has to come before LoadPort:
        // with only 17 rows a stored 16 would be clamped to row 16, which means bit 15.
        if (d->SupportsAutoLaserSelect() && ui->cbChooseLaser2Port->count() == 17)
            ui->cbChooseLaser2Port->addItem(QStringLiteral("Automatic"));
        LoadPort(ui->cbChooseLaser2Port, ui->pbChooseLaser2HiLo, "ChooseLaser2PortBit", "ChooseLaser2BitHigh");
        if (bslDriver)
        {
            ui->cbEnableAnalogOut_Laser2->setChecked(GetBool(r, "Laser2_AnalogEnabled", false));
            ui->cbEnableAnalogOut_Laser2->setEnabled(ui->cbChooseLaser2Port->currentIndex() >= 1);
        }
        else
            ui->cbEnableAnalogOut_Laser2->setVisible(false);
    }

    // Simulation: the galvo defaults under the stored values.
    MachineLimits limits;
    limits.SetGalvoDefaults();
    MotionSimulator::ReadSettings(limits, r);
    ShowMachineLimits(*ui, limits);
    ui->pbReadSimParams->setVisible(d->SupportsMachineLimits());

    ui->cbChecklist->setChecked(GetBool(r, "Checklist", false));
    ui->cbSaveRotaryConfig->setChecked(GetBool(r, "SaveRotaryConfig", false));

    // Sized only now, because the size hint depends on which controls were hidden or shown above.
    resize(sizeHint() + QSize(20, 20));
    UpdateUnits(DisplayUnits().system);
    // Polls the inputs about fifty times a second. The test keeps a further Load from starting a
    // second timer whose id would replace the first, which could then no longer be stopped.
    if (m_timerId == 0)
        m_timerId = startTimer(20, Qt::CoarseTimer);
}

// For CO2 and UV sources the frequency limits can be edited only while PWM is on. For the other
// sources the PWM box has no say and the limits stay editable.
void DeviceSettingsDialog_Galvo::ApplyFrequencyRule()
{
    const int type = ui->cbLaserType->currentIndex();
    const bool enabled = (type == Laser_CO2 || type == Laser_UV) ? ui->cbEnablePWM->isChecked() : true;
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->lblMinFreq, ui->lblMaxFreq, ui->sbMinFreq, ui->sbMaxFreq})
        w->setEnabled(enabled);
}

// Enables just the controls that belong to the chosen source. Disabled controls keep their values,
// so switching to another source and back loses nothing, and Save still writes nearly all of them.
void DeviceSettingsDialog_Galvo::on_cbLaserType_currentIndexChanged(int index)
{
    const bool fiber = index == Laser_Fiber;
    const bool co2 = index == Laser_CO2;
    const bool uv = index == Laser_UV;
    const bool spi = index == Laser_SPI;
    ui->cbFiberType->setEnabled(fiber);
    const int fiberId = ui->cbFiberType->currentData().toInt();
    // The pulse width option needs a fibre source with id 1 or 3. The same condition stands in
    // on_cbFiberType_currentIndexChanged, and the two must be changed together, since either combo
    // box can alter the result.
    ui->cbEnableQPulseWidth->setEnabled(fiber && (fiberId == 1 || fiberId == 3));
    for (QWidget* w : std::initializer_list<QWidget*>{ui->lblOpenMODelay, ui->sbOpenMODelay, ui->cbEnableOnDemand})
        w->setEnabled(fiber);
    ui->cbEnablePWM->setEnabled(co2 || uv);
    if (IsBsl())
        ui->cbEnableAnalogOut->setEnabled(co2);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->cbEnableTickle, ui->lblTicklePulse, ui->sbTicklePulse,
                                                      ui->lblTickleFreq, ui->sbTickleFreq, ui->cbEnableFPK,
                                                      ui->lblFPKStart, ui->sbFPKStart, ui->lblFPKIncrement,
                                                      ui->sbFPKIncrement})
        w->setEnabled(co2 || uv);
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui->lblUVMinPulse, ui->sbUVMinPulse, ui->lblUVMaxPulse, ui->sbUVMaxPulse})
        w->setEnabled(uv);
    ui->lblSPISimmer->setEnabled(spi);
    ui->sbSPISimmer->setEnabled(spi);
    ApplyFrequencyRule();
}

// Clearing the list in Load can bring index -1 here, for which the option is disabled.
void DeviceSettingsDialog_Galvo::on_cbFiberType_currentIndexChanged(int index)
{
    const int id = ui->cbFiberType->itemData(index).toInt();
    ui->cbEnableQPulseWidth->setEnabled(index >= 0 && (id == 1 || id == 3) &&
                                        ui->cbLaserType->currentIndex() == Laser_Fiber);
}

void DeviceSettingsDialog_Galvo::on_cbEnablePWM_stateChanged(int state)
{
    Q_UNUSED(state);
    ApplyFrequencyRule();
}

// Keeps exactly one of the two boxes checked: clearing one checks the other. The partner's signals
// are blocked during the change so that its handler does not answer back, and the earlier blocking
// state is restored instead of simply being switched off.
void DeviceSettingsDialog_Galvo::on_cbGalvo1IsX_stateChanged(int state)
{
    const bool blocked = ui->cbGalvo2IsX->blockSignals(true);
    ui->cbGalvo2IsX->setChecked(state == Qt::Unchecked);
    ui->cbGalvo2IsX->blockSignals(blocked);
}

void DeviceSettingsDialog_Galvo::on_cbGalvo2IsX_stateChanged(int state)
{
    const bool blocked = ui->cbGalvo1IsX->blockSignals(true);
    ui->cbGalvo1IsX->setChecked(state == Qt::Unchecked);
    ui->cbGalvo1IsX->blockSignals(blocked);
}

// The field is square, so the height takes the width's number directly; both boxes show the same
// unit.
void DeviceSettingsDialog_Galvo::on_sbPageWidth_valueChanged(double value)
{
    ui->sbPageHeight->setValue(value);
}

// The level handlers pass the button's new state on to SetLevel to refresh its text and icon.
// Nothing reaches the record until SavePort reads the checked state.
void DeviceSettingsDialog_Galvo::on_pbReadyHiLo_clicked(bool checked) { SetLevel(ui->pbReadyHiLo, checked); }
void DeviceSettingsDialog_Galvo::on_pbBusyHiLo_clicked(bool checked) { SetLevel(ui->pbBusyHiLo, checked); }
void DeviceSettingsDialog_Galvo::on_pbRedLightHiLo_clicked(bool checked) { SetLevel(ui->pbRedLightHiLo, checked); }
void DeviceSettingsDialog_Galvo::on_pbStartFrameHiLo_clicked(bool checked)
{
    SetLevel(ui->pbStartFrameHiLo, checked);
}
void DeviceSettingsDialog_Galvo::on_pbStartMarkHiLo_clicked(bool checked)
{
    SetLevel(ui->pbStartMarkHiLo, checked);
}
void DeviceSettingsDialog_Galvo::on_pbStopMarkHiLo_clicked(bool checked) { SetLevel(ui->pbStopMarkHiLo, checked); }
void DeviceSettingsDialog_Galvo::on_pbDoorProtectHiLo_clicked(bool checked)
{
    SetLevel(ui->pbDoorProtectHiLo, checked);
}
void DeviceSettingsDialog_Galvo::on_pbDoneMarkHiLo_clicked(bool checked) { SetLevel(ui->pbDoneMarkHiLo, checked); }
void DeviceSettingsDialog_Galvo::on_pbChooseLaser2HiLo_clicked(bool checked)
{
    SetLevel(ui->pbChooseLaser2HiLo, checked);
}
void DeviceSettingsDialog_Galvo::on_pbFocusLightHiLo_clicked(bool checked)
{
    SetLevel(ui->pbFocusLightHiLo, checked);
}

// Row 0 is "no port", for which blanking and jump delay have no use and are disabled.
void DeviceSettingsDialog_Galvo::on_cbRedLightPort_currentIndexChanged(int index)
{
    const bool set = index >= 1;
    ui->lblRedLightBlanking->setEnabled(set);
    ui->cbRedLightBlanking->setEnabled(set);
    ui->sbRedLightDelay->setEnabled(set);
}

void DeviceSettingsDialog_Galvo::on_cbDoneMarkPort_currentIndexChanged(int index)
{
    ui->lblDoneMarkDuration->setEnabled(index > 0);
    ui->sbDoneMarkDuration->setEnabled(index > 0);
}

void DeviceSettingsDialog_Galvo::on_cbChooseLaser2Port_currentIndexChanged(int index)
{
    ui->cbEnableAnalogOut_Laser2->setEnabled(index >= 1);
}

// Keeps the minimum from exceeding the maximum by moving the other box: a minimum of 500 against a
// maximum of 400 raises the maximum to 500. It waits for the end of editing, because half-typed
// numbers would move the partner too. While typing a maximum of 300, the first digit 3 would
// otherwise pull a minimum of 200 down to 3.
void DeviceSettingsDialog_Galvo::on_sbMinJumpDelay_editingFinished()
{
    if (ui->sbMinJumpDelay->value() > ui->sbMaxJumpDelay->value())
        ui->sbMaxJumpDelay->setValue(ui->sbMinJumpDelay->value());
}

// The mirror case: a maximum below the minimum lowers the minimum. Values set in code do not emit
// editingFinished, so the two handlers do not set each other off and Load may fill the boxes in
// either order.
void DeviceSettingsDialog_Galvo::on_sbMaxJumpDelay_editingFinished()
{
    if (ui->sbMaxJumpDelay->value() < ui->sbMinJumpDelay->value())
        ui->sbMinJumpDelay->setValue(ui->sbMaxJumpDelay->value());
}

// Takes over a correction file according to the device type. The record is not touched: the path
// and the values derived from it stay in the form until Save.
void DeviceSettingsDialog_Galvo::on_pbLoadCorFile_clicked()
{
    int filter = 0;
    const QStringList files = RunFileDialog(this, tr("Load Correction File"),
                                            {tr("Correction File (*.cor)")}, filter, QString(), FileDialog_Open);
    // A cancelled dialog, an empty name or a path that is no regular file leaves the form as it
    // was.
    if (files.isEmpty() || files.first().isEmpty() || !QFileInfo(files.first()).isFile())
        return;
    const QString path = files.first();
    if (IsJcz())
    {
        CorrectionFile file;
        file.SetFileName(path);
        // A file that cannot be read as a correction leaves the path and all values unchanged.
        if (!file.IsValid())
            return;
        ui->leCorFilePath->setText(path);
        if (file.HasTableData())
        {
            // The table now describes the field, so its size is taken from the file, the scales go
            // to 100 % and the shape factors to 1. A scale changed after this makes Save record an
            // override.
            m_correctionInUse = true;
            m_scaleOverride = false;
            SetFieldBoxes(file.fieldSize, file.fieldSize);
            ui->sbG1_Scale->setValue(100.0);
            ui->sbG2_Scale->setValue(100.0);
            for (QDoubleSpinBox* box : {ui->sbG1_Bulge, ui->sbG1_Skew, ui->sbG1_Trapezoid, ui->sbG2_Bulge,
                                        ui->sbG2_Skew, ui->sbG2_Trapezoid})
                box->setValue(1.0);
            ui->sbPageWidth->setEnabled(false);
        }
        else
        {
            // Without a table the file still supplies six factors. The box order must match
            // headerFactors: bulge, skew and trapezoid of galvo 1, then the same of galvo 2.
            QDoubleSpinBox* boxes[6] = {ui->sbG1_Bulge, ui->sbG1_Skew, ui->sbG1_Trapezoid,
                                        ui->sbG2_Bulge, ui->sbG2_Skew, ui->sbG2_Trapezoid};
            for (int i = 0; i < 6; ++i)
                boxes[i]->setValue(file.headerFactors[i]);
            m_correctionInUse = false;
            ui->sbPageWidth->setEnabled(true);
        }
        // In both cases the shape values now come from the file, so they are closed to editing.
        SetShapeControlsEnabled(false);
        return;
    }
    // For this type the file's contents are not examined. The scales are locked as well, in
    // addition to field width and shape.
    if (IsBsl())
    {
        ui->leCorFilePath->setText(path);
        m_correctionInUse = true;
        m_scaleOverride = false;
        SetScaleControlsEnabled(false);
        ui->sbPageWidth->setEnabled(false);
        SetShapeControlsEnabled(false);
    }
}

void DeviceSettingsDialog_Galvo::on_pbClearCorFile_clicked()
{
    ui->leCorFilePath->clear();
    SetShapeControlsEnabled(true);
}

void DeviceSettingsDialog_Galvo::on_pbEditChecklist_clicked()
{
    EditChecklist();
}

// Runs the scale calibration for one galvo: 1 selects the first, any other number the second. The
// title names the axis from the check box as it stands now, saved or not. The scale goes to the
// runner and comes back as a percentage, as in the box.
void DeviceSettingsDialog_Galvo::CalibrateGalvo(int galvo)
{
    QCheckBox* isX = galvo == 1 ? ui->cbGalvo1IsX : ui->cbGalvo2IsX;
    QDoubleSpinBox* scale = galvo == 1 ? ui->sbG1_Scale : ui->sbG2_Scale;
    const QString axis = isX->isChecked() ? tr("X axis") : tr("Y axis");
    const QString title =
        galvo == 1 ? tr("Calibrate Galvo 1 (%1)").arg(axis) : tr("Calibrate Galvo 2 (%1)").arg(axis);
    double result = 0.0;
    // The runner is tested first because calling an empty std::function throws.
    if (!ScaleRunner() || !ScaleRunner()(this, title, scale->value(), result))
        return;
    // A zero or non-finite result is dropped and the old scale stays.
    if (result != 0.0 && std::isfinite(result))
        scale->setValue(result);
}

void DeviceSettingsDialog_Galvo::on_pbCalibrateG1_clicked() { CalibrateGalvo(1); }
void DeviceSettingsDialog_Galvo::on_pbCalibrateG2_clicked() { CalibrateGalvo(2); }

// Converts the percentages to fractions for the calculation and back afterwards. The size is
// passed in the unit on display, which does no harm to the scales because they depend only on the
// ratio of new to old size. For instance, 50 % and 80 % at size 100 become 60 % and 96 % at size
// 120.
void DeviceSettingsDialog_Galvo::on_pbCalibrateField_clicked()
{
    GalvoFieldCalibration c = GalvoFieldCalibration::From(ui->sbPageWidth->value(), ui->sbG1_Scale->value() / 100.0,
                                                          ui->sbG2_Scale->value() / 100.0);
    if (!FieldRunner() || !FieldRunner()(this, c))
        return;
    ui->sbPageWidth->setValue(c.newSize);
    ui->sbPageHeight->setValue(c.newSize);
    ui->sbG1_Scale->setValue(c.newScale1 * 100.0);
    ui->sbG2_Scale->setValue(c.newScale2 * 100.0);
}

void DeviceSettingsDialog_Galvo::on_pbReadSimParams_clicked()
{
    MachineLimits limits;
    // A failed or incomplete read leaves the values in the form untouched.
    if (ReadControllerLimits(limits))
        ShowMachineLimits(*ui, limits);
}

// Repaints only the lamps whose bit is set in `changed`: green for a set input, red for a clear
// one. With bits 0x0005 and changed 0x0004, only lamp 2 is redrawn, in green. m_lamps must already
// have been created, as painting on a null pixmap does not work.
void DeviceSettingsDialog_Galvo::DrawLamps(quint32 bits, quint32 changed)
{
    QPainter p(&m_lamps);
    QFont font = p.font();
    // A size in pixels keeps the numbers matched to the 12-pixel lamps whatever the screen's
    // resolution.
    font.setPixelSize(10);
    p.setFont(font);
    for (int n = 0; n < 16; ++n)
    {
        if (!(changed & (1u << n)))
            continue;
        // Lamps are 12 pixels wide at a spacing of 14: lamp 0 starts at 1, lamp 2 at 29 and lamp
        // 15 at 211, which fits the pixmap's width of 16 x 14 = 224.
        const QRect lamp(1 + 14 * n, 0, 12, 12);
        p.fillRect(lamp, (bits & (1u << n)) ? QColor(0, 192, 0) : QColor(192, 0, 0));
        p.setPen(Qt::black);
        p.drawText(QPoint(1 + 14 * n, 10), QString::number(n));
    }
}

// Reads the inputs on each tick and updates the lamps only when something changed. Ticks of other
// timers are passed on to QDialog.
void DeviceSettingsDialog_Galvo::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
    {
        QDialog::timerEvent(event);
        return;
    }
    // Without a connected driver the inputs read as zero, so all lamps turn red. The mask limits
    // the value to the sixteen lamps there are.
    quint32 bits = 0;
    if (driver && driver->IsConnected())
        bits = driver->ReadInputPorts() & 0xFFFFu;
    // The first tick creates the pixmap and draws every lamp from the last known state; the
    // comparison below then corrects those that differ.
    if (m_lamps.isNull())
    {
        m_lamps = QPixmap(224, 12);
        m_lamps.fill(Qt::transparent);
        DrawLamps(m_lastInputs, 0xFFFFu);
        ui->lblPortsDebug->setPixmap(m_lamps);
    }
    if (bits != m_lastInputs)
    {
        // The exclusive or marks the inputs that differ: going from 0x0005 to 0x0004 gives 0x0001,
        // so just lamp 0 is redrawn.
        DrawLamps(bits, bits ^ m_lastInputs);
        m_lastInputs = bits;
        // The label keeps its own copy of the pixmap, so it has to be handed over again after
        // drawing.
        ui->lblPortsDebug->setPixmap(m_lamps);
    }
}

// Polling ends before the record is written.
void DeviceSettingsDialog_Galvo::on_DeviceSettingsDialog_Galvo_accepted()
{
    StopTimer();
    Save();
}

// Also stops the timer when the dialog is cancelled, a path on which the accepted handler does not
// run.
void DeviceSettingsDialog_Galvo::on_DeviceSettingsDialog_Galvo_finished(int result)
{
    StopTimer();
    RestoreUnits(result);
}

// Writes the form into the record in place. Settings tied to a driver ability are written only
// when the driver has it, so the stored values of other devices survive.
void DeviceSettingsDialog_Galvo::Save()
{
    if (!device || !driver)
        return;
    DeviceRecord* r = device;
    Protocol* d = driver;
    const QString name = d->GetName();
    const ProtocolDescriptor* type = ProtocolDescriptor::FindByName(name);
    // The width is used for both sides. With a fixed bed size or an unknown driver the record
    // keeps its size.
    if (type && !type->fixedBedSize)
    {
        const double width = m_lengths.Mm(ui->sbPageWidth);
        r->width = float(width);
        r->height = float(width);
    }
    SaveUnits();
    // The process offset is switched off and cleared, whatever the record held before.
    r->enableProcessOffset = false;
    r->processOffsetX = 0.0f;
    r->processOffsetY = 0.0f;

    // Everything in this block applies to galvo drivers only; the checklist, the simulation values
    // and the rotary option below are written for any driver.
    if (d->IsGalvo())
    {
        r->SetSettingFloat(KEY("FrameSpeed"), float(ui->sbFrameSpeed->value()));
        r->SetSettingFloat(KEY("MaxSpeed"), float(ui->sbMaxSpeed->value()));
        r->SetSettingBool(KEY("Galvo_1_is_X"), ui->cbGalvo1IsX->isChecked());
        r->SetSettingInt(KEY("Default_LaserOn_TC"), ui->sbLaserOnTC->value());
        r->SetSettingInt(KEY("Default_LaserOff_TC"), ui->sbLaserOffTC->value());
        r->SetSettingInt(KEY("Default_End_TC"), ui->sbEndTC->value());
        r->SetSettingInt(KEY("Default_Polygon_TC"), ui->sbPolygonTC->value());
        // An empty path removes the key instead of storing an empty text.
        if (ui->leCorFilePath->text().isEmpty())
            r->RemoveSetting(KEY("CorrectionFile"));
        else
            r->SetSettingString(KEY("CorrectionFile"), ui->leCorFilePath->text());
        r->SetSettingFloat(KEY("FieldOffsetX"), float(ui->sbOffsetX->value()));
        r->SetSettingFloat(KEY("FieldOffsetY"), float(ui->sbOffsetY->value()));
        r->SetSettingFloat(KEY("FieldAngle"), float(ui->sbRotAngle->value()));
        r->SetSettingFloat(KEY("Galvo_1_Sign"), ui->cbG1_Reverse->isChecked() ? -1.0f : 1.0f);
        r->SetSettingFloat(KEY("Galvo_1_Scale"), float(ui->sbG1_Scale->value() / 100.0));
        r->SetSettingFloat(KEY("Galvo_1_Bulge"), float(ui->sbG1_Bulge->value()));
        r->SetSettingFloat(KEY("Galvo_1_Skew"), float(ui->sbG1_Skew->value()));
        r->SetSettingFloat(KEY("Galvo_1_Trapezoid"), float(ui->sbG1_Trapezoid->value()));
        r->SetSettingFloat(KEY("Galvo_2_Sign"), ui->cbG2_Reverse->isChecked() ? -1.0f : 1.0f);
        r->SetSettingFloat(KEY("Galvo_2_Scale"), float(ui->sbG2_Scale->value() / 100.0));
        r->SetSettingFloat(KEY("Galvo_2_Bulge"), float(ui->sbG2_Bulge->value()));
        r->SetSettingFloat(KEY("Galvo_2_Skew"), float(ui->sbG2_Skew->value()));
        r->SetSettingFloat(KEY("Galvo_2_Trapezoid"), float(ui->sbG2_Trapezoid->value()));
        // Scales other than 100 % while a correction is in use count as the user's own and are
        // flagged, so that the next Load shows them. With 95 and 100 the flag is set; with 100 and
        // 100 it is cleared. Without a correction it is false, since the stored scales then apply
        // in any case.
        m_scaleOverride = m_correctionInUse && !(ui->sbG1_Scale->value() == 100.0 && ui->sbG2_Scale->value() == 100.0);
        r->SetSettingBool(KEY("CorScaleOverride"), m_scaleOverride);
        r->SetSettingFloat(KEY("Default_JumpSpeed"), float(ui->sbJumpSpeed->value()));
        r->SetSettingInt(KEY("Default_MinJumpDelay"), ui->sbMinJumpDelay->value());
        r->SetSettingInt(KEY("Default_MaxJumpDelay"), ui->sbMaxJumpDelay->value());
        r->SetSettingFloat(KEY("Default_MaxJumpDistance"), float(ui->sbJumpDistLimit->value()));
        r->SetSettingInt(KEY("Laser_Type"), ui->cbLaserType->currentIndex());
        // Stores the id attached to the entry, not its row; with nothing selected the id is 0.
        r->SetSettingInt(KEY("Laser_FiberType"),
                         ui->cbFiberType->currentIndex() >= 0 ? ui->cbFiberType->currentData().toInt() : 0);
        r->SetSettingFloat(KEY("Laser_MinFreq"), float(ui->sbMinFreq->value()));
        r->SetSettingFloat(KEY("Laser_MaxFreq"), float(ui->sbMaxFreq->value()));
        r->SetSettingFloat(KEY("Laser_TicklePulse"), float(ui->sbTicklePulse->value()));
        r->SetSettingFloat(KEY("Laser_TickleFreq"), float(ui->sbTickleFreq->value()));
        r->SetSettingBool(KEY("Laser_TickleEnable"), ui->cbEnableTickle->isChecked());
        r->SetSettingBool(KEY("Laser_PWMEnabled"), ui->cbEnablePWM->isChecked());
        r->SetSettingBool(KEY("Laser_AnalogEnabled"), ui->cbEnableAnalogOut->isChecked());
        r->SetSettingBool(KEY("Laser_OscillatorOnDemand"), ui->cbEnableOnDemand->isChecked());
        // A tick left in a disabled box is stored as false, for example after changing from fibre
        // id 1 to id 0.
        r->SetSettingBool(KEY("Laser_QPulseWidthEnabled"),
                          ui->cbEnableQPulseWidth->isChecked() && ui->cbEnableQPulseWidth->isEnabled());
        r->SetSettingFloat(KEY("Laser_UV_MinPulse"), float(ui->sbUVMinPulse->value()));
        r->SetSettingFloat(KEY("Laser_UV_MaxPulse"), float(ui->sbUVMaxPulse->value()));
        r->SetSettingFloat(KEY("Laser_SPI_Simmer"), float(ui->sbSPISimmer->value()));
        // Turns the shown 8.5 back into 8500; rounding removes the small errors of the
        // multiplication.
        r->SetSettingFloat(KEY("Laser_OpenMODelay"), float(std::round(ui->sbOpenMODelay->value() * 1000.0)));
        r->SetSettingBool(KEY("Laser_CO2FPKEnable"), ui->cbEnableFPK->isChecked());
        r->SetSettingFloat(KEY("Laser_CO2FPKStart"), float(ui->sbFPKStart->value()));
        r->SetSettingFloat(KEY("Laser_CO2FPKIncrement"), float(ui->sbFPKIncrement->value()));
        SavePort(ui->cbReadyPort, ui->pbReadyHiLo, "ReadyPortBit", "ReadyBitHigh");
        SavePort(ui->cbBusyPort, ui->pbBusyHiLo, "BusyPortBit", "BusyBitHigh");
        SavePort(ui->cbRedLightPort, ui->pbRedLightHiLo, "RedLightPortBit", "RedLightBitHigh");
        SavePort(ui->cbStartFramePort, ui->pbStartFrameHiLo, "StartFramePortBit", "StartFrameBitHigh");
        SavePort(ui->cbStartMarkPort, ui->pbStartMarkHiLo, "StartMarkPortBit", "StartMarkBitHigh");
        SavePort(ui->cbStopMarkPort, ui->pbStopMarkHiLo, "StopMarkPortBit", "StopMarkBitHigh");
        SavePort(ui->cbDoorProtectPort, ui->pbDoorProtectHiLo, "DoorProtectPortBit", "DoorProtectBitHigh");
        SavePort(ui->cbDoneMarkPort, ui->pbDoneMarkHiLo, "DoneMarkPortBit", "DoneMarkBitHigh");
        r->SetSettingBool(KEY("StartMarkPulseMode"), ui->cbStartMarkPulseMode->isChecked());
        r->SetSettingInt(KEY("DoneMarkDuration"), ui->sbDoneMarkDuration->value());
        r->SetSettingBool(KEY("RedLightAlways"), ui->cbRedLightAlways->isChecked());
        r->SetSettingBool(KEY("RedLightBlanking"), ui->cbRedLightBlanking->isChecked());
        r->SetSettingInt(KEY("RedLightJumpDelay"), ui->sbRedLightDelay->value());
        if (name == QLatin1String("BSLFiber"))
            SavePort(ui->cbFocusLightPort, ui->pbFocusLightHiLo, "FocusLightPortBit", "FocusLightBitHigh");
        r->SetSettingFloat(KEY("RedDotOffsetX"), float(ui->sbPointerOffsetX->value()));
        r->SetSettingFloat(KEY("RedDotOffsetY"), float(ui->sbPointerOffsetY->value()));
        r->SetSettingFloat(KEY("RedDotScaleX"), float(ui->sbPointerScaleX->value()));
        r->SetSettingFloat(KEY("RedDotScaleY"), float(ui->sbPointerScaleY->value()));
        r->SetSettingFloat(KEY("RedDotRestX"), float(ui->sbPointerRestX->value()));
        r->SetSettingFloat(KEY("RedDotRestY"), float(ui->sbPointerRestY->value()));
        r->SetSettingBool(KEY("PlayCompletionSound"), ui->cbJobFinishedSound->isChecked());
        r->SetSettingBool(KEY("RequireFrameBeforeStart"), ui->cbRequireFraming->isChecked());
        if (d->SupportsSecondLaserSelect())
        {
            SavePort(ui->cbChooseLaser2Port, ui->pbChooseLaser2HiLo, "ChooseLaser2PortBit", "ChooseLaser2BitHigh");
            r->SetSettingBool(KEY("Laser2_AnalogEnabled"), ui->cbEnableAnalogOut_Laser2->isChecked());
        }
    }
    r->SetSettingBool(KEY("Checklist"), ui->cbChecklist->isChecked());
    MachineLimits limits;
    ReadMachineLimits(*ui, limits);
    // Only the eleven values of the form; the whitespace keys stay.
    const QLatin1StringView keys[] = {KEY("Sim_MaxSpeedX"),   KEY("Sim_MaxSpeedY"),       KEY("Sim_MaxAccelX"),
                                      KEY("Sim_MaxAccelY"),   KEY("Sim_ScanAccelX"),      KEY("Sim_ScanAccelY"),
                                      KEY("Sim_RapidSpeed"),  KEY("Sim_CornerTolerance"), KEY("Sim_GlobalFactor"),
                                      KEY("Sim_SpeedFactor"), KEY("Sim_MinCornerSpeed")};
    const float values[] = {limits.MaxSpeedX,       limits.MaxSpeedY,    limits.MaxAccelX,
                            limits.MaxAccelY,       limits.ScanAccelX,   limits.ScanAccelY,
                            limits.RapidSpeed,      limits.CornerTolerance, limits.GlobalFactor,
                            limits.SpeedFactor,     limits.MinCornerSpeed};
    for (int i = 0; i < 11; ++i)
        r->SetSettingFloat(keys[i], values[i]);
    r->SetSettingBool(KEY("SaveRotaryConfig"), ui->cbSaveRotaryConfig->isChecked());
}
