/*
 * Checks the conversions between QImage and cv::Mat in both directions, for colour and grey. Each
 * test builds a source with known pixels, converts it and compares type and pixels, and size where
 * it matters. Results come back through reference parameters, so anything the target held before
 * has to be replaced.
 */
#include "CoreGui/foundation/MatConvert.h"

#include <QtTest>

class TestMatConvert : public QObject
{
    Q_OBJECT

private slots:
    void colourRotatedForcesOpaqueAlpha()
    {
        QImage image(640, 480, QImage::Format_ARGB32);
        image.fill(qRgba(10, 20, 30, 0));
        image.setPixel(5, 7, qRgba(200, 100, 50, 128));
        cv::Mat matrix;
        QSize size;
        QImageToMat(image, matrix, size, true, true);
        QCOMPARE(matrix.rows, 640);
        QCOMPARE(matrix.cols, 480);
        QCOMPARE(matrix.channels(), 4);
        QCOMPARE(matrix.depth(), CV_8U);
        QCOMPARE(size, QSize(480, 640));
        for (int y = 0; y < matrix.rows; ++y)
            for (int x = 0; x < matrix.cols; ++x)
                QCOMPARE(int(matrix.at<cv::Vec4b>(y, x)[3]), 255);
        // A quarter turn clockwise as displayed: (x, y) lands on (h - 1 - y, x).
        const cv::Vec4b moved = matrix.at<cv::Vec4b>(5, 480 - 1 - 7);
        // The source pixel has alpha 128. Premultiplied colour would give a red of about 100 here
        // instead of 200.
        QCOMPARE(int(moved[2]), 200); // red, in blue-green-red-alpha memory order
        QCOMPARE(int(moved[0]), 50);
    }

    void greyRoundTripKeepsStrides()
    {
        // 13 pixels wide: QImage pads rows to 16 bytes, the matrix does not.
        QImage image(13, 5, QImage::Format_Grayscale8);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                image.scanLine(y)[x] = uchar(y * 13 + x);
        cv::Mat matrix;
        QSize size;
        QImageToMat(image, matrix, size, false, false);
        QCOMPARE(matrix.type(), CV_8UC1);
        // A plain copy of 65 bytes would take the row padding along and leave 52 here, the first
        // pixel of the last row, instead of 64.
        QCOMPARE(int(matrix.at<uchar>(4, 12)), 4 * 13 + 12);
        QImage back;
        MatToQImage(matrix, back, false);
        QCOMPARE(back.format(), QImage::Format_Grayscale8);
        QCOMPARE(back, image);
    }

    void colourImageBecomesGreyMatrix()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(qRgb(255, 255, 255));
        cv::Mat matrix;
        QSize size;
        QImageToMat(image, matrix, size, false, false);
        QCOMPARE(matrix.type(), CV_8UC1);
        QCOMPARE(int(matrix.at<uchar>(2, 2)), 255);
    }

    void mismatchedMatrixGivesNullImage()
    {
        // Three channels are refused. The target starts as a valid image, so a null result shows
        // that it was replaced and not just left alone.
        cv::Mat wrong(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
        QImage out(2, 2, QImage::Format_ARGB32);
        MatToQImage(wrong, out, true);
        QVERIFY(out.isNull());
        MatToQImage(cv::Mat(3, 3, CV_8UC4, cv::Scalar(1, 2, 3, 4)), out, true);
        QCOMPARE(out.format(), QImage::Format_ARGB32);
        // The matrix holds blue 1, green 2, red 3, alpha 4. In this direction the alpha passes
        // through, while the rotated conversion above forces it to 255.
        QCOMPARE(out.pixel(1, 1), qRgba(3, 2, 1, 4));
    }
};

QTEST_GUILESS_MAIN(TestMatConvert)
#include "tst_matconvert.moc"
