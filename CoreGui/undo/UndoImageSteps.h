#pragma once

#include "CoreGui/foundation/Point2.h"
#include "CoreGui/foundation/XForm.h"
#include "CoreGui/undo/UndoNode.h"

#include <QImage>
#include <QString>

#include <memory>

class BitmapShape;
class Shape;
class UndoDeleteShapes;

// Steps that crop a bitmap with a mask shape or exchange its image. The
// bitmap and the mask stay document shapes; only the flattening step owns
// the mask it deleted, through its delete step.

// Applying and taking off a crop: one the other's undo. Taking it off gives
// the bitmap back the transform it had when the step was made.
class UndoCropLink : public UndoNode
{
public:
    ~UndoCropLink() override;

protected:
    UndoCropLink(BitmapShape* bitmap, Shape* mask);
    void ApplyCrop();
    void RemoveCrop();

private:
    void Refresh();

    BitmapShape* m_bitmap;
    XForm m_transform;
    Shape* m_mask;
};

class UndoApplyCropToImage : public UndoCropLink
{
public:
    UndoApplyCropToImage(BitmapShape* bitmap, Shape* mask);

    QString GetName() const override;
    void Undo() override { RemoveCrop(); }
    void Redo() override { ApplyCrop(); }
};

class UndoRemoveCropFromImage : public UndoCropLink
{
public:
    UndoRemoveCropFromImage(BitmapShape* bitmap, Shape* mask);

    QString GetName() const override;
    void Undo() override { ApplyCrop(); }
    void Redo() override { RemoveCrop(); }
};

// Bakes a bitmap's mask into its image: the image is cut to the mask, the
// bitmap moves to where the mask was, and the mask shape is deleted.
class UndoFlattenImageCrop : public UndoNode
{
public:
    explicit UndoFlattenImageCrop(BitmapShape* bitmap);
    ~UndoFlattenImageCrop() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

private:
    BitmapShape* m_bitmap;
    Shape* m_mask = nullptr;
    std::unique_ptr<UndoDeleteShapes> m_delete; // while done
    XForm m_transform;
    QImage m_image;
    Point2 m_size;
    Point2 m_halfSize;
};

// A new image for a bitmap: "Replace" a new file fitted into the old box, or
// "Refresh" the same file again. Undo brings back image, size, scale and
// file name.
class UndoReplaceBitmap : public UndoNode
{
public:
    // `replacing` and `fit` are BitmapShape::ReplaceImage's fit and
    // applyFitScale.
    UndoReplaceBitmap(BitmapShape* bitmap, const QImage& image, const QString& source, const QString& text,
                      bool replacing, bool fit);
    ~UndoReplaceBitmap() override;

    QString GetName() const override;
    void Undo() override;
    void Redo() override;

private:
    static void SendEvents();

    BitmapShape* m_bitmap;
    bool m_replacing;
    bool m_fit;
    Point2 m_size;
    Point2 m_halfSize;
    QString m_oldSource;
    QString m_newSource;
    QImage m_oldImage;
    QImage m_newImage;
    Point2 m_scale;
    QString m_text;
};

// Decodes a file and exchanges the bitmap's image through an undo step named
// "Replace Image" (fit: fitted into the old box) or "Refresh Image". False,
// with nothing changed, when the file cannot be read.
bool ReplaceImageFromFile(BitmapShape& bitmap, const QString& path, bool fit, bool applyFitScale);
