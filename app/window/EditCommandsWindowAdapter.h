/*
 * Narrows the main window to what the edit commands need, so that they depend on an abstract
 * interface and not on MainWindow. Opening a modeless tool takes several calls here: prepare,
 * show, and give back if showing returns false.
 */
#pragma once

// The window as the edit commands see it.

#include "app/edit/EditCommandsWindow.h"

class MainWindow;

class EditCommandsWindowAdapter : public EditCommandsWindow
{
public:
    explicit EditCommandsWindowAdapter(MainWindow& window) : m_window(window) {}

    QWidget* Widget() override;
    ShapeList& Selection() override;
    OriginWidget* AnchorWidget() override;
    Core_MachineControl* MachineControl() override;
    int CurrentTool() override;
    void SetTool(int number) override;
    CutSetting* SelectedLayer() override;
    QTextOptions* TextOptions() override;
    // A reference into the window, valid no longer than the window itself.
    bool& JobBusy() override;
    QLabel* MessageLabel() override;
    bool JobBounds(Rect2& bounds) override;
    QTransform OutputTransform() override;
    Point2 ViewCenter() override;
    void QueueMessage(const QString& text, qint32 code) override;
    void StopAutoSaveTimer() override;
    void StartAutoSaveTimer() override;
    int RunModalDialog(QDialog* dialog) override;
    bool ShowModelessTool(QDialog* dialog, const QList<QWidget*>& keepEnabled,
                          std::function<void(int result)> closed) override;
    QDialog* ModelessDialog() override;
    EditToolDialogOpening PrepareToolDialog(int tool) override;
    // Takes the value that PrepareToolDialog() returned for the same attempt.
    void GiveBackToolDialog(const EditToolDialogOpening& opening) override;
    int SavedTool() override;
    void SetSavedTool(int tool) override;

private:
    // Not owned; the window holds the adapter and hands itself in.
    MainWindow& m_window;
};
