#pragma once

#include <QString>

#include <functional>

// The head camera of a network laser, as a driver announces it. The camera
// layer installs the handlers at start-up (registering the camera
// "KWUDP:" + address under its name, and removing it); until then the calls
// do nothing.
namespace LaserCameras
{
using AddHandler = std::function<void(const QString& address, const QString& name)>;
using RemoveHandler = std::function<void(const QString& address)>;

void SetLaserCameraHandlers(AddHandler add, RemoveHandler remove);
void AddLaserCamera(const QString& address, const QString& name);
void RemoveLaserCamera(const QString& address);
} // namespace LaserCameras
