#pragma once

#include <QMap>
#include <QString>

class QDockWidget;

// The dock panels by their state key ("DockState_Move" ...), with the
// visibility each has until a device stored its own.
struct DockRegistry
{
    QMap<QString, QDockWidget*> docks;
    QMap<QString, bool> defaults;

    void Clear()
    {
        docks.clear();
        defaults.clear();
    }
    void Add(const QString& key, QDockWidget* dock, bool visible)
    {
        docks.insert(key, dock);
        defaults.insert(key, visible);
    }
};
DockRegistry& GetDockRegistry();
