/*
 * Reads three SHX font layouts into a list of glyph programs and runs those programs as a small
 * pen machine. Parse() builds everything in local lists, test-runs each glyph, and only then
 * replaces the font held so far and measures it. DecodeGlyph() and RunProgram() work on shared
 * state (pen, vector scale, position stack) that Trace() resets and that carries over from glyph
 * to glyph, so the distance the pen has moved is also the text's width. Outlines come out in the
 * font's own units; the widths are multiplied by scale.
 */
#include "CoreGui/foundation/ShxFont.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace
{
constexpr float DegToRad = float(std::numbers::pi / 180.0);

// The unit steps of the sixteen vector directions.
const Point2 VectorDirections[16] = {Point2(1, 0),  Point2(1, 0.5f),   Point2(1, 1),   Point2(0.5f, 1),
                                     Point2(0, 1),  Point2(-0.5f, 1),  Point2(-1, 1),  Point2(-1, 0.5f),
                                     Point2(-1, 0), Point2(-1, -0.5f), Point2(-1, -1), Point2(-0.5f, -1),
                                     Point2(0, -1), Point2(0.5f, -1),  Point2(1, -1),  Point2(1, -0.5f)};

// Reads little-endian numbers and strings from a byte array; every read is
// checked against the end and a failed read leaves `ok` false for good.
class ByteReader
{
public:
    // Only a reference is kept, so the byte array has to outlive the reader.
    ByteReader(const QByteArray& bytes, qint64 start) : data(bytes), pos(start) {}

    bool Has(qint64 count) const { return ok && count >= 0 && pos >= 0 && pos + count <= data.size(); }
    // Answers 0 once ok is false, so callers can read several fields and test ok once afterwards.
    // The bytes 34 12 give 0x1234.
    quint16 U16()
    {
        if (!Need(2))
            return 0;
        const quint16 v = quint16(quint8(data[pos]) | (quint8(data[pos + 1]) << 8));
        pos += 2;
        return v;
    }
    quint32 U32()
    {
        if (!Need(4))
            return 0;
        quint32 v = 0;
        for (int k = 3; k >= 0; --k)
            v = (v << 8) | quint8(data[pos + k]);
        pos += 4;
        return v;
    }
    QByteArray Bytes(qint64 count)
    {
        if (!Need(count))
            return QByteArray();
        const QByteArray out = data.mid(pos, count);
        pos += count;
        return out;
    }
    // The bytes up to a NUL, which is passed; fails without one.
    QByteArray CString()
    {
        if (!ok)
            return QByteArray();
        const qsizetype end = data.indexOf('\0', pos);
        if (end < 0)
        {
            ok = false;
            return QByteArray();
        }
        const QByteArray out = data.mid(pos, end - pos);
        pos = end + 1;
        return out;
    }
    void Skip(qint64 count)
    {
        if (Need(count))
            pos += count;
    }

    const QByteArray& data;
    qint64 pos;
    bool ok = true;

private:
    bool Need(qint64 count)
    {
        if (!Has(count))
            ok = false;
        return ok;
    }
};

// Takes the NUL-terminated name off the front of a glyph body.
void SplitName(ShxGlyph& glyph)
{
    // A body without a NUL keeps its whole program and gets no name. Otherwise "A", a NUL and 5
    // program bytes go from length 7 to 5.
    const qsizetype nul = glyph.program.indexOf('\0');
    if (nul < 0)
        return;
    glyph.name = QString::fromLatin1(glyph.program.left(nul));
    glyph.program.remove(0, nul + 1);
    glyph.length = qint32(glyph.program.size());
}

QString CorruptAt(qsizetype index)
{
    const QString line =
        QStringLiteral("--Error: Font file corrupt (incomplete data at character %1)").arg(index);
    qDebug().noquote() << line;
    return line;
}

QString Truncated()
{
    return QCoreApplication::translate("ShxFont", "The font file ends inside its tables.");
}

// The layout is a count, then code and length pairs for all glyphs, then the bodies one after
// another in the same order. Bodies have no offsets, so each must be read to its exact length for
// the next to start right.
bool ParseShapes(const QByteArray& data, QString& name, QList<ShxGlyph>& glyphs, QString& error)
{
    ByteReader r(data, 28);
    const quint16 count = r.U16();
    QList<QPair<quint16, quint16>> index;
    for (quint16 k = 0; k < count && r.ok; ++k)
    {
        const quint16 code = r.U16();
        const quint16 length = r.U16();
        index.append({code, length});
    }
    if (!r.ok)
    {
        error = Truncated();
        return false;
    }
    for (qsizetype k = 0; k < index.size(); ++k)
    {
        ShxGlyph glyph;
        glyph.code = index[k].first;
        if (k == 0 && glyph.code == 0)
        {
            // The font-information record: the name, then four bytes.
            name = QString::fromLatin1(r.CString());
            glyph.program = r.Bytes(4);
            glyph.length = 4;
            if (!r.ok)
            {
                error = CorruptAt(k);
                return false;
            }
            glyphs.append(glyph);
            continue;
        }
        glyph.length = index[k].second;
        glyph.program = r.Bytes(glyph.length);
        if (!r.ok)
        {
            error = CorruptAt(k);
            return false;
        }
        SplitName(glyph);
        glyphs.append(glyph);
    }
    return true;
}

// Each index entry is 8 bytes: code, length and the offset of the body. The first entry's body
// marks where the table ends. With one range the table starts at byte 35, and a first offset of
// 115 means ten entries.
bool ParseBigFont(const QByteArray& data, QString& name, QList<ShxGlyph>& glyphs, QString& error)
{
    ByteReader r(data, 29);
    const quint16 ranges = r.U16();
    r.Skip(qint64(ranges) * 4);
    if (!r.ok)
    {
        error = Truncated();
        return false;
    }
    qint64 firstData = -1;
    bool first = true;
    do
    {
        const quint16 code = r.U16();
        const quint16 length = r.U16();
        const quint32 offset = r.U32();
        if (!r.ok)
        {
            error = Truncated();
            return false;
        }
        // The first entry is taken even with code 0, as it gives the end of the table and then
        // also the font's name. The continue below goes to the loop's test, so unused slots at the
        // end finish the table too.
        if (first)
            firstData = qint64(offset);
        else if (code == 0)
            continue; // an unused slot
        if (qint64(offset) >= data.size() || qint64(offset) + length > data.size())
        {
            error = CorruptAt(glyphs.size());
            return false;
        }
        ShxGlyph glyph;
        glyph.code = code;
        glyph.length = length;
        glyph.program = data.mid(qsizetype(offset), length);
        SplitName(glyph);
        if (first && code == 0)
            name = glyph.name;
        glyphs.append(glyph);
        first = false;
    } while (r.pos < firstData);
    return true;
}

// The count includes the information record, which comes first, so the loop for the others starts
// at 1. Code and length stand directly before each body; there is no table to read ahead.
bool ParseUnicode(const QByteArray& data, QString& name, QList<ShxGlyph>& glyphs, QString& error)
{
    ByteReader r(data, 25);
    const quint32 count = r.U32();
    if (!r.ok)
    {
        error = Truncated();
        return false;
    }
    if (count > 65535)
    {
        error = QCoreApplication::translate("ShxFont", "The font claims %1 glyphs.").arg(count);
        return false;
    }
    r.U16(); // length of the information record
    ShxGlyph info;
    name += QString::fromLatin1(r.CString());
    info.program = r.Bytes(6);
    info.length = 6;
    if (!r.ok)
    {
        error = CorruptAt(0);
        return false;
    }
    glyphs.append(info);
    for (quint32 k = 1; k < count; ++k)
    {
        ShxGlyph glyph;
        glyph.code = r.U16();
        glyph.length = r.U16();
        glyph.program = r.Bytes(glyph.length);
        if (!r.ok)
        {
            error = CorruptAt(qsizetype(k));
            return false;
        }
        SplitName(glyph);
        glyphs.append(glyph);
    }
    return true;
}

// Set by the document room, whose paths give the measure.
std::atomic<ShxFont::OutlineBounds> s_outlineBounds{nullptr};
} // namespace

ShxFont::ShxFont() = default;

// A failure leaves the font held so far unchanged, as the members are assigned after the last
// check. The shortest signature has 21 characters, hence the first length test; the two others
// have 22.
bool ShxFont::Parse(const QByteArray& data, QString* error)
{
    QString reason;
    QString newName;
    QList<ShxGlyph> newGlyphs;
    bool ok = false;
    if (data.size() < 21)
    {
        reason = QCoreApplication::translate("ShxFont", "The file is too short for a font.");
    }
    else if (data.startsWith("AutoCAD-86 shapes 1.0") || data.startsWith("AutoCAD-86 shapes 1.1"))
    {
        ok = ParseShapes(data, newName, newGlyphs, reason);
    }
    else if (data.size() >= 22 && data.startsWith("AutoCAD-86 bigfont 1.0"))
    {
        ok = ParseBigFont(data, newName, newGlyphs, reason);
    }
    else if (data.size() >= 22 && data.startsWith("AutoCAD-86 unifont 1.0"))
    {
        ok = ParseUnicode(data, newName, newGlyphs, reason);
    }
    else
    {
        reason = QCoreApplication::translate("ShxFont", "The file is not an SHX font.");
    }
    if (!ok)
    {
        if (error)
            *error = reason;
        return false;
    }
    QMap<quint16, qint32> newIndex;
    // A code that appears twice leads to its last glyph, since insert() replaces the entry.
    for (qsizetype k = 0; k < newGlyphs.size(); ++k)
        newIndex.insert(newGlyphs[k].code, qint32(k));
    // A program that runs into the limits (one that calls itself) marks a
    // damaged file: the text would lose that glyph silently.
    // Subshape calls could make every glyph cost the step limit: the whole
    // check has a budget of its own.
    ShxFont probe;
    probe.glyphs = newGlyphs;
    probe.codeIndex = newIndex;
    qint64 total = 0;
    for (qsizetype k = 0; k < newGlyphs.size(); ++k)
    {
        // Each glyph is tested from a fresh state, so one that leaves a changed scale or a full
        // stack behind does not affect the next test. With a null path nothing is drawn and only
        // the steps count.
        probe.pen = Point2();
        probe.positionStack.clear();
        probe.vectorScale = 1.0f;
        probe.limitHit = false;
        total += probe.DecodeGlyph(qint32(k), nullptr);
        if (probe.limitHit || total > MaxCheckSteps)
        {
            if (error)
                *error = QCoreApplication::translate("ShxFont", "The program of glyph %1 does not end.")
                             .arg(newGlyphs[k].code);
            return false;
        }
    }
    name = newName;
    glyphs = newGlyphs;
    codeIndex = newIndex;
    FinishLoad();
    return true;
}

// Measures a copy, so the neutral spacing and scale set here do not reach the font itself. An "X"
// from 0 to 6 gives above 6; "Xj" reaching down to -2 is 8 high, so below is 2. Without a
// measuring function all three values are 0 and SetSize() falls back to a scale of 1.
void ShxFont::FinishLoad()
{
    ShxFont raw = *this;
    raw.letterSpacing = 0.0f;
    raw.scale = 1.0f;
    const OutlineBounds measure = s_outlineBounds.load(std::memory_order_acquire);
    const Rect2 bx = measure ? measure(raw, QStringLiteral("X")) : Rect2();
    const Rect2 bxj = measure ? measure(raw, QStringLiteral("Xj")) : Rect2();
    if (bx.height > 0.0f)
    {
        above = bx.height;
        below = bxj.height - bx.height;
        xWidth = bx.width;
    }
    else
    {
        above = below = xWidth = 0.0f;
    }
}

// Has to be called before a font is parsed, since Parse() measures once at its end. The release
// store pairs with the acquire load in FinishLoad().
void ShxFont::SetOutlineBounds(OutlineBounds measure)
{
    s_outlineBounds.store(measure, std::memory_order_release);
}

void ShxFont::SetSize(int px)
{
    if (px <= 0)
        return;
    size = px;
    // With above at 6, a size of 12 gives scale 2. Parse() does not touch scale, so SetSize() has
    // to be called again after another font is loaded.
    scale = above > 0.0f ? float(px) / above : 1.0f;
}

qint32 ShxFont::DecodeGlyph(qint32 index, ShxOutline* path)
{
    if (index < 0 || index >= glyphs.size())
        return 0;
    qint32 steps = 0;
    RunProgram(glyphs.at(index).program, path, 0, steps);
    return steps;
}

// The step count is shared by all nested subshape calls and the depth is limited, so a program
// that calls itself comes to an end. Pen, scale and stack are members: a subshape starts from its
// caller's state and leaves its own behind. The flag ok is local, so a subshape that breaks off
// does not stop its caller.
void ShxFont::RunProgram(const QByteArray program, ShxOutline* path, qint32 depth, qint32& steps)
{
    const qsizetype n = program.size();
    if (n == 0)
        return;
    penDown = true;
    qsizetype i = 0;
    bool ok = true;
    // Reading past the end gives 0 and clears ok; commands with operands test ok before they act,
    // so a cut-off one has no effect.
    auto u8 = [&]() -> quint8
    {
        if (i >= n)
        {
            ok = false;
            return 0;
        }
        return quint8(program[i++]);
    };
    auto s8 = [&]() { return qint8(u8()); };
    auto drawing = [&] { return penDown && drawEnabled && path; };
    // A move that leaves the finite range ends the program.
    auto moveTo = [&](const Point2& to, bool line)
    {
        if (!std::isfinite(to.x) || !std::isfinite(to.y))
        {
            ok = false;
            return;
        }
        if (line && drawing())
            path->AppendLine(pen, to);
        pen = to;
    };
    // An arc from the pen around `c`, angles in degrees; a full turn is
    // drawn as two halves, since a piece whose ends meet draws nothing.
    auto arcTo = [&](const Point2& c, float r, float a0, float a1, bool clockwise)
    {
        const Point2 end = c + Point2(std::cos(a1 * DegToRad), std::sin(a1 * DegToRad)) * r;
        if (!std::isfinite(end.x) || !std::isfinite(end.y))
        {
            ok = false;
            return;
        }
        if (drawing() && r > 0.0f)
        {
            if (std::fabs(a1 - a0) >= 359.999f)
            {
                const float mid = (a0 + a1) * 0.5f;
                const Point2 half = c + Point2(std::cos(mid * DegToRad), std::sin(mid * DegToRad)) * r;
                path->AppendArc(pen, half, c, r, a0 * DegToRad, mid * DegToRad, clockwise);
                path->AppendArc(half, end, c, r, mid * DegToRad, a1 * DegToRad, clockwise);
            }
            else
            {
                path->AppendArc(pen, end, c, r, a0 * DegToRad, a1 * DegToRad, clockwise);
            }
        }
        pen = end;
    };
    // The bulge sets the arc's height over its chord: 127 is half the chord, a half circle, and
    // the sign picks the side. A chord of 10 with bulge 127 gives height 5.
    auto bulgeTo = [&](qint8 dx, qint8 dy, qint8 bulge)
    {
        const Point2 chord = Point2(dx, dy) * vectorScale;
        const Point2 end = pen + chord;
        if (!std::isfinite(end.x) || !std::isfinite(end.y))
        {
            ok = false;
            return;
        }
        if (drawing())
            path->AppendBulgeArc(pen, end, chord.Length() * 0.5f * float(bulge) / 127.0f);
        pen = end;
    };
    // The octant byte: start octant in bits 4 to 6, count in bits 0 to 2
    // (0 meaning 8), clockwise when negative.
    struct Octants
    {
        int start;
        int count;
        bool clockwise;
    };
    // The sign is a plain flag in bit 7, not a negated number: 0x92 gives start 1, count 2,
    // clockwise.
    auto octants = [](qint8 byte)
    {
        const quint8 bits = quint8(byte);
        const int count = bits & 7;
        return Octants{(bits >> 4) & 7, count == 0 ? 8 : count, byte < 0};
    };
    // An arc that starts at the pen, at angle a0 of its circle.
    auto arcFromPen = [&](float r, float a0, float a1, bool clockwise)
    {
        const Point2 centre = pen - Point2(std::cos(a0 * DegToRad), std::sin(a0 * DegToRad)) * r;
        arcTo(centre, r, a0, a1, clockwise);
    };

    bool verticalOnly = false;
    while (ok && i < n)
    {
        if (++steps > MaxSteps)
        {
            limitHit = true;
            return;
        }
        const quint8 op = u8();
        // Command 14 marks the next command as meant for vertical text, and it is skipped here. A
        // skipped command still reads its operands, as those bytes would otherwise be taken for
        // commands.
        const bool skip = verticalOnly;
        verticalOnly = false;
        switch (op)
        {
        case 0:
            break;
        case 1:
            if (!skip)
                penDown = true;
            break;
        case 2:
            if (!skip)
                penDown = false;
            break;
        case 3:
        case 4:
        {
            const quint8 f = u8();
            // A factor that would leave the usable range is ignored.
            if (!ok || skip || f == 0)
                break;
            // Command 3 divides and 4 multiplies: 3 with a factor of 2 turns 1 into 0.5. The new
            // scale lasts past the end of this program, so a glyph that does not undo it changes
            // the size of those after it.
            const float next = op == 3 ? vectorScale / float(f) : vectorScale * float(f);
            if (next >= 1e-6f && next <= 1e6f)
                vectorScale = next;
            break;
        }
        case 5:
            if (!skip && positionStack.size() < MaxStack)
                positionStack.append(pen);
            break;
        case 6:
            if (!skip && !positionStack.isEmpty())
                pen = positionStack.takeLast();
            break;
        case 7:
        {
            const quint8 code = u8();
            if (!ok || skip)
                break;
            // limitHit makes Parse() reject the font; a code that has no glyph is merely passed
            // over.
            if (depth + 1 >= MaxDepth)
            {
                limitHit = true;
                break;
            }
            const auto at = codeIndex.constFind(code);
            if (at != codeIndex.cend())
                RunProgram(glyphs.at(at.value()).program, path, depth + 1, steps);
            break;
        }
        case 8:
        {
            const qint8 dx = s8();
            const qint8 dy = s8();
            if (ok && !skip)
                moveTo(pen + Point2(dx, dy) * vectorScale, true);
            break;
        }
        case 9:
            for (;;)
            {
                const qint8 dx = s8();
                const qint8 dy = s8();
                if (!ok || (dx == 0 && dy == 0) || ++steps > MaxSteps)
                    break;
                if (!skip)
                    moveTo(pen + Point2(dx, dy) * vectorScale, true);
            }
            break;
        case 10:
        {
            const float r = float(u8()) * vectorScale;
            const Octants o = octants(s8());
            if (!ok || skip)
                break;
            const float a0 = 45.0f * float(o.start);
            arcFromPen(r, a0, a0 + (o.clockwise ? -45.0f : 45.0f) * float(o.count), o.clockwise);
            break;
        }
        case 11:
        {
            const quint8 startOffset = u8();
            const quint8 endOffset = u8();
            const quint8 high = u8();
            const quint8 low = u8();
            const Octants o = octants(s8());
            if (!ok || skip)
                break;
            const int d = o.clockwise ? -1 : 1;
            const float r = float(high * 256 + low) * vectorScale;
            // Offsets are 256ths of an octant. With start offset 64, end offset 128 and octant
            // byte 0x12, a0 is 45 + 11.25 = 56.25, e is 135 and a1 is 135 - 22.5 = 112.5.
            const float a0 = 45.0f * float(o.start) + float(d) * (float(startOffset) * 45.0f / 256.0f);
            const float e = float((((o.count * d + o.start) % 8) + 8) % 8) * 45.0f;
            float a1 = endOffset != 0 ? e - float(d) * (45.0f - float(endOffset) * 45.0f / 256.0f) : e;
            // The end octant was wrapped into 0 to 315 degrees, so the end can lie on the wrong
            // side of the start. Start 7 with count 2 and no offsets runs from 315 to 45, which
            // becomes 405.
            if (!o.clockwise && a0 > a1)
                a1 += 360.0f;
            else if (o.clockwise && a1 > a0)
                a1 -= 360.0f;
            arcFromPen(r, a0, a1, o.clockwise);
            break;
        }
        case 12:
        {
            const qint8 dx = s8();
            const qint8 dy = s8();
            const qint8 bulge = s8();
            if (ok && !skip)
                bulgeTo(dx, dy, bulge);
            break;
        }
        case 13:
            for (;;)
            {
                const qint8 dx = s8();
                const qint8 dy = s8();
                if (!ok || (dx == 0 && dy == 0) || ++steps > MaxSteps)
                    break;
                // Read after the test, because the closing (0, 0) has no bulge byte; taking one
                // would swallow the next command.
                const qint8 bulge = s8();
                if (ok && !skip)
                    bulgeTo(dx, dy, bulge);
            }
            break;
        case 14:
            // A 14 that is itself skipped does not skip the command after it.
            if (!skip)
                verticalOnly = true;
            break;
        default:
            if (!skip)
            {
                // The high four bits are the length and the low four the direction: 0x41 moves by
                // (4, 2), as the length counts along the longer axis.
                const float length = float(op >> 4);
                moveTo(pen + VectorDirections[op & 15] * (length * vectorScale), true);
            }
            break;
        }
    }
}

void ShxFont::DrawText(const QString& text, qsizetype count, ShxOutline* path)
{
    // The pen is in font units and letterSpacing in scaled ones, hence the division: spacing 3 at
    // scale 1.5 adds 2.
    const float advance = scale > 0.0f ? letterSpacing / scale : 0.0f;
    const qsizetype n = count < 0 ? text.size() : std::min(count, text.size());
    for (qsizetype k = 0; k < n; ++k)
    {
        const auto at = codeIndex.constFind(text[k].unicode());
        // A character the font lacks takes no room, not even the spacing.
        if (at == codeIndex.cend())
            continue;
        DecodeGlyph(at.value(), path);
        pen.x += advance;
    }
}

void ShxFont::Trace(const QString& text, qsizetype count, ShxOutline* outline)
{
    // Without this reset the pen, scale and stack of the last text would carry on into this one.
    vectorScale = 1.0f;
    positionStack.clear();
    pen = Point2(0.0f, 0.0f);
    penDown = true;
    drawEnabled = true;
    DrawText(text, count, outline);
}

float ShxFont::TextWidth(const QString& text, qsizetype count) const
{
    // Runs on a copy, so the font's own pen stays put; x0 is taken off because that pen may stand
    // anywhere. A count of 0 measures the whole text, unlike in DrawText(), and the spacing after
    // the last glyph is included.
    ShxFont work = *this;
    work.drawEnabled = true;
    const float x0 = work.pen.x;
    work.DrawText(text, count < 1 ? -1 : count, nullptr);
    return (work.pen.x - x0) * scale;
}

float ShxFont::CharWidth(QChar c) const
{
    const auto at = codeIndex.constFind(c.unicode());
    if (at == codeIndex.cend())
        return 0.0f;
    // The glyph alone is measured, without the letter spacing that TextWidth() adds.
    ShxFont work = *this;
    work.drawEnabled = true;
    const float x0 = work.pen.x;
    work.DecodeGlyph(at.value(), nullptr);
    return (work.pen.x - x0) * scale;
}
