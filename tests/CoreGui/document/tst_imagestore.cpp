/*
 * Checks how ImageStore keys pictures by content, shares one QImage among holders, counts their
 * uses and numbers the keys for saving. Most tests publish preferences through PrefsScope, enter
 * heap images with Intern and give each use back with Release, comparing UseCount and Holds along
 * the way. Deletion is observed through a probe, a QImage copy that shares the stored picture's
 * pixel buffer and becomes its only holder once the stored object is gone. Functions ending in
 * _data supply the rows that QtTest feeds to the test of the same name.
 */
#include "CoreGui/document/ImageStore.h"
#include "CoreGui/settings/AppPrefs.h"

#include <QtTest>

#include <algorithm>
#include <memory>

namespace
{
// NoPrefs publishes a null record, which is a different case from a record whose switch is false;
// noSharing runs both and expects the same outcome.
enum class Sharing
{
    NoPrefs,
    Off,
    On
};

// Publishes a preferences record with the wanted switch for one test.
class PrefsScope
{
public:
    // The published pointer is borrowed from the unique_ptr, so the record lives exactly as long
    // as this object. Tests declare the scope before their store, so the store is destroyed first,
    // while the preferences are still published.
    explicit PrefsScope(Sharing mode)
    {
        if (mode != Sharing::NoPrefs)
        {
            prefs = std::make_unique<AppPrefs>();
            prefs->ImageDataSharing = mode == Sharing::On;
        }
        SetAppPrefs(prefs.get());
    }
    // The body runs before the member is destroyed, so the global pointer is cleared before the
    // record it points to is freed.
    ~PrefsScope() { SetAppPrefs(nullptr); }
    // Changes the record already published, without publishing it again. Needs a scope built with
    // Off or On, since NoPrefs leaves the pointer null.
    void SetSharing(bool on) { prefs->ImageDataSharing = on; }

private:
    std::unique_ptr<AppPrefs> prefs;
};

// Gives 32 lowercase hex digits, the form in which the store's keys are compared.
QString Md5Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Takes ints so that values above 127, such as 0xFF, can be listed without a narrowing error; the
// cast to char keeps the low eight bits.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Writes raw bytes into row y, starting at the row's first byte.
void PutRow(QImage& image, int y, const QByteArray& bytes)
{
    // The bytes must fit within bytesPerLine, which may include padding. The non-const scanLine
    // detaches the image first, so copies already handed to a test row keep their pixels.
    std::copy(bytes.cbegin(), bytes.cend(), reinterpret_cast<char*>(image.scanLine(y)));
}

// Each row holds one value, seed + 7 * y modulo 256: Gray(6, 4, 1) has rows of 1, 8, 15 and 22.
// The inner loop runs to bytesPerLine rather than the width, so padding bytes are defined too.
// Equal arguments give equal pictures in separate buffers, which the tests use to make duplicates.
QImage Gray(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < image.bytesPerLine(); ++x)
            image.scanLine(y)[x] = uchar(seed + 7 * y + x);
    return image;
}

// True once nothing but `probe` refers to the pixel buffer it shares with a
// stored image: the stored QImage has been deleted.
bool OnlyHolder(const QImage& probe)
{
    return probe.isDetached();
}
} // namespace

class TestImageStore : public QObject
{
    Q_OBJECT
private slots:
    // Expected keys are the MD5 of width, height and device pixel ratio written as decimal text
    // with no separators, followed by the pixel bytes row by row. A 3x2 image at ratio 1 thus
    // starts with "321".
    void hashLayout_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QString>("expected");

        {
            QImage image(2, 2, QImage::Format_Grayscale8);
            image.fill(0);
            PutRow(image, 0, Bytes({1, 2}));
            PutRow(image, 1, Bytes({3, 4}));
            // Digest of "221" 01 02 03 04 taken with an outside MD5 tool.
            QTest::newRow("pinned grey 2x2") << image << QStringLiteral("475a1f28e1a4021ac000f6ac6cdc95fa");
        }
        {
            // Rows are padded to 4 bytes; the padding must stay out of the key.
            QImage image(3, 2, QImage::Format_Grayscale8);
            // The fourth byte, 0xAA here and 0x55 below, lies past the width of 3; if it were
            // hashed, the key would differ from the expected one.
            PutRow(image, 0, Bytes({10, 20, 30, 0xAA}));
            PutRow(image, 1, Bytes({40, 50, 60, 0x55}));
            QTest::newRow("grey padded rows")
                << image << Md5Hex("321" + Bytes({10, 20, 30, 40, 50, 60}));
        }
        {
            QImage image(2, 1, QImage::Format_RGB32);
            PutRow(image, 0, Bytes({1, 2, 3, 0xFF, 4, 5, 6, 0xFF}));
            QTest::newRow("rgb32 four bytes a pixel")
                << image << Md5Hex("211" + Bytes({1, 2, 3, 0xFF, 4, 5, 6, 0xFF}));
        }
        {
            QImage image(2, 2, QImage::Format_ARGB32);
            PutRow(image, 0, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
            PutRow(image, 1, Bytes({9, 10, 11, 12, 13, 14, 15, 16}));
            QTest::newRow("argb32 four bytes a pixel")
                << image << Md5Hex("221" + Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
        }
        {
            // Only RGB32 and ARGB32 count four bytes a pixel.
            QImage image(2, 1, QImage::Format_ARGB32_Premultiplied);
            // Two pixels fill eight bytes, but a width of 2 counts only the first two, so bytes 3
            // to 8 do not affect this key.
            PutRow(image, 0, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
            QTest::newRow("premultiplied counts width bytes") << image << Md5Hex("211" + Bytes({1, 2}));
        }
        {
            QImage image(2, 2, QImage::Format_RGB888);
            image.fill(0);
            // A row holds six pixel bytes, yet only the first two of each row count: 1, 2 and then
            // 7, 8.
            PutRow(image, 0, Bytes({1, 2, 3, 4, 5, 6}));
            PutRow(image, 1, Bytes({7, 8, 9, 10, 11, 12}));
            QTest::newRow("rgb888 counts width bytes") << image << Md5Hex("221" + Bytes({1, 2, 7, 8}));
        }
        {
            QImage image(2, 1, QImage::Format_Grayscale8);
            PutRow(image, 0, Bytes({1, 2}));
            image.setDevicePixelRatio(2.0);
            QTest::newRow("ratio 2") << image << Md5Hex("212" + Bytes({1, 2}));
            // The row above keeps ratio 2, because QImage is implicitly shared and this setter
            // detaches before changing the ratio. The new ratio enters the text as "1.5", giving
            // "211.5".
            image.setDevicePixelRatio(1.5);
            QTest::newRow("ratio 1.5") << image << Md5Hex("211.5" + Bytes({1, 2}));
        }
        {
            // 1-bit rows are 8 bytes here but the rule counts 40: each row
            // runs on into the next one, and stops at the end of the pixels.
            QImage image(40, 2, QImage::Format_Mono);
            QCOMPARE(image.bytesPerLine(), 8);
            PutRow(image, 0, Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
            PutRow(image, 1, Bytes({9, 10, 11, 12, 13, 14, 15, 16}));
            const QByteArray all = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
            // Row 0 starts at offset 0 and wants 40 bytes but finds 16, so it gives the whole
            // buffer. Row 1 starts at offset 8 and gives the remaining 8, so those bytes are
            // hashed twice.
            QTest::newRow("mono stops at the buffer end") << image << Md5Hex("4021" + all + all.mid(8));
        }
        // A null image has width 0, height 0 and ratio 1, hence "001" with no pixel bytes; hashing
        // it must still yield a key.
        QTest::newRow("null image") << QImage() << Md5Hex("001");
    }

    void hashLayout()
    {
        QFETCH(QImage, image);
        QFETCH(QString, expected);
        ImageStore store;
        // No preferences are published in this test, so computing a key has to work without them.
        QCOMPARE(store.HashImage(image), expected);
        // The hasher starts afresh for every key.
        store.HashImage(Gray(5, 5, 3));
        QCOMPARE(store.HashImage(image), expected);
    }

    // Values are dots per metre. 2834 and 2835 both round to 72 dpi, and 11811 and 11812 to 300
    // dpi; the last row pairs resolutions that differ even after rounding.
    void resolutionDoesNotSplitKeys_data()
    {
        QTest::addColumn<int>("dpmA");
        QTest::addColumn<int>("dpmB");
        QTest::newRow("both 72 dpi") << 2834 << 2835;
        QTest::newRow("both 300 dpi") << 11811 << 11812;
        QTest::newRow("72 and 300 dpi") << 2834 << 11811;
    }

    void resolutionDoesNotSplitKeys()
    {
        QFETCH(int, dpmA);
        QFETCH(int, dpmB);
        PrefsScope prefs(Sharing::On);
        ImageStore store;

        auto* a = new QImage(Gray(6, 4, 1));
        a->setDotsPerMeterX(dpmA);
        a->setDotsPerMeterY(dpmA);
        auto* b = new QImage(a->copy());  // its own pixel buffer
        b->setDotsPerMeterX(dpmB);
        b->setDotsPerMeterY(dpmB);
        // Compared before either image is entered, so equality comes from the hash itself and not
        // from a stored entry.
        QCOMPARE(store.HashImage(*a), store.HashImage(*b));

        QString keyA, keyB;
        QCOMPARE(store.Intern(a, keyA, false), a);
        // Intern hands back the image already stored under the key and adds a use to it. The
        // caller must go on with the returned pointer and still owns b.
        QCOMPARE(store.Intern(b, keyB, false), a);
        QCOMPARE(keyB, keyA);
        QCOMPARE(store.UseCount(keyA), 2);
        QVERIFY(!store.Holds(b));
        delete b;

        // One changed pixel is another picture.
        QImage c = a->copy();
        // Index 5 is the last pixel of the last row. Index 6 would be padding, which the key
        // ignores.
        c.scanLine(3)[5] ^= 1;
        QVERIFY(store.HashImage(c) != keyA);

        // One Release for each of the two Intern calls, both through a, since b never entered the
        // store.
        QVERIFY(store.Release(a));
        QVERIFY(store.Release(a));
    }

    void useCountsAndLastRelease()
    {
        PrefsScope prefs(Sharing::On);
        ImageStore store;

        // Two separately decoded copies of one file.
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(Gray(9, 7, 40).save(&buffer, "PNG"));
        }
        auto* first = new QImage(QImage::fromData(png));
        auto* second = new QImage(QImage::fromData(png));
        QVERIFY(!first->isNull());
        // Shares the pixel buffer with first, so it has to be taken before the store can delete
        // that object. It keeps the pixels readable after the deletion.
        const QImage probe = *first;

        QString key;
        QCOMPARE(store.Intern(first, key, false), first);
        QCOMPARE(key, store.HashImage(*first));
        QCOMPARE(store.UseCount(key), 1);
        QVERIFY(store.Holds(first));

        QString key2;
        QCOMPARE(store.Intern(second, key2, false), first);
        QCOMPARE(key2, key);
        QCOMPARE(store.UseCount(key), 2);
        delete second;  // the duplicate stays its owner's

        // Re-entering the held pointer counts nothing; a clone takes a use.
        QString again;
        QCOMPARE(store.Intern(first, again, false), first);
        QCOMPARE(again, key);
        QCOMPARE(store.UseCount(key), 2);
        QString cloneKey;
        QCOMPARE(store.Intern(first, cloneKey, true), first);
        QCOMPARE(store.UseCount(key), 3);

        // Acquire finds an image by key alone and takes a use, which needs its own Release like
        // those from Intern.
        QCOMPARE(store.Acquire(key), first);
        QCOMPARE(store.UseCount(key), 4);

        // Four uses are held here: first entry, duplicate, clone and Acquire. Three releases bring
        // the count to 3, 2 and 1, and the image must survive each of them.
        for (int left = 3; left >= 1; --left)
        {
            QVERIFY(store.Release(first));
            QCOMPARE(store.UseCount(key), left);
            QVERIFY(!OnlyHolder(probe));
        }
        QVERIFY(store.Release(first));  // last use: deleted
        QVERIFY(OnlyHolder(probe));
        QCOMPARE(store.UseCount(key), 0);
        // The lookup of a dropped key must return null without creating an entry, so the count is
        // read again afterwards.
        QCOMPARE(store.Acquire(key), nullptr);
        QCOMPARE(store.UseCount(key), 0);
    }

    // With the clone flag set, one call accounts for two holders, the original and its clone, so
    // two releases are due even though Intern ran once.
    void cloneOfUnstoredImageEntersWithTwoUses()
    {
        PrefsScope prefs(Sharing::On);
        ImageStore store;
        auto* original = new QImage(Gray(4, 4, 9));
        QString key;
        QCOMPARE(store.Intern(original, key, true), original);
        QCOMPARE(store.UseCount(key), 2);
        QVERIFY(store.Release(original));
        QVERIFY(store.Release(original));
        // The image has been deleted by now, so the pointer serves only as an address to look up.
        QVERIFY(!store.Holds(original));
    }

    void unknownImagesAndKeys()
    {
        PrefsScope prefs(Sharing::On);
        ImageStore store;
        auto* held = new QImage(Gray(3, 3, 1));
        QString key;
        store.Intern(held, key, false);

        // Release goes by pointer and not by content. Matching on the key would take away the use
        // that belongs to held.
        QImage stranger = Gray(3, 3, 1);  // same pixels, never entered
        QVERIFY(!store.Release(&stranger));
        QVERIFY(!store.Release(nullptr));
        QCOMPARE(store.UseCount(key), 1);
        QVERIFY(store.Holds(held));
        QCOMPARE(store.Acquire(QStringLiteral("0123456789abcdef0123456789abcdef")), nullptr);

        // A null image returns null and leaves the caller's key string as it was, even with the
        // clone flag set.
        QString untouched = QStringLiteral("x");
        QCOMPARE(store.Intern(nullptr, untouched, true), nullptr);
        QCOMPARE(untouched, QStringLiteral("x"));
        QVERIFY(store.Release(held));
    }

    // The rows enter the same three pictures in different orders, to show that the ids do not
    // depend on the order of entry.
    void assignSaveIds_data()
    {
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("0 1 2") << QList<int>{0, 1, 2};
        QTest::newRow("2 0 1") << QList<int>{2, 0, 1};
        QTest::newRow("1 2 0") << QList<int>{1, 2, 0};
        QTest::newRow("2 1 0") << QList<int>{2, 1, 0};
    }

    void assignSaveIds()
    {
        QFETCH(QList<int>, order);
        PrefsScope prefs(Sharing::On);
        ImageStore store;

        QList<QImage*> images;
        QStringList keys;
        for (int i : order)
        {
            auto* image = new QImage(Gray(5, 3, 30 * i));
            QString key;
            store.Intern(image, key, false);
            images.append(image);
            keys.append(key);
        }
        // Leftovers are planted in both maps through the references the accessors return.
        // AssignSaveIds must drop them, or the size below would be 4 and the reverse map would not
        // be empty.
        store.SaveIdByHash().insert(QStringLiteral("stale"), QStringLiteral("9"));
        store.HashBySaveId().insert(QStringLiteral("0"), QStringLiteral("stale"));

        store.AssignSaveIds();

        QVERIFY(store.HashBySaveId().isEmpty());
        // Ids follow the sorted keys: the smallest gets "0", the next "1", the last "2". The same
        // set of pictures therefore gets the same ids each time.
        QStringList sorted = keys;
        sorted.sort();
        QCOMPARE(store.SaveIdByHash().size(), 3);
        for (int i = 0; i < sorted.size(); ++i)
            QCOMPARE(store.SaveIdByHash().value(sorted.at(i)), QString::number(i));

        for (QImage* image : images)
            QVERIFY(store.Release(image));
    }

    // Clear forgets the keys; holders that shared an image still share one
    // owner (the store), so none of them ever deletes it.
    void clearForgetsKeysNotOwnership()
    {
        PrefsScope prefs(Sharing::On);
        ImageStore store;
        auto* shared = new QImage(Gray(8, 8, 2));
        auto* single = new QImage(Gray(8, 8, 90));
        const QImage sharedProbe = *shared;
        const QImage singleProbe = *single;
        QString sharedKey, singleKey;
        store.Intern(shared, sharedKey, true);  // two holders
        store.Intern(single, singleKey, false);

        store.Clear();
        QCOMPARE(store.UseCount(sharedKey), 0);
        QCOMPARE(store.UseCount(singleKey), 0);
        QCOMPARE(store.Acquire(sharedKey), nullptr);
        // Ids are given only to images that still have a key, so after Clear none are left to
        // number, although both images are still held.
        store.AssignSaveIds();
        QVERIFY(store.SaveIdByHash().isEmpty());

        // An identical new picture no longer finds the forgotten one.
        auto* fresh = new QImage(Gray(8, 8, 2));
        QString freshKey;
        QCOMPARE(store.Intern(fresh, freshKey, false), fresh);
        QCOMPARE(freshKey, sharedKey);
        QCOMPARE(store.UseCount(freshKey), 1);
        // Fresh and shared have equal content and equal keys but separate counts. Releasing fresh
        // must leave the two uses of shared alone, which the checks below confirm.
        QVERIFY(store.Release(fresh));

        // Both holders give their use back; the store deletes at the last.
        QVERIFY(store.Holds(shared));
        QVERIFY(store.Release(shared));
        QVERIFY(!OnlyHolder(sharedProbe));
        QVERIFY(store.Release(shared));
        QVERIFY(OnlyHolder(sharedProbe));
        QVERIFY(!store.Holds(shared));

        // A forgotten image entered again keeps the uses it still has.
        QString rekey;
        // One use survived Clear and the clone flag adds one, giving 2. Starting over as a new
        // entry would also count 2 for a clone, so the probe check after both releases is what
        // shows the image is really gone.
        QCOMPARE(store.Intern(single, rekey, true), single);
        QCOMPARE(rekey, singleKey);
        QCOMPARE(store.UseCount(singleKey), 2);
        QVERIFY(store.Release(single));
        QVERIFY(store.Release(single));
        QVERIFY(OnlyHolder(singleProbe));
    }

    void noSharing_data()
    {
        // The enum travels as an int, so it needs no metatype registration for QFETCH.
        QTest::addColumn<int>("mode");
        QTest::newRow("no preferences yet") << int(Sharing::NoPrefs);
        QTest::newRow("sharing off") << int(Sharing::Off);
    }

    // Nothing is recorded, and a caller that keeps the image (a clone) gets
    // its own QImage: no two owners of one pointer.
    void noSharing()
    {
        QFETCH(int, mode);
        PrefsScope prefs{Sharing(mode)};
        ImageStore store;

        auto* image = new QImage(Gray(6, 6, 5));
        QString key = QStringLiteral("as before");
        // Without the clone flag the caller gets its own pointer back, the key string stays
        // untouched and ownership does not move to the store.
        QCOMPARE(store.Intern(image, key, false), image);
        QCOMPARE(key, QStringLiteral("as before"));
        QVERIFY(!store.Holds(image));
        QCOMPARE(store.UseCount(store.HashImage(*image)), 0);

        QString cloneKey;
        QImage* clone = store.Intern(image, cloneKey, true);
        QVERIFY(clone);
        QVERIFY(clone != image);
        QVERIFY(cloneKey.isEmpty());
        QCOMPARE(*clone, *image);
        // Only the QImage object is duplicated. The buffer is implicitly shared, so the copy is
        // cheap and either one can be deleted without harming the other.
        QCOMPARE(clone->constBits(), image->constBits());  // pixels still shared
        QVERIFY(!store.Holds(clone));

        // Each owner lets go the usual way: Release refuses, so it deletes.
        QVERIFY(!store.Release(clone));
        delete clone;
        QVERIFY(!store.Release(image));
        delete image;
    }

    void cloneOfStoredImageWithSharingOff()
    {
        PrefsScope prefs(Sharing::On);
        ImageStore store;
        auto* stored = new QImage(Gray(6, 6, 7));
        QString key;
        store.Intern(stored, key, false);

        // Switched off after the image was stored, so the store has to consult the preferences on
        // each Intern and cannot rely on their state at the first one.
        prefs.SetSharing(false);
        QString cloneKey;
        QImage* clone = store.Intern(stored, cloneKey, true);
        QVERIFY(clone != stored);
        // The clone is a separate QImage owned by the caller, so it must not add a use to the
        // stored image.
        QCOMPARE(store.UseCount(key), 1);
        QVERIFY(!store.Release(clone));
        delete clone;
        // Uses taken while sharing was on can still be given back after it is switched off.
        QVERIFY(store.Release(stored));  // the clone's copy left it intact
        QVERIFY(!store.Holds(stored));
    }

    void destructionFreesWhatIsStillHeld()
    {
        PrefsScope prefs(Sharing::On);
        // Declared outside the inner block so that they outlive the store and can be checked after
        // its destructor has run.
        QImage keyedProbe, detachedProbe;
        {
            ImageStore store;
            auto* keyed = new QImage(Gray(4, 4, 1));
            auto* detached = new QImage(Gray(4, 4, 2));
            keyedProbe = *keyed;
            detachedProbe = *detached;
            QString k1, k2;
            store.Intern(detached, k2, true);
            // The order matters: Clear comes between the two entries, so one image is held without
            // a key and the other with one. Each has two uses that are never released, and the
            // destructor must delete both regardless of the count.
            store.Clear();
            store.Intern(keyed, k1, true);
            QVERIFY(!OnlyHolder(keyedProbe));
        }
        QVERIFY(OnlyHolder(keyedProbe));
        QVERIFY(OnlyHolder(detachedProbe));
    }
};

// Runs with a QCoreApplication and no window system, which is enough because QImage needs no GUI
// application.
QTEST_GUILESS_MAIN(TestImageStore)
#include "tst_imagestore.moc"
