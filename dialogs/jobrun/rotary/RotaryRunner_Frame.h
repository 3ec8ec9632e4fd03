#pragma once

#include "CoreGui/projectfile/DeviceOptionRecords.h"
#include "dialogs/jobrun/rotary/RotaryRunner_Galvo.h"

#include <QDialog>
#include <QList>

#include <limits>
#include <memory>

class ArrowKeyHandler;
class Protocol;
class QKeyEvent;
class QShowEvent;
class QTimerEvent;
struct RotaryRunner_FrameForm;

// "Rotary Framing": the guide beam traces one slice's outline at a time
// while the rotary turns to that slice, and the user steps through the
// slices; in centre mode it traces a line across the field at the output
// centre, which the buttons move. The opener sets the fields before the
// modal run. GUI thread; the waits for the axis nap on the run clock.
class RotaryRunner_Frame : public QDialog
{
    Q_OBJECT

public:
    explicit RotaryRunner_Frame(QWidget* parent = nullptr);
    ~RotaryRunner_Frame() override;

    Protocol* protocol = nullptr; // not owned
    GalvoRotarySettings settings;
    QList<RotaryFrameSegment> segments;
    int segmentCount = 0;
    bool centreMode = false;
    float centreBase = 0.0f;
    float centreOffset = 0.0f;
    int centreAxis = 0;

    // The button texts and tips of centre mode.
    void UseCentreButtons();
    void GoToSegment(int direction);
    void StartOutline();

    int CurrentIndex() const { return currentIndex; }
    bool IsTracing() const { return frameTimer != 0; }

public slots:
    void on_pbPrevSlice_clicked();
    void on_pbNextSlice_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void StartFrameTimer();
    void StopFrameTimer();
    // Polls every 100 ms while `busy` holds, at most 50 times.
    void WaitWhile(const std::function<bool()>& busy);

    std::unique_ptr<RotaryRunner_FrameForm> form;
    ArrowKeyHandler* arrowKeys = nullptr; // child of the dialog
    bool firstShow = true;
    int frameTimer = 0;
    int currentIndex = 0;
    int lastOutlineIndex = -1;
    qint32 lastSteps = std::numeric_limits<qint32>::max();
};
