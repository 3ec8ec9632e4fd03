/*
 * Tests library files from end to end: creating, loading, saving, renaming, removing, importing
 * and copying graphics, and the list of open libraries. Most tests build a file with MakeLibrary,
 * change it through ArtLibrary, then load it into a second object or read it with the Python
 * reader, so that the bytes on disk are checked and not just memory. Broken files are put together
 * byte by byte with RawLibrary. Message boxes and the name prompt are answered from queues that a
 * test fills before the call that will ask. The folder lasts for the whole run, while preferences,
 * boxes and queues are fresh for each test.
 */
#include "CoreGui/document/GroupShape.h"
#include "CoreGui/document/PathShape.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/LayerTables.h"
#include "widgets/ArtLibrary.h"

#include "support/ArtLibraryFixtures.h"
#include "support/TestSupport.h"
#include "support/WidgetFakes.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace
{
QStringList EntryNames(const ArtLibrary& library)
{
    QStringList names;
    for (const ArtLibraryEntry& e : library.entries)
        names.append(e.name);
    return names;
}

// Limits the size of any file this process writes, as a full disk would.
class FileSizeLimit
{
public:
    // The signal is ignored before the limit is set: by default SIGXFSZ ends the process, while
    // ignored it lets the write fail with an error that Save can report.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        // Starting from the old values keeps the hard limit as it was. Only the soft limit drops,
        // which the process may raise again later; a lowered hard limit could not be raised
        // without privileges.
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit goes first and the handler second, so at no moment is the small limit in force
        // with the default signal action.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool Ok() const { return m_ok; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
};

// Hidden and system files are listed too, so a temporary file left behind by a failed save shows
// up when two listings are compared.
QStringList FolderEntries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}
} // namespace

class TestArtLibraryFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The global preferences pointer refers to this object between init and cleanup, so it must
    // outlive every call that reads the preferences.
    std::unique_ptr<AppPrefs> m_prefs;
    std::unique_ptr<RecordingBoxes> m_boxes;
    QList<QStringList> m_prompts; // title, prompt, max length, offered name
    QStringList m_promptAnswers;  // a null string cancels

    // The folder is shared by all tests, and some file names are used more than once, cut.kwart
    // for every data row. A test therefore writes the files it needs and does not rely on finding
    // a name unused.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

    // A new library file with the graphics named, each a w x h rectangle.
    bool MakeLibrary(ArtLibrary& library, const QString& file, const QStringList& names, float w = 20.0f,
                     float h = 10.0f)
    {
        // Create has to start an empty library even where a file of that name remains from an
        // earlier row; namesAreCutTo52Units would otherwise find more than one entry.
        if (!library.Create(Path(file)))
            return false;
        for (const QString& n : names)
        {
            // The library takes no ownership of the shape: it is freed at the end of each round,
            // before Save writes the graphic from the bytes kept in memory.
            std::unique_ptr<PathShape> shape(RectanglePath(5.0f, 5.0f, w, h));
            if (!library.AddShapes({shape.get()}, n))
                return false;
        }
        return library.Save();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        InitLayerTables();
        // The prompt handler captures this test object, so cleanupTestCase has to replace it
        // before the object goes away.
        SetArtNamePrompt(
            [this](const QString& title, const QString& prompt, int maxLength, QString& name)
            {
                // Recorded before the answer is written, since name carries the offered name in
                // and the chosen name out.
                m_prompts.append({title, prompt, QString::number(maxLength), name});
                // An unexpected prompt counts as cancelled, so a test that queued too few answers
                // fails instead of waiting for input.
                if (m_promptAnswers.isEmpty())
                    return false;
                const QString answer = m_promptAnswers.takeFirst();
                if (answer.isNull())
                    return false;
                name = answer;
                return true;
            });
    }
    void cleanupTestCase()
    {
        SetArtNamePrompt({});
        FreeLayerTables();
    }
    void init()
    {
        m_prefs = std::make_unique<AppPrefs>();
        SetAppPrefs(m_prefs.get());
        m_boxes = std::make_unique<RecordingBoxes>();
        m_prompts.clear();
        m_promptAnswers.clear();
    }
    void cleanup()
    {
        ArtLibraries::CloseAll();
        m_boxes.reset();
        // The global pointer is cleared before the object it points to is deleted; the other order
        // would leave it dangling for a moment.
        SetAppPrefs(nullptr);
        m_prefs.reset();
    }

    void newLibraryIsEightBytes()
    {
        ArtLibrary library;
        QVERIFY(library.Create(Path("New Shapes.kwart")));
        QCOMPARE(library.name, QStringLiteral("New Shapes"));
        // An empty library is a header alone: the directory offset 8, high byte first, then a
        // count of 0. The directory would start right where the header ends.
        QCOMPARE(ReadBytes(Path("New Shapes.kwart")), QByteArray("\0\0\0\x08\0\0\0\0", 8));
        ArtLibrary again;
        QVERIFY(again.Load(Path("New Shapes.kwart")));
        QVERIFY(again.entries.isEmpty());
        QVERIFY(again.fileTime.isValid());
        // A file that is not there makes Load fail, even on an object that has loaded another one
        // before.
        QVERIFY(!again.Load(Path("absent.kwart")));
    }

    void pythonReadsOurFiles()
    {
        ArtLibrary library;
        const QString fiftyTwo = QString(52, QLatin1Char('n'));
        QVERIFY(MakeLibrary(library, "ours.kwart", {"Star", "Item10", "Item9", fiftyTwo}));
        QString error;
        const QJsonObject file = ReadLibraryWithPython(Path("ours.kwart"), error);
        QVERIFY2(!file.isEmpty(), qPrintable(error));
        QCOMPARE(file.value("count").toInt(), 4);
        const QJsonArray entries = file.value("entries").toArray();
        QStringList names;
        // Walks the file in directory order. Each entry must start where the one before ended, so
        // a gap, an overlap or blobs stored in another order breaks the chain at the first wrong
        // offset.
        qint64 expectedOffset = 8;
        for (const QJsonValue& v : entries)
        {
            const QJsonObject e = v.toObject();
            names.append(e.value("name").toString());
            // Contiguous from byte 8, the data right behind its thumbnail.
            QCOMPARE(e.value("thumbOffset").toInteger(), expectedOffset);
            QCOMPARE(e.value("dataOffset").toInteger(), expectedOffset + e.value("thumbLength").toInteger());
            expectedOffset = e.value("dataOffset").toInteger() + e.value("dataLength").toInteger();
            QVERIFY(e.value("png").toBool());
            // The length of the unpacked document must equal the length declared in front of the
            // packed data.
            QCOMPARE(e.value("documentLength").toInteger(), e.value("declared").toInteger());
            QCOMPARE(e.value("root").toString(), QStringLiteral("KerfwerksShapes"));
            QCOMPARE(e.value("width").toDouble(), 20.0);
            QCOMPARE(e.value("height").toDouble(), 10.0);
        }
        QCOMPARE(file.value("directory").toInteger(), expectedOffset);
        // Each directory record takes 136 bytes and nothing follows the last, so four entries add
        // 544 bytes to the directory's offset.
        QCOMPARE(file.value("size").toInteger(), expectedOffset + 4 * 136);
        // In natural order; the 52-unit name fills its field without a 0.
        QCOMPARE(names, (QStringList{"Item9", "Item10", fiftyTwo, "Star"}));
        QCOMPARE(entries.at(2).toObject().value("units").toInt(), 52);

        ArtLibrary back;
        QVERIFY(back.Load(Path("ours.kwart")));
        QCOMPARE(EntryNames(back), names);
    }

    void ourReaderLoadsPythonFiles()
    {
        const QByteArray document = "<?xml version=\"1.0\"?>\n<KerfwerksShapes FormatVersion=\"1\"/>\n";
        const QByteArray thumb = SolidPng(Qt::red, 16);
        // Deliberately out of order and of mixed case. Sorted, index 1 is "b" with width 12.5 and
        // height 25, and index 3 is "c10", which plain text order would put before "c9".
        QJsonArray items;
        for (const auto& [n, w] :
             QList<QPair<QString, double>>{{"b", 12.5}, {"A", 3.0}, {"c10", 7.0}, {"c9", 1.0}})
            items.append(QJsonObject{{"name", n},
                                     {"thumbnail", QString::fromLatin1(thumb.toBase64())},
                                     {"document", QString::fromLatin1(document.toBase64())},
                                     {"width", w},
                                     {"height", 2.0 * w}});
        QString error;
        const QByteArray bytes = WriteLibraryWithPython(items, error);
        QVERIFY2(!bytes.isEmpty(), qPrintable(error));
        QVERIFY(WriteBytes(Path("python.kwart"), bytes));

        ArtLibrary library;
        QVERIFY(library.Load(Path("python.kwart")));
        QCOMPARE(EntryNames(library), (QStringList{"A", "b", "c9", "c10"}));
        QCOMPARE(library.entries.at(1).width, 12.5f);
        QCOMPARE(library.entries.at(1).height, 25.0f);
        QByteArray read;
        QVERIFY(library.ReadThumbnail(3, read));
        QCOMPARE(read, thumb);
        // The last argument chooses the form: true unpacks the document, false returns the stored
        // bytes, which qUncompress can read because they begin with the length it expects.
        QVERIFY(library.ReadShapeData(0, read, true));
        QCOMPARE(read, document);
        QVERIFY(library.ReadShapeData(0, read, false));
        QCOMPARE(qUncompress(read), document);

        // Saving it keeps every graphic, now in natural order.
        QVERIFY(library.Save());
        const QJsonObject saved = ReadLibraryWithPython(Path("python.kwart"), error);
        QCOMPARE(saved.value("count").toInt(), 4);
        QCOMPARE(saved.value("entries").toArray().at(3).toObject().value("name").toString(),
                 QStringLiteral("c10"));
        QCOMPARE(saved.value("entries").toArray().at(3).toObject().value("documentLength").toInteger(),
                 qint64(document.size()));
    }

    void namesAreCutTo52Units_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        const QString sixty = QString(60, QLatin1Char('x'));
        QTest::newRow("60 characters") << sixty << sixty.left(52);
        QTest::newRow("52 stay whole") << sixty.left(52) << sixty.left(52);
        // A pair of surrogates across the 52nd unit goes whole.
        const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // two code units
        // 51 units and a pair make 53. A cut at 52 would keep half of the pair, which is no valid
        // character, so the stored name ends at 51. In the next row 50 and 2 make exactly 52 and
        // all of it stays.
        const QString across = QString(51, QLatin1Char('y')) + clef;
        QTest::newRow("pair across the limit") << across << QString(51, QLatin1Char('y'));
        QTest::newRow("pair inside the limit")
            << QString(50, QLatin1Char('z')) + clef << QString(50, QLatin1Char('z')) + clef;
    }

    void namesAreCutTo52Units()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        ArtLibrary library;
        QVERIFY(MakeLibrary(library, "cut.kwart", {name}));
        // The name is already cut in memory when it is added, not just in the file, so the entry
        // is called the same before and after loading.
        QCOMPARE(EntryNames(library), QStringList{stored});
        ArtLibrary back;
        QVERIFY(back.Load(Path("cut.kwart")));
        QCOMPARE(EntryNames(back), QStringList{stored});
    }

    void duplicateNamesLoadOnce()
    {
        const QByteArray blob(4, 'x');
        // Two blobs of 4 bytes fill bytes 8 to 15, and the directory starts at 16. The records
        // differ only in the case of their names, which counts as the same name.
        const QByteArray bytes = RawLibrary(
            16, 2, blob + blob, {{"Star", 8, 2, 10, 2, 1.0, 1.0}, {"STAR", 12, 2, 14, 2, 2.0, 2.0}});
        QVERIFY(WriteBytes(Path("dup.kwart"), bytes));
        MessageCapture capture(true);
        ArtLibrary library;
        QVERIFY(library.Load(Path("dup.kwart")));
        QCOMPARE(EntryNames(library), QStringList{"Star"});
        // Width 1 belongs to the first record, so the first one wins and the later one is dropped
        // without failing the load.
        QCOMPARE(library.entries.at(0).width, 1.0f);
        QVERIFY(capture.DebugTexts().contains(
            QStringLiteral("Duplicate ArtLib entry?  This shouldn't happen - ") + Path("dup.kwart")));
    }

    void refusedDirectories_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray blobs(8, 'b'); // bytes 8..15
        // The sound record that the others vary: thumbnail in bytes 8 to 11, data in 12 to 15,
        // ending exactly at the directory at 16. Each bad row should differ from it in one point,
        // or it no longer shows which check refused it.
        const RawRecord good{"ok", 8, 4, 12, 4, 1.0, 1.0};
        QTest::newRow("directory before byte 8") << RawLibrary(4, 0, blobs, {});
        QTest::newRow("directory past the end") << RawLibrary(1000, 0, blobs, {});
        QTest::newRow("negative count") << RawLibrary(16, -1, blobs, {good});
        // Two records need 272 bytes from byte 16, but only one record of 136 is there.
        QTest::newRow("more records than fit") << RawLibrary(16, 2, blobs, {good});
        // The product of count and record size has to be formed in 64 bits: 0x7fffffff times 136
        // wraps to -136 in 32 bits and would seem to fit.
        QTest::newRow("huge count") << RawLibrary(16, 0x7fffffff, blobs, {good});
        RawRecord early = good;
        early.thumbOffset = 4;
        QTest::newRow("thumbnail in the header") << RawLibrary(16, 1, blobs, {early});
        RawRecord into = good;
        // Data from 12 with length 5 ends at 17, one byte inside the directory.
        into.dataLength = 5;
        QTest::newRow("data into the directory") << RawLibrary(16, 1, blobs, {into});
        RawRecord negative = good;
        negative.thumbLength = -4;
        QTest::newRow("negative length") << RawLibrary(16, 1, blobs, {negative});
        RawRecord overflow = good;
        // In 32 bits the sum 0xffffffe0 reads as -32, which lies below the directory and would
        // pass a plain end check. The sum must be taken in a wider type.
        overflow.dataOffset = 0x7ffffff0;
        overflow.dataLength = 0x7ffffff0;
        QTest::newRow("offset plus length overflows") << RawLibrary(16, 1, blobs, {overflow});
        QTest::newRow("shorter than a header") << QByteArray("\0\0\0", 3);
    }

    void refusedDirectories()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(WriteBytes(Path("bad.kwart"), bytes));
        ArtLibrary library;
        // A failed load must not leave entries of an earlier library behind, as their offsets
        // would then be applied to the wrong file.
        library.entries.append(ArtLibraryEntry{QStringLiteral("stale")});
        QVERIFY(!library.Load(Path("bad.kwart")));
        QVERIFY(library.entries.isEmpty());
        QVERIFY(!ArtLibraries::Open(Path("bad.kwart")));
        QCOMPARE(ArtLibraries::Count(), 0);
        // The same file with a sound directory loads.
        QVERIFY(WriteBytes(Path("good.kwart"),
                           RawLibrary(16, 1, QByteArray(8, 'b'), {{"ok", 8, 4, 12, 4, 1, 1}})));
        QVERIFY(library.Load(Path("good.kwart")));
    }

    void removalsLeaveContiguousBlobs()
    {
        ArtLibrary library;
        QVERIFY(MakeLibrary(library, "compact.kwart", {"a", "b", "c", "d"}));
        // Taken before the removals, since afterwards these entries are gone; the expected file
        // size is worked out from them.
        const qint32 bLength = library.entries.at(1).thumbLength + library.entries.at(1).dataLength;
        const qint32 dLength = library.entries.at(3).thumbLength + library.entries.at(3).dataLength;
        const qint64 before = QFileInfo(Path("compact.kwart")).size();
        // The higher index goes first, so that index 1 still means "b". Two entries then remain,
        // which puts index 2 out of range.
        QVERIFY(library.RemoveEntry(3));
        QVERIFY(library.RemoveEntry(1));
        QVERIFY(!library.RemoveEntry(2));
        QVERIFY(!library.RemoveEntry(-1));
        QVERIFY(library.Save());
        QString error;
        const QJsonObject file = ReadLibraryWithPython(Path("compact.kwart"), error);
        QVERIFY2(!file.isEmpty(), qPrintable(error));
        const QJsonArray entries = file.value("entries").toArray();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).toObject().value("name").toString(), QStringLiteral("a"));
        QCOMPARE(entries.at(1).toObject().value("name").toString(), QStringLiteral("c"));
        qint64 next = 8;
        for (const QJsonValue& v : entries)
        {
            const QJsonObject e = v.toObject();
            QCOMPARE(e.value("thumbOffset").toInteger(), next);
            QCOMPARE(e.value("dataOffset").toInteger(), next + e.value("thumbLength").toInteger());
            QCOMPARE(e.value("root").toString(), QStringLiteral("KerfwerksShapes"));
            next = e.value("dataOffset").toInteger() + e.value("dataLength").toInteger();
        }
        QCOMPARE(file.value("directory").toInteger(), next);
        // The file shrinks by both blobs and by two records, 272 bytes. A save that only dropped
        // the records would leave the blobs as dead space.
        QCOMPARE(file.value("size").toInteger(), before - bLength - dLength - 2 * 136);
        // Memory holds the new offsets.
        QCOMPARE(library.entries.at(1).thumbOffset,
                 qint32(entries.at(1).toObject().value("thumbOffset").toInt()));
    }

    void renaming()
    {
        ArtLibrary library;
        QVERIFY(MakeLibrary(library, "rename.kwart", {"apple", "star", "zebra"}));
        int index = -1;
        // Only the case changes, so the sole match for the new name is the entry itself, and that
        // is no clash. Taking the name of another entry, in whatever case, is refused.
        QVERIFY(library.RenameEntry(1, QStringLiteral("Star"), &index));
        QCOMPARE(index, 1);
        QCOMPARE(EntryNames(library), (QStringList{"apple", "Star", "zebra"}));
        QVERIFY(!library.RenameEntry(1, QStringLiteral("ZEBRA")));
        QVERIFY(!library.RenameEntry(5, QStringLiteral("free")));
        // The entry moves from 0 to 1, as "yak" sorts between "Star" and "zebra". Callers holding
        // an index must go on with the one returned here.
        QVERIFY(library.RenameEntry(0, QStringLiteral("yak"), &index));
        QCOMPARE(index, 1);
        QCOMPARE(EntryNames(library), (QStringList{"Star", "yak", "zebra"}));
        // The stored bytes follow at the next save.
        QVERIFY(library.Save());
        ArtLibrary back;
        QVERIFY(back.Load(Path("rename.kwart")));
        QCOMPARE(EntryNames(back), (QStringList{"Star", "yak", "zebra"}));
        QByteArray doc;
        QVERIFY(back.ReadShapeData(1, doc, true));
        QVERIFY(doc.contains("KerfwerksShapes"));

        // A pending graphic renamed keeps its bytes.
        std::unique_ptr<PathShape> shape(RectanglePath(0, 0, 3, 4));
        QVERIFY(back.AddShapes({shape.get()}, QStringLiteral("new")));
        // The entry and its pending bytes must both take the new name; if they no longer matched,
        // the save could not find the data of "aaa".
        QVERIFY(back.RenameEntry(back.FindEntry(QStringLiteral("new")), QStringLiteral("aaa")));
        QVERIFY(back.Save());
        ArtLibrary third;
        QVERIFY(third.Load(Path("rename.kwart")));
        QCOMPARE(EntryNames(third).first(), QStringLiteral("aaa"));
        QCOMPARE(third.entries.first().width, 3.0f);
        QVERIFY(third.ReadShapeData(0, doc, true));
    }

    void readOnlyFilesRefuseChanges()
    {
        ArtLibrary library;
        QVERIFY(MakeLibrary(library, "locked.kwart", {"one", "two"}));
        ArtLibrary other;
        // Its entry "three" clashes with nothing in the target, so the refused copy below can only
        // come from the read-only state and not from a question about names.
        QVERIFY(MakeLibrary(other, "source.kwart", {"three"}));
        const QByteArray before = ReadBytes(Path("locked.kwart"));
        const QString svg = Path("drawing.svg");
        QVERIFY(WriteBytes(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10mm\" height=\"10mm\" "
                                "viewBox=\"0 0 10 10\"><rect width=\"5\" height=\"5\"/></svg>"));
        {
            ReadOnlyFile lock(Path("locked.kwart"));
            QVERIFY2(lock.Holds(), "the file could not be made read-only");
            QVERIFY(!library.CanWrite());
            std::unique_ptr<PathShape> shape(RectanglePath(0, 0, 1, 1));
            QVERIFY(!library.AddShapes({shape.get()}, QStringLiteral("new")));
            QVERIFY(!library.RemoveEntry(0));
            QVERIFY(!library.RenameEntry(0, QStringLiteral("uno")));
            QVERIFY(!library.ImportFile(svg));
            QVERIFY(!library.CopyEntryFrom(other, 0));
            // Every change has to be refused before memory is altered, or the object would show
            // entries that its file cannot take.
            QVERIFY(!library.Save());
            QCOMPARE(EntryNames(library), (QStringList{"one", "two"}));
            QCOMPARE(ReadBytes(Path("locked.kwart")), before);
        }
        QVERIFY(library.CanWrite());
    }

    void failedSaveLeavesTheFile()
    {
        ArtLibrary library;
        QVERIFY(MakeLibrary(library, "full.kwart", {"kept"}));
        const QByteArray before = ReadBytes(Path("full.kwart"));
        // A graphic whose bytes do not fit what the disk has left.
        auto* big = new GroupShape;
        // Positions and sizes vary from child to child, which leaves less to gain from packing.
        // The check on the pending size makes sure that more than 2000 bytes remain, twice the
        // room allowed below.
        for (int i = 0; i < 400; ++i)
            big->AddChild(RectanglePath(float(i), float(i % 7), 1.0f + float(i % 5), 2.0f), true);
        std::unique_ptr<Shape> owner(big);
        QVERIFY(library.AddShapes({big}, QStringLiteral("big")));
        const qint64 pending = library.PendingSize();
        QVERIFY(pending > 2000);
        const QStringList filesBefore = FolderEntries(m_dir.path());
        {
            // The limit covers the whole process, so it is held for one Save only. It leaves room
            // for the old file and 1000 bytes more: the write starts well and fails partway, which
            // is the case of interest.
            FileSizeLimit limit(rlim_t(before.size() + 1000));
            QVERIFY(limit.Ok());
            QVERIFY(!library.Save());
        }
        QCOMPARE(ReadBytes(Path("full.kwart")), before);
        QCOMPARE(FolderEntries(m_dir.path()), filesBefore);
        // Memory is as it was: the addition still pending, the old offsets kept.
        QCOMPARE(EntryNames(library), (QStringList{"big", "kept"}));
        QCOMPARE(library.PendingSize(), pending);
        // "kept" still has the offset it has in the untouched file, directly behind the header.
        // Offsets may be replaced only after the new file is in place, or later reads would fetch
        // the wrong bytes.
        QCOMPARE(library.entries.at(1).thumbOffset, qint32(8));
        // With room again the same save goes through.
        QVERIFY(library.Save());
        ArtLibrary back;
        QVERIFY(back.Load(Path("full.kwart")));
        QCOMPARE(EntryNames(back), (QStringList{"big", "kept"}));
    }

    void addedGraphicsAreCopies()
    {
        ArtLibrary library;
        QVERIFY(library.Create(Path("copies.kwart")));
        std::unique_ptr<PathShape> shape(RectanglePath(100.0f, 200.0f, 30.0f, 15.0f));
        const XForm before = shape->transform;
        QVERIFY(!library.AddShapes({}, QStringLiteral("nothing")));
        QVERIFY(library.AddShapes({shape.get()}, QStringLiteral("rect")));
        // The clash ignores case, and AddShapes refuses it by itself without asking; the box is
        // part of importing and copying.
        QVERIFY(!library.AddShapes({shape.get()}, QStringLiteral("RECT")));
        QCOMPARE(shape->transform, before);
        QCOMPARE(shape->parent, nullptr);
        // The graphic's own size, not stretched to the origin.
        QCOMPARE(library.entries.at(0).width, 30.0f);
        QCOMPARE(library.entries.at(0).height, 15.0f);
        // Offset 0 marks an entry not yet in the file. No saved blob can have it, as the header
        // takes the first 8 bytes.
        QCOMPARE(library.entries.at(0).thumbOffset, 0);
        const ArtLibraryAddition& added = library.additions.at(0);
        // With one addition the pending size is its bytes and 1 more, so it is above zero whenever
        // something waits to be saved, and Save brings it back to 0.
        QCOMPARE(library.PendingSize(), 1 + added.thumbnail.size() + added.data.size());
        QCOMPARE(QImage::fromData(added.thumbnail).size(), QSize(256, 256));
        QByteArray doc;
        QVERIFY(library.ReadShapeData(0, doc, true)); // pending: from memory
        QVERIFY(doc.contains("FormatVersion=\"1\""));
        QVERIFY(library.Save());
        QCOMPARE(library.PendingSize(), 0);
        QVERIFY(library.entries.at(0).thumbOffset >= 8);
    }

    void oversizedDocumentsAreRefused()
    {
        // Data whose length field says 1 GiB.
        QByteArray data("\x40\x00\x00\x00", 4);
        data += QByteArray(12, 'z');
        // The data field is 4 length bytes and 12 of filler, 16 in all, which puts the directory
        // at 24. The thumbnail has length 0 and shares the data's offset, which the loader
        // accepts.
        const QByteArray bytes = RawLibrary(8 + 16, 1, data, {{"bomb", 8, 0, 8, 16, 1, 1}});
        QVERIFY(WriteBytes(Path("bomb.kwart"), bytes));
        ArtLibrary library;
        QVERIFY(library.Load(Path("bomb.kwart")));
        QByteArray doc;
        // The declared length is checked before any memory is set aside for the result. The stored
        // form can still be read, because that needs no unpacking.
        QVERIFY(!library.ReadShapeData(0, doc, true));
        QVERIFY(library.ReadShapeData(0, doc, false));
        QCOMPARE(doc, data);
        QVERIFY(!library.ReadShapeData(1, doc, false));
    }

    void nameClashes()
    {
        ArtLibrary target;
        // The sizes tell the graphics apart where the names cannot: 5 x 5 is the one in place, 7 x
        // 3 the one copied in.
        QVERIFY(MakeLibrary(target, "target.kwart", {"logo"}, 5.0f, 5.0f));
        ArtLibrary source;
        QVERIFY(MakeLibrary(source, "source.kwart", {"Logo"}, 7.0f, 3.0f));

        // Skip (also what Escape gives): nothing changes.
        m_boxes->choices = {2};
        QVERIFY(!target.CopyEntryFrom(source, 0));
        QCOMPARE(m_boxes->boxes.size(), 1);
        // This refers into the list of recorded boxes, so it must not be used after the next call
        // that can show one.
        const RecordingBoxes::Box& box = m_boxes->boxes.at(0);
        QCOMPARE(box.title, QStringLiteral("Name already in use"));
        QCOMPARE(box.text,
                 QStringLiteral("That name is already in use.\nWould you like to skip this file, rename "
                                "it, or replace the existing one?"));
        QCOMPARE(box.buttons, (QStringList{"Rename", "Replace", "Skip"}));
        QCOMPARE(box.defaultIndex, 2);
        QCOMPARE(box.picture, AlertPicture_Warning);
        QCOMPARE(EntryNames(target), QStringList{"logo"});

        // Rename: asked for a name, then asked again while it is in use.
        m_boxes->choices = {0, 0};
        // "LOGO" is still taken by "logo", so it is turned down and the second answer is used.
        // Both queues hold two answers for the two rounds.
        m_promptAnswers = {QStringLiteral("LOGO"), QStringLiteral("logo 2")};
        QVERIFY(target.CopyEntryFrom(source, 0));
        QCOMPARE(m_prompts.size(), 2);
        QCOMPARE(m_prompts.at(0), (QStringList{"Enter new name", "Name:", "52", "Logo"}));
        QCOMPARE(EntryNames(target), (QStringList{"logo", "logo 2"}));
        QCOMPARE(target.entries.at(1).width, 7.0f);
        // Loaded without a Save call in between: CopyEntryFrom writes the target file itself,
        // whereas ImportFile leaves its graphic pending.
        ArtLibrary back;
        QVERIFY(back.Load(Path("target.kwart")));
        QCOMPARE(EntryNames(back), (QStringList{"logo", "logo 2"}));

        // Replace: the old graphic gives way, once the copy is saved.
        m_boxes->choices = {1};
        QVERIFY(target.CopyEntryFrom(source, 0));
        // The replacing graphic brings its own spelling, "Logo", and does not take over the old
        // one.
        QCOMPARE(EntryNames(target), (QStringList{"Logo", "logo 2"}));
        QCOMPARE(target.entries.at(0).height, 3.0f);
        QVERIFY(back.Load(Path("target.kwart")));
        QCOMPARE(back.entries.at(0).name, QStringLiteral("Logo"));
        QCOMPARE(back.entries.at(0).height, 3.0f);
    }

    void replacedGraphicComesBackWhenTheImportFails()
    {
        ArtLibrary library;
        QVERIFY(MakeLibrary(library, "restore.kwart", {"drawing"}));
        const QByteArray before = ReadBytes(Path("restore.kwart"));
        // A file that imports nothing at all: no clash is asked.
        QVERIFY(WriteBytes(Path("drawing.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
        m_boxes->choices = {1};
        library.ImportFile(Path("drawing.svg"));
        QCOMPARE(EntryNames(library), QStringList{"drawing"});

        // Replace chosen, then the addition refused (nothing to add): the old
        // graphic is back and the file was never touched.
        QString name = QStringLiteral("drawing");
        bool proceed = false;
        m_boxes->choices = {1};
        // ResolveNameClash takes the old entry out of the list straight away and lets the caller
        // go on. If the addition then fails, the caller must call RestoreReplaced, or the next
        // save would drop the old graphic.
        library.ResolveNameClash(name, proceed);
        QVERIFY(proceed);
        QVERIFY(library.entries.isEmpty());
        QVERIFY(!library.AddShapes({}, name));
        library.RestoreReplaced();
        QCOMPARE(EntryNames(library), QStringList{"drawing"});
        QCOMPARE(ReadBytes(Path("restore.kwart")), before);
        QByteArray doc;
        // The restored entry must again lead to its stored bytes, not merely show its name.
        QVERIFY(library.ReadShapeData(0, doc, true));
    }

    void importFiles()
    {
        ArtLibrary library;
        QVERIFY(library.Create(Path("imports.kwart")));
        const QString longName = QString(60, QLatin1Char('L'));
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40mm\" height=\"20mm\" "
                               "viewBox=\"0 0 40 20\"><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                               "<rect x=\"30\" y=\"10\" width=\"10\" height=\"10\"/></svg>";
        QVERIFY(WriteBytes(Path(longName + ".svg"), svg));
        QString name;
        QVERIFY(library.ImportFile(Path(longName + ".svg"), &name));
        // The caller gets the name as stored, cut to 52 units, and not the 60 of the file name;
        // only this name finds the entry again.
        QCOMPARE(name, longName.left(52));
        QCOMPARE(EntryNames(library), QStringList{longName.left(52)});
        // Both rectangles, 40 x 20 between them.
        QVERIFY(std::fabs(library.entries.at(0).width - 40.0f) < 0.01f);
        QVERIFY(std::fabs(library.entries.at(0).height - 20.0f) < 0.01f);
        QVERIFY(library.PendingSize() > 0);
        QVERIFY(library.Save());

        // An unreadable file: the import's own message, no graphic.
        QVERIFY(!library.ImportFile(Path("absent.svg")));
        QCOMPARE(m_boxes->Titles(), QStringList{"Open failed"});
    }

    void openLibrariesList()
    {
        ArtLibrary a;
        QVERIFY(MakeLibrary(a, "Shapes10.kwart", {"x"}));
        ArtLibrary b;
        QVERIFY(MakeLibrary(b, "Shapes9.kwart", {"y"}));
        QVERIFY(QDir().mkpath(Path("elsewhere")));
        // A second file with the same base name in another folder, never opened; it serves to ask
        // for a path that matches by name alone.
        QVERIFY(QFile::copy(Path("Shapes9.kwart"), Path("elsewhere/Shapes9.kwart")));

        QVERIFY(ArtLibraries::Open(Path("Shapes10.kwart")));
        QVERIFY(ArtLibraries::Open(Path("Shapes9.kwart")));
        QVERIFY(!ArtLibraries::Open(Path("Shapes9.kwart")));
        QVERIFY(!ArtLibraries::Open(Path("missing.kwart")));
        QCOMPARE(ArtLibraries::Count(), 2);
        QCOMPARE(ArtLibraries::At(0)->name, QStringLiteral("Shapes9"));
        QCOMPARE(ArtLibraries::IndexOf(ArtLibraries::At(1)), 1);
        // Find: the exact path, else the first library of that name.
        QCOMPARE(ArtLibraries::Find(Path("elsewhere/Shapes9.kwart")), ArtLibraries::At(0));
        QCOMPARE(ArtLibraries::Find(Path("other.kwart")), nullptr);

        ArtLibraries::StorePaths();
        // Paths are stored in list order, by name, and not in the order they were opened.
        QCOMPARE(m_prefs->ArtLibraries, (QStringList{Path("Shapes9.kwart"), Path("Shapes10.kwart")}));

        QVERIFY(!ArtLibraries::ReloadChanged());
        // Another program adds a graphic and the file's time moves on.
        ArtLibrary outside;
        QVERIFY(outside.Load(Path("Shapes10.kwart")));
        std::unique_ptr<PathShape> shape(RectanglePath(0, 0, 1, 1));
        QVERIFY(outside.AddShapes({shape.get()}, QStringLiteral("added")));
        QVERIFY(outside.Save());
        QFile touched(Path("Shapes10.kwart"));
        // ReadWrite keeps the contents, where opening for writing alone would empty the file; the
        // time can be set only while the file is open.
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(
            touched.setFileTime(QDateTime::currentDateTime().addSecs(10), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(ArtLibraries::ReloadChanged());
        QCOMPARE(EntryNames(*ArtLibraries::At(1)), (QStringList{"added", "x"}));
        // The reload must also take over the new file time, or each later call would load the same
        // file again.
        QVERIFY(!ArtLibraries::ReloadChanged());

        // Close looks a library up as Find does: the path is not open, so the one named Shapes9 is
        // closed. The second call finds neither path nor name and returns false.
        QVERIFY(ArtLibraries::Close(Path("elsewhere/Shapes9.kwart")));
        QCOMPARE(ArtLibraries::Count(), 1);
        QVERIFY(!ArtLibraries::Close(Path("Shapes9.kwart")));
        ArtLibraries::StorePaths();
        QCOMPARE(m_prefs->ArtLibraries, QStringList{Path("Shapes10.kwart")});
    }
};

// Thumbnails are drawn as images, so this test needs a full application object and not just the
// core one.
QTEST_MAIN(TestArtLibraryFile)
#include "tst_artlibraryfile.moc"
