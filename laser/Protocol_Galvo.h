#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/laser/Protocol.h"

#include <atomic>

// While set, a galvo driver ends a finished job without its end-of-job
// outputs and without the job-finished event (the job still reports its
// time). Runners of several jobs in a row set it for all but the last.
extern std::atomic<bool> SuppressGalvoJobFinished;

// Common base of the galvo marker drivers: they write a job straight into
// the board's or card's lists instead of into the output buffer.
class Protocol_Galvo : public Protocol
{
    Q_OBJECT

public:
    bool IsGalvo() override { return true; }

    // Hands the plan to SendJobGalvo with the field centre as origin.
    bool GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile) override;

    // Writes the job; vertices are taken relative to `origin` (mm).
    virtual bool SendJobGalvo(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile,
                              const Point2& origin) = 0;
    // Side of the square marking field in mm.
    virtual float GetFieldSize() const = 0;
    // The job-end step the run dialogs call after a job.
    virtual void FinishGalvoRun() {}
};
