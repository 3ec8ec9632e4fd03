/*
 * Lists, for a width and height in millimetres, the view and mounting distance of each camera
 * model in CameraModelTable. The first show copies the device's size into the spin boxes; their
 * change signals, like later edits, rebuild the table. setupUi connects the on_... slots by name,
 * so renaming a slot or its widget breaks the link. A double click finds its model by row number,
 * so the rows must stay in table order.
 */
#include "camera/calibration/CameraChooser.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/calibration/CameraTables.h"

#include "ui_CameraChooser.h"

#include <QDesktopServices>
#include <QIcon>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>
#include <cmath>

CameraChooser::CameraChooser(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::CameraChooser>())
{
    // Comes before anything that loads a \":/\" path, which resolves only once its resources are
    // registered.
    RegisterBuiltInResources();
    ui->setupUi(this);
    setWindowIcon(QIcon(QStringLiteral(":/res/icons/camera-4-128.png")));
}

CameraChooser::~CameraChooser() = default;

void CameraChooser::showEvent(QShowEvent* event)
{
    // Only the first show takes the device's size, so values the user has typed survive closing
    // and reopening the dialog.
    if (!shown)
    {
        shown = true;
        if (device)
        {
            // Limited while still a double, since converting an out-of-range value to int is
            // undefined. 400.9 becomes 400, a negative width 0 and 6000 becomes 5000.
            ui->sbWidth->setValue(int(std::clamp(std::trunc(double(device->width)), 0.0, 5000.0)));
            ui->sbHeight->setValue(int(std::clamp(std::trunc(double(device->height)), 0.0, 5000.0)));
        }
    }
    QDialog::showEvent(event);
}

void CameraChooser::on_sbWidth_valueChanged(int arg1)
{
    Q_UNUSED(arg1);
    RebuildTable();
}

void CameraChooser::on_sbHeight_valueChanged(int arg1)
{
    Q_UNUSED(arg1);
    RebuildTable();
}

void CameraChooser::RebuildTable()
{
    const int w = ui->sbWidth->value();
    const int h = ui->sbHeight->value();
    const QString inches =
        QStringLiteral("(%1\" x %2\") - ").arg(double(w) / 25.4, 0, 'f', 1).arg(double(h) / 25.4, 0, 'f', 1);
    // Emptied before the size check, so a size of 0 leaves no rows from the previous one.
    ui->twTable->clear();
    // A size of 0 has no aspect ratio and no camera to fit it.
    if (w <= 0 || h <= 0)
    {
        ui->lblPageSize->setText(inches + tr("Aspect ratio: %1").arg(QStringLiteral("-")));
        return;
    }
    const double ratio = double(w) / double(h);
    ui->lblPageSize->setText(inches + tr("Aspect ratio: %1").arg(ratio, 0, 'f', 3));
    for (const CameraModel& model : CameraModelTable)
    {
        const CameraMountView view = MountViewFor(model, float(w), float(h));
        // Constructing the item with the tree as parent appends it and hands over ownership.
        auto* item = new QTreeWidgetItem(ui->twTable);
        item->setText(0, QString::fromLatin1(model.name));
        item->setText(1, QStringLiteral("%1").arg(double(model.aspectRatio), 0, 'f', 3));
        item->setText(
            2, tr("%1 mm x %2 mm").arg(double(view.width), 0, 'f', 0).arg(double(view.height), 0, 'f', 0));
        item->setText(3, tr("%1 mm / %2\"")
                             .arg(double(view.distance), 0, 'f', 0)
                             .arg(double(view.distance) / 25.4, 0, 'f', 2));
    }
    // Runs after the rows exist, as the widths come from their contents; 15 pixels are added as a
    // gap.
    for (int column = 0; column < 3; ++column)
    {
        ui->twTable->resizeColumnToContents(column);
        ui->twTable->setColumnWidth(column, ui->twTable->columnWidth(column) + 15);
    }
}

void CameraChooser::on_twTable_itemDoubleClicked(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column);
    // The index is -1 for an item that is not at the top level.
    const int row = ui->twTable->indexOfTopLevelItem(item);
    if (row < 0 || row >= int(CameraModelTable.size()))
        return;
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(CameraModelTable[size_t(row)].productLink)));
}
