#pragma once

// A G-code driver of the given dialect talking through the real threaded
// serial transport, over a socat pseudo-terminal pair, to a FakeController.
// Members go down in reverse order: the driver (and its streaming thread)
// first, then the link, then the controller and the pty pair.

#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "CoreGui/laser/transport/Connection_Serial_Async.h"
#include "CoreGui/settings/DeviceRecord.h"

#include "support/FakeController.h"
#include "support/MessageRecorder.h"
#include "support/PtyPair.h"

#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>
#include <QThread>

#include <memory>

// Polls `done` (on the calling thread) until it holds or the time is up.
template <typename Done> bool PollFor(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

template <typename Driver> class ControllerRig
{
public:
    ControllerRig()
    {
        device.homeOnStartup = false;
        device.positionTimerEnable = false;
        // A raised DTR instead of the one-second settle after opening.
        device.settings.insert("EnableDTR", true);
    }

    // Starts the controller, then the driver; the device record may be
    // set up before.
    bool Start(const FakeController::Options& options = FakeController::Options())
    {
        if (!pair.IsReady())
            return false;
        machine = std::make_unique<FakeController>(pair.PeerDevice(), options);
        if (!machine->IsOpen())
            return false;
        SerialPortInfo port = pair.PortInfo();
        port.vendorId = usbVendor;
        port.productId = usbProduct;
        SerialPortList::SetSource(std::make_shared<FixedPortSource>(QList<SerialPortInfo>{port}));
        driver = std::make_unique<Driver>();
        driver->SetDevice(&device);
        driver->messageCallback = &messages;
        driver->SetConnection(&serial);
        return driver->Init();
    }

    // Connected, the start-up queries answered, nothing in flight.
    bool WaitUntilReady(int timeoutMs = 10000)
    {
        return PollFor(
            [this]
            {
                auto* t = driver->Thread();
                return t && t->answered && !t->busy && t->state == Protocol_GCode_Thread::State_Idle &&
                       driver->request.complete && StartupDone();
            },
            timeoutMs);
    }

    // The "$#" query is the last start-up question before homing.
    bool StartupDone() const { return machine && machine->Lines().contains("$#"); }

    // The USB ids the port list reports for the pty (dialects that pick
    // their port by id need theirs).
    quint16 usbVendor = 0;
    quint16 usbProduct = 0;
    PtyPair pair;
    std::unique_ptr<FakeController> machine;
    DeviceRecord device;
    MessageRecorder messages;
    Connection_Serial_Async serial;
    std::unique_ptr<Driver> driver;
};
