/*
 * Builds a dialog of caption and value rows and fills the values from one driver query. The
 * constructor lays out both groups and queues the first query; the button repeats it later. Both
 * routes end in Refresh, which reads through the driver pointer, so SetDriver has to run before
 * the timer fires for the first query to show anything.
 */
#include "dialogs/devicesetup/ILaserDeviceInfo.h"

#include "CoreGui/laser/Protocol.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// The labels start without a parent; the grid hands them to the group box it is installed on,
// which then owns them. The value reads "0" until a query succeeds.
QLabel* AddRow(QGridLayout* grid, int row, const QString& caption, const char* name)
{
    grid->addWidget(new QLabel(caption), row, 0);
    auto* value = new QLabel(QStringLiteral("0"));
    value->setObjectName(QLatin1StringView(name));
    value->setAlignment(Qt::AlignCenter);
    grid->addWidget(value, row, 1);
    return value;
}
} // namespace

ILaserDeviceInfo::ILaserDeviceInfo(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ILaserDeviceInfo"));
    setWindowTitle(tr("iLaser"));
    resize(264, 281);
    auto* layout = new QVBoxLayout(this);

    auto* device = new QGroupBox(tr("iLaser Device"), this);
    auto* deviceGrid = new QGridLayout(device);
    lblName = AddRow(deviceGrid, 0, tr("Name:"), "lblName");
    lblSoftwareVersion = AddRow(deviceGrid, 1, tr("Software Version:"), "lblSoftwareVersion");
    lblHardwareVersion = AddRow(deviceGrid, 2, tr("Hardware Version:"), "lblHardwareVersion");
    layout->addWidget(device);

    auto* status = new QGroupBox(tr("Status"), this);
    auto* statusGrid = new QGridLayout(status);
    lblRoomTemp = AddRow(statusGrid, 0, tr("Room Temperature:"), "lblRoomTemp");
    lblOutletTemp = AddRow(statusGrid, 1, tr("Outlet Temperature:"), "lblOutletTemp");
    lblTankTemp = AddRow(statusGrid, 2, tr("Tank Temperature:"), "lblTankTemp");
    auto* refresh = new QPushButton(tr("Refresh"), status);
    refresh->setObjectName(QStringLiteral("pbRefresh"));
    statusGrid->addWidget(refresh, 3, 0, 1, 2);
    layout->addWidget(status);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // Matches child object names to slot names, so the button must already be named pbRefresh and
    // be a child of the dialog here, or on_pbRefresh_clicked is never called.
    QMetaObject::connectSlotsByName(this);
    // On screen before the first query blocks.
    QTimer::singleShot(10, this, &ILaserDeviceInfo::first_shown);
}

void ILaserDeviceInfo::first_shown()
{
    Refresh();
}

void ILaserDeviceInfo::on_pbRefresh_clicked()
{
    Refresh();
}

// Without a driver, or when the read returns false, the labels keep the text they have.
void ILaserDeviceInfo::Refresh()
{
    MachineInfo info;
    if (!driver || !driver->ReadMachineInfo(info))
        return;
    lblName->setText(info.name);
    lblSoftwareVersion->setText(info.softwareVersion);
    lblHardwareVersion->setText(info.hardwareVersion);
    // Six significant digits without trailing zeros: 23.456789 shows as 23.4568 and 25.0 as 25.
    const auto shown = [](float t) { return QStringLiteral("%1").arg(double(t), 0, 'g', 6); };
    lblRoomTemp->setText(shown(info.temperatures[0]));
    lblOutletTemp->setText(shown(info.temperatures[1]));
    lblTankTemp->setText(shown(info.temperatures[2]));
}
