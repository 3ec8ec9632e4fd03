/*
 * Turns PDF images, both image objects and images inside page content, into BitmapShape objects
 * placed on the page. An image object goes through ReadImageInfo, the size and budget checks,
 * DecodeImage, an optional soft mask and MakeBitmapShape; an inline image has its keys read from
 * the content text and then takes the same path. DecodeImage makes 8-bit grey from raw samples and
 * leaves JPEG and CCITT data to Qt's reader. The checks must come before decoding, which allocates
 * whole pictures. ReadImageInfo and DecodeImage expect data whose general filters are already
 * undone, as they judge the layout by its byte count. The import's budget, warnings, current
 * matrix and page origin are shared state.
 */
#include "CoreGui/document/BitmapShape.h"
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "formats/AITranslator.h"

#include <QDebug>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace
{
// 25.4 mm to the inch divided by 72 points to the inch.
constexpr float MillimetresPerPoint = 0.35277778f;

int Clamp255(int v)
{
    return std::clamp(v, 0, 255);
}

// Width and height an image may have: sides up to 65535, and no more
// pixels than the image reader allows a picture.
bool UsableSize(qint64 width, qint64 height)
{
    // The sides are tested first, so the 64-bit product stays small and cannot overflow.
    return width > 0 && height > 0 && width <= AITranslator::MaxImageSide &&
           height <= AITranslator::MaxImageSide && width * height <= AITranslator::ImagePixelLimit();
}

QImage GreyImage(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels. It is null when the memory could not be had, which is
    // why the row loops in DecodeImage test isNull.
    if (!image.isNull())
        image.fill(0);
    return image;
}

// Restores one predicted row in place; `previous` is the row above.
void UnpredictRow(int type, uchar* row, const uchar* previous, qsizetype length, int pixelBytes)
{
    // Must run from left to right, because `left` reads bytes of this row that are already
    // restored. `pixelBytes` is the distance to the same component of the neighbouring pixel, 3
    // for RGB; left of the first pixel the neighbours count as 0.
    for (qsizetype i = 0; i < length; ++i)
    {
        const uchar left = i >= pixelBytes ? row[i - pixelBytes] : 0;
        const uchar up = previous[i];
        const uchar upLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
        row[i] = PngPredict(type, row[i], left, up, upLeft);
    }
}

void PutLittle16(QByteArray& out, quint16 v)
{
    // Low byte first, as the "II" mark at the head of the TIFF promises.
    out.append(char(v & 0xFF)).append(char(v >> 8));
}

void PutLittle32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}
} // namespace

int RgbToGray(const uchar* rgb)
{
    // The fraction is cut, not rounded: pure red gives 76.5 and so 76.
    const float v = 0.3f * float(rgb[0]) + 0.59f * float(rgb[1]) + 0.11f * float(rgb[2]);
    return Clamp255(int(v));
}

int CmykToGray(const uchar* cmyk)
{
    // `k` is what the black ink lets through. At full black it is 0, and the result is 0 whatever
    // the other inks are.
    const float k = float(255 - int(cmyk[3]));
    float v = 0.3f * float(255 - int(cmyk[0])) * k;
    v += 0.59f * float(255 - int(cmyk[1])) * k;
    v += 0.11f * float(255 - int(cmyk[2])) * k;
    // The sum is a product of two values up to 255, so one division brings it back to the range of
    // a byte.
    return Clamp255(int(v) / 255);
}

uchar PngPredict(int type, uchar raw, uchar left, uchar up, uchar upLeft)
{
    switch (type)
    {
    case 1:
        // The casts wrap modulo 256, as PNG's row filters require: raw 250 with left 10 gives 4.
        return uchar(raw + left);
    case 2:
        return uchar(raw + up);
    case 3:
        // Added as int, so that the sum does not wrap before it is halved: left 200 and up 100
        // predict 150.
        return uchar(raw + (int(left) + int(up)) / 2);
    case 4:
    {
        // Picks the neighbour closest to left + up - upLeft. With left 10, up 20 and upLeft 12, p
        // is 18 and the distances are 8, 2 and 6, so `up` is used. On a tie the order is left, up,
        // upLeft; another order would restore different bytes.
        const int p = int(left) + int(up) - int(upLeft);
        const int pa = std::abs(p - int(left));
        const int pb = std::abs(p - int(up));
        const int pc = std::abs(p - int(upLeft));
        if (pa <= pb && pa <= pc)
            return uchar(raw + left);
        if (pb <= pc)
            return uchar(raw + up);
        return uchar(raw + upLeft);
    }
    default:
        // Type 0 means no prediction; unknown types are treated alike.
        return raw;
    }
}

bool IsSeparationBlack(const PDFObject_Array* array)
{
    if (!array)
        return false;
    // The three names may stand anywhere in the array. Items of other kinds, nested arrays and
    // references among them, are passed over.
    bool separation = false, cmyk = false, black = false;
    for (const PDFObject* item : array->items)
    {
        if (!item || item->kind != PDFKind_Name)
            continue;
        const QByteArray& name = static_cast<const PDFObject_Name*>(item)->value;
        separation |= name == "Separation";
        cmyk |= name == "DeviceCMYK";
        black |= name == "Black";
    }
    return separation && cmyk && black;
}

bool AITranslator::ReadImageInfo(const PDFObject_Dictionary* dict, const QByteArray& data, ImageInfo& info)
{
    // Starts from the defaults, so that nothing of an earlier image remains. After a false return
    // `info` may be partly filled and is not to be used.
    info = ImageInfo();
    if (!dict)
        return false;
    if (const PDFObject* filter = dict->Value(QByteArrayLiteral("Filter")))
    {
        if (filter->kind == PDFKind_Name)
        {
            info.filter = static_cast<const PDFObject_Name*>(filter)->value;
        }
        else if (filter->kind == PDFKind_Array)
        {
            // Of a filter list just the image codec matters here, as DecodeStream undoes the
            // others: [FlateDecode DCTDecode] leaves "DCTDecode". A single name is kept as it is;
            // one like "FlateDecode" matches no codec in DecodeImage, which then reads raw
            // samples.
            for (const PDFObject* item : static_cast<const PDFObject_Array*>(filter)->items)
            {
                if (!item || item->kind != PDFKind_Name)
                    continue;
                const QByteArray& name = static_cast<const PDFObject_Name*>(item)->value;
                if (name == "DCTDecode" || name == "CCITTFaxDecode")
                    info.filter = name;
            }
        }
    }
    // Accepts an integer standing in the dictionary itself; a reference is not followed, and `out`
    // then keeps its value.
    auto directInt = [dict](const char* key, qint32& out)
    {
        const PDFObject* v = dict->Value(QByteArray(key));
        if (!v || v->kind != PDFKind_Int)
            return false;
        out = static_cast<const PDFObject_Int*>(v)->value;
        return true;
    };
    if (!directInt("Width", info.width) || !directInt("Height", info.height) ||
        !directInt("BitsPerComponent", info.bitsPerComponent))
        return false;
    // DecodeImage reads one-bit samples without asking for a colour space, so those may lack one.
    // Deeper samples may not.
    if (!dict->Has(QByteArrayLiteral("ColorSpace")) && info.bitsPerComponent >= 2)
        return false;

    const PDFObject_Dictionary* parms =
        static_cast<PDFObject_Dictionary*>(GetDictEntry(dict, "DecodeParms", PDFKind_Dictionary));
    if (!parms)
    {
        if (auto* list = static_cast<PDFObject_Array*>(GetDictEntry(dict, "DecodeParms", PDFKind_Array));
            list && !list->items.isEmpty() && list->items.first())
        {
            // The first element supplies the parameters, directly or through a reference. If it is
            // no dictionary, `parms` stays null and the defaults of ImageInfo hold.
            PDFObject* first = list->items.first();
            if (first->kind == PDFKind_Reference)
                first = ResolveObject(static_cast<PDFObject_Reference*>(first)->object);
            if (first && first->kind == PDFKind_Dictionary)
                parms = static_cast<PDFObject_Dictionary*>(first);
        }
    }
    if (parms)
    {
        if (auto* p = static_cast<PDFObject_Int*>(GetDictEntry(parms, "Predictor", PDFKind_Int)))
            info.predictor = p->value;
        if (auto* k = static_cast<PDFObject_Int*>(GetDictEntry(parms, "K", PDFKind_Int)))
            info.ccittK = k->value;
        if (auto* b = static_cast<PDFObject_Bool*>(GetDictEntry(parms, "BlackIs1", PDFKind_Bool)))
            info.blackIs1 = b->value != 0;
    }

    const PDFObject_Array* spaceArray = nullptr;
    if (auto* name = static_cast<PDFObject_Name*>(GetDictEntry(dict, "ColorSpace", PDFKind_Name)))
    {
        info.colorSpace = name->value;
    }
    else if (auto* array = static_cast<PDFObject_Array*>(GetDictEntry(dict, "ColorSpace", PDFKind_Array));
             array && array->items.size() >= 2)
    {
        // Kept for the separation test further down, which needs the whole array.
        spaceArray = array;
        const PDFObject* head = array->items.first();
        const QByteArray kind = head && head->kind == PDFKind_Name
                                    ? static_cast<const PDFObject_Name*>(head)->value
                                    : QByteArray();
        if (kind == "ICCBased")
        {
            const PDFObject* second = array->items.at(1);
            if (!second || second->kind != PDFKind_Reference)
                return false;
            const PDFObject* profile = ResolveObject(static_cast<const PDFObject_Reference*>(second)->object);
            if (!profile || profile->kind != PDFKind_Stream)
                return false;
            // The profile itself is not read; its Alternate entry names a plain space to use
            // instead. Without that name colorSpace stays empty and the byte count decides below.
            const PDFObject* alternate =
                static_cast<const PDFObject_Stream*>(profile)->dict->Value(QByteArrayLiteral("Alternate"));
            if (alternate && alternate->kind == PDFKind_Name)
                info.colorSpace = static_cast<const PDFObject_Name*>(alternate)->value;
        }
        else if (kind == "Indexed")
        {
            // The items are told apart by kind, not by position: a reference to a stream is the
            // colour table, a name is the space its colours are in.
            for (qsizetype i = 1; i < array->items.size(); ++i)
            {
                const PDFObject* item = array->items.at(i);
                if (!item)
                    continue;
                if (item->kind == PDFKind_Reference)
                {
                    const PDFObject* target =
                        ResolveObject(static_cast<const PDFObject_Reference*>(item)->object);
                    if (target && target->kind == PDFKind_Stream && info.bitsPerComponent == 8)
                    {
                        // A borrowed pointer: the stream must outlive `info`, since DecodeImage
                        // reads the colours from it later.
                        info.palette = static_cast<const PDFObject_Stream*>(target);
                        info.colorSpace = QByteArrayLiteral("Indexed");
                    }
                }
                else if (item->kind == PDFKind_Name)
                {
                    const QByteArray& base = static_cast<const PDFObject_Name*>(item)->value;
                    if (base == "DeviceCMYK")
                        info.paletteBase = QByteArrayLiteral("CMYK");
                    else if (base == "DeviceRGB")
                        info.paletteBase = QByteArrayLiteral("RGB");
                }
            }
        }
    }
    if (info.colorSpace.isEmpty())
    {
        // Without a usable colour space the data size tells how many components there are: at 100
        // x 50 pixels, 5000 bytes mean grey and 15000 mean RGB. Any other size leaves the space
        // empty, and DecodeImage then gives up unless the image is one-bit or in a codec it reads.
        // The factors are widened first so that the product cannot overflow 32 bits.
        const qint64 pixels = qint64(info.width) * qint64(info.height);
        if (data.size() == pixels)
        {
            info.colorSpace = QByteArrayLiteral("DeviceGray");
            // One byte per pixel may also be the amount of black ink, which runs the other way
            // from grey; DecodeImage inverts such an image.
            info.separationBlack = IsSeparationBlack(spaceArray);
        }
        else if (data.size() == pixels * 3)
        {
            info.colorSpace = QByteArrayLiteral("DeviceRGB");
        }
    }
    return true;
}

QByteArray AITranslator::BuildCcittTiff(const ImageInfo& info, const QByteArray& data)
{
    QByteArray tiff;
    // 122 is the offset at which the image data starts: 8 bytes of header, 2 for the entry count,
    // 9 entries of 12 bytes and 4 for the link to a next directory. A new entry changes both the 9
    // and the 122, here and in tag 273.
    tiff.reserve(122 + data.size());
    tiff.append("II", 2);
    PutLittle16(tiff, 42);
    // The directory starts at byte 8, right behind the header.
    PutLittle32(tiff, 8);
    PutLittle16(tiff, 9);
    auto entry = [&tiff](quint16 tag, quint16 type, quint32 value)
    {
        PutLittle16(tiff, tag);
        PutLittle16(tiff, type);
        PutLittle32(tiff, 1);
        // The value field has four bytes. Written low byte first, a Short lands in the first two
        // of them, where TIFF expects it.
        PutLittle32(tiff, value);
    };
    constexpr quint16 Short = 3;
    constexpr quint16 Long = 4;
    entry(256, Long, quint32(info.width));
    entry(257, Long, quint32(info.height));
    entry(258, Short, 1);
    // A negative K means Group 4 coding, TIFF compression 4; otherwise the data is marked as Group
    // 3.
    entry(259, Short, info.ccittK < 0 ? 4 : 3);
    entry(262, Short, info.blackIs1 ? 1 : 0);
    entry(273, Long, 122);
    entry(277, Short, 1);
    // The whole height in one strip, so that a single offset and a single byte count describe the
    // data.
    entry(278, Long, quint32(info.height));
    entry(279, Long, quint32(data.size()));
    // Zero ends the chain of directories.
    PutLittle32(tiff, 0);
    tiff.append(data);
    return tiff;
}

QImage AITranslator::DecodeImage(const ImageInfo& info, const QByteArray& data)
{
    const int w = info.width;
    const int h = info.height;
    const qint64 size = data.size();
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    QImage result;

    if (info.filter == "DCTDecode" || info.filter == "DCT")
    {
        result.loadFromData(data, "JPEG");
        // A JPEG carries its own size, which may differ from the dictionary's, so the picture is
        // measured again after loading.
        if (!result.isNull() && !UsableSize(result.width(), result.height()))
            result = QImage();
    }
    else if (info.filter == "CCITTFaxDecode" || info.filter == "CCF")
    {
        // The TIFF header is built from the dictionary's numbers, so here the test can come before
        // loading.
        if (!UsableSize(w, h))
            return QImage();
        result.loadFromData(BuildCcittTiff(info, data), "TIFF");
    }
    else if (info.filter == "JPXDecode" || info.filter == "JBIG2Decode")
    {
        // These codecs are not decoded here; the caller gets a null image and imports nothing.
        return QImage();
    }
    else if (!UsableSize(w, h))
    {
        return QImage();
    }
    else if (info.bitsPerComponent == 1)
    {
        // Rows start on whole bytes: a width of 10 takes 2 bytes.
        const qint64 rowBytes = (qint64(w) + 7) / 8;
        // Short data is refused, longer data is accepted. The row loop relies on this to stay
        // within the buffer.
        if (size < rowBytes * h)
            return QImage();
        result = GreyImage(w, h);
        for (int y = 0; y < h && !result.isNull(); ++y)
        {
            const uchar* row = bytes + y * rowBytes;
            uchar* out = result.scanLine(y);
            // The leftmost pixel is the highest bit: x = 10 reads byte 1 with mask 0x20.
            for (int x = 0; x < w; ++x)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    else if (info.colorSpace == "DeviceRGB" && info.bitsPerComponent == 8)
    {
        const qint64 rowBytes = qint64(w) * 3;
        const bool predicted = info.predictor >= 10;
        // Predictors from 10 up are PNG's and put one byte with the row's filter type ahead of the
        // pixels.
        const qint64 stride = predicted ? rowBytes + 1 : rowBytes;
        if (size < stride * h)
            return QImage();
        result = GreyImage(w, h);
        // The row above the first one counts as all zeros, so `previous` must start that way.
        QByteArray current(rowBytes, '\0'), previous(rowBytes, '\0');
        for (int y = 0; y < h && !result.isNull(); ++y)
        {
            const uchar* row = bytes + y * stride;
            const uchar* pixels = row;
            if (predicted)
            {
                std::copy(row + 1, row + 1 + rowBytes, reinterpret_cast<uchar*>(current.data()));
                // The type is read for each row, since rows may use different ones.
                UnpredictRow(row[0], reinterpret_cast<uchar*>(current.data()),
                             reinterpret_cast<const uchar*>(previous.constData()), rowBytes, 3);
                pixels = reinterpret_cast<const uchar*>(current.constData());
            }
            uchar* out = result.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = uchar(RgbToGray(pixels + 3 * x));
            // The restored row becomes the row above for the next turn. The other buffer is
            // overwritten in full by the next copy, so its old content does not matter.
            if (predicted)
                std::swap(current, previous);
        }
    }
    else if (info.colorSpace == "DeviceGray" && info.bitsPerComponent == 8)
    {
        const qint64 pixels = qint64(w) * h;
        const qint64 padded = (qint64(w) / 4 * 4 + 4);
        if (size == pixels || size >= padded * h)
        {
            // An exact pixel count means rows without padding; other sizes that reach this branch
            // are read with the padded stride.
            const qint64 stride = size == pixels ? w : padded;
            result = GreyImage(w, h);
            for (int y = 0; y < h && !result.isNull(); ++y)
                std::copy(bytes + y * stride, bytes + y * stride + w, result.scanLine(y));
        }
        else if (size == (qint64(w) + 1) * h)
        {
            result = GreyImage(w, h);
            QByteArray current(w + 1, '\0'), previous(w + 1, '\0');
            for (int y = 0; y < h && !result.isNull(); ++y)
            {
                const uchar* row = bytes + y * (qint64(w) + 1);
                // With a PNG predictor the extra byte is the filter type ahead of the pixels.
                // Otherwise the pixels come first and the byte behind them is ignored.
                if (info.predictor >= 10)
                {
                    auto* cur = reinterpret_cast<uchar*>(current.data());
                    std::copy(row + 1, row + 1 + w, cur);
                    UnpredictRow(row[0], cur, reinterpret_cast<const uchar*>(previous.constData()), w, 1);
                    std::copy(cur, cur + w, result.scanLine(y));
                    std::swap(current, previous);
                }
                else
                {
                    std::copy(row, row + w, result.scanLine(y));
                }
            }
        }
        else
        {
            return QImage();
        }
    }
    else if (info.colorSpace == "DeviceCMYK" && info.bitsPerComponent == 8)
    {
        const qint64 rowBytes = qint64(w) * 4;
        bool predicted = false;
        // The size must match one of the two layouts exactly, whereas the RGB branch accepts
        // surplus bytes.
        if (size == rowBytes * h)
            predicted = false;
        else if (size == (rowBytes + 1) * h && info.predictor >= 10)
            predicted = true;
        else
            return QImage();
        const qint64 stride = predicted ? rowBytes + 1 : rowBytes;
        result = GreyImage(w, h);
        QByteArray current(rowBytes + 4, '\0'), previous(rowBytes + 4, '\0');
        for (int y = 0; y < h && !result.isNull(); ++y)
        {
            const uchar* pixels = bytes + y * stride;
            if (predicted)
            {
                // The input is const and may not be restored in place, so the row is copied
                // without its type byte first.
                auto* cur = reinterpret_cast<uchar*>(current.data());
                std::copy(pixels + 1, pixels + 1 + rowBytes, cur);
                UnpredictRow(pixels[0], cur, reinterpret_cast<const uchar*>(previous.constData()), rowBytes,
                             4);
                pixels = cur;
            }
            uchar* out = result.scanLine(y);
            for (int x = 0; x < w; ++x)
                out[x] = uchar(CmykToGray(pixels + 4 * x));
            if (predicted)
                std::swap(current, previous);
        }
    }
    else if (info.colorSpace == "Indexed" && info.bitsPerComponent == 8 && info.palette)
    {
        if (size < qint64(w) * h)
            return QImage();
        const QByteArray& table = info.palette->data;
        const auto* entries = reinterpret_cast<const uchar*>(table.constData());
        // A table whose base was not recognised is read as RGB.
        const int entryBytes = info.paletteBase == "CMYK" ? 4 : 3;
        result = GreyImage(w, h);
        int maxIndex = 0;
        for (int y = 0; y < h && !result.isNull(); ++y)
        {
            const uchar* row = bytes + qint64(y) * w;
            uchar* out = result.scanLine(y);
            for (int x = 0; x < w; ++x)
            {
                // A colour must lie wholly inside the table: an RGB table of 30 bytes holds
                // entries 0 to 9, and index 10 would need 33 bytes.
                const int index = row[x];
                maxIndex = std::max(maxIndex, index);
                // A sample past the palette has no colour: black.
                if (qint64(index + 1) * entryBytes > table.size())
                    out[x] = 0;
                else
                    out[x] = uchar(entryBytes == 4 ? CmykToGray(entries + index * 4)
                                                   : RgbToGray(entries + index * 3));
            }
        }
        if (DebugLogEnabled)
            qDebug() << "maxIndex" << maxIndex;
    }
    else
    {
        return QImage();
    }
    // Separation samples give the amount of ink, so 255 is black and 0 is bare paper; grey needs
    // the opposite.
    if (!result.isNull() && info.separationBlack)
        result.invertPixels();
    return result;
}

qint64 AITranslator::ImagePixelLimit()
{
    // The reader refuses a picture whose 32-bit form would pass its limit
    // in megabytes (0: no limit).
    const qint64 megabytes = QImageReader::allocationLimit();
    if (megabytes <= 0)
        return MaxImagePixels;
    // Four bytes to the pixel: a limit of 256 MB allows 67108864 pixels, unless MaxImagePixels is
    // lower.
    return std::min<qint64>(MaxImagePixels, megabytes * 1024 * 1024 / 4);
}

bool AITranslator::ImageSizeAllowed(qint64 width, qint64 height, const QString& what)
{
    // Sizes of zero or less are not too large, so they pass without a warning. For raw samples
    // DecodeImage turns them down later.
    if (width <= 0 || height <= 0 || UsableSize(width, height))
        return true;
    // One image drawn again and again is named once; past a few names
    // the rest are counted in one line.
    const QByteArray key = what.toUtf8() + ' ' + QByteArray::number(width) + 'x' + QByteArray::number(height);
    // The key joins label and size, so a repeat is still refused but adds no second warning.
    if (refusedImagesNamed.contains(key))
        return false;
    refusedImagesNamed.insert(key);
    // Counts different images, not drawings of them. The first MaxImageWarnings get a line each,
    // the next one triggers the summary line, and later ones are silent.
    ++imagesRefused;
    if (imagesRefused <= MaxImageWarnings)
        warnings.append(QStringLiteral("%1 of %2 x %3 pixels was not imported: an image may have at most %4 pixels "
                                       "and sides of at most %5")
                            .arg(what)
                            .arg(width)
                            .arg(height)
                            .arg(ImagePixelLimit())
                            .arg(MaxImageSide));
    else if (imagesRefused == MaxImageWarnings + 1)
        warnings.append(QStringLiteral("More images too large to import were left out"));
    return false;
}

bool AITranslator::ImageStreamTooLarge(const PDFObject_Dictionary* dict)
{
    if (!dict)
        return false;
    // Answers true solely for a stream marked as an image with positive direct integers for both
    // sides. Where anything is missing or of another kind it says false and leaves the decision to
    // the later checks.
    const PDFObject* subtype = dict->Value(QByteArrayLiteral("Subtype"));
    if (!subtype || subtype->kind != PDFKind_Name || static_cast<const PDFObject_Name*>(subtype)->value != "Image")
        return false;
    const PDFObject* width = dict->Value(QByteArrayLiteral("Width"));
    const PDFObject* height = dict->Value(QByteArrayLiteral("Height"));
    if (!width || !height || width->kind != PDFKind_Int || height->kind != PDFKind_Int)
        return false;
    const qint64 w = static_cast<const PDFObject_Int*>(width)->value;
    const qint64 h = static_cast<const PDFObject_Int*>(height)->value;
    return w > 0 && h > 0 && !UsableSize(w, h);
}

bool AITranslator::ImageFitsBudget(const ImageInfo& info) const
{
    // Checked before decoding: an image drawn again and again after the
    // limit is reached is not decoded each time.
    if (!budget)
        return true;
    // One byte per pixel, the size of a grey picture; a picture with a mask takes four. Nothing is
    // taken from the budget here: MakeBitmapShape charges the real size. The lower bound of 1
    // keeps sizes of zero or less from making the product zero or negative.
    const qint64 pixels = qint64(std::max(info.width, 1)) * qint64(std::max(info.height, 1));
    return budget->remaining > 0 && budget->Allows(pixels);
}

BitmapShape* AITranslator::ImportImageXObject(const PDFObject_Dictionary* dict, const QByteArray& data,
                                              const QByteArray& name)
{
    ImageInfo info;
    if (!ReadImageInfo(dict, data, info))
        return nullptr;
    const QString what = name.isEmpty() ? QStringLiteral("An image")
                                        : QStringLiteral("Image %1").arg(QString::fromLatin1(name));
    // Both tests come before the mask and the picture are decoded, so a refused image costs no
    // pixel memory.
    if (!ImageSizeAllowed(info.width, info.height, what) || !ImageFitsBudget(info))
        return nullptr;
    QImage mask;
    // The soft mask is an image of its own with its own dictionary. If it cannot be read or
    // decoded, `mask` stays null and the picture is imported without it.
    if (auto* maskStream = static_cast<PDFObject_Stream*>(GetDictEntry(dict, "SMask", PDFKind_Stream)))
    {
        ImageInfo maskInfo;
        if (ReadImageInfo(maskStream->dict, maskStream->data, maskInfo))
            mask = DecodeImage(maskInfo, maskStream->data);
    }
    QImage image = DecodeImage(info, data);
    if (image.isNull())
        return nullptr;
    // The mask is applied pixel by pixel without scaling, so it must have the picture's exact
    // size; one that differs, or has colours, is ignored.
    if (!mask.isNull() && mask.size() == image.size() && mask.allGray())
    {
        const QImage grey = mask.convertToFormat(QImage::Format_Grayscale8);
        // The grey format has no room for alpha. ARGB32 keeps colours unmultiplied, so the alpha
        // byte can be replaced alone: FF808080 with a mask value of 40 becomes 40808080.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
        {
            auto* px = reinterpret_cast<QRgb*>(image.scanLine(y));
            const uchar* a = grey.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                px[x] = (px[x] & 0x00FFFFFFu) | (QRgb(a[x]) << 24);
        }
    }
    return MakeBitmapShape(image, pageOrigin);
}

BitmapShape* AITranslator::MakeBitmapShape(const QImage& image, const Point2& origin)
{
    // Callers may pass on the null image of a failed decode and get null back. A shape that is
    // returned belongs to the caller.
    if (image.isNull())
        return nullptr;
    // Decoded pictures count against the import's limit like decoded data.
    if (budget && !budget->Spend(image.sizeInBytes()))
        return nullptr;
    QImage flipped = image.mirrored(false, true);
    // 1000 dots per metre make one pixel one millimetre, the scale on which toUnit below divides
    // by the pixel counts.
    flipped.setDotsPerMeterX(1000);
    flipped.setDotsPerMeterY(1000);
    auto* bitmap = new BitmapShape;
    // No one else holds the shape yet, so it is deleted here. The budget spent on it is not given
    // back.
    if (!bitmap->SetImage(flipped, false, false, false))
    {
        delete bitmap;
        return nullptr;
    }
    if (LayerTablesReady())
        bitmap->layer = GetCutSetting(0, true);
    const AppPrefs* prefs = GetAppPrefs();
    // Without preferences nothing is mirrored.
    const float mx = prefs && prefs->DeviceMirrorX ? -1.0f : 1.0f;
    const float my = prefs && prefs->DeviceMirrorY ? -1.0f : 1.0f;
    const float w = float(flipped.width());
    const float h = float(flipped.height());
    // The bitmap's frame is centred: first onto the unit square of image space.
    const XForm toCorner(1, 0, 0, 1, bitmap->HalfWidth, bitmap->HalfHeight);
    // A picture 200 pixels wide runs from 0 to 200 after toCorner and from 0 to 1 after this step,
    // which is the square that the PDF matrix expects.
    const XForm toUnit(1.0f / w, 0, 0, 1.0f / h, 0, 0);
    const XForm toMillimetres(MillimetresPerPoint * mx, 0, 0, MillimetresPerPoint * my, 0, 0);
    const XForm toOrigin(1, 0, 0, 1, origin.x, origin.y);
    // The factors take effect from left to right: corner, unit square, current matrix in points,
    // millimetres with mirroring, origin. The origin comes last and so is neither scaled nor
    // mirrored; a matrix that scales by 72 makes the picture 25.4 mm wide.
    bitmap->SetTransform(toCorner * toUnit * ctm * toMillimetres * toOrigin);
    bitmap->InvalidateGeometry();
    return bitmap;
}

void AITranslator::ImportInlineImage(const PDFObject_Dictionary* owner, const QByteArray& content,
                                     qsizetype& position)
{
    Q_UNUSED(owner);
    ImageInfo info;
    const char* p = content.constData();
    const qsizetype n = content.size();
    // Reads line by line until the ID token. If none comes, `position` ends up at the end of the
    // content and no shape is made.
    while (position < n)
    {
        const qsizetype start = position;
        qsizetype end = start;
        while (end < n && p[end] != '\r' && p[end] != '\n')
            ++end;
        position = end;
        // A carriage return with a line feed is one line break and is stepped over as a pair.
        if (position < n)
            position += (p[position] == '\r' && position + 1 < n && p[position + 1] == '\n') ? 2 : 1;
        QByteArray line(p + start, end - start);
        TrimLine(line);
        QList<QByteArray> tokens;
        SplitContentLine(line, tokens);
        for (qsizetype i = 0; i < tokens.size(); ++i)
        {
            QByteArray token = tokens.at(i);
            // Strings and arrays run on over the following tokens.
            if ((token.startsWith('(') && !token.endsWith(')')) ||
                (token.startsWith('[') && !token.endsWith(']')))
            {
                // Joins the parts with single spaces: "[0" and "1]" become "[0 1]". A missing
                // close bracket takes in the rest of the line's tokens.
                const char close = token.startsWith('(') ? ')' : ']';
                while (i + 1 < tokens.size() && !token.endsWith(close))
                    token += ' ' + tokens.at(++i);
            }
            // Looked up after the joining, because that moves `i` to the last part of the token.
            const QByteArray value = i + 1 < tokens.size() ? tokens.at(i + 1) : QByteArray();
            if (token == "ID")
            {
                const qsizetype dataStart = std::min(start + 3, n);
                qsizetype stop = -1;
                for (qsizetype k = dataStart; k + 1 < n; ++k)
                {
                    // Image bytes may contain the letters EI by chance, so they count as the end
                    // mark only before white space or at the end of the content.
                    if (p[k] == 'E' && p[k + 1] == 'I' &&
                        (k + 2 == n || p[k + 2] == ' ' || p[k + 2] == '\n' || p[k + 2] == '\r' ||
                         p[k + 2] == '\t' || p[k + 2] == '\f'))
                    {
                        stop = k;
                        break;
                    }
                }
                const qsizetype dataEnd = stop >= 0 ? stop : n;
                // `position` moves past the image whether or not it can be used, so that the
                // caller does not read its bytes as drawing commands. Without an end mark the rest
                // of the content belongs to the image.
                position = stop >= 0 ? stop + 2 : n;
                // A refused image becomes a null one, for which MakeBitmapShape returns null; the
                // data is copied and decoded only after both tests.
                const QImage image =
                    ImageSizeAllowed(info.width, info.height, QStringLiteral("An inline image")) &&
                            ImageFitsBudget(info)
                        ? DecodeImage(info, content.mid(dataStart, dataEnd - dataStart))
                        : QImage();
                BitmapShape* bitmap = MakeBitmapShape(image, pageOrigin);
                // The shape is handed to the current group. Without a group nothing would own it,
                // so it is deleted; deleting null does nothing.
                if (bitmap && currentGroup)
                    currentGroup->AddChild(bitmap, false);
                else
                    delete bitmap;
                return;
            }
            // Text that is no number gives 0, a size from which DecodeImage makes no picture out
            // of raw samples.
            if (token == "/W")
                info.width = value.toInt();
            else if (token == "/H")
                info.height = value.toInt();
            else if (token == "/BPC")
                info.bitsPerComponent = value.toInt();
            else if (token == "/CS" && value == "/RGB")
                info.colorSpace = QByteArrayLiteral("DeviceRGB");
            else if (token == "/F" && value == "/DCT")
                info.filter = QByteArrayLiteral("DCTDecode");
            else
                continue;
            // Steps over the value just used. Unknown keys skip this line, so their value is
            // looked at as a token of its own.
            ++i;
        }
    }
}
