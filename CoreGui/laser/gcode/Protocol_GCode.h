#pragma once

#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"

class PathShape;

// Base of the fixed G-code dialects: the job writer (header, body, footer)
// and the line emitters, which each dialect may word its own way. Every
// emitter only appends and leaves out each word that did not change.
class Protocol_GCode : public Protocol_GCode_Base
{
    Q_OBJECT

public:
    ~Protocol_GCode() override { StopThread(); }
    bool GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile) override;
    QByteArray ReturnToStartCommand(qint32 startFrom) override;
    // Jogs; GRBL's "$J=" form where the dialect has it and the device asks.
    bool WriteJogXY(float x, float y, float speed, float power, qint32 originType) override;
    bool WriteJogZ(float z, float speed, float power, qint32 originType) override;
    bool WriteJogA(float a, float speed, float power, qint32 originType) override;
    bool JogXYZ(float x, float y, float z, float xySpeed, float zSpeed, float power,
                qint32 originType) override;

    // The program ends with "M2".
    virtual bool EndsWithM2() { return true; }
    // "G4 P" takes milliseconds (else seconds).
    virtual bool DwellInMilliseconds() { return true; }

    // Opening lines: units, the start-from mode and the laser arming.
    virtual void WriteJobHeader(qint32 startFrom, QByteArray& out);
    // Every layer, pass, move, dwell, Z move and raster line of the plan.
    virtual void WriteJobBody(CutBuilder& plan, const JobOptions& options, QByteArray& out);
    // Closing lines: the return to start or finish.
    virtual void WriteJobFooter(qint32 startFrom, QByteArray& out);
    // Resets the output state before the first move of a job body: nothing
    // written yet, positions from the job origin, Z settings of the device.
    void BeginJobBody();

    // A rapid (kind 0) or cut (kind 1) to `target` (mm); `force` writes
    // every word.
    virtual void EmitCut(qint32 kind, const Point2& target, QByteArray& out, bool withZ, float z, bool force);
    virtual void EmitZMove(float z, QByteArray& out);
    // One scan-line segment, always as relative steps; `rapidWhenOff` lets
    // a blank segment use G0.
    virtual void EmitRaster(bool burn, const Point2& target, QByteArray& out, bool rapidWhenOff);
    // A dot in place: power in percent, time in milliseconds.
    virtual void EmitFire(float power, float milliseconds, QByteArray& out);
    // State 1 switches the laser on, 0 off, where the dialect switches it.
    virtual void EmitPower(qint32 state, QByteArray& out, bool force);
    // One clustered scan move carrying `count` powers (percent).
    void EmitRasterCluster(bool burn, const Point2& target, qint32 count, const float* powers,
                           QByteArray& out, bool rapidWhenOff);

    // Traces the outline (job coordinates) with one short program sent as a
    // command: from the corner nearest the head, at `power` percent (0: the
    // laser stays off), back to the reference point unless the job runs in
    // absolute coordinates. `keepFiring` leaves the laser on afterwards;
    // `wait` returns once the frame has run. False when busy, not connected,
    // given fewer than 2 points, or when the program was not accepted.
    bool Frame(const QList<Point2>& outline, const JobOptions& options, float speed, float power,
               bool keepFiring, bool wait) override;

    // The device is one of the partner's models that take their own lines.
    bool partnerDevice = false;

protected:
    // Rotary letter, circumference and scale of a job's options (off: Y, 1).
    void SetRotaryFromOptions(const JobOptions& options);
    // A target in the output frame, and its distance from the last written
    // position.
    struct Step
    {
        double tx, ty, dx, dy;
    };
    Step StepTo(const Point2& target) const;
    // The Z move of every dialect; with `exactSkip` only a move to exactly
    // the tracked Z is left out. ZMoveLaserOff switches the laser first.
    void WriteZMove(float z, QByteArray& out, bool exactSkip);
    virtual void ZMoveLaserOff(QByteArray& out);
    // The words of a blank scan segment: the skip speed (when `skip`) and
    // S0 where the power changes.
    void WriteBlankWords(bool skip, QByteArray& out);
    // "G0 " or "G1 " (only on a change with modal moves); the mode becomes
    // the last motion.
    void WriteMotionWord(qint32 mode, QByteArray& out);
    // "G90" or "G91" by start-from mode; mode 1 first goes to the user origin
    // with the given rapid line.
    void WriteStartMode(qint32 startFrom, const QByteArray& originRapid, QByteArray& out);
    // The letter carrying Y motion and whether it is an A axis in degrees.
    char YWordLetter() const;
    // Writes an axis word and returns the printed value in millimetres of
    // the tracked axis (y: before the rotary scale).
    double WriteX(double value, QByteArray& out);
    double WriteY(double value, QByteArray& out);
    // F word for a feed in mm/s.
    void WriteFeed(float feed, QByteArray& out, const char* prefix = "F");
    // S word for a power in percent.
    void WriteS(float power, QByteArray& out, qint32 decimals);
    // Feed that keeps the surface speed on an A-axis rotary.
    float RotaryFeed(double dx, double dy) const;
    // The dwell text of a delay in milliseconds.
    void WriteDwell(float milliseconds, QByteArray& out);
    // A layer's start or end delay: a pierce at `piercePower` where asked
    // and supported, else the laser off and a dwell.
    void WriteDelay(float milliseconds, bool pierce, float piercePower, QByteArray& out);
    // How this family words the shared body walk.
    struct BodyWriter;
    // A jog's feed (already in length units per minute) and S words, and
    // its end: M2 where the dialect ends so, the fire text, the hand-over.
    void JogFeedAndPower(QByteArray& text, const char* prefix, double feed, float power);
    bool FinishJog(QByteArray& text, float power);
};
