/*
 * Turns the bytes of an SVG file into a tree of shapes measured in millimetres. Import resets the
 * state of a read, parses the bytes, settles the size of a pixel and the document transform, then
 * walks the elements, handing down the transform, the colour and the group that receives new
 * shapes. A null group means that an element is being defined rather than drawn: its shape is
 * filed by id in a registry the whole walk shares, and the reader owns it. Limits on depth, shapes
 * and clones bound the walk, and what they refuse becomes warnings at the end.
 */
#include "formats/svg/SVGTranslator.h"

#include "CoreGui/document/BarCodeShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/foundation/NumberText.h"
#include "CoreGui/foundation/ThreadFanOut.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/svg/PathDataAhead.h"
#include "formats/svg/SvgDocument.h"

#include <QCoreApplication>
#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// A fresh reader for each call keeps the state of one bar code out of the next. Quiet sends parse
// errors to the debug output instead of a message box. The shape returned is no longer tied to the
// reader, so it outlives it and the caller must take it.
Shape* ImportForBarCode(const QByteArray& svg)
{
    SVGTranslator reader;
    reader.quiet = true;
    return reader.Import(svg.constData(), svg.size());
}

// Without preferences the answer is yes, so the marks a drawing program leaves in the file decide
// the pixel size.
bool AutoDpi()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs ? prefs->SvgAutoDpi : true;
}
} // namespace

// Both sizes are in millimetres: a point is 25.4 / 72 = 0.353, a pixel 0.265 at 96 dpi or 0.353 at
// 72. Missing preferences mean 96 dpi. This pixel size is a starting value that the file's
// comments and root attributes may replace during a read.
SVGTranslator::SVGTranslator() : pointSize(25.4f / 72.0f)
{
    const AppPrefs* prefs = GetAppPrefs();
    pixelSize = (!prefs || prefs->Svg96dpi) ? 25.4f / 96.0f : 25.4f / 72.0f;
}

// Frees just the definitions flagged as owned. The others stand in a group of the tree, and
// deleting them here would leave that group with a dangling child.
SVGTranslator::~SVGTranslator()
{
    for (const SvgReference& ref : std::as_const(definitions))
    {
        if (ref.owned)
            delete ref.shape;
    }
}

void SVGTranslator::InstallBarCodeImporter()
{
    SetBarCodeSvgImporter(&ImportForBarCode);
}

// --- lengths ---

bool SVGTranslator::ParseLength(const QString& text, float& value, qint32& unit)
{
    if (text.isEmpty())
    {
        // Both outputs are set even though the answer is false, so an absent attribute reads as a
        // plain 0.
        value = 0.0f;
        unit = Unit_None;
        return false;
    }
    // Here value and unit keep what the caller put in them, so callers have to initialise both.
    if (text.startsWith(QLatin1String("NaN")))
        return false;
    // Scans back from the end to the last digit or point; what follows is the unit. "12.5mm" stops
    // at 4, giving "12.5" and "mm". "auto" has no digit, so the scan reaches 0 and the number part
    // is empty.
    qsizetype end = text.size();
    while (end > 0)
    {
        const QChar c = text.at(end - 1);
        if (c.isDigit() || c == u'.')
            break;
        --end;
    }
    const QStringView suffix = QStringView(text).mid(end);
    // The order must match the Unit_ constants, since the unit is the index plus one: "mm" at
    // index 0 gives 1. The suffix has to match exactly, and an unknown one leaves Unit_None.
    static const char* const names[] = {"mm", "cm", "in", "px", "pt", "pc", "%"};
    unit = Unit_None;
    for (int i = 0; i < 7; ++i)
    {
        if (suffix == QLatin1String(names[i]))
            unit = i + 1;
    }
    bool ok = false;
    const float v = NumberText::QtFloat(QStringView(text).left(end), &ok);
    // Text that is no number, or one too large for a float, becomes 0 while the method still
    // answers true. Callers that need a real size must therefore test the value as well as the
    // result.
    value = ok && std::isfinite(v) ? v : 0.0f;
    return true;
}

// Millimetres, bare numbers and percentages come back unchanged, so a caller has to resolve a
// percentage first. A pica is 12 points: 1pc gives 12 * 0.353 = 4.23 mm. Pixels depend on the size
// settled for the current file.
float SVGTranslator::LengthToMM(float value, qint32 unit) const
{
    switch (unit)
    {
    case Unit_CM:
        return value * 10.0f;
    case Unit_IN:
        return value * 25.4f;
    case Unit_PX:
        return value * pixelSize;
    case Unit_PT:
        return value * pointSize;
    case Unit_PC:
        return value * 12.0f * pointSize;
    default:
        return value;
    }
}

// Pixels and bare numbers stay user units, while the absolute units become millimetres.
float SVGTranslator::TextLengthToUnits(float value, qint32 unit) const
{
    return unit == Unit_PX ? value : LengthToMM(value, unit);
}

// --- import ---

Shape* SVGTranslator::Import(const char* bytes, qsizetype size)
{
    // The counters, limits and caches below belong to one read. Left over from an earlier one,
    // they would refuse shapes too early or report clones that this file does not have.
    classStyles.clear();
    classesOf = nullptr;
    styles.clear();
    unfilled.clear();
    clipBuilding = 0;
    clipRegions.clear();
    lastClipKey.clear();
    lastClipRegion.reset();
    keptClipPoints = 0;
    clipWork = 0;
    clipWorkNoted = false;
    clipsRefused = 0;
    inDefinitions = false;
    depth = 0;
    depthNoted = false;
    shapesMade = 0;
    limitNoted = false;
    shapesRefused = 0;
    nestingRefused = 0;
    openElements.clear();
    referencesRead.clear();
    referenceReads = 0;
    unplacedUses = 0;
    copyShapesMade = 0;
    // The allowance for copies grows with the file, so a small file cannot multiply itself into a
    // huge drawing through nested clones. The product is taken in double and capped at maxShapes
    // before it goes back to an integer, so a large size cannot overflow; minCopyShapes is the
    // floor for tiny files.
    copyShapeLimit =
        std::max(minCopyShapes,
                 qint64(std::min<double>(double(std::max<qsizetype>(size, 0)) * double(copyShapesPerByte),
                                         double(maxShapes))));
    copyLimitNoted = false;
    usesRefused = 0;
    masksRefused = 0;
    unplacedTextPaths = 0;
    textPathsOnNoShape = 0;
    textPathsNoOutline = 0;

    SvgDocument doc;
    QString error;
    qint64 line = 0;
    qint64 column = 0;
    nodesWalked = 0;
    nodeTotal = 1;
    stopped = false;
    // The parse is the first half of a watched read, the walk the second.
    if (progress)
        doc.keepReading = [this](double share) { return KeepReading(share * 0.5); };
    // The array refers to the caller's bytes without copying them, so they must stay valid and
    // unchanged until Import returns. A null pointer or a size of zero or less is parsed as empty
    // data.
    const QByteArray data = bytes && size > 0 ? QByteArray::fromRawData(bytes, size) : QByteArray();
    // The reader's tokens are most of a big file's read, on every thread a
    // fan-out takes; the path data is most of the walk through many paths,
    // where a few threads keep ahead of it.
    const unsigned cores = std::thread::hardware_concurrency();
    // A negative pathDataThreads means choose here: one thread fewer than the cores, at most 4.
    // Eight cores give 4, two give 1, and a single or unknown core count gives 0, which leaves the
    // path data to the walk itself.
    const int spare = pathDataThreads >= 0 ? pathDataThreads : int(std::min(4u, cores > 1 ? cores - 1 : 0u));
    doc.pieceThreads = pathDataThreads >= 0 ? pathDataThreads : int(ThreadFanOut::MostThreads()) - 1;
    doc.minPieceBytes = minPieceBytes;
    if (!doc.Parse(data, error, line, column))
    {
        // A stop asked for by the user also ends the parse early; it is no error, so no message is
        // shown.
        if (StopAsked())
            return nullptr;
        const QString title = QCoreApplication::translate("SVGTranslator", "Error parsing SVG");
        const QString text =
            QCoreApplication::translate("SVGTranslator",
                                        "An error occurred while reading:\n%1 - on line %2, column %3")
                .arg(error)
                .arg(line)
                .arg(column);
        if (quiet)
            qDebug().noquote() << text;
        else
            ShowCriticalMessage(title, text);
        return nullptr;
    }
    // This has to come before ReadDocumentUnits, which builds the document transform from the
    // pixel size.
    if (AutoDpi())
        DetectProducer(doc.TopLevelComments());
    const SvgNode* root = doc.Root();
    if (!root || !root->isElement)
        return nullptr;
    document = &doc;
    // Runs on each return below. The workers read the document's nodes, so they are dropped before
    // the pointer is cleared, and since this object is declared after doc it is destroyed before
    // doc is.
    struct Forget
    {
        const SvgDocument*& document;
        std::unique_ptr<PathDataAhead>& ahead;
        ~Forget()
        {
            ahead.reset();
            document = nullptr;
        }
    } forget{document, pathDataAhead};
    // The path data workers need nothing of the walk's but the document's
    // transform: known first.
    documentTransform = XForm::Identity;
    ReadDocumentUnits(root, documentTransform);
    OrientDocumentTransform(documentTransform);
    if (spare > 0)
    {
        pathDataAhead = std::make_unique<PathDataAhead>(root, documentTransform);
        // With an automatic thread count, a file with few paths is not worth the workers. A count
        // set explicitly starts them whatever the number of elements.
        if (pathDataThreads < 0 && pathDataAhead->ElementCount() < PathDataAhead::MinElements)
            pathDataAhead.reset();
        else
            pathDataAhead->Start(spare);
    }

    auto group = std::make_unique<GroupShape>();
    nodeTotal = qMax<qint64>(doc.NodeCount(), 1);
    // Most elements of a big file are shapes, each with its style and its
    // place in the colour table: grown once rather than step by step.
    styles.reserve(doc.NodeCount());
    colorGroups.Reserve(doc.NodeCount());
    // A use of the root reaches itself.
    openElements.insert(root);
    // Definitions are filed before the body is walked. The walk does not meet them a second time,
    // because ReadElement skips an element named defs with all it holds.
    ReadDefs(root, QColor());
    ReadChildren(root, documentTransform, group.get(), QColor());
    // The group built so far is dropped with its unique_ptr. No warnings are written, as the
    // counts of a half-finished read would mislead.
    if (stopped)
        return nullptr;
    NoteLeftOut();
    // Lengths, scales and transforms that each read as numbers can still
    // multiply past what a float holds.
    DropUnheldShapes(group.get());
    // A file that parsed but gave no shapes also returns null, as a failure does; the warnings
    // already noted may tell why.
    if (group->ChildCount() == 0)
        return nullptr;
    AssignColorLayers();
    group->InvalidateGeometry();
    // From here the caller owns the tree. Shapes that were only defined stay with the reader,
    // which frees them in its destructor.
    return group.release();
}

// Turns each counter that is not zero into one translated sentence. The sentences always go to the
// warnings list, and to the debug output only when logging is on. Running once after the walk
// gives one line with a total instead of a line for each element refused.
void SVGTranslator::NoteLeftOut()
{
    auto tell = [this](const QString& text)
    {
        if (DebugLogEnabled)
            qDebug().noquote() << "SVG import:" << text;
        warnings.append(text);
    };
    if (unplacedUses > 0)
        tell(QCoreApplication::translate(
                 "SVGTranslator",
                 "%1 clones (use elements) were not placed: they name no element of the file, "
                 "or the element they name holds them")
                 .arg(unplacedUses));
    if (usesRefused > 0)
        tell(QCoreApplication::translate(
                 "SVGTranslator",
                 "%1 clones (use elements) were not placed: their copies would pass the %2 shapes that "
                 "copies may add to a file of this size")
                 .arg(usesRefused)
                 .arg(copyShapeLimit));
    if (masksRefused > 0)
        tell(QCoreApplication::translate(
                 "SVGTranslator",
                 "%1 images were placed without their clip mask: its copies would pass the %2 shapes that "
                 "copies may add to a file of this size")
                 .arg(masksRefused)
                 .arg(copyShapeLimit));
    if (shapesRefused > 0)
        tell(QCoreApplication::translate("SVGTranslator",
                                         "%1 shapes were not imported: one import makes at most %2 shapes")
                 .arg(shapesRefused)
                 .arg(maxShapes));
    if (nestingRefused > 0)
        tell(QCoreApplication::translate(
                 "SVGTranslator",
                 "%1 elements nested more than %2 levels deep were not imported, with all they hold")
                 .arg(nestingRefused)
                 .arg(MaxDepth));
    if (clipsRefused > 0)
        tell(QCoreApplication::translate(
                 "SVGTranslator",
                 "%1 shapes were left unclipped: clipping them would pass the %2 outline points one import "
                 "may clip")
                 .arg(clipsRefused)
                 .arg(maxClipWork));
    if (unplacedTextPaths > 0)
        tell(QCoreApplication::translate(
                 "SVGTranslator",
                 "%1 texts on a path were placed at the text's own position: the path they name is not "
                 "in the file")
                 .arg(unplacedTextPaths));
    if (textPathsOnNoShape > 0)
        tell(QCoreApplication::translate(
                 "SVGTranslator",
                 "%1 texts on a path were placed at the text's own position: the element they name is not a "
                 "shape")
                 .arg(textPathsOnNoShape));
    if (textPathsNoOutline > 0)
        tell(QCoreApplication::translate(
                 "SVGTranslator",
                 "%1 texts on a path were placed at the text's own position: the shape they name has no "
                 "outline")
                 .arg(textPathsNoOutline));
}

void SVGTranslator::DetectProducer(const QStringList& comments)
{
    // The loop does not stop at a match, so the last comment that names a known program decides. A
    // comment naming Silhouette Studio is passed over even if it names another program too. A
    // match replaces the preference set in the constructor: 0.353 mm per pixel for Illustrator,
    // 0.265 for Inkscape.
    for (const QString& c : comments)
    {
        if (c.contains(QLatin1String("Silhouette Studio")))
            continue;
        if (c.contains(QLatin1String("Adobe Illustrator")))
            pixelSize = 25.4f / 72.0f;
        else if (c.contains(QLatin1String("Created with Inkscape")))
            pixelSize = 25.4f / 96.0f;
    }
}

namespace
{
bool IsFinite(const XForm& xf)
{
    return std::isfinite(xf.m11) && std::isfinite(xf.m12) && std::isfinite(xf.m21) && std::isfinite(xf.m22) &&
           std::isfinite(xf.dx) && std::isfinite(xf.dy);
}

// The four numbers of a viewBox; false unless there are four and the box
// has an area.
bool ReadViewBox(const SvgNode* element, float box[4])
{
    const QString viewBox = element->Attr(u"viewBox").trimmed();
    if (viewBox.isEmpty())
        return false;
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    // Spaces and commas separate alike, so "0 0 200 100" and "0,0,200,100" read the same. Numbers
    // after the fourth are ignored, and so is a unit on any of the four.
    const QStringList parts = viewBox.split(separators, Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return false;
    qint32 unit = 0;
    for (int i = 0; i < 4; ++i)
        SVGTranslator::ParseLength(parts.at(i), box[i], unit);
    return box[2] > 0.0f && box[3] > 0.0f && std::isfinite(box[2]) && std::isfinite(box[3]);
}
} // namespace

// Maps the box to the viewport at x, y. A box 0 0 100 50 in a 200 by 200 viewport gives sx = 2 and
// sy = 4. Fitted, the scale is 2, the drawing is 100 high and the spare 100 moves it down by 50.
// With slice the scale is 4, the spare width is -200 and it moves left by 100. The box sides are
// divisors, so callers check the box with ReadViewBox first.
XForm SVGTranslator::ViewBoxTransform(const float box[4], QStringView aspect, float x, float y, float w,
                                      float h)
{
    QList<QStringView> words = aspect.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.first() == QLatin1String("defer"))
        words.removeFirst();
    // A missing or empty attribute centres the drawing and fits it whole, which is the default of
    // SVG.
    const QStringView align = words.isEmpty() ? QStringView(u"xMidYMid") : words.at(0);
    const bool slice = words.size() > 1 && words.at(1) == QLatin1String("slice");
    const float sx = w / box[2];
    const float sy = h / box[3];
    // Each axis gets its own scale, so the box fills the viewport exactly, nothing is spare and no
    // alignment is needed.
    if (align == QLatin1String("none"))
        return XForm(sx, 0.0f, 0.0f, sy, x - box[0] * sx, y - box[1] * sy);
    const float scale = slice ? std::max(sx, sy) : std::min(sx, sy);
    float tx = x - box[0] * scale;
    float ty = y - box[1] * scale;
    const float spareX = w - box[2] * scale;
    const float spareY = h - box[3] * scale;
    // An alignment at the minimum matches neither test and keeps the start edge. The spare length
    // is negative under slice, so the same sums then centre or end-align the part that overflows.
    if (align.startsWith(QLatin1String("xMid")))
        tx += spareX * 0.5f;
    else if (align.startsWith(QLatin1String("xMax")))
        tx += spareX;
    if (align.endsWith(QLatin1String("YMid")))
        ty += spareY * 0.5f;
    else if (align.endsWith(QLatin1String("YMax")))
        ty += spareY;
    return XForm(scale, 0.0f, 0.0f, scale, tx, ty);
}

// Gives a length in user units. 50% of a reference of 200 is 100. An absolute length passes
// through millimetres: at 96 dpi, 1in is 25.4 / 0.2646 = 96 units.
float SVGTranslator::UserLength(float value, qint32 unit, float reference) const
{
    switch (unit)
    {
    case Unit_Percent:
        return value / 100.0f * reference;
    case Unit_None:
    case Unit_PX:
        return value;
    default:
        // An absolute unit: millimetres, then user units of one pixel each.
        return LengthToMM(value, unit) / pixelSize;
    }
}

void SVGTranslator::ReadDocumentUnits(const SvgNode* element, XForm& xf)
{
    // Attributes that Inkscape writes on the root fix 96 dpi. This comes after the comments were
    // examined and overrides what they gave, and it must precede the factors below, which use the
    // pixel size.
    if (AutoDpi() &&
        (!element->Attr(u"inkscape:version").isEmpty() || !element->Attr(u"xmlns:inkscape").isEmpty() ||
         !element->Attr(u"xmlns:sodipodi").isEmpty()))
        pixelSize = 25.4f / 96.0f;

    auto factor = [this](qint32 unit)
    {
        switch (unit)
        {
        case Unit_MM:
            return 1.0f;
        case Unit_CM:
            return 10.0f;
        case Unit_IN:
            return 25.4f;
        case Unit_PT:
            return pointSize;
        case Unit_PC:
            return 12.0f * pointSize;
        default:
            return pixelSize;
        }
    };
    // The viewport in millimetres. A size of zero or less ("auto" reads as
    // 0) or a percentage gives none: the view box then sets it.
    float width = 0.0f, height = 0.0f;
    qint32 widthUnit = Unit_None, heightUnit = Unit_None;
    const bool widthCounts = ParseLength(element->Attr(u"width").trimmed(), width, widthUnit) &&
                             width > 0.0f && widthUnit != Unit_Percent && std::isfinite(width);
    const bool heightCounts = ParseLength(element->Attr(u"height").trimmed(), height, heightUnit) &&
                              height > 0.0f && heightUnit != Unit_Percent && std::isfinite(height);
    // In millimetres from here on: "2in" gives 50.8, and a bare 96 at 96 dpi gives 25.4. Zero
    // marks a side that the file does not settle.
    float widthMM = widthCounts ? width * factor(widthUnit) : 0.0f;
    float heightMM = heightCounts ? height * factor(heightUnit) : 0.0f;

    float box[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (!ReadViewBox(element, box))
    {
        // One user unit is one pixel, whatever unit the size is given in.
        xf = XForm(pixelSize, 0.0f, 0.0f, pixelSize, 0.0f, 0.0f);
        // The viewport is kept in user units, as the reference for percentages further down: a
        // width of 1in is 96 units at 96 dpi. A side without a usable size counts as 100.
        viewportWidth = widthCounts ? widthMM / pixelSize : 100.0f;
        viewportHeight = heightCounts ? heightMM / pixelSize : 100.0f;
        return;
    }
    if (!widthCounts && !heightCounts)
    {
        // Neither side is given, so one unit of the box becomes one pixel.
        widthMM = box[2] * pixelSize;
        heightMM = box[3] * pixelSize;
    }
    else if (!heightCounts)
    {
        // The missing side follows the proportions of the box: a width of 100 mm with a box of 200
        // by 50 gives a height of 25 mm.
        heightMM = widthMM * box[3] / box[2];
    }
    else if (!widthCounts)
    {
        widthMM = heightMM * box[2] / box[3];
    }
    const XForm fitted =
        ViewBoxTransform(box, element->Attr(u"preserveAspectRatio"), 0.0f, 0.0f, widthMM, heightMM);
    if (!IsFinite(fitted))
    {
        // A box too small for its viewport has no scale to give.
        xf = XForm(pixelSize, 0.0f, 0.0f, pixelSize, 0.0f, 0.0f);
        viewportWidth = box[2];
        viewportHeight = box[3];
        return;
    }
    xf = fitted;
    // Inside a view box a percentage refers to the box, not to the size in millimetres.
    viewportWidth = box[2];
    viewportHeight = box[3];
}

void SVGTranslator::OrientDocumentTransform(XForm& xf) const
{
    // After the viewport: the whole canvas turns, its translation too.
    const AppPrefs* prefs = GetAppPrefs();
    // SVG counts y downwards, so y is negated unless DeviceMirrorY is set, while x is negated only
    // when DeviceMirrorX is. Without preferences the point 10, 20 becomes 10, -20.
    const float mx = prefs && prefs->DeviceMirrorX ? -1.0f : 1.0f;
    const float my = prefs && prefs->DeviceMirrorY ? 1.0f : -1.0f;
    xf = xf * XForm(mx, 0.0f, 0.0f, my, 0.0f, 0.0f);
}

// --- element walk ---

bool SVGTranslator::EnterNesting()
{
    // A caller that gets true must lower depth again on each way out, or later siblings would seem
    // nested too deep. False leaves depth as it was. The log line appears once per read, but each
    // refusal is counted for the warning.
    if (depth >= MaxDepth)
    {
        if (!depthNoted && DebugLogEnabled)
            qDebug("SVG import: elements nested more than %d levels deep were skipped", MaxDepth);
        depthNoted = true;
        ++nestingRefused;
        return false;
    }
    ++depth;
    return true;
}

// A null parent makes the children definitions instead of drawn shapes. Once stopped is set, the
// loops at all levels return before their next child, which unwinds the walk without a separate
// error path.
void SVGTranslator::ReadChildren(const SvgNode* element, const XForm& parentXf, GroupShape* parent,
                                 const QColor& colour)
{
    for (const SvgNode* child : element->children)
    {
        if (stopped)
            return;
        if (!child->isElement)
            continue;
        // Progress is reported every 256 elements, to keep its cost out of the walk, and fills the
        // second half of the range: 256 of 1024 nodes give 0.5 + 0.5 * 0.25 = 0.625.
        if (progress && (++nodesWalked & 255) == 0 &&
            !KeepReading(0.5 + 0.5 * double(nodesWalked) / double(nodeTotal)))
        {
            stopped = true;
            return;
        }
        // Style sheets are read as the walk meets them, so one inside the root's defs is known
        // before the body starts.
        if (child->name == u"style")
        {
            ReadStyleSheet(child->AllText());
            continue;
        }
        ReadElement(child, parentXf, parent, colour);
    }
}

// Decides whether an element counts, hands it to the reader for its name, then clips what that
// reader added. Every early return lies before the element is marked open, so marking and
// unmarking stay paired.
void SVGTranslator::ReadElement(const SvgNode* child, const XForm& parentXf, GroupShape* parent,
                                const QColor& colour)
{
    const QString& name = child->name;
    const bool drawn = name == u"path" || name == u"g" || name == u"switch" || name == u"rect" ||
                       name == u"circle" || name == u"ellipse" || name == u"line" || name == u"polygon" ||
                       name == u"polyline" || name == u"text" || name == u"image" || name == u"use" ||
                       name == u"svg" || name == u"a";
    if (!drawn && name != u"clipPath" && name != u"symbol")
        return; // skipped with its whole subtree
    if (drawn)
    {
        // A clip region takes its children's outlines whatever their
        // opacity.
        if (clipBuilding > 0 ? DeclaredValue(child, u"display") == QLatin1String("none")
                             : HidesSubtree(child))
            return;
    }
    // While an element that a use can name is read, a use that reaches it
    // reaches itself.
    const bool named = child->HasAttr(u"id");
    if (named)
        openElements.insert(child);
    // Remembers how many children the group had, so that the clip below touches just the shapes
    // this element added and not its earlier siblings.
    const qsizetype before = parent ? parent->ChildCount() : 0;
    if (name == u"path")
        ReadPath(child, parentXf, parent, colour);
    else if (name == u"g" || name == u"switch" || name == u"a")
        ReadGroup(child, parentXf, parent, colour, true); // a link is read as a group, its target dropped
    else if (name == u"rect")
        ReadRect(child, parentXf, parent, colour);
    else if (name == u"circle")
        ReadCircle(child, parentXf, parent, colour);
    else if (name == u"ellipse")
        ReadEllipse(child, parentXf, parent, colour);
    else if (name == u"line")
        ReadLine(child, parentXf, parent, colour);
    else if (name == u"polygon")
        ReadPolyline(child, parentXf, parent, colour, true);
    else if (name == u"polyline")
        ReadPolyline(child, parentXf, parent, colour, false);
    else if (name == u"text")
        ReadText(child, parentXf, parent, colour);
    else if (name == u"image")
        ReadImage(child, parentXf, parent, colour);
    else if (name == u"use")
        ReadUse(child, parentXf, parent, colour);
    else if (name == u"clipPath")
    {
        // Drawn only where it clips: read like a definition, never
        // placed.
        if (clipBuilding == 0)
        {
            // The old value is put back rather than false, because a clip path may itself lie
            // inside definitions.
            const bool was = inDefinitions;
            inDefinitions = true;
            ReadGroup(child, parentXf, nullptr, colour, false);
            inDefinitions = was;
        }
    }
    else if (name == u"svg")
        ReadNestedSvg(child, parentXf, parent);
    else if (name == u"symbol")
        ReadSymbol(child, colour);
    // The clip lies in the element's own space, so its transform is included. Definitions have no
    // parent group and are not clipped here, and neither are outlines gathered for a clip region.
    if (drawn && parent && clipBuilding == 0 && name != u"image" && parent->ChildCount() > before)
        ApplyClipPath(child, ElementTransform(child, parentXf), parent, before);
    if (named)
        openElements.remove(child);
}

// Takes the first defs element directly under the given one. Its shapes are read with an identity
// transform and no group, so they keep their own coordinates and are filed by id for a later use.
void SVGTranslator::ReadDefs(const SvgNode* element, const QColor& colour)
{
    const SvgNode* defs = element->FirstChildElement(u"defs");
    if (!defs)
        return;
    const bool was = inDefinitions;
    inDefinitions = true;
    ReadChildren(defs, XForm::Identity, nullptr, colour);
    inDefinitions = was;
}

void SVGTranslator::ReadNestedSvg(const SvgNode* element, const XForm& parentXf, GroupShape* parent)
{
    // The viewport lies in the parent's user space.
    auto length = [this, element](QStringView name, float reference, float fallback)
    {
        float v = 0.0f;
        qint32 unit = Unit_None;
        // An absent or unreadable attribute takes the fallback: 0 for the position, the whole
        // outer viewport for the size. A width of 50% in a viewport 200 wide gives 100.
        if (!ParseLength(element->Attr(name).trimmed(), v, unit) || !std::isfinite(v))
            return fallback;
        return UserLength(v, unit, reference);
    };
    const float x = length(u"x", viewportWidth, 0.0f);
    const float y = length(u"y", viewportHeight, 0.0f);
    const float w = length(u"width", viewportWidth, viewportWidth);
    const float h = length(u"height", viewportHeight, viewportHeight);
    // Written as a negation so that a size that is not a number is refused along with zero and
    // negative ones.
    if (!(w > 0.0f) || !(h > 0.0f))
        return; // an empty viewport shows nothing
    SvgReference ref;
    ref.viewport = true;
    ref.aspect = element->Attr(u"preserveAspectRatio");
    ref.hasViewBox = ReadViewBox(element, ref.viewBox);
    ref.ownX = x;
    ref.ownY = y;
    ref.ownWidth = w;
    ref.ownHeight = h;
    ref.viewportXf = ref.hasViewBox ? ViewBoxTransform(ref.viewBox, ref.aspect, x, y, w, h)
                                    : XForm::FromTranslation(Point2(x, y));
    if (!IsFinite(ref.viewportXf))
        return;
    if (!EnterNesting())
        return;
    if (!TakeShapes(1))
    {
        // EnterNesting has already counted this level, so it is given back before leaving.
        --depth;
        return;
    }
    // Percentages inside refer to the inner viewport. The outer size is restored straight after
    // the children, or the siblings that follow would be measured against the wrong one.
    const float savedWidth = viewportWidth, savedHeight = viewportHeight;
    viewportWidth = ref.hasViewBox ? ref.viewBox[2] : w;
    viewportHeight = ref.hasViewBox ? ref.viewBox[3] : h;
    const XForm inner = ref.viewportXf * parentXf;
    auto* group = new GroupShape;
    ReadDefs(element, QColor());
    ReadChildren(element, inner, group, QColor());
    viewportWidth = savedWidth;
    viewportHeight = savedHeight;
    --depth;

    Shape* result = group;
    if (group->ChildCount() == 0)
    {
        Discard(group);
        return;
    }
    if (group->ChildCount() == 1)
    {
        result = group->FirstChild();
        // A group around one shape is dropped and the shape stands in its place. It must be
        // detached first, because Discard walks the children and would wipe its colour and ids and
        // treat it as part of the group.
        group->RemoveChild(result, false);
        Discard(group);
    }
    const QString id = element->Attr(u"id");
    if (parent)
    {
        parent->AddChild(result, false);
        // The shape belongs to the parent group, and the entry lets a use find it by id. The
        // transform records the space it was placed in.
        if (!id.isEmpty())
        {
            ref.transform = parentXf;
            ref.shape = result;
            FileDefinition(id, ref);
        }
        return;
    }
    RegisterDefinition(element, result, parentXf);
    auto filed = definitions.find(id);
    // RegisterDefinition deletes a shape without an id, so result may dangle here and is compared,
    // not followed. The viewport is added afterwards because RegisterDefinition builds an entry of
    // its own.
    if (!id.isEmpty() && filed != definitions.end() && filed->shape == result)
    {
        filed->viewport = true;
        filed->aspect = ref.aspect;
        filed->hasViewBox = ref.hasViewBox;
        std::copy(ref.viewBox, ref.viewBox + 4, filed->viewBox);
        filed->ownX = x;
        filed->ownY = y;
        filed->ownWidth = w;
        filed->ownHeight = h;
        filed->viewportXf = ref.viewportXf;
    }
}

void SVGTranslator::ReadSymbol(const SvgNode* element, const QColor& colour)
{
    if (!EnterNesting())
        return;
    if (!TakeShapes(1))
    {
        --depth;
        return;
    }
    // Built in the symbol's own user space; the use that places it gives the
    // viewport its view box is fitted to.
    auto* group = new GroupShape;
    // The symbol's own definitions come first, as for the root. Unlike a nested svg, the group is
    // kept even around a single shape.
    ReadDefs(element, colour);
    ReadChildren(element, XForm::Identity, group, colour);
    if (group->ChildCount() > 0)
    {
        RegisterDefinition(element, group, XForm::Identity);
        auto filed = definitions.find(element->Attr(u"id"));
        // The entry is present only if the symbol has an id; otherwise the group is already gone.
        if (filed != definitions.end() && filed->shape == group)
        {
            filed->viewport = true;
            filed->symbol = true;
            filed->aspect = element->Attr(u"preserveAspectRatio");
            filed->hasViewBox = ReadViewBox(element, filed->viewBox);
        }
    }
    else
    {
        Discard(group);
    }
    --depth;
}

// --- the definitions registry ---

void SVGTranslator::RegisterDefinition(const SvgNode* element, Shape* shape, const XForm& xf)
{
    const QString id = element->Attr(u"id");
    // Takes over the shape in every case. Without an id it cannot be named by a use, so it is
    // deleted at once, and the caller must not touch it afterwards.
    if (id.isEmpty())
    {
        Discard(shape);
        return;
    }
    SvgReference ref;
    ref.transform = xf;
    ref.shape = shape;
    // Black is the SVG default for a fill and stands unless the element's paint resolves to
    // another colour. A paint of none leaves hasColor false.
    ref.color = QColor(0, 0, 0);
    bool none = false;
    ResolvePaint(element, ref.color, none);
    ref.hasColor = !none;
    ref.owned = true;
    FileDefinition(id, ref);
}

// With a duplicate id the last definition wins. The two tables must change together: definitions
// finds a shape by id, definitionIds finds the ids of a shape. One shape can have several ids, as
// when a nested svg "a" holds only an svg "b" with one shape, which is then filed under both.
void SVGTranslator::FileDefinition(const QString& id, const SvgReference& ref)
{
    auto old = definitions.find(id);
    if (old != definitions.end())
    {
        // Copied out first, since erasing the entry makes the iterator unusable.
        Shape* oldShape = old->shape;
        const bool oldOwned = old->owned;
        definitionIds.remove(oldShape, id);
        definitions.erase(old);
        // A definition replaced by another shape is nobody's any more.
        if (oldOwned && oldShape != ref.shape)
            Discard(oldShape);
    }
    definitions.insert(id, ref);
    definitionIds.insert(ref.shape, id);
}

// Erases a shape and all its descendants from the tables keyed by pointer, then deletes the top
// one. The cleaning has to come first: a stale pointer would make a later use read freed memory,
// or match a new shape at the same address. A stack of its own spares the call stack on deep
// groups.
void SVGTranslator::Discard(Shape* shape)
{
    if (!shape)
        return;
    std::vector<Shape*> stack{shape};
    while (!stack.empty())
    {
        Shape* s = stack.back();
        stack.pop_back();
        RemoveShape(s);
        unfilled.remove(s);
        const QStringList ids = definitionIds.values(s);
        for (const QString& id : ids)
        {
            auto it = definitions.find(id);
            // The id may meanwhile name another shape, whose entry has to stay.
            if (it != definitions.end() && it->shape == s)
                definitions.erase(it);
        }
        definitionIds.remove(s);
        if (s->GetType() == ShapeType_Group)
        {
            for (Shape* child : static_cast<GroupShape*>(s)->Children())
                stack.push_back(child);
        }
    }
    delete shape;
}

// Must be asked before shapes are made. It grants all of count or nothing, and a refusal uses up
// no allowance: with 2 left, a request for 5 fails but a later one for 1 still passes.
bool SVGTranslator::TakeShapes(qint64 count)
{
    if (shapesMade + count > maxShapes)
    {
        if (!limitNoted && DebugLogEnabled)
            qDebug("SVG import: more than %lld shapes; the rest were skipped",
                   static_cast<long long>(maxShapes));
        limitNoted = true;
        shapesRefused += count;
        return false;
    }
    shapesMade += count;
    return true;
}

// Fills in the transform, colour and fill of an element and tells whether to make a shape at all.
// The inherited colour is set first so that it remains when the element names none. A shape with a
// visible stroke but no fill gives true with filled false.
bool SVGTranslator::BeginElement(const SvgNode* element, const XForm& parentXf, const QColor& colour,
                                 ElementPaint& paint) const
{
    paint.transform = ElementTransform(element, parentXf);
    paint.colour = colour;
    const ComputedStyle style = StyleOf(element);
    // While a clip region is built, painted is not worked out: Files answers false in that state
    // before looking at it.
    if (clipBuilding > 0)
    {
        // A clip region is the outlines, painted or not.
        paint.filled = true;
        return !style.hidden;
    }
    bool none = false;
    paint.painted = ResolvePaint(element, paint.colour, none);
    if (style.hidden)
        return false;
    // Skipped when neither its fill nor its stroke shows; a line has no
    // area to fill.
    paint.filled = !style.fillNone && style.fillOpacity > 0.0f && element->name != u"line";
    const bool stroked = !style.strokeNone && style.strokeOpacity > 0.0f && !style.strokeWidthZero;
    return paint.filled || stroked;
}

bool SVGTranslator::Files(const ElementPaint& paint) const
{
    // A definition without paint of its own takes the colour of the use that
    // places it: it is not filed. Clip outlines are never filed.
    return clipBuilding == 0 && (!inDefinitions || paint.painted);
}

void SVGTranslator::File(Shape* shape, const ElementPaint& paint)
{
    if (Files(paint))
        AddShapeColor(paint.colour, shape);
    // Recorded even for a shape left out of the colour table, so a later step can tell an outline
    // from a filled area. Discard removes the entry when the shape goes.
    if (!paint.filled)
        unfilled.insert(shape);
}

void SVGTranslator::Place(const SvgNode* element, Shape* shape, GroupShape* parent, const ElementPaint& paint)
{
    // The tables are filled before the shape is handed over, because RegisterDefinition may delete
    // it at once. Discard then clears these entries; the other way round they would point to freed
    // memory.
    File(shape, paint);
    if (parent)
        parent->AddChild(shape, false);
    else
        RegisterDefinition(element, shape, XForm::Identity);
}

// The element's own transform applies first, then the parent's. With translate(10,0) under a
// parent that doubles, x = 1 becomes 11 and then 22; swapping the factors would give 12.
XForm SVGTranslator::ElementTransform(const SvgNode* element, const XForm& parentXf) const
{
    const QString text = element->Attr(u"transform");
    return text.isEmpty() ? parentXf : ParseTransform(text) * parentXf;
}
