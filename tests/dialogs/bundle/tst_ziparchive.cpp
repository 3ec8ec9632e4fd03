// The bundles' zip layer: archives written here are read back by python3's
// zipfile and zipinfo; archives python3 writes (some lying about their
// sizes or CRC) are read here.

#include "dialogs/bundle/ZipArchive.h"

#include "support/BundleFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace BundleFixtures;

// Drives the zip writer, reader and list model through real files, each test in a temporary
// directory of its own. An archive is either written by ZipWriter and judged by outside tools as
// well as the reader, or made by MakeArchive from JSON descriptions and opened by ZipReader, so
// the two classes do not vouch only for each other. The free functions take the reader's address
// and an entry name, and report failure as an empty result or false. A writer has to be closed or
// out of scope before its file is read.
class TestZipArchive : public QObject
{
    Q_OBJECT

private slots:
    void emptyWriterGivesAnEmptyArchive()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("empty.kwzip"));
        {
            // Close is not called here: the file has to be complete once the writer's scope ends,
            // because its size is read right after.
            ZipWriter writer(path);
            QCOMPARE(writer.State(), 1);
        }
        // 22 bytes is a zip's end-of-central-directory record alone: a 4-byte signature and 18
        // bytes of fixed fields, with no archive comment behind them.
        QCOMPARE(QFileInfo(path).size(), 22);
        QString error;
        const QJsonObject info = PythonZipInfo(path, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(info.value("entries").toArray().size(), 0);
        int code = -1;
        const QByteArray listing = RunUnzip(QStringLiteral("zipinfo"), {path}, &code);
        QVERIFY2(listing.contains("Empty zipfile") || listing.contains("0 files"), listing.constData());
        ZipReader reader(path);
        QCOMPARE(reader.State(), 1);
        QCOMPARE(reader.EntryCount(), 0);
    }

    void entriesAreDeflatedUnderUtf8Names()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.kwzip"));
        const QString source = dir.filePath(QStringLiteral("source.bin"));
        QByteArray fileBytes;
        // Writes "0,1,...,96," over and over. A full round is 10 * 2 + 87 * 3 = 281 bytes; 5000
        // numbers are 51 rounds and 53 numbers more, 14331 + 149 = 14480 bytes, repetitive enough
        // to deflate well.
        for (int i = 0; i < 5000; ++i)
            fileBytes += QByteArray::number(i % 97) + ',';
        QVERIFY(WriteFile(source, fileBytes));
        const QByteArray data = QByteArray("hello bundle ").repeated(100);
        {
            ZipWriter writer(path);
            // The non-ASCII name makes the UTF-8 flag matter; without it another tool could decode
            // the name in a legacy code page.
            QVERIFY(writer.AddData(QString::fromUtf8("Ü.ckw"), data));
            QVERIFY(writer.AddFile(QStringLiteral("copy.bin"), source));
            // A missing file is refused at once and the archive stays usable.
            QVERIFY(!writer.AddFile(QStringLiteral("missing.bin"), dir.filePath(QStringLiteral("nope"))));
            QVERIFY(writer.Close());
            // After Close the directory is already written, so a late entry has to be refused; the
            // count of two below shows that neither this one nor the missing file left a trace.
            QVERIFY(!writer.AddData(QStringLiteral("late"), "x"));
        }
        QString error;
        const QJsonObject info = PythonZipInfo(path, error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(info.value("bad").isNull());
        const QJsonArray entries = info.value("entries").toArray();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0)["name"].toString(), QString::fromUtf8("Ü.ckw"));
        QVERIFY(entries.at(0)["utf8"].toBool());
        // Method 8 is deflate in the zip format; 0 would mean stored.
        QCOMPARE(entries.at(0)["method"].toInt(), 8);
        QCOMPARE(entries.at(1)["method"].toInt(), 8);
        QCOMPARE(entries.at(1)["size"].toInt(), fileBytes.size());
        QCOMPARE(PythonEntry(path, QString::fromUtf8("Ü.ckw"), error), data);
        QCOMPARE(PythonEntry(path, QStringLiteral("copy.bin"), error), fileBytes);
        int code = -1;
        RunUnzip(QStringLiteral("unzip"), {QStringLiteral("-t"), path}, &code);
        QCOMPARE(code, 0);

        ZipReader reader(path);
        // The cap of 1 << 20 is far above the entry's 13 * 100 = 1300 bytes. The next read lowers
        // it to 1299, one byte short, and has to give nothing instead of a cut-off entry.
        QCOMPARE(ZipReaderReadEntry(&reader, QString::fromUtf8("Ü.ckw"), 1 << 20), data);
        // The cap compares with the stated size.
        QVERIFY(ZipReaderReadEntry(&reader, QString::fromUtf8("Ü.ckw"), quint64(data.size() - 1)).isEmpty());
        QVERIFY(ZipReaderEntryMatchesFile(&reader, QStringLiteral("copy.bin"), source));
        QVERIFY(!ZipReaderEntryMatchesFile(&reader, QString::fromUtf8("Ü.ckw"), source));
    }

    void readerOfAMissingFileFindsNothing()
    {
        QTemporaryDir dir;
        // Opening fails without an exception, so callers may go on using the reader: the model has
        // no rows, reads are empty and extraction returns false.
        ZipReader reader(dir.filePath(QStringLiteral("none.kwzip")));
        QCOMPARE(reader.State(), 0);
        ZipReaderListModel model(&reader);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(ZipReaderReadEntry(&reader, QStringLiteral("KerfwerksSoftware.json"), 1 << 20).isEmpty());
        QVERIFY(!ZipReaderExtractToFile(&reader, QStringLiteral("a"), dir.filePath(QStringLiteral("a")), 100));
    }

    // InfoReads counts how often entry information is fetched, which makes the cache visible. The
    // time column can be compared exactly because its second, 06, is even: zip's classic time
    // field counts in steps of two seconds.
    void listModelAndInformationCache()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.kwzip"));
        QString error;
        QVERIFY2(MakeArchive(path, {Entry("one.txt", "first"), Entry("two.txt", QByteArray(300, 'x'))}, error),
                 qPrintable(error));
        ZipReader reader(path);
        ZipReaderListModel model(&reader);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.columnCount(), 4);
        const QStringList headers = {"Name", "Size", "Type", "Modified"};
        for (int i = 0; i < 4; ++i)
        {
            QCOMPARE(model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString(), headers.at(i));
            QCOMPARE(model.headerData(i, Qt::Vertical, Qt::DisplayRole).toString(), headers.at(i));
        }
        // From a count of N, two columns of row 1 cost one fetch (N + 1), a third column of that
        // row costs none, and going to row 0 costs one more (N + 2).
        const int before = reader.InfoReads();
        QCOMPARE(model.data(model.index(1, 0), Qt::DisplayRole).toString(), QStringLiteral("two.txt"));
        QCOMPARE(model.data(model.index(1, 1), Qt::DisplayRole).toULongLong(), 300ULL);
        QCOMPARE(reader.InfoReads(), before + 1);
        QCOMPARE(model.data(model.index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("File"));
        QCOMPARE(reader.InfoReads(), before + 1);
        QCOMPARE(model.data(model.index(0, 0), Qt::DisplayRole).toString(), QStringLiteral("one.txt"));
        QCOMPARE(reader.InfoReads(), before + 2);
        // The zip's local time 2026-01-02 03:04:06.
        QCOMPARE(model.data(model.index(0, 3), Qt::DisplayRole).toDateTime(),
                 QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6)));
        // The check box belongs to the name column alone; setData on any other column has to
        // return false, as the last line shows for column 1.
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable));
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(!model.setData(model.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    }

    // Entries whose headers lie: each is refused by every operation, and a
    // failed extraction leaves the file that was there byte for byte.
    void lyingEntriesFail_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QByteArray big(4096, 'a');
        // 7 and 26 share no factor, so the bytes run through all 26 letters (a, h, o, v, c, ...)
        // before they repeat.
        for (int i = 0; i < big.size(); ++i)
            big[i] = char('a' + (i * 7) % 26);
        QJsonObject grows = Entry("e.bin", big);
        // The header says 1024 bytes while the data inflates to 4096, so a reader that trusts the
        // header for its buffer is put to the test.
        grows.insert("declared_size", 1024);
        QTest::newRow("inflates past its size") << grows;
        QJsonObject crc = Entry("e.bin", big);
        crc.insert("crc", 12345);
        QTest::newRow("wrong CRC") << crc;
        QJsonObject storedCrc = Entry("e.bin", big);
        storedCrc.insert("crc", 1);
        // A stored entry is not inflated, so this row shows that the CRC is checked on that path
        // too.
        storedCrc.insert("stored", true);
        QTest::newRow("stored, wrong CRC") << storedCrc;
    }
    void lyingEntriesFail()
    {
        QFETCH(QJsonObject, entry);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.kwzip"));
        QString error;
        QVERIFY2(MakeArchive(path, {entry}, error), qPrintable(error));
        ZipReader reader(path);
        // The lie does not keep the entry out of the listing; it has to be found when the data is
        // read.
        QCOMPARE(reader.EntryCount(), 1);
        // Both stated sizes, 1024 and 4096, are below the cap, so the cap cannot be what refuses
        // the entry.
        QVERIFY(ZipReaderReadEntry(&reader, QStringLiteral("e.bin"), 1 << 20).isEmpty());
        const QString target = dir.filePath(QStringLiteral("keep.json"));
        const QByteArray old = "{\"old\": true}\n";
        QVERIFY(WriteFile(target, old));
        QVERIFY(!ZipReaderExtractToFile(&reader, QStringLiteral("e.bin"), target, 1 << 20));
        QCOMPARE(ReadFile(target), old);
        // Just bad.kwzip and keep.json may be there. Hidden files are counted so that a temporary
        // file left by the failed extraction shows up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void extractionReplacesALinkWithoutFollowingIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.kwzip"));
        QString error;
        QVERIFY2(MakeArchive(path, {Entry("e.txt", "new content"), Entry("zero.txt", "")}, error),
                 qPrintable(error));
        const QString victim = dir.filePath(QStringLiteral("victim.txt"));
        QVERIFY(WriteFile(victim, "precious"));
        const QString target = dir.filePath(QStringLiteral("target.txt"));
        // Creates target as a link that points to victim; extraction that opened target for
        // writing would go through it and overwrite victim.
        QVERIFY(QFile::link(victim, target));
        ZipReader reader(path);
        QVERIFY(ZipReaderExtractToFile(&reader, QStringLiteral("e.txt"), target, 1 << 20));
        QCOMPARE(ReadFile(victim), QByteArray("precious"));
        QVERIFY(!QFileInfo(target).isSymLink());
        QCOMPARE(ReadFile(target), QByteArray("new content"));
        // Over the cap nothing is written.
        QVERIFY(!ZipReaderExtractToFile(&reader, QStringLiteral("e.txt"), victim, 3));
        QCOMPARE(ReadFile(victim), QByteArray("precious"));
        // An empty entry never matches, even an empty file.
        const QString empty = dir.filePath(QStringLiteral("empty.txt"));
        QVERIFY(WriteFile(empty, QByteArray()));
        QVERIFY(!ZipReaderEntryMatchesFile(&reader, QStringLiteral("zero.txt"), empty));
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc include has to stay below it: QtTest
// finds the test slots through that meta-object.
QTEST_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
