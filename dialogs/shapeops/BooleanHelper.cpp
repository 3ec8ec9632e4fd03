/*
 * Runs boolean operations on the two selected shapes as trials that can be swapped for one
 * another. The click slots call Perform with an operation number, a window code and an operand
 * order, while the hover slots call the click slots only if m_hoverPreview is set. Perform undoes
 * the last trial, reselects the operands and runs the window's command. m_current and m_applied
 * change together: a number other than None goes with one undo step waiting to be taken back.
 */
#include "dialogs/shapeops/BooleanHelper.h"

#include "ui_BooleanHelper.h"

#include "CoreGui/document/SelectionHolder.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/services/HelpPages.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/undo/UndoStack.h"
#include "dialogs/kit/DialogPosition.h"

#include <QDebug>
#include <QEvent>
#include <QKeyEvent>

namespace
{
// The window's operation codes.
constexpr int CodeSubtract = 0;
constexpr int CodeIntersection = 1;
constexpr int CodeUnion = 2;
} // namespace

BooleanHelper::BooleanHelper(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::BooleanHelper>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    retranslateUi();

    connect(ui->pbUnion, &QPushButton::clicked, this, &BooleanHelper::doUnion);
    connect(ui->pbUnion, &HoverPushButton::HoverTrigger, this, &BooleanHelper::doUnion_hover);
    connect(ui->pbIntersection, &QPushButton::clicked, this, &BooleanHelper::doIntersection);
    connect(ui->pbIntersection, &HoverPushButton::HoverTrigger, this, &BooleanHelper::doIntersection_hover);
    connect(ui->pbDiff1, &QPushButton::clicked, this, &BooleanHelper::doDifference1);
    connect(ui->pbDiff1, &HoverPushButton::HoverTrigger, this, &BooleanHelper::doDifference1_hover);
    connect(ui->pbDiff2, &QPushButton::clicked, this, &BooleanHelper::doDifference2);
    connect(ui->pbDiff2, &HoverPushButton::HoverTrigger, this, &BooleanHelper::doDifference2_hover);
    connect(ui->pbReset, &QPushButton::clicked, this, &BooleanHelper::doReset);
    connect(ui->pbReset, &HoverPushButton::HoverTrigger, this, &BooleanHelper::doReset_hover);

    m_start = CurrentSelection();
    // Subtraction depends on selection order, so B - A is the same window operation run on the
    // first two shapes reversed.
    if (m_start.size() >= 2)
        m_swapped = {m_start.at(1), m_start.at(0)};
    // Decided once, from the shapes as they were when the dialog was built. Counts of 700 and 799
    // give 1499 and allow hovering, 1500 does not; with fewer than two shapes the flag stays
    // false.
    if (m_start.size() >= 2 && m_start.at(0) && m_start.at(1))
        m_hoverPreview =
            m_start.at(0)->CountPrimitives() + m_start.at(1)->CountPrimitives() < HoverPrimitiveLimit;
}

BooleanHelper::~BooleanHelper() = default;

void BooleanHelper::retranslateUi()
{
    setWindowTitle(tr("Boolean Assistant"));
    // The buttons show icons only.
    for (QPushButton* button : {ui->pbUnion, ui->pbIntersection, ui->pbDiff1, ui->pbDiff2, ui->pbReset})
        button->setText(QString());
    ui->pbUnion->setToolTip(
        tr("Keeps the full area covered by either of the two selected shapes (similar to weld)."));
    ui->label->setText(tr("Union\nA or B"));
    ui->pbIntersection->setToolTip(tr("Keeps the common area shared by the two selected shapes."));
    ui->label_2->setText(tr("Intersection\nA and B"));
    ui->pbDiff1->setToolTip(tr("Subtracts the second shape from the first."));
    ui->label_3->setText(tr("Subtract\nA - B"));
    ui->pbDiff2->setToolTip(tr("Subtracts the first shape from the second."));
    ui->label_4->setText(tr("Subtract\nB - A"));
    ui->pbReset->setToolTip(tr("Reset to the original shapes"));
    ui->label_6->setText(tr("Reset"));
    ui->label_5->setText(
        tr("Press a button to view the action.\nPress 'Ok' to keep the result, or 'Cancel' to discard it."));
}

// Leaves m_applied as it was, so a caller has to set the flag afterwards or the next call would
// undo a second, unrelated step.
void BooleanHelper::TakeBackTrial()
{
    if (m_applied)
        GetUndoStack()->Undo();
}

void BooleanHelper::UncheckAll()
{
    for (QPushButton* button : {ui->pbUnion, ui->pbIntersection, ui->pbDiff1, ui->pbDiff2})
        button->setChecked(false);
}

// A failed operation ends with no trial, no checked button and m_current at None, so the same
// button can be tried again at once.
void BooleanHelper::Perform(int number, int code, bool swapped, QPushButton* button)
{
    if (m_current == number)
    {
        // The click toggled the checkable button; the trial stays as it is.
        button->setChecked(m_applied);
        return;
    }
    TakeBackTrial();
    // Comes after the undo, since the kept pointers refer to the shapes as they were before the
    // trial. It also sets the order: for B - A the selection becomes B, A.
    SetCurrentSelection(swapped ? m_swapped : m_start);
    bool ok = false;
    if (MainWindowHooks* window = GetMainWindowHooks())
    {
        // The trial is taken back before the next one: it must not merge
        // with the step before it.
        UndoStack::MergeBlock block(GetUndoStack());
        ok = window->BooleanSelected(code);
    }
    m_current = ok ? number : None;
    m_applied = ok;
    // The four buttons act as an exclusive group that may also be empty, which is what a failed
    // operation needs.
    UncheckAll();
    button->setChecked(ok);
}

void BooleanHelper::doUnion()
{
    Perform(Union, CodeUnion, false, ui->pbUnion);
}

void BooleanHelper::doUnion_hover()
{
    if (m_hoverPreview)
        doUnion();
}

void BooleanHelper::doIntersection()
{
    Perform(Intersection, CodeIntersection, false, ui->pbIntersection);
}

void BooleanHelper::doIntersection_hover()
{
    if (m_hoverPreview)
        doIntersection();
}

void BooleanHelper::doDifference1()
{
    Perform(AMinusB, CodeSubtract, false, ui->pbDiff1);
}

void BooleanHelper::doDifference1_hover()
{
    if (m_hoverPreview)
        doDifference1();
}

void BooleanHelper::doDifference2()
{
    Perform(BMinusA, CodeSubtract, true, ui->pbDiff2);
}

void BooleanHelper::doDifference2_hover()
{
    if (m_hoverPreview)
        doDifference2();
}

void BooleanHelper::doReset()
{
    // The undo also brings back the selection from before the operation.
    TakeBackTrial();
    m_applied = false;
    // Without this, pressing the operation that was just reset would count as a repeat and do
    // nothing.
    m_current = None;
    UncheckAll();
}

void BooleanHelper::doReset_hover()
{
    if (m_hoverPreview)
        doReset();
}

void BooleanHelper::on_BooleanHelper_rejected()
{
    TakeBackTrial();
    m_applied = false;
    m_current = None;
    // Needed even when nothing was undone: a failed B - A has already left the selection in
    // reversed order.
    SetCurrentSelection(m_start);
}

// QDialog emits finished after Ok as well as Cancel, so the position is stored either way.
void BooleanHelper::on_BooleanHelper_finished(int)
{
    if (AppPrefs* prefs = GetAppPrefs())
        StoreDialogPosition(this, prefs->BoolHelpPosX, prefs->BoolHelpPosY);
}

void BooleanHelper::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed, which lets an open dialog
    // change its language.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

void BooleanHelper::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1)
    {
        OpenHelpPage(QStringLiteral("ModifierBooleanAssist"));
        event->accept();
        return;
    }
    // The base class gives Escape and Enter their usual dialog meaning.
    QDialog::keyPressEvent(event);
}

void BooleanHelper::showEvent(QShowEvent* event)
{
    // Restores the position only once per dialog object; showing it again later leaves it where
    // the user moved it.
    if (m_firstShow)
    {
        if (const AppPrefs* prefs = GetAppPrefs())
        {
            if (RestoreDialogPosition(this, prefs->BoolHelpPosX, prefs->BoolHelpPosY))
                qDebug() << "restoring boolean assistant position";
        }
        m_firstShow = false;
    }
    QDialog::showEvent(event);
}
