#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QtGlobal>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

// One node of a parsed SVG file: an element or a run of character data.
// Character data is kept only inside text and style elements, where it
// matters; everything else is elements and their attributes.
struct SvgNode
{
    struct Attribute
    {
        QString name; // as written, prefix included ("xlink:href")
        QString value;
    };

    bool isElement = false;
    QString name; // element name after its last ':'
    QString text; // character data
    std::vector<Attribute> attributes;
    SvgNode* parent = nullptr;
    std::vector<SvgNode*> children;
    qint32 indexInParent = 0;
    // Where the reader's walk keeps the style it worked out for the node
    // (-1: none yet); only the walk's thread touches it.
    mutable qint32 styleSlot = -1;
    // The path element's place among those read ahead of the walk (-1:
    // none), set before those readers start.
    mutable qint32 aheadIndex = -1;

    // The attribute's value; empty when the element does not carry it.
    QString Attr(QStringView attributeName) const;
    bool HasAttr(QStringView attributeName) const;
    const SvgNode* FirstChildElement(QStringView elementName) const;
    const SvgNode* NextSiblingElement() const;
    bool HasChildElement() const;
    // Character data of the node and all nodes below it, in order.
    QString AllText() const;
};

// A whole file as a tree, read with Qt's stream reader (its entity expansion
// limit keeps entity bombs small). Nodes live as long as the document.
class SvgDocument
{
public:
    SvgDocument() = default;
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    // False with the reader's message and position when the text is not
    // well-formed XML.
    bool Parse(const QByteArray& bytes, QString& error, qint64& line, qint64& column);

    const SvgNode* Root() const { return root; }
    // Comments outside the root element, in document order.
    const QStringList& TopLevelComments() const { return comments; }
    // The first element with this id, or null.
    const SvgNode* FindId(const QString& id) const { return ids.value(id, nullptr); }
    qsizetype NodeCount() const { return qsizetype(nodes.size()) + pieceNodeCount; }

    // Told the share of the text read now and then during Parse; false
    // stops the parse, which then fails.
    std::function<bool(double)> keepReading;

    // Big files are read in pieces on this many threads and the calling one
    // (which also reads the first and last stretch); below 2 they are read
    // whole.
    int pieceThreads = 0;
    // Smaller texts are read whole.
    qsizetype minPieceBytes = 4 << 20;

private:
    // How nodes are made from the reader's tokens; one per reader.
    struct Builder;

    // True when the text was read in pieces, each piece a run of whole
    // elements below one element, all read by Qt's reader with the tree the
    // same as a read in one go. False, the document left empty, when the
    // pieces cannot be found or one of them does not read: the text is then
    // read whole, with the reader's own verdict. `stopped` when keepReading
    // said so.
    bool ParseInPieces(const QByteArray& bytes, bool& stopped);
    bool ParseWhole(const QByteArray& bytes, QString& error, qint64& line, qint64& column);
    void Clear();

    std::deque<SvgNode> nodes;
    // Nodes read by the piece readers; they live as long as the document.
    std::vector<std::unique_ptr<std::deque<SvgNode>>> pieceNodes;
    qsizetype pieceNodeCount = 0;
    SvgNode* root = nullptr;
    QStringList comments;
    QList<QString> names; // shared copies of element and attribute names
    QHash<QString, const SvgNode*> ids;
};
