/*
 * Repeats a group of source shapes over a grid of rows and columns. BuildCopies has
 * ComputeCellTransforms turn the settings and the sources' bounds into one transform per cell,
 * then clones the sources for each cell except the first, where the sources themselves stand. The
 * grid owns the clones until ClearCopies deletes them or TakeCopies hands them over. Copying a
 * grid takes its settings, source pointers and transforms but not its clones. The layout settings
 * are read from and written to XML attributes of the same names.
 */
#include "CoreGui/document/GridArray.h"

#include "CoreGui/document/Project.h"
#include "CoreGui/document/Shape.h"
#include "CoreGui/document/ShapeCloner.h"
#include "CoreGui/document/ShapeList.h"
#include "CoreGui/foundation/Rect2.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QRandomGenerator>
#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double TwoPi = 6.2831854820251465; // 2 pi in single precision, widened
// Spacings and shifts beyond the scale of any work area (mm) would only
// make infinite or NaN bounds of the copies.
constexpr float MaxSpacing = 1e6f;

// Zero is a valid result: a grid of 0 columns and 3 rows has no cells, so no copies are made.
qint32 ClampCount(qint32 n)
{
    return qBound(0, n, GridArray::MaxCount);
}

// A missing attribute keeps the current value, but one that does not parse gives 0: "3.5" reads as
// 0.
qint32 ReadInt(const QXmlStreamAttributes& attributes, const QString& key, qint32 current)
{
    if (!attributes.hasAttribute(key))
        return current;
    bool ok = false;
    const qint32 value = attributes.value(key).toInt(&ok, 10);
    return ok ? value : 0;
}

// Any nonzero integer is true; the word "true" does not parse and so reads as false.
bool ReadBool(const QXmlStreamAttributes& attributes, const QString& key, bool current)
{
    if (!attributes.hasAttribute(key))
        return current;
    return ReadInt(attributes, key, 0) != 0;
}

// Text that does not parse gives 0, and 2e9 is limited to 1e6.
float ReadFloat(const QXmlStreamAttributes& attributes, const QString& key, float current)
{
    if (!attributes.hasAttribute(key))
        return current;
    const float value = attributes.value(key).toFloat();
    // "nan" and "inf" parse, but no spacing or shift can use them.
    return std::isfinite(value) ? std::clamp(value, -MaxSpacing, MaxSpacing) : 0.0f;
}
} // namespace

GridArray::GridArray() = default;

GridArray::~GridArray()
{
    ClearCopies();
}

// The new grid starts without copies; if both grids listed the same clones, each would delete
// them.
GridArray::GridArray(const GridArray& other)
{
    CopySettingsFrom(other);
}

GridArray& GridArray::operator=(const GridArray& other)
{
    if (this != &other)
    {
        ClearCopies();
        CopySettingsFrom(other);
    }
    return *this;
}

// The source pointers are shared, not cloned. A new setting has to be added here by hand, or
// copied grids lose it.
void GridArray::CopySettingsFrom(const GridArray& other)
{
    numCols = other.numCols;
    numRows = other.numRows;
    colSpace = other.colSpace;
    rowSpace = other.rowSpace;
    colShift = other.colShift;
    rowShift = other.rowShift;
    colSpaceFromCenter = other.colSpaceFromCenter;
    rowSpaceFromCenter = other.rowSpaceFromCenter;
    colReverseDir = other.colReverseDir;
    rowReverseDir = other.rowReverseDir;
    colXMirror = other.colXMirror;
    rowXMirror = other.rowXMirror;
    colYMirror = other.colYMirror;
    rowYMirror = other.rowYMirror;
    colShiftByHalf = other.colShiftByHalf;
    rowShiftByHalf = other.rowShiftByHalf;
    randomRotation = other.randomRotation;
    copyOperations = other.copyOperations;
    incVariableText = other.incVariableText;
    incAmount = other.incAmount;
    randomSeed = other.randomSeed;
    // These belong with the reverse flags: without them the next ComputeCellTransforms could take
    // the mirroring for changed and flip the directions.
    appliedMirrorX = other.appliedMirrorX;
    appliedMirrorY = other.appliedMirrorY;
    cloneCallback = other.cloneCallback;
    sources = other.sources;
    cellTransforms = other.cellTransforms;
}

// The result has no sources, so BuildCopies returns false on it until some are set.
GridArray GridArray::CopyLayout() const
{
    GridArray layout;
    layout.CopySettingsFrom(*this);
    layout.copyOperations = false;
    layout.sources.clear();
    layout.cellTransforms.clear();
    return layout;
}

// Besides filling the table this updates the settings: counts are capped, half shifts replace the
// stored shifts, and reverse flags may flip. On false the table is left empty.
bool GridArray::ComputeCellTransforms()
{
    cellTransforms.clear();
    numCols = qMin(numCols, MaxCount);
    numRows = qMin(numRows, MaxCount);
    if ((numRows < 2 && numCols < 2) || sources.isEmpty())
        return false;
    const qint32 cols = qMax(numCols, 0);
    const qint32 rows = qMax(numRows, 0);

    cellTransforms.reserve(rows);
    for (qint32 r = 0; r < rows; ++r)
        cellTransforms.append(QList<XForm>(cols, XForm::Identity));

    // All sources place the grid, also when only selected ones are copied.
    const Rect2 box = GetShapeListBounds(sources);
    const Point2 centre(box.x + box.width * 0.5f, box.y + box.height * 0.5f);

    // Spacing is the gap between neighbours, or the distance between their centres when measured
    // from the centre. With a box 20 wide and colSpace 5, the step is 25 or 5.
    float cs = colSpace + (colSpaceFromCenter ? 0.0f : box.width);
    float rs = rowSpace + (rowSpaceFromCenter ? 0.0f : box.height);
    // Odd columns move along y, so their shift is half the row step: 15 for a step of 30. It is
    // taken before the step gets its sign, so reversing the rows does not turn it round.
    if (colShiftByHalf)
        colShift = rs * 0.5f;
    if (rowShiftByHalf)
        rowShift = cs * 0.5f;

    // A reversal chosen under one device mirroring keeps pointing the same way
    // in model coordinates when the mirroring changes.
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    // If mirroring comes on while colReverseDir is false, the flag becomes true and equals
    // mirrorX, so the step below keeps its sign. Recording the new state stops the next call from
    // flipping again.
    if (mirrorX != appliedMirrorX)
    {
        colReverseDir = !colReverseDir;
        appliedMirrorX = mirrorX;
    }
    if (mirrorY != appliedMirrorY)
    {
        rowReverseDir = !rowReverseDir;
        appliedMirrorY = mirrorY;
    }
    if (colReverseDir != mirrorX)
        cs = -cs;
    if (rowReverseDir != mirrorY)
        rs = -rs;

    for (qint32 r = 0; r < rows; ++r)
    {
        // Reseeded per row, so a cell's rotation depends on seed, row and
        // column only.
        const quint32 seedWord = quint32(r) * 65536u + quint32(randomSeed);
        // The row sits above the low 16 bits of the seed: row 2 with seed 7 gives 131079.
        QRandomGenerator generator(&seedWord, 1);
        const bool oddRow = (r & 1) != 0;
        for (qint32 c = 0; c < cols; ++c)
        {
            // The sources' own cell keeps the identity and draws no random number, so in row 0 the
            // first draw goes to column 1.
            if (r == 0 && c == 0)
                continue;
            const bool oddCol = (c & 1) != 0;
            // With cs 25 and rowShift 10, the cell at row 1, column 2 lies 2 * 25 + 10 = 60 along
            // x.
            const float dx = float(c) * cs + (oddRow ? rowShift : 0.0f);
            const float dy = float(r) * rs + (oddCol ? colShift : 0.0f);
            // Column and row mirrors multiply, so where both apply they cancel out.
            const float sx =
                ((oddCol && colXMirror) ? -1.0f : 1.0f) * ((oddRow && rowXMirror) ? -1.0f : 1.0f);
            const float sy =
                ((oddCol && colYMirror) ? -1.0f : 1.0f) * ((oddRow && rowYMirror) ? -1.0f : 1.0f);

            // Moving the box centre to the origin first makes mirroring and rotation act about it;
            // the final translation puts it at the cell's place.
            XForm cell = XForm::FromTranslation(-centre);
            cell.Scale(sx, sy);
            if (randomRotation)
            {
                const float theta = float(generator.generateDouble() * TwoPi);
                cell.Rotate(theta);
            }
            cell.Translate(Point2(centre.x + dx, centre.y + dy));
            cellTransforms[r][c] = cell;
        }
    }
    return true;
}

// When no grid can be computed, copies from an earlier call stay as they are. With selectedOnly
// and nothing selected, the old copies go, none are made and the result is still true.
bool GridArray::BuildCopies(bool selectedOnly)
{
    if (!ComputeCellTransforms())
        return false;
    ClearCopies();

    QList<Shape*> toClone;
    for (Shape* source : sources)
        if (source && (!selectedOnly || source->IsSelected()))
            toClone.append(source);

    ShapeCloner cloner;
    if (copyOperations)
        cloner.callback = cloneCallback;

    // Unsigned so that a huge amount from a file wraps instead of overflowing.
    quint32 increment = quint32(incAmount);
    for (qint32 r = 0; r < cellTransforms.size(); ++r)
    {
        const QList<XForm>& row = cellTransforms.at(r);
        for (qint32 c = 0; c < row.size(); ++c)
        {
            if (r == 0 && c == 0)
                continue;
            // With incAmount 5 the cells get 5, 10, 15 and so on, row by row; the skipped first
            // cell does not advance the count.
            cloner.CloneShapes(toClone, incVariableText ? qint32(increment) : 0);
            cloner.RelinkClones();
            const XForm& cell = row.at(c);
            for (Shape* clone : cloner.clones)
            {
                // The cell transform comes after the shape's own, so it moves the shape as already
                // placed.
                clone->SetTransform(clone->transform * cell);
                copies.append(clone);
            }
            // These clones now belong to copies; the list is emptied before the cloner serves the
            // next cell.
            cloner.clones.clear();
            increment += quint32(incAmount);
        }
    }
    return true;
}

// The member list is emptied before the first deletion, so it never holds a deleted shape. Links
// are removed while the copy still exists; without a current document that step is skipped.
void GridArray::ClearCopies()
{
    if (copies.isEmpty())
        return;
    Project* document = GetCurrentProject();
    const QList<Shape*> doomed = copies;
    copies.clear();
    for (Shape* copy : doomed)
    {
        if (document)
            document->RemoveShapeLinks(copy);
        delete copy;
    }
}

// The caller becomes the owner of the shapes. The grid forgets them, so neither its destructor nor
// a rebuild deletes them.
QList<Shape*> GridArray::TakeCopies()
{
    QList<Shape*> taken;
    taken.swap(copies);
    return taken;
}

// Attributes that are absent leave their settings unchanged. Transforms and copies are not
// touched, so new values show only after BuildCopies.
void GridArray::ReadAttributes(const QXmlStreamAttributes& a)
{
    numCols = ClampCount(ReadInt(a, QStringLiteral("numCols"), numCols));
    numRows = ClampCount(ReadInt(a, QStringLiteral("numRows"), numRows));
    colSpace = ReadFloat(a, QStringLiteral("colSpace"), colSpace);
    rowSpace = ReadFloat(a, QStringLiteral("rowSpace"), rowSpace);
    colShift = ReadFloat(a, QStringLiteral("colShift"), colShift);
    rowShift = ReadFloat(a, QStringLiteral("rowShift"), rowShift);
    colSpaceFromCenter = ReadBool(a, QStringLiteral("colSpaceFromCenter"), colSpaceFromCenter);
    rowSpaceFromCenter = ReadBool(a, QStringLiteral("rowSpaceFromCenter"), rowSpaceFromCenter);
    colReverseDir = ReadBool(a, QStringLiteral("colReverseDir"), colReverseDir);
    rowReverseDir = ReadBool(a, QStringLiteral("rowReverseDir"), rowReverseDir);
    colXMirror = ReadBool(a, QStringLiteral("colXMirror"), colXMirror);
    rowXMirror = ReadBool(a, QStringLiteral("rowXMirror"), rowXMirror);
    colYMirror = ReadBool(a, QStringLiteral("colYMirror"), colYMirror);
    rowYMirror = ReadBool(a, QStringLiteral("rowYMirror"), rowYMirror);
    incVariableText = ReadBool(a, QStringLiteral("incVariableText"), incVariableText);
    incAmount = ReadInt(a, QStringLiteral("incAmount"), incAmount);
    colShiftByHalf = ReadBool(a, QStringLiteral("colShiftByHalf"), colShiftByHalf);
    rowShiftByHalf = ReadBool(a, QStringLiteral("rowShiftByHalf"), rowShiftByHalf);
    randomRotation = ReadBool(a, QStringLiteral("randomRotation"), randomRotation);
    randomSeed = ReadInt(a, QStringLiteral("randomSeed"), randomSeed);
}

// Attribute names must match those in ReadAttributes, or the setting silently keeps its earlier
// value on reading.
void GridArray::WriteXmlAttributes(QXmlStreamWriter& xml) const
{
    auto number = [&xml](const char* name, qint32 value)
    { xml.writeAttribute(QLatin1String(name), QString::number(value)); };
    // Six significant digits are kept, so 123.4567 is written as 123.457 and reads back slightly
    // changed.
    auto decimal = [&xml](const char* name, float value)
    { xml.writeAttribute(QLatin1String(name), QString::number(double(value), 'g', 6)); };
    auto flag = [&xml](const char* name, bool on)
    { xml.writeAttribute(QLatin1String(name), on ? QStringLiteral("1") : QStringLiteral("0")); };
    number("numCols", numCols);
    number("numRows", numRows);
    decimal("colSpace", colSpace);
    decimal("rowSpace", rowSpace);
    decimal("colShift", colShift);
    decimal("rowShift", rowShift);
    flag("colSpaceFromCenter", colSpaceFromCenter);
    flag("rowSpaceFromCenter", rowSpaceFromCenter);
    flag("colReverseDir", colReverseDir);
    flag("rowReverseDir", rowReverseDir);
    flag("colXMirror", colXMirror);
    flag("rowXMirror", rowXMirror);
    flag("colYMirror", colYMirror);
    flag("rowYMirror", rowYMirror);
    number("incVariableText", incVariableText ? 1 : 0);
    number("incAmount", incAmount);
    flag("colShiftByHalf", colShiftByHalf);
    flag("rowShiftByHalf", rowShiftByHalf);
    flag("randomRotation", randomRotation);
    number("randomSeed", randomSeed);
}
