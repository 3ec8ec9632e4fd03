/*
 * Reads the PostScript form of an Illustrator document in two stages that share one read position:
 * header comments first, for version and page placement, then the body line by line. Lines without
 * a leading percent sign go to InterpretLine with a ContentState kept across calls, while percent
 * lines switch modes, skip blocks or open packed data. A compressed or Zstandard block that
 * unpacks goes to a nested translator, whose result replaces what was drawn so far. Otherwise the
 * group tree built here passes to the caller, or null if it is empty or the build budget ran out.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"
#include "formats/AITranslator.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDebug>

#include <cmath>

namespace
{
constexpr float MillimetresPerPoint = 0.35277778f;
} // namespace

bool AITranslator::MarkerAhead(const QByteArray& marker)
{
    // Many raster blocks with one marker: remember the last search.
    if (marker == searchedMarker && readPos >= searchedFrom)
    {
        // A miss holds for every later position too, since the earlier scan ran from searchedFrom
        // to the end of the input.
        if (searchedAt < 0)
            return false;
        // After a search from 100 that hit at 900, positions 100 to 900 are answered here; 901
        // needs a new scan.
        if (quint64(searchedAt) >= readPos)
            return true;
    }
    const QByteArrayView rest(input + readPos, qsizetype(inputSize - readPos));
    const qsizetype found = rest.indexOf(marker);
    searchedMarker = marker;
    searchedFrom = readPos;
    searchedAt = found < 0 ? -1 : qint64(readPos) + found;
    return found >= 0;
}

bool AITranslator::ReadAIHeader()
{
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    const Point2 area = GetAppGlobals().workspace.workAreaSize;
    // A mirrored axis counts back from the far side of the work area: with a width of 600 mm, 72
    // points land at 600 - 25.4 = 574.6 instead of 25.4.
    const float ox = mirrorX ? area.x : 0.0f;
    const float oy = mirrorY ? area.y : 0.0f;
    pageOrigin = Point2(ox, oy);
    const float ux = MillimetresPerPoint * (mirrorX ? -1.0f : 1.0f);
    const float uy = MillimetresPerPoint * (mirrorY ? -1.0f : 1.0f);

    auto readBox = [&](const QByteArray& rest)
    {
        // A box with fewer than four parts, or with one that is not a finite number, leaves
        // pageRect as it was, so the last readable box wins.
        const QList<QByteArray> parts = rest.trimmed().split(' ');
        if (parts.size() < 4)
            return;
        float v[4];
        for (int i = 0; i < 4; ++i)
        {
            bool ok = false;
            v[i] = parts.at(i).toFloat(&ok);
            if (!ok || !std::isfinite(v[i]))
                return;
        }
        pageRect = Rect2(Point2(v[0] * ux + ox, v[1] * uy + oy), Point2(v[2] * ux + ox, v[3] * uy + oy));
    };
    auto skipUntil = [this](const char* end)
    {
        QByteArray line;
        while (!AtEnd())
        {
            ReadLine(line);
            TrimLine(line);
            if (line.startsWith(end))
                return;
        }
    };

    while (!AtEnd())
    {
        QByteArray line;
        ReadLine(line);
        TrimLine(line);
        if (line == "%%EndComments")
            break;
        if (!line.startsWith('%'))
        {
            // This line already belongs to the body, so the position goes back to its start and
            // the caller's loop reads it again.
            readPos = lineStart;
            break;
        }
        if (line.startsWith("%AI5_FileFormat "))
        {
            formatVersion = line.mid(16).trimmed().toFloat();
        }
        else if (line.startsWith("%AI5_ArtSize:"))
        {
            // An art size without a version must still leave formatVersion nonzero, because
            // ImportAIPostScript refuses an EPS candidate at 0. A version line read later
            // overwrites the 0.01.
            if (formatVersion == 0.0f)
                formatVersion = 0.01f;
        }
        else if (line.startsWith("%AI24_LargeCanvasScale:"))
        {
            bool ok = false;
            const float scale = line.mid(23).trimmed().toFloat(&ok);
            if (ok && std::isfinite(scale))
                canvasScale = scale;
        }
        else if (line.startsWith("%%BoundingBox:"))
        {
            readBox(line.mid(14));
        }
        else if (line.startsWith("%%HiResBoundingBox:"))
        {
            readBox(line.mid(19));
        }
        else if (line.startsWith("%AI3_BeginPattern"))
        {
            // A pattern line without a percent sign would otherwise end the header loop early.
            skipUntil("%AI3_EndPattern");
        }
    }
    // The box's corner nearest the machine's origin lands on that origin.
    pageOrigin.x -= pageRect.x;
    pageOrigin.y -= pageRect.y;
    return true;
}

Shape* AITranslator::ImportAIPostScript()
{
    ReadAIHeader();
    if (isEpsCandidate && formatVersion == 0.0f)
    {
        ShowCriticalMessage(
            QCoreApplication::translate("File_Import", "Unsupported file type"),
            QCoreApplication::translate(
                "File_Import", "This file is an Embedded PostScript file, and is not supported by %1")
                .arg(QStringLiteral("Kerfwerks")));
        return nullptr;
    }
    rootGroup = currentGroup = new GroupShape;
    groupFloor = nullptr;
    groupDepth = 0;
    groupOverflow = 0;
    ContentState state;
    bool prologSeen = false;
    bool setupSeen = false;

    auto readLine = [this](QByteArray& line)
    {
        ReadLine(line);
        TrimLine(line);
    };
    auto skipThrough = [&](auto matches)
    {
        QByteArray line;
        while (!AtEnd())
        {
            readLine(line);
            if (matches(line))
                return;
        }
    };
    // Where a compressed body begins: right after its 20-character marker.
    auto bodyAfter = [this](const char* marker)
    {
        // The body can begin on the marker's own line, so the position after ReadLine may already
        // be past its first bytes. Searching from lineStart also copes with a stripped prefix: a
        // line at 1000 gives 1020, or 1022 when "%_" stands before the marker.
        const QByteArrayView rest(input + lineStart, qsizetype(inputSize - lineStart));
        const qsizetype at = rest.indexOf(QByteArrayView(marker));
        return at >= 0 ? lineStart + quint64(at) + 20 : readPos;
    };

    while (!AtEnd())
    {
        QByteArray line;
        readLine(line);
        // With the prefix gone, the rest of the line takes the same branches as unprefixed
        // content, operators included.
        if (dataPrefixMode && line.startsWith("%_"))
            line.remove(0, 2);
        if (inTextObject)
        {
            // The line in hand is tested before another is read, so a text object that closes on
            // it consumes nothing more.
            while (!line.endsWith("TO") && !AtEnd())
                readLine(line);
            inTextObject = 0;
            continue;
        }
        // Just the first prolog is skipped; the lines of a later one would be interpreted. If the
        // end line is missing, the skip runs to the end of the input and nothing is drawn.
        if (!prologSeen && line == "%%BeginProlog")
        {
            prologSeen = true;
            skipThrough([](const QByteArray& l) { return l == "%%EndProlog"; });
            continue;
        }
        if (!setupSeen && line == "%%BeginSetup")
        {
            setupSeen = true;
            skipThrough([](const QByteArray& l) { return l == "%%EndSetup"; });
            continue;
        }
        if (!line.startsWith('%'))
        {
            // A false result ends the reading, but what was drawn up to here is still returned
            // unless the build budget stopped the import. There is no owning PDF dictionary, hence
            // the null.
            if (!InterpretLine(line, state, nullptr))
                break;
            continue;
        }
        if (line == "%%EOF")
            break;
        if (line.startsWith("%_%AI5_BeginRaster") || line.startsWith("%AI5_BeginRaster"))
        {
            endMarker = line;
            endMarker.replace("Begin", "End");
            // Without a matching end marker further on, the prefix mode stays as it was and the
            // block's prefixed lines are not turned into content by it.
            if (MarkerAhead(endMarker))
                dataPrefixMode = 1;
        }
        else if (line.startsWith("%AI5_BeginPlace"))
        {
            skipThrough([](const QByteArray& l) { return l.startsWith("%AI5_EndPlace"); });
        }
        else if (line.startsWith("%AI3_BeginPattern"))
        {
            skipThrough([](const QByteArray& l) { return l.startsWith("%AI3_EndPattern"); });
        }
        else if (line.startsWith("%AI12_CompressedData"))
        {
            readPos = bodyAfter("%AI12_CompressedData");
            std::unique_ptr<AITranslator> nested = MakeNested();
            QByteArray inflated;
            // When the nesting limit is reached or inflating fails, the loop carries on reading
            // lines from the start of the body.
            if (nested &&
                InflateData(input + readPos, qsizetype(inputSize - readPos), inflated, budget.get()))
            {
                // Dropping first returns the bytes of the outer paths to the shared build budget
                // before the nested import draws on it.
                DropResult();
                Shape* result = nested->Import(inflated.constData(), inflated.size());
                warnings += nested->warnings;
                return result;
            }
        }
        else if (line.startsWith("%AI14_BeginSymbol"))
        {
            QByteArray name;
            readLine(name);
            skipThrough([](const QByteArray& l) { return l.startsWith("%AI14_EndSymbol"); });
        }
        else if (line.startsWith("%AI24_ZStandard_Data"))
        {
            readPos = bodyAfter("%AI24_ZStandard_Data");
            std::unique_ptr<AITranslator> nested = MakeNested();
            QByteArray body;
            // The raw view reads the input in place without a copy, so the input has to outlive
            // the call. An empty output counts as failure.
            if (nested &&
                ZstdDecompress(QByteArray::fromRawData(input + readPos, qsizetype(inputSize - readPos)), body,
                               budget.get()) &&
                !body.isEmpty())
            {
                DropResult();
                Shape* result = nested->Import(body.constData(), body.size());
                warnings += nested->warnings;
                return result;
            }
        }
        if (line.startsWith("%%EndData"))
            dataPrefixMode = 0;
    }

    DeletePending();
    GroupShape* root = rootGroup;
    // The destructor deletes rootGroup, so it must be cleared before the tree is handed out.
    rootGroup = currentGroup = nullptr;
    groupFloor = nullptr;
    // A stopped build yields null even if shapes were made, so the caller gets no partial drawing.
    if (root->ChildCount() > 0 && !BuildStopped())
    {
        AssignColorLayers();
        root->InvalidateGeometry();
        return root;
    }
    delete root;
    colorGroups = ColorGroupTable();
    return nullptr;
}
