#pragma once

#include "CoreGui/foundation/UserFeedback.h"

#include <QPointer>
#include <QString>

#include <functional>

#include <memory>

class QProgressDialog;
class QWidget;

// The program's progress display: a modal progress dialog, at least 300
// wide, without the context-help button, shown only when the operation
// lasts longer than 500 ms.
class DialogProgress : public ProgressSink
{
public:
    explicit DialogProgress(QWidget* parent);
    // Reports through a dialog the caller made and keeps.
    explicit DialogProgress(QProgressDialog* existing);
    ~DialogProgress() override;
    DialogProgress(const DialogProgress&) = delete;
    DialogProgress& operator=(const DialogProgress&) = delete;

    void SetRange(int minimum, int maximum) override;
    void SetValue(int value) override;
    int Value() const override;
    void SetLabel(const QString& text) override;
    bool WasCancelled() override;
    void Close() override;
    void Reopen(int value) override;
    // The window's events; the user's input only while the dialog shows and
    // is modal: before, it would reach the window whose document the work
    // reads.
    void KeepAnswering() override;

    QProgressDialog* Dialog() const { return m_dialog.data(); }

private:
    QPointer<QProgressDialog> m_dialog;
    bool m_owned = true;
};

// The display of a step that has a count of its own inside an operation
// shown by `over` (the 3-D slices of one bitmap in a job's plan): a second
// dialog, child of the first, made anew each time the step opens it
// (Reopen), with the first one's window flags less the context-help button,
// modal, at least 300 wide, shown once the step lasts 500 ms, and gone on
// Close.
class StepDialogProgress : public ProgressSink
{
public:
    explicit StepDialogProgress(DialogProgress& over);
    ~StepDialogProgress() override;
    StepDialogProgress(const StepDialogProgress&) = delete;
    StepDialogProgress& operator=(const StepDialogProgress&) = delete;

    void SetRange(int minimum, int maximum) override;
    void SetValue(int value) override;
    int Value() const override;
    void SetLabel(const QString& text) override;
    bool WasCancelled() override;
    void Close() override;
    void Reopen(int value) override;
    void KeepAnswering() override;

    QProgressDialog* Dialog() const;

private:
    DialogProgress& m_over;
    std::unique_ptr<DialogProgress> m_step;
};

// The progress dialog of a long geometry operation: application modal over
// the main window (MainWindowWidget), at least 300 wide, shown once the
// work lasts `minimumDuration` ms. Null where no widget application runs
// and off the window's thread.
std::unique_ptr<DialogProgress> MakeOperationProgress(const QString& label, int maximum, int minimumDuration,
                                                      bool cancelButton);

// The program's controller file name prompt, which the window registers; an
// empty one puts the plain built-in prompt back.
using TargetNameAsker = std::function<bool(const QString& title, const QString& label, int maxLength,
                                           QString& name, bool& overwrite, bool offerFileCheck)>;
void SetTargetNameAsker(TargetNameAsker asker);

// The program's questions: modal message boxes over `parent`.
class MessageBoxPrompter : public UserPrompter
{
public:
    explicit MessageBoxPrompter(QWidget* parent) : m_parent(parent) {}

    int Choose(const QString& title, const QString& text, const QStringList& buttons) override;
    bool AskYesNo(const QString& title, const QString& text, bool yesIsDefault) override;
    void ShowCritical(const QString& title, const QString& text) override;
    // The controller's file list is not reachable from here: the check is
    // not offered.
    bool AskTargetName(const QString& title, const QString& label, int maxLength, QString& name,
                       bool& overwrite, bool offerFileCheck) override;

private:
    QPointer<QWidget> m_parent;
};
