/*
 * Adapts the shared G-code driver to this kit: link settings, power format, a few command texts
 * and a Smoothie flavour of the job thread.
 */
#include "laser/makers/Protocol_FabKit.h"

#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"

Protocol_FabKit::Protocol_FabKit()
{
    sScale = 1.0f;
    // Power runs on a 0 to 1 scale here, so whole steps would be far too coarse; three decimals
    // allow steps of a tenth of a percent.
    motion.powerDecimals = 3;
    bufferSize = 248;
    omitLeadingZero = false;
}

bool Protocol_FabKit::GetSerialSetup(SerialLinkSetup& setup)
{
    setup.hardwareFlow = true;
    setup.dtr = true;
    setup.textMode = true;
    setup.portFilter = QStringLiteral("24597:7504");
    // The kit's port keeps the rate it was given.
    setup.setBaud = false;
    return true;
}

bool Protocol_FabKit::SendGCode(const QByteArray& text, bool wait)
{
    return Protocol_GCode::SendGCode(text + '\n', wait);
}

QByteArray Protocol_FabKit::ToolCommand(bool on, bool /*variable*/)
{
    return on ? QByteArrayLiteral("M3\n") : QByteArrayLiteral("M5\n");
}

QByteArray Protocol_FabKit::AirAssistCommand(bool on, const CutSetting* /*layer*/)
{
    return on ? QByteArrayLiteral("M106\n") : QByteArrayLiteral("M107\n");
}

Protocol_GCode_Thread* Protocol_FabKit::CreateThread()
{
    return new Protocol_GCode_Thread_Smoothie(this);
}
