#pragma once

#include "CoreGui/foundation/JobAction.h"
#include "CoreGui/foundation/Point2.h"
#include "CoreGui/laser/JobOptions.h"

#include <QBasicTimer>
#include <QDialog>
#include <QList>
#include <QPoint>
#include <QSize>

#include <memory>

class CutBuilder;
class QAction;
class QKeyEvent;
class QShowEvent;
class QTimerEvent;
class SimulationWidget;
struct PreviewDialogForm;

// The planned job before it goes to the machine: the simulation view with a
// time slider, playback, display options, a colour legend and the estimates,
// Save Image, and "Start here", which closes the dialog with a request to
// start, send or save the job from the point under the slider. The plan is
// not owned and never changed. GUI thread.
class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreviewDialog(QWidget* parent = nullptr);
    ~PreviewDialog() override;

    void SetJob(CutBuilder* plan, const Point2& start, const JobOptions& options = JobOptions(),
                const QByteArray& jobText = QByteArray());

    // Results, read after the dialog was accepted.
    bool startFromHereRequested = false;
    // The output entry, its pass and the primitive of the pass where the
    // segment under the slider came from.
    qint32 resumeItem = 0;
    qint32 resumePass = 0;
    qint32 resumePrimitive = 0;
    // 1 start on the laser, 2 send to its memory, 3 save as a laser file.
    JobAction requestedAction = JobAction::Build;

    SimulationWidget* View() const;
    qint32 StepCount() const { return stepCount; }
    float PlaybackSpeed() const { return playbackSpeed; }
    bool IsPlaying() const { return playing; }
    // The actions the "from here" menu offers for the current driver.
    QList<QAction*> RunFromHereActions() const;
    // One playback tick: moves the slider on by the time passed.
    void PlaybackTick();
    void UpdateCutStats();
    void UpdateLegend();

public slots:
    void on_pbOk_clicked();
    void on_hsProgress_valueChanged(int value);
    void on_cbShowTraversals_clicked(bool checked);
    void on_cbShadeByPower_clicked(bool checked);
    void on_PreviewDialog_finished(int result);
    void on_pbSaveImage_clicked();
    void on_pbPlay_clicked(bool checked);
    void on_hsPlaySpeed_valueChanged(int value);
    void on_cbInvert_clicked(bool checked);
    void on_cbBacklash_clicked(bool checked);
    void on_pbRunFromHere_clicked();
    void on_actionStartFromHere_triggered();
    void on_actionSendFromHere_triggered();
    void on_actionSaveFromHere_triggered();
    void on_cbShowLegend_clicked(bool checked);

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Keeps the geometry the window had before it is hidden.
    void done(int result) override;

private:
    void RequestFromHere(JobAction action);

    std::unique_ptr<PreviewDialogForm> form;
    qint64 lastClockReading = 0;
    qint32 stepCount = 1;
    float playbackSpeed = 1.0f;
    bool firstShow = true;
    bool playing = false;
    QPoint closedAt;
    QSize closedSize;
    QBasicTimer playbackTimer;
};

// The backlash display has no switch in the dialog: off.
extern bool PreviewShowBacklash;
