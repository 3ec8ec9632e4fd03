// The bundle file format: the manifest an export writes (read back by
// python3), the version rules and limits of the reader, manifest items,
// the names a bundle may give files, and the vendor view's HTML.

#include "dialogs/bundle/BundleFormat.h"
#include "dialogs/bundle/BundleImportDialog.h"
#include "dialogs/bundle/ZipActionModel.h"
#include "dialogs/bundle/ZipArchive.h"

#include "support/BoxRecorder.h"
#include "support/BundleFixtures.h"
#include "support/DeviceListFakes.h"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

using namespace BundleFixtures;

namespace
{
QJsonObject WriteAndReadManifest(ZipActionModel& model, const QString& path)
{
    {
        ZipWriter writer(path);
        if (!ZipWriterManifest(&writer, &model, Bundle::ManifestEntry))
            return QJsonObject();
    }
    QString error;
    return QJsonDocument::fromJson(PythonEntry(path, Bundle::ManifestEntry, error)).object();
}

// Records the links the desktop services are asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};
} // namespace

class TestBundleFormat : public QObject
{
    Q_OBJECT

private slots:
    void manifestOfTheCheckedWriterRows()
    {
        QTemporaryDir dir;
        ZipActionModel model;
        ZipWriterAction* settings = ZipWriterDataAction("Settings", "settings.kwprefs", "desc", "{}");
        settings->values.insert("group", "Application");
        settings->values.insert("action", "import-settings");
        settings->values.insert("icon", "filetype:preferences");
        settings->values.insert("path", "/not/written");
        settings->values.insert("link-path", "/x");
        settings->values.insert("modified", QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 10), Qt::UTC));
        model.AddRowToGroup(settings, "Application");
        ZipWriterAction* unchecked = ZipWriterDataAction("Other", "other.json", "desc", "{}");
        unchecked->values.insert("checked", false);
        model.AddRowToGroup(unchecked, "Application");
        const QJsonObject document = WriteAndReadManifest(model, dir.filePath("m.kwzip"));
        const QJsonObject root = document.value("KerfwerksSoftware").toObject();
        QCOMPARE(root.value("version").toObject(),
                 QJsonObject({{"Bundle", "1.0"}, {"Kerfwerks", "2.0.03"}}));
        QVERIFY(QRegularExpression("^[A-Za-z0-9]{10}$").match(root.value("guid").toString()).hasMatch());
        const QJsonArray items = root.value("manifest").toArray();
        QCOMPARE(items.size(), 1);
        const QJsonObject item = items.at(0).toObject();
        for (const char* key : {"id", "class", "path", "link-path", "checked", "checkable", "desc"})
            QVERIFY2(!item.contains(key), key);
        QCOMPARE(item.value("filename").toString(), QStringLiteral("settings.kwprefs"));
        QCOMPARE(item.value("size").toInt(), 2);
        QCOMPARE(item.value("modified").toString(), QStringLiteral("2026-05-06T07:08:09.010Z"));

        // Another export of the same rows: another guid.
        const QJsonObject again = WriteAndReadManifest(model, dir.filePath("n.kwzip"));
        QVERIFY(again.value("KerfwerksSoftware")["guid"] != root.value("guid"));
        // Nothing checked: an empty manifest.
        settings->values.insert("checked", false);
        const QJsonObject none = WriteAndReadManifest(model, dir.filePath("o.kwzip"));
        QCOMPARE(none.value("KerfwerksSoftware")["manifest"].toArray().size(), 0);
    }

    void versionRules_data()
    {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("warnings");
        QTest::newRow("1.5.9") << "1.0" << "1.5.9" << false << 0;
        QTest::newRow("1.6") << "1.0" << "1.6" << false << 0;
        QTest::newRow("2.0.1.7") << "1.0" << "2.0.1.7" << false << 0;
        QTest::newRow("1.6.0.1") << "1.0" << "1.6.0.1" << false << 0;
        QTest::newRow("0.0.5") << "1.0" << "0.0.5" << false << 0;
        QTest::newRow("bundle 1.1") << "1.1" << "2.0.0" << false << 0;
        QTest::newRow("1.6.0") << "1.0" << "1.6.0" << true << 0;
        QTest::newRow("2.0.99") << "1.0" << "2.0.99" << true << 0;
        QTest::newRow("2.1.0") << "1.0" << "2.1.0" << true << 1;
        QTest::newRow("3.0.0") << "1.0" << "3.0.0" << true << 1;
    }
    void versionRules()
    {
        QFETCH(QString, bundle);
        QFETCH(QString, product);
        QFETCH(bool, accepted);
        QFETCH(int, warnings);
        BoxRecorder boxes;
        QCOMPARE(CheckBundleVersion(QJsonObject({{"Bundle", bundle}, {"Kerfwerks", product}})), accepted);
        QCOMPARE(boxes.boxes.size(), warnings);
        if (warnings)
            QCOMPARE(boxes.boxes.first(), QStringLiteral("warning | Newer Bundle Format | Warning: This bundle was "
                                                         "created with a later version of the application."));
        QVERIFY(!CheckBundleVersion(QJsonValue(QStringLiteral("1.0"))));
    }

    void manifestItems_data()
    {
        QTest::addColumn<QJsonValue>("size");
        QTest::addColumn<int>("expected");
        QTest::newRow("number") << QJsonValue(1234) << 1234;
        QTest::newRow("text") << QJsonValue("1234") << 0;
        QTest::newRow("above 2^31 - 1") << QJsonValue(2147483648.0) << 0;
        QTest::newRow("2^31 - 1") << QJsonValue(2147483647.0) << 2147483647;
        QTest::newRow("fraction") << QJsonValue(1.5) << 0;
    }
    void manifestItems()
    {
        QFETCH(QJsonValue, size);
        QFETCH(int, expected);
        std::unique_ptr<ZipAction> row(ZipReaderAction(
            QJsonObject({{"action", "import-cutlib"}, {"name", 5}, {"filename", "a.ckw"}, {"size", size}})));
        QCOMPARE(row->Value("size").toInt(), expected);
        if (!size.isString())
            QCOMPARE(row->Value("size").typeId(), QMetaType::Int);
        QVERIFY(!row->Has("name"));
        QCOMPARE(row->Text("class"), QStringLiteral("reader"));
        QCOMPARE(row->Text("filename"), QStringLiteral("a.ckw"));
    }

    void unusableBundlesOpenEmpty_data()
    {
        QTest::addColumn<QJsonArray>("entries");
        const QJsonArray items{Item("import-hotkeys", "Hotkeys", "hotkeys.json", "Application", 2)};
        QByteArray large = Manifest(items);
        large.insert(large.size() - 2, QByteArray(1048576, ' '));
        QTest::newRow("manifest over 1 MiB") << QJsonArray{Entry("KerfwerksSoftware.json", large),
                                                          Entry("hotkeys.json", "{}")};
        QTest::newRow("wrong version") << QJsonArray{Entry("KerfwerksSoftware.json", Manifest(items, "1.5.9")),
                                                     Entry("hotkeys.json", "{}")};
        QTest::newRow("root not an object") << QJsonArray{Entry("KerfwerksSoftware.json", "[1, 2]")};
        QTest::newRow("manifest not an array")
            << QJsonArray{Entry("KerfwerksSoftware.json",
                                R"({"KerfwerksSoftware": {"manifest": {}, "version": {"Bundle": "1.0", "Kerfwerks": "2.0.0"}}})")};
        QTest::newRow("no manifest") << QJsonArray{Entry("hotkeys.json", "{}")};
    }
    void unusableBundlesOpenEmpty()
    {
        QFETCH(QJsonArray, entries);
        Sandbox sandbox;
        DeviceListFakes::ScopedPrefs prefs;
        const QString path = sandbox.Path("b.kwzip");
        QString error;
        QVERIFY2(MakeArchive(path, entries, error), qPrintable(error));
        BoxRecorder boxes;
        BundleImportDialog dialog(path, nullptr, false);
        QVERIFY(!dialog.Usable());
        QCOMPARE(dialog.Model()->rowCount(), 0);
        QCOMPARE(boxes.boxes, QStringList{"warning | Bundle Import | This file is not a bundle, or it was made by "
                                          "an unsupported version."});
    }

    void namesFromABundle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        QTest::newRow("plain") << "x.ckw" << "x.ckw";
        QTest::newRow("parent") << "../x.ckw" << "x.ckw";
        QTest::newRow("backslash parent") << "..\\x.ckw" << "x.ckw";
        QTest::newRow("drive") << "C:/x.ckw" << "x.ckw";
        QTest::newRow("absolute") << "/x.ckw" << "x.ckw";
        QTest::newRow("folder") << "a/b.ckw" << "b.ckw";
        QTest::newRow("key") << "../../keys/id.key" << "id.key";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("dot dot") << ".." << "";
        QTest::newRow("ends in a slash") << "a/" << "";
        QTest::newRow("device name") << "con.ckw" << "";
        QTest::newRow("device name, capitals") << "LPT1" << "";
        QTest::newRow("colon") << "a:b.ckw" << "";
        QTest::newRow("line break") << "a\nb.ckw" << "";
        QTest::newRow("option") << "-rf.ckw" << "";
    }
    void namesFromABundle()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(SafeBundleFileName(name), safe);
        QTemporaryDir dir;
        const QString path = SafeBundlePath(dir.path(), name);
        if (safe.isEmpty())
            QVERIFY(path.isEmpty());
        else
            QCOMPARE(path, dir.path() + "/" + safe);
    }

    void vendorView()
    {
        QCOMPARE(VendorTextRowHtml("About", "a\n\nb<&", "x"),
                 QStringLiteral("<tr><td class=\"label\" align=\"right\" style=\"padding-right:8px;\"><b>About:</b>"
                                "</td><td class=\"value\"><p>a<br/><br/>b&lt;&amp;</p></td></tr>"));
        QCOMPARE(VendorPlaceholderHtml("no vendor name"),
                 QStringLiteral("<span style=\"color:red;\">&lt;no vendor name&gt;</span>"));
        QVERIFY(VendorLinkRowHtml("Website", "example.com", "x")
                    .contains("<a href=\"https://example.com\">example.com</a>"));
        QVERIFY(VendorLinkRowHtml("Website", "https://example.com/a", "x")
                    .contains("<a href=\"https://example.com/a\">example.com/a</a>"));
        QVERIFY(VendorLinkRowHtml("Email", "mailto:help@example.com", "x")
                    .contains("<a href=\"mailto:help@example.com\">help@example.com</a>"));
        for (const char* bad : {"javascript:x", "smb://host/x.exe", "mailto:a@b.c?attach=/etc/passwd",
                                "file:///etc/passwd", "<b>x</b>"})
        {
            const QString row = VendorLinkRowHtml("Website", QString::fromLatin1(bad), "x");
            QVERIFY2(!row.contains("<a "), bad);
            QVERIFY2(row.contains(QString::fromLatin1(bad).toHtmlEscaped()), bad);
        }
        QVERIFY(VendorLinkRowHtml("Website", "", "<i>p</i>").contains("<i>p</i>"));
    }

    void vendorLinksPassTheSchemeCheck()
    {
        UrlRecorder recorder;
        for (const char* scheme : {"http", "https", "mailto", "javascript", "smb", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        QLabel* label = MakeVendorInfoLabel(VendorDocumentHtml(QString()), nullptr);
        QVERIFY(!label->openExternalLinks());
        for (const char* link : {"javascript:x", "smb://host/x.exe", "file:///etc/passwd", "mailto:a@b.c?x=y",
                                 "https://example.com", "mailto:help@example.com"})
            emit label->linkActivated(QString::fromLatin1(link));
        QCOMPARE(recorder.opened,
                 (QList<QUrl>{QUrl("https://example.com"), QUrl("mailto:help@example.com")}));
        delete label;
        for (const char* scheme : {"http", "https", "mailto", "javascript", "smb", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void vendorPictures_data()
    {
        QTest::addColumn<QSize>("input");
        QTest::addColumn<QSize>("banner");
        QTest::addColumn<QSize>("device");
        QTest::newRow("256 x 256") << QSize(256, 256) << QSize(512, 512) << QSize(256, 256);
        QTest::newRow("2048 x 512") << QSize(2048, 512) << QSize(1024, 256) << QSize(512, 512);
        QTest::newRow("200 x 400") << QSize(200, 400) << QSize() << QSize(200, 200);
        QTest::newRow("600 x 400") << QSize(600, 400) << QSize(768, 512) << QSize(400, 400);
        QTest::newRow("1000 x 800") << QSize(1000, 800) << QSize(640, 512) << QSize(512, 512);
        QTest::newRow("300 x 600") << QSize(300, 600) << QSize(256, 512) << QSize(300, 300);
        QTest::newRow("2000 x 2000") << QSize(2000, 2000) << QSize(512, 512) << QSize(2000, 2000);
        QTest::newRow("100 x 300") << QSize(100, 300) << QSize() << QSize();
    }
    void vendorPictures()
    {
        QFETCH(QSize, input);
        QFETCH(QSize, banner);
        QFETCH(QSize, device);
        QImage image(input, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        const QImage fitted = FitBannerImage(image);
        QCOMPARE(fitted.isNull() ? QSize() : fitted.size(), banner);
        QTemporaryDir dir;
        const QString path = dir.filePath("d.png");
        QVERIFY(image.save(path));
        QLabel preview;
        QImage current(7, 7, QImage::Format_ARGB32);
        const QImage square = LoadSquareImage(path, QSize(128, 128), QSize(512, 512), current, &preview);
        if (device.isValid())
            QCOMPARE(square.size(), device);
        else
        {
            QCOMPARE(square.size(), QSize(7, 7));
            QCOMPARE(preview.text(), QStringLiteral("Image Too Small"));
        }
        QCOMPARE(PngBase64ToImage(ImageToPngBase64(image)).size(), input);
        QVERIFY(ImageToPngBase64(QImage()).isEmpty());
        QVERIFY(PngBase64ToImage("not a picture").isNull());
    }
};

QTEST_MAIN(TestBundleFormat)
#include "tst_bundleformat.moc"
