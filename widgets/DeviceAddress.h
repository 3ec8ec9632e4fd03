#pragma once

#include <QString>

// A host name as a device's "Info" may hold it: at most 253 characters of
// dot-separated labels (letters, digits, inner hyphens; 1 to 63 each), no
// empty label. A name of exactly four labels is taken as an IPv4 address
// when all four are numbers (each 0..255, no leading zero) and refused when
// a non-numeric label among them holds a digit, so a mistyped address such
// as "192.168.1.x1" is not taken for a name.
bool IsValidHostName(const QString& text);

// A network address as a device's "Info" holds it: a host name or IPv4
// address as above, or a full IPv6 address of eight ":"-separated groups of
// 1 to 4 hexadecimal digits (no "::" shorthand); never more than 253
// characters.
bool IsValidDeviceAddress(const QString& text);

// The digits of the text as a base-10 number ("115,200" gives 115200); 0
// when no digit is left or the number does not fit.
int DigitsToInt(const QString& text);
