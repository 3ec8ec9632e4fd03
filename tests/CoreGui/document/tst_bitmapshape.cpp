/*
 * Checks how a bitmap shape gets, shares, sizes and gives up its image within a project. A fixture
 * installs preferences, a current project and a work area as globals, and takes them down in
 * reverse. Helpers build PNG, JPEG and BMP data in memory, some of it byte by byte, so that
 * headers can be set or damaged at known offsets. Further tests cover cloning, replacing, hit
 * testing, snapping, properties and masks. Many depend on the order in which shapes, project and
 * fixture are destroyed.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/ImageStore.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/ShapeCloner.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "support/ImageFixtures.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace
{
// Preferences, a current document and a 400 x 300 work area for one test.
class Document
{
public:
    // The preferences are in place before the project is made, and the project is current before a
    // test loads anything. The flag decides whether bitmaps share their pixels through the
    // project's image store.
    explicit Document(bool share = true)
    {
        prefs.ImageDataSharing = share;
        SetAppPrefs(&prefs);
        project = std::make_unique<Project>();
        SetCurrentProject(project.get());
        GetAppGlobals().workspace.activeSize = Point2(400, 300);
    }
    // The project stops being current before it is freed, so the global never points to a dead
    // one. The preferences stay installed until the project and its shapes are gone.
    ~Document()
    {
        SetCurrentProject(nullptr);
        project.reset();
        SetAppPrefs(nullptr);
        GetAppGlobals().workspace.activeSize = Point2(0, 0);
    }
    // The application holds the address of this member, so a test can change a preference after
    // construction and the next load sees it.
    AppPrefs prefs;
    std::unique_ptr<Project> project;
};

// PNG gives back the same pixels. JPG is lossy, so a test that uses it compares the bytes or the
// resolution, not the pixels.
QByteArray Encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The same size and seed give the same pixels whatever the resolution, which the sharing tests
// depend on. Another seed gives another picture.
QImage Pattern(int w, int h, int dotsPerMeter, quint32 seed = 7)
{
    return GreyNoise(w, h, seed, dotsPerMeter);
}

// Overwrites four bytes in place, and the caller must make sure they exist. data() detaches the
// array first, so changing a copy of a good file leaves the good one as it was.
void PutLe32(QByteArray& b, int at, quint32 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar*>(b.data()) + at);
}

void PutLe16(QByteArray& b, int at, quint16 v)
{
    qToLittleEndian(v, reinterpret_cast<uchar*>(b.data()) + at);
}

// An uncompressed one-bit BMP written from the file format's layout:
// bottom-up rows padded to four bytes, palette 0 black and 1 white.
QByteArray MonoBmp(int width, int height, const QList<QByteArray>& topDownRows)
{
    // Rounds the row up to whole 32-bit words: 37 pixels give (37 + 31) / 32 = 2 words, or 8
    // bytes.
    const int stride = ((width + 31) / 32) * 4;
    // File header, info header and a palette of two four-byte entries: the pixels start at byte
    // 62.
    const int offset = 14 + 40 + 8;
    // The zero fill already supplies the black palette entry, the reserved fields and the row
    // padding.
    QByteArray b(offset + stride * height, '\0');
    b[0] = 'B';
    b[1] = 'M';
    PutLe32(b, 2, quint32(b.size()));
    PutLe32(b, 10, quint32(offset));
    // The info header begins here with its own size, followed by width and height. A positive
    // height means that the rows are stored bottom-up.
    PutLe32(b, 14, 40);
    PutLe32(b, 18, quint32(width));
    PutLe32(b, 22, quint32(height));
    // One plane and one bit per pixel; the zero that follows means no compression.
    PutLe16(b, 26, 1);
    PutLe16(b, 28, 1);
    PutLe32(b, 30, 0);
    PutLe32(b, 34, quint32(stride * height));
    // 3780 dots per metre is about 96 dpi.
    PutLe32(b, 38, 3780);
    PutLe32(b, 42, 3780);
    PutLe32(b, 46, 2);
    PutLe32(b, 50, 2);
    // Palette entries are blue, green, red, reserved.
    b[54 + 4] = char(255);
    b[54 + 5] = char(255);
    b[54 + 6] = char(255);
    for (int r = 0; r < height; ++r)
    {
        // File row 0 is the bottom of the picture: with six rows it takes topDownRows[5]. Rows
        // shorter than the stride leave their padding at zero.
        const QByteArray& row = topDownRows.at(height - 1 - r);
        for (int i = 0; i < row.size() && i < stride; ++i)
            b[offset + r * stride + i] = row.at(i);
    }
    return b;
}

QList<QByteArray> RandomRows(int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<QByteArray> rows;
    for (int y = 0; y < height; ++y)
    {
        // 37 pixels need 5 bytes, which leaves 3 spare bits at the end of a row. They are random
        // as well, so a decoder must not let them show.
        QByteArray row((width + 7) / 8, '\0');
        for (char& c : row)
            c = char(random.bounded(256));
        rows.append(row);
    }
    return rows;
}

// A JPEG whose APP1 segment carries an EXIF block with the given
// resolution unit and X and Y resolutions (TIFF layout, little-endian).
QByteArray JpegWithExif(const QImage& image, quint16 unit, quint32 num, quint32 den)
{
    const QByteArray jpeg = Encode(image, "JPG");
    // The length is given because the text ends in a zero byte. II marks little-endian data, and
    // the offset written below puts the directory right behind this 8-byte header.
    QByteArray tiff("II*\0", 4);
    tiff.append(QByteArray(4, '\0'));
    PutLe32(tiff, 4, 8);
    const quint16 entries = 3;
    // A two-byte count, three entries of 12 bytes and a four-byte link to the next directory make
    // 42 bytes. The link stays 0, so there is no further directory.
    const int ifdSize = 2 + entries * 12 + 4;
    // 8 + 42 = 50, counted from the start of the TIFF header and not of the JPEG, as TIFF offsets
    // are.
    const int rationals = 8 + ifdSize;
    QByteArray ifd(ifdSize, '\0');
    PutLe16(ifd, 0, entries);
    // Entry i starts at 2 + i * 12 and holds tag, type, count and value; entry 1 starts at byte
    // 14.
    auto entry = [&](int i, quint16 tag, quint16 type, quint32 count, quint32 value)
    {
        PutLe16(ifd, 2 + i * 12, tag);
        PutLe16(ifd, 4 + i * 12, type);
        PutLe32(ifd, 6 + i * 12, count);
        PutLe32(ifd, 10 + i * 12, value);
    };
    // Type 5 is a fraction of two 32-bit numbers. Its eight bytes do not fit the four-byte value
    // field, so the field holds an offset. The unit is a 16-bit number and sits in the field
    // itself.
    entry(0, 0x011a, 5, 1, quint32(rationals));
    entry(1, 0x011b, 5, 1, quint32(rationals + 8));
    entry(2, 0x0128, 3, 1, unit);
    tiff.append(ifd);
    QByteArray values(16, '\0');
    PutLe32(values, 0, num);
    PutLe32(values, 4, den);
    PutLe32(values, 8, num);
    PutLe32(values, 12, den);
    tiff.append(values);

    QByteArray app1("\xff\xe1", 2);
    // The segment length counts its own two bytes and the six of the Exif mark, but not the marker
    // before it. With 66 bytes of TIFF data it is 74, written high byte first, unlike the
    // little-endian block inside.
    const quint16 length = quint16(2 + 6 + tiff.size());
    app1.append(char(length >> 8));
    app1.append(char(length & 0xff));
    app1.append(QByteArray("Exif\0\0", 6));
    app1.append(tiff);
    // The segment goes right behind the two-byte start marker, ahead of what the encoder wrote.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Closes the next modal box and keeps its title and text.
class ModalCloser : public QObject
{
public:
    // A modal box blocks its caller in an event loop of its own, and the timer still fires there.
    // The closer therefore has to exist before the call that opens the box.
    ModalCloser()
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this,
                [this]
                {
                    // Gives null while no modal widget is open or when it is not a message box;
                    // the timer then just tries again 10 ms later.
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                    {
                        title = box->windowTitle();
                        text = box->text();
                        // Accepting ends the box's loop and lets the blocked call return, so the
                        // texts are read first.
                        box->accept();
                    }
                });
        timer.start();
    }
    QTimer timer;
    QString title;
    QString text;
};
} // namespace

class TestBitmapShape : public QObject
{
    Q_OBJECT

private slots:
    void sizingFollowsResolution_data()
    {
        QTest::addColumn<int>("dotsPerMeter");
        QTest::addColumn<float>("width");
        QTest::addColumn<float>("height");
        // 300 pixels / 11811 dots per metre * 1000 = 25.4 mm, and half of that for 150 pixels.
        QTest::newRow("300 dpi") << 11811 << 25.4f << 12.7f;
        // Resolutions below 50 count as missing: 2834 dots per metre.
        QTest::newRow("one") << 1 << float(300.0 / 2834 * 1000) << float(150.0 / 2834 * 1000);
        QTest::newRow("below 50") << 49 << float(300.0 / 2834 * 1000) << float(150.0 / 2834 * 1000);
    }
    void sizingFollowsResolution()
    {
        QFETCH(int, dotsPerMeter);
        QFETCH(float, width);
        QFETCH(float, height);
        Document doc;
        BitmapShape bitmap;
        QVERIFY(bitmap.SetImage(Pattern(300, 150, dotsPerMeter), false, false, false));
        QVERIFY(qAbs(bitmap.Width - width) < 1e-3f);
        QVERIFY(qAbs(bitmap.Height - height) < 1e-3f);
        // Centred on the work area, and not scaled.
        const XForm& t = bitmap.transform;
        QCOMPARE(t.m11, 1.0f);
        QCOMPARE(t.m22, 1.0f);
        // Half of the fixture's 400 x 300 work area.
        QCOMPARE(Point2(t.dx, t.dy), Point2(200, 150));
        const Rect2 box = bitmap.GetBounds();
        QVERIFY(qAbs(box.width - width) < 1e-3f);
        QVERIFY(qAbs(box.Center().x - 200.0f) < 1e-3f);
        // The replacement resolution is written into the stored image too, not just used for the
        // size.
        QVERIFY(bitmap.GetSourceImage()->dotsPerMeterX() >= BitmapShape::MinDotsPerMeter);
    }

    void emptyImageRefused()
    {
        Document doc;
        BitmapShape bitmap;
        // A refused image returns false and leaves the bitmap as it was made: no source image and
        // no width.
        QVERIFY(!bitmap.SetImage(QImage(), false, false, false));
        QVERIFY(!bitmap.LoadFromData(QByteArray("not an image"), false));
        QCOMPARE(bitmap.GetSourceImage(), nullptr);
        QCOMPARE(bitmap.Width, 0.0f);
    }

    void exifResolution_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<int>("expected"); // -1: the JFIF density Qt reads
        // 300 per inch is 300 / 0.0254 = 11811 per metre. The next row states the same as 11811 /
        // 100 = 118.11 per centimetre. Without a unit the EXIF numbers must not be used.
        QTest::newRow("inches") << 2 << 300 << 1 << 11811;
        QTest::newRow("centimetres") << 3 << 11811 << 100 << 11811;
        QTest::newRow("no unit") << 1 << 300 << 1 << -1;
    }
    void exifResolution()
    {
        QFETCH(int, unit);
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QFETCH(int, expected);
        Document doc;
        const QImage picture = Pattern(40, 20, 2835);
        const QByteArray jpeg =
            JpegWithExif(picture, quint16(unit), quint32(numerator), quint32(denominator));
        // What Qt reads from the same picture without the EXIF block, so the test does not rely on
        // how the JPEG writer rounds the density.
        if (expected < 0)
            expected = QImage::fromData(Encode(picture, "JPG")).dotsPerMeterX();

        float dpiX = 0.0f;
        float dpiY = 0.0f;
        ReadExifResolution(jpeg, dpiX, dpiY);
        // Centimetres are turned into inches on reading: 118.11 * 2.54 = 300.
        if (unit != 1)
            QVERIFY(qAbs(dpiX - 300.0f) < 1e-3f);

        BitmapShape bitmap;
        QVERIFY(bitmap.LoadFromData(jpeg, false));
        QCOMPARE(bitmap.GetSourceImage()->dotsPerMeterX(), expected);
        QCOMPARE(bitmap.GetSourceImage()->dotsPerMeterY(), expected);
        // Unmirrored loads keep the bytes that reproduce the image.
        QVERIFY(bitmap.encodedDataValid);
        QCOMPARE(bitmap.EncodedData, jpeg);
    }

    void exifOfOtherDataChangesNothing()
    {
        // Values unlike any real result, to show that the outputs are left alone.
        float dpiX = 5.0f;
        float dpiY = 6.0f;
        ReadExifResolution(Encode(Pattern(8, 8, 2835), "PNG"), dpiX, dpiY);
        // A JPEG that stops in the middle of its APP1 length field. The byte count is given
        // because the data ends in a zero.
        ReadExifResolution(QByteArray("\xff\xd8\xff\xe1\x00", 5), dpiX, dpiY);
        QCOMPARE(dpiX, 5.0f);
        QCOMPARE(dpiY, 6.0f);
    }

    void monoBmpMatchesQt()
    {
        // 37 is a multiple of neither 8 nor 32, so the rows have spare bits and padding bytes, and
        // both must be left out.
        const QByteArray file = MonoBmp(37, 6, RandomRows(37, 6, 11));
        const QImage expected = QImage::fromData(file, "BMP");
        QVERIFY(!expected.isNull());
        QImage decoded;
        QCOMPARE(DecodeMonoBmp(file, decoded), qint32(MonoBmp_Ok));
        QCOMPARE(decoded.size(), QSize(37, 6));
        QCOMPARE(decoded.format(), QImage::Format_Mono);
        QCOMPARE(decoded.dotsPerMeterX(), 3780);
        // The two images may hold the same picture with different one-bit formats or colour
        // tables, so the visible colours are compared.
        QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32),
                 expected.convertToFormat(QImage::Format_RGB32));
    }

    void monoBmpFallbackWhereQtRefuses()
    {
        // A header size Qt does not accept; the decoder reads fixed offsets.
        QByteArray file = MonoBmp(16, 4, RandomRows(16, 4, 3));
        // Taken while the header is still valid, since Qt cannot decode the file after the change
        // below.
        const QImage reference = QImage::fromData(file, "BMP").convertToFormat(QImage::Format_Grayscale8);
        PutLe32(file, 14, 0);
        // If Qt could read the file, the load below would not need the fallback and the test would
        // show nothing.
        QVERIFY(QImage::fromData(file).isNull());
        // No stated resolution: 2834 dots per metre.
        PutLe32(file, 38, 0);
        PutLe32(file, 42, 0);
        Document doc;
        BitmapShape bitmap;
        QVERIFY(bitmap.LoadFromData(file, false));
        QCOMPARE(bitmap.GetSourceImage()->convertToFormat(QImage::Format_RGB32),
                 reference.convertToFormat(QImage::Format_RGB32));
        QVERIFY(qAbs(bitmap.Width - float(16.0 / 2834 * 1000)) < 1e-3f);
    }

    void monoBmpRefusesBadFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("result");
        // 62 header bytes and 6 rows of 8 make 110 bytes. A row has 5 pixel bytes and 3 of
        // padding, so cutting 4 bytes off the end takes one pixel byte with it.
        const QByteArray good = MonoBmp(37, 6, RandomRows(37, 6, 5));
        QByteArray compressed = good;
        // Result 3 stands for a BMP of a kind that is not handled, in compression or bit depth;
        // result 4 for data that is damaged or no BMP.
        PutLe32(compressed, 30, 1);
        QTest::newRow("compression 1") << compressed << 3;
        QByteArray eightBit = good;
        PutLe16(eightBit, 28, 8);
        QTest::newRow("8 bits") << eightBit << 3;
        // Ends inside the info header, before all fields and the palette are there.
        QTest::newRow("49 bytes") << good.left(49) << 4;
        QByteArray notBmp = good;
        notBmp[0] = 'X';
        QTest::newRow("no magic") << notBmp << 4;
        // The last row's padding may be missing, not its pixels.
        QTest::newRow("truncated rows") << good.left(good.size() - 4) << 4;
        QByteArray negative = good;
        // Stored in two's complement, so a reader that takes the field as signed sees -6.
        PutLe32(negative, 22, quint32(-6));
        QTest::newRow("negative height") << negative << 4;
        QByteArray zeroWidth = good;
        PutLe32(zeroWidth, 18, 0);
        QTest::newRow("zero width") << zeroWidth << 4;
        QByteArray huge = good;
        // The rows would need 12500 * 100000 = 1.25 billion bytes, while the file still has 110.
        PutLe32(huge, 18, 100000);
        PutLe32(huge, 22, 100000);
        QTest::newRow("100000 x 100000") << huge << 4;
        QByteArray farOffset = good;
        // Added up in 32 bits, 0xfffffff0 + 48 wraps round to 32 and would seem to lie inside the
        // file.
        PutLe32(farOffset, 10, 0xfffffff0u);
        QTest::newRow("offset past the end") << farOffset << 4;
    }
    void monoBmpRefusesBadFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, result);
        // Starts with an image of its own, so that a decoder which writes to the output before it
        // has checked the file is noticed.
        QImage image(3, 3, QImage::Format_Mono);
        QCOMPARE(DecodeMonoBmp(file, image), qint32(result));
        QCOMPARE(image.size(), QSize(3, 3)); // untouched
    }

    void loadsShareOneImage()
    {
        Document doc;
        const QByteArray png = Encode(Pattern(30, 20, 11811), "PNG");
        // Plain pointers, because the test deletes the two bitmaps one at a time and looks at the
        // use count in between.
        auto* a = new BitmapShape;
        auto* b = new BitmapShape;
        QVERIFY(a->LoadFromData(png, false));
        QVERIFY(b->LoadFromData(png, false));
        // Compares addresses: both bitmaps point to one stored image, not to equal copies.
        QCOMPARE(a->GetSourceImage(), b->GetSourceImage());
        QVERIFY(!a->sourceHash.isEmpty());
        QCOMPARE(doc.project->imageStore.UseCount(a->sourceHash), 2);

        // Copied now, since the bitmap that holds the key is deleted next.
        const QString key = a->sourceHash;
        const QImage pixels = *b->GetSourceImage();
        delete a;
        QCOMPARE(doc.project->imageStore.UseCount(key), 1);
        QCOMPARE(*b->GetSourceImage(), pixels);
        delete b;
        QCOMPARE(doc.project->imageStore.UseCount(key), 0);
        QCOMPARE(doc.project->imageStore.Acquire(key), nullptr);
    }

    void sharedTwinKeepsOwnSize()
    {
        // The same pixels at two resolutions share one stored image; the
        // second bitmap still shows the size its own resolution gives.
        Document doc;
        BitmapShape a;
        BitmapShape b;
        QVERIFY(a.SetImage(Pattern(100, 50, 2834), false, false, false));
        QVERIFY(b.SetImage(Pattern(100, 50, 11811), false, false, false));
        QCOMPARE(a.GetSourceImage(), b.GetSourceImage());
        // b is 8.47 mm wide and a 35.29 mm. Each size has to live in its bitmap, as the one shared
        // image can state a single resolution.
        QVERIFY(qAbs(b.GetBounds().width - float(100.0 / 11811 * 1000)) < 1e-3f);
        QVERIFY(qAbs(a.GetBounds().width - float(100.0 / 2834 * 1000)) < 1e-3f);
    }

    void clonesShareOrCopy_data()
    {
        QTest::addColumn<bool>("share");
        QTest::newRow("sharing on") << true;
        QTest::newRow("sharing off") << false;
    }
    void clonesShareOrCopy()
    {
        QFETCH(bool, share);
        Document doc(share);
        auto* source = new BitmapShape;
        QVERIFY(source->SetImage(Pattern(20, 10, 11811), false, false, false));
        // A value set apart from the pixels, to show that the clone takes over the settings as
        // well.
        source->Contrast = 0.25f;
        std::unique_ptr<Shape> copy(source->Clone());
        auto* clone = static_cast<BitmapShape*>(copy.get());
        // With sharing on both hold the same pointer; with sharing off the clone must have an
        // image of its own.
        QCOMPARE(clone->GetSourceImage() == source->GetSourceImage(), share);
        QCOMPARE(clone->Contrast, 0.25f);
        QCOMPARE(clone->HalfWidth, source->HalfWidth);
        if (share)
            QCOMPARE(doc.project->imageStore.UseCount(clone->sourceHash), 2);
        const QImage pixels = *source->GetSourceImage();
        delete source;
        // The clone's image outlives the source (ASan checks the read).
        QCOMPARE(*clone->GetSourceImage(), pixels);
    }

    void privateImageClonedIntoStore()
    {
        // A bitmap that keeps its own copy: its clone enters the image into
        // the store with a use for each of them.
        Document doc;
        auto* source = new BitmapShape;
        // Has to come before SetImage, which then leaves the store out of it and sets no hash.
        source->SetStoreImageData(true, false);
        QVERIFY(source->SetImage(Pattern(20, 10, 11811), false, false, false));
        QVERIFY(source->sourceHash.isEmpty());
        std::unique_ptr<Shape> clone(source->Clone());
        const QString key = static_cast<BitmapShape*>(clone.get())->sourceHash;
        // Cloning changes the source too: its private image moves into the store, so source and
        // clone count as one use each.
        QCOMPARE(doc.project->imageStore.UseCount(key), 2);
        delete source;
        QCOMPARE(doc.project->imageStore.UseCount(key), 1);
        clone.reset();
        QCOMPARE(doc.project->imageStore.UseCount(key), 0);
    }

    void bitmapOutlivesStore()
    {
        // The store deletes what it holds; a bitmap left behind must not
        // delete the same image again.
        auto doc = std::make_unique<Document>();
        // Not in a smart pointer or on the stack, as it has to be deleted after the fixture.
        auto* bitmap = new BitmapShape;
        QVERIFY(bitmap->SetImage(Pattern(8, 8, 11811), false, false, false));
        doc.reset();
        delete bitmap;
    }

    void documentNotCurrentFreesItsBitmaps()
    {
        Document doc;
        auto other = std::make_unique<Project>();
        // Current while the image is set, so the bitmap is tied to this project's store.
        SetCurrentProject(other.get());
        auto* bitmap = new BitmapShape;
        QVERIFY(bitmap->SetImage(Pattern(8, 8, 11811), false, false, false));
        other->AppendShape(bitmap, false);
        // Another document becomes current before this one is closed.
        SetCurrentProject(doc.project.get());
        // The bitmap is freed with its project while a different one is current, so giving up the
        // image cannot count on the current project being its own.
        other.reset();
    }

    void alphaAndColour()
    {
        Document doc;
        QImage rgba(4, 4, QImage::Format_ARGB32);
        rgba.fill(qRgba(255, 0, 0, 255));
        // One half-clear pixel makes the alpha matter: grey conversion then has to keep a format
        // that can hold it.
        rgba.setPixel(1, 2, qRgba(0, 0, 255, 40));
        BitmapShape grey;
        QVERIFY(grey.SetImage(rgba, false, false, false));
        const QImage* g = grey.GetSourceImage();
        QCOMPARE(g->format(), QImage::Format_ARGB32);
        QCOMPARE(qAlpha(g->pixel(1, 2)), 40);
        QCOMPARE(qAlpha(g->pixel(0, 0)), 255);
        // Pure red came in, so equal channels show that the colour was taken out although the
        // format is still ARGB32.
        QCOMPARE(qRed(g->pixel(0, 0)), qBlue(g->pixel(0, 0)));

        BitmapShape colour;
        // The third argument keeps the colours, so the red pixel comes back unchanged.
        QVERIFY(colour.SetImage(rgba, false, true, false));
        QCOMPARE(colour.GetSourceImage()->format(), QImage::Format_ARGB32);
        QCOMPARE(colour.GetSourceImage()->pixel(0, 0), qRgba(255, 0, 0, 255));
    }

    void mirroringFollowsPreferences_data()
    {
        QTest::addColumn<bool>("mirrorX");
        QTest::addColumn<bool>("mirrorY");
        QTest::addColumn<QPoint>("landing"); // where source pixel (0, 0) ends
        // The image is 4 x 3. Plain loading flips the rows for the y-up canvas, so (0, 0) lands in
        // row 2. The x mirror also moves it to column 3, and the y mirror cancels the flip.
        QTest::newRow("plain") << false << false << QPoint(0, 2);
        QTest::newRow("x mirror") << true << false << QPoint(3, 2);
        QTest::newRow("y mirror") << false << true << QPoint(0, 0);
    }
    void mirroringFollowsPreferences()
    {
        QFETCH(bool, mirrorX);
        QFETCH(bool, mirrorY);
        QFETCH(QPoint, landing);
        Document doc;
        doc.prefs.DeviceMirrorX = mirrorX;
        doc.prefs.DeviceMirrorY = mirrorY;
        QImage image(4, 3, QImage::Format_Grayscale8);
        image.fill(200);
        image.setPixel(0, 0, qRgb(10, 10, 10));
        BitmapShape bitmap;
        QVERIFY(bitmap.LoadFromData(Encode(image, "PNG"), true));
        QCOMPARE(qGray(bitmap.GetSourceImage()->pixel(landing)), 10);
        // The pixels were flipped or mirrored, or may have been, so the encoded bytes no longer
        // stand for the image as loaded.
        QVERIFY(!bitmap.encodedDataValid);
    }

    void replaceImageFitsOldBox()
    {
        Document doc;
        doc.prefs.DeviceMirrorY = true; // no flip: the pixels stay where they are
        BitmapShape bitmap;
        QVERIFY(bitmap.SetImage(Pattern(200, 100, 10000), false, false, false));
        QVERIFY(qAbs(bitmap.GetBounds().width - 20.0f) < 1e-4f);
        const Point2 centre = bitmap.GetBounds().Center();
        // The new picture is 5 x 5 mm and the old box 20 x 10. The smaller ratio counts, min(20 /
        // 5, 10 / 5) = 2, so it becomes 10 x 10 about the same centre and keeps its shape.
        QVERIFY(bitmap.ReplaceImage(Pattern(50, 50, 10000, 9), Point2(1, 1), true, false, true, false));
        const Rect2 box = bitmap.GetBounds();
        QVERIFY2(qAbs(box.width - 10.0f) < 1e-4f && qAbs(box.height - 10.0f) < 1e-4f,
                 qPrintable(QString("%1 x %2").arg(box.width).arg(box.height)));
        QVERIFY(Point2::IsNear(box.Center(), centre));
        QVERIFY(!bitmap.encodedDataValid);
        QVERIFY(!bitmap.ReplaceImage(QImage(), Point2(1, 1), false, false, false, false));
    }

    void replaceWithoutFitUsesScale()
    {
        Document doc;
        BitmapShape bitmap;
        QVERIFY(bitmap.SetImage(Pattern(200, 100, 10000), false, false, false));
        // One dot per metre counts as missing; taken literally, 30 pixels would be 30 metres wide.
        QImage noResolution = Pattern(30, 30, 1);
        QVERIFY(bitmap.ReplaceImage(noResolution, Point2(2, 3), false, false, false, false));
        // An image without a resolution still gets a finite size.
        QVERIFY(qAbs(bitmap.Width - float(30.0 / 2834 * 1000)) < 1e-3f);
        // The scale goes into the transform, while Width above stays the unscaled size.
        QCOMPARE(bitmap.transform.m11, 2.0f);
        QCOMPARE(bitmap.transform.m22, 3.0f);
    }

    void hitTest()
    {
        Document doc;
        BitmapShape bitmap;
        QVERIFY(bitmap.SetImage(Pattern(100, 100, 10000), false, false, false)); // 10 x 10 mm at (200, 150)
        HitDetails details;
        QVERIFY(bitmap.HitTest(Point2(200, 150), 0.1f, &details, false));
        QCOMPARE(details.shape, &bitmap);
        // Just outside the right edge, within the tolerance: the outline hits.
        QVERIFY(bitmap.HitTest(Point2(205.05f, 150), 0.1f, nullptr, false));
        // The right edge is at 205, so this point is 1 mm away, ten times the tolerance.
        QVERIFY(!bitmap.HitTest(Point2(206, 150), 0.1f, nullptr, false));
    }

    void snapPoints()
    {
        Document doc;
        BitmapShape bitmap;
        QVERIFY(bitmap.SetImage(Pattern(100, 100, 10000), false, false, false));
        SnapList out;
        // The nearest corner is (205, 155), about 0.22 mm away. One result is expected, so the
        // edges that meet there must not add points of their own.
        bitmap.CollectSnapPoints(Point2(205.2f, 155.1f), 1.0f, out, 0);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().kind, qint32(SnapKind_Vertex));
        QCOMPARE(out.first().pos, Point2(205, 155));
        out.clear();
        bitmap.GetPath();
        // The corner is about 4 mm away, beyond the radius of 1, so the right edge 0.3 mm off
        // gives the point.
        bitmap.CollectSnapPoints(Point2(205.3f, 151), 1.0f, out, 0);
        QCOMPARE(out.size(), 1);
        QCOMPARE(out.first().kind, qint32(SnapKind_Edge));
        QVERIFY(Point2::IsNear(out.first().pos, Point2(205, 151), 1e-3f));
        out.clear();
        bitmap.SetFlag(Shape::Locked);
        bitmap.CollectSnapPoints(Point2(200, 150), 1.0f, out, SnapFlag_SkipLocked);
        QVERIFY(out.isEmpty());
    }

    void properties_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<float>("shown");
        QTest::addColumn<float>("stored");
        // Gamma is shown as stored. Contrast, brightness and amount are shown in percent and
        // stored as fractions, so 50 becomes 0.5.
        QTest::newRow("gamma") << 3 << 1.5f << 1.5f;
        QTest::newRow("contrast") << 4 << 50.0f << 0.5f;
        QTest::newRow("brightness") << 5 << -20.0f << -0.2f;
        QTest::newRow("amount") << 7 << 300.0f << 3.0f;
    }
    void properties()
    {
        QFETCH(int, id);
        QFETCH(float, shown);
        QFETCH(float, stored);
        BitmapShape bitmap;
        QCOMPARE(bitmap.PropertyCount(), 9);
        // Cleared by hand, so that the marks checked below can only come from the setter.
        bitmap.adjustStale = bitmap.previewsStale = false;
        QVERIFY(bitmap.SetFloatProperty(id, shown));
        QVERIFY(bitmap.adjustStale && bitmap.previewsStale && bitmap.blurStale);
        float back = 0.0f;
        QVERIFY(bitmap.GetFloatProperty(id, back));
        QVERIFY(qAbs(back - shown) < 1e-4f);
        // Indexed by id - 3. Id 6 is not a float property, so its place is filled with 0 to keep
        // amount at index 4.
        const float fields[] = {bitmap.Gamma, bitmap.Contrast, bitmap.Brightness, 0.0f, bitmap.EnhanceAmount};
        QVERIFY(qAbs(fields[id - 3] - stored) < 1e-6f);
        PropertyInfo info;
        QVERIFY(bitmap.GetPropertyInfo(id, info));
        QVERIFY(!info.name.isEmpty());
    }

    void intPropertiesForceRebuild()
    {
        // Works without the fixture: setting properties needs neither preferences nor a project.
        BitmapShape bitmap;
        QVERIFY(bitmap.SetIntProperty(BitmapShape::PropEnhanceRadius, 4));
        QVERIFY(bitmap.SetIntProperty(BitmapShape::PropEnhanceDenoise, -3)); // stored unchecked
        QCOMPARE(bitmap.EnhanceRadius, 4);
        QCOMPARE(bitmap.EnhanceDenoise, -3);
        QCOMPARE(bitmap.lastBrightness, -1.0f);
        qint32 value = 0;
        QVERIFY(bitmap.GetIntProperty(BitmapShape::PropEnhanceRadius, value));
        QCOMPARE(value, 4);
        // The ids run from 0 to 8, so 9 is one past the end. Id 6 exists but is refused because it
        // does not hold a float.
        QVERIFY(!bitmap.SetIntProperty(9, 1));
        QVERIFY(!bitmap.SetFloatProperty(6, 1.0f));
        PropertyInfo info;
        QVERIFY(!bitmap.GetPropertyInfo(9, info));
    }

    void loadFromFileLooksBesideProject()
    {
        Document doc;
        QTemporaryDir dir;
        const QString image = dir.filePath("logo.png");
        QVERIFY(Pattern(10, 10, 11811).save(image));
        // Only the path is set and no project file is written; the folder part is what the search
        // uses.
        doc.project->filePath = dir.filePath("design.kwrk2");
        BitmapShape bitmap;
        // The stated folder does not exist, so the bare name logo.png is tried next to the
        // project. FileName then has to hold the place where the image was found.
        QVERIFY(bitmap.LoadFromFile("/no/such/folder/logo.png"));
        QCOMPARE(bitmap.FileName, QFileInfo(image).absoluteFilePath());
        QCOMPARE(bitmap.GetSourceImage()->size(), QSize(10, 10));
    }

    void loadFromFileReportsMissingFile()
    {
        Document doc;
        // Must be running before the load, which stops in the message box until something closes
        // it.
        ModalCloser closer;
        BitmapShape bitmap;
        QVERIFY(!bitmap.LoadFromFile("/no/such/folder/missing.png"));
        QCOMPARE(closer.title, QStringLiteral("Image not found"));
        QCOMPARE(closer.text,
                 QStringLiteral("The image file '/no/such/folder/missing.png' could not be found"));
        QCOMPARE(bitmap.GetSourceImage(), nullptr);
    }

    void maskSurvivesLinkResolution()
    {
        Document doc;
        auto* bitmap = new BitmapShape;
        QVERIFY(bitmap->SetImage(Pattern(100, 100, 10000), false, false, false));
        auto* mask = new RectShape;
        mask->HalfWidth = 2;
        mask->HalfHeight = 2;
        mask->SetTransform(XForm::FromTranslation(Point2(200, 150)));
        doc.project->AppendShape(mask, false);
        doc.project->AppendShape(bitmap, false);
        // The state a reader leaves behind: the bitmap refers to its mask by id 4, and the table
        // says which shape has that id. Resolving turns this into pointers and flags on both
        // shapes.
        doc.project->shapesById.insert(4, mask);
        doc.project->shapeRefs.insert(bitmap, 4);
        doc.project->ResolveLinksById();
        QCOMPARE(bitmap->Mask, mask);
        QVERIFY(bitmap->TestFlag(Shape::UsesLink));
        QCOMPARE(mask->usedBy, bitmap);
        QVERIFY(mask->TestFlag(Shape::UsedByLink));
        // The masked bitmap's extent is the mask's.
        Rect2 box;
        bool started = false;
        CutSetting layer;
        bitmap->layer = &layer;
        mask->layer = &layer;
        bitmap->AccumulateBounds(XForm(), box, started, false, false);
        // The mask is 4 x 4 mm around (200, 150), so it starts at 198 and 148. The bitmap's own
        // box would be 10 x 10.
        QCOMPARE(box, Rect2(198, 148, 4, 4));
        // The layer is a local and dies before the project that keeps these shapes, so the
        // pointers are taken back.
        bitmap->layer = nullptr;
        mask->layer = nullptr;

        // Copies join the copy of the mask.
        ShapeCloner cloner;
        cloner.document = doc.project.get();
        cloner.CloneShapes({bitmap}, 0);
        // One shape went in and two came out: the mask is cloned along with its bitmap and comes
        // after it in the list.
        QCOMPARE(cloner.clones.size(), 2);
        // Points the copied bitmap and mask at each other rather than at the originals, so it has
        // to follow the cloning.
        cloner.RelinkClones();
        auto* copy = static_cast<BitmapShape*>(cloner.clones[0]);
        QCOMPARE(copy->Mask, cloner.clones[1]);
        QCOMPARE(cloner.clones[1]->usedBy, copy);
        // The clones were never added to the project, so the test frees them itself.
        qDeleteAll(cloner.clones);
    }

    void maskChangeMarksBitmap()
    {
        Document doc;
        BitmapShape bitmap;
        QVERIFY(bitmap.SetImage(Pattern(10, 10, 10000), false, false, false));
        RectShape mask;
        mask.HalfWidth = mask.HalfHeight = 1;
        mask.SetFlag(Shape::UsedByLink);
        mask.usedBy = &bitmap;
        bitmap.SetMask(&mask);
        // Brings the bitmap up to date first; otherwise marks left by SetMask would hide whether
        // the move below sets them.
        bitmap.GetAdjustedImage();
        bitmap.RebuildPreviews();
        QVERIFY(!bitmap.maskStale);
        mask.Translate(Point2(1, 0));
        QVERIFY(bitmap.maskStale);
        QVERIFY(bitmap.previewsStale);
        bitmap.ClearMask();
        QCOMPARE(bitmap.Mask, nullptr);
        QVERIFY(!bitmap.TestFlag(Shape::UsesLink));
        // ClearMask has cleaned the bitmap's side; the mask's pointer back is reset by hand, as it
        // was set by hand.
        mask.usedBy = nullptr;
    }
};

// The message box test needs a running application, which QTEST_MAIN sets up. The moc output
// follows because the class is declared in this .cpp.
QTEST_MAIN(TestBitmapShape)
#include "tst_bitmapshape.moc"
