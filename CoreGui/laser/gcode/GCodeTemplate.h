#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

class GCodeTemplateSet;

// Variable ids of the block language. Names map to 0..10, 13 and 14; 11 and
// 12 hold the distance and motion modes the expander keeps; ids from 19 up
// address text values.
enum GCodeVarId : qint32
{
    GCodeVar_X = 0,
    GCodeVar_Y = 1,
    GCodeVar_Z = 2,
    GCodeVar_Rotary = 3,
    GCodeVar_XProbe = 4,
    GCodeVar_YProbe = 5,
    GCodeVar_ZProbe = 6,
    GCodeVar_Speed = 7,
    GCodeVar_Power = 8,
    GCodeVar_Dwell = 9,
    GCodeVar_Tool = 10,
    GCodeVar_DistanceMode = 11, // 1 absolute, 0 relative
    GCodeVar_MotionMode = 12,   // 0 rapid, 1 cut
    GCodeVar_Frequency = 13,
    GCodeVar_QPulse = 14,
    GCodeVar_SlotCount = 15,
    GCodeVar_None = 16,
    GCodeVar_FirstText = 19,
};

// Modal commands a plain element can be; the expander tracks them.
enum GCodeCommandMode : qint32
{
    GCodeMode_None = 0,
    GCodeMode_Absolute = 1, // G90
    GCodeMode_Relative = 2, // G91
    GCodeMode_Metric = 3,   // G21
    GCodeMode_Imperial = 4, // G20
    GCodeMode_Rapid = 5,    // G0
    GCodeMode_Cut = 6,      // G1
};

// Mode markers ("|REL|", "|ABS|", "|RESTORE|").
enum GCodeRestoreMarker : qint32
{
    GCodeMarker_Rel = 0,
    GCodeMarker_Abs = 1,
    GCodeMarker_Restore = 2,
};

// One parsed element of a block.
struct GCodeTemplateEntry
{
    bool optional = false;
    bool hasVariable = false;
    bool isRestore = false;
    bool wildcard = false;
    bool isLineBreak = false;
    bool isComment = false;
    qint32 line = -1; // 0-based line of the block
    qint32 restoreMode = GCodeMarker_Rel;
    qint32 commandMode = GCodeMode_None;
    QString variableName;
    qint32 variableId = GCodeVar_None;
    // The output text; the variable or marker stands as "%1".
    QString text;
    // The text as the expander writes it (UTF-8).
    QByteArray utf8;
};

// One compiled block.
struct GCodeTemplate
{
    QList<GCodeTemplateEntry> entries;
    QString source;
    // The block's built-in text, to tell a user text that equals it.
    QString defaultText;
    bool ok = false;
    QString error;
};

// Parses one element of a block. `offset` counts the characters of the
// block before the element; `line` counts the line feeds before it and is
// moved past the element's own. On failure `error` holds the message with
// its 1-based line and column.
GCodeTemplateEntry ParseGCodeTemplate(const GCodeTemplateSet& set, const QString& element, qint32 offset,
                                      qint32& line, QString& error);
