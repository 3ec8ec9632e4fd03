#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

// Set while the debug log is on. Many subsystems test it before building an
// optional line; EnableDebugLog switches it, everything else only reads it.
extern std::atomic<bool> DebugLogEnabled;

// The Qt message handler: while the log is on, appends each message as one
// line "hh:mm:ss.zzz  L: text" (and " (function:line)" when the context
// names a function) to DebugLogPath(); every message then goes on to the
// handler installed before it. A fatal message flushes the file and aborts.
// Any thread.
void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text);
// Installs MessageHandler once, keeping the handler it replaces.
void InstallMessageHandler();

// On: opens the log file for appending (when not open yet) and writes a
// first line with the application display name and the date; a file that
// cannot be opened leaves the log off. Off: clears the flag, lets writers
// that passed the flag test finish (200 ms), then closes the file.
void EnableDebugLog(bool on);

// "KerfwerksLog.txt" in the Documents folder.
QString DebugLogPath();
