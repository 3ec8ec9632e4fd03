#include "formats/SVGTranslator.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/services/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

namespace
{
// Deeper nesting is skipped rather than followed.
constexpr int MaxGroupDepth = 256;

// Builds one path from move, line and cubic steps; a closed contour ends on
// its first vertex.
class PathBuilder
{
public:
    explicit PathBuilder(PathShape& target) : path(target) {}

    void MoveTo(const Point2& p)
    {
        Close(false);
        start = Add(PathVertex(p));
        last = start;
    }
    void LineTo(const Point2& p)
    {
        if (last < 0)
            MoveTo(p);
        const qint32 v = Add(PathVertex(p));
        path.prims.Append(PathPrim(PrimType_Line, last, v));
        last = v;
    }
    void CubicTo(const Point2& c1, const Point2& c2, const Point2& p)
    {
        if (last < 0)
            MoveTo(c1);
        path.verts[last].SetOutHandle(c1);
        const qint32 v = Add(PathVertex(p, p, c2));
        path.prims.Append(PathPrim(PrimType_Bezier, last, v));
        last = v;
    }
    // Closes the open contour; with `always` false only a contour that
    // already came back to its start is joined to its first vertex.
    void Close(bool always)
    {
        if (last < 0 || last == start)
        {
            start = last = -1;
            return;
        }
        const PathVertex end = path.Vertex(last);
        const PathVertex first = path.Vertex(start);
        if (end.Pos() == first.Pos() && last == qint32(path.VertexCount()) - 1)
        {
            // The last primitive ends on the first vertex; its own end
            // vertex goes and hands over its in-handle.
            path.prims[path.PrimCount() - 1].end = start;
            path.verts[start].inX = end.inX;
            path.verts[start].inY = end.inY;
            path.verts.list.removeLast();
        }
        else if (always)
        {
            path.prims.Append(PathPrim(PrimType_Line, last, start));
        }
        start = last = -1;
    }
    bool HasStart() const { return start >= 0; }

private:
    qint32 Add(const PathVertex& v)
    {
        path.verts.Append(v);
        return qint32(path.VertexCount() - 1);
    }

    PathShape& path;
    qint32 start = -1;
    qint32 last = -1;
};

// Reads numbers of SVG path data and point lists.
class NumberScanner
{
public:
    explicit NumberScanner(const QString& text) : s(text) {}

    void SkipSeparators()
    {
        while (i < s.size() && (s.at(i).isSpace() || s.at(i) == u','))
            ++i;
    }
    bool AtEnd()
    {
        SkipSeparators();
        return i >= s.size();
    }
    bool AtNumber()
    {
        SkipSeparators();
        if (i >= s.size())
            return false;
        const QChar c = s.at(i);
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }
    QChar TakeChar() { return s.at(i++); }
    QChar Peek() const { return s.at(i); }
    bool Number(float& out)
    {
        if (!AtNumber())
            return false;
        const qsizetype begin = i;
        if (s.at(i) == u'-' || s.at(i) == u'+')
            ++i;
        bool digits = false;
        while (i < s.size() && s.at(i).isDigit())
        {
            ++i;
            digits = true;
        }
        if (i < s.size() && s.at(i) == u'.')
        {
            ++i;
            while (i < s.size() && s.at(i).isDigit())
            {
                ++i;
                digits = true;
            }
        }
        if (!digits)
        {
            i = begin;
            return false;
        }
        if (i < s.size() && (s.at(i) == u'e' || s.at(i) == u'E'))
        {
            qsizetype j = i + 1;
            if (j < s.size() && (s.at(j) == u'-' || s.at(j) == u'+'))
                ++j;
            if (j < s.size() && s.at(j).isDigit())
            {
                while (j < s.size() && s.at(j).isDigit())
                    ++j;
                i = j;
            }
        }
        bool ok = false;
        out = s.mid(begin, i - begin).toFloat(&ok);
        return ok && std::isfinite(out);
    }

private:
    const QString& s;
    qsizetype i = 0;
};

// Path data: moves, lines, horizontal and vertical lines, cubics and close,
// absolute and relative. Reading stops at the first command it does not
// know or the first malformed number, keeping what came before.
void ParsePathData(const QString& d, PathBuilder& out, const std::function<Point2(float, float)>& map)
{
    NumberScanner scan(d);
    float cx = 0, cy = 0, sx = 0, sy = 0;
    QChar command;
    while (!scan.AtEnd())
    {
        if (!scan.AtNumber())
            command = scan.TakeChar();
        else if (command.isNull())
            return;
        const bool rel = command.isLower();
        const QChar c = command.toUpper();
        float a[6];
        auto take = [&](int n)
        {
            for (int k = 0; k < n; ++k)
                if (!scan.Number(a[k]))
                    return false;
            return true;
        };
        if (c == u'Z')
        {
            out.Close(true);
            cx = sx;
            cy = sy;
            // Numbers right after a close have no command to belong to.
            command = QChar();
            continue;
        }
        if (c == u'M')
        {
            if (!take(2))
                return;
            cx = rel ? cx + a[0] : a[0];
            cy = rel ? cy + a[1] : a[1];
            sx = cx;
            sy = cy;
            out.MoveTo(map(cx, cy));
            // Further pairs after a move are lines.
            command = rel ? QChar(u'l') : QChar(u'L');
        }
        else if (c == u'L')
        {
            if (!take(2))
                return;
            cx = rel ? cx + a[0] : a[0];
            cy = rel ? cy + a[1] : a[1];
            out.LineTo(map(cx, cy));
        }
        else if (c == u'H')
        {
            if (!take(1))
                return;
            cx = rel ? cx + a[0] : a[0];
            out.LineTo(map(cx, cy));
        }
        else if (c == u'V')
        {
            if (!take(1))
                return;
            cy = rel ? cy + a[0] : a[0];
            out.LineTo(map(cx, cy));
        }
        else if (c == u'C')
        {
            if (!take(6))
                return;
            const float ox = rel ? cx : 0.0f;
            const float oy = rel ? cy : 0.0f;
            cx = ox + a[4];
            cy = oy + a[5];
            out.CubicTo(map(ox + a[0], oy + a[1]), map(ox + a[2], oy + a[3]), map(cx, cy));
        }
        else
        {
            return;
        }
    }
    out.Close(false);
}

void DeleteIfEmpty(GroupShape* parent, Shape* child)
{
    if (child->GetType() == ShapeType_Path && static_cast<PathShape*>(child)->PrimCount() == 0)
    {
        delete child;
        return;
    }
    parent->AddChild(child, false);
}

Shape* ImportForBarCode(const QByteArray& svg)
{
    SVGTranslator reader;
    reader.quiet = true;
    return reader.Import(svg.constData(), svg.size());
}
} // namespace

SVGTranslator::SVGTranslator()
{
    const AppPrefs* prefs = GetAppPrefs();
    pixelSize = (!prefs || prefs->Svg96dpi) ? 25.4f / 96.0f : 25.4f / 72.0f;
}

XForm SVGTranslator::ParseTransform(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[\\s(),]+"));
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);
    XForm result;
    qsizetype i = 0;
    while (i < tokens.size())
    {
        const QString& name = tokens.at(i++);
        QList<float> numbers;
        for (qsizetype j = i; j < tokens.size(); ++j)
        {
            bool ok = false;
            const float value = tokens.at(j).toFloat(&ok);
            if (!ok)
                break;
            numbers.append(value);
        }
        XForm entry;
        if (name == u"translate")
        {
            if (!numbers.isEmpty())
            {
                entry = XForm::FromTranslation(Point2(numbers[0], numbers.value(1, 0.0f)));
                i += qMin<qsizetype>(numbers.size(), 2);
            }
        }
        else if (name == u"scale")
        {
            if (!numbers.isEmpty())
            {
                entry = XForm(numbers[0], 0.0f, 0.0f, numbers.value(1, numbers[0]), 0.0f, 0.0f);
                i += qMin<qsizetype>(numbers.size(), 2);
            }
        }
        else if (name == u"rotate")
        {
            if (!numbers.isEmpty())
            {
                const double a = double(numbers[0]) * std::numbers::pi / 180.0;
                const bool centred = numbers.size() >= 3;
                const float cx = centred ? numbers[1] : 0.0f;
                const float cy = centred ? numbers[2] : 0.0f;
                const float c = float(std::cos(a));
                const float sn = float(std::sin(a));
                const XForm turn(c, sn, -sn, c, 0.0f, 0.0f);
                entry =
                    XForm::FromTranslation(Point2(-cx, -cy)) * turn * XForm::FromTranslation(Point2(cx, cy));
                i += centred ? 3 : 1;
            }
        }
        else if (name == u"matrix")
        {
            if (numbers.size() >= 6)
            {
                entry = XForm(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
                i += 6;
            }
        }
        else
        {
            qDebug().noquote() << "Unknown transform type:" << name;
            break;
        }
        result = entry * result;
    }
    return result;
}

void SVGTranslator::InstallBarCodeImporter()
{
    SetBarCodeSvgImporter(&ImportForBarCode);
}

float SVGTranslator::LengthToMM(const QString& text, bool* ok) const
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\\s*([a-z%]*)\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    *ok = false;
    if (!m.hasMatch())
        return 0.0f;
    const float value = m.captured(1).toFloat();
    const QString unit = m.captured(2);
    float mm = 0.0f;
    if (unit.isEmpty() || unit == u"px")
        mm = value * pixelSize;
    else if (unit == u"mm")
        mm = value;
    else if (unit == u"cm")
        mm = value * 10.0f;
    else if (unit == u"in")
        mm = value * 25.4f;
    else if (unit == u"pt")
        mm = value * 25.4f / 72.0f;
    else if (unit == u"pc")
        mm = value * 12.0f * 25.4f / 72.0f;
    else
        return 0.0f;
    *ok = std::isfinite(mm);
    return mm;
}

void SVGTranslator::ReadRoot(QXmlStreamReader& xml)
{
    const QXmlStreamAttributes attrs = xml.attributes();
    bool hasWidth = false;
    bool hasHeight = false;
    const float width = LengthToMM(attrs.value(QLatin1String("width")).toString(), &hasWidth);
    const float height = LengthToMM(attrs.value(QLatin1String("height")).toString(), &hasHeight);

    float sx = pixelSize;
    float sy = pixelSize;
    float tx = 0.0f;
    float ty = 0.0f;
    const QString viewBox = attrs.value(QLatin1String("viewBox")).toString();
    NumberScanner scan(viewBox);
    float box[4];
    bool boxOk = !viewBox.isEmpty();
    for (float& v : box)
        boxOk = boxOk && scan.Number(v);
    // A viewBox without area counts as absent.
    if (boxOk && box[2] > 0.0f && box[3] > 0.0f)
    {
        sx = hasWidth ? width / box[2] : pixelSize;
        sy = hasHeight ? height / box[3] : pixelSize;
        tx = -box[0] * sx;
        ty = -box[1] * sy;
    }
    documentTransform = XForm(sx, 0.0f, 0.0f, -sy, tx, -ty);
    const AppPrefs* prefs = GetAppPrefs();
    if (prefs && prefs->DeviceMirrorX)
    {
        documentTransform.m11 = -documentTransform.m11;
        documentTransform.dx = -documentTransform.dx;
    }
    if (prefs && prefs->DeviceMirrorY)
    {
        documentTransform.m22 = -documentTransform.m22;
        documentTransform.dy = -documentTransform.dy;
    }
}

Shape* SVGTranslator::Import(const char* bytes, qsizetype size)
{
    if (!bytes || size <= 0)
        return nullptr;
    QXmlStreamReader xml(QByteArray::fromRawData(bytes, size));
    auto root = std::make_unique<GroupShape>();
    if (xml.readNextStartElement() && xml.name() == u"svg")
    {
        ReadRoot(xml);
        ReadChildren(xml, root.get(), 0);
    }
    if (xml.hasError())
    {
        const QString title = QCoreApplication::translate("SVGTranslator", "Error parsing SVG");
        const QString text =
            QCoreApplication::translate("SVGTranslator",
                                        "An error occurred while reading:\n%1 - on line %2, column %3")
                .arg(xml.errorString())
                .arg(xml.lineNumber())
                .arg(xml.columnNumber());
        if (quiet)
            qDebug().noquote() << text;
        else
            ShowCriticalMessage(title, text);
        return nullptr;
    }
    if (root->ChildCount() == 0)
        return nullptr;
    root->InvalidateGeometry();
    return root.release();
}

void SVGTranslator::ReadChildren(QXmlStreamReader& xml, GroupShape* parent, int depth)
{
    while (xml.readNextStartElement())
    {
        const QStringView name = xml.name();
        if (name == u"g" && depth < MaxGroupDepth)
        {
            auto* group = new GroupShape;
            ReadChildren(xml, group, depth + 1);
            if (group->ChildCount() == 0)
                delete group;
            else
                parent->AddChild(group, false);
        }
        else if (name == u"path")
        {
            ReadPath(xml, parent);
        }
        else if (name == u"text")
        {
            ReadText(xml, parent);
        }
        else
        {
            xml.skipCurrentElement();
        }
    }
}

void SVGTranslator::ReadPath(QXmlStreamReader& xml, GroupShape* parent)
{
    const QString d = xml.attributes().value(QLatin1String("d")).toString();
    xml.skipCurrentElement();
    auto* path = new PathShape;
    PathBuilder builder(*path);
    const XForm& doc = documentTransform;
    ParsePathData(d, builder, [&doc](float x, float y) { return doc.Map(Point2(x, y)); });
    DeleteIfEmpty(parent, path);
}

void SVGTranslator::ReadText(QXmlStreamReader& xml, GroupShape* parent)
{
    const QXmlStreamAttributes attrs = xml.attributes();
    const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements).simplified();
    // Glyph outlines need the font database of a GUI application.
    if (text.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;

    bool ok = false;
    const float x = attrs.value(QLatin1String("x")).toFloat(&ok);
    const float y = attrs.value(QLatin1String("y")).toFloat();
    float size = attrs.value(QLatin1String("font-size")).toFloat(&ok);
    if (!ok || !(size > 0.0f))
        size = 10.0f;

    QStringList families;
    for (const QString& f : attrs.value(QLatin1String("font-family")).toString().split(u','))
    {
        QString family = f.trimmed();
        family.remove(u'"');
        family.remove(u'\'');
        if (!family.isEmpty())
            families.append(family);
    }
    // Outlines are taken at a large integer pixel size and scaled down.
    constexpr int outlineSize = 100;
    QFont font;
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPixelSize(outlineSize);
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(text);
    const QStringView anchor = attrs.value(QLatin1String("text-anchor"));
    const qreal shift = anchor == u"end" ? -advance : (anchor == u"middle" ? -advance * 0.5 : 0.0);

    QPainterPath glyphs;
    glyphs.addText(QPointF(shift, 0.0), font, text);
    const float scale = size / float(outlineSize);
    const XForm toMM = ParseTransform(attrs.value(QLatin1String("transform")).toString()) * documentTransform;
    auto map = [&](const QPointF& p)
    { return toMM.Map(Point2(float(x + p.x() * scale), float(y + p.y() * scale))); };

    auto* path = new PathShape;
    PathBuilder builder(*path);
    for (int i = 0; i < glyphs.elementCount(); ++i)
    {
        const QPainterPath::Element e = glyphs.elementAt(i);
        if (e.isMoveTo())
        {
            builder.MoveTo(map(e));
        }
        else if (e.isLineTo())
        {
            builder.LineTo(map(e));
        }
        else if (e.isCurveTo() && i + 2 < glyphs.elementCount())
        {
            const QPainterPath::Element c2 = glyphs.elementAt(i + 1);
            const QPainterPath::Element end = glyphs.elementAt(i + 2);
            builder.CubicTo(map(e), map(c2), map(end));
            i += 2;
        }
    }
    builder.Close(true);
    DeleteIfEmpty(parent, path);
}
