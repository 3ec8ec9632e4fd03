/*
 * Crops bitmaps, bakes crops into pixels and exchanges images, each as a step that does its work
 * on construction. The crop steps share one pair of opposite operations that join or split the
 * link between bitmap and mask. Flattening renders the masked image, puts it in the bitmap and
 * holds the mask in a nested delete step, whose presence also marks the flattening as done.
 * Replacing keeps both images in memory, so neither direction reads the file again. Events follow
 * the document changes.
 */
#include "CoreGui/undo/UndoImageSteps.h"

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/undo/UndoShapeListSteps.h"
#include "CoreGui/undo/UndoStack.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace
{
void SendCropEvents()
{
    LaserEvent::Send(LaserEvent_ToolRefresh);
    LaserEvent::Send(LaserEvent_DocumentModified);
}

// The image a bitmap shows before its own adjustments: its source, or the
// final image of a bitmap that has none.
QImage CurrentImage(BitmapShape* bitmap)
{
    // Returned by value: QImage shares its pixels until one copy is written, so keeping the result
    // in a step costs little and later changes to the bitmap's image do not reach it.
    if (const QImage* source = bitmap->GetSourceImage())
        return *source;
    return bitmap->finalImage;
}

void ClearStoredImageBytes(BitmapShape* bitmap)
{
    // The encoded bytes belong to the image held before the exchange, so the flag and the data are
    // dropped together.
    bitmap->encodedDataValid = false;
    bitmap->EncodedData.clear();
}

void SetSizes(BitmapShape* bitmap, const Point2& size, const Point2& halfSize)
{
    bitmap->Width = size.x;
    bitmap->Height = size.y;
    bitmap->HalfWidth = halfSize.x;
    bitmap->HalfHeight = halfSize.y;
    // The sizes were written straight into the fields, so the cached geometry and content have to
    // be invalidated by hand.
    bitmap->InvalidateGeometry();
    bitmap->InvalidateContent();
}
} // namespace

// --- UndoApplyCropToImage, UndoRemoveCropFromImage ---

UndoCropLink::UndoCropLink(BitmapShape* bitmap, Shape* mask)
    : m_bitmap(bitmap), m_transform(bitmap ? bitmap->transform : XForm()), m_mask(mask)
{
}

UndoCropLink::~UndoCropLink() = default;

void UndoCropLink::Refresh()
{
    m_mask->InvalidateGeometry();
    m_bitmap->InvalidateContent();
    m_bitmap->RebuildPreviews();
    SendCropEvents();
}

void UndoCropLink::ApplyCrop()
{
    // A step missing either shape does nothing in both directions and sends no events.
    if (!m_bitmap || !m_mask)
        return;
    JoinShapeLink(m_bitmap, m_mask);
    Refresh();
}

void UndoCropLink::RemoveCrop()
{
    if (!m_bitmap || !m_mask)
        return;
    SplitShapeLink(m_bitmap, m_mask);
    // Set after the split, so that the transform recorded at construction has the last word.
    // Undoing an applied crop and redoing a removed one both end here.
    m_bitmap->SetTransform(m_transform);
    Refresh();
}

UndoApplyCropToImage::UndoApplyCropToImage(BitmapShape* bitmap, Shape* mask) : UndoCropLink(bitmap, mask)
{
    ApplyCrop();
}

QString UndoApplyCropToImage::GetName() const
{
    return QCoreApplication::translate("UndoApplyCropToImage", "Apply Crop to Image",
                                       "undo name for 'Apply Crop to Image'");
}

UndoRemoveCropFromImage::UndoRemoveCropFromImage(BitmapShape* bitmap, Shape* mask)
    : UndoCropLink(bitmap, mask)
{
    RemoveCrop();
}

QString UndoRemoveCropFromImage::GetName() const
{
    return QCoreApplication::translate("UndoRemoveCropFromImage", "Remove Crop from Image",
                                       "undo name for 'Remove Crop from Image'");
}

// --- UndoFlattenImageCrop ---

UndoFlattenImageCrop::UndoFlattenImageCrop(BitmapShape* bitmap) : m_bitmap(bitmap)
{
    if (m_bitmap)
    {
        // A mask counts only while the link flag is set; otherwise m_mask stays null.
        m_mask = m_bitmap->TestFlag(Shape::UsesLink) ? m_bitmap->Mask.get() : nullptr;
        m_transform = m_bitmap->transform;
    }
    // Clearing the bitmap pointer is the single test that turns both Redo and Undo into no-ops, so
    // they can use m_mask without checking it.
    if (!m_mask)
        m_bitmap = nullptr; // nothing to flatten
    Redo();
}

UndoFlattenImageCrop::~UndoFlattenImageCrop() = default;

QString UndoFlattenImageCrop::GetName() const
{
    return QCoreApplication::translate("UndoFlattenImageCrop", "Flatten Image Mask",
                                       "undo name for 'Flatten Image Mask'");
}

void UndoFlattenImageCrop::Redo()
{
    if (!m_bitmap)
        return;
    // Measured first, while the mask still exists and the bitmap has its old bounds. With the mask
    // centred on (30, 20) and the bitmap on (25, 25) the offset is (5, -5), which later moves the
    // cropped image to where the mask was.
    const Point2 offset = m_mask->GetBounds().Center() - m_bitmap->GetBounds().Center();
    // Image and sizes are taken anew on each redo, so Undo returns to the state just before the
    // latest one.
    m_image = CurrentImage(m_bitmap);
    m_size = Point2(m_bitmap->Width, m_bitmap->Height);
    m_halfSize = Point2(m_bitmap->HalfWidth, m_bitmap->HalfHeight);

    MaskedRender render;
    render.image = m_image;
    render.shape = m_mask;
    render.dpi = 254;
    render.owner = m_bitmap;
    QImage cropped = render.RenderTransformed(true);
    // Nothing in the document has changed yet. m_delete stays null, which makes a following Undo
    // do nothing as well.
    if (cropped.isNull())
        return;
    // The render gets the resolution of the old image, because ReplaceImage derives the bitmap's
    // size from the image it is given.
    cropped.setDotsPerMeterX(m_image.dotsPerMeterX());
    cropped.setDotsPerMeterY(m_image.dotsPerMeterY());

    // The bitmap lets go of the mask before the delete step below takes the shape; m_mask still
    // points to it for that step and for Undo.
    m_bitmap->ClearMask();
    m_bitmap->ReplaceImage(cropped, Point2(1.0f, 1.0f), true, false, false, false);
    XForm moved = m_bitmap->transform;
    moved.Translate(offset);
    m_bitmap->SetTransform(moved);
    m_delete = std::make_unique<UndoDeleteShapes>(m_mask, false);

    m_bitmap->InvalidateContent();
    m_bitmap->RebuildPreviews();
    ClearStoredImageBytes(m_bitmap);
    SendCropEvents();
}

void UndoFlattenImageCrop::Undo()
{
    // Without a delete step the flattening did not take place or is already undone.
    if (!m_bitmap || !m_delete)
        return;
    // The mask has to be back in the document before it is linked to the bitmap again further
    // down.
    m_delete->Undo();
    // Dropping the step marks the flattening as undone; the next Redo builds a new one.
    m_delete.reset();
    m_bitmap->ReplaceImage(m_image, Point2(1.0f, 1.0f), true, false, false, false);
    m_bitmap->SetTransform(m_transform);
    // The sizes as they were, not as the kept image's resolution gives them.
    SetSizes(m_bitmap, m_size, m_halfSize);
    // Linked last, when the bitmap has its old image, transform and sizes again.
    JoinShapeLink(m_bitmap, m_mask);
    m_mask->InvalidateGeometry();
    ClearStoredImageBytes(m_bitmap);
    SendCropEvents();
}

// --- UndoReplaceBitmap ---

UndoReplaceBitmap::UndoReplaceBitmap(BitmapShape* bitmap, const QImage& image, const QString& source,
                                     const QString& text, bool replacing, bool fit)
    : m_bitmap(bitmap), m_replacing(replacing), m_fit(fit), m_newSource(source), m_newImage(image),
      m_text(text)
{
    if (m_bitmap)
    {
        // Taken before Redo below overwrites them. The scale comes from the transform's two
        // diagonal entries and is passed to ReplaceImage in both directions.
        m_size = Point2(m_bitmap->Width, m_bitmap->Height);
        m_halfSize = Point2(m_bitmap->HalfWidth, m_bitmap->HalfHeight);
        m_oldSource = m_bitmap->FileName;
        m_oldImage = CurrentImage(m_bitmap);
        m_scale = Point2(m_bitmap->transform.m11, m_bitmap->transform.m22);
    }
    Redo();
}

UndoReplaceBitmap::~UndoReplaceBitmap() = default;

QString UndoReplaceBitmap::GetName() const
{
    return (m_replacing ? QStringLiteral("Replace ") : QStringLiteral("Refresh ")) + m_text;
}

void UndoReplaceBitmap::SendEvents()
{
    LaserEvent::Send(LaserEvent_ToolRefresh);
    LaserEvent::Send(LaserEvent_ShapesChanged);
}

void UndoReplaceBitmap::Redo()
{
    if (m_bitmap)
    {
        m_bitmap->ReplaceImage(m_newImage, m_scale, m_replacing, true, m_fit, false);
        m_bitmap->FileName = m_newSource;
    }
    // Sent even when the step has no bitmap.
    SendEvents();
}

void UndoReplaceBitmap::Undo()
{
    if (m_bitmap)
    {
        m_bitmap->ReplaceImage(m_oldImage, m_scale, m_replacing, false, m_fit, true);
        // After the replacement, which sizes the bitmap by the image.
        SetSizes(m_bitmap, m_size, m_halfSize);
        m_bitmap->FileName = m_oldSource;
    }
    SendEvents();
}

// --- the bitmap's image replaced from a file, as the step above ---

bool ReplaceImageFromFile(BitmapShape& bitmap, const QString& path, bool fit, bool applyFitScale)
{
    if (!QFileInfo::exists(path))
        return false;
    // A file that exists but cannot be decoded gives a null image, and the function returns before
    // a step is built, so the undo stack is not touched.
    const QImage image(path);
    if (image.isNull())
        return false;
    // `fit` becomes the step's `replacing`, which also picks its name: true gives "Replace Image",
    // false "Refresh Image". The constructor has exchanged the image before Push receives the
    // step.
    GetUndoStack()->Push(
        new UndoReplaceBitmap(&bitmap, image, path, QStringLiteral("Image"), fit, applyFitScale));
    bitmap.encodedDataValid = false;
    bitmap.EncodedData.clear();
    return true;
}
