/*
 * Builds a struct of widget pointers from one macro list, so the list is the single place where a
 * form object is added or removed. KW_EDIT_WIDGETS hands each pair of type and name to the macro
 * it is given as X; the struct passes one that declares a pointer named after the object. Code
 * that expands the list with another X meets the same names in the same order, which suits a step
 * that fills the pointers. They start out null, so they have to be filled before a command follows
 * one.
 */
#pragma once

// The widgets the edit commands drive: the shape tools, the align,
// distribute and move commands of the action menus, the debug views, the
// tool panels' switches, the canvas, and what stays enabled beside a tool
// dialog.

class EditWindow;
// Forward declarations are enough for the pointers below; a source file that calls a member of one
// of these types has to include its full header.
class QAction;
class QDockWidget;
// While these types are only declared, the compiler knows of no inheritance between them, so
// passing an action, dock or canvas pointer where a base class pointer is wanted also takes the
// full header.
class QWidget;

// The form objects this role drives, by their object names.
#define KW_EDIT_WIDGETS(X)                                                                                   \
    X(QAction, actionRectangle)                                                                              \
    X(QAction, actionEllipse)                                                                                \
    X(QAction, actionTriangle)                                                                               \
    X(QAction, actionPentagon)                                                                               \
    X(QAction, actionPolygon)                                                                                \
    X(QAction, actionOctagon)                                                                                \
    X(QAction, actionStar)                                                                                   \
    X(QAction, actionDualStar)                                                                               \
    X(QAction, actionBoolean_Tools)                                                                          \
    X(QAction, actionAlign_Left)                                                                             \
    X(QAction, actionAlign_Right)                                                                            \
    X(QAction, actionAlign_Top)                                                                              \
    X(QAction, actionAlign_Bottom)                                                                           \
    X(QAction, actionAlign_Horizontal_Centers)                                                               \
    X(QAction, actionAlign_Vertical_Centers)                                                                 \
    X(QAction, actionDistribute_Horizontal_Spaced)                                                           \
    X(QAction, actionDistribute_Horizontal_Centered)                                                         \
    X(QAction, actionDistribute_Vertical_Spaced)                                                             \
    X(QAction, actionDistribute_Vertical_Centered)                                                           \
    X(QAction, actionMove_to_Laser_Position)                                                                 \
    X(QAction, actionMove_to_Page_Center)                                                                    \
    X(QAction, actionMove_to_Upper_Left)                                                                     \
    X(QAction, actionMove_to_Upper_Right)                                                                    \
    X(QAction, actionMove_to_Lower_Left)                                                                     \
    X(QAction, actionMove_to_Lower_Right)                                                                    \
    X(QAction, actionMove_to_Left)                                                                           \
    X(QAction, actionMove_to_Right)                                                                          \
    X(QAction, actionMove_to_Top)                                                                            \
    X(QAction, actionMove_to_Bottom)                                                                         \
    X(QAction, actionMove_Laser_to_Selection_Center)                                                         \
    X(QAction, actionMove_Laser_to_Upper_Left_of_Selection)                                                  \
    X(QAction, actionMove_Laser_to_Upper_Right_of_Selection)                                                 \
    X(QAction, actionMove_Laser_to_Lower_Left_of_Selection)                                                  \
    X(QAction, actionMove_Laser_to_Lower_Right_of_Selection)                                                 \
    X(QAction, actionMove_Laser_to_Top_of_Selection)                                                         \
    X(QAction, actionMove_Laser_to_Bottom_of_Selection)                                                      \
    X(QAction, actionMove_Laser_to_Left_of_Selection)                                                        \
    X(QAction, actionMove_Laser_to_Right_of_Selection)                                                       \
    X(QAction, actionDebug_BezierPoints)                                                                     \
    X(QAction, actionDebug_BoundingBox)                                                                      \
    X(QAction, actionDebug_ClosingPrim)                                                                      \
    X(QAction, actionAlignment_Tools)                                                                        \
    X(QWidget, centralWidget)                                                                                \
    X(EditWindow, ewEdit)                                                                                    \
    X(QDockWidget, dwLaser)

// One non-owning pointer per object; the window's form fills them.
struct EditWidgets
{
// Turns one list entry into one member: X(QAction, actionStar) becomes a QAction pointer named
// actionStar, set to nullptr. The name is used exactly as listed, so it must be a valid C++
// identifier, and a name listed twice would not compile. The initialiser gives a fresh EditWidgets
// defined values: a pointer that nobody has filled can be recognised as null instead of holding a
// stray address.
#define KW_ROLE_DECLARE(type, name) type* name = nullptr;
    // Expands the list into the struct's whole body, so the members stand in list order, from
    // actionRectangle to dwLaser. Each type named in the list must be declared above, or the
    // expansion fails to compile. The helper macro is undefined right after, which leaves its name
    // free for another header with a list of its own.
    KW_EDIT_WIDGETS(KW_ROLE_DECLARE)
#undef KW_ROLE_DECLARE
};
