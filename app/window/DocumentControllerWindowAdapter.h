/*
 * Lets the document controller drive the main window without including its header: a call of the
 * abstract interface is handed to the MainWindow that the adapter refers to. The adapter keeps no
 * state of its own, so what it returns is the window's state at the moment of the call.
 */
#pragma once

// The window as the document controller sees it.

#include "app/document/DocumentControllerWindow.h"

class MainWindow;

class DocumentControllerWindowAdapter : public DocumentControllerWindow
{
public:
    // Only binds the reference, so it can run while the window is still inside its own
    // constructor.
    explicit DocumentControllerWindowAdapter(MainWindow& window) : w(window) {}

    QWidget* Widget() override;
    SelectionHolder& Selection() override;
    int CurrentTool() override;
    void SetTool(int number) override;
    Point2 ViewCenter() override;
    void QueueMessage(const QString& text, qint32 code) override;
    void WithdrawMessage(const QString& text) override;
    void ShowStatusText(const QString& text) override;
    void ShowHighlightMessage(const QString& text, bool information) override;
    void ClearHighlightMessage() override;
    void UpdateActionStates() override;
    void UpdateUIForProtocol(bool beginner) override;
    void RefreshStartFromBox() override;
    void UpdateModeIndicators() override;
    void UpdatePrintAndCutTransform() override;
    void ClearLayerUsage() override;
    void DeleteSelected(bool cut) override;
    int RunModalDialog(QDialog* dialog) override;
    ArtBrowser* ArtLibraryPanel() override;
    CutLibraryWidget* MaterialLibraryPanel() override;
    void SetPendingDeviceImport(DeviceRecord* device) override;
    void StopAutoSaveTimer() override;
    void StartAutoSaveTimer() override;
    void RestartAutoSaveInterval() override;
    void SaveWindowPrefs() override;

private:
    // Not owned. The window creates this adapter and has to outlive it.
    MainWindow& w;
};
