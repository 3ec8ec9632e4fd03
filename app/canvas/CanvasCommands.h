#pragma once

// The canvas's commands: the tool buttons, the view modes, zoom and
// framing, the debug drawing switches, the display units, the transform
// handles the selection tool offers, the last laser position and the recent
// fonts the text edits leave. The window owns it, connects the status bar's
// switches and its units button to its slots and wires the form's actions
// to its slots by name. GUI thread.

#include "CoreGui/foundation/KWFont.h"

#include <QObject>

class CanvasCommandsWindow;
class QTimer;

class CanvasCommands : public QObject
{
    Q_OBJECT

public:
    CanvasCommands(CanvasCommandsWindow& window, QObject* parent);
    ~CanvasCommands() override;

    // The text settings a text edit applied: 3 s after the last one they go
    // to the recent fonts.
    void SetRecentTextSettings(const KWFont& font);
    // The canvas zoomed to the selection, or to the whole design without
    // one, or to the work area without shapes.
    void FrameSelection();

public slots:
    // The canvas tools; the shape tools also show on the shape button.
    void on_actionSelect_triggered();
    void on_actionDraw_Lines_triggered();
    void on_actionRectangle_triggered();
    void on_actionEllipse_triggered();
    void on_actionTriangle_triggered();
    void on_actionPentagon_triggered();
    void on_actionPolygon_triggered();
    void on_actionOctagon_triggered();
    void on_actionStar_triggered();
    void on_actionDualStar_triggered();
    void on_actionEditNodes_triggered();
    void on_actionScissors_triggered();
    void on_actionAddTabs_triggered();
    void on_actionPan_Drag_View_triggered();
    void on_actionEditText_triggered();
    void on_actionCreate_BarCode_triggered();
    void on_actionPosition_Laser_triggered();
    void on_actionStart_Points_triggered();
    void on_actionRound_Corners_triggered();
    void on_actionPathTree_Debug_triggered();
    void on_actionMeasure_triggered();
    void on_actionTwo_Point_Rotate_Scale_triggered();
    void on_actionWarp_Selection_triggered();
    void on_actionDeform_Selection_triggered();
    void on_actionShape_Maker_triggered();
    // The view.
    void on_actionView_Wireframe_Coarse_triggered();
    void on_actionView_Wireframe_Smooth_triggered();
    void on_actionView_Filled_Coarse_triggered();
    void on_actionView_Filled_Smooth_triggered();
    void on_actionToggle_Wireframe_Filled_triggered();
    void on_actionZoom_In_triggered();
    void on_actionZoom_Out_triggered();
    void on_actionFrame_Selection_triggered();
    void on_actionShow_Properties_triggered();
    void on_actionDebug_Drawing_triggered(bool checked);
    void on_actionDebug_BezierPoints_triggered(bool checked);
    void on_actionDebug_BoundingBox_triggered(bool checked);
    void on_actionDebug_ClosingPrim_triggered(bool checked);

    // The units button: the switch runs a moment later.
    void pbUnits_clicked(bool checked);
    // Millimetres and inches swap; speeds keep their time base.
    void SwitchUnits();
    void ShowMove_Clicked(bool checked);
    void ShowScale_Clicked(bool checked);
    void ShowRotate_Clicked(bool checked);
    void ShowShear_Clicked(bool checked);
    void recent_font_timer();
    void on_actionZoom_to_Page_triggered();
    void on_pbShowLaserPos_clicked(bool checked);

private:
    // A shape tool: the shape button shows its action, then the tool.
    void SetShapeTool(int tool);
    // Antialiased and filled drawing, kept in the preferences.
    void SetViewMode(bool antialiasing, bool filled);
    // The canvas again, and with `window` the whole window.
    void RepaintViews(bool window);

    CanvasCommandsWindow& m_window;
    KWFont recentText;
    QTimer* recentTextTimer = nullptr;
};
