#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <initializer_list>

class CutBuilder;
class CutSetting;
struct DeviceRecord;
class PathShape;
class QByteArray;
class Shape;
struct CutSubLayer;
struct JobOptions;

// Number and geometry rules the three DSP job encoders share.
namespace DspJob
{
// Stream writing: command bytes, 35-bit values (the wide form with 7 bits
// in the first group), zero bytes, and a layer index as 7F or 00 and the
// index's low 7 bits.
inline void Bytes(QByteArray& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.append(char(b));
}
void Val35(QByteArray& out, qint64 value);
void Wide35(QByteArray& out, qint64 value);
inline void Zeros(QByteArray& out, int count)
{
    out.append(QByteArray(count, '\0'));
}
inline void Index14(QByteArray& out, qint32 index)
{
    out.append(char(index < 0 ? 0x7F : 0x00));
    out.append(char(index & 0x7F));
}

// Millimetres (or mm/s) to micrometres, rounded; saturates at the 32-bit
// range and gives 0 for a value that is not a number.
qint32 Microns(double mm);
// A rounded, saturated integer of any value.
qint32 RoundClamped(double value);
// Truncated toward zero, saturated; 0 for a value that is not a number.
qint32 TruncClamped(double value);
// A power in percent as a 14-bit fraction: round(p x 163.83), at least 16,
// at most 16383.
qint32 Power14(float percent);
// A fraction of full power as round(f x 16383), 0 to 16383; a value that
// is not a number gives 0.
qint32 Fraction14(float fraction);
// A bounds coordinate: micrometres in steps of 10.
qint32 Box35(float mm);

// Degrees into (-180, 180] by one step each way.
float NormaliseAngle(float degrees);
// Line and offset-fill settings run as lines.
bool RunsAsLine(const CutSetting* setting);
// The scan mode byte of a section: 0 for lines and other angles; 0 or 180
// degrees 1 (bidirectional) or 2, 90 or -90 degrees 3 or 4.
quint8 SectionScanMode(const CutSetting* setting, float pathAngle);
// The Ruida layer table's pairing: 0/180 degrees 2 or 1, 90 degrees 4 or 3.
quint8 TableScanMode(const CutSetting* setting);
// The first sub-layer; null without one.
const CutSubLayer* FirstSubLayer(const CutSetting* setting);

// Vertex powers of a path: its vertices' out-handle x.
float VertexPower(const PathShape* path, qint32 vertex);
// Some vertex power is not a number or not 1.
bool HasPowerProfile(const PathShape* path);
// Bit 0 of the output flags: the vertex powers are fractions of full power.
bool HasAbsolutePower(const PathShape* path);

// World positions of a path's vertices.
class PathPoints
{
public:
    explicit PathPoints(const PathShape* path);
    Point2 At(qint32 vertex) const;

private:
    const PathShape* m_path;
    XForm m_world;
    bool m_identity = true;
};

// The first pass, and the first primitive of a pass, when a job resumes
// at shape `index` (0 without a resume point on it).
qint32 ResumePass(const JobOptions& options, qsizetype index);
qint32 ResumePrimitive(const JobOptions& options, qsizetype index, qint32 pass);
// Shapes before the resume shape are skipped.
bool SkipForResume(const JobOptions& options, qsizetype index);

// The output entry at `index` when it is a path to write: not before the
// resume shape, a path (other shapes are logged), with primitives,
// vertices and a layer setting. Null otherwise.
PathShape* OutputPathAt(CutBuilder& plan, qsizetype index, const JobOptions& options);

// The sections of a Trocen or TopWisdom job: consecutive paths share one
// while their layer setting (not a sub-layer copy), scan angle and power
// kind stay the same.
struct XorJobSection
{
    // True when `path` opens a new section; `closePrevious` then says
    // whether an earlier one must be closed first.
    bool Opens(const PathShape* path, bool& closePrevious);

    const CutSetting* setting = nullptr;
    float scanAngle = 0.0f;
    bool absolutePower = false;
    bool open = false;
};

// Where a path of a Trocen or TopWisdom job body stands.
struct XorBodyStep
{
    qsizetype index = 0; // in the output
    const PathPoints* points = nullptr;
    bool absolute = false; // the vertex powers are fractions of full power
    bool profile = false;  // some vertex power is not full
    bool opensSection = false;
    bool closesPrevious = false; // an earlier section ends first
};
// Every output path to write (see OutputPathAt) in order, with its first
// sub-layer.
void WalkXorBody(
    CutBuilder& plan, const JobOptions& options,
    const std::function<void(PathShape* path, const CutSubLayer& sub, const XorBodyStep& step)>& write);

// The output's bounds in micrometres relative to an origin (micrometres).
struct BoundsMicrons
{
    qint32 x0 = 0;
    qint32 y0 = 0;
    qint32 w = 0;
    qint32 h = 0;
    qint32 x1 = 0;
    qint32 y1 = 0;
};
BoundsMicrons OutputBoundsMicrons(CutBuilder& plan, qint32 originX, qint32 originY);

// How a Trocen or TopWisdom segment went out.
enum class Segment
{
    None,     // the head is already there
    Relative, // a short cut: A1, A2 or A3
    Absolute, // a long cut (A0) or a move (80)
};
// A move (`cut` false) or cut to (x, y) micrometres from (lastX, lastY),
// which it then updates; the absolute forms carry `wide` 35-bit values.
Segment WriteXorSegment(bool cut, qint32 x, qint32 y, qint32& lastX, qint32& lastY, bool wide,
                        QByteArray& out);

// The cut walk of a Trocen or TopWisdom path: every pass of its primitives
// from the resume point. `moveTo(start, endVertex)` is called when a
// primitive does not start where the last one ended, `cutTo(start, end,
// endVertex)` for every primitive. Returns the vertex the head ends on (-1
// when nothing was cut) and its point in `lastPoint`.
qint32 WalkXorPasses(const PathShape* path, const PathPoints& points, const JobOptions& options, qsizetype index,
                     qint32 passes, const std::function<void(const Point2& start, qint32 endVertex)>& moveTo,
                     const std::function<void(const Point2& start, const Point2& end, qint32 endVertex)>& cutTo,
                     Point2& lastPoint);

// The encoder state of one Trocen or TopWisdom GenerateCuts call, in
// micrometres.
struct XorJobState
{
    qint32 originX = 0;
    qint32 originY = 0;
    qint32 lastX = -100000;
    qint32 lastY = -100000;
    qint32 lastPower = -1;

    // The job origin from the options, less the device's process offset
    // when it is on.
    void SetOrigin(const JobOptions& options, const DeviceRecord* device);
    // A segment to `point` (mm), relative to the job origin.
    Segment WriteSegment(bool cut, const Point2& point, bool wide, QByteArray& out);
};

// The overcut walk of a closed path: `lengthUm` micrometres further along
// the path from primitive 0, cyclically. `moveTo(vertex, primitive)` is
// called when a primitive does not start where the last one ended (and for
// primitive 0); `cutTo(point)` for each cut, the last one ending part-way.
// `lastEnd` is the vertex the head stands on before the walk. A path
// whose primitives have no length ends the walk after one round.
void WalkOvercut(const PathShape* path, const PathPoints& points, double lengthUm, qint32 lastEnd,
                 const std::function<void(qint32 vertex, qint32 primitive)>& moveTo,
                 const std::function<void(const Point2& point)>& cutTo);
} // namespace DspJob
