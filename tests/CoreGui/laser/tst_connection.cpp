/*
 * Pins down what laser connections have in common: which kinds the registry offers and builds, how
 * the kind without a link answers, and what the output log shows. Registration runs once before
 * the tests and fills the registry that the kind tests look up. The logging tests install a
 * MessageCapture, then write through a FakeConnection or feed a PendingOutputLog, and compare the
 * captured lines. Bytes marked secret may appear there only as a count.
 */
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/transport/Connection.h"
#include "CoreGui/laser/transport/ConnectionRegistry.h"
#include "CoreGui/laser/transport/Connection_None.h"

#include "support/FakeConnection.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QtTest>

#include <memory>

class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the first test, so the lookups below find the kinds
    // registered whichever test is run on its own.
    void initTestCase() { ConnectionRegistry::RegisterKinds(); }

    void kindsInRegistrationOrder();
    void findKindOfUnusedIds_data();
    void findKindOfUnusedIds();
    void createNone();
    void createEachKind_data();
    void createEachKind();
    void noneNeverOpens();
    void baseAnswers();
    void isNetworkLink_data();
    void isNetworkLink();

    void outputLoggedOnlyWithDebugLog();
    void logAsTextEscapes();
    void redactedWriteHidesPayload();
    void pendingLogRedactsBlocksHoldingSecretBytes();
    void pendingLogClearForgetsRuns();
};

void TestConnection::kindsInRegistrationOrder()
{
    struct Expected
    {
        const char* key;
        const char* label;
        const char* icon;
        // The type number is not the position in the list: LibUSB stands second but has type 5.
        // Both the order and the numbers are checked.
        qint32 type;
    };
    const Expected expected[] = {
        {"CDM", "Packet/USB", ":/res/icons/connection-usb.svg", 1},
        {"LibUSB", "USB", ":/res/icons/connection-usb.svg", 5},
        {"TCP", "Ethernet/TCP", ":/res/icons/connection-network.svg", 3},
        {"UDP", "Ethernet/UDP", ":/res/icons/connection-network.svg", 2},
        {"Serial", "Serial/USB", ":/res/icons/connection-usb.svg", 0},
        {"HTTP", "Ethernet/HTTP", ":/res/icons/connection-network.svg", 7},
        {"TCP_R", "Kerfwerks Bridge", ":/res/icons/connection-wifi.svg", 4},
        {"None", "None", ":/res/icons/connection-none.svg", 10},
    };
    const QList<ConnectionKind>& kinds = ConnectionRegistry::Kinds();
    // A size mismatch ends the test here, so the loop can't index past the expected table.
    QCOMPARE(kinds.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < kinds.size(); ++i)
    {
        QCOMPARE(kinds[i].key, QString::fromLatin1(expected[i].key));
        QCOMPARE(kinds[i].label, QString::fromLatin1(expected[i].label));
        QCOMPARE(kinds[i].icon, QString::fromLatin1(expected[i].icon));
        QCOMPARE(kinds[i].type, expected[i].type);
        // FindKind answers the record itself, not a copy.
        QCOMPARE(ConnectionRegistry::FindKind(expected[i].type), &kinds[i]);
    }
}

void TestConnection::findKindOfUnusedIds_data()
{
    QTest::addColumn<qint32>("type");
    // 6, 8 and 9 are the gaps among the registered types 0 to 5, 7 and 10; -1 and 11 lie just
    // outside the range. Finding and creating must both answer null for them.
    QTest::newRow("6") << 6;
    QTest::newRow("8") << 8;
    QTest::newRow("9") << 9;
    QTest::newRow("negative") << -1;
    QTest::newRow("11") << 11;
}

void TestConnection::findKindOfUnusedIds()
{
    QFETCH(qint32, type);
    QVERIFY(ConnectionRegistry::FindKind(type) == nullptr);
    QVERIFY(ConnectionRegistry::CreateConnection(type, true) == nullptr);
    QVERIFY(ConnectionRegistry::CreateConnection(type, false) == nullptr);
}

void TestConnection::createNone()
{
    // The flag matters only to the serial kind.
    for (bool asynchronous : {true, false})
    {
        std::unique_ptr<Connection> link(
            ConnectionRegistry::CreateConnection(ConnectionType_None, asynchronous));
        QVERIFY(link);
        // The plain 10 ties the constant to its number, so renumbering ConnectionType_None fails
        // here.
        QCOMPARE(link->GetType(), 10);
        QVERIFY(qobject_cast<Connection_None*>(link.get()));
        QVERIFY(link->inherits("Connection"));
        QCOMPARE(link->metaObject()->className(), "Connection_None");
    }
}

void TestConnection::createEachKind_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<bool>("asynchronous");
    QTest::addColumn<QString>("className");
    // Type 0 is the one type listed with both flag values, and the flag picks between two classes.
    // The other rows give one value each.
    QTest::newRow("threaded serial") << 0 << true << "Connection_Serial_Async";
    QTest::newRow("blocking serial") << 0 << false << "Connection_Serial_Sync";
    QTest::newRow("packet usb") << 1 << true << "Connection_CDM";
    QTest::newRow("udp") << 2 << true << "Connection_UDP";
    QTest::newRow("tcp ignores the flag") << 3 << false << "Connection_TCP";
    QTest::newRow("bridge") << 4 << false << "Connection_TCP_Relay";
    QTest::newRow("libusb") << 5 << true << "Connection_LibUSB";
    QTest::newRow("http") << 7 << true << "Connection_HTTP_Sync";
}

void TestConnection::createEachKind()
{
    QFETCH(qint32, type);
    QFETCH(bool, asynchronous);
    QFETCH(QString, className);
    std::unique_ptr<Connection> link(ConnectionRegistry::CreateConnection(type, asynchronous));
    QVERIFY(link);
    QCOMPARE(QString::fromLatin1(link->metaObject()->className()), className);
    // The object must report the type it was created from, since the type is what selects it in
    // the registry.
    QCOMPARE(link->GetType(), type);
    // Nothing opens on creation.
    QVERIFY(!link->IsOpen());
    if (type == ConnectionType_Serial)
        QVERIFY(link->inherits("Connection_Serial"));
}

void TestConnection::noneNeverOpens()
{
    MessageCapture capture(true);
    Connection_None link;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!link.OpenAndWait(5000));
    // The limit is 5000 ms, so finishing within 1000 shows that the call gave up at once, with
    // room for a slow machine.
    QVERIFY(clock.elapsed() < 1000); // it does not wait for the limit
    link.Open();
    QVERIFY(!link.IsOpen());
    QCOMPARE(link.Write("abc", 3), 0);
    QCOMPARE(link.WriteRedacted("abc", 3), 0);
    QByteArray data("kept");
    QVERIFY(!link.Read(data));
    QVERIFY(!link.ReadLine(data));
    // The failed reads must leave the caller's buffer untouched, neither cleared nor extended.
    QCOMPARE(data, QByteArray("kept"));
    link.Close();
    link.DrainAndClose();
    // A kind without a link fails quietly.
    QVERIFY(capture.Texts().isEmpty());
}

void TestConnection::baseAnswers()
{
    Connection_None link;
    QCOMPARE(link.MaxPacketSize(), 0);
    // The device counts as present although this kind can't be opened, so presence says nothing
    // about whether opening will work.
    QVERIFY(link.IsDevicePresent());
    QCOMPARE(link.Text(), QString());
    QCOMPARE(link.useCount, 0u);
}

void TestConnection::isNetworkLink_data()
{
    QTest::addColumn<qint32>("type");
    QTest::addColumn<bool>("network");
    QTest::newRow("serial") << 0 << false;
    QTest::newRow("packet usb") << 1 << false;
    QTest::newRow("udp") << 2 << true;
    QTest::newRow("tcp") << 3 << true;
    QTest::newRow("bridge") << 4 << true;
    QTest::newRow("libusb") << 5 << false;
    QTest::newRow("http") << 7 << true;
    QTest::newRow("none") << 10 << false;
}

void TestConnection::isNetworkLink()
{
    QFETCH(qint32, type);
    QFETCH(bool, network);
    // The fake carries just the type number, so the answer can depend on nothing but that. A null
    // link is checked with it and counts as not networked.
    FakeConnection link(type);
    QCOMPARE(IsNetworkLink(&link), network);
    QVERIFY(!IsNetworkLink(nullptr));
}

void TestConnection::outputLoggedOnlyWithDebugLog()
{
    FakeConnection link;
    link.Open();
    {
        // The inner block ends this capture before the second one starts, so the same two calls
        // are seen once with the debug log off and once with it on.
        MessageCapture capture(false);
        QCOMPARE(link.Write("AB\n", 3), 3);
        Connection::LogBytes("  I:", QByteArray("ok"));
        QVERIFY(capture.Texts().isEmpty());
    }
    MessageCapture capture(true);
    QCOMPARE(link.Write("AB\n", 3), 3);
    Connection::LogBytes("  I:", QByteArray("ok"));
    // Bytes are logged in hex: "AB\n" becomes 41420a and "ok" becomes 6f6b. The prefix is printed
    // as given, leading spaces included.
    QCOMPARE(capture.DebugTexts(), QStringList({"O: \"41420a\"", "  I: \"6f6b\""}));
}

void TestConnection::logAsTextEscapes()
{
    MessageCapture capture(true);
    Connection::LogBytes(" II:", QByteArray("G0 X1\n"), true);
    // With the last argument true the bytes appear as text, and the line feed is written as a
    // backslash and an n, so an entry stays on one line.
    QCOMPARE(capture.DebugTexts(), QStringList({" II: \"G0 X1\\n\""}));
}

void TestConnection::redactedWriteHidesPayload()
{
    MessageCapture capture(true);
    FakeConnection link;
    link.Open();
    QCOMPARE(link.WriteRedacted("secret", 6), 6);
    QCOMPARE(link.written, QByteArray("secret"));
    QCOMPARE(link.Write("x", 1), 1); // the next plain write logs again
    QCOMPARE(capture.DebugTexts(), QStringList({"O: <6 bytes redacted>", "O: \"78\""}));
    // The report counts what the link accepted, not what was offered.
    capture.Clear();
    link.acceptLimit = 4;
    QCOMPARE(link.WriteRedacted("password", 8), 4);
    QCOMPARE(capture.DebugTexts(), QStringList({"O: <4 bytes redacted>"}));
    // The four accepted bytes are "pass", or 70617373 in hex. Both forms are searched for, as a
    // leak through the normal log would be in hex.
    for (const QString& text : capture.Texts())
        QVERIFY(!text.contains("pass") && !text.contains("70617373"));
}

void TestConnection::pendingLogRedactsBlocksHoldingSecretBytes()
{
    MessageCapture capture(true);
    PendingOutputLog log;
    const QByteArray stream("abcSECRxy");
    // The runs are 3 plain, 4 secret and 2 plain bytes. The blocks are "ab", "cSE" and "CRxy"; one
    // secret byte is enough to hide a whole block. Both sides add up to 9 bytes, so the runs are
    // used up when "z" follows.
    log.Accepted(3, false);
    log.Accepted(4, true);
    log.Accepted(2, false);
    // Blocks leave in other sizes than they came: 2 plain, 3 mixed, 4 mixed.
    log.Report(stream.constData(), 2);
    log.Report(stream.constData() + 2, 3);
    log.Report(stream.constData() + 5, 4);
    // Only the plain tail is left: a further block shows its bytes again.
    log.Accepted(1, false);
    log.Report("z", 1);
    QCOMPARE(capture.DebugTexts(),
             QStringList({"O: \"6162\"", "O: <3 bytes redacted>", "O: <4 bytes redacted>", "O: \"7a\""}));
}

void TestConnection::pendingLogClearForgetsRuns()
{
    MessageCapture capture(true);
    PendingOutputLog log;
    log.Accepted(5, true);
    // Without this call the 5 secret bytes would still stand first in line, and "hi" would be
    // taken for part of them and hidden.
    log.Clear(); // the buffer was dropped unsent
    log.Accepted(2, false);
    log.Report("hi", 2);
    QCOMPARE(capture.DebugTexts(), QStringList({"O: \"6869\""}));
}

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
