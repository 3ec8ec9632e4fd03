#pragma once

// A Ruida driver bound to a loopback fake controller of a chosen model,
// with a device record (a 600 x 400 mm bed) and a scripted prompter.

#include "CoreGui/settings/DeviceRecord.h"
#include "laser/dsp/Protocol_Ruida.h"

#include "support/DspFixtures.h"
#include "support/FakeRuidaController.h"
#include "support/FeedbackFakes.h"

#include <QMap>

#include <memory>

// The hardware word a controller of the model reports at 0x057E.
inline qint32 RuidaHardwareWord(qint32 model)
{
    static const QMap<qint32, quint16> ids{{RuidaModel_RDC644XG, 0x6500}, {RuidaModel_RDC5121, 0x7000},
                                           {RuidaModel_RDC6445G, 0x7210}, {RuidaModel_KT332N, 0x7710},
                                           {RuidaModel_AEON, 0x7205},     {RuidaModel_RDC8445S, 0x9010}};
    return qint32(quint32(ids.value(model)) << 16);
}

struct RuidaRig
{
    explicit RuidaRig(qint32 model = RuidaModel_RDC644XG) : controller(0x88)
    {
        link = UdpLinkTo(controller.Port());
        device.width = 600.0f;
        device.height = 400.0f;
        ruida.SetDevice(&device);
        ruida.SetConnection(link.get());
        ruida.prompter = &prompter;
        SetModel(model);
    }
    // The driver learns the model from the controller on every probe.
    void SetModel(qint32 model)
    {
        controller.SetMemory(0x057E, RuidaHardwareWord(model));
        ruida.model = model;
    }
    // What went out besides memory access.
    QList<QByteArray> Sent() const { return controller.DataPayloads(); }
    void SetHead(qint32 x, qint32 y)
    {
        controller.SetMemory(0x0421, x);
        controller.SetMemory(0x0431, y);
    }

    FakeRuidaController controller;
    std::unique_ptr<Connection_UDP> link;
    DeviceRecord device;
    ScriptedPrompter prompter;
    Protocol_Ruida ruida;
};
