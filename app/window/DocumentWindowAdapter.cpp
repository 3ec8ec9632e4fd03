/*
 * Carries the document controller's requests over to the window, mostly as one-line forwards to a
 * method or member of the same purpose. Message withdrawal, the status text and the auto-save
 * interval are handled here directly on the window's members. The message queue is shared state
 * behind the window's mutex, so code that touches it takes that lock first.
 */
#include "app/window/DocumentWindowAdapter.h"

#include "app/window/MainWindow.h"

#include <QLabel>
#include <QMutexLocker>

QWidget* DocumentWindowAdapter::Widget()
{
    return &w;
}

SelectionHolder& DocumentWindowAdapter::Selection()
{
    return w.selectionHolder;
}

int DocumentWindowAdapter::CurrentTool()
{
    return w.currentTool;
}

void DocumentWindowAdapter::SetTool(int number)
{
    w.SetTool(number);
}

Point2 DocumentWindowAdapter::ViewCenter()
{
    return w.ViewCenter();
}

void DocumentWindowAdapter::QueueMessage(const QString& text, qint32 code)
{
    w.QueueMessage(text, code);
}

// Matches by text alone, whatever the code, and removes every queued copy of the text.
void DocumentWindowAdapter::WithdrawMessage(const QString& text)
{
    {
        // The lock covers the queue only. The inner block ends it before the label is touched, so
        // the mutex is not held during widget work.
        QMutexLocker lock(&w.messageMutex);
        w.messageQueue.removeIf([&text](const MainWindow::QueuedMessage& m) { return m.text == text; });
    }
    // The text may already be on display. It is cleared only if it is still the one shown, so a
    // later message stays.
    if (w.messageLabel && w.messageLabel->text() == text)
        w.messageLabel->clear();
}

void DocumentWindowAdapter::ShowStatusText(const QString& text)
{
    if (w.messageLabel)
        w.messageLabel->setText(text);
}

void DocumentWindowAdapter::ShowHighlightMessage(const QString& text, bool information)
{
    w.ShowHighlightMessage(text, information);
}

void DocumentWindowAdapter::ClearHighlightMessage()
{
    w.ClearHighlitMessage_Slot();
}

void DocumentWindowAdapter::UpdateActionStates()
{
    w.UpdateActionStates();
}

void DocumentWindowAdapter::UpdateUIForProtocol(bool beginner)
{
    w.UpdateUIForProtocol(beginner);
}

void DocumentWindowAdapter::RefreshStartFromBox()
{
    w.RefreshStartFromBox();
}

void DocumentWindowAdapter::UpdateModeIndicators()
{
    w.UpdateModeIndicators();
}

void DocumentWindowAdapter::UpdatePrintAndCutTransform()
{
    w.UpdatePrintAndCutTransform();
}

void DocumentWindowAdapter::ClearLayerUsage()
{
    w.ClearLayerUsage();
}

void DocumentWindowAdapter::DeleteSelected(bool cut)
{
    w.DeleteSelected(cut);
}

int DocumentWindowAdapter::RunModalDialog(QDialog* dialog)
{
    return w.RunModalDialog(dialog);
}

ArtBrowser* DocumentWindowAdapter::ArtLibraryPanel()
{
    return w.artBrowser;
}

CutLibraryWidget* DocumentWindowAdapter::MaterialLibraryPanel()
{
    return w.cutLibrary;
}

void DocumentWindowAdapter::SetPendingDeviceImport(DeviceRecord* device)
{
    w.pendingDeviceImport = device;
}

void DocumentWindowAdapter::StopAutoSaveTimer()
{
    w.StopAutoSaveTimer();
}

void DocumentWindowAdapter::StartAutoSaveTimer()
{
    w.StartAutoSaveTimer();
}

// Moves the start of the interval to now and leaves the timer itself running or stopped as it was.
void DocumentWindowAdapter::RestartAutoSaveInterval()
{
    w.autoSaveStartSeconds = w.clock->EpochSeconds();
}

void DocumentWindowAdapter::SaveWindowPrefs()
{
    w.SaveWindowPrefs();
}
