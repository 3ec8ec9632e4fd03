#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// What a long operation (job building, rasterising, tracing) tells the user
// and asks of them, injected by the caller: the program passes dialogs,
// tests pass recorders. Called on the GUI thread.

// A progress display with a range, a value, a label and a cancel request.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;
    virtual void SetRange(int minimum, int maximum) = 0;
    virtual void SetValue(int value) = 0;
    virtual int Value() const = 0;
    virtual void SetLabel(const QString& text) = 0;
    // True once the user asked to cancel; stays true until Reopen.
    virtual bool WasCancelled() = 0;
    // Takes the display down while a question is asked ...
    virtual void Close() = 0;
    // ... and brings it back with its range and the given value.
    virtual void Reopen(int value) = 0;
    // For a long stretch that changes no value: lets the display answer
    // the user (its Cancel among it). Called every 100 ms at most apart.
    virtual void KeepAnswering() {}
};

// Questions and messages. Texts arrive translated.
class UserPrompter
{
public:
    virtual ~UserPrompter() = default;
    // A warning with one button per entry; the index of the button chosen.
    virtual int Choose(const QString& title, const QString& text, const QStringList& buttons) = 0;
    // A warning question with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& title, const QString& text, bool yesIsDefault) = 0;
    virtual void ShowCritical(const QString& title, const QString& text) = 0;
    // A name of at most `maxLength` characters for a file on the machine,
    // with the overwrite choice; `name` comes in as the default.
    // `offerFileCheck`: the user may look at the files the controller holds.
    // False when cancelled. Without a dialog the default stands.
    virtual bool AskTargetName(const QString& /*title*/, const QString& /*label*/, int /*maxLength*/,
                               QString& /*name*/, bool& /*overwrite*/, bool /*offerFileCheck*/)
    {
        return true;
    }
};

// Stand-ins when a caller passes nothing: no display, never cancelled,
// every question takes its default (Yes where it is the default, else No;
// the first button of a choice).
class SilentProgress : public ProgressSink
{
public:
    void SetRange(int minimum, int maximum) override
    {
        m_minimum = minimum;
        m_maximum = maximum;
    }
    void SetValue(int value) override { m_value = value; }
    int Value() const override { return m_value; }
    void SetLabel(const QString&) override {}
    bool WasCancelled() override { return false; }
    void Close() override {}
    void Reopen(int value) override { m_value = value; }

private:
    int m_minimum = 0;
    int m_maximum = 0;
    int m_value = 0;
};

class DefaultAnswers : public UserPrompter
{
public:
    int Choose(const QString&, const QString&, const QStringList&) override { return 0; }
    bool AskYesNo(const QString&, const QString&, bool yesIsDefault) override { return yesIsDefault; }
    void ShowCritical(const QString&, const QString&) override {}
};

// The main window's status line: a text and a message code. The main window
// installs the handler; without one the texts go nowhere. GUI thread only.
using StatusMessageHandler = std::function<void(const QString& text, int code)>;
void SetStatusMessageHandler(StatusMessageHandler handler);
void ShowStatusMessage(const QString& text, int code);
