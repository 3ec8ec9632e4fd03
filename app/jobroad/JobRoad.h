#pragma once

// The job road of the window: the checks before a Start, the shapes and
// bounds that go out, building and dispatching the job, framing, machine
// files, pause and stop, the machine buttons, the rotary set-up, print and
// cut with its wizard, the centre finder and the output modes. The window
// owns it and wires the form's job controls to its slots by name; it
// answers the libraries' job-road, rotary and print-and-cut hooks while it
// lives. GUI thread.

#include "app/jobroad/JobRoadWidgets.h"

#include "CoreGui/foundation/JobAction.h"
#include "CoreGui/foundation/JobRoadHooks.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/PrintAndCutHooks.h"
#include "CoreGui/foundation/RotaryHooks.h"
#include "dialogs/jobrun/OriginWidget.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTransform>

#include <functional>

class CutBuilder;
class JobRoadWindow;
class Protocol;
class QDialog;
class QWidget;
class Shape;
class UndoGroup;
struct XForm;
struct DeviceRecord;
struct JobOptions;
struct Rect2;

// The road's texts keep the window's translation context, so the language
// files that translate the window's messages still translate them.
#pragma push_macro("QT_TR_FUNCTIONS")
#undef QT_TR_FUNCTIONS
#define QT_TR_FUNCTIONS                                                                                      \
    static inline QString tr(const char* s, const char* c = nullptr, int n = -1)                             \
    {                                                                                                        \
        return QCoreApplication::translate("MainWindow", s, c, n);                                           \
    }

class JobRoad : public QObject, public JobRoadHooks, public RotaryHooks, public PrintAndCutHooks
{
    Q_OBJECT

public:
    JobRoad(const JobRoadWidgets& widgets, JobRoadWindow& window, QObject* parent);
    ~JobRoad() override;

    // What stands before a Start, in the Start button's order: the first
    // check that fails, None when the job may go. The button explains or
    // asks; the command port refuses.
    enum class StartBlock
    {
        None,
        MonitorAsleep,
        NoDriver,
        Busy,
        FrameFirst,
        DoorOpen,
        Checklist,
        DeviceMissing,
        NoPortChosen,
    };
    StartBlock FindStartBlock();
    // The checks before framing may stand in (the button's first half) and
    // those after it; the checklist is a question at the button.
    StartBlock FindPreStartBlock();
    StartBlock FindLaunchBlock(bool withChecklist);
    void StartJob();

    // The job road, from the collected output to the action's end.
    void OutputJob(JobAction action, CutBuilder* builder = nullptr) override;
    bool CollectOutputShapes(QList<Shape*>& out) override;
    // 0 fits or no correction, 1 outside and not asked, 2 continue, 3 stop,
    // 4 show the valid area.
    int CheckCylinderCorrection(QList<Shape*> shapes, Rect2& validArea, bool ask, bool force) override;
    UndoGroup* ShowValidCorrectionArea(const Rect2& area) override;
    bool ComputeJobBounds(Rect2& bounds, bool wholeDesign, bool skipOutside, bool* anyOutside);
    bool GetJobBounds(Rect2& bounds, bool wholeDesign, bool skipOutside) override;
    void BuildJobWithStartFrom(QList<Shape*> shapes, const Rect2& bounds, JobAction action,
                               CutBuilder* builder, QWidget* previewParent) override;
    bool SetCutSelectedGraphics(bool on) override;
    bool SetCutOptimizationEnabled(bool on) override;
    void RunFrameDialogFor(QWidget* owner, QList<Shape*> shapes, bool& startRequested,
                           Point2& offset) override;
    void RunJobAction(QList<Shape*>& shapes, const Rect2& jobBounds, JobAction action, int startFrom,
                      CutBuilder* builder, QWidget* previewParent);
    void FillJobOptions(JobOptions& options, const Point2& origin, float zStart, const Rect2& bounds);
    void GenerateCutsTimed(CutBuilder* builder) override;
    void WriteJobLog(const QString& sentFile);
    // The machine-file save of the SaveFile action; true once the whole
    // file was written.
    bool SaveMachineFile(const QByteArray& data);
    // The jobs log: "<Documents>/KerfwerksJobs.csv".
    static QString JobLogPath();

    void FrameWithOptions(const Rect2& originRect, const Rect2& frameRect, float power,
                          bool restoreFire) override;
    // The frame road's end: once, or over and over in FrameContinuous when
    // the driver can and the device's "ContinuousFrame" asks for it.
    void FramePath(QList<Point2> points, const JobOptions& options, float power, bool restoreFire);
    void OpenGalvoFrame();
    // What both frame buttons do first: false when the frame ends there (the
    // driver is busy or not found, or a galvo marker frames in its own
    // dialog). The missing device is a critical box or only a warning.
    bool BeginFrame(Protocol* driver, bool criticalWhenMissing);
    void ShowGalvoFrameDialog(bool a, bool b, bool c, bool d, bool& result) override;
    void CollectGalvoFrameShapes(Shape* shape, const Rect2& area, QList<Shape*>& shapes,
                                 QHash<Shape*, Shape*>& copyMap, QList<Shape*>& copies, bool& outside);
    void ApplyFireSettings(DeviceRecord* device);

    void SendMachineFile(bool toStorage);
    void SendRawCommand(const QByteArray& data, bool a, bool upload, bool b) override;
    void CommitFocusedEditor();

    // The Frame, Start and Stop buttons.
    void FrameAction() override;
    void StartAction() override;
    void StopAction() override;
    // The per-pass step values of the output layers.
    bool AdvanceLayerStepValues() override;
    bool AnyOutputLayerHasStepValue() override;
    // The start-from box: its entries for the current driver and the
    // project's choice.
    void SetStartFromMode(int mode, bool ask) override;
    int GetStartFromMode() override;
    void RefreshStartFromBox();
    // The rotary output, the variable text after a pass and the height boxes.
    void SetRotaryMirror(bool on) override;
    bool AdvanceVariableText() override;
    float SupportHeight() override;
    void SetSupportHeight(float mm) override;
    void UpdateHeightBoxes() override;

    bool SetIgnoreExternalTriggers(bool ignore) override;
    // The driver's rotary switch into the window's switch; with
    // `applyMirror` the output mirroring follows the device setting.
    void RefreshRotaryState(bool applyMirror);
    // The job road's rotary branch on galvo drivers: the runner marks the
    // built plan while the window leaves the board's inputs to it.
    void RunRotaryRunner(CutBuilder* plan, const QList<Shape*>& shapes);

    // The plan is made through this (CutBuilder::Build by default); tests
    // count the calls and hand in small plans.
    using JobBuildRunner =
        std::function<void(CutBuilder& builder, const QList<Shape*>& shapes, const Point2& origin,
                           Protocol* driver, const XForm& transform)>;
    JobBuildRunner jobBuildRunner;
    // Sees every job the road hands to SendJob, just before it goes.
    std::function<void(const QByteArray& job)> jobSendTap;
    bool runFromHerePending = false;
    qint32 runFromHereValues[3] = {0, 0, 0};
    // Set while the road puts the driver's rotary state into the box.
    bool updatingRotaryBox = false;

    // Print and cut: the two targets from the selected shape and the head
    // position, the output aligned to them (scaled or not), and the reset.
    void SetFirstPrintAndCutTarget() override;
    void SetSecondPrintAndCutTarget() override;
    void AlignOutputToTargets() override;
    void AlignOutputToTargetsNoScale() override;
    void ResetPrintAndCut() override;
    // After a document change: both targets go once either shape left the
    // design or moved, and the alignment with them.
    void ValidatePrintAndCutTargets();
    void UpdatePrintAndCutTransform();
    // `outputTransform` from the state: the print-and-cut alignment while
    // it is active, else the rotary mirror while it is on, else identity.
    void DeriveOutputTransform();
    // 0 rotary (print and cut and cylinder correction off), 1 print and cut
    // (rotary and cylinder off), 2 cylinder correction (rotary and print and
    // cut off).
    void SetRotaryMode(int mode);
    // The rotary, cylinder and print-and-cut icons and the status bar's
    // mode line.
    void UpdateModeIndicators();

    // The print-and-cut or rotary mapping of all output.
    QTransform outputTransform;
    bool rotaryMirrorOn = false;
    // The print-and-cut alignment in force (identity while none).
    QTransform printAndCutTransform;
    bool printAndCutActive = false;

public slots:
    // The job buttons and their menu and keyboard twins.
    void on_pbStart_clicked();
    void on_actionStartLaser_triggered();
    void on_pbSendFile_clicked();
    void on_actionSend_to_Laser_triggered();
    void on_pbSaveToUFile_clicked();
    void on_actionPreview_triggered();
    void on_pbFrame_clicked();
    void on_actionFrame_Laser_triggered();
    void on_pbOFrame_clicked();
    void on_actionRubber_Band_Frame_Laser_triggered();
    void on_pbPause_clicked();
    void on_actionPause_Laser_triggered();
    void on_pbStop_clicked();
    void on_actionStop_Laser_triggered();
    void on_pbRunFile_clicked();
    // The machine buttons.
    void on_pbHome_clicked();
    void on_pbHomeAlternate_clicked();
    void on_actionHome_Laser_triggered();
    void on_pbGotoUserOrigin_clicked();
    void on_actionGo_to_User_Origin_triggered();
    void on_pbFocus_clicked(bool on);
    void on_cbCylCorEnabled_stateChanged(int state);
    void on_actionJog_Laser_Left_triggered();
    void on_actionJog_Laser_Right_triggered();
    void on_actionJog_Laser_Down_triggered();
    void on_actionJog_Laser_Up_triggered();
    // The gantry or the galvo set-up, by the current driver.
    void on_actionRotary_Setup_triggered();
    void on_cbCutOrigin_currentIndexChanged(int index);
    // The output switches.
    void on_cbCutSelected_clicked(bool checked);
    void on_cbSelectionOrigin_clicked(bool checked);
    void on_cbRotaryEnabled_stateChanged(int arg1);
    void on_actionSave_cut_file_triggered();
    // Print and cut, its wizard and the centre finder.
    void on_actionSet_First_Target_Position_triggered();
    void on_actionSet_Second_Target_Position_triggered();
    void on_actionAlign_Output_to_Targets_triggered(bool checked);
    void on_actionAlign_Output_to_Targets_no_scaling_triggered(bool checked);
    void on_actionReset_Print_Cut_triggered();
    void on_actionPnCWizard_triggered();
    void actionPnCWizard_closed(int result);
    void on_actionPrint_and_Cut_triggered();
    void on_actionCenter_Finder_triggered();
    void actionCenter_Finder_closed(int result);
    // The job-origin anchor of the Laser panel; connected by the road, as a
    // name starting "on_" would be taken for a slot of a form object.
    void JobOriginChanged(ALIGN_H horizontal, ALIGN_V vertical);

private:
    // False, after saying so, when the driver sees no machine.
    bool DevicePresentOrSay(Protocol* driver);
    // Sets target `index` from the one selected shape and the head position.
    void SetPrintAndCutTarget(int index);
    // A modeless dialog beside the laser panel, with the selection tool
    // while it is open; a refused one is deleted.
    void OpenMachineToolDialog(QDialog* dialog, void (JobRoad::*closed)(int));
    // The tool and auto-save back as before the dialog.
    void CloseMachineToolDialog();
    QWidget* Parent();

    const JobRoadWidgets ui;
    JobRoadWindow& m_window;
};
#pragma pop_macro("QT_TR_FUNCTIONS")
