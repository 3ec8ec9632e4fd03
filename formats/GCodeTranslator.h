#pragma once

#include "formats/Translator.h"

// Reads G-code written for a laser back into outlines: every G1 move made
// with the laser on becomes a line segment of one path on vector layer 0.
// Rapid moves, arcs and dwells draw nothing.
class GCodeTranslator : public Translator
{
public:
    QString GetName() const override { return QStringLiteral("GCode File"); }
    // The single path itself (not a group), or null without a cut.
    Shape* Import(const char* bytes, qsizetype size) override;
};
