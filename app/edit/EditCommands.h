#pragma once

// The window's editing commands: the shape edits (undo, delete, booleans,
// grouping and joining, paths, cuts, duplicates, locks, text on a path),
// arrange (align, distribute, same size, page and laser positions, flips,
// turns, draw order, groups), the selection commands, the image commands,
// the virtual array commands and the text tool bar's following of the
// selection, and the tool dialogs (Edit Text and the measure tool's among
// them; the canvas tool buttons and the view modes are the canvas commands').
// The window owns it and wires the form's actions to its slots by name. GUI
// thread.

#include "app/edit/EditWidgets.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class ArrayShape;
class BitmapShape;
class CutSetting;
class EditCommandsWindow;
class NestingUi;
class QDialog;
class ProgressSink;
class QAction;
class QImage;
class QWidget;
class RasterScanner;
class Shape;

// The commands' texts keep the window's translation context, so the
// language files that translate the window's messages still translate them.
#pragma push_macro("QT_TR_FUNCTIONS")
#undef QT_TR_FUNCTIONS
#define QT_TR_FUNCTIONS                                                                                      \
    static inline QString tr(const char* s, const char* c = nullptr, int n = -1)                             \
    {                                                                                                        \
        return QCoreApplication::translate("MainWindow", s, c, n);                                           \
    }

class EditCommands : public QObject
{
    Q_OBJECT

public:
    EditCommands(const EditWidgets& widgets, EditCommandsWindow& window, QObject* parent);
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
    // Boolean of the first two selected shapes (0 difference, 1
    // intersection, 2 union, 3 exclusive or); true when a result was added.
    bool BooleanSelected(int op);
    // Unlock steps for the shapes; `outer` wraps them in one undo group.
    void UnlockShapes(const QList<Shape*>& shapes, bool outer);
    // The selection (Delete key, Delete and Cut): one step, named by `cut`.
    void DeleteSelected(bool cut);
    // Traces each image file into "<folder>/<base name>.svg" beside it;
    // false when cancelled or a file could not be written.
    bool MultiTraceFiles(const QStringList& files, ProgressSink& progress);
    // The bitmap as the laser would burn it, mirrored for the device.
    void RenderProcessedBitmap(RasterScanner& scanner, BitmapShape* bitmap, QImage& out);
    // The grid array dialog over an existing array; null does nothing.
    void EditGridArray(ArrayShape* array);
    // The selection offset by the stored offset settings, one undo step.
    void FinalizeOffset();
    // The trace dialog over the bitmap; the traced paths replace it or join
    // it as one undo step.
    void TraceBitmap(BitmapShape* bitmap);
    // The desktop the nesting hand-off talks to; null restores the real one.
    static void SetNestingUi(NestingUi* nestingUi);

    // The text tool bar as the text tool's editor, registered while the
    // commands live (the window installs it once the bar exists); the bar
    // follows a selection of texts.
    void InstallTextEditing();
    void RemoveTextEditing();
    void UpdateTextOptionsSelection();

    // The measure tool's dialog, linked to the tool; the window opens it
    // when the tool is chosen.
    void ShowMeasureDialog();

public slots:
    // The measure tool's dialog reports only.
    void action_measureToolClosed(int result);

    // The Edit Text dialog over the selected text, the canvas tool pan
    // while it is open; its edit is one undo step.
    void on_actionEdit_Text_triggered();
    void ShowEditTextDialog();
    void Edit_Text_closed_callback(int result);

    void on_actionUndo_triggered();
    void on_actionRedo_triggered();
    void on_actionDelete_triggered();
    void on_actionSubtract_triggered();
    void on_actionIntersection_triggered();
    void on_actionUnion_triggered();
    void on_actionWeld_Shapes_triggered();
    void on_actionAuto_Group_triggered();
    void on_actionAuto_Join_selected_shapes_triggered();
    void on_actionClose_Path_triggered();
    void on_actionConvert_to_Path_triggered();
    void on_actionConvert_to_cut_triggered();
    void on_actionCut_Shapes_triggered();
    void on_actionDelete_Duplicate_Shapes_triggered();
    void on_actionDelete_Overlapping_Lines_triggered();
    void on_actionLock_Selected_Shapes_triggered();
    void on_actionUnlock_Selected_Shapes_triggered();
    void on_actionRubber_band_outline_from_selection_triggered();
    void on_actionApply_Path_to_Text_triggered();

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
    // The canvas's Tab and Shift+Tab: the selection steps through the
    // top-level shapes in drawing order.
    void action_selectNext();
    void action_selectPrev();
    // Docking the selection against its neighbours.
    void on_actionDock_Left_triggered();
    void on_actionDock_Right_triggered();
    void on_actionDock_Up_triggered();
    void on_actionDock_Down_triggered();

    void on_actionApply_Crop_Path_to_Image_triggered();
    void on_actionRemove_Crop_from_Image_triggered();
    void on_actionFlatten_Image_Crop_triggered();
    void on_actionCrop_Image_triggered();
    void on_actionRefresh_Image_triggered();
    void on_actionReplace_Image_triggered();
    void on_actionReplace_Image_To_Fit_triggered();
    void on_actionConvert_to_Bitmap_triggered();
    void on_actionMulti_Trace_triggered();
    void on_actionNest_Selected_triggered();
    // The camera's background capture and the selected image as the laser
    // would burn it, each saved as a bitmap file.
    void on_actionSave_Background_Capture_triggered();
    void on_actionSave_Processed_Bitmap_triggered();

    void on_actionEdit_Array_triggered();
    void on_actionAdd_To_Array_triggered();
    void on_actionRemove_From_Array_triggered();
    void on_actionDuplicate_Array_triggered();
    void on_actionFlatten_Array_triggered();
    void on_actionExit_Array_triggered();

    // The tool dialogs, their close handlers and the test tools.
    void on_actionEdit_BarCode_triggered();
    void EditBarCode_CallBack(int result);
    void on_actionOffset_triggered();
    void actionOffset_closed(int result);
    void on_actionCircularArray_triggered();
    void actionCircularArray_closed(int result);
    void on_actionGrid_Array_triggered();
    void actionGrid_Array_closed(int result);
    void on_actionResize_Slots_triggered();
    void actionResize_Slots_closed(int result);
    void on_actionCopy_Along_Path_triggered();
    void on_actionAdjust_Image_triggered();
    void on_actionTrace_Image_triggered();
    void on_actionAlignment_Tools_triggered();
    void on_actionBoolean_Tools_triggered();
    void on_actionClose_selected_shapes_with_tolerance_triggered();
    void on_actionOptimize_selected_shapes_triggered();
    void on_pbOptimizationSettings_clicked();
    void on_action_ShowNotes_triggered();
    void on_actionTest_QNumEntry_triggered();
    void on_actionFocus_Test_triggered();
    void on_actionInterval_Test_triggered();
    void on_actionLens_Correction_Test_triggered();
    void on_actionMaterial_Test_triggered();
    void on_actionCamera_Chooser_triggered();

private:
    // A modeless tool dialog with canvas tool `tool` chosen while it is open;
    // a refused one is deleted and the tool and auto-save come back.
    void OpenToolDialog(int tool, const std::function<QDialog*()>& make, const QList<QWidget*>& keepEnabled,
                        void (EditCommands::*closed)(int));
    // True when the selection lies in a virtual array, whose grid dialog opened.
    bool EditSelectedArray();
    class TextBarEditor;

    QWidget* Parent();
    // A modal dialog that does its own work on the document, the auto-save
    // held meanwhile.
    template <typename Dialog> void RunWorkDialog();
    // A transient menu of the form's own actions at the cursor; null
    // entries are separators.
    void RunActionMenu(const QList<QAction*>& actions);

    const EditWidgets ui;
    EditCommandsWindow& m_window;
    std::unique_ptr<TextBarEditor> m_textEditor;
};
#pragma pop_macro("QT_TR_FUNCTIONS")
