/*
 * Turns G-code text into line segments of a single path. GCodeTranslator::Import cuts the bytes
 * into lines and hands them in file order to one GCodeReader, whose GCodeState carries motion
 * mode, units, laser, power and position from line to line. ReadLine first collects the words of a
 * line and only then moves, calling Segment for the stretches that have power. Segment writes
 * straight into the path, which Import deletes if nothing was cut.
 */
#include "formats/GCodeTranslator.h"

#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/foundation/Workspace.h"
#include "CoreGui/settings/LayerTables.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int MaxSValues = 16;
constexpr double MmPerInch = 25.4;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// Only a small 'e' counts as an exponent: X1e2 is one word, while X1E2 is the word X1 followed by
// a word E2.
bool IsNumberChar(char c)
{
    return c == '+' || c == '-' || c == '.' || c == 'e' || (c >= '0' && c <= '9');
}

// The longest number run at `pos`, converted; false for an empty or
// unreadable run. `pos` moves behind the run.
bool ReadNumber(const char* line, qsizetype length, qsizetype& pos, double& out)
{
    const qsizetype start = pos;
    while (pos < length && IsNumberChar(line[pos]))
        ++pos;
    if (pos == start)
        return false;
    // Out of range reads as strtod reads it: the infinity or 0.
    return NumberText::ReadDecimal(line + start, line + pos, out) != NumberText::ReadStatus::NoNumber;
}

// A word value that truncates to an int; NaN and values beyond 32 bits do
// not.
bool InCodeRange(double value)
{
    // Both bounds are open because the conversion drops the fraction: 2147483647.9 still fits. NaN
    // fails both comparisons; converting it to qint32 would be undefined.
    return value > -2147483649.0 && value < 2147483648.0;
}

// What a line does not mention stays as an earlier line set it. A file that names no mode starts
// in absolute inches, with rapid motion and the laser off. Positions are in millimetres whatever
// the file's unit.
struct GCodeState
{
    qint32 motion = 0;
    bool relative = false;
    bool millimetres = false;
    qint32 laser = 0;
    double power = 0.0;
    double x = 0.0, y = 0.0, z = 0.0;
    // Lets M106 and M107 switch the laser; until a comment names a known firmware they are
    // ignored.
    bool firmwareNamed = false;
    bool headerDone = false;
};

class GCodeReader
{
public:
    explicit GCodeReader(PathShape& out) : path(out) {}

    void ReadLine(const char* line, qsizetype length);

private:
    void HeaderComment(const char* text, qsizetype length);
    void Segment(double ax, double ay, double bx, double by);

    GCodeState s;
    PathShape& path;
};

void GCodeReader::HeaderComment(const char* text, qsizetype length)
{
    if (s.headerDone)
        return;
    const QByteArray comment = QByteArray::fromRawData(text, length);
    for (const char* name : {"Smoothieware", "Corvane 2", "FabKit", "Marlin", "LinuxCNC"})
    {
        if (comment.contains(name))
        {
            s.firmwareNamed = true;
            return;
        }
    }
    // Ends the header: later comments can no longer set firmwareNamed, but a name found earlier
    // stays.
    if (comment.contains("Bounds: X"))
        s.headerDone = true;
}

void GCodeReader::Segment(double ax, double ay, double bx, double by)
{
    // Rounded to float before the comparison, because the stored vertices are floats. A start
    // equal to the last vertex shares it, any other start leaves a gap: 0 to 20 then 20 to 30
    // gives three vertices, 0 to 20 then 30 to 40 gives four.
    const Point2 a{float(ax), float(ay)};
    const Point2 b{float(bx), float(by)};
    const qsizetype count = path.verts.Count();
    if (count == 0 || path.verts.At(count - 1).Pos() != a)
        path.verts.Append(PathVertex(a));
    path.verts.Append(PathVertex(b));
    const qint32 last = qint32(path.verts.Count() - 1);
    path.prims.Append(PathPrim(PrimType_Line, last - 1, last));
}

void GCodeReader::ReadLine(const char* line, qsizetype length)
{
    bool hasX = false, hasY = false, hasZ = false, hasS = false;
    // Coordinates wait here until the line is read, so mode and unit words count wherever they
    // stand: X1 G20 means 25.4 mm just as G20 X1 does.
    double gx = 0.0, gy = 0.0, gz = 0.0;
    double sValues[MaxSValues];
    int sCount = 0;

    qsizetype pos = 0;
    while (pos < length)
    {
        const char c = line[pos];
        if (c == ';')
        {
            HeaderComment(line + pos + 1, length - pos - 1);
            break;
        }
        if (IsSpace(c))
        {
            ++pos;
            continue;
        }
        // Any other character, such as a small letter or a bracket, ends the reading, but the
        // words before it still take effect.
        if (c < 'A' || c > 'Z')
            break;
        ++pos;
        double value = 0.0;
        if (!ReadNumber(line, length, pos, value))
            break;
        switch (c)
        {
        case 'G':
        {
            // Values no command number reaches are ignored like unknown ones.
            if (!InCodeRange(value))
                break;
            const qint32 code = qint32(value);
            if (code >= 0 && code <= 4)
                s.motion = code;
            else if (code == 20)
                s.millimetres = false;
            else if (code == 21)
                s.millimetres = true;
            else if (code == 90)
                s.relative = false;
            else if (code == 91)
                s.relative = true;
            break;
        }
        case 'M':
        {
            if (!InCodeRange(value))
                break;
            const qint32 code = qint32(value);
            if (code == 3 || code == 4)
                s.laser = code;
            else if (code == 5)
                s.laser = 0;
            else if (code == 106 && s.firmwareNamed)
                s.laser = 3;
            else if (code == 107 && s.firmwareNamed)
                s.laser = 0;
            break;
        }
        case 'S':
            hasS = true;
            if (sCount < MaxSValues)
                sValues[sCount++] = value;
            // Further values of the word follow a ':' each.
            while (pos < length && line[pos] == ':')
            {
                qsizetype next = pos + 1;
                double more = 0.0;
                // A value too many leaves pos on its ':', which the outer loop then takes as the
                // end of the line.
                if (sCount >= MaxSValues || !ReadNumber(line, length, next, more))
                    break;
                sValues[sCount++] = more;
                pos = next;
            }
            break;
        case 'X':
            hasX = true;
            gx = value;
            break;
        case 'Y':
            hasY = true;
            gy = value;
            break;
        case 'Z':
            hasZ = true;
            gz = value;
            break;
        default:
            break;
        }
    }

    if (hasS && sCount > 0)
        s.power = sValues[0];
    if (!hasX && !hasY && !hasZ)
        return;
    if (!s.millimetres)
    {
        gx *= MmPerInch;
        gy *= MmPerInch;
        gz *= MmPerInch;
    }
    if (s.motion != 0 && s.motion != 1)
        return;
    double nx = s.x, ny = s.y, nz = s.z;
    // At x 10, X5 goes to 15 in relative mode and to 5 in absolute mode; an axis without a word
    // keeps its place.
    if (hasX)
        nx = s.relative ? s.x + gx : gx;
    if (hasY)
        ny = s.relative ? s.y + gy : gy;
    if (hasZ)
        nz = s.relative ? s.z + gz : gz;
    // A position beyond the work range is no drawing's; the line is ignored
    // like one whose words do not read.
    if (!(std::fabs(nx) <= WorkRange && std::fabs(ny) <= WorkRange && std::fabs(nz) <= WorkRange))
        return;

    // Compared as floats because Segment stores floats; a smaller step would become a line of no
    // length.
    const bool moved = float(nx) != float(s.x) || float(ny) != float(s.y);
    if (s.motion == 1 && s.laser != 0 && moved)
    {
        if (sCount >= 2)
        {
            // One power per equal part of the move; equal neighbours merge.
            int i = 0;
            // Going from x 0 to 40 with S5:5:0:5, the first two parts merge into 0 to 20, the
            // third is skipped and the fourth gives 30 to 40.
            while (i < sCount)
            {
                const double part = sValues[i];
                int j = i + 1;
                if (part > 0.0)
                    while (j < sCount && sValues[j] == part)
                        ++j;
                if (part > 0.0)
                {
                    const double t0 = double(i) / sCount;
                    const double t1 = double(j) / sCount;
                    Segment(s.x + (nx - s.x) * t0, s.y + (ny - s.y) * t0, s.x + (nx - s.x) * t1,
                            s.y + (ny - s.y) * t1);
                }
                // Ends on the last value of the list, which then holds for later moves without an
                // S.
                s.power = sValues[j - 1];
                i = j;
            }
        }
        else if (s.power > 0.0)
        {
            Segment(s.x, s.y, nx, ny);
        }
    }
    s.x = nx;
    s.y = ny;
    s.z = nz;
}
} // namespace

Shape* GCodeTranslator::Import(const char* bytes, qsizetype size)
{
    auto* path = new PathShape;
    path->layer = GetCutSetting(0);
    GCodeReader reader(*path);
    qsizetype pos = 0;
    while (pos < size)
    {
        while (pos < size && (IsSpace(bytes[pos])))
            ++pos;
        const qsizetype start = pos;
        while (pos < size && bytes[pos] != '\r' && bytes[pos] != '\n')
            ++pos;
        const qsizetype end = pos;
        // Takes a run of line ends at once, so CR LF and blank lines need no case of their own.
        while (pos < size && (bytes[pos] == '\r' || bytes[pos] == '\n'))
            ++pos;
        if (end > start)
            reader.ReadLine(bytes + start, end - start);
    }
    if (path->VertexCount() == 0 || path->PrimCount() == 0)
    {
        delete path;
        return nullptr;
    }
    // Called once after the last append, since Segment does not do it.
    path->InvalidateGeometry();
    return path;
}
