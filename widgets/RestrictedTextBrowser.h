#pragma once

#include <QImage>
#include <QTextBrowser>

// A text browser for text from outside (a downloaded change log): it loads
// no resource but the program's own ("qrc:"), never a local file or a page,
// and follows no link itself; a clicked http or https link opens in the
// desktop's browser, any other does nothing. Images come from the program's
// resources or from the text itself ("data:" addresses); any other image is
// shown blank unless its owner put it into the document (an image it
// downloaded), so nothing behind the browser reads it from the file system.
class RestrictedTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    // Pixels an image of the text may have.
    static constexpr qint64 MaxImagePixels = 4 * 1024 * 1024;

    explicit RestrictedTextBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
    // Shows Markdown read into a fresh document of the same rule: Qt lays a
    // shown document out again at every piece its Markdown reader adds,
    // which makes setMarkdown quadratic in the pieces.
    void ShowMarkdown(const QString& markdown);

    static bool IsAllowedResource(const QUrl& name);
    // The image shown for a name: the program's own or one carried in a
    // "data:" address, else a blank one. Never null.
    static QImage ImageFor(const QUrl& name);
    // Image bytes decoded within MaxImagePixels; null otherwise.
    static QImage DecodeImage(const QByteArray& bytes);
    // The names of the images the document shows, each once, in order.
    QList<QUrl> ImageNames() const;

private slots:
    void OpenLink(const QUrl& link);
};
