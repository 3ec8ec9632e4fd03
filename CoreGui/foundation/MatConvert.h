#pragma once

#include <QImage>
#include <QSize>

#include <opencv2/core/mat.hpp>

// Copies between QImage and OpenCV matrices row by row, so that the row
// strides of either side are respected.

// colour: the image as ARGB32 with alpha forced to 255, an 8-bit 4-channel
// matrix; otherwise as 8-bit grey, one channel. rotate90 first turns the
// image a quarter turn clockwise as displayed. `size` receives the width
// and height of what was copied.
void QImageToMat(const QImage& image, cv::Mat& matrix, QSize& size, bool colour, bool rotate90);

// A new image of the matrix's columns x rows: ARGB32 from an 8-bit 4-channel
// matrix with colour, Grayscale8 from an 8-bit 1-channel one without. A
// matrix of another type, or an image that cannot be allocated, gives a
// null image.
void MatToQImage(const cv::Mat& matrix, QImage& image, bool colour);
