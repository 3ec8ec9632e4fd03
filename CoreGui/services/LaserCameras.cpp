/*
 * Holds one pair of camera handlers behind a mutex and forwards add and remove announcements to
 * them. Each call copies its handler under the lock and runs the copy after releasing it.
 */
#include "CoreGui/services/LaserCameras.h"

#include <QMutex>
#include <QMutexLocker>

namespace
{
struct Handlers
{
    QMutex lock;
    LaserCameras::AddHandler add;
    LaserCameras::RemoveHandler remove;
};

Handlers& Installed()
{
    static Handlers handlers;
    return handlers;
}
} // namespace

void LaserCameras::SetLaserCameraHandlers(AddHandler add, RemoveHandler remove)
{
    Handlers& h = Installed();
    QMutexLocker guard(&h.lock);
    h.add = std::move(add);
    h.remove = std::move(remove);
}

void LaserCameras::AddLaserCamera(const QString& address, const QString& name)
{
    Handlers& h = Installed();
    AddHandler add;
    {
        // QMutex is not recursive: a handler run under it that called back into this namespace
        // would deadlock.
        QMutexLocker guard(&h.lock);
        add = h.add;
    }
    if (add)
        add(address, name);
}

void LaserCameras::RemoveLaserCamera(const QString& address)
{
    Handlers& h = Installed();
    RemoveHandler remove;
    {
        QMutexLocker guard(&h.lock);
        remove = h.remove;
    }
    if (remove)
        remove(address);
}
