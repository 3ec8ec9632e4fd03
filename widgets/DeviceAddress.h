#pragma once

#include <QString>

// A network address as a device's "Info" holds it: a host name or IPv4
// address, or eight ":"-separated groups of 1 to 4 hexadecimal digits;
// never more than 253 characters.
bool IsValidDeviceAddress(const QString& text);

// The digits of the text as a base-10 number ("115,200" gives 115200); 0
// when no digit is left or the number does not fit.
int DigitsToInt(const QString& text);
