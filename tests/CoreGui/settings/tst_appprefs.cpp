/*
 * Pins down the behaviour of AppPrefs: the defaults of a new record, the lists of recent files and
 * fonts, what assignment copies and what stays with the target, who owns the device records, which
 * theme name is shown and when a failed transfer posts an event. Several tests publish local
 * objects through process-wide setters such as SetAppPrefs and SetCurrentDevice, and cleanup()
 * takes them back after each run. Where a test has a partner ending in _data, QtTest calls that
 * first and then runs the test once per row.
 */
#include "CoreGui/settings/AppPrefs.h"

#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "support/PrefsFixtures.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace
{
// Answer given by FakeThemeApplied(). cleanup() does not reset it, so themeDisplayName sets it
// anew for each row.
bool g_fakeThemeApplied = false;
// SetAppliedThemeQuery is given plain function pointers, which carry no state, so the answer has
// to come from a global.
bool FakeThemeApplied()
{
    return g_fakeThemeApplied;
}
// Differs from the chosen name and the system label in themeDisplayName, so the result shows which
// source was used.
QString FakeThemeName()
{
    return QStringLiteral("Midnight");
}
} // namespace

class TestAppPrefs : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void freshRecordDefaults();
    void savedFieldsHaveTheFileDefaults();
    void globalsAndTolerances();

    void addRecentFile_data();
    void addRecentFile();
    void addRecentFileCap();

    void addRecentFont_data();
    void addRecentFont();
    void favoriteAndHiddenLists();
    void isFontHidden_data();
    void isFontHidden();

    void copyCarriesSavedAndCopiedFields();
    void copyHandleSwitches_data();
    void copyHandleSwitches();
    void copyDevicesDeeply();
    void clearDevicesDropsCurrentDevice();

    void themeDisplayName_data();
    void themeDisplayName();

    void notifyTransferFailed_data();
    void notifyTransferFailed();
};

// QtTest calls this by its name after each test function and each data row, also after a failed
// one. By then the test's locals are gone, so a pointer left in these globals would refer to a
// dead object in the next test.
void TestAppPrefs::cleanup()
{
    SetAppPrefs(nullptr);
    SetCurrentDevice(nullptr);
    SetEventReceiver(nullptr);
    // Puts back the state without a theme service, which one row of themeDisplayName depends on.
    SetAppliedThemeQuery(nullptr, nullptr);
}

// Samples the defaults, saved and run-time ones alike, on a record nobody has touched; the
// complete check of the saved fields follows in the next test.
void TestAppPrefs::freshRecordDefaults()
{
    const AppPrefs p;
    // The third argument is the disambiguation text and takes part in the translation lookup, so
    // it has to match the one used for the label. With no translation installed the result is
    // plain "System Theme".
    const QString systemTheme = QCoreApplication::translate("AppPrefs", "System Theme",
                                                            "Match Operating System color theme / palette");
    // "SYSTEM" stands in the path field as a marker for the system theme; it is not a file name.
    QCOMPARE(p.ThemePath, QStringLiteral("SYSTEM"));
    QCOMPARE(p.ThemeName, systemTheme);
    QCOMPARE(p.SystemThemeLabel, systemTheme);
    QCOMPARE(p.DefaultFontName, QStringLiteral("Arial"));
    QCOMPARE(p.DefaultDevice, -1);
    QCOMPARE(p.AutoSaveSeconds, 120);
    QCOMPARE(p.GridShade, 224);
    QCOMPARE(p.OutputTolerance, 0.05f);
    QCOMPARE(p.DisplayTolerance, 1.0f);
    QCOMPARE(p.LastBarCode_CodeType, 58);
    QCOMPARE(p.WindowPosX, -1.0f);
    QCOMPARE(p.RadialArral_End, 360.0f);
    QVERIFY(p.ShowScaleHandles && p.ShowMoveHandles && p.ShowRotateHandles && p.ShowShearHandles);
    QVERIFY(p.DeviceList.isEmpty());
    QVERIFY(p.RecentFiles.isEmpty());

    // The fields from here on are run-time ones that the table in savedFieldsHaveTheFileDefaults
    // does not contain, so this is where their defaults are checked.
    QVERIFY(p.ImageDataSharing);
    QVERIFY(!p.DeviceMirrorX && !p.DeviceMirrorY);
    QCOMPARE(p.ToolButtonSizeMin, -5);
    QCOMPARE(p.ToolButtonSizeMax, 5);
    QCOMPARE(p.FontOffsetMin, -4);
    QCOMPARE(p.FontOffsetMax, 4);
    QCOMPARE(p.LastCalibrationAxis, QStringLiteral("X"));
    QVERIFY(!p.ThemeChangePending);
}

// Compares in both directions: a row without a field fails inside the loop, and a field without a
// row fails at the end. Adding, renaming or retyping a saved field therefore needs a matching edit
// in this table.
void TestAppPrefs::savedFieldsHaveTheFileDefaults()
{
    // The default theme name is translated text, so the table takes it from the same lookup
    // instead of a fixed English string.
    const QString systemTheme = QCoreApplication::translate("AppPrefs", "System Theme",
                                                            "Match Operating System color theme / palette");
    // Every "prefs.ini" key with the default of a fresh record, written out
    // here; font lists show as lists of names.
    const QList<QPair<QString, QVariant>> expected{
        {"SimpleMode", QVariant(false)},
        {"ShowDockWindowHelp", QVariant(true)},
        {"NodeCursorSize", QVariant(qint32(0))},
        {"ToolButtonSize", QVariant(qint32(2))},
        {"ToolButtonSizeHDPI", QVariant(qint32(0))},
        {"DisplayFontHeight", QVariant(7.0f)},
        {"DisplayFontOffsetHDPI", QVariant(0.0f)},
        {"Antialiasing", QVariant(true)},
        {"FilledView", QVariant(false)},
        {"ReduceMotion", QVariant(false)},
        {"ShowFullSpanCursor", QVariant(false)},
        {"DarkBackground", QVariant(false)},
        {"ShowPaletteLabels", QVariant(true)},
        {"InvertMouseZoom", QVariant(false)},
        {"UseGestures", QVariant(false)},
        {"ShowRotaryOnMain", QVariant(false)},
        {"ShowCylinderCorrectionOnMain", QVariant(false)},
        {"ShowLaserPosition", QVariant(false)},
        {"ShowCenterCross", QVariant(false)},
        {"EnableRTL", QVariant(false)},
        {"AlwaysTextDlg", QVariant(false)},
        {"NoStartKeyboardFocus", QVariant(true)},
        {"Language", QVariant(QString())},
        {"ThemeName", QVariant(systemTheme)},
        {"ThemePath", QVariant(QStringLiteral("SYSTEM"))},
        {"units", QVariant(qint32(0))},
        {"AlignH", QVariant(qint32(2))},
        {"AlignV", QVariant(qint32(0))},
        {"AnchorH", QVariant(qint32(1))},
        {"AnchorV", QVariant(qint32(1))},
        {"LockAspect", QVariant(true)},
        {"CutOrigin", QVariant(qint32(2))},
        {"SupportHeight", QVariant(10.0f)},
        {"GridShade", QVariant(qint32(224))},
        {"GridSpacing", QVariant(10.0f)},
        {"GridSnap", QVariant(1.0f)},
        {"ObjSnap", QVariant(10.0f)},
        {"GridSnapEnabled", QVariant(true)},
        {"ObjSnapEnabled", QVariant(true)},
        {"DisplayTolerance", QVariant(1.0f)},
        {"DragSelThreshold", QVariant(2.0f)},
        {"ClickSelTolerance", QVariant(3.0f)},
        {"SaveDragHandleStates", QVariant(false)},
        {"ShowScaleHandles", QVariant(true)},
        {"ShowMoveHandles", QVariant(true)},
        {"ShowRotateHandles", QVariant(true)},
        {"ShowShearHandles", QVariant(true)},
        {"RevertToSelectModeAfterShape", QVariant(false)},
        {"ControlMoveIncrement", QVariant(1.0f)},
        {"NormalMoveIncrement", QVariant(5.0f)},
        {"ShiftMoveIncrement", QVariant(20.0f)},
        {"UseDefaultCameraCapture", QVariant(false)},
        {"UseHighestCameraRes", QVariant(true)},
        {"ColorCameraView", QVariant(true)},
        {"CameraRotate90", QVariant(false)},
        {"CameraPreviewFps", QVariant(2.5f)},
        {"CameraModeFps", QVariant(1.0f)},
        {"WeCreatCameraAddress", QVariant(QStringLiteral("192.168.200.1"))},
        {"WeCreatLocalAddress", QVariant(QStringLiteral("192.168.200.2"))},
        {"UseSystemClipboard", QVariant(true)},
        {"BypassSystemDialogs", QVariant(false)},
        {"UseExternalFileDialog", QVariant(false)},
        {"LooseColorMatch", QVariant(true)},
        {"MatchToolLayerColors", QVariant(false)},
        {"DiscardOutOfBoundsShapes", QVariant(true)},
        {"LoadDefaultCutLayers", QVariant(true)},
        {"GroupImportedShapes", QVariant(false)},
        {"SelectImportedShapes", QVariant(true)},
        {"CenterImportedShapes", QVariant(false)},
        {"ImportHiddenAILayers", QVariant(false)},
        {"OutputTolerance", QVariant(0.05f)},
        {"DXFUnits", QVariant(qint32(0))},
        {"DXFAutoDetectUnits", QVariant(true)},
        {"DXFAutoClose", QVariant(0.01f)},
        {"DXFExportArcs", QVariant(true)},
        {"DxfIgnoreText", QVariant(false)},
        {"Svg96dpi", QVariant(true)},
        {"SvgAutoDpi", QVariant(true)},
        {"Hpgl_1000", QVariant(false)},
        {"DeleteAfterTrace", QVariant(false)},
        {"SaveSelectionPrefsToProject", QVariant(false)},
        {"SaveJobOriginPrefsToProject", QVariant(false)},
        {"ProjectSaveVersion", QVariant(qint32(1))},
        {"SimpleProjectSetting", QVariant(true)},
        {"AutoSaveSeconds", QVariant(qint32(120))},
        {"NestingPageUrl", QVariant(QString())},
        {"DefaultFontName", QVariant(QStringLiteral("Arial"))},
        {"DefaultFontHeight", QVariant(25.0f)},
        {"SHXPath", QVariant(QString())},
        {"Fonts_ShowTTF", QVariant(true)},
        {"Fonts_ShowSHX", QVariant(true)},
        {"FontFavorites", QVariant(QStringList())},
        {"FontRecents", QVariant(QStringList())},
        {"FontsHidden", QVariant(QStringList())},
        {"OffsetDirection", QVariant(qint32(0))},
        {"OffsetCorners", QVariant(qint32(0))},
        {"OffsetDistance", QVariant(5.0f)},
        {"OffsetOuterOnly", QVariant(false)},
        {"OffsetSelectOutput", QVariant(false)},
        {"OffsetDeleteOriginals", QVariant(false)},
        {"OffsetOptimizeOutput", QVariant(false)},
        {"DockMoveAsGroup", QVariant(true)},
        {"DockLockInner", QVariant(true)},
        {"DockPadding", QVariant(0.0f)},
        {"GridArray_XSpace", QVariant(5.0f)},
        {"GridArray_YSpace", QVariant(5.0f)},
        {"GridArray_XReverse", QVariant(false)},
        {"GridArray_YReverse", QVariant(false)},
        {"GridArray_BetweenCentersX", QVariant(false)},
        {"GridArray_BetweenCentersY", QVariant(false)},
        {"GridArray_CreateVirtual", QVariant(false)},
        {"GridArray_XShiftByHalf", QVariant(false)},
        {"GridArray_YShiftByHalf", QVariant(false)},
        {"GridArray_RandomOrientation", QVariant(false)},
        {"GridArray_RandomSeed", QVariant(qint32(0))},
        {"GridArray_SelectResults", QVariant(true)},
        {"GridArray_GroupResults", QVariant(true)},
        {"RadialArral_Start", QVariant(0.0f)},
        {"RadialArral_End", QVariant(360.0f)},
        {"RadialArray_NumCopies", QVariant(qint32(8))},
        {"RadialArray_RotateCopies", QVariant(true)},
        {"RadialArray_UseLastAsCenter", QVariant(true)},
        {"RadialArray_SelectResults", QVariant(true)},
        {"RadialArray_GroupResults", QVariant(false)},
        {"PreviewShowTraversals", QVariant(true)},
        {"PreviewShadeByPower", QVariant(false)},
        {"PreviewInverted", QVariant(false)},
        {"PreviewRapidRate", QVariant(200.0f)},
        {"PreviewPlaySpeed", QVariant(qint32(0))},
        {"Frame_Mode", QVariant(qint32(1))},
        {"Frame_Individually", QVariant(true)},
        {"Frame_OutsideOnly", QVariant(true)},
        {"Frame_ImageBounds", QVariant(false)},
        {"Frame_ToolsOnly", QVariant(false)},
        {"LastBarCode_EvalType", QVariant(qint32(0))},
        {"LastBarCode_VarOffset", QVariant(qint32(0))},
        {"LastBarCode_CodeType", QVariant(qint32(58))},
        {"LastBarCode_ShowText", QVariant(true)},
        {"LastBarCode_Opt1", QVariant(qint32(-1))},
        {"LastBarCode_Opt2", QVariant(qint32(0))},
        {"LastBarCode_Opt3", QVariant(qint32(0))},
        {"LastBarCode_ProcessControlChars", QVariant(false)},
        {"LastBarCode_InputMode", QVariant(qint32(0))},
        {"Optimize_ByLayer", QVariant(qint32(0))},
        {"Optimize_ByGroup", QVariant(qint32(-1))},
        {"Optimize_ByPriority", QVariant(qint32(1))},
        {"Optimize_WhichDirection", QVariant(qint32(0))},
        {"Optimize_OptimizeCuts", QVariant(true)},
        {"Optimize_InnerToOuter", QVariant(true)},
        {"Optimize_CutPriority", QVariant(true)},
        {"Optimize_ByDirection", QVariant(false)},
        {"Optimize_ReduceTravel", QVariant(true)},
        {"Optimize_HideBacklash", QVariant(false)},
        {"Optimize_ReduceDirChanges", QVariant(false)},
        {"Optimize_OptimalEntryPoint", QVariant(false)},
        {"Optimize_ChooseCorners", QVariant(false)},
        {"Optimize_AllowReverse", QVariant(true)},
        {"Optimize_RemoveOverlaps", QVariant(false)},
        {"Optimize_OverlapDist", QVariant(0.025f)},
        {"Optimize_CutSelected", QVariant(false)},
        {"Optimize_UseSelectedOrigin", QVariant(false)},
        {"PlayFailedTransferSound", QVariant(true)},
        {"SaveJobLog", QVariant(false)},
        {"IgnoreStartIfMonitorOff", QVariant(false)},
        {"AutoCheckForUpdates", QVariant(true)},
        {"LastUpdateCheck", QVariant(qint32(0))},
        {"LastUpdateCheckDate", QVariant(QString())},
        {"ShowAlarm2Helper", QVariant(true)},
        {"ShowConnectionLostHelper", QVariant(true)},
        {"ShowWin32Warning", QVariant(true)},
        {"ShowLinuxEOLWarning", QVariant(true)},
        {"ShowLockedShapesWarning", QVariant(true)},
        {"LastAcceptedEULA", QVariant(QString())},
        {"CompatWarningHash", QVariant(QString())},
        {"LastProjectPath", QVariant(QString())},
        {"LastImportPath", QVariant(QString())},
        {"LastLibraryPath", QVariant(QString())},
        {"LastArtLibraryPath", QVariant(QString())},
        {"LastCSVPath", QVariant(QString())},
        {"LastExportPath", QVariant(QString())},
        {"LastExportType", QVariant(QString())},
        {"LastMachineSettingsPath", QVariant(QString())},
        {"RecentFiles", QVariant(QStringList())},
        {"MaterialLibraries", QVariant(QStringList())},
        {"ArtLibraries", QVariant(QStringList())},
        {"SerialPortExcludes", QVariant(QStringList())},
        {"WindowState", QVariant(QByteArray())},
        {"WindowPosX", QVariant(-1.0f)},
        {"WindowPosY", QVariant(-1.0f)},
        {"WindowSizeX", QVariant(-1.0f)},
        {"WindowSizeY", QVariant(-1.0f)},
        {"WindowIsMaximized", QVariant(false)},
        {"WindowScreenHash", QVariant(QString())},
        {"WindowScale", QVariant(0.0f)},
        {"PreviewPosX", QVariant(-1.0f)},
        {"PreviewPosY", QVariant(-1.0f)},
        {"PreviewSizeX", QVariant(-1.0f)},
        {"PreviewSizeY", QVariant(-1.0f)},
        {"AdjustImgPosX", QVariant(-1.0f)},
        {"AdjustImgPosY", QVariant(-1.0f)},
        {"AdjustImgSizeX", QVariant(-1.0f)},
        {"AdjustImgSizeY", QVariant(-1.0f)},
        {"MachineSettingsPosX", QVariant(-1.0f)},
        {"MachineSettingsPosY", QVariant(-1.0f)},
        {"MachineSettingsSizeX", QVariant(-1.0f)},
        {"MachineSettingsSizeY", QVariant(-1.0f)},
        {"BoolHelpPosX", QVariant(-1.0f)},
        {"BoolHelpPosY", QVariant(-1.0f)},
        {"MeasurePosX", QVariant(-1.0f)},
        {"MeasurePosY", QVariant(-1.0f)},
        {"DefaultDevice", QVariant(qint32(-1))},

    };
    const AppPrefs p;
    // A working copy that the loop empties row by row.
    QMap<QString, QVariant> fields = SavedFields(p);
    for (const auto& [key, value] : expected)
    {
        // Has to come before take(), which returns an invalid QVariant for an unknown key; the
        // failure would then read like a wrong type instead of a missing field.
        QVERIFY2(fields.contains(key), qPrintable(key + " is not a field"));
        // Removing the entry leaves just the unmatched fields for the last check, and makes a key
        // listed twice in the table fail on its second row.
        const QVariant actual = fields.take(key);
        // QVariant's comparison converts between number types, so a qint32 2 would equal a float
        // 2. Checking the type first catches a field whose type has changed while its value has
        // not.
        QVERIFY2(actual.metaType() == value.metaType(), qPrintable(key + ": " + actual.metaType().name() +
                                                                   " instead of " + value.metaType().name()));
        QVERIFY2(actual == value,
                 qPrintable(key + ": " + actual.toString() + " instead of " + value.toString()));
    }
    // Whatever is left was reported by SavedFields but has no row above; the message names those
    // keys.
    QVERIFY2(fields.isEmpty(), qPrintable("fields without a key: " + fields.keys().join(", ")));
}

// Covers the published record and the two free tolerance functions, which read that record and
// fall back to 0.05 and 1.0 when there is none.
void TestAppPrefs::globalsAndTolerances()
{
    // Needs a state in which no record is published, as cleanup() leaves it.
    QCOMPARE(GetAppPrefs(), nullptr);
    QCOMPARE(OutputTolerance(), 0.05f);
    QCOMPARE(DisplayTolerance(), 1.0f);

    // On the heap so that the record can be destroyed in the middle of the test.
    auto prefs = std::make_unique<AppPrefs>();
    prefs->OutputTolerance = 0.2f;
    prefs->DisplayTolerance = 0.5f;
    // Publishes the address and no more: the unique_ptr remains the owner.
    SetAppPrefs(prefs.get());
    QCOMPARE(GetAppPrefs(), prefs.get());
    QCOMPARE(OutputTolerance(), 0.2f);
    QCOMPARE(DisplayTolerance(), 0.5f);

    // Freeing the live record must not leave the global dangling.
    prefs.reset();
    QCOMPARE(GetAppPrefs(), nullptr);
    // Back from 0.2 to the fallback, so the function no longer reads the freed record.
    QCOMPARE(OutputTolerance(), 0.05f);

    // Another record going away leaves the published one alone.
    AppPrefs live;
    SetAppPrefs(&live);
    // Creates a record that was never published and destroys it at once. Its destructor may clear
    // the global only when the global points to that very record.
    delete new AppPrefs;
    QCOMPARE(GetAppPrefs(), &live);
}

// The rules behind the rows: backslashes become slashes, paths match without regard to case, and
// the newest path goes to the front in its new spelling.
void TestAppPrefs::addRecentFile_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("into empty list") << QStringList{} << QStringLiteral("C:\\jobs\\a.kwp")
                                     << QStringList{QStringLiteral("C:/jobs/a.kwp")};
    // The path becomes C:/jobs/a.kwp and matches c:/Jobs/A.KWP apart from case, so the old entry
    // goes and the new spelling takes first place, ahead of c:/other.kwp.
    QTest::newRow("backslashes and case merge with existing entry")
        << QStringList{QStringLiteral("c:/other.kwp"), QStringLiteral("c:/Jobs/A.KWP")}
        << QStringLiteral("C:\\jobs\\a.kwp")
        << QStringList{QStringLiteral("C:/jobs/a.kwp"), QStringLiteral("c:/other.kwp")};
    // /x/A and /X/a both match the new path. Removing just the first match would leave one of them
    // in the list.
    QTest::newRow("every duplicate goes")
        << QStringList{QStringLiteral("/x/A"), QStringLiteral("/y"), QStringLiteral("/X/a")}
        << QStringLiteral("/x/a") << QStringList{QStringLiteral("/x/a"), QStringLiteral("/y")};
    QTest::newRow("new path goes first")
        << QStringList{QStringLiteral("/one"), QStringLiteral("/two")} << QStringLiteral("/three")
        << QStringList{QStringLiteral("/three"), QStringLiteral("/one"), QStringLiteral("/two")};
    QTest::newRow("empty path is ignored")
        << QStringList{QStringLiteral("/one")} << QString() << QStringList{QStringLiteral("/one")};
}

void TestAppPrefs::addRecentFile()
{
    QFETCH(QStringList, before);
    QFETCH(QString, path);
    QFETCH(QStringList, after);

    AppPrefs p;
    // Set directly instead of through AddRecentFile, because a list that already holds duplicates
    // could not be built with that call.
    p.RecentFiles = before;
    p.AddRecentFile(path);
    QCOMPARE(p.RecentFiles, after);
}

void TestAppPrefs::addRecentFileCap()
{
    AppPrefs p;
    // One more than the list holds: the 25th call pushes out /f1, and the list then runs from /f25
    // down to /f2.
    for (int i = 1; i <= 25; ++i)
        p.AddRecentFile(QStringLiteral("/f%1").arg(i));
    QCOMPARE(p.RecentFiles.size(), 24);
    QCOMPARE(p.RecentFiles.first(), QStringLiteral("/f25"));
    QCOMPARE(p.RecentFiles.last(), QStringLiteral("/f2"));
    QVERIFY(!p.RecentFiles.contains(QStringLiteral("/f1")));

    // Re-adding a listed file moves it up without pushing anything out.
    p.AddRecentFile(QStringLiteral("/F2"));
    QCOMPARE(p.RecentFiles.size(), 24);
    // The entry was last as /f2. It is now first in the new spelling, which makes /f3 the last
    // one.
    QCOMPARE(p.RecentFiles.first(), QStringLiteral("/F2"));
    QCOMPARE(p.RecentFiles.last(), QStringLiteral("/f3"));
}

// Expected entries read as name, slash, flags, so "romans/2" is a font with the SHX bit. Unlike
// recent files, fonts match by exact name plus that bit, a listed font keeps its place, and the
// list ends at three.
void TestAppPrefs::addRecentFont_data()
{
    QTest::addColumn<QList<KWFont>>("before");
    QTest::addColumn<KWFont>("font");
    QTest::addColumn<QStringList>("after");

    const KWFont arial = Font(QStringLiteral("Arial"));
    const KWFont times = Font(QStringLiteral("Times"));
    const KWFont romans = Font(QStringLiteral("romans"), KWFont::Shx);

    QTest::newRow("into empty list") << QList<KWFont>{} << arial << QStringList{"Arial/0"};
    QTest::newRow("already listed stays in place")
        << QList<KWFont>{times, arial, romans} << arial << QStringList{"Times/0", "Arial/0", "romans/2"};
    // Flag value 4 is not the SHX bit, so this counts as the Arial already listed, and the stored
    // entry keeps its flags of 0.
    QTest::newRow("other flag bits do not matter")
        << QList<KWFont>{times, arial} << Font(QStringLiteral("Arial"), 4)
        << QStringList{"Times/0", "Arial/0"};
    // Same name, but one font is SHX and the other is not, so both stay, the newer one first.
    QTest::newRow("SHX bit makes a different entry")
        << QList<KWFont>{arial} << Font(QStringLiteral("Arial"), KWFont::Shx)
        << QStringList{"Arial/2", "Arial/0"};
    QTest::newRow("name compares exactly")
        << QList<KWFont>{arial} << Font(QStringLiteral("arial")) << QStringList{"arial/0", "Arial/0"};
    // Verdana goes to the front and makes four entries, so romans at the end drops out.
    QTest::newRow("fourth font pushes the oldest out")
        << QList<KWFont>{times, arial, romans} << Font(QStringLiteral("Verdana"))
        << QStringList{"Verdana/0", "Times/0", "Arial/0"};
    // Arial is already listed and nothing moves, yet "Old" in fourth place is cut: the limit
    // applies on this path too.
    QTest::newRow("over-long list is cut even without a change")
        << QList<KWFont>{times, arial, romans, Font(QStringLiteral("Old"))} << arial
        << QStringList{"Times/0", "Arial/0", "romans/2"};
}

void TestAppPrefs::addRecentFont()
{
    QFETCH(QList<KWFont>, before);
    QFETCH(KWFont, font);
    QFETCH(QStringList, after);

    // The spy below needs a living sender object, so the test stops here if there is no
    // application.
    QVERIFY(qGuiApp);
    QSignalSpy spy(qGuiApp, &QGuiApplication::fontDatabaseChanged);
    AppPrefs p;
    p.FontRecents = before;
    // Fills in details that must not reach the list. QFETCH made a local copy, so the row's own
    // data is not changed.
    font.family = QStringLiteral("family");
    font.font = QFont(QStringLiteral("Serif"), 30);
    p.AddRecentFont(font);
    QCOMPARE(Names(p.FontRecents), after);
    // One signal per call, also in the rows where the font was listed already and the order stays
    // the same.
    QCOMPARE(spy.count(), 1);
    // A new entry keeps only the flags and the name.
    for (const KWFont& entry : std::as_const(p.FontRecents))
        QVERIFY(entry.family.isEmpty() && entry.font == QFont());
}

// Favourites and hidden fonts follow the same rules in two separate lists: kept sorted, no
// duplicates, removal by name and kind. Neither list is cut to three like the recent fonts.
void TestAppPrefs::favoriteAndHiddenLists()
{
    QVERIFY(qGuiApp);
    QSignalSpy spy(qGuiApp, &QGuiApplication::fontDatabaseChanged);
    AppPrefs p;
    KWFont full = Font(QStringLiteral("Courier"));
    full.family = QStringLiteral("Courier family");
    p.AddFavoriteFont(full);
    // Same name and kind as the entry before, so it is dropped although the family text differs.
    p.AddFavoriteFont(Font(QStringLiteral("Courier")));
    p.AddFavoriteFont(Font(QStringLiteral("Courier"), KWFont::Shx));
    p.AddFavoriteFont(Font(QStringLiteral("arial")));
    p.AddFavoriteFont(Font(QStringLiteral("Bodoni")));
    // One entry per kind and name, sorted ignoring case; entries keep only
    // flags and name.
    QCOMPARE(Names(p.FontFavorites), (QStringList{"arial/0", "Bodoni/0", "Courier/0", "Courier/2"}));
    // Index 2 is the Courier added first, the one that was passed in with a family text.
    QVERIFY(p.FontFavorites[2].family.isEmpty());
    // The Hidden bit plays no part in the match. Name and SHX bit select "Courier/2", and
    // "Courier/0" stays.
    p.RemoveFavoriteFont(Font(QStringLiteral("Courier"), KWFont::Shx | KWFont::Hidden));
    QCOMPARE(Names(p.FontFavorites), (QStringList{"arial/0", "Bodoni/0", "Courier/0"}));

    p.AddHiddenFont(Font(QStringLiteral("Zapf")));
    p.AddHiddenFont(Font(QStringLiteral("apple")));
    QCOMPARE(Names(p.FontsHidden), (QStringList{"apple/0", "Zapf/0"}));
    p.RemoveHiddenFont(Font(QStringLiteral("Zapf")));
    QCOMPARE(Names(p.FontsHidden), QStringList{"apple/0"});
    // Five favourites added and one removed, two hidden fonts added and one removed: 5 + 1 + 2 + 1
    // = 9. The rejected duplicate counts as well.
    QCOMPARE(spy.count(), 9); // every call announces
}

void TestAppPrefs::isFontHidden_data()
{
    QTest::addColumn<QList<KWFont>>("hidden");
    QTest::addColumn<KWFont>("font");
    QTest::addColumn<bool>("expected");
    // The two fonts share a name and differ in the SHX bit alone, so a lookup that went by name
    // would mix them up.
    const KWFont sys = Font(QStringLiteral("Romans"));
    const KWFont shx = Font(QStringLiteral("Romans"), KWFont::Shx);
    QTest::newRow("empty list") << QList<KWFont>{} << sys << false;
    // Hiding the system font says nothing about the SHX font of the same name.
    QTest::newRow("only the system font hidden") << QList<KWFont>{sys} << shx << false;
    QTest::newRow("system font itself") << QList<KWFont>{sys} << sys << true;
    // This row and the next add the same two entries in opposite order. The lookup has to find the
    // SHX one wherever the sorting puts it, not give up at the first entry with that name.
    QTest::newRow("both, system first") << QList<KWFont>{sys, shx} << shx << true;
    QTest::newRow("both, SHX first") << QList<KWFont>{shx, sys} << shx << true;
    QTest::newRow("other case is another name")
        << QList<KWFont>{Font(QStringLiteral("romans"))} << sys << false;
    // "ROMANS", the SHX "Romans" and the system "Romans" are equal when case is ignored, so they
    // sit side by side in the sorted list. A search that judged by the first of them could miss
    // the exact match.
    QTest::newRow("among many") << QList<KWFont>{Font("a"), Font("b"), Font("c"), Font("ROMANS"),
                                                 shx,       Font("s"), Font("t"), sys}
                                << sys << true;
}

// Goes through AddHiddenFont rather than setting the list, so the lookup runs on the order that
// real calls produce.
void TestAppPrefs::isFontHidden()
{
    QFETCH(QList<KWFont>, hidden);
    QFETCH(KWFont, font);
    QFETCH(bool, expected);
    AppPrefs p;
    for (const KWFont& f : std::as_const(hidden))
        p.AddHiddenFont(f);
    QCOMPARE(p.IsFontHidden(font), expected);
}

// Assignment splits the fields into two groups: saved and copied run-time fields travel to the
// target, the other run-time fields stay as the target had them. The field lists come from the
// same macros as the record, so a field added to either list is covered here without an edit.
void TestAppPrefs::copyCarriesSavedAndCopiedFields()
{
    AppPrefs source;
// The list macros call this once per field with type, name and initial value; the name is all that
// is needed here. The saved list includes SaveDragHandleStates, which is off in a fresh record and
// decides whether the handle switches are copied, as copyHandleSwitches shows.
#define KW_CHANGE(type, name, initial) Change(source.name);
    KW_PREFS_SAVED_FIELDS(KW_CHANGE)
    KW_PREFS_COPIED_RUNTIME_FIELDS(KW_CHANGE)
#undef KW_CHANGE
    // Run-time fields that stay with the target.
    source.ImageDataSharing = false;
    source.ThemeChangePending = true;
    source.HighDpiScaling = true;
    // Differs from the default of -5, so a copy made by mistake would show up in the checks below.
    source.ToolButtonSizeMin = -9;
    source.FontOffsetMax = 9;
    source.LastCalibrationAxis = QStringLiteral("Z");
    source.AxisCalibrationValues.insert(QStringLiteral("Z"), 1.5);
    source.SystemThemeLabel = QStringLiteral("label");
    source.ThemeNames = {QStringLiteral("Dark")};
    source.ThemeFiles.insert(QStringLiteral("Dark"), QStringLiteral("dark.ini"));

    AppPrefs target;
    target = source;
// #name puts the field's name into the failure message; without it all fields would report the
// same text. The test ends at the first field that differs.
#define KW_CHECK(type, name, initial) QVERIFY2(Same(target.name, source.name), #name);
    KW_PREFS_SAVED_FIELDS(KW_CHECK)
    KW_PREFS_COPIED_RUNTIME_FIELDS(KW_CHECK)
#undef KW_CHECK

    const AppPrefs fresh;
    // The target was a new record before the assignment, so for the fields that stay behind the
    // expected values are those of another new record.
    QCOMPARE(target.ImageDataSharing, fresh.ImageDataSharing);
    QCOMPARE(target.ThemeChangePending, fresh.ThemeChangePending);
    QCOMPARE(target.HighDpiScaling, fresh.HighDpiScaling);
    QCOMPARE(target.ToolButtonSizeMin, fresh.ToolButtonSizeMin);
    QCOMPARE(target.FontOffsetMax, fresh.FontOffsetMax);
    QCOMPARE(target.LastCalibrationAxis, fresh.LastCalibrationAxis);
    QVERIFY(target.AxisCalibrationValues.isEmpty());
    QCOMPARE(target.SystemThemeLabel, fresh.SystemThemeLabel);
    QVERIFY(target.ThemeNames.isEmpty());
    QVERIFY(target.ThemeFiles.isEmpty());
}

void TestAppPrefs::copyHandleSwitches_data()
{
    QTest::addColumn<bool>("saveStates");
    QTest::newRow("states not saved: target keeps its switches") << false;
    QTest::newRow("states saved: switches copied") << true;
}

// The four handle switches are the exception among the saved fields: they follow the source just
// when its SaveDragHandleStates is on.
void TestAppPrefs::copyHandleSwitches()
{
    QFETCH(bool, saveStates);

    AppPrefs source;
    source.SaveDragHandleStates = saveStates;
    source.ShowScaleHandles = false;
    source.ShowMoveHandles = true;
    source.ShowRotateHandles = false;
    source.ShowShearHandles = true;

    AppPrefs target;
    // Each switch is the opposite of the source's, so a kept value can never be mistaken for a
    // copied one.
    target.ShowScaleHandles = true;
    target.ShowMoveHandles = false;
    target.ShowRotateHandles = true;
    target.ShowShearHandles = false;

    target = source;
    // The literal in the second branch is the value the target was given above: with saving on the
    // source decides, with saving off nothing changes.
    const bool scale = saveStates ? source.ShowScaleHandles : true;
    const bool move = saveStates ? source.ShowMoveHandles : false;
    const bool rotate = saveStates ? source.ShowRotateHandles : true;
    const bool shear = saveStates ? source.ShowShearHandles : false;
    QCOMPARE(target.ShowScaleHandles, scale);
    QCOMPARE(target.ShowMoveHandles, move);
    QCOMPARE(target.ShowRotateHandles, rotate);
    QCOMPARE(target.ShowShearHandles, shear);
    // The flag itself is copied along. In the second row it turns from its default of false to
    // true in the target.
    QCOMPARE(target.SaveDragHandleStates, saveStates);
}

// The record owns the devices in its list through raw pointers, so assignment has to clone them.
// Sharing the pointers would leave the target with freed records once the source is destroyed.
void TestAppPrefs::copyDevicesDeeply()
{
    // On the heap so that the source, along with its devices, can be destroyed while the target
    // lives on.
    auto source = std::make_unique<AppPrefs>();
    for (const char* name : {"First", "Second"})
    {
        auto* d = new DeviceRecord;
        d->displayName = QString::fromLatin1(name);
        // A keyed setting and a saved position are added besides the name, so the checks reach the
        // contents of the clones too.
        d->SetSettingInt(QLatin1StringView("GridShade"), 100);
        d->userCoords.append(SavedPosition{QStringLiteral("home"), 1, 2, 3, true});
        source->DeviceList.append(d);
    }

    AppPrefs target;
    auto* old = new DeviceRecord;
    // The target starts with a device of its own, which the assignment has to replace: a size of 3
    // afterwards would mean that the clones had been appended.
    old->displayName = QStringLiteral("Old");
    target.DeviceList.append(old);

    target = *source;
    QCOMPARE(target.DeviceList.size(), 2);
    // Equal addresses would mean shared records, with both lists claiming the same object.
    for (int i = 0; i < 2; ++i)
        QVERIFY(target.DeviceList[i] != source->DeviceList[i]);

    // Under the sanitizers any use of the source's records would be caught here.
    source.reset();
    QCOMPARE(target.DeviceList[0]->displayName, QStringLiteral("First"));
    QCOMPARE(target.DeviceList[1]->displayName, QStringLiteral("Second"));
    // Starts at 0, so the 100 can only have been written by GetSettingInt; its return value tells
    // whether the key was found.
    int shade = 0;
    QVERIFY(target.DeviceList[1]->GetSettingInt(QLatin1StringView("GridShade"), shade));
    QCOMPARE(shade, 100);
    QCOMPARE(target.DeviceList[0]->userCoords.first().name, QStringLiteral("home"));

    // Assigning a record to itself keeps its devices.
    DeviceRecord* first = target.DeviceList[0];
    // Source and target are now the same object. Clearing the list before copying from it would
    // lose both devices, which is why the size and the first address are compared.
    AppPrefs& self = target;
    target = self;
    QCOMPARE(target.DeviceList.size(), 2);
    QCOMPARE(target.DeviceList[0], first);
}

// Clearing a list frees its devices, so the global current device has to be dropped if it is one
// of them and left alone if it is not.
void TestAppPrefs::clearDevicesDropsCurrentDevice()
{
    AppPrefs p;
    auto* a = new DeviceRecord;
    auto* b = new DeviceRecord;
    p.DeviceList = {a, b};
    SetCurrentDevice(b);

    // A device that belongs to no list and lives on the stack, so clearing any record must not
    // affect it.
    DeviceRecord elsewhere;
    AppPrefs other;
    other.DeviceList.append(new DeviceRecord);
    SetCurrentDevice(&elsewhere);
    // Frees the one device in this record; the current device is a different one and stays set.
    other.ClearDevices();
    QCOMPARE(GetCurrentDevice(), &elsewhere);

    // The second device in the list, so comparing against the first entry alone would not be
    // enough.
    SetCurrentDevice(b);
    p.ClearDevices();
    QVERIFY(p.DeviceList.isEmpty());
    // b was freed by ClearDevices(), so any other non-null value here would leave callers with a
    // dead pointer.
    QCOMPARE(GetCurrentDevice(), nullptr);
}

// The rows give the order of precedence: a pending change wins, then comes the name of the applied
// theme, and the system label is used when no theme is applied or nobody can be asked.
void TestAppPrefs::themeDisplayName_data()
{
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("installQuery");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("expected");

    const QString chosen = QStringLiteral("Chosen");
    const QString system = QStringLiteral("OS label");
    // The query is installed and would answer "Midnight", yet the pending choice is shown.
    QTest::newRow("pending change shows the chosen name") << true << true << true << chosen;
    QTest::newRow("no theme service: system label") << false << false << false << system;
    QTest::newRow("theme not applied: system label") << false << true << false << system;
    QTest::newRow("applied theme: its name") << false << true << true << QStringLiteral("Midnight");
}

void TestAppPrefs::themeDisplayName()
{
    QFETCH(bool, pending);
    QFETCH(bool, installQuery);
    QFETCH(bool, applied);
    QFETCH(QString, expected);

    AppPrefs p;
    // All three possible sources get different texts, so the result shows which one was used.
    p.ThemeName = QStringLiteral("Chosen");
    p.SystemThemeLabel = QStringLiteral("OS label");
    p.ThemeChangePending = pending;
    g_fakeThemeApplied = applied;
    // Without this call the query stays null, as cleanup() left it, which makes the row without a
    // theme service.
    if (installQuery)
        SetAppliedThemeQuery(&FakeThemeApplied, &FakeThemeName);
    QCOMPARE(p.GetThemeDisplayName(), expected);
}

void TestAppPrefs::notifyTransferFailed_data()
{
    QTest::addColumn<bool>("havePrefs");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("posted");

    QTest::newRow("sound on") << true << true << true;
    QTest::newRow("sound off") << true << false << false;
    // No record is published in this row, so the sound value of false is never looked at and the
    // built-in default of on applies.
    QTest::newRow("no preferences yet: default on") << false << false << true;
}

void TestAppPrefs::notifyTransferFailed()
{
    QFETCH(bool, havePrefs);
    QFETCH(bool, sound);
    QFETCH(bool, posted);

    LaserEventRecorder receiver;
    // The receiver is a local object; cleanup() clears the pointer after the test has ended.
    SetEventReceiver(&receiver);
    AppPrefs p;
    // Set in every row, but it has an effect only if the record is published by the SetAppPrefs
    // call below.
    p.PlayFailedTransferSound = sound;
    if (havePrefs)
        SetAppPrefs(&p);

    NotifyTransferFailed();
    // Posted, not sent: nothing arrives before the event loop runs.
    QVERIFY(receiver.types.isEmpty());
    // Delivers what is waiting for this one receiver straight away, so the test needs no running
    // event loop and no waiting time.
    QCoreApplication::sendPostedEvents(&receiver);
    // With the sound off no event is posted at all, rather than one that the receiver would have
    // to ignore.
    QCOMPARE(receiver.types, posted ? QList<int>{1032} : QList<int>{});
}

// Creates the application object before any test runs; the font tests depend on it for their
// signal spy.
QTEST_MAIN(TestAppPrefs)
#include "tst_appprefs.moc"
