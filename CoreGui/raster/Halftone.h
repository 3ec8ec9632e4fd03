#pragma once

#include "CoreGui/foundation/XForm.h"

#include <QImage>
#include <QThread>

struct DitherTables;

// Halftone screen: a 1-bit image of the source's size (Format_MonoLSB, bit 1
// light). Dark dots grow from the centres of the even cells of a grid of
// `cellSize` pixels turned by `angle` degrees, light dots from the odd ones.
// The source is 32-bit or 8-bit grey; the tables must be initialised (the
// workers read DotCoverageTable). The rows are split into three bands, two
// on threads of their own (on the caller's when the machine gives none) and
// one on the caller's; the result is the same as a one-band run bit for bit.
QImage HalftoneImage(const DitherTables& tables, const QImage& source, float cellSize, float angle);

// One band of rows of a halftone; run() computes it on the calling thread.
class HT_Worker : public QThread
{
public:
    HT_Worker(const QImage* source, QImage* result, float cellSize, float angle, const XForm& cell, int band,
              int bandCount);
    ~HT_Worker() override;

    // Runs the band on the calling thread (QThread::start runs it on its own).
    void run() override;

private:
    const QImage* m_source;
    QImage* m_result;
    float m_cellSize;
    float m_angle;
    XForm m_cell;
    int m_band;
    int m_bandCount;
    uchar* m_bits; // the result's pixels, taken on the caller's thread
    qsizetype m_bytesPerLine;
};
