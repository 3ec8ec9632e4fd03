// The device's stored port through a start, in a real window with the fake
// controller on a socat pseudo-terminal. A port that is not there at start
// (the machine unplugged) stays stored after the program ends, while the
// window connects on what the port list offers; a stored port that the port
// list does not show but that names an existing terminal device (the
// pseudo-terminal itself, or a link to it as /dev/serial/by-id/ keeps them)
// is offered under its stored name and connects. The stored preferences are
// read back by python3.

#include "support/AgreementFixture.h"
#include "support/FakeController.h"
#include "support/HarnessSession.h"
#include "support/PtyPair.h"
#include "support/Python.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace
{
constexpr int kTimeoutMs = 90000;

bool WritePrefs(const QString& folder, const QString& type, const QString& port)
{
    return WriteGrblSettings(folder, port, QStringLiteral("Bench GRBL"), type);
}

// The first device's "CommPort" in the saved preferences, by python3;
// "<none>" when the setting is gone.
QString StoredPort(const QString& folder, QString& error)
{
    QFile saved(folder + QStringLiteral("/prefs.ini"));
    if (!saved.open(QIODevice::ReadOnly))
    {
        error = QStringLiteral("no prefs.ini");
        return QString();
    }
    QByteArray out;
    if (!RunPython(QStringLiteral("import json,sys\n"
                                  "d=json.load(sys.stdin)['DeviceList'][0]\n"
                                  "print(d.get('Settings',{}).get('CommPort','<none>'))"),
                   saved.readAll(), out, error))
        return QString();
    return QString::fromUtf8(out).trimmed();
}
} // namespace

class TestStoredPortWindow : public QObject
{
    Q_OBJECT

private slots:
    // "GRBL" asks the user to choose: the window falls back on the first
    // listed port. "GRBL-LPC" chooses by itself: the window falls back on
    // "(Auto)". Neither fallback is the user's choice.
    void absentPortIsKept_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("placeholder");
        QTest::newRow("first listed port") << "GRBL" << "(Choose)";
        QTest::newRow("automatic choice") << "GRBL-LPC" << "(Auto)";
    }
    void absentPortIsKept()
    {
        QFETCH(QString, type);
        QFETCH(QString, placeholder);
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        PtyPair pair;
        QVERIFY(pair.IsReady());
        FakeController machine(pair.PeerDevice(), FakeController::Options());
        QVERIFY(machine.IsOpen());
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        // The machine's adapter is unplugged: no such port, no such device.
        const QString unplugged = QStringLiteral("ttyUSB87");
        QVERIFY(!QFile::exists(QStringLiteral("/dev/") + unplugged));
        QVERIFY(WritePrefs(prefsDir, type, unplugged));

        QProcessEnvironment env = home.Environment();
        env.insert(QStringLiteral("KW_TEST_PTY"), pair.PortDevice());
        HarnessSession program;
        QVERIFY(program.Start(ProgramPath(),
                              {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir}, env));
        QVERIFY2(program.MainWindow(kTimeoutMs), "no main window");
        // The fallback connects on the listed port.
        QVERIFY2(machine.WaitForLine("$#", kTimeoutMs), "the fallback port did not connect");
        const QString box = program.Ask("combo cbSerialPort", QStringLiteral("combo"));
        QVERIFY2(box.startsWith(QStringLiteral("combo cbSerialPort ")) &&
                     box.section(QLatin1Char(' '), 3).split(QLatin1Char('|')).first() == placeholder,
                 qPrintable(box));
        const QImage shot = Screenshot(home.dir.filePath(QStringLiteral("fallback.png")));
        QVERIFY(!shot.isNull());
        if (const QString keep = qEnvironmentVariable("KW_WINDOW_SHOTS"); !keep.isEmpty())
            shot.save(keep + QStringLiteral("/storedport_fallback_%1.png").arg(type));
        QVERIFY(program.Quit());

        QString error;
        QCOMPARE(StoredPort(prefsDir, error), unplugged);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void unlistedDeviceIsOfferedAndConnects_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("pseudo-terminal") << false;
        QTest::newRow("link to it") << true;
    }
    void unlistedDeviceIsOfferedAndConnects()
    {
        QFETCH(bool, link);
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "runs under xvfb-run");
        TestHome home;
        QVERIFY(home.Prepare());
        PtyPair pair;
        QVERIFY(pair.IsReady());
        FakeController machine(pair.PeerDevice(), FakeController::Options());
        QVERIFY(machine.IsOpen());
        QString stored = pair.PortDevice();
        if (link)
        {
            stored = home.dir.filePath(QStringLiteral("usb-Bench_GRBL-if00"));
            QVERIFY(QFile::link(pair.PortDevice(), stored));
        }
        const QString prefsDir = home.dir.filePath(QStringLiteral("prefs"));
        QVERIFY(WritePrefs(prefsDir, QStringLiteral("GRBL"), stored));

        // No KW_TEST_PTY: the port list shows no port at all.
        HarnessSession program;
        QVERIFY(program.Start(ProgramPath(),
                              {QStringLiteral("--forcenew"), QStringLiteral("--prefsdir"), prefsDir},
                              home.Environment()));
        QVERIFY2(program.MainWindow(kTimeoutMs), "no main window");
        QVERIFY2(machine.WaitForLine("$#", kTimeoutMs), "the stored device did not connect");
        // Offered under its stored name, and chosen.
        QCOMPARE(program.Ask("combo cbSerialPort", QStringLiteral("combo")),
                 QStringLiteral("combo cbSerialPort 1 (Choose)|") + stored);
        QVERIFY(program.Quit());

        QString error;
        QCOMPARE(StoredPort(prefsDir, error), stored);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestStoredPortWindow)
#include "tst_storedportwindow.moc"
