#pragma once

// The window's editing commands: arrange (align, distribute, same size,
// page and laser positions, flips, turns, draw order, groups), the
// selection commands, the virtual array commands and the text tool bar's
// following of the selection. The window owns it and wires the form's
// actions to its slots by name. GUI thread.

#include <QCoreApplication>
#include <QList>
#include <QObject>

#include <memory>

class CutSetting;
class EditCommandsWindow;
class QAction;
class QWidget;
struct Ui_MainWindow;

// The commands' texts keep the window's translation context, so the
// language files that translate the window's messages still translate them.
#pragma push_macro("QT_TR_FUNCTIONS")
#undef QT_TR_FUNCTIONS
#define QT_TR_FUNCTIONS                                                                                               \
    static inline QString tr(const char* s, const char* c = nullptr, int n = -1)                                      \
    {                                                                                                                 \
        return QCoreApplication::translate("MainWindow", s, c, n);                                                     \
    }

class EditCommands : public QObject
{
    Q_OBJECT

public:
    EditCommands(Ui_MainWindow& form, EditCommandsWindow& window, QObject* parent);
    ~EditCommands() override;

    // Quarter turns and the canvas's rotation keys: the unlocked shapes
    // about the centre of the whole selection, negated under one mirrored axis.
    void RotateSelectionBy(float radians);
    // The canvas's Tab key: the top-level shape after the last selected one.
    void SelectNext();
    void SelectOpenShapes(bool onlyScan);
    // The shapes of `layer`, groups wholly on it taken whole; null does
    // nothing.
    void SelectLayerShapes(CutSetting* layer);

    // The text tool bar as the text tool's editor, registered while the
    // commands live (the window installs it once the bar exists); the bar
    // follows a selection of texts.
    void InstallTextEditing();
    void RemoveTextEditing();
    void UpdateTextOptionsSelection();

public slots:
    void on_actionAlign_Left_triggered();
    void on_actionAlign_Right_triggered();
    void on_actionAlign_Top_triggered();
    void on_actionAlign_Bottom_triggered();
    void on_actionAlign_Horizontal_Centers_triggered();
    void on_actionAlign_Vertical_Centers_triggered();
    void on_actionAlign_Centers_triggered();
    void on_actionAlign_Horizontally_triggered();
    void on_actionAlign_Vertically_triggered();
    void on_actionDistribute_Horizontal_Centered_triggered();
    void on_actionDistribute_Horizontal_Spaced_triggered();
    void on_actionDistribute_Vertical_Centered_triggered();
    void on_actionDistribute_Vertical_Spaced_triggered();
    void on_actionDistribute_Horizontally_triggered();
    void on_actionDistribute_Vertically_triggered();
    void on_actionMake_same_width_triggered();
    void on_actionMake_same_height_triggered();
    void on_actionMove_H_Together_triggered();
    void on_actionMove_V_Together_triggered();
    void on_actionMove_to_Upper_Left_triggered();
    void on_actionMove_to_Upper_Right_triggered();
    void on_actionMove_to_Lower_Left_triggered();
    void on_actionMove_to_Lower_Right_triggered();
    void on_actionMove_to_Page_Center_triggered();
    void on_actionMove_to_Left_triggered();
    void on_actionMove_to_Right_triggered();
    void on_actionMove_to_Top_triggered();
    void on_actionMove_to_Bottom_triggered();
    void on_actionMove_to_Laser_Position_triggered();
    void on_actionMove_Laser_to_Selection_Center_triggered();
    void on_actionMove_Laser_to_Upper_Left_of_Selection_triggered();
    void on_actionMove_Laser_to_Upper_Right_of_Selection_triggered();
    void on_actionMove_Laser_to_Lower_Left_of_Selection_triggered();
    void on_actionMove_Laser_to_Lower_Right_of_Selection_triggered();
    void on_actionMove_Laser_to_Top_of_Selection_triggered();
    void on_actionMove_Laser_to_Bottom_of_Selection_triggered();
    void on_actionMove_Laser_to_Left_of_Selection_triggered();
    void on_actionMove_Laser_to_Right_of_Selection_triggered();
    void on_actionMove_Selection_triggered();
    void on_actionFlip_Horizontal_triggered();
    void on_actionFlip_Vertical_triggered();
    void on_actionMirror_Across_Line_triggered();
    void on_actionRotate_90_Clockwise_triggered();
    void on_actionRotate_90_Counter_Clockwise_triggered();
    void on_actionPush_forward_in_draw_order_triggered();
    void on_actionPush_backward_in_draw_order_triggered();
    void on_actionPush_to_front_triggered();
    void on_actionPush_to_back_triggered();
    void on_actionGroup_triggered();
    void on_actionUngroup_triggered();
    void on_actionBreak_apart_triggered();

    void on_actionSelect_All_triggered();
    void on_actionInvert_Selection_triggered();
    void on_actionSelect_open_vectors_triggered();
    void on_actionSelect_open_shapes_set_to_scan_triggered();
    void on_actionSelect_Contained_Shapes_triggered();
    void on_actionSelect_layer_vectors_triggered();
    void on_actionSelect_shapes_smaller_than_selected_triggered();

    void on_actionEdit_Array_triggered();
    void on_actionAdd_To_Array_triggered();
    void on_actionRemove_From_Array_triggered();
    void on_actionDuplicate_Array_triggered();
    void on_actionFlatten_Array_triggered();
    void on_actionExit_Array_triggered();

private:
    class TextBarEditor;

    QWidget* Parent();
    // A transient menu of the form's own actions at the cursor; null
    // entries are separators.
    void RunActionMenu(const QList<QAction*>& actions);

    Ui_MainWindow* ui;
    EditCommandsWindow& m_window;
    std::unique_ptr<TextBarEditor> m_textEditor;
};
#pragma pop_macro("QT_TR_FUNCTIONS")
