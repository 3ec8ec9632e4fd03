/*
 * Builds the whole widget tree of the main window: actions, menus, canvas, tool bars and two
 * docks, then gives them their texts. Two tables, kFormActionRows and kFormMenuRows, drive the
 * actions and menus: each row carries a pointer to the form member that receives the created
 * object, and later passes read the objects back through the same pointer. setupUi is the entry
 * point and its order matters, because tool bars, menus, the keyboard chain and the texts all
 * dereference members set by earlier steps. Visible texts come almost wholly from retranslateUi,
 * which setupUi calls near its end and which can run again on a built window. Qt's parent-child
 * links own what is created here; the form only keeps plain pointers.
 */
#include "app/window/MainWindowForm.h"

#include "app/canvas/EditWindow.h"
#include "app/window/MainWindowFormTables.h"

#include "CoreGui/laserstatus/LaserStatus.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "dialogs/devicesetup/QDeviceComboBox.h"
#include "widgets/QDragTreeWidget.h"
#include "widgets/QDynamicComboBox.h"
#include "widgets/QNumEntry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Each indicator state is mapped to its own picture. A style sheet selector with more states wins,
// and at equal weight the later rule wins, so the two disabled rules must stay below the checked
// and unchecked ones: checked:disabled and checked:hover weigh the same. The hover and pressed
// states are named too, so that the picture stays the same under the mouse.
const char* const kSwitchStyleSheet =
    "QCheckBox::indicator { width: 16px; height: 16px; }\n"
    "QCheckBox::indicator:checked, QCheckBox::indicator:checked:hover, QCheckBox::indicator:checked:pressed "
    "{ image: url(:/res/icons/switch-on-128-g.png); }\n"
    "QCheckBox::indicator:unchecked, QCheckBox::indicator:unchecked:hover, "
    "QCheckBox::indicator:unchecked:pressed { image: url(:/res/icons/switch-off-128-r.png); }\n"
    "QCheckBox::indicator:checked:disabled { image: url(:/res/icons/switch-on-128-disabled.png); }\n"
    "QCheckBox::indicator:unchecked:disabled { image: url(:/res/icons/switch-off-128-disabled.png); }";

namespace
{
// The context string is part of the lookup key, so it must match the context under which the texts
// are stored in the translation catalogue. With no translation installed, or none found, the
// English source text comes back unchanged.
QString Tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// Table rows may give a bare file name or a full resource path. "copy-128.png" becomes
// ":/res/icons/copy-128.png", while a name that already begins with a colon is returned as it is.
// A null image would end up as the bare folder path, so the callers here test the pointer first.
QString IconPath(const char* image)
{
    const QString name = QString::fromUtf8(image);
    return name.startsWith(QLatin1Char(':')) ? name : QStringLiteral(":/res/icons/") + name;
}

// Normally iconOff becomes the picture of the unchecked state and iconOn that of the checked
// state, and either may be null. When only one state has a picture, QIcon uses it for the other
// state as well. The result is a null icon if nothing was added.
QIcon MakeIcon(const FormActionRow& row)
{
    QIcon icon;
    if (row.flags & FormActionRow::Flag_OnImageOnly)
    {
        // With this flag the picture from iconOff is registered for the checked state, and iconOn
        // is not looked at. A row that sets the flag but fills only iconOn therefore gets an empty
        // icon.
        if (row.iconOff)
            icon.addFile(IconPath(row.iconOff), QSize(), QIcon::Normal, QIcon::On);
        return icon;
    }
    if (row.iconOff)
        icon.addFile(IconPath(row.iconOff), QSize(), QIcon::Normal, QIcon::Off);
    if (row.iconOn)
        icon.addFile(IconPath(row.iconOn), QSize(), QIcon::Normal, QIcon::On);
    return icon;
}

// A spacer is not a QObject and has no parent, so the layout that receives it through addItem
// becomes its owner. Every spacer made here has to be added to a layout, or nothing would delete
// it.
QSpacerItem* Spacer(int w, int h, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    return new QSpacerItem(w, h, horizontal, vertical);
}

// A button of the machine rows: never narrower than 50 or taller than 60.
QPushButton* MachineButton(QWidget* parent, const char* name, const char* icon)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
    button->setMinimumSize(50, 0);
    // 16777215 is Qt's default maximum for a widget dimension, so the width stays unlimited and
    // only the height is capped.
    button->setMaximumSize(16777215, 60);
    // The icon is optional: the two cut file buttons pass null and carry a text instead.
    if (icon)
        button->setIcon(QIcon(QString::fromLatin1(icon)));
    return button;
}

// Labels made here sit to the left of their field, hence the right alignment. With minimumPolicy
// the text width becomes the smallest width the layout may give, so the text is not squeezed when
// the dock gets narrow; without it the label keeps QLabel's default policy and may shrink.
QLabel* GridLabel(QWidget* parent, const char* name, bool minimumPolicy, Qt::LayoutDirection direction)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    if (minimumPolicy)
        label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    label->setLayoutDirection(direction);
    label->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    return label;
}

// The order of the setters matters. QDoubleSpinBox rounds its bounds and value to the current
// number of decimals, and clamps a value to the current range, so decimals come first, then the
// limits, then the value. With Qt's default upper limit of 99.99 still in force, a starting value
// of 150 would be cut down before the real maximum was known.
QDoubleSpinBox* DoubleBox(QWidget* parent, const char* name, int decimals, double minimum, double maximum,
                          double step, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    box->setDecimals(decimals);
    box->setMinimum(minimum);
    box->setMaximum(maximum);
    box->setSingleStep(step);
    box->setValue(value);
    return box;
}

// The switch look is set on each box by itself, so ordinary check boxes elsewhere in the window
// keep the style's normal indicator. The box is still a plain QCheckBox with the usual signals and
// checked state.
QCheckBox* SwitchBox(QWidget* parent, const char* name)
{
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setStyleSheet(QString::fromLatin1(kSwitchStyleSheet));
    return box;
}

// Only creates and names the bar; the caller chooses the area and adds it to the window. The
// object name matters beyond lookup: QMainWindow::saveState and restoreState recognise tool bars
// and docks by it, so renaming one makes a stored layout lose track of it.
QToolBar* MakeToolBar(QMainWindow* window, const char* name)
{
    auto* bar = new QToolBar(window);
    bar->setObjectName(QString::fromLatin1(name));
    return bar;
}

// Builds the dock from the inside out: the layer list with its button column on top, below it a
// stack of three detail pages, and at the end the finished contents go into the dock and the dock
// into the window. Fills the ui members as it goes, and sets hardly any text, since retranslateUi
// does that.
void BuildCutsDock(Ui_MainWindow& ui, QMainWindow* window)
{
    ui.dwCuts = new QDockWidget(window);
    ui.dwCuts->setObjectName(QStringLiteral("dwCuts"));
    ui.dwCuts->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    ui.dwCuts->setMinimumSize(393, 304);
    ui.dwCuts->setAutoFillBackground(true);

    // Created without a parent; setWidget at the end of the function hands it over to the dock.
    // Until then nothing owns it, so the function must not return early in between.
    ui.dockWidgetContents = new QWidget();
    ui.dockWidgetContents->setObjectName(QStringLiteral("dockWidgetContents"));
    ui.dockWidgetContents->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    ui.dockWidgetContents->setMinimumSize(0, 280);
    QWidget* contents = ui.dockWidgetContents;

    ui.verticalLayout_2 = new QVBoxLayout(contents);
    ui.verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    ui.verticalLayout_2->setSpacing(2);
    ui.verticalLayout_2->setContentsMargins(1, 0, 1, 2);

    ui.horizontalLayout_9 = new QHBoxLayout();
    ui.horizontalLayout_9->setObjectName(QStringLiteral("horizontalLayout_9"));
    ui.horizontalLayout_9->setSpacing(1);

    ui.tvCutSettings = new QDragTreeWidget(contents);
    ui.tvCutSettings->setObjectName(QStringLiteral("tvCutSettings"));
    ui.tvCutSettings->setColumnCount(5);
    ui.tvCutSettings->setContextMenuPolicy(Qt::CustomContextMenu);
    // Switching drags off and then to internal moves turns them on again:
    // rows move inside the list and nowhere else.
    ui.tvCutSettings->setDragEnabled(false);
    // This call has to stay after setDragEnabled(false), as InternalMove sets the drag flag
    // itself. In the reverse order the list would end up with dragging switched off.
    ui.tvCutSettings->setDragDropMode(QAbstractItemView::InternalMove);
    // No expand arrows and no expandable items: the tree widget is used as a flat table with
    // columns.
    ui.tvCutSettings->setRootIsDecorated(false);
    ui.tvCutSettings->setItemsExpandable(false);
    ui.tvCutSettings->header()->setMinimumSectionSize(30);
    ui.tvCutSettings->header()->setDefaultSectionSize(40);
    // Stretch 1 here against 0 for the button column means that extra width goes to the list,
    // while the buttons keep their natural width.
    ui.horizontalLayout_9->addWidget(ui.tvCutSettings, 1);

    ui.verticalLayout = new QVBoxLayout();
    ui.verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    ui.verticalLayout->setSpacing(0);
    // The buttons of the column share everything but name, icon and icon size. The
    // MinimumExpanding height lets them grow with the dock, together with the stretch factors set
    // further down.
    auto layerButton = [&](const char* name, const char* icon, int iconSize)
    {
        auto* button = new QPushButton(contents);
        button->setObjectName(QString::fromLatin1(name));
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::MinimumExpanding);
        button->setIcon(QIcon(QString::fromLatin1(icon)));
        button->setIconSize(QSize(iconSize, iconSize));
        return button;
    };
    auto spacer = [] { return Spacer(20, 2, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding); };
    ui.verticalSpacer = spacer();
    ui.verticalLayout->addItem(ui.verticalSpacer);
    // The Dec button carries the up arrow and, in retranslateUi, the tooltip for moving the layer
    // up; the Inc button moves it down. Go by the arrow and not by the name when wiring these two,
    // or the directions get swapped.
    ui.pbDecPriority = layerButton("pbDecPriority", ":/res/icons/arrow-141-up-128.png", 10);
    ui.verticalLayout->addWidget(ui.pbDecPriority);
    ui.pbIncPriority = layerButton("pbIncPriority", ":/res/icons/arrow-203-down-128.png", 10);
    ui.verticalLayout->addWidget(ui.pbIncPriority);
    ui.verticalSpacer_2 = spacer();
    ui.verticalLayout->addItem(ui.verticalSpacer_2);
    ui.pbDeleteLayer = layerButton("pbDeleteLayer", ":/res/icons/delete-128.png", 16);
    ui.verticalLayout->addWidget(ui.pbDeleteLayer);
    ui.verticalSpacer_3 = spacer();
    ui.verticalLayout->addItem(ui.verticalSpacer_3);
    ui.pbCopyCut = layerButton("pbCopyCut", ":/res/icons/copy-128.png", 16);
    ui.verticalLayout->addWidget(ui.pbCopyCut);
    ui.pbPasteCut = layerButton("pbPasteCut", ":/res/icons/paste-icon.png", 16);
    ui.verticalLayout->addWidget(ui.pbPasteCut);
    ui.verticalSpacer_4 = spacer();
    ui.verticalLayout->addItem(ui.verticalSpacer_4);
    // Gives the same stretch to all nine items, four spacers and five buttons, so that they share
    // the height of the column. The loop reads the current item count, so it must come after the
    // last item; anything added below it would keep stretch 0.
    for (int i = 0; i < ui.verticalLayout->count(); ++i)
        ui.verticalLayout->setStretch(i, 1);
    ui.horizontalLayout_9->addLayout(ui.verticalLayout, 0);
    // The list row has stretch 1 and the stack below is added with 0, so a taller dock shows more
    // layers and the detail page keeps its height.
    ui.verticalLayout_2->addLayout(ui.horizontalLayout_9, 1);

    // A page's index is the order in which it is added: quick settings 0, linked layer 1, several
    // sub-layers 2. Code that switches pages by number depends on that order, as setupUi does when
    // it selects page 0. The pages are made without a parent and the stack takes them over in
    // addWidget.
    ui.stackCutInfo = new QStackedWidget(contents);
    ui.stackCutInfo->setObjectName(QStringLiteral("stackCutInfo"));

    // Page 0: the quick settings of the selected layer.
    ui.gbCutInfoBox = new QGroupBox();
    ui.gbCutInfoBox->setObjectName(QStringLiteral("gbCutInfoBox"));
    ui.gbCutInfoBox->setFlat(false);
    ui.gbCutInfoBox->setAutoFillBackground(false);
    QWidget* box = ui.gbCutInfoBox;
    // The grid has four columns used as two label and field pairs side by side. Row 0 holds the
    // tabs across all four, row 1 the laser choice, and rows 2 and 4 to 7 the values. Row 3 is
    // left empty and takes no height apart from spacing.
    ui.gridLayout_4 = new QGridLayout(box);
    ui.gridLayout_4->setObjectName(QStringLiteral("gridLayout_4"));
    ui.gridLayout_4->setHorizontalSpacing(6);
    ui.gridLayout_4->setVerticalSpacing(1);
    ui.gridLayout_4->setContentsMargins(4, 2, 4, 2);

    ui.layoutTabs = new QHBoxLayout();
    ui.layoutTabs->setObjectName(QStringLiteral("layoutTabs"));
    ui.layoutTabs->setSpacing(6);
    ui.tabCuts = new QTabBar(box);
    ui.tabCuts->setObjectName(QStringLiteral("tabCuts"));
    ui.tabCuts->setBaseSize(40, 16);
    ui.layoutTabs->addWidget(ui.tabCuts);
    // The expanding spacer pushes the tab bar to the left edge instead of letting it stretch over
    // the whole row.
    ui.horizontalSpacer = Spacer(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui.layoutTabs->addItem(ui.horizontalSpacer);
    ui.gridLayout_4->addLayout(ui.layoutTabs, 0, 0, 1, 4);

    // Both radio buttons have the group box as parent, and Qt makes radio buttons with a common
    // parent exclusive, so choosing one clears the other without a button group. A third radio
    // button put into this box would join them. The right-to-left direction puts the round
    // indicator on the right of the text.
    ui.rbLaser1 = new QRadioButton(box);
    ui.rbLaser1->setObjectName(QStringLiteral("rbLaser1"));
    ui.rbLaser1->setMinimumHeight(24);
    ui.rbLaser1->setLayoutDirection(Qt::RightToLeft);
    ui.gridLayout_4->addWidget(ui.rbLaser1, 1, 0);
    ui.rbLaser2 = new QRadioButton(box);
    ui.rbLaser2->setObjectName(QStringLiteral("rbLaser2"));
    ui.rbLaser2->setMinimumHeight(24);
    ui.rbLaser2->setLayoutDirection(Qt::RightToLeft);
    ui.gridLayout_4->addWidget(ui.rbLaser2, 1, 1);
    ui.cbLaserEnabled = SwitchBox(box, "cbLaserEnabled");
    ui.cbLaserEnabled->setMinimumHeight(24);
    ui.cbLaserEnabled->setLayoutDirection(Qt::LeftToRight);
    ui.gridLayout_4->addWidget(ui.cbLaserEnabled, 1, 2);
    // An empty label that only fills the last cell of the laser row; retranslateUi gives it no
    // text.
    ui.lblLaser12Spacer = new QLabel(box);
    ui.lblLaser12Spacer->setObjectName(QStringLiteral("lblLaser12Spacer"));
    ui.gridLayout_4->addWidget(ui.lblLaser12Spacer, 1, 3);

    ui.lblLabelColor = GridLabel(box, "lblLabelColor", true, Qt::LeftToRight);
    ui.lblLabelColor->setMinimumSize(0, 0);
    ui.gridLayout_4->addWidget(ui.lblLabelColor, 2, 0);
    ui.lblCutColor = new QLabel(box);
    ui.lblCutColor->setObjectName(QStringLiteral("lblCutColor"));
    ui.lblCutColor->setFrameShape(QFrame::Box);
    ui.gridLayout_4->addWidget(ui.lblCutColor, 2, 1);
    ui.lblSpeed = GridLabel(box, "lblSpeed", true, Qt::RightToLeft);
    ui.gridLayout_4->addWidget(ui.lblSpeed, 2, 2);
    // The numbers are decimals, minimum, maximum, step and starting value: one decimal, 0 to 2000,
    // 5 per click, starting at 0. They all convert to each other silently, so two swapped
    // arguments would still compile.
    ui.sbSpeed = DoubleBox(box, "sbSpeed", 1, 0, 2000, 5, 0);
    ui.gridLayout_4->addWidget(ui.sbSpeed, 2, 3);

    ui.lblPasses = GridLabel(box, "lblPasses", true, Qt::RightToLeft);
    ui.gridLayout_4->addWidget(ui.lblPasses, 4, 0);
    ui.sbNumberOfPasses = new QSpinBox(box);
    ui.sbNumberOfPasses->setObjectName(QStringLiteral("sbNumberOfPasses"));
    ui.sbNumberOfPasses->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    // At least one pass, so the box cannot yield zero. The maximum has to be raised explicitly
    // because a QSpinBox ends at 99 by default.
    ui.sbNumberOfPasses->setMinimum(1);
    ui.sbNumberOfPasses->setMaximum(1000);
    ui.sbNumberOfPasses->setSingleStep(1);
    ui.sbNumberOfPasses->setValue(1);
    ui.gridLayout_4->addWidget(ui.sbNumberOfPasses, 4, 1);
    ui.lblMaxPower = GridLabel(box, "lblMaxPower", true, Qt::RightToLeft);
    ui.gridLayout_4->addWidget(ui.lblMaxPower, 4, 2);
    // Two decimals are needed here for the step of 2.5 and for finer values typed in, such as
    // 33.25. The range of 0 to 100 matches the percent sign in the label, and the minimum power
    // box uses the same numbers.
    ui.sbMaxPower = DoubleBox(box, "sbMaxPower", 2, 0, 100, 2.5, 0);
    ui.gridLayout_4->addWidget(ui.sbMaxPower, 4, 3);

    ui.lblInterval = GridLabel(box, "lblInterval", true, Qt::LeftToRight);
    ui.gridLayout_4->addWidget(ui.lblInterval, 5, 0);
    ui.sbInterval = new QNumEntry(box);
    ui.sbInterval->setObjectName(QStringLiteral("sbInterval"));
    // WheelFocus accepts the focus by Tab, by click and by turning the mouse wheel over the field.
    // Unlike the spin boxes around it, this field gets no range or step here.
    ui.sbInterval->setFocusPolicy(Qt::WheelFocus);
    ui.gridLayout_4->addWidget(ui.sbInterval, 5, 1);
    ui.lblMinPower = GridLabel(box, "lblMinPower", true, Qt::RightToLeft);
    ui.gridLayout_4->addWidget(ui.lblMinPower, 5, 2);
    ui.sbMinPower = DoubleBox(box, "sbMinPower", 2, 0, 100, 2.5, 0);
    ui.gridLayout_4->addWidget(ui.sbMinPower, 5, 3);

    ui.lblSupportHeight = GridLabel(box, "lblSupportHeight", false, Qt::LeftToRight);
    ui.gridLayout_4->addWidget(ui.lblSupportHeight, 6, 0);
    ui.sbSupportHeight = DoubleBox(box, "sbSupportHeight", 1, 0, 50, 1, 10);
    ui.gridLayout_4->addWidget(ui.sbSupportHeight, 6, 1);
    ui.lblMaterialHeight = GridLabel(box, "lblMaterialHeight", false, Qt::LeftToRight);
    ui.gridLayout_4->addWidget(ui.lblMaterialHeight, 6, 2);
    ui.sbMaterialHeight = DoubleBox(box, "sbMaterialHeight", 1, 0, 300, 1, 0);
    ui.gridLayout_4->addWidget(ui.sbMaterialHeight, 6, 3);

    ui.lblQPulseWidth = GridLabel(box, "lblQPulseWidth", false, Qt::LeftToRight);
    ui.gridLayout_4->addWidget(ui.lblQPulseWidth, 7, 0);
    // The lower limit is 1, not 0 as in the other boxes of this page, and the box starts at 10.
    // Clearing it to zero is therefore not possible.
    ui.sbQPulseWidth = DoubleBox(box, "sbQPulseWidth", 1, 1, 10000, 1, 10);
    ui.gridLayout_4->addWidget(ui.sbQPulseWidth, 7, 1);
    ui.lblFrequency = GridLabel(box, "lblFrequency", false, Qt::LeftToRight);
    ui.gridLayout_4->addWidget(ui.lblFrequency, 7, 2);
    ui.sbFrequency = DoubleBox(box, "sbFrequency", 1, 0, 300, 1, 0);
    ui.gridLayout_4->addWidget(ui.sbFrequency, 7, 3);
    // Column 0 is the only one with a stretch factor, so spare width goes into the first label
    // column and the fields stay together on its right.
    ui.gridLayout_4->setColumnStretch(0, 2);
    ui.stackCutInfo->addWidget(ui.gbCutInfoBox);

    // Page 1: a layer linked to another.
    ui.pgLinkedLayerDetails = new QWidget();
    ui.pgLinkedLayerDetails->setObjectName(QStringLiteral("pgLinkedLayerDetails"));
    ui.layoutLinkedLayerDetails = new QVBoxLayout(ui.pgLinkedLayerDetails);
    ui.layoutLinkedLayerDetails->setObjectName(QStringLiteral("layoutLinkedLayerDetails"));
    ui.layoutLinkedLayerDetails->setSpacing(6);
    ui.layoutLinkedLayerDetails->setContentsMargins(0, 0, 0, 0);
    ui.lblLinkPath = new QLabel(ui.pgLinkedLayerDetails);
    ui.lblLinkPath->setObjectName(QStringLiteral("lblLinkPath"));
    ui.layoutLinkedLayerDetails->addWidget(ui.lblLinkPath);
    ui.horizontalLayout_4 = new QHBoxLayout();
    ui.horizontalLayout_4->setObjectName(QStringLiteral("horizontalLayout_4"));
    ui.horizontalLayout_4->setSpacing(6);
    // Equal expanding spacers on both sides of the button keep it centred below the path.
    ui.horizontalSpacer_2 = Spacer(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui.horizontalLayout_4->addItem(ui.horizontalSpacer_2);
    ui.pbUnlinkLayer = new QPushButton(ui.pgLinkedLayerDetails);
    ui.pbUnlinkLayer->setObjectName(QStringLiteral("pbUnlinkLayer"));
    ui.pbUnlinkLayer->setIcon(QIcon(QStringLiteral(":/res/icons/ban-128.png")));
    ui.horizontalLayout_4->addWidget(ui.pbUnlinkLayer);
    ui.horizontalSpacer_3 = Spacer(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    ui.horizontalLayout_4->addItem(ui.horizontalSpacer_3);
    ui.layoutLinkedLayerDetails->addLayout(ui.horizontalLayout_4);
    ui.stackCutInfo->addWidget(ui.pgLinkedLayerDetails);

    // Page 2: a layer of several sub-layers.
    ui.pgMulti = new QWidget();
    ui.pgMulti->setObjectName(QStringLiteral("pgMulti"));
    ui.layoutMulti = new QVBoxLayout(ui.pgMulti);
    ui.layoutMulti->setObjectName(QStringLiteral("layoutMulti"));
    ui.layoutMulti->setSpacing(6);
    ui.layoutMulti->setContentsMargins(0, 0, 0, 0);
    ui.lblMultiSubLayers = new QLabel(ui.pgMulti);
    ui.lblMultiSubLayers->setObjectName(QStringLiteral("lblMultiSubLayers"));
    // Works on a copy of the label's current font, so only the size changes and the family and
    // style stay those of the application.
    QFont font = ui.lblMultiSubLayers->font();
    font.setPointSize(11);
    ui.lblMultiSubLayers->setFont(font);
    ui.lblMultiSubLayers->setAlignment(Qt::AlignCenter);
    ui.layoutMulti->addWidget(ui.lblMultiSubLayers);
    ui.stackCutInfo->addWidget(ui.pgMulti);

    ui.verticalLayout_2->addWidget(ui.stackCutInfo, 0);
    // The contents must already have their layout when they are passed to setWidget, otherwise Qt
    // may not show them. From here on the dock owns the contents and everything inside.
    ui.dwCuts->setWidget(contents);
    // Both docks go to the right area. The laser dock is added by a later call, so it is placed
    // below this one at first.
    window->addDockWidget(Qt::RightDockWidgetArea, ui.dwCuts);
}

// Stacks the rows of the dock from top to bottom: status, run buttons, frame and file buttons, the
// job options in a grid, and the device row. Like the cuts dock, the contents are filled first and
// then handed to the dock, which becomes their owner.
void BuildLaserDock(Ui_MainWindow& ui, QMainWindow* window)
{
    ui.dwLaser = new QDockWidget(window);
    ui.dwLaser->setObjectName(QStringLiteral("dwLaser"));
    ui.dwLaser->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ui.dwLaser->setMinimumSize(397, 290);
    ui.dwLaser->setMaximumSize(524287, 524287);

    ui.dockWidgetContents_2 = new QWidget();
    ui.dockWidgetContents_2->setObjectName(QStringLiteral("dockWidgetContents_2"));
    QWidget* contents = ui.dockWidgetContents_2;
    ui.verticalLayout_4 = new QVBoxLayout(contents);
    ui.verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    ui.verticalLayout_4->setSpacing(1);
    ui.verticalLayout_4->setContentsMargins(1, 0, 1, 3);

    ui.lsLaserStatus = new LaserStatus(contents);
    ui.lsLaserStatus->setObjectName(QStringLiteral("lsLaserStatus"));
    // The fixed height keeps the status display from growing when the dock is made taller; it only
    // follows the width.
    ui.lsLaserStatus->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui.lsLaserStatus->setMinimumSize(0, 16);
    ui.lsLaserStatus->setBaseSize(0, 20);
    ui.verticalLayout_4->addWidget(ui.lsLaserStatus);

    ui.horizontalLayout_5 = new QHBoxLayout();
    ui.horizontalLayout_5->setObjectName(QStringLiteral("horizontalLayout_5"));
    ui.horizontalLayout_5->setSpacing(3);
    ui.pbPause = MachineButton(contents, "pbPause", ":/res/icons/pause-128.png");
    ui.horizontalLayout_5->addWidget(ui.pbPause);
    ui.pbStop = MachineButton(contents, "pbStop", ":/res/icons/stop-128.png");
    ui.horizontalLayout_5->addWidget(ui.pbStop);
    ui.pbStart = MachineButton(contents, "pbStart", ":/res/icons/play-128.png");
    ui.horizontalLayout_5->addWidget(ui.pbStart);
    ui.pbSendFile = MachineButton(contents, "pbSendFile", ":/res/icons/arrow-up-6-128.png");
    ui.pbSendFile->setIconSize(QSize(16, 16));
    ui.horizontalLayout_5->addWidget(ui.pbSendFile);
    ui.verticalLayout_4->addLayout(ui.horizontalLayout_5);

    ui.horizontalLayout_8 = new QHBoxLayout();
    ui.horizontalLayout_8->setObjectName(QStringLiteral("horizontalLayout_8"));
    ui.horizontalLayout_8->setSpacing(3);
    // The dock has two buttons labelled Home with the same icon, this one and pbHome in the grid
    // below, and both are created regardless. Two buttons labelled Frame exist as well, but those
    // differ in icon and tooltip: pbFrame traces the cut boundary, pbOFrame a rubber-band outline.
    // Use the member names, not the captions, to tell them apart.
    ui.pbHomeAlternate = MachineButton(contents, "pbHomeAlternate", ":/res/icons/home-3-128.png");
    ui.horizontalLayout_8->addWidget(ui.pbHomeAlternate);
    ui.pbFrame = MachineButton(contents, "pbFrame", ":/res/icons/frame-all-128.png");
    ui.horizontalLayout_8->addWidget(ui.pbFrame);
    ui.pbOFrame = MachineButton(contents, "pbOFrame", ":/res/icons/circle-dashed-6-256.png");
    ui.horizontalLayout_8->addWidget(ui.pbOFrame);
    // The two file buttons are named after the driver's file format later.
    ui.pbSaveToUFile = MachineButton(contents, "pbSaveToUFile", nullptr);
    // This text and that of pbRunFile are set here and not in retranslateUi, so they do not pass
    // through the translation. In return, a later retranslateUi leaves whatever caption the
    // buttons have by then and renews only their tooltips.
    ui.pbSaveToUFile->setText(QStringLiteral("Save cut file"));
    ui.horizontalLayout_8->addWidget(ui.pbSaveToUFile);
    ui.pbRunFile = MachineButton(contents, "pbRunFile", nullptr);
    ui.pbRunFile->setText(QStringLiteral("Run cut file"));
    ui.horizontalLayout_8->addWidget(ui.pbRunFile);
    ui.verticalLayout_4->addLayout(ui.horizontalLayout_8);

    ui.gridLayout = new QGridLayout();
    ui.gridLayout->setObjectName(QStringLiteral("gridLayout"));
    ui.gridLayout->setSpacing(6);
    // Must follow setSpacing, which sets both directions. The other way round the rows would get 6
    // pixels between them again.
    ui.gridLayout->setVerticalSpacing(0);
    ui.gridLayout->setContentsMargins(0, 0, 0, 0);
    ui.pbHome = new QPushButton(contents);
    ui.pbHome->setObjectName(QStringLiteral("pbHome"));
    ui.pbHome->setIcon(QIcon(QStringLiteral(":/res/icons/home-3-128.png")));
    ui.gridLayout->addWidget(ui.pbHome, 0, 0);
    ui.pbGotoUserOrigin = new QPushButton(contents);
    ui.pbGotoUserOrigin->setObjectName(QStringLiteral("pbGotoUserOrigin"));
    ui.gridLayout->addWidget(ui.pbGotoUserOrigin, 0, 1);
    ui.lblStartPos = new QLabel(contents);
    ui.lblStartPos->setObjectName(QStringLiteral("lblStartPos"));
    ui.lblStartPos->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    ui.lblStartPos->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    ui.gridLayout->addWidget(ui.lblStartPos, 0, 2);
    ui.cbCutOrigin = new QComboBox(contents);
    ui.cbCutOrigin->setObjectName(QStringLiteral("cbCutOrigin"));
    // Its entries come with the device, often after the first show: its
    // size follows them (the start-from refill keeps its minimum there too).
    ui.cbCutOrigin->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui.gridLayout->addWidget(ui.cbCutOrigin, 0, 3);

    ui.gridLayout_2 = new QGridLayout();
    ui.gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    ui.gridLayout_2->setSpacing(6);
    ui.cbRotaryEnabled = SwitchBox(contents, "cbRotaryEnabled");
    ui.cbRotaryEnabled->setLayoutDirection(Qt::LeftToRight);
    ui.gridLayout_2->addWidget(ui.cbRotaryEnabled, 0, 0);
    ui.pbFocus = new QPushButton(contents);
    ui.pbFocus->setObjectName(QStringLiteral("pbFocus"));
    ui.pbFocus->setIcon(QIcon(QStringLiteral(":/res/icons/focus.png")));
    ui.gridLayout_2->addWidget(ui.pbFocus, 0, 1);
    // The rotary switch and the focus button have a small grid of their own, placed across columns
    // 0 and 1, so their widths do not have to line up with the Home and Origin buttons above.
    ui.gridLayout->addLayout(ui.gridLayout_2, 2, 0, 1, 2);

    ui.lblJobOrigin = new QLabel(contents);
    ui.lblJobOrigin->setObjectName(QStringLiteral("lblJobOrigin"));
    ui.lblJobOrigin->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    // The job origin label and its widget span rows 2 to 4 in columns 2 and 3. On their left, row
    // 2 holds the rotary grid and rows 3 and 4 the cylinder switch, so the widget's minimum height
    // of 54 is shared by these rows instead of stretching one of them.
    ui.gridLayout->addWidget(ui.lblJobOrigin, 2, 2, 3, 1);
    ui.owJobOrigin = new OriginWidget(contents);
    ui.owJobOrigin->setObjectName(QStringLiteral("owJobOrigin"));
    ui.owJobOrigin->setMinimumSize(50, 54);
    // StrongFocus takes the focus by Tab as well as by click, which the widget needs for its place
    // in the keyboard chain of setupUi.
    ui.owJobOrigin->setFocusPolicy(Qt::StrongFocus);
    ui.gridLayout->addWidget(ui.owJobOrigin, 2, 3, 3, 1);

    ui.cbCylCorEnabled = SwitchBox(contents, "cbCylCorEnabled");
    ui.cbCylCorEnabled->setLayoutDirection(Qt::LeftToRight);
    ui.gridLayout->addWidget(ui.cbCylCorEnabled, 3, 0, 2, 2);
    ui.cbCutSelected = SwitchBox(contents, "cbCutSelected");
    ui.gridLayout->addWidget(ui.cbCutSelected, 5, 0, 1, 2);
    ui.pbShowLaserPos = new QPushButton(contents);
    ui.pbShowLaserPos->setObjectName(QStringLiteral("pbShowLaserPos"));
    // A toggle, not a one-shot button: it stays pressed until clicked again, so its state can be
    // read with isChecked.
    ui.pbShowLaserPos->setCheckable(true);
    ui.pbShowLaserPos->setIcon(QIcon(QStringLiteral(":/res/icons/laserpos-128.png")));
    ui.gridLayout->addWidget(ui.pbShowLaserPos, 5, 2, 1, 2);
    ui.cbSelectionOrigin = SwitchBox(contents, "cbSelectionOrigin");
    // Starts disabled, in line with cbCutSelected starting unchecked, as the tooltip speaks of
    // cutting only a selection. The form makes no direct link between the two switches, so ticking
    // one does not enable the other by itself.
    ui.cbSelectionOrigin->setEnabled(false);
    ui.gridLayout->addWidget(ui.cbSelectionOrigin, 6, 0, 1, 2);
    ui.pbOptimizationSettings = new QPushButton(contents);
    ui.pbOptimizationSettings->setObjectName(QStringLiteral("pbOptimizationSettings"));
    ui.gridLayout->addWidget(ui.pbOptimizationSettings, 6, 2, 1, 2);
    ui.verticalLayout_4->addLayout(ui.gridLayout);

    ui.horizontalLayout_7 = new QHBoxLayout();
    ui.horizontalLayout_7->setObjectName(QStringLiteral("horizontalLayout_7"));
    ui.horizontalLayout_7->setSpacing(6);
    ui.pbDevices = new QPushButton(contents);
    ui.pbDevices->setObjectName(QStringLiteral("pbDevices"));
    // With this policy a right click does not open a menu but emits customContextMenuRequested,
    // and a handler has to react to it. The two combo boxes in this row are set up alike.
    ui.pbDevices->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.horizontalLayout_7->addWidget(ui.pbDevices, 0);
    ui.cbSerialPort = new QDynamicComboBox(contents);
    ui.cbSerialPort->setObjectName(QStringLiteral("cbSerialPort"));
    ui.cbSerialPort->setMinimumWidth(60);
    ui.cbSerialPort->setContextMenuPolicy(Qt::CustomContextMenu);
    // The port and device lists share the spare width equally through stretch 1, while the buttons
    // at both ends keep their natural size. Their minimum widths of 60 and 100 keep them usable in
    // a narrow dock.
    ui.horizontalLayout_7->addWidget(ui.cbSerialPort, 1);
    ui.cbDeviceList = new QDeviceComboBox(contents);
    ui.cbDeviceList->setObjectName(QStringLiteral("cbDeviceList"));
    ui.cbDeviceList->setMinimumWidth(100);
    ui.cbDeviceList->setContextMenuPolicy(Qt::CustomContextMenu);
    ui.horizontalLayout_7->addWidget(ui.cbDeviceList, 1);
    ui.pbRescan = new QPushButton(contents);
    ui.pbRescan->setObjectName(QStringLiteral("pbRescan"));
    ui.horizontalLayout_7->addWidget(ui.pbRescan, 0);
    ui.verticalLayout_4->addLayout(ui.horizontalLayout_7);

    // Takes up spare height at the bottom so that the rows stay near the top of a tall dock. The
    // machine buttons may grow too, but stop at a height of 60.
    ui.verticalSpacer_5 = Spacer(20, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    ui.verticalLayout_4->addItem(ui.verticalSpacer_5);

    ui.dwLaser->setWidget(contents);
    window->addDockWidget(Qt::RightDockWidgetArea, ui.dwLaser);
}

// A null entry in the list stands for a separator, which lets a whole bar be written as one list.
// The price is that an action member that is still null turns into a separator without notice, so
// the actions have to exist before this runs.
void AddSeparatedActions(QToolBar* bar, const QList<QAction*>& actions)
{
    for (QAction* action : actions)
    {
        if (action)
            bar->addAction(action);
        else
            bar->addSeparator();
    }
}

// One action may sit on several bars: actionGroup is on both arrange bars and actionMove_Selection
// too. The buttons share the one action, so its enabled and checked state, icon and text change
// everywhere at once. tbText receives no actions here, and the window, not the bars, owns the
// actions.
void FillToolBars(Ui_MainWindow& ui)
{
    AddSeparatedActions(ui.tbMain, {ui.action_New,
                                    ui.action_Open,
                                    ui.action_Save,
                                    ui.actionImport,
                                    nullptr,
                                    ui.actionUndo,
                                    ui.actionRedo,
                                    nullptr,
                                    ui.actionCut,
                                    ui.actionCopy,
                                    ui.actionPaste,
                                    ui.actionDelete,
                                    nullptr,
                                    ui.actionPan_Drag_View,
                                    ui.actionZoom_to_Page,
                                    ui.actionZoom_In,
                                    ui.actionZoom_Out,
                                    ui.actionFrame_Selection,
                                    ui.actionCapture_Camera_Image,
                                    nullptr,
                                    ui.actionPreview,
                                    nullptr,
                                    ui.actionSettingsTool,
                                    ui.actionDevice_Settings});
    AddSeparatedActions(ui.tbArrangement,
                        {ui.actionGroup, ui.actionUngroup, nullptr, ui.actionFlip_Vertical,
                         ui.actionFlip_Horizontal, ui.actionMirror_Across_Line, nullptr,
                         ui.actionAlign_Centers, ui.actionAlign_Vertically, ui.actionAlign_Horizontally,
                         nullptr, ui.actionDistribute_Vertically, ui.actionDistribute_Horizontally, nullptr,
                         ui.actionMake_same_width, ui.actionMake_same_height, ui.actionMove_Selection});
    // The long bar offers the single align, distribute and move actions, where the short one has
    // only a few combined entries. Shared actions such as flip, mirror and same width have to be
    // edited in both lists to keep the bars alike.
    AddSeparatedActions(ui.tbArrangeLong, {ui.actionGroup,
                                           ui.actionUngroup,
                                           nullptr,
                                           ui.actionFlip_Vertical,
                                           ui.actionFlip_Horizontal,
                                           ui.actionMirror_Across_Line,
                                           nullptr,
                                           ui.actionAlign_Centers,
                                           ui.actionAlign_Left,
                                           ui.actionAlign_Vertical_Centers,
                                           ui.actionAlign_Right,
                                           nullptr,
                                           ui.actionAlign_Top,
                                           ui.actionAlign_Horizontal_Centers,
                                           ui.actionAlign_Bottom,
                                           nullptr,
                                           ui.actionMake_same_width,
                                           ui.actionMake_same_height,
                                           nullptr,
                                           ui.actionDistribute_Vertical_Centered,
                                           ui.actionDistribute_Vertical_Spaced,
                                           ui.actionDistribute_Horizontal_Centered,
                                           ui.actionDistribute_Horizontal_Spaced,
                                           nullptr,
                                           ui.actionMove_to_Upper_Left,
                                           ui.actionMove_to_Upper_Right,
                                           ui.actionMove_to_Lower_Left,
                                           ui.actionMove_to_Lower_Right,
                                           ui.actionMove_to_Page_Center,
                                           ui.actionMove_to_Laser_Position,
                                           ui.actionMove_Selection});
    // The thirty colour actions stand in numeric order, so the position on the bar equals the
    // number in the name, from 0 to 29. The two tool actions follow after a separator.
    QList<QAction*> palette{
        ui.actionCut_0,  ui.actionCut_1,  ui.actionCut_2,  ui.actionCut_3,  ui.actionCut_4,  ui.actionCut_5,
        ui.actionCut_6,  ui.actionCut_7,  ui.actionCut_8,  ui.actionCut_9,  ui.actionCut_10, ui.actionCut_11,
        ui.actionCut_12, ui.actionCut_13, ui.actionCut_14, ui.actionCut_15, ui.actionCut_16, ui.actionCut_17,
        ui.actionCut_18, ui.actionCut_19, ui.actionCut_20, ui.actionCut_21, ui.actionCut_22, ui.actionCut_23,
        ui.actionCut_24, ui.actionCut_25, ui.actionCut_26, ui.actionCut_27, ui.actionCut_28, ui.actionCut_29};
    palette << nullptr << ui.actionToolCut_1 << ui.actionToolCut_2;
    AddSeparatedActions(ui.tbCutPalette, palette);
    ui.tbNumericEdits->addAction(ui.actionLock_Aspect);
    AddSeparatedActions(ui.tbBoolTools,
                        {ui.actionOffset, nullptr, ui.actionWeld_Shapes, nullptr, ui.actionGrid_Array,
                         ui.actionCircularArray, nullptr, ui.actionStart_Points, ui.actionRound_Corners});
    AddSeparatedActions(ui.tbTools,
                        {ui.actionSelect, ui.actionDraw_Lines, ui.actionEditNodes, ui.actionScissors,
                         ui.actionAddTabs, ui.actionEditText, ui.actionPosition_Laser, ui.actionMeasure});
    AddSeparatedActions(ui.tbModes,
                        {ui.actionRotary_Setup, ui.actionPrint_and_Cut, ui.actionCylinderProject});
    AddSeparatedActions(ui.tbDocking,
                        {ui.actionDock_Left, ui.actionDock_Right, ui.actionDock_Up, ui.actionDock_Down});
}
} // namespace

// Expects a valid window and is meant to run once for it: a second call would create every object
// again, overwrite the pointers and repeat the slot connections. The steps are in order of need:
// actions before tool bars and menus, docks before the keyboard chain, and everything before the
// texts and the connections.
void Ui_MainWindow::setupUi(QMainWindow* window)
{
    // 1. The window.
    if (window->objectName().isEmpty())
        window->setObjectName(QStringLiteral("MainWindow"));
    window->resize(1722, 883);
    window->setAcceptDrops(true);
    window->setStyleSheet(QString());
    // The default icon size for the tool bars of the window. tbCutPalette and tbText override it
    // with 18 and 20.
    window->setIconSize(QSize(24, 24));

    // 2. The actions.
    for (std::size_t i = 0; i < kFormActionRowCount; ++i)
    {
        // Each row yields one action with the window as parent. The text, tips and shortcut are
        // left out here and come from the same row in retranslateUi.
        const FormActionRow& row = kFormActionRows[i];
        auto* action = new QAction(window);
        action->setObjectName(QString::fromLatin1(row.name));
        if (row.iconOff || row.iconOn)
            action->setIcon(MakeIcon(row));
        if (row.flags & FormActionRow::Flag_Checkable)
            action->setCheckable(true);
        // Checked has a visible effect only on a checkable action, so a row with Flag_Checked
        // needs Flag_Checkable too, and checkable has to be set first.
        if (row.flags & FormActionRow::Flag_Checked)
            action->setChecked(true);
        if (row.flags & FormActionRow::Flag_Disabled)
            action->setEnabled(false);
        // Roles matter on macOS, where Qt moves actions with a role into the application menu.
        // Setting NoRole on all the others is deliberate in effect: Qt's default guesses the role
        // from the text, and an entry beginning with a word like "Settings" or "About" could leave
        // its menu. If a row has several role flags, the first one tested wins.
        if (row.flags & FormActionRow::Flag_QuitRole)
            action->setMenuRole(QAction::QuitRole);
        else if (row.flags & FormActionRow::Flag_PreferencesRole)
            action->setMenuRole(QAction::PreferencesRole);
        else if (row.flags & FormActionRow::Flag_AboutRole)
            action->setMenuRole(QAction::AboutRole);
        else
            action->setMenuRole(QAction::NoRole);
        if (row.flags & FormActionRow::Flag_WindowShortcut)
        {
            action->setShortcutContext(Qt::WindowShortcut);
            action->setPriority(QAction::NormalPriority);
        }
        // Shows the icon in menus even when the application turns menu icons off in general. Rows
        // without the flag follow the general setting.
        if (row.flags & FormActionRow::Flag_IconInMenu)
            action->setIconVisibleInMenu(true);
        // Stores the action in the member the row points to. Each row must name a member of its
        // own: if two rows shared one, the second action would replace the first, which would then
        // never get a text.
        this->*(row.member) = action;
    }

    // 3. The central area with the canvas.
    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QStringLiteral("centralWidget"));
    horizontalLayout_2 = new QHBoxLayout(centralWidget);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->setContentsMargins(3, 3, 3, 3);
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    ewEdit = new EditWindow(centralWidget);
    ewEdit->setObjectName(QStringLiteral("ewEdit"));
    QPalette palette;
    const QBrush white(QColor(255, 255, 255, 255), Qt::SolidPattern);
    // The canvas gets white for all three colour groups, so it does not change shade when the
    // window loses the focus or the canvas is disabled. Base and Window are both set;
    // autoFillBackground, switched on below, paints with the Window colour. Roles not set here are
    // still inherited.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    {
        palette.setBrush(group, QPalette::Base, white);
        palette.setBrush(group, QPalette::Window, white);
    }
    ewEdit->setPalette(palette);
    QFont canvasFont = ewEdit->font();
    canvasFont.setPointSize(10);
    ewEdit->setFont(canvasFont);
    // Without mouse tracking the canvas would receive move events only while a button is held
    // down.
    ewEdit->setMouseTracking(true);
    // The canvas takes the focus by click only, so Tab moves between the dock fields and does not
    // stop here.
    ewEdit->setFocusPolicy(Qt::ClickFocus);
    ewEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    ewEdit->setAutoFillBackground(true);
    horizontalLayout->addWidget(ewEdit);
    horizontalLayout_2->addLayout(horizontalLayout);
    window->setCentralWidget(centralWidget);

    // 4. The menu bar and the menus, each a child of its parent.
    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setGeometry(QRect(0, 0, 1722, 21));
    {
        // Used as a stack of the open menus: the entry at index n is the last menu seen at depth
        // n.
        QList<QMenu*> parents;
        for (std::size_t i = 0; i < kFormMenuRowCount; ++i)
        {
            const FormMenuRow& row = kFormMenuRows[i];
            if (row.kind != FormMenuRow::MenuItem_Menu)
                continue;
            // Cuts the stack back to the depth of the row, so that last() is the enclosing menu.
            // For menus at depths 0, 1, 1, 0 the stack holds 0, 1, 1 and 0 entries at this point,
            // and the second submenu gets the same parent as the first. A row may be at most one
            // level deeper than the menu before it; a bigger jump would pad the list with null
            // pointers.
            parents.resize(row.depth);
            // The cast gives both branches a common type, since QMenuBar and QMenu do not convert
            // to each other. Being a child does not yet make a menu visible in its parent; step 11
            // inserts it.
            QWidget* parent = row.depth == 0 ? static_cast<QWidget*>(menuBar) : parents.last();
            auto* menu = new QMenu(parent);
            menu->setObjectName(QString::fromLatin1(row.name));
            if (row.icon)
                menu->setIcon(QIcon(IconPath(row.icon)));
            this->*(row.menu) = menu;
            parents.append(menu);
        }
    }
    window->setMenuBar(menuBar);

    // 5. The main tool bar and the status bar.
    tbMain = MakeToolBar(window, "tbMain");
    tbMain->setMovable(true);
    tbMain->setFloatable(true);
    tbMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    window->addToolBar(Qt::TopToolBarArea, tbMain);
    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    window->setStatusBar(statusBar);

    // 6. The arrange tool bars, the palette and the numeric edits in a row of
    // their own.
    tbArrangement = MakeToolBar(window, "tbArrangement");
    tbArrangement->setStyleSheet(QString());
    window->addToolBar(Qt::TopToolBarArea, tbArrangement);
    tbArrangeLong = MakeToolBar(window, "tbArrangeLong");
    window->addToolBar(Qt::TopToolBarArea, tbArrangeLong);
    tbCutPalette = MakeToolBar(window, "tbCutPalette");
    tbCutPalette->setIconSize(QSize(18, 18));
    window->addToolBar(Qt::BottomToolBarArea, tbCutPalette);
    tbNumericEdits = MakeToolBar(window, "tbNumericEdits");
    window->addToolBar(Qt::TopToolBarArea, tbNumericEdits);
    // Starts a new line in front of tbNumericEdits, which therefore must already be in the window.
    // The bars added to the top area later, tbText, tbModes and tbDocking, follow it on that new
    // line.
    window->insertToolBarBreak(tbNumericEdits);

    // 7, 8. The two docks.
    BuildCutsDock(*this, window);
    BuildLaserDock(*this, window);

    // 9. The remaining tool bars.
    tbText = MakeToolBar(window, "tbText");
    tbText->setIconSize(QSize(20, 20));
    window->addToolBar(Qt::TopToolBarArea, tbText);
    tbBoolTools = MakeToolBar(window, "tbBoolTools");
    window->addToolBar(Qt::LeftToolBarArea, tbBoolTools);
    tbTools = MakeToolBar(window, "tbTools");
    window->addToolBar(Qt::LeftToolBarArea, tbTools);
    tbModes = MakeToolBar(window, "tbModes");
    window->addToolBar(Qt::TopToolBarArea, tbModes);
    tbDocking = MakeToolBar(window, "tbDocking");
    // The docking bar may sit only at the top or bottom, so it cannot be dragged to the narrow
    // side areas.
    tbDocking->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    window->addToolBar(Qt::TopToolBarArea, tbDocking);

    // 10. The keyboard chain through both docks.
    const QList<QWidget*> chain{
        pbPause,          pbStop,        pbStart,           pbSendFile,      pbHomeAlternate,
        pbFrame,          pbOFrame,      pbSaveToUFile,     pbRunFile,       pbHome,
        pbGotoUserOrigin, cbCutOrigin,   owJobOrigin,       cbRotaryEnabled, pbFocus,
        cbCylCorEnabled,  cbCutSelected, cbSelectionOrigin, pbShowLaserPos,  pbOptimizationSettings,
        pbDevices,        cbSerialPort,  cbDeviceList,      pbRescan,        tvCutSettings,
        pbDecPriority,    pbIncPriority, pbDeleteLayer,     pbCopyCut,       pbPasteCut,
        rbLaser1,         rbLaser2,      cbLaserEnabled,    sbSpeed,         sbNumberOfPasses,
        sbMaxPower,       sbInterval,    sbMinPower,        sbSupportHeight, sbMaterialHeight,
        sbQPulseWidth,    sbFrequency,   pbUnlinkLayer};
    // Links each widget to the one after it, so 43 entries give 42 pairs, beginning with pbPause
    // to pbStop. Both widgets of a pair have to be in the same window, which is why this comes
    // after the docks were added. The chain goes through the laser dock first and then the cuts
    // dock; a new field needs a place in the list to be reached in the intended order.
    for (int i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);

    // 11. The menus, then the tool bars.
    {
        // Second pass over the same table with the same kind of stack, this time with every row:
        // the order of the rows becomes the order of the entries in each menu.
        QList<QMenu*> parents;
        for (std::size_t i = 0; i < kFormMenuRowCount; ++i)
        {
            const FormMenuRow& row = kFormMenuRows[i];
            // Also closes menus: an action row at depth 1 after a submenu at depth 1 cuts the
            // stack back to one entry and so lands in the outer menu again.
            parents.resize(row.depth);
            QMenu* into = row.depth == 0 ? nullptr : parents.last();
            switch (row.kind)
            {
            case FormMenuRow::MenuItem_Menu:
            {
                QMenu* menu = this->*(row.menu);
                // A menu is inserted through its own menuAction, into the enclosing menu or, at
                // depth 0, into the menu bar. It is then pushed, so that the rows below it at
                // depth + 1 go into it.
                if (into)
                    into->addAction(menu->menuAction());
                else
                    menuBar->addAction(menu->menuAction());
                parents.append(menu);
                break;
            }
            case FormMenuRow::MenuItem_Action:
                // Only menus can stand directly on the menu bar. Action and separator rows at
                // depth 0 have no menu to go into and are skipped.
                if (into)
                    into->addAction(this->*(row.action));
                break;
            case FormMenuRow::MenuItem_Separator:
                if (into)
                    into->addSeparator();
                break;
            }
        }
    }
    FillToolBars(*this);

    // 12 to 14.
    retranslateUi(window);
    stackCutInfo->setCurrentIndex(0);
    // Index -1 means no entry is selected; the list is still empty here.
    cbCutOrigin->setCurrentIndex(-1);
    // Connects signals of the named child objects to slots of the window called on_<object
    // name>_<signal>. It needs all children and their object names in place, so renaming an object
    // silently drops such a connection. Coming last, it also keeps the index changes above from
    // reaching those slots.
    QMetaObject::connectSlotsByName(window);
}

// Creates nothing and only sets texts, so it can be called again after a language change, provided
// setupUi has built the objects. Every call also restores the shortcuts from the table, replacing
// any that were assigned to the actions in the meantime.
void Ui_MainWindow::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(Tr("Kerfwerks"));
    for (std::size_t i = 0; i < kFormActionRowCount; ++i)
    {
        const FormActionRow& row = kFormActionRows[i];
        QAction* action = this->*(row.member);
        action->setText(Tr(row.text));
        // A missing tip is written as an empty string and not skipped, so nothing stays behind
        // from an earlier call. For an action without a tooltip Qt then shows its text.
        action->setToolTip(row.toolTip ? Tr(row.toolTip) : QString());
        action->setStatusTip(row.statusTip ? Tr(row.statusTip) : QString());
        // The shortcut goes through the translation too, so a language can use other keys. The
        // result is parsed as a key sequence, and a null entry clears the shortcut.
        action->setShortcut(row.shortcut ? QKeySequence(Tr(row.shortcut)) : QKeySequence());
    }
    for (std::size_t i = 0; i < kFormMenuRowCount; ++i)
    {
        const FormMenuRow& row = kFormMenuRows[i];
        // Only menu rows have a title and a menu member to write to; the action and separator rows
        // are passed over.
        if (row.kind == FormMenuRow::MenuItem_Menu)
            (this->*(row.menu))->setTitle(Tr(row.title));
    }

    // Tool bar and dock titles are also what Qt lists in the window's standard popup menu for
    // showing and hiding them, so every bar needs one, even though a docked bar does not display
    // it.
    tbMain->setWindowTitle(Tr("Main"));
    tbArrangement->setWindowTitle(Tr("Arrange"));
    tbArrangeLong->setWindowTitle(Tr("Arrange (long)"));
    tbCutPalette->setWindowTitle(Tr("Color Palette"));
    tbNumericEdits->setWindowTitle(Tr("Numeric Edits"));
    tbText->setWindowTitle(Tr("Text Options"));
    tbBoolTools->setWindowTitle(Tr("Modifiers"));
    tbTools->setWindowTitle(Tr("Creation Tools"));
    tbModes->setWindowTitle(Tr("Modes"));
    tbDocking->setWindowTitle(Tr("Docking"));

    // "Cuts / Layers".
    dwCuts->setWindowTitle(Tr("Cuts / Layers"));
    QTreeWidgetItem* header = tvCutSettings->headerItem();
    // Column heads are the numbers 1 to 5, for columns 0 to 4. The 5 has to match setColumnCount
    // in BuildCutsDock.
    for (int column = 0; column < 5; ++column)
        header->setText(column, QString::number(column + 1));
    tvCutSettings->setToolTip(Tr("Double click an entry to open more settings"));
    pbDecPriority->setToolTip(Tr("Move selected layer up"));
    pbIncPriority->setToolTip(Tr("Move selected layer down"));
    pbDeleteLayer->setToolTip(Tr("Delete selected layer and all content"));
    pbCopyCut->setToolTip(Tr("Copy the selected cut setting into the cache"));
    pbPasteCut->setToolTip(Tr("Apply the cached cut setting to the selected layer"));
    // These buttons show only their icon, so the tooltips set above are the only words that
    // explain them.
    for (QPushButton* button : {pbDecPriority, pbIncPriority, pbDeleteLayer, pbCopyCut, pbPasteCut})
        button->setText(QString());
    gbCutInfoBox->setTitle(QString());
    rbLaser1->setText(Tr("Laser 1"));
    rbLaser2->setText(Tr("Laser 2"));
    cbLaserEnabled->setText(Tr("Enabled"));
    lblLabelColor->setText(Tr("Layer Color"));
    // The units are part of the label text and have no link to the boxes. Changing a unit here
    // does not convert the value or adjust the limits given in BuildCutsDock, such as 0 to 2000
    // for the speed.
    lblSpeed->setText(Tr("Speed  (mm/s)"));
    lblPasses->setText(Tr("Pass Count"));
    lblPasses->setToolTip(Tr("Number of times to repeat this cut"));
    sbNumberOfPasses->setToolTip(Tr("Number of times to repeat this cut"));
    lblMaxPower->setText(Tr("Power Max (%)"));
    lblInterval->setText(Tr("Interval (mm)"));
    lblMinPower->setText(Tr("Power Min (%)"));
    lblSupportHeight->setText(Tr("Support (mm)"));
    lblMaterialHeight->setText(Tr("Material (mm)"));
    lblQPulseWidth->setText(Tr("Q-Pulse (ns)"));
    lblFrequency->setText(Tr("Frequency (kHz)"));
    lblLinkPath->setText(Tr("Link path placeholder"));
    pbUnlinkLayer->setText(Tr("Unlink"));
    lblMultiSubLayers->setText(
        Tr("Layer contains multiple sub-layers.\nPlease double click the entry\nabove to edit parameters."));

    // "Laser".
    dwLaser->setWindowTitle(Tr("Laser"));
    pbPause->setText(Tr("Pause"));
    pbStop->setText(Tr("Stop"));
    pbStart->setText(Tr("Start"));
    // The keys named in these tooltips are plain text. The buttons themselves get no shortcut in
    // this form, so when a shortcut changes, the tooltip has to be edited by hand to match, also
    // in each translation.
    pbStart->setToolTip(Tr("Send the current design to the laser (Alt+S)"));
    pbSendFile->setText(Tr("Send"));
    pbSendFile->setToolTip(Tr("Send the current design to the laser as a named file (Alt+Shift+S)"));
    pbHomeAlternate->setText(Tr("Home"));
    pbFrame->setText(Tr("Frame"));
    pbFrame->setToolTip(
        Tr("Trace the cut boundary with the laser head (beam disabled)\nSpeed is taken from the "
           "'Move' panel speed setting. (Alt+R)"));
    pbOFrame->setText(Tr("Frame"));
    pbOFrame->setToolTip(
        Tr("Trace a rubber-band boundary with the laser head (beam disabled)\nSpeed is taken from "
           "the 'Move' panel speed setting. (Alt+Shift+R)"));
    // Only the tooltips are set for the two file buttons; setting a text here would undo their
    // driver-specific caption on every language change.
    pbSaveToUFile->setToolTip(Tr("Save the cut data to a file you can upload later (Alt+Shift+L)"));
    pbRunFile->setToolTip(Tr("Run a cut file on the laser immediately"));
    pbHome->setText(Tr("Home"));
    pbHome->setToolTip(Tr("Home the laser in X / Y"));
    pbGotoUserOrigin->setText(Tr("Go to Origin"));
    pbGotoUserOrigin->setToolTip(Tr("Send the laser to the User Origin"));
    lblStartPos->setText(Tr("Start From:"));
    cbRotaryEnabled->setText(Tr("Enable Rotary"));
    pbFocus->setText(Tr("Focus"));
    lblJobOrigin->setText(Tr("Job Origin"));
    cbCylCorEnabled->setText(Tr("Enable Cylinder Correction"));
    cbCutSelected->setText(Tr("Cut Selected Graphics"));
    cbCutSelected->setToolTip(Tr("Cut only the items you currently have selected"));
    pbShowLaserPos->setText(Tr("Show Last Position"));
    pbShowLaserPos->setToolTip(
        Tr("Show the last known position of the laser head.\nNote that this only updates "
           "with Click-to-Move or when Get Positions is clicked."));
    cbSelectionOrigin->setText(Tr("Use Selection Origin"));
    cbSelectionOrigin->setToolTip(
        Tr("When cutting only a selection, compute the origin for just that selection"));
    pbOptimizationSettings->setText(Tr("Optimization Settings"));
    pbOptimizationSettings->setToolTip(Tr("Change the settings that control how the cut path is planned."));
    pbDevices->setText(Tr("Devices"));
    pbDevices->setToolTip(Tr(
        "Show a list of devices supported by Kerfwerks\nRight Click to reset the current device connection"));
    cbSerialPort->setToolTip(
        Tr("Choose the port to connect to here, or (Auto) to select automatically if supported."));
    cbDeviceList->setToolTip(QString());
    pbRescan->setText(Tr("Re-scan"));
    pbRescan->setToolTip(Tr("Re-scan your network for the Kerfwerks Bridge"));
}

// Reads the members back in table order, which gives a list parallel to kFormActionRows: entry i
// belongs to row i. Call it after setupUi, which fills the members. The list is new on each call,
// but the actions in it still belong to the window.
QList<QAction*> Ui_MainWindow::Actions() const
{
    QList<QAction*> list;
    for (std::size_t i = 0; i < kFormActionRowCount; ++i)
        list.append(this->*(kFormActionRows[i].member));
    return list;
}

// Submenus are included, so the nesting is flattened: each menu is followed by its submenus in
// table order. As action and separator rows are left out, an index in this list is not a row index
// of kFormMenuRows.
QList<QMenu*> Ui_MainWindow::Menus() const
{
    QList<QMenu*> list;
    for (std::size_t i = 0; i < kFormMenuRowCount; ++i)
    {
        if (kFormMenuRows[i].kind == FormMenuRow::MenuItem_Menu)
            list.append(this->*(kFormMenuRows[i].menu));
    }
    return list;
}

// Written by hand, not taken from a table, so a new tool bar has to be added here as well as in
// setupUi and retranslateUi. The order is that of their creation.
QList<QToolBar*> Ui_MainWindow::ToolBars() const
{
    return {tbMain, tbArrangement, tbArrangeLong, tbCutPalette, tbNumericEdits,
            tbText, tbBoolTools,   tbTools,       tbModes,      tbDocking};
}
