/*
 * Lets a test drive the document controller and read what it asked for from public fields.
 * Refreshes and similar requests go to one ordered log, while the tool, status line, highlight,
 * message queue and auto-save flag hold the current state. Nothing is timed or displayed: a queued
 * message stays until it is withdrawn. The selection is handed out by reference, so test and
 * controller work on the same one.
 */
#pragma once

// The window as the document controller reaches it, for tests that build
// the controller on a plain QMainWindow and its form: a selection of its
// own, a tool number, a view centre, the status line's lines and a log of
// the refreshes and timer calls the controller asked for.

#include "app/document/DocumentControllerWindow.h"

#include "CoreGui/document/SelectionHolder.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>

#include <functional>

class FakeDocumentControllerWindow : public DocumentControllerWindow
{
public:
    explicit FakeDocumentControllerWindow(QWidget* widget) : widget(widget) {}

    QWidget* Widget() override { return widget; }
    SelectionHolder& Selection() override { return selection; }
    int CurrentTool() override { return tool; }
    void SetTool(int number) override
    {
        tool = number;
        calls.append(QStringLiteral("tool %1").arg(number));
    }
    Point2 ViewCenter() override { return viewCentre; }
    void QueueMessage(const QString& text, qint32 code) override { queued.append({text, code}); }
    void WithdrawMessage(const QString& text) override
    {
        // Every queued entry with this text goes, whatever its code: with A/1, B/2 and A/3 queued,
        // withdrawing A leaves just B. The status line is cleared only if it holds the same text,
        // so an unrelated line survives.
        queued.removeIf([&text](const QPair<QString, qint32>& m) { return m.first == text; });
        if (statusText == text)
            statusText.clear();
    }
    void ShowStatusText(const QString& text) override { statusText = text; }
    void ShowHighlightMessage(const QString& text, bool) override { highlight = text; }
    void ClearHighlightMessage() override { highlight.clear(); }
    void UpdateActionStates() override { calls.append(QStringLiteral("action states")); }
    void UpdateUIForProtocol(bool) override { calls.append(QStringLiteral("protocol controls")); }
    void RefreshStartFromBox() override { calls.append(QStringLiteral("start from")); }
    void UpdateModeIndicators() override { calls.append(QStringLiteral("mode indicators")); }
    void UpdatePrintAndCutTransform() override { calls.append(QStringLiteral("print and cut")); }
    void ClearLayerUsage() override { calls.append(QStringLiteral("layer usage")); }
    void DeleteSelected(bool cut) override
    {
        // Logged before the hook runs, so entries the hook causes come after it. The hook is
        // optional, and calling an empty std::function would throw; without one the selection
        // stays as it is.
        calls.append(cut ? QStringLiteral("delete cut") : QStringLiteral("delete"));
        if (deleteSelected)
            deleteSelected(cut);
    }
    int RunModalDialog(QDialog* dialog) override
    {
        // The dialog is never run: its class name is noted, or an empty string for null, and the
        // caller gets the result of a dismissed dialog.
        dialogs.append(dialog ? dialog->metaObject()->className() : QString());
        return QDialog::Rejected;
    }
    ArtBrowser* ArtLibraryPanel() override { return nullptr; }
    CutLibraryWidget* MaterialLibraryPanel() override { return nullptr; }
    void SetPendingDeviceImport(DeviceRecord* device) override { pendingDevice = device; }
    void StopAutoSaveTimer() override
    {
        autoSaveRunning = false;
        calls.append(QStringLiteral("stop auto-save"));
    }
    void StartAutoSaveTimer() override
    {
        autoSaveRunning = true;
        calls.append(QStringLiteral("start auto-save"));
    }
    // Counted apart from the log and without touching autoSaveRunning, so a restart does not make
    // a stopped timer look started.
    void RestartAutoSaveInterval() override { ++intervalRestarts; }
    void SaveWindowPrefs() override { calls.append(QStringLiteral("window prefs")); }

    QStringList QueuedTexts() const
    {
        QStringList texts;
        for (const auto& m : queued)
            texts.append(m.first);
        return texts;
    }

    QWidget* widget = nullptr;
    SelectionHolder selection;
    int tool = 1;
    Point2 viewCentre;
    QList<QPair<QString, qint32>> queued;
    QString statusText;
    QString highlight;
    QStringList calls;
    QStringList dialogs;
    DeviceRecord* pendingDevice = nullptr;
    bool autoSaveRunning = false;
    int intervalRestarts = 0;
    std::function<void(bool cut)> deleteSelected;
};
