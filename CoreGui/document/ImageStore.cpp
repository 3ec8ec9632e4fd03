/*
 * Keeps one copy of each distinct picture through three maps that change together: hash to image,
 * image back to hash, and hash to use count. Intern and Acquire add uses and Release takes them
 * off, while Clear moves images still in use to a second table counted by pointer. An image is
 * therefore in the hash maps or in that table, not in both. A process-wide table behind a mutex
 * finds a live store again by its serial number.
 */
#include "CoreGui/document/ImageStore.h"

#include "CoreGui/settings/AppPrefs.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{
// Starting at 1 leaves 0 free to mean no store, which FromSerial relies on.
std::atomic<quint64> g_nextSerial{1};
// A reader's worker looks up the store of its own document while the
// window thread makes and drops documents of its own.
std::mutex g_liveStoresLock;
// Callers hold g_liveStoresLock for as long as they use the returned table.
QHash<quint64, ImageStore*>& LiveStores()
{
    static QHash<quint64, ImageStore*> stores;
    return stores;
}
} // namespace

ImageStore::ImageStore()
    : serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed)),
      hasher(std::make_unique<QCryptographicHash>(QCryptographicHash::Md5))
{
    const std::lock_guard<std::mutex> lock(g_liveStoresLock);
    LiveStores().insert(serial, this);
}

ImageStore::~ImageStore()
{
    {
        // The entry goes before any image is deleted, so FromSerial can no longer hand out a store
        // that is being torn down.
        const std::lock_guard<std::mutex> lock(g_liveStoresLock);
        LiveStores().remove(serial);
    }
    qDeleteAll(hashToImage);
    // These images left hashToImage when Clear ran, so no pointer is deleted twice.
    for (auto it = detachedUses.cbegin(); it != detachedUses.cend(); ++it)
        delete it.key();
}

bool ImageStore::SharingEnabled()
{
    const AppPrefs* prefs = GetAppPrefs();
    return prefs && prefs->ImageDataSharing;
}

QString ImageStore::HashImage(const QImage& image)
{
    hasher->reset();
    hasher->addData(QString::number(image.width()).toUtf8());
    hasher->addData(QString::number(image.height()).toUtf8());
    hasher->addData(QString::number(image.devicePixelRatio()).toUtf8());

    const QImage::Format format = image.format();
    const qsizetype rowBytes = (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)
                                   ? qsizetype(4) * image.width()
                                   : qsizetype(image.width());
    // For 1-bit images the row count runs past the row into the next one;
    // that stays, but nothing past the end of the pixel buffer is read.
    const char* bits = reinterpret_cast<const char*>(image.constBits());
    const qsizetype total = image.sizeInBytes();
    const qsizetype stride = image.bytesPerLine();
    for (int y = 0; y < image.height(); ++y)
    {
        const qsizetype offset = stride * y;
        // QImage pads rows to 32 bits, so a 1-bit image 100 wide and 10 high has 16-byte rows and
        // 160 bytes in all, while rowBytes is 100. Row 3 starts at 48 and gives 100 bytes, row 4
        // starts at 64 and gives the 96 left, row 9 gives the last 16.
        const qsizetype n = std::min(rowBytes, total - offset);
        if (n > 0)
            hasher->addData(QByteArrayView(bits + offset, n));
    }

    const QString key = QString::fromLatin1(hasher->result().toHex());
    hasher->reset();
    return key;
}

// A new picture ends at two uses when addUse is true: one entered for its present owner and one
// added for the result. With addUse false it ends at one, and an image already held under its key
// keeps its count.
QImage* ImageStore::Intern(QImage* image, QString& key, bool addUse)
{
    if (!image)
        return nullptr;

    if (!SharingEnabled())
        return addUse ? new QImage(*image) : image;

    // A held image keeps the key it was entered under, even if its pixels
    // were touched since.
    auto known = imageToHash.constFind(image);
    QString k = known != imageToHash.cend() ? known.value() : HashImage(*image);

    auto existing = hashToImage.constFind(k);
    if (existing != hashToImage.cend())
    {
        if (existing.value() != image)
        {
            ++useCount[k];
            key = k;
            return existing.value();
        }
    }
    else
    {
        // An image whose key Clear forgot keeps the uses it still has.
        const int32_t carried = detachedUses.take(image);
        // An image detached with 3 uses comes back with 3, or with 4 once addUse has added its
        // own.
        hashToImage.insert(k, image);
        imageToHash.insert(image, k);
        useCount.insert(k, carried > 0 ? carried : 1);
    }

    if (addUse)
        ++useCount[k];
    key = k;
    return image;
}

// The sharing preference is not asked here, so uses counted before it was switched off can still
// be given back.
bool ImageStore::Release(QImage* image)
{
    if (!image)
        return false;

    auto known = imageToHash.find(image);
    if (known != imageToHash.end())
    {
        // A copy, because erasing the imageToHash entry destroys the string and the key is still
        // needed for hashToImage.
        const QString k = known.value();
        auto count = useCount.find(k);
        if (--count.value() <= 0)
        {
            imageToHash.erase(known);
            hashToImage.remove(k);
            useCount.erase(count);
            delete image;
        }
        return true;
    }

    auto detached = detachedUses.find(image);
    if (detached != detachedUses.end())
    {
        if (--detached.value() <= 0)
        {
            detachedUses.erase(detached);
            delete image;
        }
        return true;
    }
    return false;
}

QImage* ImageStore::Acquire(const QString& key)
{
    auto it = hashToImage.constFind(key);
    if (it == hashToImage.cend())
        return nullptr;
    // The lookup comes first because operator[] would create a count for an unknown key.
    ++useCount[key];
    return it.value();
}

void ImageStore::Clear()
{
    // The counts are looked up by key, so this has to run before the maps are emptied.
    for (auto it = hashToImage.cbegin(); it != hashToImage.cend(); ++it)
        detachedUses.insert(it.value(), useCount.value(it.key()));
    hashToImage.clear();
    imageToHash.clear();
    useCount.clear();
}

// Numbers only images that have a key; detached ones get no id. Pictures interned later have none
// until this runs again.
void ImageStore::AssignSaveIds()
{
    saveIdByHash.clear();
    hashBySaveId.clear();
    int id = 0;
    for (auto it = hashToImage.cbegin(); it != hashToImage.cend(); ++it)
        saveIdByHash.insert(it.key(), QString::number(id++));
}

bool ImageStore::Holds(const QImage* image) const
{
    QImage* p = const_cast<QImage*>(image);
    return imageToHash.contains(p) || detachedUses.contains(p);
}

int32_t ImageStore::UseCount(const QString& key) const
{
    return useCount.value(key, 0);
}

ImageStore* ImageStore::FromSerial(quint64 number)
{
    if (!number)
        return nullptr;
    const std::lock_guard<std::mutex> lock(g_liveStoresLock);
    return LiveStores().value(number, nullptr);
}
