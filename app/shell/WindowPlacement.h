#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QMainWindow;
class QScreen;

// Finding a monitor again and moving rectangles between its physical and
// logical pixels, for the main window and the dialogs that place
// themselves. GUI thread.

// MD5 of the Latin-1 bytes of the screen's name followed by its serial
// number, in Base64. A name containing "Built-in" counts as "Built-in", so a
// built-in panel whose full name changes still matches.
QString ScreenHash(const QScreen* screen);
QString ScreenHashOf(const QString& name, const QString& serialNumber);
// Index in the application's screen list of the first screen with the
// hash; -1 for an empty hash or when none matches.
int ScreenIndexForHash(const QString& hash);

// The rectangle cut to the area's size and moved into it: a part that passes
// the area's right or bottom edge is centred on that axis instead. Measured
// from the area's top-left, which is added back unless `relative`.
QRect FitRectIntoArea(const QRect& area, const QRect& rect, bool relative);
// Corners divided (logical) or multiplied (physical) by the ratio and
// truncated; a ratio not above 0 is the application's.
QRect PhysicalToLogicalRect(const QRect& rect, double ratio);
QRect LogicalToPhysicalRect(const QRect& rect, double ratio);
// (DeviceIndependentSize, for sizes, is with the other device-pixel
// helpers in CoreGui/services/ThemeStyleCache.h.)
// The window's stored placement: position and size each scaled and rounded,
// so that storing and restoring at a fractional ratio gives the same
// rectangle back (the corner forms lose a pixel of width each time).
QRect ScaledWindowRect(const QRect& rect, double factor);

// Before Qt restores the dock layout at a new scale: floating panels are
// resized by saved / current, docked ones have their maximum width pinned to
// their minimum (the old maximum kept in the property "OldMaxWidth"). A saved
// ratio of 0 counts as the current one.
void PinDockWidthsForScale(QMainWindow* window, double savedRatio, double currentRatio);
