/*
 * Turns the raw planes of a camera frame into a colour picture or a grey luma matrix, chosen by
 * pixel format code. Uncompressed layouts must pass PlaneHolds before PlanesToImage or PlanesToMat
 * touches their bytes, because the row converters below them check no lengths; JPEG bytes go to
 * Qt's decoder instead. The colour arithmetic is integer only and works on one chroma sample at a
 * time, shared by the pixels it covers. The only state kept between calls is the constant name
 * table.
 */
#include "camera/capture/PlaneConversion.h"

#include <QColor>
#include <QHash>

#include <opencv2/core.hpp>

#include <algorithm>

namespace
{
// The integer BT.601 studio-range conversion, chroma terms made once per
// pixel pair.
struct Chroma
{
    int r;
    // Subtracted from the luma in Pixel, while r and b are added.
    int g;
    int b;
};

inline Chroma ChromaTerms(int u, int v)
{
    // The constants fold in the chroma offset of 128 and a rounding 128 for the later shift by 8:
    // 409 * 128 - 128 = 52224 and 516 * 128 - 128 = 65920. Green is subtracted later, so its
    // rounding has the other sign: (100 + 208) * 128 + 128 = 39552.
    return {409 * v - 52224, 100 * u + 208 * v - 39552, 516 * u - 65920};
}

inline quint32 Clamp8(int value)
{
    // Clamped while still signed, so a negative sum becomes 0 and not a huge unsigned value.
    return quint32(std::clamp(value, 0, 255));
}

inline quint32 Pixel(int y, const Chroma& c)
{
    // White, y 235 with neutral chroma 128: 219 * 298 = 65262, plus the rounding 128 is 65390, and
    // >> 8 gives 255. Black, y 16, gives 0.
    const int luma = (y - 16) * 298;
    return 0xFF000000u | Clamp8((luma + c.r) >> 8) << 16 | Clamp8((luma - c.g) >> 8) << 8 |
           Clamp8((luma + c.b) >> 8);
}

// Byte offsets inside one packed group of two pixels, as constants, so
// that the compiler can keep the whole row loop in vector registers.
template <int Y0, int U, int Y1, int V> struct PackedOrder
{
    static constexpr int y0 = Y0;
    static constexpr int u = U;
    static constexpr int y1 = Y1;
    static constexpr int v = V;
};
using UyvyOrder = PackedOrder<1, 0, 3, 2>;
using Yuy2Order = PackedOrder<0, 1, 2, 3>;

// Bytes a packed row of w pixels reads: whole groups of four.
inline qint64 PackedRowBytes(int width)
{
    // Five pixels need three groups, 12 bytes, as the last pixel's chroma lies in a group of its
    // own.
    return 4 * ((qint64(width) + 1) / 2);
}

// At least `rows` rows of `rowBytes` at `stride` apart fit in the plane.
bool PlaneHolds(const VisionPlane& plane, qint64 rowBytes, qint64 rows)
{
    if (!plane.data || plane.bytesPerLine < rowBytes || rows <= 0 || rowBytes <= 0)
        return false;
    // The last row counts with its full stride, so a plane that ends right after its last pixel,
    // without the padding, is refused. The 64-bit product cannot overflow.
    return qint64(plane.bytesPerLine) * rows <= qint64(plane.size);
}

// The interleaved chroma plane of NV12: ceil(h / 2) rows of ceil(w / 2)
// sample pairs.
bool Nv12ChromaHolds(const VisionPlane& plane, QSize size)
{
    return PlaneHolds(plane, 2 * ((qint64(size.width()) + 1) / 2), (qint64(size.height()) + 1) / 2);
}

template <typename Order>
void ConvertPackedRow(const uchar* __restrict source, quint32* __restrict destination, int pixels)
{
    const int pairs = pixels / 2;
    for (int i = 0; i < pairs; ++i)
    {
        const uchar* group = source + 4 * i;
        const Chroma c = ChromaTerms(group[Order::u], group[Order::v]);
        destination[2 * i] = Pixel(group[Order::y0], c);
        destination[2 * i + 1] = Pixel(group[Order::y1], c);
    }
    // Width 5: pairs is 2, so the last pixel reads the group at bytes 8 to 11 and leaves its Y1
    // out.
    if (pixels % 2)
    {
        const uchar* group = source + 4 * pairs;
        destination[2 * pairs] = Pixel(group[Order::y0], ChromaTerms(group[Order::u], group[Order::v]));
    }
}

template <typename Order> bool ConvertPacked(QSize size, const VisionPlaneList& planes, quint32* destination)
{
    const int w = size.width();
    const int h = size.height();
    if (planes.size() != 1 || !destination || w <= 0 || h <= 0)
        return false;
    const VisionPlane& plane = planes.first();
    if (!PlaneHolds(plane, PackedRowBytes(w), h))
        return false;
    // An odd row ends in a half-used group, so only even rows can be joined: 640 x 480 runs as one
    // row of 307200 pixels.
    if (plane.bytesPerLine == 2 * w && w % 2 == 0)
    {
        // Rows without spare bytes: one run.
        ConvertPackedRow<Order>(plane.data, destination, w * h);
        return true;
    }
    for (int y = 0; y < h; ++y)
        ConvertPackedRow<Order>(plane.data + qint64(y) * plane.bytesPerLine, destination + qint64(y) * w, w);
    return true;
}

QImage NewImage(QSize size, QImage::Format format)
{
    if (size.width() <= 0 || size.height() <= 0)
        return QImage();
    return QImage(size, format); // null when it cannot be had
}

cv::Mat PackedLuma(const VisionPlaneList& planes, QSize size, int channel)
{
    const int w = size.width();
    const int h = size.height();
    // Two bytes per pixel suffice, as no chroma is needed: width 5 takes 10 bytes here but 12 in
    // ConvertPacked.
    if (planes.size() != 1 || w <= 0 || h <= 0 || !PlaneHolds(planes.first(), 2 * qint64(w), h))
        return cv::Mat();
    const VisionPlane& plane = planes.first();
    // A header over the plane as two-channel pixels, luma in one channel and chroma in the other;
    // extractChannel copies, so the result does not depend on the plane's memory.
    const cv::Mat packed(h, w, CV_8UC2, const_cast<uchar*>(plane.data), size_t(plane.bytesPerLine));
    cv::Mat luma;
    cv::extractChannel(packed, luma, channel);
    return luma;
}

cv::Mat LumaView(const VisionPlane& plane, QSize size)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || !PlaneHolds(plane, w, h))
        return cv::Mat();
    // cv::Mat takes no const pointer; writing into the result would change the frame itself.
    return cv::Mat(h, w, CV_8UC1, const_cast<uchar*>(plane.data), size_t(plane.bytesPerLine));
}
} // namespace

quint32 PixelFormatCode(const QString& name)
{
    static const QHash<QString, quint32> table{
        {QStringLiteral("JPEG"), PixelCode::Jpeg}, {QStringLiteral("MJPG"), PixelCode::Jpeg},
        {QStringLiteral("NV12"), PixelCode::Nv12}, {QStringLiteral("UYVY"), PixelCode::Uyvy},
        {QStringLiteral("YUYV"), PixelCode::Yuy2}, {QStringLiteral("YUY2"), PixelCode::Yuy2},
        {QStringLiteral("L8"), PixelCode::L8},     {QStringLiteral("BGRA"), PixelCode::Bgra},
    };
    return table.value(name, 0);
}

bool ConvertUYVY(QSize size, const VisionPlaneList& planes, quint32* destination)
{
    return ConvertPacked<UyvyOrder>(size, planes, destination);
}

bool ConvertYUY2(QSize size, const VisionPlaneList& planes, quint32* destination)
{
    return ConvertPacked<Yuy2Order>(size, planes, destination);
}

namespace
{
// One or two luma rows over one chroma row; `bottom` may be null.
template <int Step>
void ConvertYUV420Rows(const uchar* __restrict top, const uchar* __restrict bottom,
                       const uchar* __restrict cb, const uchar* __restrict cr, int step,
                       quint32* __restrict out0, quint32* __restrict out1, int width)
{
    // A positive Step is known at compile time, so the loop can be optimised for it; 0 takes the
    // run-time step.
    const int s = Step > 0 ? Step : step;
    const int pairs = width / 2;
    if (bottom)
    {
        for (int i = 0; i < pairs; ++i)
        {
            // One sample colours a 2 x 2 block: with s 2, i 1 reads cb[2] and cr[2] for columns 2
            // and 3 of both rows.
            const Chroma c = ChromaTerms(cb[i * s], cr[i * s]);
            out0[2 * i] = Pixel(top[2 * i], c);
            out0[2 * i + 1] = Pixel(top[2 * i + 1], c);
            out1[2 * i] = Pixel(bottom[2 * i], c);
            out1[2 * i + 1] = Pixel(bottom[2 * i + 1], c);
        }
    }
    else
    {
        for (int i = 0; i < pairs; ++i)
        {
            const Chroma c = ChromaTerms(cb[i * s], cr[i * s]);
            out0[2 * i] = Pixel(top[2 * i], c);
            out0[2 * i + 1] = Pixel(top[2 * i + 1], c);
        }
    }
    if (width % 2 != 0)
    {
        // The last column has a chroma sample of its own.
        const Chroma c = ChromaTerms(cb[pairs * s], cr[pairs * s]);
        out0[2 * pairs] = Pixel(top[2 * pairs], c);
        if (bottom)
            out1[2 * pairs] = Pixel(bottom[2 * pairs], c);
    }
}
} // namespace

void ConvertYUV420(const uchar* luma, int lumaStride, const uchar* cb, int cbStride, const uchar* cr,
                   int crStride, int chromaStep, quint32* destination, int width, int height)
{
    if (!luma || !cb || !cr || !destination || width <= 0 || height <= 0)
        return;
    for (int y = 0; y < height; y += 2)
    {
        // Of three rows, the third (y 2) has no partner, and the null bottom keeps a fourth from
        // being read or written.
        const uchar* bottom = y + 1 < height ? luma + lumaStride : nullptr;
        quint32* out0 = destination + qint64(y) * width;
        quint32* out1 = bottom ? out0 + width : nullptr;
        if (chromaStep == 2)
            ConvertYUV420Rows<2>(luma, bottom, cb, cr, 2, out0, out1, width);
        else
            ConvertYUV420Rows<0>(luma, bottom, cb, cr, chromaStep, out0, out1, width);
        luma += 2 * qint64(lumaStride);
        cb += cbStride;
        cr += crStride;
    }
}

QImage PlanesToImage(quint32 code, const VisionPlaneList& planes, QSize size)
{
    switch (code)
    {
    case PixelCode::L8:
    case PixelCode::Bgra:
    {
        if (planes.size() != 1)
            return QImage();
        const VisionPlane& plane = planes.first();
        const bool grey = code == PixelCode::L8;
        // Goes by the plane's own width and height, not by size; PlaneHolds also refuses a height
        // of zero or less.
        if (plane.width <= 0 || !PlaneHolds(plane, qint64(plane.width) * (grey ? 1 : 4), plane.height))
            return QImage();
        return QImage(plane.data, plane.width, plane.height, plane.bytesPerLine,
                      grey ? QImage::Format_Grayscale8 : QImage::Format_ARGB32);
    }
    case PixelCode::Jpeg:
    {
        // The picture's dimensions come from the compressed data, not from size, and bytes per row
        // mean nothing here, so only pointer and length are checked.
        if (planes.size() != 1 || !planes.first().data || planes.first().size <= 0)
            return QImage();
        QImage image;
        if (!image.loadFromData(planes.first().data, planes.first().size, "JPG"))
            return QImage();
        return image;
    }
    case PixelCode::Uyvy:
    case PixelCode::Yuy2:
    {
        QImage image = NewImage(size, QImage::Format_ARGB32);
        if (image.isNull())
            return QImage();
        // ARGB32 rows are 4 * width bytes without padding, which the gapless destination of the
        // converters needs.
        auto* pixels = reinterpret_cast<quint32*>(image.bits());
        const bool done =
            code == PixelCode::Uyvy ? ConvertUYVY(size, planes, pixels) : ConvertYUY2(size, planes, pixels);
        // A failed conversion wrote nothing, so the image still holds uninitialised memory and is
        // dropped.
        return done ? image : QImage();
    }
    case PixelCode::Nv12:
    {
        const int w = size.width();
        const int h = size.height();
        if (planes.size() != 2 || w <= 0 || h <= 0)
            return QImage();
        const VisionPlane& y = planes[0];
        const VisionPlane& uv = planes[1];
        // Both planes are checked here because ConvertYUV420 gets only pointers and strides, no
        // lengths.
        if (!PlaneHolds(y, w, h) || !Nv12ChromaHolds(uv, size))
            return QImage();
        QImage image = NewImage(size, QImage::Format_ARGB32);
        if (image.isNull())
            return QImage();
        // Cb and Cr bytes alternate, so Cr starts one byte later and both advance by 2.
        ConvertYUV420(y.data, y.bytesPerLine, uv.data, uv.bytesPerLine, uv.data + 1, uv.bytesPerLine, 2,
                      reinterpret_cast<quint32*>(image.bits()), w, h);
        return image;
    }
    default:
    {
        // A format without a code still shows as a picture of the right size.
        QImage image = NewImage(size, QImage::Format_Grayscale8);
        if (!image.isNull())
            image.fill(QColor(Qt::blue));
        return image;
    }
    }
}

cv::Mat PlanesToMat(quint32 code, const VisionPlaneList& planes, QSize size)
{
    switch (code)
    {
    case PixelCode::Uyvy:
        return PackedLuma(planes, size, 1);
    case PixelCode::Yuy2:
        return PackedLuma(planes, size, 0);
    case PixelCode::Nv12:
        // The chroma plane is checked though not read, so a frame that PlanesToImage refuses for
        // it yields no matrix either.
        return planes.size() == 2 && Nv12ChromaHolds(planes[1], size) ? LumaView(planes[0], size) : cv::Mat();
    case PixelCode::L8:
        return planes.size() == 1 ? LumaView(planes[0], size) : cv::Mat();
    // JPEG and BGRA also end here, as neither holds ready luma bytes.
    default:
        return cv::Mat();
    }
}
