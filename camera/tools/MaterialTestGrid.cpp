/*
 * Builds a test pattern in which two cutting parameters vary, one along the columns and one along
 * the rows, with a private copy of the material setting behind each rectangle. Values arrive in
 * display units and are divided by the unit factors when written into a setting; label and summary
 * text goes the other way. Cells are sorted by an energy-like key before they join the group, then
 * labels, titles, a summary and a frame are placed from the bounds measured so far. The parameter
 * tables are shared statics indexed by parameter id, and a build fills in their names before it
 * reads them.
 */
#include "camera/tools/MaterialTest.h"

#include "CoreGui/document/FontRegistry.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/RectShape.h"
#include "CoreGui/document/TextShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/StaticTables.h"
#include "CoreGui/settings/CutSetting.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float kHalfPi = 1.57079632679f;

// Whole numbers from a float without undefined conversions.
qint32 TruncToInt(float v)
{
    // NaN and both infinities become 0, so the range checks below see finite values.
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(double(v));
    // The limits are compared as double because float cannot hold 2147483647 exactly and would
    // round it up to 2147483648.
    if (t >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (t <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(t);
}

// Display text only: the default locale picks the decimal separator, so 2.5 may read "2,5".
QString Number(float v, int decimals)
{
    return QLocale().toString(double(v), 'f', decimals);
}

// Spaces values evenly with both ends included: 5 steps from 10 to 100 are 22.5 apart, so index 2
// gives 55.
float AxisValue(qint32 count, qint32 index, float minimum, float maximum)
{
    // A single step has no spacing, and count - 1 would divide by zero.
    if (count < 2)
        return minimum;
    return ((maximum - minimum) / float(count - 1)) * float(index) + minimum;
}

// Returns a new setting that the caller must own. The number n serves as both layer index and
// priority, so it has to be unique within one grid.
CutSetting* CopyForGrid(const CutSetting& source, qint32 n)
{
    auto* copy = new CutSetting;
    copy->CopyFrom(source, -1);
    // Set after CopyFrom, so that nothing taken from the source can replace the grid's own
    // numbering.
    copy->layer->index = n;
    copy->layer->kind = LayerRecord::Kind_Color;
    copy->priority = n;
    return copy;
}

// The shape keeps a plain pointer to the layer, and all labels of a grid share one text setting.
// That setting must outlive the shapes.
TextShape* NewText(const KWFont& font, CutSetting* layer, float height, qint32 ah, qint32 av, const QString& text,
                   const XForm& transform)
{
    auto* shape = new TextShape;
    shape->font = font;
    shape->layer = layer;
    shape->Weld = false;
    shape->H = height;
    shape->Ah = ah;
    shape->Av = av;
    shape->SetText(text);
    shape->SetTransform(transform);
    return shape;
}

// The order of the calls matters: an uneven scale such as 1.0 by 0.75 does not commute with a
// quarter turn, so swapping the two would squeeze the text along its other direction.
XForm Built(float rotation, Point2 scale, Point2 translation)
{
    XForm m;
    if (rotation != 0.0f)
        m.Rotate(rotation);
    m.Scale(scale.x, scale.y);
    m.Translate(translation);
    return m;
}
} // namespace

const QMap<qint32, QString>& TestParamNames()
{
    static const QMap<qint32, QString> names = []() {
        QMap<qint32, QString> map;
        for (qint32 i = 0; i < 6; ++i)
            map.insert(i, StaticTables::MaterialTestParamName(i));
        return map;
    }();
    return names;
}

// The position in the array is the parameter id, the same number ApplyTestValue switches on, so
// rows cannot be reordered alone. The reference is writable because BuildMaterialTestGrid puts the
// names in later.
std::array<MaterialTestParam, 6>& GalvoTestParams()
{
    static std::array<MaterialTestParam, 6> rows = {{
        {10.0f, 15000.0f, 50.0f, 0, 100.0f, 1000.0f, TestParamUnit_Speed, QString()},
        {1.0f, 100.0f, 10.0f, 1, 10.0f, 100.0f, TestParamUnit_Percent, QString()},
        {0.0001f, 1.0f, 0.001f, 4, 0.001f, 0.01f, TestParamUnit_Length, QString()},
        {1.0f, 100.0f, 1.0f, 0, 1.0f, 10.0f, TestParamUnit_None, QString()},
        {1.0f, 4000.0f, 5.0f, 1, 10.0f, 100.0f, TestParamUnit_Frequency, QString()},
        {0.05f, 1000.0f, 5.0f, 2, 50.0f, 400.0f, TestParamUnit_PulseWidth, QString()},
    }};
    return rows;
}

// Has no row for id 5, so lookups must stop at 4 here, while the galvo table goes up to 5.
std::array<MaterialTestParam, 5>& GantryTestParams()
{
    static std::array<MaterialTestParam, 5> rows = {{
        {1.0f, 5000.0f, 50.0f, 0, 10.0f, 300.0f, TestParamUnit_Speed, QString()},
        {1.0f, 100.0f, 10.0f, 1, 10.0f, 100.0f, TestParamUnit_Percent, QString()},
        {0.01f, 2.0f, 0.01f, 3, 0.05f, 0.15f, TestParamUnit_Length, QString()},
        {1.0f, 100.0f, 1.0f, 0, 1.0f, 10.0f, TestParamUnit_None, QString()},
        {0.1f, 250.0f, 5.0f, 1, 1.0f, 20.0f, TestParamUnit_Frequency, QString()},
    }};
    return rows;
}

// One instance for the whole process, created on the first call; a change made through the
// reference is seen by later callers.
MaterialTestSettings& GetMaterialTestSettings()
{
    static MaterialTestSettings settings;
    return settings;
}

// Shapes point at the settings, so the group goes first. Resetting the pointer and the list lets
// Clear run again on an empty grid.
void MaterialTestGrid::Clear()
{
    delete group;
    group = nullptr;
    qDeleteAll(settings);
    settings.clear();
}

void MaterialTest::ApplyTestValue(CutSetting* setting, qint32 param, float value)
{
    ApplyTestValue(setting, param, value, GetAppGlobals().units);
}

// Changes the first sub-layer and leaves any others as copied. A null setting, one without
// sub-layers or an unknown id changes nothing.
void MaterialTest::ApplyTestValue(CutSetting* setting, qint32 param, float value, const Units& units)
{
    if (!setting || setting->SubLayerCount() == 0)
        return;
    CutSubLayer& sub = setting->SubLayers()[0];
    switch (param)
    {
    case 0:
        sub.speed = value / units.speedFactor;
        break;
    case 1:
        // All four power fields get the same number, so a cell has no spread between minimum and
        // maximum.
        sub.minPower = value;
        sub.maxPower = value;
        sub.minPower2 = value;
        sub.maxPower2 = value;
        break;
    case 2:
        sub.interval = value / units.lengthFactor;
        break;
    case 3:
        // Fractions are dropped, not rounded: 2.9 becomes 2 passes.
        sub.numPasses = TruncToInt(value);
        break;
    case 4:
        // Stored as a whole number a thousand times the entered one: 20.5 becomes 20500. The
        // summary divides by 1000 to get back.
        sub.frequency = TruncToInt(value * 1000.0f);
        break;
    case 5:
        sub.QPulseWidth = float(TruncToInt(value));
        break;
    default:
        break;
    }
}

// Grows with passes and power and shrinks with speed and interval: 2 passes at power 50, speed 200
// and interval 0.05 give 2 x 25 x 2 = 100. The setting needs at least one sub-layer. NaN must not
// get out, since std::stable_sort relies on a consistent order.
float MaterialTestSortKey(const CutSetting& setting)
{
    const CutSubLayer& sub = setting.SubLayersConst().at(0);
    const float key =
        float(sub.numPasses) * ((sub.maxPower * (100.0f / sub.speed)) * (0.1f / sub.interval));
    // 0 power over no interval is 0 x infinity: such cells go last.
    if (!std::isfinite(key))
        return std::numeric_limits<float>::infinity();
    return key;
}

qint32 MaterialTestValueDecimals(const MaterialTestParam& row, const Units& units, float minimum, float maximum)
{
    qint32 decimals = row.decimals;
    // Lengths in these unit systems get two more digits, so a row with 3 decimals is shown with 5.
    if (row.unit == TestParamUnit_Length && units.system >= 2 && units.system <= 5)
        decimals += 2;
    // Whole-number labels over a narrow range could repeat: 100 to 104 in steps of 0.5 needs one
    // decimal to tell neighbours apart. The absolute difference also covers a reversed range.
    if (decimals == 0 && std::fabs(maximum - minimum) < 10.0f)
        decimals = 1;
    return decimals;
}

// The caller gets the group and settings in out, and the next Clear frees them. If the material,
// text or border setting is null, the group stays null and the list empty.
void BuildMaterialTestGrid(const MaterialTestInput& in, MaterialTestGrid& out)
{
    // Runs before the null check, so an old grid never survives a failed build.
    out.Clear();
    // The static rows start with empty names. Filling them before the early return leaves both
    // tables named even when no grid is built.
    for (qint32 i = 0; i < 6; ++i)
        GalvoTestParams()[size_t(i)].name = TestParamNames().value(i);
    for (qint32 i = 0; i < 5; ++i)
        GantryTestParams()[size_t(i)].name = TestParamNames().value(i);
    if (!in.material || !in.text || !in.border)
        return;

    // Counts of zero or below become 1, so there is at least one cell and C - 1 and R - 1 cannot
    // be negative.
    const qint32 R = std::max(in.rows, 1);
    const qint32 C = std::max(in.columns, 1);
    const float W = in.cellWidth;
    const float H = in.cellHeight;
    // G is the gap between cells and T the upper limit for the title height calculation.
    const float G = in.galvo ? 0.3f : 1.5f;
    const float T = in.galvo ? 3.0f : 10.0f;
    // Affects the summary text alone; a grid that varies power still writes it into the cells.
    const bool skipPower = in.galvo && in.uvSource;
    // Gives nullptr for an id outside the active table, such as 5 on a gantry. Callers then use an
    // empty title or a default row.
    auto row = [&in](qint32 param) -> const MaterialTestParam* {
        if (param < 0)
            return nullptr;
        if (in.galvo)
            return param < 6 ? &GalvoTestParams()[size_t(param)] : nullptr;
        return param < 5 ? &GantryTestParams()[size_t(param)] : nullptr;
    };
    const float sx = in.mirrorX;
    const float sy = in.mirrorY;

    out.group = new GroupShape;
    GroupShape* group = out.group;
    qint32 n = 0;

    std::vector<std::pair<float, RectShape*>> cells;
    cells.reserve(size_t(R) * size_t(C));
    for (qint32 i = 0; i < R; ++i)
    {
        const float vY = AxisValue(R, i, in.yMin, in.yMax);
        for (qint32 j = 0; j < C; ++j)
        {
            const float vX = AxisValue(C, j, in.xMin, in.xMax);
            auto* cell = new RectShape;
            cell->HalfWidth = W * 0.5f;
            cell->HalfHeight = H * 0.5f;
            // The transform places the cell's centre, so the first cell sits at the origin. With W
            // 10 and G 1.5 the third column is at 23, or -23 when sx is -1.
            cell->SetTransform(XForm::FromTranslation(
                Point2(float(j) * (G + W) * sx, float(i) * (G + H) * sy)));
            // The counter runs on through text and border: a grid of 3 by 4 numbers its cells 0 to
            // 11, the text 12 and the border 13. Numbers follow rows and columns, not the sorted
            // order.
            CutSetting* setting = CopyForGrid(*in.material, n++);
            setting->doOutput = true;
            // Y is written before X, so if both axes name the same parameter the X value stays.
            MaterialTest::ApplyTestValue(setting, in.paramY, vY, in.units);
            MaterialTest::ApplyTestValue(setting, in.paramX, vX, in.units);
            cell->layer = setting;
            out.settings.append(setting);
            cells.emplace_back(MaterialTestSortKey(*setting), cell);
        }
    }
    // Stable, so cells with equal keys keep their row and column order.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Children are added from the lowest key to the highest.
    for (const auto& [key, cell] : cells)
        group->AddChild(cell, false);
    group->InvalidateGeometry();

    CutSetting* textCopy = CopyForGrid(*in.text, n++);
    textCopy->doOutput = in.text->doOutput;
    if (in.galvo && textCopy->HasScan())
        textCopy->SubLayers()[0].floodFill = true;
    // Added even when text output is off, so a finished build always lists the cells, then text,
    // then border.
    out.settings.append(textCopy);

    // The smallest of the three limits counts: 5 by 8 cells with T 3 give a height of 2.25.
    const float titleHeight = 0.75f * std::min({W, H, T});
    // Invalidates after each insertion so that the next GetBounds takes the new text into account.
    auto insertHead = [group](Shape* shape) {
        group->InsertChild(shape, nullptr, false);
        group->InvalidateGeometry();
    };
    if (textCopy->doOutput)
    {
        const KWFont font = GetFontRegistry().Find(QStringLiteral("Arial"));
        const MaterialTestParam* rowX = row(in.paramX);
        const MaterialTestParam* rowY = row(in.paramY);
        const MaterialTestParam none;
        const qint32 decX = MaterialTestValueDecimals(rowX ? *rowX : none, in.units, in.xMin, in.xMax);
        const qint32 decY = MaterialTestValueDecimals(rowY ? *rowY : none, in.units, in.yMin, in.yMax);

        for (qint32 j = 0; j < C; ++j)
        {
            // Same formula as for the cells, so the labels match the values asked for.
            const float vX = AxisValue(C, j, in.xMin, in.xMax);
            // Column labels are turned a quarter, and the turn reverses when exactly one axis is
            // mirrored. They start 0.75 H from the centre of the first row, a quarter of a cell
            // beyond its edge.
            insertHead(NewText(font, textCopy, 0.75f * W, TextShape::AlignRight, TextShape::AlignCentre,
                               Number(vX, decX),
                               Built(sx * sy * -kHalfPi, Point2(1.0f, 0.75f),
                                     Point2(float(j) * (G + W) * sx, -0.75f * H * sy))));
        }
        for (qint32 i = 0; i < R; ++i)
        {
            const float vY = AxisValue(R, i, in.yMin, in.yMax);
            insertHead(NewText(font, textCopy, 0.75f * H, TextShape::AlignRight, TextShape::AlignCentre,
                               Number(vY, decY),
                               Built(0.0f, Point2(0.75f, 1.0f), Point2(-0.75f * W * sx, float(i) * (G + H) * sy))));
        }

        auto axisTitle = [&in](const MaterialTestParam* r) {
            if (!r)
                return QString();
            QString text = r->name;
            // The clamp keeps the unit inside the six suffix entries.
            const QString& suffix = in.suffixes[size_t(std::clamp(r->unit, 0, 5))];
            if (!suffix.isEmpty())
                text += QStringLiteral(" (") + suffix + QLatin1Char(')');
            return text;
        };
        // Measured once with the value labels in place; both axis titles and the summary are
        // placed against this same box.
        Rect2 b = group->GetBounds();
        const bool mirrorX = sx < 0.0f;
        const bool mirrorY = sy < 0.0f;
        // Middle of the outermost column centres: 5 columns at a pitch of 11.5 give 23.
        const float midX = ((G + W) * float(C - 1) * 0.5f) * sx;
        // Sits one gap outside the bounds, next to the first row. Mirroring in Y moves that row,
        // and so the title, to the other side.
        insertHead(NewText(font, textCopy, titleHeight, TextShape::AlignMiddle, TextShape::AlignTop,
                           axisTitle(rowX),
                           Built(0.0f, Point2(1.0f, 1.0f),
                                 Point2(midX, mirrorY ? b.y + b.height + G : b.y - G))));
        insertHead(NewText(font, textCopy, titleHeight, TextShape::AlignMiddle, TextShape::AlignBottom,
                           axisTitle(rowY),
                           Built(sx * sy * -kHalfPi, Point2(1.0f, 1.0f),
                                 Point2(mirrorX ? b.x + b.width + G : b.x - G,
                                        (G + H) * float(R - 1) * 0.5f * sy))));

        // The parameters the grid does not vary, from the material setting.
        QString summary;
        // Needs at least one sub-layer in the material setting.
        const CutSubLayer& m = in.material->SubLayersConst().at(0);
        const qint32 last = in.galvo ? 5 : 4;
        qint32 kept = 0;
        for (qint32 id = 0; id <= last; ++id)
        {
            if (id == in.paramX || id == in.paramY)
                continue;
            if (id == 1 && skipPower)
                continue;
            // The interval is listed just for materials that have a fill.
            if (id == 2 && !in.material->HasFill())
                continue;
            if (id == 4 && !in.supportsFrequency)
                continue;
            if (id == 5 && !in.supportsQPulse)
                continue;
            const MaterialTestParam* r = row(id);
            if (!r)
                continue;
            float value = 0.0f;
            // Undoes the conversions of ApplyTestValue, so the text shows display units.
            switch (id)
            {
            case 0: value = m.speed * in.units.speedFactor; break;
            case 1: value = m.maxPower; break;
            case 2: value = m.interval * in.units.lengthFactor; break;
            case 3: value = float(m.numPasses); break;
            case 4: value = float(m.frequency) / 1000.0f; break;
            default: value = m.QPulseWidth; break;
            }
            summary += r->name + QStringLiteral(": ") + Number(value, r->decimals);
            const QString& suffix = in.suffixes[size_t(std::clamp(r->unit, 0, 5))];
            if (!suffix.isEmpty())
                summary += QLatin1Char(' ') + suffix;
            ++kept;
            // One line break, after the second entry on a galvo and after the first otherwise; the
            // remaining entries are parted by two spaces. The trim below removes the separator
            // left at the end.
            const qint32 breakAfter = in.galvo ? 2 : 1;
            summary += kept == breakAfter ? QStringLiteral("\n") : QStringLiteral("  ");
        }
        // Goes on the side opposite the X title, 1.5 gaps out.
        insertHead(NewText(font, textCopy, titleHeight, TextShape::AlignMiddle, TextShape::AlignBottom,
                           summary.trimmed(),
                           Built(0.0f, Point2(0.8f, 1.0f),
                                 Point2(midX, mirrorY ? b.y - 1.5f * G : b.y + b.height + 1.5f * G))));
    }

    // Measured again so the main title clears the summary. With text output off, these are the
    // bounds of the cells alone.
    Rect2 b = group->GetBounds();
    const QString title = in.title.trimmed();
    if (!title.isEmpty() && textCopy->doOutput)
    {
        const KWFont font = GetFontRegistry().Find(QStringLiteral("Arial"));
        const float midX = ((G + W) * float(C - 1) * 0.5f) * sx;
        insertHead(NewText(font, textCopy, titleHeight, TextShape::AlignMiddle, TextShape::AlignBottom, title,
                           Built(0.0f, Point2(0.8f, 1.0f),
                                 Point2(midX, sy < 0.0f ? b.y - 2.5f * G : b.y + b.height + 2.5f * G))));
        // Without this the frame and the centring would ignore the title.
        b = group->GetBounds();
    }

    CutSetting* borderCopy = CopyForGrid(*in.border, n++);
    borderCopy->doOutput = in.border->doOutput;
    out.settings.append(borderCopy);
    if (borderCopy->doOutput)
    {
        // Widens by 3 on each side, so 100 by 50 becomes 106 by 56. The wider box replaces b, so
        // position and reported size include the margin.
        b = Rect2(b.x - 3.0f, b.y - 3.0f, b.width + 6.0f, b.height + 6.0f);
        auto* frame = new RectShape;
        frame->HalfWidth = b.width / 2.0f;
        frame->HalfHeight = b.height / 2.0f;
        frame->SetTransform(XForm::FromTranslation(Point2(b.x + b.width / 2.0f, b.y + b.height / 2.0f)));
        frame->layer = borderCopy;
        group->AddChild(frame, false);
        group->InvalidateGeometry();
    }

    // Moves the whole group instead of its children: bounds from 0 to 40 with centerX 100 shift by
    // 80.
    group->SetTransform(XForm::FromTranslation(
        Point2(in.centerX - (b.x + b.width / 2.0f), in.centerY - (b.y + b.height / 2.0f))));
    out.outputBounds = Rect2(in.centerX - b.width / 2.0f, in.centerY - b.height / 2.0f, b.width, b.height);

    // The bounds are in stored length units; the factor turns them into display units for the text
    // alone.
    const float lf = in.units.lengthFactor;
    const int decimals = in.units.IsInches() ? 3 : 1;
    out.outputSizeText = QCoreApplication::translate("MaterialTest", "Output Size:") + QLatin1Char(' ') +
                         Number(b.width * lf, decimals) + QStringLiteral(" x ") + Number(b.height * lf, decimals) +
                         QLatin1Char(' ') + in.units.lengthAbbrev;
}
