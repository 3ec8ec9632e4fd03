#include "CoreGui/services/LaserCameras.h"

#include <QMutex>
#include <QMutexLocker>

namespace
{
struct Handlers
{
    QMutex lock;
    CameraCap::AddHandler add;
    CameraCap::RemoveHandler remove;
};

Handlers& Installed()
{
    static Handlers handlers;
    return handlers;
}
} // namespace

void CameraCap::SetLaserCameraHandlers(AddHandler add, RemoveHandler remove)
{
    Handlers& h = Installed();
    QMutexLocker guard(&h.lock);
    h.add = std::move(add);
    h.remove = std::move(remove);
}

void CameraCap::AddLaserCamera(const QString& address, const QString& name)
{
    Handlers& h = Installed();
    AddHandler add;
    {
        QMutexLocker guard(&h.lock);
        add = h.add;
    }
    if (add)
        add(address, name);
}

void CameraCap::RemoveLaserCamera(const QString& address)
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
