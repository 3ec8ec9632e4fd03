/*
 * Interprets page drawing content line by line and builds shapes from it. LineTokens cuts a line
 * into tokens; InterpretLine stacks the operands, and RunOperator uses them when an operator
 * arrives. Path operators collect subpaths in pendingPaths, already in millimetres, until Paint
 * turns them into shapes of currentGroup or Discard drops them. Memory is booked with TakeBuild
 * before points are added and given back with ReleaseBuild. A form runs as a nested stream with
 * its own ContentState, while matrix, colours, operands and pending paths are members shared by
 * all streams, so DrawXObject has to put some state back afterwards.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/AITranslator.h"

#include <QByteArrayView>
#include <QDebug>

#include <algorithm>
#include <cmath>

namespace
{
// 25.4 / 72, as a point is 1/72 inch: 72 points give 25.4 mm.
constexpr float MillimetresPerPoint = 0.35277778f;
// In millimetres, because it is compared with points that MapPoint has already converted.
constexpr float MoveTolerance = 0.0025f;
// Form content read again for every use counts, each use at least this much.
constexpr qint64 MinFormCost = 16384;
// 256 MiB in bytes. At the minimum cost of 16384 a use, that allows 16384 uses of small forms.
constexpr qint64 MaxFormWork = qint64(256) << 20;

bool IsWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

float Distance(const Point2& a, const Point2& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// The second argument is the out handle and the third the in handle, as the curve operators below
// show. (1, 0) fills the places of handles that no curve has set.
PathVertex NewVertex(const Point2& p)
{
    return PathVertex(p, Point2(1, 0), Point2(1, 0), false);
}

float Clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}
} // namespace

// --- lines and tokens ---

void AITranslator::RunContentStream(const PDFObject_Dictionary* owner, const QByteArray& content,
                                    qsizetype start)
{
    // Each stream starts without a current path or point of its own, while the operand stack
    // carries on from the stream before.
    ContentState state;
    const char* p = content.constData();
    const qsizetype n = content.size();
    // A negative start counts as 0; a start at or past the end runs nothing.
    qsizetype position = std::max<qsizetype>(0, start);
    while (position < n && !BuildStopped())
    {
        const qsizetype begin = position;
        qsizetype end = begin;
        while (end < n && p[end] != '\n' && p[end] != '\r')
            ++end;
        // The position moves past the line break before the line is run, with CR LF counted as one
        // break. BI can therefore pass on the place where its image entries begin.
        position = end;
        if (position < n)
            position += (p[position] == '\r' && position + 1 < n && p[position + 1] == '\n') ? 2 : 1;
        // Trailing blanks have to go first, or the search for the last space would find an empty
        // operator.
        qsizetype last = end;
        while (last > begin && IsWhite(p[last - 1]))
            --last;
        const QByteArray line(p + begin, last - begin);
        // The operator is the last word of the line: "/Span BDC" gives "BDC". Marked-content lines
        // are passed over whole, so their property lists do not reach the operand stack. The view
        // points into line and is valid no longer than it.
        const qsizetype space = line.lastIndexOf(' ');
        const QByteArrayView op = space >= 0 ? QByteArrayView(line).sliced(space + 1) : QByteArrayView(line);
        if (op == "BDC" || op == "EMC")
            continue;
        if (op == "BI")
        {
            ImportInlineImage(owner, content, position);
            continue;
        }
        // The result is not used: a false ends that one line, and the loop goes on unless the
        // build has stopped.
        InterpretLine(line, state, owner);
    }
}

namespace
{
// The tokens of a content line one at a time: a line of a whole page's
// drawing would otherwise be held as millions of tokens at once.
class LineTokens
{
public:
    explicit LineTokens(const QByteArray& text) : line(text) {}

    // The next token; false at the end of the line.
    bool Next(QByteArray& token)
    {
        // A token ends at white space, which is consumed, or before '/', '(' or "<<", which stays
        // for the next call. So "10 20 m/Fm0" gives "10", "20", "m" and "/Fm0".
        const qsizetype n = line.size();
        QByteArray current;
        while (at < n)
        {
            const char c = line.at(at);
            if (IsWhite(c))
            {
                ++at;
                if (!current.isEmpty())
                    return Give(current, token);
            }
            else if (c == '/')
            {
                // A name begins a token of its own.
                if (!current.isEmpty())
                    return Give(current, token);
                current.append(c);
                ++at;
            }
            else if (c == '(')
            {
                if (!current.isEmpty())
                    return Give(current, token);
                // The string runs to the first ')' without a backslash before it; white space
                // inside it does not split it.
                qsizetype j = at + 1;
                while (j < n && !(line.at(j) == ')' && line.at(j - 1) != '\\'))
                    ++j;
                // Without a closing ')' j reaches n, and the min keeps the cut inside the line:
                // the rest of the line becomes the token. The outer parentheses stay on, and
                // "(a\)b)" is returned as "(a)b)".
                token = line.mid(at, std::min(j, n - 1) - at + 1);
                token.replace("\\(", "(");
                token.replace("\\)", ")");
                at = j + 1;
                return true;
            }
            else if (c == '<' && at + 1 < n && line.at(at + 1) == '<')
            {
                if (!current.isEmpty())
                    return Give(current, token);
                // An inline dictionary comes out as one token, so "<</MCID 0>>" does not leave its
                // number among the operands. If no '>' follows, the token takes the rest of the
                // line.
                qsizetype j = line.indexOf('>', at + 2);
                if (j < 0)
                    j = n - 1;
                else if (j + 1 < n && line.at(j + 1) == '>')
                    ++j;
                token = line.mid(at, j - at + 1);
                at = j + 1;
                return true;
            }
            else
            {
                current.append(c);
                ++at;
            }
        }
        // The last token of a line has no white space behind it and is handed out here; nothing
        // collected means the line is used up.
        return !current.isEmpty() && Give(current, token);
    }

private:
    static bool Give(QByteArray& current, QByteArray& token)
    {
        token = std::move(current);
        return true;
    }

    // A reference, not a copy: the line passed to the constructor has to outlive the reader.
    const QByteArray& line;
    qsizetype at = 0;
};
} // namespace

// Gives all tokens at once and replaces what the list held; InterpretLine reads through LineTokens
// directly instead.
void AITranslator::SplitContentLine(const QByteArray& line, QList<QByteArray>& tokens)
{
    tokens.clear();
    tokens.reserve(8);
    LineTokens reader(line);
    QByteArray token;
    while (reader.Next(token))
        tokens.append(token);
}

// --- numbers, points and colours ---

float AITranslator::OperandValue(const QByteArray& operand)
{
    // Operands that are no number, such as "/Fm0", count as 0 and do not stop the import. toFloat
    // also accepts "inf" and "nan", which is why the finite check follows it.
    bool ok = false;
    const float v = operand.toFloat(&ok);
    if (!ok || !std::isfinite(v))
        return 0.0f;
    // Far beyond any drawing: kept finite through the matrices.
    return std::clamp(v, -1e9f, 1e9f);
}

// The matrix acts first, then the scale to millimetres with the mirroring, then the page origin.
// With an identity matrix, canvas scale 1, no mirroring and origin 0, x = 72 becomes 25.4. A false
// result leaves out untouched, so callers test it before they add anything.
bool AITranslator::MapPoint(float x, float y, Point2& out) const
{
    const float px = (x * ctm.m11 + y * ctm.m21 + ctm.dx) * lineSx + pageOrigin.x;
    const float py = (x * ctm.m12 + y * ctm.m22 + ctm.dy) * lineSy + pageOrigin.y;
    if (!std::isfinite(px) || !std::isfinite(py))
        return false;
    out = Point2(px, py);
    return true;
}

// Halves round away from zero: 0.5 gives 127.5 and so 128. An input of 1.2 gives 306 and ends as
// 255.
int AITranslator::ColorByte(float c)
{
    // Rounded without clamping; a colour cannot hold what lies outside.
    const double v = std::round(double(c) * 255.0);
    return int(std::clamp(v, 0.0, 255.0));
}

QColor AITranslator::ColorFromRgb(float r, float g, float b)
{
    return QColor(ColorByte(r), ColorByte(g), ColorByte(b), 255);
}

// Black scales the other inks down and is then added to them. For c = 1, m = y = 0, k = 0.5, red
// is 1 - (0.5 + 0.5) = 0, while green and blue are 1 - 0.5 = 0.5, or 128.
QColor AITranslator::ColorFromCmyk(float c, float m, float y, float k)
{
    return QColor(ColorByte(Clamp01(1.0f - (c * (1.0f - k) + k))),
                  ColorByte(Clamp01(1.0f - (m * (1.0f - k) + k))),
                  ColorByte(Clamp01(1.0f - (y * (1.0f - k) + k))), 255);
}

// --- the interpreter ---

bool AITranslator::InterpretLine(const QByteArray& line, ContentState& state,
                                 const PDFObject_Dictionary* owner)
{
    const AppPrefs* prefs = GetAppPrefs();
    // Set again for every line, ahead of the first operator, because MapPoint takes both the unit
    // scale and the mirror sign from these two members.
    lineSx = MillimetresPerPoint * canvasScale * (prefs && prefs->DeviceMirrorX ? -1.0f : 1.0f);
    lineSy = MillimetresPerPoint * canvasScale * (prefs && prefs->DeviceMirrorY ? -1.0f : 1.0f);

    LineTokens tokens(line);
    QByteArray token;
    bool more = tokens.Next(token);
    if (more && token == "BX")
    {
        // Up to and with "EX", or the whole line.
        while (more && token != "EX")
            more = tokens.Next(token);
        more = more && tokens.Next(token);
    }
    else if (inTextBlock)
    {
        // inTextBlock outlives the line, so a block may span many lines. Everything up to ET is
        // read and dropped, and the tokens behind it run as usual.
        while (more && token != "ET")
            more = tokens.Next(token);
        if (more)
        {
            inTextBlock = 0;
            more = tokens.Next(token);
        }
    }
    for (; more; more = tokens.Next(token))
    {
        if (token.isEmpty())
            continue;
        const char c = token.at(0);
        // An operator starts with a letter, or with '*' as in "*u"; all else is an operand. Names
        // start with '/', so they land on the stack too.
        if (IsLetter(c) || c == '*')
        {
            if (!RunOperator(token, state, owner) || BuildStopped())
                return false;
            continue;
        }
        if (token == ";")
        {
            operands.clear();
            continue;
        }
        QByteArray operand = token;
        if (operand.startsWith('(') && !operand.endsWith(')'))
        {
            QByteArray next;
            while (tokens.Next(next))
            {
                operand += ' ' + next;
                if (operand.endsWith(')'))
                    break;
            }
        }
        else if (operand.startsWith('['))
        {
            // Arrays are flattened: "[3 5] 0" leaves the operands 3, 5 and 0. A bracket standing
            // alone becomes empty and is dropped below.
            operand.remove(0, 1);
        }
        else if (operand.endsWith(']'))
        {
            operand.chop(1);
        }
        if (operand.isEmpty())
            continue;
        // The stack outlives lines and streams: only the newest operands count.
        if (operands.size() >= MaxOperands)
            operands.removeFirst();
        operands.append(operand);
    }
    return true;
}

// Runs one operator on the stacked operands and returns false only when a group cannot be opened
// or closed. Branches that test key accept every operator with that first letter, so an exact name
// has to come before them: "sc" is tested ahead of the branch for 's', which would paint. An
// operator with no branch just clears the stack.
bool AITranslator::RunOperator(const QByteArray& op, ContentState& s, const PDFObject_Dictionary* owner)
{
    const qsizetype n = operands.size();
    // Counts from the oldest operand, and fromTop from the newest, with 0 as the last one pushed.
    // Neither checks its index, so each branch tests n first. Branches that use fromTop still work
    // when leftovers lie below their operands.
    auto at = [this](qsizetype index) { return OperandValue(operands.at(index)); };
    auto fromTop = [this, n](qsizetype k) { return OperandValue(operands.at(n - 1 - k)); };
    const char key = op.size() > 1 && op.at(0) == '*' ? op.at(1) : op.at(0);
    const bool upper = key >= 'A' && key <= 'Z';
    auto setColour = [this](bool stroke, const QColor& colour)
    {
        if (stroke)
            strokeColor = colour;
        else
            fillColor = colour;
    };
    // Most operators use up the stack even when their operand count was wrong; a branch that
    // leaves it for the next operator says so by setting this to false.
    bool clear = true;

    if (key == 'm')
    {
        if (n == 2)
            MoveTo(s, at(0), at(1));
    }
    else if (op == "l" || op == "L")
    {
        if (n == 2)
            LineTo(s, at(0), at(1));
    }
    else if (op == "c" || op == "C" || op == "curveto")
    {
        if (n == 6)
            CurveTo(s, at(0), at(1), at(2), at(3), at(4), at(5));
    }
    else if (key == 'v' || key == 'V')
    {
        if (n == 4)
            VCurve(s, at(0), at(1), at(2), at(3));
    }
    else if (key == 'y' || key == 'Y')
    {
        if (n == 4)
            YCurve(s, at(0), at(1), at(2), at(3));
    }
    else if (op == "re")
    {
        if (n >= 4)
            Rectangle(s, fromTop(3), fromTop(2), fromTop(1), fromTop(0));
    }
    else if (op == "cm")
    {
        if (n >= 6)
        {
            // The operands keep their written order, and the new matrix is applied to a point
            // before the old one. After "2 0 0 2 10 0 cm" and then "1 0 0 1 5 0 cm", the point (0,
            // 0) goes to (5, 0) and then to (20, 0).
            const XForm m(fromTop(5), fromTop(4), fromTop(3), fromTop(2), fromTop(1), fromTop(0));
            ctm = m * ctm;
        }
    }
    else if (op == "g" || op == "G")
    {
        if (n >= 1)
        {
            const float v = fromTop(0);
            setColour(upper, ColorFromRgb(v, v, v));
        }
    }
    else if (op == "rg" || op == "RG")
    {
        if (n >= 3)
            setColour(upper, ColorFromRgb(fromTop(2), fromTop(1), fromTop(0)));
    }
    else if (key == 'k' || key == 'K')
    {
        if (n == 4)
            setColour(upper, ColorFromCmyk(at(0), at(1), at(2), at(3)));
        else
            clear = false;
    }
    else if (op == "Xa" || op == "XA")
    {
        // Both names start with a capital X, so the second letter, and not upper, tells stroke
        // from fill.
        if (n >= 3)
            setColour(op.at(1) == 'A', ColorFromRgb(fromTop(2), fromTop(1), fromTop(0)));
    }
    else if (op == "Xk" || op == "XK")
    {
        if (n >= 4)
            setColour(op.at(1) == 'K', ColorFromCmyk(at(0), at(1), at(2), at(3)));
    }
    else if (op == "Xx" || op == "XX")
    {
        if (n >= 1)
        {
            const bool stroke = op.at(1) == 'X';
            // The newest operand selects the colour model. For 0 the first four operands are CMYK;
            // for 1 the RGB values lie just under the newest three, so with six operands they are
            // the first three. Other types give black.
            const float type = fromTop(0);
            if (type == 0.0f)
            {
                if (n >= 5)
                    setColour(stroke, ColorFromCmyk(at(0), at(1), at(2), at(3)));
            }
            else if (type == 1.0f)
            {
                if (n >= 6)
                    setColour(stroke, ColorFromRgb(fromTop(5), fromTop(4), fromTop(3)));
            }
            else
            {
                setColour(stroke, QColor(0, 0, 0));
            }
        }
    }
    else if (op == "sc" || op == "scn" || op == "SC" || op == "SCN")
    {
        SetColorInSpace(upper);
    }
    else if (op == "cs" || op == "CS")
    {
        // mid(1) takes off the slash: "/DeviceRGB" is looked up as "DeviceRGB".
        if (n == 1)
            SelectColorSpace(operands.first().mid(1), owner);
    }
    else if (key == 'u')
    {
        if (!BeginGroup())
            return false;
        clear = false;
    }
    else if (key == 'U')
    {
        if (!EndGroup())
            return false;
        clear = false;
    }
    else if (op == "Lb")
    {
        if (n >= 3)
        {
            inLayer = 1;
            // A layer is kept if its third operand is not zero, and one whose first operand is
            // zero also needs the import preference. "0 1 1 Lb" is thus dropped without it. Paint
            // and RasterImage look at the flag until LB ends the layer.
            layerKept = at(2) != 0.0f ? 1 : 0;
            const AppPrefs* prefs = GetAppPrefs();
            if (at(0) == 0.0f && !(prefs && prefs->ImportHiddenAILayers))
                layerKept = 0;
        }
    }
    else if (op == "LB")
    {
        inLayer = 0;
    }
    else if (op == "BT")
    {
        inTextBlock = 1;
        clear = false;
    }
    else if (op == "ET")
    {
        inTextBlock = 0;
        clear = false;
    }
    else if (op == "To")
    {
        inTextObject = 1;
    }
    else if (op == "TO")
    {
        inTextObject = 0;
    }
    else if (op == "Do")
    {
        if (n >= 1)
            DrawXObject(owner, s);
    }
    else if (op == "XI")
    {
        if (n >= 17)
            RasterImage();
    }
    else if (key == 'F' || key == 'f' || key == 'b' || key == 'h' || key == 'S' || key == 's' ||
             (key == 'B' && op != "BT"))
    {
        Paint(s, op);
    }
    else if (key == 'N' || key == 'n' || op == "*")
    {
        Discard(s);
    }
    else if (key == 'q')
    {
        ctmStack.append(ctm);
    }
    else if (key == 'Q')
    {
        // A Q without a matching q falls back to the identity matrix and does not fail.
        ctm = ctmStack.isEmpty() ? XForm() : ctmStack.takeLast();
    }
    else if (key == 'E')
    {
        clear = false;
    }
    if (clear)
        operands.clear();
    return true;
}

// Reads the operands according to the model last chosen by SelectColorSpace. Fewer than three
// values in RGB are taken as grey, so "0.5 sc" gives 128 for all three channels; fewer than four
// in CMYK give black.
void AITranslator::SetColorInSpace(bool stroke)
{
    const qsizetype n = operands.size();
    auto at = [this, n](qsizetype i) { return i < n ? OperandValue(operands.at(i)) : 0.0f; };
    QColor colour(0, 0, 0);
    switch (colorModel)
    {
    case 1:
        if (n < 3)
            colour = ColorFromRgb(at(0), at(0), at(0));
        else
            colour = ColorFromRgb(at(0), at(1), at(2));
        break;
    case 2:
        if (n >= 4)
            colour = ColorFromCmyk(at(0), at(1), at(2), at(3));
        break;
    default:
        colour = ColorFromRgb(at(0), at(0), at(0));
        break;
    }
    if (stroke)
        strokeColor = colour;
    else
        fillColor = colour;
}

// Tries the name as a device space first, then looks it up in the owner's colour space resources,
// as an array with an ICC profile or as another name. Whatever is not recognised leaves the
// earlier model in force.
void AITranslator::SelectColorSpace(const QByteArray& name, const PDFObject_Dictionary* owner)
{
    auto device = [this](const QByteArray& space)
    {
        if (space == "DeviceRGB")
        {
            colorModel = 1;
            colorComponents = 3;
        }
        else if (space == "DeviceGray")
        {
            colorModel = 0;
            colorComponents = 1;
        }
        else if (space == "DeviceCMYK")
        {
            colorModel = 2;
            colorComponents = 4;
        }
        else
        {
            return false;
        }
        colorSpaceName = space;
        return true;
    };
    if (device(name))
        return;
    auto* resources =
        static_cast<PDFObject_Dictionary*>(GetDictEntry(owner, "Resources", PDFKind_Dictionary));
    auto* spaces =
        static_cast<PDFObject_Dictionary*>(GetDictEntry(resources, "ColorSpace", PDFKind_Dictionary));
    auto* array = static_cast<PDFObject_Array*>(GetDictEntry(spaces, name, PDFKind_Array));
    if (!array)
    {
        // The alias is followed one step, and only to a device space.
        if (auto* alias = static_cast<PDFObject_Name*>(GetDictEntry(spaces, name, PDFKind_Name)))
            device(alias->value);
        return;
    }
    const PDFObject_Name* family = nullptr;
    const PDFObject_Reference* reference = nullptr;
    for (const PDFObject* item : std::as_const(array->items))
    {
        if (!item)
            continue;
        // The first name and the first reference in the array count, wherever they stand; later
        // ones are ignored.
        if (!family && item->kind == PDFKind_Name)
            family = static_cast<const PDFObject_Name*>(item);
        if (!reference && item->kind == PDFKind_Reference)
            reference = static_cast<const PDFObject_Reference*>(item);
    }
    if (!family || !reference || family->value != "ICCBased")
        return;
    const PDFObject* profile = ResolveObject(reference->object);
    if (!profile || profile->kind != PDFKind_Stream)
        return;
    const QByteArray& data = static_cast<const PDFObject_Stream*>(profile)->data;
    if (data.size() < 20)
        return;
    // Bytes 16 to 19 of an ICC profile header name its colour space, which is why 20 bytes are
    // required above. The signature is four characters long, so RGB carries a trailing space.
    const QByteArray signature = data.mid(16, 4);
    if (signature == "CMYK")
    {
        colorModel = 2;
        colorComponents = 4;
    }
    else if (signature == "RGB ")
    {
        colorModel = 1;
        colorComponents = 3;
    }
    else if (signature == "GRAY")
    {
        colorModel = 0;
        colorComponents = 1;
    }
    else
    {
        return;
    }
    colorSpaceName = signature;
}

bool AITranslator::BeginGroup()
{
    if (!currentGroup)
    {
        if (DebugLogEnabled)
            qDebug() << "no group to add to";
        return false;
    }
    // Deeper groups are read flat: their shapes go to the deepest group.
    if (groupDepth >= MaxGroupDepth)
    {
        // Counted so that EndGroup can match the closing operators: two groups opened past the
        // limit make the next two closings count down here, and the real groups stay open.
        ++groupOverflow;
        return true;
    }
    auto* group = new GroupShape;
    currentGroup->AddChild(group, false);
    currentGroup = group;
    ++groupDepth;
    return true;
}

bool AITranslator::EndGroup()
{
    if (!currentGroup)
        return true;
    // Overflow is settled before the floor is tested, since the groups past the limit were opened
    // last and so close first.
    if (groupOverflow > 0)
    {
        --groupOverflow;
        return true;
    }
    // A form's content cannot close the groups around the form.
    if (currentGroup == groupFloor)
        return true;
    GroupShape* closed = currentGroup;
    currentGroup = closed->parent;
    if (groupDepth > 0)
        --groupDepth;
    // Empty groups do not stay in the drawing. The parent lets go of the group before it is
    // deleted, so that it keeps no pointer to freed memory.
    if (closed->ChildCount() == 0)
    {
        if (!closed->parent)
        {
            if (DebugLogEnabled)
                qDebug() << "no group to remove from";
            return false;
        }
        closed->parent->RemoveChild(closed, false);
        delete closed;
    }
    return true;
}

// --- paths ---

namespace
{
constexpr qint64 PointBytes = PendingPaths::PointBytes;
// One segment together with its end point. PendingPaths::SegmentBytes is the segment alone and is
// used by itself where a closing line adds no point.
constexpr qint64 SegmentBytes = PendingPaths::SegmentBytes + PendingPaths::PointBytes;

// A subpath with at least one segment is kept and a new one begun. One that has only its start
// point is reused, so of several moves in a row just the last counts.
bool NeedsNewPath(const AITranslator::ContentState& s, const PendingPaths& pending)
{
    return s.path < 0 || pending.PrimCount(s.path) > 0;
}

// The bytes a new subpath or an emptied one costs or gives back.
qint64 ChoosePath(AITranslator::ContentState& s, PendingPaths& pending)
{
    if (NeedsNewPath(s, pending))
    {
        pending.Begin();
        s.path = pending.size() - 1;
        return PendingPaths::PathBytes;
    }
    // Only the last pending path can be emptied, so s.path has to be the last one whenever it is
    // reused. The negative result tells the caller how much to release.
    const qint64 freed = qint64(pending.VertexCount(s.path)) * PointBytes;
    pending.ClearLastVertices();
    return -freed;
}

// Without a current point the line and curve operators do nothing, so a segment before the first
// move is ignored.
bool HasCurrentVertex(const AITranslator::ContentState& s, const PendingPaths& pending)
{
    return s.path >= 0 && s.vertex >= 0 && s.vertex < pending.VertexCount(s.path);
}
} // namespace

void AITranslator::MoveTo(ContentState& s, float x, float y)
{
    Point2 p;
    const bool fresh = NeedsNewPath(s, pendingPaths);
    // The cost is booked before anything changes, so a refusal leaves the paths as they were. When
    // a lone start point is replaced, one point is booked here and the old one released below, a
    // net cost of zero.
    if (!MapPoint(x, y, p) || !TakeBuild(fresh ? 1 : 0, 0, PointBytes + (fresh ? PendingPaths::PathBytes : 0)))
        return;
    if (const qint64 freed = -ChoosePath(s, pendingPaths); freed > 0)
        ReleaseBuild(freed);
    s.point = p;
    // The count before the append is the index of the new vertex.
    s.vertex = pendingPaths.VertexCount(s.path);
    pendingPaths.AppendVertex(NewVertex(p));
}

void AITranslator::LineTo(ContentState& s, float x, float y)
{
    Point2 p;
    if (!HasCurrentVertex(s, pendingPaths) || !MapPoint(x, y, p))
        return;
    // The distance is measured from the last stored vertex, so short steps add up and are not
    // lost: two steps of 0.002 mm in one direction draw nothing at first, then a line of 0.004 mm.
    const Point2 at = pendingPaths.Vertex(s.path, s.vertex).Pos();
    if (Distance(p, at) <= MoveTolerance)
    {
        s.point = at;
        return;
    }
    if (!TakeBuild(0, 1, SegmentBytes))
        return;
    // Segments refer to vertices by index, so the index is taken before the append; the new vertex
    // then becomes the start of the next segment.
    const qint32 n = pendingPaths.VertexCount(s.path);
    pendingPaths.AppendVertex(NewVertex(p));
    pendingPaths.AppendPrim(PathPrim(PrimType_Line, s.vertex, n));
    s.vertex = n;
    s.point = p;
}

void AITranslator::CurveTo(ContentState& s, float x1, float y1, float x2, float y2, float x3, float y3)
{
    Point2 p1, p2, p3;
    if (!HasCurrentVertex(s, pendingPaths) || !MapPoint(x1, y1, p1) || !MapPoint(x2, y2, p2) ||
        !MapPoint(x3, y3, p3))
        return;
    const bool near1 = Distance(p1, s.point) <= MoveTolerance;
    const bool near2 = Distance(p2, s.point) <= MoveTolerance;
    // A curve whose points all lie at the current point adds nothing. TakeBuild stands last in the
    // test, so only a curve that is really added is booked.
    if ((near1 && near2 && Distance(p3, s.point) <= MoveTolerance) || !TakeBuild(0, 1, SegmentBytes))
        return;
    const qint32 n = pendingPaths.VertexCount(s.path);
    // With both controls at the start point the curve is stored as a plain line. Otherwise the
    // first control becomes the start vertex's out handle and the second the new vertex's in
    // handle.
    if (!near1 || !near2)
    {
        pendingPaths.Vertex(s.path, s.vertex).SetOutHandle(p1);
        pendingPaths.AppendVertex(PathVertex(p3, Point2(1, 0), p2, false));
        pendingPaths.AppendPrim(PathPrim(PrimType_Bezier, s.vertex, n));
    }
    else
    {
        pendingPaths.AppendVertex(NewVertex(p3));
        pendingPaths.AppendPrim(PathPrim(PrimType_Line, s.vertex, n));
    }
    s.vertex = n;
    s.point = p3;
}

// The first control point is the current point itself, so the out handle is set to the vertex's
// own position; the given control goes to the end vertex.
void AITranslator::VCurve(ContentState& s, float x2, float y2, float x3, float y3)
{
    Point2 p2, p3;
    if (!HasCurrentVertex(s, pendingPaths) || !MapPoint(x2, y2, p2) || !MapPoint(x3, y3, p3) ||
        !TakeBuild(0, 1, SegmentBytes))
        return;
    const qint32 n = pendingPaths.VertexCount(s.path);
    PathVertex& current = pendingPaths.Vertex(s.path, s.vertex);
    current.SetOutHandle(current.Pos());
    pendingPaths.AppendVertex(PathVertex(p3, Point2(1, 0), p2, false));
    pendingPaths.AppendPrim(PathPrim(PrimType_Bezier, s.vertex, n));
    s.vertex = n;
    s.point = p3;
}

// The mirror case of VCurve: the second control falls on the end point, so p3 serves as both
// position and in handle.
void AITranslator::YCurve(ContentState& s, float x1, float y1, float x3, float y3)
{
    Point2 p1, p3;
    if (!HasCurrentVertex(s, pendingPaths) || !MapPoint(x1, y1, p1) || !MapPoint(x3, y3, p3) ||
        !TakeBuild(0, 1, SegmentBytes))
        return;
    const qint32 n = pendingPaths.VertexCount(s.path);
    pendingPaths.Vertex(s.path, s.vertex).SetOutHandle(p1);
    pendingPaths.AppendVertex(PathVertex(p3, Point2(1, 0), p3, false));
    pendingPaths.AppendPrim(PathPrim(PrimType_Bezier, s.vertex, n));
    s.vertex = n;
    s.point = p3;
}

// Each corner is mapped on its own, so a rotated or skewed matrix gives the right outline. The
// fifth vertex repeats the first, and Paint later joins them: the last line's end goes from 4 to 0
// and vertex 4 is removed, which leaves four vertices and four lines.
void AITranslator::Rectangle(ContentState& s, float x, float y, float w, float h)
{
    Point2 corners[5];
    const bool fresh = NeedsNewPath(s, pendingPaths);
    if (!MapPoint(x, y, corners[0]) || !MapPoint(x + w, y, corners[1]) ||
        !MapPoint(x + w, y + h, corners[2]) || !MapPoint(x, y + h, corners[3]) || !MapPoint(x, y, corners[4]) ||
        !TakeBuild(fresh ? 1 : 0, 4, PointBytes + 4 * SegmentBytes + (fresh ? PendingPaths::PathBytes : 0)))
        return;
    if (const qint64 freed = -ChoosePath(s, pendingPaths); freed > 0)
        ReleaseBuild(freed);
    for (const Point2& corner : corners)
        pendingPaths.AppendVertex(NewVertex(corner));
    for (qint32 i = 0; i < 4; ++i)
        pendingPaths.AppendPrim(PathPrim(PrimType_Line, i, i + 1));
    s.vertex = 4;
    s.point = corners[4];
}

void AITranslator::Paint(ContentState& s, const QByteArray& op)
{
    const char c = op.at(0);
    QColor colour;
    if (c == 'S' || c == 's')
        colour = strokeColor;
    else if (c == 'B' || c == 'b')
        colour = fillColor == QColor(255, 255, 255) ? strokeColor : fillColor;
    else
        colour = fillColor;

    if (!pendingPaths.isEmpty())
    {
        const qsizetype last = pendingPaths.size() - 1;
        const qint32 primCount = pendingPaths.PrimCount(last);
        if (primCount > 0)
        {
            const AppPrefs* prefs = GetAppPrefs();
            const float tolerance = prefs ? prefs->DXFAutoClose : 0.01f;
            qint32 vertexCount = pendingPaths.VertexCount(last);
            PathPrim& lastPrim = pendingPaths.Prim(last, primCount - 1);
            const qint32 e = lastPrim.end;
            // The last end lies near the start, so both are joined into one vertex. An end index
            // of 0 means that the path is closed already.
            if (e != 0 && e < vertexCount &&
                Distance(pendingPaths.Vertex(last, e).Pos(), pendingPaths.Vertex(last, 0).Pos()) <= tolerance)
            {
                PathVertex& first = pendingPaths.Vertex(last, 0);
                const PathVertex& end = pendingPaths.Vertex(last, e);
                // The closing segment now ends at vertex 0, which must take over the in handle, or
                // a closing curve would change its shape.
                first.inX = end.inX;
                first.inY = end.inY;
                lastPrim.end = 0;
                // The last segment has been redirected by now, so this finds whether others still
                // use the old end. It is removed only if unused and last in the list, because
                // taking out another vertex would shift the indexes of those behind it.
                bool used = false;
                for (qint32 i = 0; i < primCount; ++i)
                {
                    const PathPrim& prim = pendingPaths.Prim(last, i);
                    used = used || prim.start == e || prim.end == e;
                }
                if (e == vertexCount - 1 && !used)
                {
                    pendingPaths.RemoveLastVertex();
                    ReleaseBuild(PointBytes);
                    --vertexCount;
                    // The current vertex was the one removed; a following segment starts from the
                    // joined vertex instead.
                    if (s.path == last)
                        s.vertex = 0;
                }
            }
            const bool lower = c >= 'a' && c <= 'z';
            const qint32 end = pendingPaths.Prim(last, primCount - 1).end;
            // Operators in lower case also close an open path. For "0 0 m 10 0 l 10 10 l s" this
            // adds the line from vertex 2 back to 0. After a join both positions are equal and
            // nothing is added.
            if (lower && end < vertexCount &&
                (pendingPaths.Vertex(last, end).x != pendingPaths.Vertex(last, 0).x ||
                 pendingPaths.Vertex(last, end).y != pendingPaths.Vertex(last, 0).y) &&
                TakeBuild(0, 1, PendingPaths::SegmentBytes))
                pendingPaths.AppendPrim(PathPrim(PrimType_Line, vertexCount - 1, 0));
        }
        else if (c != 'h')
        {
            // A move without segments draws nothing, so its point and path costs are given back.
            // With h it is kept, because a line may still follow.
            ReleaseBuild(qint64(pendingPaths.VertexCount(last)) * PointBytes + PendingPaths::PathBytes);
            pendingPaths.RemoveLast();
            if (s.path == last)
            {
                s.path = -1;
                s.vertex = -1;
            }
        }
    }
    // h closes the subpath only; the paths wait here for an operator that paints or discards them.
    if (c == 'h')
        return;
    const bool keep = !inLayer || layerKept;
    // Read before shapes are made, to split the booked bytes: if 1000 were pending and shapes keep
    // 700, then 300 are released and 700 move to paintedBytes. In a dropped layer nothing is kept
    // and all 1000 are released.
    const qint64 pendingBytes = pendingPaths.Bytes();
    qint64 keptPoints = 0;
    for (qsizetype i = 0; i < pendingPaths.size(); ++i)
    {
        if (pendingPaths.PrimCount(i) == 0 || !keep || !currentGroup)
            continue;
        // A painted path holds its points, and a shape besides.
        if (!TakeBuild(0, 0, PaintedPathBytes))
            break;
        keptPoints += qint64(pendingPaths.VertexCount(i)) * PendingPaths::PointBytes +
                      qint64(pendingPaths.PrimCount(i)) * PendingPaths::SegmentBytes;
        paintedBytes += PaintedPathBytes;
        PathShape* path = pendingPaths.MakeShape(i);
        currentGroup->AddChild(path, false);
        AddShapeColor(colour, path);
    }
    // The points kept went over to the painted paths; the rest is free.
    ReleaseBuild(pendingBytes - keptPoints);
    paintedBytes += keptPoints;
    pendingPaths.clear();
    s.path = -1;
    s.vertex = -1;
    ++pendingFlushes;
}

// No shape is made, and the current point goes as well, so lines are ignored until the next move
// or rectangle.
void AITranslator::Discard(ContentState& s)
{
    DeletePending();
    s.path = -1;
    s.vertex = -1;
    ++pendingFlushes;
}

// --- raster images and XObjects ---

void AITranslator::RasterImage()
{
    // Counts operands from 1, up to 17, without a range check; the caller has made sure that 17
    // are there.
    auto at = [this](int i) { return OperandValue(operands.at(i - 1)); };
    const XForm matrix(at(1), at(2), at(3), at(4), at(5), at(6));
    const qint64 width = qint64(at(11));
    const qint64 height = qint64(at(12));
    const int bits = int(at(13));
    const int type = int(at(14));
    const int alpha = int(at(15));
    const int encoding = int(at(17));
    // Used by the log line alone; the size checks and the pixel loop go by type and alpha.
    const int channels = (type == 3   ? 3
                          : type == 4 ? 4
                                      : 1) +
                         (alpha != 0 && (type == 3 || type == 4) ? 1 : 0);

    QByteArray data;
    if (encoding == 0)
    {
        QByteArray line;
        while (!AtEnd())
        {
            ReadLine(line);
            if (line.startsWith("%%EndData"))
                break;
            char high = -1;
            // The first character of each line is passed over, as are characters that are no hex
            // digits, so "%FF0A" gives the bytes 255 and 10. Pairs are formed within a line: a
            // single digit left at its end is dropped.
            for (qsizetype i = 1; i < line.size(); ++i)
            {
                const char ch = line.at(i);
                int v = -1;
                if (ch >= '0' && ch <= '9')
                    v = ch - '0';
                else if (ch >= 'a' && ch <= 'f')
                    v = ch - 'a' + 10;
                else if (ch >= 'A' && ch <= 'F')
                    v = ch - 'A' + 10;
                if (v < 0)
                    continue;
                if (high < 0)
                {
                    high = char(v);
                }
                else
                {
                    data.append(char((high << 4) | v));
                    high = -1;
                }
            }
        }
    }
    else if (encoding == 1)
    {
        // Binary data is copied only once its end marker is found, and reading goes on after the
        // marker's nine characters. Without a marker data stays empty and the read position does
        // not move.
        const QByteArrayView rest(input + readPos, qsizetype(inputSize - readPos));
        const qsizetype marker = rest.indexOf(QByteArrayView("%%EndData"));
        if (marker >= 0)
        {
            data = QByteArray(input + readPos, marker);
            readPos += quint64(marker) + 9;
            dataPrefixMode = 0;
        }
    }

    if (width <= 0 || height <= 0 || !ImageSizeAllowed(width, height, QStringLiteral("An Illustrator image")))
        return;
    const qint64 pixels = width * height;
    const bool withAlpha = (type == 3 || type == 4) && alpha == 1;
    // What the fill below reads: the check follows the samples actually used.
    qint64 needed = 0;
    // One-bit rows are padded to whole bytes: a width of 10 takes 2 bytes a row. Colour images
    // take type bytes a pixel and one more for alpha: 10 by 4 pixels of type 3 with alpha need 120
    // + 40 = 160.
    if (type == 1)
        needed = bits == 1 ? (width + 7) / 8 * height : pixels;
    else if ((type == 3 || type == 4) && (alpha == 0 || alpha == 1))
        needed = pixels * type + (withAlpha ? pixels : 0);
    if (data.size() < needed)
        return;
    if (DebugLogEnabled)
        qDebug() << "valid format: ct" << type << "w" << width << "h" << height << "ch" << channels << "bpp"
                 << bits << "al" << alpha;

    // A null budget means no limit. The pixels are checked before the image is allocated; the
    // bytes really used are booked after the fill.
    if (budget && (budget->remaining <= 0 || !budget->Allows(pixels)))
        return;
    const int w = int(width);
    const int h = int(height);
    QImage image(w, h, withAlpha ? QImage::Format_ARGB32 : QImage::Format_Grayscale8);
    if (image.isNull())
        return;
    // Combinations of type and alpha that the loop below does not handle keep these zero pixels.
    image.fill(0);
    image.setDotsPerMeterX(1000);
    image.setDotsPerMeterY(1000);
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    qint64 index = 0;
    for (int y = 0; y < h; ++y)
    {
        uchar* row = image.scanLine(y);
        if (type == 1 && bits == 1)
        {
            // The leftmost pixel is the highest bit, and a set bit becomes white. For x = 9 this
            // reads byte 1 with the mask 0x40.
            const uchar* src = bytes + qint64(y) * ((width + 7) / 8);
            for (int x = 0; x < w; ++x)
                row[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
        else if (type == 1)
        {
            std::copy(bytes + index, bytes + index + w, row);
            index += w;
        }
        else if ((type == 3 || type == 4) && (alpha == 0 || alpha == 1))
        {
            for (int x = 0; x < w; ++x)
            {
                const int grey = type == 3 ? RgbToGray(bytes + index) : CmykToGray(bytes + index);
                index += type;
                if (withAlpha)
                {
                    // The alpha values do not sit beside the colours but follow as one block after
                    // all the colour samples.
                    const uchar a = bytes[pixels * type + qint64(y) * w + x];
                    reinterpret_cast<QRgb*>(row)[x] = qRgba(grey, grey, grey, a);
                }
                else
                {
                    row[x] = uchar(grey);
                }
            }
        }
    }
    if (budget && !budget->Spend(image.sizeInBytes()))
        return;

    auto* bitmap = new BitmapShape;
    if (LayerTablesReady())
        bitmap->layer = GetCutSetting(0, true);
    // Tested this late so that the image data has been read past even when the layer is dropped.
    // Until AddChild the bitmap belongs to this method, so each failure deletes it.
    if ((inLayer && !layerKept) || !currentGroup || !bitmap->SetImage(image, false, false, false))
    {
        delete bitmap;
        return;
    }
    const AppPrefs* prefs = GetAppPrefs();
    const float mx = prefs && prefs->DeviceMirrorX ? -1.0f : 1.0f;
    const float my = prefs && prefs->DeviceMirrorY ? -1.0f : 1.0f;
    const XForm toCorner(1, 0, 0, 1, bitmap->HalfWidth, bitmap->HalfHeight);
    const XForm flip(1, 0, 0, -1, 0, 0);
    const XForm toMillimetres(MillimetresPerPoint * mx, 0, 0, MillimetresPerPoint * my, 0, 0);
    const XForm toOrigin(1, 0, 0, 1, pageOrigin.x, pageOrigin.y);
    // Applied from left to right: shift by the half sizes, so that a corner and not the centre is
    // the origin, turn the y axis over, place by the image's own matrix, convert to millimetres
    // with mirroring, and move to the page origin.
    bitmap->SetTransform(toCorner * flip * matrix * toMillimetres * toOrigin);
    bitmap->InvalidateGeometry();
    currentGroup->AddChild(bitmap, false);
}

void AITranslator::DrawXObject(const PDFObject_Dictionary* owner, ContentState& state)
{
    // Takes the oldest operand, which the caller has checked to exist, and strips it up to the
    // slash: "/Fm0" becomes "Fm0".
    QByteArray name = operands.takeFirst();
    const qsizetype slash = name.indexOf('/');
    if (slash >= 0)
        name.remove(0, slash + 1);
    auto* resources =
        static_cast<PDFObject_Dictionary*>(GetDictEntry(owner, "Resources", PDFKind_Dictionary));
    // Content whose owner has no resources of its own uses those of the document's page tree root.
    if (!resources)
    {
        PDFObject_Dictionary* catalog =
            FindObjectByType(QByteArrayLiteral("Type"), QByteArrayLiteral("Catalog"));
        auto* pages = static_cast<PDFObject_Dictionary*>(GetDictEntry(catalog, "Pages", PDFKind_Dictionary));
        resources = static_cast<PDFObject_Dictionary*>(GetDictEntry(pages, "Resources", PDFKind_Dictionary));
    }
    auto* xobjects =
        static_cast<PDFObject_Dictionary*>(GetDictEntry(resources, "XObject", PDFKind_Dictionary));
    if (!xobjects)
        return;
    const PDFObject* entry = xobjects->Value(name);
    if (!entry || entry->kind != PDFKind_Reference)
        return;
    PDFObject* target = ResolveObject(static_cast<const PDFObject_Reference*>(entry)->object);
    if (!target || target->kind != PDFKind_Stream)
        return;
    auto* stream = static_cast<PDFObject_Stream*>(target);
    if (DictHasName(stream->dict, QByteArrayLiteral("Subtype"), QByteArrayLiteral("Form")))
    {
        // A form on its own way down is skipped; so is one past the depth
        // limit or the work a file's forms may take.
        const qint64 cost = std::max<qint64>(MinFormCost, stream->data.size());
        if (!currentGroup || formsDrawing.contains(stream) || formsDrawing.size() >= MaxFormDepth ||
            formWork + cost > MaxFormWork)
            return;
        // Not given back after the run: the limit is on the total over all uses, so a small form
        // drawn very many times reaches it too.
        formWork += cost;
        GroupShape* outer = currentGroup;
        auto* group = new GroupShape;
        outer->AddChild(group, false);
        currentGroup = group;
        // Saved because the form's own group operators may be unbalanced. The floor stops it from
        // closing groups outside, and putting the values back ends any group it left open.
        GroupShape* savedFloor = groupFloor;
        const int savedDepth = groupDepth;
        const int savedOverflow = groupOverflow;
        // The number of pending paths alone does not show all changes: with one path pending, a
        // form may paint it and then begin another, and the count is 1 again. The flush counter
        // tells the two apart.
        const quint64 flushes = pendingFlushes;
        const qsizetype pendingBefore = pendingPaths.size();
        groupFloor = group;
        ++groupDepth;
        // Marked for just as long as the form runs. That stops a form from drawing itself,
        // directly or through another, and still lets it be used again later.
        formsDrawing.insert(stream);
        RunContentStream(stream->dict, stream->data, 0);
        formsDrawing.remove(stream);
        groupFloor = savedFloor;
        groupDepth = savedDepth;
        groupOverflow = savedOverflow;
        currentGroup = outer;
        // The form painted or discarded the paths pending around it, or began
        // subpaths of its own: the current path is no longer the last one.
        if (pendingFlushes != flushes || pendingPaths.size() != pendingBefore)
        {
            state.path = -1;
            state.vertex = -1;
        }
    }
    else if (DictHasName(stream->dict, QByteArrayLiteral("Subtype"), QByteArrayLiteral("Image")))
    {
        BitmapShape* bitmap = ImportImageXObject(stream->dict, stream->data, name);
        // The group takes the bitmap; without a group it is deleted here, and deleting a null
        // result does nothing.
        if (bitmap && currentGroup)
            currentGroup->AddChild(bitmap, false);
        else
            delete bitmap;
    }
}
