/*
 * Recognises the format from the leading bytes, then sends PostScript to ImportAIPostScript and
 * PDF through object loading, embedded Illustrator data and finally a chosen page. Subpaths wait
 * in PendingPaths, packed end to end in shared lists, until they are made into shapes or dropped.
 * TakeBuild charges paths, segments and bytes to a budget shared with nested translators, and
 * ReleaseBuild gives back bytes alone. Once a request is refused the budget stays stopped, and the
 * import returns nothing.
 */
#include "formats/AITranslator.h"

#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/DocumentHooks.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/services/Core_MachineControl.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

int AITranslator::lastImportedPage = 0;

AITranslator::AITranslator()
    : strokeColor(0, 0, 0), fillColor(0, 0, 0), colorSpaceName(QByteArrayLiteral("DeviceRGB"))
{
}

AITranslator::~AITranslator()
{
    // The build budget may be shared with an outer translator that lives on, so the pending bytes
    // have to be returned to it.
    DeletePending();
    qDeleteAll(objects);
    objects.clear();
    // A result handed out belongs to the caller; one still held was dropped.
    delete rootGroup;
}

void AITranslator::ResetState()
{
    // The budgets and nestLevel are left alone on purpose: MakeNested fills them in before Import
    // calls this.
    SetInput(nullptr, 0);
    formatVersion = 0.0f;
    isEpsCandidate = 0;
    dataPrefixMode = 0;
    inTextObject = 0;
    inLayer = 0;
    inTextBlock = 0;
    layerKept = 0;
    pageRect = Rect2(0, 0, 0, 0);
    pageOrigin = Point2(0, 0);
    ctm = XForm();
    strokeColor = QColor(0, 0, 0);
    fillColor = QColor(0, 0, 0);
    colorSpaceName = QByteArrayLiteral("DeviceRGB");
    colorComponents = 3;
    colorModel = 1;
}

void AITranslator::DeletePending()
{
    // The size must be taken before the lists are emptied, or nothing would be released.
    ReleaseBuild(pendingPaths.Bytes());
    pendingPaths.clear();
}

qint32 PendingPaths::VertexCount(qsizetype path) const
{
    // A subpath ends where the next begins, or at the end of the list. With starts 0 and 4 and 10
    // vertices in all, path 0 has 4 and path 1 has 6.
    const qint32 end = path + 1 < spans.size() ? spans.at(path + 1).firstVertex : qint32(verts.size());
    return end - spans.at(path).firstVertex;
}

qint32 PendingPaths::PrimCount(qsizetype path) const
{
    const qint32 end = path + 1 < spans.size() ? spans.at(path + 1).firstPrim : qint32(prims.size());
    return end - spans.at(path).firstPrim;
}

void PendingPaths::Begin()
{
    // Both starts equal the current list ends, so the subpath is empty until something is
    // appended.
    spans.append(Span{qint32(verts.size()), qint32(prims.size())});
}

void PendingPaths::RemoveLast()
{
    if (spans.isEmpty())
        return;
    const Span last = spans.takeLast();
    // Cutting the tails is enough because the last subpath's points and primitives lie at the end
    // of both lists. The budget is not touched here.
    verts.resize(last.firstVertex);
    prims.resize(last.firstPrim);
}

void PendingPaths::ClearLastVertices()
{
    // The span and its primitives stay; just the points go.
    if (!spans.isEmpty())
        verts.resize(spans.last().firstVertex);
}

PathShape* PendingPaths::MakeShape(qsizetype path) const
{
    auto* shape = new PathShape;
    const Span& span = spans.at(path);
    // Primitives number their vertices within their own subpath, so both slices can be copied
    // without renumbering. The pending lists keep their contents.
    shape->verts.list = verts.mid(span.firstVertex, VertexCount(path));
    shape->prims.list = prims.mid(span.firstPrim, PrimCount(path));
    return shape;
}

qint64 PendingPaths::Bytes() const
{
    return qint64(verts.size()) * PointBytes + qint64(prims.size()) * SegmentBytes + qint64(spans.size()) * PathBytes;
}

void PendingPaths::clear()
{
    // A long run of subpaths leaves no room behind that the next would not use.
    verts = QList<PathVertex>();
    prims = QList<PathPrim>();
    spans = QList<Span>();
}

void AITranslator::DropResult()
{
    DeletePending();
    // The bytes of painted paths go back to the budget, but the path and segment counts they used
    // up do not.
    ReleaseBuild(paintedBytes);
    paintedBytes = 0;
    delete rootGroup;
    rootGroup = nullptr;
    currentGroup = nullptr;
    groupFloor = nullptr;
    groupDepth = 0;
    groupOverflow = 0;
    colorGroups = ColorGroupTable();
}

std::unique_ptr<AITranslator> AITranslator::MakeNested() const
{
    // With a limit of 4, levels 1 to 4 can be made from the outermost 0, and a translator at level
    // 4 gets null.
    if (nestLevel + 1 > MaxNestedImports)
    {
        if (DebugLogEnabled)
            qDebug() << "Illustrator data nested more than" << MaxNestedImports << "deep was not read";
        return nullptr;
    }
    auto nested = std::make_unique<AITranslator>();
    nested->budget = budget;
    nested->buildBudget = buildBudget;
    nested->nestLevel = nestLevel + 1;
    return nested;
}

bool AITranslator::TakeBuild(qint64 paths, qint64 segments, qint64 bytes)
{
    if (!buildBudget)
        buildBudget = std::make_shared<BuildBudget>();
    BuildBudget& b = *buildBudget;
    // Later requests fail here without a second message.
    if (b.stopped)
        return false;
    // Comparing with the room left avoids the sum bytesHeld + bytes, which could overflow. Nothing
    // has been deducted yet, so a refusal leaves the counts unchanged.
    if (bytes > b.bytesLimit - b.bytesHeld)
    {
        b.stopped = true;
        ShowCriticalMessage(
            QCoreApplication::translate("AITranslator", "Import stopped"),
            QCoreApplication::translate("AITranslator",
                                        "This file draws more than one import can hold in memory (%1 MB of paths). "
                                        "Nothing was imported.")
                .arg(b.bytesLimit >> 20));
        return false;
    }
    // Built plus left is the original limit: with 999999 paths built and 1 left, a request for 2
    // is refused and the message names 1000000.
    if (paths > b.pathsLeft || segments > b.segmentsLeft)
    {
        b.stopped = true;
        ShowCriticalMessage(
            QCoreApplication::translate("AITranslator", "Import stopped"),
            QCoreApplication::translate("AITranslator",
                                        "This file draws more than one import can hold (%1 paths or %2 segments). "
                                        "Nothing was imported.")
                .arg(b.pathsBuilt + b.pathsLeft)
                .arg(b.segmentsBuilt + b.segmentsLeft));
        return false;
    }
    b.pathsLeft -= paths;
    b.segmentsLeft -= segments;
    b.pathsBuilt += paths;
    b.segmentsBuilt += segments;
    b.bytesHeld += bytes;
    return true;
}

void AITranslator::ReleaseBuild(qint64 bytes)
{
    // The held count is kept from going below zero, which would raise the limit for later
    // requests.
    if (buildBudget)
        buildBudget->bytesHeld = std::max<qint64>(0, buildBudget->bytesHeld - bytes);
}

int AITranslator::ChoosePage(int pages)
{
    if (QueryKeyboardModifiers().testFlag(Qt::ControlModifier))
    {
        // After page 3 of 5 this takes page 4; on the last page it stays there instead of wrapping
        // round. The remembered page may come from another document.
        const int page = std::min(lastImportedPage + 1, pages);
        lastImportedPage = page;
        return page;
    }
    // With nobody to ask, the first page is taken and lastImportedPage stays unchanged.
    DocumentHooks* hooks = GetDocumentHooks();
    if (!hooks)
        return 1;
    int value = 1;
    const QString title = QCoreApplication::translate("PDF_Import", "Enter page number");
    const QString label = QCoreApplication::translate("PDF_Import", "Page Number (1 to %1)").arg(pages);
    // Cancelling returns 0 and keeps the remembered page for the next import.
    if (!hooks->AskInteger(title, label, 1, pages, value))
        return 0;
    const int page = std::clamp(value, 1, pages);
    lastImportedPage = page;
    return page;
}

Shape* AITranslator::Import(const char* bytes, qsizetype size)
{
    ResetState();
    if (!budget)
        budget = std::make_shared<DecodeBudget>();
    if (!buildBudget)
        buildBudget = std::make_shared<BuildBudget>();
    if (!bytes || size <= 0)
        return nullptr;
    SetInput(bytes, size);

    // The size test keeps the offset bytes 4 to 7 within the input. A shorter file without a
    // percent sign ends in a null result further down, with no message.
    if (bytes[0] != '%' && size >= 9)
    {
        const auto* u = reinterpret_cast<const uchar*>(bytes);
        if (u[0] == 0xC5 && u[1] == 0xD0 && u[2] == 0xD3 && u[3] == 0xC6)
        {
            // EPS with a preview: the PostScript section starts at the offset.
            const quint32 offset =
                quint32(u[4]) | (quint32(u[5]) << 8) | (quint32(u[6]) << 16) | (quint32(u[7]) << 24);
            // The offset is little-endian: bytes 1E 00 00 00 give 30. One past the end falls back
            // to 8, just after the offset field.
            readPos = offset <= quint64(size) ? offset : 8;
        }
        else
        {
            ShowCriticalMessage(QStringLiteral("Unsupported file type"),
                                QStringLiteral("This file does not appear to be an Adobe Illustrator file"));
            return nullptr;
        }
    }

    QByteArray first;
    // This consumes the signature line, so ReadAIHeader starts with the line after it.
    ReadLine(first);
    if (first.startsWith('%'))
    {
        if (first.startsWith("%PDF-"))
        {
            isPdf = 1;
            if (DebugLogEnabled)
                qDebug() << "File contains PDF content";
        }
        else if (first.startsWith("%!PS-Adobe-"))
        {
            isIllustrator = 1;
            if (DebugLogEnabled)
                qDebug() << "File contains AI content";
        }
    }
    if (first.contains(" EPSF"))
    {
        isEpsCandidate = 1;
        if (DebugLogEnabled)
            qDebug() << "Candidate EPS file";
    }
    if (!isPdf && !isIllustrator)
        return nullptr;
    if (isIllustrator)
        return ImportAIPostScript();

    LoadObjects();
    if (HasEmbeddedAIData())
    {
        // Embedded Illustrator data is preferred over the page's PDF content. If it yields
        // nothing, the ordinary page is tried, except after a stopped build, where the shared
        // budget would refuse any new path.
        if (Shape* embedded = ImportPage(0, true))
            return embedded;
        if (BuildStopped())
            return nullptr;
    }
    PDFObject_Dictionary* catalog = GetCatalog();
    if (!catalog)
        return nullptr;
    int pageNumber = 1;
    if (auto* pages = static_cast<PDFObject_Dictionary*>(GetDictEntry(catalog, "Pages", PDFKind_Dictionary)))
    {
        const PDFObject* count = pages->Value(QByteArrayLiteral("Count"));
        // The kind is checked before the cast, and a count below 1 leaves no page to import.
        if (!count || count->kind != PDFKind_Int || static_cast<const PDFObject_Int*>(count)->value < 1)
            return nullptr;
        const int n = static_cast<const PDFObject_Int*>(count)->value;
        if (n > 1)
        {
            pageNumber = ChoosePage(n);
            if (pageNumber < 1)
                return nullptr;
        }
    }
    else if (!FindObjectByType(QByteArrayLiteral("Type"), QByteArrayLiteral("Page")))
    {
        // Without a page tree, a lone Page object is enough to go on with page 1; with neither,
        // the import gives up.
        return nullptr;
    }
    // Pages are numbered from 1 for the user but indexed from 0 here.
    return ImportPage(pageNumber - 1, false);
}
