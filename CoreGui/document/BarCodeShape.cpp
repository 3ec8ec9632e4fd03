/*
 * Turns a text into the outline of a bar code or square marker and keeps that outline placed with
 * the shape. A request for the path leads to BuildOutline, which evaluates the text, has it
 * encoded as SVG by zint or, for marker types, drawn by OpenCV, and hands the SVG to the installed
 * importer. The imported shape is centred, scaled to the stored width and split into closed pieces
 * that fill the cached outline. When no shape comes back, a diagonal cross goes through the same
 * steps. The setters for type, size and text mode only store and invalidate; encoding waits for
 * the next rebuild.
 */
#include "CoreGui/document/BarCodeShape.h"

#include "CoreGui/document/ParametricShape.h"
#include "CoreGui/document/VariableText.h"
#include "CoreGui/document/VariableTextSettings.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/CutSetting.h"

#include <QDateTime>
#include <QDebug>

#include <opencv2/aruco/dictionary.hpp>
#include <opencv2/core.hpp>

#include <zint.h>

#include <cmath>
#include <map>
#include <vector>

namespace
{
BarCodeSvgImporter g_svgImporter = nullptr;

// The position in the array is the character code, so the order must stay: ESC at index 27 stands
// for character 27.
const char* const ControlCodeNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                          "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                          "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                          "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

// Six significant digits in the C locale, so the decimal sign is a point whatever the user's
// language. SVG would read a comma as a separator between numbers.
QByteArray Number(float v)
{
    return QByteArray::number(double(v), 'g', 6);
}

// Leaves the svg and g elements open; both builders append their content and then close the two
// tags themselves.
QByteArray SvgHeader(int width, int height)
{
    QByteArray svg;
    svg += "<?xml version=\"1.0\" standalone=\"no\"?>\n";
    svg += "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
           "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n";
    svg += "<svg width=\"" + QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) +
           "\" stroke=\"none\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">\n";
    svg += "<g id=\"barcode\" fill=\"#000000\">\n";
    return svg;
}

// Decides the font of the readable text by symbology number. In the type table 13 is EAN, 69 ISBN,
// 34 UPC A and 37 UPC E.
bool UsesMonospace(int symbology)
{
    switch (symbology)
    {
    case 13:
    case 14:
    case 34:
    case 35:
    case 37:
    case 38:
    case 69:
    case 130:
    case 135:
    case 136:
        return true;
    default:
        return false;
    }
}

// Writes one closed subpath with relative edges: x 10, y 20, w 30, h 40 gives M10 20h30v40h-30Z,
// where Z draws the left side. The minus sign is put before the text of w, so w must not be
// negative.
void AppendRect(QByteArray& d, const QByteArray& x, const QByteArray& y, const QByteArray& w,
                const QByteArray& h)
{
    d += "M" + x + " " + y + "h" + w + "v" + h + "h-" + w + "Z";
}

} // namespace

void SetBarCodeSvgImporter(BarCodeSvgImporter importer)
{
    g_svgImporter = importer;
}

BarCodeSvgImporter GetBarCodeSvgImporter()
{
    return g_svgImporter;
}

BarCodeShape::BarCodeShape()
{
    BuildControlNames();
}

// The logo's layer is a raw pointer, so it is deleted by hand while the logo still exists, then
// cleared so that the logo's destructor finds no dangling pointer. The outline's layer is borrowed
// from this shape and is not deleted here.
BarCodeShape::~BarCodeShape()
{
    outline.reset();
    if (logo)
    {
        delete logo->layer;
        logo->layer = nullptr;
        logo.reset();
    }
}

// The keys include the angle brackets, because ReplaceControlNames looks up the collected text
// with both of them.
void BarCodeShape::BuildControlNames()
{
    controlNames.clear();
    for (int code = 0; code < 32; ++code)
        controlNames.insert(QStringLiteral("<%1>").arg(QLatin1String(ControlCodeNames[code])), QChar(code));
}

void BarCodeShape::SetBarCodeType(qint32 type)
{
    BarCodeType = type;
    const auto& table = BarCodeTypes();
    const auto row = table.constFind(type);
    // A type outside the table leaves the options as they are. Type 58 sets them to 1, 0, 0 and
    // type 71 to 0, 0, 100.
    if (row != table.cend())
    {
        qint32* options[3] = {&Option_1, &Option_2, &Option_3};
        for (int i = 0; i < 3; ++i)
            *options[i] = row->options[size_t(i)].enabled ? row->options[size_t(i)].defaultValue : 0;
    }
    InvalidateGeometry();
    InvalidateContent();
}

// Takes the full size and keeps halves. The height is provisional: the next BuildOutline replaces
// it with one that follows from the width and the symbol's aspect.
void BarCodeShape::SetSize(const Point2& size)
{
    halfWidth = size.x * 0.5f;
    halfHeight = size.y * 0.5f;
    InvalidateGeometry();
    InvalidateContent();
}

void BarCodeShape::SetVariableTextEval(qint32 mode)
{
    VariableTextEval = mode;
    InvalidateContent();
    InvalidateGeometry();
}

// Null just removes the present logo. The layer has to go before the path, which holds the only
// pointer to it.
void BarCodeShape::SetLogo(PathShape* path)
{
    if (logo)
    {
        delete logo->layer;
        logo.reset();
    }
    if (!path)
        return;
    logo.reset(path);
    auto* fill = new CutSetting;
    fill->SubLayers()[0].type = CutType_Fill;
    logo->layer = fill;
}

// Copies the text and holds back everything from a '<' until it proves to be a name or not.
// Unknown names stay as typed, and the lookup is case-sensitive.
QString BarCodeShape::ReplaceControlNames(const QString& text) const
{
    QString result;
    QString pending;
    bool collecting = false;
    for (const QChar ch : text)
    {
        if (!collecting)
        {
            if (ch == u'<')
            {
                pending = ch;
                collecting = true;
            }
            else
            {
                result += ch;
            }
            continue;
        }
        pending += ch;
        const auto known = ch == u'>' ? controlNames.constFind(pending) : controlNames.cend();
        if (known != controlNames.cend())
        {
            result += known.value();
            pending.clear();
            collecting = false;
        }
        else if (pending.size() > MaxControlNameLength)
        {
            // Six held characters are longer than any name, so they are released as plain text.
            // The limit is tested after the lookup, which lets a five-character name such as <NUL>
            // match first.
            result += pending;
            pending.clear();
            collecting = false;
        }
    }
    // Text that ends inside a possible name, such as "a<b", would lose its tail without this.
    if (collecting)
        result += pending;
    return result;
}

// The record number is added in unsigned arithmetic because signed overflow is undefined:
// 2147483647 plus an offset of 1 gives -2147483648.
QByteArray BarCodeShape::GetEvaluatedContent() const
{
    // Unlike texts, bar codes always show their evaluated symbol.
    const QString pattern = QString::fromUtf8(Content);
    // The sum wraps like the 32-bit record number it stands for.
    const qint32 record = qint32(quint32(GetVariableTextSettings().Current) + quint32(VariableOffset));
    QString text;
    switch (VariableTextEval)
    {
    case VariableText::DateTime:
        text = VariableText::ExpandDateTime(pattern, QDateTime::currentDateTime());
        break;
    case VariableText::MergeCsv:
        text = VariableText::ExpandCsv(pattern, record, false);
        break;
    case VariableText::SerialNumber:
        text = VariableText::ExpandSerial(pattern, record);
        break;
    default:
        text = pattern;
        break;
    }
    // Runs after the expansion, so names that arrive with the expanded data are replaced too. In
    // GS1 mode the names stay literal text.
    if (ProcessControlChars && InputMode != 2)
        text = ReplaceControlNames(text);
    return text.toUtf8();
}

// The content has to be one decimal number, the marker's index in the dictionary; white space
// around it is ignored. Each failure sets errorText and returns empty bytes, which BuildOutline
// answers with the cross.
QByteArray BarCodeShape::BuildMarkerSvg(const BarCodeSettings& row, const QByteArray& content,
                                        qint32 borderBits)
{
    bool ok = false;
    const qint64 id = content.trimmed().toLongLong(&ok, 10);
    if (!ok)
    {
        errorText = QStringLiteral("Invalid Number");
        return QByteArray();
    }
    cv::Ptr<cv::aruco::Dictionary> dictionary;
    try
    {
        dictionary = cv::aruco::getPredefinedDictionary(row.markerDictionary);
    }
    catch (const cv::Exception& e)
    {
        if (DebugLogEnabled)
            qDebug() << "BarCode marker dictionary:" << e.what();
        errorText = QStringLiteral("Invalid Tag ID");
        return QByteArray();
    }
    // The number stays 64 bits wide until it is known to be below the row count, so the later cast
    // to int cannot turn a huge number into a valid index.
    if (!dictionary || id < 0 || id >= dictionary->bytesList.rows)
    {
        errorText = QStringLiteral("Invalid Tag ID");
        return QByteArray();
    }
    // The marker size counts cells without the border: 4 cells and a border of 1 give n = 6. Drawn
    // with side n, one pixel is one cell, and at 10 units per cell the SVG measures 60 by 60.
    const int n = dictionary->markerSize + 2 * borderBits;
    cv::Mat image;
    dictionary->drawMarker(int(id), n, image, borderBits);
    if (image.rows != n || image.cols != n || image.type() != CV_8UC1)
    {
        errorText = QStringLiteral("Invalid Tag ID");
        return QByteArray();
    }

    QByteArray svg = SvgHeader(10 * n, 10 * n);
    svg += "  <path d=\"";
    // Black runs that repeat on the next row grow one rectangle. Rows are
    // visited from the last up and columns from the last back, so the
    // marker lands turned by half a turn.
    std::map<int, std::pair<int, int>> open; // start -> (length, height)
    // Here row is the first row after the rectangle. Start 2, length 3, height 2 and row 6 give x
    // 20, y 40, width 30 and height 20.
    auto write = [&svg](int start, int length, int height, int row)
    {
        AppendRect(svg, QByteArray::number(10 * start), QByteArray::number(10 * (row - height)),
                   QByteArray::number(10 * length), QByteArray::number(10 * height));
    };
    for (int r = 0; r < n; ++r)
    {
        const uchar* pixels = image.ptr<uchar>(n - 1 - r);
        std::vector<std::pair<int, int>> runs;
        for (int c = 0; c < n; ++c)
        {
            if (pixels[n - 1 - c] != 0)
                continue;
            // A black cell that directly follows the last run extends it; black at columns 0, 1
            // and 3 gives the runs (0, 2) and (3, 1).
            if (!runs.empty() && runs.back().first + runs.back().second == c)
                ++runs.back().second;
            else
                runs.emplace_back(c, 1);
        }
        std::vector<bool> used(runs.size(), false);
        std::map<int, std::pair<int, int>> next;
        // A rectangle grows only when a run has the same start and the same length. If a run
        // widens from 3 to 4 cells, the old rectangle is written and a new one begins, so
        // rectangles never overlap.
        for (const auto& [start, rect] : open)
        {
            bool grown = false;
            for (size_t k = 0; k < runs.size(); ++k)
            {
                if (!used[k] && runs[k].first == start && runs[k].second == rect.first)
                {
                    used[k] = true;
                    next[start] = {rect.first, rect.second + 1};
                    grown = true;
                    break;
                }
            }
            if (!grown)
                write(start, rect.first, rect.second, r);
        }
        for (size_t k = 0; k < runs.size(); ++k)
            if (!used[k])
                next[runs[k].first] = {runs[k].second, 1};
        open = std::move(next);
    }
    // Rectangles that reach the last row have no later row to end them, so they are written here.
    for (const auto& [start, rect] : open)
        write(start, rect.first, rect.second, n);
    svg += "\"/>\n";
    svg += "</g>\n</svg>\n";
    return svg;
}

// Marker types branch off before zint is involved. For the others the fields go to zint unchanged,
// and every path after a successful create must delete the symbol.
QByteArray BarCodeShape::BuildSymbolSvg(const QByteArray& content)
{
    const BarCodeSettings row = FindBarCodeType(BarCodeType);
    if (row.markerDictionary != -1)
        return BuildMarkerSvg(row, content, 1);

    zint_symbol* symbol = ZBarcode_Create();
    if (!symbol)
        return QByteArray();
    symbol->symbology = BarCodeType;
    symbol->show_hrt = ShowText ? 1 : 0;
    symbol->option_1 = Option_1;
    symbol->option_2 = Option_2;
    symbol->option_3 = Option_3;
    symbol->input_mode = InputMode;
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol, reinterpret_cast<const unsigned char*>(content.constData()), int(content.size()), 0);
    if (result != 0 || !symbol->vector)
    {
        // "Error 773: Input too long" keeps its text after the number.
        const QString message = QString::fromUtf8(symbol->errtxt);
        // In the example the colon is at index 9, so the text is taken from index 11, past the
        // colon and the space. A message without a colon is kept whole.
        const qsizetype colon = message.indexOf(u':');
        errorText = colon >= 0 ? message.mid(colon + 2) : message;
        ZBarcode_Delete(symbol);
        return QByteArray();
    }

    const zint_vector* vector = symbol->vector;
    QByteArray svg = SvgHeader(int(std::ceil(vector->width)), int(std::ceil(vector->height)));
    if (vector->rectangles)
    {
        svg += "  <path d=\"";
        for (const zint_vector_rect* r = vector->rectangles; r; r = r->next)
            AppendRect(svg, Number(r->x), Number(r->y), Number(r->width), Number(r->height));
        svg += "\"/>";
    }
    const QByteArray family = UsesMonospace(BarCodeType) ? "monospace" : "Arial, sans-serif";
    for (const zint_vector_string* s = vector->strings; s; s = s->next)
    {
        const QByteArray anchor = s->halign == 1 ? "start" : (s->halign == 2 ? "end" : "middle");
        svg += "\n<text x=\"" + Number(s->x) + "\" y=\"" + Number(s->y) + "\" text-anchor=\"" + anchor +
               "\" font-family=\"" + family + "\" font-size=\"" + Number(s->fsize) + "\"";
        if (s->rotation != 0)
            svg += " transform=\"rotate(" + QByteArray::number(s->rotation) + "," + Number(s->x) + "," +
                   Number(s->y) + ")\"";
        // The text is escaped because characters such as '<' or '&' in the content would break the
        // SVG.
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        svg += ">" + text.toHtmlEscaped().toUtf8() + "</text>";
    }
    svg += "\n</g>\n</svg>\n";
    // The vector and its strings belong to the symbol, so it can be deleted only after the last of
    // them has been read.
    ZBarcode_Delete(symbol);
    return svg;
}

// Rebuilds the outline in place, so the PathShape object stays the same once it has been created.
// It also writes halfHeight and the bounds of this shape.
void BarCodeShape::BuildOutline()
{
    if (!outline)
    {
        outline = std::make_unique<PathShape>();
        outline->transform = GetWorldTransform();
        outline->layer = layer;
    }
    outline->Clear();

    QByteArray content = GetEvaluatedContent();
    // Empty content is encoded as a single space, so the encoder still gets one character.
    if (content.isEmpty())
        content = " ";
    const QByteArray svg = BuildSymbolSvg(content);

    Shape* symbol = nullptr;
    if (!svg.isEmpty())
    {
        if (g_svgImporter)
            symbol = g_svgImporter(svg);
        if (!symbol && DebugLogEnabled)
        {
            qDebug("Error loading generated barcode SVG");
            qDebug().noquote() << QString::fromUtf8(svg);
        }
    }

    halfHeight = halfWidth;
    if (!symbol)
    {
        const float w = halfWidth;
        const Point2 unit(1, 0);
        // Two separate diagonals of a square with side 2 * halfWidth: vertices 0 and 1 form one
        // line, 2 and 3 the other.
        auto* cross = new PathShape;
        cross->verts.Append(PathVertex(Point2(-w, -w), unit, unit));
        cross->verts.Append(PathVertex(Point2(w, w), unit, unit));
        cross->verts.Append(PathVertex(Point2(w, -w), unit, unit));
        cross->verts.Append(PathVertex(Point2(-w, w), unit, unit));
        cross->prims.Append(PathPrim(PrimType_Line, 0, 1));
        cross->prims.Append(PathPrim(PrimType_Line, 2, 3));
        symbol = cross;
    }

    // A symbol box without width or height (a zero-size code's cross) has
    // no aspect to keep and nothing to stretch along that axis.
    const Rect2 b = symbol->GetBounds();
    const bool hasArea = b.width > 0.0f && b.height > 0.0f;
    // A box of 40 by 20 with halfWidth 10 has aspect 2, so halfHeight becomes 5 and both scale
    // factors below are 0.5. The symbol is therefore not distorted.
    halfHeight = hasArea ? halfWidth / (b.width / b.height) : halfWidth;
    symbol->Translate(Point2(-(b.x + b.width * 0.5f), -(b.y + b.height * 0.5f)));
    XForm fit = symbol->transform;
    fit.Scale(Point2(b.width > 0.0f ? 2.0f * halfWidth / b.width : 1.0f,
                     b.height > 0.0f ? 2.0f * halfHeight / b.height : 1.0f));
    symbol->SetTransform(fit);

    QList<Shape*> pieces;
    // The pieces come back as separate shapes that are owned here; each is deleted once its
    // geometry has been appended.
    symbol->CollectClosedSubpaths(pieces, 0.05f);
    delete symbol;
    for (Shape* piece : pieces)
    {
        outline->Append(*static_cast<PathShape*>(piece));
        delete piece;
    }

    outline->layer = layer;
    outline->cutOrder = cutOrder;
    outline->powerScale = powerScale;
    outline->SetDirty(OutlineStale, false);
    outline->SetDirty(ClosedStale | ClosedByPositionStale | BoundsStale | ControlBoundsStale);
    // The outline must be placed before its bounds are read, since this shape takes them over as
    // its own.
    Parametric::PlaceOutline(*outline, GetWorldTransform());
    bounds = outline->GetBounds();
    controlBounds = bounds;
}

PathShape* BarCodeShape::GetPath()
{
    return Parametric::CachedOutline(*this, outline, [this] { BuildOutline(); });
}

// Works from the half sizes alone, so asking for bounds does not encode anything. Until a rebuild
// has run, the height is the one last stored.
void BarCodeShape::UpdateBounds()
{
    bounds = Parametric::CornerBounds(GetWorldTransform(), halfWidth, halfHeight);
    controlBounds = bounds;
}

void BarCodeShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                    bool includeNonFrame)
{
    Parametric::AccumulateCorners(*this, extra, box, started, includeNonOutput, includeNonFrame, halfWidth,
                                  halfHeight);
}

void BarCodeShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    // Only the common prologue: a bar code offers no snap points.
    Q_UNUSED(pt);
    Q_UNUSED(range);
    Q_UNUSED(out);
    if (IsLocked() && (mask & SnapFlag_SkipLocked))
        return;
    GetBounds();
}

// This class adds no properties of its own: ids below FirstClassProperty go to the base class and
// the rest are refused, as in the two accessors below.
bool BarCodeShape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    return id < FirstClassProperty ? Shape::GetPropertyInfo(id, info) : false;
}

bool BarCodeShape::GetFloatProperty(qint32 id, float& value)
{
    return id < FirstClassProperty ? Shape::GetFloatProperty(id, value) : false;
}

bool BarCodeShape::SetFloatProperty(qint32 id, float value)
{
    return id < FirstClassProperty ? Shape::SetFloatProperty(id, value) : false;
}

// The copy starts without an outline and builds its own on demand; its name table comes from the
// constructor. The callback runs last, so it sees the copied parameters.
Shape* BarCodeShape::Clone(CloneCallback* callback) const
{
    auto* copy = new BarCodeShape;
    copy->CopyBaseFrom(*this);
    copy->halfWidth = halfWidth;
    copy->halfHeight = halfHeight;
    copy->Content = Content;
    copy->VariableTextEval = VariableTextEval;
    copy->VariableOffset = VariableOffset;
    copy->BarCodeType = BarCodeType;
    copy->Option_1 = Option_1;
    copy->Option_2 = Option_2;
    copy->Option_3 = Option_3;
    copy->ShowText = ShowText;
    copy->ProcessControlChars = ProcessControlChars;
    copy->InputMode = InputMode;
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

// A changed placement needs no new encoding: an existing outline is only placed again, before the
// base class handles the change.
void BarCodeShape::PropagateChange()
{
    if (outline)
        Parametric::PlaceOutline(*outline, transform);
    Shape::PropagateChange();
}
