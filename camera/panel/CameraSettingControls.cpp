// The camera's own controls (exposure, focus, ...) as tabs of the camera
// panel: one slider and one Auto box per control the camera reports.

#include "camera/capture/CameraCap.h"
#include "camera/panel/CameraControlForm.h"
#include "camera/panel/CameraControlWidget.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace
{
// Shows the camera's own controls as tabs and passes the user's changes back to the camera. The
// description table says which keys may become tabs; a tab starts hidden, and reports from the
// camera then show, fill or hide it. Slider and Auto changes go out as one-key settings, after
// which a shared flag drops the next report. The value range stored in a row serves both
// directions, from value to slider position and back. Reports are applied with signals blocked, so
// that they do not return to the camera as commands.
QString SettingTitle(const char* text)
{
    return QCoreApplication::translate("CameraControlWidget", text, "Camera setting");
}

// The slider position (0 to 100) of a value within its range; 0 when the
// range is empty or the value is not a number.
int SliderPosition(double value, double minimum, double maximum)
{
    const double span = maximum - minimum;
    const double position = (value - minimum) / span * 100.0;
    // An empty range divides by zero and gives infinity or NaN; either one ends here, before a
    // conversion to int that would be undefined.
    if (!std::isfinite(position))
        return 0;
    // Values outside the range are pinned to its ends and fractions are cut off: 1 in a range of 0
    // to 3 gives 33.
    return int(std::trunc(std::clamp(position, 0.0, 100.0)));
}
} // namespace

QMap<QString, QMap<QString, QString>> CameraControlWidget::BuildSettingDescriptions()
{
    struct Entry
    {
        const char* key;
        const char* title;
        const char* icon;
    };
    // Holds untranslated source texts; they are translated when the map is built, so building it
    // again picks up the current language.
    static const Entry entries[] = {
        {"contrast", "Contrast", "Contrast"},
        {"brightness", "Brightness", "Brightness"},
        {"exposure", "Exposure", "Exposure"},
        {"whitebalance", "White Balance", "WhiteBalance"},
        {"hue", "Hue", "Hue"},
        {"focus", "Focus", "Focus"},
        {"pan", "Pan", "Pan"},
        {"tilt", "Tilt", "Tilt"},
        {"roll", "Roll", "Roll"},
        {"zoom", "Zoom", "Zoom"},
    };
    QMap<QString, QMap<QString, QString>> table;
    for (const Entry& e : entries)
    {
        QMap<QString, QString> description;
        description.insert(QStringLiteral("title"), SettingTitle(e.title));
        // For "whitebalance" this gives :/res/icons/Icons_Camera_WhiteBalance_128.png.
        description.insert(QStringLiteral("icon"),
                           QStringLiteral(":/res/icons/Icons_Camera_%1_128.png").arg(QLatin1String(e.icon)));
        table.insert(QLatin1String(e.key), description);
    }
    return table;
}

void CameraControlWidget::AddSettingControl(const QString& key)
{
    const auto found = settingDescriptions.constFind(key);
    // An unknown key or one that already has a row is ignored, so a repeated call adds no second
    // tab.
    if (found == settingDescriptions.constEnd() || settingRows.contains(key))
        return;
    const QString title = found->value(QStringLiteral("title"));
    const QString icon = found->value(QStringLiteral("icon"));
    const QString symbol = found->value(QStringLiteral("symbol"));
    QString text = symbol.isEmpty() ? title : symbol;
    // With an icon the tab carries no text; the title still shows in the tooltip and on the page.
    if (!icon.isEmpty())
        text.clear();

    auto* row = new CameraSettingRow;
    row->page = new QWidget(this);
    row->page->setObjectName(QStringLiteral("tbSetting_") + key);
    row->titleLabel = new QLabel(title, row->page);
    row->slider = new QSlider(Qt::Horizontal, row->page);
    // Without tracking, value() changes only on release while sliderMoved still fires during the
    // drag. The handler must therefore use the position it is given.
    row->slider->setTracking(false);
    row->autoBox = new QCheckBox(
        QCoreApplication::translate("CameraControlWidget", "Auto", "Automatically set value"), row->page);
    auto* grid = new QGridLayout(row->page);
    grid->addWidget(row->titleLabel, 0, 0, 1, 2);
    grid->addWidget(row->slider, 1, 0);
    grid->addWidget(row->autoBox, 1, 1);

    QTabWidget* tabs = ui->twCameraOptions;
    const int index = tabs->addTab(row->page, text);
    if (!icon.isEmpty())
        tabs->setTabIcon(index, QIcon(icon));
    // Stays hidden until a report says that the camera has this control.
    tabs->setTabVisible(index, false);
    tabs->setTabToolTip(index, title);

    settingRows.insert(key, row);
    // sliderMoved comes from dragging and not from setValue, so positions set from a report are
    // not sent out again. The key is captured by value, as the reference ends with this call.
    connect(row->slider, &QSlider::sliderMoved, this,
            [this, key](int position) { OnSettingSliderMoved(key, position); });
    connect(row->autoBox, &QCheckBox::stateChanged, this,
            [this, key](int state) { OnSettingAutoChanged(key, state == Qt::Checked); });
}

void CameraControlWidget::UpdateSettingControl(const VisionCameraSettings& settings, const QString& key)
{
    CameraSettingRow* row = settingRows.value(key);
    if (!row)
        return;
    QTabWidget* tabs = ui->twCameraOptions;
    // Hiding or switching tabs can emit currentChanged, whose slot requests the settings again;
    // unblocked, each report could trigger another.
    const QSignalBlocker tabsBlocked(tabs);
    const int index = tabs->indexOf(row->page);
    const auto entry = settings.constFind(key);
    if (entry == settings.constEnd())
    {
        // Selects the first tab before hiding this one, so the current page is never a hidden one.
        if (tabs->currentIndex() == index)
            tabs->setCurrentIndex(0);
        tabs->setTabVisible(index, false);
        return;
    }
    const QMap<QString, QVariant>& values = *entry;
    // A flag absent from the report counts as false, whatever the row held before.
    row->hasValue = values.value(QStringLiteral("has_value"), false).toBool();
    row->hasAuto = values.value(QStringLiteral("has_auto"), false).toBool();
    const bool visible = row->hasValue || row->hasAuto;
    if (!visible && tabs->currentIndex() == index)
        tabs->setCurrentIndex(0);
    tabs->setTabVisible(index, visible);

    {
        const QSignalBlocker sliderBlocked(row->slider);
        if (!row->hasValue)
        {
            row->slider->setEnabled(false);
        }
        else if (!row->slider->isSliderDown())
        {
            // Skipped while the user holds the handle, so that a report does not pull it away in
            // mid-drag.
            row->slider->setEnabled(true);
            const auto value = values.constFind(QStringLiteral("value"));
            if (value != values.constEnd())
            {
                const double v = value->toDouble();
                // A limit missing from the report keeps its earlier value, at first 0 and 1; with
                // those, a value of 0.25 puts the slider at 25.
                if (values.contains(QStringLiteral("min")))
                    row->minimum = values.value(QStringLiteral("min")).toDouble();
                if (values.contains(QStringLiteral("max")))
                    row->maximum = values.value(QStringLiteral("max")).toDouble();
                row->slider->setRange(0, 100);
                row->slider->setValue(SliderPosition(v, row->minimum, row->maximum));
                row->slider->setToolTip(QString::number(v, 'g', 6));
            }
        }
    }
    {
        // stateChanged also fires for setChecked, so without the block a report would go back to
        // the camera as a user's change.
        const QSignalBlocker boxBlocked(row->autoBox);
        const auto on = values.constFind(QStringLiteral("auto"));
        if (row->hasAuto && on != values.constEnd())
        {
            row->autoBox->setChecked(on->toBool());
            row->autoBox->setEnabled(true);
        }
        else
        {
            row->autoBox->setChecked(false);
            row->autoBox->setEnabled(false);
        }
    }
}

void CameraControlWidget::OnSettingSliderMoved(const QString& key, int position)
{
    const CameraSettingRow* row = settingRows.value(key);
    CameraCap* cap = GetCameraCap();
    if (!row || !cap)
        return;
    // The reverse of SliderPosition: in a range of 10 to 50, position 25 gives 40 * 0.25 + 10 =
    // 20.
    const double value = (row->maximum - row->minimum) * (double(position) / 100.0) + row->minimum;
    VisionCameraSettings settings;
    settings[key].insert(QStringLiteral("value"), value);
    cap->UpdateSettings(cap->CameraId(), settings);
    // A flag and not a counter: several moves before the next report still drop just one report.
    ignoreNextSettingsUpdate = true;
}

void CameraControlWidget::OnSettingAutoChanged(const QString& key, bool on)
{
    CameraCap* cap = GetCameraCap();
    if (!settingRows.contains(key) || !cap)
        return;
    VisionCameraSettings settings;
    // Sends the Auto state alone; the slider's value is not part of the message.
    settings[key].insert(QStringLiteral("auto"), on);
    cap->UpdateSettings(cap->CameraId(), settings);
    ignoreNextSettingsUpdate = true;
}

void CameraControlWidget::settingsUpdated(QString cameraId, VisionCameraSettings settings)
{
    Q_UNUSED(cameraId);
    // The first report after a change may still hold the old value.
    if (ignoreNextSettingsUpdate)
    {
        ignoreNextSettingsUpdate = false;
        return;
    }
    // Goes through the rows and not the report, so a control missing from the report gets its tab
    // hidden.
    for (auto it = settingRows.cbegin(); it != settingRows.cend(); ++it)
        UpdateSettingControl(settings, it.key());
}

void CameraControlWidget::settingsClear()
{
    // Empty settings take the missing-key path for each row. Calling UpdateSettingControl directly
    // also leaves the ignore flag alone, so clearing is never dropped.
    const VisionCameraSettings none;
    for (auto it = settingRows.cbegin(); it != settingRows.cend(); ++it)
        UpdateSettingControl(none, it.key());
}

void CameraControlWidget::settingsReload()
{
    // Only asks for the settings; the controls change when a report reaches settingsUpdated.
    if (CameraCap* cap = GetCameraCap())
        cap->RequestSettings();
}

void CameraControlWidget::on_twCameraOptions_currentChanged(int index)
{
    Q_UNUSED(index);
    settingsReload();
}
