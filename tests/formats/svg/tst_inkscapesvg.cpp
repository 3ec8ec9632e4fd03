// Drawings saved the way Inkscape 1.2 saves them (tests/data/inkscape):
// layers, clones, texts set in style properties and a family that two
// foundries make. Each imports with the shapes and contours the file holds,
// within half a pixel of rsvg-convert's drawing of it, and its texts keep
// their place through a save and an open.
//
// The fonts are the test's own: DejaVu Sans (regular, bold, oblique) and
// "Kerfwerks Foundry Sans" in two foundries, blocks made with python3
// fontTools.
// The import sees them registered with the application; rsvg-convert sees
// the same files through a fontconfig configuration of its own, in which
// sans-serif is DejaVu Sans.

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/SVGTranslator.h"
#include "support/DxfFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/RsvgInk.h"
#include "support/SvgFixtures.h"
#include "support/TestData.h"
#include "support/TestSupport.h"
#include "support/TextTestFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace
{
const QString FoundryFamily = QStringLiteral("Kerfwerks Foundry Sans");

QString FixturePath(const QString& name)
{
    return TestDataPath(QStringLiteral("/inkscape/")) + name;
}

QByteArray ReadFixture(const QString& name)
{
    QFile file(FixturePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One leaf as the file describes it: its kind (paths open or closed), text
// and style for texts, and the colour it is filed under.
QString Describe(const Translator& reader, Shape* s)
{
    QString kind;
    switch (s->GetType())
    {
    case ShapeType_Rect:
        kind = QStringLiteral("rect");
        break;
    case ShapeType_Ellipse:
        kind = QStringLiteral("ellipse");
        break;
    case ShapeType_Bitmap:
        kind = QStringLiteral("image");
        break;
    case ShapeType_Path:
        kind = s->IsClosed() ? QStringLiteral("path closed") : QStringLiteral("path open");
        break;
    case ShapeType_Text:
    {
        const auto* t = static_cast<const TextShape*>(s);
        kind = QStringLiteral("text '%1' %2").arg(t->Str, t->font.basename);
        if (t->Bold)
            kind += QStringLiteral(" bold");
        if (t->Italic)
            kind += QStringLiteral(" italic");
        break;
    }
    default:
        kind = QStringLiteral("kind %1").arg(qint32(s->GetType()));
    }
    return kind + u' ' + FiledColour(reader, s);
}

// Each text shape's outline box, in millimetres.
QList<Rect2> TextBoxes(const QList<Shape*>& leaves)
{
    QList<Rect2> out;
    for (Shape* s : leaves)
    {
        if (s->GetType() == ShapeType_Text)
            out.append(s->GetBounds());
    }
    return out;
}

QString RectText(const Rect2& b)
{
    return QStringLiteral("%1 %2 %3 %4")
        .arg(double(b.x), 0, 'f', 4)
        .arg(double(b.y), 0, 'f', 4)
        .arg(double(b.Right()), 0, 'f', 4)
        .arg(double(b.Top()), 0, 'f', 4);
}
} // namespace

class TestInkscapeSvg : public QObject
{
    Q_OBJECT

    QTemporaryDir fontDir;
    QProcessEnvironment rsvgEnvironment;
    QString firstFoundry; // the foundry-qualified name Qt lists first

    // The preferences of these imports: rsvg-convert's 96 pixels per inch,
    // and DejaVu Sans where a family is not installed (sans-serif).
    static void SetPrefs(AppPrefsScope& prefs)
    {
        prefs.prefs.Svg96dpi = true;
        prefs.prefs.SvgAutoDpi = true;
        prefs.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
    }

private slots:
    void initTestCase()
    {
        EnsureLayerTables();
        QVERIFY(fontDir.isValid());
        const QString fonts = fontDir.filePath(QStringLiteral("fonts"));
        QVERIFY(QDir().mkpath(fonts));
        QStringList files;
        for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"})
        {
            const QString from = QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(name);
            const QString to = fonts + u'/' + QLatin1String(name);
            QVERIFY2(QFile::copy(from, to),
                     qPrintable(from + QStringLiteral(" is missing: run tools/install-deps.sh")));
            files.append(to);
        }
        for (const char* vendor : {"KWFA", "KWFB"})
        {
            QByteArray font;
            QString error;
            QVERIFY2(TextTestFonts::MakeBlockFont(FoundryFamily, QLatin1String(vendor), font, error),
                     qPrintable(error));
            const QString to = fonts + QStringLiteral("/foundry-%1.ttf").arg(QLatin1String(vendor));
            QFile out(to);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(font) == font.size());
            out.close();
            files.append(to);
        }
        for (const QString& file : std::as_const(files))
            QVERIFY2(QFontDatabase::addApplicationFont(file) >= 0, qPrintable(file));
        emit qGuiApp->fontDatabaseChanged();
        GetFontRegistry().RegisterSystemFonts();

        // Two foundries of one family: Qt names each with its foundry.
        QStringList listed;
        for (const QString& family : QFontDatabase::families())
            if (family.startsWith(FoundryFamily + QStringLiteral(" [")))
                listed.append(family);
        QVERIFY2(listed.size() == 2, qPrintable(QStringLiteral("Qt lists: ") + listed.join(u',')));
        firstFoundry = listed.first();

        const QString conf = fontDir.filePath(QStringLiteral("fonts.conf"));
        QFile config(conf);
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n<dir>" +
            fonts.toUtf8() + "</dir>\n<cachedir>" + fontDir.filePath(QStringLiteral("cache")).toUtf8() +
            "</cachedir>\n<alias><family>sans-serif</family><prefer><family>DejaVu Sans</family>"
            "</prefer></alias>\n</fontconfig>\n");
        config.close();
        rsvgEnvironment = QProcessEnvironment::systemEnvironment();
        rsvgEnvironment.insert(QStringLiteral("FONTCONFIG_FILE"), conf);
    }

    void importsAsRsvgDraws_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("leaves");
        const QString dejavu = QStringLiteral("DejaVu Sans");
        QTest::newRow("clones of a lone rectangle and circle")
            << "clone-lone-shapes.svg"
            << QStringList{"rect #ff0000", "ellipse #0000ff", "rect #ff0000", "ellipse #0000ff"};
        QTest::newRow("clone of a group")
            << "clone-group.svg"
            << QStringList{"rect #00ff00", "path open #000000", "rect #00ff00", "path open #000000"};
        QTest::newRow("clones of clones")
            << "clone-of-clone.svg" << QStringList{"rect #ff0000", "ellipse #0000ff", "rect #ff0000",
                                                   "rect #ff0000", "ellipse #0000ff", "ellipse #0000ff"};
        QTest::newRow("clones before their elements")
            << "use-before-element.svg"
            << QStringList{"rect #ff0000", "path closed #000000", "ellipse #000000",
                           "rect #ff0000", "path closed #000000", "ellipse #000000"};
        QTest::newRow("clone of an embedded image")
            << "clone-image.svg" << QStringList{"image #000000", "image #000000"};
        QTest::newRow("href without xlink")
            << "use-href.svg" << QStringList{"path open #ff00ff", "path open #ff00ff"};
        QTest::newRow("sans-serif") << "text-sans-serif.svg"
                                    << QStringList{"text 'Laser' " + dejavu + " #000000"};
        QTest::newRow("DejaVu Sans") << "text-dejavu-sans.svg"
                                     << QStringList{"text 'Wave W...' " + dejavu + " #000000"};
        QTest::newRow("bold in style")
            << "text-bold.svg" << QStringList{"text 'Bold line' " + dejavu + " bold #000000"};
        QTest::newRow("italic in style")
            << "text-italic.svg" << QStringList{"text 'Italic line' " + dejavu + " italic #000000"};
        QTest::newRow("plain, bold and italic lines")
            << "text-lines.svg"
            << QStringList{"text 'Wave' " + dejavu + " #000000",
                           "text 'Bold and wide' " + dejavu + " bold #000000",
                           "text 'Italy jig' " + dejavu + " italic #000000"};
        QTest::newRow("a family of two foundries")
            << "text-foundry.svg" << QStringList{"text 'Kerf' {first foundry} #000000"};
    }
    void importsAsRsvgDraws()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, leaves);
        AppPrefsScope prefs;
        SetPrefs(prefs);
        const QByteArray svg = ReadFixture(file);
        QVERIFY2(!svg.isEmpty(), qPrintable(FixturePath(file)));
        SVGTranslator reader;
        reader.quiet = true;
        std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
        QVERIFY2(root, "the import gave nothing");
        QStringList got;
        for (Shape* s : Leaves(root.get()))
            got.append(Describe(reader, s));
        leaves.replaceInStrings(QStringLiteral("{first foundry}"), firstFoundry);
        QCOMPARE(got, leaves);
        QVERIFY2(reader.warnings.isEmpty(), qPrintable(reader.warnings.join(u'\n')));

        // Rendered at 4 device pixels per pixel: the ink covers up to one
        // device pixel more than the outlines, and the hairlines of a
        // millimetre document are some 3.8 times as wide (their width is in
        // user units), under half a pixel in all.
        const RsvgInk reference = RenderRsvgInk(FixturePath(file), 4.0, true, rsvgEnvironment);
        QVERIFY2(reference.rendered, qPrintable(reference.error));
        QVERIFY2(reference.ink, "the fixture renders nothing");
        const QRectF ours = ImportBoxInPixels(root->GetBounds(), reference.zoom);
        const double apart = LargestEdgeDifference(ours, reference.box) / reference.zoom;
        QVERIFY2(apart <= 0.5,
                 qPrintable(QStringLiteral("rsvg-convert %1, import %2 (device pixels at zoom %3)")
                                .arg(BoxText(reference.box), BoxText(ours))
                                .arg(reference.zoom)));
    }

    // A family is found by its name whatever foundry Qt lists it with; the
    // names with a foundry still find their own.
    void familiesWithFoundries()
    {
        const FontRegistry& registry = GetFontRegistry();
        QVERIFY(registry.ContainsSystem(FoundryFamily));
        QCOMPARE(registry.FindSystem(FoundryFamily).basename, firstFoundry);
        QCOMPARE(registry.Find(FoundryFamily.toUpper()).basename, firstFoundry);
        const QString second = QFontDatabase::families().filter(FoundryFamily + QStringLiteral(" [")).last();
        QVERIFY(second != firstFoundry);
        QCOMPARE(registry.FindSystem(second).basename, second);
        // A name stored with a foundry this system does not list finds the
        // family; one stored with a foundry where the system lists none, too.
        QCOMPARE(registry.FindSystem(FoundryFamily + QStringLiteral(" [NONE]")).basename, firstFoundry);
        QCOMPARE(registry.FindSystem(QStringLiteral("DejaVu Sans [KWFA]")).basename,
                 QStringLiteral("DejaVu Sans"));
        QVERIFY(!registry.ContainsSystem(QStringLiteral("No Such Family [KWFA]")));
    }

    // The project reader finds a text's family by its name, with or without
    // the foundry it was stored with.
    void projectTextsFindTheirFamily_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("bare family") << FoundryFamily;
        QTest::newRow("family with the second foundry") << QStringLiteral("{second}");
        QTest::newRow("family with a foundry not listed") << FoundryFamily + QStringLiteral(" [URW ]");
    }
    void projectTextsFindTheirFamily()
    {
        QFETCH(QString, stored);
        const QString second = QFontDatabase::families().filter(FoundryFamily + QStringLiteral(" [")).last();
        stored.replace(QStringLiteral("{second}"), second);
        ProjectTestScope scope;
        scope.Start();
        {
            Project doc;
            SetCurrentProject(&doc);
            const QByteArray file = ProjectText(
                QStringLiteral(
                    "<Shape Type=\"Text\" CutIndex=\"0\" Font=\"%1,-1,100,5,50,0,0,0,0,0\" Str=\"Kerf\" "
                    "H=\"10\" LS=\"0\" LnS=\"0\" Ah=\"0\" Av=\"2\" Weld=\"1\"><XForm>1 0 0 1 0 0</XForm>"
                    "</Shape>")
                    .arg(stored));
            QVERIFY(LoadFromBytes(doc, file));
            auto* text = static_cast<TextShape*>(ShapeAt(doc, 0));
            QVERIFY(text && text->GetType() == ShapeType_Text);
            QVERIFY2(doc.loadMessages.isEmpty(), qPrintable(doc.loadMessages.join(u'\n')));
            const QString expected = stored == second ? second : firstFoundry;
            QCOMPARE(text->font.basename, expected);
        }
        QVERIFY(scope.Finish());
    }

    // A DXF text style names the family's font file.
    void dxfStylesFindTheFamily()
    {
        AppPrefsScope prefs;
        SetPrefs(prefs);
        const QByteArray text = "0\nTEXT\n8\n0\n10\n10\n20\n20\n40\n2.5\n1\nKerf\n7\nMine\n";
        const QByteArray style =
            DxfSection("TABLES", "0\nTABLE\n2\nSTYLE\n0\nSTYLE\n2\nMINE\n3\n" + FoundryFamily.toUtf8() +
                                     ".ttf\n40\n0\n41\n1\n0\nENDTAB\n");
        auto root = ImportDxf(DxfEntities(text, style));
        const QList<TextShape*> texts = LeavesOf<TextShape>(root.get(), ShapeType_Text);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first()->font.basename, firstFoundry);
    }

    // An imported text lies where the file put it after a save and an open.
    void textsKeepTheirPlaceThroughSaveAndOpen_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint32>("format");
        QTest::newRow("lines, kwrk") << "text-lines.svg" << qint32(0);
        QTest::newRow("lines, kwrk2") << "text-lines.svg" << qint32(1);
        QTest::newRow("sans-serif") << "text-sans-serif.svg" << qint32(1);
        QTest::newRow("foundry") << "text-foundry.svg" << qint32(1);
    }
    void textsKeepTheirPlaceThroughSaveAndOpen()
    {
        QFETCH(QString, file);
        QFETCH(qint32, format);
        ProjectTestScope scope;
        scope.Start();
        scope.prefs.Svg96dpi = true;
        scope.prefs.DefaultFontName = QStringLiteral("DejaVu Sans");
        {
            QList<Rect2> before;
            QByteArray saved;
            {
                Project doc;
                SetCurrentProject(&doc);
                const QByteArray svg = ReadFixture(file);
                SVGTranslator reader;
                reader.quiet = true;
                std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
                QVERIFY(root);
                before = TextBoxes(Leaves(root.get()));
                QVERIFY(!before.isEmpty());
                doc.AppendShape(root.release(), true);
                saved = SaveToBytes(doc, format);
                QVERIFY(!saved.isEmpty());
                SetCurrentProject(nullptr);
            }
            Project back;
            SetCurrentProject(&back);
            QVERIFY(LoadFromBytes(back, saved));
            QVERIFY2(back.loadMessages.isEmpty(), qPrintable(back.loadMessages.join(u'\n')));
            QList<Shape*> leaves;
            for (Shape* s : MinListRange<Shape>(back.shapes))
                leaves += Leaves(s);
            for (Shape* s : std::as_const(leaves))
                QVERIFY(s->GetType() != ShapeType_Text || !static_cast<TextShape*>(s)->HasBackupPath);
            const QList<Rect2> after = TextBoxes(leaves);
            QCOMPARE(after.size(), before.size());
            for (qsizetype i = 0; i < after.size(); ++i)
            {
                const Rect2& a = after.at(i);
                const Rect2& b = before.at(i);
                const float apart =
                    std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.Right() - b.Right()),
                              std::fabs(a.Top() - b.Top())});
                QVERIFY2(apart <= 0.01f && a.width > 1.0f,
                         qPrintable(QStringLiteral("saved %1, opened %2").arg(RectText(b), RectText(a))));
            }
            SetCurrentProject(nullptr);
        }
        QVERIFY(scope.Finish());
    }
};

QTEST_MAIN(TestInkscapeSvg)
#include "tst_inkscapesvg.moc"
