#pragma once

#include <QMap>
#include <QtGlobal>
#include <QString>

#include <cstdint>
#include <memory>

class QCryptographicHash;
class QImage;

// The document's decoded images, each distinct picture held once and counted
// by use, keyed by an MD5 of its size and pixel rows.
//
// Ownership is decided by one question: does the store hold the pointer
// (Holds)? If so the store owns it, every holder has one counted use and gives
// it back with Release; the image is deleted at the last Release. Any image
// the store does not hold belongs to whoever has the pointer. So a holder
// letting go calls Release and deletes the image itself only when that
// returns false.
class ImageStore
{
public:
    ImageStore();
    ~ImageStore();  // deletes every image still held
    ImageStore(const ImageStore&) = delete;
    ImageStore& operator=(const ImageStore&) = delete;

    // 32 lower-case hex digits: MD5 of width, height and device pixel ratio as
    // decimal text, then the first N bytes of every row (N = 4 x width for
    // RGB32 and ARGB32, else width). Resolution does not enter the key.
    QString HashImage(const QImage& image);

    // Returns the image the caller keeps from now on.
    // addUse false: the caller owns image (a new picture). The result is image
    //   itself, now held by the store with one use, or an identical stored
    //   image with one more use; when the result differs from image the
    //   caller lets go of image.
    // addUse true: image belongs to someone else (a clone's source). The
    //   result carries a use of its own and image stays with its owner.
    // With sharing off nothing is recorded and key is left alone: addUse false
    // returns image (still the caller's), addUse true returns a new copy that
    // the caller owns (pixels stay implicitly shared).
    QImage* Intern(QImage* image, QString& key, bool addUse);

    // Gives back one use; true when the store holds image (the caller must
    // not delete it), false for images the store does not know.
    bool Release(QImage* image);

    // The stored image of key with one more use, or null.
    QImage* Acquire(const QString& key);

    // Forgets every key. Images still in use stay owned by the store until
    // their last Release, so holders that shared one never end up owning it
    // twice.
    void Clear();

    // Gives the stored keys the save ids "0", "1", ... in ascending key order.
    void AssignSaveIds();

    bool Holds(const QImage* image) const;

    // Every store alive in the process has a number of its own. A holder
    // keeps the number of the store it took a use from and finds that store
    // again only while it lives (on any thread; the store itself belongs to
    // the thread of its document).
    quint64 Serial() const { return serial; }
    static ImageStore* FromSerial(quint64 serial);
    int32_t UseCount(const QString& key) const;  // 0 for unknown keys

    // Filled by AssignSaveIds for the writer, and by the reader.
    QMap<QString, QString>& SaveIdByHash() { return saveIdByHash; }
    QMap<QString, QString>& HashBySaveId() { return hashBySaveId; }

private:
    static bool SharingEnabled();

    quint64 serial = 0;
    std::unique_ptr<QCryptographicHash> hasher;
    QMap<QString, QImage*> hashToImage;
    QMap<QImage*, QString> imageToHash;
    QMap<QString, int32_t> useCount;
    QMap<QString, QString> saveIdByHash;
    QMap<QString, QString> hashBySaveId;
    // Images whose key Clear forgot while they were in use, with their uses.
    QMap<QImage*, int32_t> detachedUses;
};
