#pragma once

#include <QString>
#include <QtGlobal>

// The dialects a custom G-code device can be set to. The keys are what the
// device setting "GCodeFlavor" and the profile resources hold; ids 1 to 10
// are offered for selection.
enum GCodeFlavor : qint32
{
    GCodeFlavor_Base = 0,
    GCodeFlavor_Grbl = 1,
    GCodeFlavor_GrblM3 = 2,
    GCodeFlavor_GrblHal = 3,
    GCodeFlavor_GerbilStm = 4,
    GCodeFlavor_Smoothie = 5,
    GCodeFlavor_Marlin = 6,
    GCodeFlavor_LinuxCnc = 7,
    GCodeFlavor_Uccnc = 8,
    GCodeFlavor_Rrf = 9,
    GCodeFlavor_Masso = 10,
    GCodeFlavor_Count = 11,
};

// Empty outside 0 to 10.
QString GCodeFlavorKey(qint32 id);
QString GCodeFlavorName(qint32 id);
// 0 (base) for a key no flavour has; keys compare exactly.
qint32 GCodeFlavorFromKey(const QString& key);

// A flavour's connection and output configuration (from the profile
// resource; a key the profile lacks reads as false or 0).
struct GCodeFlavorConfig
{
    bool allowComms = false;
    bool dwellIsMilliseconds = false;
    bool useHardwareFlow = false;
    bool enableDTR = false;
    bool isTextBased = false;
    qint32 sScale = 0;
    qint32 baudRate = 0;
    qint32 transferMode = 0;
    qint32 targetBufferSize = 0;
};
