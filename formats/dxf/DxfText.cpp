// TEXT, ATTRIB and MTEXT entities as editable text shapes, their inline
// font, colour and height codes, and the fonts they name.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/dxf/DxfValues.h"

#include <QGuiApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace DxfValues;

namespace
{
// The value between `code` and the next ';' after it.
bool CodeValue(const QString& text, QLatin1String code, QString& value)
{
    const qsizetype at = text.indexOf(code);
    if (at < 0)
        return false;
    // The search starts behind the code, so an earlier ';' can't end the value: "\H2.5;Text" with
    // "\H" gives "2.5". When the code or its ';' is missing, `value` keeps what it had.
    const qsizetype end = text.indexOf(u';', at + code.size());
    if (end < 0)
        return false;
    value = text.mid(at + code.size(), end - at - code.size());
    return true;
}

// The size that gives the font the height as its cap height, and the
// 100-pixel metrics for the vertical shifts.
struct FontSize
{
    float size = 0.0f;
    int height = 0;
    int ascent = 0;
    int descent = 0;
};

// Measures a copy of the font at 100 pixels, so the caller's font stays as it was. With a cap
// height of 70 at that size, a text height of 3.5 gives a size of 5.
FontSize SizeFor(const KWFont& font, bool bold, bool italic, float height)
{
    KWFont measured = font;
    measured.SetPixelSize(100);
    measured.SetBold(bold);
    measured.SetItalic(italic);
    const KWFontMetrics metrics(measured);
    FontSize out;
    out.height = metrics.Height();
    out.ascent = metrics.Ascent();
    out.descent = metrics.Descent();
    // A font without a cap height is sized by its height, else as 100 pixels.
    int cap = metrics.CapHeight();
    if (cap <= 0)
        cap = out.height > 0 ? out.height : 100;
    out.size = height * 100.0f / float(cap);
    return out;
}

// Puts the width factor on x and 1 on y, then lets the axis mirror change them. ReadMText reads
// the two diagonal terms back to scale its offsets.
XForm MirroredScale(float sx)
{
    const Point2 s = AppPrefs::ApplyAxisMirror(Point2(sx, 1.0f));
    return XForm(s.x, 0.0f, 0.0f, s.y, 0.0f, 0.0f);
}
} // namespace

// --- text codes ---

void DXFTranslator::ParseDxfFontCodes(QString& text, QString& fontName, bool& bold, bool& italic)
{
    // Takes the font from the first finished code and cuts the codes it finds out of the text:
    // "{\fArial|b1|i0|c0|p34;Text}" leaves "Text", the name Arial and bold set. Without a name in
    // the code, `fontName` keeps the value passed in, which is how the font of the style survives.
    if (text.startsWith(u'{') && text.endsWith(u'}') && text.size() >= 2)
        text = text.mid(1, text.size() - 2);
    // Both flags are reset on each call, even when the text holds no font code, so a second call
    // with the same variables would lose the style found by the first.
    bold = false;
    italic = false;
    bool first = true;
    qsizetype from = 0;
    while (true)
    {
        const qsizetype at = text.indexOf(QLatin1String("\\f"), from, Qt::CaseInsensitive);
        if (at < 0)
            return;
        const qsizetype end = text.indexOf(u';', at + 2);
        if (end < 0)
        {
            // A code without its ';' stays in the text; stepping past it keeps the loop from
            // finding it again for ever.
            from = at + 1;
            continue;
        }
        if (first)
        {
            const QStringList pieces = text.mid(at + 2, end - at - 2).split(u'|', Qt::SkipEmptyParts);
            for (const QString& piece : pieces)
            {
                if (piece == QLatin1String("b1"))
                    bold = true;
                else if (piece == QLatin1String("i1"))
                    italic = true;
                else if (piece == QLatin1String("b0") || piece == QLatin1String("i0") || piece.startsWith(u'c') ||
                         piece.startsWith(u'p'))
                    continue;
                else
                    fontName = piece;
            }
            first = false;
        }
        text.remove(at, end - at + 1);
        from = at + 1;
    }
}

// Replaces each brace group it finds by its content without the font codes, and takes font and
// style from the first group: "{\fArial|b1;Hi} all" becomes "Hi all" in bold Arial. When no
// complete group exists, the whole text is searched for font codes instead.
void DXFTranslator::StripBraceGroups(QString& text, QString& fontName, bool& bold, bool& italic)
{
    bool found = false;
    qsizetype from = 0;
    while (true)
    {
        qsizetype open = -1;
        for (qsizetype i = text.indexOf(u'{', from); i >= 0; i = text.indexOf(u'{', i + 1))
        {
            // A brace behind a backslash is a literal character and opens no group.
            if (i == 0 || text.at(i - 1) != u'\\')
            {
                open = i;
                break;
            }
        }
        if (open < 0)
            break;
        qsizetype close = -1;
        for (qsizetype i = text.indexOf(u'}', open); i >= 0; i = text.indexOf(u'}', i + 1))
        {
            if (text.at(i - 1) != u'\\')
            {
                close = i;
                break;
            }
        }
        if (close < 0)
            break;
        QString group = text.mid(open, close - open + 1);
        if (!found)
        {
            ParseDxfFontCodes(group, fontName, bold, italic);
        }
        else
        {
            // Later groups are parsed into throwaway variables: their codes must leave the text,
            // but the shape has a single font, and the first group has already set it.
            QString name;
            bool b = false, i = false;
            ParseDxfFontCodes(group, name, b, i);
        }
        found = true;
        text.remove(open, close - open + 1);
        if (!group.isEmpty())
            text.insert(open, group);
        // The content now begins where the brace stood, so the search goes on from there and not
        // from behind the old group.
        from = open + 1;
    }
    if (!found)
        ParseDxfFontCodes(text, fontName, bold, italic);
}

// Reads the number behind "\c" with red in its lowest byte: 255 is red, 65280 green and 16711680
// blue. Without the code, or when its value is no whole number, the colour stays unchanged.
void DXFTranslator::ApplyDxfColorCode(const QString& text, QColor& colour)
{
    QString value;
    if (!CodeValue(text, QLatin1String("\\c"), value))
        return;
    bool ok = false;
    const qint64 v = value.toLongLong(&ok, 10);
    if (ok)
        colour = QColor(int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255));
}

// Tests the product as well as its factors, since two finite floats can overflow together: a size
// of 1e30 under a scale of 1e10 is beyond the range of float.
bool DXFTranslator::PlacementHeld(const XForm& xf, float h)
{
    const float reach = std::max(std::fabs(xf.m11) + std::fabs(xf.m21), std::fabs(xf.m12) + std::fabs(xf.m22));
    return std::isfinite(xf.dx) && std::isfinite(xf.dy) && std::isfinite(h) && std::isfinite(reach) &&
           std::isfinite(h * reach);
}

// Gives the height in the units of the drawing, so callers multiply it by unitScale. `height`
// changes only when the result is true.
bool DXFTranslator::ReadDxfHeightCode(const QString& text, float& height)
{
    QString value;
    if (!CodeValue(text, QLatin1String("\\H"), value))
        return false;
    bool ok = false;
    const float h = NumberText::QtFloat(value, &ok);
    if (!ok || !std::isfinite(h))
        return false;
    height = h;
    return true;
}

// Returns 0 for left, 1 for centred, 2 for right and -1 when no rule matches. The rules are tried
// in order and the first match decides, so a text with both "\pxqc;" and "\pi1.5;" is reported by
// the centred rule. It needs the text with its paragraph and width codes still in place.
qint32 DXFTranslator::MTextParagraphAlignment(const QString& text, QString* message)
{
    struct Rule
    {
        const char* pattern;
        const char* message;
        qint32 result;
    };
    static const Rule rules[] = {
        {"\\\\pxql;", "xrec left found:", 0},
        {"\\\\pxqc;", "xrec centered found:", 1},
        {"\\\\pxqr;", "xrec right found:", 2},
        {"\\\\W[0-9]+\\.[0-9]+; ", "AC1015 positioning found:", 1},
        {"\\\\pi[0-9]+\\.[0-9]+;", "AC1018 positioning found:", 1},
    };
    for (const Rule& rule : rules)
    {
        // Compiled once per thread, so no lock is needed. The address of the pattern serves as
        // key, which works because the table is static and its strings never move.
        static thread_local QHash<const char*, QRegularExpression> compiled;
        auto it = compiled.find(rule.pattern);
        if (it == compiled.end())
            it = compiled.insert(rule.pattern, QRegularExpression(QLatin1String(rule.pattern)));
        if (it->match(text).hasMatch())
        {
            if (message)
                *message = QLatin1String(rule.message) + u' ' + text;
            return rule.result;
        }
    }
    if (message)
        *message = QStringLiteral("No position found");
    return -1;
}

// Switches such as "\L" carry no value and lose just their two characters. Other codes go up to
// and including their ';', so "\H2.5;Big" becomes "Big"; without a ';' the rest of the text goes
// too. Case matters: removing "\p" leaves "\P" alone.
void DXFTranslator::RemoveMTextCode(QChar letter, QString& text)
{
    const QString code = QString(u'\\') + letter;
    const bool toggle = QStringLiteral("OoLlKk").contains(letter);
    if (toggle)
    {
        text.remove(code, Qt::CaseSensitive);
        return;
    }
    for (qsizetype at = text.indexOf(code); at >= 0; at = text.indexOf(code))
    {
        const qsizetype end = text.indexOf(u';', at + 2);
        text.remove(at, end < 0 ? text.size() - at : end - at + 1);
    }
}

// --- fonts ---

KWFont DXFTranslator::ResolveFont(const QString& requested) const
{
    // Tries the requested name, then the default font, then the family that Qt offers. The ending
    // picks the list to search: ".shx" looks only among SHX fonts, ".ttf" and ".otf" only among
    // system fonts, and other names in the whole registry. An empty request starts with the
    // default name.
    const AppPrefs* prefs = GetAppPrefs();
    const QString defaultName = prefs ? prefs->DefaultFontName : QStringLiteral("Arial");
    const FontRegistry& registry = GetFontRegistry();
    QString name = requested.isEmpty() ? defaultName : requested;
    const QString lower = name.toLower();
    if (lower.endsWith(QLatin1String(".shx")))
    {
        name.chop(4);
        if (registry.ContainsShx(name))
            return registry.FindShx(name);
    }
    else if (lower.endsWith(QLatin1String(".ttf")) || lower.endsWith(QLatin1String(".otf")))
    {
        name.chop(4);
        if (registry.ContainsSystem(name))
            return registry.FindSystem(name);
    }
    else if (registry.Contains(name))
    {
        return registry.Find(name);
    }
    if (registry.Contains(defaultName))
        return registry.Find(defaultName);
    // QGuiApplication::font() needs a GUI application; under a plain QCoreApplication, or none,
    // the default family of QFont stands in.
    const QString family = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                               ? QGuiApplication::font().family()
                               : QFont().defaultFamily();
    return KWFont::FromFamily(family);
}

QString DXFTranslator::StyleFontName(const QString& styleName, float* widthFactor) const
{
    // Set before the early returns, so an unknown or empty style still gives a neutral width of 1.
    if (widthFactor)
        *widthFactor = 1.0f;
    if (styleName.isEmpty())
        return QString();
    auto found = textStyles.constFind(styleName);
    if (found == textStyles.constEnd())
        return QString();
    if (widthFactor)
        *widthFactor = found->widthFactor;
    // The font named in the extended data wins over the font file of the style.
    if (!found->xdataFont.isEmpty())
        return found->xdataFont;
    return found->fontFile.toLower();
}

// --- TEXT and ATTRIB ---

void DXFTranslator::ReadText()
{
    ReadTextEntity(false);
}

void DXFTranslator::ReadAttrib()
{
    ReadTextEntity(true);
}

void DXFTranslator::ReadTextEntity(bool attrib)
{
    qint32 code = 0;
    QByteArrayView value;
    // Lead-in: common codes up to the insertion point.
    while (true)
    {
        // Peeking leaves the pair with code 10 unread, so the main loop below still gets the x
        // value. An entity that ends before it gives no shape.
        if (!PeekCode(code) || code == 0)
            return;
        if (code == 10)
            break;
        if (!ReadPair(code, value))
            return;
        ReadCommonCode(code, value);
    }
    QString text;
    QString styleName = QStringLiteral("STANDARD");
    float x = 0, y = 0, x2 = 0, y2 = 0, height = 0, widthFactor = 1.0f, rotation = 0;
    qint32 hj = 0, vj = 0;
    bool hjSeen = false, vjSeen = false;
    qint32 seen = 0; // 1 text, 2 x, 4 y, 8 height, 16 alignment point
    // Shared by all the Narrow calls and tested once after the loop, so a single value that
    // doesn't fit drops the entity.
    bool held = true;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        switch (code)
        {
        case 1: text += ToText(value); seen |= 1; break;
        case 3: text += ToText(value); break;
        case 7: styleName = ToText(value).toUpper(); break;
        case 10: x = Narrow(ScaleX(ToDouble(value)), held); seen |= 2; break;
        case 20: y = Narrow(ScaleY(ToDouble(value)), held); seen |= 4; break;
        case 11: x2 = Narrow(ScaleX(ToDouble(value)), held); seen |= 16; break;
        case 21: y2 = Narrow(ScaleY(ToDouble(value)), held); seen |= 16; break;
        case 40: height = Narrow(ToDouble(value) * unitScale, held); seen |= 8; break;
        case 41: widthFactor = Narrow(ToDouble(value), held); break;
        case 50: rotation = Narrow(ToDouble(value), held); break;
        case 71: break;
        case 72:
            // An ATTRIB keeps the first value it meets, a TEXT the last.
            if (!attrib || !hjSeen)
                hj = ToInt(value);
            hjSeen = true;
            break;
        case 73:
            // The vertical alignment is code 73 in a TEXT but 74 in an ATTRIB, so each kind passes
            // the other's code on.
            if (attrib)
                ReadCommonCode(code, value);
            else
                vj = ToInt(value);
            break;
        case 74:
            if (!attrib)
            {
                ReadCommonCode(code, value);
            }
            else if (!vjSeen)
            {
                vj = ToInt(value);
                vjSeen = true;
            }
            break;
        default: ReadCommonCode(code, value); break;
        }
    }
    // The mask leaves out bit 16, because the alignment point is optional while text, x, y and
    // height are not.
    if ((m_skipInvisible && !m_entityVisible) || (seen & 15) != 15)
        return;
    if (!held)
    {
        NoteUnheldValue(attrib ? QStringLiteral("ATTRIB") : QStringLiteral("TEXT"));
        return;
    }

    ApplyDxfColorCode(text, m_currentColor);
    auto* shape = new TextShape;
    if (!TakeShape(shape))
        return;
    shape->Weld = false;

    // Value 4 means middle, which is drawn as centred. Values 3 and 5 have no counterpart here and
    // become left-aligned further down.
    if (!attrib && hj == 4)
        hj = 1;
    XForm rotationXf;
    rotationXf.SetRotation(-rotation * 0.017453292f);
    XForm xf = MirroredScale(widthFactor) * rotationXf;
    // The second point counts only when an alignment is set and 11 or 21 was given; otherwise the
    // text stands at its insertion point.
    const bool aligned = (hj != 0 || vj != 0) && (seen & 16);
    // Set after the product, so the position itself is neither scaled nor turned.
    xf.SetTranslation(aligned ? Point2(x2, y2) : Point2(x, y));
    shape->SetTransform(xf);

    QString fontName = StyleFontName(styleName, nullptr);
    bool bold = false, italic = false;
    StripBraceGroups(text, fontName, bold, italic);
    float codeHeight = 0.0f;
    // A height code inside the text overrides code 40. It has to be read before SizeFor turns the
    // height into a font size.
    if (ReadDxfHeightCode(text, codeHeight))
        height = codeHeight * unitScale;

    shape->Ah = (hj >= 0 && hj <= 2) ? hj : TextShape::AlignLeft;
    shape->Av = vj == 2 ? TextShape::AlignCentre : (vj == 3 ? TextShape::AlignTop : TextShape::AlignBottom);

    shape->font = ResolveFont(fontName);
    shape->Bold = bold;
    shape->Italic = italic;
    const FontSize fs = SizeFor(shape->font, bold, italic, height);
    // Bottom-aligned text needs no shift, and a zero height would be divided by below.
    if (fs.height != 0 && shape->Av != TextShape::AlignBottom)
    {
        const float h = float(fs.height);
        // With height 120, ascent 90, descent 30 and size 10, centred text has r = -0.25 and moves
        // by 2.5, while top-aligned text has r = -0.5 and moves by 5.
        const float r = shape->Av == TextShape::AlignCentre ? float(fs.ascent - fs.height) / h
                                                            : float(fs.descent - fs.ascent) / h;
        XForm moved = shape->transform;
        moved.Translate(Point2(0.0f, -r * fs.size));
        shape->SetTransform(moved);
    }
    // A text made only of font codes is empty by now, and the shape already taken has to be
    // withdrawn.
    if (text.isEmpty())
    {
        Withdraw(shape);
        return;
    }
    shape->H = fs.size;
    if (!PlacementHeld(shape->transform, shape->H))
    {
        Withdraw(shape);
        NoteUnheldValue(attrib ? QStringLiteral("ATTRIB") : QStringLiteral("TEXT"));
        return;
    }
    shape->SetText(text);
    Append(shape);
}

// --- MTEXT ---

QString DXFTranslator::ReadXDictionaryHandle()
{
    // Called after the opening 102 of a group and reads up to the closing 102, so the caller goes
    // on behind the group. Without a 360 inside, or when the section or the input ends first, the
    // handle is empty.
    QString handle;
    qint32 code = 0;
    QByteArrayView value;
    while (ReadPair(code, value))
    {
        if (code == 360)
            handle = ToText(value);
        else if (code == 102)
            return handle;
        else if (code == 0 && value == "ENDSEC")
            return QString();
    }
    return QString();
}

void DXFTranslator::ReadDictionary()
{
    QString handle;
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        if (code == 5)
        {
            handle = ToText(value);
        }
        else if (code == 3 && value == "ACAD_MTEXT_2008_RT")
        {
            // The entry's handle is expected in the very next pair. The table links the handle of
            // the dictionary to that of the record, and ReadMText follows it to the raw string, so
            // it must be filled before the MTEXT is read.
            if (ReadPair(code, value) && code == 360 && !handle.isEmpty())
            {
                mtextXRecords.insert(handle, ToText(value));
                return;
            }
        }
    }
}

void DXFTranslator::ReadMText()
{
    QString text;
    QString styleName = QStringLiteral("STANDARD");
    float x = 0, y = 0, dx = 1.0f, dy = 0.0f, rotation = 0, height = 0, refWidth = 0, spacing = 0;
    qint32 attachment = 1;
    QString dictionary;
    qint32 seen = 0; // 1 text, 2 x, 4 y, 8 height
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        // Codes behind 101 reuse numbers such as 10 and 40, so reading on would overwrite the
        // values of the text itself.
        if (code == 101)
            break;
        switch (code)
        {
        case 1: text += ToText(value); seen |= 1; break;
        case 3: text += ToText(value); break;
        case 7: styleName = ToText(value).toUpper(); break;
        case 10: x = float(ScaleX(ToDouble(value))); seen |= 2; break;
        case 20: y = float(ScaleY(ToDouble(value))); seen |= 4; break;
        // Direction vector and angle are two ways to give the same turn. Each resets the other, so
        // the one that comes last counts.
        case 11: dx = float(ToDouble(value)); rotation = 0; break;
        case 21: dy = float(ToDouble(value)); rotation = 0; break;
        case 40: height = float(ToDouble(value) * unitScale); seen |= 8; break;
        case 41: refWidth = float(ToDouble(value) * unitScale); break;
        // Holds only the extra gap between lines as a share of the size: a factor of 1 gives 0,
        // and 1.2 gives 0.275, stored as 27.5 in LnS.
        case 44: spacing = float((ToDouble(value) - 1.0) * 1.375); break;
        case 50:
            rotation = float(ToDouble(value));
            dx = 1.0f;
            dy = 0.0f;
            break;
        case 71: attachment = ToInt(value); break;
        case 72: break;
        case 102: dictionary = ReadXDictionaryHandle(); break;
        default: ReadCommonCode(code, value); break;
        }
    }
    // Writers often leave out 41, 71 and 72; their defaults stand in.
    if ((m_skipInvisible && !m_entityVisible) || seen != 15)
        return;
    if (attachment < 1 || attachment > 9)
        attachment = 1;

    ApplyDxfColorCode(text, m_currentColor);
    auto* shape = new TextShape;
    if (!TakeShape(shape))
        return;
    shape->Weld = false;

    // Both forms end up in degrees with the sign reversed: code 50 with 90 gives -90, and the
    // direction (0,1) gives 270, which is the same turn.
    const float angle = (dx == 1.0f && dy == 0.0f) ? -rotation
                                                  : float((2.0 * M_PI - std::atan2(double(dy), double(dx))) * 57.29578);
    XForm placement;
    if (angle != 0.0f)
        placement.SetRotation(angle * 0.017453292f);
    placement.SetTranslation(Point2(x, y));

    // Two lookups lead from the dictionary to the record and on to its string; a miss in either
    // gives an empty string, and the text of the entity stays.
    const QString raw = xrecordStrings.value(mtextXRecords.value(dictionary));
    if (!dictionary.isEmpty() && !raw.isEmpty())
    {
        Log(QStringLiteral("MTEXT using xrecord raw string instead of code 1 string"));
        text = raw;
    }
    float styleWidth = 1.0f;
    QString fontName = StyleFontName(styleName, &styleWidth);

    float width = 1.0f;
    QString widthText;
    if (CodeValue(text, QLatin1String("\\W"), widthText))
    {
        bool ok = false;
        const float w = NumberText::QtFloat(widthText, &ok);
        if (ok && std::isfinite(w))
            width = w;
    }
    const XForm scale = MirroredScale(width * styleWidth);
    const XForm xf = scale * placement;
    shape->SetTransform(xf);

    bool bold = false, italic = false;
    StripBraceGroups(text, fontName, bold, italic);
    float codeHeight = 0.0f;
    if (ReadDxfHeightCode(text, codeHeight))
        height = codeHeight * unitScale;

    // Attachment counts row by row from the top left: 6 gives column 2 and row 1, which is right
    // and middle.
    shape->Ah = (attachment - 1) % 3;
    shape->Av = (attachment - 1) / 3;

    shape->font = ResolveFont(fontName);
    shape->Bold = bold;
    shape->Italic = italic;
    // Counted while the breaks are still "\P"; they become newlines further down.
    const qint32 lines = qint32(text.count(QLatin1String("\\P"))) + 1;
    const FontSize fs = SizeFor(shape->font, bold, italic, height);
    shape->H = fs.size;
    shape->LnS = spacing * 100.0f;

    float offsetY = 0.0f;
    // Three lines of size 10 with spacing 0.275 stack to 35.5. With a height of 7 the offset is
    // then -42.5 for top and -14.25 for middle attachment; bottom attachment keeps 0.
    const float stack = float(lines) * fs.size + float(lines - 1) * fs.size * spacing;
    if (shape->Av == 0)
        offsetY = lines > 1 ? -height - stack : -height;
    else if (shape->Av == 1)
        offsetY = (lines > 1 ? height - stack : height) * 0.5f;

    QString message;
    // An alignment code in the text overrides the column of the attachment and gives an offset
    // inside the reference width.
    const qint32 paragraph = MTextParagraphAlignment(text, &message);
    Log(message);
    float offset = 0.0f;
    switch (paragraph)
    {
    case 0: shape->Ah = 0; break;
    case 1:
        shape->Ah = 1;
        offset = std::trunc(refWidth / 2.0f);
        break;
    case 2:
        shape->Ah = 2;
        offset = std::trunc(refWidth);
        break;
    default:
        if (Logging())
            Log(QStringLiteral("UNHANDLED JUSTIFICATION: %1").arg(paragraph));
        break;
    }
    // Here 1 is left, 2 centre and 0 right. For a width of 100 and a centred paragraph, the offset
    // of 50 becomes 50 at the left, 0 at the centre and -50 at the right.
    const qint32 column = attachment % 3;
    float offsetX = 0.0f;
    if (column == 0)
        offsetX = std::trunc(offset - refWidth);
    else if (column == 1)
        offsetX = std::trunc(offset);
    else
        offsetX = std::trunc(offset - refWidth / 2.0f);
    // The row has done its work in offsetY, so the shape itself is bottom-aligned from here on;
    // doing this earlier would lose the row.
    shape->Av = TextShape::AlignBottom;
    const XForm shift = XForm::FromTranslation(Point2(offsetX * scale.m11, offsetY * scale.m22));
    shape->SetTransform(shift * xf);

    text.replace(QLatin1String("\\P"), QLatin1String("\n"));
    // Runs after the width, height and alignment codes have been read, since it removes them from
    // the text.
    for (QChar letter : QStringLiteral("WHACcXOoLlKkpQ"))
        RemoveMTextCode(letter, text);
    text.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    // StripBraceGroups passed over escaped braces; they may become plain only now that no search
    // for groups follows.
    text.replace(QLatin1String("\\{"), QLatin1String("{"));
    text.remove(QLatin1String("{}"));
    text.remove(QLatin1String("{ }"));

    if (text.isEmpty())
    {
        Withdraw(shape);
        return;
    }
    if (!PlacementHeld(shape->transform, shape->H))
    {
        Withdraw(shape);
        NoteUnheldValue(QStringLiteral("MTEXT"));
        return;
    }
    shape->SetText(text);
    Append(shape);
    // Without a dictionary, the measured bounds have the last word: the shape moves until the
    // anchor named by the attachment lies on the insertion point. For attachment 5 that is column
    // 1, row 1. The geometry is invalidated first so that the bounds reflect the final text.
    if (dictionary.isEmpty())
    {
        shape->InvalidateGeometry();
        const Point2 anchor = shape->GetBounds().AnchorPoint((attachment - 1) % 3, (attachment - 1) / 3);
        shape->Translate(Point2(x, y) - anchor);
    }
}
