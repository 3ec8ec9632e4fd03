#pragma once

#include "CoreGui/foundation/JobAction.h"
#include "CoreGui/foundation/Point2.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class BitmapShape;
class CutBuilder;
class CutSetting;
class Project;
class QWidget;
struct DeviceRecord;
struct Rect2;

// What the libraries may ask of the main window, which registers itself
// here. Null before the window registers and after it is gone. GUI thread.
class MainWindowHooks
{
public:
    virtual ~MainWindowHooks() = default;

    // The window itself: the parent of message boxes and dialogs that are
    // given none.
    virtual QWidget* WindowWidget() = 0;

    // --- Camera panel: the canvas's background capture and the window calls
    // the camera panel makes. The defaults stand for a window without a
    // canvas: nothing is shown and nothing is kept.

    // Enables or disables the window's "Capture Camera Image" action.
    virtual void SetCameraCaptureEnabled(bool enabled) { (void)enabled; }
    // The camera picture the canvas paints behind the design; null for none.
    virtual BitmapShape* BackgroundCapture() { return nullptr; }
    // Makes `shape` the background capture (called only while there is
    // none) and enables the window's "Save Background Capture" action. True:
    // the canvas owns the shape now; false: the caller keeps it.
    virtual bool SetBackgroundCapture(BitmapShape* shape)
    {
        (void)shape;
        return false;
    }
    // Deletes the background capture and disables "Save Background Capture".
    virtual void ClearBackgroundCapture() {}
    // 1.0 full, 0.5 faded, 0 hidden.
    virtual float BackgroundCaptureOpacity() { return 0.5f; }
    virtual void SetBackgroundCaptureOpacity(float opacity) { (void)opacity; }
    virtual void RepaintCanvas() {}
    // Opens the trace-image dialog on a bitmap of the canvas.
    virtual void TraceBitmap(BitmapShape* shape) { (void)shape; }

    // --- Design canvas: what the canvas and its tools ask of the window.
    // The defaults stand for a window that keeps no such state.

    // Writes the status bar's cursor-coordinate label.
    virtual void ShowCoordinateText(const QString& text) { (void)text; }
    // True while the window runs a long operation (saving, building a job);
    // the canvas timer rests meanwhile.
    virtual bool IsBusy() { return false; }
    // Selects canvas tool `number` (the canvas's SetTool) and refreshes the
    // window's tool buttons.
    virtual void SetTool(int number) { (void)number; }
    // Enables or disables the controls that depend on the current tool.
    virtual void UpdateToolControls() {}
    // Applies a tool-button size to the window's tool bars.
    virtual void SetToolbarIconSize(int size) { (void)size; }
    // The delete action: deletes the selected shapes as one undo step.
    virtual void DeleteSelection() {}
    // Enables or disables the "Save Background Capture" action.
    virtual void SetSaveBackgroundCaptureEnabled(bool enabled) { (void)enabled; }
    // Runs the "Frame Selection" action.
    virtual void FrameSelection() {}

    // --- The editing tools (fillet, scissor, rotate, shape maker). The
    // defaults stand for a window without these controls.

    // Shows or hides the status bar's number entry.
    virtual void ShowStatusNumEntry(bool show) { (void)show; }
    // The status bar's number entry in millimetres; 0 when there is none.
    virtual float GetStatusNumEntryValue() { return 0.0f; }
    // --- Selection, shape and text tools: the window services they call.
    // The defaults stand for a window without these commands.

    // The status label's highlighted message (information style when
    // `information`, else success) and its clearing.
    virtual void ShowHighlightMessage(const QString& text, bool information)
    {
        (void)text;
        (void)information;
    }
    virtual void ClearHighlitMessage() {}
    // Turns the selection by `radians` about its bounds' centre as one undo
    // step, negated when exactly one axis is mirrored.
    virtual void RotateSelection(float radians) { (void)radians; }
    // The window's selection commands the tools reach by key or double click.
    enum class Command
    {
        AlignBottom,
        AlignVerticalCenters,
        AlignHorizontalCenters,
        AlignLeft,
        AlignRight,
        AlignTop,
        FlipHorizontal,
        FlipVertical,
        MoveToPageCenter,
        ShowEditTextDialog, // the edit-text dialog on the selected text
        EditText,           // editing the selected text on the canvas
        EditBarCode,        // the bar-code editor on the selected bar code
        AlignCenters,       // both centres onto the last selected shape
    };
    virtual void RunCommand(Command command) { (void)command; }
    // Shows a modeless tool dialog with everything of the window but
    // `keepEnabled` disabled while it is open; `closed` gets the dialog's
    // result when it closes. False when refused (one is open already): the
    // caller still owns the dialog.
    virtual bool ShowModelessTool(QWidget* dialog, QWidget* keepEnabled,
                                  std::function<void(int result)> closed)
    {
        (void)dialog;
        (void)keepEnabled;
        (void)closed;
        return false;
    }
    virtual bool ModelessToolOpen() { return false; }
    // The canvas's text-edit mode, in which Tab stays in the text.
    virtual void SetCanvasTextEditMode(bool on) { (void)on; }
    // The window's central widget (it holds the canvas); null for none.
    virtual QWidget* CentralWidget() { return nullptr; }

    // --- print-and-cut wizard: the window's target and alignment
    // operations. A window without print and cut does nothing.
    virtual void SetFirstPrintAndCutTarget() {}
    virtual void SetSecondPrintAndCutTarget() {}
    virtual void ResetPrintAndCut() {}
    virtual void AlignOutputToTargets() {}
    virtual void AlignOutputToTargetsNoScale() {}
    // --- end of print-and-cut wizard ---

    // -- end of camera wizards --

    // --- The boolean assistant: the window's boolean command on the first
    // two selected shapes (0 subtract the second from the first, 1
    // intersection, 2 union). True when a result was recorded as one step.
    virtual bool BooleanSelected(int operation)
    {
        (void)operation;
        return false;
    }

    // -- material library and console --
    // -- end of material library and console --

    // --- controller tools and preferences: the file list's upload and the
    // preferences dialog's live previews. A window without them does
    // nothing. (SetToolbarIconSize above serves the preferences too.)
    // Restyles the window for a UI font size (an offset in high-DPI runs).
    virtual void ApplyUIFontSize(float value) { (void)value; }
    // Rescans the SHX fonts of the SHX font folder.
    virtual void ReloadSHXFonts() {}
    // --- end of controller tools and preferences ---
    // -- settings bundles: what the bundle import changes in the window. A
    // window without them has no panels and no hot keys to reload. --
    // The art-library panel; null for none.
    virtual class ArtBrowser* ArtLibraryPanel() { return nullptr; }
    // Stores the tool-bar and panel values into the preferences and saves
    // them, before the preferences are replaced.
    virtual void SaveWindowState() {}
    // The hot-key registry: every shortcut back at its default, then a
    // hot-keys file applied over them (false when it cannot be read).
    virtual void RestoreDefaultShortcuts() {}
    virtual bool LoadHotkeysFile(const QString& path)
    {
        (void)path;
        return false;
    }
    // -- end of settings bundles --
};

void SetMainWindowHooks(MainWindowHooks* hooks);
MainWindowHooks* GetMainWindowHooks();
// The main window's widget; null while no window is registered.
QWidget* MainWindowWidget();
