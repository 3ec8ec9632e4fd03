/*
 * Turns the text of SVG path data and transform lists into path shapes. Path data is first cut
 * into tokens, and one shared walk over them follows the pen and draws lines and curves into
 * outlines supplied by a sink. The same walk serves two callers: work done ahead, which fills
 * plain outlines, and the reader, which fills shapes in the document tree, so both give the same
 * geometry. Data with arcs is tokenised ahead but drawn by the reader alone. The reader takes a
 * prepared outline if it was drawn under the very transform it needs, and otherwise starts again
 * from the attribute text.
 */
#include "formats/svg/SVGTranslator.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/NumberText.h"
#include "formats/svg/PathDataAhead.h"
#include "formats/svg/SvgDocument.h"

#include <QDebug>
#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <type_traits>

namespace
{
// A point in the element's user units; double so that long runs of relative
// steps do not drift.
struct UserPoint
{
    double x = 0.0;
    double y = 0.0;

    // The pen position stays in double, and narrowing to float happens here, when a point is about
    // to be mapped or handed to an arc.
    Point2 ToPoint2() const { return Point2(float(x), float(y)); }
    bool operator==(const UserPoint& o) const { return x == o.x && y == o.y; }
    UserPoint operator+(const UserPoint& o) const { return {x + o.x, y + o.y}; }
    UserPoint operator-(const UserPoint& o) const { return {x - o.x, y - o.y}; }
    UserPoint operator*(double f) const { return {x * f, y * f}; }
};

// The letters e and E are left out because the tokenizer keeps them inside numbers as the exponent
// mark. A lone "e" is therefore treated as a number token, not as a command.
bool IsCommandToken(QStringView token)
{
    if (token.size() != 1)
        return false;
    const QChar c = token.at(0);
    return c.isLetter() && c != u'e' && c != u'E';
}

// Expects the upper-case letter. Zero means close, and -1 a letter that is no path command; the
// walk skips such a letter and then passes over its numbers as strays.
int ArgumentCount(QChar command)
{
    switch (command.unicode())
    {
    case 'M':
    case 'L':
    case 'T':
        return 2;
    case 'H':
    case 'V':
        return 1;
    case 'C':
        return 6;
    case 'S':
    case 'Q':
        return 4;
    case 'A':
        return 7;
    case 'Z':
        return 0;
    default:
        return -1;
    }
}

// Text that does not convert, or converts to infinity or NaN, counts as 0, so the argument group
// keeps its length and the numbers after it stay in their places.
float TokenNumber(QStringView token)
{
    bool ok = false;
    const float v = NumberText::QtFloat(token, &ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

// The seven numbers of one arc from token i on. The two flags are single
// characters that need no separator ("0112" is the flags 0 and 1, then 12):
// the rest of a flag's token is the next number, and the token list is
// patched so that the next group starts there. False, nothing consumed,
// when the group is incomplete.
bool ReadArcArguments(QList<QStringView>& tokens, qsizetype& i, float a[7])
{
    const qsizetype n = tokens.size();
    qsizetype j = i;
    QStringView rest;
    for (int k = 0; k < 7; ++k)
    {
        // The remainder of a flag token goes before the next list token. With "0112" at the first
        // flag, a[3] takes 0 and leaves "112", a[4] takes 1 and leaves "12", and a[5] reads 12;
        // a[6] then comes from the following token.
        QStringView token;
        if (!rest.isEmpty())
        {
            token = rest;
            rest = QStringView();
        }
        else
        {
            if (j >= n || IsCommandToken(tokens.at(j)))
                return false;
            token = tokens.at(j++);
        }
        if ((k == 3 || k == 4) && token.size() > 1 && (token.at(0) == u'0' || token.at(0) == u'1'))
        {
            a[k] = token.at(0) == u'1' ? 1.0f : 0.0f;
            rest = token.mid(1);
            continue;
        }
        a[k] = TokenNumber(token);
    }
    if (!rest.isEmpty())
    {
        // Only a flag leaves a rest, and the last flag is followed by x:
        // nothing can remain. Kept safe all the same.
        --j;
        tokens[j] = rest;
    }
    // The caller's index moves only once all seven values are in, which is what leaves an
    // incomplete group unconsumed.
    i = j;
    return true;
}

// Closes a contour whose end came back to its start within 0.001 mm: the
// start takes the end's in-handle and the duplicate end vertex goes.
template <typename Path> void MergeReturningEnd(Path& path)
{
    if (path.PrimCount() == 0)
        return;
    const qint32 first = path.Prim(0).start;
    const qint32 last = path.Prim(path.PrimCount() - 1).end;
    // A gap that is no number (an end past what a float holds) is no return.
    if (first == last || !((path.Vertex(first).Pos() - path.Vertex(last).Pos()).Length() < 0.001f))
        return;
    path.verts[first].SetInHandle(path.Vertex(last).InHandle());
    // The last segment is pointed at the start before the use count is asked for, since until then
    // that segment itself still uses the end vertex. The vertex is dropped only from the tail of
    // the list, so no other index shifts.
    path.prims[path.PrimCount() - 1].end = first;
    if (last == qint32(path.VertexCount()) - 1 && path.VertexUseCount(last) == 0)
        path.verts.list.removeLast();
}
} // namespace

namespace
{
bool IsTransformSeparator(QChar c)
{
    return c.isSpace() || c == u',';
}

// One number of the SVG grammar at `pos`: a sign, digits with at most one
// point, an exponent. A sign or a second point ends it and starts the next
// one ("1.5-2.5.5" is 1.5, -2.5 and .5). False, `pos` unchanged, when no
// number starts there.
bool ScanNumber(QStringView text, qsizetype& pos, double& value)
{
    const qsizetype n = text.size();
    qsizetype p = pos;
    if (p < n && (text.at(p) == u'+' || text.at(p) == u'-'))
        ++p;
    qsizetype digits = 0;
    while (p < n && text.at(p).isDigit())
    {
        ++p;
        ++digits;
    }
    if (p < n && text.at(p) == u'.')
    {
        ++p;
        while (p < n && text.at(p).isDigit())
        {
            ++p;
            ++digits;
        }
    }
    // A sign or a point without any digit is no number, so "-" and "." fail here with the position
    // untouched.
    if (digits == 0)
        return false;
    if (p < n && (text.at(p) == u'e' || text.at(p) == u'E'))
    {
        // The exponent is looked at with a second index and taken only if a digit follows. "2em"
        // thus gives 2 and leaves the position on the "e" instead of failing the whole number.
        qsizetype e = p + 1;
        if (e < n && (text.at(e) == u'+' || text.at(e) == u'-'))
            ++e;
        if (e < n && text.at(e).isDigit())
        {
            while (e < n && text.at(e).isDigit())
                ++e;
            p = e;
        }
    }
    bool ok = false;
    value = NumberText::QtDouble(text.mid(pos, p - pos), &ok);
    if (!ok)
        return false;
    pos = p;
    return true;
}
} // namespace

// Entries are read one after another until the text ends or something unreadable turns up;
// whatever was read before that point stays in the result. The quiet flag affects the debug
// message alone, not the outcome.
XForm SVGTranslator::ParseTransform(const QString& text, bool quietly)
{
    XForm result;
    const QStringView t(text);
    const qsizetype n = t.size();
    qsizetype pos = 0;
    auto skip = [&]
    {
        while (pos < n && IsTransformSeparator(t.at(pos)))
            ++pos;
    };
    auto unknown = [quietly](QStringView token)
    {
        if (DebugLogEnabled && !quietly)
            qDebug().noquote() << "Unknown transform type:" << token.toString();
    };
    while (true)
    {
        skip();
        if (pos >= n)
            break;
        const qsizetype keywordStart = pos;
        while (pos < n && t.at(pos).isLetter())
            ++pos;
        const QStringView keyword = t.mid(keywordStart, pos - keywordStart);
        if (keyword.isEmpty())
        {
            qsizetype end = pos;
            while (end < n && !IsTransformSeparator(t.at(end)) && t.at(end) != u'(' && t.at(end) != u')')
                ++end;
            // At least one character is reported, so that a stray parenthesis, which ends the run
            // at once, still shows up in the message.
            unknown(t.mid(pos, std::max<qsizetype>(1, end - pos)));
            break;
        }
        const bool known = keyword == QLatin1String("translate") || keyword == QLatin1String("scale") ||
                           keyword == QLatin1String("rotate") || keyword == QLatin1String("matrix");
        if (!known)
        {
            unknown(keyword);
            break;
        }
        skip();
        // The parentheses are optional: "translate 10 20" reads like "translate(10 20)". Without
        // an opening one directly after the keyword, later ones are passed over like separators.
        const bool parenthesised = pos < n && t.at(pos) == u'(';
        if (parenthesised)
            ++pos;
        // The numbers of the entry, with where each one began.
        float v[8] = {};
        qsizetype starts[8] = {};
        int count = 0;
        while (true)
        {
            while (pos < n && (IsTransformSeparator(t.at(pos)) || (!parenthesised && t.at(pos) == u'(')))
                ++pos;
            const qsizetype at = pos;
            double number = 0.0;
            if (!ScanNumber(t, pos, number))
                break;
            // Counting goes on past the eight slots, so surplus numbers are noticed below even
            // though their values are not kept.
            if (count < 8)
            {
                starts[count] = at;
                v[count] = std::isfinite(number) ? float(number) : 0.0f;
            }
            ++count;
        }
        skip();
        if (pos < n && t.at(pos) == u')')
            ++pos;
        const int numbers = std::min(count, 8);
        XForm entry;
        int consumed = 0;
        if (keyword == QLatin1String("translate"))
        {
            if (numbers >= 1)
            {
                entry = XForm::FromTranslation(Point2(v[0], numbers >= 2 ? v[1] : 0.0f));
                consumed = std::min(numbers, 2);
            }
        }
        else if (keyword == QLatin1String("scale"))
        {
            if (numbers >= 1)
            {
                // A single factor applies to both axes, whereas a translation with a single number
                // leaves y at 0.
                entry = XForm(v[0], 0.0f, 0.0f, numbers >= 2 ? v[1] : v[0], 0.0f, 0.0f);
                consumed = std::min(numbers, 2);
            }
        }
        else if (keyword == QLatin1String("rotate"))
        {
            if (numbers >= 1)
            {
                const double a = double(v[0]) * std::numbers::pi / 180.0;
                const float c = float(std::cos(a));
                const float s = float(std::sin(a));
                const Point2 centre = numbers >= 3 ? Point2(v[1], v[2]) : Point2(0.0f, 0.0f);
                // Factors on the left act first: the centre goes to the origin, the turn is made,
                // and the centre goes back. With "rotate(90 10 20)" the point (11, 20) becomes (1,
                // 0), turns to (0, 1) and ends at (10, 21).
                entry = XForm::FromTranslation(Point2(-centre.x, -centre.y)) * XForm(c, s, -s, c, 0.0f, 0.0f) *
                        XForm::FromTranslation(centre);
                // A centre needs both its coordinates. With two numbers the turn is about the
                // origin and the second number counts as surplus, which ends the reading below.
                consumed = numbers >= 3 ? 3 : 1;
            }
        }
        else if (numbers >= 6)
        {
            entry = XForm(v[0], v[1], v[2], v[3], v[4], v[5]);
            consumed = 6;
        }
        // The list is applied from its end: each entry goes first.
        result = entry * result;
        // The entry is already part of the result at this point. "scale(2 3 4) rotate(90)"
        // therefore scales by 2 and 3, reports the 4 and does not get to the rotation. A matrix
        // with one to five numbers ends here too, with nothing consumed.
        if (consumed < count)
        {
            // Numbers the entry does not take end the reading, as an
            // entry of unknown type.
            const qsizetype at = starts[std::min(consumed, 7)];
            qsizetype end = at;
            double ignored = 0.0;
            ScanNumber(t, end, ignored);
            unknown(t.mid(at, end - at));
            break;
        }
    }
    return result;
}

// The tokens are views into the text, so the text must outlive them. "M10-5.5.5e-3L2,3" becomes M,
// 10, -5.5, .5e-3, L, 2 and 3. Characters that belong neither to a number nor to a command just
// end the current token.
void SVGTranslator::TokenizePathData(QStringView text, QList<QStringView>& tokens)
{
    tokens.clear();
    qsizetype start = -1;
    bool dot = false;
    bool exponent = false;
    const qsizetype n = text.size();
    auto flushToken = [&](qsizetype end)
    {
        if (start >= 0 && end > start)
            tokens.append(text.mid(start, end - start));
        start = -1;
        dot = false;
        exponent = false;
    };
    for (qsizetype i = 0; i < n; ++i)
    {
        const QChar c = text.at(i);
        if (c.isLetter() && c != u'e' && c != u'E')
        {
            if (text.mid(i).startsWith(QLatin1String("nan(ind)")))
            {
                // A number some writers print for a failed division.
                i += 7;
                if (i + 1 < n && (text.at(i + 1) == u',' || text.at(i + 1).isSpace()))
                    ++i;
                // The gathered characters are thrown away, not flushed; otherwise the minus of
                // "-nan(ind)" would remain as a token and be read as a 0.
                start = -1;
                dot = false;
                continue;
            }
            flushToken(i);
            tokens.append(text.mid(i, 1));
        }
        else if (c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')
        {
            // A sign inside a number starts the next one, as in "10-5", unless it directly follows
            // the exponent mark, as in "1e-5".
            if ((c == u'-' || c == u'+') && start >= 0 && i > start && text.at(i - 1) != u'e' &&
                text.at(i - 1) != u'E')
            {
                flushToken(i);
                start = i;
            }
            else if (c == u'.' && start >= 0 && (dot || exponent))
            {
                // A number has one point at most, and none after its exponent, so this point opens
                // a new token that already has its point.
                flushToken(i);
                start = i;
                dot = true;
            }
            else
            {
                if (start < 0)
                    start = i;
                if (c == u'.')
                    dot = true;
                else if (c == u'e' || c == u'E')
                    exponent = true;
            }
        }
        else
        {
            flushToken(i);
        }
    }
    flushToken(n);
}

// The signed turn from u to v, positive when the cross product is: from (1, 0) to (0, 1) it is
// +pi/2, to (0, -1) it is -pi/2. Opposite unit vectors are settled first, because there the cross
// product is close to zero and rounding would decide between pi and -pi.
double SVGTranslator::VectorAngle(double ux, double uy, double vx, double vy)
{
    if (std::fabs(ux + vx) < 1e-8 && std::fabs(uy + vy) < 1e-8)
        return std::numbers::pi;
    const double lengths = std::hypot(ux, uy) * std::hypot(vx, vy);
    if (!(lengths > 0.0))
        return 0.0;
    // Rounding can push the cosine slightly beyond 1, where acos gives NaN, hence the clamp.
    const double a = std::acos(std::clamp((ux * vx + uy * vy) / lengths, -1.0, 1.0));
    return ux * vy - uy * vx < 0.0 ? -a : a;
}

// Goes from the endpoint form of an arc to centre, start angle and turn, builds the arc on the
// unit circle, and then stretches, rotates and moves the pieces into place. The steps are appended
// through PathLineTo and PathCubicTo, which apply the transform, so everything up to there is in
// user units.
void SVGTranslator::PathArcTo(const Point2& start, const Point2& end, const Point2& radii, float rotation,
                              float largeArc, float sweep, const XForm& xf, PathShape& path)
{
    if (start == end && largeArc != 1.0f)
        return;
    // The chord is measured after the transform, so the 0.01 limit below concerns the drawn size,
    // not the size in the file.
    const float d = (xf.Map(start) - xf.Map(end)).Length();
    double rx = radii.x;
    double ry = radii.y;
    // A zero radius, a tiny chord, or a small arc whose radii exceed the chord ten thousand times
    // is drawn as a straight line. The large arc is kept out of the last case, since it runs
    // almost all the way round the ellipse.
    if (rx == 0.0 || ry == 0.0 || d < 0.01f || (largeArc == 0.0f && rx > 10000.0 * d && ry > 10000.0 * d))
    {
        PathLineTo(end, xf, path);
        return;
    }
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    const bool large = largeArc != 0.0f;
    const bool sweeps = sweep != 0.0f;
    const double phi = double(rotation) * std::numbers::pi / 180.0;
    const double cp = std::cos(phi);
    const double sp = std::sin(phi);
    const double x0 = start.x, y0 = start.y, x1 = end.x, y1 = end.y;
    // Half the chord, turned into the axes of the ellipse, with the chord's midpoint as origin.
    const double x1p = cp * (x0 - x1) / 2.0 + sp * (y0 - y1) / 2.0;
    const double y1p = -sp * (x0 - x1) / 2.0 + cp * (y0 - y1) / 2.0;

    // A lambda above 1 means that the radii are too short to span the chord. For a chord of 10
    // along x and radii of 3 it is 25/9, and growing by its root, 5/3, gives radii of 5 that just
    // reach. Rounding may leave it barely above 1, so the step is repeated up to four times.
    double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    for (int k = 0; k < 4 && lambda > 1.0; ++k)
    {
        const double grow = std::sqrt(lambda);
        rx *= grow;
        ry *= grow;
        lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    }
    const double denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double k = denominator > 0.0
                   ? std::sqrt(std::max(0.0, (rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p) /
                                                 denominator))
                   : 0.0;
    // Two ellipses of this size pass through both ends, one on either side of the chord; the sign
    // of k picks the centre, and equal flags take the negative one.
    if (large == sweeps)
        k = -k;
    const double cxp = k * rx * y1p / ry;
    const double cyp = -k * ry * x1p / rx;
    const double cx = cp * cxp - sp * cyp + (x0 + x1) / 2.0;
    const double cy = sp * cxp + cp * cyp + (y0 + y1) / 2.0;

    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double theta1 = VectorAngle(1.0, 0.0, ux, uy);
    double delta = VectorAngle(ux, uy, vx, vy);
    // VectorAngle gives the short way round. If its sign disagrees with the sweep flag, a full
    // turn is added or taken off: +90 degrees with sweep off becomes -270.
    if (!sweeps && delta >= 0.0)
        delta -= 2.0 * std::numbers::pi;
    else if (sweeps && delta <= 0.0)
        delta += 2.0 * std::numbers::pi;

    CurvePointList pieces;
    const int count = AppendArcAsBeziers(Point2(0.0f, 0.0f), 1.0f, float(theta1), float(theta1 + delta), pieces);
    if (count == 0)
    {
        if (DebugLogEnabled)
        {
            qDebug("Zero length arc encountered during SVG import");
            qDebug() << "c:" << cx << cy << "as:" << theta1 << "dlt:" << delta;
        }
        return;
    }
    const float fcp = float(cp), fsp = float(sp), frx = float(rx), fry = float(ry);
    auto place = [&](const Point2& p)
    {
        const float x = p.x * frx;
        const float y = p.y * fry;
        return Point2(fcp * x - fsp * y + float(cx), fsp * x + fcp * y + float(cy));
    };
    for (int i = 0; i < count; ++i)
    {
        // A piece has four points: start, two controls and end. Its start is not used, as the path
        // already stands there.
        const Point2 c1 = place(pieces.at(4 * i + 1));
        const Point2 c2 = place(pieces.at(4 * i + 2));
        // The last piece ends on the given point instead of the computed one, so rounding leaves
        // no gap before the next step or the close.
        const Point2 p = i == count - 1 ? end : place(pieces.at(4 * i + 3));
        PathCubicTo(c1, c2, p, xf, path);
    }
}

namespace
{
// The outline drawing steps, for a path shape or a worker's outline alike.
template <typename Path> void LineTo(const Point2& p, const XForm& xf, Path& path)
{
    const Point2 q = xf.Map(p);
    const qint32 last = qint32(path.VertexCount()) - 1;
    if (last >= 0 && path.Vertex(last).Pos() == q)
        return;
    path.verts.Append(PathVertex(q));
    if (last >= 0)
        path.prims.Append(PathPrim(PrimType_Line, last, last + 1));
}

template <typename Path>
void CubicTo(const Point2& c1, const Point2& c2, const Point2& end, const XForm& xf, Path& path)
{
    const qint32 last = qint32(path.VertexCount()) - 1;
    const Point2 m1 = xf.Map(c1);
    const Point2 m2 = xf.Map(c2);
    const Point2 me = xf.Map(end);
    if (last < 0)
    {
        path.verts.Append(PathVertex(me));
        return;
    }
    // With both controls on their own ends the curve is straight, so it is stored as a line and
    // the handles stay unset.
    if ((m1 - path.Vertex(last).Pos()).Length() < 0.0001f && (m2 - me).Length() < 0.0001f)
    {
        path.verts.Append(PathVertex(me));
        path.prims.Append(PathPrim(PrimType_Line, last, last + 1));
        return;
    }
    // The outgoing handle belongs to the vertex already there, the incoming one to the new vertex.
    // The new vertex has its own position as outgoing handle until a following curve replaces it.
    path.verts[last].SetOutHandle(m1);
    path.verts.Append(PathVertex(me, me, m2));
    path.prims.Append(PathPrim(PrimType_Bezier, last, last + 1));
}

// Draws path data into the outlines the sink gives: Start() a new one for
// each subpath (null stops the drawing), Finish(outline, atEnd) when it is
// done (atEnd for the one the data's end closes), Arc() for arc steps.
template <typename Sink>
void TracePathData(QList<QStringView>& tokens, const float* numbers, const XForm& w, Sink& sink)
{
    std::remove_pointer_t<decltype(sink.Start())>* shape = nullptr;
    bool closed = false;
    UserPoint current, subpathStart, storedCubic, storedQuad;
    QChar previous;

    auto finish = [&](bool atEnd)
    {
        if (!shape)
            return;
        sink.Finish(shape, atEnd);
        shape = nullptr;
    };
    auto begin = [&](const UserPoint& at)
    {
        // The previous outline is finished here, when the next begins, and not at its close
        // command. An outline whose close is the last command is thus still finished as the one at
        // the data's end.
        finish(false);
        closed = false;
        shape = sink.Start();
        if (!shape)
            return false;
        shape->verts.Append(PathVertex(w.Map(at.ToPoint2())));
        subpathStart = at;
        return true;
    };
    // A drawing step right after a close starts the next subpath at the
    // same point.
    auto drawable = [&]
    {
        if (shape && closed)
            return begin(subpathStart);
        return shape != nullptr;
    };
    auto cubic = [&](const UserPoint& c1, const UserPoint& c2, const UserPoint& end)
    {
        // A curve that stays wholly on the current point draws nothing. The pen moves to the end
        // in either case, so later relative steps are right even when there is no outline to draw
        // in.
        if (!(current == c1 && current == c2 && current == end) && drawable())
            CubicTo(c1.ToPoint2(), c2.ToPoint2(), end.ToPoint2(), w, *shape);
        current = end;
    };

    const qsizetype n = tokens.size();
    qsizetype i = 0;
    bool stopped = false;
    while (i < n && !stopped)
    {
        const QStringView token = tokens.at(i);
        if (!IsCommandToken(token))
        {
            ++i; // a stray number
            continue;
        }
        const QChar letter = token.at(0);
        const QChar command = letter.toUpper();
        const bool rel = letter.isLower();
        ++i;
        const int need = ArgumentCount(command);
        if (need < 0)
            continue;
        if (need == 0)
        {
            // Close: only an open contour with something drawn.
            if (shape && !closed && shape->PrimCount() > 0)
            {
                const qint32 first = shape->Prim(0).start;
                const qint32 lastVertex = qint32(shape->VertexCount()) - 1;
                // For "M0 0 L10 0 L10 10 L0 0 Z" the last vertex lies on the first: it is removed
                // and the third line is led to vertex 0, which leaves three segments and no
                // zero-length fourth. The incoming handle is copied before the vertex goes. If the
                // pen is elsewhere, a closing line is added instead.
                if (current == subpathStart && lastVertex != first &&
                    shape->Vertex(lastVertex).Pos() == shape->Vertex(first).Pos())
                {
                    shape->verts[first].SetInHandle(shape->Vertex(lastVertex).InHandle());
                    shape->verts.list.removeLast();
                    shape->prims[shape->PrimCount() - 1].end = first;
                }
                else
                {
                    shape->prims.Append(PathPrim(PrimType_Line, lastVertex, first));
                }
            }
            if (shape)
                closed = true;
            current = subpathStart;
            previous = letter;
            continue;
        }
        bool firstGroup = true;
        // One letter serves as many complete groups as follow: "L1 2 3 4" is two lines. In "L1 2
        // 3" the 3 makes no group and is left to the outer loop, which skips it as a stray number.
        while (true)
        {
            float a[7];
            if (command == u'A')
            {
                if (!ReadArcArguments(tokens, i, a))
                    break;
            }
            else
            {
                if (i + need > n)
                    break;
                bool complete = true;
                for (int k = 0; k < need; ++k)
                    complete = complete && !IsCommandToken(tokens.at(i + k));
                if (!complete)
                    break;
                for (int k = 0; k < need; ++k)
                    a[k] = numbers ? numbers[i + k] : TokenNumber(tokens.at(i + k));
                i += need;
            }
            // All points of a group are relative to the pen position before the group, controls
            // included; the origin is a copy, so it holds when the pen moves.
            const UserPoint origin = rel ? current : UserPoint{};
            auto at = [&](int k) { return origin + UserPoint{a[k], a[k + 1]}; };
            switch (command.unicode())
            {
            case 'M':
                if (firstGroup)
                {
                    current = at(0);
                    if (!begin(current))
                        stopped = true;
                    break;
                }
                // Further pairs after a move are lines and keep its relative or absolute sense:
                // "m1 1 2 2" at the start moves to (1, 1) and draws to (3, 3).
                [[fallthrough]];
            case 'L':
            {
                const UserPoint p = at(0);
                if (drawable())
                    LineTo(p.ToPoint2(), w, *shape);
                current = p;
                break;
            }
            case 'H':
            {
                const UserPoint p{rel ? current.x + a[0] : a[0], current.y};
                if (drawable())
                    LineTo(p.ToPoint2(), w, *shape);
                current = p;
                break;
            }
            case 'V':
            {
                const UserPoint p{current.x, rel ? current.y + a[0] : a[0]};
                if (drawable())
                    LineTo(p.ToPoint2(), w, *shape);
                current = p;
                break;
            }
            case 'C':
                storedCubic = at(2);
                cubic(at(0), at(2), at(4));
                break;
            case 'S':
            {
                const bool reflect = QStringView(u"CcSs").contains(previous);
                // The first control mirrors the previous curve's second one about the pen: with
                // the pen at (10, 0) and the stored control at (8, 4) it is (12, -4). After any
                // other command it is the pen position itself.
                const UserPoint c1 = reflect ? current * 2.0 - storedCubic : current;
                storedCubic = at(0);
                cubic(c1, at(0), at(2));
                break;
            }
            case 'Q':
            {
                const UserPoint q = at(0);
                const UserPoint end = at(2);
                storedQuad = q;
                // The quadratic curve is raised to an equal cubic, whose controls lie two thirds
                // of the way from either end to q. From (0, 0) with q (3, 3) to (6, 0) they are
                // (2, 2) and (4, 2).
                cubic(current + (q - current) * (2.0 / 3.0), end + (q - end) * (2.0 / 3.0), end);
                break;
            }
            case 'T':
            {
                const bool reflect = QStringView(u"QqTt").contains(previous);
                const UserPoint q = reflect ? current * 2.0 - storedQuad : current;
                const UserPoint end = at(0);
                // The mirrored control is stored in turn, so a run of T steps goes on reflecting
                // from one to the next.
                storedQuad = q;
                cubic(current + (q - current) * (2.0 / 3.0), end + (q - end) * (2.0 / 3.0), end);
                break;
            }
            case 'A':
            {
                const UserPoint end = origin + UserPoint{a[5], a[6]};
                if (drawable())
                    sink.Arc(current.ToPoint2(), end.ToPoint2(), Point2(a[0], a[1]), a[2], a[3], a[4], w,
                             *shape);
                current = end;
                break;
            }
            default:
                break;
            }
            previous = letter;
            firstGroup = false;
            if (stopped)
                break;
        }
        if (command == u'M' && firstGroup)
        {
            // A move without its point: what follows has no subpath to draw in.
            finish(false);
            closed = false;
        }
        previous = letter;
    }
    finish(true);
}

bool StartsWithMove(const QList<QStringView>& tokens)
{
    return !tokens.isEmpty() && tokens.first().size() == 1 && tokens.first().at(0).toUpper() == u'M';
}

// A 0 and a -0 count as different here; the cost is at most that the path is read again.
bool SameXForm(const XForm& a, const XForm& b)
{
    // Bit for bit: the outlines drawn under one must be those of the other.
    return std::memcmp(&a, &b, sizeof(XForm)) == 0;
}
} // namespace

// The text is stored first because the tokens point into it. With an arc the numbers stay empty,
// which is the sign for Draw to leave the data alone and for ReadPath to convert the tokens
// itself.
void PathDataAhead::Split(const SvgNode* element, Parsed& out)
{
    out.text = element->Attr(u"d");
    SVGTranslator::TokenizePathData(out.text, out.tokens);
    for (const QStringView token : std::as_const(out.tokens))
        if (IsCommandToken(token) && (token.at(0) == u'A' || token.at(0) == u'a'))
            return;
    out.numbers.resize(out.tokens.size());
    // Commands get a placeholder 0, so that a number has the same index as its token.
    for (qsizetype i = 0; i < out.tokens.size(); ++i)
        out.numbers[i] = IsCommandToken(out.tokens.at(i)) ? 0.0f : TokenNumber(out.tokens.at(i));
}

void PathDataAhead::Draw(Parsed& data, const XForm& xf)
{
    // Data with an arc has no numbers read: the reader draws it itself.
    if (data.numbers.isEmpty())
        return;
    struct Sink
    {
        std::vector<Outline>& outlines;
        bool& lastAtEnd;
        Outline* Start()
        {
            outlines.emplace_back();
            // The pointer holds until the next outline is added, when the vector may move its
            // contents. That suffices, as the walk finishes one outline before it starts another.
            return &outlines.back();
        }
        void Finish(Outline* outline, bool atEnd)
        {
            lastAtEnd = atEnd;
            MergeReturningEnd(*outline);
        }
        void Arc(const Point2&, const Point2&, const Point2&, float, float, float, const XForm&, Outline&) {}
    };
    data.outlines.clear();
    data.lastAtEnd = false;
    data.startsWithMove = StartsWithMove(data.tokens);
    // Data that does not begin with a move still counts as drawn, with no outlines; the reader
    // sees the flag and stops.
    if (data.startsWithMove)
    {
        Sink sink{data.outlines, data.lastAtEnd};
        TracePathData(data.tokens, data.numbers.constData(), xf, sink);
        // The lists grew point by point: the shapes keep them as long as
        // the document does, without the room they grew into.
        for (Outline& outline : data.outlines)
        {
            outline.verts.list.squeeze();
            outline.prims.list.squeeze();
        }
    }
    data.drawn = true;
    data.drawnXf = xf;
    // What the reader takes is the outlines alone.
    data.tokens = QList<QStringView>();
    data.numbers = QList<float>();
    data.text = QString();
}

void SVGTranslator::PathLineTo(const Point2& p, const XForm& xf, PathShape& path)
{
    LineTo(p, xf, path);
}

void SVGTranslator::PathCubicTo(const Point2& c1, const Point2& c2, const Point2& end, const XForm& xf,
                                PathShape& path)
{
    CubicTo(c1, c2, end, xf, path);
}

// Works from one of three states: outlines already drawn, tokens split ahead, or nothing prepared,
// in which case the attribute is split here. A null parent means that the shapes are gathered for
// a definition instead of being added to the tree.
void SVGTranslator::ReadPath(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                             const QColor& colour)
{
    // Taken from the workers, it goes back to them to be freed.
    struct Taken
    {
        PathDataAhead* ahead;
        std::unique_ptr<PathDataAhead::Parsed> parsed;
        ~Taken()
        {
            // Runs on the early returns too. The holder is declared before everything that refers
            // to its data and is therefore destroyed after it.
            if (ahead)
                ahead->GiveBack(std::move(parsed));
        }
    } taken{pathDataAhead.get(), pathDataAhead ? pathDataAhead->Take(element) : nullptr};
    PathDataAhead::Parsed own;
    bool split = taken.parsed != nullptr;
    PathDataAhead::Parsed& data = split ? *taken.parsed : own;
    if (!split)
        data.text = element->Attr(u"d");
    ElementPaint paint;
    if (!BeginElement(element, parentXf, colour, paint))
        return;
    const XForm& w = paint.transform;
    const QColor& c = paint.colour;
    if (data.drawn && !SameXForm(data.drawnXf, w))
    {
        // Drawn under another transform than the walk's: read again here.
        data = PathDataAhead::Parsed();
        data.text = element->Attr(u"d");
        split = false;
    }
    QList<QStringView>& tokens = data.tokens;
    if (!split)
        TokenizePathData(data.text, tokens);
    const float* numbers = data.numbers.isEmpty() ? nullptr : data.numbers.constData();
    // Drawn data has given up its tokens, so the answer noted while drawing is used in their
    // place.
    if (data.drawn ? !data.startsWithMove : !StartsWithMove(tokens))
        return;

    // In the definitions pass the subpaths gather in a group that is
    // registered under the element's id.
    std::unique_ptr<GroupShape> gathered;
    GroupShape* target = parent;
    if (!target)
    {
        gathered = std::make_unique<GroupShape>();
        target = gathered.get();
    }
    const bool file = Files(paint);
    // A subpath as it ends: an empty one goes, the others into the target.
    auto place = [&](PathShape* shape, bool atEnd)
    {
        if (shape->PrimCount() == 0)
        {
            // What start() filed is taken out again before the delete, so that no record is left
            // pointing at a freed shape.
            if (file)
            {
                if (atEnd)
                    RemoveShapeColor(c, shape);
                else
                    RemoveShape(shape);
            }
            delete shape;
            return;
        }
        if (!paint.filled)
            unfilled.insert(shape);
        target->AddChild(shape, false);
    };
    auto start = [&]() -> PathShape*
    {
        // Asked once per subpath, before it is known whether anything will be drawn in it. A
        // refusal ends the drawing of prepared outlines, while the subpaths placed so far stay.
        if (!TakeShapes(1))
            return nullptr;
        auto* shape = new PathShape;
        if (file)
            AddShapeColor(c, shape);
        return shape;
    };

    if (data.drawn)
    {
        // The same steps as drawing here would take, subpath by subpath.
        const size_t count = data.outlines.size();
        for (size_t k = 0; k < count; ++k)
        {
            PathShape* shape = start();
            if (!shape)
                break;
            PathDataAhead::Outline& outline = data.outlines[k];
            shape->verts.list = std::move(outline.verts.list);
            shape->prims.list = std::move(outline.prims.list);
            // Only the last outline can be the one that the data's end closed, and place() chooses
            // the removal of an empty shape by that.
            place(shape, k + 1 == count && data.lastAtEnd);
        }
    }
    else
    {
        struct Sink
        {
            SVGTranslator& reader;
            decltype(start)& begin;
            decltype(place)& end;
            PathShape* Start() { return begin(); }
            void Finish(PathShape* shape, bool atEnd)
            {
                // The ends are merged before the shape is placed. Prepared outlines went through
                // the same merge in Draw, so the branch above does not repeat it.
                if (shape->PrimCount() > 0)
                    MergeReturningEnd(*shape);
                end(shape, atEnd);
            }
            void Arc(const Point2& from, const Point2& to, const Point2& radii, float rotation,
                     float largeArc, float sweep, const XForm& xf, PathShape& path)
            {
                reader.PathArcTo(from, to, radii, rotation, largeArc, sweep, xf, path);
            }
        } sink{*this, start, place};
        TracePathData(tokens, numbers, w, sink);
    }

    if (gathered)
    {
        // The group is released to the registry only if it has children; an empty one is freed
        // with its pointer and nothing is registered for the id.
        if (gathered->ChildCount() > 0)
            RegisterDefinition(element, gathered.release(), XForm::Identity);
    }
}
