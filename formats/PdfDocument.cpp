/*
 * Finds a page in a PDF's object tree and builds its shapes. ImportPage starts at GetCatalog, lets
 * FindPage count its way to the wanted page, places it by its ArtBox and then tries the private
 * Illustrator data, which ImportEmbeddedAI joins and passes to a nested translator. If that yields
 * nothing, and the caller accepts ordinary content, the page's content stream is run into a new
 * group. HasEmbeddedAIData checks separately whether the first page carries private data.
 * ImportPage sets up the group pointers and transform before RunContentStream and clears the
 * pointers afterwards.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/AITranslator.h"

#include <QDebug>

namespace
{
// 25.4 mm per inch divided by 72 points per inch.
constexpr float MillimetresPerPoint = 0.35277778f;

// A stream brings a dictionary along with its data, so either kind serves. References are not
// followed and give null; callers resolve them first.
PDFObject_Dictionary* AsDictionary(PDFObject* object)
{
    if (!object)
        return nullptr;
    if (object->kind == PDFKind_Dictionary)
        return static_cast<PDFObject_Dictionary*>(object);
    if (object->kind == PDFKind_Stream)
        return static_cast<PDFObject_Stream*>(object)->dict;
    return nullptr;
}

// Leaves value untouched when it returns false.
bool NumberOf(const PDFObject* object, float& value)
{
    if (!object)
        return false;
    if (object->kind == PDFKind_Int)
        value = float(static_cast<const PDFObject_Int*>(object)->value);
    else if (object->kind == PDFKind_Real)
        value = static_cast<const PDFObject_Real*>(object)->value;
    else
        return false;
    return true;
}
} // namespace

PDFObject_Dictionary* AITranslator::GetCatalog()
{
    if (PDFObject_Dictionary* catalog =
            FindObjectByType(QByteArrayLiteral("Type"), QByteArrayLiteral("Catalog")))
        return catalog;
    // Without an object typed as catalog, object 1 is tried, but only a plain dictionary is
    // accepted.
    PDFObject* first = ResolveObject(1);
    return first && first->kind == PDFKind_Dictionary ? static_cast<PDFObject_Dictionary*>(first) : nullptr;
}

int AITranslator::FindPage(PDFObject* node, int index, PDFObject_Dictionary*& page)
{
    page = nullptr;
    QSet<const PDFObject*> visited;
    // The root counts as met, so a kid that points back to it adds no pages.
    visited.insert(node);
    return FindPageIn(node, index, page, 0, visited);
}

// Returns the number of pages passed and sets page once the wanted one is met. The index counts
// from 0 within this subtree.
int AITranslator::FindPageIn(PDFObject* node, int index, PDFObject_Dictionary*& page, int depth,
                             QSet<const PDFObject*>& visited)
{
    // A node below the depth limit, or one met before, has no pages.
    if (depth >= MaxPageTreeDepth)
        return 0;
    auto* kids = static_cast<PDFObject_Array*>(GetDictEntry(AsDictionary(node), "Kids", PDFKind_Array));
    if (!kids)
        return 0;
    int count = 0;
    for (PDFObject* kid : std::as_const(kids->items))
    {
        if (!kid)
            continue;
        if (kid->kind == PDFKind_Reference)
        {
            // A reference that resolves to nothing stays a reference, for which AsDictionary gives
            // null, so the kid is skipped.
            if (PDFObject* resolved = ResolveObject(static_cast<PDFObject_Reference*>(kid)->object))
                kid = resolved;
        }
        PDFObject_Dictionary* dict = AsDictionary(kid);
        if (!dict || visited.contains(kid))
            continue;
        // Marked before the descent, so that a loop in the tree ends at the second meeting. An
        // object listed twice is counted once.
        visited.insert(kid);
        // The subtree gets the index less the pages already passed: with index 3 and two pages
        // behind, it looks for its own page 1. A page without Kids returns 0 here and is counted
        // below.
        count += FindPageIn(kid, index - count, page, depth + 1, visited);
        if (page)
            break;
        if (DictHasName(dict, QByteArrayLiteral("Type"), QByteArrayLiteral("Page")))
        {
            if (count == index)
            {
                page = dict;
                break;
            }
            ++count;
        }
    }
    return count;
}

bool AITranslator::HasEmbeddedAIData()
{
    PDFObject_Dictionary* catalog = GetCatalog();
    if (!catalog)
        return false;
    PDFObject_Dictionary* page = nullptr;
    auto* pages = static_cast<PDFObject_Dictionary*>(GetDictEntry(catalog, "Pages", PDFKind_Dictionary));
    if (!pages)
    {
        page = FindObjectByType(QByteArrayLiteral("Type"), QByteArrayLiteral("Page"));
        if (!page)
            return false;
    }
    else
    {
        auto* kids = static_cast<PDFObject_Array*>(GetDictEntry(pages, "Kids", PDFKind_Array));
        if (!kids || kids->items.isEmpty() || !kids->items.first())
            return false;
        PDFObject* element = kids->items.first();
        QSet<const PDFObject*> visited;
        // Follows the first kid of each level down to the first page.
        for (int level = 0;; ++level)
        {
            PDFObject* node = element;
            // The element was checked for null before, but its resolved object may be null, which
            // the dictionary test catches.
            if (node->kind == PDFKind_Reference)
                node = ResolveObject(static_cast<PDFObject_Reference*>(node)->object);
            PDFObject_Dictionary* dict = AsDictionary(node);
            if (!dict)
                return false;
            if (DictHasName(dict, QByteArrayLiteral("Type"), QByteArrayLiteral("Page")))
            {
                page = dict;
                break;
            }
            // A tree that loops or runs too deep has no first page.
            if (level >= MaxPageTreeDepth || visited.contains(node))
                return false;
            visited.insert(node);
            auto* next = static_cast<PDFObject_Array*>(GetDictEntry(dict, "Kids", PDFKind_Array));
            if (!next || next->items.isEmpty() || !next->items.first())
            {
                // A node without usable kids is taken as the page even if its type does not say
                // so.
                page = dict;
                break;
            }
            element = next->items.first();
        }
    }
    // Each result goes unchecked into the next lookup, so GetDictEntry has to accept a null
    // dictionary.
    auto* piece = static_cast<PDFObject_Dictionary*>(GetDictEntry(page, "PieceInfo", PDFKind_Dictionary));
    auto* illustrator =
        static_cast<PDFObject_Dictionary*>(GetDictEntry(piece, "Illustrator", PDFKind_Dictionary));
    // Tests only that the dictionary is there; importing its data may still fail.
    return GetDictEntry(illustrator, "Private", PDFKind_Dictionary) != nullptr;
}

void AITranslator::PlacePage(float x0, float y0, float x1, float y1)
{
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    const Point2 area = GetAppGlobals().workspace.workAreaSize;
    // On a mirrored axis the points run back from the far edge: in a work area 300 mm wide, x 72
    // lands at 300 - 25.4 = 274.6, and at 25.4 without mirroring.
    const float sx = mirrorX ? -MillimetresPerPoint : MillimetresPerPoint;
    const float sy = mirrorY ? -MillimetresPerPoint : MillimetresPerPoint;
    const float ox = mirrorX ? area.x : 0.0f;
    const float oy = mirrorY ? area.y : 0.0f;
    pageRect = Rect2(Point2(x0 * sx + ox, y0 * sy + oy), Point2(x1 * sx + ox, y1 * sy + oy));
    // The box's corner nearest the machine's origin lands on that origin,
    // mirrored or not.
    pageOrigin = Point2(ox - pageRect.x, oy - pageRect.y);
}

Shape* AITranslator::ImportPage(int index, bool embeddedOnly)
{
    PDFObject_Dictionary* catalog = GetCatalog();
    if (!catalog)
        return nullptr;
    PDFObject* pageObject = nullptr;
    if (auto* pages = static_cast<PDFObject_Dictionary*>(GetDictEntry(catalog, "Pages", PDFKind_Dictionary)))
    {
        PDFObject_Dictionary* found = nullptr;
        FindPage(pages, index, found);
        if (found)
        {
            pageObject = found;
        }
        else
        {
            auto* kids = static_cast<PDFObject_Array*>(GetDictEntry(pages, "Kids", PDFKind_Array));
            if (!kids || kids->items.isEmpty())
                return nullptr;
            // An index beyond the last page falls back to the first kid, which may still be a
            // reference and is resolved below.
            pageObject = kids->items.first();
        }
    }
    else
    {
        pageObject = FindObjectByType(QByteArrayLiteral("Type"), QByteArrayLiteral("Page"));
    }
    if (pageObject && pageObject->kind == PDFKind_Reference)
        pageObject = ResolveObject(static_cast<PDFObject_Reference*>(pageObject)->object);
    if (!pageObject || pageObject->kind != PDFKind_Dictionary)
        return nullptr;
    auto* page = static_cast<PDFObject_Dictionary*>(pageObject);

    if (auto* box = static_cast<PDFObject_Array*>(GetDictEntry(page, "ArtBox", PDFKind_Array)))
    {
        // A box without four numbers counts as absent.
        float v[4];
        // The values in v are used only if all four entries are numbers; further entries are
        // ignored.
        bool numeric = box->items.size() >= 4;
        for (int i = 0; numeric && i < 4; ++i)
            numeric = NumberOf(box->items.at(i), v[i]);
        // Without a usable box, pageRect and pageOrigin keep the values they had.
        if (numeric)
            PlacePage(v[0], v[1], v[2], v[3]);
    }

    auto* piece = static_cast<PDFObject_Dictionary*>(GetDictEntry(page, "PieceInfo", PDFKind_Dictionary));
    auto* illustrator =
        static_cast<PDFObject_Dictionary*>(GetDictEntry(piece, "Illustrator", PDFKind_Dictionary));
    if (auto* privateDict =
            static_cast<PDFObject_Dictionary*>(GetDictEntry(illustrator, "Private", PDFKind_Dictionary)))
    {
        // Private data takes precedence over the page's own content, which is the fallback when
        // this import gives null.
        if (Shape* embedded = ImportEmbeddedAI(privateDict))
        {
            if (DebugLogEnabled)
                qDebug() << "PDF contains embedded AI content";
            return embedded;
        }
    }
    if (embeddedOnly || BuildStopped())
        return nullptr;

    // Each page starts from the identity, whatever transforms or unbalanced saves an earlier run
    // left.
    ctm = XForm();
    ctmStack.clear();
    // Declared out here because content may point at it until RunContentStream returns.
    QByteArray joined;
    const QByteArray* content = nullptr;
    if (auto* stream = static_cast<PDFObject_Stream*>(GetDictEntry(page, "Contents", PDFKind_Stream)))
    {
        content = &stream->data;
    }
    else if (auto* parts = static_cast<PDFObject_Array*>(GetDictEntry(page, "Contents", PDFKind_Array)))
    {
        // The parts make up one stream, so a part that cannot be read gives up the page instead of
        // leaving a hole in it.
        for (PDFObject* part : std::as_const(parts->items))
        {
            if (!AppendStreamData(part, joined))
                return nullptr;
        }
        content = &joined;
    }
    if (!content)
        return nullptr;

    auto* root = new GroupShape;
    rootGroup = currentGroup = root;
    groupFloor = nullptr;
    groupDepth = 0;
    groupOverflow = 0;
    RunContentStream(page, *content, 0);
    DeletePending();
    // Cleared before root can be deleted or handed out, so neither member keeps pointing at it.
    rootGroup = currentGroup = nullptr;
    // An empty page is no result, whichever form its contents took; a page
    // cut short is none either.
    if (root->ChildCount() == 0 || BuildStopped())
    {
        delete root;
        // Drops what was collected for the discarded shapes, so that it cannot mix with a later
        // page.
        colorGroups = ColorGroupTable();
        return nullptr;
    }
    AssignColorLayers();
    root->InvalidateGeometry();
    return root;
}

bool AITranslator::AppendStreamData(PDFObject* object, QByteArray& buffer)
{
    if (!object)
        return false;
    if (object->kind == PDFKind_Reference)
    {
        const qint32 number = static_cast<PDFObject_Reference*>(object)->object;
        PDFObject* resolved = ResolveObject(number);
        if (!resolved)
        {
            if (DebugLogEnabled)
                qDebug() << "Referenced stream object not found:" << number;
            return false;
        }
        object = resolved;
    }
    // Only one reference is followed; one that leads to another reference is refused here.
    if (object->kind != PDFKind_Stream)
        return false;
    const QByteArray& data = static_cast<PDFObject_Stream*>(object)->data;
    if (data.startsWith("AI12_CompressedData"))
    {
        if (DebugLogEnabled)
            qDebug() << "AI12_CompressedData found";
        return false;
    }
    // The same stream may be named many times: the copies count as decoded.
    if (budget && !budget->Take(data.size()))
        return false;
    buffer.append(data);
    return true;
}

Shape* AITranslator::ImportEmbeddedAI(PDFObject_Dictionary* privateDict)
{
    QByteArray assembled;
    // The metadata may be absent, but if it is present and unreadable the embedded data is given
    // up.
    if (privateDict->Has(QByteArrayLiteral("AIMetaData")) &&
        !AppendStreamData(privateDict->Value(QByteArrayLiteral("AIMetaData")), assembled))
        return nullptr;
    // Parts are numbered from 1 without gaps: with 1, 2 and 4 present, 4 is not read. An
    // unreadable part also ends the loop, and what was joined before it is still imported.
    for (int i = 1;; ++i)
    {
        const QByteArray key = QByteArrayLiteral("AIPrivateData") + QByteArray::number(i);
        if (!privateDict->Has(key) || !AppendStreamData(privateDict->Value(key), assembled))
            break;
    }
    std::unique_ptr<AITranslator> nested = MakeNested();
    if (!nested)
        return nullptr;
    Shape* result = nested->Import(assembled.constData(), assembled.size());
    // Copied even after a failed import, because nested is destroyed on return.
    warnings += nested->warnings;
    if (!result && DebugLogEnabled)
        qDebug() << "Embedded AI version:" << nested->formatVersion;
    return result;
}
