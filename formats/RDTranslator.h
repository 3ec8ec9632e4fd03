#pragma once

#include "formats/Translator.h"

#include <QMap>

// Recovers the cut outlines of a job file stored for Ruida controllers: the
// file is unscrambled, its moves start paths and its cuts become lines, each
// path on the layer nearest to the colour the file gives its layer.
class RDTranslator : public Translator
{
public:
    QString GetName() const override { return QStringLiteral("Ruida UFile"); }
    Shape* Import(const char* bytes, qsizetype size) override;

    // Layer number -> 0x00RRGGBB, as the last import found them.
    QMap<quint8, quint32> layerColours;
};
