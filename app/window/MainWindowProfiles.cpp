// The Profiles menu (choosing one starts the program again on that
// profile's settings folder and closes this window) and the device box:
// refilled from the preferences' device list, a device chosen by name or
// kept, made current, and the message after a device profile was imported.

#include "app/window/MainWindow.h"

#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/services/Profiles.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"

#include <QAction>
#include <QDebug>
#include <QIcon>
#include <QMenu>
#include <QSignalBlocker>

void MainWindow::BuildProfilesMenu()
{
    QMenu* menu = ui->menuProfiles;
    menu->clear();
    menu->addAction(ui->actionProfile_Manager);
    QVariantMap list;
    QString error;
    if (!LoadProfileConfig(list, error) && DebugLogEnabled)
    {
        qDebug() << "Profile load error:";
        qDebug() << error;
    }
    if (!list.isEmpty())
        menu->addSeparator();
    // QVariantMap iterates in ascending key order.
    for (auto it = list.cbegin(); it != list.cend(); ++it)
    {
        if (it.key() == QLatin1String(kShowAtStartKey))
            continue;
        const QVariantMap entry = it.value().toMap();
        auto* action =
            new QAction(QIcon(QStringLiteral(":/res/icons/%1.svg").arg(entry.value("icon").toString())),
                        entry.value("name").toString(), menu);
        action->setData(it.key());
        connect(action, &QAction::triggered, this, &MainWindow::ProfileSelect_Triggered);
        menu->addAction(action);
    }
}

void MainWindow::ProfileSelect_Triggered()
{
    auto* action = qobject_cast<QAction*>(sender());
    QString key = action ? action->data().toString() : QString();
    if (key.isEmpty())
        return;
    if (key == QLatin1String(kDefaultProfileKey))
        key.clear();
    // This instance ends through its normal close, so a modified document
    // is asked about first; a refused close starts nothing.
    if (!close())
        return;
    RestartApplication(key, false);
}

void MainWindow::RebuildDeviceList(const QString& name)
{
    AppPrefs* prefs = GetAppPrefs();
    QDeviceComboBox* box = ui->cbDeviceList;
    rebuildingDeviceList = true;
    // Records whose type has no driver stay in the list (and the saved
    // file); they only get no entry in the box.
    if (prefs)
    {
        // The device chosen this run, else the stored default.
        const int stored = prefs->CurrentDeviceIndex >= 0 ? prefs->CurrentDeviceIndex : prefs->DefaultDevice;
        box->Rebuild(prefs->DeviceList, pendingDeviceImport, GetCurrentDevice(), stored);
    }
    else
        box->Rebuild({}, nullptr, nullptr, -1);
    if (!name.isEmpty())
    {
        const int index = box->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
        {
            const QSignalBlocker block(box);
            box->setCurrentIndex(index);
        }
    }
    rebuildingDeviceList = false;
    // The selected device is made current even when it already was.
    on_cbDeviceList_currentIndexChanged(box->currentIndex());

    if (DeviceRecord* imported = pendingDeviceImport)
    {
        QString text =
            tr("<p>The provided device profile has been imported as \"%1\" and is now activated.</p>")
                .arg(imported->displayName);
        if (!imported->previousName.isEmpty())
        {
            text += tr("<p>Note: A counter has been appended to your device name because \"%1\" already "
                       "exists. </p>")
                        .arg(imported->previousName);
            imported->previousName.clear();
            ShowInfoMessage(tr("Device Profile Imported"), text, false, false, this);
        }
        else
            ShowSuccessMessage(tr("Device Profile Imported"), text, false, false, this);
    }
    pendingDeviceImport = nullptr;
}
