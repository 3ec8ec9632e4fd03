/*
 * Fires the laser at a chosen power while a toggle button is down, and runs or edits seven macros
 * kept in the device record. Toggle and power box both go through SetFire, which builds the
 * command and deals with a refusal. Macro buttons are disabled while firing, because a running job
 * would keep the driver from taking the off command. The dialog works on the driver and device
 * pointers, and tolerates either being null.
 */
#include "camera/tools/Corvane2TestFire.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/jobrun/MacroManageDialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace
{
// Gives MacroA for 0 up to MacroG for 6. The name is also the prefix of the setting keys and part
// of the button's object name, so changing it would lose the stored macros.
QString MacroName(int index)
{
    return QStringLiteral("Macro") + QChar(u'A' + index);
}

// Returns the fallback for a null device or a failed read. It is assigned again after a failure,
// so nothing the call may have left in value is used.
QString Setting(const DeviceRecord* device, const QString& key, const QString& fallback)
{
    QString value = fallback;
    if (device && !device->GetSettingString(QLatin1StringView(key.toLatin1()), value))
        value = fallback;
    return value;
}
} // namespace

Corvane2TestFire::Corvane2TestFire(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Corvane2TestFire"));
    setWindowTitle(tr("Dialog"));
    resize(324, 295);

    pbFireLaser = new QPushButton(tr("Laser off"), this);
    pbFireLaser->setObjectName(QStringLiteral("pbFireLaser"));
    pbFireLaser->setCheckable(true);
    pbFireLaser->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    auto* label = new QLabel(tr("Power"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sbLaserValue = new QDoubleSpinBox(this);
    sbLaserValue->setObjectName(QStringLiteral("sbLaserValue"));
    sbLaserValue->setDecimals(2);
    sbLaserValue->setRange(0.0, 100.0);
    sbLaserValue->setSingleStep(0.01);
    sbLaserValue->setValue(0.0);
    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setCenterButtons(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pbFireLaser, 1);
    auto* power = new QHBoxLayout;
    power->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    power->addWidget(label);
    power->addWidget(sbLaserValue);
    power->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addLayout(power, 1);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 10, 0, 0);
    for (int i = 0; i < 7; ++i)
    {
        auto* button = new QPushButton(tr("Macro"), this);
        button->setObjectName(QStringLiteral("pb") + MacroName(i));
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        macroButtons[i] = button;
        // The first six buttons fill two rows of three, so index 4 lands in row 1, column 1. The
        // seventh sits alone in the middle of the third row.
        if (i < 6)
            grid->addWidget(button, i / 3, i % 3);
        else
            grid->addWidget(button, 2, 1);
        const QString name = MacroName(i);
        // The name is captured by value because the lambdas run long after this loop's variable is
        // gone.
        connect(button, &QPushButton::clicked, this, [this, name] { RunMacro(name); });
        connect(button, &QPushButton::customContextMenuRequested, this, [this, name](QPoint) { EditMacro(name); });
    }
    layout->addLayout(grid);
    layout->addItem(new QSpacerItem(20, 18, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addWidget(buttonBox);

    // The Close button has the reject role, so it arrives here as rejected and not as accepted.
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(pbFireLaser, &QPushButton::clicked, this, &Corvane2TestFire::on_pbFireLaser_clicked);
    connect(sbLaserValue, &QDoubleSpinBox::valueChanged, this, &Corvane2TestFire::on_sbLaserValue_valueChanged);
}

// Sends the off command whether or not the laser was fired, so the driver pointer must still be
// valid when the dialog is destroyed.
Corvane2TestFire::~Corvane2TestFire()
{
    SetFire(0.0f);
}

// Sends "fire 12.5" for a power of 12.5 and "fire off" for 0, and returns whether the driver took
// the command. A refused power is simply reported; a refused off is tried once more after stopping
// the driver.
bool Corvane2TestFire::SetFire(float power)
{
    if (driver == nullptr)
        return false;
    // Six significant digits hide the noise of the float value: 0.1 is sent as "0.1", not with its
    // trailing binary remainder.
    const QByteArray command = QByteArrayLiteral("fire ") +
                               (power == 0.0f ? QByteArrayLiteral("off") : QByteArray::number(double(power), 'g', 6)) +
                               '\n';
    if (driver->SendGCode(command, false))
        return true;
    if (power != 0.0f)
        return false;
    // A driver busy with a job (a macro) refuses commands: stop it, so the
    // laser does not keep firing.
    driver->Stop();
    return driver->SendGCode(command, false);
}

void Corvane2TestFire::SetMacrosEnabled(bool enabled)
{
    for (QPushButton* button : macroButtons)
        button->setEnabled(enabled);
}

void Corvane2TestFire::on_pbFireLaser_clicked(bool checked)
{
    if (checked)
    {
        pbFireLaser->setText(QStringLiteral("Laser FIRING"));
        // A macro started now would make the driver refuse the laser-off.
        SetMacrosEnabled(false);
        const float power = float(sbLaserValue->value());
        // A refused start puts the button back. At power 0 there was nothing to fire, so the
        // button stays down and a later change of the power sends a new command. setChecked does
        // not emit clicked, so this slot is not entered again.
        if (!SetFire(power) && power != 0.0f)
        {
            pbFireLaser->setChecked(false);
            pbFireLaser->setText(QStringLiteral("Laser off"));
            SetMacrosEnabled(true);
        }
    }
    else
    {
        pbFireLaser->setText(QStringLiteral("Laser off"));
        SetFire(0.0f);
        SetMacrosEnabled(true);
    }
}

// While the button is down each change is sent at once. Turning the power to 0 sends the off
// command but leaves the button down, so raising it again resumes firing.
void Corvane2TestFire::on_sbLaserValue_valueChanged(double arg1)
{
    if (pbFireLaser->isChecked())
        SetFire(float(arg1));
}

// The constructor gives each button the same placeholder text and gets no device, so the real
// labels are read when the dialog is shown.
void Corvane2TestFire::showEvent(QShowEvent*)
{
    LoadMacroLabels();
}

void Corvane2TestFire::LoadMacroLabels()
{
    for (int i = 0; i < 7; ++i)
    {
        const QString name = MacroName(i);
        macroButtons[i]->setText(Setting(device, name + QStringLiteral("_Label"), name));
    }
}

void Corvane2TestFire::RunMacro(const QString& macroName)
{
    const QString content = Setting(device, macroName + QStringLiteral("_Content"), QString());
    // A macro without content, a missing driver, a running job or a lost connection all end here
    // without a message.
    if (content.isEmpty() || driver == nullptr || driver->IsBusy() || !driver->IsConnected())
        return;
    driver->SendJob(content.toLatin1(), false, true);
}

// Edits a copy, so cancelling leaves the record as it was. A macro without a stored label opens
// with its own name, such as MacroA, as the label.
void Corvane2TestFire::EditMacro(const QString& macroName)
{
    DeviceMacro macro;
    macro.label = Setting(device, macroName + QStringLiteral("_Label"), macroName);
    macro.content = Setting(device, macroName + QStringLiteral("_Content"), QString());
    MacroEditDialog dialog(macro, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    dialog.GetMacro(macro);
    if (device)
    {
        device->SetSettingValue(macroName + QStringLiteral("_Label"), QJsonValue(macro.label));
        device->SetSettingValue(macroName + QStringLiteral("_Content"), QJsonValue(macro.content));
    }
    // Reads the labels back from the record, so the buttons show what is stored there.
    LoadMacroLabels();
}
