#pragma once

#include "CoreGui/laser/transport/Connection.h"

// The kind of a device without a link: it never opens, accepts no bytes
// and reads nothing, all without a message.
class Connection_None : public Connection
{
    Q_OBJECT

public:
    int GetType() const override { return ConnectionType_None; }
    bool IsOpen() override { return false; }
    bool OpenAndWait(int /*timeoutMs*/) override { return false; }
    void Open() override {}
    void Close() override {}
    int Write(const char* /*data*/, int /*length*/) override { return 0; }
    bool Read(QByteArray& /*data*/) override { return false; }
    bool ReadLine(QByteArray& /*line*/) override { return false; }
};
