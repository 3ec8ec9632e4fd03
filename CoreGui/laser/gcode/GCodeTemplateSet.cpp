/*
 * Compiles blocks of G-code template text and holds the lookup tables, number settings and comment
 * style used for them. CompileBlocks runs Compile on each block and stores the result for
 * GetBlock; Compile cuts the text with Tokenize and has ParseGCodeTemplate turn each element into
 * an entry, which calls back into the set for its tables. SetCommentStyle rebuilds those tables
 * and puts the number settings back to their defaults, so it has to come before custom settings
 * and before CompileBlocks. GCodeVarTable is separate: it stores variable values by id, with flags
 * for what has been set.
 */
#include "CoreGui/laser/gcode/GCodeTemplateSet.h"

#include "CoreGui/laser/gcode/GCodeNumber.h"

#include <QCoreApplication>

#include <cmath>

namespace
{
QString T(const char* text)
{
    return QCoreApplication::translate("GCodeTemplateSet", text);
}

bool IsBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Ids from 15 up, such as GCodeVar_None and the text ids, have no slot; the setters ignore them
// and the getters answer 0 or false.
bool ValidSlot(qint32 id)
{
    return id >= 0 && id < GCodeVar_SlotCount;
}
} // namespace

// --- Variable table

void GCodeVarTable::SetVar(qint32 id, float value, bool asOverride)
{
    if (!ValidSlot(id))
        return;
    GCodeVarSlot& s = varSlots[id];
    if (asOverride)
    {
        s.override = value;
        s.hasOverride = true;
    }
    else
    {
        s.value = value;
        s.hasValue = true;
    }
}

void GCodeVarTable::SetLast(qint32 id, float value)
{
    if (!ValidSlot(id))
        return;
    varSlots[id].last = value;
    varSlots[id].hasLast = true;
}

void GCodeVarTable::SuppressOnce(qint32 id)
{
    if (ValidSlot(id))
        varSlots[id].armed = false;
}

// An unset slot and an invalid id both read as 0, so a caller cannot tell them from a stored 0.
// The two layers do not stand in for each other: fromOverride without an override gives 0 even
// when a value is set.
float GCodeVarTable::Get(qint32 id, bool fromOverride) const
{
    if (!ValidSlot(id))
        return 0.0f;
    const GCodeVarSlot& s = varSlots[id];
    if (fromOverride)
        return s.hasOverride ? s.override : 0.0f;
    return s.hasValue ? s.value : 0.0f;
}

// An unset slot is near nothing, and overrides are not looked at. With 10 stored, 10.002 is near
// and 10.003 is not.
bool GCodeVarTable::IsNear(qint32 id, double value) const
{
    return ValidSlot(id) && varSlots[id].hasValue &&
           std::fabs(double(varSlots[id].value) - value) < GCodeTolerance;
}

// Before a distance mode has been stored the answer is true, the same as for a stored 0.
bool GCodeVarTable::IsRelativeOrUnknown() const
{
    const GCodeVarSlot& s = varSlots[GCodeVar_DistanceMode];
    return !s.hasValue || s.value == 0.0f;
}

void GCodeVarTable::SetMotionCut()
{
    SetVar(GCodeVar_MotionMode, 1.0f);
}

void GCodeVarTable::SetMotionRapid()
{
    SetVar(GCodeVar_MotionMode, 0.0f);
}

void GCodeVarTable::Reset()
{
    for (GCodeVarSlot& s : varSlots)
    {
        // armed outlives the reset, so a SuppressOnce made before it still holds; the other slot
        // fields return to their initial values.
        const bool armed = s.armed;
        s = GCodeVarSlot();
        s.armed = armed;
    }
    motionKnown = false;
    verbose = true;
}

// --- Template set

GCodeTemplateSet::GCodeTemplateSet()
{
    BuildTables();
}

void GCodeTemplateSet::BuildTables()
{
    variables.clear();
    // Several names share an id: "r", "a", "u", "rot" and "rotation" all address the rotary slot.
    // "{s}" means speed whatever letter stands before the brace; power is "{p}" or "{power}".
    const struct
    {
        const char* name;
        qint32 id;
    } names[] = {
        {"x", GCodeVar_X},
        {"y", GCodeVar_Y},
        {"z", GCodeVar_Z},
        {"r", GCodeVar_Rotary},
        {"a", GCodeVar_Rotary},
        {"u", GCodeVar_Rotary},
        {"rot", GCodeVar_Rotary},
        {"rotation", GCodeVar_Rotary},
        {"x_probe", GCodeVar_XProbe},
        {"y_probe", GCodeVar_YProbe},
        {"z_probe", GCodeVar_ZProbe},
        {"s", GCodeVar_Speed},
        {"speed", GCodeVar_Speed},
        {"feed", GCodeVar_Speed},
        {"feedrate", GCodeVar_Speed},
        {"p", GCodeVar_Power},
        {"power", GCodeVar_Power},
        {"dwell", GCodeVar_Dwell},
        {"tool", GCodeVar_Tool},
        {"freq", GCodeVar_Frequency},
        {"qpulse", GCodeVar_QPulse},
    };
    for (const auto& n : names)
        variables.insert(QString::fromLatin1(n.name), n.id);

    modes = {{QStringLiteral("G90"), GCodeMode_Absolute}, {QStringLiteral("G91"), GCodeMode_Relative},
             {QStringLiteral("G21"), GCodeMode_Metric},   {QStringLiteral("G20"), GCodeMode_Imperial},
             {QStringLiteral("G0"), GCodeMode_Rapid},     {QStringLiteral("G1"), GCodeMode_Cut}};

    brackets = {{QLatin1Char('('), QLatin1Char(')')},
                {QLatin1Char('['), QLatin1Char(']')},
                {QLatin1Char('{'), QLatin1Char('}')},
                {QLatin1Char('*'), QLatin1Char('*')}};
    // Only a style with both characters becomes a bracket pair; one with a start alone is handled
    // by StartsLineComment.
    hasCommentPair = !commentStart.isNull() && !commentEnd.isNull();
    if (hasCommentPair)
        brackets.insert(commentStart, commentEnd);
    // Has to follow the insert above, or the comment opener would be missing from the list.
    openers = brackets.keys(); // a QMap's keys are ascending

    blockInfo.clear();
    // QT_TRANSLATE_NOOP only marks the texts for extraction. They are translated in the loop
    // below, so they keep the language in use when the tables were built.
    const struct
    {
        const char* name;
        const char* title;
        const char* description;
    } info[] = {
        {"home", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Home"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Machine homing routine")},
        {"focus_z", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Focus Z"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Z axis laser focus (if applicable).")},
        {"start_user", QT_TRANSLATE_NOOP("GCodeTemplateSet", "User Start Script"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "This will be inserted at the start of the job")},
        {"end_user", QT_TRANSLATE_NOOP("GCodeTemplateSet", "User End Script"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "This will be inserted at the end of the job")},
        {"tool_on", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Tool On"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Enable the tool")},
        {"alt_tool_on", QT_TRANSLATE_NOOP("GCodeTemplateSet", "2nd Tool On"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Enable the 2nd tool")},
        {"tool_off", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Tool Off"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Disable the tool")},
        {"air_on", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Air On"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Turn on air assist")},
        {"air_off", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Air Off"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Turn off air assist")},
        {"fire_on", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Fire On"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Fire laser in place or while jogging")},
        {"fire_off", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Fire Off"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Stop firing laser in place or after jogging")},
        {"op_start", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Layer Start"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Commands to run before each layer")},
        {"pierce", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Pierce"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Fire the laser initially without moving")},
        {"move_cut", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Cut Move"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Move while cutting (typically G1)")},
        {"raster", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Raster Move"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Move while engraving a raster image")},
        {"move_rapid", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Rapid Move"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Move without cutting (typically G0)")},
        {"safe_rapid", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Safe Rapid"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Rapid move at a safe height")},
        {"abort", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Abort"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Immediate abort command")},
        {"pause", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Pause"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Immediate pause command")},
        {"resume", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Resume"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Resume after pause command")},
        {"end_cmd", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Job End"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Job completion command, such as M2")},
        {"get_pos", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Get Position"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Get position command")},
        {"get_status", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Get Status"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Get status command (often the same as Get Position)")},
        {"dwell", QT_TRANSLATE_NOOP("GCodeTemplateSet", "Dwell"),
         QT_TRANSLATE_NOOP("GCodeTemplateSet", "Command to pause movement for given time")},
    };
    for (const auto& i : info)
        blockInfo.insert(QString::fromLatin1(i.name), {T(i.title), T(i.description)});

    // Not every name has a title above: "home_x", "probe" and "vacuum_on", for example, have no
    // blockInfo entry.
    blockNames = QStringList{
        "home",       "home_x",      "home_y",   "home_z",     "focus_z",    "start_user",  "end_user",
        "tool_on",    "alt_tool_on", "tool_off", "tool_probe", "probe",      "fire_on",     "fire_off",
        "pierce",     "dwell",       "air_on",   "air_off",    "coolant_on", "coolant_off", "vacuum_on",
        "vacuum_off", "op_start",    "move_cut", "raster",     "move_rapid", "safe_rapid",  "abort",
        "pause",      "resume",      "end_cmd",  "get_pos",    "get_status"};
    fallback = {{QStringLiteral("raster"), QStringLiteral("move_cut")}};

    omitLeadingZero = false;
    relativePositions = false;
    allCompiled = false;
    lengthDecimals = 3;
    powerDecimals = 1;
}

// A null end makes comments run to the end of the line; a null start means there is no configured
// comment character. Blocks compiled earlier keep the entries made under the former style until
// CompileBlocks runs again.
void GCodeTemplateSet::SetCommentStyle(QChar start, QChar end, bool suppress)
{
    commentStart = start;
    commentEnd = end;
    suppressComments = suppress;
    BuildTables();
}

bool GCodeTemplateSet::IsCommandLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool GCodeTemplateSet::IsVariableChar(QChar c)
{
    const char16_t u = c.unicode();
    return u == '_' || (u >= 'a' && u <= 'z');
}

// A letter ends the element before it, so "G1X5" splits into "G1" and "X5" without a space. The
// opening brace is not listed because a brace group joins the element before it.
bool GCodeTemplateSet::IsElementStarter(QChar c) const
{
    return c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('\\') || IsCommandLetter(c);
}

bool GCodeTemplateSet::StartsLineComment(QChar c) const
{
    if (c == QLatin1Char(';'))
        return true;
    return !commentStart.isNull() && c == commentStart && commentEnd.isNull();
}

// Splits the element at line breaks before storing it. join affects the first piece alone, and
// only if the list has an element to extend: "X" followed by a joined "{x}" is stored as "X{x}".
void GCodeTemplateSet::PushElement(QStringList& list, const QString& element, bool join) const
{
    if (element.isEmpty())
        return;
    // Line breaks (with the blanks and breaks that follow them) become
    // pieces of their own.
    QStringList pieces;
    QString piece;
    bool inBreak = false;
    for (const QChar c : element)
    {
        if (IsBreak(c))
        {
            if (!inBreak && !piece.isEmpty())
            {
                pieces.append(piece);
                piece.clear();
            }
            inBreak = true;
        }
        else if (inBreak && !IsBlank(c))
        {
            pieces.append(piece);
            piece.clear();
            inBreak = false;
        }
        piece.append(c);
    }
    if (!piece.isEmpty())
        pieces.append(piece);

    for (qsizetype i = 0; i < pieces.size(); ++i)
    {
        if (i == 0 && join && !list.isEmpty())
            list.last().append(pieces[i]);
        else
            list.append(pieces[i]);
    }
}

// One pass over the text, with current holding the element being built. No character is dropped or
// moved, so element sizes add up to positions in the text; Compile relies on this for its offsets.
// "G1 X{x}\n" gives "G1 ", "X{x}" and "\n".
QStringList GCodeTemplateSet::Tokenize(const QString& text) const
{
    QStringList list;
    QString current;
    QChar open; // null: no bracket group open
    bool lineComment = false;
    bool escaping = false;
    qint32 escapeCount = 0;
    // True while a brace group is being collected, so that its push attaches it to the last
    // element.
    bool join = false;

    auto push = [&](bool withJoin)
    {
        PushElement(list, current, withJoin);
        current.clear();
    };

    for (const QChar c : text)
    {
        if (escaping)
        {
            // After "\x" the next two characters are taken as they are, since the hex digits A to
            // F would otherwise start elements of their own. Any other character after the
            // backslash ends the element at once.
            if (current == QLatin1String("\\") && c == QLatin1Char('x'))
            {
                current.append(c);
                escapeCount = 2;
                continue;
            }
            if (escapeCount >= 1)
            {
                current.append(c);
                --escapeCount;
                continue;
            }
            // The escape is complete, but c has not been used yet and goes through the normal
            // tests below.
            push(false);
            escaping = false;
        }

        if (lineComment)
        {
            current.append(c);
            if (IsBreak(c))
                lineComment = false;
        }
        else if (StartsLineComment(c))
        {
            push(join);
            join = false;
            current = c;
            lineComment = true;
        }
        else if (!open.isNull())
            current.append(c);
        else if (IsOpener(c))
        {
            push(join);
            current = c;
            open = c;
            join = c == QLatin1Char('{');
        }
        else if (IsElementStarter(c))
        {
            push(join);
            join = false;
            current = c;
            if (c == QLatin1Char('\\'))
            {
                escaping = true;
                escapeCount = 0;
            }
        }
        else
            current.append(c);

        if (!open.isNull() && c == brackets.value(open))
        {
            // The opening star of a star pair is not its end.
            if (!(brackets.value(open) == open && current.size() == 1))
            {
                push(join);
                join = false;
                open = QChar();
            }
        }
    }
    push(join);
    return list;
}

// Stops at the first bad element: ok stays false, error holds its message and entries keeps what
// was parsed before it.
GCodeTemplate GCodeTemplateSet::Compile(const QString& text) const
{
    GCodeTemplate result;
    result.source = text;
    qint32 offset = 0;
    qint32 line = 0;
    for (const QString& element : Tokenize(text))
    {
        QString error;
        const GCodeTemplateEntry entry = ParseGCodeTemplate(*this, element, offset, line, error);
        if (!error.isEmpty())
        {
            result.error = error;
            return result;
        }
        result.entries.append(entry);
        offset += qint32(element.size());
    }

    qint32 counter = 0;
    bool marker = false;
    bool restore = false;
    for (GCodeTemplateEntry& e : result.entries)
    {
        e.line = counter;
        if (e.isLineBreak)
            ++counter;
        if (e.isRestore)
        {
            marker = marker || e.restoreMode != GCodeMarker_Restore;
            restore = restore || e.restoreMode == GCodeMarker_Restore;
        }
    }
    // A block that has a REL or ABS marker but no RESTORE gets one as its last entry. It matches
    // no source line, hence -1, and its utf8 is filled in by hand because it does not pass through
    // ParseGCodeTemplate.
    if (marker && !restore)
    {
        GCodeTemplateEntry e;
        e.isRestore = true;
        e.restoreMode = GCodeMarker_Restore;
        e.line = -1;
        e.text = QStringLiteral("\n%1\n");
        e.utf8 = e.text.toUtf8();
        result.entries.append(e);
    }
    result.ok = true;
    return result;
}

// defaults decides which blocks exist: an override for any other name is ignored, and an empty
// override replaces the default with an empty block.
void GCodeTemplateSet::CompileBlocks(const QMap<QString, QString>& defaults,
                                     const QMap<QString, QString>& overrides)
{
    compiled.clear();
    compileErrors.clear();
    allCompiled = true;
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
    {
        const auto custom = overrides.constFind(it.key());
        GCodeTemplate block = Compile(custom != overrides.constEnd() ? custom.value() : it.value());
        // A failed block is stored as well, with ok false; the default text does not take the
        // place of a failed override.
        if (block.ok)
            block.defaultText = it.value();
        else
        {
            allCompiled = false;
            compileErrors.insert(it.key(), block.error);
        }
        compiled.insert(it.key(), block);
    }
}

// True means that the name is known, not that the block compiled, so test out.ok as well. For an
// unknown name out is left untouched, and fallback is not consulted.
bool GCodeTemplateSet::GetBlock(const QString& name, GCodeTemplate& out) const
{
    const auto it = compiled.constFind(name);
    if (it == compiled.constEnd())
        return false;
    out = it.value();
    return true;
}

// Empty text compiles with ok true and no entries, so it counts as no text; a block of blanks
// alone does have an entry.
bool GCodeTemplateSet::HasBlockText(const QString& name) const
{
    const auto it = compiled.constFind(name);
    return it != compiled.constEnd() && it->ok && !it->entries.isEmpty();
}

QString GCodeTemplateSet::FormatNumber(double value, qint32 decimals) const
{
    QByteArray text;
    GCodeNumberFormatCustom(value, decimals, text, omitLeadingZero);
    return QString::fromLatin1(text);
}

// Gives the number as the text would show it: with the default decimals, 12.34 becomes 12.3 as a
// power and stays 12.34 as a length.
float GCodeTemplateSet::RoundForOutput(double value, bool isPower) const
{
    return float(GCodeRoundedValue(value, isPower ? powerDecimals : lengthDecimals));
}

QByteArray GCodeTemplateSet::MakeComment(const QString& text) const
{
    // Without an opening character the text would go out as commands.
    if (suppressComments || commentStart.isNull())
        return QByteArray();
    // With "(" and ")" the text "Layer 1" gives "(Layer 1)" and a line feed; with ";" alone it
    // gives ";Layer 1" and a line feed.
    QString line = commentStart + text;
    if (!commentEnd.isNull())
        line.append(commentEnd);
    line.append(QLatin1Char('\n'));
    return line.toUtf8();
}

// For text already in bytes, which pass through unconverted. Each comment character becomes a
// single Latin-1 byte here, where MakeComment encodes the whole line as UTF-8.
QByteArray GCodeTemplateSet::MakeCommentBytes(const QByteArray& text) const
{
    if (suppressComments || commentStart.isNull())
        return QByteArray();
    QByteArray line(1, commentStart.toLatin1());
    line.append(text);
    if (!commentEnd.isNull())
        line.append(commentEnd.toLatin1());
    line.append('\n');
    return line;
}
