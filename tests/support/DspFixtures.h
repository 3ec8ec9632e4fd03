#pragma once

// Helpers for the DSP driver tests: made-up key tables installed for one
// test, a link that answers each write, a message recorder and a UDP link
// to a fake controller.

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "CoreGui/laser/transport/Connection_UDP.h"
#include "laser/dsp/DspKeyTable.h"

#include "support/FakeConnection.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// Twelve keys no controller is known to use, in probe order.
inline DspKeyTable MadeUpKeys(int count = 12)
{
    DspKeyTable table;
    for (int i = 0; i < count; ++i)
        table.candidates.append({quint8(0x21 + 0x13 * i), QString()});
    return table;
}

// Installs a family's table for the life of the guard.
class KeyTableGuard
{
public:
    KeyTableGuard(DspFamily family, const DspKeyTable& table) { DspKeyTable::Install(family, table); }
    ~KeyTableGuard() { DspKeyTable::RestoreShipped(); }
    KeyTableGuard(const KeyTableGuard&) = delete;
    KeyTableGuard& operator=(const KeyTableGuard&) = delete;
};

// A fake link whose "machine" answers every write at once.
class RespondingLink : public FakeConnection
{
public:
    explicit RespondingLink(qint32 type) : FakeConnection(type) {}
    int Write(const char* data, int length) override
    {
        const int taken = FakeConnection::Write(data, length);
        if (taken > 0 && respond)
            Feed(respond(QByteArray(data, taken)));
        return taken;
    }
    std::function<QByteArray(const QByteArray&)> respond;
};

class RecordingCallback : public ProtocolMsgCallback
{
public:
    void message(const QString& text, qint32 code) override { lines.append({text, code}); }
    QStringList Texts() const
    {
        QStringList texts;
        for (const auto& line : lines)
            texts.append(line.first);
        return texts;
    }
    QList<QPair<QString, qint32>> lines;
};

// A UDP link from an ephemeral local port to a controller on loopback.
inline std::unique_ptr<Connection_UDP> UdpLinkTo(quint16 controllerPort, quint16 localPort = 0)
{
    auto link = std::make_unique<Connection_UDP>();
    link->SetPorts(localPort, controllerPort);
    link->SetAddress(QStringLiteral("127.0.0.1"));
    return link;
}
