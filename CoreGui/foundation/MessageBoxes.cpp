/*
 * Builds modal QMessageBox dialogs, waits for the answer and reduces it to a bool or an index. The
 * calls that take no pixmap choose a picture code and go through SinkMessage, SinkAction or
 * SinkChoice, which move to the application object's thread before they call g_sink. By default
 * that sink turns the code into a pixmap and calls ShowMessageBox, ShowActionBox or ShowChoiceBox.
 * Calling those three directly bypasses both the sink and the thread change, so the caller must
 * already be on the GUI thread. The profile manager is separate: a registered callback, run on the
 * caller's thread.
 */
#include "CoreGui/foundation/MessageBoxes.h"

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/ThreadHandOff.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <memory>

namespace
{
QWidget* ParentOrWindow(QWidget* parent)
{
    return parent ? parent : MainWindowWidget();
}

void PrepareBox(QMessageBox& box, const QString& title, const QString& text, const QPixmap& picture)
{
    box.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // setIcon replaces the pixmap as well, so it has to come before setIconPixmap; the other order
    // would leave the box without its picture.
    box.setIcon(QMessageBox::NoIcon);
    box.setIconPixmap(picture);
    box.setWindowTitle(title);
    box.setText(text);
}

// QMessageBox's own layout overrides a plain minimum width; a spacer
// across its grid holds it.
void SetMinimumBoxWidth(QMessageBox& box, int width)
{
    box.setMinimumWidth(width);
    // The spacer takes a new row below the existing ones and spans every column, so it widens the
    // grid as a whole without adding height to a row in use. The grid owns it from here.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(),
                      0, 1, grid->columnCount());
}

// The texts are looked up in the "QObject" translation context; one with no translation there
// comes back unchanged.
QString ButtonText(const char* text)
{
    return QCoreApplication::translate("QObject", text);
}

// A box that keeps no default button at all: QMessageBox picks one of its
// own when it is shown without one.
class BoxWithoutDefault : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* e) override
    {
        // The base handler goes first so that the loop clears whatever default is set by then.
        // Auto-default is cleared too, because such a button becomes the default when it gets the
        // focus.
        QMessageBox::showEvent(e);
        for (QAbstractButton* b : buttons())
        {
            if (auto* push = qobject_cast<QPushButton*>(b))
            {
                push->setAutoDefault(false);
                push->setDefault(false);
            }
        }
    }
};

// Resolves the picture code itself, so a replacement sink receives the bare code and needs no
// pixmaps.
class RealBoxes : public MessageBoxSink
{
public:
    bool Message(const QString& title, const QString& text, AlertPicture picture, bool question,
                 bool defaultYes, QWidget* parent) override
    {
        return ShowMessageBox(title, text, AlertPixmap(picture), question, defaultYes, parent);
    }
    bool Action(const QString& title, const QString& text, const QString& actionText, AlertPicture picture,
                bool defaultOk, QWidget* parent) override
    {
        return ShowActionBox(title, text, actionText, AlertPixmap(picture), defaultOk, parent);
    }
    int Choice(const QString& title, const QString& text, const QString& first, const QString& second,
               const QString& third, int defaultIndex, AlertPicture picture, QWidget* parent) override
    {
        return ShowChoiceBox(title, text, first, second, third, defaultIndex, AlertPixmap(picture), parent);
    }
};

RealBoxes g_realBoxes;
// Never null: it starts at the real boxes and SetMessageBoxSink turns null back into them, so
// callers do not test it.
MessageBoxSink* g_sink = &g_realBoxes;
ProfileManagerRunner g_profileManager;

// A reader on a worker that has something to say waits while the window
// thread asks.
template <typename Ask> auto OnWindowThread(Ask ask)
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object there is no thread to hand over to, and on its own thread the
    // question can be asked directly.
    if (!app || QThread::currentThread() == app->thread())
        return ask();
    decltype(ask()) answer{};
    // The lambda refers to locals of this frame, so the hand-off must not return before it has
    // run.
    ThreadHandOffBlocking(app, [&answer, &ask] { answer = ask(); });
    return answer;
}

bool SinkMessage(const QString& title, const QString& text, AlertPicture picture, bool question,
                 bool defaultYes, QWidget* parent)
{
    // g_sink is read inside the lambda, hence on the window thread when there is an application,
    // not on the worker that called.
    return OnWindowThread([&]
                          { return g_sink->Message(title, text, picture, question, defaultYes, parent); });
}

bool SinkAction(const QString& title, const QString& text, const QString& actionText, AlertPicture picture,
                bool defaultOk, QWidget* parent)
{
    return OnWindowThread([&]
                          { return g_sink->Action(title, text, actionText, picture, defaultOk, parent); });
}

int SinkChoice(const QString& title, const QString& text, const QString& first, const QString& second,
               const QString& third, int defaultIndex, AlertPicture picture, QWidget* parent)
{
    return OnWindowThread(
        [&] { return g_sink->Choice(title, text, first, second, third, defaultIndex, picture, parent); });
}
} // namespace

bool ShowMessageBox(const QString& title, const QString& text, const QPixmap& picture, bool question,
                    bool defaultYes, QWidget* parent)
{
    QMessageBox box(ParentOrWindow(parent));
    PrepareBox(box, title, text, picture);
    // A plain notice ignores defaultYes and returns true however it was closed.
    if (!question)
    {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return true;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    QAbstractButton* yes = box.button(QMessageBox::Yes);
    QAbstractButton* no = box.button(QMessageBox::No);
    yes->setText(ButtonText("&Yes"));
    // setText derives a shortcut from the ampersand in the label, so the fixed key must be set
    // afterwards. In the other order a translated label would decide the key.
    yes->setShortcut(QKeySequence(QStringLiteral("Y")));
    no->setText(ButtonText("&No"));
    no->setShortcut(QKeySequence(QStringLiteral("N")));
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    box.exec();
    // Compares the button itself, so closing the box, which counts as the escape button No, gives
    // false.
    return box.clickedButton() == yes;
}

bool ShowActionBox(const QString& title, const QString& text, const QString& actionText,
                   const QPixmap& picture, bool defaultOk, QWidget* parent)
{
    QMessageBox box(ParentOrWindow(parent));
    PrepareBox(box, title, text, picture);
    // Must follow PrepareBox: setting the picture makes QMessageBox rebuild its grid, which would
    // discard the spacer.
    SetMinimumBoxWidth(box, 400);
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::No);
    auto* ok = qobject_cast<QPushButton*>(box.button(QMessageBox::Ok));
    // The action borrows the standard No button and is relabelled below; its role still governs
    // where the platform places it.
    auto* action = qobject_cast<QPushButton*>(box.button(QMessageBox::No));
    ok->setText(ButtonText("&Ok"));
    ok->setShortcut(QKeySequence(QStringLiteral("O")));
    action->setText(actionText);
    // Measured after setText so that the hint fits the caller's label: a hint of 90 gives a
    // minimum of 110.
    action->setMinimumWidth(action->sizeHint().width() + 20);
    box.setDefaultButton(defaultOk ? ok : action);
    box.setEscapeButton(ok);
    box.exec();
    // Tests for the action rather than for OK, so any other way out counts as OK. ShowMessageBox
    // leans the other way, where a dismissed question is false.
    return box.clickedButton() != action;
}

int ShowChoiceBox(const QString& title, const QString& text, const QString& first, const QString& second,
                  const QString& third, int defaultIndex, const QPixmap& picture, QWidget* parent)
{
    const bool noDefault = defaultIndex < 0 || defaultIndex > 2;
    // The class has to be settled before construction, since suppressing the default depends on
    // the showEvent override. An index of -1 or 3 gets BoxWithoutDefault, while 2 gets a plain box
    // whose third button is the default.
    std::unique_ptr<QMessageBox> owned = noDefault
                                             ? std::make_unique<BoxWithoutDefault>(ParentOrWindow(parent))
                                             : std::make_unique<QMessageBox>(ParentOrWindow(parent));
    QMessageBox& box = *owned;
    PrepareBox(box, title, text, picture);
    SetMinimumBoxWidth(box, 500);
    // The array position is the result index. The roles let the platform arrange the buttons
    // differently on screen, so the answer is found by pointer and not by place.
    QPushButton* buttons[3] = {
        box.addButton(first, QMessageBox::AcceptRole),
        box.addButton(second, QMessageBox::DestructiveRole),
        box.addButton(third, QMessageBox::RejectRole),
    };
    box.setEscapeButton(buttons[2]);
    if (!noDefault)
        box.setDefaultButton(buttons[defaultIndex]);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    if (clicked == buttons[0])
        return 0;
    if (clicked == buttons[1])
        return 1;
    return 2;
}

void SetMessageBoxSink(MessageBoxSink* sink)
{
    g_sink = sink ? sink : &g_realBoxes;
}

const QPixmap& AlertPixmap(AlertPicture picture)
{
    static const QPixmap none;
    // The initializer runs once, on the first call, because a QPixmap needs a running GUI
    // application and cannot be built with the globals. Resources are registered before the paths
    // are opened.
    static const QPixmap* pictures = []
    {
        RegisterBuiltInResources();
        // The order must follow AlertPicture from Information on: Warning is 3, less Information's
        // 1 gives index 2, the third entry.
        static const QPixmap loaded[] = {
            QPixmap(QStringLiteral(":/res/icons/icoAlertInformation64.png")),
            QPixmap(QStringLiteral(":/res/icons/icoAlertQuestion64.png")),
            QPixmap(QStringLiteral(":/res/icons/icoAlertWarning64.png")),
            QPixmap(QStringLiteral(":/res/icons/icoAlertCritical64.png")),
            QPixmap(QStringLiteral(":/res/icons/icoAlertTick64.png")),
        };
        return loaded;
    }();
    // AlertPicture_None lands here as well, which keeps its index of -1 away from the array.
    if (picture < AlertPicture_Information || picture > AlertPicture_Success)
        return none;
    return pictures[picture - AlertPicture_Information];
}

bool ShowInfoMessage(const QString& title, const QString& text, bool question, bool defaultYes,
                     QWidget* parent)
{
    return SinkMessage(title, text, AlertPicture_Information, question, defaultYes, parent);
}

// The name selects just the picture; Yes and No appear only when the question flag is set.
bool ShowQuestionMessage(const QString& title, const QString& text, bool question, bool defaultYes,
                         QWidget* parent)
{
    return SinkMessage(title, text, AlertPicture_Question, question, defaultYes, parent);
}

bool ShowWarningMessage(const QString& title, const QString& text, bool question, bool defaultYes,
                        QWidget* parent)
{
    return SinkMessage(title, text, AlertPicture_Warning, question, defaultYes, parent);
}

QString TextWithReason(const QString& text, const QString& reason)
{
    // An empty reason adds no line break, so the box does not end in a blank line.
    return reason.isEmpty() ? text : text + QLatin1Char('\n') + reason;
}

bool ShowCriticalMessage(const QString& title, const QString& text, bool question, bool defaultYes,
                         QWidget* parent)
{
    return SinkMessage(title, text, AlertPicture_Critical, question, defaultYes, parent);
}

bool ShowSuccessMessage(const QString& title, const QString& text, bool question, bool defaultYes,
                        QWidget* parent)
{
    return SinkMessage(title, text, AlertPicture_Success, question, defaultYes, parent);
}

// AlertPicture_None becomes an empty pixmap in the real sink, so the same path serves a box
// without a picture.
bool ShowMessageBoxNoIcon(const QString& title, const QString& text, bool question, bool defaultYes,
                          QWidget* parent)
{
    return SinkMessage(title, text, AlertPicture_None, question, defaultYes, parent);
}

// False means that the action was chosen, so a caller carries out the action on false.
bool ShowWarningAction(const QString& title, const QString& text, const QString& actionText, bool defaultOk,
                       QWidget* parent)
{
    return SinkAction(title, text, actionText, AlertPicture_Warning, defaultOk, parent);
}

bool ShowCriticalAction(const QString& title, const QString& text, const QString& actionText, bool defaultOk,
                        QWidget* parent)
{
    return SinkAction(title, text, actionText, AlertPicture_Critical, defaultOk, parent);
}

int ShowQuestionChoice(const QString& title, const QString& text, const QString& first, const QString& second,
                       const QString& third, int defaultIndex, QWidget* parent)
{
    return SinkChoice(title, text, first, second, third, defaultIndex, AlertPicture_Question, parent);
}

int ShowWarningChoice(const QString& title, const QString& text, const QString& first, const QString& second,
                      const QString& third, int defaultIndex, QWidget* parent)
{
    return SinkChoice(title, text, first, second, third, defaultIndex, AlertPicture_Warning, parent);
}

int ShowCriticalChoice(const QString& title, const QString& text, const QString& first, const QString& second,
                       const QString& third, int defaultIndex, QWidget* parent)
{
    return SinkChoice(title, text, first, second, third, defaultIndex, AlertPicture_Critical, parent);
}

void SetProfileManagerRunner(ProfileManagerRunner runner)
{
    // Replaces any earlier runner; an empty function unregisters it.
    g_profileManager = std::move(runner);
}

bool RunProfileManagerDialog(bool startup)
{
    // Calling an empty std::function would throw, hence the test. A false result can therefore
    // mean either no runner or a runner that returned false.
    if (!g_profileManager)
        return false;
    return g_profileManager(startup, MainWindowWidget());
}
