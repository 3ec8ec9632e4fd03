// 3-D slices: a relief is engraved by slicing the bitmap at descending grey
// levels, each slice the pixels darker than its level traced into scan
// segments, with optional clean-up passes (the layer's second sub-layer)
// interleaved.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/planning/CutRasterState.h"
#include "CoreGui/settings/CutSetting.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>

// Falls back to m_quietSlices when no sink was given, so SliceBitmap can report and ask about
// cancelling without a null test.
ProgressSink& CutBuilder::SliceProgress()
{
    return sliceProgress ? *sliceProgress : m_quietSlices;
}

// The slices take over the bitmap's place: the first result goes into B's slot, later ones are
// appended to it or inserted behind it, and i moves along to the last record inserted. A false
// return leaves the records placed so far in entries and in the graph. With zero passes the loop
// is skipped and B stays in its slot.
bool CutBuilder::SliceBitmap(RasterState& st, QList<Shape*>& entries, qsizetype& i, BitmapShape* B,
                             CutSetting* layer)
{
    const CutSubLayer& L = layer->SubLayersConst().first();
    const int M = L.numPasses;
    const float interval = 1.0f / (layer->dpi / 25.4f);
    RasterScanner& scanner = st.scanner;

    // 1. The clean-up setting, a layer copy of the plan.
    CutSetting* cleanup = nullptr;
    CutSubLayer C;
    if (layer->SubLayerCount() > 1)
    {
        qDebug() << "Clean!";
        C = layer->SubLayersConst().at(1);
        cleanup = layer->CopyWithSubLayer(1);
        cleanup->SubLayers().first().numPasses = 1;
        cleanup->dpi = 25.4f / cleanup->SubLayersConst().first().interval;
        layersUsed.append(cleanup);
    }
    // The number of slices between clean-up passes, kept at 1 or more because s is divided by it
    // below.
    const int E = std::max(C.numPasses, 1);
    float cleanupAngle = C.angle;

    // 2.
    ProgressSink& slices = SliceProgress();
    slices.Reopen(0);
    slices.SetRange(0, M);
    slices.SetLabel(QCoreApplication::translate("CutBuilder", "Generating 3D slices..."));
    slices.SetValue(0);

    PathShape* holder = nullptr;  // where the next slices go
    Shape* firstRecord = nullptr; // the record taking B's slot
    Shape* lastCleanup = nullptr;
    bool ok = true;
    auto place = [&](PathShape* record, Shape* after)
    {
        // A new record after the last one inserted, cut after `after` and
        // before the layer's later records.
        TakeSourceAttributes(record, B, true);
        entries.insert(i + 1, record);
        ++i;
        st.handled.insert(record);
        if (after)
            graph.AddEdge(record, DependencyNode::Kind_Shape, after, DependencyNode::Kind_Shape);
        graph.AddEdge(layer, DependencyNode::Kind_PassThrough, record, DependencyNode::Kind_Shape);
    };

    for (int s = 0; s < M; ++s)
    {
        // 3.1
        if (Progress().WasCancelled() || slices.WasCancelled())
        {
            cancelled = true;
            ok = false;
            break;
        }
        slices.SetValue(s);

        // 3.2 - 3.3
        scanner.thresholdLevel = 255 - (s * 255) / M;
        scanner.Slice3D(B, float(s) * L.anglePerPass + L.angle, interval, L.bidir);
        PathShape* R = scanner.TakeResult();
        if (!R)
        {
            ReportRasterMemory(B, layer);
            ok = false;
            break;
        }
        if (!firstRecord)
        {
            TakeSourceAttributes(R, B, true);
            entries[i] = R;
            firstRecord = R;
            holder = R;
            graph.Rekey(B, R);
        }
        else if (holder)
        {
            holder->Append(*R);
            delete R;
        }
        else
        {
            place(R, lastCleanup);
            holder = R;
        }

        // 3.4
        if (L.crossHatch)
        {
            scanner.Slice3D(B, float(s) * L.anglePerPass + L.angle + 90.0f, interval, L.bidir);
            PathShape* X = scanner.TakeResult();
            if (!X)
            {
                ReportRasterMemory(B, layer);
                ok = false;
                break;
            }
            // An empty cross-hatch result is normal and is dropped, while a null one above means
            // that the scan failed.
            if (X->PrimCount() == 0)
                delete X;
            else if (holder)
            {
                holder->Append(*X);
                delete X;
            }
            else
            {
                place(X, entries.at(i));
                holder = X;
            }
        }

        // 3.5
        if (cleanup && s % E == E - 1 && firstRecord)
        {
            // Without flood fill the level is that of the group's first slice: s = 3, E = 2 and M
            // = 5 give 255 - 102 = 153, the level slice 2 was cut at.
            scanner.thresholdLevel = C.floodFill ? 255 : 255 - ((s - E + 1) * 255) / M;
            CutSetting* own = B->layer;
            B->layer = cleanup;
            scanner.Slice3D(B, cleanupAngle, C.interval, C.bidir);
            // The bitmap gets its own layer back before the null check, so the early break cannot
            // leave it on the clean-up layer.
            B->layer = own;
            PathShape* X = scanner.TakeResult();
            if (!X)
            {
                // A clean-up pass left out would leave the relief uncleaned.
                ReportRasterMemory(B, layer);
                ok = false;
                break;
            }
            X->layer = cleanup;
            place(X, holder);
            lastCleanup = X;
            // Slices after this point must not join a record that is cut before the clean-up. The
            // null holder makes the next one a new record, ordered after lastCleanup.
            holder = nullptr;
            cleanupAngle += C.anglePerPass;
        }
    }

    // 4.
    slices.Close();
    return ok;
}
