#pragma once

// Where a user's click on a widget lands: inside the area the widget takes
// clicks on. A layout stretches check boxes, radio buttons and group boxes
// past their text, and a check box takes clicks only on its indicator and
// its label; a click at the centre of the stretched widget, or at an offset
// guessed from one machine's fonts and style, is no click on another.

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QPoint>
#include <QRadioButton>
#include <QRect>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QWidget>

namespace ClickAreasDetail
{
// The widgets' own style options are protected; a pointer to the member
// named through a subclass calls them on any object of the class.
struct CheckBoxOptions : QCheckBox
{
    using QCheckBox::initStyleOption;
};
struct RadioButtonOptions : QRadioButton
{
    using QRadioButton::initStyleOption;
};
struct GroupBoxOptions : QGroupBox
{
    using QGroupBox::initStyleOption;
};
struct ToolButtonOptions : QToolButton
{
    using QToolButton::initStyleOption;
};
} // namespace ClickAreasDetail

// The rect of `w`, in its own coordinates, that takes a click: the indicator
// and label of a check box or radio button, the check box and title of a
// checkable group box, the button part of a tool button with a menu arrow,
// and the whole widget otherwise.
inline QRect ClickArea(const QWidget* w)
{
    using namespace ClickAreasDetail;
    if (const auto* box = qobject_cast<const QCheckBox*>(w))
    {
        QStyleOptionButton option;
        (box->*&CheckBoxOptions::initStyleOption)(&option);
        return box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
    }
    if (const auto* radio = qobject_cast<const QRadioButton*>(w))
    {
        QStyleOptionButton option;
        (radio->*&RadioButtonOptions::initStyleOption)(&option);
        return radio->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, radio);
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(w); group && group->isCheckable())
    {
        QStyleOptionGroupBox option;
        (group->*&GroupBoxOptions::initStyleOption)(&option);
        return group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, group);
    }
    if (const auto* tool = qobject_cast<const QToolButton*>(w);
        tool && tool->popupMode() == QToolButton::MenuButtonPopup)
    {
        QStyleOptionToolButton option;
        (tool->*&ToolButtonOptions::initStyleOption)(&option);
        return tool->style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, tool);
    }
    return w->rect();
}

// A point where a click on `w` lands as a user's would, in its coordinates.
inline QPoint ClickPoint(const QWidget* w)
{
    return ClickArea(w).center();
}

// The same point on the screen, for a real-window test's pointer.
inline QPoint ScreenClickPoint(const QWidget* w)
{
    return w->mapToGlobal(ClickPoint(w));
}

// Clicks `w` with the left button inside its click area (in the Qt Test
// executables; the real-window harnesses link no Qt Test).
#if __has_include(<QTest>)
#include <QTest>
inline void ClickInside(QWidget* w, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(w, Qt::LeftButton, modifiers, ClickPoint(w));
}
#endif
