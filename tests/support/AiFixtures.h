#pragma once

// Helpers of the Illustrator, EPS and PDF tests: PDF files assembled from
// object bodies (with a correct cross-reference table), scripted page
// prompts and modifier keys, boxes caught through the message-box sink, and
// text descriptions of imported shape trees.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/services/Core_MachineControl.h"
#include "formats/AITranslator.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <memory>

// Every box shown while it lives; each is answered with OK.
class RecordedBoxes : public MessageBoxSink
{
public:
    struct Box
    {
        QString title;
        QString text;
        AlertPicture picture;
    };
    RecordedBoxes() { SetMessageBoxSink(this); }
    ~RecordedBoxes() override { SetMessageBoxSink(nullptr); }
    RecordedBoxes(const RecordedBoxes&) = delete;
    RecordedBoxes& operator=(const RecordedBoxes&) = delete;

    bool Message(const QString& title, const QString& text, AlertPicture picture, bool, bool,
                 QWidget*) override
    {
        boxes.append({title, text, picture});
        return true;
    }
    bool Action(const QString& title, const QString& text, const QString&, AlertPicture picture, bool,
                QWidget*) override
    {
        boxes.append({title, text, picture});
        return true;
    }
    int Choice(const QString& title, const QString& text, const QString&, const QString&, const QString&, int,
               AlertPicture picture, QWidget*) override
    {
        boxes.append({title, text, picture});
        return 0;
    }
    QList<Box> boxes;
};

// A main window whose page prompt answers as scripted and remembers what it
// was asked.
class PromptWindow : public DocumentHooks
{
public:
    PromptWindow() { SetDocumentHooks(this); }
    ~PromptWindow() override { SetDocumentHooks(nullptr); }
    PromptWindow(const PromptWindow&) = delete;
    PromptWindow& operator=(const PromptWindow&) = delete;

    bool AskInteger(const QString& t, const QString& l, int minimum, int maximum, int& value) override
    {
        ++asked;
        title = t;
        label = l;
        range = {minimum, maximum};
        startValue = value;
        value = answer;
        return accept;
    }

    int answer = 1;
    bool accept = true;
    int asked = 0;
    QString title;
    QString label;
    QPair<int, int> range;
    int startValue = 0;
};

// The keyboard modifiers the page choice sees while it lives.
class HeldModifiers
{
public:
    explicit HeldModifiers(Qt::KeyboardModifiers held)
    {
        SetKeyboardModifierQuery([held] { return held; });
    }
    ~HeldModifiers() { SetKeyboardModifierQuery({}); }
    HeldModifiers(const HeldModifiers&) = delete;
    HeldModifiers& operator=(const HeldModifiers&) = delete;
};

// "<< dict /Length n >>" with the data between the stream keywords.
inline QByteArray PdfStream(const QByteArray& dict, const QByteArray& data)
{
    return "<< " + dict + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A PDF file of the numbered object bodies, in order, with a cross-reference
// table and trailer whose root is `root`.
inline QByteArray MakePdf(const QList<QPair<int, QByteArray>>& objects, int root = 1)
{
    QByteArray out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    QList<QPair<int, qsizetype>> offsets;
    int highest = 0;
    for (const auto& object : objects)
    {
        offsets.append({object.first, out.size()});
        highest = std::max(highest, object.first);
        out += QByteArray::number(object.first) + " 0 obj\n" + object.second + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(highest + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= highest; ++n)
    {
        qsizetype at = -1;
        for (const auto& o : offsets)
            if (o.first == n)
                at = o.second;
        if (at < 0)
            out += "0000000000 65535 f \n";
        else
            out += QByteArray::number(at).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + QByteArray::number(highest + 1) + " /Root " + QByteArray::number(root) +
           " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

// A one-page PDF: catalog 1, pages 2, page 3 (with `pageExtra` entries),
// content stream 4.
inline QByteArray OnePagePdf(const QByteArray& content, const QByteArray& pageExtra = QByteArray(),
                             const QList<QPair<int, QByteArray>>& more = {})
{
    QList<QPair<int, QByteArray>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " + pageExtra + " >>"},
        {4, PdfStream(QByteArray(), content)},
    };
    objects += more;
    return MakePdf(objects);
}

// A PDF of pages whose contents are given in order, all kids of one root.
inline QByteArray PagesPdf(const QList<QByteArray>& contents)
{
    QList<QPair<int, QByteArray>> objects;
    QByteArray kids;
    for (qsizetype i = 0; i < contents.size(); ++i)
        kids += QByteArray::number(10 + 2 * i) + " 0 R ";
    objects.append({1, "<< /Type /Catalog /Pages 2 0 R >>"});
    objects.append(
        {2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(contents.size()) + " >>"});
    for (qsizetype i = 0; i < contents.size(); ++i)
    {
        const int page = int(10 + 2 * i);
        objects.append(
            {page, "<< /Type /Page /Parent 2 0 R /Contents " + QByteArray::number(page + 1) + " 0 R >>"});
        objects.append({page + 1, PdfStream(QByteArray(), contents.at(i))});
    }
    return MakePdf(objects);
}

// An Illustrator document around body lines.
inline QByteArray AiDocument(const QByteArray& body, const QByteArray& header = "%AI5_FileFormat 3.0\n")
{
    return "%!PS-Adobe-3.0\n%%Creator: test\n" + header + "%%BoundingBox: 0 0 612 792\n%%EndComments\n" +
           body + "%%EOF\n";
}

inline std::unique_ptr<Shape> ImportWith(AITranslator& reader, const QByteArray& bytes)
{
    return std::unique_ptr<Shape>(reader.Import(bytes.constData(), bytes.size()));
}

inline std::unique_ptr<Shape> ImportBytes(const QByteArray& bytes)
{
    AITranslator reader;
    return ImportWith(reader, bytes);
}

inline QString AiNum(double v)
{
    const double r = std::round(v * 100.0) / 100.0;
    return QString::number(r == 0.0 ? 0.0 : r, 'g', 8);
}

// Every path below a shape, depth first.
inline QList<PathShape*> PathsOf(Shape* shape)
{
    QList<PathShape*> out;
    if (!shape)
        return out;
    if (shape->GetType() == ShapeType_Group)
    {
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            out += PathsOf(child);
    }
    else if (shape->GetType() == ShapeType_Path)
    {
        out.append(static_cast<PathShape*>(shape));
    }
    return out;
}

// "P<vertices>/<primitives><c|o>(x,y)...", closed meaning the last
// primitive ends on the first vertex; vertices in millimetres to 0.01.
inline QString DescribePath(PathShape* path, bool points = true)
{
    QString text =
        QStringLiteral("P%1/%2%3")
            .arg(path->VertexCount())
            .arg(path->PrimCount())
            .arg(QChar(path->PrimCount() > 0 && path->Prim(path->PrimCount() - 1).end == 0 ? u'c' : u'o'));
    if (points)
    {
        for (const PathVertex& v : path->verts.list)
            text += QStringLiteral("(%1,%2)").arg(AiNum(v.x), AiNum(v.y));
    }
    return text;
}

// A tree as text: groups "G[...]", paths as above, bitmaps "B<w>x<h>";
// `colours` adds each path's colour from the reader's colour table.
inline QString DescribeTree(Shape* shape, const AITranslator* reader = nullptr, bool points = true)
{
    if (!shape)
        return QStringLiteral("none");
    switch (shape->GetType())
    {
    case ShapeType_Group:
    {
        QStringList parts;
        for (Shape* child : static_cast<GroupShape*>(shape)->Children())
            parts << DescribeTree(child, reader, points);
        return QStringLiteral("G[") + parts.join(u' ') + u']';
    }
    case ShapeType_Path:
    {
        QString text = DescribePath(static_cast<PathShape*>(shape), points);
        if (reader)
        {
            const qint32 group = reader->colorGroups.GroupOf(shape);
            if (group >= 0)
            {
                const ColorGroup& g = reader->colorGroups.groups.at(group);
                text += QColor(g.red, g.green, g.blue).name();
            }
        }
        return text;
    }
    case ShapeType_Bitmap:
    {
        const QImage* image = static_cast<BitmapShape*>(shape)->GetSourceImage();
        return QStringLiteral("B%1x%2").arg(image ? image->width() : 0).arg(image ? image->height() : 0);
    }
    default:
        return shape->GetTypeName();
    }
}

// The peak resident memory since the last reset, in bytes; the kernel's
// counter is reset by writing 5 to clear_refs.
inline void ResetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

inline qint64 StatusKiB(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
