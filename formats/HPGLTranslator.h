#pragma once

#include "formats/Translator.h"

// Reads plotter files: pen selection, pen-up and pen-down moves and absolute
// arcs become paths on the layer of their pen; a plotted dot becomes a tiny
// ellipse. Other instructions are ignored.
class HPGLTranslator : public Translator
{
public:
    QString GetName() const override { return QStringLiteral("HPGL Plot"); }
    Shape* Import(const char* bytes, qsizetype size) override;
};
