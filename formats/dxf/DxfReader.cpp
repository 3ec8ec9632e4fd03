// The DXF reader: group-code pairs, sections, units and extents, the layer,
// style and line-type tables, the common entity codes and the entity loop.

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/Workspace.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/geometry/JoinShapes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/CutSetting.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/dxf/DxfValues.h"

#include <QDebug>
#include <QHash>
#include <QSet>

#include <array>
#include <cctype>
#include <cmath>

using namespace DxfValues;

namespace
{
// Builds the 256 indexed colours in three ranges: 0 to 9 are fixed, 10 to 249 are computed from
// hue, saturation and brightness, and 250 to 255 are greys.
std::array<QRgb, 256> BuildAciPalette()
{
    std::array<QRgb, 256> table{};
    const std::array<QRgb, 10> first = {
        qRgb(0, 0, 0),   qRgb(255, 0, 0),   qRgb(255, 255, 0), qRgb(0, 255, 0),  qRgb(0, 255, 255),
        qRgb(0, 0, 255), qRgb(255, 0, 255), qRgb(0, 0, 0),     qRgb(65, 65, 65), qRgb(128, 128, 128)};
    for (int i = 0; i < 10; ++i)
        table[size_t(i)] = first[size_t(i)];
    // 24 hues in 15-degree steps, each in five values, full and a third
    // saturated.
    const std::array<double, 5> values = {255.0, 189.0, 129.0, 104.0, 79.0};
    for (int i = 10; i < 250; ++i)
    {
        // The tens give the hue and the last digit the shade. Index 30 is hue group 2, so h is
        // 0.5: halfway from red to yellow, or (255, 128, 0). Index 31 has the same hue at a third
        // of the saturation, which lifts blue from 0 to 170.
        const int hueGroup = (i - 10) / 10;
        const int shade = (i - 10) % 10;
        const double saturation = (shade % 2) ? 1.0 / 3.0 : 1.0;
        const double h = hueGroup * 15.0 / 60.0;
        const int sector = int(h) % 6;
        const double f = h - std::floor(h);
        auto channel = [saturation](double full)
        {
            // `full` is the channel of the fully saturated bright colour (0..1).
            return 1.0 - saturation * (1.0 - full);
        };
        double r = 0, g = 0, b = 0;
        // The six sectors run from red through yellow, green, cyan, blue and magenta back to red.
        // Within a sector one channel is full, one is zero and the third moves with f.
        switch (sector)
        {
        case 0:
            r = 1;
            g = f;
            b = 0;
            break;
        case 1:
            r = 1 - f;
            g = 1;
            b = 0;
            break;
        case 2:
            r = 0;
            g = 1;
            b = f;
            break;
        case 3:
            r = 0;
            g = 1 - f;
            b = 1;
            break;
        case 4:
            r = f;
            g = 0;
            b = 1;
            break;
        default:
            r = 1;
            g = 0;
            b = 1 - f;
            break;
        }
        // Two neighbouring shades share a brightness and differ in saturation only.
        const double v = values[size_t(shade / 2)];
        auto level = [&](double c) { return int(std::lround(channel(c) * v)); };
        table[size_t(i)] = qRgb(level(r), level(g), level(b));
    }
    const std::array<int, 6> greys = {51, 80, 105, 130, 190, 255};
    for (int i = 0; i < 6; ++i)
        table[size_t(250 + i)] = qRgb(greys[size_t(i)], greys[size_t(i)], greys[size_t(i)]);
    return table;
}

// The table is built on the first call and shared from then on.
const std::array<QRgb, 256>& AciPalette()
{
    static const std::array<QRgb, 256> table = BuildAciPalette();
    return table;
}

QByteArrayView TrimEnd(QByteArrayView v)
{
    qsizetype n = v.size();
    // The cast matters: isspace is undefined for negative values, which bytes above 127 would be
    // where char is signed.
    while (n > 0 && std::isspace(static_cast<unsigned char>(v[n - 1])))
        --n;
    return v.first(n);
}
} // namespace

// Indices outside the table give black, so callers may pass a number from the file unchecked.
QColor DXFTranslator::AciColor(qint32 index)
{
    if (index < 0 || index > 255)
        return QColor(0, 0, 0);
    return QColor(AciPalette()[size_t(index)]);
}

// Compares squared distances in RGB. The search starts at 1, so index 0 is not returned and black
// gives 7. Among equally near colours the lowest index wins.
qint32 DXFTranslator::NearestAciColor(const QColor& colour)
{
    const QRgb c = colour.rgb();
    qint32 best = 1;
    qint64 bestDistance = -1;
    for (qint32 i = 1; i < 256; ++i)
    {
        const QRgb p = AciPalette()[size_t(i)];
        const qint64 dr = qRed(p) - qRed(c);
        const qint64 dg = qGreen(p) - qGreen(c);
        const qint64 db = qBlue(p) - qBlue(c);
        const qint64 d = dr * dr + dg * dg + db * db;
        if (d == 0)
            return i;
        if (bestDistance < 0 || d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Gives millimetres per drawing unit for the choice in the preferences. The numbering differs from
// that of $INSUNITS in ReadHeader: 1 means 10 mm here and 25.4 mm there.
float DXFTranslator::UnitScaleFor(qint32 choice)
{
    switch (choice)
    {
    case 1:
        return 10.0f;
    case 2:
        return 1000.0f;
    case 3:
        return 0.001f;
    case 4:
        return 25.4f;
    case 5:
        return 304.8f;
    case 6:
        return 1000000.0f;
    default:
        return 1.0f;
    }
}

DXFTranslator::DXFTranslator() = default;

// The translator owns its blocks, current and retired. A block must be in one of the two lists
// only, or it would be deleted twice.
DXFTranslator::~DXFTranslator()
{
    for (DXFBlock* block : std::as_const(m_blocks))
        DeleteBlock(block);
    for (DXFBlock* block : std::as_const(m_retiredBlocks))
        DeleteBlock(block);
    // Placeholders of pending references belong to the block groups.
}

void DXFTranslator::DeleteBlock(DXFBlock* block)
{
    delete block->group;
    delete block;
}

// Callers ask this before they build a costly message; Log itself checks both targets again.
bool DXFTranslator::Logging() const
{
    return keepLog || DebugLogEnabled;
}

void DXFTranslator::Log(const QString& text)
{
    if (keepLog)
        log.append(text);
    if (DebugLogEnabled)
        qDebug().noquote() << text;
}

// --- pairs ---

bool DXFTranslator::NextLine(QByteArrayView& out)
{
    // Returns a view into the input without copying, so the result is valid only as long as the
    // caller's bytes.
    out = QByteArrayView();
    // Group codes are often indented. Values pass through here as well, so they lose leading
    // blanks too.
    while (m_pos < m_size && (m_data[m_pos] == ' ' || m_data[m_pos] == '\t'))
        ++m_pos;
    if (m_pos >= m_size)
        return false;
    const qint64 start = m_pos;
    while (m_pos < m_size && m_data[m_pos] != '\r' && m_data[m_pos] != '\n')
        ++m_pos;
    // A last line without a line break is handed out but reported as false, so ReadPair does not
    // accept a pair that ends there.
    if (m_pos >= m_size)
    {
        out = QByteArrayView(m_data + start, m_pos - start);
        return false;
    }
    const char end = m_data[m_pos++];
    // CR LF and LF CR count as one break, but two equal characters are two breaks. An empty value
    // thus keeps its own line, and codes and values stay in step.
    if (m_pos < m_size && (m_data[m_pos] == '\r' || m_data[m_pos] == '\n') && m_data[m_pos] != end)
        ++m_pos;
    out = TrimEnd(QByteArrayView(m_data + start, m_pos - start));
    return true;
}

// Fails at the end of the input and on a code that is not a decimal number. The reading loops end
// on false, as there is no way to tell codes from values once the alternation is lost. The value
// is not set if the code was bad.
bool DXFTranslator::ReadPair(qint32& code, QByteArrayView& value)
{
    QByteArrayView line;
    if (!NextLine(line))
        return false;
    bool ok = false;
    code = line.toInt(&ok, 10);
    if (!ok)
        return false;
    return NextLine(value);
}

// Restores the position on failure too, so a following ReadPair sees the same line.
bool DXFTranslator::PeekCode(qint32& code)
{
    const qint64 keep = m_pos;
    QByteArrayView line;
    const bool got = NextLine(line);
    m_pos = keep;
    if (!got)
        return false;
    bool ok = false;
    code = line.toInt(&ok, 10);
    return ok;
}

// Searches forward from the current position and leaves it just behind the section's name. Import
// goes back to 0 before each further search, so the sections may come in any order in the file.
bool DXFTranslator::FindSection(QByteArrayView name)
{
    qint32 code = 0;
    QByteArrayView value;
    while (m_pos < m_size)
    {
        if (!ReadPair(code, value))
            return false;
        if (code == 0 && value == "SECTION")
        {
            if (ReadPair(code, value) && code == 2 && value == name)
                return true;
        }
    }
    return false;
}

void DXFTranslator::SetUnits(qint32 choice)
{
    unitScale = UnitScaleFor(choice);
}

// --- header and tables ---

void DXFTranslator::ReadHeader()
{
    // Holds the name from the last code 9. The coordinates and units that follow carry no name of
    // their own and are assigned by it.
    QByteArray variable;
    qint32 code = 0;
    QByteArrayView value;
    while (ReadPair(code, value))
    {
        if (code == 0 && value == "ENDSEC")
            break;
        if (code == 9)
            variable = value.toByteArray();
        else if (code == 10 && variable == "$EXTMIN")
            extMinX = ToDouble(value);
        else if (code == 10 && variable == "$EXTMAX")
            extMaxX = ToDouble(value);
        else if (code == 20 && variable == "$EXTMIN")
            extMinY = ToDouble(value);
        else if (code == 20 && variable == "$EXTMAX")
            extMaxY = ToDouble(value);
        else if (code == 70 && variable == "$INSUNITS" && autoDetectUnits)
        {
            // Replaces the scale from the preferences, and only when automatic detection is on.
            // Unitless drawings and codes not listed keep the scale set before.
            switch (ToInt(value))
            {
            case 1:
                unitScale = 25.4f;
                break;
            case 2:
                unitScale = 304.8f;
                break;
            case 4:
                unitScale = 1.0f;
                break;
            case 5:
                unitScale = 10.0f;
                break;
            case 6:
                unitScale = 1000.0f;
                break;
            case 7:
                unitScale = 1000000.0f;
                break;
            case 8:
                unitScale = 2.54e-5f;
                break; // micro-inches
            default:
                break;
            }
        }
    }
    // A minimum above the maximum, as empty drawings carry it, or a span over 1e8 makes the
    // extents useless. All four are zeroed together so that no half-valid box remains.
    if (extMinX > extMaxX || extMinY > extMaxY || extMaxX - extMinX > 1e8 || extMaxY - extMinY > 1e8)
    {
        extMinX = extMinY = extMaxX = extMaxY = 0.0;
    }
}

// The record readers stop in front of the next code 0, so this loop sees the start of each record.
// Pairs of records without a reader have other codes and are passed over.
void DXFTranslator::ReadTables()
{
    qint32 code = 0;
    QByteArrayView value;
    while (ReadPair(code, value))
    {
        if (code != 0)
            continue;
        if (value == "ENDSEC")
            break;
        if (Logging())
            Log(ToText(value));
        if (value == "LAYER")
            ReadLayer();
        else if (value == "STYLE")
            ReadStyle();
        else if (value == "LTYPE")
            ReadLineType();
        else if (Logging())
            Log(QStringLiteral("Unhandled entity: ") + ToText(value));
    }
}

// Collects the record first and settles the colour afterwards, because index and true colour may
// come in either order.
void DXFTranslator::ReadLayer()
{
    DXFLayer layer;
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        switch (code)
        {
        case 2:
            layer.name = ToText(value);
            break;
        case 5:
            layer.handle = ToText(value);
            break;
        case 62:
            layer.colorIndex = ToInt(value);
            break;
        case 70:
            layer.flags = ToInt(value);
            break;
        case 420:
            layer.trueColor = value.toUInt(nullptr, 10);
            layer.hasTrueColor = true;
            break;
        default:
            break;
        }
    }
    // A record cut short is not stored, since its remaining fields would be defaults posing as
    // file data.
    if (m_recordFailed)
        return;
    // A negative index means the layer is switched off, with the colour in its absolute value: -3
    // is colour 3, off. The lowest 32-bit number has no positive counterpart and becomes the
    // highest, which then counts as past the palette.
    if (layer.colorIndex < 0)
    {
        layer.on = false;
        layer.colorIndex = layer.colorIndex == std::numeric_limits<qint32>::min()
                               ? std::numeric_limits<qint32>::max()
                               : -layer.colorIndex;
    }
    // Such a layer keeps its default colour but is still stored, so its on or off state continues
    // to apply.
    if (layer.colorIndex > 255)
    {
        Log(QStringLiteral("layer color > 255"));
    }
    else
    {
        // The true colour takes precedence over the index. It is one decimal number with red in
        // the highest byte: 16711680 gives (255, 0, 0).
        if (layer.hasTrueColor)
            layer.color =
                QColor((layer.trueColor >> 16) & 255, (layer.trueColor >> 8) & 255, layer.trueColor & 255);
        else
            layer.color = AciColor(layer.colorIndex);
        if (Logging())
            Log(QStringLiteral("Layer: %1 idx: %2 RGB: %3 %4 %5")
                    .arg(layer.name)
                    .arg(layer.colorIndex)
                    .arg(layer.color.red())
                    .arg(layer.color.green())
                    .arg(layer.color.blue()));
    }
    // Layer names keep their case, unlike style and line type names, and ReadCommonCode looks them
    // up the same way. A repeated name replaces the earlier layer.
    layers.insert(layer.name, layer);
}

void DXFTranslator::ReadStyle()
{
    DXFTextStyle style;
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        switch (code)
        {
        case 2:
            style.name = ToText(value);
            break;
        case 3:
            style.fontFile = ToText(value);
            break;
        case 40:
            style.fixedHeight = float(ToDouble(value));
            break;
        case 41:
            style.widthFactor = float(ToDouble(value));
            break;
        case 1000:
            style.xdataFont = ToText(value);
            break;
        default:
            break;
        }
    }
    // Stored under the upper-case name, so lookups have to convert theirs as well.
    if (!m_recordFailed && !style.name.isEmpty())
        textStyles.insert(style.name.toUpper(), style);
}

void DXFTranslator::ReadLineType()
{
    DXFLineType type;
    qint32 count = 0;
    qint32 code = 0;
    QByteArrayView value;
    m_recordFailed = false;
    while (NextRecordPair(code, value))
    {
        switch (code)
        {
        case 2:
            type.name = ToText(value);
            break;
        case 40:
            type.patternLength = float(ToDouble(value));
            break;
        case 49:
            type.elements.append(float(ToDouble(value)));
            break;
        case 73:
            count = ToInt(value);
            break;
        default:
            break;
        }
    }
    // The positive pattern length is needed because ReadLineEntity divides by it. The count is the
    // one stated in the file and is not compared with the elements actually read, so users of the
    // list must check its content themselves.
    if (!m_recordFailed && !type.name.isEmpty() && count >= 2 && type.patternLength > 0.0f)
        lineTypes.insert(type.name.toUpper(), type);
}

// --- objects ---

void DXFTranslator::ReadObjects()
{
    qint32 code = 0;
    QByteArrayView value;
    while (ReadPair(code, value))
    {
        if (code != 0)
            continue;
        if (value == "ENDSEC")
            break;
        if (value == "DICTIONARY")
            ReadDictionary();
        else if (value == "XRECORD")
            ReadXRecord();
    }
}

// Keeps the first string of the record under the record's handle, which has to come before it.
// Returning in the middle is harmless: ReadObjects skips the remaining pairs up to the next code
// 0.
void DXFTranslator::ReadXRecord()
{
    QString handle;
    qint32 code = 0;
    QByteArrayView value;
    while (NextRecordPair(code, value))
    {
        if (code == 5)
        {
            handle = ToText(value);
        }
        else if (code == 1)
        {
            if (!handle.isEmpty())
                xrecordStrings.insert(handle, ToText(value));
            return;
        }
    }
}

// --- entities ---

void DXFTranslator::ReadEntities(bool blockMode)
{
    // Serves both the BLOCKS and the ENTITIES section; blockMode decides whether BLOCK and ENDBLK
    // are acted on. Without preferences, text is imported.
    const AppPrefs* prefs = GetAppPrefs();
    const bool ignoreText = prefs && prefs->DxfIgnoreText;
    qint32 code = 0;
    QByteArrayView value;
    quint32 entities = 0;
    // The offset is taken before the pair is read, so that LineAt can later name the line where
    // the entity starts.
    for (qint64 pairStart = m_pos; ReadPair(code, value); pairStart = m_pos)
    {
        if (code != 0)
            continue;
        m_entityStart = pairStart;
        m_entityName = value;
        if (value == "ENDSEC")
            break;
        // Asks about continuing at every 256th entity only. The position in the input is mapped
        // onto the share of the progress that Import gave this section, and the lower bound of 1
        // prevents a division by zero.
        if (progress && (++entities & 255) == 0 &&
            !KeepReading(m_shareBase + m_shareSpan * double(m_pos) / double(qMax<qint64>(m_size, 1))))
        {
            m_stopped = true;
            return;
        }
        if (Logging())
            Log(ToText(value));
        // Visibility starts afresh for each record, while layer and colour carry over until a code
        // changes them.
        m_entityVisible = true;
        if (value == "BLOCK")
        {
            if (blockMode)
                ReadBlock();
        }
        else if (value == "ENDBLK")
        {
            if (blockMode)
                EndBlock();
        }
        else if (!m_container)
        {
            // Entities of the BLOCKS section outside a named block have no
            // group to go to; their pairs are skipped.
        }
        else if (value == "LWPOLYLINE")
            ReadLwPolyline();
        else if (value == "POLYLINE")
            ReadPolyline();
        else if (value == "LINE")
            ReadLineEntity();
        else if (value == "CIRCLE")
            ReadCircle();
        else if (value == "ELLIPSE")
            ReadEllipse();
        else if (value == "ARC")
            ReadArc();
        else if (value == "MTEXT")
        {
            if (!ignoreText)
                ReadMText();
        }
        else if (value == "TEXT")
        {
            if (!ignoreText)
                ReadText();
        }
        else if (value == "ATTRIB")
            ReadAttrib();
        else if (value == "DIMENSION")
            ReadDimension();
        else if (value == "SPLINE")
            ReadSpline();
        else if (value == "INSERT")
            ReadInsert();
        else if (Logging())
            Log(QStringLiteral("Unhandled entity: ") + ToText(value));
    }
}

// Handles the codes that entities share and stores the result in members that TakeShape and the
// visibility tests use later. Codes act in file order: a layer sets the colour, and an own colour
// read after it replaces that.
void DXFTranslator::ReadCommonCode(qint32 code, QByteArrayView value)
{
    switch (code)
    {
    case 5:
    {
        bool ok = false;
        // Handles are hexadecimal. One that cannot be read or exceeds 32 bits becomes 0.
        const uint handle = value.toUInt(&ok, 16);
        m_entityHandle = ok ? qint32(handle) : 0;
        if (Logging())
            Log(QStringLiteral("  ID: ") + ToText(value));
        break;
    }
    case 8:
    {
        auto found = layers.constFind(ToText(value));
        // An unknown layer name changes nothing, so the previous layer and colour stay in force.
        if (found != layers.constEnd())
        {
            m_currentLayer = found.value();
            m_currentColor = m_currentLayer.color;
            m_entityVisible = m_currentLayer.on;
        }
        break;
    }
    case 60:
        m_entityVisible = ToInt(value) == 0;
        break;
    case 62:
    {
        const qint32 index = ToInt(value);
        // 256 is "by layer"; numbers past the palette keep the colour.
        if (index < 256)
            m_currentColor = AciColor(std::max(index, 0));
        break;
    }
    default:
        break;
    }
}

// --- shapes ---

bool DXFTranslator::TakeShape(Shape* shape)
{
    // On true the shape is counted and filed under its colour, and the caller must finish with
    // Append or Withdraw. On false the shape has been deleted and must not be touched. The limit
    // is logged once, not for each shape that is refused.
    if (m_shapesMade >= maxShapes)
    {
        if (!m_limitNoted)
            Log(QStringLiteral("DXF import: shape limit reached, the rest is skipped"));
        m_limitNoted = true;
        delete shape;
        return false;
    }
    ++m_shapesMade;
    ++m_nextShapeNumber;
    // Withdraw uses the same fallback to black, so that it looks under the colour the shape was
    // filed with.
    AddShapeColor(m_currentColor.isValid() ? m_currentColor : QColor(0, 0, 0), shape);
    return true;
}

// Hands the shape over to the current container, which must be set; ReadEntities skips entities
// while it is not. The shape may be deleted here, so callers must not use it afterwards.
void DXFTranslator::Append(Shape* shape)
{
    // Sound numbers can still add up past what a float holds (a far centre
    // and a long radius): such an entity is left out like a number no float
    // holds.
    if (!GeometryHeld(shape))
    {
        Withdraw(shape);
        NoteUnheldValue(ToText(m_entityName));
        return;
    }
    m_container->AddChild(shape, false);
}

// Each skipped entity is logged, but the user gets one warning, naming the first line, however
// many follow.
void DXFTranslator::NoteBeyondWorkRange(const QString& entity)
{
    const qint64 line = LineAt(m_entityStart);
    Log(QStringLiteral("%1 beyond the work range skipped, line %2").arg(entity).arg(line));
    if (m_rangeNoted)
        return;
    m_rangeNoted = true;
    warnings.append(QStringLiteral("Entities with coordinates beyond %1 mm were not imported (the first at line %2)")
                        .arg(QString::number(WorkRange, 'g', 10))
                        .arg(line));
}

void DXFTranslator::NoteUnheldValue(const QString& entity)
{
    const qint64 line = LineAt(m_entityStart);
    Log(QStringLiteral("%1 with a number no float holds skipped, line %2").arg(entity).arg(line));
    NoteNumbersTooLarge(line);
}

// Counts lines from 1 and remembers where it stopped. Calls with rising offsets therefore walk the
// input once altogether instead of starting over for each message.
qint64 DXFTranslator::LineAt(qint64 offset)
{
    // Sections are searched from the start again: count afresh behind us.
    if (offset < m_countedTo)
    {
        m_countedTo = 0;
        m_countedLines = 1;
    }
    offset = std::min(offset, m_size);
    qint64 i = m_countedTo;
    while (i < offset)
    {
        const char c = m_data[i++];
        if (c != '\r' && c != '\n')
            continue;
        // CR LF and LF CR end one line, as NextLine reads them.
        if (i < offset && (m_data[i] == '\r' || m_data[i] == '\n') && m_data[i] != c)
            ++i;
        ++m_countedLines;
    }
    m_countedTo = i;
    return m_countedLines;
}

// Undoes TakeShape. The shape has to leave the colour table before it is deleted, or the table
// would keep a dangling pointer. The count is given back for the limit, while the shape number
// stays used.
void DXFTranslator::Withdraw(Shape* shape)
{
    RemoveShapeColor(m_currentColor.isValid() ? m_currentColor : QColor(0, 0, 0), shape);
    // Also when the entity changed its colour after the shape was filed.
    RemoveShape(shape);
    --m_shapesMade;
    delete shape;
}

// Takes the paths out of each group, joins those of one layer whose ends lie within the tolerance,
// and puts the results back behind the group's other children.
void DXFTranslator::AutoClose(float tolerance)
{
    QList<GroupShape*> queue{m_root};
    // The queue grows while it is walked, since nested groups are appended. That calls for an
    // index, and it avoids recursion in deeply nested drawings.
    for (qsizetype q = 0; q < queue.size(); ++q)
    {
        GroupShape* group = queue.at(q);
        QList<Shape*> work;
        QList<Shape*> children;
        // Works on a copy of the child list because RemoveChild changes the original.
        for (Shape* child : group->Children())
            children.append(child);
        for (Shape* child : std::as_const(children))
        {
            if (child->GetType() == ShapeType_Group)
            {
                queue.append(static_cast<GroupShape*>(child));
            }
            else if (child->GetType() == ShapeType_Path)
            {
                group->RemoveChild(child, false);
                work.append(child);
            }
        }
        // One batch per layer, in the order the layers first come, each in
        // the paths' order.
        QList<const LayerRecord*> layerOrder;
        QHash<const LayerRecord*, QList<Shape*>> byLayer;
        for (Shape* path : std::as_const(work))
        {
            const LayerRecord* layer = path->GetCutSettingRecord();
            auto found = byLayer.find(layer);
            if (found == byLayer.end())
            {
                layerOrder.append(layer);
                found = byLayer.insert(layer, {});
            }
            found->append(path);
        }
        work.clear();
        for (const LayerRecord* layer : std::as_const(layerOrder))
        {
            QList<Shape*> batch = byLayer.take(layer);
            // A path alone on its layer has no partner and goes back as it is.
            if (batch.size() > 1)
            {
                // The join deletes the paths it merges: they leave the colour
                // table first, and those it hands back unchanged come back.
                QList<qint32> filed;
                for (Shape* s : std::as_const(batch))
                {
                    // The colour group is noted before the path is removed, because it cannot be
                    // asked for afterwards. A negative number marks a path that was in none.
                    filed.append(colorGroups.GroupOf(s));
                    RemoveShape(s);
                }
                const QList<Shape*> given = batch;
                JoinShapes join;
                join.showProgress = true;
                join.applyToDocument = false;
                join.tolerance = tolerance;
                join.input = batch;
                // If the join fails, batch still holds the given paths and they return to the
                // group unchanged.
                if (join.Run())
                {
                    QList<Shape*> result;
                    for (Shape* s : std::as_const(join.output))
                        if (s)
                            result.append(s);
                    batch = result;
                }
                // An output entry equal to a given path is that path: the
                // given ones live until the join ends.
                const QSet<Shape*> kept(batch.cbegin(), batch.cend());
                // Some of the given pointers may be dead by now. They are compared by address
                // only, and just those found in the result are used again.
                for (qsizetype k = 0; k < given.size(); ++k)
                    if (filed.at(k) >= 0 && kept.contains(given.at(k)))
                        colorGroups.List(given.at(k), filed.at(k));
            }
            for (Shape* s : std::as_const(batch))
                group->AddChild(s, false);
        }
        group->InvalidateGeometry();
    }
}

// Reads the sections in the order in which they depend on each other: units, tables, objects,
// blocks, then entities. The caller owns the returned group; null means no entities section,
// nothing imported or a stopped read.
Shape* DXFTranslator::Import(const char* bytes, qsizetype size)
{
    const AppPrefs* prefs = GetAppPrefs();
    SetUnits(prefs ? prefs->DXFUnits : 0);
    autoDetectUnits = prefs ? prefs->DXFAutoDetectUnits : true;
    m_data = bytes;
    m_size = bytes ? size : 0;
    m_pos = 0;
    m_stopped = false;
    // Clears the pointer to the caller's bytes on every way out, including the early returns.
    struct Forget
    {
        DXFTranslator* t;
        ~Forget()
        {
            t->m_data = nullptr;
            t->m_size = 0;
        }
    } forget{this};

    if (FindSection("HEADER"))
    {
        Log(QStringLiteral("HEADER"));
        ReadHeader();
    }
    m_pos = 0;
    if (FindSection("TABLES"))
    {
        Log(QStringLiteral("TABLES"));
        ReadTables();
    }
    m_pos = 0;
    if (FindSection("OBJECTS"))
    {
        Log(QStringLiteral("OBJECTS"));
        ReadObjects();
    }
    m_pos = 0;
    if (FindSection("BLOCKS"))
    {
        Log(QStringLiteral("BLOCKS"));
        // Blocks stand for a fifth of a watched read, the entities for the
        // rest.
        m_shareBase = 0.0;
        m_shareSpan = 0.2;
        ReadEntities(true);
        if (m_stopped)
            return nullptr;
        // A block left open at the end of the section is closed as ENDBLK would.
        if (m_inBlock)
            EndBlock();
    }
    // Cleared so that the group of the last block cannot receive further shapes. References are
    // resolved only now, when the whole BLOCKS section has been read.
    m_container = nullptr;
    ResolveBlockReferences();
    m_pos = 0;
    if (!FindSection("ENTITIES"))
        return nullptr;
    Log(QStringLiteral("ENTITIES"));
    // Owned here until the release at the end, so the early returns free the group. The members
    // m_root and m_container only borrow it and are reset before it can go away.
    std::unique_ptr<GroupShape> root = std::make_unique<GroupShape>();
    m_root = root.get();
    m_container = m_root;
    m_shareBase = 0.2;
    m_shareSpan = 0.8;
    ReadEntities(false);
    m_container = nullptr;
    m_root = nullptr;
    NoteLimits();
    if (m_stopped || root->ChildCount() == 0)
        return nullptr;

    // Mapping the point (1, 1) turns the mirror setting into a pair of signs, which serve as scale
    // factors for the root below.
    const Point2 mirror = AppPrefs::ApplyAxisMirror(Point2(1.0f, 1.0f));
    // Must precede AutoClose, which sorts the paths by their layer.
    AssignColorLayers();
    const float closeTolerance = prefs ? prefs->DXFAutoClose : 0.01f;
    // A tolerance of 0 or less switches joining off; without preferences it is 0.01.
    if (closeTolerance > 0.0f)
    {
        m_root = root.get();
        AutoClose(closeTolerance);
        m_root = nullptr;
    }
    // The mirror goes into the root's transform and leaves the coordinates of the shapes as they
    // were read.
    XForm xf = root->transform;
    xf.Scale(mirror.x, mirror.y);
    root->SetTransform(xf);
    root->InvalidateGeometry();
    return root.release();
}
