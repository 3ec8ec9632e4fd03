#pragma once

#include <QList>
#include <QtGlobal>
#include <QString>

#include <cstddef>

class Shape;

// The window's align, distribute, same-size, move-together and break-apart
// commands on a selection (in selection order: the last usable shape is the
// reference). Each change is one undo group with its name; with too few
// usable shapes nothing happens and no entry is left. Locked shapes stay,
// except where a locked shape is the fixed reference.

// The unlocked shapes in order; exactly one locked shape joins at the end
// as the reference, two or more locked ones are left out.
QList<Shape*> CollectAlignShapes(const QList<Shape*>& selection);
// A locked first shape at the front (keepFirstLocked), the unlocked ones,
// a locked last shape of two or more at the end (keepLastLocked).
QList<Shape*> CollectArrangeShapes(const QList<Shape*>& selection, bool keepFirstLocked, bool keepLastLocked);

// Modes 0 minimum edges, 1 centres, 2 maximum edges; group "Align <suffix>".
void AlignShapesHorizontal(const QList<Shape*>& selection, int mode, const QString& suffix);
void AlignShapesVertical(const QList<Shape*>& selection, int mode, const QString& suffix);
void AlignShapeCenters(const QList<Shape*>& selection);
// Mode 0 centres, 1 equal spacing; axis 0 x, 1 y.
void DistributeShapes(int mode, const QList<Shape*>& selection, const QString& suffix, int axis);
// Shift held makes the change proportional.
void MakeSameWidth(const QList<Shape*>& selection);
void MakeSameHeight(const QList<Shape*>& selection);
// 'h' packs horizontally, anything else vertically.
void MoveShapesTogether(const QList<Shape*>& selection, char axis);
// One one-segment path per segment of each selected outline. The sources
// break apart side by side in blocks of this many; from BreakApartHeldFrom()
// pieces on, or for more than BreakApartProgressFrom sources, a slice of
// blocks at a time with the window's events (not the user's input) between
// slices, and a progress dialog (after half a second) whose Cancel leaves
// the document as it was. When the design or the document changes
// meanwhile, nothing is done either.
constexpr size_t BreakApartSourcesPerPart = 1024;
constexpr qsizetype BreakApartProgressFrom = 65536;
void BreakApartShapes(const QList<Shape*>& selection);
qsizetype BreakApartHeldFrom();
void SetBreakApartHeldFrom(qsizetype pieces);
// Tests: a run in slices goes one part of sources at a time and waits that
// long after each, as a slow machine would.
void SetBreakApartPartPause(int ms);
// A bitmap without a crop path and one closed line or tool outline (or a
// group of such outlines on one layer).
bool CanApplyCropPath(const QList<Shape*>& selection);

// Turns the current selection about its bounds' centre by `radians` as one
// undo step, negated when exactly one axis of the view is mirrored (so the
// turn looks the same on the screen); nothing for an empty selection.
void RotateSelectionAboutCentre(float radians);
