#pragma once

#include "CoreGui/foundation/JobAction.h"
#include "CoreGui/foundation/Point2.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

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
    // Applies a tool-button size to the window's tool bars; the preferences
    // dialog previews its choice through it as well.
    virtual void SetToolbarIconSize(int size) { (void)size; }
    // The delete action: deletes the selected shapes as one undo step.
    virtual void DeleteSelection() {}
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

    // --- The boolean assistant: the window's boolean command on the first
    // two selected shapes (0 subtract the second from the first, 1
    // intersection, 2 union). True when a result was recorded as one step.
    virtual bool BooleanSelected(int operation)
    {
        (void)operation;
        return false;
    }
};

void SetMainWindowHooks(MainWindowHooks* hooks);
MainWindowHooks* GetMainWindowHooks();
// The main window's widget; null while no window is registered.
QWidget* MainWindowWidget();
