#pragma once

#include <QString>

// Where drivers and their threads report lines. Called from any thread, so
// an implementation only queues the pair under a lock.
class ProtocolMsgCallback
{
public:
    // Codes: 0 information, 1 error report, 2 warning; the main window also
    // knows -1 (status label) and -3 (machine-size mismatch help).
    enum Code : qint32
    {
        Code_StatusLabel = -1,
        Code_SizeMismatchHelp = -3,
        Code_Info = 0,
        Code_Error = 1,
        Code_Warning = 2,
    };

    virtual ~ProtocolMsgCallback() = default;
    virtual void message(const QString& text, qint32 code) = 0;
};
