/*
 * Checks how numbers are packed into bytes for a controller file and how those bytes are scrambled
 * with a key. Packed values are compared with known bytes and unpacked again, and scrambled bytes
 * are turned back with the same key. The last test goes the other way and finds the key from one
 * scrambled byte whose plain value is known.
 */
#include "CoreGui/foundation/DspValues.h"
#include "CoreGui/foundation/RuidaScrambler.h"

#include <QTest>

class TestDspValues : public QObject
{
    Q_OBJECT

private slots:
    void packValue35_data();
    void packValue35();
    void value14RoundTrip();
    void scrambleByteRule();
    void scrambleIsInvertibleForEveryKey();
    void findKeyRecoversTheFileKey();
};

void TestDspValues::packValue35_data()
{
    QTest::addColumn<qint32>("value");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QByteArray>("bytes");
    // Five groups of seven bits, highest first, hold 35 bits. The plain form fills the 3 bits
    // above the 32-bit value with zeros, so -1 starts with 0f; the wide form repeats the sign
    // there and starts with 7f.
    QTest::newRow("-1") << -1 << false << QByteArray::fromHex("0f7f7f7f7f");
    QTest::newRow("-1 wide") << -1 << true << QByteArray::fromHex("7f7f7f7f7f");
    // 1000 is 7 * 128 + 104, hence 07 68.
    QTest::newRow("1000") << 1000 << false << QByteArray::fromHex("0000000768");
    QTest::newRow("100000 um/s") << 100000 << false << QByteArray::fromHex("0000060d20");
    QTest::newRow("0") << 0 << false << QByteArray::fromHex("0000000000");
    QTest::newRow("max") << 2147483647 << false << QByteArray::fromHex("077f7f7f7f");
    QTest::newRow("min") << qint32(-2147483647 - 1) << false << QByteArray::fromHex("0800000000");
    QTest::newRow("min wide") << qint32(-2147483647 - 1) << true << QByteArray::fromHex("7800000000");
    QTest::newRow("-8000 wide") << -8000 << true << QByteArray::fromHex("7f7f7f4140");
}

void TestDspValues::packValue35()
{
    QFETCH(qint32, value);
    QFETCH(bool, wide);
    QFETCH(QByteArray, bytes);
    // The byte already there shows that packing appends; unpacking then starts one byte further
    // on.
    QByteArray out("x");
    if (wide)
        PackValue35Wide(value, out);
    else
        PackValue35(value, out);
    QCOMPARE(out, QByteArray("x") + bytes);
    QCOMPARE(UnpackValue35(out.constData() + 1), value);
}

void TestDspValues::value14RoundTrip()
{
    // These stay within the signed 14-bit range, -8192 to 8191.
    for (qint32 v : {-8191, -8000, -1, 0, 1, 7999, 8191})
    {
        QByteArray out;
        PackValue14(v, out);
        QCOMPARE(out.size(), 2);
        QVERIFY(!(out[0] & 0x80) && !(out[1] & 0x80));
        QCOMPARE(UnpackSigned14(out.constData()), v);
    }
    QByteArray full;
    PackValue14(16383, full);
    QCOMPARE(full, QByteArray::fromHex("7f7f"));
    QByteArray word;
    // A word keeps whole bytes, high one first. Groups of seven bits would have given 0a 7e
    // instead.
    PackWord(0x057E, word);
    QCOMPARE(word, QByteArray::fromHex("057e"));
    QCOMPARE(UnpackWord(word.constData()), quint16(0x057E));
}

void TestDspValues::scrambleByteRule()
{
    // 00 keeps its bits, XOR 88 gives 88, plus one 89.
    QCOMPARE(RuidaScrambler::Scramble(0x00, 0x88), quint8(0x89));
    // D8 = 1101 1000: bits 7 and 0 swap to 0101 1001 = 59; XOR 88 = D1; + 1.
    QCOMPARE(RuidaScrambler::Scramble(0xD8, 0x88), quint8(0xD2));
    // FF with key FF wraps: FF ^ FF = 00, + 1.
    QCOMPARE(RuidaScrambler::Scramble(0xFF, 0xFF), quint8(0x01));
    // Zero has no bits to swap, so the result is the key plus one: 38 gives 39.
    for (int key : {0x00, 0x11, 0x38, 0x88, 0xFE})
        QCOMPARE(int(RuidaScrambler::Scramble(0x00, quint8(key))), (key + 1) & 0xFF);
}

void TestDspValues::scrambleIsInvertibleForEveryKey()
{
    for (int key = 0; key < 256; ++key)
    {
        // 256 inputs without a repeated output use every byte value once, which is what makes the
        // step reversible.
        QList<bool> seen(256, false);
        for (int b = 0; b < 256; ++b)
        {
            const quint8 s = RuidaScrambler::Scramble(quint8(b), quint8(key));
            QVERIFY(!seen[s]);
            seen[s] = true;
            QCOMPARE(int(RuidaScrambler::Unscramble(s, quint8(key))), b);
        }
    }
    QByteArray data = QByteArray::fromHex("d812f0f1020000ff7f80");
    const QByteArray plain = data;
    RuidaScrambler scrambler(0x38);
    // Works in place. `plain` keeps the old bytes, as data() gives `data` a buffer of its own
    // first.
    scrambler.ScrambleBytes(data.data(), data.size());
    QVERIFY(data != plain);
    scrambler.UnscrambleBytes(data.data(), data.size());
    QCOMPARE(data, plain);
}

void TestDspValues::findKeyRecoversTheFileKey()
{
    // Every first byte a file can start with has exactly one key.
    for (int s = 0; s < 256; ++s)
    {
        RuidaScrambler scrambler;
        // The key is both returned and kept in the object. For a first byte of D2: minus 1 is D1,
        // XOR 59 (D8 with its end bits swapped) gives 88.
        const quint8 key = scrambler.FindKey(quint8(s), 0xD8);
        QCOMPARE(scrambler.Key(), key);
        QCOMPARE(int(RuidaScrambler::Scramble(0xD8, key)), s);
        int fitting = 0;
        for (int k = 0; k < 256; ++k)
            fitting += RuidaScrambler::Unscramble(quint8(s), quint8(k)) == 0xD8 ? 1 : 0;
        QCOMPARE(fitting, 1);
    }
    // The search writes the low byte only.
    RuidaScrambler scrambler;
    // The high byte AB is set beforehand to show that it survives while the low byte becomes 11.
    scrambler.value = 0xAB00;
    scrambler.FindKey(RuidaScrambler::Scramble(0xD8, 0x11), 0xD8);
    QCOMPARE(scrambler.value, quint16(0xAB11));
}

QTEST_APPLESS_MAIN(TestDspValues)
#include "tst_dspvalues.moc"
