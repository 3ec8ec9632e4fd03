// Records of bitmaps: placement, adjustments and the image as base64 text,
// each distinct image once per kwrk2 file when images are shared.

#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/Project.h"
#include "CoreGui/foundation/XmlText.h"
#include "CoreGui/projectfile/ProjectFileIO.h"
#include "CoreGui/projectfile/ProjectXml.h"
#include "CoreGui/projectfile/ShapeRecords.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QBuffer>
#include <QDebug>
#include <QImageWriter>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace ProjectXml;

namespace
{
// Without preferences sharing counts as off, and each bitmap then carries its own data.
bool ImageSharingOn()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->ImageDataSharing;
}

// Returns an empty array for a missing or null image and for a failed write, so a caller never
// gets half a PNG.
QByteArray PngBytes(const QImage* image)
{
    QByteArray bytes;
    if (!image || image->isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(*image))
        bytes.clear();
    return bytes;
}

// Holds no state of its own: what must last from one bitmap to the next, such as hashes already
// written or data that could not be decoded, lives in the document and its FileState. That is why
// one constant instance can serve all reads and writes.
class BitmapRecordKind : public ShapeRecordKind
{
public:
    Shape* Create() const override { return new BitmapShape; }

    void WriteAttributes(ShapeWriteContext& ctx, Shape& shape) const override
    {
        auto& b = static_cast<BitmapShape&>(shape);
        QXmlStreamWriter& xml = ctx.xml;
        Project& doc = ctx.doc;
        // The link is written only if the mask has an id in this document; otherwise the attribute
        // is left out.
        if (b.Mask && b.TestFlag(Shape::UsesLink))
            if (const qint32 id = doc.shapeIds.value(b.Mask, -1); id >= 0)
                xml.writeAttribute(QStringLiteral("MaskID"), QString::number(id));
        xml.writeAttribute(QStringLiteral("W"), Float8(b.HalfWidth * 2.0f));
        xml.writeAttribute(QStringLiteral("H"), Float8(b.HalfHeight * 2.0f));
        xml.writeAttribute(QStringLiteral("Gamma"), Float8(b.Gamma));
        xml.writeAttribute(QStringLiteral("Contrast"), Float8(b.Contrast));
        xml.writeAttribute(QStringLiteral("Brightness"), Float8(b.Brightness));
        xml.writeAttribute(QStringLiteral("EnhanceAmount"), Float8(b.EnhanceAmount));
        xml.writeAttribute(QStringLiteral("EnhanceRadius"), QString::number(b.EnhanceRadius));
        xml.writeAttribute(QStringLiteral("EnhanceDenoise"), QString::number(b.EnhanceDenoise));
        xml.writeAttribute(QStringLiteral("File"), XmlSafeText(b.FileName));

        const QString& hash = b.sourceHash;
        const QString saveId = hash.isEmpty() ? QString() : doc.imageStore.SaveIdByHash().value(hash);
        const bool sharing = ImageSharingOn();
        // The first bitmap of an image gets both "SourceHash" and "Data", later ones "SourceHash"
        // alone. With three bitmaps of one image, the data stands in the first.
        if (ctx.form == 1 && sharing && !saveId.isEmpty())
        {
            xml.writeAttribute(QStringLiteral("SourceHash"), saveId);
            // This return skips whatever follows, so an attribute that each bitmap needs must be
            // written above it.
            if (FileState(doc).writtenImageHashes.contains(hash))
                return;
        }
        if (sharing && !hash.isEmpty())
            FileState(doc).writtenImageHashes.insert(hash);
        // Encoding happens only when no valid encoded bytes are held. Bytes that came with the
        // bitmap are thus written back unchanged, and the result of a fresh encoding is kept in
        // the shape, which is why the shape is not const.
        if (!b.encodedDataValid)
            b.SetEncodedData(PngBytes(b.GetSourceImage()));
        xml.writeAttribute(QStringLiteral("Data"), QString::fromLatin1(b.EncodedData.toBase64()));
    }

    void ReadAttributes(ShapeReadContext& ctx, Shape& shape, const QXmlStreamAttributes& attrs) const override
    {
        auto& b = static_cast<BitmapShape&>(shape);
        Project& doc = ctx.doc;
        if (qint32 id = 0; ReadIntAttr(attrs, "MaskID", id))
        {
            // Only the id is noted in shapeRefs; Mask itself is not set here. If "ShapeID" cannot
            // be read, the reference is kept.
            qint32 own = -1;
            // A bitmap cannot be its own mask.
            if (!ReadIntAttr(attrs, "ShapeID", own) || own != id)
                doc.shapeRefs.insert(&b, id);
        }
        b.HalfWidth = FloatAttr(attrs, "W") * 0.5f;
        b.HalfHeight = FloatAttr(attrs, "H") * 0.5f;
        ReadFloatAttr(attrs, "Gamma", b.Gamma);
        ReadFloatAttr(attrs, "Contrast", b.Contrast);
        ReadFloatAttr(attrs, "Brightness", b.Brightness);
        ReadFloatAttr(attrs, "EnhanceAmount", b.EnhanceAmount);
        ReadIntAttr(attrs, "EnhanceRadius", b.EnhanceRadius);
        ReadIntAttr(attrs, "EnhanceDenoise", b.EnhanceDenoise);
        // Must follow the reads above, since the values come straight from the file and may lie
        // outside the ranges of the controls.
        b.ClampToControlRanges();
        b.FileName = XmlRestoredText(attrs.value(QStringLiteral("File")));

        bool hasImage = false;
        QByteArray undecoded;
        // Three cases: text in "Data" is decoded, an empty "Data" falls back to the named file,
        // and a missing "Data" leaves the image to "SourceHash" below.
        if (attrs.hasAttribute(QStringLiteral("Data")))
        {
            const QByteArray base64 = attrs.value(QStringLiteral("Data")).toLatin1();
            if (!base64.isEmpty())
            {
                const QByteArray bytes = QByteArray::fromBase64(base64);
                hasImage = b.LoadFromData(bytes, false);
                // Kept for the fallback at the end, which needs the bytes as they were before
                // decoding failed.
                if (!hasImage)
                    undecoded = bytes;
            }
            else if (!b.FileName.isEmpty())
            {
                hasImage = b.LoadFromFile(b.FileName, &doc, true);
            }
        }
        // Must come after the attempt to load, because its result decides whether the save id is
        // registered for later bitmaps or looked up for this one.
        ReadImageByHash(ctx, b, attrs, hasImage);
        // Image data this build cannot decode is the user's all the same: it
        // goes back into the file as it came, also for the bitmaps that name
        // it by "SourceHash".
        if (b.GetSourceImage() || ctx.drop)
            return;
        const QString saveId = attrs.value(QStringLiteral("SourceHash")).toString();
        // A repeat has no "Data", so it takes the bytes that an earlier bitmap with the same save
        // id left behind.
        if (undecoded.isEmpty() && !saveId.isEmpty())
            undecoded = FileState(doc).undecodedImages.value(saveId);
        // Nothing to preserve: the bitmap stays in the document without an image, and no message
        // is added.
        if (undecoded.isEmpty())
            return;
        b.SetEncodedData(undecoded);
        // Lets later bitmaps with this save id find the bytes; for a repeat it stores the same
        // value again.
        if (!saveId.isEmpty())
            FileState(doc).undecodedImages.insert(saveId, undecoded);
        const QString warning =
            QStringLiteral("The image of a bitmap could not be decoded; its data is kept as it is (line %1)")
                .arg(ctx.xml.lineNumber());
        doc.loadMessages.append(warning);
    }

    // Connects the save id used in the file with the hash under which the image store knows the
    // image. A bitmap that has its image registers the pair, one without looks it up, so the
    // bitmap carrying the data has to be read before its repeats.
    void ReadImageByHash(ShapeReadContext& ctx, BitmapShape& b, const QXmlStreamAttributes& attrs,
                         bool hasImage) const
    {
        Project& doc = ctx.doc;
        if (!attrs.hasAttribute(QStringLiteral("SourceHash")))
        {
            if (!hasImage)
                qDebug() << "Failed to load image from data or image cache!";
            return;
        }
        const QString saveId = attrs.value(QStringLiteral("SourceHash")).toString();
        if (hasImage)
        {
            if (!b.sourceHash.isEmpty())
                doc.imageStore.HashBySaveId().insert(saveId, b.sourceHash);
            return;
        }
        const QString hash = doc.imageStore.HashBySaveId().value(saveId);
        // An unknown save id is no reason to drop the bitmap: the caller can still find undecoded
        // bytes for it.
        if (hash.isEmpty())
            return;
        if (!b.SetImageByHash(hash))
        {
            qDebug().noquote() << "Failed to load image from cache: " + hash;
            // The id was known but the store could not supply the image. The flag makes
            // ReadAttributes skip its fallback and Finish return false.
            ctx.drop = true;
        }
    }

    bool Finish(ShapeReadContext& ctx, Shape&) const override { return !ctx.drop; }
};
} // namespace

const ShapeRecordKind& BitmapRecord()
{
    // Created on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const BitmapRecordKind record;
    return record;
}
