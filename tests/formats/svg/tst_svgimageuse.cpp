/*
 * Imports small SVG documents built in memory and checks where embedded images and the copies made
 * by use elements land, how clip paths become masks, and how the import bounds and frees copies.
 * The helpers make PNGs byte by byte where a test needs an odd resolution or size, Read wraps a
 * body and imports it, and Box turns bounds into text in the file's own y-down millimetres. The
 * tests then walk the leaves of the returned tree, so the order of the leaves matters as much as
 * their boxes. The tests of clipped images also make a Project current during the import, since
 * the links between image and mask are recorded in its linkTable. That table holds plain pointers,
 * so it is cleared while the shapes still exist.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/settings/CutSetting.h"
#include "formats/svg/SVGTranslator.h"
#include "support/SvgFixtures.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

#include <memory>

namespace
{
// A PNG of w x h pixels: the top half black, the bottom half white.
QByteArray Png(int w, int h, int dotsPerMeter)
{
    // One byte per pixel, so filling w bytes from scanLine covers a whole row and leaves the
    // padding after it alone.
    QImage image(w, h, QImage::Format_Grayscale8);
    image.fill(255);
    // The halves differ so that a test can tell top from bottom. With h = 100 the rows 0 to 49
    // turn black; an odd h gives the extra row to the white half.
    for (int y = 0; y < h / 2; ++y)
        std::fill(image.scanLine(y), image.scanLine(y) + w, uchar(0));
    // The resolution sets the natural size: 10000 dots per metre are 10 pixels per millimetre, so
    // 200 pixels are 20 mm wide.
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray DataUri(const QByteArray& bytes)
{
    // Base64 has no quotes, ampersands or angle brackets, so the result can stand in a quoted
    // attribute without escaping.
    return "data:image/png;base64," + bytes.toBase64();
}

// The CRC-32 of PNG chunks (reflected polynomial 0xEDB88320).
quint32 Crc32(const QByteArray& data)
{
    // PNG starts the register at all ones and complements it at the end; a decoder rejects or
    // drops a chunk whose sum leaves out either step.
    quint32 crc = 0xffffffffu;
    for (char ch : data)
    {
        // The cast keeps a byte such as 0x89 from being sign-extended where char is signed, which
        // would flip the upper 24 bits as well.
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1u) ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

// The PNG with its resolution chunk rewritten to `dotsPerMeter` on both axes.
QByteArray WithResolution(QByteArray png, quint32 dotsPerMeter)
{
    // The search finds the chunk's type, which follows a length field of four bytes. An absent
    // chunk gives -1 and ends in the empty array below, as does a match too early to have a length
    // before it.
    const qsizetype at = png.indexOf("pHYs");
    if (at < 4)
        return QByteArray();
    // Four bytes of type and nine of data: two 32-bit resolutions and the unit. The CRC covers
    // type and data but not the length, so this is just the part to sum.
    QByteArray chunk = png.mid(at, 4 + 9);
    // The numbers are stored with the high byte first: x in bytes 4 to 7 of the chunk, y in bytes
    // 8 to 11. A value of 1 becomes 0, 0, 0, 1.
    for (int axis = 0; axis < 2; ++axis)
        for (int i = 0; i < 4; ++i)
            chunk[4 + 4 * axis + i] = char((dotsPerMeter >> (24 - 8 * i)) & 0xff);
    chunk[12] = 1; // per metre
    // The sum must be taken after the last change to the chunk, the unit byte included.
    const quint32 crc = Crc32(chunk);
    // The new chunk is as long as the old one, so the length field stays right and the CRC still
    // begins 13 bytes after the type.
    png.replace(at, chunk.size(), chunk);
    for (int i = 0; i < 4; ++i)
        png[at + 13 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    return png;
}

// A PNG whose header claims a huge image: eight bytes of signature and one
// IHDR chunk with its CRC, no pixel data.
QByteArray HugePngHeader()
{
    QByteArray chunk = "IHDR";
    // Four bytes, high byte first, as PNG stores its numbers: 200000 is 0x00030d40 and becomes 00
    // 03 0d 40.
    auto be32 = [](quint32 v)
    {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (24 - 8 * i)) & 0xff);
        return b;
    };
    // Width and height: 40,000,000,000 pixels, or about 40 GB at one byte each, claimed by a file
    // of a few dozen bytes.
    chunk += be32(200000) + be32(200000);
    // The length is given because the data holds zero bytes; without it the array would end after
    // the first byte.
    chunk += QByteArray("\x08\x00\x00\x00\x00", 5); // 8-bit grey
    const quint32 crc = Crc32(chunk);
    // The length field counts the data alone, 4 + 4 + 5 = 13, while the CRC is taken over the type
    // as well.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(crc);
}

// Imports the body inside the document that MmSvg builds. Pass a reader to set its limits
// beforehand or to ask for warnings and colours afterwards; without one a local reader is gone on
// return, so the shapes must live on without it. The caller owns the tree, which is null when the
// import yields nothing.
std::unique_ptr<Shape> Read(const QByteArray& body, SVGTranslator* reader = nullptr)
{
    SVGTranslator own;
    SVGTranslator& r = reader ? *reader : own;
    r.quiet = true;
    const QByteArray svg = MmSvg(body);
    return std::unique_ptr<Shape>(r.Import(svg.constData(), svg.size()));
}

// Gives "x y width height" with the file's y axis. The canvas runs upwards, so the upper edge in
// the file is the negated Top: an image at y = 7 and 20 high spans -27 to -7 in the canvas and
// reads 7.00.
QString Box(const Rect2& b)
{
    // Adding 0.0 turns a negative zero, which negating Top can give, into plain zero; otherwise
    // the text would be "-0.00" and the comparison would fail.
    auto f = [](float v) { return QString::number(double(v) + 0.0, 'f', 2); };
    return f(b.x) + u' ' + f(-b.Top()) + u' ' + f(b.width) + u' ' + f(b.height);
}
} // namespace

// QtTest runs the private slots as tests in the order they are declared; a slot ending in _data
// supplies the rows for the slot of the same name, and QFETCH finds the columns by their names.
class TestSvgImageUse : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test, so the layers that the imports and checks use
    // are there for all of them.
    void initTestCase() { EnsureLayerTables(); }

    void imagesFillTheirBox_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<int>("dotsPerMeter");
        QTest::addColumn<QString>("box");
        // 200 x 100 pixels at 254 dpi are 20 x 10 mm; the box stretches them.
        QTest::newRow("stretched to 20 x 20") << QByteArray("x=\"5\" y=\"7\" width=\"20\" height=\"20\"") << 10000
                                              << "5.00 7.00 20.00 20.00";
        // The box has the picture's own 2:1 shape but twice its natural 20 x 10 mm, so a uniform
        // scale of 2 is needed.
        QTest::newRow("natural aspect") << QByteArray("width=\"40\" height=\"20\"") << 10000
                                        << "0.00 0.00 40.00 20.00";
        // The test compares this row's name to choose the attribute, so renaming the row here
        // alone would make it test plain href.
        QTest::newRow("xlink:href and transform")
            << QByteArray("transform=\"translate(10 0)\" width=\"20\" height=\"10\"") << 10000
            << "10.00 0.00 20.00 10.00";
        // At 3000 dots per metre the picture is naturally 66.67 x 33.33 mm; the box asked for must
        // come out all the same.
        QTest::newRow("another resolution") << QByteArray("width=\"30\" height=\"15\"") << 3000
                                            << "0.00 0.00 30.00 15.00";
        // A missing width is no reason to drop the image: the bitmap is still made, with a box of
        // no width.
        QTest::newRow("no width: zero scale on x") << QByteArray("height=\"10\"") << 10000 << "0.00 0.00 0.00 10.00";
    }
    void imagesFillTheirBox()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(int, dotsPerMeter);
        QFETCH(QString, box);
        AppPrefsScope prefs;
        // The left side is a plain C string; the QByteArray on the right makes this compare the
        // text and not the pointers.
        const QByteArray href = QTest::currentDataTag() == QByteArray("xlink:href and transform") ? "xlink:href"
                                                                                                  : "href";
        auto root = Read("<image " + href + "=\"" + DataUri(Png(200, 100, dotsPerMeter)) + "\" " + attributes +
                         "/>");
        const QList<BitmapShape*> bitmaps = LeavesOf<BitmapShape>(root.get(), ShapeType_Bitmap);
        QCOMPARE(bitmaps.size(), 1);
        QCOMPARE(Box(bitmaps.first()->GetBounds()), box);
        // An image must also land on a layer whose first sublayer is of the image type.
        QVERIFY(bitmaps.first()->layer && bitmaps.first()->layer->SubLayers().first().type == CutType_Image);
    }

    void missingResolutionUsesTheBitmapDefault()
    {
        AppPrefsScope prefs;
        // A resolution of 1 dot per metre is no resolution.
        const QByteArray png = WithResolution(Png(200, 100, 10000), 1);
        QImage check;
        // Shows that the patched file still decodes and really reports 1, so the check below
        // cannot pass through a broken PNG. Taken literally, one dot per metre would make the
        // picture 200 m wide.
        QVERIFY(check.loadFromData(png) && check.dotsPerMeterX() == 1);
        auto root = Read("<image href=\"" + DataUri(png) + "\" width=\"1\" height=\"1\"/>");
        const QList<BitmapShape*> bitmaps = LeavesOf<BitmapShape>(root.get(), ShapeType_Bitmap);
        // HalfWidth is the size before the world transform, so it shows the resolution used
        // although the image is drawn only 1 mm wide.
        QCOMPARE(bitmaps.size(), 1);
        // 2834 dots per metre: 200 pixels are 70.57 mm.
        QVERIFY(Near(2.0f * bitmaps.first()->HalfWidth, float(200.0 / 2834.0 * 1000.0), 0.01f));
    }

    void imageStandsUpright()
    {
        AppPrefsScope prefs;
        auto root = Read("<image href=\"" + DataUri(Png(20, 10, 10000)) + "\" width=\"20\" height=\"10\"/>");
        BitmapShape* bitmap = LeavesOf<BitmapShape>(root.get(), ShapeType_Bitmap).first();
        const QImage* source = bitmap->GetSourceImage();
        QVERIFY(source);
        // Rows run upwards in the canvas: the first row is the picture's
        // bottom (white), and it lies at the low end of the box.
        QCOMPARE(qGray(source->pixel(0, 0)), 255);
        // The last row is the picture's top and therefore black.
        QCOMPARE(qGray(source->pixel(0, source->height() - 1)), 0);
        // The row order alone does not prove the picture upright, as a mirroring transform would
        // still turn it over. Mapping the lower and upper edge to the canvas catches that.
        const XForm w = bitmap->GetWorldTransform();
        const float firstRowY = w.Map(Point2(0.0f, -bitmap->HalfHeight)).y;
        const float lastRowY = w.Map(Point2(0.0f, bitmap->HalfHeight)).y;
        QVERIFY2(firstRowY < lastRowY, qPrintable(QStringLiteral("%1 %2").arg(firstRowY).arg(lastRowY)));
    }

    // The image is the sole element of each document, so refusing it leaves nothing and the import
    // returns null. The rows cover references that are not embedded data, malformed data URIs and
    // data that gives no usable picture.
    void onlyEmbeddedImagesAreRead_data()
    {
        QTest::addColumn<QByteArray>("href");
        QTest::newRow("file name") << QByteArray("picture.png");
        QTest::newRow("file URL") << QByteArray("file:///etc/passwd");
        QTest::newRow("not base64") << QByteArray("data:image/png,abc");
        QTest::newRow("no comma") << QByteArray("data:image/png;base64");
        QTest::newRow("does not decode") << QByteArray("data:image/png;base64,AAAAAAAA");
        // The header's CRC is right, so the claimed size is what has to stop the import and not a
        // damaged chunk.
        QTest::newRow("header of a huge image") << "data:image/png;base64," + HugePngHeader().toBase64();
    }
    void onlyEmbeddedImagesAreRead()
    {
        QFETCH(QByteArray, href);
        AppPrefsScope prefs;
        QVERIFY(!Read("<image href=\"" + href + "\" width=\"10\" height=\"10\"/>"));
    }

    void clipPathBecomesALinkedMask()
    {
        AppPrefsScope prefs;
        // The project is declared before the tree, so it is destroyed after it. It must be current
        // while the import runs, since the links checked below are found in its linkTable.
        Project doc;
        SetCurrentProject(&doc);
        // The circle spans 10 to 20 across and 5 to 15 down, and the group moves it by 40 to 50 5.
        // The image's x = 5 must not be added to the mask, nor may the stretch from 20 x 10 to 20
        // x 20 mm change its round 10 x 10 box.
        auto root = Read("<defs><clipPath id=\"c\"><circle cx=\"15\" cy=\"10\" r=\"5\"/></clipPath></defs>"
                         "<g transform=\"translate(40 0)\"><image href=\"" +
                         DataUri(Png(200, 100, 10000)) +
                         "\" x=\"5\" width=\"20\" height=\"20\" clip-path=\"url(#c)\"/></g>");
        // The global pointer is reset before the checks, because a failing check returns at once
        // and would leave it pointing to a destroyed local.
        SetCurrentProject(nullptr);
        const QList<BitmapShape*> bitmaps = LeavesOf<BitmapShape>(root.get(), ShapeType_Bitmap);
        QCOMPARE(bitmaps.size(), 1);
        BitmapShape* bitmap = bitmaps.first();
        Shape* mask = bitmap->Mask;
        QVERIFY(mask);
        QCOMPARE(mask->parent, bitmap->parent);
        // The link is kept on both sides: the mask names its user and both shapes carry a flag,
        // while the table below maps each to the other.
        QVERIFY(mask->usedBy == bitmap && mask->TestFlag(Shape::UsedByLink) && bitmap->TestFlag(Shape::UsesLink));
        QCOMPARE(doc.linkTable.value(bitmap), mask);
        QCOMPARE(doc.linkTable.value(mask), bitmap);
        QCOMPARE(mask->layer, GetCutSetting(30, false));
        // The clip lies where the image's own coordinates put it.
        QCOMPARE(Box(mask->GetBounds()), QStringLiteral("50.00 5.00 10.00 10.00"));
        // Order in the group: the mask, then the image.
        QCOMPARE(static_cast<Shape*>(mask->next), static_cast<Shape*>(bitmap));
        // The tree is destroyed before the project, so entries left here would point to freed
        // shapes when the project goes.
        doc.linkTable.clear();
    }

    // A use of a clipped image met before the image: the links the read
    // makes join only shapes of the drawing.
    void useOfAClippedImageLinksOnlyDrawnShapes()
    {
        AppPrefsScope prefs;
        Project doc;
        SetCurrentProject(&doc);
        // Inkscape writes width and height 100 % on its clones.
        auto root =
            Read("<use xlink:href=\"#i\" x=\"40\" width=\"100%\" height=\"100%\"/><clipPath id=\"c\"><circle "
                 "cx=\"10\" cy=\"10\" "
                 "r=\"5\"/></clipPath><image id=\"i\" href=\"" +
                 DataUri(Png(200, 100, 10000)) + "\" width=\"20\" height=\"20\" clip-path=\"url(#c)\"/>");
        SetCurrentProject(nullptr);
        const QList<BitmapShape*> bitmaps = LeavesOf<BitmapShape>(root.get(), ShapeType_Bitmap);
        // The copy comes first because its use stands before the image, which is drawn where it is
        // defined.
        QCOMPARE(bitmaps.size(), 2);
        QCOMPARE(Box(bitmaps.at(0)->GetBounds()), QStringLiteral("40.00 0.00 20.00 20.00"));
        QCOMPARE(Box(bitmaps.at(1)->GetBounds()), QStringLiteral("0.00 0.00 20.00 20.00"));
        QVERIFY(bitmaps.at(1)->Mask);
        const QList<Shape*> leaves = Leaves(root.get());
        // An empty table would let the loop below pass without checking anything.
        QVERIFY(!doc.linkTable.isEmpty());
        // Both ends of a link must be leaves of the returned tree. The reader is gone by now, so a
        // link to a shape it kept for itself would dangle.
        for (auto it = doc.linkTable.cbegin(); it != doc.linkTable.cend(); ++it)
            QVERIFY(leaves.contains(it.key()) && leaves.contains(it.value()));
        doc.linkTable.clear();
    }

    void useOfASymbolFitsItsViewBox()
    {
        AppPrefsScope prefs;
        // The 10 x 10 view box fills the use's 20 x 20: the 10 x 5 rectangle
        // becomes 20 x 10.
        auto root = Read("<symbol id=\"s\" viewBox=\"0 0 10 10\"><rect width=\"10\" height=\"5\" stroke=\"red\"/>"
                         "</symbol><use xlink:href=\"#s\" x=\"30\" y=\"40\" width=\"20\" height=\"20\"/>");
        const QList<RectShape*> rects = LeavesOf<RectShape>(root.get(), ShapeType_Rect);
        // The symbol draws nothing where it stands; the one rectangle comes from the use.
        QCOMPARE(rects.size(), 1);
        QCOMPARE(Box(rects.first()->GetBounds()), QStringLiteral("30.00 40.00 20.00 10.00"));
    }

    void useSizesANestedSvg()
    {
        AppPrefsScope prefs;
        // The use's width and height replace the svg's own 20 x 20: its 10 x
        // 10 view box then fills 60 x 60 (no aspect kept), at the svg's x and
        // the use's offset.
        auto root =
            Read("<defs><svg id=\"v\" x=\"5\" width=\"20\" height=\"20\" viewBox=\"0 0 10 10\" "
                 "preserveAspectRatio=\"none\"><rect width=\"10\" height=\"5\" stroke=\"red\"/></svg></defs>"
                 "<use xlink:href=\"#v\" x=\"10\" y=\"15\" width=\"60\" height=\"40\"/>"
                 "<use xlink:href=\"#v\" x=\"10\" y=\"70\"/>");
        const QList<RectShape*> rects = LeavesOf<RectShape>(root.get(), ShapeType_Rect);
        QCOMPARE(rects.size(), 2);
        // The first use is 60 x 40, so the view box is scaled by 6 across and 4 down: 10 x 5
        // becomes 60 x 20. Its left edge is 5 from the svg plus 10 from the use.
        QCOMPARE(Box(rects.at(0)->GetBounds()), QStringLiteral("15.00 15.00 60.00 20.00"));
        // The second use gives no size, so the svg's own 20 x 20 holds: a scale of 2 makes the
        // rectangle 20 x 10, at 15 70.
        QCOMPARE(Box(rects.at(1)->GetBounds()), QStringLiteral("15.00 70.00 20.00 10.00"));
    }

    void useKeepsTheColoursOfTheChildren_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("colours");
        // A colour on the use is only inherited, so the green must not replace what the children
        // state themselves.
        QTest::newRow("children with their own colours")
            << QByteArray("<defs><g id=\"a\"><path stroke=\"#ff0000\" d=\"M0 0 L1 0\"/>"
                          "<rect stroke=\"#0000ff\" width=\"2\" height=\"2\"/></g></defs>"
                          "<use xlink:href=\"#a\" stroke=\"#00ff00\"/>")
            << QStringList{"#ff0000", "#0000ff"};
        QTest::newRow("children without colour take the use's")
            << QByteArray("<defs><g id=\"a\"><path d=\"M0 0 L1 0\"/><rect width=\"2\" height=\"2\"/></g></defs>"
                          "<use xlink:href=\"#a\" stroke=\"#00ff00\"/>")
            << QStringList{"#00ff00", "#00ff00"};
        // Four leaves are expected: the group is drawn in its own place and then once more by the
        // use.
        QTest::newRow("a group in the drawing")
            << QByteArray("<g id=\"a\"><rect stroke=\"#ff0000\" width=\"1\" height=\"1\"/>"
                          "<rect stroke=\"#0000ff\" width=\"2\" height=\"2\"/></g><use xlink:href=\"#a\"/>")
            << QStringList{"#ff0000", "#0000ff", "#ff0000", "#0000ff"};
        // The same rule when the use names the coloured shape itself and not a group around it.
        QTest::newRow("a coloured definition gives its colour")
            << QByteArray("<defs><rect id=\"r\" stroke=\"#ff00ff\" width=\"1\" height=\"1\"/></defs>"
                          "<use xlink:href=\"#r\" stroke=\"#00ff00\"/>")
            << QStringList{"#ff00ff"};
    }
    void useKeepsTheColoursOfTheChildren()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, colours);
        AppPrefsScope prefs;
        // The reader is kept beyond the import because FiledColour asks it for the colour of each
        // shape.
        SVGTranslator reader;
        auto root = Read(body, &reader);
        QStringList got;
        for (Shape* s : Leaves(root.get()))
            got.append(FiledColour(reader, s));
        QCOMPARE(got, colours);
    }

    void useOfAGroupInTheDrawing()
    {
        AppPrefsScope prefs;
        // A clone moved down by 20 lands 20 below the original.
        auto root = Read("<g id=\"a\" stroke=\"red\"><rect x=\"10\" y=\"10\" width=\"5\" height=\"5\"/>"
                         "<rect x=\"20\" y=\"10\" width=\"5\" height=\"5\"/></g>"
                         "<use xlink:href=\"#a\" transform=\"translate(50 20)\"/>"
                         "<use xlink:href=\"#a\" x=\"-10\" y=\"30\"/>");
        const QList<RectShape*> rects = LeavesOf<RectShape>(root.get(), ShapeType_Rect);
        // Two originals and two copies for each of the two uses, in document order: indices 2 and
        // 3 belong to the first use, 4 and 5 to the second.
        QCOMPARE(rects.size(), 6);
        QCOMPARE(Box(rects.at(0)->GetBounds()), QStringLiteral("10.00 10.00 5.00 5.00"));
        QCOMPARE(Box(rects.at(2)->GetBounds()), QStringLiteral("60.00 30.00 5.00 5.00"));
        QCOMPARE(Box(rects.at(3)->GetBounds()), QStringLiteral("70.00 30.00 5.00 5.00"));
        // A negative offset works like any other: 10 - 10 = 0 across and 10 + 30 = 40 down.
        QCOMPARE(Box(rects.at(4)->GetBounds()), QStringLiteral("0.00 40.00 5.00 5.00"));
    }

    void useInAScaledDocument()
    {
        AppPrefsScope prefs;
        // 2 mm per user unit: the offset of 10 units is 20 mm.
        const QByteArray svg = "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200mm\" height=\"200mm\" "
                               "viewBox=\"0 0 100 100\"><defs><rect id=\"r\" x=\"1\" y=\"1\" width=\"2\" "
                               "height=\"2\" stroke=\"red\"/></defs><use xlink:href=\"#r\" x=\"10\"/></svg>";
        // Read is not used here because the document needs its own size and view box.
        auto root = ImportSvg(svg);
        const QList<RectShape*> rects = LeavesOf<RectShape>(root.get(), ShapeType_Rect);
        QCOMPARE(rects.size(), 1);
        // Offset and position are added in user units and then scaled: (10 + 1) x 2 = 22 across
        // and 1 x 2 = 2 down.
        QCOMPARE(Box(rects.first()->GetBounds()), QStringLiteral("22.00 2.00 4.00 4.00"));
    }

    // A use copies any element with an id, wherever and whenever it is
    // defined, as SVG draws it: the use's offset and transform after the
    // element's own transform, none of the element's ancestors'.
    void useCopiesAnyElement_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("boxes"); // every leaf, in order
        QTest::newRow("href without the xlink prefix")
            << QByteArray("<defs><rect id=\"r\" width=\"2\" height=\"2\" stroke=\"red\"/></defs>"
                          "<use href=\"#r\" x=\"10\"/>")
            << QStringList{"10.00 0.00 2.00 2.00"};
        // The two targets differ in size, so the box tells which reference was followed.
        QTest::newRow("href wins over xlink:href")
            << QByteArray(
                   "<defs><rect id=\"a\" width=\"2\" height=\"2\" stroke=\"red\"/><rect id=\"b\" "
                   "width=\"4\" height=\"4\" stroke=\"red\"/></defs><use href=\"#b\" xlink:href=\"#a\"/>")
            << QStringList{"0.00 0.00 4.00 4.00"};
        // The copies stand first among the leaves, where the use is, although the group they are
        // made from is read later.
        QTest::newRow("group defined after the use")
            << QByteArray("<use xlink:href=\"#g\" x=\"20\"/><g id=\"g\" stroke=\"red\"><rect width=\"2\" "
                          "height=\"2\"/><rect width=\"3\" height=\"3\"/></g>")
            << QStringList{"20.00 0.00 2.00 2.00", "20.00 0.00 3.00 3.00", "0.00 0.00 2.00 2.00",
                           "0.00 0.00 3.00 3.00"};
        QTest::newRow("a lone path in the drawing")
            << QByteArray("<path id=\"p\" stroke=\"red\" d=\"M0 0 L1 1\"/><use xlink:href=\"#p\" x=\"5\" "
                          "y=\"6\"/>")
            << QStringList{"0.00 0.00 1.00 1.00", "5.00 6.00 1.00 1.00"};
        // The element's own transform applies, its group's does not.
        QTest::newRow("a shape inside a moved group, used outside it")
            << QByteArray("<g transform=\"translate(50 0)\"><rect id=\"r\" transform=\"translate(0 10)\" "
                          "width=\"2\" height=\"2\" stroke=\"red\"/></g><use xlink:href=\"#r\" "
                          "transform=\"translate(5 0)\"/>")
            << QStringList{"50.00 10.00 2.00 2.00", "5.00 10.00 2.00 2.00"};
        // The copy lies at 30 + 1 = 31 and stays at the top: the 40 down belongs to the layer
        // around the original, not to the rectangle.
        QTest::newRow("a shape defined after the use, in a later layer")
            << QByteArray("<g><use xlink:href=\"#r\" x=\"30\"/></g><g transform=\"translate(0 40)\"><rect "
                          "id=\"r\" x=\"1\" width=\"2\" height=\"2\" stroke=\"red\"/></g>")
            << QStringList{"31.00 0.00 2.00 2.00", "1.00 40.00 2.00 2.00"};
        // Offsets add up along the chain: 100 + 10 + 1 = 111 for the first use, then 10 + 1 = 11,
        // 1, and 0 for the rectangle itself.
        QTest::newRow("a chain of uses, the first before the rest")
            << QByteArray("<use xlink:href=\"#u2\" x=\"100\"/><use id=\"u2\" xlink:href=\"#u1\" x=\"10\"/>"
                          "<use id=\"u1\" xlink:href=\"#r\" x=\"1\"/><rect id=\"r\" width=\"2\" height=\"2\" "
                          "stroke=\"red\"/>")
            << QStringList{"111.00 0.00 2.00 2.00", "11.00 0.00 2.00 2.00", "1.00 0.00 2.00 2.00",
                           "0.00 0.00 2.00 2.00"};
        QTest::newRow("a text in defs")
            << QByteArray("<defs><text id=\"t\" font-size=\"5\" fill=\"red\">A</text></defs>"
                          "<use xlink:href=\"#t\" x=\"20\" y=\"30\"/>")
            << QStringList{"text at 20.00 30.00"};
    }
    void useCopiesAnyElement()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, boxes);
        AppPrefsScope prefs;
        SVGTranslator reader;
        auto root = Read(body, &reader);
        QStringList got;
        for (Shape* s : Leaves(root.get()))
        {
            // The box of a text depends on the font found on the machine, so its position is
            // compared instead.
            if (s->GetType() == ShapeType_Text)
            {
                // The text's pen, where the use put it (y down).
                const XForm w = s->GetWorldTransform();
                got.append(QStringLiteral("text at %1 %2")
                               .arg(double(w.dx), 0, 'f', 2)
                               .arg(double(-w.dy) + 0.0, 0, 'f', 2));
                continue;
            }
            got.append(Box(s->GetBounds()));
        }
        QCOMPARE(got, boxes);
        // References to later elements must be resolved without a warning too.
        QVERIFY2(reader.warnings.isEmpty(), qPrintable(reader.warnings.join(u'\n')));
    }

    // Uses that cannot be placed are told once, with their count.
    void usePlacesNothing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("leaves");   // what the drawing holds without the uses
        QTest::addColumn<int>("unplaced"); // the count told, 0 for nothing told
        QTest::newRow("unknown id") << QByteArray("<use xlink:href=\"#nothing\"/>") << 0 << 1;
        // Both failures go into one warning that begins with 2; the rectangle is still drawn.
        QTest::newRow("two unknown ids, told once")
            << QByteArray("<rect width=\"1\" height=\"1\" stroke=\"red\"/><use xlink:href=\"#a\"/>"
                          "<use href=\"#b\"/>")
            << 1 << 2;
        QTest::newRow("another file") << QByteArray("<use xlink:href=\"other.svg#r\"/>") << 0 << 1;
        QTest::newRow("a use of itself") << QByteArray("<use id=\"u\" xlink:href=\"#u\"/>") << 0 << 1;
        // The use would repeat its own group without end. It is refused, and the group's rectangle
        // stays as the single leaf.
        QTest::newRow("a use inside the group it names")
            << QByteArray("<g id=\"g\" stroke=\"red\"><rect width=\"2\" height=\"2\"/><use xlink:href=\"#g\" "
                          "x=\"5\"/></g>")
            << 1 << 1;
        // Each use of the circle counts as unplaced, hence 2 and not 1.
        QTest::newRow("two uses naming each other")
            << QByteArray("<use id=\"a\" xlink:href=\"#b\"/><use id=\"b\" xlink:href=\"#a\"/>") << 0 << 2;
        QTest::newRow("a use of the document")
            << QByteArray(
                   "<rect width=\"1\" height=\"1\" stroke=\"red\"/><use xlink:href=\"#root\" x=\"5\"/>")
            << 1 << 1;
        // The target is found but has nothing to paint, which is a valid drawing; so no warning is
        // expected.
        QTest::newRow("unpainted use of a group without colour")
            << QByteArray(
                   "<defs><g id=\"g\"><rect width=\"2\" height=\"2\"/><rect width=\"3\" height=\"3\"/></g>"
                   "</defs><use xlink:href=\"#g\" stroke=\"none\" fill=\"none\"/>")
            << 0 << 0;
    }
    void usePlacesNothing()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, leaves);
        QFETCH(int, unplaced);
        AppPrefsScope prefs;
        // The outer element needs the id "root" for the row that uses the whole document, so this
        // test builds it without Read.
        const QByteArray svg = "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" id=\"root\" width=\"10mm\" "
                               "height=\"10mm\">" +
                               body + "</svg>";
        SVGTranslator reader;
        reader.quiet = true;
        std::unique_ptr<Shape> root(reader.Import(svg.constData(), svg.size()));
        QCOMPARE(Leaves(root.get()).size(), leaves);
        if (unplaced == 0)
        {
            QVERIFY2(reader.warnings.isEmpty(), qPrintable(reader.warnings.join(u'\n')));
            return;
        }
        QCOMPARE(reader.warnings.size(), 1);
        // The space after the number matters: without it an expected 1 would also accept a warning
        // that begins with 12.
        QVERIFY2(reader.warnings.first().startsWith(QString::number(unplaced) + u' '),
                 qPrintable(reader.warnings.first()));
    }

    void copiesAreBoundedByTheFileSize()
    {
        AppPrefsScope prefs;
        MessageCapture capture(true);
        // Two copies of two copies of ... of one rectangle: 2^16 shapes from
        // a file of about a kilobyte.
        QByteArray body = "<rect id=\"l0\" width=\"1\" height=\"1\" stroke=\"red\"/>";
        // Each level uses the one below twice. The groups are not in defs and draw themselves too,
        // so without a bound level n adds 2^n leaves, 131,071 in all.
        for (int level = 1; level <= 16; ++level)
            body += "<g id=\"l" + QByteArray::number(level) + "\"><use xlink:href=\"#l" +
                    QByteArray::number(level - 1) + "\"/><use xlink:href=\"#l" +
                    QByteArray::number(level - 1) + "\" x=\"1\"/></g>";
        SVGTranslator reader;
        reader.copyShapesPerByte = 4;
        reader.minCopyShapes = 100;
        auto root = Read(body, &reader);
        // The bound worked out from the two settings: four shapes for each byte of the whole
        // wrapped document, but at least 100. For this text that is a few thousand, far below the
        // full number.
        const qint64 limit = std::max<qint64>(100, 4 * qint64(MmSvg(body).size()));
        QVERIFY2(capture.DebugTexts().join(u'\n').contains("from a file of this size"),
                 qPrintable(capture.DebugTexts().join(u'\n')));
        // The originals and at most the limit of copies.
        const qsizetype leaves = Leaves(root.get()).size();
        // More than one leaf shows that copying went on up to the bound and was not refused
        // outright; the 1 added to the limit is the rectangle l0, the sole original leaf.
        QVERIFY2(leaves > 1 && leaves <= 1 + limit, qPrintable(QString::number(leaves)));
    }

    // Clip masks are copies too: twenty images clipped by a use of ten
    // thousand shapes get masks only while the copies stay under the bound,
    // the rest come in unmasked and the import says how many.
    void clipMasksCountAsCopies()
    {
        AppPrefsScope prefs;
        QByteArray body = "<defs><rect id=\"l0\" width=\"1\" height=\"1\"/>";
        // Four levels of ten uses each make l4 a tree of 10^4 = 10,000 rectangles; with the groups
        // counted, 10,000 + 1,000 + 100 + 10 + 1 = 11,111 shapes.
        for (int level = 1; level <= 4; ++level)
        {
            body += "<g id=\"l" + QByteArray::number(level) + "\">";
            for (int k = 0; k < 10; ++k)
                body += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>";
            body += "</g>";
        }
        body += "<clipPath id=\"c\"><use xlink:href=\"#l4\"/></clipPath></defs>";
        for (int i = 0; i < 20; ++i)
            body += "<image xlink:href=\"" + DataUri(Png(4, 4, 10000)) + "\" x=\"" + QByteArray::number(i) +
                    "\" width=\"1\" height=\"1\" clip-path=\"url(#c)\"/>";
        SVGTranslator reader;
        // Room for the copies that build the clip path (22,350 shapes, groups
        // counted) and one mask of 11,111.
        reader.minCopyShapes = 40000;
        // With nothing granted per byte, the bound is the fixed 40,000 and does not shift with the
        // length of the embedded PNGs.
        reader.copyShapesPerByte = 0;
        auto root = Read(body, &reader);
        const QList<BitmapShape*> images = LeavesOf<BitmapShape>(root.get(), ShapeType_Bitmap);
        // Running out of copies costs an image its mask, never its place in the drawing.
        QCOMPARE(images.size(), 20);
        qsizetype masked = 0;
        for (BitmapShape* image : images)
            masked += image->Mask ? 1 : 0;
        // Building the clip path and the first mask take 22,350 + 11,111 = 33,461 shapes. A second
        // mask would make 44,572, over the 40,000.
        QCOMPARE(masked, 1);
        // The mask is part of the drawing, so its 10,000 rectangles count as leaves beside the 20
        // images.
        QCOMPARE(Leaves(root.get()).size(), 20 + 10000);
        QCOMPARE(reader.warnings.size(), 1);
        QVERIFY2(reader.warnings.first().startsWith(QStringLiteral("19 images were placed without their clip mask")),
                 qPrintable(reader.warnings.first()));
    }

    void fanOutIsCapped()
    {
        AppPrefsScope prefs;
        MessageCapture capture(true);
        // Ten copies of ten copies of ... of one rectangle: 10^7 shapes.
        QByteArray body = "<defs><rect id=\"l0\" width=\"1\" height=\"1\" stroke=\"red\"/>";
        // Here the levels stand in defs and draw nothing themselves; the single use of l7 after
        // them sets off the whole fan-out.
        for (int level = 1; level <= 7; ++level)
        {
            body += "<g id=\"l" + QByteArray::number(level) + "\">";
            for (int k = 0; k < 10; ++k)
                body += "<use xlink:href=\"#l" + QByteArray::number(level - 1) + "\"/>";
            body += "</g>";
        }
        body += "</defs><use xlink:href=\"#l7\"/>";
        SVGTranslator reader;
        // A cap on the shapes of the whole import, lowered so that the test stays quick; the
        // limits on copies keep their defaults.
        reader.maxShapes = 50000;
        auto root = Read(body, &reader);
        QVERIFY(capture.DebugTexts().join(u'\n').contains("shapes; the rest were skipped"));
        // Only the upper end is fixed: how many leaves are left depends on where the import stops.
        QVERIFY(Leaves(root.get()).size() <= 50000);
    }

    void definitionsAreFreed()
    {
        AppPrefsScope prefs;
        // The count is compared with its own earlier value, so shapes alive from elsewhere do not
        // matter. The inner block ends before the second reading so that the tree is destroyed by
        // then.
        const qint32 before = Shape::LiveShapeCount();
        {
            // Nested, replaced, unnamed and unused definitions: all are freed
            // with the reader (LeakSanitizer checks the rest).
            auto root = Read("<defs><g id=\"outer\"><g id=\"inner\"><rect width=\"1\" height=\"1\"/>"
                             "<rect width=\"2\" height=\"2\"/></g><rect width=\"3\" height=\"3\"/></g>"
                             "<g><rect width=\"1\" height=\"1\"/><rect width=\"4\" height=\"4\"/></g>"
                             "<rect id=\"dup\" width=\"1\" height=\"1\"/><rect id=\"dup\" width=\"5\" height=\"5\"/>"
                             "<path id=\"unused\" d=\"M0 0 L1 1 M2 2 L3 3\"/></defs>"
                             "<use xlink:href=\"#inner\" stroke=\"red\"/><use xlink:href=\"#dup\" stroke=\"red\"/>");
            // Two rectangles from "inner" and one from "dup"; the definitions nobody uses add no
            // leaves.
            QCOMPARE(Leaves(root.get()).size(), 3);
            // The later "dup" replaced the first.
            QCOMPARE(Box(LeavesOf<RectShape>(root.get(), ShapeType_Rect).last()->GetBounds()),
                     QStringLiteral("0.00 0.00 5.00 5.00"));
        }
        QCOMPARE(Shape::LiveShapeCount(), before);
    }
};

// Supplies main with an application object. The moc file included after it is needed because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestSvgImageUse)
#include "tst_svgimageuse.moc"
