#include "laser/galvo/JczFirmware.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<JczFirmwareRecord>)

namespace
{
bool operator==(const JczFirmwareRecord& a, const JczFirmwareRecord& b)
{
    return a.address == b.address && a.bytes == b.bytes;
}
} // namespace

class TestJczFirmware : public QObject
{
    Q_OBJECT

private slots:
    void intelHex_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<JczFirmwareRecord>>("records");
        QTest::addColumn<QString>("error");
        const QList<JczFirmwareRecord> two{{0x0000, QByteArray::fromHex("020006")},
                                           {0x0100, QByteArray::fromHex("aa55")}};
        QTest::newRow("two records") << QByteArray(":03000000020006F5\n:02010000AA55FE\n:00000001FF\n")
                                     << true << two << QString();
        QTest::newRow("CR LF and blank lines")
            << QByteArray("\r\n:03000000020006F5\r\n\r\n:02010000AA55FE\r\n:00000001FF\r\n") << true << two
            << QString();
        QTest::newRow("up to the last byte")
            << QByteArray(":02FFFE00AABB9C\n:00000001FF\n") << true
            << QList<JczFirmwareRecord>{{0xFFFE, QByteArray::fromHex("aabb")}} << QString();
        QTest::newRow("cut off before the end") << QByteArray(":03000000020006F5\n:02010000AA55FE\n") << false
                                                << QList<JczFirmwareRecord>{} << "the end record is missing";
        QTest::newRow("checksum") << QByteArray(":03001000010203E6\n:00000001FF\n") << false
                                  << QList<JczFirmwareRecord>{} << "line 1 fails its checksum";
        QTest::newRow("length") << QByteArray(":04000000020006F5\n:00000001FF\n") << false
                                << QList<JczFirmwareRecord>{} << "line 1 has the wrong length";
        QTest::newRow("address beyond 64 KiB") << QByteArray(":02FFFF00AABB9B\n:00000001FF\n") << false
                                               << QList<JczFirmwareRecord>{} << "line 1 lies outside";
        QTest::newRow("extended address") << QByteArray(":020000040001F9\n:00000001FF\n") << false
                                          << QList<JczFirmwareRecord>{} << "record type";
        QTest::newRow("not hex") << QByteArray(":0300000002000GF5\n:00000001FF\n") << false
                                 << QList<JczFirmwareRecord>{} << "line 1 is not a record";
        QTest::newRow("binary image") << QByteArray("\x02\x00\x06", 3) << false << QList<JczFirmwareRecord>{}
                                      << "line 1 is not a record";
    }
    void intelHex()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QList<JczFirmwareRecord>, records);
        QFETCH(QString, error);
        QList<JczFirmwareRecord> out;
        QString message;
        QCOMPARE(JczFirmware::ParseIntelHex(text, out, message), ok);
        QCOMPARE(out.size(), records.size());
        for (qsizetype i = 0; i < records.size(); ++i)
            QVERIFY(out[i] == records[i]);
        QVERIFY2(message.contains(error), qPrintable(message));
        QCOMPARE(message.isEmpty(), ok);
    }

    void hashText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        const QString hex = "6375becd13264ff05e4efb17320d19b0467587cb93d50fc23c79b4ab69fc5cfc";
        QTest::newRow("as sha256sum prints it") << hex << hex;
        QTest::newRow("upper case, padded") << "  " + hex.toUpper() + "\n" << hex;
        QTest::newRow("colon pairs") << QString(hex).replace(QRegularExpression("(..)(?!$)"), "\\1:") << hex;
        QTest::newRow("one digit short") << hex.left(63) << QString();
        QTest::newRow("not hex") << QString(hex).replace(0, 1, "g") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void hashText()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        QCOMPARE(JczFirmware::NormaliseSha256(text), normalised);
    }
};

QTEST_GUILESS_MAIN(TestJczFirmware)
#include "tst_jczfirmware.moc"
