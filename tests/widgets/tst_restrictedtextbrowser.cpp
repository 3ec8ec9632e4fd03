// The browser for downloaded text: local files and pages are never loaded
// as resources (a plain QTextBrowser beside it shows the set-up would load
// them), not even by Qt's image handler behind it (the folder's opens are
// watched with inotify), the program's own resources and images the text
// carries are, and only http and https links go to the desktop's browser (a
// URL handler records them).

#include "CoreGui/foundation/BuiltInResources.h"
#include "widgets/RestrictedTextBrowser.h"

#include "support/FolderWatch.h"
#include "support/ImageBytes.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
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

// Shown, laid out and painted.
void Show(QTextBrowser& browser)
{
    browser.resize(300, 200);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    browser.grab();
    QCoreApplication::processEvents();
}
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
        QTest::addColumn<QSize>("shown"); // 1 x 1: the blank of an image not shown
        QTest::newRow("local file") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("red.png"))).toString()
                                    << QSize(1, 1);
        QTest::newRow("relative to the search path") << "red.png" << QSize(1, 1);
        QTest::newRow("own resource") << "qrc:/res/icons/shx-16.png" << QSize(16, 16);
        QTest::newRow("carried in the text") << "data:image/png;base64," + QString::fromLatin1(PngBytes(5, 3, Qt::blue).toBase64())
                                             << QSize(5, 3);
    }
    void resources()
    {
        QFETCH(QString, image);
        QFETCH(QSize, shown);
        const QString markdown = QStringLiteral("# Changes\n\n![picture](%1)\n").arg(image);
        const QUrl url(image);

        QTextBrowser plain;
        plain.setSearchPaths({m_dir.path()});
        plain.setMarkdown(markdown);
        Show(plain);
        QVERIFY(!DocumentImage(plain.document(), url).isNull());

        RestrictedTextBrowser browser;
        browser.setSearchPaths({m_dir.path()});
        browser.setMarkdown(markdown);
        Show(browser);
        QCOMPARE(DocumentImage(browser.document(), url).size(), shown);
        // The browser itself hands out its own resources only.
        QCOMPARE(!browser.loadResource(QTextDocument::ImageResource, url).isNull(), url.scheme() == "qrc");

        // Shown through a fresh document, twice: the same rule each time.
        for (int i = 0; i < 2; ++i)
        {
            browser.ShowMarkdown(markdown);
            Show(browser);
            QCOMPARE(browser.toPlainText().left(7), QStringLiteral("Changes"));
            QCOMPARE(DocumentImage(browser.document(), url).size(), shown);
        }
    }

    // Qt's image handler loads an image's name from the file system when
    // the document gives it none: a file the text names is never opened,
    // whatever form the name takes. A plain browser beside it opens it.
    void namedFilesAreNeverOpened_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("absolute path") << m_dir.filePath(QStringLiteral("red.png"));
        QTest::newRow("file URL") << QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("red.png"))).toString();
        QTest::newRow("relative to the working folder") << "red.png";
    }
    void namedFilesAreNeverOpened()
    {
        QFETCH(QString, image);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_dir.path()));
        auto back = qScopeGuard([before] { QDir::setCurrent(before); });
        FolderWatch watch(m_dir.path());
        QVERIFY(watch.Valid());
        const QString markdown = QStringLiteral("# Changes\n\n![picture](%1)\n").arg(image);

        QTextBrowser plain;
        plain.setMarkdown(markdown);
        Show(plain);
        QVERIFY(watch.Touched().contains(QStringLiteral("red.png")));

        RestrictedTextBrowser browser;
        browser.ShowMarkdown(markdown);
        Show(browser);
        browser.setMarkdown(markdown);
        Show(browser);
        QCOMPARE(watch.Touched(), QStringList());
        QCOMPARE(DocumentImage(browser.document(), QUrl(image)).size(), QSize(1, 1));
    }

    void imagesOfTheText_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("a picture") << PngBytes(7, 2, Qt::green) << QSize(7, 2);
        // 2048 x 2048 pixels are the most an image of the text may have.
        QTest::newRow("at the bound") << PngBytes(2048, 2048, Qt::white) << QSize(2048, 2048);
        QTest::newRow("past the bound") << PngBytes(2049, 2048, Qt::white) << QSize(1, 1);
        QTest::newRow("not an image") << QByteArray("GIF89a-not-really") << QSize(1, 1);
    }
    void imagesOfTheText()
    {
        QFETCH(QByteArray, data);
        QFETCH(QSize, shown);
        const QUrl url(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(data.toBase64()));
        QCOMPARE(RestrictedTextBrowser::ImageFor(url).size(), shown);
        RestrictedTextBrowser browser;
        browser.ShowMarkdown(QStringLiteral("![x](%1)").arg(url.toString()));
        QCOMPARE(browser.ImageNames(), QList<QUrl>{url});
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
