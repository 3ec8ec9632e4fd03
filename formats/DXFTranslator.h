#pragma once

#include "formats/Translator.h"

// AutoCAD DXF drawings. Reading and writing come with the DXF reader and
// writer; until then both directions report that nothing was done.
class DXFTranslator : public Translator
{
public:
    QString GetName() const override { return QStringLiteral("AutoCAD DXF"); }
};
