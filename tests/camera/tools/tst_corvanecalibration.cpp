// The Corvane focus calibration wizards on a fake connection and driver:
// the link watch (ticks driven directly), the burnt pattern for both
// supports, the computed and stored offset, cancelling and going back.

#include "CoreGui/foundation/BuiltInResources.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "camera/tools/Corvane2CalibrateWizard.h"
#include "camera/tools/Corvane3CalibrateWizard.h"
#include "support/FakeConnection.h"
#include "support/Python.h"
#include "support/camera/FakeCorvaneDriver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QScopeGuard>
#include <QTranslator>
#include <QtTest>

#include <functional>
#include <memory>

namespace
{
// Settings key the wizards store the focus offset under. The tests seed and read the record
// through this same key.
const QLatin1StringView kOffset("CalibrationZOffset");

// Everything a wizard here works against: an open link, a driver on it that is set as the current
// protocol, a window and an empty device record. Tests declare the Rig before the wizard, so the
// wizard is destroyed first, while driver and record still exist.
struct Rig
{
    Rig()
    {
        link.open = true;
        driver.SetConnection(&link);
        SetCurrentProtocol(&driver);
    }
    // The destructor body runs before the members are destroyed, so the global protocol pointer is
    // cleared while the driver it points to is still alive.
    ~Rig() { SetCurrentProtocol(nullptr); }

    FakeConnection link;
    FakeCorvaneDriver driver;
    CorvaneWindow window;
    DeviceRecord device;
};

// Reads the stored pattern out of the built-in resources, which initTestCase() must have
// registered. A failed open gives an empty array, and pattern() checks for that before it compares
// anything.
QByteArray Pattern()
{
    QFile file(QStringLiteral(":/res/corvane/corvane2-calibration.gc"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

float Offset(const DeviceRecord& device)
{
    // Starts from -99, a number no test here expects, so a lookup that leaves the value untouched
    // shows up as a failed comparison.
    float value = -99.0f;
    device.GetSettingFloat(kOffset, value);
    return value;
}

bool NextEnabled(QWizard& wizard)
{
    return wizard.button(QWizard::NextButton)->isEnabled();
}

// Translates the Corvane texts into "[<context>] <text>", so a shown text
// tells which context it was looked up in; Qt's own texts stay as they are.
class ContextMarker : public QTranslator
{
public:
    // A null string tells Qt that this translator has no answer, so the lookup goes on and ends at
    // the source text. For a Corvane context the answer is, for example,
    // "[Corvane2CalibrateWizard] Corvane detected. ...".
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (!QByteArray(context).startsWith("Corvane"))
            return QString();
        contexts.insert(QString::fromLatin1(context));
        return QStringLiteral("[%1] %2").arg(QLatin1String(context), QString::fromUtf8(source));
    }
    // The base class reports empty while no message file is loaded, and installTranslator() then
    // returns false. The override keeps the installation valid.
    bool isEmpty() const override { return false; }
    // Collects the Corvane contexts that were asked for. It is mutable because translate() is
    // const and still has to record them.
    mutable QSet<QString> contexts;
};
} // namespace

// Each test that needs a wizard builds a Rig first, then the wizard, walks the pages with next()
// and back(), and reads the result from the driver's recorded jobs and commands, from the record
// or from the widgets. The link watch is called by hand, so no test here has to wait for a timer.
class TestCorvaneCalibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterBuiltInResources(); }

    void detection_data()
    {
        QTest::addColumn<bool>("pro");
        QTest::newRow("model 2") << false;
        QTest::newRow("Pro") << true;
    }
    void detection()
    {
        // One body serves both models because their status texts are the same. The sequence open,
        // closed, open matters: it shows that the watch gives Next back as well as taking it away.
        QFETCH(bool, pro);
        Rig rig;
        Corvane2CalibrateWizard two;
        Corvane3CalibrateWizard three;
        // The casts give both arms of the conditional one type, since the two wizard classes don't
        // convert to each other. CheckConnection() is called on the concrete objects instead,
        // through the lambda below.
        QWizard& wizard = pro ? static_cast<QWizard&>(three) : static_cast<QWizard&>(two);
        QLabel* status = pro ? three.lblConnectStatus : two.lblConnectStatus;
        auto tick = [&] { pro ? three.CheckConnection() : two.CheckConnection(); };
        wizard.show();
        tick();
        QCOMPARE(status->text(), QStringLiteral("Corvane detected. You are ready to start the calibration process."));
        QVERIFY(NextEnabled(wizard));
        rig.link.open = false;
        tick();
        QCOMPARE(status->text(), QStringLiteral("Corvane not detected. Ensure it is turned on and connected via USB."));
        QVERIFY(!NextEnabled(wizard));
        rig.link.open = true;
        tick();
        QVERIFY(NextEnabled(wizard));
        // On later pages the link changes nothing.
        wizard.next();
        // The wizard now stands on page 1. Had the watch ignored the current page, this closed
        // link would disable Next as it did on page 0.
        rig.link.open = false;
        tick();
        QVERIFY(NextEnabled(wizard));
    }

    void closedOrMissingLink_data()
    {
        QTest::addColumn<bool>("withConnection");
        QTest::newRow("closed") << true;
        QTest::newRow("no connection") << false;
    }
    void closedOrMissingLink()
    {
        // Both rows must end in the same text and a disabled Next. In the second row the driver
        // has no connection object at all, so the watch has to cope with a null pointer as well as
        // with a closed link.
        QFETCH(bool, withConnection);
        Rig rig;
        rig.link.open = false;
        if (!withConnection)
            rig.driver.connection = nullptr;
        Corvane2CalibrateWizard wizard;
        wizard.show();
        wizard.CheckConnection();
        QCOMPARE(wizard.lblConnectStatus->text(),
                 QStringLiteral("Corvane not detected. Ensure it is turned on and connected via USB."));
        QVERIFY(!NextEnabled(wizard));
    }

    void pattern_data()
    {
        QTest::addColumn<int>("support");
        QTest::newRow("silicone mats") << 0;
        QTest::newRow("metal tray") << 1;
    }
    void pattern()
    {
        QFETCH(int, support);
        Rig rig;
        Corvane2CalibrateWizard wizard;
        wizard.device = &rig.device;
        wizard.show();
        // The support is chosen before paging on, because the job has already been sent by the
        // time page 4 is reached.
        wizard.cbSupportHeight->setCurrentIndex(support);
        for (int i = 0; i < 4; ++i)
            wizard.next();
        QCOMPARE(wizard.currentId(), 4);
        // The four steps from page 0 to page 4 send exactly one job.
        QCOMPARE(rig.driver.jobs.size(), 1);
        const QByteArray stored = Pattern();
        QVERIFY(!stored.isEmpty());
        const QByteArray sent = rig.driver.jobs.first();
        // Line by line: Z words raised by 16 on the tray (Z50 kept), every
        // other word as stored.
        const QString script = QStringLiteral(R"(
import re, sys
stored, sent = sys.stdin.buffer.read().split(b'\0')
rise = int(sys.argv[1]) if len(sys.argv) > 1 else 0
a, b = stored.split(b'\r\n'), sent.split(b'\r\n')
assert len(a) == len(b) and len(a) > 100, (len(a), len(b))
zs = []
for x, y in zip(a, b):
    wx, wy = x.split(), y.split()
    assert len(wx) == len(wy), (x, y)
    for u, v in zip(wx, wy):
        if u.startswith(b'Z'):
            n = int(u[1:])
            want = n if n == 50 else n + RISE
            assert v == b'Z%d' % want, (x, y)
            zs.append(want)
        else:
            assert u == v, (x, y)
print(min(zs), max(z for z in zs if z != 50), zs.count(50))
)").replace(QStringLiteral("RISE"), QString::number(support == 1 ? 16 : 0));
        QByteArray output;
        QString error;
        // Both texts go to the script through stdin with a zero byte between them, and the script
        // splits on it. Neither text may contain a zero byte itself, or unpacking into two names
        // would fail. A failed assert in the script ends the run with an error, which is shown
        // here.
        QVERIFY2(RunPython(script, stored + '\0' + sent, output, error), qPrintable(error));
        // The script prints the lowest Z, the highest Z apart from 50, and how often Z50 occurs.
        // Mats leave the stored 0 and 16; the tray gives 0 + 16 = 16 and 16 + 16 = 32. The single
        // Z50 stays in both cases.
        QCOMPARE(output.trimmed(), support == 1 ? QByteArray("16 32 1") : QByteArray("0 16 1"));
        QVERIFY(sent.contains("G0 Z50\r\n"));
        // Fixed text next to the relative comparison: on the tray Z0 becomes Z16 and Z16 becomes
        // Z32, while X, Y, F and S keep their spelling. The \r\n line ends must survive too.
        QVERIFY(sent.contains(support == 1 ? "G0 X218 Y136 Z16\r\nG1 X282 Z32 F1000 S.80\r\n"
                                           : "G0 X218 Y136 Z0\r\nG1 X282 Z16 F1000 S.80\r\n"));
    }

    void computedOffset_data()
    {
        QTest::addColumn<double>("vertical");
        QTest::addColumn<double>("horizontal");
        QTest::addColumn<float>("stored");
        QTest::addColumn<QString>("shown");
        // The offset is the mean of the two readings, (2 + 3) / 2 = 2.5, and the caption shows it
        // with one decimal.
        QTest::newRow("2 and 3") << 2.0 << 3.0 << 2.5f << "Computed calibration value: 2.5 mm";
        // Two equal readings give themselves back, sign included: (-10 - 10) / 2 = -10.
        QTest::newRow("-10 and -10") << -10.0 << -10.0 << -10.0f << "Computed calibration value: -10.0 mm";
        // (1.5 + 2.5) / 2 = 2, which must still be shown as "2.0".
        QTest::newRow("1.5 and 2.5") << 1.5 << 2.5 << 2.0f << "Computed calibration value: 2.0 mm";
    }
    void computedOffset()
    {
        QFETCH(double, vertical);
        QFETCH(double, horizontal);
        QFETCH(float, stored);
        QFETCH(QString, shown);
        Rig rig;
        Corvane2CalibrateWizard wizard;
        wizard.device = &rig.device;
        wizard.show();
        for (int i = 0; i < 4; ++i)
            wizard.next();
        // A stored 0 leaves the caption without a number.
        QCOMPARE(wizard.lblComputedCalibration->text(), QStringLiteral("Computed calibration value:"));
        wizard.sbCalibrateVertical->setValue(vertical);
        wizard.sbCalibrateHorizontal->setValue(horizontal);
        QCOMPARE(wizard.lblComputedCalibration->text(), shown);
        wizard.next();
        QCOMPARE(wizard.currentId(), 5);
        // Moving on from page 4 already writes the mean to the record, before the wizard is
        // finished. accept() must then leave that value as it is.
        QCOMPARE(Offset(rig.device), stored);
        wizard.accept();
        QCOMPARE(Offset(rig.device), stored);
    }

    void storedOffsetShown()
    {
        Rig rig;
        // The value has to be in the record before the wizard pages on, since the entry page fills
        // its boxes from it.
        rig.device.SetSettingFloat(kOffset, 1.5f);
        Corvane2CalibrateWizard wizard;
        wizard.device = &rig.device;
        wizard.show();
        for (int i = 0; i < 4; ++i)
            wizard.next();
        // Both readings start at the stored offset, so their mean is that offset again, (1.5 +
        // 1.5) / 2 = 1.5. Paging on without touching them therefore changes nothing.
        QCOMPARE(wizard.sbCalibrateVertical->value(), 1.5);
        QCOMPARE(wizard.sbCalibrateHorizontal->value(), 1.5);
        QCOMPARE(wizard.lblComputedCalibration->text(), QStringLiteral("Computed calibration value: 1.5 mm"));
    }

    // Cancelled on the last page: nothing reaches the device, so the record
    // keeps the device's value.
    void cancelRestoresOffset()
    {
        Rig rig;
        rig.device.SetSettingFloat(kOffset, 1.5f);
        Corvane2CalibrateWizard wizard;
        wizard.device = &rig.device;
        wizard.show();
        for (int i = 0; i < 4; ++i)
            wizard.next();
        // Only the vertical reading changes; the horizontal one keeps the stored 1.5.
        wizard.sbCalibrateVertical->setValue(4.0);
        wizard.next();
        // Leaving page 4 a second time stores the offset a second time. This catches a wizard that
        // takes the value to restore from the record on each visit, as it would then restore 2.75.
        wizard.back();
        wizard.next();
        // (4.0 + 1.5) / 2 = 2.75, already in the record although the wizard is not finished.
        QCOMPARE(Offset(rig.device), 2.75f);
        wizard.reject();
        QCOMPARE(Offset(rig.device), 1.5f);
    }

    // The burn belongs to reaching page 4, from either side. Coming from page 3 sends the first
    // job, and coming back from page 5 sends another.
    void backBurnsAgain()
    {
        Rig rig;
        Corvane2CalibrateWizard wizard;
        wizard.device = &rig.device;
        wizard.show();
        for (int i = 0; i < 5; ++i)
            wizard.next();
        QCOMPARE(wizard.currentId(), 5);
        QCOMPARE(rig.driver.jobs.size(), 1);
        wizard.back();
        QCOMPARE(wizard.currentId(), 4);
        QCOMPARE(rig.driver.jobs.size(), 2);
        // The support was not changed in between, so the second job must match the first byte for
        // byte.
        QCOMPARE(rig.driver.jobs.at(1), rig.driver.jobs.at(0));
    }

    // Each wizard's texts, the status line's included, come from its own
    // class's context, and its data-entry page is its own class.
    void textsInTheirOwnContext_data()
    {
        QTest::addColumn<bool>("pro");
        QTest::addColumn<QString>("context");
        QTest::addColumn<int>("entryPage");
        QTest::addColumn<QString>("pageClass");
        // The entry page has a different id in each wizard, 4 here and 3 for the Pro, so the row
        // carries it along with the class expected there.
        QTest::newRow("model 2") << false << "Corvane2CalibrateWizard" << 4 << "CorvaneEnterCalibratePage";
        QTest::newRow("Pro") << true << "Corvane3CalibrateWizard" << 3 << "Corvane3EnterCalibratePage";
    }
    void textsInTheirOwnContext()
    {
        QFETCH(bool, pro);
        QFETCH(QString, context);
        QFETCH(int, entryPage);
        QFETCH(QString, pageClass);
        ContextMarker marker;
        // Installed before the wizard is created, so texts looked up during its construction are
        // marked too.
        QVERIFY(QCoreApplication::installTranslator(&marker));
        // A failing check returns from the test at once, so the removal hangs on scope exit. The
        // guard is declared after the marker and so runs before the marker is destroyed.
        auto remove = qScopeGuard([&] { QCoreApplication::removeTranslator(&marker); });
        Rig rig;
        // Owns whichever wizard is built. The status label and the tick need the concrete class,
        // so both are taken before the pointer is reduced to QWizard, and they stay usable as long
        // as this owner lives.
        std::unique_ptr<QWizard> wizard;
        QLabel* status = nullptr;
        std::function<void()> tick;
        if (pro)
        {
            auto* three = new Corvane3CalibrateWizard;
            status = three->lblConnectStatus;
            tick = [three] { three->CheckConnection(); };
            wizard.reset(three);
        }
        else
        {
            auto* two = new Corvane2CalibrateWizard;
            status = two->lblConnectStatus;
            tick = [two] { two->CheckConnection(); };
            wizard.reset(two);
        }
        wizard->show();
        const QString mark = QStringLiteral("[%1] ").arg(context);
        tick();
        QCOMPARE(status->text(), mark + "Corvane detected. You are ready to start the calibration process.");
        rig.link.open = false;
        tick();
        QCOMPARE(status->text(),
                 mark + "Corvane not detected. Ensure it is turned on and connected via USB.");

        QVERIFY2(wizard->windowTitle().startsWith(mark), qPrintable(wizard->windowTitle()));
        int texts = 0;
        for (const QLabel* label : wizard->findChildren<QLabel*>())
        {
            // Labels without text and labels whose object name doesn't start with "l", unnamed
            // ones included, are passed over.
            if (label->text().isEmpty() || !label->objectName().startsWith(QLatin1String("l")))
                continue;
            ++texts;
            QVERIFY2(label->text().startsWith(mark),
                     qPrintable(label->objectName() + QStringLiteral(": ") + label->text()));
        }
        // The exact count keeps the loop honest: if the name filter matched nothing, the loop
        // would pass without having checked a single text.
        QCOMPARE(texts, pro ? 5 : 10);
        // The combo box is looked up by name, and a wizard without it skips this check.
        if (auto* support = wizard->findChild<QComboBox*>(QStringLiteral("cbSupportHeight")))
        {
            for (int i = 0; i < support->count(); ++i)
                QVERIFY2(support->itemText(i).startsWith(mark), qPrintable(support->itemText(i)));
        }
        // Exactly one context may turn up. A page that looked its texts up under its own class
        // name, such as CorvaneEnterCalibratePage, would add a second entry and fail here.
        QCOMPARE(marker.contexts, QSet<QString>{context});

        QCOMPARE(QString::fromLatin1(wizard->page(entryPage)->metaObject()->className()), pageClass);
    }

    void proSelectsStoredProgram()
    {
        Rig rig;
        rig.device.SetSettingFloat(kOffset, -2.0f);
        Corvane3CalibrateWizard wizard;
        wizard.device = &rig.device;
        wizard.show();
        wizard.next();
        // Reaching page 1 sends nothing yet. The first command goes out between here and page 2.
        QVERIFY(rig.driver.commands.isEmpty());
        wizard.next();
        QCOMPARE(wizard.currentId(), 2);
        wizard.next();
        QCOMPARE(wizard.sbCalibrate->value(), -2.0);
        wizard.back();
        // Two equal entries: one from going forward to page 2 and one from coming back to it from
        // page 3. The pattern is a program named by its path on the device, so only this command
        // is sent and no job.
        const QList<QByteArray> select(2, QByteArrayLiteral("M23 /system/focuscheck.bin"));
        QCOMPARE(rig.driver.Accepted(), select);
        wizard.next();
        wizard.sbCalibrate->setValue(3.5);
        // Finish stores the reading and accepts.
        wizard.button(QWizard::FinishButton)->click();
        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        // This wizard has a single reading, so 3.5 is stored as entered, with no mean taken.
        QCOMPARE(Offset(rig.device), 3.5f);
        QVERIFY(rig.driver.jobs.isEmpty());
    }
};

// Creates the QApplication that the widgets need and runs the slots. The class with Q_OBJECT
// stands in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestCorvaneCalibration)
#include "tst_corvanecalibration.moc"
