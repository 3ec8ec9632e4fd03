/*
 * Checks the table half of the correction file reader: loading, encoding, resetting and retrying.
 * The header fields are set by hand, so GetTables starts from a known header state and the outcome
 * depends on the table bytes alone. The files are built in memory byte by byte, written to a
 * temporary directory and read back through SetFileName and GetTables. A load that succeeds gives
 * two lists of 4225 entries, one for each point of a 65 x 65 grid; one that fails must leave the
 * caller's lists as they were.
 */
#include "CoreGui/planning/CorrectionFile.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace
{
// A "JCZ_COR_2_1" file written from the format's layout: the name, 17 bytes
// left alone, the scale, then `records` pairs of little-endian 32-bit X and
// Y values (record i holds i and -i).
QByteArray Version2File(double scale, int records)
{
    // The header takes 11 + 17 + 8 = 36 bytes, which puts the scale at offset 28 and the first
    // record at 36.
    QByteArray b(36 + records * 8, '\0');
    std::memcpy(b.data(), "JCZ_COR_2_1", 11);
    quint64 bits;
    // The bits are copied into an integer because the byte order is set on integers; this keeps
    // the file the same on any host.
    std::memcpy(&bits, &scale, 8);
    qToLittleEndian(bits, b.data() + 28);
    for (int i = 0; i < records; ++i)
    {
        // A record is 8 bytes with X first: record 5 has its X at 76 and its Y at 80.
        qToLittleEndian(qint32(i), b.data() + 36 + i * 8);
        qToLittleEndian(qint32(-i), b.data() + 40 + i * 8);
    }
    return b;
}

// A "LMC1COR_1.0" file with tables: 68128 bytes, both markers set, record i
// holding the doubles `x` and `y`.
QByteArray Version1File(double x, double y)
{
    // 528 header bytes plus 65 * 65 records of 16 bytes make 528 + 67600 = 68128.
    QByteArray b(68128, '\0');
    // This form stores its name in 16-bit characters, so the 11 characters fill 22 bytes.
    const char16_t name[] = u"LMC1COR_1.0";
    for (int i = 0; i < 11; ++i)
        qToLittleEndian(quint16(name[i]), b.data() + 2 * i);
    qToLittleEndian(qint32(1), b.data() + 360);
    qToLittleEndian(qint32(1), b.data() + 364);
    for (int i = 0; i < 65 * 65; ++i)
    {
        quint64 bits;
        std::memcpy(&bits, &x, 8);
        qToLittleEndian(bits, b.data() + 528 + i * 16);
        std::memcpy(&bits, &y, 8);
        qToLittleEndian(bits, b.data() + 536 + i * 16);
    }
    return b;
}

// What the header reader leaves after recognising a file with tables.
void MarkHeaderRead(CorrectionFile& reader, qint32 version)
{
    // With headerRead set, the reader takes these fields as they are instead of working them out
    // from the file.
    reader.headerRead = true;
    reader.headerValid = true;
    reader.hasTables = true;
    reader.version = version;
}
} // namespace

class TestCorrectionFile : public QObject
{
    Q_OBJECT

private slots:
    void resetRestoresTheUnloadedState()
    {
        CorrectionFile reader;
        reader.path = "lens.cor";
        MarkHeaderRead(reader, 2);
        reader.tablesLoaded = true;
        reader.scale = 595.78;
        reader.fieldSize = 110.0;
        reader.headerFactors[3] = 0.5;
        reader.tableX = QList<quint16>(4225, 7);
        reader.tableY = QList<quint16>(4225, 8);
        // Taken before Reset, to show afterwards that the lists were emptied without giving up
        // their storage.
        const qsizetype capacity = reader.tableX.capacity();
        reader.Reset();
        QVERIFY(reader.path.isEmpty());
        QVERIFY(!reader.headerRead && !reader.tablesLoaded && !reader.headerValid && !reader.hasTables);
        QCOMPARE(reader.scale, -1.0);
        QCOMPARE(reader.fieldSize, -1.0);
        for (double factor : reader.headerFactors)
            QCOMPARE(factor, 1.0);
        QCOMPARE(reader.version, -1);
        QVERIFY(reader.tableX.isEmpty() && reader.tableY.isEmpty());
        // Storage no other list shares is kept for the next load.
        QCOMPARE(reader.tableX.capacity(), capacity);

        // Filled beforehand, so that a failing GetTables that cleared or overwrote them would be
        // noticed.
        QList<quint16> x{1}, y{2};
        QVERIFY(!reader.GetTables(x, y));
        QCOMPARE(x, QList<quint16>{1});
        QCOMPARE(y, QList<quint16>{2});
    }

    void fileWithoutTablesGivesNone()
    {
        QTemporaryDir dir;
        CorrectionFile reader;
        reader.SetFileName(WriteTestFile(dir, "lens.cor", Version2File(595.78, 4225)));
        // hasTables stays false. The file on disk does hold a full set of records, so the refusal
        // can come only from the header state.
        reader.headerRead = reader.headerValid = true;
        reader.version = 2;
        QList<quint16> x{9}, y{9};
        QVERIFY(!reader.GetTables(x, y));
        QVERIFY(!reader.tablesLoaded);
        QCOMPARE(x, QList<quint16>{9});
        QCOMPARE(y, QList<quint16>{9});
    }

    void failedLoadIsTriedAgain()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("lens.cor");
        CorrectionFile reader;
        reader.SetFileName(path);
        MarkHeaderRead(reader, 2);
        QList<quint16> x{9}, y{9};
        // The failure must not be remembered: tablesLoaded stays false, and the same reader
        // succeeds below once the file exists, without a new SetFileName.
        QVERIFY(!reader.GetTables(x, y)); // not there yet
        QCOMPARE(x, QList<quint16>{9});

        WriteTestFile(dir, "lens.cor", Version2File(595.78, 4225));
        QVERIFY(reader.GetTables(x, y));
        QVERIFY(reader.tablesLoaded);
        // Shared copies of the reader's tables.
        QVERIFY(x.constData() == reader.tableX.constData());
        QCOMPARE(x.size(), 4225);
        QCOMPARE(y.size(), 4225);
        // Indexing a non-const QList detaches it from shared storage, so the pointer comparison
        // has to come before this line.
        QCOMPARE(x[5], quint16(5));
        QCOMPARE(y[5], quint16(32773)); // -5: sign bit and magnitude
        QCOMPARE(y[0], quint16(0));
    }

    void tablesFollowTheHeaderForm_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("x0");
        QTest::addColumn<int>("y0");
        // -0.7 is cut to 0, which carries no sign bit. -12.9 is cut to -12 and stored as 32768 +
        // 12 = 32780.
        QTest::newRow("v1 fractions cut towards zero")
            << Version1File(-0.7, -12.9) << 1 << true << 0 << 32780;
        QTest::newRow("v1 whole values") << Version1File(100.2, 3.0) << 1 << true << 100 << 3;
        QByteArray shortV1 = Version1File(1.0, 1.0);
        // One byte short is enough: the size must match exactly, unlike the other form, where a
        // short file still loads.
        shortV1.chop(1);
        QTest::newRow("v1 not 68128 bytes") << shortV1 << 1 << false << 0 << 0;
        // Records missing at the end read as 0.
        QTest::newRow("v2 short file") << Version2File(600.0, 10) << 2 << true << 0 << 0;
        QTest::newRow("v2 over 128 KiB")
            << Version2File(600.0, 4225) + QByteArray(131072, '\0') << 2 << false << 0 << 0;
        QTest::newRow("unknown form") << Version2File(600.0, 4225) << -1 << false << 0 << 0;
    }

    void tablesFollowTheHeaderForm()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, version);
        QFETCH(bool, loads);
        QTemporaryDir dir;
        CorrectionFile reader;
        reader.SetFileName(WriteTestFile(dir, "lens.cor", bytes));
        MarkHeaderRead(reader, version);
        QList<quint16> x, y;
        QCOMPARE(reader.GetTables(x, y), loads);
        QCOMPARE(reader.tablesLoaded, loads);
        if (!loads)
        {
            // A failed load leaves the lists empty, as they were passed in, so there is no entry 0
            // to compare.
            QVERIFY(x.isEmpty());
            return;
        }
        QCOMPARE(x.size(), 4225);
        QTEST(int(x[0]), "x0");
        QTEST(int(y[0]), "y0");
        // The version 2 row that loads has only 10 records, so the last entry is one that the file
        // lacks.
        if (version == 2)
            QCOMPARE(x.last(), quint16(0));
    }

    void largeMagnitudesStayNegative()
    {
        // Entries hold a sign bit and 15 bits of magnitude, so magnitudes are held at 32767. Plain
        // truncation to 16 bits would flip signs: 40000 has the top bit set and would read as
        // -7232, while -40000 would turn into 25536.
        QCOMPARE(CorrectionFile::EncodeEntry(-5), quint16(32773));
        QCOMPARE(CorrectionFile::EncodeEntry(32767), quint16(32767));
        QCOMPARE(CorrectionFile::EncodeEntry(-40000), quint16(65535));
        QCOMPARE(CorrectionFile::EncodeEntry(40000), quint16(32767));
    }
};

QTEST_GUILESS_MAIN(TestCorrectionFile)
#include "tst_correctionfile.moc"
