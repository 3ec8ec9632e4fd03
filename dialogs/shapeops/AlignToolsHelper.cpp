/*
 * Turns presses and hovers on the panel's buttons into trial alignments of the real document.
 * Every do slot ends in Apply, which undoes the previous trial, runs the window's align command
 * and records the choice in m_current and whether a step was pushed in m_applied. Rejecting relies
 * on the same flag to undo the last trial, and accepting needs no code because the step is already
 * on the stack.
 */
#include "dialogs/shapeops/AlignToolsHelper.h"

#include "ui_AlignToolsHelper.h"

#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/undo/UndoStack.h"

namespace
{
MainWindowHooks::Command CommandOf(int alignment)
{
    switch (alignment)
    {
    case AlignToolsHelper::Left:
        return MainWindowHooks::Command::AlignLeft;
    case AlignToolsHelper::Right:
        return MainWindowHooks::Command::AlignRight;
    case AlignToolsHelper::Top:
        return MainWindowHooks::Command::AlignTop;
    case AlignToolsHelper::Bottom:
        return MainWindowHooks::Command::AlignBottom;
    case AlignToolsHelper::Center:
        return MainWindowHooks::Command::AlignCenters;
    case AlignToolsHelper::VCenter:
        return MainWindowHooks::Command::AlignVerticalCenters;
    // HCenter has no case of its own and is served here.
    default:
        return MainWindowHooks::Command::AlignHorizontalCenters;
    }
}
} // namespace

AlignToolsHelper::AlignToolsHelper(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::AlignToolsHelper>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const struct
    {
        HoverPushButton* button;
        void (AlignToolsHelper::*slot)();
    } buttons[] = {
        {ui->pbAlignTop, &AlignToolsHelper::doAlignTop},
        {ui->pbAlignBottom, &AlignToolsHelper::doAlignBottom},
        {ui->pbAlignLeft, &AlignToolsHelper::doAlignLeft},
        {ui->pbAlignRight, &AlignToolsHelper::doAlignRight},
        {ui->pbAlignCenter, &AlignToolsHelper::doAlignCenter},
        {ui->pbAlignHCenter, &AlignToolsHelper::doAlignHCenter},
        {ui->pbAlignVCenter, &AlignToolsHelper::doAlignVCenter},
    };
    for (const auto& entry : buttons)
    {
        connect(entry.button, &QPushButton::pressed, this, entry.slot);
        connect(entry.button, &HoverPushButton::HoverTrigger, this, entry.slot);
    }
}

AlignToolsHelper::~AlignToolsHelper() = default;

void AlignToolsHelper::Apply(int number)
{
    // A hover followed by a press on the same button calls this twice; the second call must not
    // undo and redo the trial.
    if (m_current == number)
        return;
    UndoStack* stack = GetUndoStack();
    if (m_applied)
        stack->Undo();
    // Read after the undo, so that only the new command can change it. If the count is 12 before
    // and 12 after, nothing was pushed, m_applied becomes false and the next Undo is skipped
    // instead of hitting the user's own step.
    const quint64 before = stack->PushCount();
    if (MainWindowHooks* window = GetMainWindowHooks())
    {
        // Taken back before the next trial: it must not merge with the
        // user's step before it (a move of the same shape would).
        UndoStack::MergeBlock block(stack);
        window->RunCommand(CommandOf(number));
    }
    m_current = number;
    m_applied = stack->PushCount() != before;
}

void AlignToolsHelper::doAlignTop()
{
    Apply(Top);
}

void AlignToolsHelper::doAlignBottom()
{
    Apply(Bottom);
}

void AlignToolsHelper::doAlignLeft()
{
    Apply(Left);
}

void AlignToolsHelper::doAlignRight()
{
    Apply(Right);
}

void AlignToolsHelper::doAlignCenter()
{
    Apply(Center);
}

void AlignToolsHelper::doAlignHCenter()
{
    Apply(HCenter);
}

void AlignToolsHelper::doAlignVCenter()
{
    Apply(VCenter);
}

void AlignToolsHelper::on_AlignToolsHelper_rejected()
{
    if (m_applied)
        GetUndoStack()->Undo();
    m_applied = false;
    m_current = None;
}
