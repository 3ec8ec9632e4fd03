#pragma once

#include "camera/capture/VisionFrame.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <opencv2/core/mat.hpp>

// Raw frames of the Windows capture layer as pictures and grey matrices,
// converted only when someone asks. Pixel formats are four-character codes,
// the first character in the highest byte.
namespace PixelCode
{
constexpr quint32 Jpeg = 0x6A706567; // 'jpeg'
constexpr quint32 Nv12 = 0x34323076; // '420v'
constexpr quint32 Uyvy = 0x32767579; // '2vuy'
constexpr quint32 Yuy2 = 0x79757673; // 'yuvs'
constexpr quint32 L8 = 0x4C382020;   // 'L8  '
constexpr quint32 Bgra = 0x42475241; // 'BGRA'
} // namespace PixelCode

// "JPEG", "MJPG", "NV12", "UYVY", "YUYV", "YUY2", "L8", "BGRA" (exact
// names); 0 for any other.
quint32 PixelFormatCode(const QString& name);

// Planes that do not hold what the frame claims (too few bytes per row or
// in all, a wrong plane count) give a null picture and an empty matrix:
// nothing is read past a plane's end. Grey and BGRA pictures and the luma
// matrices of NV12 and grey frames are views of the plane memory, valid
// while the frame is held; the others are copies. A code not known gives a
// uniform grey picture of the frame size.
QImage PlanesToImage(quint32 code, const VisionPlaneList& planes, QSize size);
// 8-bit grey (the luma), or empty.
cv::Mat PlanesToMat(quint32 code, const VisionPlaneList& planes, QSize size);

// Packed 4:2:2 (U Y0 V Y1, or Y0 U Y1 V) to opaque 32-bit ARGB, w pixels
// per destination row without gaps. False, writing nothing, when plane 0
// is too short for the size. An odd last pixel takes its own pair's chroma.
bool ConvertUYVY(QSize size, const VisionPlaneList& planes, quint32* destination);
bool ConvertYUY2(QSize size, const VisionPlaneList& planes, quint32* destination);
// 4:2:0 with chroma samples `chromaStep` bytes apart (2 for interleaved
// NV12) to 32-bit ARGB, w x h pixels. The caller guarantees ceil(h / 2)
// chroma rows of ceil(w / 2) samples and h luma rows of w bytes; odd sizes
// write their last row or column without leaving the destination.
void ConvertYUV420(const uchar* luma, int lumaStride, const uchar* cb, int cbStride, const uchar* cr,
                   int crStride, int chromaStep, quint32* destination, int width, int height);
