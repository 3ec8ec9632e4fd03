#pragma once

#include "formats/Translator.h"

// Reads the XML documents of the SignCut Pro sign-cutting program: each
// path element becomes a path of Bezier nodes, all under one group whose
// matrix carries the document's scale and the device's mirroring.
class SCProTranslator : public Translator
{
public:
    QString GetName() const override { return QStringLiteral("SignCut Pro"); }
    // Null for a document that is not SignCut XML or holds no usable path.
    Shape* Import(const char* bytes, qsizetype size) override;

    float version = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};
