/*
 * Runs Nesting against a small document and checks what it hands to the nesting page and what it
 * does with the file that comes back. NestFixture ties a document, temporary folders and a
 * scripted UI together. A test sets the UI's callbacks first and then calls Run, which exports the
 * outlines, opens the page, shows the waiting message, asks for the nested file and applies its
 * placements as an undo step. The callbacks fire inside Run, so they are the place to look at the
 * exported file, which is gone once Run returns. One test feeds XML straight to ReadNestedSvg
 * instead.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/KWFont.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/Nesting.h"
#include "support/DocumentFixture.h"
#include "support/PathFixtures.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace
{
// The desktop as a script: records what the hand-off does and plays the
// nesting page when the file chooser opens.
class ScriptedNestingUi : public NestingUi
{
public:
    void CopyToClipboard(const QString& text) override { clipboard = text; }
    bool OpenUrl(const QUrl& url) override
    {
        // Recorded before the attempt, so an address that then fails to open is in the list as
        // well.
        opened.append(url);
        // The desktop's own answer: on the offscreen platform no browser
        // shows anything, unless a handler for the scheme is installed.
        return desktopOpens ? DesktopNestingUi().OpenUrl(url) : true;
    }
    void ShowInfo(const QString& title, const QString& text) override
    {
        // Title and text are joined with a bar so that one string comparison covers both. The
        // message is stored before the callback runs, and the callback runs while the exported
        // file still exists.
        infos.append(title + u'|' + text);
        if (onInfo)
            onInfo();
    }
    void ShowWarning(const QString& title, const QString& text) override
    {
        warnings.append(title + u'|' + text);
    }
    QString ChooseFile(const QString& caption, const QString& start, const QString& filter) override
    {
        chooser.append(caption + u'|' + start + u'|' + filter);
        // Without a page callback the answer is a null string, which plays the user cancelling the
        // chooser. The tests that set no page rely on this.
        return page ? page(start) : QString();
    }

    bool desktopOpens = false;
    QString clipboard;
    QList<QUrl> opened;
    QStringList infos;
    QStringList warnings;
    QStringList chooser;
    std::function<void()> onInfo;
    // Given the exported file, writes the nested one and names it.
    std::function<QString(const QString&)> page;
};

struct ExportedPath
{
    QString id;
    Rect2 box; // of the path data, in the file's coordinates
};

// Reads the path elements back in document order. A file that cannot be opened or parsed gives an
// empty list, which the callers notice through their outline counts.
QList<ExportedPath> ReadExported(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QDomDocument doc;
    doc.setContent(f.readAll());
    QList<ExportedPath> out;
    // Command letters are skipped and only numbers are kept: "M0.5,1L-2,3" gives 0.5, 1, -2, 3.
    // This relies on path data made of absolute x,y pairs without exponents; "1e-5" would be read
    // as 1 and -5.
    static const QRegularExpression number(QStringLiteral("-?[0-9.]+"));
    const QDomNodeList paths = doc.elementsByTagName(QStringLiteral("path"));
    for (int i = 0; i < paths.size(); ++i)
    {
        const QDomElement e = paths.at(i).toElement();
        QList<float> values;
        for (const auto& m : number.globalMatch(e.attribute("d")))
            values.append(m.captured().toFloat());
        // Starts at the first point, not at an empty box, so the origin is not drawn in by
        // accident. value() yields 0 where the data has no number. The loop then takes pairs and
        // ignores an odd number at the end; control points of curves would count like corners.
        Rect2 box(Point2(values.value(0), values.value(1)));
        for (qsizetype k = 0; k + 1 < values.size(); k += 2)
            box.Include(Point2(values[k], values[k + 1]));
        out.append({e.attribute("id"), box});
    }
    return out;
}

// A nested result: one path element per id with the given transform.
QString WriteNested(const QTemporaryDir& dir, const QList<QPair<QString, QString>>& placements)
{
    QString body;
    // The path data is a dummy, since a placement is read from id and transform alone. Both
    // strings go into one arg() call, so a percent sign in the first is not taken for a
    // placeholder of the second.
    for (const auto& [id, transform] : placements)
        body += QStringLiteral("<path id=\"%1\" transform=\"%2\" d=\"M0,0L1,0\"/>").arg(id, transform);
    return WriteTestFile(
        dir, "nested.svg",
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><g>%1</g></svg>").arg(body).toUtf8());
}

// Compares position and size separately with an absolute tolerance, because coordinates that went
// through SVG text and float transforms need not match to the last bit.
bool Near(const Rect2& a, const Rect2& b, float tolerance = 1e-3f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.width - b.width) <= tolerance && std::fabs(a.height - b.height) <= tolerance;
}

Rect2 Moved(const Rect2& r, const Point2& d)
{
    return Rect2(r.x + d.x, r.y + d.y, r.width, r.height);
}

// The members' order matters: nesting keeps working with the address of ui, so ui is declared
// before it and destroyed after it. The two folders are separate so that the nested file a test
// writes to pageFolder never counts in FolderEmpty, which is about the exported file in folder.
struct NestFixture : DocumentFixture
{
    NestFixture() : nesting(&ui)
    {
        nesting.exportFolder = folder.path();
        nesting.pageUrl = QUrl(QStringLiteral("https://nest.example/page"));
    }
    bool FolderEmpty() const { return QDir(folder.path()).entryList(QDir::Files).isEmpty(); }

    AppPrefsScope prefs;
    QTemporaryDir folder;
    QTemporaryDir pageFolder;
    ScriptedNestingUi ui;
    Nesting nesting;
};
} // namespace

class TestNesting : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, when the local fixture is
    // already destroyed. A shape still alive here was leaked by the document, its undo steps or
    // the test.
    void cleanup() { QCOMPARE(Shape::LiveShapeCount(), 0); }

    void outlinesGoOutAndPlacementsComeBack();
    void mirrorFlagsTurnThePlacement_data();
    void mirrorFlagsTurnThePlacement();
    void cancelledChooserLeavesNothing();
    void onlyWebAddressesAreOpened_data();
    void onlyWebAddressesAreOpened();
    void badNestedFilesChangeNothing_data();
    void badNestedFilesChangeNothing();
    void nestedGroupsCombineTheirTransforms();
    void groupMembersAndTextsMoveWhole();
    void unwritableFolderIsReported();
    void pageThatDoesNotOpenIsNotAwaited_data();
    void pageThatDoesNotOpenIsNotAwaited();
};

void TestNesting::outlinesGoOutAndPlacementsComeBack()
{
    NestFixture doc;
    PathShape* a = doc.Add(MakeSquare(0, 0, 10));
    PathShape* circle = doc.Add(MakeCircle(Point2(5, 5), 2));
    PathShape* b = doc.Add(MakeSquare(30, 0, 10));
    const Rect2 aBox = a->GetBounds();
    const Rect2 circleBox = circle->GetBounds();
    const Rect2 bBox = b->GetBounds();

    QList<ExportedPath> exported;
    QString exportedFile;
    // The export has to be read during the wait, as Run removes it before returning. A failing
    // check in here leaves only the lambda; the test is marked as failed but Run carries on.
    doc.ui.onInfo = [&]()
    {
        exportedFile = doc.folder.filePath("KerfwerksNest.svg");
        exported = ReadExported(exportedFile);
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), exportedFile});
        QVERIFY2(xmllint.waitForFinished(30000), "xmllint is missing: run tools/install-deps.sh");
        QCOMPARE(xmllint.exitCode(), 0);
    };
    doc.ui.page = [&](const QString&)
    {
        QString idA;
        // Finds the first square by position, not by assuming its id. Grown by 0.5, its left edge
        // is at -0.5 and that of the other at 29.5, so 5 separates them.
        for (const ExportedPath& p : exported)
            if (p.box.x < 5)
                idA = p.id;
        // Only the first square gets a placement. The second is missing from the nested file and
        // must therefore stay where it is.
        return WriteNested(doc.pageFolder, {{idA, "translate(0, 10)"}});
    };
    doc.nesting.Run({a, circle, b});

    // Two outlines with numeric ids, each grown by half the part spacing;
    // the circle inside the first is not among them.
    QCOMPARE(exported.size(), 2);
    QCOMPARE(exported[0].id, QStringLiteral("1"));
    QCOMPARE(exported[1].id, QStringLiteral("2"));
    for (const ExportedPath& p : exported)
    {
        // The first square spans 0 to 10, so its grown outline runs from -0.5 to 10.5, a width and
        // height of 11.
        const Rect2 source = p.box.x < 5 ? aBox : bBox;
        QVERIFY2(
            Near(p.box, Rect2(source.x - 0.5f, source.y - 0.5f, 10.5f + 0.5f, 11.0f), 0.01f),
            qPrintable(QString("%1 %2 %3 %4").arg(p.box.x).arg(p.box.y).arg(p.box.width).arg(p.box.height)));
    }
    QCOMPARE(doc.ui.clipboard, QDir::toNativeSeparators(exportedFile));
    QCOMPARE(doc.ui.opened, QList<QUrl>{QUrl("https://nest.example/page")});
    QCOMPARE(
        doc.ui.infos,
        QStringList{"Waiting for nesting...|The filename to import has been copied to the Clipboard.  Click "
                    "OK when nesting is complete."});
    QCOMPARE(doc.ui.chooser, QStringList{"Import Nested SVG|" + exportedFile + "|SVG files (*.svg)"});
    QVERIFY(doc.FolderEmpty()); // the hand-off file is gone

    // Down 10 on the page (y down) is down 10 in the document (y up); the
    // circle inside the first square goes with it, sizes stay.
    QVERIFY(Near(a->GetBounds(), Moved(aBox, Point2(0, -10))));
    QVERIFY(Near(circle->GetBounds(), Moved(circleBox, Point2(0, -10))));
    QCOMPARE(b->GetBounds(), bBox);
    // The square and its circle move in a single undo step, so the one Undo below has to bring
    // both back.
    QCOMPARE(doc.Stack()->UndoList().Count(), 1);
    QCOMPARE(doc.Stack()->GetUndoName(), QStringLiteral("Nest Shapes"));
    doc.Stack()->Undo();
    QCOMPARE(a->GetBounds(), aBox);
    QCOMPARE(circle->GetBounds(), circleBox);
}

void TestNesting::mirrorFlagsTurnThePlacement_data()
{
    QTest::addColumn<bool>("mirrorX");
    QTest::addColumn<bool>("mirrorY");
    QTest::addColumn<QString>("transform");
    QTest::addColumn<Point2>("delta");
    // The delta is in document units. With both mirrors off, y changes sign and x does not: a page
    // move of (3, 10) becomes (3, -10).
    QTest::newRow("page y down is document y down") << false << false << "translate(3, 10)" << Point2(3, -10);
    QTest::newRow("page up, y mirror off: document up")
        << false << false << "translate(0,-10)" << Point2(0, 10);
    QTest::newRow("y mirror: same sense") << false << true << "translate(3, 10)" << Point2(3, 10);
    // Mirroring x negates x, while y still turns because its mirror is off: (3, 10) becomes (-3,
    // -10).
    QTest::newRow("x mirror: x turned") << true << false << "translate(3, 10)" << Point2(-3, -10);
}

void TestNesting::mirrorFlagsTurnThePlacement()
{
    QFETCH(bool, mirrorX);
    QFETCH(bool, mirrorY);
    QFETCH(QString, transform);
    QFETCH(Point2, delta);
    NestFixture doc;
    doc.prefs.prefs.DeviceMirrorX = mirrorX;
    doc.prefs.prefs.DeviceMirrorY = mirrorY;
    doc.nesting.partSpacing = 0.0f;
    PathShape* square = doc.Add(MakeSquare(20, 20, 10));
    const Rect2 before = square->GetBounds();
    // A single exported shape gets id 1, so the reply can name it without reading the export.
    doc.ui.page = [&](const QString&) { return WriteNested(doc.pageFolder, {{"1", transform}}); };
    doc.nesting.Run({square});
    QVERIFY(Near(square->GetBounds(), Moved(before, delta)));
}

void TestNesting::cancelledChooserLeavesNothing()
{
    NestFixture doc;
    PathShape* square = doc.Add(MakeSquare(0, 0, 10));
    bool fileDuringWait = false;
    // Proves that the file was there during the wait; otherwise the empty folder afterwards would
    // also fit an export that never happened.
    doc.ui.onInfo = [&]() { fileDuringWait = !doc.FolderEmpty(); };
    doc.nesting.Run({square});
    QVERIFY(fileDuringWait);
    QCOMPARE(doc.ui.chooser.size(), 1);
    QVERIFY(doc.FolderEmpty());
    QVERIFY(!doc.Stack()->CanUndo());
    QCOMPARE(square->GetBounds(), Rect2(0, 0, 10, 10));
}

void TestNesting::onlyWebAddressesAreOpened_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://nest.example/app?x=1" << true;
    QTest::newRow("http") << "http://localhost:8080/" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://nest.example/" << true;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("other program") << "ftp://nest.example/" << false;
    // The scheme alone is not enough: this address has an empty host. The next row has no scheme
    // at all.
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("plain path") << "/usr/bin/xterm" << false;
    QTest::newRow("empty") << "" << false;
}

void TestNesting::onlyWebAddressesAreOpened()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    NestFixture doc;
    // The address comes from the preferences.
    doc.nesting.pageUrl = QUrl();
    // With the fixture's own address cleared above, Nesting falls back to this preference.
    doc.prefs.prefs.NestingPageUrl = address;
    PathShape* square = doc.Add(MakeSquare(0, 0, 10));
    bool exported = false;
    doc.ui.onInfo = [&]() { exported = !doc.FolderEmpty(); };
    doc.nesting.Run({square});
    if (allowed)
    {
        QCOMPARE(doc.ui.opened.size(), 1);
        QVERIFY(exported);
        QVERIFY(doc.ui.warnings.isEmpty());
    }
    else
    {
        // A refused address stops Run before the wait: no page, no message, no chooser, just the
        // warning.
        QVERIFY(doc.ui.opened.isEmpty());
        QVERIFY(doc.ui.infos.isEmpty() && doc.ui.chooser.isEmpty());
        QCOMPARE(doc.ui.warnings,
                 QStringList{"Nesting|The nesting page address must be an http or https address. Set it under "
                             "Edit > Settings > Import / Export."});
    }
    QVERIFY(doc.FolderEmpty());
    QVERIFY(!doc.Stack()->CanUndo());
}

void TestNesting::badNestedFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    // True where the file parses as XML: Run then pushes its undo step even if no shape moves. A
    // file that cannot be parsed leaves the undo stack empty.
    QTest::addColumn<bool>("stepPushed");
    QTest::newRow("not XML") << QByteArray("this is no svg <<<") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("ids that are no numbers")
        << QByteArray("<svg><path id=\"part-1\" transform=\"translate(5,5)\"/><path id=\"0\" "
                      "transform=\"translate(5,5)\"/></svg>")
        << true;
    // 3e38 still fits a float, whose maximum is about 3.4e38, but ten times that does not, so the
    // combined transform overflows although each number in it is readable.
    QTest::newRow("a transform that is not finite")
        << QByteArray("<svg><path id=\"1\" transform=\"scale(10) translate(3e38, 0)\"/></svg>") << true;
    // Each entity repeats the one before ten times: a has 10 characters, b 100, and f would have
    // 1,000,000. The file is expected to be turned down as unreadable, so no step is pushed.
    QTest::newRow("entity expansion")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                      "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                      "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                      "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>"
                      "<svg><path id=\"1\" transform=\"&f;\"/></svg>")
        << false;
}

void TestNesting::badNestedFilesChangeNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, stepPushed);
    NestFixture doc;
    PathShape* square = doc.Add(MakeSquare(0, 0, 10));
    doc.ui.page = [&](const QString&) { return WriteTestFile(doc.pageFolder, "nested.svg", content); };
    doc.nesting.Run({square});
    QCOMPARE(square->GetBounds(), Rect2(0, 0, 10, 10));
    QCOMPARE(doc.Stack()->CanUndo(), stepPushed);
    QVERIFY(doc.FolderEmpty());
}

void TestNesting::nestedGroupsCombineTheirTransforms()
{
    // No UI is needed, as ReadNestedSvg is called directly and shows no dialogs here.
    Nesting nesting(nullptr);
    QDomDocument doc;
    // Elements with and without the svg prefix are mixed, and both kinds must be followed. The
    // rect and the path without an id must not produce a placement.
    QVERIFY(doc.setContent(
        QByteArray("<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\" transform=\"scale(2)\">"
                   "<svg:g transform=\"translate(5,0)\"><g transform=\"rotate(90)\">"
                   "<svg:path id=\"7\" transform=\"translate(1,0)\"/><rect id=\"8\"/><path/></g></svg:g>"
                   "<path id=\"9\"/></svg:svg>")));
    nesting.ReadNestedSvg(doc.documentElement(), XForm());
    QCOMPARE(nesting.placementOfId.keys(), (QList<qint32>{7, 9}));
    // (0, 0): moved by 1, turned to (0, 1), moved to (5, 1), scaled by 2.
    QCOMPARE(nesting.placementOfId.value(7).Map(Point2(0, 0)), Point2(10, 2));
    // Path 9 sits outside the groups, so only the root's scale applies to it.
    QCOMPARE(nesting.placementOfId.value(9).Map(Point2(1, 1)), Point2(2, 2));

    // Groups nested beyond reason are not followed.
    QByteArray deep = "<svg>";
    for (int i = 0; i < 400; ++i)
        deep += "<g>";
    deep += "<path id=\"3\"/>";
    for (int i = 0; i < 400; ++i)
        deep += "</g>";
    deep += "</svg>";
    QVERIFY(doc.setContent(deep));
    // A fresh object, because the first one still holds placements 7 and 9. The path below 400
    // groups must be dropped altogether, not placed with part of its transforms.
    Nesting second(nullptr);
    second.ReadNestedSvg(doc.documentElement(), XForm());
    QVERIFY(second.placementOfId.isEmpty());
}

void TestNesting::groupMembersAndTextsMoveWhole()
{
    NestFixture doc;
    doc.nesting.partSpacing = 0.0f;
    auto* group = doc.Add(new GroupShape);
    PathShape* member = MakeSquare(0, 0, 10);
    group->AddChild(member, true);
    group->SetTransform(XForm(0, 1, -1, 0, 50, 0)); // a quarter turn, then (50, 0)
    auto* text = doc.Add(new TextShape);
    text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    text->H = 10.0f;
    text->SetText(QStringLiteral("oi"));
    text->SetTransform(XForm::FromTranslation(Point2(100, 0)));
    const Rect2 memberBox = member->GetBounds();
    const Rect2 textBox = text->GetBounds();

    int outlines = 0;
    doc.ui.page = [&](const QString& exported)
    {
        QList<QPair<QString, QString>> all;
        // The chooser starts at the exported file, so its path arrives here while the file still
        // exists. Each outline gets the same translation, which lets the text, made of several
        // outlines, move as one piece.
        for (const ExportedPath& p : ReadExported(exported))
            all.append({p.id, QStringLiteral("translate(0,10)")});
        outlines = int(all.size());
        return WriteNested(doc.pageFolder, all);
    };
    doc.nesting.Run({group, text});
    // The square, and the text's "o" and "i" (with its dot); the hole of the
    // "o" lies inside.
    QCOMPARE(outlines, 4);
    QVERIFY(Near(member->GetBounds(), Moved(memberBox, Point2(0, -10))));
    QCOMPARE(member->parent, group);
    // The move has to land on the member itself: the group keeps its quarter turn and offset, and
    // the member stays its child, although its placement was given in page directions.
    QCOMPARE(group->transform, XForm(0, 1, -1, 0, 50, 0));
    QVERIFY(Near(text->GetBounds(), Moved(textBox, Point2(0, -10))));
}

// Without its hand-off file the page has nothing to nest: the user is told
// and no page opens.
void TestNesting::unwritableFolderIsReported()
{
    NestFixture doc;
    // The parent folder does not exist, so the file cannot be created there. That no page was
    // opened shows that the export is written first.
    doc.nesting.exportFolder = doc.folder.filePath(QStringLiteral("missing/below"));
    PathShape* square = doc.Add(MakeSquare(0, 0, 10));
    doc.nesting.Run({square});
    QVERIFY(doc.ui.opened.isEmpty());
    QVERIFY(doc.ui.infos.isEmpty() && doc.ui.chooser.isEmpty());
    QCOMPARE(doc.ui.warnings.size(), 1);
    // The middle of the message holds the temporary folder's path, which differs from run to run,
    // so only its start and end are compared.
    QVERIFY2(doc.ui.warnings.first().startsWith(
                 QStringLiteral("Nesting|The file for the nesting page could not be written:\n")),
             qPrintable(doc.ui.warnings.first()));
    QVERIFY(doc.ui.warnings.first().endsWith(QStringLiteral("KerfwerksNest.svg")));
    QVERIFY(!doc.Stack()->CanUndo());
}

// Stands in for the browser: the page "opens" here.
class PageHandler : public QObject
{
    Q_OBJECT

public:
    // Filled through Show, which must remain a slot: QDesktopServices looks the handler's method
    // up by name.
    QList<QUrl> shown;

public slots:
    void Show(const QUrl& url) { shown.append(url); }
};

void TestNesting::pageThatDoesNotOpenIsNotAwaited_data()
{
    QTest::addColumn<bool>("browser");
    QTest::newRow("no browser") << false;
    QTest::newRow("a handler for the address") << true;
}

// With nothing to show the page the user is told, naming the address, and
// nothing waits for a nesting that cannot happen.
void TestNesting::pageThatDoesNotOpenIsNotAwaited()
{
    QFETCH(bool, browser);
    // Elsewhere the desktop would open a real browser.
    if (!browser && QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("needs the offscreen platform, which has no browser");
    NestFixture doc;
    // Lets the address go on to DesktopNestingUi, so the real answer of the desktop decides
    // whether Run waits.
    doc.ui.desktopOpens = true;
    PageHandler handler;
    if (browser)
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &handler, "Show");
    // Declared after handler and so run before handler is destroyed, also when a failed check
    // returns early. Otherwise QDesktopServices would keep a handler that no longer exists for
    // later tests.
    auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
    PathShape* square = doc.Add(MakeSquare(0, 0, 10));
    doc.nesting.Run({square});
    const QUrl page(QStringLiteral("https://nest.example/page"));
    QCOMPARE(doc.ui.opened, QList<QUrl>{page});
    if (browser)
    {
        QCOMPARE(handler.shown, QList<QUrl>{page});
        QVERIFY(doc.ui.warnings.isEmpty());
        QCOMPARE(doc.ui.infos.size(), 1);
        QVERIFY(doc.ui.infos.first().startsWith(QStringLiteral("Waiting for nesting...|")));
        QCOMPARE(doc.ui.chooser.size(), 1);
    }
    else
    {
        QCOMPARE(
            doc.ui.warnings,
            QStringList{QStringLiteral("Nesting|The nesting page could not be opened in a web browser:\n") +
                        page.toString()});
        QVERIFY(doc.ui.infos.isEmpty());
        QVERIFY(doc.ui.chooser.isEmpty());
    }
    QVERIFY(doc.FolderEmpty());
    // Holds in both rows: without a browser Run stops at the warning, and with one the chooser is
    // cancelled because no page callback is set.
    QVERIFY(!doc.Stack()->CanUndo());
    QCOMPARE(square->GetBounds(), Rect2(0, 0, 10, 10));
}

// Supplies main() with the application object. The moc include after it is needed because classes
// with Q_OBJECT are defined in a .cpp; without it their meta-object code would be missing at link
// time.
QTEST_MAIN(TestNesting)
#include "tst_nesting.moc"
