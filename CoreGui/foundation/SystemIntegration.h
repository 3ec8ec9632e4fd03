#pragma once

#include <QString>

// The shell services around the desktop: file types, the recent-documents
// list and display power notifications. The program keeps none of them
// itself, so each only writes a debug line.

// ".kwrk" and ".kwrk2" under the program id "Kerfwerks.Kerfwerks.1": the
// installed package registers them (its desktop entry and file types); the
// debug line names the files that do, or says that none is installed.
void RegisterFileAssociations();
// Hands a file that entered the recent-file list to the desktop's list.
void AddToRecentDocuments(const QString& path);
// Registers a window, once, for display on and off notifications, and
// undoes it.
void RegisterDisplayNotifications(quintptr windowId);
void UnregisterDisplayNotifications();
bool DisplayNotificationsRegistered();

// Adds the resource font ":/res/fonts/GarbageFont.ttf" to the application
// fonts and removes it at once, so that the font database rereads the
// installed fonts. False when the font could not be added.
bool PrimeFontDatabase();
