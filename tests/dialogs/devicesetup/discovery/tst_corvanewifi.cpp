// Joining the Corvane Pro to Wi-Fi through its driver, against the Pro
// played on a pseudo-terminal: the network list, the join with its
// password kept off the console and the logs, success moving the device to
// TCP, failure, and the answers that must not count.

#include "CoreGui/foundation/DebugLog.h"
#include "CoreGui/foundation/LaserEvent.h"
#include "CoreGui/laser/Protocol.h"
#include "CoreGui/settings/AppPrefs.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesetup/discovery/Corvane3WifiWizard.h"
#include "dialogs/devicesetup/discovery/DiscoveredDevice.h"
#include "laser/makers/Protocol_Corvane.h"

#include "support/ControllerRig.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <mutex>

namespace
{
// Everything written to the Qt log while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        Lines().clear();
        m_previous = qInstallMessageHandler(&LogCapture::Handle);
        DebugLogEnabled = true;
    }
    ~LogCapture()
    {
        DebugLogEnabled = false;
        qInstallMessageHandler(m_previous);
    }
    static QStringList Taken()
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Lines();
    }

private:
    static void Handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard<std::mutex> lock(Lock());
        Lines().append(text);
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }
    QtMessageHandler m_previous = nullptr;
};

class Events : public QObject
{
public:
    Events() { SetEventReceiver(this); }
    ~Events() override { SetEventReceiver(nullptr); }
    bool event(QEvent* e) override
    {
        if (int(e->type()) >= 1000 && int(e->type()) < 1100)
        {
            types.append(int(e->type()));
            return true;
        }
        return QObject::event(e);
    }
    QList<int> types;
};

// The Pro's network answers as its status lines carry them.
FakeController::Options Pro(QByteArray scanAnswer, QByteArray joinAnswer)
{
    FakeController::Options o;
    o.answerEmptyLines = false;
    o.reply = [scanAnswer, joinAnswer](const QByteArray& line) -> std::optional<QByteArray>
    {
        if (line == "WIFI-SCAN")
            return scanAnswer.isEmpty() ? QByteArray("ok\r\n") : "ok\r\n<" + scanAnswer + ">\r\n";
        if (line.startsWith("WIFI-JOIN:"))
            return joinAnswer.isEmpty() ? QByteArray("ok\r\n") : "ok\r\n<" + joinAnswer + ">\r\n";
        return QByteArray("ok\r\n");
    };
    return o;
}

struct ProRig
{
    explicit ProRig(const FakeController::Options& options)
    {
        rig.device.typeName = QStringLiteral("Corvane Pro");
        rig.device.connectionKind = DeviceRecord::Connection_Serial;
        // The Pro's own USB ids: its driver finds its port by them.
        rig.usbProduct = 33241;
        rig.usbVendor = 8137;
        started = rig.Start(options) && PollFor(
                                            [this]
                                            {
                                                auto* t = rig.driver->Thread();
                                                return t && t->answered && !t->busy &&
                                                       t->state == Protocol_GCode_Thread::State_Idle &&
                                                       rig.driver->request.complete;
                                            },
                                            10000);
        SetCurrentProtocol(rig.driver.get());
        SetCurrentDevice(&rig.device);
        DiscoveryTiming::Current() = saved.DividedBy(10);
    }
    ~ProRig()
    {
        DiscoveryTiming::Current() = saved;
        SetCurrentProtocol(nullptr);
        SetCurrentDevice(nullptr);
    }
    bool WaitForPage(Corvane3WifiWizard& wizard, int page, int timeoutMs = 10000)
    {
        QElapsedTimer timer;
        timer.start();
        while (wizard.currentId() != page && timer.elapsed() < timeoutMs)
            QTest::qWait(10);
        return wizard.currentId() == page;
    }
    // Through the list and the password page to the connect page.
    bool Join(Corvane3WifiWizard& wizard, const QString& password)
    {
        wizard.show();
        if (!WaitForPage(wizard, 1))
            return false;
        wizard.Form()->lwNetworkList->setCurrentRow(0);
        wizard.next();
        if (wizard.currentId() != 2)
            return false;
        QTest::keyClicks(wizard.Form()->lePassword, password);
        wizard.next();
        return wizard.currentId() == 3;
    }
    DiscoveryTiming saved = DiscoveryTiming::Current();
    ControllerRig<Protocol_Corvane3> rig;
    bool started = false;
};
} // namespace

class TestCorvaneWifi : public QObject
{
    Q_OBJECT

private slots:
    void joinSucceeds()
    {
        LogCapture log;
        Events events;
        ProRig pro(Pro("NETSCAN:Home,,Cafe", "NETJOIN:SUCCESS,127.0.0.9,x"));
        QVERIFY(pro.started);
        pro.rig.driver->SetLogComms(true);
        Corvane3WifiWizard wizard;
        wizard.show();
        QVERIFY(pro.WaitForPage(wizard, 1));
        const QListWidget* list = wizard.Form()->lwNetworkList;
        QCOMPARE(list->count(), 3);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Home"));
        QCOMPARE(list->item(1)->text(), QString());
        QCOMPARE(list->item(2)->text(), QStringLiteral("Cafe"));
        // No network chosen yet: Next waits.
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
        wizard.Form()->lwNetworkList->setCurrentRow(0);
        QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        wizard.next();
        QCOMPARE(wizard.Form()->lblEnterPw->text(),
                 QStringLiteral("Enter the network password for Home and click 'Next':"));
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
        QTest::keyClicks(wizard.Form()->lePassword, QStringLiteral("secret"));
        QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
        wizard.next();
        QVERIFY(QTest::qWaitFor([&] { return pro.rig.device.connectionKind == DeviceRecord::Connection_TCP; },
                                10000));
        QCOMPARE(pro.rig.device.info, QStringLiteral("127.0.0.9"));
        QVERIFY(events.types.contains(LaserEvent_DeviceIndexChanged));
        QCOMPARE(wizard.Form()->lblConnectMsg->text(), QStringLiteral("Connection successful"));
        // The wire carries the password; the console and the logs do not.
        QVERIFY(pro.rig.machine->Lines().contains("WIFI-JOIN:Home,secret"));
        QStringList console;
        for (const MessageRecorder::Line& line : pro.rig.messages.Lines())
            console << line.first;
        QVERIFY2(console.contains(QStringLiteral("WIFI-JOIN:Home,********")), qPrintable(console.join('|')));
        for (const QString& text : console + LogCapture::Taken())
            QVERIFY2(!text.contains(QLatin1String("secret")), qPrintable(text));
    }

    void retryAsksAgain()
    {
        ProRig pro(Pro(QByteArray(), QByteArray()));
        QVERIFY(pro.started);
        Corvane3WifiWizard wizard;
        wizard.show();
        QVERIFY(pro.rig.machine->WaitForLine("WIFI-SCAN", 5000));
        QVERIFY(!wizard.Form()->pbRetryScan->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return wizard.Form()->pbRetryScan->isEnabled(); }, 10000));
        QCOMPARE(wizard.currentId(), 0);
        QTest::mouseClick(wizard.Form()->pbRetryScan, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return pro.rig.machine->Lines().count("WIFI-SCAN") >= 2; }, 5000));
        QVERIFY(!wizard.Form()->pbRetryScan->isEnabled());
    }

    void failureOffersRetry()
    {
        ProRig pro(Pro("NETSCAN:Home", "NETJOIN:Fail"));
        QVERIFY(pro.started);
        Corvane3WifiWizard wizard;
        QVERIFY(pro.Join(wizard, QStringLiteral("wrong")));
        QVERIFY(QTest::qWaitFor([&] { return wizard.Form()->pbRetryPassword->isEnabled(); }, 10000));
        QCOMPARE(wizard.Form()->lblConnectMsg->text(),
                 QStringLiteral("Connection failed - Password likely incorrect"));
        QCOMPARE(pro.rig.device.connectionKind, int(DeviceRecord::Connection_Serial));
        QTest::mouseClick(wizard.Form()->pbRetryPassword, Qt::LeftButton);
        QCOMPARE(wizard.currentId(), 2);
        // The old text stays, Next waits for an edit.
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    }

    void answersThatDoNotCount_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("success without commas") << QByteArray("NETJOIN:Success");
        QTest::newRow("lower-case fail") << QByteArray("NETJOIN:fail");
        QTest::newRow("network list naming success") << QByteArray("NETSCAN:MySuccessNet,a,b");
        QTest::newRow("no address") << QByteArray("NETJOIN:Success,junk,x");
    }
    void answersThatDoNotCount()
    {
        QFETCH(QByteArray, answer);
        ProRig pro(Pro("NETSCAN:Home", answer));
        QVERIFY(pro.started);
        Corvane3WifiWizard wizard;
        QVERIFY(pro.Join(wizard, QStringLiteral("pw")));
        QVERIFY(pro.rig.machine->WaitForLine("WIFI-JOIN:Home,pw", 5000));
        QVERIFY(QTest::qWaitFor([&] { return pro.rig.driver->GetNetworkReply() == answer; }, 5000));
        QTest::qWait(300);
        QVERIFY(wizard.Polling());
        QCOMPARE(pro.rig.device.connectionKind, int(DeviceRecord::Connection_Serial));
        QCOMPARE(wizard.Form()->lblConnectMsg->text(), QStringLiteral("Attempting connection..."));
        QVERIFY(!wizard.Form()->pbRetryPassword->isEnabled());
    }

    void unsendablePasswordIsRefused_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("line feed") << QStringLiteral("se\ncret");
        QTest::newRow("carriage return") << QStringLiteral("se\rcret");
        QTest::newRow("outside Latin-1") << QStringLiteral("pass\u20ac");
    }
    void unsendablePasswordIsRefused()
    {
        QFETCH(QString, password);
        QVERIFY(Corvane3WifiWizard::JoinCommand(QStringLiteral("Home"), password).isEmpty());
        QCOMPARE(Corvane3WifiWizard::JoinCommand(QStringLiteral("Caf\u00e9"), QStringLiteral("pw")),
                 QByteArray("WIFI-JOIN:Caf\xe9,pw"));
        ProRig pro(Pro("NETSCAN:Home", "NETJOIN:SUCCESS,127.0.0.9,x"));
        QVERIFY(pro.started);
        Corvane3WifiWizard wizard;
        wizard.show();
        QVERIFY(pro.WaitForPage(wizard, 1));
        wizard.Form()->lwNetworkList->setCurrentRow(0);
        wizard.next();
        wizard.Form()->lePassword->setText(password);
        emit wizard.Form()->lePassword->textEdited(password);
        wizard.next();
        QCOMPARE(wizard.currentId(), 3);
        QCOMPARE(wizard.Form()->lblConnectMsg->text(),
                 QStringLiteral("The password contains characters that cannot be sent to this device."));
        QVERIFY(wizard.Form()->pbRetryPassword->isEnabled());
        QTest::qWait(200);
        for (const QByteArray& line : pro.rig.machine->Lines())
            QVERIFY(!line.startsWith("WIFI-JOIN:"));
    }

    void noProDriverSendsNothing()
    {
        SetCurrentProtocol(nullptr);
        Corvane3WifiWizard wizard;
        wizard.show();
        QCOMPARE(wizard.currentId(), 0);
        QVERIFY(wizard.Polling());
        QCOMPARE(wizard.windowTitle(), QStringLiteral("Corvane Pro WIFI Wizard"));
    }
};

QTEST_MAIN(TestCorvaneWifi)
#include "tst_corvanewifi.moc"
