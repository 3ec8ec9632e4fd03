/*
 * Keeps the widgets and actions of the cut-layer interface in one macro list and turns that list
 * into a struct of pointers. KW_LAYER_WIDGETS applies the macro it is given to each pair of type
 * and object name, so the struct's members, and any other code that passes its own macro, follow
 * the same list. Each name becomes a member name, so it must be a valid identifier and occur once.
 * Adding a widget takes one new entry, plus a forward declaration if its type is new.
 */
#pragma once

// The widgets the cut-layer list drives: the list and the commands of its
// menus, the palette bar and the quick settings panel under the list.

class EditWindow;
// The struct stores only pointers, so these declarations are enough and the header pulls in no Qt
// widget headers. A source file that calls a member, or converts it to a base such as QWidget, has
// to include that class's header, because the inheritance is unknown here.
class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QDragTreeWidget;
class QGroupBox;
class QLabel;
class QNumEntry;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QToolBar;

// The form objects this role drives, by their object names.
#define KW_LAYER_WIDGETS(X)                                                                                  \
    X(QAction, actionSelect_layer_vectors)                                                                   \
    X(QAction, actionFlash_layer_shapes)                                                                     \
    X(QAction, actionEnable_all_cut_layers)                                                                  \
    X(QAction, actionDisable_all_cut_layers)                                                                 \
    X(QAction, actionInvert_enabled_cut_layers)                                                              \
    X(QAction, actionShow_all_cut_layers)                                                                    \
    X(QAction, actionHide_all_cut_layers)                                                                    \
    X(QAction, actionInvert_visible_cut_layers)                                                              \
    X(QAction, actionEnable_all_air)                                                                         \
    X(QAction, actionDisable_all_air)                                                                        \
    X(QAction, actionInvert_all_air)                                                                         \
    X(QAction, actionSort_Cuts_Last)                                                                         \
    X(EditWindow, ewEdit)                                                                                    \
    X(QToolBar, tbCutPalette)                                                                                \
    X(QDragTreeWidget, tvCutSettings)                                                                        \
    X(QStackedWidget, stackCutInfo)                                                                          \
    X(QGroupBox, gbCutInfoBox)                                                                               \
    X(QTabBar, tabCuts)                                                                                      \
    X(QRadioButton, rbLaser1)                                                                                \
    X(QRadioButton, rbLaser2)                                                                                \
    X(QCheckBox, cbLaserEnabled)                                                                             \
    X(QLabel, lblCutColor)                                                                                   \
    X(QDoubleSpinBox, sbSpeed)                                                                               \
    X(QSpinBox, sbNumberOfPasses)                                                                            \
    X(QDoubleSpinBox, sbMaxPower)                                                                            \
    X(QLabel, lblInterval)                                                                                   \
    X(QNumEntry, sbInterval)                                                                                 \
    X(QLabel, lblMinPower)                                                                                   \
    X(QDoubleSpinBox, sbMinPower)                                                                            \
    X(QDoubleSpinBox, sbSupportHeight)                                                                       \
    X(QDoubleSpinBox, sbMaterialHeight)                                                                      \
    X(QDoubleSpinBox, sbQPulseWidth)                                                                         \
    X(QDoubleSpinBox, sbFrequency)                                                                           \
    X(QLabel, lblLinkPath)

// One non-owning pointer per object; the window's form fills them.
struct LayerWidgets
{
// Makes one member from one entry: X(QSpinBox, sbNumberOfPasses) becomes QSpinBox*
// sbNumberOfPasses = nullptr. The semicolon belongs to this macro because the list puts no
// separator between its entries.
#define KW_ROLE_DECLARE(type, name) type* name = nullptr;
    // Members are declared in list order, so moving an entry changes the struct's layout and the
    // order of any positional initialisation. Until they are filled the pointers are null, so code
    // that may run earlier must test them.
    KW_LAYER_WIDGETS(KW_ROLE_DECLARE)
#undef KW_ROLE_DECLARE
};
