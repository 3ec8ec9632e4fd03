#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

class QWidget;

// The program's questions, warnings and errors: modal message boxes with the
// program's own alert pictures, fixed button texts with shortcuts and fixed
// results. Boxes given no parent take the main window (none before it
// exists). Each call returns when the user has answered. GUI thread.

enum AlertPicture
{
    AlertPicture_None = 0,
    AlertPicture_Information,
    AlertPicture_Question,
    AlertPicture_Warning,
    AlertPicture_Critical,
    AlertPicture_Success,
};

// The three kinds of box, shown for real.
// OK alone (always true), or with the question flag Yes and No (Escape is
// No; Yes the default only with defaultYes); true for Yes.
bool ShowMessageBox(const QString& title, const QString& text, const QPixmap& picture, bool question,
                    bool defaultYes, QWidget* parent);
// OK and a button labelled `actionText`; Escape is OK. True for OK (or a
// closed box), false for the action.
bool ShowActionBox(const QString& title, const QString& text, const QString& actionText,
                   const QPixmap& picture, bool defaultOk, QWidget* parent);
// Three labelled buttons (accept, destructive and reject roles); 0, 1 or 2
// for the button pressed, 2 also for Escape or closing. A default index
// outside 0 to 2 sets no default button.
int ShowChoiceBox(const QString& title, const QString& text, const QString& first, const QString& second,
                  const QString& third, int defaultIndex, const QPixmap& picture, QWidget* parent);

// Where the picture variants below send their boxes. The program uses the
// real boxes; tests install a sink that scripts the answers.
class MessageBoxSink
{
public:
    virtual ~MessageBoxSink() = default;
    virtual bool Message(const QString& title, const QString& text, AlertPicture picture, bool question,
                         bool defaultYes, QWidget* parent) = 0;
    virtual bool Action(const QString& title, const QString& text, const QString& actionText,
                        AlertPicture picture, bool defaultOk, QWidget* parent) = 0;
    virtual int Choice(const QString& title, const QString& text, const QString& first, const QString& second,
                       const QString& third, int defaultIndex, AlertPicture picture, QWidget* parent) = 0;
};

// Not owned; null restores the real boxes.
void SetMessageBoxSink(MessageBoxSink* sink);

// The five alert pictures, loaded once on first use; a missing resource
// gives an empty picture.
const QPixmap& AlertPixmap(AlertPicture picture);

// A failure box's text: `text`, then, on a line of its own, the system's
// reason for the failure ("No space left on device") when there is one.
QString TextWithReason(const QString& text, const QString& reason);

bool ShowInfoMessage(const QString& title, const QString& text, bool question = false,
                     bool defaultYes = false, QWidget* parent = nullptr);
bool ShowQuestionMessage(const QString& title, const QString& text, bool question = false,
                         bool defaultYes = false, QWidget* parent = nullptr);
bool ShowWarningMessage(const QString& title, const QString& text, bool question = false,
                        bool defaultYes = false, QWidget* parent = nullptr);
bool ShowCriticalMessage(const QString& title, const QString& text, bool question = false,
                         bool defaultYes = false, QWidget* parent = nullptr);
bool ShowSuccessMessage(const QString& title, const QString& text, bool question = false,
                        bool defaultYes = false, QWidget* parent = nullptr);
bool ShowMessageBoxNoIcon(const QString& title, const QString& text, bool question = false,
                          bool defaultYes = false, QWidget* parent = nullptr);

bool ShowWarningAction(const QString& title, const QString& text, const QString& actionText,
                       bool defaultOk = false, QWidget* parent = nullptr);
bool ShowCriticalAction(const QString& title, const QString& text, const QString& actionText,
                        bool defaultOk = false, QWidget* parent = nullptr);

int ShowQuestionChoice(const QString& title, const QString& text, const QString& first, const QString& second,
                       const QString& third, int defaultIndex = 0, QWidget* parent = nullptr);
int ShowWarningChoice(const QString& title, const QString& text, const QString& first, const QString& second,
                      const QString& third, int defaultIndex = 0, QWidget* parent = nullptr);
int ShowCriticalChoice(const QString& title, const QString& text, const QString& first, const QString& second,
                       const QString& third, int defaultIndex = 0, QWidget* parent = nullptr);

// The profile manager runs from the application shell, which registers it:
// (start-up flag, parent) → whether it started the program for another
// profile.
using ProfileManagerRunner = std::function<bool(bool startup, QWidget* parent)>;
void SetProfileManagerRunner(ProfileManagerRunner runner);
// Runs the profile manager modally over the main window; false while no
// runner is registered.
bool RunProfileManagerDialog(bool startup);
