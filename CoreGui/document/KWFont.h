#pragma once

#include <QFont>
#include <QString>

// A text font: a system font drawn through QFont, or an SHX single-line
// font. Only the identity of the font lives here for now; the text code
// adds the metrics and the single-line font data.
struct KWFont
{
    enum Flag
    {
        Flag_Shx = 2,               // SHX single-line font
        Flag_SingleLineOutline = 4, // system font whose family begins "SLF-OPF"
    };

    qint32 flags = 0;
    QString family;
    QString name; // the font registry's key for this font
    QString style;
    QFont font;

    bool IsShx() const { return (flags & Flag_Shx) != 0; }
};
