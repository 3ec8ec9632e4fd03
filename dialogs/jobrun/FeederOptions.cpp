/*
 * Builds the auto-feed dialog in code and moves its eight settings between the form, the device
 * record and the current project. The first show fills the form from the device; OK writes the
 * values to the device and the project and then announces the change. Lengths are multiplied by
 * the display unit's factor on the way in and divided by it on the way out. Whether a control is
 * visible depends on the driver, whether it is enabled depends on the feed switch and the distance
 * type.
 */
#include "dialogs/jobrun/FeederOptions.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/ProjectOptions.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/foundation/StaticTables.h"
#include "CoreGui/foundation/Units.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/DeviceRecord.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QIcon>
#include <QLabel>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

namespace
{
// Free functions have no class context for translation, so the context is named here; it has to
// match the one the texts are filed under in the translation files.
QString Tr(const char* text)
{
    return QCoreApplication::translate("FeederOptions", text);
}

template <typename T> T* Named(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QCheckBox* Switch(QWidget* parent, const char* name, const char* text, const char* tip)
{
    auto* box = Named<QCheckBox>(parent, name);
    box->setText(Tr(text));
    box->setToolTip(Tr(tip));
    box->setStyleSheet(StaticTables::SwitchStyleSheet());
    return box;
}

QLabel* Label(QWidget* parent, const char* name, const char* text, const QString& tip)
{
    auto* label = Named<QLabel>(parent, name);
    label->setText(Tr(text));
    label->setToolTip(tip);
    label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

// The values of the eight device settings, with their defaults.
struct FeederValues
{
    bool enable = false;
    bool feedFirst = false;
    bool feedPause = false;
    float delay = 0.0f;
    // Index in the distance combo box: 0 job height, 1 Y axis length, 2 manual.
    int distanceType = 0;
    // Lengths are held in the stored unit, not in the one displayed.
    float manualDistance = 0.0f;
    float distanceAdjust = 0.0f;
    int repeatCount = 0;
};
} // namespace

// Plain pointers to the form's widgets, null until Build runs. The dialog is their Qt parent and
// deletes them, so this struct frees nothing.
struct FeederOptionsForm
{
    QCheckBox* cbEnableFeeding = nullptr;
    QCheckBox* cbFeedFirst = nullptr;
    QCheckBox* cbPauseAfterFeed = nullptr;
    QComboBox* cbDistanceType = nullptr;
    QDoubleSpinBox* sbDistance = nullptr;
    QLabel* label_2 = nullptr;
    QDoubleSpinBox* sbDistanceAdjust = nullptr;
    QLabel* label = nullptr;
    QSpinBox* sbRepeatCount = nullptr;
    QLabel* lblFeedDelay = nullptr;
    QDoubleSpinBox* sbFeedDelay = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void Build(QDialog* d)
    {
        d->setWindowTitle(Tr("Auto-feed settings"));
        d->setWindowIcon(QIcon(QStringLiteral(":/res/icons/conveyor.png")));
        d->resize(309, 221);
        auto* outer = new QVBoxLayout(d);
        // Created without a parent; adding it to `outer` below hands it over.
        auto* rows = new QFormLayout;
        rows->setLabelAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
        cbEnableFeeding = Switch(d, "cbEnableFeeding", "Enable Auto-Feed",
                                 "Enable automatic feeding for controllers that support an auto-feed axis");
        cbFeedFirst = Switch(d, "cbFeedFirst", "Feed Before Cutting", "Perform the feed before cutting instead of after");
        cbPauseAfterFeed = Switch(d, "cbPauseAfterFeed", "Pause After Feed Move",
                                  "Pause after executing a feed move (not supported by all controllers)");
        rows->addRow(cbEnableFeeding);
        rows->addRow(cbFeedFirst);
        rows->addRow(cbPauseAfterFeed);
        cbDistanceType = Named<QComboBox>(d, "cbDistanceType");
        // The order is part of the stored data: the index is saved as Feeder_DistanceType, and
        // index 2 is what unlocks the manual distance. A new entry belongs at the end, and the
        // range check in LoadForm has to grow with it.
        cbDistanceType->addItems({Tr("Job Height "), Tr("Y Axis Length"), Tr("Manual")});
        cbDistanceType->setToolTip(Tr("Select automatic or manual distance setting for feed distance"));
        cbDistanceType->setLayoutDirection(Qt::RightToLeft);
        sbDistance = Named<QDoubleSpinBox>(d, "sbDistance");
        sbDistance->setToolTip(Tr("Manual distance to move the feed table for each job"));
        sbDistance->setDecimals(2);
        sbDistance->setRange(0.0, 5000.0);
        rows->addRow(cbDistanceType, sbDistance);
        const QString adjustTip =
            Tr("Amount to offset the feed distance\nUseful for automatic feeding to add extra space");
        label_2 = Label(d, "label_2", "Distance Adjust", adjustTip);
        sbDistanceAdjust = Named<QDoubleSpinBox>(d, "sbDistanceAdjust");
        sbDistanceAdjust->setToolTip(adjustTip);
        sbDistanceAdjust->setDecimals(2);
        sbDistanceAdjust->setRange(-1000.0, 1000.0);
        rows->addRow(label_2, sbDistanceAdjust);
        const QString repeatTip = Tr("How many times to repeat the job");
        label = Label(d, "label", "Repeat Count", repeatTip);
        sbRepeatCount = Named<QSpinBox>(d, "sbRepeatCount");
        sbRepeatCount->setToolTip(repeatTip);
        // The spin box clamps to this range, so a stored count of -5 would show as 0 and be saved
        // as 0 on OK.
        sbRepeatCount->setRange(0, 999999);
        rows->addRow(label, sbRepeatCount);
        const QString delayTip = Tr("Amount to delay after feeding");
        lblFeedDelay = Label(d, "lblFeedDelay", "Delay After Feed (secs)", delayTip);
        sbFeedDelay = Named<QDoubleSpinBox>(d, "sbFeedDelay");
        sbFeedDelay->setToolTip(delayTip);
        sbFeedDelay->setRange(-1000.0, 1000.0);
        sbFeedDelay->setDecimals(3);
        rows->addRow(lblFeedDelay, sbFeedDelay);
        outer->addLayout(rows);
        buttonBox = Named<QDialogButtonBox>(d, "buttonBox");
        buttonBox->setOrientation(Qt::Horizontal);
        buttonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        outer->addWidget(buttonBox);
    }
};

// The widgets have to exist before they can be connected. There is no generated form here to
// connect slots by their names, so each one is connected explicitly.
FeederOptions::FeederOptions(QWidget* parent) : QDialog(parent), form(std::make_unique<FeederOptionsForm>())
{
    setObjectName(QStringLiteral("FeederOptions"));
    form->Build(this);
    connect(form->buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(form->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(form->cbEnableFeeding, &QCheckBox::stateChanged, this, &FeederOptions::on_cbEnableFeeding_stateChanged);
    connect(form->cbDistanceType, &QComboBox::currentIndexChanged, this,
            &FeederOptions::on_cbDistanceType_currentIndexChanged);
    connect(this, &QDialog::accepted, this, &FeederOptions::on_FeederOptions_accepted);
}

// The pointers can be set after the form is built because nothing reads them before the first
// show. The record is used again on OK, so it has to stay alive until then.
FeederOptions::FeederOptions(Protocol* driver, DeviceRecord* record, QWidget* parent) : FeederOptions(parent)
{
    protocol = driver;
    device = record;
}

FeederOptions::~FeederOptions() = default;

// Loads on the first show only: hiding and showing the same dialog again keeps what the form
// holds. Before that show the controls have only their initial values from Build.
void FeederOptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow)
        return;
    LoadForm();
    firstShow = false;
}

void FeederOptions::LoadForm()
{
    FeederValues v;
    if (device)
    {
        device->GetSettingBool(QLatin1StringView("Feeder_Enable"), v.enable);
        device->GetSettingBool(QLatin1StringView("Feeder_FeedFirst"), v.feedFirst);
        device->GetSettingBool(QLatin1StringView("Feeder_FeedPause"), v.feedPause);
        device->GetSettingFloat(QLatin1StringView("Feeder_FeedDelay"), v.delay);
        device->GetSettingInt(QLatin1StringView("Feeder_DistanceType"), v.distanceType);
        device->GetSettingFloat(QLatin1StringView("Feeder_ManualDistance"), v.manualDistance);
        device->GetSettingFloat(QLatin1StringView("Feeder_DistanceAdjust"), v.distanceAdjust);
        device->GetSettingInt(QLatin1StringView("Feeder_RepeatCount"), v.repeatCount);
    }
    // Controls the driver does not support are hidden but still loaded and written back, so a
    // setting made for another controller is not lost on OK. Without a driver every row stays
    // visible.
    if (protocol)
    {
        form->cbFeedFirst->setVisible(protocol->SupportsFeedFirst());
        form->cbPauseAfterFeed->setVisible(protocol->SupportsPauseAfterFeed());
        const bool delay = protocol->SupportsFeedDelay();
        form->lblFeedDelay->setVisible(delay);
        form->sbFeedDelay->setVisible(delay);
    }
    // The boxes are set up for the display unit before they get their values; a value set first
    // would be clamped and rounded by the limits and decimals of the earlier set-up.
    const Units& units = GetAppGlobals().units;
    UnitSpinBox::SetLengthValue(units, form->sbDistance, 0.0f, 5000.0f, 1.0f, 2);
    UnitSpinBox::SetLengthValue(units, form->sbDistanceAdjust, -1000.0f, 1000.0f, 1.0f, 2);
    form->sbDistance->setSuffix(units.lengthAbbrev);
    form->sbDistanceAdjust->setSuffix(units.lengthAbbrev);

    form->cbEnableFeeding->setChecked(v.enable);
    form->cbFeedFirst->setChecked(v.feedFirst);
    form->cbPauseAfterFeed->setChecked(v.feedPause);
    // A stored type outside 0 to 2, for example 7, falls back to job height; passed on as it is,
    // it would leave the combo box without a selection, and OK would save -1.
    form->cbDistanceType->setCurrentIndex(v.distanceType >= 0 && v.distanceType <= 2 ? v.distanceType : 0);
    form->sbRepeatCount->setValue(v.repeatCount);
    // With a length factor of 0.1, a stored 250 shows as 25; on OK, 25 divided by 0.1 gives 250
    // again.
    form->sbDistance->setValue(double(v.manualDistance * units.lengthFactor));
    form->sbDistanceAdjust->setValue(double(v.distanceAdjust * units.lengthFactor));
    form->sbFeedDelay->setValue(double(v.delay));
    // The signals alone are not enough: a fresh check box is already unchecked, so loading a
    // disabled feeder raises no stateChanged, and the controls would stay enabled.
    UpdateEnabled();
}

// Six controls follow the feed switch alone; the manual distance also needs the type Manual. The
// list's type is spelled out because the pointers have different widget classes.
void FeederOptions::UpdateEnabled()
{
    const bool on = form->cbEnableFeeding->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{form->cbFeedFirst, form->cbPauseAfterFeed, form->cbDistanceType,
                                                      form->sbDistanceAdjust, form->sbRepeatCount, form->sbFeedDelay})
        w->setEnabled(on);
    form->sbDistance->setEnabled(on && form->cbDistanceType->currentIndex() == 2);
}

void FeederOptions::on_cbEnableFeeding_stateChanged(int state)
{
    (void)state;
    UpdateEnabled();
}

void FeederOptions::on_cbDistanceType_currentIndexChanged(int index)
{
    // Same condition as in UpdateEnabled; the two have to change together.
    form->sbDistance->setEnabled(index == 2 && form->cbEnableFeeding->isChecked());
}

void FeederOptions::on_FeederOptions_accepted()
{
    // The factor is a divisor below and so must not be zero. It is read again here, so the display
    // unit must not change while the dialog is open, or the numbers would be converted with a
    // different factor than they were loaded with.
    const float factor = GetAppGlobals().units.lengthFactor;
    FeederValues v;
    v.enable = form->cbEnableFeeding->isChecked();
    v.feedFirst = form->cbFeedFirst->isChecked();
    v.feedPause = form->cbPauseAfterFeed->isChecked();
    v.distanceType = form->cbDistanceType->currentIndex();
    v.manualDistance = float(form->sbDistance->value()) / factor;
    v.distanceAdjust = float(form->sbDistanceAdjust->value()) / factor;
    v.repeatCount = form->sbRepeatCount->value();
    // The delay is in seconds, not a length, so no unit factor applies.
    v.delay = float(form->sbFeedDelay->value());
    if (device)
    {
        device->SetSettingBool(QLatin1StringView("Feeder_Enable"), v.enable);
        device->SetSettingBool(QLatin1StringView("Feeder_FeedFirst"), v.feedFirst);
        device->SetSettingBool(QLatin1StringView("Feeder_FeedPause"), v.feedPause);
        device->SetSettingFloat(QLatin1StringView("Feeder_FeedDelay"), v.delay);
        device->SetSettingInt(QLatin1StringView("Feeder_DistanceType"), v.distanceType);
        device->SetSettingFloat(QLatin1StringView("Feeder_ManualDistance"), v.manualDistance);
        device->SetSettingFloat(QLatin1StringView("Feeder_DistanceAdjust"), v.distanceAdjust);
        device->SetSettingInt(QLatin1StringView("Feeder_RepeatCount"), v.repeatCount);
    }
    // Device and project are updated independently: with either one absent, the other still gets
    // the values.
    if (Project* project = GetCurrentProject())
    {
        AutoFeedPrefs& feed = project->autoFeed;
        feed.Feeder_Enable = v.enable;
        feed.Feeder_FeedFirst = v.feedFirst;
        feed.Feeder_FeedPause = v.feedPause;
        feed.Feeder_FeedDelay = v.delay != 0.0f;
        feed.Feeder_DistanceType = v.distanceType;
        feed.Feeder_ManualDistance = v.manualDistance;
        feed.Feeder_DistanceAdjust = v.distanceAdjust;
        feed.Feeder_RepeatCount = v.repeatCount;
    }
    // Sent last, so that whoever reacts to it finds the new values already in place. It goes out
    // on every OK, even when no value changed.
    LaserEvent::Send(LaserEvent_FeederSettingsChanged);
}
