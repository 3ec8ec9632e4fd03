#pragma once

#include "CoreGui/document/PathShape.h"
#include "CoreGui/document/Shape.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QTransform>

#include <memory>

class ImageStore;
class Project;

// A raster image placed in the design, centred on the origin of its local
// frame with the size its resolution gives. The source image is kept as
// decoded; the adjusted image (tone table and unsharp mask), the final image
// (clipped by the mask shape) and three preview pixmaps derive from it on
// demand (BitmapImage.cpp).
class BitmapShape : public Shape
{
public:
    static constexpr qint32 PropGamma = 3;
    static constexpr qint32 PropContrast = 4;
    static constexpr qint32 PropBrightness = 5;
    static constexpr qint32 PropEnhanceRadius = 6;
    static constexpr qint32 PropEnhanceAmount = 7;
    static constexpr qint32 PropEnhanceDenoise = 8;
    // The largest blur radius the property editor offers; the image chain
    // leaves a larger one (set in code) unapplied.
    static constexpr qint32 MaxEnhanceRadius = 100;

    // Resolutions below this many dots per metre count as missing ...
    static constexpr int MinDotsPerMeter = 50;
    // ... and are replaced by this one (about 72 dots per inch).
    static constexpr int DefaultDotsPerMeter = 2834;

    BitmapShape();
    ~BitmapShape() override;

    // --- loading (BitmapLoad.cpp) ---
    // Decodes encoded bytes (Qt's readers, then the one-bit BMP decoder) and
    // installs the image. Without mirroring the bytes are kept as
    // EncodedData.
    bool LoadFromData(const QByteArray& bytes, bool mirror);
    // Reads a file, looking beside the project's file when the path does
    // not exist; shows a message when it cannot be opened unless quiet.
    bool LoadFromFile(const QString& path, Project* project = nullptr, bool quiet = false);
    // Keeps the bytes the image is saved as from now on.
    void SetEncodedData(const QByteArray& bytes)
    {
        EncodedData = bytes;
        encodedDataValid = true;
    }
    // Installs the first image of a new bitmap: grey (grey ARGB32 when the
    // image has alpha) unless keepColour or raw, shared through the image
    // store unless StoreImageData; sizes it and centres it on the work area.
    bool SetImage(const QImage& image, bool mirror, bool keepColour, bool raw);
    // Exchanges the image of a placed bitmap; it keeps its position.
    bool ReplaceImage(const QImage& image, const Point2& scale, bool fit, bool mirror, bool applyFitScale,
                      bool ignoreFit);
    // Takes the stored image of a key (project reader); false when unknown.
    bool SetImageByHash(const QString& hash);
    // Enters the image into the current document's store if not there yet.
    void ShareImage();
    void ShareImage(ImageStore& store);
    // Gives back the use of a stored image for an image of its own (the
    // pixels stay shared): for a bitmap made in a document it does not stay
    // in, whose store goes first. ShareImage enters it into the next one.
    void LeaveImageStore();
    void SetStoreImageData(bool store, bool force);
    // Clips the image by the closed outlines of `mask` (not owned; null
    // clears). The caller marks the mask's side of the link.
    void SetMask(Shape* mask);
    void ClearMask();

    // --- image chain (BitmapImage.cpp) ---
    // The final image, re-derived when stale.
    QImage GetAdjustedImage();
    void RebuildPreviews();
    // Full preview from scale 0.25 up, quarter from 0.125, eighth below.
    QPixmap GetPreviewPixmap(float scale);
    void RefreshPreviewsIfMaskChanged();
    void ApplyLevels();
    void ApplyEnhance();
    // The contrast factor in 8.8 fixed point (256 for no change).
    static qint32 ContrastFactor(float contrast);
    // The tone table of ApplyLevels.
    static void BuildToneTable(float brightness, float contrast, float gamma, quint8 table[256]);

    const QImage* GetSourceImage() const { return sourceImage; }
    // Holds the tone and enhancement values to the ranges their property
    // editors offer; values from files go through here before they size any
    // work (a blur radius of millions of pixels never finishes).
    void ClampToControlRanges();

    // Shape
    ShapeType GetType() const override { return ShapeType_Bitmap; }
    PathShape* GetPath() override;
    bool IsClosed() override { return true; }
    Shape* Clone(CloneCallback* callback = nullptr) const override;
    void UpdateBounds() override;
    void AccumulateBounds(const XForm& extra, Rect2& box, bool& started, bool includeNonOutput,
                          bool includeNonFrame) override;
    bool HitTest(const Point2& pt, float tolerance, HitDetails* details, bool force) override;
    void CollectSnapPoints(const Point2& pt, float range, SnapList& out, qint32 mask) override;
    qint32 PropertyCount() const override { return 9; }
    bool GetPropertyInfo(qint32 id, PropertyInfo& info) const override;
    bool GetFloatProperty(qint32 id, float& value) override;
    bool GetIntProperty(qint32 id, qint32& value) override;
    bool SetFloatProperty(qint32 id, float value) override;
    bool SetIntProperty(qint32 id, qint32 value) override;
    bool CanHaveTabs() const override { return false; }
    bool IsFillable() override { return false; }
    void PropagateChange() override;

    // --- fields ---
    float HalfWidth = 0.0f;
    float HalfHeight = 0.0f;
    float Width = 0.0f;
    float Height = 0.0f;
    QString FileName;
    ShapeLink Mask{this};    // not owned; usesLink is set while present
    float Contrast = 0.0f;   // -1 .. 1
    float Brightness = 0.0f; // -1 .. 1
    float Gamma = 1.0f;
    float EnhanceAmount = 0.0f;
    qint32 EnhanceRadius = 0;  // pixels; below 1 no enhancement
    qint32 EnhanceDenoise = 0; // differences up to this are not sharpened
    bool previewsStale = true;
    std::unique_ptr<PathShape> outline;
    QString sourceHash; // image store key; empty while not in the store
    QImage blurredImage;
    QImage adjustedImage;
    QImage finalImage;
    QPixmap fullPreview;
    QPixmap quarterPreview;
    QPixmap eighthPreview;
    bool adjustStale = true;
    bool maskStale = false;
    bool blurStale = true;
    float lastBrightness = 0.0f;
    float lastContrast = 0.0f;
    float lastGamma = 1.0f;
    float lastAmount = 0.0f;
    qint32 lastRadius = 0;
    qint32 lastDenoise = 0;
    bool StoreImageData = true; // set by the constructor from the preferences
    QByteArray EncodedData;
    bool encodedDataValid = false;

private:
    void BuildOutline();
    void UpdateImageGeometry(bool raw);
    // The field behind a float property, or null.
    float* FloatField(qint32 id);
    // A null pixmap while no GUI application exists, and off its thread.
    static QPixmap PixmapFromImage(const QImage& image);
    // True off the GUI application's thread: previews made there are null
    // and must be made again where the bitmap is drawn.
    static bool PixmapsDeferred();
    // Gives back the source image: to the store that holds it, else deletes it.
    void ReleaseSourceImage();
    // Installs a freshly built image, entered into the current document's
    // store unless StoreImageData; returns the installed image.
    QImage* InstallSourceImage(QImage* image);
    // The store the source image is held by, or null.
    ImageStore* HoldingStore() const;

    QImage* sourceImage = nullptr;
    // The store the image was taken from (ImageStore::Serial), 0 for none.
    mutable quint64 storeSerial = 0;
};

// Reads the EXIF resolution of encoded image bytes. Inches give dots per
// inch as stored, centimetres are converted; otherwise the outputs keep
// their values.
void ReadExifResolution(const QByteArray& bytes, float& dpiX, float& dpiY);

// Result codes of DecodeMonoBmp.
enum MonoBmpResult : qint32
{
    MonoBmp_Ok = 0,
    MonoBmp_Unsupported = 3, // compressed, or not one bit per pixel
    MonoBmp_Malformed = 4,   // short, truncated or impossible sizes
};

// Decodes an uncompressed one-bit BMP (bottom-up rows) into a Format_Mono
// image. The bytes are outside input: every size is checked against the
// data before anything is allocated or read.
qint32 DecodeMonoBmp(const QByteArray& bytes, QImage& image);

// Paints an image through the closed outlines of a shape (a group stands for
// its children); outside them, and where outlines overlap an even number of
// times, the result is transparent white.
struct MaskedRender
{
    QImage image;           // the image to clip
    Shape* shape = nullptr; // its closed outlines are the visible area
    float width = 0.0f;     // pixels, set by the renderer
    float height = 0.0f;
    qint32 dpi = 254;   // stamped on the result
    QTransform toPixel; // world millimetres to image pixels
    QTransform current; // the shape being painted
    Rect2 pixelRect;
    BitmapShape* owner = nullptr; // whose frame defines the pixel grid
    float toleranceSq = 1.0f;
    QList<QPair<Shape*, XForm>> entries;

    // With crop the result is cut to the shape's world bounds.
    QImage RenderTransformed(bool crop);

private:
    void CollectEntries(Shape* s);
};

// Adds the outline's contours, mapped through toPixel, to `path`: a move to
// each contour's start, then line steps. Curves whose control box meets
// pixelRect are flattened to the squared tolerance (pixels); the others
// become straight edges. Contours are left for the fill to close. Returns
// the number of points added after the moves.
qsizetype AppendOutlineToPainterPath(QPainterPath& path, const PathShape& outline, const QTransform& toPixel,
                                     const Rect2& pixelRect, float toleranceSq);

// The filled silhouette of a bitmap's ink (pixels below the threshold, or
// above 255 - threshold when inverted): 0 inside both the row span and the
// column span of the ink, 255 elsewhere, as an 8-bit grey image.
void MakeBitmapInkMask(BitmapShape* bitmap, QImage& out, qint32 threshold, bool inverted);
