// The galvo device settings dialog's field-size button runs the field size
// dialog through the runner the application registers, which fills the
// dialog as its opener and hands the result back.

#include "app/device/DeviceController.h"
#include "camera/tools/CalibrateGalvoFieldDialog.h"
#include "CoreGui/settings/DeviceRecord.h"
#include "dialogs/devicesettings/DeviceSettingsDialog_Galvo.h"
#include "support/camera/FakeCorvaneDriver.h"
#include "dialogs/devicesettings/DeviceSettingsForms.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QTimer>
#include <QtTest>

// Opens the galvo settings dialog on a 110 mm device, presses its field-size button and checks
// what the nested dialog was given and what comes back. A queued callback plays the user inside
// that nested dialog, sets 100 mm and ends it with OK or Cancel, one data row for each. OK must
// change the field width and rescale both axes, while Cancel must leave all three values alone.
class TestGalvoFieldRunner : public QObject
{
    Q_OBJECT

private slots:
    void fieldButton_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void fieldButton()
    {
        QFETCH(bool, accept);
        RegisterDeviceSettingsRunners(nullptr);
        FakeCorvaneDriver driver(QStringLiteral("JCZFiber"));
        DeviceRecord r;
        r.typeName = QStringLiteral("JCZFiber");
        r.displayName = QStringLiteral("Marker");
        r.connectionKind = DeviceRecord::Connection_LibUSB;
        r.width = 110.0f;
        r.height = 110.0f;
        r.SetSettingFloat(QLatin1StringView("Galvo_1_Scale"), 0.95f);
        DeviceSettingsDialog_Galvo dialog(&r, &driver);
        dialog.show();
        Ui::DeviceSettingsDialog_Galvo* f = dialog.Form();
        QCOMPARE(f->sbPageWidth->value(), 110.0);
        QString maximum;
        QString current;
        bool seen = false;
        // Queued before the click because click() returns after the modal dialog has closed, so
        // the callback runs in that dialog's own event loop. A QVERIFY failing in here leaves just
        // the lambda, so seen carries the result out.
        QTimer::singleShot(0, [&] {
            auto* field = qobject_cast<CalibrateGalvoFieldDialog*>(QApplication::activeModalWidget());
            QVERIFY(field);
            seen = true;
            maximum = field->sbMaximumField->text();
            current = field->sbCurrentField->text();
            field->sbNewField->setValue(100.0);
            if (accept)
                field->accept();
            else
                field->reject();
        });
        f->pbCalibrateField->click();
        QVERIFY(seen);
        QCOMPARE(maximum, QStringLiteral("110.000mm"));
        QCOMPARE(current, QStringLiteral("110.000mm"));
        QCOMPARE(f->sbPageWidth->value(), accept ? 100.0 : 110.0);
        // The scales follow the field by 100/110: 95 becomes 86.3636 and 100 becomes 90.9091.
        QCOMPARE(QString::number(f->sbG1_Scale->value(), 'f', 4), accept ? QStringLiteral("86.3636") : QStringLiteral("95.0000"));
        QCOMPARE(QString::number(f->sbG2_Scale->value(), 'f', 4), accept ? QStringLiteral("90.9091") : QStringLiteral("100.0000"));
        // The runner is static state, so it is taken out again.
        GalvoSettingsRunners::SetFieldCalibrator(nullptr);
    }
};

QTEST_MAIN(TestGalvoFieldRunner)
#include "tst_galvofieldrunner.moc"
