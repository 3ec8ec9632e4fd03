#include "CoreGui/foundation/SettingsFolder.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace
{
QMutex g_lock;
QString g_folder;
bool g_resolved = false;
} // namespace

QString SettingsFolder()
{
    QMutexLocker lock(&g_lock);
    if (!g_resolved)
    {
        g_folder = qEnvironmentVariable("KW_SETTINGSFOLDER");
        if (g_folder.isEmpty())
            g_folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        g_resolved = true;
    }
    return g_folder;
}

void SetSettingsFolder(const QString& folder)
{
    QMutexLocker lock(&g_lock);
    g_folder = folder;
    g_resolved = true;
}
