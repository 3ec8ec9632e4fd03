#pragma once

#include "CoreGui/foundation/XForm.h"

#include <QImage>
#include <QPointF>

#include <vector>

class PathShape;

// Receives the samples of one scan line.
class ScanlineHandler
{
public:
    virtual ~ScanlineHandler() = default;
    // lineNumber counts from the far end; samples first .. end-1 of `grey`
    // (and `alpha`, null for 1-byte images) are valid; start and stop are
    // the world positions of the sampled run's ends.
    virtual void HandleLine(int lineNumber, const uchar* grey, const uchar* alpha, int first, int end,
                            const QPointF& start, const QPointF& stop) = 0;
};

// Lays a grid of scan lines at an angle over an image placed in the world
// and resamples the image along each line at the scan interval.
class ImageLineSampler
{
public:
    enum Interpolation
    {
        Nearest = 0,
        Bilinear = 1,
        Cosine = 2,
        Bicubic = 3,
    };

    explicit ImageLineSampler(const QImage& image);
    ~ImageLineSampler();
    ImageLineSampler(const ImageLineSampler&) = delete;
    ImageLineSampler& operator=(const ImageLineSampler&) = delete;

    void Prepare();
    void ScanAll(ScanlineHandler& handler, int mode);
    void ScanLine(int index, ScanlineHandler& handler, int mode);

    // Whether the horizontal scan-space line at y meets the image, with its
    // leftmost and rightmost crossings (scan x and pixel coordinates).
    struct Crossing
    {
        double x = 0.0;
        double u = 0.0;
        double v = 0.0;
    };
    bool ClipLine(double y, Crossing& left, Crossing& right) const;

    // Placement, set before the first scan: the image centred on the local
    // origin, width x height local units, mapped by `world`.
    double width = 0.0;
    double height = 0.0;
    XFormD world;
    double angle = 0.0;    // radians
    double interval = 0.1; // mm

    bool ready = false;
    QImage image;
    // Prepared geometry.
    QPointF cornersWorld[4];
    QPointF cornersScan[4];
    QPointF cornersPixel[4];
    QPointF centre;
    double frameMinX = 0.0, frameMinY = 0.0, frameMaxX = 0.0, frameMaxY = 0.0;
    double frameWidth = 0.0, frameHeight = 0.0;
    int samplesPerLine = 0;
    int lines = 0;
    int bytesPerPixel = 1;
    int pixelShift = 0;
    XFormD back; // scan space to world
    std::vector<uchar> greyRow;
    std::vector<uchar> alphaRow;
    int lastColumn = 0;
    int lastRow = 0;

private:
    void Sample(double u, double v, int mode, uchar& grey, uchar& alpha) const;
    int Pixel(int x, int y, int byte) const;
};

float CatmullRomInterpolate(float p0, float p1, float p2, float p3, float t);

// Thresholds the samples and appends one straight segment per run of dark
// samples to `output`, optionally alternating the direction of the lines.
class SLH_Threshold_ToPath : public ScanlineHandler
{
public:
    void HandleLine(int lineNumber, const uchar* grey, const uchar* alpha, int first, int end,
                    const QPointF& start, const QPointF& stop) override;

    quint8 threshold = 128;
    bool invert = false;
    bool bidirectional = false;
    bool reverse = false;
    PathShape* output = nullptr; // not owned
};
