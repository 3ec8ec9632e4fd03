// The Corvane test-fire dialog: the fire commands, the laser-off on release
// and destruction (also from a busy driver), and the per-device macros.

#include "CoreGui/settings/DeviceRecord.h"
#include "camera/tools/Corvane2TestFire.h"
#include "dialogs/jobrun/MacroManageDialog.h"
#include "support/camera/FakeCorvaneDriver.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace
{
// The laser-off command. It is also what a power of 0 sends, in place of a "fire 0".
const QByteArray kOff("fire off\n");

// Builds the dialog with driver and device set before it is shown. The dialog sends through the
// driver when it is destroyed, so callers declare driver and device first and let them outlive the
// returned pointer.
std::unique_ptr<Corvane2TestFire> Open(FakeCorvaneDriver& driver, DeviceRecord& device)
{
    auto dialog = std::make_unique<Corvane2TestFire>();
    dialog->SetDriver(&driver);
    dialog->SetDevice(&device);
    dialog->show();
    return dialog;
}

// Answers the next macro editor with these texts, or cancels it.
void AnswerEditor(const QString& label, const QString& content, bool accept)
{
    // The timer is set before the editor opens and fires inside the editor's own modal event loop,
    // because the call that opens it doesn't return until it is closed. The texts are captured by
    // value, as this function has long returned by then.
    QTimer::singleShot(0, [=] {
        auto* editor = qobject_cast<MacroEditDialog*>(QApplication::activeModalWidget());
        // If another widget, or none, is modal, the cast gives null. The check then marks the test
        // as failed, but it returns only from this lambda.
        QVERIFY(editor);
        editor->LabelEdit()->setText(label);
        editor->ContentEdit()->setPlainText(content);
        if (accept)
            editor->accept();
        else
            editor->reject();
    });
}
} // namespace

// The fake driver keeps each command with a flag for whether it was accepted, and Accepted() gives
// the accepted ones in order. Jobs from macros are listed separately. The tests set its connected
// and busy flags to make it refuse.
class TestCorvaneTestFire : public QObject
{
    Q_OBJECT

private slots:
    void fireCommands_data()
    {
        QTest::addColumn<double>("power");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("50") << 50.0 << QByteArray("fire 50\n");
        // The power is written as short as it goes, with no padding zeros: 12.5 stays "12.5" and
        // 50.0 becomes "50".
        QTest::newRow("12.5") << 12.5 << QByteArray("fire 12.5\n");
        QTest::newRow("0.01") << 0.01 << QByteArray("fire 0.01\n");
        QTest::newRow("100") << 100.0 << QByteArray("fire 100\n");
        // Zero power must switch the laser off and not fire at zero.
        QTest::newRow("0") << 0.0 << kOff;
    }
    void fireCommands()
    {
        QFETCH(double, power);
        QFETCH(QByteArray, command);
        FakeCorvaneDriver driver;
        DeviceRecord device;
        {
            auto dialog = Open(driver, device);
            QCOMPARE(dialog->pbFireLaser->text(), QStringLiteral("Laser off"));
            dialog->sbLaserValue->setValue(power);
            // Nothing while the button is up.
            QVERIFY(driver.commands.isEmpty());
            dialog->pbFireLaser->click();
            QCOMPARE(dialog->pbFireLaser->text(), QStringLiteral("Laser FIRING"));
            // The button is a toggle: the first click fires, the second sends the laser-off.
            QCOMPARE(driver.Accepted(), QList<QByteArray>{command});
            dialog->pbFireLaser->click();
            QCOMPARE(dialog->pbFireLaser->text(), QStringLiteral("Laser off"));
            QCOMPARE(driver.Accepted(), (QList<QByteArray>{command, kOff}));
        }
        // Destroying it sends the laser-off once more.
        QCOMPARE(driver.Accepted().size(), 3);
        QCOMPARE(driver.Accepted().last(), kOff);
    }

    void powerWhileFiring()
    {
        FakeCorvaneDriver driver;
        DeviceRecord device;
        auto dialog = Open(driver, device);
        dialog->sbLaserValue->setValue(10.0);
        dialog->pbFireLaser->click();
        // With the button down, each new value goes out at once as a new fire command, without a
        // laser-off in between.
        dialog->sbLaserValue->setValue(20.0);
        dialog->sbLaserValue->setValue(30.5);
        QCOMPARE(driver.Accepted(),
                 (QList<QByteArray>{QByteArray("fire 10\n"), QByteArray("fire 20\n"), QByteArray("fire 30.5\n")}));
    }

    void neverFired()
    {
        FakeCorvaneDriver driver;
        DeviceRecord device;
        // The dialog is opened and destroyed in one statement. Although the laser was never fired,
        // the destructor still sends one laser-off.
        Open(driver, device).reset();
        QCOMPARE(driver.Accepted(), QList<QByteArray>{kOff});
    }

    // A refused "fire <power>" leaves the laser off, and the button says so.
    void refusedFire()
    {
        FakeCorvaneDriver driver;
        // With this flag off the fake refuses commands, so the click below gets no laser.
        driver.connected = false;
        DeviceRecord device;
        auto dialog = Open(driver, device);
        dialog->sbLaserValue->setValue(40.0);
        dialog->pbFireLaser->click();
        // The click had checked the button, so the dialog has to uncheck it again after the
        // refusal. The macros must be free as well, since they are blocked only while the laser
        // fires.
        QVERIFY(!dialog->pbFireLaser->isChecked());
        QCOMPARE(dialog->pbFireLaser->text(), QStringLiteral("Laser off"));
        QVERIFY(dialog->macroButtons[0]->isEnabled());
    }

    // Macros cannot start while the laser fires; a busy driver that refuses
    // the laser-off is stopped and asked again.
    void laserOffFromBusyDriver()
    {
        FakeCorvaneDriver driver;
        DeviceRecord device;
        // The letter in the key follows the button's position, so MacroB belongs to
        // macroButtons[1].
        device.SetSettingString(QLatin1StringView("MacroB_Content"), QStringLiteral("G0 X10\n"));
        {
            auto dialog = Open(driver, device);
            dialog->sbLaserValue->setValue(5.0);
            dialog->pbFireLaser->click();
            for (QPushButton* button : dialog->macroButtons)
                QVERIFY(!button->isEnabled());
            dialog->pbFireLaser->click();
            for (QPushButton* button : dialog->macroButtons)
                QVERIFY(button->isEnabled());
            dialog->macroButtons[1]->click();
            QCOMPARE(driver.jobs, QList<QByteArray>{QByteArray("G0 X10\n")});
            // The macro streams: the driver is busy when the dialog closes.
            driver.busy = true;
            // Drops the "fire 5" and its laser-off, so the counts below belong to the destructor
            // alone.
            driver.commands.clear();
        }
        // The order on destruction is: laser-off refused, one stop, laser-off accepted. That makes
        // two commands, the first of them not accepted.
        QCOMPARE(driver.stops, 1);
        QCOMPARE(driver.commands.size(), 2);
        QVERIFY(!driver.commands.at(0).accepted);
        QCOMPARE(driver.Accepted(), QList<QByteArray>{kOff});
    }

    void defaultMacros()
    {
        FakeCorvaneDriver driver;
        DeviceRecord device;
        auto dialog = Open(driver, device);
        for (int i = 0; i < 7; ++i)
        {
            // The label is made from the position, from MacroA at 0 to MacroG at 6. With no
            // content stored, a click must not send a job, not even an empty one.
            QCOMPARE(dialog->macroButtons[i]->text(), QStringLiteral("Macro") + QChar(u'A' + i));
            dialog->macroButtons[i]->click();
        }
        QVERIFY(driver.jobs.isEmpty());
    }

    void macroNotWhileBusy()
    {
        FakeCorvaneDriver driver;
        DeviceRecord device;
        device.SetSettingString(QLatin1StringView("MacroA_Content"), QStringLiteral("M3\n"));
        auto dialog = Open(driver, device);
        // Busy and disconnected are tried one at a time, so each has to block the macro on its
        // own. The last click shows that the macro runs once neither holds.
        driver.busy = true;
        dialog->macroButtons[0]->click();
        driver.busy = false;
        driver.connected = false;
        dialog->macroButtons[0]->click();
        QVERIFY(driver.jobs.isEmpty());
        driver.connected = true;
        dialog->macroButtons[0]->click();
        QCOMPARE(driver.jobs, QList<QByteArray>{QByteArray("M3\n")});
    }

    void editMacro_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("confirmed") << true << "G0 X5 Y5" << QByteArray("G0 X5 Y5\n");
        // The editor's text gets a line end appended. A macro confirmed with no text therefore
        // holds "\n" and is sent as a job, unlike one that was never stored.
        QTest::newRow("confirmed empty") << true << "" << QByteArray("\n");
        QTest::newRow("cancelled") << false << "G0 X5 Y5" << QByteArray();
    }
    void editMacro()
    {
        QFETCH(bool, accept);
        QFETCH(QString, content);
        QFETCH(QByteArray, sent);
        FakeCorvaneDriver driver;
        DeviceRecord device;
        auto dialog = Open(driver, device);
        // The answer has to be queued first, because the signal below opens the editor and comes
        // back only when it has been closed.
        AnswerEditor(QStringLiteral("Home"), content, accept);
        emit dialog->macroButtons[2]->customContextMenuRequested(QPoint(3, 3));
        QString label;
        QString stored;
        // The return value tells whether the key exists. Cancelling must leave both keys out of
        // the record, not write them with the old texts.
        QCOMPARE(device.GetSettingString(QLatin1StringView("MacroC_Label"), label), accept);
        QCOMPARE(device.GetSettingString(QLatin1StringView("MacroC_Content"), stored), accept);
        QCOMPARE(dialog->macroButtons[2]->text(), accept ? QStringLiteral("Home") : QStringLiteral("MacroC"));
        dialog->macroButtons[2]->click();
        if (!accept)
        {
            // Nothing was stored on cancel, so the button still has no content to send.
            QVERIFY(driver.jobs.isEmpty());
            return;
        }
        QCOMPARE(label, QStringLiteral("Home"));
        QCOMPARE(stored.toLatin1(), sent);
        QCOMPARE(driver.jobs, QList<QByteArray>{sent});
    }
};

QTEST_MAIN(TestCorvaneTestFire)
#include "tst_corvanetestfire.moc"
