// The browser for downloaded text: local files and pages are never loaded
// as resources (a plain QTextBrowser beside it shows the set-up would load
// them), the program's own resources are, and only http and https links go
// to the desktop's browser (a URL handler records them).

#include "CoreGui/foundation/BuiltInResources.h"
#include "widgets/RestrictedTextBrowser.h"

#include <QDesktopServices>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

namespace
{
class UrlRecorder : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl& url) { opened.append(url.toString()); }

public:
    QStringList opened;
};
} // namespace

class TestRestrictedTextBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    UrlRecorder m_urls;

private slots:
    void initTestCase()
    {
        RegisterBuiltInResources();
        QVERIFY(m_dir.isValid());
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(m_dir.filePath(QStringLiteral("red.png"))));
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_urls, "open");
    }

    void cleanupTestCase()
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void resources_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<bool>("loaded");
        QTest::newRow("local file") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("red.png"))).toString()
                                    << false;
        QTest::newRow("relative to the search path") << "red.png" << false;
        QTest::newRow("own resource") << "qrc:/res/icons/shx-16.png" << true;
    }
    void resources()
    {
        QFETCH(QString, image);
        QFETCH(bool, loaded);
        const QString markdown = QStringLiteral("# Changes\n\n![picture](%1)\n").arg(image);
        const QUrl url(image);

        QTextBrowser plain;
        plain.setSearchPaths({m_dir.path()});
        plain.setMarkdown(markdown);
        plain.resize(300, 200);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QVERIFY(!plain.document()->resource(QTextDocument::ImageResource, url).isNull());

        RestrictedTextBrowser browser;
        browser.setSearchPaths({m_dir.path()});
        browser.setMarkdown(markdown);
        browser.resize(300, 200);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QCOMPARE(!browser.document()->resource(QTextDocument::ImageResource, url).isNull(), loaded);
        QCOMPARE(!browser.loadResource(QTextDocument::ImageResource, url).isNull(), loaded);

        // Shown through a fresh document, twice: the same rule each time.
        for (int i = 0; i < 2; ++i)
        {
            browser.ShowMarkdown(markdown);
            QCOMPARE(browser.toPlainText().left(7), QStringLiteral("Changes"));
            QCOMPARE(!browser.document()->resource(QTextDocument::ImageResource, url).isNull(), loaded);
        }
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("http") << "http://kerfwerks.test/notes" << true;
        QTest::newRow("https") << "https://kerfwerks.test/notes" << true;
        QTest::newRow("file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("ftp") << "ftp://kerfwerks.test/k.exe" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("relative") << "notes.html" << false;
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        m_urls.opened.clear();
        RestrictedTextBrowser browser;
        browser.setMarkdown(QStringLiteral("[notes](%1)").arg(link));
        QVERIFY(!browser.openLinks());
        QVERIFY(!browser.openExternalLinks());
        emit browser.anchorClicked(QUrl(link)); // what a click on the link does
        QCOMPARE(m_urls.opened, opened ? QStringList{link} : QStringList());
        QVERIFY(browser.source().isEmpty());
    }
};

QTEST_MAIN(TestRestrictedTextBrowser)
#include "tst_restrictedtextbrowser.moc"
