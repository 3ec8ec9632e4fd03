#pragma once

// What the document controller asks of the window beyond its widgets: the
// selection, the current tool, the status line, the auto-save timer and the
// other parts of the window a new, opened or pasted document refreshes.
// GUI thread.

#include "CoreGui/foundation/Point2.h"

#include <QString>
#include <QtGlobal>

class ArtBrowser;
class CutLibraryWidget;
class QDialog;
class QWidget;
class SelectionHolder;
struct DeviceRecord;

class DocumentControllerWindow
{
public:
    virtual ~DocumentControllerWindow() = default;

    // The parent of the controller's message boxes, file dialogs and menus.
    virtual QWidget* Widget() = 0;
    virtual SelectionHolder& Selection() = 0;
    // The canvas tool in use (11 the text tool) and the switch to another.
    virtual int CurrentTool() = 0;
    virtual void SetTool(int number) = 0;
    // The world point (mm) at the centre of the canvas's visible area.
    virtual Point2 ViewCenter() = 0;

    // The status line: a queued line (codes as the drivers' messages use
    // them), the withdrawal of a line queued or shown, a line shown at once
    // and the highlighted message.
    virtual void QueueMessage(const QString& text, qint32 code) = 0;
    virtual void WithdrawMessage(const QString& text) = 0;
    virtual void ShowStatusText(const QString& text) = 0;
    virtual void ShowHighlightMessage(const QString& text, bool information) = 0;
    virtual void ClearHighlightMessage() = 0;

    // What a new or replaced document refreshes.
    virtual void UpdateActionStates() = 0;
    virtual void UpdateUIForProtocol(bool beginner) = 0;
    virtual void RefreshStartFromBox() = 0;
    virtual void UpdateModeIndicators() = 0;
    virtual void UpdatePrintAndCutTransform() = 0;
    virtual void ClearLayerUsage() = 0;

    // The edit commands' delete of the selection, named by `cut`, and
    // their modal dialog runner.
    virtual void DeleteSelected(bool cut) = 0;
    virtual int RunModalDialog(QDialog* dialog) = 0;

    // The panels; null before they are built.
    virtual ArtBrowser* ArtLibraryPanel() = 0;
    virtual CutLibraryWidget* MaterialLibraryPanel() = 0;
    // A device profile a drop imported; the device box takes it next.
    virtual void SetPendingDeviceImport(DeviceRecord* device) = 0;

    // The auto-save timer, and its interval counted again from now.
    virtual void StopAutoSaveTimer() = 0;
    virtual void StartAutoSaveTimer() = 0;
    virtual void RestartAutoSaveInterval() = 0;
    // The tool-bar and panel values into the preferences, saved.
    virtual void SaveWindowPrefs() = 0;
};
