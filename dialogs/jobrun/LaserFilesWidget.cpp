#include "dialogs/jobrun/LaserFilesWidget.h"

#include "CoreGui/foundation/DeviceHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/ControllerFile.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/services/Core_MachineControl.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace
{
LaserFilesWidget::Pause g_pause;

// The controller wants a breath between commands; the window keeps
// painting meanwhile.
void Wait(int ms)
{
    if (g_pause)
    {
        g_pause(ms);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

QPushButton* Button(QWidget* parent, const char* name, const QString& icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1StringView(name));
    button->setIcon(QIcon(icon));
    button->setMinimumHeight(36);
    return button;
}

bool ShiftHeld()
{
    return (QueryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

constexpr int kNameBytesRole = Qt::UserRole;
} // namespace

void LaserFilesWidget::SetPause(Pause pause)
{
    g_pause = std::move(pause);
}

LaserFilesWidget::LaserFilesWidget(QWidget* parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("LaserFilesWidget"));
    resize(373, 347);
    auto* dockContents = new QWidget(this);
    auto* outer = new QVBoxLayout(dockContents);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    content = new QWidget(dockContents);
    outer->addWidget(content);
    auto* column = new QVBoxLayout(content);
    column->setSpacing(2);
    column->setContentsMargins(3, 2, 3, 2);

    twFiles = new QTreeWidget(content);
    twFiles->setObjectName(QStringLiteral("twFiles"));
    twFiles->setColumnCount(3);
    twFiles->setHeaderLabels({tr(" # "), tr("Name", "name of file on laser"), tr("Info", "info about file on laser")});
    twFiles->setColumnWidth(0, 50);
    twFiles->setColumnWidth(1, 100);
    twFiles->setColumnWidth(2, 100);
    twFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    twFiles->setRootIsDecorated(false);
    column->addWidget(twFiles);

    auto* buttons = new QGroupBox(content);
    auto* grid = new QGridLayout(buttons);
    grid->setVerticalSpacing(2);
    grid->setContentsMargins(3, 2, 3, 2);
    pbRefresh = Button(buttons, "pbRefresh", QStringLiteral(":/res/icons/refresh-256.png"));
    pbRun = Button(buttons, "pbRun", QStringLiteral(":/res/icons/play-128.png"));
    pbRun->setEnabled(false);
    pbUpload = Button(buttons, "pbUpload", QStringLiteral(":/res/icons/arrow-up-6-128.png"));
    pbUpload->setIconSize(QSize(20, 20));
    pbDelete = Button(buttons, "pbDelete", QStringLiteral(":/res/icons/delete-128.png"));
    pbDelete->setEnabled(false);
    pbCalcTime = Button(buttons, "pbCalcTime", QStringLiteral(":/res/icons/time-8-128.png"));
    pbCalcTime->setEnabled(false);
    grid->addWidget(pbRefresh, 0, 0);
    grid->addWidget(pbRun, 0, 1);
    grid->addWidget(pbUpload, 0, 2);
    grid->addWidget(pbDelete, 1, 0);
    grid->addWidget(pbCalcTime, 1, 1);
    column->addWidget(buttons);

    auto* bottom = new QGroupBox(content);
    auto* row = new QHBoxLayout(bottom);
    row->setSpacing(2);
    row->setContentsMargins(2, 1, 2, 1);
    row->addStretch(2);
    pbDeleteAll = Button(bottom, "pbDeleteAll", QStringLiteral(":/res/icons/delete-128.png"));
    row->addWidget(pbDeleteAll, 1);
    column->addWidget(bottom);

    setWidget(dockContents);
    Retranslate();
    QMetaObject::connectSlotsByName(this);
}

void LaserFilesWidget::Retranslate()
{
    setWindowTitle(tr("File List"));
    pbRefresh->setText(tr("Refresh"));
    pbRun->setText(tr("Start", "Start running selected file"));
    pbUpload->setText(tr("Upload"));
    pbDelete->setText(tr("Delete"));
    pbCalcTime->setText(tr("Calc Time"));
    pbDeleteAll->setText(tr("Delete All Files"));
}

void LaserFilesWidget::EnableControls(bool enable)
{
    content->setEnabled(enable);
    pbUpload->setVisible(true);
    pbUpload->setEnabled(true);
    pbRun->setVisible(true);
    pbRun->setEnabled(true);
}

void LaserFilesWidget::UpdateForDevice()
{
    Protocol* driver = GetCurrentProtocol();
    if (driver && driver->QueuesJobsInStorage())
        pbRun->setText(tr("Queue", "Queue selected file for execution"));
    else
        pbRun->setText(tr("Start", "Start running selected file"));
}

int LaserFilesWidget::SelectedFileIndex() const
{
    const QList<QTreeWidgetItem*> selected = twFiles->selectedItems();
    if (selected.isEmpty())
        return -1;
    return twFiles->indexOfTopLevelItem(selected.first());
}

QByteArray LaserFilesWidget::SelectedFileName() const
{
    const QList<QTreeWidgetItem*> selected = twFiles->selectedItems();
    if (selected.isEmpty())
        return {};
    return selected.first()->data(1, kNameBytesRole).toByteArray();
}

void LaserFilesWidget::on_pbRefresh_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    QList<ControllerFile> files;
    if (!driver->ListFiles(files, true))
        return;
    twFiles->clear();
    for (qsizetype i = 0; i < files.size(); ++i)
    {
        auto* item = new QTreeWidgetItem(twFiles);
        item->setText(0, QString::number(i + 1));
        item->setText(1, QString::fromUtf8(files.at(i).name));
        item->setData(1, kNameBytesRole, files.at(i).name);
        item->setText(2, QString::fromUtf8(files.at(i).info));
    }
    for (int c = 0; c < 3; ++c)
        twFiles->resizeColumnToContents(c);
}

void LaserFilesWidget::on_pbUpload_clicked()
{
    if (DeviceHooks* device = GetDeviceHooks())
        device->SendMachineFile(true);
    on_pbRefresh_clicked();
}

void LaserFilesWidget::on_twFiles_itemSelectionChanged()
{
    const qsizetype n = twFiles->selectedItems().size();
    Protocol* driver = GetCurrentProtocol();
    pbDelete->setEnabled(n > 0);
    pbRun->setEnabled(n == 1);
    pbCalcTime->setEnabled(n == 1 && driver && driver->SupportsFileTimeCalc());
}

void LaserFilesWidget::on_pbRun_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver || SelectedFileIndex() < 0)
        return;
    if (driver->FilesByIndex())
        driver->RunFileAt(SelectedFileIndex());
    else
        driver->RunFileNamed(SelectedFileName());
}

void LaserFilesWidget::on_pbDelete_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    QList<QTreeWidgetItem*> rows = twFiles->selectedItems();
    if (!driver || rows.isEmpty())
        return;
    if (!ShiftHeld())
    {
        const QString text =
            rows.size() == 1 ? tr("Are you sure you want to delete '%1'?").arg(rows.first()->text(1))
                             : tr("Are you sure you want to delete the selected files?");
        if (!ShowWarningMessage(tr("Delete file(s)?"), text, true, false, this))
            return;
    }
    // Highest row first: deleting a row renumbers the ones after it.
    std::sort(rows.begin(), rows.end(), [this](QTreeWidgetItem* a, QTreeWidgetItem* b)
              { return twFiles->indexOfTopLevelItem(a) > twFiles->indexOfTopLevelItem(b); });
    const bool byIndex = driver->FilesByIndex();
    for (QTreeWidgetItem* row : rows)
    {
        const bool ok = byIndex ? driver->DeleteFileAt(twFiles->indexOfTopLevelItem(row))
                                : driver->DeleteFileNamed(row->data(1, kNameBytesRole).toByteArray());
        Wait(100);
        if (!ok)
            break;
    }
    on_pbRefresh_clicked();
}

void LaserFilesWidget::on_pbDeleteAll_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    if (!ShiftHeld() &&
        !ShowWarningMessage(tr("Delete all files?"), tr("Are you sure you want to delete all hosted files?"), true,
                            false, this))
        return;
    driver->DeleteAllFiles();
    on_pbRefresh_clicked();
}

void LaserFilesWidget::on_pbCalcTime_clicked()
{
    Protocol* driver = GetCurrentProtocol();
    if (!driver)
        return;
    const QByteArray name = SelectedFileName();
    if (name.isEmpty())
        return;
    if (driver->FilesByIndex())
        driver->CalcFileTime(SelectedFileIndex());
    else
        driver->CalcFileTimeByName(name);
    Wait(200);
    on_pbRefresh_clicked();
}
