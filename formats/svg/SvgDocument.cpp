#include "formats/svg/SvgDocument.h"

#include <QHash>
#include <QXmlStreamReader>

QString SvgNode::Attr(QStringView attributeName) const
{
    for (const Attribute& a : attributes)
    {
        if (a.name == attributeName)
            return a.value;
    }
    return QString();
}

bool SvgNode::HasAttr(QStringView attributeName) const
{
    for (const Attribute& a : attributes)
    {
        if (a.name == attributeName)
            return true;
    }
    return false;
}

const SvgNode* SvgNode::FirstChildElement(QStringView elementName) const
{
    for (const SvgNode* child : children)
    {
        if (child->isElement && child->name == elementName)
            return child;
    }
    return nullptr;
}

const SvgNode* SvgNode::NextSiblingElement() const
{
    if (!parent)
        return nullptr;
    const std::vector<SvgNode*>& siblings = parent->children;
    for (size_t i = size_t(indexInParent) + 1; i < siblings.size(); ++i)
    {
        if (siblings[i]->isElement)
            return siblings[i];
    }
    return nullptr;
}

bool SvgNode::HasChildElement() const
{
    for (const SvgNode* child : children)
    {
        if (child->isElement)
            return true;
    }
    return false;
}

QString SvgNode::AllText() const
{
    QString out;
    std::vector<const SvgNode*> stack{this};
    while (!stack.empty())
    {
        const SvgNode* n = stack.back();
        stack.pop_back();
        if (!n->isElement)
            out += n->text;
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.push_back(*it);
    }
    return out;
}

SvgNode* SvgDocument::NewNode(SvgNode* parent)
{
    nodes.emplace_back();
    SvgNode* node = &nodes.back();
    node->parent = parent;
    if (parent)
    {
        node->indexInParent = qint32(parent->children.size());
        parent->children.push_back(node);
    }
    return node;
}

QString SvgDocument::Intern(QStringView s)
{
    // Few distinct names, many uses: one shared string each.
    for (const QString& known : std::as_const(names))
    {
        if (known == s)
            return known;
    }
    const QString fresh = s.toString();
    if (names.size() < 256)
        names.append(fresh);
    return fresh;
}

bool SvgDocument::Parse(const QByteArray& bytes, QString& error, qint64& line, qint64& column)
{
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    SvgNode* current = nullptr;
    // Open text and style elements: character data is kept inside them.
    int keepText = 0;
    const double total = double(qMax<qsizetype>(bytes.size(), 1));
    quint32 tokens = 0;
    while (!xml.atEnd())
    {
        if (keepReading && (++tokens & 1023) == 0 && !keepReading(double(xml.characterOffset()) / total))
        {
            error = QStringLiteral("The read was stopped.");
            line = xml.lineNumber();
            column = xml.columnNumber();
            return false;
        }
        switch (xml.readNext())
        {
        case QXmlStreamReader::StartElement:
        {
            if (!current && root)
            {
                // A second root element: not well-formed; the reader says so.
                break;
            }
            SvgNode* node = NewNode(current);
            node->isElement = true;
            const QStringView qualified = xml.qualifiedName();
            const qsizetype colon = qualified.lastIndexOf(u':');
            node->name = Intern(colon >= 0 ? qualified.mid(colon + 1) : qualified);
            const QXmlStreamAttributes attrs = xml.attributes();
            node->attributes.reserve(size_t(attrs.size()));
            for (const QXmlStreamAttribute& a : attrs)
            {
                node->attributes.push_back({Intern(a.qualifiedName()), a.value().toString()});
                if (a.qualifiedName() == u"id" && !ids.contains(node->attributes.back().value))
                    ids.insert(node->attributes.back().value, node);
            }
            if (!current)
                root = node;
            current = node;
            if (node->name == u"text" || node->name == u"style" || keepText > 0)
                ++keepText;
            break;
        }
        case QXmlStreamReader::EndElement:
            if (current)
            {
                if (keepText > 0)
                    --keepText;
                current = current->parent;
            }
            break;
        case QXmlStreamReader::Characters:
            if (current && keepText > 0)
            {
                SvgNode* node = NewNode(current);
                node->text = xml.text().toString();
            }
            break;
        case QXmlStreamReader::Comment:
            if (!current)
                comments.append(xml.text().toString());
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
    {
        error = xml.errorString();
        line = xml.lineNumber();
        column = xml.columnNumber();
        return false;
    }
    return true;
}
