/*
 * Turns one element of a block's text into a GCodeTemplateEntry. The first character picks the
 * kind: comment, line break, hex character, mode marker, or else a general element, which is
 * scanned one character at a time with two flags for an open bracket or brace. The template set
 * supplies the comment character, the variable names and the modal commands and is not changed.
 * Failure shows only as a non-empty error, which the caller must test before using the entry.
 */
#include "CoreGui/laser/gcode/GCodeTemplate.h"
#include "CoreGui/laser/gcode/GCodeTemplateSet.h"

#include <QCoreApplication>

#include <cctype>

namespace
{
// The context must equal the one in the QT_TRANSLATE_NOOP marks below, or the lookup finds no
// translation and returns the source text.
QString T(const char* text)
{
    return QCoreApplication::translate("GCodeTemplateSet", text);
}

// The message with the 1-based line and column of character `at` of the
// element.
QString At(const char* text, const QString& element, qint32 at, qint32 offset, qint32 line)
{
    const qint32 feeds = qint32(QStringView(element).left(at).count(QLatin1Char('\n')));
    return T(text).arg(line + feeds + 1).arg(offset + at + 1);
}
} // namespace

namespace
{
GCodeTemplateEntry ParseElement(const GCodeTemplateSet& set, const QString& element, qint32 offset, qint32& line,
                                QString& error)
{
    error.clear();
    GCodeTemplateEntry entry;
    const qint32 startLine = line;
    // line moves past the element before anything can fail, so each return leaves it ready for the
    // next element; messages use startLine instead.
    line += qint32(element.count(QLatin1Char('\n')));
    if (element.isEmpty())
        return entry;
    const QChar first = element.at(0);

    if (first == QLatin1Char(';') || first == QLatin1Char('(') ||
        (!set.commentStart.isNull() && first == set.commentStart))
    {
        entry.isComment = true;
        entry.text = element;
        return entry;
    }
    if (first == QLatin1Char('\n') || first == QLatin1Char('\r'))
    {
        entry.isLineBreak = true;
        entry.text = element;
        return entry;
    }
    if (element.startsWith(QLatin1String("\\x")))
    {
        // Exactly four characters are wanted: "\x18" becomes the single character with code 24.
        const QString code = element.trimmed();
        if (code.size() != 4)
        {
            error = At(QT_TRANSLATE_NOOP("GCodeTemplateSet", "Malformed hex code entry @ Line %1, Column %2"),
                       element, 0, offset, startLine);
            return entry;
        }
        // toUInt alone would also take a sign, as in "+5", so both characters are checked first.
        // The limit of 128 keeps the argument inside the range isxdigit is defined for.
        auto hex = [](QChar c) { return c.unicode() < 128 && std::isxdigit(int(c.unicode())); };
        bool ok = hex(code.at(2)) && hex(code.at(3));
        const uint value = ok ? code.right(2).toUInt(&ok, 16) : 0;
        if (!ok)
        {
            error = At(QT_TRANSLATE_NOOP("GCodeTemplateSet", "Invalid hex value @ Line %1, Column %2"),
                       element, 0, offset, startLine);
            return entry;
        }
        entry.text = QString(QChar(char16_t(value)));
        return entry;
    }
    if (first == QLatin1Char('|'))
    {
        // The search starts at 1 to pass over the opening bar. Without a closing bar, word stays
        // empty and ends in the error below.
        const qsizetype close = element.indexOf(QLatin1Char('|'), 1);
        const QString word = close < 0 ? QString() : element.mid(1, close - 1);
        if (word == QLatin1String("REL"))
            entry.restoreMode = GCodeMarker_Rel;
        else if (word == QLatin1String("ABS"))
            entry.restoreMode = GCodeMarker_Abs;
        else if (word == QLatin1String("RESTORE"))
            entry.restoreMode = GCodeMarker_Restore;
        else
        {
            error = At(QT_TRANSLATE_NOOP("GCodeTemplateSet", "Invalid mode specified @ Line %1, Column %2"),
                       element, 0, offset, startLine);
            return entry;
        }
        entry.isRestore = true;
        entry.text = element;
        entry.text.replace(0, close + 1, QStringLiteral("%1"));
        return entry;
    }

    // A general element: literal text, at most one optional one-letter
    // word in square brackets and variables in braces.
    bool optionalOpen = false;
    // literal collects the output text without square brackets but with braces, so that the name
    // can be found and swapped for "%1" at the end. "[X]{x}" gives the letter X, the name x and
    // the literal "X{x}", and becomes an optional entry with the text "X%1".
    bool variableOpen = false;
    QString letters;
    QString name;
    QString literal;
    auto fail = [&](const char* text, qint32 at)
    {
        error = At(text, element, at, offset, startLine);
        return entry;
    };
    for (qint32 k = 0; k < qint32(element.size()); ++k)
    {
        const QChar c = element.at(k);
        if (c == QLatin1Char('[') || c == QLatin1Char('{'))
        {
            // Groups cannot nest: an opening character inside an open group is an error, so
            // "[X{x}]" fails where "[X]{x}" passes.
            if (optionalOpen)
                return fail(QT_TRANSLATE_NOOP("GCodeTemplateSet",
                                              "Failed to close optional command @ Line %1, Column %2"),
                            k);
            if (variableOpen)
                return fail(
                    QT_TRANSLATE_NOOP("GCodeTemplateSet", "Failed to close variable @ Line %1, Column %2"),
                    k);
            if (c == QLatin1Char('['))
            {
                entry.optional = true;
                optionalOpen = true;
            }
            else
            {
                variableOpen = true;
                literal.append(c);
            }
            continue;
        }
        if (optionalOpen)
        {
            if (c == QLatin1Char(']'))
                optionalOpen = false;
            else if (!GCodeTemplateSet::IsCommandLetter(c))
                return fail(
                    QT_TRANSLATE_NOOP("GCodeTemplateSet", "Invalid command character @ Line %1, Column %2"),
                    k);
            else if (!letters.isEmpty())
                return fail(QT_TRANSLATE_NOOP("GCodeTemplateSet",
                                              "Commands may only be 1 character @ Line %1, Column %2"),
                            k);
            else
            {
                letters.append(c);
                literal.append(c);
            }
            continue;
        }
        if (variableOpen)
        {
            if (c == QLatin1Char('}'))
                variableOpen = false;
            else if (GCodeTemplateSet::IsVariableChar(c))
                name.append(c);
            else if (c == QLatin1Char('*') && name.isEmpty())
            {
                // The star is kept out of literal, so "{*speed}" is collected as "{speed}" and
                // still matches the replacement at the end. It is accepted only before the name.
                entry.wildcard = true;
                continue;
            }
            else
                return fail(
                    QT_TRANSLATE_NOOP("GCodeTemplateSet", "Invalid variable character @ Line %1, Column %2"),
                    k);
            literal.append(c);
            continue;
        }
        literal.append(c);
    }

    // The name is checked before the open flags, so "{foo" reports an unknown variable and "{x" a
    // missing brace.
    if (!name.isEmpty() && set.VariableId(name) < 0)
    {
        error =
            T("Unknown variable provided: {%1}\nPlease see the documentation for valid variables.").arg(name);
        return entry;
    }
    if (optionalOpen)
    {
        error = T("Failed to escape command: %1\nMust be end with a ]").arg(letters);
        return entry;
    }
    if (variableOpen)
    {
        error = T("Failed to close variable: {%1\nMust end with a }").arg(name);
        return entry;
    }

    entry.hasVariable = !name.isEmpty();
    entry.variableName = name;
    entry.variableId = entry.hasVariable ? set.VariableId(name) : GCodeVar_None;
    entry.text = literal;
    if (entry.hasVariable)
        entry.text.replace(QLatin1Char('{') + name + QLatin1Char('}'), QStringLiteral("%1"));
    // A modal command is looked for only in fixed text; trimming and upper-casing let "g90 " match
    // the table's "G90".
    if (!entry.optional && !entry.hasVariable)
        entry.commandMode = set.CommandMode(literal.trimmed().toUpper());
    return entry;
}
} // namespace

GCodeTemplateEntry ParseGCodeTemplate(const GCodeTemplateSet& set, const QString& element, qint32 offset,
                                      qint32& line, QString& error)
{
    // Encoding here covers every return path of ParseElement, so utf8 and text agree for each kind
    // of entry.
    GCodeTemplateEntry entry = ParseElement(set, element, offset, line, error);
    entry.utf8 = entry.text.toUtf8();
    return entry;
}
