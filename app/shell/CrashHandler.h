#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The crash log: a machine fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// on any thread writes "Kerfwerks_Crash_Log.txt" on the Desktop (the stack
// trace of at most 16 frames, the undo and redo step names and the support
// data) and ends the process with 1. The handler uses only async-signal-safe
// calls: every text but the trace is prepared beforehand.

// Installs the handlers and prepares the file path and the header; once, as
// early as possible.
void InstallCrashHandler();
// Keeps the undo and redo names current: refreshed whenever the undo stack
// announces a change through the program's events.
void WatchUndoStackForCrashLog(QCoreApplication& app);
// The texts the next crash log holds.
void SetCrashLogUndoNames(const QStringList& undo, const QStringList& redo);
void SetCrashLogSupportData(const QString& text);
// Where the crash log goes; empty without a Desktop folder.
QString CrashLogPath();
