/*
 * Runs the camera panel: it lets the user pick a camera, connects it, shows its preview while that
 * is useful, and loads the current device's calibration and picture adjustments. A choice in the
 * camera box leads to ConnectCamera, and the capture object later answers through readyForCapture,
 * which enables the buttons and feeds the preview conditions. SetPreviewCondition turns those
 * conditions into one start or stop. Changes made to the box by code block its signals where the
 * choice stored in the device must survive. The capture object, the device and the main window
 * hooks may each be null and are tested before use.
 */
#include "camera/panel/CameraControlWidget.h"

#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/PartnerLensData.h"
#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlForm.h"
#include "widgets/QDynamicComboBox.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>

#include <chrono>
#include <cmath>

namespace
{
constexpr auto kPreferredFps = QLatin1StringView("preferredCameraFPS");
constexpr auto kBackgroundAdjust = QLatin1StringView("backgroundAdjust");

// The keys that tell whether a device has enough calibration to export.
const QLatin1StringView kExportKeys[] = {
    QLatin1StringView("cameraIsFisheye"), QLatin1StringView("cameraMatrix"),
    QLatin1StringView("distortionMatrix"), QLatin1StringView("inversePerspective"),
    QLatin1StringView("mapScale")};

QString Tr(const char* text)
{
    return QCoreApplication::translate("CameraControlWidget", text);
}

// Both sides must be 0 for the size to count as unknown; 1920 by 1080 gives "1920x1080".
QString SizeText(QSize size)
{
    if (size.width() == 0 && size.height() == 0)
        return Tr("unknown resolution");
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// An action of the main window's form, found by its object name.
QAction* WindowAction(const char* name)
{
    // Gives null both when there is no main window and when it has no such action, so callers test
    // one pointer before adding it to a menu.
    QWidget* window = MainWindowWidget();
    return window ? window->findChild<QAction*>(QLatin1String(name)) : nullptr;
}

void RegisterCamInfo()
{
    // The static local makes the registration run once per process, however many panels are
    // created. A registered name lets Qt carry the type through queued connections.
    static const int id = qRegisterMetaType<KWCamInfo>("KWCamInfo");
    Q_UNUSED(id);
}
} // namespace

CameraControlWidget::CameraControlWidget(QWidget* parent)
    : QDockWidget(parent), ui(std::make_unique<CameraControlForm>())
{
    RegisterCamInfo();
    ui->setupUi(this);
    ui->pbSave->setEnabled(true);
    ui->pbTrace->setEnabled(false);
    ui->pbUpdateOverlay->setEnabled(false);
    SetDefaultLens();
    // The clock is monotonic, so setting the system time cannot shorten or stretch a wait. Its
    // zero point has no meaning; use differences between two readings.
    gridWaits.clockMs = []
    {
        return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now().time_since_epoch())
                          .count());
    };
    gridWaits.sleep = [](int ms) { QThread::msleep(ulong(ms)); };
    gridWaits.processEvents = [] { QCoreApplication::processEvents(); };
    settingDescriptions = BuildSettingDescriptions();
    for (const char* key : {"exposure", "brightness", "contrast", "whitebalance", "hue", "focus", "zoom",
                            "pan", "tilt", "roll"})
        AddSettingControl(QLatin1String(key));
    ui->twCameraOptions->setCurrentIndex(0);
    wantedCameraId.clear();

    // These connections last as long as the panel, unlike the three that ConnectCamera makes anew
    // for each camera. If there is no capture object at this moment, they are not made.
    if (CameraCap* cap = GetCameraCap())
    {
        connect(&cap->Sources(), &VisionSourceList::deviceChange, this, &CameraControlWidget::devicesChanged);
        connect(cap, &CameraCap::settingsUpdate, this, &CameraControlWidget::settingsUpdated);
        connect(&settingsPollTimer, &QTimer::timeout, cap, &CameraCap::RequestSettings);
    }
    if (CaptureHooks* window = GetCaptureHooks())
        window->SetCameraCaptureEnabled(false);

    // An empty message hides the status tab, so the panel opens without it.
    ShowStatusMessage(QString());

    settingsPollTimer.setTimerType(Qt::CoarseTimer);
    settingsPollTimer.start(500);
    hideTimer.setTimerType(Qt::CoarseTimer);
    hideTimer.setSingleShot(true);
    connect(&hideTimer, &QTimer::timeout, this, &CameraControlWidget::dockVisibilityTimeout);
    connect(this, &QDockWidget::visibilityChanged, this, &CameraControlWidget::dockVisibilityChanged);

    // Comes after setupUi, which gives the widgets the names that the slots are matched against,
    // and after the index changes above, which therefore run no on_ slot.
    QMetaObject::connectSlotsByName(this);
}

CameraControlWidget::~CameraControlWidget()
{
    settingsPollTimer.stop();
    hideTimer.stop();
    // Needs the form, since it writes to labels and buttons, so it has to run before ui is
    // destroyed.
    DisconnectCamera();
    // The callback in CameraPreferencesChanged tests its copy of this token before it uses the
    // panel.
    lifetimeToken.Cancel();
    previewToken.Cancel();
    qDeleteAll(settingRows);
    settingRows.clear();
}

void CameraControlWidget::SetDefaultLens()
{
    // OpenCV's layout: focal lengths in pixels on the diagonal, the optical centre in the third
    // column. A point straight ahead thus lands near pixel (1415.4, 1034.6). The matrix starts as
    // zeros because the remaining cells are not written.
    cv::Mat k = cv::Mat::zeros(3, 3, CV_64F);
    k.at<double>(0, 0) = 1483.8502589088248;
    k.at<double>(1, 1) = 1484.0865846660035;
    k.at<double>(0, 2) = 1415.4422848922031;
    k.at<double>(1, 2) = 1034.6199453259687;
    k.at<double>(2, 2) = 1.0;
    calibration.cameraMatrix = k;
    // Five coefficients in OpenCV's order k1, k2, p1, p2, k3. The matrix is created uninitialised,
    // so each of the five has to be assigned.
    cv::Mat d(5, 1, CV_64F);
    d.at<double>(0, 0) = -0.40652154361315296;
    d.at<double>(1, 0) = 0.2044621542752187;
    d.at<double>(2, 0) = 0.0001595361769587702;
    d.at<double>(3, 0) = 0.00025960475794754834;
    d.at<double>(4, 0) = -0.0566932939336911;
    calibration.distortionMatrix = d;
    // The stand-by lens does not count as a calibration, so the tool tip reports the camera as not
    // calibrated until real data is loaded.
    calibration.isCalibrated = false;
}

void CameraControlWidget::Retranslate()
{
    // The form's texts alone are not enough: the setting descriptions and the camera tool tip hold
    // strings already translated, so they are built again.
    ui->retranslateUi(this);
    settingDescriptions = BuildSettingDescriptions();
    UpdateStatusTip();
}

KWCamInfo CameraControlWidget::CurrentInfo() const
{
    const QVariant data = ui->cbCamera->currentData();
    // The "None" row carries an empty QVariant, which does not convert, so it yields a default
    // KWCamInfo.
    return data.canConvert<KWCamInfo>() ? data.value<KWCamInfo>() : KWCamInfo();
}

QString CameraControlWidget::CurrentCameraId() const
{
    if (ui->cbCamera->currentIndex() < 0)
        return QString();
    return CurrentInfo().id;
}

void CameraControlWidget::SetButtonsEnabled(bool enabled)
{
    ui->pbUpdateOverlay->setEnabled(enabled);
    ui->pbTrace->setEnabled(enabled);
    ui->pbSave->setEnabled(enabled);
}

// --- choosing the camera

void CameraControlWidget::on_cbCamera_popupShown()
{
    CameraCap* cap = GetCameraCap();
    QDynamicComboBox* box = ui->cbCamera;
    // Clearing and refilling would otherwise emit currentIndexChanged, and that slot would close
    // the open camera and erase the device's remembered one just because the list was opened.
    const QSignalBlocker blocker(box);
    const int previousIndex = box->currentIndex();
    const KWCamInfo previous = CurrentInfo();
    box->clear();
    box->addItem(Tr("None"), QVariant());
    int keep = std::max(previousIndex, 0);
    int fallback = keep;
    const int n = cap ? cap->ListCameras() : 0;
    for (int i = 0; i < n; ++i)
    {
        // Row 0 is "None", so camera i sits in row i + 1.
        const int p = i + 1;
        const auto& choice = cap->CameraChoices().at(i);
        const KWCamInfo info{choice.first, choice.second};
        if (info.id == previous.id)
            fallback = p;
        // The old row now holds another camera, so the row found by id is used instead. Say A was
        // in row 1 and the new list is B, A: row 1 sets keep to -1, row 2 sets fallback to 2, and
        // A stays selected.
        if (p == keep && info.id != previous.id)
            keep = -1;
        box->addItem(info.name, QVariant::fromValue(info));
    }
    box->setCurrentIndex(keep >= 0 ? keep : fallback);
}

void CameraControlWidget::on_cbCamera_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    DeviceRecord* device = GetCurrentDevice();
    const QVariant data = ui->cbCamera->currentData();
    if (!data.canConvert<KWCamInfo>())
    {
        DisconnectCamera();
        settingsClear();
        if (CameraCap* cap = GetCameraCap())
            cap->FillPreferredFpsChoice(ui->cbCameraFPS);
        if (device)
        {
            device->lastCamera.clear();
            device->lastCameraName.clear();
        }
        return;
    }
    const KWCamInfo info = data.value<KWCamInfo>();
    ConnectCamera(info);
    if (device)
    {
        // The choice is stored whatever ConnectCamera returned, so the device remembers the camera
        // the user picked even if it did not open.
        device->lastCamera = info.id;
        device->lastCameraName = info.name;
    }
}

bool CameraControlWidget::ConnectCamera(const KWCamInfo& info)
{
    // Drops the previous camera's connections first; otherwise each signal would reach the panel
    // twice after a second connect.
    DisconnectCamera();
    lastRequestId = -1;
    LoadCameraSettings();
    calibration.ClearSamples();
    CameraCap* cap = GetCameraCap();
    if (!cap)
        return false;
    // The connections are made before SelectCamera, so a signal emitted while the camera is being
    // selected is not missed.
    m_readyConnection =
        connect(cap, &CameraCap::readyForCapture, this, &CameraControlWidget::readyForCapture);
    m_photoConnection =
        connect(cap, &CameraCap::processCapturedImage, this, &CameraControlWidget::processCapturedImage);
    m_errorConnection =
        connect(cap, &CameraCap::displayCaptureError, this, &CameraControlWidget::DisplayCaptureError);
    return cap->SelectCamera(info.id);
}

void CameraControlWidget::DisconnectCamera()
{
    StopPreview();
    if (CameraCap* cap = GetCameraCap())
        cap->CloseCamera();
    traceRequested = false;
    UpdateStatusTip();
    SetButtonsEnabled(false);
    if (CaptureHooks* window = GetCaptureHooks())
        window->SetCameraCaptureEnabled(false);
    // Dropped after CloseCamera, so a signal emitted directly during closing still arrives here.
    disconnect(m_readyConnection);
    disconnect(m_photoConnection);
    disconnect(m_errorConnection);
}

void CameraControlWidget::SelectCameraById(const QString& id)
{
    // Remembered even when the camera cannot be found, so that devicesChanged can try again once
    // it is plugged in.
    wantedCameraId = id;
    CameraCap* cap = GetCameraCap();
    if (id.isEmpty())
    {
        // If row 0 is already current, Qt emits nothing and the slot does not run, which is why
        // the settings are loaded and cleared explicitly below.
        ui->cbCamera->setCurrentIndex(0);
        LoadCameraSettings();
        settingsClear();
        if (cap)
            cap->FillPreferredFpsChoice(ui->cbCameraFPS);
        return;
    }
    // The box may still name a camera the facade has let go (a new set of
    // sources): only a camera that is really connected counts as current.
    if (id == CurrentCameraId() && cap && cap->HasCamera() && cap->CameraId() == id)
    {
        LoadCameraSettings();
        calibration.ClearSamples();
        return;
    }
    on_cbCamera_popupShown();
    const VisionDevice* device = cap ? cap->Sources().FindDeviceId(id, true) : nullptr;
    if (device)
    {
        for (int i = 1; i < ui->cbCamera->count(); ++i)
        {
            const QVariant data = ui->cbCamera->itemData(i);
            if (!data.canConvert<KWCamInfo>() || data.value<KWCamInfo>().id != device->id)
                continue;
            // The refresh may have left this row selected already. Setting the same index emits no
            // signal, so the slot is called by hand to make the connection.
            if (ui->cbCamera->currentIndex() == i)
                on_cbCamera_currentIndexChanged(i);
            else
                ui->cbCamera->setCurrentIndex(i);
            return;
        }
    }
    DisconnectCamera();
    {
        // With signals on, the change to "None" would run the slot and clear device->lastCamera,
        // losing the choice just because the camera is absent now.
        const QSignalBlocker blocker(ui->cbCamera);
        ui->cbCamera->setCurrentIndex(0);
    }
    LoadCameraSettings();
}

void CameraControlWidget::devicesChanged()
{
    qDebug() << "devices changed";
    CameraCap* cap = GetCameraCap();
    // A connected camera is left alone when other devices come or go.
    if (cap && cap->HasCamera())
        return;
    SelectCameraById(wantedCameraId);
}

void CameraControlWidget::readyForCapture(bool ready)
{
    SetButtonsEnabled(ready);
    if (CaptureHooks* window = GetCaptureHooks())
        window->SetCameraCaptureEnabled(ready);
    UpdateStatusTip();
    if (CameraCap* cap = GetCameraCap())
    {
        cap->FillFpsChoices(ui->cbCameraFPS);
        cap->RequestSettings();
    }
    SetPreviewCondition(CameraReady, ready);
}

// --- the preview

void CameraControlWidget::SetPreviewCondition(int index, bool value)
{
    if (index < 0 || index >= int(conditions.size()))
        return;
    conditions[size_t(index)] = value;
    // A ready camera is required in each case. Beyond that, a grid capture is enough by itself,
    // even with the dock hidden; without one, the dock must be visible and the display switched
    // on.
    const bool run = conditions[CameraReady] &&
                     (conditions[GridCaptureRunning] || (conditions[DockVisible] && conditions[DisplayOn]));
    // A changed condition often leaves the outcome the same, and then a running preview is not
    // restarted.
    if (run == previewRunning)
        return;
    if (run)
    {
        // The old token stays cancelled for the earlier preview, and the new one gets a token of
        // its own.
        previewToken.Cancel();
        previewToken = Cancellable();
        if (CameraCap* cap = GetCameraCap())
            cap->StartPreview(ui->swPreviewStack, previewToken);
        previewRunning = true;
    }
    else
    {
        StopPreview();
        previewRunning = false;
    }
}

void CameraControlWidget::StopPreview()
{
    previewToken.Cancel();
    CameraCap* cap = GetCameraCap();
    if (cap)
        cap->StopPreview();
    ui->swPreviewStack->setToolTip(QString());
    // Empties the label so that the last frame does not stay on screen as if it were live.
    if (QLabel* label = CameraCap::PreviewLabel(ui->swPreviewStack))
        label->setPixmap(QPixmap());
}

void CameraControlWidget::dockVisibilityChanged(bool visible)
{
    if (!visible)
    {
        // Hiding takes effect after a delay. If the dock is shown again within hideDelayMs, the
        // timer is stopped and the preview runs on without a restart.
        hideTimer.start(hideDelayMs);
        return;
    }
    hideTimer.stop();
    SetPreviewCondition(DockVisible, true);
}

void CameraControlWidget::dockVisibilityTimeout()
{
    SetPreviewCondition(DockVisible, false);
}

void CameraControlWidget::on_cbCameraFPS_currentIndexChanged(int index)
{
    Q_UNUSED(index);
    DeviceRecord* device = GetCurrentDevice();
    if (!device)
        return;
    const QVariant data = ui->cbCameraFPS->currentData();
    const float rate = data.isValid() ? data.toFloat() : 0.0f;
    // No rate means no preference, so the key is removed rather than stored as 0. A choice of 30
    // is stored as 30; an entry without data gives 0 and removes it.
    if (std::fabs(rate) < 0.01f)
        device->RemoveSetting(kPreferredFps);
    else
        device->SetSettingFloat(kPreferredFps, rate);
    LaserEvent::Send(LaserEvent_CameraPrefsChanged);
}

void CameraControlWidget::CameraPreferencesChanged()
{
    CameraCap* cap = GetCameraCap();
    if (!cap || !cap->HasCamera())
        return;
    qDebug() << "CAMERA_CONTROL: prefs changed, restarting camera";
    StopPreview();
    const Cancellable alive = lifetimeToken;
    cap->StopCamera(
        [this, alive]
        {
            if (alive.IsCancelled())
                return;
            // The box is read when the callback runs, not when the stop was requested, so a
            // selection changed in between is honoured and "None" leaves the camera off.
            const QVariant data = ui->cbCamera->currentData();
            if (data.canConvert<KWCamInfo>())
                ConnectCamera(data.value<KWCamInfo>());
        });
}

// --- the device's camera data

void CameraControlWidget::LoadCameraSettings()
{
    DeviceRecord* device = GetCurrentDevice();
    // Without a device, the values loaded earlier stay as they are.
    if (!device)
        return;
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->KeepsCameraCalibration())
        PartnerLensData(driver, PartnerLensOp::Restore);
    calibration.ReadJson(*device);
    UpdateStatusTip();

    QList<double> adjust;
    // The stored order is width, height, X shift, Y shift, so 2, 1, 10, -5 means 2% and 1% with
    // shifts of 10 mm and -5 mm. A list of another length is ignored as a whole and the boxes go
    // to 0.
    const bool four = device->GetSettingFloatList(kBackgroundAdjust, adjust) && adjust.size() == 4;
    ui->sbWidth->setValue(four ? adjust[0] : 0.0);
    ui->sbHeight->setValue(four ? adjust[1] : 0.0);
    ui->sbXShift->setValue(four ? adjust[2] : 0.0);
    ui->sbYShift->setValue(four ? adjust[3] : 0.0);

    // Defaults are set before reading, so values from the device loaded earlier do not carry over.
    // The default offset is the middle of the default 640 by 480 picture.
    isHeadCamera = false;
    cameraScale = 1.0f;
    cameraOffsetX = 320.0f;
    cameraOffsetY = 240.0f;
    cameraResolutionX = 640.0f;
    cameraResolutionY = 480.0f;
    device->GetSettingBool(QLatin1StringView("isHeadCamera"), isHeadCamera);
    device->GetSettingFloat(QLatin1StringView("cameraScale"), cameraScale);
    device->GetSettingFloat(QLatin1StringView("cameraOffsetX"), cameraOffsetX);
    device->GetSettingFloat(QLatin1StringView("cameraOffsetY"), cameraOffsetY);
    device->GetSettingFloat(QLatin1StringView("cameraResolutionX"), cameraResolutionX);
    device->GetSettingFloat(QLatin1StringView("cameraResolutionY"), cameraResolutionY);
}

void CameraControlWidget::ReloadCameraSettings()
{
    LoadCameraSettings();
    // Besides reloading, this drops the collected calibration samples, which LoadCameraSettings
    // leaves in place.
    calibration.ClearSamples();
}

void CameraControlWidget::UpdateStatusTip()
{
    QString tip;
    const CameraCap* cap = GetCameraCap();
    const bool calibrated = calibration.isCalibrated;
    const bool aligned = calibration.hasInversePerspective;
    if (cap && cap->HasCamera())
    {
        int width = 0;
        int height = 0;
        cap->CaptureSize(width, height);
        tip = Tr("Resolution") + QStringLiteral(": %1x%2\n").arg(width).arg(height);
        if (calibrated)
        {
            // The calibrated size is spelled out when it differs from the capture size. At
            // 1920x1080 with a 1280x720 calibration, the second line reads "Calibrated: 1280x720";
            // with equal sizes it starts with "Calibrated, ".
            if (QSize(width, height) == calibration.cameraSize)
                tip += Tr("Calibrated,") + QLatin1Char(' ');
            else
                tip += Tr("Calibrated") + QStringLiteral(": ") + SizeText(calibration.cameraSize) +
                       QLatin1Char('\n');
        }
        else
        {
            tip += Tr("Not Calibrated,") + QLatin1Char(' ');
        }
        tip += aligned ? Tr("Aligned") : Tr("Not Aligned");
    }
    else if (calibrated)
    {
        tip = Tr("Calibrated") + QStringLiteral(": ") + SizeText(calibration.cameraSize);
        if (aligned)
            tip += QLatin1Char('\n') + Tr("Aligned");
    }
    else if (aligned)
    {
        tip = Tr("Aligned");
    }
    // With no camera, calibration or alignment the text is empty, which removes the tool tip.
    ui->cbCamera->setToolTip(tip);
}

// --- status tab and menu

void CameraControlWidget::ShowStatusMessage(const QString& text)
{
    ui->lblStatus->setText(text);
    SetTabShown(ui->tbStatus, !text.isEmpty(), true);
}

void CameraControlWidget::SetTabShown(QWidget* tab, bool show, bool select)
{
    QTabWidget* tabs = ui->twCameraOptions;
    const int index = tabs->indexOf(tab);
    if (index < 0)
        return;
    // Moves to the first tab before the current one is hidden, so the user lands on a known page.
    if (!show && tabs->currentIndex() == index)
        tabs->setCurrentIndex(0);
    tabs->setTabVisible(index, show);
    if (show && select)
        tabs->setCurrentIndex(index);
}

QMenu* CameraControlWidget::BuildContextMenu()
{
    // The caller has to delete the menu. Its actions belong to the form or the main window and
    // outlive it.
    auto* menu = new QMenu(this);
    if (QAction* chooser = WindowAction("actionCamera_Chooser"))
        menu->addAction(chooser);
    if (const DeviceRecord* device = GetCurrentDevice())
    {
        menu->addSeparator();
        int present = 0;
        for (const QLatin1StringView key : kExportKeys)
            present += device->settings.contains(key) ? 1 : 0;
        // Three of the five keys are enough: cameraMatrix, distortionMatrix and mapScale enable
        // the export, any two alone do not.
        ui->actionExport_Camera_Settings->setEnabled(present >= 3);
        menu->addAction(ui->actionExport_Camera_Settings);
        menu->addAction(ui->actionImport_Camera_Settings);
        menu->addSeparator();
        for (const char* name :
             {"actionCamera_Calibrate_Lens", "actionCamera_Calibrate", "actionCamera_Calibrate_Alignment"})
            if (QAction* action = WindowAction(name))
                menu->addAction(action);
    }
    return menu;
}

void CameraControlWidget::on_CameraControlWidget_customContextMenuRequested(QPoint pos)
{
    Q_UNUSED(pos);
    // exec blocks until the menu closes, and the unique_ptr then deletes it, so menus do not pile
    // up as children of the panel.
    const std::unique_ptr<QMenu> menu(BuildContextMenu());
    menu->exec(QCursor::pos());
}

void CameraControlWidget::DisplayCameraError() {}

void CameraControlWidget::DisplayCaptureError(QString errorString)
{
    qDebug() << "Capture error:" << errorString;
    // A failed capture clears the pending mark; the camera connection and the preview are left as
    // they are.
    capturePending = false;
}
