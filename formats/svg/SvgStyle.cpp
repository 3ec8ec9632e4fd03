#include "formats/svg/SVGTranslator.h"

#include "formats/svg/SvgDocument.h"

#include <QHash>

#include <algorithm>

namespace
{
// The SVG 1.1 colour keywords by lower-case name ("transparent" is no colour
// here).
const QHash<QString, QRgb>& NamedSvgColors()
{
    static const QHash<QString, QRgb> table = []
    {
        QHash<QString, QRgb> t;
        for (const QString& name : QColor::colorNames())
        {
            if (name != QLatin1String("transparent"))
                t.insert(name.toLower(), QColor::fromString(name).rgb());
        }
        return t;
    }();
    return table;
}

void SetRgb(QColor& colour, int r, int g, int b)
{
    const int alpha = colour.isValid() ? colour.alpha() : 255;
    colour.setRgb(r, g, b, alpha);
}
} // namespace

bool SVGTranslator::ParseColor(QStringView text, QColor& colour)
{
    text = text.trimmed();
    if (text.isEmpty())
        return false;
    if (text.startsWith(u'#'))
    {
        if (text.size() == 4)
        {
            int c[3];
            for (int i = 0; i < 3; ++i)
            {
                bool ok = false;
                const int d = QStringView(text.mid(1 + i, 1)).toInt(&ok, 16);
                c[i] = ok ? d * 17 : 0;
            }
            SetRgb(colour, c[0], c[1], c[2]);
            return true;
        }
        bool ok = false;
        const qulonglong v = text.mid(1).toULongLong(&ok, 16);
        const qulonglong rgb = ok ? v : 0;
        SetRgb(colour, int((rgb >> 16) & 0xff), int((rgb >> 8) & 0xff), int(rgb & 0xff));
        return true;
    }
    if (text.startsWith(QLatin1String("rgb(")))
    {
        const QStringView inner = text.mid(4, std::max<qsizetype>(0, text.size() - 5));
        const QList<QStringView> parts = inner.split(u',');
        if (parts.size() != 3)
            return false;
        int c[3];
        for (int i = 0; i < 3; ++i)
        {
            const QStringView part = parts.at(i).trimmed();
            int value = 0;
            if (part.endsWith(u'%'))
            {
                bool ok = false;
                const double percent = part.chopped(1).toDouble(&ok);
                value = ok && std::isfinite(percent) ? int(std::clamp(percent * 255.0 / 100.0, -1.0, 256.0)) : 0;
            }
            else
            {
                bool ok = false;
                value = part.toInt(&ok);
                if (!ok)
                    value = 0;
            }
            c[i] = std::clamp(value, 0, 255);
        }
        SetRgb(colour, c[0], c[1], c[2]);
        return true;
    }
    const auto& names = NamedSvgColors();
    const auto found = names.constFind(text.toString().toLower());
    if (found == names.constEnd())
        return false;
    SetRgb(colour, qRed(*found), qGreen(*found), qBlue(*found));
    return true;
}

bool SVGTranslator::ParseStyleColor(QStringView declarations, QColor& colour, bool& none)
{
    bool fillRead = false;
    bool fillNone = false;
    for (QStringView part : declarations.split(u';'))
    {
        part = part.trimmed();
        if (part.startsWith(QLatin1String("stroke:")))
        {
            const QList<QStringView> pieces = part.split(u':');
            if (pieces.size() < 2 || pieces.at(1) == QLatin1String("none"))
                continue;
            // The first stroke colour decides, readable or not.
            const bool read = ParseColor(pieces.at(1), colour);
            if (read)
                none = false;
            return read;
        }
        if (part.startsWith(QLatin1String("fill:")))
        {
            const QList<QStringView> pieces = part.split(u':');
            if (pieces.size() < 2)
                continue;
            if (pieces.at(1) == QLatin1String("none"))
            {
                fillNone = true;
                fillRead = false;
            }
            else
            {
                fillRead = ParseColor(pieces.at(1), colour);
            }
        }
    }
    if (fillRead)
    {
        none = false;
        return true;
    }
    if (fillNone)
        none = true;
    return false;
}

bool SVGTranslator::ResolvePaint(const SvgNode* element, QColor& colour, bool& none) const
{
    for (const SvgNode* e = element; e && e->isElement; e = e->parent)
    {
        if (e->HasAttr(u"style") && ParseStyleColor(e->Attr(u"style"), colour, none))
            return true;
        const QString classes = ClassStyle(e);
        if (!classes.isEmpty() && ParseStyleColor(classes, colour, none))
            return true;
        for (QStringView attribute : {QStringView(u"stroke"), QStringView(u"fill")})
        {
            const QString value = e->Attr(attribute);
            if (value.isEmpty())
                continue;
            none = false;
            if (ParseColor(value, colour))
                return true;
            if (value == QLatin1String("undefined"))
            {
                colour = QColor(0, 0, 0);
                return true;
            }
            none = true;
        }
    }
    return false;
}

QString SVGTranslator::ClassStyle(const SvgNode* element) const
{
    if (classStyles.isEmpty())
        return QString();
    const QString attribute = element->Attr(u"class");
    if (attribute.isEmpty())
        return QString();
    QStringList bodies;
    for (QStringView name : QStringView(attribute).split(u' '))
    {
        const auto found = classStyles.constFind(name.trimmed().toString());
        if (found != classStyles.constEnd())
            bodies.append(*found);
    }
    return bodies.join(u';');
}

QString SVGTranslator::ReadSelector(const QString& text, qsizetype& position)
{
    QString out;
    while (position < text.size() && text.at(position) != u'{')
    {
        const QChar c = text.at(position);
        if (c != u'\\')
        {
            out += c;
            ++position;
            continue;
        }
        ++position;
        const qsizetype start = position;
        while (position < text.size() && !text.at(position).isSpace() && text.at(position) != u'{')
            ++position;
        bool ok = false;
        const uint code = QStringView(text).mid(start, position - start).toUInt(&ok, 16);
        const char32_t character = ok && code <= 0x10FFFF ? char32_t(code) : 0;
        out += QString::fromUcs4(&character, 1);
        if (position < text.size() && text.at(position).isSpace())
            ++position;
    }
    return out;
}

void SVGTranslator::ReadStyleSheet(const QString& sheet)
{
    qsizetype pos = 0;
    const qsizetype n = sheet.size();
    auto skipSpace = [&]
    {
        while (pos < n && sheet.at(pos).isSpace())
            ++pos;
    };
    while (true)
    {
        skipSpace();
        if (pos >= n)
            return;
        const QChar first = sheet.at(pos);
        const bool classRule = first == u'.';
        const bool fontFace = first == u'@' && QStringView(sheet).mid(pos + 1).startsWith(QLatin1String("font-face"));
        if (!classRule && !fontFace)
            return;
        const QString selector = ReadSelector(sheet, pos);
        const QStringList selectors = selector.split(u',', Qt::SkipEmptyParts);
        skipSpace();
        if (pos >= n || sheet.at(pos) != u'{')
            return;
        // An empty rule ("{}") closes at once and must not swallow the next one.
        const qsizetype close = sheet.indexOf(u'}', pos + 1);
        if (close < 0)
            return;
        const QString body = sheet.mid(pos + 1, close - pos - 1).trimmed();
        for (const QString& s : selectors)
        {
            QString name = s.trimmed();
            if (name.startsWith(u'.'))
                name.remove(0, 1);
            auto found = classStyles.find(name);
            if (found != classStyles.end())
            {
                if (!found->endsWith(u';'))
                    *found += u';';
                *found += body;
            }
            else
            {
                classStyles.insert(name, body);
            }
        }
        pos = close + 1;
    }
}

QMap<QString, QString> SVGTranslator::CollectInheritedStyle(const SvgNode* element)
{
    QMap<QString, QString> properties;
    for (const SvgNode* e = element; e && e->isElement; e = e->parent)
    {
        const QString style = e->Attr(u"style");
        if (style.isEmpty())
            continue;
        for (QStringView declaration : QStringView(style).split(u';', Qt::SkipEmptyParts))
        {
            const QList<QStringView> pieces = declaration.split(u':');
            if (pieces.size() != 2)
                continue;
            const QString name = pieces.at(0).trimmed().toString();
            if (!properties.contains(name))
                properties.insert(name, pieces.at(1).trimmed().toString());
        }
    }
    return properties;
}

bool SVGTranslator::FindStyleValue(const QString& declarations, QStringView property, QString& value)
{
    const qsizetype at = declarations.indexOf(property);
    if (at < 0)
        return false;
    const qsizetype start = std::min(declarations.size(), at + property.size() + 1);
    const qsizetype end = declarations.indexOf(u';', start);
    value = declarations.mid(start, end < 0 ? -1 : end - start);
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
        value = value.mid(1, value.size() - 2);
    return true;
}
