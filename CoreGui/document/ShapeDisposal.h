#pragma once

// Shapes that no step can reach again (a cleared redo step, a closed
// document, a step taken off the history) are freed without holding the
// window. A few go at once, as they always did. Many are handed over: plain
// paths and groups of them go to a worker thread when nothing in the
// process can reach them (no link names a shape, no array lists a source);
// it frees them and tells this thread which stored geometry lists they
// held, which the pools then forget here, a slice at a time between
// events. Every other shape is deleted here, a slice at a time between
// events too. A closed document goes last, once its shapes are gone.
//
// Window thread (the application's thread) only; elsewhere, and without an
// application, everything is deleted at once.

#include <QList>
#include <QtGlobal>

#include <functional>

class Project;
class Shape;

namespace ShapeDisposal
{
// Takes the shapes, which nothing may use any more (null entries skipped).
void Dispose(const QList<Shape*>& shapes);
void Dispose(Shape* shape);
// Takes a closed document, no longer current: its shapes, then itself.
void DisposeProject(Project* project);

// The pools have forgotten every list of the shapes handed over, as if they
// had been deleted at once: before a document's pools are numbered or
// emptied. Waits for the worker to have let go of their lists.
void Settle();
// Settle, and every shape and document handed over is gone.
void Finish();
// Nothing handed over is left to free.
bool Idle();
// Runs `then` on this thread once every shape and document handed over so
// far is gone: at once when none is left (or everything goes at once here).
void WhenFreed(std::function<void()> then);
// What Settle does is done already: the pools are as after a Settle.
bool Settled();

// From how many shapes a list (or a document's top-level list with its
// groups' children) is handed over rather than deleted at once.
qsizetype HandOverFrom();
void SetHandOverFrom(qsizetype count);
} // namespace ShapeDisposal
