#pragma once

// What the edit commands ask of the window beyond its widgets: the selection,
// the status bar's anchor and message line, the machine, the job flags and
// bounds, and the few operations that stay in the window.

#include <QList>
#include <QtGlobal>

#include <functional>

class ArrayShape;
class Core_MachineControl;
class CutSetting;
class OriginWidget;
class QDialog;
class QLabel;
class QString;
class QTextOptions;
class QTransform;
class QWidget;
class ShapeList;
struct Point2;
struct Rect2;

// What a modeless tool dialog's opening changed, given back when the window
// refuses the dialog: the tool, the remembered tool, the auto-save timer and
// the canvas's modeless flag.
struct EditToolDialogOpening
{
    int tool = 1;
    int savedTool = -1;
    bool autoSave = false;
    bool panLock = false;
};

class EditCommandsWindow
{
public:
    virtual ~EditCommandsWindow() = default;

    // The parent of the commands' menus, message boxes and dialogs.
    virtual QWidget* Widget() = 0;
    virtual ShapeList& Selection() = 0;
    // The anchor of the numeric-edit bar (which edge "the laser position"
    // meets); null when the window has none.
    virtual OriginWidget* AnchorWidget() = 0;
    virtual Core_MachineControl* MachineControl() = 0;
    virtual int CurrentTool() = 0;
    virtual void SetTool(int number) = 0;
    // The layer chosen in the cut-layer list; null when none.
    virtual CutSetting* SelectedLayer() = 0;
    // The text tool bar; null until the window has built it.
    virtual QTextOptions* TextOptions() = 0;

    // True while a job is being built or sent (the long geometry commands
    // set it too, so the canvas timer rests).
    virtual bool& JobBusy() = 0;
    // The status bar's message line; null when the window has none.
    virtual QLabel* MessageLabel() = 0;
    // The bounds of the whole design's job, as the job road finds them.
    virtual bool JobBounds(Rect2& bounds) = 0;
    // The print-and-cut or rotary mapping of all output.
    virtual QTransform OutputTransform() = 0;
    // The centre of the canvas's view, in millimetres.
    virtual Point2 ViewCenter() = 0;
    // A line for the status bar and the console.
    virtual void QueueMessage(const QString& text, qint32 code) = 0;
    virtual void StopAutoSaveTimer() = 0;
    virtual void StartAutoSaveTimer() = 0;
    // Modal dialogs run through the window's runner (tests answer them).
    virtual int RunModalDialog(QDialog* dialog) = 0;

    // One modeless dialog at a time, the rest of the window disabled but
    // `keepEnabled`: false, with nothing changed, while another is open or
    // for a null dialog (the caller still owns a refused dialog). `closed`
    // runs with the dialog's result before the window deletes it.
    virtual bool ShowModelessTool(QDialog* dialog, const QList<QWidget*>& keepEnabled,
                                  std::function<void(int result)> closed) = 0;
    // The open modeless dialog; null when none.
    virtual QDialog* ModelessDialog() = 0;
    // Before a modeless tool dialog: auto-save paused, the current tool
    // remembered as the saved tool, `tool` selected, the canvas's modeless
    // flag set.
    virtual EditToolDialogOpening PrepareToolDialog(int tool) = 0;
    virtual void GiveBackToolDialog(const EditToolDialogOpening& opening) = 0;
    // The tool a closing tool dialog goes back to.
    virtual int SavedTool() = 0;
    virtual void SetSavedTool(int tool) = 0;
};
