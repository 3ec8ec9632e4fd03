/*
 * Converts by copying pixels, so neither side points into the other's buffer. An image is turned,
 * then brought to the matrix's pixel format; the way back converts nothing and demands a matching
 * type.
 */
#include "CoreGui/foundation/MatConvert.h"

#include <QTransform>

#include <cstring>

void QImageToMat(const QImage& image, cv::Mat& matrix, QSize& size, bool colour, bool rotate90)
{
    const QImage turned =
        rotate90 ? image.transformed(QTransform().rotate(90), Qt::FastTransformation) : image;
    // Set before the null check, so a null image still reports 0 x 0.
    size = turned.size();
    if (turned.isNull())
    {
        matrix.release();
        return;
    }

    if (colour)
    {
        const QImage argb = turned.convertToFormat(QImage::Format_ARGB32);
        // A buffer that already fits is reused, so matrices sharing it see the new pixels too.
        matrix.create(argb.height(), argb.width(), CV_8UC4);
        for (int y = 0; y < argb.height(); ++y)
        {
            const quint32* src = reinterpret_cast<const quint32*>(argb.constScanLine(y));
            quint32* dst = matrix.ptr<quint32>(y);
            for (int x = 0; x < argb.width(); ++x)
                dst[x] = src[x] | 0xff000000u;
        }
        return;
    }

    const QImage grey = turned.format() == QImage::Format_Grayscale8
                            ? turned
                            : turned.convertToFormat(QImage::Format_Grayscale8);
    matrix.create(grey.height(), grey.width(), CV_8UC1);
    // Copies width bytes, not the image's stride: QImage pads lines to 4 bytes, so 5 grey pixels
    // occupy 8.
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(matrix.ptr<uchar>(y), grey.constScanLine(y), size_t(grey.width()));
}

void MatToQImage(const cv::Mat& matrix, QImage& image, bool colour)
{
    const int wanted = colour ? CV_8UC4 : CV_8UC1;
    if (matrix.empty() || matrix.type() != wanted)
    {
        image = QImage();
        return;
    }
    image = QImage(matrix.cols, matrix.rows, colour ? QImage::Format_ARGB32 : QImage::Format_Grayscale8);
    if (image.isNull())
        return;
    const size_t rowBytes = size_t(matrix.cols) * (colour ? 4 : 1);
    for (int y = 0; y < matrix.rows; ++y)
        std::memcpy(image.scanLine(y), matrix.ptr<uchar>(y), rowBytes);
}
