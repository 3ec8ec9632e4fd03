#include "formats/svg/SvgDocument.h"

#include "CoreGui/foundation/ThreadFanOut.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QHash>
#include <QIODevice>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// The walk asks each element for many attributes it does not have: the
// lengths, which the name holds itself, tell most apart without reading
// either text.
QString SvgNode::Attr(QStringView attributeName) const
{
    for (const Attribute& a : attributes)
    {
        if (a.name.size() == attributeName.size() && a.name == attributeName)
            return a.value;
    }
    return QString();
}

bool SvgNode::HasAttr(QStringView attributeName) const
{
    for (const Attribute& a : attributes)
    {
        if (a.name.size() == attributeName.size() && a.name == attributeName)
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

// Makes nodes from one reader's tokens: elements with their attributes, and
// character data inside text and style elements.
struct SvgDocument::Builder
{
    std::deque<SvgNode>& nodes;
    QList<QString>& names;
    SvgNode*& root;
    QStringList* comments;                                   // those outside the root; null: not kept
    QHash<QString, const SvgNode*>* ids;                     // first element of each id; null: `idOrder`
    std::vector<std::pair<QString, const SvgNode*>> idOrder; // every id, in order
    SvgNode* current = nullptr;
    // Open text and style elements: character data is kept inside them.
    int keepText = 0;

    SvgNode* NewNode(SvgNode* parent)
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

    QString Intern(QStringView s)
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

    void Token(QXmlStreamReader& xml, QXmlStreamReader::TokenType type)
    {
        switch (type)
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
                if (a.qualifiedName() != u"id")
                    continue;
                const QString& id = node->attributes.back().value;
                if (!ids)
                    idOrder.emplace_back(id, node);
                else if (!ids->contains(id))
                    ids->insert(id, node);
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
            if (!current && comments)
                comments->append(xml.text().toString());
            break;
        default:
            break;
        }
    }
};

SvgDocument::~SvgDocument()
{
    // The nodes of a big file, strings and all, go piece by piece on as
    // many threads as read them.
    std::vector<std::thread> threads;
    for (std::unique_ptr<std::deque<SvgNode>>& piece : pieceNodes)
    {
        std::deque<SvgNode>* held = piece.release();
        if (!ThreadFanOut::TryStart(threads, [held] { delete held; }))
            delete held;
    }
    nodes.clear();
    for (std::thread& thread : threads)
        thread.join();
}

void SvgDocument::Clear()
{
    nodes.clear();
    pieceNodes.clear();
    pieceNodeCount = 0;
    root = nullptr;
    comments.clear();
    names.clear();
    ids.clear();
}

bool SvgDocument::Parse(const QByteArray& bytes, QString& error, qint64& line, qint64& column)
{
    bool stopped = false;
    if (ParseInPieces(bytes, stopped))
        return true;
    if (stopped)
    {
        error = QStringLiteral("The read was stopped.");
        line = 0;
        column = 0;
        return false;
    }
    return ParseWhole(bytes, error, line, column);
}

bool SvgDocument::ParseWhole(const QByteArray& bytes, QString& error, qint64& line, qint64& column)
{
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    Builder builder{nodes, names, root, &comments, &ids, {}};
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
        builder.Token(xml, xml.readNext());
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

namespace
{
// The byte where the first `units` UTF-16 units of UTF-8 text end; -1 past
// the end or inside a character.
qsizetype ByteOfUnit(const QByteArray& bytes, qint64 units)
{
    qint64 seen = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i)
    {
        const auto b = uchar(bytes.at(i));
        if ((b & 0xC0) == 0x80)
            continue; // inside a character
        if (seen == units)
            return i;
        seen += b >= 0xF0 ? 2 : 1;
    }
    return seen == units ? n : -1;
}

// A piece of the text as the content of an element of its own, read
// without a copy. Qt's reader takes a device a block at a time, where it
// would turn a whole text into one string first.
class WrappedPiece : public QIODevice
{
public:
    explicit WrappedPiece(QByteArrayView body) : parts{QByteArrayView("<w>"), body, QByteArrayView("</w>")} {}
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 copied = 0;
        while (copied < maxSize && part < 3)
        {
            const QByteArrayView rest = parts[part].sliced(at);
            const qint64 take = std::min<qint64>(maxSize - copied, rest.size());
            std::copy_n(rest.data(), take, data + copied);
            copied += take;
            at += take;
            if (at == parts[part].size())
            {
                ++part;
                at = 0;
            }
        }
        return copied;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArrayView parts[3];
    int part = 0;
    qsizetype at = 0;
};
} // namespace

bool SvgDocument::ParseInPieces(const QByteArray& bytes, bool& stopped)
{
    stopped = false;
    const qsizetype n = bytes.size();
    if (pieceThreads < 2 || n < minPieceBytes || n < 16)
        return false;
    // A byte order mark or another encoding than UTF-8: read whole.
    if (uchar(bytes.at(0)) >= 0x80 || bytes.at(0) == '\0' || bytes.at(1) == '\0')
        return false;

    // Where the pieces begin: right after the first shape among groups,
    // with nothing declared that a piece would not know. A reader of its own
    // finds it.
    qint64 junction = -1;
    {
        QBuffer probed;
        probed.setData(bytes);
        probed.open(QIODevice::ReadOnly);
        QXmlStreamReader probe(&probed);
        probe.setNamespaceProcessing(false);
        auto local = [](QStringView qualified)
        {
            const qsizetype colon = qualified.lastIndexOf(u':');
            return colon >= 0 ? qualified.mid(colon + 1) : qualified;
        };
        // Per open element: whether it and the elements around it are the
        // root and groups, where the shapes of a big drawing are.
        std::vector<char> open;
        int keepText = 0;
        while (!probe.atEnd() && junction < 0 && probe.characterOffset() < (1 << 20))
        {
            const QXmlStreamReader::TokenType type = probe.readNext();
            if (type == QXmlStreamReader::DTD || type == QXmlStreamReader::EntityReference)
                return false;
            if (type == QXmlStreamReader::StartDocument)
            {
                const QStringView encoding = probe.documentEncoding();
                if (!encoding.isEmpty() && encoding.compare(u"UTF-8", Qt::CaseInsensitive) != 0)
                    return false;
            }
            else if (type == QXmlStreamReader::StartElement)
            {
                const QStringView name = local(probe.qualifiedName());
                const bool group = name == u"g" || name == u"switch" || name == u"a" || name == u"svg";
                open.push_back(open.empty() || (open.back() && group) ? 1 : 0);
                if (name == u"text" || name == u"style" || keepText > 0)
                    ++keepText;
            }
            else if (type == QXmlStreamReader::EndElement && !open.empty())
            {
                open.pop_back();
                if (keepText > 0)
                    --keepText;
                const QStringView name = local(probe.qualifiedName());
                const bool shape = name == u"path" || name == u"rect" || name == u"circle" ||
                                   name == u"ellipse" || name == u"line" || name == u"polyline" ||
                                   name == u"polygon" || name == u"use" || name == u"image";
                if (shape && !open.empty() && open.back() && keepText == 0)
                    junction = probe.characterOffset();
            }
        }
        if (junction < 0 || probe.hasError())
            return false;
    }
    const qsizetype first = ByteOfUnit(bytes, junction);
    if (first <= 0 || bytes.at(first - 1) != '>')
        return false;
    // The last stretch, from a tag start near the end, goes with the first.
    const qsizetype last = bytes.indexOf('<', std::max(first + 1, n - std::min<qsizetype>(4096, n / 16)));
    if (last < 0 || last - first < n / 2)
        return false;

    // The pieces between, each from a tag start on.
    std::vector<qsizetype> starts{first};
    const int count = pieceThreads + 1;
    for (int i = 1; i < count; ++i)
    {
        const qsizetype at = bytes.indexOf('<', first + qsizetype(double(last - first) * i / count));
        if (at > starts.back() && at < last)
            starts.push_back(at);
    }
    starts.push_back(last);

    struct Piece
    {
        std::unique_ptr<std::deque<SvgNode>> nodes = std::make_unique<std::deque<SvgNode>>();
        QList<QString> names;
        SvgNode* holder = nullptr;
        std::vector<std::pair<QString, const SvgNode*>> ids;
        bool read = false;
    };
    const size_t pieceCount = starts.size() - 1;
    std::vector<Piece> pieces(pieceCount);
    std::atomic<bool> abandon{false};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;
    auto readPiece = [&](size_t k)
    {
        Piece& piece = pieces[k];
        try
        {
            // Read as the content of an element of its own: whole elements
            // or nothing.
            WrappedPiece text(QByteArrayView(bytes.constData() + starts[k], starts[k + 1] - starts[k]));
            text.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            QXmlStreamReader xml(&text);
            xml.setNamespaceProcessing(false);
            Builder builder{*piece.nodes, piece.names, piece.holder, nullptr, nullptr, {}};
            quint32 tokens = 0;
            while (!xml.atEnd())
            {
                if ((++tokens & 1023) == 0 && abandon.load(std::memory_order_relaxed))
                    break;
                builder.Token(xml, xml.readNext());
            }
            piece.read = xml.atEnd() && !xml.hasError() && piece.holder;
            piece.ids = std::move(builder.idOrder);
        }
        catch (...)
        {
            piece.read = false;
        }
        if (!piece.read)
            abandon.store(true, std::memory_order_relaxed);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++done;
        }
        finished.notify_all();
    };
    std::vector<std::thread> workers;
    struct Join
    {
        std::vector<std::thread>& workers;
        std::atomic<bool>& abandon;
        ~Join()
        {
            abandon.store(true);
            for (std::thread& t : workers)
                t.join();
        }
    } join{workers, abandon};
    // The last piece is this thread's, once the first stretch is read.
    for (size_t k = 0; k + 1 < pieceCount; ++k)
    {
        if (!ThreadFanOut::TryStart(workers, [&readPiece, k] { readPiece(k); }))
        {
            abandon.store(true); // no thread to spare after all: read whole
            break;
        }
    }

    // The first and the last stretch as one text, joined where the pieces
    // go in.
    const QByteArray ends = bytes.left(first) + bytes.mid(last);
    QXmlStreamReader xml(ends);
    xml.setNamespaceProcessing(false);
    Builder builder{nodes, names, root, &comments, &ids, {}};
    const double total = double(n);
    bool joined = false;
    quint32 tokens = 0;
    while (!xml.atEnd())
    {
        if (keepReading && (++tokens & 1023) == 0)
        {
            const double at = double(xml.characterOffset()) + (joined ? double(last - first) : 0.0);
            if (!keepReading(std::min(1.0, at / total)))
            {
                stopped = true;
                break;
            }
        }
        const QXmlStreamReader::TokenType type = xml.readNext();
        builder.Token(xml, type);
        if (joined || xml.characterOffset() < junction)
            continue;
        // An empty element's start ends where its end does.
        if (type == QXmlStreamReader::StartElement && xml.characterOffset() == junction)
            continue;
        // The end of the first shape: the pieces go in here, once read.
        if (xml.characterOffset() != junction || type != QXmlStreamReader::EndElement || !builder.current ||
            builder.keepText != 0)
            break;
        if (!abandon.load())
            readPiece(pieceCount - 1);
        {
            std::unique_lock<std::mutex> lock(mutex);
            while (done.load() < int(pieceCount) && !abandon.load())
            {
                finished.wait_for(lock, std::chrono::milliseconds(20));
                if (keepReading && !abandon.load())
                {
                    lock.unlock();
                    const double share =
                        double(first) + double(last - first) * done.load() / double(pieceCount);
                    if (!keepReading(share / total))
                        stopped = true;
                    lock.lock();
                    if (stopped)
                        break;
                }
            }
        }
        if (stopped || abandon.load())
            break;
        for (Piece& piece : pieces)
        {
            for (SvgNode* child : piece.holder->children)
            {
                child->parent = builder.current;
                child->indexInParent = qint32(builder.current->children.size());
                builder.current->children.push_back(child);
            }
            piece.holder->children.clear();
            for (const auto& [id, node] : piece.ids)
            {
                if (!ids.contains(id))
                    ids.insert(id, node);
            }
            pieceNodeCount += qsizetype(piece.nodes->size()) - 1; // the holder is none
            pieceNodes.push_back(std::move(piece.nodes));
        }
        joined = true;
    }
    if (joined && !stopped && xml.atEnd() && !xml.hasError())
        return true;
    Clear();
    return false;
}
