#pragma once

#include "formats/Translator.h"

// Imports the shapes of a project file or shape list (this program's kwrk and
// kwrk2, and the sibling program's spnx) into the open document as one group.
class KWRKTranslator : public Translator
{
public:
    QString GetName() const override { return QStringLiteral("KWRK"); }
    Shape* Import(const char* bytes, qsizetype size) override;
};
