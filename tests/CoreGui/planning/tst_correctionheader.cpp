/*
 * Runs the correction file reader from the file's bytes onwards: IsValid recognises the form and
 * fills the header fields, HasTableData reports whether tables are expected, and GetTables loads
 * them. Nothing is preset on the reader, so header and tables are tested as one chain. Fields that
 * the header could not supply stay at -1. A valid header does not promise loadable tables, so the
 * two results are checked apart.
 */
#include "CoreGui/planning/CorrectionFile.h"

#include "support/CorrectionFixtures.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace CorrectionFixtures;

namespace
{
const double kPlainLens[6] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
// Six different values, so that factors read in the wrong order or from a shifted offset do not
// match.
const double kLens[6] = {1.1, 0.9, 1.02, 0.98, 1.05, 0.95};
} // namespace

class TestCorrectionHeader : public QObject
{
    Q_OBJECT

private slots:
    void emptyPathIsInvalidWithoutReading()
    {
        CorrectionFile reader;
        QVERIFY(!reader.IsValid());
        // With no path there is nothing to read, and the header stays marked as unread.
        QVERIFY(!reader.headerRead);
        QCOMPARE(reader.version, -1);
    }

    void headerForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("tables");
        QTest::addColumn<int>("version");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("field");
        // This form stores no field size; it is worked out as 65536 / scale.
        QTest::newRow("v2, scale 595.78")
            << Version2File(595.78, 4225) << true << true << 2 << 595.78 << 65536.0 / 595.78;
        // 5.0 is the smallest scale accepted. Below it the file is invalid, yet the version stays
        // at 2 because the name was recognised; scale and field keep their -1.
        QTest::newRow("v2, scale 4.9") << Version2File(4.9, 4225) << false << false << 2 << -1.0 << -1.0;
        // The form alone decides that tables are expected: this file has no records at all and
        // still reports them.
        QTest::newRow("v2, scale 5.0") << Version2File(5.0, 0) << true << true << 2 << 5.0 << 13107.2;
        // One byte less than the 36-byte header, so not even the version is set.
        QTest::newRow("v2 header cut short")
            << Version2File(595.78, 0).left(35) << false << false << -1 << -1.0 << -1.0;
        QTest::newRow("v1 with tables")
            << Version1File(68128, kLens, 1, 0, 595.0, 110.0) << true << true << 1 << 595.0 << 110.0;
        // Either marker announces tables, and any value but 0 will do, here 7. 384 bytes are just
        // enough for this header.
        QTest::newRow("v1, second marker")
            << Version1File(384, kLens, 0, 7, 600.0, 109.0) << true << true << 1 << 600.0 << 109.0;
        // Both markers are 0, so the file is valid but has no tables.
        QTest::newRow("v1 without tables")
            << Version1File(528, kLens, 0, 0, 600.0, 109.0) << true << false << 1 << 600.0 << 109.0;
        QTest::newRow("v1 header cut short")
            << Version1File(383, kLens, 1, 1, 600.0, 109.0) << false << false << -1 << -1.0 << -1.0;
        // Padded to 600 bytes, so the length cannot be the cause: the name must be in 16-bit
        // characters to be recognised.
        QTest::newRow("v1 name in single bytes")
            << QByteArray("LMC1COR_1.0").leftJustified(600, '\0') << false << false << -1 << -1.0 << -1.0;
        QTest::newRow("neither") << QByteArray(2000, 'x') << false << false << -1 << -1.0 << -1.0;
    }
    void headerForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(bool, tables);
        QFETCH(int, version);
        QFETCH(double, scale);
        QFETCH(double, field);
        QTemporaryDir dir;
        CorrectionFile reader;
        reader.SetFileName(WriteFile(dir, "lens.cor", bytes));
        // This call reads the header. The public fields compared below hold their unloaded values
        // until then.
        QCOMPARE(reader.IsValid(), valid);
        QCOMPARE(reader.HasTableData(), tables);
        QCOMPARE(reader.version, version);
        QCOMPARE(reader.scale, scale);
        QCOMPARE(reader.fieldSize, field);
    }

    void version1HeaderGivesTheLensValues()
    {
        QTemporaryDir dir;
        CorrectionFile reader;
        reader.SetFileName(WriteFile(dir, "lens.cor", Version1File(528, kLens, 0, 0, 600.0, 109.0)));
        QVERIFY(reader.IsValid());
        for (int i = 0; i < 6; ++i)
            QCOMPARE(reader.headerFactors[i], kLens[i]);
    }

    void scale595GivesAField110()
    {
        QTemporaryDir dir;
        CorrectionFile reader;
        reader.SetFileName(WriteFile(dir, "lens.cor", Version2File(595.78, 4225)));
        QVERIFY(reader.IsValid());
        // 65536 / 595.78 is about 110.0003, too far from 110 for the fuzzy comparison of QCOMPARE,
        // hence the tolerance.
        QVERIFY(qAbs(reader.fieldSize - 110.0) < 0.01);
    }

    void unrecognisedFileIsReadAgain()
    {
        QTemporaryDir dir;
        const QString path = WriteFile(dir, "lens.cor", QByteArray(100, 'x'));
        CorrectionFile reader;
        reader.SetFileName(path);
        QVERIFY(!reader.IsValid());
        // Same path and same reader, with no SetFileName in between: a file that was not
        // recognised must be read afresh on the next call.
        WriteFile(dir, "lens.cor", Version2File(595.78, 4225));
        QVERIFY(reader.IsValid());
    }

    void tablesThroughTheHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("loads");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        const auto v2 = [](int i, bool isY) -> qint32
        {
            // Record 3 goes beyond 15 bits of magnitude in both directions; the other records hold
            // i and -i.
            if (i == 3)
                return isY ? -40000 : 40000;
            return isY ? -i : i;
        };
        QTest::newRow("v2 -5 and 5") << Version2File(595.78, 4225, v2) << true << 5 << 5 << 32773;
        QTest::newRow("v2 beyond 15 bits") << Version2File(595.78, 4225, v2) << true << 3 << 32767 << 65535;
        // The file ends after record 99, so index 200 falls in the part that is filled with 0.
        QTest::newRow("v2 short file, missing records 0")
            << Version2File(595.78, 100, v2) << true << 200 << 0 << 0;
        const auto v1 = [](int i, bool isY) -> double
        {
            // 1e12 does not fit a 32-bit integer either, and such a conversion is undefined in
            // C++, so the value has to be limited while it is still a double.
            if (i == 9)
                return isY ? -1e12 : 1e12;
            return isY ? -0.7 : 12.9;
        };
        QTest::newRow("v1 fractions cut")
            << Version1File(68128, kPlainLens, 1, 1, 595.0, 110.0, v1) << true << 0 << 12 << 0;
        QTest::newRow("v1 huge values held")
            << Version1File(68128, kPlainLens, 1, 1, 595.0, 110.0, v1) << true << 9 << 32767 << 65535;
        // 68000 bytes hold the complete header, so IsValid passes and only the table load refuses
        // the size.
        QTest::newRow("v1 of the wrong size")
            << Version1File(68000, kPlainLens, 1, 1, 595.0, 110.0, v1) << false << 0 << 0 << 0;
        QByteArray big = Version2File(595.78, 4225, v2);
        // Padded to 131073 bytes, a single byte over the limit of 131072.
        big.append(QByteArray(131073 - big.size(), '\0'));
        QTest::newRow("over 128 KiB") << big << false << 0 << 0 << 0;
    }
    void tablesThroughTheHeader()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, loads);
        QFETCH(int, index);
        QFETCH(int, x);
        QFETCH(int, y);
        QTemporaryDir dir;
        CorrectionFile reader;
        reader.SetFileName(WriteFile(dir, "lens.cor", bytes));
        // The header is good in every row, so a row that does not load fails on its tables alone.
        QVERIFY(reader.IsValid());
        QVERIFY(reader.HasTableData());
        QList<quint16> tx, ty;
        QCOMPARE(reader.GetTables(tx, ty), loads);
        if (!loads)
        {
            QVERIFY(tx.isEmpty() && ty.isEmpty());
            return;
        }
        QCOMPARE(tx.size(), 4225);
        QCOMPARE(ty.size(), 4225);
        QCOMPARE(int(tx[index]), x);
        QCOMPARE(int(ty[index]), y);
    }
};

QTEST_GUILESS_MAIN(TestCorrectionHeader)
#include "tst_correctionheader.moc"
