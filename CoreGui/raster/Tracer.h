#pragma once

#include "CoreGui/foundation/Rect2.h"

#include <QImage>
#include <QList>
#include <QtGlobal>

#include <vector>

class CutSetting;
class PathShape;
struct potrace_param_s;

// Turns an image into closed outlines with the potrace library: a grey work
// image is thresholded (or run through the sketch kernel) into potrace's
// bitmap, and every traced curve becomes a path shape in image pixel units
// (x right, y down the rows). Placing the paths over the image is the
// caller's job. GUI thread; not shared.
class Tracer
{
public:
    // potrace's bitmap word.
    using Word = unsigned long;
    static constexpr int WordBits = int(sizeof(Word) * 8);

    Tracer();
    ~Tracer();
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

    // Stores the image to trace and rebuilds the work image.
    void SetImage(const QImage& image);
    // True when potrace ran and its curves were converted, possibly into
    // nothing; false, with no results, for an empty work image, a failed
    // bitmap, a potrace error or a failed conversion.
    bool Trace();

    // Grey work image of the source: its inverted alpha with trace
    // transparency on, else its brightness over white.
    void PrepareWorkImage();
    // Rebuilds the potrace bitmap from the work image: ink where
    // cutoff <= grey <= threshold, or where the sketch kernel finds dark
    // detail; only inside the boundary when it is used. The word array is
    // kept while the size stays. Throws std::bad_alloc when it cannot be
    // allocated.
    void ImageToPotrace();
    // Deletes the shapes of the last trace.
    void ClearResults();

    // Bit of column x in row y of the potrace bitmap; false outside it.
    bool BitmapBit(int x, int y) const;

    // --- settings, read by every trace ---
    qint32 threshold = 128;
    qint32 cutoff = 0;
    qint32 turdSize = 5;          // speckles up to this area are dropped
    float cornerSmoothing = 1.0f; // potrace's alphamax
    float curveTolerance = 1.0f;  // curve optimisation; off at 0 or below
    bool sketchTrace = false;
    bool traceTransparency = false;
    CutSetting* resultLayer = nullptr; // given to every traced path; not owned

    // Paths of the last trace; owned until the caller takes them out.
    QList<PathShape*> results;

    potrace_param_s* params = nullptr; // potrace's defaults, made once
    // The bitmap handed to potrace: row r starts at word r * wordsPerLine,
    // column x is bit WordBits - 1 - x % WordBits of word x / WordBits.
    qint32 bitmapWidth = 0;
    qint32 bitmapHeight = 0;
    qint32 wordsPerLine = 0;
    std::vector<Word> words;

    Rect2 boundary; // work-image pixels
    bool useBoundary = false;

    QImage workImage;
    QImage sourceImage;
    bool workImageTransparency = false;
};
