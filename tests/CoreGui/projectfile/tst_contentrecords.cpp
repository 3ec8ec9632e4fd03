// Records of texts, bar codes, bitmaps and 3-D models: what each writes,
// the older names and version gates it reads, and their round trips.

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/BarCodeTypes.h"
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/ModelShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "support/BadInputFixtures.h"
#include "support/ProjectFixtures.h"
#include "support/TestData.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{
// Every start element named `name`, with its attributes in file order.
QList<QXmlStreamAttributes> Elements(const QByteArray& xml, const QString& name)
{
    // An element is found at any depth, so nested ones count too. The reader also reports its end
    // on malformed XML, in which case the list holds what came before the error.
    QList<QXmlStreamAttributes> found;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            found << reader.attributes();
    return found;
}

// The order of the file is kept, because some tests check where an attribute stands and not just
// that it is there.
QStringList Names(const QXmlStreamAttributes& attrs)
{
    QStringList names;
    for (const QXmlStreamAttribute& a : attrs)
        names << a.qualifiedName().toString();
    return names;
}

// The texts of every element named `name`.
QStringList ElementTexts(const QByteArray& xml, const QString& name)
{
    // readElementText moves the reader on to the matching end tag. Text of child elements is
    // joined in, and a child of the same name does not get an entry of its own.
    QStringList texts;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            texts << reader.readElementText(QXmlStreamReader::IncludeChildElements);
    return texts;
}

// Gives the encoded bytes of a picture, for tests that put an image into a file or into a "Data"
// attribute.
QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Dark and light runs three pixels wide that swap with each row: pixel (0, 0) gives 0 and is dark,
// (3, 0) gives 1 and is light, (3, 1) gives 2 and is dark again. 2000 dots per metre are 2 per
// millimetre, so a picture of 30 x 20 pixels measures 15 x 10 mm.
QImage Stripes(int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, ((x / 3 + y) % 2) ? qRgb(230, 230, 230) : qRgb(20, 20, 20));
    image.setDotsPerMeterX(2000);
    image.setDotsPerMeterY(2000);
    return image;
}

// A stored outline of three vertices and two lines. It is far simpler than the glyphs of a word,
// so a primitive count of 2 shows that this outline was used.
const QString kBackup = QStringLiteral(
    "<BackupPath Type=\"Path\"><V vx=\"0\" vy=\"0\"/><V vx=\"5\" vy=\"0\"/><V vx=\"5\" vy=\"5\"/>"
    "<P T=\"L\" p0=\"0\" p1=\"1\"/><P T=\"L\" p0=\"1\" p1=\"2\"/><XForm>1 0 0 1 0 0</XForm></BackupPath>");

// Option 1 as the symbology sets it by default.
constexpr qint32 TypeDefault = -1000;

// Null when the project is empty or when its first shape is something other than a text.
TextShape* FirstText(const Project& doc)
{
    return dynamic_cast<TextShape*>(doc.FirstShape());
}
} // namespace

// Fonts and layer tables are set up once for the whole run, while the workspace size and the
// project scope are set up anew around each test function and each data row. Tests with a "_data"
// partner run once per row of it.
class TestContentRecords : public QObject
{
    Q_OBJECT

private slots:
    // When a check fails here Qt Test skips the test functions, so a machine without DejaVu Sans
    // reports that one reason and not a long series of layout differences.
    void initTestCase()
    {
        QVERIFY(InitLayerTables());
        GetFontRegistry().RegisterSystemFonts();
        QVERIFY2(GetFontRegistry().ContainsSystem(QStringLiteral("DejaVu Sans")), "DejaVu Sans is not installed");
    }
    void cleanupTestCase() { FreeLayerTables(); }
    // The workspace size is a global value, so it is given the same 400 x 300 before each run,
    // whatever ran earlier.
    void init()
    {
        scope.Start();
        GetAppGlobals().workspace.activeSize = Point2(400, 300);
    }
    // QVERIFY returns from the function when it fails. The workspace size is therefore put back
    // before the scope is checked.
    void cleanup()
    {
        GetAppGlobals().workspace.activeSize = Point2(0, 0);
        QVERIFY(scope.Finish());
    }

    void systemFontWritesTenValues();
    void fontFoundByFamilyInAnyCase();
    void shxFontWritesFlagsFirst();
    void versionGates_data();
    void versionGates();
    void missingFontKeepsItsText();
    void bendOffKeepsPoints();
    void freeTextsFollowTheMirroring();
    void emptyTextIsNotWritten();
    void reopenedTextKeepsItsOutline_data();
    void reopenedTextKeepsItsOutline();

    void barCodeOlderNames_data();
    void barCodeOlderNames();
    void barCodeWritesOnlyTheOptionsItHas();
    void logoSurvivesBothForms_data();
    void logoSurvivesBothForms();

    void sharedImagesWrittenOnce();
    void kwrkEmbedsEveryImage();
    void originalBytesAreKept();
    void generatedImageSavesTheSamePng();
    void emptyDataLoadsTheFile();
    void bitmapCannotMaskItself();
    void unknownHashKeepsAnEmptyBitmap();

    void legacyTextsLayOutAt100_data();
    void legacyTextsLayOutAt100();
    void bentTextLoadsWithoutItsLayout();
    void giantTextsAreWeldedAtABoundedSize();

    void imageValuesHeldToTheirControls_data();
    void imageValuesHeldToTheirControls();
    void undecodableImageIsKept_data();
    void undecodableImageIsKept();
    void undecodableSharedImageIsKept();
    void missingImageFileKeepsItsPath_data();
    void missingImageFileKeepsItsPath();

    void modelMeshTexts();
    void modelRoundTrip_data();
    void modelRoundTrip();
    void badFacesAreDropped();

private:
    // Started in init and finished in cleanup. Its preferences can be changed by a test, as
    // freeTextsFollowTheMirroring does with DeviceMirrorX.
    ProjectTestScope scope;
};

// Saves in form 0, which the data rows further down call "kwrk"; form 1 is "kwrk2". The "Font"
// attribute of a system font is a comma-separated text of ten values, and "FontFlags" is left out
// altogether.
void TestContentRecords::systemFontWritesTenValues()
{
    Project doc;
    auto* text = new TextShape;
    text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    text->Bold = true;
    text->Italic = true;
    text->SetText(QStringLiteral("A"));
    text->H = 5;
    doc.AppendShape(text, true);
    const QByteArray bytes = SaveToBytes(doc, 0);
    const QList<QXmlStreamAttributes> shapes = Elements(bytes, QStringLiteral("Shape"));
    QCOMPARE(shapes.size(), 1);
    QVERIFY(!shapes.first().hasAttribute(QStringLiteral("FontFlags")));
    const QStringList values = shapes.first().value(QStringLiteral("Font")).toString().split(QLatin1Char(','));
    QCOMPARE(values.size(), 10);
    QCOMPARE(values.at(0), QStringLiteral("DejaVu Sans"));
    QCOMPARE(values.at(4), QStringLiteral("75")); // bold on the older scale
    QCOMPARE(values.at(5), QStringLiteral("1"));  // italic
    QCOMPARE(values.at(9), QStringLiteral("0"));
    QCOMPARE(Names(shapes.first()).last(), QStringLiteral("HasBackupPath"));
    KW_VERIFY_XMLLINT(bytes);

    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    QVERIFY(back.loadMessages.isEmpty());
    // Compared in lower case, so the check does not depend on which capitals the registry keeps
    // for the family.
    QCOMPARE(FirstText(back)->font.basename.toLower(), QStringLiteral("dejavu sans"));
}

// The family is spelled "DEJAVU sans" in the file. An empty message list shows that the lookup
// succeeded, and the type check shows that the match is the system font and not an SHX one.
void TestContentRecords::fontFoundByFamilyInAnyCase()
{
    Project doc;
    QVERIFY(LoadFromBytes(doc, ProjectText("<Shape Type=\"Text\" Font=\"DEJAVU sans,12,-1,5,50,0,0,0,0,0\" "
                                           "Str=\"x\" H=\"4\"><XForm>1 0 0 1 0 0</XForm></Shape>")));
    QVERIFY2(doc.loadMessages.isEmpty(), qPrintable(doc.loadMessages.join('\n')));
    QVERIFY(!FirstText(doc)->font.IsShx());
    QCOMPARE(FirstText(doc)->font.basename.toLower(), QStringLiteral("dejavu sans"));
}

void TestContentRecords::shxFontWritesFlagsFirst()
{
    // The registry entry is made by hand with just flags and names, so no font file is needed to
    // test how the record is written and found again.
    KWFont shx;
    shx.flags = KWFont::Shx;
    shx.family = QStringLiteral("Simplex");
    shx.basename = QStringLiteral("simplex");
    GetFontRegistry().Insert(shx);

    Project doc;
    auto* text = new TextShape;
    text->font = GetFontRegistry().FindShx(QStringLiteral("simplex"));
    text->SetText(QStringLiteral("B"));
    doc.AppendShape(text, true);
    const QByteArray bytes = SaveToBytes(doc, 1);
    const QStringList names = Names(Elements(bytes, QStringLiteral("Shape")).first());
    QVERIFY(names.contains(QStringLiteral("FontFlags")));
    // The presence check above has to come first: for a missing "FontFlags" indexOf gives -1, and
    // -1 + 1 would equal the index of a "Font" that stands first.
    QCOMPARE(names.indexOf(QStringLiteral("FontFlags")) + 1, names.indexOf(QStringLiteral("Font")));
    QCOMPARE(Elements(bytes, QStringLiteral("Shape")).first().value(QStringLiteral("Font")).toString(),
             QStringLiteral("simplex"));

    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    QVERIFY(back.loadMessages.isEmpty());
    QVERIFY(FirstText(back)->font.IsShx());
    QCOMPARE(FirstText(back)->font.basename, QStringLiteral("simplex"));
    // The registry is shared by the tests of this run, so the font inserted above is taken out
    // again.
    GetFontRegistry().ClearShx();
}

// The rows lie on both sides of each gate. BendDistort and OldWidth default to on at 1.2.00 and to
// off at 1.6.00, while OldCentering is still on at 1.6.00 and off at 2.0.03.
void TestContentRecords::versionGates_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("bendDistort");
    QTest::addColumn<bool>("oldWidth");
    QTest::addColumn<bool>("oldCentering");
    QTest::newRow("1.2.00 without flags") << "1.2.00" << "" << true << true << true;
    // An explicit 0 is obeyed for BendDistort, whereas the next row shows that an old file cannot
    // switch OldCentering off.
    QTest::newRow("1.2.00, BendDistort 0") << "1.2.00" << "BendDistort=\"0\"" << false << true << true;
    QTest::newRow("1.2.00, OldCentering 0 stays on") << "1.2.00" << "OldCentering=\"0\"" << true << true << true;
    QTest::newRow("1.4 counts as older than all") << "1.4" << "" << true << true << true;
    QTest::newRow("1.6.00") << "1.6.00" << "" << false << false << true;
    QTest::newRow("2.0.03") << "2.0.03" << "" << false << false << false;
    // A new file can still ask for the old behaviour. The value 2 counts as on, so the flag is not
    // limited to 0 and 1.
    QTest::newRow("2.0.03 with the flags") << "2.0.03" << "OldWidth=\"1\" OldCentering=\"2\"" << false << true
                                           << true;
}

void TestContentRecords::versionGates()
{
    QFETCH(QString, version);
    QFETCH(QString, attributes);
    Project doc;
    // The flags under test go into the shape element and the version into the root element, which
    // lets a row vary one without the other.
    QVERIFY(LoadFromBytes(doc, ProjectText("<Shape Type=\"Text\" Font=\"DejaVu Sans\" Str=\"t\" H=\"3\" " +
                                               attributes + "><XForm>1 0 0 1 0 0</XForm></Shape>",
                                           "AppVersion=\"" + version + "\" FormatVersion=\"0\"")));
    TextShape* text = FirstText(doc);
    QVERIFY(text);
    // QTEST takes the expected value from the data column named in quotes, so these names must
    // match those of versionGates_data.
    QTEST(text->BendDistort, "bendDistort");
    QTEST(text->OldWidth, "oldWidth");
    QTEST(text->OldCentering, "oldCentering");
}

void TestContentRecords::missingFontKeepsItsText()
{
    const QString font = QStringLiteral("No Such Font Family,11,-1,5,50,0,0,0,0,0");
    const QString element = "<Shape Type=\"Text\" Font=\"" + font +
                            "\" Str=\"gone\" H=\"5\" HasBackupPath=\"1\">" + kBackup +
                            "<XForm>1 0 0 1 10 0</XForm></Shape>";
    Project doc;
    // The same element is loaded twice. Both texts must be kept, but the missing font is reported
    // once, not once per text.
    QVERIFY(LoadFromBytes(doc, ProjectText(element + element)));
    QCOMPARE(TopLevelCount(doc), 2);
    QCOMPARE(doc.loadMessages,
             QStringList{QStringLiteral("Could not find font 'No Such Font Family' installed on this system.")});
    TextShape* text = FirstText(doc);
    // The stored outline stands in for the glyphs.
    QCOMPARE(text->GetPath()->PrimCount(), 2);

    // Saving must not replace the unknown font by a substitute: the font text goes out unchanged
    // with all its values, so the file still fits a system that has the font. Each text also
    // writes its outline again.
    const QByteArray saved = SaveToBytes(doc, 1);
    const QList<QXmlStreamAttributes> shapes = Elements(saved, QStringLiteral("Shape"));
    QCOMPARE(shapes.size(), 2);
    QCOMPARE(shapes.first().value(QStringLiteral("Font")).toString(), font);
    QVERIFY(!shapes.first().hasAttribute(QStringLiteral("FontFlags")));
    QCOMPARE(Elements(saved, QStringLiteral("BackupPath")).size(), 2);
}

void TestContentRecords::bendOffKeepsPoints()
{
    Project doc;
    QVERIFY(LoadFromBytes(doc, ProjectText("<Shape Type=\"Text\" Font=\"DejaVu Sans\" Str=\"t\" H=\"3\" "
                                           "Bend=\"0\" BendPX=\"12.5\" BendPY=\"-3\"><XForm>1 0 0 1 0 0</XForm></Shape>"
                                           "<Shape Type=\"Text\" Font=\"DejaVu Sans\" Str=\"u\" H=\"3\" "
                                           "Bend=\"1\" BendPY=\"4\"><XForm>1 0 0 1 0 0</XForm></Shape>")));
    auto* first = FirstText(doc);
    QVERIFY(!first->Bend);
    // bendActive is read after GetPath because it reflects the layout. The points 12.5 and -3 are
    // given in the file, yet with "Bend" at 0 they must not start a bend.
    first->GetPath();
    QVERIFY(!first->bendActive);
    // With "Bend" a missing point reads as 0.
    auto* second = dynamic_cast<TextShape*>(ShapeAt(doc, 1));
    QVERIFY(second->Bend);
    QCOMPARE(second->BendPX, 0.0f);
    QCOMPARE(second->BendPY, 4.0f);
}

void TestContentRecords::freeTextsFollowTheMirroring()
{
    // The file says MirrorX is true and the preference says false. This difference makes the
    // loader mirror the free text in x; y is left as it is.
    scope.prefs.DeviceMirrorX = false;
    Project doc;
    QVERIFY(LoadFromBytes(
        doc, ProjectText("<Shape Type=\"Path\" ShapeID=\"0\"><V vx=\"0\" vy=\"0\"/><V vx=\"50\" vy=\"0\"/>"
                         "<P T=\"L\" p0=\"0\" p1=\"1\"/><XForm>1 0 0 1 0 0</XForm></Shape>"
                         "<Shape Type=\"Text\" Font=\"DejaVu Sans\" Str=\"free\" H=\"3\" Bend=\"1\" BendPX=\"8\" "
                         "BendPY=\"2\"><XForm>2 0 0 1 30 40</XForm></Shape>"
                         "<Shape Type=\"Text\" Font=\"DejaVu Sans\" Str=\"along\" H=\"3\" PathID=\"0\">"
                         "<XForm>1 0 0 1 0 0</XForm></Shape>",
                         "AppVersion=\"2.0.03\" FormatVersion=\"0\" MirrorX=\"True\" MirrorY=\"False\"")));
    // Shapes are counted from 0 in file order: the path, then the free text, then the text along
    // the path.
    auto* free = dynamic_cast<TextShape*>(ShapeAt(doc, 1));
    auto* along = dynamic_cast<TextShape*>(ShapeAt(doc, 2));
    QVERIFY(free && along);
    // Scale (-1, 1) first, then the text's own transform.
    QCOMPARE(DescribeXForm(free->transform), QStringLiteral("[-2 0 0 1 30 40]"));
    // The bend point is mirrored with the text, so 8 becomes -8 while the y value 2 stays.
    QCOMPARE(free->BendPX, -8.0f);
    QCOMPARE(free->BendPY, 2.0f);
    // A text placed along a path keeps its own transform. Its "PathID" 0 is resolved to the shape
    // that carries "ShapeID" 0.
    QCOMPARE(DescribeXForm(along->transform), QStringLiteral("[1 0 0 1 0 0]"));
    QCOMPARE(along->pathShape, ShapeAt(doc, 0));
}

void TestContentRecords::reopenedTextKeepsItsOutline_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("edited");
    QTest::newRow("kwrk") << 0 << false;
    QTest::newRow("kwrk2") << 1 << false;
    QTest::newRow("kwrk, edited") << 0 << true;
    QTest::newRow("kwrk2, edited") << 1 << true;
}

// A height the file's 8 digits do not carry exactly: the text read back is
// laid out a hair off. Saved again, it writes the outline it was read with;
// once edited, the outline of its new layout, as a new text of those values
// writes it.
void TestContentRecords::reopenedTextKeepsItsOutline()
{
    QFETCH(int, form);
    QFETCH(bool, edited);
    // Builds the text from fixed values and a height, so that an edited text and a new one can be
    // compared with nothing else differing between them.
    const auto makeText = [](float height)
    {
        auto* text = new TextShape;
        text->font = GetFontRegistry().FindSystem(QStringLiteral("DejaVu Sans"));
        text->SetText(QStringLiteral("Kerf"));
        text->H = height;
        text->layer = GetCutSetting(2);
        text->SetTransform(XForm(1, 0, 0, 1, -54.75f, 20));
        return text;
    };
    // This is 12 + 2^-15, which a float holds exactly. With 8 digits it is written as 12.000031,
    // and the float nearest to that lies one step of 2^-20 higher, so the height read back differs
    // from this one.
    const float height = 12.000030517578125f;
    QByteArray first;
    {
        Project doc;
        doc.AppendShape(makeText(height), true);
        first = SaveToBytes(doc, form);
    }
    Project back;
    QVERIFY(LoadFromBytes(back, first));
    QVERIFY(FirstText(back));
    QVERIFY(FirstText(back)->H != height); // what the file carried
    if (edited)
    {
        // The edit is a new height followed by InvalidateContent. From then on the outline read
        // from the file is out of date, and the save has to write the new layout.
        FirstText(back)->H = 20.0f;
        FirstText(back)->InvalidateContent();
    }
    const QByteArray again = SaveToBytes(back, form);
    // Without an edit the first file is the measure. With one it is a project that never went
    // through a file, made with the new height from the start.
    QByteArray expected = first;
    if (edited)
    {
        Project fresh;
        fresh.AppendShape(makeText(20.0f), true);
        expected = SaveToBytes(fresh, form);
    }
    // The outline's vertices: the "V" elements of kwrk, the "VertList" text
    // of kwrk2.
    const auto vertices = [form](const QByteArray& xml)
    {
        // In form 0 each vertex becomes one text of its attributes, such as "vx=5 vy=0". Names are
        // included, so a changed or reordered attribute shows up as well as a changed number.
        if (form == 1)
            return ElementTexts(xml, QStringLiteral("VertList"));
        QStringList all;
        for (const QXmlStreamAttributes& attrs : Elements(xml, QStringLiteral("V")))
        {
            QStringList values;
            for (const QXmlStreamAttribute& a : attrs)
                values << a.qualifiedName().toString() + QLatin1Char('=') + a.value().toString();
            all << values.join(QLatin1Char(' '));
        }
        return all;
    };
    // Two empty lists would compare equal, so there must be vertices before the comparison means
    // anything.
    QVERIFY(vertices(first).size() > 0);
    QCOMPARE(vertices(again), vertices(expected));
    // An unedited text must give the same file byte for byte, not just the same vertices. For an
    // edited one the outlines must differ, which proves that the new height reached the file.
    if (!edited)
        QCOMPARE(again, first);
    else
        QVERIFY(vertices(again) != vertices(first));
}

void TestContentRecords::emptyTextIsNotWritten()
{
    Project doc;
    // No SetText call is made, so the text stays empty. The save must then leave out the whole
    // "Shape" element.
    auto* text = new TextShape;
    text->font = KWFont::FromFamily(QStringLiteral("DejaVu Sans"));
    doc.AppendShape(text, true);
    QVERIFY(Elements(SaveToBytes(doc, 0), QStringLiteral("Shape")).isEmpty());
}

// "QrCode" as a shape type stands for a bar code of type 58. An "ErrorCorrection" of 2 arrives as
// Option_1 = 3, and "Variable" 1 arrives as a VariableTextEval of 2. TypeDefault marks rows where
// no option is expected from the file.
void TestContentRecords::barCodeOlderNames_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<qint32>("type");
    QTest::addColumn<qint32>("option1");
    QTest::addColumn<qint32>("eval");
    QTest::newRow("QrCode, ErrorCorrection 2") << "Type=\"QrCode\" ErrorCorrection=\"2\"" << 58 << 3 << 0;
    QTest::newRow("a later Option_1 wins")
        << "Type=\"BarCode\" BarCodeType=\"58\" ErrorCorrection=\"2\" Option_1=\"1\"" << 58 << 1 << 0;
    QTest::newRow("other symbologies ignore it")
        << "Type=\"BarCode\" BarCodeType=\"20\" ErrorCorrection=\"2\"" << 20 << TypeDefault << 0;
    QTest::newRow("Variable means CSV") << "Type=\"QrCode\" Variable=\"1\"" << 58 << TypeDefault << 2;
}

void TestContentRecords::barCodeOlderNames()
{
    QFETCH(QString, attributes);
    Project doc;
    QVERIFY(LoadFromBytes(doc, ProjectText("<Shape " + attributes +
                                           " W=\"20\" H=\"20\" Content=\"abc\"><XForm>1 0 0 1 0 0</XForm></Shape>")));
    auto* code = dynamic_cast<BarCodeShape*>(doc.FirstShape());
    QVERIFY(code);
    QTEST(code->BarCodeType, "type");
    QFETCH(qint32, option1);
    // The marker -1000 is swapped for what a new bar code of the same type has, so the rows need
    // not repeat the defaults of each symbology.
    if (option1 == TypeDefault)
    {
        BarCodeShape fresh;
        fresh.SetBarCodeType(code->BarCodeType);
        option1 = fresh.Option_1;
    }
    QCOMPARE(code->Option_1, option1);
    QTEST(code->VariableTextEval, "eval");
    QCOMPARE(code->Content, QByteArray("abc"));
    // The file gives the full width of 20, while the shape holds half of it.
    QCOMPARE(code->halfWidth, 10.0f);
}

void TestContentRecords::barCodeWritesOnlyTheOptionsItHas()
{
    Project doc;
    auto* code = new BarCodeShape;
    code->Content = "x";
    code->SetBarCodeType(58);
    code->SetSize(Point2(10, 10));
    doc.AppendShape(code, true);
    const QStringList names = Names(Elements(SaveToBytes(doc, 0), QStringLiteral("Shape")).first());
    // The expected attributes come from the table entry of the symbology itself, so this test
    // follows a change to that table. Entry 0 of options belongs to "Option_1", hence the i + 1.
    const BarCodeSettings& qr = BarCodeTypes().value(58);
    QCOMPARE(names.contains(QStringLiteral("ShowText")), qr.textOption);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(names.contains(QStringLiteral("Option_%1").arg(i + 1)),
                 qr.options[size_t(i)].kind != BarCodeOption::Kind_None);
    // These two do not come from the options table: the offset is absent for this code, which has
    // no variable text set, and the input mode is written.
    QVERIFY(!names.contains(QStringLiteral("VariableOffset")));
    QVERIFY(names.contains(QStringLiteral("InputMode")));
}

void TestContentRecords::logoSurvivesBothForms_data()
{
    QTest::addColumn<qint32>("form");
    QTest::newRow("kwrk") << 0;
    QTest::newRow("kwrk2") << 1;
}

void TestContentRecords::logoSurvivesBothForms()
{
    QFETCH(qint32, form);
    Project doc;
    // Geometry sharing is switched on for form 1 only, so the logo is saved once from plain lists
    // and once from a project that shares them.
    doc.SetGeometrySharing(form == 1);
    auto* code = new BarCodeShape;
    code->Content = "logo";
    code->SetSize(Point2(20, 20));
    code->SetLogo(MakeSquare(-3, -3, 6, nullptr));
    doc.AppendShape(code, true);
    // The description is taken before saving and compared with that of the logo read back. Both
    // sides list the path's contents, so a difference in storage does not matter.
    const QString logo = DescribePathLists(*code->GetLogo());
    const QByteArray bytes = SaveToBytes(doc, form);
    QCOMPARE(Elements(bytes, QStringLiteral("LogoPath")).size(), 1);

    Project back;
    QVERIFY(LoadFromBytes(back, bytes));
    auto* read = dynamic_cast<BarCodeShape*>(back.FirstShape());
    QVERIFY(read && read->GetLogo());
    QCOMPARE(DescribePathLists(*read->GetLogo()), logo);
}

void TestContentRecords::sharedImagesWrittenOnce()
{
    Project doc;
    doc.SetGeometrySharing(true);
    // The project is made current before the first SetImage call, and further down the second one
    // is made current before it is loaded.
    SetCurrentProject(&doc);
    const QImage picture = Stripes(30, 20);
    for (int i = 0; i < 3; ++i)
    {
        auto* bitmap = new BitmapShape;
        QVERIFY(bitmap->SetImage(picture, false, false, false));
        bitmap->SetTransform(XForm(1, 0, 0, 1, float(40 * i), 0));
        doc.AppendShape(bitmap, true);
    }
    const QByteArray bytes = SaveToBytes(doc, 1);
    const QList<QXmlStreamAttributes> bitmaps = Elements(bytes, QStringLiteral("Shape"));
    QCOMPARE(bitmaps.size(), 3);
    // In form 1 the first bitmap carries the hash together with the data. The two after it carry
    // the same hash and no data, so they depend on the first having been written before them.
    QVERIFY(bitmaps.at(0).hasAttribute(QStringLiteral("SourceHash")));
    QVERIFY(!bitmaps.at(0).value(QStringLiteral("Data")).isEmpty());
    for (int i = 1; i < 3; ++i)
    {
        QCOMPARE(bitmaps.at(i).value(QStringLiteral("SourceHash")), bitmaps.at(0).value(QStringLiteral("SourceHash")));
        QVERIFY(!bitmaps.at(i).hasAttribute(QStringLiteral("Data")));
    }
    SetCurrentProject(nullptr);

    Project back;
    SetCurrentProject(&back);
    QVERIFY(LoadFromBytes(back, bytes));
    QCOMPARE(TopLevelCount(back), 3);
    // Pointers are compared here, not pixels: the three bitmaps must refer to the same image
    // object after loading, and the store must count three users of it.
    const QImage* shared = static_cast<BitmapShape*>(ShapeAt(back, 0))->GetSourceImage();
    QVERIFY(shared);
    QCOMPARE(shared->size(), picture.size());
    for (int i = 1; i < 3; ++i)
        QCOMPARE(static_cast<BitmapShape*>(ShapeAt(back, i))->GetSourceImage(), shared);
    QCOMPARE(back.imageStore.UseCount(static_cast<BitmapShape*>(ShapeAt(back, 0))->sourceHash), 3);
    // Reset while the project still exists, so that no pointer to a local object stays behind as
    // the current project.
    SetCurrentProject(nullptr);
}

void TestContentRecords::kwrkEmbedsEveryImage()
{
    Project doc;
    SetCurrentProject(&doc);
    // Both bitmaps get equal pictures, which form 1 would write once. Form 0 has no "SourceHash",
    // so each one must bring its own data.
    for (int i = 0; i < 2; ++i)
    {
        auto* bitmap = new BitmapShape;
        QVERIFY(bitmap->SetImage(Stripes(10, 10), false, false, false));
        doc.AppendShape(bitmap, true);
    }
    const QByteArray bytes = SaveToBytes(doc, 0);
    for (const QXmlStreamAttributes& attrs : Elements(bytes, QStringLiteral("Shape")))
    {
        QVERIFY(!attrs.hasAttribute(QStringLiteral("SourceHash")));
        QVERIFY(!attrs.value(QStringLiteral("Data")).isEmpty());
    }
    SetCurrentProject(nullptr);
}

void TestContentRecords::originalBytesAreKept()
{
    // A JPEG re-encoded would come out as other bytes.
    QByteArray jpeg;
    {
        // Quality 70 makes the encoding lossy. Decoding and encoding again would not give these
        // bytes back, so equality shows that the loaded bytes themselves were written.
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(Stripes(16, 16).save(&buffer, "JPEG", 70));
    }
    Project doc;
    QVERIFY(LoadFromBytes(doc, ProjectText("<Shape Type=\"Bitmap\" W=\"20\" H=\"10\" File=\"a.jpg\" Data=\"" +
                                           QString::fromLatin1(jpeg.toBase64()) +
                                           "\"><XForm>1 0 0 1 0 0</XForm></Shape>")));
    auto* bitmap = dynamic_cast<BitmapShape*>(doc.FirstShape());
    QVERIFY(bitmap && bitmap->GetSourceImage());
    // The size comes from "W" and "H", not from the pixels: the picture is 16 x 16, but the shape
    // is 20 x 10 and is written so again.
    QCOMPARE(bitmap->HalfWidth, 10.0f);
    const QXmlStreamAttributes attrs = Elements(SaveToBytes(doc, 0), QStringLiteral("Shape")).first();
    QCOMPARE(QByteArray::fromBase64(attrs.value(QStringLiteral("Data")).toLatin1()), jpeg);
    QCOMPARE(attrs.value(QStringLiteral("W")).toString(), QStringLiteral("20"));
    QCOMPARE(attrs.value(QStringLiteral("H")).toString(), QStringLiteral("10"));
}

void TestContentRecords::generatedImageSavesTheSamePng()
{
    Project doc;
    auto* bitmap = new BitmapShape;
    const QImage picture = Stripes(12, 9);
    QVERIFY(bitmap->SetImage(picture, false, false, false));
    doc.AppendShape(bitmap, true);
    // An image set from pixels has no file bytes to keep, so it is encoded as PNG. Two saves in a
    // row must agree, or an unchanged project would give a different file each time.
    const QByteArray first = SaveToBytes(doc, 0);
    const QByteArray second = SaveToBytes(doc, 0);
    QCOMPARE(second, first);
    const QByteArray png =
        QByteArray::fromBase64(Elements(first, QStringLiteral("Shape")).first().value(QStringLiteral("Data")).toLatin1());
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer);
    // The buffer has no file name, so the reader has to recognise the format from the bytes.
    QCOMPARE(reader.format(), QByteArray("png"));
    // The decoder may choose another pixel format, so the image is converted to that of the
    // picture before pixels are compared.
    const QImage decoded = reader.read().convertToFormat(QImage::Format_Grayscale8);
    QCOMPARE(decoded.size(), picture.size());
    QCOMPARE(decoded.pixel(0, 0), picture.pixel(0, 0));
    QCOMPARE(decoded.pixel(4, 3), picture.pixel(4, 3));
}

void TestContentRecords::emptyDataLoadsTheFile()
{
    // The directory and the picture in it are deleted when this object goes out of scope, so the
    // project is loaded and checked within this function.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pic.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Png(Stripes(8, 6)));
    file.close();
    Project doc;
    // Both shapes have a "Data" attribute that is present but empty, which sends the loader to
    // "File". The first file exists and the second does not.
    QVERIFY(LoadFromBytes(doc, ProjectText("<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" File=\"" + path +
                                           "\" Data=\"\"><XForm>1 0 0 1 0 0</XForm></Shape>"
                                           "<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" File=\"" +
                                           dir.filePath(QStringLiteral("missing.png")) +
                                           "\" Data=\"\"><XForm>1 0 0 1 0 0</XForm></Shape>")));
    QCOMPARE(TopLevelCount(doc), 2);
    const QImage* image = static_cast<BitmapShape*>(ShapeAt(doc, 0))->GetSourceImage();
    QVERIFY(image);
    QCOMPARE(image->size(), QSize(8, 6));
    // The shape stays in the project without an image, and a missing file adds no message, unlike
    // data that cannot be decoded.
    QVERIFY(!static_cast<BitmapShape*>(ShapeAt(doc, 1))->GetSourceImage());
    QVERIFY(doc.loadMessages.isEmpty());
}

void TestContentRecords::bitmapCannotMaskItself()
{
    const QString data = QString::fromLatin1(Png(Stripes(4, 4)).toBase64());
    Project doc;
    // The mask id is the shape's own id. The link must be dropped, and the shape must not be
    // flagged as used by a link either.
    QVERIFY(LoadFromBytes(doc, ProjectText("<Shape Type=\"Bitmap\" ShapeID=\"4\" MaskID=\"4\" W=\"4\" H=\"4\" Data=\"" +
                                           data + "\"><XForm>1 0 0 1 0 0</XForm></Shape>")));
    auto* bitmap = dynamic_cast<BitmapShape*>(doc.FirstShape());
    QVERIFY(bitmap);
    QVERIFY(!bitmap->Mask);
    QVERIFY(!bitmap->TestFlag(Shape::UsedByLink));
}

void TestContentRecords::unknownHashKeepsAnEmptyBitmap()
{
    Project doc;
    // The bitmap names a hash for which the file holds no data. It must survive as a shape without
    // an image, and loading goes on without a message.
    QVERIFY(LoadFromBytes(doc, ProjectText("<Shape Type=\"Bitmap\" SourceHash=\"0\" W=\"4\" H=\"4\">"
                                           "<XForm>1 0 0 1 0 0</XForm></Shape>",
                                           "AppVersion=\"2.0.03\" FormatVersion=\"1\"")));
    QCOMPARE(TopLevelCount(doc), 1);
    QVERIFY(!static_cast<BitmapShape*>(doc.FirstShape())->GetSourceImage());
    QVERIFY(doc.loadMessages.isEmpty());
}

void TestContentRecords::modelMeshTexts()
{
    Project doc;
    auto* model = new ModelShape;
    // Values such as 1.5 and 0.25 show that numbers are written in their short form, without
    // trailing zeros.
    model->Vertices = {Point3(0, 0, 0), Point3(1.5f, 0, 0), Point3(0, 2, 0.25f), Point3(1, 1, 1)};
    model->Faces = {ModelFace{{0, 1, 2}, Point3(0, 0, 1)}, ModelFace{{0, 1, 3, 2}, Point3(0, 1, 0)}};
    doc.AppendShape(model, true);
    const QByteArray bytes = SaveToBytes(doc, 0);
    // A face is a letter with its vertex indices, then "N" with its normal: "T" for three corners,
    // "P" for the four of the second face. Nothing separates one face from the next but the
    // letter.
    QCOMPARE(ElementTexts(bytes, QStringLiteral("FaceList")),
             QStringList{QStringLiteral("T0 1 2N0 0 1P0 1 3 2N0 1 0")});
    QCOMPARE(ElementTexts(bytes, QStringLiteral("Vert3List")),
             QStringList{QStringLiteral("V0 0 0V1.5 0 0V0 2 0.25V1 1 1")});
    // A model without a transform writes the identity as three rows of four numbers, the last of
    // each row being the translation.
    QCOMPARE(ElementTexts(bytes, QStringLiteral("XForm3d")), QStringList{QStringLiteral("1 0 0 0 0 1 0 0 0 0 1 0")});
    const QStringList names = Names(Elements(bytes, QStringLiteral("Shape")).first());
    QVERIFY(names.contains(QStringLiteral("AsWireframe")) && names.contains(QStringLiteral("Ppmm")));
}

void TestContentRecords::modelRoundTrip_data()
{
    QTest::addColumn<qint32>("form");
    QTest::newRow("kwrk") << 0;
    QTest::newRow("kwrk2") << 1;
}

void TestContentRecords::modelRoundTrip()
{
    QFETCH(qint32, form);
    Project doc;
    auto* model = new ModelShape;
    // The coordinates include a very small and a large number, -1e-5 and 123456.78, so that digits
    // lost at either end would show. The face lists its corners backwards, which makes a changed
    // order visible too.
    model->Vertices = {Point3(0, 0, 0), Point3(10, 0, -1e-5f), Point3(0, 10, 123456.78f)};
    model->Faces = {ModelFace{{2, 1, 0}, Point3(0.25f, -0.5f, 1)}};
    XForm3D xf;
    xf.RotateEuler(10, 20, 30);
    xf.m[10] = -4.5f;
    model->SetModelTransform(xf);
    model->layer = GetCutSetting(2);
    // Shown as a box at 12.5 pixels per millimetre: both come back.
    model->AsWireframe = false;
    model->Ppmm = 12.5f;
    doc.AppendShape(model, true);
    const QString before = DescribeDocument(doc).join('\n');
    // The description must contain the box and its 12.5 before it is used as the measure.
    // Otherwise the comparison at the end could pass without covering these two settings.
    QVERIFY(before.contains(QStringLiteral(" box 12.5 ")));

    Project back;
    QVERIFY(LoadFromBytes(back, SaveToBytes(doc, form)));
    QCOMPARE(DescribeDocument(back).join('\n'), before);
}

void TestContentRecords::badFacesAreDropped()
{
    Project doc;
    // The lists are read leniently about spaces: there is one before the third "V" and none before
    // the second, and both vertices count. Of the four faces just the first can be kept.
    QVERIFY(LoadFromBytes(doc, ProjectText("<Shape Type=\"Model\"><XForm>1 0 0 1 0 0</XForm>"
                                           "<XForm3d>2 0 0 7</XForm3d>"
                                           "<Vert3List>V0 0 0V1 0 0 V0 1 0</Vert3List>"
                                           "<FaceList>T0 1 2N0 0 1T0 1 9N0 0 1P0 -1 2N1 0 0T0 1 2</FaceList>"
                                           "</Shape>")));
    auto* model = dynamic_cast<ModelShape*>(doc.FirstShape());
    QVERIFY(model);
    QCOMPARE(model->Vertices.size(), 3);
    QCOMPARE(model->Vertices.at(2), Point3(0, 1, 0));
    // Index 9 and -1 lie outside the vertices; the last face has no normal.
    QCOMPARE(model->Faces.size(), 1);
    QCOMPARE(model->Faces.first().indices, (QList<qint32>{0, 1, 2}));
    // The transform has four numbers of twelve. They fill the first row, 2 and 7 being the scale
    // and shift in x, and what is not given stays as in the identity, so m[4] is 1.
    const float* m = model->GetModelTransform().m;
    QCOMPARE(m[0], 2.0f);
    QCOMPARE(m[9], 7.0f); // the fourth number is the x translation
    QCOMPARE(m[4], 1.0f);
}

// Texts of files before 2.0.00, and texts with "OldCentering", were laid out
// at 100 pixels; a later save writes that size back in the font text.
void TestContentRecords::legacyTextsLayOutAt100_data()
{
    // The version decides before the flag does: 1.9.05 stays at 100 even with "OldCentering" 0,
    // and a file without a version is treated as an old one. A new file without the flag gets
    // 4096.
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<float>("layoutSize");
    QTest::newRow("OldCentering on") << "AppVersion=\"2.0.03\" FormatVersion=\"0\""
                                     << "OldCentering=\"1\"" << 100.0f;
    QTest::newRow("1.9.05") << "AppVersion=\"1.9.05\" FormatVersion=\"0\""
                            << "" << 100.0f;
    QTest::newRow("1.9.05, OldCentering 0") << "AppVersion=\"1.9.05\" FormatVersion=\"0\""
                                            << "OldCentering=\"0\"" << 100.0f;
    QTest::newRow("no AppVersion") << "FormatVersion=\"0\""
                                   << "" << 100.0f;
    QTest::newRow("2.0.03") << "AppVersion=\"2.0.03\" FormatVersion=\"0\""
                            << "" << 4096.0f;
}

void TestContentRecords::legacyTextsLayOutAt100()
{
    QFETCH(QString, root);
    QFETCH(QString, attributes);
    QFETCH(float, layoutSize);
    Project doc;
    QVERIFY(LoadFromBytes(doc, TextProject(root, attributes)));
    TextShape* text = FirstText(doc);
    QVERIFY(text);
    QCOMPARE(text->layoutSize, layoutSize);
    // The third value of the font text is the pixel size laid out at.
    for (qint32 form : {0, 1})
    {
        // The same project is saved in both forms, whichever it was read from. The size must stand
        // in the font text and also survive loading, so that an old text does not move to 4096
        // after one save.
        const QByteArray saved = SaveToBytes(doc, form);
        const QString font =
            Elements(saved, QStringLiteral("Shape")).first().value(QStringLiteral("Font")).toString();
        QCOMPARE(font.section(QLatin1Char(','), 2, 2), QString::number(qint32(layoutSize)));
        Project back;
        QVERIFY(LoadFromBytes(back, saved));
        QCOMPARE(FirstText(back)->layoutSize, layoutSize);
    }
}

// Texts about 2^31 mm high with Weld on (a file of 841 bytes): each is
// welded at the bounded letter height and scaled back, so overlapping
// letters still become one outline, letters apart stay apart, and the
// debug log gets one line a text instead of one per curve piece.
void TestContentRecords::giantTextsAreWeldedAtABoundedSize()
{
    QFile file(TestDataPath(QStringLiteral("/text/giant-welded-texts.kwrk2")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    Project doc;
    QVERIFY(LoadFromBytes(doc, file.readAll()));
    QList<TextShape*> texts;
    // Walks the top-level shapes through their next links and gathers the texts, passing over
    // shapes of other kinds.
    for (Shape* shape = doc.FirstShape(); shape; shape = static_cast<Shape*>(shape->next))
        if (auto* text = dynamic_cast<TextShape*>(shape))
            texts.append(text);
    QCOMPARE(texts.size(), 4);
    // Chains of primitives joined by index.
    auto contours = [](const PathShape& path)
    {
        int n = 0;
        for (qsizetype i = 0; i < path.PrimCount(); ++i)
            if (i == 0 || path.Prim(i).start != path.Prim(i - 1).end)
                ++n;
        return n;
    };
    for (TextShape* text : std::as_const(texts))
    {
        QVERIFY(text->Weld);
        // 2^31 is about 2.147e9, so this limit confirms that the file really has texts of that
        // size. The absolute value lets the height be negative.
        QVERIFY(std::fabs(text->H) > 2.0e9f);
        // The clone is the measure for the welded text. Weld is turned off on it and its content
        // invalidated, so GetPath lays out the separate letters while the original stays as
        // loaded.
        auto loose = std::unique_ptr<TextShape>(static_cast<TextShape*>(text->Clone(nullptr)));
        loose->Weld = false;
        loose->InvalidateContent();
        PathShape* apart = loose->GetPath();
        QVERIFY(apart && apart->PrimCount() > 0);

        // Capturing starts after the clone has been laid out, so the lines counted below come from
        // the welded layout.
        MessageCapture capture(true);
        const PathShape* welded = text->GetPath();
        QVERIFY(welded && welded->PrimCount() > 0);
        const QStringList lines = capture.Texts();
        QVERIFY2(lines.size() <= 2, qPrintable(lines.mid(0, 5).join(QLatin1Char('\n'))));
        QCOMPARE(lines.filter(QStringLiteral("welded at 10000 mm")).size(), 1);
        QVERIFY(lines.filter(QStringLiteral("subDiv")).isEmpty());

        // The union covers what the letters cover.
        const Rect2 a = apart->GetBounds();
        // From 10000 mm to 2^31 mm is a factor of about 214748, which also enlarges rounding
        // errors. The bounds are therefore compared to within 1 percent of the size and not by a
        // fixed distance.
        const Rect2 b = text->GetBounds();
        QVERIFY2(std::fabs(b.width - a.width) <= 0.01f * a.width &&
                     std::fabs(b.height - a.height) <= 0.01f * a.height,
                 qPrintable(QStringLiteral("%1 x %2 against %3 x %4")
                                .arg(b.width)
                                .arg(b.height)
                                .arg(a.width)
                                .arg(a.height)));
        // The two letters of "ll" overlap, so two contours must become one. In the other texts the
        // number must stay, which shows that welding neither joins nor loses letters that lie
        // apart.
        if (text->Str == QStringLiteral("ll"))
        {
            QCOMPARE(contours(*apart), 2);
            QCOMPARE(contours(*welded), 1);
        }
        else
        {
            QCOMPARE(contours(*welded), contours(*apart));
        }
    }
}

// Reading a text does not lay it out: a bent text of 8000 characters opens at
// once and is laid out, in about linear time, when it is first drawn.
void TestContentRecords::bentTextLoadsWithoutItsLayout()
{
    QElapsedTimer timer;
    timer.start();
    Project doc;
    QVERIFY(LoadFromBytes(doc, BentTextProject(8000)));
    TextShape* text = FirstText(doc);
    QVERIFY(text);
    QVERIFY(text->Bend);
    // A null outline is the direct proof that loading did no layout; the time limit after it
    // covers building the file text as well as reading it.
    QVERIFY(!text->outline);
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    timer.restart();
    PathShape* outline = text->GetPath();
    // More than one primitive per character on average shows that the long text was really laid
    // out and not cut short.
    QVERIFY(outline && outline->PrimCount() > 8000);
    QVERIFY(text->bendActive);
    // Generous: the sanitizer build lays out some 8000 glyphs.
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

// The values a file gives the image adjustments are held to what their
// controls offer; a radius of millions of pixels would blur for minutes, one
// near 2^31 overflows the kernel size.
void TestContentRecords::imageValuesHeldToTheirControls_data()
{
    // Each row gives one attribute a value and the number that must arrive. Values beyond a limit
    // end on that limit, such as 99999 on 255 and -3 on 0 for the noise reduction. The rows marked
    // "stays" show that a value within the range, or right on its edge, is not touched.
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QString>("value");
    QTest::addColumn<double>("held");
    QTest::newRow("radius 2147483647") << "EnhanceRadius"
                                       << "2147483647" << 100.0;
    QTest::newRow("radius 1000000") << "EnhanceRadius"
                                    << "1000000" << 100.0;
    QTest::newRow("radius -7") << "EnhanceRadius"
                               << "-7" << 0.0;
    QTest::newRow("radius 100 stays") << "EnhanceRadius"
                                      << "100" << 100.0;
    QTest::newRow("denoise 99999") << "EnhanceDenoise"
                                   << "99999" << 255.0;
    QTest::newRow("denoise -3") << "EnhanceDenoise"
                                << "-3" << 0.0;
    QTest::newRow("amount 1e9") << "EnhanceAmount"
                                << "1e9" << 15.0;
    QTest::newRow("contrast 7") << "Contrast"
                                << "7" << 1.0;
    QTest::newRow("brightness -3") << "Brightness"
                                   << "-3" << -1.0;
    QTest::newRow("gamma 0") << "Gamma"
                             << "0" << 0.05;
    QTest::newRow("gamma 3.5 stays") << "Gamma"
                                     << "3.5" << 3.5;
}

void TestContentRecords::imageValuesHeldToTheirControls()
{
    QFETCH(QString, attribute);
    QFETCH(QString, value);
    QFETCH(double, held);
    QByteArray file = BitmapRadiusProject(QStringLiteral("3"));
    const QByteArray name = attribute.toLatin1() + "=\"";
    // Finds the first character of the attribute's value. In ' EnhanceRadius="3"' the name with
    // its equals sign and quote has 15 characters, so the value starts 16 after the space. The
    // space in front keeps a longer name with the same ending from matching. The text up to the
    // closing quote is then replaced.
    const qsizetype at = file.indexOf(" " + name) + 1 + name.size();
    file.replace(at, file.indexOf('"', at) - at, value.toLatin1());
    QElapsedTimer timer;
    timer.start();
    Project doc;
    QVERIFY(LoadFromBytes(doc, file));
    auto* bitmap = dynamic_cast<BitmapShape*>(doc.FirstShape());
    QVERIFY(bitmap);
    const QHash<QString, double> values{{QStringLiteral("EnhanceRadius"), bitmap->EnhanceRadius},
                                        {QStringLiteral("EnhanceDenoise"), bitmap->EnhanceDenoise},
                                        {QStringLiteral("EnhanceAmount"), bitmap->EnhanceAmount},
                                        {QStringLiteral("Contrast"), bitmap->Contrast},
                                        {QStringLiteral("Brightness"), bitmap->Brightness},
                                        {QStringLiteral("Gamma"), bitmap->Gamma}};
    // Both sides are narrowed to float. 0.05 held as a float is about 0.0500000007 when widened,
    // which is not the double 0.05 of the data column.
    QCOMPARE(float(values.value(attribute)), float(held));
    // Opening shows the adjusted image.
    bitmap->RebuildPreviews();
    // Holding the number is not enough: the adjusted image must also be made with it in reasonable
    // time, and its size of 16 x 8 must not change with the radius.
    const QImage shown = bitmap->GetAdjustedImage();
    QCOMPARE(shown.size(), QSize(16, 8));
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
}

void TestContentRecords::undecodableImageIsKept_data()
{
    QTest::addColumn<qint32>("form");
    QTest::newRow("kwrk") << 0;
    QTest::newRow("kwrk2") << 1;
}

// Image data this build cannot decode (a format without a reader, a cut-off
// file) is the user's all the same: it is written back as it came.
void TestContentRecords::undecodableImageIsKept()
{
    QFETCH(qint32, form);
    Project doc;
    QVERIFY(LoadFromBytes(doc, UndecodableBitmapProject(form)));
    QCOMPARE(TopLevelCount(doc), 1);
    auto* bitmap = dynamic_cast<BitmapShape*>(doc.FirstShape());
    // The bitmap is there but offers no image, so code that draws it has to expect null here. One
    // message tells the user why.
    QVERIFY(bitmap && !bitmap->GetSourceImage());
    QCOMPARE(doc.loadMessages.size(), 1);
    QVERIFY2(
        doc.loadMessages.first().startsWith(QStringLiteral("The image of a bitmap could not be decoded")),
        qPrintable(doc.loadMessages.first()));

    // The project is saved in both forms whichever it was read from, so the data also has to
    // survive a change of form.
    for (qint32 saveForm : {0, 1})
    {
        const QByteArray saved = SaveToBytes(doc, saveForm);
        KW_VERIFY_XMLLINT(saved);
        const QXmlStreamAttributes shape = Elements(saved, QStringLiteral("Shape")).first();
        QCOMPARE(shape.value(QStringLiteral("Data")).toString(), kUndecodableData);
        QCOMPARE(shape.value(QStringLiteral("File")).toString(), QStringLiteral("photo.heic"));
        QCOMPARE(shape.value(QStringLiteral("W")).toString(), QStringLiteral("20"));
        // And again after another round.
        Project back;
        QVERIFY(LoadFromBytes(back, saved));
        // Loading and saving once more shows that the data is kept from a file this program wrote,
        // not just from the one made by the fixture.
        QCOMPARE(Elements(SaveToBytes(back, saveForm), QStringLiteral("Shape"))
                     .first()
                     .value(QStringLiteral("Data"))
                     .toString(),
                 kUndecodableData);
    }
}

// A kwrk2 file embeds a shared image once; the bitmaps that name it by
// "SourceHash" keep the data too when it does not decode.
void TestContentRecords::undecodableSharedImageIsKept()
{
    // The marker %1 takes the "Data" attribute for the first bitmap and nothing for the second,
    // which is left with the hash alone.
    const QString bitmap =
        QStringLiteral("<Shape Type=\"Bitmap\" W=\"20\" H=\"10\" File=\"\" SourceHash=\"0\"%1>"
                       "<XForm>1 0 0 1 0 0</XForm></Shape>");
    Project doc;
    QVERIFY(LoadFromBytes(doc, ProjectText(bitmap.arg(QStringLiteral(" Data=\"") + kUndecodableData + "\"") +
                                               bitmap.arg(QString()),
                                           QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"1\""))));
    QCOMPARE(TopLevelCount(doc), 2);
    // One message for each bitmap, although both refer to the same data.
    QCOMPARE(doc.loadMessages.size(), 2);
    for (qint32 form : {0, 1})
    {
        const QList<QXmlStreamAttributes> shapes = Elements(SaveToBytes(doc, form), QStringLiteral("Shape"));
        QCOMPARE(shapes.size(), 2);
        // Both shapes must carry the data in both forms. A decodable image is written once in form
        // 1, but here each bitmap writes its own copy.
        for (const QXmlStreamAttributes& shape : shapes)
            QCOMPARE(shape.value(QStringLiteral("Data")).toString(), kUndecodableData);
    }
}

void TestContentRecords::missingImageFileKeepsItsPath_data()
{
    QTest::addColumn<qint32>("form");
    QTest::newRow("kwrk") << 0;
    QTest::newRow("kwrk2") << 1;
}

// A bitmap whose image file is gone (a drive not mounted) keeps the path the
// file names, not one in the project's folder that never held the image.
void TestContentRecords::missingImageFileKeepsItsPath()
{
    QFETCH(qint32, form);
    QTemporaryDir dir;
    const QString missing = QStringLiteral("/media/kerfwerks-absent/scans/plate.png");
    Project doc;
    // The project has a path before it is loaded, because images are also looked for in its
    // folder. At this point that folder holds no plate.png.
    doc.filePath = dir.filePath(QStringLiteral("job.kwrk2"));
    SetCurrentProject(&doc);
    QVERIFY(LoadFromBytes(
        doc, ProjectText("<Shape Type=\"Bitmap\" W=\"8\" H=\"6\" File=\"" + missing +
                             "\" Data=\"\"><XForm>1 0 0 1 0 0</XForm></Shape>",
                         QStringLiteral("AppVersion=\"2.0.03\" FormatVersion=\"%1\"").arg(form))));
    auto* bitmap = dynamic_cast<BitmapShape*>(doc.FirstShape());
    QVERIFY(bitmap && !bitmap->GetSourceImage());
    QCOMPARE(bitmap->FileName, missing);
    const QByteArray saved = SaveToBytes(doc, form);
    QCOMPARE(Elements(saved, QStringLiteral("Shape")).first().value(QStringLiteral("File")).toString(),
             missing);

    // A file that is there beside the project is still found and used.
    QFile beside(dir.filePath(QStringLiteral("plate.png")));
    QVERIFY(beside.open(QIODevice::WriteOnly));
    beside.write(Png(Stripes(8, 6)));
    beside.close();
    Project found;
    // The second project takes the same path, so it searches the same folder. It reads the file
    // saved above, which still names the absent path, and must end up with the path of the picture
    // it found.
    found.filePath = doc.filePath;
    SetCurrentProject(&found);
    QVERIFY(LoadFromBytes(found, saved));
    auto* shown = dynamic_cast<BitmapShape*>(found.FirstShape());
    QVERIFY(shown && shown->GetSourceImage());
    QCOMPARE(shown->FileName, dir.filePath(QStringLiteral("plate.png")));
    SetCurrentProject(nullptr);
}

// Fonts and text layout need a GUI application object, which this macro creates before the tests
// run.
QTEST_MAIN(TestContentRecords)
#include "tst_contentrecords.moc"
