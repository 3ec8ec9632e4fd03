#pragma once

#include <QString>

// The shell services around the desktop: file types, the recent-documents
// list and display power notifications. This desktop keeps none of them for
// the program, so each only writes a debug line.

// Registers ".kwrk" and ".kwrk2" for the current user under the program id
// "Kerfwerks.Kerfwerks.1".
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
