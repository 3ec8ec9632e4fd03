/*
 * Writes the Smoothieware dialect: the switching, firing and air assist commands, the serial
 * setup, and the dot made by a short Z movement. The rest of the job text comes from the base
 * class, which shares the motion state that EmitFire has to leave consistent.
 */
#include "CoreGui/laser/gcode/Protocol_Smoothie.h"

#include "CoreGui/laser/gcode/GCodeNumber.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"

Protocol_Smoothie::Protocol_Smoothie()
{
    bufferSize = 248;
    // S runs from 0 to 1, so 12.5 percent needs three decimals to come out as 0.125.
    motion.powerDecimals = 3;
}

void Protocol_Smoothie::LoadSettings()
{
    Protocol_GCode::LoadSettings();
    // Has to follow the base load, or a scale read there would replace the 0-1 range.
    sScale = 1.0f;
}

bool Protocol_Smoothie::SendGCode(const QByteArray& text, bool wait)
{
    // An empty command would otherwise go out as a bare line end.
    if (text.isEmpty())
        return false;
    return Protocol_GCode::SendGCode(text + '\n', wait);
}

QByteArray Protocol_Smoothie::FireText(const Protocol_GCode_Base& driver, float powerPercent)
{
    QByteArray text("fire ");
    GCodeNumber(driver, powerPercent, 2, text);
    text.append('\n');
    return text;
}

QByteArray Protocol_Smoothie::FireOn(float powerPercent)
{
    return FireText(*this, powerPercent);
}

QByteArray Protocol_Smoothie::ToolCommand(bool on, bool /*variable*/)
{
    return on ? QByteArrayLiteral("M3\n") : QByteArrayLiteral("M5\n");
}

QByteArray Protocol_Smoothie::AirAssistCommand(bool on, const CutSetting* /*layer*/)
{
    return on ? QByteArrayLiteral("M106\n") : QByteArrayLiteral("M107\n");
}

Protocol_GCode_Thread* Protocol_Smoothie::CreateThread()
{
    return new Protocol_GCode_Thread_Smoothie(this);
}

bool Protocol_Smoothie::GetSerialSetup(SerialLinkSetup& setup)
{
    setup.hardwareFlow = true;
    setup.dtr = true;
    setup.textMode = true;
    setup.portFilter = QStringLiteral("24597:7504");
    return true;
}

void Protocol_Smoothie::EmitFire(float power, float milliseconds, QByteArray& out)
{
    GCodeMotionState& m = motion;
    m.moveMode = 1;
    // The dot's time is split over the two strokes: 100 ms gives 0.01 / 0.05 = 0.2 mm/s, written
    // as F12 in mm per minute.
    const double speed = FireStep / (double(milliseconds) / 1000.0 * 0.5);
    auto words = [&]()
    {
        out.append(" F");
        GCodeNumber(*this, speed * 60.0 * LengthFactor(), 2, out);
        out.append(' ');
        WriteS(power, out, m.powerDecimals);
        out.append('\n');
    };
    // Relative mode lets the up and down strokes cancel out, whatever the current height is.
    out.append("G91\nG1 Z");
    GCodeNumber(*this, FireStep, 2, out);
    words();
    out.append("G1 Z-");
    GCodeNumber(*this, FireStep, 2, out);
    words();
    m.lastPower = power;
    out.append("G1 S0\nG0\n");
    // No real feed equals -1, so the next move writes its F word again instead of running at the
    // dot's slow speed.
    m.lastFeed = -1.0f;
    m.moveMode = 0;
    m.lastPower = 0.0f;
    if (!m.relativeMode)
        out.append("G90\n");
    if (InchUnits())
        out.append("G20 \n");
}
