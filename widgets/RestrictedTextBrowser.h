#pragma once

#include <QTextBrowser>

// A text browser for text from outside (a downloaded change log): it loads
// no resource but the program's own ("qrc:"), never a local file or a page,
// and follows no link itself; a clicked http or https link opens in the
// desktop's browser, any other does nothing.
class RestrictedTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit RestrictedTextBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
    // Shows Markdown read into a fresh document of the same rule: Qt lays a
    // shown document out again at every piece its Markdown reader adds,
    // which makes setMarkdown quadratic in the pieces.
    void ShowMarkdown(const QString& markdown);

    static bool IsAllowedResource(const QUrl& name);

private slots:
    void OpenLink(const QUrl& link);
};
