#include "widgets/RestrictedTextBrowser.h"

#include "CoreGui/services/ServiceAddresses.h"

#include <QDebug>
#include <QDesktopServices>
#include <QTextDocument>

namespace
{
// The document asks itself for what the browser refuses, and reads local
// files on its own: it gets the same rule.
class RestrictedDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (!RestrictedTextBrowser::IsAllowedResource(name))
            return QVariant();
        return QTextDocument::loadResource(type, name);
    }
};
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
