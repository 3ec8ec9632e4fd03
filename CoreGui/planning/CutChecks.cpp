// Checks of the design and of the layer settings before a job goes out:
// shapes cut twice, open shapes on fill layers, and layer settings that are
// likely wrong for the shapes on them. The user decides whether to go on.

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/ReadAhead.h"
#include "CoreGui/geometry/BoundsNeighbours.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/planning/CutBuilder.h"
#include "CoreGui/settings/CutSetting.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "CoreGui/undo/UndoArrangeSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The lookup context is the class name, not this unnamed namespace. Translations are keyed by
// context and source text, so changing either one leaves the English text showing.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CutBuilder", text);
}

// Design shapes in the order they were found, each once.
struct ShapeSet
{
    // Null is ignored, so a failed `sourceOf` lookup can be passed in directly.
    void Add(Shape* shape)
    {
        if (shape && !seen.contains(shape))
        {
            seen.insert(shape);
            list.append(shape);
        }
    }
    // The list keeps the order found, which decides the selection order; the set only answers the
    // membership test.
    QList<Shape*> list;
    QSet<Shape*> seen;
};

// The values are positions in the `buttons` list of the check below. Cancel, at position 2, has no
// name here because any other answer is treated as declining.
enum Answer
{
    Answer_Continue = 0,
    Answer_ShowMe = 1,
};

// Layer copies, each listed once, in the order met.
struct LayerList
{
    void Add(CutSetting* copy)
    {
        // Many entries share one layer copy, so without this test the message would repeat a
        // layer's line for each of its entries.
        if (!list.contains(copy))
            list.append(copy);
    }
    QList<CutSetting*> list;
};

// The layer number comes from the design setting behind the copy, or is 0 when there is none.
// Sub-layers count from 0 but are shown from 1: `subLayerIndex` 1 reads "sub-layer 2", while index
// 0 gets no suffix even when one is asked for.
QString LayerLine(const CutSetting* copy, bool withSubLayer)
{
    const qint32 index = copy->layer ? copy->layer->index : 0;
    if (withSubLayer && copy->subLayerIndex >= 1)
        return Tr("  %0 : %1  (sub-layer %2)").arg(index).arg(copy->name).arg(copy->subLayerIndex + 1);
    return Tr("  %0 : %1").arg(index).arg(copy->name);
}

bool EqualPowers(bool enabled, float minPower, float maxPower)
{
    return enabled && minPower == maxPower;
}
} // namespace

// Duplicates are only reported and stay in `output`. The second part runs only if the first
// question is passed, and it also cleans `output`: null entries and entries without a layer are
// dropped, even when no question follows.
bool CutBuilder::CheckDuplicatesAndOpenShapes()
{
    const QStringList buttons{Tr("Continue"), Tr("Show me"), Tr("Cancel")};

    // 1. Entries lying exactly on a copy of themselves on the same layer.
    constexpr float near = 0.025f;
    BoundsNeighbours records(output, near);
    ShapeSet duplicates;
    qint32 duplicateCount = 0;
    std::vector<qsizetype> nearby;
    for (qsizetype i = 0; i < records.size(); ++i)
    {
        // An entry already taken as a copy does not start a search of its own. Of three identical
        // entries, the first takes the other two, giving a count of 2.
        if (records.Taken(i))
            continue;
        const ShapeBounds& a = records.at(i);
        records.Near(i, nearby);
        for (const qsizetype j : nearby)
        {
            const ShapeBounds& b = records.at(j);
            // A cheap size test before the paths are compared. Differences of 0.015 in both width
            // and height give about 0.021 and pass; 0.02 in both gives about 0.028 and is
            // rejected.
            if (std::hypot(b.bounds.width - a.bounds.width, b.bounds.height - a.bounds.height) >= near)
                continue;
            PathShape* pa = a.shape->GetPath();
            PathShape* pb = b.shape->GetPath();
            if (a.shape->layer != b.shape->layer || !pa || !pb || !pa->IsDuplicateOf(pb, 0.0125f))
                continue;
            if (Shape* design = sourceOf.value(b.shape, nullptr))
            {
                duplicates.Add(design);
                // This counts entries, while the set holds each design shape once, so the number
                // in the message can exceed the number of shapes selected.
                ++duplicateCount;
            }
            // Taken even when no design shape was found, so that the copy is not used as a
            // starting point later.
            records.Take(j);
        }
    }
    if (duplicateCount > 0)
    {
        const int answer =
            Prompter().Choose(Tr("Duplicate shapes found"),
                              Tr("%1 shape(s) were duplicates on the same layer, and likely not intended.\n\n"
                                 "Continue?")
                                  .arg(duplicateCount),
                              buttons);
        if (answer == Answer_ShowMe)
        {
            SelectProblemShapes(duplicates.list, Tr("Select duplicate shapes"));
            problemShapesSelected = true;
            return false;
        }
        if (answer != Answer_Continue)
            return false;
    }

    // 2. Open paths on layers that fill: they cannot be filled. The sub-layer
    // split leaves out their fill sub-layers.
    ShapeSet open;
    qint32 openCount = 0;
    // Walking backwards keeps the indexes still to be visited valid: removing entry 5 shifts only
    // those after it.
    for (qsizetype i = output.size() - 1; i >= 0; --i)
    {
        ReadShapeAhead(output, i, -1);
        Shape* entry = output.at(i);
        if (!entry)
        {
            output.removeAt(i);
            continue;
        }
        if (!entry->layer)
        {
            // The map is keyed by address, so the key must go before the entry is deleted.
            // Otherwise a later entry allocated at the same address would be linked to the wrong
            // design shape.
            sourceOf.remove(entry);
            delete entry;
            output.removeAt(i);
            continue;
        }
        // The type is tested first because the cast is unchecked. Other kinds of entry are not
        // examined for open ends.
        if (entry->GetType() == ShapeType_Path && entry->layer->HasFill() &&
            !static_cast<PathShape*>(entry)->IsClosedByPosition())
        {
            ++openCount;
            open.Add(sourceOf.value(entry, nullptr));
        }
    }
    // Found from the last entry back; shown in design order.
    std::reverse(open.list.begin(), open.list.end());
    if (openCount == 0)
        return true;
    const int answer = Prompter().Choose(Tr("Open shapes skipped"),
                                         Tr("%1 shape(s) were set to fill, but weren't closed.\n"
                                            "These have been removed as they cause problems.\n\nContinue?")
                                             .arg(openCount),
                                         buttons);
    if (answer == Answer_Continue)
        return true;
    if (answer == Answer_ShowMe)
    {
        SelectProblemShapes(open.list, Tr("Select open shapes"));
        problemShapesSelected = true;
    }
    return false;
}

// The list is taken by value because it is filtered here. When some shapes sit in groups,
// ungrouping and selecting are bracketed as one named undo group; otherwise only the selection
// step is pushed and `undoName` is unused.
void CutBuilder::SelectProblemShapes(QList<Shape*> shapes, const QString& undoName)
{
    QList<Shape*> inGroups;
    for (Shape* shape : std::as_const(shapes))
        if (shape->parent)
            inGroups.append(shape);
    UndoStack* stack = GetUndoStack();
    if (!inGroups.isEmpty())
    {
        stack->BeginGroup();
        stack->SetGroupName(undoName);
        stack->Push(new UndoUngroupSingleShapes(inGroups));
    }
    // Array copies made for the job are not shapes of the document.
    const QSet<Shape*> made(temporaries.cbegin(), temporaries.cend());
    // `temporaries` are deleted at the end of the build, so selecting one would leave the
    // selection pointing at a dead shape.
    shapes.removeIf([&made](Shape* s) { return made.contains(s); });
    stack->Push(new UndoChangeSelection(shapes));
    if (!inGroups.isEmpty())
        stack->EndGroup();
}

// Findings are gathered in `notes` and put to the user as one question, together with any lines
// already there. `driver` may be null; the tests on minimum power are then skipped.
bool CutBuilder::CheckLayerSettings(Protocol* driver)
{
    // 1. Per layer copy.
    for (const CutSetting* copy : std::as_const(layersUsed))
    {
        // Each layer copy holds exactly one sub-layer, so the first is the whole setting. The list
        // must not be empty.
        const CutSubLayer& sub = copy->SubLayersConst().first();
        const qint32 index = copy->layer ? copy->layer->index : 0;
        if (copy->HasLine() && (sub.leadIn || sub.leadOut) && sub.leadLength < 0.01f)
            notes.append(
                Tr("Layer %0 (%1) has Lead In/Out enabled, but with zero length").arg(index).arg(copy->name));
        if (sub.type == CutType_Image && copy->ditherMode == DitherMode_3DSlice && sub.numPasses == 1)
            notes.append(Tr("Layer %0 (%1) is set to 3D Slice, but is set to a single pass")
                             .arg(index)
                             .arg(copy->name));
    }

    // 2. Tubes that fire at any power.
    const bool dsp = driver && !driver->CanSendGCode() && !driver->IsGalvo();
    // Both flags stay false without a device record, so a minimum power of 0 is then reported.
    bool rfTube1 = false;
    bool rfTube2 = false;
    if (dsp)
    {
        if (const DeviceRecord* device = DeviceOf(driver))
        {
            device->GetSettingBool(QLatin1StringView("Laser1IsRFTube"), rfTube1);
            device->GetSettingBool(QLatin1StringView("Laser2IsRFTube"), rfTube2);
        }
    }
    const bool minPower = driver && driver->SupportsMinPower();

    // 3. Per entry.
    LayerList scaled;     // power scale on paths with equal minimum and maximum power
    LayerList zeroMin;    // minimum power 0
    LayerList openKerf;   // kerf offset on open shapes
    LayerList greyScaled; // grayscale images with equal minimum and maximum power
    // The plan is in cut order, its entries far apart in memory.
    for (qsizetype i = 0; i < output.size(); ++i)
    {
        ReadAhead(output, i);
        Shape* entry = output.at(i);
        if (!entry || !entry->layer)
            continue;
        CutSetting* copy = entry->layer;
        const CutSubLayer& sub = copy->SubLayersConst().first();
        // Images get only the grayscale test, which does not depend on the driver supporting
        // minimum power. The tests below need vertices.
        if (entry->GetType() == ShapeType_Bitmap)
        {
            if (copy->ditherMode == DitherMode_Grayscale &&
                (EqualPowers(sub.enableLaser1, sub.minPower, sub.maxPower) ||
                 EqualPowers(sub.enableLaser2, sub.minPower2, sub.maxPower2)))
                greyScaled.Add(copy);
            continue;
        }
        PathShape* path = entry->GetPath();
        if (!path || path->VertexCount() == 0)
            continue;
        if (minPower)
        {
            if (EqualPowers(sub.enableLaser1, sub.minPower, sub.maxPower) ||
                EqualPowers(sub.enableLaser2, sub.minPower2, sub.maxPower2))
            {
                // `outX` carries the vertex's power scale, with 1 meaning unscaled. One vertex at
                // 0.5 is enough to list the layer, since equal powers leave no range to scale
                // within.
                const bool varies = std::any_of(path->verts.list.cbegin(), path->verts.list.cend(),
                                                [](const PathVertex& v) { return v.outX != 1.0f; });
                if (varies)
                    scaled.Add(copy);
            }
            // Each laser is paired with its own tube flag. With both minimums at 0 and only tube 1
            // flagged as RF, laser 2 still puts the layer on the list.
            if (dsp && ((sub.enableLaser1 && sub.minPower == 0.0f && !rfTube1) ||
                        (sub.enableLaser2 && sub.minPower2 == 0.0f && !rfTube2)))
                zeroMin.Add(copy);
        }
        if (copy->HasLine() && sub.kerf != 0.0f && !path->IsClosed())
            openKerf.Add(copy);
    }

    // 4. - 6. The lists under their headings.
    if (!scaled.list.isEmpty() || !greyScaled.list.isEmpty())
    {
        notes.append(Tr("Shapes on the following layers have power scale applied,\n"
                        "but Min Power is set equal to Max Power:"));
        for (const CutSetting* copy : std::as_const(scaled.list))
            notes.append(LayerLine(copy, false));
        // Each list is free of repeats only within itself, so a copy used by both paths and images
        // can appear twice under this heading.
        for (const CutSetting* copy : std::as_const(greyScaled.list))
            notes.append(LayerLine(copy, false));
    }
    if (!zeroMin.list.isEmpty())
    {
        notes.append(Tr("The following layer(s) have Power Min set to 0,\n"
                        "which could cause the laser tube not to fire:"));
        for (const CutSetting* copy : std::as_const(zeroMin.list))
            notes.append(LayerLine(copy, true));
    }
    if (!openKerf.list.isEmpty())
    {
        notes.append(
            Tr("The following layer(s) have a non-zero Kerf Offset, but this layer contains one or more "
               "shapes that are not closed, so Kerf Offset will not be applied to them:"));
        for (const CutSetting* copy : std::as_const(openKerf.list))
            notes.append(LayerLine(copy, true));
    }

    // 7. One question for everything found.
    if (notes.isEmpty())
        return true;
    ProgressSink& sink = Progress();
    // The position is read before closing so that the display can reopen where it stood. If the
    // user declines, it stays closed.
    const int value = sink.Value();
    sink.Close();
    QString text;
    for (const QString& note : std::as_const(notes))
        text += note + QLatin1Char('\n');
    text += QLatin1Char('\n');
    text += Tr("Do you wish to continue?");
    if (!Prompter().AskYesNo(Tr("Troubleshooting"), text, true))
        return false;
    sink.Reopen(value);
    return true;
}
