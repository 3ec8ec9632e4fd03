#pragma once

#include <QString>

#include <functional>

class Protocol;

// Some machines keep the camera calibration themselves: "Corvane 2 / Core"
// and "Corvane Pro" as a file on their storage, the "iLaser" as values in
// its controller. The camera panel and the wizards reach that copy through
// this one function.
enum class PartnerLensOp
{
    Restore, // the machine's copy into the device record's settings
    Write,   // the device record's calibration onto the machine
};

// True when the driver keeps a camera calibration and the transfer
// succeeded; false for other drivers (nothing is done) and for a null
// driver.
bool PartnerLensData(Protocol* driver, PartnerLensOp op);

// Tests put their own function in the real one's place (null restores it).
using PartnerLensHandler = std::function<bool(Protocol* driver, const QString& driverName, PartnerLensOp op)>;
void SetPartnerLensHandler(PartnerLensHandler handler);
