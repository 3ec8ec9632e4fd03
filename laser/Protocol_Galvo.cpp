#include "laser/Protocol_Galvo.h"

std::atomic<bool> SuppressGalvoJobFinished{false};

bool Protocol_Galvo::GenerateCuts(CutBuilder& plan, const JobOptions& options, QByteArray& out, bool forFile)
{
    const float half = GetFieldSize() / 2.0f;
    return SendJobGalvo(plan, options, out, forFile, Point2(half, half));
}
