/*
 * Switches the display units, the handle and laser position settings, and zooms to the work area.
 * The switches store their choice in the preferences where these exist, and the unit and handle
 * switches then send a LaserEvent so that the views can follow. Text settings take a slower path:
 * they wait in one member behind a single-shot timer, whose timeout hands them to the preferences.
 */
#include "app/canvas/CanvasCommands.h"

#include "app/canvas/CanvasCommandsWindow.h"
#include "app/canvas/EditWindow.h"

#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/settings/AppPrefs.h"
#include "dialogs/shapeops/text/QTextOptions.h"

#include <QDoubleSpinBox>
#include <QTimer>

CanvasCommands::CanvasCommands(CanvasCommandsWindow& window, QObject* parent)
    : QObject(parent), m_window(window)
{
    recentTextTimer = new QTimer(this);
    recentTextTimer->setSingleShot(true);
    connect(recentTextTimer, &QTimer::timeout, this, &CanvasCommands::recent_font_timer);
}

CanvasCommands::~CanvasCommands() = default;

void CanvasCommands::SetRecentTextSettings(const KWFont& font)
{
    // Overwrites the waiting font and starts the 3000 ms again, so a burst of edits hands over
    // just its last font.
    recentText = font;
    recentTextTimer->start(3000);
}

// --- units and handles ---

void CanvasCommands::pbUnits_clicked(bool)
{
    QTimer::singleShot(10, this, &CanvasCommands::SwitchUnits);
}

void CanvasCommands::SwitchUnits()
{
    AppPrefs* prefs = GetAppPrefs();
    if (!prefs)
        return;
    Units& units = GetAppGlobals().units;
    // Must come before the units change: the box still shows the old unit, and the old
    // lengthFactor turns its value into the stored height.
    if (QDoubleSpinBox* supportHeight = m_window.SupportHeightBox())
        prefs->SetSupportHeight(float(supportHeight->value()) / units.lengthFactor);
    // Lengths swap between millimetres and inches; speeds keep their time
    // base, and inch speeds go back to millimetres.
    static const int next[6] = {4, 5, 0, 1, 0, 1};
    // 0 goes to 4 and back to 0, but 2 goes to 0 and then 4, so two switches do not restore 2 or
    // 3. A stored value outside 0 to 5 has no table entry and gives 0.
    const int current = prefs->GetDefaultUnits();
    const int system = current >= 0 && current <= 5 ? next[current] : 0;
    units.SetUnits(system);
    GetAppGlobals().designUnits.SetUnits(system);
    prefs->SetDefaultUnits(system);
    // Both unit objects and the preference hold the new system by now, ready for the labels and
    // the text bar.
    m_window.UpdateUnitLabels();
    if (QTextOptions* textOptions = m_window.TextOptions())
        textOptions->OnUnitsChanged();
    LaserEvent::Send(LaserEvent_Repaint);
}

void CanvasCommands::ShowMove_Clicked(bool checked)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowMoveHandles = checked;
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

void CanvasCommands::ShowScale_Clicked(bool checked)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowScaleHandles = checked;
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

void CanvasCommands::ShowRotate_Clicked(bool checked)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowRotateHandles = checked;
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

void CanvasCommands::ShowShear_Clicked(bool checked)
{
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowShearHandles = checked;
    LaserEvent::Send(LaserEvent_ToolRefresh);
}

void CanvasCommands::recent_font_timer()
{
    recentTextTimer->stop();
    if (recentText.basename.isEmpty() && recentText.family.isEmpty())
        return;
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->AddRecentFont(recentText);
}

// --- the view ---

void CanvasCommands::on_actionZoom_to_Page_triggered()
{
    if (EditWindow* canvas = m_window.Canvas())
        canvas->ZoomToRect(Point2(0.0f, 0.0f), GetAppGlobals().workspace.workAreaSize);
}

void CanvasCommands::on_pbShowLaserPos_clicked(bool checked)
{
    // Without a canvas the preference stays as it was, too.
    EditWindow* canvas = m_window.Canvas();
    if (!canvas)
        return;
    canvas->SetShowLaserPosition(checked);
    if (AppPrefs* prefs = GetAppPrefs())
        prefs->ShowLaserPosition = checked;
}
