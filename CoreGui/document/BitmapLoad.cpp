/*
 * Gives a bitmap its source image and the size that follows from it. Encoded bytes are decoded,
 * corrected by their EXIF resolution, turned to grey and flipped for the canvas, then handed to
 * SetImage or ReplaceImage. The source is either the bitmap's own or held by an ImageStore under a
 * hash; sourceHash and storeSerial record which, and must change together with sourceImage. Width
 * and height come from pixels and dots per metre, so a usable resolution has to be in place before
 * they are computed. Previews are rebuilt after that.
 */
#include "CoreGui/document/BitmapShape.h"

#include "CoreGui/document/ImageStore.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/AppGlobals.h"
#include "CoreGui/foundation/MessageBoxes.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <libexif/exif-data.h>

#include <cmath>
#include <cstring>

namespace
{
// Assembles little-endian bytes whatever the host's order or alignment. There is no bounds check:
// the caller must know that at + 4 bytes exist.
quint32 ReadU32(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 ReadU16(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    return quint16(p[0] | (p[1] << 8));
}

// The image flipped as the canvas shows it: horizontally under X-mirror,
// vertically (the canvas's y axis points up) unless Y-mirror is on.
QImage MirrorForCanvas(const QImage& image)
{
    // Without preferences both flags are false, which leaves the plain vertical flip.
    const AppPrefs* prefs = GetAppPrefs();
    const bool mirrorX = prefs && prefs->DeviceMirrorX;
    const bool mirrorY = prefs && prefs->DeviceMirrorY;
    return image.mirrored(mirrorX, !mirrorY);
}

int DotsPerMeterFromDpi(float dpi)
{
    // Rounds to the nearest whole number: 300 dpi is 11811.02 and gives 11811, 96 dpi is 3779.53
    // and gives 3780.
    return int(std::trunc(double(dpi) / 25.4 * 1000.0 + 0.5));
}

// Decodes with Qt's readers, then the one-bit BMP decoder, and applies the
// EXIF resolution.
bool DecodeImageBytes(const QByteArray& bytes, QImage& image)
{
    if (!image.loadFromData(bytes))
    {
        if (bytes.size() <= 2 || !bytes.startsWith("BM") || DecodeMonoBmp(bytes, image) != MonoBmp_Ok)
            return false;
    }
    float dpiX = 0.0f;
    float dpiY = 0.0f;
    ReadExifResolution(bytes, dpiX, dpiY);
    // EXIF overrides what the decoder found. If one axis is missing it is passed as 0, which
    // QImage ignores, so that axis keeps the decoder's value.
    if (dpiX != 0.0f || dpiY != 0.0f)
    {
        image.setDotsPerMeterX(DotsPerMeterFromDpi(dpiX));
        image.setDotsPerMeterY(DotsPerMeterFromDpi(dpiY));
    }
    return true;
}

// Resolutions below the minimum count as missing on both axes.
void ClampResolution(QImage& image)
{
    // One bad axis resets both, as a default beside a real value would distort the image.
    if (image.dotsPerMeterX() < BitmapShape::MinDotsPerMeter ||
        image.dotsPerMeterY() < BitmapShape::MinDotsPerMeter)
    {
        image.setDotsPerMeterX(BitmapShape::DefaultDotsPerMeter);
        image.setDotsPerMeterY(BitmapShape::DefaultDotsPerMeter);
    }
}

// The rule of ClampResolution without changing the image. The two must agree, or the scale
// SetImage works out would not match the size UpdateImageGeometry computes.
void ClampedResolution(const QImage& image, double& x, double& y)
{
    x = image.dotsPerMeterX();
    y = image.dotsPerMeterY();
    if (x < BitmapShape::MinDotsPerMeter || y < BitmapShape::MinDotsPerMeter)
        x = y = BitmapShape::DefaultDotsPerMeter;
}

// The source form of a new image: grey, or grey ARGB32 carrying the
// image's own alpha.
QImage MakeGreySource(const QImage& image, bool mirror)
{
    QImage grey = image.format() == QImage::Format_Grayscale8
                      ? image
                      : image.convertToFormat(QImage::Format_Grayscale8);
    if (mirror)
        grey = MirrorForCanvas(grey);
    if (!image.hasAlphaChannel())
        return grey;
    // Alpha is taken from the original, as the grey conversion drops it, and is mirrored the same
    // way so that it still lies over its own pixels.
    QImage alpha = image.convertToFormat(QImage::Format_Alpha8);
    if (mirror)
        alpha = MirrorForCanvas(alpha);
    QImage argb = grey.convertToFormat(QImage::Format_ARGB32);
    const int w = std::min(argb.width(), alpha.width());
    const int h = std::min(argb.height(), alpha.height());
    for (int y = 0; y < h; ++y)
    {
        auto* px = reinterpret_cast<QRgb*>(argb.scanLine(y));
        const uchar* a = alpha.constScanLine(y);
        for (int x = 0; x < w; ++x)
            px[x] = (px[x] & 0x00ffffffu) | (QRgb(a[x]) << 24);
    }
    return argb;
}
} // namespace

// Leaves dpiX and dpiY untouched when there is no data or the unit is neither inch (2) nor
// centimetre (3), so the caller has to preset them. An axis without a usable entry becomes 0.
void ReadExifResolution(const QByteArray& bytes, float& dpiX, float& dpiY)
{
    if (bytes.isEmpty())
        return;
    ExifData* data = exif_data_new();
    if (!data)
        return;
    // libexif's strict mode would add the mandatory EXIF entries with
    // their default values (72 dpi), hiding files that state none.
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data, reinterpret_cast<const unsigned char*>(bytes.constData()),
                        unsigned(std::min<qsizetype>(bytes.size(), 0x7fffffff)));
    const ExifByteOrder order = exif_data_get_byte_order(data);
    ExifContent* ifd0 = data->ifd[EXIF_IFD_0];

    auto rational = [&](ExifTag tag, double& out)
    {
        ExifEntry* e = ifd0 ? exif_content_get_entry(ifd0, tag) : nullptr;
        // A rational is two 32-bit numbers. Type and size come from the file and are checked
        // before the 8 bytes are read; a zero denominator then counts as no resolution.
        if (!e || e->format != EXIF_FORMAT_RATIONAL || e->components < 1 || e->size < 8 || !e->data)
            return false;
        const ExifRational r = exif_get_rational(e->data, order);
        out = r.denominator ? double(r.numerator) / double(r.denominator) : 0.0;
        return true;
    };

    qint32 unit = 0;
    if (ExifEntry* e = ifd0 ? exif_content_get_entry(ifd0, EXIF_TAG_RESOLUTION_UNIT) : nullptr;
        e && e->format == EXIF_FORMAT_SHORT && e->components >= 1 && e->size >= 2 && e->data)
        unit = exif_get_short(e->data, order);
    double x = 0.0;
    double y = 0.0;
    const bool hasX = rational(EXIF_TAG_X_RESOLUTION, x);
    const bool hasY = rational(EXIF_TAG_Y_RESOLUTION, y);
    // Frees the entries and ifd0 as well, so the values must have been copied out by now.
    exif_data_unref(data);

    if (unit == 2)
    {
        dpiX = hasX ? float(x) : 0.0f;
        dpiY = hasY ? float(y) : 0.0f;
    }
    else if (unit == 3)
    {
        // Dots per centimetre to dots per inch: 118 becomes 299.72.
        dpiX = hasX ? float(x * 2.54) : 0.0f;
        dpiY = hasY ? float(y * 2.54) : 0.0f;
    }
}

qint32 DecodeMonoBmp(const QByteArray& bytes, QImage& image)
{
    // The header reads below end at byte 46, so this length covers them all. The output image is
    // assigned at the very end and stays unchanged on each failure.
    if (bytes.size() < 50 || bytes.at(0) != 'B' || bytes.at(1) != 'M')
        return MonoBmp_Malformed;

    const quint32 offset = ReadU32(bytes, 10);
    const qint32 width = qint32(ReadU32(bytes, 18));
    const qint32 height = qint32(ReadU32(bytes, 22));
    const quint16 bitsPerPixel = ReadU16(bytes, 28);
    const quint32 compression = ReadU32(bytes, 30);
    const qint32 dpmX = qint32(ReadU32(bytes, 38));
    const qint32 dpmY = qint32(ReadU32(bytes, 42));

    if (compression != 0 || bitsPerPixel != 1)
        return MonoBmp_Unsupported;
    // Top-down files (negative height) and empty images are not what this
    // decoder reads.
    if (width <= 0 || height <= 0)
        return MonoBmp_Malformed;

    // Every row must lie within the data before the image is allocated, so
    // a header that claims a huge image costs nothing.
    const qint64 stride = ((qint64(width) + 31) / 32) * 4;
    // Rows are padded to four bytes, but the last one may lack its padding. A width of 33 has a
    // stride of 8 and 5 bytes of pixels; with 10 rows from offset 62 the data must reach 62 + 9 *
    // 8 + 5 = 139. The 64-bit arithmetic keeps large header values from wrapping round.
    const qint64 rowBytes = (qint64(width) + 7) / 8;
    const qint64 lastRowEnd = qint64(offset) + (qint64(height) - 1) * stride + rowBytes;
    if (lastRowEnd > bytes.size())
        return MonoBmp_Malformed;

    QImage out(width, height, QImage::Format_Mono);
    if (out.isNull())
        return MonoBmp_Malformed;
    // QImage keeps its default for a zero resolution: a missing one is
    // given the value it stands for right away.
    const bool missing = dpmX < BitmapShape::MinDotsPerMeter || dpmY < BitmapShape::MinDotsPerMeter;
    out.setDotsPerMeterX(missing ? BitmapShape::DefaultDotsPerMeter : dpmX);
    out.setDotsPerMeterY(missing ? BitmapShape::DefaultDotsPerMeter : dpmY);
    const char* data = bytes.constData();
    for (qint32 r = 0; r < height; ++r)
    {
        const qint64 at = qint64(offset) + qint64(r) * stride;
        // BMP stores the bottom row first, hence the reversed target. Both sides keep the leftmost
        // pixel in the highest bit, so whole bytes can be copied.
        std::memcpy(out.scanLine(height - 1 - r), data + at, size_t(rowBytes));
    }
    image = out;
    return MonoBmp_Ok;
}

bool BitmapShape::LoadFromData(const QByteArray& bytes, bool mirror)
{
    QImage image;
    if (!DecodeImageBytes(bytes, image))
        return false;
    const bool ok = SetImage(image, mirror, false, false);
    // The bytes are kept just for an unmirrored load, where they decode to the same orientation as
    // the source.
    if (ok && !mirror)
    {
        EncodedData = bytes;
        encodedDataValid = true;
    }
    return ok;
}

bool BitmapShape::LoadFromFile(const QString& pathIn, Project* project, bool quiet)
{
    // A copy: the caller may pass FileName itself, which changes below.
    const QString path = pathIn;
    FileName = path;
    // If the path is gone, the same file name is tried in the project's folder: D:/old/logo.png
    // becomes E:/jobs/logo.png for a project saved in E:/jobs. FileName keeps that new path once
    // the file opens.
    if (!QFileInfo::exists(path))
    {
        if (!project)
            project = GetCurrentProject();
        if (project)
            FileName =
                QFileInfo(QFileInfo(project->filePath).dir(), QFileInfo(path).fileName()).absoluteFilePath();
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
    {
        // The name the user gave stays: the image may come back there.
        FileName = path;
        if (quiet)
            return false;
        ShowCriticalMessage(
            QCoreApplication::translate("BitmapShape", "Image not found"),
            QCoreApplication::translate("BitmapShape", "The image file '%1' could not be found").arg(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    QImage image;
    // Data that cannot be decoded returns false without a message, whatever quiet says; the
    // message above is for a file that does not open.
    if (!DecodeImageBytes(bytes, image))
        return false;
    return SetImage(image, true, false, false);
}

bool BitmapShape::SetImage(const QImage& image, bool mirror, bool keepColour, bool raw)
{
    if (image.width() == 0 && image.height() == 0)
        return false;

    QImage built;
    if (keepColour || raw)
        built = mirror ? MirrorForCanvas(image) : image;
    else
        built = MakeGreySource(image, mirror);

    // The new picture is built before the old source is released, since image may refer to that
    // very source.
    ReleaseSourceImage();
    auto* fresh = new QImage(built);
    // The result may be an equal image that is already stored instead of fresh, so from here on
    // fresh serves for the comparison alone.
    QImage* kept = InstallSourceImage(fresh);
    if (kept != fresh)
    {
        // The stored twin may carry another resolution: scale so that this
        // bitmap keeps the size its own resolution gives.
        double keptX, keptY, ownX, ownY;
        ClampedResolution(*kept, keptX, keptY);
        ClampedResolution(built, ownX, ownY);
        // Width will be computed from the stored image's resolution. If that is 5000 dots per
        // metre and the bitmap's own is 10000, the width comes out doubled and the factor 0.5
        // makes up for it.
        if (keptX != ownX || keptY != ownY)
            transform.Scale(float(keptX / ownX), float(keptY / ownY));
    }
    UpdateImageGeometry(raw);
    return true;
}

void BitmapShape::UpdateImageGeometry(bool raw)
{
    // A half size that is already set wins over the image's resolution, so a bitmap with a known
    // size keeps it.
    if (HalfWidth != 0.0f)
    {
        Width = HalfWidth * 2.0f;
        Height = HalfHeight * 2.0f;
    }
    else if (sourceImage)
    {
        // Must come before the divisions, which would otherwise meet a zero resolution. 1000
        // pixels at 10000 dots per metre give a width of 100 millimetres and a half width of 50.
        ClampResolution(*sourceImage);
        Width = float(double(sourceImage->width()) / sourceImage->dotsPerMeterX() * 1000.0);
        Height = float(double(sourceImage->height()) / sourceImage->dotsPerMeterY() * 1000.0);
        HalfWidth = Width * 0.5f;
        HalfHeight = Height * 0.5f;
    }
    const Point2 area = GetAppGlobals().workspace.activeSize;
    // Moves by half the workspace size, which takes a bitmap centred on the origin to the middle.
    // It happens on each call, whichever way the size was found.
    Shape::Translate(Point2(area.x * 0.5f, area.y * 0.5f));
    if (raw)
    {
        // Large private images (camera frames) keep one full-size preview.
        adjustStale = maskStale = true;
        const QImage final = GetAdjustedImage();
        fullPreview = PixmapFromImage(final);
        quarterPreview = eighthPreview = fullPreview;
        previewsStale = PixmapsDeferred();
    }
    else
    {
        RebuildPreviews();
    }
    InvalidateGeometry();
    InvalidateContent();
    // Building the previews has just cleared these flags. Setting them again makes the next
    // GetAdjustedImage call go through its steps instead of returning the cached picture.
    adjustStale = blurStale = true;
}

bool BitmapShape::SetImageByHash(const QString& hash)
{
    Project* project = GetCurrentProject();
    QImage* stored = project ? project->imageStore.Acquire(hash) : nullptr;
    // Assigned before the test: if the hash is not found, the bitmap is left without an image.
    sourceImage = stored;
    if (!stored)
    {
        storeSerial = 0;
        return false;
    }
    storeSerial = project->imageStore.Serial();
    sourceHash = hash;
    UpdateImageGeometry(false);
    return true;
}

void BitmapShape::ShareImage()
{
    if (Project* project = GetCurrentProject())
        ShareImage(project->imageStore);
}

void BitmapShape::ShareImage(ImageStore& store)
{
    // A hash means the image is already shared, so a second call does nothing.
    if (!sourceHash.isEmpty() || !sourceImage)
        return;
    // The bitmap keeps StoreImageData as it is; only the image moves.
    QImage* own = sourceImage;
    QImage* kept = store.Intern(own, sourceHash, false);
    // Another pointer means the store already had an equal image. The bitmap's own copy then has
    // no further user and is deleted here.
    if (kept != own)
        delete own;
    sourceImage = kept;
    // The store need not have taken the image. In that case the hash is cleared and the bitmap
    // remains the owner.
    if (store.Holds(kept))
        storeSerial = store.Serial();
    else
        sourceHash.clear();
}

void BitmapShape::LeaveImageStore()
{
    ImageStore* store = HoldingStore();
    if (!store)
        return;
    // The copy is made before Release, after which the stored image may be gone. QImage counts
    // references to its pixels, so the copy stays valid without duplicating them.
    auto* own = new QImage(*sourceImage);
    store->Release(sourceImage);
    sourceImage = own;
    sourceHash.clear();
    storeSerial = 0;
}

bool BitmapShape::ReplaceImage(const QImage& image, const Point2& scale, bool fit, bool mirror,
                               bool applyFitScale, bool ignoreFit)
{
    if (image.width() == 0 && image.height() == 0)
        return false;
    const QImage built = MakeGreySource(image, mirror);

    ReleaseSourceImage();
    InstallSourceImage(new QImage(built));

    // Read while Width, Height and the transform still describe the old picture; the fit below is
    // measured against these bounds.
    const Rect2 old = GetBounds();
    const float w0 = old.width;
    const float h0 = old.height;
    if (fit && !ignoreFit)
    {
        ClampResolution(*sourceImage);
        const float w = float(double(sourceImage->width()) / sourceImage->dotsPerMeterX() * 1000.0);
        const float h = float(double(sourceImage->height()) / sourceImage->dotsPerMeterY() * 1000.0);
        // The smaller of the two ratios, so the new picture fits inside the old bounds. From 100 x
        // 50 to 200 x 200 the new one is relatively taller, the height decides, and 50 / 200 =
        // 0.25 gives 50 x 50.
        const float s = (h / w > h0 / w0) ? h0 / h : w0 / w;
        if (applyFitScale)
        {
            // Working on a copy of the transform keeps the position; just the two diagonal factors
            // are replaced.
            XForm xf = transform;
            xf.m11 = s;
            xf.m22 = s;
            SetTransform(xf);
        }
        Width = w;
        Height = h;
    }
    else
    {
        XForm xf = transform;
        xf.m11 = scale.x;
        xf.m22 = scale.y;
        SetTransform(xf);
        // An image without a usable resolution would otherwise be infinite.
        ClampResolution(*sourceImage);
        Width = float(double(sourceImage->width()) / sourceImage->dotsPerMeterX() * 1000.0);
        Height = float(double(sourceImage->height()) / sourceImage->dotsPerMeterY() * 1000.0);
    }
    // UpdateImageGeometry prefers a half size that is set, so an old value left here would bring
    // the former size back.
    HalfWidth = Width * 0.5f;
    HalfHeight = Height * 0.5f;
    RebuildPreviews();
    adjustStale = blurStale = true;
    InvalidateGeometry();
    InvalidateContent();
    // The encoded bytes belong to the replaced picture and must not be taken for the new one.
    encodedDataValid = false;
    EncodedData.clear();
    return true;
}
