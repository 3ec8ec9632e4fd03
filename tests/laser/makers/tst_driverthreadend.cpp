// Every G-code driver a device type makes, deleted while its streaming
// thread runs, ends that thread while the driver is still wholly of its own
// class: the thread calls the driver's virtuals, and a destructor that has
// begun would hand those calls to a base class whose derived parts are gone.

#include "CoreGui/foundation/ThreadHandOff.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Thread.h"
#include "laser/makers/VendorDrivers.h"

#include "support/FakeConnection.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <typeinfo>

namespace
{
void RegisterDrivers()
{
    ProtocolDescriptor::RegisterDeviceTypes();
    RegisterVendorDrivers();
}
} // namespace

class TestDriverThreadEnd : public QObject
{
    Q_OBJECT

private slots:
    void threadEndsWhileTheDriverIsWhole_data()
    {
        QTest::addColumn<QString>("type");
        RegisterDrivers();
        int rows = 0;
        for (ProtocolDescriptor* d = ProtocolDescriptor::First(); d; d = d->Next())
        {
            std::unique_ptr<Protocol> driver(ProtocolDescriptor::CreateByName(d->name));
            if (!dynamic_cast<Protocol_GCode_Base*>(driver.get()))
                continue;
            QTest::newRow(qPrintable(d->name)) << d->name;
            ++rows;
        }
        // GRBL and its kin, Marlin and its kin, Smoothieware, CanCam, the
        // custom dialect and the vendor drivers.
        QVERIFY(rows >= 15);
    }
    void threadEndsWhileTheDriverIsWhole()
    {
        QFETCH(QString, type);
        // A link that stays down: the thread waits for it to open.
        FakeConnection link;
        link.opens = false;
        auto* driver = dynamic_cast<Protocol_GCode_Base*>(ProtocolDescriptor::CreateByName(type));
        QVERIFY(driver);
        driver->SetConnection(&link);
        driver->Init();
        Protocol_GCode_Thread* thread = driver->Thread();
        if (!thread)
        {
            // Only the driver that speaks HTTP on a worker of its own has no
            // streaming thread.
            QCOMPARE(type, QStringLiteral("Tessivo 2"));
            delete driver;
            return;
        }
        QVERIFY(thread->isRunning());
        const QByteArray own = typeid(*driver).name();
        std::atomic<const std::type_info*> seen{nullptr};
        // Connected after the driver marked its thread's end: what this
        // handler reads is handed over by its own mark.
        QObject::connect(
            thread, &QThread::finished, thread,
            [&seen, driver, thread]
            {
                seen = &typeid(*driver);
                ThreadHandOffRelease(thread);
            },
            Qt::DirectConnection);
        delete driver;
        QVERIFY(seen.load());
        QCOMPARE(QByteArray(seen.load()->name()), own);
    }
};

QTEST_MAIN(TestDriverThreadEnd)
#include "tst_driverthreadend.moc"
