/*
 * Declares a G-code driver that is mostly fixed command texts and yes-or-no answers overriding the
 * base protocol's.
 */
#pragma once

#include "CoreGui/laser/gcode/Protocol_GCode.h"

// The FabKit laser kit: Smoothie-style firmware on a USB serial link found
// by its ids, Z homed as the auto-focus.
class Protocol_FabKit : public Protocol_GCode
{
    Q_OBJECT

public:
    Protocol_FabKit();
    // StopThread is called while this object is still whole; after this destructor, virtual calls
    // no longer reach the overrides below.
    ~Protocol_FabKit() override { StopThread(); }

    QString GetName() override { return QStringLiteral("FabKit"); }
    bool GetSerialSetup(SerialLinkSetup& setup) override;
    bool SendGCode(const QByteArray& text, bool wait) override;
    bool UsesPortAutoSelect() override { return true; }
    bool SupportsAutoFocus() override { return true; }
    bool PausesInstantly() override { return false; }

    QByteArray HomeCommand() override { return QByteArrayLiteral("$X\nG28.2 XY\n"); }
    // The soft reset byte of GRBL-style firmware, which needs no line end.
    QByteArray AbortCommand() override { return QByteArray(1, char(0x18)); }
    QByteArray ToolCommand(bool on, bool variable) override;
    QByteArray AirAssistCommand(bool on, const CutSetting* layer = nullptr) override;
    // Once Z is homed, G92 makes the height reached the new zero.
    QByteArray ProbeZCommand() override { return QByteArrayLiteral("G28.2Z\nG92 Z0\n"); }
    QByteArray PositionQuery() override { return QByteArrayLiteral("?\n"); }
    Protocol_GCode_Thread* CreateThread() override;
};
