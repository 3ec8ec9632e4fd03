/*
 * Looks up installed desktop files, logs desktop events, and remembers one window id for display
 * notifications. Registering, unregistering and the query share that id, a plain variable, so they
 * belong on one thread. The font step uses none of this state.
 */
#include "CoreGui/foundation/SystemIntegration.h"

#include "CoreGui/foundation/BuiltInResources.h"

#include <QDebug>
#include <QFile>
#include <QFontDatabase>
#include <QStandardPaths>

namespace
{
const char* const kProgId = "Kerfwerks.Kerfwerks.1";
quintptr g_displayWindow = 0;
} // namespace

void RegisterFileAssociations()
{
    // An installed package registers them for every user: its desktop entry
    // and its file types, found where the desktop looks.
    const QString entry =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, QStringLiteral("kerfwerks.desktop"));
    const QString types =
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mime/packages/kerfwerks.xml"));
    // Both files must be found: a desktop entry without the MIME package still counts as not
    // registered.
    if (!entry.isEmpty() && !types.isEmpty())
        qDebug().noquote() << "File associations for .kwrk and .kwrk2 (" << kProgId << ") are registered by"
                           << entry << "and" << types;
    else
        qDebug() << "File associations for .kwrk and .kwrk2 (" << kProgId
                 << ") are not registered on this desktop: no kerfwerks.desktop and mime/packages/kerfwerks.xml"
                    " installed";
}

void AddToRecentDocuments(const QString& path)
{
    qDebug() << "Recent document:" << path;
}

void RegisterDisplayNotifications(quintptr windowId)
{
    // The first window stays: after 5, a call with 7 changes nothing until the id is cleared. An
    // id of 0 would still read as unregistered.
    if (g_displayWindow)
        return;
    g_displayWindow = windowId;
    qDebug() << "Display notifications registered for window" << windowId;
}

void UnregisterDisplayNotifications()
{
    if (!g_displayWindow)
        return;
    qDebug() << "Display notifications unregistered";
    g_displayWindow = 0;
}

bool DisplayNotificationsRegistered()
{
    return g_displayWindow != 0;
}

bool PrimeFontDatabase()
{
    RegisterBuiltInResources();
    QFile file(QStringLiteral(":/res/fonts/GarbageFont.ttf"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (data.isEmpty())
        return false;
    const int id = QFontDatabase::addApplicationFontFromData(data);
    // Qt answers -1 on failure, and 0 is a valid id.
    if (id < 0)
        return false;
    // The removal's result is not checked, so true means only that the font was added.
    QFontDatabase::removeApplicationFont(id);
    return true;
}
