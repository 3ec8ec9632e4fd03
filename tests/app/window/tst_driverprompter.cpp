// The drivers the window makes ask their transfer questions through the
// window: a G-code or DSP driver made current by the device switch answers
// a yes/no question and a controller file name with what the user chose in
// the window's boxes, not with the silent defaults a driver takes alone.

#include "app/window/MainWindow.h"

#include "CoreGui/foundation/UserFeedback.h"
#include "CoreGui/laser/ProtocolRegistry.h"
#include "CoreGui/laser/gcode/Protocol_GCode_Base.h"
#include "laser/dsp/DspDrivers.h"
#include "laser/dsp/DspProtocol.h"
#include "laser/makers/VendorDrivers.h"

#include "support/MainWindowFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace
{
// The driver's question channel: each driver family keeps its own.
UserPrompter* PrompterOf(Protocol* driver)
{
    if (auto* gcode = dynamic_cast<Protocol_GCode_Base*>(driver))
        return gcode->prompter;
    if (auto* dsp = dynamic_cast<DspProtocol*>(driver))
        return dsp->prompter;
    return nullptr;
}

// Answers the next modal window that shows, once, with `answer`; records
// its title and parent.
struct ModalAnswer
{
    QString title;
    QWidget* parent = nullptr;
    bool seen = false;

    void Arm(std::function<void(QWidget*)> answer)
    {
        auto* timer = new QTimer(qApp);
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [this, timer, answer]
                         {
                             QWidget* modal = QApplication::activeModalWidget();
                             if (!modal || !modal->isVisible())
                                 return;
                             timer->stop();
                             timer->deleteLater();
                             seen = true;
                             title = modal->windowTitle();
                             parent = modal->parentWidget();
                             answer(modal);
                         });
        timer->start();
    }
};
} // namespace

class TestDriverPrompter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ProtocolDescriptor::RegisterDeviceTypes();
        RegisterDspDrivers();
        RegisterVendorDrivers();
    }

    void questionsReachTheWindow_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("GRBL") << "GRBL";
        QTest::newRow("Corvane Pro") << "Corvane Pro";
        QTest::newRow("Ruida") << "Ruida";
        QTest::newRow("TopWisdom") << "TopWisdom";
        QTest::newRow("Trocen") << "Trocen-AWC";
    }
    void questionsReachTheWindow()
    {
        QFETCH(QString, type);
        SandboxedWindow sandbox;
        MainWindow& window = *sandbox.window;
        window.m_deviceSwitch->SetDevice(AddTestDevice(type), QString(), false);
        Protocol* driver = GetCurrentProtocol();
        QVERIFY(driver);
        UserPrompter* ask = PrompterOf(driver);
        QVERIFY2(ask, "the driver asks nobody");

        // Yes where the driver's own default is No.
        ModalAnswer box;
        box.Arm(
            [](QWidget* modal)
            {
                auto* message = qobject_cast<QMessageBox*>(modal);
                if (message && message->button(QMessageBox::Yes))
                    message->button(QMessageBox::Yes)->click();
                else
                    modal->close();
            });
        QVERIFY(ask->AskYesNo(QStringLiteral("Coordinate out of bounds"), QStringLiteral("Are you sure?"), false));
        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("Coordinate out of bounds"));
        QCOMPARE(box.parent, static_cast<QWidget*>(&window));

        // The controller file name the user typed, where the default keeps
        // the name offered.
        ModalAnswer prompt;
        prompt.Arm(
            [](QWidget* modal)
            {
                if (auto* line = modal->findChild<QLineEdit*>())
                    line->setText(QStringLiteral("BENCH"));
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->accept();
            });
        QString name = QStringLiteral("JOB1");
        bool overwrite = false;
        QVERIFY(ask->AskTargetName(QStringLiteral("Enter a name for the target file"), QStringLiteral("Filename: "),
                                   8, name, overwrite, false));
        QVERIFY(prompt.seen);
        QCOMPARE(prompt.title, QStringLiteral("Enter a name for the target file"));
        QCOMPARE(name, QStringLiteral("BENCH"));
    }
};

QTEST_MAIN(TestDriverPrompter)
#include "tst_driverprompter.moc"
