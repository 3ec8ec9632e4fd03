/*
 * Keeps a raster image as a rectangle centred on its local origin: ownership of the pixels,
 * outline and bounds, hit and snap tests, property rows and cloning. The source image is either a
 * use of an image store or a private QImage; storeSerial and sourceHash record which, and
 * ReleaseSourceImage relies on them to give it back correctly. Setting a property or the mask
 * writes the field and raises stale flags, and no pixels are computed here. The property methods
 * share one table of ranges and scales. All geometry follows from HalfWidth and HalfHeight mapped
 * through the world transform.
 */
#include "CoreGui/document/BitmapShape.h"

#include "CoreGui/document/ImageStore.h"
#include "CoreGui/document/ParametricShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/BezierMath.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCoreApplication>

#include <algorithm>
#include <cfloat>

BitmapShape::BitmapShape()
{
    // With both arguments false the preferences decide whether this bitmap keeps private pixels.
    SetStoreImageData(false, false);
}

BitmapShape::~BitmapShape()
{
    outline.reset();
    // sourceImage is a raw pointer, so nothing else would give back the store's use or delete a
    // private image.
    ReleaseSourceImage();
}

ImageStore* BitmapShape::HoldingStore() const
{
    if (!sourceImage)
        return nullptr;
    // The store is looked up by serial instead of being kept as a pointer, so a store that has
    // been destroyed gives null and not a dangling pointer.
    if (ImageStore* store = ImageStore::FromSerial(storeSerial); store && store->Holds(sourceImage))
        return store;
    // A use taken before the bitmap knew its store (or none at all): the
    // current document is the one the image went into.
    if (Project* project = GetCurrentProject(); project && project->imageStore.Holds(sourceImage))
        return &project->imageStore;
    // Null covers both a private image and one whose store is gone; ReleaseSourceImage tells the
    // two apart by storeSerial.
    return nullptr;
}

void BitmapShape::ReleaseSourceImage()
{
    if (!sourceImage)
        return;
    // A held image is handed back, since other bitmaps may use it. If no store holds it and the
    // serial is 0, or its store still lives, this bitmap is the only owner and deletes it.
    if (ImageStore* store = HoldingStore())
        store->Release(sourceImage);
    else if (storeSerial == 0 || ImageStore::FromSerial(storeSerial))
        delete sourceImage;
    // Otherwise the store the image came from is gone and took it along.
    sourceImage = nullptr;
    storeSerial = 0;
}

// Takes ownership of `image`. Callers must go on with the returned pointer, because the one passed
// in is deleted when the store hands back another. The old sourceImage is overwritten without
// being released, so it has to be given back first.
QImage* BitmapShape::InstallSourceImage(QImage* image)
{
    sourceHash.clear();
    storeSerial = 0;
    Project* project = GetCurrentProject();
    if (StoreImageData || !project)
    {
        sourceImage = image;
        return image;
    }
    QImage* kept = project->imageStore.Intern(image, sourceHash, false);
    if (kept != image)
        delete image;
    // Hash and serial are kept only when the store really holds the pointer. Otherwise the serial
    // stays 0 and the hash is emptied, which makes the image private and leaves its deletion to
    // ReleaseSourceImage.
    if (project->imageStore.Holds(kept))
        storeSerial = project->imageStore.Serial();
    else
        sourceHash.clear();
    sourceImage = kept;
    return kept;
}

// Affects later installs only; an image already installed stays where it is.
void BitmapShape::SetStoreImageData(bool store, bool force)
{
    if (force)
    {
        StoreImageData = store;
        return;
    }
    const AppPrefs* prefs = GetAppPrefs();
    // Without force, a request to share is met only when preferences exist and have sharing on;
    // store = false with sharing off still gives true.
    StoreImageData = !prefs || store || !prefs->ImageDataSharing;
}

void BitmapShape::SetMask(Shape* mask)
{
    if (!mask)
    {
        ClearMask();
        return;
    }
    Mask = mask;
    SetFlag(UsesLink);
    // The clipped image and the previews depend on the mask, so they are marked here and derived
    // again on demand.
    adjustStale = maskStale = previewsStale = true;
    InvalidateContent();
}

void BitmapShape::ClearMask()
{
    SetFlag(UsesLink, false);
    Mask = nullptr;
    adjustStale = true;
    maskStale = true;
    previewsStale = true;
    blurStale = true;
}

PathShape* BitmapShape::GetPath()
{
    return Parametric::CachedOutline(*this, outline, [this] { BuildOutline(); });
}

void BitmapShape::BuildOutline()
{
    PathShape& path = Parametric::BeginOutline(*this, outline);
    // HitTest compares its side counts with 4, so this ring has to keep exactly four edges.
    Parametric::AppendCornerRing(path, HalfWidth, HalfHeight);
    Parametric::EndOutline(*this, path);
    Parametric::ShareBoundsWithOutline(*this, path);
}

void BitmapShape::UpdateBounds()
{
    // The outline has straight edges only, so no handle can reach outside the corners and one box
    // serves as both.
    bounds = Parametric::CornerBounds(GetWorldTransform(), HalfWidth, HalfHeight);
    controlBounds = bounds;
}

void BitmapShape::AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                                   bool includeNonFrame)
{
    if (!Parametric::LayerAddsBounds(layer, includeNonOutput, includeNonFrame))
        return;
    if (Mask)
    {
        // The mask limits what is visible, so its box replaces the bitmap's own. Both include
        // flags are true because the bitmap's layer has already passed the filter, and the mask's
        // layer must not drop the box again.
        Mask->AccumulateBounds(extra, box, started, true, true);
        return;
    }
    Parametric::AccumulateCorners(*this, extra, box, started, includeNonOutput, includeNonFrame, HalfWidth,
                                  HalfHeight);
}

bool BitmapShape::HitTest(const Point2& pt, float tolerance, HitDetails* details, bool force)
{
    if (!force && IsHidden())
        return false;
    const XForm w = GetWorldTransform();
    PathShape* path = GetPath();
    int negative = 0;
    int positive = 0;
    for (qsizetype i = 0; i < path->PrimCount(); ++i)
    {
        const PathPrim& prim = path->Prim(i);
        const Point2 a = w.Map(path->Vertex(prim.start).Pos());
        const Point2 b = w.Map(path->Vertex(prim.end).Pos());
        // The sign tells on which side of the edge the point lies: for the edge (0,0) to (10,0),
        // the point (5,2) gives 20 and (5,-2) gives -20.
        const float cross = (b.x - a.x) * (pt.y - a.y) - (b.y - a.y) * (pt.x - a.x);
        if (cross < 0.0f)
            ++negative;
        else if (cross > 0.0f)
            ++positive;
        else
        {
            // Zero or not comparable counts on both sides.
            ++negative;
            ++positive;
        }
    }
    // Inside a convex four-sided frame the point is on the same side of all edges. Either sign is
    // accepted because a mirroring transform reverses the direction of the ring. A point on one
    // edge gets three counts from the others plus one from that edge, so it still reaches 4.
    if (negative == 4 || positive == 4)
    {
        if (details)
            details->shape = this;
        return true;
    }
    // Points just outside the frame hit within the tolerance of an edge.
    return Shape::HitTest(pt, tolerance, details, false);
}

void BitmapShape::CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask)
{
    if (IsLocked() && (mask & SnapFlag_SkipLocked))
        return;
    const XForm w = GetWorldTransform();
    const float rangeSq = range * range;
    auto addPoint = [&](const Point2& p, SnapKind kind)
    {
        // Squared lengths avoid a square root; a point exactly at the range is left out.
        if ((p - pt).LengthSquared() >= rangeSq)
            return false;
        out.append(SnapCandidate{p, kind, -1, nullptr, 1e26f});
        return true;
    };
    if (!(mask & SnapFlag_NoCenter))
        addPoint(w.Map(Point2(0, 0)), SnapKind_Center);
    // The nearest point of an edge is never farther than its corner, so edge candidates would
    // compete with a corner in range. One accepted corner therefore suppresses them.
    bool cornerAdded = false;
    if (!(mask & SnapFlag_NoVertex))
    {
        const Point2 corners[4] = {Point2(-HalfWidth, -HalfHeight), Point2(HalfWidth, -HalfHeight),
                                   Point2(-HalfWidth, HalfHeight), Point2(HalfWidth, HalfHeight)};
        // addPoint stands left of the || so that it runs for each corner; the other way round, the
        // first hit would skip the rest.
        for (const Point2& c : corners)
            cornerAdded = addPoint(w.Map(c), SnapKind_Vertex) || cornerAdded;
    }
    // The outline is used as cached, never rebuilt for a snap.
    if (cornerAdded || (mask & SnapFlag_NoEdge) || !outline)
        return;
    for (qsizetype i = 0; i < outline->PrimCount(); ++i)
    {
        const PathPrim& prim = outline->Prim(i);
        if (prim.type != PrimType_Line)
            continue;
        const Point2 a = w.Map(outline->Vertex(prim.start).Pos());
        const Point2 b = w.Map(outline->Vertex(prim.end).Pos());
        float t = 0.0f;
        const float d = DistanceToLine(pt, a, b, &t);
        // t is the position from a to b, so 0.5 is the middle. Values outside 0 to 1 lie beyond
        // the ends of the edge and are no snap targets.
        if (t >= 0.0f && t <= 1.0f && d < range)
            out.append(SnapCandidate{Point2::Lerp(a, b, t), SnapKind_Edge, -1, nullptr, 1e26f});
    }
}

namespace
{
// The bitmap's own property rows, ids 3 .. 8.
struct PropertyRow
{
    qint32 id;
    const char* name;
    const char* nameComment;
    const char* description;
    const char* descriptionComment;
    PropertyKind kind;
    float minimum;
    float maximum;
    float step;
    float shownScale; // shown value = field x scale (float rows)
};

// Minimum, maximum and step are in shown units, not in those of the fields. The integer limits are
// stored as floats, which hold such small whole numbers exactly.
const PropertyRow PropertyRows[] = {
    // A zero exponent would turn every tone white: gamma starts above it.
    {BitmapShape::PropGamma, "Gamma", "Gamma curve control",
     "Adjusts the mid-tone curve for images. 1.0 is normal.\nlower values brightnen the mid tones, and "
     "higher "
     "values will darken them",
     "Gamma curve control description", PropertyKind_Float, 0.05f, FLT_MAX, 0.05f, 1.0f},
    {BitmapShape::PropContrast, "Contrast", nullptr, "Increases or decreases image contrast",
     "Contrast control description", PropertyKind_Float, -100.0f, 100.0f, 1.0f, 100.0f},
    {BitmapShape::PropBrightness, "Brightness", nullptr, "Increases or decreases image brightness",
     "Brightness control description", PropertyKind_Float, -100.0f, 100.0f, 1.0f, 100.0f},
    {BitmapShape::PropEnhanceRadius, "Enhance Radius", nullptr, "Radius of contrast enhancement - 0 is none",
     "Enhancement radius control description", PropertyKind_Int, 0, float(BitmapShape::MaxEnhanceRadius), 1,
     1.0f},
    {BitmapShape::PropEnhanceAmount, "Enhance Amount", nullptr, "Increases or decreases contrast enhancement",
     "Enhancement control description", PropertyKind_Float, 0.0f, 1500.0f, 25.0f, 100.0f},
    {BitmapShape::PropEnhanceDenoise, "Enhance denoise", nullptr, "Use to reduce noise in smooth areas",
     "Enhance denoise control description", PropertyKind_Int, 0, 255, 1, 1.0f},
};

const PropertyRow* FindPropertyRow(qint32 id)
{
    for (const PropertyRow& row : PropertyRows)
        if (row.id == id)
            return &row;
    return nullptr;
}
} // namespace

// Each id answered here needs a row in PropertyRows, because the float getter and setter use the
// result of FindPropertyRow without testing it. Integer properties give null.
float* BitmapShape::FloatField(qint32 id)
{
    switch (id)
    {
    case PropGamma:
        return &Gamma;
    case PropContrast:
        return &Contrast;
    case PropBrightness:
        return &Brightness;
    case PropEnhanceAmount:
        return &EnhanceAmount;
    default:
        return nullptr;
    }
}

// Writes the fields without raising stale flags, so it belongs before any image is derived from
// them.
void BitmapShape::ClampToControlRanges()
{
    for (const PropertyRow& row : PropertyRows)
    {
        if (row.kind == PropertyKind_Int)
        {
            // Any integer row other than the radius lands on EnhanceDenoise, so a new integer
            // property needs its own case here.
            qint32& field = row.id == PropEnhanceRadius ? EnhanceRadius : EnhanceDenoise;
            field = std::clamp(field, qint32(row.minimum), qint32(row.maximum));
            continue;
        }
        if (float* field = FloatField(row.id))
        {
            // The limits are brought into field units first: contrast, shown as -100 to 100 with
            // scale 100, is held to -1 to 1, and the enhance amount to 0 to 15. A NaN differs from
            // itself and would pass through std::clamp unchanged, so it becomes the low limit.
            const float low = row.minimum / row.shownScale;
            const float high = row.maximum / row.shownScale;
            *field = *field == *field ? std::clamp(*field, low, high) : low;
        }
    }
}

bool BitmapShape::GetPropertyInfo(qint32 id, PropertyInfo& info) const
{
    // Ids below FirstClassProperty belong to the base class; the same split is made in the getters
    // and setters.
    if (id < FirstClassProperty)
        return Shape::GetPropertyInfo(id, info);
    const PropertyRow* row = FindPropertyRow(id);
    if (!row)
        return false;
    static const char* const context = "BitmapShape";
    info.id = id;
    info.name = QCoreApplication::translate(context, row->name, row->nameComment);
    info.description = QCoreApplication::translate(context, row->description, row->descriptionComment);
    info.kind = row->kind;
    if (row->kind == PropertyKind_Int)
    {
        info.intMinimum = qint32(row->minimum);
        info.intMaximum = qint32(row->maximum);
        info.intStep = qint32(row->step);
    }
    else
    {
        info.floatMinimum = row->minimum;
        info.floatMaximum = row->maximum;
        info.floatStep = row->step;
    }
    return true;
}

bool BitmapShape::GetFloatProperty(qint32 id, float& value)
{
    if (id < FirstClassProperty)
        return Shape::GetFloatProperty(id, value);
    const float* field = FloatField(id);
    if (!field)
        return false;
    // A stored contrast of 0.25 is reported as 25, and SetFloatProperty turns 25 back into 0.25.
    value = *field * FindPropertyRow(id)->shownScale;
    return true;
}

// The value is stored as given, without clamping; ClampToControlRanges is what applies the limits
// of the table.
bool BitmapShape::SetFloatProperty(qint32 id, float value)
{
    if (id < FirstClassProperty)
        return Shape::SetFloatProperty(id, value);
    float* field = FloatField(id);
    if (!field)
        return false;
    *field = value / FindPropertyRow(id)->shownScale;
    adjustStale = blurStale = previewsStale = true;
    Parametric::MarkEdited(*this);
    return true;
}

// A float property's id, such as PropGamma, is refused with false and does not reach the base
// class.
bool BitmapShape::GetIntProperty(qint32 id, qint32& value)
{
    if (id == PropEnhanceRadius)
        value = EnhanceRadius;
    else if (id == PropEnhanceDenoise)
        value = EnhanceDenoise;
    else
        return id < FirstClassProperty ? Shape::GetIntProperty(id, value) : false;
    return true;
}

bool BitmapShape::SetIntProperty(qint32 id, qint32 value)
{
    if (id == PropEnhanceRadius)
        EnhanceRadius = value;
    else if (id == PropEnhanceDenoise)
        EnhanceDenoise = value;
    else
        return id < FirstClassProperty ? Shape::SetIntProperty(id, value) : false;
    // Forces the tone table to be rebuilt before the enhancement runs again.
    lastBrightness = -1.0f;
    adjustStale = blurStale = previewsStale = true;
    Parametric::MarkEdited(*this);
    return true;
}

Shape* BitmapShape::Clone(CloneCallback* callback) const
{
    auto* copy = new BitmapShape;
    copy->CopyBaseFrom(*this);
    copy->HalfWidth = HalfWidth;
    copy->HalfHeight = HalfHeight;
    copy->FileName = FileName;
    if (sourceImage)
    {
        // The copy holds a counted use of its own, taken from the store that
        // holds the image (or the current document's, which then holds it
        // for both bitmaps).
        ImageStore* store = HoldingStore();
        if (!store)
            if (Project* project = GetCurrentProject())
                store = &project->imageStore;
        if (store)
        {
            copy->sourceImage = store->Intern(sourceImage, copy->sourceHash, true);
            if (store->Holds(copy->sourceImage))
            {
                copy->storeSerial = store->Serial();
                // storeSerial is mutable for this line. The image may have been private or found
                // only through the current document until now. With the serial left at 0,
                // releasing it while another document is current would find no store and delete an
                // image the copy still uses.
                storeSerial = store->Serial();
            }
            else
            {
                copy->sourceHash.clear();
            }
        }
        else
        {
            // Each bitmap owns its own QImage object, while Qt shares the pixels between them
            // until one is written to.
            copy->sourceImage = new QImage(*sourceImage);
        }
    }
    // Pixmaps and images are implicitly shared, so these assignments copy no pixels. The stale
    // flags below travel with them, so the copy knows which ones need deriving again.
    copy->fullPreview = fullPreview;
    copy->quarterPreview = quarterPreview;
    copy->eighthPreview = eighthPreview;
    copy->blurredImage = blurredImage;
    copy->Width = Width;
    copy->Height = Height;
    copy->Gamma = Gamma;
    copy->Brightness = Brightness;
    copy->Contrast = Contrast;
    copy->EnhanceRadius = EnhanceRadius;
    copy->EnhanceAmount = EnhanceAmount;
    copy->EnhanceDenoise = EnhanceDenoise;
    // The copy is clipped by the same mask shape, not by a clone of it.
    copy->Mask = Mask;
    copy->maskStale = maskStale;
    copy->finalImage = finalImage;
    copy->adjustStale = adjustStale;
    copy->blurStale = blurStale;
    copy->previewsStale = previewsStale;
    copy->EncodedData = EncodedData;
    copy->encodedDataValid = encodedDataValid;
    // Called last, so that the callback sees a copy with all its fields set.
    if (callback)
        callback->ShapeCloned(copy, this);
    return copy;
}

void BitmapShape::PropagateChange()
{
    // Outline points are in the local frame, so a move needs a new placement but no new corners.
    if (outline)
        Parametric::PlaceOutline(*outline, transform);
    // Moving the bitmap under its mask changes which part shows. The tone adjustment does not
    // depend on position, so adjustStale is left alone.
    if (Mask)
        maskStale = previewsStale = true;
    // The mask tells its user only while the user's outline is current, so
    // the four-corner outline is rebuilt at once: a moved mask must always
    // reach the final image.
    if (TestDirty(OutlineStale))
        GetPath();
    Shape::PropagateChange();
}
