#include "app/window/RunApplication.h"

#include "app/shell/CommandLine.h"
#include "app/shell/CrashHandler.h"
#include "app/shell/KWApplication.h"
#include "app/shell/PrefsTransfer.h"
#include "app/shell/ProfileManager.h"
#include "app/shell/SingleInstance.h"
#include "app/shell/Splash.h"
#include "app/window/MainWindow.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/AppVersion.h"
#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/foundation/CaptureHooks.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/HighResTimer.h"
#include "CoreGui/foundation/MainWindowHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/PrintAndCutHooks.h"
#include "CoreGui/foundation/SettingsFolder.h"
#include "CoreGui/foundation/SettingsHooks.h"
#include "CoreGui/foundation/SystemIntegration.h"
#include "CoreGui/foundation/VendorBranding.h"
#include "CoreGui/services/CoreServices.h"
#include "CoreGui/services/Profiles.h"
#include "CoreGui/services/SupportData.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsFiles.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QSplashScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace
{
// A line of start-up progress, written only while the debug log is on.
void Progress(const char* text)
{
    if (DebugLogEnabled)
        qDebug() << text;
}

// Identifies the running profile and, in the core folder, opens the profile
// chooser when the list asks for it. True when the chooser started another
// process and this one is to end.
bool RunProfileStep()
{
    QString key;
    QString name;
    QString icon;
    bool core = true;
    const bool identified = IdentifyCurrentProfile(key, name, icon, core);
    SetCurrentProfile(key, name, icon, core);
    if (!identified)
        return false;
    QVariantMap list;
    QString error;
    if (!LoadProfileConfig(list, error))
    {
        qDebug() << "Profile load error:";
        qDebug() << error;
        return false;
    }
    if (RunningInCoreFolder() && list.value(QLatin1String(kShowAtStartKey)).toBool())
        return RunProfileManagerDialog(true);
    return false;
}

// The splash is mapped and painted before the blocking wait, which
// processes no events; bounded, so a display that never exposes it does not
// hold up the start.
void ShowSplash(QApplication& app, QSplashScreen& splash)
{
    splash.show();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 1000 && !(splash.windowHandle() && splash.windowHandle()->isExposed()))
    {
        QGuiApplication::sync();
        app.processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(5);
    }
    splash.repaint();
    // Hands the painted picture to the display before the blocking wait.
    QGuiApplication::sync();
}
} // namespace

void SetImageAllocationLimit()
{
    QImageReader::setAllocationLimit(kImageAllocationLimitMb);
}

int RunApplication(int argc, char* argv[], const std::function<void()>& registerBuiltIns)
{
    InstallMessageHandler();
    // Compiled into a library here: registered before the theme file, which
    // may name a built-in theme, is looked for.
    RegisterBuiltInResources();

    const StartupSwitches switches = ScanStartupSwitches(DecodeArguments(argc, argv));
    for (int i = 0; i < switches.debugLogRequests; ++i)
        EnableDebugLog(true);

    // Before the application object, so that Qt's high-DPI variables count.
    {
        EnvSettings env;
        env.Apply();
    }
    // The current theme and its style sheets exist before the application.
    CoreServices& services = GetCoreServices();

    QCoreApplication::setApplicationName(QStringLiteral("Kerfwerks"));
    KWApplication app(argc, argv);
    // Our icon engine (iconengines/ beside the program) claims "svg" as the
    // system's does; the folder searched first wins, so it goes first,
    // before the first icon is made.
    QCoreApplication::addLibraryPath(QCoreApplication::applicationDirPath());
    WatchUndoStackForCrashLog(app);
    // The global records are made after the application object.
    GetAppGlobals().toolModel.ConnectSignals();
    QApplication::setStyle(QStringLiteral("fusion"));

    // Theme: the chosen file, else the built-in theme of the platform's
    // scheme (dark unless it is known to be light).
    Core_Theme& theme = services.theme;
    const bool darkWish = PlatformColorScheme() != ColorScheme_Light;
    auto themeFile = std::make_unique<QFile>(ChosenThemeFile());
    if (!themeFile->fileName().isEmpty() && themeFile->exists() && theme.LoadFromFile(themeFile->fileName()))
        theme.Apply();
    if (!theme.IsApplied() && theme.LoadBuiltIn(darkWish))
    {
        theme.Apply();
        theme.SetName(QStringLiteral("System"));
    }
    services.styles.SetTheme(&theme);

    QApplication::setApplicationDisplayName(
        QStringLiteral("Kerfwerks %1%2").arg(AppVersion::VersionText(), AppVersion::NameSuffix()));

    // The start-up preferences replace the defaults only when they were read.
    {
        StartupPrefs read;
        if (read.LoadFromFile(StartupPrefs::FilePath()))
            GetStartupPrefs() = read;
    }
    const bool reuseSingleInstance = GetStartupPrefs().ReuseSingleInstance;

    if (HandOverToRunningInstance(argc, argv, switches.forceNew, reuseSingleInstance))
    {
        Progress("2nd instance detected");
        return 0;
    }
    Progress("No 2nd instance detected");
    InstanceMarker marker;
    if (!marker.Create())
        qDebug() << "Cannot create the instance marker" << InstanceMarker::Path();
    Progress("Mutex created");
    LinkTimerFunctions();
    Progress("Timer functions linked");

    const QString partner = PartnerBrandName();
    SetVendorBranding(partner);
    // Without an applied theme the splash is dark only for a known dark scheme.
    const bool darkSplash =
        theme.IsApplied() ? theme.GetColorScheme() == 1 : PlatformColorScheme() == ColorScheme_Dark;
    const QColor background =
        darkSplash ? theme.GetPaletteColor(QPalette::Window, QPalette::Active) : QColor(Qt::white);
    auto splashPixmap =
        std::make_unique<QPixmap>(BuildSplashPixmap(darkSplash, background, partner, app.devicePixelRatio()));
    Progress("Splash image created");
    app.processEvents();
    Progress("Events processed");

    RegisterFileAssociations();
    Progress("File associations set");

    RegisterProfileManagerRunner();
    const bool profileQuit = RunProfileStep();
    TransferReleasePreferences();

    auto splash = std::make_unique<QSplashScreen>(*splashPixmap);
    QElapsedTimer shown;
    if (!profileQuit)
    {
        ShowSplash(app, *splash);
        shown.start();
    }

    SetImageAllocationLimit();
    if (registerBuiltIns)
        registerBuiltIns();

    auto window = std::make_unique<MainWindow>();
    Progress("Main window created");

    int result = 0;
    if (profileQuit)
        splash->close();
    else
    {
        while (shown.nsecsElapsed() < kSplashMinimumNs)
            QThread::msleep(100);

        // For the crash log; the preferences exist once the window made them.
        if (const AppPrefs* prefs = GetAppPrefs())
        {
            const QString supportData = BuildSupportData(AppVersionText(), *prefs);
            SetSupportDataText(supportData);
            SetCrashLogSupportData(supportData);
        }

        window->show();
        Progress("Main window shown");
        splash->close();
        result = app.exec();
    }

    SetMainWindowHooks(nullptr);
    SetCaptureHooks(nullptr);
    SetPrintAndCutHooks(nullptr);
    SetSettingsHooks(nullptr);
    marker.Release();
    UnlinkTimerFunctions();
    window.reset();
    DestroyAppGlobals();
    splash.reset();
    splashPixmap.reset();
    themeFile.reset();
    return result;
}
