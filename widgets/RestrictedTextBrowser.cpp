#include "widgets/RestrictedTextBrowser.h"

#include "CoreGui/services/ServiceAddresses.h"

#include <QBuffer>
#include <QDebug>
#include <QDesktopServices>
#include <QImageReader>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>

namespace
{
// The document asks itself for what the browser refuses, and reads local
// files on its own: it gets the same rule. An image always gets one: Qt's
// image handler loads the name from the file system itself when the
// document gives it none.
class RestrictedDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource)
            return RestrictedTextBrowser::ImageFor(name);
        if (!RestrictedTextBrowser::IsAllowedResource(name))
            return QVariant();
        return QTextDocument::loadResource(type, name);
    }
};

// The payload of a "data:" address: base64 when marked so, else the
// percent-decoded text.
QByteArray DataPayload(const QUrl& name)
{
    const QByteArray text = name.toEncoded();
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return QByteArray();
    const QByteArray head = text.left(comma);
    const QByteArray body = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    return head.endsWith(";base64") ? QByteArray::fromBase64(body) : body;
}
} // namespace

RestrictedTextBrowser::RestrictedTextBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setDocument(new RestrictedDocument(this));
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &RestrictedTextBrowser::OpenLink);
}

void RestrictedTextBrowser::ShowMarkdown(const QString& markdown)
{
    auto* fresh = new RestrictedDocument(this);
    fresh->setDefaultFont(font());
    fresh->setMarkdown(markdown);
    QTextDocument* previous = document();
    // The editor frees only a document of its own making.
    const bool ours = previous && previous->parent() == this;
    setDocument(fresh);
    if (ours)
        delete previous;
}

bool RestrictedTextBrowser::IsAllowedResource(const QUrl& name)
{
    return name.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) == 0;
}

QImage RestrictedTextBrowser::DecodeImage(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > MaxImagePixels)
        return QImage();
    return reader.read();
}

QImage RestrictedTextBrowser::ImageFor(const QUrl& name)
{
    QImage image;
    const QString scheme = name.scheme().toLower();
    if (scheme == QLatin1String("qrc"))
        image = QImage(QLatin1Char(':') + name.path());
    else if (scheme == QLatin1String("data"))
        image = DecodeImage(DataPayload(name));
    if (!image.isNull())
        return image;
    // Blank: the place of an image that is not shown.
    static const QImage blank = []
    {
        QImage b(1, 1, QImage::Format_ARGB32);
        b.fill(Qt::transparent);
        return b;
    }();
    return blank;
}

QList<QUrl> RestrictedTextBrowser::ImageNames() const
{
    QList<QUrl> names;
    QSet<QString> seen;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    {
        for (auto it = block.begin(); !it.atEnd(); ++it)
        {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            if (!seen.contains(name))
            {
                seen.insert(name);
                names.append(QUrl(name));
            }
        }
    }
    return names;
}

QVariant RestrictedTextBrowser::loadResource(int type, const QUrl& name)
{
    if (!IsAllowedResource(name))
        return QVariant();
    return QTextBrowser::loadResource(type, name);
}

void RestrictedTextBrowser::OpenLink(const QUrl& link)
{
    if (IsWebUrl(link))
        QDesktopServices::openUrl(link);
    else
        qDebug() << "Link not opened:" << link.toString();
}
