#pragma once

#include "CoreGui/laser/gcode/GCodeTemplate.h"

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// One numeric variable as the expander sees it: the current value in
// internal units (mm, mm/s, percent), a one-shot override that is written
// whatever it is, the value last written, and an armed flag (a slot that is
// not armed is left out of the next expansion once).
struct GCodeVarSlot
{
    float value = 0.0f;
    bool hasValue = false;
    float override = 0.0f;
    bool hasOverride = false;
    float last = 0.0f;
    bool hasLast = false;
    bool armed = true;
};

// The variable values a caller hands the expander; the expander writes
// back what it emitted.
struct GCodeVarTable
{
    // The motion mode (slot 12) reflects emitted output.
    bool motionKnown = false;
    // Modal G0/G1 words are never dropped.
    bool verbose = true;
    GCodeVarSlot varSlots[GCodeVar_SlotCount];
    QStringList texts{QString()};

    void SetVar(qint32 id, float value, bool asOverride = false);
    void SetSpeed(float value) { SetVar(GCodeVar_Speed, value); }
    void SetPower(float value) { SetVar(GCodeVar_Power, value); }
    void SetDwell(float value) { SetVar(GCodeVar_Dwell, value); }
    void SetLast(qint32 id, float value);
    void SuppressOnce(qint32 id);
    // The override (fromOverride) or the value; 0 when not set.
    float Get(qint32 id, bool fromOverride = false) const;
    float Speed() const { return Get(GCodeVar_Speed); }
    // The slot has a value within 0.0025 of `value`.
    bool IsNear(qint32 id, double value) const;
    bool IsRelativeOrUnknown() const;
    void SetMotionCut();
    void SetMotionRapid();
    // Before each job: every value, override and last value cleared; the
    // armed flags stay.
    void Reset();
};

// The run-time side of the custom dialect's text blocks: the vocabulary of
// the block language, the compiled blocks, the comment style, the output
// precision and the modal state that the expander keeps between blocks.
class GCodeTemplateSet
{
public:
    GCodeTemplateSet();

    // Rebuilds the vocabulary (with the comment pair when both comment
    // characters are set) and resets the precision; compiled blocks stay.
    void BuildTables();
    void SetCommentStyle(QChar start, QChar end, bool suppress);

    // Compiles every default block (by ascending name), the override text in
    // place of the default where one is given; overrides of other names are
    // ignored. Each block keeps its own result.
    void CompileBlocks(const QMap<QString, QString>& defaults, const QMap<QString, QString>& overrides);
    // False (out untouched) when the name is not compiled.
    bool GetBlock(const QString& name, GCodeTemplate& out) const;
    bool HasBlockText(const QString& name) const;

    GCodeTemplate Compile(const QString& text) const;
    QStringList Tokenize(const QString& text) const;

    // Number text with at most `decimals` decimals, no trailing zeros.
    QString FormatNumber(double value, qint32 decimals) const;
    // The value as it will be written (power or length decimals).
    float RoundForOutput(double value, bool isPower) const;
    // A whole comment line in the set's style; empty when comments are
    // suppressed or no comment character is set.
    QByteArray MakeComment(const QString& text) const;
    QByteArray MakeCommentBytes(const QByteArray& text) const;

    // Expands the named block (its fallback when the block is empty) into
    // `out`; false when the name is not compiled or the block failed to
    // compile. `force` writes every word and drops nothing.
    bool ExpandBlock(const QString& name, QByteArray& out, GCodeVarTable& vars, bool force);
    bool Expand(const GCodeTemplate& block, QByteArray& out, GCodeVarTable& vars, bool force);
    // Writes the command for mode 1 (G90) .. 6 (G1) and records the mode;
    // false for any other id.
    bool RestoreMode(qint32 mode, QByteArray& out, GCodeVarTable& vars);

    // --- Vocabulary, for the element parser
    static bool IsCommandLetter(QChar c);
    static bool IsVariableChar(QChar c);
    bool IsElementStarter(QChar c) const;
    bool IsOpener(QChar c) const { return brackets.contains(c); }
    bool StartsLineComment(QChar c) const;
    qint32 VariableId(const QString& name) const { return variables.value(name, -1); }
    qint32 CommandMode(const QString& command) const { return modes.value(command, GCodeMode_None); }

    bool omitLeadingZero = false;
    qint32 lengthDecimals = 3;
    qint32 powerDecimals = 1;
    QMap<QString, GCodeTemplate> compiled;
    bool allCompiled = false;
    QMap<QString, QString> compileErrors;
    QMap<QChar, QChar> brackets;
    QList<QChar> openers;
    QMap<QString, QPair<QString, QString>> blockInfo; // title, description
    QStringList blockNames;
    QMap<QString, QString> fallback;
    QMap<QString, qint32> variables;
    QMap<QString, qint32> modes;
    bool relativePositions = false;
    QChar commentStart;
    QChar commentEnd;
    bool hasCommentPair = false;
    bool suppressComments = false;
    bool curAbsolute = true;
    bool wantAbsolute = true;
    bool curImperial = true;
    bool wantImperial = true;
    qint32 flavorId = 0;

private:
    void PushElement(QStringList& list, const QString& element, bool join) const;
    QByteArray VariableText(qint32 id, float value, const GCodeVarTable& vars) const;
    QByteArray Number(double value, qint32 decimals) const;
};
