#pragma once

#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/foundation/Point2.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

struct DeviceRecord;
struct Rect2;

// The saved preferences, one row per "prefs.ini" key: X(type, key, default).
// Each field bears its key's name. Kept as lists so that copying (and the
// file reader and writer) cannot miss a field.

#define KW_PREFS_DISPLAY_FIELDS(X)                                                                           \
    X(bool, SimpleMode, false)                                                                               \
    X(bool, ShowDockWindowHelp, true)                                                                        \
    X(qint32, NodeCursorSize, 0)                                                                             \
    X(qint32, ToolButtonSize, 2)                                                                             \
    X(qint32, ToolButtonSizeHDPI, 0)                                                                         \
    X(float, DisplayFontHeight, 7.0f)                                                                        \
    X(float, DisplayFontOffsetHDPI, 0.0f)                                                                    \
    X(bool, Antialiasing, true)                                                                              \
    X(bool, FilledView, false)                                                                               \
    X(bool, ReduceMotion, false)                                                                             \
    X(bool, ShowFullSpanCursor, false)                                                                       \
    X(bool, DarkBackground, false)                                                                           \
    X(bool, ShowPaletteLabels, true)                                                                         \
    X(bool, InvertMouseZoom, false)                                                                          \
    X(bool, UseGestures, false)                                                                              \
    X(bool, ShowRotaryOnMain, false)                                                                         \
    X(bool, ShowCylinderCorrectionOnMain, false)                                                             \
    X(bool, ShowLaserPosition, false)                                                                        \
    X(bool, ShowCenterCross, false)                                                                          \
    X(bool, EnableRTL, false)                                                                                \
    X(bool, AlwaysTextDlg, false)                                                                            \
    X(bool, NoStartKeyboardFocus, true)                                                                      \
    X(QString, Language, QString())                                                                          \
    X(QString, ThemeName, AppPrefs::SystemThemeText())                                                       \
    X(QString, ThemePath, QStringLiteral("SYSTEM"))

#define KW_PREFS_GEOMETRY_FIELDS(X)                                                                          \
    X(qint32, units, 0)                                                                                      \
    X(qint32, AlignH, 2)                                                                                     \
    X(qint32, AlignV, 0)                                                                                     \
    X(qint32, AnchorH, 1)                                                                                    \
    X(qint32, AnchorV, 1)                                                                                    \
    X(bool, LockAspect, true)                                                                                \
    X(qint32, CutOrigin, 2)                                                                                  \
    X(float, SupportHeight, 10.0f)

// The four handle switches are not in this list: copying treats them apart.
#define KW_PREFS_GRID_FIELDS(X)                                                                              \
    X(qint32, GridShade, 224)                                                                                \
    X(float, GridSpacing, 10.0f)                                                                             \
    X(float, GridSnap, 1.0f)                                                                                 \
    X(float, ObjSnap, 10.0f)                                                                                 \
    X(bool, GridSnapEnabled, true)                                                                           \
    X(bool, ObjSnapEnabled, true)                                                                            \
    X(float, DisplayTolerance, 1.0f)                                                                         \
    X(float, DragSelThreshold, 2.0f)                                                                         \
    X(float, ClickSelTolerance, 3.0f)                                                                        \
    X(bool, SaveDragHandleStates, false)                                                                     \
    X(bool, RevertToSelectModeAfterShape, false)                                                             \
    X(float, ControlMoveIncrement, 1.0f)                                                                     \
    X(float, NormalMoveIncrement, 5.0f)                                                                      \
    X(float, ShiftMoveIncrement, 20.0f)

#define KW_PREFS_HANDLE_FIELDS(X)                                                                            \
    X(bool, ShowScaleHandles, true)                                                                          \
    X(bool, ShowMoveHandles, true)                                                                           \
    X(bool, ShowRotateHandles, true)                                                                         \
    X(bool, ShowShearHandles, true)

#define KW_PREFS_CAMERA_FIELDS(X)                                                                            \
    X(bool, UseDefaultCameraCapture, false)                                                                  \
    X(bool, UseHighestCameraRes, true)                                                                       \
    X(bool, ColorCameraView, true)                                                                           \
    X(bool, CameraRotate90, false)                                                                           \
    X(float, CameraPreviewFps, 2.5f)                                                                         \
    X(float, CameraModeFps, 1.0f)                                                                            \
    X(QString, WeCreatCameraAddress, QStringLiteral("192.168.200.1"))                                        \
    X(QString, WeCreatLocalAddress, QStringLiteral("192.168.200.2"))

#define KW_PREFS_FILE_FIELDS(X)                                                                              \
    X(bool, UseSystemClipboard, true)                                                                        \
    X(bool, BypassSystemDialogs, false)                                                                      \
    X(bool, UseExternalFileDialog, false)                                                                    \
    X(bool, LooseColorMatch, true)                                                                           \
    X(bool, MatchToolLayerColors, false)                                                                     \
    X(bool, DiscardOutOfBoundsShapes, true)                                                                  \
    X(bool, LoadDefaultCutLayers, true)                                                                      \
    X(bool, GroupImportedShapes, false)                                                                      \
    X(bool, SelectImportedShapes, true)                                                                      \
    X(bool, CenterImportedShapes, false)                                                                     \
    X(bool, ImportHiddenAILayers, false)                                                                     \
    X(float, OutputTolerance, 0.05f)                                                                         \
    X(qint32, DXFUnits, 0)                                                                                   \
    X(bool, DXFAutoDetectUnits, true)                                                                        \
    X(float, DXFAutoClose, 0.01f)                                                                            \
    X(bool, DXFExportArcs, true)                                                                             \
    X(bool, DxfIgnoreText, false)                                                                            \
    X(bool, Svg96dpi, true)                                                                                  \
    X(bool, SvgAutoDpi, true)                                                                                \
    X(bool, Hpgl_1000, false)                                                                                \
    X(bool, DeleteAfterTrace, false)                                                                         \
    X(bool, SaveSelectionPrefsToProject, false)                                                              \
    X(bool, SaveJobOriginPrefsToProject, false)                                                              \
    X(qint32, ProjectSaveVersion, 1)                                                                         \
    X(bool, SimpleProjectSetting, true)                                                                      \
    X(qint32, AutoSaveSeconds, 120)                                                                          \
    X(QString, NestingPageUrl, QString())

#define KW_PREFS_FONT_FIELDS(X)                                                                              \
    X(QString, DefaultFontName, QStringLiteral("Arial"))                                                     \
    X(float, DefaultFontHeight, 25.0f)                                                                       \
    X(QString, SHXPath, QString())                                                                           \
    X(bool, Fonts_ShowTTF, true)                                                                             \
    X(bool, Fonts_ShowSHX, true)                                                                             \
    X(QList<KWFont>, FontFavorites, QList<KWFont>())                                                         \
    X(QList<KWFont>, FontRecents, QList<KWFont>())                                                           \
    X(QList<KWFont>, FontsHidden, QList<KWFont>())

#define KW_PREFS_DIALOG_FIELDS(X)                                                                            \
    X(qint32, OffsetDirection, 0)                                                                            \
    X(qint32, OffsetCorners, 0)                                                                              \
    X(float, OffsetDistance, 5.0f)                                                                           \
    X(bool, OffsetOuterOnly, false)                                                                          \
    X(bool, OffsetSelectOutput, false)                                                                       \
    X(bool, OffsetDeleteOriginals, false)                                                                    \
    X(bool, OffsetOptimizeOutput, false)                                                                     \
    X(bool, DockMoveAsGroup, true)                                                                           \
    X(bool, DockLockInner, true)                                                                             \
    X(float, DockPadding, 0.0f)                                                                              \
    X(float, GridArray_XSpace, 5.0f)                                                                         \
    X(float, GridArray_YSpace, 5.0f)                                                                         \
    X(bool, GridArray_XReverse, false)                                                                       \
    X(bool, GridArray_YReverse, false)                                                                       \
    X(bool, GridArray_BetweenCentersX, false)                                                                \
    X(bool, GridArray_BetweenCentersY, false)                                                                \
    X(bool, GridArray_CreateVirtual, false)                                                                  \
    X(bool, GridArray_XShiftByHalf, false)                                                                   \
    X(bool, GridArray_YShiftByHalf, false)                                                                   \
    X(bool, GridArray_RandomOrientation, false)                                                              \
    X(qint32, GridArray_RandomSeed, 0)                                                                       \
    X(bool, GridArray_SelectResults, true)                                                                   \
    X(bool, GridArray_GroupResults, true)                                                                    \
    X(float, RadialArral_Start, 0.0f)                                                                        \
    X(float, RadialArral_End, 360.0f)                                                                        \
    X(qint32, RadialArray_NumCopies, 8)                                                                      \
    X(bool, RadialArray_RotateCopies, true)                                                                  \
    X(bool, RadialArray_UseLastAsCenter, true)                                                               \
    X(bool, RadialArray_SelectResults, true)                                                                 \
    X(bool, RadialArray_GroupResults, false)                                                                 \
    X(bool, PreviewShowTraversals, true)                                                                     \
    X(bool, PreviewShadeByPower, false)                                                                      \
    X(bool, PreviewInverted, false)                                                                          \
    X(float, PreviewRapidRate, 200.0f)                                                                       \
    X(qint32, PreviewPlaySpeed, 0)                                                                           \
    X(qint32, Frame_Mode, 1)                                                                                 \
    X(bool, Frame_Individually, true)                                                                        \
    X(bool, Frame_OutsideOnly, true)                                                                         \
    X(bool, Frame_ImageBounds, false)                                                                        \
    X(bool, Frame_ToolsOnly, false)                                                                          \
    X(qint32, LastBarCode_EvalType, 0)                                                                       \
    X(qint32, LastBarCode_VarOffset, 0)                                                                      \
    X(qint32, LastBarCode_CodeType, 58)                                                                      \
    X(bool, LastBarCode_ShowText, true)                                                                      \
    X(qint32, LastBarCode_Opt1, -1)                                                                          \
    X(qint32, LastBarCode_Opt2, 0)                                                                           \
    X(qint32, LastBarCode_Opt3, 0)                                                                           \
    X(bool, LastBarCode_ProcessControlChars, false)                                                          \
    X(qint32, LastBarCode_InputMode, 0)

#define KW_PREFS_OPTIMIZE_FIELDS(X)                                                                          \
    X(qint32, Optimize_ByLayer, 0)                                                                           \
    X(qint32, Optimize_ByGroup, -1)                                                                          \
    X(qint32, Optimize_ByPriority, 1)                                                                        \
    X(qint32, Optimize_WhichDirection, 0)                                                                    \
    X(bool, Optimize_OptimizeCuts, true)                                                                     \
    X(bool, Optimize_InnerToOuter, true)                                                                     \
    X(bool, Optimize_CutPriority, true)                                                                      \
    X(bool, Optimize_ByDirection, false)                                                                     \
    X(bool, Optimize_ReduceTravel, true)                                                                     \
    X(bool, Optimize_HideBacklash, false)                                                                    \
    X(bool, Optimize_ReduceDirChanges, false)                                                                \
    X(bool, Optimize_OptimalEntryPoint, false)                                                               \
    X(bool, Optimize_ChooseCorners, false)                                                                   \
    X(bool, Optimize_AllowReverse, true)                                                                     \
    X(bool, Optimize_RemoveOverlaps, false)                                                                  \
    X(float, Optimize_OverlapDist, 0.025f)                                                                   \
    X(bool, Optimize_CutSelected, false)                                                                     \
    X(bool, Optimize_UseSelectedOrigin, false)

#define KW_PREFS_JOB_FIELDS(X)                                                                               \
    X(bool, PlayFailedTransferSound, true)                                                                   \
    X(bool, SaveJobLog, false)                                                                               \
    X(bool, IgnoreStartIfMonitorOff, false)                                                                  \
    X(bool, AutoCheckForUpdates, true)                                                                       \
    X(qint32, LastUpdateCheck, 0)                                                                            \
    X(QString, LastUpdateCheckDate, QString())                                                               \
    X(bool, ShowAlarm2Helper, true)                                                                          \
    X(bool, ShowConnectionLostHelper, true)                                                                  \
    X(bool, ShowWin32Warning, true)                                                                          \
    X(bool, ShowLinuxEOLWarning, true)                                                                       \
    X(bool, ShowLockedShapesWarning, true)                                                                   \
    X(QString, LastAcceptedEULA, QString())                                                                  \
    X(QString, CompatWarningHash, QString())

#define KW_PREFS_PATH_FIELDS(X)                                                                              \
    X(QString, LastProjectPath, QString())                                                                   \
    X(QString, LastImportPath, QString())                                                                    \
    X(QString, LastLibraryPath, QString())                                                                   \
    X(QString, LastArtLibraryPath, QString())                                                                \
    X(QString, LastCSVPath, QString())                                                                       \
    X(QString, LastExportPath, QString())                                                                    \
    X(QString, LastExportType, QString())                                                                    \
    X(QString, LastMachineSettingsPath, QString())                                                           \
    X(QStringList, RecentFiles, QStringList())                                                               \
    X(QStringList, MaterialLibraries, QStringList())                                                         \
    X(QStringList, ArtLibraries, QStringList())                                                              \
    X(QStringList, SerialPortExcludes, QStringList())

// Screen coordinates; -1 means nothing is stored and the window places itself.
#define KW_PREFS_WINDOW_FIELDS(X)                                                                            \
    X(QByteArray, WindowState, QByteArray())                                                                 \
    X(float, WindowPosX, -1.0f)                                                                              \
    X(float, WindowPosY, -1.0f)                                                                              \
    X(float, WindowSizeX, -1.0f)                                                                             \
    X(float, WindowSizeY, -1.0f)                                                                             \
    X(bool, WindowIsMaximized, false)                                                                        \
    X(QString, WindowScreenHash, QString())                                                                  \
    X(float, WindowScale, 0.0f)                                                                              \
    X(float, PreviewPosX, -1.0f)                                                                             \
    X(float, PreviewPosY, -1.0f)                                                                             \
    X(float, PreviewSizeX, -1.0f)                                                                            \
    X(float, PreviewSizeY, -1.0f)                                                                            \
    X(float, AdjustImgPosX, -1.0f)                                                                           \
    X(float, AdjustImgPosY, -1.0f)                                                                           \
    X(float, AdjustImgSizeX, -1.0f)                                                                          \
    X(float, AdjustImgSizeY, -1.0f)                                                                          \
    X(float, MachineSettingsPosX, -1.0f)                                                                     \
    X(float, MachineSettingsPosY, -1.0f)                                                                     \
    X(float, MachineSettingsSizeX, -1.0f)                                                                    \
    X(float, MachineSettingsSizeY, -1.0f)                                                                    \
    X(float, BoolHelpPosX, -1.0f)                                                                            \
    X(float, BoolHelpPosY, -1.0f)                                                                            \
    X(float, MeasurePosX, -1.0f)                                                                             \
    X(float, MeasurePosY, -1.0f)

// The device list itself is not a row: it is copied deeply.
#define KW_PREFS_DEVICE_FIELDS(X) X(qint32, DefaultDevice, -1)

// Every saved field except the handle switches and the device list.
#define KW_PREFS_SAVED_FIELDS(X)                                                                             \
    KW_PREFS_DISPLAY_FIELDS(X)                                                                               \
    KW_PREFS_GEOMETRY_FIELDS(X)                                                                              \
    KW_PREFS_GRID_FIELDS(X)                                                                                  \
    KW_PREFS_CAMERA_FIELDS(X)                                                                                \
    KW_PREFS_FILE_FIELDS(X)                                                                                  \
    KW_PREFS_FONT_FIELDS(X)                                                                                  \
    KW_PREFS_DIALOG_FIELDS(X)                                                                                \
    KW_PREFS_OPTIMIZE_FIELDS(X)                                                                              \
    KW_PREFS_JOB_FIELDS(X)                                                                                   \
    KW_PREFS_PATH_FIELDS(X)                                                                                  \
    KW_PREFS_WINDOW_FIELDS(X)                                                                                \
    KW_PREFS_DEVICE_FIELDS(X)

// Run-time fields that copying carries over; never saved.
#define KW_PREFS_COPIED_RUNTIME_FIELDS(X)                                                                    \
    X(bool, DeviceMirrorX, false)                                                                            \
    X(bool, DeviceMirrorY, false)                                                                            \
    X(bool, ShowHiddenFonts, false)                                                                          \
    X(qint32, CurrentUnits, 0)

// The user's application preferences. One live instance per process: the
// main window creates it, publishes it with SetAppPrefs and frees it. GUI
// thread only.
struct AppPrefs
{
#define KW_PREFS_DECLARE(type, name, initial) type name = initial;
    KW_PREFS_SAVED_FIELDS(KW_PREFS_DECLARE)
    KW_PREFS_HANDLE_FIELDS(KW_PREFS_DECLARE)
    KW_PREFS_COPIED_RUNTIME_FIELDS(KW_PREFS_DECLARE)
#undef KW_PREFS_DECLARE

    // Owned; deleted by ClearDevices, the destructor and copying.
    QList<DeviceRecord*> DeviceList;

    // Run-time fields that copying leaves alone.
    qint32 ToolButtonSizeMin = -5;
    qint32 ToolButtonSizeMax = 5;
    qint32 FontOffsetMin = -4;
    qint32 FontOffsetMax = 4;
    bool HighDpiScaling = false;
    QString LastCalibrationAxis = QStringLiteral("X");
    QMap<QString, double> AxisCalibrationValues;
    bool ImageDataSharing = true;
    QString SystemThemeLabel = SystemThemeText();
    bool ThemeChangePending = false;
    QStringList ThemeNames;
    QMap<QString, QString> ThemeFiles;

    AppPrefs();
    ~AppPrefs();
    // Copies every saved field and the copied run-time fields; the handle
    // switches only when other.SaveDragHandleStates is set; devices deeply.
    AppPrefs& operator=(const AppPrefs& other);
    // A plain copy would share the owned device records.
    AppPrefs(const AppPrefs&) = delete;

    void ClearDevices();
    // Newest first, slashes only, one entry per path ignoring case, at most 24.
    void AddRecentFile(const QString& path);
    // The font lists compare kind (SHX or not) and basename, and keep only
    // those two of an added font. Each change announces a font-database
    // change so that the font lists rebuild.
    // Newest first unless already listed, at most 3.
    void AddRecentFont(const KWFont& font);
    // Favourites and hidden fonts stay sorted by name ignoring case.
    void AddFavoriteFont(const KWFont& font);
    void RemoveFavoriteFont(const KWFont& font);
    void AddHiddenFont(const KWFont& font);
    void RemoveHiddenFont(const KWFont& font);
    bool IsFontHidden(const KWFont& font) const;
    QString GetThemeDisplayName() const;

    // --- JSON form (AppPrefsJson.cpp) ---
    // Writes every saved field, the device list and the layer settings into
    // `obj`; MaterialLibraries, ArtLibraries and SerialPortExcludes only when
    // they hold an entry.
    void ToJson(QJsonObject& obj) const;
    // Takes each member whose JSON type matches; the others keep their
    // values. Also switches the global units and reads the layer settings
    // into the layer lists. Always true.
    bool FromJson(const QJsonObject& obj);
    // Appends the devices of obj's "DeviceList", each with a GUID and a
    // display name no device of the list has yet (the former name kept as
    // its previous name). The last device of the list, or null when nothing
    // was added.
    DeviceRecord* ImportDeviceList(QJsonObject obj);
    // A GUID no device of the list has.
    QString NewDeviceGuid() const;

    // --- device profiles (DeviceProfileFile.cpp) ---
    // Deletes the devices whose type is not registered (and null entries),
    // last to first. A removal below an in-range default index lowers it by
    // one, so the same device stays default; removing the default device
    // itself makes the first device the default.
    void RemoveUnknownDevices();
    // Imports a "kwdev" file (a JSON object whose "DeviceList" is read as by
    // ImportDeviceList). The last device added, or null: unreadable, empty
    // or oversized files import nothing silently; broken JSON is logged.
    DeviceRecord* ImportDeviceProfileFile(const QString& path);
    // Index of the device the window's device box made current; run-time
    // only (set by the window when it switches devices, never saved).
    qint32 CurrentDeviceIndex = -1;
    // --- end of device profiles ---

    // --- files (PrefsFiles.cpp) ---
    // 0 read, 1 no such file, 2 unreadable or not JSON.
    int LoadFromFile(const QString& path);
    // Writes path + ".new" completely, keeps the previous file as
    // path + ".old" and renames the new file over the path. Any failure
    // returns false and leaves the file at `path` as it was.
    bool SaveToFile(const QString& path) const;

    // --- device-backed view settings (AppPrefsDevice.cpp) ---
    // Getters prefer the current device's value of the same key and keep it
    // as the preference; setters store both.
    qint32 GetAlignH();
    void SetAlignH(qint32 value);
    qint32 GetAlignV();
    void SetAlignV(qint32 value);
    qint32 GetCutOrigin();
    void SetCutOrigin(qint32 value);
    float GetSupportHeight();
    void SetSupportHeight(float value);
    qint32 GetGridShade();
    void SetGridShade(qint32 value);
    float GetGridSpacing();
    void SetGridSpacing(float value);
    float GetGridSnap();
    void SetGridSnap(float value);
    bool GetGridSnapEnabled();
    void SetGridSnapEnabled(bool value);
    float GetObjSnap();
    void SetObjSnap(float value);
    bool GetObjSnapEnabled();
    void SetObjSnapEnabled(bool value);
    float GetClickSelTolerance();
    void SetClickSelTolerance(float value);
    // The current device's units; a device that has none adopts the default
    // units. CurrentUnits follows.
    qint32 GetUnits();
    void SetUnits(qint32 value);
    // The saved "units" alone.
    qint32 GetDefaultUnits() const
    {
        return units;
    }
    void SetDefaultUnits(qint32 value)
    {
        units = value;
    }
    // The job origin of a rectangle by the alignment (y points up: AlignV 0
    // is the top edge), mirrored with the current device.
    Point2 GetJobOriginPoint(const Rect2& rect);
    // Swaps the outer alignments of a mirrored axis; 1 stays 1.
    void MirrorAlignment(qint32& alignH, qint32& alignV) const;
    // Rounds each coordinate to the grid snap distance (halves away from
    // zero) while grid snapping is on and the distance is not 0.
    void SnapToGrid(Point2& p);

    // The translated label of the operating system's theme.
    static QString SystemThemeText();
    // The point with x negated when the current device mirrors X, y when it
    // mirrors Y; unchanged without a current device.
    static Point2 ApplyAxisMirror(const Point2& p);

    static constexpr int MaxRecentFiles = 24;
    static constexpr int MaxRecentFonts = 3;
};

// Readers of one typed member: true and the value in `target` only when the
// key exists and holds the matching JSON type (a number for int and float);
// otherwise `target` keeps its value. Ints are truncated toward zero.
bool ReadPrefInt(const QJsonObject& obj, QLatin1StringView key, qint32& target);
bool ReadPrefFloat(const QJsonObject& obj, QLatin1StringView key, float& target);
bool ReadPrefString(const QJsonObject& obj, QLatin1StringView key, QString& target);
bool ReadPrefBool(const QJsonObject& obj, QLatin1StringView key, bool& target);

// The live preferences; null until the main window creates them. On a
// thread running with ScopedThreadPrefs, that thread's copy.
AppPrefs* GetAppPrefs();
void SetAppPrefs(AppPrefs* prefs);

// A copy of the live preferences, taken on the window thread; null without
// them.
std::shared_ptr<AppPrefs> CopyAppPrefs();
// A worker that reads a file while the window goes on taking input (and may
// change the preferences) reads the copy made when its work began: while
// this lives, GetAppPrefs answers `prefs` on the thread that made it.
class ScopedThreadPrefs
{
public:
    explicit ScopedThreadPrefs(AppPrefs* prefs);
    ~ScopedThreadPrefs();
    ScopedThreadPrefs(const ScopedThreadPrefs&) = delete;
    ScopedThreadPrefs& operator=(const ScopedThreadPrefs&) = delete;

private:
    AppPrefs* m_previous;
};

// The current device record (not owned); null when none is selected.
DeviceRecord* GetCurrentDevice();
// The devices of the preferences whose type is registered; 0 without
// preferences.
int CountUsableDevices(const AppPrefs* prefs);
void SetCurrentDevice(DeviceRecord* device);

// Tolerances for geometry and drawing; the defaults while no preferences exist.
float OutputTolerance();
float DisplayTolerance();

// Asks for the controller's error sound when PlayFailedTransferSound is on
// (also while no preferences exist, as that is the default). Any thread.
void NotifyTransferFailed();

// Until the theme service exists no theme counts as applied; it installs its
// two queries here.
using ThemeAppliedFn = bool (*)();
using ThemeNameFn = QString (*)();
void SetAppliedThemeQuery(ThemeAppliedFn isApplied, ThemeNameFn name);
