/*
 * Holds the expected shape of a Qt dialog as constant tables; there are no functions here, only
 * data to be read. Rows forms a tree by name: an entry's parent is either the dialog or another
 * entry, and its cell says where it sits there, such as "#1" for a box layout index, "3,1-2" for
 * grid row 3 across columns 1 to 2, or "page 0" in a stacked widget. Object names are the shared
 * keys: Spacers, TabChain and Connections refer back to names in Rows, so a rename has to be
 * carried through all of them. ImageModes stands apart and is tied to Rows by its length and
 * order.
 */
#pragma once

// The galvo layer settings form, object by object: the header rows and the
// two columns of main values, the line, fill, image and timing pages and the
// bottom row, with its spacers, its tab chain and the slots it connects by
// name.

#include "FormTable.h"

namespace galvoform
{
using namespace formtable;

// Root of the name tree in Rows. It is the parent of verticalLayout_8, whose cell "layout" makes
// it the dialog's top layout, and of the two button groups, whose cell is empty because a
// QButtonGroup takes no place in a layout. Those groups matter: the four tab radio buttons share
// one parent widget, grp_Tabs, and Qt would otherwise treat them as a single exclusive set, so
// picking a count would clear Automatic. Their ids -2,-3 are the ones Qt hands out in the order
// buttons are added, so the button lists there are ordered.
inline constexpr const char* Dialog = "CutSettingEditGalvo";

// Shared by lblNumPasses_global and sbNumPasses_global, so hovering over the caption or the box
// shows the same words. The adjacent literals join into one string, and the \n inside the first is
// the only line break the user sees. Going by this text and TipPasses, the two counts multiply: a
// sub-layer with 3 passes under 2 global passes is run 6 times. The box runs from 1 to 5000 and
// starts at 1, so zero passes cannot be entered.
inline constexpr const char* TipGlobalPasses =
    "Number of times to run all sub-layers, in order\n"
    "(requires 'Order by Layer' to be set in optimization settings)";
// Used on the line page only, by lblNumPasses and sbNumPasses. The matching pass counts on the
// fill page (sbNumPasses_Scan) and the image page (sbNumPasses_Image) have the same limits, 1 to
// 5000 in steps of 1, but their rows and captions carry no tip. Keep that difference in mind when
// copying rows between pages, because an absent tip is part of what the table records.
inline constexpr const char* TipPasses = "Number of times to repeat this cut";
// Used by four rows: the Cut and Skip boxes and the caption beside each. The check box
// cbPerforationMode has a shorter tip of its own and spans grid rows 5 to 6, so it stands beside
// both values. With the starting values of 1 and 1 the pattern is a unit burned, then a unit
// skipped. The lower limit of 0.01 keeps either length from reaching zero. Size strings such as
// the 0x20 on the check box mean width 0 by height 20 and are not hexadecimal, as 60x16777215 and
// 32x24 elsewhere show.
inline constexpr const char* TipPerf =
    "When Perforation Mode is enabled, the laser will alternate between cutting and not cutting\n"
    "for the lengths specified by Cut and Skip, creating a dashed line";
// Shared by cbWobble on the line page and cbWobble_Scan on the fill page; the step and size boxes
// next to them have no tip. Sharing the text does not mean sharing the limits: both step boxes
// take 0.002 to 10, but the size box takes 0.01 to 10 on the line page and 0 to 100 on the fill
// page. Change one page's size limits without assuming that the other follows.
inline constexpr const char* TipWobble = "Enable wobble for this cut";
// Used by lblKerf and sbKerf. The box is signed, from -5 to 5, and starts at 0, which fits the
// "(off)" caption in lblKerfDir to its right; that caption has no tip. The step of 0.025 is the
// reason three decimals are needed: with two, a single step up from 0 could not be shown or kept
// exactly. A change to the box is also listed in Connections, as valueChanged(double).
inline constexpr const char* TipKerf = "Amount to offset cutting of closed shapes to account for beam thickness";
// Shared by cbBiDirectional on the fill page and cbImgBiDir on the image page. Both start checked
// with the box to the right of the text, but their captions differ ("Bi-directional fill" and
// "Bi-directional scanning"), so the tip is the part they have in common and the captions must be
// edited separately. Both are connected through clicked(), which Qt emits for a user's click and
// not when code calls setChecked.
inline constexpr const char* TipBiDir = "Scan in both directions";
// Used by four rows, the caption and the box on both the fill page and the image page. Both boxes
// start at 0.1, but the fill one allows 0 to 100 with four decimals and the image one 0 to 10 with
// three. On the image page the starting DPI agrees with the interval: 25.4 mm per inch divided by
// 0.1 mm gives 254, the start of sbImgDPI. On the fill page, label_9 and sbLinesPerInch express
// the same spacing per inch and have no tip.
inline constexpr const char* TipInterval = "Spacing between sucessive lines emitted by the laser";
// Used by three rows and not four: lblScanAngle and sbAngle on the fill page, but on the image
// page just the box sbImgAngle, since the row of lblScanAngle_Img has no tip. Both boxes are
// whole-number spin boxes from -180 to 180 in steps of 5, starting at 0, which by this text means
// horizontal. Being QSpinBox, they report valueChanged(int) in Connections, unlike the angle
// increment and halftone angle boxes, which are double.
inline constexpr const char* TipAngle = "Angle to scan (0 = horizontal, 90 = vertical)";
// Used by the caption and the box of the angle increment on the fill page and again on page 2 of
// swHalftoneOrDot. Both boxes allow -180 to 180 with one decimal and start at 0, so the angle
// stays the same from pass to pass until a value is entered. For example, a scan angle of 0 with
// an increment of 45 gives 0, 45 and 90 over three passes. The tip of cbAutoRotate quotes the
// caption 'Angle Increment', so renaming the caption means editing that tip too.
inline constexpr const char* TipAnglePerPass = "Amount to change the scan angle with each pass";
// Shared by rbMergeAll and rbMergeAll_Image, the fill choice that starts selected on its page. The
// three fill choices of a page have no row of their own under the button groups. They rely on Qt's
// default that radio buttons with the same parent widget exclude one another, and the fill page
// and image page are different widgets, so a choice made on one page leaves the other alone.
// Adding an unrelated radio button directly to either page would pull it into that set.
inline constexpr const char* TipMergeAll =
    "The best choice when scanning shapes at higher speeds, unless they are very far apart";
// Shared by rbMergeGroups and rbMergeGroups_Image, which both start unselected because the "at
// once" choice above them is on. The text speaks of root-level groups, so a group nested inside
// another is not treated as a unit of its own. The grid positions differ between the pages: rows
// 13 to 15, spanning columns 3 to 4, hold the three choices on the fill page, while rows 8 to 10
// of column 0 hold them on the image page.
inline constexpr const char* TipMergeGroups =
    "Fill all shapes in root-level groups at once, independent of other groups";
// Shared by rbIndependent and rbIndependent_Image, the third fill choice on each page, also off at
// the start. Since the three buttons are exclusive, exactly one per page should carry the On flag
// in Rows; marking a second one On would describe a state that Qt does not let the form hold. None
// of the six buttons appears in Connections, so picking one triggers no slot connected by name
// from this table.
inline constexpr const char* TipIndependent =
    "Good for scanning shapes that are spread out from each other, or running at lower speeds";
// Shared by the two check boxes that turn on dot-width adjustment, cbEnableDotWidthAdjust_Scan and
// cbEnableDotWidthAdjust_Image, both off at the start. The last sentence is repeated word for word
// in TipDotWidth, because the user may hover over either the switch or the amount; edit both
// constants together if the advice changes. The \n puts that sentence on a line of its own.
inline constexpr const char* TipDotAdjust =
    "Enable this, and enter an amount to reduce the emitted width of lasered dots, to compensate for beam size.\n"
    "Use a value lower than the interval.";
// Used by the caption and box for the amount on both the fill page and the image page. The
// starting values follow the advice: 0.05 is below the starting interval of 0.1. The limits of 0
// to 1 are fixed numbers that do not depend on the interval, so the rule is carried by this text
// and not by the range. The two boxes share limits and start but not the step, which is 0.0015 for
// fill and 0.005 for images, and the captions differ by a colon.
inline constexpr const char* TipDotWidth =
    "How much to reduce the length of emitted dots.\n"
    "Use a value lower than the interval.";
// Used by the caption and box for ramp length on both the fill page and the image page, four rows
// in all. Both boxes allow 0 to 10 in steps of 0.25 and start at 0, a ramp of no length. The check
// box cbRampOuter exists on the fill page alone and has its own tip. Only the fill box,
// sbRampLength, has a valueChanged(double) entry in Connections; sbRampLength_Image has none.
inline constexpr const char* TipRamp = "Ramp Length for ramped sides, used for stamps";
// Used by lblHalftoneCells and sbHalftoneCells on page 0 of swHalftoneOrDot. The start of 50 cells
// per inch means a cell about 0.508 mm wide (25.4 / 50), and at the starting 254 DPI about five
// image dots across each cell (254 / 50 = 5.08). Raising the cell count towards 500 without
// raising the DPI therefore leaves less than one dot per cell. The minimum of 10 keeps a division
// by this value away from zero.
inline constexpr const char* TipCells = "Number of halftone shading dots to compute per inch";
// Used by lblHalftoneAngle and sbHalftoneAngle, one row below the cell count. This angle turns the
// dot pattern and is separate from the scan angle in sbImgAngle, which turns the lines. The limits
// show the difference: -90 to 90 with one decimal here, against whole numbers from -180 to 180
// there. Its signal is therefore valueChanged(double), and the scan angle's is valueChanged(int).
inline constexpr const char* TipHalftoneAngle = "Angle of halftone shading pattern";
// Used by lblStartDelay and sbStartDelay on the timing page; the unit caption next to them has no
// tip. Watch the units in this column: the jump delays above the separator line are in us, while
// the pauses below it are in ms. The limit of 20000 here is thus 20 seconds, whereas the
// larger-looking 200000 of sbMaxJumpDelay is only 0.2 seconds. Swapping a unit caption would
// change the meaning by a factor of 1000.
inline constexpr const char* TipStartDelay = "Delay time before running a shape on this layer";
// Used by lblEndDelay and sbEndDelay, the counterpart of the pause before a shape, with the same
// limits of 0 to 20000 ms in steps of 10 and a start of 0, meaning no pause. It is a different
// value from sbEndTC in the neighbouring column, which is in us and concerns the end of a series
// of marking moves, not the end of a shape.
inline constexpr const char* TipEndDelay = "Delay time after running a shape on this layer";

// clang-format off
inline const std::vector<Row> Rows = {
    // ---- window layout, left column and header rows ----
    {.name = "verticalLayout_8", .cls = "QVBoxLayout", .parent = Dialog, .cell = "layout", .props = "margins=0,0,0,0; stretch=0,0"},
    {.name = "horizontalLayout_7", .cls = "QHBoxLayout", .parent = "verticalLayout_8", .cell = "#0", .props = "spacing=1; stretch=0,0"},
    {.name = "lwPalette", .cls = "QListWidget", .parent = "horizontalLayout_7", .cell = "#0",
     .props = "minimumSize=60x0; maximumSize=60x16777215; iconSize=32x24; verticalScrollBarPolicy=ScrollBarAlwaysOn;"
              "horizontalScrollBarPolicy=ScrollBarAlwaysOff; count=0"},
    {.name = "verticalLayout_2", .cls = "QVBoxLayout", .parent = "horizontalLayout_7", .cell = "#1",
     .props = "spacing=3; margins=3,-,3,-; stretch=0,0,0,0,0,0,0"},
    {.name = "layoutLinkPath", .cls = "QHBoxLayout", .parent = "verticalLayout_2", .cell = "#0", .props = "spacing=0; margins=6,0,6,-"},
    {.name = "lblLinkPath", .cls = "QLabel", .parent = "layoutLinkPath", .cell = "#0", .text = "Library Link Path",
     .props = "sizePolicy=Preferred/Preferred/1/0"},
    {.name = "pbUnlink", .cls = "QPushButton", .parent = "layoutLinkPath", .cell = "#1", .text = "Unlink",
     .props = "icon=:/res/icons/ban-128.png"},
    {.name = "gridHeader", .cls = "QGridLayout", .parent = "verticalLayout_2", .cell = "#1", .props = "vspacing=1; margins=-,4,-,0"},
    {.name = "horizontalLayout_13", .cls = "QHBoxLayout", .parent = "gridHeader", .cell = "0,0", .props = "spacing=8; stretch=1,0"},
    {.name = "frColor", .cls = "QFrame", .parent = "horizontalLayout_13", .cell = "#0",
     .props = "frameShape=StyledPanel; frameShadow=Raised; lineWidth=1; midLineWidth=0; minimumSize=0x16; autoFillBackground=true"},
    {.name = "lblColorName", .cls = "QLabel", .parent = "horizontalLayout_13", .cell = "#1", .text = "Name", .flags = Right},
    {.name = "leLayerName", .cls = "QLineEdit", .parent = "gridHeader", .cell = "0,1", .props = "maximumSize=16777215x16777215; text="},
    {.name = "cbOutput", .cls = "QCheckBox", .parent = "gridHeader", .cell = "0,2", .text = "Output", .flags = On | RichTip,
     .tip = "Un-check this to disable cutting anything on this layer"},
    {.name = "layoutTabs", .cls = "QHBoxLayout", .parent = "verticalLayout_2", .cell = "#2", .props = "stretch=1,0,0,0"},
    {.name = "tabCuts", .cls = "QTabBar", .parent = "layoutTabs", .cell = "#0", .props = "minimumSize=0x28; count=0"},
    {.name = "btnAddSubLayer", .cls = "QToolButton", .parent = "layoutTabs", .cell = "#1", .text = "...",
     .tip = "Add new sub-layer", .props = "icon=:/res/icons/plus-5-128.png"},
    {.name = "btnCloneSubLayer", .cls = "QToolButton", .parent = "layoutTabs", .cell = "#2", .text = "...",
     .tip = "Clone current sub-layer", .props = "icon=:/res/icons/copy-128.png"},
    {.name = "btnRemoveSubLayer", .cls = "QToolButton", .parent = "layoutTabs", .cell = "#3", .text = "...",
     .tip = "Remove current sub-layer", .props = "icon=:/res/icons/minus-5-128.png"},
    {.name = "layoutSubName", .cls = "QHBoxLayout", .parent = "verticalLayout_2", .cell = "#3"},
    {.name = "lblSubLayerName", .cls = "QLabel", .parent = "layoutSubName", .cell = "#0", .text = "Sub-Layer Name"},
    {.name = "txtSubLayerName", .cls = "QLineEdit", .parent = "layoutSubName", .cell = "#1", .props = "maxLength=16; text="},
    {.name = "cbSubOutput", .cls = "QCheckBox", .parent = "layoutSubName", .cell = "#3", .text = "Output Sub-Layer", .flags = On,
     .tip = "Enable or disable this sublayer"},
    {.name = "horizontalLayout_2", .cls = "QHBoxLayout", .parent = "verticalLayout_2", .cell = "#4",
     .props = "spacing=4; margins=-,6,-,-; stretch=55,45"},
    {.name = "line_2", .cls = "QFrame", .parent = "verticalLayout_2", .cell = "#5", .props = "frameShape=HLine; frameShadow=Sunken"},

    // ---- main values ----
    {.name = "gridGlobalControls", .cls = "QGridLayout", .parent = "horizontalLayout_2", .cell = "#0",
     .props = "vspacing=1; margins=-,4,-,0; colstretch=2,0,0"},
    {.name = "lblSpeed", .cls = "QLabel", .parent = "gridGlobalControls", .cell = "0,0", .text = "Speed", .flags = Right},
    {.name = "sbSpeed", .cls = "QDoubleSpinBox", .parent = "gridGlobalControls", .cell = "0,1", .lim = D(0, 2000, 1, 5), .start = 0,
     .tip = "Maximum travel speed for the laser during this cut"},
    {.name = "lblSpeed_Unit", .cls = "QLabel", .parent = "gridGlobalControls", .cell = "0,2", .text = "mm/s", .flags = Left},
    {.name = "lblMaxPower", .cls = "QLabel", .parent = "gridGlobalControls", .cell = "1,0", .text = "Max Power", .flags = Right},
    {.name = "sbMaxPower", .cls = "QDoubleSpinBox", .parent = "gridGlobalControls", .cell = "1,1", .lim = D(0, 100, 2, 2.5), .start = 0,
     .tip = "Power to use when the laser is traveling at the desired speed"},
    {.name = "lblMaxPower_Unit", .cls = "QLabel", .parent = "gridGlobalControls", .cell = "1,2", .text = "%", .flags = Left},
    {.name = "lblMinPower", .cls = "QLabel", .parent = "gridGlobalControls", .cell = "2,0", .text = "Min Power", .flags = Right},
    {.name = "sbMinPower", .cls = "QDoubleSpinBox", .parent = "gridGlobalControls", .cell = "2,1", .lim = D(0, 100, 2, 2.5), .start = 0,
     .tip = "Lowest power the laser will use when slowing for corners"},
    {.name = "lblMinPower_Unit", .cls = "QLabel", .parent = "gridGlobalControls", .cell = "2,2", .text = "%", .flags = Left},
    {.name = "lblCutMode", .cls = "QLabel", .parent = "gridGlobalControls", .cell = "5,0", .text = "Mode", .flags = Right},
    {.name = "cbCutMode", .cls = "QComboBox", .parent = "gridGlobalControls", .cell = "5,1", .props = "count=0"},

    {.name = "gridLayout_1", .cls = "QGridLayout", .parent = "horizontalLayout_2", .cell = "#1",
     .props = "vspacing=1; margins=-,-,4,-; colstretch=2,2,0"},
    {.name = "lblFrequency", .cls = "QLabel", .parent = "gridLayout_1", .cell = "0,0", .text = "Frequency", .flags = Right},
    {.name = "sbFrequency", .cls = "QDoubleSpinBox", .parent = "gridLayout_1", .cell = "0,1", .lim = D(0.1, 60, 2, 1), .start = 20,
     .tip = "Pulse frequency of the laser source"},
    {.name = "lblFrequency_Unit", .cls = "QLabel", .parent = "gridLayout_1", .cell = "0,2", .text = "kHz", .flags = Left},
    {.name = "lblQPulseWidth", .cls = "QLabel", .parent = "gridLayout_1", .cell = "1,0", .text = "Q-Pulse Width", .flags = Right},
    {.name = "sbQPulseWidth", .cls = "QDoubleSpinBox", .parent = "gridLayout_1", .cell = "1,1", .lim = D(1, 100000, 1, 1), .start = 200,
     .tip = "Length of time each pulse is on for"},
    {.name = "lblQPulseUnit", .cls = "QLabel", .parent = "gridLayout_1", .cell = "1,2", .text = "ns", .flags = Left},
    {.name = "lblNumPasses_global", .cls = "QLabel", .parent = "gridLayout_1", .cell = "2,0", .text = "Global Passes", .flags = Right,
     .tip = TipGlobalPasses},
    {.name = "sbNumPasses_global", .cls = "QSpinBox", .parent = "gridLayout_1", .cell = "2,1", .lim = I(1, 5000, 1), .start = 1,
     .tip = TipGlobalPasses},
    {.name = "cbUseLaser2", .cls = "QCheckBox", .parent = "gridLayout_1", .cell = "3,0", .text = "Use Laser 2", .flags = Off},
    {.name = "pbEditTiming", .cls = "QPushButton", .parent = "gridLayout_1", .cell = "3,1-2", .text = "Show Timings",
     .tip = "Show/Hide the galvonometer timing values"},

    {.name = "swTypePane", .cls = "QStackedWidget", .parent = "verticalLayout_2", .cell = "#6", .props = "currentIndex=2; count=4"},

    // ---- page 0, line cutting ----
    {.name = "pgCutSettings", .cls = "QWidget", .parent = "swTypePane", .cell = "page 0"},
    {.name = "cutSettingsGrid", .cls = "QGridLayout", .parent = "pgCutSettings", .cell = "layout",
     .props = "hspacing=2; vspacing=1; margins=0,0,0,0; colstretch=3,1,2"},
    {.name = "lblNumPasses", .cls = "QLabel", .parent = "cutSettingsGrid", .cell = "3,0", .text = "Number of Passes", .flags = Right,
     .tip = TipPasses},
    {.name = "sbNumPasses", .cls = "QSpinBox", .parent = "cutSettingsGrid", .cell = "3,1", .lim = I(1, 5000, 1), .start = 1, .tip = TipPasses},
    {.name = "cbPerforationMode", .cls = "QCheckBox", .parent = "cutSettingsGrid", .cell = "5-6,0", .text = "Perforation Mode",
     .flags = BoxRight | Off, .tip = "When enabled, creates a dashed cut line", .props = "minimumSize=0x20"},
    {.name = "sbPerfCut", .cls = "QDoubleSpinBox", .parent = "cutSettingsGrid", .cell = "5,1", .lim = D(0.01, 1000, 2, 0.1), .start = 1,
     .tip = TipPerf},
    {.name = "lblPerfCut", .cls = "QLabel", .parent = "cutSettingsGrid", .cell = "5,2", .text = "Cut", .tip = TipPerf},
    {.name = "sbPerfSkip", .cls = "QDoubleSpinBox", .parent = "cutSettingsGrid", .cell = "6,1", .lim = D(0.01, 1000, 2, 0.1), .start = 1,
     .tip = TipPerf},
    {.name = "lblPerfSkip", .cls = "QLabel", .parent = "cutSettingsGrid", .cell = "6,2", .text = "Skip", .tip = TipPerf},
    {.name = "cbWobble", .cls = "QCheckBox", .parent = "cutSettingsGrid", .cell = "8-9,0", .text = "Wobble", .flags = BoxRight | Off,
     .tip = TipWobble, .props = "minimumSize=0x20"},
    {.name = "sbWobbleStep", .cls = "QDoubleSpinBox", .parent = "cutSettingsGrid", .cell = "8,1", .lim = D(0.002, 10, 4, 0.001), .start = 0.05},
    {.name = "lblWobbleStep", .cls = "QLabel", .parent = "cutSettingsGrid", .cell = "8,2", .text = "Step"},
    {.name = "sbWobbleSize", .cls = "QDoubleSpinBox", .parent = "cutSettingsGrid", .cell = "9,1", .lim = D(0.01, 10, 4, 0.01), .start = 0.1},
    {.name = "lblWobbleSize", .cls = "QLabel", .parent = "cutSettingsGrid", .cell = "9,2", .text = "Size"},
    {.name = "lblKerf", .cls = "QLabel", .parent = "cutSettingsGrid", .cell = "10,0", .text = "Kerf offset (mm)", .flags = Right, .tip = TipKerf},
    {.name = "sbKerf", .cls = "QDoubleSpinBox", .parent = "cutSettingsGrid", .cell = "10,1", .lim = D(-5, 5, 3, 0.025), .start = 0, .tip = TipKerf},
    {.name = "lblKerfDir", .cls = "QLabel", .parent = "cutSettingsGrid", .cell = "10,2", .text = "(off)", .flags = Left,
     .props = "textFormat=PlainText"},
    {.name = "grp_Tabs", .cls = "QGroupBox", .parent = "cutSettingsGrid", .cell = "11,0-2", .text = "Tabs / Bridges", .flags = Off,
     .props = "minimumSize=0x100"},

    {.name = "gridLayout", .cls = "QGridLayout", .parent = "grp_Tabs", .cell = "layout",
     .props = "hspacing=4; vspacing=2; margins=0,0,0,0; colstretch=2,0,1"},
    {.name = "lblTabWarning", .cls = "QLabel", .parent = "gridLayout", .cell = "1,0-2",
     .text = "Note: Parameters below are shared with all Cut Sub-Layers.", .flags = Centre, .props = "font.pointSize=10; font.bold=true"},
    {.name = "lblTabGen", .cls = "QLabel", .parent = "gridLayout", .cell = "2,0", .text = "Tab Generation", .flags = Right},
    {.name = "rbTabsAuto", .cls = "QRadioButton", .parent = "gridLayout", .cell = "2,1", .text = "Automatic", .flags = Off},
    {.name = "rbTabsManual", .cls = "QRadioButton", .parent = "gridLayout", .cell = "2,2", .text = "Manual", .flags = Off},
    {.name = "lblTabSize", .cls = "QLabel", .parent = "gridLayout", .cell = "3,0", .text = "Tab Size", .flags = Right},
    {.name = "sbTabSize", .cls = "QDoubleSpinBox", .parent = "gridLayout", .cell = "3,1", .lim = D(0.1, 100, 2, 0.1), .start = 0.2},
    {.name = "rbTabUseSpacing", .cls = "QRadioButton", .parent = "gridLayout", .cell = "4,0", .text = "Even Spacing", .flags = BoxRight | Off},
    {.name = "sbTabSpacing", .cls = "QDoubleSpinBox", .parent = "gridLayout", .cell = "4,1", .lim = D(0.1, 10000, 2, 1), .start = 100},
    {.name = "lblTabSpacing", .cls = "QLabel", .parent = "gridLayout", .cell = "4,2", .text = "Spacing"},
    {.name = "rbTabUseCount", .cls = "QRadioButton", .parent = "gridLayout", .cell = "5,0", .text = "Tabs Per Shape", .flags = BoxRight | On},
    {.name = "sbTabCount", .cls = "QSpinBox", .parent = "gridLayout", .cell = "5,1", .lim = I(1, 50000, 1), .start = 1},
    {.name = "lblMinTabs", .cls = "QLabel", .parent = "gridLayout", .cell = "5,2", .text = "Min Tabs"},
    {.name = "horizontalLayout_14", .cls = "QHBoxLayout", .parent = "gridLayout", .cell = "6,0"},
    {.name = "cbTabsLimitMax", .cls = "QCheckBox", .parent = "horizontalLayout_14", .cell = "#1", .text = "Limit Max Tabs", .flags = Off,
     .tip = "Do no exceed given number of tabs per shape when using the Even Spacing option"},
    {.name = "sbTabCountMax", .cls = "QSpinBox", .parent = "gridLayout", .cell = "6,1", .lim = I(1, 50000, 1), .start = 1},
    {.name = "lblMaxTabs", .cls = "QLabel", .parent = "gridLayout", .cell = "6,2", .text = "Max Tabs"},
    {.name = "lblTabCutPower", .cls = "QLabel", .parent = "gridLayout", .cell = "7,0", .text = "Tab Cut Power", .flags = Right},
    {.name = "sbTabCutPower", .cls = "QSpinBox", .parent = "gridLayout", .cell = "7,1", .lim = I(0, 90, 1), .start = 0,
     .tip = "This will approximate a lower cut power on tabs by pulsing over the length of the tab instead of just skipping it."},
    {.name = "lblTabCutPowerDesc", .cls = "QLabel", .parent = "gridLayout", .cell = "7,2", .text = "% of max power"},
    {.name = "horizontalLayout_8", .cls = "QHBoxLayout", .parent = "gridLayout", .cell = "8,0"},
    {.name = "pbClearAllTabs", .cls = "QPushButton", .parent = "horizontalLayout_8", .cell = "#1", .text = "Clear Tabs",
     .tip = "Clear all tabs in the current layer", .props = "focusPolicy=ClickFocus"},
    {.name = "cbSkipInner", .cls = "QCheckBox", .parent = "gridLayout", .cell = "8,1-2", .text = "Skip Inner Shapes", .flags = Off,
     .tip = "Do not generate automatic tabs for inner shapes"},

    // ---- page 1, fill ----
    {.name = "pgScanSettings", .cls = "QWidget", .parent = "swTypePane", .cell = "page 1"},
    {.name = "verticalLayout_3", .cls = "QVBoxLayout", .parent = "pgScanSettings", .cell = "layout",
     .props = "spacing=4; margins=2,2,2,2; stretch=0,0"},
    {.name = "gridLayout_7", .cls = "QGridLayout", .parent = "verticalLayout_3", .cell = "#0",
     .props = "hspacing=2; vspacing=1; margins=0,0,0,0; colstretch=1,0,0,0,0,0"},
    {.name = "lblScanVecPattern", .cls = "QLabel", .parent = "gridLayout_7", .cell = "0-7,0-2", .text = "", .flags = Centre,
     .props = "scaledContents=false"},
    {.name = "cbBiDirectional", .cls = "QCheckBox", .parent = "gridLayout_7", .cell = "0,3-4", .text = "Bi-directional fill",
     .flags = BoxRight | On, .tip = TipBiDir, .props = "minimumSize=0x24"},
    {.name = "cbCrossHatch", .cls = "QCheckBox", .parent = "gridLayout_7", .cell = "0,5", .text = "Cross-Hatch", .flags = BoxRight | Off,
     .tip = "Scan a cross-hatch pattern (horizontal then vertical) - best with a large interval value", .props = "minimumSize=0x24"},
    {.name = "lblLineInterval", .cls = "QLabel", .parent = "gridLayout_7", .cell = "1,3", .text = "Line Interval (mm)", .flags = Right,
     .tip = TipInterval},
    {.name = "sbInterval", .cls = "QDoubleSpinBox", .parent = "gridLayout_7", .cell = "1,4", .lim = D(0, 100, 4, 0.01), .start = 0.1,
     .tip = TipInterval},
    {.name = "label_9", .cls = "QLabel", .parent = "gridLayout_7", .cell = "2,3", .text = "Lines per Inch", .flags = Right},
    {.name = "sbLinesPerInch", .cls = "QDoubleSpinBox", .parent = "gridLayout_7", .cell = "2,4", .lim = D(1, 2540, 3, 1), .start = 1},
    {.name = "lblScanAngle", .cls = "QLabel", .parent = "gridLayout_7", .cell = "3,3", .text = "Scan Angle (deg)", .flags = Right | Rich,
     .tip = TipAngle},
    {.name = "sbAngle", .cls = "QSpinBox", .parent = "gridLayout_7", .cell = "3,4", .lim = I(-180, 180, 5), .start = 0, .tip = TipAngle},
    {.name = "lblNumPasses_Scan", .cls = "QLabel", .parent = "gridLayout_7", .cell = "4,3", .text = "Number of Passes", .flags = Right},
    {.name = "sbNumPasses_Scan", .cls = "QSpinBox", .parent = "gridLayout_7", .cell = "4,4", .lim = I(1, 5000, 1), .start = 1},
    {.name = "lblAnglePerPass", .cls = "QLabel", .parent = "gridLayout_7", .cell = "5,3", .text = "Angle Increment", .flags = Right | Rich,
     .tip = TipAnglePerPass},
    {.name = "sbAnglePerPass", .cls = "QDoubleSpinBox", .parent = "gridLayout_7", .cell = "5,4", .lim = D(-180, 180, 1, 5), .start = 0,
     .tip = TipAnglePerPass},
    {.name = "line", .cls = "QFrame", .parent = "gridLayout_7", .cell = "9,0-5", .props = "frameShape=HLine; frameShadow=Sunken"},
    {.name = "cbAutoRotate", .cls = "QCheckBox", .parent = "gridLayout_7", .cell = "12,0-2", .text = "Auto-Rotate", .flags = BoxRight | Off,
     .tip = "Apply the 'Angle Increment' value to the cut setting, so additional runs will be offset.\n"
            "Useful when doing continuous runs for deep engraving.",
     .props = "minimumSize=0x24"},
    {.name = "cbFloodFill", .cls = "QCheckBox", .parent = "gridLayout_7", .cell = "12,3-4", .text = "Flood Fill", .flags = BoxRight | Off,
     .tip = "Useful when scanning at lower speeds - avoids long traversals over empty space", .props = "minimumSize=0x24"},
    {.name = "label_3", .cls = "QLabel", .parent = "gridLayout_7", .cell = "13,0", .text = ""},
    {.name = "cbWobble_Scan", .cls = "QCheckBox", .parent = "gridLayout_7", .cell = "13,1", .text = "Wobble", .flags = BoxRight | Off,
     .tip = TipWobble, .props = "minimumSize=0x24"},
    {.name = "rbMergeAll", .cls = "QRadioButton", .parent = "gridLayout_7", .cell = "13,3-4", .text = "Fill all shapes at once",
     .flags = BoxRight | On, .tip = TipMergeAll, .props = "minimumSize=0x20"},
    {.name = "sbWobbleStep_Scan", .cls = "QDoubleSpinBox", .parent = "gridLayout_7", .cell = "14,1", .lim = D(0.002, 10, 4, 0.001),
     .start = 0.05},
    {.name = "lblWobbleStep_Scan", .cls = "QLabel", .parent = "gridLayout_7", .cell = "14,2", .text = "Step", .flags = Left},
    {.name = "rbMergeGroups", .cls = "QRadioButton", .parent = "gridLayout_7", .cell = "14,3-4", .text = "Fill groups together",
     .flags = BoxRight | Off, .tip = TipMergeGroups, .props = "minimumSize=0x20"},
    {.name = "sbWobbleSize_Scan", .cls = "QDoubleSpinBox", .parent = "gridLayout_7", .cell = "15,1", .lim = D(0, 100, 4, 0.01), .start = 0.1},
    {.name = "lblWobbleSize_Scan", .cls = "QLabel", .parent = "gridLayout_7", .cell = "15,2", .text = "Size", .flags = Left},
    {.name = "rbIndependent", .cls = "QRadioButton", .parent = "gridLayout_7", .cell = "15,3-4", .text = "Fill shapes individually",
     .flags = BoxRight | Off, .tip = TipIndependent, .props = "minimumSize=0x20"},
    {.name = "lineRamp", .cls = "QFrame", .parent = "gridLayout_7", .cell = "16,0-5", .props = "frameShape=HLine; frameShadow=Sunken"},
    {.name = "cbEnableDotWidthAdjust_Scan", .cls = "QCheckBox", .parent = "gridLayout_7", .cell = "17,0-1",
     .text = "Enable dot-width adjust", .flags = BoxRight | Off, .tip = TipDotAdjust, .props = "minimumSize=0x24"},
    {.name = "lblRampLength", .cls = "QLabel", .parent = "gridLayout_7", .cell = "17,3", .text = "Ramp Length", .flags = Right, .tip = TipRamp},
    {.name = "sbRampLength", .cls = "QDoubleSpinBox", .parent = "gridLayout_7", .cell = "17,4", .lim = D(0, 10, 2, 0.25), .start = 0,
     .tip = TipRamp},
    {.name = "lblDotWidth_Scan", .cls = "QLabel", .parent = "gridLayout_7", .cell = "18,0", .text = "Dot Width:", .flags = Right,
     .tip = TipDotWidth},
    {.name = "sbDotWidth_Scan", .cls = "QDoubleSpinBox", .parent = "gridLayout_7", .cell = "18,1", .lim = D(0, 1, 3, 0.0015), .start = 0.05,
     .tip = TipDotWidth},
    {.name = "cbRampOuter", .cls = "QCheckBox", .parent = "gridLayout_7", .cell = "18,3-4", .text = "Ramp Outer Edge", .flags = BoxRight | Off,
     .tip = "Also ramp the outer line (Disable this for stamp making)", .props = "minimumSize=0x24"},
    {.name = "lineCutAfter", .cls = "QFrame", .parent = "gridLayout_7", .cell = "19,0-5", .props = "frameShape=HLine; frameShadow=Sunken"},

    // ---- page 2, image ----
    {.name = "pgScanImg", .cls = "QWidget", .parent = "swTypePane", .cell = "page 2"},
    {.name = "verticalLayout_4", .cls = "QVBoxLayout", .parent = "pgScanImg", .cell = "layout",
     .props = "margins=2,2,2,2; stretch=0,0,0,0,0"},
    {.name = "scanImgLayout", .cls = "QGridLayout", .parent = "verticalLayout_4", .cell = "#0",
     .props = "hspacing=2; vspacing=1; margins=0,0,0,0; colstretch=2,0,0,0"},
    {.name = "lblScanImgPattern", .cls = "QLabel", .parent = "scanImgLayout", .cell = "0-7,0", .text = "", .flags = Centre,
     .props = "scaledContents=false"},
    {.name = "cbImgBiDir", .cls = "QCheckBox", .parent = "scanImgLayout", .cell = "0,1-2", .text = "Bi-directional scanning",
     .flags = BoxRight | On, .tip = TipBiDir, .props = "minimumSize=0x24"},
    {.name = "cbNegative", .cls = "QCheckBox", .parent = "scanImgLayout", .cell = "0,3", .text = "Negative Image", .flags = BoxRight | Off,
     .tip = "Invert or negate the image. Useful for engraving acrylic, mirrors, or dark surfaces", .props = "minimumSize=0x24"},
    {.name = "lblImgInterval", .cls = "QLabel", .parent = "scanImgLayout", .cell = "1,1", .text = "Line Interval (mm)", .flags = Right,
     .tip = TipInterval},
    {.name = "sbImgInterval", .cls = "QDoubleSpinBox", .parent = "scanImgLayout", .cell = "1,2", .lim = D(0, 10, 3, 0.01), .start = 0.1,
     .tip = TipInterval},
    {.name = "horizontalLayout_5", .cls = "QHBoxLayout", .parent = "scanImgLayout", .cell = "1,3"},
    {.name = "sbImgDPI", .cls = "QSpinBox", .parent = "horizontalLayout_5", .cell = "#0", .lim = I(1, 254000, 25), .start = 254,
     .tip = "How many horizontal dots to cut per inch"},
    {.name = "label_21", .cls = "QLabel", .parent = "horizontalLayout_5", .cell = "#1", .text = "DPI", .flags = Left | Ltr, .props = "margin=4"},
    {.name = "lblScanAngle_Img", .cls = "QLabel", .parent = "scanImgLayout", .cell = "3,1", .text = "Scan Angle (deg)", .flags = Right | Rich},
    {.name = "sbImgAngle", .cls = "QSpinBox", .parent = "scanImgLayout", .cell = "3,2", .lim = I(-180, 180, 5), .start = 0, .tip = TipAngle},
    {.name = "label_22", .cls = "QLabel", .parent = "scanImgLayout", .cell = "5,1", .text = "Image Mode", .flags = Right | Ltr},
    {.name = "cbImgMode", .cls = "QComboBox", .parent = "scanImgLayout", .cell = "5,2", .flags = EmptyTip,
     .props = "count=12; currentIndex=0"},
    {.name = "cbPassThrough", .cls = "QCheckBox", .parent = "scanImgLayout", .cell = "5,3", .text = "Pass-Through", .flags = BoxRight | Off,
     .tip = "Do not resample the image internally - DPI / interval will be directly tied to the size of the image",
     .props = "minimumSize=0x24"},
    {.name = "cbEnableCleanUpPass", .cls = "QCheckBox", .parent = "scanImgLayout", .cell = "6,1-2", .text = "Enable cleanup pass",
     .flags = BoxRight | Off, .tip = "Enable this to add cleaning passes with different options when using 3D slice",
     .props = "minimumSize=0x24"},
    {.name = "swHalftoneOrDot", .cls = "QStackedWidget", .parent = "scanImgLayout", .cell = "7-8,1-2", .props = "currentIndex=0; count=3"},
    {.name = "pg1Halftone", .cls = "QWidget", .parent = "swHalftoneOrDot", .cell = "page 0"},
    {.name = "gridLayout_2", .cls = "QGridLayout", .parent = "pg1Halftone", .cell = "layout",
     .props = "hspacing=2; vspacing=1; margins=0,0,0,0; colstretch=15,0"},
    {.name = "lblHalftoneCells", .cls = "QLabel", .parent = "gridLayout_2", .cell = "0,0", .text = "Cells per inch", .flags = Right | Ltr,
     .tip = TipCells},
    {.name = "sbHalftoneCells", .cls = "QDoubleSpinBox", .parent = "gridLayout_2", .cell = "0,1", .lim = D(10, 500, 1, 5), .start = 50,
     .tip = TipCells},
    {.name = "lblHalftoneAngle", .cls = "QLabel", .parent = "gridLayout_2", .cell = "1,0", .text = "Halftone angle", .flags = Right | Ltr,
     .tip = TipHalftoneAngle},
    {.name = "sbHalftoneAngle", .cls = "QDoubleSpinBox", .parent = "gridLayout_2", .cell = "1,1", .lim = D(-90, 90, 1, 5), .start = 0,
     .tip = TipHalftoneAngle},
    {.name = "pg2DotMode", .cls = "QWidget", .parent = "swHalftoneOrDot", .cell = "page 1"},
    {.name = "gridLayout_3", .cls = "QGridLayout", .parent = "pg2DotMode", .cell = "layout",
     .props = "hspacing=2; vspacing=1; margins=-,0,0,0; colstretch=15,14"},
    {.name = "lblMinDotDelay", .cls = "QLabel", .parent = "gridLayout_3", .cell = "0,0", .text = "Min Delay", .flags = Right},
    {.name = "sbMinDotDelay", .cls = "QDoubleSpinBox", .parent = "gridLayout_3", .cell = "0,1", .lim = D(0, 200, 1, 0.5), .start = 0,
     .suffix = "ms"},
    {.name = "lblMaxDotDelay", .cls = "QLabel", .parent = "gridLayout_3", .cell = "1,0", .text = "Max Delay", .flags = Right},
    {.name = "sbMaxDotDelay", .cls = "QDoubleSpinBox", .parent = "gridLayout_3", .cell = "1,1", .lim = D(0, 200, 1, 0.5), .start = 0,
     .suffix = "ms"},
    {.name = "pg3Sliced", .cls = "QWidget", .parent = "swHalftoneOrDot", .cell = "page 2"},
    {.name = "gridLayout_4", .cls = "QGridLayout", .parent = "pg3Sliced", .cell = "layout"},
    {.name = "lblAnglePerPass_Img", .cls = "QLabel", .parent = "gridLayout_4", .cell = "0,0", .text = "Angle Increment",
     .flags = Right | Rich, .tip = TipAnglePerPass},
    {.name = "sbAnglePerPass_Img", .cls = "QDoubleSpinBox", .parent = "gridLayout_4", .cell = "0,1", .lim = D(-180, 180, 1, 5), .start = 0,
     .tip = TipAnglePerPass},
    {.name = "rbMergeAll_Image", .cls = "QRadioButton", .parent = "scanImgLayout", .cell = "8,0", .text = "Fill all shapes at once",
     .flags = BoxRight | On, .tip = TipMergeAll, .props = "minimumSize=0x20"},
    {.name = "rbMergeGroups_Image", .cls = "QRadioButton", .parent = "scanImgLayout", .cell = "9,0", .text = "Fill groups together",
     .flags = BoxRight | Off, .tip = TipMergeGroups, .props = "minimumSize=0x20"},
    {.name = "label_8", .cls = "QLabel", .parent = "scanImgLayout", .cell = "9,1", .text = "Number of Passes", .flags = Right | Ltr},
    {.name = "sbNumPasses_Image", .cls = "QSpinBox", .parent = "scanImgLayout", .cell = "9,2", .lim = I(1, 5000, 1), .start = 1},
    {.name = "rbIndependent_Image", .cls = "QRadioButton", .parent = "scanImgLayout", .cell = "10,0", .text = "Fill shapes individually",
     .flags = BoxRight | Off, .tip = TipIndependent, .props = "minimumSize=0x20"},
    {.name = "lblRampLength_Image", .cls = "QLabel", .parent = "scanImgLayout", .cell = "10,1", .text = "Ramp Length", .flags = Right,
     .tip = TipRamp},
    {.name = "sbRampLength_Image", .cls = "QDoubleSpinBox", .parent = "scanImgLayout", .cell = "10,2", .lim = D(0, 10, 2, 0.25), .start = 0,
     .tip = TipRamp},
    {.name = "cbEnableDotWidthAdjust_Image", .cls = "QCheckBox", .parent = "scanImgLayout", .cell = "11,0",
     .text = "Enable dot-width adjust", .flags = BoxRight | Off, .tip = TipDotAdjust, .props = "minimumSize=0x24"},
    {.name = "lblDotWidth_Image", .cls = "QLabel", .parent = "scanImgLayout", .cell = "11,1", .text = "Dot Width", .flags = Right,
     .tip = TipDotWidth},
    {.name = "sbDotWidth_Image", .cls = "QDoubleSpinBox", .parent = "scanImgLayout", .cell = "11,2", .lim = D(0, 1, 3, 0.005), .start = 0.05,
     .tip = TipDotWidth},
    {.name = "label_2", .cls = "QLabel", .parent = "verticalLayout_4", .cell = "#2", .text = "Dither Sample", .flags = Centre},
    {.name = "lblDitherPreview", .cls = "QLabel", .parent = "verticalLayout_4", .cell = "#3", .text = "", .flags = Centre,
     .props = "scaledContents=false; pixmap=:/res/icons/DitherPreview.png"},
    {.name = "lblDitherDesc", .cls = "QLabel", .parent = "verticalLayout_4", .cell = "#4", .text = "", .flags = Centre},

    // ---- page 3, galvo timings ----
    {.name = "pgTiming", .cls = "QWidget", .parent = "swTypePane", .cell = "page 3"},
    {.name = "layoutTiming", .cls = "QVBoxLayout", .parent = "pgTiming", .cell = "layout", .props = "spacing=4; margins=2,2,2,2"},
    {.name = "horizontalLayout", .cls = "QHBoxLayout", .parent = "layoutTiming", .cell = "#0"},
    {.name = "cbOverrideTiming", .cls = "QCheckBox", .parent = "horizontalLayout", .cell = "#1", .text = "Override Default Timings",
     .flags = BoxRight | Off, .tip = "If unchecked the timing values in Device Settings will be used."},
    {.name = "delayLayout", .cls = "QHBoxLayout", .parent = "layoutTiming", .cell = "#1", .props = "spacing=4; stretch=55,45"},
    {.name = "gridAdvancedDelays", .cls = "QGridLayout", .parent = "delayLayout", .cell = "#0", .props = "vspacing=2; colstretch=2,0,0"},
    {.name = "lblJumpSpeed", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "0,0", .text = "Jump Speed", .flags = Right},
    {.name = "sbJumpSpeed", .cls = "QSpinBox", .parent = "gridAdvancedDelays", .cell = "0,1", .lim = I(10, 20000, 100), .start = 10,
     .tip = "Travel speed when jumping between marking points"},
    {.name = "lblJumpSpeed_Unit", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "0,2", .text = "mm/s", .flags = Left},
    {.name = "lblMinJumpDelay", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "1,0", .text = "Min Jump Delay", .flags = Right},
    {.name = "sbMinJumpDelay", .cls = "QSpinBox", .parent = "gridAdvancedDelays", .cell = "1,1", .lim = I(0, 10000, 10), .start = 0,
     .tip = "Minimum time to let the mirror settle before marking"},
    {.name = "lblMinJumpDelay_Unit", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "1,2", .text = "us", .flags = Left},
    {.name = "lblMaxJumpDelay", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "2,0", .text = "Max Jump Delay", .flags = Right},
    {.name = "sbMaxJumpDelay", .cls = "QSpinBox", .parent = "gridAdvancedDelays", .cell = "2,1", .lim = I(0, 200000, 10), .start = 0,
     .tip = "Maximum time to let the mirror settle before marking"},
    {.name = "lblMaxJumpDelay_Unit", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "2,2", .text = "us", .flags = Left},
    {.name = "lblJumpDistLimit", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "3,0", .text = "Jump Distance Limit", .flags = Right},
    {.name = "sbJumpDistLimit", .cls = "QDoubleSpinBox", .parent = "gridAdvancedDelays", .cell = "3,1", .lim = D(0, 1000, 2, 5), .start = 200,
     .tip = "For jumps longer than this limit, always use the max jump delay"},
    {.name = "lblJumpDistLimit_Unit", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "3,2", .text = "mm", .flags = Left},
    {.name = "line_3", .cls = "QFrame", .parent = "gridAdvancedDelays", .cell = "4,0-2", .props = "frameShape=HLine; frameShadow=Sunken"},
    {.name = "lblStartDelay", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "5,0", .text = "Pause before", .flags = Right,
     .tip = TipStartDelay},
    {.name = "sbStartDelay", .cls = "QSpinBox", .parent = "gridAdvancedDelays", .cell = "5,1", .lim = I(0, 20000, 10), .start = 0,
     .tip = TipStartDelay},
    {.name = "lblStartDelay_Unit", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "5,2", .text = "ms", .flags = Left},
    {.name = "lblEndDelay", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "6,0", .text = "Pause after", .flags = Right,
     .tip = TipEndDelay},
    {.name = "sbEndDelay", .cls = "QSpinBox", .parent = "gridAdvancedDelays", .cell = "6,1", .lim = I(0, 20000, 10), .start = 0,
     .tip = TipEndDelay},
    {.name = "lblEndDelay_Unit", .cls = "QLabel", .parent = "gridAdvancedDelays", .cell = "6,2", .text = "ms", .flags = Left},
    {.name = "gridBasicDelays", .cls = "QGridLayout", .parent = "delayLayout", .cell = "#1",
     .props = "vspacing=2; margins=-,0,4,0; colstretch=2,0,0"},
    {.name = "lblLaserOnTC", .cls = "QLabel", .parent = "gridBasicDelays", .cell = "0,0", .text = "Laser On TC", .flags = Right},
    {.name = "sbLaserOnTC", .cls = "QSpinBox", .parent = "gridBasicDelays", .cell = "0,1", .lim = I(-20000, 20000, 1), .start = 0,
     .tip = "Delay before turing on the laser once a mark move has started. Value can also be negative."},
    {.name = "lblLaserOnTC_Unit", .cls = "QLabel", .parent = "gridBasicDelays", .cell = "0,2", .text = "us", .flags = Left},
    {.name = "lblLaserOffTC", .cls = "QLabel", .parent = "gridBasicDelays", .cell = "1,0", .text = "Laser Off TC", .flags = Right},
    {.name = "sbLaserOffTC", .cls = "QSpinBox", .parent = "gridBasicDelays", .cell = "1,1", .lim = I(0, 30000, 1), .start = 0,
     .tip = "Delay before turning off the laser after a mark move. Cannot be negative."},
    {.name = "lblLaserOffTC_Unit", .cls = "QLabel", .parent = "gridBasicDelays", .cell = "1,2", .text = "us", .flags = Left},
    {.name = "lblEndTC", .cls = "QLabel", .parent = "gridBasicDelays", .cell = "2,0", .text = "End TC", .flags = Right},
    {.name = "sbEndTC", .cls = "QSpinBox", .parent = "gridBasicDelays", .cell = "2,1", .lim = I(0, 30000, 1), .start = 0,
     .tip = "Delay at the end of a series of marking moves"},
    {.name = "lblEndTC_Unit", .cls = "QLabel", .parent = "gridBasicDelays", .cell = "2,2", .text = "us", .flags = Left},
    {.name = "lblPolyTC", .cls = "QLabel", .parent = "gridBasicDelays", .cell = "3,0", .text = "Polygon TC", .flags = Right},
    {.name = "sbPolyTC", .cls = "QSpinBox", .parent = "gridBasicDelays", .cell = "3,1", .lim = I(0, 30000, 1), .start = 0,
     .tip = "Delay between each line marking move "},
    {.name = "lblPolyTC_Unit", .cls = "QLabel", .parent = "gridBasicDelays", .cell = "3,2", .text = "us", .flags = Left},

    // ---- bottom row ----
    {.name = "horizontalLayout_4", .cls = "QHBoxLayout", .parent = "verticalLayout_8", .cell = "#1",
     .props = "margins=-,-,-,0; stretch=1,0,0,3"},
    {.name = "pbResetToDefault", .cls = "QPushButton", .parent = "horizontalLayout_4", .cell = "#0", .text = "Reset to Default",
     .tip = "Reset this layer to your stored default settings.\n"
            "If you hold (Shift) and click this, it will reset to Kerfwerks's internal default settings.",
     .props = "focusPolicy=ClickFocus"},
    {.name = "pbMakeDefault", .cls = "QPushButton", .parent = "horizontalLayout_4", .cell = "#1", .text = "Make Default",
     .tip = "Make the current settings the default for this layer color on the current device. "
            "(Image and Non-Image settings have independent defaults.)",
     .props = "focusPolicy=ClickFocus"},
    {.name = "pbMakeDefaultForAll", .cls = "QPushButton", .parent = "horizontalLayout_4", .cell = "#2", .text = "Make Default for All",
     .tip = "Make the current settings the default for ALL layers on the current device. "
            "(Image and Non-Image settings have independent defaults.)",
     .props = "focusPolicy=ClickFocus"},
    {.name = "buttonBox", .cls = "QDialogButtonBox", .parent = "horizontalLayout_4", .cell = "#3",
     .props = "orientation=Horizontal; standardButtons=Ok|Cancel"},

    // ---- button groups ----
    {.name = "btnGroupTabGen", .cls = "QButtonGroup", .parent = Dialog, .cell = "",
     .props = "exclusive=true; buttons=rbTabsManual,rbTabsAuto; ids=-2,-3"},
    {.name = "btnGroupAutoTabType", .cls = "QButtonGroup", .parent = Dialog, .cell = "",
     .props = "exclusive=true; buttons=rbTabUseSpacing,rbTabUseCount; ids=-2,-3"},
};

// Spacers are listed apart from Rows because a Qt spacer item is not a widget and has no object
// name, so it is found by its layout and cell. The numbers are the preferred width and height,
// followed by the horizontal and vertical size policies; the Expanding one is the direction it
// pushes in. Spacers count in box layout indexes: in layoutSubName the spacer is #2, which is why
// cbSubOutput is #3 in Rows. Removing one shifts the later indexes and the stretch lists. The pair
// at #0 and #2 of horizontalLayout centres cbOverrideTiming between them.
inline const std::vector<Spacer> Spacers = {
    {"layoutSubName", "#2", 40, 20, "Expanding", "Minimum"},
    {"cutSettingsGrid", "12,1", 20, 40, "Minimum", "Expanding"},
    {"horizontalLayout_14", "#0", 40, 20, "Expanding", "Minimum"},
    {"horizontalLayout_8", "#0", 40, 20, "Expanding", "Minimum"},
    {"verticalLayout_3", "#1", 20, 40, "Minimum", "Expanding"},
    {"verticalLayout_4", "#1", 20, 20, "Minimum", "Expanding"},
    {"horizontalLayout", "#0", 40, 20, "Expanding", "Minimum"},
    {"horizontalLayout", "#2", 40, 20, "Expanding", "Minimum"},
    {"gridAdvancedDelays", "7,1", 20, 40, "Minimum", "Expanding"},
    {"gridBasicDelays", "4,1", 20, 40, "Minimum", "Expanding"},
    {"layoutTiming", "#2", 20, 40, "Minimum", "Expanding"},
};

// Item texts of cbImgMode in order; the twelve entries match count=12 in its row, and
// currentIndex=0 there means Threshold. Position matters because the combo box reports
// currentIndexChanged(int): Halftone is 7, 3D Sliced is 10 and Dot Mode is 11. Inserting an entry
// in the middle renumbers those after it. The options pages of swHalftoneOrDot use another order,
// with pg2DotMode at 1 and pg3Sliced at 2, so a mode index cannot serve as a page index.
inline const QStringList ImageModes = {
    QStringLiteral("Threshold"), QStringLiteral("Ordered"), QStringLiteral("Atkinson"), QStringLiteral("Dither"),
    QStringLiteral("Stucki"), QStringLiteral("Jarvis"), QStringLiteral("Newsprint"), QStringLiteral("Halftone"),
    QStringLiteral("Sketch"), QStringLiteral("Grayscale"), QStringLiteral("3D Sliced"), QStringLiteral("Dot Mode")};

// Focus order for the Tab key, from leLayerName to sbMaxDotDelay. The literals join before the
// split on one space, so each line but the last must end in a space; without it two names fuse
// into one unknown name, and a doubled space gives an empty entry, since split keeps empty parts
// by default. The chain does not follow the layout throughout: pbUnlink, lwPalette, cbAutoRotate
// and the halftone and dot delay boxes come last. The push buttons with focusPolicy=ClickFocus are
// left out, as Tab does not stop on them.
inline const QStringList TabChain = QStringLiteral(
    "leLayerName cbOutput btnAddSubLayer btnCloneSubLayer btnRemoveSubLayer txtSubLayerName cbSubOutput sbSpeed "
    "sbMaxPower sbMinPower cbCutMode sbFrequency sbQPulseWidth sbNumPasses_global cbUseLaser2 pbEditTiming sbNumPasses "
    "cbPerforationMode sbPerfCut sbPerfSkip cbWobble sbWobbleStep sbWobbleSize sbKerf grp_Tabs rbTabsAuto rbTabsManual "
    "sbTabSize rbTabUseSpacing sbTabSpacing rbTabUseCount sbTabCount cbTabsLimitMax sbTabCountMax sbTabCutPower "
    "cbSkipInner cbBiDirectional cbCrossHatch sbInterval sbLinesPerInch sbAngle sbNumPasses_Scan sbAnglePerPass "
    "cbFloodFill cbWobble_Scan sbWobbleStep_Scan sbWobbleSize_Scan rbMergeAll rbMergeGroups rbIndependent "
    "cbEnableDotWidthAdjust_Scan sbDotWidth_Scan sbRampLength cbRampOuter cbImgBiDir cbNegative sbImgInterval sbImgDPI "
    "sbImgAngle cbImgMode cbPassThrough cbEnableCleanUpPass sbAnglePerPass_Img rbMergeAll_Image rbMergeGroups_Image "
    "rbIndependent_Image sbNumPasses_Image sbRampLength_Image cbEnableDotWidthAdjust_Image sbDotWidth_Image "
    "cbOverrideTiming sbJumpSpeed sbMinJumpDelay sbMaxJumpDelay sbJumpDistLimit sbStartDelay sbEndDelay sbLaserOnTC "
    "sbLaserOffTC sbEndTC sbPolyTC pbUnlink lwPalette cbAutoRotate sbHalftoneCells sbHalftoneAngle sbMinDotDelay "
    "sbMaxDotDelay")
    .split(QLatin1Char(' '));

// Pairs of sender and signal, with the signature in Qt's normalised form, hence
// textChanged(QString) without const or reference. Connecting by name matches a slot called
// on_sender_signal, so renaming a widget or changing a slot's arguments loses the link without a
// compile error. The choice of signal matters: clicked fires on user action, while toggled,
// stateChanged and valueChanged also fire when code sets a new value. The power boxes use
// editingFinished(), which waits for Enter or loss of focus. valueChanged takes int for a QSpinBox
// and double for a QDoubleSpinBox, so it must agree with the class in Rows.
inline const std::vector<Connection> Connections = {
    // window, header rows, main values and timing page
    {"lwPalette", "currentRowChanged(int)"}, {"tabCuts", "currentChanged(int)"},
    {"txtSubLayerName", "textChanged(QString)"}, {"cbSubOutput", "toggled(bool)"},
    {"cbCutMode", "currentIndexChanged(int)"}, {"cbOverrideTiming", "stateChanged(int)"},
    {"sbMaxPower", "editingFinished()"}, {"sbMinPower", "editingFinished()"}, {"buttonBox", "accepted()"},
    {"pbUnlink", "clicked()"}, {"btnAddSubLayer", "clicked()"}, {"btnCloneSubLayer", "clicked()"},
    {"btnRemoveSubLayer", "clicked()"}, {"pbEditTiming", "clicked()"}, {"pbResetToDefault", "clicked()"},
    {"pbMakeDefault", "clicked()"}, {"pbMakeDefaultForAll", "clicked()"},
    // line page
    {"rbTabUseSpacing", "clicked()"}, {"rbTabUseCount", "clicked()"}, {"pbClearAllTabs", "clicked()"},
    {"cbPerforationMode", "clicked(bool)"}, {"grp_Tabs", "clicked(bool)"}, {"rbTabsAuto", "clicked(bool)"},
    {"rbTabsManual", "clicked(bool)"}, {"cbTabsLimitMax", "clicked(bool)"}, {"cbSkipInner", "clicked(bool)"},
    {"cbWobble", "stateChanged(int)"},
    {"sbKerf", "valueChanged(double)"}, {"sbTabSize", "valueChanged(double)"}, {"sbTabSpacing", "valueChanged(double)"},
    {"sbTabCount", "valueChanged(int)"}, {"sbTabCountMax", "valueChanged(int)"},
    // fill and image pages
    {"cbBiDirectional", "clicked()"}, {"cbCrossHatch", "clicked()"}, {"cbImgBiDir", "clicked()"},
    {"cbEnableCleanUpPass", "clicked()"},
    {"cbPassThrough", "clicked(bool)"},
    {"cbWobble_Scan", "stateChanged(int)"}, {"cbFloodFill", "stateChanged(int)"},
    {"cbImgMode", "currentIndexChanged(int)"},
    {"sbInterval", "valueChanged(double)"}, {"sbLinesPerInch", "valueChanged(double)"},
    {"sbRampLength", "valueChanged(double)"}, {"sbImgInterval", "valueChanged(double)"},
    {"sbHalftoneCells", "valueChanged(double)"}, {"sbHalftoneAngle", "valueChanged(double)"},
    {"sbAngle", "valueChanged(int)"}, {"sbImgDPI", "valueChanged(int)"}, {"sbImgAngle", "valueChanged(int)"},
};
// clang-format on
} // namespace galvoform
