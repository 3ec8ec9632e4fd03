#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <array>
#include <map>

// Constant tables the program builds once and reads everywhere.
namespace StaticTables
{
// Layer type names by cut type + 1; entry 0 stands for any type outside 0..5.
inline constexpr std::array<const char*, 7> CutTypeNames = {"",         "Cut",   "Scan", "Offset",
                                                            "Scan+Cut", "Image", "Tool"};
// The name of a cut type, the empty text outside 0..5.
QString CutTypeName(qint32 type);

// The switch-style check-box rules the main window puts before its own.
const QString& SwitchStyleSheet();

// QPalette colour groups (0..2) and roles (0..20) by number.
inline constexpr std::array<const char*, 3> PaletteGroupNames = {"Active", "Disabled", "Inactive"};
inline constexpr std::array<const char*, 21> PaletteRoleNames = {
    "WindowText",  "Button",          "Light",          "Midlight",    "Dark",          "Mid",
    "Text",        "BrightText",      "ButtonText",     "Base",        "Window",        "Shadow",
    "Highlight",   "HighlightedText", "Link",           "LinkVisited", "AlternateBase", "NoRole",
    "ToolTipBase", "ToolTipText",     "PlaceholderText"};

// Theme colour roles of the canvas and previews, numbered 0..66.
inline constexpr std::array<const char*, 67> ThemeColorRoleNames = {"WorkspaceBackground",
                                                                    "WorkspaceForeground",
                                                                    "GridMinor",
                                                                    "GridMajor",
                                                                    "DrawLine",
                                                                    "DrawFill",
                                                                    "SelectLine",
                                                                    "SelectFill",
                                                                    "SelectExcLine",
                                                                    "SelectExcFill",
                                                                    "SelectIncLine",
                                                                    "SelectIncFill",
                                                                    "SelectedNodeLine",
                                                                    "SelectedNodeFill",
                                                                    "SelectedNodeSmoothLine",
                                                                    "SelectedNodeSmoothFill",
                                                                    "SelectedPrimLine",
                                                                    "SelectedPrimFill",
                                                                    "HandleLine",
                                                                    "HandleFill",
                                                                    "HandleRotateLine",
                                                                    "HandleRotateFill",
                                                                    "HandleBezierLine",
                                                                    "HandleBezierFill",
                                                                    "DragNodeLine",
                                                                    "DragNodeFill",
                                                                    "DragConstrainXLine",
                                                                    "DragConstrainXFill",
                                                                    "DragConstrainYLine",
                                                                    "DragConstrainYFill",
                                                                    "MeasurePrimLine",
                                                                    "MeasureSelectedLine",
                                                                    "IntersectAddLine",
                                                                    "IntersectAddFill",
                                                                    "IntersectSubLine",
                                                                    "IntersectSubFill",
                                                                    "Tabs",
                                                                    "TabsError",
                                                                    "InfoLine",
                                                                    "InfoFill",
                                                                    "QuestionLine",
                                                                    "QuestionFill",
                                                                    "WarningLine",
                                                                    "WarningFill",
                                                                    "CriticalLine",
                                                                    "CriticalFill",
                                                                    "SuccessLine",
                                                                    "SuccessFill",
                                                                    "PreviewBackground",
                                                                    "PreviewCursor",
                                                                    "PreviewWorkpiece",
                                                                    "PreviewMove",
                                                                    "PreviewCut",
                                                                    "PreviewShapes",
                                                                    "PreviewProps",
                                                                    "PreviewRetractRapid",
                                                                    "PreviewRetractFeed",
                                                                    "PreviewPlungeRapid",
                                                                    "PreviewPlungeFeed",
                                                                    "PreviewBacklash",
                                                                    "PreviewBacklashLow",
                                                                    "PreviewBacklashHigh",
                                                                    "ImageTraceBackground",
                                                                    "ImageTraceLine",
                                                                    "BrandColorBase",
                                                                    "BrandColorHigh",
                                                                    "BrandColorLow"};

// Profile list keys.
inline constexpr const char* DefaultProfileKey = "**default**";
inline constexpr const char* ShowAtStartKey = "**ShowAtStart**";
inline constexpr const char* ProfileLogoKey = "profile_logo";
QString DefaultProfileName(); // translated "Default"

// Canvas cursors: kind, image resource (null: none) and hot spot in pixels.
struct CursorDefinition
{
    qint32 kind;
    const char* image;
    qint32 hotX;
    qint32 hotY;
};
inline constexpr qint32 CursorKindCount = 17;
inline constexpr std::array<CursorDefinition, 16> CursorDefinitions = {{
    {0, ":/res/icons/PointCursor.png", 16, 16},
    {4, ":/res/icons/PointCursor-Fillet.png", 16, 16},
    {6, ":/res/icons/FilletCursor-NoSpace.png", 16, 16},
    {5, ":/res/icons/FilletCursor-NoCurved.png", 16, 16},
    {7, ":/res/icons/PointCursor-Corner.png", 16, 16},
    {1, ":/res/icons/IntersectionCursor.png", 16, 16},
    {2, ":/res/icons/LineCursor.png", 16, 16},
    {3, ":/res/icons/LineCenter.png", 16, 16},
    {8, ":/res/icons/BendCursor.png", 16, 10},
    {9, ":/res/icons/Cursor-TwoPointRot.png", 2, 2},
    {10, ":/res/icons/CursorInvalid.png", 8, 8},
    {11, ":/res/icons/CursorInsertTab.png", 8, 8},
    {12, ":/res/icons/CursorMoveTab.png", 8, 8},
    {13, ":/res/icons/TrimCursor.png", 11, 11},
    {14, nullptr, 8, 8},
    {15, ":/res/icons/barcode.png", 0, 0},
}};

// Dash patterns of dashed canvas pens, in pen widths (dash, gap, ...).
const QList<QList<qreal>>& DashPatterns();

// Character sets of the custom G-code template parser.
inline constexpr const char* TemplateLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr const char* TemplateNameChars = "_abcdefghijklmnopqrstuvwxyz";
inline constexpr const char* TemplateOpenChars = "([\\abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Material test: per-axis field names and (translated) parameter names.
inline constexpr std::array<const char*, 6> MaterialTestFieldNames = {"Count", "Param", "Min",
                                                                      "Max",   "Size",  "Center"};
QString MaterialTestParamName(qint32 index); // empty outside 0..5

// Bundle manifest keys: text-valued, then the number-valued one; an entry
// read with them also gets "class" = "reader".
inline constexpr std::array<const char*, 8> ManifestTextKeys = {
    "action", "name", "filename", "source", "group", "icon", "link-name", "link-filename"};
inline constexpr const char* ManifestSizeKey = "size";
inline constexpr const char* ManifestClassKey = "class";
inline constexpr const char* ManifestClassReader = "reader";

// Serial port names start with this.
inline constexpr const char* SerialPortPrefix = "COM";

// MAC prefixes of the network modules discovery looks for. A byte with a
// leading zero is listed both ways, as address tables print both.
inline constexpr std::array<const char*, 55> NetworkModuleMacPrefixes = {
    "10:51:2c", "18:fe:34", "24:0a:c4", "24:a:c4",  "24:62:ab", "24:6f:28", "24:b2:de", "2c:3a:e8",
    "2c:f4:32", "30:ae:a4", "3c:71:bf", "40:f5:20", "48:3f:da", "4c:11:ae", "50:02:91", "50:2:91",
    "54:5a:a6", "5c:cf:7f", "60:01:94", "60:1:94",  "68:c6:3a", "70:03:9f", "70:3:9f",  "7c:9e:bd",
    "7c:df:a1", "80:7d:3a", "84:0d:8e", "84:d:8e",  "84:cc:a8", "84:f3:eb", "8c:aa:b5", "90:97:d5",
    "98:f4:ab", "a0:20:a6", "a4:7b:9d", "a4:cf:12", "ac:67:b2", "ac:d0:74", "b4:e6:2d", "b8:f0:09",
    "b8:f0:9",  "bc:dd:c2", "c4:4f:33", "c8:2b:96", "cc:50:e3", "d8:a0:1d", "d8:f1:5b", "dc:4f:22",
    "e0:98:06", "e0:98:6",  "ec:fa:bc", "f0:08:d1", "f0:8:d1",  "f4:cf:a2", "fc:f5:c4"};

// Galvo configuration import: "Laser_Type" and "Laser_FiberType" codes,
// and whether a fibre type takes the flag the settings dialog reads.
const std::map<qint32, qint32>& GalvoLaserTypeCodes();
const std::map<qint32, qint32>& GalvoFiberTypeCodes();
const std::map<qint32, bool>& GalvoFiberTypeFlags();

inline constexpr const char* ProductName = "Kerfwerks";
QString InvalidAddressMessage(); // translated "Invalid IP Address/Hostname"
QString BuiltInProfileSource();  // translated "Built-in"
} // namespace StaticTables
