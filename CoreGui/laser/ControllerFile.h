#pragma once

#include <QByteArray>

// One file stored in a controller's own memory, as the drivers list them:
// its name and an information text (the run time where the controller
// keeps one; empty otherwise). Byte strings as the controller sends them.
struct ControllerFile
{
    QByteArray name;
    QByteArray info;

    bool operator==(const ControllerFile&) const = default;
};
