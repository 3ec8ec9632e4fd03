// Raw camera planes to pictures and grey matrices: the format codes, the
// BT.601 pixel values, plane counts, strides, planes that are too short,
// odd sizes, and whole frames checked against numpy's conversion.

#include "camera/capture/PlaneConversion.h"
#include "support/Python.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace
{
// Bytes of one plane, owned by the test; exactly as long as asked, so
// that a read past the end is caught by the address sanitizer.
struct PlaneBytes
{
    // An empty vector stands for a plane without data: Plane() then hands out a null pointer and
    // size 0.
    std::vector<uchar> bytes;
    // Stays 0 for the compressed frames, whose bytes are not laid out in rows.
    int stride = 0;
    // The result is a view into `bytes`, good only while this object lives and the vector is not
    // resized. Width and height are passed through without being compared with the byte count, so
    // a test can describe a plane that does not fit its frame.
    VisionPlane Plane(int width, int height) const
    {
        VisionPlane p;
        p.width = width;
        p.height = height;
        // data() of an empty vector need not be null, so the null pointer is set explicitly.
        p.data = bytes.empty() ? nullptr : bytes.data();
        p.bytesPerLine = stride;
        p.size = int(bytes.size());
        return p;
    }
};

// One raw frame: its format name, size and planes.
struct RawFrame
{
    // Kept as text; Image() and Mat() turn it into a code at every call, so these helpers exercise
    // PixelFormatCode as well.
    QString format;
    QSize size;
    std::vector<PlaneBytes> planes;

    // Builds new descriptors at each call, all pointing into `planes`. The frame must outlive the
    // list and also a picture or matrix that is a view of a plane.
    VisionPlaneList List() const
    {
        VisionPlaneList list;
        for (size_t i = 0; i < planes.size(); ++i)
        {
            // The second plane holds chroma pairs, one for each 2 x 2 block, rounded up so that an
            // odd last column or row keeps its pair: a 5 x 3 frame gives 3 x 2. Single-plane
            // formats never reach index 1.
            const bool chroma = i == 1;
            list.append(planes[i].Plane(chroma ? (size.width() + 1) / 2 : size.width(),
                                        chroma ? (size.height() + 1) / 2 : size.height()));
        }
        return list;
    }
    // The list is a temporary, but the bytes it points to belong to this frame, so a picture that
    // views them stays readable as long as the frame does.
    QImage Image() const { return PlanesToImage(PixelFormatCode(format), List(), size); }
    cv::Mat Mat() const { return PlanesToMat(PixelFormatCode(format), List(), size); }
};

// A packed frame whose pixels each have (y, u, v); the spare bytes of a
// row past its pixels hold `spare`.
RawFrame Packed(const QString& format, QSize size, int stride, const std::function<QList<int>(int, int)>& yuv,
                uchar spare = 0xAB)
{
    // One empty plane is created here because the next line takes a reference to planes[0].
    RawFrame f{format, size, {{}}};
    PlaneBytes& p = f.planes[0];
    p.stride = stride;
    // The spare value goes everywhere first and the pixels are written over it. With an odd width
    // the unused second luma of the last group keeps it too, not just the bytes past the groups.
    p.bytes.assign(size_t(stride) * size_t(size.height()), spare);
    const bool uyvy = format == QLatin1String("UYVY");
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
        {
            const QList<int> c = yuv(x, y);
            // Two neighbouring pixels share a group of four bytes, so pixels 4 and 5 both start at
            // byte 8 of their row. The stride must hold whole groups: 5 pixels need 12 bytes.
            uchar* group = p.bytes.data() + size_t(y) * size_t(stride) + size_t(4 * (x / 2));
            // Luma sits at offsets 1 and 3 for UYVY and at 0 and 2 for any other name, which
            // covers both YUY2 and YUYV.
            group[uyvy ? 1 + 2 * (x % 2) : 2 * (x % 2)] = uchar(c[0]);
            // Both pixels of a pair write the same chroma bytes, so if the callback returns
            // different chroma for them, the right one wins.
            group[uyvy ? 0 : 1] = uchar(c[1]);
            group[uyvy ? 2 : 3] = uchar(c[2]);
        }
    return f;
}

// An NV12 frame, luma and chroma planes apart, both `stride` bytes a row.
RawFrame Nv12(QSize size, int stride, const std::function<QList<int>(int, int)>& yuv)
{
    RawFrame f{QStringLiteral("NV12"), size, {{}, {}}};
    // Rounded up: 3 luma rows need 2 chroma rows, the second one serving the last luma row alone.
    const int chromaRows = (size.height() + 1) / 2;
    f.planes[0].stride = stride;
    f.planes[0].bytes.assign(size_t(stride) * size_t(size.height()), 0);
    f.planes[1].stride = stride;
    f.planes[1].bytes.assign(size_t(stride) * size_t(chromaRows), 0);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
        {
            const QList<int> c = yuv(x, y);
            f.planes[0].bytes[size_t(y) * size_t(stride) + size_t(x)] = uchar(c[0]);
            // Each 2 x 2 block maps to one pair, and the last pixel visited in it decides the
            // value. An odd width still writes both bytes: for width 5, x = 4 writes bytes 4 and
            // 5, so the stride must be at least 6.
            uchar* pair = f.planes[1].bytes.data() + size_t(y / 2) * size_t(stride) + size_t(2 * (x / 2));
            pair[0] = uchar(c[1]);
            pair[1] = uchar(c[2]);
        }
    return f;
}

// Uses the smallest stride without spare bytes, which fits only even widths: 6 packed pixels take
// exactly 12 bytes, while 5 would need 12 and get 10. The callers pass widths 4 and 6.
RawFrame Uniform(const QString& format, QSize size, int y, int u, int v)
{
    const auto same = [=](int, int) { return QList<int>{y, u, v}; };
    if (format == QLatin1String("NV12"))
        return Nv12(size, size.width(), same);
    return Packed(format, size, 2 * size.width(), same);
}

// Random planes of a seeded generator, every byte of the range possible.
RawFrame Noise(const QString& format, QSize size, int stride, quint32 seed)
{
    // The fixed seed gives the same bytes on every run, so a failing row can be repeated.
    QRandomGenerator random(seed);
    RawFrame f{format, size, {}};
    const bool nv12 = format == QLatin1String("NV12");
    f.planes.resize(nv12 ? 2 : 1);
    f.planes[0].stride = stride;
    // The spare bytes at the end of each row are part of the vector and get noise as well, so a
    // conversion that steps by the width instead of the stride reads wrong values and is noticed.
    f.planes[0].bytes.resize(size_t(stride) * size_t(size.height()));
    if (nv12)
    {
        f.planes[1].stride = stride;
        f.planes[1].bytes.resize(size_t(stride) * size_t((size.height() + 1) / 2));
    }
    // One generator runs through the planes in order, so luma and chroma get different parts of
    // its sequence. Values outside the studio range, such as luma below 16, can occur and exercise
    // the clipping.
    for (PlaneBytes& p : f.planes)
        for (uchar& b : p.bytes)
            b = uchar(random.bounded(256));
    return f;
}

// numpy's BT.601 studio-range conversion (floating point, rounded) of the
// frames, one RGB triple per pixel.
const char* kNumpyScript = R"PY(
import sys
import numpy as np
for line in sys.stdin.read().splitlines():
    if not line.strip():
        continue
    fmt, w, h, s0, s1, p0, p1, out = line.split()
    w, h, s0, s1 = int(w), int(h), int(s0), int(s1)
    a = np.fromfile(p0, dtype=np.uint8)
    if fmt in ("UYVY", "YUY2"):
        pairs = (w + 1) // 2
        g = a[: s0 * h].reshape(h, s0)[:, : 4 * pairs].reshape(h, pairs, 4).astype(np.float64)
        if fmt == "UYVY":
            u, y0, v, y1 = g[..., 0], g[..., 1], g[..., 2], g[..., 3]
        else:
            y0, u, y1, v = g[..., 0], g[..., 1], g[..., 2], g[..., 3]
        Y = np.stack([y0, y1], axis=2).reshape(h, 2 * pairs)[:, :w]
        U = np.repeat(u, 2, axis=1)[:, :w]
        V = np.repeat(v, 2, axis=1)[:, :w]
    else:
        Y = a[: s0 * h].reshape(h, s0)[:, :w].astype(np.float64)
        rows = (h + 1) // 2
        c = np.fromfile(p1, dtype=np.uint8)[: s1 * rows].reshape(rows, s1)[:, : 2 * ((w + 1) // 2)]
        c = c.astype(np.float64)
        U = np.repeat(np.repeat(c[:, 0::2], 2, axis=0), 2, axis=1)[:h, :w]
        V = np.repeat(np.repeat(c[:, 1::2], 2, axis=0), 2, axis=1)[:h, :w]
    Y = Y - 16.0
    U = U - 128.0
    V = V - 128.0
    R = 1.164383 * Y + 1.596027 * V
    G = 1.164383 * Y - 0.391762 * U - 0.812968 * V
    B = 1.164383 * Y + 2.017232 * U
    rgb = np.clip(np.rint(np.stack([R, G, B], axis=2)), 0, 255).astype(np.uint8)
    rgb.tofile(out)
    print(out)
)PY";

bool WriteBytes(const QString& path, const std::vector<uchar>& bytes)
{
    QFile file(path);
    // True only if the file opened and took every byte. The file is closed when `file` goes out of
    // scope, so the data is flushed before another process reads it.
    return file.open(QIODevice::WriteOnly) && file.write(reinterpret_cast<const char*>(bytes.data()),
                                                         qint64(bytes.size())) == qint64(bytes.size());
}

// The largest difference of any channel of any pixel; -1 when the sizes
// do not match.
int LargestDifference(const QImage& picture, const QByteArray& rgb)
{
    // The expected data is tightly packed, three bytes a pixel; 5 x 3 pixels must give 45 bytes.
    // The product is computed in 64 bits.
    if (picture.isNull() || qint64(rgb.size()) != qint64(picture.width()) * picture.height() * 3)
        return -1;
    int worst = 0;
    const auto* expected = reinterpret_cast<const uchar*>(rgb.constData());
    for (int y = 0; y < picture.height(); ++y)
    {
        // Reading a row as QRgb is valid only for a 32-bit picture; pixelValues checks that
        // converted frames have Format_ARGB32.
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
        {
            // Pixel (1, 1) of a picture 5 wide starts at byte (1 * 5 + 1) * 3 = 18.
            const uchar* e = expected + (qint64(y) * picture.width() + x) * 3;
            // 256 is more than two channel values can ever differ by, so a pixel that is not
            // opaque fails under any tolerance and can be told from a wrong colour.
            if (qAlpha(row[x]) != 255)
                return 256;
            worst = std::max({worst, std::abs(qRed(row[x]) - e[0]), std::abs(qGreen(row[x]) - e[1]),
                              std::abs(qBlue(row[x]) - e[2])});
        }
    }
    return worst;
}
} // namespace

class TestPlaneConversion : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs formatCodes() once for each row added here. JPEG and MJPG share one code, as do
    // YUYV and YUY2; a name that is not recognised gives 0.
    void formatCodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("code");
        QTest::newRow("JPEG") << "JPEG" << 0x6A706567u;
        QTest::newRow("MJPG") << "MJPG" << 0x6A706567u;
        QTest::newRow("NV12") << "NV12" << 0x34323076u;
        QTest::newRow("UYVY") << "UYVY" << 0x32767579u;
        QTest::newRow("YUYV") << "YUYV" << 0x79757673u;
        QTest::newRow("YUY2") << "YUY2" << 0x79757673u;
        QTest::newRow("L8") << "L8" << 0x4C382020u;
        QTest::newRow("BGRA") << "BGRA" << 0x42475241u;
        QTest::newRow("case counts") << "yuy2" << 0u;
        QTest::newRow("not in the table") << "RGB24" << 0u;
        QTest::newRow("empty") << "" << 0u;
    }
    void formatCodes()
    {
        QFETCH(QString, name);
        QFETCH(quint32, code);
        QCOMPARE(PixelFormatCode(name), code);
    }

    void pixelValues_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("yuv");
        QTest::addColumn<QList<int>>("rgb");
        // The expected values follow from the studio range. Grey is 1.164383 * (128 - 16) = 130.4,
        // so 130, and white is 1.164383 * (235 - 16) = 255. Neutral chroma is 128 and adds
        // nothing. For red, the blue sum is about -1 and is clipped to 0.
        const struct
        {
            const char* name;
            QList<int> yuv;
            QList<int> rgb;
        } colours[] = {{"black", {16, 128, 128}, {0, 0, 0}},
                       {"white", {235, 128, 128}, {255, 255, 255}},
                       {"grey", {128, 128, 128}, {130, 130, 130}},
                       {"red", {81, 90, 240}, {255, 0, 0}}};
        // Crosses the four formats with the four colours, which makes 16 rows; the same numbers
        // must come out whatever the byte layout.
        for (const char* format : {"UYVY", "YUY2", "YUYV", "NV12"})
            for (const auto& c : colours)
                QTest::addRow("%s %s", format, c.name) << QString::fromLatin1(format) << c.yuv << c.rgb;
    }
    void pixelValues()
    {
        QFETCH(QString, format);
        QFETCH(QList<int>, yuv);
        QFETCH(QList<int>, rgb);
        // The 4 x 2 size gives two chroma groups side by side and, in NV12, a single chroma row
        // that has to serve both luma rows.
        const RawFrame frame = Uniform(format, QSize(4, 2), yuv[0], yuv[1], yuv[2]);
        const QImage picture = frame.Image();
        QCOMPARE(picture.format(), QImage::Format_ARGB32);
        QCOMPARE(picture.size(), QSize(4, 2));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                QCOMPARE(picture.pixel(x, y), qRgba(rgb[0], rgb[1], rgb[2], 255));
        // The matrix is the luma.
        const cv::Mat luma = frame.Mat();
        QCOMPARE(luma.type(), CV_8UC1);
        QCOMPARE(luma.cols, 4);
        QCOMPARE(luma.rows, 2);
        // at() takes the row first, so this is the last pixel, x = 3 and y = 1. In the packed
        // formats its luma has to be picked out from between the chroma bytes.
        QCOMPARE(int(luma.at<uchar>(1, 3)), yuv[0]);
    }

    void oneUyvyPairSharesItsChroma()
    {
        // The bytes are written out by hand as U, Y0, V, Y1, so the order is checked without
        // relying on Packed(). One group gives a black and a white pixel.
        RawFrame frame{QStringLiteral("UYVY"), QSize(2, 1), {{{128, 16, 128, 235}, 4}}};
        const QImage picture = frame.Image();
        QCOMPARE(picture.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(picture.pixel(1, 0), qRgb(255, 255, 255));
        const cv::Mat luma = frame.Mat();
        QCOMPARE(int(luma.at<uchar>(0, 0)), 16);
        QCOMPARE(int(luma.at<uchar>(0, 1)), 235);
    }

    void wideStrideConvertsRowByRow()
    {
        // Each row its own colour; 10 spare bytes a row that must not show.
        const QList<QList<int>> rows{{16, 128, 128}, {81, 90, 240}, {235, 128, 128}};
        const QList<QRgb> expected{qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(255, 255, 255)};
        // Six pixels take 12 bytes of each 22-byte row. A conversion that ignored the stride would
        // look for row 1 at byte 12, inside the spare 0xFF bytes, instead of at byte 22.
        const RawFrame frame = Packed(
            QStringLiteral("YUY2"), QSize(6, 3), 22, [&](int, int y) { return rows[y]; }, 0xFF);
        const QImage picture = frame.Image();
        QCOMPARE(picture.size(), QSize(6, 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x)
                QCOMPARE(picture.pixel(x, y), expected[y]);
        const cv::Mat luma = frame.Mat();
        // A step of 6 shows that the extracted luma is packed tightly in the matrix and does not
        // inherit the 22-byte stride of the source.
        QCOMPARE(int(luma.step), 6);
        QCOMPARE(int(luma.at<uchar>(2, 5)), 235);
    }

    void jpegDecodesAndHasNoMatrix()
    {
        // JPEG is lossy, so the source is a single flat colour, which survives with small errors;
        // the checks below therefore allow a margin.
        QImage source(32, 16, QImage::Format_RGB32);
        source.fill(QColor(200, 30, 30));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(source.save(&buffer, "JPG", 95));
        std::vector<uchar> bytes(jpeg.begin(), jpeg.end());
        // The stride is 0 because compressed data has no rows; the plane's byte count is what
        // tells where the data ends.
        RawFrame frame{QStringLiteral("MJPG"), QSize(32, 16), {{bytes, 0}}};
        const QImage picture = frame.Image();
        QCOMPARE(picture.size(), QSize(32, 16));
        const QColor centre = picture.pixelColor(16, 8);
        QVERIFY(std::abs(centre.red() - 200) < 8 && centre.green() < 40 && centre.blue() < 40);
        // Compressed data contains no luma plane that could be handed out, so an empty matrix is
        // the expected answer rather than a decoded one.
        QVERIFY(frame.Mat().empty());

        // Bytes that are no JPEG at all must give a null picture, unlike an unknown format, which
        // gives a grey one.
        RawFrame broken{QStringLiteral("JPEG"), QSize(32, 16), {{{1, 2, 3, 4, 5}, 0}}};
        QVERIFY(broken.Image().isNull());
    }

    void unknownFormatIsAGreyPictureOfTheFrameSize()
    {
        // 21 bytes a row are 7 pixels of 3 bytes, and 5 rows make 105. The plane is complete, so
        // the grey picture comes from the format alone and not from a short plane.
        RawFrame frame{QStringLiteral("RGB24"), QSize(7, 5), {{std::vector<uchar>(105, 9), 21}}};
        const QImage picture = frame.Image();
        QCOMPARE(picture.size(), QSize(7, 5));
        QCOMPARE(picture.format(), QImage::Format_Grayscale8);
        // The shade is not fixed by the test; it only has to be neutral and the same in every
        // pixel.
        const QRgb first = picture.pixel(0, 0);
        QCOMPARE(qRed(first), qGreen(first));
        QCOMPARE(qGreen(first), qBlue(first));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                QCOMPARE(picture.pixel(x, y), first);
        QVERIFY(frame.Mat().empty());
    }

    void greyAndBgraAreViewsOfThePlane()
    {
        // Three pixels in a 4-byte stride leave one spare byte a row, so the view must carry the
        // stride along.
        RawFrame grey{QStringLiteral("L8"), QSize(3, 2), {{{10, 20, 30, 0, 40, 50, 60, 0}, 4}}};
        const VisionPlaneList planes = grey.List();
        const QImage picture = PlanesToImage(PixelCode::L8, planes, grey.size);
        QCOMPARE(picture.format(), QImage::Format_Grayscale8);
        // Equal pointers show that nothing was copied. constBits() matters here: bits() would
        // detach the picture and return the address of a copy.
        QCOMPARE(picture.constBits(), planes[0].data);
        // Pixel (2, 1) is byte 1 * 4 + 2 = 6 of the plane, which holds 60.
        QCOMPARE(qGray(picture.pixel(2, 1)), 60);
        const cv::Mat luma = PlanesToMat(PixelCode::L8, planes, grey.size);
        QCOMPARE(luma.data, planes[0].data);
        QCOMPARE(int(luma.at<uchar>(1, 0)), 40);

        RawFrame bgra{QStringLiteral("BGRA"), QSize(1, 1), {{{0x10, 0x20, 0x30, 0xFF}, 4}}};
        const VisionPlaneList p2 = bgra.List();
        const QImage colour = PlanesToImage(PixelCode::Bgra, p2, bgra.size);
        QCOMPARE(colour.constBits(), p2[0].data);
        // The bytes lie in memory as blue, green, red, alpha, while qRgba takes red first, hence
        // the reversed order.
        QCOMPARE(colour.pixel(0, 0), qRgba(0x30, 0x20, 0x10, 0xFF));
        QVERIFY(bgra.Mat().empty());

        // The NV12 matrix is the luma plane itself.
        const RawFrame nv12 = Uniform(QStringLiteral("NV12"), QSize(4, 2), 50, 128, 128);
        const VisionPlaneList p3 = nv12.List();
        QCOMPARE(PlanesToMat(PixelCode::Nv12, p3, nv12.size).data, p3[0].data);
    }

    void badPlanesGiveNothing_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("fault");
        // 0 one plane too few or too many, 1 stride below the row, 2 plane
        // shorter than stride x rows, 3 the chroma plane short, 4 the chroma
        // rows narrower than the pairs, 5 no data.
        for (const char* f : {"UYVY", "YUY2", "NV12", "L8"})
            for (int c = 0; c <= 5; ++c)
            {
                // Faults 3 and 4 alter planes[1], which only NV12 has; for the other formats the
                // index would be out of range.
                if (c >= 3 && c <= 4 && QByteArray(f) != "NV12")
                    continue;
                QTest::addRow("%s %d", f, c) << QString::fromLatin1(f) << c;
            }
    }
    void badPlanesGiveNothing()
    {
        QFETCH(QString, format);
        QFETCH(int, fault);
        // At 6 x 4 a packed row needs 12 bytes and a luma row 6; NV12 has 2 chroma rows of three
        // pairs, also 6 bytes each. The faults below are one step under these limits.
        const QSize size(6, 4);
        RawFrame frame;
        // Uniform() would lay L8 out as packed pixels of two bytes, so the plane of 6 * 4 = 24
        // bytes is made here.
        if (format == QLatin1String("L8"))
            frame = RawFrame{format, size, {{std::vector<uchar>(24, 1), 6}}};
        else
            frame = Uniform(format, size, 100, 128, 128);
        // Only the descriptors in this list are damaged, and the vectors keep their full length. A
        // check that is missing therefore shows up as a result that is not empty, rather than as a
        // read past the end.
        VisionPlaneList planes = frame.List();
        switch (fault)
        {
        case 0:
            if (planes.size() == 2)
                planes.removeLast();
            else
                planes.append(planes[0]);
            break;
        case 1:
            // One byte less than the row needs, 11 instead of 12 or 5 instead of 6. The size stays
            // as it was, so the stride is the only thing wrong.
            planes[0].bytesPerLine =
                format == QLatin1String("UYVY") || format == QLatin1String("YUY2") ? 11 : 5;
            break;
        case 2:
            // One byte short of four full rows: 47 for the packed formats, 23 for NV12 and L8.
            planes[0].size = planes[0].bytesPerLine * 4 - 1;
            break;
        case 3:
            planes[1].size = planes[1].bytesPerLine * 2 - 1;
            break;
        case 4:
            // Three pairs need 6 bytes. The size is set to 2 * 5 = 10 to agree with the new
            // stride, so that the narrow row is the only fault and not the length.
            planes[1].bytesPerLine = 5;
            planes[1].size = 10;
            break;
        case 5:
            // The size stays positive, so the null pointer has to be noticed by itself.
            planes[0].data = nullptr;
            break;
        }
        const quint32 code = PixelFormatCode(format);
        QVERIFY(PlanesToImage(code, planes, size).isNull());
        // The matrix must be empty for the chroma faults too, although for NV12 it consists of the
        // luma plane alone.
        QVERIFY(PlanesToMat(code, planes, size).empty());
    }

    // Odd sizes under the address sanitizer: planes exactly as long as the
    // frame needs, the last column and row converted within the picture.
    void oddSizesAgreeWithNumpy_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("stride");
        // Width 5 needs three chroma pairs, so 6 bytes is the smallest stride; each luma row then
        // has one spare byte.
        QTest::newRow("NV12 5 x 3") << "NV12" << QSize(5, 3) << 6;
        QTest::newRow("NV12 5 x 3, spare bytes") << "NV12" << QSize(5, 3) << 9;
        // Five pixels occupy three groups, 12 bytes, and the last group is only half used.
        QTest::newRow("UYVY 5 x 3") << "UYVY" << QSize(5, 3) << 12;
        QTest::newRow("YUY2 3 x 1") << "YUY2" << QSize(3, 1) << 8;
        QTest::newRow("UYVY 1920 x 1080") << "UYVY" << QSize(1920, 1080) << 3840;
        // The pixels take 3840 bytes, which leaves 64 spare bytes in each row.
        QTest::newRow("YUY2 1920 x 1080, wide rows") << "YUY2" << QSize(1920, 1080) << 3904;
        QTest::newRow("NV12 1920 x 1080") << "NV12" << QSize(1920, 1080) << 1920;
    }
    void oddSizesAgreeWithNumpy()
    {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QFETCH(int, stride);
        const RawFrame frame = Noise(format, size, stride, quint32(size.width() * 31 + stride));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString p0 = dir.filePath(QStringLiteral("plane0"));
        const QString p1 = dir.filePath(QStringLiteral("plane1"));
        const QString out = dir.filePath(QStringLiteral("rgb"));
        QVERIFY(WriteBytes(p0, frame.planes[0].bytes));
        // Packed frames write no second file. Its path is still passed on, but the script opens it
        // only in its NV12 branch.
        if (frame.planes.size() > 1)
            QVERIFY(WriteBytes(p1, frame.planes[1].bytes));
        // %4 is used twice because both planes have the same stride. The three paths go into a
        // single arg() call, so a percent sign within one is not replaced again. The script splits
        // the line at white space, so the paths must not contain any.
        const QString line = QStringLiteral("%1 %2 %3 %4 %4 %5 %6 %7\n")
                                 .arg(format)
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(stride)
                                 .arg(p0, p1, out);
        QByteArray printed;
        QString error;
        QVERIFY2(RunPython(QString::fromLatin1(kNumpyScript), line.toUtf8(), printed, error),
                 qPrintable(error));
        QFile result(out);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QImage picture = frame.Image();
        QCOMPARE(picture.size(), size);
        const int worst = LargestDifference(picture, result.readAll());
        // The lower bound rejects the -1 for a size mismatch, and the upper one also rejects the
        // 256 for a transparent pixel. Two levels are left for rounding differences against the
        // floating-point result.
        QVERIFY2(worst >= 0 && worst <= 2, qPrintable(QStringLiteral("largest difference %1").arg(worst)));

        // The matrix holds the luma bytes as they are.
        const cv::Mat luma = frame.Mat();
        QCOMPARE(luma.cols, size.width());
        QCOMPARE(luma.rows, size.height());
        // The last pixel is the critical one: with an odd width it falls into the half-used pair.
        const int x = size.width() - 1;
        const int y = size.height() - 1;
        const uchar* row = frame.planes[0].bytes.data() + size_t(y) * size_t(stride);
        // For UYVY of width 5, x = 4 gives 4 * 2 + 1 + 0 = 9; for YUY2 of width 3, x = 2 gives 4 *
        // 1 + 0 + 0 = 4.
        const int lumaByte = format == QLatin1String("NV12")
                                 ? x
                                 : 4 * (x / 2) + (format == QLatin1String("UYVY") ? 1 : 0) + 2 * (x % 2);
        QCOMPARE(luma.at<uchar>(y, x), row[lumaByte]);
    }
};

QTEST_MAIN(TestPlaneConversion)
#include "tst_planeconversion.moc"
