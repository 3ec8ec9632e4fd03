#pragma once

#include <QtGlobal>

#include <atomic>

class Shape;

// The most vertices the outline of one text holds: what a project file's
// reader takes for one path (Project::maxPathVertices), so that what a save
// writes reads back. Whole contours past it are left out. Tests lower it.
qsizetype MaxTextOutlineVertices();
void SetMaxTextOutlineVertices(qsizetype limit);

// Lays out the outlines of the texts below `root` (root included) on
// several threads, each text on one of them, so that a read of many texts
// waits for them in proportion to their number over the cores rather than
// to their number. Texts that follow a path, hold variable text or use a
// stroke font are left to their first use. The tree is the caller's own
// while this runs (a read that has not reached the document yet); the
// threads read the caller's preferences. Once `stop` is set the texts not
// begun are left.
void LayOutTextOutlines(Shape* root, const std::atomic<bool>* stop = nullptr);
