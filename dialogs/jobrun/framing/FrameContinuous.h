#pragma once

#include "CoreGui/foundation/Point2.h"

#include <QDialog>
#include <QList>
#include <QLoggingCategory>

#include <memory>

class Protocol;
class QTimerEvent;
struct FrameContinuousForm;
struct JobOptions;

// The head's position at every tick, tens of thousands of lines a second:
// off unless the rule "kerfwerks.framing.position.debug=true" turns it on.
Q_DECLARE_LOGGING_CATEGORY(lcFramingPosition)

// "Framing" over and over: for as long as the dialog is open, the driver's
// frame command is sent again each time the head has come to rest after a
// pass. The opener sets the six fields between construction and the modal
// run; the dialog owns none of what they point to. GUI thread.
class FrameContinuous : public QDialog
{
    Q_OBJECT

public:
    explicit FrameContinuous(QWidget* parent = nullptr);
    ~FrameContinuous() override;

    Protocol* driver = nullptr;
    QList<Point2> outline;               // mm, as for Protocol::Frame
    const JobOptions* options = nullptr; // the opener's record, alive for the whole run
    float speed = 0.0f;
    float power = 0.0f;
    bool fire = false;

    // Frames sent so far.
    int FrameCount() const { return frames; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    std::unique_ptr<FrameContinuousForm> form;
    int frameTimer = 0;
    bool hasLast = false;
    Point2 last;
    int frames = 0;
};
