/*
 * Checks the program's judgement of typed device addresses, host names and grouped numbers in two
 * ways: fixed tables of telling cases, and a reproducible batch of generated addresses judged a
 * second time by a Python script. GenerateAddresses() builds the batch, the script prints one
 * verdict per address, and IsListedDifference() turns around those verdicts where the program is
 * stricter. Verdicts and addresses are paired by position alone, so no generated address may be
 * empty or hold a line break.
 */
#include "widgets/DeviceAddress.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

namespace
{
// The independent judge: Python's ipaddress for IPv4 and IPv6, and the
// RFC 1123 label expression for host names (at most 253 characters). Four
// labels that are all digits are judged as an IPv4 address alone.
const char* kOracle = R"PY(
import ipaddress, re, sys
label = re.compile(r'^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$')
def host(t):
    if not t or len(t) > 253: return False
    parts = t.split('.')
    if len(parts) == 4 and all(p.isdigit() for p in parts): return False
    return all(label.match(p) for p in parts)
def ip(t, kind):
    try:
        kind(t); return True
    except ValueError:
        return False
for line in sys.stdin.read().split('\n'):
    if line == '': continue
    t = line
    ok = len(t) <= 253 and (host(t) or ip(t, ipaddress.IPv4Address) or ip(t, ipaddress.IPv6Address))
    print('1' if ok else '0')
)PY";

// Where the program's rule deliberately differs from the judge: a name of
// four labels where a non-numeric one carries a digit (a mistyped IPv4
// address), and IPv6 in any form but the eight full groups ("::" shorthand,
// an IPv4 tail). The judge accepts both; the program refuses them.
bool IsListedDifference(const QString& t)
{
    const QStringList labels = t.split(QLatin1Char('.'));
    if (labels.size() == 4 && !t.contains(QLatin1Char(':')))
    {
        static const QRegularExpression numeric(QStringLiteral("^[0-9]+$"));
        static const QRegularExpression digit(QStringLiteral("[0-9]"));
        for (const QString& l : labels)
        {
            if (!numeric.match(l).hasMatch() && digit.match(l).hasMatch())
                return true;
        }
    }
    if (t.contains(QLatin1Char(':')))
        return t.contains(QLatin1String("::")) || t.contains(QLatin1Char('.'));
    return false;
}

QStringList GenerateAddresses()
{
    // The fixed seed gives the same list on each run, so a failing address can be met again.
    // Adding or moving a draw changes the addresses after it, and with them the counts checked at
    // the end of againstIndependentOracle().
    QRandomGenerator rng(60);
    QStringList out;
    const QString alnum = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    const QString hex = QStringLiteral("0123456789abcdefABCDEF");
    auto pick = [&](const QString& set) { return set.at(int(rng.bounded(set.size()))); };
    auto octet = [&]() -> QString
    {
        switch (rng.bounded(6))
        {
        case 0: return QString::number(rng.bounded(256));
        case 1: return QString::number(rng.bounded(256, 1000)); // above 255
        case 2: return QStringLiteral("0") + QString::number(rng.bounded(1, 100)); // leading zero
        case 3: return QStringLiteral("0");
        case 4: return QString::number(rng.bounded(10));
        default: return QString::number(rng.bounded(100, 256));
        }
    };
    auto label = [&]() -> QString
    {
        QString l;
        const int n = int(rng.bounded(1, 12));
        for (int i = 0; i < n; ++i)
            l += pick(alnum);
        // The hyphen goes strictly inside the label, at index 1 to size - 2, which keeps it valid;
        // the size test keeps that range from being empty. The two steps after it make labels to
        // be refused.
        if (rng.bounded(4) == 0 && l.size() > 2)
            l[int(rng.bounded(1, l.size() - 1))] = QLatin1Char('-');
        if (rng.bounded(12) == 0)
            l = (rng.bounded(2) ? QStringLiteral("-") + l : l + QStringLiteral("-"));
        if (rng.bounded(15) == 0)
            l += QStringLiteral("_");
        return l;
    };
    for (int i = 0; i < 120; ++i)
    {
        QStringList parts;
        // Three to five parts, as the upper bound is left out: four can make an IPv4 address,
        // while three or five numbers can still pass as a host name.
        const int n = int(rng.bounded(3, 6));
        for (int k = 0; k < n; ++k)
            parts << octet();
        out << parts.join(QLatin1Char('.'));
    }
    for (int i = 0; i < 120; ++i)
    {
        QStringList parts;
        const int n = int(rng.bounded(1, 6));
        for (int k = 0; k < n; ++k)
            parts << label();
        out << parts.join(QLatin1Char('.'));
    }
    for (int i = 0; i < 100; ++i)
    {
        QStringList groups;
        // Six to nine groups of up to five digits. Eight filled groups of at most four digits make
        // a full address; an empty group between two others leaves "::" in the text.
        const int n = int(rng.bounded(6, 10));
        for (int k = 0; k < n; ++k)
        {
            QString g;
            const int len = int(rng.bounded(0, 6)); // 0 or 5 digits break it
            for (int c = 0; c < len; ++c)
                g += pick(hex);
            groups << g;
        }
        out << groups.join(QLatin1Char(':'));
    }
    for (int i = 0; i < 40; ++i)
    {
        QStringList groups;
        for (int k = 0; k < int(rng.bounded(1, 7)); ++k)
            groups << QString::number(rng.bounded(0x10000), 16);
        const QString head = groups.join(QLatin1Char(':'));
        out << (rng.bounded(2) ? head + QStringLiteral("::1") : QStringLiteral("::") + head);
    }
    out << QStringLiteral("::ffff:10.0.0.1") << QStringLiteral("1:2:3:4:5:6:1.2.3.4");
    // Lengths around the limit: labels of nine letters, the last one cut.
    for (int total : {250, 253, 254, 260})
    {
        QString t;
        while (t.size() < total)
            t += QStringLiteral("abcdefghi.");
        t.truncate(total);
        // At 250 and 260 the cut falls just behind a dot, which becomes an x; a trailing dot would
        // have the name refused for its empty last label and not judged by its length.
        if (t.endsWith(QLatin1Char('.')))
            t[t.size() - 1] = QLatin1Char('x');
        out << t;
    }
    return out;
}
} // namespace

class TestDeviceAddress : public QObject
{
    Q_OBJECT

private slots:
    void table_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("octet above 255") << "192.168.1.300" << false;
        QTest::newRow("leading zero") << "192.168.01.1" << false;
        QTest::newRow("plain IPv4") << "192.168.1.100" << true;
        QTest::newRow("zero octets") << "0.0.0.0" << true;
        QTest::newRow("host with hyphen") << "laser-1.local" << true;
        QTest::newRow("four labels, one mixed") << "my.host1.lan.com" << false;
        QTest::newRow("four plain labels") << "my.host.lan.com" << true;
        QTest::newRow("full IPv6") << "fe80:0:0:0:0:0:0:1" << true;
        QTest::newRow("compressed IPv6") << "fe80::1" << false;
        QTest::newRow("trailing dot") << "laser.local." << false;
        QTest::newRow("leading dot") << ".laser" << false;
        QTest::newRow("double dot") << "laser..local" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("label ends in hyphen") << "laser-.local" << false;
        QTest::newRow("64-character label") << QString(64, QLatin1Char('a')) << false;
        QTest::newRow("63-character label") << QString(63, QLatin1Char('a')) << true;
        // Three labels of 63, three dots and one label of 61 make 189 + 3 + 61 = 253. One more d
        // leaves the last label at 62, still allowed, so the 254 row fails on the total length
        // alone.
        QString long253 = QString(63, QLatin1Char('a')) + "." + QString(63, QLatin1Char('b')) + "." +
                          QString(63, QLatin1Char('c')) + "." + QString(61, QLatin1Char('d'));
        QTest::newRow("253 characters") << long253 << true;
        QTest::newRow("254 characters") << long253 + "d" << false;
        // Passes as a host name: labels of digits are refused only when there are four of them.
        QTest::newRow("three numbers") << "10.0.1" << true;
        QTest::newRow("five-digit IPv6 group") << "fe80:0:0:0:0:0:0:12345" << false;
    }
    void table()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidDeviceAddress(text), valid);
    }

    void hostNameAloneRefusesIPv6()
    {
        // The table above accepts this same text as a device address, so the IPv6 form has to be
        // let in outside IsValidHostName().
        QVERIFY(!IsValidHostName(QStringLiteral("fe80:0:0:0:0:0:0:1")));
        QVERIFY(IsValidHostName(QStringLiteral("laser-1.local")));
        QVERIFY(!IsValidHostName(QStringLiteral("192.168.1.300")));
    }

    void digits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("grouped") << "115,200" << 115200;
        QTest::newRow("millions") << "2,000,000" << 2000000;
        QTest::newRow("no digits") << "abc" << 0;
        // The digits give 99999999999, past the 2147483647 an int holds; the result is 0, not a
        // wrapped or clamped number.
        QTest::newRow("too large") << "99,999,999,999" << 0;
    }
    void digits()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(DigitsToInt(text), value);
    }

    // A few hundred generated addresses against Python's judgement.
    void againstIndependentOracle()
    {
        const QStringList addresses = GenerateAddresses();
        QVERIFY(addresses.size() > 300);
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kOracle)});
        if (!python.waitForStarted(10000))
            QSKIP("python3 is not available");
        python.write(addresses.join(QLatin1Char('\n')).toUtf8() + "\n");
        // The script reads its input to the end before it prints, so without this both sides would
        // wait until the time runs out.
        python.closeWriteChannel();
        QVERIFY(python.waitForFinished(30000));
        QCOMPARE(python.exitCode(), 0);
        const QStringList verdicts =
            QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The script prints nothing for an empty line; equal counts are what lets verdict i stand
        // for address i below.
        QCOMPARE(verdicts.size(), addresses.size());
        int valid = 0;
        int differences = 0;
        for (int i = 0; i < addresses.size(); ++i)
        {
            const QString& t = addresses.at(i);
            bool expected = verdicts.at(i) == QLatin1String("1");
            if (expected && IsListedDifference(t))
            {
                expected = false;
                ++differences;
            }
            valid += expected ? 1 : 0;
            if (IsValidDeviceAddress(t) != expected)
                QFAIL(qPrintable(QStringLiteral("%1: expected %2").arg(t).arg(expected)));
        }
        // The sample must hold both verdicts and both kinds of difference.
        QVERIFY(valid > 50);
        QVERIFY(addresses.size() - valid > 50);
        QVERIFY(differences > 10);
    }
};

QTEST_GUILESS_MAIN(TestDeviceAddress)
#include "tst_deviceaddress.moc"
