/*
 * Shows progress and asks questions through Qt widgets, behind the abstract ProgressSink and
 * UserPrompter interfaces. DialogProgress wraps a progress dialog it made or borrowed, and
 * StepDialogProgress opens a second one over it for a nested count. While either has no dialog,
 * its calls do nothing and read as 0 or not cancelled. The prompter runs modal boxes and lets a
 * registered function take over the target name question.
 */
#include "CoreGui/foundation/DialogFeedback.h"

#include "CoreGui/foundation/MainWindowHooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

DialogProgress::DialogProgress(QWidget* parent) : m_dialog(new QProgressDialog(parent))
{
    m_dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumWidth(300);
    m_dialog->setMinimumDuration(500);
    // By default a QProgressDialog resets and hides itself when the value reaches the maximum;
    // with both off it stays until it is closed, so a caller can go on with a new range.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

DialogProgress::DialogProgress(QProgressDialog* existing) : m_dialog(existing), m_owned(false) {}

DialogProgress::~DialogProgress()
{
    // A borrowed dialog is left to its owner. An owned one that its parent already destroyed reads
    // as null here, and deleting null does nothing.
    if (m_owned)
        delete m_dialog.data();
}

void DialogProgress::SetRange(int minimum, int maximum)
{
    if (m_dialog)
        m_dialog->setRange(minimum, maximum);
}

void DialogProgress::SetValue(int value)
{
    // Qt handles pending events inside setValue while the dialog is modal, so slots can run before
    // this returns.
    if (m_dialog)
        m_dialog->setValue(value);
}

int DialogProgress::Value() const
{
    return m_dialog ? m_dialog->value() : 0;
}

void DialogProgress::SetLabel(const QString& text)
{
    if (m_dialog)
        m_dialog->setLabelText(text);
}

bool DialogProgress::WasCancelled()
{
    return m_dialog && m_dialog->wasCanceled();
}

void DialogProgress::KeepAnswering()
{
    if (!m_dialog || QThread::currentThread() != m_dialog->thread())
        return;
    // Once the dialog blocks the window, input must get through, or a click on Cancel would never
    // arrive.
    const bool blocking = m_dialog->isVisible() && m_dialog->isModal();
    QCoreApplication::processEvents(blocking ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void DialogProgress::Close()
{
    // hide() and not close(), which a QProgressDialog reports as a cancel.
    if (m_dialog)
        m_dialog->hide();
}

void DialogProgress::Reopen(int value)
{
    if (!m_dialog)
        return;
    // reset() clears an earlier cancel and rewinds the bar, so it must come before the value;
    // show() then skips the minimum duration.
    m_dialog->reset();
    m_dialog->setValue(value);
    m_dialog->show();
}

namespace
{
// A step's dialog that shows before the operation's own (a step that began
// within the operation's first 500 ms) would sit where that hidden dialog
// was never placed, the screen's corner: the operation's dialog shows with
// it, and the step's is centred over it.
class ShowOverParent : public QObject
{
public:
    ShowOverParent(QProgressDialog* step, QProgressDialog* over) : QObject(step), m_over(over) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* step = qobject_cast<QProgressDialog*>(watched);
        if (event->type() == QEvent::Show && step && m_over && !m_over->isVisible())
        {
            m_over->show();
            const QRect frame = step->frameGeometry();
            const QPoint centre = m_over->frameGeometry().center();
            // A step frame of 300 by 100 at (0, 0) has its centre at (149, 49); with the outer
            // centre at (960, 540) it moves to (811, 491).
            step->move(step->pos() + centre - frame.center());
        }
        return false;
    }

private:
    QPointer<QProgressDialog> m_over;
};
} // namespace

// `over` is kept by reference and must outlive this object; no step dialog exists until Reopen.
StepDialogProgress::StepDialogProgress(DialogProgress& over) : m_over(over) {}

StepDialogProgress::~StepDialogProgress() = default;

QProgressDialog* StepDialogProgress::Dialog() const
{
    return m_step ? m_step->Dialog() : nullptr;
}

void StepDialogProgress::SetRange(int minimum, int maximum)
{
    // Each Reopen makes a dialog with Qt's default range, so range and label have to be set after
    // it; earlier ones are lost.
    if (m_step)
        m_step->SetRange(minimum, maximum);
}

void StepDialogProgress::SetValue(int value)
{
    if (m_step)
        m_step->SetValue(value);
}

int StepDialogProgress::Value() const
{
    return m_step ? m_step->Value() : 0;
}

void StepDialogProgress::SetLabel(const QString& text)
{
    if (m_step)
        m_step->SetLabel(text);
}

bool StepDialogProgress::WasCancelled()
{
    return m_step && m_step->WasCancelled();
}

void StepDialogProgress::Close()
{
    m_step.reset();
}

// Unlike DialogProgress::Reopen, this does not show the dialog at once: the new one waits out its
// 500 ms.
void StepDialogProgress::Reopen(int value)
{
    m_step.reset();
    QProgressDialog* over = m_over.Dialog();
    if (!over)
        return;
    // The cast picks the constructor that makes a child dialog. A plain QProgressDialog pointer
    // would pick the one that borrows, and the step would drive the outer dialog itself.
    m_step = std::make_unique<DialogProgress>(static_cast<QWidget*>(over));
    QProgressDialog* dialog = m_step->Dialog();
    dialog->setWindowFlags(over->windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->installEventFilter(new ShowOverParent(dialog, over));
    dialog->setValue(value);
}

void StepDialogProgress::KeepAnswering()
{
    if (m_step)
        m_step->KeepAnswering();
}

std::unique_ptr<DialogProgress> MakeOperationProgress(const QString& label, int maximum, int minimumDuration,
                                                      bool cancelButton)
{
    // The cast fails for a console QCoreApplication and for no application at all, so callers must
    // be ready for null.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    // Widgets belong to the window's thread; a file read on a worker that
    // joins shapes reports through its own progress.
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        return nullptr;
    auto progress = std::make_unique<DialogProgress>(MainWindowWidget());
    QProgressDialog* dialog = progress->Dialog();
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->setMinimumDuration(minimumDuration);
    dialog->setRange(0, maximum);
    dialog->setLabelText(label);
    if (!cancelButton)
        dialog->setCancelButton(nullptr);
    dialog->setValue(0);
    return progress;
}

// The buttons share one role, so the answer comes from the position in `added`. With three
// captions Escape gives 2; an empty list gives -1.
int MessageBoxPrompter::Choose(const QString& title, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, m_parent);
    QList<QAbstractButton*> added;
    for (const QString& caption : buttons)
        added.append(box.addButton(caption, QMessageBox::AcceptRole));
    if (!added.isEmpty())
        box.setEscapeButton(added.last());
    box.exec();
    const qsizetype index = added.indexOf(box.clickedButton());
    // Closing the box counts as the last button (the cancelling one).
    return index >= 0 ? int(index) : int(added.size()) - 1;
}

// Closing the box counts as No, even when Yes is the default.
bool MessageBoxPrompter::AskYesNo(const QString& title, const QString& text, bool yesIsDefault)
{
    const QMessageBox::StandardButton answer =
        QMessageBox::warning(m_parent, title, text, QMessageBox::Yes | QMessageBox::No,
                             yesIsDefault ? QMessageBox::Yes : QMessageBox::No);
    return answer == QMessageBox::Yes;
}

void MessageBoxPrompter::ShowCritical(const QString& title, const QString& text)
{
    QMessageBox::critical(m_parent, title, text);
}

namespace
{
TargetNameAsker& RegisteredAsker()
{
    static TargetNameAsker asker;
    return asker;
}
} // namespace

void SetTargetNameAsker(TargetNameAsker asker)
{
    RegisteredAsker() = std::move(asker);
}

bool MessageBoxPrompter::AskTargetName(const QString& title, const QString& label, int maxLength,
                                       QString& name, bool& overwrite, bool offerFileCheck)
{
    if (RegisteredAsker())
        return RegisteredAsker()(title, label, maxLength, name, overwrite, offerFileCheck);
    QDialog dialog(m_parent);
    dialog.setWindowTitle(title);
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog.setMinimumWidth(400);
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, &dialog));
    auto* edit = new QLineEdit(name.left(maxLength), &dialog);
    edit->setMaxLength(maxLength);
    row->addWidget(edit);
    layout->addLayout(row);
    auto* overwriteBox =
        new QCheckBox(QCoreApplication::translate("GetTargetFilenameDialog", "Overwrite"), &dialog);
    overwriteBox->setChecked(overwrite);
    layout->addWidget(overwriteBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // On cancel `name` and `overwrite` keep the caller's values; on Ok the name may be empty.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    name = edit->text();
    overwrite = overwriteBox->isChecked();
    return true;
}
