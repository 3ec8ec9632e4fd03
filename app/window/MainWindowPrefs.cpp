// The preferences taken over by the window: the view choices pushed into
// the canvas, the Laser panel and the number boxes, then the heavier rest
// (SHX fonts, cameras, the device box with the device named on the command
// line). Both run at construction and whenever the preferences are
// reloaded.

#include "app/layers/LayerList.h"
#include "app/shell/LanguageMenu.h"
#include "app/window/MainWindow.h"

#include "app/device/DeviceController.h"

#include "app/jobroad/JobRoad.h"

#include "app/canvas/EditWindow.h"
#include "app/shell/ShellSeams.h"
#include "app/window/MainWindowForm.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/laser/transport/SerialPortList.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/PrefsFiles.h"
#include "dialogs/jobrun/OriginWidget.h"
#include "dialogs/shapeops/text/QTextOptions.h"
#include "formats/ShxFolderScan.h"
#include "widgets/ArtBrowser.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QPushButton>

namespace
{
void Log(const char* text)
{
    if (DebugLogEnabled)
        qDebug() << text;
}

// The value after the first "--devname" that has one; empty without.
QString DeviceNameArgument(const QStringList& arguments)
{
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
    {
        if (arguments[i] == QLatin1String("--devname"))
            return arguments[i + 1];
    }
    return QString();
}
} // namespace

void MainWindow::ApplyPreferences(bool force)
{
    // 1.
    if (!force)
    {
        prefsFromDefaults = !LoadPrefsWithFallback();
        if (prefsFromDefaults)
        {
            showHelpAtFirstShow = true;
            return;
        }
    }
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    // 2, 3.
    ui->ewEdit->ZoomToRect(Point2(0.0f, 0.0f), GetAppGlobals().workspace.workAreaSize);
    ui->ewEdit->SetShowLaserPosition(prefs->ShowLaserPosition);
    ui->sbSupportHeight->setValue(double(prefs->GetSupportHeight() * GetAppGlobals().units.lengthFactor));
    ui->pbShowLaserPos->setChecked(prefs->ShowLaserPosition);
    // 4.
    m_jobRoad->SetStartFromMode(prefs->GetCutOrigin(), false);
    // The port box's exclusions follow the preferences.
    SerialPortList::SetExcludes(prefs->SerialPortExcludes);
    // 5.
    SetToolbarIconSize(prefs->HighDpiScaling ? prefs->ToolButtonSizeHDPI : prefs->ToolButtonSize);
    ApplyUIFontSize(prefs->HighDpiScaling ? prefs->DisplayFontOffsetHDPI : prefs->DisplayFontHeight);
    // 6, 7.
    positionBox->SetUnitsSuffix(GetAppGlobals().units.lengthAbbrev);
    sizeBox->SetUnitsSuffix(GetAppGlobals().units.lengthAbbrev);
    ui->actionLock_Aspect->setChecked(prefs->LockAspect);
    anchorWidget->SetOrigin(ALIGN_H(prefs->AnchorH), ALIGN_V(prefs->AnchorV));
    // 8. The language part of the locale name ("de" of "de_AT").
    QString language = prefs->Language;
    if (language.isEmpty())
    {
        language = QLocale::system().name();
        const qsizetype cut = language.lastIndexOf(QLatin1Char('_'));
        if (cut >= 0)
            language.truncate(cut);
    }
    m_languageMenu->LoadTranslations(language);
    m_languageMenu->CheckLanguageAction(language);
    // 9.
    if (prefs->SaveDragHandleStates)
    {
        showMoveBox->setChecked(prefs->ShowMoveHandles);
        showRotateBox->setChecked(prefs->ShowRotateHandles);
        showScaleBox->setChecked(prefs->ShowScaleHandles);
        showShearBox->setChecked(prefs->ShowShearHandles);
    }
    // 10, 11.
    if (artBrowser)
        artBrowser->ReloadFromPrefs();
    Log("Preferences loaded");
}

void MainWindow::PostPrefsSetup()
{
    qDebug() << "Post Prefs Setup";
    ReloadSHXFonts();
    Log("SHX fonts loaded");
    if (GetShellSeams().cameraSetup)
        GetShellSeams().cameraSetup();
    UpdateWindowTitle(true);
    UpdateUnitLabels();

    // The device named on the command line is preselected.
    m_deviceController->RebuildDeviceList(DeviceNameArgument(GetShellSeams().arguments()));

    m_jobRoad->RefreshStartFromBox();
    const AppPrefs* prefs = GetAppPrefs();
    m_deviceController->UpdateUIForProtocol(prefs && prefs->SimpleMode);
    if (prefs)
        ui->pbStart->setFocusPolicy(prefs->NoStartKeyboardFocus ? Qt::NoFocus : Qt::StrongFocus);
    // The palette follows "ShowPaletteLabels" and the layer names read.
    m_layerList->BuildPaletteIcons();
    m_layerList->UpdatePaletteToolTips();
    if (textOptions && prefs)
    {
        textOptions->SetFontByName(prefs->DefaultFontName);
        textOptions->SetCurrentHeight(prefs->DefaultFontHeight);
        textOptions->OnUnitsChanged();
    }
}

void MainWindow::ReloadSHXFonts()
{
    const AppPrefs* prefs = GetAppPrefs();
    // A missing folder keeps the fonts loaded before; the first show says
    // so, or the message comes now when the window is already up.
    if (ReloadShxFonts(prefs ? prefs->SHXPath : QString()) != ShxReload::Missing)
        return;
    if (isVisible())
        ShowCriticalMessage(tr("SHX Font Load"), tr("SHX Font directory unavailable or does not exist: ") +
                                                     (prefs ? prefs->SHXPath : QString()));
    else
        shxFolderMissing = true;
}
